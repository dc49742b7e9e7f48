// CGalleryScroll: the child window that shows one folder as centred rows of thumbnails with
// labels, scrolled vertically, with a selection frame, a keyboard focus frame, mouse and
// keyboard navigation, popup menus, an in-place rename and a location line in its host dialog.
// It tells its parent what the user did by posting WM_GALLERY_NOTIFY with a heap copy of the
// item (the receiver deletes it) and an action code. Thumbnail pixels load at idle time.
//
// Subclasses change scanning, painting, clicking and menus through the virtual operations
// (FillItems, ClearItems, OnPaint, OnLButtonUp, OnContextMenu, OnCreate, OnMenuCommand); the
// message map forwards to them, so an override takes effect without a map of its own; and
// through PaintedBitmap and LocationName for what an item shows and is called.
//
// The code lives in five files: GalleryScroll.cpp (the window, selection and focus, mouse and
// keys, the location line, renaming, idle loading), GalleryScan.cpp (items and folder scans),
// GalleryLocations.cpp (drives, network, desktop and template CD), GalleryPaint.cpp (layout,
// scrolling, painting, frames, hit testing) and GalleryCommands.cpp (popups, notifications,
// deleting and new folders).
#pragma once

#include <utility>
#include <vector>

#include "framework/win/Menu.h"
#include "framework/win/RichEditCtrl.h"
#include "framework/win/Wnd.h"
#include "gallery/GalleryItem.h"
#include "util/OnIdleManager.h"

class Bitmap32;
class CGalleryScroll;

// Posted to the gallery's parent: wParam a new CGalleryItem (the receiver deletes it), lParam
// the action code.
#define WM_GALLERY_NOTIFY (WM_USER + 1)

enum : int {
    GALLERY_ACTION_CLICK = 1,
    GALLERY_ACTION_DBLCLK = 2,
    GALLERY_ACTION_DELETE = 3,
    GALLERY_ACTION_RENAME = 4,
    GALLERY_ACTION_TEMPLATE_DEFAULTS = 64,
    GALLERY_ACTION_DELETE_PROJECT = 65,
    GALLERY_ACTION_CREATE_STYLE = 66,
    GALLERY_ACTION_RUN_HTML = 1028,
    GALLERY_ACTION_RENAME_FOLDER = 1030,
};

// View flags: what a scan lists and how the window behaves.
enum : DWORD {
    GALLERY_VIEW_TEMPLATES = 0x2,
    GALLERY_VIEW_GRAPHICS = 0x4,
    GALLERY_VIEW_TRACK_SELECTION = 0x10,
    GALLERY_VIEW_NO_FOLDER_NOTIFY = 0x20,
    GALLERY_VIEW_FILE_NAMES = 0x40,
    GALLERY_VIEW_EDIT_IN_PLACE = 0x80,
    GALLERY_VIEW_ITEM_MENU = 0x100,
    GALLERY_VIEW_SHORTCUTS_ONLY = 0x200,
    GALLERY_VIEW_FOLDER_MENU = 0x400,
    GALLERY_VIEW_FOLDER_COMMANDS = 0x1000,
};

// Command ids of the popups: entry i of a rebuilt popup has id 1026 + i.
constexpr UINT kGalleryFirstCommand = 1026;
constexpr UINT kGalleryLastCommand = 1036;
constexpr UINT kGalleryRenameEditId = 347;
constexpr int kGalleryLocationControlId = 1542;

// One entry of a popup: its text and the action code it posts.
class CMenuItem : public CObject {
    DECLARE_DYNAMIC(CMenuItem)
public:
    CMenuItem() = default;
    CMenuItem(int code, const CString& text) : m_text(text), m_code(code) {}
    CString m_text;
    int m_code = -1;
};

// A shortcut the host adds: a location shown as an item of its own.
struct CGalleryShortcut {
    CString m_target;
    CString m_label;
    CString m_iconFile;
    CString m_shownIn;  // empty: every folder
    Bitmap32* m_icon = nullptr;  // not owned
};

// The edit over an item's label while it is renamed.
class CGalleryRenameEdit : public CRichEditCtrl {
public:
    virtual CGalleryItem* GetItem() { return m_item; }
    BOOL CreateForItem(CGalleryItem* item, CGalleryScroll* gallery);

protected:
    CGalleryItem* m_item = nullptr;
    HFONT m_font = nullptr;

public:
    ~CGalleryRenameEdit() override;
};

