// The journal a batch commit writes beside its files before any of them moves: one line per
// file, what replaces it and where its old version steps aside. Names are relative to the
// journal's folder, so that a journal read back can only ever name files below that folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/core/CString.h"

namespace FileSystem {

struct JournalEntry {
    CString target;     // full paths, below the journal's folder
    CString temporary;  // the new file; empty when the batch removes target
    CString aside;      // the name the old file steps aside to; empty when there was none
};

// A journal read back: its entries, the journals of the same commit in other folders, and
// whether the commit got as far as its mark.
struct Journal {
    std::vector<JournalEntry> entries;
    // Full paths of every journal of one commit that spans folders, this one among them, in
    // the order the commit made them: the first is removed last and carries the mark. Empty
    // for a commit in one folder.
    std::vector<CString> parts;
    // Every new file of the commit was in place (its mark): a repair finishes it, never undoes.
    bool committed = false;
};

// The line a commit appends to its (first) journal once every new file is in place.
extern const char kJournalCommittedLine[];

// Journals larger than this, or with more entries, are not this program's.
constexpr std::size_t kMaxJournalBytes = 4u << 20;
constexpr std::size_t kMaxJournalEntries = 65536;

// The journal's text for entries whose files lie below folder; false when a name cannot be
// written into one (outside the folder, a control character, not a name this program makes).
bool FormatJournal(const CString& folder, const std::vector<JournalEntry>& entries, std::string& text);
// The same for one journal of a commit across folders: parts names every journal of it.
bool FormatJournal(const CString& folder, const std::vector<JournalEntry>& entries, const std::vector<CString>& parts,
                   std::string& text);
// The entries of a journal of folder; false when it is incomplete (its last line missing),
// damaged, too large, or names anything outside the folder or a file this program would not
// have set aside.
bool ParseJournal(const CString& folder, const char* bytes, std::size_t size, std::vector<JournalEntry>& entries);
bool ParseJournal(const CString& folder, const char* bytes, std::size_t size, Journal& journal);

// The name of a file this program makes beside another one: base + marker + a hexadecimal
// process id + "-" + a decimal count. Answers whether name is one, with its process id and the
// length of base.
bool ParseSiblingName(const CString& name, const char* marker, unsigned long& process, int& baseLength);

}  // namespace FileSystem
