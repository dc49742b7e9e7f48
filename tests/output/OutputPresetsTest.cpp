// The output panel's rules: which quality preset a graphic's settings match, what a preset
// writes, the size-estimate texts, project names and Save Graphic's proposed path.
#include "document/Options.h"
#include "output/OutputPresets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A GIF at Medium quality: the record the presets are recognised from.
void MakeMediumGif(COptions& record)
{
    record.SetGraphicType(1);
    record.SetExportType(0);
    // For a GIF the palette size and the dither count together: 64 colours with dither 0 is
    // Medium, 16 with dither 2 is Fast, and 64 with dither 2 matches no preset.
    record.SetGIFPaletteSize(64);
    record.SetExportPalette(1);
    record.SetExportDither(0);
    record.SetInterlaced(0);
    record.SetTransparent(1);
    // 254 is the threshold expected without the photo handler. The same record checked with photo
    // set matches nothing until the threshold is 192.
    record.SetTransThreshold(254);
    record.SetPixelSize(100, 20);
}

// Every row starts from a fresh medium GIF and applies its own change, so a row states only what
// differs and no row depends on the one before.
TEST(OutputPresets, RecognisesThePresetOfAGraphic)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(COptions&);
        bool photo;
        int expected;
    };
    // Interlacing spoils the match at 100x20 but is ignored at 100x5. Likewise an opaque record of
    // graphic type 1 matches nothing, while type 5 is still Medium, because a picture is expected
    // to be opaque.
    const Case cases[] = {
        {"medium GIF", [](COptions&) {}, false, kPresetMedium},
        {"interlaced 100x20", [](COptions& r) { r.SetInterlaced(1); }, false, kPresetNone},
        {"interlaced but 5 high", [](COptions& r) { r.SetInterlaced(1); r.SetPixelSize(100, 5); }, false, kPresetMedium},
        {"photo handler wants 192", [](COptions&) {}, true, kPresetNone},
        {"photo threshold 192", [](COptions& r) { r.SetTransThreshold(192); }, true, kPresetMedium},
        {"opaque graphic", [](COptions& r) { r.SetTransparent(0); }, false, kPresetNone},
        {"opaque picture", [](COptions& r) { r.SetTransparent(0); r.SetGraphicType(5); }, false, kPresetMedium},
        {"GIF fast", [](COptions& r) { r.SetGIFPaletteSize(16); r.SetExportDither(2); }, false, kPresetFast},
        {"GIF 64 diffused", [](COptions& r) { r.SetExportDither(2); }, false, kPresetNone},
        {"JPEG 80", [](COptions& r) { r.SetExportType(1); r.SetJPEGQuality(80); }, false, kPresetNone},
        {"JPEG 90", [](COptions& r) { r.SetExportType(1); r.SetJPEGQuality(90); }, false, kPresetHigh},
        {"PNG 8/256", [](COptions& r) { r.SetExportType(4); r.SetExportBpp(8); r.SetPNGPaletteSize(256); }, false, kPresetHigh},
        {"PNG 4/16 diffused", [](COptions& r) { r.SetExportType(4); r.SetExportBpp(4); r.SetPNGPaletteSize(16); r.SetExportDither(2); }, false, kPresetFast},
        {"PNG 24", [](COptions& r) { r.SetExportType(4); r.SetExportBpp(24); r.SetPNGPaletteSize(256); }, false, kPresetNone},
        {"other type", [](COptions& r) { r.SetExportType(2); }, false, kPresetNone},
    };
    for (const Case& c : cases) {
        COptions record;
        MakeMediumGif(record);
        c.change(record);
        EXPECT_EQ(RecogniseQualityPreset(record, c.photo), c.expected) << c.what;
    }
}

