#include "util/ReplacementJournal.h"

#include <cstring>

namespace FileSystem {

namespace {

const char kHeader[] = "Barwright batch 1";
const char kEnd[] = "end";
// (A name never starts with "*": no entry line reads as one.)
const char kPart[] = "*part\t";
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
        char x = a[from + i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y)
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
    for (;;) {
        const std::size_t end = name.find('\\', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr(":/*?\"<>|", c))
            return false;
    return true;
}

bool IsSuffixOf(const std::string& name, std::size_t from, const char* marker) {
    unsigned long process = 0;
    int base = 0;
    const CString whole(name.c_str(), static_cast<int>(name.size()));
    return SameNoCase(name, from, marker) && ParseSiblingName(whole, marker, process, base) &&
           static_cast<std::size_t>(base) == from;
}

// What the program itself names a new file of target: its temporary beside it, or a file
// staged in a folder of the program's (a name with ".~" in a folder component).
bool IsTemporaryOf(const std::string& temporary, const std::string& target) {
    if (temporary.size() > target.size() && SameNoCase(temporary, 0, target) &&
        IsSuffixOf(temporary, target.size(), ".~tmp"))
        return true;
    const std::size_t slash = temporary.rfind('\\');
    return slash != std::string::npos && temporary.substr(0, slash).find(".~") != std::string::npos;
}

bool IsAsideOf(const std::string& aside, const std::string& target) {
    return aside.size() > target.size() && SameNoCase(aside, 0, target) && IsSuffixOf(aside, target.size(), ".~old");
}

bool ValidEntry(const std::string& target, const std::string& temporary, const std::string& aside) {
    if (!IsRelativeName(target))
        return false;
    if (!temporary.empty() && !(IsRelativeName(temporary) && IsTemporaryOf(temporary, target)))
        return false;
    if (!aside.empty() && !(IsRelativeName(aside) && IsAsideOf(aside, target)))
        return false;
    // A removal is only journalled once its file steps aside.
    return !temporary.empty() || !aside.empty();
}

bool Relative(const std::string& prefix, const CString& path, std::string& name) {
    name.clear();
    if (path.IsEmpty())
        return true;
    const std::string full = Slashed(path);
    if (full.size() <= prefix.size() || !SameNoCase(full, 0, prefix))
        return false;
    name = full.substr(prefix.size());
    return IsRelativeName(name);
}

// A journal of the same commit in another folder: a full path whose name is one the program
// gives journals, without a character no path holds. Where it lies does not matter: its own
// entries are read against its own folder, and it counts only when it names this journal too.
bool IsPartPath(const std::string& path) {
    if (path.empty() || path.size() > 1024)
        return false;
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("/*?\"<>|", c))
            return false;
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos || slash == 0)
        return false;
    unsigned long process = 0;
    int base = 0;
    const std::string name = path.substr(slash + 1);
    return ParseSiblingName(CString(name.c_str()), ".~jnl", process, base);
}

}  // namespace

const char kJournalCommittedLine[] = "committed\n";

bool ParseSiblingName(const CString& name, const char* marker, unsigned long& process, int& baseLength) {
    const std::string text(name.GetString(), static_cast<std::size_t>(name.GetLength()));
    const std::size_t at = text.rfind(marker);
    if (at == std::string::npos || at == 0)
        return false;
    std::size_t i = at + std::strlen(marker);
    unsigned long id = 0;
    std::size_t digits = 0;
    for (; i < text.size() && std::strchr("0123456789abcdefABCDEF", text[i]) && text[i] != '\0'; ++i, ++digits) {
        if (digits >= 8)
            return false;
        const char c = text[i];
        const unsigned value = c <= '9' ? static_cast<unsigned>(c - '0')
                                        : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        id = id * 16 + value;
    }
    if (digits == 0 || i >= text.size() || text[i] != '-')
        return false;
    ++i;
    const std::size_t countStart = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    }
    if (i == countStart || i - countStart > 20 || i != text.size())
        return false;
    process = id;
    baseLength = static_cast<int>(at);
    return true;
}

