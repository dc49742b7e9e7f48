/*
 * Keeps a bar's buttons, end caps and four state styles in step with the one graphic being edited.
 * With its swap flag, SetCurrentState saves that graphic into the record of the state it leaves
 * and loads the record of the state it enters; OnGraphicChanged carries shared edits on to the
 * other records and discards the button images they make stale. The flags m_rendering and
 * m_switchingState guard both directions, so that work done by the bar itself is not taken for an
 * edit. CreateDefaultButtons makes the renderer, and until it has run Render and UpdateItems do
 * nothing. The texture matrix code at the end turns an item's place in the bar into an offset.
 */
#include "navbar/NavBar.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "util/TextFilters.h"
#include "document/DocumentFiles.h"
#include "navbar/NavBarRenderer.h"
#include "navbar/NavBarServices.h"

namespace {

constexpr const char kNavBarUnit[] = "NavBar";
// The number is a literal written at each call and not the compiler's line count, so it stays the
// same when code above it moves.
void NavBarError(int line) { GetNavBarServices().SetInternalError(line, kNavBarUnit); }

// COLORREF keeps red in the low byte, so 0xAA0000 is a dark blue and not a dark red.
constexpr COLORREF kDefaultMenuColours[5] = {0xAAAAAA, 0x000000, 0xAA0000, 0xFFFFFF, 0x000000};
constexpr int kMaxButtonSpacing = 50;

// Engine units per base unit of a design size, and per half of one.
constexpr int kEngineUnits = 750;
// For differences of which half counts: 40 base units give a shift of 15000.
constexpr int kHalfEngineUnits = 375;

}  // namespace

bool CanBeNavBarButton(int graphicType) {
  return graphicType == kGraphicButton || graphicType == kGraphic3DHeading || graphicType == kGraphicNavBar;
}

// An empty path and a path that names a folder both answer false.
bool FileExists(const CString& path) {
  return !path.IsEmpty() && DocumentFiles::FileExists(path) && !DocumentFiles::FolderExists(path);
}

// Every state gets its record here, which is why the other methods use m_states[i] without a null
// test. The renderer is not made here, so m_renderer does need one.
CNavBar::CNavBar() {
  for (int i = 0; i < 5; ++i) m_menuColours[i] = kDefaultMenuColours[i];
  for (auto& record : m_states) record = std::make_unique<COptions>();
  SetName("NavBar Name");
}

// The preview is closed first, while the menu items its popups were built from still exist. The
// buttons, caps and renderer are raw pointers that the bar owns.
CNavBar::~CNavBar() {
  CloseMenuPreview();
  for (CNavBarButton* button : m_buttons) delete button;
  m_buttons.clear();
  DeleteCaps();
  delete m_renderer;
}

// Appends to whatever buttons are there, so a second call adds four more. The result 1 says that
// the renderer exists; a button that could not be allocated is skipped without changing it.
int CNavBar::CreateDefaultButtons() {
  if (!m_renderer) m_renderer = new (std::nothrow) CNavBarRenderer(*this);
  if (!m_renderer) {
    NavBarError(172);
    return 0;
  }
  static const struct {
    UINT id;
    const char* text;
  } kDefaults[] = {{33051, "Your Button Text"}, {33052, "Links"}, {33053, "Downloads"}, {33054, "Home"}};
  for (const auto& entry : kDefaults) {
    CNavBarButton* button = new (std::nothrow) CNavBarButton;
    if (!button) continue;
    button->SetText(LoadAppString(entry.id, entry.text));
    button->SetState(0);
    try {
      m_buttons.push_back(button);
    } catch (const std::bad_alloc&) {
      delete button;
    }
  }
  return 1;
}

// The pointers are cleared as well, so HasCaps turns false at once and a repeated call does no
// harm.
void CNavBar::DeleteCaps() {
  delete m_firstCap;
  delete m_secondCap;
  m_firstCap = m_secondCap = nullptr;
}

