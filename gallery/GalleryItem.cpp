#include "gallery/GalleryItem.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "bitmap/Bitmap32.h"
#include "bitmap/ImageImport.h"
#include "bitmap/MMXResampler.h"
#include "bitmap/bitmapmanip.h"
#include "gallery/GalleryBitmapCache.h"
#include "util/AppUtilServices.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kLightGrey = 0x00C0C0C0;
constexpr int kBrokenIconInset = 3;
long g_decodeCount = 0;

// The white placeholders, one bitmap per size for every item waiting at that size. A folder of
// thousands of pictures made one bitmap per item before any was loaded (14 kB each, 70 MB for
// 5,000, all of it memory touched for the first time); they are all alike. Each size is counted
// by the items holding it and goes when the last lets go. Never written after it is made.
class PlaceholderSet {
public:
    static PlaceholderSet& Instance()
    {
        static PlaceholderSet* set = new PlaceholderSet;  // items may outlive static destruction
        return *set;
    }

    Bitmap32* Acquire(int width, int height)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        Entry& entry = m_entries[{width, height}];
        if (!entry.bitmap) {
            std::unique_ptr<Bitmap32> bitmap(new (std::nothrow) Bitmap32);
            if (!bitmap || bitmap->CreateFilled(width, height, kWhite) != 0 || !bitmap->Pixels()) {
                m_entries.erase({width, height});
                return nullptr;
            }
            entry.bitmap = std::move(bitmap);
        }
        ++entry.users;
        return entry.bitmap.get();
    }

    void Release(const Bitmap32* bitmap)
    {
        if (!bitmap)
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_entries.find({bitmap->Width(), bitmap->Height()});
        if (found == m_entries.end() || found->second.bitmap.get() != bitmap)
            return;
        if (--found->second.users == 0)
            m_entries.erase(found);
    }

    int Sizes()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return static_cast<int>(m_entries.size());
    }

private:
    struct Entry {
        std::unique_ptr<Bitmap32> bitmap;
        long users = 0;
    };
    std::mutex m_lock;
    std::map<std::pair<int, int>, Entry> m_entries;
};

}  // namespace

int GallerySharedPlaceholderSizes() { return PlaceholderSet::Instance().Sizes(); }

CGalleryItem::CGalleryItem()
{
    if (!GalleryBitmapCacheOpenFailed() && !GalleryBitmapCache().IsOpen())
        OpenGalleryBitmapCache();
}

CGalleryItem::~CGalleryItem() { ReleaseBitmaps(); }

void CGalleryItem::Assign(const CGalleryItem* other, bool copyBitmaps)
{
    if (other == this)
        return;
    ReleaseBitmaps();
    if (!other) {
        m_folder.Empty();
        m_fileName.Empty();
        m_rect.SetRectEmpty();
        m_thumbnailBox.SetRectEmpty();
        m_thumbnailX = m_thumbnailY = -1;
        m_labelX = m_labelY = -1000;
        m_kind = m_subKind = 0;
        m_label.Empty();
        m_row = -1;
        m_sender = nullptr;
        m_typeFlags = kGalleryDefaultTypeFlags;
        m_ownsThumbnail = true;
        m_inSecondaryList = false;
        m_preferredWidth = -1;
        m_cdEntry = false;
        m_placement.SetRectEmpty();
        m_scale = 1.0;
        m_fileFound = false;
        m_damaged = false;
        m_pendingPath.Empty();
        m_cacheAnswer = kCacheNotAsked;
        return;
    }
    m_folder = other->m_folder;
    m_fileName = other->m_fileName;
    m_rect = other->m_rect;
    m_thumbnailBox = other->m_thumbnailBox;
    m_thumbnailX = other->m_thumbnailX;
    m_thumbnailY = other->m_thumbnailY;
    m_labelX = other->m_labelX;
    m_labelY = other->m_labelY;
    m_kind = other->m_kind;
    m_subKind = other->m_subKind;
    m_label = other->m_label;
    m_row = other->m_row;
    m_typeFlags = other->m_typeFlags;
    m_inSecondaryList = other->m_inSecondaryList;
    m_preferredWidth = other->m_preferredWidth;
    m_cdEntry = other->m_cdEntry;
    m_placement = other->m_placement;
    m_scale = other->m_scale;
    m_fileFound = other->m_fileFound;
    m_damaged = other->m_damaged;
    m_pendingPath = other->m_pendingPath;
    m_cacheAnswer = other->m_cacheAnswer;
    if (copyBitmaps) {
        // Two owners of one bitmap would delete it twice: the copy only shows it. A shared
        // placeholder is held by the copy too, so that it stays while the copy shows it.
        if (other->m_sharedPlaceholder && other->m_thumbnail)
            UsePlaceholder(other->m_thumbnail->Width(), other->m_thumbnail->Height());
        else
            m_thumbnail = other->m_thumbnail;
        m_ownsThumbnail = false;
        m_sender = other->m_sender;
    } else {
        m_ownsThumbnail = true;
    }
}

