/*
 * Checks that a record's settings and a rendered picture come out as the right settings, texts,
 * image files and clipboard block. In each test a fake services object is built first, then a
 * record, and CreateExporter turns the record into an exporter. From there Export takes the
 * record, path, size and pixels directly, while ExportToFile and CopyToClipboard get no record or
 * pixels and so depend on what was put into the services. Written GIFs are decoded again, so those
 * checks rest on the file's contents and not on the exporter's own account of them.
 */
#include "bitmap/BitmapExporter.h"
#include "tests/bitmap/GifDecoder.h"
#include "tests/bitmap/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(BitmapExporter, FactoryPicksTheClassByExportType) {
  FakeServices services;
  FakeRecord record;
  struct Case { int type; const char* className; };
  // Types 2 and 3 lie between valid ones yet must give a null exporter, so callers have to test
  // the result before using it.
  for (const Case c : {Case{0, "CGifBitmapExporter"}, Case{1, "CJpegBitmapExporter"}, Case{4, "CPngBitmapExporter"},
                       Case{2, nullptr}, Case{3, nullptr}}) {
    record.exportType = c.type;
    std::unique_ptr<CBitmapExporter> exporter(CreateExporter(&record, 1));
    if (!c.className) {
      EXPECT_EQ(nullptr, exporter) << c.type;
      continue;
    }
    ASSERT_TRUE(exporter);
    EXPECT_STREQ(c.className, exporter->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(1, exporter->Thumbnail());
  }
  // The thumbnail flag passed in is a request, not a promise: for a picture graphic the exporter
  // drops it, and Thumbnail() gives 0 although 1 was passed.
  record.exportType = 0;
  record.graphicType = kGraphicTypePicture;
  std::unique_ptr<CBitmapExporter> picture(CreateExporter(&record, 1));
  EXPECT_EQ(0, picture->Thumbnail());
}

TEST(BitmapExporter, PaletteSettingsFromTheRecord) {
  FakeServices services;
  struct Case {
    int type, bpp, dither, paletteSize, height, thumbnail;
    int bits, expectedDither, expectedSize, interlace;
  };
  // With dithering on, the palette size picks the method: 8 and 16 colours get diffusion, 32 and
  // 256 get ordered. The fourth row shows a thumbnail overriding the record: 8 bits, 256 colours
  // and interlacing become 4 bits, 16 colours and none.
  const Case cases[] = {
      {0, 8, 1, 16, 20, 0, 8, kDitherSettingDiffusion, 16, 1},
      {0, 8, 1, 256, 20, 0, 8, kDitherSettingOrdered, 256, 1},
      {0, 8, 0, 256, 7, 0, 8, kDitherSettingNone, 256, 0},  // too small to interlace
      {0, 8, 1, 256, 20, 1, 4, kDitherSettingDiffusion, 16, 0},
      {4, 8, 1, 8, 20, 0, 8, kDitherSettingDiffusion, 8, 1},
      {4, 8, 1, 32, 20, 0, 8, kDitherSettingOrdered, 32, 1},
  };
  for (const Case& c : cases) {
    FakeRecord record;
    record.exportType = c.type;
    record.exportBpp = c.bpp;
    record.exportDither = c.dither;
    // Both sizes are set so that a row works for GIF and PNG alike.
    record.gifPaletteSize = record.pngPaletteSize = c.paletteSize;
    record.pixelHeight = c.height;
    record.interlaced = 1;
    record.transparent = 1;
    std::unique_ptr<CBitmapExporter> exporter(CreateExporter(&record, c.thumbnail));
    std::vector<std::uint32_t> pixels(4);
    // The picture passed is only 2 high, yet rows with a record height of 20 expect interlacing:
    // the decision follows the record's pixelHeight, not the size given here.
    exporter->Export(&record, "x.gif", 2, 2, c.thumbnail, pixels.data());
    // The cast is unchecked and relies on the table holding only types 0 and 4; a JPEG row would
    // need other handling.
    const auto* s = static_cast<const PaletteExportSettings*>(exporter->GetSettings());
    EXPECT_EQ(c.bits, s->bitsPerPixel);
    EXPECT_EQ(c.expectedDither, s->dither) << c.type << "/" << c.paletteSize;
    EXPECT_EQ(c.expectedSize, s->paletteSize);
    EXPECT_EQ(c.interlace, s->interlace);
    // The record asks for transparency in every row, but a thumbnail is exported opaque.
    EXPECT_EQ(c.thumbnail ? 0 : 1, s->transparent);
  }
}

