// Value formats between the program and the engine's slots, and the engine's pixel convention.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "document/TemplateValues.h"

using namespace TemplateValues;

// Checks the conversions between the engine's texts and pixels and the program's numbers. The
// functions work only on their arguments, so the tests share no state and can run in any order.
// Where a format is both written and read, the two directions are checked against the same scale:
// constraints use 750 engine units for one of the program's. Pixels carry transparency in the top
// byte, 0 being opaque, and that byte comes through unchanged.
TEST(EnginePixels, PartlyTransparentColoursAreUnpremultiplied) {
  struct Case {
    std::uint32_t in, out;
  } cases[] = {
      {0x80404040u, 0x80808080u},  // opacity 127: 64 x 255 / 127 = 128
      {0x00404040u, 0x00404040u},  // opaque: untouched
      {0xFF404040u, 0xFF404040u},  // clear: untouched
      {0xFE010203u, 0xFEFFFFFFu},  // opacity 1: every channel clamps at 255
      {0x7F102030u, 0x7F1F3F5Fu},  // opacity 128, truncating: 16 -> 31, 32 -> 63, 48 -> 95
  };
  for (const Case& c : cases) {
    // The conversion works in place, so a copy keeps the input for the failure message.
    std::uint32_t pixel = c.in;
    ConvertEnginePixels(&pixel, 1);
    EXPECT_EQ(c.out, pixel) << std::hex << c.in;
  }
}

// A token without its numbers, like a bare nudge, changes nothing, and unknown words are skipped.
// After posrange, all gives 0 in either case and another word gives 1.
TEST(TextPosition, TokensFillOnlyTheOutputsTheyName) {
  struct Case {
    const char* text;
    int position, range, nudgeX, nudgeY;
  } cases[] = {
      {"nudge 3,-4 : pos 2", 2, 7, 3, -4},
      {"posrange all", 9, 0, 7, 7},
      {"posrange ALL pos 5", 5, 0, 7, 7},
      {"posrange some", 9, 1, 7, 7},
      {"", 9, 7, 7, 7},
      {"nudge", 9, 7, 7, 7},
      {"junk pos\t12\n", 12, 7, 7, 7},
  };
  for (const Case& c : cases) {
    // No case writes 9 to position or 7 to the others, so an untouched output shows.
    int position = 9, range = 7, x = 7, y = 7;
    ParseTextPosition(c.text, &position, &range, &x, &y);
    EXPECT_EQ(c.position, position) << c.text;
    EXPECT_EQ(c.range, range) << c.text;
    EXPECT_EQ(c.nudgeX, x) << c.text;
    EXPECT_EQ(c.nudgeY, y) << c.text;
  }
  // Only the first 199 characters are read.
  int position = 9;
  // The 196 blanks put the 4 at index 200, past the part that is read, so pos is left without its
  // number. Outputs the caller does not want may be null.
  ParseTextPosition(CString(' ', 196) + "pos 4", &position, nullptr, nullptr, nullptr);
  EXPECT_EQ(9, position);
}

