/*
 * Produces the bytes of small image files for tests, from specs or pixel lists. GIF and BMP are
 * laid out field by field here, which gives control over table placement, interlacing, row order
 * and masks. PNG and JPEG go through the library writers into a scratch file, which is then read
 * back into a vector. Those two makers return an empty vector on failure, so a caller should check
 * for that before relying on the bytes.
 */
#include "tests/imgrex/ImageFixtures.h"

#include "bitmap/ImageLibraryWrappers.h"
#include "tests/ScratchFile.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace fixtures {

namespace {
// GIF and BMP both store numbers low byte first, so 0x1234 goes out as 34 12. Bits above the low
// sixteen are dropped.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A plain LZW encoder with a growing code size and a reset when the table is full.
std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& indices, int minimumCodeSize) {
  std::vector<std::uint8_t> out;
  std::uint32_t buffer = 0;
  int bits = 0;
  // Codes are packed from the lowest bit up. At most 7 bits wait from the call before and a code
  // has at most 12, so the 32-bit buffer cannot overflow.
  const auto emit = [&](int code, int size) {
    buffer |= std::uint32_t(code) << bits;
    bits += size;
    while (bits >= 8) {
      out.push_back(std::uint8_t(buffer));
      buffer >>= 8;
      bits -= 8;
    }
  };
  // The codes below clear stand for single indices, clear itself resets the table, clear + 1 ends
  // the data and clear + 2 is the first free code. For a minimum size of 2 these are 4, 5 and 6,
  // sent in 3 bits at first.
  const int clear = 1 << minimumCodeSize;
  // Maps a known string's code and the index after it to the code of the longer string. Indices 0,
  // 0, 0 at minimum size 2 send 4, then 0 while code 6 is made for the pair, then 6 and the end
  // code 5.
  std::map<std::pair<int, int>, int> table;
  int size = minimumCodeSize + 1, next = clear + 2;
  emit(clear, size);
  int prefix = -1;
  for (std::uint8_t index : indices) {
    if (prefix < 0) {
      prefix = index;
      continue;
    }
    const auto found = table.find({prefix, index});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    emit(prefix, size);
    if (next < 4096) {
      table[{prefix, index}] = next++;
      // The decoder adds each entry one code later than the encoder, so the width grows one entry
      // late too. At 3 bits, making code 7 leaves next at 8 and the width alone; making code 8
      // raises it to 4 bits.
      if (next > (1 << size) && size < 12) ++size;
    } else {
      // The reset goes out at the old width, because the decoder goes back to the short width only
      // after reading it. The pair at hand gets no code, and its last index starts the next
      // string.
      emit(clear, size);
      table.clear();
      size = minimumCodeSize + 1;
      next = clear + 2;
    }
    prefix = index;
  }
  // The last string is still pending when the indices run out. With no indices at all prefix stays
  // -1, and the stream is just the clear and end codes.
  if (prefix >= 0) emit(prefix, size);
  emit(clear + 1, size);
  if (bits) out.push_back(std::uint8_t(buffer));
  return out;
}

