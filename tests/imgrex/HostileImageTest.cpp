// Small files whose headers claim large pictures: each decodes or fails, and what the importer
// allocates for it stays in proportion to the file. The heap is measured, not the clock: every
// allocation of the process while a case runs counts (through the sanitizer's hooks where the
// build has them, which see the C libraries' allocations as well; else through operator new).
#include "bitmap/Bitmap32.h"
#include "bitmap/ImageImport.h"
#include "components/imgrex/ImageDecoder.h"
#include "components/stylekit/StyleDraw.h"
#include "tests/imgrex/ImageFixtures.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BW_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BW_HEAP_HOOKS 1
#endif
#endif

#ifdef BW_HEAP_HOOKS
// The sanitizer's allocator interface (not every compiler installs its header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace {

std::atomic<bool> g_metering{false};
std::atomic<long long> g_live{0}, g_peak{0};

void Allocated(std::size_t size) {
  if (!g_metering.load(std::memory_order_relaxed)) return;
  const long long live = g_live.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void Freed(std::size_t size) {
  if (g_metering.load(std::memory_order_relaxed)) g_live.fetch_sub(static_cast<long long>(size));
}

#ifdef BW_HEAP_HOOKS
void MallocHook(const volatile void*, std::size_t size) { Allocated(size); }
void FreeHook(const volatile void* pointer) {
  if (pointer) Freed(__sanitizer_get_allocated_size(pointer));
}
#endif

// Once for the process: each installation adds a hook, and every hook counts each block again.
void InstallHeapHooks() {
#ifdef BW_HEAP_HOOKS
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
  EXPECT_TRUE(installed);
#endif
}

// The most the heap held above its level at the start, while run ran.
template <class Run>
long long PeakAllocation(Run run) {
  InstallHeapHooks();
  g_live = 0;
  g_peak = 0;
  g_metering = true;
  run();
  g_metering = false;
  return g_peak.load();
}

}  // namespace

#ifndef BW_HEAP_HOOKS
// Each block carries its size in front, so that a delete knows what it gives back.
namespace {
constexpr std::size_t kHeader = alignof(std::max_align_t);
}
void* operator new(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  std::memcpy(block, &size, sizeof size);
  Allocated(size);
  return static_cast<char*>(block) + kHeader;
}
void operator delete(void* pointer) noexcept {
  if (!pointer) return;
  char* block = static_cast<char*>(pointer) - kHeader;
  std::size_t size;
  std::memcpy(&size, block, sizeof size);
  Freed(size);
  std::free(block);
}
void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* pointer) noexcept { operator delete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { operator delete(pointer); }
#endif

namespace {

using imgrex::ImageInfo;
using imgrex::Result;

// The most any case may cost: a file of a few hundred bytes is worth kilobytes of picture, not
// the hundreds of megabytes its header claims.
constexpr long long kBudget = 10ll * 1024 * 1024;

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int v : values) bytes.push_back(std::uint8_t(v));
  return bytes;
}

// GIF89a, a logical screen, no colour table; one image of its own position and size, LZW code
// size 2 and the given data bytes in sub-blocks, then the trailer.
std::vector<std::uint8_t> Gif(int screenWidth, int screenHeight, int left, int top, int width, int height,
                              bool interlaced, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  const auto word = [&gif](int v) {
    gif.push_back(std::uint8_t(v & 0xFF));
    gif.push_back(std::uint8_t(v >> 8));
  };
  word(screenWidth);
  word(screenHeight);
  gif.insert(gif.end(), {0, 0, 0, 0x2C});
  word(left);
  word(top);
  word(width);
  word(height);
  gif.push_back(interlaced ? 0x40 : 0);
  gif.push_back(2);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t length = std::min<std::size_t>(255, data.size() - at);
    gif.push_back(std::uint8_t(length));
    gif.insert(gif.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + length));
  }
  gif.insert(gif.end(), {0, 0x3B});
  return gif;
}

