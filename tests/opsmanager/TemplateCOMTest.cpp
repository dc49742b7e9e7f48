// The engine client against a fake engine: loading, slot writes, constraints, rendering and
// faults inside the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "document/TemplateCOM.h"
#include "tests/opsmanager/FakeOperationsServices.h"
#include "tests/opsmanager/FakeStyleKitEngine.h"

namespace {

// Drives a real CTemplateCOM against a fake engine. Each test sets the engine's fields first,
// because Load reads them, then checks three places: what reached engine.writes, what the services
// recorded as messages and internal errors, and what the load left in services.record. The client
// is a local of the test body, so it is gone before TearDown removes the factory and before the
// two fakes it talks to are destroyed.
class TemplateCOMTest : public ::testing::Test {
 protected:
  void SetUp() override { CTemplateCOM::SetEngineFactory(&FakeStyleKitEngine::Factory); }
  void TearDown() override {
    // The factory is static and outlives the fixture, so it must not be left set for tests that
    // follow.
    CTemplateCOM::SetEngineFactory(nullptr);
  }
  // A failed CreateEngine skips the load, so false can mean either step failed.
  bool Load(CTemplateCOM& client, const char* path = "C:\\T\\Shiny.kiq") {
    return SUCCEEDED(client.CreateEngine()) && client.LoadTemplate(path);
  }
  // Returns the texts written to one slot, in order. The number is the slot's zero-based place in
  // engine.slots, not its type or the number in its name.
  std::vector<std::string> WritesTo(int slot) const {
    std::vector<std::string> values;
    for (const auto& write : engine.writes)
      if (write.first == slot) values.push_back(write.second);
    return values;
  }

  FakeOperationsServices services;
  FakeStyleKitEngine engine;
};

}  // namespace

TEST_F(TemplateCOMTest, LoadCopiesPageStatesAndTextsIntoTheRecord) {
  engine.pageWidth = 150;
  engine.pageHeight = 48;
  engine.stateDelays = {25, 40, 5};
  engine.slots = {SlotSpec(9, "text1", "Home"), SlotSpec(9, "text2", "About"), SlotSpec(6, "font1", "Serif"),
                  SlotSpec(1, "textsize2", "18"), SlotSpec(9, "position1", "nudge 1,2 : pos 3")};
  {
    // The inner block destroys the client, so that the checks after it can see what closing did.
    CTemplateCOM client;
    ASSERT_TRUE(Load(client));
    COptions& record = services.record;
    EXPECT_DOUBLE_EQ(150, record.GetBaseWidth());
    EXPECT_DOUBLE_EQ(48, record.GetBaseHeight());
    EXPECT_DOUBLE_EQ(150, record.GetPageWidth());
    ASSERT_EQ(3, record.GetStateCount());
    EXPECT_EQ(25u, record.GetStateDelay(0));
    EXPECT_EQ(5u, record.GetStateDelay(2));
    // The engine counts states from 1, while GetStateDelay counts from 0.
    EXPECT_EQ(1, engine.selectedState);  // the first state is left selected
    EXPECT_EQ(2, client.GetTextObjectCount());
    EXPECT_EQ(CString("About"), client.GetTextString(1));
    EXPECT_EQ(CString("Serif"), client.GetTextFont(0));
    EXPECT_EQ(18, client.GetTextSize(1));
    // Only "textsize2" exists, which is object 1; object 0 has no size slot and answers 0.
    EXPECT_EQ(0, client.GetTextSize(0));
    EXPECT_EQ(100, client.GetTextAspect(0));
    // INT_MIN stands for no tracking slot, which keeps it apart from a real tracking of 0.
    EXPECT_EQ(INT_MIN, client.GetTextTracking(0));
    // The slot text gives position 3 and a nudge with y 2 but no range, so range starts at 9 to
    // show that it keeps the caller's value.
    int position = 0, range = 9, x = 0, y = 0;
    client.GetTextPosition(0, &position, &range, &x, &y);
    EXPECT_EQ(3, position);
    EXPECT_EQ(9, range);
    EXPECT_EQ(2, y);
    EXPECT_EQ(1, record.GetCapabilityFlag(kCapabilityText));
  }
  // Closing unloads, and every slot and enumerator is released.
  EXPECT_NE(engine.calls.end(), std::find(engine.calls.begin(), engine.calls.end(), "Unload"));
  EXPECT_EQ(0, engine.liveObjects);
}

TEST_F(TemplateCOMTest, ShortEnumerationFailsTheLoadWithoutReadingMissingSlots) {
  engine.slots = {SlotSpec(9, "text1", "A"), SlotSpec(9, "text2", "B")};
  // S_FALSE is a success code, so a check with SUCCEEDED alone would go on to use slots the
  // enumerator never delivered.
  engine.nextResult = S_FALSE;
  CTemplateCOM client;
  EXPECT_FALSE(Load(client));
  EXPECT_EQ(std::vector<unsigned>{32818u}, services.messages);
  EXPECT_EQ(std::vector<std::string>{"StyleOps"}, services.arguments);
  EXPECT_TRUE(client.GetSlots().empty());
}

