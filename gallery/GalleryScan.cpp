// The folder gallery's items: scanning a folder into them, their thumbnails and stock icons,
// the lists that hold them, and the HTML page gallery's scan.
#include "gallery/GalleryScroll.h"

#include <shlobj.h>
#include <objbase.h>

#include <algorithm>
#include <new>
#include <vector>

#include "bitmap/Bitmap32.h"
#include "bitmap/ImageImport.h"
#include "gallery/GalleryBitmapCache.h"
#include "gallery/GalleryResource.h"
#include "gallery/GalleryLayout.h"
#include "gallery/GalleryScrollShared.h"
#include "gallery/GalleryServices.h"
#include "panels/OptionsDlg.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"

using namespace gallery_shared;

namespace gallery_shared {

// The name is joined straight onto the root path, so that path has to bring its own trailing
// backslash.
CString Graphic(const char* name) { return AppUtilServices().GetRootPath() + "SysResources\\Graphics\\" + name; }

CString TemplatesFolderName() { return LoadAppString(32956, "TWTemplates"); }

CString ProjectTag() { return LoadAppString(IDS_UTIL_PROJECT_TAG, "(Project)"); }

// A bitmap of a picture file, or null.
Bitmap32* LoadPicture(const CString& path)
{
    // A picture counts as loaded only when the import reports no error and pixels are really
    // there; otherwise the half-made bitmap is freed here. The caller owns what is returned.
    Bitmap32* bitmap = new (std::nothrow) Bitmap32;
    if (bitmap && LoadImage32(bitmap, path) >= 0 && bitmap->Pixels())
        return bitmap;
    delete bitmap;
    return nullptr;
}

bool EndsWithNoCase(const CString& text, const CString& end)
{
    return text.GetLength() >= end.GetLength() && text.Right(end.GetLength()).CompareNoCase(end) == 0;
}

// Works on lowered copies, as MakeLower changes a string in place. An empty part counts as not
// contained, although Find would report it at position 0.
bool ContainsNoCase(const CString& text, const CString& part)
{
    CString a = text, b = part;
    a.MakeLower();
    b.MakeLower();
    return !b.IsEmpty() && a.Find(b) >= 0;
}

// Returns bare names without their folder, so callers put the folder in front again. The search is
// finished and closed before a caller starts to load pictures or add items.
std::vector<CString> ListFolder(const CString& pattern, bool folders)
{
    std::vector<CString> names;
    CFileFinder finder;
    finder.Start(pattern);
    CString name;
    BOOL isFolder = FALSE;
    while (finder.Next(name, isFolder))
        if ((isFolder != FALSE) == folders)
            names.push_back(name);
    finder.Close();
    return names;
}

}  // namespace gallery_shared

namespace {

// The position of a name here is its slot in m_stockIcons (see GetStockIcon), so that array needs
// at least kStockNamed entries. Names outside this list go to m_otherStockIcons.
const char* const kStockNames[] = {"defshort", "cdshort", "HardShort", "upshort", "hard",
                                   "net", "removable", "cd", "folderproject"};
constexpr int kStockNamed = sizeof kStockNames / sizeof kStockNames[0];

// The folder a shell link leads to; empty when it leads to no existing folder.
CString ResolveFolderLink(const CString& linkPath)
{
    CString target;
    // S_FALSE (COM already initialised on this thread) counts as success and needs its own
    // CoUninitialize. A failure, such as another threading mode being active, must not be
    // balanced, yet the link object may still be created then.
    const HRESULT init = ::CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                     reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            WCHAR wide[MAX_PATH] = {};
            ::MultiByteToWideChar(CP_ACP, 0, linkPath, -1, wide, MAX_PATH);
            // The flags keep a scan from stopping at a dialog or hunting for a moved target, and
            // they leave the link file itself unchanged.
            if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
                SUCCEEDED(link->Resolve(nullptr, SLR_NO_UI | SLR_NOUPDATE | SLR_NOSEARCH | SLR_NOTRACK))) {
                char path[MAX_PATH] = {};
                // A link to a document, or to a folder that is gone, leaves the result empty, and
                // AddSubFolderItems then skips the link.
                if (SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0)) && CFileUtils::FolderExists(path))
                    target = path;
            }
            file->Release();
        }
        // Both interfaces are released before CoUninitialize, since COM objects must not be used
        // after it.
        link->Release();
    }
    if (SUCCEEDED(init))
        ::CoUninitialize();
    return target;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Items and scanning

