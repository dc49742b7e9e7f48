// The repair's checks (RepairSteps.h): the journal read is this commit's and its files lie
// below its folders; every file a step takes is the one the commit recorded, no running
// program's, and goes to a free name; and the check of a file's bytes a commit records.
#include "util/RepairSteps.h"

#include "util/FileLayerCommits.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace FileSystem {

namespace {
// CheckFile's reading, from base (its folder where a repair holds it).
bool CheckFileFrom(const CString& path, const CString& base, FileCheck& check) {
    // The file itself, its kind asked of the open file: a link put in its place after any look
    // is never read, nor its sum taken for the file's own.
    std::FILE* file = OpenFileItself(path, base.IsEmpty() ? nullptr : base.GetString());
    if (!file)
        return false;
    check = FileCheck();
    check.size = 0;
    check.sum = kContentSumStart;
    // Read straight into the block, unbuffered: a buffered stream would first ask the system for
    // the file's size (to size its own buffer) and copy every byte twice. A short read at the end
    // of the file ends the loop: the system has said there is no more.
    std::setvbuf(file, nullptr, _IONBF, 0);
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        check.sum = ContentSum(buffer, got, check.sum);
        check.size += static_cast<std::int64_t>(got);
        if (got < sizeof buffer && std::feof(file))
            break;
    }
    const bool whole = !std::ferror(file);
    std::fclose(file);
    return whole;
}

bool CheckEntryFrom(const CString& path, const CString& base, FileCheck& check) {
    if (CheckFileFrom(path, base, check))
        return true;
    // A link is recorded as one (what it leads to is never read).
    Status status;
    if (!GetStatus(path, status) || !(status.link || LeadsElsewhere(path)))
        return false;
    check = FileCheck();
    check.size = FileCheck::kLink;
    return true;
}
}  // namespace

bool CheckFile(const CString& path, FileCheck& check) { return CheckFileFrom(path, CString(), check); }

bool CheckEntry(const CString& path, FileCheck& check) { return CheckEntryFrom(path, CString(), check); }

bool Answers(const CString& path, const FileCheck& recorded, const CString& base) {
    if (!recorded.Known())
        return false;
    FileCheck found;
    return CheckEntryFrom(path, base.IsEmpty() ? FolderOf(path) : base, found) && found == recorded;
}

bool IsLinkEntry(const CString& path) {
    Status status;
    return GetStatus(path, status) ? status.link || LeadsElsewhere(path) : false;
}

Checked CheckSteps(const std::vector<RepairStep>& steps) {
    for (auto each = steps.begin(); each != steps.end(); ++each) {
        // Its place taken since (unless an earlier step removes or moves what stands there).
        const bool freed = std::any_of(steps.begin(), each, [&](const RepairStep& earlier) {
            return SamePath(earlier.path, each->to);
        });
        if (!each->to.IsEmpty() && !freed && Exists(each->to))
            return Checked::kChanged;
        if (!Answers(each->path, each->recorded))
            return Checked::kChanged;
    }
    return Checked::kReady;
}

Told WhatTheFilesTell(const JournalEntry& entry) {
    if (entry.fresh.Known() && entry.fresh == entry.old)
        return Told::kNothing;
    Status status;
    const bool there = GetStatus(entry.target, status);
    const bool isNew = entry.temporary.IsEmpty() ? !there : there && Answers(entry.target, entry.fresh);
    const bool isOld = entry.aside.IsEmpty() ? !there : there && Answers(entry.target, entry.old);
    return isNew == isOld ? Told::kNothing : isNew ? Told::kNew : Told::kOld;
}

