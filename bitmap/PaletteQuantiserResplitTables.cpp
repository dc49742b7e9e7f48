// The three-way re-split searched from tables of the joined box's sums over pairs of planes: of
// the grid (PairSums), or of the planes that hold its listed cells or a fixed colour (RankedSums).
#include "bitmap/PaletteQuantiserParts.h"

void PaletteQuantiser::MakePairSums(const Box& x) {
  if (!m_pairs) m_pairs.reset(new PairSums);
  PairSums& s = *m_pairs;
  s.lo[0] = x.r0; s.lo[1] = x.g0; s.lo[2] = x.b0;
  s.hi[0] = x.r1; s.hi[1] = x.g1; s.hi[2] = x.b1;
  // Where the box's cells lie on each axis.
  for (int axis = 0; axis < 3; ++axis) {
    const double none = Plane(x, axis, s.lo[axis]).w, all = Plane(x, axis, s.hi[axis]).w;
    int q = s.lo[axis];
    while (q < s.hi[axis] && Plane(x, axis, q + 1).w == none) ++q;
    s.first[axis] = q;
    q = s.hi[axis];
    while (q > s.first[axis] && Plane(x, axis, q - 1).w == all) --q;
    s.last[axis] = q;
  }
  constexpr int kPairAxes[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};  // first, second, the third
  for (int pair = 0; pair < 3; ++pair) {
    const int a = kPairAxes[pair][0], b = kPairAxes[pair][1], c = kPairAxes[pair][2];
    const int loA = s.first[a], hiA = s.last[a], loB = s.first[b], hiB = s.last[b];
    // From the cumulative grid: the sums over the box's planes of the third axis up to planes p
    // and q from the grid's origin, G(p, q), are two cells; an entry is G(p, q) less those up to
    // the first plane made of either axis (below which the box has no cell).
    constexpr std::size_t kStride[3] = {std::size_t(kGridSide) * kGridSide * kMomentCount,
                                        std::size_t(kGridSide) * kMomentCount, kMomentCount};
    const double* top = &m_cells[std::size_t(s.hi[c]) * kStride[c]];
    const double* bottom = &m_cells[std::size_t(s.lo[c]) * kStride[c]];
    auto g = [&](int p, int q, double* out) {
      const std::size_t at = std::size_t(p) * kStride[a] + std::size_t(q) * kStride[b];
      for (int m = 0; m < kPlainSums; ++m) out[m] = top[at + m] - bottom[at + m];
    };
    double corner[kPlainSums], firstRow[kGridSide][kPlainSums];
    g(loA, loB, corner);
    for (int q = loB; q <= hiB; ++q) g(loA, q, firstRow[q]);
    for (int p = loA; p <= hiA; ++p) {
      double firstColumn[kPlainSums];
      g(p, loB, firstColumn);
      for (int q = loB; q <= hiB; ++q) {
        double* into = s.at[pair][p][q];
        g(p, q, into);
        for (int m = 0; m < kPlainSums; ++m) into[m] = into[m] - firstRow[q][m] - firstColumn[m] + corner[m];
      }
    }
  }
}

template <typename Inside>
double PaletteQuantiser::PartScore(const double* sums, const int* fixed, int count, Inside&& inside) const {
  double best = kNever;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    if (!inside(i)) continue;
    const BYTE* f = m_fixed[fixed[i]];
    const double score = Score(sums[kW], sums[kR], sums[kG], sums[kB], f[0], f[1], f[2]);
    if (!any || score > best) best = score;
    any = true;
  }
  if (any && best > kValidScore) return best;
  return PlainScore(sums[kW], sums[kR], sums[kG], sums[kB]);
}

