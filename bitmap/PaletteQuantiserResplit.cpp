// The three-way re-split: a box joined with its sibling and cut in three again, searched through
// the grid's planes or the joined box's sorted cells.
#include "bitmap/PaletteQuantiserParts.h"

// What a re-split reads of the joined box's cells, made once before the search. Listed cells are
// sorted per axis so that the cells on either side of any plane are one run of them.
struct PaletteQuantiser::JoinedCells {
  InnerSearch search = InnerSearch::kGridPlanes;
  Pruning pruning = Pruning::kNone;
  // The cells the parts' sums read (listed: the joined box's, in red order; else none, the grid).
  CellSpan cells{nullptr, nullptr};
  CellSpan sorted[3] = {cells, cells, cells};
  // Per axis, where in sorted[axis] the cells past plane q begin.
  int runEnd[3][kGridSide + 1] = {};
  // planes[axis][q]: the moments of the joined box's cells up to plane q.
  Moments planes[3][kGridSide];
  // kListedPlaneSums: per-plane sums of the joined cells, and of those below the outer plane
  // (kept up to date as it moves); the planes above it that still hold a cell, and how many.
  PlaneSums joinedSums, belowSums;
  std::uint64_t aboveOccupied[3];
  int aboveCells[3][kGridSide];
  // kCellBounds: the cells' bounds, summed up to plane q of each axis, and all of them.
  double boundBelow[3][kGridSide] = {}, boundAll = 0;

  const ListedCell* RunStart(int axis, int q) const { return sorted[axis].begin + runEnd[axis][q - 1]; }
  const ListedCell* RunEnd(int axis, int q) const { return sorted[axis].begin + runEnd[axis][q]; }

  // Every cell above the outer plane: the below sums empty. Only the joined box's planes
  // (lo + 1 .. hi of each axis) are written and read.
  void StartBelowSums(const Box& joined) {
    const int low[3] = {joined.r0, joined.g0, joined.b0}, high[3] = {joined.r1, joined.g1, joined.b1};
    for (int axis = 0; axis < 3; ++axis) {
      const int first = low[axis] + 1, planeCount = high[axis] - low[axis];
      std::memset(belowSums.sums[axis][first], 0, sizeof belowSums.sums[axis][first] * planeCount);
      std::memcpy(&aboveCells[axis][first], &joinedSums.cells[axis][first], sizeof aboveCells[axis][first] * planeCount);
      belowSums.occupied[axis] = 0;
      aboveOccupied[axis] = joinedSums.occupied[axis];
    }
  }

  // The outer plane moves past plane p of the axis: that plane's cells go below it.
  void MovePlaneBelow(int axis, int p) {
    // On the plane's own axis its sums are the joined cells' sums of the plane.
    const std::uint64_t planeBit = std::uint64_t(1) << p;
    if (joinedSums.occupied[axis] & planeBit) {
      std::memcpy(belowSums.sums[axis][p], joinedSums.sums[axis][p], sizeof belowSums.sums[axis][p]);
      aboveCells[axis][p] = 0;
      belowSums.occupied[axis] |= planeBit;
      aboveOccupied[axis] &= ~planeBit;
    }
    const int others[2] = {axis == 0 ? 1 : 0, axis == 2 ? 1 : 2};
    for (const ListedCell *c = RunStart(axis, p), *end = RunEnd(axis, p); c != end; ++c)
      for (const int other : others) {
        const int q = c->index[other];
        const std::uint64_t bit = std::uint64_t(1) << q;
        double* into = belowSums.sums[other][q];
        for (int m = 0; m < kPlainSums; ++m) into[m] += c->m[m];
        belowSums.occupied[other] |= bit;
        // Without a branch: which planes empty follows no pattern.
        aboveOccupied[other] &= ~(bit * std::uint64_t(--aboveCells[other][q] == 0));
      }
  }
};

PaletteQuantiser::Box PaletteQuantiser::JoinedBox(const Box& a, const Box& b) {
  Box joined = a;
  joined.r0 = std::min(a.r0, b.r0); joined.r1 = std::max(a.r1, b.r1);
  joined.g0 = std::min(a.g0, b.g0); joined.g1 = std::max(a.g1, b.g1);
  joined.b0 = std::min(a.b0, b.b0); joined.b1 = std::max(a.b1, b.b1);
  SetVolume(joined);
  return joined;
}

