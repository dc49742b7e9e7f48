#include "bitmap/PaletteQuantiser.h"
#include "tests/bitmap/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

struct PaletteBuffer {
  LOGPALETTE header;
  PALETTEENTRY more[255];
  const PALETTEENTRY& operator[](int i) const { return (&header.palPalEntry[0])[i]; }
};

std::uint32_t Rgb(const PALETTEENTRY& e) { return (std::uint32_t(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue; }

TEST(PaletteQuantiser, ChannelIndexBoundaries) {
  // Index k holds Boundary(k - 1) .. Boundary(k) - 1: first cells 0-4, 5-12, last 251-255.
  const int expected[][2] = {{0, 1}, {4, 1}, {5, 2}, {12, 2}, {13, 3}, {250, 32 - 1}, {251, 32}, {255, 32}};
  for (const auto& c : expected) EXPECT_EQ(c[1], PaletteQuantiser::ChannelIndex(c[0])) << c[0];
  for (int k = 1; k <= 32; ++k) {
    EXPECT_EQ(k, PaletteQuantiser::ChannelIndex(PaletteQuantiser::Boundary(k - 1)));
    EXPECT_EQ(k, PaletteQuantiser::ChannelIndex(PaletteQuantiser::Boundary(k) - 1));
  }
}

TEST(PaletteQuantiser, FewColoursGiveTheExactPaletteSortedByUse) {
  auto q = std::make_unique<PaletteQuantiser>();
  q->Clear();
  std::vector<std::uint32_t> pixels;
  pixels.insert(pixels.end(), 5, 0x00102030);
  pixels.insert(pixels.end(), 9, 0x00FF0000);
  pixels.insert(pixels.end(), 2, 0x000000FF);
  pixels.insert(pixels.end(), 4, 0xFF00FF00);  // clear pixels take no entry
  q->AddPixels(pixels.data(), pixels.size());
  q->CutBoxes(256);
  PaletteBuffer palette{};
  EXPECT_TRUE(q->MakePalette(&palette.header, 256));
  ASSERT_EQ(3, palette.header.palNumEntries);
  EXPECT_EQ(0xFF0000u, Rgb(palette[0]));
  EXPECT_EQ(0x102030u, Rgb(palette[1]));
  EXPECT_EQ(0x0000FFu, Rgb(palette[2]));
}

TEST(PaletteQuantiser, EntriesInOrderOfUseAtAnyCount) {
  // Counts that differ only above their lowest byte, or only in it, and ties: the most used
  // first, equal uses in the order the colours came.
  std::vector<std::size_t> many;
  for (std::size_t i = 0; i < 255; ++i) many.push_back(1 + (i * 7919) % 700);
  const std::vector<std::vector<std::size_t>> cases = {
      {256, 1, 511, 255, 257, 1, 256},
      {70000, 300, 65536, 300, 70000 + 256, 5, 65535},
      {9, 9, 9, 9},
      {1},
      many,
  };
  const auto Colour = [](std::size_t i) { return 0x400000u | std::uint32_t(i) << 8 | std::uint32_t(i * 37 % 256); };
  for (const auto& counts : cases) {
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i < counts.size(); ++i) pixels.insert(pixels.end(), counts[i], Colour(i));
    auto q = std::make_unique<PaletteQuantiser>();
    q->Clear();
    q->AddPixels(pixels.data(), pixels.size());
    q->CutBoxes(256);
    PaletteBuffer palette{};
    EXPECT_TRUE(q->MakePalette(&palette.header, 256));
    std::vector<std::size_t> order(counts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });
    std::vector<std::uint32_t> expected, got;
    for (const std::size_t i : order) expected.push_back(Colour(i));
    for (int i = 0; i < palette.header.palNumEntries; ++i) got.push_back(Rgb(palette[i]));
    EXPECT_EQ(expected, got) << counts.size() << " colours, the first used " << counts[0] << " times";
  }
}

TEST(PaletteQuantiser, ExactlyNColoursUseTheBoxes) {
  auto q = std::make_unique<PaletteQuantiser>();
  q->Clear();
  const std::uint32_t colours[4] = {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF};
  q->AddPixels(colours, 4);
  q->CutBoxes(4);
  PaletteBuffer palette{};
  EXPECT_FALSE(q->MakePalette(&palette.header, 4));
  ASSERT_EQ(4, palette.header.palNumEntries);
  std::set<std::uint32_t> got;
  for (int i = 0; i < 4; ++i) got.insert(Rgb(palette[i]));
  // Well-separated colours each get a box of their own, coloured with their mean.
  EXPECT_EQ(std::set<std::uint32_t>(colours, colours + 4), got);
}

