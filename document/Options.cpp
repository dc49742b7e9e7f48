/*
 * Keeps all the settings of one graphic in a record and resets, edits, copies and compares them.
 * Construction runs through ResetToDefaults. Edits of colours and textures go through Colour and
 * Texture, which turn a bad index into a null pointer, and most setters then mark the record
 * modified. CopyTo and IsEqual walk the fields in groups chosen by a StyleChangeMask, so a new
 * field needs a place in both as well as a setter. Whatever lies outside the record, such as
 * preferences, warnings, the navigation bar and change notices, is reached through
 * GetOptionsServices.
 */
#include "document/Options.h"

#include <cmath>
#include <new>

#include "document/BackgroundTextureProperty.h"
#include "document/OptionsServices.h"
#include "document/OptionsStrings.h"

namespace {

// In the usual affine reading A and D scale, B and C shear, E and F shift, so these numbers map a
// point such as (3, 5) to itself.
constexpr const char kMatrixIdentity[] = "Matrix A 1.0 B 0.0 C 0.0 D 1.0 E 0 F 0";
constexpr const char kOptionsSource[] = "Options";

// The registry values of the panel preferences, in the order they are read and written.
constexpr const char kPrefType[] = "Type";
constexpr const char kPrefColourModel[] = "ColourModel";
constexpr const char kPrefColourDisplay[] = "ColourDisplay";
constexpr const char kPrefColourInputType[] = "ColourInputType";
constexpr const char kPrefSizeSlider[] = "SizeSlider";
constexpr const char kPrefTextDlg[] = "TextDlg";
constexpr const char kPrefShadowDlg[] = "ShadowDlg";
constexpr const char kPrefExportDlg[] = "ExportDlg";
constexpr const char kPrefExportPathNameExt[] = "ExportPathNameExt";

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Near(double a, double b) { return std::fabs(a - b) <= 0.00001; }

}  // namespace

// ResetToDefaults builds a temporary record of its own. It uses the tagged constructor for that,
// because going through this one would call ResetToDefaults again without end.
COptions::COptions() : COptions(CDefaultsTag{}) { ResetToDefaults(); }

// Sets up only the caption and the default colours and leaves the program's services alone;
// ResetToDefaults adds what depends on them.
COptions::COptions(CDefaultsTag) {
  m_picture.caption = kClickToEnlarge;
  AddDefaultColours();
}

COptions::~COptions() = default;

// Callers pass __LINE__, which together with kOptionsSource tells which check failed. It only
// records the error; the caller still has to return or recover by itself.
void COptions::ReportInternalError(int line) const {
  GetOptionsServices().SetInternalError(line, kOptionsSource);
}

// Rebuilds the list as four entries, one for each of the kinds set below, and discards the earlier
// ones, so pointers obtained from GetColourProperty before the call are dead afterwards. COLORREF
// stores red in the lowest byte: the tint 0x20D0FF is red 255, green 208, blue 32.
void COptions::AddDefaultColours() {
  m_colours.items.clear();
  for (int i = 0; i < 4; ++i) m_colours.items.push_back(std::make_unique<CColourProperty>());
  SetColourByKind(kColourKindBackground, 0xFFFFFF, kBackgroundName);
  SetColourByKind(kColourKindDuotoneDark, 0x000000, kDuotoneDarkName);
  SetColourByKind(kColourKindDuotoneLight, 0xFFFFFF, kDuotoneLightName);
  SetColourByKind(kColourKindTint, 0x20D0FF, kTintName);
  // Kept by hand in step with the four entries made above, because CopyTo sizes the target's list
  // from this number.
  m_numberOfColours = 4;
}

// Builds a complete default record, carries over the few members that must survive, then assigns
// it to this one. A member not carried over here falls back to its default, so a new setting that
// belongs to the user has to be added to the list below.
void COptions::ResetToDefaults() {
  // Start from a new record and keep what belongs to the user rather than to the document (the
  // panel preferences), what describes the engine's template (its switches) and whether a
  // texture list exists.
  COptions fresh{CDefaultsTag{}};
  fresh.m_colourPanelPrefs[0] = m_colourPanelPrefs[0];
  fresh.m_colourPanelPrefs[1] = m_colourPanelPrefs[1];
  fresh.m_colourPanelPrefs[2] = m_colourPanelPrefs[2];
  fresh.m_colourPanelPrefs[3] = m_colourPanelPrefs[3];
  fresh.m_sizeSliderPref = m_sizeSliderPref;
  fresh.m_textDlgPref = m_textDlgPref;
  fresh.m_shadowDlgPref = m_shadowDlgPref;
  fresh.m_exportDlgPref = m_exportDlgPref;
  fresh.m_engineSwitches = m_engineSwitches;
  // Asked from the services on each reset instead of being carried over, so the mode follows the
  // program's present request.
  fresh.m_picture.thumbnailMode = GetOptionsServices().IsThumbnailRequested() ? 1 : 0;
  // A record that had a texture list gets a list with just the background, whatever its length
  // was: five textures become one with the identity matrix. A record without a list stays without
  // one.
  if (m_hasTextureList) {
    CBackgroundTextureProperty background;
    background.SetMatrix(kMatrixIdentity);
    fresh.m_hasTextureList = true;
    fresh.m_textures.assign(1, background);
    fresh.m_numberOfTextures = 1;
  }
  *this = fresh;
  // Set after the assignment, so that the value copied from the fresh record cannot replace it.
  m_modified = 1;
}

// ---------------------------------------------------------------------------------------------
// Panel preferences

