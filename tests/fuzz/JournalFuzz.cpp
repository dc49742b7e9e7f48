// The journals of interrupted commits, read and acted on at the next start in a folder the user
// can write to. The harness installs a key of its own as this installation's, so that the
// journals it plants are signed as a commit of this installation signs them: the repair's act
// paths are reached, not only its refusal of a journal it did not write.
//
// The input is a recipe (see tests/fuzz/JournalSeeds.cpp, which writes the seeds: real journals
// of saves stopped at each step):
//
//   F <name>\t<bytes>     a file planted below the folder (name relative to it, backslashed)
//   J <name>              a journal planted there; the lines up to the next "F"/"J" line are its
//                         records: each is signed with the nonce of its header record ("0\t
//                         Barwright batch 3\t<nonce>\t<count>"), except one that begins with "!",
//                         planted as it is (damage)
//
// In the bytes and records, BARS stands for the folder, IMG for its sub-folder img, OUTSIDE for
// a link in it to a folder elsewhere, ID_BARS and ID_IMG for the identities of the two folders and
// ID_OUT for the identity of the folder elsewhere, and CHECK{<bytes>} for the size and sum a
// commit records of those bytes.
//
// Beside what the input plants, the folder holds user files and links (to a folder and to a file
// elsewhere, one named like a journal, one like a file set aside), and the folder elsewhere holds
// files a journal could name, its own journal among them. Whatever the journals say, after the
// repair of the folder and of img: nothing outside the folder changed, no link was followed, and
// no file or link in the folder was removed or replaced unless a journal the repair could read
// recorded its size and sum as they were (or, for this program's working names only, the clear-up
// of what crashed writes left took it).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/fuzz/FuzzTarget.h"
#include "util/FileLayerPrimitives.h"
#include "util/FileLayerWatched.h"
#include "util/FileSystem.h"
#include "util/InstallationKey.h"
#include "util/ReplacementJournal.h"

#include <unistd.h>

namespace {
namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Get(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry below folder, by its path relative to it: a link as its target, a file as its bytes,
// a folder as itself (never followed through a link).
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        const std::string name = fs::relative(it->path(), folder, error).string();
        if (fs::is_symlink(status))
            entries[name] = "link " + fs::read_symlink(it->path(), error).string();
        else if (fs::is_directory(status))
            entries[name] = "folder";
        else
            entries[name] = "file " + Get(it->path());
    }
    return entries;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& tokens)
{
    for (const auto& [token, value] : tokens)
        for (std::size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += value.size())
            text.replace(at, token.size(), value);
    // CHECK{bytes}: the size and sum of those bytes.
    for (std::size_t at = 0; (at = text.find("CHECK{", at)) != std::string::npos;) {
        const std::size_t end = text.find('}', at);
        if (end == std::string::npos)
            break;
        const std::string bytes = text.substr(at + 6, end - at - 6);
        char check[48];
        std::snprintf(check, sizeof check, "%zu\t%016llx", bytes.size(),
                      static_cast<unsigned long long>(FileSystem::ContentSum(bytes.data(), bytes.size())));
        text.replace(at, end + 1 - at, check);
        at += std::strlen(check);
    }
    return text;
}

// A journal's records signed line by line, as a commit of this installation signs them.
std::string Signed(const std::vector<std::string>& records)
{
    std::string nonce;
    for (const std::string& record : records) {
        const std::size_t header = record.find("\tBarwright batch 3\t");
        if (header != std::string::npos) {
            nonce = record.substr(header + 19, 16);
            break;
        }
    }
    std::string text;
    for (const std::string& record : records) {
        if (!record.empty() && record[0] == '!')
            text += record.substr(1) + "\n";
        else
            text += record + "\t" + FileSystem::SignWithInstallationKey(nonce + "\t" + record) + "\n";
    }
    return text;
}

// What a journal the repair can read recorded of each file: path (lower case) -> the sizes and
// sums it may be taken with.
using Recorded = std::multimap<std::string, FileSystem::FileCheck>;

