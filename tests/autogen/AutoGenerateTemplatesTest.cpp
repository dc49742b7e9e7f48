// The template generator on fixture template folders: style files, GIF thumbnails, logo folder
// icons, photo thumbnails, composed navigation-bar previews, the generator's list and the
// type-file maintenance. The engine is the test stand-in (one flat colour); pictures are read
// with the importer's own decoders.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "util/AppUtilServices.h"
#include "tests/FileSeams.h"
#include "tests/Patience.h"
#include "util/FileSystem.h"
#include "util/ReplacementJournal.h"
#include "util/ReplacingWriter.h"
#include "bitmap/BitmapExporter.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/GifImageExporter.h"
#include "bitmap/ImageImport.h"
#include "document/OperationsManager.h"
#include "document/OperationsOptionsServices.h"
#include "document/OptionsExportRecord.h"
#include "document/RenderRequest.h"
#include "framework/win/Wnd.h"
#include "document/TemplateCOM.h"
#include "tests/WriterLeftovers.h"
#include "gallery/AutoGenerateTemplates.h"
#include "gallery/LibraryTurn.h"
#include "raster/Tessro.h"
#include "bitmap/TessroContextConversion.h"
#include "tests/opsmanager/FakeOperationsServices.h"
#include "tests/opsmanager/FakeStyleKitEngine.h"
#include "tests/imgrex/DecoderImporter.h"
#include "tests/util/HostLinks.h"
#include "tests/util/SwapHook.h"
#include "tests/util/TestSupport.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Moves a file's last-write time by seconds (negative: into the past).
void ShiftWriteTime(const std::string& path, int seconds) {
  HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
  FILETIME written;
  bool shifted = ::GetFileTime(file, nullptr, nullptr, &written) != FALSE;
  if (shifted) {
    ULARGE_INTEGER ticks;
    ticks.LowPart = written.dwLowDateTime;
    ticks.HighPart = written.dwHighDateTime;
    ticks.QuadPart += static_cast<LONGLONG>(seconds) * 10000000;
    written.dwLowDateTime = ticks.LowPart;
    written.dwHighDateTime = ticks.HighPart;
    shifted = ::SetFileTime(file, nullptr, nullptr, &written) != FALSE;
  }
  ::CloseHandle(file);
  EXPECT_TRUE(shifted) << path;
}

// Thumbnails render through the preview, as the program's exports do.
struct PreviewBitmapServices : BitmapServices {
  explicit PreviewBitmapServices(COptions& record) : exportRecord(record) {}
  ExportRecord* GetOptions() override { return &exportRecord; }
  TessroConversion* GetTessroContext() override { return &conversion; }
  bool RenderPreview(int redraw, int flags) override { return ::RenderPreview(redraw, static_cast<DWORD>(flags)) != 0; }
  Bitmap32* GetRenderedBitmap(int width, int height) override {
    std::unique_ptr<std::uint32_t[]> pixels(::GetRenderedBitmap(&width, &height));
    if (!pixels) return nullptr;
    std::unique_ptr<Bitmap32> bitmap(new Bitmap32);
    if (bitmap->CreateFromPixels(width, height, pixels.get()) != 0) return nullptr;
    return bitmap.release();
  }
  COptionsExportRecord exportRecord;
  CTessro tessro{CTessro::kAppStackAllowance};
  TessroContextConversion conversion{tessro.GetContext()};
};

struct RootServices : CAppUtilServices {
  CString GetRootPath() override { return root; }
  CString GetTemplatesFolder() override { return root + "TWTemplates\\"; }
  int InformWarningWithPath(UINT id, const char* path, UINT, UINT, UINT, UINT, int, int cancel) override {
    told.emplace_back(id, path ? path : "");
    return cancel;
  }
  CString root;
  std::vector<std::pair<UINT, std::string>> told;
};

class AutoGenerateTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    root = std::string(temp) + "bwautogen" + std::to_string(::GetCurrentProcessId()) + "\\";
    // A run started by another test of this program as a process of its own works in that
    // test's root, which stays that test's.
    char shared[MAX_PATH] = "";
    if (::GetEnvironmentVariableA(kSharedRootVariable, shared, sizeof shared) > 0) {
      root = shared;
      ownRoot = false;
    }
    templates = root + "TWTemplates\\";
    ::CreateDirectoryA(root.c_str(), nullptr);
    ::CreateDirectoryA(templates.c_str(), nullptr);
    rootServices.root = root.c_str();
    services.root = root.c_str();
    SetAppUtilServices(&rootServices);
    previousImporter = SetImageImporterCreator(&DecoderImporter::Create);
    previousBitmap = SetBitmapServices(&bitmapServices);
    CTemplateCOM::SetEngineFactory(&FakeStyleKitEngine::Factory);
    engine.pageWidth = 60;
    engine.pageHeight = 20;
    engine.paint = 0x000000FFu;  // opaque blue
    FakeSlotSpec text;
    text.type = 9;
    text.name = "text1";
    text.value = "Go";
    text.key = "K";
    engine.slots = {text};
    SetOptionsServices(&optionsServices);
    parentWindow = ::CreateWindowExA(0, "STATIC", "generator host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr,
                                     nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, parentWindow);
    manager = new COperationsManager(CWnd::FromHandle(parentWindow));
    ASSERT_TRUE(manager->Init());
  }
  void TearDown() override {
    delete manager;
    if (parentWindow) ::DestroyWindow(parentWindow);
    CTemplateCOM::SetEngineFactory(nullptr);
    SetBitmapServices(previousBitmap);
    SetImageImporterCreator(previousImporter);
    SetAppUtilServices(nullptr);
    SetOptionsServices(nullptr);
    if (ownRoot) RemoveTree(root);
  }
  static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(folder + name + "\\");
        else
          ::DeleteFileA((folder + name).c_str());
      } while (::FindNextFileA(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryA(folder.c_str());
  }
  // A folder of templates with its type file (entries "flags$title.qtw", no sizes).
  std::string Folder(const std::string& name, const std::vector<std::pair<unsigned, std::string>>& entries) {
    const std::string folder = templates + name + "\\";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    std::string types;
    for (const auto& entry : entries) {
      types += std::to_string(entry.first) + "$" + entry.second + ".qtw\r\n";
      WriteFile(folder + entry.second + ".kiq", "<template version=\"1\"/>");
    }
    WriteFile(folder + "QTWTypes.twt", types);
    return folder;
  }
  bool Generate() {
    CAutoGenerateTemplates generator;
    return generator.GenerateFolder(templates.c_str(), manager, &services.record, nullptr, 1);
  }
  // Every file below the templates folder with its bytes, by path relative to it; the
  // generator's list as the set of its lines (a run taken up again lists a file again).
  std::map<std::string, std::string> Library() {
    std::map<std::string, std::string> files;
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
      const std::string relative = pending.back();
      pending.pop_back();
      WIN32_FIND_DATAA found;
      HANDLE search = ::FindFirstFileA((templates + relative + "*").c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          pending.push_back(relative + name + "\\");
        else
          files[relative + name] = ReadFile(templates + relative + name);
      } while (::FindNextFileA(search, &found));
      ::FindClose(search);
    }
    std::set<std::string> lines;
    const std::string list = ReadFile(root + "Tw.uni");
    for (std::size_t start = 0, end; start < list.size(); start = end + 2) {
      end = list.find("\r\n", start);
      if (end == std::string::npos) end = list.size();
      lines.insert(list.substr(start, end - start));
    }
    for (const std::string& line : lines) files["Tw.uni: " + line] = "";
    return files;
  }
  static bool IsGif(const std::string& path) { return ReadFile(path).compare(0, 4, "GIF8") == 0; }

  FakeOperationsServices services;
  COperationsOptionsServices optionsServices;  // navigation-bar mode from the manager
  FakeStyleKitEngine engine;
  RootServices rootServices;
  PreviewBitmapServices bitmapServices{services.record};
  BitmapServices* previousBitmap = nullptr;
  ImageImporterCreator previousImporter = nullptr;
  HWND parentWindow = nullptr;
  COperationsManager* manager = nullptr;
  std::string root, templates;
  bool ownRoot = true;
  static constexpr const char* kSharedRootVariable = "BW_AUTOGEN_SHARED_ROOT";
};

