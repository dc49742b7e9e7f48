// The main window driven by the keyboard alone, as a user presses the keys (SendInput): Tab
// leaves the panel for the REVERT and STYLE tiles and the side bar's page buttons and comes
// round to the panel again, Shift+Tab goes the other way, and Enter on a page button shows its
// page.
#include <windows.h>

#include <gtest/gtest.h>

#include "editors/ColourEditorsResource.h"
#include "editors/SizeTextResource.h"
#include "editors/TextureResource.h"
#include "output/OutputBaseDlg.h"
#include "output/SaveResource.h"
#include "tests/e2e/KeyInput.h"
#include "tests/e2e/NavBarGrid.h"
#include "tests/e2e/ProgramSession.h"
#include "tests/e2e/SaveFlow.h"


#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

using namespace e2e;

namespace {

HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {sizeof info};
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

class KeyboardSession {
public:
    KeyboardSession(ProgramProcess& program, HWND window) : program_(program), window_(window) {}

    // Keys typed in one batch; the last held long enough to repeat once when lastRepeats.
    void Type(const std::vector<WORD>& keys, bool lastRepeats = false)
    {
        PressKeys(program_.Handle(), window_, keys, 0, lastRepeats);
    }

    // A key pressed and let go as a user does (SendInput), with Shift held around it when asked.
    void Press(WORD key, bool shift = false) { Chord(shift ? VK_SHIFT : 0, key); }

    // A key pressed and let go with a modifier (Shift, Alt) held around it; none when 0.
    void Chord(WORD modifier, WORD key) { PressKeys(program_.Handle(), window_, {key}, modifier); }

    // Tab pressed until the focus passes the test; the number of presses, or -1 when it does
    // not within the bound.
    int TabUntil(int bound, const std::function<bool(HWND)>& test, bool shift = false)
    {
        for (int presses = 1; presses <= bound; ++presses) {
            Press(VK_TAB, shift);
            if (test(FocusOf(window_)))
                return presses;
        }
        return -1;
    }

private:
    ProgramProcess& program_;
    HWND window_;
};

// The window right below the main window that holds the window: the page's panel.
HWND DockedOf(HWND window, HWND inside)
{
    while (inside && GetParent(inside) && GetParent(inside) != window)
        inside = GetParent(inside);
    return inside && GetParent(inside) == window ? inside : nullptr;
}

// The program started on a program root of its own with a new bar open and in front, the test's
// body run with it, and the program closed again.
void OnNewBar(const char* root, const std::function<void(ProgramProcess&, HWND, KeyboardSession&)>& body)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    ASSERT_EQ("", CopyProgramRoot(root));
    ProgramProcess program(root);
    ASSERT_TRUE(program.Started());
    HWND window = program.WaitForMainWindow();
    if (window) {
        const std::string opened = OpenNewNavigationBar(program.Handle(), window);
        EXPECT_EQ("", opened);
        if (opened.empty()) {
            KeyboardSession keys(program, window);
            // The keys go to the active window, as they do for a user working in it.
            SetForegroundWindow(window);
            body(program, window, keys);
        }
    }
    DWORD exitCode = 1;
    const bool ended = program.CloseAndWait(window, &exitCode);
    ASSERT_TRUE(window) << "no main window";
    EXPECT_TRUE(ended) << "the program did not exit";
}

}  // namespace

