/*
 * Turns SVG markup into a tree of VectorNode objects that carry paths, paints and transforms. Read
 * parses the XML, gathers the gradient elements of the whole tree by id, then walks the tree
 * through ReadChildren and ReadElement, which call each other and hand the computed style down
 * from parent to child. Small cursor functions take numbers and flags from attribute text and move
 * a pointer forward; the path, transform and colour parsers build on them. Gradients are resolved
 * when a paint refers to them and cached for the current Read, so the gathering has to come first.
 * A bad attribute mostly falls back to an inherited or default value, while bad XML or a root
 * other than svg makes Read fail.
 */
#include "components/vector/SvgReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vector {

namespace {

// Treats commas and white space alike, so "10,20" and "10 , 20" read the same. It stops at the
// terminating null, which lets callers test *s for the end of the text. The cast keeps isspace
// defined for bytes above 127.
const char* SkipSeparators(const char* s)
{
    while (*s && (std::isspace(static_cast<unsigned char>(*s)) || *s == ','))
        ++s;
    return s;
}

// A number in SVG syntax; false (s unchanged) when there is none.
bool ReadNumber(const char*& s, double* out)
{
    // Separators are skipped in s itself, so that step remains even when no number follows. The
    // scan then works on p, and s moves past the number only once its value has been accepted.
    s = SkipSeparators(s);
    const char* start = s;
    const char* p = s;
    if (*p == '+' || *p == '-')
        ++p;
    // One digit on either side of the point is enough: "5.", ".5" and "-.5" are numbers, "-" and
    // "." are not. A second point ends the number, so "1.5.5" gives 1.5 and then .5.
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        ++p;
        digits = true;
    }
    if (*p == '.') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            ++p;
            digits = true;
        }
    }
    if (!digits)
        return false;
    // The exponent is taken only if a digit follows the e and its optional sign. In "2em" the e
    // belongs to the unit, so p stays behind the 2 and the number is 2.
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (std::isdigit(static_cast<unsigned char>(*q))) {
            while (std::isdigit(static_cast<unsigned char>(*q)))
                ++q;
            p = q;
        }
    }
    // strtod sees just the scanned range, so it cannot accept forms outside this syntax: "0x10" is
    // cut after the 0.
    const std::string text(start, p);
    const double value = std::strtod(text.c_str(), nullptr);
    // An overflow such as "1e999" comes back as infinity and counts as no number, so callers can
    // rely on finite values.
    if (!std::isfinite(value))
        return false;
    *out = value;
    s = p;
    return true;
}

// An arc flag: a single 0 or 1, which may run into the next number.
bool ReadFlag(const char*& s, bool* out)
{
    s = SkipSeparators(s);
    if (*s != '0' && *s != '1')
        return false;
    *out = *s == '1';
    // Moves past exactly one character: in "0110" two calls give 0 and 1 and leave "10" for
    // ReadNumber, which would have taken the whole text as 110.
    ++s;
    return true;
}

// The number text starts with; false where there is none. rest is left past it.
bool LeadingNumber(const char* text, double* value, const char** rest)
{
    // A null pointer and an empty attribute both mean no number. In that case rest is not set, so
    // callers may look at it only after success.
    if (!text || !*text)
        return false;
    *rest = text;
    return ReadNumber(*rest, value);
}

double NumberOr(const char* text, double fallback)
{
    // Whatever follows the number is ignored, so "12px" gives 12. Text that does not start with a
    // number, such as "auto", gives the fallback.
    const char* rest;
    double value;
    return LeadingNumber(text, &value, &rest) ? value : fallback;
}

// A length or a fraction: "50%" is 0.5, "0.5" is 0.5.
double FractionOr(const char* text, double fallback)
{
    const char* rest;
    double value;
    if (!LeadingNumber(text, &value, &rest))
        return fallback;
    // Separators may stand before the sign, so "50 %" is 0.5 as well. The result is not limited
    // here: "150%" gives 1.5, and callers that need 0 to 1 pass it through Clamp01.
    return *SkipSeparators(rest) == '%' ? value / 100 : value;
}

