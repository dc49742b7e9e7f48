// CSizePageManager: the size page: the size prompt over a size panel, made once with the page
// and kept for its life. CTemplateSizePageManager is its one concrete form, with the template
// size panel (dialog 1889).
#pragma once

#include "app/shell/PromptPageManager.h"

class COptionsDlg;

class CSizePageManager : public CPromptPageManager {
public:
    CSizePageManager();

    int GetType() const override { return 10; }
    int Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel) override;
    // Shows the panel in the page's panel area and activates the page.
    virtual void ShowPanel();
    // A new size panel whose window is not made yet; null when none can be made.
    virtual COptionsDlg* CreateSizeDialog() = 0;

    COptionsDlg* GetSizePanel() const;

protected:
    UINT m_templateId;
};

class CTemplateSizePageManager : public CSizePageManager {
public:
    CTemplateSizePageManager();
    COptionsDlg* CreateSizeDialog() override;
};
