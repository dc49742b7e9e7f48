// CGalleryItem: one thumbnail of a gallery (a template, a picture or page, a folder, a drive, a
// shortcut), with its place in the window and the file its pixels still have to come from.
// Scanning gives a picture-backed item only a white placeholder of the thumbnail's size and the
// path to load; the pixels come later, at idle time, through the thumbnail cache when the source
// qualifies, else from the file itself. The placeholders of one size are one bitmap, shared by
// every item that waits at that size and never written: a thumbnail that arrives replaces the
// item's pointer, not the shared pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/CRect.h"
#include "framework/core/CString.h"

class Bitmap32;
class CGalleryScroll;

// Item kinds (bit values; 0xC marks items that open a location, 0x92 items with the item popup).
enum : int {
    GALLERY_KIND_TEMPLATE = 2,
    GALLERY_KIND_SHORTCUT = 4,
    GALLERY_KIND_FOLDER = 8,
    GALLERY_KIND_FILE = 16,
    GALLERY_KIND_PROJECT_ENTRY = 0x80,
    GALLERY_KIND_NETWORK_MACHINE = 0x204,
};
constexpr int kGalleryKindOpensLocation = 0xC;
constexpr int kGalleryKindHasItemMenu = 0x92;

// Sub-kinds; the sort order of a gallery goes by them first.
enum : int {
    GALLERY_SUBKIND_NETWORK = 2,
    GALLERY_SUBKIND_PROJECT_FOLDER = 8,
    GALLERY_SUBKIND_TEMPLATE_FOLDER = 16,
    GALLERY_SUBKIND_PREVIEW_FOLDER = 32,
    GALLERY_SUBKIND_SYSTEM_FOLDER = 64,
    GALLERY_SUBKIND_FILE = 512,
    GALLERY_SUBKIND_HTML_PAGE = 2048,
    GALLERY_SUBKIND_PREVIEW_ENTRY = 4096,
};

// Type-file flag word of a new item, and the graphic-type group with its photo value.
constexpr std::uint32_t kGalleryDefaultTypeFlags = 0xF160;
constexpr std::uint32_t kGalleryGraphicTypeMask = 0xB0007F;
constexpr std::uint32_t kGalleryPhotoType = 0x20;
// Thumbnail sizes: pictures fit 65 x 65, photos are 80 x 80, no shrunk side is below 6.
constexpr int kGalleryPhotoSide = 80;
constexpr int kGalleryMinSide = 6;
// The largest side a preview may have when its size comes from a file's header: a header is
// outside input, and the placeholder is made at that size before any pixel is read.
constexpr int kGalleryMaxPreviewSide = 512;

class CGalleryItem {
public:
    CGalleryItem();
    virtual ~CGalleryItem();
    CGalleryItem(const CGalleryItem&) = delete;
    CGalleryItem& operator=(const CGalleryItem&) = delete;

    // Copies every field of other except the thumbnail and the sender, which are copied only
    // with copyBitmaps (the copy then shares the thumbnail without owning it); with no other
    // item resets this one to the constructed values.
    void Assign(const CGalleryItem* other, bool copyBitmaps);
    // Deletes the thumbnail when this item owns it (or lets go of its shared placeholder); the
    // pointer becomes null either way.
    void ReleaseBitmaps();

    // The thumbnail still to be loaded from path, with an opaque white placeholder of w x h.
    void SetPendingThumbnail(const CString& path, int width, int height);
    bool HasPendingThumbnail() const { return !m_pendingPath.IsEmpty(); }
    // The shared white placeholder of w x h (of the shrunk size for a picture) becomes the
    // thumbnail; none when it cannot be made.
    void MakePlaceholder(int width, int height);
    // The thumbnail is a shared placeholder: no one writes its pixels, and the item does not own it.
    bool HasSharedPlaceholder() const { return m_sharedPlaceholder; }
    // A picture's thumbnail larger than 65 x 65 shrinks to fit (nearest pixel); true when it did.
    bool ShrinkThumbnail();
    // Light grey of w x h with the broken-picture icon in its top-left corner; 0 when memory ran out.
    int MakeBrokenThumbnail(int width, int height);
    // Takes bitmap as the owned thumbnail (the old one released).
    void SetThumbnail(Bitmap32* bitmap, bool owns = true);

