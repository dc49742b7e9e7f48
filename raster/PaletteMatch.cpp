/*
 * Matches colours to palette entries by squared RGB distance and fills the lookup tables built on
 * that. A palette is either used directly, with identity maps from MapGivenPalette, or reached
 * through a fixed colour cube with greys, which MapCubeToPalette ties to its entries.
 * BuildInverseTable then gives each inverse cell an entry, using a sorted search that
 * PrepareSearch sets up and FindNearest walks. In the cube case it reads cubeToPalette, so
 * MapCubeToPalette has to run first. The caller's lastFound carries the latest match from one
 * search to the next.
 */
#include "raster/PaletteMatch.h"

#include <cstring>

namespace palette_match {

namespace {

// The built-in palette as 0xRRGGBB.
const DWORD kBuiltInRgb[kBuiltInEntries] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0xC0DCC0, 0xA6CAF0, 0x888888, 0xE6FFE6, 0xFFFFEE, 0xFFE6E6, 0xFFFFE6, 0x3C3C3C,
    0xCCCCCC, 0x33CCCC, 0xCC33CC, 0x3333CC, 0xCCCC33, 0x33CC33, 0xCC3333, 0x333333,
    0x2B2B2B, 0x919191, 0xEEEEEE, 0x4D4D4D, 0xB3B3B3, 0x111111, 0x6F6F6F, 0xD5D5D5,
    0x333300, 0xCC3300, 0x33CC00, 0xCCCC00, 0x3333FF, 0xCC33FF, 0x33CCFF, 0xCCCCFF,
    0x99FF99, 0x66FF99, 0x990099, 0x660099, 0x99FF66, 0x66FF66, 0x990066, 0x660066,
    0xCCCC99, 0x33CC99, 0xCC3399, 0x333399, 0xCCCC66, 0x33CC66, 0xCC3366, 0x333366,
    0x006600, 0xFF6600, 0x009900, 0xFF9900, 0x0066FF, 0xFF66FF, 0x0099FF, 0xFF99FF,
    0x330066, 0xCC0066, 0x33FF66, 0xCCFF66, 0x330099, 0xCC0099, 0x33FF99, 0xCCFF99,
    0x99CCFF, 0x66CCFF, 0x9933FF, 0x6633FF, 0x99CC00, 0x66CC00, 0x993300, 0x663300,
    0xCC99FF, 0x3399FF, 0xCC66FF, 0x3366FF, 0xCC9900, 0x339900, 0xCC6600, 0x336600,
    0x003366, 0xFF3366, 0x00CC66, 0xFFCC66, 0x003399, 0xFF3399, 0x00CC99, 0xFFCC99,
    0x330033, 0xCC0033, 0x33FF33, 0xCCFF33, 0x3300CC, 0xCC00CC, 0x33FFCC, 0xCCFFCC,
    0x99CCCC, 0x66CCCC, 0x9933CC, 0x6633CC, 0x99CC33, 0x66CC33, 0x993333, 0x663333,
    0xCC99CC, 0x3399CC, 0xCC66CC, 0x3366CC, 0xCC9933, 0x339933, 0xCC6633, 0x336633,
    0x003333, 0xFF3333, 0x00CC33, 0xFFCC33, 0x0033CC, 0xFF33CC, 0x00CCCC, 0xFFCCCC,
    0x330000, 0xCC0000, 0x33FF00, 0xCCFF00, 0x3300FF, 0xCC00FF, 0x33FFFF, 0xCCFFFF,
    0x99CC99, 0x66CC99, 0x993399, 0x663399, 0x99CC66, 0x66CC66, 0x993366, 0x663366,
    0xCC9999, 0x339999, 0xCC6699, 0x336699, 0xCC9966, 0x339966, 0xCC6666, 0x336666,
    0x003300, 0xFF3300, 0x00CC00, 0xFFCC00, 0x0033FF, 0xFF33FF, 0x00CCFF, 0xFFCCFF,
    0x006666, 0xFF6666, 0x009966, 0xFF9966, 0x006699, 0xFF6699, 0x009999, 0xFF9999,
    0x9999FF, 0x6699FF, 0x9966FF, 0x6666FF, 0x999900, 0x669900, 0x996600, 0x666600,
    0x99FFFF, 0x66FFFF, 0x9900FF, 0x6600FF, 0x99FF00, 0x66FF00, 0x990000, 0x660000,
    0x000066, 0xFF0066, 0x00FF66, 0xFFFF66, 0x000099, 0xFF0099, 0x00FF99, 0xFFFF99,
    0x006633, 0xFF6633, 0x009933, 0xFF9933, 0x0066CC, 0xFF66CC, 0x0099CC, 0xFF99CC,
    0x9999CC, 0x6699CC, 0x9966CC, 0x6666CC, 0x999933, 0x669933, 0x996633, 0x666633,
    0x99FFCC, 0x66FFCC, 0x9900CC, 0x6600CC, 0x99FF33, 0x66FF33, 0x990033, 0x660033,
    0x000033, 0xFF0033, 0x00FF33, 0xFFFF33, 0x0000CC, 0xFF00CC, 0x00FFCC, 0xFFFFCC,
    0xF7F7F7, 0x444444, 0x222222, 0xA2A2A2, 0x5E5E5E, 0xDDDDDD, 0xBBBBBB, 0x090909,
    0x999999, 0x669999, 0x996699, 0x666699, 0x999966, 0x669966, 0x996666, 0x666666,
    0x777777, 0xC4C4C4, 0xAAAAAA, 0x1A1A1A, 0xE6E6E6, 0x555555, 0xFFFBF0, 0xA0A0A4,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The cube and greys as palette entries, so that one search serves both.
struct CubeGreyEntries {
  PALETTEENTRY entries[kCubeAndGreys];
  CubeGreyEntries() {
    // Red varies fastest, then green, then blue, in steps of 51. Entry 44 has 44 % 6 = 2, 7 % 6 =
    // 1 and 44 / 36 = 1, so it is (102, 51, 51).
    for (int i = 0; i < kCubeColours; ++i)
      entries[i] = PALETTEENTRY{BYTE(51 * (i % 6)), BYTE(51 * ((i / 6) % 6)), BYTE(51 * (i / 36)), 0};
    for (int k = 0; k < kCubeAndGreys - kCubeColours; ++k) {
      const BYTE v = BYTE((17 * k + 1) / 2);  // k x 8.5, rounded
      entries[kCubeColours + k] = PALETTEENTRY{v, v, v, 0};
    }
  }
};
const PALETTEENTRY* CubeGrey() {
  // Built on the first call and kept until the program ends, so the returned pointer stays valid.
  static const CubeGreyEntries table;
  return table.entries;
}

// Pattern offsets into the grey ramp for the four rows and columns of the grey dither.
const int kGreyDitherOffsets[4][4] = {
    {16, 3, 13, 0},
    {7, 12, 4, 9},
    {14, 1, 15, 2},
    {5, 10, 6, 11},
};

// Replaces a failed search (-1) by the previous match. The callers use the result as an array
// index, so lastFound must hold a valid index before the first search.
int Found(int nearest, int& lastFound) {
  if (nearest >= 0) lastFound = nearest;
  return lastFound;
}

}  // namespace

void FillBuiltInEntries(PALETTEENTRY* entries) {
  for (int i = 0; i < kBuiltInEntries; ++i) {
    const DWORD c = kBuiltInRgb[i];
    // The cast to BYTE keeps the low eight bits: 0xC0DCC0 becomes 192, 220, 192.
    entries[i] = PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0};
  }
}