// The index n counts from 0 and the tag from 1, so n = 11 looks for #12 and must search on past
// #1.
TEST(TextObjects, TagMustCarryTheWholeNumber) {
  struct Case {
    const char* tag;
    int n, count;
    bool belongs;
  } cases[] = {
      {"Anything", 3, 1, true},  // one text object: every slot is its
      {"#1", 0, 2, true},
      {"#10", 0, 12, false},     // "#1" is not "#10"
      {"#10", 9, 12, true},
      {"TextSize#2", 1, 2, true},
      {"#1 #12", 11, 12, true},
      {"#2", 0, 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.belongs, BelongsToTextObject(c.tag, c.n, c.count)) << c.tag << " " << c.n;
}

// The text has red first, whereas COLORREF keeps red in the low byte: ff8001 is 0x000180FF. A
// refused text sets the colour to 0.
TEST(Colours, FormatAndParseRoundTrip) {
  EXPECT_EQ(CString("ff8001"), FormatColour(RGB(0xFF, 0x80, 0x01)));
  COLORREF colour = 1;
  ASSERT_TRUE(ParseColour("FF8001", colour));
  EXPECT_EQ(RGB(0xFF, 0x80, 0x01), colour);
  for (const char* bad : {"", "12345", "zz0000", "12 456"}) {
    EXPECT_FALSE(ParseColour(bad, colour)) << bad;
    EXPECT_EQ(0u, colour);
  }
  // Either spelling is cut only at the very end, and the blank before it stays.
  EXPECT_EQ(CString("Text "), StripColourSuffix("Text Colour"));
  EXPECT_EQ(CString("Edge"), StripColourSuffix("EdgeColor"));
  EXPECT_EQ(CString("Colours"), StripColourSuffix("Colours"));
}

TEST(Constraints, WriteAndReadBack) {
  // The height loses its fraction before scaling: 40.9 becomes 40, and 40 x 750 = 30000.
  EXPECT_EQ(CString("2250 NoTranslate Height:30000"), FormatConstraint("2250", 40.9));
  double width = 0, height = 0;
  ASSERT_TRUE(ParseConstraint("1500 Height:30000", width, height));
  EXPECT_DOUBLE_EQ(2.0, width);
  EXPECT_DOUBLE_EQ(40.0, height);
  EXPECT_FALSE(ParseConstraint("Height", width, height));
}

// The constraint comes from the template file: a number the engine cannot hold in 32 bits is no
// constraint, and a height from the record is held where its engine units still fit.
TEST(Constraints, NumbersBeyondTheEnginesRangeAreNoConstraint) {
  const struct {
    const char* text;
    bool read;
    double width, height;
  } cases[] = {
      {"1 Height:9223372036854775807", false, 0, 0},
      {"1 Height:2147483648", false, 0, 0},
      {"9223372036854775807 Height:750", false, 0, 0},
      {"-2147483649 Height:750", false, 0, 0},
      {"1500 Height:-99999999999999999999", false, 0, 0},
      {"1500 Height:2147483250", true, 2.0, 2863311.0},
      {"-1500   Height: 750", true, -2.0, 1.0},
      {"1500 Height:", false, 0, 0},
  };
  for (const auto& c : cases) {
    double width = -7, height = -7;
    EXPECT_EQ(c.read, ParseConstraint(c.text, width, height)) << c.text;
    // A refused text promises nothing about the outputs, so they are compared only after a
    // successful read.
    if (c.read) {
      EXPECT_DOUBLE_EQ(c.width, width) << c.text;
      EXPECT_DOUBLE_EQ(c.height, height) << c.text;
    }
  }
  const struct {
    double height;
    const char* text;
  } heights[] = {
      {1.2e16, "7 NoTranslate Height:2147483250"},
      {-1.2e16, "7 NoTranslate Height:-2147483250"},
      {2863312.0, "7 NoTranslate Height:2147483250"},
      {std::numeric_limits<double>::quiet_NaN(), "7 NoTranslate Height:0"},
      {std::numeric_limits<double>::infinity(), "7 NoTranslate Height:2147483250"},
  };
  // The limit is the largest multiple of 750 that fits in 32 bits: 2863311 x 750 = 2147483250. NaN
  // has no nearest limit and is written as 0.
  for (const auto& h : heights) EXPECT_EQ(CString(h.text), FormatConstraint("7", h.height)) << h.height;
}

// The leading word ends at the first character that is not a letter. Text without digits gives 0,
// and the x before @#BMP! belongs to the marker and goes with it.
TEST(Tags, LeadingWordNumbersAndMarker) {
  EXPECT_EQ(CString("TextItalic"), LeadingTagWord("TextItalic#2"));
  EXPECT_EQ(CString("TEXTBOLD"), LeadingTagWord("TEXTBOLD 3"));
  EXPECT_EQ(CString(""), LeadingTagWord("7x"));
  EXPECT_EQ(12, NumberFromFirstDigit("text12b"));
  EXPECT_EQ(0, NumberFromFirstDigit("text"));
  EXPECT_EQ(CString("Fill1"), CutBitmapMarker("Fill1x@#BMP!"));
  EXPECT_EQ(CString("Plain"), CutBitmapMarker("Plain"));
}