TEST(Keyboard, TabWalksThePanelTheTilesAndTheSideBarAndEnterShowsAPage)
{
    OnNewBar("root-keyboard", [](ProgramProcess& program, HWND window, KeyboardSession& keys) {
        keys.Press(VK_F4);
        HWND text = WaitForPanel(program, window, IDC_TEXT_FONT_LIST, IDC_TEXT_POINT_SIZE);
        ASSERT_TRUE(text) << "no text page after F4";
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return IsChild(text, FocusOf(window)) != FALSE; }))
            << "the text page's panel has no focus";

        // Out of the panel: the main window holds the keyboard for the first tile.
        const auto onMainWindow = [&](HWND focus) { return focus == window; };
        const auto inPanel = [&](HWND focus) { return IsChild(text, focus) != FALSE; };
        ASSERT_GT(keys.TabUntil(12, onMainWindow), 0) << "Tab never leaves the panel";
        // REVERT holds it; then STYLE and the side bar's eight page buttons, then the panel
        // again.
        EXPECT_EQ(10, keys.TabUntil(20, inPanel)) << "Tab does not come round to the panel after the side bar";

        // Shift+Tab from the panel's first control goes back to the side bar's last button
        // (Save), once more to Nav Bars, and Enter shows its grid.
        EXPECT_EQ(1, keys.TabUntil(1, onMainWindow, true)) << "Shift+Tab does not leave the panel backwards";
        keys.Press(VK_TAB, true);
        ASSERT_EQ(window, FocusOf(window)) << "the side bar lost the keyboard";
        keys.Press(VK_RETURN);
        HWND grid = nullptr;
        EXPECT_TRUE(WaitUntil(program.Handle(), window, [&] {
            grid = FindWindowOf(program.Id(), [](HWND w) { return GetDlgCtrlID(w) == kGridTree; }, window);
            return grid != nullptr;
        })) << "Enter on the Nav Bars button shows no grid";
    });
}

// On every editing page, Shift+Tab goes back through the same stops as Tab came: from the focus
// the first Tab gives, on through the panel and out onto the REVERT and STYLE tiles, Shift+Tab
// retraces each step in reverse. Every control the keys reach in the panel shows its focus.
TEST(Keyboard, ShiftTabRetracesTabOnEveryEditingPage)
{
    struct Page {
        const char* name;
        WORD key;
        int item, otherItem;  // a control of the page's panel (or of its other panel)
    };
    // The colour page shows the editor the user chose last, the simple or the advanced one.
    const Page pages[] = {
        {"text", VK_F4, IDC_TEXT_FONT_LIST, 0},
        {"colour", VK_F5, IDC_SC_SCHEME_LIST, IDC_HSV_SCHEME_LIST},
        {"texture", VK_F6, IDC_TEXTURE_LIST, 0},
        {"size", VK_F7, IDC_SIZE_SLIDER, 0},
        {"nav bars", VK_F8, kGridTree, 0},
    };
    OnNewBar("root-keyboard-back", [&](ProgramProcess& program, HWND window, KeyboardSession& keys) {
        for (const Page& page : pages) {
            SCOPED_TRACE(page.name);
            keys.Press(page.key);
            HWND panel = nullptr;
            ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] {
                HWND item = FindWindowOf(program.Id(), [&](HWND w) {
                    const int id = GetDlgCtrlID(w);
                    return id == page.item || (page.otherItem && id == page.otherItem);
                }, window);
                panel = DockedOf(window, item);
                const HWND focus = FocusOf(window);
                return panel && (focus == panel || IsChild(panel, focus));
            })) << "the page's panel shows without the focus";

            // Tab on until the main window holds the keyboard (the REVERT tile), and once more.
            std::vector<HWND> forward;
            keys.Press(VK_TAB);
            forward.push_back(FocusOf(window));
            for (int presses = 0; forward.back() != window && presses < 24; ++presses) {
                keys.Press(VK_TAB);
                forward.push_back(FocusOf(window));
            }
            ASSERT_EQ(window, forward.back()) << "Tab never leaves the panel";
            keys.Press(VK_TAB);
            for (size_t at = 0; at + 1 < forward.size(); ++at) {
                const HWND control = forward[at];
                EXPECT_TRUE(IsChild(panel, control)) << "Tab " << at + 1 << " left the panel";
                EXPECT_FALSE(Ask(control, WM_QUERYUISTATE) & UISF_HIDEFOCUS)
                    << "control " << GetDlgCtrlID(control) << " hides its focus after Tab " << at + 1;
            }
            for (size_t at = forward.size(); at-- > 0;) {
                keys.Press(VK_TAB, true);
                EXPECT_EQ(forward[at], FocusOf(window))
                    << "Shift+Tab " << forward.size() - at << " reaches control " << GetDlgCtrlID(FocusOf(window))
                    << " where Tab " << at + 1 << " reached " << GetDlgCtrlID(forward[at]);
            }
        }
    });
}

