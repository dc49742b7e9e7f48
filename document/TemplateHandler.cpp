/*
 * Moves a design between the option record and the template engine. Activation makes a
 * CTemplateCOM client and loads the default template; LoadFile then swaps in the chosen template,
 * copies its colours, textures, stories and constraints into the record, and pushes the record's
 * current values back through the change handlers. Later edits take the second half of that path:
 * a change handler reads the record and writes engine slots, and RenderDesign draws the result.
 * The methods share the client in m_engine, whose start may be put off until Engine() is first
 * called, and m_handlerInt1, which tells SetBackgroundImage whether a background picture takes
 * part.
 */
#include "document/TemplateHandler.h"
#include "util/FilePlatform.h"
#include "framework/core/NumericConvert.h"

#ifdef _WIN32

#include <algorithm>
#include <cstdio>
#include <new>

#include "document/DocumentFiles.h"
#include "document/OperationsManager.h"
#include "document/OperationsServices.h"
#include "document/Options.h"
#include "document/TemplateCOM.h"
#include "document/TemplateValues.h"
#include "document/TemplateWnd.h"

using namespace TemplateValues;

namespace {

const char kTemplateHandlerSource[] = "TemplateHandler";
// The kMsg ids go to the message functions. The kStr ids are read through LoadText, which has an
// English fallback for each of them.
enum : unsigned {
  kMsgComponentProblem = 32818,
  kMsgTemplateNotProcessed = 32897,
  kMsgFileMissing = 32828,       // "The file %s does not exist and so cannot be read."
  kMsgTemplateUnreadable = 33361,  // "%s\nThis template cannot be read: it is damaged ..."
  kStrShadow = 32994,
  kStrPlain = 33093,
  kStrColourA = 33094,
  kStrColourB = 33095,
  kStrColour1OfTexture = 33096,
  kStrColour2OfTexture = 33097,
  kStrBackground = 33098,
};
// Each check has a number of its own, reported through InternalError, so that a report names the
// one check that failed. A new check needs a number not yet used here.
enum : int {
  kErrInitNoRecord = 98, kErrDeactivateNoRect = 126, kErrLoadNoRecord = 200, kErrLoadNoWindow = 201,
  kErrNoClient = 281, kErrTextNoClient = 516, kErrTextNoWindow = 517, kErrFontNoClient = 560,
  kErrFontNoWindow = 561, kErrStateNoClient = 628, kErrColourNoWindow = 648, kErrColourNoClient = 649,
  kErrBadColour = 673, kErrShadowNoClient = 739, kErrShadowNoRecord = 742, kErrTextureColoursNoDoc = 785,
  kErrTextureColourIndex = 793, kErrTextureNoClient = 873, kErrRenderNoManager = 1081,
  kErrRenderNoClient = 1082, kErrRenderNoRecord = 1083, kErrColoursNoRecord = 1215,
  kErrColoursNoClient = 1216, kErrTexturesNoClient = 1333, kErrTexturesNoDoc = 1334, kErrPageNoClient = 1565,
};
const char kBlankImage[] = "SysResources\\Graphics\\__sysblank.jpg";
// OnColourChanged writes no engine slot for a colour of this kind.
constexpr int kColourKindShadowTexture = 5;

// An empty resource counts as missing. The results are compared with colour and texture names or
// searched for in them, so an empty string must not get through.
CString LoadText(unsigned id, const char* fallback) {
  CString text;
  if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
  return text;
}

// May be null; the callers test it before use.
COptions* Record() { return GetOperationsServices().GetOptions(); }

// Set while a design render runs: the engine must not be re-entered from inside it.
bool g_rendering = false;

CString Decimal(long value) {
  CString text;
  text.Format("%ld", value);
  return text;
}

}  // namespace

void CTemplateHandler::InternalError(int line) { GetOperationsServices().InternalError(line, kTemplateHandlerSource); }

CTemplateHandler::CTemplateHandler() = default;

// The handler owns the client; deleting null is harmless when no engine was started.
CTemplateHandler::~CTemplateHandler() { delete m_engine; }

BOOL CTemplateHandler::Initialise() {
  COptions* record = Record();
  if (!record) {
    InternalError(kErrInitNoRecord);
    return FALSE;
  }
  record->SetShadowOn(0);
  m_templatePath = kDefaultTemplate;
  return COperationsHandler::Initialise();
}

// A deferred start is only noted here, and the result then speaks for the window alone. The defer
// flag is used up by one activation, so the next one starts the engine at once unless the flag is
// set again. Without deferral the engine is started even if the window failed, and both must
// succeed.
BOOL CTemplateHandler::Activate(CWnd* parent, const RECT& rect) {
  const BOOL shown = COperationsHandler::Activate(parent, rect);
  if (m_deferEngineStart) {
    m_deferEngineStart = false;
    m_engineStartPending = true;
    return shown;
  }
  const BOOL started = StartEngine();
  return shown && started;
}

BOOL CTemplateHandler::StartDeferredEngine() {
  if (!m_engineStartPending) return TRUE;
  // Cleared before the start, not after it: a failed start is not repeated by each later Engine()
  // call, and a call arriving during the start does not begin a second one.
  m_engineStartPending = false;
  return StartEngine();
}