void CGalleryItem::ReleaseBitmaps()
{
    if (m_sharedPlaceholder)
        PlaceholderSet::Instance().Release(m_thumbnail);
    else if (m_ownsThumbnail)
        delete m_thumbnail;
    m_thumbnail = nullptr;
    m_sharedPlaceholder = false;
}

bool CGalleryItem::UsePlaceholder(int width, int height)
{
    Bitmap32* placeholder = PlaceholderSet::Instance().Acquire(width, height);
    if (!placeholder)
        return false;  // the thumbnail stays as it was
    ReleaseBitmaps();
    m_thumbnail = placeholder;
    m_sharedPlaceholder = true;
    m_ownsThumbnail = false;
    return true;
}

void CGalleryItem::SetThumbnail(Bitmap32* bitmap, bool owns)
{
    if (bitmap == m_thumbnail) {
        if (!m_sharedPlaceholder)  // the shared set keeps its own
            m_ownsThumbnail = owns;
        return;
    }
    ReleaseBitmaps();
    m_thumbnail = bitmap;
    m_ownsThumbnail = owns;
}

CString CGalleryItem::GetPath() const { return m_folder + "\\" + m_fileName; }

bool CGalleryItem::IsPicture() const { return m_kind == GALLERY_KIND_FILE && !IsPhoto() && !IsHtmlItem(this); }

void CGalleryItem::SetPendingThumbnail(const CString& path, int width, int height)
{
    m_pendingPath = path;
    m_cacheAnswer = kCacheNotAsked;
    MakePlaceholder(width, height);
}

void CGalleryItem::MakePlaceholder(int width, int height)
{
    ReleaseBitmaps();
    m_ownsThumbnail = true;
    if (width <= 0 || height <= 0)
        return;
    // Made at the size the shrinking would give it: white shrunk is the same white.
    const bool shrunk = ShrunkSize(width, height);
    if (UsePlaceholder(width, height) && shrunk)
        m_thumbnailBox = CRect(0, 0, width, height);
}

bool CGalleryItem::ShrunkSize(int& width, int& height) const
{
    if (m_kind != GALLERY_KIND_FILE || IsPhoto() || IsHtmlItem(this))
        return false;
    if (width <= kGalleryThumbnailLimit && height <= kGalleryThumbnailLimit)
        return false;
    const int sourceWidth = width, sourceHeight = height;
    FitSizeWithin(kGalleryThumbnailLimit, kGalleryThumbnailLimit, true, width, height);
    // A short side keeps six pixels, or every pixel it had: shrinking never enlarges a side.
    width = std::min(std::max(width, kGalleryMinSide), sourceWidth);
    height = std::min(std::max(height, kGalleryMinSide), sourceHeight);
    return true;
}

bool CGalleryItem::ShrinkThumbnail()
{
    if (!m_thumbnail || !m_thumbnail->Pixels())
        return false;
    int w = m_thumbnail->Width(), h = m_thumbnail->Height();
    if (!ShrunkSize(w, h))
        return false;
    if (m_sharedPlaceholder) {
        // A placeholder made before the item was known as a picture: the shared one of the
        // smaller size instead.
        if (!UsePlaceholder(w, h))
            return false;
        m_thumbnailBox = CRect(0, 0, w, h);
        return true;
    }
    // The resampling replaces the bitmap it is given: a shown one is copied first.
    Bitmap32* bitmap = m_thumbnail;
    if (!m_ownsThumbnail) {
        bitmap = new (std::nothrow) Bitmap32;
        if (!bitmap || bitmap->CreateFromPixels(m_thumbnail->Width(), m_thumbnail->Height(), m_thumbnail->Pixels()) != 0) {
            delete bitmap;
            return false;
        }
    }
    if (!ResampleNearest(bitmap, w, h)) {
        if (!m_ownsThumbnail)
            delete bitmap;
        return false;
    }
    m_thumbnail = bitmap;  // the old one went with the resampling when it was ours
    m_ownsThumbnail = true;
    m_thumbnailBox = CRect(0, 0, w, h);
    return true;
}