std::vector<std::uint8_t> ReadFile(std::FILE* file) {
  std::vector<std::uint8_t> bytes;
  // A writer leaves the position behind its last byte, so reading has to start over from the
  // front. The file stays open and remains the caller's to close.
  std::rewind(file);
  // An int keeps the byte 0xFF apart from EOF; a char might take one for the other and stop early.
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(std::uint8_t(c));
  return bytes;
}
// The PNG file the writer makes of image; empty when it fails.
std::vector<std::uint8_t> EncodePng(const BwPngImage& image) {
  test_support::ScratchFile file;
  if (!file.get()) return {};
  std::vector<std::uint8_t> bytes;
  if (BwPngWrite(file.get(), &image) == 0) bytes = ReadFile(file.get());
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> MakeGif(const GifSpec& desc) {
  // Finds the smallest power of two that holds the palette: 4 colours give 2 bits, 5 give 3.
  // Unused entries are filled with black. The palette may have at most 256 colours, since the size
  // field has three bits.
  int tableBits = 1;
  while ((1u << tableBits) < desc.palette.size()) ++tableBits;
  std::vector<std::uint8_t> table;
  for (int i = 0; i < (1 << tableBits); ++i) {
    const std::uint32_t c = i < int(desc.palette.size()) ? desc.palette[std::size_t(i)] : 0;
    table.push_back(std::uint8_t(c >> 16));
    table.push_back(std::uint8_t(c >> 8));
    table.push_back(std::uint8_t(c));
  }
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, unsigned(desc.screenWidth));
  Put16(out, unsigned(desc.screenHeight));
  // The high bit announces a table and the low bits hold its size as bits less one, so 4 colours
  // give 0x81. With a local table the same value goes into the frame flags instead.
  out.push_back(desc.localTable ? 0x00 : std::uint8_t(0x80 | (tableBits - 1)));
  out.push_back(0);
  out.push_back(0);
  if (!desc.localTable) out.insert(out.end(), table.begin(), table.end());
  if (desc.transparentIndex >= 0) {
    // The graphic control block must come before the frame it applies to. Its flag byte of 1 says
    // that the transparent index counts.
    const std::uint8_t control[] = {0x21, 0xF9, 4, 1, 0, 0, std::uint8_t(desc.transparentIndex), 0};
    out.insert(out.end(), control, control + sizeof control);
  }
  out.push_back(0x2C);
  Put16(out, unsigned(desc.left));
  Put16(out, unsigned(desc.top));
  Put16(out, unsigned(desc.width));
  Put16(out, unsigned(desc.height));
  out.push_back(std::uint8_t((desc.localTable ? 0x80 | (tableBits - 1) : 0) | (desc.interlaced ? 0x40 : 0)));
  if (desc.localTable) out.insert(out.end(), table.begin(), table.end());
  std::vector<std::uint8_t> order = desc.indices;
  if (desc.interlaced) {
    order.clear();
    // Interlaced rows are stored in four passes. For a height of 3 the first pass takes row 0, the
    // second none, the third row 2 and the last row 1.
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < desc.height; y += step[pass])
        order.insert(order.end(), desc.indices.begin() + y * desc.width, desc.indices.begin() + (y + 1) * desc.width);
  }
  // GIF needs a minimum code size of at least 2, even for a table of two colours.
  const int minimumCodeSize = tableBits < 2 ? 2 : tableBits;
  out.push_back(std::uint8_t(minimumCodeSize));
  const std::vector<std::uint8_t> codes = Lzw(order, minimumCodeSize);
  // Code data is cut into blocks of up to 255 bytes, each behind its length byte. The zero pushed
  // after the loop ends the chain.
  for (std::size_t i = 0; i < codes.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, codes.size() - i);
    out.push_back(std::uint8_t(n));
    out.insert(out.end(), codes.begin() + std::ptrdiff_t(i), codes.begin() + std::ptrdiff_t(i + n));
  }
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

