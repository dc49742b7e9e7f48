// The stroke entries: painting a stroke, returning its outline as a path, measuring its bounds.
#include "raster/TessroDrawInternal.h"
#include "raster/TessroEdgeTable.h"
#include "raster/TessroPathApi.h"
#include "raster/TessroPathFill.h"
#include "raster/TessroStroker.h"

namespace {

// Three entries run the same stroker and differ in where its result goes: edges in the context
// that are then filled, point and verb arrays of the caller, or a bounding rectangle. Each packs
// its arguments through Request, which refuses a negative width and bad cap or join codes, adds
// the fields its output needs, and calls TessroStroke inside TessroEntry. The request holds the
// caller's pointers, not copies, so the arrays must stay valid until the stroker returns.
TessroStrokeRequest Request(const TessroPoint* points, const unsigned char* verbs,
                            std::int32_t count, int closeAll, std::int32_t width, int cap,
                            int join, const TessroDashPattern* dash, TessroStrokeOutput output) {
    // A negative width has no pen: refuse it rather than read it as a huge unsigned one.
    if (width < 0) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
    // Tests the low bytes alone, and the stroker reads the same low bytes: a cap of 0x101 counts
    // as 1.
    TessroCheckCapAndJoin(cap, join);
    TessroStrokeRequest request{};
    request.points = points;
    request.verbs = verbs;
    request.count = count;
    request.closeAll = closeAll != 0;
    request.width = width;
    request.cap = cap;
    request.join = join;
    request.dash = dash;
    request.output = output;
    return request;
}

}  // namespace

int TessroStrokePath(TessroContext* context, const TessroPoint* points,
                     const unsigned char* verbs, std::int32_t count, int closeAll,
                     std::int32_t width, int cap, int join, const TessroDashPattern* dash) {
    return TessroEntry(context, [&] {
        context->closeSubpaths = closeAll != 0;
        // Pieces of a stroke may overlap where the path crosses itself; the nonzero rule keeps
        // those places filled, where even-odd would leave holes.
        context->fillRule = static_cast<BYTE>(TESSRO_RULE_NONZERO);
        context->path.shortRecords = width != 0;
        // A zero width means hairlines, which are drawn in whole pixels even when antialiasing is
        // on.
        context->coverageMode = width != 0 && context->antialias;
        context->path.stop = 0;
        TessroStrokeRequest request =
            Request(points, verbs, count, closeAll, width, cap, join, dash, TessroStrokeOutput::kEdges);
        // Antialiased strokes without a clip region or a measuring style keep their outlines
        // while they may be boxes (an axis-parallel rectangle or piece).
        const DWORD style = context->fillStyle;
        TessroStrokeOutlines outlines;
        if (TessroOutlineBoxesEnabled() && context->coverageMode && context->draw.clipRegion == nullptr && context->targetFormat != kTessroFormat1 &&
            style != kTessroFillStatistics && style != kTessroFillHitTest && style != kTessroFillRegionRecording) {
            request.outlines = &outlines;
        }
        TessroStroke(context, request);
        // If the outlines outgrow their fixed room or contain a curve, the stroker clears kept and
        // has already stored them as edges; storing them again here would double them.
        if (request.outlines != nullptr && outlines.kept) {
            if (TessroFillOutlineBoxes(context, outlines)) {
                TessroEmptyEdges(context);
                context->path.stop = 0;
                return 0;
            }
            // The outlines were not painted as boxes, so they become edges for the general fill
            // below.
            TessroStoreOutlines(context, outlines);
        }
        if (context->path.edgeCount == 0) return 0;
        TessroBuildEdgeIndex(context);
        if (width != 0) {
            TessroFillStoredEdges(context);
        } else {
            TessroFillStoredHairlines(context);
        }
        TessroEmptyEdges(context);
        context->path.stop = 0;
        return 0;
    });
}

int TessroStrokePathToPath(TessroContext* context, const TessroPoint* points,
                           const unsigned char* verbs, std::int32_t count, TessroPoint* outPoints,
                           unsigned char* outVerbs, std::int32_t capacity, int closeAll,
                           std::int32_t width, int cap, int join, const TessroDashPattern* dash) {
    return TessroEntry(context, [&] {
        TessroStrokeRequest request =
            Request(points, verbs, count, closeAll, width, cap, join, dash, TessroStrokeOutput::kOutline);
        if (count <= 0) TessroFail(TESSRO_ERROR_BAD_PATH);
        // Null arrays are accepted with a capacity of 0; the first point produced then fails as a
        // full buffer.
        if (capacity < 0 || (capacity > 0 && (outPoints == nullptr || outVerbs == nullptr))) {
            TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
        }
        request.outPoints = outPoints;
        request.outVerbs = outVerbs;
        request.capacity = capacity;
        // The result is the number of points written, curve control points included.
        return static_cast<int>(TessroStroke(context, request));
    });
}

int TessroGetStrokePathBounds(TessroContext* context, const TessroPoint* points,
                              const unsigned char* verbs, std::int32_t count,
                              std::int32_t rect[4], int closeAll, std::int32_t width, int cap,
                              int join, const TessroDashPattern* dash) {
    return TessroEntry(context, [&] {
        TessroStrokeRequest request =
            Request(points, verbs, count, closeAll, width, cap, join, dash, TessroStrokeOutput::kBounds);
        if (rect == nullptr) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
        request.rect = rect;
        // Curves count with their control points, so the rectangle can be larger than the stroke.
        // If nothing is drawn, it gets 0x7FFFFFFF for left and top and 0x80000000 for right and
        // bottom.
        TessroStroke(context, request);
        return 0;
    });
}
