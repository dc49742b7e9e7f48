/*
 * Builds the size page from the prompt page and one dialog supplied by the derived class. Create
 * asks CreateSizeDialog for the object, makes its window inside the main dialog and hands it over
 * hidden; ShowPanel later makes the page current and activates it.
 */
#include "app/shell/SizePageManager.h"

#include "app/services/AppServices.h"
#include "app/shell/WidgetsDlg.h"
#include "editors/SizeTextResource.h"
#include "editors/TemplateSizeDlg.h"

#include <new>

CSizePageManager::CSizePageManager() : CPromptPageManager(*TraitsFor(10)), m_templateId(0) {}

int CSizePageManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    COptionsDlg* dialog = CreateSizeDialog();
    if (!dialog)
        return 0;
    CWnd* mainDialog = GetMainDialog();
    if (!mainDialog || !mainDialog->GetSafeHwnd()) {
        // No main window to put the panel in: a page without windows.
        delete dialog;
        return 1;
    }
    // m_templateId must be set by now: the base constructor leaves it 0 and the derived one fills
    // it in.
    if (!dialog->Create(m_templateId, mainDialog)) {
        delete dialog;
        return 0;
    }
    dialog->ShowWindow(SW_HIDE);
    SetPanel(dialog);
    return 1;
}

COptionsDlg* CSizePageManager::GetSizePanel() const { return dynamic_cast<COptionsDlg*>(GetPanel()); }

void CSizePageManager::ShowPanel()
{
    // A page without a panel skips the sizing but is still activated.
    if (GetSizePanel()) {
        MakeCurrent();
        RecordPanelSize();
    }
    Activate(1);
}

CTemplateSizePageManager::CTemplateSizePageManager() { m_templateId = IDD_TEMPLATE_SIZE; }

COptionsDlg* CTemplateSizePageManager::CreateSizeDialog() { return new (std::nothrow) CTemplateSizeDlg(this); }
