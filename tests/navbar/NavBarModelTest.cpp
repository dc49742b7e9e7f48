// The bar model: default buttons and page names, links, states, the item tree, the per-state
// image cache, change spreading and the texture-continuity matrix.
#include <gtest/gtest.h>

#include <functional>

#include "tests/navbar/FakeNavBarServices.h"

namespace {

// Unlike the layout fixture, this one leaves the bar without buttons; each test adds what it
// needs, and the first one checks the empty bar itself.
class NavBarModel : public ::testing::Test {
 protected:
  CFakeNavBarServices services;
  CNavBar& bar = services.bar;
};

std::vector<CString> Texts(const CNavBar& bar) {
  std::vector<CString> texts;
  for (int i = 0; i < bar.GetButtonCount(); ++i) texts.push_back(bar.GetButtonText(i));
  return texts;
}

// Gives the bar buttons "Ba", "Bb" and so on, each linked to the default-URL placeholder, so that
// asking for a button's link makes the bar work out a page name.
void SetButtonCount(CNavBar& bar, int count) {
  std::vector<CString> texts, empty(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) texts.push_back(CString("B") + CString(static_cast<char>('a' + i)));
  std::vector<CString> links(static_cast<std::size_t>(count), CString(kDefaultURL));
  ASSERT_EQ(1, bar.SetButtons(texts, links, empty, empty));
}

TEST_F(NavBarModel, DefaultButtonsAndAddedButtons) {
  EXPECT_EQ(0, bar.GetButtonCount());
  EXPECT_EQ(CString("NavBar Name"), bar.GetName());
  ASSERT_EQ(1, bar.CreateDefaultButtons());
  EXPECT_EQ((std::vector<CString>{"Your Button Text", "Links", "Downloads", "Home"}), Texts(bar));
  for (int i = 0; i < 4; ++i) {
    // The alternative text is stored as a placeholder. Asking with true resolves it to the
    // button's own text, so it follows the text until the user enters something else.
    EXPECT_EQ(CString("(Button Name)"), bar.GetButton(i)->GetAltText(false));
    EXPECT_EQ(bar.GetButtonText(i), bar.GetButton(i)->GetAltText(true));
    EXPECT_TRUE(bar.GetButton(i)->GetURL().IsEmpty());
  }
  // An index equal to the count appends. With five buttons afterwards, 6 would leave a hole and is
  // refused, as is -1. The added button carries the default-URL placeholder, while the default
  // buttons have no link.
  ASSERT_TRUE(bar.InsertButton(4, "Added"));
  EXPECT_EQ(CString("(Default URL)"), bar.GetButton(4)->GetURL());
  EXPECT_FALSE(bar.InsertButton(6, "Too far"));
  EXPECT_FALSE(bar.InsertButton(-1, "Too far"));

  // The target index counts in the finished order: the first button ends up at index 2 and the two
  // it passes move down by one. Index 5 is past the last of five and is refused.
  ASSERT_TRUE(bar.MoveButton(0, 2));
  EXPECT_EQ((std::vector<CString>{"Links", "Downloads", "Your Button Text", "Home", "Added"}), Texts(bar));
  EXPECT_FALSE(bar.MoveButton(0, 5));
  // The first call removes the last of five buttons, so the same index is out of range for the
  // second. Reading a text out of range gives an empty string instead of failing.
  EXPECT_TRUE(bar.DeleteButton(4));
  EXPECT_FALSE(bar.DeleteButton(4));
  EXPECT_EQ(CString(""), bar.GetButtonText(9));
}

TEST_F(NavBarModel, SetButtonsRefusesUnequalOrEmptyLists) {
  bar.CreateDefaultButtons();
  std::vector<CString> one{"x"}, none;
  // Unequal lists report 843 and empty ones 839. Both are refused before anything is replaced, so
  // the four default buttons are still there.
  EXPECT_EQ(0, bar.SetButtons(one, one, one, none));
  EXPECT_EQ(0, bar.SetButtons(none, none, none, none));
  EXPECT_EQ((std::vector<int>{843, 839}), services.internalErrors);
  EXPECT_EQ(4, bar.GetButtonCount());
}

TEST_F(NavBarModel, DefaultPageNames) {
  // The page names are the bar's script identifier, as every other exported file name.
  struct Case {
    const char* name;
    int buttons;
    int index;
    const char* page;
  } cases[] = {
      {"NavBar Name", 4, 0, "navbar_name.html"}, {"NavBar Name", 4, 2, "navbar_name3.html"},
      {"Bar", 3, 1, "bar2.html"},                {"Bar", 12, 0, "bar.html"},
      {"Bar", 12, 1, "bar02.html"},              {"Bar", 12, 9, "bar10.html"},
      {"2go", 3, 0, "x2go.html"},                {"", 3, 2, "page3.html"},
  };
  for (const Case& c : cases) {
    bar.SetName(c.name);
    SetButtonCount(bar, c.buttons);
    EXPECT_EQ(CString(c.page), bar.GetButtonURL(c.index, false)) << c.name << " " << c.index;
  }
  // A link of the button's own comes before the default page. Passing true asks for the default
  // page all the same; the bar's name is empty here after the last case, hence "page2.html".
  bar.GetButton(1)->SetURL("links.htm", false);
  EXPECT_EQ(CString("links.htm"), bar.GetButtonURL(1, false));
  EXPECT_EQ(CString("page2.html"), bar.GetButtonURL(1, true));
  // One menu item anywhere in the bar turns default pages off for all its buttons, so button 0 now
  // has no page while the link typed for button 1 stays.
  bar.GetButton(2)->AppendChild(nullptr);
  EXPECT_EQ(CString(""), bar.GetButtonURL(0, false));
  EXPECT_EQ(CString("links.htm"), bar.GetButtonURL(1, false));
}

TEST_F(NavBarModel, LinksCheckedAgainstTheDefaultPage) {
  bar.SetName("Bar");
  SetButtonCount(bar, 3);
  CNavBarButton* button = bar.GetButton(1);
  // With checking on, a link equal to the button's default page is stored as the placeholder, so
  // it keeps following the bar's name. The comparison ignores case: "BAR2.html" matches
  // "bar2.html".
  button->SetURL("BAR2.html", true);
  EXPECT_EQ(CString("(Default URL)"), button->GetURL());
  button->SetURL("about.htm", true);
  EXPECT_EQ(CString("about.htm"), button->GetURL());
  CNavBarMenuItem* item = button->AppendChild(nullptr);
  EXPECT_EQ(CString("Default Menu Text"), item->GetText());
  // An empty link is kept as it is for a menu item and is not turned into the placeholder.
  item->SetURL("", true);
  EXPECT_TRUE(item->GetURL().IsEmpty());

  std::vector<CString> choices;
  bar.GetURLChoices(button, choices);
  // A bar with menus offers no default page.
  EXPECT_EQ((std::vector<CString>{"about.htm", "(Browse To File)"}), choices);

  // The placeholder, in whatever case, and the empty string are not links to remember. "ABOUT.HTM"
  // is accepted, yet the list below shows "about.htm" once, because choices are compared without
  // case.
  EXPECT_FALSE(bar.AddURLChoice("(default url)"));
  EXPECT_FALSE(bar.AddURLChoice(""));
  EXPECT_TRUE(bar.AddURLChoice("ABOUT.HTM"));
  EXPECT_TRUE(bar.AddURLChoice("contact.htm"));
  bar.GetURLChoices(item, choices);
  EXPECT_EQ((std::vector<CString>{"about.htm", "contact.htm", "(Browse To File)"}), choices);
}

TEST_F(NavBarModel, LocalPageLinksAndResolvedPaths) {
  bar.SetName("Bar");
  SetButtonCount(bar, 4);
  // The script scheme is recognised whatever its case. Neither a script nor a web address counts
  // as a local page, while the placeholder of button 0 does.
  bar.GetButton(1)->SetURL("JavaScript:go()", false);
  bar.GetButton(2)->SetURL("http://example.org/", false);
  // A path that ends in a separator names a folder, so it has no file name. The placeholder does
  // have one, through the page name the bar derives for it.
  bar.GetButton(3)->SetURL("pages\\", false);
  EXPECT_TRUE(bar.IsLocalPageLink(0));
  EXPECT_FALSE(bar.IsLocalPageLink(1));
  EXPECT_FALSE(bar.IsLocalPageLink(2));
  EXPECT_TRUE(bar.HasLinkFileName(0));
  EXPECT_FALSE(bar.HasLinkFileName(3));
  // The base is taken as a folder even without a closing separator, so ".." leaves "sub" and lands
  // in "site". A link that starts with a separator keeps just the drive of the base.
  EXPECT_EQ(CString("C:\\site\\pages\\a.htm"), CNavBar::ResolveLink("C:\\site\\sub", "..\\pages\\a.htm"));
  EXPECT_EQ(CString("D:\\top\\a.htm"), CNavBar::ResolveLink("D:\\site\\", "\\top\\a.htm"));
}

TEST_F(NavBarModel, LayoutSettingsHeldToTheirRanges) {
  bar.CreateDefaultButtons();
  const struct {
    int given, stored;
  } spacings[] = {{-5, 0}, {0, 0}, {17, 17}, {50, 50}, {80, 50}};
  for (const auto& c : spacings) {
    bar.SetButtonSpacing(c.given);
    EXPECT_EQ(c.stored, bar.GetButtonSpacing()) << c.given;
  }
  // An unknown sizing mode reads back as 0 and an unknown justification as 1. They are not moved
  // to the nearest valid value, as the spacing is.
  bar.SetSizingMode(3);
  EXPECT_EQ(0, bar.GetSizingMode());
  bar.SetJustification(5);
  EXPECT_EQ(1, bar.GetJustification());

  // Manual widths keep the images of the buttons already at the manual width.
  for (int i = 0; i < 4; ++i) {
    bar.GetButton(i)->Create(i == 1 ? 100 : 120, 20);
    bar.GetButton(i)->SetImageValid(0, true);
  }
  // Images 120 wide count as fitting a width of 120.6, so the fraction does not force a new
  // render. Button 1, at 100, loses its image.
  services.graphic.SetConstrainedWidth(120.6, -1);
  bar.SetSizingMode(2);
  EXPECT_EQ(2, bar.GetSizingMode());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i != 1, bar.GetButton(i)->IsImageValid(0)) << i;
}

