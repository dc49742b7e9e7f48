/*
 * Answers what the panels ask of the program by finding the live object behind each question and
 * passing the call on. Small lookup functions walk from the services host to the main dialog, and
 * from there to the window managers, the projects page and the cursor service; any link may be
 * null, and the methods then do nothing or return an empty, zero or false answer. The only state
 * kept here is the path text for internal errors. Message box answers are translated from the
 * program's own button numbering into what the panels expect.
 */
#include "app/adapters/PanelServiceAdapter.h"

#include "app/services/AppCommandLineInfo.h"
#include "app/adapters/AppServiceAdapters.h"
#include "app/services/AppServices.h"
#include "app/windows/CompactRendererInt.h"
#include "app/services/Errors.h"
#include "app/services/ExportPaths.h"
#include "app/shell/MainWinManager.h"
#include "app/services/ProjectsFolder.h"
#include "app/shell/ThemeDlg.h"
#include "app/shell/ThemesPageManager.h"
#include "app/shell/TopLevelManager.h"
#include "app/services/UIServices.h"
#include "app/shell/WidgetsDlg.h"
#include "app/shell/WinManagerBase.h"
#include "document/OperationsHandler.h"
#include "document/OperationsManager.h"
#include "gallery/ProjectFolders.h"
#include "document/RenderRequest.h"
#include "panels/PanelServices.h"

#include <cstdio>

namespace {

// The dialog registered with the services host comes first. Without one the MFC main window is
// tried, and the cast gives null when that is a window of another class.
CWidgetsDlg* MainDialog()
{
    CAppServicesHost* app = GetAppServicesHost();
    if (app && app->GetMainDialog())
        return app->GetMainDialog();
    return dynamic_cast<CWidgetsDlg*>(AfxGetMainWnd());
}

CWinManagerBase* TopLevelManager()
{
    CWidgetsDlg* dialog = MainDialog();
    return dialog ? dialog->GetTopLevelManager() : nullptr;
}

// The projects page's dialog, when the page has been made.
CThemeDlg* ThemeDialog()
{
    // A null at any step carries through to the end, since casting null gives null. The page is
    // only looked up, never made, by asking for the main manager that is already built.
    CTopLevelManager* top = dynamic_cast<CTopLevelManager*>(TopLevelManager());
    CMainWinManager* main = top ? top->GetBuiltMainManager() : nullptr;
    CThemesPageManager* page = main ? main->GetThemesPage() : nullptr;
    return page ? page->GetThemeDialog() : nullptr;
}

// One object serves both cursors and timers, which is why HasCursorService and HasTimerService
// make the same test.
CUIServices* Cursors()
{
    CWidgetsDlg* dialog = MainDialog();
    return dialog ? dialog->GetUIServices() : nullptr;
}

// Null without a services host as well as without a command line, so the command line methods need
// only one test.
CAppCommandLineInfo* CommandLine()
{
    CAppServicesHost* app = GetAppServicesHost();
    return app ? app->GetCommandLine() : nullptr;
}

// Nothing is cached between calls: the main dialog and its managers can come and go while this
// object stays installed.
class CAppPanelServices : public CPanelServices {
public:
    CWnd* GetMainWindow() override { return MainDialog(); }
    BOOL MainPreTranslateMessage(MSG* msg) override
    {
        CWidgetsDlg* dialog = MainDialog();
        // The class name in the call turns off virtual dispatch, so CWidgetsDlg's own version runs
        // even if the dialog's class overrides it.
        return dialog ? dialog->CWidgetsDlg::PreTranslateMessage(msg) : FALSE;
    }
    // The key states are kept as flags on the main dialog. IsControlHeld reads back such a flag
    // and does not ask the keyboard, so it is only as current as the last value stored there.
    void SetShiftHeld(bool held) override
    {
        if (CWidgetsDlg* dialog = MainDialog())
            dialog->m_shiftDown = held ? 1 : 0;
    }
    void SetControlHeld(bool held) override
    {
        if (CWidgetsDlg* dialog = MainDialog())
            dialog->m_controlDown = held ? 1 : 0;
    }
    bool IsControlHeld() override
    {
        CWidgetsDlg* dialog = MainDialog();
        return dialog && dialog->m_controlDown;
    }

    bool SendMessageToManagers(CPanelMessage* message, int withWait) override
    {
        CWidgetsDlg* dialog = MainDialog();
        if (!dialog)
            return false;
        dialog->SendMessageToManagers(message, withWait);
        // True means there was a dialog to take the message, not that a manager acted on it.
        return true;
    }
    bool HasTopLevelManager() override { return TopLevelManager() != nullptr; }
    void GetSelectedProjectGraphics(std::vector<CString>& files) override
    {
        // Emptied first, so that without a projects page the caller gets an empty list and not its
        // old contents.
        files.clear();
        if (CThemeDlg* dialog = ThemeDialog())
            files = dialog->GetSelection().GetPaths();
    }
    void ApplyChangesToProjectGraphics() override
    {
        if (CThemeDlg* dialog = ThemeDialog())
            dialog->ApplyChanges(true);
    }
    int HandleManagerMessage(CPanelMessage* message) override
    {
        CWinManagerBase* manager = TopLevelManager();
        // Zero is also the answer when there is no manager; a caller that must tell the two apart
        // asks HasTopLevelManager first.
        return manager ? manager->HandleMessage(message) : 0;
    }
    int HandleManagerCommand(const CString& command) override
    {
        CWinManagerBase* manager = TopLevelManager();
        return manager ? manager->HandleCommand(command) : 0;
    }
    void SendCommand(const CString& command) override
    {
        if (CWidgetsDlg* dialog = MainDialog())
            dialog->SendCommand(command);
    }

