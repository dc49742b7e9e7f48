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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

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

namespace {

// FNV-1a over the picture's size and pixels.
std::uint64_t PictureChecksum(const Picture& p)
{
    std::uint64_t hash = 1469598103934665603ull;
    auto add = [&hash](std::uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (word >> shift) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    add(static_cast<std::uint32_t>(p.width));
    add(static_cast<std::uint32_t>(p.height));
    for (std::uint32_t word : p.pixels)
        add(word);
    return hash;
}

// One line per template and state: "folder/file.kiq state WIDTHxHEIGHT checksum", over a page
// colour that no template uses, so that a change of coverage shows as well as one of colour.
std::vector<std::string> LibraryChecksums(const std::string& root)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().extension() == ".kiq")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const fs::path& file : files) {
        const std::string name = fs::relative(file, root).generic_string();
        for (int state = 1;; ++state) {
            Picture picture;
            std::string error;
            if (!RenderTemplate(file.string(), state, nullptr, 0x7F00FF, &picture, &error)) {
                if (state == 1)
                    lines.push_back(name + " 1 fails");
                break;
            }
            char text[64];
            std::snprintf(text, sizeof text, " %d %dx%d %016llx", state, picture.width, picture.height,
                          static_cast<unsigned long long>(PictureChecksum(picture)));
            lines.push_back(name + text);
        }
    }
    return lines;
}

}  // namespace

// Every library template draws exactly as the reference table says it did, in every state, at
// its own text position (a template that places its text off centre keeps it where it was).
// After a deliberate change of the library's looks the table is written anew with
//   BW_WRITE_TEMPLATE_REFERENCE=1 build/host/tests/templates/template_look_tests
//       --gtest_filter=TemplateLook.EveryTemplateDrawsAsItsReference
TEST(TemplateLook, EveryTemplateDrawsAsItsReference)
{
#ifndef BW_HAVE_FREETYPE
    GTEST_SKIP() << "the reference was drawn with real glyph outlines";
#endif
    const std::vector<std::string> lines = LibraryChecksums(BW_TEMPLATES_DIR);
    ASSERT_GT(lines.size(), 100u);
    const std::string referencePath = BW_TEMPLATE_REFERENCE;
    if (std::getenv("BW_WRITE_TEMPLATE_REFERENCE")) {
        std::ofstream out(referencePath, std::ios::binary);
        for (const std::string& line : lines)
            out << line << '\n';
        ASSERT_TRUE(out.good()) << referencePath;
        GTEST_SKIP() << "reference written: " << referencePath;
    }
    std::ifstream in(referencePath, std::ios::binary);
    ASSERT_TRUE(in.good()) << referencePath;
    std::map<std::string, std::string> reference;  // "file state" -> "size checksum"
    for (std::string line; std::getline(in, line);) {
        const size_t stateEnd = line.find(' ', line.find(".kiq ") + 5);
        if (stateEnd != std::string::npos)
            reference[line.substr(0, stateEnd)] = line.substr(stateEnd + 1);
    }
    size_t changed = 0;
    for (const std::string& line : lines) {
        const size_t stateEnd = line.find(' ', line.find(".kiq ") + 5);
        const std::string key = line.substr(0, stateEnd);
        const auto found = reference.find(key);
        if (found == reference.end()) {
            ADD_FAILURE() << key << ": not in the reference";
            continue;
        }
        if (found->second != line.substr(stateEnd + 1)) {
            ++changed;
            ADD_FAILURE() << key << " draws " << line.substr(stateEnd + 1) << ", the reference " << found->second;
        }
        reference.erase(found);
    }
    for (const auto& left : reference)
        ADD_FAILURE() << left.first << ": in the reference, not in the library";
    EXPECT_EQ(changed, 0u);
}
