// CWinManagerBase: runs one page of the main window: its prompt window at the top, the view
// (the current graphic's preview) and its docked panel below. The base lays the three out,
// shows and hides them and supplies the default reaction to panel messages and page commands;
// the top-level, start page, main window and page managers derive from it and form a tree.
#pragma once

#include "framework/core/Afx.h"
#include "framework/core/WinTypes.h"

class CPanelMessage;
class CWnd;
class CSplashDlg;
class CompactRendererInt;
class CAppBackground;
class VyButtonWindow;
class CUIServices;

// Page commands are compared case-sensitively on their leading or trailing words.
bool CommandStartsWith(const CString& command, const char* word);
bool CommandEndsWith(const CString& command, const char* word);

// Scope guards around long operations: the wait or the application-starting cursor with mouse
// capture while they live (when the main dialog has its UI services), released at the end.
class CWaitCursorGuard : public CObject {
public:
    explicit CWaitCursorGuard(bool enable = true);
    ~CWaitCursorGuard() override;

protected:
    CWaitCursorGuard(bool enable, int cursorId);
    CUIServices* m_services;
};

class CAppStartingCursorGuard : public CWaitCursorGuard {
public:
    explicit CAppStartingCursorGuard(bool enable = true) : CWaitCursorGuard(enable, 2) {}
};

class CWinManagerBase : public CObject {
public:
    CWinManagerBase();
    ~CWinManagerBase() override;

    virtual void MakeCurrent();
    virtual bool NeedsLeaveNotify() { return false; }
    virtual int GetType() const { return 0; }
    virtual int Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel);
    virtual void Activate(int page);
    virtual void Deactivate();
    virtual void Relayout();
    virtual CWnd* GetViewWindow();
    virtual int HandleMessage(CPanelMessage* message);
    virtual int HandleCommand(const CString& command);
    virtual void RenderWindows(int showView, int prompt, int view, int background, int panel);
    virtual void Refresh(int prompt, int view, int background, int panel);
    // Renders one window of the page again and draws it (a renderer window or the preview).
    virtual void RenderWindow(CWnd* window);
    virtual bool IsTitleQuery() { return false; }  // asked by the main dialog's title; false everywhere
    virtual void PlaceDialog(RECT* area, int redraw, int moveFirst);
    virtual void RefreshBackground();
    virtual void PaintBackground();
    virtual int HitTestUpperRight(POINT* screen);
    virtual void ShowHelp();
    virtual void SetHelpCursor();
    virtual int HitTestLowerRight(POINT* screen);
    virtual void CheckForUpdates();
    virtual void SetUpdateCursor();
    virtual int HitTestStyleButton(RECT* panelArea, POINT* client);
    virtual void SetStyleCursor();
    virtual void SetButtonCursor();
    virtual bool HasRevertButton() { return true; }
    virtual bool HasStyleButton() { return true; }
    // True for a page whose panel keeps its own height while a photo is edited: the panel sits
    // its height plus 20 pixels above the bottom, and the preview gets the room above it.
    virtual bool KeepsOwnPanelHeight() const { return false; }
    // Used by the main dialog: the start page after start-up, the tooltip after a resize.
    virtual void ActivateStartPage() {}
    virtual void UpdateTooltipRect() {}

    // The three areas in the main dialog's client coordinates; any pointer may be null.
    void GetRects(RECT* prompt, RECT* panel, RECT* view);
    // Where the REVERT tile (or the STYLE tile) is drawn in a panel area.
    static RECT TileRect(const RECT& panelArea, bool style);
    // The layout rules on a given client rectangle, without windows.
    static void ComputeRects(const RECT& client, double left, double prompt, double panel, bool haveView,
                             RECT* promptRect, RECT* panelRect, RECT* viewRect);
    // Moves the panel area's top to panelHeight + 20 pixels above the client's bottom (never
    // above the prompt, or the client's top without one), and a view that ended at the old top
    // to the new one.
    static void KeepPanelHeight(const RECT& client, int panelHeight, const RECT* promptRect, RECT* panelRect,
                                RECT* viewRect);
    void NotifyActivate(int active);
    static CAppBackground* GetBackgroundWindow();
    // Makes the application background over area (in the main dialog's client), rendered and
    // hidden until a page shows it; false when it cannot be made.
    static bool MakeBackground(const RECT& area);
    static int GetLiveCount();
    static UINT GetNotifyActivateMessage();

    // Page commands go to the main dialog (CWidgetsDlg::SendCommand), or to a sink when set.
    static void SendAppCommand(const CString& command);
    static void SetCommandSink(void (*sink)(const CString& command));
    // The current manager and the button bar shown last.
    static CWinManagerBase* CurrentManager();
    static void SetCurrentManager(CWinManagerBase* manager);
    static VyButtonWindow* CurrentButtonBar();
    static void SetCurrentButtonBar(VyButtonWindow* bar);
    // Repaints the button bar shown last when asked, and refreshes the current manager's windows.
    static void RefreshCurrent(int repaintBar, int prompt, int view, int background, int panel);

    BOOL IsActive() const { return m_active; }
    CWinManagerBase* GetOwner() const { return m_owner; }
    CWnd* GetParent() const { return m_parent; }
    CompactRendererInt* GetPrompt() const { return m_prompt; }
    CWnd* GetPanel() const { return m_panel; }
    // The panel's edit still waiting on its timer, applied to the graphic now.
    void ApplyPendingEdit();

    int m_releaseRendererOnHide;
    int m_helpContext;
    int m_secondHelpContext;
    int m_suppressNextHelp;
    int m_active;
    CWinManagerBase* m_owner;
    CWnd* m_parent;
    CompactRendererInt* m_prompt;
    CWnd* m_panel;
    double m_leftProportion;
    double m_promptProportion;
    double m_panelProportion;
    int m_panelWidth;
    int m_panelHeight;
    int m_backgroundAllowed;

protected:
    void DestroyWindows();
    bool IsMainDialogUsable() const;
};