void Record(Recorded& recorded, const FileSystem::JournalEntry& entry)
{
    const auto add = [&recorded](const CString& path, const FileSystem::FileCheck& check) {
        if (!path.IsEmpty() && check.Known())
            recorded.emplace(Lower(path.GetString()), check);
    };
    add(entry.temporary, entry.fresh);
    add(entry.target, entry.fresh);  // (a new file in its place, on the way back)
    add(entry.aside, entry.old);
}

FileSystem::FileCheck CheckOf(const std::string& snapshot)
{
    FileSystem::FileCheck check;
    if (snapshot.compare(0, 5, "link ") == 0) {
        check.size = FileSystem::FileCheck::kLink;
    } else if (snapshot.compare(0, 5, "file ") == 0) {
        check.size = static_cast<std::int64_t>(snapshot.size() - 5);
        check.sum = FileSystem::ContentSum(snapshot.data() + 5, snapshot.size() - 5);
    }
    return check;
}

// A name the clear-up of what crashed writes left may take by its name alone: this program's
// temporary or set-aside name, directly in one of the folders repaired, of a process that ended.
bool ClearedByName(const std::string& relative)
{
    std::string name = relative;
    if (name.compare(0, 4, "img/") == 0)
        name = name.substr(4);
    if (name.find('/') != std::string::npos)
        return false;
    unsigned long process = 0;
    int base = 0;
    const CString text(name.c_str());
    return (FileSystem::ParseSiblingName(text, ".~tmp", process, base) ||
            FileSystem::ParseSiblingName(text, ".~old", process, base)) &&
           process != static_cast<unsigned long>(::getpid());
}
}  // namespace

