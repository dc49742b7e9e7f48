// The importer's decoders in place of the COM server, for tests that read pictures of every
// format without the server registered.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/ImageImport.h"
#include "components/imgrex/ImageDecoder.h"

// Open decodes the whole file into memory, and Info and Read answer from that one picture, so Open
// must succeed first. The handle is a constant that they ignore.
class DecoderImporter : public ImageImporter {
 public:
  HRESULT Open(const char* path, long& handle) override {
    std::vector<std::uint8_t> bytes;
    if (!imgrex::ReadFileBytes(path, bytes)) return E_FAIL;
    if (imgrex::Decode(bytes.data(), bytes.size(), m_info, m_pixels) != imgrex::Result::kOk) return E_FAIL;
    handle = 1;
    return S_OK;
  }
  HRESULT Info(long, long& width, long& height, long& bits) override {
    width = m_info.width;
    height = m_info.height;
    // Decode yields 32-bit pixels, whatever depth the file had.
    bits = 32;
    return S_OK;
  }
  HRESULT Read(long, long count, void* destination) override {
    // Counts are bytes: a 2 x 2 picture holds 16, so 17 fails. A negative count turns huge in the
    // cast and fails too.
    if (static_cast<std::size_t>(count) > m_pixels.size() * 4) return E_FAIL;
    std::memcpy(destination, m_pixels.data(), static_cast<std::size_t>(count));
    return S_OK;
  }
  static HRESULT Create(std::unique_ptr<ImageImporter>& importer) {
    importer.reset(new DecoderImporter);
    return S_OK;
  }

 private:
  imgrex::ImageInfo m_info;
  std::vector<std::uint32_t> m_pixels;
};