// Gives the client after carrying out a start that is still pending. Null means there is no client
// object; a non-null result does not prove that the engine started, since StartEngine leaves the
// client in place when a later step fails.
CTemplateCOM* CTemplateHandler::Engine() {
  StartDeferredEngine();
  return m_engine;
}

BOOL CTemplateHandler::Deactivate(RECT* rect) {
  if (!rect) {
    InternalError(kErrDeactivateNoRect);
    return FALSE;
  }
  // The window is taken down first, while the client still exists, and only then is the client
  // deleted.
  const BOOL result = COperationsHandler::Deactivate(rect);
  // An engine whose start was put off is started at the next activation, as any other.
  m_engineStartPending = false;
  delete m_engine;
  m_engine = nullptr;
  return result;
}

// Replaces the client, so pointers and references into the old one, such as the list from
// GetSlots, are dead afterwards. If memory runs out m_engine is null. The new client still needs
// CreateEngine before it can load a template.
BOOL CTemplateHandler::MakeEngineClient() {
  delete m_engine;
  m_engine = new (std::nothrow) CTemplateCOM;
  return m_engine != nullptr;
}

// The steps depend on each other: client, engine object, default template, trial render. The first
// failure ends the start, and the message's last argument tells a missing engine object
// ("StyleKit") from a default template that did not load ("StyleOps").
BOOL CTemplateHandler::StartEngine() {
  if (!MakeEngineClient()) return FALSE;
  if (FAILED(m_engine->CreateEngine())) {
    GetOperationsServices().ShowMessage(MessageSeverity::kError, kMsgComponentProblem, "StyleKit");
    return FALSE;
  }
  if (!m_engine->LoadTemplate(GetOperationsServices().GetRootPath() + kDefaultTemplate)) {
    GetOperationsServices().ShowMessage(MessageSeverity::kError, kMsgComponentProblem, "StyleOps");
    return FALSE;
  }
  if (!m_engine->ProbeRender()) return FALSE;
  // Makes the next LoadFile begin with a new client instead of loading over the default template.
  m_freshClient = 1;
  return TRUE;
}

// Tests a file before LoadFile is called for it. FALSE means the user has been told and the
// current design is untouched; an empty path passes, as it does in LoadFile.
BOOL CTemplateHandler::PrepareFile(const CString& path) {
  if (path.IsEmpty()) return TRUE;
  StartDeferredEngine();  // the engine's start comes before a file's, as with the window
  // Loading throws away the engine holding the current design: a template that cannot be read
  // must be found out first, or the user is left with an empty preview and nothing to save.
  bool engineMade = false;
  if (SUCCEEDED(CTemplateCOM::TryLoad(path, &engineMade))) return TRUE;
  // Without an engine object the load itself says what is wrong with the component.
  if (!engineMade) return TRUE;
  CString shown = path;
  shown.Replace("\\", "\\ ");
  GetOperationsServices().ShowMessage(MessageSeverity::kWarning,
                                      DocumentFiles::FileExists(path) ? kMsgTemplateUnreadable : kMsgFileMissing, shown);
  return FALSE;
}