bool PaletteQuantiser::SortJoinedCells(const Box& joined, JoinedCells& j) {
  // The joined box's cells in list order, then per axis in order of the axis's index, a cell's
  // place among cells of the same index kept (a counting sort over the 33 indices).
  // The joined box's run holds its cells and no other (the two boxes' runs).
  const CellSpan inside = BoxCells(joined);
  const std::size_t count = std::size_t(inside.end - inside.begin);
  // With plain colours only parts with pixels count, and three parts need three cells.
  if (m_plainColours && count < 3) return false;
  // The joined box's cells have indices lo + 1 .. hi on each axis: only runEnd[axis][lo + 1 ..
  // hi + 1] take any, and only runEnd[axis][lo .. hi] is read afterwards. Each plane's sums
  // are made on the way (read only for the joined box's planes).
  const int low[3] = {joined.r0, joined.g0, joined.b0}, high[3] = {joined.r1, joined.g1, joined.b1};
  for (int axis = 0; axis < 3; ++axis) {
    j.joinedSums.occupied[axis] = 0;
    std::memset(j.joinedSums.sums[axis][low[axis] + 1], 0,
                sizeof j.joinedSums.sums[axis][0] * std::size_t(high[axis] - low[axis]));
  }
  // The cells' bounds too, per plane (then summed up to each plane below).
  for (const ListedCell* c = inside.begin; c != inside.end; ++c) {
    j.boundAll += c->bound;
    for (int axis = 0; axis < 3; ++axis) {
      const int q = c->index[axis];
      ++j.runEnd[axis][q + 1];
      j.joinedSums.occupied[axis] |= std::uint64_t(1) << q;
      for (int m = 0; m < kPlainSums; ++m) j.joinedSums.sums[axis][q][m] += c->m[m];
      j.boundBelow[axis][q] += c->bound;
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    for (int q = low[axis] + 1; q <= high[axis]; ++q) j.boundBelow[axis][q] += j.boundBelow[axis][q - 1];
    int* start = j.runEnd[axis];
    for (int q = low[axis] + 2; q <= high[axis] + 1; ++q) start[q] += start[q - 1];
    std::vector<ListedCell>& sorted = m_joined[axis];
    sorted.resize(count);
    // Each start moves to the end of its index's run: runEnd[axis][q] is then where the cells
    // past plane q begin.
    for (const ListedCell* c = inside.begin; c != inside.end; ++c) sorted[std::size_t(start[c->index[axis]]++)] = *c;
    j.sorted[axis] = CellSpan{sorted.data(), sorted.data() + sorted.size()};
  }
  j.cells = j.sorted[0];
  return true;
}

void PaletteQuantiser::SumJoinedPlanes(const Box& joined, JoinedCells& j) const {
  if (!m_sparse) {
    BoxPlanes(joined, j.planes, j.cells);
    return;
  }
  // Each axis's planes up to q from the per-plane sums SortJoinedCells made. Every sum is of
  // whole numbers, so the sums of a part read from them equal those over its own cells. The
  // search reads no sum of squares of them.
  // With plain colours only the planes that hold a cell are read (and the box's first and last):
  // a plane without one adds nothing to the planes below it.
  const bool occupiedOnly = j.search == InnerSearch::kListedPlaneSums;
  const int low[3] = {joined.r0, joined.g0, joined.b0}, high[3] = {joined.r1, joined.g1, joined.b1};
  for (int axis = 0; axis < 3; ++axis) {
    std::uint64_t read = PlanesFrom(low[axis] + 1, high[axis]);
    if (occupiedOnly) read &= j.joinedSums.occupied[axis];
    double w = 0, r = 0, g = 0, b = 0;
    j.planes[axis][low[axis]] = Moments{0, 0, 0, 0, 0};
    for (std::uint64_t left = read; left; left &= left - 1) {
      const int q = __builtin_ctzll(left);
      j.joinedSums.cells[axis][q] = j.runEnd[axis][q] - j.runEnd[axis][q - 1];
      const double* plane = j.joinedSums.sums[axis][q];
      w += plane[kW];
      r += plane[kR];
      g += plane[kG];
      b += plane[kB];
      j.planes[axis][q] = Moments{w, r, g, b, 0};
    }
    j.planes[axis][high[axis]] = Moments{w, r, g, b, 0};
  }
}

double PaletteQuantiser::HalvedSideBound(const JoinedCells& j, const Box& halved, int axis, int p,
                                         WholeSide whole) const {
  if (j.pruning == Pruning::kGridBounds) return Bound(halved);
  return whole == WholeSide::kLower ? j.boundAll - j.boundBelow[axis][p] : j.boundBelow[axis][p];
}

PaletteQuantiser::Cut PaletteQuantiser::BestCutOfHalvedSide(const JoinedCells& j, const Box& halved,
                                                            const Moments& halvedMoments, int axis, int p,
                                                            WholeSide whole) const {
  if (j.search == InnerSearch::kListedPlaneSums) {
    const double total[kPlainSums] = {halvedMoments.w, halvedMoments.r, halvedMoments.g, halvedMoments.b};
    if (whole == WholeSide::kLower) {
      // The cells above the outer plane: the joined sums less those below it.
      return BestPlainCut(halved, j.aboveOccupied, total, [&j](int other, int q, double* sums) {
        const double *all = j.joinedSums.sums[other][q], *below = j.belowSums.sums[other][q];
        for (int m = 0; m < kPlainSums; ++m) sums[m] = all[m] - below[m];
      });
    }
    return BestPlainCut(halved, j.belowSums.occupied, total, [&j](int other, int q, double* sums) {
      for (int m = 0; m < kPlainSums; ++m) sums[m] = j.belowSums.sums[other][q][m];
    });
  }
  CellSpan part = j.cells;
  if (j.search == InnerSearch::kListedRuns) {
    // The cells on the halved side of plane p.
    const ListedCell* split = j.RunEnd(axis, p);
    part = whole == WholeSide::kLower ? CellSpan{split, j.sorted[axis].end} : CellSpan{j.sorted[axis].begin, split};
  }
  return BestTwoWayCut(halved, part);
}

PaletteQuantiser::ThreeWayCut PaletteQuantiser::BestThreeWayCut(const Box& joined, JoinedCells& j) const {
  ThreeWayCut best[3];
  const ThreeWayCut* leader = nullptr;  // the best candidate of any axis so far
  for (int axis = 0; axis < 3; ++axis) {
    best[axis].axis = axis;
    const int lo = axis == 0 ? joined.r0 : axis == 1 ? joined.g0 : joined.b0;
    const int hi = axis == 0 ? joined.r1 : axis == 1 ? joined.g1 : joined.b1;
    if (hi - lo < 2) continue;
    const Moments* plane = j.planes[axis];
    const bool planeSums = j.search == InnerSearch::kListedPlaneSums;
    if (planeSums) j.StartBelowSums(joined);
    // With plain colours a plane that adds no pixel gives the parts of the plane before it: the
    // same scores, which cannot beat that plane's. With per-plane sums only the planes that hold
    // a cell are tried (moving the others below the outer plane moves nothing).
    std::uint64_t tried = PlanesFrom(lo + 1, hi - 1);
    if (planeSums) tried &= j.joinedSums.occupied[axis];
    for (; tried; tried &= tried - 1) {
      const int p = __builtin_ctzll(tried);
      if (planeSums)
        j.MovePlaneBelow(axis, p);
      else if (m_plainColours && plane[p].w == plane[p - 1].w)
        continue;
      Box lower, upper;
      Split(joined, axis, p, lower, upper);
      const Moments below = plane[p], above = plane[hi] - plane[p];
      // Plain scores of both sides at once: neither waits for the other's division.
      const double plainScores[2] = {m_plainColours ? PlainScore(below.w, below.r, below.g, below.b) : 0,
                                     m_plainColours ? PlainScore(above.w, above.r, above.g, above.b) : 0};
      for (const WholeSide whole : {WholeSide::kLower, WholeSide::kUpper}) {
        Box& wholeSide = whole == WholeSide::kLower ? lower : upper;
        const Box& halved = whole == WholeSide::kLower ? upper : lower;
        const Moments& wholeMoments = whole == WholeSide::kLower ? below : above;
        const Moments& halvedMoments = whole == WholeSide::kLower ? above : below;
        // ColourBox's score, without choosing a colour nobody reads.
        const double wholeScore = m_plainColours ? plainScores[int(whole)] : ColourBox(wholeSide, wholeMoments);
        if (wholeScore <= kValidScore) continue;
        // The search inside the halved side is the costly step: skip it where even the best
        // conceivable split of that side could not beat the leader, which a candidate must beat
        // to be chosen, whichever axis it would lead (the bound carries a margin for its
        // rounding, so only hopeless candidates are skipped).
        if (j.pruning != Pruning::kNone && leader) {
          const double bound = HalvedSideBound(j, halved, axis, p, whole);
          if (Hopeless(wholeScore, bound, leader->value)) continue;
        }
        const Cut inner = BestCutOfHalvedSide(j, halved, halvedMoments, axis, p, whole);
        if (inner.position < 0 || inner.value <= kValidScore) continue;
        const double total = wholeScore + inner.value;
        if (best[axis].position < 0 || total > best[axis].value) {
          best[axis] = ThreeWayCut{total, axis, p, whole, inner};
          if (!leader || total > leader->value) leader = &best[axis];
        }
      }
    }
  }
  return FirstBest(best);
}

void PaletteQuantiser::ApplyResplit(Box& x, Box& fresh, const Box& joined, const ThreeWayCut& cut, CellSpan cells) {
  Box lower, upper;
  Split(joined, cut.axis, cut.position, lower, upper);
  const Box& whole = cut.whole == WholeSide::kLower ? lower : upper;
  const Box& halved = cut.whole == WholeSide::kLower ? upper : lower;
  Box halfLower, halfUpper;
  Split(halved, cut.inner.axis, cut.inner.position, halfLower, halfUpper);
  // The old sibling takes the whole side and loses its link; the chosen box and the new box
  // hold the two halves and become siblings.
  Box& other = *x.sibling;
  other = whole;
  other.sibling = nullptr;
  x = halfLower;
  fresh = halfUpper;
  x.sibling = &fresh;
  fresh.sibling = &x;
  // Listed cells: each box's own run of the joined box's run, summed alone. Otherwise the three
  // boxes lie inside the joined one: only its cells are summed.
  Box* const parts[3] = {&other, &x, &fresh};
  if (m_sparse) SortCellsInto(joined.cellBegin, joined.cellEnd, parts, 3);
  auto record = [&](Box& box) { RecordBox(box, m_sparse ? BoxCells(box) : cells); };
  // Entries in slot order, the new slot last.
  if (&other < &x) { record(other); record(x); } else { record(x); record(other); }
  record(fresh);
}

bool PaletteQuantiser::ResplitThreeWay(Box& x, Box& fresh) {
  Box& sibling = *x.sibling;
  Box joined = JoinedBox(x, sibling);
  // The two boxes' runs of listed cells are the two halves of one run.
  joined.cellBegin = std::min(x.cellBegin, sibling.cellBegin);
  joined.cellEnd = std::max(x.cellEnd, sibling.cellEnd);
  return ResplitJoined(x, fresh, joined);
}

bool PaletteQuantiser::ResplitJoined(Box& x, Box& fresh, const Box& joined) {
  // Plain parts need a pixel each: fewer than three cells make no three parts.
  if (m_sparse && PlainInside(joined) && joined.cellEnd - joined.cellBegin < 3) return false;
  // Where parts take their mean or a fixed colour inside them: listed cells by rank, or the grid's
  // pair sums. Listed cells of a picture without fixed colours go through the per-plane sums of
  // BestThreeWayCut instead, cheaper on the many cells of a small many-colour picture.
  if (PairSearchApplies() && !(m_sparse && m_plainColours)) {
    const CellSpan inside = BoxCells(joined);
    ThreeWayCut cut;
    if (m_sparse) {
      cut = BestListedThreeWayCut(joined, inside);
    } else {
      MakePairSums(joined);
      cut = BestThreeWayCutFromPairs(joined);
    }
    if (cut.position < 0 || cut.value <= kValidScore) return false;
    ApplyResplit(x, fresh, joined, cut, inside);
    return true;
  }
  JoinedCells cells;
  if (m_sparse) {
    if (!SortJoinedCells(joined, cells)) return false;
    cells.search = m_plainColours ? InnerSearch::kListedPlaneSums : InnerSearch::kListedRuns;
    cells.pruning = Pruning::kCellBounds;
  } else if (m_bounds) {
    cells.pruning = Pruning::kGridBounds;
  }
  SumJoinedPlanes(joined, cells);
  const ThreeWayCut cut = BestThreeWayCut(joined, cells);
  if (cut.position < 0 || cut.value <= kValidScore) return false;
  ApplyResplit(x, fresh, joined, cut, cells.cells);
  return true;
}
