// Gallery items without a window: the size a preview's header gives (bounded before any
// placeholder is made), placeholders and their shrinking, the broken thumbnail of a file that
// does not read, copies that never own another item's thumbnail, and the placeholders one size
// shares, which a thumbnail arriving for one item never writes.
#include <gtest/gtest.h>

#include <string>

#include "bitmap/Bitmap32.h"
#include "gallery/GalleryBitmapCache.h"
#include "gallery/GalleryItem.h"
#include "tests/gallery/PictureFiles.h"
#include "tests/util/TestSupport.h"

namespace {

using picture_files::NoisePng;
using picture_files::PngHeaderOnly;

constexpr std::uint32_t kWhitePixel = 0x00FFFFFFu;

bool AllWhite(const Bitmap32& bitmap)
{
    for (int i = 0; i < bitmap.Width() * bitmap.Height(); ++i)
        if (bitmap.Pixels()[i] != kWhitePixel)
            return false;
    return true;
}

CGalleryItem* PendingPicture(const CString& path, int width, int height)
{
    CGalleryItem* item = new CGalleryItem;
    item->m_kind = GALLERY_KIND_FILE;
    item->m_fileName = "picture.png";
    item->SetPendingThumbnail(path, width, height);
    return item;
}

TEST(GalleryItem, PreviewSizeIsBoundedBeforeAPlaceholderIsMade)
{
    ScratchFolder folder;
    const struct {
        std::uint32_t width, height;
        bool photo, fit, ok;
        int expectWidth, expectHeight;
    } cases[] = {
        {20000, 1000, false, false, true, 512, 25},  // a header of any size makes no huge placeholder
        {20000, 1000, false, true, true, 65, 3},
        {32000, 3, false, false, true, 512, 1},      // a sliver keeps at least one pixel
        {60000, 30000, false, false, false, 0, 0},   // beyond what the reader takes
        {120, 40, false, false, true, 120, 40},
        {120, 40, true, false, true, 80, 80},           // photos are 80 x 80 whatever the file
    };
    for (const auto& c : cases) {
        const CString path = folder.Write("claimed.png", PngHeaderOnly(c.width, c.height));
        int width = 0, height = 0;
        EXPECT_EQ(c.ok, GetGalleryPreviewSize(path, c.photo, c.fit, width, height)) << c.width;
        EXPECT_EQ(c.expectWidth, width) << c.width << "x" << c.height;
        EXPECT_EQ(c.expectHeight, height) << c.width << "x" << c.height;
    }
    int width = 0, height = 0;
    EXPECT_FALSE(GetGalleryPreviewSize(folder / "missing.png", false, false, width, height));
    const CString empty = folder.Write("empty.png", "");
    EXPECT_FALSE(GetGalleryPreviewSize(empty, false, true, width, height));
}

TEST(GalleryItem, PlaceholdersShrinkForPicturesOnly)
{
    CGalleryItem picture;
    picture.m_kind = GALLERY_KIND_FILE;
    picture.m_fileName = "a.gif";
    picture.SetPendingThumbnail("C:\\a.gif", 200, 100);
    ASSERT_TRUE(picture.m_thumbnail);
    EXPECT_EQ(65, picture.m_thumbnail->Width());
    EXPECT_EQ(32, picture.m_thumbnail->Height());
    EXPECT_EQ(0x00FFFFFFu, picture.m_thumbnail->Pixels()[0]);
    EXPECT_TRUE(picture.HasPendingThumbnail());

    // Templates, photos and pages keep their size; a thin picture keeps six pixels, or all it had.
    CGalleryItem templ;
    templ.m_kind = GALLERY_KIND_TEMPLATE;
    templ.MakePlaceholder(200, 100);
    EXPECT_EQ(200, templ.m_thumbnail->Width());
    CGalleryItem page;
    page.m_kind = GALLERY_KIND_FILE;
    page.m_fileName = "index.HTM";
    page.MakePlaceholder(200, 100);
    EXPECT_EQ(200, page.m_thumbnail->Width());
    CGalleryItem thin;
    thin.m_kind = GALLERY_KIND_FILE;
    thin.m_fileName = "line.png";
    thin.MakePlaceholder(1000, 2);
    EXPECT_EQ(65, thin.m_thumbnail->Width());
    EXPECT_EQ(2, thin.m_thumbnail->Height());
}

TEST(GalleryItem, AFileThatDoesNotReadGivesTheBrokenThumbnail)
{
    ScratchFolder folder;
    CGalleryItem item;
    item.m_kind = GALLERY_KIND_FILE;
    item.m_fileName = "bad.png";
    const CString path = folder.Write("bad.png", PngHeaderOnly(40, 30));
    item.SetPendingThumbnail(path, 40, 30);
    RECT rect;
    EXPECT_EQ(1, LoadThumbnailCached(&item, &rect));
    EXPECT_FALSE(item.HasPendingThumbnail());
    ASSERT_TRUE(item.m_thumbnail);
    EXPECT_EQ(40, item.m_thumbnail->Width());
    EXPECT_EQ(30, item.m_thumbnail->Height());
    EXPECT_EQ(0x00C0C0C0u, item.m_thumbnail->Pixels()[0]);
}

TEST(GalleryItem, CopiesShowButNeverOwnAThumbnail)
{
    CGalleryItem* original = new CGalleryItem;
    original->m_kind = GALLERY_KIND_FILE;
    original->m_folder = "C:\\site";
    original->m_fileName = "a.gif";
    original->MakePlaceholder(10, 10);
    CGalleryItem shown;
    shown.Assign(original, true);
    EXPECT_EQ(original->m_thumbnail, shown.m_thumbnail);
    EXPECT_FALSE(shown.m_ownsThumbnail);
    CGalleryItem plain;
    plain.Assign(original, false);
    EXPECT_EQ(nullptr, plain.m_thumbnail);
    EXPECT_STREQ("C:\\site\\a.gif", plain.GetPath().GetString());
    delete original;  // the copies release nothing of it
    shown.Assign(nullptr, false);
    EXPECT_TRUE(shown.m_fileName.IsEmpty());
    EXPECT_EQ(-1, shown.m_row);
}

TEST(GalleryItem, OneSizeSharesOnePlaceholderAndAnArrivingThumbnailReplacesOnlyItsOwn)
{
    ScratchFolder folder;
    CGalleryBitmapCache& cache = GalleryBitmapCache();
    cache.Close();
    ASSERT_TRUE(cache.Open(folder / "cache.idx", folder / "cache.dat"));
    const int sizesBefore = GallerySharedPlaceholderSizes();

    // Pictures of 180 x 150 wait as 65 x 54; a thumbnail arrives for each in every way one can.
    const CString cached = folder.Write("cached.png", NoisePng(180, 150, 1));
    const CString decoded = folder.Write("decoded.png", NoisePng(180, 150, 2));
    const CString broken = folder.Write("broken.png", PngHeaderOnly(180, 150));
    const CString waiting = folder.Write("waiting.png", NoisePng(180, 150, 3));
    CGalleryItem* items[] = {PendingPicture(cached, 180, 150), PendingPicture(decoded, 180, 150),
                             PendingPicture(broken, 180, 150), PendingPicture(waiting, 180, 150)};
    const Bitmap32* shared = items[3]->m_thumbnail;
    ASSERT_TRUE(shared);
    ASSERT_EQ(65, shared->Width());
    const int height = shared->Height();
    for (const CGalleryItem* item : items) {
        EXPECT_EQ(shared, item->m_thumbnail);
        EXPECT_TRUE(item->HasSharedPlaceholder());
        EXPECT_FALSE(item->m_ownsThumbnail);
    }
    EXPECT_EQ(sizesBefore + 1, GallerySharedPlaceholderSizes());
    EXPECT_TRUE(AllWhite(*shared));
    // A copy that shows a waiting item holds the placeholder too.
    CGalleryItem shown;
    shown.Assign(items[0], true);
    EXPECT_EQ(shared, shown.m_thumbnail);

    Bitmap32 stored;
    ASSERT_EQ(0, stored.CreateFilled(65, height, 0x00123456u));
    ASSERT_TRUE(cache.Store(cached, stored));

    const struct {
        int item;
        std::uint32_t firstPixel;  // 0: any but white
    } arrivals[] = {
        {0, 0x00123456u},  // from the cache
        {1, 0},            // decoded from its file (and stored)
        {2, 0x00C0C0C0u},  // the file does not read: the broken thumbnail
    };
    for (const auto& arrival : arrivals) {
        CGalleryItem* item = items[arrival.item];
        EXPECT_EQ(1, LoadThumbnailCached(item, nullptr));
        EXPECT_FALSE(item->HasPendingThumbnail()) << arrival.item;
        ASSERT_TRUE(item->m_thumbnail) << arrival.item;
        EXPECT_NE(shared, item->m_thumbnail) << arrival.item;
        EXPECT_TRUE(item->m_ownsThumbnail) << arrival.item;
        EXPECT_FALSE(item->HasSharedPlaceholder()) << arrival.item;
        EXPECT_EQ(65, item->m_thumbnail->Width()) << arrival.item;
        EXPECT_EQ(height, item->m_thumbnail->Height()) << arrival.item;
        if (arrival.firstPixel)
            EXPECT_EQ(arrival.firstPixel, item->m_thumbnail->Pixels()[0]) << arrival.item;
        else
            EXPECT_FALSE(AllWhite(*item->m_thumbnail)) << arrival.item;
        // The item still waiting, and the copy, show the same white placeholder.
        EXPECT_EQ(shared, items[3]->m_thumbnail) << arrival.item;
        EXPECT_EQ(shared, shown.m_thumbnail) << arrival.item;
        EXPECT_TRUE(AllWhite(*shared)) << arrival.item;
    }
    // The copy keeps the placeholder alive after every item has its thumbnail or is gone.
    delete items[3];
    EXPECT_EQ(sizesBefore + 1, GallerySharedPlaceholderSizes());
    EXPECT_TRUE(AllWhite(*shown.m_thumbnail));
    shown.ReleaseBitmaps();
    EXPECT_EQ(sizesBefore, GallerySharedPlaceholderSizes());
    for (int i = 0; i < 3; ++i)
        delete items[i];
    cache.Close();
}

TEST(GalleryItem, APlaceholderShrunkLaterIsTheSharedOneOfItsNewSize)
{
    // Made before the item was known as a picture, the placeholder keeps its size until the
    // measuring shrinks it: then it is the one pictures of that size already share.
    CGalleryItem early;
    early.MakePlaceholder(200, 100);
    ASSERT_TRUE(early.m_thumbnail);
    EXPECT_EQ(200, early.m_thumbnail->Width());
    CGalleryItem picture;
    picture.m_kind = GALLERY_KIND_FILE;
    picture.m_fileName = "b.gif";
    picture.MakePlaceholder(200, 100);
    early.m_kind = GALLERY_KIND_FILE;
    early.m_fileName = "a.gif";
    EXPECT_TRUE(early.ShrinkThumbnail());
    EXPECT_EQ(picture.m_thumbnail, early.m_thumbnail);
    EXPECT_EQ(CRect(0, 0, 65, 32), early.m_thumbnailBox);
    EXPECT_EQ(CRect(0, 0, 65, 32), picture.m_thumbnailBox);
    EXPECT_TRUE(AllWhite(*early.m_thumbnail));
}

}  // namespace
