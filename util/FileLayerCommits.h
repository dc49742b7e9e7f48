// The file layer's top level: what the batch commits and the repairs of their journals share:
// the start-up notes, the repairs told and kept, and the check of a file a journal records.
#pragma once

#include <string>
#include <vector>

#include "framework/core/CString.h"
#include "util/FileLayerWrites.h"
#include "util/FolderRepair.h"

namespace FileSystem {

// The start-up note of a running commit whose journal lies in journalFolder, of that identity
// (FolderIdentity), in note; false when notes are kept and this one could not be written.
bool WriteCommitNote(const CString& journalFolder, const std::string& identity, CString& note);
// The working note of folder, where a writer of this process is about to make a temporary, in
// note (empty when no notes are kept); false when it could not be written. The next start clears
// what a writer that ended left in a folder its working note names (RecoverNotedFolders).
bool WriteWorkingNote(const CString& folder, CString& note);
// The writer is done with note: every temporary it was written for is in place or removed
// (remove: the note goes), or a crash is left for the repair (the note stays for the next start).
void LetGoOfWorkingNote(const CString& note, bool remove);
// Whether this process still uses the working note at that path.
bool WorkingNoteInUse(const CString& note);
// Notes folder once for the process's life for the writers without a batch (one at most a
// folder; the next start clears what a writer cut short left there, and the note).
void NoteLoneWriterFolder(const CString& folder);
// Tells the program of a repair (SetRepairNotifier).
void TellOfRepair(const Repair& repair);
// RecoverFolder; false when a journal there is left for later (a running program's, or one
// that could not be repaired). moved, when given, is set when a file may have moved (a journal
// was there, or a file set aside came back).
bool RecoverFolderWhole(const CString& folder, std::vector<Repair>& repairs, bool* moved = nullptr);

// The size and the sum (ContentSum) of a plain file's bytes, read without following a link;
// false when it is not one or cannot be read whole.
struct FileCheck;
bool CheckFile(const CString& path, FileCheck& check);
// The same, or for an entry that is a link, the link recorded as one (FileCheck::kLink): what a
// commit records of an old entry it sets aside, and what a repair compares with it.
bool CheckEntry(const CString& path, FileCheck& check);

// Where what a repair left as it found it is kept for the user to read again (the default: a
// text file in the notes folder); an entry recorded there is not told again.
CString LeftAsFoundNote();
// Keeps paths (journals a commit left, whose files the save's own message told of) in that note
// as told: a repair that leaves them as found says nothing of them again.
void NoteToldLeft(const std::vector<CString>& paths);
// Tells of a repair and keeps it in repairs, leaving out what was left as found and told before.
void ReportRepair(Repair repair, std::vector<Repair>& repairs);

}  // namespace FileSystem
