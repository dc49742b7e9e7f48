#include "bitmap/ImageHeader.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace {

// A walk through a file's blocks gives up after this many: the file is left to the full reader
// (which reads the whole file anyway) rather than stepped through a byte at a time.
constexpr int kMaxSteps = 1 << 16;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
int BigEndian16(const std::uint8_t* p) { return p[0] << 8 | p[1]; }
int LittleEndian16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

ImageHeaderSize Sized(ImageHeaderFormat format, long long width, long long height) {
  ImageHeaderSize result;
  result.format = format;
  if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF) {
    result.valid = true;
    result.width = int(width);
    result.height = int(height);
  }
  return result;
}

ImageHeaderSize Invalid(ImageHeaderFormat format) {
  ImageHeaderSize result;
  result.format = format;
  return result;
}

// The IHDR chunk, which must come first, with what the PNG reader checks of it.
ImageHeaderSize ReadPng(ImageHeaderSource& source) {
  std::uint8_t chunk[8 + 4 + 4 + 13 + 4];
  if (!source.Read(0, chunk, sizeof chunk)) return Invalid(ImageHeaderFormat::kPng);
  const std::uint8_t* ihdr = chunk + 8;
  if (BigEndian32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return Invalid(ImageHeaderFormat::kPng);
  const std::uint8_t* fields = ihdr + 8;
  if (crc32(0, ihdr + 4, 4 + 13) != BigEndian32(fields + 13)) return Invalid(ImageHeaderFormat::kPng);
  const std::uint32_t width = BigEndian32(fields), height = BigEndian32(fields + 4);
  const int depth = fields[8], colourType = fields[9];
  const bool depthFits = colourType == 0   ? (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)
                         : colourType == 3 ? (depth == 1 || depth == 2 || depth == 4 || depth == 8)
                         : (colourType == 2 || colourType == 4 || colourType == 6) && (depth == 8 || depth == 16);
  if (!depthFits || fields[10] != 0 || fields[11] != 0 || fields[12] > 1) return Invalid(ImageHeaderFormat::kPng);
  return Sized(ImageHeaderFormat::kPng, width, height);
}

// The canvas the GIF decoder makes: the logical screen, grown to hold the first image.
ImageHeaderSize ReadGif(ImageHeaderSource& source) {
  std::uint8_t screen[13];
  if (!source.Read(0, screen, sizeof screen)) return Invalid(ImageHeaderFormat::kGif);
  const int screenWidth = LittleEndian16(screen + 6), screenHeight = LittleEndian16(screen + 8);
  std::uint64_t at = sizeof screen;
  if (screen[10] & 0x80) at += 3 * (std::uint64_t(2) << (screen[10] & 7));
  for (int step = 0; step < kMaxSteps; ++step) {
    std::uint8_t block[2];
    if (!source.Read(at, block, 1)) return Invalid(ImageHeaderFormat::kGif);
    if (block[0] == 0x2C) {
      std::uint8_t descriptor[9];
      if (!source.Read(at + 1, descriptor, sizeof descriptor)) return Invalid(ImageHeaderFormat::kGif);
      const int left = LittleEndian16(descriptor), top = LittleEndian16(descriptor + 2);
      const int width = LittleEndian16(descriptor + 4), height = LittleEndian16(descriptor + 6);
      // The decoder needs the image's own colour table whole before it answers.
      if (descriptor[8] & 0x80) {
        const std::uint64_t tableEnd = at + 1 + sizeof descriptor + 3 * (std::uint64_t(2) << (descriptor[8] & 7));
        std::uint8_t last;
        if (!source.Read(tableEnd - 1, &last, 1)) return Invalid(ImageHeaderFormat::kGif);
      }
      return Sized(ImageHeaderFormat::kGif, std::max(screenWidth, left + width), std::max(screenHeight, top + height));
    }
    if (block[0] != 0x21 || !source.Read(at + 1, block + 1, 1)) return Invalid(ImageHeaderFormat::kGif);
    // An extension: its label, then sub-blocks up to an empty one.
    at += 2;
    for (;; ++step) {
      if (step >= kMaxSteps) return ImageHeaderSize{};
      std::uint8_t length;
      if (!source.Read(at, &length, 1)) return Invalid(ImageHeaderFormat::kGif);
      at += 1 + std::uint64_t(length);
      if (length == 0) break;
    }
  }
  return ImageHeaderSize{};
}

// The first frame header (SOF0 to SOF15, not DHT, JPG or DAC), with the markers before it walked
// as the JPEG reader walks them: bytes other than a marker are skipped, as is 0xFF fill.
ImageHeaderSize ReadJpeg(ImageHeaderSource& source) {
  std::uint64_t at = 2;
  std::uint8_t window[256];
  for (int step = 0; step < kMaxSteps; ++step) {
    // The next marker: a 0xFF that a byte other than 0x00 or 0xFF follows.
    int marker = -1;
    while (marker < 0) {
      if (++step >= kMaxSteps) return ImageHeaderSize{};
      const std::size_t count = source.ReadSome(at, window, sizeof window);
      if (count < 2) return Invalid(ImageHeaderFormat::kJpeg);
      std::size_t i = 0;
      for (; i + 1 < count; ++i) {
        if (window[i] != 0xFF || window[i + 1] == 0xFF || window[i + 1] == 0x00) continue;
        marker = window[i + 1];
        break;
      }
      at += marker < 0 ? i : i + 2;
    }
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return Invalid(ImageHeaderFormat::kJpeg);
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
    std::uint8_t length[2];
    if (!source.Read(at, length, 2)) return Invalid(ImageHeaderFormat::kJpeg);
    const int size = BigEndian16(length);
    if (size < 2) return Invalid(ImageHeaderFormat::kJpeg);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      std::uint8_t header[6];
      if (size < 8 || !source.Read(at + 2, header, sizeof header)) return Invalid(ImageHeaderFormat::kJpeg);
      const int components = header[5];
      if (components == 0 || size != 8 + 3 * components) return Invalid(ImageHeaderFormat::kJpeg);
      return Sized(ImageHeaderFormat::kJpeg, BigEndian16(header + 3), BigEndian16(header + 1));
    }
    at += std::uint64_t(size);
  }
  return ImageHeaderSize{};
}

