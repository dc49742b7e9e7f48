/*
 * Fills a scrolling gallery with the picture files of one folder and two fixed entries, one for
 * the plain colour and one for the original. OnCreate makes the fixed entries once; FillItems
 * rebuilds the list round them and restores the selection from the remembered file or, when there
 * is none, from m_preferredFixedEntry. In duotone mode each picture file has a recoloured copy in
 * m_duotone, keyed by its item pointer, and PaintedBitmap chooses between that copy and the
 * thumbnail. New duotone colours are only stored by SetDuotoneColours; EnterDuotoneMode has to
 * follow to apply them. An item's copy must be dropped before the item itself is deleted.
 */
#include "editors/TextureGalleryScroll.h"

#include "bitmap/Bitmap32.h"
#include "bitmap/ImageImport.h"
#include "editors/TextureFill.h"
#include "editors/TextureResource.h"
#include "gallery/GalleryScrollShared.h"
#include "gallery/GalleryServices.h"
#include "util/FileUtils.h"

#include <algorithm>
#include <new>

IMPLEMENT_DYNAMIC(CTextureGalleryScroll, CGalleryScroll)

using gallery_shared::Graphic;

namespace {

const char kTextureGalleryScrollSource[] = "TextureGalleryScroll";
const UINT kDeleteCommand = 1026;
const UINT kDeleteButton = 10037;
const UINT kCancelButton = 32916;
// Shown on a fixed entry whose graphic is missing, so the entry can still be told apart.
const char kPlainLabel[] = "Plain";
const char kOriginalLabel[] = "Original";
const std::uint32_t kMissingOriginalPixel = 0x00D8D8D8;

// Lays a picture with transparency over an opaque one of the same orientation, anchored at the
// top-left corner as displayed: a transparency byte of 0 shows the picture, 255 the base.
void BlendOver(Bitmap32& base, const Bitmap32& over)
{
    // The two pictures may differ in size; only the area they share is blended, and the rest of
    // the base stays as it was.
    const int width = std::min(base.Width(), over.Width());
    const int height = std::min(base.Height(), over.Height());
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so displayed row y is stored row height - 1 - y, counted
        // separately in each picture. With a base 10 high and an overlay 4 high, y = 0 pairs
        // stored row 9 with stored row 3, which keeps the top edges together.
        std::uint32_t* to = base.Pixels() + static_cast<std::size_t>(base.Height() - 1 - y) * base.Width();
        const std::uint32_t* from = over.Pixels() + static_cast<std::size_t>(over.Height() - 1 - y) * over.Width();
        for (int x = 0; x < width; ++x) {
            const std::uint32_t clear = from[x] >> 24, shown = 255 - clear;
            std::uint32_t result = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t a = (from[x] >> shift) & 0xFF, b = (to[x] >> shift) & 0xFF;
                // Adding 127 rounds to the nearest value instead of down. With a = 100, b = 51 and
                // clear = 100 the sum is 15500 + 5100 = 20600; 20600 / 255 would give 80, while
                // 20727 / 255 gives 81.
                result |= ((a * shown + b * clear + 127) / 255) << shift;
            }
            to[x] = result;  // opaque
        }
    }
}

// The bevel of the Plain graphic lights its top and left edges: on a light plain colour, and on
// the gallery's white round it, those edges vanish and the tile looks drawn on two sides only. A
// thin grey outline keeps the tile whole whatever the colour.
void OutlineTile(Bitmap32& tile)
{
    const std::uint32_t outline = 0x00808080;
    const int width = tile.Width(), height = tile.Height();
    std::uint32_t* pixels = tile.Pixels();
    if (!pixels || width <= 0 || height <= 0)
        return;
    // First and last rows, then first and last columns. A tile one pixel high or wide simply has
    // the same pixels written twice.
    for (int x = 0; x < width; ++x)
        pixels[x] = pixels[static_cast<std::size_t>(height - 1) * width + x] = outline;
    for (int y = 0; y < height; ++y)
        pixels[static_cast<std::size_t>(y) * width] = pixels[static_cast<std::size_t>(y) * width + width - 1] = outline;
}

