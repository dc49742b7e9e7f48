/*
 * Converts 32-bit pictures to palette or 24-bit images and carries a writer's bytes into a file
 * that replaces its target only on a good close. A palette comes from three calls in order:
 * Prepare records the settings and may take a quantiser, AddToPalette feeds it pixels, and
 * BuildPalette fills the entries and picks the reserved transparent index. ConvertImage then
 * relies on that palette, on the reserved index and on the context set beforehand. Failed writes
 * throw kWriteFailed, while the other steps return codes; CloseFile weighs m_discard and m_failure
 * to choose between committing and dropping the file.
 */
#include "bitmap/ImageExporter.h"

#include "bitmap/PaletteQuantiser.h"
#include "bitmap/TessroConversion.h"
#include "util/ReplacingWriter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// The 16 standard VGA colours in palette order (red, green, blue).
const BYTE kVgaColours[16][3] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0x80, 0x80, 0x80},
    {0xC0, 0xC0, 0xC0}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
// The colours the web-safe cube lacks of those 16: appended to the cube on request.
const BYTE kCubeExtraColours[8][3] = {{0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
                                      {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80},
                                      {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}};
constexpr int kCubeLevels = 6;
constexpr int kCubeStep = 51;

// Dither mode (0 none, 1 ordered, 2 error diffusion) to the rasterizer's conversion method.
int ConversionModeForDither(int ditherMode) {
  static const int kModes[3] = {kConvertNearest, kConvertOrdered, kConvertErrorDiffusion};
  return kModes[std::clamp(ditherMode, 0, 2)];
}

PALETTEENTRY Entry(const BYTE (&c)[3]) { return PALETTEENTRY{c[0], c[1], c[2], 0}; }

// The quantiser of a finished picture, kept for the thread's next one: its lists keep their
// room and its cell grid its allocation, so that a small picture does not make them again.
thread_local std::unique_ptr<PaletteQuantiser> t_spareQuantiser;

// Releasing empties the thread's slot, so a second exporter alive on the same thread gets a
// quantiser of its own. The caller owns the result, which is null when memory runs out.
PaletteQuantiser* TakeQuantiser() {
  if (t_spareQuantiser) return t_spareQuantiser.release();
  return new (std::nothrow) PaletteQuantiser;
}

// Takes ownership. One spare is kept for the calling thread, so a quantiser that finds the slot
// filled is deleted.
void GiveBackQuantiser(PaletteQuantiser* quantiser) {
  if (!quantiser) return;
  if (t_spareQuantiser) {
    delete quantiser;
    return;
  }
  quantiser->Reset();
  t_spareQuantiser.reset(quantiser);
}

// Whether any pixel is clear (top byte 255). Blocks of a fixed size are tested without a branch
// per pixel, which the compiler turns into vector compares; the first block with one ends it.
bool AnyClearPixel(const std::uint32_t* pixels, std::size_t count) {
  constexpr std::size_t kBlock = 256;
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    std::uint32_t clear = 0;
    // The transparency is the most significant byte, so one compare of the whole word tests it
    // whatever the colour below.
    for (std::size_t k = 0; k < kBlock; ++k) clear |= std::uint32_t(pixels[i + k] >= 0xFF000000u);
    if (clear) return true;
  }
  // The tail shorter than a block: of 600 pixels, two blocks cover 512 and this loop the last 88.
  for (; i < count; ++i)
    if (pixels[i] >= 0xFF000000u) return true;
  return false;
}

// Bytes of a row padded to a multiple of four. Each case adds enough for the mask below to round
// up: 5 pixels at 24 bits need 15 bytes, 3 * 6 = 18 is masked to 16. The result is -1 both for an
// unknown depth and for a row too long for an int.
int BytesPerRow(int width, int bits) {
  const std::int64_t w = width;
  std::int64_t bytes = 0;
  switch (bits) {
    case 1: bytes = (w + 31) / 8; break;
    case 4: bytes = (w + 7) / 2; break;
    case 8: bytes = w + 3; break;
    case 24: bytes = 3 * (w + 1); break;
    case 32: bytes = 4 * w + 3; break;
    default: return -1;
  }
  bytes &= ~std::int64_t(3);
  return bytes > 0x7FFFFFFF ? -1 : int(bytes);
}
}  // namespace

