// The texture panel's rules: the fill matrix written and read back, the slider's scale, the
// fractal values file and its colours, and the fill a chosen file gives a slot.
#include "editors/TextureFill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace TextureFill;

TEST(TextureFill, MatrixIsWrittenAndReadBack)
{
    EXPECT_STREQ(FormatFillMatrix(1.0, 0.0), " Matrix A 1.000000 B 0.000000 C 0.0 D 1.000000 E 0 F 0");
    EXPECT_STREQ(FormatFillMatrix(0.25, -45.0, "7 0.6 K 255 L 65280"),
                 " Matrix A 0.250000 B -45.000000 C 0.0 D 0.250000 E 0 F 07 0.6 K 255 L 65280");

    struct Case {
        const char* text;
        double scale;
        double angle;
    } cases[] = {
        {" Matrix A 1.0 B 0.0 C 0.0 D 1.0 E 0 F 0", 1.0, 0.0},
        {" Matrix A 0.5 B 30 C 0.0 D 0.5 E 0 F 0", 0.5, 30.0},
        {" Matrix A 7.0 B 30 C 0.0 D 7.0 E 0 F 0", 4.0, 30.0},     // scale clamped
        {" Matrix A 2.0 B 720 C 0.0 D 2.0 E 0 F 0", 2.0, 2.0},     // an angle beyond a turn: 1/360 of it
        {" Matrix A 2.0 B -90 C 0.0 D 2.0 E 0 F 0", 2.0, -90.0},
        {" Matrix A 2.0 B 1e300 C 0.0 D 2.0 E 0 F 0", 2.0, std::fmod(1e300 / 360, 360.0)},
        {" Matrix A 2.0 B -1e300 C 0.0 D 2.0 E 0 F 0", 2.0, std::fmod(-1e300, 360.0)},
        {" Matrix A 2.0 B nan C 0", 2.0, 0.0},
        {" Matrix A 2.0 B inf C 0", 2.0, 0.0},
        {" Matrix A 2.0", 2.0, 0.0},                                // no angle
        {" Matrix A q B 10", 4.0, 10.0},                            // unreadable scale
        {" Matrix A 0 B 10", 4.0, 10.0},                            // no size at all
        {" Matrix A -1 B 10", 4.0, 10.0},
        {" Matrix A 1e999 B 10", 4.0, 10.0},                       // beyond any number
        {" Matrix", 4.0, 0.0},
        {"", 1.0, 0.0},                                             // no matrix: the picture as it is
    };
    for (const Case& c : cases) {
        double scale = -1, angle = -1;
        ReadFillMatrix(c.text, &scale, &angle);
        EXPECT_DOUBLE_EQ(scale, c.scale) << c.text;
        EXPECT_DOUBLE_EQ(angle, c.angle) << c.text;
    }

    // What the panel writes it reads back, fractal line and all.
    for (double scale : {0.0004, 0.25, 1.0, 3.24, 4.0})
        for (double angle : {-179.0, 0.0, 45.0, 180.0}) {
            double s = 0, a = 0;
            ReadFillMatrix(FormatFillMatrix(scale, angle, "3 0.5 K 1 L 2"), &s, &a);
            EXPECT_NEAR(s, scale, 1e-6);
            EXPECT_NEAR(a, angle, 1e-6);
        }
}