PaletteQuantiser::ThreeWayCut PaletteQuantiser::BestThreeWayCutFromPairs(const Box& joined) const {
  const PairSums& s = *m_pairs;
  const int* const at = kBoundaries.value;
  // The fixed colours given (by their index in m_fixed) are those inside the part.
  auto partScore = [this](const double* m, const int* fixed, int fixedCount) {
    return PartScore(m, fixed, fixedCount, [](int) { return true; });
  };
  // Whether a fixed colour of the list lies between planes q - 1 and q of the axis.
  auto fixedAt = [this, at](int axis, int q, const int* fixed, int fixedCount) {
    for (int i = 0; i < fixedCount; ++i) {
      const int v = m_fixed[fixed[i]][axis];
      if (v >= at[q - 1] && v < at[q]) return true;
    }
    return false;
  };
  // A plane that adds no pixel, and no fixed colour, gives the parts of the plane before it: the
  // same scores, which cannot beat that plane's. Where no fixed colour is inside (plain), only
  // the planes from the first to the last made can add any, and every part takes its mean.
  int joinedFixed[kMaxFixedColours];
  int joinedFixedCount = 0;
  for (int i = 0; i < m_fixedConsidered; ++i)
    if (InsideBox(joined, m_fixed[i][0], m_fixed[i][1], m_fixed[i][2])) joinedFixed[joinedFixedCount++] = i;
  const bool plain = joinedFixedCount == 0;
  // The candidates (an outer plane and the side kept whole) in the order BestThreeWayCut tries
  // them, each with its whole side's score and a bound of its halved side's best split.
  struct Candidate {
    int axis, p;
    WholeSide whole;
    double wholeScore, bound;
  };
  Candidate candidates[3 * kGridSide * 2];
  int count = 0;
  const bool bounded = bool(m_bounds);
  for (int axis = 0; axis < 3; ++axis) {
    const int lo = s.lo[axis], hi = s.hi[axis];
    if (hi - lo < 2) continue;
    const double* last = s.Plane(axis, hi);
    const int from = plain ? std::max(lo, s.first[axis]) + 1 : lo + 1;
    const int to = plain ? std::min(hi, s.last[axis]) : hi;
    for (int p = from; p < to; ++p) {
      const double* plane = s.Plane(axis, p);
      if (plane[kW] == s.Plane(axis, p - 1)[kW] && !fixedAt(axis, p, joinedFixed, joinedFixedCount)) continue;
      const double above[kPlainSums] = {last[kW] - plane[kW], last[kR] - plane[kR], last[kG] - plane[kG],
                                        last[kB] - plane[kB]};
      Box lower, upper;
      Split(joined, axis, p, lower, upper);
      for (const WholeSide whole : {WholeSide::kLower, WholeSide::kUpper}) {
        Box& wholeSide = whole == WholeSide::kLower ? lower : upper;
        const Box& halved = whole == WholeSide::kLower ? upper : lower;
        const bool halvedAbove = whole == WholeSide::kLower;
        const double* wholeSums = halvedAbove ? plane : above;
        const double wholeScore =
            plain ? PlainScore(wholeSums[kW], wholeSums[kR], wholeSums[kG], wholeSums[kB])
                  : ColourBox(wholeSide, Moments{wholeSums[kW], wholeSums[kR], wholeSums[kG], wholeSums[kB], 0});
        if (wholeScore <= kValidScore) continue;
        const double bound = bounded ? Bound(halved) : 0;
        candidates[count] = Candidate{axis, p, whole, wholeScore, bound};
        ++count;
      }
    }
  }
  // Then searched: the candidate of the highest bound (whole side's score plus the bound of the
  // halved side's best split) first, as it is likely to come close to the best, then the rest in
  // order; each skipped where even its bound could not reach the best found so far (the bound
  // carries a margin for its rounding, so only hopeless candidates are skipped). The result is
  // the one BestThreeWayCut chooses: of the candidates reaching the greatest value, the first in
  // the order above, none of which is ever skipped.
  int order[3 * kGridSide * 2];
  if (bounded)
    HighestBoundFirst(candidates, count, order);
  else
    for (int i = 0; i < count; ++i) order[i] = i;
  ThreeWayCut best;
  int bestIndex = -1;
  for (int n = 0; n < count; ++n) {
    const int i = order[n];
    const Candidate& c = candidates[i];
    const int axis = c.axis, p = c.p;
    if (bounded && bestIndex >= 0 && Hopeless(c.wholeScore, c.bound, best.value)) continue;
    const double* plane = s.Plane(axis, p);
    const double* last = s.Plane(axis, s.hi[axis]);
    const double above[kPlainSums] = {last[kW] - plane[kW], last[kR] - plane[kR], last[kG] - plane[kG],
                                      last[kB] - plane[kB]};
    Box lower, upper;
    Split(joined, axis, p, lower, upper);
    const bool halvedAbove = c.whole == WholeSide::kLower;
    const Box& halved = halvedAbove ? upper : lower;
    const double* total = halvedAbove ? above : plane;
    // The fixed colours inside the halved side.
    int inside[kMaxFixedColours];
    int insideCount = 0;
    for (int f = 0; f < joinedFixedCount; ++f) {
      const BYTE* colour = m_fixed[joinedFixed[f]];
      if (InsideBox(halved, colour[0], colour[1], colour[2])) inside[insideCount++] = joinedFixed[f];
    }
    const bool innerPlain = insideCount == 0;
    // The halved side's best two-way cut, as BestTwoWayCut finds it.
    Cut inner[3];
    const int halvedLo[3] = {halved.r0, halved.g0, halved.b0}, halvedHi[3] = {halved.r1, halved.g1, halved.b1};
    for (int k = 0; k < 3; ++k) {
      inner[k] = Cut{k, -1, kNever};
      if (halvedHi[k] - halvedLo[k] < 2) continue;
      const int innerFrom = innerPlain ? std::max(halvedLo[k], s.first[k]) + 1 : halvedLo[k] + 1;
      const int innerTo = innerPlain ? std::min(halvedHi[k], s.last[k]) : halvedHi[k];
      double previousWeight = -1;
      // Plain parts: the planes that give two parts with pixels, scored together afterwards.
      TwoWayCuts<false> plainCuts(total);
      for (int q = innerFrom; q < innerTo; ++q) {
        // The halved side's sums up to plane q of axis k.
        double middle[kPlainSums];
        if (k == axis) {
          const double* sums = s.Plane(axis, q);
          for (int m = 0; m < kPlainSums; ++m) middle[m] = halvedAbove ? sums[m] - plane[m] : sums[m];
        } else {
          const double* below = s.Below(axis, p, k, q);
          if (halvedAbove) {
            const double* sums = s.Plane(k, q);
            for (int m = 0; m < kPlainSums; ++m) middle[m] = sums[m] - below[m];
          } else {
            for (int m = 0; m < kPlainSums; ++m) middle[m] = below[m];
          }
        }
        if (q == halvedLo[k] + 1) previousWeight = 0;
        const bool same = middle[kW] == previousWeight;
        previousWeight = middle[kW];
        if (same && !fixedAt(k, q, inside, insideCount)) continue;
        const double rest[kPlainSums] = {total[kW] - middle[kW], total[kR] - middle[kR], total[kG] - middle[kG],
                                         total[kB] - middle[kB]};
        if (innerPlain) {
          // PlainScore of a part is never below zero where the part holds pixels, and never
          // valid where it holds none.
          if (middle[kW] <= 0 || rest[kW] <= 0) continue;
          plainCuts.Add(k, q, middle);
          continue;
        }
        double a, b;
        {
          // The fixed colours below the plane go with the lower part, the others the upper.
          int lowerFixed[kMaxFixedColours], upperFixed[kMaxFixedColours];
          int lowerCount = 0, upperCount = 0;
          for (int f = 0; f < insideCount; ++f) {
            if (m_fixed[inside[f]][k] < at[q])
              lowerFixed[lowerCount++] = inside[f];
            else
              upperFixed[upperCount++] = inside[f];
          }
          a = partScore(middle, lowerFixed, lowerCount);
          if (a <= kValidScore) continue;
          b = partScore(rest, upperFixed, upperCount);
        }
        if (b <= kValidScore) continue;
        if (inner[k].position < 0 || a + b > inner[k].value) inner[k] = Cut{k, q, a + b};
      }
      // Gathered only where no fixed colour is inside, so nothing else competes with them.
      const int plainBest = plainCuts.FirstBest();
      if (plainBest >= 0) inner[k] = Cut{k, plainCuts.position[plainBest], plainCuts.score[plainBest]};
    }
    const Cut& chosen = FirstBest(inner);
    if (chosen.position < 0 || chosen.value <= kValidScore) continue;
    const double sum = c.wholeScore + chosen.value;
    if (bestIndex < 0 || sum > best.value || (sum == best.value && i < bestIndex)) {
      best = ThreeWayCut{sum, axis, p, c.whole, chosen};
      bestIndex = i;
    }
  }
  return best;
}

