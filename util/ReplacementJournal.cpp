#include "util/ReplacementJournal.h"

#include "util/FileLayerPrimitives.h"
#include "util/InstallationKey.h"
#include "util/TextFilters.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <map>

namespace FileSystem {

namespace {

// (The earlier formats, "Barwright batch 1" and "2", carried no signature: they are not read.)
const char kHeader[] = "Barwright batch 3";
constexpr std::size_t kMaxParts = 16;

std::string Slashed(const CString& path) {
    std::string text(path.GetString(), static_cast<std::size_t>(path.GetLength()));
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

std::string FolderPrefix(const CString& folder) {
    std::string prefix = Slashed(folder);
    while (!prefix.empty() && prefix.back() == '\\')
        prefix.pop_back();
    prefix.push_back('\\');
    return prefix;
}

bool SameNoCase(const std::string& a, std::size_t from, const std::string& b) {
    if (a.size() < from + b.size())
        return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (LowerAscii(a[from + i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// A name below the folder: components that are neither empty, "." nor "..", without a drive,
// a root or a character that no file name holds.
bool IsRelativeName(const std::string& name) {
    if (name.empty() || name.size() > 1024)
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\') {
            const std::size_t size = i - start;
            if (size == 0 || (size <= 2 && name[start] == '.' && (size == 1 || name[start + 1] == '.')))
                return false;
            start = i + 1;
            continue;
        }
        switch (name[i]) {
        case ':': case '/': case '*': case '?': case '"': case '<': case '>': case '|':
            return false;
        default:
            if (static_cast<unsigned char>(name[i]) < 0x20)
                return false;
        }
    }
    return true;
}

// Whether name is target followed by marker and the rest of a name of this program's siblings
// (ParseSiblingName, with the marker found right after target), read in place.
bool IsSiblingOf(const std::string& name, const std::string& target, const char* marker) {
    const std::size_t from = target.size();
    if (from == 0 || name.size() <= from || !SameNoCase(name, 0, target) ||
        name.compare(from, std::strlen(marker), marker) != 0)
        return false;
    unsigned long process = 0;
    int base = 0;
    return ParseSiblingName(CString(name.c_str() + from - 1), marker, process, base) && base == 1;
}

// What the program itself names a new file of target: its temporary beside it, or a file
// staged in a folder of the program's (a name with ".~" in a folder component).
bool IsTemporaryOf(const std::string& temporary, const std::string& target) {
    if (IsSiblingOf(temporary, target, ".~tmp"))
        return true;
    const std::size_t slash = temporary.rfind('\\');
    return slash != std::string::npos && temporary.substr(0, slash).find(".~") != std::string::npos;
}

bool ValidEntry(const std::string& target, const std::string& temporary, const std::string& aside) {
    if (!IsRelativeName(target))
        return false;
    if (!temporary.empty() && !(IsRelativeName(temporary) && IsTemporaryOf(temporary, target)))
        return false;
    if (!aside.empty() && !(IsRelativeName(aside) && IsSiblingOf(aside, target, ".~old")))
        return false;
    // A removal is only journalled once its file steps aside.
    return !temporary.empty() || !aside.empty();
}

bool Relative(const std::string& prefix, const CString& path, std::string& name) {
    name.clear();
    if (path.IsEmpty())
        return true;
    // (Compared and copied in place: every file of a journal comes here three times.)
    const std::size_t size = static_cast<std::size_t>(path.GetLength());
    const char* text = path.GetString();
    if (size <= prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i] == '/' ? '\\' : text[i]) != LowerAscii(prefix[i]))
            return false;
    }
    name.assign(text + prefix.size(), size - prefix.size());
    for (char& c : name)
        if (c == '/')
            c = '\\';
    return IsRelativeName(name);
}

// A journal of the same commit in another folder: a full path whose name is one the program
// gives journals, without a character no path holds. Where it lies does not matter: its own
// entries are read against its own folder, and it counts only when it names this journal too.
bool IsPartPath(const std::string& path) {
    if (path.empty() || path.size() > 1024)
        return false;
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    // A path: its backslashes and its drive's colon stay, any other character no name holds refuses it.
    if (HasInvalidFileChars(CString(path.c_str())))
        return false;
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos || slash == 0)
        return false;
    unsigned long process = 0;
    int base = 0;
    const std::string name = path.substr(slash + 1);
    return ParseSiblingName(CString(name.c_str()), ".~jnl", process, base);
}

// The folder of a part's journal (a part path always holds a backslash, IsPartPath).
CString FolderOfPart(const CString& part) {
    const std::string path = Slashed(part);
    return CString(path.substr(0, path.rfind('\\')).c_str());
}

// A value as 16 hexadecimal digits, appended to text.
void AppendHex(std::string& text, std::uint64_t value) {
    char digits[16];
    for (int i = 15; i >= 0; --i, value >>= 4)
        digits[i] = "0123456789abcdef"[value & 15];
    text.append(digits, sizeof digits);
}

bool ReadHex(const std::string& text, std::uint64_t& value) {
    if (text.size() != 16)
        return false;
    value = 0;
    for (const char c : text) {
        if (!std::strchr("0123456789abcdef", c) || c == '\0')
            return false;
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return true;
}

bool ReadCount(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0'))
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value <= limit;
}

bool IsNonce(const std::string& nonce) {
    std::uint64_t value = 0;
    return ReadHex(nonce, value);
}

// A record's line: its number, its fields, and the signature of both with the commit's nonce
// under this installation's key (InstallationKey.h), so that a torn line, a line of another
// journal or commit, one damaged since, and any line this installation did not write never read
// as this journal's. AppendLine appends it to text, signedText the room for what is signed (kept
// from line to line); false when there is no key to sign with (SignedLine: the line alone, empty).
bool AppendLine(const InstallationSigner& signer, const std::string& nonce, std::size_t index, const char* fields,
                std::size_t size, std::string& signedText, std::string& text) {
    if (!signer.Ready())
        return false;
    signedText.assign(nonce);
    signedText += '\t';
    signedText += std::to_string(index);
    signedText += '\t';
    signedText.append(fields, size);
    text.append(signedText, nonce.size() + 1, std::string::npos);
    text += '\t';
    signer.AppendSignature(signedText.data(), signedText.size(), text);
    text += '\n';
    return true;
}

// Whether line is a whole line of the commit of nonce; body receives it without its signature.
bool Signed(const std::string& nonce, const std::string& line, std::string& body) {
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string::npos)
        return false;
    body = line.substr(0, tab);
    return SignedWithInstallationKey(nonce + '\t' + body, line.substr(tab + 1));
}

// A file's size and sum as a record holds them, appended to text.
void AppendCheck(std::string& text, const FileCheck& check) {
    if (check.size == FileCheck::kLink) {
        text += "link\t";
        AppendHex(text, 0);
    } else if (check.Known()) {
        text += std::to_string(check.size);
        text += '\t';
        AppendHex(text, check.sum);
    } else {
        text += "-\t-";
    }
}

// An identity as FolderIdentity gives it: hexadecimal digits and ":" only, never empty (a
// folder whose identity could not be taken has no journal). (One of an earlier form reads, and
// matches no folder's now.)
bool IsIdentity(const std::string& identity) {
    if (identity.empty() || identity.size() > 128)
        return false;
    for (const char c : identity)
        if (!std::strchr("0123456789abcdef:", c) || c == '\0')
            return false;
    return true;
}


const char kKeptBack[] = "kept\tback";
const char kKeptForward[] = "kept\tforward";

// A record's files: a file that moves or goes has its size and sum recorded (a repair takes no
// file but one that answers to them).
bool ChecksRecorded(const JournalEntry& entry) {
    return (entry.temporary.IsEmpty() || entry.fresh.Known()) && (entry.aside.IsEmpty() || entry.old.Known());
}

// Whether what may be recorded as what a commit is (JournalFrame::what): 1 to 32 lower-case
// letters and '-'.
bool IsCommitWhat(const std::string& what) {
    if (what.empty() || what.size() > 32)
        return false;
    for (const char c : what)
        if (!((c >= 'a' && c <= 'z') || c == '-'))
            return false;
    return true;
}

// A record's file from fields[at] on: its three names below the folder of prefix and its two
// checks; false where they are not those of a file a commit moves.
bool ReadEntry(const std::string& prefix, const std::vector<std::string>& fields, std::size_t at, JournalEntry& entry) {
    if (!ValidEntry(fields[at], fields[at + 1], fields[at + 2]) ||
        !ReadRecordedCheck(fields[at + 3], fields[at + 4], entry.fresh) ||
        !ReadRecordedCheck(fields[at + 5], fields[at + 6], entry.old))
        return false;
    const auto full = [&prefix](const std::string& name) {
        return name.empty() ? CString() : CString((prefix + name).c_str());
    };
    entry.target = full(fields[at]);
    entry.temporary = full(fields[at + 1]);
    entry.aside = full(fields[at + 2]);
    return ChecksRecorded(entry);
}

// Every line is signed with the commit's nonce under this installation's key or counts as
// damage; a record reads from whichever copy holds it whole. False when no header is signed so
// (not this installation's journal, or damaged past reading) or a record names what no journal
// of this program names.
bool ParseSigned(const CString& folder, const char* bytes, std::size_t size, Journal& journal, bool verify) {
    const std::string text(bytes, size);
    std::vector<std::pair<std::string, bool>> lines;  // (a line without its end: torn)
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.emplace_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at),
                           end != std::string::npos);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    // The nonce from the first header signed with it.
    const auto checks = [verify](const std::string& nonce, const std::string& line, std::string& body) {
        if (verify)
            return Signed(nonce, line, body);
        const std::size_t tab = line.rfind('\t');
        body = line.substr(0, tab == std::string::npos ? 0 : tab);
        return tab != std::string::npos;
    };
    std::string nonce;
    std::uint64_t records = 0;
    for (const auto& line : lines) {
        const std::vector<std::string> fields = TabFields(line.first);
        std::string body;
        if (line.second && fields.size() == 5 && fields[0] == "0" && fields[1] == kHeader && IsNonce(fields[2]) &&
            ReadCount(fields[3], 2 * kMaxJournalEntries + kMaxParts + 2, records) && records >= 2 &&
            checks(fields[2], line.first, body)) {
            nonce = fields[2];
            break;
        }
    }
    if (nonce.empty())
        return false;
    journal.nonce = nonce;
    std::vector<std::string> record(static_cast<std::size_t>(records));
    std::vector<bool> have(record.size(), false);
    std::size_t wholeLines = 0;
    bool marked = false, afterMark = false;
    KeptWay kept = KeptWay::kNone;
    bool keptDisagree = false;
    for (const auto& line : lines) {
        std::string body;
        if (!line.second || !checks(nonce, line.first, body)) {
            journal.damaged = true;
            continue;
        }
        const std::size_t tab = body.find('\t');
        std::uint64_t index = 0;
        if (tab == std::string::npos || !ReadCount(body.substr(0, tab), records + 1, index))
            return false;
        const std::string fields = body.substr(tab + 1);
        if (index == records + 1) {
            // A repair's word on the way it took this journal's folder: no record of the commit,
            // nor one that follows the mark.
            const KeptWay way = fields == kKeptBack      ? KeptWay::kPutBack
                                : fields == kKeptForward ? KeptWay::kCompleted
                                                         : KeptWay::kNone;
            if (way == KeptWay::kNone)
                return false;
            keptDisagree |= kept != KeptWay::kNone && kept != way;
            kept = way;
            continue;
        }
        if (marked)
            afterMark = true;  // nothing whole follows the mark: the mark does not say
        if (index == records) {
            if (fields != "committed" || marked)
                return false;
            marked = true;
            continue;
        }
        ++wholeLines;
        const std::size_t i = static_cast<std::size_t>(index);
        if (have[i] && record[i] != fields)
            return false;  // two whole records of one number that differ: not a journal of ours
        record[i] = fields;
        have[i] = true;
    }
    if (wholeLines != 2 * record.size())
        journal.damaged = true;
    const std::string prefix = FolderPrefix(folder);
    for (std::size_t i = 1; i < record.size(); ++i) {
        if (!have[i]) {
            journal.incomplete = true;
            continue;
        }
        const std::vector<std::string> fields = TabFields(record[i]);
        if (i == 1) {
            if (fields.size() != 3 || fields[0] != "self" || !IsIdentity(fields[1]) || !IsPartPath(fields[2]))
                return false;
            journal.identity = fields[1];
            journal.self = CString(fields[2].c_str());
        } else if (fields.size() == 3 && fields[0] == "part") {
            if (!journal.entries.empty() || journal.parts.size() >= kMaxParts || !IsIdentity(fields[1]) ||
                !IsPartPath(fields[2]))
                return false;
            journal.parts.push_back(CString(fields[2].c_str()));
            journal.partIdentities.push_back(fields[1]);
        } else if (fields.size() == 8 && fields[0] == "file") {
            JournalEntry entry;
            if (!ReadEntry(prefix, fields, 1, entry))
                return false;
            journal.entries.push_back(entry);
        } else if (fields.size() == 9 && fields[0] == "of") {
            // Another part's file: after the parts, named below that part's folder.
            PartFile file;
            std::uint64_t part = 0;
            if (!ReadCount(fields[1], kMaxParts, part) || part >= journal.parts.size() ||
                journal.partFiles.size() >= kMaxJournalEntries ||
                !ReadEntry(FolderPrefix(FolderOfPart(journal.parts[part])), fields, 2, file.entry))
                return false;
            file.part = static_cast<std::size_t>(part);
            journal.partFiles.push_back(file);
        } else if (fields.size() == 2 && fields[0] == "what") {
            // What the commit is (one record at most; none: a save).
            if (!journal.what.empty() || !IsCommitWhat(fields[1]))
                return false;
            journal.what = fields[1];
        } else {
            return false;
        }
    }
    if (!have[1] || journal.parts.size() == 1)
        return false;
    // A journal of a commit across folders is one of its parts.
    if (!journal.parts.empty()) {
        bool among = false;
        for (const CString& part : journal.parts)
            among |= part.CompareNoCase(journal.self) == 0;
        if (!among)
            return false;
    }
    // The mark says the commit passed it when every record reads (from either copy) and nothing
    // whole follows it; else the files say (a copy of a line damaged costs nothing while the other
    // copy is whole).
    journal.damaged |= afterMark;
    journal.committed = marked && !journal.incomplete && !afterMark;
    journal.kept = keptDisagree ? KeptWay::kNone : kept;
    return !journal.entries.empty() || journal.incomplete;
}

