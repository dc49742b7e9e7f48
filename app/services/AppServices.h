// The application's services as free functions; each calls the application object.
#pragma once

#include "framework/win/Afxwin.h"

class CWidgetsApp;
class CWidgetsDlg;
class COptions;
class COperationsManager;
class CGraphicMenu;
class CPropertiesMenu;
class CTessro;
class CPanelMessage;
class CUIServices;
class CAppCommandLineInfo;
class CProjectsFolder;
class COnIdleManager;

// What the services ask of the application object. The application object answers it, so that
// the services reach the program's records, folders and main dialog without including the
// start-up or the main dialog.
class CAppServicesHost {
public:
    virtual ~CAppServicesHost() = default;

    virtual COptions* GetOptions() = 0;
    virtual COptions* GetBackupOptions() = 0;
    virtual COperationsManager* GetOperationsManager() = 0;
    virtual CWidgetsDlg* GetMainDialog() const = 0;
    // The main dialog as a window, and its timers, capture and system colours; null without one.
    virtual CWnd* GetMainDialogWindow() const = 0;
    virtual CUIServices* GetMainUIServices() const = 0;
    // The main dialog's WM_PAINT handling, run at once; nothing without a main dialog.
    virtual void PaintMainDialogNow() = 0;
    virtual CGraphicMenu* GetGraphicMenu() const = 0;
    virtual CPropertiesMenu* GetPropertiesMenu() const = 0;
    virtual CTessro* GetTessro() const = 0;
    virtual CString GetRootPath() const = 0;
    virtual CString GetTemplatesFolder(bool withBackslash, bool withRoot, bool lowerCase) const = 0;
    virtual CString GetTempFolderPath() const = 0;
    virtual CString GetCurrentProject() const = 0;
    virtual void SetCurrentProject(const CString& name) = 0;
    virtual CProjectsFolder* GetProjectsFolder() const = 0;
    virtual CAppCommandLineInfo* GetCommandLine() const = 0;
    virtual BOOL IsWindowsNT() const = 0;
    virtual CString GetOSVersionText() const = 0;
    // The version line of the about pane.
    virtual CString GetVersionLine() const = 0;
    // Started by an HTML editor whose window was there at start-up.
    virtual bool IsHosted() const = 0;
    virtual COnIdleManager* GetIdleManager() = 0;
    // The template medium's folder last found (a CD or its copy).
    virtual CString GetCdPath() const = 0;
    virtual void SetCdPath(const CString& path) = 0;
    // The navigation bar renderer's latest render, in milliseconds.
    virtual void SetLastRenderTime(DWORD milliseconds) = 0;
    // Whether closing the program is slow enough to show the wait cursor: the renders were slow,
    // or the program was slow to start.
    virtual bool IsSlowToClose() const = 0;
};

// The application object; null when the process has none (a test without one).
CAppServicesHost* GetAppServicesHost();

COptions* GetOptions();
COptions* GetBackupOptions();
COperationsManager* GetOperationsManager();
// Whether the graphic being edited is a navigation bar: the bar mode is on or its type is a bar's.
bool EditsNavBar();
CWidgetsDlg* GetMainDialog();
// The main dialog as a window; null without one.
CWnd* GetMainDialogWindow();
// The main dialog's timers, mouse capture and system colours; null without a main dialog.
CUIServices* GetMainUIServices();
CWnd* GetMainWnd();
CGraphicMenu* GetGraphicMenu();
CPropertiesMenu* GetPropertiesMenu();
// The rasterizer wrapper made with the application; null only when it could not be made.
CTessro* GetTessroContext();
CString GetRootPath();
CString GetTemplatesFolder(bool withBackslash, bool withRoot, bool lowerCase);
bool IsWindowsNT();
CString GetOSVersionText();
CString GetProductName();
CString GetVersionText();
CString GetBuildKindText();

// Gives the utilities the application's root folder, error recording and message box.
void InstallAppUtilServices();

void FreezeMainWindow();
void UnfreezeMainWindow();

// Shell folder of a kind: 1 network neighbourhood, 2 network shortcuts, 3 documents,
// 6 desktop, 8 pictures, anything else the application-data folder; empty when none.
CString GetSpecialFolder(int kind);
CString GetSpecialFolderDisplayName(int csidl);
CString GetPersonalFolderName();
// Gives a dialog's push button one of the application's 16-pixel icons.
void SetButtonIcon(CWnd* dialog, int id, int iconId);
// A child window's rectangle in its parent's client coordinates.
RECT ChildRectIn(CWnd* window, CWnd* parent);
// Opens a file or web address with its program; shows why when it cannot.
bool OpenWithShell(const char* text);
// How long the program the shell starts for an open may take to fail (a launcher that finds no
// browser) before the open counts as done.
constexpr DWORD kShellHandlerGiveUpMs = 1500;
// Another bound for that: for tests, whose handlers may start far slower than a user's browser.
// Zero puts the program's own back.
void SetShellHandlerGiveUp(DWORD milliseconds);
// TRUE when the process may act as administrator; sets *administrator.
int IsAdministrator(int* administrator);

// The whole file in a new[] buffer with a NUL after the data; null when the file cannot be
// read whole. The caller deletes[] it.
char* ReadWholeFile(const char* path, DWORD* length);
void MoveDwords(DWORD* target, const DWORD* source, int count);
void FillDwords(DWORD* target, DWORD value, int count);
void DrawBevelFrame(CWnd* window, CDC* dc, const RECT* offsets, bool sunken);
