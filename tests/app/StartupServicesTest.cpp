// The start-up services against a loopback HTTP server and a folder standing in for the product
// disc: downloads with their results, the update check with its timeout and report, the update
// result dialog, the template copy offer and the migration of an earlier installation's projects.
// Winsock before the Windows headers the others bring.
#include "tests/app/LoopbackHttpServer.h"
#include "tests/FileSeams.h"

#include "app/startup/CopyTemplatesDlg.h"
#include "app/services/Downloader.h"
#include "app/StartupServicesResource.h"
#include "app/services/TemplateMedium.h"
#include "app/services/UpdateCheck.h"
#include "app/dialogs/UpdateResultDlg.h"
#include "tests/app/MessageBoxCloser.h"
#include "tests/Patience.h"
#include "util/FileSystem.h"
#include "util/Registry.h"
#include "framework/core/CStringArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <shellapi.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {
const UINT kNotify = WM_APP;
// A guard against a hang, not a measure: every wait below ends long before its process has made
// no progress for that long (tests/Patience.h).
const unsigned long kGuard = 30000;

// The test's own process: a wait below follows the progress of its other threads (a downloader's
// worker, the loopback server's).
bwtest::Watched Self()
{
    return {{::GetCurrentProcess()}, nullptr};
}

// This thread's messages: those to window kept in received, the others dispatched; true once one
// kept satisfies done.
template <class Done> bool Sort(HWND window, std::vector<MSG>& received, Done done)
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.hwnd == window) {
            received.push_back(msg);
            if (done(msg))
                return true;
        } else {
            ::DispatchMessageA(&msg);
        }
    }
    return false;
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string TempFolder(const char* name)
{
    char temp[MAX_PATH + 1] = {};
    ::GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "bw-startup-" + name;
    // Left over from an earlier run: emptied, read-only files and all.
    if (Exists(folder)) {
        CCopyTemplatesDlg::ClearReadOnlyTree(folder.c_str());
        const std::string list = CCopyTemplatesDlg::MakeShellPathList(folder.c_str());
        SHFILEOPSTRUCTA operation = {};
        operation.wFunc = FO_DELETE;
        operation.pFrom = list.c_str();
        operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
        ::SHFileOperationA(&operation);
    }
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The names of the entries beside path in its folder, path's own not counted: a download leaves
// no temporary of any name behind.
std::vector<std::string> Beside(const std::string& path)
{
    const std::string folder = path.substr(0, path.rfind('\\'));
    const std::string own = path.substr(path.rfind('\\') + 1);
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != ".." && lstrcmpiA(name.c_str(), own.c_str()) != 0)
            names.push_back(name);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return names;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A hidden window whose posted messages the test collects.
struct Messages {
    HWND window = ::CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::vector<MSG> received;
    ~Messages() { ::DestroyWindow(window); }

    // Pumps until a message to the window satisfies done; false on the guard.
    template <class Done> bool WaitFor(Done done)
    {
        return bwtest::WaitFollowingProgress([&] { return Sort(window, received, done); }, Self(), kGuard, nullptr, 20);
    }
    // The downloader's final result.
    bool WaitForResult(DWORD& result)
    {
        const bool got = WaitFor([](const MSG& m) { return m.message == kNotify && m.wParam == 1; });
        result = got ? (DWORD)received.back().lParam : 0xFFFFFFFFu;
        return got;
    }
    // Starts a download to this window and waits for its result; 0xFFFFFFFF when it did not
    // start or gave no result.
    DWORD Fetch(CDownloader& downloader, const std::string& url, const std::string& local)
    {
        downloader.SetNotify(window, kNotify);
        DWORD result = 0xFFFFFFFFu;
        if (downloader.Start(url.c_str(), local.c_str()) == 0)
            WaitForResult(result);
        return result;
    }
    bool Saw(UINT message, WPARAM wParam) const
    {
        for (const MSG& m : received)
            if (m.message == message && m.wParam == wParam)
                return true;
        return false;
    }
};

// A machine online on its LAN whose credentials prompt is cancelled, or one that is offline.
class FakeSystem : public CDownloadSystem {
public:
    bool online = true;
    DWORD connectionFlags = INTERNET_CONNECTION_LAN;
    int credentialPrompts = 0, dials = 0;
    bool IsConnected(DWORD* flags) override
    {
        *flags = connectionFlags;
        return online;
    }
    bool FindDialProfile(CString& name, bool& defaultProfile) override
    {
        name = "Dial";
        defaultProfile = true;
        return true;
    }
    DWORD Dial(HWND, const CString&, DWORD, DWORD_PTR*) override
    {
        ++dials;
        return ERROR_CANCELLED;
    }
    DWORD AskCredentials(HINTERNET) override
    {
        ++credentialPrompts;
        return ERROR_CANCELLED;
    }
};

struct SystemScope {
    FakeSystem fake;
    SystemScope() { SetDownloadSystem(&fake); }
    ~SystemScope() { SetDownloadSystem(nullptr); }
};
}  // namespace

TEST(Downloader, ResultsOfServedMissingDeniedAndRefusedAddresses)
{
    SystemScope system;
    CLoopbackHttpServer server;
    const std::string body = "BARWRIGHT_UPDATE_INFO_FILE\r\nLatest\r\n" + std::string(5000, 'y');
    server.Add("/ok.htm", CLoopbackHttpServer::kServe, body);
    server.Add("/denied.htm", CLoopbackHttpServer::kDenied);
    const std::string folder = TempFolder("download");
    const std::string local = folder + "\\file.txt";

    struct Case {
        const char* page;
        DWORD result;
        bool fileWritten;
    } cases[] = {
        {"ok.htm", 0, true},
        {"missing.htm", 0xE00C0194u, false},
        {"denied.htm", 0xE00C0191u, false},  // the credentials prompt cancelled
    };
    for (const Case& c : cases) {
        ::DeleteFileA(local.c_str());
        Messages messages;
        CDownloader downloader;
        EXPECT_EQ(messages.Fetch(downloader, server.Base() + c.page, local), c.result) << c.page;
        EXPECT_EQ(Exists(local), c.fileWritten) << c.page;
        EXPECT_TRUE(Beside(local).empty()) << c.page;
        EXPECT_TRUE(messages.Saw(kNotify, 0)) << "status notifications " << c.page;
        if (c.fileWritten) {
            EXPECT_EQ(Read(local), body);
            EXPECT_TRUE(messages.Saw(kNotify + 2, 2));
            // The last progress post counts the whole body against the announced length.
            const MSG* last = nullptr;
            for (const MSG& m : messages.received)
                if (m.message == kNotify + 1)
                    last = &m;
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->wParam, body.size());
            EXPECT_EQ((size_t)last->lParam, body.size());
        }
    }
    EXPECT_EQ(system.fake.credentialPrompts, 1);

    // Only web addresses are fetched: anything else fails at once and starts nothing.
    for (const char* address : {"ftp://127.0.0.1/file.txt", "file:///c:/windows/win.ini", "not an address", ""}) {
        CDownloader downloader;
        EXPECT_EQ(downloader.Start(address, local.c_str()), (DWORD)ERROR_INTERNET_INVALID_URL) << address;
        EXPECT_FALSE(downloader.IsRunning());
    }

    // Offline on a LAN: no dialling, result 5; offline without a LAN: a failed dial is 5 too.
    for (DWORD flags : {(DWORD)INTERNET_CONNECTION_LAN, (DWORD)INTERNET_CONNECTION_MODEM}) {
        system.fake.online = false;
        system.fake.connectionFlags = flags;
        system.fake.dials = 0;
        Messages messages;
        CDownloader downloader;
        EXPECT_EQ(messages.Fetch(downloader, server.Base() + "ok.htm", local), 5u);
        EXPECT_EQ(system.fake.dials, flags == INTERNET_CONNECTION_LAN ? 0 : 1);
    }
}