// The system's own words for why a file could not be deleted.
void ReportDeleteFailure(const CString& path, DWORD error)
{
    CString reason = CFileUtils::SystemErrorText(error, path);
    if (reason.IsEmpty())
        reason = "The file could not be deleted.";
    const CString text = path + "\n\n" + reason;
    ::MessageBoxA(::GetActiveWindow(), text, "Quor Bar Wright", MB_OK | MB_ICONSTOP);
}

}  // namespace

CTextureGalleryScroll::CTextureGalleryScroll()
    : m_originalEntry(nullptr),
      m_plainEntry(nullptr),
      m_colourA(0),
      m_colourB(0xFFFFFF),
      m_coloursChanged(1),
      m_plainShown(0),
      m_originalShown(0),
      m_duotoneMode(0),
      m_preferredFixedEntry(0),
      m_plainGraphicMissing(false),
      m_originalGraphicMissing(false)
{
}

// ClearItems leaves the two fixed entries alive, so they are deleted here, whether or not they
// were listed at the time. Either may still be null if OnCreate never ran or failed.
CTextureGalleryScroll::~CTextureGalleryScroll()
{
    ClearItems();
    for (CGalleryItem* entry : {m_plainEntry, m_originalEntry}) {
        if (entry) {
            entry->ReleaseBitmaps();
            delete entry;
        }
    }
    m_plainEntry = m_originalEntry = nullptr;
}

void CTextureGalleryScroll::InternalError(int line)
{
    GetGalleryServices().InternalError(line, kTextureGalleryScrollSource);
}

// An answer of -1 makes the window creation fail. Entries already made stay in their members and
// are freed by the destructor.
int CTextureGalleryScroll::OnCreate(LPCREATESTRUCT cs)
{
    if (CGalleryScroll::OnCreate(cs) == -1)
        return -1;
    m_plainEntry = new (std::nothrow) CGalleryItem;
    if (!m_plainEntry) {
        InternalError(55);
        return -1;
    }
    m_plainEntry->m_kind = TEXTURE_KIND_PLAIN;
    m_plainEntry->m_subKind = TEXTURE_SUBKIND_PLAIN;
    m_originalEntry = new (std::nothrow) CGalleryItem;
    if (!m_originalEntry) {
        InternalError(63);
        return -1;
    }
    m_originalEntry->m_kind = TEXTURE_KIND_ORIGINAL;
    m_originalEntry->m_subKind = TEXTURE_SUBKIND_ORIGINAL;
    // A missing or unreadable graphic leaves its entry drawn by the gallery itself: the page
    // keeps working without it.
    if (!MakePlainThumbnail() || !MakeOriginalThumbnail())
        return -1;
    return 0;
}

// Draws the tile anew from m_colourA, so it has to run again whenever that colour should show.
// Before OnCreate there is no entry yet and the answer is false; only running out of memory or
// failing to create the bitmap is reported as an internal error.
bool CTextureGalleryScroll::MakePlainThumbnail()
{
    if (!m_plainEntry)
        return false;
    m_plainEntry->ReleaseBitmaps();
    Bitmap32* face = new (std::nothrow) Bitmap32;
    // The colour is converted because COLORREF keeps red in its low byte and the bitmap keeps it
    // in the third: 0x000000FF, pure red, becomes 0x00FF0000.
    if (!face || face->CreateFilled(kThumbnailSide, kThumbnailSide, TextureFill::PlainFacePixel(m_colourA)) < 0) {
        delete face;
        InternalError(115);
        return false;
    }
    const CString path = Graphic("Plain.qgt");
    Bitmap32 overlay;
    // The tests run in this order so that a file that is absent is not loaded. If any of them
    // fails, the face stays a bare square of the plain colour and the entry gets a text label
    // instead.
    m_plainGraphicMissing = !CFileUtils::FileExists(path) || LoadImage32(&overlay, path) < 0 || !overlay.Pixels();
    if (!m_plainGraphicMissing) {
        BlendOver(*face, overlay);
        OutlineTile(*face);
    }
    m_plainEntry->m_label = m_plainGraphicMissing ? kPlainLabel : "";
    m_plainEntry->SetThumbnail(face);
    m_plainEntry->m_thumbnailBox = CRect(0, 0, kThumbnailSide, kThumbnailSide);
    return true;
}

