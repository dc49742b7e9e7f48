/*
 * Checks the path helpers of FileSystem and CFileUtils on plain strings, comparing each result
 * with an exact expected text or truth value. Most tests are tables: one-argument string functions
 * go through a shared loop, while functions with more arguments or a yes/no answer have a local
 * table and loop of their own. Only the last test needs surroundings, a fake services object that
 * supplies the program's folders. The rows together fix the edge cases callers may lean on, such
 * as empty input, doubled separators and letter case.
 */
#include <gtest/gtest.h>

#include "util/FileLayerWatched.h"
#include "util/FileUtils.h"
#include "tests/util/TestSupport.h"

namespace {

struct OneArgCase {
    const char* input;
    const char* expected;
};

// The plain function pointer admits only functions taking and returning a CString in exactly this
// form. EXPECT_EQ doesn't stop the loop, so one bad row still lets the rest run, and the streamed
// name and input tell which row failed.
void ExpectEach(const char* what, CString (*op)(const CString&),
                std::initializer_list<OneArgCase> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(S(op(c.input)), c.expected) << what << "(" << c.input << ")";
}

// The file layer's folder and name of a path, either separator taken, the folder backslashed.
TEST(PathText, TheLayersFolderAndNameOfAPath) {
    // The cut is at the last separator of either kind, so "a/b/" gives the folder "a\b" and an
    // empty name. "name" and "\name" both give an empty folder, so the result can't tell them
    // apart.
    ExpectEach("FolderOf", FileSystem::FolderOf,
               {{"a/b\\c.gif", "a\\b"}, {"a\\b/c.gif", "a\\b"}, {"C:\\a\\b.gif", "C:\\a"}, {"name", ""},
                {"\\name", ""}, {"/x/y", "\\x"}, {"a/b/", "a\\b"}, {"", ""}});
    ExpectEach("NameOf", FileSystem::NameOf,
               {{"a/b\\c.gif", "c.gif"}, {"a\\b/c.gif", "c.gif"}, {"name", "name"}, {"\\name", "name"},
                {"a/b/", ""}, {"", ""}});
}

TEST(PathText, NamesFoldersAndExtensions) {
    // Only the last dot of the last component counts, and the result is lowercased. A dot that
    // starts the name, as in ".profile", starts no extension; RemoveExtension below keeps to the
    // same rule.
    ExpectEach("GetExtension", CFileUtils::GetExtension,
               {{"C:\\x\\button.B.GIF", "gif"}, {".profile", ""}, {"noext", ""},
                {"C:\\my.site\\index", ""}, {"a.", ""}});
    ExpectEach("RemoveExtension", CFileUtils::RemoveExtension,
               {{"a.b.c", "a.b"}, {".profile", ".profile"}, {"C:\\my.site\\index", "C:\\my.site\\index"}});
    ExpectEach("GetFileName", CFileUtils::GetFileName, {{"C:\\a\\b.gif", "b.gif"}, {"b.gif", "b.gif"}});
    // Unlike FolderOf, this keeps the closing backslash, and it hands back "name" and "\name"
    // whole instead of empty.
    ExpectEach("GetFolder", CFileUtils::GetFolder,
               {{"C:\\a\\b\\", "C:\\a\\"}, {"C:\\a\\b.gif", "C:\\a\\"}, {"name", "name"},
                {"\\name", "\\name"}, {"C:\\a", "C:\\"}});
    // Closing backslashes go first, then the last component: "C:\a\b\\" becomes "C:\a\b", then
    // "C:\a".
    ExpectEach("GetParentFolder", CFileUtils::GetParentFolder,
               {{"C:\\a\\b\\\\", "C:\\a"}, {"\\name", "\\name"}, {"name", "name"}});
    ExpectEach("WithBackslash", CFileUtils::WithBackslash,
               {{"", ""}, {"C:\\a", "C:\\a\\"}, {"C:\\a\\", "C:\\a\\"}});
    ExpectEach("RemoveTrailingDigits", CFileUtils::RemoveTrailingDigits,
               {{"button12", "button"}, {"12", ""}, {"b1x", "b1x"}});
    ExpectEach("GetDriveRoot", CFileUtils::GetDriveRoot, {{"c:\\x", "c:\\"}, {"\\\\s\\x", ""}});

    // AddBackslash turns empty text into "\", while WithBackslash above leaves it empty, so the
    // two are not interchangeable.
    CString empty;
    CFileUtils::AddBackslash(empty);
    EXPECT_EQ(S(empty), "\\");
    CString trailing = "C:\\a\\\\\\";
    CFileUtils::RemoveTrailingBackslash(trailing);
    EXPECT_EQ(S(trailing), "C:\\a");
    EXPECT_EQ(S(CFileUtils::MakePath("C:\\a", "b", "gif")), "C:\\a\\b.gif");
    EXPECT_EQ(S(CFileUtils::AddDriveLetter("\\x", 'D')), "D:\\x");
    EXPECT_EQ(S(CFileUtils::AddDriveLetter("C:\\x", 'D')), "C:\\x");
}

TEST(PathText, Predicates) {
    // A leading backslash is enough to be absolute, drive or not, but a drive must be a letter, so
    // "1:\x" is refused. A machine path is a UNC path with no share after the server.
    struct Case {
        const char* path;
        bool absolute, unc, machine;
    } cases[] = {
        {"C:\\x", true, false, false}, {"c:", true, false, false},  {"\\x", true, false, false},
        {"\\\\srv", true, true, true}, {"\\\\srv\\share", true, true, false},
        {"x\\y", false, false, false}, {"", false, false, false},   {"1:\\x", false, false, false},
    };
    for (const auto& c : cases) {
        // The !! reduces any nonzero result to true, so it can be compared with a bool.
        EXPECT_EQ(!!CFileUtils::IsAbsolutePath(c.path), c.absolute) << c.path;
        EXPECT_EQ(!!CFileUtils::IsUNCPath(c.path), c.unc) << c.path;
        EXPECT_EQ(!!CFileUtils::IsNetworkMachinePath(c.path), c.machine) << c.path;
    }
    // Folder, extension, closing digits and letter case are all ignored: "Button3" and "button12"
    // both come down to "button".
    EXPECT_TRUE(CFileUtils::IsSameBaseName("C:\\x\\Button3.gif", "D:\\button12.png"));
    EXPECT_FALSE(CFileUtils::IsSameBaseName("3.gif", "4.gif"));  // both bases empty
    EXPECT_TRUE(CFileUtils::IsSameDrive("c:\\a", "C:\\b"));
    // Two paths without a drive don't count as sharing one.
    EXPECT_FALSE(CFileUtils::IsSameDrive("\\a", "\\b"));
    EXPECT_TRUE(CFileUtils::IsPlaceholderName(""));
    EXPECT_TRUE(CFileUtils::IsPlaceholderName("-_-"));
    EXPECT_FALSE(CFileUtils::IsPlaceholderName("-a"));
    EXPECT_TRUE(CFileUtils::IsProjectFolder("C:\\Web (PROJECT)\\x"));
    EXPECT_FALSE(CFileUtils::IsProjectFolder("C:\\Web (Theme)\\x"));
    EXPECT_TRUE(CFileUtils::IsThemeFolder("C:\\Web (Theme)\\x"));
    EXPECT_EQ(S(CFileUtils::ExtensionForGraphicType(1)), "jpg");
    EXPECT_EQ(S(CFileUtils::ExtensionForGraphicType(4)), "png");
    EXPECT_EQ(S(CFileUtils::ExtensionForGraphicType(2)), "gif");
}

// One file named two ways: either slash, and the case of the ASCII letters alone; any other
// difference, however near either end, is another file.
TEST(PathText, SamePathFoldsSlashesAndLetterCaseOnly) {
    // '[' and '{', '\' and '|', and the bytes C9 and E9 each lie 32 apart like ASCII upper and
    // lower case, so folding by that bit alone would fail these rows. The hex escape ends at 't'
    // because that is no hex digit.
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"C:\\Site\\bar_0_off.gif", "c:/site/BAR_0_OFF.GIF", true},
        {"C:\\Site\\bar_0_off.gif", "C:\\Site\\bar_0_off.gif", true},
        {"", "", true},
        {"C:\\Site\\bar_0_off.gif", "C:\\Site\\bar_0_off.gig", false},  // the last character
        {"C:\\Site\\bar_0_off.gif", "D:\\Site\\bar_0_off.gif", false},  // the first
        {"C:\\Site\\bar_0_on.gif", "C:\\Site\\bar_0_off.gif", false},   // lengths
        {"C:\\Site\\a", "C:\\Site\\a\\", false},
        {"C:\\Site\\[x]", "C:\\Site\\{x}", false},  // (no letters: bytes 32 apart all the same)
        {"C:\\Site\\\xC9t\xE9", "C:\\Site\\\xE9t\xE9", false},  // (not ASCII: as written)
        {"C:\\Site\\a.gif", "C:\\Site|a.gif", false},
    };
    for (const auto& c : cases) {
        // Both orders are tried, because a comparison led by the first path's length could accept
        // "C:\Site\a" against "C:\Site\a\" in one direction only.
        EXPECT_EQ(FileSystem::SamePath(c.a, c.b), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(FileSystem::SamePath(c.b, c.a), c.same) << c.b << " | " << c.a;
    }
}

