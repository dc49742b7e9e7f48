// Fixtures shared by the utility tests: services with recorded calls, a scratch folder, a path in
// the host's own form, and a snapshot of what a folder holds.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "util/AppUtilServices.h"
#include "util/FileSystem.h"
#include "util/FileUtils.h"

#ifdef _WIN32
#include <process.h>
#define BW_TEST_PID _getpid()
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#define BW_TEST_PID getpid()
#endif

class FakeServices : public CAppUtilServices {
public:
    CString root;
    CString templates;
    bool hasOperationsManager = true;
    bool navBarMode = false;
    std::vector<std::pair<unsigned, std::string>> internalErrors;
    std::vector<UINT> warnings;
    int answer = 2;  // cancel

    FakeServices() { SetAppUtilServices(this); }
    ~FakeServices() override { SetAppUtilServices(nullptr); }

    CString GetRootPath() override { return root; }
    CString GetTemplatesFolder() override { return templates; }
    bool HasOperationsManager() override { return hasOperationsManager; }
    bool IsNavBarMode() override { return navBarMode; }
    void SetInternalError(unsigned line, const char* file) override {
        internalErrors.emplace_back(line, file);
    }
    int InformWarningWithPath(UINT messageId, const char*, UINT, UINT, UINT, UINT, int,
                              int cancelIndex) override {
        warnings.push_back(messageId);
        return answer;
    }
    CString GetSpecialFolderDisplayName(int csidl) override {
        return csidl == 0x12 ? "Network" : "Computer";
    }
};

// A fresh folder under the system temporary folder, removed with its contents afterwards. Made
// new, never found: a run killed earlier by a process of the same id leaves its folders behind,
// and one of them taken again would bring its files into this case.
class ScratchFolder {
public:
    ScratchFolder() {
        static int counter = 0;
        const CString temp = CFileUtils::WithBackslash(CFileUtils::GetSystemTempPath());
        for (int attempt = 0; attempt < 100000; ++attempt) {
            CString name;
            name.Format("bw_apputil_%d_%d", static_cast<int>(BW_TEST_PID), ++counter);
            m_path = temp + name;
            if (FileSystem::CreateFolder(m_path))
                break;
        }
    }
    ~ScratchFolder() { RemoveTree(m_path); }

    const CString& Path() const { return m_path; }
    CString operator/(const char* relative) const { return m_path + "\\" + relative; }

