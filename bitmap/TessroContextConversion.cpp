/*
 * Passes the export conversion calls straight to the rasterizer functions for the same jobs, on
 * the one context given at construction, which must stay alive as long as the adapter is used.
 */
#include "bitmap/TessroContextConversion.h"

#include "raster/TessroApi.h"

const LOGPALETTE* TessroContextConversion::SelectPalette(int mode) {
  return TessroSelectPalette(m_context, DWORD(mode));
}

int TessroContextConversion::SetPalette(const LOGPALETTE* palette) { return TessroSetPalette(m_context, palette); }

int TessroContextConversion::SetConversionPalette(const LOGPALETTE* palette) {
  return TessroSetConversionPalette(m_context, palette);
}

int TessroContextConversion::SetDitherErrorLimit(int limit) {
  return TessroSetDitherErrorLimit(m_context, DWORD(limit));
}

int TessroContextConversion::SetDitherOrigin(int x, int y) { return TessroSetDitherOrigin(m_context, x, y); }

int TessroContextConversion::StartPicture() {
  // Within a set the diffusion sequence has to run on, so the context is left alone and success is
  // reported.
  return m_sequence == kCarriedThroughSet ? 0 : TessroRestartDiffusion(m_context);
}

int TessroContextConversion::ConvertBitmap(const BITMAPINFOHEADER* sourceHeader, const void* sourceBits,
                                           const BITMAPINFOHEADER* targetHeader, void* targetBits, int mode) {
  return TessroConvertBitmap(m_context, sourceHeader, sourceBits, targetHeader, targetBits, DWORD(mode));
}
