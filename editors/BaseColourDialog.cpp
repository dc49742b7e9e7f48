/*
 * Lists the colours of the graphic being edited, shows the chosen one in a patch and writes a new
 * value back. BuildSchemeList gathers entries from the option record, or from a navigation bar's
 * states, into m_scheme, whose index doubles as the row in m_list. RefreshScheme rebuilds that
 * list and picks a row, LoadSelectedColour fetches the row's colour, and ApplySchemeColour stores
 * a changed one and notifies the operations manager. A colour taken from another style file comes
 * in through OnColourPropertyCommand and ends in ApplySchemeColour too. The last key and document
 * are kept in m_owner, so a selection outlasts a panel change.
 */
#include "editors/BaseColourDialog.h"

#include "document/ColourProperty.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "editors/ColourEditorsResource.h"
#include "editors/MenuServices.h"
#include "framework/win/DataExchange.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarButton.h"
#include "navbar/NavBarServices.h"
#include "panels/OffscreenPaint.h"
#include "panels/PanelServices.h"
#include "util/AppUtilServices.h"

#include <memory>

namespace {

const char kBaseColourDialogSource[] = "SCEditor";
// Command ids from here on name a colour by its offset: 2803 is colour 0, 2805 is colour 2.
const UINT kFirstCopiedColour = 2803;
const int kStateCount = 4;
// Entry sources 0 to 3 are the bar's states, 4 and 5 its two end caps, so code that indexes by
// state has to check the source first.
const int kFirstCapSource = 4;
// Every group of a style file except texture files, template and lists, size and
// constraints, HTML and menus, and the keep-background group: a colour copied from another
// style brings nothing else along.
const StyleChangeMask kCopiedStyleGroups = 0xFFBFBCF7;
// The kept render request of a colour change: the colours, for the navigation bar also whether
// the shadow, the menus or the background picture changed with them.
const DWORD kShadowChange = 0x82;
const DWORD kMenuChange = 0x103;
const DWORD kColourChange = 0x101;
// This bit is already set in 0x82 and 0x103, so adding it alters only a plain colour change: 0x101
// becomes 0x103.
const DWORD kBackgroundPictureChange = 0x2;

bool SameText(const CString& a, const CString& b)
{
    return a.CompareNoCase(b) == 0;
}

// The background picture of a record is dropped when the page background is recoloured: the
// picture would cover the colour.
bool DropBackgroundPicture(COptions& record)
{
    // The result tells the caller whether a picture was there at all, so the picture bit joins the
    // render request only when one was dropped.
    if (record.GetBackgroundImageFile().IsEmpty())
        return false;
    record.SetUserBitmap(0, 0, nullptr);
    record.SetCurrentTextureString(CString());
    record.ClearTextureFiles(LoadAppString(33098, "Background"));
    return true;
}

}  // namespace

// ---- CColourPatch ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColourPatch, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CreateChildOver(CWnd& child, CWnd* placeholder, UINT id)
{
    // The new window becomes a child of the placeholder itself, not its sibling, so it sits at 0,
    // 0 and the client rectangle's right and bottom are its full width and height. Without a
    // placeholder window nothing is created.
    if (!placeholder || !placeholder->GetSafeHwnd())
        return FALSE;
    RECT client;
    placeholder->GetClientRect(&client);
    return child.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                          placeholder->GetSafeHwnd(), (HMENU)(UINT_PTR)id);
}