    bool HasCursorService() override { return Cursors() != nullptr; }
    void SetCaptureCursor(int cursorId, CWnd* window) override
    {
        if (CUIServices* cursors = Cursors())
            cursors->SetCaptureCursor(cursorId, window);
    }
    void ReleaseCaptureCursor(int keepWait) override
    {
        if (CUIServices* cursors = Cursors())
            cursors->ReleaseCaptureCursor(keepWait);
    }
    bool HasTimerService() override { return Cursors() != nullptr; }
    UINT AllocTimer(CWnd* window, UINT elapse) override
    {
        CUIServices* services = Cursors();
        // Without the service the id is 0, so a caller has to check it before counting on a timer.
        return services ? services->AllocTimer(window, elapse) : 0;
    }
    void FreeTimer(CWnd* window, UINT id) override
    {
        if (CUIServices* services = Cursors())
            services->FreeTimer(window, id);
    }
    void BeginWaitCursor() override
    {
        if (CUIServices* cursors = Cursors())
            cursors->BeginWaitCursor();
    }
    void EndWaitCursor() override
    {
        // The wait cursor is ended through the capture cursor's release, with 0 for keepWait, and
        // not by a call of its own.
        if (CUIServices* cursors = Cursors())
            cursors->ReleaseCaptureCursor(0);
    }

    CString GetTemplatesFolderPath() override { return ::GetTemplatesFolder(false, true, false); }
    CString GetSpecialFolder(int kind) override { return ::GetSpecialFolder(kind); }
    CString GetSpecialFolderDisplayName(int csidl) override { return ::GetSpecialFolderDisplayName(csidl); }
    CString GetRootPath() override { return ::GetRootPath(); }
    CString GetCdPath() override
    {
        CAppServicesHost* app = GetAppServicesHost();
        return app ? app->GetCdPath() : CString();
    }

    void FreeRendererBuffer(CWnd* renderer) override
    {
        // The panels know the renderer only as a CWnd. The cast makes a null or a window of
        // another class a call without effect, here and in the two methods below.
        if (auto* window = dynamic_cast<CompactRendererInt*>(renderer))
            window->FreeBuffer();
    }
    void SetRendererSize(CWnd* renderer, int width, int height) override
    {
        if (auto* window = dynamic_cast<CompactRendererInt*>(renderer))
            window->SetSize(width, height);
    }
    void BlitRenderer(CWnd* renderer, CDC* dc, const RECT& area) override
    {
        auto* window = dynamic_cast<CompactRendererInt*>(renderer);
        if (!window || !dc)
            return;
        // An area of left 10, top 20, right 110, bottom 70 gives a position of 10, 20 and a size
        // of 100 by 50. The same size is passed twice, the second time with the origin 0, 0.
        const int width = area.right - area.left, height = area.bottom - area.top;
        window->Blit(dc, area.left, area.top, width, height, 0, 0, width, height);
    }
    void DrawBevelFrame(CWnd* window, CDC* dc) override { ::DrawBevelFrame(window, dc, nullptr, false); }

    COptions* GetOptions() override { return ::GetOptions(); }
    COperationsManager* GetOperationsManager() override { return ::GetOperationsManager(); }
    bool IsNavBarMode() override
    {
        COperationsManager* manager = ::GetOperationsManager();
        return manager && manager->IsNavBarMode();
    }
    CNavBar* GetNavBar() override { return GetManagerNavBar(); }
    bool IsPhotoHandlerActive() override
    {
        COperationsManager* manager = ::GetOperationsManager();
        // Null is possible even with a manager, when no handler is current; that is answered as
        // false.
        COperationsHandler* handler = manager ? manager->GetCurrentHandler() : nullptr;
        return handler && handler->GetHandlerKind() == COperationsHandler::kKindPhoto;
    }

