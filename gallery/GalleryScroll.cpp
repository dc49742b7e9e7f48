#include "gallery/GalleryScroll.h"

#include <shlobj.h>
#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "bitmap/Bitmap32.h"
#include "bitmap/ImageImport.h"
#include "bitmap/bitmapmanip.h"
#include "gallery/GalleryBitmapCache.h"
#include "gallery/GalleryLayout.h"
#include "gallery/GalleryResource.h"
#include "gallery/GalleryServices.h"
#include "gallery/GalleryTypeFile.h"
#include "gallery/PathCombo.h"
#include "gallery/ProjectFolders.h"
#include "panels/OptionsDlg.h"
#include "panels/PanelMessage.h"
#include "util/AppUtilServices.h"
#include "util/FileSystem.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"

IMPLEMENT_DYNAMIC(CMenuItem, CObject)
IMPLEMENT_DYNAMIC(CGalleryScrollIdleConsumer, COnIdleConsumer)
IMPLEMENT_DYNAMIC(CGalleryScroll, CWnd)
IMPLEMENT_DYNAMIC(CHtmlPageGallery, CGalleryScroll)

namespace {

constexpr char kWindowClass[] = "BwGalleryScroll";
constexpr int kLabelBoxWidth = 70;
constexpr int kLabelGap = 7;
constexpr int kWheelStep = 75;
constexpr int kPageMargin = 60;
constexpr DWORD kIdleBudgetMs = 500;
constexpr int kSelectionInset = 5;
constexpr int kFocusInset = 2;
constexpr COLORREF kSelectionColour = RGB(255, 0, 0);
constexpr COLORREF kFocusColour = RGB(10, 36, 106);
// The colour of the stock white brush the galleries are filled with.
constexpr COLORREF kBackgroundColour = RGB(255, 255, 255);
constexpr int kItemCursor = 136;
constexpr int kFolderPreferredWidth = 70;
constexpr UINT kDrawLabelFlags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;

const char* const kStockNames[] = {"defshort", "cdshort", "HardShort", "upshort", "hard",
                                   "net", "removable", "cd", "folderproject"};
constexpr int kStockNamed = sizeof kStockNames / sizeof kStockNames[0];

CString Graphic(const char* name) { return AppUtilServices().GetRootPath() + "SysResources\\Graphics\\" + name; }

CString TemplatesFolderName() { return LoadAppString(32956, "TWTemplates"); }

CString ProjectTag() { return LoadAppString(IDS_UTIL_PROJECT_TAG, "(Project)"); }

// A bitmap of a picture file, or null.
Bitmap32* LoadPicture(const CString& path)
{
    Bitmap32* bitmap = new (std::nothrow) Bitmap32;
    if (bitmap && LoadImage32(bitmap, path) >= 0 && bitmap->Pixels())
        return bitmap;
    delete bitmap;
    return nullptr;
}

// The folder a shell link leads to; empty when it leads to no existing folder.
CString ResolveFolderLink(const CString& linkPath)
{
    CString target;
    const HRESULT init = ::CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                     reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            WCHAR wide[MAX_PATH] = {};
            ::MultiByteToWideChar(CP_ACP, 0, linkPath, -1, wide, MAX_PATH);
            if (SUCCEEDED(file->Load(wide, STGM_READ)) &&
                SUCCEEDED(link->Resolve(nullptr, SLR_NO_UI | SLR_NOUPDATE | SLR_NOSEARCH | SLR_NOTRACK))) {
                char path[MAX_PATH] = {};
                if (SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0)) && CFileUtils::FolderExists(path))
                    target = path;
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init))
        ::CoUninitialize();
    return target;
}

bool EndsWithNoCase(const CString& text, const CString& end)
{
    return text.GetLength() >= end.GetLength() && text.Right(end.GetLength()).CompareNoCase(end) == 0;
}

bool ContainsNoCase(const CString& text, const CString& part)
{
    CString a = text, b = part;
    a.MakeLower();
    b.MakeLower();
    return !b.IsEmpty() && a.Find(b) >= 0;
}

bool g_cdSeen = false;

}  // namespace

CString MakeFreeFolderName(const CString& parent, const char* base)
{
    CString folder = parent + "\\" + base;
    for (int n = 1; CFileUtils::FolderExists(folder) || CFileUtils::FileExists(folder); ++n) {
        CString numbered;
        numbered.Format("%s%d", base, n);
        folder = parent + "\\" + numbered;
    }
    return folder;
}

void MoveWindowToRect(CWnd* window, const RECT& rect, CWnd* insertAfter)
{
    if (!window || !window->GetSafeHwnd())
        return;
    UINT flags = SWP_NOACTIVATE;
    if (!insertAfter)
        flags |= SWP_NOZORDER;
    window->SetWindowPos(insertAfter, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags);
}

// ---------------------------------------------------------------------------------------------
// Rename edit and idle consumer

BOOL CGalleryRenameEdit::CreateForItem(CGalleryItem* item, CGalleryScroll* gallery)
{
    if (!item || !gallery)
        return FALSE;
    m_item = item;
    RECT rect = item->m_rect;
    rect.top += item->m_labelY;
    ::OffsetRect(&rect, 0, -gallery->GetScrollPosition());
    if (!Create(WS_CHILD | WS_VISIBLE | ES_CENTER | ES_MULTILINE | ES_AUTOVSCROLL, rect, gallery, kGalleryRenameEditId))
        return FALSE;
    SetBackgroundColor(FALSE, RGB(255, 255, 255));
    LOGFONTA font = {};
    if (::SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0)) {
        m_font = ::CreateFontIndirectA(&font);
        if (m_font)
            SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
    }
    // The gallery hears of the focus leaving (EN_KILLFOCUS) through the edit's notifications.
    SetEventMask(GetEventMask() | ENM_CHANGE);
    return TRUE;
}

CGalleryRenameEdit::~CGalleryRenameEdit()
{
    if (GetSafeHwnd())
        DestroyWindow();
    if (m_font)
        ::DeleteObject(m_font);
}