namespace repair {

// The journal read is this commit's: its folder is the one the journal was written in, whatever
// its path is now (a rename keeps a folder's identity, a copy or a restore does not, and a link
// leads to the identity of where it leads), and its name the one the commit gave it (a copy
// beside it, or one renamed, is not the commit's); its other journals are this commit's; and
// every file they name lies below its journal's folder.
bool JournalRepair::ThisCommits(Repair& repair, Outcome& outcome) {
    const Journal& own = m_read.front().journal;
    if (FolderIdentity(m_folder) != own.identity || NameOf(Backslashed(own.self)).CompareNoCase(NameOf(m_path)) != 0) {
        outcome = PutBackOnly(repair);
        return false;
    }
    // Where the system keeps no time for the folder, a folder made again where it was, or a second
    // volume's, reads like it: a journal carried there alone (or with only its working files) is
    // told apart by the folder's files, of which none stands at its name and some cannot be
    // where any step of the commit would leave them. Nothing moves on its word, here or in the
    // commit's other folders.
    if (!IdentityProven(own.identity) && !FilesStandAsItLeftThem(own)) {
        outcome = LeaveChanged(repair, kLeftUnsettled);
        return false;
    }
    m_moved = !SamePath(own.self, m_path);
    m_first = own.parts.empty() ? m_path : CString();
    // Nor does one such folder decide another's fate: a made-again folder (or a second volume's)
    // holding a copy of the journal with every working file beside it reads exactly like the
    // commit's. So unless every folder of the commit keeps its time, each goes by its own journal.
    m_alone = !own.parts.empty() &&
              (!IdentityProven(own.identity) || std::any_of(own.partIdentities.begin(), own.partIdentities.end(),
                          [&](const std::string& identity) { return !IdentityProven(identity); }));
    if (!HoldOtherParts(repair, outcome)) {
        outcome = Keep(outcome);
        return false;
    }
    if (!NamesStayBelowTheirFolders()) {
        outcome = Leave(repair, {m_path}, kLeftThroughLink);
        return false;
    }
    return true;
}

// Whether the journal's folder holds its files as some step of the commit leaves them: a file of
// the save at its name, or else, for each file, where the commit had it just before putting it in
// place (its new version staged, its old one set aside; a file the commit removes, set aside or
// gone). A folder with none of the save's files
// at their names and one that none of those steps explains is not the commit's.
bool JournalRepair::FilesStandAsItLeftThem(const Journal& journal) {
    bool anyAtItsName = false, allExplained = true;
    for (const JournalEntry& entry : journal.entries) {
        if (Exists(entry.target) || IsLinkEntry(entry.target)) {
            anyAtItsName = true;
            continue;
        }
        const bool aside = !entry.aside.IsEmpty() && (Exists(entry.aside) || IsLinkEntry(entry.aside));
        const bool staged = !entry.temporary.IsEmpty() && (Exists(entry.temporary) || IsLinkEntry(entry.temporary));
        // (Removed by the save, set aside or gone; else its new version waits under its working
        // name, and the old one, where there was one, is set aside.)
        if (!entry.temporary.IsEmpty() && !(staged && (aside || entry.aside.IsEmpty())))
            allExplained = false;
    }
    return anyAtItsName || allExplained;
}

// Every file a journal names lies in its folder, no link on the way, and none is a link
// the platform shows as a plain file (which no move or removal could take as itself): the
// primitives would refuse each such step, and a commit half put right is no better. So
// nothing moves unless every step can be taken.
bool JournalRepair::NamesStayBelowTheirFolders() const {
    for (const ReadJournal& journal : m_read) {
        const CString journalFolder = FolderOf(journal.path);
        for (const JournalEntry& entry : journal.journal.entries)
            for (const CString* name : {&entry.target, &entry.temporary, &entry.aside})
                if (!name->IsEmpty() && (!NoLinkBelow(journalFolder, *name) || LeadsElsewhere(*name)))
                    return false;
    }
    return true;
}

// Holds the folder of each journal read, the folders below it its files lie in, and the
// folders of the parts whose journal is gone; false when one cannot be held, or a journal's
// folder held is not the one its journal recorded.
bool JournalRepair::HoldFolders(FolderHold& hold) const {
    for (const ReadJournal& journal : m_read) {
        if (journal.unread)
            continue;
        const CString folder = FolderOf(journal.path);
        if (!hold.Hold(folder) || FolderIdentity(folder) != journal.journal.identity)
            return false;
        std::vector<CString> below;
        for (const JournalEntry& entry : journal.journal.entries) {
            const CString its = FolderOf(entry.target);
            if (!SamePath(its, folder) &&
                std::none_of(below.begin(), below.end(), [&](const CString& b) { return SamePath(b, its); })) {
                below.push_back(its);
                hold.Hold(its, folder);  // (one it cannot reach fails its files' moves)
            }
        }
    }
    for (const auto& gone : m_partGone)
        hold.Hold(gone.second);
    return true;
}

// Every file that tells of the commit's way stands as that way leaves it: finished, each
// new file in its place (none removed by the save there); else each old one.
bool JournalRepair::FilesAgree(bool finished) const {
    for (const ReadJournal& journal : m_read)
        for (const JournalEntry& entry : journal.journal.entries)
            if (WhatTheFilesTell(entry) == (finished ? Told::kOld : Told::kNew))
                return false;
    return true;
}

}  // namespace repair
}  // namespace FileSystem
