#include "app/startup/widgets.h"

#include "app/windows/AppBackground.h"
#include "app/services/AppCommandLineInfo.h"
#include "app/adapters/AppServiceAdapters.h"
#include "app/services/AppServices.h"
#include "app/services/ExportPaths.h"
#include "app/services/Errors.h"
#include "app/services/HelpPages.h"
#include "editors/GraphicMenu.h"
#include "editors/PropertiesMenu.h"
#include "output/ProjectSave.h"
#include "util/OnIdleManager.h"
#include "panels/PanelMessage.h"
#include "app/services/ProjectsFolder.h"
#include "app/Resource.h"
#include "app/shell/PageFiles.h"
#include "app/shell/SheetsManager.h"
#include "app/dialogs/SplashDlg.h"
#include "app/services/TemplateMedium.h"
#include "app/services/UpdateCheck.h"
#include "app/services/WindowSystem.h"
#include "app/startup/ComponentCheck.h"
#include "app/startup/CopyTemplatesDlg.h"
#include "app/startup/NamedTurn.h"
#include "app/startup/StartFailure.h"
#include "app/shell/TopLevelManager.h"
#include "app/shell/VyButtonWindow.h"
#include "app/startup/Tessro3DLink.h"
#include "app/shell/WidgetsDlg.h"
#include "app/shell/WinManagerBase.h"
#include "util/FilePlatform.h"
#include "util/FolderRepair.h"
#include "util/RepairsToTell.h"
#include "util/ReplacementJournal.h"
#include "util/FileUtils.h"
#include "util/Registry.h"
#include "gallery/AutoGenerateTemplates.h"
#include "bitmap/BitmapExporter.h"
#include "bitmap/Dib.h"
#include "bitmap/ImageImport.h"
#include "document/Options.h"
#include "raster/Tessro.h"
#include "integration/DocumentLock.h"
#include "navbar/NavBarHTML.h"

#include <commctrl.h>
#include <objbase.h>
#include <ole2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

namespace {
Tessro3DLink g_tessro3d = {nullptr, nullptr};
// The lock of the editor's document this program works for, held until the process ends: the
// module that started the program refuses a second request for the document while it exists,
// also after that editor has gone.
integration::CDocumentLock g_documentLock;

const char kMutexName[] = "autorunBarwrightMutex";
const char kResourceProbe[] = "SysResources\\Graphics\\graphictypes.web";

// A REG_DWORD value; false when it is missing or of another form.
bool ReadDword(HKEY key, const char* name, DWORD& value)
{
    DWORD type = 0, size = sizeof value;
    return ::RegQueryValueExA(key, name, nullptr, &type, (BYTE*)&value, &size) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof value;
}

// A string value of any length, terminated after the bytes read: the program stores its
// strings without a terminating NUL.
CString ReadString(HKEY key, const char* name)
{
    DWORD type = 0, size = 0;
    if (::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return CString();
    std::vector<char> buffer(size + 1, 0);
    DWORD got = size;
    if (::RegQueryValueExA(key, name, nullptr, &type, (BYTE*)buffer.data(), &got) != ERROR_SUCCESS)
        return CString();
    if (got > size)
        got = size;
    buffer[got] = 0;
    return CString(buffer.data());
}

void WriteString(HKEY key, const char* name, const CString& text)
{
    ::RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)(const char*)text, (DWORD)text.GetLength());
}

const char* RegisterOwnerClass()
{
    static const char kClass[] = "BarwrightOwner";
    WNDCLASSA wc = {};
    if (!::GetClassInfoA(AfxGetInstanceHandle(), kClass, &wc)) {
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = kClass;
        ::RegisterClassA(&wc);
    }
    return kClass;
}

