// What the file layer builds over either platform's calls: deletes that never reach what a
// link leads to, the names of the working files this program makes beside a user's files, and
// the path helpers the layer's sources share.
#include "util/FilePlatform.h"

#include "util/FileLayerCommits.h"
#include "util/FileLayerDisk.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

namespace FileSystem {

bool PartsBelow(const char* base, const char* path, CString& spelled, std::vector<CString>& parts) {
    parts.clear();
    spelled.Empty();
    if (!base || !path || !*base)
        return false;
    // (Every move and removal of a commit comes here: the parts are read off the two spellings
    // in place, with no copy of either.)
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    std::size_t length = std::strlen(base), full = std::strlen(path);
    while (length > 1 && slash(base[length - 1]))
        --length;
    while (full > 1 && slash(path[full - 1]))
        --full;
    if (full <= length + 1 || !slash(path[length]))
        return false;
    bool sameSpelling = true;
    for (std::size_t i = 0; i < length; ++i) {
        const char a = slash(path[i]) ? '\\' : path[i], b = slash(base[i]) ? '\\' : base[i];
        if (a == b)
            continue;
        if (LowerAscii(a) != LowerAscii(b))
            return false;
        sameSpelling = false;
    }
    if (!sameSpelling)
        spelled = Backslashed(CString(path, static_cast<int>(length)));
    for (std::size_t at = length + 1;;) {
        std::size_t end = at;
        while (end < full && !slash(path[end]))
            ++end;
        const std::size_t size = end - at;
        if (size == 0 || (size == 1 && path[at] == '.') || (size == 2 && path[at] == '.' && path[at + 1] == '.'))
            return false;
        parts.emplace_back(path + at, static_cast<int>(size));
        if (end == full)
            return true;
        at = end + 1;
    }
}

namespace {
// The hold the calling thread uses (FolderHold::Use).
thread_local const FolderHold* t_hold = nullptr;

// base as the holds keep it: backslashes, no trailing one (a drive's root keeps its own).
CString BaseKey(const char* base) {
    CString key = Backslashed(base);
    while (key.GetLength() > 3 && key[key.GetLength() - 1] == '\\')
        key = key.Left(key.GetLength() - 1);
    return key;
}

// Names and their characters as the file system compares them.
bool SameName(const CString& a, const CString& b) {
#ifdef _WIN32
    return a.CompareNoCase(b) == 0;
#else
    return a == b;
#endif
}
bool SameNameCharacter(char a, char b) {
#ifdef _WIN32
    return LowerAscii(a) == LowerAscii(b);
#else
    return a == b;
#endif
}
}  // namespace

FolderHold::~FolderHold() {
    for (const Held& held : m_held)
        CloseHeldFolderHere(held.handle);
}

FolderHold::Use::Use(const FolderHold& hold) : m_previous(t_hold) { t_hold = &hold; }

FolderHold::Use::~Use() { t_hold = m_previous; }

bool FolderHold::Hold(const CString& folder, const CString& base) {
    Held held;
    CString spelled;
    if (base.IsEmpty()) {
        held.base = BaseKey(folder);
    } else {
        held.base = BaseKey(base);
        if (!SameName(BaseKey(folder), held.base) &&
            (!PartsBelow(held.base, folder, spelled, held.parts) || !spelled.IsEmpty()))
            return false;
    }
    // (Reached as any primitive reaches it: from a folder this hold holds already, where the
    // calling thread uses it.)
    held.handle = OpenHeldFolderHere(folder, held.parts.empty() ? nullptr : base.GetString());
    if (!held.handle)
        return false;
    m_held.push_back(std::move(held));
    return true;
}

bool FindHeldFolder(const char* base, const std::vector<CString>& parts, std::intptr_t& handle, std::size_t& depth) {
    if (!t_hold || !base || parts.empty())
        return false;
    const CString key = BaseKey(base);
    bool found = false;
    for (const FolderHold::Held& held : t_hold->Folders()) {
        // (The entry's own name is never a held folder's: the primitive acts on it.)
        if (held.parts.size() >= parts.size() || (found && held.parts.size() <= depth) || !SameName(held.base, key))
            continue;
        std::size_t k = 0;
        while (k < held.parts.size() && SameName(held.parts[k], parts[k]))
            ++k;
        if (k == held.parts.size()) {
            handle = held.handle;
            depth = k;
            found = true;
        }
    }
    return found;
}

bool HeldBaseOf(const char* base, const char* path, std::intptr_t& handle, const char*& name) {
    if (!t_hold || !base || !path)
        return false;
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    std::size_t length = 0;
    for (; base[length]; ++length)
        if (path[length] != base[length] && !(slash(path[length]) && slash(base[length])))
            return false;
    // (A base that ends in a separator, or a name that is not one entry's own, takes the long way.)
    if (length == 0 || slash(base[length - 1]) || !slash(path[length]))
        return false;
    const char* own = path + length + 1;
    std::size_t size = 0;
    for (; own[size]; ++size)
        if (slash(own[size]))
            return false;
    if (size == 0 || (size <= 2 && own[0] == '.' && (size == 1 || own[1] == '.')))
        return false;
    for (const FolderHold::Held& held : t_hold->Folders()) {
        if (!held.parts.empty() || held.base.GetLength() != static_cast<int>(length))
            continue;
        const char* key = held.base.GetString();
        std::size_t i = 0;
        while (i < length && SameNameCharacter(slash(base[i]) ? '\\' : base[i], key[i]))
            ++i;
        if (i == length) {
            handle = held.handle;
            name = own;
            return true;
        }
    }
    return false;
}

bool FindHeldFolderAt(const CString& folder, std::intptr_t& handle) {
    if (!t_hold)
        return false;
    const CString key = BaseKey(folder);
    for (const FolderHold::Held& held : t_hold->Folders()) {
        CString path = held.base;
        for (const CString& part : held.parts)
            path += "\\" + part;
        if (SameName(path, key)) {
            handle = held.handle;
            return true;
        }
    }
    return false;
}

bool FlushFileToDisk(const CString& path) {
    // The system keeps a file's unwritten data with the file, not with the handle that wrote it.
    // Only the program's own temporary, never a link put in its place: a writing open refuses one.
    std::FILE* file = OpenStream(path, "r+b");
    if (!file)
        return false;
    const bool flushed = FlushOpenFile(file);
    const SystemError error = LastSystemError();
    const bool closed = std::fclose(file) == 0;
    if (!flushed)
        SetSystemError(error);
    return flushed && closed;
}

Removal RemoveFileItself(const char* path, const char* base) { return RemoveFileItselfHere(path, base, false); }

Removal RecycleFileItself(const char* path) { return RemoveFileItselfHere(path, nullptr, true); }

bool RemoveFile(const char* path, const char* base) { return RemoveFileItself(path, base) == Removal::kRemoved; }

// Made new under a working name of its own and held from its first byte, written whole, and only
// then given its name: a repair never finds a journal half-made (which it would take for one
// that moved nothing), and one killed before the rename leaves a temporary the clear-up takes.
// (Its bytes and its name reach the disk with the commit's files, before anything moves.)
std::intptr_t CreateHeldJournal(const CString& path, const std::string& text, const CString& base,
                                const CString& named) {
    const CString making = named.IsEmpty() ? NextSiblingName(path, ".~tmp") : named;
    const char* from = base.IsEmpty() ? nullptr : base.GetString();
    const std::intptr_t held = NewHeldFile(making, from);
    if (!held)
        return 0;
    if (!LockHeldFile(held) || !AppendToHeldFile(held, text.data(), text.size()) || !MoveEntry(making, path, from)) {
        const SystemError error = LastSystemError();  // the caller reads why (a full disk) from it
        RemoveFile(making, from);                       // (the hold lets it go)
        CloseHeldFile(held);
        SetSystemError(error);
        return 0;
    }
    return held;
}

bool AppendToHeldJournal(std::intptr_t held, const char* text) {
    return AppendToHeldFile(held, text, std::strlen(text));
}

void ReleaseHeldJournal(std::intptr_t held, const CString& path, bool remove, const CString& base) {
    // Removed while still held: no other program takes it for a crashed commit's meanwhile (on
    // Windows the name goes once the handle closes).
    if (remove)
        RemoveFile(path, base.IsEmpty() ? nullptr : base.GetString());
    CloseHeldFile(held);
}

namespace {
// The system's own source (rand_s on Windows, the processor's or the kernel's on the host),
// opened once for the process: opening it asks the processor what it offers, which a virtual
// machine answers slowly, and a save names two working files a file. Never destroyed: a helper
// thread may draw from it while the process ends.
struct SystemSource {
    std::mutex lock;
    std::random_device device;
};
SystemSource& Source() {
    static SystemSource& source = *new SystemSource;
    return source;
}
}  // namespace

std::uint32_t SystemRandom() {
    SystemSource& source = Source();
    const std::lock_guard<std::mutex> guard(source.lock);
    return static_cast<std::uint32_t>(source.device());
}

std::string NewWorkingId() {
    // (Three draws of 32 bits from the system's source, 80 of them kept.)
    std::uint64_t high = SystemRandom(), low = (static_cast<std::uint64_t>(SystemRandom()) << 32) | SystemRandom();
    std::string id(kWorkingIdLength, '0');
    for (int i = kWorkingIdLength - 1; i >= 0; --i) {
        id[static_cast<std::size_t>(i)] = "0123456789abcdefghijklmnopqrstuv"[low & 31];
        low = (low >> 5) | ((high & 31) << 59);
        high >>= 5;
    }
    return id;
}

const std::string& RunId() {
    // (Never destroyed: the program's own objects ask for it as they are destroyed at its end.)
    static const std::string& id = *new std::string(NewWorkingId());
    return id;
}

namespace {
bool IsIdCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'v') || (c >= 'A' && c <= 'V'); }