CGalleryItem* CGalleryScroll::NewItem()
{
    // Null after a failed allocation, which is reported here, so callers just stop or return. The
    // new item belongs to the caller until AddItem takes it.
    CGalleryItem* item = new (std::nothrow) CGalleryItem;
    if (!item)
        GetGalleryServices().InternalError(2049, "Gallery");
    return item;
}

// The trailing backslash goes because m_folder is kept without one too (see SetFolder), and the
// two are compared as text.
CString CGalleryScroll::TemplatesFolder() const
{
    CString folder = AppUtilServices().GetTemplatesFolder();
    CFileUtils::RemoveTrailingBackslash(folder);
    return folder;
}

// Folder filter 7 turns the special treatment of the root off: the folder is then scanned like any
// other, with plain subfolders and template files listed.
bool CGalleryScroll::IsTemplatesRoot() const
{
    return m_folder.CompareNoCase(TemplatesFolder()) == 0 && m_folderFilter != 7;
}

// Settles on a folder that can be shown, then scans it. A missing local folder is replaced by its
// nearest existing parent: with only "F:\site" present, "F:\site\a\b" becomes "F:\site". On FALSE
// the old folder, view flags and items are all still in place, because nothing is assigned before
// the checks are done.
BOOL CGalleryScroll::SetFolder(const CString& pathIn, DWORD viewFlags)
{
    CString path = pathIn;
    // Three characters are a drive's root, "F:\", whose backslash has to stay.
    if (path.GetLength() > 3)
        while (path.GetLength() > 3 && path.Right(1) == "\\")
            path = path.Left(path.GetLength() - 1);
    CGalleryServices& services = GetGalleryServices();
    const CString cd = services.GetCdPath();
    // Only the drive part, such as "E:", is compared with the CD's path. A path on that drive
    // ending in the templates folder's name, or in its Backgrounds subfolder, is led to the
    // templates folder in use instead.
    if (!cd.IsEmpty() && path.GetLength() >= 2 && path.Left(2).CompareNoCase(cd.Left(2)) == 0) {
        const CString name = TemplatesFolderName();
        if (EndsWithNoCase(path, name))
            path = TemplatesFolder();
        else if (EndsWithNoCase(path, name + "\\Backgrounds"))
            path = TemplatesFolder() + "\\Backgrounds";
    }
    // A network path is taken as it is, without the existence check and the climb to a parent. The
    // wait cursor covers the scan, and no return lies between its begin and its end.
    const bool unc = CFileUtils::IsUNCPath(path) != FALSE;
    if (unc) {
        services.BeginWaitCursor();
    } else if (!path.IsEmpty() && !CFileUtils::FolderExists(path)) {
        if (!CFileUtils::EnsureDriveReady(path))
            return FALSE;
        while (!path.IsEmpty() && !CFileUtils::FolderExists(path)) {
            const CString parent = CFileUtils::GetParentFolder(path);
            // A parent equal to the path itself means the top is reached and nothing exists;
            // without this test the loop would never end.
            if (parent.CompareNoCase(path) == 0)
                return FALSE;
            path = parent;
        }
        // "F:" alone means the current directory of that drive, not its root, so the backslash is
        // put back.
        if (path.GetLength() == 2 && path[1] == ':')
            path += "\\";
    }
    if (path.GetLength() > 3)
        CFileUtils::RemoveTrailingBackslash(path);
    // Zero keeps the view flags of the previous folder.
    if (viewFlags)
        m_viewFlags = viewFlags;
    m_folder = path;
    // ResetItems raises the count as well, but FillItems returns before reaching it when the owner
    // fills the list, so a change of folder is counted here in either case.
    ++m_listing;
    FillItems();
    UpdateAfterScan();
    if (unc)
        services.EndWaitCursor();
    // The dialog is told m_folder rather than the path passed in, since the steps above may have
    // changed it. The cast lets a parent of another class pass without effect.
    if (CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr)
        if (COptionsDlg* dialog = dynamic_cast<COptionsDlg*>(CWnd::FromHandlePermanent(parent->GetSafeHwnd())))
            dialog->SetCurrentFolder(m_folder);
    return TRUE;
}