// Nothing of a journal that is not whole.
bool ParseWhole(const CString& folder, const char* bytes, std::size_t size, Journal& journal, bool verify) {
    journal = Journal();
    if (bytes && size <= kMaxJournalBytes && ParseSigned(folder, bytes, size, journal, verify))
        return true;
    journal = Journal();
    return false;
}

}  // namespace

std::vector<std::string> TabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

std::uint64_t ContentSum(const void* bytes, std::size_t size, std::uint64_t state) {
    // FNV-1a: a sum to tell one file's bytes from another's, not a guard against a forger.
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        state ^= at[i];
        state *= 1099511628211ull;
    }
    return state;
}

bool ParseSiblingName(const CString& name, const char* marker, unsigned long& process, int& baseLength) {
    std::string id;
    if (ParseWorkingName(name, marker, id, baseLength)) {
        process = 0;  // (a name of an identifier carries no process)
        return true;
    }
    // The earlier form: up to 8 hexadecimal digits, "-" and up to 20 decimal ones.
    const std::string text(name.GetString(), static_cast<std::size_t>(name.GetLength()));
    const std::size_t at = text.rfind(marker);
    if (at == std::string::npos || at == 0)
        return false;
    std::size_t i = at + std::strlen(marker);
    unsigned long value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && std::strchr("0123456789abcdefABCDEF", text[i]) && text[i] != '\0'; ++i, ++digits) {
        if (digits >= 8)
            return false;
        const char c = text[i];
        const unsigned digit = c <= '9' ? static_cast<unsigned>(c - '0')
                                        : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        value = value * 16 + digit;
    }
    if (digits == 0 || i >= text.size() || text[i] != '-')
        return false;
    ++i;
    const std::size_t countStart = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    }
    if (i == countStart || i - countStart > 20 || i != text.size())
        return false;
    process = value;
    baseLength = static_cast<int>(at);
    return true;
}