TEST(BitmapExporter, Texts) {
  FakeServices services;
  FakeRecord record;
  record.exportType = kExportJpeg;
  record.jpegQuality = 63;
  std::unique_ptr<CBitmapExporter> jpeg(CreateExporter(&record, 0));
  // Quality is read after Export, which takes over the record's 63. The pixel pointer may be null
  // here because no pixels are written.
  jpeg->Export(&record, "x.jpg", 2, 2, 0, nullptr);
  EXPECT_EQ(63, jpeg->GetQuality());
  EXPECT_STREQ("Multiple JPEGs", jpeg->GetFormatText(true));
  EXPECT_STREQ("True color (24bpp)", jpeg->GetColourDepthText());
  record.exportType = kExportGif;
  record.stateCount = 2;
  // No Export on this one: two states in the record are enough for the animated text, and -1
  // stands for a format without a quality.
  std::unique_ptr<CBitmapExporter> gif(CreateExporter(&record, 0));
  EXPECT_EQ(-1, gif->GetQuality());
  EXPECT_STREQ("Animated GIF", gif->GetFormatText(false));
  EXPECT_STREQ("256 colors (8bpp)", gif->GetColourDepthText());
  EXPECT_STREQ("Optimised palette", gif->GetPaletteText());
  EXPECT_STREQ("None", gif->GetDitherText());
  // Before any export (a bar's preview asks for all its images), the counts the record gives.
  record.exportType = kExportPng;
  record.pngPaletteSize = 64;
  // The count comes from the record's palette size and is not capped by the depth: 4 bits can
  // index only 16 colours, yet the text still says 64.
  for (const auto& c : {std::make_pair(8, "64 colors (8bpp)"), std::make_pair(4, "64 colors (4bpp)")}) {
    record.exportBpp = c.first;
    std::unique_ptr<CBitmapExporter> png(CreateExporter(&record, 0));
    EXPECT_STREQ(c.second, png->GetColourDepthText());
  }
  record.exportBpp = 8;

  struct SizeCase { std::uint64_t bytes; bool wholeK; const char* text; };
  // 1024 itself is still shown in bytes. 1536 / 1024 = 1.5 gives two decimals, and whole K cuts
  // the fraction off, as rounding would give 2.
  for (const SizeCase c : {SizeCase{1024, false, "1024 bytes"}, SizeCase{1536, false, "1.50 K"},
                           SizeCase{1536, true, "1 K"}}) {
    CString text;
    EXPECT_TRUE(FormatFileSize(c.bytes, &text, c.wholeK));
    EXPECT_STREQ(c.text, text);
  }
  EXPECT_FALSE(FormatFileSize(5, nullptr, false));
}

TEST(BitmapExporter, ExportToFileWritesTheRenderAndRestoresTheRecord) {
  FakeServices services;
  FakeRecord record;
  services.record = &record;
  record.transparent = 1;
  record.pixelWidth = record.pixelHeight = 12;
  std::vector<std::uint32_t> picture = PatternPicture(12, 12, 20);
  // A top byte of 0xFF means fully clear, so the GIF must reserve a transparent index for this
  // pixel.
  picture[0] = 0xFF000000u;
  services.SetStates({picture}, 12, 12);
  TempPath file("export.gif");
  std::unique_ptr<CBitmapExporter> exporter(CreateExporter(&record, 0));
  ASSERT_EQ(0, exporter->ExportToFile(file.path.c_str(), 0));
  DecodedGif gif;
  ASSERT_EQ("", DecodeGif(ReadFileBytes(file.path), gif));
  EXPECT_EQ(12, gif.width);
  EXPECT_TRUE(gif.frames[0].transparent);
  // A full-size export has no need to change the record's transparency, so the setter must not be
  // called at all.
  EXPECT_EQ(0, record.transparentWrites);

  // A thumbnail: opaque for the export, the user's transparency back afterwards.
  record.outputSize = SIZE{1000, 200};
  TempPath thumb("thumb.gif");
  std::unique_ptr<CBitmapExporter> thumbnail(CreateExporter(&record, 1));
  ASSERT_EQ(0, thumbnail->ExportToFile(thumb.path.c_str(), 1));
  EXPECT_EQ(1, record.transparent);
  // One write turns transparency off and one turns it back on. The count runs from the record's
  // creation, and the first export added nothing to it.
  EXPECT_EQ(2, record.transparentWrites);
  EXPECT_EQ(1.0, record.scale);
  DecodedGif small;
  ASSERT_EQ("", DecodeGif(ReadFileBytes(thumb.path), small));
  // An opaque single frame needs no graphic control block, so its absence shows that the
  // transparency really was off during the render's export.
  EXPECT_FALSE(small.frames[0].hasControl);
  // The GIF header stores this field as bits minus one, hence 3 for 4.
  EXPECT_EQ(3, (small.packed >> 4) & 7);  // 4 bits per pixel
}