// Loads a template and rebuilds the record from it. With flagB zero the record's present
// background is carried over into the new design; otherwise the background picture is dropped and
// the background becomes white. The early checks return before anything is changed, but once the
// client has been replaced a failure cannot bring the former design back.
BOOL CTemplateHandler::LoadFile(const CString& path, int flagA, int flagB) {
  // The engine's start puts the default template's values into the record: they come first,
  // then the file's, as when the engine started with the window.
  StartDeferredEngine();
  COptions* record = Record();
  if (!record) {
    InternalError(kErrLoadNoRecord);
    return FALSE;
  }
  if (!m_previewWindow) {
    InternalError(kErrLoadNoWindow);
    return FALSE;
  }
  // Closing a document: nothing to load.
  if (path.IsEmpty()) return TRUE;
  // Starting values for a template without animation; they are swapped at the end if the template
  // has several states and the record's version is at least 2.0.
  m_animationFlags[0] = 1;
  m_animationFlags[1] = 0;
  if (!flagB) {
    // Keeps the background colour over the load: ReadColours later rebuilds colour 0 from
    // GetBackgroundColour, so the value must be stored there before the colour list is replaced.
    if (record->IsValidColourIndex(0) && record->GetColourKind(0) == 1 &&
        record->GetColourName(0).Find("Background") >= 0)
      record->SetBackgroundColour(record->GetColourValue(0));
    if (record->HasTextures() && record->GetTextureName(0).Find("Background") >= 0)
      record->SetCurrentTextureString(record->GetTextureFileName(0));
  } else {
    record->SetCurrentTextureString(CString());
    record->SetUserBitmap(0, 0, nullptr);
  }
  // Every running program has its own swatch: the first to exit deletes only its own.
  const CString blank = FileSystem::InstanceFileName(GetOperationsServices().GetRootPath() + kBlankImage);
  // The file is opened only to learn whether it exists. If it does not, the colour is set to the
  // value it already has, so the call matters for what the setter does besides storing the value.
  if (FILE* file = std::fopen(blank, "rb")) std::fclose(file);
  else record->SetTexReplacementColour(record->GetTexReplacementColour());
  record->SetTexReplacementFlag(0);
  record->SetHaveLoadedContoneBitmap(0);
  record->SetModified();

  // StartEngine and every successful load set m_freshClient to 1, so a load that follows either of
  // them gets a new client and inherits no slots from the previous template.
  if (m_freshClient == 1 || !m_engine) {
    if (!MakeEngineClient()) {
      InternalError(kErrNoClient);
      return FALSE;
    }
    if (FAILED(m_engine->CreateEngine())) return FALSE;
  }
  m_templateLoaded = 1;
  // These defaults must be set before LoadTemplate, because loading writes what the template
  // offers into the same record. Clearing the bitmap capability afterwards would wipe out what the
  // load had just found.
  if (flagB) record->SetTextAspectRatio(100, 0);
  record->SetTextPosition(-1, 0);
  record->SetTextPosRange(1, 0);
  record->SetTextNudgeX(0, 0);
  record->SetTextNudgeY(0, 0);
  record->SetCapabilityFlag(kCapabilityBitmap, 0);
  record->SetHasPositionFlag(0);

  const bool loaded = m_engine->LoadTemplate(path);
  // A failed load leaves a record that claims no template, bitmap or text and holds one texture
  // without a file. With m_templateLoaded at 0, RenderDesign paints white instead of calling the
  // engine. m_templatePath keeps the last path that did load.
  if (!loaded) {
    m_templateLoaded = 0;
    record->SetCapabilityFlag(kCapabilityTemplateLoaded, 0);
    record->SetCapabilityFlag(kCapabilityBitmap, 0);
    record->SetCapabilityFlag(kCapabilityText, 0);
    record->SetShadowOn(0);
    record->SetTextureCount(1);
    record->SetTextureFileName(0, CString());
    m_textureFileText.Empty();
    GetOperationsServices().ShowError(kMsgTemplateNotProcessed);
    return FALSE;
  }
  record->SetCapabilityFlag(kCapabilityTemplateProperties, 1);
  if (flagB) {
    record->SetShadowOn(0);
    if (m_engine->GetSlotCount() == 0) {
      record->SetCapabilityFlag(kCapabilityTemplateProperties, 0);
      m_textureFileText.Empty();
    }
  }
  record->SetCapabilityFlag(kCapabilityTemplateLoaded, 1);
  m_previewWindow->SetRenderEnabled(1);
  m_freshClient = 1;
  m_templatePath = path;
  record->SetScaleFromWidth(static_cast<int>(m_engine->GetPageWidth()));
  record->SetScaleFromHeight(static_cast<int>(m_engine->GetPageHeight()));
  // Has to come before ReadColours and ReadTextures, which take colour 0 and texture 0 from the
  // record's background.
  if (flagB) {
    record->SetUserBitmap(0, 0, nullptr);
    record->SetBackgroundColour(0xFFFFFF);
  }
  record->SetTemplateFillType(record->GetHaveLoadedContoneBitmap() == 1 ? "Bitmap" : "Flat");
  // Reading comes first, writing second: the change handlers below loop over the counts and values
  // that these three calls put into the record.
  ReadColours(flagB);
  ReadTextures(record, flagB);
  ReadStories(*record);
  record->SetBold(0, 0);
  record->SetItalic(0, 0);
  // Mask 1 sends every font property of every story, and story -1 in the next call sends all
  // texts. The zero in the colour and texture calls limits them to the current entry, which is the
  // first one after the background if the template has any.
  OnFontChanged(record, 0, 1, 0);
  OnTextChanged(record, 0, -1);
  OnColourChanged(record, 0, 0);
  OnTextureChanged(record, 0, 0);
  ReadConstraints(*record);
  record->SetKiqPath(path);
  // Animation starts only when there is more than one state to step through.
  if (record->GetStateCount() > 1 && record->GetVersion() >= 2.0) {
    m_animationFlags[0] = 0;
    m_animationFlags[1] = 1;
    m_previewWindow->StartStateTimer(0);
  }
  return flagA ? (loaded ? TRUE : FALSE) : TRUE;
}

