// The folder gallery window: its creation, selection and focus, mouse and keys, the location
// line, renaming and idle-time thumbnail loading. Scanning, locations, painting and commands
// live in the files of the same prefix.
#include "gallery/GalleryScroll.h"

#include <shlobj.h>

#include <algorithm>
#include <new>
#include <vector>

#include "bitmap/Bitmap32.h"
#include "framework/win/DC.h"
#include "gallery/GalleryBitmapCache.h"
#include "gallery/GalleryLayout.h"
#include "gallery/GalleryResource.h"
#include "gallery/GalleryScrollShared.h"
#include "gallery/GalleryServices.h"
#include "gallery/ProjectFolders.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"

// Runs the gallery window on raw pointers into one item list: selection, focus, rename edit and
// remembered selection all point at entries of m_items, so ForgetItem has to run before an entry
// goes. Item rectangles are in content coordinates, and the scroll position is subtracted wherever
// window coordinates are needed. Mouse and keys meet in ChooseItem, which updates the selection
// before posting to the host. A rename ends through the edit's loss of focus, with m_commitRename
// deciding whether the name is kept. Thumbnails load in short idle passes through the consumer.
IMPLEMENT_DYNAMIC(CMenuItem, CObject)
IMPLEMENT_DYNAMIC(CGalleryScrollIdleConsumer, COnIdleConsumer)
IMPLEMENT_DYNAMIC(CGalleryScroll, CWnd)
IMPLEMENT_DYNAMIC(CHtmlPageGallery, CGalleryScroll)

using namespace gallery_shared;

// ---------------------------------------------------------------------------------------------
// Rename edit and idle consumer

BOOL CGalleryRenameEdit::CreateForItem(CGalleryItem* item, CGalleryScroll* gallery)
{
    if (!item || !gallery)
        return FALSE;
    // The edit keeps a bare pointer to the item, so the rename must end before the item is
    // deleted; ForgetItem and the gallery's destructor see to that.
    m_item = item;
    RECT rect = item->m_rect;
    // The edit covers only the label, from m_labelY down to the item's bottom. With an item top of
    // 500, a label offset of 90 and a scroll of 400, it opens at 190 in the window.
    rect.top += item->m_labelY;
    ::OffsetRect(&rect, 0, -gallery->GetScrollPosition());
    if (!Create(WS_CHILD | WS_VISIBLE | ES_CENTER | ES_MULTILINE | ES_AUTOVSCROLL, rect, gallery, kGalleryRenameEditId))
        return FALSE;
    SetBackgroundColor(FALSE, RGB(255, 255, 255));
    LOGFONTA font = {};
    if (::SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0)) {
        // WM_SETFONT does not hand over ownership, so the font stays with this object until its
        // destructor. If no font can be made the edit keeps its default one.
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
    // The window goes before the font it is still using.
    if (GetSafeHwnd())
        DestroyWindow();
    if (m_font)
        ::DeleteObject(m_font);
}

// Returns 1 when the pass changed a thumbnail and 0 when nothing was left to do, or when loading
// is suspended.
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

// The rename ends first, uncommitted, because its edit points at an item and is a child of this
// window. The window goes next, while the lists its messages may read are still whole.
CGalleryScroll::~CGalleryScroll()
{
    EndRename(false);
    if (GetSafeHwnd())
        DestroyWindow();
    // Items that also belong to the secondary list, and the no-match item, are skipped here
    // because they are deleted below; without the test they would be deleted twice.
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

// Sets up the flags and popups before the window exists, so WM_CREATE already finds them. The
// window is made without WS_VISIBLE, so the caller has to show it.
BOOL CGalleryScroll::Create(const RECT& rect, CWnd* parent, UINT id, DWORD viewFlags)
{
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK; without it the second press would
    // arrive as a plain WM_LBUTTONDOWN.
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
        // The background popup uses fixed command ids and leaves out 1028 and 1030, since deleting
        // and renaming need a folder under the pointer. In the folder entries below, the same
        // numbers are action codes.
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
    // A result of -1 from WM_CREATE makes the window's creation fail, so a refusal by the default
    // handling is passed on.
    if (Default() == -1)
        return -1;
    m_searchTypeMask = 0x3FFFFFF;
    LOGFONTA font = {};
    if (::SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0))
        m_font = ::CreateFontIndirectA(&font);
    // There may be no idle manager. m_idleRegistered records whether registration worked, so
    // OnDestroy takes back only what was given.
    if (COnIdleManager* manager = GetGalleryServices().GetIdleManager())
        m_idleRegistered = manager->Register(m_idleConsumer) != 0;
    return 0;
}

