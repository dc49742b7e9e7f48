// Idle manager, UI services, component versions, main dialog rules, working-copy names and
// file reading.
#include "app/adapters/AppServiceAdapters.h"
#include "app/services/AppServices.h"
#include "app/startup/ComponentCheck.h"
#include "app/services/Errors.h"
#include "util/OnIdleManager.h"
#include "app/Resource.h"
#include "app/services/TempFolder.h"
#include "app/shell/TopLevelManager.h"
#include "app/services/UIServices.h"
#include "panels/PanelMessage.h"
#include "app/shell/WidgetsDlg.h"
#include "app/startup/widgets.h"
#include "tests/app/MessageBoxCloser.h"
#include "tests/Patience.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"
#include "util/ReplacingWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records its id in a vector shared by the consumers of one test, then gives a fixed answer. A
// manager deletes the consumers still registered when it goes, so they are made with new. The
// vector and the destroyed flag are only borrowed and must outlive the consumer.
class Consumer : public COnIdleConsumer {
public:
    Consumer(int answer, std::vector<int>* calls, int id, bool* destroyed = nullptr)
        : answer(answer), calls(calls), id(id), destroyed(destroyed)
    {
    }
    ~Consumer() override
    {
        if (destroyed)
            *destroyed = true;
    }
    int OnIdle(long) override
    {
        calls->push_back(id);
        // Leaving from inside the call changes the manager's list while the manager is walking it.
        // From here on the manager no longer owns this object, and whoever made it has to delete
        // it.
        if (leaveOnCall)
            GetManager()->Unregister(this);
        return answer;
    }
    int answer;
    std::vector<int>* calls;
    int id;
    bool* destroyed;
    bool leaveOnCall = false;
};

// Run before a call whose error text is checked, so that text left by an earlier call can't
// satisfy the check.
void ResetError()
{
    ClearError();
    g_MessageShown = 0;
}

}  // namespace

TEST(IdleManager, CallsEveryConsumerInOrderAndCombinesAnswers)
{
    std::vector<int> calls;
    COnIdleManager manager;
    Consumer* quiet = new Consumer(0, &calls, 1);
    Consumer* busy = new Consumer(1, &calls, 2);
    Consumer* leaving = new Consumer(0, &calls, 3);
    leaving->leaveOnCall = true;
    ASSERT_EQ(manager.Register(quiet), 1);
    ASSERT_EQ(manager.Register(busy), 1);
    ASSERT_EQ(manager.Register(leaving), 1);
    // The answers 0, 1 and 0 combine to 1: a single busy consumer is enough, and a later 0 does
    // not cancel it.
    EXPECT_EQ(manager.OnIdle(0), 1);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(manager.GetCount(), 2);  // the third left during its own call
    // It unregistered itself, so the manager will not delete it. The other two stay registered and
    // go with the manager.
    delete leaving;
    // With both remaining consumers answering 0, the combined answer drops to 0 as well.
    busy->answer = 0;
    EXPECT_EQ(manager.OnIdle(1), 0);
}

TEST(IdleManager, RefusesDuplicatesAndForeignConsumersWithAnInternalError)
{
    InstallAppUtilServices();   // as start-up does: the idle manager reports through them
    std::vector<int> calls;
    COnIdleManager manager, other;
    Consumer* consumer = new Consumer(0, &calls, 1);
    ASSERT_EQ(manager.Register(consumer), 1);
    // Three refusals: a consumer already in this manager, one that belongs to another manager, and
    // a null pointer.
    struct Case {
        COnIdleManager* target;
        COnIdleConsumer* consumer;
    } cases[] = {{&manager, consumer}, {&other, consumer}, {&manager, nullptr}};
    for (const Case& c : cases) {
        ResetError();
        EXPECT_EQ(c.target->Register(c.consumer), 0);
        // Searching backwards from position 0 can match only at 0, so this is a test that the text
        // starts with the prefix.
        EXPECT_EQ(std::string(g_ErrorText).rfind("Internal program error", 0), 0u) << g_ErrorText;
    }
    // The refused calls left both lists alone: the consumer is held once, by the first manager,
    // which deletes it at the end.
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(other.GetCount(), 0);
    ResetError();
    // Taking a consumer out of a manager that does not hold it fails and leaves an error text,
    // rather than passing silently.
    EXPECT_EQ(other.Unregister(consumer), 0);
    EXPECT_NE(g_ErrorText[0], 0);
    // Leaves no pending error behind for the tests that run after this one.
    ResetError();
}