TEST_F(NavBarModel, MenuTreeOperations) {
  bar.CreateDefaultButtons();
  CNavBarButton* first = bar.GetButton(0);
  CNavBarButton* second = bar.GetButton(1);
  // A child may be inserted at an index up to the current count. The button has no children yet,
  // so 1 is already too far and gives null.
  EXPECT_EQ(nullptr, first->InsertChild(nullptr, 1));
  CNavBarMenuItem* a = first->InsertChild(nullptr, 0);
  CNavBarMenuItem* b = first->AppendChild(nullptr);
  // This builds four levels under the button: b, its child, deep, and a child of deep. The owning
  // button is found from any depth, while a top-level item such as a has no parent item.
  CNavBarMenuItem* deep = b->AppendChild(nullptr)->AppendChild(nullptr);
  deep->AppendChild(nullptr);
  ASSERT_TRUE(a && b && deep);
  EXPECT_EQ(first, deep->GetOwningButton());
  EXPECT_EQ(nullptr, a->GetParentItem());
  EXPECT_TRUE(bar.HasMenus());

  // An item three levels down goes with its own children only.
  EXPECT_TRUE(first->RemoveChild(deep, true));
  EXPECT_EQ(1, b->GetChildCount());
  EXPECT_EQ(0, b->GetChild(0)->GetChildCount());
  EXPECT_FALSE(first->RemoveChild(deep, true));

  // Moving a branch to another button moves its subtree's owner too; a branch never moves
  // into itself.
  EXPECT_TRUE(second->MoveChild(b, 0));
  EXPECT_EQ(second, b->GetOwningButton());
  EXPECT_EQ(second, b->GetChild(0)->GetOwningButton());
  EXPECT_EQ(1, first->GetChildCount());
  // Taking b into its own child would cut the branch off from the bar, so the move is refused and
  // the second button keeps its one child.
  EXPECT_FALSE(b->GetChild(0)->MoveChild(b, 0));
  EXPECT_EQ(1, second->GetChildCount());

  CNavBarMenuItem separator;
  // An empty text, or one made of dashes and underscores alone, is a separator. Another character
  // among them makes it an ordinary item, as "- x -" shows.
  for (const char* text : {"", "---", "_-_"}) {
    separator.SetText(text);
    EXPECT_TRUE(separator.IsSeparator()) << text;
  }
  separator.SetText("- x -");
  EXPECT_FALSE(separator.IsSeparator());

  bar.ClearMenus();
  EXPECT_FALSE(bar.HasMenus());
}

