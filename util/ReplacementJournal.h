// The journal a batch commit writes beside its files before any of them moves: one line per
// file, what replaces it and where its old version steps aside. Names are relative to the
// journal's folder, so that a journal read back can only ever name files below that folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CString.h"

namespace FileSystem {

// What a commit recorded of a file it moves: its size and the sum of its bytes (ContentSum). A
// repair removes or moves back only a file that still answers to it; a journal records one for
// every file it moves or removes, or is not written.
struct FileCheck {
    // An entry that is a link (the user's own, set aside as itself) has no bytes of its own: it
    // is recorded as one, and answers only while it is a link.
    static constexpr std::int64_t kLink = -2;
    std::int64_t size = -1;  // -1: nothing recorded
    std::uint64_t sum = 0;
    bool Known() const { return size >= 0 || size == kLink; }
    bool operator==(const FileCheck& other) const { return size == other.size && sum == other.sum; }
};

struct JournalEntry {
    CString target;     // full paths, below the journal's folder
    CString temporary;  // the new file; empty when the batch removes target
    CString aside;      // the name the old file steps aside to; empty when there was none
    FileCheck fresh;    // the new file (the temporary's bytes)
    FileCheck old;      // the old file set aside
};

// A file of another folder of a commit across folders, as its first journal records it: which
// part (its index among the parts) and the entry, its names below that part's folder as the
// commit found it. The first journal alone carries them, so that its repair can tell from a part's
// files whether that part was put back or finished when the part's journal is gone.
struct PartFile {
    std::size_t part = 0;
    JournalEntry entry;
};

// The way a repair took the folder of a first journal it kept for the commit's other folders.
enum class KeptWay { kNone, kPutBack, kCompleted };

// A journal read back: its entries, the journals of the same commit in other folders, and
// whether the commit got as far as its mark.
struct Journal {
    std::vector<JournalEntry> entries;
    // Full paths of every journal of one commit that spans folders, this one among them, in
    // the order the commit made them: the first is removed last and carries the mark. Empty
    // for a commit in one folder.
    std::vector<CString> parts;
    // Every new file of the commit was in place (its mark, every record read and nothing whole
    // after it): a repair finishes it, never undoes.
    bool committed = false;
    // The commit's nonce, shared by every journal of it; the path this journal was written at and
    // the identity of its folder then (FolderIdentity, never empty); each part's folder's.
    std::string nonce;
    CString self;
    std::string identity;
    std::vector<std::string> partIdentities;
    // (The first journal of a commit across folders.) The other parts' files.
    std::vector<PartFile> partFiles;
    // (A first journal a repair kept for its commit's other folders.) Which way that repair took
    // its own folder, as its last line records it: none, or two lines that disagree.
    KeptWay kept = KeptWay::kNone;
    // damaged: a line did not check out (torn, damaged), or a whole one follows the mark (the
    // mark then does not count). incomplete: some record is lost in both copies, so the entries
    // do not tell all the commit did (such a journal is left as found).
    bool damaged = false;
    bool incomplete = false;
    // What the commit was, as it recorded it (JournalFrame::what); empty for a save, and for a
    // journal that records nothing of it.
    std::string what;
};

// What a commit writes into its journals beyond their entries.
struct JournalFrame {
    std::string nonce;                        // 16 hexadecimal digits, the same in every part
    CString self;                             // the journal's own full path, in its folder
    std::string identity;                     // its folder's identity, never empty
    std::vector<CString> parts;               // every journal of a commit across folders, or none
    std::vector<std::string> partIdentities;  // each part's folder's identity, parts' order
    std::vector<PartFile> partFiles;          // (the first journal) the other parts' files
    // What the commit is, when it is not a save of the user's (1 to 32 lower-case letters and
    // '-'): recorded in a record of its own, so that a repair tells the user what was cut short.
    // Empty: a save, and no such record.
    std::string what;
};

// The commit that copies the template library into the templates folder (JournalFrame::what).
constexpr char kCommitOfLibraryCopy[] = "library-copy";

// The sum a journal records of a file's bytes: fold the bytes in as they are read, from
// kContentSumStart.
constexpr std::uint64_t kContentSumStart = 14695981039346656037ull;
std::uint64_t ContentSum(const void* bytes, std::size_t size, std::uint64_t state = kContentSumStart);

// The line a commit appends to its (first) journal once every new file is in place: of that
// nonce with that many records (JournalRecords); empty when it cannot be signed.
std::string JournalMark(const std::string& nonce, std::size_t records);
// The line a repair appends to a first journal it keeps for its commit's other folders once its
// own folder went that way (completed: forward, else back); empty when it cannot be signed. It
// follows every record and the mark, one past the mark's number.
std::string JournalKeptWay(const Journal& journal, bool completed);
// How many records the text of a journal holds (its mark's number).
std::size_t JournalRecords(const std::vector<JournalEntry>& entries, const JournalFrame& frame);

// Journals larger than this, or with more entries, are not this program's.
constexpr std::size_t kMaxJournalBytes = 4u << 20;
constexpr std::size_t kMaxJournalEntries = 65536;

// The journal's text for entries whose files lie below folder; false when a name cannot be
// written into one (outside the folder, a control character, not a name this program makes), a
// file that moves has no size and sum, a folder no identity, the journal's own path is not in
// folder (nor among the parts of a commit across folders), or there is no key to sign with.
// A header with the nonce and the number of records, the records, the same records again (a
// record damaged in one copy reads from the other), each line signed (SignWithInstallationKey).
bool FormatJournal(const CString& folder, const JournalFrame& frame, const std::vector<JournalEntry>& entries,
                   std::string& text);
// The same with a nonce of its own, the folder's identity as it is now and its own path a name
// of its own in folder (for tests and tools).
bool FormatJournal(const CString& folder, const std::vector<JournalEntry>& entries, std::string& text);
// The entries of a journal of folder; false when it is not one this installation wrote: no
// header signed with its key (a copy from another machine, one made by hand, an earlier format,
// or both header lines damaged), too large, or naming anything outside the folder, a file this
// program would not have set aside, or a file that moves without its size and sum. A journal
// whose header reads and some other line does not is read all the same, damaged.
bool ParseJournal(const CString& folder, const char* bytes, std::size_t size, std::vector<JournalEntry>& entries);
bool ParseJournal(const CString& folder, const char* bytes, std::size_t size, Journal& journal);

// The same, its signatures not checked: what a journal this installation cannot vouch for (no
// key, another key, a copy, damaged) says. Only ever trusted to move files between the names it
// records, where every one answers what it records of it (util/FolderRepair.h).
bool ReadJournalUnsigned(const CString& folder, const char* bytes, std::size_t size, Journal& journal);

// One line of a journal or a note, signed with nonce (the commit's, or the note's identifier)
// under this installation's key: "<index>\t<fields>\t<signature>\n"; empty when there is no key.
// Every journal line and every note line is signed by it.
std::string SignedLine(const std::string& nonce, std::size_t index, const std::string& fields);
// Whether line (without its end) is one so signed with nonce; index and fields receive it.
bool ReadSignedLine(const std::string& nonce, const std::string& line, std::size_t& index, std::string& fields);
// A size and sum as the journals and notes record them ("-\t-" for nothing recorded), and back.
std::string RecordedCheck(const FileCheck& check);
bool ReadRecordedCheck(const std::string& size, const std::string& sum, FileCheck& check);
// The fields of a line, split at each tab.
std::vector<std::string> TabFields(const std::string& line);

// The name of a file this program makes beside another one: base + marker + an identifier
// (ParseWorkingName, util/FilePlatform.h; process 0), or of the earlier form, base + marker + a
// hexadecimal process id + "-" + a decimal count (that process). A journal this installation
// signed is read with the names of either form; nothing else takes a name of the earlier form
// for one of this program's. Answers whether name is one, with the length of base.
bool ParseSiblingName(const CString& name, const char* marker, unsigned long& process, int& baseLength);

}  // namespace FileSystem