// Packs the entry as a COLORREF, with red in the low byte, the reverse of the built-in table's
// order. The index is not checked.
DWORD CubeGreyColour(int i) {
  const PALETTEENTRY& e = CubeGrey()[i];
  return DWORD(e.peRed) | DWORD(e.peGreen) << 8 | DWORD(e.peBlue) << 16;
}

// Returns -1 when no entry is usable. The scan runs downwards and replaces the best only by a
// strictly nearer entry, so of equal distances the highest index wins; FindNearest has to keep the
// same rule.
int NearestEntry(const PALETTEENTRY* entries, int count, int r, int g, int b) {
  int best = -1;
  int bestDistance = 0x7FFFFFFF;
  for (int i = count - 1; i >= 0; --i) {
    const PALETTEENTRY& e = entries[i];
    // Entries with this flag bit are never offered as a match; PrepareSearch leaves out the same
    // ones.
    if (e.peFlags & 0x80) continue;
    // Partial sums only grow: an entry is dropped as soon as one is no nearer.
    const int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
    int distance = dr * dr;
    if (distance >= bestDistance) continue;
    distance += dg * dg;
    if (distance >= bestDistance) continue;
    distance += db * db;
    if (distance >= bestDistance) continue;
    bestDistance = distance;
    best = i;
  }
  return best;
}

