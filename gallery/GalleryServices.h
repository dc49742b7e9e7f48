// What the galleries need of the application: the renderer view a static gallery shows its page
// in, page commands, cursors, the current record and error reporting. The application installs
// its answers at start-up; the base class answers as a program without windows would, so the
// galleries are testable with a small fake.
#pragma once

#include "framework/core/Afx.h"
#include "framework/core/WinTypes.h"
#include "framework/core/CString.h"

class CDC;
class COnIdleManager;
class COptions;
class CPanelMessage;
class CWnd;

// A child window that renders one vector page into a 32-bit buffer: its layers are the page's
// top-level groups, hit tests answer the id of the object under a screen point.
class CGalleryView {
public:
    virtual ~CGalleryView() = default;

    // A child window of the parent over rect (parent client coordinates); hidden unless visible.
    virtual bool Create(CWnd* parent, const RECT& rect, bool visible) = 0;
    virtual CWnd* GetWindow() = 0;
    virtual bool LoadWebFile(const char* path) = 0;
    // Names of the page's layers, in document order.
    virtual int GetLayerCount() = 0;
    virtual CString GetLayerName(int index) = 0;
    virtual bool ShowLayers(const char* name, bool exclusive) = 0;
    // Renders into the buffer; with redraw also onto the window.
    virtual bool Render(bool redraw) = 0;
    virtual bool CacheLayer(const char* name) = 0;
    virtual bool IsLayerCached(const char* name) = 0;
    virtual bool CompositeLayer(const char* name) = 0;
    // Copies the buffer into dc, or into the view's own window when dc is null.
    virtual void Blit(CDC* dc) = 0;
    // The object under a screen point: true with its name (at most length - 1 characters).
    virtual bool HitTest(int x, int y, unsigned length, char* name) = 0;
    virtual void FreeBuffer() = 0;
    virtual void ReleaseRenderer() = 0;
    // Moves the window over rect, telling the view a resize is under way.
    virtual void MoveTo(const RECT& rect) = 0;
};

class CGalleryServices {
public:
    virtual ~CGalleryServices();

    // A new renderer view (owned by the caller); null when none can be made.
    virtual CGalleryView* CreateView() { return nullptr; }
    virtual CString GetRootPath() { return CString(); }
    // Page commands (CWidgetsApp::SendCommand) and the application's text hook.
    virtual void SendCommand(const CString& command) {}
    virtual bool IgnoreText(const CString& text) { return true; }
    // Cursors with mouse capture: 1 wait, 2 application starting, otherwise a cursor resource.
    virtual void SetCaptureCursor(int cursorId) {}
    virtual void ReleaseCaptureCursor() {}
    virtual bool IsMainManagerActive() { return false; }
    virtual COptions* GetCurrentOptions() { return nullptr; }
    virtual void InternalError(int line, const char* file) {}

    // The folder galleries. The application's idle manager (galleries load thumbnails at idle
    // time; null: nothing loads by itself).
    virtual COnIdleManager* GetIdleManager() { return nullptr; }
    // A message of the string table, kind 0 a warning and 1 an error, its %s filled with the
    // arguments in order.
    virtual void ReportMessage(int kind, UINT messageId, const CString& first = CString(),
                               const CString& second = CString(), const CString& third = CString()) {}
    // A warning with two buttons (string ids); true when the first is chosen. Without a message
    // box nothing is chosen, so that nothing is deleted unasked.
    virtual bool AskMessage(UINT messageId, UINT button1, UINT button2) { return false; }
    // The delete warning of a template (kind 0) or a project (kind 1); true to go ahead.
    virtual bool ConfirmDelete(CWnd* owner, int kind) { return false; }
    // A folder or file in the shell with a verb ("open", "explore").
    virtual bool ShellExecute(const CString& path, const char* verb) { return false; }
    // A panel message to the main dialog's current window manager; 0 when there is none.
    virtual int SendManagerMessage(CPanelMessage* message) { return 0; }
    // Shell folders by kind (2 network, 3 documents, 6 desktop) and display names by CSIDL.
    virtual CString GetSpecialFolder(int kind) { return CString(); }
    virtual CString GetSpecialFolderDisplayName(int csidl) { return CString(); }
    // The current project (its folder's name without " (Project)") and renaming it.
    virtual CString GetCurrentProject() { return CString(); }
    virtual void SetCurrentProject(const CString& name) {}
    // The projects folder (with a trailing backslash) when it is the per-user fallback, not the
    // templates folder; false otherwise.
    virtual bool GetFallbackProjectsFolder(CString& folder) { return false; }
    // The template CD: its product folder (empty while none was found), storing a new one,
    // and looking for the medium again (empty when not found).
    virtual CString GetCdPath() { return CString(); }
    virtual void SetCdPath(const CString& path) {}
    virtual CString FindTemplateMedium() { return CString(); }
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // The main dialog holds the Control key down (Page Up and Down then belong to it).
    virtual bool IsControlHeld() { return false; }
};

CGalleryServices& GetGalleryServices();
// Installs services (not owned); null puts the base-class instance back.
void SetGalleryServices(CGalleryServices* services);
