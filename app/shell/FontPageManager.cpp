/*
 * Builds two text panels together and shows one at a time, with the base's m_panel naming the
 * current one. Create makes both hidden and picks the current one from the record's preference;
 * ShowAdvanced and ShowSimple both go through Switch, which swaps the panels and writes the choice
 * back to the record. A message of kind 6 changes the record's first story text, and other
 * messages go on to the base. The panels are owned here, so m_panel must be cleared before they
 * are deleted.
 */
#include "app/shell/FontPageManager.h"

#include "app/services/AppServices.h"
#include "app/shell/WidgetsDlg.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "editors/SizeTextResource.h"
#include "panels/PanelMessage.h"

#include <new>

namespace {
// The longest text a text message may set: a heading, not a document.
const int kLongestMessageText = 64;
}  // namespace

CFontPageManager::CFontPageManager() : CPromptPageManager(*TraitsFor(7)), m_simple(nullptr), m_advanced(nullptr) {}

CFontPageManager::~CFontPageManager()
{
    DestroyPanels();
}

void CFontPageManager::DestroyPanels()
{
    // The base destroys its current panel: it is one of these two, deleted here.
    m_panel = nullptr;
    // Either pointer may be null, as when Create got only one of its two allocations.
    for (CTextDlg* panel : {static_cast<CTextDlg*>(m_advanced), m_simple}) {
        if (panel && panel->GetSafeHwnd())
            panel->DestroyWindow();
        delete panel;
    }
    m_advanced = nullptr;
    m_simple = nullptr;
}

int CFontPageManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel)
{
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    // A repeated Create drops the earlier pair first; overwriting the pointers would leak it.
    DestroyPanels();
    m_simple = new (std::nothrow) CTextDlg(this);
    m_advanced = new (std::nothrow) CTextDlgAdvanced(this);
    if (!m_simple || !m_advanced) {
        DestroyPanels();
        return 0;
    }
    CWnd* mainDialog = GetMainDialog();
    // The panel objects stay here but m_panel is still null, so Switch returns 0.
    if (!mainDialog || !mainDialog->GetSafeHwnd())
        return 1;  // no main window to put the panels in: a page without windows
    if (!m_simple->Create(IDD_TEXT_PANEL, mainDialog) || !m_advanced->Create(IDD_TEXT_ADVANCED, mainDialog)) {
        DestroyPanels();
        return 0;
    }
    m_simple->ShowWindow(SW_HIDE);
    m_advanced->ShowWindow(SW_HIDE);
    COptions* record = GetOptions();
    // Preference 0 means the advanced panel; another value, or no record, gives the simple one.
    m_panel = record && record->GetTextDlgPref() == 0 ? static_cast<CWnd*>(m_advanced) : m_simple;
    RecordPanelSize();
    return 1;
}

int CFontPageManager::Switch(CTextDlg* from, CTextDlg* to, int preference)
{
    // Asking for the panel that is already current returns 0 and leaves the record unmodified.
    if (!m_simple || !m_advanced || m_panel != from || !to->GetSafeHwnd())
        return 0;
    m_panel = to;
    if (COptions* record = GetOptions()) {
        record->SetTextDlgPref(preference);
        record->SetModified(true);
    }
    from->ShowWindow(SW_HIDE);
    RECT area;
    GetRects(nullptr, &area, nullptr);
    RecordPanelSize();
    // The new panel is activated and placed while still hidden, and shown only once it is in
    // position.
    to->OnActivatePanel();
    PlaceDialog(&area, 0, 1);
    PaintBackground();
    to->ShowWindow(SW_SHOWNORMAL);
    ::RedrawWindow(to->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    to->SetInitialFocus();
    return 1;
}

int CFontPageManager::ShowAdvanced() { return Switch(m_simple, m_advanced, 0); }

int CFontPageManager::ShowSimple() { return Switch(m_advanced, m_simple, 1); }

void CFontPageManager::RefreshFontLists()
{
    if (m_advanced)
        m_advanced->RefreshFontList();
    if (m_simple)
        m_simple->RefreshFontList();
}

int CFontPageManager::HandleMessage(CPanelMessage* message)
{
    if (message && message->GetKind() == 6)
        return OnTextMessage(message);
    return CPromptPageManager::HandleMessage(message);
}

int CFontPageManager::OnTextMessage(CPanelMessage* message)
{
    COptions* record = GetOptions();
    COperationsManager* operations = GetOperationsManager();
    if (!message || message->GetKind() != 6 || !record)
        return 0;
    // The cut comes before the comparison: a 70-character text is compared by its first 64, so
    // sending it twice changes the record once.
    const CString text = static_cast<const CTextMessage*>(message)->m_text.Left(kLongestMessageText);
    if (record->GetStoryText(0) == text)
        return 1;
    record->SetStoryText(text, 0);
    record->SetModified();
    if (operations)
        operations->NotifyTextChanged(record, 1, -1);
    return 1;
}
