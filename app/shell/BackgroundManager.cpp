/*
 * Sets up the texture page on top of the general prompt page and forwards its key messages to the
 * texture panel. Create needs the base's prompt to exist before it can set the layers, and fails
 * if there are not three of them. A missing panel is no failure, so later uses of the panel test
 * it first.
 */
#include "app/shell/BackgroundManager.h"

#include "framework/win/Afxwin.h"

#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "panels/PanelMessage.h"
#include "app/windows/PromptWnd.h"
#include "editors/TextureDlg.h"
#include "editors/TextureResource.h"

CBackgroundManager::CBackgroundManager() : CPromptPageManager(*TraitsFor(8)) {}

int CBackgroundManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    if (!HasThreeLayers()) {
        BW_INTERNAL_ERROR("backgmng");
        return 0;
    }
    if (CPromptWnd* window = dynamic_cast<CPromptWnd*>(m_prompt)) {
        window->ShowLayers("background", 1);
        window->ShowLayers("template", 0);
        window->m_notifyParent = 0;
        window->m_releaseAfterRender = 0;
    }
    m_releaseRendererOnHide = 0;
    // Without its panel the page still shows its prompt.
    SetPanel(CreateSavePanel<CTextureDlg>(IDD_TEXTURE_PANEL, parent));
    return 1;
}

void CBackgroundManager::ActivateWithLayers()
{
    if (GetOperationsManager())
        ShowPromptLayers();
    if (m_panel && m_panel->GetSafeHwnd())
        m_panel->SetFocus();
    Activate(1);
}

bool CBackgroundManager::PassesKeyToPanel(const CKeyMessage& key)
{
    return key.m_modifier != VK_CONTROL && key.m_modifier != VK_MENU;
}

// For Enter (key 13, scan code 0x1C) this gives 0x001C0001: repeat count 1 in the low word, the
// scan code in bits 16 to 23.
LPARAM CBackgroundManager::KeyDownParam(int key)
{
    const UINT scanCode = ::MapVirtualKeyA((UINT)key, 0 /* MAPVK_VK_TO_VSC */) & 0xff;
    return (LPARAM)(1 | (scanCode << 16));
}

// The key is posted, so the panel gets it only after this call has returned; the base handles the
// same message in either case.
int CBackgroundManager::HandleMessage(CPanelMessage* message)
{
    if (message && message->GetKind() == 7 && m_panel && m_panel->GetSafeHwnd()) {
        const CKeyMessage* key = static_cast<const CKeyMessage*>(message);
        if (PassesKeyToPanel(*key))
            m_panel->PostMessage(WM_KEYDOWN, (WPARAM)key->m_key, KeyDownParam(key->m_key));
    }
    return CPromptPageManager::HandleMessage(message);
}
