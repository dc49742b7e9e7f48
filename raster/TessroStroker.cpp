// The stroker: pen geometry, the dash walk, joins and caps, and the three outputs.
#include "raster/TessroStroker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/TessroEdgeTable.h"
#include "raster/TessroFlatten.h"
#include "raster/TessroGeometry.h"

namespace {

const int kMaxPrecision = 15;
const double kQuarterArm = 0.5519703;   // control arm of a quarter circle, per radius
// Dash pieces of one stroke beyond which a pattern (of lengths far below a pixel, say) is
// refused as out of memory rather than walked for minutes.
const std::int64_t kMaxDashPieces = std::int64_t(1) << 20;
const std::int32_t kEmptyLow = 0x7FFFFFFF;
const std::int32_t kEmptyHigh = static_cast<std::int32_t>(0x80000000u);

struct Vec {
    double x, y;
};
Vec operator+(Vec p, Vec q) { return {p.x + q.x, p.y + q.y}; }
Vec operator-(Vec p, Vec q) { return {p.x - q.x, p.y - q.y}; }
Vec operator*(Vec p, double k) { return {p.x * k, p.y * k}; }
bool operator==(Vec p, Vec q) { return p.x == q.x && p.y == q.y; }
double Dot(Vec p, Vec q) { return p.x * q.x + p.y * q.y; }
double Cross(Vec p, Vec q) { return p.x * q.y - p.y * q.x; }
double Length(Vec p) { return std::sqrt(Dot(p, p)); }

// A stretch of the path drawn without a gap: its vertices, whether it closes on itself, and
// whether its ends get caps.
struct Piece {
    std::vector<Vec> points;
    bool cyclic = false;
    Vec direction{0, 0};  // for a piece of one point: the direction of its segment
};

// Appends a point to a piece; one closer than half a working unit to the last point replaces
// it, so that rounding in the dash walk leaves no sliver pieces.
void Append(Piece& piece, Vec p) {
    if (!piece.points.empty() && Length(p - piece.points.back()) < 0.5) {
        piece.points.back() = p;
        return;
    }
    piece.points.push_back(p);
}

// A growing array that keeps its first N elements in place: the vertices and segments of a
// small path need no allocation (at the sizes of a button's outline, allocating and returning
// them cost as much as outlining them).
template <class T, size_t N>
class SmallArray {
public:
    SmallArray() = default;
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    const T& front() const { return data_[0]; }
    const T& back() const { return data_[size_ - 1]; }
    void clear() { size_ = 0; }
    void pop_back() { --size_; }
    void push_back(const T& v) {
        if (size_ == capacity_) Grow(size_ + 1);
        data_[size_++] = v;
    }
    void resize(size_t n) {
        if (n > capacity_) Grow(n);
        size_ = n;
    }

private:
    void Grow(size_t n) {
        std::vector<T> bigger(std::max(n, 2 * capacity_));
        std::copy(data_, data_ + size_, bigger.begin());
        heap_.swap(bigger);
        data_ = heap_.data();
        capacity_ = heap_.size();
    }
    T items_[N];
    std::vector<T> heap_;
    T* data_ = items_;
    size_t size_ = 0, capacity_ = N;
};

// One segment of a piece: its direction scaled to the half-width, its + side offset (the
// direction turned a quarter clockwise on the device) and its length.
struct Segment {
    Vec u, s;
    double length;
};

// What a corner puts on one side of the outline: up to three lines, or a line and an arc.
struct CornerElement {
    bool curve;
    Vec c1, c2, p;
};
struct CornerElements {
    CornerElement items[3];
    int count = 0;
    void Line(Vec p) {
        CornerElement& e = items[count++];
        e.curve = false;
        e.p = p;
    }
    void Curve(Vec c1, Vec c2, Vec p) { items[count++] = {true, c1, c2, p}; }
};

class Stroker {
public:
    // Cap and join are the low bytes of the request's (checked by the caller).
    Stroker(TessroContext* context, const TessroStrokeRequest& request)
        : context_(context), request_(request), cap_(static_cast<BYTE>(request.cap)), join_(static_cast<BYTE>(request.join)) {}

    std::int32_t Run();

private:
    // ---- setup ----
    void ChooseScale();
    void SetupDash();

    // ---- path walk ----
    bool StrokeRectangle(const TessroPoint* points);
    void WalkPath(const TessroPoint* points);
    void AddPoint(Vec p, int group);
    void EndSubpath(bool closed);
    static void CollectCurvePoint(TessroContext* context, std::int32_t x, std::int32_t y);

    // ---- pieces ----
    void StrokeSubpath(bool closed);
    void EmitPiece(const Vec* points, size_t count, bool cyclic, Vec direction);
    void EmitOpenOutline(const Vec* p, size_t n);
    void EmitCyclicOutlines(const Vec* p, size_t n);
    void Corner(const Vec* p, size_t j, int sign, CornerElements& out) const;
    void Cap(Vec p, Vec outward, Vec from);
    void EmitDot(Vec p);
    void EmitHairline(Vec a, Vec b);

