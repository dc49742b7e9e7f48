// Pictures opened into the program under Wine: a broken PNG is refused with a message and
// changes nothing; a PNG opens as a photo at its own size, and Save Graphic writes it as a JPEG
// that shows the picture.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "components/imgrex/ImageDecoder.h"
#include "output/SaveResource.h"
#include "tests/e2e/OutputPage.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/SaveQuestions.h"
#include "tests/imgrex/ImageFixtures.h"

#include <set>
#include <string>
#include <vector>

using namespace e2e;

namespace {

constexpr int kWidth = 90, kHeight = 60;

// Left half red, right half blue.
std::vector<std::uint8_t> TwoColourPng()
{
    std::vector<std::uint32_t> argb(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            argb[y * kWidth + x] = x < kWidth / 2 ? 0xFFE01010u : 0xFF1020E0u;
    return fixtures::MakePngRgba(kWidth, kHeight, argb, false);
}

// A file opened into the running program as another process hands it over. The program may
// answer only after a message box it shows is closed: the call does not wait for that.
void HandOver(HWND window, const std::string& path)
{
    COPYDATASTRUCT data = {0, static_cast<DWORD>(path.size() + 1), const_cast<char*>(path.c_str())};
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 3000 * Patience(), &result);
}

// The texts of the program's message boxes that show up before the bound, each closed.
std::string CloseMessageBoxes(ProgramProcess& program, HWND window, DWORD seconds)
{
    std::string texts;
    std::set<HWND> closed;
    WaitUntil(program.Handle(), window, [&] {
        FindWindowOf(program.Id(), [&](HWND w) {
            if ((GetWindowLongA(w, GWL_STYLE) & WS_CHILD) || closed.count(w) || !GetDlgItem(w, IDC_MSGBOX_TEXT))
                return false;
            texts += ItemText(w, IDC_MSGBOX_TEXT) + " | ";
            PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
            closed.insert(w);
            return false;
        });
        return !texts.empty();
    }, seconds);
    return texts;
}

}  // namespace

TEST(ImportEndToEnd, ABrokenPictureIsRefusedAndAPngIsSavedAsAJpeg)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    const SiteProgramRoot own("e2e-import-root");
    ASSERT_EQ("", own.Ready());
    const std::string site = own.Site();
    const std::vector<std::uint8_t> png = TwoColourPng();
    ASSERT_TRUE(fixtures::WriteBytes(site + "holiday.png", png));
    ASSERT_TRUE(fixtures::WriteBytes(site + "broken.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 60)));

    ProgramProcess program(own.Root());
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    ASSERT_TRUE(window) << "no main window";
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return ReachesMainWindow(window, kNavigationBarCard); }))
        << "the start page stays covered";
    const std::string titleBefore = Title(window);

    HandOver(window, site + "broken.png");
    const std::string refused = CloseMessageBoxes(program, window, 60);
    EXPECT_NE(std::string::npos, refused.find("broken.png")) << refused;
    EXPECT_NE(std::string::npos, refused.find("not a picture")) << refused;
    Settle(program.Handle(), window);
    EXPECT_EQ(titleBefore, Title(window));

    HandOver(window, site + "holiday.png");
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return Title(window).find("Photo") != std::string::npos; }))
        << "title: " << Title(window);

    // The output page: JPEG for a photo, the picture's own size in the estimate.
    PressKey(window, VK_F12);
    HWND output = nullptr;
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] {
        output = FindWindowOf(program.Id(), [](HWND w) {
            return HasVisibleItem(w, IDC_OUTPUT_SAVE) && HasVisibleItem(w, IDC_OUTPUT_PREVIEW);
        }, window);
        return output != nullptr;
    })) << "no output page";
    const auto jpeg = [&] { return Ask(GetDlgItem(output, IDC_OUTPUT_JPEG), BM_GETCHECK) == BST_CHECKED; };
    EXPECT_TRUE(jpeg()) << "a photo is not saved as a JPEG by default";
    if (!jpeg())
        Click(output, IDC_OUTPUT_JPEG);
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] {
        return jpeg() && IsWindowEnabled(GetDlgItem(output, IDC_OUTPUT_SAVE)) &&
               EstimatePixels(ItemText(output, IDC_OUTPUT_SIZE)).width > 0;
    })) << "estimate: " << ItemText(output, IDC_OUTPUT_SIZE);
    const Size estimate = EstimatePixels(ItemText(output, IDC_OUTPUT_SIZE));
    EXPECT_EQ(kWidth, estimate.width);
    EXPECT_EQ(kHeight, estimate.height);

    Click(output, IDC_OUTPUT_SAVE);
    HWND save = nullptr;
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] {
        save = FindWindowOf(program.Id(), [](HWND w) {
            return HasVisibleItem(w, IDC_SAVE_NAME) && HasVisibleItem(w, IDC_SAVE_SAVE) && !GetDlgItem(w, IDC_SAVE_PAGE_LIST);
        }, window);
        return save != nullptr;
    })) << "Save Graphic showed no save page";
    Ask(GetDlgItem(save, IDC_SAVE_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Beach"));
    Click(save, IDC_SAVE_SAVE);
    SaveQuestions questions(program, SaveQuestions::kNotice);
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] {
        questions.Answer();
        return !questions.Boxes().empty() || Exists(site + "Beach.jpg");
    }, 120)) << "no Beach.jpg in the site";
    EXPECT_EQ("", questions.Boxes());
    Settle(program.Handle(), window);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(imgrex::ReadFileBytes(site + "Beach.jpg", bytes));
    imgrex::ImageInfo info;
    std::vector<std::uint32_t> pixels;
    ASSERT_EQ(imgrex::Result::kOk, imgrex::Decode(bytes.data(), bytes.size(), info, pixels));
    EXPECT_EQ(imgrex::Format::kJpeg, info.format);
    ASSERT_EQ(kWidth, info.width);
    ASSERT_EQ(kHeight, info.height);
    // Rows are bottom-up; the middle row's quarter points, with JPEG's loss allowed for.
    const std::uint32_t left = pixels[(kHeight / 2) * kWidth + kWidth / 4] & 0xFFFFFF;
    const std::uint32_t right = pixels[(kHeight / 2) * kWidth + 3 * kWidth / 4] & 0xFFFFFF;
    EXPECT_GT((left >> 16) & 0xFF, 0xB0u) << std::hex << left;
    EXPECT_LT(left & 0xFF, 0x50u) << std::hex << left;
    EXPECT_GT(right & 0xFF, 0xB0u) << std::hex << right;
    EXPECT_LT((right >> 16) & 0xFF, 0x50u) << std::hex << right;

    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}
