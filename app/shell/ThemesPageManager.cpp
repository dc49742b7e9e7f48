/*
 * Builds a prompt page whose panel is the theme dialog, made hidden once the base page exists and
 * then handed over with SetPanel.
 */
#include "app/shell/ThemesPageManager.h"

#include "app/services/AppServices.h"
#include "app/DesignPagesResource.h"
#include "app/shell/HiddenPanel.h"
#include "app/shell/ThemeDlg.h"
#include "app/shell/WidgetsDlg.h"

CThemesPageManager::CThemesPageManager() : CPromptPageManager(*TraitsFor(5)) {}

int CThemesPageManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    if (!parent || !parent->GetSafeHwnd())
        return 1;  // a page without windows
    CThemeDlg* dialog = MakeHiddenPanel<CThemeDlg>(parent, IDD_THEME_DIALOG);
    if (!dialog)
        return 0;
    SetPanel(dialog);
    return 1;
}

CThemeDlg* CThemesPageManager::GetThemeDialog() const
{
    // Null when the panel is missing or of another type, so callers must check the result.
    return dynamic_cast<CThemeDlg*>(m_panel);
}