// Copies the text objects into the record, one story each. Without the text capability the count
// becomes 0, but story 0 is still reset, so that no text or font of the former template stays
// behind in it.
void CTemplateHandler::ReadStories(COptions& record) {
  if (record.GetCapabilityFlag(kCapabilityText)) {
    const int count = m_engine->GetTextObjectCount();
    record.SetStoryCount(static_cast<unsigned>(count));
    // Declared outside the loop so that values carry over from story to story; a first story
    // without any position tokens gets position -1, range 1 and no nudge.
    int position = -1, range = 1, nudgeX = 0, nudgeY = 0;
    for (int i = 0; i < count; ++i) {
      record.SetTemplateStoryText(m_engine->GetTextString(i), i);
      record.SetFont(m_engine->GetTextFont(i), i);
      record.SetFontSizeOriginal(m_engine->GetTextSize(i), i);
      record.SetFontSizeValue(100, i);
      record.SetTextAspectRatio(static_cast<unsigned>(m_engine->GetTextAspect(i)), i);
      record.SetBold(0, i);
      record.SetItalic(0, i);
      // A story whose position text lacks a token keeps the previous story's value.
      m_engine->GetTextPosition(i, &position, &range, &nudgeX, &nudgeY);
      record.SetTextPosition(position, i);
      record.SetTextPosRange(range, i);
      record.SetTextNudgeX(nudgeX, i);
      record.SetTextNudgeY(nudgeY, i);
      record.SetLetterSpace(m_engine->GetTextTracking(i), i);
      record.SetLineSpace(100, i);
    }
    return;
  }
  record.SetStoryCount(0);
  record.SetStoryText(CString(), 0);
  record.SetFont(CString(), 0);
  record.SetFontSizeOriginal(0, 0);
  record.SetFontSizeValue(100, 0);
  record.SetTextAspectRatio(100, 0);
  record.SetBold(0, 0);
  record.SetItalic(0, 0);
  record.SetTextPosRange(1, 0);
  record.SetTextNudgeX(0, 0);
  record.SetTextNudgeY(0, 0);
  record.SetLetterSpace(0, 0);
  record.SetLineSpace(100, 0);
}

// Takes over the template's size constraints. Each starts with its height in force and a
// constrained width of 0. Index -1 holds the overall values and gets the height of the last
// constraint that could be read: heights 300 and 450 leave 450 there, and no constraints leave 0.
void CTemplateHandler::ReadConstraints(COptions& record) {
  const int count = m_engine->GetConstraintCount();
  record.SetStateConstraintCount(count);
  double lastHeight = 0;
  for (int i = 0; i < count; ++i) {
    double h = 0, w = 0;
    // An unreadable constraint is skipped, and its entry in the record is not written here.
    if (!m_engine->GetConstraint(i, &h, &w)) continue;
    record.SetTemplateConstraintWidth(w, i);
    record.SetTemplateConstraintHeight(h, i);
    record.SetConstrainedWidth(0, i);
    record.SetConstrainedHeight(h, i);
    record.SetLastSetConstrainedWidth(0, i);
    record.SetLastSetConstrainedHeight(h, i);
    lastHeight = h;
  }
  record.SetConstrainedWidth(0, -1);
  record.SetConstrainedHeight(lastHeight, -1);
  record.SetTemplateConstraintWidth(0, -1);
  record.SetTemplateConstraintHeight(lastHeight, -1);
  record.SetLastSetConstrainedWidth(0, -1);
  record.SetLastSetConstrainedHeight(lastHeight, -1);
  // Sends the overall width, just set to 0, so the engine does not keep an older constraint.
  OnConstraintChanged(&record, 0);
}

// Rebuilds the colour list: entry 0 is the background, which comes from the record, and entries 1
// to n are the template's colour slots in slot order.
BOOL CTemplateHandler::ReadColours(int) {
  COptions* record = Record();
  if (!record) {
    InternalError(kErrColoursNoRecord);
    return FALSE;
  }
  if (!Engine()) {
    InternalError(kErrColoursNoClient);
    return FALSE;
  }
  const int n = m_engine->GetColourSlotCount();
  const COLORREF background = record->GetBackgroundColour();
  record->SetColourCount(static_cast<unsigned>(n + 1), true);
  const CString backgroundName = LoadText(kStrBackground, "Background");
  record->SetColourProperty(0, background, backgroundName, backgroundName, 0, 1, CString());
  int k = 1;
  const auto& slots = m_engine->GetSlots();
  // The limit on k keeps the writes inside the n + 1 entries made above, even if more slots of
  // type 5 turn up than the mapper counted.
  for (std::size_t i = 0; i < slots.size() && k <= n; ++i) {
    const CTemplateSlotInfo* slot = slots[i].get();
    if (!slot || slot->type != 5) continue;
    COLORREF value = 0;
    ParseColour(slot->value, value);
    CString question = StripColourSuffix(slot->tag);
    int shown = 1;
    // Such a slot gets a made-up question and is not shown. Mid(9) cuts off the nine letters of
    // "BMPColour", so the tag BMPColour2 gives "Colour 2".
    if (slot->tag.Find("BMPColour") >= 0 && slot->key.Find("BMPColour") >= 0) {
      question = "Colour " + slot->tag.Mid(9);
      shown = 0;
    }
    // The slot's index is stored, not the colour's number, because other slots lie in between:
    // with slot types 5, 2, 5, colour 1 belongs to slot 0 and colour 2 to slot 2.
    record->SetColourProperty(k, value, slot->key, question, static_cast<int>(i), shown, slot->name);
    ++k;
  }
  record->SetCurrentColourIndex(n > 0 ? 1 : 0);
  record->SetSimpleColourIndexMax(static_cast<unsigned>(n));
  return TRUE;
}

