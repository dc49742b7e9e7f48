// The folder gallery's commands: its popups, the notifications it posts to its host, and the
// deletions and new folder its popups offer.
#include "gallery/GalleryScroll.h"

#include <new>
#include <vector>

#include "gallery/GalleryResource.h"
#include "gallery/GalleryScrollShared.h"
#include "gallery/GalleryServices.h"
#include "gallery/GalleryTypeFile.h"
#include "gallery/ProjectFolders.h"
#include "panels/PanelMessage.h"
#include "util/AppUtilServices.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"

using namespace gallery_shared;

// Turns right clicks on the gallery into popups and the chosen commands into actions.
// OnContextMenu records the clicked item in m_menuTarget and opens a popup, and OnMenuCommand
// later reads that pointer, where null means the empty background and so the shown folder itself.
// Some command ids are carried out here; the rest are turned back into a position in m_itemEntries
// or m_folderEntries, whose code is posted to the parent window with a copy of the item. Whatever
// removes an item must therefore clear m_menuTarget, and the entry lists must keep the order of
// their menus.
CString MakeFreeFolderName(const CString& parent, const char* base)
{
    CString folder = parent + "\\" + base;
    // A file of that name blocks it as much as a folder does. The number is always put on the
    // plain base: with "NewFolder" and "NewFolder1" present, n = 1 gives a taken name and n = 2
    // returns "NewFolder2". Nothing reserves the name, so it is free only at the time of the test.
    for (int n = 1; CFileUtils::FolderExists(folder) || CFileUtils::FileExists(folder); ++n) {
        CString numbered;
        numbered.Format("%s%d", base, n);
        folder = parent + "\\" + numbered;
    }
    return folder;
}

// ---------------------------------------------------------------------------------------------
// Menus and notifications

BOOL CGalleryScroll::AddMenuEntry(int code, const CString& text)
{
    // The cast makes a negative code a large number, which passes the test. Codes below 64 are
    // refused except for the two named actions. Duplicates are not looked for.
    const unsigned value = static_cast<unsigned>(code);
    if (value != GALLERY_ACTION_DELETE && value != GALLERY_ACTION_RENAME && value < 64)
        return FALSE;
    m_itemEntries.push_back(new CMenuItem(code, text));
    RebuildItemMenu();
    return TRUE;
}

// Works as AddMenuEntry does, but GALLERY_ACTION_RENAME gets no exemption from the limit of 64.
BOOL CGalleryScroll::AddFolderMenuEntry(int code, const CString& text)
{
    const unsigned value = static_cast<unsigned>(code);
    if (value != GALLERY_ACTION_DELETE && value < 64)
        return FALSE;
    m_folderEntries.push_back(new CMenuItem(code, text));
    RebuildFolderMenu();
    return TRUE;
}

// Removes the first entry with that code and returns at once, because the erase has made the
// iterator invalid. The rebuild renumbers the entries that followed it.
BOOL CGalleryScroll::RemoveFolderMenuEntry(int code)
{
    for (auto it = m_folderEntries.begin(); it != m_folderEntries.end(); ++it)
        if ((*it)->m_code == code) {
            delete *it;
            m_folderEntries.erase(it);
            RebuildFolderMenu();
            return TRUE;
        }
    return FALSE;
}

BOOL CGalleryScroll::HasFolderMenuEntry(int code) const
{
    for (const CMenuItem* entry : m_folderEntries)
        if (entry->m_code == code)
            return TRUE;
    return FALSE;
}

namespace {

// Command ids are handed out by position: the first entry gets kGalleryFirstCommand, the third
// kGalleryFirstCommand + 2. OnMenuCommand relies on this to find the entry again. Building the
// menu anew also drops any greying done on the old one.
void RebuildMenu(CMenu& menu, const std::vector<CMenuItem*>& entries)
{
    menu.DestroyMenu();
    menu.CreatePopupMenu();
    UINT id = kGalleryFirstCommand;
    for (const CMenuItem* entry : entries)
        menu.AppendMenu(MF_STRING, id++, entry->m_text);
}

}  // namespace