// Every close waiting in the thread's queue (of any window, or of none) is taken out, and one
// close of the main dialog is posted in their place. The other system commands keep their order.
void TakeCloseForMainDialog(HWND mainDialog)
{
    MSG message;
    std::vector<MSG> others;
    while (::PeekMessageA(&message, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE)) {
        if ((message.wParam & 0xFFF0) != SC_CLOSE)
            others.push_back(message);
    }
    while (::PeekMessageA(&message, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
    }
    for (const MSG& other : others)
        ::PostMessageA(other.hwnd, other.message, other.wParam, other.lParam);
    ::PostMessageA(mainDialog, WM_CLOSE, 0, 0);
}

void SetMainMessageBoxUp(int up)
{
    if (CWidgetsDlg* dlg = GetMainDialog())
        dlg->m_messageBoxUp = up;
}

// The size of the picture a thumbnail switch names, through the image readers.
BOOL ReadImageSize(const CString& path, int* width, int* height)
{
    RECT size = {0, 0, 0, 0};
    if (!GetImageSize(path, &size))
        return FALSE;
    *width = size.right;
    *height = size.bottom;
    return TRUE;
}

// The update check runs beside the program and answers when its transfer ends: its window and
// transfer are made at the first idle moment, once the first window is drawn.
class UpdateCheckStarter : public COnIdleConsumer {
public:
    UpdateCheckStarter(int mode, int showWhenLatest) : m_mode(mode), m_showWhenLatest(showWhenLatest) {}
    int OnIdle(long) override
    {
        if (CWidgetsDlg* dialog = GetMainDialog())
            if (dialog->GetSafeHwnd())
                dialog->ShowUpdateCheck(m_mode, m_showWhenLatest);
        if (COnIdleManager* manager = GetManager())
            manager->Unregister(this);
        delete this;  // the idle manager has moved past this consumer
        return 0;
    }

private:
    int m_mode, m_showWhenLatest;
};

void StartUpdateCheckWhenIdle(COnIdleManager* idle, int mode, int showWhenLatest)
{
    UpdateCheckStarter* starter = idle ? new (std::nothrow) UpdateCheckStarter(mode, showWhenLatest) : nullptr;
    if (starter && idle->Register(starter))
        return;
    delete starter;
    if (CWidgetsDlg* dialog = GetMainDialog())
        dialog->ShowUpdateCheck(mode, showWhenLatest);
}

// Work the first window does not need, done once at the first idle moment, when that window is
// drawn; without an idle manager to wait for, at once. A start ended before that moment drops
// it with the manager.
class IdleOnce : public COnIdleConsumer {
public:
    explicit IdleOnce(void (*work)(CWidgetsApp&), CWidgetsApp& app) : m_work(work), m_app(app) {}
    int OnIdle(long) override
    {
        void (*work)(CWidgetsApp&) = m_work;
        CWidgetsApp& app = m_app;
        if (COnIdleManager* manager = GetManager())
            manager->Unregister(this);
        delete this;  // the idle manager has moved past this consumer
        work(app);
        return 0;
    }

private:
    void (*m_work)(CWidgetsApp&);
    CWidgetsApp& m_app;
};

void RunWhenIdle(COnIdleManager* idle, void (*work)(CWidgetsApp&), CWidgetsApp& app)
{
    IdleOnce* once = idle ? new (std::nothrow) IdleOnce(work, app) : nullptr;
    if (once && idle->Register(once))
        return;
    delete once;
    work(app);
}

// The image importer's component is loaded by its check, and the first window needs no
// picture from it. The check makes no window, so the keyboard stays where the user put it.
// Without the importer the program cannot work: the check has told the user, and the program
// ends.
void CheckImporter(CWidgetsApp&)
{
    if (!CheckImporterAvailable()) {
        NoteStartFailure(kStartNoImporter);
        ::PostQuitMessage(0);
    }
}

// The common controls (their library and its window classes) serve the pages built after the
// first window: the start page and its splash window draw with none of them. Registered at the
// first idle moment, before any other idle work that may make one; a page built earlier (the
// main pages, for a start that opens a file) registers them itself.
void RegisterCommonControlsWhenIdle(CWidgetsApp&) { RegisterCommonControls(); }

// Tessro3D's palette tables serve its 8-bit output, which nothing before the first window
// draws (the template engine's scenes are 32-bit and bring their own memory handlers): building
// them waited for that window.
void SetUpTessro3DWhenIdle(CWidgetsApp& app) { app.SetUpTessro3D(); }

// Nothing on the first window uses the rich-edit library, and the dialogs with rich-edit controls
// load the library they use themselves: its load waits for the first window's paint.
void LoadRichEditLibrary(CWidgetsApp&) { ::LoadLibraryA("RICHED32.DLL"); }

void LoadDialogIcons(CWidgetsApp& app)
{
    static const UINT kDialogIcons[6] = {IDI_DIALOG_315, IDI_DIALOG_316, IDI_DIALOG_317,
                                         IDI_DIALOG_318, IDI_DIALOG_331, IDI_DIALOG_396};
    for (int i = 0; i < 6; ++i)
        app.m_dialogIcons[i] = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kDialogIcons[i]));
}

void RepaintMainDialog()
{
    CWidgetsDlg* dlg = GetMainDialog();
    if (!dlg || !dlg->GetSafeHwnd())
        return;
    dlg->PaintNow();
    // The page's own windows dropped or skipped their drawing under the box too (the start
    // page's cards stayed black): all of them paint again.
    ::RedrawWindow(dlg->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}
// A save cut short by a crash is put right at the next start (or at the next save into its
// folder); the user hears once which files it concerned. Repairs made before the main window is
// up are told once it is; until then they are kept in the user's profile, so that a start that
// ends before its window shows leaves them to the next start that shows one.
constexpr UINT kMsgSaveRolledBack = 33331;
constexpr UINT kMsgSaveFinished = 33332;
constexpr UINT kMsgSaveLeftAsFound = 33333;
// The same three of a copy of the template library into the templates folder.
constexpr UINT kMsgCopyRolledBack = 33334;
constexpr UINT kMsgCopyFinished = 33335;
constexpr UINT kMsgCopyLeftAsFound = 33336;
// Files named like a save's record that this installation cannot read as its own, all of a start
// in one box: left as they are, never told as a save cut short.
constexpr UINT kMsgRecordsLeftAsTheyAre = 33337;
bool g_repairsToldAtOnce = false;
std::vector<RepairMessage> g_repairsToTell;
// This start's repairs not told yet, and how many of the messages to tell came from an earlier
// start: the repairs of one commit (its note, the visits of its folders, a copy of them) are
// told in one box.
std::vector<FileSystem::Repair> g_startRepairs;
std::size_t g_earlierToTell = 0;

// The folder of each start's own list of repairs to tell, and the file every start once shared.
CString StartsFolder()
{
    const CString folder = CFileUtils::GetUserDataFolder();
    return folder.IsEmpty() ? CString() : folder + "\\Starts";
}

CString SharedRepairsToTellPath()
{
    const CString folder = CFileUtils::GetUserDataFolder();
    return folder.IsEmpty() ? CString() : folder + "\\RepairsToTell.txt";
}

// This start's own list: no other program reads it while this one runs. Its folder is made
// (made: true) only when there is something to keep.
CString RepairsToTellPath(bool made = false)
{
    const CString starts = StartsFolder();
    const CString path = OwnRepairsToTellPath(starts);
    const CString folder = path.Left(std::max(path.ReverseFind('\\'), 0));
    if (made && !folder.IsEmpty() && !CFileUtils::FolderExists(folder)) {
        FileSystem::CreateFolder(starts);
        FileSystem::CreateFolder(folder);
    }
    return path;
}

}  // namespace

