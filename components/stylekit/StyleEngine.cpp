// Slots, sizing and states of the template engine core. Drawing is in StyleDraw.cpp.
#include "components/stylekit/StyleEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "components/stylekit/StyleDraw.h"
#include "components/vector/NoCase.h"
#include "components/vector/VectorDocument.h"
#include "components/stylekit/StyleTemplate.h"

namespace stylekit {

namespace {

using vector::EqualNoCase;

bool StartsNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && EqualNoCase(text.substr(0, n), prefix);
}

// Returns the first match at or after from, ignoring case. The bound at + n <= size means a start
// near or past the end gives npos without reading beyond the text.
size_t FindNoCase(const std::string& text, const char* word, size_t from)
{
    const size_t n = std::strlen(word);
    for (size_t at = from; at + n <= text.size(); ++at)
        if (EqualNoCase(text.substr(at, n), word))
            return at;
    return std::string::npos;
}

// A whole decimal number, blanks around it allowed.
bool ParseInteger(const std::string& text, long long* out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll skips leading blanks and stops at the first character that is no digit, so end tells
    // how far the number went. If it did not move, there was no number, as in an empty text.
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Anything left after the trailing blanks refuses the whole text: "12 " gives 12, "12 px"
    // fails. The output is written only on success.
    if (*end)
        return false;
    *out = v;
    return true;
}

enum class ValueFormat { kRaw, kText, kInteger, kColour, kConstraint, kFillType };

bool IsConstraintSlot(const Slot& slot)
{
    return EqualNoCase(slot.key, "CONSTRAINED");
}

// Chooses how SetSlotValue checks and stores a value. The key is looked at before the type,
// because constraint and fill type slots are told apart by key alone; their type would send them
// to another format.
ValueFormat FormatOf(const Slot& slot)
{
    if (IsConstraintSlot(slot))
        return ValueFormat::kConstraint;
    if (StartsNoCase(slot.key, "FILLTYPE"))
        return ValueFormat::kFillType;
    switch (slot.type) {
    case kSlotTracking:
    case kSlotAspect:
    case kSlotStyle:
    case kSlotSize:
        return ValueFormat::kInteger;
    case kSlotColour:
        return ValueFormat::kColour;
    case kSlotText:
        // A text slot with a description is stored as given, so an "lsvalue" prefix is split off
        // only where the description is empty.
        return slot.description.empty() ? ValueFormat::kText : ValueFormat::kRaw;
    default:
        return ValueFormat::kRaw;
    }
}

// "width Height:height" in document units; what the client writes has words between them.
bool ParseConstraint(const std::string& text, long* width, long* height)
{
    // "1500 Height:750" gives 1500 and 750. Without "Height:" the caller's height is left
    // untouched, which SetSlotValue relies on. When "Height:" has no number after it the result is
    // false, although the width has been written by then.
    const char* begin = text.c_str();
    char* end = nullptr;
    const long w = std::strtol(begin, &end, 10);
    if (end == begin)
        return false;
    *width = w;
    const size_t at = text.find("Height:");
    if (at != std::string::npos) {
        // 7 is the length of "Height:", which is matched with exact case.
        const char* h = text.c_str() + at + 7;
        char* hEnd = nullptr;
        const long v = std::strtol(h, &hEnd, 10);
        if (hEnd == h)
            return false;
        *height = v;
    }
    return true;
}

// Whether the constraint slot lets the width (x) or height (y) follow its value: the
// direction letter lies among the description's last two characters; a one-character
// description allows both.
bool ConstraintAllows(const Slot& slot, char axis)
{
    const std::string& d = slot.description;
    if (d.size() <= 1)
        return true;
    std::string lower = d;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the first occurrence of the letter counts, and it must be the last or next to last
    // character. In "Lock xy" (7 characters) x is at 5 and 5 + 2 >= 7, so both axes are allowed;
    // in "Lock y" only y is.
    const size_t at = lower.find(axis);
    return at != std::string::npos && at + 2 >= lower.size();
}

}  // namespace

bool ParseHexColour(const std::string& input, std::uint32_t* rgb)
{
    std::string text = input;
    if (!text.empty() && text[0] == '#')
        text.erase(0, 1);
    // Exactly six digits must remain once a single '#' is gone; short forms such as "fff" are
    // refused.
    if (text.size() != 6)
        return false;
    std::uint32_t v = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Each digit moves the earlier ones up four bits, so the first pair ends as red in bits 16
        // to 23 and the last as blue in the low byte.
        v = (v << 4) | static_cast<std::uint32_t>(digit);
    }
    *rgb = v;
    return true;
}

