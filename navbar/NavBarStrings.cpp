// The navigation bar's strings in the style file: the HTML string with the button list, the
// menu records and the menu settings string; and the menu colours and font the bar derives
// from its graphic when the user has not chosen them.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "util/Tokenizer.h"
#include "framework/core/NumericConvert.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarServices.h"

namespace {

constexpr const char kNavBarStringsUnit[] = "NavBar";
static_assert(kNavBarSeparator == kFieldSeparator, "the bar's fields are escaped for the common separator");
void NavBarStringsError(int line) { GetNavBarServices().SetInternalError(line, kNavBarStringsUnit); }

constexpr COLORREF kDefaultMenuColours[5] = {0xAAAAAA, 0x000000, 0xAA0000, 0xFFFFFF, 0x000000};

// Layout word of the HTML string.
constexpr unsigned kSizingCodeMask = 0x7;
constexpr unsigned kSizingLongestText = 1;  // sizing mode 0
constexpr unsigned kSizingOwnText = 2;      // sizing mode 1
// Manual widths (mode 2). Readers take every code but 1 and 2 as manual widths, so this code
// brings mode 2 back where the code of mode 1 would lose it.
constexpr unsigned kSizingManual = 3;
constexpr unsigned kJustifyCentre = 8;
constexpr unsigned kJustifyRight = 16;
constexpr unsigned kJustifyLeft = 32;
constexpr unsigned kStateEnabledShift = 6;
constexpr unsigned kVerticalBit = 0x400;
constexpr unsigned kSpacingShift = 16;

// A menu record's item position beyond this is not a menu anyone built: such a record would
// only make the reader create that many placeholder items, so it is skipped.
constexpr long kMaxMenuItemPosition = 100;

// Indexes of the settings string.
enum {
  kSetDirection, kSetAnimation, kSetReserved, kSetFontSize, kSetFontFamily,
  kSetColour0, kSetColour1, kSetColour2, kSetColour3, kSetBold, kSetItalic,
  kSetItemSpacing, kSetTransparency, kSetBorder, kSetColour4,
};

struct CFamily {
  UINT id;
  const char* text;
};
constexpr CFamily kMenuFontFamilies[] = {
    {33169, "Arial, Helvetica, sans-serif"},
    {33170, "Times New Roman, Times, serif"},
    {33171, "Courier New, Courier, mono"},
    {33172, "Georgia, Times New Roman, Times, serif"},
    {33173, "Verdana, Arial, Helvetica, sans-serif"},
    {33174, "Tahoma, Verdana, Arial, sans-serif"},
    {33215, "Trebuchet MS, Arial, sans-serif"},
};
constexpr int kMenuFontFamilyCount = 7;

// Decimal integer conversion: leading blanks, a sign and digits; 0 when there are none.
// Values beyond 32 bits are held at the nearest end.
long ReadInteger(const CString& text) {
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<long>(value);
}

int Clamp(long value, long low, long high) { return static_cast<int>(std::min(std::max(value, low), high)); }

int Red(COLORREF c) { return static_cast<int>(c & 0xFF); }
int Green(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
COLORREF Rgb(int r, int g, int b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

// The text colour earlier versions derived for a menu background: white when most channels
// were below 136. Bars saved with it hold it as their derived colours.
COLORREF LegacyTextOn(COLORREF background) {
  int v = 0;
  for (int c : {Red(background), Green(background), Blue(background)}) v += c < 136 ? 1 : -1;
  return v > 0 ? COLORREF(0xFFFFFF) : COLORREF(0x000000);
}

double Luminance(COLORREF colour) {
  const auto linear = [](int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(Red(colour)) + 0.7152 * linear(Green(colour)) + 0.0722 * linear(Blue(colour));
}

}  // namespace

double ContrastRatio(COLORREF first, COLORREF second) {
  const double a = Luminance(first), b = Luminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

COLORREF ReadableTextOn(COLORREF background) {
  return ContrastRatio(background, 0x000000) >= ContrastRatio(background, 0xFFFFFF) ? COLORREF(0x000000)
                                                                                      : COLORREF(0xFFFFFF);
}

double ContrastOverAnyPage(COLORREF text, COLORREF background, int transparency) {
  const int t = std::clamp(transparency, 0, 100);
  // Channel by channel, as a browser blends a colour of that alpha over the page.
  const auto over = [&](int page) {
    const auto mix = [&](int channel) { return static_cast<int>(std::lround(((100 - t) * channel + t * page) / 100.0)); };
    return Rgb(mix(Red(background)), mix(Green(background)), mix(Blue(background)));
  };
  return std::min(ContrastRatio(text, over(255)), ContrastRatio(text, over(0)));
}

void ReadableSeeThrough(COLORREF& background, COLORREF& text, int transparency) {
  if (transparency <= 0) return;
  const double need = 4.6;  // a little above 4.5: browsers round what they blend
  const COLORREF black = 0x000000, white = 0xFFFFFF;
  if (ContrastOverAnyPage(text, background, transparency) >= need) return;
  const COLORREF other = text == black ? white : black;
  if (ContrastOverAnyPage(other, background, transparency) >= need) {
    text = other;
    return;
  }
  // Lighter under black, darker under white: the first step at which one reads, the text kept
  // on a tie, at most half way to white or black so that the menu keeps its colour. A menu
  // that would need more (one more than about a third clear) keeps its colours: the page's
  // menu runtime fades it only as far as its text still reads.
  const auto lighter = [&](int k) {
    const auto up = [k](int c) { return c + (255 - c) * k / 255; };
    return Rgb(up(Red(background)), up(Green(background)), up(Blue(background)));
  };
  const auto darker = [&](int k) {
    const auto down = [k](int c) { return c * (255 - k) / 255; };
    return Rgb(down(Red(background)), down(Green(background)), down(Blue(background)));
  };
  for (int k = 1; k <= 128; ++k) {
    for (const COLORREF candidate : {text, other}) {
      const COLORREF ground = candidate == black ? lighter(k) : darker(k);
      if (ContrastOverAnyPage(candidate, ground, transparency) >= need) {
        background = ground;
        text = candidate;
        return;
      }
    }
  }
}

// ---- HTML string ---------------------------------------------------------------------------

unsigned CNavBar::BuildLayoutWord() const {
  unsigned word = m_sizingMode == 0 ? kSizingLongestText : m_sizingMode == 1 ? kSizingOwnText : kSizingManual;
  word |= m_justification == 1 ? kJustifyCentre : m_justification == 2 ? kJustifyRight : kJustifyLeft;
  for (int state = 0; state < CNavBarItem::kStateCount; ++state)
    if (m_stateEnabled[state]) word |= 1u << (kStateEnabledShift + state);
  if (m_vertical) word |= kVerticalBit;
  word += static_cast<unsigned>(m_buttonSpacing) << kSpacingShift;
  return word;
}

void CNavBar::ApplyLayoutWord(unsigned word) {
  const unsigned sizing = word & kSizingCodeMask;
  m_sizingMode = sizing == kSizingLongestText ? 0 : sizing == kSizingOwnText ? 1 : 2;
  const unsigned justify = word & 0x38;
  m_justification = justify == kJustifyCentre ? 1 : justify == kJustifyRight ? 2 : 0;
  for (int state = 0; state < CNavBarItem::kStateCount; ++state)
    m_stateEnabled[state] = (word >> (kStateEnabledShift + state)) & 1;
  m_vertical = (word & kVerticalBit) ? 1 : 0;
  // The spacing is held to its range like every other way of setting it.
  SetButtonSpacing(static_cast<int>(word >> kSpacingShift));
}

int CNavBar::BuildHTMLString(const CString& name, CString* html) const {
  if (!html) {
    NavBarStringsError(902);
    return 0;
  }
  const CString base = CFileUtils::RemoveExtension(name);
  if (base.IsEmpty()) {
    NavBarStringsError(905);
    return 0;
  }
  CStringArray fields;
  fields.Add(EscapeField(base));
  CString layout;
  layout.Format("%u", BuildLayoutWord());
  fields.Add(layout);
  for (const CNavBarButton* button : m_buttons) {
    fields.Add(EscapeField(button->GetText()));
    fields.Add(EscapeField(button->GetURL()));
    fields.Add(EscapeField(button->GetAltText(false)));
    fields.Add(EscapeField(button->GetTarget()));
  }
  *html = CJoiner(kNavBarSeparator).Join(&fields);
  return 1;
}

int CNavBar::ParseButtonList(const CString& list, char separator) {
  const COptions* graphic = GetNavBarServices().GetCurrentOptions();
  if (!graphic) return 0;
  CString text = list;
  if (text.IsEmpty() || text[text.GetLength() - 1] != separator) text += separator;
  const bool oldForm = separator != kNavBarSeparator;
  const bool defaultLinks = graphic->GetTemplateFlag() != 0 || std::fabs(graphic->GetVersion() - 2.1) < 1e-9;

  std::vector<CString> fields[4];
  int position = 0;
  while (position < text.GetLength()) {
    for (auto& field : fields) {
      CString token;
      const int end = position < text.GetLength() ? text.Find(separator, position) : -1;
      if (end < 0) {
        position = text.GetLength();
      } else {
        token = text.Mid(position, end - position);
        position = end + 1;
      }
      // The old form pads every field with one blank on each side; only the new form escapes.
      if (oldForm)
        token = token.GetLength() >= 2 ? token.Mid(1, token.GetLength() - 2) : CString();
      else
        token = UnescapeField(token);
      field.push_back(token);
    }
    if (fields[1].back().IsEmpty() && defaultLinks) fields[1].back() = kDefaultURL;
  }
  return SetButtons(fields[0], fields[1], fields[2], fields[3]);
}

bool CNavBar::HTMLRefersToBar(const CString& html) const {
  if (m_htmlName.IsEmpty()) return false;
  CString name = EscapeField(m_htmlName);
  CString text = html;
  return text.MakeLower().Find(name.MakeLower()) >= 0;
}

// ---- Menu records --------------------------------------------------------------------------

int CNavBar::WriteMenuRecords(std::vector<CString>* list) const {
  if (!list) return 0;
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    CString key;
    key.Format("B%d", static_cast<int>(i) + 1);
    WriteMenuItems(m_buttons[i], key, list);
  }
  return 1;
}

int CNavBar::WriteMenuItems(const CNavBarItem* item, const CString& key, std::vector<CString>* list) const {
  if (!list || !item) return 0;
  for (int j = 0; j < item->GetChildCount(); ++j) {
    const CNavBarMenuItem* child = item->GetChild(j);
    CString part;
    part.Format("_M%d", j + 1);
    CString record;
    record.Format("%s%s%c%s%c%s%c%s", static_cast<LPCTSTR>(key), static_cast<LPCTSTR>(part), kNavBarSeparator,
                  static_cast<LPCTSTR>(EscapeField(child->GetText())), kNavBarSeparator,
                  static_cast<LPCTSTR>(EscapeField(child->GetURL())), kNavBarSeparator,
                  static_cast<LPCTSTR>(EscapeField(child->GetTarget())));
    list->push_back(record);
    if (child->GetChildCount() > 0) WriteMenuItems(child, key + part, list);
  }
  return 1;
}

int CNavBar::ReadMenuRecords(std::vector<CString>* list) {
  m_hasMenus = 0;
  if (!list) return 0;
  ClearMenus();
  m_hasMenus = list->empty() ? 0 : 1;
  while (!list->empty()) {
    const CString record = list->front();
    list->erase(list->begin());
    if (record.IsEmpty() || record[0] != 'B') {
      NavBarStringsError(3874);
      return 0;
    }
    const int keyEnd = record.Find(kNavBarSeparator);
    const CString key = keyEnd < 0 ? record : record.Left(keyEnd);
    const int firstLevel = key.Find("_M");
    const long buttonNumber = firstLevel < 0 ? 0 : ReadInteger(key.Mid(1, firstLevel - 1));
    if (buttonNumber <= 0) continue;  // checked before the offset: the number is the file's
    CNavBarButton* button = GetButton(static_cast<int>(buttonNumber - 1));
    if (!button) continue;

    std::vector<long> path;
    for (int at = firstLevel; at >= 0 && static_cast<int>(path.size()) < kMaxMenuLevels; at = key.Find("_M", at + 2))
      path.push_back(ReadInteger(key.Mid(at + 2)));
    if (std::any_of(path.begin(), path.end(), [](long index) { return index > kMaxMenuItemPosition; })) continue;

    CNavBarItem* item = button;
    for (long index : path) {
      if (index <= 0) {
        NavBarStringsError(3849);
        return 0;
      }
      while (item->GetChildCount() < index) {
        if (!item->AppendChild(nullptr)) {
          NavBarStringsError(3956);
          return 0;
        }
      }
      item = item->GetChild(static_cast<int>(index) - 1);
    }

    CString fields = keyEnd < 0 ? CString() : record.Mid(keyEnd + 1);
    const int textEnd = fields.Find(kNavBarSeparator);
    const CString text = UnescapeField(textEnd < 0 ? fields : fields.Left(textEnd));
    fields = textEnd < 0 ? CString() : fields.Mid(textEnd + 1);
    const int linkEnd = fields.Find(kNavBarSeparator);
    const CString link = UnescapeField(linkEnd < 0 ? fields : fields.Left(linkEnd));
    const CString target = UnescapeField(linkEnd < 0 ? CString() : fields.Mid(linkEnd + 1));
    item->SetText(text);
    item->SetURL(link, false);
    AddURLChoice(link);
    item->SetTarget(target);
  }
  return 1;
}

// ---- Menu settings -------------------------------------------------------------------------

CString CNavBar::GetSettingsString() const {
  const long values[kMenuSettingCount] = {
      m_menuDirection, m_menuAnimation, m_reservedMenuSetting, m_menuFontSize, m_menuFontFamily,
      static_cast<long>(m_menuColours[0]), static_cast<long>(m_menuColours[1]),
      static_cast<long>(m_menuColours[2]), static_cast<long>(m_menuColours[3]), m_menuBold, m_menuItalic,
      m_menuItemSpacing, m_menuTransparency, m_menuBorderWidth, static_cast<long>(m_menuColours[4])};
  CStringArray fields;
  for (const long setting : values) {
    CString value;
    value.Format("%ld", setting);
    fields.Add(value);
  }
  return CJoiner(kNavBarSeparator).Join(&fields);
}

int CNavBar::SetSettingsString(const CString& text) {
  m_menuDirection = m_vertical ? 1 : 0;
  m_menuAnimation = 0;
  m_reservedMenuSetting = 0;
  m_menuFontSize = 10;
  m_menuFontFamily = 0;
  m_menuItemSpacing = 0;
  m_menuTransparency = 0;
  m_menuBorderWidth = 0;
  m_menuColoursUserSet = 0;
  if (text.IsEmpty()) return 1;
  CTokenizer tokens(text);
  const int count = tokens.Split();
  if (count < 8) return 1;
  const auto value = [&](int index) { return index < count ? ReadInteger(tokens.GetToken(index)) : 0L; };
  const auto colour = [&](int index) { return static_cast<COLORREF>(Clamp(value(index), 0, 0xFFFFFF)); };
  // Values from a file are held to the ranges the editor offers, so that no page gets a
  // negative font size or a border a hundred pixels wide.
  m_menuDirection = Clamp(value(kSetDirection), 0, 2);
  m_menuAnimation = Clamp(value(kSetAnimation), 0, 300);
  m_reservedMenuSetting = static_cast<int>(value(kSetReserved));
  m_menuFontSize = Clamp(value(kSetFontSize), 4, 48);
  m_menuFontFamily = Clamp(value(kSetFontFamily), 0, kMenuFontFamilyCount - 1);
  for (int i = 0; i < 4; ++i) m_menuColours[i] = colour(kSetColour0 + i);
  if (count > kSetBold) m_menuBold = value(kSetBold) ? 1 : 0;
  if (count > kSetItalic) m_menuItalic = value(kSetItalic) ? 1 : 0;
  if (count > kSetItemSpacing) m_menuItemSpacing = Clamp(value(kSetItemSpacing), 0, 50);
  if (count > kSetTransparency) m_menuTransparency = Clamp(value(kSetTransparency), 0, 100);
  if (count > kSetBorder) m_menuBorderWidth = Clamp(value(kSetBorder), 0, 5);
  if (count > kSetColour4) m_menuColours[4] = colour(kSetColour4);
  return 1;
}

void CNavBar::MarkSettingsUserSet(int flag) {
  for (int& set : m_settingsUserSet) set = flag ? 0 : 1;
  m_menuColoursUserSet = 0;
}

bool CNavBar::IsSettingUserSet(int index) const {
  return index >= 0 && index < kMenuSettingCount && m_settingsUserSet[index] != 0;
}

void CNavBar::SetSettingUserSet(int index, bool set) {
  if (index >= 0 && index < kMenuSettingCount) m_settingsUserSet[index] = set ? 1 : 0;
}

void CNavBar::SetMenuFont(int index) {
  m_menuFontFamily = index;
  m_settingsUserSet[kSetFontFamily] = 1;
}

CString CNavBar::GetMenuFontFamily() const {
  const int index = m_menuFontFamily >= 0 && m_menuFontFamily < kMenuFontFamilyCount ? m_menuFontFamily : 0;
  return LoadAppString(kMenuFontFamilies[index].id, kMenuFontFamilies[index].text);
}

COLORREF CNavBar::GetMenuColour(int index) const {
  if (index < 0 || index > 4) return 0xFFFFFF;
  return m_menuColours[index];
}

COLORREF CNavBar::GetPageMenuColour(int index) const {
  if (index < 0 || index > 4) return 0xFFFFFF;
  if (m_menuColoursUserSet) return m_menuColours[index];
  COLORREF page[5] = {m_menuColours[0], m_menuColours[1], m_menuColours[2], m_menuColours[3], m_menuColours[4]};
  ReadableSeeThrough(page[0], page[1], m_menuTransparency);
  ReadableSeeThrough(page[2], page[3], m_menuTransparency);
  // The derived border is the highlight's text colour.
  if (m_menuColours[4] == m_menuColours[3]) page[4] = page[3];
  return page[index];
}

bool CNavBar::SetMenuColour(int index, COLORREF colour) {
  if (index < 0 || index > 4) return false;
  m_menuColours[index] = colour;
  m_menuColoursUserSet = 1;
  return true;
}

void CNavBar::ResetMenuColours() {
  for (int i = 0; i < 5; ++i) m_menuColours[i] = kDefaultMenuColours[i];
}

int CNavBar::UpdateMenuColours() {
  if (m_menuColoursUserSet || m_rendering) return 1;
  return ChooseMenuColours(0);
}

int CNavBar::ChooseMenuColours(int checkOnly) {
  if (m_rendering) return 1;
  COLORREF work[5] = {0, m_menuColours[1], 0, m_menuColours[3], m_menuColours[4]};

  std::vector<COLORREF> candidates;
  const int previous = m_currentState;
  COptions* graphic = GetNavBarServices().GetCurrentOptions();
  for (int state = 0; state < CNavBarItem::kStateCount && graphic && candidates.size() < 5; ++state) {
    SetCurrentState(state, 0, 1);
    for (unsigned i = 0; i < graphic->GetColourCount() && candidates.size() < 5; ++i) {
      const int kind = graphic->GetColourKind(static_cast<int>(i));
      const COLORREF value = graphic->GetColourValue(static_cast<int>(i));
      if (kind == 1 || kind == 2 || value == 0 || value >= 0xFFFFFF) continue;
      if (std::find(candidates.begin(), candidates.end(), value) != candidates.end()) continue;
      candidates.push_back(value);
    }
  }
  if (graphic) SetCurrentState(previous, 0, 1);

  bool haveMenu = false, haveHighlight = false, haveFallback = false;
  COLORREF menu = 0, highlight = 0, fallback = 0;
  int fallbackSum = -1;
  for (COLORREF c : candidates) {
    const int r = Red(c), g = Green(c), b = Blue(c);
    const int sum = r + g + b;
    const int spread = std::max({r, g, b}) - std::min({r, g, b});
    if (sum < 200 && spread < 90) {
      if (sum > fallbackSum) {
        fallbackSum = sum;
        fallback = c;
        haveFallback = true;
      }
    } else if (sum < 704) {
      if (!haveMenu) {
        menu = c;
        haveMenu = true;
      } else if (!haveHighlight) {
        highlight = c;
        haveHighlight = true;
      }
    }
  }
  bool derived = false;
  if (!haveMenu) {
    menu = highlight = haveFallback ? fallback : 0;
    derived = true;
  } else if (!haveHighlight) {
    highlight = haveFallback ? fallback : menu;
    derived = true;
  }

  const int channels[3] = {Red(menu), Green(menu), Blue(menu)};
  if (derived) {
    // The made-up highlight is a lighter or darker version of itself, away from the menu
    // background; the darker of the two is always the menu background.
    int v = 0;
    for (int c : channels) v += c < 128 ? 1 : -1;
    const int r = Red(highlight), g = Green(highlight), b = Blue(highlight);
    if (v > 0) {
      highlight = Rgb(r + (255 - r) / 2, g + (255 - g) / 2, b + (255 - b) / 2);
    } else if (v < 0) {
      highlight = Rgb(r - r / 2, g - g / 2, b - b / 2);
      std::swap(menu, highlight);
    }
  } else {
    const int other[3] = {Red(highlight), Green(highlight), Blue(highlight)};
    int v = 0;
    for (int i = 0; i < 3; ++i) v += channels[i] > other[i] ? 1 : -1;
    if (v > 0) std::swap(menu, highlight);
  }
  // The text on the menu and on its highlight is black or white, whichever reads better.
  work[0] = menu;
  work[2] = highlight;
  work[1] = ReadableTextOn(menu);
  work[3] = ReadableTextOn(highlight);
  work[4] = work[3];

  if (checkOnly) {
    // Colours saved with the bar are the user's when they are not the derived ones; derived
    // ones saved by an earlier version (with its text colours) are derived still, and take
    // today's text colours.
    const COLORREF legacy[5] = {work[0], LegacyTextOn(menu), work[2], LegacyTextOn(highlight), LegacyTextOn(highlight)};
    if (!std::equal(work, work + 5, m_menuColours) && !std::equal(legacy, legacy + 5, m_menuColours)) {
      m_menuColoursUserSet = 1;
      return 1;
    }
  }
  for (int i = 0; i < 5; ++i) m_menuColours[i] = work[i];
  return 1;
}

int CNavBar::TakeMenuFontFromGraphic() {
  if (m_rendering) return 1;
  const COptions* graphic = GetNavBarServices().GetCurrentOptions();
  if (!graphic) return 0;
  const int size = ClampToInt(graphic->GetFontSize(0));  // a style file may give any size
  const CString face = graphic->GetFont(0);
  bool serif = false, bold = false, italic = false;
  bool found = true;
  if (face.CompareNoCase("arial black") == 0)
    bold = true;
  else
    found = GetNavBarServices().LookupFontFamily(face, serif, bold, italic);
  // A face that is not installed says nothing about the menu font: the settings stay.
  if (!found) return 1;
  // The graphic's text is drawn one pixel to its point; a page's point is 4/3 of a pixel. The
  // menu gets the size in which the page shows its entries as large as the bar's labels.
  if (!m_settingsUserSet[kSetFontSize]) m_menuFontSize = Clamp((Clamp(size, 0, 1000) * 72L + 48) / 96, 4, 48);
  if (!m_settingsUserSet[kSetBold]) m_menuBold = bold ? 1 : 0;
  if (!m_settingsUserSet[kSetItalic]) m_menuItalic = italic ? 1 : 0;
  if (!m_settingsUserSet[kSetFontFamily]) m_menuFontFamily = serif ? 1 : 0;
  return 1;
}
