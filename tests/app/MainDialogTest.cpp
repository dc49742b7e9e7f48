// The real main dialog under Xvfb: a file opened by another process through WM_COPYDATA, keys
// before the focus window, graphic-menu commands and the system commands.
#include "app/services/AppCommandLineInfo.h"
#include "app/services/Errors.h"
#include "app/services/ExportPaths.h"
#include "app/services/TempFolder.h"
#include "app/shell/MainDialogCommands.h"
#include "app/shell/PageFiles.h"
#include "app/Resource.h"
#include "document/Options.h"
#include "navbar/NavBarHTML.h"
#include "util/ReplacingWriter.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/app/MessageBoxCloser.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

namespace {

class MainDialog : public MainDialogFixture {
protected:
    MainDialog() : MainDialogFixture({{BW_SERVER_PATH, BW_ENGINE_PATH}, BW_ROOT_PATH, 700, 500}) {}

    BOOL Translate(UINT message, WPARAM key, LPARAM lParam = 0)
    {
        MSG msg = {dlg->m_hWnd, message, key, lParam};
        return dlg->PreTranslateMessage(&msg);
    }

    UINT DefaultSizeState()
    {
        return ::GetMenuState(::GetSystemMenu(dlg->m_hWnd, FALSE), IDM_DEFAULT_SIZE, MF_BYCOMMAND) & MF_GRAYED;
    }
};

// The start looks for every page document a page loads by name before any page is made: the
// list it checks is every ".web" file of the program root, so a page document added to the root
// is checked too, and one it names is there.
TEST(PageFiles, TheStartChecksEveryPageDocumentOfTheRoot)
{
    namespace fs = std::filesystem;
    const std::string root = WinePath(BW_ROOT_PATH);
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)std::tolower(c); });
        return text;
    };
    std::set<std::string> inRoot, listed;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(root + "SysResources", error))
        if (entry.is_regular_file(error) && lower(entry.path().extension().string()) == ".web")
            inRoot.insert(lower(fs::relative(entry.path(), root, error).string()));
    ASSERT_FALSE(inRoot.empty()) << root;
    for (const CString& file : ProgramPageFiles())
        EXPECT_TRUE(listed.insert(lower(file.GetString())).second) << "listed twice: " << file.GetString();
    EXPECT_EQ(listed, inRoot);
    EXPECT_TRUE(MissingPageFiles(root.c_str()).empty());
    EXPECT_EQ(MissingPageFiles("C:\\no such root\\").size(), listed.size());
}

TEST_F(MainDialog, AnotherProcessOpensAStyleFile)
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    const std::string style = std::string(temp) + "bwcopydata.qtw";
    std::ofstream(style, std::ios::binary) << "Barwright\r\nVersion : 1.2\r\nGraphicType : 3\r\n";

    // A request without text changes nothing.
    COPYDATASTRUCT empty = {0, 0, nullptr};
    EXPECT_TRUE(::SendMessageA(dlg->m_hWnd, WM_COPYDATA, 0, (LPARAM)&empty));
    EXPECT_EQ(dlg->m_options->GetGraphicType(), 0);

    COPYDATASTRUCT request = {0, (DWORD)style.size() + 1, (void*)style.c_str()};
    EXPECT_TRUE(::SendMessageA(dlg->m_hWnd, WM_COPYDATA, 0, (LPARAM)&request));
    const std::string working = std::string(app.GetTempFolderPath()) + "~ast3.qtw";
    EXPECT_NE(::GetFileAttributesA(working.c_str()), INVALID_FILE_ATTRIBUTES) << working;
    EXPECT_EQ(dlg->m_options->GetGraphicType(), 3);
    EXPECT_TRUE(top->IsMainManagerActive());  // "type" moved to the editing pages
    EXPECT_EQ(top->GetLastKind(), 7);          // then F3, as if typed
    ::DeleteFileA(style.c_str());
    ::DeleteFileA(working.c_str());
}

