#include "bitmap/PaletteQuantiser.h"

#include "bitmap/PaletteQuantiserParts.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {
// The 16 standard colours: combinations of 0 and 128, of 0 and 255 without black, and silver.
const BYTE kSystemColours[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},     {128, 0, 128},
    {0, 128, 128},   {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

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
    // Two pixels a compare while the run lasts, then the last one alone.
    std::size_t run = 1;
    const std::uint64_t pair = std::uint64_t(p) * 0x100000001u;
    while (i + run + 1 < count) {
      std::uint64_t next;
      std::memcpy(&next, pixels + i + run, sizeof next);
      if (next != pair) break;
      run += 2;
    }
    if (i + run < count && pixels[i + run] == p) ++run;
    i += run;
    if ((p >> 24) == 255) continue;  // fully transparent pixels take no palette entry
    const std::uint32_t colour = p & 0x00FFFFFFu;
    if (m_exactCount <= kMaxExactColours) {
      // The list keeps the order colours came in; a small hash table finds a colour in it.
      unsigned h = (colour * 2654435761u) >> (32 - kExactHashBits);
      while (m_exactSlots[h] >= 0 && m_exactSlotColours[h] != colour) h = (h + 1) & (kExactSlots - 1);
      const int k = m_exactSlots[h] >= 0 ? m_exactSlots[h] : m_exactCount;
      if (k < m_exactCount) {
        m_exact[k].count += std::uint32_t(run);
      } else if (m_exactCount < kMaxExactColours) {
        m_exactSlots[h] = std::int16_t(m_exactCount);
        m_exactSlotColours[h] = colour;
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
  // Kept for the next palette (a writer's quantiser serves the thread's next picture): a
  // picture's palette would otherwise allocate its list and the sort's buffer again.
  std::vector<ResultEntry>& chosen = m_chosen;
  chosen.clear();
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
  // The most used first, entries of equal count in the order they came.
  std::uint16_t order[kMaxBoxes];
  OrderByUse(chosen, order);
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const ResultEntry& e = chosen[order[i]];
    palette->palPalEntry[i] = PALETTEENTRY{e.red, e.green, e.blue, 0};
  }
  palette->palNumEntries = WORD(chosen.size());
  return exact;
}

void PaletteQuantiser::OrderByUse(const std::vector<ResultEntry>& entries, std::uint16_t* order) {
  const std::size_t n = entries.size();
  // Every count is a whole number of pixels: a radix sort on them, a byte a pass over as many
  // bytes as the largest count has, each pass keeping the order of equal digits (where sorting
  // the entries by comparison spent more on mispredicted branches than the rest of the palette).
  constexpr double kLargestKey = 281474976710656.0;  // 2^48
  std::uint64_t keys[kMaxBoxes];
  std::uint64_t all = 0;
  bool whole = true;
  for (std::size_t i = 0; i < n; ++i) {
    const double count = entries[i].count;
    if (!(count >= 0 && count < kLargestKey) || count != std::floor(count)) whole = false;
    keys[i] = whole ? std::uint64_t(count) : 0;
    all |= keys[i];
    order[i] = std::uint16_t(i);
  }
  if (!whole) {
    std::stable_sort(order, order + n,
                     [&entries](std::uint16_t a, std::uint16_t b) { return entries[a].count > entries[b].count; });
    return;
  }
  std::uint16_t spare[kMaxBoxes];
  std::uint16_t* from = order;
  std::uint16_t* to = spare;
  for (int shift = 0; shift < 64 && (all >> shift) != 0; shift += 8) {
    // The larger digit first: bucket 255 - digit.
    std::uint32_t start[257] = {};
    for (std::size_t i = 0; i < n; ++i) ++start[256 - ((keys[from[i]] >> shift) & 0xFF)];
    for (int b = 1; b <= 256; ++b) start[b] += start[b - 1];
    for (std::size_t i = 0; i < n; ++i) to[start[255 - ((keys[from[i]] >> shift) & 0xFF)]++] = from[i];
    std::swap(from, to);
  }
  if (from != order) std::copy(from, from + n, order);
}
