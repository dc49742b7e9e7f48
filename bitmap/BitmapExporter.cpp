/*
 * Turns the current graphic into a GIF, PNG or JPEG file, or into a clipboard bitmap. ExportToFile
 * fetches the rendered picture, has the format's Export translate the record into settings, and
 * then WritePixels opens a writer that CreateWriter builds from those settings; Export therefore
 * has to run before WritePixels. For a thumbnail the shared record's scale and transparency are
 * changed for the duration of the export and put back afterwards. Result conventions differ:
 * ExportToFile returns 0 for success and 1 for failure, Export returns 1, and the writer calls
 * return ImageExporter codes.
 */
#include "bitmap/BitmapExporter.h"

#include "bitmap/Bitmap32.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/ExportRecord.h"
#include "bitmap/GifImageExporter.h"
#include "bitmap/JpegImageExporter.h"
#include "bitmap/PngImageExporter.h"
#include "bitmap/TessroContextConversion.h"
#include "bitmap/bitmapmanip.h"
#include "raster/Tessro.h"
#include "util/FilePlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#ifdef _WIN32
#include <windows.h>
#endif

IMPLEMENT_DYNAMIC(CBitmapExporter, CObject)
IMPLEMENT_DYNAMIC(CGifBitmapExporter, CBitmapExporter)
IMPLEMENT_DYNAMIC(CPngBitmapExporter, CGifBitmapExporter)
IMPLEMENT_DYNAMIC(CJpegBitmapExporter, CBitmapExporter)

namespace {
const char kBitmapExporterSource[] = "bitmapexporter";

enum TextId {
  kTextGif = 33223, kTextMultipleGifs = 33224, kTextPng = 33225, kTextMultiplePngs = 33226,
  kTextJpeg = 33227, kTextMultipleJpegs = 33228, kTextAnimatedGif = 33229, kTextNone = 33230,
  kTextYesOneBit = 33231, kTextYesAlpha = 33232, kTextColours4 = 33233, kTextColours8 = 33234,
  kTextTrueColour24 = 33235, kTextTrueColour32 = 33236, kTextOptimisedPalette = 33237,
  kTextDitherNone = 33238, kTextDiffusion = 33239, kTextOrdered = 33240, kTextPixelSize = 33243,
  kTextBytes = 32830, kTextKiloReal = 32831, kTextKiloWhole = 32838,
};

CString Text(int id) { return CString(GetBitmapServices().LoadString(id).c_str()); }

// A longer path is cut to kExportPathLength - 1 characters; the zero fill keeps the result
// terminated, and a null path gives an empty string.
void CopyPath(char (&target)[kExportPathLength], const char* path) {
  std::memset(target, 0, sizeof target);
  if (path) std::strncpy(target, path, kExportPathLength - 1);
}

// Fresh settings for an export to path.
template <class Settings>
void StartSettings(Settings& settings, const char* path) {
  settings = Settings{};
  CopyPath(settings.path, path);
}

int RoundHalfAway(double v) { return int(v < 0 ? v - 0.5 : v + 0.5); }

// Deletes a writer that was not handed on.
struct WriterGuard {
  ImageExporter* writer;
  ~WriterGuard() { delete writer; }
  // Clearing the pointer first leaves the destructor nothing to delete, so the caller becomes the
  // owner.
  ImageExporter* Release() { ImageExporter* w = writer; writer = nullptr; return w; }
};

// Turns a writer's result code into an exception, so that a chain of set-up calls stops at the
// first failure. WritePixels catches it and turns it back into a code.
void Check(int result) {
  if (result != ImageExporter::kSuccess) throw ImageExporter::Error(result);
}
}  // namespace

CBitmapExporter::~CBitmapExporter() { delete m_pixels; }

CString CBitmapExporter::GetPaletteText() {
  if (m_record && m_record->GetExportBpp() < 9) return Text(kTextOptimisedPalette);
  return CString();
}

CString CBitmapExporter::GetDitherText() {
  if (!m_record || m_record->GetExportBpp() >= 9) return CString();
  switch (m_record->GetExportDither()) {
    case 0: return Text(kTextDitherNone);
    case 1: return Text(kTextOrdered);
    default: return Text(kTextDiffusion);
  }
}