// The new items are laid out before the window is repainted. Without a window the list is still
// rebuilt.
void CGalleryScroll::Refresh()
{
    FillItems();
    Relayout();
    if (GetSafeHwnd()) {
        Invalidate();
        UpdateWindow();
    }
}

// Empties the main list but deletes only what it owns. The no-match item is left untouched, and
// items flagged m_inSecondaryList lose their bitmaps but live on, as m_secondaryItems still points
// to them.
void CGalleryScroll::ClearItems()
{
    for (CGalleryItem* item : m_items) {
        if (item == m_noMatchItem)
            continue;
        item->ReleaseBitmaps();
        if (!item->m_inSecondaryList)
            delete item;
    }
    m_items.clear();
}

// Needed before each new scan. The rename is ended while its item still exists, and the selection,
// focus and menu pointers are cleared because they may point to items just deleted.
void CGalleryScroll::ResetItems()
{
    ++m_listing;
    EndRename(false);
    ClearItems();
    m_selected = m_previousSelected = m_focus = m_previousFocus = nullptr;
    m_menuTarget = nullptr;
}

// Fills m_items from scratch for the current folder and view. The shortcuts-only view lists
// nothing but shortcuts at this stage; otherwise AddPlaceItems may supply the whole content, and
// only if it declines are shortcuts, subfolders and files scanned. Desktop items and template CD
// folders are added in either case.
void CGalleryScroll::FillItems()
{
    // A list filled by its owner must not be emptied by a refresh.
    if (m_ownerFilled)
        return;
    ResetItems();
    if (m_viewFlags & GALLERY_VIEW_SHORTCUTS_ONLY) {
        AddShortcutItems(true);
    } else if (!AddPlaceItems()) {
        AddShortcutItems(false);
        AddSubFolderItems();
        CString projects;
        // In the templates folder the fallback projects folder contributes its subfolders too.
        // Both paths are compared with a trailing backslash, so that the same folder written in
        // two ways is not scanned twice.
        if (GetGalleryServices().GetFallbackProjectsFolder(projects) && m_folder.CompareNoCase(TemplatesFolder()) == 0 &&
            CFileUtils::WithBackslash(projects).CompareNoCase(CFileUtils::WithBackslash(m_folder)) != 0)
            for (const CString& name : ListFolder(CFileUtils::WithBackslash(projects) + "*", true))
                AddFolderItem(CFileUtils::WithBackslash(projects) + name, CString());
        if (m_viewFlags & GALLERY_VIEW_TEMPLATES)
            AddTemplateItems();
        else if (m_viewFlags & GALLERY_VIEW_GRAPHICS)
            AddGraphicItems();
    }
    const CString desktop = GetGalleryServices().GetSpecialFolder(6);
    if (!desktop.IsEmpty() && m_folder == desktop)
        AddDesktopItems();
    AddTemplateCdFolders();
    // The selection is held as an item pointer, so the sort that follows does not disturb it. The
    // returned index would no longer fit after sorting and is not used.
    FindSelectedIndex();
    SortItems();
}