// Rebuilds the texture list. The bitmap counter includes the background as texture 0, so a counter
// of 3 means textures 1 and 2 come from the template. OnTextureChanged picks the engine slot by
// the names given here, so the two must be changed together.
BOOL CTemplateHandler::ReadTextures(COptions* document, int) {
  if (!Engine()) {
    InternalError(kErrTexturesNoClient);
    return FALSE;
  }
  if (!document) {
    InternalError(kErrTexturesNoDoc);
    return FALSE;
  }
  const int b = m_engine->GetBitmapCounter();
  // A picture design whose template takes no bitmap keeps its background entry as it is; the code
  // below would overwrite it.
  if (b == 1 && document->GetGraphicType() == kGraphicPicture && !document->GetCapabilityFlag(kCapabilityBitmap)) {
    document->SetTextureCount(1);
    document->SetModified();
    return TRUE;
  }
  document->SetTextureCount(static_cast<unsigned>(b));
  document->SetCurrentTextureIndex(0);
  const int kinds = m_engine->GetBitmapKinds();
  CString name, question;
  for (int k = b - 1; k >= 1; --k) {
    // The tests are not exclusive, and the last match wins. Kinds 5 (1 and 4) with a counter of 3
    // gives "Texture 2" and "Texture 1", not "Text".
    if (kinds & 1) name = question = "Text";
    if (kinds & 2) name = question = "Foreground";
    if (kinds & 4) {
      name.Format("Texture %d", k);
      question = m_engine->FindUserBitmapSlot(k);
    }
    document->SetTextureProperty(k, CString(), name, question, k, "Bitmap", kDefaultMatrix);
  }
  if (b > 1) document->SetCurrentTextureIndex(1);
  m_textureFileText.Empty();
  m_backgroundImageName.Empty();
  // Fetched before the user bitmap is cleared, so the lines below work with the file the record
  // held until now.
  const CString r = document->GetBackgroundImageFile();
  document->SetUserBitmap(0, 0, nullptr);
  const CString background = LoadText(kStrBackground, "Background");
  if (r.IsEmpty()) {
    document->SetCurrentTextureString(CString());
    document->SetTextureProperty(0, CString(), background, background, 0, "Flat", kDefaultMatrix);
  } else {
    if (r == "\\") document->SetCurrentTextureString(CString());
    document->SetTextureProperty(0, r, background, background, 0, "Bitmap", kDefaultMatrix);
  }
  // The pixels are thrown away; only what SetBackgroundImage does besides filling the buffer
  // counts. The buffer must match the 5 by 5 size passed with it.
  DWORD scratch[5 * 5];
  SetBackgroundImage(r, 5, 5, scratch, r.IsEmpty() ? 0 : 1);
  return TRUE;
}

// Sends one story's text, or all of them when the story number is out of range, as with the -1
// that LoadFile passes.
BOOL CTemplateHandler::OnTextChanged(COptions* document, int, int story) {
  if (!Engine()) {
    InternalError(kErrTextNoClient);
    return FALSE;
  }
  if (!m_previewWindow) {
    InternalError(kErrTextNoWindow);
    return FALSE;
  }
  if (!document) return FALSE;
  const int count = static_cast<int>(document->GetStoryCount());
  // Spacing and text travel in one value, so a change of line spacing alone also has to send the
  // text again.
  auto write = [&](int s) { m_engine->SetTextString(document->GetLineSpace(s), document->GetStoryText(s), s); };
  if (story >= 0 && story < count) write(story);
  else
    for (int s = 0; s < count; ++s) write(s);
  document->SetClipRenderOnce(1);
  return TRUE;
}

// Sends the properties chosen by mask for one story: 2 is font, bold and italic, 4 size, 8 aspect,
// 0x40 position, 0x80 tracking, 0x100 text with line spacing. A mask of 0x42 therefore sends font,
// bold, italic and position. Mask 1, or a story number out of range, sends everything for all
// stories.
BOOL CTemplateHandler::OnFontChanged(COptions* document, int, DWORD mask, int story) {
  if (!Engine()) {
    InternalError(kErrFontNoClient);
    return FALSE;
  }
  if (!m_previewWindow) {
    InternalError(kErrFontNoWindow);
    return FALSE;
  }
  if (!document) return FALSE;
  const int count = static_cast<int>(document->GetStoryCount());
  auto position = [&](int s) {
    CString text;
    // The engine takes nudge and position as one text: nudges 3 and -2 at position 4 give "nudge
    // 3,-2 : pos 4". Changing one of them means sending all three.
    text.Format("nudge %d,%d : pos %d", document->GetTextNudgeX(s), document->GetTextNudgeY(s),
                document->GetTextPosition(s));
    return text;
  };
  if (mask != 1 && story >= 0 && story < count) {
    const int s = story;
    if (mask & 2) {
      m_engine->SetTextFont(document->GetFont(s), s);
      m_engine->SetTextBold(static_cast<unsigned>(document->GetBold(s)), s);
      m_engine->SetTextItalic(static_cast<unsigned>(document->GetItalic(s)), s);
    }
    if (mask & 4) m_engine->SetTextSize(static_cast<unsigned>(ClampToInt(document->GetFontSizeOriginal(s))), s);
    if (mask & 8) m_engine->SetTextAspect(document->GetTextAspectRatio(s), s);
    if (mask & 0x40) m_engine->SetTextPosition(position(s), s);
    if (mask & 0x80) m_engine->SetTextTracking(document->GetLetterSpace(s), s);
    if (mask & 0x100) m_engine->SetTextString(document->GetLineSpace(s), document->GetStoryText(s), s);
  } else {
    for (int s = 0; s < count; ++s) {
      m_engine->SetTextFont(document->GetFont(s), s);
      m_engine->SetTextSize(static_cast<unsigned>(ClampToInt(document->GetFontSizeOriginal(s))), s);
      m_engine->SetTextAspect(document->GetTextAspectRatio(s), s);
      m_engine->SetTextBold(static_cast<unsigned>(document->GetBold(s)), s);
      m_engine->SetTextItalic(static_cast<unsigned>(document->GetItalic(s)), s);
      m_engine->SetTextTracking(document->GetLetterSpace(s), s);
      m_engine->SetTextString(document->GetLineSpace(s), document->GetStoryText(s), s);
      m_engine->SetTextPosition(position(s), s);
    }
  }
  document->SetClipRenderOnce(1);
  return TRUE;
}

