/*
 * Passes each change of the graphic to the current handler and then refreshes the preview or the
 * navigation bar. Init has to run first: it registers the manager, creates the handlers and
 * activates the first one, then makes the animation renderer and the bar. OpenDocument picks the
 * handler by extension and moves the preview window over when the handler changes. The Notify
 * operations all go through NotifyHandler, which ends in Refresh. Between them they share
 * m_keptRequest, the render request word the next refresh uses, and m_navBarMode, which decides
 * where that refresh goes.
 */
#include "document/OperationsManager.h"

#ifdef _WIN32

#include <algorithm>
#include <new>
#include <vector>

#include "bitmap/AnimationRenderer.h"
#include "bitmap/BitmapExporter.h"
#include "bitmap/bitmapmanip.h"
#include "document/NavBarModel.h"
#include "document/OperationsHandler.h"
#include "document/OperationsServices.h"
#include "document/OptionsExportRecord.h"
#include "document/PhotoHandler.h"
#include "document/Options.h"
#include "document/RenderRequest.h"
#include "document/TemplateHandler.h"

IMPLEMENT_DYNAMIC(COperationsManager, CObject)

namespace {
const char kOperationsManagerSource[] = "OperationsManager";
enum : int { kErrNoFrameList = 377, kErrNoNavBar = 389, kErrNoHandler = 538 };
constexpr int kSwatchSize = 10;
constexpr int kSwatchJpegQuality = 50;
}  // namespace

COperationsManager* COperationsManager::GetInitialised() { return GetInitialisedOperationsManager(); }

void COperationsManager::InternalError(int line) { GetOperationsServices().InternalError(line, kOperationsManagerSource); }

COperationsManager::COperationsManager(CWnd* parent) : m_parent(parent) {}

COperationsManager::~COperationsManager() {
  // Another manager may have registered since; only this one's own entry is cleared.
  if (GetInitialisedOperationsManager() == this) SetInitialisedOperationsManager(nullptr);
  // Handlers first: their preview windows may still reach the frame list while they go.
  for (COperationsHandler* handler : m_handlers) delete handler;
  m_handlers.clear();
  m_currentHandler = nullptr;
  delete m_navBar;
  delete m_animation;
}

void COperationsManager::AddHandler(COperationsHandler* handler) {
  if (handler) m_handlers.push_back(handler);
}

// A failure returns FALSE but leaves the manager registered and the handlers made so far in the
// list; the destructor clears both. The template handler is required, while a photo handler that
// cannot start is just left out.
BOOL COperationsManager::Init(bool deferEngineStart) {
  SetInitialisedOperationsManager(this);
  CTemplateHandler* handler = new (std::nothrow) CTemplateHandler;
  if (!handler) return FALSE;
  if (deferEngineStart) handler->DeferEngineStart();
  if (!handler->Initialise()) {
    delete handler;
    return FALSE;
  }
  AddHandler(handler);
  // Pictures opened as photos; the template handler stays the first, the one a start uses.
  if (COperationsHandler* photos = new (std::nothrow) CPhotoHandler) {
    if (photos->Initialise()) AddHandler(photos);
    else delete photos;
  }
  // The list cannot be empty here, since the template handler was added above. Its window starts
  // with an empty rectangle, and the result of Activate does not stop Init.
  m_currentHandler = GetFirstHandler();
  m_currentHandler->Activate(m_parent, RECT{0, 0, 0, 0});
  m_animation = new (std::nothrow) CAnimationRenderer;
  if (!m_animation) {
    InternalError(kErrNoFrameList);
    return FALSE;
  }
  m_navBar = GetOperationsServices().CreateNavBar();
  if (!m_navBar) {
    delete m_animation;
    m_animation = nullptr;
    InternalError(kErrNoNavBar);
    return FALSE;
  }
  return m_navBar->CreateDefaultButtons() ? TRUE : FALSE;
}

// Goes on after a failure, so one engine that cannot start does not keep the others from starting.
BOOL COperationsManager::StartDeferredEngine() {
  BOOL started = TRUE;
  for (COperationsHandler* handler : m_handlers)
    if (!handler->StartDeferredEngine()) started = FALSE;
  return started;
}

// Handlers are asked in the order they were added and the first match wins, so the template
// handler takes an extension that both know. Case is ignored: "JPG" finds "jpg".
COperationsHandler* COperationsManager::FindHandler(const CString& extension) const {
  for (COperationsHandler* handler : m_handlers) {
    std::vector<CString> extensions;
    handler->GetFileExtensions(&extensions);
    for (const CString& known : extensions)
      if (known.CompareNoCase(extension) == 0) return handler;
  }
  return nullptr;
}