TEST_F(TemplateCOMTest, MissingFileIsReportedWithItsPath) {
  engine.loadResult = E_FAIL;
  CTemplateCOM client;
  EXPECT_FALSE(Load(client, "C:\\T\\Gone.kiq"));
  ASSERT_EQ(1u, services.messages.size());
  EXPECT_EQ(32828u, services.messages[0]);
  // The path is shown with a space after each backslash.
  EXPECT_EQ("C:\\ T\\ Gone.kiq", services.arguments[0]);
}

TEST_F(TemplateCOMTest, TextWritesAddressTheirObject) {
  // Ten text objects: object 0 must not reach the slot tagged for object 10.
  for (int i = 1; i <= 10; ++i) {
    CString name, value;
    // "text10" begins with "text1", so ten objects are the fewest at which matching names by
    // prefix would confuse two of them.
    name.Format("text%d", i);
    value.Format("T%d", i);
    engine.slots.push_back(SlotSpec(9, name, value));
  }
  CTemplateCOM client;
  ASSERT_TRUE(Load(client));
  ASSERT_EQ(10, client.GetTextObjectCount());
  EXPECT_EQ(S_OK, client.SetTextString(120, "New", 0));
  EXPECT_EQ(std::vector<std::string>{"lsvalue\r120\rNew"}, WritesTo(0));
  EXPECT_TRUE(WritesTo(9).empty());
  EXPECT_EQ(S_OK, client.SetTextString(0, "Ten", 9));
  EXPECT_EQ(std::vector<std::string>{"lsvalue\r0\rTen"}, WritesTo(9));
}

TEST_F(TemplateCOMTest, OldDocumentsWriteEveryMatchingSlot) {
  engine.slots = {SlotSpec(6, "", "Sans"), SlotSpec(6, "", "Sans")};
  for (double version : {1.0, 2.0}) {
    // Both rounds share one engine, so the writes of the first must not count in the second.
    engine.writes.clear();
    services.record.SetVersion(version);
    CTemplateCOM client;
    ASSERT_TRUE(Load(client));
    client.SetTextFont("Mono", 0);
    // Version 1.0 writes both unnamed font slots, version 2.0 just one.
    EXPECT_EQ(version < 1.5 ? 2u : 1u, engine.writes.size()) << version;
  }
}

TEST_F(TemplateCOMTest, ConstraintsAnswerTheirOwnIndexAndAllAreWritten) {
  // Sizes are stored at 750 units each: 1500 is width 2 and 7500 is height 10. The text slot in
  // between shows that a constraint's index counts constraint slots alone, so index 1 is slot 2.
  engine.slots = {SlotSpec(12, "", "1500 Height:7500", "", "constrained x"), SlotSpec(9, "text1", "Go"),
                  SlotSpec(12, "", "3000 Height:15000", "", "?")};
  CTemplateCOM client;
  ASSERT_TRUE(Load(client));
  double height = -1, width = -1;
  ASSERT_TRUE(client.GetConstraint(0, &height, &width));
  EXPECT_DOUBLE_EQ(2, width);
  EXPECT_DOUBLE_EQ(10, height);
  ASSERT_TRUE(client.GetConstraint(1, &height, &width));
  EXPECT_DOUBLE_EQ(4, width);
  EXPECT_DOUBLE_EQ(20, height);
  // Index -1 is accepted and gives width 0, while -2 and an index past the last are refused.
  ASSERT_TRUE(client.GetConstraint(-1, &height, &width));
  EXPECT_DOUBLE_EQ(0, width);
  EXPECT_FALSE(client.GetConstraint(2, &height, &width));
  EXPECT_FALSE(client.GetConstraint(-2, &height, &width));
  EXPECT_FALSE(client.GetConstraint(0, nullptr, &width));

  // The height loses its fraction before scaling: 12.7 becomes 12, and 12 * 750 is the 9000
  // expected below. Rounding would give 9750.
  services.record.SetConstrainedHeight(12.7, -1);
  client.SetSlotValue("CONSTRAINED", "2250");
  EXPECT_EQ(std::vector<std::string>{"2250 NoTranslate Height:9000"}, WritesTo(0));
  EXPECT_EQ(std::vector<std::string>{"2250 NoTranslate Height:9000"}, WritesTo(2));
  EXPECT_EQ(1, services.record.GetHorizontalConstraint());
  EXPECT_EQ(1, services.record.GetVerticalConstraint());
}