// With onlyShortcuts, every shortcut is a candidate except one leading to the current folder.
// Otherwise a shortcut with an empty m_shownIn appears in every folder but its own target, and one
// with m_shownIn set appears only there. In "C:\a", a general shortcut to "C:\b" is shown and one
// to "C:\a" is not.
void CGalleryScroll::AddShortcutItems(bool onlyShortcuts)
{
    for (CGalleryShortcut* shortcut : m_shortcuts) {
        if (onlyShortcuts ? shortcut->m_target == m_folder
                          : !((shortcut->m_shownIn.IsEmpty() && shortcut->m_target != m_folder) || shortcut->m_shownIn == m_folder))
            continue;
        CGalleryItem* item = NewItem();
        if (!item)
            return;
        item->m_kind = GALLERY_KIND_SHORTCUT;
        item->m_folder = shortcut->m_target;
        item->m_label = shortcut->m_label;
        bool ok = true;
        if (!shortcut->m_iconFile.IsEmpty()) {
            Bitmap32* icon = LoadPicture(shortcut->m_iconFile);
            ok = icon != nullptr;
            item->SetThumbnail(icon);
        } else if (onlyShortcuts) {
            // The shortcuts-only view drops entries that have no picture file of their own.
            ok = false;
        } else if (shortcut->m_icon) {
            // The item gets its own copy, because the shortcut keeps its icon and outlives the
            // items, which are rebuilt with each scan.
            Bitmap32* copy = new (std::nothrow) Bitmap32;
            ok = copy && copy->CreateFromPixels(shortcut->m_icon->Width(), shortcut->m_icon->Height(),
                                                shortcut->m_icon->Pixels()) == 0;
            if (!ok)
                delete copy;
            else
                item->SetThumbnail(copy);
        } else {
            // Stock icons are shared between items and stay in the gallery's cache, hence the
            // false: the item must not take the bitmap over.
            item->SetThumbnail(GetStockIcon("defshort"), false);
        }
        if (!ok) {
            delete item;
            continue;
        }
        MeasureItem(item, onlyShortcuts ? -1 : kFolderPreferredWidth, false);
        AddItem(item);
    }
}

void CGalleryScroll::AddSubFolderItems()
{
    // A drive's root ends in its separator already: "F:\site", never "F:\\site".
    const CString base = CFileUtils::WithBackslash(m_folder);
    CFileFinder finder;
    finder.Start(base + "*.*");
    CString name;
    BOOL isFolder = FALSE;
    // Links are only collected during the search and resolved after it is closed, so real folders
    // are added ahead of linked ones.
    std::vector<CString> links;
    while (finder.Next(name, isFolder)) {
        if (isFolder)
            AddFolderItem(base + name, CString());
        else if (CFileUtils::GetExtension(name) == "lnk")
            links.push_back(name);
    }
    finder.Close();
    for (const CString& link : links) {
        const CString target = ResolveFolderLink(base + link);
        // The link's name goes along so that the item is labelled after the link, while its folder
        // is the target.
        if (!target.IsEmpty())
            AddFolderItem(target, link);
    }
}

// Sorts a folder into project, template or system folder, in that order of tests, and picks its
// picture. In the templates root, filter 2 lets only project folders through, filter 1 only
// template folders, and plain folders are never listed. False means no item was added.
bool CGalleryScroll::AddFolderItem(const CString& folder, const CString& shortcutFile)
{
    if (folder.IsEmpty())
        return false;
    const bool templatesRoot = IsTemplatesRoot();
    CString label;
    if (!shortcutFile.IsEmpty()) {
        // Only the last dot counts: "My.site.lnk" gives "My.site".
        const int dot = shortcutFile.ReverseFind('.');
        label = dot >= 0 ? shortcutFile.Left(dot) : shortcutFile;
    } else {
        label = folder.Mid(folder.ReverseFind('\\') + 1);
    }
    int subKind;
    int preferred = -1;
    CString icon;
    Bitmap32* stock = nullptr;
    if (CFileUtils::IsProjectFolder(folder)) {
        if (templatesRoot && m_folderFilter != 2)
            return false;
        subKind = GALLERY_SUBKIND_PROJECT_FOLDER;
        icon = Graphic("ProjectFolder.qgt");
    } else if (CFileUtils::FileExists(folder + "\\QTWTypes.twt")) {
        if (templatesRoot && m_folderFilter != 1)
            return false;
        subKind = GALLERY_SUBKIND_TEMPLATE_FOLDER;
        // The folder's own pictures are tried in a fixed order before the general one. Only
        // previewfolder.qgt also changes the sub kind, so a folder.qgt beside it hides that state.
        if (!ShowsTemplateFolderPictures()) {
            icon = Graphic("ThemeFolder.qgt");
        } else if (CFileUtils::FileExists(folder + "\\folder.qgt")) {
            icon = folder + "\\folder.qgt";
        } else if (CFileUtils::FileExists(folder + "\\previewfolder.qgt")) {
            icon = folder + "\\previewfolder.qgt";
            subKind = GALLERY_SUBKIND_PREVIEW_FOLDER;
        } else if (CFileUtils::FileExists(folder + "\\rooff.gif")) {
            icon = folder + "\\rooff.gif";
        } else {
            icon = Graphic("ThemeFolder.qgt");
        }
    } else {
        if (templatesRoot)
            return false;
        subKind = GALLERY_SUBKIND_SYSTEM_FOLDER;
        if (CFileUtils::FileExists(folder + "\\sysfolder.qgt")) {
            icon = folder + "\\sysfolder.qgt";
            preferred = kFolderPreferredWidth;
        } else if (CFileUtils::FileExists(folder + "\\folder.qgt")) {
            icon = folder + "\\folder.qgt";
        } else if (!shortcutFile.IsEmpty()) {
            icon = Graphic("WindowsShortCut.qgt");
            preferred = kFolderPreferredWidth;
        } else {
            stock = GetStockIcon("defshort");
            preferred = kFolderPreferredWidth;
        }
    }
    CGalleryItem* item = NewItem();
    if (!item)
        return false;
    item->m_kind = GALLERY_KIND_FOLDER;
    item->m_subKind = subKind;
    item->m_folder = folder;
    item->m_label = label;
    if (stock) {
        item->SetThumbnail(stock, false);
    } else {
        Bitmap32* bitmap = LoadPicture(icon);
        // A folder whose chosen picture cannot be loaded is left out of the gallery.
        if (!bitmap) {
            delete item;
            return false;
        }
        item->SetThumbnail(bitmap);
    }
    MeasureItem(item, preferred, false);
    return AddItem(item) != FALSE;
}

