/*
 * Turns a fetched update file into a list of lines and, where the file gives an address, a button
 * that opens that page. OnInitDialog drives it: it hides the window, parses the file, records the
 * time of the check, then either ends the dialog with IDCANCEL or fills the list and shows the
 * window. The mode decides which header the file is checked against, which time stamp is written
 * and whether a failed parse is reported. The address kept in m_address is what OnUpdate opens
 * later.
 */
#include "app/dialogs/UpdateResultDlg.h"

#include "app/services/AppServices.h"
#include "app/StartupServicesResource.h"
#include "app/services/UpdateCheck.h"
#include "util/Registry.h"
#include "util/TextFile.h"
#include "util/UpdateInfo.h"
#include "framework/core/CException.h"
#include "framework/core/CStringArray.h"
#include "framework/win/DC.h"

#include <ctime>
#include <memory>

BEGIN_MESSAGE_MAP(CUpdateResultDlg, CDialog)
    ON_BN_CLICKED(IDC_UPDATE_BUTTON, OnUpdate)
END_MESSAGE_MAP()

namespace {
// Stores the current time as a 32-bit number under the startup key; nothing is stored when the key
// cannot be opened.
void StampNow(const char* name)
{
    HKEY startup = OpenStartupKey(nullptr);
    if (!startup)
        return;
    SetRegDWORD(startup, name, (DWORD)std::time(nullptr));
    CloseRegKey(startup);
}
}  // namespace

CUpdateResultDlg::CUpdateResultDlg(CWnd* parent, const CString& localPath, int mode, int showWhenLatest)
    : CDialog(IDD, parent), m_mode(mode), m_showWhenLatest(showWhenLatest), m_latest(0), m_localPath(localPath)
{
}

bool CUpdateResultDlg::ParseFile(const CString& path, int mode, CString& address, CStringArray& lines, int& latest)
{
    // The outputs are cleared first, so a file that cannot be read leaves them empty and latest at
    // 0.
    address.Empty();
    lines.RemoveAll();
    latest = 0;
    std::unique_ptr<char[]> bytes;
    DWORD length = 0;
    try {
        bytes.reset(ReadTextFileToBuffer(path, &length));
    } catch (CException* error) {
        // The exception arrives by pointer, so it has to be freed here.
        error->Delete();
        return false;
    }
    CString header, latestWord;
    header.LoadString(mode == CUpdateCheckDlg::kModeSpecials ? IDS_SPECIAL_HEADER : IDS_UPDATE_HEADER);
    latestWord.LoadString(IDS_UPDATE_LATEST_WORD);
    bool isLatest = false;
    // The buffer ends in a zero byte of its own that the file does not hold.
    const std::size_t size = length ? length - 1 : 0;
    // A length of 201 passes on 200 bytes. A length of 0 stays 0, because taking 1 from the
    // unsigned value would wrap round to a huge size.
    if (!ParseUpdateInfo(bytes.get(), bytes ? size : 0, header, latestWord, address, lines, isLatest))
        return false;
    if (isLatest) {
        CString line;
        line.LoadString(IDS_UPDATE_LATEST_LINE);
        lines.Add(line);
        latest = 1;
    }
    return true;
}

BOOL CUpdateResultDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Hidden until the outcome is known, so a dialog that ends itself below is not seen.
    ShowWindow(SW_HIDE);
    m_list.SubclassDlgItem(IDC_UPDATE_LIST, this);

    CStringArray lines;
    const bool parsed = ParseFile(m_localPath, m_mode, m_address, lines, m_latest);
    // A version check is stamped only when its file parsed, a specials check in either case.
    if (parsed && m_mode != CUpdateCheckDlg::kModeSpecials)
        StampNow("FourteenDayUpdate");
    if (m_mode == CUpdateCheckDlg::kModeSpecials)
        StampNow("SpecialUpdate");

    if (parsed) {
        if (m_latest && !m_showWhenLatest) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        ShowLines(lines);
        if (m_latest)
            m_address.Empty();  // "Latest" names no page
        if (m_address.IsEmpty())
            HideUpdateButton();
    } else {
        // Only a check made on request tells the user that nothing was found; the other modes end
        // quietly.
        if (m_mode != CUpdateCheckDlg::kModeVersion) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        CString line;
        line.LoadString(IDS_UPDATE_NOT_FOUND);
        lines.Add(line);
        lines.Add(CString());
        ShowLines(lines);
        m_address.Empty();
        HideUpdateButton();
    }
    CenterWindow();
    ShowWindow(SW_SHOW);
    return TRUE;
}

// Adds the lines and sets the list's scroll width to the widest one, since a list box does not
// work that out itself. The text is measured in the list's own font, because a fresh device
// context has the system font selected.
void CUpdateResultDlg::ShowLines(const CStringArray& lines)
{
    int widest = 0;
    CDC* dc = m_list.GetDC();
    HGDIOBJ font = (HGDIOBJ)m_list.SendMessage(WM_GETFONT);
    HGDIOBJ oldFont = dc && font ? dc->SelectObject(font) : nullptr;
    for (int i = 0; i < lines.GetSize(); ++i) {
        m_list.AddString(lines[i]);
        if (dc) {
            const CSize size = dc->GetTextExtent(lines[i], lines[i].GetLength());
            if (size.cx > widest)
                widest = size.cx;
        }
    }
    if (dc) {
        // The old font goes back before the device context is released.
        if (oldFont)
            dc->SelectObject(oldFont);
        m_list.ReleaseDC(dc);
    }
    m_list.SendMessage(LB_SETHORIZONTALEXTENT, (WPARAM)widest);
}

void CUpdateResultDlg::HideUpdateButton()
{
    if (CWnd* update = GetDlgItem(IDC_UPDATE_BUTTON))
        update->ShowWindow(SW_HIDE);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (!cancel)
        return;
    CRect client, button;
    GetClientRect(&client);
    // GetWindowRect gives screen coordinates, while MoveWindow on a child takes the parent's
    // client coordinates, hence the conversion. A button 80 wide in a client area 300 wide lands
    // at 110.
    cancel->GetWindowRect(&button);
    ScreenToClient(&button);
    const int left = (client.Width() - button.Width()) / 2;
    cancel->MoveWindow(left, button.top, button.Width(), button.Height());
}

bool CUpdateResultDlg::IsWebAddress(const CString& address)
{
    CString lower = address;
    lower.MakeLower();
    return lower.Find("http://") == 0 || lower.Find("https://") == 0;
}

void CUpdateResultDlg::OnUpdate()
{
    // The address comes from the server's file: only a web page is handed to the shell, never
    // a program or a file of this machine.
    if (IsWebAddress(m_address))
        OpenWithShell(m_address);
}