TEST_F(TemplateCOMTest, RenderClearsConvertsAndChoosesTheEntry) {
  engine.slots = {SlotSpec(9, "text1", "Go")};
  CTemplateCOM client;
  ASSERT_TRUE(Load(client));
  // A non-zero fill makes pixels the render did not touch stand out.
  std::vector<DWORD> pixels(6, 0x12345678u);
  services.record.SetInteractiveRender(0);
  services.record.SetClipRenderOnce(1);
  ASSERT_TRUE(client.RenderBitmap(3, 2, nullptr, 1, pixels.data(), 0));
  EXPECT_TRUE(engine.lastClipped);
  EXPECT_EQ(0, services.record.GetClipRenderOnce());
  EXPECT_EQ(2, engine.lastFlags);
  EXPECT_EQ(0x80808080u, pixels[5]);  // unpremultiplied

  // The clip request lasted for one render, so this one must arrive unclipped.
  services.record.SetInteractiveRender(1);
  ASSERT_TRUE(client.RenderBitmap(3, 2, nullptr, 0, pixels.data(), 0));
  EXPECT_FALSE(engine.lastClipped);
  EXPECT_EQ(1, engine.lastFlags);

  engine.renderResult = E_FAIL;
  // Refilled so that the cleared value can only come from the failing call.
  std::fill(pixels.begin(), pixels.end(), 0x12345678u);
  EXPECT_FALSE(client.RenderBitmap(3, 2, nullptr, 0, pixels.data(), 0));
  EXPECT_EQ(0xFF000000u, pixels[0]);  // cleared before the engine was asked
  EXPECT_FALSE(client.RenderBitmap(0, 2, nullptr, 0, pixels.data(), 0));
}

TEST_F(TemplateCOMTest, EngineFailuresAreReportedOnEveryCall) {
  engine.slots = {SlotSpec(9, "text1", "Go")};
  CTemplateCOM client;
  ASSERT_TRUE(Load(client));
  engine.renderFaults = true;
  DWORD pixels[4] = {};
  EXPECT_FALSE(client.RenderBitmap(2, 2, nullptr, 0, pixels, 0));
  EXPECT_EQ(std::vector<unsigned>{32922u}, services.messages);
  ASSERT_EQ(1u, services.internalErrors.size());
  EXPECT_EQ(1490, services.internalErrors[0].first);
  engine.renderFaults = false;
  EXPECT_TRUE(client.RenderBitmap(2, 2, nullptr, 0, pixels, 0));  // still usable

  // Not only rendering: any call that fails so is told to the user and recorded.
  services.messages.clear();
  // Emptied so that the counts below belong to the second fault alone.
  services.internalErrors.clear();
  engine.stateCountFaults = true;
  client.LoadTemplate("C:\\T\\Shiny.kiq");
  EXPECT_EQ(std::vector<unsigned>{32818u}, services.messages);
  // The arguments were not emptied with the messages, so only the last one belongs to this fault.
  EXPECT_EQ("StyleKit", services.arguments.back());
  ASSERT_EQ(1u, services.internalErrors.size());
  EXPECT_EQ(1490, services.internalErrors[0].first);
  engine.stateCountFaults = false;
}

TEST_F(TemplateCOMTest, ClipViewportSizesThePageAndAnEmptyOneFails) {
  engine.slots = {SlotSpec(9, "text1", "Go"), SlotSpec(12, "", "", "@!CLIPVIEWPORT!@", "", "Window")};
  // The left edge counts: (41 - 1) * 750 wide is 40 pixels, and 20 * 750 high is 20.
  engine.viewport = {750, 0, 750 * 41, 750 * 20};
  {
    CTemplateCOM client;
    ASSERT_TRUE(Load(client));
    ASSERT_NE(nullptr, client.GetClipRect());
    unsigned height = 0, width = 0;
    ASSERT_TRUE(client.GetPageSize(&height, &width));
    EXPECT_EQ(40u, width);
    EXPECT_EQ(20u, height);
    EXPECT_EQ(1, services.record.GetClipRenderOnce());
  }
  // Left equals right, so the width is 0 and the load must fail although the height is still 20.
  engine.viewport = {750, 0, 750, 750 * 20};
  CTemplateCOM client;
  EXPECT_FALSE(Load(client));
  ASSERT_FALSE(services.internalErrors.empty());
  EXPECT_EQ(872, services.internalErrors.back().first);
  EXPECT_EQ(0, services.record.GetClipViewportFlag());
}

TEST_F(TemplateCOMTest, SetSlotValueAtReportsFailures) {
  CTemplateCOM client;
  // Nothing has been loaded, so even slot 0 does not exist.
  EXPECT_FALSE(client.SetSlotValueAt(0, "x"));
  ASSERT_EQ(1u, services.internalErrors.size());
  EXPECT_EQ(1085, services.internalErrors[0].first);
}
