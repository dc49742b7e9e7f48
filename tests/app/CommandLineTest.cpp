// The command line: switches as a table, then the normalisation of file and folder arguments.
#include "app/services/AppCommandLineInfo.h"
#include "app/services/ColourNames.h"
#include "app/services/Errors.h"
#include "util/AppUtilServices.h"
#include "gallery/StyleFileFinder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Hands the arguments on as the framework does: a leading '/' or '-' makes a switch.
void Parse(CAppCommandLineInfo& info, const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const char* text = args[i].c_str();
        const BOOL isSwitch = text[0] == '/' || text[0] == '-';
        info.ParseParam(isSwitch ? text + 1 : text, isSwitch, i + 1 == args.size());
    }
}

std::string TempDir()
{
    char path[MAX_PATH];
    ::GetTempPathA(MAX_PATH, path);
    std::string dir = std::string(path) + "bw_cmdline";
    ::CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

void Touch(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("x", f);
    std::fclose(f);
}

BOOL FakeImageSize(const CString&, int* width, int* height)
{
    *width = 500;
    *height = 300;
    return TRUE;
}

}  // namespace

TEST(CommandLine, Switches)
{
    struct Case {
        std::vector<std::string> args;
        std::function<void(const CAppCommandLineInfo&)> check;
    };
    const Case cases[] = {
        {{"/HWND:123"}, [](auto& i) { EXPECT_EQ(i.m_editorWindow, (HWND)123); EXPECT_EQ(i.m_hWndGiven, 1); }},
        {{"-hwnd:0"}, [](auto& i) { EXPECT_EQ(i.m_hWndGiven, 1); }},
        {{"/bgcolour:#ff8000"}, [](auto& i) { EXPECT_EQ(i.m_backgroundColour, 0x000080FFu); EXPECT_EQ(i.m_backgroundGiven, 1); }},
        {{"/bgcolour:FF8000"}, [](auto& i) { EXPECT_EQ(i.m_backgroundColour, 0x000080FFu); }},
        {{"/BGCOLOUR:Navy"}, [](auto& i) { EXPECT_EQ(i.m_backgroundColour, 0x00800000u); }},
        {{"/bgcolour:NoColor"}, [](auto& i) { EXPECT_EQ(i.m_backgroundColour, 0xFFFFFFu); EXPECT_EQ(i.m_backgroundGiven, 0); }},
        {{"/bgcolour:nosuchname"}, [](auto& i) { EXPECT_EQ(i.m_backgroundColour, 0xFFFFFFu); EXPECT_EQ(i.m_backgroundGiven, 1); }},
        {{"/gfxtype:7", "/update", "/snippetid:s1", "/result:C:\\r.txt", "/docpath:C:\\site"},
         [](auto& i) {
             EXPECT_EQ(i.m_graphicType, 7);
             EXPECT_EQ(i.m_update, 1);
             EXPECT_STREQ(i.m_snippetId, "s1");
             EXPECT_STREQ(i.GetResultPath(), "C:\\r.txt");
             EXPECT_STREQ(i.GetDocPath(), "C:\\site");
         }},
        {{"/editor:quor bar wright frontpage add-in"}, [](auto& i) { EXPECT_EQ(i.m_editorKind, 1); }},
        {{"/editor:Quor Barwright Dreamweaver Extension", "/editor:Other"}, [](auto& i) { EXPECT_EQ(i.m_editorKind, 2); }},
        {{"first.gif", "second.gif", "/unknown:x", "/other"},
         [](auto& i) { EXPECT_STREQ(i.m_strFileName, "first.gif"); EXPECT_EQ(i.m_graphicType, 11); }},
        {{"/thumbnail:title=|A &amp; B|width=\"40\"height=|30|"},
         [](auto& i) {
             EXPECT_EQ(i.m_thumbnail, 1);
             EXPECT_EQ(i.m_graphicType, 12);
             EXPECT_STREQ(i.GetThumbnailTitle(), "A & B");
             EXPECT_EQ(i.m_width, 40);
             EXPECT_EQ(i.m_height, 30);
         }},
        // A key at the very end, or without its closing delimiter, is ignored.
        {{"/thumbnail:TITLE=#Keep Case#width="}, [](auto& i) { EXPECT_STREQ(i.m_title, "Keep Case"); EXPECT_EQ(i.m_width, 0); }},
        {{"/thumbnail:width=|12"}, [](auto& i) { EXPECT_EQ(i.m_width, 0); }},
    };
    for (const Case& c : cases) {
        CAppCommandLineInfo info;
        Parse(info, c.args);
        SCOPED_TRACE(c.args[0]);
        c.check(info);
    }
}