bool COptions::LoadDialogPrefs() {
  COptionsServices& services = GetOptionsServices();
  if (!services.OpenPreferences()) {
    ReportInternalError(__LINE__);
    return false;
  }
  auto read = [&services](const char* name, DWORD fallback) {
    DWORD value = fallback;
    // The fallback is assigned again because a failed read may have left something else in value.
    if (!services.ReadPreference(name, value)) value = fallback;
    return static_cast<int>(value);
  };
  m_graphicType = read(kPrefType, 0);
  // Entries 1 to 3 are stored in the preferences. Entry 0 is neither read here nor written by
  // SaveDialogPrefs, so it lasts only as long as the record.
  m_colourPanelPrefs[1] = read(kPrefColourModel, 1);
  m_colourPanelPrefs[2] = read(kPrefColourDisplay, 1);
  m_colourPanelPrefs[3] = read(kPrefColourInputType, 0);
  m_sizeSliderPref = read(kPrefSizeSlider, 1);
  m_textDlgPref = read(kPrefTextDlg, 1);
  m_shadowDlgPref = read(kPrefShadowDlg, 1);
  m_exportDlgPref = read(kPrefExportDlg, 0);
  // Written back at once, so that the value is put into the preferences even when the read had to
  // fall back to 0.
  services.WritePreference(kPrefExportDlg, static_cast<DWORD>(m_exportDlgPref));
  return true;
}

// Counterpart of LoadDialogPrefs: the names and members must match the reads there, or a setting
// would come back into the wrong member. The export path is not in the table, since
// SetExportPathNameExt stores it by itself.
bool COptions::SaveDialogPrefs() {
  COptionsServices& services = GetOptionsServices();
  if (!services.OpenPreferences()) {
    ReportInternalError(__LINE__);
    return false;
  }
  const struct {
    const char* name;
    int value;
  } values[] = {
      {kPrefType, m_graphicType},
      {kPrefColourModel, m_colourPanelPrefs[1]},
      {kPrefColourDisplay, m_colourPanelPrefs[2]},
      {kPrefColourInputType, m_colourPanelPrefs[3]},
      {kPrefSizeSlider, m_sizeSliderPref},
      {kPrefTextDlg, m_textDlgPref},
      {kPrefShadowDlg, m_shadowDlgPref},
      {kPrefExportDlg, m_exportDlgPref},
  };
  // Stops at the first value that cannot be written. The values before it have already been handed
  // over, so false can mean a partly saved set.
  for (const auto& entry : values) {
    if (!services.WritePreference(entry.name, static_cast<DWORD>(entry.value))) {
      ReportInternalError(__LINE__);
      return false;
    }
  }
  return true;
}

// Goes to the preferences immediately instead of waiting for SaveDialogPrefs.
void COptions::SetExportPathNameExt(const CString& path) {
  m_exportPathNameExt = path;
  SetModified();
  GetOptionsServices().WritePreferenceString(kPrefExportPathNameExt, path);
}

// ---------------------------------------------------------------------------------------------
// Document fields

void COptions::SetUserText(bool on) {
  if (on)
    m_flags |= kOptionsUserText;
  else
    m_flags &= ~kOptionsUserText;
  SetModified();
}

// A null pointer is allowed and stores the empty rectangle 0, 0, 0, 0.
void COptions::SetCropRect(const RECT* rect) {
  m_cropRect = rect ? *rect : RECT{0, 0, 0, 0};
  SetModified();
}

// Valid indexes are 0 to 6; any other reads as 0, and SetCapabilityFlag ignores it without marking
// the record modified.
int COptions::GetCapabilityFlag(int index) const {
  return index >= 0 && index < 7 ? m_capability[index] : 0;
}

void COptions::SetCapabilityFlag(int index, int value) {
  if (index < 0 || index >= 7) return;
  m_capability[index] = value;
  SetModified();
}

// Writes the same value into all seven capability entries, replacing what SetCapabilityFlag stored
// for single ones.
void COptions::SetAllStatesFlag(int value) {
  for (int& flag : m_capability) flag = value;
  SetModified();
}

// ---------------------------------------------------------------------------------------------
// Stories

void COptions::SetStoryCount(unsigned count) {
  // Every list keeps at least one element: the getters answer for story 0 of an empty document.
  const std::size_t size = count == 0 ? 1 : count;
  // The per-story lists are resized together so that one story index fits all of them. A new
  // per-story list has to be added here, and also in CopyTo and IsEqual.
  m_text.SetSize(size);
  m_font.SetSize(size);
  m_bold.SetSize(size);
  m_italic.SetSize(size);
  m_textAspectRatio.SetSize(size);
  m_fontSize.SetSize(size);
  m_fontSizeOriginal.SetSize(size);
  m_letterSpace.SetSize(size);
  m_lineSpace.SetSize(size);
  m_textAllignment.SetSize(size);
  m_textPosition.SetSize(size);
  m_textNudgeX.SetSize(size);
  m_textNudgeY.SetSize(size);
  m_textPosRange.SetSize(size);
  m_templateLineCount.SetSize(size);
  // Holds the requested count, not the list size: for count 0 the lists have one element while the
  // number of stories is 0; for count 3 both are 3.
  m_numberOfStories = count;
  SetModified();
}

// Takes the largest size among the lists named below, so it still covers the longest one when they
// differ in length. If they held 2, 2 and 5 elements, the result would be 5.
unsigned COptions::GetLongestStoryArray() const {
  unsigned longest = 0;
  for (unsigned size :
       {m_text.GetSize(), m_font.GetSize(), m_bold.GetSize(), m_italic.GetSize(),
        m_textAspectRatio.GetSize(), m_fontSize.GetSize(), m_fontSizeOriginal.GetSize(),
        m_letterSpace.GetSize(), m_lineSpace.GetSize(), m_textAllignment.GetSize(),
        m_textPosition.GetSize(), m_textNudgeX.GetSize(), m_textNudgeY.GetSize(),
        m_textPosRange.GetSize()}) {
    if (size > longest) longest = size;
  }
  return longest;
}

