// The size and story arithmetic of the size and text panels: the scale search, including sizes
// it cannot reach, and every rule that divides, with the inputs that would divide by zero.
#include "editors/SizeRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct SearchCase {
    const char* name;
    double target, base, allowance, maxExtent, start;
    bool converged;
    double expectScale;  // checked when converged is false: the scale answered
};

TEST(SizeRules, ScaleSearchFindsTheScaleOrStopsWithinItsBound)
{
    const SearchCase cases[] = {
        {"already there", 120, 100, 20, 1500, 1.0, true, 0},
        {"larger", 300, 100, 20, 1500, 1.0, true, 0},
        {"smaller", 2, 100, 20, 1500, 1.0, true, 0},
        {"beyond the maximum", 5000, 100, 0, 1500, 1.0, true, 0},
        {"start above the range", 50, 10, 0, 1500, 500.0, true, 0},
        {"large shadow allowance", 2, 1, 400, 1500, 1.0, true, 0},
        // The allowance cancels the graphic: no scale makes it wider than 0.
        {"allowance cancels the graphic", 50, 100, -100, 1500, 1.0, false, -1},
        // The allowance is larger than the graphic and negative: the size shrinks as it grows.
        {"allowance turns the size negative", 50, 100, -150, 1500, 1.0, false, -1},
        {"zero base width", 50, 0, 10, 1500, 1.5, false, 1.5},
        {"negative base width", 50, -4, 10, 1500, 1.5, false, 1.5},
        {"target not a number", kNaN, 100, 0, 1500, 1.5, false, 1.5},
        {"infinite target", kInf, 100, 0, 1500, 1.5, false, 1.5},
        {"maximum not a number", 50, 100, 0, kNaN, 1.5, false, 1.5},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        const auto extent = [&](double scale) {
            ++calls;
            return scale * c.allowance + scale * c.base;
        };
        const SizeRules::ScaleSearch found = SizeRules::FindScale(c.target, c.base, c.maxExtent, c.start, extent);
        EXPECT_LE(found.steps, SizeRules::kMaxScaleSteps);
        EXPECT_LE(calls, SizeRules::kMaxScaleSteps + 1);
        EXPECT_EQ(c.converged, found.converged);
        EXPECT_TRUE(std::isfinite(found.scale));
        if (c.converged) {
            EXPECT_NEAR(c.target, extent(found.scale), SizeRules::kScaleTolerance);
        } else if (c.expectScale >= 0) {
            EXPECT_EQ(c.expectScale, found.scale);
        } else {
            // Searched to its bound: the scale is one the record takes.
            EXPECT_EQ(SizeRules::kMaxScaleSteps, found.steps);
            EXPECT_GT(found.scale, 0);
        }
    }
}

TEST(SizeRules, LimitsAndScalesGuardTheirDivisions)
{
    // Aspect ratio and minimum scale.
    EXPECT_DOUBLE_EQ(2.0, SizeRules::AspectRatio(100, 50));
    EXPECT_DOUBLE_EQ(1.0, SizeRules::AspectRatio(0, 50));
    EXPECT_DOUBLE_EQ(1.0, SizeRules::AspectRatio(100, 0));
    EXPECT_DOUBLE_EQ(1.0, SizeRules::AspectRatio(kNaN, 5));
    EXPECT_DOUBLE_EQ(2.0 / 40, SizeRules::MinimumScale(2.5, 100, 40));  // wide: the height decides
    EXPECT_DOUBLE_EQ(2.0 / 100, SizeRules::MinimumScale(0.5, 100, 40));
    EXPECT_DOUBLE_EQ(SizeRules::kDefaultMinimumScale, SizeRules::MinimumScale(2.5, 100, 0));
    EXPECT_DOUBLE_EQ(SizeRules::kDefaultMinimumScale, SizeRules::MinimumScale(1.0, 0, 40));

    // A bar scales with its rendered width; a bar never laid out keeps the scale.
    EXPECT_DOUBLE_EQ(1.5, SizeRules::BarScale(600, 400, 1.0, 0.1));
    EXPECT_DOUBLE_EQ(0.2, SizeRules::BarScale(4, 400, 1.0, 0.2));
    EXPECT_DOUBLE_EQ(1.25, SizeRules::BarScale(600, 0, 1.25, 0.1));

    // The size slider from a present width of 0 scales from the base width, or not at all.
    EXPECT_DOUBLE_EQ(2.0, SizeRules::SliderScale(200, 100, 1.0, 50));
    EXPECT_DOUBLE_EQ(4.0, SizeRules::SliderScale(200, 0, 1.0, 50));
    EXPECT_DOUBLE_EQ(1.0, SizeRules::SliderScale(200, 0, 1.0, 0));

    EXPECT_DOUBLE_EQ(50.0, SizeRules::UnscaledLength(100, 2.0));
    EXPECT_DOUBLE_EQ(100.0, SizeRules::UnscaledLength(100, 0.0));
    EXPECT_DOUBLE_EQ(150.0, SizeRules::ConstrainedPixels(100, 1.5));
    EXPECT_DOUBLE_EQ(1.0, SizeRules::ConstrainedPixels(0, 1.5));
    EXPECT_DOUBLE_EQ(1.0, SizeRules::ConstrainedPixels(-3, 1.5));

    // A gap of 3 scaled by 1.5 is 4.5: the bar takes 4, the panel keeps 4.5.
    const double gap = SizeRules::ScaledSpacing(3, 1.5, 1.0);
    EXPECT_DOUBLE_EQ(4.5, gap);
    EXPECT_EQ(4, SizeRules::RoundHalfEven(gap));
    EXPECT_EQ(6, SizeRules::RoundHalfEven(5.5));
    EXPECT_EQ(5, SizeRules::RoundHalfEven(4.51));
    EXPECT_EQ(-2, SizeRules::RoundHalfEven(-2.5));
    EXPECT_EQ(0, SizeRules::RoundHalfEven(kNaN));
    EXPECT_DOUBLE_EQ(3.0, SizeRules::ScaledSpacing(3, 1.5, 0.0));

    // The fit value: a graphic inside the limits renders as it is laid out.
    EXPECT_EQ(0, SizeRules::FitsGraphic(0, 1500, 1500, 200, 40));
    EXPECT_EQ(1, SizeRules::FitsGraphic(4, 1500, 1500, 200, 40));
    EXPECT_EQ(1, SizeRules::FitsGraphic(0, 1500, 1500, 1500, 40));
    EXPECT_EQ(1, SizeRules::FitsGraphic(0, 1500, 1500, 200, 1500));

    // Typed sizes: 5000 is held to 1500, letters (0) to the minimum 2.
    EXPECT_EQ(1500, SizeRules::ClampTyped(5000, 2, 1500));
    EXPECT_EQ(2, SizeRules::ClampTyped(0, 2, 1500));
    EXPECT_EQ(640, SizeRules::ClampTyped(640, 2, 1500));
}

