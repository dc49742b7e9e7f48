#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gallery/GalleryTypeFile.h"
#include "tests/FileSeams.h"
#include "gallery/ProjectFolders.h"
#include "tests/util/SwapHook.h"
#include "tests/util/TestSupport.h"
#include "tests/WriterLeftovers.h"
#include "util/FileFaults.h"
#include "util/FilePlatform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const std::string kSize = "\xB6" "5242960" "\xB6" "\r\n";

TEST(GalleryTypeFileTest, DeletingAnEntryTakesOutExactlyItsLinesAndKeepsTheRest)
{
    const std::string typeFile = "#1\r\n"
                                 "16777231$Banana.qtw\r\n" + kSize +
                                 "16777231$A.qtw\r\n" + kSize +
                                 "16777231$Pear.qtw$preview\r\n" + kSize +
                                 "16777231$a.qtw.bak\r\n" + kSize +
                                 "16777231$Last.qtw";  // no line end after the last line
    struct Case {
        const char* deleted;
        TypeFileRemoval result;
        std::string expected;
    } cases[] = {
        {"a.qtw", TypeFileRemoval::kRemoved,
         "#1\r\n16777231$Banana.qtw\r\n" + kSize + "16777231$Pear.qtw$preview\r\n" + kSize +
             "16777231$a.qtw.bak\r\n" + kSize + "16777231$Last.qtw"},
        {"PEAR.QTW", TypeFileRemoval::kRemoved,
         "#1\r\n16777231$Banana.qtw\r\n" + kSize + "16777231$A.qtw\r\n" + kSize + "16777231$a.qtw.bak\r\n" + kSize +
             "16777231$Last.qtw"},
        {"last.qtw", TypeFileRemoval::kRemoved,
         "#1\r\n16777231$Banana.qtw\r\n" + kSize + "16777231$A.qtw\r\n" + kSize + "16777231$Pear.qtw$preview\r\n" +
             kSize + "16777231$a.qtw.bak\r\n" + kSize},
        {"nana.qtw", TypeFileRemoval::kNotListed, typeFile},
        {"", TypeFileRemoval::kNotListed, typeFile},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        folder.Write("QTWTypes.twt", typeFile);
        EXPECT_EQ(RemoveTypeFileEntry(folder.Path(), c.deleted), c.result) << c.deleted;
        EXPECT_EQ(folder.Read("QTWTypes.twt"), c.expected) << c.deleted;
        EXPECT_FALSE(CFileUtils::FileExists(folder / "QTWTypesNEW.twt")) << c.deleted;
    }
    ScratchFolder empty;
    EXPECT_EQ(RemoveTypeFileEntry(empty.Path(), "a.qtw"), TypeFileRemoval::kNoTypeFile);
}

// The type file after a failed rewrite is the old one, byte for byte, and the failure is the
// answer: a full disk at the first byte or part-way, a read-only list, a list held open by
// another program (the rename refused; Windows only).
TEST(GalleryTypeFileTest, AFailedRewriteKeepsTheWholeOldListAndSaysSo)
{
    const std::string typeFile = "#1\r\n16777231$Banana.qtw\r\n" + kSize + "16777231$A.qtw\r\n" + kSize;
    enum class Fault { kFullAtOnce, kFullPartWay, kReadOnly, kHeldOpen };
    for (Fault fault : {Fault::kFullAtOnce, Fault::kFullPartWay, Fault::kReadOnly, Fault::kHeldOpen}) {
        for (bool rename : {false, true}) {
            ScratchFolder folder;
            const CString path = folder.Write("QTWTypes.twt", typeFile);
#ifdef _WIN32
            HANDLE held = INVALID_HANDLE_VALUE;
#endif
            switch (fault) {
            case Fault::kFullAtOnce: FileSystem::SetWriteLimitForTesting(0); break;
            case Fault::kFullPartWay: FileSystem::SetWriteLimitForTesting(10); break;
            case Fault::kReadOnly:
#ifdef _WIN32
                ::SetFileAttributesA(path, FILE_ATTRIBUTE_READONLY);
#else
                ::chmod(S(FilePath(path)).c_str(), 0444);
#endif
                break;
            case Fault::kHeldOpen:
#ifdef _WIN32
                held = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
                ASSERT_NE(held, INVALID_HANDLE_VALUE);
                break;
#else
                continue;  // a POSIX rename replaces an open file
#endif
            }
            const TypeFileRemoval result =
                rename ? RenameTypeFileEntry(folder.Path(), "a.qtw", "b.qtw") : RemoveTypeFileEntry(folder.Path(), "a.qtw");
            FileSystem::SetWriteLimitForTesting(-1);
#ifdef _WIN32
            if (held != INVALID_HANDLE_VALUE)
                ::CloseHandle(held);
#endif
            const int label = static_cast<int>(fault) * 2 + rename;
            EXPECT_EQ(result, TypeFileRemoval::kFailed) << label;
            EXPECT_EQ(folder.Read("QTWTypes.twt"), typeFile) << label;
            EXPECT_EQ("", test_support::WriterLeftoversIn(folder.Path())) << label;
            EXPECT_FALSE(CFileUtils::FileExists(folder / "QTWTypesNEW.twt")) << label;
            FileSystem::ClearAttributes(path);
        }
    }
}