TEST(Downloader, CancelDuringTheBodyLeavesTheEarlierFileAsItWas)
{
    SystemScope system;
    CLoopbackHttpServer server;
    server.Add("/stall.htm", CLoopbackHttpServer::kStallBody);
    const std::string local = TempFolder("cancel") + "\\file.txt";
    Write(local, "the earlier file");

    Messages messages;
    CDownloader downloader;
    downloader.SetNotify(messages.window, kNotify);
    ASSERT_EQ(downloader.Start((server.Base() + "stall.htm").c_str(), local.c_str()), 0u);
    // The request succeeded and the body is being read.
    ASSERT_TRUE(messages.WaitFor([](const MSG& m) { return m.message == kNotify + 2; }));
    downloader.Cancel();
    // A read that closing its handle does not abort ends when the server lets go.
    server.Release();
    DWORD result = 0;
    ASSERT_TRUE(messages.WaitForResult(result));
    EXPECT_EQ(result, (DWORD)ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(Read(local), "the earlier file");
    EXPECT_TRUE(Beside(local).empty());
}

// The update information is a few lines: a body beyond the limit, announced or not, fails and
// leaves the earlier file as it was.
TEST(Downloader, ABodyBeyondTheSizeLimitFails)
{
    SystemScope system;
    CLoopbackHttpServer server;
    const std::string big(100000, 'z');
    server.Add("/announced.htm", CLoopbackHttpServer::kServe, big);
    server.Add("/unannounced.htm", CLoopbackHttpServer::kUnannounced, big);
    server.Add("/small.htm", CLoopbackHttpServer::kUnannounced, "small");
    const std::string local = TempFolder("limit") + "\\file.txt";
    const struct {
        const char* page;
        DWORD result;
        const char* content;
    } cases[] = {
        {"announced.htm", CDownloader::kResultTooLarge, "the earlier file"},
        {"unannounced.htm", CDownloader::kResultTooLarge, "the earlier file"},
        {"small.htm", 0, "small"},
    };
    for (const auto& c : cases) {
        Write(local, "the earlier file");
        Messages messages;
        CDownloader downloader;
        downloader.SetSizeLimit(64 * 1024);
        EXPECT_EQ(messages.Fetch(downloader, server.Base() + c.page, local), c.result) << c.page;
        EXPECT_EQ(Read(local), c.content) << c.page;
        EXPECT_TRUE(Beside(local).empty()) << c.page;
    }
}

// The body is on the disk before it takes the earlier file's place: a flush, a write or the
// replacement that fails keeps the earlier file whole and leaves nothing beside it.
TEST(Downloader, TheBodyReachesTheDiskBeforeItReplacesTheEarlierFile)
{
    SystemScope system;
    CLoopbackHttpServer server;
    const std::string body = "BARWRIGHT_UPDATE_INFO_FILE\r\nLatest\r\n" + std::string(3000, 'n');
    server.Add("/latest.htm", CLoopbackHttpServer::kServe, body);
    const std::string local = TempFolder("flush") + "\\file.txt";
    const struct {
        const char* fault;
        long long bytes;
        bool atRename, atFlush;
        DWORD result;
    } cases[] = {
        {"flush", 0, false, true, ERROR_DISK_FULL},
        {"disk full part-way", 1000, false, false, ERROR_DISK_FULL},
        {"replacement", 0, true, false, ERROR_WRITE_FAULT},
        {"none", -1, false, false, 0},
    };
    for (const auto& c : cases) {
        Write(local, "the earlier file");
        if (c.bytes >= 0)
            FileSystem::SetFailingTargetForTesting(local.c_str(), c.bytes, c.atRename, c.atFlush);
        Messages messages;
        CDownloader downloader;
        EXPECT_EQ(messages.Fetch(downloader, server.Base() + "latest.htm", local), c.result) << c.fault;
        FileSystem::SetFailingTargetForTesting("");
        EXPECT_EQ(Read(local), c.result ? "the earlier file" : body) << c.fault;
        EXPECT_TRUE(Beside(local).empty()) << c.fault << ": " << ::testing::PrintToString(Beside(local));
    }
}

TEST(Downloader, DestroyedWhileItsWorkerWaitsForTheServer)
{
    SystemScope system;
    CLoopbackHttpServer server;
    server.Add("/silent.htm", CLoopbackHttpServer::kSilent);
    const std::string local = TempFolder("destroy") + "\\file.txt";
    Messages messages;
    {
        auto downloader = std::make_unique<CDownloader>();
        downloader->SetNotify(messages.window, kNotify);
        ASSERT_EQ(downloader->Start((server.Base() + "silent.htm").c_str(), local.c_str()), 0u);
        ASSERT_TRUE(messages.WaitFor([](const MSG& m) { return m.message == kNotify && m.wParam == 0; }));
        downloader.reset();
    }
    server.Release();
    // The old worker posts nothing once its downloader is gone: the next download's result is
    // the only one the window sees.
    server.Add("/ok.htm", CLoopbackHttpServer::kServe, "fine");
    messages.received.clear();
    CDownloader next;
    EXPECT_EQ(messages.Fetch(next, server.Base() + "ok.htm", local), 0u);
    int results = 0;
    for (const MSG& m : messages.received)
        results += m.message == kNotify && m.wParam == 1;
    EXPECT_EQ(results, 1);
}

namespace {
// The Startup key's values the tests set and remove.
void SetStartupValue(const char* profile, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = OpenStartupKey(profile);
    SetRegValue(key, name, type, (const BYTE*)data, size);
    CloseRegKey(key);
}
void SetStartupText(const char* profile, const char* name, const std::string& text)
{
    SetStartupValue(profile, name, REG_SZ, text.c_str(), (DWORD)text.size());
}
void DeleteStartupValue(const char* profile, const char* name)
{
    HKEY key = OpenStartupKey(profile);
    ::RegDeleteValueA(key, name);
    CloseRegKey(key);
}
DWORD CopyFlag()
{
    HKEY key = OpenStartupKey(nullptr);
    const DWORD value = GetRegDWORDOrBinary(key, "CopyTemplatesFromCD");
    CloseRegKey(key);
    return value;
}
void SetCopyFlag(DWORD value)
{
    SetStartupValue(nullptr, "CopyTemplatesFromCD", REG_BINARY, &value, sizeof value);
}

struct CheckScope {
    CheckScope(const std::string& base, UINT timeout)
    {
        CUpdateCheckDlg::SetServerAddress(base.c_str());
        CUpdateCheckDlg::SetTimeout(timeout);
    }
    ~CheckScope()
    {
        CUpdateCheckDlg::SetServerAddress(nullptr);
        CUpdateCheckDlg::SetTimeout(0);
    }
};
const UINT kResultMessage = CUpdateCheckDlg::kResultMessage;
// The mark of a check's end on the window told its result.
bool MarkedEnded(HWND window) { return ::GetPropA(window, CUpdateCheckDlg::kEndedProperty) != nullptr; }
}  // namespace

TEST(UpdateCheck, ReportsTheResultTheTimeoutAndAFailureOnce)
{
    std::string localPath;
    SystemScope system;
    CLoopbackHttpServer server;
    const std::string latest = "BARWRIGHT_UPDATE_INFO_FILE\r\nLatest\r\n";
    server.Add("/version1_1.htm", CLoopbackHttpServer::kServe, latest);
    {
        CheckScope scope(server.Base(), CUpdateCheckDlg::kDefaultTimeout);
        Messages main;
        CUpdateCheckDlg check(nullptr, CUpdateCheckDlg::kModeVersion, main.window);
        ASSERT_TRUE(check.Create(CUpdateCheckDlg::IDD, nullptr));
        EXPECT_EQ(std::string(check.GetFileAddress()), server.Base() + "version1_1.htm");
        ASSERT_TRUE(main.WaitFor([](const MSG& m) { return m.message == kResultMessage; }));
        EXPECT_EQ(main.received.back().wParam, 0u);
        EXPECT_EQ(main.received.back().lParam, 1);
        EXPECT_EQ(Read(std::string(check.GetLocalPath())), latest);
        // A file of this program's own in the shared temporary folder, gone with the check.
        char temp[MAX_PATH + 1] = {};
        ::GetTempPathA(MAX_PATH, temp);
        localPath = check.GetLocalPath();
        EXPECT_EQ(localPath, std::string(FileSystem::InstanceFileName(CString(temp) + "TWTempUpdateFile.txt")));
        // A later result reports nothing more.
        check.Finish(31);
        main.received.clear();
        ::PostMessageA(main.window, WM_NULL, 0, 0);
        main.WaitFor([](const MSG& m) { return m.message == WM_NULL; });
        EXPECT_FALSE(main.Saw(kResultMessage, 31));
        check.DestroyWindow();
    }
    EXPECT_FALSE(Exists(localPath)) << localPath;
    // A server that never answers: the timeout's result 31; a missing page: its status.
    CLoopbackHttpServer silent;
    silent.Add("/specials1_1.htm", CLoopbackHttpServer::kSilent);
    struct Case {
        CLoopbackHttpServer* server;
        int mode;
        WPARAM code;
    } cases[] = {{&silent, CUpdateCheckDlg::kModeSpecials, 31}, {&server, CUpdateCheckDlg::kModeSpecials, 0xE00C0194u}};
    for (const Case& c : cases) {
        CheckScope scope(c.server->Base(), bwtest::Bound(1000));
        Messages main;
        CUpdateCheckDlg check(nullptr, c.mode, main.window);
        ASSERT_TRUE(check.Create(CUpdateCheckDlg::IDD, nullptr));
        ASSERT_TRUE(main.WaitFor([](const MSG& m) { return m.message == kResultMessage; }));
        EXPECT_EQ(main.received.back().wParam, c.code);
        EXPECT_EQ(main.received.back().lParam, 0);
        // Replacing or closing the window while its download runs frees nothing under the worker.
        check.DestroyWindow();
    }
    silent.Release();
}

// A check the program starts by itself reports a newer version but keeps a failure to itself: a
// machine without a connection would otherwise meet the warning at every start. Whoever waits on
// the start learns from the window's mark that nothing more comes: the check marks its end where
// it tells nothing, the window told a result marks it once it has dealt with it.
TEST(UpdateCheck, AnAutomaticCheckKeepsItsFailureToItself)
{
    SystemScope system;
    CLoopbackHttpServer server;
    server.Add("/version1_1.htm", CLoopbackHttpServer::kServe, "BARWRIGHT_UPDATE_INFO_FILE\r\nLatest\r\n");
    CLoopbackHttpServer empty;  // every page missing
    CLoopbackHttpServer silent;
    silent.Add("/version1_1.htm", CLoopbackHttpServer::kSilent);
    const DWORD due = (DWORD)std::time(nullptr) - 15 * 86400;
    struct Case {
        CLoopbackHttpServer* server;
        int mode;
        bool reported;
        UINT timeout;
    } cases[] = {
        {&empty, CUpdateCheckDlg::kModeAutomatic, false, CUpdateCheckDlg::kDefaultTimeout},
        {&silent, CUpdateCheckDlg::kModeAutomatic, false, bwtest::Bound(1000)},  // its timeout
        {&server, CUpdateCheckDlg::kModeAutomatic, true, CUpdateCheckDlg::kDefaultTimeout},
        // asked for: the user hears of it
        {&empty, CUpdateCheckDlg::kModeVersion, true, CUpdateCheckDlg::kDefaultTimeout},
    };
    for (const Case& c : cases) {
        SetStartupValue(nullptr, "FourteenDayUpdate", REG_DWORD, &due, sizeof due);
        CheckScope scope(c.server->Base(), c.timeout);
        Messages main;
        CUpdateCheckDlg check(nullptr, c.mode, main.window);
        ASSERT_TRUE(check.Create(CUpdateCheckDlg::IDD, nullptr));
        ASSERT_TRUE(check.IsDue()) << c.mode;
        // The check has ended once it holds a failure code or has reported a success.
        std::string why;
        EXPECT_TRUE(bwtest::WaitFollowingProgress(
            [&] {
                Sort(main.window, main.received, [](const MSG&) { return false; });
                return check.GetResultCode() || main.Saw(kResultMessage, 0);
            },
            Self(), kGuard, nullptr, 20, &why))
            << c.mode << ": the check did not end: " << why;
        MSG msg;
        while (::PeekMessageA(&msg, main.window, 0, 0, PM_REMOVE))
            main.received.push_back(msg);
        bool reported = false;
        for (const MSG& m : main.received)
            reported |= m.message == kResultMessage;
        EXPECT_EQ(reported, c.reported) << c.mode << " " << check.GetResultCode();
        EXPECT_EQ(!reported, MarkedEnded(main.window)) << c.mode << " " << check.GetResultCode();
        check.DestroyWindow();
    }
    silent.Release();
}

// A check with nothing to fetch (an automatic one on a machine offline, or a mode that names no
// file) has ended as it starts: its window carries the mark at once, and hears nothing.
TEST(UpdateCheck, ACheckWithNothingToFetchMarksItsEndAtOnce)
{
    SystemScope system;
    system.fake.online = false;
    const DWORD due = (DWORD)std::time(nullptr) - 15 * 86400;
    for (const int mode : {(int)CUpdateCheckDlg::kModeAutomatic, 7}) {
        SetStartupValue(nullptr, "FourteenDayUpdate", REG_DWORD, &due, sizeof due);
        Messages main;
        CUpdateCheckDlg check(nullptr, mode, main.window);
        ASSERT_TRUE(check.Create(CUpdateCheckDlg::IDD, nullptr));
        EXPECT_TRUE(MarkedEnded(main.window)) << mode;
        MSG msg;
        EXPECT_FALSE(::PeekMessageA(&msg, main.window, kResultMessage, kResultMessage, PM_NOREMOVE)) << mode;
        check.DestroyWindow();
    }
}

// A transfer that keeps showing signs of life (a server trickling bytes: WinInet reports every
// read) ends at the check's total time; a file far beyond the few lines of the update
// information ends at once. Both are a failed check.
TEST(UpdateCheck, ATransferAliveTooLongOrAHugeFileFailsTheCheck)
{
    SystemScope system;
    CLoopbackHttpServer silent;
    silent.Add("/version1_1.htm", CLoopbackHttpServer::kSilent);
    CLoopbackHttpServer huge;
    huge.Add("/version1_1.htm", CLoopbackHttpServer::kServe,
             "BARWRIGHT_UPDATE_INFO_FILE\r\nLatest\r\n" + std::string(100000, 'y'));
    const struct {
        CLoopbackHttpServer* server;
        WPARAM code;
    } cases[] = {{&silent, 31}, {&huge, CDownloader::kResultTooLarge}};
    for (const auto& c : cases) {
        // Between two signs of life the transfer may rest 1 s, and it may take 3 s in all (times the
        // patience: a slow run's bytes come slowly too).
        CheckScope scope(c.server->Base(), bwtest::Bound(1000));
        CUpdateCheckDlg::SetTotalTimeout(bwtest::Bound(3000));
        Messages main;
        CUpdateCheckDlg check(nullptr, CUpdateCheckDlg::kModeVersion, main.window);
        ASSERT_TRUE(check.Create(CUpdateCheckDlg::IDD, nullptr));
        // A status report of the transfer, as WinInet sends while bytes trickle in, every tenth of
        // a second. (The check's own timer ends it: the test's other threads need do nothing
        // meanwhile, so the guard is a third of the usual.)
        std::string why;
        const bool reported = bwtest::WaitFollowingProgress(
            [&] {
                ::PostMessageA(check.GetSafeHwnd(), WM_APP, 0, INTERNET_STATUS_RESPONSE_RECEIVED);
                return Sort(main.window, main.received, [](const MSG& m) { return m.message == kResultMessage; });
            },
            Self(), kGuard / 3, nullptr, 100, &why);
        ASSERT_TRUE(reported) << why;
        EXPECT_TRUE(main.Saw(kResultMessage, c.code));
        check.DestroyWindow();
        CUpdateCheckDlg::SetTotalTimeout(0);
    }
    silent.Release();
}

TEST(UpdateCheck, ReplacedWhileItsDownloadRuns)
{
    SystemScope system;
    CLoopbackHttpServer silent;
    silent.Add("/version1_1.htm", CLoopbackHttpServer::kSilent);
    CheckScope scope(silent.Base(), CUpdateCheckDlg::kDefaultTimeout);
    Messages main;
    // A mark an earlier check left does not stand for this one.
    ::SetPropA(main.window, CUpdateCheckDlg::kEndedProperty, reinterpret_cast<HANDLE>(1));
    auto check = std::make_unique<CUpdateCheckDlg>(nullptr, CUpdateCheckDlg::kModeVersion, main.window);
    ASSERT_TRUE(check->Create(CUpdateCheckDlg::IDD, nullptr));
    // The request has reached the server, which holds it.
    std::string why;
    bwtest::WaitFollowingProgress(
        [&] {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageA(&msg);
            return silent.Requests() > 0;
        },
        Self(), kGuard, nullptr, 20, &why);
    ASSERT_GT(silent.Requests(), 0) << why;
    EXPECT_FALSE(MarkedEnded(main.window)) << "a check still waiting for its server has not ended";
    check->DestroyWindow();
    // Closed before its transfer ended: nothing more comes of it, and its window says so.
    EXPECT_TRUE(MarkedEnded(main.window));
    check.reset();
    silent.Release();
    EXPECT_FALSE(main.Saw(kResultMessage, 0));
}

TEST(UpdateResult, ParsesTheFileOfEachMode)
{
    const std::string path = TempFolder("parse") + "\\update.txt";
    struct Case {
        const char* text;
        int mode;
        bool parsed;
        const char* address;
        int lines, latest;
    } cases[] = {
        {"BARWRIGHT_UPDATE_INFO_FILE\r\nLatest\r\n", 0, true, "Latest", 1, 1},
        {"BARWRIGHT_UPDATE_INFO_FILE\nhttp://x.example/new\nVersion 1.2\nis out\n", 2, true, "http://x.example/new", 2, 0},
        {"BARWRIGHT_UPDATE_INFO_FILE\nlatest\n", 0, true, "latest", 0, 0},  // the word is case-sensitive
        {"BARWRIGHT_SPECIAL_INFO_FILE\r\nhttp://x.example/s\r\nOffer\r\n", 1, true, "http://x.example/s", 1, 0},
        {"BARWRIGHT_SPECIAL_INFO_FILE\nhttp://x.example/s\n", 0, false, "", 0, 0},  // specials in version mode
        {"BARWRIGHT_UPDATE_INFO_FILE\n", 0, false, "", 0, 0},                       // no address line
        {"", 0, false, "", 0, 0},
        {"<html>not found</html>", 2, false, "", 0, 0},
    };
    for (const Case& c : cases) {
        Write(path, c.text);
        CString address;
        CStringArray lines;
        int latest = 0;
        EXPECT_EQ(CUpdateResultDlg::ParseFile(path.c_str(), c.mode, address, lines, latest), c.parsed) << c.text;
        if (!c.parsed)
            continue;
        EXPECT_EQ(std::string(address), c.address) << c.text;
        EXPECT_EQ(lines.GetSize(), c.lines) << c.text;
        EXPECT_EQ(latest, c.latest) << c.text;
    }
    CString address;
    CStringArray lines;
    int latest = 0;
    EXPECT_FALSE(CUpdateResultDlg::ParseFile((path + ".none").c_str(), 0, address, lines, latest));
}

TEST(UpdateResult, ShowsWhatTheUserAskedFor)
{
    const std::string path = TempFolder("result") + "\\update.txt";
    struct Case {
        const char* text;
        int mode, showWhenLatest;
        bool shown, updateButton;
        int rows;
    } cases[] = {
        {"BARWRIGHT_UPDATE_INFO_FILE\nLatest\n", 2, 0, false, false, 0},  // automatic, latest: unseen
        {"BARWRIGHT_UPDATE_INFO_FILE\nLatest\n", 0, 1, true, false, 1},   // on request: the latest line
        {"BARWRIGHT_UPDATE_INFO_FILE\nhttp://x.example/new\nA\nB\n", 2, 0, true, true, 2},
        {"BARWRIGHT_SPECIAL_INFO_FILE\nhttp://x.example/s\n", 2, 0, false, false, 0},  // wrong header
        {"BARWRIGHT_SPECIAL_INFO_FILE\nhttp://x.example/s\n", 0, 1, true, false, 2},   // "could not be found"
    };
    for (const Case& c : cases) {
        Write(path, c.text);
        CUpdateResultDlg dialog(nullptr, path.c_str(), c.mode, c.showWhenLatest);
        ASSERT_TRUE(dialog.Create(CUpdateResultDlg::IDD, nullptr));
        EXPECT_EQ(dialog.IsWindowVisible() != FALSE, c.shown) << c.text;
        if (c.shown) {
            EXPECT_EQ(::IsWindowVisible(::GetDlgItem(dialog.GetSafeHwnd(), IDC_UPDATE_BUTTON)) != FALSE, c.updateButton)
                << c.text;
            EXPECT_EQ((int)::SendDlgItemMessageA(dialog.GetSafeHwnd(), IDC_UPDATE_LIST, LB_GETCOUNT, 0, 0), c.rows)
                << c.text;
        }
        dialog.DestroyWindow();
    }
    for (const char* address : {"http://x.example/a", "HTTPS://x.example/a"})
        EXPECT_TRUE(CUpdateResultDlg::IsWebAddress(address)) << address;
    for (const char* address : {"", "file:///c:/windows/notepad.exe", "c:\\windows\\notepad.exe", "Latest",
                                "javascript:alert(1)", "httpx://a"})
        EXPECT_FALSE(CUpdateResultDlg::IsWebAddress(address)) << address;
}

namespace {
// Drive E: is a CD-ROM labelled for the product whose content is a test folder; D: a disc of
// something else; Y: a second matching disc, beyond the searched drives.
class FakeDrives : public CTemplateMediumDrives {
public:
    explicit FakeDrives(const std::string& disc) : disc(disc) {}
    UINT GetDriveType(char letter) override
    {
        return letter == 'D' || letter == 'E' || letter == 'Y' ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR;
    }
    bool GetVolumeLabel(char letter, CString& label) override
    {
        label = letter == 'D' ? "HOLIDAY" : "BARWRIGHT";
        return true;
    }
    CString GetRoot(char letter) override { return letter == 'D' ? CString("Q:") : CString(disc.c_str()); }
    std::string disc;
};

void MakeReadOnly(const std::string& path)
{
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
}
bool IsReadOnly(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}
}  // namespace

TEST(CopyTemplates, TheDriveSearchAnswersAsTheSystemForEveryLetter)
{
    // Letters without a drive are answered without asking the system: the same answer.
    CTemplateMediumDrives drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char root[] = {letter, ':', '\\', 0};
        EXPECT_EQ(drives.GetDriveType(letter), ::GetDriveTypeA(root)) << root;
    }
}