namespace {

constexpr int kSaveGraphic = 1029;  // the output panel's Save Graphic button

}  // namespace

// The design page's gallery by the keys alone: it holds the focus and shows it, the arrows move
// that focus (the location line names the template it is on) and Enter applies the template.
TEST(Keyboard, TheArrowsAndEnterChooseATemplate)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    // A first start, which makes the library's style files: the gallery has templates to offer.
    NewBarInSite session("root-keyboard-design");
    ASSERT_EQ("", session.Open());
    ProgramProcess& program = session.Program();
    HWND window = session.Window();
    KeyboardSession keys(program, window);
    SetForegroundWindow(window);
    MoveTo(window, 5, 5);  // the location line follows the keys alone
    [&] {
        keys.Press(VK_F3);
        HWND search = WaitForSearchGallery(program, window);
        ASSERT_TRUE(search) << "F3 showed no gallery of templates";
        HWND gallery = GetDlgItem(search, kGalleryWindow);
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return FocusOf(window) == gallery; }))
            << "the gallery has no focus; control " << GetDlgCtrlID(FocusOf(window)) << " has";
        const std::vector<DWORD> before = ScreenPixels(gallery);
        keys.Press(VK_RIGHT);
        EXPECT_NE(before, ScreenPixels(gallery)) << "the focus moved unseen";
        keys.Press(VK_RIGHT);
        // The line names the template after a blank; the working copy names it in lower case.
        std::string chosen = ItemText(search, kGalleryLocationLine);
        chosen.erase(0, chosen.find_first_not_of(' '));
        ASSERT_FALSE(chosen.empty()) << "the location line names no template after the arrows";
        for (char& c : chosen)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        keys.Press(VK_RETURN);
        // Home keeps the bar as its working copy: the bar is of the template chosen.
        keys.Press(VK_F2);
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return ReadWorkingCopies().find(chosen) != std::string::npos; }))
            << "Enter did not apply " << chosen;
    }();
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}

// F8 puts the keyboard in the bar's grid, not on its Add button; a cell opened there keeps F2
// (a page key elsewhere). F12 puts the focus on Save Graphic, and Enter presses it as Space does.
TEST(Keyboard, TheGridTakesTheKeysAndEnterPressesTheFocusedButton)
{
    OnNewBar("root-keyboard-grid", [](ProgramProcess& program, HWND window, KeyboardSession& keys) {
        keys.Press(VK_F8);
        HWND tree = nullptr;
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] {
            tree = FindWindowOf(program.Id(), [](HWND w) { return GetDlgCtrlID(w) == kGridTree; }, window);
            return tree && Ask(tree, TVM_GETCOUNT) > 0;
        })) << "F8 showed no grid";
        EXPECT_TRUE(WaitUntil(program.Handle(), window, [&] { return FocusOf(window) == tree; }, 10))
            << "F8 left the focus on control " << GetDlgCtrlID(FocusOf(window));

        keys.Press(VK_RETURN);
        HWND editor = nullptr;
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return (editor = GetDlgItem(tree, kGridTextEditor)) != nullptr; }, 20))
            << "Enter opened no cell";
        keys.Press(VK_F2);
        EXPECT_TRUE(IsWindowVisible(tree)) << "F2 in the open cell left the page";
        EXPECT_EQ(editor, FocusOf(window)) << "F2 took the focus out of the cell";
        keys.Press(VK_ESCAPE);
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return GetDlgItem(tree, kGridTextEditor) == nullptr; }, 20));

        keys.Press(VK_F12);
        HWND save = nullptr;
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] {
            save = FocusOf(window);
            return save && GetDlgCtrlID(save) == kSaveGraphic && IsWindowEnabled(save);
        })) << "F12 left the focus on control " << GetDlgCtrlID(FocusOf(window));
        // The bar's figure is that of its images written, after the cell dropped as before it.
        const auto estimate = [&] { return ItemText(GetParent(save), IDC_OUTPUT_SIZE); };
        EXPECT_TRUE(WaitUntil(program.Handle(), window, [&] { return estimate().find(" pixels") != std::string::npos; }))
            << estimate();
        EXPECT_EQ(std::string::npos, estimate().find("approx")) << estimate();
        keys.Press(VK_RETURN);
        HWND savePage = nullptr;
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] {
            savePage = FindWindowOf(program.Id(), [](HWND w) { return HasVisibleItem(w, IDC_SAVE_SAVE) && GetDlgItem(w, IDC_SAVE_PAGE_LIST); },
                                    window);
            return savePage != nullptr;
        })) << "Enter on Save Graphic showed no save page";

        // Enter on the save page's focused Back goes back; it does not save.
        SendMessageA(savePage, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(savePage, IDC_SAVE_BACK)), TRUE);
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return GetDlgCtrlID(FocusOf(window)) == IDC_SAVE_BACK; }, 10));
        keys.Press(VK_RETURN);
        EXPECT_TRUE(WaitUntil(program.Handle(), window, [&] { return !IsWindowVisible(savePage) && IsWindowVisible(save); }))
            << "Enter on Back left the save page up";
        EXPECT_EQ(nullptr, FindWindowOf(program.Id(), [](HWND w) { return GetDlgItem(w, IDC_MSGBOX_TEXT) != nullptr; }))
            << "Enter on Back asked a question of the save";
    });
}

