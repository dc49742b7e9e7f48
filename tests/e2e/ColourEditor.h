// The advanced colour editor as the tests reach it, and the lines of its list of colours.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "editors/ColourEditorsResource.h"
#include "tests/e2e/ProgramSession.h"

#include <string>
#include <vector>

namespace e2e {

// Once F5 was pressed: the colour page shows the editor used last, so Advanced is clicked where
// the simple page shows; then the RGB model with hex entry. *editor is the editor's window; a
// failure is fatal to the test (the caller checks HasFatalFailure()).
inline void ShowHexColourEditor(ProgramProcess& program, HWND window, HWND* editor)
{
    HWND simple = nullptr;
    *editor = nullptr;
    const auto findEditor = [&] {
        *editor = FindWindowOf(program.Id(), [](HWND w) { return HasVisibleItem(w, IDC_HSV_SCHEME_LIST) && HasVisibleItem(w, IDC_HSV_MODEL_RGB); }, window);
        return *editor != nullptr;
    };
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] {
        simple = FindWindowOf(program.Id(), [](HWND w) { return HasVisibleItem(w, IDC_SC_SCHEME_LIST) && HasVisibleItem(w, IDC_SC_ADVANCED); }, window);
        return simple != nullptr || findEditor();
    })) << "F5 showed no colour page";
    if (!*editor) {
        Click(simple, IDC_SC_ADVANCED);
        ASSERT_TRUE(WaitUntil(program.Handle(), window, findEditor)) << "no advanced colour editor";
    }
    Click(*editor, IDC_HSV_MODEL_RGB);
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return HasVisibleItem(*editor, IDC_HSV_UNIT_HEX); }));
    Click(*editor, IDC_HSV_UNIT_HEX);
    ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return HasVisibleItem(*editor, IDC_HSV_HEX); })) << "no hex entry";
}

// A list box's lines as it shows them.
inline std::vector<std::string> ListLines(HWND list)
{
    std::vector<std::string> lines;
    for (LRESULT i = 0, count = Ask(list, LB_GETCOUNT); i < count; ++i) {
        wchar_t wide[256] = L"";
        DWORD_PTR length = 0;
        if (SendMessageTimeoutW(list, LB_GETTEXTLEN, i, 0, SMTO_NORMAL, 5000 * Patience(), &length) && length < 256)
            SendMessageTimeoutW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(wide), SMTO_NORMAL, 5000 * Patience(), &length);
        char line[256] = "";
        WideCharToMultiByte(CP_ACP, 0, wide, -1, line, sizeof line, nullptr, nullptr);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace e2e
