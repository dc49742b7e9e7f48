#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/FileSystem.h"
#include "tests/FileSeams.h"
#include "util/FileUtils.h"
#include "tests/util/TestSupport.h"

#ifndef _WIN32
#include <cerrno>

#include "util/FilePlatformCalls.h"
#endif

namespace {

TEST(FileOps, MakeUniqueFileNameNumbersPastExistingFiles) {
    FakeServices services;
    ScratchFolder dir;
    dir.Write("button3.gif", "x");
    dir.Write("button1.gif", "x");
    EXPECT_EQ(S(CFileUtils::MakeUniqueFileName(dir / "button3.gif")), S(dir / "button2.gif"));
    EXPECT_EQ(S(CFileUtils::MakeUniqueFileName(dir / "free.gif")), S(dir / "free.gif"));

    // A navigation bar keeps its state suffix behind the number; "_off" inside a name is no
    // suffix.
    dir.Write("bar_off.gif", "x");
    dir.Write("a_offer.gif", "x");
    dir.Write("noext", "x");
    services.navBarMode = true;
    EXPECT_EQ(S(CFileUtils::MakeUniqueFileName(dir / "bar_off.gif")), S(dir / "bar1_off.gif"));
    EXPECT_EQ(S(CFileUtils::MakeUniqueFileName(dir / "a_offer.gif")), S(dir / "a_offer1.gif"));
    EXPECT_EQ(S(CFileUtils::MakeUniqueFileName(dir / "noext")), S(dir / "noext1"));
    services.navBarMode = false;
    EXPECT_EQ(S(CFileUtils::MakeUniqueFileName(dir / "bar_off.gif")), S(dir / "bar_off1.gif"));

    services.hasOperationsManager = false;
    EXPECT_EQ(S(CFileUtils::MakeUniqueFileName(dir / "button3.gif")), "");
    ASSERT_EQ(services.internalErrors.size(), 1u);
    EXPECT_EQ(services.internalErrors[0].first, 1058u);
    EXPECT_EQ(services.internalErrors[0].second, "FileUtils.cpp");
}

// A replacing write puts its file in place only when every byte went out: a disk that fills on
// the way, or a read-only target, keeps the previous file whole and leaves no temporary file.
TEST(FileOps, ReplacingWritesKeepThePreviousFileOnFailure) {
    ScratchFolder dir;
    const CString target = dir.Write("page.htm", "previous page");
    const std::string next(5000, 'n');
    struct Case {
        long long limit;
        bool ok;
    } cases[] = {{0, false}, {4999, false}, {5000, true}};
    for (const Case& c : cases) {
        dir.Write("page.htm", "previous page");
        FileSystem::SetWriteLimitForTesting(c.limit);
        EXPECT_EQ(c.ok, FileSystem::WriteWholeFile(target, next.data(), next.size())) << c.limit;
        FileSystem::SetWriteLimitForTesting(-1);
        EXPECT_EQ(dir.Read("page.htm"), c.ok ? next : std::string("previous page")) << c.limit;
        EXPECT_TRUE(dir.Leftovers().empty()) << c.limit;
    }

    // Pieces after a failed one are not written either; a writer never committed leaves nothing.
    {
        FileSystem::SetWriteLimitForTesting(3);
        FileSystem::ReplacingWriter writer(target);
        EXPECT_FALSE(writer.Write("abcd", 4));
        FileSystem::SetWriteLimitForTesting(-1);
        EXPECT_FALSE(writer.Write("ef", 2));
        EXPECT_FALSE(writer.Commit());
    }
    {
        FileSystem::ReplacingWriter writer(dir / "never.htm");
        EXPECT_TRUE(writer.Write("x", 1));
    }
    EXPECT_FALSE(CFileUtils::FileExists(dir / "never.htm"));
    EXPECT_TRUE(dir.Leftovers().empty());

    ASSERT_TRUE(FileSystem::WriteWholeFile(target, "kept", 4));
    std::filesystem::permissions(Native(target), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    ASSERT_TRUE(CFileUtils::IsReadOnly(target));
    EXPECT_FALSE(FileSystem::WriteWholeFile(target, "other", 5));
    EXPECT_EQ(dir.Read("page.htm"), "kept");
    FileSystem::ClearAttributes(target);
}

TEST(FileOps, CreateFolderEnsuresTheFolderHoldingThePath) {
    ScratchFolder dir;
    EXPECT_FALSE(CFileUtils::CreateFolder(dir / "a\\b\\file.gif", FALSE));
    EXPECT_FALSE(CFileUtils::FolderExists(dir / "a"));
    EXPECT_TRUE(CFileUtils::CreateFolder(dir / "a\\b\\file.gif", TRUE));
    EXPECT_TRUE(CFileUtils::FolderExists(dir / "a\\b"));
    EXPECT_FALSE(CFileUtils::FolderExists(dir / "a\\b\\file.gif"));
    EXPECT_TRUE(CFileUtils::CreateFolder(dir / "a\\b\\other.gif", FALSE));  // already there

    // A file standing where a folder must go: a failure, not a success.
    dir.Write("blocker", "x");
    EXPECT_FALSE(CFileUtils::CreateFolder(dir / "blocker\\sub\\file.gif", TRUE));
}

TEST(FileOps, FindFileRecursiveSearchesAllSubfolders) {
    ScratchFolder dir;
    CFileUtils::CreateFolder(dir / "one\\two\\x", TRUE);
    dir.Write("one\\two\\Target.TXT", "x");
    dir.Write("top.gif", "x");

    struct Case {
        const char* name;
        const char* extension;
        const char* part;
        const char* expected;  // relative to the folder, "" for none
    } cases[] = {
        {"target", ".txt", "", "one\\two\\Target.TXT"},
        {"*", "TXT", "", "one\\two\\Target.TXT"},
        {"*", "txt", "arg", "one\\two\\Target.TXT"},
        {"top", "*", "", "top.gif"},
        {"target", "gif", "", ""},
        {"*", "*", "nothing", ""},
    };
    for (const auto& c : cases) {
        CString found = CFileUtils::FindFileRecursive(dir.Path() + "\\", c.name, c.extension, c.part);
        EXPECT_EQ(S(found), *c.expected ? S(dir / c.expected) : "") << c.name << "." << c.extension;
    }
}

TEST(FileOps, DeleteFolderFilesAndRename) {
    ScratchFolder dir;
    CFileUtils::CreateFolder(dir / "f\\sub\\x", TRUE);
    dir.Write("f\\a.gif", "x");
    dir.Write("f\\b.qtw", "x");
    EXPECT_FALSE(CFileUtils::DeleteFolderFiles(dir / "f", TRUE));  // the sub-folder stays
    EXPECT_FALSE(CFileUtils::FileExists(dir / "f\\a.gif"));
    EXPECT_TRUE(CFileUtils::FolderExists(dir / "f\\sub"));

    dir.Write("old.gif", "x");
    EXPECT_TRUE(CFileUtils::RenameFile(dir / "old.gif", "new.gif"));
    EXPECT_TRUE(CFileUtils::FileExists(dir / "new.gif"));
    EXPECT_FALSE(CFileUtils::FileExists(dir / "old.gif"));
    CFileUtils::CreateFolder(dir / "e\\x", TRUE);
    EXPECT_TRUE(CFileUtils::DeleteFolderFiles(dir / "e\\", TRUE));
    EXPECT_FALSE(CFileUtils::FolderExists(dir / "e"));
}

TEST(FileOps, QuickFileSignature) {
    ScratchFolder dir;
    std::string bytes;
    for (int i = 0; i < 32; ++i)
        bytes.push_back(static_cast<char>(i));
    // Length 32: offsets 2, 4, 8, 16, then the byte 16 counts for the remaining eleven rounds.
    EXPECT_EQ(CFileUtils::QuickFileSignature(dir.Write("s.bin", bytes)), 1u + 2 + 4 + 8 + 16 + 11 * 16);
    // Shorter than 16 bytes: offset 0 every time.
    EXPECT_EQ(CFileUtils::QuickFileSignature(dir.Write("short.bin", "\x05xyz")), 1u + 15 * 5);
    EXPECT_EQ(CFileUtils::QuickFileSignature(dir.Write("empty.bin", "")), 1u);
    EXPECT_EQ(CFileUtils::QuickFileSignature(dir / "missing.bin"), 0u);
}

TEST(FileOps, ModifiedTimesAndNewer) {
    ScratchFolder dir;
    CString older = dir.Write("older.txt", "a");
    CString newer = dir.Write("newer.txt", "b");
    ASSERT_TRUE(CFileUtils::SetModifiedTime(older, CTime(1000000000)));
    ASSERT_TRUE(CFileUtils::SetModifiedTime(newer, CTime(1000000100)));
    CTime time;
    ASSERT_TRUE(CFileUtils::GetModifiedTime(older, time));
    EXPECT_EQ(time.GetTime(), 1000000000);
    EXPECT_TRUE(CFileUtils::IsFileNewer(newer, older));
    EXPECT_FALSE(CFileUtils::IsFileNewer(older, newer));
    EXPECT_FALSE(CFileUtils::IsFileNewer(dir / "missing", older));
    EXPECT_TRUE(CFileUtils::IsFileNewer(older, dir / "missing"));
    EXPECT_FALSE(CFileUtils::SameModifiedTime(older, newer));
    ASSERT_TRUE(CFileUtils::SetModifiedTime(newer, CTime(1000000000)));
    EXPECT_TRUE(CFileUtils::SameModifiedTime(older, newer));
    EXPECT_FALSE(CFileUtils::SetModifiedTime(dir / "missing", CTime(1)));
}

TEST(FileOps, ExistenceWritableAndFinder) {
    FakeServices services;
    ScratchFolder dir;
    dir.Write("a.gif", "x");
    EXPECT_TRUE(CFileUtils::FileExists(dir / "a.gif"));
    EXPECT_FALSE(CFileUtils::FolderExists(dir / "a.gif"));
    EXPECT_TRUE(CFileUtils::FolderExists(dir.Path()));
    EXPECT_FALSE(CFileUtils::FileExists(dir.Path()));
    // The probe leaves nothing behind and never touches a file of the user's.
    dir.Write("__dummy_.qtw", "the user's own");
    EXPECT_TRUE(CFileUtils::IsFolderWritable(dir.Path() + "\\"));
    EXPECT_EQ(dir.Read("__dummy_.qtw"), "the user's own");
    EXPECT_TRUE(dir.Leftovers().empty());
    FileSystem::RemoveFile(dir / "__dummy_.qtw");
    EXPECT_TRUE(services.warnings.empty());

    EXPECT_FALSE(CFileUtils::IsFolderWritable(dir / "missing\\deeper"));
    services.warnings.clear();

    // A place that is not there: the user is asked, and Cancel gives up.
    EXPECT_FALSE(CFileUtils::EnsureDriveReady("no_such_place_bw\\x"));
    ASSERT_EQ(services.warnings.size(), 1u);
    EXPECT_EQ(services.warnings[0], static_cast<UINT>(IDS_UTIL_DRIVE_ERROR));

    CFileFinder finder;
    finder.Start(dir / "*.*");
    CString name;
    BOOL isFolder = TRUE;
    ASSERT_TRUE(finder.Next(name, isFolder));
    EXPECT_EQ(S(name), "a.gif");
    EXPECT_FALSE(isFolder);
    EXPECT_FALSE(finder.Next(name, isFolder));
    EXPECT_EQ(S(name), "");
}

// A listing's pattern: "*" any run (none too), "?" one character, letters of either case, and
// "x.*" also a name without an extension; a "*" that took too little takes more.
TEST(FileOps, AListingMatchesItsPattern) {
    FakeServices services;
    ScratchFolder dir;
    for (const char* name : {"a.gif", "bar_0_off.gif.~jnl12ab", "Bar.~JNLx", "noext", "abc", "aXbXc.txt", "aab"})
        dir.Write(name, "x");
    const struct {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.~jnl*", {"Bar.~JNLx", "bar_0_off.gif.~jnl12ab"}},
        {"*.*", {"Bar.~JNLx", "a.gif", "aXbXc.txt", "aab", "abc", "bar_0_off.gif.~jnl12ab", "noext"}},
        {"a?c", {"abc"}},
        {"*b*c*", {"aXbXc.txt", "abc"}},
        {"a*b", {"aab"}},
        {"*ab", {"aab", "bar_0_off.gif.~jnl12ab"}},
        {"**x", {"Bar.~JNLx"}},
        {"*.GIF", {"a.gif"}},
        {"noext.*", {"noext"}},
        {"?", {}},
        {"a*b*c*d", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        FileSystem::Finder finder;
        CString name;
        FileSystem::Status status;
        for (bool more = finder.First(dir / c.pattern, name, status); more; more = finder.Next(name, status))
            if (name != "." && name != "..")  // (listed as the system lists them)
                found.push_back(S(name));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.names) << c.pattern;
    }
}

// A move never takes the place of an entry that is there, whatever it is, also where the file
// system cannot refuse it in the same step: both stay as they were.
TEST(FileOps, AMoveNeverReplacesAnEntry) {
    const struct {
        const char* label;
        void (*make)(const ScratchFolder& dir);  // makes "taken"
    } cases[] = {
        {"a file", [](const ScratchFolder& dir) { dir.Write("taken", "theirs"); }},
        {"a folder", [](const ScratchFolder& dir) { FileSystem::CreateFolder(dir / "taken"); }},
    };
#ifndef _WIN32
    // A file system that cannot refuse in the rename itself.
    struct NoFlag {
        static int Rename(int, const char*, int, const char*) {
            errno = EINVAL;
            return -1;
        }
    };
    const FileSystem::SystemCalls saved = FileSystem::Calls();
    for (const bool flag : {true, false}) {
        FileSystem::Calls().renameAtNoReplace = flag ? saved.renameAtNoReplace : NoFlag::Rename;
#else
    for (const bool flag : {true}) {
#endif
    for (const auto& c : cases) {
        ScratchFolder dir;
        dir.Write("mine", "mine");
        c.make(dir);
        EXPECT_FALSE(FileSystem::MoveEntry(dir / "mine", dir / "taken")) << c.label << flag;
        EXPECT_FALSE(FileSystem::MoveEntry(dir / "mine", dir / "taken", dir.Path())) << c.label << flag;
        EXPECT_EQ(dir.Read("mine"), "mine") << c.label;
        // (The folder stays a folder; the file keeps its bytes.)
        EXPECT_TRUE(CFileUtils::FolderExists(dir / "taken") || dir.Read("taken") == "theirs") << c.label;
        // A free name takes it.
        EXPECT_TRUE(FileSystem::MoveEntry(dir / "mine", dir / "free", dir.Path())) << c.label;
        EXPECT_EQ(dir.Read("free"), "mine") << c.label;
    }
#ifndef _WIN32
    }
    FileSystem::Calls() = saved;
#else
    }
#endif
}

// A primitive given a base acts only on a path that lies below it: a name that only begins like
// base, a way out by "..", base itself and an empty or "." name on the way are refused, before
// anything is touched.
TEST(FileOps, APathOutsideTheBaseIsRefused) {
    const struct {
        const char* base;  // below the scratch folder
        const char* path;
        bool below;
    } cases[] = {
        {"export", "export\\page.htm", true},
        {"export\\", "export\\page.htm", true},
        {"export", "export\\sub\\page.htm", true},
        {"export", "export2\\page.htm", false},
        {"export", "exportpage.htm", false},
        {"export", "export\\..\\export2\\page.htm", false},
        {"export", "export\\sub\\..\\..\\export2\\page.htm", false},
        {"export", "export\\.\\page.htm", false},
        {"export", "export\\\\page.htm", false},
        {"export", "export", false},
        {"export\\sub", "export\\page.htm", false},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        FileSystem::CreateFolder(dir / "export");
        FileSystem::CreateFolder(dir / "export\\sub");
        FileSystem::CreateFolder(dir / "export2");
        for (const char* name : {"export\\page.htm", "export\\sub\\page.htm", "export2\\page.htm", "exportpage.htm"})
            dir.Write(name, "kept");
        const CString base = dir / c.base, path = dir / c.path;
        EXPECT_EQ(FileSystem::NoLinkBelow(base, path), c.below) << c.base << " " << c.path;
        if (c.below)
            continue;
        EXPECT_FALSE(FileSystem::RemoveFile(path, base)) << c.path;
        EXPECT_FALSE(FileSystem::MoveEntry(path, dir / "export\\taken.htm", base)) << c.path;
        EXPECT_EQ(FileSystem::OpenStream(path, "wb", base), nullptr) << c.path;
        for (const char* name : {"export\\page.htm", "export\\sub\\page.htm", "export2\\page.htm", "exportpage.htm"})
            EXPECT_EQ(dir.Read(name), "kept") << c.path << ": " << name;
    }
}

// The calls the system refused are never reported done to those who watch the disk: a log of
// what reached the disk holds only what did.
TEST(FileOps, ARefusedCallIsNeverReportedDone) {
    struct Watch : FileSystem::CallFaults {
        void Done(FileSystem::SystemCall call, const CString& path, const CString&) override {
            std::lock_guard<std::mutex> lock(mutex);
            if (call != FileSystem::SystemCall::kOpen && call != FileSystem::SystemCall::kStatus &&
                call != FileSystem::SystemCall::kFlush)
                done.push_back(S(path));
        }
        std::vector<std::string> done;
        std::mutex mutex;
    };
    const struct {
        const char* label;
        bool (*run)(const ScratchFolder& dir);
    } cases[] = {
        {"remove a missing file", [](const ScratchFolder& dir) { return FileSystem::RemoveFile(dir / "missing"); }},
        {"remove a folder as a file", [](const ScratchFolder& dir) { return FileSystem::RemoveFile(dir / "folder"); }},
        {"move onto a file", [](const ScratchFolder& dir) { return FileSystem::MoveEntry(dir / "file", dir / "other"); }},
        {"move a missing file", [](const ScratchFolder& dir) { return FileSystem::MoveEntry(dir / "missing", dir / "new"); }},
        {"make a folder that is there",
         [](const ScratchFolder& dir) { return FileSystem::CreateFolder(dir / "folder", dir.Path()); }},
        {"remove a folder that holds a file",
         [](const ScratchFolder& dir) { return FileSystem::RemoveFolder(dir / "folder", dir.Path()); }},
        {"make a new file that is there",
         [](const ScratchFolder& dir) {
             std::FILE* f = FileSystem::CreateNewStream(dir / "file", dir.Path());
             return f && std::fclose(f) == 0;
         }},
        {"time of a missing file",
         [](const ScratchFolder& dir) { return FileSystem::SetModifiedTime(dir / "missing", 1000000000); }},
        {"attributes of a missing file",
         [](const ScratchFolder& dir) { return FileSystem::ClearAttributes(dir / "missing", dir.Path()); }},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        dir.Write("file", "file");
        dir.Write("other", "other");
        FileSystem::CreateFolder(dir / "folder");
        dir.Write("folder\\inside", "inside");
        Watch watch;
        FileSystem::SetCallFaults(&watch);
        const bool done = c.run(dir);
        FileSystem::SetCallFaults(nullptr);
        EXPECT_FALSE(done) << c.label;
        EXPECT_TRUE(watch.done.empty()) << c.label << ": " << (watch.done.empty() ? "" : watch.done.front());
    }
    // What the system did is reported, once, under its name.
    ScratchFolder dir;
    dir.Write("file", "file");
    Watch watch;
    FileSystem::SetCallFaults(&watch);
    EXPECT_TRUE(FileSystem::RemoveFile(dir / "file", dir.Path()));
    FileSystem::SetCallFaults(nullptr);
    EXPECT_EQ(watch.done, std::vector<std::string>{S(dir / "file")});
}

#ifndef _WIN32
// The user's data folder is made with every folder above it that is missing (a fresh account has
// no ~/.local), and a key made there; a folder there already is followed where it is a link, but
// a link that leads nowhere or a file in the way leaves no folder.
TEST(FileOps, TheUsersDataFolderIsMadeWithTheFoldersAboveIt) {
    namespace fs = std::filesystem;
    const struct {
        const char* label;
        void (*prepare)(const fs::path& home);
        const char* xdg;      // XDG_DATA_HOME: below the home; "=..." as given; null: unset
        const char* folder;   // the folder answered, below the home; null: none
    } cases[] = {
        {"no ~/.local", [](const fs::path&) {}, nullptr, ".local/share"},
        {"~/.local without share", [](const fs::path& home) { fs::create_directory(home / ".local"); }, nullptr,
         ".local/share"},
        {"XDG_DATA_HOME with missing parents", [](const fs::path&) {}, "data/of/user", "data/of/user"},
        {"a relative XDG_DATA_HOME passed over", [](const fs::path&) {}, "=relative-data", ".local/share"},
        {"~/.local a link to a folder",
         [](const fs::path& home) {
             fs::create_directory(home / "elsewhere");
             fs::create_directory_symlink(home / "elsewhere", home / ".local");
         },
         nullptr, "elsewhere/share"},
        {"~/.local a file", [](const fs::path& home) { std::FILE* f = std::fopen((home / ".local").c_str(), "w");
             if (f) std::fclose(f); }, nullptr, nullptr},
        {"~/.local a link leading nowhere",
         [](const fs::path& home) { fs::create_directory_symlink(home / "nowhere", home / ".local"); }, nullptr,
         nullptr},
    };
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> home = saved("HOME"), xdg = saved("XDG_DATA_HOME");
    for (const auto& c : cases) {
        ScratchFolder dir;
        std::string homePath = S(dir.Path());
        std::replace(homePath.begin(), homePath.end(), '\\', '/');
        const fs::path root(homePath);
        c.prepare(root);
        ::setenv("HOME", homePath.c_str(), 1);
        if (!c.xdg)
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", c.xdg[0] == '=' ? c.xdg + 1 : (root / c.xdg).c_str(), 1);
        const CString folder = FileSystem::GetLocalAppDataFolder();
        const CString data = CFileUtils::GetUserDataFolder();
        bool signs = false;
        if (!data.IsEmpty()) {
            FileSystem::SetInstallationKeyFolder(data);
            signs = !FileSystem::SignWithInstallationKey("text").empty();
            FileSystem::SetInstallationKeyFolder(TestKeyFolder());
        }
        if (c.folder) {
            const std::string below = c.xdg ? c.folder : ".local/share";
            std::string expected = (root / below).string();
            std::replace(expected.begin(), expected.end(), '/', '\\');
            EXPECT_EQ(S(folder), expected) << c.label;
            EXPECT_TRUE(fs::is_directory(root / c.folder / "Barwright")) << c.label;
            EXPECT_TRUE(signs) << c.label;
        } else {
            EXPECT_EQ(S(folder), "") << c.label;
            EXPECT_EQ(S(data), "") << c.label;
            EXPECT_FALSE(fs::exists(root / "nowhere")) << c.label;
        }
        EXPECT_EQ(fs::remove_all("relative-data"), 0u) << c.label;  // (nothing made in the working folder)
    }
    for (const auto& [name, value] : {std::pair{"HOME", home}, std::pair{"XDG_DATA_HOME", xdg}})
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}
#endif

}  // namespace