// Writes the pixels with the settings that the last Export left. Errors thrown anywhere in the
// chain, including those from CreateWriter, end up as the returned code, so nothing is thrown to
// the caller.
int CBitmapExporter::WritePixels(const std::uint32_t* pixels) {
  const ExportSettings* settings = GetSettings();
  if (!settings || !pixels) return ImageExporter::kBadArgument;
  ImageExporter* writer = nullptr;
  int result = ImageExporter::kSuccess;
  try {
    writer = CreateWriter();
    writer->SetBase(m_base);
    Check(writer->Open(settings->path));
    // Describes the caller's pixels without copying them: 4 bytes a pixel and no row padding. The
    // const is cast away only because BITMAP has a non-const pointer.
    BITMAP image{0, settings->width, settings->height, settings->width * 4, 1, 32,
                 const_cast<std::uint32_t*>(pixels)};
    // The writer's own result decides: a failed write is never reported as success.
    Check(writer->WriteImage(&image));
    result = writer->Close();
  } catch (ImageExporter::Error code) {
    result = code;
  } catch (...) {
    result = ImageExporter::kOutOfMemory;
  }
  // Close's result is kept rather than thrown, so a failed close comes through here too. The
  // writer is still null when CreateWriter itself threw; the half-built one was deleted by its
  // guard.
  if (result != ImageExporter::kSuccess && writer) writer->Abort();
  delete writer;
  return result;
}

// Returns 0 when the file was written and 1 otherwise. With fit set, a thumbnail is first scaled
// by the graphic's output size, and then by the factor for its type.
int CBitmapExporter::ExportToFile(const char* path, int fit) {
  BitmapServices& services = GetBitmapServices();
  ExportRecord* record = services.GetOptions();
  m_record = record;
  if (!record) return 1;
  m_path = path;
  // (Below a base the caller's folder is there: one made by its whole path could be made
  // through a link.)
  if (m_base.IsEmpty()) services.CreateFolder(path);
  int width = record->GetPixelWidth(), height = record->GetPixelHeight();
  if (width == 0) width = 200;
  if (height == 0) height = 100;

  const bool picture = record->GetGraphicType() == kGraphicTypePicture;
  const double oldScale = record->GetScale();
  bool scaleChanged = false;
  if (m_thumbnail) {
    double s = oldScale;
    const int type = record->GetGraphicType();
    if (fit) {
      const SIZE output = record->GetOutputSize();
      if (output.cx > 0 && output.cy > 0) {
        const double w = output.cx, h = output.cy;
        // Type 12 is fitted into 120 x 120 and may grow: 240 x 60 gives min(0.5, 2) = 0.5. The
        // others are only limited to a width of 500: 1000 wide gives 0.5, and the default factor
        // below makes that 0.4.
        const double factor = type == 12 ? std::min(120.0 / w, 120.0 / h) : std::min(w, 500.0) / w;
        s *= factor;
      }
    }
    switch (type) {
      case 1: case 3: case 12: break;
      case 2: case 6: s *= 0.7; break;
      case 4: s *= 0.5; break;
      default: s *= 0.8; break;
    }
    if (s != oldScale) {
      record->SetScale(s);
      scaleChanged = true;
    }
    // Read after SetScale, so that the size asked for belongs to the thumbnail's scale.
    width = RoundHalfAway(record->GetScaledWidth());
    height = RoundHalfAway(record->GetScaledHeight());
  }
  // Each return after the scale change has to run this, or the user's graphic would keep the
  // thumbnail's scale.
  auto restoreScale = [&] {
    if (scaleChanged) record->SetScale(oldScale);
  };
  // A thumbnail is rendered afresh because its scale may just have changed.
  if (m_thumbnail || picture) {
    if (!services.RenderPreview(0, 1)) {
      restoreScale();
      return 1;
    }
  }
  const int oldTransparent = record->GetTransparent();
  // Only a real change marks the record modified.
  if (m_thumbnail && oldTransparent != 0) record->SetTransparent(0);

  int result = 0;
  delete m_pixels;
  m_pixels = services.GetRenderedBitmap(width, height);
  if (!m_pixels || !m_pixels->Pixels()) {
    result = 1;
  } else {
    // The size of the bitmap actually delivered counts from here on; it may differ from the one
    // requested.
    width = m_pixels->Width();
    height = m_pixels->Height();
    const int type = record->GetExportType();
    // Only formats with one-bit transparency need their pixels split into clear and opaque. PNG at
    // 24 or 32 bits skips this, as does a thumbnail, whose transparency was turned off above.
    if (record->GetTransparent() &&
        (type == kExportGif || (type == kExportPng && record->GetExportBpp() < 24)))
      ThresholdTransparency(m_pixels->Pixels(), width, height, record->GetTransThreshold());
    int written = 0;
    // A picture's thumbnail is a 250 x 50 strip tiled with it. The settings must carry the strip's
    // size, not the picture's, because WritePixels describes the pixel block by them.
    if (m_thumbnail && picture) {
      Bitmap32 strip;
      const int stripWidth = 250, stripHeight = 50;
      if (strip.Create(stripWidth, stripHeight) == 0) {
        strip.TileFrom(*m_pixels);
        Export(record, path, stripWidth, stripHeight, m_thumbnail, strip.Pixels());
        written = WritePixels(strip.Pixels());
      } else {
        written = ImageExporter::kOutOfMemory;
      }
    } else {
      Export(record, path, width, height, m_thumbnail, m_pixels->Pixels());
      written = WritePixels(m_pixels->Pixels());
    }
    if (written != 0) result = 1;
  }

  if (record->GetTransparent() != oldTransparent) record->SetTransparent(oldTransparent);
  restoreScale();
  // Comes after both values are restored, so that the preview is rendered again from the user's
  // own settings.
  if (m_thumbnail && !picture) services.RenderPreview(0, 1);
  delete m_pixels;
  m_pixels = nullptr;
  return result;
}

