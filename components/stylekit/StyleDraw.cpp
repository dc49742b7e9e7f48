/*
 * Paints a template's shapes and texts into a pixel buffer of a requested size, for one state.
 * DrawTemplate works out the matrix from page to device pixels, then hands the visible items in
 * order to DrawShape and DrawText, which read slots through the helpers, build vector paths and
 * render them onto the scratch's work surface. Fills that need recolouring or a bevel pass through
 * a second scratch layer, which has to be clear again before the next shape. LayoutText sets out
 * text before it is placed, and DrawExtrudedSides adds walls to deep text. The scratch changes
 * during a render, so simultaneous renders need separate ones.
 */
#include "components/stylekit/StyleDraw.h"
#include "components/stylekit/StyleClouds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "components/vector/SvgReader.h"
#include "components/vector/VectorDocument.h"
#include "components/vector/VectorRenderer.h"
#include "tessro3d/Tessro3D.h"

namespace stylekit {

namespace {

// Text is set out by these shares of its size and not by the font's own measures: at size 20 the
// capitals count as 14.4 high and lines at 100% spacing lie 24 apart, whatever the face.
const double kCapHeight = 0.72;     // of the text size
const double kLineAdvance = 1.2;    // of the text size, at 100% line spacing
const double kFallbackAdvance = 0.55;  // of the text size, when no font engine is at hand
// Distance from the end of a quarter arc to its control point, as a share of the radius. With it a
// single cubic per quarter comes very close to a true circle.
const double kCurveKappa = 0.5522847498;

// A missing slot leaves value and spacing untouched, so callers put the design's default in them
// first. A slot that exists but is empty succeeds, and replaces the default with an empty text.
bool SlotText(const StyleEngine& engine, const std::string& name, std::string* value, int* spacing = nullptr)
{
    const int index = engine.FindSlot(name);
    if (index < 0)
        return false;
    const Slot& slot = engine.GetSlot(static_cast<size_t>(index));
    *value = slot.value;
    if (spacing)
        *spacing = slot.lineSpacing;
    return true;
}

// Takes the number at the start of the slot's text and ignores what follows, so "12pt" reads as
// 12. A missing, empty, non-numeric or non-finite text returns false without writing to value,
// which lets callers keep a default in the same variable.
bool SlotNumber(const StyleEngine& engine, const std::string& name, double* value)
{
    std::string text;
    if (!SlotText(engine, name, &text) || text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// The template's own value counts unless the slot holds a readable number. The limits also keep
// the result fit for a cast to int, as DrawShape does with the bevel type.
double Number(const StyleEngine& engine, const NumberRef& ref)
{
    double v = ref.value;
    if (!ref.slot.empty())
        SlotNumber(engine, ref.slot, &v);
    return std::max(-100000.0, std::min(100000.0, v));
}

// A length of the design: written in the template it is in page pixels; held by a slot it is in
// engine units, as the client writes every length.
double Length(const StyleEngine& engine, const NumberRef& ref)
{
    // The slot's number goes into its own variable because only that one is in engine units; the
    // template's value must come through undivided.
    double v = ref.value, units = 0;
    if (!ref.slot.empty() && SlotNumber(engine, ref.slot, &units))
        v = units / kUnitsPerPixel;
    return std::max(-100000.0, std::min(100000.0, v));
}

struct Rgba {
    // Channels run from 0 to 255 and alpha from 0 to 1. The defaults make a fully transparent
    // black, which Resolve returns for a colour of none.
    unsigned r = 0, g = 0, b = 0;
    double alpha = 0;
};

Rgba Resolve(const StyleEngine& engine, const ColourRef& ref)
{
    Rgba out;
    if (ref.none)
        return out;
    std::uint32_t rgb = ref.rgb;
    if (!ref.slot.empty()) {
        std::string text;
        if (!SlotText(engine, ref.slot, &text) || !ParseHexColour(text, &rgb))
            rgb = 0x808080;  // a colour slot the template lacks or left empty
    }
    out.r = (rgb >> 16) & 0xFF;
    out.g = (rgb >> 8) & 0xFF;
    out.b = rgb & 0xFF;
    // A positive shade moves the channel towards 255 and a negative one towards 0, by that
    // percentage of the way: 100 becomes 178 at a shade of 50, and 50 at a shade of -50.
    auto shade = [&](unsigned c) {
        const double s = ref.shade / 100.0;
        const double v = s >= 0 ? c + (255 - c) * s : c * (1 + s);
        return static_cast<unsigned>(std::lround(std::min(255.0, std::max(0.0, v))));
    };
    out.r = shade(out.r);
    out.g = shade(out.g);
    out.b = shade(out.b);
    out.alpha = ref.opacity / 100.0;
    return out;
}

bool VisibleIn(const std::vector<int>& states, int state)
{
    // An empty list means the item shows in every state.
    return states.empty() || std::find(states.begin(), states.end(), state) != states.end();
}

// The position slot's text: "nudge x,y : pos p" (tokens in any order, others skipped). The nudge
// is in engine units, like every length the client writes; it comes back in page pixels, its
// fraction kept. A number that does not read leaves its value as it was.
void ParsePosition(const std::string& value, int* position, double* nudgeX, double* nudgeY)
{
    auto units = [](const std::string& token, double* pixels) {
        char* end = nullptr;
        const double v = std::strtod(token.c_str(), &end);
        if (end == token.c_str() || !std::isfinite(v))
            return;
        // No farther than a page side: beyond it the text is gone anyway.
        const double limit = TemplateModel::kMaxPageSide;
        *pixels = std::max(-limit, std::min(limit, v / kUnitsPerPixel));
    };
    std::vector<std::string> tokens;
    std::string token;
    // Only the first 199 characters are read. strchr also finds the zero that ends its list, so a
    // zero byte inside the text separates tokens as a blank does.
    for (char c : value.substr(0, 199)) {
        if (std::strchr(" ,\t\n:", c)) {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(token);
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Without two tokens after it the word is skipped. "nudge 75,-30 : pos 4" splits into five
        // tokens: the two numbers are consumed here, the loop goes on at "pos", and the position
        // becomes 4.
        if (tokens[i] == "nudge" && i + 2 < tokens.size()) {
            units(tokens[i + 1], nudgeX);
            units(tokens[i + 2], nudgeY);
            i += 2;
        } else if (tokens[i] == "pos" && i + 1 < tokens.size()) {
            const int p = std::atoi(tokens[++i].c_str());
            // The range must hold because DrawText splits the position into a column and a row of
            // a 3 by 3 grid.
            if (p >= 0 && p <= 8)
                *position = p;
        }
    }
}

// Runs clockwise on screen from the left end of the top edge. The radius is cut to half the
// shorter side, so a 100 by 40 box asked for 30 gets 20 and its short ends become half circles; a
// negative radius counts as 0. At radius 0 the corner curves are left out and four straight edges
// remain.
void AddRoundRect(vector::VectorPath& path, const Box& b, double r)
{
    const double w = b.right - b.left, h = b.bottom - b.top;
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    const double k = r * kCurveKappa;
    using P = vector::PointF;
    path.MoveTo(P{b.left + r, b.top});
    path.LineTo(P{b.right - r, b.top});
    if (r > 0)
        path.CubicTo(P{b.right - r + k, b.top}, P{b.right, b.top + r - k}, P{b.right, b.top + r});
    path.LineTo(P{b.right, b.bottom - r});
    if (r > 0)
        path.CubicTo(P{b.right, b.bottom - r + k}, P{b.right - r + k, b.bottom}, P{b.right - r, b.bottom});
    path.LineTo(P{b.left + r, b.bottom});
    if (r > 0)
        path.CubicTo(P{b.left + r - k, b.bottom}, P{b.left, b.bottom - r + k}, P{b.left, b.bottom - r});
    path.LineTo(P{b.left, b.top + r});
    if (r > 0)
        path.CubicTo(P{b.left, b.top + r - k}, P{b.left + r - k, b.top}, P{b.left + r, b.top});
    path.Close();
}

// One cubic for each quarter, from the rightmost point down and round, which is the same direction
// as AddRoundRect takes.
void AddEllipse(vector::VectorPath& path, const Box& b)
{
    const double cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    const double rx = (b.right - b.left) / 2, ry = (b.bottom - b.top) / 2;
    const double kx = rx * kCurveKappa, ky = ry * kCurveKappa;
    using P = vector::PointF;
    path.MoveTo(P{cx + rx, cy});
    path.CubicTo(P{cx + rx, cy + ky}, P{cx + kx, cy + ry}, P{cx, cy + ry});
    path.CubicTo(P{cx - kx, cy + ry}, P{cx - rx, cy + ky}, P{cx - rx, cy});
    path.CubicTo(P{cx - rx, cy - ky}, P{cx - kx, cy - ry}, P{cx, cy - ry});
    path.CubicTo(P{cx + kx, cy - ry}, P{cx + rx, cy - ky}, P{cx + rx, cy});
    path.Close();
}

// Builds the outline in page pixels; toDevice is applied only when it is drawn. A box without area
// or path data that does not parse gives an empty path, and DrawShape then draws neither fill nor
// stroke.
vector::VectorPath ShapePath(const StyleEngine& engine, const ShapeItem& shape, double pageW, double pageH)
{
    const Box b = ShapeBounds(engine, shape, pageW, pageH);
    vector::VectorPath path;
    if (b.right <= b.left || b.bottom <= b.top)
        return path;
    switch (shape.kind) {
    case ShapeItem::Kind::kRect: {
        const double shorter = std::min(b.right - b.left, b.bottom - b.top);
        // A percentage is taken of the shorter side: 25 on a 100 by 40 box gives a radius of 10.
        AddRoundRect(path, b, shape.radiusPercent ? shorter * shape.radius / 100 : shape.radius);
        break;
    }
    case ShapeItem::Kind::kEllipse:
        AddEllipse(path, b);
        break;
    case ShapeItem::Kind::kPath: {
        vector::VectorPath parsed;
        if (!vector::SvgReader::ParsePathData(shape.pathData.c_str(), parsed))
            return path;
        // Path data is limited as the template's other coordinates are.
        vector::VectorPath raw;
        const auto& points = parsed.Points();
        auto at = [&](std::size_t i) { return vector::PointF{LimitCoordinate(points[i].x), LimitCoordinate(points[i].y)}; };
        // Walks the flat point list in step with the verbs: a move or a line uses one point, a
        // cubic three and a close none. A wrong step here would shift all the points that follow.
        std::size_t next = 0;
        for (vector::VectorPath::Verb verb : parsed.Verbs()) {
            if (verb == vector::VectorPath::kMove) {
                raw.MoveTo(at(next++));
            } else if (verb == vector::VectorPath::kLine) {
                raw.LineTo(at(next++));
            } else if (verb == vector::VectorPath::kCubic) {
                raw.CubicTo(at(next), at(next + 1), at(next + 2));
                next += 3;
            } else {
                raw.Close();
            }
        }
        // Fixed path data keeps its proportions: it is scaled by pathScale, and its origin goes to
        // the anchor's fraction of the box plus the offset. Other path data is read on a 0 to 100
        // grid stretched over the box, so x = 50 falls on the middle of a box of any width.
        vector::Affine to;
        if (shape.pathFixed)
            to = vector::Affine{shape.pathScale, 0, 0, shape.pathScale,
                                b.left + shape.anchorX * (b.right - b.left) + shape.offsetX,
                                b.top + shape.anchorY * (b.bottom - b.top) + shape.offsetY};
        else
            to = vector::Affine{(b.right - b.left) / 100, 0, 0, (b.bottom - b.top) / 100, b.left, b.top};
        path.Append(raw, to);
        break;
    }
    }
    return path;
}

std::shared_ptr<vector::Gradient> MakeGradient(const ShapeItem& shape, const Rgba& from, const Rgba& to)
{
    auto gradient = std::make_shared<vector::Gradient>();
    if (shape.fill == ShapeItem::Fill::kRadial) {
        gradient->kind = vector::Gradient::Kind::kRadial;
        gradient->cx = gradient->fx = 0.5;
        gradient->cy = gradient->fy = 0.5;
        gradient->r = 0.5;
    } else {
        // The axis has length 1 and its middle at (0.5, 0.5). An angle of 0 runs it from (0, 0.5)
        // to (1, 0.5), left to right; 90 runs it from (0.5, 0) to (0.5, 1), downwards, since y
        // grows down the page.
        const double radians = shape.angle * 3.14159265358979 / 180;
        const double dx = std::cos(radians) / 2, dy = std::sin(radians) / 2;
        gradient->x1 = 0.5 - dx;
        gradient->y1 = 0.5 - dy;
        gradient->x2 = 0.5 + dx;
        gradient->y2 = 0.5 + dy;
    }
    auto stop = [](double offset, const Rgba& c) {
        vector::GradientStop s;
        s.offset = offset;
        s.r = static_cast<unsigned char>(c.r);
        s.g = static_cast<unsigned char>(c.g);
        s.b = static_cast<unsigned char>(c.b);
        s.opacity = c.alpha;
        return s;
    };
    gradient->stops.push_back(stop(0, from));
    gradient->stops.push_back(stop(1, to));
    return gradient;
}

// The top byte holds transparency, not opacity: 0xFF is a clear pixel and 0 a solid one. A buffer
// filled with zeros would therefore be solid black, not empty.
const std::uint32_t kClear = 0xFF000000u;

// Pixels kept by the render's scratch, straight 0xTTRRGGBB, top-down.
struct Surface {
    // Width times height has to match the length of the vector. The surface only borrows the
    // vector, which must outlive it and keep its size while drawing goes on.
    int width = 0, height = 0;
    std::vector<std::uint32_t>& pixels;
};

// Pixel columns x0..x1 - 1 of rows y0..y1 - 1.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Takes over the node and wraps it in a document that lives just for this call. The surface's rows
// run top-down, so the target is marked that way; DrawTemplate turns the rows at the very end.
void DrawNode(std::unique_ptr<vector::VectorNode> node, Surface& surface, const vector::Affine& toDevice,
              vector::VectorRenderer& renderer, double layerOpacity = -1)
{
    vector::VectorDocument document;
    document.Root().children.push_back(std::move(node));
    vector::RenderTarget target;
    target.pixels = surface.pixels.data();
    target.width = surface.width;
    target.height = surface.height;
    target.bottomUp = false;
    target.layerOpacity = layerOpacity;
    renderer.Render(document, target, toDevice);
}

// One index serves both surfaces, so they must have the same size. Pixels outside the area are not
// looked at, so the area has to contain everything that was drawn on the layer.
void CompositeLayer(const Surface& layer, Surface& onto, double opacity, const PixelRect& area)
{
    for (int y = area.y0; y < area.y1; ++y) {
        const size_t row = static_cast<size_t>(y) * layer.width;
        // Equal layer pixels over equal pixels give the last result again.
        std::uint32_t lastLayer = 0, lastOnto = 0, lastResult = 0;
        bool any = false;
        for (size_t i = row + area.x0; i < row + area.x1; ++i) {
            const std::uint32_t p = layer.pixels[i];
            const unsigned a = 255 - (p >> 24);
            if (!a)
                continue;
            const std::uint32_t under = onto.pixels[i];
            // The flag keeps the zero start values from passing for a remembered pair, since a
            // zero pixel is a real one: solid black. Both pixels have to match, because the result
            // depends on what lies underneath as well.
            if (!any || p != lastLayer || under != lastOnto) {
                any = true;
                lastLayer = p, lastOnto = under;
                lastResult = vector::CompositeOver(under, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF,
                                                   static_cast<float>(a / 255.0 * opacity));
            }
            onto.pixels[i] = lastResult;
        }
    }
}

// The pixels a fill of the path can touch: its control polygon's bounds with a pixel to spare
// for the antialiased edges, within the surface.
PixelRect FillArea(const vector::VectorPath& path, const vector::Affine& toDevice, int width, int height)
{
    const vector::RectF r = path.Bounds(toDevice);
    PixelRect area;
    // Infinite or NaN bounds cannot be cast to int, so the whole surface is taken instead.
    if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) || !std::isfinite(r.bottom))
        return PixelRect{0, 0, width, height};
    // The limits are applied to doubles before the cast, so huge coordinates cannot overflow an
    // int. On a wide enough surface a path from 10.2 to 20.5 gives x0 = 9 and x1 = 23. Neither x1
    // nor y1 can fall below its partner, so a path beside the surface gives an empty area.
    area.x0 = static_cast<int>(std::max(0.0, std::min<double>(width, std::floor(r.left) - 1)));
    area.y0 = static_cast<int>(std::max(0.0, std::min<double>(height, std::floor(r.top) - 1)));
    area.x1 = static_cast<int>(std::max<double>(area.x0, std::min<double>(width, std::ceil(r.right) + 2)));
    area.y1 = static_cast<int>(std::max<double>(area.y0, std::min<double>(height, std::ceil(r.bottom) + 2)));
    return area;
}

// Makes the layer clear again for the next shape. It has to cover the same area that was drawn and
// composited, or remains of this shape would show up in a later one.
void ClearArea(Surface& surface, const PixelRect& area)
{
    for (int y = area.y0; y < area.y1; ++y) {
        std::uint32_t* row = surface.pixels.data() + static_cast<size_t>(y) * surface.width;
        std::fill(row + area.x0, row + area.x1, kClear);
    }
}

// Raised edges: a height field rises from the outline over 'indent' pixels; each pixel is
// lightened or darkened by how its slope faces the light.
void ApplyBevel(Surface& layer, double indent, double lightAngle, double contrast, int type)
{
    if (indent < 0.5 || contrast == 0)
        return;
    const int w = layer.width, h = layer.height;
    // Pixels at least half covered count as inside and start just beyond the indent. Those that
    // neither pass brings nearer end up with t = 1, which makes the middle of a large shape a flat
    // plateau.
    const float farAway = static_cast<float>(indent) + 2;
    std::vector<float> d(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = (255 - (layer.pixels[i] >> 24)) >= 128 ? farAway : 0;
    // Two-pass chamfer distance to the nearest outside pixel (the page edge counts as outside).
    const float diag = 1.41421356f;
    auto at = [&](int x, int y) -> float { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : d[static_cast<size_t>(y) * w + x]; };
    // This pass brings distances from the left and from above, the next one from the right and
    // from below. The loop directions matter: each pixel reads neighbours that the same pass has
    // already settled. A straight step costs 1 and a diagonal one about 1.414.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float& v = d[static_cast<size_t>(y) * w + x];
            if (v == 0)
                continue;
            v = std::min({v, at(x - 1, y) + 1, at(x, y - 1) + 1, at(x - 1, y - 1) + diag, at(x + 1, y - 1) + diag});
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            float& v = d[static_cast<size_t>(y) * w + x];
            if (v == 0)
                continue;
            v = std::min({v, at(x + 1, y) + 1, at(x, y + 1) + 1, at(x + 1, y + 1) + diag, at(x - 1, y + 1) + diag});
        }
    std::vector<float> height(d.size());
    for (size_t i = 0; i < d.size(); ++i) {
        // The half pixel accounts for the outline lying between two pixel centres. With an indent
        // of 4, an edge pixel at distance 1 gets t = 0.125 and one at distance 3 gets 0.625.
        const double t = std::min(1.0, std::max(0.0, (d[i] - 0.5) / indent));
        double profile;
        switch (type % 3) {
        case 1: profile = t; break;                                     // flat chisel
        case 2: profile = t * t * (3 - 2 * t); break;                   // soft pillow
        default: profile = std::sqrt(std::max(0.0, 1 - (1 - t) * (1 - t))); break;  // rounded
        }
        height[i] = static_cast<float>(profile * indent);
    }
    const double radians = lightAngle * 3.14159265358979 / 180;
    const double lx = std::cos(radians), ly = -std::sin(radians);  // screen y grows downwards
    const double strength = std::max(-100.0, std::min(100.0, contrast)) / 100;
    // Neighbours beyond the page are replaced by the nearest pixel on it, so the slope at the
    // border never reads outside the height field.
    auto hAt = [&](int x, int y) {
        x = std::max(0, std::min(w - 1, x));
        y = std::max(0, std::min(h - 1, y));
        return height[static_cast<size_t>(y) * w + x];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t& p = layer.pixels[static_cast<size_t>(y) * w + x];
            if ((p >> 24) == 255)
                continue;
            // The slope is taken across both neighbours, in height per pixel. Where it is zero, as
            // on the plateau, the pixel keeps its exact colour.
            const double gx = (hAt(x + 1, y) - hAt(x - 1, y)) / 2, gy = (hAt(x, y + 1) - hAt(x, y - 1)) / 2;
            if (gx == 0 && gy == 0)
                continue;
            // The slope faces the light when the height grows away from it.
            double s = -(gx * lx + gy * ly) / std::sqrt(1 + gx * gx + gy * gy) * strength * 1.6;
            // The limit leaves part of the original colour even at full contrast: a channel of 100
            // goes no higher than 232 and no lower than 15.
            s = std::max(-0.85, std::min(0.85, s));
            auto shade = [&](unsigned c) {
                const double v = s >= 0 ? c + (255 - c) * s : c * (1 + s);
                return static_cast<std::uint32_t>(std::lround(std::min(255.0, std::max(0.0, v))));
            };
            p = (p & 0xFF000000u) | (shade((p >> 16) & 0xFF) << 16) | (shade((p >> 8) & 0xFF) << 8) | shade(p & 0xFF);
        }
}

bool IsAbsolute(const std::string& path)
{
    // A leading slash or backslash counts, and so does a colon as the second character, as in
    // "C:". Such names are opened as they are, without the template's folder.
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// Replaces the colour of every covered pixel with the picture (or its contone between two
// colours), tiled through the fill matrix from page pixels.
// Where a picture lies on the page: scaled by A across and D down, turned by B degrees, moved by
// E and F, in engine units (the texture panel writes its scale into A and D and its angle into B;
// a bar shifts E and F so that a texture runs on from one button to the next).
vector::Affine PictureToPage(const FillTypeValue& matrix)
{
    // The product works from right to left: scale, then turn, then move. As the move comes last, E
    // and F are neither scaled nor turned.
    return vector::Affine::Translate(matrix.e / kUnitsPerPixel, matrix.f / kUnitsPerPixel) * vector::Affine::Rotate(matrix.b) *
           vector::Affine::Scale(matrix.a, matrix.d);
}

// Calls fill(picture point, pixel) for every pixel of the layer that is not fully covered, with
// the pixel's centre taken back into the fill's picture space; fill answers the new colour.
template <typename Fill>
void FillThroughMatrix(Surface& layer, const FillTypeValue& matrix, const vector::Affine& toDevice, Fill fill)
{
    // Working back from device pixels gives each covered pixel one picture point, so an enlarged
    // picture has no gaps. A matrix without an inverse leaves the layer as it was drawn.
    vector::Affine deviceToPicture;
    if (!(toDevice * PictureToPage(matrix)).Invert(&deviceToPicture))
        return;
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x) {
            std::uint32_t& p = layer.pixels[static_cast<size_t>(y) * layer.width + x];
            if ((p >> 24) == 255)
                continue;
            const vector::PointF q = deviceToPicture.Apply(vector::PointF{x + 0.5, y + 0.5});
            if (!std::isfinite(q.x) || !std::isfinite(q.y))
                continue;
            // The top byte is kept, so the antialiased edge of the shape survives the change of
            // colour.
            p = (p & 0xFF000000u) | (fill(q) & 0xFFFFFFu);
        }
}

// The colour a fraction t of the way from dark to light.
std::uint32_t Between(const Rgba& dark, const Rgba& light, double t)
{
    // The difference is taken in doubles because the channels are unsigned and would wrap when
    // light is below dark. From 200 to 100 at t = 0.25 gives 175.
    const unsigned r = static_cast<unsigned>(std::lround(dark.r + (static_cast<double>(light.r) - dark.r) * t));
    const unsigned g = static_cast<unsigned>(std::lround(dark.g + (static_cast<double>(light.g) - dark.g) * t));
    const unsigned b = static_cast<unsigned>(std::lround(dark.b + (static_cast<double>(light.b) - dark.b) * t));
    return (r << 16) | (g << 8) | b;
}

// Replaces the colour of every covered pixel with the cloud fill between two colours.
void ApplyClouds(Surface& layer, const CloudParams& clouds, const FillTypeValue& matrix, const Rgba& dark,
                 const Rgba& light, const vector::Affine& toDevice)
{
    FillThroughMatrix(layer, matrix, toDevice,
                      [&](const vector::PointF& q) { return Between(dark, light, CloudValue(q.x, q.y, clouds)); });
}

void ApplyPicture(Surface& layer, const Picture& picture, const FillTypeValue& matrix, bool contone,
                  const Rgba& dark, const Rgba& light, const vector::Affine& toDevice)
{
    FillThroughMatrix(layer, matrix, toDevice, [&](const vector::PointF& q) {
        // Tiling in doubles: a matrix may send points far beyond the range of integers.
        double fx = std::fmod(std::floor(q.x), picture.width), fy = std::fmod(std::floor(q.y), picture.height);
        // fmod keeps the sign of its first argument, so points left of or above the origin give a
        // negative remainder. Adding the size once brings it into the tile: x = -1 in a picture 64
        // wide becomes column 63.
        if (fx < 0)
            fx += picture.width;
        if (fy < 0)
            fy += picture.height;
        const long px = std::min(static_cast<long>(fx), static_cast<long>(picture.width - 1));
        const long py = std::min(static_cast<long>(fy), static_cast<long>(picture.height - 1));
        const std::uint32_t c = picture.pixels[static_cast<size_t>(py) * picture.width + px];
        if (!contone)
            return c;
        const unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // The weights add up to 1000, so 255000 turns white into exactly 1 and black into 0; pure
        // green gives 0.587. Bright parts of the picture thus take the light colour and dark parts
        // the dark one.
        return Between(dark, light, (r * 299 + g * 587 + b * 114) / 255000.0);
    });
}

// Settles the kind of fill from the shape and its fill type slot, loads a picture if one is
// needed, draws the fill and finally lays the stroke over it. Recolouring and bevel act on the
// fill alone, because the stroke is drawn after the layer has been composited.
void DrawShape(const StyleEngine& engine, const ShapeItem& shape, const std::string& folder, double pageW,
               double pageH, const vector::Affine& toDevice, Surface& work, DrawScratch& scratch)
{
    vector::VectorPath path = ShapePath(engine, shape, pageW, pageH);
    if (path.Empty())
        return;
    ShapeItem::Fill fill = shape.fill;
    FillTypeValue matrix;
    CloudParams clouds;
    bool cloudFill = false;
    std::string fillText;
    if (!shape.fillTypeSlot.empty() && SlotText(engine, shape.fillTypeSlot, &fillText) &&
        ParseFillType(fillText, &matrix)) {
        std::string type = matrix.type;
        for (char& c : type)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Clouds need parameters that parse and a matrix that can be inverted. When either is
        // lacking, a fill that becomes a bitmap or contone below still tries the picture named by
        // the texture slot.
        if (type.find("clouds") != std::string::npos && ParseClouds(matrix.clouds, &clouds) &&
            matrix.a * matrix.d != 0)
            cloudFill = true;
        // The slot can turn a design's plain or graduated fill into a picture fill. "flat" works
        // only the other way for pictures: a gradient of the design stays a gradient.
        if (type == "bitmap" || (type.find("clouds") != std::string::npos && type.find("con") == std::string::npos))
            fill = ShapeItem::Fill::kBitmap;
        else if (type.find("contone") != std::string::npos || type.find("conbmp") != std::string::npos)
            fill = ShapeItem::Fill::kContone;
        else if (type == "flat" && (fill == ShapeItem::Fill::kBitmap || fill == ShapeItem::Fill::kContone))
            fill = ShapeItem::Fill::kFlat;
    }
    Picture picture;
    if (cloudFill) {
        // Drawn from its parameters: the cloud picture file is only the gallery's thumbnail.
    } else if (fill == ShapeItem::Fill::kBitmap || fill == ShapeItem::Fill::kContone) {
        std::string file;
        SlotText(engine, shape.textureSlot, &file);
        // The two are joined as they stand, so the folder has to end with its separator.
        if (!file.empty() && !IsAbsolute(file))
            file = folder + file;
        // Without a picture the shape keeps its colour, so a template never renders empty.
        // A singular matrix maps the picture onto nothing: treated like a missing picture.
        if (file.empty() || matrix.a * matrix.d == 0 || !LoadPicture(file, &picture))
            fill = shape.fill == ShapeItem::Fill::kBitmap || shape.fill == ShapeItem::Fill::kContone
                       ? ShapeItem::Fill::kFlat
                       : shape.fill;
    }
    const Rgba colour = Resolve(engine, shape.colour), colour2 = Resolve(engine, shape.colour2);

    if (fill != ShapeItem::Fill::kNone) {
        std::unique_ptr<vector::VectorNode> node(new vector::VectorNode);
        node->kind = vector::VectorNode::Kind::kShape;
        node->path = path;
        switch (fill) {
        case ShapeItem::Fill::kGraduated:
        case ShapeItem::Fill::kRadial:
            node->fill.kind = vector::Paint::Kind::kGradient;
            // The opacities of the two colours travel in the gradient's stops, so fillOpacity is
            // not set here as it is for a plain colour.
            node->fill.gradient = MakeGradient(shape, colour, colour2);
            break;
        case ShapeItem::Fill::kBitmap:
        case ShapeItem::Fill::kContone:
            node->fill.kind = vector::Paint::Kind::kColour;
            // White only marks the coverage: ApplyClouds or ApplyPicture then replaces the colour
            // and keeps the top byte.
            node->fill.r = node->fill.g = node->fill.b = 255;
            break;
        default:
            node->fill.kind = vector::Paint::Kind::kColour;
            node->fill.r = static_cast<unsigned char>(colour.r);
            node->fill.g = static_cast<unsigned char>(colour.g);
            node->fill.b = static_cast<unsigned char>(colour.b);
            node->fillOpacity = colour.alpha;
            break;
        }
        const double layerOpacity = std::max(0.0, std::min(1.0, shape.opacity));
        if (!cloudFill && picture.pixels.empty() && !shape.bevel) {
            // Nothing to do to the layer between drawing and compositing: the two happen pixel
            // by pixel on the way.
            DrawNode(std::move(node), work, toDevice, *scratch.renderer, layerOpacity);
        } else {
            // The scratch layer is clear everywhere; only what this shape can reach is composited
            // and cleared again (pictures and bevels change covered pixels only).
            Surface layer{work.width, work.height, scratch.layer};
            // Must come before DrawNode, because the node and its path are moved away there.
            const PixelRect area = FillArea(node->path, toDevice, work.width, work.height);
            DrawNode(std::move(node), layer, toDevice, *scratch.renderer);
            if (cloudFill)
                ApplyClouds(layer, clouds, matrix, Resolve(engine, shape.tone), Resolve(engine, shape.tone2), toDevice);
            else if (!picture.pixels.empty())
                ApplyPicture(layer, picture, matrix, fill == ShapeItem::Fill::kContone, Resolve(engine, shape.tone),
                             Resolve(engine, shape.tone2), toDevice);
            // The bevel comes after the recolouring because it lightens and darkens the colours it
            // finds. In the other order the picture would overwrite the shading.
            if (shape.bevel) {
                // The indent is a length on the page while ApplyBevel counts device pixels: an
                // indent of 4 drawn at twice the size spans 8.
                const double scale = toDevice.MeanScale();
                ApplyBevel(layer, Length(engine, shape.bevelIndent) * scale, Number(engine, shape.bevelAngle),
                           Number(engine, shape.bevelContrast), static_cast<int>(Number(engine, shape.bevelType)));
            }
            CompositeLayer(layer, work, layerOpacity, area);
            ClearArea(layer, area);
        }
    }
    if (!shape.stroke.none && shape.strokeWidth > 0) {
        const Rgba stroke = Resolve(engine, shape.stroke);
        std::unique_ptr<vector::VectorNode> node(new vector::VectorNode);
        node->kind = vector::VectorNode::Kind::kShape;
        node->path = path;
        node->stroke.kind = vector::Paint::Kind::kColour;
        node->stroke.r = static_cast<unsigned char>(stroke.r);
        node->stroke.g = static_cast<unsigned char>(stroke.g);
        node->stroke.b = static_cast<unsigned char>(stroke.b);
        // The stroke goes straight onto the work surface, with no layer to carry the shape's
        // opacity, so the two are multiplied: a stroke at 0.5 in a shape at 0.8 is drawn at 0.4.
        node->strokeOpacity = stroke.alpha * std::max(0.0, std::min(1.0, shape.opacity));
        node->strokeWidth = shape.strokeWidth;
        DrawNode(std::move(node), work, toDevice, *scratch.renderer);
    }
}

void DrawText(const StyleEngine& engine, const TemplateModel& model, const TextItem& item, double pageW,
              double pageH, const vector::Affine& toDevice, Surface& work, DrawScratch& scratch)
{
    // The index comes from the item's address, so item must be a reference into model.texts and
    // not a copy. The engine's layouts are expected in the same order as those texts.
    const TextLayout& layout = engine.LaidOutText(static_cast<std::size_t>(&item - model.texts.data()));
    if (layout.lines.empty())
        return;
    // An inset of zero or less counts as not set, and the model's padding takes its place.
    const double insetY = item.insetY > 0 ? item.insetY : model.padY;
    const Box box{item.insetX > 0 ? item.insetX : model.padLeft, insetY,
                  pageW - (item.insetX > 0 ? item.insetX : model.padRight), pageH - insetY};
    // Positions count row by row through the grid: 5 is column 2 of row 1, at the right edge and
    // half way down.
    const int column = layout.position % 3, row = layout.position / 3;
    double left = column == 0 ? box.left : column == 2 ? box.right - layout.width
                                                       : (box.left + box.right - layout.width) / 2;
    // The layout's height reaches from the top of the first capitals to the last baseline. With a
    // cap height of 14.4, an advance of 24 and two lines it is 38.4, so a box bottom of 100 puts
    // the baselines at 76 and 100. Descenders hang below the box.
    double baseline = row == 0 ? box.top + layout.capHeight
                      : row == 2 ? box.bottom - layout.height + layout.capHeight
                                 : (box.top + box.bottom - layout.height) / 2 + layout.capHeight;
    left += layout.nudgeX;
    baseline += layout.nudgeY;
    vector::VectorPath all;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const TextLayout::Line& line = layout.lines[i];
        // Justification moves a line within the width of the widest one, while the column above
        // places the block as a whole. Text at the right edge can therefore still have its lines
        // flush left.
        const double x = layout.justification == 0 ? left
                         : layout.justification == 2 ? left + layout.width - line.width
                                                     : left + (layout.width - line.width) / 2;
        all.Append(line.outline, vector::Affine::Translate(x, baseline + i * layout.lineAdvance));
    }
    if (all.Empty())
        return;
    // The offset is applied in page pixels before toDevice, so a shadow keeps its proportion to
    // the text at any output size.
    auto draw = [&](const Rgba& colour, double dx, double dy) {
        std::unique_ptr<vector::VectorNode> node(new vector::VectorNode);
        node->kind = vector::VectorNode::Kind::kShape;
        node->path.Append(all, vector::Affine::Translate(dx, dy));
        node->fill.kind = vector::Paint::Kind::kColour;
        node->fill.r = static_cast<unsigned char>(colour.r);
        node->fill.g = static_cast<unsigned char>(colour.g);
        node->fill.b = static_cast<unsigned char>(colour.b);
        node->fillOpacity = colour.alpha;
        DrawNode(std::move(node), work, toDevice, *scratch.renderer);
    };
    // Painted from back to front: the shadow, then the sides, then the face, which has to come
    // last to cover the inner edges of the walls.
    if (!item.shadow.none)
        draw(Resolve(engine, item.shadow), item.shadowDx, item.shadowDy);
    if (item.depth > 0) {
        // The depth is in page pixels; the sides are drawn in device pixels.
        const double scale = std::sqrt(std::fabs(toDevice.a * toDevice.d - toDevice.b * toDevice.c));
        const Rgba side = Resolve(engine, item.sideColour);
        // The result can be ignored: on failure the surface is left as it was, and the face is
        // still drawn.
        DrawExtrudedSides(all, toDevice, item.depth * scale, item.depthAngle,
                          (side.r << 16) | (side.g << 8) | side.b, work.width, work.height, work.pixels.data());
    }
    draw(Resolve(engine, item.colour), 0, 0);
}

}  // namespace

// The slots carry the item's number, as in "Text1", and each one replaces a single value of the
// design. Outlines come back with each line starting at x = 0 on a baseline at y = 0; DrawText
// moves them into place on the page.
TextLayout LayoutText(const StyleEngine& engine, const TextItem& item)
{
    TextLayout layout;
    const std::string n = std::to_string(item.n);
    std::string text = item.text;
    int spacing = 100;
    SlotText(engine, "Text" + n, &text, &spacing);
    vector::GlyphSource::Font font;
    font.family = item.face;
    SlotText(engine, "Font" + n, &font.family);
    double size = item.sizePoints;
    // Only a number that came from the slot is divided: 12000 becomes 12, while without a slot
    // item.sizePoints is used whole.
    if (SlotNumber(engine, "TextSize" + n, &size))
        size /= 1000;  // the slot holds thousandths of a point
    size = std::max(1.0, std::min(500.0, size));
    font.size = size;
    // Shared by the lookups below. It has a meaning only right after a SlotNumber that returned
    // true, so each use stands behind such a call.
    double v;
    // The item's weight and slant are the design's own; the Bold and Italic slots are the
    // user's switches on top of them (the program starts every template with both off).
    font.bold = item.bold || (SlotNumber(engine, "Bold" + n, &v) && v != 0);
    font.italic = item.italic || (SlotNumber(engine, "Italic" + n, &v) && v != 0);
    // A percentage of the normal width, limited to 10 to 1000 and turned into a factor from 0.1 to
    // 10. It stretches across only; heights depend on the size alone.
    const double aspect = std::max(10.0, std::min(1000.0, SlotNumber(engine, "Aspect" + n, &v) ? v : item.aspect)) / 100;
    // Tracking is in thousandths of the text size: 50 at size 20 adds 1 to each gap. Negative
    // values pull the characters together.
    double tracking = SlotNumber(engine, "TextTracking" + n, &v) ? v : item.tracking;
    tracking = std::max(-500.0, std::min(2000.0, tracking)) / 1000 * size;
    layout.justification = item.justification;
    if (SlotNumber(engine, "TextJustification" + n, &v) && v >= 0 && v <= 2)
        layout.justification = static_cast<int>(v);
    layout.position = item.position;
    std::string position;
    if (SlotText(engine, "Position" + n, &position))
        ParsePosition(position, &layout.position, &layout.nudgeX, &layout.nudgeY);
    layout.capHeight = size * kCapHeight;
    // Spacing below 10 percent counts as 10, so a zero or negative value cannot stack the lines on
    // one baseline or reverse their order.
    layout.lineAdvance = size * kLineAdvance * std::max(10, spacing) / 100;

    // Lines end at a line feed; carriage returns are dropped.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    bool blank = true;
    for (const std::string& line : lines)
        if (line.find_first_not_of(" \t") != std::string::npos)
            blank = false;
    // A layout without lines is how DrawText learns that there is nothing to draw. Position,
    // justification and line measures are already filled in at this point.
    if (blank)
        return layout;

    vector::GlyphSource* glyphs = vector::GetGlyphSource();
    for (const std::string& line : lines) {
        TextLayout::Line out;
        double x = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            vector::VectorPath glyph;
            double advance = 0;
            // A glyph that cannot be had still takes up room, so the rest of the line keeps a
            // sensible place: at size 20 a space takes 5.5 and another character 11. The outline
            // is reset in case the failed call left something in it.
            if (!glyphs || !glyphs->Outline(std::string(1, line[i]), font, glyph, &advance)) {
                glyph = vector::VectorPath();
                advance = size * (line[i] == ' ' ? kFallbackAdvance / 2 : kFallbackAdvance);
            }
            out.outline.Append(glyph, vector::Affine{aspect, 0, 0, 1, x, 0});
            // The aspect stretches the advance just as it stretches the outline, but not the
            // tracking. The last character gets no tracking, as an invisible gap at the end would
            // push centred and right-aligned lines off their place.
            x += advance * aspect + (i + 1 < line.size() ? tracking : 0);
        }
        // Strong negative tracking can carry x back past the start of the line, and a negative
        // width would upset the alignment in DrawText.
        out.width = std::max(0.0, x);
        layout.width = std::max(layout.width, out.width);
        layout.lines.push_back(std::move(out));
    }
    // The list began with one line, so there is at least one here and the unsigned subtraction
    // cannot wrap.
    layout.height = layout.capHeight + (layout.lines.size() - 1) * layout.lineAdvance;
    return layout;
}

