// The parts of the palette quantiser's cut that more than one of its files read: the scores of
// a part, the order a search takes, and the sums and cuts a re-split works with. Included by the
// quantiser's own files only.
#pragma once

#include "bitmap/PaletteQuantiser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace palette_cut {
inline constexpr double kNever = -1e100;      // score of a box that must never be chosen
inline constexpr double kValidScore = -1e50;  // scores above this count
inline constexpr int kWebStep = 51;           // web-safe levels are the multiples of 51

// Moment slots of one cell.
enum { kW, kR, kG, kB, kSq };

inline int NearestWebLevel(int v) { return (v + kWebStep / 2) / kWebStep * kWebStep; }
inline int WebDistanceSquared(int v) { const int d = v - NearestWebLevel(v); return d * d; }
inline int BlackWhiteLevel(int v) { return v < 128 ? 0 : 255; }
inline int BlackWhiteDistanceSquared(int v) { const int d = v - BlackWhiteLevel(v); return d * d; }

inline double Score(double w, double sr, double sg, double sb, int red, int green, int blue) {
  return 2.0 * (red * sr + green * sg + blue * sb) - w * double(red * red + green * green + blue * blue);
}

// ColourBox's score of a box given the rounded mean of its pixels, from its moments alone.
inline double PlainScore(double w, double sr, double sg, double sb) {
  return w <= 0 ? kNever : (sr * sr + sg * sg + sb * sb) / w;
}

// Planes first .. last (indices 0 .. 63) as bits; none when first > last.
inline std::uint64_t PlanesFrom(int first, int last) {
  return first > last ? 0 : (~std::uint64_t(0) >> (63 - last)) & (~std::uint64_t(0) << first);
}

// Of three candidates (one per axis), the best; of equal ones the first.
template <typename Candidate>
const Candidate& FirstBest(const Candidate (&best)[3]) {
  if (best[0].value >= best[1].value && best[0].value >= best[2].value) return best[0];
  if (best[1].value >= best[2].value) return best[1];
  return best[2];
}

// Whether a re-split's candidate cannot reach the best value found so far, even if its halved
// side split as well as its bound allows. The bound carries a margin for its rounding, so only
// hopeless candidates are skipped.
inline bool Hopeless(double wholeScore, double bound, double best) {
  const double margin = 1e-9 * (std::abs(wholeScore) + std::abs(bound) + std::abs(best)) + 1e-6;
  return wholeScore + bound + margin < best;
}

// The order in which a re-split searches its candidates: the one of the highest bound (its whole
// side's score plus its halved side's bound) first, as it is likely to come close to the best and
// so to skip most others, then the rest in the order they were made.
template <typename Candidate>
void HighestBoundFirst(const Candidate* candidates, int count, int* order) {
  int top = 0;
  for (int i = 1; i < count; ++i)
    if (candidates[i].wholeScore + candidates[i].bound > candidates[top].wholeScore + candidates[top].bound) top = i;
  if (count > 0) order[0] = top;
  for (int i = 0, n = 1; i < count; ++i)
    if (i != top) order[n++] = i;
}

// The first value of each channel index, and 256 past the last.
struct BoundaryTable {
  int value[PaletteQuantiser::kGridSide + 1];
  BoundaryTable() {
    for (int k = 0; k <= PaletteQuantiser::kGridSide; ++k) value[k] = PaletteQuantiser::Boundary(k);
  }
};
inline const BoundaryTable kBoundaries;
}  // namespace palette_cut

using namespace palette_cut;

// A box's colour and its parts, which every search reads for each candidate: here, where each
// search's file can fold them into its loops.
inline bool PaletteQuantiser::InsideBox(const Box& x, int red, int green, int blue) const {
  const int* at = kBoundaries.value;
  return red >= at[x.r0] && red < at[x.r1] && green >= at[x.g0] && green < at[x.g1] && blue >= at[x.b0] &&
         blue < at[x.b1];
}

