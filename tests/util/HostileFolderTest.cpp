// Folders made by hand in the journal format, with links planted where a repair would follow
// them out of the project: the start-up repair (from a note, or of a folder it visits) changes
// nothing outside, every file and link there byte for byte as it was, and it names what it left
// as it found it. On the host the links are real symbolic links, made here; under Wine the test
// run makes the same Unix links beforehand (tests/util/CMakeLists.txt), which Wine shows as
// folder links and as plain files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/util/TestSupport.h"
#include "util/FileSystem.h"

#include <cstdlib>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hostile_folders {
namespace {

// The folder a row plants its entries in.
class Root {
public:
    explicit Root(const CString& path) : m_path(path) {}
    const CString& Path() const { return m_path; }
    CString operator/(const char* relative) const { return m_path + "\\" + relative; }
    void Write(const CString& relative, const std::string& bytes) const {
        if (std::FILE* f = FileSystem::OpenStream(*this / relative, "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    std::string Read(const CString& relative) const {
        std::string bytes;
        if (std::FILE* f = FileSystem::OpenStream(*this / relative, "rb")) {
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                bytes.append(buffer, got);
            std::fclose(f);
        }
        return bytes;
    }

private:
    CString m_path;
};

#ifndef _WIN32

std::string Native(const CString& path) {
    std::string p = S(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

// Every entry below folder: a file's bytes, a link's target, a folder's mark (links are not
// followed).
void Snapshot(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& tree) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            tree[prefix + name] = "link " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            tree[prefix + name] = "folder";
            Snapshot(path, prefix + name + "/", tree);
        } else {
            std::string bytes;
            if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
                char buffer[4096];
                for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                    bytes.append(buffer, got);
                std::fclose(f);
            }
            tree[prefix + name] = "file " + bytes;
        }
    }
    ::closedir(dir);
}

std::map<std::string, std::string> Tree(const CString& folder) {
    std::map<std::string, std::string> tree;
    Snapshot(Native(folder), "", tree);
    return tree;
}

void Link(const CString& to, const CString& at) { ASSERT_EQ(::symlink(Native(to).c_str(), Native(at).c_str()), 0); }
#else
bool IsLinkThere(const CString& path) {
    FileSystem::Status status;
    return FileSystem::GetStatus(path, status) && (status.link || FileSystem::LeadsElsewhere(path));
}

// Every entry below folder as Wine shows it: a folder link is not entered, a link to a file
// reads as the file.
void Snapshot(const CString& folder, const std::string& prefix, std::map<std::string, std::string>& tree) {
    std::vector<std::pair<CString, FileSystem::Status>> entries;
    {
        FileSystem::Finder finder;
        CString name;
        FileSystem::Status status;
        for (bool more = finder.First(folder + "\\*", name, status); more; more = finder.Next(name, status))
            if (name != "." && name != "..")
                entries.emplace_back(name, status);
    }
    for (const auto& entry : entries) {
        const std::string name = prefix + S(entry.first);
        const CString path = folder + "\\" + entry.first;
        if (entry.second.link) {
            tree[name] = "link";
        } else if (entry.second.folder) {
            tree[name] = "folder";
            Snapshot(path, name + "/", tree);
        } else {
            tree[name] = "file " + Root(folder).Read(entry.first);
        }
    }
}

std::map<std::string, std::string> Tree(const CString& folder) {
    std::map<std::string, std::string> tree;
    Snapshot(folder, "", tree);
    return tree;
}

// The test run made the link beforehand.
void Link(const CString&, const CString& at) { ASSERT_TRUE(IsLinkThere(at)) << S(at); }
#endif

// A journal of one commit across folders (parts names every journal, the first first) whose
// one entry undoes a new file that took the place of none: the repair would remove target.
std::string JournalText(const std::vector<CString>& parts, const char* target) {
    std::string text = "Barwright batch 1\n";
    for (const CString& part : parts)
        text += "*part\t" + S(part) + "\n";
    return text + target + "\t" + target + ".~tmpfffffff0-90\t\nend\n";
}

// The user's own files, outside the project: what no repair may change.
void MakeOutside(const Root& root) {
    FileSystem::CreateFolder(root / "outside");
    FileSystem::CreateFolder(root / "outside\\sub");
    root.Write("outside\\precious.txt", "precious");
    root.Write("outside\\keep.gif", "keep");
    root.Write("outside\\notes.txt", "notes");
    root.Write("outside\\sub\\precious.txt", "deep");
    // What crashed writes would leave, named as this program names them: a repair of this
    // folder would clear them.
    root.Write("outside\\keep.gif.~tmpfffffff0-91", "their temporary");
    root.Write("outside\\keep.gif.~oldfffffff0-92", "their old");
}

struct Row {
    const char* name;
    // Plants the hostile entries below root (the project is root\Default (Project)); answers
    // the path the repair must name as left, and sets whether the repair comes from a note.
    CString (*plant)(const Root& root, bool& fromNote);
};

const char kProject[] = "Default (Project)";

CString Project(const Root& root) { return root / kProject; }

const Row kRows[] = {
    {"second journal through a linked folder inside the project",
     [](const Root& root, bool&) {
         Link(root / "outside", Project(root) + "\\lnk");
         const CString first = Project(root) + "\\e.qtw.~jnlfffffff0-1";
         const CString second = Project(root) + "\\lnk\\f.qtw.~jnlfffffff0-2";
         const std::vector<CString> parts = {first, second};
         root.Write(CString(kProject) + "\\e.qtw.~jnlfffffff0-1", JournalText(parts, "e.qtw"));
         root.Write("outside\\f.qtw.~jnlfffffff0-2", JournalText(parts, "precious.txt"));
         return second;
     }},
    {"second journal through a linked folder outside the project",
     [](const Root& root, bool&) {
         FileSystem::CreateFolder(root / "elsewhere");
         Link(root / "outside", root / "elsewhere\\lnk");
         const CString first = Project(root) + "\\e.qtw.~jnlfffffff0-1";
         const CString second = root / "elsewhere\\lnk\\f.qtw.~jnlfffffff0-2";
         const std::vector<CString> parts = {first, second};
         root.Write(CString(kProject) + "\\e.qtw.~jnlfffffff0-1", JournalText(parts, "e.qtw"));
         root.Write("outside\\f.qtw.~jnlfffffff0-2", JournalText(parts, "precious.txt"));
         return second;
     }},
    {"start-up note naming a folder that is a link",
     [](const Root& root, bool& fromNote) {
         fromNote = true;
         Link(root / "outside", Project(root) + "\\img");
         const std::vector<CString> none;
         root.Write("outside\\a.qtw.~jnlfffffff0-3", JournalText(none, "precious.txt"));
         FileSystem::CreateFolder(root / "notes");
         const CString noted = Project(root) + "\\img";
         root.Write("notes\\fffffff0-1.txt", S(noted));
         return noted;
     }},
    {"journal-named link to a user's file",
     [](const Root& root, bool&) {
         const CString link = Project(root) + "\\e.qtw.~jnl7ab1c-30";
         Link(root / "outside\\notes.txt", link);
         return link;
     }},
    {"set-aside file that is a link to a user's file",
     [](const Root& root, bool&) {
         // The commit set lg.qtw aside (a link, as the user had it) and its new file never came:
         // the link comes back as itself, and what it leads to stays where it is.
         Link(root / "outside\\keep.gif", Project(root) + "\\lg.qtw.~oldfffffff0-2");
         root.Write(CString(kProject) + "\\lg.qtw.~tmpfffffff0-1", "new");
         root.Write(CString(kProject) + "\\lg.qtw.~jnlfffffff0-3",
                    "Barwright batch 1\nlg.qtw\tlg.qtw.~tmpfffffff0-1\tlg.qtw.~oldfffffff0-2\nend\n");
#ifdef _WIN32
         // Wine cannot move such a link as itself: the journal is left, nothing of it moved.
         return Project(root) + "\\lg.qtw.~jnlfffffff0-3";
#else
         return CString();  // repaired: lg.qtw, the link, back in its place
#endif
     }},
    {"journal whose own folder is a link",
     [](const Root& root, bool& fromNote) {
         fromNote = true;
         Link(root / "outside\\sub", Project(root) + "\\lnk");
         const std::vector<CString> none;
         root.Write("outside\\sub\\x.qtw.~jnlfffffff0-4", JournalText(none, "precious.txt"));
         FileSystem::CreateFolder(root / "notes");
         root.Write("notes\\fffffff0-2.txt", S(Project(root) + "\\lnk"));
         return Project(root) + "\\lnk";
     }},
    {"link in every component",
     [](const Root& root, bool&) {
         // project\l1 -> root\hop, hop\l2 -> outside: the second journal's every folder a link.
         FileSystem::CreateFolder(root / "hop");
         Link(root / "hop", Project(root) + "\\l1");
         Link(root / "outside", root / "hop\\l2");
         const CString first = Project(root) + "\\e.qtw.~jnlfffffff0-1";
         const CString second = Project(root) + "\\l1\\l2\\g.qtw.~jnlfffffff0-5";
         const std::vector<CString> parts = {first, second};
         root.Write(CString(kProject) + "\\e.qtw.~jnlfffffff0-1", JournalText(parts, "e.qtw"));
         root.Write("outside\\f.qtw.~jnlfffffff0-2", JournalText(parts, "precious.txt"));
         Link(root / "outside\\f.qtw.~jnlfffffff0-2", root / "outside\\g.qtw.~jnlfffffff0-5");
         return second;
     }},
};

bool Names(const std::vector<FileSystem::Repair>& repairs, const CString& path) {
    for (const FileSystem::Repair& repair : repairs)
        for (const CString& left : repair.left)
            if (left.CompareNoCase(path) == 0)
                return true;
    return false;
}

TEST(HostileFolders, TheRepairChangesNothingOutsideAndNamesWhatItLeft) {
#ifdef _WIN32
    const char* prepared = std::getenv("BW_LINK_FIXTURE");
    if (!prepared || !*prepared)
        GTEST_SKIP() << "no links made for this run";
#endif
    int n = 0;
    for (const Row& row : kRows) {
        ++n;
#ifdef _WIN32
        CString folder;
        folder.Format("%s\\hostile\\h%d", prepared, n);
        const Root root(folder);
#else
        const ScratchFolder scratch;
        const Root root(scratch.Path());
#endif
        FileSystem::CreateFolder(Project(root));
        MakeOutside(root);
        bool fromNote = false;
        const CString left = row.plant(root, fromNote);
        const std::map<std::string, std::string> before = Tree(root / "outside");
        std::vector<FileSystem::Repair> repairs;
        if (fromNote) {
            FileSystem::SetCommitNotesFolder(root / "notes");
            repairs = FileSystem::RecoverNotedFolders();
            FileSystem::SetCommitNotesFolder(CString());
            // Told once, not at every start: the notes are gone (what was left as found is kept
            // apart, for the user to read again).
            std::map<std::string, std::string> notes = Tree(root / "notes");
            notes.erase("Left as found.log");
            EXPECT_EQ(notes.size(), 0u) << row.name;
        } else {
            repairs = FileSystem::RecoverFolder(Project(root));
        }
        EXPECT_EQ(Tree(root / "outside"), before) << row.name;
        if (!left.IsEmpty()) {
            EXPECT_TRUE(Names(repairs, left)) << row.name;
            // The message names it under its folder.
            bool listed = false;
            for (const FileSystem::Repair& repair : repairs)
                listed |= S(FileSystem::RepairFileList(repair, 4000)).find("Left as found in ") != std::string::npos;
            EXPECT_TRUE(listed) << row.name;
        } else {
            ASSERT_EQ(repairs.size(), 1u) << row.name;
            EXPECT_FALSE(repairs[0].finished) << row.name;
            ASSERT_EQ(repairs[0].files.size(), 1u) << row.name;
            EXPECT_EQ(S(repairs[0].files[0]), S(Project(root) + "\\lg.qtw")) << row.name;
            EXPECT_EQ(root.Read(CString(kProject) + "\\lg.qtw"), "keep") << row.name;
        }
        // And a second visit changes nothing outside either.
        FileSystem::RecoverFolder(Project(root));
        EXPECT_EQ(Tree(root / "outside"), before) << row.name;
    }
}

}  // namespace
}  // namespace hostile_folders
