// The operations manager: change groups through the handler, refreshes, opening and closing
// documents, and the render-request word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/NavBarModel.h"
#include "document/OperationsHandler.h"
#include "document/OperationsManager.h"
#include "document/OperationsOptionsServices.h"
#include "document/RenderRequest.h"
#include "document/TemplateCOM.h"
#include "tests/opsmanager/FakeOperationsServices.h"
#include "tests/opsmanager/FakeStyleKitEngine.h"

namespace {

// Set only between SetUp and TearDown; calls logged at other times are dropped.
std::vector<std::string>* g_log = nullptr;

// Entries longer than 127 characters are cut, so expected texts must stay shorter.
void Log(const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (g_log) g_log->push_back(text);
}

// A handler that writes every call it gets into the log.
class RecordingHandler : public COperationsHandler {
 public:
  BOOL Activate(CWnd*, const RECT&) override { Log("activate"); return TRUE; }
  // The base class still does its own work; only the call is recorded.
  BOOL Deactivate(RECT* rect) override { Log("deactivate"); return COperationsHandler::Deactivate(rect); }
  // Read from a field so that a test can turn the same handler into a photo handler halfway
  // through.
  int GetHandlerKind() override { return kind; }
  BOOL LoadFile(const CString& path, int a, int b) override {
    // The cast is needed because a CString object must not be passed through a variable argument
    // list.
    Log("load '%s' %d %d", static_cast<LPCTSTR>(path), a, b);
    return TRUE;
  }
  BOOL OnTextChanged(COptions*, int redraw, int story) override { Log("text %d %d", redraw, story); return TRUE; }
  BOOL OnFontChanged(COptions*, int redraw, DWORD mask, int story) override {
    Log("font %d %lx %d", redraw, static_cast<unsigned long>(mask), story);
    return TRUE;
  }
  BOOL OnColourChanged(COptions*, int redraw, DWORD mask) override {
    Log("colour %d %lx", redraw, static_cast<unsigned long>(mask));
    return TRUE;
  }
  BOOL OnShadowChanged(COptions*, int redraw) override { Log("shadow %d", redraw); return TRUE; }
  BOOL OnTextureChanged(COptions*, int redraw, int which) override { Log("texture %d %d", redraw, which); return TRUE; }
  BOOL OnSizeChanged(COptions*, int redraw) override { Log("size %d", redraw); return TRUE; }
  BOOL OnExportSettingsChanged(COptions*, int redraw) override { Log("export %d", redraw); return TRUE; }
  BOOL OnConstraintChanged(COptions*, int redraw) override { Log("constraint %d", redraw); return TRUE; }
  BOOL OnBevelChanged(COptions*, int redraw) override { Log("bevel %d", redraw); return TRUE; }
  // The 7 is a recognisable answer, which lets a test see that the manager passes the handler's
  // result on.
  int SelectState(int state) override { Log("state %d", state); return 7; }
  BOOL RenderDesign(int, int, DWORD*, int, HDC, int) override { return TRUE; }
  BOOL GetDesignBounds(RECT*, HDC) override { return FALSE; }
  void ReservedHook(int) override {}
  BOOL OnDocumentClosed() override { Log("closed"); return TRUE; }
  // This extension is what brings .rec files to this handler. The fixture opens "Doc.REC", so the
  // match must ignore case.
  BOOL GetFileExtensions(std::vector<CString>* extensions) override {
    extensions->push_back("rec");
    return TRUE;
  }
  CTemplateWnd* CreateWindow(CWnd*, const RECT&) override { return nullptr; }
  int kind = kKindTemplate;
};

// Stands in for the bar and logs what the manager asks of it. Render answers 5, so a 5 returned by
// a refresh or render request shows that it came from the bar.
class RecordingNavBar : public CNavBarModel {
 public:
  bool CreateDefaultButtons() override { return true; }
  void OnGraphicChanged(int flags, int request) override { Log("bar changed %x %x", flags, request); }
  int Render(int redraw, int request) override {
    // The switches are read during the call, so keep= shows what was in force at that moment and
    // not what the request word asked for.
    const CRenderSwitches& s = RenderSwitches();
    Log("bar render %d %x keep=%d", redraw, request, s.keepBuffer);
    return 5;
  }
  void UpdateMenuColours() override { Log("bar menu colours"); }
  void TakeMenuFontFromGraphic() override { Log("bar menu font"); }
};

class NavBarServices : public FakeOperationsServices {
 public:
  CNavBarModel* CreateNavBar() override { return new RecordingNavBar; }
};

// The services and the engine are members, so both have registered themselves before SetUp creates
// the manager, and both are still alive when TearDown deletes it.
class OperationsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log;
    // Set before the manager exists, so that any engine it asks for is the fake one.
    CTemplateCOM::SetEngineFactory(&FakeStyleKitEngine::Factory);
    manager = new COperationsManager(nullptr);
    ASSERT_TRUE(manager->Init());
    handler = new RecordingHandler;
    manager->AddHandler(handler);
    ASSERT_TRUE(manager->OpenDocument("C:\\Doc.REC", 1, 0));
    // Drops the entries from opening the first document; each test starts with an empty log.
    log.clear();
  }
  void TearDown() override {
    // The manager goes first, while the engine factory and the log it may still reach are in
    // place.
    delete manager;
    CTemplateCOM::SetEngineFactory(nullptr);
    g_log = nullptr;
  }

  NavBarServices services;
  FakeStyleKitEngine engine;
  COperationsManager* manager = nullptr;
  RecordingHandler* handler = nullptr;
  std::vector<std::string> log;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(OperationsManagerTest, ChangeFanOutRedrawsOnlyThePrimaryGroup) {
  // In each row at most one call carries redraw 1, and it is the last one. With 0x2 alone the
  // constraint call redraws; adding 0x10 (0x12) hands the redraw to the shadow call and the
  // constraint gets 0. A colour change (0x4) is preceded by a texture call without redraw, and a
  // text change (0x1) redraws nothing.
  struct Case {
    DWORD flags;
    Calls calls;
  } cases[] = {
      {0x12, {"font 0 1 0", "constraint 0", "shadow 1"}},
      {0xC, {"texture 0 1", "colour 1 c"}},
      {0x8, {"texture 1 1"}},
      {0x4, {"texture 0 1", "colour 1 4"}},
      {0x2, {"font 0 1 0", "constraint 1"}},
      {0x1, {"text 0 -1", "constraint 0"}},
      {0x20000, {"bevel 1"}},
      {0x10003, {"text 0 -1", "constraint 0", "bevel 0", "font 0 1 0", "constraint 1"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    EXPECT_TRUE(handler->OnChange(&services.record, 1, c.flags));
    EXPECT_EQ(c.calls, log) << std::hex << c.flags;
  }
  EXPECT_FALSE(handler->OnChange(nullptr, 1, 4));
  // An assertion that stops the test, because back() on an empty list is undefined.
  ASSERT_FALSE(services.internalErrors.empty());
  // The first half of the pair is the line argument given to InternalError, so changing the number
  // raised breaks this test.
  EXPECT_EQ(156, services.internalErrors.back().first);
}

TEST_F(OperationsManagerTest, NotifyCallsTheHandlerAndRefreshesWithItsGroup) {
  // Bar mode makes each refresh visible as "bar changed", with the change flags and then the kept
  // request, both in hex. Every row passes redraw 0, so nothing is rendered and the word 2 is
  // still there for the next row.
  manager->SetNavBarMode(1);
  manager->SetKeptRenderRequest(2);
  COptions* doc = &services.record;
  struct Case {
    // Stored as a function so that the loop can clear the log before the call runs.
    std::function<int()> notify;
    Calls calls;
  } cases[] = {
      {[&] { return manager->NotifyTextChanged(doc, 0, 2); }, {"text 0 2", "bar changed 1 2", "bar menu font"}},
      {[&] { return manager->NotifyFontChanged(doc, 0, 8, 1); }, {"font 0 8 1", "bar changed 2 2", "bar menu font"}},
      {[&] { return manager->NotifyColourChanged(doc, 0, 0x20); }, {"colour 0 0", "bar changed 8004 2"}},
      {[&] { return manager->NotifyColourChanged(doc, 0, 0x120); }, {"colour 0 100", "bar changed 8004 2"}},
      {[&] { return manager->NotifyColourChanged(doc, 0, 0); }, {"colour 0 0", "bar changed 4 2"}},
      {[&] { return manager->NotifyShadowChanged(doc, 0); }, {"shadow 0", "bar changed 10 2"}},
      {[&] { return manager->NotifyTextureChanged(doc, 0, 3); }, {"texture 0 3", "bar changed 8 2"}},
      {[&] { return manager->NotifySizeChanged(doc, 0); }, {"size 0", "bar changed 200 2", "bar menu font"}},
      {[&] { return manager->NotifyConstraintChanged(doc, 0); }, {"constraint 0", "bar changed 1000 2"}},
      {[&] { return manager->NotifyExportSettingsChanged(doc, 0); }, {"export 0", "bar changed 1000 2"}},
  };
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    log.clear();
    cases[i].notify();
    EXPECT_EQ(cases[i].calls, log) << "case " << i;
  }
  // A photo handler gets the colour mask whole.
  handler->kind = COperationsHandler::kKindPhoto;
  log.clear();
  // The same mask of 0x20 reached the template handler above as 0, and 0x120 as 0x100.
  manager->NotifyColourChanged(doc, 0, 0x20);
  // Only the handler's entry matters here; at() throws on an empty log, which fails the test
  // cleanly.
  EXPECT_EQ("colour 0 20", log.at(0));
}

TEST_F(OperationsManagerTest, TheKeptRequestServesOneRender) {
  // Outside bar mode even a refresh with redraw 0 uses the word up: 0x100 goes back to 1.
  manager->SetKeptRenderRequest(0x100);
  EXPECT_EQ(0, manager->Refresh(0, 4));
  EXPECT_EQ(1u, manager->GetKeptRenderRequest());
  // In bar mode a refresh that renders nothing keeps the word for the one that renders; once
  // the bar is rendered with it, the next renders draw the buttons again (a word of 2, "use
  // the images there are", kept on would have every later state switch reuse the images of
  // the state before).
  manager->SetNavBarMode(1);
  manager->SetKeptRenderRequest(6);
  EXPECT_EQ(0, manager->Refresh(0, 8));
  EXPECT_EQ(6u, manager->GetKeptRenderRequest());
  EXPECT_EQ(5, manager->Refresh(1, 4));
  EXPECT_EQ(1u, manager->GetKeptRenderRequest());
  EXPECT_EQ(5, manager->Refresh(1, 0));
  // The first refresh, made outside bar mode, leaves no entry. The menu colours follow only the
  // refresh with flag 4. The word 6 contains the 2 that sets keepBuffer in RenderWithFlags, yet
  // keep stays 0: Refresh hands the word to the bar without applying it to the switches.
  EXPECT_EQ((Calls{"bar changed 8 6", "bar changed 4 6", "bar render 1 6 keep=0", "bar menu colours",
                   "bar changed 0 1", "bar render 1 1 keep=0"}),
            log);
}

TEST_F(OperationsManagerTest, OpeningAndClosingDocuments) {
  // Close, then open again: no handler is current in between, and none is deactivated.
  EXPECT_TRUE(manager->OpenDocument("", 0, 1));
  // An empty path means close.
  EXPECT_EQ(nullptr, manager->GetCurrentHandler());
  EXPECT_TRUE(manager->GetFileName().IsEmpty());
  EXPECT_TRUE(manager->OpenDocument("C:\\Again.rec", 0, 1));
  EXPECT_EQ(handler, manager->GetCurrentHandler());
  // The close reaches the handler as a load of an empty path. On reopening, activation comes
  // before the load.
  EXPECT_EQ((Calls{"load '' 0 1", "activate", "load 'C:\\Again.rec' 0 1"}), log);

  // Errors are counted from here, so the checks below see only those raised by the refused files.
  const std::size_t errors = services.internalErrors.size();
  EXPECT_FALSE(manager->OpenDocument("C:\\Style.QTW", 1, 1));  // a style file, not a handler's
  EXPECT_EQ(errors, services.internalErrors.size());
  EXPECT_FALSE(manager->OpenDocument("C:\\Picture.zzz", 1, 1));
  EXPECT_TRUE(manager->GetFileName().IsEmpty());
  // Only the unknown extension raises an error. The style file and the name without an extension
  // are refused silently.
  ASSERT_EQ(errors + 1, services.internalErrors.size());
  EXPECT_EQ(538, services.internalErrors.back().first);
  EXPECT_FALSE(manager->OpenDocument("C:\\NoExtension", 1, 1));
  EXPECT_EQ(errors + 1, services.internalErrors.size());
  // The handler still answers after three refused files.
  EXPECT_EQ(7, manager->SelectState(2));
}

TEST_F(OperationsManagerTest, RenderRequestsLeaveTheSwitchesAsTheyFoundThem) {
  // A reference to the shared switches, so each check below sees their current value.
  const CRenderSwitches& s = RenderSwitches();
  EXPECT_EQ(0, RenderPreview(1, 0x100));  // the recording handler has no window
  EXPECT_EQ(1, s.shadowAllowed);

  // The render request in between must put back the suspended state it found, not a plain 0; only
  // ResumeRendering lifts it.
  SuspendRendering();
  EXPECT_EQ(0, RenderPreview(1, 0x1));
  EXPECT_EQ(1, s.suppress);
  ResumeRendering();
  EXPECT_EQ(0, s.suppress);

  {
    CRenderRequestScope outer(0x40);
    {
      // An inner request starts from its own word and inherits nothing: the outer 0x40 had set
      // hardEdges, and under 0x100 it reads 0 while shadows go off.
      CRenderRequestScope inner(0x100);
      EXPECT_EQ(0, s.hardEdges);
      EXPECT_EQ(0, s.shadowAllowed);
    }
    EXPECT_EQ(1, s.hardEdges);  // the outer request is intact
    EXPECT_EQ(1, s.shadowAllowed);
  }
  EXPECT_EQ(0, s.hardEdges);

  manager->SetNavBarMode(1);
  log.clear();
  // The word 2 is applied for the length of the call: the bar sees keep=1, and the switch is 0
  // again afterwards.
  EXPECT_EQ(5, RenderWithFlags(1, 2));
  EXPECT_EQ((Calls{"bar changed 0 2", "bar render 1 2 keep=1"}), log);
  EXPECT_EQ(0, s.keepBuffer);

  // Arbitrary values, to show that without a preview window the outputs are left untouched.
  int width = 11, height = 12;
  GetPreviewSize(&width, &height);
  EXPECT_EQ(11, width);
  EXPECT_EQ(12, height);
  EXPECT_EQ(nullptr, GetPreviewPixels());
  // Returns the previous setting: 1 at first, then the 0 just set. The second call also turns
  // painting back on for later tests.
  EXPECT_EQ(1, EnablePreviewPaint(false));
  EXPECT_EQ(0, EnablePreviewPaint(true));
}

TEST_F(OperationsManagerTest, ColourSwatchIsAJpegAndAFailedWriteSaysSo) {
  char folder[MAX_PATH];
  ASSERT_NE(0u, ::GetTempPathA(MAX_PATH, folder));
  // The temporary path ends in a backslash, so the name can be appended directly. Any file left
  // from an earlier run is deleted before the write, so the one opened below must be new.
  const CString file = CString(folder) + "bw-swatch-test.jpg";
  ::DeleteFileA(file);
  COptions& record = services.record;
  // Known values, compared after the write to show that the swatch's own export settings did not
  // stay in the record.
  record.SetExportType(0);
  record.SetJPEGQuality(90);
  record.SetTexReplacementColour(RGB(0x20, 0x40, 0x80));
  ASSERT_TRUE(manager->WriteColourSwatch(file));
  FILE* stream = std::fopen(file, "rb");
  ASSERT_NE(nullptr, stream);
  unsigned char head[2] = {};
  EXPECT_EQ(2u, std::fread(head, 1, 2, stream));
  std::fclose(stream);
  ::DeleteFileA(file);
  // FF D8 is the start-of-image marker that opens every JPEG file.
  EXPECT_EQ(0xFF, head[0]);
  EXPECT_EQ(0xD8, head[1]);
  EXPECT_EQ(0, record.GetExportType());  // the record's own settings come back
  EXPECT_EQ(90u, record.GetJPEGQuality());
  EXPECT_FALSE(manager->WriteColourSwatch(CString(folder) + "no-such-folder\\swatch.jpg"));
  // GetOptions now answers null. The path is the one that worked before, so only the absent record
  // can cause the refusal.
  services.hasRecord = false;
  EXPECT_FALSE(manager->WriteColourSwatch(file));
}

TEST_F(OperationsManagerTest, RecordServicesReachTheManager) {
  COperationsOptionsServices recordServices;
  // Registers a local object globally, so it must be unregistered before the test returns.
  SetOptionsServices(&recordServices);
  EXPECT_TRUE(recordServices.HasCurrentHandler());
  services.record.SelectState(2);
  // The one-argument form arrives at the handler as a load with 0 and 1.
  EXPECT_TRUE(recordServices.OpenDocument("C:\\Other.rec"));
  recordServices.SetNavBarMode(true);
  EXPECT_TRUE(manager->IsNavBarMode());
  SetOptionsServices(nullptr);
  EXPECT_EQ((Calls{"state 2", "load 'C:\\Other.rec' 0 1"}), log);
}

// A manager that cannot make its bar is no manager: navigation-bar mode would have nothing to
// edit. The start says why (internal error 389) instead of answering success.
TEST(OperationsManagerStart, NoBarIsAnInternalError) {
  CTemplateCOM::SetEngineFactory(&FakeStyleKitEngine::Factory);
  FakeStyleKitEngine engine;
  FakeOperationsServices services;
  // Must be cleared before Init, which is when the bar is requested.
  services.withNavBar = false;
  {
    // The inner block destroys the manager while the services and engine are alive, and before the
    // error list is compared, so an error raised on destruction would show too.
    COperationsManager manager(nullptr);
    EXPECT_FALSE(manager.Init());
    EXPECT_EQ(nullptr, manager.GetNavBar());
  }
  // Comparing the whole list also proves that the failure is reported exactly once.
  EXPECT_EQ((std::vector<std::pair<int, std::string>>{{389, "OperationsManager"}}), services.internalErrors);
  CTemplateCOM::SetEngineFactory(nullptr);
}
