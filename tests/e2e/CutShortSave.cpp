// e2e_cut_short_save FOLDER: leaves in FOLDER a save of news.html cut short as a crash of this
// installation's program would leave it, then ends, so that the program's next start finds it
// and puts it right. The old page ("old news") is set aside, the new one ("new news") complete
// beside it, and the commit's journal names both; nothing stands in news.html's place. A journal
// made by hand is not one this installation wrote, and a start leaves it as found: the commit
// runs here, through the program's own file layer, under the same user's installation key.
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

#include "util/FileFaults.h"
#include "tests/FileSeams.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacingWriter.h"

namespace {
constexpr char kOldPage[] = "old news\r\n";
constexpr char kNewPage[] = "new news\r\n";
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_cut_short_save FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    const std::string page = folder + "news.html";
    if (!FileSystem::WriteWholeFile(page.c_str(), kOldPage, std::strlen(kOldPage))) {
        std::fprintf(stderr, "e2e_cut_short_save: %s could not be written\n", page.c_str());
        return 1;
    }
    // Ended once the old page is set aside (step 0 is the journal on the disk, step 1 the one
    // file set aside), as a crash would end it.
    FileSystem::SetCommitStopForTesting([](int step) { return step >= 1; });
    bool committed = true;
    {
        FileSystem::ReplacementBatch batch;
        if (!FileSystem::WriteWholeFile(page.c_str(), kNewPage, std::strlen(kNewPage))) {
            std::fprintf(stderr, "e2e_cut_short_save: the new %s could not be written\n", page.c_str());
            return 1;
        }
        committed = batch.Commit();
    }
    FileSystem::SetCommitStopForTesting(nullptr);
    if (committed || GetFileAttributesA(page.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "e2e_cut_short_save: the save was not cut short where it should be\n");
        return 1;
    }
    return 0;
}
