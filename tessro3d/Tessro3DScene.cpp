// 3D scenes: projection and set-up of triangles, the row-by-row output with a one-row depth
// buffer, the span routines by mode, and the 4x4 antialiased output.
#include "tessro3d/Tessro3DScene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "tessro3d/Tessro3DPalette.h"
#include "tessro3d/Tessro3DPath.h"
#include "tessro3d/Tessro3DSpanOutput.h"
#include "tessro3d/Tessro3DTarget.h"

namespace tessro3d {

namespace {

// Lower than any depth that can be drawn, since the test is strictly greater. EndPlain also uses
// it to tell which pixels of a row were written.
constexpr std::int32_t kDepthEmpty = INT32_MIN;
constexpr std::int32_t kColourScale = 16711680;  // 255 × 65536: channels are 8.16
// Counts as one in the top byte, so adding the top bytes of 16 samples in ResolvePixel gives the
// number of covered ones.
constexpr std::uint32_t kWritten = 0x01000000u;  // top byte of a pixel written by a span
constexpr std::uint32_t kOutside = 0xFF808080u;  // what the clear-outside flag writes

// Span modes: bits 0-2 interpolated channels, bit 3 textured with an additive colour,
// bit 4 textured without one, bit 7 the left edge ends first.
constexpr std::uint8_t kModeChannels = 0x07;
constexpr std::uint8_t kModeAdditive = 0x08;
constexpr std::uint8_t kModeNoAdditive = 0x10;
constexpr std::uint8_t kModeLeftEndsFirst = 0x80;

// A quantity that varies linearly over the triangle. value belongs to the record's referenceColumn
// on the current row; the steps lead to the next column and the next row.
struct Plane {
  std::int32_t value, stepColumn, stepRow;
};

// The order of the members matters: RecordBytes cuts the record off after the part its mode needs.
// Members past that point have no storage, so test the mode before touching them and do not copy a
// record as a whole.
struct Tessro3DTriangleRecord {
  Tessro3DTriangleRecord* link;
  std::int32_t firstRow, switchRow, lastRow;
  std::int32_t leftX, leftSlope, rightX, rightSlope, thirdX, thirdSlope;
  std::int32_t referenceColumn;
  std::uint32_t packedColour;  // mode << 24 | diffuse RRGGBB of vertex 0
  Plane depth;
  Plane diffuse[3];            // red, green, blue
  Plane u, v;
  std::uint32_t packedAdditive;
  Plane additive[3];
  std::uint8_t Mode() const { return static_cast<std::uint8_t>(packedColour >> 24); }
};

// A record takes only the room its mode needs.
std::uint32_t RecordBytes(std::uint8_t mode) {
  // Drops the left-ends-first bit, which has no influence on the size.
  mode &= 0x1F;
  std::uint32_t bytes;
  if (mode == 0) bytes = offsetof(Tessro3DTriangleRecord, diffuse);
  else if (mode < 8) bytes = offsetof(Tessro3DTriangleRecord, u);
  else if (mode >= 9 && mode <= 15) bytes = sizeof(Tessro3DTriangleRecord);
  else bytes = offsetof(Tessro3DTriangleRecord, additive);
  // Records follow one another in the store: each starts aligned for its link pointer.
  constexpr std::uint32_t align = alignof(Tessro3DTriangleRecord);
  // Rounds up to a multiple of the alignment: with an alignment of 8, 100 bytes become 104.
  return (bytes + align - 1) / align * align;
}

// The triangles that start on one row, linked from newest to oldest. Keeping the oldest lets
// JoinRowChains attach the next chain without walking this one.
struct RowEntry {
  Tessro3DTriangleRecord* oldest;
  Tessro3DTriangleRecord* newest;
};

// What Tessro3DBeginScene takes over from the render state, so that later changes to the matrix or
// the antialias setting do not affect an open scene. With antialiasing, rows, clip, centre and
// bounds are in units four times finer.
struct Scene {
  bool open = false;
  double perspective = 0;
  double m[6] = {};  // a·k, c·k, e·k, b·k, d·k, f·k
  std::uint32_t background = 0;
  bool noBackground = false, clearOutside = false, overTarget = false;
  bool antialias = false;
  bool textured = false;
  // Counts the triangles filed in the row table, not those passed in; at zero the scene ends
  // without drawing.
  std::int32_t count = 0;
  RowEntry* rowTable = nullptr;
  std::int32_t rows = 0;
  std::int32_t clip[4] = {};
  // Device coordinates of the centres of the outermost pixels inside the clip; a triangle that
  // lies beyond them covers no pixel centre.
  std::int32_t centre[4] = {};
  // Extent of the projected vertices. It is not reset at the end of a scene, so it can still be
  // read until the next one begins.
  std::int32_t bounds[4] = {kEmptyMin, kEmptyMin, kEmptyMax, kEmptyMax};
} g_scene;

std::int32_t* g_depthRow = nullptr;  // held between scenes
std::int32_t g_depthRowEntries = 0;
// Four sample rows, each four samples per target pixel wide; held only while an antialiased scene
// is being output.
std::uint32_t* g_supersample = nullptr;

// Span state for one row.
struct RowOutput {
  std::uint32_t* out;  // column 0 of the output row
  // Half-open range of the columns reached by spans on this row; touched0 >= touched1 means none.
  std::int32_t touched0, touched1;
} g_row;

// Set by Tessro3DEndScene only when the scene has textured triangles, the only ones whose spans
// read it.
const std::uint8_t* g_sceneBlend = nullptr;

void FreeRowTable() {
  if (g_scene.rowTable) {
    RowEntry* table = g_scene.rowTable;
    g_scene.rowTable = nullptr;
    Release(table);
  }
}

void FreeSupersample() {
  if (g_supersample) {
    std::uint32_t* buffer = g_supersample;
    g_supersample = nullptr;
    Release(buffer);
  }
}

// Computes value + step·n in unsigned arithmetic, so that overflow wraps instead of being
// undefined. A negative n works too: value 10, step 3 and n = -2 give 4.
inline std::int32_t Step(std::int32_t value, std::int32_t step, std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(step) * static_cast<std::uint32_t>(n));
}
inline std::int32_t Add(std::int32_t a, std::int32_t b) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }

// The byte of an 8.16 channel; a plane evaluated just past a vertex may overshoot the range
// by a fraction, which must not wrap a bright channel to black.
inline int ChannelByte(std::int32_t v) { return v < 0 ? 0 : (v >= 0x1000000 ? 255 : (v >> 16)); }

// --- Span routines ----------------------------------------------------------------------

