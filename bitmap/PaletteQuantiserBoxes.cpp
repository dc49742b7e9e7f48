// A box of the quantiser's cut: the sums of its cells, its error, and its record among the boxes
// (the one to cut next, its run of listed cells).
#include "bitmap/PaletteQuantiserParts.h"

// Gets a box's moments in one of two ways, chosen by m_sparse: adding up listed cells, or
// differencing cumulative entries of m_cells at the box's corners. RecordBox joins the steps:
// Volume's sums go to ColourBox, the colour it picks goes to BoxError, and that error becomes the
// box's key in a tournament over the slots. ResetChoice must fill the tournament before
// SetChoiceKey replays a path in it. With listed cells, SortCellsInto gives the parts of a cut
// their runs, which have to be in place before those runs are summed.
PaletteQuantiser::Moments PaletteQuantiser::Volume(const Box& x, CellSpan cells) const {
  if (m_sparse) {
    // The box's own run of cells: every one of them is inside it.
    double w = 0, r = 0, g = 0, b = 0, sq = 0;
    for (const ListedCell* c = cells.begin; c != cells.end; ++c) {
      w += c->m[kW];
      r += c->m[kR];
      g += c->m[kG];
      b += c->m[kB];
      sq += c->m[kSq];
    }
    return Moments{w, r, g, b, sq};
  }
  double v[kMomentCount];
  // Inclusion and exclusion over the eight corners: a corner with an odd number of lower
  // coordinates is subtracted, one with an even number added. The lower planes themselves lie
  // outside the box.
  const double *a = At(x.r1, x.g1, x.b1), *bb = At(x.r1, x.g1, x.b0), *c = At(x.r1, x.g0, x.b1),
               *d = At(x.r1, x.g0, x.b0), *e = At(x.r0, x.g1, x.b1), *f = At(x.r0, x.g1, x.b0),
               *g = At(x.r0, x.g0, x.b1), *h = At(x.r0, x.g0, x.b0);
  for (int m = 0; m < kMomentCount; ++m) v[m] = a[m] - bb[m] - c[m] + d[m] - e[m] + f[m] + g[m] - h[m];
  return Moments{v[kW], v[kR], v[kG], v[kB], v[kSq]};
}

PaletteQuantiser::Moments PaletteQuantiser::Plane(const Box& x, int axis, int q) const {
  const double *a, *b, *c, *d;
  // Four corners suffice, as only the other two axes are differenced; the result still counts from
  // the origin along this axis.
  switch (axis) {
    case 0: a = At(q, x.g1, x.b1); b = At(q, x.g1, x.b0); c = At(q, x.g0, x.b1); d = At(q, x.g0, x.b0); break;
    case 1: a = At(x.r1, q, x.b1); b = At(x.r1, q, x.b0); c = At(x.r0, q, x.b1); d = At(x.r0, q, x.b0); break;
    default: a = At(x.r1, x.g1, q); b = At(x.r1, x.g0, q); c = At(x.r0, x.g1, q); d = At(x.r0, x.g0, q); break;
  }
  double v[kMomentCount];
  for (int m = 0; m < kMomentCount; ++m) v[m] = a[m] - b[m] - c[m] + d[m];
  return Moments{v[kW], v[kR], v[kG], v[kB], v[kSq]};
}

