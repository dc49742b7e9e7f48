// One program per editor document. While Barwright works for an HTML editor's document, a named
// kernel object keyed by that document exists: the module that started the program holds it for
// the whole request, and the program itself holds it for as long as it runs. A request for a
// document whose object exists, from any module object in any process, is refused.
//
// A document is the folder its graphics go into: a page's own folder, or the folder itself where
// the editor names one. Two pages of one folder, or a page and its folder, are one document, as
// two programs working for them would save into one folder.
//
// The lock is the object's existence, not its ownership: the system closes every handle of a
// process that ends, however it ends, so a killed holder never keeps a document locked, and two
// objects of one editor thread (which would own one mutex together) exclude each other as well.
// Only one taker can create the object; every later one finds it there.
//
// Header only: the module and the program share these lines, and nothing else.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace integration {

namespace lockdetail {

// "C:\Sites\" and "C:\Sites" are one folder; "C:\" keeps its backslash.
inline void DropTrailingSeparators(std::wstring& path)
{
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
}

inline std::wstring FullPath(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (written == 0 || written >= size)
        return path;
    full.resize(written);
    return full;
}

inline std::wstring LongPath(const std::wstring& path)
{
    const DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (size == 0)
        return path;
    std::wstring longPath(size, L'\0');
    const DWORD written = GetLongPathNameW(path.c_str(), &longPath[0], size);
    if (written == 0 || written >= size)
        return path;
    longPath.resize(written);
    return longPath;
}

}  // namespace lockdetail

// The folder a document's graphics go into, as the file system resolves it (relative parts, "."
// and "..", forward slashes, short names, trailing backslashes), case-folded as the file system
// compares names: the path itself where it names a folder, else the folder the page lies in. An
// editor's text (ANSI, in the system code page), with or without double quotes. Empty when the
// text is empty.
inline std::wstring DocumentFolderKey(const char* text)
{
    std::string path = text ? text : "";
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    else if (!path.empty() && path.front() == '"')
        path.erase(0, 1);
    if (path.empty())
        return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), &wide[0], length);

    wide = lockdetail::FullPath(wide);
    lockdetail::DropTrailingSeparators(wide);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A page, there or yet to be written: its folder. A full path always has one.
        const std::wstring::size_type separator = wide.find_last_of(L"\\/");
        if (separator != std::wstring::npos)
            wide.erase(separator == 2 && wide[1] == L':' ? separator + 1 : separator);
    }
    wide = lockdetail::LongPath(wide);
    lockdetail::DropTrailingSeparators(wide);
    std::wstring folded(wide.size(), L'\0');
    const int mapped = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()),
                                    &folded[0], static_cast<int>(folded.size()));
    if (mapped == static_cast<int>(wide.size()))
        return folded;
    CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
    return wide;
}

// The name of a document's lock: its folder's key hashed (a path may be longer than an object's
// name may be, and its backslashes would name namespaces). Empty for an empty path.
inline std::wstring DocumentLockName(const char* documentPath)
{
    const std::wstring path = DocumentFolderKey(documentPath);
    if (path.empty())
        return std::wstring();
    // Two independent 64-bit hashes of the folder's UTF-16 units (FNV-1a, and FNV-1a of the units
    // taken from the end): 128 bits, so that two documents never share a lock.
    std::uint64_t forward = 14695981039346656037ull, backward = 0x6c62272e07bb0142ull;
    const std::uint64_t prime = 1099511628211ull;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const std::uint64_t unit = static_cast<std::uint16_t>(path[i]);
        forward = (forward ^ (unit & 0xFF)) * prime;
        forward = (forward ^ (unit >> 8)) * prime;
        const std::uint64_t other = static_cast<std::uint16_t>(path[path.size() - 1 - i]);
        backward = (backward ^ (other & 0xFF)) * prime;
        backward = (backward ^ (other >> 8)) * prime;
    }
    std::wstring name = L"BarwrightDocumentFolder-";
    for (const std::uint64_t hash : {forward, backward})
        for (int shift = 60; shift >= 0; shift -= 4)
            name += L"0123456789abcdef"[(hash >> shift) & 0xF];
    return name;
}

// A document's lock, held from a successful Take until Release or destruction (or the end of
// the process).
class CDocumentLock {
public:
    CDocumentLock() = default;
    ~CDocumentLock() { Release(); }
    CDocumentLock(const CDocumentLock&) = delete;
    CDocumentLock& operator=(const CDocumentLock&) = delete;

    enum class Taken {
        kTaken,     // this object holds the document now
        kHeld,      // the document is open in a program for another request
        kUntaken    // no lock could be made (no document, or the system refused): nothing is held
    };

    // Takes the lock of a document only when no one holds it.
    Taken Take(const char* documentPath)
    {
        Release();
        const std::wstring name = DocumentLockName(documentPath);
        if (name.empty())
            return Taken::kUntaken;
        HANDLE handle = CreateMutexW(nullptr, FALSE, name.c_str());
        const DWORD error = GetLastError();
        if (!handle)
            return error == ERROR_INVALID_HANDLE || error == ERROR_ACCESS_DENIED ? Taken::kHeld : Taken::kUntaken;
        if (error == ERROR_ALREADY_EXISTS) {
            CloseHandle(handle);
            return Taken::kHeld;
        }
        m_handle = handle;
        return Taken::kTaken;
    }

    // Holds the lock of a document whether or not someone holds it already: the program that a
    // module started for the document joins the module's hold, and keeps the document locked
    // when the editor ends before the program does.
    bool Join(const char* documentPath)
    {
        Release();
        const std::wstring name = DocumentLockName(documentPath);
        if (name.empty())
            return false;
        m_handle = CreateMutexW(nullptr, FALSE, name.c_str());
        return m_handle != nullptr;
    }

    void Release()
    {
        if (m_handle)
            CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

}  // namespace integration
