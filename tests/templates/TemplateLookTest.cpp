// What a designer checks first in the template library: every template draws, a bar's caps
// continue its buttons without a step in colour, the four button states of a bar are told apart
// at a glance, and a bar ends as it begins.
#include <gtest/gtest.h>

#include "tests/templates/TemplateSheet.h"
#ifdef BW_HAVE_FREETYPE
#include "components/vector/FreeTypeGlyphSource.h"
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace templatesheet;

namespace {

#ifdef BW_HAVE_FREETYPE
// The texts take part in the states' looks: they are drawn with real outlines.
const bool kGlyphsInstalled = (vector::SetGlyphSource(&vector::FreeTypeGlyphSource::Instance()), true);
#endif

int ChannelDistance(std::uint32_t a, std::uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// The mean colour of a band of columns (or rows, for a vertical bar) of a picture.
std::uint32_t BandColour(const Picture& p, bool vertical, int from, int to)
{
    unsigned long sum[3] = {0, 0, 0}, n = 0;
    const int length = vertical ? p.width : p.height;
    for (int along = 0; along < length; ++along)
        for (int i = from; i < to; ++i) {
            const std::uint32_t c = vertical ? p.At(along, i) : p.At(i, along);
            for (int k = 0; k < 3; ++k)
                sum[k] += (c >> (8 * k)) & 0xFF;
            ++n;
        }
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k)
        out |= std::uint32_t(sum[k] / std::max(1ul, n)) << (8 * k);
    return out;
}

}  // namespace

TEST(TemplateLook, EveryTemplateDraws)
{
    std::vector<std::string> problems;
    const Picture sheet = ContactSheet(BW_TEMPLATES_DIR, &problems);
    EXPECT_GT(sheet.height, 100);
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;
}

TEST(TemplateLook, CapsContinueTheBarsOffButtons)
{
    const std::vector<std::string> families = BarFamilies(BW_TEMPLATES_DIR);
    ASSERT_FALSE(families.empty());
    for (const std::string& family : families) {
        Bar bar;
        std::string error;
        ASSERT_TRUE(RenderBar(family, 0xFFFFFF, &bar, &error)) << error;
        const Picture& off = bar.buttons[0];
        const int offLength = bar.vertical ? off.height : off.width;
        for (int c = 0; c < 2; ++c) {
            const Picture& cap = bar.caps[c];
            if (!cap.width)
                continue;
            EXPECT_EQ(bar.vertical ? cap.width : cap.height, bar.vertical ? off.width : off.height)
                << family << ": cap " << c << " is not as thick as the bar";
            // The cap's band next to the button against the button's band a few pixels in from
            // the side the cap meets (past a separator line).
            const int capLength = bar.vertical ? cap.height : cap.width;
            const std::uint32_t capBand = c == 0 ? BandColour(cap, bar.vertical, capLength - 3, capLength)
                                                 : BandColour(cap, bar.vertical, 0, 3);
            const std::uint32_t buttonBand = c == 0 ? BandColour(off, bar.vertical, 2, 5)
                                                    : BandColour(off, bar.vertical, offLength - 5, offLength - 2);
            EXPECT_LE(ChannelDistance(capBand, buttonBand), 10)
                << family << ": cap " << c << std::hex << " 0x" << capBand << " meets the off button's 0x"
                << buttonBand;
        }
    }
}

TEST(TemplateLook, TheFourStatesOfABarDifferClearly)
{
    for (const std::string& family : BarFamilies(BW_TEMPLATES_DIR)) {
        Picture states[4];
        for (int s = 0; s < 4; ++s) {
            std::string error;
            const std::string path = family + "_" + kBarStates[s] + ".kiq";
            ASSERT_TRUE(RenderTemplate(path, 1, "Home", 0xFFFFFF, &states[s], &error)) << error;
        }
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b) {
                ASSERT_EQ(states[a].width, states[b].width) << family;
                ASSERT_EQ(states[a].height, states[b].height) << family;
                size_t differ = 0;
                for (size_t i = 0; i < states[a].pixels.size(); ++i)
                    differ += ChannelDistance(states[a].pixels[i], states[b].pixels[i]) > 24;
                // A tenth of the button: a tint of the whole face, or a bar or frame and the text.
                EXPECT_GE(differ * 10, states[a].pixels.size())
                    << family << ": " << kBarStates[a] << " and " << kBarStates[b] << " look alike (" << differ
                    << " of " << states[a].pixels.size() << " pixels differ)";
            }
    }
}

// A button cannot know whether another follows it: a divider it drew at its trailing edge would
// stand after the last button too, before the end cap. So the two edges a button shares with its
// neighbours (left and right in a row, top and bottom in a column) look alike in every state.
TEST(TemplateLook, NoButtonMarksOnlyOneOfItsSides)
{
    for (const std::string& family : BarFamilies(BW_TEMPLATES_DIR)) {
        const bool vertical = BarFamilyIsVertical(family);
        for (int s = 0; s < 4; ++s) {
            Picture button;
            std::string error;
            const std::string path = family + "_" + kBarStates[s] + ".kiq";
            ASSERT_TRUE(RenderTemplate(path, 1, "Home", 0xFFFFFF, &button, &error)) << error;
            const int length = vertical ? button.height : button.width;
            const int across = vertical ? button.width : button.height;
            int most = 0;
            for (int edge = 0; edge < 2; ++edge)
                for (int i = 0; i < across; ++i) {
                    const int a = edge, b = length - 1 - edge;
                    most = std::max(most, ChannelDistance(vertical ? button.At(i, a) : button.At(a, i),
                                                          vertical ? button.At(i, b) : button.At(b, i)));
                }
            EXPECT_LE(most, 12) << path << ": its " << (vertical ? "top and bottom" : "left and right")
                                << " edges differ by " << most;
        }
    }
}