TEST(TextureFill, SliderScale)
{
    EXPECT_DOUBLE_EQ(ScaleOfSliderPosition(50), 1.0);
    EXPECT_DOUBLE_EQ(ScaleOfSliderPosition(100), 4.0);
    EXPECT_NEAR(ScaleOfSliderPosition(1), 0.0004, 1e-12);
    struct Case {
        double scale;
        int position;
    } cases[] = {{1.0, 50}, {4.0, 100}, {0.25, 25}, {0.3, 25}, {9.0, 100}, {0.0, 1}, {-2.0, 1},
                 {NAN, 1}, {0.0004, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(SliderPositionOfScale(c.scale), c.position) << c.scale;
}

TEST(TextureFill, FractalNumbersAndFills)
{
    struct Number {
        const char* file;
        int number;
    } numbers[] = {{"Backgrounds\\Clouds#Fractal#3.jpg", 3}, {"#Fractal#12.png", 12}, {"#Fractal#.png", 1},
                   {"#Fractal#0.png", 1},  {"#Fractal#-4.png", 1}, {"#Fractal#99999999999.png", 2147483647},
                   {"Clouds3.jpg", 0}, {"", 0}};
    for (const Number& n : numbers)
        EXPECT_EQ(FractalNumberOf(n.file), n.number) << n.file;

    struct Case {
        const char* file;
        bool background, contone, duotone;
        const char* fillType;
        int radio, fractal, number;
    } cases[] = {
        {"\\", false, true, false, "Flat", 0, 0, 0},  // the Plain entry
        {"", false, true, true, "Flat", 0, 0, 0},
        {"Backgrounds\\Slate.jpg", false, true, false, "Bitmap", 1, 0, 0},
        {"Backgrounds\\Slate.jpg", false, true, true, "ContoneBitmap", 2, 0, 0},
        {"Backgrounds\\Sky#Fractal#2.jpg", false, true, false, "CloudsBMP", 1, 1, 2},
        {"Backgrounds\\Sky#Fractal#2.jpg", false, true, true, "CloudsCONBMP", 2, 1, 2},
        // The background layer and templates that cannot recolour take the picture itself.
        {"Backgrounds\\Sky#Fractal#2.jpg", true, true, false, "Bitmap", 1, 0, 0},
        {"Backgrounds\\Sky#Fractal#2.jpg", false, false, false, "Bitmap", 1, 0, 0},
    };
    for (const Case& c : cases) {
        const FillChoice choice = ChooseFill(c.file, c.background, c.contone, c.duotone);
        EXPECT_STREQ(choice.fillType, c.fillType) << c.file << c.duotone;
        EXPECT_EQ(choice.radio, c.radio) << c.file;
        EXPECT_EQ(choice.fractal, c.fractal) << c.file;
        EXPECT_EQ(choice.fractalNumber, c.number) << c.file;
    }

    // The plain colour is shown as it renders: white stays white.
    EXPECT_EQ(PlainFacePixel(0xFFFFFF), 0x00FFFFFFu);
    EXPECT_EQ(PlainFacePixel(0x000000), 0x00000000u);
    EXPECT_EQ(PlainFacePixel(0x336699), 0x00996633u);

    for (const char* yes : {"a.gif", "B.JPG", "c.Png", "dir.x\\d.png"})
        EXPECT_TRUE(IsTexturePicture(yes)) << yes;
    for (const char* no : {"a.jpeg", "b.bmp", "png", "dir.png\\file", ""})
        EXPECT_FALSE(IsTexturePicture(no)) << no;
}

TEST(TextureFill, UpGoesToTheParentFolder)
{
    struct Case {
        const char* folder;
        const char* parent;
    } cases[] = {
        {"C:\\Bar\\TWTemplates\\Backgrounds", "C:\\Bar\\TWTemplates"},
        {"C:\\Bar\\TWTemplates\\", "C:\\Bar"},
        {"C:\\Bar", "C:\\"},
        {"C:\\", ""},  // the drives
        {"C:", ""},
        {"\\\\server\\share", "\\\\server"},
        {"\\\\server", "\\\\"},  // the network
        {"\\\\", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ParentFolder(c.folder), c.parent) << c.folder;
}

TEST(TextureFill, FractalValuesLines)
{
    const std::string text = "\n  \t1 0.5 K 255 L 65280\r\n\n\n   2 0.7 K 16777215 L 0\n3 0.9\n" +
                             std::string(300, 'x') + "\n5 last";
    struct Case {
        int n;
        const char* line;
    } cases[] = {{-3, "1 0.5 K 255 L 65280"}, {1, "1 0.5 K 255 L 65280"}, {2, "2 0.7 K 16777215 L 0"},
                 {3, "3 0.9"}, {5, "5 last"}, {6, ""}, {1000000, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(FractalLineOfText(text.data(), text.size(), c.n), c.line) << c.n;
    // A line longer than the reader's buffer keeps its beginning; the next line is still its own.
    EXPECT_EQ(FractalLineOfText(text.data(), text.size(), 4).GetLength(), kMaxFractalLine);
    EXPECT_STREQ(FractalLineOfText("a\0b\nc", 5, 1), "a");
    EXPECT_STREQ(FractalLineOfText("a\0b\nc", 5, 2), "c");

    // The same read from a file; a file that is missing gives no line.
    const std::string path = ::testing::TempDir() + "FractalValues.fws";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    EXPECT_STREQ(ReadFractalLine(path.c_str(), 2), "2 0.7 K 16777215 L 0");
    std::remove(path.c_str());
    EXPECT_STREQ(ReadFractalLine(path.c_str(), 1), "");
}

TEST(TextureFill, FractalColoursNeedTwoNumbers)
{
    struct Case {
        const char* line;
        bool read;
        COLORREF a, b;
    } cases[] = {
        {"1 0.5 K 255 L 65280", true, 255, 65280},
        {"KK 1 2", true, 1, 2},
        {"0 0 K16777215L0", true, 0xFFFFFF, 0},
        {"12 34", true, 12, 34},          // no K: read from the start
        {"1 0.5 K 255", false, 7, 9},     // one number keeps the current colours
        {"1 0.5 K", false, 7, 9},
        {"", false, 7, 9},
        {"1 0.5 K 255 L x", false, 7, 9},
        {"1 0.5 K 255 L 16777216", false, 7, 9},  // not a colour
        {"1 0.5 K -1 L 2", false, 7, 9},
        {"1 0.5 K 99999999999999999999 L 2", false, 7, 9},
    };
    for (const Case& c : cases) {
        COLORREF a = 7, b = 9;
        EXPECT_EQ(FractalColours(c.line, &a, &b), c.read) << c.line;
        EXPECT_EQ(a, c.a) << c.line;
        EXPECT_EQ(b, c.b) << c.line;
    }
}

}  // namespace
