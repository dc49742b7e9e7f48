// Glyph outlines from GDI's TrueType rasterizer, for text in vector documents on Windows.
#pragma once

#include "components/vector/VectorDocument.h"

#include <string>

namespace vector {

class GdiGlyphSource : public GlyphSource {
public:
    // Outlines are taken at this em size and scaled, so hinting never distorts them.
    static const int kEmSize = 512;
    bool Outline(const std::string& text, const Font& font, VectorPath& out, double* advance) override;
    // The characters of text as outlines are asked for: documents give UTF-8 text, the program
    // gives its own text in its code page, a character at a time (the template engine lays out
    // the letters itself). So a valid UTF-8 sequence is that character and any other byte is a
    // character of codePage, as on the host, where such a byte stands for itself.
    static std::wstring DecodeText(const std::string& text, unsigned codePage);
    // The one instance the library installs as its glyph source.
    static GdiGlyphSource& Instance();
};

}  // namespace vector
