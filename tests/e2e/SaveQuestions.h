// The windows a save shows on its way, answered as a user who wants the save would: the question
// about files to overwrite with Overwrite, the save information notice with OK (each only where
// the test expects it: one it does not expect stays, and the save does not finish), and any
// message box is recorded and dismissed, for the test to fail with its text.
#pragma once

#include <windows.h>

#include "app/Resource.h"
#include "output/SaveResource.h"
#include "tests/e2e/ProgramSession.h"

#include <functional>
#include <set>
#include <string>

namespace e2e {

class SaveQuestions {
public:
    enum Expected { kOverwrite = 1, kNotice = 2 };

    SaveQuestions(ProgramProcess& program, int expected) : program_(program), expected_(expected) {}

    // Looks at every top-level window of the program once and answers those not answered yet.
    void Answer()
    {
        FindWindowOf(program_.Id(), [&](HWND w) {
            if ((GetWindowLongA(w, GWL_STYLE) & WS_CHILD) || answered_.count(w))
                return false;
            if ((expected_ & kOverwrite) && (GetDlgItem(w, IDC_OVERWRITE_LIST_FILES) || GetDlgItem(w, IDC_OVERWRITE_TEXT))) {
                asked_ = true;
                if (GetDlgItem(w, IDC_OVERWRITE_LIST_FILES))
                    overwriteList_ = ItemText(w, IDC_OVERWRITE_LIST_FILES);
                Click(w, IDC_OVERWRITE_OVERWRITE);
            } else if ((expected_ & kNotice) && GetDlgItem(w, IDC_SAVE_INFO_DONT_SHOW)) {
                notice_ = w;
                Click(w, IDOK);
            } else if (GetDlgItem(w, IDC_MSGBOX_TEXT)) {
                // (A box counts once it shows its text: it is found while it is still being laid
                // out, and looked at again at the next turn.)
                const std::string text = ItemText(w, IDC_MSGBOX_TEXT);
                if (text.empty() || !IsWindowVisible(w))
                    return false;
                if (onBox_)
                    onBox_(w, text);
                boxes_ += text + " | ";
                PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
            } else {
                return false;
            }
            answered_.insert(w);
            return false;  // every window of the program is looked at
        });
    }

    // Called with each message box and its text before it is dismissed.
    void OnBox(const std::function<void(HWND, const std::string&)>& onBox) { onBox_ = onBox; }
    // The texts of the message boxes dismissed, each followed by " | "; "" when there was none.
    const std::string& Boxes() const { return boxes_; }
    // The notice came and has gone: the save is done.
    bool NoticeClosed() const { return notice_ && !IsWindowVisible(notice_); }
    // The program asked before it overwrote, listing these files.
    bool Asked() const { return asked_; }
    const std::string& OverwriteList() const { return overwriteList_; }

private:
    ProgramProcess& program_;
    const int expected_;
    std::set<HWND> answered_;
    std::function<void(HWND, const std::string&)> onBox_;
    std::string boxes_;
    HWND notice_ = nullptr;
    bool asked_ = false;
    std::string overwriteList_;
};

// The save's windows answered until a message box shows or the save information notice has come
// and gone, within seconds; look, when given, runs at each turn before the answers. Answers what
// went wrong, or "".
inline std::string AwaitSaveEnd(SaveQuestions& questions, HANDLE process, HWND window, DWORD seconds,
                                const std::function<void()>& look = nullptr)
{
    const bool done = WaitUntil(process, window, [&] {
        if (look)
            look();
        questions.Answer();
        return !questions.Boxes().empty() || questions.NoticeClosed();
    }, seconds);
    if (!questions.Boxes().empty())
        return "message boxes: " + questions.Boxes();
    return done ? "" : "the save did not finish (no save information notice, or it stayed)";
}

}  // namespace e2e