TEST(CommandLine, ColourNames)
{
    CMapStringToString map;
    BuildColourNameMap(map);
    EXPECT_EQ(map.GetCount(), 140);
    EXPECT_STREQ(LookupColourName("AliceBlue"), "F0F8FF");
    EXPECT_STREQ(LookupColourName("black"), "000000");
    EXPECT_STREQ(LookupColourName("yellowgreen"), "9ACD32");
    EXPECT_STREQ(LookupColourName("notacolour"), "FFFFFF");
}

TEST(CommandLine, ThumbnailWithoutSizeTakesAFifthOfTheImage)
{
    const std::string image = TempDir() + "\\photo.jpg";
    Touch(image);
    CAppCommandLineInfo::SetImageSizeReader(FakeImageSize);
    CAppCommandLineInfo before, after;
    Parse(before, {image, "/thumbnail:title=|x|"});
    Parse(after, {"/thumbnail:title=|x|", image});
    CAppCommandLineInfo::SetImageSizeReader(nullptr);
    for (const CAppCommandLineInfo* info : {&before, &after}) {
        EXPECT_EQ(info->m_width, 100);
        EXPECT_EQ(info->m_height, 60);
    }
    ::DeleteFileA(image.c_str());
}

TEST(CommandLine, NormaliseStyleFilesFoldersAndDocPaths)
{
    const std::string dir = TempDir();
    Touch(dir + "\\Home_over.qtw");
    Touch(dir + "\\_x.qtw");
    Touch(dir + "\\page.htm");
    struct Case {
        std::vector<std::string> args;
        int answer;
        const char* title;
        const char* base;
        int folderGiven;
        const char* folder;
        const char* docPath;
    } cases[] = {
        {{dir + "\\Home_over.qtw"}, 1, "Home_over", "Home", 0, "", ""},
        {{dir + "\\_x.qtw"}, 1, "_x", "_x", 0, "", ""},
        {{"file:" + dir + "/Home_over.qtw"}, 1, "Home_over", "Home", 0, "", ""},
        {{dir}, 1, "", "", 1, dir.c_str(), ""},
        {{"/docpath:" + dir}, 1, "", "", 1, dir.c_str(), dir.c_str()},
        {{"/docpath:" + dir + "\\page.htm"}, 1, "", "", 0, "", ""},
        {{"/docpath:http://example.com/site"}, 1, "", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        CAppCommandLineInfo info;
        Parse(info, c.args);
        EXPECT_EQ(info.Normalise(), c.answer);
        EXPECT_STREQ(info.GetFileTitle(), c.title);
        EXPECT_STREQ(info.m_styleBaseName, c.base);
        EXPECT_EQ(info.m_folderGiven, c.folderGiven);
        EXPECT_STREQ(info.GetFileFolder(), c.folder);
        EXPECT_STREQ(info.GetDocPath(), c.docPath);
        if (*c.title) {
            EXPECT_EQ(info.m_openStyle, 1);
            EXPECT_STREQ(info.GetStyleFilePath(), (dir + "\\" + c.title + ".qtw").c_str());
            EXPECT_EQ(info.GetStartupAction(), CAppCommandLineInfo::kOpenStyle);
        }
    }
    for (const char* name : {"\\Home_over.qtw", "\\_x.qtw", "\\page.htm"})
        ::DeleteFileA((dir + name).c_str());
}

TEST(CommandLine, StartupActions)
{
    struct Case {
        std::vector<std::string> args;
        CAppCommandLineInfo::StartupAction action;
    } cases[] = {
        {{}, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:3"}, CAppCommandLineInfo::kNewGraphic},
        {{"/gfxtype:12"}, CAppCommandLineInfo::kNewPhoto},
        {{"/gfxtype:12", TempDir()}, CAppCommandLineInfo::kNewPhoto},
        {{"/gfxtype:0"}, CAppCommandLineInfo::kNewGraphic},
        // A number that is no graphic type starts no graphic named after it.
        {{"/gfxtype:32767"}, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:13"}, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:-5"}, CAppCommandLineInfo::kStartPage},
    };
    for (const Case& c : cases) {
        CAppCommandLineInfo info;
        Parse(info, c.args);
        EXPECT_EQ(info.GetStartupAction(), c.action);
    }
}

// A graphic type that is no kind of graphic (out of range, or no number: atoi would have made a
// word kind 0) starts no graphic, and the start says so in words naming what was given; every kind
// and -1 (none asked for) is taken without a word.
TEST(CommandLine, AGraphicTypeThatIsNoKindOfGraphicIsRefusedInWords)
{
    g_MessageBoxUp = 1;  // (the text is kept as the pending error; no box while one counts as up)
    struct Case {
        std::vector<std::string> args;
        const char* named;  // null: taken
        int type;
        CAppCommandLineInfo::StartupAction action;
    } const cases[] = {
        {{"/gfxtype:32767"}, "32767", 11, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:13"}, "13", 11, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:-2"}, "-2", 11, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:4294967299"}, "4294967299", 11, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:photo"}, "photo", 11, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:3x"}, "3x", 11, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:"}, "(none given)", 11, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:3", "/gfxtype:99"}, "99", 11, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:0"}, nullptr, 0, CAppCommandLineInfo::kNewGraphic},
        {{"/gfxtype:12"}, nullptr, 12, CAppCommandLineInfo::kNewPhoto},
        {{"/gfxtype:-1"}, nullptr, -1, CAppCommandLineInfo::kStartPage},
        {{"/gfxtype:99", "/gfxtype:7"}, nullptr, 7, CAppCommandLineInfo::kNewGraphic},
    };
    for (const Case& c : cases) {
        const std::string name = c.args.back();
        ClearError();
        CAppCommandLineInfo info;
        Parse(info, c.args);
        info.Normalise();
        EXPECT_EQ(info.m_graphicType, c.type) << name;
        EXPECT_EQ(info.GetStartupAction(), c.action) << name;
        if (c.named)
            EXPECT_EQ(std::string(g_ErrorText).rfind("The command line asks for graphic type " + std::string(c.named) +
                                                         ", which is no kind of graphic",
                                                     0),
                      0u)
                << name << ": " << g_ErrorText;
        else
            EXPECT_STREQ(g_ErrorText, "") << name;
    }
    g_MessageBoxUp = 0;
    ClearError();
}

