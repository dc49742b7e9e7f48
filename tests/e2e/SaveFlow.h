// The save of a navigation bar through the program's pages, as a user does it: F12 shows the
// output page, its Save Graphic button the save page of the bar; there the site's existing
// news.html is double-clicked into the pages that receive the bar, the bar is named and saved
// into the project and the pages. Any message box fails the save.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "app/Resource.h"
#include "output/SaveResource.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/SaveQuestions.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// The site's page that exists before the save and receives the bar.
inline void WriteNewsPage(const std::string& site)
{
    std::ofstream(site + "news.html", std::ios::binary)
        << "<html>\r\n<head><title>News</title></head>\r\n<body>\r\n<p>News of the day</p>\r\n</body>\r\n</html>\r\n";
}

// What the save tests begin with: a first start in a program root of its own whose site holds
// news.html, and a new navigation bar opened from the start page's card.
class NewBarInSite {
public:
    explicit NewBarInSite(const std::string& folder) : own_(folder) {}
    // "" once the bar is open; else what failed.
    std::string Open()
    {
        const std::string ready = own_.Ready();
        if (!ready.empty())
            return ready;
        WriteNewsPage(own_.Site());
        program_ = std::make_unique<ProgramProcess>(own_.Root());
        if (!program_->Started())
            return "could not start " + own_.Root() + "Barwright.exe";
        window_ = program_->WaitForMainWindow();
        if (!window_)
            return "no main window";
        return OpenNewNavigationBar(program_->Handle(), window_);
    }
    const std::string& Root() const { return own_.Root(); }  // with its backslash
    const std::string& Site() const { return own_.Site(); }  // with its backslash
    ProgramProcess& Program() { return *program_; }           // once Open() succeeded
    HWND Window() const { return window_; }

private:
    SiteProgramRoot own_;  // made before the program and restored after it ends
    std::unique_ptr<ProgramProcess> program_;
    HWND window_ = nullptr;
};

// A gallery's own text names the item under the pointer (whatever its host's line shows: the
// save page's line names the folder the save goes to). The pointer goes over the gallery on a
// grid until the text names the item, then along the row and the column through that point
// while it still does; the middle of both runs, in gallery coordinates.
// Where the shown part has no such item, the gallery goes a page down (Page Down, as a user
// would scroll) and is looked over again. False when no page shows the item.
constexpr int kGalleryLocationLine = 1542;
// The design page's search gallery: its next page button, its "&Projects..." and the gallery.
constexpr int kSearchNext = 1713;
constexpr int kSearchProjects = 1692;
constexpr int kGalleryWindow = 12674;

inline bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The design page's search gallery once it shows, or null.
inline HWND WaitForSearchGallery(ProgramProcess& program, HWND window)
{
    return WaitForPanel(program, window, kSearchNext, kSearchProjects);
}