TEST(BitmapExporter, ThumbnailScale) {
  // The render sees the thumbnail scale and size; the record gets its own scale back.
  struct ScaleSpy : FakeServices {
    double seenScale = 0;
    int seenWidth = 0;
    Bitmap32* GetRenderedBitmap(int width, int height) override {
      seenScale = record->scale;
      seenWidth = width;
      return FakeServices::GetRenderedBitmap(width, height);
    }
  } services;
  FakeRecord record;
  services.record = &record;
  record.outputSize = SIZE{1000, 100};
  services.SetStates({PatternPicture(4, 4, 3)}, 4, 4);
  struct Case { int graphicType; double scale; };
  // The graphic type sets the scale: an output 1000 wide is rendered 400, 250, 500 and 120 wide in
  // turn.
  for (const Case c : {Case{0, 0.4}, Case{4, 0.25}, Case{1, 0.5}, Case{12, 0.12}}) {
    record.graphicType = c.graphicType;
    TempPath file("scale.gif");
    std::unique_ptr<CBitmapExporter> exporter(CreateExporter(&record, 1));
    ASSERT_EQ(0, exporter->ExportToFile(file.path.c_str(), 1));
    EXPECT_DOUBLE_EQ(c.scale, services.seenScale) << c.graphicType;
    // Adding 0.5 rounds to the nearest pixel, so a product a hair under 120 does not become 119.
    EXPECT_EQ(int(1000 * c.scale + 0.5), services.seenWidth);
    EXPECT_EQ(1.0, record.scale);
  }
}

TEST(BitmapExporter, StandardPaletteAtFourBitsKeepsThePicturesColours) {
  // The early Prepare allocates the quantiser, so the standard colours join an optimised palette
  // instead of replacing it.
  FakeServices services;
  FakeRecord record;
  record.exportBpp = 4;
  record.exportPalette = 0;
  // Dithering stays off because the check below wants each pixel's exact colour back.
  record.exportDither = 0;
  std::vector<std::uint32_t> picture = PatternPicture(8, 8, 3, 21);
  TempPath file("standard.gif");
  std::unique_ptr<CBitmapExporter> exporter(CreateExporter(&record, 0));
  // Export must come before WritePixels, which gets only the pixels and relies on the path and
  // size given here.
  exporter->Export(&record, file.path.c_str(), 8, 8, 0, picture.data());
  ASSERT_EQ(0, exporter->WritePixels(picture.data()));
  DecodedGif gif;
  ASSERT_EQ("", DecodeGif(ReadFileBytes(file.path), gif));
  const DecodedGifFrame& f = gif.frames[0];
  for (int i = 0; i < 64; ++i) {
    const int index = f.indices[std::size_t(i)];
    // The colour table holds red, green and blue bytes per entry, so index 5 starts at byte 15.
    // They are packed as 0x00RRGGBB to compare with the picture.
    const std::uint32_t colour = (std::uint32_t(gif.globalTable[3 * index]) << 16) |
                                 (gif.globalTable[3 * index + 1] << 8) | gif.globalTable[3 * index + 2];
    // GIF rows run top-down and the picture's bottom-up, so the row is flipped: i = 10 is row 1,
    // column 2, and matches picture[6 * 8 + 2] = picture[50].
    EXPECT_EQ(picture[std::size_t(7 - i / 8) * 8 + std::size_t(i % 8)], colour);
  }
}

