#include "bitmap/GifImageExporter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// Interlaced GIF rows: four passes, each with its first row and its step.
const int kPassStart[4] = {0, 4, 2, 1};
const int kPassStep[4] = {8, 8, 4, 2};

constexpr BYTE kExtensionIntroducer = 0x21;
constexpr BYTE kGraphicControlLabel = 0xF9;
constexpr BYTE kApplicationLabel = 0xFF;
constexpr BYTE kImageSeparator = 0x2C;
constexpr BYTE kTrailer = 0x3B;
constexpr BYTE kGlobalTableFlag = 0x80;
constexpr BYTE kLocalTableFlag = 0x80;
constexpr BYTE kInterlaceFlag = 0x40;
constexpr BYTE kTransparentColourFlag = 0x01;
constexpr int kScreenDescriptorOffset = 6;

// The hashed coder's slot of a string is a scattered value of the index that ends it, taken from a
// table, exclusive-or the code of the rest: one operation on the chain from a pixel's string to
// the next pixel's, where multiplying the key cost several. For one index every code has a slot
// of its own; the table's values (a fixed pseudo-random sequence) scatter the indices' slots.
struct IndexScatter {
  std::uint16_t values[256] = {};
  constexpr IndexScatter() {
    std::uint32_t x = 2463534242u;
    for (std::uint16_t& v : values) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      v = std::uint16_t(x & (GifImageExporter::kHashSlots - 1));
    }
  }
};
constexpr IndexScatter kIndexScatter;

// A picture's buffers, kept for the thread's next picture: a small picture would otherwise
// spend more on allocating and returning them (the direct-code table is 128 KB) than on its
// coding.
struct GifScratch {
  std::unique_ptr<std::uint16_t[]> directCodes;  // kMaxCodes rows of kDirectAlphabet codes
  // The hashed coder's table, made on the thread's first such picture: kHashSlots slots, each
  // the code of a string or 0 when empty (no code given out is 0), and each code's key (the
  // index that ends its string above the code of the rest). At most kMaxCodes strings are in it
  // at once, under a quarter of the slots, so most strings are found, or found missing, at the
  // first slot probed; the keys lie in the order the codes are given out, so a small picture's
  // strings touch few lines of memory. Empty between pictures: a picture empties only the slots
  // it filled, listed as it fills them, where emptying them all would cost a small picture more
  // than its coding.
  struct HashTable {
    std::uint16_t slots[GifImageExporter::kHashSlots] = {};
    std::uint32_t keys[GifImageExporter::kMaxCodes];
  };
  std::unique_ptr<HashTable> hash;
  std::uint16_t filledSlots[GifImageExporter::kMaxCodes];
  int filledCount = 0;
  void EmptyFilledSlots() {
    for (int i = 0; i < filledCount; ++i) hash->slots[filledSlots[i]] = 0;
    filledCount = 0;
  }
  // The slot where the search for the string of `rest` continued by `index` starts.
  static std::uint32_t FirstSlot(std::uint32_t index, std::uint32_t rest) {
    return (kIndexScatter.values[index] ^ rest) & (GifImageExporter::kHashSlots - 1);
  }
  // Enters a string that is not in the table.
  void Insert(std::uint32_t index, std::uint32_t rest, std::uint16_t code) {
    const std::uint32_t key = (index << GifImageExporter::kMaxCodeBits) | rest;
    std::uint32_t i = FirstSlot(index, rest);
    while (hash->slots[i] != 0) i = (i + 1) & (GifImageExporter::kHashSlots - 1);
    hash->slots[i] = code;
    hash->keys[code] = key;
    filledSlots[filledCount++] = std::uint16_t(i);
  }
  std::vector<BYTE> coded;                       // a row's codes, packed, for the hashed coder
  std::vector<BYTE> converted;                   // the picture converted to the palette
  std::vector<BYTE> bytes;                       // the same at one byte a pixel, below 8 bits
};
thread_local GifScratch t_scratch;