// The smallest n with 2^n >= count, held to 1..8: 5 entries need 3 bits, 0 or 1 entry still takes
// 1, and anything above 128 takes 8.
int GifColourBits(int count) {
  int n = 1;
  while (n < 8 && (1 << n) < count) ++n;
  return n;
}

ImageExporter::~ImageExporter() {
  // A writer destroyed without Close never completed its file.
  if (m_file) {
    m_discard = true;
    // CloseFile rather than the virtual Close: the derived part is already destroyed here, so its
    // override could not run.
    CloseFile();
  }
  GiveBackQuantiser(m_quantiser);
}

// A file still open is discarded, not published. Palette and conversion settings stay as they
// were.
int ImageExporter::Open(const char* path) {
  if (m_file) {
    m_discard = true;
    CloseFile();
  }
  // Cleared only after the old file is closed, because CloseFile decides by these two flags.
  m_failure = kSuccess;
  m_discard = false;
  m_output.reset();
  if (!path || !*path) return kCannotOpen;
  m_output.reset(new (std::nothrow) FileSystem::ReplacingWriter(path, m_base.empty() ? nullptr : m_base.c_str()));
  if (!m_output) return kOutOfMemory;
  // The stream belongs to m_output, so m_file must be null whenever m_output is reset.
  m_file = m_output->Stream();
  if (!m_file) {
    m_output.reset();
    return kCannotOpen;
  }
  return kSuccess;
}

int ImageExporter::CloseFile() {
  if (!m_file) return kSuccess;
  // Cleared first, so a second close returns kSuccess without touching m_output and a late write
  // throws.
  m_file = nullptr;
  if (m_discard || m_failure != kSuccess) {
    // A library writing to the stream itself (PNG, JPEG) only says that a write failed.
    // (An abort after such a failure still says why the file could not be written.)
    if (m_failure == kWriteFailed || m_failure == kUnknown) m_output->StreamFailed();
    m_output.reset();  // the temporary goes, the old file stays
    // An abort counts as success; otherwise the caller gets the first failure that Result
    // recorded.
    return m_discard ? kSuccess : m_failure;
  }
  // The old file goes only once the new one is complete and on the disk; a full disk may
  // show only here.
  const bool committed = m_output->Commit();
  m_output.reset();
  return committed ? kSuccess : (m_failure = kWriteFailed);
}

int ImageExporter::Close() { return CloseFile(); }

int ImageExporter::Abort() {
  // Set before Close, since CloseFile reads it to drop the file; it stays set until the next Open.
  m_discard = true;
  Close();
  return kSuccess;
}

int ImageExporter::EnableTransparency() {
  m_transparent = true;
  return kSuccess;
}

int ImageExporter::SetOption(int) { return kNotSupported; }

// The context is borrowed: the destructor does not delete it, so it must outlive the conversions.
int ImageExporter::SetTessroContext(TessroConversion* context) {
  m_context = context;
  return kSuccess;
}

int ImageExporter::SetDitherMode(int mode) {
  if (mode < 0 || mode > 2) return kOutOfRange;
  m_ditherMode = mode;
  return kSuccess;
}

// The size is not part of the snapshot, so it may still change between Prepare and BuildPalette.
int ImageExporter::SetPaletteSize(int colours) {
  if (colours < 1 || colours > kMaxPaletteEntries) return kOutOfRange;
  m_paletteSize = colours;
  return kSuccess;
}

// Entries are appended without a check for duplicates and stay for later pictures. Only the
// quantiser branch of BuildPalette uses them.
int ImageExporter::AddFixedColour(const PALETTEENTRY& entry) {
  if (m_fixedCount >= kMaxPaletteEntries) return kTooManyFixedColours;
  m_fixedColours[m_fixedCount++] = entry;
  return kSuccess;
}

int ImageExporter::Prepare() {
  m_snapshot = Snapshot{m_ditherMode, m_bitDepth, m_standardColours};
  // Fixed palettes need no quantiser: ordered dithering, or the standard colours below 8 bits.
  if (m_ditherMode == 1 || (m_standardColours && m_bitDepth < 8)) return kSuccess;
  // Giving the old one back first lets TakeQuantiser return the same object when the thread's slot
  // was empty.
  GiveBackQuantiser(m_quantiser);
  m_quantiser = TakeQuantiser();
  if (!m_quantiser) return kOutOfMemory;
  m_quantiser->Clear();
  return kSuccess;
}