TEST(BitmapExporter, FailuresAreReported) {
  FakeServices services;
  FakeRecord record;
  services.record = &record;
  std::unique_ptr<CBitmapExporter> exporter(CreateExporter(&record, 0));
  TempPath file("nothing.gif");
  EXPECT_EQ(1, exporter->ExportToFile(file.path.c_str(), 0));  // nothing rendered
  EXPECT_FALSE(file.Exists());
  services.SetStates({PatternPicture(16, 16, 5)}, 16, 16);
  // Now there is a render but its conversion fails, and again no file may be left behind.
  services.conversion.failConversions = 1;
  EXPECT_EQ(1, exporter->ExportToFile(file.path.c_str(), 0));
  EXPECT_FALSE(file.Exists());
  services.record = nullptr;
  EXPECT_EQ(1, exporter->ExportToFile(file.path.c_str(), 0));

  EXPECT_EQ(ImageExporter::kBadArgument, ConfigureWriter(nullptr, nullptr, nullptr));
  EXPECT_EQ(ImageExporter::kBadArgument, AddFixedPaletteColour(nullptr, 0));
  // Only the two null-argument calls add an internal error; the failed exports above return 1
  // without one.
  ASSERT_EQ(2u, services.internalErrors.size());
  EXPECT_EQ(473, services.internalErrors[0].second);
  EXPECT_EQ(3196, services.internalErrors[1].second);
}

}  // namespace

#ifdef _WIN32
namespace {

TEST(BitmapExporter, ClipboardCopyIsAPacked24BitDib) {
  FakeServices services;
  FakeRecord record;
  services.record = &record;
  record.pixelWidth = 3;
  record.pixelHeight = 2;
  // Three pixels take 9 bytes at 24 bits, padded to 12, which gives the two rows of 12 after the
  // header.
  services.SetStates({{0x00010203, 0x00040506, 0x00070809, 0x000A0B0C, 0x000D0E0F, 0x00101112}}, 3, 2);
  std::unique_ptr<CBitmapExporter> exporter(CreateExporter(&record, 0));
  HGLOBAL block = exporter->CopyToClipboard();
  ASSERT_TRUE(block);
  ASSERT_EQ(sizeof(BITMAPINFOHEADER) + 2 * 12, GlobalSize(block));
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
  EXPECT_EQ(40u, header->biSize);
  EXPECT_EQ(3, header->biWidth);
  EXPECT_EQ(2, header->biHeight);
  EXPECT_EQ(24, header->biBitCount);
  // A 24-bit DIB has no colour table, so the rows follow the 40-byte header at once. Comparing 15
  // bytes takes in the padding and the first pixel of the second row.
  const BYTE* rows = bytes + 40;
  // Blue, green, red per pixel, rows padded to 12 bytes, bottom-up as rendered.
  EXPECT_EQ((std::vector<BYTE>{0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0, 0, 0x0C, 0x0B, 0x0A}),
            std::vector<BYTE>(rows, rows + 15));
  // The caller owns the returned block, and has to unlock it before freeing it.
  GlobalUnlock(block);
  GlobalFree(block);
}

}  // namespace
#endif

namespace {

// A bar's preview page describes its images before this exporter wrote any: the texts are
// those the export would give.
TEST(BitmapExporter, TransparencyTextBeforeAnExportIsTheExportsOwn) {
  FakeServices services;
  struct Case { int type, bpp, transparent; };
  for (const Case c : {Case{0, 8, 1}, Case{0, 8, 0}, Case{4, 8, 1}, Case{4, 8, 0}, Case{4, 32, 0}, Case{4, 24, 1}}) {
    FakeRecord record;
    record.exportType = c.type;
    record.exportBpp = c.bpp;
    record.transparent = c.transparent;
    // Both exporters come from the same record, but only the second one exports; the first must
    // work its text out from the record alone.
    std::unique_ptr<CBitmapExporter> before(CreateExporter(&record, 0));
    std::unique_ptr<CBitmapExporter> after(CreateExporter(&record, 0));
    std::vector<std::uint32_t> pixels(4);
    after->Export(&record, "x.gif", 2, 2, 0, pixels.data());
    EXPECT_EQ(std::string(after->GetTransparencyText()), std::string(before->GetTransparencyText()))
        << c.type << " " << c.bpp << " " << c.transparent;
  }
}

}  // namespace