// A rename gives the entry its new name and keeps everything else of its line and the file.
TEST(GalleryTypeFileTest, ARenamedEntryKeepsItsFlagsSizeAndPreviewMark)
{
    ScratchFolder folder;
    folder.Write("QTWTypes.twt", "#1\r\n16777231$Pear.qtw$preview\r\n" + kSize + "16777231$A.qtw\r\n" + kSize);
    EXPECT_EQ(RenameTypeFileEntry(folder.Path(), "PEAR.qtw", "Apple.qtw"), TypeFileRemoval::kRemoved);
    EXPECT_EQ(folder.Read("QTWTypes.twt"),
              "#1\r\n16777231$Apple.qtw$preview\r\n" + kSize + "16777231$A.qtw\r\n" + kSize);
    EXPECT_EQ(RenameTypeFileEntry(folder.Path(), "gone.qtw", "x.qtw"), TypeFileRemoval::kNotListed);
}

std::vector<std::string> Sorted(const std::vector<CString>& list)
{
    std::vector<std::string> out;
    for (const CString& s : list)
        out.push_back(S(s));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ProjectFoldersTest, ProjectsAreMarkedFoldersBesideTemplatesAndEveryFolderOfTheFallback)
{
    ScratchFolder templates;
    for (const char* name : {"Shop (Project)", "small (project)", "Buttons", "Default (Project)"})
        FileSystem::CreateFolder(templates / name);
    templates.Write("Note (Project).txt", "not a folder");
    std::vector<CString> names{"stale"};
    CProjectFolderLister(templates.Path() + "\\", false).ListProjects(names);
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"Default (Project)", "Shop (Project)", "small (project)"}));

    CProjectFolderLister(templates.Path(), true).ListProjects(names);
    EXPECT_EQ(Sorted(names),
              (std::vector<std::string>{"Buttons", "Default (Project)", "Shop (Project)", "small (project)"}));
    CProjectFolderLister(CString(), false).ListProjects(names);
    EXPECT_TRUE(names.empty());
}

TEST(ProjectFoldersTest, AProjectGraphicIsAStyleFileWithAThumbnail)
{
    ScratchFolder projects;
    FileSystem::CreateFolder(projects / "Shop (Project)");
    for (const char* file : {"a.qtw", "a.qgt", "B.QTW", "B.jpg", "c.qtw", "d.qgt", "e.txt", "f.qtw.bak", "f.qgt"})
        projects.Write((std::string("Shop (Project)\\") + file).c_str(), "x");
    std::vector<CString> files{"stale"};
    ListProjectGraphics(projects.Path() + "\\", "Shop (Project)", files);
    const CString folder = projects / "Shop (Project)";
    EXPECT_EQ(Sorted(files), (std::vector<std::string>{S(folder + "\\B.QTW"), S(folder + "\\a.qtw")}));
}

TEST(ProjectFoldersTest, DeletingAProjectRemovesItsTreeAndRefusesNamesOutsideTheFolder)
{
    ScratchFolder projects;
    FileSystem::CreateFolder(projects / "Shop (Project)");
    FileSystem::CreateFolder(projects / "Shop (Project)\\images");
    FileSystem::CreateFolder(projects / "Shop (Project)\\images\\deep");
    projects.Write("Shop (Project)\\a.qtw", "x");
    projects.Write("Shop (Project)\\images\\deep\\b.gif", "x");
    projects.Write("keep.txt", "x");
    for (const char* name : {"", ".", "..", "Shop (Project)\\images", "..\\x"})
        EXPECT_EQ(DeleteProjectFolder(projects.Path(), name), 0) << name;
    EXPECT_TRUE(CFileUtils::FileExists(projects / "Shop (Project)\\images\\deep\\b.gif"));
    EXPECT_EQ(DeleteProjectFolder(projects.Path() + "\\", "Shop (Project)"), 1);
    EXPECT_FALSE(CFileUtils::FolderExists(projects / "Shop (Project)"));
    EXPECT_TRUE(CFileUtils::FileExists(projects / "keep.txt"));
    EXPECT_EQ(DeleteFolderTree(projects / "missing"), 0);
}