    // ---- output: closed outlines as edges, path verbs or bounds ----
    void Begin(Vec p);
    void LineTo(Vec p);
    void CurveTo(Vec c1, Vec c2, Vec p);
    void Put(const CornerElements& elements);
    void Close();
    std::int32_t DeviceOffset(double v) const;
    TessroDevicePoint Device(Vec p) const;
    void WritePoint(Vec p, unsigned char verb);
    static void EdgeToCurvePoint(TessroContext* context, std::int32_t x, std::int32_t y);
    // Kept outlines: true while the edges are being kept (the point is taken); StopKeeping
    // stores what was kept as edges and adds the rest as it comes.
    bool KeepPoint(TessroDevicePoint d);
    void StopKeeping();

    // Dash walk along one segment: appends to / finishes pieces.
    void DashSegment(Vec a, Vec b, std::vector<Piece>& pieces, Piece& current);
    void FitDashes(double groupLength, std::vector<Piece>& pieces, Piece& current, Vec at);
    void RestartDash(std::vector<Piece>& pieces, Piece& current, Vec at);

    TessroContext* context_;
    const TessroStrokeRequest& request_;
    const int cap_, join_;
    std::int64_t centreX_ = 0, centreY_ = 0;
    int precision_ = 0;
    double scale_ = 1;
    double r_ = 0;
    double r2_ = 0;
    double mitreLimit_ = 10;
    // The least D = dot + r^2 at a corner that keeps its mitre within the limit: 2r^2 / M^2.
    double mitreFloor_ = 0;
    DWORD flatness_ = 0;

    // Dash pattern, scaled; the initial state from the phase; the running state.
    int dashCount_ = 0;
    double dashLengths_[TESSRO_MAX_DASH_LENGTHS] = {};
    double fitted_[TESSRO_MAX_DASH_LENGTHS] = {};
    double patternLength_ = 0;
    int initialIndex_ = 0;
    double initialRemaining_ = 0;
    bool initialOn_ = true;
    int index_ = 0;
    double remaining_ = 0;
    bool on_ = true;
    const double* lengths_ = dashLengths_;
    double stretch_ = 1;
    std::int64_t dashPieces_ = 0;

    // Path walk: the vertices of the subpath so far, and the group of each (segments of one
    // flattened curve share a group, for dash fitting).
    static const size_t kInPlace = 64;
    SmallArray<Vec, kInPlace> vertices_;
    SmallArray<int, kInPlace> groups_;
    int group_ = 0;

    // The piece being outlined: its points without repeats, and its segments.
    std::vector<Vec> compacted_;
    SmallArray<Segment, kInPlace> segments_;