std::string SignedLine(const std::string& nonce, std::size_t index, const std::string& fields) {
    const InstallationSigner signer;
    std::string signedText, line;
    return AppendLine(signer, nonce, index, fields.data(), fields.size(), signedText, line) ? line : std::string();
}

bool ReadSignedLine(const std::string& nonce, const std::string& line, std::size_t& index, std::string& fields) {
    std::string body;
    if (!Signed(nonce, line, body))
        return false;
    const std::size_t tab = body.find('\t');
    std::uint64_t value = 0;
    if (tab == std::string::npos || !ReadCount(body.substr(0, tab), 1u << 20, value))
        return false;
    index = static_cast<std::size_t>(value);
    fields = body.substr(tab + 1);
    return true;
}

std::string RecordedCheck(const FileCheck& check) {
    std::string text;
    AppendCheck(text, check);
    return text;
}

bool ReadRecordedCheck(const std::string& size, const std::string& sum, FileCheck& check) {
    check = FileCheck();
    if (size == "-" && sum == "-")
        return true;
    if (size == "link" && sum == std::string(16, '0')) {
        check.size = FileCheck::kLink;
        return true;
    }
    std::uint64_t value = 0;
    if (!ReadCount(size, (1ull << 62), value) || !ReadHex(sum, check.sum))
        return false;
    check.size = static_cast<std::int64_t>(value);
    return true;
}

