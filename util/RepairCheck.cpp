// The repair's checks (RepairSteps.h), and the check of a file's bytes a commit records.
#include "util/RepairSteps.h"

#include "util/FileLayerCommits.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace FileSystem {

bool CheckFile(const CString& path, FileCheck& check, const CString& base) {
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

bool CheckEntry(const CString& path, FileCheck& check, const CString& base) {
    if (CheckFile(path, check, base))
        return true;
    // A link is recorded as one (what it leads to is never read).
    Status status;
    if (!GetStatus(path, status) || !(status.link || LeadsElsewhere(path)))
        return false;
    check = FileCheck();
    check.size = FileCheck::kLink;
    return true;
}

bool Answers(const CString& path, const FileCheck& recorded, const CString& base) {
    if (!recorded.Known())
        return false;
    FileCheck found;
    return CheckEntry(path, found, base.IsEmpty() ? FolderOf(path) : base) && found == recorded;
}

bool IsLinkEntry(const CString& path) {
    Status status;
    return GetStatus(path, status) ? status.link || LeadsElsewhere(path) : false;
}

bool Among(const std::vector<CString>& paths, const CString& path) {
    return std::any_of(paths.begin(), paths.end(), [&](const CString& each) { return SamePath(each, path); });
}

void AddOnce(std::vector<CString>& paths, const CString& path) {
    if (!Among(paths, path))
        paths.push_back(path);
}

bool CheckSteps(const std::vector<RepairStep>& steps) {
    for (auto each = steps.begin(); each != steps.end(); ++each) {
        // Its place taken since (unless an earlier step removes or moves what stands there).
        const bool freed = std::any_of(steps.begin(), each, [&](const RepairStep& earlier) {
            return SamePath(earlier.path, each->to);
        });
        if (!each->to.IsEmpty() && !freed && Exists(each->to))
            return false;
        if (!Answers(each->path, each->recorded))
            return false;
    }
    return true;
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

// 4. Every step planned takes a file the commit recorded, to a free name (else one changed or was
// taken since: nothing moves); with nothing to move, the files stand as the commit's way says
// (else the journal was restored alone, or its files changed since: nothing is done on its word).
bool JournalRepair::CheckPlan() {
    bool anyStep = false;
    for (const std::vector<RepairStep>& steps : m_steps) {
        if (!CheckSteps(steps)) {
            m_refused = kLeftChanged;
            return false;
        }
        anyStep |= !steps.empty();
    }
    if (!anyStep && !FilesAgree(m_finished)) {
        m_refused = kLeftUnsettled;
        return false;
    }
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
