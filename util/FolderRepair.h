// Putting a folder right after a crash: the journals of interrupted commits repaired, what
// crashed writes left cleared, and the notes by which the next start finds those folders.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CString.h"

namespace FileSystem {

// A batch's commit writes a journal beside its files ("<name>.~jnl<identifier>": what replaces
// what) before any of them moves, and removes it last. A journal found afterwards is an
// interrupted commit, finished when it was past its mark, else undone (util/RepairSteps.h), and
// told once. One this installation cannot vouch for removes nothing: at most it puts its folder
// wholly back, where every file answers its record and nothing says the commit passed its mark.
// A working file (".~tmp", ".~old", ".~probe") goes only where a journal or note this
// installation signed names it exactly (ClearWorkingEntry), never on its name alone.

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
    // Each file read, from which the lists above are made: a later reading of a file replaces an
    // earlier one of it, the others stay (one commit's journals in one folder: the union of what
    // each journal's reading found).
    struct File {
        CString name;
        bool there = false, isNew = false, isOld = false;
        bool added = false, removed = false;  // (the save adds it: no earlier version; removes it)
        // Its working files that hold the version the commit recorded of them ("<name> (... is
        // in <working>)"), and those that hold neither (changed since: their own names).
        std::vector<CString> aside, changed;
    };
    std::vector<File> files;
};
// A folder's reading as the box and the note say it: "In <folder>: the save's version of ..."
// with at most most names in each list (at least one, before "and 3 more").
CString ReadLine(const FolderRead& read, std::size_t most = 8);

struct Repair {
    bool finished = false;  // all new files kept; else the old ones are back
    // It put files of the save right, not only working files cleared.
    bool acted = false;
    // Journals (or folders) left as they were found, nothing of theirs removed or replaced, for
    // the reasons of why (LeftWhy bits). The user must hear of them.
    std::vector<CString> left;
    unsigned why = 0;
    // Journals of the commit not where it wrote them (their folder moved, renamed or gone). Where
    // such a folder is now, its repair goes this one's way when it is next visited, and says
    // nothing more.
    std::vector<CString> unreached;
    // Of the folders of unreached: those where another folder stands now (made again, or a copy).
    std::vector<CString> otherThere;
    // Journals repaired where their folder moved to: (where the commit wrote it, where it was found).
    std::vector<std::pair<CString, CString>> foundMoved;
    CString leftNote;     // where what was left as found is kept for the user (empty: nowhere)
    std::string commit;   // its journals' nonce; empty when no journal of it was read
    std::string what;     // Journal::what: empty for a save
    // Each folder of the commit as read after acting: the box says what each holds from this alone.
    std::vector<FolderRead> read;
    // Only files named like a record that this installation cannot read: told in one line, never
    // as a save cut short.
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
// holds (ReadLine), what was left as found, each folder not reached or found where it is now, then
// why, what the user can do, and where the list is kept.
CString RepairFileList(const Repair& repair, std::size_t room);
// Where a commit notes the folder of its journal for as long as it runs (a folder of the
// program's own), so that the next start finds an interrupted commit wherever it was, and the
// writers the working files they make in each folder (working notes, "<identifier>.work"); empty
// (the default) notes nothing.
void SetCommitNotesFolder(const CString& folder);
// At the start, before any save: repairs the folders that the notes of ended commits name (a
// running writer holds its note), clears the working files such a note names once no journal is
// left there, and removes the note, unless a repair could not be made or was blocked (the next
// start tries again). Then, in each folder (by its identity) a working note of an ended writer
// names, clears the files the note names once no journal is there or above (else it waits for the
// next start), and removes the note, telling nothing. A note this installation did not sign whole
// changes nothing and stays.
std::vector<Repair> RecoverNotedFolders();
// Called (on the repairing thread) with each repair that RecoverFolder makes, also when a
// batch's commit repairs its folders first; the program shows the user which files.
void SetRepairNotifier(void (*notify)(const Repair& repair));

}  // namespace FileSystem