void CGalleryScroll::RebuildItemMenu() { RebuildMenu(m_itemMenu, m_itemEntries); }

void CGalleryScroll::RebuildFolderMenu() { RebuildMenu(m_folderMenu, m_folderEntries); }

// Can be called again at any time: each entry is added only when absent and removed only when
// present. 1028 and 1030 are codes in m_folderEntries, while 1029 is a command id placed directly
// in the background menu.
void CGalleryScroll::UpdateFolderMenus()
{
    if (!(m_viewFlags & GALLERY_VIEW_FOLDER_COMMANDS))
        return;
    const bool noFolders = m_folder.IsEmpty() || CFileUtils::IsNetworkMachinePath(m_folder);
    // GetMenuState answers -1 for a command the menu does not have, which makes it a test for
    // presence.
    const bool hasNewFolder = m_backgroundMenu.GetMenuState(1029, MF_BYCOMMAND) != static_cast<UINT>(-1);
    if (noFolders) {
        RemoveFolderMenuEntry(1028);
        RemoveFolderMenuEntry(1030);
        if (hasNewFolder)
            ::DeleteMenu(m_backgroundMenu, 1029, MF_BYCOMMAND);
    } else {
        if (!HasFolderMenuEntry(1028))
            AddFolderMenuEntry(1028, LoadAppString(32974, "&Delete Folder"));
        if (!HasFolderMenuEntry(1030))
            AddFolderMenuEntry(1030, LoadAppString(32975, "Rena&me Folder"));
        if (!hasNewFolder)
            m_backgroundMenu.AppendMenu(MF_STRING, 1029, LoadAppString(32973, "&New Folder"));
    }
    // When the entry was deleted above, this call finds nothing and changes nothing.
    m_backgroundMenu.EnableMenuItem(1029, MF_BYCOMMAND | (m_folderFilter == 7 ? MF_ENABLED : MF_GRAYED));
}

// Fills copy with what a receiver needs to identify and place the item, without its picture.
// Fields not listed here, such as m_subKind and the pending path, keep the values the reset gave
// them, so a receiver reads 0 for m_subKind whatever the item had.
void CGalleryScroll::CopyItemForNotify(const CGalleryItem* item, CGalleryItem* copy)
{
    if (!item || !copy)
        return;
    copy->Assign(nullptr, false);
    copy->m_folder = item->m_folder;
    copy->m_fileName = item->m_fileName;
    copy->m_rect = item->m_rect;
    copy->m_thumbnailX = item->m_thumbnailX;
    copy->m_thumbnailY = item->m_thumbnailY;
    copy->m_labelX = item->m_labelX;
    copy->m_labelY = item->m_labelY;
    copy->m_kind = item->m_kind;
    copy->m_label = item->m_label;
    copy->m_row = item->m_row;
    copy->m_typeFlags = item->m_typeFlags;
    // Harmless beside the null thumbnail set below: even an owning copy then has nothing to
    // delete.
    copy->m_ownsThumbnail = item->m_ownsThumbnail;
    copy->m_cdEntry = item->m_cdEntry;
    copy->m_sender = this;
    copy->m_thumbnail = nullptr;
}

// The message is handled only after this returns, when the item may already be deleted, so the
// parent gets a copy of its own. A successful post hands the copy over to the receiver, which has
// to delete it.
void CGalleryScroll::PostNotify(const CGalleryItem* item, int action)
{
    CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
    if (!item || !parent)
        return;
    CGalleryItem* copy = new (std::nothrow) CGalleryItem;
    if (!copy)
        return;
    CopyItemForNotify(item, copy);
    // A failed post has no receiver, so the copy is still ours to delete.
    if (!parent->PostMessage(WM_GALLERY_NOTIFY, reinterpret_cast<WPARAM>(copy), static_cast<LPARAM>(action)))
        delete copy;
}