    // Offers the plain Windows message box call on top of the program's own box. The owner window
    // is not used.
    int ShowMessageBox(CWnd*, UINT textId, UINT captionId, UINT type) override
    {
        CErrorBoxInfo info = {};
        info.messageId = static_cast<int>(textId);
        info.titleId = static_cast<int>(captionId);
        info.labels[0] = 10020;  // OK
        // Only MB_OKCANCEL adds a second button. Every other type, MB_YESNO included, shows OK
        // alone.
        if ((type & MB_TYPEMASK) == MB_OKCANCEL)
            info.labels[1] = 10021;  // Cancel
        info.defaultIndex = 1;
        // Button positions count from 1. With OK alone the cancel position is OK's own, so it
        // never points at an empty label.
        info.cancelIndex = info.labels[1] ? 2 : 1;
        const int severity = (type & MB_ICONMASK) == MB_ICONSTOP ? 3 : 0;  // the error box for a stop icon
        const int answer = ShowMessageBoxEx(severity, &info);
        // OK is recognised both by its label id and by its position, 1; any other answer becomes
        // IDCANCEL.
        return answer == 10020 || answer == 1 ? IDOK : IDCANCEL;
    }
    UINT AskQuestion(UINT messageId, UINT button1, UINT button2) override
    {
        CErrorBoxInfo info = {};
        info.messageId = static_cast<int>(messageId);
        info.labels[0] = static_cast<int>(button1);
        info.labels[1] = static_cast<int>(button2);
        info.defaultIndex = 1;
        info.cancelIndex = 2;
        const int answer = InformMessageEx(&info);
        // The answer is returned only if it is one of the two label ids. With buttons 500 and 501
        // an answer of 501 comes back as it is, while 7 becomes 0, meaning no choice.
        return answer == static_cast<int>(button1) || answer == static_cast<int>(button2) ? static_cast<UINT>(answer) : 0;
    }
    void ShowWarning(UINT messageId) override { ::InformWarning(messageId); }
    UINT AskQuestionWithPath(UINT messageId, const CString& path, UINT button1, UINT button2) override
    {
        // The box answers the position of the button chosen.
        const int answer = ::InformMessageWithPath(messageId, path, button1, button2);
        // Turns the position back into the button's id: with buttons 500 and 501 an answer of 2
        // gives 501. If button2 is 0 there is no second button, and 2 gives 0 like any other
        // answer.
        return answer == 1 ? button1 : answer == 2 && button2 ? button2 : 0;
    }
    CString GetProductName() override { return ::GetProductName(); }
    void InternalError(int line, const char* source) override
    {
        // Static so that the text outlives this call for whoever reads g_ErrorFile; the next error
        // overwrites it. A path longer than the buffer is cut short, and a null source leaves only
        // the prefix.
        static char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s%s", BW_SOURCE_PATH(""), source ? source : "");
        g_ErrorLine = static_cast<unsigned>(line);
        g_ErrorFile = path;
        // Takes no arguments, so the line and the file must be in the globals before it is called.
        SetInternalError();
    }
    void ShowHelp(UINT context) override
    {
        if (CWinApp* app = AfxGetApp())
            app->WinHelp(context, HELP_CONTEXT);
        // The flag is set on the main manager even when there was no application object to open
        // the help.
        CTopLevelManager* top = dynamic_cast<CTopLevelManager*>(TopLevelManager());
        if (top && top->GetMainManager())
            top->GetMainManager()->m_suppressNextHelp = 1;
    }

    CString GetCurrentProject() override
    {
        CAppServicesHost* app = GetAppServicesHost();
        return app ? app->GetCurrentProject() : CString();
    }
    void SetCurrentProject(const CString& name) override
    {
        if (CAppServicesHost* app = GetAppServicesHost())
            app->SetCurrentProject(name);
    }
    CString GetProjectsFolder() override
    {
        CAppServicesHost* app = GetAppServicesHost();
        CProjectsFolder* folder = app ? app->GetProjectsFolder() : nullptr;
        return folder ? folder->GetPath() : CString();
    }
    void ListProjects(std::vector<CString>& names) override
    {
        // Cleared before the lookup, so a missing projects folder gives an empty list.
        names.clear();
        CAppServicesHost* app = GetAppServicesHost();
        if (CProjectsFolder* folder = app ? app->GetProjectsFolder() : nullptr)
            CProjectFolderLister(folder->GetPath(), folder->IsUsingFallback() != 0).ListProjects(names);
    }

    bool IsHostedByEditor() override { return ::IsHostedByEditor(); }
    bool HasCommandLine() override { return CommandLine() != nullptr; }
    CString GetCommandLineFileTitle() override
    {
        CAppCommandLineInfo* line = CommandLine();
        return line ? line->GetFileTitle() : CString();
    }
    int GetCommandLineGraphicType() override
    {
        CAppCommandLineInfo* line = CommandLine();
        return line ? line->m_graphicType : 0;
    }
    bool IsCommandLinePathFolder() override
    {
        CAppCommandLineInfo* line = CommandLine();
        if (!line)
            return false;
        const DWORD attributes = ::GetFileAttributesA(line->GetDocPath());
        // The failure value has every bit set, the directory bit among them, so it must be ruled
        // out first or a path that does not exist would pass for a folder.
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    CString GetExportFolderPath() override { return ::GetExportFolderPath(); }
    void ShowPreviewImage(const CString& path, int flag) override { ::ShowPreviewImage(path, flag); }
};

CAppPanelServices g_panelServices;

}  // namespace

void InstallPanelServiceAdapter()
{
    // Only the address is handed over, so the object is a global that outlasts every panel using
    // it.
    SetPanelServices(&g_panelServices);
}

void UninstallPanelServiceAdapter()
{
    SetPanelServices(nullptr);
}