#ifdef _WIN32
// Builds a header followed directly by 24-bit rows, the layout of a packed DIB. The caller
// receives the unlocked block and owns it; null means that there was no record, no picture or no
// memory.
HGLOBAL CBitmapExporter::CopyToClipboard() {
  BitmapServices& services = GetBitmapServices();
  if (!m_record) m_record = services.GetOptions();
  if (!m_record) return nullptr;
  int width = m_record->GetPixelWidth(), height = m_record->GetPixelHeight();
  if (width == 0) width = 200;
  if (height == 0) height = 100;
  std::unique_ptr<Bitmap32> render(services.GetRenderedBitmap(width, height));
  if (!render || !render->Pixels()) return nullptr;
  width = render->Width();
  height = render->Height();
  // Pack in place into 24-bit rows padded to 4 bytes (each row is shorter than its source).
  const int rowBytes = (width * 3 + 3) & ~3;
  BYTE* bytes = reinterpret_cast<BYTE*>(render->Pixels());
  for (int y = 0; y < height; ++y) {
    const BYTE* src = bytes + std::size_t(y) * width * 4;
    BYTE* dst = bytes + std::size_t(y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      // Going forwards is what makes packing in place work: pixel x is read at 4x and written at
      // 3x, and a packed row is never longer than its source, so writing does not overtake
      // reading. The three bytes are read before any is stored, since the first pixel's source and
      // target coincide.
      const BYTE b = src[4 * x], g = src[4 * x + 1], r = src[4 * x + 2];
      dst[3 * x] = b;
      dst[3 * x + 1] = g;
      dst[3 * x + 2] = r;
    }
    // Clears the padding, which would otherwise carry leftover render bytes to the clipboard. For
    // a width of 5 the row is 16 bytes and byte 15 is cleared.
    for (int x = width * 3; x < rowBytes; ++x) dst[x] = 0;
  }
  const std::size_t packed = std::size_t(rowBytes) * height;
  if (packed == 0) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(BITMAPINFOHEADER) + packed);
  if (!block) return nullptr;
  BYTE* target = static_cast<BYTE*>(GlobalLock(block));
  if (!target) {
    GlobalFree(block);
    return nullptr;
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  // A positive height declares bottom-up rows, which is the order a Bitmap32 already has in
  // memory.
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  std::memcpy(target, &header, sizeof header);
  std::memcpy(target + sizeof header, bytes, packed);
  GlobalUnlock(block);
  return block;
}
#endif

// ---------------------------------------------------------------------------------------------
// GIF and PNG