void CGalleryScroll::OnDestroy()
{
    Default();
    // The consumer outlives the window, as the gallery's destructor deletes it, so it is
    // unregistered here to stop idle calls for a window that has gone.
    if (m_idleRegistered && m_idleConsumer->GetManager())
        m_idleConsumer->GetManager()->Unregister(m_idleConsumer);
    m_idleRegistered = false;
}

// ---------------------------------------------------------------------------------------------
// Selection and focus

void CGalleryScroll::SetSelectedItem(CGalleryItem* item)
{
    if (m_selected != item)
        m_previousSelected = m_selected;
    m_selected = item;
}

// Null is ignored, so this cannot clear the focus. With rememberCentre false m_focusCentre stays
// as it was; that is the point MoveFocusByArrow hands to the layout code.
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

// Gives the next item, or the previous one for the last. In a list A, B, C, the neighbour of B is
// C and that of C is B; a single item or an unlisted one has none.
CGalleryItem* CGalleryScroll::NeighbourItem(CGalleryItem* item)
{
    auto found = std::find(m_items.begin(), m_items.end(), item);
    if (found == m_items.end())
        return nullptr;
    if (found + 1 != m_items.end())
        return *(found + 1);
    return found != m_items.begin() ? *(found - 1) : nullptr;
}

// Call this while the item is still in m_items and alive: the neighbour that inherits selection
// and focus is found by the item's place in the list.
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
        // Cleared before SetFocusItem, which would otherwise copy the departing item into
        // m_previousFocus.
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

// Case is ignored and the first match wins. With fullPath the text is compared with an item's
// whole path and the match is selected; without it the text is compared with the item's folder and
// only the focus moves.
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
    // An open rename is dropped first. Scrolling comes before StartRename because the edit is
    // placed by the scroll position at the moment it is created.
    EndRename(false);
    SelectByPath(folderPath, true, false);
    StartRename(FindItemByFolder(folderPath));
}

