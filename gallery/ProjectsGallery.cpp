/*
 * Adds a popup of project actions and a paged search view to the scrolling gallery. Type files
 * fill m_search, FilterSearchList picks the matches and empties the window, and ShowPage then
 * builds window items for one page of them. The split into pages is computed on demand from
 * measured items and the client size, and is kept until the list or the window size invalidates
 * it. Whenever the search list reports missing files or unknown sizes, the gallery asks for a
 * type-file check through a registry value.
 */
#include "gallery/ProjectsGallery.h"

#include <algorithm>
#include <new>

#include "gallery/GalleryScrollShared.h"
#include "gallery/GalleryServices.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "util/Registry.h"

IMPLEMENT_DYNAMIC(CProjectsGallery, CGalleryScroll)

namespace {

constexpr int kFirstActionCode = 64;
constexpr int kMessageNeedTemplateCd = 32985;
// The message box's own "OK" and "Cancel" labels.
constexpr UINT kLabelOk = 10020;
constexpr UINT kLabelCancel = 10021;
// Thumbnails of entries without a recorded size are laid out at the size photos have.
constexpr int kDefaultEntrySide = 80;

CString TemplatesFolderPath()
{
    CString folder = AppUtilServices().GetTemplatesFolder();
    CFileUtils::RemoveTrailingBackslash(folder);
    return folder;
}

// A project folder item: a folder of the user's own graphics.
bool IsProjectFolderItem(const CGalleryItem* item)
{
    // The folder bit is required in either case; after that the sub-kind or the folder's own path
    // is enough to mark a project. A null item is simply not one.
    return item && (item->m_kind & GALLERY_KIND_FOLDER) &&
           (item->m_subKind == GALLERY_SUBKIND_PROJECT_FOLDER || CFileUtils::IsProjectFolder(item->m_folder));
}

}  // namespace

CProjectsGallery::CProjectsGallery()
{
    m_actionPopup.CreatePopupMenu();
}

CProjectsGallery::~CProjectsGallery()
{
    // The page items are the window's: the base deletes them. The search entries go with the list.
    for (CMenuItem* entry : m_actions)
        delete entry;
    m_actions.clear();
    m_actionPopup.DestroyMenu();
}

BOOL CProjectsGallery::AddProjectMenuEntry(int code, const CString& text)
{
    if (code != GALLERY_ACTION_DELETE && static_cast<unsigned>(code) < static_cast<unsigned>(kFirstActionCode))
        return FALSE;
    CMenuItem* entry = new (std::nothrow) CMenuItem(code, text);
    if (!entry)
        return FALSE;
    m_actions.push_back(entry);
    // The popup is rebuilt from m_actions so that each line's command id stays its index plus the
    // first command, which OnMenuCommand relies on to turn an id back into an entry.
    m_actionPopup.DestroyMenu();
    m_actionPopup.CreatePopupMenu();
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        m_actionPopup.AppendMenu(MF_STRING, kGalleryFirstCommand + static_cast<UINT>(i), m_actions[i]->m_text);
    return TRUE;
}

void CProjectsGallery::OnContextMenu(CWnd* window, CPoint point)
{
    // A project folder under the mouse offers the project's own actions.
    CGalleryItem* hit = m_actions.empty() ? nullptr : ItemAtScreen(point);
    if (IsProjectFolderItem(hit)) {
        SetFocusItem(hit, true);
        m_menuTarget = hit;
        // Target and flag are set before the popup opens, because OnMenuCommand takes a command as
        // a project action only while both are set.
        m_popupPending = 1;
        TrackPopup(m_actionPopup, point);
        return;
    }
    // Cleared so that a command from the base's own menu is not mistaken for a project action.
    m_popupPending = 0;
    CGalleryScroll::OnContextMenu(window, point);
}

void CProjectsGallery::OnMenuCommand(UINT id)
{
    // ClearPage resets the target, so a popup command that arrives after the page has gone is
    // passed to the base instead of touching a deleted item.
    if (m_popupPending && m_menuTarget) {
        m_popupPending = 0;
        // The subtraction is unsigned and wraps for an id below the first command, hence the
        // separate test of the id. With ids starting at 1026, id 1027 gives position 1.
        const std::size_t position = id - kGalleryFirstCommand;
        if (id >= kGalleryFirstCommand && position < m_actions.size())
            PostNotify(m_menuTarget, m_actions[position]->m_code);
        return;
    }
    m_popupPending = 0;
    CGalleryScroll::OnMenuCommand(id);
}

// ---------------------------------------------------------------------------------------------
// The search list

void CProjectsGallery::RequestTypeFileCheck()
{
    if (m_checkRequested)
        return;
    // The request counts as made only once the key could be opened; after a failure the next call
    // tries again.
    if (HKEY startup = OpenStartupKey(nullptr)) {
        SetRegDWORD(startup, "CheckTWTFiles", 1);
        CloseRegKey(startup);
        m_checkRequested = true;
    }
}