int CGalleryScrollIdleConsumer::OnIdle(long)
{
    if (!m_gallery || !m_enabled)
        return 0;
    return m_gallery->LoadPendingThumbnails() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Construction

BEGIN_MESSAGE_MAP(CGalleryScroll, CWnd)
    BW_ON_VOID(WM_LBUTTONUP, OnLButtonUp((UINT)wParam, BW_POINT(lParam)))
    BW_ON_VOID(WM_PAINT, OnPaint())
    BW_ON_VOID(WM_CONTEXTMENU, OnContextMenu(CWnd::FromHandle((HWND)wParam), BW_POINT(lParam)))
    BW_ON_RESULT(WM_CREATE, OnCreate((LPCREATESTRUCT)lParam))
    ON_COMMAND_RANGE(kGalleryFirstCommand, kGalleryLastCommand, OnMenuCommand)
    ON_WM_VSCROLL()
    ON_WM_SIZE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONDOWN()
    ON_WM_KILLFOCUS()
    ON_WM_SETFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_DESTROY()
    ON_WM_SETCURSOR()
    ON_WM_ERASEBKGND()
    ON_EN_KILLFOCUS(kGalleryRenameEditId, OnRenameEditKillFocus)
END_MESSAGE_MAP()

CGalleryScroll::CGalleryScroll() { m_idleConsumer = new CGalleryScrollIdleConsumer(this); }

CGalleryScroll::~CGalleryScroll()
{
    EndRename(false);
    if (GetSafeHwnd())
        DestroyWindow();
    for (CGalleryItem* item : m_items)
        if (item != m_noMatchItem && !item->m_inSecondaryList)
            delete item;
    m_items.clear();
    for (CGalleryItem* item : m_secondaryItems)
        delete item;
    m_secondaryItems.clear();
    for (CGalleryShortcut* shortcut : m_shortcuts)
        delete shortcut;
    for (CMenuItem* entry : m_itemEntries)
        delete entry;
    for (CMenuItem* entry : m_folderEntries)
        delete entry;
    for (Bitmap32*& icon : m_stockIcons)
        delete icon;
    for (auto& other : m_otherStockIcons)
        delete other.second;
    delete m_noMatchItem;
    // A consumer still registered leaves its manager as it goes.
    delete m_idleConsumer;
    if (m_font)
        ::DeleteObject(m_font);
}

BOOL CGalleryScroll::Create(const RECT& rect, CWnd* parent, UINT id, DWORD viewFlags)
{
    if (!RegisterPlainWindowClass(kWindowClass, CS_DBLCLKS | CS_OWNDC))
        return FALSE;
    m_viewFlags = viewFlags | GALLERY_VIEW_TRACK_SELECTION;
    m_itemMenu.CreatePopupMenu();
    m_folderMenu.CreatePopupMenu();
    m_backgroundMenu.CreatePopupMenu();
    AddMenuEntry(GALLERY_ACTION_DELETE, LoadAppString(32986, "&Delete"));
    if ((m_viewFlags & GALLERY_VIEW_GRAPHICS) && (m_viewFlags & GALLERY_VIEW_FILE_NAMES))
        AddMenuEntry(GALLERY_ACTION_RENAME, LoadAppString(32987, "Rena&me File"));
    if (m_viewFlags & GALLERY_VIEW_FOLDER_COMMANDS) {
        m_backgroundMenu.AppendMenu(MF_STRING, 1026, LoadAppString(32971, "&Browse"));
        m_backgroundMenu.AppendMenu(MF_STRING, 1027, LoadAppString(32972, "&Open"));
        m_backgroundMenu.AppendMenu(MF_STRING, 1029, LoadAppString(32973, "&New Folder"));
        AddFolderMenuEntry(1026, LoadAppString(32971, "&Browse"));
        AddFolderMenuEntry(1027, LoadAppString(32972, "&Open"));
        AddFolderMenuEntry(1028, LoadAppString(32974, "&Delete Folder"));
        AddFolderMenuEntry(1030, LoadAppString(32975, "Rena&me Folder"));
    }
    return CreateEx(WS_EX_CLIENTEDGE, kWindowClass, "", WS_CHILD | WS_TABSTOP | WS_CLIPCHILDREN, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, parent ? parent->GetSafeHwnd() : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

int CGalleryScroll::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    m_searchTypeMask = 0x3FFFFFF;
    LOGFONTA font = {};
    if (::SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0))
        m_font = ::CreateFontIndirectA(&font);
    if (COnIdleManager* manager = GetGalleryServices().GetIdleManager())
        m_idleRegistered = manager->Register(m_idleConsumer) != 0;
    return 0;
}

void CGalleryScroll::OnDestroy()
{
    Default();
    if (m_idleRegistered && m_idleConsumer->GetManager())
        m_idleConsumer->GetManager()->Unregister(m_idleConsumer);
    m_idleRegistered = false;
}

// ---------------------------------------------------------------------------------------------
// Items and scanning

CGalleryItem* CGalleryScroll::NewItem()
{
    CGalleryItem* item = new (std::nothrow) CGalleryItem;
    if (!item)
        GetGalleryServices().InternalError(2049, "Gallery");
    return item;
}

CString CGalleryScroll::TemplatesFolder() const
{
    CString folder = AppUtilServices().GetTemplatesFolder();
    CFileUtils::RemoveTrailingBackslash(folder);
    return folder;
}

bool CGalleryScroll::IsTemplatesRoot() const
{
    return m_folder.CompareNoCase(TemplatesFolder()) == 0 && m_folderFilter != 7;
}

BOOL CGalleryScroll::SetFolder(const CString& pathIn, DWORD viewFlags)
{
    CString path = pathIn;
    if (path.GetLength() > 3)
        while (path.GetLength() > 3 && path.Right(1) == "\\")
            path = path.Left(path.GetLength() - 1);
    CGalleryServices& services = GetGalleryServices();
    const CString cd = services.GetCdPath();
    if (!cd.IsEmpty() && path.GetLength() >= 2 && path.Left(2).CompareNoCase(cd.Left(2)) == 0) {
        const CString name = TemplatesFolderName();
        if (EndsWithNoCase(path, name))
            path = TemplatesFolder();
        else if (EndsWithNoCase(path, name + "\\Backgrounds"))
            path = TemplatesFolder() + "\\Backgrounds";
    }
    const bool unc = CFileUtils::IsUNCPath(path) != FALSE;
    if (unc) {
        services.BeginWaitCursor();
    } else if (!path.IsEmpty() && !CFileUtils::FolderExists(path)) {
        if (!CFileUtils::EnsureDriveReady(path))
            return FALSE;
        while (!path.IsEmpty() && !CFileUtils::FolderExists(path)) {
            const CString parent = CFileUtils::GetParentFolder(path);
            if (parent.CompareNoCase(path) == 0)
                return FALSE;
            path = parent;
        }
        if (path.GetLength() == 2 && path[1] == ':')
            path += "\\";
    }
    if (path.GetLength() > 3)
        CFileUtils::RemoveTrailingBackslash(path);
    if (viewFlags)
        m_viewFlags = viewFlags;
    m_folder = path;
    FillItems();
    UpdateAfterScan();
    if (unc)
        services.EndWaitCursor();
    if (CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr)
        if (COptionsDlg* dialog = dynamic_cast<COptionsDlg*>(CWnd::FromHandlePermanent(parent->GetSafeHwnd())))
            dialog->SetCurrentFolder(m_folder);
    return TRUE;
}

void CGalleryScroll::Refresh()
{
    FillItems();
    Relayout();
    if (GetSafeHwnd()) {
        Invalidate();
        UpdateWindow();
    }
}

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

void CGalleryScroll::FillItems()
{
    if (m_ownerFilled)
        return;
    EndRename(false);
    ClearItems();
    m_selected = m_previousSelected = m_focus = m_previousFocus = nullptr;
    m_menuTarget = nullptr;
    if (m_viewFlags & GALLERY_VIEW_SHORTCUTS_ONLY) {
        AddShortcutItems(true);
    } else if (m_folder.IsEmpty()) {
        AddDriveItems();
    } else if (m_folder == "\\\\") {
        AddNetworkMachineItems();
    } else if (CFileUtils::IsNetworkMachinePath(m_folder)) {
        AddNetworkShareItems();
    } else {
        AddShortcutItems(false);
        AddSubFolderItems();
        CString projects;
        if (GetGalleryServices().GetFallbackProjectsFolder(projects) && m_folder.CompareNoCase(TemplatesFolder()) == 0 &&
            CFileUtils::WithBackslash(projects).CompareNoCase(CFileUtils::WithBackslash(m_folder)) != 0) {
            CFileFinder finder;
            finder.Start(CFileUtils::WithBackslash(projects) + "*");
            CString name;
            BOOL isFolder = FALSE;
            while (finder.Next(name, isFolder))
                if (isFolder)
                    AddFolderItem(CFileUtils::WithBackslash(projects) + name, CString());
        }
        if (m_viewFlags & GALLERY_VIEW_TEMPLATES)
            AddTemplateItems();
        else if (m_viewFlags & GALLERY_VIEW_GRAPHICS)
            AddGraphicItems();
    }
    const CString desktop = GetGalleryServices().GetSpecialFolder(6);
    if (!desktop.IsEmpty() && m_folder == desktop)
        AddDesktopItems();
    AddTemplateCdFolders();
    FindSelectedIndex();
    SortItems();
}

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
            ok = false;
        } else if (shortcut->m_icon) {
            Bitmap32* copy = new (std::nothrow) Bitmap32;
            ok = copy && copy->CreateFromPixels(shortcut->m_icon->Width(), shortcut->m_icon->Height(),
                                                shortcut->m_icon->Pixels()) == 0;
            if (!ok)
                delete copy;
            else
                item->SetThumbnail(copy);
        } else {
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
    // A drive's root already ends in its separator: joined with another one, its folders came
    // out with two backslashes after the drive letter, and so did every path shown or saved
    // into from them.
    const CString folder = CFileUtils::WithBackslash(m_folder);
    CFileFinder finder;
    finder.Start(folder + "*.*");
    CString name;
    BOOL isFolder = FALSE;
    std::vector<CString> links;
    while (finder.Next(name, isFolder)) {
        if (isFolder)
            AddFolderItem(folder + name, CString());
        else if (CFileUtils::GetExtension(name) == "lnk")
            links.push_back(name);
    }
    finder.Close();
    for (const CString& link : links) {
        const CString target = ResolveFolderLink(folder + link);
        if (!target.IsEmpty())
            AddFolderItem(target, link);
    }
}

