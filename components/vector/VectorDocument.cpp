/*
 * Holds the tree read from an SVG and answers questions about its bounds, its layers and what lies
 * under a point. Read replaces the root and has SvgReader, a friend of the class, fill the
 * document. The queries then walk the tree from the root, multiplying each node's transform onto
 * its parent's. Top-level groups act as layers: they can be shown, hidden and listed, but hit
 * testing does not report their ids. The glyph source is process-wide state shared by all
 * documents.
 */
#include "components/vector/VectorDocument.h"

#include <cmath>

#include "components/vector/NoCase.h"
#include "components/vector/SvgReader.h"
#ifdef _WIN32
#include "components/vector/GdiGlyphSource.h"
#endif

namespace vector {

namespace {

GlyphSource* g_glyphSource = nullptr;
// Keeps "never set" apart from "set to null", so that a caller can switch text off even where a
// default source exists.
bool g_glyphSourceSet = false;

// Hidden nodes count too, since 'visible' is not looked at. 'bounds' must start out empty or hold
// a rectangle to be extended.
void IncludeBounds(const VectorNode& node, const Affine& parent, RectF& bounds)
{
    const Affine ctm = parent * node.transform;
    if (node.kind == VectorNode::Kind::kShape && !node.path.Empty()) {
        RectF r = node.path.Bounds(ctm);
        if (node.stroke.kind != Paint::Kind::kNone) {
            // The stroke straddles the outline, so half its width is added on each side, scaled to
            // the target space: width 4 under a uniform scale of 3 adds 6.
            const double half = node.strokeWidth * ctm.MeanScale() / 2;
            r = {r.left - half, r.top - half, r.right + half, r.bottom + half};
        }
        bounds.Include(r);
    }
    for (const auto& child : node.children)
        IncludeBounds(*child, ctm, bounds);
}

// Walks the children topmost first; answers true when the point hit a shape that has a name:
// its own id or that of the innermost named group above it (layers excluded: 'inherited'
// starts empty below them).
bool HitNode(const VectorNode& node, const Affine& parent, PointF point, double tolerance,
             const std::string& inherited, std::string* name)
{
    // A hidden group takes its whole subtree out of the test.
    if (!node.visible)
        return false;
    const Affine ctm = parent * node.transform;
    const std::string& own = node.id.empty() ? inherited : node.id;
    // Later children are painted over earlier ones, so the reverse order finds the topmost first,
    // and the first named hit ends the search.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
        if (HitNode(**it, ctm, point, tolerance, own, name))
            return true;
    if (node.kind != VectorNode::Kind::kShape || node.path.Empty())
        return false;
    bool hit = false;
    if (node.isText) {
        // Text is hit anywhere in its box, not only on the strokes of its letters.
        const RectF r = node.path.Bounds(ctm);
        hit = point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom;
    } else {
        const std::vector<Polygon> polygons = FlattenPath(node.path, ctm, 0.25);
        if (node.fill.kind != Paint::Kind::kNone)
            hit = ContainsPoint(polygons, point, node.fillRule == FillRule::kEvenOdd);
        // A shape with neither fill nor stroke can still be hit, on its outline within the
        // tolerance alone. For a stroke of width 2 at scale 3 and tolerance 1, points up to 3 + 1
        // = 4 away count.
        if (!hit && (node.stroke.kind != Paint::Kind::kNone || node.fill.kind == Paint::Kind::kNone)) {
            const double half = node.stroke.kind != Paint::Kind::kNone
                                    ? node.strokeWidth * ctm.MeanScale() / 2 : 0;
            hit = DistanceToPolylines(polygons, point) <= half + tolerance;
        }
    }
    // Unnamed decoration does not hide the named objects under it.
    if (!hit || own.empty())
        return false;
    *name = own;
    return true;
}

}  // namespace

// Only the pointer is kept, so the source must outlive its use here.
void SetGlyphSource(GlyphSource* source)
{
    g_glyphSource = source;
    g_glyphSourceSet = true;
}

GlyphSource* GetGlyphSource()
{
#ifdef _WIN32
    if (!g_glyphSourceSet)
        return &GdiGlyphSource::Instance();
#endif
    return g_glyphSource;
}

// The root exists from construction on, so Root() can dereference it before anything has been
// read.
VectorDocument::VectorDocument() : m_root(std::make_unique<VectorNode>()) {}

VectorDocument::~VectorDocument() = default;

bool VectorDocument::Read(const char* data, size_t size, std::string* error)
{
    // Resetting first means that a second Read never mixes two documents, and that empty input
    // also leaves an empty one.
    m_root = std::make_unique<VectorNode>();
    m_bounds = RectF{};
    if (!data || size == 0) {
        if (error)
            *error = "empty document";
        return false;
    }
    SvgReader reader;
    if (!reader.Read(data, size, *this, error)) {
        // The reader may have built part of the tree before failing; it is dropped here.
        m_root = std::make_unique<VectorNode>();
        m_bounds = RectF{};
        return false;
    }
    return true;
}

RectF VectorDocument::DrawingBounds() const
{
    RectF bounds = RectF::Empty();
    IncludeBounds(*m_root, Affine(), bounds);
    return bounds;
}

std::vector<std::string> VectorDocument::LayerNames() const
{
    std::vector<std::string> names;
    int position = 0;
    for (const auto& child : m_root->children) {
        // The position counts every top-level child, shapes included: a nameless group after one
        // shape is "Layer 2". SetLayerVisible has to count the same way for these names to match.
        ++position;
        if (child->kind != VectorNode::Kind::kGroup)
            continue;
        names.push_back(child->id.empty() ? "Layer " + std::to_string(position) : child->id);
    }
    return names;
}

bool VectorDocument::SetLayerVisible(const std::string& name, bool visible)
{
    bool found = false;
    int position = 0;
    for (auto& child : m_root->children) {
        ++position;
        if (child->kind != VectorNode::Kind::kGroup)
            continue;
        const std::string own = child->id.empty() ? "Layer " + std::to_string(position) : child->id;
        if (EqualNoCase(own, name)) {
            // The loop goes on after a match, so layers sharing a name are switched together.
            child->visible = visible;
            found = true;
        }
    }
    return found;
}

bool VectorDocument::IsLayerVisible(const std::string& name) const
{
    for (const auto& child : m_root->children)
        if (child->kind == VectorNode::Kind::kGroup && EqualNoCase(child->id, name))
            return child->visible;
    return false;
}

std::string VectorDocument::ObjectNameAt(PointF point, double tolerance) const
{
    for (auto it = m_root->children.rbegin(); it != m_root->children.rend(); ++it) {
        const VectorNode& child = **it;
        std::string name;
        // Below a layer only the layer's own descendants name what was hit.
        const bool isLayer = child.kind == VectorNode::Kind::kGroup;
        if (isLayer) {
            if (!child.visible)
                continue;
            const Affine ctm = child.transform;
            bool hit = false;
            // The layer's children are tested directly with an empty inherited name. Passing the
            // layer itself to HitNode would hand its id down to nameless shapes.
            for (auto c = child.children.rbegin(); c != child.children.rend() && !hit; ++c)
                hit = HitNode(**c, ctm, point, tolerance, std::string(), &name);
            if (hit)
                return name;
        } else if (HitNode(child, Affine(), point, tolerance, std::string(), &name)) {
            return name;
        }
    }
    return std::string();
}

}  // namespace vector