TEST(PaletteQuantiser, ClearPictureGivesAnEmptyPalette) {
  auto q = std::make_unique<PaletteQuantiser>();
  q->Clear();
  const std::vector<std::uint32_t> clear(50, 0xFF123456);
  q->AddPixels(clear.data(), clear.size());
  q->CutBoxes(256);
  PaletteBuffer palette{};
  EXPECT_TRUE(q->MakePalette(&palette.header, 256));
  EXPECT_EQ(0, palette.header.palNumEntries);
}

TEST(PaletteQuantiser, SystemColoursWinTheirBoxes) {
  auto q = std::make_unique<PaletteQuantiser>();
  q->Clear();
  q->includeSystemColours = true;
  q->exactColoursAllowed = false;
  // Reds near (255, 0, 0) and many other colours, so the reds end up in a box of their own.
  std::vector<std::uint32_t> pixels = PatternPicture(64, 64, 300, 7);
  for (int i = 0; i < 200; ++i) pixels.push_back(0x00FC0000 + 0x010101u * std::uint32_t(i % 3));
  q->AddPixels(pixels.data(), pixels.size());
  q->CutBoxes(32);
  PaletteBuffer palette{};
  q->MakePalette(&palette.header, 32);
  bool hasRed = false;
  for (int i = 0; i < palette.header.palNumEntries; ++i) hasRed |= Rgb(palette[i]) == 0xFF0000u;
  EXPECT_TRUE(hasRed);
}

TEST(PaletteQuantiser, WebSafeOnlyGivesMultiplesOf51) {
  auto q = std::make_unique<PaletteQuantiser>();
  q->Clear();
  q->webSafeOnly = true;
  const std::vector<std::uint32_t> pixels = PatternPicture(50, 50, 400, 3);
  q->AddPixels(pixels.data(), pixels.size());
  q->CutBoxes(64);
  PaletteBuffer palette{};
  EXPECT_FALSE(q->MakePalette(&palette.header, 64));
  ASSERT_GT(palette.header.palNumEntries, 8);
  for (int i = 0; i < palette.header.palNumEntries; ++i) {
    EXPECT_EQ(0, palette[i].peRed % 51);
    EXPECT_EQ(0, palette[i].peGreen % 51);
    EXPECT_EQ(0, palette[i].peBlue % 51);
  }
}

TEST(PaletteQuantiser, OneBoxTakesTheMeanOfEveryPixel) {
  // A one-colour palette is the rounded mean of all the visible pixels, whatever their count
  // and order: runs of a colour, the colour that overflows the list of exact colours in the
  // middle of a run of colours, pixels of listed colours after it, and pictures fed in parts
  // (as an animation's frames are) with the overflow in a later part.
  std::vector<std::uint32_t> weighted(3, 0x00000000u);
  weighted.push_back(0x00000040u);
  std::vector<std::uint32_t> overflowing;
  for (std::uint32_t i = 0; i < 300; ++i) {
    overflowing.insert(overflowing.end(), 1 + i % 5, 0x00010203u * (i % 85) + (i << 8));
    if (i % 50 == 0) overflowing.insert(overflowing.end(), 20, 0x00102030u);  // a listed colour
    if (i % 70 == 0) overflowing.push_back(0xFF00FF00u);                      // clear
  }
  const struct {
    const char* name;
    std::vector<std::uint32_t> pixels;
    std::size_t parts;
  } cases[] = {{"two colours, three to one", weighted, 1},
               {"300 colours", overflowing, 1},
               {"300 colours in three parts", overflowing, 3},
               {"300 colours in 700 parts", overflowing, 700}};
  for (const auto& c : cases) {
    double w = 0, sum[3] = {0, 0, 0};
    for (const std::uint32_t p : c.pixels) {
      if ((p >> 24) == 255) continue;
      w += 1;
      for (int k = 0; k < 3; ++k) sum[k] += double((p >> (16 - 8 * k)) & 0xFF);
    }
    auto q = std::make_unique<PaletteQuantiser>();
    q->Clear();
    const std::size_t step = (c.pixels.size() + c.parts - 1) / c.parts;
    for (std::size_t at = 0; at < c.pixels.size(); at += step)
      q->AddPixels(c.pixels.data() + at, std::min(step, c.pixels.size() - at));
    q->CutBoxes(1);
    PaletteBuffer palette{};
    EXPECT_FALSE(q->MakePalette(&palette.header, 1)) << c.name;
    ASSERT_EQ(1, palette.header.palNumEntries) << c.name;
    const std::uint32_t mean = (std::uint32_t(sum[0] / w + 0.5) << 16) | (std::uint32_t(sum[1] / w + 0.5) << 8) |
                               std::uint32_t(sum[2] / w + 0.5);
    EXPECT_EQ(mean, Rgb(palette[0])) << c.name;
  }
}

