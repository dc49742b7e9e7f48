// Writes the seeds of the journal fuzz target (JournalFuzz.cpp): real journals of saves stopped
// after each step of their commit, with the files each left, as recipes of that target. A save
// into one folder (two files replaced, one new, one removed) and a save across the folder and its
// sub-folder img. The records lose their signatures (the target signs them with its own key) and
// the folders' paths and identities become the target's tokens.
//
//   journal_seeds <corpus folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "util/FileFaults.h"
#include "tests/FileSeams.h"
#include "util/FileLayerPrimitives.h"
#include "util/FileLayerWatched.h"
#include "util/FileSystem.h"
#include "util/InstallationKey.h"
#include "util/ReplacementBatch.h"

namespace {
namespace fs = std::filesystem;

std::string Get(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ProgramPath(const fs::path& path)
{
    std::string text = path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

int g_stopAt = -1;
int g_steps = 0;
bool StopAt(int step)
{
    g_steps = step + 1 > g_steps ? step + 1 : g_steps;
    return step == g_stopAt;
}

// One save into folders (below bars), stopped after step (-1: not stopped).
void Save(const fs::path& bars, const std::vector<std::string>& folders, int step)
{
    g_stopAt = step;
    FileSystem::SetCommitStopForTesting(StopAt);
    {
        FileSystem::JointCommit joint;
        for (const std::string& folder : folders) {
            const CString at((ProgramPath(bars) + (folder.empty() ? "" : "\\" + folder)).c_str());
            FileSystem::ReplacementBatch batch;
            FileSystem::WriteWholeFile(at + "\\a.qtw", "new a", 5);
            FileSystem::WriteWholeFile(at + "\\b.gif", "new b", 5);
            FileSystem::WriteWholeFile(at + "\\n.gif", "new n", 5);
            batch.AddRemoval(at + "\\r.gif");
            batch.Commit();
        }
        joint.Commit();
    }
    FileSystem::SetCommitStopForTesting(nullptr);
}

// The folder as a recipe: each plain file it holds (the journals as their records).
std::string Recipe(const fs::path& bars)
{
    const std::string pid = [] {
        char text[16];
        std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(::getpid()));
        return std::string(text);
    }();
    const std::string barsPath = ProgramPath(bars), imgPath = ProgramPath(bars / "img");
    const std::string barsId = FileSystem::FolderIdentity(CString(barsPath.c_str()));
    const std::string imgId = FileSystem::FolderIdentity(CString(imgPath.c_str()));
    const auto tokens = [&](std::string text) {
        for (const char* marker : {".~tmp", ".~old", ".~jnl"})
            ReplaceAll(text, std::string(marker) + pid + "-", std::string(marker) + "fffffff0-");
        ReplaceAll(text, imgPath, "IMG");
        ReplaceAll(text, barsPath, "BARS");
        ReplaceAll(text, imgId, "ID_IMG");
        ReplaceAll(text, barsId, "ID_BARS");
        return text;
    };
    std::string files, journals;
    for (const auto& entry : fs::recursive_directory_iterator(bars)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = tokens(ProgramPath(fs::relative(entry.path(), bars)));
        const std::string bytes = Get(entry.path());
        if (name.find(".~jnl") == std::string::npos) {
            files += "F " + name + "\t" + bytes + "\n";
            continue;
        }
        journals += "J " + name + "\n";
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = bytes.find('\n', at);
            std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? bytes.size() : end + 1;
            line.resize(line.rfind('\t'));  // its signature
            journals += tokens(line) + "\n";
        }
    }
    return files + journals;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: journal_seeds <corpus folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path work = fs::temp_directory_path() / ("bw-journal-seeds-" + std::to_string(::getpid()));
    fs::create_directories(work / "key");
    FileSystem::SetInstallationKeyFolder(CString(ProgramPath(work / "key").c_str()));
    fs::create_directories(out);
    const struct {
        const char* name;
        std::vector<std::string> folders;
    } saves[] = {{"one-folder", {""}}, {"two-folders", {"", "img"}}};
    int written = 0;
    for (const auto& save : saves) {
        // How many steps its commit takes.
        const fs::path bars = work / "bars";
        g_steps = 0;
        for (int step = -1; step < g_steps; ++step) {
            fs::remove_all(bars);
            fs::create_directories(bars / "img");
            for (const std::string& folder : save.folders)
                for (const char* name : {"a.qtw", "b.gif", "r.gif"})
                    Put(bars / folder / name, std::string("old ") + name[0]);
            Save(bars, save.folders, step);
            if (step < 0)
                continue;
            Put(out / (std::string("stopped-") + save.name + "-" + std::to_string(step) + ".txt"), Recipe(bars));
            ++written;
        }
    }
    fs::remove_all(work);
    std::printf("%d seeds written to %s\n", written, out.string().c_str());
    return 0;
}
