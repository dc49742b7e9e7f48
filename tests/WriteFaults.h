// The ways a replacing write can fail, for the tests that put a writer through each of them: the
// disk fills after some bytes, the rename is refused, the file is read-only, the write limit of
// all writes runs out. A fault is set for one write and taken back after it, whatever it did.
#pragma once

#include <filesystem>
#include <string>

#include "util/FileSystem.h"
#include "tests/FileSeams.h"

namespace test_support {

enum class WriteFault { kAfterBytes, kAtRename, kReadOnly, kWriteLimit };

// One row of a test's table of faults: what the writer must say went wrong.
struct WriteFaultCase {
  const char* name;
  WriteFault kind;
  long long bytes;  // after how many bytes the disk fills, or the write limit
  FileSystem::WriteFailure expected;
};

// Takes back every fault the file layer was told to make.
inline void ClearWriteFaults() {
  FileSystem::SetFailingTargetForTesting("");
  FileSystem::SetWriteLimitForTesting(-1);
}

// Runs write with the fault set for target (a program path; nativePath is the same file on this
// machine, which must exist for a read-only fault) and answers what write answered.
template <class Write>
auto WithWriteFault(const WriteFaultCase& fault, const char* target, const std::string& nativePath, Write&& write)
    -> decltype(write()) {
  namespace fs = std::filesystem;
  switch (fault.kind) {
    case WriteFault::kAfterBytes: FileSystem::SetFailingTargetForTesting(target, fault.bytes); break;
    case WriteFault::kAtRename: FileSystem::SetFailingTargetForTesting(target, 0, true); break;
    case WriteFault::kReadOnly: fs::permissions(nativePath, fs::perms::owner_write, fs::perm_options::remove); break;
    case WriteFault::kWriteLimit: FileSystem::SetWriteLimitForTesting(fault.bytes); break;
  }
  const auto result = write();
  ClearWriteFaults();
  if (fault.kind == WriteFault::kReadOnly) fs::permissions(nativePath, fs::perms::owner_write, fs::perm_options::add);
  return result;
}

}  // namespace test_support