bool CTextureGalleryScroll::MakeOriginalThumbnail()
{
    if (!m_originalEntry)
        return false;
    m_originalEntry->ReleaseBitmaps();
    Bitmap32* picture = new (std::nothrow) Bitmap32;
    if (!picture) {
        InternalError(168);
        return false;
    }
    const CString path = Graphic("Original.qgt");
    // A failed load may leave the bitmap without pixels, so the same object is then filled as a
    // grey square. Only if that fails too does the method give up.
    m_originalGraphicMissing = !CFileUtils::FileExists(path) || LoadImage32(picture, path) < 0 || !picture->Pixels();
    if (m_originalGraphicMissing && picture->CreateFilled(kThumbnailSide, kThumbnailSide, kMissingOriginalPixel) < 0) {
        delete picture;
        InternalError(168);
        return false;
    }
    m_originalEntry->m_label = m_originalGraphicMissing ? kOriginalLabel : "";
    m_originalEntry->SetThumbnail(picture);
    // The box takes the size of the loaded graphic, which need not be kThumbnailSide, unlike the
    // plain tile that is created at that size.
    m_originalEntry->m_thumbnailBox = CRect(0, 0, picture->Width(), picture->Height());
    return true;
}

// A linear search by item pointer; null means that the item has no recoloured copy.
Bitmap32* CTextureGalleryScroll::GetDuotoneBitmap(const CGalleryItem* item) const
{
    for (const auto& entry : m_duotone)
        if (entry.first == item)
            return entry.second;
    return nullptr;
}

void CTextureGalleryScroll::DeleteDuotoneBitmap(CGalleryItem* item)
{
    for (auto it = m_duotone.begin(); it != m_duotone.end(); ++it)
        if (it->first == item) {
            delete it->second;
            m_duotone.erase(it);
            // The erase has invalidated the iterator, so the loop must not go on. One removal is
            // enough, since Recolour drops an item's old copy before it adds another.
            return;
        }
}

void CTextureGalleryScroll::ClearItems()
{
    // The walk uses a copy of the list because RemoveItem is called for each item on the way.
    std::vector<CGalleryItem*> items = m_items;
    for (CGalleryItem* item : items) {
        RemoveItem(item);
        // The fixed entries are only taken off the list, not freed, because FillItems and the Show
        // methods add the same objects again.
        if (item != m_plainEntry && item != m_originalEntry) {
            DeleteDuotoneBitmap(item);
            item->ReleaseBitmaps();
            delete item;
        }
    }
    m_items.clear();
    for (auto& entry : m_duotone)
        delete entry.second;
    m_duotone.clear();
}

// Makes or refreshes the item's duotone copy from its thumbnail, so the thumbnail must exist
// first; without one the answer is false. The thumbnail itself is kept, which lets
// LeaveDuotoneMode go back without reading the file again.
bool CTextureGalleryScroll::Recolour(CGalleryItem* item)
{
    Bitmap32* thumbnail = item ? item->m_thumbnail : nullptr;
    if (!thumbnail || !thumbnail->Pixels())
        return false;
    // The cast holds because the emplace_back below is the place where m_duotone gains entries,
    // and it stores a CContoneBitmap32.
    CContoneBitmap32* recoloured = static_cast<CContoneBitmap32*>(GetDuotoneBitmap(item));
    // A copy of the right size is reused and just overwritten with the new colours; any other is
    // replaced. The new one is stored only once its creation has succeeded, so a failure leaves no
    // entry behind.
    if (!recoloured || recoloured->Width() != thumbnail->Width() || recoloured->Height() != thumbnail->Height()) {
        DeleteDuotoneBitmap(item);
        recoloured = new (std::nothrow) CContoneBitmap32;
        if (!recoloured || recoloured->Create(thumbnail->Width(), thumbnail->Height()) < 0) {
            delete recoloured;
            return false;
        }
        m_duotone.emplace_back(item, recoloured);
    }
    return recoloured->ContoneFrom(thumbnail, m_colourB, m_colourA) != 0;
}