// Spreads a converted picture of 1 or 4 bits to one byte a pixel, rows as they are in memory.
void SpreadToBytes(const BITMAP& converted, BYTE* out) {
  const int width = converted.bmWidth, height = converted.bmHeight;
  for (int y = 0; y < height; ++y) {
    const BYTE* src = static_cast<const BYTE*>(converted.bmBits) + std::size_t(y) * converted.bmWidthBytes;
    BYTE* dst = out + std::size_t(y) * width;
    switch (converted.bmBitsPixel) {
      case 1:
        for (int x = 0; x < width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (int x = 0; x < width; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        break;
      default:
        std::memcpy(dst, src, std::size_t(width));
        break;
    }
  }
}
}  // namespace

int GifImageExporter::SetBitDepth(int bits) {
  if (bits != 1 && bits != 4 && bits != 8) return kOutOfRange;
  m_bitDepth = bits;
  return kSuccess;
}

int GifImageExporter::WriteImage(const BITMAP* image) {
  if (!m_file) return kFileNotOpen;
  if (!image || image->bmBitsPixel != 32 || m_bitDepth > 8 || !SizeFits(image)) return Result(kUnsupportedInput);
  FullPalette palette;
  const int result = PrepareDepthPalette(image, palette);
  if (result != kSuccess) return Result(result);
  return WriteImageWithPalette(image, &palette.header);
}

int GifImageExporter::Convert(const BITMAP* source, const LOGPALETTE* palette, BITMAP& converted) {
  const int result = AllocateImageIn(source, &converted, m_bitDepth, t_scratch.converted);
  return result == kSuccess ? ConvertImage(source, &converted, palette) : result;
}

int GifImageExporter::ConvertToBytes(const BITMAP* source, const LOGPALETTE* palette, std::vector<BYTE>& bytes) {
  BITMAP converted{};
  const int result = Convert(source, palette, converted);
  if (result != kSuccess) return result;
  try {
    bytes.resize(std::size_t(converted.bmWidth) * std::size_t(converted.bmHeight));
  } catch (...) {
    return kOutOfMemory;
  }
  SpreadToBytes(converted, bytes.data());
  return kSuccess;
}

void GifImageExporter::WriteColourTable(const LOGPALETTE* palette, int colourBits) {
  BYTE table[3 * kMaxPaletteEntries] = {};
  const int entries = 1 << colourBits;
  const int inUse = palette ? std::min<int>(palette->palNumEntries, entries) : 0;
  for (int i = 0; i < inUse; ++i) {
    const PALETTEENTRY& e = palette->palPalEntry[i];
    table[3 * i] = e.peRed;
    table[3 * i + 1] = e.peGreen;
    table[3 * i + 2] = e.peBlue;
  }
  WriteBytes(table, std::size_t(3 * entries));
}

int GifImageExporter::WriteImageWithPalette(const BITMAP* image, LOGPALETTE* palette) {
  if (!m_file) return kFileNotOpen;
  if (m_bitDepth > 8 || !palette || !image) return Result(kBadArgument);
  if (image->bmBitsPixel != 32 || !SizeFits(image)) return Result(kUnsupportedInput);
  BITMAP converted{};
  int result = Convert(image, palette, converted);
  if (result != kSuccess) return Result(result);
  // The coder reads 8-bit rows where they are; smaller depths are spread to a byte a pixel.
  CodeArea area{static_cast<const BYTE*>(converted.bmBits), converted.bmWidthBytes,
                RECT{0, 0, image->bmWidth, image->bmHeight}};
  if (converted.bmBitsPixel != 8) {
    try {
      t_scratch.bytes.resize(std::size_t(converted.bmWidth) * std::size_t(converted.bmHeight));
    } catch (...) {
      return Result(kOutOfMemory);
    }
    SpreadToBytes(converted, t_scratch.bytes.data());
    area = CodeArea{t_scratch.bytes.data(), image->bmWidth, area.rect};
  }
  const int colourBits = GifColourBits(palette->palNumEntries);
  try {
    BYTE header[13] = {'G', 'I', 'F', '8', BYTE(m_transparent ? '9' : '7'), 'a'};
    header[6] = BYTE(image->bmWidth & 0xFF);
    header[7] = BYTE(image->bmWidth >> 8);
    header[8] = BYTE(image->bmHeight & 0xFF);
    header[9] = BYTE(image->bmHeight >> 8);
    header[10] = BYTE(kGlobalTableFlag | ((m_bitDepth - 1) << 4) | (colourBits - 1));
    WriteBytes(header, sizeof header);
    WriteColourTable(palette, colourBits);
    if (m_transparent) {
      // Disposal 2 (restore to background) with the transparent-colour flag.
      const BYTE control[8] = {kExtensionIntroducer, kGraphicControlLabel, 4, 0x09, 0, 0,
                               BYTE(m_reservedIndex & 0xFF), 0};
      WriteBytes(control, sizeof control);
    }
    WriteByte(kImageSeparator);
    WriteWord(0);
    WriteWord(0);
    WriteWord(image->bmWidth);
    WriteWord(image->bmHeight);
    WriteByte(interlace ? kInterlaceFlag : 0);
    WriteImageData(area, colourBits, interlace);
    WriteByte(kTrailer);
  } catch (Error code) {
    result = code;
  }
  return Result(result);
}

void GifImageExporter::FlushSubBlock() {
  if (m_subBlockCount == 0) return;
  WriteByte(m_subBlockCount);
  WriteBytes(m_subBlock, std::size_t(m_subBlockCount));
  m_subBlockCount = 0;
}

template <typename EachRow>
void GifImageExporter::ForEachRow(const CodeArea& area, bool interlaced, EachRow&& each) {
  const int width = area.rect.right - area.rect.left;
  const int height = area.rect.bottom - area.rect.top;
  // Picture rows count from the rectangle's top, which is its last memory row.
  auto code = [&](int row) {
    each(area.pixels + std::size_t(area.rect.bottom - 1 - row) * area.stride + area.rect.left, width);
  };
  if (!interlaced) {
    for (int row = 0; row < height; ++row) code(row);
    return;
  }
  // A pass whose first row lies beyond the image contributes no rows.
  for (int pass = 0; pass < 4; ++pass)
    for (int row = kPassStart[pass]; row < height; row += kPassStep[pass]) code(row);
}

void GifImageExporter::WriteImageData(const CodeArea& area, int colourBits, bool interlaced) {
  m_initBits = colourBits == 1 ? 3 : colourBits + 1;
  WriteByte(m_initBits - 1);  // the minimum code size
  m_codeBits = m_initBits;
  m_clearCode = 1 << (m_initBits - 1);
  const int endCode = m_clearCode + 1;
  m_freeCode = m_clearCode + 2;
  m_maxCode = (1 << m_codeBits) - 1;
  m_accumulator = 0;
  m_accumulatedBits = 0;
  m_subBlockCount = 0;

  GifScratch& scratch = t_scratch;
  // An alphabet of up to kDirectAlphabet indices finds its strings by direct indexing: a row of
  // kDirectAlphabet codes for every code (the string continued by each index; 0 for none, as no
  // code given out is 0). Larger alphabets, and the rest of a picture from its first index
  // outside the alphabet (never written by the converter), go through the hash table, which
  // codes them as before; the same codes either way.
  const std::uint32_t alphabet = std::uint32_t(m_clearCode);
  const BYTE* first = area.pixels + std::size_t(area.rect.bottom - 1) * area.stride + area.rect.left;
  bool direct = alphabet <= std::uint32_t(kDirectAlphabet) && first[0] < alphabet;
  std::uint16_t* table = nullptr;
  if (direct) {
    std::unique_ptr<std::uint16_t[]>& codes = scratch.directCodes;
    if (!codes) {
      codes.reset(new (std::nothrow) std::uint16_t[std::size_t(kMaxCodes) * kDirectAlphabet]);
      if (!codes) throw kOutOfMemory;
    }
    table = codes.get();
    // The single indices' rows; a code's row is emptied when the code is given out.
    std::fill(table, table + std::size_t(alphabet) * kDirectAlphabet, std::uint16_t(0));
  }
  // The hash table is made on the thread's first picture that needs it and left empty however
  // the coding ends (a failed write throws).
  const auto makeHash = [&scratch] {
    if (scratch.hash) return;
    scratch.hash.reset(new (std::nothrow) GifScratch::HashTable);
    if (!scratch.hash) throw kOutOfMemory;
    scratch.filledCount = 0;
  };
  if (!direct) makeHash();
  struct Emptier {
    GifScratch& scratch;
    ~Emptier() { scratch.EmptyFilledSlots(); }
  } emptier{scratch};

  int ent = first[0];
  bool started = false;
  EmitCode(m_clearCode);

  ForEachRow(area, interlaced, [&](const BYTE* row, int rowWidth) {
    // The row's codes are packed here, then go to the sub-blocks (at most two codes of 12 bits
    // a pixel, a string's and a clear code, and room for a whole word stored past the last),
    // with the coder's state and the tables' addresses in locals: captured, or in members,
    // every byte stored would make the compiler read them again from memory.
    std::vector<BYTE>& out = scratch.coded;
    const std::size_t room = std::size_t(rowWidth) * 3 + 16;
    if (out.size() < room) out.resize(room);
    BYTE* const bytes = out.data();
    std::size_t used = 0;
    std::uint64_t bits = m_accumulator;
    int bitCount = m_accumulatedBits;
    int codeBits = m_codeBits, freeCode = m_freeCode, maxCode = m_maxCode;
    const int clearCode = m_clearCode, initBits = m_initBits;
    // As EmitCode, but storing a whole word of the bits held each time (fewer than 8 are
    // held between codes) and keeping what is left over.
    const auto emit = [&](std::uint32_t code) {
      bits |= std::uint64_t(code) << bitCount;
      bitCount += codeBits;
      std::memcpy(bytes + used, &bits, sizeof bits);
      used += std::size_t(bitCount >> 3);
      bits >>= bitCount & ~7;
      bitCount &= 7;
      if (freeCode > maxCode) {
        ++codeBits;
        maxCode = codeBits == kMaxCodeBits ? kMaxCodes : (1 << codeBits) - 1;
      }
    };
    // The table is full (and emptied by the caller): a clear code, then the codes start again
    // above it at their narrowest width.
    const auto restart = [&] {
      freeCode = clearCode + 2;
      emit(std::uint32_t(clearCode));
      codeBits = initBits;
      maxCode = (1 << codeBits) - 1;
    };
    std::uint32_t string = std::uint32_t(ent);
    // The first pixel of the picture starts the first string.
    int x = started ? 0 : 1;
    if (direct) {
      std::uint16_t* const rows = table;
      for (; x < rowWidth; ++x) {
        const std::uint32_t c = row[x];
        if (c >= alphabet) break;
        std::uint16_t& slot = rows[std::size_t(string) * kDirectAlphabet + c];
        if (slot) {
          string = slot;
          continue;
        }
        emit(string);
        string = c;
        if (freeCode < kMaxCodes) {
          slot = std::uint16_t(freeCode);
          std::fill_n(rows + std::size_t(freeCode) * kDirectAlphabet, kDirectAlphabet, std::uint16_t(0));
          ++freeCode;
        } else {
          std::fill(rows, rows + std::size_t(alphabet) * kDirectAlphabet, std::uint16_t(0));
          restart();
        }
      }
      if (x < rowWidth) {
        // An index outside the alphabet: the strings made so far move to the hash table, and the
        // hashed coder goes on from this pixel.
        makeHash();
        direct = false;
        // (The clear and end codes start no string; their rows and those of codes not yet given
        // out hold what an earlier picture left.)
        for (std::uint32_t code = 0; code < std::uint32_t(freeCode);
             code = code + 1 == alphabet ? alphabet + 2 : code + 1) {
          for (std::uint32_t c = 0; c < alphabet; ++c) {
            const std::uint16_t next = rows[std::size_t(code) * kDirectAlphabet + c];
            if (next != 0) scratch.Insert(c, code, next);
          }
        }
      }
    }
    if (!direct) {
      std::uint16_t* const slots = scratch.hash->slots;
      std::uint32_t* const keys = scratch.hash->keys;
      std::uint16_t* const filled = scratch.filledSlots;
      int filledCount = scratch.filledCount;
      for (; x < rowWidth; ++x) {
        const std::uint32_t c = row[x];
        const std::uint32_t key = (c << kMaxCodeBits) | string;
        std::uint32_t i = GifScratch::FirstSlot(c, string);
        std::uint32_t code = slots[i];
        while (code != 0 && keys[code] != key) {
          i = (i + 1) & (kHashSlots - 1);
          code = slots[i];
        }
        if (code != 0) {
          string = code;
          continue;
        }
        emit(string);
        string = c;
        if (freeCode < kMaxCodes) {
          slots[i] = std::uint16_t(freeCode);
          keys[freeCode++] = key;
          filled[filledCount++] = std::uint16_t(i);
        } else {
          scratch.filledCount = filledCount;
          scratch.EmptyFilledSlots();
          filledCount = 0;
          restart();
        }
      }
      scratch.filledCount = filledCount;
    }
    m_accumulator = std::uint32_t(bits);
    m_accumulatedBits = bitCount;
    m_codeBits = codeBits;
    m_freeCode = freeCode;
    m_maxCode = maxCode;
    for (std::size_t at = 0; at < used;) {
      const std::size_t take = std::min<std::size_t>(used - at, std::size_t(kSubBlockSize - m_subBlockCount));
      std::memcpy(m_subBlock + m_subBlockCount, bytes + at, take);
      m_subBlockCount += int(take);
      at += take;
      if (m_subBlockCount == kSubBlockSize) FlushSubBlock();
    }
    started = true;
    ent = int(string);
  });
  EmitCode(ent);
  EmitCode(endCode);
  while (m_accumulatedBits > 0) {
    m_subBlock[m_subBlockCount++] = BYTE(m_accumulator & 0xFF);
    if (m_subBlockCount == kSubBlockSize) FlushSubBlock();
    m_accumulator >>= 8;
    m_accumulatedBits -= 8;
  }
  m_accumulatedBits = 0;
  FlushSubBlock();
  WriteByte(0);  // block terminator
}

// ---------------------------------------------------------------------------------------------
// Animation

AnimatedGifImageExporter::~AnimatedGifImageExporter() = default;

int AnimatedGifImageExporter::SetOption(int flag) {
  m_spareEntry = flag != 0;
  return kSuccess;
}

int AnimatedGifImageExporter::SetDisposal(int value) {
  if (value < -1 || value > 3) return kOutOfRange;
  m_disposal = value;
  return kSuccess;
}

void AnimatedGifImageExporter::DropCanvas() {
  m_canvas.clear();
  m_canvasVisible.clear();
}

int AnimatedGifImageExporter::WriteHeader(LOGPALETTE* palette) {
  if (!m_file) return kFileNotOpen;
  m_globalPalette = palette;
  m_firstFrame = true;
  m_hasPending = false;
  m_globalColourBits = palette ? GifColourBits(palette->palNumEntries) : 1;
  int result = kSuccess;
  try {
    const BYTE header[13] = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0};
    WriteBytes(header, sizeof header);
    if (palette) WriteColourTable(palette, m_globalColourBits);
    if (loop != 1) {
      const int repeat = loop == 0 ? 0 : loop - 1;
      const BYTE extension[19] = {kExtensionIntroducer, kApplicationLabel, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                  'E', '2', '.', '0', 0x03, 0x01, BYTE(repeat & 0xFF), BYTE((repeat >> 8) & 0xFF),
                                  0x00};
      WriteBytes(extension, sizeof extension);
    }
  } catch (Error code) {
    result = code;
  }
  DropCanvas();
  return Result(result);
}