bool RepairMessageOf(const FileSystem::Repair& repair, RepairMessage& message)
{
    constexpr std::size_t kListRoom = 720;
    // A commit's journal says what it was: a copy of the template library is told as one (the
    // user saved nothing), anything else as a save. What the box says first comes from what each
    // folder of the commit holds now, as the repair read it after acting (HeadlineOf).
    const bool copy = repair.what == FileSystem::kCommitOfLibraryCopy;
    switch (FileSystem::HeadlineOf(repair)) {
    case FileSystem::Headline::kNone:
        return false;
    case FileSystem::Headline::kRolledBack:
        message.messageId = copy ? kMsgCopyRolledBack : kMsgSaveRolledBack;
        break;
    case FileSystem::Headline::kFinished:
        message.messageId = copy ? kMsgCopyFinished : kMsgSaveFinished;
        break;
    case FileSystem::Headline::kLeftAsFound:
        message.messageId = copy ? kMsgCopyLeftAsFound : kMsgSaveLeftAsFound;
        break;
    case FileSystem::Headline::kRecordsNotOurs:
        message.messageId = kMsgRecordsLeftAsTheyAre;
        break;
    }
    // Each folder with what it holds (names before counts), then what was left as found and why;
    // the box fits a screen.
    message.list = FileSystem::RepairFileList(repair, kListRoom);
    return true;
}

namespace {
void TellRepair(const FileSystem::Repair& repair)
{
    RepairMessage message;
    if (!RepairMessageOf(repair, message))
        return;
    if (!g_repairsToldAtOnce) {
        g_startRepairs.push_back(repair);
        g_repairsToTell.resize(g_earlierToTell);
        for (const FileSystem::Repair& each : FileSystem::OneRepairPerCommit(g_startRepairs))
            if (RepairMessageOf(each, message))
                g_repairsToTell.push_back(message);
        SaveRepairsToTell(RepairsToTellPath(true), g_repairsToTell);
        return;
    }
    InformWarningWithPathList(message.messageId, message.list);
}

// The folders of saves a crash interrupted: those their notes name, and the folders saves go
// to that the program knows of at the start (its root; the templates folder, where the template
// library's copy keeps its journal, and the projects folder with every project; the export
// folder; the folders of a save that did not end whole, which may be none of those).
void RepairInterruptedSaves(const CString& root, const CString& templates, const CString& projects)
{
    // What an earlier start repaired and could not tell comes first.
    g_repairsToTell = TakeOverRepairsToTell(StartsFolder(), SharedRepairsToTellPath(), RepairsToTellPath());
    g_earlierToTell = g_repairsToTell.size();
    g_startRepairs.clear();
    FileSystem::SetRepairNotifier(TellRepair);
    // A save anywhere notes its folder in the user's own folder while it commits.
    const CString userData = CFileUtils::GetUserDataFolder();
    if (!userData.IsEmpty()) {
        const CString notes = userData + "\\Saves";
        if (CFileUtils::FolderExists(notes) || FileSystem::CreateFolder(notes)) {
            FileSystem::SetCommitNotesFolder(notes);
            FileSystem::RecoverNotedFolders();
        }
    }
    // The scratch folders of runs that are gone (killed, or ended before clearing them): the
    // browser previews' and the temporary folders of further instances.
    ClearGonePreviewFolders();
    const CString appData = GetSpecialFolder(0);
    if (!appData.IsEmpty())
        FileSystem::ClearGoneRunFolders(appData + "\\Quor\\Barwright\\Temp");
    std::vector<CString> folders = {root, templates, projects, ChooseExportFolder(ReadExportDir(), root)};
    for (const CString& folder : TakeNotedSaveFolders())
        folders.push_back(folder);
    // A project folder that is a link may lead anywhere: it is not repaired at the start (a save
    // into that project repairs it first, by its journal's own folder), but an interrupted save
    // found there is named to the user.
    std::vector<CString> linked;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = !projects.IsEmpty() && finder.First(CFileUtils::WithBackslash(projects) + "*.*", name, status);
         more; more = finder.Next(name, status)) {
        if (name == "." || name == "..")
            continue;
        if (status.link || FileSystem::LeadsElsewhere(CFileUtils::WithBackslash(projects) + name))
            linked.push_back(CFileUtils::WithBackslash(projects) + name);
        else if (status.folder)
            folders.push_back(CFileUtils::WithBackslash(projects) + name);
    }
    finder.Close();
    for (const CString& folder : folders)
        if (!folder.IsEmpty())
            FileSystem::RecoverFolder(folder);
    for (const CString& folder : linked)
        FileSystem::NameJournalsLeftIn(folder);
}