TEST(PaletteQuantiser, ManyColoursFillThePaletteWithDistinctBoxes) {
  for (int n : {2, 16, 255, 256}) {
    auto q = std::make_unique<PaletteQuantiser>();
    q->Clear();
    const std::vector<std::uint32_t> pixels = PatternPicture(200, 150, 5000, std::uint32_t(n));
    q->AddPixels(pixels.data(), pixels.size());
    q->CutBoxes(n);
    PaletteBuffer palette{};
    EXPECT_FALSE(q->MakePalette(&palette.header, n));
    EXPECT_EQ(n, palette.header.palNumEntries);
  }
}

TEST(PaletteQuantiser, ReusedQuantiserGivesTheFreshPalette) {
  // Pictures in turn through one quantiser (and its tables through the next one): each palette
  // must be the one a quantiser that never saw another picture gives.
  struct Picture { int width, height, colours, maxColours; };
  const Picture pictures[] = {{40, 30, 5000, 256}, {20, 10, 3, 256}, {64, 64, 300, 16}, {8, 8, 1, 2},
                              {90, 40, 40, 64},    {30, 30, 260, 256}};
  auto paletteOf = [](PaletteQuantiser& q, const Picture& p, std::uint32_t seed) {
    std::vector<std::uint32_t> pixels = PatternPicture(p.width, p.height, p.colours, seed, 3);
    for (std::size_t i = 0; i < pixels.size(); i += 7) pixels[i] |= 0xFF000000u;  // some clear pixels
    q.Clear();
    q.AddPixels(pixels.data(), pixels.size());
    q.CutBoxes(p.maxColours);
    PaletteBuffer palette{};
    const bool exact = q.MakePalette(&palette.header, p.maxColours);
    std::vector<std::uint32_t> out{exact ? 1u : 0u, std::uint32_t(q.BoxCount())};
    for (int i = 0; i < palette.header.palNumEntries; ++i) out.push_back(Rgb(palette[i]));
    return out;
  };
  auto reused = std::make_unique<PaletteQuantiser>();
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < std::size(pictures); ++k) {
      const std::uint32_t seed = std::uint32_t(k + 1);
      auto fresh = std::make_unique<PaletteQuantiser>();
      const std::vector<std::uint32_t> expected = paletteOf(*fresh, pictures[k], seed);
      fresh.reset();
      EXPECT_EQ(expected, paletteOf(*reused, pictures[k], seed)) << k;
    }
    reused = std::make_unique<PaletteQuantiser>();
  }
}

TEST(PaletteQuantiser, TiedCutsGoToTheFirstAxisAndPlane) {
  // Pictures whose colours sit symmetrically, so that cuts on different axes (or planes) score
  // exactly the same: the cut tried first (red before green before blue, lower planes first)
  // must win, in a first cut and in the three-way re-splits after it, whatever order the
  // search works the scores out in. Palettes in order of use (ties in box order).
  const std::vector<std::uint32_t> redGreenCorners = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00};
  const std::vector<std::uint32_t> greenBlueCorners = {0x000000, 0x00FF00, 0x0000FF, 0x00FFFF};
  std::vector<std::uint32_t> cubeCorners;
  for (std::uint32_t i = 0; i < 8; ++i)
    cubeCorners.push_back((i & 4 ? 0xFF0000u : 0) | (i & 2 ? 0x00FF00u : 0) | (i & 1 ? 0x0000FFu : 0));
  struct Case {
    const char* name;
    const std::vector<std::uint32_t>& colours;  // three pixels of each
    int maxColours;
    std::vector<std::uint32_t> palette;
  };
  const Case cases[] = {
      {"red and green corners", redGreenCorners, 2, {0x008000, 0xFF8000}},
      {"red and green corners", redGreenCorners, 3, {0x008000, 0xFF0000, 0xFFFF00}},
      {"green and blue corners", greenBlueCorners, 2, {0x000080, 0x00FF80}},
      {"green and blue corners", greenBlueCorners, 3, {0x000080, 0x00FF00, 0x00FFFF}},
      {"cube corners", cubeCorners, 2, {0x008080, 0xFF8080}},
      {"cube corners", cubeCorners, 3, {0x008080, 0xFF0080, 0xFFFF80}},
      {"cube corners", cubeCorners, 4, {0xFF0080, 0x000080, 0xFFFF80, 0x00FF80}},
      {"cube corners", cubeCorners, 5, {0x000080, 0xFF0080, 0x00FF80, 0xFFFF00, 0xFFFFFF}},
      {"cube corners", cubeCorners, 6, {0xFF0080, 0x000080, 0xFFFF00, 0x00FF00, 0xFFFFFF, 0x00FFFF}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels;
    for (const std::uint32_t colour : c.colours) pixels.insert(pixels.end(), 3, colour);
    auto q = std::make_unique<PaletteQuantiser>();
    q->Clear();
    q->AddPixels(pixels.data(), pixels.size());
    q->CutBoxes(c.maxColours);
    PaletteBuffer palette{};
    EXPECT_FALSE(q->MakePalette(&palette.header, c.maxColours));
    std::vector<std::uint32_t> got;
    for (int i = 0; i < palette.header.palNumEntries; ++i) got.push_back(Rgb(palette[i]));
    EXPECT_EQ(c.palette, got) << c.name << ", " << c.maxColours << " colours";
  }
}

