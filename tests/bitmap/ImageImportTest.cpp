/*
 * Exercises loading pictures into a Bitmap32 and finding their sizes, against small files written
 * to the working directory for each test. The fixture installs CreateFake as the importer's
 * creator, so formats that go through an importer reach a FakeImporter, whose answers the tests
 * bend through the global g_fake. Its creation count shows which route a path took: PNG-named
 * files must leave it at zero. Sizes read from the header alone are checked against the full
 * readers, both on well-formed files and on headers with single fields spoiled. Failure tests
 * first fill the bitmap with a marker colour, to show that a refused load leaves it untouched.
 */
#include "bitmap/BitmapServices.h"
#include "bitmap/ImageHeader.h"
#include "bitmap/ImageImport.h"
#include "components/imgrex/ImageDecoder.h"
#include "tests/imgrex/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

// An importer that decodes with the importer component's own decoders; its depth and size can
// be made to lie.
struct FakeImporterState {
  // Counts calls of CreateFake, including those that fail because the importer is missing.
  int created = 0;
  bool missing = false;
  // Changes what Info reports and nothing else; Read still delivers four bytes a pixel.
  long depth = 32;
  long claimedWidth = 0, claimedHeight = 0;  // 0: the real size
} g_fake;

// Open must come first: it keeps the whole file in m_bytes, and Info and Read work from those
// bytes and ignore the handle.
class FakeImporter : public ImageImporter {
public:
  HRESULT Open(const char* path, long& handle) override {
    // This is the HRESULT for a file not found; the one for bytes without a readable header,
    // below, is the general E_FAIL.
    if (!imgrex::ReadFileBytes(path, m_bytes)) return static_cast<HRESULT>(0x80070002);
    imgrex::ImageInfo info;
    if (imgrex::ReadInfo(m_bytes.data(), m_bytes.size(), info) != imgrex::Result::kOk) return static_cast<HRESULT>(0x80004005);
    handle = 1;
    return 0;
  }
  HRESULT Info(long, long& width, long& height, long& bitsPerPixel) override {
    imgrex::ImageInfo info;
    // The result can go unchecked because Open has already had kOk from the same bytes.
    imgrex::ReadInfo(m_bytes.data(), m_bytes.size(), info);
    // Any claim other than zero is passed on as it is, negative ones included, so a test can claim
    // -3 but cannot claim 0.
    width = g_fake.claimedWidth ? g_fake.claimedWidth : info.width;
    height = g_fake.claimedHeight ? g_fake.claimedHeight : info.height;
    bitsPerPixel = g_fake.depth;
    return 0;
  }
  HRESULT Read(long, long byteCount, void* destination) override {
    imgrex::ImageInfo info;
    std::vector<std::uint32_t> pixels;
    if (imgrex::Decode(m_bytes.data(), m_bytes.size(), info, pixels) != imgrex::Result::kOk) return static_cast<HRESULT>(0x80004005);
    // Checked before the copy, so that a picture larger than the caller's buffer is refused
    // instead of written past its end. A 3 x 2 picture needs 24 bytes.
    if (std::size_t(byteCount) < pixels.size() * 4) return static_cast<HRESULT>(0x80070057);
    std::memcpy(destination, pixels.data(), pixels.size() * 4);
    return 0;
  }

private:
  std::vector<std::uint8_t> m_bytes;
};

HRESULT CreateFake(std::unique_ptr<ImageImporter>& importer) {
  // Counted before the missing check, so a failed attempt still shows that the importer was asked
  // for.
  ++g_fake.created;
  if (g_fake.missing) return kImporterNotRegisteredResult;
  importer.reset(new FakeImporter);
  return 0;
}

// Keeps each reported error as its id and a copy of its argument, which stays readable after the
// reporting call has returned.
struct ReportingServices : BitmapServices {
  std::vector<std::pair<int, std::string>> errors;
  void ReportError(int id, const char* argument) override { errors.emplace_back(id, argument); }
};

