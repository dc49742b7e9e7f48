// The path walk and the row loops shared by the path fill, the stroke and the hit tests.
#pragma once

#include "raster/TessroInternal.h"

// The closed outlines of a stroke as device points, kept by the stroker instead of being stored
// as edges while they are few and straight (every segment p[i] to p[i + 1], and the last back to
// p[0]). Two axis-parallel rectangles, one inside the other and wound the other way (a
// rectangle's stroke), or one alone (a straight piece with butt or square caps) are filled as
// boxes; anything else is stored as the edges it stands for.
struct TessroStrokeOutlines {
    static const int kMaxOutlines = 2;
    static const int kMaxPoints = 8;
    TessroDevicePoint points[kMaxOutlines][kMaxPoints];
    int counts[kMaxOutlines] = {0, 0};
    int count = 0;       // outlines begun
    bool open = false;   // the last one is not closed yet
    bool kept = true;    // false once they were stored as edges
};

// Stores the kept outlines as edges, in the order the stroker would have added them (an open
// last outline without its closing segment).
void TessroStoreOutlines(TessroContext* context, const TessroStrokeOutlines& outlines);

// Fills kept outlines that form boxes (see above) exactly as their edges would fill: answers
// false, touching nothing, when they do not; true when done (a stroke whose edges would all lie
// outside the clip's rows, or cover no sub-row, draws nothing, as then). The caller has set the
// stroke's rule and coverage mode; there must be no clip region and no measuring style.
bool TessroFillOutlineBoxes(TessroContext* context, const TessroStrokeOutlines& outlines);

// Whether strokes keep their outlines to fill them as boxes (on unless a test turns it off to
// compare the boxes with the edges they stand for).
void TessroSetOutlineBoxesForTesting(bool enabled);
bool TessroOutlineBoxesEnabled();

// Walks the verbs into edges (lines, flattened curves, closing edges). Fails with 8 for an
// empty path, a first verb that is not a move, or a curve short of points.
void TessroWalkPathEdges(TessroContext* context, const TessroPoint* points,
                         const unsigned char* verbs, std::int32_t count);

// Fills the stored short edges with the context's fill rule: aliased, antialiased, or through
// a clip region, as the coverage-mode flag and the region say. The edge index is built.
void TessroFillStoredEdges(TessroContext* context);

// Paints the stored hairline records: one pixel run per edge and row (whole pixels; through a
// sampled region as five-sample coverage).
void TessroFillStoredHairlines(TessroContext* context);

// Grows the changed area by a rectangle in pixels (every style).
void TessroGrowChanged(TessroContext* context, std::int32_t left, std::int32_t top,
                       std::int32_t right, std::int32_t bottom);
bool TessroIsMeasuringStyle(const TessroContext* context);

// The rows of a whole-pixel rectangle [x0, x1) over the stored bounds, sampled through the
// clip region's five sub-rows per row (coverage mode; routines prepared).
void TessroRunSampledRows(TessroContext* context, std::int32_t x0, std::int32_t x1);

// Prepares the routines of a path operation: the measuring styles, the coverage routines, or
// the aliased span preparation (with a kind-0 region wrapped around it).
void TessroPreparePathRoutines(TessroContext* context);