void SpanFlat(const Tessro3DTriangleRecord& r, std::int32_t x0, std::int32_t x1) {
  // A greater depth is nearer to the eye. The comparison is strict, so at equal depth the pixel
  // drawn first on the row stays.
  const std::uint32_t pixel = kWritten | (r.packedColour & 0xFFFFFF);
  std::int32_t z = Step(r.depth.value, r.depth.stepColumn, x0 - r.referenceColumn);
  for (std::int32_t x = x0; x < x1; ++x, z = Add(z, r.depth.stepColumn))
    if (z > g_depthRow[x]) {
      g_depthRow[x] = z;
      g_row.out[x] = pixel;
    }
}

// Channels 0 red, 1 green, 2 blue; bit k of Channels says channel k is interpolated.
template <std::uint8_t Channels>
void SpanShaded(const Tessro3DTriangleRecord& r, std::int32_t x0, std::int32_t x1) {
  // Spans may start left or right of the reference column as the edges slant, so the planes are
  // moved to x0 first; n can be negative.
  const std::int32_t n = x0 - r.referenceColumn;
  std::int32_t z = Step(r.depth.value, r.depth.stepColumn, n);
  std::int32_t c[3];
  for (int k = 0; k < 3; ++k) c[k] = Step(r.diffuse[k].value, r.diffuse[k].stepColumn, n);
  // Constant channels are part of the base pixel; the loop puts in the varying ones.
  std::uint32_t base = kWritten | (r.packedColour & 0xFFFFFF);
  // Clears the bytes that the loop will fill by OR. With Channels = 5, red and blue are cleared
  // and only green stays from the packed colour.
  for (int k = 0; k < 3; ++k)
    if (Channels & (1 << k)) base &= ~(0xFFu << (16 - 8 * k));
  for (std::int32_t x = x0; x < x1; ++x) {
    if (z > g_depthRow[x]) {
      g_depthRow[x] = z;
      std::uint32_t pixel = base;
      if (Channels & 1) pixel |= std::uint32_t(ChannelByte(c[0])) << 16;
      if (Channels & 2) pixel |= std::uint32_t(ChannelByte(c[1])) << 8;
      if (Channels & 4) pixel |= std::uint32_t(ChannelByte(c[2]));
      g_row.out[x] = pixel;
    }
    // The planes advance for hidden pixels too; otherwise the next visible pixel would get the
    // values of an earlier column.
    z = Add(z, r.depth.stepColumn);
    for (int k = 0; k < 3; ++k)
      if (Channels & (1 << k)) c[k] = Add(c[k], r.diffuse[k].stepColumn);
  }
}

// Textured: per channel min(255, round(t·d/255) + a), or round(t·d/255) without an
// additive colour; d and a interpolated for the channels of Channels, else constant.
template <std::uint8_t Channels, bool Additive>
void SpanTextured(const Tessro3DTriangleRecord& r, std::int32_t x0, std::int32_t x1) {
  const std::int32_t n = x0 - r.referenceColumn;
  std::int32_t z = Step(r.depth.value, r.depth.stepColumn, n);
  std::int32_t u = Step(r.u.value, r.u.stepColumn, n), v = Step(r.v.value, r.v.stepColumn, n);
  std::int32_t d[3], a[3];
  // Constant channels are brought into the same 8.16 form as the interpolated ones, so the pixel
  // loop needs one formula for both and merely skips their steps.
  for (int k = 0; k < 3; ++k) {
    const int shift = 16 - 8 * k;
    d[k] = (Channels & (1 << k)) ? Step(r.diffuse[k].value, r.diffuse[k].stepColumn, n) : std::int32_t((r.packedColour >> shift) & 0xFF) << 16;
    a[k] = !Additive ? 0 : (Channels & (1 << k)) ? Step(r.additive[k].value, r.additive[k].stepColumn, n) : std::int32_t((r.packedAdditive >> shift) & 0xFF) << 16;
  }
  for (std::int32_t x = x0; x < x1; ++x) {
    if (z > g_depthRow[x]) {
      g_depthRow[x] = z;
      // The texel is fetched only for pixels that pass the depth test.
      const std::uint32_t texel = FetchTexel(u >> 16, v >> 16);
      std::uint32_t pixel = kWritten;
      for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        int value = Blend(g_sceneBlend, ChannelByte(d[k]), (texel >> shift) & 0xFF);
        // The sum is capped, since a value above 255 would spill into the neighbouring channel:
        // 200 + 100 gives 255.
        if (Additive) value = std::min(255, value + ChannelByte(a[k]));
        pixel |= std::uint32_t(value) << shift;
      }
      g_row.out[x] = pixel;
    }
    z = Add(z, r.depth.stepColumn);
    u = Add(u, r.u.stepColumn);
    v = Add(v, r.v.stepColumn);
    for (int k = 0; k < 3; ++k)
      if (Channels & (1 << k)) {
        d[k] = Add(d[k], r.diffuse[k].stepColumn);
        if (Additive) a[k] = Add(a[k], r.additive[k].stepColumn);
      }
  }
}

using SpanRoutine = void (*)(const Tessro3DTriangleRecord&, std::int32_t, std::int32_t);

// Modes 24..31 are never built; their entries are filled with a routine that fails.
void SpanNeverBuilt(const Tessro3DTriangleRecord&, std::int32_t, std::int32_t) { Fail(kErrInvalidBitmapDepth); }

// Indexed by the low five bits of the mode, so the order of the entries must follow the mode
// constants: 0 to 7 plain, 8 to 15 with an additive colour, 16 to 23 textured without one. Mode
// 13, for example, is textured with red and blue interpolated.
const SpanRoutine kSpanRoutines[32] = {
    SpanFlat, SpanShaded<1>, SpanShaded<2>, SpanShaded<3>, SpanShaded<4>, SpanShaded<5>, SpanShaded<6>, SpanShaded<7>,
    SpanTextured<0, true>, SpanTextured<1, true>, SpanTextured<2, true>, SpanTextured<3, true>,
    SpanTextured<4, true>, SpanTextured<5, true>, SpanTextured<6, true>, SpanTextured<7, true>,
    SpanTextured<0, false>, SpanTextured<1, false>, SpanTextured<2, false>, SpanTextured<3, false>,
    SpanTextured<4, false>, SpanTextured<5, false>, SpanTextured<6, false>, SpanTextured<7, false>,
    SpanNeverBuilt, SpanNeverBuilt, SpanNeverBuilt, SpanNeverBuilt, SpanNeverBuilt, SpanNeverBuilt, SpanNeverBuilt, SpanNeverBuilt,
};

// The mask removes the left-ends-first bit, which would otherwise index past the table.
inline SpanRoutine SpanRoutineFor(std::uint8_t mode) { return kSpanRoutines[mode & 0x1F]; }

// --- Row walk ---------------------------------------------------------------------------

Tessro3DTriangleRecord* g_list = nullptr;

