#include "components/vector/TessroCoverageFiller.h"
#include "framework/core/NumericConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "raster/TessroApi.h"
#include "raster/TessroDrawApi.h"
#include "raster/TessroPathApi.h"

namespace vector {

namespace {

// User coordinates of the default matrix are 16.16 pixels, y counting up from the bottom edge.
const double kUserScale = 65536.0;
// Points farther out than this many pixels beyond the mask are pulled in, so that their 16.16
// coordinates cannot overflow; the coverage inside the mask is unchanged.
const double kReach = 16384.0;

// Coverage of each level of the white fill, as the float division gives it.
struct Levels {
    float value[256];
    Levels()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = static_cast<float>(i) / 255.0f;
    }
    float operator[](std::uint32_t level) const { return value[level]; }
};
const Levels kLevels;

void* Allocate(DWORD size)
{
    return ::operator new(size, std::nothrow);
}

void Release(void* block)
{
    ::operator delete(block);
}

}  // namespace

TessroCoverageFiller::TessroCoverageFiller() : m_context(nullptr), m_ready(false)
{
    m_storage.reset(static_cast<unsigned char*>(std::calloc(static_cast<size_t>(TessroGetContextSize()), 1)));
    if (!m_storage)
        throw std::bad_alloc();
    m_context = reinterpret_cast<TessroContext*>(m_storage.get());
    m_ready = TessroInitContext(m_context, nullptr) == 0 &&
              TessroSetMemoryHandlers(m_context, Allocate, Release) == 0;
}

TessroCoverageFiller::~TessroCoverageFiller()
{
    if (m_ready)
        TessroReleaseMemory(m_context);
}

void TessroCoverageFiller::Fill(const std::vector<Polygon>& polygons, FillRule rule, int width,
                                int height, CoverageSink& sink)
{
    if (!m_ready || width <= 0 || height <= 0)
        return;
    // The mask covers the polygons' bounds within the target.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    size_t count = 0;
    for (const Polygon& polygon : polygons) {
        if (polygon.points.size() < 2)
            continue;
        for (const PointF& p : polygon.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return;  // a broken outline draws nothing rather than something wrong
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        count += polygon.points.size();
    }
    if (count == 0)
        return;
    // Outlines may reach far beyond the int range: the bounds are clamped before converting.
    const int x0 = std::max(0, ClampToInt(std::floor(minX)));
    const int y0 = std::max(0, ClampToInt(std::floor(minY)));
    const int x1 = std::min(width, ClampToInt(std::min(std::ceil(maxX), 1e9)) + 1);
    const int y1 = std::min(height, ClampToInt(std::min(std::ceil(maxY), 1e9)) + 1);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int maskWidth = x1 - x0, maskHeight = y1 - y0;
    const size_t maskSize = static_cast<size_t>(maskWidth) * maskHeight;
    // The mask is clear between fills: each fill clears what it drew after reading it, so only
    // the part that grows is cleared here (a large shape's mask cost a full clear per shape).
    std::vector<std::uint32_t>& mask = m_mask;
    if (mask.size() < maskSize)
        mask.resize(maskSize, 0);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = maskWidth;
    header.biHeight = maskHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = 0;
    if (TessroSetBitmap(m_context, &header, mask.data(), 0) != 0 ||
        TessroSetAntialias(m_context, 1) != 0 || TessroSetColour(m_context, 0xFFFFFF) != 0 ||
        TessroClearChangedBounds(m_context) != 0)
        return;

    std::vector<TessroPoint>& points = m_points;
    std::vector<unsigned char>& verbs = m_verbs;
    points.clear();
    verbs.clear();
    points.reserve(count);
    verbs.reserve(count);
    for (const Polygon& polygon : polygons) {
        if (polygon.points.size() < 2)
            continue;
        for (size_t i = 0; i < polygon.points.size(); ++i) {
            const double x = std::clamp(polygon.points[i].x - x0, -kReach, maskWidth + kReach);
            const double y = std::clamp(polygon.points[i].y - y0, -kReach, maskHeight + kReach);
            points.push_back({static_cast<std::int32_t>(std::lround(x * kUserScale)),
                              static_cast<std::int32_t>(std::lround((maskHeight - y) * kUserScale))});
            verbs.push_back(i == 0 ? TESSRO_VERB_MOVE_TO : TESSRO_VERB_LINE);
        }
        verbs.back() |= TESSRO_VERB_CLOSE;  // every subpath is filled as if closed
    }
    const DWORD tessroRule = rule == FillRule::kEvenOdd ? TESSRO_RULE_EVEN_ODD : TESSRO_RULE_NONZERO;
    std::int32_t drawn[4];
    if (TessroFillPath(m_context, points.data(), verbs.data(), static_cast<std::int32_t>(points.size()),
                       tessroRule) != 0 ||
        TessroGetChangedBounds(m_context, drawn) != 0) {
        // A failed fill may have drawn part of the shape: nothing is handed on, all is cleared.
        std::fill(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(maskSize), 0u);
        return;
    }
    // Only the changed area (mask rows from the top, as the mask lies in memory) holds levels.
    const int left = std::max(0, drawn[0]), top = std::max(0, drawn[1]);
    const int right = std::min(maskWidth, drawn[2]), bottom = std::min(maskHeight, drawn[3]);
    if (left >= right || top >= bottom)
        return;

    std::vector<float>& coverage = m_coverage;
    if (coverage.size() < static_cast<size_t>(maskWidth))
        coverage.resize(maskWidth);
    for (int row = top; row < bottom; ++row) {
        std::uint32_t* line = mask.data() + static_cast<size_t>(row) * maskWidth;
        // The level of one channel is the covered fraction of the white fill; the row is handed
        // on from its first to its last covered pixel.
        int first = left, last = right - 1;
        while (first < right && (line[first] & 0xFF) == 0)
            ++first;
        if (first < right) {
            while ((line[last] & 0xFF) == 0)
                --last;
            for (int i = first; i <= last; ++i)
                coverage[i] = kLevels[line[i] & 0xFF];
            sink.Row(y0 + row, x0 + first, x0 + last + 1, coverage.data() + first);
        }
        std::fill(line + left, line + right, 0u);
    }
}

}  // namespace vector
