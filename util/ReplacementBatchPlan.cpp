// The commit's first phase, plan (util/ReplacementBatchCommit.h).
#include "util/ReplacementBatchCommit.h"

#include "util/RepairSteps.h"

#include <algorithm>

namespace FileSystem {
namespace commit {

namespace {

// The deepest folder that holds every one of paths; empty when they share none (two drives).
// (Each path's folder is compared in place: a commit asks this of every file's two names.)
CString CommonFolder(const std::vector<CString>& paths) {
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    std::string common;
    bool first = true;
    for (const CString& path : paths) {
        if (path.IsEmpty())
            continue;
        const char* text = path.GetString();
        std::size_t folder = static_cast<std::size_t>(path.GetLength());
        while (folder > 0 && !slash(text[folder - 1]))
            --folder;
        if (folder <= 1)
            return CString();
        --folder;  // (the folder's length, without the slash after it)
        if (first) {
            common.assign(text, folder);
            for (char& c : common)
                if (c == '/')
                    c = '\\';
            first = false;
            continue;
        }
        // Shorten common to a folder that also holds path.
        while (!common.empty()) {
            const std::size_t length = common.size();
            if (folder == length || (folder > length + 1 && slash(text[length]))) {
                std::size_t i = 0;
                while (i < length && (slash(text[i]) ? '\\' : LowerAscii(text[i])) == LowerAscii(common[i]))
                    ++i;
                if (i == length)
                    break;
            }
            const std::size_t up = common.rfind('\\');
            if (up == std::string::npos || up == 0)
                common.clear();
            else
                common.resize(up);
        }
        if (common.empty())
            return CString();
    }
    return CString(common.c_str(), static_cast<int>(common.size()));
}

}  // namespace

bool CommitRun::PlanCommit() {
    HoldFolders();
    RepairFoldersFirst();
    return CheckHeldBack() && PlanJournals();
}

// Each part's folder, resolved once now (a link the user made to it followed) and held until the
// commit ends, and each folder of its files below it, reached from it without a link: the
// commit's moves and removals start from these, never from the paths looked up again.
void CommitRun::HoldFolders() {
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        const CommitPart& part = m_parts[p];
        std::vector<CString> paths = part.targets;
        paths.insert(paths.end(), part.temporaries.begin(), part.temporaries.end());
        Plan& plan = m_plans[p];
        plan.base = CommonFolder(paths);
        if (plan.base.IsEmpty() || !m_hold.Hold(plan.base))
            continue;  // (without it each call reaches the folder itself, as it would anyway)
        std::vector<CString> below;
        for (const CString& path : paths) {
            const CString folder = FolderOf(path);
            if (!folder.IsEmpty() && folder.CompareNoCase(plan.base) != 0 && !Among(below, folder)) {
                below.push_back(folder);
                m_hold.Hold(folder, plan.base);  // (a folder it cannot reach fails its files' moves)
            }
        }
    }
}

// An interrupted commit or a crashed write in these folders is put right before this one starts:
// each file's folder, and the folder above all of a part's files (where files staged in a folder
// of their own keep their journal), before a file there is found still named by a journal.
void CommitRun::RepairFoldersFirst() {
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        for (const CString& target : m_parts[p].targets)
            RepairOnce(FolderOf(target));
        RepairOnce(m_plans[p].base);
    }
}

void CommitRun::RepairOnce(const CString& folder) {
    if (folder.IsEmpty() || Among(m_repaired, folder))
        return;
    m_repaired.push_back(folder);
    std::vector<Repair> repairs;
    std::vector<RepairedName> changed;
    bool noneThere = false;
    RecoverFolderWhole(folder, repairs, &changed, &noneThere);
    // (A folder the repair found no journal in holds no name back: not listed again for it.)
    if (noneThere)
        m_heldNames.emplace_back(folder, std::vector<CString>());
    if (!changed.empty())
        LookAgainWhereRepaired(changed);
}