// The gallery is the popup's owner, so the chosen command comes back to this window.
void CGalleryScroll::TrackPopup(CMenu& menu, CPoint screenPoint)
{
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, this);
}

void CGalleryScroll::OnContextMenu(CWnd*, CPoint point)
{
    // Cleared first, so that a command from the background popup cannot act on the item of an
    // earlier click.
    m_menuTarget = nullptr;
    CGalleryItem* hit = ItemAtScreen(point);
    if (hit) {
        SetFocusItem(hit, true);
        EnsureFocusVisible(false);
    }
    if ((m_viewFlags & GALLERY_VIEW_FOLDER_MENU) && hit && (hit->m_kind & kGalleryKindOpensLocation)) {
        m_menuTarget = hit;
        TrackPopup(m_folderMenu, point);
    } else if ((m_viewFlags & GALLERY_VIEW_ITEM_MENU) && hit && (hit->m_kind & kGalleryKindHasItemMenu)) {
        if (m_ownerFilled && m_itemEntries.size() == 3)
            ::DeleteMenu(m_itemMenu, 0, MF_BYPOSITION);
        m_menuTarget = hit;
        TrackPopup(m_itemMenu, point);
    } else if ((m_viewFlags & GALLERY_VIEW_FOLDER_COMMANDS) && !hit) {
        if (!m_ownerFilled)
            TrackPopup(m_backgroundMenu, point);
    } else if ((m_viewFlags & GALLERY_VIEW_FOLDER_COMMANDS) && hit && (hit->m_kind & 8) && !(hit->m_kind & 0x20)) {
        m_menuTarget = hit;
        const DWORD attributes = ::GetFileAttributesA(hit->m_folder);
        const CString marker = "\\" + TemplatesFolderName();
        // A failed query returns all bits set, which would also look read-only, so it is ruled out
        // before the bit is tested.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            m_folderMenu.EnableMenuItem(1027, MF_BYCOMMAND | MF_GRAYED);
            m_folderMenu.EnableMenuItem(1028, MF_BYCOMMAND | MF_GRAYED);
        } else if ((hit->m_subKind == GALLERY_SUBKIND_TEMPLATE_FOLDER || hit->m_subKind == GALLERY_SUBKIND_SYSTEM_FOLDER) &&
                   ContainsNoCase(hit->m_folder.Mid(1), marker)) {
            m_folderMenu.EnableMenuItem(1028, MF_BYCOMMAND | MF_GRAYED);
            m_folderMenu.EnableMenuItem(1029, MF_BYCOMMAND | MF_GRAYED);
        } else {
            // Menu states last from one popup to the next, so the greying of 1027 and 1028 for an
            // earlier folder has to be undone here.
            m_folderMenu.EnableMenuItem(1027, MF_BYCOMMAND | MF_ENABLED);
            m_folderMenu.EnableMenuItem(1028, MF_BYCOMMAND | MF_ENABLED);
        }
        TrackPopup(m_folderMenu, point);
    } else {
        m_itemMenu.EnableMenuItem(1026, MF_BYCOMMAND | ((m_viewFlags & GALLERY_VIEW_EDIT_IN_PLACE) ? MF_ENABLED : MF_GRAYED));
    }
}