TEST(IdleManager, OwnershipAtDestructionOfEitherSide)
{
    std::vector<int> calls;
    // Declared outside the inner block because the manager's destructor, at the end of that block,
    // deletes the first consumer, which writes its flag then.
    bool registeredDestroyed = false, loneDestroyed = false;
    {
        COnIdleManager manager;
        manager.Register(new Consumer(0, &calls, 1, &registeredDestroyed));
        // A consumer deleted by its owner while registered must not stay in the list.
        Consumer* lone = new Consumer(1, &calls, 2, &loneDestroyed);
        manager.Register(lone);
        delete lone;
        EXPECT_EQ(manager.GetCount(), 1);
        // The deleted consumer would have answered 1, so a 0 here shows that it was not asked.
        EXPECT_EQ(manager.OnIdle(0), 0);
        EXPECT_EQ(calls, (std::vector<int>{1}));
    }
    EXPECT_TRUE(registeredDestroyed);
    EXPECT_TRUE(loneDestroyed);
}

namespace {
// The predefined STATIC class saves registering a window class. The window is never shown, since
// WS_VISIBLE is not set, and the caller has to destroy it.
HWND MakeWindow()
{
    return ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                             ::GetModuleHandleA(nullptr), nullptr);
}
}  // namespace

// An allocation takes the lowest id free for that window. The first window gets 1 and 2, gets 1
// again once that is freed, and then 3 because 1 and 2 are both in use.
TEST(UIServices, TimerIdsArePerWindowAndNeverReplaceEachOther)
{
    CUIServices services;
    HWND first = MakeWindow(), second = MakeWindow();
    EXPECT_EQ(services.AllocTimer(first, 1000), 1u);
    // The other window starts from 1 again, although the first one already has a timer with that
    // id.
    EXPECT_EQ(services.AllocTimer(second, 1000), 1u);
    EXPECT_EQ(services.AllocTimer(first, 1000), 2u);
    services.FreeTimer(first, 1);
    EXPECT_EQ(services.AllocTimer(first, 1000), 1u);
    services.FreeTimer(first, 0);  // nothing
    EXPECT_EQ(services.AllocTimer(first, 1000), 3u);
    ::DestroyWindow(first);
    ::DestroyWindow(second);
}

TEST(UIServices, CaptureWaitCursorAndHoldFlag)
{
    CUIServices services;
    HWND hWnd = MakeWindow();
    CWnd wnd;
    // Only lends the handle to the CWnd. It is detached before the window is destroyed, because a
    // CWnd that still holds a handle destroys the window in its own destructor.
    wnd.Attach(hWnd);

    services.BeginWaitCursor(&wnd);
    EXPECT_EQ(::GetCapture(), hWnd);
    EXPECT_EQ(services.m_cursorId, 1);
    EXPECT_EQ(services.ReleaseCaptureCursor(1), 0);  // keep-wait: nothing changes
    EXPECT_EQ(::GetCapture(), hWnd);
    EXPECT_EQ(services.m_captured, 1u);
    // With 0 the release is real: the capture, the captured flag and the cursor id all go back to
    // nothing.
    services.ReleaseCaptureCursor(0);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(services.m_captured, 0u);
    EXPECT_EQ(services.m_cursorId, 0);

    // While the hold flag is set, a wait cursor neither takes the capture nor leaves a request
    // behind.
    services.m_holdCapture = 1;
    services.BeginWaitCursor(&wnd);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(services.m_waitRequested, 0u);
    services.SetCaptureCursor(136, &wnd);  // allowed: no capture active
    services.SetCaptureCursor(2, &wnd);    // ignored: a capture is active and held
    // Still 136 from the first call; the change to 2 was dropped.
    EXPECT_EQ(services.m_cursorId, 136);
    services.ReleaseCaptureCursor(0);
    wnd.Detach();
    ::DestroyWindow(hWnd);
}