BW_FUZZ_TARGET(journal)
{
    const fs::path root = fuzz::TempFolder();
    // This installation's key, for the harness: the same every run, so that the seeds' records,
    // signed here, read as this installation's.
    static const bool keyed = [&root] {
        std::error_code error;
        fs::create_directories(root / "key", error);
        Put(root / "key" / "Installation key.txt", std::string(64, '5') + "\n");
        FileSystem::SetInstallationKeyFolder(CString(fuzz::ProgramPath((root / "key").string()).c_str()));
        return true;
    }();
    (void)keyed;
    const fs::path folder = root / "bars";
    const fs::path outside = root / "outside";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::remove_all(outside, error);
    fs::create_directories(folder / "img" / "real", error);
    fs::create_directories(folder / "keep.~dir", error);
    fs::create_directories(outside / "sub", error);
    // Beside the folder, files a journal could try to name.
    Put(root / "mine.qtw", "mine");
    Put(root / "mine.qtw.~oldfffffff0-1", "aside");
    // Elsewhere, a folder the links lead to, with what a journal could name there (its own
    // journal of another commit among them).
    const CString programFolder(fuzz::ProgramPath(folder.string()).c_str());
    const std::vector<std::pair<std::string, std::string>> theirs = {
        {"x.qtw", "theirs"},
        {"x.qtw.~tmpfffffff0-6", "their temporary"},
        {"x.qtw.~oldfffffff0-7", "their old"},
        {"index.html", "their page"},
        {"sub/photo.jpg", "their photo"},
    };
    for (const auto& [name, bytes] : theirs)
        Put(outside / name, bytes);
    fs::create_symlink(outside, folder / "out", error);
    fs::create_symlink(outside, folder / "img" / "real" / "out", error);
    // The user's own files in it, and links that look like this program's.
    Put(folder / "index.html", "the home page");
    Put(folder / "keep.~dir" / "photo.jpg", "a photo");
    Put(folder / "img" / "c.gif", "c");
    fs::create_symlink(outside / "x.qtw", folder / "e.qtw.~jnl7ab1c-30", error);
    fs::create_symlink(outside / "x.qtw", folder / "lg.qtw.~oldfffffff0-9", error);

    const std::vector<std::pair<std::string, std::string>> tokens = {
        {"OUTSIDE", std::string(programFolder.GetString()) + "\\out"},
        {"ID_BARS", FileSystem::FolderIdentity(programFolder)},
        {"ID_IMG", FileSystem::FolderIdentity(programFolder + "\\img")},
        {"ID_OUT", FileSystem::FolderIdentity(CString(fuzz::ProgramPath(outside.string()).c_str()))},
        {"IMG", std::string(programFolder.GetString()) + "\\img"},
        {"BARS", programFolder.GetString()},
    };
    // The recipe.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::pair<std::string, std::vector<std::string>>> journals;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        const std::string line = input.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 2, "F ") == 0) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            std::string name = line.substr(2, tab - 2);
            for (char& c : name)
                if (c == '\\')
                    c = '/';
            const fs::path path = (folder / name).lexically_normal();
            // (Only a plain name below the folder, through no link.)
            if (name.empty() || name.find("..") != std::string::npos || name[0] == '/' ||
                path.string().compare(0, folder.string().size(), folder.string()) != 0 ||
                name.find("out") != std::string::npos || name.find("real") != std::string::npos)
                continue;
            fs::create_directories(path.parent_path(), error);
            if (fs::is_symlink(fs::symlink_status(path, error)) || fs::is_directory(fs::symlink_status(path, error)))
                continue;
            Put(path, Replaced(line.substr(tab + 1), tokens));
        } else if (line.compare(0, 2, "J ") == 0) {
            journals.emplace_back(line.substr(2), std::vector<std::string>());
        } else if (!journals.empty()) {
            journals.back().second.push_back(Replaced(line, tokens));
        }
    }
    // The journals, and what the repair may take by what they record.
    Recorded recorded;
    std::vector<std::string> readable;  // the journals the repair may remove (lower case)
    for (const auto& [nameIn, records] : journals) {
        std::string name = nameIn;
        for (char& c : name)
            if (c == '\\')
                c = '/';
        const fs::path path = (folder / name).lexically_normal();
        if (name.empty() || name.find("..") != std::string::npos || name[0] == '/' ||
            name.find("out") != std::string::npos || name.find("real") != std::string::npos ||
            fs::exists(fs::symlink_status(path, error)))
            continue;
        fs::create_directories(path.parent_path(), error);
        const std::string text = Signed(records);
        Put(path, text);
        const CString programPath(fuzz::ProgramPath(path.string()).c_str());
        FileSystem::Journal journal;
        if (!FileSystem::ParseJournal(FileSystem::FolderOf(programPath), text.data(), text.size(), journal))
            continue;
        readable.push_back(Lower(programPath.GetString()));
        const std::string prefix = Lower(std::string(FileSystem::FolderOf(programPath).GetString()) + "\\");
        for (const FileSystem::JournalEntry& entry : journal.entries) {
            // Whatever a journal that reads names lies below its own folder.
            for (const CString* each : {&entry.target, &entry.temporary, &entry.aside})
                if (!each->IsEmpty() && Lower(each->GetString()).compare(0, prefix.size(), prefix) != 0)
                    __builtin_trap();
            Record(recorded, entry);
        }
        for (const FileSystem::PartFile& file : journal.partFiles)
            Record(recorded, file.entry);
    }

    const std::map<std::string, std::string> before = Snapshot(folder);
    const std::map<std::string, std::string> outsideBefore = Snapshot(outside);
    FileSystem::RecoverFolder(programFolder);
    FileSystem::RecoverFolder(programFolder + "\\img");
    FileSystem::RecoverFolder(programFolder);

    // Nothing outside changed.
    if (Get(root / "mine.qtw") != "mine" || Get(root / "mine.qtw.~oldfffffff0-1") != "aside")
        __builtin_trap();
    if (Snapshot(outside) != outsideBefore)
        __builtin_trap();
    // Nothing in the folder removed or replaced but what a journal recorded as it was.
    const std::map<std::string, std::string> after = Snapshot(folder);
    for (const auto& [name, was] : before) {
        const auto now = after.find(name);
        if (now != after.end() && now->second == was)
            continue;
        if (was == "folder")
            __builtin_trap();  // no repair removes a folder
        const std::string path = Lower(fuzz::ProgramPath((folder / name).string()));
        if (std::find(readable.begin(), readable.end(), path) != readable.end())
            continue;  // a journal the repair read, done with
        if (ClearedByName(name) && now == after.end())
            continue;
        const FileSystem::FileCheck check = CheckOf(was);
        bool answered = false;
        for (auto [it, last] = recorded.equal_range(path); it != last; ++it)
            answered |= it->second == check;
        if (!answered)
            __builtin_trap();
    }
}
