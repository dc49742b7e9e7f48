/*
 * Shows the template gallery in numbered pages, filtered by a mask built from seven group words.
 * The lists are loaded when the window is created, and the filter, layout and first page follow in
 * OnInitDialog. A change of filter or list goes through RefreshPages, which filters again, shows a
 * page and renews the page numbers, while the paging buttons, keys and page field move within the
 * filtered list. Clicks on items come back as gallery messages and apply a template or pass on a
 * style file. The sheets manager shares the selected location with the panel and may be null.
 */
#include "app/shell/SearchGalleryDlg.h"

#include <algorithm>

#include "app/services/AppCommandLineInfo.h"
#include "app/services/AppServices.h"
#include "app/shell/ApplyTemplateFile.h"
#include "app/DesignPagesResource.h"
#include "app/services/Errors.h"
#include "app/shell/MainWinManager.h"
#include "app/shell/SheetsManager.h"
#include "document/Options.h"
#include "editors/PropertiesMenu.h"
#include "framework/win/DataExchange.h"
#include "panels/PanelServices.h"
#include "panels/PanelsResource.h"
#include "util/AppUtilServices.h"

IMPLEMENT_DYNAMIC(CSearchGalleryDlg, COptionsDlg)

BEGIN_MESSAGE_MAP(CSearchGalleryDlg, COptionsDlg)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_SEARCH_PROJECTS, OnProjects)
    ON_BN_CLICKED(IDC_SEARCH_PREVIOUS, OnPreviousPage)
    ON_BN_CLICKED(IDC_SEARCH_NEXT, OnNextPage)
    ON_CONTROL(CBN_SELCHANGE, IDC_SEARCH_FILE_TYPE, OnFileTypeSelChange)
    ON_MESSAGE(WM_GALLERY_NOTIFY, OnGalleryNotify)
END_MESSAGE_MAP()

namespace {

// The seven groups of a type file's flag word, in order; the first is the location.
constexpr std::uint32_t kAllGroupWords[7] = {0x3000000, 0xB0007F, 0x400780, 0x3800, 0xC000, 0x30000, 0xC0000};
// Both bits also lie in the full type word 0xB0007F, so this narrows the type group rather than
// adding to it.
constexpr std::uint32_t kNavBarEntries = 0x300000;
constexpr int kLocationWord = 0;
constexpr int kTypeWord = 1;

// The value for any other type, 0x3000000, is the two single locations together, so an unknown
// filter hides nothing.
std::uint32_t LocationOfFilter(int type)
{
    return type == 1 ? 0x1000000u : type == 2 ? 0x2000000u : 0x3000000u;
}

int SelectionOfFilter(int type)
{
    return type == 1 ? 1 : type == 2 ? 2 : 0;
}

int WidthOf(CWnd* window)
{
    RECT rect = {0, 0, 0, 0};
    if (window)
        window->GetWindowRect(&rect);
    return rect.right - rect.left;
}

int HeightOf(CWnd* window)
{
    RECT rect = {0, 0, 0, 0};
    if (window)
        window->GetWindowRect(&rect);
    return rect.bottom - rect.top;
}

}  // namespace

CSearchGalleryDlg::CSearchGalleryDlg(CSheetsManager* sheets) : CSheetsSearchPanel(IDD_SEARCH_GALLERY, nullptr), m_sheets(sheets)
{
    ResetGroupWords();
}

CSearchGalleryDlg::~CSearchGalleryDlg() = default;

// Opens the six other groups fully but keeps a location already chosen; only an empty location
// word is filled. A caller that wants all locations must set that word itself first, as
// OnInitDialog does.
void CSearchGalleryDlg::ResetGroupWords()
{
    for (int i = 1; i < 7; ++i)
        m_groups[i] = kAllGroupWords[i];
    if (!m_groups[kLocationWord])
        m_groups[kLocationWord] = kAllGroupWords[kLocationWord];
}

// With every group open the mask is 0x3FFFFFF. With location 0x1000000 and the type word narrowed
// to 0x300000 it is 0x17FFF80, as the other five groups stay open.
std::uint32_t CSearchGalleryDlg::SearchMask() const
{
    std::uint32_t mask = 0;
    for (std::uint32_t word : m_groups)
        mask |= word;
    return mask;
}

void CSearchGalleryDlg::DoDataExchange(CDataExchange* dx)
{
    COptionsDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_SEARCH_FILE_TYPE, m_fileType);
}