struct ImageImportTest : ::testing::Test {
  std::vector<std::string> files;
  ImageImporterCreator previous = nullptr;
  void SetUp() override {
    // g_fake is global, so without this reset one test's lies about depth or size would carry over
    // into the next.
    g_fake = FakeImporterState{};
    previous = SetImageImporterCreator(CreateFake);
  }
  void TearDown() override {
    // The creator is program-wide state; putting the earlier one back keeps the fake out of other
    // tests in the same run.
    SetImageImporterCreator(previous);
    for (const std::string& f : files) std::remove(f.c_str());
  }
  // Returns the name with the "bw_import_" prefix and lists it for removal in TearDown. The
  // navigation bar test hands the same prefix to ComposeNavBarPreview, so the two must agree.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = "bw_import_" + name;
    fixtures::WriteBytes(path, bytes);
    files.push_back(path);
    return path;
  }
  // A GIF of one colour.
  static std::vector<std::uint8_t> Gif(int width, int height, std::uint32_t rgb) {
    fixtures::GifSpec desc;
    desc.screenWidth = desc.width = width;
    desc.screenHeight = desc.height = height;
    desc.palette = {rgb, 0};
    // Every pixel takes palette entry 0, which is the given colour; the second entry is never
    // used.
    desc.indices.assign(std::size_t(width * height), 0);
    return fixtures::MakeGif(desc);
  }
};

// The second name has ".png" in its middle, so the choice cannot rest on the last extension alone.
TEST_F(ImageImportTest, PngPathsGoToThePngReaderInAnyCase) {
  const std::vector<std::uint8_t> png = fixtures::MakePngPalette(2, 1, {0, 1}, {0xFF112233u, 0x40445566u});
  for (const char* name : {"Picture.PNG", "picture.png.bak"}) {
    Bitmap32 bitmap;
    ASSERT_EQ(LoadImage32(&bitmap, Write(name, png).c_str()), 0) << name;
    ASSERT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Pixels()[0], 0x00112233u);
    // Alpha 0x40 is 64, and 255 - 64 = 191 = 0xBF. The opaque first pixel has 255 - 255 = 0 in its
    // top byte.
    EXPECT_EQ(bitmap.Pixels()[1], 0xBF445566u);  // transparency is 255 - alpha
  }
  EXPECT_EQ(g_fake.created, 0);
}

TEST_F(ImageImportTest, InterlacedPngGivesTheSamePicture) {
  std::vector<std::uint32_t> argb;
  // Each of the 99 pixels gets a colour of its own, so a pixel put in the wrong place by the
  // interlacing passes shows up. The largest product, 98 * 0x020301, stays within 24 bits and
  // leaves the alpha at 0xFF.
  for (int i = 0; i < 11 * 9; ++i) argb.push_back(0xFF000000u | std::uint32_t(i * 0x020301));
  Bitmap32 plain, interlaced;
  ASSERT_EQ(LoadPng(&plain, Write("plain.png", fixtures::MakePngRgba(11, 9, argb, false)).c_str()), 0);
  ASSERT_EQ(LoadPng(&interlaced, Write("inter.png", fixtures::MakePngRgba(11, 9, argb, true)).c_str()), 0);
  ASSERT_EQ(interlaced.Height(), 9);
  EXPECT_TRUE(std::equal(plain.Pixels(), plain.Pixels() + 99, interlaced.Pixels()));
  // The file's first row is the top of the picture: the last memory row.
  EXPECT_EQ(plain.Pixels()[8 * 11], argb[0] & 0x00FFFFFFu);
}