void CGalleryScroll::MoveFocusByArrow(UINT key)
{
    auto found = std::find(m_items.begin(), m_items.end(), m_focus);
    if (found == m_items.end())
        return;
    // The cells are in the same order as m_items, so the index that comes back can be used
    // directly on the item list.
    std::vector<GalleryLayoutCell> cells(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        cells[i].rect = m_items[i]->m_rect;
        cells[i].row = m_items[i]->m_row;
    }
    // VK_RIGHT has no case of its own: it is the starting value, kept by the default branch.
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

void CGalleryScroll::OnLButtonDown(UINT, CPoint)
{
    m_buttonPressed = true;
    // Remembers which listing was pressed. SetFocus below also closes an open rename, through the
    // edit's loss of focus.
    m_pressListing = m_listing;
    SetFocus();
    Default();
}

void CGalleryScroll::OnLButtonUp(UINT, CPoint point)
{
    // A release counts only after a press in the same listing. The second release of a double
    // click is ignored too: the first release cleared m_buttonPressed and OnLButtonDblClk does not
    // set it again, so the click is not posted twice.
    const bool pressedHere = m_buttonPressed && m_pressListing == m_listing;
    m_buttonPressed = false;
    if (pressedHere) {
        CGalleryItem* item = HitTest(point);
        if (!item) {
            SetFocus();
        } else if (!(item->m_kind & kGalleryKindOpensLocation)) {
            SetFocusItem(item, true);
            ChooseItem(item);
        } else if (!(m_viewFlags & GALLERY_VIEW_NO_FOLDER_NOTIFY)) {
            PostNotify(item, GALLERY_ACTION_CLICK);
        }
    }
    Default();
}

// Selection and drawing are finished before the notification is posted. Without selection tracking
// m_rememberedSelected and the frames stay untouched, but the host still hears of the click.
void CGalleryScroll::ChooseItem(CGalleryItem* item)
{
    SetSelectedItem(item);
    SetRememberedSelection(item->m_folder, item->m_fileName);
    if (m_viewFlags & GALLERY_VIEW_TRACK_SELECTION) {
        m_rememberedSelected = item;
        EnsureFocusVisible(true);
        RedrawSelection();
    }
    PostNotify(item, GALLERY_ACTION_CLICK);
}

void CGalleryScroll::OnLButtonDblClk(UINT, CPoint point)
{
    // The first click of the pair opened a folder: the item now under the pointer was not there
    // when the user began, and the double click is not meant for it.
    if (m_pressListing != m_listing) {
        m_buttonPressed = false;
        return;
    }
    CGalleryItem* item = ItemAt(point);
    if (!item) {
        Default();
        return;
    }
    if (item->m_kind & kGalleryKindOpensLocation)
        return;
    SetSelectedItem(item);
    SetRememberedSelection(item->m_folder, item->m_fileName);
    if (m_viewFlags & GALLERY_VIEW_TRACK_SELECTION)
        RedrawSelection();
    // The first release of the pair has already posted a click through ChooseItem, so the host
    // gets GALLERY_ACTION_CLICK and then GALLERY_ACTION_DBLCLK.
    PostNotify(item, GALLERY_ACTION_DBLCLK);
}

void CGalleryScroll::OnMouseMove(UINT, CPoint point)
{
    // Windows also sends WM_MOUSEMOVE when the pointer has not moved. Acting on those would
    // overwrite the location text that arrow keys have just set for the focus item.
    if (point != m_lastMouse) {
        UpdateLocationText(ItemAt(point));
        m_lastMouse = point;
    }
    Default();
}

void CGalleryScroll::OnSetFocus(CWnd*)
{
    Default();
    // A gallery entered for the first time puts the focus on its first item, so there is a frame
    // to show.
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
        // One notch is 120 and the cast to short keeps the sign: 0xFF88 is -120, or -1.0 notches,
        // and a fine wheel's 30 gives 0.25. FALSE lets the message travel on.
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
            // Moving the focus to the gallery is what ends the rename: the edit's EN_KILLFOCUS
            // calls OnRenameEditKillFocus, which reads m_commitRename. Escape must therefore clear
            // the flag before this line.
            SetFocus();
            Invalidate();
            return TRUE;
        }
        // EndRename leaves the flag false, so typing in a later edit has to turn it on again for
        // the name to be kept.
        m_commitRename = true;
        return CWnd::PreTranslateMessage(msg);
    }
    switch (key) {
    case VK_SPACE:
    case VK_RETURN:
        if (!m_focus)
            return CWnd::PreTranslateMessage(msg);
        if (!(m_focus->m_kind & kGalleryKindOpensLocation)) {
            ChooseItem(m_focus);
        } else {
            // The folder is copied and the notification posted before SetFolder, because the new
            // listing can delete the focus item along with its strings.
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
        // Scrolls only when Tab has just given the focus to the first item. The list is not empty
        // here, so there is a focus by now and the result is FALSE: Tab goes on to its usual
        // handling.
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
        // With no focus yet, the first arrow key only lands on the first item; the next one moves.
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
    // With the pointer outside the client area no item is named and the line falls back to the
    // folder.
    UpdateLocationText(::PtInRect(&client, point) ? ItemAt(CPoint(point.x, point.y)) : nullptr);
}

// Builds the line from a shortened folder and the hovered item's name. An owner-filled gallery has
// no folder part, and a null hover leaves the folder alone.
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
            // Drops everything up to and including the templates folder. If that were named
            // "Templates", "C:\App\Templates\Home" is cut to "Templates\Home" and then to "Home";
            // the templates folder itself keeps its name.
            location = at >= 0 ? m_lastFolder.Mid(at) : m_lastFolder;
            if (location.GetLength() > name.GetLength())
                location = location.Mid(name.GetLength() + 1);
        } else if (!documents.IsEmpty() && ContainsNoCase(m_lastFolder, documents)) {
            // Keeps the path from the documents folder's own name on. With documents at "D:\Docs",
            // the last backslash is at 2, so "D:\Docs\Web" becomes "Docs\Web".
            location = m_lastFolder.Mid(documents.ReverseFind('\\') + 1);
        } else if (!desktop.IsEmpty() && ContainsNoCase(m_lastFolder, desktop)) {
            const CString display = services.GetSpecialFolderDisplayName(CSIDL_DESKTOP);
            // The desktop's display name can be localized and so be missing from the path; the
            // whole path is shown then.
            const int from = display.IsEmpty() ? -1 : m_lastFolder.Find(display);
            location = from >= 0 ? m_lastFolder.Mid(from) : m_lastFolder;
        } else if (m_lastFolder.IsEmpty()) {
            // At the list of drives a hovered drive stands alone by its label; the display name of
            // the drives folder appears only when nothing is hovered.
            location = hover ? CString() : services.GetSpecialFolderDisplayName(CSIDL_DRIVES);
        } else if (network) {
            // Three backslashes because ShowLocationText drops one after the leading space, which
            // leaves the usual two before a machine's name.
            location = "\\\\\\";
        } else {
            location = m_lastFolder;
        }
    }
    bool alone = false;
    const CString itemPart = hover ? LocationName(hover, alone) : CString();
    if (alone)
        location.Empty();
    CString text = location;
    // A drive's root already ends in its separator ("C:\"); a second one would show "C:\\name".
    if (!location.IsEmpty() && !itemPart.IsEmpty() && !network && location[location.GetLength() - 1] != '\\')
        text += "\\";
    text += itemPart;
    if (!text.IsEmpty() && text[0] != ' ')
        text = " " + text;
    // The text is stored only when it can also be shown, so a call made without a window or parent
    // does not suppress a later one.
    if (text != m_locationText && GetSafeHwnd() && GetParent()) {
        m_locationText = text;
        ShowLocationText(text);
    }
}