TEST(OutputPresets, FastDownloadWritesTheWholeRow)
{
    COptions record;
    MakeMediumGif(record);
    // The values set from here on differ from the Fast row, so a field the preset failed to write
    // would show up below.
    record.SetExportType(1);
    record.SetJPEGQuality(80);
    record.SetInterlaced(1);
    record.SetTransThreshold(100);
    // Cleared after the setters, so that the IsModified check below can be met only by
    // ApplyQualityPreset.
    record.SetModified(false);
    ApplyQualityPreset(record, PresetFromButton(1034), false);
    // The record exports as JPEG, yet the GIF and PNG settings must be written too: changing the
    // format afterwards then finds the preset's values already in place.
    EXPECT_EQ(record.GetJPEGQuality(), 50u);
    EXPECT_EQ(record.GetGIFPaletteSize(), 16u);
    EXPECT_EQ(record.GetPNGPaletteSize(), 16u);
    EXPECT_EQ(record.GetExportBpp(), 4u);
    EXPECT_EQ(record.GetExportDither(), 2);
    EXPECT_EQ(record.GetExportQuality(), 0);
    EXPECT_EQ(record.GetInterlaced(), 0);
    EXPECT_EQ(record.GetTransThreshold(), 254);
    EXPECT_EQ(record.GetTransparent(), 1);
    EXPECT_TRUE(record.IsModified());
    // Writing and recognising must agree, or the panel would not show the preset just chosen.
    EXPECT_EQ(RecogniseQualityPreset(record, false), kPresetFast);

    // A picture is never made transparent; the photo handler's threshold is 192.
    record.SetGraphicType(5);
    // The record is still transparent from the Fast preset, so this call has to clear the flag,
    // not merely leave it alone.
    ApplyQualityPreset(record, kPresetHigh, true);
    EXPECT_EQ(record.GetTransparent(), 0);
    EXPECT_EQ(record.GetTransThreshold(), 192);
    EXPECT_EQ(record.GetJPEGQuality(), 90u);
}

TEST(OutputPresets, ButtonsAndTypes)
{
    EXPECT_EQ(PresetFromButton(1037), kPresetMedium);
    EXPECT_EQ(PresetFromButton(1042), kPresetNone);
    EXPECT_EQ(ExportTypeFromButton(1033), 4);
    EXPECT_EQ(FormatButtonFromType(1), 1025);
    // Type 7 falls back to button 1033, the one that stands for type 4. An extension has no such
    // fallback: type 3 gives an empty text.
    EXPECT_EQ(FormatButtonFromType(7), 1033);
    EXPECT_EQ(ExportTypeExtension(1), "jpg");
    EXPECT_EQ(ExportTypeExtension(3), "");
}

TEST(OutputPresets, SizeEstimate)
{
    // The estimate is size times count plus a fifth: 1000 * 2 * 1.2 = 2400. Fractions are cut off,
    // so 1001 * 3 * 1.2 = 3603.6 gives 3603. A count of 0 returns the size as it is, without the
    // fifth.
    EXPECT_EQ(ApproximateNavBarSize(1000, 2), 2400u);
    EXPECT_EQ(ApproximateNavBarSize(1001, 3), 3603u);
    EXPECT_EQ(ApproximateNavBarSize(1000, 0), 1000u);
    EXPECT_EQ(MakeSizeEstimateText("2.3K", true, "100x20 pixels"), "2.3K (approx.), 100x20 pixels");
    EXPECT_EQ(MakeSizeEstimateText("812 bytes", false, "9x9"), "812 bytes, 9x9");
}

TEST(OutputPresets, ProjectNames)
{
    // The space before the marker goes with it. A folder named by the marker alone keeps its name,
    // since cutting it would leave nothing.
    EXPECT_EQ(ProjectNameFromFolder("Menus (Project)", "(Project)"), "Menus");
    EXPECT_EQ(ProjectNameFromFolder("(Project)", "(Project)"), "(Project)");
    EXPECT_EQ(ProjectNameFromChoice("Menus (Project)", "(Project)"), "Menus");
    EXPECT_EQ(ProjectNameFromChoice("Menus   ", "(Project)"), "Menus");

    const std::vector<CString> withoutDefault =
        MakeProjectList({"Menus (Project)", "Buttons (Project)"}, "(Project)", "Default");
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(withoutDefault.size(), 3u);
    EXPECT_EQ(withoutDefault[0], "Menus");
    EXPECT_EQ(withoutDefault[2], "Default");
    // The default is added at the end only when no folder already supplies it, so the list has one
    // entry both here and for no folders at all.
    EXPECT_EQ(MakeProjectList({"Default (Project)"}, "(Project)", "Default").size(), 1u);
    EXPECT_EQ(MakeProjectList({}, "(Project)", "Default").size(), 1u);
}