// A picture beside the style file that made it, in a project or in any folder named by its full
// path outside the program root: the program opens the style.
TEST(CommandLine, APictureOpensItsStyleFile)
{
    // A program root and template library elsewhere, as in the installed program.
    struct Installed : CAppUtilServices {
        CString GetRootPath() override { return "C:\\Program Files\\Barwright\\"; }
        CString GetTemplatesFolder() override { return "C:\\Program Files\\Barwright\\TWTemplates\\"; }
        int InformWarningWithPath(UINT, const char*, UINT, UINT, UINT, UINT, int, int) override { return 1; }
    } installed;
    SetAppUtilServices(&installed);
    for (const char* folder : {"\\Site (Project)", "\\Plain site"}) {
        SCOPED_TRACE(folder);
        const std::string project = TempDir() + folder;
        ::CreateDirectoryA(project.c_str(), nullptr);
        Touch(project + "\\Shop2.gif");
        Touch(project + "\\Shop.qtw");
        const CAppCommandLineInfo::StyleFileFinder previous = CAppCommandLineInfo::GetStyleFileFinder();
        CAppCommandLineInfo::SetStyleFileFinder(FindStyleFileFor);
        CAppCommandLineInfo info;
        Parse(info, {project + "\\Shop2.gif"});
        EXPECT_EQ(info.Normalise(), 1);
        CAppCommandLineInfo::SetStyleFileFinder(previous);
        EXPECT_EQ(info.m_openStyle, 1);
        EXPECT_STREQ(info.GetFileTitle(), "Shop");
        const CString styleFile = info.GetStyleFilePath();  // in the folder as the argument spelt it
        EXPECT_EQ(styleFile.CompareNoCase((project + "\\Shop.qtw").c_str()), 0) << (const char*)styleFile;
        for (const char* name : {"\\Shop2.gif", "\\Shop.qtw"})
            ::DeleteFileA((project + name).c_str());
        ::RemoveDirectoryA(project.c_str());
    }
    SetAppUtilServices(nullptr);
}