void PaletteQuantiser::BoxPlanes(const Box& x, Moments (*planes)[kGridSide], CellSpan cells) const {
  const int lo[3] = {x.r0, x.g0, x.b0}, hi[3] = {x.r1, x.g1, x.b1};
  if (!m_sparse) {
    for (int axis = 0; axis < 3; ++axis) {
      // An axis one plane wide cannot be cut, so its row of planes stays unwritten and must not be
      // read.
      if (hi[axis] - lo[axis] < 2) continue;
      const Moments first = Plane(x, axis, lo[axis]);
      planes[axis][lo[axis]] = Moments{0, 0, 0, 0, 0};
      for (int q = lo[axis] + 1; q <= hi[axis]; ++q) planes[axis][q] = Plane(x, axis, q) - first;
    }
    return;
  }
  // The listed cells inside the box, summed per plane of each axis (only the occupied planes
  // are written: a plane's first cell sets its sums), then accumulated.
  double slab[3][kGridSide][kMomentCount];
  std::uint64_t occupied[3] = {0, 0, 0};
  for (const ListedCell* c = cells.begin; c != cells.end; ++c) {
    // The span may be wider than the box, so cells outside it are dropped here.
    if (!c->Inside(x)) continue;
    for (int axis = 0; axis < 3; ++axis) {
      const int q = c->index[axis];
      const std::uint64_t bit = std::uint64_t(1) << q;
      double* into = slab[axis][q];
      if (occupied[axis] & bit) {
        for (int m = 0; m < kMomentCount; ++m) into[m] += c->m[m];
      } else {
        occupied[axis] |= bit;
        for (int m = 0; m < kMomentCount; ++m) into[m] = c->m[m];
      }
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (hi[axis] - lo[axis] < 2) continue;
    double sum[kMomentCount] = {};
    planes[axis][lo[axis]] = Moments{0, 0, 0, 0, 0};
    for (int q = lo[axis] + 1; q <= hi[axis]; ++q) {
      // An empty plane repeats the sum before it; its slab row was never set.
      if (occupied[axis] >> q & 1)
        for (int m = 0; m < kMomentCount; ++m) sum[m] += slab[axis][q][m];
      planes[axis][q] = Moments{sum[kW], sum[kR], sum[kG], sum[kB], sum[kSq]};
    }
  }
}

double PaletteQuantiser::BoxError(const Box& x, const Moments& m) const {
  const int r = x.red, g = x.green, b = x.blue;
  // Expands the sum of |p - c|^2 over the pixels, so no pixel is revisited. Reds 10 and 20 with
  // colour 15 give 500 + 2 * 225 - 2 * 15 * 30 = 50, which is 25 + 25.
  return m.sq + m.w * double(r * r + g * g + b * b) - 2.0 * (r * m.r + g * m.g + b * m.b);
}

void PaletteQuantiser::RecordBox(Box& x, CellSpan cells) {
  const Moments m = Volume(x, cells);
  // Must precede BoxError, which reads the colour written here.
  ColourBox(x, m);
  x.score = BoxError(x, m);
  // Valid only for a box stored in m_boxes itself, not for a copy.
  const int number = int(&x - m_boxes);
  // A box of volume 1 is a single cell and cannot be split, hence -1.
  SetChoiceKey(number, x.volume > 1 && x.score >= 0 ? x.score : -1);
  m_results.push_back(ResultEntry{x.red, x.green, x.blue, BYTE(number), m.w});
}

void PaletteQuantiser::ResetChoice() {
  std::fill(std::begin(m_choiceKey), std::end(m_choiceKey), -1.0);
  for (int i = 0; i < kMaxBoxes; ++i) m_choiceWinner[kMaxBoxes + i] = std::int16_t(i);
  // All keys are equal here, so the lower slot wins each match; going downwards, both children are
  // ready before their parent.
  for (int node = kMaxBoxes - 1; node >= 1; --node) m_choiceWinner[node] = m_choiceWinner[2 * node];
}

void PaletteQuantiser::SetChoiceKey(int box, double key) {
  m_choiceKey[box] = key;
  // Only the matches above the changed leaf are replayed: box 5 sits at 261, so nodes 130, 65, 32,
  // 16, 8, 4, 2 and 1.
  for (int node = (kMaxBoxes + box) / 2; node >= 1; node /= 2) {
    const int left = m_choiceWinner[2 * node], right = m_choiceWinner[2 * node + 1];
    m_choiceWinner[node] = std::int16_t(m_choiceKey[left] >= m_choiceKey[right] ? left : right);
  }
}

void PaletteQuantiser::SortCellsInto(int begin, int end, Box* const* boxes, int count) {
  // Which cells go where changes no sum: every moment is a whole number.
  ListedCell* const cells = m_list.data();
  for (int i = 0; i + 1 < count; ++i) {
    Box& box = *boxes[i];
    const ListedCell* split =
        std::partition(cells + begin, cells + end, [&box](const ListedCell& c) { return c.Inside(box); });
    box.cellBegin = begin;
    box.cellEnd = begin = int(split - cells);
  }
  // The last box's cells are not tested, so the boxes together must cover the whole run.
  boxes[count - 1]->cellBegin = begin;
  boxes[count - 1]->cellEnd = end;
}