TEST_F(NavBarModel, RunLengthStateCache) {
  CNavBarButton button;
  // The cache stores pairs of a value and its run length. One colour takes one pair, 2 words; five
  // 5s, six 7s and one 9 take three pairs, 6 words. Alternating pixels would need 24 words for 12
  // pixels, so 0 marks an image kept without runs.
  const struct {
    const char* name;
    std::vector<std::uint32_t> pixels;
    std::uint32_t words;
  } cases[] = {
      {"one colour", std::vector<std::uint32_t>(12, 0x11223344u), 2},
      {"no two neighbours equal", {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}, 0},
      {"runs", {5, 5, 5, 5, 5, 7, 7, 7, 7, 7, 7, 9}, 6},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(0, button.Create(4, 3));
    std::copy(c.pixels.begin(), c.pixels.end(), button.Pixels());
    ASSERT_EQ(1, button.CacheImage());
    const CStateImage* entry = button.GetCachedImage(0);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(c.words, entry->wordCount) << c.name;
    if (entry->wordCount) {
      std::uint32_t covered = 0;
      // The odd positions hold the run lengths, and together they must cover all 4 x 3 = 12
      // pixels.
      for (std::size_t k = 1; k < entry->words.size(); k += 2) covered += entry->words[k];
      EXPECT_EQ(12u, covered) << c.name;
    }
    // The image is overwritten with another size and colour, so the restore has to bring back the
    // dimensions as well as the pixels.
    button.CreateFilled(3, 2, 0);
    ASSERT_EQ(1, button.RestoreImage());
    ASSERT_EQ(4, button.Width());
    EXPECT_EQ(c.pixels, std::vector<std::uint32_t>(button.Pixels(), button.Pixels() + 12)) << c.name;
  }
  // A button that never cached an image has nothing to restore and answers 0.
  EXPECT_EQ(0, CNavBarButton().RestoreImage());
}