// Moves the edges and planes of a record down one row. The early returns follow the sizes in
// RecordBytes: a step beyond them would change the record stored next.
void StepRecord(Tessro3DTriangleRecord& r) {
  r.leftX = Add(r.leftX, r.leftSlope);
  r.rightX = Add(r.rightX, r.rightSlope);
  r.depth.value = Add(r.depth.value, r.depth.stepRow);
  const std::uint8_t mode = r.Mode() & 0x1F;
  if (mode == 0) return;
  // All three channels can be stepped without a test, because constant ones carry a zero row step.
  for (int k = 0; k < 3; ++k) r.diffuse[k].value = Add(r.diffuse[k].value, r.diffuse[k].stepRow);
  if (mode < 8) return;
  r.u.value = Add(r.u.value, r.u.stepRow);
  r.v.value = Add(r.v.value, r.v.stepRow);
  // Mode 8 (flat additive colour) has no additive planes: its record ends before them.
  if (mode >= 9 && mode <= 15)
    for (int k = 0; k < 3; ++k) r.additive[k].value = Add(r.additive[k].value, r.additive[k].stepRow);
}

// Draws one row of every triangle that has started and unlinks those that end on it. The list is
// ordered by first row, so the walk can stop at the first one still to come. It must be called for
// consecutive rows, since each call steps the records by exactly one.
void RowWalk(std::int32_t y) {
  Tessro3DTriangleRecord* previous = nullptr;
  Tessro3DTriangleRecord* r = g_list;
  while (r && r->firstRow <= y) {
    Tessro3DTriangleRecord* next = r->link;
    // At the bend the third edge replaces the side that ends first. Its x was computed for this
    // very row, so it is taken over unstepped. With only two edges, switchRow is 0x7FFFFFFF and
    // this does not happen.
    if (y == r->switchRow) {
      if (r->Mode() & kModeLeftEndsFirst) {
        r->leftX = r->thirdX;
        r->leftSlope = r->thirdSlope;
      } else {
        r->rightX = r->thirdX;
        r->rightSlope = r->thirdSlope;
      }
    }
    // Both sides are rounded the same way and right is exclusive, so triangles sharing an edge
    // position neither overlap nor leave a gap there.
    std::int32_t left = RoundToPixel(r->leftX), right = RoundToPixel(r->rightX);
    if (left <= g_scene.clip[0]) left = g_scene.clip[0];
    if (right >= g_scene.clip[2]) right = g_scene.clip[2];
    if (left < right) {
      g_row.touched0 = std::min(g_row.touched0, left);
      g_row.touched1 = std::max(g_row.touched1, right);
      SpanRoutineFor(r->Mode())(*r, left, right);
    }
    // next was read before the span was drawn, and previous stays on the last record kept, so
    // removing several neighbours in a row leaves the list intact.
    if (y == r->lastRow) {
      if (previous) previous->link = next;
      else g_list = next;
    } else {
      StepRecord(*r);
      previous = r;
    }
    r = next;
  }
}

void EmptyDepth(std::int32_t x0, std::int32_t x1) {
  for (std::int32_t x = x0; x < x1; ++x) g_depthRow[x] = kDepthEmpty;
}

// Links the chains of all rows into one list ordered by first row, working from the bottom up. If
// row 2 holds B, A and row 5 holds C, the result is B, A, C. Within a row the newest comes first
// and so wins at equal depth.
void JoinRowChains() {
  Tessro3DTriangleRecord* head = nullptr;
  for (std::int32_t row = g_scene.rows - 1; row >= 0; --row) {
    RowEntry& e = g_scene.rowTable[row];
    if (!e.newest) continue;
    e.oldest->link = head;
    head = e.newest;
  }
  g_list = head;
}

// Keeps a row that is already large enough and otherwise replaces it. The contents are not
// initialised; the caller has to empty the row. Pointer and size are cleared before the new
// allocation, so a failure there leaves no stale pair.
void EnsureDepthRow(std::int32_t entries) {
  if (g_depthRow && g_depthRowEntries >= entries) return;
  if (g_depthRow) {
    std::int32_t* old = g_depthRow;
    g_depthRow = nullptr;
    g_depthRowEntries = 0;
    Release(old);
  }
  g_depthRow = static_cast<std::int32_t*>(AllocateOrFail(std::uint32_t(entries) * 4));
  g_depthRowEntries = entries;
}

// --- Output without antialiasing ----------------------------------------------------------

void EndPlain() {
  // Spans write straight into a 32-bpp target; for the other formats they write into g_rowBuffer,
  // and the format stage converts the result.
  const bool direct = g_state.targetFormat >= kFormat32;
  const FormatStage stage = FormatStageFor(g_state.targetFormat);
  // Needs a non-empty list, which Tessro3DEndScene checks. Rows above the first triangle are not
  // visited.
  std::int32_t y = g_list->firstRow;
  std::uint8_t* target = TargetRow(y);
  while (y < g_scene.clip[3] && g_list) {
    g_row.out = direct ? reinterpret_cast<std::uint32_t*>(target) : g_rowBuffer;
    g_row.touched0 = INT32_MAX;
    g_row.touched1 = INT32_MIN;
    // The head has the smallest first row, so if it has not started yet, this row lies in a gap
    // between triangles and nothing needs walking.
    if (y >= g_list->firstRow) RowWalk(y);
    if (g_row.touched0 < g_row.touched1) {
      if (!direct) {
        // Only the pixels some span wrote reach the target; the rest keep its contents.
        for (std::int32_t x = g_row.touched0; x < g_row.touched1;) {
          // Splits the touched range into runs of written pixels. If columns 3 to 5 and 9 to 10
          // were written, the stage is called for 3..6 and 9..11, with the end exclusive.
          if (g_depthRow[x] == kDepthEmpty) {
            ++x;
            continue;
          }
          std::int32_t end = x;
          while (end < g_row.touched1 && g_depthRow[end] != kDepthEmpty) ++end;
          stage(y, x, end, target);
          x = end;
        }
      }
      // Must come after the stage calls, which depend on the depths to find the written pixels.
      // Clearing the touched range is enough, because the rest is still empty.
      EmptyDepth(g_row.touched0, g_row.touched1);
    }
    ++y;
    target += g_state.targetStride;
  }
}

// --- Antialiased output -------------------------------------------------------------------

std::uint32_t ExpandField(std::uint32_t f, int bits) { return (f * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); }