// Reads the type word, the matrix word, then letter-number pairs. The result is built in a local
// and copied out at the end, so a refused text leaves the caller's value alone. Letters that are
// not given keep their defaults, so a lone "Flat" is accepted with the identity matrix.
bool ParseFillType(const std::string& text, FillTypeValue* out)
{
    FillTypeValue value;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    std::string word;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
        word += text[i++];
    // The client writes the type and the matrix with or without a blank between them.
    if (word.size() > 6 && EqualNoCase(word.substr(word.size() - 6), "Matrix")) {
        // "BitmapMatrix" was read as one word of 12 letters; dropping the last 6 leaves "Bitmap",
        // and i already stands behind the matrix word.
        word.erase(word.size() - 6);
        i -= 0;  // the matrix word is consumed
        value.type = word;
    } else {
        value.type = word;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        std::string next;
        size_t j = i;
        while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j])))
            next += text[j++];
        // With a blank in between, the second word must be "Matrix". No second word is fine, any
        // other refuses the value.
        if (EqualNoCase(next, "Matrix"))
            i = j;
        else if (!next.empty())
            return false;
    }
    if (value.type.empty())
        return false;
    // Letter-number pairs A..F in any order, then a cloud fill's parameters.
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        // Must be tested before the pairs: otherwise the C of "Clouds" would be taken for the
        // matrix letter C, and "louds" would then fail as its number.
        if (text.size() - i >= 6 && EqualNoCase(text.substr(i, 6), "Clouds")) {
            value.clouds = text.substr(i);
            break;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
        const char* begin = text.c_str() + i;
        char* end = nullptr;
        // The blank after a letter E matters, since strtod would take "1E0" as one number with an
        // exponent; "D 1E 0" reads as D 1, then E 0. strtod also accepts "inf" and "nan", hence
        // the finite check.
        const double v = std::strtod(begin, &end);
        if (end == begin || !std::isfinite(v))
            return false;
        i += static_cast<size_t>(end - begin);
        if (letter == 'X') {
            // A bar's shifted matrix for one button ends with "X 1" and the template's own
            // matrix after it: the shifted one is meant, a cloud fill's parameters still count.
            const size_t clouds = FindNoCase(text, "Clouds", i);
            if (clouds != std::string::npos)
                value.clouds = text.substr(clouds);
            break;
        }
        // Keeps the index into fields within 0 to 5. A letter given twice takes its last number.
        if (letter < 'A' || letter > 'F')
            return false;
        double* fields[] = {&value.a, &value.b, &value.c, &value.d, &value.e, &value.f};
        *fields[letter - 'A'] = v;
    }
    *out = value;
    return true;
}

StyleEngine::StyleEngine() = default;
StyleEngine::~StyleEngine() = default;

// The previous template is dropped first, so a failed load leaves the engine empty and not on the
// old template.
bool StyleEngine::Load(const std::string& path, std::string* error)
{
    Unload();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // tellg gives -1 on failure, so the sign is checked before the cast to unsigned. The size
    // limit comes before the buffer is allocated.
    if (length < 0 || static_cast<unsigned long long>(length) > kMaxFileSize) {
        *error = "file too large";
        return false;
    }
    in.seekg(0);
    std::string data(static_cast<size_t>(length), '\0');
    in.read(&data[0], length);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    // Either kind of slash ends the folder, and it stays on: "skins/a.kiq" gives "skins/". A bare
    // file name gives an empty folder.
    const size_t slash = path.find_last_of("/\\");
    return LoadFromText(data.data(), data.size(), slash == std::string::npos ? "" : path.substr(0, slash + 1),
                        error);
}

// The new model is held in a local until every slot value has passed, then moved into m_model.
// Both failure paths call Unload, so a template is either loaded completely or not at all.
bool StyleEngine::LoadFromText(const char* data, std::size_t size, const std::string& folder,
                               std::string* error)
{
    std::unique_ptr<TemplateModel> model(new TemplateModel);
    if (!ReadTemplate(data, size, model.get(), error)) {
        Unload();
        return false;
    }
    m_slots.clear();
    // Values go through the same check as the client's writes, so the file's text for a
    // text slot may carry a line spacing as well.
    for (const Slot& slot : model->slots) {
        m_slots.push_back(slot);
        Slot& added = m_slots.back();
        // A copy is needed because SetSlotValue writes into this same slot. Clearing the slot
        // first also makes a constraint without a height start from 0 and not from the unchecked
        // file text.
        const std::string value = added.value;
        added.value.clear();
        // Empty values skip the check, as the number, colour, constraint and fill type formats
        // would refuse them. Such a slot simply stays empty.
        if (!value.empty() && !SetSlotValue(m_slots.size() - 1, value)) {
            *error = "bad value of slot " + slot.name;
            m_slots.clear();
            Unload();
            return false;
        }
    }
    m_model = std::move(model);
    m_layouts.clear();
    m_folder = folder;
    m_state = 1;
    return true;
}

