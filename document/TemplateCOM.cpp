/*
 * Wraps a StyleKit engine object: it loads a template, mirrors the template's slots as records,
 * writes changed values back and renders pages into a caller's pixel buffer. LoadTemplate needs
 * CreateEngine to have run first; it then opens the slot enumerator, fills the slot list, maps
 * each slot into a record, and reads the page size and states. A record and its engine slot share
 * one index, which is how a match found in the records becomes a write to the engine. Sizes, flags
 * and state delays also go into the shared COptions record, and most engine calls pass through
 * Guarded, which turns an exception into an HRESULT. Close unloads the template but keeps the
 * engine.
 */
#include "document/TemplateCOM.h"

#ifdef _WIN32

#include <climits>
#include <cstring>
#include <new>

#include "document/EngineCallGuard.h"
#include "document/OperationsServices.h"
#include "document/Options.h"
#include "document/TemplateValues.h"

using namespace TemplateValues;

namespace {

const char kTemplateCOMSource[] = "TemplateCOM";

enum : unsigned {
  kMsgComponentProblem = 32818,  // "There is a problem with %s.DLL. ..."
  kMsgNoProperties = 32821,
  kMsgFileMissing = 32828,
  kMsgRenderFault = 32922,
  kStrTexture = 33066,
};

// Internal error lines.
enum : int {
  kErrSizeNoRecord = 196, kErrZeroPage = 225, kErrNoSlotList = 264, kErrReadNoRecord = 423,
  kErrNoSlotRecord = 462, kErrClipViewport = 872, kErrNoSlotListForWrite = 1085,
  kErrSetValueFailed = 1087, kErrNoEnumerator = 1369, kErrSlotArray = 1376,
  kErrProbeNoEngine = 1485, kErrProbeNoBuffer = 1488, kErrEngineFault = 1490, kErrEngineHardwareFault = 1491,
};

constexpr double kUnits = kStyleKitUnitsPerPixel;
// This equals 67,108,864 pixels, so 8192 by 8192 is just accepted by RenderBitmap, and at four
// bytes a pixel that is a 256 MB buffer.
constexpr int kMaxRenderPixels = 64 * 1024 * 1024;  // far beyond any preview or export

CTemplateCOM::EngineFactory g_engineFactory = nullptr;

// BSTR <-> 8-bit text in the system code page.
BSTR ToBstr(const CString& text) {
  // The length is passed explicitly, so the count has no terminator in it; SysAllocStringLen adds
  // its own. Empty text gives length 0 and therefore an allocated empty BSTR, while a null result
  // means that memory ran out. The caller frees the result.
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), nullptr, 0);
  BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (result && length > 0)
    ::MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), result, length);
  return result;
}

CString FromBstr(BSTR text) {
  if (!text) return CString();
  // SysStringLen reads the stored length instead of looking for a terminator, so text with
  // embedded nulls is converted whole.
  const int length = static_cast<int>(::SysStringLen(text));
  const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  CString result;
  if (bytes > 0) {
    char* buffer = result.GetBufferSetLength(bytes);
    ::WideCharToMultiByte(CP_ACP, 0, text, length, buffer, bytes, nullptr, nullptr);
    result.ReleaseBuffer(bytes);
  }
  return result;
}

// Takes a BSTR out-parameter's text and frees it.
CString TakeBstr(BSTR& text) {
  // Clearing the pointer after the free makes a second call on the same variable harmless: it
  // returns empty text and frees nothing.
  CString result = FromBstr(text);
  if (text) ::SysFreeString(text);
  text = nullptr;
  return result;
}

// The fallback also replaces a resource that loads but is empty, so the result is blank only if
// the fallback is.
CString LoadText(unsigned id, const char* fallback) {
  CString text;
  if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
  return text;
}

// Runs an engine call under the guard; an exception gives E_UNEXPECTED and sets faulted. Every
// call's failure of that kind is recorded as an internal error and told to the user (the render
// calls with their own message, through faulted; the others here, once for a run of failures so
// that releasing a broken engine's objects does not bring one box per object).
bool g_faultShown = false;

template <typename Call>
HRESULT Guarded(Call call, bool* faulted = nullptr) {
  HRESULT result = E_UNEXPECTED;
  const bool ok = CallGuarded([&] { result = call(); });
  // A call that merely returns a failure code still counts as completed and re-arms the message
  // box. Three faults in a row without a faulted pointer bring one box; after a completed call,
  // the next such fault brings another.
  if (ok) {
    g_faultShown = false;
    return result;
  }
  GetOperationsServices().InternalError(kErrEngineFault, kTemplateCOMSource);
  if (faulted) {
    *faulted = true;
  } else if (!g_faultShown) {
    g_faultShown = true;
    GetOperationsServices().ShowMessage(MessageSeverity::kError, kMsgComponentProblem, "StyleKit");
  }
  return E_UNEXPECTED;
}