void TellRepairsMadeAtTheStart()
{
    g_repairsToldAtOnce = true;
    g_startRepairs.clear();
    // Each one leaves the kept list once its box has closed: a start ended while a box is up
    // tells the rest, and that one again, next time.
    while (!g_repairsToTell.empty()) {
        const RepairMessage message = g_repairsToTell.front();
        InformWarningWithPathList(message.messageId, message.list);
        g_repairsToTell.erase(g_repairsToTell.begin());
        SaveRepairsToTell(RepairsToTellPath(), g_repairsToTell);
    }
    // All told: this start's folder goes.
    const CString own = RepairsToTellPath();
    FileSystem::ClearRunFolder(own.Left(std::max(own.ReverseFind('\\'), 0) + 1), true);
}
}  // namespace

void SetTessro3DLink(const Tessro3DLink& link)
{
    g_tessro3d = link;
}

const Tessro3DLink& GetTessro3DLink()
{
    return g_tessro3d;
}

void* Tessro3DAlloc(std::uint32_t size)
{
    return std::malloc(((size_t)size + 3) & ~(size_t)3);
}

void Tessro3DFree(void* block)
{
    std::free(block);
}

CWidgetsApp::CWidgetsApp()
    : CWinApp("Barwright 1"), m_dialogIcons{}, m_mainDialog(nullptr), m_quickStart(0), m_versionInfo(),
      m_lastPreviewTime(0), m_lastRenderTime(1), m_lastEffectsTime(1),
      m_mediumTypesLoaded(0), m_galleryRefill(1), m_ownerWindow(nullptr), m_sharedStrings(nullptr),
      m_commandLine(nullptr), m_hosted(0), m_administrator(0), m_navBarFlag(0), m_idleManager(nullptr),
      m_tessro(nullptr), m_projectsFolder(nullptr), m_splash(nullptr), m_graphicMenu(nullptr),
      m_propertiesMenu(nullptr), m_stopPreload(false), m_loadsCued(false), m_componentsPassed(0), m_mutex(nullptr), m_generate(0), m_runningCounted(false), m_comInitialised(false), m_oleInitialised(false),
      m_tessro3dReady(false)
{
    m_resourceProbe = kResourceProbe;
    m_versionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    m_quickStart = std::clock() <= 1800 ? 1 : 0;
    m_idleManager = new COnIdleManager;
}

void CWidgetsApp::SetUpTessro3D()
{
    if (g_tessro3d.setUp && !m_tessro3dReady) {
        g_tessro3d.setUp();
        m_tessro3dReady = true;
    }
}

CTessro* CWidgetsApp::GetTessro() const
{
    std::call_once(m_tessroMade, [this] {
        try {
            m_tessro = new CTessro(CTessro::kAppStackAllowance);
        } catch (...) {
            m_tessro = nullptr;  // drawing with the rasterizer fails cleanly without a context
        }
    });
    return m_tessro;
}

CWidgetsApp::~CWidgetsApp()
{
    EndComponentThread();  // an object whose ExitInstance never ran
    if (m_repairs.joinable())
        m_repairs.join();
    ClearPreviewFolder();  // (this run's browser previews)
    delete m_splash;
    m_splash = nullptr;
    // The shared background renderer is a COM object: it goes while COM is still up.
    CAppBackground::ReleaseSharedBackground();
    if (m_tessro3dReady && g_tessro3d.release)
        g_tessro3d.release();
    delete m_sharedStrings;
    m_sharedStrings = nullptr;
    delete m_projectsFolder;
    m_projectsFolder = nullptr;
    delete m_tessro;
    m_tessro = nullptr;
    if (m_oleInitialised)
        ::OleUninitialize();
    if (m_comInitialised)
        ::CoUninitialize();

    // An export folder on a floppy or a network share may be gone next time.
    if (HKEY options = OpenOptionsKey()) {
        const CString exportDir = ReadString(options, "ExportDir");
        if (!exportDir.IsEmpty() && CString("\\aAbB").Find(exportDir[0]) >= 0)
            WriteString(options, "ExportDir", "");
        CloseRegKey(options);
    }
    delete m_commandLine;
    m_commandLine = nullptr;
    delete m_idleManager;
    m_idleManager = nullptr;
    if (m_mutex)
        ::CloseHandle(m_mutex);
}

BOOL CWidgetsApp::FindRootFolder()
{
    char module[MAX_PATH + 1] = {};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    CString root = module;
    root = root.Left(root.ReverseFind('\\') + 1);
    if (CFileUtils::FileExists(root + m_resourceProbe)) {
        m_rootPath = root;
        return TRUE;
    }
    CString parent = root.Left(root.GetLength() - 1);
    parent = parent.Left(parent.ReverseFind('\\') + 1);
    if (!parent.IsEmpty() && CFileUtils::FileExists(parent + m_resourceProbe)) {
        m_rootPath = parent;
        return TRUE;
    }
    return FALSE;
}

