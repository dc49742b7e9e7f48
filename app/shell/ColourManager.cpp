/*
 * Runs a page that owns two colour editors and swaps them as its single panel. Create makes both
 * up front and hides them; SelectEditor then decides which one the base class shows and measures.
 * The constructor registers the page in a file-wide pointer, which the destructor clears.
 */
#include "app/shell/ColourManager.h"

#include "framework/win/Afxwin.h"

#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "editors/ColourEditorsResource.h"
#include "editors/HSVColourDlg.h"
#include "editors/SCEditor.h"

#include <new>

namespace {

CColourManager* g_colourPage = nullptr;

}  // namespace

CColourManager::CColourManager()
    : CPromptPageManager(*TraitsFor(9)), m_simpleEditor(nullptr), m_advancedEditor(nullptr), m_simpleShown(true)
{
    g_colourPage = this;
}

CColourManager::~CColourManager()
{
    // Cleared only while it still names this page: a page made later has taken the place over and
    // must stay registered.
    if (g_colourPage == this)
        g_colourPage = nullptr;
    // The editors are owned here, not through the panel field.
    m_panel = nullptr;
    for (CBaseColourDialog* editor : {static_cast<CBaseColourDialog*>(m_simpleEditor), static_cast<CBaseColourDialog*>(m_advancedEditor)}) {
        if (editor && editor->GetSafeHwnd())
            editor->DestroyWindow();
        delete editor;
    }
}

CColourManager* CColourManager::GetColourPage()
{
    return g_colourPage;
}

int CColourManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    if (!HasThreeLayers()) {
        BW_INTERNAL_ERROR("colmng");
        return 0;
    }
    if (!parent || !parent->GetSafeHwnd())
        return 1;  // a page without windows
    m_simpleEditor = new (std::nothrow) CSCEditor(this);
    m_advancedEditor = new (std::nothrow) CHSVColourDlg(this);
    // After a failure the editors already made stay in their fields, and the destructor destroys
    // their windows and frees them.
    if (!m_simpleEditor || !m_advancedEditor || !m_simpleEditor->Create(IDD_SCEDITOR, parent) ||
        !m_advancedEditor->Create(IDD_HSVCOLOUR, parent)) {
        BW_INTERNAL_ERROR("colmng");
        return 0;
    }
    m_simpleEditor->ShowWindow(SW_HIDE);
    m_advancedEditor->ShowWindow(SW_HIDE);
    // The simple editor comes first, in step with m_simpleShown, which starts as true.
    m_panel = m_simpleEditor;
    RecordPanelSize();
    return 1;
}

// The new panel must be set before its size is recorded and the page activated, since both work on
// m_panel. Choosing the editor already shown skips the Deactivate.
void CColourManager::SelectEditor(bool simple)
{
    m_simpleShown = simple;
    CWnd* next = simple ? static_cast<CWnd*>(m_simpleEditor) : static_cast<CWnd*>(m_advancedEditor);
    // The editor being left hides and hands its selection over before the other one shows.
    if (m_active && m_panel != next)
        Deactivate();
    m_panel = next;
    ShowPromptLayers();
    RecordPanelSize();
    Activate(1);
}
