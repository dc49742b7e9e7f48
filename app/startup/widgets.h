// CWidgetsApp: the application object. InitInstance performs the whole start-up,
// ExitInstance and the destructor the shut-down.
#pragma once

#include "app/services/AppServices.h"
#include "app/services/TempFolder.h"
#include "framework/win/Afxwin.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

class CAppCommandLineInfo;
class COnIdleManager;
class CWidgetsDlg;
class CPanelMessage;
class COptions;
class COperationsManager;
class CTessro;
class CProjectsFolder;
class CSplashDlg;
class CGraphicMenu;
class CPropertiesMenu;

class CWidgetsApp : public CWinApp, public CAppServicesHost {
public:
    CWidgetsApp();
    ~CWidgetsApp() override;

    BOOL InitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG count) override;
    BOOL OnDialogTab(HWND dialog, bool backwards) override;
    int ExitInstance() override;
    virtual BOOL IgnoreText(CString text, int flag) { return TRUE; }
    // Help is the HTML pages of the program root, whatever asks for it.
    void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT) override;

    void ShowMainWindow();
    // Notes why the start ends here (NoteStartFailure) and answers FALSE.
    BOOL StartFailed(int reason);
    // An outside component failed: the warning names the file (when one is known), and the
    // start log too; answers FALSE.
    BOOL ComponentsFailed(int reason, const CString& file);
    // The program's page documents under the root: those missing are named in a warning and the
    // start log; past kMaxMissingPageFiles the start ends (FALSE), else it goes on without them.
    BOOL CheckPageFiles();

    // Outside components. CheckOutsideComponents checks them and says why it failed;
    // StartComponentCheck runs the same check on a thread of its own while the start goes on,
    // and FinishComponentCheck waits for its answer and says why it failed. Once the check has
    // passed and the start-up's COM is up, that thread goes on to load the template engine's and
    // the document renderer's components; EndComponentThread stops it between two loads and waits for it (the teardown
    // calls it, before COM goes).
    int CheckOutsideComponents();
    void StartComponentCheck();
    int FinishComponentCheck();
    void EndComponentThread();
    // Once this thread's COM is up, the check's thread loads the first window's components (a
    // load before would hold up COM's start, which waits for the loader).
    void CueComponentLoads();
    int RegisterServerDll(const char* path);
    // The file a failed check could not copy or register, with the system's reason where it
    // gave one; empty until a check failed.
    const CString& GetComponentFailure() const { return m_componentFailed; }

    // Shared objects and folders.
    COptions* GetOptions() override;
    COptions* GetBackupOptions() override;
    COperationsManager* GetOperationsManager() override;
    COnIdleManager* GetIdleManager() override { return m_idleManager; }
    CString GetRootPath() const override { return m_rootPath; }
    CString GetTemplatesFolder(bool withBackslash, bool withRoot, bool lowerCase) const override;
    CString GetTempFolderPath() const override { return m_tempFolder.GetPath(); }
    CString GetCurrentProject() const override { return m_currentProject; }
    void SetCurrentProject(const CString& name) override;

    void SendCommand(const CString& command, int unused = 0);
    void SendMessageToManagers(CPanelMessage* message, int withWait);

    BOOL IsWindows9x() const { return m_versionInfo.dwPlatformId == 1; }
    BOOL IsWindowsNT() const override { return m_versionInfo.dwPlatformId == 2; }
    CString GetOSVersionText() const override;
    CString GetProductName() const { return "Quor Bar Wright"; }
    CString GetVersionText() const { return "1.1 (1.2246) Jan 19 2004"; }
    CString GetBuildKindText() const;
    CString GetVersionLine() const override;

    CString GetCdPath() const override { return m_templateMedium; }
    void SetCdPath(const CString& path) override { m_templateMedium = path; }
    bool IsHosted() const override { return m_hosted != 0; }
    void SetLastRenderTime(DWORD milliseconds) override { m_lastRenderTime = milliseconds; }
    bool IsSlowToClose() const override { return m_lastRenderTime + m_lastEffectsTime > 500 || !m_quickStart; }
    CProjectsFolder* GetProjectsFolder() const override { return m_projectsFolder; }

    CAppCommandLineInfo* GetCommandLine() const override { return m_commandLine; }
    CWidgetsDlg* GetMainDialog() const override { return m_mainDialog; }
    CWnd* GetMainDialogWindow() const override;
    CUIServices* GetMainUIServices() const override;
    void PaintMainDialogNow() override;
    CGraphicMenu* GetGraphicMenu() const override { return m_graphicMenu; }
    CPropertiesMenu* GetPropertiesMenu() const override { return m_propertiesMenu; }
    // Made at its first use: its tables and buffers (over a megabyte) are nothing the first
    // window draws with.
    CTessro* GetTessro() const override;
    // Tessro3D's memory handlers and palette tables (done once).
    void SetUpTessro3D();

    CString m_rootPath;
    HICON m_dialogIcons[6];
    CString m_currentProject;
    CString m_resourceProbe;
    CWidgetsDlg* m_mainDialog;
    int m_quickStart;
    OSVERSIONINFOA m_versionInfo;
    DWORD m_lastPreviewTime;
    DWORD m_lastRenderTime;
    DWORD m_lastEffectsTime;
    CString m_templateMedium;
    int m_mediumTypesLoaded;
    int m_galleryRefill;
    CWnd* m_ownerWindow;
    CStringArray* m_sharedStrings;
    CAppCommandLineInfo* m_commandLine;
    int m_hosted;
    int m_administrator;
    CTempFolder m_tempFolder;
    int m_navBarFlag;
    COnIdleManager* m_idleManager;
    mutable CTessro* m_tessro;  // the rasterizer context of the user-interface thread, once used
    CProjectsFolder* m_projectsFolder;
    CSplashDlg* m_splash;  // shown while the program starts
    CGraphicMenu* m_graphicMenu;
    CPropertiesMenu* m_propertiesMenu;

