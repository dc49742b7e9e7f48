// The output page as the end-to-end tests drive it: F12, the GIF estimate, Save Graphic and the
// save page; and what they read back: the estimate's pixel size and a saved GIF's size.
#pragma once

#include <windows.h>

#include "app/Resource.h"
#include "output/OutputBaseDlg.h"
#include "output/SaveResource.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/SaveQuestions.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace e2e {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size& other) const { return width == other.width && height == other.height; }
};

// The "<w>x<h> pixels" of the output page's estimate; 0x0 when the text has none.
inline Size EstimatePixels(const std::string& estimate)
{
    Size size;
    const size_t at = estimate.find(" pixels");
    if (at == std::string::npos)
        return size;
    size_t start = estimate.rfind(' ', at - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::sscanf(estimate.c_str() + start, "%dx%d", &size.width, &size.height);
    return size;
}

// The logical screen of a GIF file; 0x0 when it is none.
inline Size GifSize(const std::string& path)
{
    const std::string data = ReadText(path);
    Size size;
    if (data.size() < 10 || data.compare(0, 3, "GIF") != 0)
        return size;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    size.width = byte(6) | byte(7) << 8;
    size.height = byte(8) | byte(9) << 8;
    return size;
}

// The first style file of a library folder.
inline std::string FirstStyleFile(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.qtw").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return "";
    FindClose(search);
    return folder + found.cFileName;
}

class OutputPage {
public:
    OutputPage(ProgramProcess& program, HWND window) : program_(program), window_(window) {}

    // F12 and the output page with GIF chosen and its estimate made; answers the estimate.
    std::string Show()
    {
        PressKey(window_, VK_F12);
        panel_ = WaitForPanel(program_, window_, IDC_OUTPUT_SAVE, IDC_OUTPUT_PREVIEW);
        if (!panel_)
            return "no output page";
        const auto gif = [&] { return Ask(GetDlgItem(panel_, IDC_OUTPUT_GIF), BM_GETCHECK) == BST_CHECKED; };
        if (!gif())
            Click(panel_, IDC_OUTPUT_GIF);
        if (!WaitUntil(program_.Handle(), window_, [&] {
                return gif() && IsWindowEnabled(GetDlgItem(panel_, IDC_OUTPUT_SAVE)) &&
                       EstimatePixels(ItemText(panel_, IDC_OUTPUT_SIZE)).width > 0;
            }))
            return "no estimate: " + ItemText(panel_, IDC_OUTPUT_SIZE);
        return ItemText(panel_, IDC_OUTPUT_SIZE);
    }

    // Browser Preview: the output page's figure once the preview page is written (the size of
    // what the preview wrote), or what went wrong.
    std::string Preview()
    {
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        // The program's preview folder is named by its run's identifier, which only it knows: the
        // page is the one that appears in any folder below "QBW", or is written anew there.
        const std::string qbw = std::string(temp) + "QBW\\";
        const auto pagesNow = [&] {
            std::vector<std::string> pages;
            WIN32_FIND_DATAA folder;
            HANDLE folders = FindFirstFileA((qbw + "*").c_str(), &folder);
            if (folders == INVALID_HANDLE_VALUE)
                return pages;
            do {
                if (!(folder.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || folder.cFileName[0] == '.')
                    continue;
                WIN32_FIND_DATAA found;
                const std::string within = qbw + folder.cFileName + "\\";
                HANDLE search = FindFirstFileA((within + "*.htm").c_str(), &found);
                if (search == INVALID_HANDLE_VALUE)
                    continue;
                do {
                    char stamp[64];
                    std::snprintf(stamp, sizeof stamp, "|%lx|%lx", found.ftLastWriteTime.dwHighDateTime,
                                  found.ftLastWriteTime.dwLowDateTime);
                    pages.push_back(within + found.cFileName + stamp);
                } while (FindNextFileA(search, &found));
                FindClose(search);
            } while (FindNextFileA(folders, &folder));
            FindClose(folders);
            return pages;
        };
        const std::vector<std::string> before = pagesNow();
        const std::string pages = qbw + "*\\*.htm";
        const auto written = [&] {
            for (const std::string& page : pagesNow())
                if (std::find(before.begin(), before.end(), page) == before.end())
                    return true;
            return false;
        };
        Click(panel_, IDC_OUTPUT_PREVIEW);
        if (!WaitUntil(program_.Handle(), window_, written))
            return "Browser Preview wrote no page in " + pages;
        // The click's handler sets the figure after the page: it has returned once the program
        // answers again.
        Settle(program_.Handle(), window_);
        return ItemText(panel_, IDC_OUTPUT_SIZE);
    }

    // Save Graphic, the name on the save page, Save; answers what went wrong, or "".
    std::string Save(const std::string& name)
    {
        Click(panel_, IDC_OUTPUT_SAVE);
        HWND save = nullptr;
        if (!WaitUntil(program_.Handle(), window_, [&] {
                save = FindWindowOf(program_.Id(), [](HWND w) {
                    return HasVisibleItem(w, IDC_SAVE_NAME) && HasVisibleItem(w, IDC_SAVE_SAVE) &&
                           !GetDlgItem(w, IDC_SAVE_PAGE_LIST);
                }, window_);
                return save != nullptr;
            }))
            return "Save Graphic showed no save page";
        Ask(GetDlgItem(save, IDC_SAVE_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
        Click(save, IDC_SAVE_SAVE);
        SaveQuestions questions(program_, SaveQuestions::kNotice);
        return AwaitSaveEnd(questions, program_.Handle(), window_, 120);
    }

private:
    ProgramProcess& program_;
    HWND window_;
    HWND panel_ = nullptr;
};

}  // namespace e2e