TEST(CopyTemplates, FromTheDiscIntoTheTemplatesFolder)
{
    const std::string disc = TempFolder("disc");
    const std::string product = disc + "\\Barwright 1";
    const std::string library = product + "\\TWTemplates";
    for (const std::string& folder : {product, library, library + "\\Sub", library + "\\Klass (Theme)"})
        ::CreateDirectoryA(folder.c_str(), nullptr);
    Write(library + "\\a.kiq", "a");
    Write(library + "\\Sub\\b.kiq", "b");
    Write(library + "\\Klass (Theme)\\new.kiq", "new");
    MakeReadOnly(library + "\\a.kiq");
    MakeReadOnly(library + "\\Sub\\b.kiq");
    MakeReadOnly(library + "\\Sub");

    FakeDrives drives(disc);
    const CString medium = FindTemplateMedium(drives);
    EXPECT_EQ(std::string(medium), product);
    EXPECT_TRUE(ShouldOfferTemplateCopy(1, medium));

    const std::string templates = TempFolder("templates");
    ::CreateDirectoryA((templates + "\\Klass (Theme)").c_str(), nullptr);
    Write(templates + "\\Klass (Theme)\\old.kiq", "old");
    DeleteStartupValue(nullptr, "TW2Hint");
    DeleteStartupValue("Barwright2", "rootpath");

    // A copy that cannot read the disc keeps the offer.
    SetCopyFlag(1);
    {
        CCopyTemplatesDlg dialog;
        dialog.SetPlaces((disc + "\\gone").c_str(), templates.c_str());
        ASSERT_TRUE(dialog.Create(CCopyTemplatesDlg::IDD, nullptr));
        dialog.OnOK();
        dialog.DestroyWindow();
    }
    EXPECT_NE(CopyFlag(), 0u);

    {
        CCopyTemplatesDlg dialog;
        dialog.SetPlaces(medium, templates.c_str());
        ASSERT_TRUE(dialog.Create(CCopyTemplatesDlg::IDD, nullptr));
        // The question keeps the template's text through the data exchange.
        char question[256] = {};
        ::GetDlgItemTextA(dialog.GetSafeHwnd(), IDC_COPY_TEMPLATES_TEXT, question, sizeof question);
        EXPECT_EQ(std::string(question).find("Do you want to copy the templates"), 0u) << question;
        dialog.OnOK();
        dialog.DestroyWindow();
    }
    EXPECT_EQ(CopyFlag(), 0u);
    EXPECT_EQ(Read(templates + "\\a.kiq"), "a");
    EXPECT_EQ(Read(templates + "\\Sub\\b.kiq"), "b");
    EXPECT_EQ(Read(templates + "\\Klass (Theme)\\new.kiq"), "new");
    EXPECT_EQ(Read(templates + "\\Klass (Theme)\\old.kiq"), "old");  // not the library's: it stays
    for (const std::string& path : {templates + "\\a.kiq", templates + "\\Sub", templates + "\\Sub\\b.kiq"})
        EXPECT_FALSE(IsReadOnly(path)) << path;

    // Cancel: the box ticked ends the offer, clear keeps it.
    for (int tick : {0, 1}) {
        SetCopyFlag(1);
        CCopyTemplatesDlg dialog;
        dialog.SetPlaces(medium, templates.c_str());
        ASSERT_TRUE(dialog.Create(CCopyTemplatesDlg::IDD, nullptr));
        ::CheckDlgButton(dialog.GetSafeHwnd(), IDC_COPY_TEMPLATES_DONT_ASK, tick ? BST_CHECKED : BST_UNCHECKED);
        dialog.OnCancel();
        dialog.DestroyWindow();
        EXPECT_EQ(CopyFlag() != 0, tick == 0);
    }
    for (const std::string& path : {library + "\\a.kiq", library + "\\Sub\\b.kiq", library + "\\Sub"})
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

namespace {
// A tree's files by path below its top, each with its bytes and "(read-only)" when it is; the
// folders too, so that a folder made or left behind shows.
std::map<std::string, std::string> Snapshot(const std::string& top, const std::string& below = "")
{
    std::map<std::string, std::string> entries;
    WIN32_FIND_DATAA found = {};
    const std::string folder = below.empty() ? top : top + "\\" + below;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string entry = below.empty() ? name : below + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entries[entry + "\\"] = "";
            for (const auto& inner : Snapshot(top, entry))
                entries.insert(inner);
        } else {
            entries[entry] = Read(top + "\\" + entry) + (IsReadOnly(top + "\\" + entry) ? " (read-only)" : "");
        }
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    return entries;
}

}  // namespace