void CGalleryScroll::OnMenuCommand(UINT id)
{
    CGalleryServices& services = GetGalleryServices();
    CGalleryItem* target = m_menuTarget;
    if (!target) {
        if (!(m_viewFlags & GALLERY_VIEW_FOLDER_COMMANDS))
            return;
        if (id == 1026)
            services.ShellExecute(m_folder, "explore");
        else if (id == 1027)
            services.ShellExecute(m_folder, "open");
        else if (id == 1029)
            NewFolder();
        return;
    }
    // A file or template must match its kind exactly, while a folder is known by its bit alone and
    // may carry others.
    const bool fileLike = target->m_kind == GALLERY_KIND_FILE || target->m_kind == GALLERY_KIND_TEMPLATE;
    const bool folder = (target->m_kind & GALLERY_KIND_FOLDER) != 0;
    const bool editInPlace = (m_viewFlags & GALLERY_VIEW_EDIT_IN_PLACE) != 0;
    if (fileLike && id == 1026 && editInPlace) {
        if (!(m_viewFlags & GALLERY_VIEW_TEMPLATES)) {
            // The user's own file: asked first, as a template is, so that a slip of the
            // pointer on the popup costs nothing.
            if (!services.ConfirmDelete(this, 0))
                return;
            // Posted while target still exists, since the notification is copied from it. It tells
            // the host that a deletion was confirmed, not that it succeeded.
            PostNotify(target, GALLERY_ACTION_DELETE);
            // A link goes as a link; one that cannot stays, and the file it leads to with it.
            const FileSystem::Removal removal = FileSystem::RecycleFileItself(target->GetPath());
            if (removal == FileSystem::Removal::kLeftLink)
                services.ReportMessage(0, IDS_GALLERY_LINK_LEFT, target->GetPath());
            // With any other outcome the item stays in the gallery. After the delete m_menuTarget
            // still points to the old item until CloseUpAfterDelete clears it, so nothing may use
            // it in between.
            if (removal == FileSystem::Removal::kRemoved) {
                RemoveItem(target);
                delete target;
                CloseUpAfterDelete();
            }
        } else {
            PostNotify(target, GALLERY_ACTION_DELETE);
            DeleteTemplate(target);
        }
        return;
    }
    // A file or a folder's 1029 needs editing in place, a folder's 1030 does not. Templates have
    // another kind and never get here to be renamed.
    if ((target->m_kind == GALLERY_KIND_FILE && id == 1027 && editInPlace) || (folder && id == 1029 && editInPlace) ||
        (folder && id == 1030)) {
        StartRename(target);
        return;
    }
    if (folder && (id == 1026 || id == 1027) && (m_viewFlags & GALLERY_VIEW_FOLDER_COMMANDS)) {
        services.ShellExecute(target->m_folder, id == 1026 ? "explore" : "open");
        return;
    }
    if (folder && id == 1028) {
        DeleteFolder(target);
        return;
    }
    // Reached by ids the cases above did not take: 1026 on a file without editing in place, for
    // instance, goes to the host as an entry's code. An id below kGalleryFirstCommand wraps to a
    // huge position, which the size test rejects.
    const std::size_t position = id - kGalleryFirstCommand;
    const std::vector<CMenuItem*>* entries = nullptr;
    if (target->m_kind & kGalleryKindHasItemMenu)
        entries = &m_itemEntries;
    else if (target->m_kind & kGalleryKindOpensLocation)
        entries = &m_folderEntries;
    if (entries && position < entries->size())
        PostNotify(target, (*entries)[position]->m_code);
}

// The layout is redone before the hover is looked up, because another item may have moved under a
// mouse that did not.
void CGalleryScroll::CloseUpAfterDelete()
{
    m_menuTarget = nullptr;
    Relayout();
    Invalidate();
    UpdateHoverFromCursor();
}

