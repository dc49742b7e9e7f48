// Export through the real rasterizer: what the writers write must survive its conversions.
#include "bitmap/BitmapExporter.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/ExportBitmap.h"
#include "bitmap/GifImageExporter.h"
#include "bitmap/PngImageExporter.h"
#include "bitmap/SaveGif.h"
#include "bitmap/TessroContextConversion.h"
#include "raster/Tessro.h"
#include "tests/bitmap/GifDecoder.h"
#include "tests/bitmap/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>

namespace {

TEST(RasterizerExport, GifRoundTripIsPixelIdentical) {
  CTessro tessro(CTessro::kAppStackAllowance);
  TessroContextConversion conversion(tessro.GetContext());
  struct Case { int bits, colours, dither; bool transparent; };
  for (const Case c : {Case{8, 255, 0, false}, Case{8, 100, 2, true}, Case{4, 15, 0, false}, Case{4, 12, 2, true},
                       Case{1, 1, 2, true}, Case{1, 2, 0, false},
                       Case{1, 1, 0, false}, Case{1, 1, 2, false}}) {
    const int width = 37, height = 23;
    std::vector<std::uint32_t> pixels = PatternPicture(width, height, c.colours, std::uint32_t(c.colours + c.bits));
    if (c.transparent)
      for (std::size_t i = 3; i < pixels.size(); i += 11) pixels[i] |= 0xFF000000u;
    TempPath file("raster.gif");
    GifImageExporter writer;
    writer.SetTessroContext(&conversion);
    writer.SetBitDepth(c.bits);
    writer.SetDitherMode(c.dither);
    if (c.transparent) writer.EnableTransparency();
    ASSERT_EQ(0, writer.Open(file.path.c_str()));
    BITMAP image = ImageOf(pixels, width, height);
    ASSERT_EQ(0, writer.WriteImage(&image)) << c.bits << "/" << c.colours;
    ASSERT_EQ(0, writer.Close());
    DecodedGif gif;
    ASSERT_EQ("", DecodeGif(ReadFileBytes(file.path), gif));
    const DecodedGifFrame& f = gif.frames[0];
    int wrong = 0;
    for (int row = 0; row < height; ++row)
      for (int x = 0; x < width; ++x) {
        const std::uint32_t s = pixels[std::size_t(height - 1 - row) * width + x];
        const int index = f.indices[std::size_t(row) * width + x];
        if ((s >> 24) == 255) {
          wrong += !(f.transparent && index == f.transparentIndex);
          continue;
        }
        const std::uint32_t got = (std::uint32_t(gif.globalTable[3 * index]) << 16) |
                                  (gif.globalTable[3 * index + 1] << 8) | gif.globalTable[3 * index + 2];
        wrong += got != (s & 0x00FFFFFFu) || (f.transparent && index == f.transparentIndex);
      }
    EXPECT_EQ(0, wrong) << c.bits << " bits, " << c.colours << " colours";
  }
}

// The same picture written under an own conversion scope is the same bytes each time, whatever
// the application's context converted in between; through the application's context alone, too.
TEST(RasterizerExport, AnOwnConversionScopeWritesTheSameBytesEachTime) {
  struct Services : BitmapServices {
    TessroConversion* GetTessroContext() override { return &conversion; }
    CTessro tessro{CTessro::kAppStackAllowance};
    TessroContextConversion conversion{tessro.GetContext()};
  } services;
  BitmapServices* previous = SetBitmapServices(&services);
  const int width = 41, height = 17;
  std::vector<std::uint32_t> pixels = PatternPicture(width, height, 120, 5, 2);
  const auto write = [&] {
    TempPath file("scope.gif");
    GifImageExporter writer;
    EXPECT_EQ(0, AttachTessroContext(&writer));
    writer.SetBitDepth(4);
    writer.SetDitherMode(2);
    EXPECT_EQ(0, writer.Open(file.path.c_str()));
    BITMAP image = ImageOf(pixels, width, height);
    EXPECT_EQ(0, writer.WriteImage(&image));
    EXPECT_EQ(0, writer.Close());
    return ReadFileBytes(file.path);
  };
  const std::vector<std::uint8_t> shared = write();
  ASSERT_FALSE(shared.empty());
  EXPECT_EQ(shared, write());
  std::vector<std::uint8_t> first, second;
  {
    const OwnConversionScope scope;
    first = write();
  }
  write();
  {
    const OwnConversionScope scope;
    second = write();
  }
  EXPECT_EQ(first, second);
  EXPECT_EQ(shared, first);
  SetBitmapServices(previous);
}

// The application's services over a real rasterizer context, rendering prepared pictures.
struct RasterServices : FakeServices {
  TessroConversion* GetTessroContext() override { return &real; }
  CTessro tessro{CTessro::kAppStackAllowance};
  TessroContextConversion real{tessro.GetContext()};
};

// Every way a graphic is written gives the same bytes for the same picture, whatever was
// converted before it in the process: nothing, other pictures (through the application's context
// or a scope's), or none in the scope it is written in. Within one scope the pictures of the set
// carry the dither on from one to the next (an animation's frames too), so a second write there
// differs: that also shows that each case's picture is dithered at all.
TEST(RasterizerExport, AGraphicIsTheSameBytesWhateverWasConvertedBefore) {
  const int width = 41, height = 17;
  struct Path {
    const char* name;
    int exportType, bits, states;
    int (*write)(const char* path);
  };
  const auto exporterWrite = [](const char* path) {
    std::unique_ptr<CBitmapExporter> exporter(CreateExporter(nullptr, 0));
    return exporter && exporter->ExportToFile(path, 0) == 0 ? 1 : 0;
  };
  const Path paths[] = {
      {"exporter GIF", kExportGif, 4, 1, exporterWrite},
      {"exporter PNG", kExportPng, 4, 1, exporterWrite},
      {"exporter 8-bit PNG", kExportPng, 8, 1, exporterWrite},
      {"saved GIF", kExportGif, 4, 1, [](const char* path) { return SaveGraphic(path, nullptr); }},
      {"saved PNG", kExportPng, 8, 1, [](const char* path) { return SaveGraphic(path, nullptr); }},
      {"saved animation", kExportGif, 8, 3, [](const char* path) { return SaveAnimatedGif(path, false); }},
  };
  enum History { kNothing, kOthersBefore, kAfterAScope, kFirstInScope, kOthersInAnOuterScope, kSecondInScope };
  const char* const historyNames[] = {"nothing before", "other pictures before", "after a scope",
                                      "first in a scope", "other pictures in an outer scope", "second in a scope"};
  for (const Path& path : paths) {
    FakeRecord record;
    record.exportType = path.exportType;
    record.exportBpp = path.bits;
    record.exportDither = 2;
    record.gifPaletteSize = record.pngPaletteSize = 16;
    record.pixelWidth = width;
    record.pixelHeight = height;
    record.outputSize = SIZE{width, height};
    record.stateCount = path.states;
    std::vector<std::vector<std::uint32_t>> states;
    for (int i = 0; i < path.states; ++i) states.push_back(PatternPicture(width, height, 120, 5 + i, 2));
    // The picture written first in a process, outside a scope and as a scope's first.
    std::vector<std::uint8_t> expected, expectedInScope;
    for (const bool scoped : {false, true}) {
      RasterServices fresh;
      fresh.record = &record;
      fresh.SetStates(states, width, height);
      std::unique_ptr<OwnConversionScope> scope(scoped ? new OwnConversionScope : nullptr);
      TempPath file("expected");
      ASSERT_EQ(1, path.write(file.path.c_str())) << path.name;
      (scoped ? expectedInScope : expected) = ReadFileBytes(file.path);
    }
    ASSERT_FALSE(expected.empty());
    // One picture is one picture in a scope or out of it.
    if (path.states == 1) {
      EXPECT_TRUE(expected == expectedInScope) << path.name;
    }

    for (int h = kNothing; h <= kSecondInScope; ++h) {
      SCOPED_TRACE(std::string(path.name) + ", " + historyNames[h]);
      RasterServices services;
      services.record = &record;
      const auto write = [&] {
        services.SetStates(states, width, height);
        TempPath file("history");
        EXPECT_EQ(1, path.write(file.path.c_str()));
        return ReadFileBytes(file.path);
      };
      // Another dithered picture converted before: a GIF of other colours and size.
      const auto other = [&] {
        services.SetStates({PatternPicture(23, 29, 200, 9, 1)}, 23, 29);
        record.pixelWidth = 23;
        record.pixelHeight = 29;
        TempPath file("other.gif");
        EXPECT_EQ(1, SaveGif(file.path.c_str(), nullptr));
        record.pixelWidth = width;
        record.pixelHeight = height;
      };
      std::vector<std::uint8_t> bytes;
      switch (h) {
        case kNothing:
          bytes = write();
          break;
        case kOthersBefore:
          other();
          other();
          bytes = write();
          break;
        case kAfterAScope: {
          {
            const OwnConversionScope scope;
            other();
          }
          other();
          bytes = write();
          break;
        }
        case kFirstInScope: {
          other();
          const OwnConversionScope scope;
          bytes = write();
          break;
        }
        case kOthersInAnOuterScope: {
          other();
          const OwnConversionScope scope;
          other();
          const OwnConversionScope inner;
          bytes = write();
          break;
        }
        case kSecondInScope: {
          const OwnConversionScope scope;
          write();
          bytes = write();
          break;
        }
      }
      ASSERT_FALSE(bytes.empty());
      if (h == kSecondInScope) {
        EXPECT_TRUE(bytes != expectedInScope) << "the picture shows no dither";
      } else {
        EXPECT_TRUE(bytes == (h >= kFirstInScope ? expectedInScope : expected)) << "other bytes than written first";
      }
    }
  }
}

// The rows of a PNG's image data as stored (filter byte first), or empty when they cannot be read.
std::vector<std::vector<std::uint8_t>> StoredPngRows(const std::vector<std::uint8_t>& file, std::size_t rowBytes) {
  std::vector<std::uint8_t> packed;
  std::uint32_t height = 0;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                               std::size_t(file[at + 2]) << 8 | file[at + 3];
    const std::string type(file.begin() + std::ptrdiff_t(at + 4), file.begin() + std::ptrdiff_t(at + 8));
    if (at + 12 + length > file.size()) return {};
    const std::uint8_t* data = file.data() + at + 8;
    if (type == "IHDR") height = std::uint32_t(data[4]) << 24 | std::uint32_t(data[5]) << 16 | data[6] << 8 | data[7];
    if (type == "IDAT") packed.insert(packed.end(), data, data + length);
    at += 12 + length;
  }
  std::vector<std::uint8_t> bytes((rowBytes + 1) * height);
  uLongf size = uLongf(bytes.size());
  if (uncompress(bytes.data(), &size, packed.data(), uLong(packed.size())) != Z_OK || size != bytes.size()) return {};
  std::vector<std::vector<std::uint8_t>> rows;
  for (std::size_t y = 0; y < height; ++y)
    rows.emplace_back(bytes.begin() + std::ptrdiff_t(y * (rowBytes + 1)),
                      bytes.begin() + std::ptrdiff_t((y + 1) * (rowBytes + 1)));
  return rows;
}