// This and the following story setters share one pattern: Index turns the story argument into a
// list position, and the result of the list's Set decides whether the record is marked modified.
void COptions::SetStoryText(const CString& text, int story) {
  if (m_text.Set(Index(story), text)) SetModified();
}
void COptions::SetFont(const CString& face, int story) {
  if (m_font.Set(Index(story), face)) SetModified();
}
void COptions::SetBold(int bold, int story) {
  if (m_bold.Set(Index(story), bold)) SetModified();
}
void COptions::SetItalic(int italic, int story) {
  if (m_italic.Set(Index(story), italic)) SetModified();
}
void COptions::SetTextAspectRatio(unsigned percent, int story) {
  if (m_textAspectRatio.Set(Index(story), percent)) SetModified();
}
void COptions::SetFontSizeValue(DWORD value, int story) {
  if (m_fontSize.Set(Index(story), value)) SetModified();
}
void COptions::SetLetterSpace(int value, int story) {
  if (m_letterSpace.Set(Index(story), value)) SetModified();
}
void COptions::SetLineSpace(int value, int story) {
  if (m_lineSpace.Set(Index(story), value)) SetModified();
}
void COptions::SetTextAllignment(int value, int story) {
  if (m_textAllignment.Set(Index(story), value)) SetModified();
}
void COptions::SetTextPosition(int value, int story) {
  if (m_textPosition.Set(Index(story), value)) SetModified();
}
void COptions::SetTextNudgeX(int value, int story) {
  if (m_textNudgeX.Set(Index(story), value)) SetModified();
}
void COptions::SetTextNudgeY(int value, int story) {
  if (m_textNudgeY.Set(Index(story), value)) SetModified();
}
void COptions::SetTextPosRange(int value, int story) {
  if (m_textPosRange.Set(Index(story), value)) SetModified();
}

// ---------------------------------------------------------------------------------------------
// Colours

CColourProperty* COptions::Colour(int index) const {
  return IsValidColourIndex(index) ? m_colours.items[static_cast<std::size_t>(index)].get()
                                   : nullptr;
}

// Leaves an empty list, after which each index is invalid: getters give 0 or an empty string and
// setters do nothing. m_numberOfColours is not changed.
void COptions::DeleteColourProperties() { m_colours.items.clear(); }

// With the count already right and force false the entries stay as they are, names and values
// included. Otherwise the whole list is replaced by blank entries, so growing from 4 to 5 keeps
// none of the old four. Use force to blank a list of unchanged length.
void COptions::SetColourCount(unsigned count, bool force) {
  if (count == GetColourCount() && !force) return;
  std::vector<std::unique_ptr<CColourProperty>> fresh;
  try {
    fresh.reserve(count);
    for (unsigned i = 0; i < count; ++i) fresh.push_back(std::make_unique<CColourProperty>());
  } catch (const std::bad_alloc&) {
    // Running out of memory empties the list before the exception goes on, so a caller that
    // catches it finds no colours rather than the former ones.
    m_colours.items.clear();
    throw;
  }
  // The swap puts the finished list in place; the old entries are destroyed with the local vector
  // when the function returns.
  m_colours.items.swap(fresh);
}

bool COptions::IsValidColourIndex(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < m_colours.items.size();
}

CColourProperty* COptions::GetColourProperty(int index) const { return Colour(index); }

// Fills one existing entry and never enlarges the list, so SetColourCount has to come first. An
// index outside the list is ignored without a report.
void COptions::SetColourProperty(int index, COLORREF value, const CString& name,
                                 const CString& question, int kiqIndex, int shown,
                                 const CString& styleName) {
  CColourProperty* entry = Colour(index);
  if (!entry) return;
  entry->SetValue(value);
  entry->SetName(name);
  entry->SetQuestion(question);
  entry->SetKiqIndex(kiqIndex);
  entry->SetShown(shown ? 1 : 0);
  entry->SetStyleName(styleName);
  // Only an entry still of the ordinary kind is classified, so a kind assigned earlier survives.
  // Index 0 becomes the background whatever its name. Another index, say 2, becomes a texture
  // colour only if its name contains "BMPColour" and its question contains kTextureWord; one of
  // the two is not enough.
  if (entry->GetKind() == kColourKindOrdinary) {
    if (index == 0)
      entry->SetKind(kColourKindBackground);
    else if (name.Find("BMPColour") >= 0 && question.Find(kTextureWord) >= 0)
      entry->SetKind(kColourKindTexture);
  }
  SetModified();
}

// False means that the index is outside the list and nothing was changed. Setting the value an
// entry already has still marks the record modified.
bool COptions::SetColourValue(COLORREF value, int index) {
  CColourProperty* entry = Colour(index);
  if (!entry) return false;
  entry->SetValue(value);
  SetModified();
  return true;
}

// Takes index and value in the opposite order to SetColourValue. COLORREF and int convert
// silently, so swapped arguments would compile.
void COptions::SetColourPropertyValue(int index, COLORREF value) { SetColourValue(value, index); }

// An invalid index gives 0, which is also the value of black; where that matters, check with
// IsValidColourIndex first.
COLORREF COptions::GetColourValue(int index) const {
  const CColourProperty* entry = Colour(index);
  return entry ? entry->GetValue() : 0;
}

CString COptions::GetColourName(int index) const {
  const CColourProperty* entry = Colour(index);
  return entry ? entry->GetName() : CString();
}

void COptions::SetColourName(int index, const CString& name) {
  if (CColourProperty* entry = Colour(index)) {
    entry->SetName(name);
    SetModified();
  }
}

CString COptions::GetColourQuestion(int index) const {
  const CColourProperty* entry = Colour(index);
  return entry ? entry->GetQuestion() : CString();
}

void COptions::SetColourQuestion(int index, const CString& question) {
  if (CColourProperty* entry = Colour(index)) {
    entry->SetQuestion(question);
    SetModified();
  }
}

CString COptions::GetColourStyleName(int index) const {
  const CColourProperty* entry = Colour(index);
  return entry ? entry->GetStyleName() : CString();
}

int COptions::GetColourKiqIndex(int index) const {
  const CColourProperty* entry = Colour(index);
  return entry ? entry->GetKiqIndex() : 0;
}

// False both for a hidden name and for an index outside the list.
bool COptions::IsColourNameShown(int index) const {
  const CColourProperty* entry = Colour(index);
  return entry && entry->IsShown();
}