inline double PaletteQuantiser::ColourBox(Box& x, const Moments& m) const {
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

inline void PaletteQuantiser::SetVolume(Box& x) { x.volume = (x.r1 - x.r0) * (x.g1 - x.g0) * (x.b1 - x.b0); }

inline void PaletteQuantiser::Split(const Box& whole, int axis, int position, Box& lower, Box& upper) {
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

// Each cut's lower part's sums are gathered first, a row per sum, then every cut is scored in a
// loop of its own, two cuts a step, and of equal scores the first cut gathered wins. A part takes
// its mean (PlainScore), or, with kFixed, where it holds the fixed colour set, that colour
// (Score). The whole part's sums are given at the start.
template <bool kFixed>
struct PaletteQuantiser::TwoWayCuts {
  static constexpr int kMax = 3 * kGridSide;
  explicit TwoWayCuts(const double* whole) : total{whole[kW], whole[kR], whole[kG], whole[kB]} {}

  // The fixed colour that the part holding it takes; set before the first cut is added.
  void SetFixedColour(const BYTE* colour) {
    static_assert(kFixed, "cuts without a fixed colour");
    fixedColour[0] = colour[0];
    fixedColour[1] = colour[1];
    fixedColour[2] = colour[2];
    fixedSquares = double(colour[0] * colour[0] + colour[1] * colour[1] + colour[2] * colour[2]);
  }
  // The cut at plane q of axis k: lower holds the sums below it (and, with kFixed, the fixed
  // colour when fixedBelow; else the upper part does).
  void Add(int k, int q, const double* lower, bool fixedBelow = false) {
    Add(k, q, lower[kW], lower[kR], lower[kG], lower[kB], fixedBelow);
  }
  void Add(int k, int q, double w, double r, double g, double b, [[maybe_unused]] bool fixedBelow = false) {
    sums[kW][count] = w;
    sums[kR][count] = r;
    sums[kG][count] = g;
    sums[kB][count] = b;
    if constexpr (kFixed) below[count] = fixedBelow ? -1 : 0;
    axis[count] = k;
    position[count++] = q;
  }
  // The first cut of the highest score, -1 when none was gathered or none has two parts that
  // score: a part of no pixels that does not hold the fixed colour scores no number (0 / 0),
  // which is never chosen.
  int FirstBest() {
    if (count == 0) return -1;
    // An odd count is padded with a copy of the last cut, which cannot come first.
    if (count % 2) {
      for (int m = 0; m < kPlainSums; ++m) sums[m][count] = sums[m][count - 1];
      if constexpr (kFixed) below[count] = below[count - 1];
    }
    return ScorePairs();
  }

  int axis[kMax], position[kMax];
  alignas(16) double score[kMax + 1];

private:
  // Scores every cut gathered (and the padding), and returns the first of the highest score: each
  // part's squared sums over its weight, or its Score of the fixed colour where it holds it,
  // added, the upper part's sums being the whole's less the lower's. Score of the fixed colour,
  // 2 f.S - w |f|^2, is never below kValidScore for a picture's weights.
  int ScorePairs() {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d w = _mm_set1_pd(total[kW]), r = _mm_set1_pd(total[kR]), g = _mm_set1_pd(total[kG]),
                  b = _mm_set1_pd(total[kB]);
    [[maybe_unused]] const __m128d fr = _mm_set1_pd(fixedColour[0]), fg = _mm_set1_pd(fixedColour[1]),
                                   fb = _mm_set1_pd(fixedColour[2]), ff = _mm_set1_pd(fixedSquares),
                                   two = _mm_set1_pd(2.0), valid = _mm_set1_pd(kValidScore);
    // Each lane keeps the first best of its cuts (the even ones, the odd ones) and where it is.
    __m128d best = _mm_set1_pd(kNever);
    __m128d bestAt = _mm_setzero_pd(), at = _mm_set_pd(1.0, 0.0);
    const __m128d step = _mm_set1_pd(2.0);
    for (int i = 0; i < count; i += 2) {
      const __m128d lw = _mm_load_pd(sums[kW] + i), lr = _mm_load_pd(sums[kR] + i), lg = _mm_load_pd(sums[kG] + i),
                    lb = _mm_load_pd(sums[kB] + i);
      const __m128d uw = _mm_sub_pd(w, lw), ur = _mm_sub_pd(r, lr), ug = _mm_sub_pd(g, lg), ub = _mm_sub_pd(b, lb);
      const __m128d lowerSquares = _mm_add_pd(_mm_add_pd(_mm_mul_pd(lr, lr), _mm_mul_pd(lg, lg)), _mm_mul_pd(lb, lb));
      const __m128d upperSquares = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ur, ur), _mm_mul_pd(ug, ug)), _mm_mul_pd(ub, ub));
      __m128d lower = _mm_div_pd(lowerSquares, lw), upper = _mm_div_pd(upperSquares, uw);
      if constexpr (kFixed) {
        const auto fixedScore = [&](__m128d pw, __m128d pr, __m128d pg, __m128d pb) {
          const __m128d dot = _mm_add_pd(_mm_add_pd(_mm_mul_pd(fr, pr), _mm_mul_pd(fg, pg)), _mm_mul_pd(fb, pb));
          return _mm_sub_pd(_mm_mul_pd(two, dot), _mm_mul_pd(pw, ff));
        };
        const __m128d holds = _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(below + i)));
        lower = _mm_or_pd(_mm_and_pd(holds, fixedScore(lw, lr, lg, lb)), _mm_andnot_pd(holds, lower));
        upper = _mm_or_pd(_mm_andnot_pd(holds, fixedScore(uw, ur, ug, ub)), _mm_and_pd(holds, upper));
      }
      const __m128d both = _mm_add_pd(lower, upper);
      _mm_store_pd(score + i, both);
      // (A part without pixels scores no number, and so does the sum: never better.)
      __m128d better = _mm_cmpgt_pd(both, best);
      if constexpr (kFixed)
        better = _mm_and_pd(better, _mm_and_pd(_mm_cmpgt_pd(lower, valid), _mm_cmpgt_pd(upper, valid)));
      best = _mm_or_pd(_mm_and_pd(better, both), _mm_andnot_pd(better, best));
      bestAt = _mm_or_pd(_mm_and_pd(better, at), _mm_andnot_pd(better, bestAt));
      at = _mm_add_pd(at, step);
    }
    // Of the two lanes the higher, or the earlier of equal ones (the padding, a copy of the cut
    // before it, never comes first).
    const double even = _mm_cvtsd_f64(best), odd = _mm_cvtsd_f64(_mm_unpackhi_pd(best, best));
    const int evenAt = int(_mm_cvtsd_f64(bestAt)), oddAt = int(_mm_cvtsd_f64(_mm_unpackhi_pd(bestAt, bestAt)));
    const bool oddFirst = odd > even || (odd == even && oddAt < evenAt);
    if ((oddFirst ? odd : even) == kNever) return -1;
    return oddFirst ? oddAt : evenAt;
