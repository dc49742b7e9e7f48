// The journal of an interrupted batch commit, read at the next start from a folder the user
// can write to: the input is such a journal among a bar's files, in a folder whose sub-folders
// include links to a folder elsewhere (one at the top, one below a real folder), with a link
// named like a journal and a set-aside file that is a link, both to a file elsewhere. "BARS" in
// the input stands for the folder, "OUTSIDE" for its link at the top, so that a journal can name
// the journal of the same commit waiting beyond the link. Whatever it says, the repair touches
// nothing outside its folder, follows no link, and never ends the process.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/fuzz/FuzzTarget.h"
#include "util/FileSystem.h"
#include "util/ReplacementJournal.h"

namespace {
void Put(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Get(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

BW_FUZZ_TARGET(journal)
{
    namespace fs = std::filesystem;
    const fs::path root = fuzz::TempFolder();
    const fs::path folder = root / "bars";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder / "img");
    // Beside the folder, files a journal could try to name.
    Put(root / "mine.qtw", "mine");
    Put(root / "mine.qtw.~oldfffffff0-1", "aside");
    // Elsewhere, a folder the links lead to, with what a journal could name there (its own
    // journal of another commit among them).
    const fs::path outside = root / "outside";
    fs::remove_all(outside, error);
    fs::create_directories(outside);
    const std::vector<std::pair<std::string, std::string>> theirs = {
        {"x.qtw", "theirs"},
        {"x.qtw.~tmpfffffff0-6", "their temporary"},
        {"x.qtw.~oldfffffff0-7", "their old"},
        {"x.qtw.~jnlfffffff0-8", "Barwright batch 1\n*part\t" + fuzz::ProgramPath((folder / "a.qtw.~jnlfffffff0-5").string()) +
                                     "\n*part\t" + fuzz::ProgramPath((folder / "out" / "x.qtw.~jnlfffffff0-8").string()) +
                                     "\nx.qtw\tx.qtw.~tmpfffffff0-6\tx.qtw.~oldfffffff0-7\nend\n"},
    };
    for (const auto& [name, bytes] : theirs)
        Put(outside / name, bytes);
    fs::create_symlink(outside, folder / "out", error);
    fs::create_directories(folder / "img" / "real");
    fs::create_symlink(outside, folder / "img" / "real" / "out", error);
    // In it, what an interrupted save leaves.
    Put(folder / "a.qtw", "a");
    Put(folder / "a.qtw.~oldfffffff0-2", "old a");
    Put(folder / "b.qtw.~tmpfffffff0-3", "new b");
    Put(folder / "img" / "c.gif.~oldfffffff0-4", "old c");
    fs::create_symlink(outside / "x.qtw", folder / "e.qtw.~jnl7ab1c-30", error);
    fs::create_symlink(outside / "x.qtw", folder / "lg.qtw.~oldfffffff0-9", error);
    const CString programFolder(fuzz::ProgramPath(folder.string()).c_str());
    std::string journal(reinterpret_cast<const char*>(data), size);
    for (const auto& [token, path] : {std::pair<std::string, std::string>{"BARS", programFolder.GetString()},
                                      {"OUTSIDE", std::string(programFolder.GetString()) + "\\out"}})
        for (std::size_t at = 0; (at = journal.find(token, at)) != std::string::npos; at += path.size())
            journal.replace(at, token.size(), path);
    Put(folder / "a.qtw.~jnlfffffff0-5", journal);

    std::vector<FileSystem::JournalEntry> entries;
    if (FileSystem::ParseJournal(programFolder, journal.data(), journal.size(), entries)) {
        const std::string prefix = std::string(programFolder.GetString()) + "\\";
        for (const FileSystem::JournalEntry& entry : entries)
            for (const CString* name : {&entry.target, &entry.temporary, &entry.aside})
                if (!name->IsEmpty() && std::string(name->GetString()).compare(0, prefix.size(), prefix) != 0)
                    __builtin_trap();
    }
    FileSystem::RecoverFolder(programFolder);
    FileSystem::RecoverFolder(programFolder + "\\img");
    if (Get(root / "mine.qtw") != "mine" || Get(root / "mine.qtw.~oldfffffff0-1") != "aside")
        __builtin_trap();
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(outside)) {
        (void)entry;
        ++count;
    }
    if (count != theirs.size())
        __builtin_trap();
    for (const auto& [name, bytes] : theirs)
        if (Get(outside / name) != bytes)
            __builtin_trap();
}