int ImageExporter::AddToPalette(const BITMAP* image) {
  if (!image || image->bmBitsPixel != 32) return kUnsupportedInput;
  if (m_bitDepth != 1 && m_bitDepth != 4 && m_bitDepth != 8) return kOutOfRange;
  // The snapshot starts with -1 for mode and depth, so a call before any Prepare also ends here.
  if (m_ditherMode != m_snapshot.ditherMode || m_bitDepth != m_snapshot.bitDepth ||
      m_standardColours != m_snapshot.standardColours)
    return kSettingsChanged;
  // The pixels are read as one run, which works because 32-bit rows have no padding. The quantiser
  // is not cleared here, so several images can follow one Prepare. An image without pixels is
  // accepted and adds nothing.
  if (m_quantiser && image->bmBits && image->bmWidth > 0 && image->bmHeight > 0)
    m_quantiser->AddPixels(static_cast<const std::uint32_t*>(image->bmBits),
                           std::size_t(image->bmWidth) * std::size_t(image->bmHeight));
  return kSuccess;
}

int ImageExporter::BuildPalette(LOGPALETTE* palette) {
  if (!palette) return kBadArgument;
  if (m_ditherMode != m_snapshot.ditherMode || m_bitDepth != m_snapshot.bitDepth ||
      m_standardColours != m_snapshot.standardColours)
    return kSettingsChanged;
  if (m_bitDepth != 1 && m_bitDepth != 4 && m_bitDepth != 8) return kBadArgument;
  // On entry palNumEntries is the room the caller has; on success it becomes the number of entries
  // in use.
  const int capacity = palette->palNumEntries;
  const int maxEntries = 1 << m_bitDepth;
  if (capacity > maxEntries) return kUnsupportedInput;

  const int reserve = (m_transparent || m_spareEntry) ? 1 : 0;
  m_reservedIndex = -1;
  // The transparent entry comes on top of the palette size while there is room: size 16 at 8 bits
  // gives 17, but size 256 stays at 256 and leaves 255 for colours.
  const int target = std::min({m_paletteSize + reserve, maxEntries, capacity});
  palette->palVersion = kPaletteVersion;
  PALETTEENTRY* entries = palette->palPalEntry;
  int count = 0;

  if (m_quantiser) {
    PaletteQuantiser& q = *m_quantiser;
    q.webSafeOnly = m_webSafeOnly;
    q.includeSystemColours = m_standardColours;
    q.ClearFixedColours();
    for (int i = 0; i < m_fixedCount; ++i)
      q.AddFixedColour(m_fixedColours[i].peRed, m_fixedColours[i].peGreen, m_fixedColours[i].peBlue);
    const int colours = std::max(target - reserve, 0);
    q.CutBoxes(colours);
    palette->palNumEntries = WORD(capacity);
    const bool exact = q.MakePalette(palette, colours);
    count = palette->palNumEntries;
    // The reserved entry follows the last colour. Without room the index stays -1, and clear
    // pixels are converted like the others.
    if (reserve && count < capacity) {
      m_reservedIndex = count;
      entries[count++] = kFillerEntry;
    }
    palette->palVersion = WORD(kPaletteVersion + (exact ? kExactColoursFlag : 0));
    if (m_bitDepth == 1 && m_reservedIndex == 0) {
      // The 1-bit mask marks transparent pixels with 1: the reserved entry must be index 1.
      entries[1] = entries[0];
      // Reached when the quantiser gave no colour, so black takes index 0 as the opaque entry.
      entries[0] = PALETTEENTRY{0, 0, 0, 0};
      m_reservedIndex = 1;
      count = 2;
    }
    // Each channel goes to its nearer end, so 200,100,30 becomes 255,0,0. With a reserve this is
    // skipped, as entry 1 may be the transparent one.
    if (m_bitDepth == 1 && m_ditherMode == 2 && !reserve && count >= 2) {
      for (int i = 0; i < 2; ++i) {
        entries[i].peRed = entries[i].peRed < 128 ? 0 : 255;
        entries[i].peGreen = entries[i].peGreen < 128 ? 0 : 255;
        entries[i].peBlue = entries[i].peBlue < 128 ? 0 : 255;
      }
      // Rounding can make both entries equal: two light greys both turn white, and entry 0 then
      // becomes black so that the two differ again.
      if (entries[0].peRed == entries[1].peRed && entries[0].peGreen == entries[1].peGreen &&
          entries[0].peBlue == entries[1].peBlue) {
        if (entries[0].peRed == 0 && entries[0].peGreen == 0 && entries[0].peBlue == 0)
          entries[1] = PALETTEENTRY{255, 255, 255, 0};
        else
          entries[0] = PALETTEENTRY{0, 0, 0, 0};
      }
    }
    if (m_bitDepth == 1 && count == 1 && capacity >= 2) {
      // A one-colour picture: the 1-bit conversion chooses between two entries, and a filler
      // is never chosen, so every pixel keeps the one colour.
      entries[count++] = kFillerEntry;
    }
  } else {
    // Counts even what does not fit, without writing it; the clamp after the branches brings count
    // back to the capacity.
    auto put = [&](PALETTEENTRY e) {
      if (count < capacity) entries[count] = e;
      ++count;
    };
    if (m_bitDepth == 1) {
      put(PALETTEENTRY{0, 0, 0, 0});
      put(PALETTEENTRY{255, 255, 255, 0});
    } else if (m_bitDepth == 4) {
      for (const auto& c : kVgaColours) put(Entry(c));
    } else {
      // Blue runs fastest, so an entry's index is 36r + 6g + b: colour 51,0,102 has levels 1,0,2
      // and index 38. The cube ignores the palette size and fills 216 entries if they fit.
      for (int r = 0; r < kCubeLevels; ++r)
        for (int g = 0; g < kCubeLevels; ++g)
          for (int b = 0; b < kCubeLevels; ++b)
            put(PALETTEENTRY{BYTE(r * kCubeStep), BYTE(g * kCubeStep), BYTE(b * kCubeStep), 0});
      if (m_standardColours)
        for (const auto& c : kCubeExtraColours) put(Entry(c));
      // Of the fixed palettes only this one gets a reserved entry, at 216, or at 224 after the
      // extra colours. At 1 and 4 bits the index stays -1.
      if (reserve && count < capacity) {
        m_reservedIndex = count;
        put(kFillerEntry);
      }
    }
    count = std::min(count, capacity);
  }
  for (int i = count; i < capacity; ++i) entries[i] = kFillerEntry;
  palette->palNumEntries = WORD(count);
  return kSuccess;
}