std::string Trim(const std::string& s)
{
    // The range [a, b) shrinks from both ends; for text made of blanks alone a reaches b and the
    // result is empty.
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// The value of a property: the style attribute's declaration wins over the attribute.
std::string Property(const pugi::xml_node& element, const char* name)
{
    const char* style = element.attribute("style").value();
    if (*style) {
        const size_t nameLength = std::strlen(name);
        std::string text(style);
        size_t pos = 0;
        std::string found;
        bool has = false;
        // The loop goes on after a match, so the last declaration of a name wins:
        // "fill:red;fill:blue" gives blue.
        while (pos < text.size()) {
            size_t end = text.find(';', pos);
            if (end == std::string::npos)
                end = text.size();
            const std::string declaration = text.substr(pos, end - pos);
            // Splitting at the first colon lets the value contain further colons. A piece without
            // a colon, such as the blank after a trailing semicolon, is passed over.
            const size_t colon = declaration.find(':');
            if (colon != std::string::npos) {
                const std::string key = Trim(declaration.substr(0, colon));
                if (key.size() == nameLength && key == name) {
                    found = Trim(declaration.substr(colon + 1));
                    has = true;
                }
            }
            pos = end + 1;
        }
        // The flag is separate from the text because a declared value may be empty: "fill:" still
        // hides the fill attribute, and the empty result reads as "not set" in ReadElement.
        if (has)
            return found;
    }
    return Trim(element.attribute(name).value());
}

// Drops a namespace prefix, so "svg:rect" and "rect" are handled the same. The result points into
// the node's own name and is valid only as long as that is.
const char* LocalName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

struct NamedColour {
    const char* name;
    unsigned char r, g, b;
};
// Names have to be in lower case here, because ParseColour lowers its input and then compares
// exactly. Both spellings of gray need their own entry.
const NamedColour kNamedColours[] = {
    {"black", 0, 0, 0},          {"white", 255, 255, 255},   {"red", 255, 0, 0},
    {"lime", 0, 255, 0},         {"green", 0, 128, 0},       {"blue", 0, 0, 255},
    {"yellow", 255, 255, 0},     {"cyan", 0, 255, 255},      {"aqua", 0, 255, 255},
    {"magenta", 255, 0, 255},    {"fuchsia", 255, 0, 255},   {"gray", 128, 128, 128},
    {"grey", 128, 128, 128},     {"silver", 192, 192, 192},  {"maroon", 128, 0, 0},
    {"olive", 128, 128, 0},      {"navy", 0, 0, 128},        {"purple", 128, 0, 128},
    {"teal", 0, 128, 128},       {"orange", 255, 165, 0},    {"darkgray", 169, 169, 169},
    {"darkgrey", 169, 169, 169}, {"lightgray", 211, 211, 211}, {"lightgrey", 211, 211, 211},
    {"dimgray", 105, 105, 105},  {"steelblue", 70, 130, 180}, {"whitesmoke", 245, 245, 245},
};

// Returns 0 to 15, or -1 for a character that is no hex digit; ParseColour relies on the negative
// value to reject the text.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string UrlId(const std::string& value)
{
    // url(#id) -> id
    const size_t hash = value.find('#');
    // Both marks are the first of their kind, so for "url(#a) url(#b)" the result is "a".
    // Malformed text gives an empty id, which ResolveGradient answers with null.
    const size_t close = value.find(')');
    if (value.compare(0, 4, "url(") != 0 || hash == std::string::npos || close == std::string::npos ||
        close < hash)
        return std::string();
    return Trim(value.substr(hash + 1, close - hash - 1));
}

std::string HrefId(const pugi::xml_node& node)
{
    std::string href = node.attribute("xlink:href").value();
    if (href.empty())
        href = node.attribute("href").value();
    // Only references inside the document are followed. A lone "#" or a reference to another file
    // gives an empty id, and that ends the href chain in ResolveGradient.
    return href.size() > 1 && href[0] == '#' ? href.substr(1) : std::string();
}

double Clamp01(double v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

}  // namespace

// The computed style handed down the tree. The ShapeStyle part is copied into each node that is
// built; the fields added here serve the reader alone, for visibility and for laying out text.
// Since elements work on a copy, a change reaches their descendants but not their siblings.
struct SvgReader::Style : ShapeStyle {
    bool visible = true;
    std::string fontFamily = "Arial";
    double fontSize = 16;
    bool bold = false;
    bool italic = false;
    int anchor = 0;  // 0 start, 1 middle, 2 end
};

bool SvgReader::ParseColour(const char* text, unsigned char* r, unsigned char* g, unsigned char* b)
{
    // The outputs are written only on success, so a caller can preset them and keep the preset
    // when the text is not a colour, as ResolveGradient does with its stops.
    std::string s = Trim(text ? text : "");
    if (s.empty())
        return false;
    if (s[0] == '#') {
        int digits[6];
        const size_t n = s.size() - 1;
        if (n != 3 && n != 6)
            return false;
        // All digits are checked before any output is written.
        for (size_t i = 0; i < n; ++i)
            if ((digits[i] = HexDigit(s[i + 1])) < 0)
                return false;
        // In the short form each digit stands for itself doubled, and 17 is 16 + 1: "#f80" gives
        // 15 * 17 = 255, 8 * 17 = 136 and 0, the same as "#ff8800".
        if (n == 3) {
            *r = static_cast<unsigned char>(digits[0] * 17);
            *g = static_cast<unsigned char>(digits[1] * 17);
            *b = static_cast<unsigned char>(digits[2] * 17);
        } else {
            *r = static_cast<unsigned char>(digits[0] * 16 + digits[1]);
            *g = static_cast<unsigned char>(digits[2] * 16 + digits[3]);
            *b = static_cast<unsigned char>(digits[4] * 16 + digits[5]);
        }
        return true;
    }
    if (s.compare(0, 4, "rgb(") == 0) {
        const char* p = s.c_str() + 4;
        double values[3];
        // Each component may be a plain number or a percentage of 255: 50% becomes 127.5 and
        // rounds to 128.
        for (double& v : values) {
            if (!ReadNumber(p, &v))
                return false;
            p = SkipSeparators(p);
            if (*p == '%') {
                v = v * 255 / 100;
                ++p;
            }
            // Limiting comes before the casts below, since converting a double outside the range
            // of unsigned char is undefined. 300 becomes 255 and -5 becomes 0.
            v = std::round(std::clamp(v, 0.0, 255.0));
        }
        *r = static_cast<unsigned char>(values[0]);
        *g = static_cast<unsigned char>(values[1]);
        *b = static_cast<unsigned char>(values[2]);
        return true;
    }
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const NamedColour& named : kNamedColours)
        if (s == named.name) {
            *r = named.r;
            *g = named.g;
            *b = named.b;
            return true;
        }
    return false;
}