// The project around a folder: never a folder beside the projects that only shares a name with
// a folder inside one.
TEST(ProjectFoldersTest, TheProjectOfAFolder)
{
    struct Case {
        const char* folder;
        const char* projects;
        bool fallback;
        const char* project;
    } cases[] = {
        {"C:\\T\\Shop (Project)", "C:\\T\\", false, "C:\\T\\Shop (Project)"},
        {"C:\\T\\Shop (project)\\Old\\", "C:\\T", false, "C:\\T\\Shop (project)"},
        {"c:\\t\\Shop (Project)\\Old", "C:\\T\\", false, "C:\\T\\Shop (Project)"},
        // A template folder of the templates folder is no project, nor anything inside it.
        {"C:\\T\\Buttons", "C:\\T\\", false, ""},
        {"C:\\T\\Buttons\\Old (Project)", "C:\\T\\", false, ""},
        {"C:\\T", "C:\\T\\", false, ""},
        // In the per-user folder every folder is a project.
        {"C:\\U\\Projects\\Shop\\Old", "C:\\U\\Projects\\", true, "C:\\U\\Projects\\Shop"},
        // Outside the projects folder (an older project beside the templates): the marked folder.
        {"C:\\T\\Shop (Project)\\Old", "C:\\U\\Projects\\", true, "C:\\T\\Shop (Project)"},
        {"D:\\Elsewhere\\Old", "C:\\T\\", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ProjectFolderOf(c.folder, c.projects, c.fallback)), c.project) << c.folder;
}