void CTextureGalleryScroll::FillItems()
{
    SetOwnerFilled(false);
    // The current directory is saved here and put back at the end, so a scan that changes it has
    // no lasting effect on the process.
    char drive[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof drive, drive);
    ResetItems();
    const CString folder = GetFolder();
    // When AddPlaceItems answers true, the shortcuts, subfolders and picture files of the folder
    // are not added; the template CD folders and fixed entries below still are.
    if (!AddPlaceItems()) {
        AddShortcutItems(false);
        AddSubFolderItems();
        CFileFinder finder;
        finder.Start(folder + "\\*.*");
        CString name;
        BOOL isFolder = FALSE;
        while (finder.Next(name, isFolder)) {
            if (isFolder || !TextureFill::IsTexturePicture(name))
                continue;
            CGalleryItem* item = new (std::nothrow) CGalleryItem;
            // Out of memory ends the scan, but the pictures found so far stay listed.
            if (!item)
                break;
            item->m_folder = folder;
            item->m_fileName = name;
            item->m_kind = GALLERY_KIND_FILE;
            item->m_typeFlags = kGalleryPhotoType;
            item->m_subKind = TEXTURE_SUBKIND_PICTURE;
            // A file whose thumbnail cannot be made is left out of the gallery. This must come
            // before Recolour, which reads the thumbnail.
            if (!GetItemBitmap(item, false, m_duotoneMode != 0)) {
                delete item;
                continue;
            }
            if (!m_rememberedFile.IsEmpty() && item->m_folder == m_rememberedFolder && item->m_fileName == m_rememberedFile)
                SetSelectedItem(item);
            if (m_duotoneMode) {
                item->m_kind = GALLERY_KIND_FILE | TEXTURE_KIND_DUOTONE;
                Recolour(item);
            }
            MeasureItem(item, -1, false);
            AddItem(item);
        }
        finder.Close();
    }
    AddTemplateCdFolders();
    // A remembered file takes precedence: a fixed entry is selected only when both folder and name
    // are empty, the state SelectFixedEntry leaves behind.
    const bool noFile = m_rememberedFolder.IsEmpty() && m_rememberedFile.IsEmpty();
    if (m_plainShown && m_plainEntry) {
        AddItem(m_plainEntry);
        SortItems();
        if (noFile && (m_preferredFixedEntry & TEXTURE_KIND_PLAIN))
            SetSelectedItem(m_plainEntry);
    }
    if (m_originalShown && m_originalEntry) {
        AddItem(m_originalEntry);
        SortItems();
        if (noFile && (m_preferredFixedEntry & TEXTURE_KIND_ORIGINAL))
            SetSelectedItem(m_originalEntry);
    }
    m_contentHeight = LayoutItems();
    ::SetCurrentDirectoryA(drive);
}

void CTextureGalleryScroll::ShowPlainEntry(bool show, bool redraw)
{
    if (!m_plainEntry || (m_plainShown != 0) == show)
        return;
    if (show) {
        // SetDuotoneColours can change m_colourA without redrawing the tile, so it is drawn afresh
        // before it appears.
        MakePlainThumbnail();
        AddItem(m_plainEntry);
        SortItems();
    } else {
        RemoveItem(m_plainEntry);
    }
    m_plainShown = show ? 1 : 0;
    m_contentHeight = LayoutItems();
    if (redraw && GetSafeHwnd() && IsWindowVisible()) {
        Invalidate();
        UpdateWindow();
    }
}