    // Output state: the outline's start and current point, in working and device units.
    std::int32_t written_ = 0;
    bool boxEmpty_ = true;
    double boxD_[4] = {0, 0, 0, 0};
    Vec start_{0, 0}, at_{0, 0};
    TessroDevicePoint last_{0, 0}, first_{0, 0};
    TessroStrokeOutlines* keep_ = nullptr;
};

std::int32_t Stroker::DeviceOffset(double v) const {
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    // Nearest, ties to even, as nearbyint in the default rounding mode, without the library
    // call (two of these for every outline point): below 2^51 in magnitude, adding and taking
    // away 1.5 * 2^52 leaves the value rounded to a whole number.
    const double kRound = 6755399441055744.0;
    return static_cast<std::int32_t>((v + kRound) - kRound);
}

// The least p of 0..kMaxPrecision with size * 2^(p + 1) at or above the working limit (2^27):
// 26 less the binary exponent of a positive normal size, read from its bits (doubling it until
// it reaches the limit was a chain of dependent steps on every stroke).
int Precision(double size) {
    if (!(size > 0)) return size == size ? kMaxPrecision : 0;  // nothing to reach; NaN reaches at once
    std::uint64_t bits;
    std::memcpy(&bits, &size, sizeof(bits));
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    if (field == 0) return kMaxPrecision;  // below every normal number
    const int exponent = field - 1023;     // infinity: 1024
    return std::max(0, std::min(kMaxPrecision, 26 - exponent));
}

void Stroker::ChooseScale() {
    const TessroStrokeRequest& q = request_;
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (std::int32_t i = 0; i < q.count; ++i) {
        minX = std::min<std::int64_t>(minX, q.points[i].x);
        maxX = std::max<std::int64_t>(maxX, q.points[i].x);
        minY = std::min<std::int64_t>(minY, q.points[i].y);
        maxY = std::max<std::int64_t>(maxY, q.points[i].y);
    }
    centreX_ = (minX + maxX) >> 1;
    centreY_ = (minY + maxY) >> 1;
    mitreLimit_ = static_cast<double>(static_cast<DWORD>(context_->mitreLimit)) / 65536.0;
    const double widthReach =
        static_cast<double>(static_cast<DWORD>(q.width)) * std::max(mitreLimit_, 1.0);
    const double extent = static_cast<double>(std::max(maxX - minX, maxY - minY));
    const double size = widthReach + extent + context_->flatness;
    precision_ = Precision(size);
    scale_ = static_cast<double>(std::int64_t(1) << precision_);  // exact: precision is at most 15
    r_ = static_cast<double>(static_cast<DWORD>(q.width)) * scale_ / 2.0;
    r2_ = r_ * r_;
    mitreFloor_ = 2 * r2_ / (mitreLimit_ * mitreLimit_);
    const double flatness = static_cast<double>(context_->flatness) * scale_;
    flatness_ = flatness >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(flatness);
}

void Stroker::SetupDash() {
    const TessroDashPattern* dash = request_.dash;
    if (dash == nullptr || dash->count == 0) return;
    dashCount_ = dash->count;
    double total = 0;
    for (int i = 0; i < dashCount_; ++i) {
        dashLengths_[i] = static_cast<double>(dash->lengths[i]) * scale_;
        total += dashLengths_[i];
    }
    // An odd pattern alternates on and off between its repetitions.
    patternLength_ = (dashCount_ % 2) ? 2 * total : total;
    double phase = static_cast<double>(dash->phase) * scale_;
    phase = std::fmod(phase, patternLength_);
    if (phase < 0) phase += patternLength_;
    int index = 0;
    bool on = true;
    while (phase >= dashLengths_[index] && dashLengths_[index] > 0) {
        phase -= dashLengths_[index];
        index = (index + 1) % dashCount_;
        on = !on;
    }
    initialIndex_ = index;
    initialRemaining_ = dashLengths_[index] - phase;
    initialOn_ = on;
}

std::int32_t Stroker::Run() {
    const TessroStrokeRequest& q = request_;
    if (q.count <= 0 || q.points == nullptr || q.verbs == nullptr) TessroFail(TESSRO_ERROR_BAD_PATH);
    const TessroPoint* points = q.points;
    if (context_->strokeSnapping && q.width != 0 && q.output != TessroStrokeOutput::kBounds) {
        // Stroke a snapped copy; its size is checked so that the byte count cannot wrap.
        if (static_cast<std::uint64_t>(q.count) * sizeof(TessroPoint) > 0xFFFFFFFFu) {
            TessroFail(TESSRO_ERROR_OUT_OF_MEMORY);
        }
        TessroRelease(context_, context_->temporaryBuffer);
        context_->temporaryBuffer = nullptr;
        const DWORD bytes = static_cast<DWORD>(q.count * sizeof(TessroPoint));
        TessroPoint* copy = static_cast<TessroPoint*>(TessroAllocate(context_, bytes));
        context_->temporaryBuffer = copy;
        std::memcpy(copy, q.points, bytes);
        TessroSnapPoints(context_, copy, q.verbs, q.count, q.closeAll, q.width);
        points = copy;
    }
    ChooseScale();
    if (q.output == TessroStrokeOutput::kEdges) {
        keep_ = q.outlines;
        TessroSetMapOrigin(context_, static_cast<std::int32_t>(centreX_),
                           static_cast<std::int32_t>(centreY_), precision_);
        TessroEmptyEdges(context_);
    }
    SetupDash();
    if (!StrokeRectangle(points)) WalkPath(points);
    if (context_->temporaryBuffer != nullptr) {
        TessroRelease(context_, context_->temporaryBuffer);
        context_->temporaryBuffer = nullptr;
    }
    switch (q.output) {
        case TessroStrokeOutput::kEdges: return context_->path.edgeCount;
        case TessroStrokeOutput::kOutline: return written_;
        case TessroStrokeOutput::kBounds: {
            if (boxEmpty_) {
                q.rect[0] = q.rect[1] = kEmptyLow;
                q.rect[2] = q.rect[3] = kEmptyHigh;
            } else {
                const std::int64_t centre[2] = {centreX_, centreY_};
                for (int k = 0; k < 4; ++k) {
                    const double v = std::nearbyint(boxD_[k] / scale_) + static_cast<double>(centre[k & 1]);
                    q.rect[k] = v >= 2147483647.0 ? INT32_MAX
                                : v <= -2147483648.0 ? INT32_MIN
                                                      : static_cast<std::int32_t>(v);
                }
            }
            return 0;
        }
    }
    return 0;
}

// ---- Path walk ----

void Stroker::CollectCurvePoint(TessroContext* context, std::int32_t x, std::int32_t y) {
    Stroker* self = static_cast<Stroker*>(context->path.walkState);
    self->AddPoint({static_cast<double>(x), static_cast<double>(y)}, self->group_);
}

void Stroker::AddPoint(Vec p, int group) {
    if (!vertices_.empty() && vertices_.back() == p) return;
    vertices_.push_back(p);
    groups_.push_back(group);
}

// An axis-parallel rectangle (one closed subpath of four corners, or five with the first again)
// stroked without dashes with mitre joins that hold at a right angle: its two outlines made
// straight from the corners, the points the walk below would make, in its order. False, having
// made nothing, for any other path (which then takes the walk). At a small size the walk's
// generality (vertex lists, segment records, corner elements) cost more than the outlines.
bool Stroker::StrokeRectangle(const TessroPoint* points) {
    const TessroStrokeRequest& q = request_;
    const unsigned char* verbs = q.verbs;
    if (dashCount_ != 0 || r_ == 0 || join_ != TESSRO_JOIN_MITRE || !(r2_ >= mitreFloor_)) return false;
    if (q.count != 4 && q.count != 5) return false;
    if ((verbs[0] & TESSRO_VERB_MOVE_TO) != TESSRO_VERB_MOVE_TO) return false;
    // Lines only, closed by the last point's flag or by closing every subpath, no close before.
    for (std::int32_t i = 1; i < q.count; ++i) {
        const unsigned char verb = verbs[i];
        if ((verb & TESSRO_VERB_LINE) == 0 || (verb & TESSRO_VERB_MOVE) != 0) return false;
        if ((verb & TESSRO_VERB_CLOSE) != 0 && i + 1 < q.count) return false;
    }
    if ((verbs[q.count - 1] & TESSRO_VERB_CLOSE) == 0 && !q.closeAll) return false;
    Vec v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = {static_cast<double>(points[i].x - centreX_) * scale_, static_cast<double>(points[i].y - centreY_) * scale_};
    }
    if (q.count == 5) {
        const Vec last{static_cast<double>(points[4].x - centreX_) * scale_, static_cast<double>(points[4].y - centreY_) * scale_};
        if (!(last == v[0])) return false;
    }
    // Sides along alternate axes, each of some length; the segments as the walk makes them.
    Segment segment[4];
    const bool firstAlongX = v[1].y == v[0].y;
    for (int i = 0; i < 4; ++i) {
        const Vec d = v[(i + 1) & 3] - v[i];
        const bool alongX = ((i & 1) == 0) == firstAlongX;
        if (alongX ? (d.y != 0 || d.x == 0) : (d.x != 0 || d.y == 0)) return false;
        // Along an axis the length is the one difference: below 2^26 working units (whole
        // numbers) its square is exact and so is its root, the length the walk finds.
        const double along = std::fabs(d.x + d.y);
        segment[i].length = along < 67108864.0 ? along : Length(d);
        segment[i].u = d * (r_ / segment[i].length);
        segment[i].s = Vec{segment[i].u.y, -segment[i].u.x};
    }
    // Every corner a right angle: its dot product is 0 and d = r^2, so the mitre is kept and
    // both sides pass through v +- (in.s + out.s); the inner one only where that point lies
    // within both segments (else the walk goes through the vertex).
    for (int j = 0; j < 4; ++j) {
        const Segment& in = segment[(j + 3) & 3];
        const Segment& out = segment[j];
        if (Dot(in.u, out.u) + r2_ != r2_) return false;
        const double reach = 2 * std::fabs(Cross(in.u, out.u) / r2_) * r_;
        if (!(reach <= in.length && reach <= out.length)) return false;
    }
    auto corner = [&](int j, int sign) {
        return v[j] + (segment[(j + 3) & 3].s + segment[j].s) * static_cast<double>(sign);
    };
    if (keep_ != nullptr && keep_->count == 0) {
        // Kept as they come (two outlines of five points, the last back at the first), without
        // going point by point through the output.
        for (int k = 0; k < 2; ++k) {
            const int sign = k == 0 ? 1 : -1;
            TessroDevicePoint* kept = keep_->points[k];
            for (int i = 0; i < 4; ++i) kept[i] = Device(corner(sign > 0 ? i : (4 - i) & 3, sign));
            kept[4] = kept[0];
            keep_->counts[k] = 5;
        }
        keep_->count = 2;
        keep_->open = false;
        start_ = at_ = corner(0, -1);
        first_ = last_ = keep_->points[1][0];
        return true;
    }
    for (int sign : {1, -1}) {
        const Vec start = corner(0, sign);
        Begin(start);
        for (int k = 1; k < 4; ++k) LineTo(corner(sign > 0 ? k : 4 - k, sign));
        LineTo(start);
        Close();
    }
    return true;
}