int AnimatedGifImageExporter::AddFrame(const BITMAP* image) {
  if (!image || image->bmBitsPixel != 32 || m_bitDepth > 8) return Result(kUnsupportedInput);
  if (m_globalPalette) return WriteFrame(image, m_globalPalette);
  FullPalette palette;
  const int result = PrepareDepthPalette(image, palette);
  if (result != kSuccess) return Result(result);
  return WriteFrame(image, &palette.header);
}

int AnimatedGifImageExporter::WriteFrame(const BITMAP* image, LOGPALETTE* palette) {
  if (!m_file) return kFileNotOpen;
  if ((!m_globalPalette && !palette) || m_bitDepth > 8 || !image) return Result(kBadArgument);
  if (image->bmBitsPixel != 32 || !SizeFits(image)) return Result(kUnsupportedInput);
  // Every frame is compared with the canvas pixel by pixel: it must have the canvas's size.
  if (!m_firstFrame && (image->bmWidth != m_canvasWidth || image->bmHeight != m_canvasHeight))
    return Result(kUnsupportedInput);
  const LOGPALETTE* used = m_globalPalette ? m_globalPalette : palette;
  Frame frame;
  int result = ConvertToBytes(image, used, frame.pixels);
  if (result != kSuccess) return Result(result);
  frame.colourCount = palette ? palette->palNumEntries : used->palNumEntries;
  const LOGPALETTE* table = palette ? palette : used;
  frame.palette.assign(table->palPalEntry, table->palPalEntry + frame.colourCount);
  frame.reservedIndex = m_reservedIndex;
  frame.delay = delay;
  const bool optimising = m_spareEntry;
  frame.disposal = m_disposal != -1 ? m_disposal : (m_transparent && !optimising ? 2 : 1);

  if (m_firstFrame) {
    m_canvasWidth = image->bmWidth;
    m_canvasHeight = image->bmHeight;
    m_firstBitDepth = m_bitDepth;
    const std::size_t pixels = std::size_t(m_canvasWidth) * std::size_t(m_canvasHeight);
    m_canvas.assign(pixels, 0);
    m_canvasVisible.assign(pixels, 0);
    m_firstFrame = false;
  }

  if (m_hasPending) {
    // Pixels the pending frame leaves visible that this frame makes transparent.
    bool uncovers = false;
    if (m_transparent && frame.reservedIndex != -1) {
      const std::vector<BYTE>& prev = m_pending.pixels;
      for (std::size_t i = 0; i < prev.size() && !uncovers; ++i) {
        const bool visibleAfter = prev[i] != m_pending.reservedIndex || m_canvasVisible[i];
        uncovers = visibleAfter && frame.pixels[i] == frame.reservedIndex;
      }
    }
    result = FlushPending(uncovers);
    if (result != kSuccess) return Result(result);
  }
  m_pending = std::move(frame);
  m_hasPending = true;
  return kSuccess;
}