void CProjectsGallery::LoadTypeFileTree(const CString& folder)
{
    m_search.LoadTypeFileTree(folder, TemplatesFolderPath());
    if (m_search.NeedsTypeFileCheck())
        RequestTypeFileCheck();
}

bool CProjectsGallery::LoadCdTypeFile(std::vector<CString>* added)
{
    const CString cd = GetGalleryServices().GetCdPath();
    if (cd.IsEmpty())
        return false;
    CString root = cd;
    CFileUtils::RemoveTrailingBackslash(root);
    // The medium's groups are compared with the local folder names that LoadTypeFileTree
    // collected, so the local tree has to be read before this.
    const bool any = m_search.LoadCdTypeFile(root + "\\" + gallery_shared::TemplatesFolderName(), added);
    SortSecondaryItems();
    return any;
}

bool CProjectsGallery::AddTypeFileEntry(const CString& name, const CString& folder, std::uint32_t flags,
                                        std::uint32_t size)
{
    const bool added = m_search.AddEntry(name, folder, flags, size, false);
    if (m_search.NeedsTypeFileCheck())
        RequestTypeFileCheck();
    return added;
}

void CProjectsGallery::SortSecondaryItems()
{
    m_search.Sort(gallery_shared::TemplatesFolderName());
}

bool CProjectsGallery::EnsureTemplateMedium()
{
    // One installed folder that is not a project is enough; a library holding only the user's
    // projects still needs the medium.
    for (const CString& name : m_search.GetLocalFolderNames())
        if (!CFileUtils::IsProjectFolder(name))
            return true;
    CGalleryServices& services = GetGalleryServices();
    const CString templatesName = gallery_shared::TemplatesFolderName();
    // Each round looks for the medium afresh, so a disc inserted while the message was showing is
    // found after it is confirmed. Declining the message is the only way out without a medium.
    for (;;) {
        const CString medium = services.FindTemplateMedium();
        if (!medium.IsEmpty() && CFileUtils::FolderExists(CFileUtils::WithBackslash(medium) + templatesName)) {
            // Recorded before returning, because LoadCdTypeFile takes its root from this path.
            services.SetCdPath(medium);
            return true;
        }
        if (!services.AskMessage(kMessageNeedTemplateCd, kLabelOk, kLabelCancel))
            return false;
    }
}

void CProjectsGallery::ClearPage()
{
    EndRename(false);
    ClearItems();
    SetSelectedItem(nullptr);
    SetFocusItem(nullptr, false);
    // The target points at a window item, which ClearItems has just removed; keeping it would
    // leave a dangling pointer for OnMenuCommand.
    m_menuTarget = nullptr;
}

void CProjectsGallery::FilterSearchList()
{
    ClearPage();
    // Filter drops local entries whose file is gone and raises the check flag as it does so, which
    // is why the flag is read after this call.
    m_search.Filter(m_searchTypeMask, m_excludeCd, [](const CString& path) { return CFileUtils::FileExists(path) != FALSE; });
    if (m_search.NeedsTypeFileCheck())
        RequestTypeFileCheck();
    if (m_search.GetMatches().empty())
        ShowNoMatchItem();
}

void CProjectsGallery::ShowNoMatchItem()
{
    // Made on first use and reused by later searches without a match.
    if (!m_noMatchItem) {
        m_noMatchItem = new (std::nothrow) CGalleryItem;
        if (!m_noMatchItem)
            return;
        m_noMatchItem->m_folder = AppUtilServices().GetRootPath() + "SysResources\\Graphics";
        m_noMatchItem->m_fileName = "NoMatch.qtw";
        // With all bits set, the item shares a bit with any non-zero type mask.
        m_noMatchItem->m_typeFlags = 0xFFFFFFFF;
        m_noMatchItem->m_kind = GALLERY_KIND_FILE;
        m_noMatchItem->m_subKind = GALLERY_SUBKIND_FILE;
        const CString thumbnail = m_noMatchItem->m_folder + "\\NoMatch.qgt";
        if (CFileUtils::FileExists(thumbnail))
            m_noMatchItem->SetPendingThumbnail(thumbnail, kDefaultEntrySide, kDefaultEntrySide);
    }
    // The same item is used again each time, so it must not enter the list twice.
    if (std::find(m_items.begin(), m_items.end(), m_noMatchItem) == m_items.end())
        m_items.push_back(m_noMatchItem);
}