TEST_F(ImageImportTest, PngFailuresLeaveTheBitmap) {
  std::vector<std::uint8_t> png = fixtures::MakePngRgba(4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00u), false);
  // Half the file still holds the signature and the start of the data but not the end of the
  // picture.
  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2));
  std::vector<std::uint8_t> huge = png;
  // The width is the four bytes from offset 16, highest first: 00 01 00 00 is 65536.
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00;  // 65536 wide
  for (const auto& bytes : {truncated, huge, std::vector<std::uint8_t>{'x'}}) {
    Bitmap32 bitmap;
    bitmap.CreateFilled(1, 1, 0x12345678u);
    EXPECT_EQ(LoadImage32(&bitmap, Write("bad.png", bytes).c_str()), kPngFailedResult);
    EXPECT_EQ(bitmap.Pixels()[0], 0x12345678u);
    // They start away from zero so that the zero expected below must have been written by the
    // failing call.
    int width = 5, height = 5;
    EXPECT_EQ(GetPngSize(files.back().c_str(), width, height), kPngFailedResult);
    EXPECT_EQ(width, 0);
  }
  Bitmap32 bitmap;
  EXPECT_EQ(LoadPng(&bitmap, "bw_import_missing.png"), kPngFailedResult);
}

TEST_F(ImageImportTest, OtherFormatsThroughTheImporter) {
  const std::string path = Write("thumb.qgt", Gif(3, 2, 0x336699));
  Bitmap32 bitmap;
  ASSERT_EQ(LoadImage32(&bitmap, path.c_str()), 0);
  ASSERT_EQ(bitmap.Width(), 3);
  ASSERT_EQ(bitmap.Height(), 2);
  // All six pixels are alike, so this checks colour and not row order.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bitmap.Pixels()[i], 0x336699u);
  RECT rect{0, 0, 0, 0};
  EXPECT_EQ(GetImageSize(path.c_str(), &rect), 1);
  EXPECT_EQ(rect.right, 3);
  EXPECT_EQ(rect.bottom, 2);
  EXPECT_EQ(GetImageSize(nullptr, &rect), 0);
  EXPECT_EQ(GetImageSize(path.c_str(), nullptr), 0);
}