bool CGalleryScroll::AddFolderItem(const CString& folder, const CString& shortcutFile)
{
    if (folder.IsEmpty())
        return false;
    const bool templatesRoot = IsTemplatesRoot();
    CString label;
    if (!shortcutFile.IsEmpty()) {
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
        if (CFileUtils::FileExists(folder + "\\folder.qgt")) {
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
    if (m_folder.CompareNoCase(TemplatesFolder()) == 0 && m_folderFilter != 7)
        return;
    CFileFinder finder;
    finder.Start(m_folder + "\\*.*");
    CString name;
    BOOL isFolder = FALSE;
    std::vector<CString> names;
    while (finder.Next(name, isFolder))
        if (!isFolder && CFileUtils::GetExtension(name) == "qtw")
            names.push_back(name);
    finder.Close();
    for (const CString& file : names) {
        const CString base = m_folder + "\\" + CFileUtils::RemoveExtension(file);
        CTextFile text;
        if (!text.Open(m_folder + "\\" + file, 0))
            continue;
        const int graphicType = text.ReadGraphicType();
        text.Close();
        bool listed;
        if (graphicType == 5)
            listed = CFileUtils::FileExists(base + ".jpg") || CFileUtils::FileExists(base + ".qjt");
        else
            listed = CFileUtils::FileExists(base + ".qgt") || (m_folderFilter != 2 && CFileUtils::FileExists(base + ".gif"));
        if (!listed)
            continue;
        CGalleryItem* item = NewItem();
        if (!item)
            return;
        item->m_folder = m_folder;
        item->m_fileName = file;
        item->m_kind = GALLERY_KIND_TEMPLATE;
        item->m_subKind = GALLERY_SUBKIND_FILE;
        if (m_viewFlags & GALLERY_VIEW_FILE_NAMES)
            item->m_label = file;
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
    CFileFinder finder;
    finder.Start(m_folder + "\\*.*");
    CString name;
    BOOL isFolder = FALSE;
    std::vector<CString> names;
    while (finder.Next(name, isFolder))
        if (!isFolder)
            names.push_back(name);
    finder.Close();
    for (const CString& file : names) {
        const CString extension = CFileUtils::GetExtension(file);
        const bool picture = extension == "gif" || extension == "jpg" || extension == "png";
        const bool page = extension == "htm" || extension == "html";
        if (!picture && !page)
            continue;
        CGalleryItem* item = NewItem();
        if (!item)
            return;
        item->m_folder = m_folder;
        item->m_fileName = file;
        item->m_kind = GALLERY_KIND_FILE;
        item->m_subKind = page ? GALLERY_SUBKIND_HTML_PAGE : GALLERY_SUBKIND_FILE;
        if (m_viewFlags & GALLERY_VIEW_FILE_NAMES)
            item->m_label = file;
        if (page) {
            Bitmap32* icon = LoadPicture(Graphic("HTML.qgt"));
            if (!icon) {
                delete item;
                continue;
            }
            item->SetThumbnail(icon);
        } else if (!GetItemBitmap(item, true, false)) {
            delete item;
            continue;
        }
        MeasureItem(item, page ? kFolderPreferredWidth : -1, false);
        AddItem(item);
    }
}

void CGalleryScroll::AddDriveItems()
{
    CPathComboEntryList entries;
    CPathCombo::AddDriveEntries(entries, 0);
    CPathCombo::AddMappedDriveEntries(entries, 0);
    for (const CPathComboEntry& entry : entries) {
        const char* icon = "hard";
        switch (entry.m_kind) {
        case DRIVE_REMOVABLE: icon = "removable"; break;
        case kPathComboMappedKind: icon = "net"; break;
        case DRIVE_CDROM: icon = "cd"; break;
        default: break;
        }
        CGalleryItem* item = NewItem();
        if (!item)
            return;
        item->m_kind = GALLERY_KIND_FOLDER;
        item->m_subKind = GALLERY_SUBKIND_SYSTEM_FOLDER;
        item->m_folder = entry.m_path;
        item->m_label = entry.m_text;
        item->SetThumbnail(GetStockIcon(icon), false);
        MeasureItem(item, kFolderPreferredWidth, false);
        AddItem(item);
    }
    if (Bitmap32* icon = LoadPicture(Graphic("NetNeighbours.qgt"))) {
        CGalleryItem* item = NewItem();
        if (!item) {
            delete icon;
            return;
        }
        item->m_kind = GALLERY_KIND_SHORTCUT;
        item->m_subKind = GALLERY_SUBKIND_NETWORK;
        item->m_folder = "\\\\";
        item->m_label = LoadAppString(33115, "Network");
        item->SetThumbnail(icon);
        MeasureItem(item, kFolderPreferredWidth, false);
        AddItem(item);
    }
}

void CGalleryScroll::AddNetworkMachineItems()
{
    CPathComboEntryList entries;
    CPathCombo::AddNetworkMachineEntries(entries, 1);
    for (const CPathComboEntry& entry : entries) {
        Bitmap32* icon = LoadPicture(Graphic("NetMachine.qgt"));
        if (!icon)
            continue;
        CGalleryItem* item = NewItem();
        if (!item) {
            delete icon;
            return;
        }
        item->m_kind = GALLERY_KIND_NETWORK_MACHINE;
        item->m_subKind = GALLERY_SUBKIND_NETWORK;
        item->m_folder = entry.m_path;
        item->m_label = entry.m_text;
        item->SetThumbnail(icon);
        MeasureItem(item, kFolderPreferredWidth, false);
        AddItem(item);
    }
}

void CGalleryScroll::AddNetworkShareItems()
{
    CPathComboEntryList entries;
    CPathCombo::AddShareEntries(entries, m_folder, 0);
    for (const CPathComboEntry& entry : entries) {
        CGalleryItem* item = NewItem();
        if (!item)
            return;
        item->m_kind = GALLERY_KIND_FOLDER;
        item->m_subKind = GALLERY_SUBKIND_NETWORK;
        item->m_folder = m_folder + "\\" + entry.m_text;
        item->m_label = entry.m_text;
        item->SetThumbnail(GetStockIcon("defshort"), false);
        MeasureItem(item, kFolderPreferredWidth, false);
        AddItem(item);
    }
}

void CGalleryScroll::AddDesktopItems()
{
    CGalleryServices& services = GetGalleryServices();
    struct Entry {
        CString folder, label;
        int subKind;
        const char* icon;
    };
    const Entry entries[] = {
        {services.GetSpecialFolder(2), LoadAppString(33115, "Network"), GALLERY_SUBKIND_NETWORK, "NetNeighbours.qgt"},
        {CString(), services.GetSpecialFolderDisplayName(CSIDL_DRIVES), GALLERY_SUBKIND_NETWORK, "NetMachine.qgt"},
        {services.GetSpecialFolder(3), services.GetSpecialFolderDisplayName(CSIDL_PERSONAL), GALLERY_SUBKIND_SYSTEM_FOLDER,
         "WindowsShortCut.qgt"},
    };
    for (const Entry& entry : entries) {
        Bitmap32* icon = LoadPicture(Graphic(entry.icon));
        if (!icon)
            return;
        CGalleryItem* item = NewItem();
        if (!item) {
            delete icon;
            return;
        }
        item->m_kind = GALLERY_KIND_SHORTCUT;
        item->m_subKind = entry.subKind;
        item->m_folder = entry.folder;
        item->m_label = entry.label;
        item->SetThumbnail(icon);
        MeasureItem(item, kFolderPreferredWidth, false);
        AddItem(item);
    }
}

void CGalleryScroll::AddTemplateCdFolders()
{
    if (m_cdFolderNames.empty())
        return;
    CString name = TemplatesFolderName();
    name.MakeLower();
    CString lowerFolder = m_folder;
    lowerFolder.MakeLower();
    const int at = lowerFolder.Find(name);
    if (at < 0)
        return;
    CGalleryServices& services = GetGalleryServices();
    if (CFileUtils::FolderExists(services.GetCdPath())) {
        CString rel = lowerFolder.Mid(at + name.GetLength());
        while (rel.Left(1) == "\\")
            rel = rel.Mid(1);
        rel = rel.Mid(rel.ReverseFind('\\') + 1);
        for (const CString& cdFolder : m_cdFolderNames) {
            CString lower = cdFolder;
            lower.MakeLower();
            const int from = lower.Find(name);
            if (from < 0)
                continue;
            const CString w = lower.Mid(from + name.GetLength() + 1);
            const bool shown = rel.IsEmpty() ? w.Find('\\') < 0
                                             : (w.Left(rel.GetLength()).CompareNoCase(rel) == 0 && w.CompareNoCase(rel) != 0);
            if (shown)
                AddFolderItem(cdFolder, CString());
        }
        g_cdSeen = true;
        return;
    }
    while (g_cdSeen) {
        if (!services.AskMessage(32984, 10020, 10021)) {
            g_cdSeen = false;
            return;
        }
        const CString medium = services.FindTemplateMedium();
        if (!medium.IsEmpty() && CFileUtils::FolderExists(medium + "\\" + TemplatesFolderName())) {
            services.SetCdPath(medium);
            return;
        }
    }
}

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
    if (dot < 0 || dot < path.ReverseFind('\\'))
        return nullptr;
    CString extension = path.Mid(dot);
    extension.MakeLower();
    extension.TrimRight();
    const CString base = path.Left(dot);
    CString preview = path;
    if (extension == ".qtw") {
        preview.Empty();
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
        slot = &m_otherStockIcons.back().second;
    }
    if (*slot)
        return *slot;
    *slot = LoadPicture(Graphic(name + ".qgt"));
    if (!*slot) {
        Bitmap32* blank = new (std::nothrow) Bitmap32;
        if (blank && blank->CreateFilled(40, 40, 0) != 0) {
            delete blank;
            blank = nullptr;
        }
        *slot = blank;
    }
    return *slot;
}

BOOL CGalleryScroll::AddItem(CGalleryItem* item, bool toSecondary)
{
    if (!item)
        return FALSE;
    if (item->m_kind == GALLERY_KIND_TEMPLATE && !toSecondary) {
        const int kind = SniffFileKind(item->GetPath());
        if (kind == 1) {
            item->m_subKind = GALLERY_SUBKIND_FILE;
        } else if (kind == 0) {
            item->m_subKind = GALLERY_SUBKIND_PREVIEW_ENTRY;
        } else {
            delete item;
            return FALSE;
        }
    }
    if (item->m_thumbnail && item->m_thumbnailBox.IsRectEmpty())
        item->m_thumbnailBox = CRect(0, 0, item->m_thumbnail->Width(), item->m_thumbnail->Height());
    if (toSecondary) {
        item->m_inSecondaryList = true;
        m_secondaryItems.push_back(item);
    } else {
        m_items.push_back(item);
    }
    return TRUE;
}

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

BOOL CGalleryScroll::RemoveItemByName(CGalleryItem* item, bool fromSecondary)
{
    if (!item)
        return FALSE;
    if (fromSecondary)
        ClearItems();
    std::vector<CGalleryItem*>& list = fromSecondary ? m_secondaryItems : m_items;
    for (CGalleryItem* listed : list)
        if (listed->m_fileName.CompareNoCase(item->m_fileName) == 0 && listed->m_folder.CompareNoCase(item->m_folder) == 0) {
            RemoveItem(listed, fromSecondary);
            delete listed;
            return TRUE;
        }
    return FALSE;
}

CGalleryItem* CGalleryScroll::FindItemByFolder(const CString& path) const
{
    for (CGalleryItem* item : m_items)
        if (item->m_folder == path)
            return item;
    return nullptr;
}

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
    std::stable_sort(m_items.begin(), m_items.end(), [&name](const CGalleryItem* a, const CGalleryItem* b) {
        return GalleryItemLess({a->m_subKind, a->m_folder, a->m_fileName}, {b->m_subKind, b->m_folder, b->m_fileName}, name);
    });
}

void CGalleryScroll::SetRememberedSelection(const CString& folder, const CString& fileName)
{
    m_rememberedFolder = folder;
    m_rememberedFile = fileName;
}

int CGalleryScroll::FindSelectedIndex()
{
    if (m_rememberedFolder.IsEmpty() && m_rememberedFile.IsEmpty())
        return -1;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->m_folder == m_rememberedFolder && m_items[i]->m_fileName == m_rememberedFile) {
            SetSelectedItem(m_items[i]);
            return static_cast<int>(i);
        }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Layout and scrolling

void CGalleryScroll::MeasureItem(CGalleryItem* item, int preferredWidth, bool reload)
{
    if (!item)
        return;
    if (item->m_preferredWidth != -1 && preferredWidth == -1)
        preferredWidth = item->m_preferredWidth;
    else if (item->m_preferredWidth == -1 && preferredWidth != -1)
        item->m_preferredWidth = preferredWidth;
    int minimumHeight = 0;
    const bool picture = item->IsPicture();
    if (picture) {
        preferredWidth = item->m_preferredWidth = kGalleryThumbnailLimit;
        minimumHeight = kGalleryThumbnailLimit;
    }
    item->m_rect.SetRectEmpty();
    item->m_row = 0;
    item->m_thumbnailX = item->m_thumbnailY = item->m_labelX = item->m_labelY = 0;
    if (!item->HasPendingThumbnail() && !item->m_thumbnail && reload)
        GetItemBitmap(item, false, false);
    if (item->m_thumbnail && (reload || item->m_thumbnailBox.IsRectEmpty())) {
        item->ShrinkThumbnail();
        item->m_thumbnailBox = CRect(0, 0, item->m_thumbnail->Width(), std::max(item->m_thumbnail->Height(), minimumHeight));
    }
    const int boxWidth = item->m_thumbnailBox.Width();
    const int boxHeight = item->m_thumbnailBox.Height();
    int textWidth = 0, textHeight = 0;
    if (!item->m_label.IsEmpty()) {
        RECT box = {0, 0, std::max(boxWidth, kLabelBoxWidth), 0};
        HDC dc = GetSafeHwnd() ? ::GetDC(m_hWnd) : ::GetDC(nullptr);
        if (dc) {
            HGDIOBJ old = m_font ? ::SelectObject(dc, m_font) : nullptr;
            ::DrawTextA(dc, item->m_label, -1, &box, kDrawLabelFlags | DT_CALCRECT);
            if (old)
                ::SelectObject(dc, old);
            ::ReleaseDC(GetSafeHwnd(), dc);
        }
        textWidth = box.right - box.left;
        textHeight = box.bottom - box.top;
    }
    const int height = std::max(item->m_label.IsEmpty() ? boxHeight : boxHeight + textHeight + kLabelGap, kGalleryMinSide);
    const int width = std::max({preferredWidth, textWidth, boxWidth, kGalleryMinSide});
    item->m_rect = CRect(0, 0, width, height);
    item->m_labelY = boxHeight + kLabelGap;
    item->m_labelX = (width - textWidth) / 2;
    item->m_thumbnailX = (width - boxWidth) / 2;
    item->m_thumbnailY = picture && item->m_thumbnail ? (kGalleryThumbnailLimit - item->m_thumbnail->Height()) / 2 : 0;
}

int CGalleryScroll::LayoutItems()
{
    if (m_items.empty()) {
        UpdateScrollRange(0);
        if (GetSafeHwnd())
            Invalidate();
        return 0;
    }
    RECT outer = {0, 0, 0, 0};
    if (GetSafeHwnd())
        GetWindowRect(&outer);
    const int windowWidth = outer.right - outer.left;
    for (CGalleryItem* item : m_items)
        MeasureItem(item, -1, true);
    std::vector<GalleryLayoutCell> cells(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        CGalleryItem* item = m_items[i];
        const int kindBefore = item->m_kind;
        GetItemBitmap(item, false, false);
        const bool kindChanged = item->m_kind != kindBefore &&
                                 !((kindBefore == 0x800 || kindBefore == 0x400) && item->m_kind == GALLERY_KIND_FILE);
        cells[i].width = item->m_rect.Width();
        cells[i].height = item->m_rect.Height();
        cells[i].startsRow = kindChanged;
    }
    const int contentHeight = LayoutGalleryCells(cells, windowWidth);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->m_rect = cells[i].rect;
        m_items[i]->m_row = cells[i].row;
    }
    UpdateScrollRange(contentHeight);
    if (GetSafeHwnd())
        Invalidate();
    return contentHeight;
}