// A hardware fault inside the engine is not survived; it is at least in the internal error
// record before the program ends.
void RecordEngineFault(unsigned long) { GetOperationsServices().InternalError(kErrEngineHardwareFault, kTemplateCOMSource); }

COptions* Record() { return GetOperationsServices().GetOptions(); }

// The page size measured goes to the caller and becomes the record's base size (to be rendered
// clipped once where a clip viewport gave it); false without a record.
template <class Size>
bool HandOverPageSize(COptions* record, Size w, Size h, Size* width, Size* height, bool clipped) {
  // The caller's values are written before the record is checked, so a caller without a record
  // still receives the size even though the result is false. Either pointer may be null.
  if (width) *width = w;
  if (height) *height = h;
  if (!record) return false;
  record->SetBaseSize(w, h, 0);
  record->SetClipRenderOnce(clipped ? 1 : 0);
  return true;
}

void Message(MessageSeverity severity, unsigned id, const CString& argument) {
  GetOperationsServices().ShowMessage(severity, id, argument);
}

}  // namespace

// The position in this table is the entry number that TextValue and SetTextProperty index with, so
// the order must stay in step with the kText constants.
const char* const CTemplateCOM::kTextKeys[kTextKeyCount] = {
    "TEXTSTRING", "TEXTFONT", "TEXTSIZE", "TEXTASPECT",
    "TEXTBOLD", "TEXTITALIC", "TEXTPOSITION", "TEXTTRACKING"};

// The factory is shared by all CTemplateCOM objects in the process and stays in force until
// replaced; passing null goes back to the registered component.
void CTemplateCOM::SetEngineFactory(EngineFactory factory) { g_engineFactory = factory; }

// ---------------------------------------------------------------------------------------------
// Slot list

CTemplateSlotList::~CTemplateSlotList() {
  // Each non-null pointer here owns the reference that QueryInterface gave in Fill, so it is
  // released exactly once. Entries are null where that query failed.
  for (IStyleKitSlot* slot : m_slots)
    if (slot) Guarded([slot] { slot->Release(); return S_OK; });
}

