/*
 * Ties the life of one rasterizer context to a C++ object. The constructor allocates the
 * zero-filled record and runs Init on it, the destructor releases what the context holds and then
 * the record, and the members between pass their arguments with the context to the flat entry
 * points. Two allocators are at work: calloc and free for the record, TessroAlloc and TessroFree
 * for the memory the rasterizer asks for.
 */
#include "raster/Tessro.h"

#include <cstdlib>
#include <cstring>
#include <new>

IMPLEMENT_DYNAMIC(CTessro, CObject)

void* TessroAlloc(DWORD byteCount) {
    // The entry points never throw, so the exception has to stop here instead of passing up
    // through the rasterizer that calls this handler.
    try {
        return ::operator new(byteCount);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Pairs with the ::operator new in TessroAlloc, and a null block is harmless. The context record
// comes from calloc and must not be freed through here.
void TessroFree(void* block) { ::operator delete(block); }

CTessro::CTessro(DWORD stackAllowance) {
    const int size = TessroGetContextSize();
    // Zero-filled by the allocator, which hands a block this large out as fresh pages already
    // zero, rather than cleared here: the initialisation leaves the large working buffers to the
    // drawing that uses them, so their pages are not touched before then.
    BYTE* record = static_cast<BYTE*>(std::calloc(static_cast<size_t>(size), 1));
    // calloc reports failure by null; throwing leaves no half-made object, and the destructor does
    // not run.
    if (record == nullptr) throw std::bad_alloc();
    m_pContext = reinterpret_cast<TessroContext*>(record);
    Init(stackAllowance);
}

// The order matters: TessroReleaseMemory works through the context record, so the record can be
// freed only after it.
CTessro::~CTessro() {
    if (m_pContext == nullptr) return;
    TessroReleaseMemory(m_pContext);
    std::free(m_pContext);
    m_pContext = nullptr;
}

// Each step runs only if the one before answered 0. TessroInitContext has to be first, because the
// other entries answer -1 to a context it has not marked.
int CTessro::Init(DWORD stackAllowance) {
    int result = TessroInitContext(m_pContext, nullptr);
    if (result == 0) result = TessroSetMemoryHandlers(m_pContext, TessroAlloc, TessroFree);
    if (result == 0) result = TessroSetStackLimit(m_pContext, stackAllowance);
    return result;
}

const LOGPALETTE* CTessro::SelectPalette(DWORD mode) { return TessroSelectPalette(m_pContext, mode); }

int CTessro::SetPalette(const LOGPALETTE* palette) { return TessroSetPalette(m_pContext, palette); }

int CTessro::SetColour(DWORD colour) { return TessroSetColour(m_pContext, colour); }

int CTessro::BuildGraduationTable(DWORD start, DWORD end, DWORD blendKind, DWORD* table) {
    return TessroBuildGraduationTable(m_pContext, start, end, blendKind, table);
}

int CTessro::ConvertBitmap(const BITMAPINFOHEADER* sourceHeader, const void* sourceBits,
                           const BITMAPINFOHEADER* destinationHeader, void* destinationBits,
                           DWORD mode) {
    return TessroConvertBitmap(m_pContext, sourceHeader, sourceBits, destinationHeader,
                               destinationBits, mode);
}

int CTessro::SetConversionPalette(const LOGPALETTE* palette) {
    return TessroSetConversionPalette(m_pContext, palette);
}

int CTessro::SetGraduation(DWORD style, const void* table, const TessroPoint* p0,
                           const TessroPoint* p1, const TessroPoint* p2) {
    return TessroSetGraduation(m_pContext, style, table, p0, p1, p2);
}

int CTessro::SetGraduatedColours(DWORD style, DWORD colour0, DWORD colour1, DWORD colour2,
                                 DWORD colour3, const TessroPoint* p0, const TessroPoint* p1,
                                 const TessroPoint* p2) {
    return TessroSetGraduatedColours(m_pContext, style, colour0, colour1, colour2, colour3, p0, p1,
                                     p2);
}

int CTessro::SetBitmap(const BITMAPINFOHEADER* header, void* bits, DWORD mode) {
    return TessroSetBitmap(m_pContext, header, bits, mode);
}

int CTessro::SetInvertedBitmap(const BITMAPINFOHEADER* header, void* bits, DWORD mode) {
    return TessroSetInvertedBitmap(m_pContext, header, bits, mode);
}

int CTessro::FillRectangle(const TessroPoint rect[2]) { return TessroFillRectangle(m_pContext, rect); }

int CTessro::FillPoint(const TessroPoint* point) { return TessroFillPoint(m_pContext, point); }