void CGalleryScroll::Relayout() { m_contentHeight = LayoutItems(); }

void CGalleryScroll::UpdateAfterScan()
{
    if (!m_ownerFilled)
        Relayout();
    if (m_keepScroll)
        m_keepScroll = false;
    else
        ScrollToTop();
    UpdateFolderMenus();
    m_lastFolder = m_folder;
    UpdateHoverFromCursor();
}

void CGalleryScroll::UpdateScrollRange(int contentHeight)
{
    if (!GetSafeHwnd())
        return;
    RECT outer;
    GetWindowRect(&outer);
    const int height = outer.bottom - outer.top;
    if (contentHeight == -1)
        contentHeight = height;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    if (contentHeight <= height) {
        info.nMin = info.nMax = 0;
        info.nPage = 0;
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
        ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
    } else {
        info.nMin = 0;
        info.nMax = contentHeight;
        info.nPage = static_cast<UINT>(height);
        ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    }
}

void CGalleryScroll::ApplyScroll(int position)
{
    if (!GetSafeHwnd()) {
        m_scroll = position;
        return;
    }
    const int delta = m_scroll - position;
    m_previousScroll = m_scroll;
    m_scroll = position;
    if (delta)
        ::ScrollWindow(m_hWnd, 0, delta, nullptr, nullptr);
    ::SetScrollPos(m_hWnd, SB_VERT, position, TRUE);
    if (m_renameEdit && m_renameEdit->GetSafeHwnd())
        m_renameEdit->Invalidate();
    UpdateWindow();
}

void CGalleryScroll::ScrollTo(int position)
{
    int minimum = 0, maximum = 0;
    if (GetSafeHwnd())
        ::GetScrollRange(m_hWnd, SB_VERT, &minimum, &maximum);
    RECT client = {0, 0, 0, 0};
    if (GetSafeHwnd())
        GetClientRect(&client);
    const int limit = std::max(0, maximum - static_cast<int>(client.bottom));
    ApplyScroll(std::max(0, std::min(position, limit)));
}

