// The navigation bars page's grid (F8) driven as a user does: a row selected, its text cell
// opened by Enter or its link cell by Alt+U, the cell editor typed into and committed by Enter
// (or left by Esc).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "tests/e2e/ProgramSession.h"

#include <string>

namespace e2e {

constexpr int kGridTree = 1882;
constexpr int kGridTextEditor = 1885;
constexpr int kGridListEditor = 1884;

inline HTREEITEM GridNext(HWND tree, HTREEITEM row, UINT code)
{
    return reinterpret_cast<HTREEITEM>(Ask(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(row)));
}

// The index-th child of row (of the root for null).
inline HTREEITEM GridChild(HWND tree, HTREEITEM row, int index)
{
    HTREEITEM at = GridNext(tree, row, row ? TVGN_CHILD : TVGN_ROOT);
    for (int i = 0; i < index && at; ++i)
        at = GridNext(tree, at, TVGN_NEXT);
    return at;
}

// F8 and the grid of the bar once it holds at least minimumRows rows; null when it does not show.
inline HWND ShowNavBarGrid(ProgramProcess& program, HWND window, int minimumRows = 5)
{
    PressKey(window, VK_F8);
    HWND tree = nullptr;
    WaitUntil(program.Handle(), window, [&] {
        tree = FindWindowOf(program.Id(), [](HWND w) { return GetDlgCtrlID(w) == kGridTree; }, window);
        return tree && Ask(tree, TVM_GETCOUNT) >= minimumRows;
    });
    return tree && Ask(tree, TVM_GETCOUNT) >= minimumRows ? tree : nullptr;
}

class GridDriver {
public:
    GridDriver(ProgramProcess& program, HWND window, HWND tree) : program_(program), window_(window), tree_(tree) {}

    // Opens the cell editor of a row's column (0 text, 1 link), types the text and commits it
    // with Enter; false when no editor showed or it stayed open.
    bool Edit(HTREEITEM row, int column, const char* text)
    {
        HWND editor = Open(row, column);
        if (!editor)
            return false;
        Ask(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        return Close(editor, column, VK_RETURN);
    }

    // What the cell editor of a row's column shows when it opens, left again by Esc; fails as
    // "<no editor>" or "<stayed open>".
    std::string Read(HTREEITEM row, int column)
    {
        HWND editor = Open(row, column);
        if (!editor)
            return "<no editor>";
        char text[1024] = "";
        Ask(editor, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return Close(editor, column, VK_ESCAPE) ? text : "<stayed open>";
    }

private:
    static int EditorId(int column) { return column == 0 ? kGridTextEditor : kGridListEditor; }

    HWND Open(HTREEITEM row, int column)
    {
        Ask(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(row));
        SetFocusInProgram();
        if (column == 0)
            PostMessageA(tree_, WM_KEYDOWN, VK_RETURN, 1);
        else
            PostMessageA(tree_, WM_SYSKEYDOWN, 'U', 1 | (1u << 29));
        HWND editor = nullptr;
        WaitUntil(program_.Handle(), window_, [&] { return (editor = GetDlgItem(tree_, EditorId(column))) != nullptr; }, 20);
        return editor;
    }

    bool Close(HWND editor, int column, int key)
    {
        PostMessageA(editor, WM_KEYDOWN, key, 1);
        return WaitUntil(program_.Handle(), window_, [&] { return GetDlgItem(tree_, EditorId(column)) == nullptr; }, 20);
    }

    void SetFocusInProgram()
    {
        // The grid's keys reach it only while it has the focus in the program's own thread.
        const DWORD thread = GetWindowThreadProcessId(tree_, nullptr);
        AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
        SetFocus(tree_);
        AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
    }

    ProgramProcess& program_;
    HWND window_;
    HWND tree_;
};

}  // namespace e2e