    // Writes bytes to a file below the folder and answers its path.
    CString Write(const char* relative, const std::string& bytes) const {
        CString path = *this / relative;
        std::FILE* f = FileSystem::OpenStream(path, "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

    std::string Read(const char* relative) const {
        std::string bytes;
        std::FILE* f = FileSystem::OpenStream(*this / relative, "rb");
        if (!f)
            return bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
        return bytes;
    }

    // The names in the folder that a replacing write leaves only while it runs (".~tmp..."
    // temporaries, ".~old..." files set aside by a batch); empty after every write is done.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        FileSystem::Finder finder;
        CString name;
        FileSystem::Status status;
        for (bool ok = finder.First(m_path + "\\*", name, status); ok; ok = finder.Next(name, status))
            if (name.Find(".~") >= 0)
                names.emplace_back(name.GetString());
        return names;
    }

private:
    static void RemoveTree(const CString& folder) {
        FileSystem::Finder finder;
        CString name;
        FileSystem::Status status;
        std::vector<std::pair<CString, bool>> entries;
        for (bool ok = finder.First(folder + "\\*", name, status); ok;
             ok = finder.Next(name, status)) {
            if (name == "." || name == "..")
                continue;
            // A link made by a test goes as a link: what it leads to is not the test's.
            if (status.link && FileSystem::RemoveLink(folder + "\\" + name))
                continue;
            entries.emplace_back(folder + "\\" + name, status.folder && !status.link);
        }
        finder.Close();
        for (auto& entry : entries) {
            if (entry.second) {
                RemoveTree(entry.first);
            } else {
                FileSystem::ClearAttributes(entry.first);
                FileSystem::RemoveFile(entry.first);
            }
        }
        FileSystem::RemoveFolder(folder);
    }

    CString m_path;
};

// The path in the form the framework's file classes take: on the host build they hand it to the
// C library unchanged, so backslashes become "/" there.
inline CString FilePath(const CString& path) {
    CString native = path;
#ifndef _WIN32
    native.Replace('\\', '/');
#endif
    return native;
}

// CStrings compare and print as std::strings in the expectations.
inline std::string S(const CString& text) { return std::string(text.GetString(), text.GetLength()); }

// The path in the host's own form, for the C library and system calls a test makes itself: on
// the host build backslashes become "/"; on Windows it is the path as it is.
inline std::string Native(const CString& path) { return S(FilePath(path)); }

// Every entry below folder, by its path below it ("sub/name"), links not entered: what it is
// (a file with its bytes, a folder, a link with its target where the platform shows one), its
// mode (on Windows, whether it is read-only) and its last change's time, as finely as the
// platform keeps it. Two snapshots of a folder are equal when nothing below it changed. The
// calls go straight to the system on the host, past the file layer's table; under Wine a link
// to a file shows as a plain file and reads as the file it leads to.
inline std::map<std::string, std::string> FolderSnapshot(const CString& folder) {
    std::map<std::string, std::string> tree;
    const auto bytesOf = [](std::FILE* f) {
        std::string bytes;
        if (f) {
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                bytes.append(buffer, got);
            std::fclose(f);
        }
        return bytes;
    };
    std::vector<CString> folders;
#ifdef _WIN32
    std::vector<std::pair<CString, FileSystem::Status>> entries;
    {
        FileSystem::Finder finder;
        CString name;
        FileSystem::Status status;
        for (bool more = finder.First(folder + "\\*", name, status); more; more = finder.Next(name, status))
            if (name != "." && name != "..")
                entries.emplace_back(name, status);
    }
    for (const auto& [name, status] : entries) {
        std::string& entry = tree[S(name)];
        if (status.link) {
            entry = "link";
        } else if (status.folder) {
            entry = "folder";
            folders.push_back(name);
        } else {
            entry = "file " + bytesOf(FileSystem::OpenStream(folder + "\\" + name, "rb"));
        }
        entry += std::string(status.readOnly ? " read-only" : " writable") + " time " + std::to_string(status.modified);
    }
#else
    const std::string native = Native(folder);
    DIR* dir = ::opendir(native.c_str());
    while (const dirent* found = dir ? ::readdir(dir) : nullptr) {
        const std::string name = found->d_name;
        const std::string path = native + "/" + name;
        struct stat st;
        if (name == "." || name == ".." || ::lstat(path.c_str(), &st) != 0)
            continue;
        std::string& entry = tree[name];
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            entry = "link " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            entry = "folder";
            folders.emplace_back(name.c_str());
        } else {
            entry = "file " + bytesOf(std::fopen(path.c_str(), "rb"));
        }
        char kept[64];
        std::snprintf(kept, sizeof kept, " mode %o time %lld.%09ld", static_cast<unsigned>(st.st_mode),
                      static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
        entry += kept;
    }
    if (dir)
        ::closedir(dir);
#endif
    for (const CString& name : folders)
        for (const auto& [below, entry] : FolderSnapshot(folder + "\\" + name))
            tree[S(name) + "/" + below] = entry;
    return tree;
}

// This installation's key for the tests: one folder under the system temporary folder, the same
// for every test process (a child it starts signs as it does), read before any test arms a fault
// (the key is read once per process). Under ctest that folder is the entry's own, emptied at the
// start of each run (cmake/BwTargets.cmake, bw_test_homes); under Wine the test prefix's.
#include <gtest/gtest.h>

#include "util/InstallationKey.h"

inline CString TestKeyFolder() {
    return CFileUtils::WithBackslash(CFileUtils::GetSystemTempPath()) + "bw_installation_key";
}

class InstallationKeyForTests : public ::testing::Environment {
public:
    void SetUp() override {
        FileSystem::SetInstallationKeyFolder(TestKeyFolder());
        ASSERT_FALSE(FileSystem::SignWithInstallationKey("").empty()) << "no key in " << S(TestKeyFolder());
    }
};
inline const bool kInstallationKeyForTests =
    (::testing::AddGlobalTestEnvironment(new InstallationKeyForTests), true);
