// The test seams of the file layer: over a FileFaults and a CallFaults of their own
// (util/FileFaults.h, tests/WatchedCalls.h), which the first setting arms for the rest of the
// process.
#pragma once

#include <vector>

#include "framework/core/CString.h"
#include "tests/WatchedCalls.h"

namespace FileSystem {

// The batch commit calls stop(step) after each of its steps (see FileFaults::CrashAfter).
// Null lifts it.
void SetCommitStopForTesting(bool (*stop)(int step));
// A repair calls step(n) before it puts the n-th file of a journal right.
void SetRepairStepForTesting(void (*step)(int step));
// What reached the disk, in order, as its system calls said: "flush <path>" (a file's, a
// journal's or a folder's flush the system said was done), "aside <from> <to>" (an old file
// renamed to its ".~old" name), "place <from> <to>" (a new file renamed into its place),
// "journal <from> <to>" (a journal, made whole, given its name), "move
// <from> <to>" (any other rename, such as an old file coming back), "remove <path>", and
// "thread" for each helper thread that takes part in a commit's work; null lifts it.
void SetDiskLogForTesting(std::vector<CString>* log);
// From now on the replacing writes fail once this many bytes in all have gone through them, as
// on a full disk; a negative limit (the default) lifts it.
void SetWriteLimitForTesting(long long bytes);
// The replacing writes of this target fail as a full disk would after the given number of its
// bytes (the rename of its new file into its place fails instead when failAtRename is set, the
// flush of its new file to the disk as a full disk would when failAtFlush is: both at the
// system call); an empty target lifts it.
// From now on the disk's stamps are judged by the clock alone (FileFaults::StampsByClockAlone):
// a file stamped in the last seconds is told apart from a write since by its bytes, however many
// writes of the process's own came after it.
void SetStampsByClockAloneForTesting(bool alone);
// From now on the host shows a link to a file as Windows shows a Unix one: as a plain file that
// leads elsewhere (FileFaults::LinksToFilesShownAsFiles).
void SetLinksShownAsFilesForTesting(bool shown);
void SetFailingTargetForTesting(const char* target, long long bytes = 0, bool failAtRename = false,
                                bool failAtFlush = false);


}  // namespace FileSystem