TEST_F(NavBarModel, StateSwitchesKeepEachStatesImageAndStyle) {
  bar.CreateDefaultButtons();
  bar.SetStateEnabled(0, 1);
  bar.SetStateEnabled(1, 1);
  SetTemplateColours(*bar.GetStateRecord(0), 0x102030);
  SetTemplateColours(*bar.GetStateRecord(1), 0x00AA00);
  CNavBarButton* button = bar.GetButton(0);
  ASSERT_EQ(1, button->RenderState(0));
  const std::uint32_t offPixel = button->Pixels()[0];

  // The colour is set on the graphic without telling the bar, so the cached Off image still counts
  // as valid. The old colour can therefore be used below to recognise it.
  services.graphic.SetColourValue(0x0000BB, 1);
  EXPECT_EQ(1, bar.SetCurrentState(1, 1, 1));
  // The edited Off style went into its record; the Over style is now the graphic's.
  EXPECT_EQ(0x0000BBu, bar.GetStateRecord(0)->GetColourValue(1));
  EXPECT_EQ(0x00AA00u, services.graphic.GetColourValue(1));
  ASSERT_EQ(1, button->RenderState(0));
  EXPECT_NE(offPixel, button->Pixels()[0]);

  const int renders = services.renders;
  // The answer 0 does not mean that the switch failed: state 0 is current again and its old image
  // is back from the cache. The render count confirms that nothing was drawn anew.
  EXPECT_EQ(0, bar.SetCurrentState(0, 1, 1));
  EXPECT_TRUE(button->IsImageValid(0));
  EXPECT_EQ(offPixel, button->Pixels()[0]);
  EXPECT_EQ(1, button->RenderState(0));
  EXPECT_EQ(renders, services.renders);

  // Asking for the state already shown, or for one past the last (4), changes nothing, answers 0
  // and reports no error.
  EXPECT_EQ(0, bar.SetCurrentState(0, 0, 0));
  EXPECT_EQ(0, bar.SetCurrentState(4, 1, 1));
  EXPECT_TRUE(services.internalErrors.empty());
}