TEST_F(MainDialog, AnImageOpensThroughTheStyleFileThatMadeIt)
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "bwimage";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string image = folder + "\\Badge2.gif", style = folder + "\\Badge.qtw";
    std::ofstream(image, std::ios::binary) << "GIF89a";
    std::ofstream(style, std::ios::binary) << "Barwright\r\nVersion : 1.2\r\nGraphicType : 4\r\n";

    COPYDATASTRUCT request = {0, (DWORD)image.size() + 1, (void*)image.c_str()};
    EXPECT_TRUE(::SendMessageA(dlg->m_hWnd, WM_COPYDATA, 0, (LPARAM)&request));
    const std::string working = std::string(app.GetTempFolderPath()) + "~ast4.qtw";
    EXPECT_NE(::GetFileAttributesA(working.c_str()), INVALID_FILE_ATTRIBUTES) << working;
    EXPECT_EQ(dlg->m_options->GetGraphicType(), 4);
    EXPECT_TRUE(top->IsMainManagerActive());
    for (const std::string& path : {image, style, working})
        ::DeleteFileA(path.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

TEST_F(MainDialog, KeysAndMenuCommandsReachThePages)
{
    EXPECT_TRUE(Translate(WM_SYSKEYDOWN, 'M'));
    EXPECT_EQ(top->GetLastKind(), 7);
    EXPECT_TRUE(Translate(WM_KEYDOWN, 0x7C));  // swallowed
    Translate(WM_KEYDOWN, VK_CONTROL);
    EXPECT_EQ(dlg->m_controlDown, 1);
    Translate(WM_KEYUP, VK_CONTROL);
    EXPECT_EQ(dlg->m_controlDown, 0);

    const struct {
        UINT id;
        int kind;
    } cases[] = {{ID_GRAPHIC_COPY_FILE_NAME, 9}, {ID_GRAPHIC_CREATE_STYLE, 18}};
    for (const auto& c : cases) {
        ::SendMessageA(dlg->m_hWnd, WM_COMMAND, c.id, 0);
        EXPECT_EQ(top->GetLastKind(), c.kind) << c.id;
    }
}

TEST_F(MainDialog, DefaultSizeOnlyWhileNormal)
{
    ::SendMessageA(dlg->m_hWnd, WM_SYSCOMMAND, IDM_DEFAULT_SIZE, 0);
    RECT rect;
    ::GetWindowRect(dlg->m_hWnd, &rect);
    EXPECT_EQ(rect.right - rect.left, 800);
    EXPECT_EQ(rect.bottom - rect.top, 600);

    ::SendMessageA(dlg->m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(DefaultSizeState());
    ::GetWindowRect(dlg->m_hWnd, &rect);
    const int maximisedWidth = rect.right - rect.left;
    ::SendMessageA(dlg->m_hWnd, WM_SYSCOMMAND, IDM_DEFAULT_SIZE, 0);
    ::GetWindowRect(dlg->m_hWnd, &rect);
    EXPECT_EQ(rect.right - rect.left, maximisedWidth);

    ::SendMessageA(dlg->m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(DefaultSizeState());
}

TEST_F(MainDialog, SavingReusesTheSizeEstimateOrSaysWhyNot)
{
    dlg->m_options->SetExportType(0);
    const std::string estimate = std::string(GetTempExportPath());
    EXPECT_EQ(estimate, std::string(app.GetTempFolderPath()) + "temptwg.gif");
    std::ofstream(estimate, std::ios::binary) << "GIF89a estimate";
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    const std::string target = std::string(temp) + "bwsaved.gif";

    EXPECT_TRUE(SaveGraphicAs(target.c_str(), true));
    std::ifstream saved(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()), "GIF89a estimate");
    saved.close();

    // A file that cannot be replaced is reported, not passed over, and the message says what
    // happened to it: a file held open elsewhere is not "read only".
    HANDLE held = ::CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    {
        CMessageBoxCloser closer(1);
        EXPECT_FALSE(SaveGraphicAs(target.c_str(), true));
        ASSERT_EQ(CMessageBoxCloser::Texts().size(), 1u);
        EXPECT_NE(CMessageBoxCloser::Texts()[0].find("bwsaved.gif could not take the place of the file"), std::string::npos)
            << CMessageBoxCloser::Texts()[0];
    }
    ::CloseHandle(held);
    ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
    {
        CMessageBoxCloser closer(1);
        EXPECT_FALSE(SaveGraphicAs(target.c_str(), true));
        ASSERT_EQ(CMessageBoxCloser::Texts().size(), 1u);
        EXPECT_NE(CMessageBoxCloser::Texts()[0].find("bwsaved.gif is read only and was not replaced."), std::string::npos)
            << CMessageBoxCloser::Texts()[0];
    }
    // A folder that is not there is named as the reason, beside the file.
    {
        CMessageBoxCloser closer(1);
        const std::string lost = std::string(temp) + "bw_no_such_folder\\bwsaved.gif";
        EXPECT_FALSE(SaveGraphicAs(lost.c_str(), true));
        ASSERT_EQ(CMessageBoxCloser::Texts().size(), 1u);
        EXPECT_NE(CMessageBoxCloser::Texts()[0].find("bw_no_such_folder does not exist)"), std::string::npos)
            << CMessageBoxCloser::Texts()[0];
    }
    // A save into a project tells it in its own message, with the files it kept: given a place
    // for the failure, no box shows here.
    {
        CMessageBoxCloser closer(1);
        SaveFileFailure failure;
        EXPECT_FALSE(SaveGraphicAs(target.c_str(), true, &failure));
        EXPECT_TRUE(CMessageBoxCloser::Texts().empty());
        EXPECT_EQ(FileSystem::kMsgReadOnlyKept, failure.message);
        EXPECT_STREQ(target.c_str(), failure.path.GetString());
    }
    ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ifstream kept(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "GIF89a estimate");
    kept.close();
    ::DeleteFileA(target.c_str());
    ::DeleteFileA(estimate.c_str());
}

// Started by an HTML editor that still waits: every close asks, whatever boxes were shown
// before, and a working copy that cannot be written at close is said, naming the file.
TEST_F(MainDialog, EditorModeCloseAsksEveryTimeAndSaysAFailedWorkingCopy)
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    const std::string result = std::string(temp) + "bwresult.txt";
    std::ofstream(result, std::ios::binary).close();  // made empty by the editor
    HWND editor = ::CreateWindowA("STATIC", "editor", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(editor);
    auto* line = new CAppCommandLineInfo;
    line->m_hWndGiven = 1;
    line->m_editorWindow = editor;
    line->m_resultPath = result.c_str();
    app.m_commandLine = line;
    auto quitPosted = [] {
        MSG msg;
        return ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    };

    // A box already shown in this session (a Cancel to a delete, a No to this very question):
    // the question still comes, and No keeps the program running.
    for (int round = 0; round < 2; ++round) {
        g_MessageShown = 1;
        CMessageBoxCloser closer(2);
        ::SendMessageA(dlg->m_hWnd, WM_CLOSE, 0, 0);
        ASSERT_EQ(CMessageBoxCloser::Texts().size(), 1u) << round;
        EXPECT_NE(CMessageBoxCloser::Texts()[0].find("HTML editor"), std::string::npos) << CMessageBoxCloser::Texts()[0];
        EXPECT_FALSE(quitPosted()) << round;
    }

    // The graphic being edited has a working copy that cannot be written (a folder stands in
    // its place): the close goes on and says which file was not written.
    dlg->m_options->SetGraphicType(3);
    dlg->m_options->SetKiqFileName("Plain.kiq");
    const std::string name = std::string(GetTempStyleFileName(dlg->m_options->GetGraphicType(), true));
    const std::string working = std::string(app.GetTempFolderPath()) + name;
    ::DeleteFileA(working.c_str());
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directories(working, error)) << working;
    g_MessageShown = 0;
    {
        CMessageBoxCloser closer(1);
        ::SendMessageA(dlg->m_hWnd, WM_CLOSE, 0, 0);
        ASSERT_EQ(CMessageBoxCloser::Texts().size(), 2u);
        EXPECT_NE(CMessageBoxCloser::Texts()[1].find(name), std::string::npos) << CMessageBoxCloser::Texts()[1];
        EXPECT_TRUE(quitPosted());
    }
    app.m_commandLine = nullptr;
    delete line;
    ::DestroyWindow(editor);
    ::RemoveDirectoryA(working.c_str());
    ::DeleteFileA(result.c_str());
}

}  // namespace