// Unlike the plain tile, this one does not depend on the colours, so showing it needs no new
// thumbnail. The window is not repainted here; that is left to the caller.
void CTextureGalleryScroll::ShowOriginalEntry(bool show)
{
    if (!m_originalEntry || (m_originalShown != 0) == show)
        return;
    if (show) {
        AddItem(m_originalEntry);
        SortItems();
    } else {
        RemoveItem(m_originalEntry);
    }
    m_originalShown = show ? 1 : 0;
    m_contentHeight = LayoutItems();
}

template <typename Match>
CGalleryItem* CTextureGalleryScroll::SelectListed(Match match)
{
    // With fewer than two items nothing is selected and the answer is null. The callers have
    // stored their choice beforehand, so a later FillItems can still select it.
    if (m_items.size() < 2)
        return nullptr;
    for (CGalleryItem* item : m_items)
        if (match(*item)) {
            SetSelectedItem(item);
            RedrawSelection();
            EnsureSelectionVisible();
            return item;
        }
    return nullptr;
}

CGalleryItem* CTextureGalleryScroll::SelectFixedEntry(int kind)
{
    SetRememberedSelection(CString(), CString());
    m_preferredFixedEntry = kind;
    return SelectListed([kind](const CGalleryItem& item) { return item.m_kind == kind; });
}

CGalleryItem* CTextureGalleryScroll::SelectFile(const CString& folder, const CString& fileName)
{
    SetRememberedSelection(folder, fileName);
    // Clearing the preference keeps an earlier plain or original choice from being selected by a
    // later scan.
    m_preferredFixedEntry = 0;
    return SelectListed(
        [&](const CGalleryItem& item) { return item.m_fileName == fileName && item.m_folder == folder; });
}

// Picks the first picture file in list order and sends the click notification, so the owner is
// told of it as of a click. Without a picture file nothing changes and nothing is sent.
void CTextureGalleryScroll::SelectFirstFile()
{
    for (CGalleryItem* item : m_items) {
        if (!(item->m_kind & GALLERY_KIND_FILE))
            continue;
        SetSelectedItem(item);
        SetRememberedSelection(item->m_folder, item->m_fileName);
        m_preferredFixedEntry = item->m_kind;
        if (m_viewFlags & GALLERY_VIEW_TRACK_SELECTION) {
            RedrawSelection();
            EnsureSelectionVisible();
        }
        PostNotify(item, GALLERY_ACTION_CLICK);
        return;
    }
}

// Before OnCreate this only stores the colour, since MakePlainThumbnail finds no entry; OnCreate
// then draws the tile with it.
void CTextureGalleryScroll::SetPlainColour(COLORREF colour, bool redraw)
{
    if (colour == m_colourA)
        return;
    // White stays white: the plain colour is shown as the graphic will render it.
    m_colourA = colour;
    MakePlainThumbnail();
    if (redraw && GetSafeHwnd())
        Invalidate();
}

void CTextureGalleryScroll::SetDuotoneColours(COLORREF colourA, COLORREF colourB)
{
    m_colourA = colourA;
    m_colourB = colourB;
    // Without this mark EnterDuotoneMode would return at once when the mode is already on, and the
    // pictures would keep their old colours.
    m_coloursChanged = 1;
}

int CTextureGalleryScroll::EnterDuotoneMode()
{
    // Nothing to do counts as success. An empty list returns 1 too, with the mode and the colour
    // mark left as they were.
    if ((m_duotoneMode && !m_coloursChanged) || m_items.empty())
        return 1;
    m_duotoneMode = 1;
    m_coloursChanged = 0;
    for (CGalleryItem* item : m_items) {
        if (!(item->m_kind & GALLERY_KIND_FILE))
            continue;
        item->m_kind = GALLERY_KIND_FILE | TEXTURE_KIND_DUOTONE;
        if (!Recolour(item))
            return 0;
    }
    if (GetSafeHwnd())
        Invalidate();
    return 1;
}

