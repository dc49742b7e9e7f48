/*
 * Recognises a picture by its first bytes, finds its size within the importer's limits and decodes
 * it into bottom-up 32-bit words. Decode runs ReadInfo first, allocates the pixels only once the
 * size has been accepted, and then hands the same bytes to the reader for that format. An empty
 * pixel vector tells the GIF and BMP decoders to stop at the size, so the allocation in between is
 * what switches them to decoding. ReadFileBytes is a separate step that supplies the bytes.
 */
#include "components/imgrex/ImageDecoder.h"

#include "bitmap/ImageReaderLibraries.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace imgrex {

namespace {
// A file larger than this is refused before it is read.
constexpr long kMaxFileBytes = 256L * 1024 * 1024;

Result FromLibraryCode(int code) {
  switch (code) {
    case kBwImageOk: return Result::kOk;
    case kBwImageTooLarge: return Result::kTooLarge;
    case kBwImageNoMemory: return Result::kNoMemory;
    // Any code without a case of its own counts as damaged data.
    default: return Result::kBadData;
  }
}

// A size beyond the limits comes back as read, for CheckSize to refuse as too large.
Result LibrarySize(int code) { return code == kBwImageTooLarge ? Result::kOk : FromLibraryCode(code); }

// PNG and JPEG through the program's one reader of each library: rows bottom-up.
Result DecodeWithLibrary(Format format, const std::uint8_t* data, std::size_t size, const ImageInfo& info,
                         std::vector<std::uint32_t>& pixels) {
  // One pointer per row, top row first, each aimed into pixels from its end backwards. With height
  // 3, rows[0] starts at word 2 * width, so the picture lands bottom-up without a second copy.
  std::vector<unsigned int*> rows;
  try {
    rows.resize(std::size_t(info.height));
  } catch (const std::bad_alloc&) {
    return Result::kNoMemory;
  }
  for (int y = 0; y < info.height; ++y)
    rows[std::size_t(y)] = pixels.data() + std::size_t(info.height - 1 - y) * std::size_t(info.width);
  const BwImageSource source = {data, size, nullptr};
  const int code = format == Format::kPng
                       ? BwPngReadPixels(&source, kMaxSide, kMaxPixels, 0, rows.data(), info.width, info.height)
                       : BwJpegReadPixels(&source, kMaxSide, kMaxPixels, rows.data(), info.width, info.height);
  return FromLibraryCode(code);
}

// Decode calls this after CheckSize has passed, so the product is at most 2^25 words. Running out
// of memory becomes false instead of an exception.
bool Allocate(std::vector<std::uint32_t>& pixels, int width, int height) {
  try {
    pixels.assign(std::size_t(width) * std::size_t(height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
}  // namespace

// Each test checks the length before it looks at the bytes, so short or empty input falls through
// to kUnknown.
Format DetectFormat(const std::uint8_t* data, std::size_t size) {
  if (!data) return Format::kUnknown;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) return Format::kGif;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::kPng;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Format::kJpeg;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return Format::kBmp;
  return Format::kUnknown;
}

Result ReadInfo(const std::uint8_t* data, std::size_t size, ImageInfo& info) {
  // Clears what an earlier call left, so a failure cannot show an old size.
  info = ImageInfo{};
  info.format = DetectFormat(data, size);
  Result result = Result::kBadData;
  std::vector<std::uint32_t> none;
  switch (info.format) {
    case Format::kPng:
    case Format::kJpeg: {
      const BwImageSource source = {data, size, nullptr};
      // (a PNG's size from its header fields, as the importer has always told it)
      result = LibrarySize(info.format == Format::kPng
                               ? BwPngReadHeaderSize(&source, kMaxSide, kMaxPixels, &info.width, &info.height)
                               : BwJpegReadSize(&source, kMaxSide, kMaxPixels, &info.width, &info.height));
      break;
    }
    // GIF and BMP headers are read by their decoders without decoding pixels (empty target).
    case Format::kGif: result = DecodeGif(data, size, info, none); break;
    case Format::kBmp: result = DecodeBmp(data, size, info, none); break;
    case Format::kUnknown: return Result::kUnsupported;
  }
  if (result != Result::kOk) return result;
  // Still needed after success, because LibrarySize passes an oversized PNG or JPEG as kOk. info
  // keeps the size that was read even when this returns kTooLarge.
  return CheckSize(info.width, info.height);
}

Result Decode(const std::uint8_t* data, std::size_t size, ImageInfo& info, std::vector<std::uint32_t>& pixels) {
  // Emptied first, so the caller gets no old pixels when the header is refused.
  pixels.clear();
  const Result header = ReadInfo(data, size, info);
  if (header != Result::kOk) return header;
  if (!Allocate(pixels, info.width, info.height)) return Result::kNoMemory;
  Result result = Result::kBadData;
  switch (info.format) {
    case Format::kPng:
    case Format::kJpeg: result = DecodeWithLibrary(info.format, data, size, info, pixels); break;
    // DecodeGif works out the size again and refuses a vector that does not hold exactly that many
    // words.
    case Format::kGif: result = DecodeGif(data, size, info, pixels); break;
    case Format::kBmp: result = DecodeBmp(data, size, info, pixels); break;
    case Format::kUnknown: result = Result::kUnsupported; break;
  }
  // A decoder may fail after painting some rows; the caller gets an empty vector rather than part
  // of a picture.
  if (result != Result::kOk) pixels.clear();
  return result;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long length = ok ? std::ftell(file) : -1;
  // The size is judged before the buffer is allocated. The seek back to the start is part of the
  // test, as reading would otherwise begin at the end.
  ok = ok && length >= 0 && length <= kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      bytes.resize(std::size_t(length));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  // An empty file skips the read and succeeds with no bytes; a short read counts as failure.
  if (ok && length > 0) ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  std::fclose(file);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace imgrex