int CSearchGalleryDlg::OnCreate(LPCREATESTRUCT)
{
    // Size messages that arrive before OnInitDialog has finished its setup must not lay out or
    // show pages; this flag holds them off.
    m_layoutReady = false;
    if (Default() == -1)
        return -1;
    RECT client;
    GetClientRect(&client);
    // The item popup's entries below are reachable only with the item menu flag.
    if (!m_gallery.Create(client, this, IDC_GALLERY_WINDOW, GALLERY_VIEW_ITEM_MENU))
        return -1;
    m_gallery.AddMenuEntry(GALLERY_ACTION_CREATE_STYLE, LoadAppString(32923, "C&reate Style"));
    m_gallery.AddMenuEntry(GALLERY_ACTION_TEMPLATE_DEFAULTS, LoadAppString(32924, "&Template Defaults"));
    m_gallery.SetOwnerFilled(true);
    m_gallery.SetTrackSelection(true);
    m_gallery.GetSearchList().Clear();
    m_gallery.LoadTypeFileTree(CString());
    if (!m_gallery.EnsureTemplateMedium())
        return -1;
    m_gallery.LoadCdTypeFile(nullptr);
    // Sorting comes last so that it covers the entries of both the type file tree and the CD file.
    m_gallery.SortSecondaryItems();
    return 0;
}

// Only the lists are renewed here; the filter is not applied, so a caller with visible pages must
// refresh them, as ReloadTypeFiles does.
void CSearchGalleryDlg::LoadSearchList()
{
    m_gallery.ClearPage();
    m_gallery.GetSearchList().Clear();
    m_gallery.LoadTypeFileTree(CString());
    m_gallery.LoadCdTypeFile(nullptr);
    m_gallery.SortSecondaryItems();
}

void CSearchGalleryDlg::ReloadTypeFiles()
{
    LoadSearchList();
    if (m_layoutReady)
        RefreshPages(true);
}

BOOL CSearchGalleryDlg::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    // The entries are added once, and their order matters: positions 1 and 2 are what the location
    // filter is chosen by.
    if (m_fileType.GetSafeHwnd() && m_fileType.SendMessage(CB_GETCOUNT) == 0) {
        m_fileType.AddString("All Files");
        m_fileType.AddString("Theme Sets");
        m_fileType.AddString("Project Files");
    }
    if (!GetOptions()) {
        GetPanelServices().InternalError(__LINE__, "SearchGalleryDlg.cpp");
        return FALSE;
    }
    m_groups[kLocationWord] = kAllGroupWords[kLocationWord];
    ResetGroupWords();
    if (m_fileType.GetSafeHwnd())
        m_fileType.SetCurSel(0);
    SetButtonIcon(this, IDC_SEARCH_PREVIOUS, IDI_PREVIOUS_ARROW);
    SetButtonIcon(this, IDC_SEARCH_NEXT, IDI_NEXT_ARROW);
    m_page = 0;
    m_pageCount = 0;
    m_layoutReady = true;
    m_groups[kTypeWord] = kAllGroupWords[kTypeWord];
    Layout();
    CWaitCursorGuard wait;
    RefreshPages(true);
    return TRUE;
}

void CSearchGalleryDlg::ApplyLocation()
{
    if (!m_sheets)
        return;
    const CSheetsLocation location = m_sheets->GetGalleryLocation();
    m_gallery.RememberSearchSelection(location.folder, location.fileName);
}

// Each showing starts from location 0x1000000 and the type that suits the current graphic. The
// list is filtered again only if the type or location changed or the CD is to be left out;
// otherwise the pages are just rebuilt from the list already filtered.
int CSearchGalleryDlg::OnActivatePanel()
{
    COptionsDlg::OnActivatePanel();
    if (!GetOptions()) {
        GetPanelServices().InternalError(__LINE__, "SearchGalleryDlg.cpp");
        return 0;
    }
    m_gallery.ScrollToTop();
    const std::uint32_t previousType = m_groups[kTypeWord];
    // A navigation bar is offered bar templates only: another kind would turn it into a single
    // graphic. The type word follows the graphic on every showing, whatever filter reset it.
    m_groups[kTypeWord] = EditsNavBar() ? kNavBarEntries : kAllGroupWords[kTypeWord];
    int leaveOutCd = 0;
    PromptForTemplateCD(&leaveOutCd);
    const bool locationChanged = m_groups[kLocationWord] != 0x1000000;
    if (locationChanged)
        m_groups[kLocationWord] = 0x1000000;
    ApplyLocation();
    RefreshPages(previousType != m_groups[kTypeWord] || locationChanged || leaveOutCd);
    if (m_gallery.GetSafeHwnd()) {
        m_gallery.SetFocus();
        m_gallery.ShowWindow(SW_SHOW);
    }
    return 1;
}