std::vector<std::uint8_t> MakeBmp(const BmpSpec& desc) {
  const std::uint32_t headerSize = desc.bitFields ? 56 : 40;
  // Palette bytes count towards the offset only up to 8 bits, while the palette itself is written
  // at every depth. Above 8 bits it must therefore be empty, or the rows would start behind the
  // offset.
  const std::uint32_t tableBytes = desc.bitCount <= 8 ? std::uint32_t(desc.palette.size()) * 4 : 0;
  const std::uint32_t masksBytes = 0;  // inside the 56-byte header
  // Rounds each row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes with 3 of padding.
  const std::uint32_t stride = (std::uint32_t(desc.width) * std::uint32_t(desc.bitCount) + 31) / 32 * 4;
  const std::uint32_t offset = 14 + headerSize + masksBytes + tableBytes;
  std::vector<std::uint8_t> out = {'B', 'M'};
  Put32(out, offset + stride * std::uint32_t(desc.height));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, headerSize);
  Put32(out, std::uint32_t(desc.width));
  // A negative height marks rows stored from the top; the cast keeps its two's complement bits.
  Put32(out, std::uint32_t(desc.topDown ? -desc.height : desc.height));
  Put16(out, 1);
  Put16(out, unsigned(desc.bitCount));
  Put32(out, desc.bitFields ? 3 : 0);
  Put32(out, stride * std::uint32_t(desc.height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, std::uint32_t(desc.palette.size()));
  Put32(out, 0);
  if (desc.bitFields) {
    Put32(out, 0xFF0000);
    Put32(out, 0xFF00);
    Put32(out, 0xFF);
    Put32(out, 0xFF000000u);
  }
  for (std::uint32_t c : desc.palette) Put32(out, c & 0xFFFFFF);
  for (int i = 0; i < desc.height; ++i) {
    // i counts rows as stored and y counts them from the top, as in values. Stored bottom up at
    // height 2, the first row written is y = 1.
    const int y = desc.topDown ? i : desc.height - 1 - i;
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < desc.width; ++x) {
      const std::uint32_t v = desc.values[std::size_t(y * desc.width + x)];
      switch (desc.bitCount) {
        // The leftmost pixel takes the highest bits of its byte: x = 0 is shifted by 7 here, and
        // by 4 in the 4-bit case below.
        case 1: row[std::size_t(x / 8)] |= std::uint8_t((v & 1) << (7 - x % 8)); break;
        case 4: row[std::size_t(x / 2)] |= std::uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: row[std::size_t(x)] = std::uint8_t(v); break;
        case 24:
          row[std::size_t(x * 3)] = std::uint8_t(v);
          row[std::size_t(x * 3 + 1)] = std::uint8_t(v >> 8);
          row[std::size_t(x * 3 + 2)] = std::uint8_t(v >> 16);
          break;
        default:
          // Four bytes a pixel fit the stride at 32 bits. The low byte goes first, so 0x80445566
          // is stored as 66 55 44 80: blue, green, red, alpha.
          for (int k = 0; k < 4; ++k) row[std::size_t(x * 4 + k)] = std::uint8_t(v >> (8 * k));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<std::uint8_t> MakePngRgba(int width, int height, const std::vector<std::uint32_t>& argb, bool interlaced) {
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height));
  std::vector<const unsigned char*> pointers;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = argb[std::size_t(y * width + x)];
      rows[std::size_t(y)].insert(rows[std::size_t(y)].end(),
                                  {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    }
    // The pointer is taken once the row is complete, as growing it could move its bytes. rows has
    // its final size from the start and outlives the write.
    pointers.push_back(rows[std::size_t(y)].data());
  }
  BwPngImage image{};
  image.width = width;
  image.height = height;
  image.bitDepth = 8;
  image.colourType = kBwPngRgbAlpha;
  image.interlace = interlaced ? 1 : 0;
  image.compressionLevel = -1;
  image.bytesPerPixel = 4;
  image.rows = pointers.data();
  return EncodePng(image);
}

std::vector<std::uint8_t> MakePngPalette(int width, int height, const std::vector<std::uint8_t>& indices,
                                         const std::vector<std::uint32_t>& paletteArgb) {
  std::vector<const unsigned char*> pointers;
  for (int y = 0; y < height; ++y) pointers.push_back(indices.data() + y * width);
  std::vector<unsigned char> rgb, alpha;
  for (std::uint32_t c : paletteArgb) {
    // The palette goes out red first, unlike the blue-first pixels of the other makers, and alpha
    // goes into a list of its own: 0x40445566 gives 44 55 66 and 40.
    rgb.insert(rgb.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    alpha.push_back(std::uint8_t(c >> 24));
  }
  BwPngImage image{};
  image.width = width;
  image.height = height;
  image.bitDepth = 8;
  image.colourType = kBwPngPalette;
  image.compressionLevel = -1;
  image.rows = pointers.data();
  image.paletteRgb = rgb.data();
  image.paletteCount = int(paletteArgb.size());
  image.transparency = alpha.data();
  image.transparencyCount = int(alpha.size());
  return EncodePng(image);
}

std::vector<std::uint8_t> MakeJpegSolid(int width, int height, std::uint32_t rgb, bool progressive) {
  std::vector<std::uint8_t> row;
  for (int x = 0; x < width; ++x)
    row.insert(row.end(), {std::uint8_t(rgb), std::uint8_t(rgb >> 8), std::uint8_t(rgb >> 16), 0});
  // The picture has one colour, so every row pointer can refer to the same row.
  std::vector<const unsigned char*> pointers(static_cast<std::size_t>(height), row.data());
  test_support::ScratchFile file;
  if (!file.get()) return {};
  std::vector<std::uint8_t> bytes;
  if (BwJpegWrite(file.get(), width, height, pointers.data(), 95, progressive ? 1 : 0) == 0) bytes = ReadFile(file.get());
  return bytes;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened and a file without content both give an empty vector.
  if (!file) return bytes;
  bytes = ReadFile(file);
  std::fclose(file);
  return bytes;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result matters
  // too, since buffered bytes may fail to reach the disk only then.
  return std::fclose(file) == 0 && ok;
}

}  // namespace fixtures
