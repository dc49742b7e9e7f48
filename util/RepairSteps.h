// The repair's phases below the run of one journal (FolderRepair.cpp): check a file against what
// its commit recorded, plan the steps that put a commit's files right, act on them; and tell the
// user what was done, once (RepairTell.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/core/CString.h"
#include "util/FolderRepair.h"
#include "util/ReplacementJournal.h"

namespace FileSystem {

// Check: whether the file at path is the one the commit recorded (its size and sum, both
// recorded and both the same now), and whether no running program uses it (one of this
// program's working names carries its writer's process id, which must have ended).
bool Answers(const CString& path, const FileCheck& recorded);
bool OwnerEnded(const CString& path);

// One step of a repair: a file removed, or moved back into its place.
struct RepairStep {
    CString path;
    CString to;  // empty: removed
};

enum class Plan {
    kReady,
    kChanged,  // a step would take a file the commit did not record (changed or taken since, or
               // not this commit's), or put one where another file stands now: no step is taken,
               // and the user hears which file (blocked)
    kBusy,     // a running program uses a file: no step is taken, a later repair tries again
};

// Plan: the steps that put the files of an interrupted commit right: finished keeps every new
// file (the old ones set aside go), else every old one comes back and the new ones go. Every
// file a step takes answers to the size and sum the commit recorded, and no running program
// uses it. blocked names the file that stopped the plan.
Plan PlanEntries(const std::vector<JournalEntry>& entries, bool finished, std::vector<RepairStep>& steps,
                 CString& blocked);
// Whether an entry's files tell that its new file took its place (placed) or did not (kept
// old): neither for an entry whose new and old bytes are the same, or whose file changed since.
enum class Told { kNothing, kNew, kOld };
Told WhatTheFilesTell(const JournalEntry& entry);
// (A journal in a folder that is not the one it was written in, or one this installation cannot
// vouch for.) Nothing is removed or replaced: a file set aside comes back only where its name is
// free and it answers to what was recorded of it; unless intoAMix (a journal that cannot be
// vouched for, where a file missing from its name is worse than a folder holding files of both
// saves, which the user is told of), only while no new file of the commit is in place.
void PlanPutBackOnly(const std::vector<JournalEntry>& entries, std::vector<RepairStep>& steps, bool intoAMix);
// Act: takes the steps below folder; false when one was not taken. step counts them (the
// faults' seam).
bool TakeSteps(const std::vector<RepairStep>& steps, const CString& folder, int& step);
// (The folder a start-up note of this installation names, its writer ended.) Repairs its
// journals; once none is left there, clears what that writer's crashed writes left by their
// names. False when a journal there is left for a later try.
bool RecoverNotedFolder(const CString& folder, unsigned long writer, std::vector<Repair>& repairs);
// The lines that tell where the files of a commit that could not be put right are: for each
// folder, which files hold the new version, which the earlier one, which changed since, and
// where the bytes of each file still set aside or staged are.
std::vector<CString> StateOfFiles(const std::vector<std::pair<CString, std::vector<JournalEntry>>>& parts);

// Tell: whether path, a journal of a commit that a repair of another of its folders did not
// reach, was told of so before (and kept in the note, LeftAsFoundNote); and the report of a repair that, quiet, only carries on what an
// earlier one told (a part of a commit told of as not found, reached where it is now; a marked
// journal kept for such a part, seen again with nothing to do): it is told only when it leaves
// something new as found or unreached.
bool ToldUnreached(const CString& path);
// Whether path was told of as left as found before (kept in the note, LeftAsFoundNote): what was
// told so stays as it was told, and is not told again.
bool ToldLeft(const CString& path);
// (A noted folder whose identity is not the one its note recorded: the folder the commit worked
// in is elsewhere now, or gone.) Names in left, without acting on anything, the journals there
// that were written in the noted folder (of that identity), and for each, the journals of the
// same commit that its other folders hold where it wrote them: each of those is left as found
// when visited, as this copy stands where its part was. Nothing found: the folder itself.
void NameCommitsLeftIn(const CString& folder, const std::string& identity, Repair& left);
void ReportRepair(Repair repair, std::vector<Repair>& repairs, bool quiet);

}  // namespace FileSystem