// Sets the checksum of a PNG's header chunk to its bytes'.
void MendHeaderChecksum(std::vector<std::uint8_t>& png) {
  // The checksum covers the chunk's type and data but not its length. After 8 signature bytes and
  // 4 length bytes the type starts at 12; 4 type bytes and 13 data bytes make 17, so the checksum
  // itself lies at 12 + 17 = 29. The vector must hold at least 33 bytes.
  const std::uint32_t crc = crc32(0, png.data() + 12, 17);
  // PNG stores numbers highest byte first: i = 0 takes the top eight bits with a shift of 24, i =
  // 3 the lowest with a shift of 0.
  for (int i = 0; i < 4; ++i) png[29 + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
}

// The header alone gives the size the full readers give, and a header cut anywhere gives none.
TEST_F(ImageImportTest, HeaderSizeIsTheReadersSize) {
  fixtures::GifSpec grown;  // a frame reaching beyond the screen, with its own colour table
  grown.screenWidth = 4, grown.screenHeight = 3;
  // The frame ends at 2 + 5 = 7 across and 1 + 6 = 7 down, past the 4 x 3 screen, so screen size
  // and frame size alone are both different from the area covered.
  grown.left = 2, grown.top = 1, grown.width = 5, grown.height = 6;
  grown.palette = {0x112233, 0x445566};
  grown.localTable = true;
  grown.transparentIndex = 1;  // a control extension before the image
  grown.indices.assign(30, 0);
  std::vector<std::uint32_t> argb(7 * 5, 0xFF336699u);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ImageHeaderFormat format;
  } cases[] = {
      {"grown gif", fixtures::MakeGif(grown), ImageHeaderFormat::kGif},
      {"gif", Gif(300, 2, 0x336699), ImageHeaderFormat::kGif},
      {"png", fixtures::MakePngRgba(7, 5, argb, false), ImageHeaderFormat::kPng},
      {"interlaced png", fixtures::MakePngRgba(7, 5, argb, true), ImageHeaderFormat::kPng},
      {"palette png", fixtures::MakePngPalette(2, 1, {0, 1}, {0xFF112233u, 0x40445566u}), ImageHeaderFormat::kPng},
      {"jpeg", fixtures::MakeJpegSolid(33, 17, 0x336699), ImageHeaderFormat::kJpeg},
  };
  for (const auto& c : cases) {
    imgrex::ImageInfo info;
    // The expected size is not written out in the table: it is whatever the full reader reports,
    // so the header reader is held to agree with it.
    ASSERT_EQ(imgrex::ReadInfo(c.bytes.data(), c.bytes.size(), info), imgrex::Result::kOk) << c.name;
    const ImageHeaderSize header = ReadImageHeaderSize(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(header.format, c.format) << c.name;
    EXPECT_TRUE(header.valid) << c.name;
    EXPECT_EQ(header.width, info.width) << c.name;
    EXPECT_EQ(header.height, info.height) << c.name;
    // From a file, through its own window of the file.
    std::FILE* file = std::fopen(Write("header", c.bytes).c_str(), "rb");
    ASSERT_TRUE(file);
    const ImageHeaderSize fromFile = ReadImageHeaderSize(file);
    std::fclose(file);
    EXPECT_TRUE(fromFile.valid && fromFile.width == info.width && fromFile.height == info.height) << c.name;
    // Cut short anywhere before the size is whole: no size (and no read beyond the bytes).
    std::size_t needed = 0;
    while (needed < c.bytes.size() && !ReadImageHeaderSize(c.bytes.data(), needed).valid) ++needed;
    // The search above saw these lengths refused while the rest of the file still followed them in
    // memory. Here each is copied into a vector of exactly that size, so a read past the cut would
    // leave the vector.
    for (std::size_t size = 0; size < needed; ++size) {
      std::vector<std::uint8_t> cut(c.bytes.begin(), c.bytes.begin() + std::ptrdiff_t(size));
      EXPECT_FALSE(ReadImageHeaderSize(cut.data(), cut.size()).valid) << c.name << " " << size;
    }
  }
}

TEST_F(ImageImportTest, HeadersTheReadersRefuseGiveNoSize) {
  const std::vector<std::uint8_t> png = fixtures::MakePngRgba(4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00u), false);
  const std::vector<std::uint8_t> jpeg = fixtures::MakeJpegSolid(9, 9, 0x336699);
  // Takes the bytes by value, so the base picture stays intact for the next case. It overwrites in
  // place without growing: the replacement must fit between the offset and the end.
  auto changed = [](std::vector<std::uint8_t> bytes, std::size_t at, std::vector<std::uint8_t> with) {
    std::copy(with.begin(), with.end(), bytes.begin() + std::ptrdiff_t(at));
    return bytes;
  };
  // A PNG's header fields changed, its checksum mended: the fields alone are wrong.
  auto pngWith = [&](std::size_t at, std::vector<std::uint8_t> with) {
    // Offsets into the PNG: 8 the header chunk's length, 12 its type, 16 width, 20 height, 24 bit
    // depth, 25 colour type, 26 compression, 28 interlace. Thus {16, 3} at 24 sets depth 16 with
    // the palette colour type.
    std::vector<std::uint8_t> bytes = changed(png, at, with);
    MendHeaderChecksum(bytes);
    return bytes;
  };
  // Markers the JPEG reader skips before the frame header: fill bytes, stray bytes, a restart.
  std::vector<std::uint8_t> padded(jpeg.begin(), jpeg.begin() + 2);
  for (std::uint8_t b : {0xFF, 0xFF, 0xFF, 0xD3, 0x00, 0x17, 0xFF, 0x00, 0xFF, 0xFF}) padded.push_back(b);
  // Copying resumes at index 3, not 2: the last 0xFF of the padding stands in for the one that
  // opened the first marker after the start of the image.
  padded.insert(padded.end(), jpeg.begin() + 3, jpeg.end());
  const ImageHeaderSize skipped = ReadImageHeaderSize(padded.data(), padded.size());
  EXPECT_TRUE(skipped.valid && skipped.width == 9 && skipped.height == 9);

  std::vector<std::uint8_t> scanFirst(jpeg.begin(), jpeg.begin() + 2);
  // A scan marker whose length of 2 covers just the length field itself. The real frame header
  // still follows, so a reader that skipped the scan like any other segment would wrongly find a
  // size.
  for (std::uint8_t b : {0xFF, 0xDA, 0x00, 0x02}) scanFirst.push_back(b);
  scanFirst.insert(scanFirst.end(), jpeg.begin() + 2, jpeg.end());
  fixtures::GifSpec gif;
  gif.screenWidth = gif.width = 2, gif.screenHeight = gif.height = 2;
  gif.palette = {0, 0xFFFFFF};
  gif.indices.assign(4, 1);
  const std::vector<std::uint8_t> goodGif = fixtures::MakeGif(gif);
  // The signature takes 6 bytes and the screen descriptor 7, making 13; the two palette entries of
  // three bytes add 6. The trailer byte then stands where the image would begin.
  std::vector<std::uint8_t> trailerFirst(goodGif.begin(), goodGif.begin() + 13 + 6);
  trailerFirst.push_back(0x3B);
  // Each case spoils one thing in a file otherwise of its format. The zero-sized GIF is cleared in
  // two places, the screen's size at 6 and the frame's at 24, since either one could still supply
  // a size.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"png crc", changed(png, 29, {0x00, 0x00, 0x00, 0x00})},
      {"png depth 3", pngWith(24, {3})},
      {"png palette of 16 bits", pngWith(24, {16, 3})},
      {"png grey with alpha of 4 bits", pngWith(24, {4, 4})},
      {"png compression 1", pngWith(26, {1})},
      {"png interlace 2", pngWith(28, {2})},
      {"png zero wide", pngWith(16, {0, 0, 0, 0})},
      {"png wider than 31 bits", pngWith(16, {0x80, 0, 0, 0})},
      {"png chunk first not IHDR", pngWith(12, {'I', 'D', 'A', 'T'})},
      {"png header of 14 bytes", pngWith(8, {0, 0, 0, 14})},
      {"jpeg scan before frame", scanFirst},
      {"jpeg end before frame", {0xFF, 0xD8, 0xFF, 0xD9, 0xFF, 0xC0, 0, 11, 8, 0, 1, 0, 1, 1, 1, 0x11, 0}},
      {"jpeg frame of no components", {0xFF, 0xD8, 0xFF, 0xC0, 0, 8, 8, 0, 1, 0, 1, 0}},
      {"jpeg zero high", {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 0, 0, 1, 1, 1, 0x11, 0}},
      {"gif trailer before image", trailerFirst},
      {"gif zero sized", changed(changed(goodGif, 6, {0, 0, 0, 0}), 24, {0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    const ImageHeaderSize header = ReadImageHeaderSize(c.bytes.data(), c.bytes.size());
    // The format must still be recognised: this tells a header that was refused from a file of
    // some other kind, like the BMP below, which gives kUnknown.
    EXPECT_NE(header.format, ImageHeaderFormat::kUnknown) << c.name;
    EXPECT_FALSE(header.valid) << c.name;
  }
  const std::vector<std::uint8_t> bmp = fixtures::MakeBmp(fixtures::BmpSpec{2, 2, 24, false, false, {}, {0, 0, 0, 0}});
  EXPECT_EQ(ReadImageHeaderSize(bmp.data(), bmp.size()).format, ImageHeaderFormat::kUnknown);
}

// The gallery's size query: the header where it is one of the three formats, each path taking
// what its reader takes; anything else as before, through the importer.
TEST_F(ImageImportTest, SizeFromHeaderTakesWhatTheReadersTake) {
  std::vector<std::uint8_t> huge = fixtures::MakePngRgba(4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00u), false);
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x00, huge[19] = 0x00;  // 65536 wide, its CRC mended
  // With the checksum right again, the width is the one thing left to refuse.
  MendHeaderChecksum(huge);
  std::vector<std::uint8_t> badChecksum = fixtures::MakePngRgba(4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00u), false);
  // Flipping all bits of one checksum byte is certain to make it wrong. The same bytes are used
  // under two names: as .png they give no size and the importer is left alone, while as .qgt the
  // importer is asked and answers 4 x 4.
  badChecksum[29] ^= 0xFF;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int width, height;  // 0: no size
    bool importer;      // the importer is asked
  } cases[] = {
      {"a.png", fixtures::MakePngPalette(2, 1, {0, 1}, {0xFF112233u, 0x40445566u}), 2, 1, false},
      {"b.png", Gif(3, 2, 0x336699), 0, 0, false},  // the PNG reader takes only PNG
      {"c.qgt", Gif(3, 2, 0x336699), 3, 2, false},
      {"d.gif", fixtures::MakePngPalette(2, 1, {0, 1}, {0xFF112233u, 0x40445566u}), 2, 1, false},
      {"e.jpg", fixtures::MakeJpegSolid(5, 4, 0x336699), 5, 4, false},
      {"f.bmp", fixtures::MakeBmp(fixtures::BmpSpec{3, 5, 24, false, false, {}, std::vector<std::uint32_t>(15, 0)}), 3,
       5, true},
      {"g.png", huge, 0, 0, false},  // beyond what the readers take
      {"h.gif", {'x'}, 0, 0, true},
      // A header this reader refuses: the PNG reader refuses it too, the importer is asked.
      {"i.png", badChecksum, 0, 0, false},
      {"j.qgt", badChecksum, 4, 4, true},
  };
  for (const auto& c : cases) {
    // Reset for each case, as the fixture clears the count just once for the whole test.
    g_fake.created = 0;
    RECT rect{0, 0, 0, 0};
    // A zero width in the table stands for failure: the call must return 0 and the rectangle must
    // keep its zeros.
    EXPECT_EQ(GetImageSizeFromHeader(Write(c.name, c.bytes).c_str(), &rect), c.width ? 1 : 0) << c.name;
    EXPECT_EQ(rect.right, c.width) << c.name;
    EXPECT_EQ(rect.bottom, c.height) << c.name;
    EXPECT_EQ(g_fake.created > 0, c.importer) << c.name;
  }
  RECT rect{0, 0, 0, 0};
  EXPECT_EQ(GetImageSizeFromHeader("bw_import_missing.png", &rect), 0);
  EXPECT_EQ(GetImageSizeFromHeader(nullptr, &rect), 0);
}

