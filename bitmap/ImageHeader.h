// A picture's size from its header alone: PNG (the IHDR chunk), GIF (the logical screen and the
// first image's descriptor) and JPEG (the first frame header, SOF). Reads only the bytes before
// those and skips what lies between, so that asking the size of a folder's pictures costs
// little more than opening them. Every field comes from outside: each read is bounds-checked and
// a file that ends early, or claims what its format does not allow, gives no size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class ImageHeaderFormat { kUnknown, kPng, kGif, kJpeg };

struct ImageHeaderSize {
  ImageHeaderFormat format = ImageHeaderFormat::kUnknown;  // by the first bytes
  bool valid = false;                                      // the header was read and holds a size
  int width = 0;
  int height = 0;
};

// The bytes of a picture from an offset.
class ImageHeaderSource {
public:
  virtual ~ImageHeaderSource() = default;
  // Up to count bytes (at most 4,096): how many there were.
  virtual std::size_t ReadSome(std::uint64_t offset, void* out, std::size_t count) = 0;
  // All count bytes, or false.
  bool Read(std::uint64_t offset, void* out, std::size_t count) { return ReadSome(offset, out, count) == count; }
};

ImageHeaderSize ReadImageHeaderSize(ImageHeaderSource& source);
ImageHeaderSize ReadImageHeaderSize(const std::uint8_t* data, std::size_t size);
// From an open file, read from its start.
ImageHeaderSize ReadImageHeaderSize(std::FILE* file);