void CGalleryScroll::AddTemplateItems()
{
    // The templates root holds folders for this view, not graphics; filter 7 lifts that, as in
    // IsTemplatesRoot.
    if (m_folder.CompareNoCase(TemplatesFolder()) == 0 && m_folderFilter != 7)
        return;
    for (const CString& file : ListFolder(m_folder + "\\*.*", false)) {
        if (CFileUtils::GetExtension(file) != "qtw")
            continue;
        const CString base = m_folder + "\\" + CFileUtils::RemoveExtension(file);
        // A style file that cannot be opened is listed all the same (marked when it is added).
        CTextFile text;
        // The type assumed for a style file that cannot be opened. It leads to the .qgt or .gif
        // test below, so such a graphic still needs a picture to be listed.
        int graphicType = 11;
        if (text.Open(m_folder + "\\" + file, 0)) {
            graphicType = text.ReadGraphicType();
            text.Close();
        }
        bool listed;
        // Type 5 needs a .jpg or .qjt beside the style file. Other types need a .qgt, or a .gif
        // unless the filter is 2: with filter 2, "a.qtw" with only "a.gif" is skipped.
        if (graphicType == 5)
            listed = CFileUtils::FileExists(base + ".jpg") || CFileUtils::FileExists(base + ".qjt");
        else
            listed = CFileUtils::FileExists(base + ".qgt") || (m_folderFilter != 2 && CFileUtils::FileExists(base + ".gif"));
        if (!listed)
            continue;
        CGalleryItem* item = NewFileItem(file, GALLERY_KIND_TEMPLATE, GALLERY_SUBKIND_FILE);
        if (!item)
            return;
        // Has to be set before GetItemBitmap, which asks the item whether it is a photo when it
        // works out the preview size.
        if (graphicType == 5)
            item->m_typeFlags = kGalleryPhotoType;
        if (!GetItemBitmap(item, false, false)) {
            delete item;
            continue;
        }
        MeasureItem(item, -1, false);
        AddItem(item);
    }
}

void CGalleryScroll::AddGraphicItems()
{
    for (const CString& file : ListFolder(m_folder + "\\*.*", false)) {
        const CString extension = CFileUtils::GetExtension(file);
        if (extension == "gif" || extension == "jpg" || extension == "png")
            AddPictureItem(file, GALLERY_KIND_FILE, GALLERY_SUBKIND_FILE, true);
        else if (extension == "htm" || extension == "html")
            AddHtmlPageItem(file, kFolderPreferredWidth);
    }
}

// Prepares an item in the current folder without adding it to a list. The label stays empty unless
// the view shows file names.
CGalleryItem* CGalleryScroll::NewFileItem(const CString& fileName, int kind, int subKind)
{
    CGalleryItem* item = NewItem();
    if (!item)
        return nullptr;
    item->m_folder = m_folder;
    item->m_fileName = fileName;
    item->m_kind = kind;
    item->m_subKind = subKind;
    if (m_viewFlags & GALLERY_VIEW_FILE_NAMES)
        item->m_label = fileName;
    return item;
}

