// The program as an HTML editor drives it, under Wine: the editor's thread creates the
// integration module's class through COM, puts its document folder (and a graphic type), calls
// InsertNew and, with the SnippetID it got back, Edit; meanwhile the program the module started
// is worked as a user does (a new graphic or bar, a changed text, Save & Exit). After each call
// the editor reads LiveHtml, PreviewHtml and SnippetID. The bar's site, with two pages of the
// editor's holding the live HTML (UTF-8 and windows-1252), is left in "saved-editor-site" for
// the browser test (tests/output/editor-site.test.js).
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "editors/SizeTextResource.h"
#include "integration/Tw3Interface.h"
#include "output/OutputBaseDlg.h"
#include "tests/ModuleEntry.h"
#include "tests/e2e/NavBarGrid.h"
#include "tests/e2e/OutputPage.h"
#include "tests/e2e/SaveFlow.h"
#include "tests/e2e/SaveQuestions.h"

#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

using namespace e2e;
using integration::IHotDogQuorBarwright;

namespace {

std::string Narrow(BSTR text)
{
    if (!text)
        return "<null>";
    char buffer[4096] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

BSTR Wide(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &wide[0],
                                      static_cast<int>(wide.size()));
    return SysAllocStringLen(wide.c_str(), static_cast<UINT>(n));
}

// What one request gave the editor.
struct Reply {
    std::string error;  // what failed before the call returned; "" when it returned
    long answer = 0;    // -1 when the module reports success
    std::string live, preview, snippet;
};

enum class Request { kInsertNew, kEdit };

// One request as the editor makes it, on a thread of its own that stands for the editor's user
// interface thread: its own window (the module's host window), its own object, the properties
// put, the call (which pumps this thread's messages until the program ends), the results read.
Reply RunRequest(Request request, const std::string& docFolder, short graphicType, const std::string& snippet)
{
    Reply reply;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        reply.error = "CoInitializeEx";
        return reply;
    }
    HWND host = CreateWindowExA(0, "STATIC", "Test editor", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    IHotDogQuorBarwright* object = nullptr;
    const HRESULT made = CoCreateInstance(integration::CLSID_QuorBarwrightHDInterface, nullptr, CLSCTX_INPROC_SERVER,
                                          integration::IID_IHotDogQuorBarwright, reinterpret_cast<void**>(&object));
    if (!host || FAILED(made) || !object) {
        reply.error = "no host window or no object (CoCreateInstance " + std::to_string(made) + ")";
    } else {
        BSTR doc = Wide(docFolder);
        object->put_DocPath(doc);
        SysFreeString(doc);
        object->put_GraphicType(graphicType);
        if (!snippet.empty()) {
            BSTR id = Wide(snippet);
            object->put_SnippetID(id);
            SysFreeString(id);
        }
        if (request == Request::kInsertNew)
            object->InsertNew(&reply.answer);
        else
            object->Edit(&reply.answer);
        BSTR value = nullptr;
        object->get_LiveHtml(&value);
        reply.live = Narrow(value);
        SysFreeString(value);
        value = nullptr;
        object->get_PreviewHtml(&value);
        reply.preview = Narrow(value);
        SysFreeString(value);
        value = nullptr;
        object->get_SnippetID(&value);
        reply.snippet = Narrow(value);
        SysFreeString(value);
    }
    if (object)
        object->Release();
    if (host)
        DestroyWindow(host);
    CoUninitialize();
    return reply;
}

struct ProgramSearch {
    HWND found = nullptr;
    DWORD id = 0;
};

BOOL CALLBACK MatchStartedProgram(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<ProgramSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == GetCurrentProcessId() || !IsWindowVisible(window) ||
        !(GetWindowLongA(window, GWL_STYLE) & WS_THICKFRAME) || Title(window).rfind(kTitle, 0) != 0)
        return TRUE;
    search->found = window;
    search->id = owner;
    return FALSE;
}

// The program's main dialog in a process other than this one: the one the module started; null
// when none shows before this process and those it started made no progress for a minute (times
// the patience; tests/Patience.h).
HWND FindStartedProgram(DWORD* processId)
{
    ProgramSearch search;
    std::string why;
    if (!bwtest::WaitFollowingProgress(
            [&] {
                EnumWindows(MatchStartedProgram, reinterpret_cast<LPARAM>(&search));
                return search.found != nullptr;
            },
            {{GetCurrentProcess()}, nullptr}, 60000, nullptr, 50, &why))
        std::fprintf(stderr, "no main window of the started program: %s\n", why.c_str());
    *processId = search.id;
    return search.found;
}

// A button of one of the program's windows pressed with the pointer, as a user presses it.
void PressButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    RECT rect = {};
    GetClientRect(button, &rect);
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    MoveTo(button, x, y);
    MoveTo(button, x, y, MOUSEEVENTF_LEFTDOWN);
    MoveTo(button, x, y, MOUSEEVENTF_LEFTUP);
}