// A double-click on a cell opens it with its text selected, so that the keys typed next replace
// the placeholder; the first click of the pair may already have opened the cell (the grid opens
// its first row at a click), and the second press then lands in the open cell.
TEST(Keyboard, TheKeysAfterADoubleClickedCellReplaceItsText)
{
    OnNewBar("root-keyboard-double-click", [](ProgramProcess& program, HWND window, KeyboardSession& keys) {
        HWND tree = ShowNavBarGrid(program, window);
        ASSERT_TRUE(tree) << "F8 showed no grid";
        RECT client = {};
        GetClientRect(tree, &client);
        const int rowHeight = static_cast<int>(Ask(tree, TVM_GETITEMHEIGHT));
        ASSERT_GT(rowHeight, 0);
        // The first row's alternate text, "(Button Name)", in the last column.
        DoubleClickAt(tree, client.right * 9 / 10, rowHeight / 2);
        HWND editor = nullptr;
        ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return (editor = GetDlgItem(tree, kGridTextEditor)) != nullptr; }, 20))
            << "the double-click opened no cell";
        keys.Press('X');
        std::string text;
        EXPECT_TRUE(WaitUntil(program.Handle(), window, [&] {
            text = ItemText(tree, kGridTextEditor);
            return text.find_first_of("Xx") != std::string::npos;
        }, 20)) << "the key did not reach the cell: \"" << text << "\"";
        EXPECT_EQ(1u, text.size()) << "the key went inside the text: \"" << text << "\"";
    });
}

