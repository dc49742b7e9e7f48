/*
 * Loads picture files into Bitmap32s and tells their sizes, choosing the decoder by the path:
 * CPngReader for one holding ".png", an ImageImporter for others. An importer is created for each
 * request and called in the order Open, Info, Read, a later step running only if the earlier ones
 * succeeded. Loaders decode into a temporary bitmap and copy it to the caller's at the end.
 * g_creator is the one piece of shared state and decides where importers come from. The navigation
 * bar preview sits on top: it loads up to five thumbnails through LoadImage32 and blits them into
 * one row or column.
 */
#include "bitmap/ImageImport.h"

#include "bitmap/BitmapServices.h"
#include "bitmap/ImageHeader.h"
#include "bitmap/ImageReaderLibraries.h"
#include "bitmap/bitmapmanip.h"
#include "util/FilePlatform.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr HRESULT kImportOk = 0;
// The cast makes the value negative, which the hr < 0 tests of the callers rely on.
constexpr HRESULT kImportPointerResult = static_cast<HRESULT>(0x80004003);

// Declared ahead because its two definitions, one per platform, stand at the end of the file.
HRESULT PlatformCreateImporter(std::unique_ptr<ImageImporter>& importer);
// Null selects PlatformCreateImporter.
ImageImporterCreator g_creator = nullptr;

// Looks for ".png" anywhere in the path, not just at its end: "a.PNG.bak" counts too. The path
// must not be null. The lambda takes unsigned char because std::tolower is undefined for negative
// values.
bool IsPngPath(const char* path) {
  std::string lower(path);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower.find(".png") != std::string::npos;
}

// Both limits matter: 32767 x 1024 is 33,553,408 pixels and passes, 32767 x 1025 is 33,586,175 and
// exceeds 2^25 though each side is allowed. The positive tests come first so that no negative
// value reaches the unsigned product.
bool SizeAccepted(long width, long height) {
  return width > 0 && height > 0 && width <= kMaxImportSide && height <= kMaxImportSide &&
         std::uint64_t(width) * std::uint64_t(height) <= kMaxImportPixels;
}

// Tests by opening for reading, so a file that is there but cannot be opened counts as missing.
bool FileExists(const CString& path) {
  std::FILE* file = std::fopen(path.GetString(), "rb");
  if (file) std::fclose(file);
  return file != nullptr;
}

}  // namespace

// ---- Importer creation ----

HRESULT CreateImageImporter(std::unique_ptr<ImageImporter>& importer) {
  // Emptied first, so a creator that fails without touching it leaves null and not an older
  // importer.
  importer.reset();
  return g_creator ? g_creator(importer) : PlatformCreateImporter(importer);
}

ImageImporterCreator SetImageImporterCreator(ImageImporterCreator creator) {
  const ImageImporterCreator previous = g_creator;
  g_creator = creator;
  return previous;
}

// ---- CPngReader ----

void CPngReader::Open(const char* path, int& width, int& height) {
  // Lets one reader be opened again without leaking the earlier file.
  Close();
  m_file = path ? FileSystem::OpenStream(path, "rb") : nullptr;
  if (!m_file) throw PngReadError{};
  // With a file set, the reading functions ignore the data pointer and size. They also rewind the
  // file themselves, so the same stream serves here and again in ReadRows.
  const BwImageSource source = {nullptr, 0, m_file};
  const int code = BwPngReadSize(&source, kMaxImportSide, kMaxImportPixels, &m_width, &m_height);
  if (code != kBwImageOk) {
    // A picture beyond the limits has already put its size into the members. Closing keeps that
    // size from being used, as ReadRows refuses without a file.
    Close();
    if (code == kBwImageNoMemory) throw std::bad_alloc();
    throw PngReadError{};
  }
  // Reached on success alone: after a throw the caller's variables keep their values.
  width = m_width;
  height = m_height;
}