// The target pixel at column x of row as 0x00RRGGBB (a 32-bpp pixel as it is).
std::uint32_t ExistingPixel(const std::uint8_t* row, std::int32_t x) {
  switch (g_state.targetFormat) {
    case kFormat1: Fail(kErrInvalidBitmapDepth);
    // Two pixels share a byte, the even column in the high half.
    case kFormat4: return kSixteenColours[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
    case kFormat8: return PaletteColour(row[x]);
    case kFormat16: {
      // Put together from bytes, low byte first, which makes it independent of the row's
      // alignment.
      std::uint32_t w = row[2 * x] | std::uint32_t(row[2 * x + 1]) << 8;
      std::uint32_t r, g, b;
      // The mode selects the bits for red, green and blue: 5-6-5, 6-5-5, 5-5-5 or 6-6-4.
      switch (g_state.ditherMode & 3) {
        case 0: r = ExpandField(w >> 11, 5); g = ExpandField((w >> 5) & 63, 6); b = ExpandField(w & 31, 5); break;
        case 1: r = ExpandField(w >> 10, 6); g = ExpandField((w >> 5) & 31, 5); b = ExpandField(w & 31, 5); break;
        case 2: r = ExpandField((w >> 10) & 31, 5); g = ExpandField((w >> 5) & 31, 5); b = ExpandField(w & 31, 5); break;
        default: r = ExpandField(w >> 10, 6); g = ExpandField((w >> 4) & 63, 6); b = ExpandField(w & 15, 4); break;
      }
      return r << 16 | g << 8 | b;
    }
    default: {
      std::uint32_t p;
      std::memcpy(&p, row + 4 * x, 4);
      return p;
    }
  }
}

// Whole rows and row ends outside the scene: only 32-bpp targets carry the outside marker
// (its top byte is transparency); packed targets have no room for it.
bool MarksOutside() { return g_scene.clearOutside && g_state.targetFormat >= kFormat32; }

// Averages the 4x4 samples of pixel x into one colour. n is the number of samples covered by
// triangles; what the others contribute depends on how the scene treats its background.
std::uint32_t ResolvePixel(const std::uint32_t* sub, std::int32_t stride, std::int32_t x, const std::uint8_t* targetRow) {
  std::uint32_t sum[3] = {0, 0, 0}, n = 0;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      std::uint32_t s = sub[row * stride + 4 * x + col];
      n += s >> 24;
      sum[0] += (s >> 16) & 0xFF;
      sum[1] += (s >> 8) & 0xFF;
      sum[2] += s & 0xFF;
    }
  auto pack = [](std::uint32_t top, std::uint32_t r, std::uint32_t g, std::uint32_t b) { return top << 24 | r << 16 | g << 8 | b; };
  if (g_scene.noBackground) {
    if (n == 0) return 0;
    // Full coverage is handled apart, because 16·16 = 256 does not fit in the top byte.
    if (n == 16) return pack(0xFF, sum[0] / 16, sum[1] / 16, sum[2] / 16);
    // Averages over the covered samples alone, in fixed point, and puts the coverage in the top
    // byte. Four samples of 200 give a sum of 800 and f = 1052687, so the channel becomes 200 and
    // the top byte 16·4 = 64.
    const std::uint64_t f = (std::uint64_t(1) << 30) / (255 * n);
    return pack(16 * n, std::uint32_t(sum[0] * f >> 22), std::uint32_t(sum[1] * f >> 22), std::uint32_t(sum[2] * f >> 22));
  }
  if (n == 0 && MarksOutside()) return kOutside;
  if (g_scene.overTarget && n < 16) {
    // Uncovered samples hold 0 here, and the existing pixel takes their share. With n = 4, a sum
    // of 800 and an existing 100, the channel is (800 + 8 + 12·100) / 16 = 125.
    const std::uint32_t e = ExistingPixel(targetRow, x);
    if (n == 0) return e;
    std::uint32_t out[3];
    for (int k = 0; k < 3; ++k) out[k] = (sum[k] + 8 + (16 - n) * ((e >> (16 - 8 * k)) & 0xFF)) / 16;
    return pack(0, out[0], out[1], out[2]);
  }
  // Uncovered samples already hold the background colour, so the plain mean of 16 is right; the 8
  // rounds it.
  return pack(0, (sum[0] + 8) / 16, (sum[1] + 8) / 16, (sum[2] + 8) / 16);
}

void FillOutside(std::uint8_t* row, std::int32_t x0, std::int32_t x1) {
  for (std::int32_t x = x0; x < x1; ++x) std::memcpy(row + 4 * x, &kOutside, 4);
}

// Writes one target row from four sample rows. s0 and s1 are sample columns and may describe an
// empty range, in which case only the outside marker can be written.
void OutputPixelRow(std::int32_t pixelRow, std::uint8_t* target, std::int32_t s0, std::int32_t s1, const std::uint32_t* sub, std::int32_t subStride) {
  const std::int32_t width = g_state.targetWidth;
  std::int32_t p0 = 0, p1 = 0;
  if (s0 < s1) {
    // Rounds outwards so that partly touched pixels are included: samples 5 to 13 give pixels 1 to
    // 4, end exclusive.
    p0 = s0 >> 2;
    p1 = (s1 + 3) >> 2;
  }
  if (MarksOutside()) {
    FillOutside(target, 0, p0 < p1 ? p0 : width);
    if (p0 < p1) FillOutside(target, p1, width);
  }
  if (p0 >= p1) return;
  if (g_state.targetFormat >= kFormat32) {
    for (std::int32_t x = p0; x < p1; ++x) {
      std::uint32_t p = ResolvePixel(sub, subStride, x, target);
      std::memcpy(target + 4 * x, &p, 4);
    }
  } else {
    // The stage reads its colours from g_rowBuffer. ResolvePixel may read the target's old pixels,
    // so the whole row is resolved before the stage overwrites it.
    for (std::int32_t x = p0; x < p1; ++x) g_rowBuffer[x] = ResolvePixel(sub, subStride, x, target);
    FormatStageFor(g_state.targetFormat)(pixelRow, p0, p1, target);
  }
}