int ImageExporter::PreparePalette(const BITMAP* image, LOGPALETTE* palette) {
  int result = Prepare();
  if (result == kSuccess) result = AddToPalette(image);
  if (result == kSuccess) result = BuildPalette(palette);
  return result;
}

int ImageExporter::PrepareDepthPalette(const BITMAP* image, FullPalette& palette) {
  palette.header.palVersion = kPaletteVersion;
  // BuildPalette takes this as its capacity: 4 bits give 16. Entries past the first lie in the
  // array after the header, which has room for 256 in all.
  palette.header.palNumEntries = WORD(1 << m_bitDepth);
  return PreparePalette(image, &palette.header);
}

namespace {
// The record AllocateImage makes, without its pixels, and the bytes they need.
int ImageLayout(const BITMAP* source, BITMAP* out, int bits, std::size_t& size) {
  using E = ImageExporter;
  // The two must be different records, since out is cleared before the source's size is read.
  if (!source || !out) return E::kBadArgument;
  *out = BITMAP{};
  if (source->bmWidth <= 0 || source->bmHeight <= 0) return E::kUnsupportedInput;
  const int bytesPerRow = BytesPerRow(source->bmWidth, bits);
  // A known depth with no row size means the row was too long, so it is reported as lack of
  // memory.
  if (bytesPerRow < 0)
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32 ? E::kOutOfMemory : E::kBadArgument;
  // Computed in 64 bits so the product cannot wrap before the limit is tested. A 100 x 50 image at
  // 8 bits takes 5000 + 32 bytes.
  const std::uint64_t bytes = std::uint64_t(bytesPerRow) * std::uint64_t(source->bmHeight) + E::kImageSpareBytes;
  if (bytes > 0x7FFFFFFFu) return E::kOutOfMemory;
  size = std::size_t(bytes);
  *out = BITMAP{0, source->bmWidth, source->bmHeight, bytesPerRow, 1, WORD(bits), nullptr};
  return E::kSuccess;
}
}  // namespace