// Clearing a tree's read-only flags walks no link: the folder a link in the tree leads to keeps
// its files' flags (the links the test run made: "tree\link" leads to "outside").
TEST(CopyTemplates, ClearingReadOnlyFlagsWalksNoLink)
{
    const char* prepared = std::getenv("BW_READ_ONLY_LINK");
    if (!prepared || !*prepared)
        GTEST_SKIP() << "no link made for this run";
    const std::string root = prepared;
    ASSERT_TRUE(IsReadOnly(root + "\\outside\\kept.kiq"));
    ASSERT_TRUE(IsReadOnly(root + "\\tree\\own.kiq"));
    CCopyTemplatesDlg::ClearReadOnlyTree((root + "\\tree").c_str());
    EXPECT_FALSE(IsReadOnly(root + "\\tree\\own.kiq"));
    EXPECT_TRUE(IsReadOnly(root + "\\outside\\kept.kiq"));
}

namespace {
// The commit step a library copy stops at as a crash would (0: none), and the last step a whole
// commit took.
int g_copyStop = 0;
int g_copySteps = 0;
bool StopCopyAt(int step)
{
    g_copySteps = std::max(g_copySteps, step);
    return g_copyStop > 0 && step == g_copyStop;
}
// What the repairs after a copy told.
std::vector<FileSystem::Repair> g_copyRepairs;
void KeepCopyRepair(const FileSystem::Repair& repair) { g_copyRepairs.push_back(repair); }
}  // namespace