// A run of the generator in a process of its own, in root, as another program started in the
// same program root makes one: this test program, running only the case that generates there.
struct OtherProgramRun {
  explicit OtherProgramRun(const std::string& root) {
    char self[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = "\"" + std::string(self) + "\" --gtest_filter=AutoGenerateTemplatesTest.ARunInAnotherProgram";
    ::SetEnvironmentVariableA("BW_AUTOGEN_SHARED_ROOT", root.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    started = ::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != FALSE;
    ::SetEnvironmentVariableA("BW_AUTOGEN_SHARED_ROOT", nullptr);
  }
  ~OtherProgramRun() {
    if (!started) return;
    if (::WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  // The run's exit code once it ended (within a bound for a machine busy many times over); -1
  // when it did not.
  long Wait() {
    if (::WaitForSingleObject(process.hProcess, 600000 * bwtest::Patience()) != WAIT_OBJECT_0) return -1;
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    return static_cast<long>(code);
  }
  PROCESS_INFORMATION process = {};
  bool started = false;
};

}  // namespace

TEST_F(AutoGenerateTemplatesTest, TemplatesGetStyleFilesThumbnailsAndListLines) {
  const std::string buttons = Folder("Buttons", {{0xF3801u, "Shiny_button"}});
  Generate();
  const std::string style = buttons + "shiny_button.qtw";
  ASSERT_TRUE(Exists(style));
  ASSERT_TRUE(IsGif(buttons + "shiny_button.qgt"));
  const std::string text = ReadFile(style);
  for (const char* line : {"Template : 1\r\n", "GraphicType : 0\r\n", "Transparent : 1\r\n",
                           "TransThreshold : 254\r\n", "ExportType : 0\r\n"})
    EXPECT_NE(std::string::npos, text.find(line)) << line;
  EXPECT_EQ("1 " + buttons + "shiny_button.qgt\r\n1 " + style + "\r\n", ReadFile(root + "Tw.uni"));
  EXPECT_EQ(1, services.record.GetInteractiveRender());
  // The run puts back the graphic it found: none here.
  EXPECT_EQ(CString(), services.record.GetKiqFileName());

  // An up-to-date style file is left alone; a removed one is made again.
  WriteFile(style, "kept");
  FILETIME later;
  ::GetSystemTimeAsFileTime(&later);
  ULARGE_INTEGER ticks;
  ticks.LowPart = later.dwLowDateTime;
  ticks.HighPart = later.dwHighDateTime;
  ticks.QuadPart += 10000000ull * 60;
  later.dwLowDateTime = ticks.LowPart;
  later.dwHighDateTime = ticks.HighPart;
  // (Its thumbnail, written after it, is no older.)
  for (const std::string& path : {style, buttons + "shiny_button.qgt"}) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ::SetFileTime(file, nullptr, nullptr, &later);
    ::CloseHandle(file);
  }
  Generate();
  EXPECT_EQ("kept", ReadFile(style));
  ::DeleteFileA(style.c_str());
  Generate();
  EXPECT_NE(std::string::npos, ReadFile(style).find("Template : 1"));
}

TEST_F(AutoGenerateTemplatesTest, LogosPhotosAndUnlistedTemplates) {
  const std::string logos = Folder("Logos", {{0xF3800u | 0x800000u, "Leaf_logo"}});
  const std::string marks = Folder("Marks", {{0xF3800u | 0x800000u, "logo_mark"}});
  const std::string photos = Folder("Photos", {{0xF3800u | 0x20u, "Sunset"}});
  WriteFile(photos + "Unlisted.kiq", "<template/>");
  Generate();
  // "logo" after the first character makes the folder's icon; at the start it does not.
  EXPECT_TRUE(IsGif(logos + "folder.qgt"));
  EXPECT_TRUE(IsGif(marks + "logo_mark.qgt"));
  EXPECT_FALSE(Exists(marks + "folder.qgt"));
  // A photo gets a JPEG thumbnail and its style file says so.
  EXPECT_FALSE(Exists(photos + "sunset.qgt"));
  EXPECT_EQ("\xFF\xD8", ReadFile(photos + "sunset.jpg").substr(0, 2));
  EXPECT_NE(std::string::npos, ReadFile(photos + "sunset.qtw").find("ExportType : 1\r\n"));
  // A template without a type-file entry is generated as graphic type 11.
  EXPECT_NE(std::string::npos, ReadFile(photos + "unlisted.qtw").find("GraphicType : 11\r\n"));
}

TEST_F(AutoGenerateTemplatesTest, NavigationBarStatesBecomeOneComposedPreview) {
  const unsigned bar = 0xF3800u | 0x100000u;
  const std::string bars = Folder("NavBars", {{bar, "Tabs_hnavbar#1"}, {bar, "Tabs_hnavbar#2"},
                                              {bar, "Tabs_hnavbar#3"}, {bar, "Tabs_hnavbar_left"},
                                              {bar, "Tabs_hnavbar_clicked"}});
  Generate();
  const std::string preview = bars + "tabs_hnavbar#1.qgt";
  ASSERT_TRUE(IsGif(preview));
  EXPECT_FALSE(Exists(bars + "tabs_hnavbar#2.qgt"));
  EXPECT_FALSE(Exists(bars + "tabs_hnavbar#3.qgt"));
  EXPECT_FALSE(Exists(bars + "tabs_hnavbar_left.qgt"));
  EXPECT_FALSE(Exists(bars + "tabs_hnavbar_clicked.qgt"));
  EXPECT_TRUE(Exists(bars + "tabs_hnavbar#2.qtw"));
  const std::string flags = std::to_string(bar);
  EXPECT_EQ(flags + "$Tabs_hnavbar#1.qtw\r\n*" + flags + "$Tabs_hnavbar#2.qtw\r\n*" + flags +
                "$Tabs_hnavbar#3.qtw\r\n*" + flags + "$Tabs_hnavbar_left.qtw\r\n*" + flags +
                "$Tabs_hnavbar_clicked.qtw\r\n",
            ReadFile(bars + "QTWTypes.twt"));
  // The composed preview is wider than one state's thumbnail.
  Bitmap32 composed, state;
  ASSERT_GE(LoadImage32(&composed, preview.c_str()), 0);
  EXPECT_NE(std::string::npos, ReadFile(bars + "tabs_hnavbar#1.qtw").find("GraphicType : 7\r\n"));
  EXPECT_GT(composed.Width(), 60);
}

TEST_F(AutoGenerateTemplatesTest, TypeFileCheckRemeasuresAndUpgradeDropsFaultyLines) {
  const std::string folder = Folder("Checked", {});
  // Thumbnails of 20 x 40 for "a" (a GIF written by the exporter) and a photo "p".
  engine.pageWidth = 20;
  engine.pageHeight = 40;
  WriteFile(folder + "a.kiq", "<template/>");
  Generate();
  ASSERT_TRUE(Exists(folder + "a.qgt"));
  Bitmap32 thumbnail;
  ASSERT_GE(LoadImage32(&thumbnail, (folder + "a.qgt").c_str()), 0);
  const int packed = thumbnail.Width() << 16 | thumbnail.Height();
  ::CopyFileA((folder + "a.qgt").c_str(), (folder + "p.jpg").c_str(), FALSE);
  WriteFile(folder + "p.qtw", "Barwright\r\n");
  const std::string original = "2$a.qtw\r\n32$p.qtw\r\n2$gone.qtw\r\nno entry here\r\n*2$a.qtw\r\n";
  WriteFile(folder + "QTWTypes.twt", original);

  CAutoGenerateTemplates generator;
  generator.CheckTypeFiles();
  // The upgrade dropped the missing style file's entry and the malformed line (the removed
  // entry's file exists, so it stays for the check to drop); the check measured the rest.
  char sizeLine[32];
  std::snprintf(sizeLine, sizeof sizeLine, "\xB6%d\xB6", packed);
  const std::string photoSize = "\xB6" + std::to_string(80 << 16 | 80) + "\xB6";
  EXPECT_EQ("#1\r\n" + std::to_string(0x1000002) + "$a.qtw\r\n" + sizeLine + "\r\n" +
                std::to_string(0x1000020) + "$p.qtw\r\n" + photoSize + "\r\n",
            ReadFile(folder + "qtwtypes.twt"));
  // The check's backup is the text the upgrade left.
  EXPECT_EQ("2$a.qtw\r\n32$p.qtw\r\n*2$a.qtw\r\n", ReadFile(folder + "qtwtypesOLD.twt"));

  // A second check finds nothing to change and leaves the backup alone.
  WriteFile(folder + "qtwtypesOLD.twt", "older");
  generator.CheckTypeFiles();
  EXPECT_EQ("older", ReadFile(folder + "qtwtypesOLD.twt"));
}

TEST_F(AutoGenerateTemplatesTest, GraphicTypeComesFromTheTemplatesOwnEntry) {
  const std::string folder = Folder("Typed", {});
  WriteFile(folder + "QTWTypes.twt",
            "#1\r\n2$Other.qtw$preview\r\n\xB6" "0\xB6\r\n8388608$Mine.qtw\r\n\xB6" "0\xB6\r\n"
            "0$Removed.qtw\r\n\xB6" "0\xB6\r\n64$Banner.qtw$preview\r\n\xB6" "0\xB6\r\n");
  struct Case {
    const char* file;
    int type, preview;
  };
  for (const Case& c : {Case{"mine.kiq", 10, 0}, Case{"OTHER.kiq", 1, 1}, Case{"Banner.kiq", 6, 1},
                        Case{"Removed.kiq", 11, 0}, Case{"Missing.kiq", 11, 0}}) {
    int preview = 0;
    CAutoGenerateTemplates::ReadTypeFromTypeFile(c.file, folder.c_str(), &services.record, &preview);
    EXPECT_EQ(c.type, services.record.GetGraphicType()) << c.file;
    EXPECT_EQ(c.preview, preview) << c.file;
  }
}

TEST_F(AutoGenerateTemplatesTest, StateVariantsKeepTheRestOfALongTypeFile) {
  const std::string folder = Folder("Long", {});
  std::string head;
  while (head.size() < 30000) head += "1$filler entry of a long type file.qtw\r\n";
  const std::string tail = "1$Bar_hnavbar_over.qtw\r\n1$after.qtw\r\n";
  WriteFile(folder + "QTWTypes.twt", "1$Bar_hnavbar_on.qtw\r\n" + head + tail);
  WriteFile(folder + "bar_hnavbar_on.qgt", "x");
  CAutoGenerateTemplates::RemoveStateVariants((folder + "bar_hnavbar").c_str());
  EXPECT_FALSE(Exists(folder + "bar_hnavbar_on.qgt"));
  EXPECT_EQ("*1$Bar_hnavbar_on.qtw\r\n" + head + tail, ReadFile(folder + "QTWTypes.twt"));
}

// The check reads to the end of the list (empty lines end nothing), keeps an entry whose
// thumbnail cannot be read at the moment (a picture held open unshared), and drops only the
// entry whose style file is gone.
TEST_F(AutoGenerateTemplatesTest, TypeFileCheckKeepsWhatItCannotReadNowAndReadsToTheEnd) {
  const std::string folder = Folder("Kept", {});
  engine.pageWidth = 20;
  engine.pageHeight = 40;
  for (const char* name : {"a", "b", "c"}) WriteFile(folder + name + ".kiq", "<template/>");
  Generate();
  Bitmap32 thumbnail;
  ASSERT_GE(LoadImage32(&thumbnail, (folder + "a.qgt").c_str()), 0);
  const std::string size = "\xB6" + std::to_string(thumbnail.Width() << 16 | thumbnail.Height()) + "\xB6";
  const std::string held = "\xB6" "1234\xB6";
  ::DeleteFileA((folder + "gone.qtw").c_str());
  WriteFile(folder + "QTWTypes.twt", "#1\r\n2$a.qtw\r\n" + size + "\r\n\r\n\r\n\r\n2$b.qtw\r\n" + held + "\r\n\r\n2$gone.qtw\r\n" +
                                         size + "\r\n2$c.qtw\r\n\xB6" "0\xB6\r\n");
  // The galleries stop at the first empty line, so to them the list lacks b and c. Older than
  // those graphics, it is a list whose entries for them are still to come, not one that lost
  // them (set aside and made again), whatever second the test's writes fall in.
  ShiftWriteTime(folder + "QTWTypes.twt", -3600);
  HANDLE locked = ::CreateFileA((folder + "b.qgt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, locked);
  CAutoGenerateTemplates generator;
  EXPECT_TRUE(generator.CheckTypeFile(folder.c_str(), false));
  ::CloseHandle(locked);
  const std::string flags = std::to_string(0x1000002);
  EXPECT_EQ("#1\r\n" + flags + "$a.qtw\r\n" + size + "\r\n" + flags + "$b.qtw\r\n" + held + "\r\n" + flags + "$c.qtw\r\n" +
                size + "\r\n",
            ReadFile(folder + "qtwtypes.twt"));
}

// Every rewrite of a list by the maintenance goes through the replacing writer: a disk full at
// once or part-way, or a read-only list, leaves the old list whole (or the new one, never a mix
// or nothing), and the check answers the failure so that it runs again at the next start.
TEST_F(AutoGenerateTemplatesTest, FailedListRewritesLeaveAWholeListAndAreAnswered) {
  const std::string folder = Folder("Faults", {});
  engine.pageWidth = 20;
  engine.pageHeight = 40;
  WriteFile(folder + "a.kiq", "<template/>");
  Generate();
  const std::string faulty = "2$a.qtw\r\nno entry here\r\n2$gone.qtw\r\n";
  enum class Fault { kFullAtOnce, kFullPartWay, kReadOnly };
  for (Fault fault : {Fault::kFullAtOnce, Fault::kFullPartWay, Fault::kReadOnly}) {
    const int label = static_cast<int>(fault);
    const std::string list = folder + "QTWTypes.twt";
    WriteFile(list, faulty);
    ::DeleteFileA((folder + "qtwtypesOLD.twt").c_str());
    if (fault == Fault::kReadOnly) ::SetFileAttributesA(list.c_str(), FILE_ATTRIBUTE_READONLY);
    FileSystem::SetWriteLimitForTesting(fault == Fault::kFullAtOnce ? 0 : fault == Fault::kFullPartWay ? 40 : -1);
    CAutoGenerateTemplates generator;
    rootServices.told.clear();
    EXPECT_FALSE(generator.CheckTypeFiles()) << label;
    FileSystem::SetWriteLimitForTesting(-1);
    // Said once, naming the list or its backup, with what happened to it.
    ASSERT_EQ(1u, rootServices.told.size()) << label;
    EXPECT_EQ(fault == Fault::kReadOnly ? 33311u : 33310u, rootServices.told[0].first) << label;
    EXPECT_EQ(0u, Lowered(rootServices.told[0].second).find(Lowered(folder + "qtwtypes"))) << label;
    ::SetFileAttributesA(list.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(faulty, ReadFile(list)) << label;
    EXPECT_EQ("", test_support::WriterLeftoversIn(folder.c_str())) << label;
    const std::string backup = ReadFile(folder + "qtwtypesOLD.twt");
    EXPECT_TRUE(backup.empty() || backup == faulty) << label;

    // The state-variant marking of a bar keeps the old list the same way. The list names the
    // folder's graphic, which it would otherwise have lost once a second has passed since the
    // graphic was written (and be set aside as damaged before the marking).
    const std::string variants = "1$Bar_hnavbar_on.qtw\r\n2$a.qtw\r\n1$after.qtw\r\n";
    FileSystem::SetWriteLimitForTesting(fault == Fault::kFullAtOnce ? 0 : 10);
    WriteFile(list, variants);
    rootServices.told.clear();
    EXPECT_FALSE(CAutoGenerateTemplates::RemoveStateVariants((folder + "bar_hnavbar").c_str())) << label;
    FileSystem::SetWriteLimitForTesting(-1);
    ASSERT_EQ(1u, rootServices.told.size()) << label;
    EXPECT_EQ(Lowered(list), Lowered(rootServices.told[0].second)) << label;
    EXPECT_EQ(variants, ReadFile(list)) << label;
  }
  // Without a fault the same check goes through.
  WriteFile(folder + "QTWTypes.twt", faulty);
  CAutoGenerateTemplates generator;
  EXPECT_TRUE(generator.CheckTypeFiles());
}

// A list that a cut-short commit names (its journal left as found for the user to settle) is not
// rewritten, and neither is the backup of the list before it: the check says once why.
TEST_F(AutoGenerateTemplatesTest, AListACutShortCommitNamesKeepsItsBackupToo) {
  const std::string folder = Folder("Held", {});
  engine.pageWidth = 20;
  engine.pageHeight = 40;
  WriteFile(folder + "a.kiq", "<template/>");
  Generate();
  const std::string list = folder + "QTWTypes.twt";
  const std::string faulty = "2$a.qtw\r\nno entry here\r\n";
  WriteFile(list, faulty);
  WriteFile(folder + "qtwtypesOLD.twt", "older");
  std::string journal;
  const CString at(list.c_str());
  ASSERT_TRUE(FileSystem::FormatJournal(CString(folder.c_str()), {{at, at + ".~tmp1f-3", at + ".~old1f-4", {5, 0x1234}, {9, 0x99}}},
                                        journal));
  WriteFile(list + ".~jnl1-0", journal);

  CAutoGenerateTemplates generator;
  rootServices.told.clear();
  EXPECT_FALSE(generator.CheckTypeFiles());
  ASSERT_EQ(1u, rootServices.told.size());
  EXPECT_EQ(FileSystem::kMsgHeldBack, rootServices.told[0].first);
  EXPECT_EQ(Lowered(list), Lowered(rootServices.told[0].second));
  EXPECT_EQ(faulty, ReadFile(list));
  EXPECT_EQ("older", ReadFile(folder + "qtwtypesOLD.twt"));
}

// A run cut off after any change it makes to the library (a killed first start) is finished by
// the next run: the library ends with the same files as after one uninterrupted run, and a run
// over a finished library changes nothing. Also with some state thumbnails of a bar gone while
// their entries are still unmarked, as a kill inside the marking leaves them.
TEST_F(AutoGenerateTemplatesTest, AnInterruptedRunIsFinishedByTheNext) {
  const unsigned bar = 0xF3800u | 0x100000u;
  // Templates without a text: the stand-in engine keeps a text the generator set for the next
  // template, where the real one reads each template anew.
  engine.slots.clear();
  const auto run = [&] { return Generate(); };
  const auto makeLibrary = [&] {
    RemoveTree(templates);
    ::DeleteFileA((root + "Tw.uni").c_str());
    ::CreateDirectoryA(templates.c_str(), nullptr);
    Folder("Buttons", {{0xF3801u, "Shiny_button"}, {0xF3800u | 0x800000u, "Leaf_logo"}});
    Folder("Photos", {{0xF3800u | 0x20u, "Sunset"}});
    Folder("NavBars", {{bar, "Tabs_hnavbar_off"}, {bar, "Tabs_hnavbar_over"}, {bar, "Tabs_hnavbar_on"},
                       {bar, "Tabs_hnavbar_left"}, {bar, "Tabs_hnavbar_right"}, {bar, "Tabs_hnavbar_clicked"},
                       {bar, "Rail_vnavbar#1"}, {bar, "Rail_vnavbar#2"}, {bar, "Rail_vnavbar_top"}});
  };
  makeLibrary();
  CAutoGenerateTemplates::StopAfterStepsForTesting(-1);
  ASSERT_TRUE(run());
  const long steps = CAutoGenerateTemplates::StepsTakenForTesting();
  const std::map<std::string, std::string> whole = Library();
  ASSERT_TRUE(whole.count("NavBars\\tabs_hnavbar_off.qgt"));
  ASSERT_FALSE(whole.count("NavBars\\tabs_hnavbar_over.qgt"));
  ASSERT_TRUE(whole.count("Buttons\\folder.qgt"));
  char own[64];
  std::snprintf(own, sizeof own, "NavBars\\tabs_hnavbar_on.qgt.~tmp%lx-1", ::GetCurrentProcessId());
  WriteFile(templates + own, "GIF89a");
  CAutoGenerateTemplates::StopAfterStepsForTesting(-1);
  EXPECT_TRUE(run());
  EXPECT_EQ(0, CAutoGenerateTemplates::StepsTakenForTesting()) << "a finished library was changed";
  EXPECT_TRUE(Exists(templates + own));
  ::DeleteFileA((templates + own).c_str());

  for (long stop = 1; stop < steps; ++stop) {
    for (bool statesGone : {false, true}) {
      makeLibrary();
      CAutoGenerateTemplates::StopAfterStepsForTesting(stop);
      EXPECT_FALSE(run()) << stop;
      if (statesGone) {
        if (!Exists(templates + "NavBars\\tabs_hnavbar_over.qgt")) continue;
        ::DeleteFileA((templates + "NavBars\\tabs_hnavbar_over.qgt").c_str());
        ::DeleteFileA((templates + "NavBars\\rail_vnavbar_top.qgt").c_str());
      }
      // A file named like a write's temporary is not the run's to judge: it stays as it is (the
      // file layer clears its own working files).
      WriteFile(templates + "NavBars\\tabs_hnavbar_on.qgt.~tmp7ffffff0-3", "GIF89a");
      CAutoGenerateTemplates::StopAfterStepsForTesting(-1);
      EXPECT_TRUE(run()) << stop;
      std::map<std::string, std::string> finished = Library();
      EXPECT_EQ("GIF89a", finished["NavBars\\tabs_hnavbar_on.qgt.~tmp7ffffff0-3"]) << stop;
      finished.erase("NavBars\\tabs_hnavbar_on.qgt.~tmp7ffffff0-3");
      EXPECT_EQ(whole.size(), finished.size()) << "stopped after change " << stop << (statesGone ? ", states gone" : "");
      for (const auto& file : whole) {
        const auto found = finished.find(file.first);
        if (found == finished.end())
          ADD_FAILURE() << file.first << " missing, stopped after change " << stop << (statesGone ? ", states gone" : "");
        else
          EXPECT_TRUE(found->second == file.second)
              << file.first << " differs, stopped after change " << stop << (statesGone ? ", states gone" : "");
      }
      for (const auto& file : finished)
        if (!whole.count(file.first)) ADD_FAILURE() << file.first << " left over, stopped after change " << stop;
    }
  }
  CAutoGenerateTemplates::StopAfterStepsForTesting(-1);
}

// A type file that cannot be read is never rewritten (a rewrite keeps none of its lines): the
// generating start and the check move it aside whole, list the folder's style files in a new
// one and say so once. A list with some bad lines among good ones is only cleaned.
TEST_F(AutoGenerateTemplatesTest, ADamagedTypeFileIsKeptAsideWholeAndTheFolderListedAgain) {
  struct Case {
    const char* label;
    std::string list;
    bool damaged;
  } const cases[] = {
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
      {"text without entries", "Lorem ipsum dolor\r\nsit amet\r\n", true},
      {"one bad line", "2$a.qtw\r\nno entry here\r\n", false},
  };
  for (const Case& c : cases) {
    RemoveTree(templates);
    ::CreateDirectoryA(templates.c_str(), nullptr);
    rootServices.told.clear();
    const std::string folder = Folder("Bullets", {{2, "a"}});
    Generate();
    ASSERT_TRUE(Exists(folder + "a.qtw")) << c.label;
    const std::string list = folder + "QTWTypes.twt", aside = folder + "QTWTypes-damaged.twt";
    WriteFile(list, c.list);
    // The generating start reads the list for every template it makes again (one changed since
    // its style file was made), then checks the lists.
    FileSystem::Status style;
    ASSERT_TRUE(FileSystem::GetStatus((folder + "a.qtw").c_str(), style));
    ASSERT_TRUE(FileSystem::SetModifiedTime((folder + "a.kiq").c_str(), style.modified + 60));
    Generate();
    CAutoGenerateTemplates generator;
    EXPECT_TRUE(generator.CheckTypeFiles()) << c.label;
    EXPECT_TRUE(Exists(folder + "a.qtw")) << c.label;
    const std::string now = ReadFile(list);
    EXPECT_NE(std::string::npos, now.find("$a.qtw")) << c.label << ": " << now;
    // The template keeps the type its list gave it.
    CAutoGenerateTemplates::ReadTypeFromTypeFile("a.kiq", folder.c_str(), &services.record, nullptr);
    EXPECT_EQ(1, services.record.GetGraphicType()) << c.label;
    if (!c.damaged) {
      EXPECT_FALSE(Exists(aside)) << c.label;
      EXPECT_TRUE(rootServices.told.empty()) << c.label;
      continue;
    }
    EXPECT_EQ(c.list, ReadFile(aside)) << c.label;
    ASSERT_EQ(1u, rootServices.told.size()) << c.label;
    EXPECT_EQ(33362u, rootServices.told[0].first) << c.label;
    EXPECT_EQ(aside, rootServices.told[0].second) << c.label;
    // Another check finds a sound list: nothing more is moved or said.
    EXPECT_TRUE(generator.CheckTypeFiles()) << c.label;
    EXPECT_EQ(1u, rootServices.told.size()) << c.label;
    EXPECT_FALSE(Exists(folder + "QTWTypes-damaged2.twt")) << c.label;
  }
  // A library not generated yet has no style file to list: the new list is a version line, so
  // that the folder stays a template folder, and never an empty file.
  const std::string fresh = templates + "Fresh\\";
  ::CreateDirectoryA(fresh.c_str(), nullptr);
  WriteFile(fresh + "b.kiq", "<template/>");
  WriteFile(fresh + "QTWTypes.twt", std::string("\0\x01garbage", 9));
  CAutoGenerateTemplates generator;
  EXPECT_TRUE(generator.CheckTypeFiles());
  EXPECT_EQ("#1\r\n", ReadFile(fresh + "QTWTypes.twt"));
  EXPECT_EQ(std::string("\0\x01garbage", 9), ReadFile(fresh + "QTWTypes-damaged.twt"));
}

// A folder of the library swapped for a link to a folder of the user's outside it (the folder
// moved aside within the library, the link put in its place by the host process beside the
// test) before one of the file layer's calls of a run and the type-file check after it, each in
// turn: they write, replace and remove nothing outside, and when both answer success every
// template of the folder they walked was made and its list checked. The folder holds a button with an old thumbnail, a temporary left by an
// ended program, and a bar whose state's thumbnail goes into the composed preview. (Wine renames
// by the names it resolved when the entry and its folder were opened and has no rename relative
// to an open folder: a swap in the instant after the layer's last look at those names, just
// before the rename itself, is beyond what a program under Wine can see, and is not made.)
TEST_F(AutoGenerateTemplatesTest, ALibraryFolderSwappedForALinkMidRunIsNeverGoneThrough) {
  if (!hostlinks::Available()) GTEST_SKIP() << "no host process to make links for this run";
  const unsigned bar = 0xF3800u | 0x100000u;
  engine.slots.clear();
  const std::vector<std::pair<unsigned, std::string>> entries = {
      {0xF3801u, "Shiny_button"}, {bar, "Tabs_hnavbar#1"}, {bar, "Tabs_hnavbar#2"}};
  const std::string outside = root + "outside\\";
  const auto make = [&] {
    RemoveTree(templates);
    RemoveTree(outside);
    ::DeleteFileA((root + "Tw.uni").c_str());
    ::CreateDirectoryA(templates.c_str(), nullptr);
    ::CreateDirectoryA(outside.c_str(), nullptr);
    // The user's folder outside holds the same names.
    for (const std::string& folder : {Folder("Buttons", entries), outside + "Buttons\\"}) {
      ::CreateDirectoryA(folder.c_str(), nullptr);
      for (const auto& entry : entries) WriteFile(folder + entry.second + ".kiq", "<template/>");
      WriteFile(folder + "QTWTypes.twt", ReadFile(templates + "Buttons\\QTWTypes.twt"));
      WriteFile(folder + "shiny_button.qgt", "old thumbnail");
      WriteFile(folder + "tabs_hnavbar#2.qgt", "old state");
      WriteFile(folder + "shiny_button.qtw.~tmp7ffffff0-3", "left");
    }
  };
  const auto run = [&] {
    const bool generated = Generate();
    CAutoGenerateTemplates checker;
    return checker.CheckTypeFiles() && generated;
  };
  int count = 0;
  {
    make();
    HookedCalls hook;
    ASSERT_TRUE(run());
    count = SwapHook::calls;
  }
  ASSERT_GT(count, 0);
  const CString folder = (templates + "Buttons").c_str(), aside = (templates + "aside").c_str();
  const std::string swap = hostlinks::MoveTask(folder, aside) + hostlinks::LinkTask((outside + "Buttons").c_str(), folder);
  int made = 0;
  for (int at = 1; at <= count; ++at) {
    make();
    const std::map<std::string, std::string> before = FolderSnapshot(outside.c_str());
    bool swapped = false, skipped = false, answer = false;
    {
      HookedCalls hook;
      SwapHook::swapAt = at;
      SwapHook::swap = [&] {
        skipped = SwapHook::lookedByNameAt == at - 1;
        swapped = !skipped && hostlinks::Ask(swap);
      };
      answer = run();
    }
    if (skipped) continue;
    ++made;
    ASSERT_TRUE(swapped) << "before call " << at << ": " << hostlinks::LastAnswer();
    EXPECT_EQ(FolderSnapshot(outside.c_str()), before) << "swapped before call " << at;
    // Success only when the folder walked (now aside) was generated and its list checked.
    if (answer) {
      for (const auto& entry : entries)
        EXPECT_TRUE(CAutoGenerateTemplates::IsTemplateDone((templates + "aside\\").c_str(), (entry.second + ".kiq").c_str()))
            << entry.second << ", swapped before call " << at;
      EXPECT_EQ(0u, ReadFile(templates + "aside\\QTWTypes.twt").find("#1\r\n")) << "swapped before call " << at;
    }
    ASSERT_TRUE(hostlinks::RemoveLinksBelow(root.c_str())) << hostlinks::LastAnswer();
  }
  EXPECT_GT(made, count / 2);
}

// The generation and the type-file check are the library's: a project folder among the library's
// folders is the user's, and so is any file of the library's folders that the run did not write,
// whatever its name. With a newer template beside a project's style file, a project list with an
// entry of a file that is gone, and files and folders named like every working file of a save
// (this process's and another's), every one of them is as it was after a run and a check.
TEST_F(AutoGenerateTemplatesTest, NothingOfTheUsersChangesInProjectsOrUnderWorkingNames) {
  engine.slots.clear();
  char thisRun[32];
  std::snprintf(thisRun, sizeof thisRun, "%lx", ::GetCurrentProcessId());
  const std::vector<std::string> forms = {".~tmp" + std::string(thisRun) + "-1", ".~tmp7ffffff0-4",
                                          ".~old7ffffff0-1", ".~old" + std::string(thisRun) + "-2",
                                          ".~probe7ffffff0-1", ".~copy7ffffff0-2"};
  const std::string buttons = Folder("Buttons", {{0xF3801u, "Shiny_button"}});
  const std::string theme = Folder("Klass (Theme)", {{0xF3801u, "Round_button"}});
  const std::string project = templates + "Shop (Project)\\";
  ::CreateDirectoryA(project.c_str(), nullptr);
  // The user's own style file, its thumbnail and a template kept beside them, newer than both.
  WriteFile(project + "home.qtw", "Barwright\r\nmine\r\n");
  WriteFile(project + "home.qgt", "my thumbnail");
  WriteFile(project + "home.kiq", "<template/>");
  const auto setTime = [](const std::string& path, WORD year) {
    SYSTEMTIME at = {};
    at.wYear = year;
    at.wMonth = 1;
    at.wDay = 2;
    FILETIME time;
    ::SystemTimeToFileTime(&at, &time);
    HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    ::SetFileTime(file, nullptr, nullptr, &time);
    ::CloseHandle(file);
  };
  setTime(project + "home.qtw", 2020);
  setTime(project + "home.qgt", 2020);
  // A list whose second entry's file is gone, without sizes, and the user's older list.
  WriteFile(project + "QTWTypes.twt", "2$home.qtw\r\n2$gone.qtw\r\n");
  WriteFile(project + "qtwtypesOLD.twt", "2$home.qtw\r\n");
  // Files and folders of the user's named like every working file, in the project, the library's
  // folders and the templates folder itself.
  for (const std::string& folder : {project, buttons, theme, templates}) {
    for (const std::string& form : forms) {
      WriteFile(folder + "page.html" + form, "mine " + form);
      WriteFile(folder + "empty" + form, "");
      ::CreateDirectoryA((folder + "kept" + form).c_str(), nullptr);
      WriteFile(folder + "kept" + form + "\\inside.txt", "mine");
    }
  }
  for (const std::string& folder : {buttons, theme, templates}) setTime(folder + "page.html.~tmp7ffffff0-4", 2019);
  const std::map<std::string, std::string> projectBefore = FolderSnapshot(project.c_str());
  const auto named = [&](const std::string& folder) {
    std::map<std::string, std::string> kept;
    for (const auto& entry : FolderSnapshot(folder.c_str()))
      if (entry.first.find(".~") != std::string::npos) kept.insert(entry);
    return kept;
  };
  const std::map<std::string, std::string> buttonsBefore = named(buttons), themeBefore = named(theme);
  std::map<std::string, std::string> templatesBefore;
  for (const auto& entry : named(templates))
    if (entry.first.find("Shop (Project)") == std::string::npos) templatesBefore.insert(entry);
  ASSERT_FALSE(buttonsBefore.empty());

  EXPECT_TRUE(Generate());
  CAutoGenerateTemplates checker;
  EXPECT_TRUE(checker.CheckTypeFiles());

  // The library was made (the run did reach its folders) ...
  EXPECT_TRUE(Exists(buttons + "shiny_button.qgt"));
  EXPECT_TRUE(Exists(theme + "round_button.qgt"));
  // ... and nothing of the user's changed.
  EXPECT_EQ(projectBefore, FolderSnapshot(project.c_str()));
  EXPECT_EQ(buttonsBefore, named(buttons));
  EXPECT_EQ(themeBefore, named(theme));
  std::map<std::string, std::string> templatesAfter;
  for (const auto& entry : named(templates))
    if (entry.first.find("Shop (Project)") == std::string::npos) templatesAfter.insert(entry);
  EXPECT_EQ(templatesBefore, templatesAfter);
}

// The library of the runs below: buttons, a logo, a photo and two bars.
namespace {
void MakeMixedLibrary(AutoGenerateTemplatesTest* test, const std::function<std::string(const std::string&,
                      const std::vector<std::pair<unsigned, std::string>>&)>& folder) {
  const unsigned bar = 0xF3800u | 0x100000u;
  folder("Buttons", {{0xF3801u, "Shiny_button"}, {0xF3800u | 0x800000u, "Leaf_logo"}});
  folder("Photos", {{0xF3800u | 0x20u, "Sunset"}});
  folder("NavBars", {{bar, "Tabs_hnavbar_off"}, {bar, "Tabs_hnavbar_over"}, {bar, "Tabs_hnavbar_on"},
                     {bar, "Tabs_hnavbar_left"}, {bar, "Tabs_hnavbar_right"}, {bar, "Rail_vnavbar#1"},
                     {bar, "Rail_vnavbar#2"}, {bar, "Rail_vnavbar_top"}});
  (void)test;
}
}  // namespace

// A first start closed while its library was being made: the run ends at the close, whatever
// point it had reached, and the user's graphic is the one it found (never a template the run
// loaded last, such as a bar's end cap); the close stays asked for, and the next run finishes
// the library as an uninterrupted one makes it.
TEST_F(AutoGenerateTemplatesTest, ARunClosedAtAnyPointKeepsTheGraphicAndTheNextFinishesTheLibrary) {
  engine.slots.clear();
  const auto folder = [&](const std::string& name, const std::vector<std::pair<unsigned, std::string>>& entries) {
    return Folder(name, entries);
  };
  const auto makeLibrary = [&] {
    RemoveTree(templates);
    ::DeleteFileA((root + "Tw.uni").c_str());
    ::CreateDirectoryA(templates.c_str(), nullptr);
    MakeMixedLibrary(this, folder);
  };
  makeLibrary();
  CAutoGenerateTemplates::StopAfterStepsForTesting(-1);
  ASSERT_TRUE(Generate());
  const long steps = CAutoGenerateTemplates::StepsTakenForTesting();
  ASSERT_GT(steps, 5);
  const std::map<std::string, std::string> whole = Library();

  for (int point = 0; point < 5; ++point) {
    // Five points over the first three quarters of the run (a close after its last folder's
    // entries comes when only that folder's bar previews are left, which the run finishes).
    const long stop = 1 + point * (steps * 3 / 4) / 4;
    makeLibrary();
    services.record.ResetToDefaults();
    services.record.SetGraphicType(7);
    services.record.SetHTML("Home | | index.html");
    CAutoGenerateTemplates::StopAfterStepsForTesting(stop, true);
    EXPECT_FALSE(Generate()) << "closed after change " << stop;
    CAutoGenerateTemplates::StopAfterStepsForTesting(-1);
    MSG close;
    EXPECT_TRUE(::PeekMessageA(&close, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "the close was lost, change " << stop;
    EXPECT_EQ(7, services.record.GetGraphicType()) << "closed after change " << stop;
    EXPECT_EQ(CString("Home | | index.html"), services.record.GetHTML()) << "closed after change " << stop;
    EXPECT_EQ(CString(), services.record.GetKiqFileName()) << "closed after change " << stop;

    EXPECT_TRUE(Generate()) << "after a close at change " << stop;
    EXPECT_EQ(CString("Home | | index.html"), services.record.GetHTML()) << "the finishing run, change " << stop;
    const std::map<std::string, std::string> finished = Library();
    EXPECT_EQ(whole.size(), finished.size()) << "closed after change " << stop;
    for (const auto& file : whole) {
      const auto found = finished.find(file.first);
      EXPECT_TRUE(found != finished.end() && found->second == file.second)
          << file.first << " missing or different, closed after change " << stop;
    }
  }
}

namespace {

// A picture written through the application's conversion with error diffusion, as a preview or
// an export of the user's graphic does between two runs: the diffusion's weights carry on.
void WriteDitheredPicture(const std::string& path) {
  const int width = 41, height = 17;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint32_t>(i * 0x010307u) & 0xFFFFFFu;
  GifImageExporter writer;
  ASSERT_EQ(0, AttachTessroContext(&writer));
  writer.SetBitDepth(4);
  writer.SetDitherMode(2);
  ASSERT_EQ(0, writer.Open(path.c_str()));
  BITMAP image = {};
  image.bmWidth = width;
  image.bmHeight = height;
  image.bmWidthBytes = width * 4;
  image.bmPlanes = 1;
  image.bmBitsPixel = 32;
  image.bmBits = pixels.data();
  EXPECT_EQ(0, writer.WriteImage(&image));
  EXPECT_EQ(0, writer.Close());
  ::DeleteFileA(path.c_str());
}

}  // namespace

// Templates whose pictures have more colours than a thumbnail keeps (the thumbnails dither): a
// library finished after a close at any point, or made after the program converted other
// pictures, has every thumbnail the same bytes as one uninterrupted run makes.
TEST_F(AutoGenerateTemplatesTest, ThumbnailsAreTheSameBytesWhateverWasConvertedBefore) {
  engine.slots.clear();
  engine.paintAt = [](LONG x, LONG y) { return static_cast<DWORD>((x * 37 & 0xFF) << 16 | (y * 53 & 0xFF) << 8 | (x * y & 0xFF)); };
  const auto folder = [&](const std::string& name, const std::vector<std::pair<unsigned, std::string>>& entries) {
    return Folder(name, entries);
  };
  const auto makeLibrary = [&] {
    RemoveTree(templates);
    ::DeleteFileA((root + "Tw.uni").c_str());
    ::CreateDirectoryA(templates.c_str(), nullptr);
    MakeMixedLibrary(this, folder);
  };
  makeLibrary();
  CAutoGenerateTemplates::StopAfterStepsForTesting(-1);
  ASSERT_TRUE(Generate());
  const long steps = CAutoGenerateTemplates::StepsTakenForTesting();
  ASSERT_GT(steps, 5);
  std::map<std::string, std::string> whole;
  for (const auto& file : Library()) {
    const std::string name = Lowered(file.first);
    if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".qgt") == 0 || name.compare(name.size() - 4, 4, ".jpg") == 0))
      whole.insert(file);
  }
  ASSERT_GT(whole.size(), 4u);

  // Not closed (one whole run), and closed at points over the first three quarters of the run
  // (a close near its end comes when only the last bar previews are left, which the run finishes).
  for (const long stop : {0L, 1L, steps / 4, steps / 2, steps * 3 / 4}) {
    makeLibrary();
    WriteDitheredPicture(root + "between.gif");
    if (stop > 0) {
      CAutoGenerateTemplates::StopAfterStepsForTesting(stop, true);
      EXPECT_FALSE(Generate()) << "closed after change " << stop;
      CAutoGenerateTemplates::StopAfterStepsForTesting(-1);
      MSG close;
      EXPECT_TRUE(::PeekMessageA(&close, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "closed after change " << stop;
      WriteDitheredPicture(root + "between.gif");
    }
    EXPECT_TRUE(Generate()) << "closed after change " << stop;
    const std::map<std::string, std::string> finished = Library();
    for (const auto& file : whole) {
      const auto found = finished.find(file.first);
      EXPECT_TRUE(found != finished.end() && found->second == file.second)
          << file.first << " missing or different, closed after change " << stop;
    }
  }
}

// The generator's part in the runs of other programs below; skipped unless one of them started it.
TEST_F(AutoGenerateTemplatesTest, ARunInAnotherProgram) {
  if (ownRoot) GTEST_SKIP() << "run only as another program's generation";
  engine.slots.clear();
  const bool complete = Generate();
  EXPECT_TRUE(complete);
  for (const auto& told : rootServices.told) ADD_FAILURE() << "said " << told.first << ": " << told.second;
}

// A run while another program of the same root holds the library's turn waits for it: nothing
// of the library changes until the turn is given up, and then the run makes the library whole
// without a word. The type-file check refuses meanwhile, writing nothing.
TEST_F(AutoGenerateTemplatesTest, AnotherProgramsRunWaitsForTheLibrarysTurn) {
  engine.slots.clear();
  MakeMixedLibrary(this, [&](const std::string& name, const std::vector<std::pair<unsigned, std::string>>& entries) {
    return Folder(name, entries);
  });
  const std::map<std::string, std::string> before = Library();
  HANDLE waiting = ::CreateEventA(nullptr, TRUE, FALSE, CLibraryTurn::WaitingEventNameFor(templates.c_str()));
  ASSERT_NE(nullptr, waiting);
  ::ResetEvent(waiting);
  std::unique_ptr<CLibraryTurn> turn(new CLibraryTurn(templates.c_str()));
  ASSERT_TRUE(turn->Held());
  OtherProgramRun other(root);
  ASSERT_TRUE(other.started);
  const HANDLE either[2] = {waiting, other.process.hProcess};
  const DWORD first = ::WaitForMultipleObjects(2, either, FALSE, 600000 * bwtest::Patience());
  EXPECT_EQ(WAIT_OBJECT_0, first) << "the other program's run did not wait for the turn";
  EXPECT_TRUE(Library() == before) << "the library changed while another program held its turn";
  turn.reset();
  EXPECT_EQ(0, other.Wait());
  ::CloseHandle(waiting);

  // Whole, as one run alone makes it.
  const std::map<std::string, std::string> made = Library();
  EXPECT_TRUE(Exists(templates + "NavBars\\tabs_hnavbar_off.qgt"));
  EXPECT_TRUE(Exists(templates + "Photos\\sunset.jpg"));
  CAutoGenerateTemplates::StopAfterStepsForTesting(-1);
  EXPECT_TRUE(Generate());
  EXPECT_EQ(0, CAutoGenerateTemplates::StepsTakenForTesting()) << "the library was left unfinished";
  EXPECT_TRUE(Library() == made);
}

// Three programs started at once in one root each generate its library: one at a time, every
// type file whole and nothing said.
TEST_F(AutoGenerateTemplatesTest, ThreeProgramsStartedAtOnceMakeOneWholeLibrary) {
  engine.slots.clear();
  const auto folder = [&](const std::string& name, const std::vector<std::pair<unsigned, std::string>>& entries) {
    return Folder(name, entries);
  };
  MakeMixedLibrary(this, folder);
  ASSERT_TRUE(Generate());
  const std::map<std::string, std::string> whole = Library();
  RemoveTree(templates);
  ::DeleteFileA((root + "Tw.uni").c_str());
  ::CreateDirectoryA(templates.c_str(), nullptr);
  MakeMixedLibrary(this, folder);

  std::vector<std::unique_ptr<OtherProgramRun>> runs;
  for (int i = 0; i < 3; ++i) runs.emplace_back(new OtherProgramRun(root));
  for (auto& run : runs) {
    ASSERT_TRUE(run->started);
    EXPECT_EQ(0, run->Wait());
  }
  for (const char* list : {"Buttons\\QTWTypes.twt", "Photos\\QTWTypes.twt", "NavBars\\QTWTypes.twt"})
    EXPECT_EQ(whole.at(list), ReadFile(templates + list)) << list;
  const std::map<std::string, std::string> made = Library();
  EXPECT_EQ(whole.size(), made.size());
  for (const auto& file : whole)
    if (file.first.find("Tw.uni") != 0) {
      EXPECT_TRUE(made.count(file.first) && made.at(file.first) == file.second) << file.first;
    }
}