// An empty path closes the document: the current handler loads an empty name if a file was open,
// and the first handler's window is told. No window is destroyed, which is why a later open may
// find one still there.
BOOL COperationsManager::OpenDocument(const CString& path, int flagA, int flagB) {
  if (path.IsEmpty()) {
    if (m_currentHandler && !m_fileName.IsEmpty()) m_currentHandler->LoadFile(CString(), 0, flagB);
    m_fileName.Empty();
    m_currentHandler = nullptr;
    if (COperationsHandler* first = GetFirstHandler()) first->OnDocumentClosed();
    return TRUE;
  }
  const int dot = path.ReverseFind('.');
  if (dot < 0) return FALSE;
  CString extension = path.Mid(dot + 1);
  extension.MakeLower();
  COperationsHandler* handler = FindHandler(extension);
  if (handler) {
    // A file the handler cannot open leaves the current document and handler as they are.
    if (!handler->PrepareFile(path)) return FALSE;
    m_fileName = path;
    // The old window is taken down before the new one is made, and rect carries its place across.
    // When the handler stays the same, its window is kept and only the file is loaded.
    if (handler != m_currentHandler) {
      RECT rect = {0, 0, 0, 0};
      // After a close there is no current handler; the window of the handler being reopened
      // may still exist and keeps its place.
      if (m_currentHandler) m_currentHandler->Deactivate(&rect);
      else if (handler->GetPreviewWindow()) handler->Deactivate(&rect);
      m_currentHandler = handler;
      if (!handler->Activate(m_parent, rect)) return FALSE;
    }
    return m_currentHandler->LoadFile(path, flagA, flagB);
  }
  COptions* record = GetOperationsServices().GetOptions();
  // With both flags set, a style file without a handler of its own is applied to the current
  // record instead of being opened as a document; m_fileName and the current handler stay as they
  // are.
  if (extension == "qtw" && flagA && flagB && record)
    return record->LoadStyleFile(path, StyleChangeMask(0xFFFFFFFFu), -1, kLoadTemplateStyle) ? TRUE : FALSE;
  m_fileName.Empty();
  InternalError(kErrNoHandler);
  return FALSE;
}

BOOL COperationsManager::PrepareDocument(const CString& path) {
  const int dot = path.ReverseFind('.');
  COperationsHandler* handler = dot < 0 ? nullptr : FindHandler(path.Mid(dot + 1));
  return handler && handler->PrepareFile(path) ? TRUE : FALSE;
}

// The handler comes first, so that the refresh draws the changed state. The refresh and
// GraphicChanged also run when no document is open. The handler's own answer is dropped; the
// result is that of the render, or 0 when none was asked for.
template <typename Call>
int COperationsManager::NotifyHandler(DWORD refreshFlags, int redraw, Call call) {
  if (m_currentHandler) call(m_currentHandler);
  const int result = Refresh(redraw, refreshFlags);
  GetOperationsServices().GraphicChanged();
  return result;
}

int COperationsManager::NotifyChanged(COptions* document, int redraw, DWORD flags) {
  return NotifyHandler(flags, redraw, [&](COperationsHandler* h) { h->OnChange(document, redraw, flags); });
}

int COperationsManager::NotifyTextChanged(COptions* document, int redraw, int story) {
  return NotifyHandler(1, redraw, [&](COperationsHandler* h) { h->OnTextChanged(document, redraw, story); });
}

int COperationsManager::NotifyFontChanged(COptions* document, int redraw, DWORD mask, int story) {
  return NotifyHandler(2, redraw, [&](COperationsHandler* h) { h->OnFontChanged(document, redraw, mask, story); });
}

// The photo handler gets the whole mask, any other only bit 0x100: a mask of 0x104 arrives as
// 0x104 or 0x100. A mask without that bit reaches the template handler as 0, yet the refresh still
// sees 0x8004, because that is chosen from the full mask.
int COperationsManager::NotifyColourChanged(COptions* document, int redraw, DWORD mask) {
  return NotifyHandler(mask ? 0x8004 : 4, redraw, [&](COperationsHandler* h) {
    const DWORD passed = h->GetHandlerKind() == COperationsHandler::kKindPhoto ? mask : (mask & 0x100);
    h->OnColourChanged(document, redraw, passed);
  });
}

int COperationsManager::NotifyShadowChanged(COptions* document, int redraw) {
  return NotifyHandler(0x10, redraw, [&](COperationsHandler* h) { h->OnShadowChanged(document, redraw); });
}

