#include "app/services/UpdateCheck.h"

#include "app/services/AppServices.h"
#include "app/services/Downloader.h"
#include "app/StartupServicesResource.h"
#include "app/services/UIServices.h"
#include "util/FilePlatform.h"
#include "util/Registry.h"

#include <wininet.h>

#include <ctime>

namespace {
const char* const kStampNames[] = {"FourteenDayUpdate", "SpecialUpdate", "SpecialDate"};
const DWORD kSecondsPerDay = 86400;
const char kLocalFileName[] = "TWTempUpdateFile.txt";
const char kVersionText[] = "1.1";
const UINT kDownloadMessage = WM_APP;
const int kResultNotStarted = 1;
const UINT_PTR kOwnTimerId = 1;  // when there is no main dialog to hand out timer ids

CString g_serverAddress;
UINT g_timeout = CUpdateCheckDlg::kDefaultTimeout;
UINT g_totalTimeout = CUpdateCheckDlg::kDefaultTotalTimeout;

CUIServices* MainUIServices()
{
    return GetMainUIServices();
}

bool ReadStamp(HKEY key, const char* name, DWORD& value)
{
    DWORD type = 0, size = sizeof value;
    return QueryRegValue(key, name, &type, (BYTE*)&value, &size) && type == REG_DWORD && size == sizeof value;
}
}  // namespace

void InitUpdateTimestamps()
{
    HKEY startup = OpenStartupKey(nullptr);
    if (!startup)
        return;
    for (const char* name : kStampNames) {
        DWORD value = 0;
        if (!ReadStamp(startup, name, value))
            SetRegDWORD(startup, name, 1);
    }
    CloseRegKey(startup);
}

BEGIN_MESSAGE_MAP(CUpdateCheckDlg, CDialog)
    ON_MESSAGE(kDownloadMessage, OnDownloadMessage)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CUpdateCheckDlg::CUpdateCheckDlg(CWnd* parent, int mode, HWND reportTo)
    : CDialog(IDD, parent), m_downloader(new CDownloader), m_specials(0), m_mode(mode), m_resultCode(0),
      m_lastDate(0), m_started(0), m_timerId(0), m_startTick(0), m_reported(0), m_ended(false), m_due(0),
      m_reportTo(reportTo), m_automatic(mode == kModeAutomatic)
{
}

CUpdateCheckDlg::~CUpdateCheckDlg()
{
    // The downloader cancels its transfer and waits for its worker as it goes. The file, read by
    // the result dialog while the window lived, goes after it: it is this program's own (a link
    // of that name goes as a link, never the file it leads to).
    m_downloader.reset();
    if (!m_localPath.IsEmpty())
        FileSystem::RemoveInstanceFile(m_localBase);
}

const char CUpdateCheckDlg::kEndedProperty[] = "BwUpdateCheckEnded";

void CUpdateCheckDlg::MarkEnded(HWND window)
{
    if (window)
        ::SetPropA(window, kEndedProperty, reinterpret_cast<HANDLE>(1));
}