// Passes on the current colour when mask is 0, otherwise every colour. Where a colour goes depends
// on its entry: the shadow colour stays in the record, the background of a design that is not a
// picture also stays there, and the rest go to engine slots.
BOOL CTemplateHandler::OnColourChanged(COptions* document, int, DWORD mask) {
  if (!m_previewWindow) {
    InternalError(kErrColourNoWindow);
    return FALSE;
  }
  if (!Engine()) {
    InternalError(kErrColourNoClient);
    return FALSE;
  }
  if (!document || document->GetColourCount() == 0) return FALSE;
  std::vector<int> indices;
  if (mask) {
    for (unsigned i = 0; i < document->GetColourCount(); ++i) indices.push_back(static_cast<int>(i));
  } else {
    indices.push_back(static_cast<int>(document->GetCurrentColourIndex()));
  }
  const CString shadowQuestion = LoadText(kStrShadow, "Shadow");
  const bool picture = document->GetGraphicType() == kGraphicPicture;
  for (int i : indices) {
    if (!document->IsValidColourIndex(i)) {
      InternalError(kErrBadColour);
      return FALSE;
    }
    if (i > 0 || picture) {
      // The shadow is recognised by its question, so the comparison uses the same loaded text,
      // which may be translated.
      if (document->GetColourQuestion(i) == shadowQuestion) {
        document->SetShadowColour(document->GetColourValue(i));
      } else if (document->GetColourKind(i) != kColourKindShadowTexture) {
        // Colour 0 of a picture is the picture's own colour: it goes to the template's first
        // colour slot (none: nothing to write), never blindly to whatever slot 0 is.
        const int slot = i > 0 ? document->GetColourKiqIndex(i) : FirstColourSlot();
        if (slot >= 0) m_engine->SetSlotValueAt(slot, FormatColour(document->GetColourValue(i)));
      }
    } else if (mask == 0) {
      // The plain background colour is taken over only while texture 0 names no file; otherwise
      // the background picture keeps precedence. Clearing m_handlerInt1 makes the next render go
      // without a picture.
      if (document->GetTextureFileName(0).IsEmpty()) {
        m_handlerInt1 = 0;
        document->SetUserBitmap(0, 0, nullptr);
        document->SetBackgroundColour(document->GetColourValue(0));
      }
    }
  }
  document->SetClipRenderOnce(1);
  return TRUE;
}

// Gives the index of the first slot of type 5, or -1 if there is none. The client must exist;
// OnColourChanged has checked that before calling.
int CTemplateHandler::FirstColourSlot() const {
  const auto& slots = m_engine->GetSlots();
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i] && slots[i]->type == 5) return static_cast<int>(i);
  return -1;
}

BOOL CTemplateHandler::OnShadowChanged(COptions* document, int) {
  if (!Engine()) {
    InternalError(kErrShadowNoClient);
    return FALSE;
  }
  COptions* current = Record();
  if (!current || !document) {
    InternalError(kErrShadowNoRecord);
    return FALSE;
  }
  // The record in use already holds these values; only a different one has to be copied.
  if (current == document) return TRUE;
  int x = 0, y = 0;
  document->GetShadowOffset(x, y);
  current->SetShadowOffset(x, y);
  current->SetShadowColour(document->GetShadowColour());
  current->SetShadowOn(document->IsShadowShown() ? 1 : 0);
  current->SetShadowType(document->GetShadowType());
  // Rounds to a whole number by adding a half and cutting off the fraction: 2.4 becomes 2 and 2.5
  // becomes 3.
  current->SetShadowBlurriness(static_cast<double>(static_cast<long>(document->GetShadowBlurriness() + 0.5)));
  current->SetShadowDarkness(document->GetShadowDarkness());
  current->SetShadowScale(document->GetShadowScale());
  current->SetShadowTilt(document->GetShadowTilt());
  return TRUE;
}

