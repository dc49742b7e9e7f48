// A bar whose buttons all take the width of the longest text: the same edits give the same bar
// whenever the preview's renders came between them (or none came at all), and a save writes the
// widths the preview then shows: in the script, the state files and, on Windows, the images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/imgrex/ImageDecoder.h"
#include "navbar/NavBarExport.h"
#include "navbar/NavBarScript.h"
#include "tests/navbar/FakeExportServices.h"
#include "tests/navbar/FakeNavBarServices.h"
#include "tests/navbar/NavBarWidthFakes.h"

namespace {

using namespace navbar_widths;

// What a save wrote, and what the preview showed after it.
struct Widths {
  std::vector<int> buttons;  // writeButton's widths in the script, in order
  std::vector<int> caps;     // the caps' cells in the script
  std::vector<int> states;   // the constrained width in the Off and Over state files
  std::vector<int> images;   // the images' widths (Windows): each button Off and Over, then the caps
  std::string capText;       // the text the caps carry
  bool operator==(const Widths& other) const {
    return buttons == other.buttons && caps == other.caps && states == other.states && images == other.images &&
           capText == other.capText;
  }
};

std::ostream& operator<<(std::ostream& out, const Widths& widths) {
  return out << "buttons " << List(widths.buttons) << " caps " << List(widths.caps) << " states "
             << List(widths.states) << " images " << List(widths.images) << " cap text \"" << widths.capText << "\"";
}

// One editing session: a row of the four default buttons between two end caps, sized by the
// longest text, Off and Over enabled, exported as PNG.
class Session {
 public:
  Session() {
    UseTextWidths(services);
    WriteScriptStubs(services);
    services.MakeFolder("out");
    bar.CreateDefaultButtons();
    COptions record;
    services.MakeTemplateRecord(record, 0x10);
    for (const char* name : {"K_off.qtw", "K_left.qtw", "K_right.qtw"})
      EXPECT_TRUE(record.SaveStyleFile(services.Path(name))) << name;
    CString html;
    html.Format("K%c%u", kNavBarSeparator, 2u | 8u | 0x40u);
    EXPECT_EQ(1, bar.LoadFromTemplate(html, services.Path("K_off.qtw"), nullptr, CString(), 1, 0));
    EXPECT_TRUE(bar.HasCaps());
    services.navBarMode = true;  // as the operations manager is while a bar is edited
    bar.SetVertical(false);
    bar.SetSizingMode(0);
    bar.SetButtonSpacing(2);
    bar.SetStateEnabled(0, 1);
    bar.SetStateEnabled(1, 1);
    services.graphic.SetExportType(4);  // PNG
  }

  // Saves as the program does (the export, then the state files) and reads back what it wrote.
  Widths Save() {
    Widths saved;
#ifdef _WIN32
    CString script = services.Path("out\\mybar.js");
    EXPECT_GT(ExportNavBar(bar, script, services.Path("out\\mybar.html"), nullptr, false), 0u);
    EXPECT_EQ(1, bar.Save(services.Path("out\\mybar.qtw"), nullptr, false, true));
    const int count = bar.GetButtonCount();
    for (int i = 0; i < count; ++i)
      for (const char* state : {"", "_over"})
        saved.images.push_back(ImageWidth("out\\mybar_b" + std::to_string(i + 1) + state + ".png"));
    for (const char* cap : {"out\\mybar_left.png", "out\\mybar_right.png"})
      saved.images.push_back(ImageWidth(cap));
#else
    // The image writers take program paths as they are, which only Windows reads: here the
    // state files are saved and the script written as the export writes it.
    EXPECT_EQ(1, bar.Save(services.Path("out\\mybar.qtw"), nullptr, false, true));
    EXPECT_TRUE(WriteNavBarScript(bar, services.Path("out\\mybar.js"), "mybar", false, services.Path("out\\")));
#endif
    const std::string text = ReadText(services.Path("out\\mybar.js"));
    saved.buttons = ScriptButtonWidths(text, "mybar");
    for (const char* cap : {"mybar_left", "mybar_right"}) saved.caps.push_back(NumberAfter(text, "width=", text.find(cap)));
    for (const char* state : {"out\\mybar_off.qtw", "out\\mybar_over.qtw"})
      saved.states.push_back(NumberAfter(ReadText(services.Path(state)), "CurrentConstrainedWidth"));
    saved.capText = bar.GetFirstCap()->GetText().GetString();
    return saved;
  }