#else
    int chosen = -1;
    double best = kNever;
    for (int i = 0; i < count; ++i) {
      const double lw = sums[kW][i], lr = sums[kR][i], lg = sums[kG][i], lb = sums[kB][i];
      const double uw = total[kW] - lw, ur = total[kR] - lr, ug = total[kG] - lg, ub = total[kB] - lb;
      double lower = (lr * lr + lg * lg + lb * lb) / lw, upper = (ur * ur + ug * ug + ub * ub) / uw;
      if constexpr (kFixed) {
        const auto fixedScore = [this](double pw, double pr, double pg, double pb) {
          return 2.0 * (fixedColour[0] * pr + fixedColour[1] * pg + fixedColour[2] * pb) - pw * fixedSquares;
        };
        if (below[i] != 0)
          lower = fixedScore(lw, lr, lg, lb);
        else
          upper = fixedScore(uw, ur, ug, ub);
      }
      score[i] = lower + upper;
      // (A part without pixels scores no number, never above the best.)
      if (lower > kValidScore && upper > kValidScore && score[i] > best) {
        best = score[i];
        chosen = i;
      }
    }
    return chosen;
#endif
  }

  double total[kPlainSums];
  alignas(16) double sums[kPlainSums][kMax + 1];
  // With kFixed: per cut, all bits set (-1) where the lower part holds the fixed colour, else none.
  alignas(16) std::int64_t below[kFixed ? kMax + 1 : 1];
  double fixedColour[3] = {0, 0, 0}, fixedSquares = 0;
  int count = 0;
};