// A palette PNG whose rows end inside a byte stores zero bits after the last pixel, not what the
// converted picture's memory held there, so the file is the same bytes each time.
TEST(RasterizerExport, PackedPngRowsEndInZeroBits) {
  CTessro tessro(CTessro::kAppStackAllowance);
  TessroContextConversion conversion(tessro.GetContext());
  struct Case { int bits, width, dither; };
  for (const Case c : {Case{4, 5, 0}, Case{4, 41, 2}, Case{1, 11, 0}, Case{1, 13, 2}}) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " wide");
    const int height = 9;
    std::vector<std::uint32_t> pixels = PatternPicture(c.width, height, 60, 3, 2);
    TempPath file("packed.png");
    PngImageExporter writer;
    writer.SetTessroContext(&conversion);
    ASSERT_EQ(0, writer.SetBitDepth(c.bits));
    ASSERT_EQ(0, writer.SetDitherMode(c.dither));
    ASSERT_EQ(0, writer.Open(file.path.c_str()));
    BITMAP image = ImageOf(pixels, c.width, height);
    ASSERT_EQ(0, writer.WriteImage(&image));
    ASSERT_EQ(0, writer.Close());
    const std::size_t rowBits = std::size_t(c.width) * std::size_t(c.bits);
    const auto rows = StoredPngRows(ReadFileBytes(file.path), (rowBits + 7) / 8);
    ASSERT_EQ(std::size_t(height), rows.size());
    const int unused = int((8 - rowBits % 8) % 8);
    ASSERT_NE(0, unused);
    for (const auto& row : rows) {
      ASSERT_EQ(0, row[0]) << "a palette image's rows are stored unfiltered";
      EXPECT_EQ(0, row.back() & ((1 << unused) - 1));
    }
  }
}