namespace {
// The record's setting 1 diffuses a small palette and orders a larger one.
int PaletteDither(int recordDither, bool smallPalette) {
  // A record setting other than 0 and 1 means diffusion for any palette size.
  if (recordDither == 0) return kDitherSettingNone;
  if (recordDither == 1 && !smallPalette) return kDitherSettingOrdered;
  return kDitherSettingDiffusion;
}

// What a palette export takes from the record alike for both formats; a graphic smaller than
// 8 pixels either way is not interlaced.
void ReadPaletteRecord(PaletteExportSettings& settings, ExportRecord* record, int width, int height, int bits,
                       int transparent) {
  settings.bitsPerPixel = bits;
  settings.kind = kSettingsPalette;
  settings.width = width;
  settings.height = height;
  settings.transparent = transparent;
  // The limit is tested on the record's own pixel size, not on the width and height passed in.
  settings.interlace = record->GetPixelWidth() < 8 || record->GetPixelHeight() < 8 ? 0 : record->GetInterlaced();
}

// A thumbnail: 16 optimised colours, diffused, opaque and not interlaced.
void UseThumbnailPalette(PaletteExportSettings& settings) {
  // Overrides values that ReadPaletteRecord and the palette choice have filled in, so it has to
  // come after them. A colour count of 0 makes ConfigureWriter fall back to the palette size, 16.
  settings.bitsPerPixel = 4;
  settings.paletteKind = kPaletteOptimised;
  settings.dither = kDitherSettingDiffusion;
  settings.transparent = 0;
  settings.interlace = 0;
  settings.colourCount = 0;
  settings.paletteSize = 16;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// GIF

int CGifBitmapExporter::CheckOptions() { return m_record && m_record->GetTransparent() ? 0 : 1; }

// Only fills the settings; nothing is written here. A null record leaves them at their defaults
// apart from the path.
int CGifBitmapExporter::Export(ExportRecord* record, const char* path, int width, int height, int thumbnail,
                               const std::uint32_t* pixels) {
  m_width = width;
  m_height = height;
  StartSettings(m_settings, path);
  if (!record) return 1;
  ReadPaletteRecord(m_settings, record, width, height, record->GetExportBpp(), record->GetTransparent());
  // Small means exactly 16 colours here, while PNG counts everything up to 16.
  m_settings.dither = PaletteDither(record->GetExportDither(), record->GetGifPaletteSize() == 16);
  m_settings.paletteKind = record->GetExportPalette() == 0 ? kPaletteStandard : kPaletteOptimised;
  if (thumbnail) {
    UseThumbnailPalette(m_settings);
  } else if (record->GetExportPalette() != 0) {
    m_settings.colourCount = 0;
    m_settings.paletteSize = record->GetGifPaletteSize();
  } else if (pixels) {
    // The pixels are not read, only tested for null: the standard palette's size follows from the
    // bit depth.
    m_settings.colourCount = m_settings.paletteSize = m_settings.bitsPerPixel == 8 ? 256 : 16;
  }
  return 1;
}

CString CGifBitmapExporter::GetFormatText(bool multiple) {
  if (!m_record) return CString();
  // An animation is one file holding all the states, so this is decided before the plural is
  // considered.
  if (m_record->GetStateCount() >= 2) return Text(kTextAnimatedGif);
  return Text(multiple ? kTextMultipleGifs : kTextGif);
}

bool CGifBitmapExporter::WillBeTransparent() const {
  // A bar's preview page asks before this exporter wrote anything: then the record says.
  if (m_settings.kind == kSettingsPalette) return m_settings.transparent != 0;
  // Thumbnails are exported opaque whatever the record says.
  return m_record && !m_thumbnail && m_record->GetTransparent() != 0;
}

CString CGifBitmapExporter::GetTransparencyText() {
  return Text(WillBeTransparent() ? kTextYesOneBit : kTextNone);
}

CString CGifBitmapExporter::GetColourDepthText() {
  if (!m_record) return CString();
  return FormatColourDepth(m_record->GetExportBpp(), m_record->GetGifPaletteSize());
}

namespace {
// The GIF and PNG writers are set up alike from the palette settings.
template <class Writer>
ImageExporter* CreatePaletteWriter(const PaletteExportSettings& settings, ExportRecord* record) {
  // Throws on failure instead of returning null, so it belongs inside WritePixels' try block. The
  // guard deletes the writer if any later step throws.
  auto* writer = new Writer;
  WriterGuard guard{writer};
  Check(AttachTessroContext(writer));
  Check(writer->SetBitDepth(settings.bitsPerPixel));
  writer->interlace = settings.interlace != 0;
  Check(ConfigureWriter(&settings, writer, record));
  return guard.Release();
}
}  // namespace

ImageExporter* CGifBitmapExporter::CreateWriter() {
  return CreatePaletteWriter<GifImageExporter>(m_settings, m_record);
}

// ---------------------------------------------------------------------------------------------
// PNG

int CPngBitmapExporter::Export(ExportRecord* record, const char* path, int width, int height, int thumbnail,
                               const std::uint32_t* pixels) {
  m_width = width;
  m_height = height;
  StartSettings(m_settings, path);
  if (!record) return 1;
  const int bits = record->GetExportBpp();
  const int paletteSize = record->GetPngPaletteSize();
  // At 32 bits the flag is dropped, because ConfigureWriter turns transparency on for that depth
  // by itself.
  ReadPaletteRecord(m_settings, record, width, height, bits, bits < 32 ? record->GetTransparent() : 0);
  // Above 8 bits there is no palette to set, so a thumbnail keeps the record's full depth too.
  if (bits <= 8) {
    m_settings.dither = PaletteDither(record->GetExportDither(), paletteSize <= 16);
    m_settings.paletteKind = record->GetExportPalette() == 0 ? kPaletteStandard : kPaletteOptimised;
    if (thumbnail) {
      UseThumbnailPalette(m_settings);
    } else if (record->GetExportPalette() != 0) {
      m_settings.colourCount = m_settings.paletteSize = paletteSize;
    } else {
      m_settings.paletteSize = paletteSize;
      // With the standard palette, 4 bits always counts 16 colours, whatever palette size the
      // record holds; ConfigureWriter prefers this count to the palette size.
      m_settings.colourCount = bits == 8 ? paletteSize : 16;
    }
  }
  return 1;
}

CString CPngBitmapExporter::GetFormatText(bool multiple) {
  if (!m_record) return CString();
  return Text(multiple ? kTextMultiplePngs : kTextPng);
}

CString CPngBitmapExporter::GetTransparencyText() {
  // Settings from an earlier Export win over the record. With neither to go by, or for a thumbnail
  // not yet exported, 0 leads to the text for no transparency.
  const int bits = m_settings.kind == kSettingsPalette ? m_settings.bitsPerPixel
                   : m_record && !m_thumbnail        ? m_record->GetExportBpp()
                                                     : 0;
  if (bits == 32) return Text(kTextYesAlpha);
  if ((bits == 4 || bits == 8) && WillBeTransparent()) return Text(kTextYesOneBit);
  return Text(kTextNone);
}

CString CPngBitmapExporter::GetColourDepthText() {
  if (!m_record) return CString();
  const int bits = m_record->GetExportBpp();
  if (bits > 8) return FormatColourDepth(bits, 0);
  if (m_settings.kind == kSettingsPalette) return FormatColourDepth(bits, m_settings.colourCount);
  // Asked before anything was exported (a bar's preview page, for all its images): the count
  // an export takes from the record.
  const int paletteSize = m_record->GetPngPaletteSize();
  // Mirrors the choice in Export and has to change with it: only 4 bits with the standard palette
  // gives a fixed 16.
  return FormatColourDepth(bits, m_record->GetExportPalette() != 0 || bits == 8 ? paletteSize : 16);
}

ImageExporter* CPngBitmapExporter::CreateWriter() {
  return CreatePaletteWriter<PngImageExporter>(m_settings, m_record);
}

// ---------------------------------------------------------------------------------------------
// JPEG

int CJpegBitmapExporter::Export(ExportRecord* record, const char* path, int width, int height, int thumbnail,
                                const std::uint32_t* pixels) {
  m_width = width;
  m_height = height;
  StartSettings(m_settings, path);
  m_settings.kind = kSettingsJpeg;
  m_settings.width = width;
  m_settings.height = height;
  m_settings.bitsPerPixel = 24;
  // Without a record the quality falls back to 75.
  m_settings.quality = record ? record->GetJpegQuality() : 75;
  m_settings.progressive = 0;
  return 1;
}

CString CJpegBitmapExporter::GetFormatText(bool multiple) {
  if (!m_record) return CString();
  return Text(multiple ? kTextMultipleJpegs : kTextJpeg);
}

CString CJpegBitmapExporter::GetColourDepthText() {
  if (!m_record) return CString();
  return FormatColourDepth(24);
}

ImageExporter* CJpegBitmapExporter::CreateWriter() {
  auto* jpeg = new JpegImageExporter;
  WriterGuard guard{jpeg};
  Check(AttachTessroContext(jpeg));
  Check(jpeg->SetBitDepth(8));
  Check(jpeg->SetQuality(m_settings.quality));
  jpeg->progressive = m_settings.progressive != 0;
  return guard.Release();
}

// ---------------------------------------------------------------------------------------------

CBitmapExporter* CreateExporter(ExportRecord* record, int thumbnail) {
  // Without a record the application's current one is used. The caller owns the exporter; null
  // means no record, an export type not listed here, or no memory.
  if (!record) record = GetBitmapServices().GetOptions();
  if (!record) return nullptr;
  CBitmapExporter* exporter = nullptr;
  switch (record->GetExportType()) {
    case kExportGif: exporter = new (std::nothrow) CGifBitmapExporter; break;
    case kExportJpeg: exporter = new (std::nothrow) CJpegBitmapExporter; break;
    case kExportPng: exporter = new (std::nothrow) CPngBitmapExporter; break;
    default: return nullptr;
  }
  if (!exporter) return nullptr;
  exporter->SetRecord(record);
  // Pictures are exported at full size, so the thumbnail request is dropped for them.
  exporter->SetThumbnail(record->GetGraphicType() == kGraphicTypePicture ? 0 : thumbnail);
  return exporter;
}

// Passes palette settings on to a writer, stopping at the first call that fails. The settings must
// really be PaletteExportSettings, since the cast below is not checked; JPEG settings do not come
// this way.
int ConfigureWriter(const ExportSettings* base, ImageExporter* writer, ExportRecord* record) {
  if (!base) {
    BitmapInternalError(kBitmapExporterSource, 473);
    return ImageExporter::kBadArgument;
  }
  if (!writer) {
    BitmapInternalError(kBitmapExporterSource, 474);
    return ImageExporter::kBadArgument;
  }
  const auto* settings = static_cast<const PaletteExportSettings*>(base);
  const int bits = settings->bitsPerPixel;
  int result = ImageExporter::kSuccess;
  // 32 bits always carries transparency and 24 bits never does; smaller depths follow the setting.
  if (bits == 32 || (bits != 24 && settings->transparent)) result = writer->EnableTransparency();
  if (result != ImageExporter::kSuccess) return result;
  int mode = 0;
  if (bits <= 8) mode = settings->dither == kDitherSettingOrdered ? 1 : settings->dither == kDitherSettingDiffusion ? 2 : 0;
  result = writer->SetDitherMode(mode);
  // True-colour output is finished here, as everything below concerns the palette.
  if (result != ImageExporter::kSuccess || bits > 8) return result;
  // An optimised GIF palette has a count of 0 and takes the palette size; a count that is set
  // wins.
  result = writer->SetPaletteSize(settings->colourCount ? settings->colourCount : settings->paletteSize);
  if (result != ImageExporter::kSuccess) return result;
  // An opaque graphic gets its background colour as a fixed palette entry. This has to happen
  // before Prepare sets up the quantiser.
  if (!settings->transparent && record && record->GetUserBitmapGeneration() == 0) {
    result = AddFixedPaletteColour(writer, record->GetBackgroundColour());
    if (result != ImageExporter::kSuccess) return result;
  }
  // Prepare allocates the quantiser ahead with the standard colours still off; the write
  // builds its palette with them on (and keeps that quantiser).
  result = writer->Prepare();
  if (result != ImageExporter::kSuccess) return result;
  if (settings->paletteKind == kPaletteStandard) writer->SetStandardColours(true);
  return ImageExporter::kSuccess;
}

namespace {
// Set while an OwnConversionScope is active on this thread. Null means that writers use the
// application's shared context.
thread_local TessroConversion* t_ownConversion = nullptr;
}  // namespace

int AttachTessroContext(ImageExporter* writer) {
  if (!writer) return ImageExporter::kBadArgument;
  return writer->SetTessroContext(t_ownConversion ? t_ownConversion : GetBitmapServices().GetTessroContext());
}

// Gives writers attached on this thread a conversion of their own while the scope lives. If any
// step fails, the pointer stays as it was and exports go on with the earlier context.
OwnConversionScope::OwnConversionScope() : m_previous(t_ownConversion) {
  // With neither a conversion nor an application context in place, the scope leaves things
  // unchanged.
  if (!t_ownConversion && !GetBitmapServices().GetTessroContext()) return;
  try {
    m_tessro.reset(new CTessro(CTessro::kAppStackAllowance));
  } catch (const std::bad_alloc&) {
    return;  // the application's context, as without the scope
  }
  if (!m_tessro->GetContext()) return;
  m_conversion.reset(new (std::nothrow)
                         TessroContextConversion(m_tessro->GetContext(), TessroContextConversion::kCarriedThroughSet));
  if (m_conversion) t_ownConversion = m_conversion.get();
}

// The body runs before the members are destroyed, so the thread's pointer is moved off this
// conversion before it goes. Putting back the previous value lets scopes nest, provided they end
// in reverse order on the thread that opened them.
OwnConversionScope::~OwnConversionScope() { t_ownConversion = m_previous; }

int AddFixedPaletteColour(ImageExporter* writer, COLORREF colour) {
  if (!writer) {
    BitmapInternalError(kBitmapExporterSource, 3196);
    return ImageExporter::kBadArgument;
  }
  // A COLORREF holds red in its low byte: 0x00112233 gives red 0x33, green 0x22 and blue 0x11.
  writer->AddFixedColour(PALETTEENTRY{GetRValue(colour), GetGValue(colour), GetBValue(colour), 0});
  return ImageExporter::kSuccess;
}

// The colour count is used for 4 and 8 bits only. A depth not listed gives an empty text.
CString FormatColourDepth(int bits, int colours) {
  CString text;
  switch (bits) {
    case 4:
    case 8: {
      text = Text(bits == 4 ? kTextColours4 : kTextColours8);
      char number[16];
      std::snprintf(number, sizeof number, "%d", colours);
      // The text carries a FormatMessage-style placeholder, which CString::Format does not
      // understand, so it is replaced as plain text.
      text.Replace("%1!d!", number);
      break;
    }
    case 24: text = Text(kTextTrueColour24); break;
    case 32: text = Text(kTextTrueColour32); break;
    default: break;
  }
  return text;
}

bool FormatFileSize(std::uint64_t bytes, CString* text, bool wholeK) {
  if (!text) return false;
  // 1024 bytes is still shown in bytes. Above that, 1536 gives 1 in whole kilobytes, rounded down,
  // and 1.5 otherwise. The casts have to match the number type in each format text: int for the
  // first two, double for the last.
  if (bytes <= 1024) {
    text->Format(Text(kTextBytes), int(bytes));
  } else if (wholeK) {
    text->Format(Text(kTextKiloWhole), int(bytes / 1024));
  } else {
    text->Format(Text(kTextKiloReal), double(bytes) / 1024.0);
  }
  return true;
}

// The text is both input and output: if it is not empty, it serves as the format. A null record
// leaves it untouched and still counts as success.
bool FormatPixelSize(ExportRecord* record, CString* text) {
  if (!text) return false;
  if (!record) return true;
  // Sizes are kept at scale 1: output size plus the shadow's margin, at the record's scale.
  const SIZE output = record->GetOutputSize();
  const double margin = record->GetShadowWidthMargin();
  // An output width of 100 with a margin of 4 at scale 1.5 gives 156.
  const int width = RoundHalfAway((output.cx + margin) * record->GetScale());
  const int height = RoundHalfAway((output.cy + margin) * record->GetScale());
  // Copied first, because Format overwrites the string that may hold the format.
  const CString format = text->IsEmpty() ? Text(kTextPixelSize) : *text;
  text->Format(format, width, height);
  return true;
}

// (Asked of the file layer: a program path reads alike on every platform.)
std::uint64_t GetPathFileSize(const char* path) {
  FileSystem::Status status;
  // A null path, a missing file and a folder all give 0, so the caller cannot tell them from an
  // empty file.
  if (!path || !FileSystem::GetStatus(path, status) || status.folder || status.size < 0) return 0;
  return static_cast<std::uint64_t>(status.size);
}

int CheckExporterAvailable() { return 1; }
