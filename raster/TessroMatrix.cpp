// The user-to-device matrix: the setter and the transform routines of the path, stroke and
// fill code. Products and sums are exact 64-bit values; the shifts floor (arithmetic shift).
#include "raster/TessroInternal.h"

namespace {

const int kMatrixShift = 16;      // 16.16 coefficients
// A coefficient times a coordinate counts 2^-30 px, so a product of 2^30 is one pixel: shifted by
// 16 it gives 16384 device units, shifted by 20 it gives 1024.
const int kFineShift = 20;        // 1/1024 px = device units / 16
const float kMatrixScale = 1.0f / 65536.0f;             // exact in single precision
const float kPixelScale = 1.0f / 1073741824.0f;         // 2^-30: 16.16 x 1/16384 px

// The cast comes before the multiplication so that the product is formed in 64 bits; widening the
// finished product would be too late.
std::int64_t SumX(const TessroMatrix& m, std::int32_t x, std::int32_t y) {
    return static_cast<std::int64_t>(m.a) * x + static_cast<std::int64_t>(m.c) * y;
}
std::int64_t SumY(const TessroMatrix& m, std::int32_t x, std::int32_t y) {
    return static_cast<std::int64_t>(m.b) * x + static_cast<std::int64_t>(m.d) * y;
}
// Wrapping 64-bit addition (no overflow check, as the device range wraps).
std::int64_t Add(std::int64_t p, std::int64_t q) {
    // Signed overflow is undefined in C++, so the sum is taken unsigned, where it wraps.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(p) + static_cast<std::uint64_t>(q));
}
// Out-of-range values wrap instead of saturating: 2^31 becomes -2^31.
std::int32_t Low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

// Leaves out e and f, so it suits differences and directions, not positions. The shift floors: a
// sum of -1 gives -1, not 0.
TessroDevicePoint TessroMapVector(const TessroContext* context, std::int32_t x, std::int32_t y) {
    const TessroMatrix& m = context->matrix;
    return {Low32(SumX(m, x, y) >> kMatrixShift), Low32(SumY(m, x, y) >> kMatrixShift)};
}

// The translation joins at product scale, before the shift, so the fractions of both are floored
// once, together.
TessroDevicePoint TessroMapPointFine(const TessroContext* context, std::int32_t x, std::int32_t y) {
    const TessroMatrix& m = context->matrix;
    return {Low32(Add(SumX(m, x, y), m.e) >> kFineShift),
            Low32(Add(SumY(m, x, y), m.f) >> kFineShift)};
}

// Each term is converted before it is added, so nothing wraps and the fraction of a pixel
// survives, unlike in TessroMapPointFine.
void TessroMapPointToPixels(const TessroContext* context, std::int32_t x, std::int32_t y,
                            long double* px, long double* py) {
    const TessroMatrix& m = context->matrix;
    *px = (static_cast<long double>(m.a) * x + static_cast<long double>(m.c) * y +
           static_cast<long double>(m.e)) * kPixelScale;
    *py = (static_cast<long double>(m.b) * x + static_cast<long double>(m.d) * y +
           static_cast<long double>(m.f)) * kPixelScale;
}

void TessroMapVectorToPixels(const TessroContext* context, std::int32_t x, std::int32_t y,
                             long double* px, long double* py) {
    const TessroMatrix& m = context->matrix;
    *px = (static_cast<long double>(m.a) * x + static_cast<long double>(m.c) * y) * kPixelScale;
    *py = (static_cast<long double>(m.b) * x + static_cast<long double>(m.d) * y) * kPixelScale;
}

// Uses the matrix as it stands now, and TessroSetMatrix does not refresh the origin, so set the
// matrix first.
void TessroSetMapOrigin(TessroContext* context, std::int32_t x, std::int32_t y, int precision) {
    const TessroMatrix& m = context->matrix;
    context->mapOriginPrecision = precision;
    // Shifted as unsigned because the sum may be negative; bits pushed past the top are lost.
    // precision must lie in 0..63.
    context->mapOriginX = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(Add(SumX(m, x, y), m.e)) << precision);
    context->mapOriginY = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(Add(SumY(m, x, y), m.f)) << precision);
}

int TessroSetMatrix(TessroContext* context, const TessroMatrix* matrix) {
    return TessroEntry(context, [&] {
        // Checked before any store, so a null matrix leaves the previous one in force.
        if (matrix == nullptr) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
        context->matrix = *matrix;
        // Floating copies of the integer fields, to be kept in step with them: 65536 becomes 1.0.
        context->matrixA = static_cast<double>(matrix->a) * kMatrixScale;
        context->matrixB = static_cast<double>(matrix->b) * kMatrixScale;
        context->matrixC = static_cast<double>(matrix->c) * kMatrixScale;
        context->matrixD = static_cast<double>(matrix->d) * kMatrixScale;
        // e and f are at product scale, so this factor turns them into device units: 2^30 becomes
        // 16384.0, one pixel.
        context->matrixE = static_cast<double>(matrix->e) * kMatrixScale;
        context->matrixF = static_cast<double>(matrix->f) * kMatrixScale;
        return 0;
    });
}