// The placement's right and bottom are distances from the far edges of the page: on a page 200
// wide, 10 percent at the right gives 180. Large distances can make the sides cross; the box is
// returned like that, and ShapePath answers it with an empty path.
Box ShapeBounds(const StyleEngine&, const ShapeItem& shape, double pageW, double pageH)
{
    const Placement& p = shape.place;
    Box b;
    b.left = p.leftPercent ? pageW * p.left / 100 : p.left;
    b.top = p.topPercent ? pageH * p.top / 100 : p.top;
    b.right = pageW - (p.rightPercent ? pageW * p.right / 100 : p.right);
    b.bottom = pageH - (p.bottomPercent ? pageH * p.bottom / 100 : p.bottom);
    return b;
}

namespace {

// Samples per pixel side of the sides' scene.
const int kSideSamples = 2;
// Tessro3D units: caller coordinates are 16.16; this matrix maps them 1:1 onto device pixels
// (16384 device units each) at kSideSamples samples per pixel.
const std::int32_t kFixedOne = 65536;
const std::int32_t kDeviceScale = 16384 * kSideSamples;
// The eye far away: the walls are drawn in parallel projection (their slant comes from the
// depth direction, not from perspective).
const std::int32_t kFarEye = 0x40000000;
// Each chord becomes a wall of four triangles, so a higher count makes rounder walls at the cost
// of more drawing.
const int kCurveSteps = 8;

void* TESSRO3D_CALL SceneAlloc(std::uint32_t size) { return std::malloc(size); }
void TESSRO3D_CALL SceneFree(void* block) { std::free(block); }

// The closed polygons of a path in device pixels (curves as kCurveSteps chords).
std::vector<std::vector<vector::PointF>> Polygons(const vector::VectorPath& path, const vector::Affine& toDevice)
{
    std::vector<std::vector<vector::PointF>> polygons;
    const std::vector<vector::VectorPath::Verb>& verbs = path.Verbs();
    const std::vector<vector::PointF>& points = path.Points();
    size_t at = 0;
    vector::PointF current;
    for (vector::VectorPath::Verb verb : verbs) {
        switch (verb) {
        case vector::VectorPath::kMove:
            current = points[at++];
            polygons.emplace_back(1, toDevice.Apply(current));
            break;
        case vector::VectorPath::kLine:
            current = points[at++];
            if (!polygons.empty())
                polygons.back().push_back(toDevice.Apply(current));
            break;
        case vector::VectorPath::kCubic: {
            const vector::PointF p0 = current, c1 = points[at], c2 = points[at + 1], p3 = points[at + 2];
            // The points are used up even when no polygon has been started, which keeps the later
            // verbs in step with the list.
            at += 3;
            // Starts at 1 because the curve's first point is already in the polygon. The last step
            // has s = 1, where only p3 keeps any weight, so the curve ends exactly on its end
            // point.
            for (int i = 1; i <= kCurveSteps && !polygons.empty(); ++i) {
                const double s = double(i) / kCurveSteps, r = 1 - s;
                const vector::PointF p{r * r * r * p0.x + 3 * r * r * s * c1.x + 3 * r * s * s * c2.x + s * s * s * p3.x,
                                       r * r * r * p0.y + 3 * r * r * s * c1.y + 3 * r * s * s * c2.y + s * s * s * p3.y};
                polygons.back().push_back(toDevice.Apply(p));
            }
            current = p3;
            break;
        }
        // Nothing is added, because DrawExtrudedSides joins each polygon's last point to its
        // first. Subpaths that were left open get a closing wall as well.
        case vector::VectorPath::kClose:
            break;
        }
    }
    return polygons;
}

}  // namespace

