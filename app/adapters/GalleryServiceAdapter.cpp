/*
 * Lets the gallery module work against the running program without knowing its classes. Gallery
 * pages are shown by views that each hold their own CompactRendererInt window, whose renderer may
 * be released and is made again when layers are shown or a point is tested. Everything else goes
 * through one stateless object that looks up the main dialog, the services host or the panel
 * services at the moment of the call and gives a neutral answer when the dialog or host is null.
 * The object has to be installed before the galleries can reach the application through it.
 */
#include "app/adapters/GalleryServiceAdapter.h"

#include "app/services/AppServices.h"
#include "app/windows/CompactRendererInt.h"
#include "app/services/Errors.h"
#include "util/OnIdleManager.h"
#include "app/services/ProjectsFolder.h"
#include "app/services/TemplateMedium.h"
#include "app/shell/TopLevelManager.h"
#include "app/services/UIServices.h"
#include "app/shell/WidgetsDlg.h"
#include "app/shell/WinManagerBase.h"
#include "document/OptionsServices.h"
#include "gallery/GalleryServices.h"
#include "panels/DeleteWarningDlg.h"
#include "panels/PanelServices.h"

#include <new>

namespace {

// The darkest colour of the application background (0xTTRRGGBB).
const std::uint32_t kBackdrop = 0x000f172a;

// A gallery page shown through the outside document renderer.
class CAppGalleryView : public CGalleryView {
public:
    // The renderer goes first, while its window still exists. The handle test covers a view whose
    // Create was never called or failed.
    ~CAppGalleryView() override
    {
        m_window.ReleaseRenderer();
        if (m_window.GetSafeHwnd())
            m_window.DestroyWindow();
    }

    bool Create(CWnd* parent, const RECT& rect, bool visible) override
    {
        // Round the page, where its proportions leave room, the program's dark backdrop shows,
        // as behind every page.
        m_window.SetBackgroundColour(kBackdrop);
        return m_window.Create(parent, rect, 1, visible ? WS_VISIBLE : 0) != FALSE;
    }
    // The window is a member of the view, so the pointer is good only while the view lives and
    // must not be deleted.
    CWnd* GetWindow() override { return &m_window; }
    bool LoadWebFile(const char* path) override { return m_window.LoadWebFile(path) != 0; }
    int GetLayerCount() override { return (int)m_window.m_layers.size(); }
    CString GetLayerName(int index) override
    {
        // With three layers the indexes 0 to 2 are answered; a negative index or 3 gives an empty
        // string instead of reading past the vector.
        return index >= 0 && index < GetLayerCount() ? m_window.m_layers[index]->m_name : CString();
    }
    // Only an exclusive call changes m_highlightAlone, which the next Render reads. ("over", true)
    // sets it, ("Background", true) clears it because case is ignored, and a null name clears it
    // too; a call with exclusive false leaves it as it was.
    bool ShowLayers(const char* name, bool exclusive) override
    {
        EnsureRenderer();
        if (exclusive)
            m_highlightAlone = name && CString(name).CompareNoCase("background") != 0;
        return m_window.ShowLayers(name, exclusive ? 1 : 0);
    }
    bool Render(bool redraw) override
    {
        // The page's background is kept as the picture a highlight is composed over; a
        // highlight layer is drawn alone over clear pixels, as a button face's state is, and
        // never onto the screen: by itself it is no picture to show.
        m_window.m_drawBackground = m_highlightAlone ? 0 : 1;
        m_window.m_snapshotAfterRender = m_highlightAlone ? 0 : 1;
        // The first argument is 0 only when a redraw is asked for and no highlight stands alone.
        // Redraw true with a highlight alone therefore passes 1, the same as redraw false.
        const bool rendered = m_window.Render(redraw && !m_highlightAlone ? 0 : 1, nullptr) != 0;
        // Put back whether or not the render succeeded, so that a highlight's setting does not
        // stay behind in the window. m_snapshotAfterRender keeps its value until the next Render.
        m_window.m_drawBackground = 1;
        return rendered;
    }
    bool CacheLayer(const char* name) override { return m_window.CacheLayer(name) != 0; }
    bool IsLayerCached(const char* name) override
    {
        // A layer that exists but has no m_runs yet counts as not cached, as does a name that is
        // not found.
        CWebLayer* layer = m_window.FindLayer(name);
        return layer && layer->m_runs;
    }
    bool CompositeLayer(const char* name) override { return m_window.CompositeLayer(name) != 0; }
    void Blit(CDC* dc) override { m_window.Blit(dc, 0, 0, -1, -1, 0, 0, 0, 0); }
    // A live renderer is tested with the layers it already shows; they are switched only when the
    // renderer had to be made again here. That switch goes straight to the window, so
    // m_highlightAlone keeps its value.
    bool HitTest(int x, int y, unsigned length, char* name) override
    {
        // A released renderer is made again with only the background showing: the highlight
        // layer must not hide the objects under it.
        if (!m_window.m_renderer && EnsureRenderer())
            m_window.ShowLayers("background", 1);
        return m_window.HitTest(x, y, length, name) != 0;
    }
    void FreeBuffer() override { m_window.FreeBuffer(); }
    void ReleaseRenderer() override { m_window.ReleaseRenderer(); }
    // The edges are turned into a position and a size: left 10, top 20, right 110, bottom 70
    // becomes a window of 100 by 50 at 10, 20. Stacking order and activation stay as they are, and
    // nothing happens before the window exists.
    void MoveTo(const RECT& rect) override
    {
        if (m_window.GetSafeHwnd())
            m_window.SetWindowPos((HWND)nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                  SWP_NOZORDER | SWP_NOACTIVATE);
    }

private:
    // Makes the renderer only when there is none, then loads the window's last document into it
    // again, since a new renderer holds no page. An empty path still counts as success: there was
    // no page to bring back. False means the renderer or the page could not be made ready.
    bool EnsureRenderer()
    {
        if (m_window.m_renderer)
            return true;
        if (!m_window.CreateRenderer())
            return false;
        return m_window.m_documentPath.IsEmpty() || m_window.LoadWebFile(m_window.m_documentPath);
    }