  // What the preview shows: the bar rendered as the panel's timer renders it.
  Widths Preview() {
    Widths shown;
    EXPECT_EQ(1, bar.Render(true, 0));
    for (int i = 0; i < bar.GetButtonCount(); ++i) shown.buttons.push_back(bar.GetButton(i)->Width());
    shown.caps = {bar.GetFirstCap()->Width(), bar.GetSecondCap()->Width()};
    const COptions* graphic = &services.graphic;
    shown.states = {static_cast<int>(graphic->GetConstrainedWidth(-1)),
                    static_cast<int>(bar.GetStateRecord(1)->GetConstrainedWidth(-1))};
    shown.capText = bar.GetFirstCap()->GetText().GetString();
    int sum = 0;
    for (int width : shown.buttons) sum += width;
    EXPECT_EQ(shown.caps[0] + shown.caps[1] + sum + 2 * (bar.GetButtonCount() + 1), services.shown.Width());
    return shown;
  }

  int ImageWidth(const std::string& name) {
    const std::string bytes = ReadText(services.Path(name.c_str()));
    imgrex::ImageInfo info;
    if (imgrex::ReadInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), info) != imgrex::Result::kOk)
      return -1;
    return info.width;
  }

  CFakeNavBarServices services;
  ExportServices bitmaps{services.graphic};
  CNavBar& bar = services.bar;
};

enum Step { kRender, kFirstText, kSecondText, kDeleteFirst };

void Apply(Session& session, Step step) {
  CNavBar& bar = session.bar;
  switch (step) {
    case kRender:
      ASSERT_EQ(1, bar.Render(true, 0));
      break;
    case kFirstText:
      bar.SetButtonText(0, "Products");
      break;
    case kSecondText:
      bar.SetButtonText(1, "Write to us");
      break;
    case kDeleteFirst:
      ASSERT_TRUE(bar.DeleteButton(0));
      break;
  }
}

TEST(NavBarWidths, TheSameEditsSaveTheSameWidthsWhateverTheRenders) {
  // Every order ends with "Products", "Write to us", "Downloads", "Home": two texts of the widest
  // measure, the first of them drawn 99 wide.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } orders[] = {
      {"rendered after both edits", {kRender, kFirstText, kSecondText, kRender}},
      {"rendered between the edits", {kRender, kFirstText, kRender, kSecondText, kRender}},
      {"the last render dropped", {kRender, kFirstText, kRender, kSecondText}},
      {"no render since the first", {kRender, kFirstText, kSecondText}},
      {"the other edit first, rendered between", {kRender, kSecondText, kRender, kFirstText, kRender}},
      {"the other edit first, last render dropped", {kSecondText, kRender, kFirstText}},
      {"never rendered", {kFirstText, kSecondText}},
      {"rendered after every edit", {kRender, kSecondText, kRender, kFirstText, kRender, kRender}},
  };
  Widths first;
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    Session session;
    for (Step step : order.steps) Apply(session, step);
    const Widths saved = session.Save();
    const Widths shown = session.Preview();
    EXPECT_EQ(std::vector<int>(4, kWriteToUs), saved.buttons);
    EXPECT_EQ(shown.buttons, saved.buttons) << "the save and the preview differ";
    EXPECT_EQ(shown.caps, saved.caps);
    EXPECT_EQ(shown.states, saved.states);
    EXPECT_EQ(std::vector<int>(2, kWriteToUs), saved.states);
    EXPECT_EQ("Write to us", saved.capText);
    EXPECT_EQ(shown.capText, saved.capText);
#ifdef _WIN32
    std::vector<int> images(8, kWriteToUs);
    images.insert(images.end(), saved.caps.begin(), saved.caps.end());
    EXPECT_EQ(images, saved.images);
#endif
    if (first.buttons.empty())
      first = saved;
    else
      EXPECT_EQ(first, saved);
  }
}

// The widest button changes without its measure changing, each way: the bar follows it, with
// the caps, and a save in between changes nothing of that.
TEST(NavBarWidths, AnotherButtonOfTheSameMeasureResizesTheBar) {
  Session session;
  for (Step step : {kFirstText, kRender}) Apply(session, step);
  // "Downloads" is the widest alone.
  EXPECT_EQ(std::vector<int>(4, kDownloads), session.Preview().buttons);
  EXPECT_EQ(std::vector<int>(4, kDownloads), session.Save().buttons);
  Apply(session, kSecondText);
  const Widths tie = session.Preview();
  EXPECT_EQ(std::vector<int>(4, kWriteToUs), tie.buttons);
  EXPECT_EQ("Write to us", tie.capText);
  EXPECT_EQ(tie, session.Preview());
  // Without the first button "Write to us" still comes before "Downloads".
  Apply(session, kDeleteFirst);
  EXPECT_EQ(std::vector<int>(3, kWriteToUs), session.Preview().buttons);
  session.bar.SetButtonText(0, "Contact");
  const Widths downloads = session.Preview();
  EXPECT_EQ(std::vector<int>(3, kDownloads), downloads.buttons);
  EXPECT_EQ("Downloads", downloads.capText);
  EXPECT_EQ(std::vector<int>(3, kDownloads), session.Save().buttons);
  EXPECT_TRUE(session.services.internalErrors.empty());
}

}  // namespace
