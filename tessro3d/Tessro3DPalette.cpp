// Palettes and colour matching: the built-in palettes, the palette tables built from a
// caller's palette, and the flat-colour patterns of every target format.
#include "tessro3d/Tessro3DPalette.h"

#include <cstring>

#include "raster/PaletteMatch.h"

namespace tessro3d {

// Turns a caller's palette and colours into what the flat fills write. Tessro3DSelectPalette
// records the mode, and Tessro3DSetPalette then copies the palette and builds the cube and inverse
// tables by that mode, so the selection has to come first. Tessro3DSetColour dithers a colour into
// four words, one per row phase, reading those tables when the target is 8-bpp. The words stay in
// g_flat under their colour, so setting the same colour again costs nothing.
PaletteTables g_tables;
FlatColourCache g_flat;

// Holds 0 to 15 once each; kT1 below is 16 minus this table, place by place.
const std::uint8_t kThresholdK[4][4] = {{15, 3, 12, 0}, {7, 11, 4, 8}, {13, 1, 14, 2}, {5, 9, 6, 10}};

// Values are 0xRRGGBB. Index bits 1, 2, 4 and 8 are red, green, blue and bright, but the greys run
// 0, 7, 8, 15 from dark to light.
const std::uint32_t kSixteenColours[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

namespace {

// Same layout as a LOGPALETTE with 256 entries, which the cast in Tessro3DSelectPalette relies on.
struct BuiltInPalette {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY entries[256];
};
BuiltInPalette g_builtIn;

// The palette Tessro3DSelectPalette returns. Callers get it writable, so it is this library's
// own copy.
struct BuildBuiltIn {
  BuildBuiltIn() {
    g_builtIn.palVersion = 0x300;
    g_builtIn.palNumEntries = 256;
    palette_match::FillBuiltInEntries(g_builtIn.entries);
  }
} g_buildBuiltIn;

int g_lastNearest = 0;  // an empty search leaves the previous answer in place

const PALETTEENTRY* CopiedEntries() { return reinterpret_cast<const PALETTEENTRY*>(g_tables.paletteCopy + 4); }

// The copied header keeps the caller's count as given, so it is limited here to the 256 entries
// there is room for.
int CopiedCount() {
  WORD n;
  std::memcpy(&n, g_tables.paletteCopy + 2, 2);
  return n > 256 ? 256 : n;
}

palette_match::Tables Tables() {
  return palette_match::Tables{g_tables.cubeToPalette, g_tables.paletteToCube, g_tables.redTable,
                               g_tables.greenTable,    g_tables.blueTable,     g_tables.greyRun,
                               g_tables.greyRows,      g_tables.inverse};
}

void BuildInverseTable() {
  std::uint8_t mode = g_state.paletteMode;
  // The rebuild is skipped only if mode and entries match the last build and paletteTables is 0; a
  // nonzero value there forces it.
  bool current = mode == g_state.inverseTableMode && g_state.paletteTables == 0 &&
                 std::memcmp(g_tables.previousEntries, g_tables.paletteCopy + 4, 1024) == 0;
  g_state.inverseTableMode = mode;
  if (current) return;
  std::memcpy(g_tables.previousEntries, g_tables.paletteCopy + 4, 1024);
  palette_match::BuildInverseTable(CopiedEntries(), CopiedCount(), mode == 1, mode == 0 ? kCubeColours : 216, g_lastNearest,
                                   Tables());
}

const std::uint8_t kT1[4][4] = {{1, 13, 4, 16}, {9, 5, 12, 8}, {3, 15, 2, 14}, {11, 7, 10, 6}};
// Thresholds inside one cube step of 51. They run from 2 to 50, so 0 never rounds up and 255
// reaches level 5 everywhere.
const std::uint8_t kT8[4][4] = {{2, 40, 12, 50}, {28, 15, 37, 24}, {8, 47, 5, 44}, {34, 21, 31, 18}};

int T4(int r, int p) { return kT1[r][(p + 2) & 3]; }

// Sixteenths of the way between greys: 0 to 16 covers black to 128, 16 to 32 goes on to 192, and
// 32 to 48 to white. For example, 64 gives 8 and 255 gives 48.
int Level4(int v) { return v < 128 ? (v + 4) / 8 : 16 + (v - 126) / 4; }

// The 4-bpp index of a flat colour at pattern position (r, p).
int SixteenColourIndex(int R, int G, int B, int r, int p) {
  int t = T4(r, p);
  if (R == G && G == B) {
    int L = Level4(R);
    if (L <= 16) return L >= t ? 7 : 0;
    if (L <= 32) return L - 16 >= t ? 8 : 7;
    return L - 32 >= t ? 15 : 8;
  }
  int m = R > G ? R : G;
  if (B > m) m = B;
  // Half intensity is enough here, so each channel is dithered alone between 0 and 128.
  if (m <= 128) return (Level4(R) >= t ? 1 : 0) | (Level4(G) >= t ? 2 : 0) | (Level4(B) >= t ? 4 : 0);
  // Above 128 the strongest channel is on everywhere and its excess a decides how many positions
  // turn bright. With 200, 100, 50, a is 72 and Level4 gives 9, so 9 of 16 positions are bright.
  int a = m - 128;
  int v[3] = {R, G, B};
  int dominant = R == m ? 0 : (G == m ? 1 : 2);
  int index = (1 << dominant) | (Level4(a) >= t ? 8 : 0);
  for (int c = 0; c < 3; ++c) {
    if (c == dominant) continue;
    // Bright positions show a lit channel at double strength, so the others are lowered to make up
    // for it. In the same example green 100 becomes 50 and is lit at 6 positions, all of them
    // bright ones.
    int reduced = v[c] - a > a ? v[c] - a : v[c] / 2;
    if (Level4(reduced) >= t) index |= 1 << c;
  }
  return index;
}

// Scales 0..255 to quarter steps of the field. 255 gives exactly four times the field's maximum
// (60, 124 or 252), so rounding up can never overflow the field.
int SixteenBitQuarterSteps(int v, int bits) {
  switch (bits) {
    case 4: return (60 * v + 5) / 251;
    case 5: return 124 * v / 253;
    default: return 252 * v / 254;
  }
}

}  // namespace

// The red, green and blue field widths and positions of the 16-bit layouts.
struct SixteenBitLayout {
  int redBits, redShift, greenBits, greenShift, blueBits;
};
// Indexed by the low two bits of ditherMode. Blue starts at bit 0 in every layout.
const SixteenBitLayout kSixteenBitLayouts[4] = {{5, 11, 6, 5, 5}, {6, 10, 5, 5, 5}, {5, 10, 5, 5, 5}, {6, 10, 6, 4, 4}};

// Colour and words are reset together: a following Tessro3DSetColour(0) counts as cached and uses
// the zero words.
void ClearFlatColourCache() {
  g_flat.colour = 0;
  for (auto& word : g_flat.pattern) word = 0;
}

// Returns 0xRRGGBB, the reverse of the caller's colours, which have red in the low byte. Entries
// past the caller's palette read as 0.
std::uint32_t PaletteColour(int n) {
  const PALETTEENTRY& e = CopiedEntries()[n & 0xFF];
  return (std::uint32_t(e.peRed) << 16) | (std::uint32_t(e.peGreen) << 8) | e.peBlue;
}

namespace {

// The pattern of colour c for the current target, one word per row phase, in memory order.
void BuildPattern(std::uint32_t c) {
  const int R = c & 0xFF, G = (c >> 8) & 0xFF, B = (c >> 16) & 0xFF;
  const int ox = g_state.ditherOriginX, oy = g_state.ditherOriginY;
  std::uint32_t* out = g_flat.pattern;
  int value[4][4] = {};
  switch (g_state.targetFormat) {
    case kFormat1: {
      // The weights add up to 256. White gives Y = 65535 and k = 16, which sets every position;
      // grey 128 gives k = 8, half of them.
      std::uint32_t Y = 77u * R + 151u * G + 28u * B;
      Y += Y / 256;
      int k = static_cast<int>(17u * Y / 65536u);
      for (int r = 0; r < 4; ++r)
        for (int p = 0; p < 4; ++p) value[r][p] = k >= kT1[r][p] ? 1 : 0;
      break;
    }
    case kFormat4:
      for (int r = 0; r < 4; ++r)
        for (int p = 0; p < 4; ++p) value[r][p] = SixteenColourIndex(R, G, B, r, p);
      break;
    case kFormat8:
      if (g_state.colourMatching >= 4) {
        // Each channel is rounded to 5 bits, with blue highest in the index. The result is one
        // undithered index, so the origin shift is not needed.
        int r5 = (31 * R + 127) / 255, g5 = (31 * G + 127) / 255, b5 = (31 * B + 127) / 255;
        std::uint32_t index = g_tables.inverse[b5 * 1024 + g5 * 32 + r5];
        for (int r = 0; r < 4; ++r) out[r] = index * 0x01010101u;
        return;
      }
      if ((g_state.colourMatching == 2 || g_state.colourMatching == 3) && R == G && G == B) {
        for (int r = 0; r < 4; ++r)
          for (int p = 0; p < 4; ++p) value[r][p] = (g_tables.greyRows[r][R] >> (8 * p)) & 0xFF;
      } else {
        for (int r = 0; r < 4; ++r)
          for (int p = 0; p < 4; ++p) {
            int t = kT8[r][p], lr = 0, lg = 0, lb = 0;
            // Counts the cube level 0 to 5. For R = 100, thresholds up to 49 give level 2 and the
            // threshold 50 gives level 1.
            for (int k = 0; k < 5; ++k) {
              lr += R >= t + 51 * k;
              lg += G >= t + 51 * k;
              lb += B >= t + 51 * k;
            }
            value[r][p] = g_tables.cubeToPalette[lr + 6 * lg + 36 * lb];
          }
      }
      break;
    case kFormat16: {
      const SixteenBitLayout& l = kSixteenBitLayouts[g_state.ditherMode & 3];
      int px[2][2];
      for (int r = 0; r < 2; ++r)
        for (int p = 0; p < 2; ++p) {
          // (row 0, pixel 0) rounds up from a quarter step, (1, 1) from a half, (1, 0) from
          // three quarters, (0, 1) never.
          int need = r == 0 ? (p == 0 ? 1 : 5) : (p == 1 ? 2 : 3);
          auto channel = [&](int v, int bits) {
            // For v = 128 in 5 bits, q is 62: 15 with remainder 2, so two of the four pixels
            // become 16 and two stay 15.
            int q = SixteenBitQuarterSteps(v, bits);
            return q / 4 + (q % 4 >= need ? 1 : 0);
          };
          px[r][p] = (channel(R, l.redBits) << l.redShift) | (channel(G, l.greenBits) << l.greenShift) | channel(B, l.blueBits);
        }
      for (int r = 0; r < 4; ++r) {
        // This case returns before the common shift, so the origin is applied here; only its
        // parity matters to a 2 by 2 pattern.
        int cr = ((r & 1) ^ (oy & 1));
        int p0 = ox & 1;
        out[r] = std::uint32_t(px[cr][p0]) | (std::uint32_t(px[cr][p0 ^ 1]) << 16);
      }
      return;
    }
    default: {
      // Red and blue change places and the top byte is kept: 0x000000FF becomes 0x00FF0000.
      std::uint32_t pixel = (c & 0xFF000000u) | (std::uint32_t(R) << 16) | (std::uint32_t(G) << 8) | std::uint32_t(B);
      for (int r = 0; r < 4; ++r) out[r] = pixel;
      return;
    }
  }
  // Shift by the dither origin, then pack 4 pixels repeated across the word.
  for (int r = 0; r < 4; ++r) {
    int stored[4];
    // The mask also wraps negative differences: with ox = 1, pixel 0 takes column 3.
    for (int p = 0; p < 4; ++p) stored[p] = value[(r + oy) & 3][(p - ox) & 3];
    std::uint32_t word = 0;
    switch (g_state.targetFormat) {
      case kFormat1: {
        std::uint32_t byte = 0;
        // The leftmost pixel is the top bit, and the four pixels appear twice in the byte.
        for (int p = 0; p < 8; ++p) byte |= std::uint32_t(stored[p & 3]) << (7 - p);
        word = byte * 0x01010101u;
        break;
      }
      case kFormat4: {
        // The left pixel of each pair is the high nibble: indices 1, 2, 3, 4 lie in memory as 12
        // 34 12 34.
        std::uint32_t bytes = (std::uint32_t(stored[0]) << 4 | stored[1]) | (std::uint32_t(stored[2]) << 4 | stored[3]) << 8;
        word = bytes | bytes << 16;
        break;
      }
      default:
        for (int p = 0; p < 4; ++p) word |= std::uint32_t(stored[p] & 0xFF) << (8 * p);
        break;
    }
    out[r] = word;
  }
}

}  // namespace

std::int32_t SetTransparentColour(std::uint32_t colour, std::uint32_t style) {
  // Below 32 bpp the style is ignored and the colour becomes a plain flat fill.
  if (g_state.targetFormat < kFormat32) return Tessro3DSetColour(colour);
  std::uint32_t type = style & 0xFF;
  // Checked before anything is written, so a bad type leaves the current fill as it was.
  if (type > 12) Fail(kErrBadTransparencyStyle);
  g_state.fillParams = type;
  if (type == 4 || type == 5 || type == 6 || type == 10 || type == 11)
    colour = (colour & 0x00FFFFFFu) | ((style >> 8) & 0xFF) << 24;
  // The words equal what BuildPattern makes for a 32-bpp target, so Tessro3DSetColour may reuse
  // them for this colour.
  g_flat.colour = colour;
  std::uint32_t pixel = (colour & 0xFF000000u) | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  for (auto& word : g_flat.pattern) word = pixel;
  // Types 4 to 6 share fill styles 3 to 5 with types 1 to 3; they differ in taking the top byte
  // from the style, not from the colour.
  g_state.fillStyle = type <= 3 ? type + 2 : type - 1;
  return 0;
}

}  // namespace tessro3d

using namespace tessro3d;

extern "C" {

LOGPALETTE* TESSRO3D_CALL Tessro3DSelectPalette(std::int32_t mode) {
  ClearFlatColourCache();
  // The unsigned cast sends negative modes to 1 as well. The tables follow only at the next
  // Tessro3DSetPalette.
  g_state.paletteMode = static_cast<std::uint32_t>(mode) > 2 ? 1 : static_cast<std::uint8_t>(mode);
  return reinterpret_cast<LOGPALETTE*>(&g_builtIn);
}

std::int32_t TESSRO3D_CALL Tessro3DSetPalette(const LOGPALETTE* palette) {
  if (!palette) return 0;  // nothing to copy; the tables stay as they are
  // Only the entries the caller declares are read: a shorter palette is not read past its end.
  std::memset(g_tables.paletteCopy, 0, sizeof g_tables.paletteCopy);
  std::memcpy(g_tables.paletteCopy, palette, 4);
  std::uint32_t count = palette->palNumEntries > 256 ? 256 : palette->palNumEntries;
  std::memcpy(g_tables.paletteCopy + 4, palette->palPalEntry, count * sizeof(PALETTEENTRY));
  std::memset(g_tables.paletteToCube, 0, sizeof g_tables.paletteToCube);
  // Mode 1 maps the caller's entries as they stand; the other modes look up a palette entry for
  // each cube colour.
  if (g_state.paletteMode == 1)
    palette_match::MapGivenPalette(CopiedEntries(), 256, Tables());  // those past the caller's are zero
  else
    palette_match::MapCubeToPalette(CopiedEntries(), CopiedCount(), g_lastNearest, Tables());
  // Must run before paletteTables is cleared, because it reads that value to decide whether the
  // old table still holds.
  BuildInverseTable();
  g_state.paletteTables = 0;
  return 0;
}

std::int32_t TESSRO3D_CALL Tessro3DSetColour(std::uint32_t colour) {
  // Only the colour is compared, though the pattern also depends on target format, dither origin,
  // dither mode and colour matching. Code that changes one of these has to clear the cache.
  if (colour != g_flat.colour) {
    g_flat.colour = colour;
    BuildPattern(colour);
  }
  g_state.fillStyle = kFillFlat;
  return 0;
}

}  // extern "C"