void COptions::SetColourNameShown(int index, bool shown) {
  if (CColourProperty* entry = Colour(index)) {
    entry->SetShown(shown ? 1 : 0);
    SetModified();
  }
}

int COptions::GetColourKind(int index) const {
  const CColourProperty* entry = Colour(index);
  return entry ? entry->GetKind() : 0;
}

// Changes the kind without marking the record modified. It also decides whether SetColourProperty
// may classify the entry later, since that looks only at ordinary ones.
void COptions::SetColourKind(int index, int kind) {
  if (CColourProperty* entry = Colour(index)) entry->SetKind(kind);
}

int COptions::GetColourPanelPref(int index) const {
  return index >= 0 && index < 4 ? m_colourPanelPrefs[index] : 0;
}

// Accepts 0 to 3 and ignores the rest. The value stays in the record until SaveDialogPrefs writes
// entries 1 to 3.
void COptions::SetColourPanelPref(int index, int value) {
  if (index < 0 || index >= 4) return;
  m_colourPanelPrefs[index] = value;
  SetModified();
}

// ---------------------------------------------------------------------------------------------
// Textures

CTextureProperty* COptions::Texture(int index) const {
  // NumberOfTextures can be lowered below the list's length by a file (a current index past the
  // end); an index is usable only when both allow it.
  if (!IsValidTextureIndex(index) || static_cast<std::size_t>(index) >= m_textures.size())
    return nullptr;
  // One const lookup serves both the const and the changing callers, hence the cast. The pointer
  // leads into the vector, so it must not be kept across SetTextureCount or ResetToDefaults.
  return const_cast<CTextureProperty*>(&m_textures[static_cast<std::size_t>(index)]);
}

bool COptions::IsValidTextureIndex(int index) const {
  // The cast also rejects negative indexes: -1 becomes the largest unsigned number, which is not
  // below the count. This checks against m_numberOfTextures alone; Texture adds the check against
  // the list itself.
  return static_cast<unsigned>(index) < m_numberOfTextures;
}

CTextureProperty* COptions::GetTextureProperty(int index) { return Texture(index); }
const CTextureProperty* COptions::GetTextureProperty(int index) const { return Texture(index); }

// Replaces the list with count blank textures, so file names, matrices and colours of the old ones
// are lost even when the count stays the same. A count of 0 is valid and leaves a list that exists
// but is empty.
bool COptions::SetTextureCount(unsigned count) {
  if (m_hasTextureList) m_currentTextureIndex = 0;
  // The record is put into the state "no list, no textures" before allocating, so a failure below
  // needs no further repair and later lookups find nothing.
  m_textures.clear();
  m_hasTextureList = false;
  m_numberOfTextures = 0;
  try {
    m_textures.resize(count);
  } catch (const std::bad_alloc&) {
    m_textures.clear();
    ReportInternalError(__LINE__);
    return false;
  }
  m_hasTextureList = true;
  m_numberOfTextures = count;
  SetModified();
  return true;
}

// Fills one existing texture; SetTextureCount must have made room for it. Unlike the setters for
// single fields, it reports an internal error and returns false when the texture is not there.
bool COptions::SetTextureProperty(int index, const CString& file, const CString& name,
                                  const CString& question, int kiqIndex, const CString& fillType,
                                  const CString& matrix) {
  CTextureProperty* texture = m_hasTextureList ? Texture(index) : nullptr;
  if (!texture) {
    ReportInternalError(__LINE__);
    return false;
  }
  texture->SetFileName(file);
  texture->SetName(name);
  texture->SetQuestion(question);
  texture->SetKiqIndex(kiqIndex);
  texture->SetFillType(fillType);
  texture->SetMatrix(matrix);
  SetModified();
  return true;
}

// This and the following texture setters compare first, so repeating the present value leaves the
// modified state alone. A texture that does not exist is skipped silently.
void COptions::SetTextureFileName(int index, const CString& text) {
  CTextureProperty* texture = Texture(index);
  if (texture && texture->GetFileName() != text) {
    texture->SetFileName(text);
    SetModified();
  }
}

void COptions::SetTextureFillType(int index, const CString& text) {
  CTextureProperty* texture = Texture(index);
  if (texture && texture->GetFillType() != text) {
    texture->SetFillType(text);
    SetModified();
  }
}

void COptions::SetTextureMatrix(int index, const CString& text) {
  CTextureProperty* texture = Texture(index);
  if (texture && texture->GetMatrix() != text) {
    texture->SetMatrix(text);
    SetModified();
  }
}

void COptions::SetTextureColourA(int index, COLORREF colour) {
  CTextureProperty* texture = Texture(index);
  if (texture && texture->GetColourA() != colour) {
    texture->SetColourA(colour);
    SetModified();
  }
}

void COptions::SetTextureColourB(int index, COLORREF colour) {
  CTextureProperty* texture = Texture(index);
  if (texture && texture->GetColourB() != colour) {
    texture->SetColourB(colour);
    SetModified();
  }
}

void COptions::SetTextureColourAIndex(int index, int colourIndex) {
  CTextureProperty* texture = Texture(index);
  if (texture && texture->GetColourAIndex() != colourIndex) {
    texture->SetColourAIndex(colourIndex);
    SetModified();
  }
}

void COptions::SetTextureColourBIndex(int index, int colourIndex) {
  CTextureProperty* texture = Texture(index);
  if (texture && texture->GetColourBIndex() != colourIndex) {
    texture->SetColourBIndex(colourIndex);
    SetModified();
  }
}