// The LZW codes of code size 2 for count pixels of index 1 coded as the longest strings the
// table allows: the stream that paints the most per byte (count well below the table's end).
std::vector<std::uint8_t> LongestRuns(int count) {
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int filled = 0, codeSize = 3, next = 6, length = 0, previous = -1;
  const auto put = [&](int code) {
    bits |= std::uint32_t(code) << filled;
    filled += codeSize;
    while (filled >= 8) {
      out.push_back(std::uint8_t(bits & 0xFF));
      bits >>= 8;
      filled -= 8;
    }
  };
  put(4);  // clear
  for (int painted = 0; painted < count;) {
    if (previous < 0) {
      put(1);
      previous = 1;
      length = 1;
      painted += 1;
      continue;
    }
    // The code being defined: the previous string and its first index again.
    put(next);
    painted += length + 1;
    length += 1;
    ++next;
    if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
  }
  put(5);  // end
  if (filled > 0) out.push_back(std::uint8_t(bits & 0xFF));
  return out;
}

std::vector<std::uint8_t> Bmp(int width, int height, int compression, const std::vector<std::uint8_t>& data) {
  fixtures::BmpSpec layout;
  layout.width = layout.height = 1;
  layout.bitCount = 8;
  layout.palette = {0, 0xFFFFFF};
  layout.values = {0};
  std::vector<std::uint8_t> bmp = fixtures::MakeBmp(layout);
  const std::size_t offset = bmp[10] | (bmp[11] << 8);
  bmp.resize(offset);
  bmp.insert(bmp.end(), data.begin(), data.end());
  for (int i = 0; i < 4; ++i) {
    bmp[std::size_t(18 + i)] = std::uint8_t(std::uint32_t(width) >> (8 * i));
    bmp[std::size_t(22 + i)] = std::uint8_t(std::uint32_t(height) >> (8 * i));
  }
  bmp[30] = std::uint8_t(compression);
  return bmp;
}

// A valid 1 x 1 PNG whose header then claims another size, with its check sum made anew.
std::vector<std::uint8_t> PngClaiming(int width, int height) {
  std::vector<std::uint8_t> png = fixtures::MakePngRgba(1, 1, {0xFF000000u}, false);
  for (int i = 0; i < 4; ++i) {
    png[std::size_t(16 + i)] = std::uint8_t(std::uint32_t(width) >> (24 - 8 * i));
    png[std::size_t(20 + i)] = std::uint8_t(std::uint32_t(height) >> (24 - 8 * i));
  }
  const unsigned long sum = crc32(0, png.data() + 12, 4 + 13);
  for (int i = 0; i < 4; ++i) png[std::size_t(29 + i)] = std::uint8_t(sum >> (24 - 8 * i));
  return png;
}

