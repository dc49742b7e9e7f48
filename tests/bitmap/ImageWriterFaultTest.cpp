// The image writers replace a user's picture only with a complete new one: for every writer
// and every way a write can fail (the disk fills after some bytes, the rename is refused, the
// picture is read-only, the write limit of all writes runs out) the old picture is whole
// afterwards, nothing half-written is left beside it, and the failure reaches the caller with
// what happened.
#include "bitmap/SaveGif.h"
#include "tests/FileSeams.h"
#include "tests/bitmap/GifDecoder.h"
#include "tests/WriteFaults.h"
#include "tests/bitmap/TestSupport.h"
#include "util/FileSystem.h"
#include "util/ReplacementJournal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using FileSystem::WriteFailure;
using test_support::WriteFault;
using Bytes = std::vector<std::uint8_t>;

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

struct ImageWriterFaults : ::testing::Test {
  FakeServices services;
  FakeRecord record;
  void SetUp() override {
    services.record = &record;
    record.pixelWidth = 40;
    record.pixelHeight = 30;
    record.gifPaletteSize = 64;
    std::vector<std::vector<std::uint32_t>> states;
    for (int i = 0; i < 3; ++i) states.push_back(PatternPicture(40, 30, 20 + i, std::uint32_t(i + 1)));
    services.SetStates(states, 40, 30);
    record.stateCount = 1;
  }
  void TearDown() override { test_support::ClearWriteFaults(); }
  struct Writer {
    const char* name;
    std::function<int(const char*)> save;
  };
  // Each image writer the program saves with, on the fixture's picture.
  std::vector<Writer> Writers() {
    return {
        {"GIF", [](const char* path) { return SaveGif(path, nullptr); }},
        {"PNG", [](const char* path) { return SavePng(path, nullptr); }},
        {"JPEG", [](const char* path) { return SaveJpeg(path, nullptr); }},
        {"animated GIF", [this](const char* path) {
           record.stateCount = 3;
           const int saved = SaveAnimatedGif(path, false);
           record.stateCount = 1;
           return saved;
         }},
    };
  }
  static int Leftovers(const std::string& path) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
      if (entry.path().filename().string().rfind(path + ".~", 0) == 0) ++count;
    return count;
  }
};

TEST_F(ImageWriterFaults, TheOldPictureStaysWholeAndTheCallerHearsWhy) {
  const std::vector<Writer> writers = Writers();
  const test_support::WriteFaultCase faults[] = {
      {"disk full at once", WriteFault::kAfterBytes, 0, WriteFailure::kDiskFull},
      {"disk full after the header", WriteFault::kAfterBytes, 13, WriteFailure::kDiskFull},
      {"disk full near the end", WriteFault::kAfterBytes, 200, WriteFailure::kDiskFull},
      {"rename refused", WriteFault::kAtRename, 0, WriteFailure::kCannotReplace},
      {"read-only picture", WriteFault::kReadOnly, 0, WriteFailure::kReadOnly},
      {"write limit", WriteFault::kWriteLimit, 40, WriteFailure::kDiskFull},
  };
  for (const auto& writer : writers) {
    for (const auto& fault : faults) {
      const std::string label = std::string(writer.name) + ", " + fault.name;
      TempPath file("fault_picture");
      WriteFileBytes(file.path, Bytes{'o', 'l', 'd'});
      FileSystem::ClearLastWriteFailure();
      const int saved = test_support::WithWriteFault(fault, file.path.c_str(), file.path,
                                                     [&] { return writer.save(file.path.c_str()); });

      EXPECT_EQ(0, saved) << label;
      EXPECT_EQ((Bytes{'o', 'l', 'd'}), ReadFileBytes(file.path)) << label;
      EXPECT_EQ(0, Leftovers(file.path)) << label;
      EXPECT_EQ(fault.expected, FileSystem::LastWriteFailure().kind) << label;
    }
    // Without a fault the new picture takes the old one's place.
    TempPath file("fault_picture");
    WriteFileBytes(file.path, Bytes{'o', 'l', 'd'});
    EXPECT_EQ(1, writer.save(file.path.c_str())) << writer.name;
    EXPECT_GT(ReadFileBytes(file.path).size(), 3u) << writer.name;
    EXPECT_EQ(0, Leftovers(file.path)) << writer.name;
  }
}

// In a batch each writer's new picture is recorded in the commit's journal by its own size and
// sum, whether the writer summed the bytes as it wrote them (GIF) or they went through a library
// or were written over (PNG, JPEG, the animated GIF's screen descriptor) and the commit read the
// file: a repair after a crash then knows the file for the one it wrote.
TEST_F(ImageWriterFaults, ABatchsJournalRecordsEachPictureAsWritten) {
  const std::vector<Writer> writers = Writers();
  const std::string folder = (fs::current_path() / "bw_bitmap_test_journal").string();
  fs::remove_all(folder);
  fs::create_directory(folder);
  std::vector<std::string> paths;
  FileSystem::SetCommitStopForTesting([](int step) { return step == 0; });  // once the journal is there
  {
    FileSystem::ReplacementBatch batch;
    for (const auto& writer : writers) {
      paths.push_back(folder + "/" + writer.name + ".pic");
      EXPECT_EQ(1, writer.save(paths.back().c_str())) << writer.name;
    }
    EXPECT_FALSE(batch.Commit());
  }
  FileSystem::SetCommitStopForTesting(nullptr);
  std::string text;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".~jnl") != std::string::npos) {
      ASSERT_TRUE(FileSystem::ReadWholeFile(entry.path().string().c_str(), text));
    }
  FileSystem::Journal journal;
  ASSERT_TRUE(FileSystem::ParseJournal(CString(folder.c_str()), text.data(), text.size(), journal));
  ASSERT_EQ(journal.entries.size(), writers.size());
  for (const FileSystem::JournalEntry& entry : journal.entries) {
    std::string bytes;
    ASSERT_TRUE(FileSystem::ReadWholeFile(entry.temporary, bytes)) << entry.target.GetString();
    EXPECT_GT(bytes.size(), 0u) << entry.target.GetString();
    EXPECT_EQ(entry.fresh.size, static_cast<std::int64_t>(bytes.size())) << entry.target.GetString();
    EXPECT_EQ(entry.fresh.sum, FileSystem::ContentSum(bytes.data(), bytes.size())) << entry.target.GetString();
  }
  FileSystem::RecoverFolder(CString(folder.c_str()));
  for (const std::string& path : paths) EXPECT_FALSE(fs::exists(path)) << path;
  fs::remove_all(folder);
}

}  // namespace