// Walks four sample rows for each target row and resolves them together. Like EndPlain it needs a
// non-empty list.
void EndAntialiased() {
  const std::int32_t subWidth = 4 * g_state.targetWidth;
  // A buffer still held is released before its pointer is replaced.
  FreeSupersample();
  g_supersample = static_cast<std::uint32_t*>(AllocateOrFail(std::uint32_t(4 * subWidth) * 4));
  std::int32_t y = g_list->firstRow;
  if (MarksOutside())
    for (std::int32_t row = 0; row < (y >> 2); ++row) FillOutside(TargetRow(row), 0, g_state.targetWidth);
  // Starts at the top of a target row, so that four sample rows always make up one pixel row. A
  // first row of 6 starts at 4 in pixel row 1, and RowWalk finds nothing on rows 4 and 5.
  y &= ~3;
  std::int32_t pixelRow = y >> 2;
  std::uint8_t* target = TargetRow(pixelRow);
  // The top byte of the fill is 0, so untouched samples do not count as covered. Without a
  // background, or over the target, the colour must be 0 too, or it would add to the sums.
  const std::uint32_t fill = (g_scene.noBackground || g_scene.overTarget) ? 0 : g_scene.background;
  std::fill(g_supersample, g_supersample + 4 * subWidth, fill);
  std::int32_t previous0 = 0, previous1 = 0;
  bool first = true;
  const std::int32_t bottom = g_scene.clip[3];
  while (y < bottom) {
    // Only the range the previous pixel row touched differs from the fill, so only that is
    // restored.
    if (!first && previous0 < previous1)
      for (int k = 0; k < 4; ++k) std::fill(g_supersample + k * subWidth + previous0, g_supersample + k * subWidth + previous1, fill);
    first = false;
    std::int32_t s0 = INT32_MAX, s1 = INT32_MIN;
    bool ran_out = false;
    for (int k = 0; k < 4; ++k) {
      if (!g_list) {
        // The list can run out within a pixel row. The remaining sample rows keep the fill and the
        // pixel row is still output below.
        ran_out = true;
        break;
      }
      g_row.out = g_supersample + k * subWidth;
      g_row.touched0 = INT32_MAX;
      g_row.touched1 = INT32_MIN;
      RowWalk(y);
      if (g_row.touched0 < g_row.touched1) {
        s0 = std::min(s0, g_row.touched0);
        s1 = std::max(s1, g_row.touched1);
        // The depth row serves one sample row at a time, so it has to be empty again before the
        // next one is walked.
        EmptyDepth(g_row.touched0, g_row.touched1);
      }
      ++y;
    }
    // Called for untouched rows too, since these may need the outside marker.
    OutputPixelRow(pixelRow, target, s0, s1, g_supersample, subWidth);
    previous0 = s0 < s1 ? s0 : 0;
    previous1 = s0 < s1 ? s1 : 0;
    if (ran_out || !g_list) {
      // No triangle is left, so the remaining rows down to the clip bottom are all outside.
      if (MarksOutside())
        for (std::int32_t row = pixelRow + 1; row < (bottom >> 2); ++row) FillOutside(TargetRow(row), 0, g_state.targetWidth);
      break;
    }
    ++pixelRow;
    target += g_state.targetStride;
  }
  FreeSupersample();
}

// --- Triangle set-up ----------------------------------------------------------------------

struct Edge {
  // x is the position at the centre of firstRow; slope is the change per row.
  std::int32_t x, slope, firstRow, lastRow;
};

// Rounds a double to a signed 32-bit value; out of range (or not a number) is the platform's
// overflow value, 0x80000000.
std::int32_t RoundToInt32(double v) {
  // The test is written so that a value that is not a number fails it. Callers treat INT32_MIN as
  // out of range.
  if (!(v >= -2147483648.0 && v < 2147483647.5)) return INT32_MIN;
  return static_cast<std::int32_t>(std::nearbyint(v));
}

// Returns false when the edge crosses no row centre inside the clip, which includes horizontal
// edges. The ends are put in order from top to bottom first.
bool BuildEdge(std::int32_t xa, std::int32_t ya, std::int32_t xb, std::int32_t yb, Edge& e) {
  if (ya == yb) return false;
  if (yb < ya) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  if (yb < g_scene.centre[1] || ya >= g_scene.centre[3]) return false;
  const std::int64_t dx = std::int64_t(xb) - xa, dy = std::int64_t(yb) - ya;
  const std::int64_t q = dx * kDeviceOne / dy;
  e.slope = (q > INT32_MAX || q < INT32_MIN) ? static_cast<std::int32_t>(dx) : static_cast<std::int32_t>(q);
  const std::int32_t fraction = ya & 0x3FFF;
  // Takes the rows whose centre lies below ya and not below yb. From 2.25 to 5.25 these are rows
  // 2, 3 and 4. An edge ending at 2.5 takes row 2 and one starting there begins at row 3, so edges
  // that meet do not share a row.
  e.firstRow = (ya >> kDeviceShift) + (fraction >= kDeviceHalf ? 1 : 0);
  // Moves x from the vertex to the centre of its row. If that centre is at or above the vertex,
  // the first row is the next one, hence one more slope.
  std::int64_t x = xa - ((std::int64_t(fraction - kDeviceHalf) * e.slope) >> kDeviceShift);
  if (fraction >= kDeviceHalf) x += e.slope;
  e.lastRow = static_cast<std::int32_t>((std::int64_t(yb) - kDeviceHalf) >> kDeviceShift);
  // Rows above the clip are skipped in one step; the bottom needs no such step, as the output
  // loops stop at the clip.
  if (e.firstRow < g_scene.clip[1]) {
    x += std::int64_t(g_scene.clip[1] - e.firstRow) * e.slope;
    e.firstRow = g_scene.clip[1];
  }
  e.x = static_cast<std::int32_t>(x);
  return e.firstRow <= e.lastRow;
}

std::int32_t ColourChannel(float c) {
  double v = std::nearbyint(double(c) * kColourScale);
  if (!(v > 0)) v = 0;  // also a colour that is not a number
  if (v > kColourScale) v = kColourScale;
  return static_cast<std::int32_t>(v) + 32768;
}

// Expects values from ColourChannel, whose clamping keeps each one within a byte.
std::uint32_t PackBytes(const std::int32_t (&c)[3]) {
  return std::uint32_t(c[0] >> 16) << 16 | std::uint32_t(c[1] >> 16) << 8 | std::uint32_t(c[2] >> 16);
}

// Holds only borrowed pointers. Without perVertex just the first colour is read, and without
// textured the additive colours and texture coordinates may be null.
struct TriangleInput {
  const Tessro3DVertex* v[3];
  const Tessro3DColour* diffuse[3];  // one colour: only [0]
  const Tessro3DColour* additive[3];
  const Tessro3DTexCoord* tex[3];
  bool perVertex;
  bool textured;
};

