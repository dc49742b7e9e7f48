// Putting a folder right after a crash: the journals of interrupted commits repaired, what
// crashed writes left cleared, and the notes by which the next start finds those folders.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CString.h"

namespace FileSystem {

// A batch's commit writes a journal beside its files before any of them moves (what replaces
// what, "<name>.~jnl<identifier>"), and removes it last. A journal found afterwards in a
// folder is an interrupted commit; its repair runs as the commit does (util/RepairSteps.h lists
// its steps): finished when the commit was past its mark, else undone; told once.
//
// A journal this installation cannot vouch for (no key, another key, damaged) removes nothing: it
// puts its folder wholly back as before the commit (each new file back under its working name,
// each old one under its own) only where every file answers what it records and nothing says the
// commit may have passed its mark, else it moves nothing; one written in another folder (a copy,
// a restore) so only while none of its new files is in place. Either way the user hears which
// version each file holds.
// A working file (".~tmp", ".~old", ".~probe") is removed or renamed only where a journal or
// note this installation signed names it exactly (ClearWorkingEntry): a journal with the size and
// sum of its bytes, or the note of a writer that ended (RecoverNotedFolders); never on its name
// alone, and a visit of a folder (a gallery's look) changes nothing but what its journals say.

// Why a repair left what it names as found (bits: the repairs of one commit may carry several).
enum LeftWhy : unsigned {
    kLeftNotOurs = 1u << 0,      // not a whole journal this installation wrote (no key, another key,
                                 // an earlier form, damaged)
    kLeftElsewhere = 1u << 1,    // written in another folder (a copy, a restore, another computer)
    kLeftThroughLink = 1u << 2,  // reached through a link, or a link where a journal or file was
    kLeftChanged = 1u << 3,      // a file of the save was changed, taken or put in its way since
    kLeftUnsettled = 1u << 4,    // its files do not tell how far the save got
    kLeftTooLong = 1u << 5,      // its path is too long for Windows
    kLeftDisagree = 1u << 6,     // its journals in two folders would go two ways
};

// What a folder of a commit holds, read from its files once the repair is done (ReadBack): each
// file by its size and sum against what the commit recorded of its two versions.
struct FolderRead {
    CString folder;
    enum Version { kEarlier, kSaves, kMixed } version = kMixed;
    // The files (below the folder) that hold the save's version, the earlier one, neither (changed
    // since), and those whose other version is still beside them ("<name> (... is in <working>)").
    std::vector<CString> saves, earlier, changed, aside;
    std::string what;  // (the commit's words: Journal::what)
};
// A folder's reading as the box and the note say it: "In <folder>: the save's version of ..."
// with at most most names in each list (at least one, before "and 3 more").
CString ReadLine(const FolderRead& read, std::size_t most = 8);

struct Repair {
    bool finished = false;  // all new files kept; else the old ones are back
    // It put files of the save right, not only working files cleared (finished: any file of the
    // save; put back: an old file back in its place, or a new one gone from where none was).
    bool acted = false;
    // Journals (or folders) of interrupted commits left as they were found, nothing of theirs
    // removed or replaced (at most what one set aside came back where its name was free), for
    // the reasons of why. The user must hear of them.
    std::vector<CString> left;
    unsigned why = 0;  // LeftWhy bits: why left holds what it holds
    // Journals of the same commit in other folders that were not where the commit wrote them
    // (their folder moved, renamed or gone): nothing was left there, it was not reached. Where
    // such a folder is now, its own repair goes the same way as this one when the folder is next
    // visited (and says nothing more: this repair told of it). Each told once.
    std::vector<CString> unreached;
    // Of the folders of unreached: those where another folder stands now (made again, or a copy).
    std::vector<CString> otherThere;
    // Journals of the commit repaired where they are now, not where it wrote them (their folder
    // moved): each as (where the commit wrote it, where it was found). A journal told of as not
    // found by another repair of this start is named so no more once it is among these.
    std::vector<std::pair<CString, CString>> foundMoved;
    // Where what was left as found is kept for the user to read again (empty: nowhere); each
    // such entry is told once.
    CString leftNote;
    // The commit the repair told of (its journals' nonce); empty when no journal of it read.
    std::string commit;
    // What that commit was, as its journal recorded it (Journal::what): empty for a save.
    std::string what;
    // Each folder of the commit the repair could read, as it read it after acting (the box says
    // what each holds from this alone); empty: nothing read (files named like records only).
    std::vector<FolderRead> read;
    // Only files named like a save's record that this installation cannot read as its own: left
    // as they are, told together in one line, never as a save cut short.
    bool recordsOnly = false;
};
// What the one box of a repair says first: the save's files back as before it (every folder
// read holds the earlier version), completed (every one the save's), left as found (anything
// else, or a folder not reached), or files named like records left as they are.
enum class Headline { kNone, kRolledBack, kFinished, kLeftAsFound, kRecordsNotOurs };
Headline HeadlineOf(const Repair& repair);
// The repairs of one start as the user hears of them: one per commit. The repairs of the same
// commit in several folders (a copy of its folders beside the original, the note and the visits
// of a folder) are told as one, in the order first told, unless that would say something
// untrue: one that completed files and one that put files back stay apart.
std::vector<Repair> OneRepairPerCommit(const std::vector<Repair>& repairs);
// Repairs every interrupted commit in the folder (not below it), with the journals of the
// same commit in other folders; answers what it repaired. It moves and removes only files
// the journals name, below the journals' folders that no link leads to on the way, and leaves
// a journal that a running program holds alone.
std::vector<Repair> RecoverFolder(const CString& folder);
// For a folder the start-up passes by instead of repairing it (a project folder that is a link,
// which may lead anywhere): names the journals of interrupted commits found there as left as
// found (each told once, as RecoverFolder tells them), and changes nothing.
std::vector<Repair> NameJournalsLeftIn(const CString& folder);
// The one box's list of a repair, in at most room characters where it can: what each folder read
// holds (ReadLine, as many names as fit, never fewer than one), what was left as found ("Left as
// found in <folder>: <names>"), each folder of the commit not reached ("Not found where it was
// expected: <folder>", or "Another folder stands where this save's folder was expected:
// <folder>"), each found where it is now ("Found where it is now: <folder> (it was <folder>)"),
// then (when something was left or not reached) why ("Why: ...") and what the user can do ("What
// to do: ..."), and where that is kept, "This list is kept in <note>".
CString RepairFileList(const Repair& repair, std::size_t room);
// Whether the repair moved files in some folders of the commit but left it, as read, not on one
// version everywhere: the user is not told that the save is whole.
bool PutRightInPart(const Repair& repair);
// Where a commit notes the folder of its journal for as long as it runs (a folder of the
// program's own), so that the next start finds an interrupted commit wherever it was, and the
// writers the working files they make in each folder (working notes, "<identifier>.work"); empty
// (the default) notes nothing.
void SetCommitNotesFolder(const CString& folder);
// At the start, before any save: repairs the folders that the notes of commits that did not
// end name (a running writer holds its note: those are left), clears the working files such a
// note names once no journal is left there, and removes those notes, except where a repair could
// not be made or was blocked (the next start tries again). Then, in each folder a working note of
// an ended writer names (the same folder still: its identity decides), clears the working files
// the note names, once no journal is there or in a folder above (else the note waits for the
// next start), and removes the note; this tells of nothing. A note this installation did not sign whole (of the earlier
// form, copied, made by hand) changes nothing and stays.
std::vector<Repair> RecoverNotedFolders();
// Called (on the repairing thread) with each repair that RecoverFolder makes, also when a
// batch's commit repairs its folders first; the program shows the user which files.
void SetRepairNotifier(void (*notify)(const Repair& repair));

}  // namespace FileSystem
