// CTopLevelManager: the root of the manager tree and the single entry for panel messages and
// page commands. It switches between the start pages and the editing pages and forwards what
// it does not handle itself.
#pragma once

#include "app/shell/WinManagerBase.h"

class CStartPageManager;
class CMainWinManager;

// Loads the common controls' library and registers their window classes (the first time; after
// that it costs nothing). The start page and the splash window use none of them; the editing
// pages and the dialogs made after the first window do.
void RegisterCommonControls();

class CTopLevelManager : public CWinManagerBase {
public:
    CTopLevelManager();
    ~CTopLevelManager() override;

    int Create(CWnd* parent, CWinManagerBase* owner, CSplashDlg* progress);
    void Deactivate() override { m_active = 0; }
    CWnd* GetViewWindow() override { return nullptr; }
    int HandleMessage(CPanelMessage* message) override;
    int HandleCommand(const CString& command) override;
    void Refresh(int prompt, int view, int background, int panel) override;
    void ActivateStartPage() override { ActivateChild(0); }
    void UpdateTooltipRect() override;

    void ActivateChild(int main);
    bool IsMainManagerActive() const;
    // Takes two made children (owned from now on), in place of Create's own.
    void AttachChildren(CStartPageManager* startPage, CMainWinManager* mainManager);
    CStartPageManager* GetStartPage() const { return m_startPage; }
    // The editing pages are built when first needed (a command, a message for them, the first
    // idle moment after the start): the start page is all the first window shows.
    CMainWinManager* GetMainManager() const;
    // Builds the editing pages now if they are waiting; false when they cannot be built.
    bool BuildMainManager() const;
    // The editing pages' manager only when built: for questions a page not yet built answers
    // as one not shown.
    CMainWinManager* GetBuiltMainManager() const { return m_mainWaiting ? nullptr : m_mainManager; }

    // The kind of the last message and the last command received.
    int GetLastKind() const { return m_lastKind; }
    const CString& GetLastCommand() const { return m_lastCommand; }

private:
    class IdleBuild;

    CStartPageManager* m_startPage;
    // Made by Create, built (its windows and pages) by BuildMainManager.
    mutable CMainWinManager* m_mainManager;
    mutable bool m_mainWaiting;
    mutable IdleBuild* m_idleBuild;
    int m_lastKind;
    CString m_lastCommand;
};