TEST(SizeRules, OnlyAWholeNumberOfPixelsIsATypedSize)
{
    struct Case {
        const char* text;
        bool taken;
        int value;
    } cases[] = {
        {"640", true, 640},        {" 32 ", true, 32},         {"99999", true, 99999},
        {"99999999999999", true, SizeRules::kTypedSizeCeiling}, {"abc", false, 0},
        {"", false, 0},            {"0", false, 0},            {"-5", false, 0},
        {"+5", false, 0},          {"12px", false, 0},         {"1 2", false, 0},
        {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        int value = -1;
        EXPECT_EQ(c.taken, SizeRules::ParseTypedSize(c.text, value)) << (c.text ? c.text : "(null)");
        EXPECT_EQ(c.taken ? c.value : -1, value) << (c.text ? c.text : "(null)");
    }
}

TEST(StoryRules, MenuEntriesFallInStoryBlocks)
{
    struct Case {
        int id, entries, stories, story;
    } cases[] = {
        {2803, 7, 3, 0}, {2804, 7, 3, 0}, {2805, 7, 3, 1}, {2807, 7, 3, 2},
        {2808, 7, 3, 2},   // past the last whole block: the last story
        {2803, 7, 5, 0},   // at most 3 stories
        {2810, 4, 1, 0},
        {2803, 7, 0, -1},  // no stories
        {2803, 3, 3, -1},  // fewer entries than stories
        {2802, 7, 3, -1},  // not a story entry
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.story, StoryRules::MenuEntryStory(c.id, 2803, c.entries, c.stories))
            << c.id << " " << c.entries << " " << c.stories;
}

TEST(StoryRules, PointSizesKeepBlocksAndScales)
{
    // A positioned text that gains a second line halves its size; counts below 1 count as 1.
    EXPECT_DOUBLE_EQ(10.0, StoryRules::KeepBlockHeight(20, 1, 2));
    EXPECT_DOUBLE_EQ(40.0, StoryRules::KeepBlockHeight(20, 2, 1));
    EXPECT_DOUBLE_EQ(20.0, StoryRules::KeepBlockHeight(20, 0, 0));
    // 20 to 30 points scales the graphic by 1.5; from a size of 0 nothing scales.
    EXPECT_DOUBLE_EQ(1.5, StoryRules::ScaleForPointSize(1.0, 30, 20));
    EXPECT_DOUBLE_EQ(1.0, StoryRules::ScaleForPointSize(1.0, 30, 0));
    EXPECT_DOUBLE_EQ(1.0, StoryRules::ScaleForPointSize(1.0, 0, 20));
    EXPECT_DOUBLE_EQ(24000.0, StoryRules::FontSizeOriginalFrom(48000, 2.0, false));
    EXPECT_DOUBLE_EQ(48000.0, StoryRules::FontSizeOriginalFrom(48000, 2.0, true));
    EXPECT_DOUBLE_EQ(48000.0, StoryRules::FontSizeOriginalFrom(48000, 0.0, false));
}

}  // namespace