int ImageExporter::AllocateImage(const BITMAP* source, BITMAP* out, int bits) {
  std::size_t size = 0;
  const int result = ImageLayout(source, out, bits, size);
  if (result != kSuccess) return result;
  // Zeroed: a row that ends inside a byte is written whole, its unused bits with it.
  out->bmBits = new (std::nothrow) BYTE[size]();
  return out->bmBits ? kSuccess : kOutOfMemory;
}

int ImageExporter::AllocateImageIn(const BITMAP* source, BITMAP* out, int bits, std::vector<BYTE>& storage) {
  std::size_t size = 0;
  const int result = ImageLayout(source, out, bits, size);
  if (result != kSuccess) return result;
  try {
    // Only newly added bytes are zeroed; reused ones keep the previous picture's values. Growing
    // may move the buffer, which leaves bitmaps made earlier in the same storage pointing at freed
    // memory.
    if (storage.size() < size) storage.resize(size);
  } catch (...) {
    *out = BITMAP{};
    return kOutOfMemory;
  }
  out->bmBits = storage.data();
  return kSuccess;
}

void ImageExporter::FreeImage(BITMAP* image) {
  if (!image) return;
  delete[] static_cast<BYTE*>(image->bmBits);
  // Cleared so that freeing the same record again does nothing.
  image->bmBits = nullptr;
}

int ImageExporter::SetupConversion(int depth, const LOGPALETTE* palette) {
  if (!m_context) return kBadArgument;
  // Each picture converts alike whatever the context converted before it.
  if (m_context->StartPicture() != 0) return kUnknown;
  m_context->SetConversionPalette(palette);
  const bool exactFlag = palette && (palette->palVersion & kExactColoursFlag);
  // Exact lookup needs both the flag BuildPalette put in palVersion and a picture whose pixels are
  // all listed.
  const bool exact = exactFlag && !m_clearPixelsConverted;
  // An exact palette with unlisted clear pixels: nearest colour keeps every listed colour exact.
  const int tableMode = exactFlag ? kConvertNearest : ConversionModeForDither(m_ditherMode);
  switch (depth) {
    case 1:
      m_conversionMode = exact ? kConvertNearest : tableMode;
      break;
    case 4:
      m_context->SetDitherErrorLimit(32);
      m_conversionMode = exact ? kConvertExact : tableMode;
      break;
    case 8: {
      m_context->SetDitherErrorLimit(32);
      if (exact) {
        m_conversionMode = kConvertExact;
        break;
      }
      bool allGrey = palette != nullptr;
      for (int i = 0; palette && i < palette->palNumEntries; ++i) {
        const PALETTEENTRY& e = palette->palPalEntry[i];
        // Flags of 128 or more mark fillers, whose colour does not count, so greys followed by
        // fillers still pass as grey.
        if (e.peFlags < 128 && (e.peRed != e.peGreen || e.peGreen != e.peBlue)) allGrey = false;
      }
      if (allGrey) {
        m_conversionMode = m_ditherMode == 0 ? kConvertGrey : kConvertGreyDithered;
      } else {
        if (!palette) return kBadArgument;
        m_context->SelectPalette(m_ditherMode == 1 ? 2 : 1);
        if (m_context->SetPalette(palette) != 0) return kBadArgument;
        m_conversionMode = tableMode;
      }
      break;
    }
    case 24:
      m_conversionMode = kConvertPlain24;
      break;
    default:
      return kBadArgument;
  }
  if (depth <= 8 && !palette) return kBadArgument;
  // 1 means set up with no rows converted yet. ConvertRows moves it to 2, and EndConversion back
  // to 0.
  m_conversionState = 1;
  m_conversionDepth = depth;
  return kSuccess;
}

