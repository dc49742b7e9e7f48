/*
 * Checks the GIF writers by decoding what they wrote and comparing it with the source pixels.
 * WriteGif drives the single-image writer through a temporary file, and WriteAnimation drives the
 * animated one through its two passes, palette first and frames second. Both return the file's
 * bytes, which go to DecodeGif or are compared directly with known bytes. Source pictures are
 * stored bottom row first with alpha 255 meaning clear, while decoded rows run from the top, so
 * the comparisons flip the row. The remaining tests cover refused sizes, failed writes and calls
 * made without an open file.
 */
#include "bitmap/GifImageExporter.h"
#include "tests/bitmap/GifDecoder.h"
#include "tests/bitmap/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes one image with a configured single-image writer and returns the file's bytes.
Bytes WriteGif(std::vector<std::uint32_t> pixels, int width, int height,
               const std::function<void(GifImageExporter&)>& configure, int* result = nullptr) {
  TempPath file("single.gif");
  ReferenceConversion conversion;
  GifImageExporter writer;
  writer.SetTessroContext(&conversion);
  // Settings go in before Open and WriteImage, so a test can choose depth, palette size,
  // transparency or interlacing for the whole file.
  configure(writer);
  EXPECT_EQ(0, writer.Open(file.path.c_str()));
  BITMAP image = ImageOf(pixels, width, height);
  const int written = writer.WriteImage(&image);
  if (result) *result = written;
  // Closing comes before the read so that the bytes returned are those of the finished file.
  writer.Close();
  return ReadFileBytes(file.path);
}

// The colour a decoded pixel shows, 0 for a transparent one (as 0xRRGGBB otherwise).
std::uint32_t DecodedColour(const DecodedGif& gif, const DecodedGifFrame& f, int x, int row) {
  const int index = f.indices[std::size_t(row) * f.width + x];
  // A clear pixel yields 0xFF000000. Table colours have a zero top byte, so even opaque black
  // (0x000000) stays distinct from it.
  if (f.transparent && index == f.transparentIndex) return 0xFF000000u;
  // A frame's own table takes precedence over the global one, as GIF prescribes.
  const Bytes& table = f.localTable.empty() ? gif.globalTable : f.localTable;
  return (std::uint32_t(table[3 * index]) << 16) | (table[3 * index + 1] << 8) | table[3 * index + 2];
}

// Every pixel of the decoded single image equals the source (rows bottom-up in the source).
void ExpectSamePicture(const std::vector<std::uint32_t>& source, int width, int height, const DecodedGif& gif) {
  // The ASSERT checks leave only this helper, not the calling test, but they do stop the loops
  // below from indexing a frame that is absent or of another size.
  ASSERT_EQ(1u, gif.frames.size());
  const DecodedGifFrame& f = gif.frames[0];
  ASSERT_EQ(width, f.width);
  ASSERT_EQ(height, f.height);
  // Mismatches are counted and reported once, so a broken picture gives one failure instead of one
  // per pixel.
  int mismatches = 0;
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) {
      // Decoded row 0 is the top one, which the source holds last: with height 6, row 0 reads
      // source row 5.
      const std::uint32_t s = source[std::size_t(height - 1 - row) * width + x];
      const std::uint32_t expected = (s >> 24) == 255 ? 0xFF000000u : (s & 0x00FFFFFFu);
      mismatches += DecodedColour(gif, f, x, row) != expected;
    }
  EXPECT_EQ(0, mismatches);
}

TEST(GifWriter, OnePixelAtOneBitGoldenBytes) {
  const Bytes bytes = WriteGif({0x00FF0000}, 1, 1, [](GifImageExporter& w) { w.SetBitDepth(1); });
  // The codes are 3 bits wide and packed from the low bit up: clear 4, index 0, end 5 give 4 + (0
  // << 3) + (5 << 6) = 0x144, stored as 0x44, 0x01. The 0x02 before them is the length of the data
  // block.
  const Bytes expected = {'G', 'I', 'F', '8', '7', 'a', 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,  // header
                          0xFF, 0x00, 0x00, 0x00, 0x00, 0x00,                                      // 2 entries
                          0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,              // descriptor
                          0x02, 0x02, 0x44, 0x01, 0x00,  // min code size 2: clear, 0, end
                          0x3B};
  EXPECT_EQ(expected, bytes);
}