// The names a repair before this commit changed: where the save's look found just what the
// repair took away (the interrupted commit's file, unchanged since: the same stamp, and the bytes
// the save knows of it those its journal recorded) or found nothing where the repair put a file
// back, the repair's doing stands in place of the look, and the name is looked at again. Anything
// else the look found there is gone by another program's doing since, and the commit finds it so
// (their presence as it is now against the look).
void CommitRun::LookAgainWhereRepaired(const std::vector<RepairedName>& changed) {
    for (CommitPart& part : m_parts) {
        for (std::size_t i = 0; i < part.targets.size(); ++i) {
            // (What stood at the name as the first step there began.)
            const auto stood = std::find_if(changed.begin(), changed.end(),
                                            [&](const RepairedName& name) { return SamePath(name.path, part.targets[i]); });
            if (stood == changed.end())
                continue;
            const FileLook now = LookAtFile(part.targets[i]);
            if (!part.present.empty())
                part.present[i] = now.there;
            const bool lookedAt = part.there[i] > 0 && part.targetStamps[i].Known();
            const bool sawIt =
                stood->stood ? lookedAt && part.targetStamps[i] == stood->stamp &&
                                   !(part.read[i].size >= 0 && !(part.read[i] == stood->recorded))
                             : part.there[i] == 0;
            if (!sawIt)
                continue;
            part.there[i] = now.there ? 1 : 0;
            part.targetStamps[i] = now.stamp;
            part.read[i] = now.undecided ? now.bytes : FileCheck();
            part.undecided[i] = now.undecided;
        }
    }
}

// A file that a commit cut short still names once the repair has put right what it could (its
// journal left as found, for the user to settle) is neither replaced nor removed: the version at
// its name is one the user was told of. (Each folder's journals read once for all the files.)
bool CommitRun::CheckHeldBack() {
    for (const CommitPart& part : m_parts)
        for (const CString& target : part.targets)
            if (NamedByJournal(target, &m_heldNames))
                return Fail(target, WriteFailure::kHeldBack);
    return true;
}

// The names the old files step aside to, and the journals that say so, before anything moves:
// one per part, in the folder above all of the files it moves.
bool CommitRun::PlanJournals() {
    for (std::size_t p = 0; p < m_parts.size(); ++p) {
        const CommitPart& part = m_parts[p];
        Plan& plan = m_plans[p];
        const std::size_t count = part.targets.size();
        plan.asides.resize(count);
        plan.movedAside.assign(count, false);
        plan.placed.assign(count, false);
        plan.asideStamps.assign(count, FileStamp());
        std::vector<CString> paths;
        for (std::size_t i = 0; i < count; ++i) {
            const bool left = Among(part.leftInPlace, part.targets[i]);
            // What the batch saw just before (or, at a name a repair changed since, what is there
            // now: LookAgainWhereRepaired).
            Status status;
            const bool present = !part.present.empty() ? part.present[i] : GetStatus(part.targets[i], status);
            // A file that came or went since the save looked is another program's doing: the
            // save was made without it, and replaces nothing.
            if (present != (part.there[i] > 0))
                return Fail(part.targets[i], WriteFailure::kChangedElsewhere);
            // (A name of an identifier of its own, not looked for: no other writer has it, and the
            // rename aside never replaces an entry, so that one there after all fails the commit
            // with every file as it was.)
            if (!left && present)
                plan.asides[i] = NextSiblingName(part.targets[i], ".~old");
            if (part.temporaries[i].IsEmpty() && plan.asides[i].IsEmpty())
                continue;  // nothing to remove
            plan.entries.push_back({part.targets[i], part.temporaries[i], plan.asides[i], {}, {}});
            plan.indices.push_back(i);
            paths.push_back(part.targets[i]);
            paths.push_back(part.temporaries[i]);
        }
        if (plan.entries.empty() || part.scratch)
            continue;  // (nothing to remove, or nothing a repair need put right)
        plan.folder = CommonFolder(paths);
        // No folder holds them all (two drives): without a journal a crash could not be put
        // right, so the commit does not start.
        if (plan.folder.IsEmpty())
            return Fail(plan.entries.front().target, WriteFailure::kCannotCreate);
        RepairOnce(plan.folder);  // (a batch staged elsewhere keeps its journal above its files)
        plan.journal.path = UniqueSiblingName(plan.folder + "\\" + NameOf(plan.entries.front().target), ".~jnl");
        m_journaled.push_back(p);
    }
    return true;
}

}  // namespace commit
}  // namespace FileSystem