// One press of Enter acts once, on the control that had the focus: F12 and then Enter, typed at
// once, open the save page and no more: no save starts under the proposed name (nothing is
// written, no question or notice comes up), also when the Enter is held long enough to repeat.
// Tried again and again, as the keys race the pages.
TEST(Keyboard, OneEnterOnSaveGraphicOnlyOpensTheSavePage)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    NewBarInSite session("root-keyboard-one-enter");
    ASSERT_EQ("", session.Open());
    ProgramProcess& program = session.Program();
    HWND window = session.Window();
    KeyboardSession keys(program, window);
    SetForegroundWindow(window);
    const auto siteFiles = [&] {
        std::string names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((session.Site() + "*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                names += std::string(found.cFileName) + " ";
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        return names;
    };
    const std::string before = siteFiles();
    // Any window of the program besides the main window: a question or a notice of a save.
    const auto otherWindow = [&] {
        return FindWindowOf(program.Id(), [&](HWND w) { return w != window && !(GetWindowLongA(w, GWL_STYLE) & WS_CHILD); });
    };
    [&] {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE("round " + std::to_string(round + 1));
            keys.Press(VK_F3);  // the design page: F12 shows the output page anew
            keys.Type({VK_F12, VK_RETURN}, round % 2 == 1);
            HWND savePage = nullptr;
            ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] {
                savePage = FindWindowOf(program.Id(), [](HWND w) { return HasVisibleItem(w, IDC_SAVE_SAVE) && GetDlgItem(w, IDC_SAVE_PAGE_LIST); },
                                        window);
                return savePage != nullptr || otherWindow() != nullptr;
            })) << "F12 and Enter showed no save page";
            Settle(program.Handle(), window);
            const HWND other = otherWindow();
            EXPECT_EQ(nullptr, other) << "a window came up: \"" << Title(other) << "\"";
            EXPECT_EQ(before, siteFiles()) << "the site was written to";
            if (other) {
                PostMessageA(other, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            keys.Press(VK_ESCAPE);
            ASSERT_TRUE(WaitUntil(program.Handle(), window, [&] { return !IsWindowVisible(savePage); })) << "Esc left the save page up";
        }
    }();
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}

