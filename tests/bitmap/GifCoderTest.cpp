// The GIF coder's codes against a plain coder's: whatever table the writer finds its strings in,
// the bytes must be those of the textbook coder, on every kind of picture.
#include "bitmap/GifImageExporter.h"
#include "tests/bitmap/GifDecoder.h"
#include "tests/bitmap/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The writer's coder on an 8-bit rectangle, into a file of its own: its image data as written.
struct Coder : GifImageExporter {
  Bytes Code(const std::vector<BYTE>& pixels, int stride, RECT rect, int colourBits, bool interlaced) {
    TempPath file("coder.bin");
    m_file = std::fopen(file.path.c_str(), "wb");
    EXPECT_TRUE(m_file);
    if (!m_file) return {};
    WriteImageData(CodeArea{pixels.data(), stride, rect}, colourBits, interlaced);
    std::fclose(m_file);
    m_file = nullptr;
    return ReadFileBytes(file.path);
  }
};

// The rectangle's indices in the order the file holds them: from its top, which is its last
// memory row, and in the four passes when interlaced.
std::vector<int> FileOrder(const std::vector<BYTE>& pixels, int stride, RECT rect, bool interlaced) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  std::vector<int> rows;
  if (!interlaced) {
    for (int r = 0; r < height; ++r) rows.push_back(r);
  } else {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int r = start[pass]; r < height; r += step[pass]) rows.push_back(r);
  }
  std::vector<int> order;
  for (const int r : rows)
    for (int x = 0; x < width; ++x) order.push_back(pixels[std::size_t(rect.bottom - 1 - r) * stride + rect.left + x]);
  return order;
}

// The textbook coder: a map of strings, codes widened after the code that uses up a width, a
// clear code when the 4,096th code would be given out. firstClear is the position of the index
// whose string found the table full (-1: none).
Bytes PlainCodes(const std::vector<int>& indices, int colourBits, int* firstClear = nullptr) {
  const int initBits = colourBits == 1 ? 3 : colourBits + 1;
  const int clear = 1 << (initBits - 1), end = clear + 1;
  std::map<std::pair<int, int>, int> strings;
  int bits = initBits, next = clear + 2;
  Bytes packed;
  std::uint32_t held = 0;
  int heldBits = 0;
  const auto put = [&](int code) {
    held |= std::uint32_t(code) << heldBits;
    heldBits += bits;
    for (; heldBits >= 8; heldBits -= 8, held >>= 8) packed.push_back(std::uint8_t(held));
    if (next > (bits == 12 ? 4096 : (1 << bits) - 1)) ++bits;
  };
  if (firstClear) *firstClear = -1;
  put(clear);
  int string = indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const auto found = strings.find({string, indices[i]});
    if (found != strings.end()) {
      string = found->second;
      continue;
    }
    put(string);
    if (next < 4096) {
      strings[{string, indices[i]}] = next++;
    } else {
      if (firstClear && *firstClear < 0) *firstClear = int(i);
      strings.clear();
      next = clear + 2;
      put(clear);
      bits = initBits;
    }
    string = indices[i];
  }
  put(string);
  put(end);
  for (; heldBits > 0; heldBits -= 8, held >>= 8) packed.push_back(std::uint8_t(held));
  Bytes data{std::uint8_t(initBits - 1)};
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
    data.push_back(std::uint8_t(n));
    data.insert(data.end(), packed.begin() + std::ptrdiff_t(at), packed.begin() + std::ptrdiff_t(at + n));
  }
  data.push_back(0);
  return data;
}

struct Picture {
  std::string name;
  std::vector<BYTE> pixels;
  int stride;
  RECT rect;
  int colourBits;
  bool interlaced = false;
};

// A picture of width x height indices below `values` (each from pick), in a buffer of that
// width.
Picture Make(std::string name, int width, int height, int colourBits, const std::function<int(std::size_t)>& pick) {
  Picture p{std::move(name), std::vector<BYTE>(std::size_t(width) * height), width, RECT{0, 0, width, height},
            colourBits};
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = BYTE(pick(i));
  return p;
}