// Cube index and palette index are the same here, so both maps are the identity. The indices are
// stored as bytes, so count may be at most 256. The grey tables are not filled.
void MapGivenPalette(const PALETTEENTRY* entries, int count, const Tables& tables) {
  for (int i = 0; i < count; ++i) {
    tables.cubeToPalette[i] = tables.paletteToCube[i] = BYTE(i);
    tables.red[i] = entries[i].peRed;
    tables.green[i] = entries[i].peGreen;
    tables.blue[i] = entries[i].peBlue;
  }
}

void MapCubeToPalette(const PALETTEENTRY* entries, int count, int& lastFound, const Tables& tables) {
  const PALETTEENTRY* cube = CubeGrey();
  for (int i = 0; i < kCubeAndGreys; ++i) {
    const int n = Found(NearestEntry(entries, count, cube[i].peRed, cube[i].peGreen, cube[i].peBlue), lastFound);
    tables.cubeToPalette[i] = BYTE(n);
    // Several cube colours can share one entry, and the last one written wins, so a grey beats a
    // cube colour. Entries that nothing maps to keep their old content.
    tables.paletteToCube[n] = BYTE(i);
  }
  // Each grey level fills 17 ramp places, and a grey value g starts at 2 x g, because levels are
  // 8.5 apart. For g = 100 the places from 200 on give level 11 below 204 and level 12 from there,
  // so row 0 with offsets 16, 3, 13, 0 gives levels 12, 11, 12, 11.
  for (int j = 0; j < kGreyRampLength; ++j) tables.greyRamp[j] = tables.cubeToPalette[kCubeColours + j / 17];
  for (int row = 0; row < 4; ++row)
    for (int grey = 0; grey < 256; ++grey) {
      // Four dithered pixels in one word, column 0 in the low byte, which comes first in memory on
      // a little-endian machine. Grey 255 reaches ramp place 2 x 255 + 16 = 526, so the ramp must
      // be at least 527 long.
      DWORD word = 0;
      for (int column = 0; column < 4; ++column)
        word |= DWORD(tables.greyRamp[2 * grey + kGreyDitherOffsets[row][column]]) << (8 * column);
      tables.greyRows[row][grey] = word;
    }
}

// Sorts the usable entries by one colour component, so that FindNearest can start at the wanted
// key and stop early on both sides. The arrays key, other1, other2 and index run in parallel.
void PrepareSearch(NearestSearch& search, const PALETTEENTRY* entries, int count) {
  // The axis of the widest spread prunes the most.
  int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  search.usable = 0;
  for (int i = 0; i < count; ++i) {
    const PALETTEENTRY& e = entries[i];
    if (e.peFlags & 0x80) continue;
    ++search.usable;
    const int c[3] = {e.peRed, e.peGreen, e.peBlue};
    for (int k = 0; k < 3; ++k) {
      if (c[k] < low[k]) low[k] = c[k];
      if (c[k] > high[k]) high[k] = c[k];
    }
  }
  // Green is kept when spreads are equal, and also when no entry is usable.
  int axis = 1;
  for (int k = 0; k < 3; ++k)
    if (high[k] - low[k] > high[axis] - low[axis]) axis = k;
  search.axis = axis;
  // A counting sort on the key: how many keys are below each value gives each value's first
  // position.
  int below[257] = {};
  auto components = [axis](const PALETTEENTRY& e, int& key, int& o1, int& o2) {
    const int c[3] = {e.peRed, e.peGreen, e.peBlue};
    key = c[axis];
    o1 = c[(axis + 1) % 3];
    o2 = c[(axis + 2) % 3];
  };
  for (int i = 0; i < count; ++i) {
    if (entries[i].peFlags & 0x80) continue;
    int key, o1, o2;
    components(entries[i], key, o1, o2);
    // Counted one place higher, so that the running sum leaves in below[v] the number of keys
    // smaller than v.
    ++below[key + 1];
  }
  for (int v = 0; v < 256; ++v) below[v + 1] += below[v];
  // Copied now because the next loop advances below as its write positions. Keys 10, 10 and 40
  // give 0 for value 10, 2 for values 11 to 40 and 3 from 41 on; place 256 holds the number of
  // usable entries.
  for (int v = 0; v <= 256; ++v) search.firstAtLeast[v] = short(below[v]);
  for (int i = 0; i < count; ++i) {
    if (entries[i].peFlags & 0x80) continue;
    int key, o1, o2;
    components(entries[i], key, o1, o2);
    const int at = below[key]++;
    search.key[at] = BYTE(key);
    search.other1[at] = BYTE(o1);
    search.other2[at] = BYTE(o2);
    // Stored as a byte, so count must not exceed 256.
    search.index[at] = BYTE(i);
  }
}