    CompactRendererInt m_window;
    bool m_highlightAlone = false;  // a layer other than the background is shown by itself
};

// Null until there is a main dialog, so each caller tests the result.
CUIServices* UIServices()
{
    CWidgetsDlg* dialog = GetMainDialog();
    return dialog ? dialog->GetUIServices() : nullptr;
}

// Holds no pointers of its own, which lets it be installed before the main dialog is made.
class CAppGalleryServices : public CGalleryServices {
public:
    // Gives null when memory runs out instead of throwing. No pointer to the view is kept here, so
    // whoever receives it has to delete it.
    CGalleryView* CreateView() override { return new (std::nothrow) CAppGalleryView; }
    CString GetRootPath() override { return ::GetRootPath(); }
    // The pages' own road for commands (the main dialog's SendCommand).
    void SendCommand(const CString& command) override { CWinManagerBase::SendAppCommand(command); }
    void SetCaptureCursor(int cursorId) override
    {
        if (CUIServices* services = UIServices())
            services->SetCaptureCursor(cursorId);
    }
    void ReleaseCaptureCursor() override
    {
        if (CUIServices* services = UIServices())
            services->ReleaseCaptureCursor(0);
    }
    bool IsMainManagerActive() override
    {
        CWidgetsDlg* dialog = GetMainDialog();
        // The cast gives null for a missing manager or one of another class, and both are answered
        // as not active.
        CTopLevelManager* top = dialog ? dynamic_cast<CTopLevelManager*>(dialog->GetTopLevelManager()) : nullptr;
        return top && top->IsMainManagerActive();
    }
    COptions* GetCurrentOptions() override { return GetOptions(); }
    // Recorded as the document module's faults are.
    void InternalError(int line, const char* file) override { GetOptionsServices().SetInternalError(line, file); }

    COnIdleManager* GetIdleManager() override
    {
        CAppServicesHost* app = GetAppServicesHost();
        return app ? app->GetIdleManager() : nullptr;
    }
    void ReportMessage(int kind, UINT messageId, const CString& first, const CString& second, const CString& third) override
    {
        // Only kind 1 is an error; any other value is shown as a warning.
        if (kind == 1)
            ::ReportError(messageId, first.GetString(), second.GetString(), third.GetString());
        else
            ::ReportWarning(messageId, first.GetString(), second.GetString(), third.GetString());
    }
    bool AskMessage(UINT messageId, UINT button1, UINT button2) override
    {
        // The box answers the position of the button chosen, not its label.
        return ::InformWarning(messageId, button1, button2, 0, 0, 1, 2) == 1;
    }
    bool ConfirmDelete(CWnd* owner, int kind) override
    {
        CDeleteWarningDlg dialog(kind, owner);
        dialog.DoModal();
        // Consent is read from the dialog's own state after it closes, not from what DoModal
        // returns.
        return !dialog.IsCancelled();
    }
    bool ShellExecute(const CString& path, const char* verb) override
    {
        // ShellExecuteA reports success by a value above 32, so 31, for a file type without a
        // program, gives false. The leading colons matter in this class, whose own methods share
        // names with the global functions they call.
        return reinterpret_cast<INT_PTR>(::ShellExecuteA(nullptr, verb, path, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
    }
    // Passed on to the panel services, so it reaches the window managers only while the
    // application's panel adapter is installed. The wait cursor and the Control key take the same
    // road.
    int SendManagerMessage(CPanelMessage* message) override { return GetPanelServices().HandleManagerMessage(message); }
    CString GetSpecialFolder(int kind) override { return ::GetSpecialFolder(kind); }
    CString GetSpecialFolderDisplayName(int csidl) override { return ::GetSpecialFolderDisplayName(csidl); }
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
    bool GetFallbackProjectsFolder(CString& folder) override
    {
        CAppServicesHost* app = GetAppServicesHost();
        CProjectsFolder* projects = app ? app->GetProjectsFolder() : nullptr;
        // The folder is reported only when the fallback is in use; otherwise the caller's string
        // is left untouched. An empty fallback path is still written to it, but the answer is
        // false.
        if (!projects || !projects->IsUsingFallback())
            return false;
        folder = projects->GetPath();
        return !folder.IsEmpty();
    }
    CString GetCdPath() override
    {
        CAppServicesHost* app = GetAppServicesHost();
        return app ? app->GetCdPath() : CString();
    }
    void SetCdPath(const CString& path) override
    {
        if (CAppServicesHost* app = GetAppServicesHost())
            app->SetCdPath(path);
    }
    CString FindTemplateMedium() override { return ::FindTemplateMedium(); }
    void BeginWaitCursor() override { GetPanelServices().BeginWaitCursor(); }
    void EndWaitCursor() override { GetPanelServices().EndWaitCursor(); }
    bool IsControlHeld() override { return GetPanelServices().IsControlHeld(); }
};

// Lives as long as the program, so the pointer handed to the gallery module stays valid until it
// is taken back.
CAppGalleryServices g_galleryServices;

}  // namespace

void InstallGalleryServiceAdapter()
{
    SetGalleryServices(&g_galleryServices);
}

void UninstallGalleryServiceAdapter()
{
    SetGalleryServices(nullptr);
}