    bool IsPhoto() const { return (m_typeFlags & kGalleryGraphicTypeMask) == kGalleryPhotoType; }
    bool IsPicture() const;  // a picture file: kind 16, not a photo, not an HTML page
    CString GetPath() const;  // folder + "\" + file name

    CString m_folder;
    CString m_fileName;
    CRect m_rect;
    CRect m_thumbnailBox;
    int m_thumbnailX = -1;
    int m_thumbnailY = -1;
    int m_labelX = -1000;
    int m_labelY = -1000;
    Bitmap32* m_thumbnail = nullptr;
    int m_kind = 0;
    int m_subKind = 0;
    CString m_label;
    int m_row = -1;
    CGalleryScroll* m_sender = nullptr;
    std::uint32_t m_typeFlags = kGalleryDefaultTypeFlags;
    bool m_ownsThumbnail = true;
    bool m_inSecondaryList = false;
    int m_preferredWidth = -1;
    bool m_cdEntry = false;
    CRect m_placement;
    double m_scale = 1.0;
    bool m_fileFound = false;
    // Its style file cannot be read as one: the item stays listed, marked, and opening it says
    // why.
    bool m_damaged = false;
    CString m_pendingPath;
    // What the cache said of the pending thumbnail: not asked yet, or a miss (the thumbnail made
    // from the file is stored), or nothing it could hold.
    enum CacheAnswer : std::uint8_t { kCacheNotAsked, kCacheMissed, kCacheCannotHold };
    CacheAnswer m_cacheAnswer = kCacheNotAsked;

private:
    // The size a thumbnail of w x h of this item shrinks to; false when it keeps its size.
    bool ShrunkSize(int& width, int& height) const;
    // The shared placeholder of w x h replaces the thumbnail; false (and nothing changed) when
    // it cannot be made.
    bool UsePlaceholder(int width, int height);

    bool m_sharedPlaceholder = false;  // m_thumbnail is a placeholder of the shared set
};

// The extension of the item's file (lower case) is "html" or "htm".
bool IsHtmlItem(const CGalleryItem* item);
// Loads the item's pending thumbnail: from the cache when it has it, else from the file (scaled
// to the placeholder's size, over white), stored in the cache when it qualifies; a file that
// cannot be read gives the broken thumbnail. rect receives the item rectangle. Returns 1.
int LoadThumbnailCached(CGalleryItem* item, RECT* rect);
// The pending thumbnail from the cache alone: true when it was there (the item then has it);
// otherwise the cache's answer is kept on the item for LoadThumbnailCached.
bool LoadThumbnailFromCache(CGalleryItem* item);
// One idle-time pass over a gallery's items in list order: first every pending thumbnail the
// cache holds, so that a folder visited before shows at once, then the others from their
// files, until timeUp says the pass's time is over. loaded is told of every item that got its
// thumbnail. The last-use times of the cache are written at the end. True when any was loaded.
bool LoadPendingThumbnailPass(const std::vector<CGalleryItem*>& items, const std::function<bool()>& timeUp,
                              const std::function<void(CGalleryItem*)>& loaded);
// The size a thumbnail of the preview file will have: a photo's 80 x 80, else the picture's own
// size from its header, bounded by kGalleryMaxPreviewSide (keeping its shape) and with fit into
// 65 x 65. False when the size cannot be read or is empty.
bool GetGalleryPreviewSize(const CString& path, bool photo, bool fit, int& width, int& height);
// The number of picture files decoded for thumbnails so far in this process (not counting
// thumbnails taken from the cache): what a second visit of a folder must not add to.
long GalleryThumbnailDecodeCount();
// The number of sizes of which a shared placeholder is held now: one for each size some item
// still waits at, none once every such item has its thumbnail or is gone.
int GallerySharedPlaceholderSizes();