TEST_F(ImageImportTest, ImporterAnswersThatAreNotPicturesAreErrors) {
  const std::string path = Write("pic.gif", Gif(3, 2, 0x336699));
  struct Case {
    // Zero width and height leave the importer reporting the real 3 x 2, so in those rows the
    // depth alone is wrong.
    long depth, width, height;
    HRESULT expected;
  } cases[] = {
      {24, 0, 0, kImportDepthNotSupportedResult},  // never success with the bitmap untouched
      {8, 0, 0, kImportDepthNotSupportedResult},
      {32, 100000, 100000, kOutOfMemoryResult},    // refused before allocating
      {32, -3, 2, kOutOfMemoryResult},
  };
  for (const Case& c : cases) {
    g_fake.depth = c.depth;
    g_fake.claimedWidth = c.width;
    // At 100000 x 100000 the pixels would take 40,000,000,000 bytes, more than 32 bits can count,
    // so a size worked out in 32 bits would wrap to a smaller one.
    g_fake.claimedHeight = c.height;
    Bitmap32 bitmap;
    // A 1 x 1 bitmap of a known colour shows both a changed size and changed pixels after the
    // failed load.
    bitmap.CreateFilled(1, 1, 0x12345678u);
    EXPECT_EQ(LoadImage32(&bitmap, path.c_str()), c.expected) << c.depth;
    EXPECT_EQ(bitmap.Width(), 1);
    EXPECT_EQ(bitmap.Pixels()[0], 0x12345678u);
  }
}

