// The file layer's lowest level: the faults it asks at its fault points (the tests watch its
// system calls through the table, util/FilePlatformCalls.h), and the forms of the paths it names.
#pragma once

#include <cerrno>
#include <string>

#include "framework/core/CString.h"
#include "util/FileFaults.h"
#include "util/FilePlatformCalls.h"

namespace FileSystem {

// The faults asked at the fault points: those set, or one that answers as a sound disk does.
FileFaults& Faults();

// Makes faults the FileFaults the layer asks (null: those of a sound disk).
void SetFileFaults(FileFaults* faults);

// The calling thread's system error, as the platform keeps it.
#ifdef _WIN32
using SystemError = DWORD;
inline SystemError LastSystemError() { return GetLastError(); }
inline void SetSystemError(SystemError error) { SetLastError(error); }
#else
using SystemError = int;
inline SystemError LastSystemError() { return errno; }
inline void SetSystemError(SystemError error) { errno = error; }
#endif

#ifndef _WIN32
// The host's form of a program path: every backslash a "/".
std::string Native(const char* path);
#endif

// An ASCII letter in lower case; any other character as it is.
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// One file named in the program's form or the platform's (the image writers take the latter).
bool SamePath(const CString& a, const CString& b);
CString Backslashed(const CString& path);
CString FolderOf(const CString& path);
CString NameOf(const CString& path);

}  // namespace FileSystem