TEST(GifWriter, TransparentTenColoursAtFourBits) {
  std::vector<std::uint32_t> pixels = PatternPicture(20, 6, 10, 4);
  // Alpha 255 marks a pixel as clear, so every fifth pixel must come back as the transparent
  // index.
  for (std::size_t i = 0; i < pixels.size(); i += 5) pixels[i] = 0xFF000000u;
  const Bytes bytes = WriteGif(pixels, 20, 6, [](GifImageExporter& w) {
    w.SetBitDepth(4);
    w.SetPaletteSize(16);
    w.EnableTransparency();
  });
  // 13 bytes of signature and screen descriptor, 48 bytes for 16 table entries of 3 bytes, then
  // the 8-byte control extension. The size is asserted first because the slices below index into
  // the buffer.
  ASSERT_GT(bytes.size(), 13u + 48u + 8u);
  EXPECT_EQ("GIF89a", std::string(bytes.begin(), bytes.begin() + 6));
  // 0xB3 is binary 1 011 0 011: a global table is present, 3 + 1 = 4 bits of colour resolution,
  // and 2 << 3 = 16 entries.
  EXPECT_EQ(0xB3, bytes[10]);
  const Bytes control(bytes.begin() + 13 + 48, bytes.begin() + 13 + 48 + 8);
  // The packed byte 0x09 holds disposal 2 (restore to background) in bits 2 to 4 and the
  // transparency flag in bit 0. The transparent index 0x0A comes right after the ten colours at 0
  // to 9.
  EXPECT_EQ((Bytes{0x21, 0xF9, 0x04, 0x09, 0x00, 0x00, 0x0A, 0x00}), control);
  DecodedGif gif;
  ASSERT_EQ("", DecodeGif(bytes, gif));
  ExpectSamePicture(pixels, 20, 6, gif);
}

TEST(GifWriter, RoundTripsUpTo255Colours) {
  // fillsTable marks the pictures expected to use up the 4096 codes that GIF's 12-bit limit
  // allows. They set run to 1 in place of the default 7.
  struct Case { int bits, colours, width, height; bool interlace; std::size_t run = 7; bool fillsTable = false; };
  const Case cases[] = {
      {8, 255, 128, 128, false, 1, true},  // noisy enough to fill the code table and clear it
      {8, 200, 31, 17, true},
      {4, 15, 33, 9, true},
      {1, 1, 5, 3, false},
      {8, 2, 8, 8, true},
      // Small alphabets, whose strings are found by direct indexing, through a full table.
      {4, 15, 160, 160, false, 1, true},
      {8, 12, 150, 150, true, 1, true},
      {1, 2, 300, 300, false, 1, true},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels = PatternPicture(c.width, c.height, c.colours, std::uint32_t(c.colours), c.run);
    // A few colours repeat too regularly to fill the table: scattered, they do.
    if (c.fillsTable && c.colours <= 16) std::shuffle(pixels.begin(), pixels.end(), std::mt19937(7));
    const Bytes bytes = WriteGif(pixels, c.width, c.height, [&](GifImageExporter& w) {
      w.SetBitDepth(c.bits);
      w.interlace = c.interlace;
    });
    DecodedGif gif;
    ASSERT_EQ("", DecodeGif(bytes, gif)) << c.colours;
    EXPECT_EQ(c.interlace, gif.frames[0].interlaced);
    ExpectSamePicture(pixels, c.width, c.height, gif);
    // clearCodes includes the one that opens the image, so a count above 1 proves that the table
    // was reset in the middle of the data.
    if (c.fillsTable) {
      EXPECT_GT(gif.clearCodes, 1) << c.colours;
    }
  }
}

TEST(GifWriter, InterlacedRowsFollowThePasses) {
  // Each picture row its own colour: a wrong pass order shows as swapped rows after decoding.
  std::vector<std::uint32_t> pixels(8 * 8);
  // The top row gets blue 0x10 and the bottom one 0x80. With eight rows the file order is 0, 4, 2,
  // 6, 1, 3, 5, 7, so the passes of a GIF are all exercised.
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 8; ++x) pixels[std::size_t(7 - row) * 8 + x] = 0x000010u * std::uint32_t(row + 1);
  const Bytes bytes = WriteGif(pixels, 8, 8, [](GifImageExporter& w) { w.interlace = true; });
  DecodedGif gif;
  ASSERT_EQ("", DecodeGif(bytes, gif));
  ExpectSamePicture(pixels, 8, 8, gif);
}

TEST(GifWriter, RefusesSizesGifCannotStore) {
  // A single pixel backs both bitmaps below, so the writer has to refuse them from their
  // dimensions before it reads any pixel data.
  std::vector<std::uint32_t> one = {0};
  TempPath file("huge.gif");
  GifImageExporter writer;
  ReferenceConversion conversion;
  writer.SetTessroContext(&conversion);
  ASSERT_EQ(0, writer.Open(file.path.c_str()));
  // GIF stores width and height in 16 bits, which makes 65536 the first value that does not fit.
  BITMAP wide{0, 65536, 1, 65536 * 4, 1, 32, one.data()};
  EXPECT_EQ(ImageExporter::kUnsupportedInput, writer.WriteImage(&wide));
  BITMAP tall{0, 1, 70000, 4, 1, 32, one.data()};
  EXPECT_EQ(ImageExporter::kUnsupportedInput, writer.WriteImage(&tall));
  writer.Close();
  EXPECT_FALSE(file.Exists());
}