// A file that cannot be deleted deep down is reported even when later sub-folders go: the
// report names that file and carries the system's reason for it.
TEST(ProjectFoldersTest, AFailureInAnySubFolderIsReported)
{
    ScratchFolder root;
    const CString tree = root / "tree";
    FileSystem::CreateFolder(tree);
    FileSystem::CreateFolder(tree + "\\a");
    FileSystem::CreateFolder(tree + "\\a\\locked");
    FileSystem::CreateFolder(tree + "\\z");
    root.Write("tree\\a\\locked\\stuck.qtw", "x");
    root.Write("tree\\z\\gone.qtw", "x");
#ifdef _WIN32
    ASSERT_TRUE(::SetFileAttributesA(tree + "\\a\\locked\\stuck.qtw", FILE_ATTRIBUTE_READONLY));
#else
    if (::geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop the superuser";
    std::string locked = S(tree + "\\a\\locked");
    std::replace(locked.begin(), locked.end(), '\\', '/');
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
#endif
    TreeDeleteFailure failure;
    EXPECT_EQ(DeleteFolderTree(tree, &failure), 0);
    EXPECT_TRUE(CFileUtils::FolderExists(tree));
    EXPECT_FALSE(CFileUtils::FileExists(tree + "\\z\\gone.qtw"));
    const CString stuck = tree + "\\a\\locked\\stuck.qtw";
    EXPECT_EQ(S(failure.path), S(stuck));
    EXPECT_NE(failure.error, 0u);
    const CString said = DescribeTreeDeleteFailure(failure);
    EXPECT_EQ(S(said.Left(stuck.GetLength() + 2)), S(stuck + ": "));
    EXPECT_EQ(said.Find("no reason"), -1) << S(said);
#ifndef _WIN32
    ::chmod(locked.c_str(), 0755);
#endif
}

TEST(ProjectFoldersTest, ATypedNameNamesAnEntryOfItsOwnFolderOnly)
{
    for (const char* name : {"Store", "new.gif", "My Site (Project)", "a.b.c", ".hidden", "x..y"})
        EXPECT_TRUE(IsNameWithinFolder(name)) << name;
    for (const char* name : {"", ".", "..", "..\\name", "a\\b", "a/b", "C:name", "C:\\x", "\\\\server\\share",
                             "what?", "a*", "a\"b", "<a>", "a|b", "tab\tname"})
        EXPECT_FALSE(IsNameWithinFolder(name)) << name;
}

// With the per-user projects folder in use the projects gallery lists the templates folder's
// projects and the per-user ones, which may share a name: Delete Project removes the folder that
// was picked, from the folder it was listed in, and nothing else.
TEST(ProjectFoldersTest, DeleteProjectRemovesThePickedFolderOnly)
{
    ScratchFolder root;
    const CString templates = root / "TWTemplates", perUser = root / "Per-user\\Projects";
    const std::vector<CString> listed{templates + "\\", perUser};
    struct Case {
        CString picked;
        int result;
        bool templatesKept, perUserKept;
    };
    for (const Case& c : {Case{templates + "\\Shop (Project)", 1, false, true},
                          Case{perUser + "\\Shop (Project)\\", 1, true, false},
                          Case{root / "Elsewhere\\Shop (Project)", 0, true, true},
                          Case{templates + "\\..\\Per-user\\Projects\\Shop (Project)", 0, true, true}}) {
        for (const CString& folder : {templates, perUser, root / "Elsewhere"}) {
            FileSystem::CreateFolder(root / "Per-user");
            FileSystem::CreateFolder(folder);
            FileSystem::CreateFolder(folder + "\\Shop (Project)");
            root.Write((folder + "\\Shop (Project)\\Home.qtw").Mid(root.Path().GetLength() + 1).GetString(), "mine");
        }
        EXPECT_EQ(DeletePickedProject(listed, c.picked), c.result) << S(c.picked);
        EXPECT_EQ(CFileUtils::FileExists(templates + "\\Shop (Project)\\Home.qtw") != FALSE, c.templatesKept) << S(c.picked);
        EXPECT_EQ(CFileUtils::FileExists(perUser + "\\Shop (Project)\\Home.qtw") != FALSE, c.perUserKept) << S(c.picked);
        EXPECT_TRUE(CFileUtils::FileExists(root / "Elsewhere\\Shop (Project)\\Home.qtw")) << S(c.picked);
    }
}

// A template is its style file, the thumbnail made for it and, for a bar, its state files:
// never a picture of the user's that only shares its base name.
TEST(ProjectFoldersTest, ATemplatesOwnFilesAndNothingElse)
{
    ScratchFolder folder;
    folder.Write("logo.qtw", "Barwright\r\nGraphicType : 10\r\n");
    for (const char* file : {"logo.qgt", "logo.jpg", "logo.gif", "logo.png", "logo.kiq.txt"})
        folder.Write(file, "x");
    folder.Write("sunset.qtw", "Barwright\r\nGraphicType : 5\r\n");
    folder.Write("sunset.jpg", "x");
    folder.Write("tabs_off.qtw", "Barwright\r\nGraphicType : 7\r\n");
    for (const char* file : {"tabs_off.qgt", "tabs_over.qtw", "tabs_on.qtw", "tabs_left.qtw", "tabs_over.gif"})
        folder.Write(file, "x");
    auto names = [&](const char* style) {
        std::vector<std::string> out;
        for (const CString& path : TemplateFiles(folder / style))
            out.push_back(S(CFileUtils::GetFileName(path)));
        return out;
    };
    EXPECT_EQ(names("logo.qtw"), (std::vector<std::string>{"logo.qtw", "logo.qgt"}));
    EXPECT_EQ(names("sunset.qtw"), (std::vector<std::string>{"sunset.qtw", "sunset.jpg"}));
    EXPECT_EQ(names("tabs_off.qtw"),
              (std::vector<std::string>{"tabs_off.qtw", "tabs_off.qgt", "tabs_over.qtw", "tabs_on.qtw", "tabs_left.qtw"}));
    EXPECT_TRUE(TemplateFiles(folder / "missing.qtw").empty());
}

TEST(ProjectFoldersTest, RenamingAStyleFileTakesItsFilesAndEntryAlong)
{
    ScratchFolder folder;
    folder.Write("logo.qtw", "Barwright\r\nGraphicType : 10\r\n");
    folder.Write("logo.qgt", "thumb");
    folder.Write("logo.jpg", "the user's");
    folder.Write("QTWTypes.twt", "#1\r\n16777231$Logo.qtw\r\n" + kSize);
    // Names that leave the folder rename nothing.
    for (const char* name : {"..\\logo.qtw", "sub\\logo.qtw", "C:logo.qtw", ".."})
        EXPECT_EQ(RenameGalleryFile(folder.Path(), "logo.qtw", name), GalleryRename::kInvalidName) << name;
    EXPECT_TRUE(CFileUtils::FileExists(folder / "logo.qtw"));

    EXPECT_EQ(RenameGalleryFile(folder.Path(), "logo.qtw", "brand.qtw"), GalleryRename::kRenamed);
    EXPECT_EQ(folder.Read("brand.qtw"), "Barwright\r\nGraphicType : 10\r\n");
    EXPECT_EQ(folder.Read("brand.qgt"), "thumb");
    EXPECT_EQ(folder.Read("logo.jpg"), "the user's");
    EXPECT_FALSE(CFileUtils::FileExists(folder / "logo.qtw"));
    EXPECT_FALSE(CFileUtils::FileExists(folder / "logo.qgt"));
    EXPECT_EQ(folder.Read("QTWTypes.twt"), "#1\r\n16777231$brand.qtw\r\n" + kSize);

    // A name taken by a companion, or a list that cannot be written: nothing moves.
    folder.Write("taken.qgt", "other");
    EXPECT_EQ(RenameGalleryFile(folder.Path(), "brand.qtw", "taken.qtw"), GalleryRename::kFailed);
    FileSystem::SetWriteLimitForTesting(0);
    EXPECT_EQ(RenameGalleryFile(folder.Path(), "brand.qtw", "mark.qtw"), GalleryRename::kFailed);
    FileSystem::SetWriteLimitForTesting(-1);
    EXPECT_EQ(folder.Read("brand.qgt"), "thumb");
    EXPECT_FALSE(CFileUtils::FileExists(folder / "mark.qtw"));
    EXPECT_FALSE(CFileUtils::FileExists(folder / "mark.qgt"));
    EXPECT_EQ(folder.Read("QTWTypes.twt"), "#1\r\n16777231$brand.qtw\r\n" + kSize);

    // A picture is renamed alone.
    EXPECT_EQ(RenameGalleryFile(folder.Path(), "logo.jpg", "photo.jpg"), GalleryRename::kRenamed);
    EXPECT_EQ(folder.Read("photo.jpg"), "the user's");

    // A bar keeps the "_off" its state files are found by, and they follow it.
    folder.Write("tabs_off.qtw", "Barwright\r\nGraphicType : 7\r\n");
    folder.Write("tabs_over.qtw", "over");
    CString renamed;
    EXPECT_EQ(RenameGalleryFile(folder.Path(), "tabs_off.qtw", "menu.qtw", &renamed), GalleryRename::kRenamed);
    EXPECT_EQ(S(renamed), "menu_off.qtw");
    EXPECT_EQ(folder.Read("menu_over.qtw"), "over");
    EXPECT_FALSE(CFileUtils::FileExists(folder / "tabs_over.qtw"));
}

// A link inside a tree being deleted goes as a link: the folder and the file it leads to, outside
// the tree, stay whole. On the host the links are made here; under Wine the test run makes a
// Unix link beforehand (Wine shows a link to a folder as a reparse point, which Win32 cannot
// remove there: the delete then reports failure and still leaves the target alone).
#ifndef _WIN32
TEST(ProjectFoldersTest, LinksInATreeAreRemovedAsLinksAndTheirTargetsStay)
{
    ScratchFolder root;
    const CString outside = root / "outside";
    FileSystem::CreateFolder(outside);
    root.Write("outside\\kept.qtw", "mine");
    root.Write("beside.gif", "mine too");
    const CString tree = root / "Shop (Project)";
    FileSystem::CreateFolder(tree);
    FileSystem::CreateFolder(tree + "\\inner");
    root.Write("Shop (Project)\\inner\\a.qtw", "x");
    auto native = [](const CString& path) {
        std::string p = S(path);
        std::replace(p.begin(), p.end(), '\\', '/');
        return p;
    };
    ASSERT_EQ(::symlink(native(outside).c_str(), native(tree + "\\inner\\folder link").c_str()), 0);
    ASSERT_EQ(::symlink(native(root / "beside.gif").c_str(), native(tree + "\\file link.gif").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", native(tree + "\\dangling").c_str()), 0);
    // A link back up the tree is a loop for a walk that follows it.
    ASSERT_EQ(::symlink(native(tree).c_str(), native(tree + "\\inner\\loop").c_str()), 0);
    FileSystem::Status status;
    ASSERT_TRUE(FileSystem::GetStatus(tree + "\\inner\\folder link", status));
    EXPECT_TRUE(status.link && status.folder);

    EXPECT_EQ(DeleteProjectFolder(root.Path(), "Shop (Project)"), 1);
    EXPECT_FALSE(CFileUtils::FolderExists(tree));
    EXPECT_EQ(root.Read("outside\\kept.qtw"), "mine");
    EXPECT_EQ(root.Read("beside.gif"), "mine too");

    // A link given as the folder itself: the link goes, its folder stays.
    ASSERT_EQ(::symlink(native(outside).c_str(), native(root / "linked").c_str()), 0);
    EXPECT_EQ(DeleteFolderTree(root / "linked"), 1);
    EXPECT_FALSE(FileSystem::GetStatus(root / "linked", status));
    EXPECT_EQ(root.Read("outside\\kept.qtw"), "mine");
}

// A folder of the tree swapped for a link to the user's folder (before any one of the delete's
// system calls in turn) is never gone through: what it leads to stays whole, and the delete
// reports that the tree did not go.
TEST(ProjectFoldersTest, AFolderSwappedForALinkMidWayIsNeverGoneThrough)
{
    const auto make = [](const ScratchFolder& root, const char* folder) {
        for (const char* sub : {"", "\\sub", "\\sub\\inner"})
            FileSystem::CreateFolder(root / (CString(folder) + sub));
        root.Write(CString(folder) + "\\sub\\kept.qtw", "mine");
        root.Write(CString(folder) + "\\sub\\inner\\a.qtw", "x");
        root.Write(CString(folder) + "\\beside.qtw", "y");
    };
    int count = 0;
    {
        ScratchFolder root;
        make(root, "Shop");
        HookedCalls hook;
        EXPECT_EQ(DeleteFolderTree(root / "Shop"), 1);
        count = SwapHook::calls;
    }
    ASSERT_GT(count, 0);
    for (int at = 1; at <= count; ++at) {
        ScratchFolder root;
        make(root, "Shop");
        make(root, "outside");
        const std::map<std::string, std::string> before = FolderSnapshot(root / "outside");
        const std::string sub = Native(root / "Shop\\sub"), aside = Native(root / "aside");
        {
            HookedCalls hook;
            SwapHook::swapAt = at;
            SwapHook::swap = [&] {
                ::rename(sub.c_str(), aside.c_str());
                ::symlink(Native(root / "outside\\sub").c_str(), sub.c_str());
            };
            DeleteFolderTree(root / "Shop");
        }
        EXPECT_EQ(FolderSnapshot(root / "outside"), before) << "swapped before call " << at;
    }
}
#else
TEST(ProjectFoldersTest, ALinkMadeByTheTestRunIsNeverFollowed)
{
    const char* prepared = std::getenv("BW_FOLDER_LINK");
    if (!prepared || !*prepared)
        GTEST_SKIP() << "no link made for this run";
    const CString root = prepared;
    FileSystem::Status status;
    ASSERT_TRUE(FileSystem::GetStatus(root + "\\tree\\inner\\link", status));
    // How Wine shows a Unix link to a folder: a folder with the reparse-point attribute.
    EXPECT_TRUE(status.link && status.folder);
    // A Unix link to a file shows as a plain file, but it resolves to another place.
    const CString fileLink = root + "\\tree\\inner\\file link.qtw";
    ASSERT_TRUE(FileSystem::GetStatus(fileLink, status));
    EXPECT_FALSE(status.folder);
    EXPECT_TRUE(FileSystem::LeadsElsewhere(fileLink));
    EXPECT_FALSE(FileSystem::LeadsElsewhere(root + "\\tree\\inner\\a.qtw"));
    EXPECT_FALSE(FileSystem::LeadsElsewhere(root + "\\linked.qtw"));

    const int result = DeleteFolderTree(root + "\\tree");
    EXPECT_TRUE(CFileUtils::FileExists(root + "\\outside\\kept.qtw"));
    EXPECT_TRUE(CFileUtils::FileExists(root + "\\linked.qtw"));
    // Either the links went with the tree, or the failure is reported and they are still there.
    if (result) {
        EXPECT_FALSE(CFileUtils::FolderExists(root + "\\tree"));
    } else {
        EXPECT_TRUE(FileSystem::GetStatus(root + "\\tree\\inner\\link", status) && status.link);
        EXPECT_TRUE(FileSystem::GetStatus(fileLink, status));
    }
    EXPECT_FALSE(CFileUtils::FileExists(root + "\\tree\\inner\\a.qtw"));
}
#endif

}  // namespace