// Every check that can refuse comes before the first change: files that block the deletion, the
// question to the user, then read-only files. Only then is the type file rewritten, and the files
// go last.
void CGalleryScroll::DeleteTemplate(CGalleryItem* item)
{
    CGalleryServices& services = GetGalleryServices();
    const CString base = item->m_folder + "\\" + CFileUtils::RemoveExtension(item->m_fileName);
    if (CFileUtils::FileExists(base + ".kiq") || CFileUtils::FileExists(base + ".q3d")) {
        services.ReportMessage(0, 32890);
        return;
    }
    if (!services.ConfirmDelete(this, 0))
        return;
    // Only the template's own files go: a picture of the user's of the same name stays.
    const std::vector<CString> files = TemplateFiles(item->GetPath());
    // All files are checked before any is deleted, so one read-only file cannot leave half a
    // template behind.
    for (const CString& path : files) {
        if (CFileUtils::IsReadOnly(path)) {
            const CString extension = CFileUtils::GetExtension(path);
            // The name and extension are passed separately, without the dot: "C:\T\Oak.qgt" has 12
            // characters, and 12 - 3 - 1 = 8 leaves "C:\T\Oak".
            services.ReportMessage(0, 32901, path.Left(path.GetLength() - extension.GetLength() - 1), extension,
                                   LoadAppString(32988, " is read only and cannot be deleted."));
            return;
        }
    }
    // The type file loses exactly this entry (and its size line), through a complete new copy;
    // when that cannot be written nothing is deleted, so the folder and its list still agree.
    if (RemoveTypeFileEntry(item->m_folder, item->m_fileName) == TypeFileRemoval::kFailed) {
        services.ReportMessage(0, IDS_GALLERY_TYPE_FILE_NOT_WRITTEN, CFileUtils::WithBackslash(item->m_folder) + "QTWTypes.twt");
        return;
    }
    // A file that stays (held open elsewhere) is said, naming it, rather than found later.
    CString kept;
    // One file that stays does not stop the others from being removed. Only the first such file is
    // kept for the message, and a failure whose file no longer exists counts as gone.
    for (const CString& path : files) {
        const FileSystem::Removal removal = FileSystem::RemoveFileItself(path);
        if (removal == FileSystem::Removal::kLeftLink)
            services.ReportMessage(0, IDS_GALLERY_LINK_LEFT, path);
        else if (removal == FileSystem::Removal::kFailed && CFileUtils::FileExists(path) && kept.IsEmpty())
            kept = path;
    }
    if (!kept.IsEmpty()) {
        const CString extension = CFileUtils::GetExtension(kept);
        services.ReportMessage(0, IDS_GALLERY_FILE_MESSAGE, kept.Left(kept.GetLength() - extension.GetLength() - 1),
                               extension, LoadAppString(IDS_GALLERY_NOT_DELETED_SUFFIX, " could not be deleted."));
    }
    // Sent before Refresh, while item can still be read by those who receive it.
    CGalleryItemDeletedMessage message(item);
    services.SendManagerMessage(&message);
    m_menuTarget = nullptr;
    Refresh();
}

void CGalleryScroll::DeleteFolder(CGalleryItem* item)
{
    CGalleryServices& services = GetGalleryServices();
    if (CFileUtils::IsProjectFolder(item->m_folder)) {
        if (!services.ConfirmDelete(this, 1))
            return;
    } else if (!services.AskMessage(32900, 10037, 32916)) {
        return;
    }
    // The rename edit refers to this item, so it is ended before the folder and its item go.
    if (m_renameEdit && m_renameEdit->GetItem() == item)
        EndRename(false);
    // The message names what stayed and gives the system's reason.
    TreeDeleteFailure failure;
    if (!DeleteFolderTree(item->m_folder, &failure))
        services.ReportMessage(0, IDS_GALLERY_TREE_NOT_DELETED, DescribeTreeDeleteFailure(failure));
    // Done after a failure too, since part of the tree may be gone already. The target is cleared
    // first, so that it cannot outlast an item that Refresh drops.
    m_menuTarget = nullptr;
    Refresh();
}

void CGalleryScroll::NewFolder()
{
    const CString folder = MakeFreeFolderName(m_folder, "NewFolder");
    CFileUtils::CreateFolder(folder + "\\Dummyfile.txt", TRUE);
    m_commitRename = false;
    // Success is judged by looking for the folder, not by what CreateFolder returned. The
    // selection has to follow Refresh, as the new folder has no item to select before that.
    if (CFileUtils::FolderExists(folder)) {
        Refresh();
        SelectByName(folder);
    } else {
        GetGalleryServices().ReportMessage(1, 32899, folder);
    }
}