void CPngReader::ReadRows(Bitmap32& bitmap) {
  // The row pointers below are computed from the size found by Open, so a bitmap of another size
  // would be written outside its pixels. A missing or failed Open is caught here too, by the null
  // file.
  if (!m_file || !bitmap.Pixels() || bitmap.Width() != m_width || bitmap.Height() != m_height) throw PngReadError{};
  // The file's first row is the top of the picture: the bitmap's last memory row.
  std::vector<unsigned int*> rows(static_cast<std::size_t>(m_height));
  // With a height of 3, file row 0 goes to memory row 2, row 1 to row 1 and row 2 to row 0.
  for (int y = 0; y < m_height; ++y)
    rows[std::size_t(y)] = reinterpret_cast<unsigned int*>(bitmap.Pixels()) + std::size_t(m_height - 1 - y) * std::size_t(m_width);
  const BwImageSource source = {nullptr, 0, m_file};
  // The 1 asks for gamma correction for display. The pixels are decoded straight into the bitmap's
  // rows, so a failure can leave it partly written.
  const int code = BwPngReadPixels(&source, kMaxImportSide, kMaxImportPixels, 1, rows.data(), m_width, m_height);
  if (code == kBwImageNoMemory) throw std::bad_alloc();
  if (code != kBwImageOk) throw PngReadError{};
}

void CPngReader::Close() {
  if (m_file) std::fclose(m_file);
  // Nulling the pointer makes a second Close harmless; the destructor calls it again after an
  // explicit one.
  m_file = nullptr;
}

// Exceptions end here and become results. A null path also arrives as kPngFailedResult, through
// the throw in Open.
HRESULT LoadPng(Bitmap32* bitmap, const char* path) {
  if (!bitmap) return kPngFailedResult;
  try {
    CPngReader reader;
    int width = 0, height = 0;
    reader.Open(path, width, height);
    // Read into a new picture so that a failure leaves the caller's bitmap as it was.
    Bitmap32 picture;
    // A nonzero return is taken as lack of memory.
    if (picture.CreateFilled(width, height, 0x000000FFu) != 0) throw std::bad_alloc();
    reader.ReadRows(picture);
    reader.Close();
    if (bitmap->CreateFromPixels(width, height, picture.Pixels()) != 0) throw std::bad_alloc();
    return kImportOk;
  } catch (const std::bad_alloc&) {
    return kPngOutOfMemoryResult;
  } catch (...) {
    return kPngFailedResult;
  }
}

HRESULT GetPngSize(const char* path, int& width, int& height) {
  // Open writes the size on success alone, so after a failure both stay 0.
  width = height = 0;
  try {
    CPngReader reader;
    reader.Open(path, width, height);
    return kImportOk;
  } catch (const std::bad_alloc&) {
    return kPngOutOfMemoryResult;
  } catch (...) {
    return kPngFailedResult;
  }
}

// ---- Import ----

HRESULT LoadImage32(Bitmap32* bitmap, const char* path) {
  if (!bitmap || !path) return kImportPointerResult;
  if (IsPngPath(path)) return LoadPng(bitmap, path);
  std::unique_ptr<ImageImporter> importer;
  // The importer is used below on the strength of hr alone, so a creator must not report success
  // and leave it empty.
  HRESULT hr = CreateImageImporter(importer);
  long handle = 0, width = 0, height = 0, depth = 0;
  if (hr >= 0) hr = importer->Open(path, handle);
  if (hr >= 0) hr = importer->Info(handle, width, height, depth);
  if (hr < 0) return hr;
  // Only 32-bit pixels are the program's own: any other depth is refused rather than reported
  // as success with the bitmap untouched.
  if (depth != 32) return kImportDepthNotSupportedResult;
  // Must precede the casts to int and the byte count below: 2^25 pixels of 4 bytes are 2^27, which
  // fits a 32-bit long.
  if (!SizeAccepted(width, height)) return kOutOfMemoryResult;
  Bitmap32 picture;
  if (picture.CreateFilled(int(width), int(height), 0) != 0) return kOutOfMemoryResult;
  // Four bytes a pixel, so 640 x 480 asks for 1,228,800 bytes. The rows stay in the order the
  // importer delivers them.
  hr = importer->Read(handle, width * height * 4, picture.Pixels());
  if (hr < 0) return hr;
  if (bitmap->CreateFromPixels(int(width), int(height), picture.Pixels()) != 0) return kOutOfMemoryResult;
  // May be a positive success code of the importer, so callers must test for a negative value and
  // not compare with 0.
  return hr;
}

// Writes right and bottom on success alone; left and top are never touched.
int GetImageSize(const char* path, RECT* rect) {
  if (!path || !rect) return 0;
  if (IsPngPath(path)) {
    int width = 0, height = 0;
    if (GetPngSize(path, width, height) != kImportOk) return 0;
    rect->right = width;
    rect->bottom = height;
    return 1;
  }
  std::unique_ptr<ImageImporter> importer;
  HRESULT hr = CreateImageImporter(importer);
  long handle = 0, width = 0, height = 0, depth = 0;
  if (hr >= 0) hr = importer->Open(path, handle);
  if (hr >= 0) hr = importer->Info(handle, width, height, depth);
  if (hr < 0) return 0;
  rect->right = width;
  rect->bottom = height;
  return 1;
}