// A valid 8 x 8 JPEG whose frame header then claims another size.
std::vector<std::uint8_t> JpegClaiming(int width, int height) {
  std::vector<std::uint8_t> jpeg = fixtures::MakeJpegSolid(8, 8, 0x808080);
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = std::uint8_t(height >> 8);
      jpeg[i + 6] = std::uint8_t(height & 0xFF);
      jpeg[i + 7] = std::uint8_t(width >> 8);
      jpeg[i + 8] = std::uint8_t(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

TEST(HostileImages, CostInProportionToTheirFiles) {
  const struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    bool decodes;
  } cases[] = {
      // Logical screen 8 x 6, one image at (1, 1) of 14648 x 2145, LZW code size 6, no data.
      {"GIF of 26 bytes",
       Bytes({0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x08, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00,
              0x2c, 0x01, 0x00, 0x01, 0x00, 0x38, 0x39, 0x61, 0x08, 0x00, 0x06, 0x00, 0x3b}),
       false},
      {"GIF frame of 65535 x 65535 with a few codes", Gif(8, 6, 0, 0, 65535, 65535, false, {0x4C, 0x01}), false},
      {"GIF frame beyond the screen, interlaced", Gif(8, 6, 1, 1, 14648, 2145, true, LongestRuns(2000)), false},
      {"GIF screen of 32767 x 1000 around one pixel", Gif(32767, 1000, 0, 0, 1, 1, false, {0x4C, 0x01}), false},
      {"GIF frame of 4000 x 4000 painted by its longest runs", Gif(1, 1, 0, 0, 4000, 4000, false, LongestRuns(60000)),
       false},
      {"GIF frame of 300 x 200 painted whole by its longest runs", Gif(300, 200, 0, 0, 300, 200, false,
                                                                       LongestRuns(60000)),
       true},
      {"run-length BMP of 5000 x 5000 that ends at once", Bmp(5000, 5000, 1, {0, 1}), false},
      {"run-length BMP of 5000 x 5000 of one run", Bmp(5000, 5000, 1, {255, 1, 0, 1}), false},
      {"uncompressed BMP of 5000 x 5000 with part of a row", Bmp(5000, 5000, 0, std::vector<std::uint8_t>(600, 1)),
       false},
      {"PNG claiming 5000 x 5000", PngClaiming(5000, 5000), false},
      {"PNG claiming 30000 x 1000", PngClaiming(30000, 1000), false},
      {"JPEG claiming 5000 x 5000", JpegClaiming(5000, 5000), false},
      {"JPEG claiming 32767 x 1000", JpegClaiming(32767, 1000), false},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.file.size(), 1024u) << c.name;
    Result header = Result::kOk, decoded = Result::kOk;
    ImageInfo info;
    const long long peak = PeakAllocation([&] {
      ImageInfo headerInfo;
      header = imgrex::ReadInfo(c.file.data(), c.file.size(), headerInfo);
      std::vector<std::uint32_t> pixels;
      decoded = imgrex::Decode(c.file.data(), c.file.size(), info, pixels);
    });
    EXPECT_LE(peak, kBudget) << c.name;
    EXPECT_EQ(c.decodes, decoded == Result::kOk) << c.name << ": " << int(decoded);
    if (!c.decodes) {
      // Refused at its header already: nothing is allocated for a picture that cannot come.
      EXPECT_NE(Result::kOk, header) << c.name;
    }
  }
}

// The program's own PNG reader (textures, pictures, menu images) reads from a file: the same
// claims cost it no more.
TEST(HostileImages, ThePngImportCostsInProportionToItsFile) {
  const std::string path = ::testing::TempDir() + "hostile.png";
  for (const auto& size : {std::make_pair(5000, 5000), std::make_pair(30000, 1000)}) {
    ASSERT_TRUE(fixtures::WriteBytes(path, PngClaiming(size.first, size.second)));
    HRESULT loaded = 0;
    const long long peak = PeakAllocation([&] {
      Bitmap32 bitmap;
      loaded = LoadPng(&bitmap, path.c_str());
    });
    EXPECT_LE(peak, kBudget) << size.first << " x " << size.second;
    EXPECT_NE(HRESULT(0), loaded);
  }
  std::remove(path.c_str());
}

// ---- Files of some size whose data cannot give what they claim ----

void BigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// A PNG chunk with its length and check sum.
std::vector<std::uint8_t> PngChunk(const char* type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> chunk;
  BigEndian(chunk, std::uint32_t(data.size()), 4);
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  BigEndian(chunk, std::uint32_t(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4))), 4);
  return chunk;
}

// A 1 x 1 PNG with compressed text chunks before its picture data, each of which inflates to
// just under the library's default limit for one chunk: "zTXt" or the international "iTXt".
std::vector<std::uint8_t> PngWithText(const std::vector<const char*>& types) {
  std::vector<std::uint8_t> text(7900000, 'a');
  uLongf packedSize = compressBound(uLong(text.size()));
  std::vector<std::uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, text.data(), uLong(text.size()), 9);
  packed.resize(packedSize);
  std::vector<std::uint8_t> png = fixtures::MakePngRgba(1, 1, {0xFF336699u}, false);
  std::vector<std::uint8_t> chunks;
  for (const char* type : types) {
    std::vector<std::uint8_t> data = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    if (std::strcmp(type, "iTXt") == 0) data.insert(data.end(), {1, 0, 0, 0});  // compressed, no language
    else data.push_back(0);
    data.insert(data.end(), packed.begin(), packed.end());
    const std::vector<std::uint8_t> chunk = PngChunk(type, data);
    chunks.insert(chunks.end(), chunk.begin(), chunk.end());
  }
  png.insert(png.begin() + 33, chunks.begin(), chunks.end());  // after the signature and header
  return png;
}