TEST_F(NavBarModel, OverSameAsSelectedLeavesTheStateAsItWas) {
  bar.CreateDefaultButtons();
  for (int state : {0, 1, 3}) bar.SetStateEnabled(state, 1);
  for (int state = 0; state < 4; ++state) {
    SetTemplateColours(*bar.GetStateRecord(state), 0x111111);
  }
  // Comparing needs the images of states 1 and 3. Starting in state 2 shows that the bar returns
  // to where it was and does not simply end in state 0.
  bar.SetCurrentState(2, 1, 1);
  EXPECT_TRUE(bar.IsOverSameAsSelected(0, false));
  EXPECT_EQ(2, bar.GetCurrentState());
  // Writing to the record directly invalidates nothing. Button 1, asked for the first time, sees
  // the new colour and answers false, while button 0 still gives its remembered true.
  bar.GetStateRecord(3)->SetColourValue(0x444444, 1);
  EXPECT_FALSE(bar.IsOverSameAsSelected(1, true));
  EXPECT_EQ(2, bar.GetCurrentState());
  EXPECT_TRUE(bar.IsOverSameAsSelected(0, false));  // the cached answer
  bar.ResetStateComparisons();
  // After the reset 0 stands for a comparison not yet made. With the Selected state disabled there
  // is nothing to compare, so the answer is false.
  EXPECT_EQ(0, bar.GetButton(0)->GetStateComparison());
  bar.SetStateEnabled(3, 0);
  EXPECT_FALSE(bar.IsOverSameAsSelected(0, true));
}