// Puts a wall on each edge of the outline, reaching from the edge to its copy moved by the depth,
// in a scene of its own that is then averaged onto the pixels. The face is left to the caller.
// Returns false, with the pixels untouched, on unusable arguments or a failed Tessro3D call.
bool DrawExtrudedSides(const vector::VectorPath& path, const vector::Affine& toDevice, double depth,
                       double angleDegrees, std::uint32_t sideRgb, int width, int height,
                       std::uint32_t* pixels)
{
    // Written as a negated comparison so that a NaN depth is turned away too.
    if (!pixels || width <= 0 || height <= 0 || !(depth > 0) || path.Empty())
        return false;
    const int sampleW = width * kSideSamples, sampleH = height * kSideSamples;
    // Starts at zero because a zero top byte is the mark, read further down, of a sample that no
    // wall has reached.
    std::vector<std::uint32_t> scene(static_cast<size_t>(sampleW) * sampleH, 0);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = sampleW;
    header.biHeight = sampleH;
    header.biPlanes = 1;
    header.biBitCount = 32;
    const double radians = angleDegrees * 3.14159265358979323846 / 180;
    // Screen y grows downwards, so an angle of 0 sends the walls to the right and 90 sends them
    // down.
    const double dx = std::cos(radians) * depth, dy = std::sin(radians) * depth;
    // The light comes from the top left: walls facing up or left are bright, the others dark.
    const double lightX = -0.6, lightY = -0.8;
    const double red = ((sideRgb >> 16) & 0xFF) / 255.0, green = ((sideRgb >> 8) & 0xFF) / 255.0,
                 blue = (sideRgb & 0xFF) / 255.0;
    // The limit keeps the product within 32 bits: 30000 times 65536 is 1966080000, below the
    // largest value of 2147483647.
    auto fixed = [](double pixelsValue) {
        return static_cast<std::int32_t>(std::lround(std::max(-30000.0, std::min(30000.0, pixelsValue)) * kFixedOne));
    };

    // The calls are chained so that the first one to fail stops the rest, and drawn carries the
    // failure to the end.
    bool drawn = Tessro3DSetMemoryHandlers(&SceneAlloc, &SceneFree) == 0 &&
                 Tessro3DSetBitmap(&header, scene.data(), 0) == 0;
    const TessroMatrix matrix = {kDeviceScale, 0, 0, kDeviceScale, 0, 0};
    drawn = drawn && Tessro3DSetMatrix(&matrix) == 0 && Tessro3DSetAntialias(0) == 0 &&
            Tessro3DBeginScene(kFarEye, 0) == 0;
    if (drawn) {
        const std::int32_t back = -fixed(depth);
        for (const std::vector<vector::PointF>& polygon : Polygons(path, toDevice)) {
            for (size_t i = 0; i < polygon.size() && drawn; ++i) {
                const vector::PointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                const double ex = b.x - a.x, ey = b.y - a.y, length = std::hypot(ex, ey);
                // An edge without length has no direction, and dividing by its length would give
                // no usable normal. The closing edge of an outline that has already returned to
                // its start is such a case.
                if (length < 1e-6)
                    continue;
                // The wall's normal on the side the depth goes to (the side one can see).
                double nx = ey / length, ny = -ex / length;
                if (nx * dx + ny * dy < 0)
                    nx = -nx, ny = -ny;
                // The light vector has length 1, so the factor stays between 0.4 and 1: a wall
                // facing straight up gets 0.94 and one facing straight down 0.46.
                const double lit = 0.7 + 0.3 * (nx * lightX + ny * lightY);
                const Tessro3DColour colour = {static_cast<float>(red * lit), static_cast<float>(green * lit),
                                               static_cast<float>(blue * lit)};
                const Tessro3DVertex a0 = {fixed(a.x), fixed(a.y), 0}, b0 = {fixed(b.x), fixed(b.y), 0};
                const Tessro3DVertex a1 = {fixed(a.x + dx), fixed(a.y + dy), back};
                const Tessro3DVertex b1 = {fixed(b.x + dx), fixed(b.y + dy), back};
                // Both windings: the scene keeps the one that faces the eye.
                drawn = Tessro3DDrawFlatTriangle(&a0, &b0, &b1, &colour) == 0 &&
                        Tessro3DDrawFlatTriangle(&a0, &b1, &b0, &colour) == 0 &&
                        Tessro3DDrawFlatTriangle(&a0, &b1, &a1, &colour) == 0 &&
                        Tessro3DDrawFlatTriangle(&a0, &a1, &b1, &colour) == 0;
            }
        }
        // The call stands first so that a begun scene is ended even after a failed triangle; with
        // drawn in front it would be skipped.
        drawn = Tessro3DEndScene() == 0 && drawn;
    }
    // Reached on success and on failure alike. The scene's pixels belong to the vector above, so
    // they can still be read afterwards.
    Tessro3DReleaseMemory();
    if (!drawn)
        return false;

    // Each pixel takes the walls' colour over the share of its samples they cover.
    const unsigned samples = kSideSamples * kSideSamples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned covered = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < kSideSamples; ++sy) {
                for (int sx = 0; sx < kSideSamples; ++sx) {
                    const std::uint32_t p =
                        scene[static_cast<size_t>(y * kSideSamples + sy) * sampleW + x * kSideSamples + sx];
                    if ((p >> 24) == 0)
                        continue;  // no wall was written here
                    ++covered;
                    r += (p >> 16) & 0xFF;
                    g += (p >> 8) & 0xFF;
                    b += p & 0xFF;
                }
            }
            if (!covered)
                continue;
            std::uint32_t& to = pixels[static_cast<size_t>(y) * width + x];
            // The colour is averaged over the covered samples alone, and the uncovered share goes
            // into the opacity. A pixel with 3 of 4 samples covered gets the full wall colour at
            // 0.75, without a dark fringe from the empty sample.
            to = vector::CompositeOver(to, r / covered, g / covered, b / covered, float(covered) / samples);
        }
    }
    return true;
}

