// The file layer's third level: the flushes to the disk and the threads they run on together,
// the journals held for a commit, and whether the writer of a name of the earlier form runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "framework/core/CString.h"
#include "util/FileLayerPrimitives.h"

namespace FileSystem {

// The flushes of the platform: an open stream's file, a closed file opened again for it, a
// folder (its new names, renames and removals; the held folder where the work holds it; true
// where the system does not flush folders, which then write them later themselves). StartFlush
// starts a file's data on its way without waiting.
bool FlushOpenFile(std::FILE* file);
bool FlushFileToDisk(const CString& path);
bool FlushFolderToDisk(const CString& folder);
void StartFlush(std::FILE* file);

// each(i) for every i below count, on up to eight threads (the calling one among them, and
// helpers kept from one commit to the next that serve one commit at a time).
void RunTogether(std::size_t count, const std::function<void(std::size_t)>& each);

// A batch's journal is held for as long as its commit (or a repair of it) runs, so that no
// other program takes it meanwhile; the hold ends with the process however that ends. The
// handle is 0 when the journal could not be made or held. Made, named and removed in the folder
// reached from base as the primitives reach it (the folder a commit holds); without one, by path.
// It is written under making first (empty: a name of its own), then given its name.
std::intptr_t CreateHeldJournal(const CString& path, const std::string& text, const CString& base = CString(),
                                const CString& making = CString());
bool FlushHeldJournal(std::intptr_t held);
// Appends the commit's mark to the held journal (its end, where its writing stopped).
bool AppendToHeldJournal(std::intptr_t held, const char* text);
void ReleaseHeldJournal(std::intptr_t held, const CString& path, bool remove, const CString& base = CString());
// Holds a journal that nothing else holds and reads it; 0 (live set) when a running commit or
// repair holds it.
std::intptr_t HoldJournal(const CString& path, std::string& bytes, bool& live);

}  // namespace FileSystem
