// Putting a folder right after a crash: each journal found there is an interrupted commit,
// repaired as RepairSteps.h lists (with the journals of the same commit in other folders, as
// one); then what crashed writes left is cleared. A repair never goes through a link, and
// leaves a running program's journal and files alone.
#include "util/FolderRepair.h"

#include "util/FilePlatform.h"
#include "util/FileLayerCommits.h"
#include "util/RepairSteps.h"
#include "util/ReplacementJournal.h"

#include <algorithm>
#include <string>
#include <utility>

namespace FileSystem {

using repair::JournalRepair;
using repair::Outcome;

std::vector<std::pair<CString, bool>> JournalsIn(const CString& folder, bool stale) {
    std::vector<std::pair<CString, bool>> journals;
    Finder finder;
    CString name;
    Status status;
    for (bool more = finder.First(folder + "\\*.~jnl*", name, status, Finder::Detail::kKind); more;
         more = finder.Next(name, status)) {
        unsigned long process = 0;
        int base = 0;
        const CString path = folder + "\\" + name;
        // (A running commit holds its journal, of either form.)
        if (!status.folder && ParseSiblingName(name, ".~jnl", process, base) && (!stale || !HeldByRunningWriter(path)))
            journals.emplace_back(path, status.link);
    }
    return journals;
}

namespace {

// The longest full path the system takes in every call the layer makes (Windows' limit).
constexpr int kLongestPath = 260;

CString PlainFolder(const CString& folderIn) {
    CString folder = Backslashed(folderIn);
    while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '\\')
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

// Repairs the journals in folder (and, once, the other folders of the commits repaired there);
// settled is set when no journal there is left, kept or busy; changed, when given, receives each
// name their steps changed. again: the folder's visit after its commits' other folders, for a
// first journal kept for them (nothing it finds done is told again).
bool RepairJournalsIn(const CString& folder, std::vector<Repair>& repairs, std::vector<RepairedName>* changed,
                      bool& settled, bool again = false, bool* noneThere = nullptr) {
    settled = true;
    if (folder.IsEmpty())
        return true;
    const TellTogether together(repairs);
    // Only plain files are journals: a link of a journal's name is not one this program made,
    // and is named to the user.
    std::vector<CString> journals, links;
    const auto found = JournalsIn(folder, false);
    if (noneThere)
        *noneThere = found.empty();
    for (const auto& journal : found)
        (journal.second ? links : journals).push_back(journal.first);
    if (!links.empty()) {
        ReportLeft(links, kLeftThroughLink, repairs);
        settled = false;
    }
    std::vector<CString> others;   // the folders of the other journals of commits repaired here
    bool keptForParts = false;     // a first journal stays here for the repair of those
    std::vector<CString> touched;  // every journal those repairs held (some gone now)
    bool whole = true;
    for (const CString& journal : journals) {
        // A commit's journals may lie side by side here: the repair of the first one releases
        // the others, which this listing still names. Gone now, they were put right with it.
        if (!Exists(journal)) {
            // One the system will not show by its full path (Windows: past its 260 characters)
            // is not gone, and nothing of it can be put right from here: it is named.
            if (journal.GetLength() >= kLongestPath && !Among(touched, journal)) {
                ReportLeft({journal}, kLeftTooLong, repairs);
                settled = false;
            }
            continue;
        }
        Repair repair;
        JournalRepair run(folder, journal, changed);
        const Outcome outcome = run.Run(repair, others);
        touched.insert(touched.end(), run.Touched().begin(), run.Touched().end());
        if (outcome == Outcome::kRepaired) {
            ReportRepair(repair, repairs, run.Quiet() || (again && !run.ChangedHere()));
            if (run.KeptForParts()) {
                keptForParts = true;
                settled = false;
            }
            continue;
        }
        // (Left or blocked: told now. A left one's note need not stay, the journal itself does.)
        if (outcome == Outcome::kLeft || outcome == Outcome::kBlocked)
            ReportRepair(repair, repairs);
        whole = whole && outcome == Outcome::kLeft;
        settled = false;
    }
    // The other folders of a commit repaired here: their journals are put right now too, not
    // when a save next goes there. (Once: their own commits' other folders wait for their visit.)
    static thread_local int depth = 0;
    if (depth == 0) {
        ++depth;
        for (const CString& other : others) {
            bool alsoSettled = true;
            if (!SamePath(other, folder))
                RepairJournalsIn(PlainFolder(other), repairs, changed, alsoSettled);
        }
        // (Each folder went by its own journal.) The first one kept for the others goes now that
        // theirs are gone, unless one is still there.
        if (keptForParts) {
            settled = true;
            whole = RepairJournalsIn(folder, repairs, changed, settled, true) && whole;
        }
        --depth;
    }
    return whole;
}

}  // namespace

bool RecoverFolderWhole(const CString& folder, std::vector<Repair>& repairs, std::vector<RepairedName>* changed,
                        bool* noneThere) {
    bool settled = true;
    return RepairJournalsIn(PlainFolder(folder), repairs, changed, settled, false, noneThere);
}

bool RecoverNotedFolder(const CString& folderIn, const std::vector<std::pair<CString, FileCheck>>& names,
                        std::vector<Repair>& repairs, std::time_t notedUntil) {
    const CString folder = PlainFolder(folderIn);
    bool settled = true;
    if (!RepairJournalsIn(folder, repairs, nullptr, settled) || NamedAboveOrIn(folder, names))
        return false;
    // What the ended writer's crashed writes left there, once no journal speaks for its files: the
    // working files its note names, as it records them; one changed since stays, told.
    ReportLeft(ClearNotedNames(folder, names, notedUntil), kLeftChanged, repairs);
    return true;
}

void NameOtherPartsLeft(const Journal& own, const CString& path, std::vector<CString>& left) {
    for (std::size_t k = 0; SamePath(path, own.self) && k < own.parts.size(); ++k) {
        const CString part = Backslashed(own.parts[k]);
        if (!SamePath(part, own.self) && FolderIdentity(FolderOf(part)) == own.partIdentities[k] &&
            JournalOfCommitAt(part, own.nonce))
            left.push_back(part);
    }
}

void NameCommitsLeftIn(const CString& folder, const std::string& identity, Repair& left) {
    const std::size_t before = left.left.size();
    for (const auto& found : JournalsIn(folder, true)) {
        const CString& path = found.first;
        Journal journal;
        if (found.second || !ReadJournalAt(folder, path, journal) || journal.identity != identity)
            continue;
        left.left.push_back(path);
        NameOtherPartsLeft(journal, path, left.left);
        if (left.commit.empty()) {
            left.commit = journal.nonce;
            left.what = journal.what;
        }
    }
    if (left.left.size() == before)
        left.left.push_back(folder);
    left.why |= kLeftElsewhere;
}

std::vector<Repair> NameJournalsLeftIn(const CString& folderIn) {
    std::vector<Repair> repairs;
    const CString folder = PlainFolder(folderIn);
    if (folder.IsEmpty())
        return repairs;
    std::vector<CString> left;
    // (Not one a running program's commit holds: that save was not cut short.)
    for (const auto& found : JournalsIn(folder, true))
        left.push_back(found.first);
    ReportLeft(left, kLeftThroughLink, repairs);
    return repairs;
}

std::vector<Repair> RecoverFolder(const CString& folder) {
    std::vector<Repair> repairs;
    RecoverFolderWhole(folder, repairs);
    return repairs;
}

}  // namespace FileSystem