// An HTML editor's Edit passes back the snippet it got: "<project folder>\<style file>". The
// style found in the library keeps the folder as it is spelt, so the snippet of the next save
// names it the same; the style's export path then gives the save its folder and name.
TEST(CommandLine, AnEditorsSnippetOpensItsStyleAsSpelt)
{
    const std::string library = TempDir() + "\\Lib";
    struct Library : CAppUtilServices {
        explicit Library(const std::string& folder) : templates((folder + "\\").c_str()) {}
        CString GetRootPath() override { return "C:\\Program Files\\Barwright\\"; }
        CString GetTemplatesFolder() override { return templates; }
        int InformWarningWithPath(UINT, const char*, UINT, UINT, UINT, UINT, int, int) override { return 1; }
        CString templates;
    } installed(library);
    SetAppUtilServices(&installed);
    const std::string project = library + "\\My Site (Project)";
    ::CreateDirectoryA(library.c_str(), nullptr);
    ::CreateDirectoryA(project.c_str(), nullptr);
    Touch(project + "\\Main Nav_off.qtw");
    const CAppCommandLineInfo::StyleFileFinder previous = CAppCommandLineInfo::GetStyleFileFinder();
    CAppCommandLineInfo::SetStyleFileFinder(FindStyleFileFor);

    CAppCommandLineInfo info;
    Parse(info, {"/hwnd:12", "My Site (Project)\\Main Nav_off.qtw", "/result:C:\\r.tmp"});
    EXPECT_EQ(info.Normalise(), 1);
    CAppCommandLineInfo::SetStyleFileFinder(previous);
    EXPECT_EQ(info.m_openStyle, 1);
    EXPECT_STREQ(info.m_fileDir, project.c_str());
    EXPECT_STREQ(info.GetFileTitle(), "Main Nav_off");
    EXPECT_STREQ(info.m_styleBaseName, "Main Nav");

    // The first export path read decides; a folder or name already given stays.
    info.TakeExportPath("C:\\Sites\\My Shop\\Main Nav.gif");
    info.TakeExportPath("C:\\Elsewhere\\Other.gif");
    EXPECT_STREQ(info.GetFileFolder(), "C:\\Sites\\My Shop");
    EXPECT_EQ(info.m_folderGiven, 1);
    EXPECT_STREQ(info.GetFileBaseName(), "Main Nav");
    CAppCommandLineInfo plain;
    plain.TakeExportPath("C:\\Sites\\x.gif");
    EXPECT_STREQ(plain.GetFileFolder(), "");

    ::DeleteFileA((project + "\\Main Nav_off.qtw").c_str());
    ::RemoveDirectoryA(project.c_str());
    ::RemoveDirectoryA(library.c_str());
    SetAppUtilServices(nullptr);
}

// A picture that no style file made: the warning names the file the argument named. A full path
// (a drive, a share, with blanks as a quoted argument arrives) is named as given, never joined
// onto the template library; only a bare name is the library's.
TEST(CommandLine, TheMissingStyleWarningNamesTheFileGiven)
{
    struct Installed : CAppUtilServices {
        CString GetRootPath() override { return "C:\\Program Files\\Barwright\\"; }
        CString GetTemplatesFolder() override { return "C:\\Program Files\\Barwright\\TWTemplates\\"; }
    } installed;
    SetAppUtilServices(&installed);
    const std::string spaced = TempDir() + "\\My Photos";
    ::CreateDirectoryA(spaced.c_str(), nullptr);
    Touch(spaced + "\\photo 74.png");
    const std::string drive = TempDir() + "\\photo74.png";
    Touch(drive);
    const CAppCommandLineInfo::StyleFileFinder previous = CAppCommandLineInfo::GetStyleFileFinder();
    CAppCommandLineInfo::SetStyleFileFinder(FindStyleFileFor);
    // The warning's text is kept as the pending error; the box itself is not shown while
    // another counts as up.
    g_MessageBoxUp = 1;
    struct Case {
        std::string arg;
        std::string named;
    } cases[] = {
        {drive, drive},
        {"\\\\server\\share\\photo74.png", "\\\\server\\share\\photo74.png"},
        {"photo74.png", "C:\\Program Files\\Barwright\\TWTemplates\\photo74.png"},
        {spaced + "\\photo 74.png", spaced + "\\photo 74.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        ClearError();
        CAppCommandLineInfo info;
        Parse(info, {c.arg});
        EXPECT_EQ(info.Normalise(), 0);
        EXPECT_EQ(info.m_openStyle, 0);
        // The path as given, so that the user can copy it from the box.
        EXPECT_EQ(std::string(g_ErrorText).rfind("Quor Bar Wright could not find the file " + c.named + ".\n", 0), 0u)
            << g_ErrorText;
    }
    g_MessageBoxUp = 0;
    ClearError();
    CAppCommandLineInfo::SetStyleFileFinder(previous);
    ::DeleteFileA(drive.c_str());
    ::DeleteFileA((spaced + "\\photo 74.png").c_str());
    ::RemoveDirectoryA(spaced.c_str());
    SetAppUtilServices(nullptr);
}