CString CGalleryScroll::LocationName(const CGalleryItem* item, bool& alone) const
{
    alone = false;
    if (item->m_fileName.IsEmpty())
        return item->m_label;
    // Only the last extension goes: "photo.large.jpg" gives "photo.large".
    const int dot = item->m_fileName.ReverseFind('.');
    return dot >= 0 ? item->m_fileName.Left(dot) : item->m_fileName;
}

void CGalleryScroll::ShowLocationText(const CString& textIn)
{
    CString text = textIn;
    if (text.GetLength() > 2 && text.Left(2) == " \\")
        text = " " + text.Mid(2);
    // "_off" is removed before the bar suffixes so that both can go: "blue_hnavbar_off" becomes
    // "blue_hnavbar" and then "blue".
    if (EndsWithNoCase(text, "_off"))
        text = text.Left(text.GetLength() - 4);
    if (EndsWithNoCase(text, "_hnavbar") || EndsWithNoCase(text, "_vnavbar"))
        text = text.Left(text.GetLength() - 8);
    // The gallery's own text names the item under the pointer too, whole, whatever its host's
    // line shows: what reads windows (a screen reader, a test driving the program) finds it there.
    if (GetSafeHwnd())
        SetWindowText(text);
    CWnd* parent = GetParent();
    CWnd* control = parent && ShowsLocationInHost() ? parent->GetDlgItem(kGalleryLocationControlId) : nullptr;
    if (!control)
        return;
    char buffer[260] = {};
    lstrcpynA(buffer, text, sizeof buffer);
    RECT client;
    control->GetClientRect(&client);
    HDC dc = ::GetDC(control->GetSafeHwnd());
    if (dc) {
        // A fresh DC holds the system font, so the control's own is selected to measure the text
        // as it will appear. DT_CALCRECT keeps DrawText from painting, while DT_MODIFYSTRING
        // writes the shortened path back into the buffer.
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(control->SendMessage(WM_GETFONT)));
        ::DrawTextA(dc, buffer, -1, &client, DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
        ::SelectObject(dc, old);
        ::ReleaseDC(control->GetSafeHwnd(), dc);
    }
    CString shown = buffer;
    // A static control takes a single ampersand as a mnemonic mark, so "Q&A" is set as "Q&&A".
    // This follows the measuring, which used DT_NOPREFIX and the real width.
    shown.Replace("&", "&&");
    control->SetWindowText(shown);
}

// ---------------------------------------------------------------------------------------------
// Renaming

CGalleryRenameEdit* CGalleryScroll::NewRenameEdit() { return new (std::nothrow) CGalleryRenameEdit; }

