// Every edit the user made to a bar is in every write and copy of the bar, whichever way it
// leaves: the working copy written on the way Home or at closing and read back, the save of a
// project member applied, the save into a project, and the copy the pages keep. While a bar is
// edited the current graphic holds the style of the state shown, so the edit has to reach the
// state's record from there, whether or not the pointer ever made the bar switch states.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/navbar/FakeNavBarServices.h"

namespace edits_kept {

const CString P(kNavBarSeparator, 1);
constexpr unsigned kRow = 2 | 8, kOff = 0x40, kOver = 0x80, kSelected = 0x200;
constexpr int kEnabledStates[] = {0, 1, 3};

// One kind of edit as its panel makes it: the change to the current graphic (or the bar) and
// the notification the operations manager passes on; then what a record shows of it.
struct Edit {
  const char* name;
  std::function<void(COptions&, CNavBar&)> make;
  std::function<bool(const COptions&)> shows;  // null: the edit is the bar's own, not a record's
  bool everyState;                              // shared by all states, else the edited one's only
  std::function<bool(CNavBar&)> barShows;
};

void Notify(CNavBar& bar, DWORD flags) { bar.OnGraphicChanged(flags, 1); }

const Edit kEdits[] = {
    {"font",
     [](COptions& g, CNavBar& b) { g.SetFont("Liberation Mono", 0); Notify(b, kChangeFonts); },
     [](const COptions& r) { return r.GetFont(0) == CString("Liberation Mono"); }, true, nullptr},
    {"text size",
     [](COptions& g, CNavBar& b) { g.SetFontSize(20, 0); Notify(b, kChangeFonts); },
     [](const COptions& r) { return r.GetFontSize(0) > 19.9 && r.GetFontSize(0) < 20.1; }, true, nullptr},
    {"width",
     [](COptions& g, CNavBar& b) { g.SetConstrainedWidth(333, -1); Notify(b, kChangeSize); },
     [](const COptions& r) { return static_cast<int>(r.GetConstrainedWidth(-1)) == 333; }, true, nullptr},
    {"height",
     [](COptions& g, CNavBar& b) { g.SetScale(1.75); Notify(b, kChangeSize); },
     [](const COptions& r) { return r.GetScale() > 1.749 && r.GetScale() < 1.751; }, true, nullptr},
    {"text aspect",
     [](COptions& g, CNavBar& b) { g.SetTextAspectRatio(140, 0); Notify(b, kChangeFonts); },
     [](const COptions& r) { return r.GetTextAspectRatio(0) == 140; }, true, nullptr},
    {"text position",
     [](COptions& g, CNavBar& b) { g.SetTextPosition(3, 0); Notify(b, kChangeFonts); },
     [](const COptions& r) { return r.GetTextPosition(0) == 3; }, true, nullptr},
    // With one template for every state a colour belongs to the state it was chosen in.
    {"colours",
     [](COptions& g, CNavBar& b) { g.SetColourValue(0x00AA00, 2); Notify(b, kChangeColours); },
     [](const COptions& r) { return r.GetColourValue(2) == 0x00AA00; }, false, nullptr},
    {"texture",
     [](COptions& g, CNavBar& b) { g.SetTextureFileName(1, "marble.jpg"); Notify(b, kChangeTextures); },
     [](const COptions& r) { return r.GetTextureFileName(1) == CString("marble.jpg"); }, true, nullptr},
    {"button count",
     [](COptions&, CNavBar& b) { b.InsertButton(1, "Extra"); Notify(b, kChangeStories); }, nullptr, true,
     [](CNavBar& b) { return b.GetButtonCount() == 3 && b.GetButtonText(1) == CString("Extra"); }},
    {"spacing", [](COptions&, CNavBar& b) { b.SetButtonSpacing(7); }, nullptr, true,
     [](CNavBar& b) { return b.GetButtonSpacing() == 7; }},
};

// A bar of two buttons read from a set of three state files (Off, Over, Selected), all in the
// template's Arial 13 pt at scale 1, being edited as the operations manager has it.
struct EditedBar {
  EditedBar() {
    bar.CreateDefaultButtons();
    for (const char* texture : {"paper.jpg", "marble.jpg"}) services.WriteFile(texture, "texture");
    for (const char* name : {"S_off.qtw", "S_over.qtw", "S_on.qtw"}) {
      COptions record;
      services.MakeTemplateRecord(record, 0x10);
      record.SetTemplateFlag(1);
      record.SetFont("Arial", 0);
      record.SetFontSize(13, 0);
      record.SetScale(1.0);
      record.SetTextureCount(2);
      record.SetTextureFileName(1, "paper.jpg");
      record.SetStoryText("Styled", 0);
      EXPECT_TRUE(record.SaveStyleFile(services.Path(name)));
    }
    const CString html = CString("S") + P + std::to_string(kRow | kOff | kOver | kSelected).c_str() + P + "Home" +
                         P + "" + P + "(Button Name)" + P + "" + P + "News" + P + "news.htm" + P + "N" + P;
    bar.SetParseButtons(true);
    EXPECT_EQ(1, bar.LoadFromTemplate(html, services.Path("S_off.qtw"), nullptr, CString(), 1, 0));
    services.navBarMode = true;
  }

