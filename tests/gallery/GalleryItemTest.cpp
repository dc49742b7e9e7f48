// Gallery items without a window: the size a preview's header gives (bounded before any
// placeholder is made), placeholders and their shrinking, the broken thumbnail of a file that
// does not read, and copies that never own another item's thumbnail.
#include <gtest/gtest.h>

#include <string>

#include "bitmap/Bitmap32.h"
#include "gallery/GalleryBitmapCache.h"
#include "gallery/GalleryItem.h"
#include "tests/gallery/PictureFiles.h"
#include "tests/util/TestSupport.h"

namespace {

using picture_files::PngHeaderOnly;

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

}  // namespace