bool CGalleryScroll::StartRename(CGalleryItem* item)
{
    // A rename still open is finished first, kept or dropped as m_commitRename stands.
    EndRename(m_commitRename);
    if (!item)
        return false;
    m_renameEdit = NewRenameEdit();
    // True means only that there was an item to rename. Whether an edit is open is told by
    // GetRenameEdit, which stays null when creation fails.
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
    // The label may have changed size. The flag goes back to true afterwards because EndRename
    // clears it, so the next rename is kept unless Escape is pressed.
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
        // An empty or unchanged name falls through every branch below and ends the rename without
        // a message.
        CGalleryServices& services = GetGalleryServices();
        // A typed name that would reach another folder ("..\\x", "a\\b", "C:x") renames nothing.
        const bool folderItem = item->m_kind == GALLERY_KIND_FOLDER && name != item->m_label && !name.IsEmpty();
        const bool fileItem = item->m_kind == GALLERY_KIND_FILE && !name.IsEmpty() && name != item->m_fileName;
        if ((folderItem || fileItem) && !IsNameWithinFolder(name)) {
            services.ReportMessage(1, IDS_GALLERY_TYPED_NAME);
        } else if (folderItem) {
            const CString tag = ProjectTag();
            // A folder carrying the project tag keeps it. If the tag were "Project", renaming
            // "Shop Project" to "Store" gives "Store Project".
            if (EndsWithNoCase(item->m_folder, tag) && !EndsWithNoCase(name, tag))
                name += " " + tag;
            const CString last = item->m_folder.Mid(item->m_folder.ReverseFind('\\') + 1);
            const CString project = services.GetCurrentProject();
            // Worked out before the rename, while m_folder still holds the old name. The current
            // project may be stored with or without the tag, so both forms are compared.
            const bool current = !project.IsEmpty() && (last.CompareNoCase(project) == 0 ||
                                                        last.CompareNoCase(project + " " + tag) == 0);
            if (CFileUtils::RenameFile(item->m_folder, name)) {
                item->m_label = name;
                item->m_folder = CFileUtils::GetParentFolder(item->m_folder) + "\\" + name;
                if (current) {
                    CString newProject = name;
                    // The project name stays without the tag if it was stored that way: "Store
                    // Project" has 13 characters, less 7 for "Project" and 1 for the space,
                    // leaving "Store".
                    if (EndsWithNoCase(newProject, " " + tag) && !EndsWithNoCase(project, tag))
                        newProject = newProject.Left(newProject.GetLength() - tag.GetLength() - 1);
                    services.SetCurrentProject(newProject);
                }
            } else {
                services.ReportMessage(1, 32893);
            }
        } else if (fileItem) {
            // A name typed without an extension takes the old one, so "beach" typed for "sea.jpg"
            // becomes "beach.jpg"; a typed extension is left as it is.
            if (CFileUtils::GetExtension(name).IsEmpty())
                name += "." + CFileUtils::GetExtension(item->m_fileName);
            // A style file takes its thumbnail, state files and type-file entry along.
            CString renamed;
            if (RenameGalleryFile(item->m_folder, item->m_fileName, name, &renamed) == GalleryRename::kRenamed) {
                // The item takes the name handed back by RenameGalleryFile, not the typed one, and
                // changes only after success.
                item->m_label = renamed;
                item->m_fileName = renamed;
            } else {
                services.ReportMessage(1, 32898);
            }
        }
    }
    delete edit;
    // Set after the delete, because destroying a focused edit runs OnRenameEditKillFocus, which
    // sets the flag to true.
    m_commitRename = false;
}

void CGalleryScroll::ResumeThumbnailLoading() { m_idleConsumer->SetEnabled(true); }

void CGalleryScroll::SuspendThumbnailLoading() { m_idleConsumer->SetEnabled(false); }

BOOL CGalleryScroll::LoadPendingThumbnails()
{
    // A run of passes over new placeholders is one visit: the thumbnails it finds or stores
    // stay in the cache for the next visit.
    if (!m_loadingThumbnails) {
        GalleryBitmapCache().BeginVisit();
        m_loadingThumbnails = true;
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD start = ::GetTickCount();
    const bool changed = LoadPendingThumbnailPass(
        m_items, [start] { return ::GetTickCount() - start >= kIdleBudgetMs; },
        [this](CGalleryItem* item) {
            if (GetSafeHwnd()) {
                RECT rect = item->m_rect;
                ::OffsetRect(&rect, 0, -m_scroll);
                ::InvalidateRect(m_hWnd, &rect, TRUE);
            }
        });
    // Paints the invalidated thumbnails at once, so they appear pass by pass during a long load.
    if (changed && GetSafeHwnd())
        UpdateWindow();
    // A pass that changes nothing ends the visit; the next one with work to do begins a new visit
    // in the cache.
    if (!changed)
        m_loadingThumbnails = false;
    return changed ? TRUE : FALSE;
}