void CGalleryScroll::ScrollToTop() { ApplyScroll(0); }

void CGalleryScroll::OnVScroll(UINT code, UINT position, CWnd*)
{
    int minimum = 0, maximum = 0;
    ::GetScrollRange(m_hWnd, SB_VERT, &minimum, &maximum);
    if (minimum == 0 && maximum == 0)
        return;
    int target = m_scroll;
    switch (code) {
    case SB_LINEUP: target -= GetLineUpAmount(); break;
    case SB_LINEDOWN: target += GetLineDownAmount(); break;
    case SB_PAGEUP: target -= GetPageAmount(); break;
    case SB_PAGEDOWN: target += GetPageAmount(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The 16-bit position of the message is short for tall content: the tracking position.
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        target = ::GetScrollInfo(m_hWnd, SB_VERT, &info) ? info.nTrackPos : static_cast<int>(position);
        break;
    }
    default: return;
    }
    ScrollTo(target);
}

int CGalleryScroll::GetLineUpAmount()
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if ((*it)->m_rect.top < m_scroll) {
            int top = (*it)->m_rect.top;
            for (CGalleryItem* item : m_items)
                if (item->m_row == (*it)->m_row)
                    top = std::min(top, static_cast<int>(item->m_rect.top));
            return m_scroll - top + kGalleryGap;
        }
    return 0;
}

int CGalleryScroll::GetLineDownAmount()
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(&client);
    const int viewBottom = m_scroll + client.bottom;
    for (CGalleryItem* found : m_items)
        if (found->m_rect.bottom > viewBottom) {
            int bottom = found->m_rect.bottom;
            for (CGalleryItem* item : m_items)
                if (item->m_row == found->m_row)
                    bottom = std::max(bottom, static_cast<int>(item->m_rect.bottom));
            return bottom - viewBottom + kGalleryGap;
        }
    return 0;
}

int CGalleryScroll::GetPageAmount()
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(&client);
    return client.bottom - kPageMargin;
}

void CGalleryScroll::ScrollByWheel(double notches)
{
    ScrollTo(m_scroll - static_cast<int>(notches * kWheelStep));
    UpdateHoverFromCursor();
}

BOOL CGalleryScroll::OnMouseWheel(UINT, short delta, CPoint)
{
    ScrollByWheel(delta / 120.0);
    return TRUE;
}

void CGalleryScroll::OnSize(UINT, int, int)
{
    Default();
    ScrollToTop();
    Relayout();
}

// ---------------------------------------------------------------------------------------------
// Painting and frames

void CGalleryScroll::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (!dc)
        return;
    ::SetWindowOrgEx(dc, 0, m_scroll, nullptr);
    RECT client;
    GetClientRect(&client);
    const RECT area = {0, 0, client.right, std::max(m_contentHeight, static_cast<int>(client.bottom)) + m_scroll};
    ::FillRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldFont = m_font ? ::SelectObject(dc, m_font) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    for (CGalleryItem* item : m_items) {
        if (const Bitmap32* thumbnail = item->m_thumbnail)
            DrawThumbnail(dc, item->m_rect.left + item->m_thumbnailX, item->m_rect.top + item->m_thumbnailY, *thumbnail,
                          kBackgroundColour);
        if (!item->m_label.IsEmpty()) {
            RECT label = {item->m_rect.left, item->m_rect.top + item->m_labelY, item->m_rect.right, item->m_rect.bottom};
            ::DrawTextA(dc, item->m_label, -1, &label, kDrawLabelFlags);
        }
    }
    if (oldFont)
        ::SelectObject(dc, oldFont);
    ::EndPaint(m_hWnd, &paint);
    // The frames are drawn over the new picture: the previous ones are gone with it.
    m_previousFocus = m_previousSelected = nullptr;
    if (::GetFocus() == m_hWnd) {
        if (!m_focus && !m_items.empty())
            SetFocusItem(m_items.front(), true);
        EnsureFocusVisible(false);
    }
    RedrawSelection();
}

void CGalleryScroll::DrawThumbnail(HDC dc, int x, int y, const Bitmap32& thumbnail, COLORREF background)
{
    const int width = thumbnail.Width(), height = thumbnail.Height();
    const std::uint32_t* pixels = thumbnail.Pixels();
    if (width <= 0 || height <= 0 || !pixels)
        return;
    // The display ignores the transparency byte: stock icons and pictures with clear parts are
    // laid over the background first, or their clear pixels would show their stored colour.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint32_t> flattened;
    if (std::any_of(pixels, pixels + count, [](std::uint32_t pixel) { return (pixel >> 24) != 0; })) {
        try {
            flattened.assign(count, ColourRefToPixel(background) & 0x00FFFFFFu);
        } catch (const std::bad_alloc&) {
            return;
        }
        BlitARGB(pixels, 0, 0, width, height, flattened.data(), 0, 0, width, height, true, false, 0);
        pixels = flattened.data();
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                        static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
}

bool CGalleryScroll::IsTracked(const CGalleryItem* item) const
{
    return item && std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

void CGalleryScroll::DrawItemFrame(CGalleryItem*& previous, CGalleryItem* item, int inset, COLORREF colour)
{
    if (!GetSafeHwnd())
        return;
    if (previous) {
        if (IsTracked(previous)) {
            RECT rect = previous->m_rect;
            rect.left -= inset + 1;
            rect.top -= inset + 1;
            rect.right += inset + 2;
            rect.bottom += inset + 2;
            ::OffsetRect(&rect, 0, -m_scroll);
            ::InvalidateRect(m_hWnd, &rect, FALSE);
        }
        previous = nullptr;
    }
    if (!item)
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    ::SetWindowOrgEx(dc, 0, m_scroll, nullptr);
    HPEN pen = ::CreatePen(PS_SOLID, 2, colour);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
    ::Rectangle(dc, item->m_rect.left - inset, item->m_rect.top - inset, item->m_rect.right + inset + 1,
                item->m_rect.bottom + inset + 1);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    ::ReleaseDC(m_hWnd, dc);
}

void CGalleryScroll::RedrawSelection()
{
    if (!IsTracked(m_selected)) {
        DrawItemFrame(m_previousSelected, nullptr, kSelectionInset, kSelectionColour);
        return;
    }
    DrawItemFrame(m_previousSelected, m_selected, kSelectionInset, kSelectionColour);
}

void CGalleryScroll::EnsureFocusVisible(bool scroll)
{
    if (scroll) {
        if (!m_focus) {
            SelectFirstItem();
        } else if (GetSafeHwnd()) {
            RECT client;
            GetClientRect(&client);
            for (int guard = 0; guard < 10000; ++guard) {
                const int centre = (m_focus->m_rect.top + m_focus->m_rect.bottom) / 2;
                const int before = m_scroll;
                if (centre < m_scroll)
                    ScrollTo(m_scroll - GetPageAmount());
                else if (centre > m_scroll + client.bottom)
                    ScrollTo(m_scroll + GetPageAmount());
                if (m_scroll == before)
                    break;
            }
        }
    }
    if (m_focus && IsTracked(m_focus))
        DrawItemFrame(m_previousFocus, m_focus, kFocusInset, kFocusColour);
}

void CGalleryScroll::EnsureSelectionVisible()
{
    if (!m_selected || !GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    for (int guard = 0; guard < 10000; ++guard) {
        const int centre = (m_selected->m_rect.top + m_selected->m_rect.bottom) / 2;
        const int before = m_scroll;
        if (centre < m_scroll)
            ScrollTo(m_scroll - GetPageAmount());
        else if (centre > m_scroll + client.bottom)
            ScrollTo(m_scroll + GetPageAmount());
        if (m_scroll == before)
            break;
    }
}

void CGalleryScroll::HideFocusFrame()
{
    CGalleryItem* focus = m_focus;
    DrawItemFrame(focus, nullptr, kFocusInset, kFocusColour);
}

// ---------------------------------------------------------------------------------------------
// Selection and focus

void CGalleryScroll::SetSelectedItem(CGalleryItem* item)
{
    if (m_selected != item)
        m_previousSelected = m_selected;
    m_selected = item;
}

void CGalleryScroll::SetFocusItem(CGalleryItem* item, bool rememberCentre)
{
    if (!item)
        return;
    if (m_focus != item)
        m_previousFocus = m_focus;
    m_focus = item;
    if (rememberCentre)
        m_focusCentre = item->m_rect.CenterPoint();
}

bool CGalleryScroll::SelectFirstItem()
{
    if (m_items.empty())
        return false;
    SetFocusItem(m_items.front(), true);
    return true;
}

CGalleryItem* CGalleryScroll::NeighbourItem(CGalleryItem* item)
{
    auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found == m_items.end())
        return nullptr;
    if (found + 1 != m_items.end())
        return *(found + 1);
    return found != m_items.begin() ? *(found - 1) : nullptr;
}

void CGalleryScroll::ForgetItem(CGalleryItem* item)
{
    if (!item)
        return;
    if (m_renameEdit && m_renameEdit->GetItem() == item)
        EndRename(false);
    CGalleryItem* neighbour = NeighbourItem(item);
    if (m_selected == item) {
        m_selected = neighbour;
        m_previousSelected = nullptr;
    }
    if (m_focus == item) {
        m_focus = nullptr;
        m_previousFocus = nullptr;
        if (neighbour)
            SetFocusItem(neighbour, true);
    }
    if (m_previousSelected == item)
        m_previousSelected = nullptr;
    if (m_previousFocus == item)
        m_previousFocus = nullptr;
    if (m_rememberedSelected == item)
        m_rememberedSelected = nullptr;
}

bool CGalleryScroll::SelectByPath(const CString& text, bool scroll, bool fullPath)
{
    if (text.IsEmpty())
        return false;
    for (CGalleryItem* item : m_items) {
        const CString path = fullPath ? item->GetPath() : item->m_folder;
        if (path.CompareNoCase(text) != 0)
            continue;
        m_focusCentre = item->m_rect.CenterPoint();
        if (fullPath) {
            SetSelectedItem(item);
            SetRememberedSelection(item->m_folder, item->m_fileName);
            RedrawSelection();
        } else {
            SetFocusItem(item, false);
        }
        if (scroll && !m_items.empty())
            ScrollTo(item->m_rect.top - m_items.front()->m_rect.top);
        return true;
    }
    return false;
}

void CGalleryScroll::SelectByName(const CString& folderPath)
{
    EndRename(false);
    SelectByPath(folderPath, true, false);
    StartRename(FindItemByFolder(folderPath));
}

void CGalleryScroll::MoveFocusByArrow(UINT key)
{
    auto found = std::find(m_items.begin(), m_items.end(), m_focus);
    if (found == m_items.end())
        return;
    std::vector<GalleryLayoutCell> cells(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        cells[i].rect = m_items[i]->m_rect;
        cells[i].row = m_items[i]->m_row;
    }
    GalleryArrow arrow = GalleryArrow::kRight;
    switch (key) {
    case VK_LEFT: arrow = GalleryArrow::kLeft; break;
    case VK_UP: arrow = GalleryArrow::kUp; break;
    case VK_DOWN: arrow = GalleryArrow::kDown; break;
    default: break;
    }
    const int next = MoveGalleryFocus(cells, static_cast<int>(found - m_items.begin()), m_focusCentre, arrow);
    SetFocusItem(m_items[static_cast<std::size_t>(next)], false);
    UpdateLocationText(m_focus);
}

void CGalleryScroll::SetTrackSelection(bool on)
{
    if (on)
        m_viewFlags |= GALLERY_VIEW_TRACK_SELECTION;
    else
        m_viewFlags = 0;
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

CGalleryItem* CGalleryScroll::HitTest(CPoint point)
{
    point.y += m_scroll;
    for (CGalleryItem* item : m_items)
        if (item->m_rect.PtInRect(point)) {
            SetRenderedCursor(true);
            return item;
        }
    SetRenderedCursor(false);
    return nullptr;
}

void CGalleryScroll::SetRenderedCursor(bool overItem)
{
    HCURSOR cursor = nullptr;
    if (overItem) {
        cursor = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kItemCursor));
        if (!cursor)
            cursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND));
    }
    if (!cursor)
        cursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    ::SetCursor(cursor);
}