int GetImageSizeFromHeader(const char* path, RECT* rect) {
  if (!path || !rect) return 0;
  std::FILE* file = FileSystem::OpenStream(path, "rb");
  if (!file) return 0;
  const ImageHeaderSize header = ReadImageHeaderSize(file);
  // Closed before the fallbacks below, which open the path again for themselves.
  std::fclose(file);
  // The readers behind GetImageSize: the PNG reader for a ".png" path, which takes nothing
  // else and no header this reader refuses; the importer, which tells the format by the content,
  // for any other. What this reader does not know, or refuses where the importer may be more
  // lenient, goes to the importer as before.
  if (IsPngPath(path)) {
    if (header.format == ImageHeaderFormat::kUnknown) return GetImageSize(path, rect);
    if (header.format != ImageHeaderFormat::kPng || !header.valid) return 0;
  } else if (!header.valid) {
    return GetImageSize(path, rect);
  }
  // A valid header of 40000 x 10 ends here with 0, without a fallback.
  if (!SizeAccepted(header.width, header.height)) return 0;
  rect->right = header.width;
  rect->bottom = header.height;
  return 1;
}

int CheckImporterAvailable() {
  std::unique_ptr<ImageImporter> importer;
  // The null test covers a creator that reports success without delivering an object. The importer
  // made for the check is destroyed on return.
  if (CreateImageImporter(importer) < 0 || !importer) {
    GetBitmapServices().ReportError(kImporterProblemMessage, "Imgrex");
    return 0;
  }
  return 1;
}

// ---- Navigation bar preview ----

Bitmap32* ComposeNavBarPreview(const CString& folderPrefix, const CString& itemText) {
  if (itemText.IsEmpty()) return nullptr;
  // Example: "Main |1024|x" gives the name "Main" and the number 1024, which is 0x400, so the bar
  // is vertical. Without a '|' the whole text is the name and the flags stay 0, a horizontal bar.
  const int bar = itemText.Find('|');
  CString name = bar < 0 ? itemText : itemText.Left(bar);
  name.TrimRight(' ');
  long flags = 0;
  if (bar >= 0) {
    const CString rest = itemText.Mid(bar + 1);
    const int second = rest.Find('|');
    flags = std::strtol((second < 0 ? rest : rest.Left(second)).GetString(), nullptr, 10);
  }
  const bool vertical = (flags & 0x400) != 0;
  const CString base = folderPrefix + name;

  // First state, second, third (with the older names as fallbacks), then the two caps.
  const char* const states[3][2] = {{"#1.qgt", "_off.qgt"}, {"#2.qgt", "_over.qgt"}, {"#3.qgt", "_on.qgt"}};
  const char* const caps[2] = {vertical ? "_top.qgt" : "_left.qgt", vertical ? "_bottom.qgt" : "_right.qgt"};
  std::unique_ptr<Bitmap32> parts[3], capParts[2];
  bool failed = false;
  // A missing file just leaves its part null. A file that is there but does not load sets failed,
  // which turns the remaining calls into no-ops.
  const auto load = [&failed](std::unique_ptr<Bitmap32>& part, const CString& path) {
    if (failed || !FileExists(path)) return;
    part.reset(new (std::nothrow) Bitmap32);
    if (!part || LoadImage32(part.get(), path.GetString()) < 0 || !part->Pixels()) {
      part.reset();
      failed = true;
    }
  };
  for (int i = 0; i < 3; ++i) {
    const CString current = base + states[i][0];
    // The older name is tried only when the newer file is missing; a newer file that does not load
    // fails the whole preview.
    load(parts[i], FileExists(current) ? current : base + states[i][1]);
  }
  for (int i = 0; i < 2; ++i) load(capParts[i], base + caps[i]);
  if (failed || !parts[0]) return nullptr;

  // Left or top cap, the three states, right or bottom cap.
  const Bitmap32* order[5] = {capParts[0].get(), parts[0].get(), parts[1].get(), parts[2].get(), capParts[1].get()};
  long long width = 0, height = 0;
  // Lengths add up along the bar: two caps 10 wide and three states 50 wide give 170. The size
  // across it comes from the first state alone.
  for (const Bitmap32* part : order) {
    if (!part) continue;
    if (vertical)
      height += part->Height();
    else
      width += part->Width();
  }
  if (vertical)
    width = parts[0]->Width();
  else
    height = parts[0]->Height();
  // Clamping to one past the limit keeps the value within a long and still too large for
  // SizeAccepted.
  if (width <= 0 || height <= 0 || !SizeAccepted(long(std::min<long long>(width, kMaxImportSide + 1LL)),
                                                 long(std::min<long long>(height, kMaxImportSide + 1LL))))
    return nullptr;
  std::unique_ptr<Bitmap32> result(new (std::nothrow) Bitmap32);
  if (!result || result->CreateFilled(int(width), int(height), 0xFFFFFFFFu) != 0) return nullptr;
  int x = 0, top = 0;  // top: rows taken from the top as displayed
  for (const Bitmap32* part : order) {
    if (!part) continue;
    // In a column 100 rows high, a cap of 20 rows goes to y 80 and a state of 60 rows after it to
    // y 20.
    if (vertical) {
      // Left-aligned from the top: memory rows count from the bottom.
      const int y = int(height) - top - part->Height();
      BlitARGB(part->Pixels(), 0, 0, part->Width(), part->Height(), result->Pixels(), 0, y, int(width), int(height),
               false, false, -1);
      top += part->Height();
    } else {
      // Bottom-aligned from the left.
      BlitARGB(part->Pixels(), 0, 0, part->Width(), part->Height(), result->Pixels(), x, 0, int(width), int(height),
               false, false, -1);
      x += part->Width();
    }
  }
  // The caller owns the returned bitmap; the loaded parts are freed here.
  return result.release();
}

