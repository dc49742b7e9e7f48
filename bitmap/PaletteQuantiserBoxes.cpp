// A box of the quantiser's cut: the sums of its cells, its colour and score, the parts a plane
// cuts it into, and its record among the boxes.
#include "bitmap/PaletteQuantiserParts.h"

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
  const double *a = At(x.r1, x.g1, x.b1), *bb = At(x.r1, x.g1, x.b0), *c = At(x.r1, x.g0, x.b1),
               *d = At(x.r1, x.g0, x.b0), *e = At(x.r0, x.g1, x.b1), *f = At(x.r0, x.g1, x.b0),
               *g = At(x.r0, x.g0, x.b1), *h = At(x.r0, x.g0, x.b0);
  for (int m = 0; m < kMomentCount; ++m) v[m] = a[m] - bb[m] - c[m] + d[m] - e[m] + f[m] + g[m] - h[m];
  return Moments{v[kW], v[kR], v[kG], v[kB], v[kSq]};
}

PaletteQuantiser::Moments PaletteQuantiser::Plane(const Box& x, int axis, int q) const {
  const double *a, *b, *c, *d;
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
      if (occupied[axis] >> q & 1)
        for (int m = 0; m < kMomentCount; ++m) sum[m] += slab[axis][q][m];
      planes[axis][q] = Moments{sum[kW], sum[kR], sum[kG], sum[kB], sum[kSq]};
    }
  }
}

bool PaletteQuantiser::InsideBox(const Box& x, int red, int green, int blue) const {
  const int* at = kBoundaries.value;
  return red >= at[x.r0] && red < at[x.r1] && green >= at[x.g0] && green < at[x.g1] && blue >= at[x.b0] &&
         blue < at[x.b1];
}

double PaletteQuantiser::ColourBox(Box& x, const Moments& m) const {
  if (m_fixedConsidered > 0) {
    double best = kNever;
    int bestIndex = -1;
    for (int i = 0; i < m_fixedConsidered; ++i) {
      const BYTE* f = m_fixed[i];
      if (!InsideBox(x, f[0], f[1], f[2])) continue;
      const double s = Score(m.w, m.r, m.g, m.b, f[0], f[1], f[2]);
      if (bestIndex < 0 || s > best) { best = s; bestIndex = i; }
    }
    if (bestIndex >= 0 && best > kValidScore) {
      x.red = m_fixed[bestIndex][0];
      x.green = m_fixed[bestIndex][1];
      x.blue = m_fixed[bestIndex][2];
      return best;
    }
  }
  if (m.w <= 0) return kNever;
  const int mr = int(m.r / m.w + 0.5), mg = int(m.g / m.w + 0.5), mb = int(m.b / m.w + 0.5);
  if (m_cutWebSafeOnly) {
    auto level = [](int v) { return NearestWebLevel(std::clamp(v, 0, 255)); };
    double best = kNever;
    bool found = false;
    for (int r = level(mr - 25); r <= level(mr + 25); r += kWebStep)
      for (int g = level(mg - 25); g <= level(mg + 25); g += kWebStep)
        for (int b = level(mb - 25); b <= level(mb + 25); b += kWebStep) {
          if (!InsideBox(x, r, g, b)) continue;
          const double s = Score(m.w, m.r, m.g, m.b, r, g, b);
          if (!found || s > best) {
            best = s;
            found = true;
            x.red = BYTE(r);
            x.green = BYTE(g);
            x.blue = BYTE(b);
          }
        }
    return found ? best : kNever;
  }
  if (m_webSnap > 0 &&
      WebDistanceSquared(mr) + WebDistanceSquared(mg) + WebDistanceSquared(mb) <= m_webSnapSquared) {
    const int r = NearestWebLevel(mr), g = NearestWebLevel(mg), b = NearestWebLevel(mb);
    if (InsideBox(x, r, g, b)) {
      x.red = BYTE(r); x.green = BYTE(g); x.blue = BYTE(b);
      return Score(m.w, m.r, m.g, m.b, r, g, b);
    }
  }
  if (m_bwSnap > 0 &&
      BlackWhiteDistanceSquared(mr) + BlackWhiteDistanceSquared(mg) + BlackWhiteDistanceSquared(mb) <=
          m_bwSnapSquared) {
    const int r = BlackWhiteLevel(mr), g = BlackWhiteLevel(mg), b = BlackWhiteLevel(mb);
    if (InsideBox(x, r, g, b)) {
      x.red = BYTE(r); x.green = BYTE(g); x.blue = BYTE(b);
      return Score(m.w, m.r, m.g, m.b, r, g, b);
    }
  }
  x.red = BYTE(mr);
  x.green = BYTE(mg);
  x.blue = BYTE(mb);
  return (m.r * m.r + m.g * m.g + m.b * m.b) / m.w;
}

double PaletteQuantiser::BoxError(const Box& x, const Moments& m) const {
  const int r = x.red, g = x.green, b = x.blue;
  return m.sq + m.w * double(r * r + g * g + b * b) - 2.0 * (r * m.r + g * m.g + b * m.b);
}

void PaletteQuantiser::SetVolume(Box& x) { x.volume = (x.r1 - x.r0) * (x.g1 - x.g0) * (x.b1 - x.b0); }

void PaletteQuantiser::Split(const Box& whole, int axis, int position, Box& lower, Box& upper) {
  lower = whole;
  upper = whole;
  lower.sibling = upper.sibling = nullptr;
  switch (axis) {
    case 0: lower.r1 = upper.r0 = position; break;
    case 1: lower.g1 = upper.g0 = position; break;
    default: lower.b1 = upper.b0 = position; break;
  }
  SetVolume(lower);
  SetVolume(upper);
}

void PaletteQuantiser::RecordBox(Box& x, CellSpan cells) {
  const Moments m = Volume(x, cells);
  ColourBox(x, m);
  x.score = BoxError(x, m);
  const int number = int(&x - m_boxes);
  SetChoiceKey(number, x.volume > 1 && x.score >= 0 ? x.score : -1);
  m_results.push_back(ResultEntry{x.red, x.green, x.blue, BYTE(number), m.w});
}

void PaletteQuantiser::ResetChoice() {
  std::fill(std::begin(m_choiceKey), std::end(m_choiceKey), -1.0);
  for (int i = 0; i < kMaxBoxes; ++i) m_choiceWinner[kMaxBoxes + i] = std::int16_t(i);
  for (int node = kMaxBoxes - 1; node >= 1; --node) m_choiceWinner[node] = m_choiceWinner[2 * node];
}

void PaletteQuantiser::SetChoiceKey(int box, double key) {
  m_choiceKey[box] = key;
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
  boxes[count - 1]->cellBegin = begin;
  boxes[count - 1]->cellEnd = end;
}