BOOL CGalleryScroll::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != HTCLIENT)
        return (BOOL)Default();
    POINT point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    HitTest(point);
    return TRUE;
}

void CGalleryScroll::OnLButtonDown(UINT, CPoint)
{
    m_buttonPressed = true;
    SetFocus();
    Default();
}

void CGalleryScroll::OnLButtonUp(UINT, CPoint point)
{
    if (m_buttonPressed) {
        m_buttonPressed = false;
        CGalleryItem* item = HitTest(point);
        if (!item) {
            SetFocus();
        } else if (!(item->m_kind & kGalleryKindOpensLocation)) {
            SetSelectedItem(item);
            SetFocusItem(item, true);
            SetRememberedSelection(item->m_folder, item->m_fileName);
            if (m_viewFlags & GALLERY_VIEW_TRACK_SELECTION) {
                m_rememberedSelected = item;
                EnsureFocusVisible(true);
                RedrawSelection();
            }
            PostNotify(item, GALLERY_ACTION_CLICK);
        } else if (!(m_viewFlags & GALLERY_VIEW_NO_FOLDER_NOTIFY)) {
            PostNotify(item, GALLERY_ACTION_CLICK);
        }
    }
    Default();
}

void CGalleryScroll::OnLButtonDblClk(UINT, CPoint point)
{
    point.y += m_scroll;
    for (CGalleryItem* item : m_items)
        if (item->m_rect.PtInRect(point)) {
            if (item->m_kind & kGalleryKindOpensLocation)
                return;
            SetSelectedItem(item);
            SetRememberedSelection(item->m_folder, item->m_fileName);
            if (m_viewFlags & GALLERY_VIEW_TRACK_SELECTION)
                RedrawSelection();
            PostNotify(item, GALLERY_ACTION_DBLCLK);
            return;
        }
    Default();
}

void CGalleryScroll::OnMouseMove(UINT, CPoint point)
{
    if (point != m_lastMouse) {
        CPoint content = point;
        content.y += m_scroll;
        CGalleryItem* hover = nullptr;
        for (CGalleryItem* item : m_items)
            if (item->m_rect.PtInRect(content)) {
                hover = item;
                break;
            }
        UpdateLocationText(hover);
        m_lastMouse = point;
    }
    Default();
}

void CGalleryScroll::OnSetFocus(CWnd*)
{
    Default();
    if (!m_focus && !m_items.empty())
        SelectFirstItem();
    EnsureFocusVisible(false);
}

void CGalleryScroll::OnKillFocus(CWnd*)
{
    Default();
    HideFocusFrame();
}

BOOL CGalleryScroll::PreTranslateMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    if (msg->message == WM_MOUSEWHEEL) {
        ScrollByWheel(static_cast<short>(HIWORD(msg->wParam)) / 120.0);
        return FALSE;
    }
    if (msg->message != WM_KEYDOWN || m_items.empty())
        return CWnd::PreTranslateMessage(msg);
    const UINT key = static_cast<UINT>(msg->wParam);
    if (m_renameEdit) {
        if (key == VK_RETURN || key == VK_ESCAPE) {
            if (key == VK_ESCAPE)
                m_commitRename = false;
            SetFocus();
            Invalidate();
            return TRUE;
        }
        m_commitRename = true;
        return CWnd::PreTranslateMessage(msg);
    }
    switch (key) {
    case VK_SPACE:
    case VK_RETURN:
        if (!m_focus)
            return CWnd::PreTranslateMessage(msg);
        if (!(m_focus->m_kind & kGalleryKindOpensLocation)) {
            CGalleryItem* item = m_focus;
            SetSelectedItem(item);
            SetRememberedSelection(item->m_folder, item->m_fileName);
            if (m_viewFlags & GALLERY_VIEW_TRACK_SELECTION) {
                m_rememberedSelected = m_selected;
                EnsureFocusVisible(true);
                RedrawSelection();
            }
            PostNotify(item, GALLERY_ACTION_CLICK);
        } else {
            const CString folder = m_focus->m_folder;
            if (!(m_viewFlags & GALLERY_VIEW_NO_FOLDER_NOTIFY))
                PostNotify(m_focus, GALLERY_ACTION_CLICK);
            SetFolder(folder, 0);
        }
        return TRUE;
    case VK_TAB: {
        const bool had = m_focus != nullptr;
        if (!had)
            SelectFirstItem();
        EnsureFocusVisible(!had);
        return m_focus == nullptr;
    }
    case VK_SHIFT:
        return TRUE;
    case VK_PRIOR:
    case VK_NEXT:
        if (GetGalleryServices().IsControlHeld())
            return CWnd::PreTranslateMessage(msg);
        ScrollTo(m_scroll + (key == VK_PRIOR ? -GetPageAmount() : GetPageAmount()));
        UpdateLocationText(m_focus);
        return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        if (!m_focus)
            SelectFirstItem();
        else
            MoveFocusByArrow(key);
        EnsureFocusVisible(true);
        return TRUE;
    default:
        return CWnd::PreTranslateMessage(msg);
    }
}