CString COptions::GetTextureFileName(int index) const {
  const CTextureProperty* texture = Texture(index);
  return texture ? texture->GetFileName() : CString();
}
CString COptions::GetTextureFillType(int index) const {
  const CTextureProperty* texture = Texture(index);
  return texture ? texture->GetFillType() : CString();
}
CString COptions::GetTextureMatrix(int index) const {
  const CTextureProperty* texture = Texture(index);
  return texture ? texture->GetMatrix() : CString();
}
CString COptions::GetTextureName(int index) const {
  const CTextureProperty* texture = Texture(index);
  return texture ? texture->GetName() : CString();
}
CString COptions::GetTextureQuestion(int index) const {
  const CTextureProperty* texture = Texture(index);
  return texture ? texture->GetQuestion() : CString();
}
// Without a texture the first colour reads as white and the second, in GetTextureColourB, as
// black.
COLORREF COptions::GetTextureColourA(int index) const {
  const CTextureProperty* texture = Texture(index);
  return texture ? texture->GetColourA() : 0xFFFFFF;
}
COLORREF COptions::GetTextureColourB(int index) const {
  const CTextureProperty* texture = Texture(index);
  return texture ? texture->GetColourB() : 0;
}
int COptions::GetTextureColourAIndex(int index) const {
  const CTextureProperty* texture = Texture(index);
  return texture ? texture->GetColourAIndex() : 0;
}
int COptions::GetTextureColourBIndex(int index) const {
  const CTextureProperty* texture = Texture(index);
  return texture ? texture->GetColourBIndex() : 0;
}

// The text is dropped when HasTextures says no, so textures have to be set up before the file
// name.
void COptions::SetCurrentTextureString(const CString& text) {
  if (!HasTextures()) return;
  m_backgroundImageFile = text;
  SetModified();
}

// Without textures the answer is empty although m_backgroundImageFile may still hold a name.
// IsEqual compares the member itself, not this answer.
CString COptions::GetBackgroundImageFile() const {
  return HasTextures() ? m_backgroundImageFile : CString();
}

// ---------------------------------------------------------------------------------------------
// Browse folders and small setters

CString COptions::GetBrowseDirectory(int index) const {
  return index >= 0 && index < kBrowseFolderCount ? m_browse[index] : CString();
}

void COptions::SetBrowseDirectory(int index, const CString& folder) {
  if (index < 0 || index >= kBrowseFolderCount) return;
  m_browse[index] = folder;
  SetModified();
}

// Saves the folders for RestoreBrowseDirectories. There is one backup only, so a second call
// before restoring overwrites the first. Saving, clearing and restoring do not mark the record
// modified, whereas SetBrowseDirectory does.
void COptions::BackupBrowseDirectories() {
  for (int i = 0; i < kBrowseFolderCount; ++i) m_browseBackup[i] = m_browse[i];
}

void COptions::ClearBrowseDirectories() {
  for (CString& folder : m_browse) folder.Empty();
}

// Copies back whatever the backup holds and leaves it in place. Without an earlier
// BackupBrowseDirectories the present folders would be replaced by the backup's initial contents.
void COptions::RestoreBrowseDirectories() {
  for (int i = 0; i < kBrowseFolderCount; ++i) m_browse[i] = m_browseBackup[i];
}

void COptions::SetPictureRect(const RECT& rect) { m_picture.pictureRect = rect; }

// ---------------------------------------------------------------------------------------------
// Copy and compare by change group