// ---- The platform's importer ----

#ifdef _WIN32
#include "components/imgrex/Imgrex.h"

namespace {
// Converts a text in the system code page to a new BSTR (FreeBSTR releases it).
BSTR ToBSTR(const char* text) {
  // The length counts the terminating null: "abc" gives 4. SysAllocStringLen adds room for the
  // null itself, hence length - 1 below, and the second conversion fills all 4.
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return nullptr;
  BSTR result = SysAllocStringLen(nullptr, UINT(length - 1));
  if (result) MultiByteToWideChar(CP_ACP, 0, text, -1, result, length);
  return result;
}
void FreeBSTR(BSTR text) { SysFreeString(text); }

// Takes over the one reference the creator holds, without an AddRef, and gives it back in the
// destructor. The pointer must not be null.
class ComImageImporter final : public ImageImporter {
public:
  explicit ComImageImporter(IImgrex* importer) : m_importer(importer) {}
  ~ComImageImporter() override { m_importer->Release(); }
  HRESULT Open(const char* path, long& handle) override {
    BSTR name = ToBSTR(path);
    if (!name) return E_OUTOFMEMORY;
    const HRESULT hr = m_importer->Open(name, &handle);
    // Freed before the result is looked at, so a failed Open leaks nothing.
    FreeBSTR(name);
    return hr;
  }
  HRESULT Info(long handle, long& width, long& height, long& bitsPerPixel) override {
    return m_importer->Info(handle, &width, &height, &bitsPerPixel);
  }
  HRESULT Read(long handle, long byteCount, void* destination) override {
    return m_importer->Read(handle, byteCount, destination);
  }

private:
  IImgrex* m_importer;
};

HRESULT PlatformCreateImporter(std::unique_ptr<ImageImporter>& importer) {
  IImgrex* object = nullptr;
  // COM must already be initialised on the calling thread. Success hands over one reference in
  // object.
  const HRESULT hr = CoCreateInstance(kImgrexClassId, nullptr, CLSCTX_INPROC_SERVER, kImgrexInterfaceId,
                                      reinterpret_cast<void**>(&object));
  if (hr < 0) return hr;
  importer.reset(new (std::nothrow) ComImageImporter(object));
  if (!importer) {
    // No wrapper exists to release the reference when its allocation failed.
    object->Release();
    return E_OUTOFMEMORY;
  }
  return hr;
}
}  // namespace
#else
namespace {
// Only Windows has the outside importer.
HRESULT PlatformCreateImporter(std::unique_ptr<ImageImporter>&) { return kImporterNotRegisteredResult; }
}  // namespace
#endif
