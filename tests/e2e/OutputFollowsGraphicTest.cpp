// The output page after another graphic was opened, with the program under Wine: a new bar from
// the start page's card is exported on the output page; then a single button and then a heading
// of the library are opened into the running program (as a style file double-clicked elsewhere
// arrives), F12 shows the output page again, and Save Graphic saves each. The estimate and the
// saved picture must be the graphic just opened, never the one exported before it.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/e2e/OutputPage.h"
#include "tests/e2e/ProgramSession.h"

#include <string>

using namespace e2e;

TEST(OutputFollowsGraphic, EstimateAndSavedImageAreTheGraphicJustOpened)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-output-root");
    ASSERT_EQ("", own.Ready());
    // A gallery of an earlier start asked for the type-file check: this first start's generation
    // still makes the whole library, and the new bar is the library's.
    const DWORD one = 1;
    const RegistryValue checkAsked("Startup", "CheckTWTFiles", REG_DWORD, &one, sizeof one);
    ASSERT_TRUE(checkAsked.IsSet());
    const std::string root = own.Root();
    const std::string site = own.Site();

    ProgramProcess program(root);
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    ASSERT_EQ("", e2e::OpenNewNavigationBar(program.Handle(), window));

    OutputPage output(program, window);
    const std::string barEstimate = output.Show();
    const Size bar = EstimatePixels(barEstimate);
    ASSERT_GT(bar.width, 0) << barEstimate;

    struct Case {
        const char* folder;
        const char* name;
    } cases[] = {{"Buttons", "SavedButton"}, {"Headings", "SavedHeading"}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.folder);
        const std::string style = FirstStyleFile(root + "TWTemplates\\" + each.folder + "\\");
        ASSERT_FALSE(style.empty()) << "no style file in " << each.folder;
        COPYDATASTRUCT data = {0, static_cast<DWORD>(style.size() + 1), const_cast<char*>(style.c_str())};
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 60000 * Patience(), &result);

        const std::string estimate = output.Show();
        const Size shown = EstimatePixels(estimate);
        ASSERT_GT(shown.width, 0) << estimate;
        EXPECT_FALSE(shown == bar) << "the estimate is still the bar's: " << estimate;

        ASSERT_EQ("", output.Save(each.name));
        const std::string saved = site + each.name + ".gif";
        ASSERT_TRUE(Exists(saved)) << saved;
        const Size picture = GifSize(saved);
        EXPECT_EQ(shown.width, picture.width) << estimate;
        EXPECT_EQ(shown.height, picture.height) << estimate;
        // An estimate in bytes (up to 1 KB) is the size of the file written.
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        ASSERT_TRUE(GetFileAttributesExA(saved.c_str(), GetFileExInfoStandard, &attributes));
        if (estimate.find(" bytes") != std::string::npos) {
            EXPECT_EQ(0u, estimate.find(std::to_string(attributes.nFileSizeLow) + " bytes")) << estimate;
        }
    }

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}

// A bar's figure on the output page is the one its browser preview then says: both are the size
// of the bar's pictures as they are written.
TEST(OutputFollowsGraphic, ABarsEstimateIsTheSizeItsPreviewSays)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-output-preview-root");
    ASSERT_EQ("", own.Ready());
    const DWORD one = 1;
    const RegistryValue checkAsked("Startup", "CheckTWTFiles", REG_DWORD, &one, sizeof one);
    ASSERT_TRUE(checkAsked.IsSet());
    // The preview page opens in a "browser" that does nothing, not in the machine's own.
    const ClassesValue page(".htm", "BarwrightTestPreviewPage");
    const ClassesValue browser("BarwrightTestPreviewPage\\shell\\open\\command", "cmd.exe /c exit");
    ASSERT_TRUE(page.IsSet() && browser.IsSet());
    ProgramProcess program(own.Root());
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    ASSERT_EQ("", e2e::OpenNewNavigationBar(program.Handle(), window));

    OutputPage output(program, window);
    const std::string estimate = output.Show();
    ASSERT_GT(EstimatePixels(estimate).width, 0) << estimate;
    EXPECT_EQ(estimate, output.Preview());

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}