inline bool FindGalleryItem(HANDLE process, HWND window, HWND /*host*/, HWND gallery, const std::string& name, POINT* at)
{
    constexpr int kStep = 8;
    RECT client = {};
    GetClientRect(gallery, &client);
    const auto over = [&](int x, int y) {
        MoveTo(gallery, x, y);
        // The line follows once the program has taken the move.
        AwaitInputTaken(window);
        char text[4096] = "";
        Ask(gallery, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        const std::string line = text;
        return line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0;
    };
    constexpr int kPages = 8;
    for (int page = 0; page < kPages; ++page) {
        if (page > 0) {
            PressKey(gallery, VK_NEXT);
            AwaitInputTaken(window);
        }
        for (int y = kStep; y < client.bottom; y += 2 * kStep)
            for (int x = kStep; x < client.right; x += 2 * kStep) {
                if (!over(x, y))
                    continue;
                int right = x, bottom = y;
                while (right + kStep < client.right && over(right + kStep, y))
                    right += kStep;
                const int middleX = (x + right) / 2;
                int top = y;
                while (top - kStep > 0 && over(middleX, top - kStep))
                    top -= kStep;
                while (bottom + kStep < client.bottom && over(middleX, bottom + kStep))
                    bottom += kStep;
                *at = {middleX, (top + bottom) / 2};
                return over(at->x, at->y);
            }
    }
    return false;
}

// askedFirst: set when the program asked before it overwrote news.html; overwriteList, when
// given, receives the files that question listed; beforeSave, when given, runs once the page is
// ready, just before its Save is clicked. onBox, when given, is called with each message box of
// the save and its text before the box is dismissed. ended, when given, receives what went wrong
// ("" when saved) instead of a message box failing the save. seconds bounds the wait for the
// save's end (times the patience).
inline void SaveBarIntoSite(ProgramProcess& program, HWND window, const std::string& name, bool* askedFirst,
                            std::string* overwriteList = nullptr, const std::function<void()>& beforeSave = nullptr,
                            const std::function<void(HWND, const std::string&)>& onBox = nullptr,
                            std::string* ended = nullptr, DWORD seconds = 180)
{
    constexpr int kSaveGraphic = 1029;  // the output panel's Save Graphic button
    constexpr int kBrowserPreview = 1383;
    constexpr int kGifType = 1023;
    HANDLE process = program.Handle();
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string script = lower + ".js", firstImage = lower + "_b1.gif";
    // F12: the output page, GIF as output type, then Save Graphic once the size estimate allows it.
    PressKey(window, VK_F12);
    HWND output = WaitForPanel(program, window, kSaveGraphic, kBrowserPreview);
    ASSERT_TRUE(output) << "F12 showed no output page";
    const auto gifChosen = [&] { return Ask(GetDlgItem(output, kGifType), BM_GETCHECK) == BST_CHECKED; };
    if (!gifChosen())
        Click(output, kGifType);
    ASSERT_TRUE(WaitUntil(process, window, [&] { return gifChosen() && IsWindowEnabled(GetDlgItem(output, kSaveGraphic)); }))
        << "GIF not chosen or Save Graphic disabled (the size estimate failed)";
    Click(output, kSaveGraphic);

    // The save page of a navigation bar, in the site's folder.
    HWND save = nullptr;
    ASSERT_TRUE(WaitUntil(process, window, [&] {
        save = FindWindowOf(program.Id(), [](HWND w) { return GetDlgItem(w, IDC_SAVE_PAGE_LIST) && HasVisibleItem(w, IDC_SAVE_SAVE); }, window);
        return save != nullptr;
    })) << "Save Graphic showed no navigation bar save page";
    HWND gallery = GetDlgItem(save, IDC_SAVE_GALLERY);
    ASSERT_TRUE(gallery);
    POINT news = {};
    ASSERT_TRUE(WaitUntil(process, window, [&] { return FindGalleryItem(process, window, save, gallery, "news.html", &news); }, 300))
        << "the save page's folder shows no news.html; folder line: \"" << ItemText(save, kGalleryLocationLine) << "\"";
    // With the pointer on a page, the line still names the folder the save goes to.
    EXPECT_EQ(std::string::npos, ItemText(save, kGalleryLocationLine).find("news.html")) << ItemText(save, kGalleryLocationLine);

    // news.html double-clicked: it joins the pages that receive the bar, checked, and so the files
    // to write list it (their first lines are the checked pages). The page list may hold more
    // than the bar's own page before the clicks: the pages its buttons link to, and news.html
    // itself when an earlier save put the bar into it (a page double-clicked again joins once).
    // On a loaded machine the gallery can still be laying out its thumbnails when the clicks
    // land, and a user whose double-click went astray tries again: so does the test, at the
    // item's new place.
    HWND pages = GetDlgItem(save, IDC_SAVE_PAGE_LIST);
    const auto listsNews = [&] {
        std::string text = ItemText(save, IDC_SAVE_FILE_LIST);
        std::replace(text.begin(), text.end(), '\r', '\n');
        std::istringstream files(text);
        std::string line;
        while (std::getline(files, line))
            if (line == "news.html")
                return true;
        return false;
    };
    bool joined = false;
    for (int attempt = 0; attempt < 3 && !joined; ++attempt) {
        if (attempt > 0) {
            ASSERT_TRUE(FindGalleryItem(process, window, save, gallery, "news.html", &news));
        }
        DoubleClickAt(gallery, news.x, news.y);
        joined = WaitUntil(process, window, listsNews, 20);
    }
    ASSERT_TRUE(joined) << "news.html did not join the pages; files: " << ItemText(save, IDC_SAVE_FILE_LIST);
    const int rows = static_cast<int>(Ask(pages, LVM_GETITEMCOUNT));
    EXPECT_LE(2, rows) << "the page list holds no more than the bar's own page";
    for (int row = 0; row < rows; ++row)
        EXPECT_EQ(2u, static_cast<UINT>(Ask(pages, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK)) >> 12)
            << "page " << row << " not checked";

    // The bar named: the files to write follow the name.
    Ask(GetDlgItem(save, IDC_SAVE_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ASSERT_TRUE(WaitUntil(process, window, [&] {
        const std::string files = ItemText(save, IDC_SAVE_FILE_LIST);
        return files.find("news.html") != std::string::npos && files.find(script) != std::string::npos &&
               files.find(firstImage) != std::string::npos;
    })) << "files to write: " << ItemText(save, IDC_SAVE_FILE_LIST);

    // Save: news.html exists, so the list of files to overwrite asks first; the save information
    // notice shows when the save is done. Any message box is a failure.
    if (beforeSave)
        beforeSave();
    Click(save, IDC_SAVE_SAVE);
    SaveQuestions questions(program, SaveQuestions::kOverwrite | SaveQuestions::kNotice);
    questions.OnBox(onBox);
    const std::string end = AwaitSaveEnd(questions, process, window, seconds);
    if (overwriteList && questions.Asked())
        *overwriteList = questions.OverwriteList();
    if (questions.Asked())
        *askedFirst = true;
    if (ended)
        *ended = end;
    else
        ASSERT_EQ("", end);

}

}  // namespace e2e