namespace {
// The records before a journal's mark: the two headers, a line a part, an entry or a part's file,
// and what the commit is where it says.
std::size_t RecordsBeforeMark(std::size_t parts, std::size_t entries, std::size_t partFiles, const std::string& what) {
    return 2 + parts + entries + partFiles + (what.empty() ? 0 : 1);
}
}  // namespace

std::size_t JournalRecords(const std::vector<JournalEntry>& entries, const JournalFrame& frame) {
    return RecordsBeforeMark(frame.parts.size(), entries.size(), frame.partFiles.size(), frame.what);
}

std::string JournalMark(const std::string& nonce, std::size_t records) {
    return SignedLine(nonce, records, "committed");
}

std::string JournalKeptWay(const Journal& journal, bool completed) {
    // The line after the mark.
    const std::size_t records =
        RecordsBeforeMark(journal.parts.size(), journal.entries.size(), journal.partFiles.size(), journal.what);
    return SignedLine(journal.nonce, records + 1, completed ? kKeptForward : kKeptBack);
}

bool FormatJournal(const CString& folder, const JournalFrame& frame, const std::vector<JournalEntry>& entries,
                   std::string& text) {
    const std::string prefix = FolderPrefix(folder);
    if (entries.empty() || entries.size() > kMaxJournalEntries || frame.parts.size() > kMaxParts ||
        frame.parts.size() == 1 || !IsNonce(frame.nonce) || !IsIdentity(frame.identity) ||
        frame.partIdentities.size() != frame.parts.size())
        return false;
    const std::string self = Slashed(frame.self);
    if (!IsPartPath(self) || !SameNoCase(self, 0, prefix))
        return false;
    // A journal of a commit across folders is one of its parts.
    if (!frame.parts.empty() &&
        std::none_of(frame.parts.begin(), frame.parts.end(), [&self](const CString& part) {
            const std::string path = Slashed(part);
            return path.size() == self.size() && SameNoCase(path, 0, self);
        }))
        return false;
    // The records are built one after the other into one text (ends: where each ends), then
    // signed line by line.
    std::string records;
    std::vector<std::size_t> ends;
    const std::size_t count = JournalRecords(entries, frame);
    ends.reserve(count);
    records.reserve(count * (2 * prefix.size() + 160) + self.size());
    const auto end = [&] { ends.push_back(records.size()); };
    records += kHeader;
    records += '\t';
    records += frame.nonce;
    records += '\t';
    records += std::to_string(count);
    end();
    records += "self\t";
    records += frame.identity;
    records += '\t';
    records += self;
    end();
    for (std::size_t i = 0; i < frame.parts.size(); ++i) {
        const std::string path = Slashed(frame.parts[i]);
        if (!IsPartPath(path) || !IsIdentity(frame.partIdentities[i]))
            return false;
        records += "part\t";
        records += frame.partIdentities[i];
        records += '\t';
        records += path;
        end();
    }
    // A file's names below the folder of folderPrefix and its two checks; false where they are not
    // those of a file a commit moves. (The names' room is kept from file to file.)
    std::string target, temporary, aside;
    const auto appendFile = [&](const std::string& folderPrefix, const JournalEntry& entry) {
        if (!Relative(folderPrefix, entry.target, target) || !Relative(folderPrefix, entry.temporary, temporary) ||
            !Relative(folderPrefix, entry.aside, aside) || !ValidEntry(target, temporary, aside) || !ChecksRecorded(entry))
            return false;
        records += target;
        records += '\t';
        records += temporary;
        records += '\t';
        records += aside;
        records += '\t';
        AppendCheck(records, entry.fresh);
        records += '\t';
        AppendCheck(records, entry.old);
        end();
        return true;
    };
    for (const JournalEntry& entry : entries) {
        records += "file\t";
        if (!appendFile(prefix, entry))
            return false;
    }
    if (frame.partFiles.size() > kMaxJournalEntries)
        return false;
    for (const PartFile& file : frame.partFiles) {
        if (file.part >= frame.parts.size())
            return false;
        records += "of\t";
        records += std::to_string(file.part);
        records += '\t';
        if (!appendFile(FolderPrefix(FolderOfPart(frame.parts[file.part])), file.entry))
            return false;
    }
    // What the commit is, last, where it is not a save (a journal without the record is one).
    if (!frame.what.empty()) {
        if (!IsCommitWhat(frame.what))
            return false;
        records += "what\t";
        records += frame.what;
        end();
    }
    // Every line twice, the second copy the same bytes as the first: each line is signed once.
    text.clear();
    // (Each line: its number, two tabs, its signature and its end beside its record.)
    text.reserve(2 * (records.size() + ends.size() * 64));
    const InstallationSigner signer;
    std::string signedText;
    for (std::size_t i = 0, start = 0; i < ends.size(); start = ends[i++])
        if (!AppendLine(signer, frame.nonce, i, records.data() + start, ends[i] - start, signedText, text))
            return false;  // no key to sign with: no journal, and no commit
    if (text.size() > kMaxJournalBytes / 2)
        return false;
    text.reserve(2 * text.size());
    text.append(text.data(), text.size());
    return true;
}