bool CGalleryScroll::AddPictureItem(const CString& fileName, int kind, int subKind, bool fit)
{
    CGalleryItem* item = NewFileItem(fileName, kind, subKind);
    if (!item)
        return false;
    if (!GetItemBitmap(item, fit, false)) {
        delete item;
        return false;
    }
    MeasureItem(item, -1, false);
    return AddItem(item) != FALSE;
}

bool CGalleryScroll::AddHtmlPageItem(const CString& fileName, int preferredWidth)
{
    // The icon is loaded first, so a missing picture ends the call before an item exists. Each
    // page item gets a bitmap of its own here, unlike the shared stock icons.
    Bitmap32* icon = LoadPicture(Graphic("HTML.qgt"));
    if (!icon)
        return false;
    CGalleryItem* item = NewFileItem(fileName, GALLERY_KIND_FILE, GALLERY_SUBKIND_HTML_PAGE);
    if (!item) {
        delete icon;
        return false;
    }
    item->SetThumbnail(icon);
    MeasureItem(item, preferredWidth, false);
    return AddItem(item) != FALSE;
}

// Finds the picture that stands for an item and sets it as pending with its size; the picture
// itself is loaded here only with loadNow. Callers take null as nothing to show and delete the
// item.
Bitmap32* CGalleryScroll::GetItemBitmap(CGalleryItem* item, bool fit, bool loadNow)
{
    if (!item) {
        GetGalleryServices().InternalError(5145, "Gallery");
        return nullptr;
    }
    if (item->m_thumbnail)
        return item->m_thumbnail;
    const CString path = item->GetPath();
    const int dot = path.ReverseFind('.');
    // A dot before the last backslash belongs to a folder: "C:\site.old\page" has no extension.
    if (dot < 0 || dot < path.ReverseFind('\\'))
        return nullptr;
    CString extension = path.Mid(dot);
    extension.MakeLower();
    extension.TrimRight();
    const CString base = path.Left(dot);
    CString preview = path;
    if (extension == ".qtw") {
        preview.Empty();
        // The first existing file wins, so "a.gif" is preferred to "a.qgt" for "a.qtw". With none
        // of the four, what.qgt stands in.
        for (const char* candidate : {".gif", ".jpg", ".png", ".qgt"})
            if (CFileUtils::FileExists(base + candidate)) {
                preview = base + candidate;
                break;
            }
        if (preview.IsEmpty())
            preview = Graphic("what.qgt");
    }
    int width = 0, height = 0;
    if (!GetGalleryPreviewSize(preview, item->IsPhoto(), fit, width, height))
        return nullptr;
    item->SetPendingThumbnail(preview, width, height);
    if (loadNow)
        LoadThumbnailCached(item, nullptr);
    return item->m_thumbnail;
}

// Loads each icon on first use and keeps it for later calls. The bitmap stays the gallery's, so
// callers must not delete it.
Bitmap32* CGalleryScroll::GetStockIcon(const CString& name)
{
    Bitmap32** slot = nullptr;
    for (int i = 0; i < kStockNamed; ++i)
        if (name == kStockNames[i])
            slot = &m_stockIcons[i];
    if (!slot) {
        for (auto& other : m_otherStockIcons)
            if (other.first == name)
                return other.second;
        m_otherStockIcons.emplace_back(name, nullptr);
        // The slot is taken after the entry is added, and nothing else is added before it is
        // filled, so the pointer stays valid.
        slot = &m_otherStockIcons.back().second;
    }
    if (*slot)
        return *slot;
    *slot = LoadPicture(Graphic(name + ".qgt"));
    if (!*slot) {
        // A missing icon file yields a blank 40 by 40 bitmap, so null is left for the case that
        // this cannot be made either.
        Bitmap32* blank = new (std::nothrow) Bitmap32;
        if (blank && blank->CreateFilled(40, 40, 0) != 0) {
            delete blank;
            blank = nullptr;
        }
        *slot = blank;
    }
    return *slot;
}