bool FormatJournal(const CString& folder, const std::vector<JournalEntry>& entries, std::string& text) {
    return FormatJournal(folder, entries, std::vector<CString>(), text);
}

bool FormatJournal(const CString& folder, const std::vector<JournalEntry>& entries, const std::vector<CString>& parts,
                   std::string& text) {
    const std::string prefix = FolderPrefix(folder);
    if (entries.empty() || entries.size() > kMaxJournalEntries || parts.size() > kMaxParts || parts.size() == 1)
        return false;
    text = kHeader;
    text += '\n';
    for (const CString& part : parts) {
        const std::string path = Slashed(part);
        if (!IsPartPath(path))
            return false;
        text += kPart + path + '\n';
    }
    for (const JournalEntry& entry : entries) {
        std::string target, temporary, aside;
        if (!Relative(prefix, entry.target, target) || !Relative(prefix, entry.temporary, temporary) ||
            !Relative(prefix, entry.aside, aside) || !ValidEntry(target, temporary, aside))
            return false;
        text += target + '\t' + temporary + '\t' + aside + '\n';
    }
    text += kEnd;
    text += '\n';
    return text.size() <= kMaxJournalBytes;
}

bool ParseJournal(const CString& folder, const char* bytes, std::size_t size, std::vector<JournalEntry>& entries) {
    Journal journal;
    const bool parsed = ParseJournal(folder, bytes, size, journal);
    entries.swap(journal.entries);
    return parsed;
}

namespace {
bool ParseJournalText(const CString& folder, const char* bytes, std::size_t size, Journal& journal);
}  // namespace

bool ParseJournal(const CString& folder, const char* bytes, std::size_t size, Journal& journal) {
    journal = Journal();
    if (ParseJournalText(folder, bytes, size, journal))
        return true;
    journal = Journal();  // nothing of a journal that is not whole
    return false;
}

namespace {
bool ParseJournalText(const CString& folder, const char* bytes, std::size_t size, Journal& journal) {
    std::vector<JournalEntry>& entries = journal.entries;
    if (!bytes || size > kMaxJournalBytes)
        return false;
    const std::string text(bytes, size);
    const std::string prefix = FolderPrefix(folder);
    std::size_t at = 0;
    bool header = false, ended = false;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            // A line cut short: the journal is incomplete, unless it is a mark whose writing
            // was cut short (the commit then did not get as far as its mark).
            if (ended && !journal.committed &&
                std::string(kJournalCommittedLine).compare(0, text.size() - at, text, at, std::string::npos) == 0)
                break;
            return false;
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (ended) {
            // After the end only the commit's mark, once, as the last line.
            if (journal.committed || line + '\n' != kJournalCommittedLine || at != text.size()) {
                entries.clear();
                return false;
            }
            journal.committed = true;
            continue;
        }
        if (!header) {
            if (line != kHeader)
                return false;
            header = true;
            continue;
        }
        if (line == kEnd) {
            ended = true;
            continue;
        }
        if (line.compare(0, std::strlen(kPart), kPart) == 0) {
            // The parts come before any entry.
            const std::string path = line.substr(std::strlen(kPart));
            if (!entries.empty() || journal.parts.size() >= kMaxParts || !IsPartPath(path))
                return false;
            journal.parts.push_back(CString(path.c_str()));
            continue;
        }
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || line.find('\t', tab2 + 1) != std::string::npos)
            return false;
        const std::string target = line.substr(0, tab1);
        const std::string temporary = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string aside = line.substr(tab2 + 1);
        if (!ValidEntry(target, temporary, aside) || entries.size() >= kMaxJournalEntries)
            return false;
        const auto full = [&prefix](const std::string& name) {
            return name.empty() ? CString() : CString((prefix + name).c_str());
        };
        entries.push_back({full(target), full(temporary), full(aside)});
    }
    if (!ended || entries.empty() || journal.parts.size() == 1) {
        entries.clear();
        journal.parts.clear();
        return false;
    }
    return true;
}

}  // namespace

}  // namespace FileSystem