TEST(RasterizerExport, ClearPixelsOfAnOpaqueExportGetAPaletteColour) {
  // The exact palette leaves out clear pixels; converted without a reserved entry they must
  // still get an index inside the palette (libpng refuses any other).
  CTessro tessro(CTessro::kAppStackAllowance);
  TessroContextConversion conversion(tessro.GetContext());
  std::vector<std::uint32_t> pixels = PatternPicture(20, 10, 6, 3);
  for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 0xFF7F7F7Fu;
  TempPath file("clear.png");
  PngImageExporter writer;
  writer.SetTessroContext(&conversion);
  ASSERT_EQ(0, writer.SetBitDepth(8));
  ASSERT_EQ(0, writer.Open(file.path.c_str()));
  BITMAP image = ImageOf(pixels, 20, 10);
  EXPECT_EQ(0, writer.WriteImage(&image));
  EXPECT_EQ(0, writer.Close());
  EXPECT_TRUE(file.Exists());
}

TEST(RasterizerExport, CompositionUnpremultipliesThroughTheRasterizer) {
  CTessro tessro(CTessro::kAppStackAllowance);
  TessroContextConversion conversion(tessro.GetContext());
  std::vector<std::uint32_t> graphic = {0x00102030, 0x80C86432, 0xFF000000};
  std::vector<std::uint32_t> output(3, 0);
  CExportBitmap compose;
  compose.SetTessroContext(&conversion);
  compose.SetGraphic(3, 1, graphic.data());
  compose.SetOutput(3, 1, output.data());
  compose.SetFormat(kFormatPng, 32);
  compose.SetTransparent(1);
  ASSERT_EQ(0, compose.Compose());
  EXPECT_EQ((std::vector<std::uint32_t>{0xFF102030, 0x7FC96432, 0x00000000}), output);
}

}  // namespace