void CWidgetsApp::UpdateStartupValues()
{
    HKEY startup = OpenStartupKey(nullptr);
    if (!startup)
        return;
    WriteString(startup, "rootpath", m_rootPath);
    {
        // Read and written in one turn: programs that start or end together count each other.
        const CNamedTurn turn(kRunningCountTurn);
        DWORD running = 0;
        if (!ReadDword(startup, "Running", running))
            running = 0;
        SetRegDWORD(startup, "Running", running + 1);
    }
    m_runningCounted = true;
    m_currentProject = ReadString(startup, "Proj");
    if (m_currentProject.IsEmpty())
        m_currentProject.LoadString(IDS_DEFAULT_PROJECT);
    DWORD generate = 0;
    m_generate = ReadDword(startup, "Generate", generate) ? (int)generate : 0;
    CloseRegKey(startup);
}

BOOL CWidgetsApp::StartFailed(int reason)
{
    NoteStartFailure(reason);
    return FALSE;
}

BOOL CWidgetsApp::CheckPageFiles()
{
    const std::vector<CString> missing = MissingPageFiles(m_rootPath);
    if (missing.empty())
        return TRUE;
    CString names;
    for (const CString& file : missing)
        names += (names.IsEmpty() ? "" : ", ") + file;
    // A few missing leave a few pages blank: the user hears which, and the start goes on. More
    // would leave the program without a face to work with: the start ends.
    InformWarningWithPathList(IDS_INIT_FILES_MISSING_LIST, names);
    if (missing.size() > kMaxMissingPageFiles) {
        NoteStartFailure(kStartPageFilesMissing, names);
        return FALSE;
    }
    const std::string line = "page files missing, the start goes on without them: " + std::string(names.GetString());
    WriteStartLogLine(line.c_str());
    return TRUE;
}

BOOL CWidgetsApp::ComponentsFailed(int reason, const CString& file)
{
    if (file.IsEmpty())
        InformWarning(IDS_COMPONENTS_FAILED, IDS_LABEL_OK);
    else
        InformWarningWithPath(IDS_COMPONENTS_FAILED_FILE, file, IDS_LABEL_OK);
    NoteStartFailure(reason, file);
    return FALSE;
}

BOOL CWidgetsApp::InitInstance()
{
    g_MessageShown = 0;
    const BOOL started = StartUp();
    FinishRepairs();  // (a start that ended early waits for it here)
    if (started)
        return TRUE;
    // Every start that ends here says why: a reason that none was noted for is said as such.
    if (GetExitCode() == 0)
        WriteStartLogLine("start ended early: no reason was noted");
    // A start that ended without a word to the user (memory ran out, a part of the main dialog
    // did not come up) says so in a box, where one can show; the exit code and the start log
    // say it where none can.
    if (!g_MessageShown) {
        if (!g_ErrorSlotFree)
            InformError(0);
        else
            InformError(GetExitCode() == kStartOutOfMemory ? IDS_OUT_OF_MEMORY : IDS_NO_MAIN_DIALOG);
    }
    return FALSE;
}

void CWidgetsApp::StartRepairs()
{
    if (m_repairs.joinable())
        return;
    // The folders are read here, on this thread: the repair has its own copies. The projects
    // folder is the repair's until the start waits for it.
    auto repair = [root = GetRootPath(), templates = GetTemplatesFolder(false, true, false), this] {
        try {
            m_projectsFolder->EnsureWritable();
            m_templateMedium = FindTemplateMedium();
            RepairInterruptedSaves(root, templates, m_projectsFolder->GetPath());
        } catch (...) {
            m_repairFailure = std::current_exception();
        }
    };
    try {
        m_repairs = std::thread(repair);
    } catch (const std::system_error&) {
        repair();  // no thread: on this one, before the start goes on
    }
}

void CWidgetsApp::FinishRepairs()
{
    if (m_repairs.joinable())
        m_repairs.join();
    if (m_repairFailure) {
        std::exception_ptr failure = m_repairFailure;
        m_repairFailure = nullptr;
        std::rethrow_exception(failure);
    }
}