void Stroker::WalkPath(const TessroPoint* points) {
    const TessroStrokeRequest& q = request_;
    const unsigned char* verbs = q.verbs;
    if ((verbs[0] & TESSRO_VERB_MOVE_TO) != TESSRO_VERB_MOVE_TO) TessroFail(TESSRO_ERROR_BAD_PATH);
    auto relative = [&](const TessroPoint& p) {
        return Vec{static_cast<double>(p.x - centreX_) * scale_,
                   static_cast<double>(p.y - centreY_) * scale_};
    };
    AddPoint(relative(points[0]), group_++);
    // After a closing point the next segment starts again from the subpath's start point.
    bool reopen = false;
    Vec subpathStart = vertices_.front();
    std::int32_t i = 1;
    while (i < q.count) {
        const unsigned char verb = verbs[i];
        bool closing;
        if (reopen && !((verb & TESSRO_VERB_LINE) != 0 && (verb & TESSRO_VERB_MOVE) != 0)) {
            AddPoint(subpathStart, group_++);
            reopen = false;
        }
        if ((verb & TESSRO_VERB_LINE) == 0) {
            if (q.count - i < 3) TessroFail(TESSRO_ERROR_BAD_PATH);
            const Vec start = relative(points[i - 1]);
            const Vec c1 = relative(points[i]), c2 = relative(points[i + 1]);
            const Vec end = relative(points[i + 2]);
            if (!(start == c1 && c1 == c2 && c2 == end)) {
                auto toPoint = [this](Vec v) { return TessroPoint{DeviceOffset(v.x), DeviceOffset(v.y)}; };
                void* const savedState = context_->path.walkState;
                context_->path.walkState = this;
                TessroWalkCurve(context_, CollectCurvePoint, flatness_, toPoint(start),
                                toPoint(c1), toPoint(c2), toPoint(end));
                context_->path.walkState = savedState;
                ++group_;
            }
            closing = (verbs[i + 2] & TESSRO_VERB_CLOSE) != 0;
            i += 3;
        } else if ((verb & TESSRO_VERB_MOVE) != 0) {
            EndSubpath(q.closeAll);
            AddPoint(relative(points[i]), group_++);
            subpathStart = vertices_.front();
            reopen = false;
            ++i;
            continue;
        } else {
            AddPoint(relative(points[i]), group_++);
            closing = (verb & TESSRO_VERB_CLOSE) != 0;
            ++i;
        }
        if (closing) {
            EndSubpath(true);
            reopen = true;
        }
    }
    EndSubpath(q.closeAll);
}

