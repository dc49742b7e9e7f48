// CFontPageManager: the font page: the font prompt over one of the two text panels, the simple
// or the advanced one, both made with the page. The record's TextDlg preference remembers which
// one the user chose last.
#pragma once

#include "app/shell/PromptPageManager.h"
#include "editors/TextDlg.h"

class CFontPageManager : public CPromptPageManager, public CTextPanelHost {
public:
    CFontPageManager();
    ~CFontPageManager() override;

    int GetType() const override { return 7; }
    int Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel) override;
    int ShowAdvanced() override;
    int ShowSimple() override;
    int HandleMessage(CPanelMessage* message) override;
    // A text message (kind 6) makes its text, at most 64 characters, the first story's text.
    virtual int OnTextMessage(CPanelMessage* message);
    virtual void DestroyPanels();
    // Refills both panels' font lists from the application's list (after the fonts changed).
    void RefreshFontLists();

    CTextDlg* GetSimplePanel() const { return m_simple; }
    CTextDlgAdvanced* GetAdvancedPanel() const { return m_advanced; }

private:
    int Switch(CTextDlg* from, CTextDlg* to, int preference);

    CTextDlg* m_simple;
    CTextDlgAdvanced* m_advanced;
};