// Changes the mask without filtering or showing anything. The next refresh with reload replaces
// the gallery's mask by one built from all the group words, which then includes this type word.
void CSearchGalleryDlg::ShowStateVariants()
{
    m_groups[kTypeWord] = kNavBarEntries;
    m_gallery.SetSearchTypeMask(kNavBarEntries);
}

void CSearchGalleryDlg::SetFileTypeFilter(int type)
{
    m_groups[kLocationWord] = LocationOfFilter(type);
    // Selecting by code sends no selection change message, so OnFileTypeSelChange does not run and
    // the caller has to refresh the pages.
    if (m_fileType.GetSafeHwnd())
        m_fileType.SetCurSel(SelectionOfFilter(type));
    ResetGroupWords();
}

int CSearchGalleryDlg::RefreshPages(bool reload)
{
    m_page = 1;
    if (reload) {
        m_gallery.SetSearchTypeMask(SearchMask());
        m_gallery.FilterSearchList();
    } else {
        m_gallery.InvalidatePages();
    }
    // The gallery counts pages from 0 and m_page from 1: a result of 2 is shown as page 3. The
    // page count is read only after filtering, as the filter can change it.
    const int shown = m_gallery.ShowPage(-1);
    m_page = shown + 1;
    m_pageCount = m_gallery.GetPageCount();
    ShowPageNumbers();
    return 1;
}

void CSearchGalleryDlg::ShowPageNumbers()
{
    // The location line names what is under the pointer on this page, or nothing: never an entry
    // of a page, or a kind of graphic, shown before.
    m_gallery.UpdateHoverFromCursor();
    CString text;
    text.Format("%d", m_page);
    SetItemText(IDC_SEARCH_PAGE, text);
    text.Format("%d", m_pageCount);
    SetItemText(IDC_SEARCH_PAGE_COUNT, text);
    // On a single page, or with no pages at all, both buttons are off.
    EnableItem(IDC_SEARCH_PREVIOUS, m_page > 1);
    EnableItem(IDC_SEARCH_NEXT, m_page < m_pageCount);
}

// False means the CD was refused: its entries are now excluded and the pages rebuilt, so the
// caller must stop, because the page number it was about to use belongs to the old list.
bool CSearchGalleryDlg::CheckTemplateCd()
{
    int leaveOutCd = 0;
    if (PromptForTemplateCD(&leaveOutCd))
        return true;
    m_gallery.SetExcludeCd(true);
    RefreshPages(true);
    return false;
}

void CSearchGalleryDlg::OnPreviousPage()
{
    if (!CheckTemplateCd())
        return;
    // Needed beside the disabled button, as Ctrl+Page Up calls this method directly.
    if (m_page <= 1) {
        EnableItem(IDC_SEARCH_PREVIOUS, FALSE);
        return;
    }
    --m_page;
    m_gallery.ShowPage(m_page - 1);
    ShowPageNumbers();
}

void CSearchGalleryDlg::OnNextPage()
{
    if (!CheckTemplateCd())
        return;
    // Also stops Ctrl+Page Down on the last page and with an empty list, where the count is 0.
    if (m_page >= m_pageCount) {
        EnableItem(IDC_SEARCH_NEXT, FALSE);
        return;
    }
    ++m_page;
    m_gallery.ShowPage(m_page - 1);
    ShowPageNumbers();
}

void CSearchGalleryDlg::GoToPage(const CString& typed)
{
    if (!CheckTemplateCd())
        return;
    m_gallery.ScrollToTop();
    // With five pages, 12 becomes 5, and 0 or an empty field becomes 1. The lower limit must be
    // applied last: with no pages the first step gives 0 and the second brings it back to 1, and
    // no page is shown.
    int page = typed.IsEmpty() ? 1 : LeadingInteger(typed);
    page = std::min(page, m_pageCount);
    page = std::max(page, 1);
    m_page = page;
    if (m_pageCount > 0)
        m_gallery.ShowPage(m_page - 1);
    ShowPageNumbers();
    if (m_gallery.GetSafeHwnd())
        m_gallery.SetFocus();
}