HWND CUpdateCheckDlg::ReportTarget() const
{
    if (m_reportTo)
        return m_reportTo;
    CWnd* main = ::GetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

void CUpdateCheckDlg::Ended(HWND target, bool told)
{
    if (m_ended)
        return;
    m_ended = true;
    if (!told)
        MarkEnded(target);
}

void CUpdateCheckDlg::SetServerAddress(const char* base)
{
    g_serverAddress = base ? base : "";
}

void CUpdateCheckDlg::SetTimeout(UINT milliseconds)
{
    g_timeout = milliseconds ? milliseconds : (UINT)kDefaultTimeout;
}

void CUpdateCheckDlg::SetTotalTimeout(UINT milliseconds)
{
    g_totalTimeout = milliseconds ? milliseconds : (UINT)kDefaultTotalTimeout;
}

CString CUpdateCheckDlg::BuildFileAddress(const CString& base, int mode)
{
    const char* page = mode == kModeSpecials ? "specials" : mode == kModeVersion || mode == kModeAutomatic ? "version" : nullptr;
    if (!page)
        return CString();
    CString version = kVersionText;
    version.Replace('.', '_');
    return base + page + version + ".htm";
}

int CUpdateCheckDlg::DecideDue(bool online, bool haveVersionStamp, DWORD versionStamp, bool haveSpecialStamp,
                               DWORD specialStamp, DWORD now)
{
    if (!online || !haveVersionStamp)
        return 0;
    // Whole days since the last check; a stamp in the future counts as no days.
    const auto days = [now](DWORD stamp) { return now > stamp ? (now - stamp) / kSecondsPerDay : 0; };
    if (versionStamp != 0 && days(versionStamp) > 14)
        return 1;
    if (haveSpecialStamp && specialStamp != 0 && days(specialStamp) > 7)
        return 2;
    return 0;
}

int CUpdateCheckDlg::IsUpdateDue()
{
    DWORD connection = 0;
    const bool online = GetDownloadSystem().IsConnected(&connection);
    HKEY startup = OpenStartupKey(nullptr);
    if (!startup)
        return 0;
    DWORD versionStamp = 0, specialStamp = 0;
    const bool haveVersion = ReadStamp(startup, "FourteenDayUpdate", versionStamp);
    const bool haveSpecial = ReadStamp(startup, "SpecialUpdate", specialStamp);
    const DWORD now = (DWORD)std::time(nullptr);
    const int due = DecideDue(online, haveVersion, versionStamp, haveSpecial, specialStamp, now);
    if (due == 2) {
        m_mode = kModeSpecials;
        m_specials = 1;
        SetRegDWORD(startup, "SpecialUpdate", now);
    }
    CloseRegKey(startup);
    return due ? 1 : 0;
}

int CUpdateCheckDlg::StartDownload()
{
    if (m_fileAddress.IsEmpty() || m_localPath.IsEmpty())
        return 0;
    m_downloader->SetNotify(GetSafeHwnd(), kDownloadMessage);
    m_downloader->SetSizeLimit(kMaxUpdateFileSize);
    const DWORD failure = m_downloader->Start(m_fileAddress, m_localPath);
    if (!failure)
        return 1;
    m_resultCode = (int)failure;
    PostMessage(kDownloadMessage, 1, (LPARAM)failure);
    return 0;
}

void CUpdateCheckDlg::StartTimer()
{
    StopTimer();
    const DWORD elapsed = ::GetTickCount() - m_startTick;
    const UINT left = elapsed < g_totalTimeout ? (UINT)(g_totalTimeout - elapsed) : 1;
    const UINT wait = left < g_timeout ? left : g_timeout;
    if (CUIServices* services = MainUIServices())
        m_timerId = services->AllocTimer(GetSafeHwnd(), wait);
    else
        m_timerId = ::SetTimer(GetSafeHwnd(), kOwnTimerId, wait, nullptr);
}

void CUpdateCheckDlg::StopTimer()
{
    if (!m_timerId)
        return;
    if (CUIServices* services = MainUIServices())
        services->FreeTimer(GetSafeHwnd(), (UINT)m_timerId);
    else
        ::KillTimer(GetSafeHwnd(), m_timerId);
    m_timerId = 0;
}

int CUpdateCheckDlg::Finish(int code)
{
    m_resultCode = code;
    if (!m_reported) {
        const HWND target = ReportTarget();
        // Nobody asked for an automatic check: a machine without a connection (or a server
        // that is down) is no news, and a warning at every start would stand in front of the
        // first paint each time. The stamp stays old, so the next start tries again.
        bool told = false;
        if (target && !(code != 0 && m_automatic)) {
            if (code != 0)
                told = ::PostMessageA(target, kResultMessage, (WPARAM)(DWORD)code, 0) != FALSE;
            else if (m_started)
                told = ::PostMessageA(target, kResultMessage, 0, 1) != FALSE;
        }
        m_reported = 1;
        Ended(target, told);
    }
    EndDialog(IDCANCEL);
    StopTimer();
    // A result after the timeout finds nothing more to do; the transfer still under way is
    // of no use once the check has reported.
    m_downloader->Cancel();
    return code;
}

LRESULT CUpdateCheckDlg::OnDownloadMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 1) {
        Finish((int)lParam);
    } else if (m_timerId && !m_reported) {
        // The transfer is alive: the timeout counts from its latest sign, but a transfer kept
        // alive past the total time (a server trickling bytes) has failed all the same.
        if (::GetTickCount() - m_startTick >= g_totalTimeout)
            Finish(CDownloader::kResultOther);
        else
            StartTimer();
    }
    return 0;
}

void CUpdateCheckDlg::OnTimer(UINT_PTR id)
{
    if (id == m_timerId && m_timerId)
        Finish(CDownloader::kResultOther);
}

void CUpdateCheckDlg::OnDestroy()
{
    StopTimer();
    m_downloader->Cancel();
    // Closed (or replaced) before its transfer ended: nothing more comes of this check.
    Ended(ReportTarget(), false);
    CDialog::OnDestroy();
}

BOOL CUpdateCheckDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowWindow(SW_HIDE);
    // Hidden, this window never takes the focus: a default focus would make it the active window
    // and take the keyboard from the page the user is typing in.
    char temp[MAX_PATH + 1] = {};
    ::GetTempPathA(MAX_PATH, temp);
    // Every running program has a file of its own in the shared temporary folder: two checks
    // at once never write into, or read, each other's.
    m_localBase = CString(temp) + kLocalFileName;
    m_localPath = FileSystem::InstanceFileName(m_localBase);
    m_started = 0;
    m_reported = 0;
    m_ended = false;
    if (const HWND target = ReportTarget())
        ::RemovePropA(target, kEndedProperty);
    if (m_mode == kModeAutomatic)
        m_due = IsUpdateDue();
    else
        m_due = 1;
    CString base = g_serverAddress;
    if (base.IsEmpty())
        base.LoadString(IDS_UPDATE_SERVER);
    m_fileAddress = BuildFileAddress(base, m_mode);
    if (m_fileAddress.IsEmpty()) {
        m_resultCode = kResultNotStarted;
        Ended(ReportTarget(), false);
        return FALSE;
    }
    m_started = 1;
    if (m_due) {
        m_startTick = ::GetTickCount();
        StartTimer();
        StartDownload();
    } else {
        Ended(ReportTarget(), false);
    }
    return FALSE;
}