// Takes the item over. A template whose file is not there is deleted here and FALSE returned, so a
// caller must not touch the item after the call. Items for the secondary list skip the look into
// the file.
BOOL CGalleryScroll::AddItem(CGalleryItem* item, bool toSecondary)
{
    if (!item)
        return FALSE;
    if (item->m_kind == GALLERY_KIND_TEMPLATE && !toSecondary) {
        const int kind = SniffFileKind(item->GetPath());
        if (kind == 0) {
            item->m_subKind = GALLERY_SUBKIND_PREVIEW_ENTRY;
        } else if (kind == 1) {
            item->m_subKind = GALLERY_SUBKIND_FILE;
        } else if (CFileUtils::FileExists(item->GetPath())) {
            // A graphic whose style file cannot be read stays in the list, marked: it is the
            // user's, and opening it says what is wrong with the file.
            item->m_subKind = GALLERY_SUBKIND_FILE;
            MarkDamagedItem(item);
        } else {
            // Not there at all (a medium's entry without its medium): nothing to show.
            delete item;
            return FALSE;
        }
    }
    // Only an item that has not been given a box yet gets one, covering the whole bitmap.
    if (item->m_thumbnail && item->m_thumbnailBox.IsRectEmpty())
        item->m_thumbnailBox = CRect(0, 0, item->m_thumbnail->Width(), item->m_thumbnail->Height());
    if (toSecondary) {
        // This flag is what keeps ClearItems from deleting the item when the main list shows it
        // too.
        item->m_inSecondaryList = true;
        m_secondaryItems.push_back(item);
    } else {
        m_items.push_back(item);
    }
    return TRUE;
}

void CGalleryScroll::MarkDamagedItem(CGalleryItem* item)
{
    // A second call would only format and measure the same label again.
    if (item->m_damaged)
        return;
    item->m_damaged = true;
    CString label;
    label.Format(LoadAppString(IDS_GALLERY_DAMAGED_LABEL, "%s (damaged)"), static_cast<const char*>(item->m_fileName));
    item->m_label = label;
    // The label has changed since the item was measured, and it is set even in views without file
    // names.
    MeasureItem(item, -1, false);
}

// Takes the item out of the list without deleting it; that is left to the caller. Other references
// to it are dropped first.
BOOL CGalleryScroll::RemoveItem(CGalleryItem* item, bool fromSecondary)
{
    std::vector<CGalleryItem*>& list = fromSecondary ? m_secondaryItems : m_items;
    auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end())
        return FALSE;
    ForgetItem(item);
    if (m_menuTarget == item)
        m_menuTarget = nullptr;
    list.erase(found);
    return TRUE;
}

// Looks for the entry with the same folder and file name, ignoring case, and deletes it. The entry
// may be the very object passed in, so the caller must not use its pointer after TRUE.
BOOL CGalleryScroll::RemoveItemByName(CGalleryItem* item, bool fromSecondary)
{
    if (!item)
        return FALSE;
    // The main list may also hold objects of the secondary list, so it is emptied before one of
    // them is deleted.
    if (fromSecondary)
        ClearItems();
    std::vector<CGalleryItem*>& list = fromSecondary ? m_secondaryItems : m_items;
    for (CGalleryItem* listed : list)
        if (listed->m_fileName.CompareNoCase(item->m_fileName) == 0 && listed->m_folder.CompareNoCase(item->m_folder) == 0) {
            RemoveItem(listed, fromSecondary);
            delete listed;
            // The list was changed inside its own loop, so the loop must not go on.
            return TRUE;
        }
    return FALSE;
}

// Unlike RemoveItemByName, this compares case exactly, and it searches the main list only.
CGalleryItem* CGalleryScroll::FindItemByFolder(const CString& path) const
{
    for (CGalleryItem* item : m_items)
        if (item->m_folder == path)
            return item;
    return nullptr;
}

// The gallery keeps a copy of its own and frees it in RemoveShortcut or ClearShortcuts. Passing
// refresh as false lets several be added before one rescan.
BOOL CGalleryScroll::AddShortcut(const CGalleryShortcut& shortcut, bool refresh)
{
    CGalleryShortcut* copy = new (std::nothrow) CGalleryShortcut(shortcut);
    if (!copy)
        return FALSE;
    m_shortcuts.push_back(copy);
    if (refresh)
        Refresh();
    return TRUE;
}