int ImageExporter::ConvertRows(const BITMAP* source, BITMAP* out, int originX, int originY) {
  BITMAPINFOHEADER sourceHeader{}, targetHeader{};
  sourceHeader.biSize = targetHeader.biSize = 40;
  sourceHeader.biWidth = targetHeader.biWidth = source->bmWidth;
  sourceHeader.biHeight = targetHeader.biHeight = source->bmHeight;
  sourceHeader.biPlanes = targetHeader.biPlanes = 1;
  sourceHeader.biBitCount = source->bmBitsPixel;
  targetHeader.biBitCount = out->bmBitsPixel;
  if (m_context->SetDitherOrigin(originX, originY) != 0) return kUnknown;
  // From the second band on, the context is told to continue the picture rather than begin a new
  // one.
  const int mode = m_conversionMode | (m_conversionState == 2 ? kConvertContinueBand : 0);
  // A failed conversion leaves the target undefined: never write it.
  if (m_context->ConvertBitmap(&sourceHeader, source->bmBits, &targetHeader, out->bmBits, mode) != 0)
    return kUnknown;

  // Marking comes after the conversion because it overwrites the indices the conversion chose for
  // clear pixels.
  if (m_transparent && m_reservedIndex != -1) {
    const int width = source->bmWidth;
    for (int y = 0; y < source->bmHeight; ++y) {
      const std::uint32_t* src =
          reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(source->bmBits) +
                                                 std::size_t(y) * source->bmWidthBytes);
      BYTE* dst = static_cast<BYTE*>(out->bmBits) + std::size_t(y) * out->bmWidthBytes;
      switch (out->bmBitsPixel) {
        case 8:
          for (int x = 0; x < width; ++x)
            if ((src[x] >> 24) == 255) dst[x] = BYTE(m_reservedIndex);
          break;
        case 4:
          for (int x = 0; x < width; ++x) {
            if ((src[x] >> 24) != 255) continue;
            BYTE& b = dst[x / 2];
            // An even x is the high half of the byte. With index 5, a byte 0xAB becomes 0x5B for x
            // = 2 and 0xA5 for x = 3, the neighbour staying as it was.
            b = (x & 1) ? BYTE((b & 0xF0) | (m_reservedIndex & 0x0F)) : BYTE((b & 0x0F) | (m_reservedIndex << 4));
          }
          break;
        case 1:
          // At 1 bit the converted row is dropped for a mask, 1 where clear, which matches the
          // reserved entry at index 1. The leftmost pixel is the top bit: x = 10 sets 0x20 in the
          // second byte.
          std::memset(dst, 0, std::size_t(out->bmWidthBytes));
          for (int x = 0; x < width; ++x)
            if ((src[x] >> 24) == 255) dst[x / 8] |= BYTE(0x80 >> (x & 7));
          break;
        default:
          break;
      }
    }
  }
  m_conversionState = 2;
  return kSuccess;
}

int ImageExporter::ConvertImage(const BITMAP* source, BITMAP* out, const LOGPALETTE* palette) {
  if (!source || !out || !source->bmBits || !out->bmBits) return kBadArgument;
  if (source->bmBitsPixel != 32) return kUnsupportedInput;
  // The exact colour list leaves out clear pixels: when they are converted rather than marked,
  // an exact lookup would find no entry for their colour and write an index past the palette.
  m_clearPixelsConverted = false;
  // Pixels that will be marked need no scan, since their converted index is overwritten anyway.
  if (!(m_transparent && m_reservedIndex != -1)) {
    const std::size_t count = std::size_t(source->bmWidth) * std::size_t(source->bmHeight);
    const auto* pixels = static_cast<const std::uint32_t*>(source->bmBits);
    m_clearPixelsConverted = AnyClearPixel(pixels, count);
  }
  int result = SetupConversion(out->bmBitsPixel, palette);
  if (result == kSuccess) result = ConvertRows(source, out, 0, 0);
  // Runs after a failure too, so the next picture does not continue this one.
  EndConversion();
  return result;
}

void ImageExporter::WriteByte(int value) {
  const unsigned char byte = static_cast<unsigned char>(value);
  if (!m_file) throw kWriteFailed;
  if (std::fwrite(&byte, 1, 1, m_file) != 1) StreamFailed();
  // Reported only after the write succeeded, so m_output hears of the bytes in the order the
  // stream took them.
  if (m_output) m_output->StreamWrote(&byte, 1);
}

void ImageExporter::WriteBytes(const void* data, std::size_t count) {
  // An empty block returns before the file check, so it does not throw even with no file open.
  if (count == 0) return;
  if (!m_file) throw kWriteFailed;
  if (std::fwrite(data, 1, count, m_file) != count) StreamFailed();
  if (m_output) m_output->StreamWrote(data, count);
}

void ImageExporter::StreamWrittenElsewhere() {
  if (m_output) m_output->StreamWrittenElsewhere();
}

void ImageExporter::StreamFailed() {
  if (m_output) m_output->StreamFailed();
  // The throw does not set m_failure. Whoever catches it must pass the code to Result or abort, or
  // CloseFile would go on to commit a partial file.
  throw kWriteFailed;
}