  // Reads a saved bar back as the user's work, after another graphic took the bar's place.
  void Reopen(const CString& offFile) {
    services.MakeTemplateRecord(services.graphic, 0x777777);
    services.graphic.SetFont("Courier", 0);
    services.graphic.SetScale(0.5);
    bar.SetButtons({"X"}, {""}, {""}, {""});
    bar.SetButtonSpacing(0);
    for (int state = 0; state < 4; ++state) services.graphic.CopyTo(*bar.GetStateRecord(state), 0, kChangeAll);
    EXPECT_TRUE(services.graphic.LoadStyleFile(offFile, kChangeAll, -1, kLoadUserWork));
  }

  CFakeNavBarServices services;
  CNavBar& bar = services.bar;
  CNavBar kept;  // the copy the pages keep to put back
};

// Where the bar goes and what comes back of it: the bar whose records are then looked at.
struct Path {
  const char* name;
  std::function<CNavBar*(EditedBar&)> run;
};

const CTime kFileTime(2020, 5, 6, 7, 8, 9);

const Path kPaths[] = {
    {"Home and back",
     [](EditedBar& t) {
       EXPECT_EQ(1, t.bar.Save(t.services.tempFolder + "~ast7_off.qtw", nullptr, false, false));
       t.Reopen(t.services.tempFolder + "~ast7_off.qtw");
       return &t.bar;
     }},
    // Closing marks the working copy the user's own work before it is written.
    {"close and start",
     [](EditedBar& t) {
       t.services.graphic.SetTemplateFlag(0);
       t.services.graphic.SetModified();
       EXPECT_EQ(1, t.bar.Save(t.services.tempFolder + "~ast7_off.qtw", nullptr, false, false));
       t.Reopen(t.services.tempFolder + "~ast7_off.qtw");
       return &t.bar;
     }},
    {"apply to members",
     [](EditedBar& t) {
       t.services.MakeFolder("member");
       EXPECT_EQ(1, t.bar.Save(t.services.Path("member\\nav_off.qtw"), &kFileTime, true, false));
       t.Reopen(t.services.Path("member\\nav_off.qtw"));
       return &t.bar;
     }},
    {"project save",
     [](EditedBar& t) {
       t.services.MakeFolder("project");
       for (int state = 0; state < 4; ++state)
         t.bar.GetStateRecord(state)->SetExportPathNameExt(t.services.Path("site.html"));
       EXPECT_EQ(1, t.bar.Save(t.services.Path("project\\nav_off.qtw"), &kFileTime, true, true));
       t.Reopen(t.services.Path("project\\nav_off.qtw"));
       return &t.bar;
     }},
    {"copy kept by the pages",
     [](EditedBar& t) {
       EXPECT_EQ(1, t.kept.CopyFrom(&t.bar));
       return &t.kept;
     }},
};

TEST(NavBarEditsKept, EveryEditIsInEveryStateRecordOnEveryPath) {
  for (int edited : {0, 1}) {
    for (const Edit& edit : kEdits) {
      for (const Path& path : kPaths) {
        SCOPED_TRACE(std::string(edit.name) + ", " + path.name + ", edited in state " + std::to_string(edited));
        EditedBar t;
        // The user shows a state (the editor's state buttons) and makes the edit there.
        t.bar.SetCurrentState(edited, 1, 1);
        edit.make(t.services.graphic, t.bar);
        CNavBar* result = path.run(t);
        if (edit.barShows) {
          EXPECT_TRUE(edit.barShows(*result));
          continue;
        }
        for (int state : kEnabledStates) {
          const bool expected = edit.everyState || state == edited;
          EXPECT_EQ(expected, edit.shows(*result->GetStateRecord(state))) << "state " << state;
        }
      }
    }
  }
}

}  // namespace edits_kept