BOOL CSearchGalleryDlg::PreTranslateMessage(MSG* msg)
{
    ForgetHoverOnLeave(m_gallery, *msg);
    CWnd* page = GetDlgItem(IDC_SEARCH_PAGE);
    // Enter is taken only when released in the page field itself; in other controls it goes on to
    // the base.
    if (msg->message == WM_KEYUP && msg->wParam == VK_RETURN && page && msg->hwnd == page->GetSafeHwnd()) {
        GoToPage(GetItemText(IDC_SEARCH_PAGE));
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && GetPanelServices().IsControlHeld()) {
        if (msg->wParam == VK_PRIOR) {
            OnPreviousPage();
            return TRUE;
        }
        if (msg->wParam == VK_NEXT) {
            OnNextPage();
            return TRUE;
        }
    }
    return COptionsDlg::PreTranslateMessage(msg);
}

void CSearchGalleryDlg::OnFileTypeSelChange()
{
    const int selection = m_fileType.GetCurSel();
    // No selection (-1) falls to the last case and offers both locations.
    m_groups[kLocationWord] = selection == 1 ? 0x1000000u : selection == 2 ? 0x2000000u : 0x3000000u;
    ApplyLocation();
    RefreshPages(true);
}

// The message hands over the item: past the null check every path leads to the delete at the end,
// so an early return added here would leak it.
LRESULT CSearchGalleryDlg::OnGalleryNotify(WPARAM wParam, LPARAM lParam)
{
    CGalleryItem* item = reinterpret_cast<CGalleryItem*>(wParam);
    const int action = static_cast<int>(lParam);
    if (!item)
        return 1;
    if (item->m_kind == GALLERY_KIND_TEMPLATE || item->m_kind == GALLERY_KIND_PROJECT_ENTRY) {
        const CString path = item->m_folder + "\\" + item->m_fileName;
        if (action == GALLERY_ACTION_CLICK || action == GALLERY_ACTION_TEMPLATE_DEFAULTS) {
            const bool keepSize = action == GALLERY_ACTION_TEMPLATE_DEFAULTS;
            // The two masks differ in one bit, 0x400000, which is left out to keep the size; both
            // leave out 0x1000000. Inside an editor the export part is dropped as well.
            StyleChangeMask mask = keepSize ? 0xFEBFFFFFu : 0xFEFFFFFFu;
            if (IsHostedByEditor())
                mask &= ~static_cast<StyleChangeMask>(kChangeExport);
            {
                CWaitCursorGuard wait;
                int leaveOutCd = 0;
                // Refusing the CD leaves the graphic unchanged and takes the CD entries out of the
                // pages, yet the clicked location is still remembered below.
                if (item->m_cdEntry && !PromptForTemplateCD(&leaveOutCd)) {
                    m_gallery.SetExcludeCd(true);
                    RefreshPages(true);
                } else {
                    ApplyTemplateWithMask(path, keepSize, mask);
                    if (m_sheets)
                        m_sheets->Relayout();
                }
            }
            if (m_sheets) {
                CSheetsLocation location{item->m_folder, item->m_fileName};
                m_sheets->SetGalleryLocation(&location);
            }
        } else if (action == GALLERY_ACTION_CREATE_STYLE) {
            if (CPropertiesMenu* menu = GetPropertiesMenu())
                menu->SetStyleFile(path);
        }
    }
    delete item;
    return 1;
}

// The selected entry is passed to the sheets manager before the mode changes, so that the projects
// side can start from it. The last step runs only when the owner is the main window manager.
void CSearchGalleryDlg::OnProjects()
{
    if (!m_sheets)
        return;
    if (CGalleryItem* selected = m_gallery.GetSelectedItem()) {
        CSheetsLocation location{selected->m_folder, selected->m_fileName};
        m_sheets->SetGalleryLocation(&location);
    }
    m_sheets->SetMode(0, 2);
    if (CSheetsFolderPanel* folder = m_sheets->GetFolderPanel())
        folder->NavigateTo(GetTemplatesFolder(false, true, false));
    if (CMainWinManager* main = dynamic_cast<CMainWinManager*>(m_sheets->GetOwner())) {
        m_sheets->ActivateGallery(false);
        main->GoHome();
    }
}