// Reads a list of transform functions into one matrix. *out is written only when the whole list
// has parsed, so an error halfway leaves the caller's value alone. Null or empty text succeeds and
// gives a default Affine.
bool SvgReader::ParseTransform(const char* text, Affine* out)
{
    Affine result;
    const char* s = text ? text : "";
    for (;;) {
        s = SkipSeparators(s);
        if (!*s)
            break;
        const char* nameStart = s;
        while (std::isalpha(static_cast<unsigned char>(*s)))
            ++s;
        const std::string name(nameStart, s);
        while (std::isspace(static_cast<unsigned char>(*s)))
            ++s;
        if (name.empty() || *s != '(')
            return false;
        ++s;
        double v[6];
        int count = 0;
        // Stops at six numbers, the most a function here takes and the size of v. A seventh is
        // left in the text, where the test for the closing bracket rejects it.
        while (count < 6 && ReadNumber(s, &v[count]))
            ++count;
        s = SkipSeparators(s);
        if (*s != ')')
            return false;
        ++s;
        Affine t;
        // The name and the number of arguments must both match, else the whole list fails. Missing
        // optional arguments are filled in: translate(5) moves by (5, 0), and scale(2) scales both
        // axes by 2. The three-argument rotate moves the given centre to the origin, turns, and
        // moves it back.
        if (name == "matrix" && count == 6)
            t = {v[0], v[1], v[2], v[3], v[4], v[5]};
        else if (name == "translate" && (count == 1 || count == 2))
            t = Affine::Translate(v[0], count == 2 ? v[1] : 0);
        else if (name == "scale" && (count == 1 || count == 2))
            t = Affine::Scale(v[0], count == 2 ? v[1] : v[0]);
        else if (name == "rotate" && count == 1)
            t = Affine::Rotate(v[0]);
        else if (name == "rotate" && count == 3)
            t = Affine::Translate(v[1], v[2]) * Affine::Rotate(v[0]) * Affine::Translate(-v[1], -v[2]);
        else if (name == "skewX" && count == 1)
            t = Affine::SkewX(v[0]);
        else if (name == "skewY" && count == 1)
            t = Affine::SkewY(v[0]);
        else
            return false;
        // Each function is multiplied on the right, so the last one written acts on a point first:
        // with "translate(10) scale(2)" x = 1 becomes 2 and then 12.
        result = result * t;
    }
    *out = result;
    return true;
}