void JpegSegment(std::vector<std::uint8_t>& out, int marker, const std::vector<std::uint8_t>& data) {
  out.insert(out.end(), {0xFF, std::uint8_t(marker)});
  BigEndian(out, std::uint32_t(data.size() + 2), 2);
  out.insert(out.end(), data.begin(), data.end());
}

// The start of a JPEG up to its tables: one quantisation table, and Huffman tables of one code
// each, the bit 0 (a difference of 0 for the DC table, the end of the block for the AC table),
// so that zero bits paint grey blocks. components: sampling factors (0xHV) of each.
std::vector<std::uint8_t> JpegStart(int marker, int width, int height, const std::vector<int>& components) {
  std::vector<std::uint8_t> jpeg = {0xFF, 0xD8};
  std::vector<std::uint8_t> table = {0};
  table.resize(65, 1);
  JpegSegment(jpeg, 0xDB, table);
  std::vector<std::uint8_t> frame = {8};
  BigEndian(frame, std::uint32_t(height), 2);
  BigEndian(frame, std::uint32_t(width), 2);
  frame.push_back(std::uint8_t(components.size()));
  for (std::size_t c = 0; c < components.size(); ++c) frame.insert(frame.end(), {std::uint8_t(c + 1), std::uint8_t(components[c]), 0});
  JpegSegment(jpeg, marker, frame);
  for (int tableClass : {0x00, 0x10}) {
    std::vector<std::uint8_t> huffman = {std::uint8_t(tableClass), 1};
    huffman.resize(17, 0);
    huffman.push_back(0);
    JpegSegment(jpeg, 0xC4, huffman);
  }
  return jpeg;
}

// A scan header naming the given components (numbered from 1) and spectral band, and its data
// bytes.
struct JpegScanOf {
  std::vector<int> components;
  int first, last;
  std::size_t dataBytes;
};
void JpegScan(std::vector<std::uint8_t>& jpeg, const JpegScanOf& scan) {
  std::vector<std::uint8_t> header = {std::uint8_t(scan.components.size())};
  for (int c : scan.components) header.insert(header.end(), {std::uint8_t(c), 0});
  header.insert(header.end(), {std::uint8_t(scan.first), std::uint8_t(scan.last), 0});
  JpegSegment(jpeg, 0xDA, header);
  jpeg.resize(jpeg.size() + scan.dataBytes, 0);
}

// A scan of the first `components` components.
void JpegScan(std::vector<std::uint8_t>& jpeg, int components, int first, int last, std::size_t dataBytes) {
  JpegScanOf scan{{}, first, last, dataBytes};
  for (int c = 1; c <= components; ++c) scan.components.push_back(c);
  JpegScan(jpeg, scan);
}

