/*
 * Supplies text outlines through GDI. Outline decodes the text to UTF-16, selects a font of
 * kEmSize pixels into a memory device context and asks GetGlyphOutlineW for the Bezier contours of
 * each unit, which it walks as variable-length records, scales to the font size and appends to the
 * caller's path. A pen position carries the advance from glyph to glyph and becomes the reported
 * width; the GDI objects last for one call.
 */
#include "components/vector/GdiGlyphSource.h"

#include <windows.h>

#include <vector>

namespace vector {

namespace {

// The integer part is signed and the fraction always adds to it: -1.25 is stored as value -2 and
// fract 49152.
double FixedToDouble(FIXED f)
{
    return f.value + f.fract / 65536.0;
}

}  // namespace

std::wstring GdiGlyphSource::DecodeText(const std::string& text, unsigned codePage)
{
    std::wstring wide;
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
        unsigned long code = lead & (0x3F >> extra);
        bool sequence = extra > 0 && at + extra < text.size();
        for (int i = 1; sequence && i <= extra; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                sequence = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // An overlong form is no character of UTF-8's: its bytes are the program's.
        static const unsigned long kLeast[4] = {0, 0x80, 0x800, 0x10000};
        // kLeast holds the smallest code each length may carry: E0 80 AF decodes to 0x2F, below
        // 0x800, so it is refused and its bytes are taken one at a time.
        if (sequence && code >= kLeast[extra] && code <= 0x10FFFF) {
            if (code >= 0x10000) {
                // wchar_t has 16 bits on Windows, so 0x1F600 becomes 0xF600 and then the pair D83D
                // DE00.
                code -= 0x10000;
                wide += static_cast<wchar_t>(0xD800 + (code >> 10));
                wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
            } else {
                wide += static_cast<wchar_t>(code);
            }
            at += extra + 1;
            continue;
        }
        if (lead < 0x80) {
            wide += static_cast<wchar_t>(lead);
        } else {
            wchar_t converted = 0;
            const char byte = static_cast<char>(lead);
            wide += MultiByteToWideChar(codePage, 0, &byte, 1, &converted, 1) == 1 ? converted : L'\xFFFD';
        }
        ++at;
    }
    return wide;
}

GdiGlyphSource& GdiGlyphSource::Instance()
{
    static GdiGlyphSource instance;
    return instance;
}

bool GdiGlyphSource::Outline(const std::string& text, const Font& font, VectorPath& out,
                             double* advance)
{
    *advance = 0;
    const std::wstring wide = DecodeText(text, CP_ACP);
    if (wide.empty())
        return false;

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    // The negative height asks for kEmSize as the em height rather than the cell height, which
    // scale relies on.
    HFONT hfont = CreateFontA(-kEmSize, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS,
                              ANTIALIASED_QUALITY, DEFAULT_PITCH, font.family.c_str());
    if (!hfont) {
        DeleteDC(dc);
        return false;
    }
    HGDIOBJ old = SelectObject(dc, hfont);
    const double scale = font.size / kEmSize;
    // FIXED lists fract before value, so {0, 1} is 1.0.
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    double pen = 0;
    std::vector<char> buffer;
    for (wchar_t ch : wide) {
        GLYPHMETRICS metrics;
        // This call only asks for the buffer size. It is 0 for a blank such as a space, whose
        // metrics still move the pen below. GDI_ERROR is a huge unsigned value, so it must be
        // caught before the size > 0 test.
        const DWORD size = GetGlyphOutlineW(dc, ch, GGO_BEZIER, &metrics, 0, nullptr, &identity);
        if (size == GDI_ERROR)
            continue;
        if (size > 0) {
            buffer.assign(size, 0);
            if (GetGlyphOutlineW(dc, ch, GGO_BEZIER, &metrics, size, buffer.data(), &identity) == GDI_ERROR)
                continue;
            auto point = [&](const POINTFX& p) {
                return PointF{pen + FixedToDouble(p.x) * scale, -FixedToDouble(p.y) * scale};
            };
            const char* p = buffer.data();
            const char* end = p + size;
            while (p + sizeof(TTPOLYGONHEADER) <= end) {
                const TTPOLYGONHEADER* header = reinterpret_cast<const TTPOLYGONHEADER*>(p);
                if (header->cb < sizeof(TTPOLYGONHEADER) || p + header->cb > end)
                    break;  // a malformed outline from the font: stop this glyph
                const char* contourEnd = p + header->cb;
                out.MoveTo(point(header->pfxStart));
                const char* q = p + sizeof(TTPOLYGONHEADER);
                while (q + sizeof(WORD) * 2 <= contourEnd) {
                    const TTPOLYCURVE* curve = reinterpret_cast<const TTPOLYCURVE*>(q);
                    // A record is a 4-byte head and cpfx points of 8 bytes each, so three points
                    // take 28 bytes; sizeof(TTPOLYCURVE) would count a single point.
                    const size_t bytes = sizeof(WORD) * 2 + sizeof(POINTFX) * curve->cpfx;
                    if (q + bytes > contourEnd)
                        break;
                    if (curve->wType == TT_PRIM_CSPLINE) {
                        // Points come in threes, two controls and an end, and each curve starts
                        // where the last one stopped.
                        for (unsigned i = 0; i + 2 < curve->cpfx; i += 3)
                            out.CubicTo(point(curve->apfx[i]), point(curve->apfx[i + 1]), point(curve->apfx[i + 2]));
                    } else {
                        for (WORD i = 0; i < curve->cpfx; ++i)
                            out.LineTo(point(curve->apfx[i]));
                    }
                    q += bytes;
                }
                out.Close();
                p = contourEnd;
            }
        }
        pen += metrics.gmCellIncX * scale;
    }
    // The font must be out of the context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(hfont);
    DeleteDC(dc);
    *advance = pen;
    return true;
}

}  // namespace vector