int CGalleryItem::MakeBrokenThumbnail(int width, int height)
{
    // Without a computed size the broken picture takes the whole thumbnail square.
    if (width <= 0 || height <= 0)
        width = height = kGalleryThumbnailLimit;
    if (!m_thumbnail || !m_ownsThumbnail || m_sharedPlaceholder) {
        ReleaseBitmaps();  // a shown or shared thumbnail is left as it is
        m_thumbnail = new (std::nothrow) Bitmap32;
        m_ownsThumbnail = true;
        if (!m_thumbnail)
            return 0;
    }
    if (m_thumbnail->CreateFilled(width, height, kLightGrey) != 0) {
        ReleaseBitmaps();
        return 0;
    }
    ShrinkThumbnail();
    Bitmap32 icon;
    const CString iconPath = AppUtilServices().GetRootPath() + "SysResources\\Graphics\\broken.qgt";
    if (LoadImage32(&icon, iconPath) >= 0 && icon.Pixels()) {
        const int w = m_thumbnail->Width(), h = m_thumbnail->Height();
        const int destY = h - icon.Height() - kBrokenIconInset;
        if (destY >= 0 && kBrokenIconInset < w)
            BlitARGB(icon.Pixels(), 0, 0, icon.Width(), icon.Height(), m_thumbnail->Pixels(), kBrokenIconInset, destY, w,
                     h, false, false, -1);
    }
    return 1;
}

bool IsHtmlItem(const CGalleryItem* item)
{
    if (!item)
        return false;
    const CString extension = CFileUtils::GetExtension(item->m_fileName);
    return extension == "html" || extension == "htm";
}

bool GetGalleryPreviewSize(const CString& path, bool photo, bool fit, int& width, int& height)
{
    if (photo) {
        width = height = kGalleryPhotoSide;
        return true;
    }
    RECT size = {0, 0, 0, 0};
    if (!GetImageSizeFromHeader(FileSystem::NativePath(path), &size) || size.right <= 0 || size.bottom <= 0)
        return false;
    width = size.right;
    height = size.bottom;
    const int limit = fit ? kGalleryThumbnailLimit : kGalleryMaxPreviewSide;
    FitSizeWithin(limit, limit, true, width, height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    return true;
}

long GalleryThumbnailDecodeCount() { return g_decodeCount; }

namespace {

// A photo fills its thumbnail square: the tiling marks every pixel with the tiling's top byte,
// which the gallery's drawing reads as fully clear, so the photo showed as a blank square.
void MakeOpaque(Bitmap32& thumbnail)
{
    std::uint32_t* pixels = thumbnail.Pixels();
    if (!pixels)
        return;
    const std::size_t count = static_cast<std::size_t>(thumbnail.Width()) * static_cast<std::size_t>(thumbnail.Height());
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] &= 0x00FFFFFFu;
}

}  // namespace

bool LoadThumbnailFromCache(CGalleryItem* item)
{
    if (!item || !item->HasPendingThumbnail())
        return false;
    item->m_cacheAnswer = CGalleryItem::kCacheCannotHold;
    BOOL notFound = FALSE;
    CGalleryBitmapCache& cache = GalleryBitmapCache();
    Bitmap32* placeholder = item->m_thumbnail;
    if (cache.IsOpen() && placeholder && (item->m_ownsThumbnail || item->HasSharedPlaceholder())) {
        // A shared placeholder tells the size and is left alone; the item's own one takes the
        // pixels (or is deleted by the lookup).
        Bitmap32* thumbnail = nullptr;
        bool found = false;
        if (item->HasSharedPlaceholder()) {
            found = cache.LookupNew(item->m_pendingPath, placeholder->Width(), placeholder->Height(), thumbnail,
                                    notFound) != FALSE;
        } else {
            thumbnail = placeholder;
            found = cache.Lookup(item->m_pendingPath, thumbnail, notFound) != FALSE;
            if (found)
                item->m_thumbnail = nullptr;  // the lookup kept or deleted it
        }
        if (found && thumbnail) {
            // Thumbnails cached before photos were made opaque are mended as they are read.
            if (item->IsPhoto())
                MakeOpaque(*thumbnail);
            item->SetThumbnail(thumbnail);
            item->m_pendingPath.Empty();
            item->m_cacheAnswer = CGalleryItem::kCacheNotAsked;
            return true;
        }
    }
    if (notFound)
        item->m_cacheAnswer = CGalleryItem::kCacheMissed;
    return false;
}

