// A full disk: the writers must see it, report it as a full disk with the file's name, and
// leave neither an empty file nor a temporary behind.
//
// The disk is a real one where BW_FULL_DISK_FOLDER names a folder on a small file system of its
// own that the test may fill to its last byte (on the platform's own file system, under Wine
// too, where a short write may come back without an error code); `make test` mounts a 1 MB
// tmpfs for it where it may (as root). Elsewhere the test fills the write-limit seam instead.
// By hand, as root:
//   mount -t tmpfs -o size=1m tmpfs /tmp/full
//   ln -s /tmp/full $WINEPREFIX/dosdevices/r:
//   BW_FULL_DISK_FOLDER='R:\' tools/wine win64 build/win64/tests/bitmap/bitmap_tests.exe --gtest_filter='FullDisk*'
#include "bitmap/SaveGif.h"
#include "tests/FileSeams.h"
#include "tests/bitmap/GifDecoder.h"
#include "tests/bitmap/TestSupport.h"
#include "util/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Join(const std::string& folder, const char* name) {
#ifdef _WIN32
  const char separator = '\\';
#else
  const char separator = '/';
#endif
  return folder.empty() || folder.back() == separator ? folder + name : folder + separator + name;
}

// Fills the file system to its last byte with one file; answers its path.
std::string FillUp(const std::string& folder) {
  const std::string filler = Join(folder, "filler.bin");
  std::FILE* f = std::fopen(filler.c_str(), "wb");
  if (!f) return filler;
  std::setvbuf(f, nullptr, _IONBF, 0);
  const std::vector<char> block(65536, 'x');
  for (std::size_t size = block.size(); size > 0; size /= 2)
    while (std::fwrite(block.data(), 1, size, f) == size) {
    }
  std::fclose(f);
  return filler;
}

std::size_t FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

int Temporaries(const std::string& folder) {
  FileSystem::Finder finder;
  CString name;
  FileSystem::Status status;
  int count = 0;
  for (bool more = finder.First(Join(folder, "*").c_str(), name, status); more; more = finder.Next(name, status))
    if (name.Find(".~") >= 0) ++count;
  return count;
}

// Empties a scratch folder of the test's own (a run that failed may have left files in it).
void ClearFolder(const std::string& folder) {
  std::vector<std::string> names;
  FileSystem::Finder finder;
  CString name;
  FileSystem::Status status;
  for (bool more = finder.First(Join(folder, "*").c_str(), name, status); more; more = finder.Next(name, status))
    if (!status.folder) names.push_back(Join(folder, name));
  finder.Close();
  for (const std::string& path : names) FileSystem::RemoveFile(path.c_str());
}

struct FullDisk : ::testing::Test {
  FakeServices services;
  FakeRecord record;
  std::string folder;
  bool realDisk = false;
  std::string filler;
  // The disk fills up to its last byte, or the seam lets no byte through.
  void Fill() {
    if (realDisk)
      filler = FillUp(folder);
    else
      FileSystem::SetWriteLimitForTesting(0);
  }
  void Free() {
    if (realDisk)
      std::remove(filler.c_str());
    FileSystem::SetWriteLimitForTesting(-1);
  }
  void TearDown() override {
    FileSystem::SetWriteLimitForTesting(-1);
    if (!realDisk && !folder.empty()) {
      ClearFolder(folder);
      FileSystem::RemoveFolder(folder.c_str());
    }
  }
  void SetUp() override {
    const char* named = std::getenv("BW_FULL_DISK_FOLDER");
    realDisk = named && *named;
    if (realDisk) {
      folder = named;
      std::remove(Join(folder, "filler.bin").c_str());  // left by a run that stopped half-way
    } else {
      folder = "bw_bitmap_test_full_disk";
      FileSystem::CreateFolder(folder.c_str());
      ClearFolder(folder);
    }
    services.record = &record;
    record.pixelWidth = 120;
    record.pixelHeight = 40;
    record.gifPaletteSize = 256;
    // Single pictures are the first state; an animation takes all three.
    services.SetStates({PatternPicture(120, 40, 200, 7), PatternPicture(120, 40, 150, 8), PatternPicture(120, 40, 100, 9)},
                       120, 40);
    record.stateCount = 1;
  }
};

TEST_F(FullDisk, AnImageOrATextThatDoesNotFitLeavesTheOldFileAndSaysTheDiskIsFull) {
  const std::string picture = Join(folder, "button_b1.gif");
  const std::string page = Join(folder, "page.htm");
  const std::string fresh = Join(folder, "fresh_b2.gif");
  ASSERT_TRUE(FileSystem::WriteWholeFile(picture.c_str(), "old", 3));
  ASSERT_TRUE(FileSystem::WriteWholeFile(page.c_str(), "old page", 8));
  Fill();

  struct Case {
    const char* name;
    std::string path;
    bool existed;
    std::function<bool()> write;
  };
  const std::string text(20000, 't');
  const auto animation = [&](const std::string& path) {
    record.stateCount = 3;
    const bool saved = SaveAnimatedGif(path.c_str(), false) != 0;
    record.stateCount = 1;
    return saved;
  };
  const Case cases[] = {
      {"GIF over an old one", picture, true, [&] { return SaveGif(picture.c_str(), nullptr) != 0; }},
      {"new GIF", fresh, false, [&] { return SaveGif(fresh.c_str(), nullptr) != 0; }},
      {"PNG over an old one", picture, true, [&] { return SavePng(picture.c_str(), nullptr) != 0; }},
      {"JPEG over an old one", picture, true, [&] { return SaveJpeg(picture.c_str(), nullptr) != 0; }},
      {"animated GIF over an old one", picture, true, [&] { return animation(picture); }},
      {"new animated GIF", fresh, false, [&] { return animation(fresh); }},
      {"page", page, true, [&] { return FileSystem::WriteWholeFile(page.c_str(), text.data(), text.size()); }},
  };
  for (const Case& c : cases) {
    FileSystem::ClearLastWriteFailure();
    EXPECT_FALSE(c.write()) << c.name;
    EXPECT_EQ(FileSystem::WriteFailure::kDiskFull, FileSystem::LastWriteFailure().kind) << c.name;
    EXPECT_EQ(FileSystem::kMsgDiskFull, FileSystem::FailedWriteMessage(c.path.c_str(), 0)) << c.name;
    if (c.existed)
      EXPECT_EQ(c.path == page ? 8u : 3u, FileSize(c.path)) << c.name;
    else
      EXPECT_EQ(nullptr, std::fopen(c.path.c_str(), "rb")) << c.name << ": no empty file is left";
    EXPECT_EQ(0, Temporaries(folder)) << c.name;
    // The writer itself tells nothing and takes the full disk for no fault of the program's:
    // the caller tells it, once.
    EXPECT_EQ(0, services.warnings) << c.name;
    EXPECT_TRUE(services.reported.empty()) << c.name;
    EXPECT_TRUE(services.internalErrors.empty()) << c.name;
  }
  Free();
  // With room again the same writes succeed.
  EXPECT_EQ(1, SaveGif(picture.c_str(), nullptr));
  EXPECT_GT(FileSize(picture), 3u);
  std::remove(picture.c_str());
  std::remove(page.c_str());
  std::remove(fresh.c_str());
}

}  // namespace