TEST(GifCoder, WritesThePlainCodersBytes) {
  std::mt19937 random(95);
  const auto below = [&random](int values) {
    return [&random, values](std::size_t) { return int(random() % unsigned(values)); };
  };
  std::vector<Picture> pictures;
  pictures.push_back(Make("one pixel", 1, 1, 8, [](std::size_t) { return 200; }));
  pictures.push_back(Make("one pixel at 1 bit", 1, 1, 1, [](std::size_t) { return 1; }));
  pictures.push_back(Make("flat", 300, 200, 8, [](std::size_t) { return 7; }));
  pictures.push_back(Make("random, 256 colours", 200, 150, 8, below(256)));
  pictures.push_back(Make("random, 100 colours", 211, 97, 7, below(100)));
  pictures.push_back(Make("runs, 256 colours", 150, 120, 8, [](std::size_t i) { return int(i / 5 * 37 % 256); }));
  pictures.push_back(Make("random, 16 colours", 160, 160, 4, below(16)));
  pictures.push_back(Make("random, 2 colours", 300, 300, 1, below(2)));
  pictures.push_back(Make("indices beyond a small alphabet", 90, 80, 4, below(256)));
  // A small alphabet's first index beyond it, met after the strings made so far (which the coder
  // must go on finding), at the first, a middle and the last pixel, after a clear code, and in
  // an interlaced picture's later pass.
  const auto beyondAt = [&below](std::vector<std::size_t> at, int index, int values) {
    return [at, index, pick = below(values)](std::size_t i) {
      return std::find(at.begin(), at.end(), i) != at.end() ? index : pick(i);
    };
  };
  // (Memory rows run from the picture's last row: index 0 is its last row's first pixel.)
  pictures.push_back(Make("16 colours, beyond at the first pixel", 120, 36, 4, beyondAt({35 * 120}, 200, 16)));
  // A flat picture leaves a long chain of strings behind it: the next one's first index, beyond
  // the alphabet, must not be taken for one of its codes.
  pictures.push_back(Make("flat, 16 colours", 300, 200, 4, [](std::size_t) { return 7; }));
  pictures.push_back(Make("flat, 16 colours, but for a first index beyond", 300, 200, 4,
                          [](std::size_t i) { return i == 199 * 300 ? 200 : 7; }));
  // Nor, met at the second pixel (before any code is given out), may the strings of the code
  // after the end code in a picture before: one row, "1 2" that code there, followed once by 5
  // late in it; then "1 200" that code, later followed by 5 before the earlier picture's code
  // for "1 2 5" is given out again.
  std::vector<int> earlier{1, 2};
  for (int i = 0; i < 2900; ++i) earlier.push_back(3 + int(random() % 13));
  for (const int v : {9, 9, 9, 9, 9, 9, 1, 2, 5, 9, 9, 9}) earlier.push_back(v);
  pictures.push_back(
      Make("one row, 16 colours", int(earlier.size()), 1, 4, [earlier](std::size_t i) { return earlier[i]; }));
  std::vector<int> later{1, 200};
  for (int i = 0; i < 50; ++i) later.push_back(9);
  for (const int v : {1, 200, 5, 9, 9}) later.push_back(v);
  pictures.push_back(Make("one row, 16 colours, beyond at the second pixel", int(later.size()), 1, 4,
                          [later](std::size_t i) { return later[i]; }));
  pictures.push_back(Make("16 colours, beyond in the middle", 120, 36, 4, beyondAt({2000}, 200, 16)));
  pictures.push_back(Make("16 colours, beyond at the last row's start", 120, 36, 4, beyondAt({0}, 16, 16)));
  pictures.push_back(Make("16 colours, beyond at the last pixel", 120, 36, 4, beyondAt({119}, 16, 16)));
  pictures.push_back(
      Make("16 colours, beyond at rows' ends and starts", 120, 36, 4, beyondAt({1199, 1200, 3000}, 17, 16)));
  pictures.push_back(Make("4 colours, index 4 after a clear", 60000, 1, 2, beyondAt({50000, 50001}, 4, 4)));
  pictures.push_back(Make("2 colours, index 5 in the middle", 300, 300, 1, beyondAt({45000}, 5, 2)));
  Picture laterPass = Make("interlaced, 16 colours, beyond in a later pass", 50, 40, 4, beyondAt({50 * 3 + 7}, 99, 16));
  laterPass.interlaced = true;
  pictures.push_back(laterPass);
  for (int width = 1; width <= 33; ++width) {
    pictures.push_back(Make("width " + std::to_string(width) + ", 256 colours", width, 3, 8, below(256)));
    pictures.push_back(Make("width " + std::to_string(width) + ", 4 colours", width, 3, 2, below(4)));
  }
  Picture inner = Make("a frame's rectangle", 40, 20, 8, below(60));
  inner.rect = RECT{3, 2, 30, 17};
  pictures.push_back(inner);
  Picture interlaced = Make("interlaced", 37, 29, 6, below(64));
  interlaced.interlaced = true;
  pictures.push_back(interlaced);
  // Pictures that end just before, at and just after the index that finds the table full.
  for (const int bits : {8, 2}) {
    const Picture noise = Make("noise", 60000, 1, bits, below(1 << bits));
    int full = -1;
    PlainCodes(FileOrder(noise.pixels, noise.stride, noise.rect, false), bits, &full);
    ASSERT_GT(full, 0) << bits;
    for (int end = full - 1; end <= full + 1; ++end) {
      Picture cut = noise;
      cut.name = "the table full at the last index but " + std::to_string(full - end) + ", " +
                 std::to_string(bits) + " bits";
      cut.rect.right = end + 1;
      pictures.push_back(cut);
    }
  }

  // One writer codes them all in turn: no picture may find strings a picture before it left.
  Coder coder;
  for (const Picture& p : pictures) {
    const Bytes expected = PlainCodes(FileOrder(p.pixels, p.stride, p.rect, p.interlaced), p.colourBits);
    const Bytes written = coder.Code(p.pixels, p.stride, p.rect, p.colourBits, p.interlaced);
    const auto differ = std::mismatch(expected.begin(), expected.end(), written.begin(), written.end());
    EXPECT_TRUE(expected == written) << p.name << ": " << written.size() << " bytes where the plain coder writes "
                                     << expected.size() << ", the first difference at byte "
                                     << (differ.first - expected.begin());
  }
}

}  // namespace
