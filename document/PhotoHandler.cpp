#include "document/PhotoHandler.h"

#ifdef _WIN32

#include <algorithm>
#include <new>

#include "bitmap/Bitmap32.h"
#include "bitmap/MMXResampler.h"
#include "document/OperationsManager.h"
#include "document/OperationsServices.h"
#include "document/Options.h"
#include "document/TemplateWnd.h"

namespace {

const char kPhotoHandlerSource[] = "PhotoHandler";
enum : int { kErrPhotoNoRecord = 61, kErrPhotoNoWindow = 62 };

// A larger picture opens shrunk, keeping its shape, to the largest design the record keeps.
double FittingScale(int width, int height) {
  return std::min({1.0, COptions::kMaxPixelWidth / width, COptions::kMaxPixelHeight / height});
}

}  // namespace

CPhotoHandler::CPhotoHandler() = default;

CPhotoHandler::~CPhotoHandler() = default;

BOOL CPhotoHandler::PrepareFile(const CString& path) {
  // Opening checks first and loads afterwards: one decode serves both.
  if (m_prepared && m_preparedPath == path) return TRUE;
  m_prepared.reset();
  m_preparedPath.Empty();
  m_preparedLook.reset();
  // (Looked at before it is read: a change on the way is one since the read began.)
  std::unique_ptr<FileSystem::KeptLook> look(new (std::nothrow) FileSystem::KeptLook(path));
  std::unique_ptr<Bitmap32> picture(new (std::nothrow) Bitmap32);
  if (!picture || GetOperationsServices().LoadImage32(path, *picture) != 0 || !picture->Pixels() ||
      picture->Width() <= 0 || picture->Height() <= 0) {
    GetOperationsServices().ShowMessage(MessageSeverity::kError, kMsgPictureUnreadable, path);
    return FALSE;
  }
  m_prepared = std::move(picture);
  m_preparedPath = path;
  m_preparedLook = std::move(look);
  return TRUE;
}

BOOL CPhotoHandler::LoadFile(const CString& path, int, int) {
  COptions* record = GetOperationsServices().GetOptions();
  if (!record) {
    GetOperationsServices().InternalError(kErrPhotoNoRecord, kPhotoHandlerSource);
    return FALSE;
  }
  if (!m_previewWindow) {
    GetOperationsServices().InternalError(kErrPhotoNoWindow, kPhotoHandlerSource);
    return FALSE;
  }
  if (path.IsEmpty()) return TRUE;
  if (!m_prepared || m_preparedPath != path) {
    if (!PrepareFile(path)) return FALSE;
  }
  m_picture = std::move(m_prepared);
  m_pictureLook.reset();  // (the earlier picture's, let go of first: it may be the same file)
  m_pictureLook = std::move(m_preparedLook);
  m_preparedPath.Empty();
  const int width = m_picture->Width(), height = m_picture->Height();
  // Nothing of a template applies to a photo: no text, bevel, shadow or bar of its own.
  record->SetCapabilityFlag(kCapabilityTemplateLoaded, 0);
  record->SetCapabilityFlag(kCapabilityTemplateProperties, 0);
  record->SetCapabilityFlag(kCapabilityText, 0);
  record->SetCapabilityFlag(kCapabilityBitmap, 0);
  record->SetCapabilityFlag(kCapabilityBevel, 0);
  record->SetShadowOn(0);
  record->SetBaseSize(width, height, FittingScale(width, height));
  record->SetModified();
  if (COperationsManager* manager = GetOperationsServices().GetOperationsManager()) manager->SetNavBarMode(0);
  m_previewWindow->SetRenderEnabled(1);
  // The window may already have the size of the page's view (it takes the place of the one it
  // follows) and then hears of no size change that would render it: the picture is rendered now.
  m_previewWindow->UpdateSize(1);
  return TRUE;
}

BOOL CPhotoHandler::RenderDesign(int width, int height, DWORD* pixels, int, HDC, int) {
  if (!m_picture || !pixels || width <= 0 || height <= 0) return FALSE;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  if (width == m_picture->Width() && height == m_picture->Height()) {
    std::copy(m_picture->Pixels(), m_picture->Pixels() + count, reinterpret_cast<std::uint32_t*>(pixels));
    return TRUE;
  }
  Bitmap32* scaled = new (std::nothrow) Bitmap32;
  if (!scaled || scaled->CreateFromPixels(m_picture->Width(), m_picture->Height(), m_picture->Pixels()) != 0 ||
      !ResampleBitmap32ToSize(scaled, width, height) ||
      scaled->Width() != width || scaled->Height() != height) {
    delete scaled;
    return FALSE;
  }
  std::copy(scaled->Pixels(), scaled->Pixels() + count, reinterpret_cast<std::uint32_t*>(pixels));
  delete scaled;
  return TRUE;
}

BOOL CPhotoHandler::GetFileExtensions(std::vector<CString>* extensions) {
  if (!extensions) return FALSE;
  for (const char* extension : {"png", "jpg", "jpeg", "jpe", "gif", "bmp"}) extensions->push_back(extension);
  return TRUE;
}

CTemplateWnd* CPhotoHandler::CreateWindow(CWnd* parent, const RECT& rect) {
  return CTemplateWnd::CreateFor(this, parent, rect);
}

#endif  // _WIN32