bool FormatJournal(const CString& folder, const std::vector<JournalEntry>& entries, std::string& text) {
    JournalFrame frame;
    std::string names = Slashed(folder);
    for (const JournalEntry& entry : entries)
        names += Slashed(entry.target);
    AppendHex(frame.nonce, ContentSum(names.data(), names.size()));
    // Its folder as it is now; its own path a name of its own there.
    frame.identity = FolderIdentity(folder);
    if (!entries.empty()) {
        const std::string target = Slashed(entries.front().target);
        frame.self = CString((FolderPrefix(folder) + target.substr(target.rfind('\\') + 1) + ".~jnl1-0").c_str());
    }
    return FormatJournal(folder, frame, entries, text);
}

bool ParseJournal(const CString& folder, const char* bytes, std::size_t size, std::vector<JournalEntry>& entries) {
    Journal journal;
    const bool parsed = ParseJournal(folder, bytes, size, journal);
    entries.swap(journal.entries);
    return parsed;
}

bool ParseJournal(const CString& folder, const char* bytes, std::size_t size, Journal& journal) {
    return ParseWhole(folder, bytes, size, journal, true);
}

bool ReadJournalUnsigned(const CString& folder, const char* bytes, std::size_t size, Journal& journal) {
    return ParseWhole(folder, bytes, size, journal, false);
}

}  // namespace FileSystem