// RDW_UPDATENOW has the window painted before the call returns, so a new colour is visible even
// while the caller goes on working. A window not yet created is skipped.
void RedrawWindowNow(CWnd& window)
{
    if (window.GetSafeHwnd())
        ::RedrawWindow(window.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CColourPatch::OnPaint()
{
    COffscreenPaint paint(m_hWnd);
    // The top byte of a COLORREF selects how Windows reads the value (palette index, palette
    // match), so it is masked off to get a plain RGB brush: 0x02FF0000 becomes 0x00FF0000.
    HBRUSH brush = ::CreateSolidBrush(m_colour & 0xFFFFFF);
    ::FillRect(paint.GetDC(), &paint.GetClient(), brush);
    ::DeleteObject(brush);
}

// ---- CBaseColourDialog ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CBaseColourDialog, COptionsDlg)

BEGIN_MESSAGE_MAP(CBaseColourDialog, COptionsDlg)
    ON_COMMAND_RANGE(2800, 3000, OnColourPropertyCommand)
END_MESSAGE_MAP()

CBaseColourDialog::CBaseColourDialog(UINT templateId, CColourEditorOwner* owner)
    : COptionsDlg(templateId, nullptr), m_selectedIndex(-1), m_owner(owner),
      m_listId(templateId == IDD_SCEDITOR ? IDC_SC_SCHEME_LIST : IDC_HSV_SCHEME_LIST)
{
}

CBaseColourDialog::~CBaseColourDialog()
{
    ClearScheme();
}

void CBaseColourDialog::DoDataExchange(CDataExchange* dx)
{
    COptionsDlg::DoDataExchange(dx);
    DDX_Control(dx, (int)m_listId, m_list);
}

// m_scheme holds owning raw pointers, so each entry is deleted before the vector is emptied. A
// pointer obtained from GetSelectedEntry is dead after this.
void CBaseColourDialog::ClearScheme()
{
    for (CColourSchemeEntry* entry : m_scheme)
        delete entry;
    m_scheme.clear();
}

void CBaseColourDialog::InternalError(int line)
{
    GetPanelServices().InternalError(line, kBaseColourDialogSource);
}

// A null result has two meanings, told apart by missing: false means the program is not in
// navigation-bar mode, which is normal, and true means it is but there is no bar, which
// GetEditedGraphic treats as an error.
CNavBar* CBaseColourDialog::EditedNavBar(bool* missing)
{
    *missing = false;
    if (!GetPanelServices().IsNavBarMode())
        return nullptr;
    CNavBar* bar = GetNavBarServices().GetNavBar();
    *missing = bar == nullptr;
    return bar;
}

// Both outputs are written even when the answer is false, so they may be used only after a true
// result. A null bar with a true result means an ordinary graphic. The operations manager is
// demanded only by callers that pass needManager.
bool CBaseColourDialog::GetEditedGraphic(bool needManager, COptions** record, CNavBar** bar)
{
    CPanelServices& services = GetPanelServices();
    *record = services.GetOptions();
    bool barMissing = false;
    *bar = EditedNavBar(&barMissing);
    if (!*record || (needManager && !services.GetOperationsManager()) || barMissing) {
        InternalError(__LINE__);
        return false;
    }
    return true;
}

// The list row is used directly as the index into m_scheme. This holds because BuildSchemeList
// erases the entries it does not list and adds rows in the same order; a list that sorted its rows
// would break it. No selection (-1) or a row beyond the entries gives null, which also covers the
// single "no colours" line.
CColourSchemeEntry* CBaseColourDialog::GetSelectedEntry()
{
    if (!m_list.GetSafeHwnd())
        return nullptr;
    const int selected = m_list.GetCurSel();
    return selected >= 0 && selected < (int)m_scheme.size() ? m_scheme[selected] : nullptr;
}

int CBaseColourDialog::OnActivatePanel()
{
    // The owner's key replaces this dialog's own, so a colour last chosen in another dialog with
    // the same owner is found again here.
    if (m_owner)
        m_selectedKey = m_owner->m_lastKey;
    return RefreshScheme();
}

int CBaseColourDialog::OnDeactivatePanel()
{
    COptions* record = GetPanelServices().GetOptions();
    if (!record) {
        InternalError(__LINE__);
        return COptionsDlg::OnDeactivatePanel();
    }
    m_selectedIndex = m_list.GetSafeHwnd() ? m_list.GetCurSel() : -1;
    // The key is remembered besides the row because a rebuilt list may hold other rows. With
    // nothing selected, the earlier key stays in force.
    if (const CColourSchemeEntry* entry = GetSelectedEntry())
        m_selectedKey = entry->key;
    if (m_owner) {
        m_owner->m_lastKey = m_selectedKey;
        // RefreshScheme compares this path with the current one and disregards the remembered row
        // when another document has been opened since.
        m_owner->m_lastDocument = record->GetStylePath();
    }
    return COptionsDlg::OnDeactivatePanel();
}

void CBaseColourDialog::ApplyToStyle()
{
    if (m_owner)
        m_selectedKey = m_owner->m_lastKey;
    RefreshScheme();
    ShowColour(m_patch.GetColour());
}

bool CBaseColourDialog::IsKindListed(int kind)
{
    COptions* record = GetPanelServices().GetOptions();
    if (!record) {
        InternalError(__LINE__);
        return false;
    }
    return !(record->GetGraphicType() == kGraphicPicture && kind == CColourSchemeEntry::kBackground);
}

// Returns the row whose key equals m_selectedKey, or -1 when there is none. It also returns -1
// when the graphic cannot be had; that check comes before anything is cleared, so the previous
// entries and rows then stay as they were.
int CBaseColourDialog::BuildSchemeList()
{
    COptions* current = nullptr;
    CNavBar* bar = nullptr;
    if (!GetEditedGraphic(true, &current, &bar))
        return -1;

    // The records scanned: the current one alone, or the bar's four states (the current state
    // first), then its end caps.
    struct Scanned {
        const COptions* record;
        int source;
        bool shown;
    };
    std::vector<Scanned> records;
    if (bar) {
        const int currentState = bar->GetCurrentState();
        // The current state's colours are those of the graphic being edited, and they are
        // listed even when the bar's layout word leaves every state disabled (a bar fresh
        // from the library): a page without a single colour would refuse to open.
        records.push_back({current, currentState, true});
        for (int state = 0; state < kStateCount; ++state)
            if (state != currentState)
                if (const COptions* record = bar->GetStateRecord(state))
                    records.push_back({record, state, bar->IsStateEnabled(state) != 0});
        // The caps' entries take part in the merging of equal keys below but are never placed in
        // the list themselves.
        if (bar->HasCaps()) {
            records.push_back({&bar->GetFirstCap()->GetRecord(), kFirstCapSource, true});
            records.push_back({&bar->GetSecondCap()->GetRecord(), kFirstCapSource + 1, true});
        }
    } else {
        records.push_back({current, 0, true});
    }

    if (m_list.GetSafeHwnd())
        m_list.ResetContent();
    ClearScheme();

    std::vector<std::unique_ptr<CColourSchemeEntry>> found;
    bool haveBackground = false;
    const bool themeKeys = current->GetGraphicType() == kGraphic3DHeading;
    for (const Scanned& scanned : records) {
        const COptions& record = *scanned.record;
        int textureA = -1, textureB = -1;
        bool showA = false, showB = false;
        // The texture colours are read from slot 1, so at least two textures are needed for that
        // slot to exist.
        const bool textured = record.GetNumberOfTextures() > 1;
        if (textured) {
            textureA = record.GetTextureColourAIndex(1);
            textureB = record.GetTextureColourBIndex(1);
            if (scanned.shown) {
                const CString fill = record.GetTextureFillType(1);
                // Colour A is offered for the fills "flat" and "contonebitmap", colour B only for
                // "contonebitmap". With any other fill, such as "Bitmap", both flags stay false
                // and the two texture colours are hidden.
                showA = SameText(fill, "flat") || SameText(fill, "contonebitmap");
                showB = SameText(fill, "contonebitmap");
            }
        }
        for (int i = 0; i < (int)record.GetColourCount(); ++i) {
            const int kind = record.GetColourKind(i);
            // The page background is listed once for the whole graphic. The current record is
            // scanned first, so its background is the one kept if it has one.
            if (kind == kColourKindBackground && haveBackground)
                continue;
            auto entry = std::make_unique<CColourSchemeEntry>();
            entry->displayName = record.GetColourQuestion(i);
            entry->key = record.GetColourStyleName(i);
            entry->index = i;
            entry->source = scanned.source;
            entry->kind = kind;
            entry->shown = record.IsColourNameShown(i) && scanned.shown;
            if (textured && kind == kColourKindTexture) {
                if (i == textureA)
                    entry->shown = entry->shown && showA;
                else if (i == textureB)
                    entry->shown = entry->shown && showB;
            }
            if (kind == kColourKindBackground) {
                haveBackground = true;
                entry->displayName = LoadAppString(IDS_PAGE_BACKGROUND, "Page background");
                // The background belongs to no single state: source 0 with primary set puts it
                // ahead of the states' own entries and keeps a state suffix off its line.
                entry->source = 0;
                entry->primary = 1;
            } else if (themeKeys) {
                // Colours of a 3D heading are identified by position instead of style name, so
                // colour 2 gets the key "themecolour2". The background keeps its own key.
                entry->key.Format("themecolour%d", i);
            }
            found.push_back(std::move(entry));
        }
    }

    // One entry for a colour that every state carries under one key: it edits all states.
    if (bar && bar->GetStateTemplateCount() > 1) {
        int enabledStates = 0;
        for (int state = 0; state < kStateCount; ++state)
            enabledStates += bar->IsStateEnabled(state) ? 1 : 0;
        // With two state templates and three or more enabled states, the first duplicate survives
        // as an entry of its own. If states 0 to 3 share a key and 0 is current, state 0's entry
        // absorbs those of 2 and 3 while state 1's stays.
        const bool keepFirstDuplicate = bar->GetStateTemplateCount() <= 2 && enabledStates >= 3;
        for (size_t i = 0; i < found.size(); ++i) {
            CColourSchemeEntry& entry = *found[i];
            std::vector<size_t> duplicates;
            for (size_t j = i + 1; j < found.size(); ++j)
                if (found[j]->shown && SameText(found[j]->key, entry.key))
                    duplicates.push_back(j);
            if (duplicates.empty())
                continue;
            entry.primary = 1;
            if (keepFirstDuplicate)
                duplicates.erase(duplicates.begin());
            // Working from the last duplicate to the first keeps the remaining positions in
            // duplicates valid, as erasing moves only later elements. The reference entry survives
            // the erasing because the vector holds pointers, not the entries themselves.
            for (size_t d = duplicates.size(); d-- > 0;) {
                const CColourSchemeEntry& duplicate = *found[duplicates[d]];
                // The merged entry ends up with the lowest source among those merged. With state 2
                // current and duplicates in 0 and 1, it first takes over state 1's name and index,
                // then state 0's.
                if (duplicate.source < entry.source) {
                    entry.displayName = duplicate.displayName;
                    entry.index = duplicate.index;
                    entry.source = duplicate.source;
                }
                if (duplicate.shown)
                    entry.shown = 1;
                found.erase(found.begin() + (std::ptrdiff_t)duplicates[d]);
            }
        }
    }

    // Only the current record decides whether a shadow entry exists, and a picture graphic never
    // gets one.
    if (current->IsShadowShown() && current->GetGraphicType() != kGraphicPicture) {
        auto shadow = std::make_unique<CColourSchemeEntry>();
        shadow->displayName = LoadAppString(IDS_SCHEME_SHADOW, "Shadow");
        shadow->key = shadow->displayName;
        shadow->kind = CColourSchemeEntry::kShadow;
        shadow->shown = 1;
        shadow->index = -1;  // the shadow colour is no colour property
        shadow->source = 0;
        found.push_back(std::move(shadow));
    }

    // Placement: the background first, then the entries grouped by state, those that stand
    // for all states ahead of a state's own.
    for (auto& owned : found) {
        CColourSchemeEntry* entry = owned.get();
        // Entries of the end caps remain owned by found and are freed with it; the others are
        // released to m_scheme, which owns them from then on.
        if (entry->source >= kFirstCapSource)
            continue;
        owned.release();
        if (m_scheme.empty()) {
            m_scheme.push_back(entry);
        } else if (entry->kind == CColourSchemeEntry::kBackground) {
            m_scheme.insert(m_scheme.begin(), entry);
        } else if (m_scheme.size() == 1) {
            m_scheme.push_back(entry);
        } else {
            auto at = m_scheme.begin();
            // The walk stops at the first entry that is not primary and either has a higher source
            // or must give way to a primary one. Given background, state 0, state 2, an entry of
            // state 1 goes before state 2, and a primary entry goes before state 0. Equal sources
            // keep their order.
            for (; at != m_scheme.end(); ++at)
                if (!(*at)->primary && ((*at)->source > entry->source || entry->primary))
                    break;
            m_scheme.insert(at, entry);
        }
    }

    if (bar && bar->HasMenus()) {
        static const struct {
            UINT id;
            const char* text;
        } menus[] = {{IDS_MENU_COLOUR, "Menu"},
                     {IDS_MENU_TEXT_COLOUR, "Menu Text"},
                     {IDS_MENU_OVER_COLOUR, "Menu (Over)"},
                     {IDS_MENU_TEXT_OVER_COLOUR, "Menu Text (Over)"},
                     {IDS_MENU_BORDER_COLOUR, "Menu border"}};
        // The border colour stands last in the table so that a count of 4 leaves it out when the
        // menus have no border. The row number becomes the index given to GetMenuColour and
        // SetMenuColour, so the table's order must not change.
        const int count = bar->GetMenuBorderWidth() > 0 ? 5 : 4;
        for (int i = 0; i < count; ++i) {
            auto* entry = new CColourSchemeEntry;
            entry->displayName = LoadAppString(menus[i].id, menus[i].text);
            entry->key = entry->displayName;
            entry->kind = CColourSchemeEntry::kMenu;
            entry->index = i;
            entry->shown = 1;
            entry->primary = 1;
            m_scheme.push_back(entry);
        }
    }

    static const struct {
        UINT id;
        const char* text;
    } suffixes[kStateCount] = {{IDS_STATE_OFF, " (Off)"},
                               {IDS_STATE_OVER, " (Over)"},
                               {IDS_STATE_CLICKED, " (Clicked)"},
                               {IDS_STATE_SELECTED, " (Selected)"}};
    int position = -1;
    for (size_t i = 0; i < m_scheme.size();) {
        CColourSchemeEntry* entry = m_scheme[i];
        // Unlisted entries are deleted here and i is not advanced, since the next entry moves into
        // the freed place. This keeps list rows and m_scheme indexes equal.
        if (!entry->shown || !IsKindListed(entry->kind)) {
            delete entry;
            m_scheme.erase(m_scheme.begin() + (std::ptrdiff_t)i);
            continue;
        }
        CString line = entry->displayName;
        // Only an entry that belongs to one state gets that state's suffix. The range check also
        // keeps the source within the four suffixes.
        if (bar && entry->kind != CColourSchemeEntry::kBackground && !entry->primary && entry->source >= 0 &&
            entry->source < kStateCount)
            line += LoadAppString(suffixes[entry->source].id, suffixes[entry->source].text);
        if (m_list.GetSafeHwnd())
            m_list.AddString(line);
        // An entry without a key (the page background may have none) is never the one
        // remembered: nothing was remembered.
        if (position < 0 && !m_selectedKey.IsEmpty() && SameText(entry->key, m_selectedKey))
            position = (int)i;
        ++i;
    }
    return position;
}

int CBaseColourDialog::RefreshScheme()
{
    COptions* record = GetPanelServices().GetOptions();
    if (!record) {
        InternalError(__LINE__);
        return 0;
    }
    int position = BuildSchemeList();
    if (!m_list.GetSafeHwnd())
        return 0;
    // The explanatory line is no entry, so the list is disabled to keep it from being chosen.
    if (m_scheme.empty()) {
        m_list.ResetContent();
        m_list.AddString(LoadAppString(IDS_NO_COLOURS, "  (no colours)"));
        m_list.EnableWindow(FALSE);
        ::RedrawWindow(m_list.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return 0;
    }
    m_list.EnableWindow(TRUE);
    // A key remembered from another document may match a colour here by chance, so the match is
    // discarded and the default row is used.
    if (m_owner && !SameText(m_owner->m_lastDocument, record->GetStylePath()))
        position = -1;
    // The default is the second row, because the page background, when listed, takes the first. A
    // list of one row falls back to row 0.
    if (position == -1)
        position = m_list.GetCount() > 1 ? 1 : 0;
    m_list.SetCurSel(position);
    return LoadSelectedColour();
}

int CBaseColourDialog::LoadSelectedColour()
{
    COptions* current = nullptr;
    CNavBar* bar = nullptr;
    if (!GetEditedGraphic(false, &current, &bar))
        return 0;
    CColourSchemeEntry* entry = GetSelectedEntry();
    if (!entry)
        return 0;
    COptions* record = current;
    // The colour is read from the record of the entry's own state without switching the bar to it.
    // If that state has no record, the current one is used.
    if (bar && entry->source != bar->GetCurrentState())
        if (COptions* state = bar->GetStateRecord(entry->source))
            record = state;
    COLORREF colour = 0;
    if (entry->kind == CColourSchemeEntry::kShadow) {
        colour = record->GetShadowColour();
    } else if (entry->kind == CColourSchemeEntry::kMenu) {
        if (!bar)
            return 0;
        colour = bar->GetMenuColour(entry->index);
    } else {
        if (!record->IsValidColourIndex(entry->index)) {
            InternalError(__LINE__);
            return 0;
        }
        record->SetCurrentColourIndex((unsigned)entry->index);
        colour = record->GetColourPropertyValue(entry->index);
    }
    m_patch.SetColour(colour);
    m_patch.RedrawNow();
    return 1;
}

int CBaseColourDialog::ApplySchemeColour(COLORREF colour, int final)
{
    COptions* record = nullptr;
    CNavBar* bar = nullptr;
    if (!GetEditedGraphic(true, &record, &bar))
        return 0;
    COperationsManager* manager = GetPanelServices().GetOperationsManager();
    CColourSchemeEntry* entry = GetSelectedEntry();
    if (!entry)
        return 1;

    // An entry of another state is edited in that state; one that stands for all states
    // spreads to the others.
    int previousState = -1;
    if (bar) {
        // The restoring call at the end needs the state that was current before the switch;
        // previousState stays -1 when no switch was needed, and the later steps test for that.
        if (entry->source < kStateCount && entry->source != bar->GetCurrentState()) {
            previousState = bar->GetCurrentState();
            bar->SetCurrentState(entry->source, 0, 1);
        }
        // Set on each call, in both directions, so that spreading armed for an earlier entry does
        // not carry over to a colour that belongs to one state.
        bar->SetColourSpreadingArmed(entry->primary != 0);
    }

    // Colours that are not final are rendered with quality setting 2, final ones with 0. The
    // setting goes back to 0 after the notifications.
    record->SetRenderQuality(final ? 0 : 2);
    record->SetModified();
    m_patch.SetColour(colour);
    m_patch.RedrawNow();

    DWORD mask;
    bool notified = false;
    // After a state switch the notifications carry 0 here; the call that restores the state then
    // passes 1 where the switching call passed 0.
    const int redraw = previousState < 0 ? 1 : 0;
    if (entry->kind == CColourSchemeEntry::kShadow) {
        record->SetShadowColour(colour);
        mask = kShadowChange;
    } else if (entry->kind == CColourSchemeEntry::kMenu && bar) {
        bar->SetMenuColour(entry->index, colour);
        mask = kMenuChange;
    } else {
        if (!record->IsValidColourIndex(entry->index)) {
            InternalError(__LINE__);
            // Leaving early must still put the bar back into the state the user was in.
            if (previousState >= 0)
                bar->SetCurrentState(previousState, 1, 1);
            return 0;
        }
        record->SetCurrentColourIndex((unsigned)entry->index);
        record->SetColourPropertyValue(entry->index, colour);
        mask = kColourChange;
    }
    if (entry->kind == CColourSchemeEntry::kBackground && DropBackgroundPicture(*record))
        mask |= kBackgroundPictureChange;
    manager->SetKeptRenderRequest(mask);
    // On a 3D heading, setting one of its own colours empties the file name of texture 1. The
    // background, the shadow and kind 4 leave that texture alone.
    if (record->GetGraphicType() == kGraphic3DHeading && entry->kind != CColourSchemeEntry::kBackground &&
        entry->kind != CColourSchemeEntry::kShadow && entry->kind != 4)
        record->SetTextureFileName(1, CString());

    if (entry->kind == CColourSchemeEntry::kShadow) {
        // The shadow colour is no colour property: a colour notification would name the
        // current colour property instead, so the shadow's own notification redraws it.
        manager->NotifyShadowChanged(record, redraw);
        notified = true;
    } else if (entry->kind == CColourSchemeEntry::kMenu) {
        if (record->IsValidColourIndex((int)record->GetCurrentColourIndex())) {
            manager->NotifyColourChanged(record, redraw, 0);
            notified = true;
        }
    }
    if (!notified)
        manager->NotifyColourChanged(record, redraw, entry->kind == CColourSchemeEntry::kBackground ? 1 : 0);

    record->SetRenderQuality(0);
    record->SetModified();
    if (bar) {
        // The previous state comes back before the menu colours are updated, so the update runs
        // with the user's state current.
        if (previousState >= 0)
            bar->SetCurrentState(previousState, 1, 1);
        bar->UpdateMenuColours();
    }
    return 1;
}

void CBaseColourDialog::OnColourPropertyCommand(UINT id)
{
    // The base class sees each id of the range first; ids 2800 to 2802 need nothing more.
    COptionsDlg::OnPropertyCommand(id);
    if (id < kFirstCopiedColour)
        return;
    CPanelServices& services = GetPanelServices();
    COptions* record = services.GetOptions();
    const CString styleFile = GetMenuServices().GetPropertiesStyleFile();
    if (!record || styleFile.IsEmpty() || !services.GetOperationsManager())
        return;
    CColourSchemeEntry* entry = GetSelectedEntry();
    if (!entry)
        return;

    // The style is loaded into a scratch copy of the record, so a file that fails to load leaves
    // the edited graphic untouched.
    std::unique_ptr<COptions> scratch(new COptions);
    record->CopyTo(*scratch, 0, kChangeAll);
    if (!scratch->LoadStyleFile(styleFile, kCopiedStyleGroups, -1, kLoadTemplateStyle))
        return;
    const unsigned k = id - kFirstCopiedColour;
    // Offsets past the last colour mean the shadow. With three colours in the loaded style, ids
    // 2803 to 2805 pick colours 0 to 2, and 2806 (k = 3) picks the shadow colour.
    const COLORREF value = k < scratch->GetColourCount() ? scratch->GetColourPropertyValue((int)k) : scratch->GetShadowColour();

    bool barMissing = false;
    CNavBar* bar = EditedNavBar(&barMissing);
    if (entry->kind != CColourSchemeEntry::kMenu) {
        // The shadow has no colour property, so its target is the colour count, one past the last
        // index. That fails the validity test below and leads to the SetShadowColour branches.
        const int target = entry->kind == CColourSchemeEntry::kShadow ? (int)record->GetColourCount() : entry->index;
        const bool sameState = !bar || entry->source == bar->GetCurrentState();
        if (record->IsValidColourIndex(target) && sameState) {
            // A background colour is held both as a colour property and as the record's background
            // colour, so both are written, and the picture that would cover it is dropped.
            if (record->GetColourKind(target) == kColourKindBackground) {
                DropBackgroundPicture(*record);
                record->SetTexReplacementFlag(1);
                record->SetBackgroundColour(value);
            }
            record->SetColourPropertyValue(target, value);
        } else if (bar) {
            // The entry belongs to another state, or is the shadow of a bar: the value goes
            // straight into that state's record, and an index this state does not have is ignored.
            if (COptions* state = bar->GetStateRecord(entry->source)) {
                if (entry->kind == CColourSchemeEntry::kShadow)
                    state->SetShadowColour(value);
                else if (state->IsValidColourIndex(target))
                    state->SetColourPropertyValue(target, value);
            }
        } else {
            record->SetShadowColour(value);
        }
    }
    ShowColour(value);
    // Passed as final, this stores the value once more through the normal path, which also sends
    // the notifications. For a menu colour it is the only place where the value is stored, as the
    // block above skips menus.
    ApplySchemeColour(value, 1);
}