bool COptions::CopyTo(COptions& target, int options, StyleChangeMask mask) {
  // Copying onto itself would rebuild the very lists being read, so it ends here, without a notice
  // to the services.
  if (&target == this) return true;
  COptionsServices& services = GetOptionsServices();
  bool result = true;

  // The same template: its group (lists, names, slot indexes) is already right in the target.
  if ((mask & kChangeTemplate) && m_kiqFileName.Compare(target.m_kiqFileName) == 0)
    mask &= ~static_cast<StyleChangeMask>(kChangeTemplate);

  if (mask & kChangeTemplate) {
    // Forced, so that the target gets blank entries even if its count already matches and no name
    // or question of the old template stays behind. The contents follow below when the colour and
    // texture groups are in the mask.
    target.SetColourCount(GetColourCount(), true);
    target.SetTextureCount(m_numberOfTextures);
    target.m_kiqFileName = m_kiqFileName;
    target.m_kiqPath = m_kiqPath;
    target.SetModified();
    target.m_exportName.Empty();
    target.m_qtwFile = m_qtwFile;
    target.m_graphicType = m_graphicType;
    target.m_flags = m_flags;
    // The path found goes into both records, since the stored one may no longer be where the file
    // lies. If the search fails, the user is warned and copying goes on with the path copied
    // above.
    if (options & 2) {
      CString found;
      if (LocateTemplateFile(found)) {
        services.OpenDocument(found);
        m_kiqPath = found;
        target.m_kiqPath = found;
      } else {
        services.ReportWarning(kMsgDataFileMissing, m_kiqFileName + " " + kKiqOrQ3dFile);
        result = false;
      }
    }
  }
  // The graphic type travels with the fonts as well as with the template, so a copy of the fonts
  // alone also changes what kind of graphic the target is. IsEqual checks it under both bits too.
  if (mask & kChangeFonts) target.m_graphicType = m_graphicType;
  if (mask & kChangeStories) {
    // Count and texts are copied together, so the target's story number matches its text list.
    target.m_numberOfStories = m_numberOfStories;
    target.m_text = m_text;
  }
  if (mask & kChangeFonts) {
    target.m_font = m_font;
    target.m_bold = m_bold;
    target.m_italic = m_italic;
    target.m_textAspectRatio = m_textAspectRatio;
    target.m_fontSize = m_fontSize;
    target.m_letterSpace = m_letterSpace;
    target.m_lineSpace = m_lineSpace;
    target.m_textAllignment = m_textAllignment;
    target.m_textPosition = m_textPosition;
    target.m_textNudgeX = m_textNudgeX;
    target.m_textNudgeY = m_textNudgeY;
    target.m_textPosRange = m_textPosRange;
    target.m_templateLineCount = m_templateLineCount;
    target.m_currentStory = m_currentStory;
    target.m_fontSizeOriginal = m_fontSizeOriginal;
  }
  if (mask & kChangeSize) {
    target.m_pixelWidth = m_pixelWidth;
    target.m_pixelHeight = m_pixelHeight;
    target.m_scale = m_scale;
    target.m_pageWidth = m_pageWidth;
    target.m_pageHeight = m_pageHeight;
    target.m_haveLoadedContoneBitmap = m_haveLoadedContoneBitmap;
    target.m_haveGotConstrainedObject = m_haveGotConstrainedObject;
    // Only the current and last set sizes are taken from the constraint; anything else it holds
    // remains the target's own.
    target.m_ownConstraint.m_currentWidth = m_ownConstraint.m_currentWidth;
    target.m_ownConstraint.m_lastSetWidth = m_ownConstraint.m_lastSetWidth;
    target.m_ownConstraint.m_currentHeight = m_ownConstraint.m_currentHeight;
    target.m_ownConstraint.m_lastSetHeight = m_ownConstraint.m_lastSetHeight;
  }
  if (mask & kChangeExport) {
    target.m_exportType = m_exportType;
    target.m_exportQuality = m_exportQuality;
    target.m_exportDither = m_exportDither;
    target.m_exportPalette = m_exportPalette;
    target.m_exportBpp = m_exportBpp;
    target.m_gifPaletteSize = m_gifPaletteSize;
    target.m_pngPaletteSize = m_pngPaletteSize;
    target.m_jpegQuality = m_jpegQuality;
    target.m_transparent = m_transparent;
    target.m_interlaced = m_interlaced;
    target.m_transThreshold = m_transThreshold;
  }
  if (mask & kChangePanels) {
    for (int i = 0; i < 4; ++i) target.m_colourPanelPrefs[i] = m_colourPanelPrefs[i];
  }
  if (mask & kChangeTemplate) {
    target.m_numberOfColours = m_numberOfColours;
    // Not forced: when the target's list already has this length, its entries are kept.
    target.SetColourCount(m_numberOfColours, false);
    target.m_currentColourIndex = m_currentColourIndex;
    target.m_simpleColourIndexMax = m_simpleColourIndexMax;
    if (!target.m_hasTextureList) target.SetTextureCount(m_numberOfTextures);
    target.m_numberOfTextures = m_numberOfTextures;
    target.m_currentTextureIndex = m_currentTextureIndex;
  }
  if (mask & kChangeShadow) {
    target.m_shadowType = m_shadowType;
    target.m_shadowDarkness01 = m_shadowDarkness01;
    target.m_shadowBlurrinessPixels = m_shadowBlurrinessPixels;
    target.m_shadowPositionXPixels = m_shadowPositionXPixels;
    target.m_shadowPositionYPixels = m_shadowPositionYPixels;
    target.m_shadowTiltDegrees = m_shadowTiltDegrees;
    target.m_shadowScale01 = m_shadowScale01;
    target.m_shadowOn = m_shadowOn;
    target.m_shadowColour = m_shadowColour;
    target.m_shadowWord = m_shadowWord;
  }
  if (mask & kChangeColours) {
    target.m_texReplacementColour = m_texReplacementColour;
    target.m_texReplacementFlag = m_texReplacementFlag;
  }
  // Each bevel and 3D setting has its own bit, so one can be applied to another graphic without
  // disturbing the rest.
  if (mask & kChangeBevelIndent) target.m_bevelIndent = m_bevelIndent;
  if (mask & kChangeBevelContrast) target.m_bevelContrast = m_bevelContrast;
  if (mask & kChangeBevelType) target.m_bevelType = m_bevelType;
  if (mask & kChangeBevelLightAngle) target.m_bevelLightAngle = m_bevelLightAngle;
  if (mask & kChange3DCornerStyle) target.m_q3dCornerStyle = m_q3dCornerStyle;
  if (mask & kChange3DOutline) target.m_q3dUseOutline = m_q3dUseOutline;
  if (mask & kChangeColours) target.m_colourButtonState = m_colourButtonState;
  if (mask & kChangePanels) target.m_textButtonState = m_textButtonState;
  if (mask & kChangeColours) {
    // Matches the lengths first. Unforced, so with equal counts the target's entries keep their
    // names, questions and kinds, and the loop below replaces just their values.
    target.SetColourCount(GetColourCount(), false);
    // Entry 0 is the background: it follows only when the background or the whole template
    // is asked for.
    const bool withIndex = (mask & kChangeTemplate) != 0;
    // With only kChangeColours set and three entries, the loop copies entries 1 and 2 and leaves
    // the target's entry 0 alone; with kChangeTemplate as well it starts at 0.
    const std::size_t first = (mask & (kChangeBackgroundColour | kChangeTemplate)) ? 0 : 1;
    for (std::size_t i = first; i < m_colours.items.size(); ++i) {
      if (i >= target.m_colours.items.size()) break;
      // With the template bit the whole entry is copied, including the data that ties it to the
      // template. Without it the target keeps its own template, so only the colour itself may
      // change.
      if (withIndex)
        target.m_colours.items[i]->CopyFrom(*m_colours.items[i], true);
      else
        target.m_colours.items[i]->SetValue(m_colours.items[i]->GetValue());
    }
  }
  if (mask & kChangeBackgroundColour) target.SetBackgroundColour(GetBackgroundColour());
  if (mask & kChangeTextures) {
    // A picture has no textures of its own; any other graphic always has its background.
    if (m_graphicType != kGraphicPicture) {
      // Adds the background to the source itself before copying, so that source and target both
      // end up with one texture.
      if (!HasTextures() || m_textures.empty()) {
        m_textures.assign(1, CBackgroundTextureProperty());
        m_hasTextureList = true;
        m_numberOfTextures = 1;
      }
      target.SetTextureCount(m_numberOfTextures);
    }
    // For a picture the target's count was not adjusted above, so textures are copied only if both
    // counts happen to agree.
    if (target.m_numberOfTextures == m_numberOfTextures) {
      const bool withIndex = (mask & kChangeTemplate) != 0;
      for (unsigned i = 0; i < m_numberOfTextures; ++i) {
        CTextureProperty* to = target.Texture(static_cast<int>(i));
        const CTextureProperty* from = Texture(static_cast<int>(i));
        // Either pointer can be null when a count exceeds its list; that pair is skipped.
        if (to && from) to->CopyFrom(*from, withIndex);
      }
    }
  }
  if (mask & kChangeNavBar) {
    // While a navigation bar exists it holds the latest menu, so the source's copy is refreshed
    // from it first. The records are cleared beforehand so that none of the old ones remain.
    // Without a bar the stored menu is passed on.
    if (services.HasNavBar()) {
      m_menuRecords.clear();
      services.NavBarWriteMenuRecords(m_menuRecords);
      m_menuSettings = services.NavBarGetSettingsString();
    }
    target.m_menuSettings = m_menuSettings;
    target.m_menuRecords = m_menuRecords;
    target.m_html = m_html;
  }
  // These two are copied whatever the mask says, even if it is 0.
  target.m_pageRect = m_pageRect;
  target.m_textsInt = m_textsInt;
  // The picture block follows with any group. The mask can have become 0 above, when only the
  // template was asked for and both records already had the same one; then the block is left
  // alone.
  if (mask != 0) {
    const COptionsPictureBlock& from = m_picture;
    COptionsPictureBlock& to = target.m_picture;
    // Thumbnail mode counts only for an empty graphic: a source with the mode on but another
    // graphic type gives the target 0. IsEqual applies the same rule before comparing.
    to.thumbnailMode = (from.thumbnailMode && m_graphicType == kGraphicEmpty) ? 1 : 0;
    to.caption = from.caption;
    to.int1 = from.int1;
    to.thumbnailScale = GetThumbnailScale();
    to.thumbnailFitted = from.thumbnailFitted;
    to.int2 = from.int2;
    to.bytes3[0] = from.bytes3[0];
    to.ints5[3] = from.ints5[3];
    to.real1 = from.real1;
    for (int i = 0; i < 3; ++i) to.ints6[i] = from.ints6[i];
    to.reals2[0] = from.reals2[0];
    to.reals2[1] = from.reals2[1];
    to.pictureRect = from.pictureRect;
    to.rectFlag = from.rectFlag;
    // Taken from the program's current record, not from the source; without a current record the
    // target keeps its value.
    if (const COptions* current = services.GetCurrentOptions()) to.real2 = current->m_picture.real2;
    to.bytes2[0] = from.bytes2[0];
    to.bytes2[1] = from.bytes2[1];
    to.int4 = from.int4;
    to.real3 = from.real3;
    to.ints2[0] = from.ints2[0];
    to.ints2[1] = from.ints2[1];
    // The duotone and tint colours are addressed by kind, not by position, and are copied even if
    // the colour group was not requested.
    target.SetColourByKind(kColourKindDuotoneDark, GetColourByKind(kColourKindDuotoneDark),
                           kDuotoneDarkName);
    target.SetColourByKind(kColourKindDuotoneLight, GetColourByKind(kColourKindDuotoneLight),
                           kDuotoneLightName);
    target.SetColourByKind(kColourKindTint, GetColourByKind(kColourKindTint), kTintName);
  }
  // Comes last, so whoever is notified sees the finished target. The mask passed on is the reduced
  // one, without the template bit if the template was the same.
  if (options & 1) services.NotifyChanged(&target, mask, true);
  return result;
}