BOOL CWidgetsApp::StartUp()
{
    // Before anything asks for the display: under Wine a request made while the desktop's process
    // is still starting leaves this process without a display for good.
    WaitForWindowSystem();

    MessageBoxHost host = {SetMainMessageBoxUp, RepaintMainDialog};
    SetMessageBoxHost(host);
    InstallAppServiceAdapters();

    m_mutex = ::CreateMutexA(nullptr, TRUE, kMutexName);
    const bool otherInstance = m_mutex && ::GetLastError() == ERROR_ALREADY_EXISTS;

    m_versionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    ::GetVersionExA(&m_versionInfo);

    RunWhenIdle(m_idleManager, RegisterCommonControlsWhenIdle, *this);
    RunWhenIdle(m_idleManager, SetUpTessro3DWhenIdle, *this);

    // Nothing up to the component check's start asks for the display unless it has a message
    // to show: the first request for it (COM's window for this thread)
    // waits for the system to make it ready, under Wine for the desktop's own process to start,
    // and the outside components are checked and the first window's loaded meanwhile.
    if (!FindRootFolder()) {
        InformError(IDS_NO_RESOURCES);
        return StartFailed(kStartNoResources);
    }
    if (!CheckPageFiles())
        return FALSE;

    StartComponentCheck();

    m_comInitialised = SUCCEEDED(::CoInitialize(nullptr));
    CueComponentLoads();

    IsAdministrator(&m_administrator);

    if (m_mutex)
        m_tempFolder.m_number = otherInstance ? 1 : 0;

    SetRegistryKey("Quor");
    ::SetCursor(::LoadCursorA(nullptr, IDC_APPSTARTING));

    // The other subsystems' dialogs come after the first window: their icons wait for it.
    RunWhenIdle(m_idleManager, LoadDialogIcons, *this);

    m_commandLine = new (std::nothrow) CAppCommandLineInfo;
    if (!m_commandLine) {
        BW_INTERNAL_ERROR("widgets.cpp");
        return StartFailed(kStartOutOfMemory);
    }
    // The command line reads the size of a thumbnail's picture (it finds the style file that
    // made a picture it names through the galleries' finder).
    CAppCommandLineInfo::SetImageSizeReader(ReadImageSize);
    ParseCommandLine(*m_commandLine);
    // The document as the editor named it (the normalisation drops a page's name).
    if (m_commandLine->m_hWndGiven && !m_commandLine->GetDocPath().IsEmpty())
        g_documentLock.Join(m_commandLine->GetDocPath());
    m_commandLine->Normalise();

    if (m_commandLine->m_graphicType == 12 && CFileUtils::FileExists(m_commandLine->m_strFileName)) {
        const CString file = m_commandLine->m_strFileName;
        const CString folder = file.Left(file.ReverseFind('\\') + 1);
        if (!CFileUtils::IsFolderWritable(folder) || CFileUtils::IsReadOnly(file)) {
            InformWarning(IDS_IMAGE_NOT_EDITABLE, IDS_LABEL_OK);
            return StartFailed(kStartImageNotEditable);
        }
    }

    m_hosted = ::IsWindow(m_commandLine->m_editorWindow) ? 1 : 0;

    m_projectsFolder = new (std::nothrow) CProjectsFolder(GetTemplatesFolder(true, true, false));
    if (!m_projectsFolder) {
        BW_INTERNAL_ERROR("widgets.cpp");
        return StartFailed(kStartOutOfMemory);
    }
    StartRepairs();

    m_sharedStrings = new (std::nothrow) CStringArray;
    if (!m_sharedStrings) {
        BW_INTERNAL_ERROR("widgets.cpp");
        return StartFailed(kStartOutOfMemory);
    }

    m_splash = new (std::nothrow) CSplashDlg;
    if (!m_splash)
        return StartFailed(kStartOutOfMemory);
    m_splash->m_statusText = GetVersionLine();
    // The program starts without the splash all the same (it says why it has none).
    m_splash->Show();

    if (!FinishComponentCheck()) {
        m_splash->DestroyWindow();  // the message stands alone
        return ComponentsFailed(kStartComponents, m_componentFailed);
    }

    if (FAILED(::OleInitialize(nullptr))) {
        AfxMessageBox(IDS_OLE_INIT_FAILED);
        g_MessageShown = 1;
        return StartFailed(kStartOle);
    }
    m_oleInitialised = true;

    UpdateStartupValues();
    // What follows reads and writes the folders the repair puts right.
    FinishRepairs();
    InstallTemplateCopyDialog();
    CopyTemplatesFromMedium(m_templateMedium);

    m_mainDialog = new (std::nothrow) CWidgetsDlg(m_splash, nullptr);
    if (!m_mainDialog) {
        SetErrorFromId(IDS_OUT_OF_MEMORY);
        InformError(0);
        return StartFailed(kStartOutOfMemory);
    }
    m_pMainWnd = m_mainDialog;

    CWnd* owner = nullptr;
    if (m_hosted) {
        // An invisible owner whose parent is the editor's window keeps the main dialog above
        // the editor and off the taskbar.
        const char* ownerClass = RegisterOwnerClass();
        m_ownerWindow = new CWnd;
        if (m_ownerWindow->CreateEx(WS_EX_TOOLWINDOW, ownerClass, "", WS_POPUP, -20, -20, 40, 40,
                                    m_commandLine->m_editorWindow, nullptr))
            owner = m_ownerWindow;
    }

    // Made again once the window system is there, where it was not yet; never again where the
    // dialog's own set-up ran and failed.
    const BOOL created = MakeStartWindow("the main dialog's window", [&]() -> HWND {
        if (m_mainDialog->m_initFailed || CAppBackground::IsRendererMissing())
            return nullptr;
        return m_mainDialog->Create(IDD_WIDGETS_DIALOG, owner) ? m_mainDialog->m_hWnd : nullptr;
    }) != nullptr;
    if (CAppBackground::IsRendererMissing()) {
        // The document renderer is registered but cannot be made: no page could be drawn.
        const OutsideComponent& renderer = kOutsideComponents[2];
        const CString registered = GetRegisteredServerPath(renderer.key);
        return ComponentsFailed(kStartRendererMissing, registered.IsEmpty() ? CString(renderer.file) : registered);
    }
    if (!created) {
        if (m_mainDialog->m_initFailed)
            return FALSE;  // the dialog noted why
        if (!g_ErrorSlotFree)
            InformError(0);
        else
            InformError(IDS_NO_MAIN_DIALOG);
        return StartFailed(kStartNoMainDialog);
    }
    if (m_mainDialog->m_initFailed)
        return FALSE;  // the dialog noted why
    // The pages take pictures in through the image importer and write them through the
    // exporter: without either the program cannot work (each check tells the user). The
    // importer's check waits for the first window (see CheckImporter).
    if (!CheckExporterAvailable())
        return StartFailed(kStartNoExporter);
    RunWhenIdle(m_idleManager, CheckImporter, *this);
    if (m_hosted) {
        m_mainDialog->ModifyStyleEx(WS_EX_APPWINDOW, 0);
        m_mainDialog->ModifyStyle(WS_MINIMIZEBOX, 0);
    }

    InitUpdateTimestamps();
    if (m_administrator)
        StartUpdateCheckWhenIdle(m_idleManager, m_commandLine->m_update ? 0 : 2, m_commandLine->m_update ? 1 : 0);

    m_graphicMenu = new (std::nothrow) CGraphicMenu;
    m_propertiesMenu = new (std::nothrow) CPropertiesMenu;

    if (m_mainDialog->IsIconic() || m_mainDialog->IsZoomed())
        m_mainDialog->GetSystemMenu(FALSE)->EnableMenuItem(IDM_DEFAULT_SIZE, MF_BYCOMMAND | MF_GRAYED);

    {
        CClientDC dc(m_mainDialog);
        SelectAppPalette(&dc);
    }

    if (CWinManagerBase* manager = m_mainDialog->GetTopLevelManager())
        manager->ActivateStartPage();

    if (m_generate) {
        // The request stays set until a run is through: a run cut off (the program killed,
        // the machine switched off, Escape) is run again at the next start, where it carries
        // on with the templates that have no thumbnail yet and the bars without a preview.
        CString title;
        title.LoadString(IDS_GENERATING);
        m_mainDialog->SetWindowText(title);
        // The installer asked for the library's style files and thumbnails: made now, while a
        // small window says why the program is not ready yet.
        HWND progress = ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS),
                                             m_mainDialog->m_hWnd, nullptr, 0);
        if (progress) {
            RECT main, box;
            m_mainDialog->GetWindowRect(&main);
            ::GetWindowRect(progress, &box);
            ::SetWindowPos(progress, nullptr,
                           main.left + ((main.right - main.left) - (box.right - box.left)) / 2,
                           main.top + ((main.bottom - main.top) - (box.bottom - box.top)) / 2, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER);
            ::ShowWindow(progress, SW_SHOW);
            ::UpdateWindow(progress);
        }
        {
            CAutoGenerateTemplates generator;
            const bool completed =
                generator.GenerateFolder(GetTemplatesFolder(true, true, false), m_mainDialog->GetOperationsManager(),
                                         GetOptions(), progress ? CWnd::FromHandle(progress) : nullptr, 1);
            // Cancelled, or a file that could not be written: the next start carries on.
            if (completed) {
                if (HKEY startup = OpenStartupKey(nullptr)) {
                    SetRegDWORD(startup, "Generate", 0);
                    CloseRegKey(startup);
                }
            }
            // The design page read the type files before their style files existed: read again,
            // it asks for the type-file check where an entry lacks its thumbnail's size, and the
            // check runs now, with the thumbnails just made, not at the next start. Not after a
            // run cut short (a close, Escape): the check would drop the entries of the templates
            // still to be made; the next start's run finishes them and checks then.
            ReloadDesignLibrary(m_mainDialog->GetTopLevelManager());
            if (completed && generator.CheckTypeFilesIfAsked())
                ReloadDesignLibrary(m_mainDialog->GetTopLevelManager());
        }
        // A close asked for during the run ended it and waits in the queue, whichever of the
        // program's windows the user closed: the progress box and the splash go before the
        // message loop would take it, so it becomes the main dialog's close.
        const bool closeAsked = CAutoGenerateTemplates::IsCloseAsked();
        if (progress)
            ::DestroyWindow(progress);
        if (closeAsked)
            TakeCloseForMainDialog(m_mainDialog->m_hWnd);
        m_mainDialog->UpdateTitle();
        if (COptions* options = GetOptions())
            options->SetDefaultShadow();
    }

    m_mainDialog->PerformCommandLineAction(*m_commandLine);

    if (m_commandLine->m_folderGiven)
        SetExportDir(m_commandLine->GetFileFolder());

    ShowMainWindow();
    TellRepairsMadeAtTheStart();
    RunWhenIdle(m_idleManager, LoadRichEditLibrary, *this);
    return TRUE;
}

