/*
 * Writes a BITMAP as a PNG to the stream that is already open, either as true colour or as palette
 * rows. A 32-bit picture at a depth of 8 or less first gets a palette and takes the palette route;
 * other pictures given to WriteImage go to WriteTrueColour. Both routes convert the pixels into a
 * temporary BITMAP when the depth calls for it, list the rows from top to bottom and pass them to
 * BwPngWrite. The depth must therefore be set before the write.
 */
#include "bitmap/PngImageExporter.h"

#include "bitmap/ImageLibraryWrappers.h"

#include <new>
#include <vector>

namespace {
constexpr int kBestCompression = 9;

// The bitmap's last row in memory is the picture's top row, so the pointers run backwards: with 3
// rows of 8 bytes they are at offsets 16, 8 and 0. They point into the image's own bits, which
// must outlive the write. False means the table could not be allocated.
bool RowPointers(const BITMAP& image, std::vector<const unsigned char*>& rows) {
  try {
    rows.resize(std::size_t(image.bmHeight));
  } catch (...) {
    return false;
  }
  const auto* bits = static_cast<const unsigned char*>(image.bmBits);
  for (int i = 0; i < image.bmHeight; ++i)
    rows[std::size_t(i)] = bits + std::size_t(image.bmHeight - 1 - i) * std::size_t(image.bmWidthBytes);
  return true;
}
}  // namespace

int PngImageExporter::SetBitDepth(int bits) {
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return kOutOfRange;
  m_bitDepth = bits;
  return kSuccess;
}

int PngImageExporter::WriteImage(const BITMAP* image) {
  if (!m_file) return kFileNotOpen;
  if (!image || !image->bmBits) return Result(kBadArgument);
  if (image->bmWidth <= 0 || image->bmHeight <= 0) return Result(kUnsupportedInput);
  if (image->bmBitsPixel == 32 && m_bitDepth <= 8) {
    FullPalette palette;
    const int result = PrepareDepthPalette(image, palette);
    if (result != kSuccess) return Result(result);
    // Returned as it is, because the palette route has already passed its code through Result.
    return WriteImageWithPalette(image, &palette.header);
  }
  return Result(WriteTrueColour(image));
}

int PngImageExporter::WriteTrueColour(const BITMAP* image) {
  BITMAP converted{};
  const BITMAP* rowsOf = image;
  // Only a 32-bit source is ever reduced; a 24-bit one is written as 24-bit even when the depth is
  // 32.
  if (image->bmBitsPixel == 32 && m_bitDepth < 32) {
    if (m_bitDepth != 24) return kBadArgument;
    int result = AllocateImage(image, &converted, 24);
    if (result == kSuccess) result = ConvertImage(image, &converted, nullptr);
    if (result != kSuccess) {
      FreeImage(&converted);
      return result;
    }
    rowsOf = &converted;
  }
  int result = kBadArgument;
  if (rowsOf->bmBitsPixel == 24 || rowsOf->bmBitsPixel == 32) {
    std::vector<const unsigned char*> rows;
    if (!RowPointers(*rowsOf, rows)) {
      result = kOutOfMemory;
    } else {
      const bool alpha = m_transparent && rowsOf->bmBitsPixel == 32;
      BwPngImage png{};
      png.width = rowsOf->bmWidth;
      png.height = rowsOf->bmHeight;
      png.bitDepth = 8;
      png.colourType = alpha ? kBwPngRgbAlpha : kBwPngRgb;
      png.interlace = interlace ? 1 : 0;
      png.compressionLevel = -1;
      png.bytesPerPixel = rowsOf->bmBitsPixel / 8;
      // Without transparency a 32-bit row keeps its 4-byte pixels in memory but is written as RGB,
      // so the fourth byte is skipped: 10 pixels take 40 bytes here and give 30.
      png.dropFourthByte = !alpha && rowsOf->bmBitsPixel == 32;
      png.rows = rows.data();
      StreamWrittenElsewhere();
      result = BwPngWrite(m_file, &png);
    }
  }
  FreeImage(&converted);
  return result;
}

int PngImageExporter::WriteImageWithPalette(const BITMAP* image, LOGPALETTE* palette) {
  if (!m_file) return kFileNotOpen;
  if (!image || !image->bmBits) return Result(kBadArgument);
  // Above 8 bits a palette is refused, and a null one means true colour.
  if (m_bitDepth > 8) return Result(palette ? kBadArgument : WriteTrueColour(image));
  if (!palette || palette->palNumEntries == 0) return Result(kBadArgument);
  if (image->bmWidth <= 0 || image->bmHeight <= 0) return Result(kUnsupportedInput);
  BITMAP converted{};
  const BITMAP* rowsOf = image;
  int result = kSuccess;
  if (image->bmBitsPixel == 32) {
    result = AllocateImage(image, &converted, m_bitDepth);
    if (result == kSuccess) result = ConvertImage(image, &converted, palette);
    rowsOf = &converted;
  } else if (image->bmBitsPixel != 1 && image->bmBitsPixel != 4 && image->bmBitsPixel != 8) {
    result = kBadArgument;
  }
  if (result == kSuccess) {
    const int count = palette->palNumEntries;
    unsigned char rgb[3 * kMaxPaletteEntries];
    unsigned char alpha[kMaxPaletteEntries];
    for (int i = 0; i < count; ++i) {
      rgb[3 * i] = palette->palPalEntry[i].peRed;
      rgb[3 * i + 1] = palette->palPalEntry[i].peGreen;
      rgb[3 * i + 2] = palette->palPalEntry[i].peBlue;
      // Only the reserved index is fully transparent; the table reaches the file only when
      // transparency is on.
      alpha[i] = i == m_reservedIndex ? 0 : 255;
    }
    std::vector<const unsigned char*> rows;
    if (!RowPointers(*rowsOf, rows)) {
      result = kOutOfMemory;
    } else {
      BwPngImage png{};
      png.width = rowsOf->bmWidth;
      png.height = rowsOf->bmHeight;
      // Indexed input keeps its own depth here, whatever m_bitDepth says; only converted 32-bit
      // input follows the setting.
      png.bitDepth = rowsOf->bmBitsPixel;
      png.colourType = kBwPngPalette;
      png.interlace = interlace ? 1 : 0;
      png.compressionLevel = kBestCompression;
      png.rows = rows.data();
      png.paletteRgb = rgb;
      png.paletteCount = count;
      if (m_transparent) {
        png.transparency = alpha;
        png.transparencyCount = count;
      }
      StreamWrittenElsewhere();
      result = BwPngWrite(m_file, &png);
    }
  }
  FreeImage(&converted);
  return Result(result);
}