// A library copy cut short at any step of its commit, and the next start's repair: the library's
// files are all old or all new, and nothing of the user's changed, in the templates folder, a
// theme, a project or beside the templates, whatever it is named (the working names of a copy,
// with this process's id and another's, included). The start has nothing of the copy's own to
// clear: what a copy leaves is the file layer's, put right by its journal.
TEST(CopyTemplates, ACopyCutShortAtAnyStepLeavesTheLibraryWholeAndTheUsersFilesAlone)
{
    const std::string disc = TempFolder("cutdisc");
    const std::string library = disc + "\\TWTemplates";
    for (const std::string& folder : {library, library + "\\Sub", library + "\\Klass (Theme)", library + "\\Fresh"})
        ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::map<std::string, std::string> brought = {
        {"a.kiq", "new a"}, {"Sub\\b.kiq", "new b"}, {"Klass (Theme)\\old.kiq", "new theme"},
        {"Klass (Theme)\\new.kiq", "new theme file"}, {"Fresh\\f.kiq", "new f"}};
    for (const auto& file : brought)
        Write(library + "\\" + file.first, file.second);
    MakeReadOnly(library + "\\a.kiq");  // as files arrive from a disc

    char thisRun[32];
    std::snprintf(thisRun, sizeof thisRun, "%lx", ::GetCurrentProcessId());
    const std::vector<std::string> forms = {".~copy7ffffff0-1", ".~copy" + std::string(thisRun) + "-1",
                                            ".~old7ffffff0-3", ".~old" + std::string(thisRun) + "-4",
                                            ".~tmp7ffffff0-2", ".~probe7ffffff0-1"};
    const std::string parent = TempFolder("cutparent");
    const std::string templates = parent + "\\TWTemplates";
    const std::string notes = TempFolder("cutnotes");
    const auto makeTemplates = [&]() {
        TempFolder("cutparent");
        for (const std::string& folder : {templates, templates + "\\Sub", templates + "\\Klass (Theme)",
                                          templates + "\\Highlight (Theme)", templates + "\\Shop (Project)"})
            ::CreateDirectoryA(folder.c_str(), nullptr);
        Write(templates + "\\a.kiq", "old a");
        Write(templates + "\\Sub\\b.kiq", "old b");
        Write(templates + "\\Klass (Theme)\\old.kiq", "old theme");
        Write(templates + "\\Klass (Theme)\\notes.txt", "mine in a theme");
        Write(templates + "\\Highlight (Theme)\\h.kiq", "old highlight");
        Write(templates + "\\Shop (Project)\\page.qtw", "mine");
        Write(templates + "\\mine.kiq", "mine");
        MakeReadOnly(templates + "\\mine.kiq");
        // Folders and files of the user's named like a copy's working names: beside the
        // templates folder, in it (a theme's name before them too), in a theme and in a project.
        for (const std::string& form : forms) {
            for (const std::string& folder :
                 {parent + "\\TWTemplates" + form, templates + "\\Klass (Theme)" + form,
                  templates + "\\Highlight (Theme)" + form, templates + "\\Sub" + form}) {
                ::CreateDirectoryA(folder.c_str(), nullptr);
                Write(folder + "\\inside.kiq", "mine " + form);
            }
            for (const std::string& folder :
                 {templates, templates + "\\Klass (Theme)", templates + "\\Shop (Project)"}) {
                Write(folder + "\\a.kiq" + form, "mine " + form);
                Write(folder + "\\empty" + form, "");
            }
        }
    };

    const auto copy = [&]() {
        FileSystem::SetCommitNotesFolder(notes.c_str());
        FileSystem::SetCommitStopForTesting(StopCopyAt);
        FileSystem::WriteFailureReport failure;
        const bool copied = CopyTemplateLibrary(library.c_str(), templates.c_str(), CopyTemplateTree, failure);
        FileSystem::SetCommitStopForTesting(nullptr);
        // The next start: the layer's own repair, by its notes and in the templates folder.
        g_copyRepairs.clear();
        FileSystem::SetRepairNotifier(KeepCopyRepair);
        FileSystem::RecoverNotedFolders();
        FileSystem::RecoverFolder(templates.c_str());
        FileSystem::SetRepairNotifier(nullptr);
        FileSystem::SetCommitNotesFolder(CString());
        return copied;
    };

    // A whole copy, to count its commit's steps and see what it makes.
    makeTemplates();
    const std::map<std::string, std::string> before = Snapshot(parent);
    g_copyStop = 0;
    g_copySteps = 0;
    ASSERT_TRUE(copy());
    const int steps = g_copySteps;
    ASSERT_GT(steps, 3);
    std::map<std::string, std::string> whole = before;
    for (const auto& file : brought)
        whole["TWTemplates\\" + file.first] = file.second;
    whole["TWTemplates\\Fresh\\"] = "";
    EXPECT_EQ(Snapshot(parent), whole);

    std::size_t toldOfCopy = 0;
    for (int stop = 1; stop <= steps; ++stop) {
        makeTemplates();
        g_copyStop = stop;
        copy();
        g_copyStop = 0;
        std::map<std::string, std::string> after = Snapshot(parent);
        // A folder the copy made may stay, empty, where the copy was undone.
        if (after.count("TWTemplates\\Fresh\\") && !after.count("TWTemplates\\Fresh\\f.kiq"))
            after.erase("TWTemplates\\Fresh\\");
        EXPECT_TRUE(after == before || after == whole) << "stopped after step " << stop;
        // Whatever the repair told of is told as the library's copy, not as a save.
        for (const FileSystem::Repair& repair : g_copyRepairs)
            EXPECT_EQ(repair.what, FileSystem::kCommitOfLibraryCopy) << "stopped after step " << stop;
        toldOfCopy += g_copyRepairs.size();
        for (const auto& entry : before) {
            if (brought.count(entry.first.substr(std::string("TWTemplates\\").size())))
                continue;
            const auto found = after.find(entry.first);
            if (found == after.end())
                ADD_FAILURE() << entry.first << " is gone, stopped after step " << stop;
            else
                EXPECT_EQ(found->second, entry.second) << entry.first << ", stopped after step " << stop;
        }
        for (const auto& entry : after)
            EXPECT_TRUE(before.count(entry.first) || whole.count(entry.first))
                << entry.first << " left over, stopped after step " << stop;
    }
    EXPECT_GT(toldOfCopy, 0u);
    for (const std::string& path : {library + "\\a.kiq", templates + "\\mine.kiq"})
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The copy from the disc is all or nothing for the user's templates folder: whatever fails on
// the way (the disc, the disk, the user's cancel, a rename, a read-only file of the user's
// among those to be replaced), the folder is afterwards as it was in every file, flag and
// theme, nothing of the copy is left beside it, and the caller hears which file failed where
// one did. Only without a fault does the new library replace the old files it brings; every
// other file, a theme's included, stays.
TEST(CopyTemplates, TheTemplatesFolderIsWholeOldOrWholeNew)
{
    const std::string disc = TempFolder("alldisc");
    const std::string library = disc + "\\TWTemplates";
    for (const std::string& folder : {library, library + "\\Sub", library + "\\Klass (Theme)", library + "\\Fresh"})
        ::CreateDirectoryA(folder.c_str(), nullptr);
    Write(library + "\\a.kiq", "new a");
    Write(library + "\\Sub\\b.kiq", "new b");
    Write(library + "\\Sub\\c.kiq", "new c");
    Write(library + "\\Klass (Theme)\\new.kiq", "new theme");
    Write(library + "\\Fresh\\f.kiq", "new f");
    MakeReadOnly(library + "\\a.kiq");  // as files arrive from a disc

    const std::string parent = TempFolder("allparent");
    const std::string templates = parent + "\\TWTemplates";
    const auto makeTemplates = [&]() {
        for (const std::string& folder : {templates, templates + "\\Sub", templates + "\\Klass (Theme)",
                                          templates + "\\Shop (Project)"})
            ::CreateDirectoryA(folder.c_str(), nullptr);
        Write(templates + "\\a.kiq", "old a");
        Write(templates + "\\Sub\\b.kiq", "old b");
        Write(templates + "\\Sub\\c.kiq", "old c");
        Write(templates + "\\Klass (Theme)\\old.kiq", "old theme");
        MakeReadOnly(templates + "\\Klass (Theme)\\old.kiq");  // a theme set aside must still go whole
        Write(templates + "\\Shop (Project)\\page.qtw", "mine");
        Write(templates + "\\mine.kiq", "mine");
        MakeReadOnly(templates + "\\mine.kiq");  // the user's own, not on the disc
    };

    enum Fault { kNone, kPartCopied, kCancelled, kNoDisc, kRenameRefused, kReadOnlyTarget };
    const struct {
        const char* name;
        Fault fault;
        const char* failedFile;  // below the templates folder; empty: the staging copy failed
    } cases[] = {
        {"the staging copy fails part-way", kPartCopied, ""},
        {"the user cancels the copy", kCancelled, ""},
        {"the disc is taken out", kNoDisc, ""},
        {"a rename of the final swap is refused", kRenameRefused, "Sub\\c.kiq"},
        {"a file to be replaced is read only", kReadOnlyTarget, "Sub\\b.kiq"},
        {"nothing fails", kNone, nullptr},
    };
    for (const auto& c : cases) {
        const std::string cleared = TempFolder("allparent");
        ASSERT_EQ(cleared, parent);
        makeTemplates();
        if (c.fault == kReadOnlyTarget)
            MakeReadOnly(templates + "\\Sub\\b.kiq");
        const std::map<std::string, std::string> before = Snapshot(templates);

        TemplateFolderCopier copier = CopyTemplateTree;
        if (c.fault == kPartCopied) {
            copier = [](const CString& from, const CString& to) {
                CString folder = from.Left(from.ReverseFind('\\'));
                FileSystem::CopyWholeFile(folder + "\\a.kiq", to + "\\a.kiq");
                return false;
            };
        } else if (c.fault == kCancelled) {
            copier = [](const CString& from, const CString& to) {
                CopyTemplateTree(from, to);
                return false;
            };
        } else if (c.fault == kRenameRefused) {
            FileSystem::SetFailingTargetForTesting((templates + "\\Sub\\c.kiq").c_str(), 0, true);
        }
        FileSystem::WriteFailureReport failure;
        const std::string source = c.fault == kNoDisc ? disc + "\\gone" : library;
        const bool copied = CopyTemplateLibrary(source.c_str(), templates.c_str(), copier, failure);
        FileSystem::SetFailingTargetForTesting("");

        EXPECT_EQ(copied, c.fault == kNone) << c.name;
        // Nothing of the copy is left beside the templates or in them.
        for (const auto& entry : Snapshot(parent))
            EXPECT_EQ(entry.first.find(".~"), std::string::npos) << c.name << ": " << entry.first;
        if (c.fault != kNone) {
            EXPECT_EQ(Snapshot(templates), before) << c.name;
            EXPECT_EQ(std::string(failure.path), *c.failedFile ? templates + "\\" + c.failedFile : std::string())
                << c.name;
            if (c.fault == kReadOnlyTarget) {
                EXPECT_EQ(failure.kind, FileSystem::WriteFailure::kReadOnly) << c.name;
            }
            continue;
        }
        // Only the files the library brings are replaced: the theme's other file stays.
        std::map<std::string, std::string> expected = before;
        expected["a.kiq"] = "new a";               // writable, though it came read-only
        expected["Sub\\b.kiq"] = "new b";
        expected["Sub\\c.kiq"] = "new c";
        expected["Klass (Theme)\\new.kiq"] = "new theme";
        expected["Fresh\\"] = "";
        expected["Fresh\\f.kiq"] = "new f";
        EXPECT_EQ(Snapshot(templates), expected);
        EXPECT_TRUE(failure.path.IsEmpty());
    }

    // Through the dialog a failure reaches the user in one message that names the file, and the
    // offer stays for the next start.
    TempFolder("allparent");
    makeTemplates();
    MakeReadOnly(templates + "\\Sub\\b.kiq");
    const std::map<std::string, std::string> before = Snapshot(templates);
    SetCopyFlag(1);
    {
        CMessageBoxCloser closer;
        CCopyTemplatesDlg dialog;
        dialog.SetPlaces(disc.c_str(), templates.c_str());
        ASSERT_TRUE(dialog.Create(CCopyTemplatesDlg::IDD, nullptr));
        dialog.OnOK();
        dialog.DestroyWindow();
        ASSERT_EQ(CMessageBoxCloser::Texts().size(), 1u);
        EXPECT_NE(CMessageBoxCloser::Texts()[0].find("b.kiq is read only and was not replaced"), std::string::npos)
            << CMessageBoxCloser::Texts()[0];
    }
    EXPECT_NE(CopyFlag(), 0u);
    EXPECT_EQ(Snapshot(templates), before);

    for (const std::string& path : {library + "\\a.kiq", templates + "\\mine.kiq", templates + "\\Sub\\b.kiq"})
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CopyTemplates, MigratesTheEarlierInstallationsProjects)
{
    const std::string oldRoot = TempFolder("oldroot");
    const std::string oldTemplates = oldRoot + "\\TWTemplates";
    for (const std::string& folder : {oldTemplates, oldTemplates + "\\Shop (Project)", oldTemplates + "\\Shop (Project)\\Sub",
                                      oldTemplates + "\\Only (Project)", oldTemplates + "\\Plain"})
        ::CreateDirectoryA(folder.c_str(), nullptr);
    Write(oldTemplates + "\\Shop (Project)\\page.qtw", "old shop");
    Write(oldTemplates + "\\Shop (Project)\\Sub\\deep.qtw", "deep");
    Write(oldTemplates + "\\Only (Project)\\only.qtw", "only");
    Write(oldTemplates + "\\Plain\\plain.qtw", "plain");

    const std::string templates = TempFolder("newtemplates");
    ::CreateDirectoryA((templates + "\\Shop (Project)").c_str(), nullptr);
    Write(templates + "\\Shop (Project)\\page.qtw", "new shop");

    // Nothing to migrate from: no hint and no earlier profile, or the same root.
    DeleteStartupValue(nullptr, "TW2Hint");
    DeleteStartupValue("Barwright2", "rootpath");
    {
        CCopyTemplatesDlg dialog;
        dialog.SetPlaces("", templates.c_str());
        EXPECT_EQ(dialog.MigrateProjects(), 0);
    }
    SetStartupText(nullptr, "TW2Hint", templates.substr(0, templates.rfind('\\')));
    {
        const std::string root = TempFolder("sameroot");
        ::CreateDirectoryA((root + "\\TWTemplates").c_str(), nullptr);
        SetStartupText(nullptr, "TW2Hint", root);
        CCopyTemplatesDlg dialog;
        dialog.SetPlaces("", (root + "\\twtemplates").c_str());
        EXPECT_EQ(dialog.MigrateProjects(), 0);
    }

    // The earlier root from the earlier profile when there is no hint.
    DeleteStartupValue(nullptr, "TW2Hint");
    SetStartupText("Barwright2", "rootpath", oldRoot);
    for (int run = 0; run < 2; ++run) {
        CCopyTemplatesDlg dialog;
        dialog.SetPlaces("", templates.c_str());
        EXPECT_EQ(dialog.MigrateProjects(), 1);
        EXPECT_EQ(Read(templates + "\\Shop (Project)\\page.qtw"), "new shop");
        EXPECT_EQ(Read(templates + "\\Shop V2 (Project)\\page.qtw"), run == 0 ? "old shop" : "changed");
        EXPECT_EQ(Read(templates + "\\Only (Project)\\only.qtw"), "only");
        EXPECT_FALSE(Exists(templates + "\\Shop V2 (Project)\\Sub"));
        EXPECT_FALSE(Exists(templates + "\\Plain"));
        // The second run overwrites nothing.
        Write(templates + "\\Shop V2 (Project)\\page.qtw", "changed");
    }
    DeleteStartupValue("Barwright2", "rootpath");

    // A project file that cannot be copied (a folder stands where it would go) is said, naming
    // it; the other files still arrive. The project came over before: it goes to its "V2".
    const std::string blocked = templates + "\\Only V2 (Project)\\only.qtw";
    ::DeleteFileA(blocked.c_str());
    ::CreateDirectoryA(blocked.c_str(), nullptr);
    Write(oldTemplates + "\\Only (Project)\\second.qtw", "second");
    SetStartupText("Barwright2", "rootpath", oldRoot);
    {
        CCopyTemplatesDlg dialog;
        dialog.SetPlaces("", templates.c_str());
        CMessageBoxCloser closer(1);
        EXPECT_EQ(dialog.MigrateProjects(), 1);
        ASSERT_EQ(CMessageBoxCloser::Texts().size(), 1u);
        EXPECT_NE(CMessageBoxCloser::Texts()[0].find("only.qtw could not be written"), std::string::npos)
            << CMessageBoxCloser::Texts()[0];
    }
    EXPECT_EQ(Read(templates + "\\Only V2 (Project)\\second.qtw"), "second");
    ::RemoveDirectoryA(blocked.c_str());
    DeleteStartupValue("Barwright2", "rootpath");
}

TEST(CopyTemplates, ShellPathListsOfAnyLength)
{
    for (size_t length : {1u, 259u, 260u, 600u}) {
        const CString path(std::string(length, 'p').c_str());
        const std::string list = CCopyTemplatesDlg::MakeShellPathList(path);
        ASSERT_EQ(list.size(), length + 2);
        EXPECT_EQ(list.compare(0, length, std::string(length, 'p')), 0);
        EXPECT_EQ(list[length], '\0');
        EXPECT_EQ(list[length + 1], '\0');
    }
}

