// The best two-way cut of a box, and the cut itself.
#include "bitmap/PaletteQuantiserParts.h"

PaletteQuantiser::Cut PaletteQuantiser::BestListedPlainCut(const Box& x, CellSpan cells) const {
  // Per axis the weight and sums of each occupied plane (the squares do not score a cut), and
  // which planes are occupied.
  // Only the occupied planes are written and read: a plane's first cell sets its sums.
  double slab[3][kGridSide][kPlainSums];
  std::uint64_t occupied[3] = {0, 0, 0};
  double total[kPlainSums] = {};
  for (const ListedCell* c = cells.begin; c != cells.end; ++c) {
    if (!c->Inside(x)) continue;
    for (int m = 0; m < kPlainSums; ++m) total[m] += c->m[m];
    for (int axis = 0; axis < 3; ++axis) {
      const int q = c->index[axis];
      const std::uint64_t bit = std::uint64_t(1) << q;
      double* into = slab[axis][q];
      if (occupied[axis] & bit) {
        for (int m = 0; m < kPlainSums; ++m) into[m] += c->m[m];
      } else {
        occupied[axis] |= bit;
        for (int m = 0; m < kPlainSums; ++m) into[m] = c->m[m];
      }
    }
  }
  return BestPlainCut(x, occupied, total, [&slab](int axis, int q, double* sums) {
    for (int m = 0; m < kPlainSums; ++m) sums[m] = slab[axis][q][m];
  });
}

bool PaletteQuantiser::PlainInside(const Box& x) const {
  if (m_plainColours) return true;
  if (!PairSearchApplies()) return false;
  for (int i = 0; i < m_fixedConsidered; ++i)
    if (InsideBox(x, m_fixed[i][0], m_fixed[i][1], m_fixed[i][2])) return false;
  return true;
}

PaletteQuantiser::Cut PaletteQuantiser::BestTwoWayCut(const Box& x, CellSpan cells) const {
  const bool plain = PlainInside(x);
  if (m_sparse && plain) return BestListedPlainCut(x, cells);
  Cut best[3];
  Moments planes[3][kGridSide];
  BoxPlanes(x, planes, cells);
  for (int axis = 0; axis < 3; ++axis) {
    best[axis] = Cut{axis, -1, kNever};
    const int lo = axis == 0 ? x.r0 : axis == 1 ? x.g0 : x.b0;
    const int hi = axis == 0 ? x.r1 : axis == 1 ? x.g1 : x.b1;
    if (hi - lo < 2) continue;
    // The parts' moments as differences of planes: four cells a plane instead of eight a part.
    const Moments* plane = planes[axis];
    const Moments& whole = plane[hi];
    for (int p = lo + 1; p < hi; ++p) {
      const Moments& middle = plane[p];
      double a, b;
      if (plain) {
        // A plane that adds no pixel scores as the one before it, which already had its turn.
        if (middle.w == plane[p - 1].w) continue;
        a = PlainScore(middle.w, middle.r, middle.g, middle.b);
        if (a <= kValidScore) continue;
        const Moments rest = whole - middle;
        b = PlainScore(rest.w, rest.r, rest.g, rest.b);
      } else {
        Box lower, upper;
        Split(x, axis, p, lower, upper);
        a = ColourBox(lower, middle);
        if (a <= kValidScore) continue;
        b = ColourBox(upper, whole - middle);
      }
      if (b <= kValidScore) continue;
      if (best[axis].position < 0 || a + b > best[axis].value) best[axis] = Cut{axis, p, a + b};
    }
  }
  return FirstBest(best);
}

bool PaletteQuantiser::CutTwoWay(Box& x, Box& fresh) {
  // Listed cells: the search and both parts' sums read only the box's own.
  const Cut cut = BestTwoWayCut(x, BoxCells(x));
  if (cut.position < 0 || cut.value <= kValidScore) return false;
  Box lower, upper;
  Split(x, cut.axis, cut.position, lower, upper);
  x = lower;
  fresh = upper;
  x.sibling = &fresh;
  fresh.sibling = &x;
  if (m_sparse) {
    Box* const parts[2] = {&x, &fresh};
    SortCellsInto(x.cellBegin, x.cellEnd, parts, 2);
  }
  RecordBox(x, BoxCells(x));
  RecordBox(fresh, BoxCells(fresh));
  return true;
}