void Stroker::EndSubpath(bool closed) {
    if (vertices_.empty()) return;
    if (closed && vertices_.size() > 1 && vertices_.back() == vertices_.front()) {
        vertices_.pop_back();
        groups_.pop_back();
    }
    StrokeSubpath(closed && vertices_.size() > 1);
    // Emptied, not released: the next subpath reuses the room.
    vertices_.clear();
    groups_.clear();
}

// ---- Dashes ----

void Stroker::RestartDash(std::vector<Piece>& pieces, Piece& current, Vec at) {
    const bool wasOn = on_;
    index_ = initialIndex_;
    remaining_ = initialRemaining_ * stretch_;
    on_ = initialOn_;
    if (wasOn && !on_) {
        pieces.push_back(current);
        current = Piece{};
    } else if (!wasOn && on_) {
        current = Piece{};
        current.points.push_back(at);
    }
}

void Stroker::FitDashes(double groupLength, std::vector<Piece>& pieces, Piece& current, Vec at) {
    lengths_ = dashLengths_;
    stretch_ = 1;
    if (!context_->dashFitting || patternLength_ <= 0) return;
    const double k = std::nearbyint(groupLength / patternLength_);
    if (k <= 0) return;
    const double stretch = groupLength / (k * patternLength_);
    for (int i = 0; i < dashCount_; ++i) fitted_[i] = dashLengths_[i] * stretch;
    lengths_ = fitted_;
    stretch_ = stretch;
    RestartDash(pieces, current, at);
}

void Stroker::DashSegment(Vec a, Vec b, std::vector<Piece>& pieces, Piece& current) {
    const Vec d = b - a;
    const double length = Length(d);
    double position = 0;
    while (remaining_ <= length - position) {
        if (++dashPieces_ > kMaxDashPieces) TessroFail(TESSRO_ERROR_OUT_OF_MEMORY);
        position += remaining_;
        const Vec at = a + d * (position / length);
        if (on_) {
            Append(current, at);
            current.direction = d;
            pieces.push_back(current);
            current = Piece{};
        } else {
            current = Piece{};
            current.points.push_back(at);
            current.direction = d;
        }
        on_ = !on_;
        index_ = (index_ + 1) % dashCount_;
        remaining_ = lengths_[index_];
    }
    remaining_ -= length - position;
    if (on_) {
        Append(current, b);
        current.direction = d;
    }
}

void Stroker::StrokeSubpath(bool closed) {
    const SmallArray<Vec, kInPlace>& vertices = vertices_;
    if (vertices.size() == 1) {
        const bool on = dashCount_ == 0 || initialOn_;
        if (on && cap_ == TESSRO_CAP_ROUND && r_ > 0) EmitDot(vertices[0]);
        return;
    }
    if (dashCount_ == 0) {
        EmitPiece(vertices.data(), vertices.size(), closed, Vec{0, 0});
        return;
    }
    std::vector<Piece> pieces;
    index_ = initialIndex_;
    remaining_ = initialRemaining_;
    on_ = initialOn_;
    lengths_ = dashLengths_;
    Piece current;
    if (on_) current.points.push_back(vertices[0]);
    const size_t segments = closed ? vertices.size() : vertices.size() - 1;
    for (size_t i = 0; i < segments;) {
        // One group: a line, or the flat pieces of one curve, fitted together.
        const int group = groups_[(i + 1) % vertices.size()];
        size_t end = i;
        double groupLength = 0;
        while (end < segments && groups_[(end + 1) % vertices.size()] == group) {
            groupLength += Length(vertices[(end + 1) % vertices.size()] - vertices[end]);
            ++end;
        }
        if (end == i) end = i + 1;
        FitDashes(groupLength, pieces, current, vertices[i]);
        for (size_t s = i; s < end; ++s) {
            DashSegment(vertices[s], vertices[(s + 1) % vertices.size()], pieces, current);
        }
        i = end;
    }
    if (on_ && !current.points.empty()) pieces.push_back(current);
    for (const Piece& piece : pieces) {
        EmitPiece(piece.points.data(), piece.points.size(), piece.cyclic, piece.direction);
    }
}