// Walks outwards from the key's place in the sorted order, first up and then down, so the second
// walk already profits from the best distance of the first. The component on the search axis must
// lie in 0 to 255, as it indexes firstAtLeast. The result is -1 when the search holds no entries.
int FindNearest(const NearestSearch& search, int r, int g, int b) {
  const int c[3] = {r, g, b};
  const int key = c[search.axis], o1 = c[(search.axis + 1) % 3], o2 = c[(search.axis + 2) % 3];
  int best = -1;
  int bestDistance = 0x7FFFFFFF;
  // Of equal distances the higher index wins, as in NearestEntry; an entry whose key alone is
  // farther than the best distance cannot win or tie, nor can any entry past it on that side.
  // (Without branches: which entry wins is as unpredictable as the colours.)
  auto consider = [&](int at, int keyDistance) {
    const int d1 = search.other1[at] - o1, d2 = search.other2[at] - o2;
    const int distance = keyDistance + d1 * d1 + d2 * d2;
    const int index = search.index[at];
    const bool wins = (distance < bestDistance) | ((distance == bestDistance) & (index > best));
    bestDistance = wins ? distance : bestDistance;
    best = wins ? index : best;
  };
  const int start = search.firstAtLeast[key];
  for (int at = start; at < search.usable; ++at) {
    const int dk = search.key[at] - key;
    // Strictly greater, so that a possible tie is still considered: with a best distance of 100, a
    // key 10 away is examined and a key 11 away (121) ends the walk.
    if (dk * dk > bestDistance) break;
    consider(at, dk * dk);
  }
  for (int at = start - 1; at >= 0; --at) {
    const int dk = key - search.key[at];
    if (dk * dk > bestDistance) break;
    consider(at, dk * dk);
  }
  return best;
}

void PrepareInverseSearch(NearestSearch& search, const PALETTEENTRY* entries, int count, bool givenPalette,
                          int cubeCandidates) {
  // The choice decides what a found index means: a palette entry in the first case, a cube or grey
  // index in the second. cubeCandidates limits the search to the first entries of the cube table,
  // so it must not exceed kCubeAndGreys.
  if (givenPalette)
    PrepareSearch(search, entries, count);
  else
    PrepareSearch(search, CubeGrey(), cubeCandidates);
}

void BuildInverseTable(const PALETTEENTRY* entries, int count, bool givenPalette, int cubeCandidates,
                       int& lastFound, const Tables& tables) {
  NearestSearch search;
  PrepareInverseSearch(search, entries, count, givenPalette, cubeCandidates);
  for (int cell = 0; cell < kInverseCells; ++cell) {
    const int n = Found(InverseCandidate(search, cell), lastFound);
    // A cube index still has to be translated to a palette entry. In that case lastFound is left
    // holding a cube index, not a palette index.
    tables.inverse[cell] = givenPalette ? BYTE(n) : tables.cubeToPalette[n];
  }
}

}  // namespace palette_match
