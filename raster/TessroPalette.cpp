// Palettes: the two built-in palettes, the tables derived from the drawing palette (cube map,
// grey ramp and grey dither rows, component tables, inverse-colour table), colour matching and
// the dither origin.
#include <cstring>

#include "raster/PaletteMatch.h"
#include "raster/TessroInternal.h"

namespace {

struct BuiltInPalette {
    TessroPalette palette;
    BuiltInPalette() {
        palette.palVersion = 0x300;
        palette.palNumEntries = 256;
        palette_match::FillBuiltInEntries(palette.palPalEntry);
    }
};

const BuiltInPalette& BuiltIn() {
    static const BuiltInPalette instance;
    return instance;
}

bool SameEntries(const TessroPalette& a, const TessroPalette& b, int count) {
    return std::memcmp(a.palPalEntry, b.palPalEntry, sizeof(PALETTEENTRY) * count) == 0;
}

palette_match::Tables Tables(TessroContext* context) {
    return palette_match::Tables{context->cubeMap,      context->paletteToCube, context->componentRed,
                                 context->componentGreen, context->componentBlue, context->greyRamp,
                                 context->greyDitherRows, context->inverseTable};
}

// Readies the inverse-colour table for the palette and mode: its cells are filled as they are
// first read (TessroInverseIndex), each with the answer a build of the whole table would give.
void BuildInverseTable(TessroContext* context) {
    TessroPalette& palette = context->palette;
    const int count = palette.palNumEntries;
    if (context->inverseTableMode == context->paletteMode &&
        context->paletteCache.palNumEntries == count &&
        SameEntries(palette, context->paletteCache, count)) {
        return;
    }
    std::memcpy(&context->paletteCache, &palette, sizeof(TessroPalette));
    context->inverseTableMode = context->paletteMode;
    palette_match::PrepareInverseSearch(
        context->inverseSearch, palette.palPalEntry, count, context->paletteMode == 1,
        context->paletteMode == 2 ? kTessroCubeEntries : kTessroCubeAndGreyEntries);
    std::memset(context->inverseFilled, 0, sizeof(context->inverseFilled));
}

}  // namespace

BYTE TessroFillInverseCell(const TessroContext* context, DWORD cell) {
    // The palette holds a usable entry (TessroSetPalette checks), so every search finds one.
    const int found = palette_match::InverseCandidate(context->inverseSearch, static_cast<int>(cell));
    const BYTE index = context->inverseTableMode == 1 ? static_cast<BYTE>(found) : context->cubeMap[found];
    context->inverseTable[cell] = index;
    context->inverseFilled[cell >> 5] |= 1u << (cell & 31);
    return index;
}

DWORD TessroCubeGreyColour(int index) { return palette_match::CubeGreyColour(index); }

int TessroNearestEntry(const PALETTEENTRY* entries, int count, DWORD r, DWORD g, DWORD b) {
    return palette_match::NearestEntry(entries, count, int(r), int(g), int(b));
}

bool TessroHasUsableEntry(const PALETTEENTRY* entries, int count) {
    for (int i = 0; i < count; ++i) {
        if (!(entries[i].peFlags & 0x80)) return true;
    }
    return false;
}

void TessroBuildPaletteTables(TessroContext* context) {
    TessroPalette& palette = context->palette;
    const int count = palette.palNumEntries;
    std::memset(context->paletteToCube, 0, sizeof(context->paletteToCube));
    if (context->paletteMode == 1) {
        palette_match::MapGivenPalette(palette.palPalEntry, count, Tables(context));
    } else {
        int lastFound = 0;
        palette_match::MapCubeToPalette(palette.palPalEntry, count, lastFound, Tables(context));
    }
    BuildInverseTable(context);
}

const LOGPALETTE* TessroSelectPalette(TessroContext* context, DWORD mode) {
    if (!TessroIsValid(context)) return nullptr;
    context->paletteMode = static_cast<BYTE>(mode > 2 ? 1 : mode);
    context->rememberedColour = 0;
    std::memset(context->pattern, 0, sizeof(context->pattern));
    return reinterpret_cast<const LOGPALETTE*>(&BuiltIn().palette);
}

int TessroSetPalette(TessroContext* context, const LOGPALETTE* palette) {
    return TessroEntry(context, [&] {
        // A palette with nothing to match against would leave every search without an answer.
        if (palette == nullptr || palette->palNumEntries > kTessroMaxPaletteEntries ||
            !TessroHasUsableEntry(palette->palPalEntry, palette->palNumEntries)) {
            TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
        }
        const int count = palette->palNumEntries;
        context->palette.palVersion = palette->palVersion;
        context->palette.palNumEntries = static_cast<WORD>(count);
        std::memcpy(context->palette.palPalEntry, palette->palPalEntry,
                    sizeof(PALETTEENTRY) * count);
        TessroBuildPaletteTables(context);
        return 0;
    });
}

int TessroComparePalette(TessroContext* context, const LOGPALETTE* palette, DWORD mode) {
    return TessroEntry(context, [&] {
        if (palette == nullptr) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
        // Only the entries the caller's palette declares are read: a short palette is never
        // read past its end.
        const int count = palette->palNumEntries;
        if (mode != context->paletteMode || count > kTessroMaxPaletteEntries ||
            count != context->palette.palNumEntries) {
            return 0;
        }
        return std::memcmp(palette->palPalEntry, context->palette.palPalEntry,
                           sizeof(PALETTEENTRY) * count) == 0
                   ? 1
                   : 0;
    });
}

int TessroSetColourMatching(TessroContext* context, DWORD method) {
    return TessroEntry(context, [&] {
        context->colourMatching = static_cast<BYTE>(method);
        return 0;
    });
}

int TessroSetDitherOrigin(TessroContext* context, std::int32_t x, std::int32_t y) {
    return TessroEntry(context, [&] {
        context->ditherOriginX = x;
        context->ditherOriginY = y;
        return 0;
    });
}