// ---- Pieces: one closed outline for an open piece with its caps, two for a closed one ----
//
// A piece's outline runs forward along the + offsets of its segments (each segment's direction
// turned a quarter clockwise, scaled to the half-width) and back along the - offsets. Where two
// segments meet, the outer side gets the join (a mitre point, a bevel edge or an arc) and the
// inner side passes through the point where the two inner offset lines cross, or through the
// vertex itself where that point lies too far along a segment. As a sum of edges this is every
// segment's own quadrilateral plus every join's wedge plus every cap (the edges they share cancel),
// all wound the same way, less small pieces where the quadrilaterals overlap at inner corners: so
// the winding is nonzero exactly on their union, the stroke, with half the edges of drawing each
// shape on its own and no seams between them.

void Stroker::EmitPiece(const Vec* points, size_t count, bool cyclic, Vec direction) {
    if (count == 0) return;
    if (r_ == 0) {
        for (size_t i = 0; i + 1 < count; ++i) EmitHairline(points[i], points[i + 1]);
        if (cyclic && count > 1) EmitHairline(points[count - 1], points[0]);
        return;
    }
    if (count == 1) {
        // A dash of no length: a dot with round caps, a square along its segment with square
        // caps, nothing with butt caps.
        const Vec p = points[0];
        const double length = Length(direction);
        if (cap_ == TESSRO_CAP_ROUND) {
            EmitDot(p);
        } else if (cap_ == TESSRO_CAP_SQUARE && length > 0) {
            const Vec u = direction * (r_ / length), s{u.y, -u.x};
            Begin(p - s);
            Cap(p, u * -1.0, s * -1.0);
            Cap(p, u, s);
            Close();
        }
        return;
    }
    // Repeated points make segments of no length and no direction: left out. (A piece whose
    // points are all one has no segment, and draws nothing.)
    const Vec* p = points;
    size_t n = count;
    bool repeats = cyclic && points[count - 1] == points[0];
    for (size_t i = 1; i < count && !repeats; ++i) repeats = points[i] == points[i - 1];
    if (repeats) {
        compacted_.clear();
        for (size_t i = 0; i < count; ++i) {
            if (compacted_.empty() || !(compacted_.back() == points[i])) compacted_.push_back(points[i]);
        }
        while (cyclic && compacted_.size() > 1 && compacted_.back() == compacted_.front()) compacted_.pop_back();
        if (compacted_.size() < 2) return;
        p = compacted_.data();
        n = compacted_.size();
    }
    const size_t m = cyclic ? n : n - 1;
    segments_.resize(m);
    for (size_t i = 0; i < m; ++i) {
        const Vec d = p[i + 1 == n ? 0 : i + 1] - p[i];
        Segment& segment = segments_[i];
        segment.length = Length(d);
        segment.u = d * (r_ / segment.length);
        segment.s = Vec{segment.u.y, -segment.u.x};
    }
    if (cyclic) {
        EmitCyclicOutlines(p, n);
    } else {
        EmitOpenOutline(p, n);
    }
}

void Stroker::EmitOpenOutline(const Vec* p, size_t n) {
    const Segment& first = segments_[0];
    const Segment& last = segments_[n - 2];
    CornerElements corner;
    Begin(p[0] - first.s);
    Cap(p[0], first.u * -1.0, first.s * -1.0);
    for (size_t j = 1; j + 1 < n; ++j) {
        Corner(p, j, 1, corner);
        Put(corner);
    }
    LineTo(p[n - 1] + last.s);
    Cap(p[n - 1], last.u, last.s);
    for (size_t j = n - 1; j-- > 1;) {
        Corner(p, j, -1, corner);
        Put(corner);
    }
    Close();
}

void Stroker::EmitCyclicOutlines(const Vec* p, size_t n) {
    // Each side on its own, starting where the corner at the first point leaves it and ending
    // with that corner.
    for (int sign : {1, -1}) {
        CornerElements atStart;
        Corner(p, 0, sign, atStart);
        const Segment& leaving = sign > 0 ? segments_[0] : segments_[n - 1];
        Begin(atStart.count > 0 ? atStart.items[atStart.count - 1].p : p[0] + leaving.s * sign);
        CornerElements corner;
        for (size_t k = 1; k < n; ++k) {
            Corner(p, sign > 0 ? k : n - k, sign, corner);
            Put(corner);
        }
        Put(atStart);
        Close();
    }
}