// Versions are four numbers separated by commas, and the first field that differs decides: 1, 9,
// 0, 0 is above 1, 8, 5, 2 because 9 beats 8, whatever follows. A text with dots or with only
// three numbers can't be ranked and compares as equal.
TEST(ComponentCheck, VersionComparison)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1, 0, 1, 9", "1, 0, 1, 9", 0},  {"1, 0, 1, 8", "1, 0, 1, 9", -1}, {"1, 9, 0, 0", "1, 8, 5, 2", 1},
        {"0, 0, 0, 0", "1, 0, 0, 9", -1}, {"1.0.1.9", "2, 0, 0, 0", 0},     {"2, 0, 0", "1, 0, 0, 0", 0},
    };
    for (const Case& c : cases) {
        const int result = CompareComponentVersions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so that only its sign counts and not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(ComponentCheck, FileVersionOfStubsAndOfWhatIsNoComponent)
{
    const char* dist = std::getenv("BW_DIST");
    // Has to stop the test here: building a std::string from a null pointer on the next line would
    // be undefined.
    ASSERT_TRUE(dist);
    const std::string stub = std::string(dist) + "\\dlls\\stylekit.dll";
    // The stub is checked only where the folder holds it; the checks after this block run either
    // way.
    if (::GetFileAttributesA(stub.c_str()) != INVALID_FILE_ATTRIBUTES) {
        EXPECT_GE(CompareComponentVersions(GetComponentFileVersion(stub.c_str()), kOutsideComponents[0].minimumVersion), 0);
    }
    // What can't be read counts as version zero, which the comparison above ranks below a minimum
    // such as 1, 0, 0, 9, so a missing file is treated as too old.
    EXPECT_STREQ(GetComponentFileVersion(""), "0, 0, 0, 0");
    EXPECT_STREQ(GetComponentFileVersion("C:\\no\\such.dll"), "0, 0, 0, 0");
    EXPECT_STREQ(GetComponentFileVersion(CString('x', 127)), "0, 0, 0, 0");
    EXPECT_STREQ(GetRegisteredServerPath("CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32"), "");
}

TEST(MainDialog, DefaultPlacementAndMinimumSize)
{
    // The large area gets a centred window of 800 by 600: (1024 - 800) / 2 = 112 and (738 - 600) /
    // 2 = 69. The area of 640 by 480 gets the minimum of 550 by 412 instead: (640 - 550) / 2 = 45
    // and (480 - 412) / 2 = 34.
    struct Case {
        RECT area;
        RECT expected;
    } cases[] = {
        {{0, 0, 1024, 738}, {112, 69, 912, 669}},
        {{0, 0, 640, 480}, {45, 34, 595, 446}},
        {{100, 50, 1124, 788}, {112, 69, 912, 669}},  // the area's own origin is not added
    };
    for (const Case& c : cases) {
        const WINDOWPLACEMENT p = CWidgetsDlg::GetDefaultPlacement(c.area);
        // SetWindowPlacement fails unless length holds the size of the structure, so the default
        // has to fill it in.
        EXPECT_EQ(p.length, sizeof(WINDOWPLACEMENT));
        EXPECT_EQ(p.rcNormalPosition.left, c.expected.left);
        EXPECT_EQ(p.rcNormalPosition.top, c.expected.top);
        EXPECT_EQ(p.rcNormalPosition.right, c.expected.right);
        EXPECT_EQ(p.rcNormalPosition.bottom, c.expected.bottom);
    }
    WINDOWPLACEMENT small = {};
    // A window of 300 by 200. Its top left corner stays and the far sides move out: 10 + 550 = 560
    // and 20 + 412 = 432.
    small.rcNormalPosition = {10, 20, 310, 220};
    CWidgetsDlg::EnforceMinimumSize(small);
    EXPECT_EQ(small.rcNormalPosition.right, 560);
    EXPECT_EQ(small.rcNormalPosition.bottom, 432);
    // The sides come from the profile: at the ends of 32 bits they are held near the screen
    // before the size is reckoned, and the window keeps its minimum size.
    const struct {
        // Each side is held within 1 << 20 of zero first; otherwise LONG_MAX - LONG_MIN would
        // overflow. In the second row all four sides land on 1 << 20, which leaves no width or
        // height, so 550 and 412 are added. In the first row the held size is far above the
        // minimum and stays.
        RECT stored, expected;
    } distant[] = {
        {{LONG_MIN, LONG_MIN, LONG_MAX, LONG_MAX}, {-(1 << 20), -(1 << 20), 1 << 20, 1 << 20}},
        {{LONG_MAX - 5, LONG_MAX - 5, LONG_MAX, LONG_MAX}, {1 << 20, 1 << 20, (1 << 20) + 550, (1 << 20) + 412}},
        {{LONG_MIN, 0, LONG_MIN + 5, 300}, {-(1 << 20), 0, -(1 << 20) + 550, 412}},
    };
    for (const auto& f : distant) {
        WINDOWPLACEMENT stored = {};
        stored.rcNormalPosition = f.stored;
        CWidgetsDlg::EnforceMinimumSize(stored);
        EXPECT_EQ(stored.rcNormalPosition.left, f.expected.left);
        EXPECT_EQ(stored.rcNormalPosition.top, f.expected.top);
        EXPECT_EQ(stored.rcNormalPosition.right, f.expected.right);
        EXPECT_EQ(stored.rcNormalPosition.bottom, f.expected.bottom);
    }
}

TEST(MainDialog, BorderDragsKeepTheMinimumByMovingTheDraggedEdge)
{
    // The edge opposite the dragged one stays put. Dragging the left edge to a width of 500 moves
    // left to 600 - 550 = 50, while the right edge would go to 100 + 550 = 650. At the top left
    // corner, top becomes 400 - 412 = -12; negative positions are allowed. The last row is large
    // enough and is not changed.
    struct Case {
        UINT side;
        RECT proposed;
        RECT expected;
    } cases[] = {
        {WMSZ_LEFT, {100, 0, 600, 500}, {50, 0, 600, 500}},
        {WMSZ_RIGHT, {100, 0, 600, 500}, {100, 0, 650, 500}},
        {WMSZ_TOPLEFT, {100, 100, 600, 400}, {50, -12, 600, 400}},
        {WMSZ_BOTTOM, {0, 100, 700, 400}, {0, 100, 700, 512}},
        {WMSZ_BOTTOMRIGHT, {0, 0, 700, 600}, {0, 0, 700, 600}},
    };
    for (const Case& c : cases) {
        // The function changes the rectangle in place, so it works on a copy and the case keeps
        // its input for comparison.
        RECT r = c.proposed;
        CWidgetsDlg::ApplySizingMinimum(c.side, r);
        EXPECT_TRUE(::EqualRect(&r, &c.expected)) << "side " << c.side << ": " << r.left << "," << r.top << ","
                                                  << r.right << "," << r.bottom;
    }
}

TEST(MainDialog, TitleByManagerAndGraphicType)
{
    // Anything beyond the program's name needs both a record and manager type 1. Graphic type 12
    // then shows the zoom as a whole percentage, 0.5712 giving 57%, and type 7 shows the project's
    // name.
    struct Case {
        bool record;
        int managerType;
        int graphicType;
        const char* expected;
        // The default lets the rows that don't depend on the zoom leave it out.
        double zoom = 1.0;
    } cases[] = {
        {false, 1, 3, "Quor Bar Wright"},
        {true, -1, 3, "Quor Bar Wright"},
        {true, 0, 3, "Quor Bar Wright"},
        {true, 2, 12, "Quor Bar Wright"},
        {true, 1, 12, "Quor Bar Wright - Photo at 100% zoom"},
        // A photo larger than the preview is shown shrunk: the title says how far.
        {true, 1, 12, "Quor Bar Wright - Photo at 57% zoom", 0.5712},
        {true, 1, 7, "Quor Bar Wright - Shop (Project)"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CWidgetsDlg::MakeTitle(c.record, c.managerType, c.graphicType, "Shop", c.zoom), c.expected);
}

TEST(MainDialog, CopyDataPathStopsAtTheSendersSize)
{
    // Has no terminating zero, so code that read it as a C string would run past the array. Only
    // the size given with it marks the end.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    char terminated[] = "C:\\x.qtw";
    // The text ends at the first zero or at the size, whichever comes first: a size of 2 gives ab,
    // and the full size of the terminated path does not add its zero to the text. Null data or a
    // size of 0 gives an empty path.
    struct Case {
        void* data;
        DWORD size;
        const char* expected;
    } cases[] = {
        {unterminated, 4, "abcd"}, {unterminated, 2, "ab"}, {terminated, sizeof terminated, "C:\\x.qtw"},
        {nullptr, 10, ""},         {terminated, 0, ""},
    };
    for (const Case& c : cases) {
        COPYDATASTRUCT cds = {0, c.size, c.data};
        EXPECT_STREQ(CWidgetsDlg::CopyDataPath(&cds), c.expected);
    }
    EXPECT_STREQ(CWidgetsDlg::CopyDataPath(nullptr), "");
}

TEST(AppServices, WorkingCopyNamesAndTempFolders)
{
    // With the flag set, 7 gets both _off and the extension; without it the bare name is left. 12
    // gets the extension but no _off.
    EXPECT_STREQ(GetTempStyleFileName(7, true), "~ast7_off.qtw");
    EXPECT_STREQ(GetTempStyleFileName(7, false), "~ast7");
    EXPECT_STREQ(GetTempStyleFileName(12, true), "~ast12.qtw");
    const CString appData = GetSpecialFolder(0);
    // Stops here if there is no such folder, since the paths below would otherwise begin at the
    // root of the current drive.
    ASSERT_FALSE(appData.IsEmpty());
    // The first instance the shared folder; a further one (or one that could not tell) a folder
    // of its run's own, named by the run's identifier, never by its process id.
    const std::string own = std::string("\\Quor\\Barwright\\Temp\\") + FileSystem::RunId() + "\\";
    struct Case {
        int number;
        std::string tail;
    } cases[] = {{0, "\\Quor\\Barwright\\Temp\\"}, {1, own}, {-1, own}};
    for (const Case& c : cases) {
        CTempFolder folder;
        // Set by hand, so one process can try the first instance, a further one and an undecided
        // one.
        folder.m_number = c.number;
        EXPECT_STREQ(folder.GetPath(), appData + c.tail.c_str());
        folder.m_number = 0;  // keep the real folders
    }
}

// A further instance's temporary folder at its end: the working copies it wrote go, and the
// folder with them once empty; the first instance's folder and its files, other runs' folders
// (named by their identifiers, or by a process id as they once were, this process's own among
// them) and a file put into the run's folder by someone else stay.
TEST(AppServices, AFurtherInstanceRemovesOnlyWhatItsRunWrote)
{
    const CString appData = GetSpecialFolder(0);
    ASSERT_FALSE(appData.IsEmpty());
    const CString shared = appData + "\\Quor\\Barwright\\Temp\\";
    char pid[32], hex[32];
    std::snprintf(pid, sizeof pid, "%lu", ::GetCurrentProcessId());
    std::snprintf(hex, sizeof hex, "%lx", ::GetCurrentProcessId());
    // Folder names that must survive: another run's identifier, this process's id in decimal and
    // in hexadecimal, and -1. Cleaning up by process id or by instance number would remove one of
    // them.
    const std::string others[] = {FileSystem::NewWorkingId(), pid, hex, "-1"};
    // Writes with plain stdio, so the file does not count as written by the run. A failed
    // ASSERT_TRUE leaves only this lambda and not the test, because it returns from the function
    // it stands in.
    const auto put = [](const CString& path, const std::string& bytes) {
        std::FILE* f = std::fopen(path, "wb");
        ASSERT_TRUE(f) << path.GetString();
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    // Gives a missing or unreadable file a text of its own, so that absence can be compared like
    // content.
    const auto read = [](const CString& path) {
        std::string bytes;
        return FileSystem::ReadWholeFile(path, bytes) ? bytes : std::string("(none)");
    };
    // The x takes the place of a file name: the folders in front of it are what the writes below
    // need.
    ASSERT_TRUE(CFileUtils::CreateFolder(shared + "x", TRUE));
    put(shared + "~ast3.qtw", "the first instance's");
    for (const std::string& other : others) {
        ::CreateDirectoryA(shared + other.c_str(), nullptr);
        // The content names its folder, so a file that was moved or overwritten shows up as well
        // as one that was deleted.
        put(shared + other.c_str() + "\\~ast3.qtw", "theirs " + other);
    }
    for (const bool planted : {true, false}) {
        SCOPED_TRACE(planted ? "a file of someone else's in it" : "only the run's own");
        CString path;
        {
            // The clean-up happens in the destructor, so the folder object lives in a block of its
            // own and the checks come after it. The path is declared outside to be still at hand
            // then.
            CTempFolder folder;
            folder.m_number = 1;
            path = folder.GetPath();
            ASSERT_TRUE(CFileUtils::CreateFolder(path + "x", TRUE));
            // These go through FileSystem::WriteWholeFile, unlike the files put there with stdio,
            // and are the ones expected to disappear.
            for (const char* name : {"~ast3.qtw", "~ast7_off.qtw", "User.qtw"})
                ASSERT_TRUE(FileSystem::WriteWholeFile(path + name, "mine", 4)) << name;
            if (planted)
                put(path + "notes.txt", "someone else's");
        }
        for (const char* name : {"~ast3.qtw", "~ast7_off.qtw", "User.qtw"})
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(path + name)) << name;
        EXPECT_EQ(planted ? "someone else's" : "(none)", read(path + "notes.txt"));
        // The folder goes only when nothing is left in it, so it remains in exactly the round with
        // the planted file.
        EXPECT_EQ(planted, ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ("the first instance's", read(shared + "~ast3.qtw"));
        for (const std::string& other : others)
            EXPECT_EQ("theirs " + other, read(shared + other.c_str() + "\\~ast3.qtw")) << other;
        ::DeleteFileA(path + "notes.txt");
        ::RemoveDirectoryA(path);
    }
    ::DeleteFileA(shared + "~ast3.qtw");
    // Each file goes before its folder, because RemoveDirectory fails on a folder that is not
    // empty.
    for (const std::string& other : others) {
        ::DeleteFileA(shared + other.c_str() + "\\~ast3.qtw");
        ::RemoveDirectoryA(shared + other.c_str());
    }
}

TEST(AppServices, ReadWholeFileTerminatesAndReportsFailure)
{
    char path[MAX_PATH];
    ::GetTempPathA(MAX_PATH, path);
    std::string file = std::string(path) + "bw_read_whole.txt";
    FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite("abc", 1, 3, out);
    std::fclose(out);
    // Starts at a value that neither outcome gives, so the 3 below must have been written by the
    // call.
    DWORD length = 99;
    char* data = ReadWholeFile(file.c_str(), &length);
    ASSERT_TRUE(data);
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(data, "abc");
    // The buffer belongs to the caller and comes from new[]. It holds one zero more than the
    // reported length, which is why it can be compared as a string above.
    delete[] data;
    ::DeleteFileA(file.c_str());
    EXPECT_EQ(ReadWholeFile(file.c_str(), &length), nullptr);
    // A failure resets the length left from the successful read, so a caller can't pair the old 3
    // with a null buffer.
    EXPECT_EQ(length, 0u);
}

TEST(MainDialog, RoutesMouseAndSizeToTheTopLevelManager)
{
    CWinApp app("Barwright Routing");  // no registry key: the default placement
    InstallAppServiceAdapters();        // as start-up does: the dialog's operations manager needs them
    CWidgetsDlg dlg(nullptr, nullptr);
    app.m_pMainWnd = &dlg;
    {
        // Lives only while the dialog is created, so a message box that came up later would not be
        // closed unnoticed.
        CMessageBoxCloser closer;  // the template engine is not installed here: its message is closed
        ASSERT_TRUE(dlg.Create(IDD_WIDGETS_DIALOG));
    }
    ASSERT_FALSE(dlg.m_initFailed);
    EXPECT_EQ(dlg.m_initialised, 1);
    auto* manager = static_cast<CTopLevelManager*>(dlg.GetTopLevelManager());
    ASSERT_TRUE(manager);
    dlg.ShowWindow(SW_SHOW);
    dlg.SetFocus();
    char title[64];
    ::GetWindowTextA(dlg.m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "Quor Bar Wright");

    // Rows with -1 must not get through: a size with no width, and a click at a negative position.
    // A mouse move counts only while a window of this thread has the focus, so its expected kind
    // is worked out here, after SetFocus above.
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int kind;  // -1: nothing reaches the manager
    } cases[] = {
        {WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10), 1},
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 200), -1},
        {WM_RBUTTONDOWN, 0, MAKELPARAM(20, 5), 2},
        {WM_LBUTTONDOWN, 0, MAKELPARAM(-5, -5), -1},
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200), 5},
        {WM_MOUSEMOVE, 0, MAKELPARAM(30, 30), ::GetFocus() ? 3 : -1},
    };
    for (const Case& c : cases) {
        manager->HandleMessage(nullptr);
        CPanelMessage none;
        // Overwrites the last kind with 0 before each message; otherwise the kind left by the
        // previous row could pass for this one's.
        manager->HandleMessage(&none);  // kind 0 marks "nothing since"
        // SendMessage returns only once the dialog has handled the message, so the kind can be
        // read straight away.
        dlg.SendMessage(c.message, c.wParam, c.lParam);
        EXPECT_EQ(manager->GetLastKind(), c.kind < 0 ? 0 : c.kind) << "message " << c.message;
    }
    // CDialog's own handlers for these two call EndDialog, which hides a modeless dialog without
    // destroying it.
    dlg.SendMessage(WM_COMMAND, IDCANCEL);
    dlg.SendMessage(WM_COMMAND, IDOK);
    EXPECT_TRUE(dlg.IsWindowVisible());  // Esc and Enter do not hide the main window
    // MFC posts a quit message when the window held in m_pMainWnd is destroyed. Clearing the
    // pointer first keeps that message away from later tests.
    app.m_pMainWnd = nullptr;
    dlg.DestroyWindow();
}