// The bar put into the site's existing news.html with the keys alone, on the save page: the
// folder's page chosen through its menu (the context-menu key), the page list reached by its
// button's key and the page taken out again with Delete, then Enter on the page in the folder,
// and once more through the menu of Shift+F10; the save writes the bar into the page.
TEST(Keyboard, TheBarGoesIntoAnExistingPageByKeysAlone)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    NewBarInSite session("root-keyboard-page");
    ASSERT_EQ("", session.Open());
    ProgramProcess& program = session.Program();
    HWND window = session.Window();
    HANDLE process = program.Handle();
    KeyboardSession keys(program, window);
    SetForegroundWindow(window);
    // The pointer rests away from the page: the gallery's line then names the focused item.
    SetCursorPos(0, 0);
    [&] {
        keys.Press(VK_F3);
        keys.Type({VK_F12, VK_RETURN});
        HWND save = nullptr;
        ASSERT_TRUE(WaitUntil(process, window, [&] {
            save = FindWindowOf(program.Id(), [](HWND w) { return HasVisibleItem(w, IDC_SAVE_SAVE) && GetDlgItem(w, IDC_SAVE_PAGE_LIST); },
                                window);
            return save != nullptr;
        })) << "F12 and Enter showed no save page";
        HWND gallery = GetDlgItem(save, IDC_SAVE_GALLERY);
        HWND pages = GetDlgItem(save, IDC_SAVE_PAGE_LIST);
        const auto galleryLine = [&] {
            char text[4096] = "";
            Ask(gallery, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
            return std::string(text);
        };
        const auto listsNews = [&] {
            std::string text = ItemText(save, IDC_SAVE_FILE_LIST);
            std::replace(text.begin(), text.end(), '\r', '\n');
            return ("\n" + text).find("\nnews.html\n") != std::string::npos;
        };
        ASSERT_FALSE(listsNews()) << ItemText(save, IDC_SAVE_FILE_LIST);
        // Tab reaches the folder's contents; the arrows go to news.html.
        ASSERT_LT(0, keys.TabUntil(24, [&](HWND focus) { return focus == gallery; })) << "Tab never reached the folder";
        const auto onNews = [&] { return EndsWith(galleryLine(), "news.html"); };
        for (WORD arrow : {VK_RIGHT, VK_LEFT, VK_DOWN, VK_UP})
            for (int presses = 0; presses < 12 && !onNews(); ++presses)
                keys.Press(arrow);
        ASSERT_TRUE(onNews()) << "the arrows never came to news.html: \"" << galleryLine() << "\"";

        // The context-menu key: the page's menu, whose entry puts the bar into it.
        keys.Press(VK_APPS);
        HWND menu = nullptr;
        ASSERT_TRUE(WaitUntil(process, window, [&] {
            menu = FindWindowA("#32768", nullptr);
            return menu && IsWindowVisible(menu);
        })) << "the menu key opened no menu";
        keys.Press('B');
        ASSERT_TRUE(WaitUntil(process, window, listsNews)) << "the menu did not add news.html; files: "
                                                           << ItemText(save, IDC_SAVE_FILE_LIST);
        const int withNews = static_cast<int>(Ask(pages, LVM_GETITEMCOUNT));

        // Alt+H: the page list, with the keys in it; Delete takes out the page added here.
        keys.Chord(VK_MENU, 'H');
        ASSERT_TRUE(WaitUntil(process, window, [&] { return IsWindowVisible(pages) && FocusOf(window) == pages; }))
            << "Alt+H did not put the keys in the page list";
        keys.Press(VK_END);
        keys.Press(VK_DELETE);
        ASSERT_TRUE(WaitUntil(process, window, [&] { return static_cast<int>(Ask(pages, LVM_GETITEMCOUNT)) == withNews - 1; }))
            << "Delete left " << Ask(pages, LVM_GETITEMCOUNT) << " pages";
        EXPECT_FALSE(listsNews());
        // Alt+F: the files again, the keys on the button that brings the pages back.
        keys.Chord(VK_MENU, 'F');
        ASSERT_TRUE(WaitUntil(process, window, [&] {
            return !IsWindowVisible(pages) && FocusOf(window) == GetDlgItem(save, IDC_SAVE_SHOW_PAGES);
        })) << "Alt+F left the keys nowhere";

        // Back to the folder: Enter on news.html adds it as a double click does.
        ASSERT_LT(0, keys.TabUntil(24, [&](HWND focus) { return focus == gallery; })) << "Tab never came back to the folder";
        ASSERT_TRUE(onNews()) << galleryLine();
        keys.Press(VK_RETURN);
        ASSERT_TRUE(WaitUntil(process, window, listsNews)) << "Enter did not add news.html; files: "
                                                           << ItemText(save, IDC_SAVE_FILE_LIST);
        EXPECT_EQ(withNews, static_cast<int>(Ask(pages, LVM_GETITEMCOUNT)));
        // Enter on the page did not save.
        EXPECT_EQ(std::string::npos, ReadText(session.Site() + "news.html").find(".js"));

        // Once more out, and in through the menu that Shift+F10 opens.
        keys.Chord(VK_MENU, 'H');
        ASSERT_TRUE(WaitUntil(process, window, [&] { return FocusOf(window) == pages; }));
        keys.Press(VK_END);
        keys.Press(VK_DELETE);
        ASSERT_TRUE(WaitUntil(process, window, [&] { return !listsNews(); }));
        keys.Chord(VK_MENU, 'F');
        ASSERT_LT(0, keys.TabUntil(24, [&](HWND focus) { return focus == gallery; }));
        ASSERT_TRUE(onNews()) << galleryLine();
        keys.Press(VK_F10, true);
        ASSERT_TRUE(WaitUntil(process, window, [&] {
            menu = FindWindowA("#32768", nullptr);
            return menu && IsWindowVisible(menu);
        })) << "Shift+F10 opened no menu";
        keys.Press('B');
        ASSERT_TRUE(WaitUntil(process, window, listsNews)) << "the menu did not add news.html again";

        // Alt+S saves; the bar's script goes into the page.
        keys.Chord(VK_MENU, 'S');
        SaveQuestions questions(program, SaveQuestions::kOverwrite | SaveQuestions::kNotice);
        ASSERT_EQ("", AwaitSaveEnd(questions, process, window, 180));
        const std::string page = ReadText(session.Site() + "news.html");
        EXPECT_NE(std::string::npos, page.find(".js")) << page;
        EXPECT_NE(std::string::npos, page.find("<p>News of the day</p>")) << page;
    }();
    DWORD exitCode = 1;
    EXPECT_TRUE(program.CloseAndWait(window, &exitCode)) << "the program did not exit";
}
