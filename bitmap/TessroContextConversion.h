// The export conversions over a real rasterizer context (the application's, from its CTessro).
#pragma once

#include "bitmap/TessroConversion.h"

struct TessroContext;

class TessroContextConversion : public TessroConversion {
public:
  // How the error diffusion's sequence runs over the pictures converted: afresh for each (the
  // application's context, which converts whatever the program writes), or on through a set
  // of pictures that belong together (a context of the set's own, fresh for it).
  enum DitherSequence { kFreshPerPicture, kCarriedThroughSet };

  explicit TessroContextConversion(TessroContext* context, DitherSequence sequence = kFreshPerPicture)
      : m_context(context), m_sequence(sequence) {}

  const LOGPALETTE* SelectPalette(int mode) override;
  int SetPalette(const LOGPALETTE* palette) override;
  int SetConversionPalette(const LOGPALETTE* palette) override;
  int SetDitherErrorLimit(int limit) override;
  int SetDitherOrigin(int x, int y) override;
  int StartPicture() override;
  int ConvertBitmap(const BITMAPINFOHEADER* sourceHeader, const void* sourceBits,
                    const BITMAPINFOHEADER* targetHeader, void* targetBits, int mode) override;

  TessroContext* Context() const { return m_context; }

private:
  TessroContext* m_context;
  DitherSequence m_sequence;
};