// A JPEG of these components (sampling factors 0xHV) and scans, each of zero data bytes: a
// sequential scan's block then takes two bits, a progressive scan's one.
std::vector<std::uint8_t> JpegOfScans(int marker, int width, int height, const std::vector<int>& sampling,
                                      const std::vector<JpegScanOf>& scans) {
  std::vector<std::uint8_t> jpeg = JpegStart(marker, width, height, sampling);
  for (const JpegScanOf& scan : scans) JpegScan(jpeg, scan);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// A progressive colour JPEG whose luminance has a DC scan of 8 bytes and whose colour
// components have `scans` scans each of the whole AC band, of `bytes` bytes each.
std::vector<std::uint8_t> JpegOfSmallScans(int side, int scans, std::size_t bytes) {
  std::vector<JpegScanOf> all = {{{1}, 0, 0, 8}};
  for (int c : {2, 3})
    for (int i = 0; i < scans; ++i) all.push_back({{c}, 1, 63, bytes});
  return JpegOfScans(0xC2, side, side, {0x44, 0x11, 0x11}, all);
}

// A progressive grey JPEG: a DC scan of dcBytes zero bytes (one bit paints a block), then
// repeats scans of the whole AC band with two data bytes each, the same scan again and again.
std::vector<std::uint8_t> JpegRepeatingScans(int width, int height, std::size_t dcBytes, int repeats) {
  std::vector<std::uint8_t> jpeg = JpegStart(0xC2, width, height, {0x11});
  JpegScan(jpeg, 1, 0, 0, dcBytes);
  for (int i = 0; i < repeats; ++i) JpegScan(jpeg, 1, 1, 63, 2);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// A baseline colour JPEG of 1000 bytes whose luminance is sampled four times as finely as its
// colour across and twice down; its one scan holds two data bytes, and the rest is padding: zero bytes after
// its end, fill bytes before its end marker, or zero bytes between two segments.
enum class Padding { kAfterEnd, kFillBytes, kBetweenSegments };
std::vector<std::uint8_t> JpegPadded(int width, int height, Padding padding) {
  std::vector<std::uint8_t> jpeg = JpegStart(0xC0, width, height, {0x42, 0x11, 0x11});
  JpegScan(jpeg, 3, 0, 63, 2);
  const std::size_t room = 1000 - jpeg.size() - 2 - (padding == Padding::kBetweenSegments ? 4 : 0);
  switch (padding) {
    case Padding::kAfterEnd:
      jpeg.insert(jpeg.end(), {0xFF, 0xD9});
      jpeg.resize(1000, 0);
      break;
    case Padding::kFillBytes:
      jpeg.resize(jpeg.size() + room, 0xFF);
      jpeg.push_back(0xD9);
      break;
    case Padding::kBetweenSegments:
      JpegSegment(jpeg, 0xFE, {});
      jpeg.resize(jpeg.size() + room, 0);
      jpeg.insert(jpeg.end(), {0xFF, 0xD9});
      break;
  }
  return jpeg;
}

// A progressive colour JPEG of the given sampling (0xHV each): one interleaved DC scan of
// dcBytes, then `empty` scans of no data: the AC bands of each component in turn, and every
// fourth an interleaved DC scan again.
std::vector<std::uint8_t> JpegOfEmptyScans(int side, const std::vector<int>& sampling, std::size_t dcBytes,
                                           int empty) {
  std::vector<JpegScanOf> scans;
  JpegScanOf dc{{}, 0, 0, dcBytes};
  for (std::size_t c = 1; c <= sampling.size(); ++c) dc.components.push_back(int(c));
  scans.push_back(dc);
  dc.dataBytes = 0;
  for (int i = 0; i < empty; ++i) {
    if (i % 4 == 3) scans.push_back(dc);
    else scans.push_back({{1 + i % int(sampling.size())}, 1, 63, 0});
  }
  return JpegOfScans(0xC2, side, side, sampling, scans);
}

// A JPEG written by the library from a picture like a photograph (smooth shades under fine
// noise), or of one colour: luminance sampled 1 x 1 (every component alike) or 2 x 2.
std::vector<std::uint8_t> JpegWritten(int width, int height, int lumaSampling, bool progressive, bool photo) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = lumaSampling;
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(std::size_t(width) * 3);
  std::uint32_t noise = 12345;
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = int(cinfo.next_scanline);
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int grain = photo ? int((noise >> 16) % 24) - 12 : 0;
      const double u = double(x) / width, v = double(y) / height;
      const int shades[3] = {int(200 * u + 30 * std::sin(9 * v)), int(160 * v + 40 * std::cos(7 * u)), int(120 + 90 * u * v)};
      for (int c = 0; c < 3; ++c)
        row[std::size_t(x) * 3 + std::size_t(c)] =
            std::uint8_t(std::clamp(photo ? shades[c] + grain : 0x66, 0, 255));
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&cinfo, &pointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes(out, out + outSize);
  std::free(out);
  return bytes;
}

// A GIF of one pixel at the corner of its screen, with bytes that paint nothing: a comment of
// `comment` bytes before the image, `after` bytes after the trailer; and `frames` more frames of
// 300 x 200 painted by their longest runs.
std::vector<std::uint8_t> GifAroundOnePixel(int side, std::size_t comment, std::size_t after, int frames = 0) {
  std::vector<std::uint8_t> gif = Gif(side, side, 0, 0, 1, 1, false, {0x4C, 0x01});
  std::vector<std::uint8_t> extension = {0x21, 0xFE};
  for (std::size_t at = 0; at < comment; at += 255) {
    const std::size_t length = std::min<std::size_t>(255, comment - at);
    extension.push_back(std::uint8_t(length));
    extension.resize(extension.size() + length, 'c');
  }
  extension.push_back(0);
  if (comment) gif.insert(gif.begin() + 13, extension.begin(), extension.end());
  for (int i = 0; i < frames; ++i) {
    const std::vector<std::uint8_t> frame = Gif(300, 200, 0, 0, 300, 200, false, LongestRuns(60000));
    gif.insert(gif.end() - 1, frame.begin() + 13, frame.end() - 1);  // its image, before the trailer
  }
  gif.resize(gif.size() + after, 0);
  return gif;
}

// A run-length BMP whose data `data` begins `gap` bytes after its headers.
std::vector<std::uint8_t> BmpAfterGap(int width, int height, std::size_t gap, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> bmp = Bmp(width, height, 1, {});
  const std::uint32_t offset = std::uint32_t(bmp.size() + gap);
  for (int i = 0; i < 4; ++i) bmp[std::size_t(10 + i)] = std::uint8_t(offset >> (8 * i));
  bmp.resize(offset, 0);
  bmp.insert(bmp.end(), data.begin(), data.end());
  return bmp;
}

// Every reader that takes the file: the importer from memory, the template engine's picture
// loader from a file (a PNG or JPEG), and for a PNG the program's own reader from a file. Each decodes it or
// refuses it holding no more than its picture and 16 MB beside it, and no case more than 32 MB.
TEST(HostileImages, LargerFilesCostInProportionToThePicturesTheirDataGives) {
  constexpr long long kBeyondPicture = 16ll * 1024 * 1024, kMostAnyCase = 32ll * 1024 * 1024;
  const struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    bool decodes;
    // Refused before a pixel is allocated (else refused while decoding, or decoded).
    bool refusedAtHeader;
  } cases[] = {
      {"PNG of 1 x 1 with 12 compressed text chunks", PngWithText(std::vector<const char*>(12, "zTXt")), true, false},
      {"PNG of 1 x 1 with 3 compressed text chunks of both kinds", PngWithText({"zTXt", "iTXt", "iTXt"}), true, false},
      {"JPEG of 2400 x 2400 in 1000 repeated scans", JpegRepeatingScans(2400, 2400, 0, 1000), false, true},
      // Enough zero bits to paint its canvas, then thousands of scans over it.
      {"JPEG of 2048 x 2048 painted, then 5500 repeated scans", JpegRepeatingScans(2048, 2048, 8192, 5500), false,
       false},
      {"JPEG of 2048 x 2048 painted, then 20 repeated scans", JpegRepeatingScans(2048, 2048, 8192, 20), true, false},
      {"JPEG of 1000 bytes claiming 1800 x 1800, zeros after its end", JpegPadded(1800, 1800, Padding::kAfterEnd),
       false, true},
      {"JPEG of 1000 bytes claiming 1800 x 1800, fill bytes", JpegPadded(1800, 1800, Padding::kFillBytes), false, true},
      {"JPEG of 1000 bytes claiming 1800 x 1800, zeros between segments",
       JpegPadded(1800, 1800, Padding::kBetweenSegments), false, true},
      // Luminance sampled 4 x 4 to each colour component's 1 x 1: a bit of colour data paints
      // a colour block of 32 x 32 pixels, but no luminance.
      {"JPEG of 4096 x 4096 with one colour component's scan of 4 KB, no luminance scan",
       JpegOfScans(0xC0, 4096, 4096, {0x44, 0x11, 0x11}, {{{2}, 0, 63, 4096}}), false, true},
      {"JPEG of 4096 x 4096 with an empty luminance scan and 4 KB of colour",
       JpegOfScans(0xC0, 4096, 4096, {0x44, 0x11, 0x11}, {{{1}, 0, 63, 0}, {{2}, 0, 63, 2048}, {{3}, 0, 63, 2048}}),
       false, true},
      {"JPEG of 4096 x 4096 sampled 2 x 2, 8 KB of colour in an interleaved scan",
       JpegOfScans(0xC0, 4096, 4096, {0x22, 0x11, 0x11}, {{{2, 3}, 0, 63, 8192}}), false, true},
      {"progressive JPEG of 4096 x 4096, the colour's DC in 4 KB, no luminance scan",
       JpegOfScans(0xC2, 4096, 4096, {0x44, 0x11, 0x11}, {{{2, 3}, 0, 0, 4096}}), false, true},
      {"progressive JPEG of 4096 x 4096, 8 bytes of luminance, 60 colour scans of 64 bytes",
       JpegOfSmallScans(4096, 30, 64), false, true},
      // A scan that carries several components pays for each only its share (in proportion to
      // the blocks each has in a unit of the scan): each of these is sized for its scans' data
      // given whole to every component it carries.
      {"progressive 4:4:4 JPEG of 5790 x 5790, its DC in one interleaved scan of 64 KB, 95 empty scans",
       JpegOfEmptyScans(5790, {0x11, 0x11, 0x11}, 65536, 95), false, true},
      {"progressive 4:4:4 JPEG of 2048 x 2048, its DC in one interleaved scan of 8 KB, 95 empty scans",
       JpegOfEmptyScans(2048, {0x11, 0x11, 0x11}, 8192, 95), false, true},
      {"progressive 4:2:0 JPEG of 2048 x 2048, its DC in one interleaved scan of 8 KB, 60 empty scans",
       JpegOfEmptyScans(2048, {0x22, 0x11, 0x11}, 8192, 60), false, true},
      {"baseline 4:4:4 JPEG of 2048 x 2048, one interleaved scan of 8 KB",
       JpegOfScans(0xC0, 2048, 2048, {0x11, 0x11, 0x11}, {{{1, 2, 3}, 0, 63, 8192}}), false, true},
      {"baseline 4:2:0 JPEG of 2048 x 2048, one interleaved scan of 8 KB",
       JpegOfScans(0xC0, 2048, 2048, {0x22, 0x11, 0x11}, {{{1, 2, 3}, 0, 63, 8192}}), false, true},
      {"baseline four-component JPEG of 2048 x 2048, one interleaved scan of 8 KB",
       JpegOfScans(0xC0, 2048, 2048, {0x11, 0x11, 0x11, 0x11}, {{{1, 2, 3, 4}, 0, 63, 8192}}), false, true},
      {"progressive 4:4:4 JPEG of 2048 x 2048, the luminance's DC whole, the colour's in one scan of 8 KB",
       JpegOfScans(0xC2, 2048, 2048, {0x11, 0x11, 0x11}, {{{1}, 0, 0, 8192}, {{2, 3}, 0, 0, 8192}}), false, true},
      // The same layouts with the data their blocks need decode.
      {"progressive 4:4:4 JPEG of 1024 x 1024, its DC in one interleaved scan of 6 KB, 95 empty scans",
       JpegOfEmptyScans(1024, {0x11, 0x11, 0x11}, 6144, 95), true, false},
      {"progressive 4:2:0 JPEG of 1024 x 1024, its DC in one interleaved scan of 3 KB, 60 empty scans",
       JpegOfEmptyScans(1024, {0x22, 0x11, 0x11}, 3072, 60), true, false},
      {"baseline 4:4:4 JPEG of 2048 x 2048, one interleaved scan of 24 KB",
       JpegOfScans(0xC0, 2048, 2048, {0x11, 0x11, 0x11}, {{{1, 2, 3}, 0, 63, 24576}}), true, false},
      {"baseline 4:2:0 JPEG of 2048 x 2048, one interleaved scan of 12 KB",
       JpegOfScans(0xC0, 2048, 2048, {0x22, 0x11, 0x11}, {{{1, 2, 3}, 0, 63, 12288}}), true, false},
      {"baseline 4:4:4 JPEG of 1024 x 1024, a scan of 2 KB for each component",
       JpegOfScans(0xC0, 1024, 1024, {0x11, 0x11, 0x11}, {{{1}, 0, 63, 2048}, {{2}, 0, 63, 2048}, {{3}, 0, 63, 2048}}),
       true, false},
      {"baseline 4:4:4 JPEG of 1024 x 1024, a scan of 2 KB for two components, 700 bytes for the third",
       JpegOfScans(0xC0, 1024, 1024, {0x11, 0x11, 0x11}, {{{1}, 0, 63, 2048}, {{2}, 0, 63, 2048}, {{3}, 0, 63, 700}}),
       false, true},
      {"progressive 4:4:4 JPEG of 1024 x 1024 of one colour", JpegWritten(1024, 1024, 1, true, false), true, false},
      {"progressive 4:4:4 JPEG of a photograph", JpegWritten(1536, 1024, 1, true, true), true, false},
      // Only the bytes of the picture pay for a clear screen or a run-length picture's skipped
      // pixels: not a comment, a gap before the data, or what follows the end.
      {"GIF of 5790 x 5790 around one pixel, a comment of 32 KB", GifAroundOnePixel(5790, 32768, 0), false, true},
      {"GIF of 5790 x 5790 around one pixel, 32 KB after its trailer", GifAroundOnePixel(5790, 0, 32768), false, true},
      {"GIF of 1000 x 1000 whose first frame is one pixel, then three frames",
       GifAroundOnePixel(1000, 0, 0, 3), true, false},
      {"run-length BMP of 5790 x 5790 that ends at once, 32 KB after its headers",
       BmpAfterGap(5790, 5790, 32768, {0, 1}), false, true},
      {"run-length BMP of 5790 x 5790 that ends at once, then 32 KB", Bmp(5790, 5790, 1, [] {
         std::vector<std::uint8_t> data = {0, 1};
         data.resize(32768, 0);
         return data;
       }()), false, true},
      // Pictures of one colour are small for their size, and decode.
      {"JPEG of 2048 x 2048 of one colour", fixtures::MakeJpegSolid(2048, 2048, 0x3366CC), true, false},
      {"progressive JPEG of 2048 x 2048 of one colour", fixtures::MakeJpegSolid(2048, 2048, 0x3366CC, true), true,
       false},
      {"grey JPEG of 2048 x 2048 painted by two bits a block",
       JpegOfScans(0xC0, 2048, 2048, {0x11}, {{{1}, 0, 63, 16384}}), true, false},
  };
  const std::string path = ::testing::TempDir() + "hostile-picture";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageInfo info;
    EXPECT_EQ(!c.refusedAtHeader, Result::kOk == imgrex::ReadInfo(c.file.data(), c.file.size(), info));
    const long long budget =
        std::min((c.refusedAtHeader ? 0 : 4ll * info.width * info.height) + kBeyondPicture, kMostAnyCase);

    Result decoded = Result::kOk;
    long long peak = PeakAllocation([&] {
      std::vector<std::uint32_t> pixels;
      decoded = imgrex::Decode(c.file.data(), c.file.size(), info, pixels);
    });
    EXPECT_LE(peak, budget) << "importer";
    EXPECT_EQ(c.decodes, decoded == Result::kOk) << "importer: " << int(decoded);

    ASSERT_TRUE(fixtures::WriteBytes(path, c.file));
    bool loaded = false;
    peak = PeakAllocation([&] {
      stylekit::Picture texture;
      loaded = stylekit::LoadPicture(path, &texture);
    });
    EXPECT_LE(peak, budget) << "template pictures";
    // (which read PNG and JPEG alone)
    const bool templateFormat = info.format == imgrex::Format::kPng || info.format == imgrex::Format::kJpeg;
    EXPECT_EQ(c.decodes && templateFormat, loaded) << "template pictures";

    if (info.format == imgrex::Format::kPng) {
      HRESULT result = 0;
      peak = PeakAllocation([&] {
        Bitmap32 bitmap;
        result = LoadPng(&bitmap, path.c_str());
      });
      EXPECT_LE(peak, budget) << "PNG reader";
      EXPECT_EQ(c.decodes, result == HRESULT(0)) << "PNG reader: " << result;
    }
  }
  std::remove(path.c_str());
}

}  // namespace