// Text that is empty or cannot be parsed is ignored. A new entry is sorted in before the refresh,
// so it appears at its place if the current filter lets it through.
void CSearchGalleryDlg::InsertItem(const CString& text)
{
    SearchInsertText entry;
    if (text.IsEmpty() || !ParseSearchInsertText(text, entry))
        return;
    m_gallery.AddTypeFileEntry(entry.name, entry.folder, entry.flags, entry.packedSize);
    m_gallery.SortSecondaryItems();
    RefreshPages(true);
}

// Takes no folder: it applies the mask already set and sorts. The page shown and its numbers are
// not renewed here.
void CSearchGalleryDlg::SetRootFolder()
{
    m_gallery.FilterSearchList();
    m_gallery.SortSecondaryItems();
}

void CSearchGalleryDlg::RemoveDeletedItem(const CString& folder, const CString& fileName)
{
    m_gallery.RemoveSearchEntry(folder, fileName);
    RefreshPages(true);
}

int CSearchGalleryDlg::GetCdFolderPaths(std::vector<CString>* paths)
{
    return m_gallery.GetCdFolderPaths(paths);
}

CString CSearchGalleryDlg::GetFirstTemplate(unsigned mask)
{
    return m_gallery.GetFirstSecondaryItemPath(mask);
}

// A new size leaves the filter as it was, so the pages are rebuilt without filtering the list
// again.
void CSearchGalleryDlg::OnSize(UINT, int, int)
{
    Default();
    if (m_layoutReady) {
        Layout();
        RefreshPages(false);
    }
}

void CSearchGalleryDlg::Layout()
{
    CWnd* projects = GetDlgItem(IDC_SEARCH_PROJECTS);
    CWnd* next = GetDlgItem(IDC_SEARCH_NEXT);
    CWnd* previous = GetDlgItem(IDC_SEARCH_PREVIOUS);
    CWnd* count = GetDlgItem(IDC_SEARCH_PAGE_COUNT);
    CWnd* of = GetDlgItem(IDC_SEARCH_OF);
    CWnd* page = GetDlgItem(IDC_SEARCH_PAGE);
    CWnd* pageLabel = GetDlgItem(IDC_SEARCH_PAGE_LABEL);
    CWnd* folder = GetDlgItem(IDC_SEARCH_FOLDER);
    // The positions depend on one another, so if one control is missing nothing is moved, the
    // gallery included.
    if (!projects || !next || !previous || !count || !of || !page || !pageLabel || !folder)
        return;
    RECT client;
    GetClientRect(&client);
    const int topRow = std::max({HeightOf(projects), HeightOf(next), HeightOf(page)});
    // Keeps each control's own height and turns a negative width, which a narrow panel can
    // produce, into 0.
    auto place = [](CWnd* window, int x, int y, int width) {
        window->SetWindowPos((HWND)nullptr, x, y, std::max(width, 0), HeightOf(window), SWP_NOZORDER);
    };
    place(projects, 5, 5, WidthOf(projects));
    // The paging controls are set from the right edge leftwards, each starting from the x of the
    // one before. In a client 600 wide with both buttons 20 wide, next lands at 575 and previous
    // at 552; a count 24 wide then lands at 527.
    int x = client.right - 5 - WidthOf(next);
    place(next, x, 5, WidthOf(next));
    x -= 3 + WidthOf(previous);
    place(previous, x, 5, WidthOf(previous));
    x -= 1 + WidthOf(count);
    place(count, x, 7, WidthOf(count));
    x -= 1 + WidthOf(of);
    place(of, x, 7, WidthOf(of));
    x -= 1 + WidthOf(page);
    place(page, x, 8, WidthOf(page));
    const int projectsRight = 5 + WidthOf(projects);
    int labelWidth = WidthOf(pageLabel);
    int labelLeft = x - 5 - labelWidth;
    if (labelLeft <= projectsRight + 12) {
        labelWidth = 0;
        labelLeft = x - 5;
    }
    place(pageLabel, labelLeft, 7, labelWidth);
    // The folder line takes what is left between the projects button and the page label. With the
    // button ending at 75 and the label at 426 it starts at 87 and is 319 wide.
    place(folder, projectsRight + 12, 5, labelLeft - 20 - (projectsRight + 12));
    // The gallery starts 2 pixels below the tallest control of the row, which begins at 5, and
    // keeps 3 pixels free at the sides and bottom.
    if (m_gallery.GetSafeHwnd())
        m_gallery.SetWindowPos((HWND)nullptr, client.left + 3, topRow + 7, client.right - client.left - 6,
                               std::max(0, static_cast<int>(client.bottom) - 3 - (topRow + 7)), SWP_NOZORDER);
}
