/*
 * Expands 8-bit animation frames through one shared palette into 32-bit pictures, which the
 * preview can then show one at a time. The palette has to be set before the first frame is added:
 * colours are looked up while a frame is copied, so a later palette leaves stored frames as they
 * are. The renderer owns both the frames and the palette, and they are dropped together. Setting,
 * adding and showing return 0 on failure, after reporting an internal error.
 */
#include "bitmap/AnimationRenderer.h"

#include "bitmap/Bitmap32.h"
#include "bitmap/BitmapServices.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
const char kAnimationRendererSource[] = "AnimationRenderer";
constexpr int kPaletteEntries = 256;
constexpr std::size_t kPaletteBytes = sizeof(LOGPALETTE) + (kPaletteEntries - 1) * sizeof(PALETTEENTRY);
}  // namespace

CAnimationRenderer::~CAnimationRenderer() { RemoveAllFrames(); }

// The block is zeroed and sized for 256 entries whatever the source holds, so that AddFrame can
// index it with any pixel byte. The old palette is freed only once the new copy exists.
int CAnimationRenderer::SetPalette(const LOGPALETTE* palette) {
  if (!palette) {
    BitmapInternalError(kAnimationRendererSource, 165);
    return 0;
  }
  auto* copy = static_cast<LOGPALETTE*>(std::calloc(1, kPaletteBytes));
  if (!copy) {
    BitmapInternalError(kAnimationRendererSource, 180);
    return 0;
  }
  copy->palVersion = palette->palVersion;
  copy->palNumEntries = palette->palNumEntries;
  const int entries = palette->palNumEntries < kPaletteEntries ? palette->palNumEntries : kPaletteEntries;
  std::memcpy(copy->palPalEntry, palette->palPalEntry, std::size_t(entries) * sizeof(PALETTEENTRY));
  std::free(m_palette);
  m_palette = copy;
  return 1;
}

int CAnimationRenderer::AddFrame(const BITMAP* bitmap) {
  if (!bitmap) {
    BitmapInternalError(kAnimationRendererSource, 95);
    return 0;
  }
  if (bitmap->bmBitsPixel != 8) {
    BitmapInternalError(kAnimationRendererSource, 96);
    return 0;
  }
  if (!m_palette) {
    BitmapInternalError(kAnimationRendererSource, 97);
    return 0;
  }
  Bitmap32* frame = new (std::nothrow) Bitmap32;
  if (!frame) {
    BitmapInternalError(kAnimationRendererSource, 110);
    return 0;
  }
  const int width = bitmap->bmWidth, height = bitmap->bmHeight;
  if (!bitmap->bmBits || width <= 0 || height <= 0 || frame->Create(width, height) != 0) {
    delete frame;
    BitmapInternalError(kAnimationRendererSource, 117);
    return 0;
  }
  // Rows are padded to 4 bytes: a width of 5 gives 5 + 3 = 8, a width of 8 stays 8.
  const int stride = width + (4 - width % 4) % 4;
  const BYTE* src = static_cast<const BYTE*>(bitmap->bmBits);
  std::uint32_t* dst = frame->Pixels();
  for (int y = 0; y < height; ++y) {
    const BYTE* row = src + std::size_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      const PALETTEENTRY& e = m_palette->palPalEntry[row[x]];
      // The top byte stays 0, which means opaque in a Bitmap32.
      dst[std::size_t(y) * width + x] = (std::uint32_t(e.peRed) << 16) | (std::uint32_t(e.peGreen) << 8) | e.peBlue;
    }
  }
  try {
    // The vector holds plain pointers, so a frame it could not take is deleted here.
    m_frames.push_back(frame);
  } catch (...) {
    delete frame;
    BitmapInternalError(kAnimationRendererSource, 110);
    return 0;
  }
  return 1;
}

const Bitmap32* CAnimationRenderer::GetFrame(int index) const {
  return index >= 0 && index < GetFrameCount() ? m_frames[std::size_t(index)] : nullptr;
}

int CAnimationRenderer::ShowFrame(int index) {
  if (index < 0 || index >= GetFrameCount()) {
    BitmapInternalError(kAnimationRendererSource, 68);
    return 0;
  }
  const Bitmap32* frame = m_frames[std::size_t(index)];
  BitmapServices& services = GetBitmapServices();
  const int shown = services.ShowPreviewPicture(frame->Width(), frame->Height(), frame->Pixels());
  // Negative is an error; 0 is passed back without rendering.
  if (shown < 0) {
    BitmapInternalError(kAnimationRendererSource, 74);
    return 0;
  }
  if (shown) services.RenderWithFlags(1, 2);
  return shown;
}

void CAnimationRenderer::RemoveAllFrames() {
  for (Bitmap32* frame : m_frames) delete frame;
  m_frames.clear();
  // With the palette gone, AddFrame fails until SetPalette is called again.
  std::free(m_palette);
  m_palette = nullptr;
}