// The recoloured copies stay in m_duotone. Entering the mode again recolours every picture file,
// but can write into these bitmaps instead of creating new ones.
int CTextureGalleryScroll::LeaveDuotoneMode()
{
    if (!m_duotoneMode)
        return 1;
    m_duotoneMode = 0;
    for (CGalleryItem* item : m_items)
        if (item->m_kind & TEXTURE_KIND_DUOTONE)
            item->m_kind &= ~TEXTURE_KIND_DUOTONE;
    if (GetSafeHwnd())
        Invalidate();
    return 1;
}

const Bitmap32* CTextureGalleryScroll::PaintedBitmap(const CGalleryItem* item) const
{
    // Folders and fixed entries show their thumbnail in either mode. A picture file in duotone
    // mode does not fall back to its thumbnail: without a copy the answer is null.
    return m_duotoneMode && (item->m_kind & GALLERY_KIND_FILE) ? GetDuotoneBitmap(item) : item->m_thumbnail;
}

void CTextureGalleryScroll::OnPaint() { PaintItems(true, true); }

CString CTextureGalleryScroll::LocationName(const CGalleryItem* item, bool& alone) const
{
    if (item->m_kind == TEXTURE_KIND_PLAIN || item->m_kind == TEXTURE_KIND_ORIGINAL) {
        alone = true;
        // The names come from the constants because m_label is empty whenever the entry's graphic
        // was loaded.
        return item->m_kind == TEXTURE_KIND_PLAIN ? kPlainLabel : kOriginalLabel;
    }
    return CGalleryScroll::LocationName(item, alone);
}

void CTextureGalleryScroll::OnLButtonUp(UINT flags, CPoint point)
{
    if (!m_buttonPressed)
        return;
    // A fixed entry or picture chosen by the mouse is the one a later scan selects again.
    if (CGalleryItem* item = ItemAt(point))
        if (!(item->m_kind & kGalleryKindOpensLocation))
            m_preferredFixedEntry = item->m_kind;
    CGalleryScroll::OnLButtonUp(flags, point);
}

void CTextureGalleryScroll::OnContextMenu(CWnd* window, CPoint point)
{
    // Cleared first, so that a command from another menu cannot act on the item of an earlier one.
    // It is set again before the popup opens because OnMenuCommand reads it.
    m_menuTarget = nullptr;
    CGalleryItem* hit = m_items.size() > 1 ? ItemAtScreen(point) : nullptr;
    if (hit && (m_viewFlags & GALLERY_VIEW_ITEM_MENU) && (hit->m_kind & 0x12)) {
        SetFocusItem(hit, true);
        EnsureFocusVisible(false);
        m_menuTarget = hit;
        TrackPopup(m_itemMenu, point);
        return;
    }
    CGalleryScroll::OnContextMenu(window, point);
}

void CTextureGalleryScroll::OnMenuCommand(UINT id)
{
    CGalleryItem* target = m_menuTarget;
    // Only picture files are deleted here; other commands, a missing target and the plain entry go
    // to the base class.
    if (id != kDeleteCommand || !target || !(target->m_kind & GALLERY_KIND_FILE) || (target->m_kind & TEXTURE_KIND_PLAIN)) {
        CGalleryScroll::OnMenuCommand(id);
        return;
    }
    CGalleryServices& services = GetGalleryServices();
    if (!services.AskMessage(IDS_TEXTURE_DELETE_QUESTION, kDeleteButton, kCancelButton))
        return;
    PostNotify(target, GALLERY_ACTION_DELETE);
    // As every gallery does, the picture goes to the recycle bin, where the user can get it back.
    if (!CFileUtils::DeleteToRecycleBin(target->GetPath())) {
        ReportDeleteFailure(target->GetPath(), ::GetLastError());
        return;
    }
    // Reached only when the file is gone; after a failure the item stays listed. The item is taken
    // out of the gallery and its duotone copy dropped before the delete, because m_duotone is
    // keyed by the pointer and a later item at the same address would otherwise find the old copy.
    ForgetItem(target);
    RemoveItem(target);
    DeleteDuotoneBitmap(target);
    target->ReleaseBitmaps();
    delete target;
    CloseUpAfterDelete();
}