int COperationsManager::NotifyTextureChanged(COptions* document, int redraw, int which) {
  return NotifyHandler(8, redraw, [&](COperationsHandler* h) { h->OnTextureChanged(document, redraw, which); });
}

int COperationsManager::NotifySizeChanged(COptions* document, int redraw) {
  return NotifyHandler(0x200, redraw, [&](COperationsHandler* h) { h->OnSizeChanged(document, redraw); });
}

int COperationsManager::NotifyConstraintChanged(COptions* document, int redraw) {
  return NotifyHandler(0x1000, redraw, [&](COperationsHandler* h) { h->OnConstraintChanged(document, redraw); });
}

int COperationsManager::NotifyExportSettingsChanged(COptions* document, int redraw) {
  return NotifyHandler(0x1000, redraw,
                       [&](COperationsHandler* h) { h->OnExportSettingsChanged(document, redraw); });
}

int COperationsManager::Refresh(int redraw, DWORD flags) {
  int result = 0;
  if (m_navBarMode) {
    if (!m_navBar) return 0;
    // One copy serves the whole refresh, so the bar's change notice, its render and the menu test
    // below work with the same word.
    const DWORD request = m_keptRequest;
    m_navBar->OnGraphicChanged(static_cast<int>(flags), static_cast<int>(request));
    if (redraw) result = m_navBar->Render(1, static_cast<int>(request));
    // Menu colours follow a colour change unless the request is 0 or just bit 2: request 1 or 3
    // updates them, request 2 does not.
    if ((flags & 4) && (request & ~2u)) m_navBar->UpdateMenuColours();
    // The mask 0x203 joins the refresh flags of text (1), font (2) and size (0x200) changes.
    if (flags & 0x203) m_navBar->TakeMenuFontFromGraphic();
    // The word was asked for this render of the bar. Kept on, a word that says "use the images
    // there are" (a background picture or a menu colour needs no button drawn anew) would keep
    // every later state switch, the export's included, from drawing its buttons: the Over images
    // would be written as the Off ones. A refresh that renders nothing keeps it for the one that
    // does.
    if (redraw) m_keptRequest = 1;
    return result;
  }
  if (redraw) result = RenderPreview(1, m_keptRequest);
  // Unlike in navigation-bar mode, the word goes back to 1 here even when nothing was rendered.
  m_keptRequest = 1;
  return result;
}

int COperationsManager::SelectState(int state) {
  return m_currentHandler ? m_currentHandler->SelectState(state) : 0;
}

BOOL COperationsManager::GetPageRect(RECT* rect) {
  if (m_currentHandler) return m_currentHandler->GetPageRect(rect);
  if (rect) *rect = RECT{0, 0, 0, 0};
  return FALSE;
}

// Borrows the record's export settings to write the swatch through the ordinary exporter. The
// pixels are allocated first, so running out of memory returns before the record has been touched.
BOOL COperationsManager::WriteColourSwatch(const CString& file) {
  COptions* record = GetOperationsServices().GetOptions();
  if (!record) return FALSE;
  std::vector<std::uint32_t> pixels;
  try {
    pixels.assign(kSwatchSize * kSwatchSize, ColourRefToPixel(record->GetTexReplacementColour()) & 0x00FFFFFFu);
  } catch (...) {
    return FALSE;
  }
  COptionsExportRecord adapter(*record);
  ExportRecord* exportRecord = &adapter;
  // Saved because the exporter reads its settings from the record through the adapter. No return
  // lies between here and the restore below, so a failed export also gets the user's type and
  // quality back.
  const int savedType = record->GetExportType();
  const unsigned savedQuality = record->GetJPEGQuality();
  record->SetExportType(1);
  record->SetJPEGQuality(kSwatchJpegQuality);
  record->SetModified();
  bool written = false;
  // Both steps have to succeed, and they signal it differently: Export with a nonzero value,
  // WritePixels with 0. WritePixels runs only after Export has succeeded.
  if (CBitmapExporter* exporter = CreateExporter(exportRecord, 0)) {
    // A swatch that could not be written must not pass for one: the blank texture would be
    // missing or stale.
    written = exporter->Export(exportRecord, file, kSwatchSize, kSwatchSize, 0, pixels.data()) != 0 &&
              exporter->WritePixels(pixels.data()) == 0;
    delete exporter;
  }
  record->SetExportType(savedType);
  record->SetJPEGQuality(savedQuality);
  record->SetModified();
  return written ? TRUE : FALSE;
}

#endif  // _WIN32