TEST(GifWriter, FailuresLeaveNoFileAndKeepTheOldOne) {
  TempPath file("failure.gif");
  {
    // An earlier file of three bytes stands at the destination, written and closed before the
    // writer opens the same path.
    std::FILE* old = std::fopen(file.path.c_str(), "wb");
    ASSERT_TRUE(old);
    std::fputs("old", old);
    std::fclose(old);
  }
  std::vector<std::uint32_t> pixels = PatternPicture(10, 10, 5);
  ReferenceConversion conversion;
  conversion.failConversions = 1;
  GifImageExporter writer;
  writer.SetTessroContext(&conversion);
  ASSERT_EQ(0, writer.Open(file.path.c_str()));
  BITMAP image = ImageOf(pixels, 10, 10);
  // The failure has to be reported twice, by the write and again by Close, and the earlier
  // contents must survive both.
  EXPECT_NE(0, writer.WriteImage(&image));
  EXPECT_NE(0, writer.Close());
  EXPECT_EQ((Bytes{'o', 'l', 'd'}), ReadFileBytes(file.path));
  EXPECT_FALSE(TempPath("failure.gif.tmp").Exists());

  GifImageExporter noFolder;
  EXPECT_EQ(ImageExporter::kCannotOpen, noFolder.Open("no_such_folder_bw/x.gif"));
  // This writer was never opened, so WriteImage has to answer with an error code even though the
  // image itself is valid.
  GifImageExporter notOpen;
  EXPECT_EQ(ImageExporter::kFileNotOpen, notOpen.WriteImage(&image));
}

// ---------------------------------------------------------------------------------------------

struct Animation {
  // Each frame is a full picture of width x height pixels, bottom row first, with alpha 255 for
  // clear.
  std::vector<std::vector<std::uint32_t>> frames;
  int width, height;
};

// Order matters here: settings, Prepare, AddToPalette for each frame, BuildPalette, WriteHeader,
// AddFrame for each frame, Close. The global table precedes the frames in the file, so their
// colours have to be collected in a pass of their own.
Bytes WriteAnimation(Animation animation, const std::function<void(AnimatedGifImageExporter&)>& configure,
                     bool optimise = true, int paletteSize = 256) {
  TempPath file("animated.gif");
  ReferenceConversion conversion;
  AnimatedGifImageExporter writer;
  writer.SetTessroContext(&conversion);
  EXPECT_EQ(0, writer.Open(file.path.c_str()));
  writer.SetBitDepth(8);
  writer.SetPaletteSize(paletteSize);
  if (optimise) writer.SetOption(1);
  writer.SetDisposal(1);
  writer.EnableTransparency();
  // Runs after the defaults above, so a test can override them, and before Prepare, after which a
  // changed setting can make the palette calls fail.
  configure(writer);
  EXPECT_EQ(0, writer.Prepare());
  for (auto& f : animation.frames) {
    BITMAP image = ImageOf(f, animation.width, animation.height);
    EXPECT_EQ(0, writer.AddToPalette(&image));
  }
  // LOGPALETTE declares a single entry; the 255 behind it bring the room to 256.
  struct {
    LOGPALETTE header;
    PALETTEENTRY more[255];
  } palette{};
  palette.header.palNumEntries = WORD(paletteSize);
  EXPECT_EQ(0, writer.BuildPalette(&palette.header));
  EXPECT_EQ(0, writer.WriteHeader(&palette.header));
  int delay = 10;
  for (auto& f : animation.frames) {
    BITMAP image = ImageOf(f, animation.width, animation.height);
    // Delays rise by 10 from frame to frame (10, 20, 30), so a decoded delay also tells which
    // frame it belongs to.
    writer.delay = delay;
    delay += 10;
    EXPECT_EQ(0, writer.AddFrame(&image));
  }
  EXPECT_EQ(0, writer.Close());
  return ReadFileBytes(file.path);
}

TEST(AnimatedGifWriter, LoopExtension) {
  const Animation one{{PatternPicture(4, 4, 3)}, 4, 4};
  // The extension stores repeats after the first showing: 3 plays are stored as 2, 0 stays 0 for
  // endless, and a single play needs no extension at all.
  for (int loop : {0, 1, 3}) {
    DecodedGif gif;
    ASSERT_EQ("", DecodeGif(WriteAnimation(one, [&](AnimatedGifImageExporter& w) { w.loop = loop; }), gif));
    EXPECT_EQ(loop != 1, gif.hasLoop) << loop;
    if (loop != 1) {
      EXPECT_EQ(loop == 3 ? 2 : 0, gif.loopCount);
    }
  }
}