// Whether a button's Selected image looks like its Over image is remembered until either image
// is invalidated: an edit of either state, a new text, or the widths derived anew.
TEST_F(NavBarModel, OverSameAsSelectedIsAskedAgainAfterAnEdit) {
  bar.CreateDefaultButtons();
  for (int state : {0, 1, 3}) bar.SetStateEnabled(state, 1);
  const struct {
    const char* name;
    std::function<void()> edit;
    bool same;  // the answer after the edit
  } cases[] = {
      {"the Selected colour edited", [&] {
         // The edit is made while its state is current, because the graphic holds that state's
         // style. Switching back to state 0 then stores the edit in the record of state 3.
         bar.SetCurrentState(3, 1, 1);
         services.graphic.SetColourValue(0x444444, 1);
         bar.OnGraphicChanged(kChangeColours, 0);
         bar.SetCurrentState(0, 1, 1);
       }, false},
      {"the Over colour edited", [&] {
         bar.SetCurrentState(1, 1, 1);
         services.graphic.SetColourValue(0x555555, 1);
         bar.OnGraphicChanged(kChangeColours, 0);
         bar.SetCurrentState(0, 1, 1);
       }, false},
      {"the text changed", [&] {
         // The record edit alone would go unnoticed. It is the new text that invalidates the
         // images, and the fresh comparison then finds the different colour.
         bar.GetStateRecord(3)->SetColourValue(0x666666, 1);
         bar.SetButtonText(0, "Changed");
       }, false},
      {"the Off colour edited", [&] {
         // An Off edit touches neither compared image, so the answer stays true.
         services.graphic.SetColourValue(0x888888, 1);
         bar.OnGraphicChanged(kChangeColours, 0);
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, bar.GetCurrentState());
    // The current state's style lives in the graphic, so it is reset along with the records.
    // Otherwise the colour of the case before would be written back on the next switch of state.
    SetTemplateColours(services.graphic, 0x111111);
    for (int state = 0; state < 4; ++state) SetTemplateColours(*bar.GetStateRecord(state), 0x111111);
    for (int i = 0; i < bar.GetButtonCount(); ++i) bar.GetButton(i)->DropImages();
    bar.ResetStateComparisons();
    // This makes the bar remember true before the edit, so a false afterwards can only come from
    // comparing again.
    ASSERT_TRUE(bar.IsOverSameAsSelected(0, false));
    c.edit();
    EXPECT_EQ(c.same, bar.IsOverSameAsSelected(0, false));
  }
}

TEST_F(NavBarModel, EditsSpreadToTheOtherStatesByChangeGroup) {
  bar.CreateDefaultButtons();
  for (CNavBarButton* button : {bar.GetButton(0), bar.GetButton(1)}) {
    // The flags are set by hand, without any rendering, so that the test can watch which of them a
    // change clears.
    for (int state = 0; state < 4; ++state) button->SetImageValid(state, true);
  }
  services.graphic.SetFont("Georgia", 0);
  bar.OnGraphicChanged(kChangeFonts, 0x04);  // an origin the bar ignores
  EXPECT_NE(CString("Georgia"), bar.GetStateRecord(2)->GetFont(0));
  EXPECT_TRUE(bar.GetButton(0)->IsImageValid(2));

  bar.OnGraphicChanged(kChangeFonts, 0);
  // A font belongs to all states: the edit reaches records 1 to 3, while state 0 is the one being
  // edited in the graphic. The images of all four states go, since each shows the old font.
  for (int state = 1; state < 4; ++state) EXPECT_EQ(CString("Georgia"), bar.GetStateRecord(state)->GetFont(0));
  for (int state = 0; state < 4; ++state) EXPECT_FALSE(bar.GetButton(1)->IsImageValid(state));

  // The font change cleared this flag, so it is set again. A colour change in state 0 must leave
  // it alone.
  bar.GetButton(1)->SetImageValid(2, true);
  bar.OnGraphicChanged(kChangeColours, 0);  // one state's colours: only its images go
  EXPECT_TRUE(bar.GetButton(1)->IsImageValid(2));
}

TEST_F(NavBarModel, TextureMatrixPerButton) {
  bar.CreateDefaultButtons();
  bar.SetVertical(false);
  const double widths[] = {2.0, 3.0, 4.0, 5.0};
  // The widths differ, so a shift shows exactly which buttons were counted. In a row the widths
  // count, and the equal heights leave F as it is.
  for (int i = 0; i < 4; ++i) bar.GetButton(i)->SetDesignSize(widths[i], 1.0);
  services.graphic.SetTextAllignment(0, 0);
  // The text before "A" is dropped and the identity matrix is appended to the result. Here a unit
  // of width shifts E by 750: button 1 gets 5 - 2 x 750 = -1495, button 3 gets 5 - (2 + 3 + 4) x
  // 750 = -6745.
  const CString matrix = "Tex A 1.5 B 0.0 C 0.0 D 1.5 E 5 F 7";
  const CString identity = "A 1.0 B 0.0 C 0.0 D 1.0 E 0 F 0";
  struct Case {
    int button;
    const char* expected;
  } cases[] = {
      {0, "Matrix A 1.500000 B 0.000000 C 0.000000 D 1.500000 E 5 F 7 X 1"},
      // Left-justified text runs on by the widths of the buttons before.
      {1, "Matrix A 1.500000 B 0.000000 C 0.000000 D 1.500000 E -1495 F 7 X 1"},
      {3, "Matrix A 1.500000 B 0.000000 C 0.000000 D 1.500000 E -6745 F 7 X 1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CString(c.expected) + identity, bar.ComputeTextureMatrix(matrix, bar.GetButton(c.button)));
  // An empty template gives the identity alone, with no "Matrix" part in front.
  EXPECT_EQ(identity, bar.ComputeTextureMatrix("", bar.GetButton(0)));
  // The template's offsets at the ends of 32 bits, and beyond them, stay there once shifted.
  EXPECT_EQ(CString("Matrix A 1.000000 B 0.000000 C 0.000000 D 1.000000 E -2147483648 F 2147483647 X 1") + identity,
            bar.ComputeTextureMatrix("A 1 B 0 C 0 D 1 E -2147483648 F 2147483647", bar.GetButton(1)));
  EXPECT_EQ(CString("Matrix A 1.000000 B 0.000000 C 0.000000 D 1.000000 E -2147483648 F 2147483647 X 1") + identity,
            bar.ComputeTextureMatrix("A 1 B 0 C 0 D 1 E -99999999999 F 99999999999", bar.GetButton(1)));
  // Where no matrix can be read, the values fall back to A 1, D 1 and zeros. The part from "#:" on
  // is carried over in the place of the identity.
  EXPECT_EQ(CString("Matrix A 1.000000 B 0.000000 C 0.000000 D 1.000000 E 0 F 0 X 1#:Fractal 3"),
            bar.ComputeTextureMatrix("x#:Fractal 3", bar.GetButton(0)));

  // A render of a multi-texture button hands the shifted matrix to the engine once and keeps
  // the template's own.
  services.graphic.SetTextureCount(2);
  services.graphic.SetTextureMatrix(1, matrix);
  // Button 1 is rendered because its matrix is shifted. With button 0 the shift is zero, and a
  // shifted matrix left behind in the graphic would be harder to notice.
  ASSERT_EQ(1, bar.GetButton(1)->RenderState(0));
  EXPECT_EQ(1, services.textureNotifications);
  EXPECT_EQ(matrix, services.graphic.GetTextureMatrix(1));
}

}  // namespace