TEST(OutputPresets, NewProjectNames)
{
    struct Case {
        const char* typed;
        bool accepted;
        const char* name;
    };
    // Leading spaces are trimmed and inner ones kept. Blank names, the placeholder text and
    // characters that Windows forbids in file names are refused.
    const Case cases[] = {
        {"  Menus", true, "Menus"}, {"Menus 2", true, "Menus 2"}, {"", false, ""}, {"    ", false, ""},
        {"(New Project Folder)", false, ""}, {"a\\b", false, ""}, {"a/b", false, ""}, {"c:", false, ""},
        {"a*", false, ""}, {"a?", false, ""}, {"a\"", false, ""}, {"<a", false, ""}, {"a>", false, ""},
        {"a|b", false, ""},
    };
    for (const Case& c : cases) {
        // A refused name must leave the caller's string untouched; this marker text shows whether
        // it was written to.
        CString name = "unchanged";
        EXPECT_EQ(CheckNewProjectName(c.typed, "(New Project Folder)", name), c.accepted) << c.typed;
        EXPECT_EQ(name, c.accepted ? CString(c.name) : CString("unchanged")) << c.typed;
    }
    EXPECT_EQ(MakeProjectFolderPath("C:\\Root\\Projects\\", "Menus", "(Project)"), "C:\\Root\\Projects\\Menus (Project)");
}

TEST(OutputPresets, SaveGraphicAndTemporaryPaths)
{
    // With no folder given, the path is built from the root and "Export"; with no name, from
    // "Graphic" and the number 1.
    EXPECT_EQ(MakeSaveGraphicPath("", "C:\\Root\\", "Export", "", "Graphic", 0), "C:\\Root\\Export\\Graphic1.gif");
    // A missing backslash after the folder is added, and one already there is not doubled.
    EXPECT_EQ(MakeSaveGraphicPath("D:\\Web", "C:\\Root\\", "Export", "Button", "Graphic", 1), "D:\\Web\\Button.jpg");
    EXPECT_EQ(MakeSaveGraphicPath("D:\\Web\\", "", "Export", "Bar", "Graphic", 4), "D:\\Web\\Bar.png");
    EXPECT_EQ(MakeTempExportPath("C:\\Temp\\", "", 1), "C:\\Temp\\temptwg.jpg");
    EXPECT_EQ(MakeTempExportPath("C:\\Temp\\", nullptr, 4), "C:\\Temp\\temptwg.png");
    // An unknown type falls back to gif. An extension that is given wins over the type, as "bmp"
    // does over type 0 below.
    EXPECT_EQ(MakeTempExportPath("C:\\Temp\\", "", 9), "C:\\Temp\\temptwg.gif");
    EXPECT_EQ(MakeTempExportPath("C:\\Temp\\", "bmp", 0), "C:\\Temp\\temptwg.bmp");
}

}  // namespace

// The help page tells what the quality buttons write: their PNG is a palette picture whose
// pixels are wholly see-through or solid, not one with soft transparency.
TEST(OutputPresets, HelpSaysWhatTransparencyThePresetsWrite)
{
    const char* source = std::getenv("BW_SOURCE");
    // Must stop the test here: building a std::string from a null pointer is undefined.
    ASSERT_TRUE(source) << "BW_SOURCE names the source tree";
    std::ifstream file(std::string(source) + "/resources/root/Help/output.html", std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::string page((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t start = page.find("<li><b>PNG</b>");
    // Without this stop, substr would throw on a start of npos.
    ASSERT_NE(std::string::npos, start);
    const std::string line = page.substr(start, page.find("</li>", start) - start);
    for (int preset : {kPresetFast, kPresetMedium, kPresetHigh}) {
        // Ties the help text to the presets: if one is raised above 8 bits, this fails and the
        // wording checked below has to be reconsidered.
        ASSERT_LE(GetQualityPreset(preset).exportBpp, 8) << preset;
        EXPECT_EQ(std::string::npos, line.find("real transparency")) << line;
        EXPECT_NE(std::string::npos, line.find("transparent corners")) << line;
    }
    // The soft kind is named where it is chosen.
    EXPECT_NE(std::string::npos, line.find("32 bits")) << line;
}