PaletteQuantiser::ThreeWayCut PaletteQuantiser::BestListedThreeWayCut(const Box& joined, CellSpan cells) {
  if (!m_ranked) m_ranked.reset(new RankedSums);
  RankedSums& s = *m_ranked;
  std::uint64_t occupied[3] = {0, 0, 0};
  for (const ListedCell* c = cells.begin; c != cells.end; ++c)
    for (int axis = 0; axis < 3; ++axis) occupied[axis] |= std::uint64_t(1) << c->index[axis];
  s.fixedCount = 0;
  for (int i = 0; i < m_fixedConsidered; ++i) {
    const BYTE* f = m_fixed[i];
    if (!InsideBox(joined, f[0], f[1], f[2])) continue;
    s.fixed[s.fixedCount++] = i;
    for (int axis = 0; axis < 3; ++axis) occupied[axis] |= std::uint64_t(1) << ChannelIndex(f[axis]);
  }
  for (int axis = 0; axis < 3; ++axis) {
    int n = 0;
    for (std::uint64_t left = occupied[axis]; left; left &= left - 1) {
      const int q = __builtin_ctzll(left);
      s.index[axis][n] = q;
      s.rank[axis][q] = std::int8_t(n++);
    }
    s.count[axis] = n;
    std::memset(s.sums[axis], 0, sizeof s.sums[axis][0] * std::size_t(n + 1));
    std::fill(s.boundBelow[axis], s.boundBelow[axis] + n + 1, 0.0);
    std::fill(s.cellsBelow[axis], s.cellsBelow[axis] + n + 1, 0);
  }
  for (int f = 0; f < s.fixedCount; ++f)
    for (int axis = 0; axis < 3; ++axis) s.fixedRank[f][axis] = s.rank[axis][ChannelIndex(m_fixed[s.fixed[f]][axis])];
  constexpr int kPairAxes[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int pair = 0; pair < 3; ++pair)
    std::memset(s.pairs[pair], 0,
                sizeof(double) * kPlainSums * std::size_t(s.count[kPairAxes[pair][0]] + 1) *
                    std::size_t(s.count[kPairAxes[pair][1]] + 1));
  // Each cell added at its rank + 1 on each axis (and pair of axes), then summed up.
  s.boundAll = 0;
  for (const ListedCell* c = cells.begin; c != cells.end; ++c) {
    int at[3];
    for (int axis = 0; axis < 3; ++axis) at[axis] = s.rank[axis][c->index[axis]] + 1;
    s.boundAll += c->bound;
    for (int axis = 0; axis < 3; ++axis) {
      s.boundBelow[axis][at[axis]] += c->bound;
      ++s.cellsBelow[axis][at[axis]];
      for (int m = 0; m < kPlainSums; ++m) s.sums[axis][at[axis]][m] += c->m[m];
    }
    for (int pair = 0; pair < 3; ++pair) {
      double* into = &s.pairs[pair][(at[kPairAxes[pair][0]] * (s.count[kPairAxes[pair][1]] + 1) +
                                     at[kPairAxes[pair][1]]) * kPlainSums];
      for (int m = 0; m < kPlainSums; ++m) into[m] += c->m[m];
    }
  }
  for (int axis = 0; axis < 3; ++axis)
    for (int t = 1; t <= s.count[axis]; ++t) {
      s.boundBelow[axis][t] += s.boundBelow[axis][t - 1];
      s.cellsBelow[axis][t] += s.cellsBelow[axis][t - 1];
      for (int m = 0; m < kPlainSums; ++m) s.sums[axis][t][m] += s.sums[axis][t - 1][m];
    }
  for (int pair = 0; pair < 3; ++pair) {
    const int rows = s.count[kPairAxes[pair][0]] + 1, columns = s.count[kPairAxes[pair][1]] + 1;
    double* table = s.pairs[pair];
    const int row = columns * kPlainSums;
    for (int i = 1; i < rows; ++i)
      for (int j = 0; j < row; ++j) table[i * row + j] += table[(i - 1) * row + j];
    for (int i = 0; i < rows; ++i)
      for (int j = 1; j < columns; ++j)
        for (int m = 0; m < kPlainSums; ++m)
          table[(i * columns + j) * kPlainSums + m] += table[(i * columns + j - 1) * kPlainSums + m];
  }
  // inside(ranks) says whether a fixed colour of the box at those ranks is inside the part.
  auto partScore = [this, &s](const double* sums, auto&& inside) {
    return PartScore(sums, s.fixed, s.fixedCount, [&](int f) { return inside(s.fixedRank[f]); });
  };
  const bool plain = s.fixedCount == 0;
  // The candidates in the order BestThreeWayCutFromPairs makes them: per axis each plane that
  // holds a cell or a fixed colour of the box, but the last (rank r - 1: the lower side holds
  // the ranks below r), the lower side kept whole, then the upper.
  const double* total = s.sums[0][s.count[0]];
  const int cellCount = s.cellsBelow[0][s.count[0]];
  struct Candidate {
    int axis, r;
    WholeSide whole;
    double wholeScore, bound;
  };
  Candidate candidates[3 * kGridSide * 2];
  int count = 0;
  for (int axis = 0; axis < 3; ++axis)
    for (int r = 1; r < s.count[axis]; ++r) {
      const double* lower = s.sums[axis][r];
      const double upper[kPlainSums] = {total[kW] - lower[kW], total[kR] - lower[kR], total[kG] - lower[kG],
                                        total[kB] - lower[kB]};
      const double lowerBound = s.boundBelow[axis][r];
      // With plain colours a halved side of one cell cannot be halved: such candidates give nothing.
      const int lowerCells = s.cellsBelow[axis][r];
      if (!plain || cellCount - lowerCells >= 2) {
        const double wholeScore = partScore(lower, [axis, r](const int* at) { return at[axis] < r; });
        if (wholeScore > kValidScore)
          candidates[count++] = Candidate{axis, r, WholeSide::kLower, wholeScore, s.boundAll - lowerBound};
      }
      if (!plain || lowerCells >= 2) {
        const double wholeScore = partScore(upper, [axis, r](const int* at) { return at[axis] >= r; });
        if (wholeScore > kValidScore) candidates[count++] = Candidate{axis, r, WholeSide::kUpper, wholeScore, lowerBound};
      }
    }
  // The candidate of the highest bound first, then the rest in order; each skipped where even its
  // bound could not reach the best found so far.
  int order[3 * kGridSide * 2];
  HighestBoundFirst(candidates, count, order);
  ThreeWayCut best;
  int bestIndex = -1;
  for (int n = 0; n < count; ++n) {
    const int i = order[n];
    const Candidate& c = candidates[i];
    if (bestIndex >= 0 && Hopeless(c.wholeScore, c.bound, best.value)) continue;
    const int axis = c.axis, r = c.r;
    const bool halvedAbove = c.whole == WholeSide::kLower;
    const double* lower = s.sums[axis][r];
    double halved[kPlainSums];
    for (int m = 0; m < kPlainSums; ++m) halved[m] = halvedAbove ? total[m] - lower[m] : lower[m];
    // Whether a fixed colour at these ranks is on the halved side; the ranks on each axis that hold
    // one that is.
    auto onSide = [axis, r, halvedAbove](const int* at) { return (at[axis] >= r) == halvedAbove; };
    std::uint64_t fixedAt[3] = {0, 0, 0};
    int onSideCount = 0, onSideFixed = -1;
    for (int f = 0; f < s.fixedCount; ++f)
      if (onSide(s.fixedRank[f])) {
        ++onSideCount;
        onSideFixed = f;
        for (int k = 0; k < 3; ++k) fixedAt[k] |= std::uint64_t(1) << s.fixedRank[f][k];
      }
    if (onSideCount > 1) {
      // The halved side's cuts in BestTwoWayCut's order, each at the first rank that gives its
      // parts (where the lower part gains a cell or a fixed colour), scored as ColourBox scores
      // the parts. The first of the best.
      Cut inner{0, -1, kNever};
      for (int k = 0; k < 3; ++k) {
        const int from = k != axis ? 0 : halvedAbove ? r : 0;
        const int to = k != axis ? s.count[k] - 1 : halvedAbove ? s.count[axis] - 1 : r - 1;
        double previousWeight = 0;
        for (int t = from; t < to; ++t) {
          double middle[kPlainSums], rest[kPlainSums];
          const double* below = k == axis ? s.sums[axis][t + 1] : s.Below(axis, r, k, t + 1);
          for (int m = 0; m < kPlainSums; ++m) {
            middle[m] = !halvedAbove ? below[m] : k == axis ? below[m] - lower[m] : s.sums[k][t + 1][m] - below[m];
            rest[m] = halved[m] - middle[m];
          }
          const bool fixedHere = (fixedAt[k] >> t) & 1;
          if (middle[kW] == previousWeight && !fixedHere) continue;
          previousWeight = middle[kW];
          // Nothing left above: no cut further on has an upper part.
          if (middle[kW] >= halved[kW] && (fixedAt[k] >> t) <= 1) break;
          const double x = partScore(middle, [&](const int* at) { return onSide(at) && at[k] <= t; });
          if (x <= kValidScore) continue;
          const double y = partScore(rest, [&](const int* at) { return onSide(at) && at[k] > t; });
          if (y <= kValidScore) continue;
          if (x + y > inner.value) inner = Cut{k, s.index[k][t], x + y};
        }
      }
      if (inner.position < 0) continue;
      const double sum = c.wholeScore + inner.value;
      if (bestIndex < 0 || sum > best.value || (sum == best.value && i < bestIndex)) {
        best = ThreeWayCut{sum, axis, s.index[axis][r - 1], c.whole, inner};
        bestIndex = i;
      }
      continue;
    }
    // At most one fixed colour on the halved side: its two-way cuts in BestTwoWayCut's order
    // (axis by axis, planes increasing), the part holding the fixed colour taking it. Every rank
    // is gathered, without a branch on what it holds: a rank that adds neither a cell of the
    // halved side nor the fixed colour repeats the parts (and the score) of the rank before it,
    // which comes first and so keeps its place, and a part of no pixels without the fixed colour
    // scores no number, which is never chosen (see TwoWayCuts).
    const int* fixedRank = onSideCount ? s.fixedRank[onSideFixed] : nullptr;
    auto gather = [&](auto& cuts) {
      for (int k = 0; k < 3; ++k) {
        // The ranks up to which the lower part holds the fixed colour (none without one).
        const int fixedFrom = fixedRank ? fixedRank[k] : s.count[k];
        if (k == axis) {
          const int from = halvedAbove ? r : 0, to = halvedAbove ? s.count[axis] - 1 : r - 1;
          for (int t = from; t < to; ++t) {
            double middle[kPlainSums];
            for (int m = 0; m < kPlainSums; ++m)
              middle[m] = halvedAbove ? s.sums[axis][t + 1][m] - lower[m] : s.sums[axis][t + 1][m];
            cuts.Add(k, s.index[k][t], middle, t >= fixedFrom);
          }
          continue;
        }
        // The halved side's cells up to each rank t of axis k: a row or a column of the pair's table.
        const double* below = s.Below(axis, r, k, 1);
        const std::ptrdiff_t step = axis < k ? kPlainSums : (s.count[axis] + 1) * kPlainSums;
        const int* index = s.index[k];
        if (halvedAbove) {
          for (int t = 0; t + 1 < s.count[k]; ++t, below += step) {
            const double* upTo = s.sums[k][t + 1];
            cuts.Add(k, index[t], upTo[kW] - below[kW], upTo[kR] - below[kR], upTo[kG] - below[kG],
                     upTo[kB] - below[kB], t >= fixedFrom);
          }
        } else {
          for (int t = 0; t + 1 < s.count[k]; ++t, below += step) cuts.Add(k, index[t], below, t >= fixedFrom);
        }
      }
      const int chosen = cuts.FirstBest();
      return chosen < 0 ? Cut{0, -1, kNever} : Cut{cuts.axis[chosen], cuts.position[chosen], cuts.score[chosen]};
    };
    Cut inner;
    if (fixedRank) {
      TwoWayCuts<true> cuts(halved);
      cuts.SetFixedColour(m_fixed[s.fixed[onSideFixed]]);
      inner = gather(cuts);
    } else {
      TwoWayCuts<false> cuts(halved);
      inner = gather(cuts);
    }
    if (inner.position < 0) continue;
    const double sum = c.wholeScore + inner.value;
    if (bestIndex < 0 || sum > best.value || (sum == best.value && i < bestIndex)) {
      best = ThreeWayCut{sum, axis, s.index[axis][r - 1], c.whole, inner};
      bestIndex = i;
    }
  }
  return best;
}
