// CThemesPageManager: the projects page (window type 5): a prompt over the project dialog, in
// which several graphics of a project are changed at once.
#pragma once

#include "app/shell/PromptPageManager.h"

class CThemeDlg;

class CThemesPageManager : public CPromptPageManager {
public:
    CThemesPageManager();

    int Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel) override;
    void PlaceDialog(RECT* area, int redraw, int moveFirst) override { PlaceInset(area, redraw, 12, 12); }
    CThemeDlg* GetThemeDialog() const;
};