int CWidgetsApp::Run()
{
    return CWinApp::Run();
}

BOOL CWidgetsApp::OnDialogTab(HWND, bool backwards)
{
    CWidgetsDlg* dialog = GetMainDialog();
    return dialog && dialog->GetSafeHwnd() && dialog->TabOutOfPanel(backwards);
}

BOOL CWidgetsApp::OnIdle(LONG count)
{
    const BOOL framework = CWinApp::OnIdle(count);
    if (m_idleManager && m_idleManager->OnIdle(count))
        return TRUE;
    return framework;
}

int CWidgetsApp::ExitInstance()
{
    // No thread of the program may still be loading a library when the process ends.
    EndComponentThread();
    if (m_runningCounted) {
        if (HKEY startup = OpenStartupKey(nullptr)) {
            CString blank;
            // This program's own swatch: another running program keeps using its own.
            if (blank.LoadString(IDS_SYSBLANK_FILE))
                FileSystem::RemoveInstanceFile(m_rootPath + blank);
            const CNamedTurn turn(kRunningCountTurn);
            DWORD running = 1;
            if (!ReadDword(startup, "Running", running))
                running = 1;
            SetRegDWORD(startup, "Running", running > 0 ? running - 1 : 0);
            CloseRegKey(startup);
        }
        m_runningCounted = false;
    }
    delete m_graphicMenu;
    m_graphicMenu = nullptr;
    if (COptions* options = GetOptions())
        options->SaveDialogPrefs();
    delete m_propertiesMenu;
    m_propertiesMenu = nullptr;
    if (m_mainDialog) {
        m_mainDialog->DestroyWindow();
        delete m_mainDialog;
        m_mainDialog = nullptr;
        m_pMainWnd = nullptr;
    }
    if (m_ownerWindow) {
        m_ownerWindow->DestroyWindow();
        delete m_ownerWindow;
        m_ownerWindow = nullptr;
    }
    // A start stopped before the main window showed still has its splash window.
    delete m_splash;
    m_splash = nullptr;
    return CWinApp::ExitInstance();
}

