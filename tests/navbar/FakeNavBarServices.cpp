/*
 * Gives navigation bar tests a scratch folder, a template graphic and predictable answers in place
 * of the real renderer and font lookup. The object installs itself as both the navigation bar's
 * and the options' services when built and withdraws when destroyed, so it must outlive the code
 * that calls them. Pictures are flat fills whose width and colour follow from the current
 * graphic's text and colour 1, and calls are counted or recorded for tests to check.
 */
#include "tests/navbar/FakeNavBarServices.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "document/DocumentFiles.h"

namespace fs = std::filesystem;

// Lets a test work out the pixel it should see: colour 0x102030 with a text of 4 characters gives
// 0x102034. The top byte of the colour is dropped.
std::uint32_t FakePixel(COLORREF colour, int textLength) {
  return (colour & 0xFFFFFFu) ^ static_cast<std::uint32_t>(textLength);
}

// Just entry 1 varies, and it is the colour RenderCurrentGraphic paints with.
void SetTemplateColours(COptions& record, COLORREF colour1) {
  record.SetColourCount(4, true);
  const char* names[] = {"Background", "Face", "Text", "Edge"};
  const COLORREF values[] = {0xFFFFFF, colour1, 0x000000, 0x808080};
  for (int i = 0; i < 4; ++i) {
    record.SetColourProperty(i, values[i], names[i], names[i], i, 1, names[i]);
    record.SetColourKind(i, i == 0 ? 1 : 0);
  }
}

CFakeNavBarServices::CFakeNavBarServices() {
  static std::atomic<int> counter{0};
  std::random_device random;
  // The random number keeps test processes apart, the counter keeps objects within one process
  // apart.
  const fs::path native =
      fs::temp_directory_path() / ("bw-navbar-" + std::to_string(random()) + "-" + std::to_string(counter++));
  fs::create_directories(native / "tmp");
  m_nativeFolder = native.string();
  std::string text = m_nativeFolder;
#ifndef _WIN32
  // The program's paths use backslashes; m_nativeFolder keeps the native form for the removal at
  // the end.
  for (char& c : text)
    if (c == '/') c = '\\';
#endif
  folder = CString(text.c_str()) + "\\";
  tempFolder = folder + "tmp\\";
  SetNavBarServices(this);
  SetOptionsServices(this);
  for (const char* kiq : {"Button.kiq", "Button_over.kiq"}) WriteFile(kiq, "template");
  MakeTemplateRecord(graphic, 0x102030);
}

void CFakeNavBarServices::MakeTemplateRecord(COptions& record, COLORREF colour1, const char* kiq) const {
  record.SetGraphicType(kGraphicButton);
  record.SetKiqFileName(kiq);
  SetTemplateColours(record, colour1);
}

CFakeNavBarServices::~CFakeNavBarServices() {
  SetNavBarServices(nullptr);
  SetOptionsServices(nullptr);
  // With an error code a failed removal is ignored; the throwing form must not be used in a
  // destructor.
  std::error_code error;
  fs::remove_all(m_nativeFolder, error);
}

bool CFakeNavBarServices::RenderCurrentGraphic(Bitmap32& image) {
  ++renders;
  const CString text = graphic.GetStoryText(0);
  renderedTexts.push_back(std::string(text));
  int width = text.GetLength() > 0 ? 8 * text.GetLength() : 8;
  // A constrained width is in unscaled units: 33 at scale 1.25 gives 41 pixels. Without one, the
  // width comes from textWidths or from 8 pixels a character, and is stored back unscaled as the
  // base width: 40 pixels at scale 2 become 20.
  if (honourConstrainedWidth) {
    const double scale = graphic.GetScale() > 0 ? graphic.GetScale() : 1.0;
    const double constrained = graphic.GetConstrainedWidth(-1);
    if (constrained > 0) {
      width = static_cast<int>(constrained * scale + 0.5);
    } else {
      if (const TextWidth* known = FindTextWidth(text)) width = known->rendered;
      graphic.SetBaseSize(width / scale, graphic.GetBaseHeight(), scale);
    }
  }
  return image.CreateFilled(width, 20, FakePixel(graphic.GetColourValue(1), text.GetLength())) == 0;
}

// By default text measures 7 pixels a character but renders at 8, so five characters measure 35
// and draw 40; an entry in textWidths sets both.
int CFakeNavBarServices::MeasureTextWidth(const CString& text) {
  const TextWidth* known = FindTextWidth(text);
  return known ? known->measured : 7 * text.GetLength();
}

const CFakeNavBarServices::TextWidth* CFakeNavBarServices::FindTextWidth(const CString& text) const {
  for (const TextWidth& entry : textWidths)
    if (entry.text == text.GetString()) return &entry;
  return nullptr;
}

void CFakeNavBarServices::Refresh(bool redraw, DWORD flags) {
  ++refreshes;
  if (refreshRenders) bar.Render(redraw, static_cast<int>(flags));
}

bool CFakeNavBarServices::ShowBarImage(const Bitmap32& image, bool) {
  return shown.CreateFromPixels(image.Width(), image.Height(), image.Pixels()) == 0;
}

// Knows a single face, compared without regard to case; for others the three flags are left as
// they were.
bool CFakeNavBarServices::LookupFontFamily(const CString& face, bool& serif, bool& bold, bool& italic) {
  if (face.CompareNoCase("Times New Roman") == 0) {
    serif = true;
    bold = false;
    italic = true;
    return true;
  }
  return false;
}

// The request is recorded either way; with writeThumbnails off it reports success without writing
// a file.
bool CFakeNavBarServices::SaveThumbnail(const CString& path, const Bitmap32& image) {
  thumbnailPath = path;
  thumbnailWidth = image.Width();
  thumbnailHeight = image.Height();
  return !writeThumbnails || CNavBarServices::SaveThumbnail(path, image);
}

bool CFakeNavBarServices::Exists(const char* name) const { return DocumentFiles::FileExists(Path(name)); }

void CFakeNavBarServices::WriteFile(const char* name, const std::string& bytes) const {
  std::ofstream out(std::string(DocumentFiles::NativePath(Path(name))), std::ios::binary);
  out << bytes;
}

void CFakeNavBarServices::MakeFolder(const char* name) const {
  fs::create_directories(std::string(DocumentFiles::NativePath(Path(name))));
}

void CFakeNavBarServices::MakeButtonRow() {
  bar.CreateDefaultButtons();
  bar.SetVertical(false);
  bar.SetSizingMode(1);
  bar.SetButtonSpacing(2);
  bar.SetStateEnabled(0, 1);
}