TEST(PathText, MakeRelativePath) {
    // The base is a folder, with or without a closing backslash. From "C:\site\pages" only
    // "C:\site" is shared, so one ".." leaves "pages" and "img\a.gif" follows. Whole components
    // are compared, which keeps "pagesX" apart from "pages". Another drive, server or share gives
    // empty text, but an empty base returns the path unchanged.
    struct Case {
        const char* path;
        const char* base;
        const char* expected;
    } cases[] = {
        {"C:\\site\\img\\a.gif", "C:\\site\\pages", "..\\img\\a.gif"},
        {"C:\\site\\img\\a.gif", "D:\\site\\pages", ""},
        {"C:\\site\\img\\a.gif", "", "C:\\site\\img\\a.gif"},
        {"c:\\SITE\\a.gif", "C:\\site\\", "a.gif"},
        {"C:\\site\\pagesX\\a.gif", "C:\\site\\pages\\", "..\\pagesX\\a.gif"},
        {"C:\\a.gif", "C:\\x\\y\\z", "..\\..\\..\\a.gif"},
        {"\\\\srv\\share\\img\\a.gif", "\\\\SRV\\share\\pages", "..\\img\\a.gif"},
        {"\\\\srv\\share\\a.gif", "\\\\srv\\other\\pages", ""},
        {"\\\\srv\\share\\a.gif", "\\\\box\\share\\pages", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(CFileUtils::MakeRelativePath(c.path, c.base)), c.expected)
            << c.path << " from " << c.base;
}

TEST(PathText, CollapseDotDot) {
    // Each ".." takes away the component before it: in "C:\a\b\c\..\..\d" first "c" goes, then
    // "b". One with nothing to remove, at the start or right after the drive, stays.
    ExpectEach("CollapseDotDot", CFileUtils::CollapseDotDot,
               {{"C:\\a\\b\\..\\c", "C:\\a\\c"},
                {"C:\\a\\b\\c\\..\\..\\d", "C:\\a\\d"},
                {"..\\x", "..\\x"},
                {"C:\\..\\x", "C:\\..\\x"},
                {"http://host/a/b/../c", "http://host/a/c"},
                // ".." inside a name is no parent reference
                {"C:\\a\\file..txt", "C:\\a\\file..txt"},
                {"C:\\a\\b..\\..\\c", "C:\\a\\c"}});
}

TEST(PathText, UrlsAndFileUrls) {
    ExpectEach("URLToPath", CFileUtils::URLToPath,
               {{"file:///C|/My%20Site/index.html/", "C:\\My Site\\index.html"},
                {"", ""},
                {"file://server/share/a.gif", "\\\\server\\share\\a.gif"},
                {"FILE:///C:/x", "FILE:\\\\\\C:\\x"}});

    // Without a scheme, the text needs at least two dots with something between them and no space,
    // so "a.b.c" passes and "example.com" doesn't. A "file:" address is not a URL here.
    struct Case {
        const char* text;
        bool url, scheme;
    } cases[] = {
        {"www.example.com/", true, false}, {"a.b.c", true, false},     {"example.com", false, false},
        {"ftp:x", true, true},             {"MailTo:me@x", true, true}, {"C:\\x.y.z", false, false},
        {"a.b.c d", false, false},         {"a..b.c", false, false},    {"file:///C:/x", false, false},
        {"www.example.com", true, false},  {"www.example.com:80", true, false},
    };
    for (const auto& c : cases) {
        // Starting from TRUE proves that IsURL clears the flag itself, even when it returns false.
        BOOL scheme = TRUE;
        EXPECT_EQ(!!CFileUtils::IsURL(c.text, &scheme), c.url) << c.text;
        EXPECT_EQ(!!scheme, c.scheme) << c.text;
    }
}

TEST(PathText, MakeValidFileName) {
    // In " word1 / word2?" the slash and question mark vanish, the leading space goes and the two
    // inner spaces become one. A line break becomes a single underscore, and a name with nothing
    // left becomes "Graphic".
    struct Case {
        const char* name;
        bool keepSpaces, keepDots;
        const char* expected;
    } cases[] = {
        {" word1 / word2?", true, false, "word1 word2"},
        {"***", true, true, "Graphic"},
        {"my button", false, false, "my_button"},
        {"a  \t b", true, false, "a b"},
        {"a.b,c", false, true, "a.b,c"},
        {"a.b,c", false, false, "abc"},
        {"line1\r\nline2", true, false, "line1_line2"},
        {"a|b:c<d>e\"f", true, true, "abcdef"},
    };
    for (const auto& c : cases) {
        // The name is edited in place, so each row works on its own copy.
        CString name = c.name;
        EXPECT_TRUE(CFileUtils::MakeValidFileName(&name, c.keepSpaces, c.keepDots));
        EXPECT_EQ(S(name), c.expected) << c.name;
    }
    EXPECT_FALSE(CFileUtils::MakeValidFileName(nullptr, TRUE, TRUE));
}

TEST(PathText, RootRelativeAndDisplayPaths) {
    // The calls below take no services argument, yet their results carry these folders, so both
    // must be set before the first call.
    FakeServices services;
    services.root = "C:\\BW\\";
    services.templates = "C:\\BW\\TWTemplates\\";
    EXPECT_EQ(S(CFileUtils::MakeAbsolutePath("SysResources\\a.web")), "C:\\BW\\SysResources\\a.web");
    EXPECT_EQ(S(CFileUtils::MakeAbsolutePath("D:\\x")), "D:\\x");
    // Empty input stays empty and doesn't become the root.
    EXPECT_EQ(S(CFileUtils::MakeAbsolutePath("")), "");

    // The template folder is taken off in preference to the root that contains it, leaving
    // "Buttons\x.qtw" without "twtemplates". It must match as a whole component, so
    // "TWTemplatesOld" loses only the root.
    ExpectEach("MakeDisplayPath", CFileUtils::MakeDisplayPath,
               {{"c:\\bw\\twtemplates\\Buttons\\x.qtw", "Buttons\\x.qtw"},
                {"C:\\BW\\SysResources", "SysResources"},
                {"C:\\BW\\TWTemplatesOld\\x", "TWTemplatesOld\\x"},
                {"D:\\Elsewhere", "D:\\Elsewhere"},
                {"\\\\machine", "machine"},
                {"\\\\", "Network"},
                {"", "Computer"}});
}

}  // namespace