// Appends segments to path as it reads them. On false the path keeps all segments completed before
// the error, and ReadElement counts on this to draw a faulty path up to that place.
bool SvgReader::ParsePathData(const char* text, VectorPath& path)
{
    const char* s = text ? text : "";
    char command = 0;
    PointF lastControl;
    char lastCommand = 0;
    for (;;) {
        s = SkipSeparators(s);
        if (!*s)
            return true;
        // The command outlives one turn of the loop, so numbers without a letter repeat it: "L1 1
        // 2 2" draws two lines. After a move the repeat becomes a line of the same case, so "m5 5
        // 2 2" goes on as "l2 2".
        if (std::isalpha(static_cast<unsigned char>(*s))) {
            command = *s++;
        } else if (command == 0 || command == 'Z' || command == 'z') {
            return false;  // numbers without a command: the rest of the data is in error
        } else if (command == 'M') {
            command = 'L';  // further pairs after a move are lines
        } else if (command == 'm') {
            command = 'l';
        }
        const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        // The offset is fixed before the segment is added, so all pairs of a relative curve count
        // from the point where the curve starts, not from one another.
        const PointF origin = relative ? path.CurrentPoint() : PointF{};
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        double v[7];
        // Fills v from the front and stops at the first missing number. The callers test it before
        // they touch the path, so an incomplete segment adds nothing.
        auto numbers = [&](int n) {
            for (int i = 0; i < n; ++i)
                if (!ReadNumber(s, &v[i]))
                    return false;
            return true;
        };
        PointF current = path.CurrentPoint();
        switch (upper) {
        case 'Z':
            path.Close();
            break;
        case 'M':
            if (!numbers(2))
                return false;
            path.MoveTo({origin.x + v[0], origin.y + v[1]});
            break;
        case 'L':
            if (!numbers(2))
                return false;
            path.LineTo({origin.x + v[0], origin.y + v[1]});
            break;
        case 'H':
            if (!numbers(1))
                return false;
            // Only one axis is given, so the other is taken from the current point in both the
            // relative and the absolute form.
            path.LineTo({(relative ? current.x : 0) + v[0], current.y});
            break;
        case 'V':
            if (!numbers(1))
                return false;
            path.LineTo({current.x, (relative ? current.y : 0) + v[0]});
            break;
        case 'C':
        case 'S': {
            PointF c1;
            // Index in v of the second control point. C has its first control point in v[0] and
            // v[1], so the rest starts at 2; S leaves that point out and starts at 0.
            int first = 0;
            if (upper == 'C') {
                if (!numbers(6))
                    return false;
                c1 = {origin.x + v[0], origin.y + v[1]};
                first = 2;
            } else {
                if (!numbers(4))
                    return false;
                const char lastUpper = static_cast<char>(std::toupper(static_cast<unsigned char>(lastCommand)));
                // The implied control point mirrors the previous one about the current point: with
                // current (10, 10) and last control (8, 6) it is (12, 14). This holds only right
                // after another cubic; otherwise the current point itself is used.
                c1 = (lastUpper == 'C' || lastUpper == 'S')
                         ? PointF{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                         : current;
            }
            const PointF c2 = {origin.x + v[first], origin.y + v[first + 1]};
            const PointF p = {origin.x + v[first + 2], origin.y + v[first + 3]};
            path.CubicTo(c1, c2, p);
            // The second control point is the one kept, as it is the one a following S mirrors.
            lastControl = c2;
            break;
        }
        case 'Q':
        case 'T': {
            PointF c;
            PointF p;
            if (upper == 'Q') {
                if (!numbers(4))
                    return false;
                c = {origin.x + v[0], origin.y + v[1]};
                p = {origin.x + v[2], origin.y + v[3]};
            } else {
                if (!numbers(2))
                    return false;
                const char lastUpper = static_cast<char>(std::toupper(static_cast<unsigned char>(lastCommand)));
                // Same mirroring as for S, but only after Q or T. lastControl may still hold a
                // point from a cubic, and the test of lastCommand keeps that from being used.
                c = (lastUpper == 'Q' || lastUpper == 'T')
                        ? PointF{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                        : current;
                p = {origin.x + v[0], origin.y + v[1]};
            }
            path.QuadTo(c, p);
            // For T this stores the mirrored point, so a row of T commands goes on mirroring from
            // one to the next.
            lastControl = c;
            break;
        }
        case 'A': {
            bool large, sweep;
            // The short-circuit order is the order of the syntax: two radii, rotation, two flags,
            // end point. The flags need ReadFlag because they may be written without a separator
            // after them.
            if (!ReadNumber(s, &v[0]) || !ReadNumber(s, &v[1]) || !ReadNumber(s, &v[2]) ||
                !ReadFlag(s, &large) || !ReadFlag(s, &sweep) || !ReadNumber(s, &v[3]) ||
                !ReadNumber(s, &v[4]))
                return false;
            path.ArcTo(v[0], v[1], v[2], large, sweep, {origin.x + v[3], origin.y + v[4]});
            break;
        }
        default:
            return false;
        }
        // Set once the segment is complete; S and T look at it to decide whether lastControl
        // applies.
        lastCommand = command;
    }
}

Paint SvgReader::ResolvePaint(const std::string& value, const Paint& inherited)
{
    // A chain of references with fallbacks ("url(#a) url(#b) red") is followed in a loop: each
    // step consumes one reference, so a long or unterminated chain cannot exhaust the stack.
    std::string rest = value;
    // Each turn either returns or cuts rest behind its first closing bracket, so the text gets
    // shorter and the loop ends.
    for (;;) {
        Paint paint;
        // Tested again on every turn, so "url(#missing) inherit" also ends in the parent's paint.
        if (rest.empty() || rest == "inherit")
            return inherited;
        if (rest == "none" || rest == "transparent")
            return paint;
        if (rest.compare(0, 4, "url(") == 0) {
            auto gradient = ResolveGradient(UrlId(rest), 0);
            // A gradient without stops counts as a miss too, and the fallback after the reference
            // is tried.
            if (gradient && !gradient->stops.empty()) {
                paint.kind = Paint::Kind::kGradient;
                paint.gradient = gradient;
                return paint;
            }
            // A reference that leads nowhere: the fallback colour after it, else nothing.
            const size_t close = rest.find(')');
            if (close == std::string::npos)
                return paint;
            const std::string fallback = Trim(rest.substr(close + 1));
            if (fallback.empty() || fallback == "none")
                return paint;
            rest = fallback;
            continue;
        }
        if (ParseColour(rest.c_str(), &paint.r, &paint.g, &paint.b))
            paint.kind = Paint::Kind::kColour;
        else
            return inherited;  // an unknown colour is ignored, as a browser would
        return paint;
    }
}

void SvgReader::CollectGradients(const pugi::xml_node& node, int depth)
{
    // Keeps the recursion bounded; gradients nested deeper than this are not registered and so
    // resolve to nothing.
    if (depth > kMaxDepth)
        return;
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* name = LocalName(child);
        // Takes gradients from anywhere in the tree, not just from defs, and before any shape is
        // read, so a shape may refer to a gradient that comes later. emplace does not overwrite,
        // so with duplicate ids the first in document order wins.
        if ((!std::strcmp(name, "linearGradient") || !std::strcmp(name, "radialGradient")) &&
            *child.attribute("id").value())
            m_gradientNodes.emplace(child.attribute("id").value(), child);
        CollectGradients(child, depth + 1);
    }
}

// Builds the gradient for an id: the href target is resolved first and copied, then this element's
// attributes replace what they name. Returns null for an unknown id.
std::shared_ptr<const Gradient> SvgReader::ResolveGradient(const std::string& id, int depth)
{
    // Depth bounds href chains, including cycles.
    if (id.empty() || depth > 8)
        return nullptr;
    // The cache is filled at the end of the function, so it does not break a cycle; the depth
    // limit does, after nine nested calls.
    auto done = m_gradients.find(id);
    if (done != m_gradients.end())
        return done->second;
    auto found = m_gradientNodes.find(id);
    if (found == m_gradientNodes.end())
        return nullptr;
    const pugi::xml_node node = found->second;
    auto gradient = std::make_shared<Gradient>();
    std::shared_ptr<const Gradient> base = ResolveGradient(HrefId(node), depth + 1);
    // A copy is changed, not the base itself, since the base is cached and may be shared with
    // other paints.
    if (base)
        *gradient = *base;
    gradient->kind = std::strcmp(LocalName(node), "radialGradient") == 0 ? Gradient::Kind::kRadial
                                                                       : Gradient::Kind::kLinear;
    if (base && base->kind != gradient->kind) {
        // Geometry is inherited only between gradients of the same kind.
        Gradient fresh;
        fresh.kind = gradient->kind;
        fresh.stops = base->stops;
        fresh.spread = base->spread;
        fresh.userSpace = base->userSpace;
        fresh.transform = base->transform;
        *gradient = fresh;
    }
    const std::string units = node.attribute("gradientUnits").value();
    // An absent attribute keeps the inherited units; any value other than userSpaceOnUse switches
    // to the other kind.
    if (!units.empty())
        gradient->userSpace = units == "userSpaceOnUse";
    const std::string spread = node.attribute("spreadMethod").value();
    if (spread == "reflect")
        gradient->spread = Gradient::Spread::kReflect;
    else if (spread == "repeat")
        gradient->spread = Gradient::Spread::kRepeat;
    else if (spread == "pad")
        gradient->spread = Gradient::Spread::kPad;
    if (*node.attribute("gradientTransform").value()) {
        Affine t;
        // Parsing into a separate variable keeps the inherited transform when the attribute has an
        // error.
        if (ParseTransform(node.attribute("gradientTransform").value(), &t))
            gradient->transform = t;
    }
    // The current field serves as the fallback, so an absent or unreadable attribute keeps the
    // inherited or default value.
    auto number = [&](const char* name, double& field) {
        if (*node.attribute(name).value())
            field = FractionOr(node.attribute(name).value(), field);
    };
    if (gradient->kind == Gradient::Kind::kLinear) {
        number("x1", gradient->x1);
        number("y1", gradient->y1);
        number("x2", gradient->x2);
        number("y2", gradient->y2);
    } else {
        number("cx", gradient->cx);
        number("cy", gradient->cy);
        number("r", gradient->r);
        // Starting values for when fx and fy are not given. They have to follow the reading of cx
        // and cy and come before the reading of fx and fy.
        gradient->fx = gradient->cx;
        gradient->fy = gradient->cy;
        number("fx", gradient->fx);
        number("fy", gradient->fy);
    }
    std::vector<GradientStop> stops;
    for (pugi::xml_node stopNode : node.children()) {
        if (stopNode.type() != pugi::node_element || std::strcmp(LocalName(stopNode), "stop") != 0)
            continue;
        if (stops.size() >= kMaxStops)
            break;
        GradientStop stop;
        // Limited to 0 to 1 first and then raised to the previous stop: offsets 0.2, 0.8, 0.5
        // become 0.2, 0.8, 0.8.
        stop.offset = Clamp01(FractionOr(stopNode.attribute("offset").value(), 0));
        // Offsets never go backwards.
        if (!stops.empty())
            stop.offset = std::max(stop.offset, stops.back().offset);
        const std::string colour = Property(stopNode, "stop-color");
        if (!colour.empty())
            ParseColour(colour.c_str(), &stop.r, &stop.g, &stop.b);
        const std::string opacity = Property(stopNode, "stop-opacity");
        stop.opacity = Clamp01(FractionOr(opacity.c_str(), 1));
        stops.push_back(stop);
    }
    // Own stops replace the inherited ones as a whole; without any, those of the base stay.
    if (!stops.empty())
        gradient->stops = std::move(stops);
    m_gradients[id] = gradient;
    return gradient;
}

bool SvgReader::ReadChildren(const pugi::xml_node& parent, const Style& style, VectorNode& out,
                             int depth)
{
    for (pugi::xml_node child : parent.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // Skipped and unknown elements come back as null and leave no entry, so the children keep
        // document order without gaps.
        std::unique_ptr<VectorNode> node = ReadElement(child, style, depth + 1);
        if (node)
            out.children.push_back(std::move(node));
    }
    return true;
}

std::unique_ptr<VectorNode> SvgReader::ReadElement(const pugi::xml_node& element,
                                                   const Style& parentStyle, int depth)
{
    // An element nested too deep is dropped together with all that is inside it, which bounds the
    // recursion.
    if (depth > kMaxDepth)
        return nullptr;
    const std::string name = LocalName(element);
    // These draw nothing by themselves. Gradients in them can still be used, because
    // CollectGradients has already visited them.
    if (name == "defs" || name == "linearGradient" || name == "radialGradient" || name == "title" ||
        name == "desc" || name == "metadata" || name == "style")
        return nullptr;

    Style style = parentStyle;
    std::string value;
    // In this block an empty value means that the property is not given, and the copy of the
    // parent's value stays.
    if (!(value = Property(element, "fill")).empty())
        style.fill = ResolvePaint(value, parentStyle.fill);
    if (!(value = Property(element, "stroke")).empty())
        style.stroke = ResolvePaint(value, parentStyle.stroke);
    if (!(value = Property(element, "fill-opacity")).empty())
        style.fillOpacity = Clamp01(FractionOr(value.c_str(), 1));
    if (!(value = Property(element, "stroke-opacity")).empty())
        style.strokeOpacity = Clamp01(FractionOr(value.c_str(), 1));
    // An unreadable width keeps the parent's, and a negative one becomes 0.
    if (!(value = Property(element, "stroke-width")).empty())
        style.strokeWidth = std::max(0.0, NumberOr(value.c_str(), parentStyle.strokeWidth));
    if (!(value = Property(element, "stroke-linecap")).empty())
        style.lineCap = value == "round" ? LineCap::kRound : (value == "square" ? LineCap::kSquare : LineCap::kButt);
    if (!(value = Property(element, "stroke-linejoin")).empty())
        style.lineJoin = value == "round" ? LineJoin::kRound : (value == "bevel" ? LineJoin::kBevel : LineJoin::kMiter);
    if (!(value = Property(element, "stroke-miterlimit")).empty())
        style.miterLimit = std::max(1.0, NumberOr(value.c_str(), parentStyle.miterLimit));
    if (!(value = Property(element, "fill-rule")).empty())
        style.fillRule = value == "evenodd" ? FillRule::kEvenOdd : FillRule::kNonZero;
    if (!(value = Property(element, "visibility")).empty())
        style.visible = value != "hidden" && value != "collapse";
    if (!(value = Property(element, "font-family")).empty()) {
        // The first family of the list, without quotes.
        std::string family = Trim(value.substr(0, value.find(',')));
        family.erase(std::remove(family.begin(), family.end(), '\''), family.end());
        family.erase(std::remove(family.begin(), family.end(), '"'), family.end());
        if (!family.empty())
            style.fontFamily = family;
    }
    if (!(value = Property(element, "font-size")).empty())
        style.fontSize = std::max(0.0, NumberOr(value.c_str(), parentStyle.fontSize));
    // Numeric weights count as bold from 600 on. Other words, such as "normal", fall back to 400
    // and are not bold.
    if (!(value = Property(element, "font-weight")).empty())
        style.bold = value == "bold" || value == "bolder" || NumberOr(value.c_str(), 400) >= 600;
    if (!(value = Property(element, "font-style")).empty())
        style.italic = value == "italic" || value == "oblique";
    if (!(value = Property(element, "text-anchor")).empty())
        style.anchor = value == "middle" ? 1 : (value == "end" ? 2 : 0);

    auto node = std::make_unique<VectorNode>();
    node->id = element.attribute("id").value();
    if (*element.attribute("transform").value()) {
        Affine t;
        if (ParseTransform(element.attribute("transform").value(), &t))
            node->transform = t;
    }
    // Opacity and display are stored on the node and not in Style, so children do not inherit
    // them.
    node->opacity = Clamp01(FractionOr(Property(element, "opacity").c_str(), 1));
    node->visible = Property(element, "display") != "none";
    // Copies the ShapeStyle part alone. It has to come before the lines below that clear fill or
    // stroke, or it would bring them back.
    static_cast<ShapeStyle&>(*node) = style;
    // The paints are cleared on the node but not in style, so a child that sets visibility to
    // visible still inherits them.
    if (!style.visible) {
        // Hidden but still present: it draws nothing.
        node->fill = Paint();
        node->stroke = Paint();
    }

    // Geometry is read from the attribute itself, without looking into the style attribute as
    // Property does.
    auto attr = [&](const char* attribute, double fallback = 0) {
        return NumberOr(element.attribute(attribute).value(), fallback);
    };
    VectorPath& path = node->path;
    if (name == "g" || name == "svg" || name == "a" || name == "switch") {
        node->kind = VectorNode::Kind::kGroup;
        if (name == "svg" && depth > 0)
            node->transform = node->transform * Affine::Translate(attr("x"), attr("y"));
        ReadChildren(element, style, *node, depth);
        return node;
    }
    node->kind = VectorNode::Kind::kShape;
    if (name == "path") {
        // A path with an error is drawn up to the error, as browsers do.
        ParsePathData(element.attribute("d").value(), path);
    } else if (name == "rect") {
        const double x = attr("x"), y = attr("y"), w = attr("width"), h = attr("height");
        if (w > 0 && h > 0) {
            // -1 marks a radius that is not given, and it then takes the value of the other. If
            // both are missing they stay at -1 and the clamp makes them 0, which gives square
            // corners. With rx 5 on a 20 by 8 rect ry is 5 too, and is then cut to 4.
            double rx = attr("rx", -1), ry = attr("ry", -1);
            if (rx < 0)
                rx = ry;
            if (ry < 0)
                ry = rx;
            rx = std::clamp(rx, 0.0, w / 2);
            ry = std::clamp(ry, 0.0, h / 2);
            // Runs from the left end of the top edge to the right, down, back and up, with one
            // quarter arc per corner; the last arc ends at the starting point.
            if (rx > 0 && ry > 0) {
                path.MoveTo({x + rx, y});
                path.LineTo({x + w - rx, y});
                path.ArcTo(rx, ry, 0, false, true, {x + w, y + ry});
                path.LineTo({x + w, y + h - ry});
                path.ArcTo(rx, ry, 0, false, true, {x + w - rx, y + h});
                path.LineTo({x + rx, y + h});
                path.ArcTo(rx, ry, 0, false, true, {x, y + h - ry});
                path.LineTo({x, y + ry});
                path.ArcTo(rx, ry, 0, false, true, {x + rx, y});
            } else {
                path.MoveTo({x, y});
                path.LineTo({x + w, y});
                path.LineTo({x + w, y + h});
                path.LineTo({x, y + h});
            }
            path.Close();
        }
    } else if (name == "circle" || name == "ellipse") {
        const double cx = attr("cx"), cy = attr("cy");
        const double rx = name == "circle" ? attr("r") : attr("rx");
        const double ry = name == "circle" ? attr("r") : attr("ry");
        if (rx > 0 && ry > 0) {
            // Four quarter arcs are used because an SVG arc whose two ends coincide draws nothing,
            // so one arc cannot make the full turn.
            path.MoveTo({cx + rx, cy});
            path.ArcTo(rx, ry, 0, false, true, {cx, cy + ry});
            path.ArcTo(rx, ry, 0, false, true, {cx - rx, cy});
            path.ArcTo(rx, ry, 0, false, true, {cx, cy - ry});
            path.ArcTo(rx, ry, 0, false, true, {cx + rx, cy});
            path.Close();
        }
    } else if (name == "line") {
        path.MoveTo({attr("x1"), attr("y1")});
        path.LineTo({attr("x2"), attr("y2")});
        node->fill = Paint();  // a line has no inside
    } else if (name == "polyline" || name == "polygon") {
        const char* s = element.attribute("points").value();
        double x, y;
        bool first = true;
        // Both coordinates must be there, so an odd number at the end is dropped: "0,0 10,0 10"
        // ends at (10, 0).
        while (ReadNumber(s, &x) && ReadNumber(s, &y)) {
            if (first)
                path.MoveTo({x, y});
            else
                path.LineTo({x, y});
            first = false;
        }
        // Closes only if at least one point was read.
        if (name == "polygon" && !first)
            path.Close();
    } else if (name == "text") {
        node->isText = true;
        GlyphSource* glyphs = GetGlyphSource();
        double x = attr("x"), y = attr("y");
        // Text of the element and its tspans, each tspan may move the pen.
        struct Run {
            std::string text;
            double x, y;
            bool moved;
        };
        std::vector<Run> runs;
        for (pugi::xml_node child : element.children()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                runs.push_back({child.value(), 0, 0, false});
            } else if (child.type() == pugi::node_element && std::strcmp(LocalName(child), "tspan") == 0) {
                // One of the two attributes is enough to count as a move. The positions stored in
                // the run are used only if this is set.
                const bool moved = *child.attribute("x").value() || *child.attribute("y").value();
                runs.push_back({child.text().get(), NumberOr(child.attribute("x").value(), x),
                                NumberOr(child.attribute("y").value(), y), moved});
            }
        }
        // Without a glyph source or with font size 0 the node is still returned, with an empty
        // path.
        if (glyphs && style.fontSize > 0) {
            GlyphSource::Font font{style.fontFamily, style.fontSize, style.bold, style.italic};
            // Lines of text: a run that moves the pen starts a new line; each line is anchored
            // on its own.
            VectorPath line;
            double penX = x, penY = y, lineStart = x;
            auto flush = [&]() {
                // The shift comes from the width the line has reached: a line from 100 to 140
                // moves by -20 for middle and by -40 for end.
                double shift = 0;
                if (style.anchor == 1)
                    shift = -(penX - lineStart) / 2;
                else if (style.anchor == 2)
                    shift = -(penX - lineStart);
                path.Append(line, Affine::Translate(shift, 0));
                line = VectorPath();
            };
            for (Run& run : runs) {
                if (run.moved) {
                    // The old line has to be placed before the pen is reset, as its width is
                    // measured from penX and lineStart.
                    flush();
                    penX = lineStart = run.x;
                    penY = run.y;
                }
                // Collapse white space as SVG does by default.
                std::string text;
                bool space = false;
                for (char c : run.text) {
                    if (std::isspace(static_cast<unsigned char>(c))) {
                        space = true;
                        continue;
                    }
                    // A blank is held back until the next visible character, so several give one
                    // and leading ones give none: "  a  b " becomes "a b ".
                    if (space && !text.empty())
                        text += ' ';
                    space = false;
                    text += c;
                }
                // A single trailing blank is kept, so that the next run does not touch this word.
                if (space && !text.empty())
                    text += ' ';
                if (text.empty())
                    continue;
                VectorPath glyphPath;
                double advance = 0;
                // If no outline is made, the run is left out and the pen stays where it was.
                if (glyphs->Outline(text, font, glyphPath, &advance)) {
                    line.Append(glyphPath, Affine::Translate(penX, penY));
                    penX += advance;
                }
            }
            // Places the last line, which no later move would do.
            flush();
        }
    } else {
        return nullptr;  // unknown elements draw nothing
    }
    return node;
}

