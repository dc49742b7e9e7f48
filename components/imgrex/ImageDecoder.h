// Pictures recognised by their content (GIF, JPEG, BMP, PNG) decoded into 32-bit pixels.
//
// Pixel word 0xTTRRGGBB (TT transparency: 0 opaque, 255 clear), rows bottom-up with no padding:
// the program's own convention, so that the importer's callers copy the words as they are.
// Limits are checked on the sizes a file claims before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imgrex {

// The largest side and the largest picture the importer accepts.
constexpr int kMaxSide = 32767;
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 25;  // 128 MB of pixels

enum class Format { kUnknown, kGif, kJpeg, kBmp, kPng };

enum class Result { kOk, kBadData, kTooLarge, kNoMemory, kUnsupported };

// A picture costs in proportion to its file: the canvas a header claims is taken only as far as
// the file's data can paint it, twice over, plus this many pixels per byte of the file that
// belongs to the picture (a small picture on a larger clear screen, a run-length picture's
// skipped rows; not comments, other extensions, gaps or what follows the picture's end). A larger
// claim is refused as damaged before anything is allocated, so a file of a few bytes costs
// kilobytes.
constexpr std::uint64_t kClaimedPixelsPerByte = 1024;
// kBadData for a size not given, kTooLarge for one beyond the limits.
inline Result CheckSize(int width, int height) {
  if (width <= 0 || height <= 0) return Result::kBadData;
  if (width > kMaxSide || height > kMaxSide || std::uint64_t(width) * std::uint64_t(height) > kMaxPixels)
    return Result::kTooLarge;
  return Result::kOk;
}
// CheckSize, then kBadData for a canvas the data cannot back (see above).
inline Result CheckClaim(int width, int height, std::uint64_t paintable, std::size_t pictureBytes) {
  const Result size = CheckSize(width, height);
  if (size != Result::kOk) return size;
  const bool backed =
      std::uint64_t(width) * std::uint64_t(height) <= 2 * paintable + kClaimedPixelsPerByte * pictureBytes;
  return backed ? Result::kOk : Result::kBadData;
}

// The format by the first bytes; the file name plays no part.
Format DetectFormat(const std::uint8_t* data, std::size_t size);

struct ImageInfo {
  Format format = Format::kUnknown;
  int width = 0;
  int height = 0;
};

// Size of the picture, without decoding it. kTooLarge for sizes beyond the limits.
Result ReadInfo(const std::uint8_t* data, std::size_t size, ImageInfo& info);
// Decodes the whole picture (the first frame of an animation); pixels gets width x height words.
Result Decode(const std::uint8_t* data, std::size_t size, ImageInfo& info, std::vector<std::uint32_t>& pixels);

// The format decoders behind Decode, for the tests.
Result DecodeGif(const std::uint8_t* data, std::size_t size, ImageInfo& info, std::vector<std::uint32_t>& pixels);
Result DecodeBmp(const std::uint8_t* data, std::size_t size, ImageInfo& info, std::vector<std::uint32_t>& pixels);

// Reads a whole file; false when it cannot be read or is larger than the importer accepts.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes);

}  // namespace imgrex