TEST(PaletteQuantiser, FewCellsTakeABoxEachWhateverTheColours) {
  // 300 colours in 30 cells, ten shades in each, and room for a box per cell: each cell takes an
  // entry of its own, the rounded mean of its pixels or a fixed colour lying in it, in order of
  // use, cells of equal use in the order the picture first reached them. A fixed colour in no
  // occupied cell still takes an entry, as cutting gives it one.
  std::vector<std::uint32_t> pixels;
  for (int round = 0; round < 4; ++round)
    for (int cell = 0; cell < 30; ++cell) {
      const std::uint32_t base = std::uint32_t(PaletteQuantiser::Boundary(cell + 1)) << 16 |
                                 std::uint32_t(PaletteQuantiser::Boundary(31 - cell)) << 8 |
                                 std::uint32_t(PaletteQuantiser::Boundary(cell % 7 + 2));
      // Uses 3 to 7, so that cells share a count; the last round only where the use is odd.
      const int uses = 3 + cell % 5;
      for (int shade = 0; shade < 10; ++shade)
        if (round < 3 || (uses % 2 && shade < uses / 2 + 1))
          pixels.insert(pixels.end(), std::size_t(uses / 2), base + 0x010101u * std::uint32_t(shade % 4) +
                                                                     0x000100u * std::uint32_t(shade / 4));
    }
  // The expected palette: per cell, in first-reached order, its pixels' sums, then a stable sort.
  struct Cell { int index; double w, r, g, b; };
  std::vector<Cell> cells;
  for (const std::uint32_t p : pixels) {
    const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
    const int index = (PaletteQuantiser::ChannelIndex(r) * 33 + PaletteQuantiser::ChannelIndex(g)) * 33 +
                      PaletteQuantiser::ChannelIndex(b);
    auto at = std::find_if(cells.begin(), cells.end(), [&](const Cell& c) { return c.index == index; });
    if (at == cells.end()) at = cells.insert(cells.end(), Cell{index, 0, 0, 0, 0});
    at->w += 1; at->r += r; at->g += g; at->b += b;
  }
  ASSERT_EQ(30u, cells.size());
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.w > b.w; });
  auto mean = [](const Cell& c) {
    return std::uint32_t(c.r / c.w + 0.5) << 16 | std::uint32_t(c.g / c.w + 0.5) << 8 | std::uint32_t(c.b / c.w + 0.5);
  };
  const std::uint32_t inCell = pixels[45];  // a shade of one of the cells
  const struct {
    const char* name;
    std::vector<std::uint32_t> fixed;
  } cases[] = {{"no fixed colour", {}}, {"a fixed colour in a cell", {inCell}}, {"a fixed colour in no cell", {0xFFFFFF}}};
  for (const auto& c : cases) {
    auto q = std::make_unique<PaletteQuantiser>();
    q->Clear();
    q->AddPixels(pixels.data(), pixels.size());
    for (const std::uint32_t f : c.fixed) q->AddFixedColour(BYTE(f >> 16), BYTE(f >> 8), BYTE(f));
    q->CutBoxes(256);
    PaletteBuffer palette{};
    EXPECT_FALSE(q->MakePalette(&palette.header, 256)) << c.name;
    std::vector<std::uint32_t> got;
    for (int i = 0; i < palette.header.palNumEntries; ++i) got.push_back(Rgb(palette[i]));
    if (c.fixed.empty() || c.fixed[0] == inCell) {
      std::vector<std::uint32_t> expected;
      for (const Cell& cell : cells) {
        const std::uint32_t m = mean(cell);
        const bool holdsFixed = !c.fixed.empty() && PaletteQuantiser::ChannelIndex(int(m >> 16)) ==
                                                         PaletteQuantiser::ChannelIndex(int(inCell >> 16));
        expected.push_back(holdsFixed ? inCell : m);
      }
      EXPECT_EQ(expected, got) << c.name;
    } else {
      EXPECT_NE(got.end(), std::find(got.begin(), got.end(), c.fixed[0])) << c.name;
    }
  }
}

}  // namespace