bool SvgReader::Read(const char* data, size_t size, VectorDocument& document, std::string* error)
{
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed = xml.load_buffer(data, size);
    // Until the tree is complete document is left alone, so on failure it keeps its former
    // content. error may be null.
    if (!parsed) {
        if (error)
            *error = parsed.description();
        return false;
    }
    const pugi::xml_node svg = xml.document_element();
    if (std::strcmp(LocalName(svg), "svg") != 0) {
        if (error)
            *error = "not an svg document";
        return false;
    }
    // The stored nodes are handles into xml, which lives only for this call, so gradients must be
    // resolved before Read returns. Clearing here drops the handles and gradients of an earlier
    // call.
    m_gradientNodes.clear();
    m_gradients.clear();
    CollectGradients(svg, 0);

    Style style;
    style.fill.kind = Paint::Kind::kColour;  // the initial fill is black
    auto root = std::make_unique<VectorNode>();
    root->kind = VectorNode::Kind::kGroup;
    ReadChildren(svg, style, *root, 0);

    RectF bounds = RectF::Empty();
    const char* s = svg.attribute("viewBox").value();
    double v[4];
    if (ReadNumber(s, &v[0]) && ReadNumber(s, &v[1]) && ReadNumber(s, &v[2]) && ReadNumber(s, &v[3]) &&
        v[2] > 0 && v[3] > 0) {
        // Turns the position and size of the viewBox into edges: "10 10 100 50" gives 10, 10, 110,
        // 60.
        bounds = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
    } else {
        const double w = NumberOr(svg.attribute("width").value(), 0);
        const double h = NumberOr(svg.attribute("height").value(), 0);
        // A width in percent is no size of its own: "100%" would otherwise read as 100 units.
        if (w > 0 && h > 0 && !std::strchr(svg.attribute("width").value(), '%'))
            bounds = {0, 0, w, h};
    }
    // The new tree is in place before DrawingBounds is called on the document, which happens when
    // neither the viewBox nor the width and height gave a usable area.
    document.m_root = std::move(root);
    document.m_bounds = bounds.IsEmpty() ? document.DrawingBounds() : bounds;
    if (document.m_bounds.IsEmpty())
        document.m_bounds = RectF{};
    return true;
}

}  // namespace vector