// Makes a new window item as a copy of the entry's data; the caller owns it until AddItem takes
// it. Returns null when memory runs out.
CGalleryItem* CProjectsGallery::MakePageItem(const CSearchEntry& entry)
{
    CGalleryItem* item = new (std::nothrow) CGalleryItem;
    if (!item)
        return nullptr;
    item->m_folder = entry.folder;
    item->m_fileName = entry.name;
    item->m_kind = entry.kind;
    item->m_subKind = entry.subKind;
    item->m_typeFlags = entry.flags;
    item->m_cdEntry = entry.cdEntry;
    item->m_fileFound = entry.fileFound;
    if (m_viewFlags & GALLERY_VIEW_FILE_NAMES)
        item->m_label = entry.name;
    const int width = entry.thumbnailWidth > 0 ? entry.thumbnailWidth : kDefaultEntrySide;
    const int height = entry.thumbnailHeight > 0 ? entry.thumbnailHeight : kDefaultEntrySide;
    const CString base = entry.folder + "\\" + CFileUtils::RemoveExtension(entry.name);
    // For "sun.qtw" this is "sun.qgt" beside it if that exists, otherwise "sun.jpg", whose
    // existence is still unknown here.
    const CString thumbnail = CFileUtils::FileExists(base + ".qgt") ? base + ".qgt" : base + ".jpg";
    // A medium's entry gets its thumbnail path without that file having to be present. A local
    // entry without one gets an empty box, so the layout still reserves its room.
    if (entry.cdEntry || CFileUtils::FileExists(thumbnail))
        item->SetPendingThumbnail(thumbnail, width, height);
    else
        item->m_thumbnailBox = CRect(0, 0, width, height);
    return item;
}

// Builds a throwaway item the same way ShowPage builds the real ones and lets the base measure it,
// so the page split works with the sizes the window will use.
CSize CProjectsGallery::MeasureEntry(const CSearchEntry& entry)
{
    CGalleryItem* item = MakePageItem(entry);
    if (!item)
        return CSize(kDefaultEntrySide, kDefaultEntrySide);
    MeasureItem(item, -1, false);
    const CSize size(item->m_rect.Width(), item->m_rect.Height());
    delete item;
    return size;
}

int CProjectsGallery::GetPageCount()
{
    if (!m_search.HasPages() && !m_search.GetMatches().empty()) {
        // Without a window the client area stays 0 by 0, and the split then puts a single match on
        // each page.
        RECT client = {0, 0, 0, 0};
        if (GetSafeHwnd())
            GetClientRect(&client);
        m_search.ComputePages([this](const CSearchEntry& entry) { return MeasureEntry(entry); },
                              client.right - client.left, client.bottom - client.top);
    }
    return m_search.GetPageCount();
}

int CProjectsGallery::ShowPage(int page)
{
    // Has to come first: it computes the split that GetSelectedPage and GetPageRange read.
    if (GetPageCount() == 0)
        return -1;
    if (page < 0)
        page = m_search.GetSelectedPage();
    std::size_t first = 0, count = 0;
    // Checked before ClearPage, so a page number out of range leaves the current page standing.
    if (!m_search.GetPageRange(page, first, count))
        return -1;
    ClearPage();
    const CString remembered = m_search.GetRememberedFolder() + "\\" + m_search.GetRememberedName();
    CGalleryItem* selected = nullptr;
    for (std::size_t i = first; i < first + count; ++i) {
        CGalleryItem* item = MakePageItem(*m_search.GetMatches()[i]);
        // An entry whose style file cannot be read is shown marked (AddItem); only an item that
        // could not be made stays off the page.
        if (!item || !AddItem(item))
            continue;
        if (!m_search.GetRememberedName().IsEmpty() && item->GetPath().CompareNoCase(remembered) == 0)
            selected = item;
    }
    Relayout();
    ScrollToTop();
    if (selected)
        SetSelectedItem(selected);
    // The focus goes to the first item even when the remembered selection is further down the
    // page.
    if (!m_items.empty())
        SetFocusItem(m_items.front(), true);
    if (GetSafeHwnd())
        Invalidate();
    return page;
}

void CProjectsGallery::RememberSearchSelection(const CString& folder, const CString& fileName)
{
    // The list's copy decides which page ShowPage(-1) opens; the second call keeps the window's
    // own record in step.
    m_search.SetRememberedSelection(folder, fileName);
    SetRememberedSelection(folder, fileName);
}

bool CProjectsGallery::RemoveSearchEntry(const CString& folder, const CString& fileName)
{
    // The page shows copies: the window lets go of them before the entry goes.
    ClearPage();
    // The window stays empty afterwards, whether or not an entry was found, until ShowPage is
    // called again.
    return m_search.RemoveByName(folder, fileName);
}

int CProjectsGallery::AddCdFolderNames(const std::vector<CString>* names)
{
    if (!names)
        return 0;
    // The names go into two lists; GetCdFolderPaths builds its paths from the search list's own.
    GetCdFolderNames().insert(GetCdFolderNames().end(), names->begin(), names->end());
    return m_search.AddCdFolderNames(*names) ? 1 : 0;
}

int CProjectsGallery::GetCdFolderPaths(std::vector<CString>* paths)
{
    if (!paths)
        return 0;
    return m_search.GetCdFolderPaths(GetGalleryServices().GetCdPath(), gallery_shared::TemplatesFolderName(), *paths) ? 1 : 0;
}