TEST_F(ImageImportTest, MissingImporter) {
  g_fake.missing = true;
  Bitmap32 bitmap;
  EXPECT_EQ(LoadImage32(&bitmap, Write("a.gif", Gif(1, 1, 0)).c_str()), kImporterNotRegisteredResult);
  ReportingServices services;
  BitmapServices* before = SetBitmapServices(&services);
  EXPECT_EQ(CheckImporterAvailable(), 0);
  // Put back before the assertions: a failing ASSERT returns at once, and the program would be
  // left pointing at a local object that is gone.
  SetBitmapServices(before);
  ASSERT_EQ(services.errors.size(), 1u);
  EXPECT_EQ(services.errors[0].first, kImporterProblemMessage);
  EXPECT_EQ(services.errors[0].second, "Imgrex");
  // The importer is found again straight after a failed check, so the earlier failure must not be
  // remembered.
  g_fake.missing = false;
  EXPECT_EQ(CheckImporterAvailable(), 1);
}

TEST_F(ImageImportTest, NavBarPreviewFromItsThumbnails) {
  // States 4 x 3, 5 x 3, 6 x 3 and caps 2 x 3 in distinct colours.
  const std::uint32_t a = 0x0000A0, b = 0x0000B0, c = 0x0000C0, left = 0x00000E, right = 0x00000F;
  // Reads the first memory row, which is the bottom of the picture. Each part is of one colour, so
  // one row is enough to show the order of the parts.
  const auto columnColour = [](const Bitmap32& bar, int x) { return bar.Pixels()[x]; };
  // The states may be stored as #1, #2, #3 or as _off, _over, _on; the caps have the same names in
  // both rounds.
  for (bool oldNames : {false, true}) {
    Write(oldNames ? "bar_off.qgt" : "bar#1.qgt", Gif(4, 3, a));
    Write(oldNames ? "bar_over.qgt" : "bar#2.qgt", Gif(5, 3, b));
    Write(oldNames ? "bar_on.qgt" : "bar#3.qgt", Gif(6, 3, c));
    Write("bar_left.qgt", Gif(2, 3, left));
    Write("bar_right.qgt", Gif(2, 3, right));
    // The blanks after the name must not reach the file names, which are written without them. The
    // caller owns the returned bitmap, hence the unique_ptr.
    std::unique_ptr<Bitmap32> bar(ComposeNavBarPreview("bw_import_", "bar  |0|x"));
    ASSERT_TRUE(bar) << oldNames;
    ASSERT_EQ(bar->Width(), 2 + 4 + 5 + 6 + 2);
    ASSERT_EQ(bar->Height(), 3);
    const std::uint32_t expected[] = {left, left, a, a, a, a, b, b, b, b, b, c, c, c, c, c, c, right, right};
    for (int x = 0; x < 19; ++x) EXPECT_EQ(columnColour(*bar, x), expected[x]) << x;
    // Removed between the rounds, or the second would still find the numbered files and prove
    // nothing about the other names.
    for (const std::string& f : files) std::remove(f.c_str());
    files.clear();
  }

  // Vertical (flag 0x400): stacked from the top, top cap first; missing parts take no room.
  Write("vbar#1.qgt", Gif(4, 2, a));
  Write("vbar#2.qgt", Gif(4, 3, b));
  Write("vbar_top.qgt", Gif(4, 1, left));
  // 1024 is 0x400. There is no third state and no bottom cap here, so the height is 1 + 2 + 3 = 6.
  std::unique_ptr<Bitmap32> bar(ComposeNavBarPreview("bw_import_", "vbar|1024|"));
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->Width(), 4);
  ASSERT_EQ(bar->Height(), 1 + 2 + 3);
  // Memory rows run from the bottom up: the three rows of the second state come first, then the
  // two of the first state, and the top cap is last. Multiplying y by the width of 4 picks the
  // first pixel of each row.
  const std::uint32_t fromBottom[] = {b, b, b, a, a, left};
  for (int y = 0; y < 6; ++y) EXPECT_EQ(bar->Pixels()[y * 4], fromBottom[y]) << y;

  EXPECT_EQ(ComposeNavBarPreview("bw_import_", "nothing|0|"), nullptr);  // no first state
  EXPECT_EQ(ComposeNavBarPreview("bw_import_", ""), nullptr);
}

}  // namespace