// Removes the first shortcut with this exact target and returns how many went, 1 or 0. A duplicate
// needs another call.
int CGalleryScroll::RemoveShortcut(const CString& target, bool refresh)
{
    for (auto it = m_shortcuts.begin(); it != m_shortcuts.end(); ++it)
        if ((*it)->m_target == target) {
            delete *it;
            m_shortcuts.erase(it);
            if (refresh)
                Refresh();
            return 1;
        }
    return 0;
}

void CGalleryScroll::ClearShortcuts(bool refresh)
{
    for (CGalleryShortcut* shortcut : m_shortcuts)
        delete shortcut;
    m_shortcuts.clear();
    if (refresh)
        Refresh();
}

void CGalleryScroll::SortItems()
{
    const CString name = TemplatesFolderName();
    // A stable sort leaves items that compare equal in the order they were scanned. The sub kind
    // takes part in the comparison, so it has to be final before this point.
    std::stable_sort(m_items.begin(), m_items.end(), [&name](const CGalleryItem* a, const CGalleryItem* b) {
        return GalleryItemLess({a->m_subKind, a->m_folder, a->m_fileName}, {b->m_subKind, b->m_folder, b->m_fileName}, name);
    });
}

// Takes effect at the next fill, when FindSelectedIndex looks for the pair.
void CGalleryScroll::SetRememberedSelection(const CString& folder, const CString& fileName)
{
    m_rememberedFolder = folder;
    m_rememberedFile = fileName;
}

int CGalleryScroll::FindSelectedIndex()
{
    if (m_rememberedFolder.IsEmpty() && m_rememberedFile.IsEmpty())
        return -1;
    // Both parts must match exactly. A folder is remembered with an empty file name, as
    // AddFolderItem sets none.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->m_folder == m_rememberedFolder && m_items[i]->m_fileName == m_rememberedFile) {
            SetSelectedItem(m_items[i]);
            return static_cast<int>(i);
        }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// The HTML page gallery

void CHtmlPageGallery::AddFileExtension(const CString& extension, bool refresh)
{
    // Given without a dot, as FillItems puts "*." in front.
    m_extensions.push_back(extension);
    if (refresh)
        Refresh();
}

void CHtmlPageGallery::ClearFileExtensions(bool refresh)
{
    m_extensions.clear();
    if (refresh)
        Refresh();
}

// Replaces the base scan with a fixed one that ignores the view flags: shortcuts, subfolders,
// pictures with the registered extensions, then HTML pages. With no extensions registered, the
// picture step adds nothing.
void CHtmlPageGallery::FillItems()
{
    if (m_ownerFilled)
        return;
    ResetItems();
    if (!AddPlaceItems()) {
        // Marks where the shortcuts begin, so that only they are turned into system folders below;
        // SortItems then ranks them by that sub kind.
        const std::size_t before = m_items.size();
        AddShortcutItems(false);
        for (std::size_t i = before; i < m_items.size(); ++i) {
            m_items[i]->m_subKind = GALLERY_SUBKIND_SYSTEM_FOLDER;
            m_items[i]->m_fileName.Empty();
        }
        AddSubFolderItems();
        std::vector<CString> files;
        // The extension is tested again because a Windows wildcard can also match through a file's
        // short name, so "*.jpg" may return a longer extension.
        for (const CString& extension : m_extensions)
            for (const CString& name : ListFolder(m_folder + "\\*." + extension, false))
                if (CFileUtils::GetExtension(name).CompareNoCase(extension) == 0)
                    files.push_back(name);
        for (const CString& file : files)
            AddPictureItem(file, GALLERY_KIND_FILE, GALLERY_SUBKIND_FILE, true);
        for (const CString& name : ListFolder(m_folder + "\\*.htm*", false)) {
            // The pattern also matches other endings that begin with "htm", which are left out
            // here.
            const CString extension = CFileUtils::GetExtension(name);
            if (extension == "htm" || extension == "html")
                AddHtmlPageItem(name, kFolderPreferredWidth);
        }
    }
    FindSelectedIndex();
    SortItems();
}