DrawScratch::DrawScratch() = default;
DrawScratch::~DrawScratch() = default;

void DrawTemplate(const StyleEngine& engine, const TemplateModel& model, const std::string& folder, int state,
                  int width, int height, const UnitRect* clip, std::uint32_t* pixels, DrawScratch& scratch)
{
    double pageW, pageH;
    engine.PageSize(&pageW, &pageH);
    vector::Affine toDevice;
    // The clip, given in engine units, is stretched over the whole output. A clip that starts at
    // page x = 50 and is 100 wide, drawn 300 wide, gives a scale of 3 and a shift of -150, so 50
    // lands on 0 and 150 on 300.
    if (clip) {
        const double cl = clip->left / double(kUnitsPerPixel), ct = clip->top / double(kUnitsPerPixel);
        const double cw = (clip->right - clip->left) / double(kUnitsPerPixel);
        const double ch = (clip->bottom - clip->top) / double(kUnitsPerPixel);
        const double sx = width / cw, sy = height / ch;
        toDevice = vector::Affine{sx, 0, 0, sy, -cl * sx, -ct * sy};
    } else {
        toDevice = vector::Affine::Scale(width / pageW, height / pageH);
    }
    if (!scratch.renderer)
        scratch.renderer.reset(new vector::VectorRenderer);
    const size_t count = static_cast<size_t>(width) * height;
    // Refilled only when the pixel count changes. Otherwise it is still clear from the last
    // render, because DrawShape wipes the area it used.
    if (scratch.layer.size() != count)
        scratch.layer.assign(count, kClear);
    // Unlike the layer, this buffer still holds the previous render and has to be cleared each
    // time.
    scratch.work.assign(count, kClear);
    Surface work{width, height, scratch.work};
    // The order runs from back to front: later items are painted over earlier ones.
    for (const DrawItem& item : model.order) {
        if (item.isText) {
            const TextItem& text = model.texts[item.index];
            if (VisibleIn(text.states, state))
                DrawText(engine, model, text, pageW, pageH, toDevice, work, scratch);
        } else {
            const ShapeItem& shape = model.shapes[item.index];
            if (VisibleIn(shape.states, state))
                DrawShape(engine, shape, folder, pageW, pageH, toDevice, work, scratch);
        }
    }
    // Premultiply and turn the rows bottom-up.
    for (int y = 0; y < height; ++y) {
        // Top-down row 0 goes to the last row of the output, so pixels must have room for width
        // times height values.
        const std::uint32_t* from = &work.pixels[static_cast<size_t>(y) * width];
        std::uint32_t* to = pixels + static_cast<size_t>(height - 1 - y) * width;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = from[x];
            const unsigned t = p >> 24, a = 255 - t;
            // A solid pixel has a zero top byte and its colour would not change, so it is copied
            // as it is.
            if (a == 255) {
                to[x] = p;
                continue;
            }
            // Adding 127 rounds to the nearest value: 200 at an opacity of 127 is 25400, which
            // gives 100 where plain division would give 99.
            auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
            // Only the colours are multiplied; the top byte goes out as transparency, just as the
            // surfaces hold it.
            to[x] = (static_cast<std::uint32_t>(t) << 24) | (pre((p >> 16) & 0xFF) << 16) |
                    (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
        }
    }
}

}  // namespace stylekit