// Compares the groups named in mask and returns false at the first difference. The background
// image file is compared in any case, so with mask 0 it alone decides the result. Neither record
// is changed.
bool COptions::IsEqual(const COptions& other, StyleChangeMask mask) const {
  if (mask & kChangeTemplate) {
    if (m_kiqFileName.Compare(other.m_kiqFileName) != 0 ||
        m_kiqPath.Compare(other.m_kiqPath) != 0 ||
        m_exportName.Compare(other.m_exportName) != 0 ||
        m_qtwFile.Compare(other.m_qtwFile) != 0 || m_graphicType != other.m_graphicType ||
        GetColourCount() != other.GetColourCount() ||
        m_currentColourIndex != other.m_currentColourIndex ||
        m_simpleColourIndexMax != other.m_simpleColourIndexMax ||
        m_numberOfTextures != other.m_numberOfTextures ||
        m_currentTextureIndex != other.m_currentTextureIndex ||
        !SameRect(m_pageRect, other.m_pageRect))
      return false;
  }
  if (mask & kChangeFonts) {
    if (m_graphicType != other.m_graphicType || m_textAspectRatio != other.m_textAspectRatio ||
        m_fontSize != other.m_fontSize || m_fontSizeOriginal != other.m_fontSizeOriginal ||
        m_letterSpace != other.m_letterSpace || m_lineSpace != other.m_lineSpace ||
        m_textAllignment != other.m_textAllignment || m_textPosition != other.m_textPosition ||
        m_textNudgeX != other.m_textNudgeX || m_textNudgeY != other.m_textNudgeY ||
        m_textPosRange != other.m_textPosRange ||
        m_templateLineCount != other.m_templateLineCount ||
        m_currentStory != other.m_currentStory || m_font != other.m_font)
      return false;
  }
  if (mask & kChangeStories) {
    if (m_numberOfStories != other.m_numberOfStories || m_text != other.m_text ||
        m_textsInt != other.m_textsInt)
      return false;
  }
  if (mask & kChangeFonts) {
    if (m_bold != other.m_bold || m_italic != other.m_italic) return false;
  }
  if (mask & kChangeSize) {
    const CStateConstraint& a = m_ownConstraint;
    const CStateConstraint& b = other.m_ownConstraint;
    if (m_pixelWidth != other.m_pixelWidth || m_pixelHeight != other.m_pixelHeight ||
        m_scale != other.m_scale ||
        m_haveLoadedContoneBitmap != other.m_haveLoadedContoneBitmap ||
        m_haveGotConstrainedObject != other.m_haveGotConstrainedObject ||
        a.m_currentWidth != b.m_currentWidth || a.m_lastSetWidth != b.m_lastSetWidth ||
        a.m_currentHeight != b.m_currentHeight || a.m_lastSetHeight != b.m_lastSetHeight)
      return false;
  }
  if (mask & kChangePanels) {
    if (m_exportType != other.m_exportType || m_exportQuality != other.m_exportQuality ||
        m_exportDither != other.m_exportDither || m_exportPalette != other.m_exportPalette ||
        m_exportBpp != other.m_exportBpp || m_gifPaletteSize != other.m_gifPaletteSize ||
        m_pngPaletteSize != other.m_pngPaletteSize || m_jpegQuality != other.m_jpegQuality ||
        m_transparent != other.m_transparent || m_interlaced != other.m_interlaced ||
        m_transThreshold != other.m_transThreshold)
      return false;
    for (int i = 0; i < 4; ++i)
      if (m_colourPanelPrefs[i] != other.m_colourPanelPrefs[i]) return false;
    if (m_colourButtonState != other.m_colourButtonState ||
        m_textButtonState != other.m_textButtonState)
      return false;
  }
  if (mask & kChangeShadow) {
    if (m_shadowType != other.m_shadowType || m_shadowDarkness01 != other.m_shadowDarkness01 ||
        m_shadowBlurrinessPixels != other.m_shadowBlurrinessPixels ||
        m_shadowPositionXPixels != other.m_shadowPositionXPixels ||
        m_shadowPositionYPixels != other.m_shadowPositionYPixels ||
        m_shadowTiltDegrees != other.m_shadowTiltDegrees ||
        m_shadowScale01 != other.m_shadowScale01 || m_shadowOn != other.m_shadowOn ||
        m_shadowColour != other.m_shadowColour)
      return false;
  }
  if (mask & kChangeColours) {
    // The counts have to be compared before the loop, which reads both lists with the same index.
    if (m_texReplacementColour != other.m_texReplacementColour ||
        m_texReplacementFlag != other.m_texReplacementFlag ||
        GetColourCount() != other.GetColourCount())
      return false;
    for (std::size_t i = 0; i < m_colours.items.size(); ++i) {
      const CColourProperty& a = *m_colours.items[i];
      const CColourProperty& b = *other.m_colours.items[i];
      if (a.GetValue() != b.GetValue()) return false;
      // Names, questions and template indexes matter only if the template is compared too;
      // otherwise two graphics with equal colour values are equal here.
      if (mask & kChangeTemplate) {
        if (a.GetName() != b.GetName() || a.GetQuestion() != b.GetQuestion() ||
            a.GetShowWord() != b.GetShowWord() || a.GetKiqIndex() != b.GetKiqIndex() ||
            a.GetStyleName() != b.GetStyleName())
          return false;
      }
    }
  }
  // The six settings are compared as one group, unlike in CopyTo, where each has its own bit.
  if (mask & kChangeBevelAnd3D) {
    if (m_bevelIndent != other.m_bevelIndent || m_bevelContrast != other.m_bevelContrast ||
        m_bevelType != other.m_bevelType || m_bevelLightAngle != other.m_bevelLightAngle ||
        m_q3dCornerStyle != other.m_q3dCornerStyle || m_q3dUseOutline != other.m_q3dUseOutline)
      return false;
  }
  if (mask & kChangeTextures) {
    if (m_numberOfTextures != other.m_numberOfTextures) return false;
    for (unsigned i = 0; i < m_numberOfTextures; ++i) {
      const CTextureProperty* a = Texture(static_cast<int>(i));
      const CTextureProperty* b = other.Texture(static_cast<int>(i));
      // A texture absent on both sides counts as equal; absent on one side only, it is a
      // difference.
      if (!a || !b) {
        if (a != b) return false;
        continue;
      }
      if (a->GetFileName() != b->GetFileName() || a->GetFillType() != b->GetFillType() ||
          a->GetMatrix() != b->GetMatrix())
        return false;
      // As with the colours, the descriptive fields are compared only together with the template.
      if ((mask & kChangeTemplate) &&
          (a->GetName() != b->GetName() || a->GetQuestion() != b->GetQuestion() ||
           a->GetKiqIndex() != b->GetKiqIndex()))
        return false;
    }
  }
  if (mask & kChangePicture) {
    const COptionsPictureBlock& a = m_picture;
    const COptionsPictureBlock& b = other.m_picture;
    // The mode is reduced to what it means for the graphic type, so two pictures differing only in
    // the stored thumbnail mode still count as equal.
    const bool thumbA = a.thumbnailMode && m_graphicType == kGraphicEmpty;
    const bool thumbB = b.thumbnailMode && other.m_graphicType == kGraphicEmpty;
    // The scales and real1 are compared with the tolerance of Near, reals2 exactly. The rectangles
    // matter only while rectFlag is set: with both flags 0, different rectangles are still equal.
    if (thumbA != thumbB || a.caption != b.caption || a.int1 != b.int1 ||
        !Near(GetThumbnailScale(), other.GetThumbnailScale()) || a.int2 != b.int2 ||
        a.bytes3[0] != b.bytes3[0] || a.ints5[3] != b.ints5[3] || !Near(a.real1, b.real1) ||
        a.ints6[0] != b.ints6[0] || a.ints6[1] != b.ints6[1] || a.ints6[2] != b.ints6[2] ||
        a.reals2[0] != b.reals2[0] || a.reals2[1] != b.reals2[1] ||
        (a.rectFlag && !SameRect(a.pictureRect, b.pictureRect)) || a.rectFlag != b.rectFlag ||
        a.ints2[1] != b.ints2[1])
      return false;
    // Looked up by kind, matching the way CopyTo transfers these three colours.
    for (int kind : {kColourKindDuotoneDark, kColourKindDuotoneLight, kColourKindTint})
      if (GetColourByKind(kind) != other.GetColourByKind(kind)) return false;
    if (GetThumbnailHeight() != other.GetThumbnailHeight()) return false;
  }
  return m_backgroundImageFile.Compare(other.m_backgroundImageFile) == 0;
}
