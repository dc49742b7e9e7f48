/*
 * Forwards questions about the current graphic, change notifications and the program root to the
 * option record's services, and answers text measuring, font lookup and the stored export folder
 * itself through GDI and the registry. Callers reach an instance through one file-wide pointer,
 * which starts at a built-in object and can be redirected to another implementation, whose
 * overrides then take the place of these bodies. The GDI and registry parts exist only on Windows;
 * elsewhere measuring gives -1 and the font lookup false. Device contexts, fonts and the registry
 * key are released within the call that obtained them.
 */
#include "navbar/NavBarServices.h"

#include "bitmap/SaveGif.h"
#include "document/DocumentFiles.h"
#include "document/OptionsServices.h"

namespace {
CNavBarServices g_defaultNavBarServices;
CNavBarServices* g_navBarServices = &g_defaultNavBarServices;

#ifdef _WIN32
constexpr const char kOptionsKey[] = "Software\\Quor\\Barwright 1\\Options";
constexpr DWORD kMaxFolderLength = 259;

// found stays false when the enumeration never calls back, which is how a missing family is told
// from one with no special style.
struct CFontFamilyAnswer {
  bool found = false;
  bool serif = false;
  bool bold = false;
  bool italic = false;
};

// data carries the address of the caller's CFontFamilyAnswer, which must live until the
// enumeration returns.
int CALLBACK TakeFirstFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM data) {
  CFontFamilyAnswer& answer = *reinterpret_cast<CFontFamilyAnswer*>(data);
  answer.found = true;
  // Roman, modern and decorative families all have bit 4 of the family nibble set.
  answer.serif = (font->lfPitchAndFamily & 0x10) != 0;
  answer.bold = font->lfWeight >= FW_BOLD;
  answer.italic = font->lfItalic != 0;
  // Zero ends the enumeration, so later styles of the family cannot overwrite the first answer.
  return 0;
}
#endif
}  // namespace

CNavBarServices::~CNavBarServices() = default;

COptions* CNavBarServices::GetCurrentOptions() { return GetOptionsServices().GetCurrentOptions(); }
bool CNavBarServices::HasOperationsManager() { return GetOptionsServices().HasOperationsManager(); }
bool CNavBarServices::IsNavBarMode() { return GetOptionsServices().IsNavBarMode(); }
void CNavBarServices::SetNavBarMode(bool on) { GetOptionsServices().SetNavBarMode(on); }

void CNavBarServices::NotifyChanged(COptions* record, StyleChangeMask mask, bool redraw) {
  GetOptionsServices().NotifyChanged(record, mask, redraw);
}
void CNavBarServices::NotifyTextChanged(bool redraw, int story) {
  GetOptionsServices().NotifyTextChanged(redraw, story);
}
void CNavBarServices::NotifyTextureChanged(bool redraw, int texture) {
  GetOptionsServices().NotifyTextureChanged(redraw, texture);
}
void CNavBarServices::NotifyConstraintChanged(bool redraw) {
  GetOptionsServices().NotifyConstraintChanged(redraw);
}

void CNavBarServices::SetInternalError(int line, const char* file) {
  GetOptionsServices().SetInternalError(line, file);
}

CString CNavBarServices::GetRootPath() { return GetOptionsServices().GetRootPath(); }

CString CNavBarServices::GetExportFolder() {
  CString folder = GetOptionsServices().GetDocPath();
  if (!folder.IsEmpty()) return folder;
#ifdef _WIN32
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kOptionsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char buffer[kMaxFolderLength + 1] = {};
    DWORD type = 0;
    // One byte less than the buffer is offered: registry strings may be stored without a
    // terminator, and the last zero byte then still ends the text. A longer value makes the query
    // fail, and the root path is used.
    DWORD size = sizeof(buffer) - 1;
    const bool ok = RegQueryValueExA(key, "ExportDir", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_SZ;
    RegCloseKey(key);
    if (ok && buffer[0]) return CString(buffer);
  }
#endif
  return GetRootPath();
}

int CNavBarServices::MeasureTextWidth(const CString& text) {
#ifdef _WIN32
  HDC context = CreateCompatibleDC(nullptr);
  if (!context) return -1;
  SIZE size = {0, 0};
  const BOOL ok = GetTextExtentPoint32A(context, text, text.GetLength(), &size);
  DeleteDC(context);
  // Failure is -1 because 0 is a possible width.
  return ok ? static_cast<int>(size.cx) : -1;
#else
  (void)text;
  return -1;
#endif
}

int CNavBarServices::MeasureTextWidthInFont(const CString& text, const CString& face, int points, bool bold,
                                            bool italic) {
#ifdef _WIN32
  HDC context = CreateCompatibleDC(nullptr);
  if (!context) return -1;
  // The negative height asks for the character height without internal leading. At 96 dots per
  // inch, 12 points give 12 * 96 / 72 = 16, passed as -16.
  HFONT font = CreateFontA(-MulDiv(points, GetDeviceCaps(context, LOGPIXELSY), 72), 0, 0, 0,
                           bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
  if (!font) {
    DeleteDC(context);
    return -1;
  }
  HGDIOBJ old = SelectObject(context, font);
  SIZE size = {0, 0};
  const BOOL ok = GetTextExtentPoint32A(context, text, text.GetLength(), &size);
  // The font must leave the context before DeleteObject, since GDI does not delete a selected
  // font.
  SelectObject(context, old);
  DeleteObject(font);
  DeleteDC(context);
  return ok ? static_cast<int>(size.cx) : -1;
#else
  (void)text, (void)face, (void)points, (void)bold, (void)italic;
  return -1;
#endif
}

bool CNavBarServices::LookupFontFamily(const CString& face, bool& serif, bool& bold, bool& italic) {
#ifdef _WIN32
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  CFontFamilyAnswer answer;
  EnumFontFamiliesA(screen, face, reinterpret_cast<FONTENUMPROCA>(&TakeFirstFamily),
                    reinterpret_cast<LPARAM>(&answer));
  ReleaseDC(nullptr, screen);
  // On failure the caller's three flags keep their former values.
  if (!answer.found) return false;
  serif = answer.serif;
  bold = answer.bold;
  italic = answer.italic;
  return true;
#else
  (void)face;
  (void)serif;
  (void)bold;
  (void)italic;
  return false;
#endif
}

bool CNavBarServices::SaveThumbnail(const CString& path, const Bitmap32& image) {
  return SaveGif(DocumentFiles::NativePath(path), &image) != 0;
}

CNavBarServices& GetNavBarServices() { return *g_navBarServices; }

void SetNavBarServices(CNavBarServices* services) {
  // The pointer is only borrowed: an installed object must outlive its use here, or be replaced
  // before it is destroyed.
  g_navBarServices = services ? services : &g_defaultNavBarServices;
}