// Passes on the current texture when which is 0, otherwise all of them, and then sets the
// background picture anew from texture 0 in either case. An invalid index is skipped, not treated
// as an error.
BOOL CTemplateHandler::OnTextureChanged(COptions* document, int, int which) {
  if (!document || !document->HasTextures()) return FALSE;
  if (!Engine()) {
    InternalError(kErrTextureNoClient);
    return FALSE;
  }
  std::vector<int> indices;
  if (which) {
    for (unsigned i = 0; i < document->GetNumberOfTextures(); ++i) indices.push_back(static_cast<int>(i));
  } else {
    indices.push_back(static_cast<int>(document->GetCurrentTextureIndex()));
  }
  const CString background = LoadText(kStrBackground, "Background");
  const CString root = GetOperationsServices().GetRootPath();
  for (int i : indices) {
    if (!document->IsValidTextureIndex(i)) continue;
    // Texture 0 is the background and has no fill type slot; the numbered ones send fill type and
    // matrix joined in one value.
    if (i > 0) {
      CString key;
      key.Format("FILLTYPE%d", i);
      m_engine->SetSlotValue(key, document->GetTextureFillType(i) + document->GetTextureMatrix(i));
      UpdateTextureColours(document, i, document->GetTextureFillType(i));
    }
    CString file = document->GetTextureFileName(i);
    // "None" and a lone backslash both stand for no picture. The name must be emptied before the
    // path is made absolute, so that an empty value reaches the slot and not a path built from the
    // root folder.
    if (file.CompareNoCase("None") == 0 || file.CompareNoCase("\\") == 0) file.Empty();
    if (!file.IsEmpty()) file = DocumentFiles::MakeAbsolutePath(file, root);
    const CString name = document->GetTextureName(i);
    // The name decides the slot, and a name that matches none of the tests sends no picture. Only
    // the last test uses the index: "Texture 2" at index 2 goes to USERBITMAP2.
    if (name.CompareNoCase(background) == 0) {
      m_engine->SetSlotValue("BACKGROUNDBITMAP", file);
      m_handlerInt1 = file.IsEmpty() ? 0 : 1;
      document->SetTextureFillType(i, file.IsEmpty() ? "Flat" : "Bitmap");
    } else if (name.CompareNoCase("FOREGROUND") == 0) {
      m_engine->SetSlotValue("FOREGROUNDBITMAP", file);
    } else if (name.CompareNoCase("TEXT") == 0) {
      m_engine->SetSlotValue("TEXTBITMAP", file);
    } else if (name.Find("Texture") >= 0) {
      CString key;
      key.Format("USERBITMAP%d", i);
      m_engine->SetSlotValue(key, file);
    }
  }
  CString first = document->GetTextureFileName(0);
  CString lower = first;
  lower.MakeLower();
  // Searched in the lower-case copy, so PHOTO.JPG counts as well. A name with none of the three
  // extensions, such as photo.bmp, gives no background picture here and turns m_handlerInt1 off
  // again.
  if (lower.Find(".jpg") < 0 && lower.Find(".gif") < 0 && lower.Find(".png") < 0) {
    first.Empty();
    m_handlerInt1 = 0;
  }
  DWORD scratch[10 * 10];
  SetBackgroundImage(first, 10, 10, scratch, m_handlerInt1);
  document->SetClipRenderOnce(1);
  return TRUE;
}

// Adjusts which of a texture's two colours the user sees, and their questions, to its fill type.
// Colours are matched by name, in the English or the loaded wording. It changes only the record;
// no engine slot is written.
void CTemplateHandler::UpdateTextureColours(COptions* document, int texture, const CString& fillType) {
  if (!document) {
    InternalError(kErrTextureColoursNoDoc);
    return;
  }
  const CString plain = LoadText(kStrPlain, " (Plain)");
  const CString colourA = LoadText(kStrColourA, "ColourA"), colourB = LoadText(kStrColourB, "ColourB");
  const CString colour1 = LoadText(kStrColour1OfTexture, "Color 1 of Texture");
  const CString colour2 = LoadText(kStrColour2OfTexture, "Color 2 of Texture");
  const CString number = Decimal(texture);
  for (unsigned j = 1; j < document->GetColourCount(); ++j) {
    const int index = static_cast<int>(j);
    if (!document->IsValidColourIndex(index)) {
      InternalError(kErrTextureColourIndex);
      return;
    }
    CString question = document->GetColourQuestion(index);
    // An earlier suffix is removed first, or repeated calls would pile it up: "Sky (Plain)"
    // becomes "Sky" and gets the suffix back once if the fill is still flat. Searching from
    // position 1 keeps a question from being cut down to nothing.
    const int cut = question.Find(plain, 1);
    if (cut >= 1) {
      question = question.Left(cut);
      document->SetColourQuestion(index, question);
    }
    const CString name = document->GetColourName(index);
    const bool second = name.Find(colourB) >= 0 || name.Find(colour2) >= 0;
    const bool belongs = (name.Find(colourA) >= 0 || second || name.Find(colour1) >= 0) && name.Find(number) >= 0;
    if (!belongs) continue;
    // A bitmap needs neither colour, a flat fill only the first, and a contone bitmap both. Any
    // other fill type leaves the visibility as it was.
    if (fillType.CompareNoCase("Bitmap") == 0) {
      document->SetColourNameShown(index, false);
    } else if (fillType.CompareNoCase("Flat") == 0) {
      if (second) {
        document->SetColourNameShown(index, false);
      } else {
        document->SetColourNameShown(index, true);
        document->SetColourQuestion(index, question + plain);
      }
    } else if (fillType.CompareNoCase("ContoneBitmap") == 0) {
      document->SetColourNameShown(index, true);
    }
  }
}