// The corner at vertex j on one side: sign +1 is the + side walked forward, -1 the - side walked
// backward. The elements start on the side line of the segment walked so far and end on the side
// line of the segment walked next; none when the two go straight on.
void Stroker::Corner(const Vec* p, size_t j, int sign, CornerElements& out) const {
    out.count = 0;
    // j is below the segment count (the last vertex of an open piece has no corner): the
    // segments around it without a division.
    const size_t m = segments_.size();
    const Segment& in = segments_[j == 0 ? m - 1 : j - 1];
    const Segment& outgoing = segments_[j];
    const double turn = Cross(in.u, outgoing.u);
    const double dot = Dot(in.u, outgoing.u);
    if (turn == 0 && dot > 0) return;  // straight on: the side lines meet flush
    const Vec v = p[j];
    const Segment& arriving = sign > 0 ? in : outgoing;
    const Segment& leaving = sign > 0 ? outgoing : in;
    const Vec from = v + arriving.s * sign, to = v + leaving.s * sign;
    const double r2 = r2_;
    const double d = dot + r2;
    // The path turns away from its outer side; straight back, the - side counts as outer.
    const bool outer = (turn > 0) == (sign > 0);
    if (outer) {
        int join = join_;
        if (join == TESSRO_JOIN_MITRE && !(d > 0 && d >= mitreFloor_)) {
            join = TESSRO_JOIN_BEVEL;
        }
        if (join == TESSRO_JOIN_MITRE) {
            // Where the two outer side lines cross (at a right angle d is r^2 itself, and the
            // quotient exactly the sign, without the division).
            out.Line(v + (in.s + outgoing.s) * (d == r2 ? static_cast<double>(sign) : sign * r2 / d));
        } else if (join == TESSRO_JOIN_ROUND) {
            const double cosine = std::max(-1.0, std::min(1.0, dot / r2));
            const double k = 4.0 / 3.0 * std::tan(std::acos(cosine) / 4.0);
            // Arms along the direction of travel at either end of the arc.
            const Vec travelIn = sign > 0 ? in.u : outgoing.u * -1.0;
            const Vec travelOut = sign > 0 ? outgoing.u : in.u * -1.0;
            out.Line(from);
            out.Curve(from + travelIn * k, to - travelOut * k, to);
        } else {
            out.Line(from);
            out.Line(to);
        }
        return;
    }
    // Inner side: the crossing of the two inner side lines when it lies within both segments
    // (its reach along them, doubled for a margin, below both lengths), else the vertex.
    const double reach = d > 0 ? 2 * std::fabs(turn / d) * r_ : 0;
    if (d > 0 && reach <= in.length && reach <= outgoing.length) {
        out.Line(v + (in.s + outgoing.s) * (d == r2 ? static_cast<double>(sign) : sign * r2 / d));
        return;
    }
    out.Line(from);
    out.Line(v);
    out.Line(to);
}

// A cap at the end p of a piece, from p + from round to p - from, bulging along 'outward' (both
// scaled to the half-width): a butt cap is the straight edge across.
void Stroker::Cap(Vec p, Vec outward, Vec from) {
    const int cap = cap_;
    if (cap == TESSRO_CAP_SQUARE) {
        LineTo(p + from + outward);
        LineTo(p - from + outward);
        LineTo(p - from);
    } else if (cap == TESSRO_CAP_ROUND) {
        const double k = kQuarterArm;
        CurveTo(p + from + outward * k, p + outward + from * k, p + outward);
        CurveTo(p + outward - from * k, p - from + outward * k, p - from);
    } else {
        LineTo(p - from);
    }
}

void Stroker::EmitDot(Vec p) {
    const double k = kQuarterArm;
    const Vec e[4] = {{r_, 0}, {0, r_}, {-r_, 0}, {0, -r_}};
    Begin(p + e[0]);
    for (int i = 0; i < 4; ++i) {
        const Vec from = e[i], to = e[(i + 1) % 4];
        CurveTo(p + from + to * k, p + to + from * k, p + to);
    }
    Close();
}

void Stroker::EmitHairline(Vec a, Vec b) {
    if (a == b) return;
    switch (request_.output) {
        case TessroStrokeOutput::kEdges: {
            StopKeeping();
            const TessroDevicePoint pa = Device(a), pb = Device(b);
            TessroAddSegment(context_, pa.x, pa.y, pb.x, pb.y);
            return;
        }
        case TessroStrokeOutput::kOutline:
            WritePoint(a, TESSRO_VERB_MOVE_TO);
            WritePoint(b, TESSRO_VERB_LINE);
            return;
        case TessroStrokeOutput::kBounds:
            WritePoint(a, 0);
            WritePoint(b, 0);
            return;
    }
}

// ---- Output ----

TessroDevicePoint Stroker::Device(Vec p) const {
    return TessroMapOffset(context_, DeviceOffset(p.x), DeviceOffset(p.y));
}

void Stroker::Begin(Vec p) {
    start_ = at_ = p;
    switch (request_.output) {
        case TessroStrokeOutput::kEdges:
            first_ = last_ = Device(p);
            if (keep_ != nullptr) {
                if (keep_->count == TessroStrokeOutlines::kMaxOutlines) {
                    StopKeeping();
                    return;
                }
                keep_->counts[keep_->count++] = 0;
                keep_->open = true;
                KeepPoint(first_);
            }
            return;
        case TessroStrokeOutput::kOutline: WritePoint(p, TESSRO_VERB_MOVE_TO); return;
        case TessroStrokeOutput::kBounds: WritePoint(p, 0); return;
    }
}