// The scratch buffers in m_scratch survive, so the next template can render with them.
void StyleEngine::Unload()
{
    m_model.reset();
    m_slots.clear();
    m_layouts.clear();
    m_state = 1;
}

// Needs a loaded model and an item below its text count. The reference is good only until the
// layouts are next cleared, which any SetSlotValue with a valid index does.
const TextLayout& StyleEngine::LaidOutText(std::size_t item) const
{
    const void* glyphs = vector::GetGlyphSource();
    // The glyph source is compared by address; a different one makes every kept layout stale, not
    // just the one asked for.
    if (glyphs != m_layoutGlyphs) {
        m_layouts.clear();
        m_layoutGlyphs = glyphs;
    }
    if (m_layouts.size() != m_model->texts.size())
        m_layouts.resize(m_model->texts.size());
    std::unique_ptr<TextLayout>& layout = m_layouts[item];
    if (!layout)
        layout.reset(new TextLayout(LayoutText(*this, m_model->texts[item])));
    return *layout;
}

int StyleEngine::FindSlot(const std::string& name) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (EqualNoCase(m_slots[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// Each format checks the value fully before touching the slot, and stores a normalised text where
// it has one: integers in plain decimal, colours as six lowercase digits, constraints as "width
// Height:height".
bool StyleEngine::SetSlotValue(std::size_t index, const std::string& value)
{
    if (index >= m_slots.size() || value.size() > TemplateModel::kMaxValueLength)
        return false;
    // LayoutText gets the whole engine and may read any slot, so all layouts go, not only that of
    // one text object. This also happens when the value is refused below, which costs no more than
    // a new layout.
    m_layouts.clear();
    Slot& slot = m_slots[index];
    switch (FormatOf(slot)) {
    case ValueFormat::kText: {
        // "lsvalue\r<line spacing>\r<text>" or the bare text.
        static const char kPrefix[] = "lsvalue\r";
        // sizeof counts the closing NUL, so the prefix length is sizeof - 1 = 8.
        // "lsvalue\r120\rHello" sets spacing 120 and text "Hello"; later returns inside the text
        // are kept.
        if (value.compare(0, sizeof kPrefix - 1, kPrefix) == 0) {
            const size_t end = value.find('\r', sizeof kPrefix - 1);
            if (end == std::string::npos)
                return false;
            long long spacing;
            if (!ParseInteger(value.substr(sizeof kPrefix - 1, end - (sizeof kPrefix - 1)), &spacing))
                return false;
            // The spacing is held between 10 and 1000 percent. A bare text leaves the earlier
            // spacing in place.
            slot.lineSpacing = static_cast<int>(std::max(10LL, std::min(1000LL, spacing)));
            slot.value = value.substr(end + 1);
        } else {
            slot.value = value;
        }
        return true;
    }
    case ValueFormat::kInteger: {
        // Read as 64 bits so that the full unsigned 32-bit range fits: 4294967295 is stored as -1.
        long long v;
        if (!ParseInteger(value, &v))
            return false;
        // The client writes some numbers as unsigned decimals of signed values.
        slot.value = std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
        return true;
    }
    case ValueFormat::kColour: {
        std::uint32_t rgb;
        if (!ParseHexColour(value, &rgb))
            return false;
        char text[8];
        std::snprintf(text, sizeof text, "%06x", static_cast<unsigned>(rgb));
        slot.value = text;
        return true;
    }
    case ValueFormat::kConstraint: {
        long width = 0, height = 0;
        // The old value only seeds the two numbers, so its result is ignored: an empty slot leaves
        // both at 0. With "1500 Height:750" stored, writing "3000" gives "3000 Height:750".
        ParseConstraint(slot.value, &width, &height);  // the height stays when none is given
        if (!ParseConstraint(value, &width, &height) || width < 0 || height < 0)
            return false;
        // The limit is in document units, like the values, so the largest page side is multiplied
        // by 750.
        const long limit = static_cast<long>(TemplateModel::kMaxPageSide) * kUnitsPerPixel;
        char text[64];
        std::snprintf(text, sizeof text, "%ld Height:%ld", std::min(width, limit), std::min(height, limit));
        slot.value = text;
        return true;
    }
    case ValueFormat::kFillType: {
        // Parsed only to check it; the slot keeps the text as written.
        FillTypeValue fill;
        if (!ParseFillType(value, &fill))
            return false;
        slot.value = value;
        return true;
    }
    case ValueFormat::kRaw:
        slot.value = value;
        return true;
    }
    return false;
}

// Later rules override earlier ones: the template's own size, then the text size with padding,
// then the minimum, then the constraint, and last the limits. A constraint may therefore make the
// page smaller than the template's minimum.
void StyleEngine::PageSize(double* width, double* height) const
{
    *width = *height = 0;
    if (!m_model)
        return;
    const TemplateModel& model = *m_model;
    double w = model.width, h = model.height;
    if (model.sizing == TemplateModel::Sizing::kText) {
        double textW = 0, textH = 0;
        bool any = false;
        for (std::size_t i = 0; i < model.texts.size(); ++i) {
            const TextLayout& layout = LaidOutText(i);
            if (layout.lines.empty())
                continue;
            any = true;
            textW = std::max(textW, layout.width);
            textH = std::max(textH, layout.height);
        }
        // Text objects do not add up; the widest and the tallest count. A text width of 80.3 with
        // padding 10 on each side gives ceil(100.3) = 101. If no text has lines, the template's
        // own size stands.
        if (any) {
            w = std::ceil(textW + model.padLeft + model.padRight);
            h = std::ceil(textH + 2 * model.padY);
        }
        w = std::max(w, model.minWidth);
        h = std::max(h, model.minHeight);
    }
    for (const Slot& slot : m_slots) {
        if (!IsConstraintSlot(slot))
            continue;
        long cw = 0, ch = 0;
        if (!ParseConstraint(slot.value, &cw, &ch))
            continue;
        // 0 means no constraint on that axis. A width of 75000 units is 100 pixels.
        if (cw > 0 && ConstraintAllows(slot, 'x'))
            w = static_cast<double>(cw) / kUnitsPerPixel;
        if (ch > 0 && ConstraintAllows(slot, 'y'))
            h = static_cast<double>(ch) / kUnitsPerPixel;
        // Only the first constraint slot with a readable value counts; those with an empty or
        // unreadable one were passed over above.
        break;
    }
    const double maxSide = TemplateModel::kMaxPageSide;
    *width = std::min(maxSide, std::max(1.0, std::round(w)));
    *height = std::min(maxSide, std::max(1.0, std::round(h)));
}

int StyleEngine::StateCount() const
{
    return m_model ? static_cast<int>(m_model->states.size()) : 0;
}

// A refused number leaves the current state as it was, which keeps m_state a valid position for
// StateTime.
bool StyleEngine::SelectState(int state)
{
    if (!m_model || state < 1 || state > StateCount())
        return false;
    m_state = state;
    return true;
}

int StyleEngine::StateTime() const
{
    if (!m_model)
        return 0;
    // States count from 1, the vector from 0.
    return m_model->states[static_cast<size_t>(m_state - 1)].time;
}

int StyleEngine::FindObject(const std::string& name) const
{
    if (!m_model || name.empty())
        return 0;
    // The first shape with the name wins. The id is its index plus 1, which leaves 0 free for not
    // found; GetObjectBounds takes the 1 off again.
    for (size_t i = 0; i < m_model->shapes.size(); ++i)
        if (EqualNoCase(m_model->shapes[i].id, name))
            return static_cast<int>(i) + 1;
    return 0;
}

bool StyleEngine::GetObjectBounds(int id, UnitRect* bounds) const
{
    if (!m_model || id < 1 || static_cast<size_t>(id) > m_model->shapes.size())
        return false;
    double w, h;
    // The box is measured on the page at its own size, not at that of a render, then turned into
    // document units: 12.5 pixels become 9375.
    PageSize(&w, &h);
    const Box box = ShapeBounds(*this, m_model->shapes[static_cast<size_t>(id - 1)], w, h);
    bounds->left = static_cast<std::int32_t>(std::lround(box.left * kUnitsPerPixel));
    bounds->top = static_cast<std::int32_t>(std::lround(box.top * kUnitsPerPixel));
    bounds->right = static_cast<std::int32_t>(std::lround(box.right * kUnitsPerPixel));
    bounds->bottom = static_cast<std::int32_t>(std::lround(box.bottom * kUnitsPerPixel));
    return true;
}

bool StyleEngine::Render(int width, int height, const UnitRect* clip, std::uint32_t* pixels) const
{
    if (!m_model || !pixels || width <= 0 || height <= 0 || width > kMaxRenderSide ||
        height > kMaxRenderSide)
        return false;
    // A clip must have a positive width and height; a null clip is accepted and passed on.
    if (clip && (clip->right <= clip->left || clip->bottom <= clip->top))
        return false;
    // Made at the first render and reused by later ones. Since this const method changes it, two
    // threads must not render with one engine at the same time.
    if (!m_scratch)
        m_scratch.reset(new DrawScratch);
    DrawTemplate(*this, *m_model, m_folder, m_state, width, height, clip, pixels, *m_scratch);
    return true;
}

}  // namespace stylekit