BOOL CTemplateHandler::OnConstraintChanged(COptions* document, int) {
  if (!document || !Engine()) return FALSE;
  double width = document->GetConstrainedWidth(-1);
  // Small widths are raised to 3, so 2.4 is sent as 3 units of kStyleKitUnitsPerPixel. Zero is not
  // raised and goes out as "0".
  if (width > 0 && width < 3) width = 3;
  CString value;
  value.Format("%u", static_cast<unsigned>(width * kStyleKitUnitsPerPixel));
  m_engine->SetSlotValue("CONSTRAINED", value);
  document->SetClipRenderOnce(1);
  return TRUE;
}

BOOL CTemplateHandler::OnBevelChanged(COptions* document, int) {
  if (!document || !Engine()) return FALSE;
  m_engine->SetSlotValue("BEVELLIGHTANGLE", Decimal(document->GetBevelLightAngle()));
  m_engine->SetSlotValue("BEVELTYPE", Decimal(document->GetBevelType()));
  m_engine->SetSlotValue("BEVELCONTRAST", Decimal(document->GetBevelContrast()));
  m_engine->SetSlotValue("BEVELINDENT", Decimal(document->GetBevelIndent()));
  document->SetClipRenderOnce(1);
  return TRUE;
}

int CTemplateHandler::SelectState(int state) {
  if (!Engine()) {
    InternalError(kErrStateNoClient);
    return FALSE;
  }
  return m_engine->SelectState(state);
}

// Draws the design into pixels, width by height. Without a loaded template it paints white;
// otherwise the background and the engine's drawing go into the same buffer, in an order that
// depends on the graphic type.
BOOL CTemplateHandler::RenderDesign(int width, int height, DWORD* pixels, int, HDC, int) {
  // A render asked for from inside a render (a paint or a timer during the engine call) has
  // nothing to show yet: it fails rather than pass off an untouched buffer as the design.
  if (g_rendering) return FALSE;
  // Clears the flag on every way out, early returns included. It is created after the test above,
  // so a refused inner render does not clear the flag of the outer one.
  struct Guard {
    Guard() { g_rendering = true; }
    ~Guard() { g_rendering = false; }
  } guard;
  if (!GetOperationsServices().GetOperationsManager()) {
    InternalError(kErrRenderNoManager);
    return FALSE;
  }
  if (!Engine()) {
    InternalError(kErrRenderNoClient);
    return FALSE;
  }
  COptions* record = Record();
  if (!record) {
    InternalError(kErrRenderNoRecord);
    return FALSE;
  }
  if (record->GetTexReplacementFlag()) record->SetTexReplacementColour(record->GetTexReplacementColour());
  if (!m_templateLoaded) {
    // Nothing to draw: the design shows clear (the caller's buffer is not filled beforehand).
    if (pixels && width > 0 && height > 0)
      std::fill_n(pixels, static_cast<std::size_t>(width) * height, static_cast<DWORD>(0xFFFFFFFFu));
    return SetBackgroundImage(CString(), width, height, pixels, 0);
  }
  const int interactive = record->GetInteractiveRender();
  // For a picture the engine draws first and SetBackgroundImage then works on the finished pixels;
  // for other designs the background goes in first and the engine draws after it. Swapping either
  // order changes the result.
  if (record->GetGraphicType() == kGraphicPicture) {
    if (!m_engine->RenderBitmap(width, height, m_renderExtra, 1, pixels, interactive)) return FALSE;
    return SetBackgroundImage("KIQ_BACKGROUND", width, height, pixels, 1);
  }
  const CString texture = record->HasTextures() ? record->GetTextureFileName(0) : CString();
  SetBackgroundImage(texture, width, height, pixels, m_handlerInt1);
  if (m_engine->RenderBitmap(width, height, m_renderExtra, 1, pixels, interactive)) return TRUE;
  // A failed render leaves the user's texture choices alone: a missing or broken picture file
  // is not a reason to forget what the user picked. Only the background picture is dropped
  // from this render's composition.
  m_handlerInt1 = 0;
  return FALSE;
}

// Adds to the caller's list without emptying it; the extension has no leading dot.
BOOL CTemplateHandler::GetFileExtensions(std::vector<CString>* extensions) {
  if (!extensions) return FALSE;
  extensions->push_back("kiq");
  return TRUE;
}

BOOL CTemplateHandler::GetPageRect(RECT* rect) {
  if (!Engine()) {
    InternalError(kErrPageNoClient);
    return FALSE;
  }
  double height = 0, width = 0;
  m_engine->GetPageSizeInches(&height, &width);
  // The casts cut off fractions: a page 8.5 wide and 11 high gives a right edge of 8 and a bottom
  // of 11. A null rect is accepted, and the call then only tells whether a client exists.
  if (rect) *rect = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  return TRUE;
}

CTemplateWnd* CTemplateHandler::CreateWindow(CWnd* parent, const RECT& rect) {
  return CTemplateWnd::CreateFor(this, parent, rect);
}

#endif  // _WIN32