int CNavBar::CopyFrom(CNavBar* source) {
  if (!source || source == this) return 0;
  // If the source is being edited, its newest style is only in the current graphic; without this
  // step the copy would get the older record.
  source->TakeEditedState();
  try {
    std::vector<CString> texts, links, alts, targets;
    for (const CNavBarButton* button : source->m_buttons) {
      texts.push_back(button->GetText());
      links.push_back(button->GetURL());
      alts.push_back(button->GetAltText(false));
      targets.push_back(button->GetTarget());
    }
    if (!texts.empty() && !SetButtons(texts, links, alts, targets)) return 0;
    // The new caps are completed aside and handed over with release, which cannot throw, so
    // running out of memory while they are built leaves the bar's present caps in place.
    std::unique_ptr<CNavBarCapButton> first, second;
    if (source->HasCaps()) {
      first = std::make_unique<CNavBarCapButton>();
      second = std::make_unique<CNavBarCapButton>();
      source->m_firstCap->GetRecord().CopyTo(first->GetRecord(), 0, kChangeAll);
      source->m_secondCap->GetRecord().CopyTo(second->GetRecord(), 0, kChangeAll);
    }
    for (int i = 0; i < CNavBarItem::kStateCount; ++i) source->m_states[i]->CopyTo(*m_states[i], 0, kChangeAll);
    DeleteCaps();
    m_firstCap = first.release();
    m_secondCap = second.release();
    for (int i = 0; i < CNavBarItem::kStateCount; ++i) m_stateEnabled[i] = source->m_stateEnabled[i];
    m_buttonSpacing = source->m_buttonSpacing;
    m_justification = source->m_justification;
    m_htmlName = source->m_htmlName;
    m_vertical = source->m_vertical;
    m_sizingMode = source->m_sizingMode;
    std::vector<CString> records;
    source->WriteMenuRecords(&records);
    // SetButtons reuses existing button objects, whose old menu entries would still hang under
    // them when the source's records are read in.
    ClearMenus();
    ReadMenuRecords(&records);
    SetSettingsString(source->GetSettingsString());
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // With both flags 0 this only moves the state number of the bar, its buttons and its caps. No
  // style passes between the records and the current graphic.
  SetCurrentState(source->m_currentState, 0, 0);
  return 1;
}

// ---- Buttons -------------------------------------------------------------------------------

CNavBarButton* CNavBar::GetButton(int index) const {
  if (index < 0 || index >= GetButtonCount()) return nullptr;
  return m_buttons[static_cast<std::size_t>(index)];
}

// The position may equal the button count, which appends: with 4 buttons, 4 is valid and 5 is
// refused. The new button takes the bar's current state so that it matches its neighbours, and it
// belongs to the bar only once the insertion has succeeded.
bool CNavBar::InsertButton(int position, const CString& text) {
  if (position < 0 || position > GetButtonCount()) return false;
  CNavBarButton* button = new (std::nothrow) CNavBarButton;
  if (!button) return false;
  button->SetText(text);
  button->SetState(m_currentState);
  button->SetAltText(LoadAppString(32933, kDefaultAltText));
  button->SetURL(LoadAppString(33275, kDefaultURL), false);
  try {
    m_buttons.insert(m_buttons.begin() + position, button);
  } catch (const std::bad_alloc&) {
    delete button;
    return false;
  }
  return true;
}

bool CNavBar::DeleteButton(int index) {
  CNavBarButton* button = GetButton(index);
  if (!button) return false;
  m_buttons.erase(m_buttons.begin() + index);
  delete button;
  return true;
}

// The target is the index the button has afterwards, since it is removed before it is inserted:
// moving 0 to 2 in A B C D gives B C A D. The removal leaves room in the vector, so the insertion
// needs no new memory.
bool CNavBar::MoveButton(int from, int to) {
  if (!GetButton(from) || !GetButton(to)) return false;
  if (from == to) return true;
  CNavBarButton* button = m_buttons[static_cast<std::size_t>(from)];
  m_buttons.erase(m_buttons.begin() + from);
  m_buttons.insert(m_buttons.begin() + to, button);
  return true;
}

// Compares addresses, so an end cap or a menu entry gives -1 even when its text equals a button's.
int CNavBar::IndexOfButton(const CNavBarItem* item) const {
  for (std::size_t i = 0; i < m_buttons.size(); ++i)
    if (m_buttons[i] == item) return static_cast<int>(i);
  return -1;
}

CString CNavBar::GetButtonText(int index) const {
  const CNavBarButton* button = GetButton(index);
  return button ? button->GetText() : CString();
}

void CNavBar::SetButtonText(int index, const CString& text) {
  if (CNavBarButton* button = GetButton(index)) button->SetText(text);
}

// The four lists run in parallel and must have the same length, at least 1. Buttons are reused by
// position and only the tail grows or shrinks: going from 4 to 6 adds two at the end, going to 2
// deletes the last two. A button that stays keeps its menu entries, so a caller that wants none
// calls ClearMenus.
int CNavBar::SetButtons(const std::vector<CString>& texts, const std::vector<CString>& links,
                        const std::vector<CString>& altTexts, const std::vector<CString>& targets) {
  const std::size_t count = texts.size();
  if (links.size() != count || altTexts.size() != count || targets.size() != count) {
    NavBarError(843);
    return 0;
  }
  if (count == 0) {
    NavBarError(839);
    return 0;
  }
  while (m_buttons.size() > count) {
    delete m_buttons.back();
    m_buttons.pop_back();
  }
  while (m_buttons.size() < count) {
    CNavBarButton* button = new (std::nothrow) CNavBarButton;
    if (!button) {
      NavBarError(861);
      return 0;
    }
    try {
      m_buttons.push_back(button);
    } catch (const std::bad_alloc&) {
      delete button;
      NavBarError(861);
      return 0;
    }
  }
  for (std::size_t j = 0; j < count; ++j) {
    CNavBarButton* button = m_buttons[j];
    button->SetState(m_currentState);
    button->SetText(texts[j]);
    button->SetURL(links[j], false);
    button->SetAltText(altTexts[j]);
    button->SetTarget(targets[j]);
    AddURLChoice(links[j]);
  }
  return 1;
}

// Counts afresh on each call and stores the answer in m_hasMenus, which is why it is not const.
bool CNavBar::HasMenus() {
  m_hasMenus = 0;
  for (const CNavBarButton* button : m_buttons)
    if (button->GetChildCount() > 0) m_hasMenus = 1;
  return m_hasMenus != 0;
}

// Removes the first child until none is left; the loop ends only because each RemoveChild lowers
// the child count.
void CNavBar::ClearMenus() {
  for (CNavBarButton* button : m_buttons)
    while (button->GetChildCount() > 0) button->RemoveChild(button->GetChild(0), true);
}

void CNavBar::DropAllImages() {
  for (CNavBarButton* button : m_buttons) button->DropImages();
}

// ---- States --------------------------------------------------------------------------------

int CNavBar::IsStateEnabled(int state) const {
  if (state < 0 || state >= CNavBarItem::kStateCount) return 0;
  return m_stateEnabled[state];
}

void CNavBar::SetStateEnabled(int state, int enabled) {
  if (state < 0 || state >= CNavBarItem::kStateCount) return;
  m_stateEnabled[state] = enabled;
}

COptions* CNavBar::GetStateRecord(int state) const {
  if (state < 0 || state >= CNavBarItem::kStateCount) return nullptr;
  return m_states[state].get();
}

void CNavBar::TakeEditedState() {
  if (m_rendering || m_switchingState) return;
  CNavBarServices& services = GetNavBarServices();
  if (services.GetNavBar() != this || !services.IsNavBarMode()) return;
  COptions* graphic = services.GetCurrentOptions();
  if (!graphic || m_currentState < 0 || m_currentState >= CNavBarItem::kStateCount) return;
  // The same copy a switch of states makes of the state it leaves.
  graphic->CopyTo(*m_states[m_currentState], 0, kNavBarStateMask);
}

// Answers the state that is current afterwards, which is the old one when the request is refused.
// The same state can still have work to do: on a new bar (0, 0, 0) returns at once, while (0, 0,
// 1) goes on because the last swapped state is still 4.
int CNavBar::SetCurrentState(int state, int remember, int swap) {
  if (state < 0 || state >= CNavBarItem::kStateCount) return m_currentState;
  const bool changes = state != m_currentState || (remember && state != m_lastRememberedState) ||
                       (swap && state != m_lastSwappedState);
  if (!changes) return m_currentState;
  COptions* graphic = GetNavBarServices().GetCurrentOptions();
  if (!graphic) {
    NavBarError(1602);
    return m_currentState;
  }
  // Must come before m_currentState changes, or the style being left would be written into the
  // record of the state being entered.
  if (swap) graphic->CopyTo(*m_states[m_currentState], 0, kNavBarStateMask);
  m_currentState = state;
  if (remember) m_lastRememberedState = state;
  if (swap) m_lastSwappedState = state;
  for (CNavBarButton* button : m_buttons) button->SetState(state);
  if (m_firstCap) m_firstCap->SetState(state);
  if (m_secondCap) m_secondCap->SetState(state);
  // While this is set OnGraphicChanged, TakeEditedState and UpdateItems return at once, so the
  // style being loaded is not mistaken for an edit and spread to the other states.
  m_switchingState = 1;
  if (swap) m_states[state]->CopyTo(*graphic, remember ? 3 : 0, kNavBarStateMask);
  m_switchingState = 0;
  return m_currentState;
}

// ---- Layout settings -----------------------------------------------------------------------

void CNavBar::SetButtonSpacing(int pixels) {
  // Out-of-range values are moved to the nearest limit rather than refused: -3 becomes 0 and 80
  // becomes 50.
  if (pixels < 0) pixels = 0;
  if (pixels > kMaxButtonSpacing) pixels = kMaxButtonSpacing;
  m_buttonSpacing = pixels;
}

// Invalidates images only for the states whose own record has two or more textures and is not a 3D
// heading; the images of the other states stay usable.
void CNavBar::DropMultiTextureImages() {
  for (int state = 0; state < CNavBarItem::kStateCount; ++state) {
    const COptions& record = *m_states[state];
    if (record.GetGraphicType() == kGraphic3DHeading || record.GetNumberOfTextures() < 2) continue;
    for (CNavBarButton* button : m_buttons) button->SetImageValid(state, false);
  }
}

void CNavBar::SetJustification(int justification) {
  if (justification == m_justification) return;
  if (justification >= 0 && justification <= 2) m_justification = justification;
  // Multi-texture buttons place their texture by the justification.
  DropMultiTextureImages();
}

void CNavBar::SetSizingMode(int mode) {
  // Only 0, 1 and 2 have an effect. Larger values match neither branch below and leave the mode as
  // it is.
  if (mode == m_sizingMode || mode < 0) return;
  if (mode == 0 || mode == 1) {
    m_sizingMode = mode;
    DropAllImages();
  } else if (mode == 2) {
    m_sizingMode = mode;
    const COptions* graphic = GetNavBarServices().GetCurrentOptions();
    const double width = graphic ? graphic->GetConstrainedWidth(-1) : 0;
    // Buttons already as wide as the constraint keep their images. The width is cut to whole
    // pixels first, so 120.7 matches a button of 120. Without a graphic or a positive width there
    // is nothing to compare with and all are dropped.
    for (CNavBarButton* button : m_buttons)
      if (width <= 0 || button->Width() != static_cast<int>(width)) button->DropImages();
  }
}

// ---- Names and links -----------------------------------------------------------------------

CString CNavBar::GetButtonURL(int index, bool forceDefault) const {
  // A missing button counts as one with the default link. A link other than the default is
  // returned unchanged, and only the default is replaced by a page name made from the bar's name.
  const CNavBarButton* button = GetButton(index);
  const CString link = (!button || forceDefault) ? CString(kDefaultURL) : button->GetURL();
  if (link != kDefaultURL) return link;
  // One button with a menu is enough: then every button that still has the default link gets an
  // empty link instead of a generated page.
  for (const CNavBarButton* each : m_buttons)
    if (each->GetChildCount() > 0) return CString();
  CString name = m_name;
  if (name.IsEmpty())
    name = "page";
  else
    MakeScriptIdentifier(name);
  // With the name shop and 4 buttons, index 0 gives shop.html and index 2 gives shop3.html; with
  // 12 buttons index 2 gives shop03.html. The first page has no number at any count.
  CString page;
  if (index == 0)
    page.Format("%s.html", static_cast<LPCTSTR>(name));
  else if (GetButtonCount() < 10)
    page.Format("%s%d.html", static_cast<LPCTSTR>(name), index + 1);
  else
    page.Format("%s%02d.html", static_cast<LPCTSTR>(name), index + 1);
  return page;
}

bool CNavBar::IsLocalPageLink(int index) const {
  const CString link = GetButtonURL(index, false);
  if (link.IsEmpty()) return false;
  // Eleven is the length of "javascript:", and letter case is ignored.
  if (link.Left(11).CompareNoCase("javascript:") == 0) return false;
  return !CFileUtils::IsURL(link);
}

CString CNavBar::ResolveLink(const CString& folder, const CString& link) {
  // An absolute link takes only the drive from folder, and stays as it is when folder has no
  // drive. A relative link is appended to folder and its ".." parts are then folded away.
  if (CFileUtils::IsAbsolutePath(link)) {
    const CString root = CFileUtils::GetDriveRoot(folder);
    if (root.IsEmpty()) return link;
    return CFileUtils::AddDriveLetter(link, root[0]);
  }
  return CFileUtils::CollapseDotDot(CFileUtils::WithBackslash(folder) + link);
}

bool CNavBar::HasLinkFileName(int index) const {
  const CString link = GetButtonURL(index, false);
  // ReverseFind answers -1 when there is no backslash, so adding 1 takes the whole link as the
  // file name. A link that ends in a backslash leaves nothing and answers false.
  return !link.Mid(link.ReverseFind('\\') + 1).IsEmpty();
}

// True means that the link is in the list, whether it was added now or was there before. Links
// that differ only in letter case count as one, and the first spelling is kept.
bool CNavBar::AddURLChoice(const CString& link) {
  if (link.IsEmpty() || link.CompareNoCase(kDefaultURL) == 0) return false;
  for (const CString& choice : m_linkChoices)
    if (choice.CompareNoCase(link) == 0) return true;
  m_linkChoices.push_back(link);
  return true;
}

int CNavBar::GetURLChoices(const CNavBarItem* item, std::vector<CString>& list) const {
  list.clear();
  bool menus = false;
  for (const CNavBarButton* button : m_buttons)
    if (button->GetChildCount() > 0) menus = true;
  // The default link is offered only while no button has a menu, because GetButtonURL turns it
  // into an empty link as soon as one has.
  if (item && item->GetKind() == 1 && !menus) list.push_back(kDefaultURL);
  for (const CString& choice : m_linkChoices) list.push_back(choice);
  // The browse entry always comes last, so its index is the returned count less 1.
  list.push_back(LoadAppString(33188, "(Browse To File)"));
  return static_cast<int>(list.size());
}

// ---- Change notification -------------------------------------------------------------------

int CNavBar::PropagateColours(const COptions* source, COptions* target, int* unchanged) {
  // Colours are paired by style name without regard to case, not by index, and unnamed ones are
  // skipped. The unchanged flag is only ever cleared, so the caller sets it to 1 first and can
  // pass the same flag for several targets to learn whether any of them changed.
  if (!source || !target) return 0;
  for (unsigned i = 0; i < source->GetColourCount(); ++i) {
    const CString styleName = source->GetColourStyleName(static_cast<int>(i));
    if (styleName.IsEmpty()) continue;
    for (unsigned j = 0; j < target->GetColourCount(); ++j) {
      if (target->GetColourStyleName(static_cast<int>(j)).CompareNoCase(styleName) != 0) continue;
      target->SetColourNameShown(static_cast<int>(j), source->IsColourNameShown(static_cast<int>(i)));
      const COLORREF value = source->GetColourValue(static_cast<int>(i));
      if (target->GetColourValue(static_cast<int>(j)) != value) {
        target->SetColourValue(value, static_cast<int>(j));
        if (unchanged) *unchanged = 0;
      }
    }
  }
  return 1;
}

void CNavBar::OnGraphicChanged(DWORD changeFlags, DWORD originFlags) {
  if (m_rendering || m_switchingState || changeFlags == 0 || (originFlags & 0x84)) return;
  COptions* graphic = GetNavBarServices().GetCurrentOptions();
  if (!graphic || graphic->GetRenderQuality() == 4) return;

  bool rebuild = false;
  // Spreading needs a bar made from more than one state template. One flag serves all four
  // records, so a single differing colour in one of them is enough to rebuild the images of every
  // state.
  if ((changeFlags & kChangeColours) && m_stateTemplateCount > 1 && m_colourSpreadingArmed) {
    int unchanged = 1;
    for (auto& record : m_states) PropagateColours(graphic, record.get(), &unchanged);
    if (!unchanged) rebuild = true;
    if (HasCaps()) {
      int capsUnchanged = 1;
      PropagateColours(graphic, &m_firstCap->GetRecord(), &capsUnchanged);
      PropagateColours(graphic, &m_secondCap->GetRecord(), &capsUnchanged);
      if (!capsUnchanged) {
        m_firstCap->DropImages();
        m_secondCap->DropImages();
      }
    }
  }
  // Reached only by notifications that passed the tests at the top, so one that was ignored there
  // does not use up the disarming.
  m_colourSpreadingArmed = 1;

  if ((changeFlags & kChangeBackgroundColour) && (changeFlags & kChangeColours)) {
    // The current state is left out because its style is the graphic itself, and its record is
    // refreshed when the bar leaves that state.
    for (int i = 0; i < CNavBarItem::kStateCount; ++i)
      if (i != m_currentState) m_states[i]->SetBackgroundColour(graphic->GetBackgroundColour());
  } else if (changeFlags & kChangeTextures) {
    for (auto& record : m_states) graphic->CopyTo(*record, 0, kChangeTextures);
    rebuild = true;
  }

  // With bit 2 of originFlags set, this part runs only for a size change. The button images are
  // dropped in here too, so a rebuild asked for above takes effect only when this part runs.
  if (!(originFlags & 2) || (changeFlags & kChangeSize)) {
    for (int i = 0; i < CNavBarItem::kStateCount; ++i) {
      if (i == m_currentState) continue;
      if (changeFlags & kChangeFonts) graphic->CopyTo(*m_states[i], 0, kChangeFonts);
      if (changeFlags & kChangeSize) graphic->CopyTo(*m_states[i], 0, kChangeSize);
      // The bevel light angle stays per state.
      if (changeFlags & kChangeBevelAnd3D) graphic->CopyTo(*m_states[i], 0, 0x370000);
    }
    if (changeFlags & (kChangeFonts | kChangeSize | kChangeBevelAnd3D)) {
      if (m_renderer) m_renderer->Reset();
      rebuild = true;
    }
    if (changeFlags & kChangeStories) rebuild = true;
    // A rebuild drops the images of all states, while an edit that touched only this state's style
    // invalidates one image per button and spares the other three.
    for (CNavBarButton* button : m_buttons) {
      if (rebuild)
        button->DropImages();
      else
        button->SetImageValid(m_currentState, false);
    }
  }
  if (HasCaps()) {
    m_firstCap->OnGraphicChanged(changeFlags);
    m_secondCap->OnGraphicChanged(changeFlags);
  }
}

// A call made while the bar is already rendering returns 1 without drawing. The flag also makes
// OnGraphicChanged ignore changes reported during the render.
int CNavBar::Render(bool redraw, int flags) {
  if (m_rendering || !m_renderer) return 1;
  m_rendering = 1;
  const int result = m_renderer->RenderBar(redraw, flags);
  m_rendering = 0;
  return result;
}

// Shares the flag with Render, so neither can start inside the other.
int CNavBar::UpdateItems() {
  if (m_rendering || m_switchingState || !m_renderer) return 0;
  CNavBarServices& services = GetNavBarServices();
  if (services.GetNavBar() != this || !services.IsNavBarMode()) return 0;
  m_rendering = 1;
  const int result = m_renderer->UpdateItems(0);
  m_rendering = 0;
  return result;
}

// The answer is kept in each button as 0 not known, 1 same or 2 different, so the two renders are
// done once until a reset or recompute. When either state is disabled the answer is false and
// nothing is stored.
bool CNavBar::IsOverSameAsSelected(int index, bool recompute) {
  CNavBarButton* button = GetButton(index);
  if (!IsStateEnabled(1) || !IsStateEnabled(3) || !button) return false;
  if (!recompute && button->GetStateComparison() != 0) return button->GetStateComparison() == 1;
  const int previous = m_currentState;
  int answer = 2;
  try {
    SetCurrentState(1, 1, 1);
    button->RenderState(0);
    const int overWidth = button->Width();
    const int overHeight = button->Height();
    // The Over pixels are copied out because the button is rendered again for Selected before the
    // two are compared.
    std::vector<std::uint32_t> over;
    if (button->Pixels())
      over.assign(button->Pixels(),
                  button->Pixels() + static_cast<std::size_t>(overWidth) * static_cast<std::size_t>(overHeight));
    SetCurrentState(3, 1, 1);
    button->RenderState(0);
    // The sizes must match before the pixels are compared, since std::equal reads as many pixels
    // from the second image as the first one has. An image that is missing on either side counts
    // as different.
    if (button->Pixels() && !over.empty() && button->Width() == overWidth && button->Height() == overHeight &&
        std::equal(over.begin(), over.end(), button->Pixels()))
      answer = 1;
  } catch (const std::bad_alloc&) {
    answer = 2;
  }
  button->SetStateComparison(answer);
  // Swaps the earlier state's style back into the current graphic, which otherwise would be left
  // holding the Selected style.
  SetCurrentState(previous, 1, 1);
  return answer == 1;
}

void CNavBar::ResetStateComparisons() {
  for (CNavBarButton* button : m_buttons) button->SetStateComparison(0);
}

// ---- Texture continuity --------------------------------------------------------------------

CString CNavBar::ComputeTextureMatrix(const CString& matrix, const CNavBarItem* item) const {
  // This tail follows the computed matrix, unless the template brings its own part from
  // "#:Fractal" on. Without a template, an item or a current graphic it is the whole answer.
  CString suffix = "A 1.0 B 0.0 C 0.0 D 1.0 E 0 F 0";
  if (matrix.IsEmpty() || !item) return suffix;
  const COptions* graphic = GetNavBarServices().GetCurrentOptions();
  if (!graphic) {
    NavBarError(2834);
    return suffix;
  }
  const int fractal = matrix.Find("#:Fractal");
  if (fractal > 0) suffix = matrix.Mid(fractal);

  double a = 1, b = 0, c = 0, d = 1;
  long long e = 0, f = 0;  // the template's: wider than the shift added to them
  // The search respects case, so the small a in "Matrix" is passed over. Reading stops at the
  // first field that does not fit, and the fields after it keep the identity values set above.
  const int start = matrix.Find('A');
  if (start >= 0)
    std::sscanf(static_cast<LPCTSTR>(matrix) + start, "A %lf B %lf C %lf D %lf E %lld F %lld", &a, &b, &c, &d, &e, &f);

  const double w = graphic->GetBaseWidth();
  const double h = graphic->GetBaseHeight();
  const int k = graphic->GetTextAllignment(0);
  const double pageWidth = m_states[0]->GetPageWidth();
  // When k is 1, widths multiplied by s count by half: 100 gives 37500 instead of 75000.
  const int s = k == 1 ? kHalfEngineUnits : kEngineUnits;
  const auto units = [](double value) { return static_cast<int>(value); };
  int x = 0;
  int y = 0;
  const bool vertical = IsVertical();
  const int count = GetButtonCount();

  if (item == m_firstCap) {
    if (vertical && count > 0)
      y = units(m_buttons[0]->GetDesignHeight() * kEngineUnits);
    else if (!vertical && k != 0)
      x = units(pageWidth * s);
  } else {
    // When k is 0 the first button has no shift, so the walk starts at 1 and adds the width of the
    // button before. For widths 100, 80 and 120 in a row, the third gets x = 180 * 750 = 135000.
    // When k is 1 the walk starts at 0 and adds half of the item's own width: 135000 + 120 * 375 =
    // 180000.
    bool found = k == 0 && count > 0 && item == m_buttons[0];
    int widestWidth = 0;
    const int widest = GetWidestTextButton(widestWidth);
    for (int i = k == 0 ? 1 : 0; i < count && !found; ++i) {
      const CNavBarButton* button = m_buttons[static_cast<std::size_t>(i)];
      found = item == button;
      if (vertical) {
        y += units((found ? h : button->GetDesignHeight()) * kEngineUnits);
        // In a column the item is also shifted by half of what it lacks to the button with the
        // widest text: 160 against 120 gives 15000.
        if (m_sizingMode != 0 && found && m_justification != 0 && widest >= 0)
          x += units((m_buttons[static_cast<std::size_t>(widest)]->GetDesignWidth() - w) * kHalfEngineUnits);
      } else if (k == 0) {
        x += units(m_buttons[static_cast<std::size_t>(i - 1)]->GetDesignWidth() * s);
      } else if (found) {
        x += units(w * s);
      } else {
        x += units(button->GetDesignWidth() * kEngineUnits);
      }
    }
    // The walk never meets the second cap, so x has already run past the buttons and is corrected
    // here. When k is 0 it still lacks the last width: for 100, 80 and 120 and a page width of 40
    // it is 135000 + 80 * 750 = 195000.
    if (item == m_secondCap && item && !vertical && count > 0) {
      if (k == 0)
        x += units((m_buttons.back()->GetDesignWidth() - pageWidth) * s);
      else if (k == 1)
        x -= units(pageWidth * s);
    }
  }
  CString result;
  // The template's offsets and the shifted ones are held to the 32 bits the engine reads.
  const auto held = [](long long value) { return std::min<long long>(std::max<long long>(value, INT_MIN), INT_MAX); };
  // The shift is subtracted from E but added to F, so x = 135000 turns E 0 into -135000. The inner
  // limit keeps the sum itself from overflowing on an extreme template value, and the outer one
  // makes the result fit an int.
  result.Format("Matrix A %lf B %lf C %lf D %lf E %d F %d X %d", a, b, c, d, static_cast<int>(held(held(e) - x)),
                static_cast<int>(held(held(f) + y)), 1);
  return result + suffix;
}

// Answers the mode the services report afterwards, not the one that was asked for.
int CNavBar::ToggleNavBarMode() {
  CNavBarServices& services = GetNavBarServices();
  SetNavBarMode(!services.IsNavBarMode());
  return services.IsNavBarMode() ? 1 : 0;
}