template <typename SumsOfPlane>
PaletteQuantiser::Cut PaletteQuantiser::BestPlainCut(const Box& x, const std::uint64_t* occupied, const double* total,
                                                     SumsOfPlane&& planeSums) {
  // Every plane of every axis that can cut the box, in the order BestTwoWayCut tries them
  // (axis by axis, positions increasing), then the first best, as BestTwoWayCut chooses.
  TwoWayCuts<false> cuts(total);
  const int lo[3] = {x.r0, x.g0, x.b0}, hi[3] = {x.r1, x.g1, x.b1};
  for (int axis = 0; axis < 3; ++axis) {
    if (hi[axis] - lo[axis] < 2 || !occupied[axis]) continue;
    // Each part of a cut must hold a cell, so the highest occupied plane (above which nothing
    // is left) and the box's last plane (no cut) are not tried.
    const std::uint64_t top = std::uint64_t(1) << (63 - __builtin_clzll(occupied[axis]));
    double w = 0, r = 0, g = 0, b = 0;
    for (std::uint64_t left = occupied[axis] & ~top & ((std::uint64_t(1) << hi[axis]) - 1); left; left &= left - 1) {
      const int p = __builtin_ctzll(left);
      double plane[kPlainSums];
      planeSums(axis, p, plane);
      w += plane[kW];
      r += plane[kR];
      g += plane[kG];
      b += plane[kB];
      cuts.Add(axis, p, w, r, g, b);
    }
  }
  const int chosen = cuts.FirstBest();
  if (chosen < 0) return Cut{0, -1, kNever};
  return Cut{cuts.axis[chosen], cuts.position[chosen], cuts.score[chosen]};
}

// A re-split's choice: the outer plane, the side kept whole, and the cut of the other side.
struct PaletteQuantiser::ThreeWayCut {
  double value = kNever;
  int axis = 0;
  int position = -1;  // the outer plane
  WholeSide whole = WholeSide::kLower;
  Cut inner{0, -1, kNever};  // the cut that halves the other side
};

// The weight and colour sums (w, r, g, b) of the joined box's cells up to plane a of one axis and
// plane b of another, for the three pairs of axes: at[pair][a][b] holds the cells with first-axis
// index up to a and second-axis index up to b (the first and second axes of pair 0 are red and
// green, of pair 1 red and blue, of pair 2 green and blue). Only the planes from the last one
// below the box's cells to the last one holding any are made; the sums do not change past them.
// Every sum is of whole numbers, so any part's sums read from them equal those summed over its
// own cells.
struct PaletteQuantiser::PairSums {
  double at[3][kGridSide][kGridSide][kPlainSums];
  // The joined box's planes on each axis, and the first and last made (the last plane with no
  // cell of the box up to it, the first with every cell up to it).
  int lo[3], hi[3], first[3], last[3];

  static int PairOf(int a, int b) { return a + b - 1; }  // (0,1) 0, (0,2) 1, (1,2) 2
  int Made(int axis, int q) const { return std::clamp(q, first[axis], last[axis]); }
  // The sums of the cells up to plane p of axis a and plane q of axis b (a != b).
  const double* Below(int a, int p, int b, int q) const {
    p = Made(a, p);
    q = Made(b, q);
    return a < b ? at[PairOf(a, b)][p][q] : at[PairOf(a, b)][q][p];
  }
  // The sums of the cells up to plane p of the axis.
  const double* Plane(int axis, int p) const {
    const int other = axis == 0 ? 1 : 0;
    return Below(axis, p, other, last[other]);
  }
};

// The weight and colour sums of a joined box's listed cells over the planes that can bound its
// parts: those holding a cell of the box or a fixed colour inside it (any other plane gives the
// parts of the one before it), ranked from 0 on each axis, and sums by rank. sums[axis][t] holds
// the cells of rank below t on the axis; a pair's table at (i, j) those of rank below i on its
// first axis and below j on its second (pairs as in PairSums). Every sum is of whole numbers, so
// any part's sums read from them equal those summed over its own cells.
struct PaletteQuantiser::RankedSums {
  int count[3];                  // ranks on each axis
  int index[3][kGridSide];       // the index of each rank, increasing
  std::int8_t rank[3][kGridSide + 1];
  double sums[3][kGridSide + 1][kPlainSums];
  double boundBelow[3][kGridSide + 1], boundAll;
  int cellsBelow[3][kGridSide + 1];
  double pairs[3][(kGridSide + 1) * (kGridSide + 1) * kPlainSums];
  // The fixed colours inside the box: where they are in m_fixed, and their ranks on each axis.
  int fixedCount;
  int fixed[kMaxFixedColours];
  int fixedRank[kMaxFixedColours][3];

  static int PairOf(int a, int b) { return a + b - 1; }
  // The cells of rank below i on axis a and below j on axis b (a != b).
  const double* Below(int a, int i, int b, int j) const {
    return a < b ? &pairs[PairOf(a, b)][(i * (count[b] + 1) + j) * kPlainSums]
                 : &pairs[PairOf(a, b)][(j * (count[a] + 1) + i) * kPlainSums];
  }
};
