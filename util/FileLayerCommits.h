// The file layer's top level: what the batch commits and the repairs of their journals share:
// the start-up notes, the repairs told and kept, and the check of a file a journal records.
#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CString.h"
#include "util/FileLayerWrites.h"
#include "util/FolderRepair.h"

namespace FileSystem {

// The start-up note of a running commit whose journal lies in journalFolder, of that identity
// (FolderIdentity), naming the working files it makes there outside its journal (names, full paths:
// the journals' own temporaries), in note, held until LetGoOfWorkingNote; false when notes are kept
// and this one could not be written (no key to sign it with, say).
bool WriteCommitNote(const CString& journalFolder, const std::string& identity, const std::vector<CString>& names,
                     CString& note);
// The working note of folder, where a writer of this process is about to make working files, in
// note (empty when no notes are kept), held until LetGoOfWorkingNote; false when it could not be
// written. The next start clears in a folder the working files that the note of a writer that
// ended names (RecoverNotedFolders). first, where given, is the first working file's path (in
// folder), named in the note as it is made (as NoteWorkingName would, without a write of its own).
bool WriteWorkingNote(const CString& folder, CString& note, const CString& first = CString());
// Names the working file at path (in the note's folder) in note, with its size and sum where it
// has bytes, before the file is made; false when it could not.
bool NoteWorkingName(const CString& note, const CString& path, const FileCheck& check = FileCheck());
// Records in note the size and sum of the working file at path (named there before), written
// whole: kept in this process until the note's next line or WriteWorkingRecords writes it. One that
// cannot be kept leaves the file named without a record.
void RecordWorkingName(const CString& note, const CString& path, const FileCheck& check);
// Writes the records kept for note (RecordWorkingName), and those of written that lie in its
// folder, in one write; false when it could not.
bool WriteWorkingRecords(const CString& note, const std::vector<std::pair<CString, FileCheck>>& written);
// The writer is done with note: its working files are in place or removed (remove: the note goes),
// or left for the repair (the note stays for the next start, no longer held).
void LetGoOfWorkingNote(const CString& note, bool remove);
// Names a working file of this run's own (a probe, a per-run file) in its folder's lone note
// before it is made; false when it could not be noted.
bool NoteLoneWorkingFile(const CString& path, const FileCheck& check = FileCheck());
// Whether a running writer holds the note or journal at path (its lock), never a process id.
bool HeldByRunningWriter(const CString& path);
// A note's text (for tests and tools): of folder with that identity, a commit's or a writer's,
// naming names (in folder) with their sizes and sums, every line signed with its identifier (id,
// new) under this installation's key. False when there is no key to sign with.
bool FormatNote(const CString& folder, const std::string& identity, bool commit,
                const std::vector<std::pair<CString, FileCheck>>& names, std::string& id, std::string& text);

// Whether a journal in folder or above it names one of names (a working note's, in folder), as it
// says, signed or not.
bool NamedAboveOrIn(const CString& folder, const std::vector<std::pair<CString, FileCheck>>& names);

// ---- The one remover of working files ----
// Removes the working entry at path (a file, a link itself, an empty folder), or renames it to
// to (empty: removed), below base (empty: path's folder), only on the word of a journal or note
// that this installation signed and that names that exact path, whose record of it the caller
// gives: the entry answers recorded (its size and sum, or that it is a link); where nothing of its
// bytes was recorded (a temporary whose write was cut short), only a plain file whose name carries
// an identifier (CarriesWorkingId) goes. A rename never replaces an entry. False when the entry is
// not so, or the call failed. Every clear-up of the file layer removes and renames through it.
bool ClearWorkingEntry(const CString& path, const FileCheck& recorded, const CString& to = CString(),
                       const CString& base = CString());
// ClearWorkingEntry of each name a note of folder names (those there); answers the paths of the
// working files among them left as found (not as the note records them), for the repair to tell.
// notedUntil: when the note's writer wrote its last line (0: not known); a file it names without
// a record, last written well after that, is another program's since and stays.
std::vector<CString> ClearNotedNames(const CString& folder, const std::vector<std::pair<CString, FileCheck>>& names,
                                     std::time_t notedUntil = 0);
// A name a repair changed, and what stood there as it began: a file it took away (moved or
// removed), which answered what its journal recorded of it and had that stamp then; or nothing,
// a name it put a file back at.
struct RepairedName {
    CString path;
    bool stood = false;
    FileStamp stamp;     // (stood; nothing known for a link)
    FileCheck recorded;  // (stood)
};
// RecoverFolder; false when a journal there is left for later (a running program's, or one
// that could not be repaired). changed, when given, receives each name its steps changed, in
// their order (for a commit that looked at those names before the repair). noneThere, when
// given, is set when the repair's listing found no journal in the folder (nothing there holds a
// name back: a commit need not list the folder again to ask).
bool RecoverFolderWhole(const CString& folder, std::vector<Repair>& repairs,
                        std::vector<RepairedName>* changed = nullptr, bool* noneThere = nullptr);

// The size and the sum (ContentSum) of a plain file's bytes, read without following a link
// (from base, its folder where a repair holds it); false when it is not one or cannot be read
// whole.
bool CheckFile(const CString& path, FileCheck& check, const CString& base = CString());
// The same, or for an entry that is a link, the link recorded as one (FileCheck::kLink): what a
// commit records of an old entry it sets aside, and what a repair compares with it.
bool CheckEntry(const CString& path, FileCheck& check, const CString& base = CString());

// Where what a repair left as it found it is kept for the user to read again (the default: a
// text file in the notes folder); an entry recorded there is not told again.
CString LeftAsFoundNote();
// Keeps paths (journals a commit left, whose files the save's own message told of) in that note
// as told: a repair that leaves them as found says nothing of them again.
void NoteToldLeft(const std::vector<CString>& paths);
// Tells of a repair and keeps it in repairs, leaving out what was left as found and told before;
// a quiet one (it only carries on what an earlier one told) is told only when it leaves something
// new as found or unreached.
void ReportRepair(Repair repair, std::vector<Repair>& repairs, bool quiet = false);

}  // namespace FileSystem
