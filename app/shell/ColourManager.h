// CColourManager: the colour page, with a simple and an advanced colour editor; one of them is
// the page's panel at a time. The page registers itself as the application's colour page and
// keeps, for both editors, the scheme entry selected last and the graphic it belonged to.
#pragma once

#include "app/shell/PromptPageManager.h"
#include "editors/BaseColourDialog.h"

class CSCEditor;
class CHSVColourDlg;

class CColourManager : public CPromptPageManager, public CColourEditorOwner {
public:
    CColourManager();
    ~CColourManager() override;

    int Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel) override;
    // Shows the page with the simple or the advanced editor as its panel.
    virtual void SelectEditor(bool simple);
    bool IsSimpleEditorShown() const { return m_simpleShown; }
    CSCEditor* GetSimpleEditor() const { return m_simpleEditor; }
    CHSVColourDlg* GetAdvancedEditor() const { return m_advancedEditor; }

    // The application's colour page, null when none exists.
    static CColourManager* GetColourPage();

private:
    CSCEditor* m_simpleEditor;
    CHSVColourDlg* m_advancedEditor;
    bool m_simpleShown;
};