// Until the program ends by itself (the save's close): questions about files to overwrite are
// answered with Overwrite; any message box is recorded and dismissed. Answers what went wrong, or "".
std::string WaitForSaveAndExit(ProgramProcess& program, HWND window)
{
    SaveQuestions questions(program, SaveQuestions::kOverwrite);
    std::string why;
    if (!bwtest::WaitFollowingProgress(
            [&] {
                if (WaitForSingleObject(program.Handle(), 0) == WAIT_OBJECT_0)
                    return true;
                questions.Answer();
                return !questions.Boxes().empty();
            },
            {{program.Handle()}, nullptr}, 180000, nullptr, 200, &why))
        return "the program did not end after the save (title \"" + Title(window) + "\"; " + why + ")";
    return questions.Boxes().empty() ? "" : "message boxes: " + questions.Boxes();
}

// The save page's Save pressed for the editor ("Save & Exit") under the given name.
std::string SaveAndExit(ProgramProcess& program, HWND window, const std::string& name, bool navBar)
{
    HWND save = nullptr;
    if (!WaitUntil(program.Handle(), window, [&] {
            save = FindWindowOf(program.Id(), [&](HWND w) {
                return HasVisibleItem(w, IDC_SAVE_NAME) && HasVisibleItem(w, IDC_SAVE_SAVE) &&
                       (GetDlgItem(w, IDC_SAVE_PAGE_LIST) != nullptr) == navBar;
            }, window);
            return save != nullptr;
        }))
        return "Save Graphic showed no save page";
    if (ItemText(save, IDC_SAVE_SAVE).find("Exit") == std::string::npos)
        return "the save page's button reads \"" + ItemText(save, IDC_SAVE_SAVE) + "\", not Save & Exit";
    Ask(GetDlgItem(save, IDC_SAVE_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    PressButton(save, IDC_SAVE_SAVE);
    return WaitForSaveAndExit(program, window);
}

// The output page's Save Graphic: the save page, or in style editing the save itself.
std::string ShowOutputAndSave(ProgramProcess& program, HWND window)
{
    OutputPage output(program, window);
    const std::string estimate = output.Show();
    if (EstimatePixels(estimate).width == 0)
        return estimate;
    HWND panel = FindWindowOf(program.Id(), [](HWND w) {
        return HasVisibleItem(w, IDC_OUTPUT_SAVE) && HasVisibleItem(w, IDC_OUTPUT_PREVIEW);
    }, window);
    if (!panel)
        return "no output page";
    PressButton(panel, IDC_OUTPUT_SAVE);
    return "";
}

// The module of the program root registered for the test, and unregistered afterwards.
class RegisteredModule {
public:
    explicit RegisteredModule(const std::string& root) : module_(LoadLibraryA((root + "Tw3Interface.dll").c_str()))
    {
        if (const auto entry = module_ ? ModuleEntry<HRESULT(STDAPICALLTYPE*)()>(module_, "DllRegisterServer") : nullptr)
            registered_ = SUCCEEDED(entry());
    }
    ~RegisteredModule()
    {
        if (registered_)
            if (const auto entry = ModuleEntry<HRESULT(STDAPICALLTYPE*)()>(module_, "DllUnregisterServer"))
                entry();
        if (module_)
            FreeLibrary(module_);
    }
    bool Registered() const { return registered_; }

private:
    HMODULE module_;
    bool registered_ = false;
};

// An editor's request running while the test works the program it started.
class EditorCall {
public:
    EditorCall(Request request, const std::string& docFolder, short graphicType, const std::string& snippet = "")
    {
        ProgramProcess::ForgetWorkingCopies();
        reply_ = std::async(std::launch::async, RunRequest, request, docFolder, graphicType, snippet);
    }
    // The program the module started, once its main dialog shows; "" or what failed.
    std::string Attach()
    {
        DWORD id = 0;
        window_ = FindStartedProgram(&id);
        if (!window_)
            return "the module started no program (or it showed no main window)";
        program_ = std::make_unique<ProgramProcess>(ProgramProcess::Attach{}, id);
        return program_->Started() ? "" : "cannot open the program's process";
    }
    ProgramProcess& Program() { return *program_; }
    HWND Window() const { return window_; }
    // The editor's results, once the call returned (the program is ended first when it stays).
    Reply Finish()
    {
        bwtest::Watched watched{{GetCurrentProcess()}, nullptr};
        if (program_)
            watched.processes.push_back(program_->Handle());
        std::string why;
        if (!bwtest::WaitFollowingProgress(
                [&] { return reply_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, watched, 60000,
                nullptr, 50, &why) &&
            program_) {
            std::fprintf(stderr, "the editor's call did not return: %s\n", why.c_str());
            TerminateProcess(program_->Handle(), 1);
        }
        return reply_.get();
    }

private:
    std::future<Reply> reply_;
    std::unique_ptr<ProgramProcess> program_;
    HWND window_ = nullptr;
};

// The same editor's documents folder and registry for both calls.
class EditorSite {
public:
    explicit EditorSite(const std::string& folder)
        : own_(folder), versionCheck_("Startup", "FourteenDayUpdate", REG_DWORD, &kNever, sizeof kNever),
          specialsCheck_("Startup", "SpecialUpdate", REG_DWORD, &kNever, sizeof kNever), module_(own_.Root())
    {
    }
    std::string Ready() const
    {
        const std::string ready = own_.Ready();
        if (!ready.empty())
            return ready;
        return module_.Registered() ? "" : "Tw3Interface.dll did not register";
    }
    const std::string& Root() const { return own_.Root(); }
    const std::string& Site() const { return own_.Site(); }
    // The site's folder without its backslash, as an editor names its document's folder.
    std::string DocFolder() const { return own_.Site().substr(0, own_.Site().size() - 1); }

private:
    static constexpr DWORD kNever = 0;
    SiteProgramRoot own_;
    RegistryValue versionCheck_, specialsCheck_;
    RegisteredModule module_;
};

constexpr short kButtonType = 0;
constexpr short kNoGraphicType = -1;

}  // namespace

TEST(EditorRoundTrip, SingleGraphicInsertedThenEdited)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    EditorSite editor("e2e-editor-graphic-root");
    ASSERT_EQ("", editor.Ready());
    const std::string site = editor.Site();

    // InsertNew: a new button, saved for the editor as "Home Page".
    Reply inserted;
    {
        EditorCall call(Request::kInsertNew, editor.DocFolder(), kButtonType);
        ASSERT_EQ("", call.Attach());
        // Closed before anything was handed back: the program asks first, and No keeps it open.
        PostMessageA(call.Window(), WM_CLOSE, 0, 0);
        HWND box = nullptr;
        ASSERT_TRUE(WaitUntil(call.Program().Handle(), call.Window(), [&] {
            box = FindWindowOf(call.Program().Id(), [](HWND w) {
                return !(GetWindowLongA(w, GWL_STYLE) & WS_CHILD) && GetDlgItem(w, IDC_MSGBOX_TEXT) != nullptr &&
                       !ItemText(w, IDC_MSGBOX_TEXT).empty();
            });
            return box != nullptr;
        }, 30)) << "the program closed (or stayed) without asking";
        EXPECT_NE(std::string::npos, ItemText(box, IDC_MSGBOX_TEXT).find("HTML editor")) << ItemText(box, IDC_MSGBOX_TEXT);
        PressButton(box, IDC_MSGBOX_BUTTON2);
        ASSERT_TRUE(WaitUntil(call.Program().Handle(), call.Window(), [&] { return !IsWindow(box); }, 30));
        ASSERT_TRUE(IsWindow(call.Window())) << "No closed the program";
        const std::string saved = ShowOutputAndSave(call.Program(), call.Window());
        const std::string done = saved.empty() ? SaveAndExit(call.Program(), call.Window(), "Home Page", false) : saved;
        inserted = call.Finish();
        ASSERT_EQ("", done);
    }
    ASSERT_EQ("", inserted.error);
    EXPECT_EQ(-1, inserted.answer);
    EXPECT_EQ("'Default (Project)\\Home Page.qtw'", inserted.snippet);
    EXPECT_EQ("\"<img src=\"Home%20Page.gif\" editor=\"barwright\" border=\"0\">\"", inserted.preview);
    EXPECT_EQ(inserted.preview, inserted.live);
    ASSERT_TRUE(Exists(site + "Home Page.gif"));
    const std::string imageBefore = ReadText(site + "Home Page.gif");
    const std::string style = editor.Root() + "TWTemplates\\Default (Project)\\Home Page.qtw";

    // Edit with that SnippetID: the style opens, its text changes, and the output page's Save
    // Graphic saves over the same files at once and hands the graphic back.
    Reply edited;
    {
        EditorCall call(Request::kEdit, editor.DocFolder(), kNoGraphicType, inserted.snippet);
        ASSERT_EQ("", call.Attach());
        PressKey(call.Window(), VK_F4);
        HWND text = WaitForPanel(call.Program(), call.Window(), IDC_TEXT_EDIT, IDC_TEXT_FONT_LIST);
        ASSERT_TRUE(text) << "no text page";
        HWND edit = GetDlgItem(text, IDC_TEXT_EDIT);
        Ask(edit, EM_SETSEL, 0, -1);
        Ask(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("Welcome Home"));
        const std::string saved = ShowOutputAndSave(call.Program(), call.Window());
        const std::string done = saved.empty() ? WaitForSaveAndExit(call.Program(), call.Window()) : saved;
        edited = call.Finish();
        ASSERT_EQ("", done);
    }
    ASSERT_EQ("", edited.error);
    EXPECT_EQ(-1, edited.answer);
    EXPECT_EQ(inserted.snippet, edited.snippet);
    EXPECT_EQ(inserted.preview, edited.preview);
    EXPECT_EQ(edited.preview, edited.live);
    EXPECT_NE(imageBefore, ReadText(site + "Home Page.gif")) << "the image was not saved again";
    EXPECT_NE(std::string::npos, ReadText(style).find("Text : Welcome Home")) << ReadText(style);
}

TEST(EditorRoundTrip, NavigationBarInsertedThenEdited)
{
    ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
    EditorSite editor("e2e-editor-bar-root");
    ASSERT_EQ("", editor.Ready());
    const std::string site = editor.Site();

    // InsertNew from the start page: the "Navigation bar" card, saved as "Main Nav".
    Reply inserted;
    {
        EditorCall call(Request::kInsertNew, editor.DocFolder(), kNoGraphicType);
        ASSERT_EQ("", call.Attach());
        ASSERT_EQ("", OpenNewNavigationBar(call.Program().Handle(), call.Window()));
        const std::string saved = ShowOutputAndSave(call.Program(), call.Window());
        const std::string done = saved.empty() ? SaveAndExit(call.Program(), call.Window(), "Main Nav", true) : saved;
        inserted = call.Finish();
        ASSERT_EQ("", done);
    }
    ASSERT_EQ("", inserted.error);
    EXPECT_EQ(-1, inserted.answer);
    // The snippet names the bar's "_off" state file, which an Edit opens the bar from.
    EXPECT_EQ("'Default (Project)\\Main Nav_off.qtw'", inserted.snippet);
    EXPECT_EQ("\"<img src=\"Main%20Nav.gif\" editor=\"barwright\" border=\"0\">\"", inserted.preview);
    EXPECT_NE(std::string::npos, inserted.live.find("src=\"main_nav.js\"")) << inserted.live;
    EXPECT_NE(std::string::npos, inserted.live.find("<noscript><img src=\"Main%20Nav.gif\"")) << inserted.live;
    ASSERT_TRUE(Exists(site + "main_nav.js"));

    // Edit: the first button's text changes to one with letters beyond ASCII.
    const std::string text = "R\xF6ggenbr\xF6" "d";
    Reply edited;
    {
        EditorCall call(Request::kEdit, editor.DocFolder(), kNoGraphicType, inserted.snippet);
        ASSERT_EQ("", call.Attach());
        HWND tree = ShowNavBarGrid(call.Program(), call.Window());
        ASSERT_TRUE(tree) << "F8 showed no grid of the bar";
        GridDriver grid(call.Program(), call.Window(), tree);
        ASSERT_TRUE(grid.Edit(GridChild(tree, nullptr, 0), 0, text.c_str()));
        const std::string saved = ShowOutputAndSave(call.Program(), call.Window());
        const std::string done = saved.empty() ? WaitForSaveAndExit(call.Program(), call.Window()) : saved;
        edited = call.Finish();
        ASSERT_EQ("", done);
    }
    ASSERT_EQ("", edited.error);
    EXPECT_EQ(-1, edited.answer);
    EXPECT_EQ(inserted.snippet, edited.snippet);
    EXPECT_EQ(inserted.live, edited.live);
    // The script carries the text as escapes, the same on a page of any charset.
    const std::string script = ReadText(site + "main_nav.js");
    EXPECT_NE(std::string::npos, script.find("R\\u00F6ggenbr\\u00F6d")) << script;
    EXPECT_NE(std::string::npos,
              ReadText(editor.Root() + "TWTemplates\\Default (Project)\\Main Nav_off.qtw").find(text));

    // The editor's pages with the live HTML put in, one in UTF-8 and one in windows-1252, for the
    // browser test: the button's text reads the same on both.
    const std::string snippet = edited.live.size() > 1 ? edited.live.substr(1, edited.live.size() - 2) : "";
    const struct {
        const char *file, *charset, *greeting;
    } pages[] = {{"editor-utf8.html", "utf-8", "Gr\xC3\xBC\xC3\x9F" "e"}, {"editor-1252.html", "windows-1252", "Gr\xFC\xDF" "e"}};
    for (const auto& page : pages)
        std::ofstream(site + page.file, std::ios::binary)
            << "<!DOCTYPE html>\r\n<html><head><meta charset=\"" << page.charset << "\"><title>Editor</title></head>\r\n"
            << "<body><p>" << page.greeting << "</p>\r\n" << snippet << "\r\n</body></html>\r\n";
    EXPECT_EQ("", CopyFolder(site, "saved-editor-site"));
}