// Projects a triangle, works out its edges, planes and mode, and files a record under its first
// row. Null input fails; a triangle that cannot be projected, faces away or covers no row centre
// is dropped silently.
void AddTriangle(const TriangleInput& in) {
  if (!g_scene.open) Fail(kErrBadParameters);
  for (int i = 0; i < 3; ++i)
    if (!in.v[i]) Fail(kErrBadParameters);
  // Projection.
  double dx[3], dy[3];
  std::int32_t ix[3], iy[3], iz[3];
  bool projectable = true;
  for (int i = 0; i < 3; ++i) {
    const double z = in.v[i]->z, distance = g_scene.perspective - z;
    // No near-plane clipping: a vertex at or behind the eye has no image.
    if (!(distance > 0)) {
      projectable = false;
      // Goes on to the other vertices so that they still widen the scene bounds, although the
      // triangle itself is dropped.
      continue;
    }
    // With the eye at 1000, a vertex at z = 500 is scaled by 1000 / 500 = 2. Depth is scaled by
    // the same factor, which makes it linear across the screen, as the planes require.
    const double s = g_scene.perspective / distance;
    const double x = in.v[i]->x * s, y = in.v[i]->y * s;
    dx[i] = x * g_scene.m[0] + y * g_scene.m[1] + g_scene.m[2];
    dy[i] = x * g_scene.m[3] + y * g_scene.m[4] + g_scene.m[5];
    ix[i] = RoundToInt32(dx[i]);
    iy[i] = RoundToInt32(dy[i]);
    iz[i] = RoundToInt32(s * z);
    if (ix[i] == INT32_MIN || iy[i] == INT32_MIN) {
      projectable = false;  // outside the device range
      continue;
    }
    std::int32_t* b = g_scene.bounds;
    b[0] = std::min(b[0], ix[i]);
    b[1] = std::min(b[1], iy[i]);
    b[2] = std::max(b[2], ix[i]);
    b[3] = std::max(b[3], iy[i]);
  }
  if (!projectable) return;
  const std::int32_t* cb = g_scene.centre;
  auto all = [](auto pred) { return pred(0) && pred(1) && pred(2); };
  // Drops a triangle that lies wholly beyond one side of the clip; one that merely reaches over it
  // is cut later, row by row.
  if (all([&](int i) { return ix[i] < cb[0]; }) || all([&](int i) { return ix[i] >= cb[2]; }) ||
      all([&](int i) { return iy[i] < cb[1]; }) || all([&](int i) { return iy[i] >= cb[3]; }))
    return;
  // Twice the signed area. Only one winding is drawn: positive areas, those that round to zero and
  // values that are not a number all leave here.
  const double areaValue = (dx[1] - dx[0]) * (dy[2] - dy[0]) - (dy[1] - dy[0]) * (dx[2] - dx[0]);
  const double area = std::nearbyint(areaValue);
  if (!(area < 0)) return;
  // Contains the factor of one pixel, so the gradients below come out per pixel and not per device
  // unit.
  const double inv = kDeviceOne / area;

  Edge slots[3];
  int edges = 0;
  const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  // A rejected edge does not advance the count, so the next one overwrites its slot.
  for (auto& p : pairs)
    if (BuildEdge(ix[p[0]], iy[p[0]], ix[p[1]], iy[p[1]], slots[edges])) ++edges;
  if (edges < 2) return;
  // The dummy edge sorts last, and its first row is not reached by the row walk, so no switch
  // takes place.
  if (edges == 2) slots[2] = Edge{0, 0, 0x7FFFFFFF, 0};
  // The two swaps bring the edge that starts last into slot 2. The other two are then ordered by
  // x, or by slope if they start at the same point, to tell left from right.
  if (slots[0].firstRow > slots[1].firstRow) std::swap(slots[0], slots[1]);
  if (slots[1].firstRow > slots[2].firstRow) std::swap(slots[1], slots[2]);
  if (slots[1].x < slots[0].x || (slots[1].x == slots[0].x && slots[1].slope < slots[0].slope)) std::swap(slots[0], slots[1]);
  const Edge& left = slots[0];
  const Edge& right = slots[1];
  const Edge& third = slots[2];

  // Planes over the triangle, per pixel of device x and per row of device y.
  const double ex1 = dx[1] - dx[0], ex2 = dx[2] - dx[0], ey1 = dy[1] - dy[0], ey2 = dy[2] - dy[0];
  // Solves for the plane through the three vertex values. A step that does not fit in 32 bits
  // becomes 0 and the result is false; equal values need no division and give an exact zero.
  auto gradients = [&](double q0, double q1, double q2, std::int32_t& gx, std::int32_t& gy) {
    const double d1 = q1 - q0, d2 = q2 - q0;
    if (d1 == 0 && d2 == 0) {
      gx = gy = 0;
      return true;
    }
    const std::int32_t rx = RoundToInt32((ey2 * d1 - ey1 * d2) * inv);
    const std::int32_t ry = RoundToInt32((ex1 * d2 - ex2 * d1) * inv);
    gx = rx == INT32_MIN ? 0 : rx;
    gy = ry == INT32_MIN ? 0 : ry;
    return rx != INT32_MIN && ry != INT32_MIN;
  };

  Plane depth{};
  gradients(iz[0], iz[1], iz[2], depth.stepColumn, depth.stepRow);

  std::int32_t diffuse[3][3] = {}, additive[3][3] = {};  // [vertex][channel]
  const bool perVertex = in.perVertex;
  // Without a texture set, a textured triangle is drawn with its diffuse colours alone.
  const bool textured = in.textured && g_texture.set;
  const int colourCount = perVertex ? 3 : 1;
  for (int i = 0; i < colourCount; ++i) {
    if (!in.diffuse[i]) Fail(kErrBadParameters);
    diffuse[i][0] = ColourChannel(in.diffuse[i]->red);
    diffuse[i][1] = ColourChannel(in.diffuse[i]->green);
    diffuse[i][2] = ColourChannel(in.diffuse[i]->blue);
    if (textured) {
      if (!in.additive[i]) Fail(kErrBadParameters);
      additive[i][0] = ColourChannel(in.additive[i]->red);
      additive[i][1] = ColourChannel(in.additive[i]->green);
      additive[i][2] = ColourChannel(in.additive[i]->blue);
    }
  }
  Plane diffusePlanes[3] = {}, additivePlanes[3] = {};
  std::uint8_t mode = 0;
  std::uint8_t varyingDiffuse = 0, varyingAdditive = 0;
  if (perVertex) {
    auto channelPlane = [&](std::int32_t (&c)[3][3], int k, Plane& plane) -> bool {
      // A channel whose byte is the same at all three vertices counts as constant, which allows a
      // simpler span routine and often a shorter record.
      if ((c[0][k] >> 16) == (c[1][k] >> 16) && (c[0][k] >> 16) == (c[2][k] >> 16)) return false;
      gradients(c[0][k], c[1][k], c[2][k], plane.stepColumn, plane.stepRow);
      return plane.stepColumn != 0 || plane.stepRow != 0;
    };
    for (int k = 0; k < 3; ++k) {
      if (channelPlane(diffuse, k, diffusePlanes[k])) varyingDiffuse |= 1 << k;
      else diffusePlanes[k] = Plane{};
      if (textured) {
        if (channelPlane(additive, k, additivePlanes[k])) varyingAdditive |= 1 << k;
        else additivePlanes[k] = Plane{};
      }
    }
  }
  const std::uint32_t packedAdditive = textured ? PackBytes(additive[0]) : 0;
  if (!textured) {
    mode = varyingDiffuse;
  } else {
    // A channel that varies in either colour is interpolated in both; the constant one has zero
    // steps. Diffuse red (1) and additive blue (4) give 5 + 8 = 13. If the additive colour is
    // black throughout, diffuse red alone gives 1 + 16 = 17 and the addition is skipped.
    mode = static_cast<std::uint8_t>((varyingDiffuse | varyingAdditive) + kModeAdditive);
    if (varyingAdditive == 0 && packedAdditive == 0) mode = static_cast<std::uint8_t>(varyingDiffuse + kModeNoAdditive);
  }

  Plane u{}, v{};
  if (textured) {
    for (int i = 0; i < 3; ++i)
      if (!in.tex[i]) Fail(kErrBadParameters);
    bool ok = gradients(in.tex[0]->u, in.tex[1]->u, in.tex[2]->u, u.stepColumn, u.stepRow);
    // The call stands before && so that the v plane is computed even if u failed.
    ok = gradients(in.tex[0]->v, in.tex[1]->v, in.tex[2]->v, v.stepColumn, v.stepRow) && ok;
    // If one step overflows, both planes are made flat, and the whole triangle shows the texel of
    // vertex 0.
    if (!ok) u = v = Plane{};
  }

  // The size depends on the mode, so the mode must be settled first. The left-ends-first bit added
  // below does not change the size.
  auto* r = static_cast<Tessro3DTriangleRecord*>(EdgeStoreTake(RecordBytes(mode)));
  r->link = nullptr;
  r->leftX = left.x;
  r->leftSlope = left.slope;
  r->rightX = right.x;
  r->rightSlope = right.slope;
  r->thirdX = third.x;
  r->thirdSlope = third.slope;
  r->firstRow = left.firstRow;
  // The row where the third edge begins is the row where the shorter side ends and the sides are
  // switched.
  r->switchRow = third.firstRow;
  r->lastRow = std::max(left.lastRow, right.lastRow);
  if (left.lastRow <= right.lastRow) mode |= kModeLeftEndsFirst;
  // The spans and StepRecord count from this column on every row; it does not follow the left edge
  // down.
  r->referenceColumn = RoundToPixel(left.x);
  r->packedColour = std::uint32_t(mode) << 24 | PackBytes(diffuse[0]);
  // Distance from vertex 0 to the centre of the reference pixel. The planes are evaluated there,
  // so colours and depth do not shift with the vertex's position inside a pixel.
  const std::int64_t ddx = std::int64_t(r->referenceColumn) * kDeviceOne + kDeviceHalf - ix[0];
  const std::int64_t ddy = std::int64_t(r->firstRow) * kDeviceOne + kDeviceHalf - iy[0];
  auto at = [&](std::int32_t value0, const Plane& plane) {
    return Plane{static_cast<std::int32_t>(value0 + ((plane.stepColumn * ddx + plane.stepRow * ddy) >> kDeviceShift)),
                 plane.stepColumn, plane.stepRow};
  };
  r->depth = at(iz[0], depth);
  const std::uint8_t m = mode & 0x1F;
  // These conditions must match RecordBytes, since the planes not written here have no room in the
  // record.
  if (m != 0)
    for (int k = 0; k < 3; ++k) r->diffuse[k] = at(diffuse[0][k], diffusePlanes[k]);
  if (m >= 8) {
    r->u = at(in.tex[0]->u, u);
    r->v = at(in.tex[0]->v, v);
    r->packedAdditive = packedAdditive;
  }
  if (m >= 9 && m <= 15)
    for (int k = 0; k < 3; ++k) r->additive[k] = at(additive[0][k], additivePlanes[k]);

  // A restored state may carry a clip beyond the target: such rows are not filed.
  if (r->firstRow < 0 || r->firstRow >= g_scene.rows) return;
  // Puts the record at the head of its row's chain; the first one filed is also remembered as the
  // oldest.
  RowEntry& entry = g_scene.rowTable[r->firstRow];
  r->link = entry.newest;
  entry.newest = r;
  if (!entry.oldest) entry.oldest = r;
  ++g_scene.count;
  if (m >= 8) g_scene.textured = true;
}

}  // namespace

