// Chooses a palette for a picture of 32-bit pixels: a variance-minimising quantiser over a
// 33 x 33 x 33 grid of cumulative colour moments with greedy box cutting, extended with fixed
// colours that boxes prefer, the 16 standard colours on request, a web-safe-only mode, snapping
// to web-safe or black/white, three-way re-splits of a box with its sibling, an exact-palette
// shortcut for pictures with few colours, and a palette sorted by use.
//
// Call protocol: set the options, Clear, AddPixels (once per picture), AddFixedColour as
// wanted, CutBoxes(n), MakePalette(palette, n).
#pragma once

#include "framework/core/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class PaletteQuantiser {
public:
  static constexpr int kGridSide = 33;
  static constexpr int kCellCount = kGridSide * kGridSide * kGridSide;
  static constexpr int kMaxExactColours = 256;
  static constexpr int kMaxFixedColours = 256;
  static constexpr int kMaxBoxes = 256;

  PaletteQuantiser();
  ~PaletteQuantiser();
  PaletteQuantiser(const PaletteQuantiser&) = delete;
  PaletteQuantiser& operator=(const PaletteQuantiser&) = delete;

  void Clear();
  // Clear, and every option and fixed colour back to a new quantiser's: a quantiser kept from
  // an earlier picture then works as a new one, with its buffers' room kept.
  void Reset();
  void AddPixels(const std::uint32_t* pixels, std::size_t count);
  void AddFixedColour(BYTE red, BYTE green, BYTE blue);
  void ClearFixedColours() {
    SettleCut();
    m_fixedCount = m_fixedConsidered = 0;
  }
  // The boxes are cut when first needed: a palette of the exact colours never looks at them.
  void CutBoxes(int maxColours);
  // Writes the palette entries and palNumEntries (the palette must hold maxColours entries).
  // True when the palette is the picture's exact colours (or empty).
  bool MakePalette(LOGPALETTE* palette, int maxColours);

  // Channel index (1..32) of a value: the nearest of 32 evenly spaced levels.
  static int ChannelIndex(int value) { return 1 + (value * 31 + 127) / 255; }
  // Boundary k: channel index k + 1 starts at this value (Boundary(0) = 0, Boundary(32) = 256).
  // A box with indices lo .. hi covers the values Boundary(lo) .. Boundary(hi) - 1.
  static int Boundary(int k);

  // Options, set by the owner before use.
  bool includeSystemColours = false;
  bool twoWayCutsOnly = false;
  bool webSafeOnly = false;
  bool exactColoursAllowed = true;
  void SetWebSnapDistance(int distance) {
    SettleCut();
    m_webSnap = distance;
    m_webSnapSquared = distance * distance;
  }
  void SetBlackWhiteSnapDistance(int distance) {
    SettleCut();
    m_bwSnap = distance;
    m_bwSnapSquared = distance * distance;
  }

  int DistinctColourCount() const { return m_exactCount; }
  int BoxCount() {
    SettleCut();
    return m_boxCount;
  }