// Whether the kWorkingIdLength characters at text are an identifier's.
bool IdAt(const char* text, std::size_t size) {
    if (size < static_cast<std::size_t>(kWorkingIdLength))
        return false;
    for (int i = 0; i < kWorkingIdLength; ++i)
        if (!IsIdCharacter(text[i]))
            return false;
    return true;
}
}  // namespace

CString UniqueSiblingName(const CString& path, const char* marker) {
    for (;;) {
        const CString name = NextSiblingName(path, marker);
        Status status;
        if (!GetStatus(name, status))
            return name;
    }
}

CString NextSiblingName(const CString& path, const char* marker) { return path + marker + NewWorkingId().c_str(); }

bool ParseWorkingName(const CString& name, const char* marker, std::string& id, int& baseLength) {
    const std::size_t size = static_cast<std::size_t>(name.GetLength()), length = std::strlen(marker);
    if (size < length + kWorkingIdLength + 1)
        return false;
    const std::size_t at = size - kWorkingIdLength - length;
    const char* text = name.GetString();
    if (std::strncmp(text + at, marker, length) != 0 || !IdAt(text + at + length, kWorkingIdLength))
        return false;
    id.assign(text + at + length, kWorkingIdLength);
    baseLength = static_cast<int>(at);
    return true;
}

