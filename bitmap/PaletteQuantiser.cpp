#include "bitmap/PaletteQuantiser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {
constexpr double kNever = -1e100;      // score of a box that must never be chosen
constexpr double kValidScore = -1e50;  // scores above this count
constexpr int kWebStep = 51;           // web-safe levels are the multiples of 51

// Moment slots of one cell.
enum { kW, kR, kG, kB, kSq };

int NearestWebLevel(int v) { return (v + kWebStep / 2) / kWebStep * kWebStep; }
int WebDistanceSquared(int v) { const int d = v - NearestWebLevel(v); return d * d; }
int BlackWhiteLevel(int v) { return v < 128 ? 0 : 255; }
int BlackWhiteDistanceSquared(int v) { const int d = v - BlackWhiteLevel(v); return d * d; }

double Score(double w, double sr, double sg, double sb, int red, int green, int blue) {
  return 2.0 * (red * sr + green * sg + blue * sb) - w * double(red * red + green * green + blue * blue);
}

// ColourBox's score of a box given the rounded mean of its pixels, from its moments alone.
double PlainScore(double w, double sr, double sg, double sb) {
  return w <= 0 ? kNever : (sr * sr + sg * sg + sb * sb) / w;
}

// Planes first .. last (indices 0 .. 63) as bits; none when first > last.
std::uint64_t PlanesFrom(int first, int last) {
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
bool Hopeless(double wholeScore, double bound, double best) {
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

// The 16 standard colours: combinations of 0 and 128, of 0 and 255 without black, and silver.
const BYTE kSystemColours[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},     {128, 0, 128},
    {0, 128, 128},   {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The first value of each channel index, and 256 past the last.
struct BoundaryTable {
  int value[PaletteQuantiser::kGridSide + 1];
  BoundaryTable() {
    for (int k = 0; k <= PaletteQuantiser::kGridSide; ++k) value[k] = PaletteQuantiser::Boundary(k);
  }
};
const BoundaryTable kBoundaries;

// One released cell buffer, all zero, kept for the next quantiser. Never destroyed: a quantiser
// kept by a thread may be released after the program's statics are gone.
struct SpareCells {
  std::mutex lock;
  std::unique_ptr<double[]> cells;
};
SpareCells& Spare() {
  static SpareCells* const spare = new SpareCells;
  return *spare;
}
}  // namespace

int PaletteQuantiser::Boundary(int k) {
  if (k <= 0) return 0;
  if (k >= 32) return 256;
  return (255 * (2 * k - 1) + 61) / 62;
}

PaletteQuantiser::PaletteQuantiser() {
  {
    std::lock_guard<std::mutex> lock(Spare().lock);
    m_cells = std::move(Spare().cells);
  }
  if (!m_cells) m_cells.reset(new double[std::size_t(kCellCount) * kMomentCount]());
  std::memset(m_exactSlots, 0xFF, sizeof m_exactSlots);
  // The exact colours, fixed colours and boxes are written before they are read.
}

PaletteQuantiser::~PaletteQuantiser() {
  Clear();
  std::lock_guard<std::mutex> lock(Spare().lock);
  if (!Spare().cells) Spare().cells = std::move(m_cells);
}

void PaletteQuantiser::Reset() {
  Clear();
  includeSystemColours = false;
  twoWayCutsOnly = false;
  webSafeOnly = false;
  exactColoursAllowed = true;
  m_webSnap = m_webSnapSquared = 0;
  m_bwSnap = m_bwSnapSquared = 0;
  m_fixedCount = m_fixedConsidered = 0;
}

void PaletteQuantiser::Clear() {
  m_cutPending = -1;
  // Only cells at or above the lowest touched index on every axis can hold anything, the
  // cumulative sums included.
  if (!m_cumulative && m_touched.size() < kMaxTouched) {
    // Before the sums only the cells that took pixels hold anything.
    for (const int index : m_touched) std::memset(&m_cells[std::size_t(index) * kMomentCount], 0, kMomentCount * sizeof(double));
  } else if (m_low[0] < kGridSide && m_low[1] < kGridSide && m_low[2] < kGridSide) {
    const std::size_t run = std::size_t(kGridSide - m_low[2]) * kMomentCount;
    for (int r = m_low[0]; r < kGridSide; ++r)
      for (int g = m_low[1]; g < kGridSide; ++g)
        std::memset(&m_cells[std::size_t(Cell(r, g, m_low[2])) * kMomentCount], 0, run * sizeof(double));
  }
  m_low[0] = m_low[1] = m_low[2] = kGridSide;
  m_touched.clear();
  m_cellsDeferred = true;
  m_deferredPixels = 0;
  m_list.clear();
  for (auto& joined : m_joined) joined.clear();
  m_sparse = false;
  m_cumulative = false;
  if (m_exactCount > 0) std::memset(m_exactSlots, 0xFF, sizeof m_exactSlots);
  m_exactCount = 0;
  m_results.clear();
  m_boxCount = 0;
}

void PaletteQuantiser::AddPixels(const std::uint32_t* pixels, std::size_t count) {
  if (!pixels) return;
  SettleCut();
  std::size_t i = 0;
  while (i < count) {
    const std::uint32_t p = pixels[i];
    // Pictures are mostly runs of one colour: a run is counted at once (its moments are whole
    // numbers, so adding them at once gives the same sums as pixel by pixel).
    std::size_t run = 1;
    while (i + run < count && pixels[i + run] == p) ++run;
    i += run;
    if ((p >> 24) == 255) continue;  // fully transparent pixels take no palette entry
    const std::uint32_t colour = p & 0x00FFFFFFu;
    if (m_exactCount <= kMaxExactColours) {
      // The list keeps the order colours came in; a small hash table finds a colour in it.
      unsigned h = (colour * 2654435761u) >> (32 - kExactHashBits);
      while (m_exactSlots[h] >= 0 && m_exact[m_exactSlots[h]].colour != colour) h = (h + 1) & (kExactSlots - 1);
      const int k = m_exactSlots[h] >= 0 ? m_exactSlots[h] : m_exactCount;
      if (k < m_exactCount) {
        m_exact[k].count += std::uint32_t(run);
      } else if (m_exactCount < kMaxExactColours) {
        m_exactSlots[h] = std::int16_t(m_exactCount);
        m_exact[m_exactCount++] = ExactColour{colour, std::uint32_t(run)};
      } else {
        // The 257th entry only says "too many": collection stops for good.
        m_exact[m_exactCount++] = ExactColour{colour, 1};
      }
    }
    if (m_cellsDeferred) {
      if (m_exactCount <= kMaxExactColours) {
        m_deferredPixels += run;
        if (m_deferredPixels < kMaxDeferredPixels) continue;
        // A colour's count could outgrow its 32 bits: the cells take what is listed, this run too.
        FillCellsFromList(m_exactCount);
        continue;
      }
      // This run's colour is the first one past the list: the cells take the listed colours,
      // then this run.
      FillCellsFromList(kMaxExactColours);
    }
    AddToCell(colour, double(run));
  }
}

void PaletteQuantiser::AddToCell(std::uint32_t colour, double n) {
  const int red = int((colour >> 16) & 0xFF), green = int((colour >> 8) & 0xFF), blue = int(colour & 0xFF);
  const int ri = ChannelIndex(red), gi = ChannelIndex(green), bi = ChannelIndex(blue);
  m_low[0] = std::min(m_low[0], ri);
  m_low[1] = std::min(m_low[1], gi);
  m_low[2] = std::min(m_low[2], bi);
  const int index = Cell(ri, gi, bi);
  double* cell = &m_cells[std::size_t(index) * kMomentCount];
  if (cell[kW] == 0 && m_touched.size() < kMaxTouched) m_touched.push_back(index);
  cell[kW] += n;
  cell[kR] += red * n;
  cell[kG] += green * n;
  cell[kB] += blue * n;
  cell[kSq] += double(red * red + green * green + blue * blue) * n;
}

void PaletteQuantiser::FillCellsFromList(int count) {
  // The list holds the colours in the order they first came, so the cells are first touched in
  // the order the pixels would have touched them; every moment is a whole number, so a colour's
  // pixels added at once give the same sums as run by run.
  for (int i = 0; i < count; ++i) AddToCell(m_exact[i].colour, double(m_exact[i].count));
  m_cellsDeferred = false;
}

void PaletteQuantiser::AddFixedColour(BYTE red, BYTE green, BYTE blue) {
  SettleCut();
  if (m_fixedCount >= kMaxFixedColours) return;
  m_fixed[m_fixedCount][0] = red;
  m_fixed[m_fixedCount][1] = green;
  m_fixed[m_fixedCount][2] = blue;
  m_fixedConsidered = ++m_fixedCount;
}

void PaletteQuantiser::MakeCumulative() {
  // Prefix sums along blue, then green, then red: afterwards a cell holds the moments of the
  // box from the origin to it. Every moment is a whole number far below 2^53, so the sums are
  // exact whatever their order. Cells below the lowest touched index of an axis stay zero.
  m_cumulative = true;
  if (m_low[0] >= kGridSide || m_low[1] >= kGridSide || m_low[2] >= kGridSide) return;
  const int r0 = m_low[0], g0 = m_low[1], b0 = m_low[2];
  constexpr std::size_t kGreenStep = std::size_t(kGridSide) * kMomentCount;
  constexpr std::size_t kRedStep = kGreenStep * kGridSide;
  for (int r = r0; r < kGridSide; ++r)
    for (int g = g0; g < kGridSide; ++g) {
      double* c = &m_cells[std::size_t(Cell(r, g, b0)) * kMomentCount];
      for (int b = b0 + 1; b < kGridSide; ++b, c += kMomentCount)
        for (int m = 0; m < kMomentCount; ++m) c[kMomentCount + m] += c[m];
    }
  const std::size_t row = std::size_t(kGridSide - b0) * kMomentCount;
  for (int r = r0; r < kGridSide; ++r)
    for (int g = g0 + 1; g < kGridSide; ++g) {
      double* c = &m_cells[std::size_t(Cell(r, g, b0)) * kMomentCount];
      const double* below = c - kGreenStep;
      for (std::size_t i = 0; i < row; ++i) c[i] += below[i];
    }
  for (int r = r0 + 1; r < kGridSide; ++r)
    for (int g = g0; g < kGridSide; ++g) {
      double* c = &m_cells[std::size_t(Cell(r, g, b0)) * kMomentCount];
      const double* below = c - kRedStep;
      for (std::size_t i = 0; i < row; ++i) c[i] += below[i];
    }
}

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

// What a re-split reads of the joined box's cells, made once before the search. Listed cells are
// sorted per axis so that the cells on either side of any plane are one run of them.
struct PaletteQuantiser::ThreeWayCut {
  double value = kNever;
  int axis = 0;
  int position = -1;  // the outer plane
  WholeSide whole = WholeSide::kLower;
  Cut inner{0, -1, kNever};  // the cut that halves the other side
};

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

void PaletteQuantiser::CutBoxes(int maxColours) {
  const int appended = m_fixedCount;
  if (includeSystemColours) {
    for (const auto& c : kSystemColours) AddFixedColour(c[0], c[1], c[2]);
  }
  // The standard colours are considered but appended again on the next call.
  m_fixedConsidered = m_fixedCount;
  m_fixedCount = appended;

  m_results.clear();
  m_boxCount = 0;
  m_cutPending = std::max(maxColours, 0);
  m_cutWebSafeOnly = webSafeOnly;
  m_cutTwoWayOnly = twoWayCutsOnly;
}

double PaletteQuantiser::Bound(const Box& x) const {
  auto at = [this](int r, int g, int b) { return m_bounds[std::size_t(Cell(r, g, b))]; };
  return at(x.r1, x.g1, x.b1) - at(x.r1, x.g1, x.b0) - at(x.r1, x.g0, x.b1) + at(x.r1, x.g0, x.b0) -
         at(x.r0, x.g1, x.b1) + at(x.r0, x.g1, x.b0) + at(x.r0, x.g0, x.b1) - at(x.r0, x.g0, x.b0);
}

void PaletteQuantiser::MakeBounds() {
  // Whatever colour a part is given, its score is at most |S|^2 / w of its own sums S and
  // weight w, and splitting a part never lowers the sum of that over the parts: the sum over
  // a box's cells bounds every split of the box.
  m_bounds.reset(new double[kCellCount]());
  if (m_low[0] >= kGridSide || m_low[1] >= kGridSide || m_low[2] >= kGridSide) return;
  const int r0 = m_low[0], g0 = m_low[1], b0 = m_low[2];
  for (int r = r0; r < kGridSide; ++r)
    for (int g = g0; g < kGridSide; ++g)
      for (int b = b0; b < kGridSide; ++b) {
        const int index = Cell(r, g, b);
        const double* c = &m_cells[std::size_t(index) * kMomentCount];
        if (c[kW] > 0) m_bounds[std::size_t(index)] = (c[kR] * c[kR] + c[kG] * c[kG] + c[kB] * c[kB]) / c[kW];
      }
  for (int r = r0; r < kGridSide; ++r)
    for (int g = g0; g < kGridSide; ++g)
      for (int b = b0 + 1; b < kGridSide; ++b) m_bounds[std::size_t(Cell(r, g, b))] += m_bounds[std::size_t(Cell(r, g, b - 1))];
  for (int r = r0; r < kGridSide; ++r)
    for (int g = g0 + 1; g < kGridSide; ++g)
      for (int b = b0; b < kGridSide; ++b) m_bounds[std::size_t(Cell(r, g, b))] += m_bounds[std::size_t(Cell(r, g - 1, b))];
  for (int r = r0 + 1; r < kGridSide; ++r)
    for (int g = g0; g < kGridSide; ++g)
      for (int b = b0; b < kGridSide; ++b) m_bounds[std::size_t(Cell(r, g, b))] += m_bounds[std::size_t(Cell(r - 1, g, b))];
}

void PaletteQuantiser::RunCut() {
  const int maxColours = m_cutPending;
  m_cutPending = -1;
  if (m_cellsDeferred) FillCellsFromList(m_exactCount);
  m_bounds.reset();
  m_plainColours = m_fixedConsidered == 0 && !m_cutWebSafeOnly && m_webSnap <= 0 && m_bwSnap <= 0;
  // The re-split's pair sums keep a cut of many listed cells cheap; other cuts of the listed
  // cells read each candidate's cells again, which the grid's sums beat on more than a few.
  const bool pairSearch = PairSearchApplies() && !m_cutTwoWayOnly;
  m_sparse = !m_cumulative && m_touched.size() <= (pairSearch ? kMaxListedCells : kMaxListedCellsElse);
  const int n = std::min(maxColours, kMaxBoxes);
  if (m_sparse) {
    MakeCellList();
    if (EachCellEndsABox(n)) {
      BoxEachCell();
      return;
    }
  } else if (!m_cumulative) {
    // Only the cells themselves give the bounds: made before the sums replace them.
    if (!m_cutTwoWayOnly) MakeBounds();
    MakeCumulative();
  }
  Box& first = m_boxes[0];
  first = Box{0, 32, 0, 32, 0, 32, 0, 0.0, 0, 0, 0, nullptr, 0, int(m_list.size())};
  SetVolume(first);
  if (Volume(first).w <= 0) return;
  m_boxCount = 1;
  ResetChoice();
  RecordBox(first);
  while (m_boxCount < n) {
    // The first box of the highest score among those that can be cut.
    const int chosenIndex = m_choiceKey[m_choiceWinner[1]] >= 0 ? m_choiceWinner[1] : -1;
    if (chosenIndex < 0) break;
    Box* const chosen = &m_boxes[chosenIndex];
    Box& fresh = m_boxes[m_boxCount];
    fresh = Box{};
    const bool threeWay = chosen->sibling && !m_cutTwoWayOnly;
    const bool done = threeWay ? ResplitThreeWay(*chosen, fresh) : CutTwoWay(*chosen, fresh);
    if (done) {
      ++m_boxCount;
    } else if (threeWay) {
      chosen->sibling->sibling = nullptr;
      chosen->sibling = nullptr;
      chosen->volume = 0;
      SetChoiceKey(chosenIndex, -1);
    } else {
      chosen->volume = 0;
      SetChoiceKey(chosenIndex, -1);
    }
  }
}

void PaletteQuantiser::MakeCellList() {
  m_list.clear();
  m_list.reserve(m_touched.size());
  for (const int index : m_touched) {
    ListedCell c;
    c.index[0] = index / (kGridSide * kGridSide);
    c.index[1] = index / kGridSide % kGridSide;
    c.index[2] = index % kGridSide;
    std::memcpy(c.m, &m_cells[std::size_t(index) * kMomentCount], sizeof c.m);
    c.bound = (c.m[kR] * c.m[kR] + c.m[kG] * c.m[kG] + c.m[kB] * c.m[kB]) / c.m[kW];
    m_list.push_back(c);
  }
}

bool PaletteQuantiser::EachCellEndsABox(int n) const {
  // With no more occupied cells than boxes, cutting goes on until every box holds one cell: a
  // box of two cells or more has an error of at least 0 (its squared distances, in whole
  // numbers) and a cut whose parts each hold a cell, while a part must hold a cell or a fixed
  // colour. A box's colour is then that of its cell alone (its mean, or a fixed colour in it),
  // whatever cuts led there: only the boxes' numbers, which order entries of equal count, tell
  // the cuts apart.
  if (m_list.empty() || int(m_list.size()) > n) return false;
  // Web-safe and snapped colours depend on where a box's edges lie, and so does a fixed colour
  // in no occupied cell: whichever box's edges take it in takes it, or it makes a box of its own.
  if (m_cutWebSafeOnly || m_webSnap > 0 || m_bwSnap > 0) return false;
  for (int i = 0; i < m_fixedConsidered; ++i) {
    const BYTE* f = m_fixed[i];
    if (At(ChannelIndex(f[0]), ChannelIndex(f[1]), ChannelIndex(f[2]))[kW] <= 0) return false;
  }
  return true;
}

void PaletteQuantiser::BoxEachCell() {
  // Numbered in the order the picture first touched the cells, so that entries of equal count
  // come in that order, as the exact colours do.
  ResetChoice();
  m_boxCount = int(m_list.size());
  for (int i = 0; i < m_boxCount; ++i) {
    const ListedCell& c = m_list[std::size_t(i)];
    Box& box = m_boxes[i];
    box = Box{c.index[0] - 1, c.index[0], c.index[1] - 1, c.index[1], c.index[2] - 1, c.index[2], 1, 0.0,
              0, 0, 0, nullptr, i, i + 1};
    RecordBox(box, BoxCells(box));
  }
}

bool PaletteQuantiser::SnapColour(int& red, int& green, int& blue) const {
  if (m_webSnap > 0 &&
      WebDistanceSquared(red) + WebDistanceSquared(green) + WebDistanceSquared(blue) <= m_webSnapSquared) {
    red = NearestWebLevel(red); green = NearestWebLevel(green); blue = NearestWebLevel(blue);
  }
  if (m_bwSnap > 0 && BlackWhiteDistanceSquared(red) + BlackWhiteDistanceSquared(green) +
                              BlackWhiteDistanceSquared(blue) <= m_bwSnapSquared) {
    red = BlackWhiteLevel(red); green = BlackWhiteLevel(green); blue = BlackWhiteLevel(blue);
  }
  return true;
}

bool PaletteQuantiser::MakePalette(LOGPALETTE* palette, int maxColours) {
  if (!palette) return false;
  // Every picture with a pixel that takes an entry has a first box; the exact colours count
  // those pixels too.
  const bool anyPixels = m_cutPending >= 0 ? m_exactCount > 0 : !m_results.empty();
  if (!anyPixels) {
    palette->palNumEntries = 0;
    return true;
  }
  const int n = std::clamp(maxColours, 0, 256);
  std::vector<ResultEntry> chosen;
  bool exact = false;
  const bool snapping = m_webSnap > 0 || m_bwSnap > 0;
  if (!webSafeOnly && exactColoursAllowed && m_exactCount <= kMaxExactColours &&
      (m_exactCount < n || snapping)) {
    exact = true;
    chosen.reserve(std::size_t(m_exactCount));
    if (!snapping) {
      // The listed colours are distinct and unchanged, fewer than n: each takes an entry as it is.
      for (int i = 0; i < m_exactCount; ++i) {
        const std::uint32_t c = m_exact[i].colour;
        chosen.push_back(ResultEntry{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0, double(m_exact[i].count)});
      }
    } else {
      // Snapped colours may meet: they merge, and may still be too many.
      for (int i = 0; i < m_exactCount && exact; ++i) {
        const std::uint32_t c = m_exact[i].colour;
        int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        bool isFixed = false;
        for (int f = 0; f < m_fixedConsidered && !isFixed; ++f)
          isFixed = m_fixed[f][0] == r && m_fixed[f][1] == g && m_fixed[f][2] == b;
        if (!isFixed) SnapColour(r, g, b);
        bool merged = false;
        for (const ResultEntry& e : chosen)
          if (e.red == r && e.green == g && e.blue == b) { merged = true; break; }
        if (merged) continue;
        if (int(chosen.size()) == n) {
          exact = false;
          break;
        }
        chosen.push_back(ResultEntry{BYTE(r), BYTE(g), BYTE(b), 0, double(m_exact[i].count)});
      }
    }
  }
  if (!exact) {
    SettleCut();
    chosen.clear();
    for (const ResultEntry& e : m_results) {
      if (e.box >= n) continue;
      if (e.box >= chosen.size()) chosen.resize(e.box + 1, ResultEntry{0, 0, 0, 0, 0.0});
      chosen[e.box] = e;
    }
  }
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const ResultEntry& a, const ResultEntry& b) { return a.count > b.count; });
  for (std::size_t i = 0; i < chosen.size(); ++i)
    palette->palPalEntry[i] = PALETTEENTRY{chosen[i].red, chosen[i].green, chosen[i].blue, 0};
  palette->palNumEntries = WORD(chosen.size());
  return exact;
}