TEST(AnimatedGifWriter, UnchangedFrameIsOnePixelOfTheReservedIndex) {
  const std::vector<std::uint32_t> picture = PatternPicture(40, 20, 200, 11);
  const Bytes bytes = WriteAnimation({{picture, picture}, 40, 20}, [](AnimatedGifImageExporter&) {});
  // The finished screen descriptor: 40 x 20, global table of 8 bits, 8-bit frames.
  EXPECT_EQ((Bytes{0x28, 0x00, 0x14, 0x00, 0xF7}), Bytes(bytes.begin() + 6, bytes.begin() + 11));
  DecodedGif gif;
  ASSERT_EQ("", DecodeGif(bytes, gif));
  ASSERT_EQ(2u, gif.frames.size());
  const DecodedGifFrame& second = gif.frames[1];
  EXPECT_EQ(0, second.left);
  // Row 19 from the top is the bottom row, so the pixel kept is the first one of the bottom-up
  // source.
  EXPECT_EQ(19, second.top);
  EXPECT_EQ(1, second.width);
  EXPECT_EQ(1, second.height);
  EXPECT_TRUE(second.transparent);
  EXPECT_EQ(second.transparentIndex, second.indices[0]);
  // Disposal 1 leaves the first frame on screen, so a single transparent pixel over it shows the
  // same picture again.
  EXPECT_EQ(1, gif.frames[0].disposal);
  EXPECT_EQ(20, second.delay);
  const auto shown = ComposeGifFrames(gif);
  EXPECT_EQ(shown[0], shown[1]);
}

TEST(AnimatedGifWriter, ClearedPixelsShowNoGhosts) {
  // Frame 1: a block on the left; frame 2: a block on the right, clear elsewhere; frame 3 like 1.
  const int w = 12, h = 6;
  // The columns are half open: block(0, 5) fills 0 to 4 and block(7, 12) fills 7 to 11, and the
  // rest stays clear.
  auto block = [&](int from, int to, std::uint32_t colour) {
    std::vector<std::uint32_t> p(std::size_t(w) * h, 0xFF000000u);
    for (int y = 0; y < h; ++y)
      for (int x = from; x < to; ++x) p[std::size_t(y) * w + x] = colour;
    return p;
  };
  const Animation animation{{block(0, 5, 0x00CC2200), block(7, 12, 0x000044CC), block(0, 5, 0x00CC2200)}, w, h};
  // Column 2 is red, then clear, then red again. If frame 1 simply stayed in place, its red would
  // show through frame 2, so both modes have to get the erasing right.
  for (bool optimise : {true, false}) {
    DecodedGif gif;
    ASSERT_EQ("", DecodeGif(WriteAnimation(animation, [](AnimatedGifImageExporter&) {}, optimise), gif));
    const auto shown = ComposeGifFrames(gif);
    ASSERT_EQ(3u, shown.size());
    for (std::size_t f = 0; f < 3; ++f) {
      int wrong = 0;
      for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
          const std::uint32_t s = animation.frames[f][std::size_t(h - 1 - row) * w + x];
          // Composed pixels use alpha the other way round: a visible 0x00CC2200 is expected as
          // 0xFFCC2200, and a clear source pixel as 0.
          const std::uint32_t expected = (s >> 24) == 255 ? 0 : (0xFF000000u | s);
          wrong += shown[f][std::size_t(row) * w + x] != expected;
        }
      EXPECT_EQ(0, wrong) << "frame " << f << (optimise ? " optimised" : "");
    }
  }
}

TEST(AnimatedGifWriter, FramesOfAnotherSizeAreRefused) {
  TempPath file("sizes.gif");
  ReferenceConversion conversion;
  AnimatedGifImageExporter writer;
  writer.SetTessroContext(&conversion);
  ASSERT_EQ(0, writer.Open(file.path.c_str()));
  // A header without a palette is accepted, and the frames then follow without Prepare or
  // BuildPalette.
  ASSERT_EQ(0, writer.WriteHeader(nullptr));
  std::vector<std::uint32_t> a = PatternPicture(4, 4, 3), b = PatternPicture(5, 4, 3);
  BITMAP first = ImageOf(a, 4, 4), second = ImageOf(b, 5, 4);
  EXPECT_EQ(0, writer.AddFrame(&first));
  // The first frame fixed the size at 4 x 4, so one of 5 x 4 is refused.
  EXPECT_EQ(ImageExporter::kUnsupportedInput, writer.AddFrame(&second));
  EXPECT_EQ(ImageExporter::kOutOfRange, writer.SetDisposal(4));
  writer.Abort();
  EXPECT_FALSE(file.Exists());
}

}  // namespace