TEST(AppServices, FoldersVersionTextsAndServerRegistration)
{
    CWidgetsApp app;
    app.m_rootPath = "C:\\Prog\\";
    // The root is put in front as it stands, with its own backslash. Lower case applies to the
    // whole result, root included, and the closing backslash is a choice of its own.
    struct Case {
        bool backslash, root, lower;
        const char* expected;
    } cases[] = {
        {true, true, true, "c:\\prog\\twtemplates\\"},
        {false, false, false, "TWTemplates"},
        {true, false, false, "TWTemplates\\"},
        {false, true, false, "C:\\Prog\\TWTemplates"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(app.GetTemplatesFolder(c.backslash, c.root, c.lower), c.expected);
    EXPECT_STREQ(app.GetVersionLine(), "Quor Bar Wright version 1.1  : Jan 19 2004");
    EXPECT_STREQ(app.GetBuildKindText(), "32-bit Retail");
    // A library that can't be loaded gives 0, the same answer as one that loads but has no
    // registration function.
    EXPECT_EQ(app.RegisterServerDll("C:\\no\\such.dll"), 0);
    EXPECT_EQ(app.RegisterServerDll("kernel32.dll"), 0);  // no DllRegisterServer
    const char* dist = std::getenv("BW_DIST");
    const std::string stub = std::string(dist ? dist : "") + "\\dlls\\qfontman.dll";
    if (::GetFileAttributesA(stub.c_str()) != INVALID_FILE_ATTRIBUTES) {
        EXPECT_EQ(app.RegisterServerDll(stub.c_str()), 1);
        // Registering the stub is what fills in this key, so the path is looked up only after that
        // call has succeeded.
        EXPECT_FALSE(GetRegisteredServerPath(kOutsideComponents[3].key).IsEmpty());
        // The start checks the components on a thread of its own: its answer is the one the
        // check gives here, and is taken in once.
        app.m_rootPath = CString(dist) + "\\";
        app.StartComponentCheck();
        EXPECT_EQ(app.FinishComponentCheck(), 1);
        EXPECT_EQ(app.FinishComponentCheck(), app.CheckOutsideComponents());
        // The thread loads nothing before the start-up's cue (COM's start waits for the
        // loader): a start that ends before it never loads the first window's components, and
        // after it they are loaded.
        const CString engine = GetRegisteredServerPath(kOutsideComponents[0].key);
        const CString renderer = GetRegisteredServerPath(kOutsideComponents[2].key);
        if (!engine.IsEmpty() && !renderer.IsEmpty()) {
            app.EndComponentThread();  // the check above, passed and never cued
            // Asked after the thread has ended, so null means the library was never loaded and not
            // merely that it was not loaded yet. It also has to come before the cued run below,
            // which loads both.
            EXPECT_EQ(::GetModuleHandleA(engine), nullptr);
            EXPECT_EQ(::GetModuleHandleA(renderer), nullptr);
            app.StartComponentCheck();
            app.CueComponentLoads();
            EXPECT_EQ(app.FinishComponentCheck(), 1);
            // The answer of the check can arrive before the loads are done, so both modules are
            // waited for, up to a limit.
            EXPECT_TRUE(bwtest::WaitUntil([&] { return ::GetModuleHandleA(engine) && ::GetModuleHandleA(renderer); }, 10000));
            app.EndComponentThread();
            // Leaves a checked but uncued thread running for the first round of the loop below.
            app.StartComponentCheck();
            EXPECT_EQ(app.FinishComponentCheck(), 1);
        } else {
            ADD_FAILURE() << "the first window's components are not registered";
        }
        // After the check the thread waits for the start-up's cue before any load:
        // a start that ends before the cue ends the thread all the same, and one after it too.
        for (bool cued : {false, true}) {
            // The first round ends the thread already started above, which was never cued; only
            // the second starts and cues one of its own.
            if (cued) {
                app.StartComponentCheck();
                app.CueComponentLoads();
                EXPECT_EQ(app.FinishComponentCheck(), 1);
            }
            std::atomic<bool> ended{false};
            // The end is called from a second thread, so that if it hangs, the wait below fails
            // with a message instead of blocking the whole run.
            std::thread ending([&] {
                app.EndComponentThread();
                ended = true;
            });
            EXPECT_TRUE(bwtest::WaitUntil([&] { return ended.load(); }, 10000)) << cued;
            app.CueComponentLoads();  // a thread that did not end goes with the cue: the test ends
            // Must come before the end of the round: the lambda uses ended by reference, and
            // destroying a std::thread that was not joined ends the program.
            ending.join();
        }
    }
}