void Stroker::LineTo(Vec p) {
    at_ = p;
    switch (request_.output) {
        case TessroStrokeOutput::kEdges: {
            const TessroDevicePoint d = Device(p);
            if (!KeepPoint(d)) TessroAddSegment(context_, last_.x, last_.y, d.x, d.y);
            last_ = d;
            return;
        }
        case TessroStrokeOutput::kOutline: WritePoint(p, TESSRO_VERB_LINE); return;
        case TessroStrokeOutput::kBounds: WritePoint(p, 0); return;
    }
}

void Stroker::CurveTo(Vec c1, Vec c2, Vec p) {
    const Vec from = at_;
    at_ = p;
    if (request_.output == TessroStrokeOutput::kEdges) {
        StopKeeping();
        auto toPoint = [this](Vec v) { return TessroPoint{DeviceOffset(v.x), DeviceOffset(v.y)}; };
        void* const savedState = context_->path.walkState;
        context_->path.walkState = this;
        TessroWalkCurve(context_, EdgeToCurvePoint, flatness_, toPoint(from), toPoint(c1), toPoint(c2),
                        toPoint(p));
        context_->path.walkState = savedState;
        return;
    }
    const unsigned char verb = request_.output == TessroStrokeOutput::kOutline ? TESSRO_VERB_CURVE : 0;
    WritePoint(c1, verb);
    WritePoint(c2, verb);
    WritePoint(p, verb);
}

void Stroker::Put(const CornerElements& elements) {
    for (int i = 0; i < elements.count; ++i) {
        const CornerElement& e = elements.items[i];
        if (e.curve) {
            CurveTo(e.c1, e.c2, e.p);
        } else {
            LineTo(e.p);
        }
    }
}

void Stroker::Close() {
    switch (request_.output) {
        case TessroStrokeOutput::kEdges:
            if (keep_ != nullptr) {
                keep_->open = false;
            } else {
                TessroAddSegment(context_, last_.x, last_.y, first_.x, first_.y);
            }
            last_ = first_;
            break;
        case TessroStrokeOutput::kOutline:
            request_.outVerbs[written_ - 1] |= TESSRO_VERB_CLOSE;
            break;
        case TessroStrokeOutput::kBounds: break;
    }
    at_ = start_;
}

void Stroker::EdgeToCurvePoint(TessroContext* context, std::int32_t x, std::int32_t y) {
    Stroker* self = static_cast<Stroker*>(context->path.walkState);
    const TessroDevicePoint d = TessroMapOffset(context, x, y);
    TessroAddSegment(context, self->last_.x, self->last_.y, d.x, d.y);
    self->last_ = d;
}

bool Stroker::KeepPoint(TessroDevicePoint d) {
    if (keep_ == nullptr) return false;
    int& n = keep_->counts[keep_->count - 1];
    if (n == TessroStrokeOutlines::kMaxPoints) {
        StopKeeping();
        return false;
    }
    keep_->points[keep_->count - 1][n++] = d;
    return true;
}

void Stroker::StopKeeping() {
    if (keep_ == nullptr) return;
    keep_->kept = false;
    TessroStoreOutlines(context_, *keep_);
    keep_ = nullptr;
}

void Stroker::WritePoint(Vec p, unsigned char verb) {
    if (request_.output == TessroStrokeOutput::kBounds) {
        if (boxEmpty_) {
            boxD_[0] = boxD_[2] = p.x;
            boxD_[1] = boxD_[3] = p.y;
            boxEmpty_ = false;
        } else {
            boxD_[0] = std::min(boxD_[0], p.x);
            boxD_[1] = std::min(boxD_[1], p.y);
            boxD_[2] = std::max(boxD_[2], p.x);
            boxD_[3] = std::max(boxD_[3], p.y);
        }
        return;
    }
    if (written_ >= request_.capacity) TessroFail(TESSRO_ERROR_BUFFER_FULL);
    auto user = [this](double v, std::int64_t centre) {
        const double u = std::nearbyint(v / scale_) + static_cast<double>(centre);
        return u >= 2147483647.0 ? INT32_MAX : u <= -2147483648.0 ? INT32_MIN : static_cast<std::int32_t>(u);
    };
    request_.outPoints[written_] = {user(p.x, centreX_), user(p.y, centreY_)};
    request_.outVerbs[written_] = verb;
    ++written_;
}

}  // namespace

void TessroCheckCapAndJoin(int cap, int join) {
    // The low byte of each, unsigned: codes 0..2.
    if (static_cast<BYTE>(cap) > 2 || static_cast<BYTE>(join) > 2) {
        TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
    }
}

std::int32_t TessroStroke(TessroContext* context, const TessroStrokeRequest& request) {
    const TessroDashPattern* dash = request.dash;
    if (dash != nullptr) {
        // Working storage holds eight lengths; negative lengths and an all-zero pattern would
        // never advance the dash walk.
        if (dash->count < 0 || dash->count > TESSRO_MAX_DASH_LENGTHS) {
            TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
        }
        std::int64_t total = 0;
        for (int i = 0; i < dash->count; ++i) {
            if (dash->lengths[i] < 0) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
            total += dash->lengths[i];
        }
        if (dash->count > 0 && total == 0) TessroFail(TESSRO_ERROR_BAD_PARAMETERS);
    }
    Stroker stroker(context, request);
    return stroker.Run();
}
