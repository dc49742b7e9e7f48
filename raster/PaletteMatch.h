// Colour matching against a palette, shared by the rasterizer and Tessro3D: the built-in
// 256-colour palette, the 247 colours of the cube and its greys, the nearest-entry search, and
// the tables an 8-bit target is drawn through (cube map, component tables, grey dither rows and
// the inverse-colour table). Each library keeps the tables in its own state; this code fills them.
#pragma once

#include "framework/core/WinTypes.h"

namespace palette_match {

constexpr int kBuiltInEntries = 256;
constexpr int kCubeColours = 216;     // 6 x 6 x 6, levels of 51
constexpr int kCubeAndGreys = 247;    // the cube, then 31 greys
constexpr int kGreyRampLength = 527;  // each grey's palette index, 17 times
constexpr int kInverseCells = 32768;  // blue5 << 10 | green5 << 5 | red5

// The built-in palette's 256 entries (flags clear): the twenty static system colours at 0..9
// and 246..255, the 216 cube colours and the greys between.
void FillBuiltInEntries(PALETTEENTRY* entries);

// Colour i of the cube and greys, as 0x00BBGGRR.
DWORD CubeGreyColour(int i);

// The entry nearest to (r, g, b) by squared distance. Entries flagged 0x80 are skipped; the
// search runs from the last entry to the first, so of equal distances the highest index wins.
// -1 when no entry is usable.
int NearestEntry(const PALETTEENTRY* entries, int count, int r, int g, int b);

// NearestEntry made ready for one palette, for many searches: the usable entries ordered along
// the axis (red, green or blue) on which they spread widest, so that a search looks only at the
// entries that axis alone does not already put farther than the best one found. Its answers are
// NearestEntry's, ties included. Plain data: a copy is a copy.
struct NearestSearch {
  int usable;              // entries not flagged
  int axis;                // 0 red, 1 green, 2 blue: the order's axis
  BYTE key[256];           // the entries' components: key on the axis, the other two after
  BYTE other1[256];
  BYTE other2[256];
  BYTE index[256];         // their palette indices
  short firstAtLeast[257]; // the position of the first entry whose key is v or more
};
// count: at most 256.
void PrepareSearch(NearestSearch& search, const PALETTEENTRY* entries, int count);
// As NearestEntry(entries, count, r, g, b) for the palette the search was made ready for.
int FindNearest(const NearestSearch& search, int r, int g, int b);

// An inverse-colour cell's colour: each 5-bit level widened to 8 bits as (k << 3) | (k >> 2).
inline int CellLevel(int cell, int shift) {
  const int k = (cell >> shift) & 31;
  return (k << 3) | (k >> 2);
}

// The search an inverse-colour table's cells are found by: the palette itself (given palette)
// or the first cubeCandidates cube and grey colours.
void PrepareInverseSearch(NearestSearch& search, const PALETTEENTRY* entries, int count, bool givenPalette,
                          int cubeCandidates);
// One cell's nearest candidate (-1 when none is usable): with a given palette the entry of the
// table, else the cube or grey colour whose palette index (cubeToPalette) the table holds.
inline int InverseCandidate(const NearestSearch& search, int cell) {
  return FindNearest(search, CellLevel(cell, 0), CellLevel(cell, 5), CellLevel(cell, 10));
}

// Where a library keeps the tables of its 8-bit targets.
struct Tables {
  BYTE* cubeToPalette;  // [256] the palette index of each cube and grey colour
  BYTE* paletteToCube;  // [256] the last cube or grey colour mapped to each entry
  DWORD* red;           // [256] the entries' components (given-palette mode)
  DWORD* green;
  DWORD* blue;
  BYTE* greyRamp;          // [kGreyRampLength]
  DWORD (*greyRows)[256];  // [4][256] four palette indices in pixel order, per grey and row
  BYTE* inverse;           // [kInverseCells]
};

// Given-palette mode: entries 0..count-1 stand for themselves, and their components are listed.
void MapGivenPalette(const PALETTEENTRY* entries, int count, const Tables& tables);

// The cube modes: each cube and grey colour maps to its nearest entry, and the grey ramp and
// grey dither rows follow. A search that finds no usable entry gives lastFound, and every
// answer is left in it.
void MapCubeToPalette(const PALETTEENTRY* entries, int count, int& lastFound, const Tables& tables);

// The whole inverse-colour table at once: each 5-5-5 cell's nearest entry of the palette itself
// (given palette), or the palette index of its nearest among the first cubeCandidates cube and
// grey colours. lastFound as for MapCubeToPalette. (A library that fills its table cell by cell
// as cells are first read uses PrepareInverseSearch and InverseCandidate instead.)
void BuildInverseTable(const PALETTEENTRY* entries, int count, bool givenPalette, int cubeCandidates,
                       int& lastFound, const Tables& tables);

}  // namespace palette_match
