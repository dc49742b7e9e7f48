// The repair's check, plan and act (RepairSteps.h), and the check of a file's bytes a commit
// records.
#include "util/RepairSteps.h"

#include "util/FilePlatform.h"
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

// Whether the file at path is the one the commit recorded: its size and sum, both recorded
// (a journal records them for every file it moves) and both the same now. (Read from its folder:
// where the repair holds that folder, the held one.)
bool Answers(const CString& path, const FileCheck& recorded) {
    if (!recorded.Known())
        return false;
    FileCheck found;
    return CheckEntryFrom(path, FolderOf(path), found) && found == recorded;
}

// Whether no running program uses the file at path: one of this program's working names carries
// its writer's process id, which must have ended (or be this process, not using it). A name of
// another form (a file staged in a folder of the program's) has no process of its own.
bool OwnerEnded(const CString& path) {
    const CString name = NameOf(path);
    unsigned long process = 0;
    int base = 0;
    for (const char* marker : {".~tmp", ".~old"})
        if (ParseSiblingName(name, marker, process, base))
            return IsStale(path, process);
    return true;
}

// The steps that put the files of an interrupted commit right: finished keeps every new file
// (the old ones set aside go), else every old one comes back and the new ones go. Every file a
// step takes answers to the size and sum the commit recorded, and no running program uses it.
Plan PlanEntries(const std::vector<JournalEntry>& entries, bool finished, std::vector<RepairStep>& steps,
                 CString& blocked) {
    // (Checked before any step is planned on it.)
    const auto take = [&blocked](const CString& path, const FileCheck& recorded) {
        blocked = path;
        if (!OwnerEnded(path))
            return Plan::kBusy;
        return Answers(path, recorded) ? Plan::kReady : Plan::kChanged;
    };
    for (const JournalEntry& entry : entries) {
        const bool tempThere = !entry.temporary.IsEmpty() && Exists(entry.temporary);
        const bool asideThere = !entry.aside.IsEmpty() && Exists(entry.aside);
        const bool targetThere = Exists(entry.target);
        if (tempThere) {
            if (const Plan plan = take(entry.temporary, entry.fresh); plan != Plan::kReady)
                return plan;
            steps.push_back({entry.temporary, CString()});
        }
        if (finished) {
            // Every new file was put in place. One gone since leaves its old file in its place,
            // never nothing.
            if (!asideThere)
                continue;
            if (const Plan plan = take(entry.aside, entry.old); plan != Plan::kReady)
                return plan;
            steps.push_back({entry.aside, entry.temporary.IsEmpty() || targetThere ? CString() : entry.target});
            continue;
        }
        bool placeFree = !targetThere;
        if (!tempThere && !entry.temporary.IsEmpty() && targetThere && (asideThere || entry.aside.IsEmpty())) {
            // The new file took the place of the old one (or of none): it goes, when it is the
            // file the commit wrote.
            blocked = entry.target;
            if (!Answers(entry.target, entry.fresh))
                return Plan::kChanged;
            steps.push_back({entry.target, CString()});
            placeFree = true;
        }
        if (asideThere) {
            blocked = entry.target;
            if (!placeFree)
                return Plan::kChanged;  // its place taken since
            if (const Plan plan = take(entry.aside, entry.old); plan != Plan::kReady)
                return plan;
            steps.push_back({entry.aside, entry.target});
        }
    }
    blocked.Empty();
    return Plan::kReady;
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

std::vector<CString> StateOfFiles(const std::vector<std::pair<CString, std::vector<JournalEntry>>>& parts) {
    std::vector<CString> lines;
    const auto names = [](const std::vector<CString>& list) {
        CString text;
        for (std::size_t i = 0; i < list.size() && i < 8; ++i)
            text += (i == 0 ? CString() : CString(", ")) + list[i];
        if (list.size() > 8) {
            CString more;
            more.Format(" and %u more", static_cast<unsigned>(list.size() - 8));
            text += more;
        }
        return text;
    };
    for (const auto& part : parts) {
        const CString folder = Backslashed(part.first);
        const auto below = [&folder](const CString& path) {
            const CString full = Backslashed(path);
            return full.GetLength() > folder.GetLength() + 1 ? full.Mid(folder.GetLength() + 1) : NameOf(path);
        };
        std::vector<CString> fresh, old, changed, kept;
        for (const JournalEntry& entry : part.second) {
            const CString name = below(entry.target);
            Status status;
            const bool there = GetStatus(entry.target, status);
            if (there && !entry.temporary.IsEmpty() && Answers(entry.target, entry.fresh))
                fresh.push_back(name);
            else if (there && !entry.aside.IsEmpty() && Answers(entry.target, entry.old))
                old.push_back(name);
            else if (there)
                changed.push_back(name);
            if (!entry.aside.IsEmpty() && Exists(entry.aside))
                kept.push_back(name + " (its earlier version is in " + below(entry.aside) + ")");
            if (!entry.temporary.IsEmpty() && Exists(entry.temporary))
                kept.push_back(name + " (the save's version is in " + below(entry.temporary) + ")");
        }
        if (fresh.empty() && old.empty() && changed.empty() && kept.empty())
            continue;
        CString line = "In " + folder + ":";
        if (!fresh.empty())
            line += " the save's version of " + names(fresh) + ";";
        if (!old.empty())
            line += " the earlier version of " + names(old) + ";";
        if (!changed.empty())
            line += " changed since the save: " + names(changed) + ";";
        if (!kept.empty())
            line += " not in place: " + names(kept) + ";";
        lines.push_back(line.Left(line.GetLength() - 1));
    }
    return lines;
}

// (A journal in a folder that is not the one it was written in, or one this installation cannot
// vouch for.) Nothing is removed or replaced: a file set aside comes back only where its name is
// free and it answers to what was recorded of it. Unless intoAMix, only while no new file of the
// commit stands in its place there (a copy of a folder is left whole as it was copied).
void PlanPutBackOnly(const std::vector<JournalEntry>& entries, std::vector<RepairStep>& steps, bool intoAMix) {
    for (const JournalEntry& entry : entries)
        if (!intoAMix && !entry.temporary.IsEmpty() && !(entry.fresh == entry.old) && Answers(entry.target, entry.fresh))
            return;
    for (const JournalEntry& entry : entries) {
        Status status;
        if (!entry.aside.IsEmpty() && Exists(entry.aside) && !GetStatus(entry.target, status) && !IsLink(entry.target) &&
            OwnerEnded(entry.aside) && Answers(entry.aside, entry.old))
            steps.push_back({entry.aside, entry.target});
    }
}

bool TakeSteps(const std::vector<RepairStep>& steps, const CString& folder, int& step) {
    bool ok = true;
    for (const RepairStep& each : steps) {
        Faults().BeforeRepairStep(step++);
        if (each.to.IsEmpty()) {
            if (RemoveFileItself(each.path, folder) != Removal::kRemoved)
                ok = false;
        } else if (!MoveEntry(each.path, each.to, folder)) {
            ok = false;
        }
    }
    // The renames and removals on the disk before the journal that speaks for them goes: else a
    // power cut could leave the folder half put right with nothing to say so.
    std::vector<CString> folders;
    for (const RepairStep& each : steps)
        for (const CString& path : {each.path, each.to})
            if (!path.IsEmpty() &&
                std::none_of(folders.begin(), folders.end(), [&](const CString& f) { return SamePath(f, FolderOf(path)); }))
                folders.push_back(FolderOf(path));
    for (const CString& each : folders)
        ok = FlushFolderToDisk(each) && ok;
    return ok;
}

}  // namespace FileSystem
