// The file layer's lowest level: the system calls of the table (util/FilePlatformCalls.h) as
// the layer makes them, watched at the fault points, and the forms of the paths they name.
#pragma once

#include <string>

#include "framework/core/CString.h"
#include "util/FileFaults.h"
#include "util/FilePlatformCalls.h"

namespace FileSystem {

// The faults asked at the fault points: those set, or one that answers as a sound disk does.
FileFaults& Faults();

// The system calls watched (util/FileFaults.h) or not: the table's entries are switched.
void WatchCalls(bool on);
// What the watched calls ask and report.
bool CallFails(SystemCall call, const CString& path, const CString& to, bool& diskFull);
void CallDone(SystemCall call, const CString& path, const CString& to);

#ifndef _WIN32
// The host's form of a program path: every backslash a "/".
std::string Native(const char* path);
#endif

// One file named in the program's form or the platform's (the image writers take the latter).
bool SamePath(CString a, CString b);
CString Backslashed(const CString& path);
CString FolderOf(const CString& path);
CString NameOf(const CString& path);

}  // namespace FileSystem