void CWidgetsApp::ShowMainWindow()
{
    delete m_splash;
    m_splash = nullptr;
    if (!m_mainDialog || !m_mainDialog->GetSafeHwnd())
        return;
    m_mainDialog->ShowWindow(m_mainDialog->m_startMaximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    m_mainDialog->SetFocus();
}

COptions* CWidgetsApp::GetOptions()
{
    return m_mainDialog ? m_mainDialog->m_options : nullptr;
}

COptions* CWidgetsApp::GetBackupOptions()
{
    return m_mainDialog ? m_mainDialog->m_backupOptions : nullptr;
}

COperationsManager* CWidgetsApp::GetOperationsManager()
{
    return m_mainDialog ? m_mainDialog->GetOperationsManager() : nullptr;
}

CWnd* CWidgetsApp::GetMainDialogWindow() const
{
    return m_mainDialog;
}

CUIServices* CWidgetsApp::GetMainUIServices() const
{
    return m_mainDialog ? m_mainDialog->GetUIServices() : nullptr;
}

void CWidgetsApp::PaintMainDialogNow()
{
    if (m_mainDialog)
        m_mainDialog->PaintNow();
}

CString CWidgetsApp::GetTemplatesFolder(bool withBackslash, bool withRoot, bool lowerCase) const
{
    CString folder;
    if (!folder.LoadString(IDS_TEMPLATES_FOLDER))
        folder = "TWTemplates";
    if (withBackslash)
        folder += "\\";
    if (withRoot)
        folder = m_rootPath + folder;
    if (lowerCase)
        folder.MakeLower();
    return folder;
}

void CWidgetsApp::SetCurrentProject(const CString& name)
{
    m_currentProject = name;
    if (HKEY startup = OpenStartupKey(nullptr)) {
        WriteString(startup, "Proj", name);
        CloseRegKey(startup);
    }
    if (m_mainDialog && m_mainDialog->GetSafeHwnd())
        m_mainDialog->UpdateTitle();
}

void CWidgetsApp::SendCommand(const CString& command, int)
{
    if (m_pMainWnd && m_mainDialog)
        m_mainDialog->SendCommand(command);
}

void CWidgetsApp::SendMessageToManagers(CPanelMessage* message, int withWait)
{
    if (!message)
        return;
    CWinManagerBase* current = CWinManagerBase::CurrentManager();
    if (message->GetKind() == 3 && current) {
        current->HandleMessage(message);
        return;
    }
    if (m_pMainWnd && m_mainDialog)
        m_mainDialog->SendMessageToManagers(message, withWait);
}

CString CWidgetsApp::GetOSVersionText() const
{
    CString text;
    if (IsWindowsNT())
        text.LoadString(IDS_WINDOWS_NT);
    else if (IsWindows9x())
        text.LoadString(IDS_WINDOWS_95);
    else
        text.LoadString(IDS_WINDOWS_UNKNOWN);
    CString numbers;
    numbers.Format(" %d.%d (%d) ", (int)m_versionInfo.dwMajorVersion, (int)m_versionInfo.dwMinorVersion,
                   (int)m_versionInfo.dwBuildNumber);
    return text + numbers + m_versionInfo.szCSDVersion;
}

CString CWidgetsApp::GetBuildKindText() const
{
    CString text;
    text.LoadString(IDS_BUILD_KIND);
    return text;
}

CString CWidgetsApp::GetVersionLine() const
{
    const CString version = GetVersionText();
    const int bracket = version.Find('(');
    const CString number = bracket >= 0 ? version.Left(bracket) : version;
    CString format, line;
    if (!format.LoadString(IDS_VERSION_LINE))
        format = "%s";
    line.Format(format, (const char*)(number + " : " + "Jan 19 2004"));
    return line;
}

void CWidgetsApp::WinHelp(DWORD_PTR data, UINT command)
{
    if (command == HELP_CONTEXT || command == HELP_FINDER || command == HELP_CONTENTS)
        ShowHelpPage(command == HELP_CONTEXT ? data : 0);
}