// ---------------------------------------------------------------------------------------------
// Location line

void CGalleryScroll::UpdateHoverFromCursor()
{
    if (!GetSafeHwnd())
        return;
    POINT point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    RECT client;
    GetClientRect(&client);
    CGalleryItem* hover = nullptr;
    if (::PtInRect(&client, point)) {
        CPoint content(point.x, point.y + m_scroll);
        for (CGalleryItem* item : m_items)
            if (item->m_rect.PtInRect(content)) {
                hover = item;
                break;
            }
    }
    UpdateLocationText(hover);
}

void CGalleryScroll::UpdateLocationText(CGalleryItem* hover)
{
    CGalleryServices& services = GetGalleryServices();
    CString location;
    const bool network = m_lastFolder == "\\\\";
    if (!m_ownerFilled) {
        const CString name = TemplatesFolderName();
        const CString cd = services.GetCdPath();
        CString lower = m_lastFolder;
        lower.MakeLower();
        CString lowerName = name;
        lowerName.MakeLower();
        const CString documents = services.GetSpecialFolder(3);
        const CString desktop = services.GetSpecialFolder(6);
        const int at = lower.Find(lowerName);
        if (at >= 0 || (!cd.IsEmpty() && ContainsNoCase(m_lastFolder, cd + "\\" + name))) {
            location = at >= 0 ? m_lastFolder.Mid(at) : m_lastFolder;
            if (location.GetLength() > name.GetLength())
                location = location.Mid(name.GetLength() + 1);
        } else if (!documents.IsEmpty() && ContainsNoCase(m_lastFolder, documents)) {
            location = m_lastFolder.Mid(documents.ReverseFind('\\') + 1);
        } else if (!desktop.IsEmpty() && ContainsNoCase(m_lastFolder, desktop)) {
            const CString display = services.GetSpecialFolderDisplayName(CSIDL_DESKTOP);
            const int from = display.IsEmpty() ? -1 : m_lastFolder.Find(display);
            location = from >= 0 ? m_lastFolder.Mid(from) : m_lastFolder;
        } else if (m_lastFolder.IsEmpty()) {
            location = hover ? CString() : services.GetSpecialFolderDisplayName(CSIDL_DRIVES);
        } else if (network) {
            location = "\\\\\\";
        } else {
            location = m_lastFolder;
        }
    }
    CString itemPart;
    if (hover) {
        if (!hover->m_fileName.IsEmpty()) {
            const int dot = hover->m_fileName.ReverseFind('.');
            itemPart = dot >= 0 ? hover->m_fileName.Left(dot) : hover->m_fileName;
        } else {
            itemPart = hover->m_label;
        }
    }
    CString text = location;
    // A drive's root already ends in its separator ("C:\"); a second one would show "C:\\name".
    if (!location.IsEmpty() && !itemPart.IsEmpty() && !network && location[location.GetLength() - 1] != '\\')
        text += "\\";
    text += itemPart;
    if (!text.IsEmpty() && text[0] != ' ')
        text = " " + text;
    if (text != m_locationText && GetSafeHwnd() && GetParent()) {
        m_locationText = text;
        ShowLocationText(text);
    }
}

void CGalleryScroll::ShowLocationText(const CString& textIn)
{
    CWnd* parent = GetParent();
    CWnd* control = parent ? parent->GetDlgItem(kGalleryLocationControlId) : nullptr;
    if (!control)
        return;
    CString text = textIn;
    if (text.GetLength() > 2 && text.Left(2) == " \\")
        text = " " + text.Mid(2);
    if (EndsWithNoCase(text, "_off"))
        text = text.Left(text.GetLength() - 4);
    if (EndsWithNoCase(text, "_hnavbar") || EndsWithNoCase(text, "_vnavbar"))
        text = text.Left(text.GetLength() - 8);
    char buffer[260] = {};
    lstrcpynA(buffer, text, sizeof buffer);
    RECT client;
    control->GetClientRect(&client);
    HDC dc = ::GetDC(control->GetSafeHwnd());
    if (dc) {
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(control->SendMessage(WM_GETFONT)));
        ::DrawTextA(dc, buffer, -1, &client, DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
        ::SelectObject(dc, old);
        ::ReleaseDC(control->GetSafeHwnd(), dc);
    }
    CString shown = buffer;
    shown.Replace("&", "&&");
    control->SetWindowText(shown);
}

// ---------------------------------------------------------------------------------------------
// Renaming

CGalleryRenameEdit* CGalleryScroll::NewRenameEdit() { return new (std::nothrow) CGalleryRenameEdit; }

bool CGalleryScroll::StartRename(CGalleryItem* item)
{
    EndRename(m_commitRename);
    if (!item)
        return false;
    m_renameEdit = NewRenameEdit();
    if (!m_renameEdit)
        return true;
    if (!m_renameEdit->CreateForItem(item, this)) {
        delete m_renameEdit;
        m_renameEdit = nullptr;
        return true;
    }
    m_renameEdit->SetWindowText(item->m_label);
    m_renameEdit->SetSel(0, -1);
    return true;
}

void CGalleryScroll::OnRenameEditKillFocus()
{
    EndRename(m_commitRename);
    Relayout();
    m_commitRename = true;
}

void CGalleryScroll::EndRename(bool commit)
{
    if (!m_renameEdit)
        return;
    // Taken first: destroying the edit moves the focus, and its focus loss ends the rename again.
    CGalleryRenameEdit* edit = m_renameEdit;
    m_renameEdit = nullptr;
    CGalleryItem* item = edit->GetItem();
    if (commit && item && edit->GetSafeHwnd()) {
        CString name;
        edit->GetWindowText(name);
        name.Trim();
        CGalleryServices& services = GetGalleryServices();
        // A typed name that would reach another folder ("..\\x", "a\\b", "C:x") renames nothing.
        const bool folderItem = item->m_kind == GALLERY_KIND_FOLDER && name != item->m_label && !name.IsEmpty();
        const bool fileItem = item->m_kind == GALLERY_KIND_FILE && !name.IsEmpty() && name != item->m_fileName;
        if ((folderItem || fileItem) && !IsNameWithinFolder(name)) {
            services.ReportMessage(1, IDS_GALLERY_TYPED_NAME);
        } else if (folderItem) {
            const CString tag = ProjectTag();
            if (EndsWithNoCase(item->m_folder, tag) && !EndsWithNoCase(name, tag))
                name += " " + tag;
            const CString last = item->m_folder.Mid(item->m_folder.ReverseFind('\\') + 1);
            const CString project = services.GetCurrentProject();
            const bool current = !project.IsEmpty() && (last.CompareNoCase(project) == 0 ||
                                                        last.CompareNoCase(project + " " + tag) == 0);
            if (CFileUtils::RenameFile(item->m_folder, name)) {
                item->m_label = name;
                item->m_folder = CFileUtils::GetParentFolder(item->m_folder) + "\\" + name;
                if (current) {
                    CString newProject = name;
                    if (EndsWithNoCase(newProject, " " + tag) && !EndsWithNoCase(project, tag))
                        newProject = newProject.Left(newProject.GetLength() - tag.GetLength() - 1);
                    services.SetCurrentProject(newProject);
                }
            } else {
                services.ReportMessage(1, 32893);
            }
        } else if (fileItem) {
            if (CFileUtils::GetExtension(name).IsEmpty())
                name += "." + CFileUtils::GetExtension(item->m_fileName);
            // A style file takes its thumbnail, state files and type-file entry along.
            CString renamed;
            if (RenameGalleryFile(item->m_folder, item->m_fileName, name, &renamed) == GalleryRename::kRenamed) {
                item->m_label = renamed;
                item->m_fileName = renamed;
            } else {
                services.ReportMessage(1, 32898);
            }
        }
    }
    delete edit;
    m_commitRename = false;
}

void CGalleryScroll::ResumeThumbnailLoading() { m_idleConsumer->SetEnabled(true); }

void CGalleryScroll::SuspendThumbnailLoading() { m_idleConsumer->SetEnabled(false); }