class MemorySource : public ImageHeaderSource {
public:
  MemorySource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0) {}
  std::size_t ReadSome(std::uint64_t offset, void* out, std::size_t count) override {
    if (offset >= m_size) return 0;
    count = std::size_t(std::min<std::uint64_t>(count, m_size - offset));
    std::memcpy(out, m_data + offset, count);
    return count;
  }

private:
  const std::uint8_t* m_data;
  std::size_t m_size;
};

// Reads a file through a window of its own: a header's few reads cost one or two system calls,
// and the stream keeps no buffer of its own.
class FileSource : public ImageHeaderSource {
public:
  explicit FileSource(std::FILE* file) : m_file(file) {
    if (m_file) std::setvbuf(m_file, nullptr, _IONBF, 0);
  }
  std::size_t ReadSome(std::uint64_t offset, void* out, std::size_t count) override {
    if (!m_file) return 0;
    count = std::min(count, sizeof m_window);
    // Read again from the offset unless the window holds all that is asked, or all the file
    // has from there (it was read to the file's end).
    const bool inside = m_loaded && offset >= m_start && offset - m_start <= m_filled;
    if (!inside || (count > m_filled - (offset - m_start) && m_filled == sizeof m_window)) {
      if (offset > std::uint64_t(0x7FFFFFFF) || std::fseek(m_file, long(offset), SEEK_SET) != 0) return 0;
      m_start = offset;
      m_filled = std::fread(m_window, 1, sizeof m_window, m_file);
      m_loaded = true;
    }
    const std::size_t start = std::size_t(offset - m_start);
    count = std::min(count, m_filled - start);
    std::memcpy(out, m_window + start, count);
    return count;
  }

private:
  std::FILE* m_file;
  bool m_loaded = false;
  std::uint64_t m_start = 0;
  std::size_t m_filled = 0;
  std::uint8_t m_window[4096];
};

}  // namespace

ImageHeaderSize ReadImageHeaderSize(ImageHeaderSource& source) {
  std::uint8_t start[8];
  if (source.Read(0, start, 8) && std::memcmp(start, "\x89PNG\r\n\x1a\n", 8) == 0) return ReadPng(source);
  if (source.Read(0, start, 6) && (std::memcmp(start, "GIF87a", 6) == 0 || std::memcmp(start, "GIF89a", 6) == 0))
    return ReadGif(source);
  if (source.Read(0, start, 3) && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) return ReadJpeg(source);
  return ImageHeaderSize{};
}

ImageHeaderSize ReadImageHeaderSize(const std::uint8_t* data, std::size_t size) {
  MemorySource source(data, size);
  return ReadImageHeaderSize(source);
}

ImageHeaderSize ReadImageHeaderSize(std::FILE* file) {
  FileSource source(file);
  return ReadImageHeaderSize(source);
}
