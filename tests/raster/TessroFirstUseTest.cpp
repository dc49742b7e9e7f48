// A context's large working buffers are not cleared when it is initialised: each drawing makes
// ready what it uses. Drawings through each of them, on contexts made in storage that held
// garbage (as a context initialised again over its earlier drawings holds), against the same
// drawings on a context made in zeroed storage (which reads as a context whose every buffer was
// cleared up front).
#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "tests/raster/TessroDrawSupport.h"
#include "tests/raster/TessroPathSupport.h"

namespace {

void* Allocate(DWORD size) { return ::operator new(size, std::nothrow); }
void Release(void* block) { ::operator delete(block); }

class FreshContext {
public:
    explicit FreshContext(BYTE fill) : storage_(TessroGetContextSize(), fill) {
        ctx = reinterpret_cast<TessroContext*>(storage_.data());
        ok = TessroInitContext(ctx, nullptr) == 0 && TessroSetMemoryHandlers(ctx, Allocate, Release) == 0;
    }
    ~FreshContext() { TessroReleaseMemory(ctx); }
    TessroContext* ctx;
    bool ok;

private:
    std::vector<BYTE> storage_;
};

// A polygon of twelve points around (cx, cy) on a target of height h, in device pixels.
PathBuilder Ring(double h, double cx, double cy, double r) {
    PathBuilder p(h);
    for (int i = 0; i < 12; ++i) {
        const double a = i * 3.14159265358979 / 6;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a) * 0.7;
        if (i == 0) {
            p.Move(x, y);
        } else {
            p.Line(x, y);
        }
    }
    return p.Close();
}

std::vector<DWORD> EntryRamp() {
    std::vector<DWORD> table(3 + 4 * 256);
    table[0] = 256;
    for (DWORD row = 0; row < 4; ++row) {
        for (DWORD i = 0; i < 256; ++i) table[3 + row * 256 + i] = (i * 0x010203u) & 0xFFFFFF;
    }
    return table;
}

// An antialiased conical graduation under a conical transparency, as one path: the edge block,
// the coverage buffer, both conical column arrays and both row buffers, on a target of the
// given depth (below 32 bits a converter follows the row buffer).
std::vector<BYTE> ConicalPath(TessroContext* ctx, LONG width, LONG height, WORD bits) {
    Target t(width, height, bits);
    std::fill(t.bytes().begin(), t.bytes().end(), BYTE(0x40));
    if (TessroSetBitmap(ctx, t.header(), t.bits(), 0) != 0) return {};
    auto device = [&](double x, double y) { return User(x, height - y); };
    const std::vector<DWORD> colours = EntryRamp();
    std::vector<BYTE> amounts(TessroGetTransparencyTableLength());
    for (size_t i = 0; i < amounts.size(); ++i) amounts[i] = BYTE(i * 255 / (amounts.size() - 1));
    const TessroPoint c0 = device(width / 3.0, height / 2.0), c1 = device(width / 3.0 + 9, height / 2.0 + 3),
                      c2 = device(width / 3.0 - 3, height / 2.0 + 9);
    const TessroPoint t0 = device(2.0 * width / 3, height / 3.0), t1 = device(2.0 * width / 3, height / 3.0 + 7),
                      t2 = device(2.0 * width / 3 + 7, height / 3.0);
    PathBuilder ring = Ring(height, width / 2.0, height / 2.0, width / 2.0 - 3);
    if (TessroSetAntialias(ctx, 1) != 0 || TessroSetGraduation(ctx, 2, colours.data(), &c0, &c1, &c2) != 0 ||
        TessroSetTransparencyGraduation(ctx, 2, amounts.data(), &t0, &t1, &t2) != 0 ||
        TessroFillPath(ctx, ring.points.data(), ring.verbs.data(), ring.count(), 0) != 0) {
        return {};
    }
    return t.bytes();
}