// Drops the scene without drawing it and frees nothing. The row table stays until the next scene
// begins or ReleaseSceneBuffers runs. g_list is cleared because its records live in the edge
// store, which is about to be reused.
void DiscardOpenScene() {
  if (!g_scene.open) return;
  g_scene.open = false;
  g_list = nullptr;
}

void EndSceneOnFailure() {
  g_scene.open = false;
  g_list = nullptr;
}

// Gives back all scene buffers, including the depth row that is otherwise held from one scene to
// the next. The scene is closed too, since its row table is gone.
void ReleaseSceneBuffers() {
  FreeRowTable();
  FreeSupersample();
  if (g_depthRow) {
    std::int32_t* row = g_depthRow;
    g_depthRow = nullptr;
    g_depthRowEntries = 0;
    Release(row);
  }
  g_scene.open = false;
  g_list = nullptr;
}

}  // namespace tessro3d

using namespace tessro3d;

extern "C" {

// Works during a scene and after it. The shift by 2 turns the finer units of an antialiased scene
// back into target units.
std::int32_t TESSRO3D_CALL Tessro3DGetSceneBounds(TessroRect* rect) {
  return Guard([rect] {
    if (!rect) Fail(kErrBadParameters);
    const int shift = g_scene.antialias ? 2 : 0;
    const std::int32_t* b = g_scene.bounds;
    rect->x0 = RoundToPixel(b[0] >> shift);
    rect->y0 = RoundToPixel(b[1] >> shift);
    rect->x1 = RoundToPixel(b[2] >> shift);
    rect->y1 = RoundToPixel(b[3] >> shift);
    return 0;
  });
}

std::int32_t TESSRO3D_CALL Tessro3DBeginScene(std::int32_t perspective, std::uint32_t background) {
  return Guard([=] {
    // A scene needs a target to be drawn into at its end.
    if (g_state.targetRows == 0) Fail(kErrInvalidScanlineRoutine);
    // The scene stays closed until the last line of the set-up, so a failure on the way does not
    // leave a half-prepared one open.
    g_scene.open = false;
    g_list = nullptr;
    g_scene.antialias = g_state.antialias != 0;
    const int factor = g_scene.antialias ? 4 : 1;
    // Takes the 16 fraction bits off the matrix; with antialiasing the factor is four times
    // larger, which scales the whole projection to samples.
    const double k = g_scene.antialias ? 1.0 / 16384.0 : 1.0 / 65536.0;
    const TessroMatrix& mx = g_state.matrix;
    g_scene.perspective = perspective;
    g_scene.m[0] = mx.a * k;
    g_scene.m[1] = mx.c * k;
    g_scene.m[2] = double(mx.e) * k;
    g_scene.m[3] = mx.b * k;
    g_scene.m[4] = mx.d * k;
    g_scene.m[5] = double(mx.f) * k;
    // This flag takes precedence over the other two, which are ignored when it is set.
    if (background & TESSRO3D_SCENE_NO_BACKGROUND) {
      g_scene.noBackground = true;
      g_scene.clearOutside = g_scene.overTarget = false;
      g_scene.background = 0;
    } else {
      g_scene.noBackground = false;
      g_scene.overTarget = (background & TESSRO3D_SCENE_OVER_TARGET) != 0;
      g_scene.clearOutside = (background & TESSRO3D_SCENE_CLEAR_OUTSIDE) != 0;
      // Swaps red and blue into the order of the pixels: 0x00112233 becomes 0x00332211.
      g_scene.background = g_scene.overTarget ? 0 : ((background & 0xFF) << 16 | (background & 0xFF00) | ((background >> 16) & 0xFF));
    }
    g_scene.count = 0;
    g_scene.textured = false;
    // Frees the extra blocks of the edge store while the links still lead to them.
    if (HaveAllocator()) ReleasePathBuffers();
    EdgeStoreReset();
    FreeRowTable();
    g_scene.rows = std::max(g_state.targetHeight, 0) * factor;
    g_scene.rowTable = static_cast<RowEntry*>(AllocateOrFail(std::uint32_t(g_scene.rows) * sizeof(RowEntry)));
    // The chains must start empty: JoinRowChains skips a row whose newest is null, and AddTriangle
    // tests oldest.
    std::memset(g_scene.rowTable, 0, std::size_t(g_scene.rows) * sizeof(RowEntry));
    // The clip, kept inside the target whatever a restored state says.
    const std::int32_t* c = g_state.clipRect;
    g_scene.clip[0] = std::max(c[0], 0) * factor;
    g_scene.clip[1] = std::max(c[1], 0) * factor;
    g_scene.clip[2] = std::min(c[2], g_state.targetWidth) * factor;
    g_scene.clip[3] = std::min(c[3], g_state.targetHeight) * factor;
    // A clip from 10 to 20 has its outermost pixel centres at 10.5 and 19.5.
    g_scene.centre[0] = g_scene.clip[0] * kDeviceOne + kDeviceHalf;
    g_scene.centre[1] = g_scene.clip[1] * kDeviceOne + kDeviceHalf;
    g_scene.centre[2] = g_scene.clip[2] * kDeviceOne - kDeviceHalf;
    g_scene.centre[3] = g_scene.clip[3] * kDeviceOne - kDeviceHalf;
    g_scene.bounds[0] = g_scene.bounds[1] = kEmptyMin;
    g_scene.bounds[2] = g_scene.bounds[3] = kEmptyMax;
    g_scene.open = true;
    return 0;
  });
}

std::int32_t TESSRO3D_CALL Tessro3DEndScene(void) {
  return Guard([] {
    if (!g_scene.open) Fail(kErrBadParameters);
    // An empty scene leaves the target as it is, even when it was begun with a background or the
    // clear-outside flag.
    if (g_scene.count == 0) {
      g_scene.open = false;
      return 0;
    }
    // The chains must be joined before the table that holds their heads is freed; from then on
    // g_list alone leads to the records.
    JoinRowChains();
    FreeRowTable();
    // The rows are drawn in the units the scene began with, into the target as it is now.
    const bool antialias = g_scene.antialias;
    const int factor = antialias ? 4 : 1;
    // The target may have become smaller since the scene began, and spans must not run past its
    // rows or columns.
    g_scene.clip[2] = std::min(g_scene.clip[2], g_state.targetWidth * factor);
    g_scene.clip[3] = std::min(g_scene.clip[3], g_state.targetHeight * factor);
    if (g_state.targetRows == 0) Fail(kErrInvalidScanlineRoutine);
    EnsureDepthRow(factor * g_state.targetWidth + 3);
    // A held row may contain anything, so all of it is emptied once; after that the output loops
    // clear just what they touched.
    EmptyDepth(0, g_depthRowEntries);
    if (g_scene.textured) g_sceneBlend = BlendTable();
    if (g_list) {
      if (antialias) EndAntialiased();
      else EndPlain();
    }
    g_scene.open = false;
    g_list = nullptr;
    // Comes last, because the records drawn above live in the blocks it frees.
    ReleasePathBuffers();
    return 0;
  });
}

std::int32_t TESSRO3D_CALL Tessro3DDrawTriangle(const Tessro3DVertex* v0, const Tessro3DVertex* v1, const Tessro3DVertex* v2,
                                                const Tessro3DColour* c0, const Tessro3DColour* c1, const Tessro3DColour* c2) {
  return Guard([&] {
    // The empty lists leave the additive colours and texture coordinates null, which AddTriangle
    // does not read for an untextured triangle.
    AddTriangle(TriangleInput{{v0, v1, v2}, {c0, c1, c2}, {}, {}, true, false});
    return 0;
  });
}

std::int32_t TESSRO3D_CALL Tessro3DDrawFlatTriangle(const Tessro3DVertex* v0, const Tessro3DVertex* v1, const Tessro3DVertex* v2, const Tessro3DColour* colour) {
  return Guard([&] {
    AddTriangle(TriangleInput{{v0, v1, v2}, {colour, nullptr, nullptr}, {}, {}, false, false});
    return 0;
  });
}

std::int32_t TESSRO3D_CALL Tessro3DDrawTexturedTriangle(const Tessro3DVertex* v0, const Tessro3DVertex* v1, const Tessro3DVertex* v2,
                                                        const Tessro3DColour* d0, const Tessro3DColour* d1, const Tessro3DColour* d2,
                                                        const Tessro3DColour* a0, const Tessro3DColour* a1, const Tessro3DColour* a2,
                                                        const Tessro3DTexCoord* t0, const Tessro3DTexCoord* t1, const Tessro3DTexCoord* t2) {
  return Guard([&] {
    AddTriangle(TriangleInput{{v0, v1, v2}, {d0, d1, d2}, {a0, a1, a2}, {t0, t1, t2}, true, true});
    return 0;
  });
}

std::int32_t TESSRO3D_CALL Tessro3DDrawFlatTexturedTriangle(const Tessro3DVertex* v0, const Tessro3DVertex* v1, const Tessro3DVertex* v2,
                                                            const Tessro3DColour* diffuse, const Tessro3DColour* additive,
                                                            const Tessro3DTexCoord* t0, const Tessro3DTexCoord* t1, const Tessro3DTexCoord* t2) {
  return Guard([&] {
    // One diffuse and one additive colour hold for the whole triangle, so the mode is 8, or 16 if
    // the additive colour is black; the texture coordinates are still given per vertex.
    AddTriangle(TriangleInput{{v0, v1, v2}, {diffuse, nullptr, nullptr}, {additive, nullptr, nullptr}, {t0, t1, t2}, false, true});
    return 0;
  });
}

}  // extern "C"