private:
  struct Box {
    int r0, r1, g0, g1, b0, b1;  // holds cells lo+1 .. hi on each axis
    int volume;
    double score;  // the box's squared error: the key for choosing the next box to split
    BYTE red, green, blue;
    Box* sibling;
    // Listed cells: the box's cells are m_list[cellBegin .. cellEnd - 1]. A cut orders the cut
    // box's run so that each part's cells are a run of their own, and a box and its sibling are
    // always the two halves of one run, so the boxes a re-split joins hold one run together.
    int cellBegin, cellEnd;
  };
  struct Moments {
    double w, r, g, b, sq;
    Moments operator-(const Moments& o) const { return {w - o.w, r - o.r, g - o.g, b - o.b, sq - o.sq}; }
    Moments operator+(const Moments& o) const { return {w + o.w, r + o.r, g + o.g, b + o.b, sq + o.sq}; }
  };
  struct ExactColour {
    std::uint32_t colour;  // 0x00RRGGBB
    std::uint32_t count;
  };
  struct ResultEntry {
    BYTE red, green, blue, box;
    double count;
  };
  struct Cut {
    int axis;  // 0 red, 1 green, 2 blue
    int position;
    double value;
  };

  static int Cell(int r, int g, int b) { return (r * kGridSide + g) * kGridSide + b; }
  const double* At(int r, int g, int b) const { return &m_cells[std::size_t(Cell(r, g, b)) * kMomentCount]; }
  // Runs a cut that CutBoxes left for later.
  void SettleCut() {
    if (m_cutPending >= 0) RunCut();
  }
  void RunCut();
  void MakeCumulative();
  void MakeBounds();
  // An upper bound of the scores of any split of the box (see MakeBounds).
  double Bound(const Box& box) const;
  // Listed cells to search (all of them, or those of the boxes a re-split joins).
  struct ListedCell;
  struct CellSpan {
    const ListedCell* begin;
    const ListedCell* end;
  };
  CellSpan AllCells() const { return CellSpan{m_list.data(), m_list.data() + m_list.size()}; }
  // The box's own cells when listed (all of them otherwise: the grid's sums do not read them).
  CellSpan BoxCells(const Box& box) const {
    return m_sparse ? CellSpan{m_list.data() + box.cellBegin, m_list.data() + box.cellEnd} : AllCells();
  }
  // Orders the run of listed cells from begin to end so that each box given holds a run of its
  // own, in the order given (the last box takes the rest).
  void SortCellsInto(int begin, int end, Box* const* boxes, int count);
  Moments Volume(const Box& box) const { return Volume(box, AllCells()); }
  // The same from the listed cells given, which must be the box's own run (when the cells are
  // listed).
  Moments Volume(const Box& box, CellSpan cells) const;
  // The moments of the box's cells up to plane q of the axis (from the grid's origin on that
  // axis): the moments of the box's cells between planes lo and q are Plane(q) - Plane(lo).
  Moments Plane(const Box& box, int axis, int q) const;
  // The moments of the box's cells between planes lo and q of each axis, for every q from the
  // box's lo to its hi (planes[axis][q]; planes[axis][lo] is zero), for the axes the box spans
  // at least two planes of. Every moment is a whole number, so both ways of making them (grid
  // differences, or sums over the listed cells, which must hold the box's) agree exactly.
  void BoxPlanes(const Box& box, Moments (*planes)[kGridSide], CellSpan cells) const;
  // A picture's cells as a list while few enough (m_sparse): the cut then reads the list and
  // the cumulative grid is never made.
  void MakeCellList();
  // Whether cutting up to n boxes would end with each listed cell a box of its own, and each
  // box's colour that of its cell alone; then BoxEachCell gives the cells their boxes at once.
  bool EachCellEndsABox(int n) const;
  void BoxEachCell();
  // Chooses the box's colour; returns its score (higher is better, -1e100 for never).
  inline double ColourBox(Box& box, const Moments& m) const;
  double BoxError(const Box& box, const Moments& m) const;
  // ColourBox's score of a part from its sums, without choosing a colour: the best of the fixed
  // colours m_fixed[fixed[i]] (i below count) for which inside(i) holds, where there is one, else
  // its mean's.
  template <typename Inside>
  double PartScore(const double* sums, const int* fixed, int count, Inside&& inside) const;
  inline bool InsideBox(const Box& box, int red, int green, int blue) const;
  // Whether every part of the box takes the rounded mean of its pixels whichever way it is cut:
  // plain colours, or no fixed colour inside the box with neither web-safe colours nor snaps.
  bool PlainInside(const Box& box) const;
  static inline void SetVolume(Box& box);
  static inline void Split(const Box& whole, int axis, int position, Box& lower, Box& upper);
  // Best two-way cut of a box (scored parts); value below -1e50 when it cannot be cut.
  Cut BestTwoWayCut(const Box& box, CellSpan cells) const;
  // BestTwoWayCut of listed cells with plain colours: only the planes that hold a cell of the
  // box can give the best cut, and only they are tried.
  Cut BestListedPlainCut(const Box& box, CellSpan cells) const;
  // Two-way cuts gathered and then scored together, each side taking its mean (or one fixed
  // colour where it holds it).
  template <bool kFixed>
  struct TwoWayCuts;
  // The plane scan of BestListedPlainCut: the box's cells' weight and colour sums are `total`,
  // the planes of each axis that hold any of them are marked in `occupied`, and
  // planeSums(axis, q, sums) sets sums to those of plane q.
  template <typename SumsOfPlane>
  static Cut BestPlainCut(const Box& box, const std::uint64_t* occupied, const double* total, SumsOfPlane&& planeSums);
  bool CutTwoWay(Box& box, Box& fresh);
  // A re-split joins a box with its sibling and cuts the joined box three ways again: an outer
  // plane, one side of it kept whole and the other halved by a cut of its own.
  bool ResplitThreeWay(Box& box, Box& fresh);
  // The re-split's search and its three boxes, given the joined box (and its run of cells).
  bool ResplitJoined(Box& box, Box& fresh, const Box& joined);
  enum class WholeSide { kLower, kUpper };  // which side of the outer plane is kept whole
  struct ThreeWayCut;
  // How the halved side's best cut is searched: through the grid, through the listed cells on
  // that side (a run of the sorted cells), or, with plain colours, from per-plane sums alone.
  enum class InnerSearch { kGridPlanes, kListedRuns, kListedPlaneSums };
  // What bounds a candidate's halved side, so that a hopeless one is not searched.
  enum class Pruning { kNone, kGridBounds, kCellBounds };
  struct JoinedCells;
  static Box JoinedBox(const Box& a, const Box& b);
  // Lists the joined box's cells sorted per axis, and sums them per plane of each axis (their
  // moments and their bounds) on the way; false when they cannot make three parts.
  bool SortJoinedCells(const Box& joined, JoinedCells& cells);
  void SumJoinedPlanes(const Box& joined, JoinedCells& cells) const;
  double HalvedSideBound(const JoinedCells& cells, const Box& halved, int axis, int p, WholeSide whole) const;
  Cut BestCutOfHalvedSide(const JoinedCells& cells, const Box& halved, const Moments& halvedMoments, int axis, int p,
                          WholeSide whole) const;
  ThreeWayCut BestThreeWayCut(const Box& joined, JoinedCells& cells) const;
  // A re-split searched from the joined box's sums below every pair of planes of two axes (see
  // PairSums): the parts of any candidate, and the planes of its halved side on every axis, are
  // then read from a table instead of summed from the grid or the cells for each candidate.
  // Used when a part's colour is its mean or a fixed colour inside it (no web-safe mode, no
  // snaps); it chooses the same cut as BestThreeWayCut.
  bool PairSearchApplies() const { return !m_cutWebSafeOnly && m_webSnap <= 0 && m_bwSnap <= 0; }
  struct PairSums;
  void MakePairSums(const Box& joined);
  ThreeWayCut BestThreeWayCutFromPairs(const Box& joined) const;
  // The same search for listed cells: the planes that hold neither a cell of the joined box nor a
  // fixed colour inside it are left out of its pair sums, so their size, the candidates and each
  // candidate's inner planes follow the box's own cells rather than the planes it spans (see
  // RankedSums).
  struct RankedSums;
  ThreeWayCut BestListedThreeWayCut(const Box& joined, CellSpan cells);
  // The sibling takes the whole side, the box and the fresh one the two halves.
  void ApplyResplit(Box& box, Box& fresh, const Box& joined, const ThreeWayCut& cut, CellSpan cells);
  void RecordBox(Box& box) { RecordBox(box, AllCells()); }
  void RecordBox(Box& box, CellSpan cells);
  bool SnapColour(int& red, int& green, int& blue) const;

  static constexpr int kMomentCount = 5;
  // A plain cut's score reads the weight and colour sums only (the first four moments).
  static constexpr int kPlainSums = 4;
  // Weight and colour sums of a set of listed cells per plane of each axis, how many of the
  // cells each plane holds, and which planes hold any.
  struct PlaneSums {
    double sums[3][kGridSide][kPlainSums];
    int cells[3][kGridSide];
    std::uint64_t occupied[3];
  };
  // Up to this many occupied cells the cut sums the listed cells instead of making the
  // cumulative grid, whose making and clearing cost more than the whole cut of such a picture
  // (each box reads only its own run of the cells). Below kMaxTouched: the list is complete.
  static constexpr std::size_t kMaxListedCells = 4000;
  // The same for a cut without the re-split's pair sums (two-way cuts only, web-safe colours or
  // snaps).
  static constexpr std::size_t kMaxListedCellsElse = 384;
  struct ListedCell {
    int index[3];  // channel indices 1..32 of red, green and blue
    double m[kMomentCount];
    double bound;  // |S|^2 / w of the cell (see MakeBounds)
    // All six comparisons, without a branch for each: which cells are inside a box follows no
    // pattern a branch predictor could learn.
    bool Inside(const Box& x) const {
      return (index[0] > x.r0) & (index[0] <= x.r1) & (index[1] > x.g0) & (index[1] <= x.g1) & (index[2] > x.b0) &
             (index[2] <= x.b1);
    }
  };

  int m_webSnap = 0, m_webSnapSquared = 0;
  int m_bwSnap = 0, m_bwSnapSquared = 0;
  bool m_cumulative = false;
  // The lowest grid index holding a pixel on each axis (kGridSide while none does): every cell
  // below it on an axis stays zero, cumulative or not.
  int m_low[3] = {kGridSide, kGridSide, kGridSide};
  // While a picture has at most kMaxExactColours colours, its pixels are only counted in the
  // exact list, whose palette never looks at the cells: the cells take the listed colours when
  // the list overflows or a cut needs them (before a count could pass 32 bits at the latest).
  bool m_cellsDeferred = true;
  std::size_t m_deferredPixels = 0;
  static constexpr std::size_t kMaxDeferredPixels = std::size_t(1) << 31;
  void AddToCell(std::uint32_t colour, double n);
  void FillCellsFromList(int count);
  // The cells that took pixels, while few enough to be cleared one by one.
  static constexpr std::size_t kMaxTouched = 4096;
  std::vector<int> m_touched;
  // A cut asked for and not yet made (-1: none), with the options it was asked under.
  int m_cutPending = -1;
  bool m_cutWebSafeOnly = false;
  bool m_cutTwoWayOnly = false;
  // The cut under way gives every box the rounded mean of its pixels: a box's score then
  // depends on its moments only, and a plane that adds no pixel cannot give a better cut.
  bool m_plainColours = false;
  bool m_sparse = false;
  std::vector<ListedCell> m_list;
  // The cells of the two boxes a re-split joins, in order of each axis's index: the part on
  // either side of a plane of that axis is then one run of them.
  std::vector<ListedCell> m_joined[3];

  int m_exactCount = 0;
  ExactColour m_exact[kMaxExactColours + 1];
  // Where each listed colour is in m_exact (-1: empty), by a hash of the colour.
  static constexpr int kExactHashBits = 9;
  static constexpr int kExactSlots = 1 << kExactHashBits;
  std::int16_t m_exactSlots[kExactSlots];
  // Each filled slot's colour, read beside the slot: a probe then waits for one load, not two.
  std::uint32_t m_exactSlotColours[kExactSlots];

  BYTE m_fixed[kMaxFixedColours][3];
  int m_fixedCount = 0;
  int m_fixedConsidered = 0;

  // kCellCount cells of five moments, all zero between pictures. The buffer is large and
  // its clearing costs more than most pictures' pixels, so a released one is kept for the
  // next quantiser and only the part a picture touched is cleared.
  std::unique_ptr<double[]> m_cells;
  // Cumulative sums over cells of |S|^2 / w, made for a cut with three-way re-splits.
  std::unique_ptr<double[]> m_bounds;
  // The joined box's pair sums of the re-split under way (made when first needed, then kept).
  std::unique_ptr<PairSums> m_pairs;
  std::unique_ptr<RankedSums> m_ranked;
  Box m_boxes[kMaxBoxes];
  int m_boxCount = 0;
  // The box to cut next: the first of the highest score among those that can be cut. A
  // tournament over the slots: each box's key (its score, or -1 when it cannot be cut), and at
  // each node the box that wins below it (the lower slot of equal keys), the winner of all at 1.
  double m_choiceKey[kMaxBoxes];
  std::int16_t m_choiceWinner[2 * kMaxBoxes];
  void ResetChoice();
  void SetChoiceKey(int box, double key);
  std::vector<ResultEntry> m_results;
  std::vector<ResultEntry> m_chosen;  // MakePalette's list, kept for its room
  // The entries' places (at most kMaxBoxes) in order of count, the largest first, equal counts
  // in the order of the list.
  static void OrderByUse(const std::vector<ResultEntry>& entries, std::uint16_t* order);
};