// Error-diffused strips, the first continuing the error lines a fresh context holds, the second
// continuing wider than the first left them.
std::vector<BYTE> DiffusedStrips(TessroContext* ctx, DWORD quantizer, WORD depth) {
    Palette palette({Entry(0, 0, 0), Entry(255, 255, 255), Entry(255, 0, 0), Entry(0, 255, 0),
                     Entry(0, 0, 255), Entry(128, 128, 128), Entry(255, 255, 0), Entry(0, 128, 255)});
    if (TessroSetPalette(ctx, palette) != 0 || TessroSetConversionPalette(ctx, palette) != 0) return {};
    std::vector<BYTE> all;
    for (LONG width : {9, 61}) {
        BITMAPINFOHEADER in = Header(width, 3, 32), out = Header(width, 3, depth);
        std::vector<BYTE> source(width * 3 * 4);
        for (size_t i = 0; i < source.size(); ++i) source[i] = BYTE(i * 37 + 11);
        const int stride = ((width * depth + 31) / 32) * 4;
        std::vector<BYTE> bits(stride * 3, 0);
        if (TessroConvertBitmap(ctx, &in, source.data(), &out, bits.data(), quantizer | TESSRO_CONVERT_CONTINUE) != 0) {
            return {};
        }
        all.insert(all.end(), bits.begin(), bits.end());
    }
    return all;
}

struct Drawing {
    const char* name;
    std::function<std::vector<BYTE>(TessroContext*)> draw;
};

const Drawing kDrawings[] = {
    {"conical path on 32 bits", [](TessroContext* c) { return ConicalPath(c, 70, 40, 32); }},
    {"conical path on 16 bits", [](TessroContext* c) { return ConicalPath(c, 70, 40, 16); }},
    {"conical path on 8 bits", [](TessroContext* c) { return ConicalPath(c, 70, 40, 8); }},
    // A narrow target first, then a wider one: the coverage must be ready over the wider width.
    {"path on a narrow target, then a wide one",
     [](TessroContext* c) {
         std::vector<BYTE> narrow = ConicalPath(c, 11, 9, 32), wide = ConicalPath(c, 900, 12, 32);
         narrow.insert(narrow.end(), wide.begin(), wide.end());
         return narrow;
     }},
    {"8-bit diffusion continued", [](TessroContext* c) { return DiffusedStrips(c, 3, 8); }},
    {"8-bit two-neighbour diffusion continued", [](TessroContext* c) { return DiffusedStrips(c, 0, 8); }},
    {"4-bit conversions", [](TessroContext* c) {
         std::vector<BYTE> all;
         for (DWORD quantizer = 0; quantizer < 4; ++quantizer) {
             const std::vector<BYTE> strips = DiffusedStrips(c, quantizer, 4);
             all.insert(all.end(), strips.begin(), strips.end());
         }
         return all;
     }},
};

TEST(TessroFirstUse, EachWorkingBufferDrawsAsIfClearedWhateverTheStorageHeld) {
    for (const Drawing& drawing : kDrawings) {
        FreshContext zeroed(0);
        ASSERT_TRUE(zeroed.ok);
        const std::vector<BYTE> reference = drawing.draw(zeroed.ctx);
        ASSERT_FALSE(reference.empty()) << drawing.name << ": " << TessroGetLastError(zeroed.ctx);
        for (BYTE fill : {BYTE(0xA5), BYTE(0xFF), BYTE(0x5A)}) {
            FreshContext dirty(fill);
            ASSERT_TRUE(dirty.ok);
            EXPECT_EQ(reference, drawing.draw(dirty.ctx)) << drawing.name << ", storage 0x" << std::hex << int(fill);
            // Initialised again over what it drew: the buffers are made ready afresh.
            ASSERT_EQ(0, TessroInitContext(dirty.ctx, nullptr));
            ASSERT_EQ(0, TessroSetMemoryHandlers(dirty.ctx, Allocate, Release));
            EXPECT_EQ(reference, drawing.draw(dirty.ctx)) << drawing.name << ", again, storage 0x" << std::hex
                                                          << int(fill);
        }
    }
}

}  // namespace