int AnimatedGifImageExporter::FlushPending(bool clearsAfter) {
  Frame& frame = m_pending;
  m_hasPending = false;
  const bool optimising = m_spareEntry;
  const bool marked = m_transparent || optimising;
  const int reserved = frame.reservedIndex;
  int d = frame.disposal;
  const int width = m_canvasWidth, height = m_canvasHeight;
  RECT rect{0, 0, width, height};
  std::vector<BYTE>& px = frame.pixels;

  if (clearsAfter) d = 2;  // restore the whole canvas to the background after this frame
  if (marked && reserved != -1) {
    if (optimising && m_globalPalette && d == 1) {
      for (std::size_t i = 0; i < px.size(); ++i)
        if (m_canvasVisible[i] && px[i] == m_canvas[i]) px[i] = BYTE(reserved);
    }
    if (!clearsAfter) {
      int top = height, bottom = -1, left = width, right = -1;
      for (int y = 0; y < height; ++y) {
        const BYTE* row = px.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
          if (row[x] == reserved) continue;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
      rect = bottom < 0 ? RECT{0, 0, 1, 1} : RECT{left, top, right + 1, bottom + 1};
    }
  }

  const int colourBits = GifColourBits(frame.colourCount);
  if (!m_globalPalette) m_globalColourBits = std::max(m_globalColourBits, colourBits);
  int result = kSuccess;
  try {
    const BYTE control[8] = {kExtensionIntroducer, kGraphicControlLabel, 4,
                             BYTE(d * 4 + (marked ? kTransparentColourFlag : 0)), BYTE(frame.delay & 0xFF),
                             BYTE((frame.delay >> 8) & 0xFF), BYTE(marked ? (reserved & 0xFF) : 0), 0};
    WriteBytes(control, sizeof control);
    WriteByte(kImageSeparator);
    WriteWord(rect.left);
    WriteWord(height - rect.bottom);
    WriteWord(rect.right - rect.left);
    WriteWord(rect.bottom - rect.top);
    WriteByte(kLocalTableFlag | (colourBits - 1));
    FullPalette table;
    table.header.palVersion = kPaletteVersion;
    table.header.palNumEntries = WORD(frame.colourCount);
    std::copy(frame.palette.begin(), frame.palette.end(), table.header.palPalEntry);
    WriteColourTable(&table.header, colourBits);
    WriteImageData(CodeArea{px.data(), width, rect}, colourBits, false);
  } catch (Error code) {
    result = code;
  }

  // What the viewer shows before the next frame: this frame over the canvas, then its disposal.
  if (d != 3) {
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) {
        const std::size_t i = std::size_t(y) * width + x;
        if (d == 2) {
          m_canvasVisible[i] = 0;
        } else if (px[i] != reserved || !marked) {
          m_canvas[i] = px[i];
          m_canvasVisible[i] = 1;
        }
      }
  }
  px.clear();
  return result;
}

int AnimatedGifImageExporter::Finish() {
  if (!m_file) {
    DropCanvas();
    m_hasPending = false;
    return kWriteFailed;
  }
  int result = kSuccess;
  if (m_hasPending) result = FlushPending(false);
  DropCanvas();
  try {
    if (result == kSuccess) {
      WriteByte(kTrailer);
      StreamWrittenElsewhere();  // the screen descriptor is written over
      if (std::fseek(m_file, kScreenDescriptorOffset, SEEK_SET) != 0) throw kWriteFailed;
      const int colourBits = m_globalPalette ? GifColourBits(m_globalPalette->palNumEntries) : m_globalColourBits;
      const BYTE descriptor[5] = {BYTE(m_canvasWidth & 0xFF), BYTE(m_canvasWidth >> 8), BYTE(m_canvasHeight & 0xFF),
                                  BYTE(m_canvasHeight >> 8),
                                  BYTE((m_globalPalette ? kGlobalTableFlag : 0) | ((m_firstBitDepth - 1) << 4) |
                                       (colourBits - 1))};
      WriteBytes(descriptor, sizeof descriptor);
    }
  } catch (Error code) {
    result = code;
  }
  Result(result);
  const int closed = CloseFile();
  return result != kSuccess ? result : closed;
}