bool LoadPendingThumbnailPass(const std::vector<CGalleryItem*>& items, const std::function<bool()>& timeUp,
                              const std::function<void(CGalleryItem*)>& loaded)
{
    bool changed = false;
    // The pass's thumbnails are written to the cache together at its end.
    CGalleryBitmapCache& cache = GalleryBitmapCache();
    cache.BeginStores();
    for (int phase = 0; phase < 2; ++phase) {
        for (CGalleryItem* item : items) {
            if (timeUp())
                break;
            if (!item->HasPendingThumbnail())
                continue;
            if (phase == 0) {
                if (item->m_cacheAnswer != CGalleryItem::kCacheNotAsked || !LoadThumbnailFromCache(item))
                    continue;
            } else {
                LoadThumbnailCached(item, nullptr);
            }
            loaded(item);
            changed = true;
        }
    }
    cache.EndStores();
    cache.FlushIndex();
    return changed;
}

int LoadThumbnailCached(CGalleryItem* item, RECT* rect)
{
    if (!item)
        return 1;
    if (rect)
        *rect = item->m_rect;
    if (!item->HasPendingThumbnail())
        return 1;
    const CString path = item->m_pendingPath;
    const int w = item->m_thumbnail ? item->m_thumbnail->Width() : 0;
    const int h = item->m_thumbnail ? item->m_thumbnail->Height() : 0;

    if (item->m_cacheAnswer == CGalleryItem::kCacheNotAsked && LoadThumbnailFromCache(item))
        return 1;
    const BOOL notFound = item->m_cacheAnswer == CGalleryItem::kCacheMissed;
    CGalleryBitmapCache& cache = GalleryBitmapCache();

    ++g_decodeCount;
    Bitmap32* bitmap = new (std::nothrow) Bitmap32;
    bool made = bitmap && LoadImage32(bitmap, path) >= 0 && bitmap->Pixels() && bitmap->Width() > 0 &&
                bitmap->Height() > 0;
    if (made && item->IsPhoto()) {
        Bitmap32* photo = new (std::nothrow) Bitmap32;
        made = photo && photo->Create(kGalleryPhotoSide, kGalleryPhotoSide) == 0;
        if (made) {
            photo->TileFrom(*bitmap);
            MakeOpaque(*photo);
        }
        delete bitmap;
        bitmap = made ? photo : nullptr;
        if (!made)
            delete photo;
    } else if (made) {
        if (w < bitmap->Width() || bitmap->Height() != h) {
            if (w > 0 && h > 0) {
                made = ScaleBitmap32(bitmap, h, w, true) != 0;
            } else {
                RECT placement = {0, 0, 0, 0};
                double scale = 1.0;
                made = ScaleBitmap32ToThumbnail(bitmap, kGalleryThumbnailLimit, kGalleryThumbnailLimit, placement, scale) != 0;
                if (made) {
                    item->m_placement = placement;
                    item->m_scale = scale;
                }
            }
        }
        if (made) {
            CString lower = path;
            lower.MakeLower();
            bitmap = RecolourBitmap32(bitmap, RGB(255, 255, 255), lower.Find(".png") >= 0);
            made = bitmap != nullptr;
        }
    }
    if (!made || !bitmap) {
        delete bitmap;
        item->m_pendingPath.Empty();
        item->MakeBrokenThumbnail(w, h);
        return 1;
    }
    item->SetThumbnail(bitmap);
    if (notFound && !path.IsEmpty())
        cache.StoreThumbnail(path, *bitmap);
    item->m_pendingPath.Empty();
    return 1;
}