// Fetches all the slots with one Next call and exchanges each returned object for its slot
// interface. Success means that there are exactly count usable slots; a count of zero or less
// succeeds with an empty list.
HRESULT CTemplateSlotList::Fill(IStyleKitSlotEnum* enumerator, int count) {
  if (!enumerator) {
    GetOperationsServices().InternalError(kErrNoEnumerator, kTemplateCOMSource);
    return E_POINTER;
  }
  if (count <= 0) return S_OK;
  // Both arrays get their full size before the engine hands out any reference, so running out of
  // memory here cannot strand an object that needs releasing.
  std::vector<IUnknown*> fetchedObjects;
  try {
    fetchedObjects.assign(static_cast<std::size_t>(count), nullptr);
    m_slots.assign(static_cast<std::size_t>(count), nullptr);
  } catch (...) {
    GetOperationsServices().InternalError(kErrSlotArray, kTemplateCOMSource);
    return E_OUTOFMEMORY;
  }
  ULONG fetched = 0;
  m_result = Guarded([&] {
    return enumerator->Next(static_cast<ULONG>(count), fetchedObjects.data(), &fetched);
  });
  // The reported number is capped at count because the loop below uses it to index arrays of that
  // length. If 5 were asked for and 7 reported, only 5 entries would be looked at.
  m_fetched = static_cast<int>(fetched > static_cast<ULONG>(count) ? count : fetched);
  // Only a complete answer is used: a short one would leave slots the count promises unread.
  const bool complete = m_result == S_OK && m_fetched == count;
  // Every object received is released here, whether the answer was complete or short. For a
  // complete answer the slot pointer from QueryInterface has its own reference and outlives the
  // release.
  for (int i = 0; i < m_fetched; ++i) {
    IUnknown* object = fetchedObjects[i];
    if (!object) continue;
    if (complete) {
      IStyleKitSlot* slot = nullptr;
      Guarded([&] { return object->QueryInterface(IID_IStyleKitSlot, reinterpret_cast<void**>(&slot)); });
      m_slots[i] = slot;
    }
    Guarded([object] { object->Release(); return S_OK; });
  }
  if (!complete) {
    for (IStyleKitSlot*& slot : m_slots) slot = nullptr;
    m_slots.clear();
    return FAILED(m_result) ? m_result : E_FAIL;
  }
  // One object without the slot interface fails the whole fill. The slots already obtained stay in
  // m_slots, and the destructor releases them when the caller drops the list.
  for (IStyleKitSlot* slot : m_slots)
    if (!slot) return E_NOINTERFACE;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

CTemplateCOM::CTemplateCOM() { Reset(); }

// Close comes first because it unloads through m_engine, which must still be alive at that point.
CTemplateCOM::~CTemplateCOM() {
  Close();
  if (m_engine) {
    IStyleKitEngine* engine = m_engine;
    Guarded([engine] { engine->Release(); return S_OK; });
    m_engine = nullptr;
  }
  if (m_enumerator) {
    IStyleKitSlotEnum* enumerator = m_enumerator;
    Guarded([enumerator] { enumerator->Release(); return S_OK; });
    m_enumerator = nullptr;
  }
}

// Sets plain state only and releases nothing: the engine, enumerator and slot list are not
// touched. Clearing m_loaded while a template is loaded would make Close skip the unload.
void CTemplateCOM::Reset() {
  m_clipViewportName.Empty();
  m_clipRect.reset();
  m_lastResult = S_OK;
  m_slotCount = 0;
  m_renderFlags = 113;
  m_pageHeight = m_pageWidth = 0;
  m_loaded = 0;
  m_textObjectCount = 0;
  m_stateCount = 1;
  m_mapper = CTemplateSlotMapper();
  m_records.clear();
}

void CTemplateCOM::InternalError(int line) const {
  GetOperationsServices().InternalError(line, kTemplateCOMSource);
}

namespace {
// A new engine object: the test's factory where one is set, else the registered component.
HRESULT NewEngine(IStyleKitEngine** engine) {
  if (g_engineFactory) return g_engineFactory(engine);
  return ::CoCreateInstance(CLSID_StyleKitEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IStyleKitEngine,
                            reinterpret_cast<void**>(engine));
}
}  // namespace

HRESULT CTemplateCOM::CreateEngine() {
  // The reporter is installed before any engine exists, so a hardware fault in the first guarded
  // call is already recorded.
  SetEngineFaultReporter(RecordEngineFault);
  if (m_engine) {
    IStyleKitEngine* engine = m_engine;
    Guarded([engine] { engine->Release(); return S_OK; });
    m_engine = nullptr;
  }
  IStyleKitEngine* engine = nullptr;
  HRESULT result = NewEngine(&engine);
  m_lastResult = result;
  if (FAILED(result) || !engine) {
    Message(MessageSeverity::kError, kMsgComponentProblem, "StyleKit");
    // A factory may report success and still give no object; that case becomes E_NOINTERFACE so
    // that callers testing with FAILED notice it.
    return FAILED(result) ? result : E_NOINTERFACE;
  }
  m_engine = engine;
  return result;
}

// Tries the file on an engine of its own that is released before returning, so the current
// template and the members stay as they are. engineMade lets the caller tell a component that
// could not be created from a file that the engine refused.
HRESULT CTemplateCOM::TryLoad(const CString& path, bool* engineMade) {
  if (engineMade) *engineMade = false;
  IStyleKitEngine* engine = nullptr;
  HRESULT result = NewEngine(&engine);
  if (FAILED(result) || !engine) return FAILED(result) ? result : E_NOINTERFACE;
  if (engineMade) *engineMade = true;
  BSTR text = ToBstr(path);
  result = text ? Guarded([&] { return engine->LoadTemplate(text); }) : E_OUTOFMEMORY;
  ::SysFreeString(text);
  Guarded([engine] { engine->Release(); return S_OK; });
  return result;
}

bool CTemplateCOM::LoadTemplate(const CString& path) {
  // The search starts at index 1, so a hit is at least 1 and a miss is -1; below 1 therefore means
  // not found. With "C:\Default.kiq" the hit is at 3 and warn is false, which only silences the
  // message about a template without properties.
  const bool warn = path.Find("Default.kiq", 1) < 1;
  // GetPageSize and GetPageSizeInches prefer this rectangle to the engine's answer, so one left
  // from the previous template would give the new page the wrong size.
  m_clipRect.reset();
  HRESULT result = E_POINTER;
  if (m_engine) {
    BSTR text = ToBstr(path);
    result = Guarded([&] { return m_engine->LoadTemplate(text); });
    ::SysFreeString(text);
  }
  m_lastResult = result;
  if (FAILED(result)) {
    CString shown = path;
    shown.Replace("\\", "\\ ");
    Message(MessageSeverity::kWarning, kMsgFileMissing, shown);
    return false;
  }
  // Loaded before the slots are read, so that a failed read still unloads.
  m_loaded = 1;
  Guarded([&] { return m_engine->CompleteLoad(); });
  // The order matters: OpenSlots builds the list that ReadSlots walks. If either fails, the
  // template stays marked as loaded until Close is called.
  if (FAILED(OpenSlots(warn)) || !ReadSlots()) return false;
  // Needs the finished records. The text getters and SetTextProperty pass this count to
  // BelongsToTextObject when they match a slot to a text object.
  m_textObjectCount = CountTextObjects();
  return ReadSizeAndStates() != 0;
}

HRESULT CTemplateCOM::OpenSlots(bool warn) {
  if (m_enumerator) {
    IStyleKitSlotEnum* old = m_enumerator;
    Guarded([old] { old->Release(); return S_OK; });
    m_enumerator = nullptr;
  }
  m_slotList.reset();
  LONG count = 0;
  IStyleKitSlotEnum* enumerator = nullptr;
  if (m_engine) m_lastResult = Guarded([&] { return m_engine->EnumSlots(&enumerator, &count); });
  m_enumerator = enumerator;
  // The count is clamped at zero because it later bounds loops and sizes the arrays in Fill.
  m_slotCount = count > 0 ? static_cast<int>(count) : 0;
  if (!m_enumerator) {
    if (warn) Message(MessageSeverity::kWarning, kMsgNoProperties, CString());
    // As an HRESULT, -1 has the failure bit set, so LoadTemplate's FAILED test catches it. This is
    // also the path taken when there is no engine.
    return -1;
  }
  // The list is built in a local and moved into the member only when complete. On failure the
  // local releases whatever it holds, and m_slotList stays empty.
  auto list = std::make_unique<CTemplateSlotList>();
  const HRESULT filled = list->Fill(m_enumerator, m_slotCount);
  m_lastResult = filled;
  if (FAILED(filled)) {
    Message(MessageSeverity::kError, kMsgComponentProblem, "StyleOps");
    return filled;
  }
  m_slotList = std::move(list);
  return filled;
}

bool CTemplateCOM::ReadSlots() {
  COptions* record = Record();
  if (!record) {
    m_mapper = CTemplateSlotMapper();
    InternalError(kErrReadNoRecord);
    return false;
  }
  // Begin opens and Finish closes one mapping pass over the record, with one Map call per slot in
  // between. The early returns on error leave without calling Finish.
  m_mapper.Begin(*record);
  m_records.clear();
  m_clipViewportName.Empty();
  const bool old = CTemplateSlotMapper::IsOldDocument(*record);
  for (int i = 0; i < m_slotCount; ++i) {
    IStyleKitSlot* slot = m_slotList ? m_slotList->GetAt(i) : nullptr;
    if (!slot) {
      // The list promised this slot; reading on would misnumber every later one.
      InternalError(kErrNoSlotRecord);
      return false;
    }
    CTemplateRawSlot raw;
    // The strings start as null, so a getter that fails without setting them yields empty text,
    // and TakeBstr has nothing to free.
    BSTR description = nullptr, tag = nullptr, key = nullptr, value = nullptr, name = nullptr;
    LONG type = 0;
    m_lastResult = Guarded([&] { return slot->GetInfo(&description, &tag, &key); });
    raw.description = TakeBstr(description);
    raw.tag = TakeBstr(tag);
    raw.key = TakeBstr(key);
    m_lastResult = Guarded([&] { return slot->GetType(&type); });
    raw.type = static_cast<int>(type);
    m_lastResult = Guarded([&] { return slot->GetValue(&value); });
    raw.value = TakeBstr(value);
    const HRESULT named = Guarded([&] { return slot->GetName(&name); });
    // The comma expression frees whatever a failed GetName may have left in name, then uses an
    // empty string in its place.
    raw.name = SUCCEEDED(named) ? TakeBstr(name) : (TakeBstr(name), CString());
    std::unique_ptr<CTemplateSlotInfo> info;
    try {
      // Map is given the records made so far, in slot order. Appending one record for each slot
      // keeps the index of m_records equal to the index in m_slotList, which the setters rely on.
      info = m_mapper.Map(raw, m_records, *record, old);
      m_records.push_back(std::move(info));
    } catch (...) {
      InternalError(kErrNoSlotRecord);
      return false;
    }
  }
  // Copied only after the last slot, since the slot that names the viewport may come anywhere in
  // the list. ReadClipViewport looks up this member.
  m_clipViewportName = m_mapper.clipViewportName;
  if (record->GetClipViewportFlag()) {
    if (!ReadClipViewport()) {
      // The flag and the rectangle are cleared before the size is read, so the base size stored in
      // the record is that of the whole page, not of a clip area.
      record->SetClipViewportFlag(0);
      m_clipRect.reset();
      double h = 0, w = 0;
      GetPageSizeInches(&h, &w);
      InternalError(kErrClipViewport);
      return false;
    }
    // The cast requires StyleKitRect to have the same layout as the Windows RECT.
    record->SetCropRect(reinterpret_cast<const RECT*>(m_clipRect.get()));
  } else {
    // The two values are not used here; the call is made because it stores the base size in the
    // record through HandOverPageSize.
    double h = 0, w = 0;
    GetPageSizeInches(&h, &w);
  }
  m_mapper.Finish(*record);
  return SUCCEEDED(m_lastResult);
}

bool CTemplateCOM::ReadClipViewport() {
  IStyleKitDocument* document = nullptr;
  HRESULT result = Guarded([&] {
    return m_engine->QueryInterface(IID_IStyleKitDocument, reinterpret_cast<void**>(&document));
  });
  if (FAILED(result) || !document) return false;
  BSTR name = ToBstr(m_clipViewportName);
  LONG id = 0, resolved = 0;
  auto rect = std::make_unique<StyleKitRect>(StyleKitRect{0, 0, 0, 0});
  // The name gives an id, the id is resolved to an object, and the object gives its bounds. Each
  // step runs only if the one before succeeded, and the name and document are released on either
  // outcome.
  result = Guarded([&] { return document->FindObject(name, &id); });
  if (SUCCEEDED(result)) result = Guarded([&] { return document->ResolveObject(id, &resolved); });
  if (SUCCEEDED(result)) result = Guarded([&] { return document->GetObjectBounds(resolved, rect.get()); });
  ::SysFreeString(name);
  Guarded([document] { document->Release(); return S_OK; });
  m_lastResult = result;
  // A rectangle with no width or no height counts as a failure even if each engine call succeeded,
  // because the page size would come out as zero.
  if (FAILED(result) || rect->right == rect->left || rect->bottom == rect->top) return false;
  m_clipRect = std::move(rect);
  return true;
}

// Returns 1 only if the last engine result taken from the states is a success. A missing record, a
// missing engine or a page that rounds down to zero gives 0.
int CTemplateCOM::ReadSizeAndStates() {
  COptions* record = Record();
  if (!record) {
    InternalError(kErrSizeNoRecord);
    return 0;
  }
  ULONG w = 0, h = 0;
  HRESULT result = E_POINTER;
  if (m_engine)
    result = Guarded([&] { return m_engine->GetSize(kStyleKitPageSizeKind, kUnits, kUnits, &w, &h); });
  if (SUCCEEDED(result) && w != 0 && h != 0) {
    record->SetPageSize(w / kUnits, h / kUnits);
    m_pageWidth = static_cast<unsigned>(w / kUnits);
    m_pageHeight = static_cast<unsigned>(h / kUnits);
    record->SetClipRenderOnce(0);
    unsigned height = 0, width = 0;
    // SetPageSize above got the engine's full page, while this call returns the clip area if there
    // is one, so the base size may be smaller. It also sets the record's clip-once flag again to
    // match.
    GetPageSize(&height, &width);
    if (width == 0 || height == 0) {
      InternalError(kErrZeroPage);
      return 0;
    }
    record->SetBaseSize(width, height, 1.0);
    record->SetTemplateSizeFlag(1);
    record->SetModified();
  } else {
    m_pageWidth = m_pageHeight = 0;
    // A page without a size does not end the load: it is noted as missing and the states are still
    // read.
    m_mapper.missing += "Size ";
  }
  if (!m_engine) return 0;
  LONG count = 1;
  Guarded([&] { return m_engine->GetStateCount(&count); });
  m_stateCount = count > 0 ? static_cast<int>(count) : 0;
  // With a state count of zero the loop below does not run, so the result of this call decides the
  // return value.
  HRESULT last = Guarded([&] { return m_engine->SelectState(1); });
  record->SetStateCount(m_stateCount);
  for (int i = 1; i <= m_stateCount; ++i) {
    Guarded([&] { return m_engine->SelectState(i); });
    LONG value = 0;
    last = Guarded([&] { return m_engine->GetStateValue(&value); });
    // The engine numbers states from 1 and the record from 0, so the value of state 1 goes to
    // index 0. Negative values are stored as 0.
    record->SetStateDelay(i - 1, static_cast<unsigned>(value < 0 ? 0 : value));
  }
  // The loop leaves the last state selected; going back to state 1 makes later rendering start
  // from the first.
  Guarded([&] { return m_engine->SelectState(1); });
  m_lastResult = last;
  return SUCCEEDED(last) ? 1 : 0;
}

int CTemplateCOM::CountTextObjects() const {
  int count = 0;
  for (const auto& slot : m_records)
    if (slot && slot->inUse && slot->key.CompareNoCase("TEXTSTRING") == 0) ++count;
  return count;
}

void CTemplateCOM::Close() {
  // The slots are released before the template they belong to is unloaded. Clearing m_loaded ahead
  // of the Unload call means that a second Close does not unload again.
  m_slotList.reset();
  if (m_loaded) {
    m_loaded = 0;
    if (m_engine) Guarded([&] { return m_engine->Unload(); });
  }
  m_records.clear();
}

// ---------------------------------------------------------------------------------------------
// Text objects

CString CTemplateCOM::TextValue(int entry, int n) const {
  // The first slot whose key matches and whose tag belongs to text object n answers. Empty text
  // can mean either no such slot or a slot with a blank value, and the getters give their default
  // for both.
  for (const auto& slot : m_records)
    if (slot && slot->key.CompareNoCase(kTextKeys[entry]) == 0 &&
        BelongsToTextObject(slot->tag, n, m_textObjectCount))
      return slot->value;
  return CString();
}

int CTemplateCOM::GetTextSize(int n) const {
  const CString value = TextValue(kTextSize, n);
  return value.IsEmpty() ? 0 : static_cast<int>(DecimalValue(value));
}

int CTemplateCOM::GetTextAspect(int n) const {
  const CString value = TextValue(kTextAspect, n);
  return value.IsEmpty() ? 100 : static_cast<int>(DecimalValue(value));
}

int CTemplateCOM::GetTextTracking(int n) const {
  const CString value = TextValue(kTextTracking, n);
  // Zero and negative numbers are possible tracking values, so INT_MIN marks a missing one.
  return value.IsEmpty() ? INT_MIN : static_cast<int>(DecimalValue(value));
}

void CTemplateCOM::GetTextPosition(int n, int* position, int* rangeFlag, int* nudgeX, int* nudgeY) const {
  ParseTextPosition(TextValue(kTextPosition, n), position, rangeFlag, nudgeX, nudgeY);
}

HRESULT CTemplateCOM::SetTextString(int lineSpacing, const CString& text, int n) {
  CString value;
  // Line spacing and text travel in one value, separated by carriage returns: spacing 2 with
  // "Hello" gives "lsvalue\r2\rHello".
  value.Format("lsvalue\r%d\r%s", lineSpacing, static_cast<LPCTSTR>(text));
  return SetTextProperty(kTextString, n, value);
}

HRESULT CTemplateCOM::SetTextTracking(int tracking, int n) {
  CString value;
  value.Format("%d", tracking);
  return SetTextProperty(kTextTracking, n, value);
}

HRESULT CTemplateCOM::SetTextNumber(int entry, int n, unsigned value) {
  CString text;
  text.Format("%u", value);
  return SetTextProperty(entry, n, text);
}

HRESULT CTemplateCOM::CallSetValue(IStyleKitSlot* slot, const CString& value) {
  // A null slot is turned away before m_lastResult is touched, so only the return value shows it.
  if (!slot) return E_POINTER;
  BSTR text = ToBstr(value);
  const HRESULT result = Guarded([&] { return slot->SetValue(text); });
  ::SysFreeString(text);
  m_lastResult = result;
  return result;
}

HRESULT CTemplateCOM::SetTextProperty(int entry, int n, const CString& value) {
  if (entry < 0 || entry >= kTextKeyCount) return E_INVALIDARG;
  COptions* record = Record();
  const bool old = record && CTemplateSlotMapper::IsOldDocument(*record);
  // The result stays S_OK when no slot matches, so success does not prove that anything was
  // written.
  HRESULT result = S_OK;
  // The smaller count is used because the two can differ: Close empties m_records but leaves
  // m_slotCount as it was.
  const int count = m_slotCount < static_cast<int>(m_records.size()) ? m_slotCount
                                                                     : static_cast<int>(m_records.size());
  for (int i = 0; i < count; ++i) {
    const CTemplateSlotInfo* slot = m_records[i].get();
    if (!slot) continue;
    // A slot matches by the first word of its tag or by its key, which is wider than TextValue,
    // where only the key is compared.
    if (LeadingTagWord(slot->tag).CompareNoCase(kTextKeys[entry]) != 0 &&
        slot->key.CompareNoCase(kTextKeys[entry]) != 0)
      continue;
    // With at most one text object the number n is not checked, and the first matching slot is
    // taken.
    if (m_textObjectCount > 1 && !BelongsToTextObject(slot->tag, n, m_textObjectCount)) continue;
    result = CallSetValue(m_slotList ? m_slotList->GetAt(i) : nullptr, value);
    // An old document gets the value in each matching slot, and the result is that of the last
    // write; otherwise the first match ends the search.
    if (!old) break;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Slots by key

HRESULT CTemplateCOM::SetSlotValue(const CString& key, const CString& value) {
  HRESULT result = S_OK;
  const COptions* record = Record();
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    const CTemplateSlotInfo* slot = m_records[i].get();
    if (!slot || slot->key.CompareNoCase(key) != 0) continue;
    IStyleKitSlot* target = m_slotList ? m_slotList->GetAt(static_cast<int>(i)) : nullptr;
    if (key == "CONSTRAINED") {
      // Every constrained object is told the width together with the record's height.
      const double height = record ? record->GetConstrainedHeight(-1) : 0;
      result = CallSetValue(target, FormatConstraint(value, height));
      // Constrained slots are all written, so the loop goes on; for another key the first match
      // ends it. Without a match the result is S_OK.
      continue;
    }
    result = CallSetValue(target, value);
    break;
  }
  return result;
}

bool CTemplateCOM::SetSlotValueAt(int index, const CString& value) {
  if (!m_slotList) {
    InternalError(kErrNoSlotListForWrite);
    return false;
  }
  // Only S_OK passes, so a success code such as S_FALSE is also recorded as a failed write.
  if (CallSetValue(m_slotList->GetAt(index), value) != S_OK) {
    InternalError(kErrSetValueFailed);
    return false;
  }
  return true;
}

// For n = 2 this looks for the key "USERBITMAP2" and returns that slot's tag. Without one it
// builds a label from the texture string, such as "Texture 2".
CString CTemplateCOM::FindUserBitmapSlot(int n) const {
  CString key;
  key.Format("USERBITMAP%d", n);
  for (const auto& slot : m_records)
    if (slot && slot->key.CompareNoCase(key) == 0) return slot->tag;
  CString text;
  text.Format("%s %d", static_cast<LPCTSTR>(LoadText(kStrTexture, "Texture")), n);
  return text;
}

bool CTemplateCOM::GetConstraint(int index, double* height, double* width) const {
  // Index -1 is allowed and stands for no constraint: it succeeds with both sizes zero. Other
  // indexes must be below the mapper's constraint count.
  if (index < -1 || index >= m_mapper.constraintCount || !height || !width) return false;
  if (index == -1) {
    *height = *width = 0;
    return true;
  }
  // The index-th constrained object in slot order answers.
  int seen = 0;
  for (const auto& slot : m_records) {
    if (!slot || slot->key.CompareNoCase("CONSTRAINED") != 0) continue;
    // The counter moves on with each constrained slot passed. For index 1 the first one compares 0
    // and is skipped, and the second compares 1 and answers.
    if (seen++ != index) continue;
    double w = 0, h = 0;
    if (!ParseConstraint(slot->value, w, h)) return false;
    *width = w;
    *height = h;
    return true;
  }
  return false;
}

int CTemplateCOM::SelectState(int state) {
  // A state outside 1 to m_stateCount is ignored. The return value is 1 in either case; the
  // engine's answer is only in m_lastResult.
  if (m_engine && state >= 1 && state <= m_stateCount)
    m_lastResult = Guarded([&] { return m_engine->SelectState(state); });
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Page size and rendering

bool CTemplateCOM::GetPageSize(unsigned* height, unsigned* width) {
  COptions* record = Record();
  unsigned w = 0, h = 0;
  // The clip rectangle is held in engine units, so it is divided down to pixels, and the cast
  // drops any fraction. The engine is not asked in this case.
  if (m_clipRect) {
    w = static_cast<unsigned>((m_clipRect->right - m_clipRect->left) / kStyleKitUnitsPerPixel);
    h = static_cast<unsigned>((m_clipRect->bottom - m_clipRect->top) / kStyleKitUnitsPerPixel);
  } else {
    ULONG gw = 0, gh = 0;
    const HRESULT result = m_engine ? Guarded([&] { return m_engine->GetSize(kStyleKitPageSizeKind, 1.0, 1.0, &gw, &gh); })
                                    : E_POINTER;
    m_lastResult = result;
    if (FAILED(result)) return false;
    w = gw;
    h = gh;
  }
  return HandOverPageSize(record, w, h, width, height, m_clipRect != nullptr);
}

bool CTemplateCOM::GetPageSizeInches(double* height, double* width) {
  COptions* record = Record();
  double w = 0, h = 0;
  if (m_clipRect) {
    w = (m_clipRect->right - m_clipRect->left) / kUnits;
    h = (m_clipRect->bottom - m_clipRect->top) / kUnits;
  } else {
    ULONG gw = 0, gh = 0;
    const HRESULT result =
        m_engine ? Guarded([&] { return m_engine->GetSize(kStyleKitPageSizeKind, 2500.0, 2500.0, &gw, &gh); })
                 : E_POINTER;
    m_lastResult = result;
    if (FAILED(result)) return false;
    // The engine answers in whole numbers, so it is asked at a scale of 2500 and the answer is
    // multiplied by 0.0004, which is 1/2500. An answer of 21250 becomes 8.5, a fraction that a
    // scale of 1 would lose.
    w = gw * 0.0004;
    h = gh * 0.0004;
  }
  return HandOverPageSize(record, w, h, width, height, m_clipRect != nullptr);
}

bool CTemplateCOM::RenderBitmap(int width, int height, void* extra, int quality, DWORD* pixels, int flag) {
  // The product is computed as long long, since two large int sizes could overflow before the
  // limit is compared. The caller's buffer must hold width times height pixels.
  if (!m_engine || !pixels || width <= 0 || height <= 0 ||
      static_cast<long long>(width) * height > kMaxRenderPixels)
    return false;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  COptions* record = Record();
  m_renderFlags = quality ? 2 : 0;
  // The low bit is set by flag if there is a record whose graphic type is not 5, or by the
  // record's interactive setting whatever flag says. With quality on as well, the flags become 3.
  if ((flag && record && record->GetGraphicType() != 5) || (record && record->GetInteractiveRender()))
    m_renderFlags |= 1;
  // Pixels that the engine does not draw keep this known value instead of whatever the caller's
  // buffer held.
  for (std::size_t i = 0; i < count; ++i) pixels[i] = 0xFF000000u;
  bool faulted = false;
  HRESULT result;
  const StyleKitRect* clip = m_clipRect.get();
  const LONG flags = m_renderFlags;
  if (record && record->GetClipRenderOnce()) {
    result = Guarded([&] { return m_engine->RenderClipped(width, height, clip, flags, extra, pixels); }, &faulted);
    // Cleared whether or not the call succeeded, so the next render takes the ordinary path until
    // a page size is handed over with a clip rectangle again.
    record->SetClipRenderOnce(0);
  } else {
    result = Guarded([&] { return m_engine->Render(width, height, clip, flags, extra, pixels); }, &faulted);
  }
  m_lastResult = result;
  // Because faulted was passed in, Guarded recorded the fault but showed no box, so the user is
  // told here, once per failed render.
  if (faulted) {
    GetOperationsServices().ShowError(kMsgRenderFault);
    return false;
  }
  if (FAILED(result)) return false;
  // The conversion is done in place and only after success; after a failure the buffer holds no
  // usable picture.
  ConvertEnginePixels(reinterpret_cast<std::uint32_t*>(pixels), count);
  return true;
}

// Renders a single pixel without a clip rectangle to find out whether the engine can draw at all.
// The pixel is thrown away and the options record is not touched.
bool CTemplateCOM::ProbeRender() {
  if (!m_engine) {
    InternalError(kErrProbeNoEngine);
    return false;
  }
  // The nothrow form gives null when memory runs out, which lets that case be reported as an
  // internal error instead of leaving as an exception.
  DWORD* buffer = new (std::nothrow) DWORD[1];
  if (!buffer) {
    InternalError(kErrProbeNoBuffer);
    return false;
  }
  LONG extra[4] = {0, 0, 0, 0};
  bool faulted = false;
  const HRESULT result = Guarded([&] { return m_engine->RenderClipped(1, 1, nullptr, 0, extra, buffer); }, &faulted);
  delete[] buffer;
  m_lastResult = result;
  // An exception in the engine and an ordinary failure code are reported separately, each naming a
  // different component in the message.
  if (faulted) {
    Message(MessageSeverity::kError, kMsgComponentProblem, "StyleOps");
    return false;
  }
  if (FAILED(result)) {
    Message(MessageSeverity::kError, kMsgComponentProblem, "QuorDoc");
    return false;
  }
  return true;
}

#endif  // _WIN32