bool CarriesWorkingId(const CString& name) {
    const char* text = name.GetString();
    const std::size_t size = static_cast<std::size_t>(name.GetLength());
    for (std::size_t at = 0; at + 2 < size; ++at) {
        if (text[at] != '.' || text[at + 1] != '~')
            continue;
        // (An identifier may begin with a letter: every length of the marker is tried.)
        for (std::size_t i = at + 3; i < size && i <= at + 10 && text[i - 1] >= 'a' && text[i - 1] <= 'z'; ++i) {
            const std::size_t end = i + kWorkingIdLength;
            if (IdAt(text + i, size - i) && (end == size || (text[end] == '.' && !std::strchr(text + end, '\\'))))
                return true;
        }
    }
    return false;
}

bool SamePath(const CString& a, const CString& b) {
    // Compared in place, from the end, where the names of one folder's files differ: a save
    // asks this of every pair of its files, and copies of the two would cost more than the rest.
    const int length = a.GetLength();
    if (length != b.GetLength())
        return false;
    const auto fold = [](char c) { return c == '/' ? '\\' : LowerAscii(c); };
    const char* x = a.GetString();
    const char* y = b.GetString();
    for (int i = length; i-- > 0;)
        if (x[i] != y[i] && fold(x[i]) != fold(y[i]))
            return false;
    return true;
}

bool Exists(const CString& path) {
    Status status;
    return GetStatus(path, status);
}

CString Backslashed(const CString& path) {
    CString p = path;
    p.Replace('/', '\\');
    return p;
}

namespace {
// Where the last separator of path is, either kind; -1 where it has none. (Found in place: a
// commit asks for the folder or the name of each of its files' paths several times.)
int LastSeparator(const CString& path) {
    const char* text = path.GetString();
    for (int i = path.GetLength(); i-- > 0;)
        if (text[i] == '\\' || text[i] == '/')
            return i;
    return -1;
}
}  // namespace

CString FolderOf(const CString& path) {
    const int slash = LastSeparator(path);
    if (slash <= 0)
        return CString();
    CString folder(path.GetString(), slash);
    folder.Replace('/', '\\');
    return folder;
}

CString NameOf(const CString& path) {
    // (A name holds no separator: nothing to turn.)
    const int slash = LastSeparator(path);
    return CString(path.GetString() + slash + 1, path.GetLength() - slash - 1);
}

// The one remover of working files (util/FileLayerCommits.h), on the record it is given.
bool ClearWorkingEntry(const CString& path, const FileCheck& recorded, const CString& to, const CString& base) {
    const CString folder = base.IsEmpty() ? FolderOf(path) : base;
    bool emptyFolder = false;
    if (recorded.Known()) {
        // (Read below its folder as the primitives reach it: through the folders a repair holds.)
        FileCheck found;
        if (!CheckEntry(path, found, FolderOf(path)) || !(found == recorded))
            return false;
    } else {
        // (An empty folder of such a name goes too.)
        Status status;
        if (!GetStatus(path, status) || status.link || LeadsElsewhere(path) || !CarriesWorkingId(NameOf(path)))
            return false;
        emptyFolder = status.folder;
    }
    if (!to.IsEmpty())
        return MoveEntry(path, to, folder);  // (never over an entry that is there)
    return emptyFolder ? RemoveFolder(path, folder) : RemoveFileItself(path, folder) == Removal::kRemoved;
}

}  // namespace FileSystem