// The gallery's share of the program's idle time: loads pending thumbnails.
class CGalleryScrollIdleConsumer : public COnIdleConsumer {
    DECLARE_DYNAMIC(CGalleryScrollIdleConsumer)
public:
    explicit CGalleryScrollIdleConsumer(CGalleryScroll* gallery) : m_gallery(gallery) {}
    ~CGalleryScrollIdleConsumer() override { m_gallery = nullptr; }
    int OnIdle(long count) override;
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

private:
    CGalleryScroll* m_gallery;
    bool m_enabled = true;
};

class CGalleryScroll : public CWnd {
    DECLARE_DYNAMIC(CGalleryScroll)
public:
    CGalleryScroll();
    ~CGalleryScroll() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD viewFlags);
    BOOL PreTranslateMessage(MSG* msg) override;

    // Overridable operations.
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnPaint();
    virtual void OnContextMenu(CWnd* window, CPoint point);
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual void OnMenuCommand(UINT id);
    virtual void ClearItems();
    virtual void FillItems();

    // Folders and scanning.
    BOOL SetFolder(const CString& path, DWORD viewFlags = 0);
    const CString& GetFolder() const { return m_folder; }
    void Refresh();
    BOOL AddItem(CGalleryItem* item, bool toSecondary = false);
    // Marks an item whose style file cannot be read: labelled as damaged and measured again.
    void MarkDamagedItem(CGalleryItem* item);
    BOOL RemoveItem(CGalleryItem* item, bool fromSecondary = false);
    BOOL RemoveItemByName(CGalleryItem* item, bool fromSecondary = false);
    CGalleryItem* FindItemByFolder(const CString& path) const;
    bool AddFolderItem(const CString& folder, const CString& shortcutFile);
    Bitmap32* GetItemBitmap(CGalleryItem* item, bool fit, bool loadNow);
    Bitmap32* GetStockIcon(const CString& name);
    BOOL AddShortcut(const CGalleryShortcut& shortcut, bool refresh);
    int RemoveShortcut(const CString& target, bool refresh);
    void ClearShortcuts(bool refresh);
    void SortItems();
    void AddDriveItems();
    void AddNetworkMachineItems();
    void AddNetworkShareItems();
    void AddDesktopItems();
    void AddTemplateCdFolders();
    // The remembered selection's place in the visible list; -1 when it is not there.
    int FindSelectedIndex();

    DWORD GetViewFlags() const { return m_viewFlags; }
    void SetViewFlags(DWORD flags) { m_viewFlags = flags; }
    int GetFolderFilter() const { return m_folderFilter; }
    void SetFolderFilter(int filter) { m_folderFilter = filter; }
    bool IsOwnerFilled() const { return m_ownerFilled; }
    void SetOwnerFilled(bool ownerFilled) { m_ownerFilled = ownerFilled; }
    void SetKeepScroll(bool keep) { m_keepScroll = keep; }
    std::vector<CString>& GetCdFolderNames() { return m_cdFolderNames; }

    // Layout and scrolling.
    void MeasureItem(CGalleryItem* item, int preferredWidth, bool reload);
    int LayoutItems();
    void Relayout();
    void UpdateAfterScan();
    void OnVScroll(UINT code, UINT position, CWnd* scrollBar);
    void ScrollByWheel(double notches);
    void ScrollToTop();
    void ScrollTo(int position);
    void UpdateScrollRange(int contentHeight);
    int GetLineUpAmount();
    int GetLineDownAmount();
    int GetPageAmount();
    int GetScrollPosition() const { return m_scroll; }
    int GetContentHeight() const { return m_contentHeight; }

    // Selection and focus.
    void SetSelectedItem(CGalleryItem* item);
    void SetFocusItem(CGalleryItem* item, bool rememberCentre);
    bool SelectFirstItem();
    void RedrawSelection();
    void EnsureFocusVisible(bool scroll);
    void EnsureSelectionVisible();
    void HideFocusFrame();
    bool SelectByPath(const CString& text, bool scroll, bool fullPath);
    void SelectByName(const CString& folderPath);
    void ForgetItem(CGalleryItem* item);
    CGalleryItem* NeighbourItem(CGalleryItem* item);
    void MoveFocusByArrow(UINT key);
    CGalleryItem* GetSelectedItem() const { return m_selected; }
    CGalleryItem* GetFocusItem() const { return m_focus; }
    CGalleryItem* GetRememberedSelection() const { return m_rememberedSelected; }
    void SetRememberedSelection(const CString& folder, const CString& fileName);

    // Hit testing. HitTest also sets the cursor; ItemAt and ItemAtScreen only look.
    CGalleryItem* HitTest(CPoint point);
    CGalleryItem* ItemAt(CPoint clientPoint) const;
    CGalleryItem* ItemAtScreen(CPoint screenPoint) const;

    // Whether a template folder shows the picture the library made for it ("folder.qgt", a
    // thumbnail of one of its templates): where templates are chosen it tells the folders
    // apart; a gallery of pictures shows every folder as a folder.
    virtual bool ShowsTemplateFolderPictures() const { return true; }

    // Renaming.
    bool StartRename(CGalleryItem* item);
    void EndRename(bool commit);
    virtual CGalleryRenameEdit* NewRenameEdit();
    CGalleryRenameEdit* GetRenameEdit() const { return m_renameEdit; }

    // The location line of the host.
    void UpdateLocationText(CGalleryItem* hover);
    void UpdateHoverFromCursor();
    void ShowLocationText(const CString& text);
    // Whether the host's line 1542 follows the item under the pointer; a host whose line says
    // where something goes keeps it for that.
    virtual bool ShowsLocationInHost() const { return true; }
    // What the location line calls an item: its file name without extension, else its label.
    // With alone set the name stands without the folder (an entry that lives in no folder).
    virtual CString LocationName(const CGalleryItem* item, bool& alone) const;
    const CString& GetLocationText() const { return m_locationText; }

    void SetTrackSelection(bool on);
    void ResumeThumbnailLoading();
    void SuspendThumbnailLoading();
    BOOL LoadPendingThumbnails();
    CGalleryScrollIdleConsumer* GetIdleConsumer() const { return m_idleConsumer; }

    // Menus and notifications.
    BOOL AddMenuEntry(int code, const CString& text);
    BOOL AddFolderMenuEntry(int code, const CString& text);
    BOOL RemoveFolderMenuEntry(int code);
    BOOL HasFolderMenuEntry(int code) const;
    void CopyItemForNotify(const CGalleryItem* item, CGalleryItem* copy);
    // Posts a copy of item with the action to the parent.
    void PostNotify(const CGalleryItem* item, int action);
    void RebuildItemMenu();
    void RebuildFolderMenu();
    void UpdateFolderMenus();
    CMenu& GetItemMenu() { return m_itemMenu; }
    CMenu& GetFolderMenu() { return m_folderMenu; }
    CMenu& GetBackgroundMenu() { return m_backgroundMenu; }
    CGalleryItem* GetMenuTarget() const { return m_menuTarget; }
    void SetMenuTarget(CGalleryItem* item) { m_menuTarget = item; }
    const std::vector<CMenuItem*>& GetItemMenuEntries() const { return m_itemEntries; }
    const std::vector<CMenuItem*>& GetFolderMenuEntries() const { return m_folderEntries; }
    // Shows the popup at a screen point; a host or a test may replace the tracking.
    virtual void TrackPopup(CMenu& menu, CPoint screenPoint);

    const std::vector<CGalleryItem*>& GetItems() const { return m_items; }
    const std::vector<CGalleryItem*>& GetSecondaryItems() const { return m_secondaryItems; }

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnRenameEditKillFocus();
    afx_msg BOOL OnEraseBkgnd(CDC* dc) { return TRUE; }
    DECLARE_MESSAGE_MAP()

    // Empties the visible list before a scan, ending a rename and forgetting selection, focus and
    // the popup's target with the items they pointed at.
    void ResetItems();
    // Lists the places of a folder that is none of files: the drives for the empty folder, the
    // network's machines for "\\\\", a machine's shares; false for an ordinary folder.
    bool AddPlaceItems();
    // A drive, network or desktop entry with a stock or loaded icon; an owned icon is deleted
    // when no item can be made.
    bool AddPlaceItem(int kind, int subKind, const CString& folder, const CString& label, Bitmap32* icon, bool ownIcon);
    // An item for a file of the current folder, labelled with its name when the view shows names.
    CGalleryItem* NewFileItem(const CString& fileName, int kind, int subKind);
    // A picture file of the current folder with a placeholder thumbnail, or an HTML page with its
    // icon; false when it cannot be shown.
    bool AddPictureItem(const CString& fileName, int kind, int subKind, bool fit);
    bool AddHtmlPageItem(const CString& fileName, int preferredWidth);
    // The scans of the file kinds.
    void AddTemplateItems();
    void AddGraphicItems();
    void AddShortcutItems(bool onlyShortcuts);
    void AddSubFolderItems();
    CGalleryItem* NewItem();
    bool IsTemplatesRoot() const;
    CString TemplatesFolder() const;  // with root, without trailing backslash
    // Deletes a template's files and its type-file entry (the item popup's Delete).
    void DeleteTemplate(CGalleryItem* item);
    void DeleteFolder(CGalleryItem* item);
    void NewFolder();
    void DrawItemFrame(CGalleryItem*& previous, CGalleryItem* item, int inset, COLORREF colour);
    // The picture an item is painted with; a subclass shows another (the texture gallery's
    // recoloured ones).
    virtual const Bitmap32* PaintedBitmap(const CGalleryItem* item) const;
    // Paints the items over white, then the focus frame when the gallery has the focus, then the
    // selection frame (only while selection is tracked, with selectionNeedsTracking). With
    // labelsNeedPicture an item without a picture to draw gets no label either.
    void PaintItems(bool labelsNeedPicture, bool selectionNeedsTracking);
    // Pages the view until the item's vertical centre is inside it.
    void PageToItem(const CGalleryItem* item);
    // After an item's file has gone: the items after it close up and the location line stops
    // naming it.
    void CloseUpAfterDelete();
    // Draws a thumbnail with its top-left corner at (x, y), its transparent pixels showing the
    // gallery's background colour.
    static void DrawThumbnail(HDC dc, int x, int y, const Bitmap32& thumbnail, COLORREF background);
    // A click release or Space or Enter on an item that opens no location: it becomes the
    // selection the gallery remembers, and the host hears of the click.
    void ChooseItem(CGalleryItem* item);
    void ApplyScroll(int position);
    void SetRenderedCursor(bool overItem);
    bool IsTracked(const CGalleryItem* item) const;

    CString m_folder;
    CString m_lastFolder;
    DWORD m_viewFlags = GALLERY_VIEW_TEMPLATES;
    int m_folderFilter = 7;
    bool m_ownerFilled = true;
    std::vector<CGalleryShortcut*> m_shortcuts;
    CString m_rememberedFolder;
    CString m_rememberedFile;
    std::vector<CGalleryItem*> m_items;
    std::vector<CGalleryItem*> m_secondaryItems;
    CGalleryItem* m_noMatchItem = nullptr;
    Bitmap32* m_stockIcons[9] = {};
    // Icons of other names, each kept for the gallery's life: items show them without owning them.
    std::vector<std::pair<CString, Bitmap32*>> m_otherStockIcons;
    std::vector<CString> m_cdFolderNames;
    DWORD m_searchTypeMask = 0;

    int m_scroll = 0;
    int m_previousScroll = 0;
    int m_contentHeight = 0;
    CPoint m_lastMouse = CPoint(-1, -1);
    bool m_buttonPressed = false;
    // Which listing of items is shown (counts up each time the items are made anew), and the one
    // the last press fell in: a click or double click acts only on the listing it began in.
    unsigned m_listing = 0;
    unsigned m_pressListing = 0;
    CGalleryItem* m_selected = nullptr;
    CGalleryItem* m_previousSelected = nullptr;
    CGalleryItem* m_rememberedSelected = nullptr;
    CGalleryItem* m_focus = nullptr;
    CGalleryItem* m_previousFocus = nullptr;
    CPoint m_focusCentre;
    CGalleryRenameEdit* m_renameEdit = nullptr;
    bool m_commitRename = true;
    CString m_locationText = " ";
    bool m_keepScroll = false;
    CGalleryScrollIdleConsumer* m_idleConsumer = nullptr;
    bool m_loadingThumbnails = false;  // idle passes are loading new placeholders
    bool m_idleRegistered = false;
    HFONT m_font = nullptr;

    std::vector<CMenuItem*> m_itemEntries;
    std::vector<CMenuItem*> m_folderEntries;
    CMenu m_itemMenu;
    CMenu m_folderMenu;
    CMenu m_backgroundMenu;
    CGalleryItem* m_menuTarget = nullptr;
};

// A gallery of pictures and HTML pages by extension (the import dialog's).
class CHtmlPageGallery : public CGalleryScroll {
    DECLARE_DYNAMIC(CHtmlPageGallery)
public:
    void FillItems() override;
    void AddFileExtension(const CString& extension, bool refresh);
    void ClearFileExtensions(bool refresh);

private:
    std::vector<CString> m_extensions;
};

// parent + "\" + base, numbered (base1, base2, ...) while that name is taken.
CString MakeFreeFolderName(const CString& parent, const char* base);

// Moves and sizes a window to a rectangle of its parent's client area; with insertAfter also
// puts it after that window in the z-order.
void MoveWindowToRect(CWnd* window, const RECT& rect, CWnd* insertAfter);