private:
    // The start-up itself; InitInstance makes sure that an end of it is told.
    BOOL StartUp();
    BOOL FindRootFolder();
    void UpdateStartupValues();
    // The check without a message: the component whose copy another program holds open is
    // named in blockedFile, and the file that failed the check (with the system's reason) in
    // failedFile.
    int CheckComponentsQuietly(CString* blockedFile, CString* failedFile);
    int ReportComponentCheck(int passed, const CString& blockedFile);
    void PreloadFirstWindowComponents();
    // The repair of saves a crash interrupted, on a thread of its own from the moment its
    // folders are known; FinishRepairs waits for it and passes on what it threw. Nothing reads
    // or writes those folders, nor saves through the file layer, in between. The same thread
    // first checks that the projects folder can be written (or moves it to the user's own) and
    // looks for a template medium in the drives: the start reads neither before it waits.
    void StartRepairs();
    void FinishRepairs();

    std::thread m_componentCheck;  // the check, then the preload
    std::future<int> m_componentResult;  // the check's answer, until taken in
    std::atomic<bool> m_stopPreload;
    std::mutex m_loadsMutex;
    std::condition_variable m_loadsCue;  // told of m_loadsCued and of m_stopPreload
    bool m_loadsCued;
    int m_componentsPassed;
    CString m_componentBlocked;
    CString m_componentFailed;  // the file a failed check names

    std::thread m_repairs;
    std::exception_ptr m_repairFailure;  // what the repair threw, until passed on

    HANDLE m_mutex;
    int m_generate;
    bool m_runningCounted;  // "Running" was raised by this start-up
    bool m_comInitialised;
    bool m_oleInitialised;
    bool m_tessro3dReady;
    mutable std::once_flag m_tessroMade;
};

extern CWidgetsApp theApp;

// Memory callbacks handed to Tessro3D.
void* Tessro3DAlloc(std::uint32_t size);
void Tessro3DFree(void* block);

// The box a repair made at a start tells the user of (a save, or a copy of the template library,
// cut short by a crash): its message's string id and list; false when it has nothing to tell.
namespace FileSystem {
struct Repair;
}
struct RepairMessage;
bool RepairMessageOf(const FileSystem::Repair& repair, RepairMessage& message);