BOOL CGalleryScroll::LoadPendingThumbnails()
{
    const DWORD start = ::GetTickCount();
    bool changed = false;
    for (CGalleryItem* item : m_items) {
        if (::GetTickCount() - start >= kIdleBudgetMs)
            break;
        if (!item->HasPendingThumbnail())
            continue;
        RECT rect;
        LoadThumbnailCached(item, &rect);
        if (GetSafeHwnd()) {
            ::OffsetRect(&rect, 0, -m_scroll);
            ::InvalidateRect(m_hWnd, &rect, TRUE);
        }
        changed = true;
    }
    if (changed && GetSafeHwnd())
        UpdateWindow();
    return changed ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Menus and notifications

BOOL CGalleryScroll::AddMenuEntry(int code, const CString& text)
{
    const unsigned value = static_cast<unsigned>(code);
    if (value != GALLERY_ACTION_DELETE && value != GALLERY_ACTION_RENAME && value < 64)
        return FALSE;
    m_itemEntries.push_back(new CMenuItem(code, text));
    RebuildItemMenu();
    return TRUE;
}

BOOL CGalleryScroll::AddFolderMenuEntry(int code, const CString& text)
{
    const unsigned value = static_cast<unsigned>(code);
    if (value != GALLERY_ACTION_DELETE && value < 64)
        return FALSE;
    m_folderEntries.push_back(new CMenuItem(code, text));
    RebuildFolderMenu();
    return TRUE;
}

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

void CGalleryScroll::UpdateFolderMenus()
{
    if (!(m_viewFlags & GALLERY_VIEW_FOLDER_COMMANDS))
        return;
    const bool noFolders = m_folder.IsEmpty() || CFileUtils::IsNetworkMachinePath(m_folder);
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
    m_backgroundMenu.EnableMenuItem(1029, MF_BYCOMMAND | (m_folderFilter == 7 ? MF_ENABLED : MF_GRAYED));
}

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
    copy->m_ownsThumbnail = item->m_ownsThumbnail;
    copy->m_cdEntry = item->m_cdEntry;
    copy->m_sender = this;
    copy->m_thumbnail = nullptr;
}

void CGalleryScroll::PostNotify(const CGalleryItem* item, int action)
{
    CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
    if (!item || !parent)
        return;
    CGalleryItem* copy = new (std::nothrow) CGalleryItem;
    if (!copy)
        return;
    CopyItemForNotify(item, copy);
    if (!parent->PostMessage(WM_GALLERY_NOTIFY, reinterpret_cast<WPARAM>(copy), static_cast<LPARAM>(action)))
        delete copy;
}

void CGalleryScroll::TrackPopup(CMenu& menu, CPoint screenPoint)
{
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, this);
}

void CGalleryScroll::OnContextMenu(CWnd*, CPoint point)
{
    m_menuTarget = nullptr;
    CGalleryItem* hit = nullptr;
    if (!m_items.empty()) {
        POINT client = point;
        ScreenToClient(&client);
        client.y += m_scroll;
        for (CGalleryItem* item : m_items)
            if (item->m_rect.PtInRect(client))
                hit = item;
        if (hit) {
            SetFocusItem(hit, true);
            EnsureFocusVisible(false);
        }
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
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            m_folderMenu.EnableMenuItem(1027, MF_BYCOMMAND | MF_GRAYED);
            m_folderMenu.EnableMenuItem(1028, MF_BYCOMMAND | MF_GRAYED);
        } else if ((hit->m_subKind == GALLERY_SUBKIND_TEMPLATE_FOLDER || hit->m_subKind == GALLERY_SUBKIND_SYSTEM_FOLDER) &&
                   ContainsNoCase(hit->m_folder.Mid(1), marker)) {
            m_folderMenu.EnableMenuItem(1028, MF_BYCOMMAND | MF_GRAYED);
            m_folderMenu.EnableMenuItem(1029, MF_BYCOMMAND | MF_GRAYED);
        } else {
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
    const bool fileLike = target->m_kind == GALLERY_KIND_FILE || target->m_kind == GALLERY_KIND_TEMPLATE;
    const bool folder = (target->m_kind & GALLERY_KIND_FOLDER) != 0;
    const bool editInPlace = (m_viewFlags & GALLERY_VIEW_EDIT_IN_PLACE) != 0;
    if (fileLike && id == 1026 && editInPlace) {
        if (!(m_viewFlags & GALLERY_VIEW_TEMPLATES)) {
            // The user's own file: asked first, as a template is, so that a slip of the
            // pointer on the popup costs nothing.
            if (!services.ConfirmDelete(this, 0))
                return;
            PostNotify(target, GALLERY_ACTION_DELETE);
            if (CFileUtils::DeleteToRecycleBin(target->GetPath())) {
                RemoveItem(target);
                delete target;
                m_menuTarget = nullptr;
                // The items after it close up, and the location line stops naming a file
                // that is gone.
                Relayout();
                Invalidate();
                UpdateHoverFromCursor();
            }
        } else {
            PostNotify(target, GALLERY_ACTION_DELETE);
            DeleteTemplate(target);
        }
        return;
    }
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
    const std::size_t position = id - kGalleryFirstCommand;
    const std::vector<CMenuItem*>* entries = nullptr;
    if (target->m_kind & kGalleryKindHasItemMenu)
        entries = &m_itemEntries;
    else if (target->m_kind & kGalleryKindOpensLocation)
        entries = &m_folderEntries;
    if (entries && position < entries->size())
        PostNotify(target, (*entries)[position]->m_code);
}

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
    for (const CString& path : files) {
        if (CFileUtils::IsReadOnly(path)) {
            const CString extension = CFileUtils::GetExtension(path);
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
    for (const CString& path : files)
        FileSystem::RemoveFile(path);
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
    if (m_renameEdit && m_renameEdit->GetItem() == item)
        EndRename(false);
    if (!DeleteFolderTree(item->m_folder))
        services.ReportMessage(0, 32865);
    m_menuTarget = nullptr;
    Refresh();
}

void CGalleryScroll::NewFolder()
{
    const CString folder = MakeFreeFolderName(m_folder, "NewFolder");
    CFileUtils::CreateFolder(folder + "\\Dummyfile.txt", TRUE);
    m_commitRename = false;
    if (CFileUtils::FolderExists(folder)) {
        Refresh();
        SelectByName(folder);
    } else {
        GetGalleryServices().ReportMessage(1, 32899, folder);
    }
}

// ---------------------------------------------------------------------------------------------
// The HTML page gallery

void CHtmlPageGallery::AddFileExtension(const CString& extension, bool refresh)
{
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

void CHtmlPageGallery::FillItems()
{
    if (m_ownerFilled)
        return;
    EndRename(false);
    ClearItems();
    m_selected = m_previousSelected = m_focus = m_previousFocus = nullptr;
    m_menuTarget = nullptr;
    if (m_folder.IsEmpty()) {
        AddDriveItems();
    } else if (m_folder == "\\\\") {
        AddNetworkMachineItems();
    } else if (CFileUtils::IsNetworkMachinePath(m_folder)) {
        AddNetworkShareItems();
    } else {
        const std::size_t before = m_items.size();
        AddShortcutItems(false);
        for (std::size_t i = before; i < m_items.size(); ++i) {
            m_items[i]->m_subKind = GALLERY_SUBKIND_SYSTEM_FOLDER;
            m_items[i]->m_fileName.Empty();
        }
        AddSubFolderItems();
        std::vector<CString> files;
        for (const CString& extension : m_extensions) {
            CFileFinder finder;
            finder.Start(m_folder + "\\*." + extension);
            CString name;
            BOOL isFolder = FALSE;
            while (finder.Next(name, isFolder))
                if (!isFolder && CFileUtils::GetExtension(name).CompareNoCase(extension) == 0)
                    files.push_back(name);
        }
        for (const CString& file : files) {
            CGalleryItem* item = NewItem();
            if (!item)
                return;
            item->m_folder = m_folder;
            item->m_fileName = file;
            item->m_kind = GALLERY_KIND_FILE;
            item->m_subKind = GALLERY_SUBKIND_FILE;
            if (m_viewFlags & GALLERY_VIEW_FILE_NAMES)
                item->m_label = file;
            if (!GetItemBitmap(item, true, false)) {
                delete item;
                continue;
            }
            MeasureItem(item, -1, false);
            AddItem(item);
        }
        CFileFinder finder;
        finder.Start(m_folder + "\\*.htm*");
        CString name;
        BOOL isFolder = FALSE;
        while (finder.Next(name, isFolder)) {
            if (isFolder)
                continue;
            const CString extension = CFileUtils::GetExtension(name);
            if (extension != "htm" && extension != "html")
                continue;
            Bitmap32* icon = LoadPicture(Graphic("HTML.qgt"));
            if (!icon)
                continue;
            CGalleryItem* item = NewItem();
            if (!item) {
                delete icon;
                return;
            }
            item->m_folder = m_folder;
            item->m_fileName = name;
            item->m_kind = GALLERY_KIND_FILE;
            item->m_subKind = GALLERY_SUBKIND_HTML_PAGE;
            if (m_viewFlags & GALLERY_VIEW_FILE_NAMES)
                item->m_label = name;
            item->SetThumbnail(icon);
            MeasureItem(item, 70, false);
            AddItem(item);
        }
    }
    FindSelectedIndex();
    SortItems();
}
