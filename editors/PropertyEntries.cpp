/*
 * Turns the lines of an open style file into menu entries for one panel class. ReadPropertyEntries
 * picks the reader by class name, and each reader walks the file with ReadLine and SplitLine,
 * picks out the keys it knows and appends to a shared PropertyEntryList. The readers start at the
 * file's current position; the text reader alone makes two passes, since a point size needs values
 * that may stand further down. The file stays open for the caller to close.
 */
#include "editors/PropertyEntries.h"

#include "util/AppUtilServices.h"
#include "document/Options.h"
#include "editors/EditorsResource.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Each key of a panel kind is listed at most this often.
const int kMaxEntriesPerKey = 3;
// A text longer than this is shown cut.
const int kLongText = 12;
// With the three dots a cut text is 12 characters long: one of 13 shows its first 9 and "...".
const int kCutText = 9;
// Nudges are stored in 1/750 pixel.
const int kNudgeScale = 750;
// Colour and texture entries stand for properties 0, 1, 2...: at most three textures.
const int kTextureSlots = 3;

bool IsOneOf(const CString& name, const char* first, const char* second)
{
    return name == first || name == second;
}

// One line of the file without its line end; false at the end of the file.
bool ReadLine(FILE* file, CString& line)
{
    line.Empty();
    char buffer[512];
    bool any = false;
    // fgets delivers at most 511 characters at a time, so a longer line is joined from several
    // reads until its line end or the end of the file.
    while (std::fgets(buffer, sizeof buffer, file)) {
        any = true;
        line += buffer;
        if (!line.IsEmpty() && line[line.GetLength() - 1] == '\n')
            break;
    }
    line.TrimRight("\r\n");
    return any;
}

// Splits "key : value": the key is everything before the first ':' (with its trailing blank),
// the rest follows the ':'. False for a line without one.
bool SplitLine(const CString& line, CString& key, CString& rest)
{
    const int colon = line.Find(':');
    if (colon < 0)
        return false;
    key = line.Left(colon);
    rest = line.Mid(colon + 1);
    return true;
}

// The value is laid out as a COLORREF, red in the lowest byte: 255 reads "(255, 0, 0)" and 65280
// reads "(0, 255, 0)".
CString ColourText(const CString& question, long value)
{
    CString text;
    text.Format("%s (%d, %d, %d)", (const char*)question, (int)(value & 0xFF), (int)((value >> 8) & 0xFF),
                (int)((value >> 16) & 0xFF));
    return text;
}

CString Labelled(UINT label, const char* fallback, const CString& value)
{
    return LoadAppString(label, fallback) + " (" + value + ")";
}

// The name of a texture file: between the last '\' and the last '.'.
CString TextureName(const CString& path)
{
    // Without a backslash ReverseFind answers -1 and Mid(0) keeps the whole name.
    const int slash = path.ReverseFind('\\');
    CString name = path.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}

// Lists one entry per question and value pair in file order, then the shadow colour, if it
// applies, as the last one.
void AddColourEntries(FILE* file, const PropertyContext& context, PropertyEntryList& list)
{
    CString line, key, rest, question, value, shadow;
    bool haveQuestion = false, haveValue = false;
    long shadowOn = 0;
    while (ReadLine(file, line)) {
        if (!SplitLine(line, key, rest))
            continue;
        rest.TrimLeft();
        // Keys are compared with the blank that stands before the colon: "ColProp-Value : 255"
        // splits into "ColProp-Value " and " 255".
        if (key == "ColProp-Question ") {
            question = rest;
            haveQuestion = true;
        } else if (key == "ColProp-Value ") {
            value = rest;
            haveValue = true;
        } else if (key == "ShadowColour ") {
            shadow = rest;
        } else if (key == "ShadowOn ") {
            shadowOn = std::atol(rest);
        }
        // The two halves may come in either order. Both flags are cleared after a pair, so a value
        // cannot be used again for the next question.
        if (haveQuestion && haveValue) {
            list.entries.push_back(PropertyEntry{ColourText(question, std::atol(value)), kPropertyColour});
            haveQuestion = haveValue = false;
        }
    }
    // Decided after the loop because the switch and the colour of the shadow may come in either
    // order.
    if (shadowOn != 0 && !shadow.IsEmpty() && !context.photo)
        list.entries.push_back(
            PropertyEntry{ColourText(LoadAppString(IDS_PROP_SHADOW, "Shadow"), std::atol(shadow)), kPropertyShadowColour});
}

// Questions and file names are collected separately and matched by their order in the file: the
// second name belongs to the second question.
void AddTextureEntries(FILE* file, PropertyEntryList& list)
{
    CString questions[kTextureSlots], names[kTextureSlots];
    int questionCount = 0, nameCount = 0;
    CString line, key, rest;
    while (ReadLine(file, line)) {
        if (!SplitLine(line, key, rest))
            continue;
        rest.TrimLeft();
        rest.TrimRight();
        if (key == "TextureProp-Question " && questionCount < kTextureSlots)
            questions[questionCount++] = rest;
        else if (key == "TextureProp-FileName " && nameCount < kTextureSlots)
            names[nameCount++] = rest;
    }
    bool any = false;
    for (int i = 0; i < kTextureSlots; ++i) {
        // An empty name still takes its slot, so the kind keeps the number of the texture: with
        // the first one empty, the second is listed as kPropertyTexture2.
        if (names[i].IsEmpty())
            continue;
        list.entries.push_back(
            PropertyEntry{questions[i] + " (" + TextureName(names[i]) + ")", kPropertyTexture1 + i});
        any = true;
    }
    if (!any) {
        list.entries.push_back(
            PropertyEntry{LoadAppString(IDS_PROP_NO_TEXTURES, "No Textures Available"), kPropertyNone});
        list.greyed = true;
    }
}

// Values are shown as the file spells them, without conversion or a limit on repeats.
void AddSizeEntries(FILE* file, PropertyEntryList& list)
{
    CString line, key, rest;
    while (ReadLine(file, line)) {
        if (!SplitLine(line, key, rest))
            continue;
        rest.TrimLeft();
        if (key == "PixelWidth ")
            list.entries.push_back(PropertyEntry{Labelled(IDS_PROP_WIDTH, "Width", rest), kPropertyWidth});
        else if (key == "PixelHeight ")
            list.entries.push_back(PropertyEntry{Labelled(IDS_PROP_HEIGHT, "Height", rest), kPropertyHeight});
    }
}

// The first pass stops once type and scale are known or the file ends; the second lists the
// values, with the first three keys for the plain text panel and all seven for the advanced one.
void AddTextEntries(FILE* file, bool advanced, const PropertyContext& context, PropertyEntryList& list)
{
    CString line, key, rest;
    // The point size depends on the graphic type and scale the style stores.
    int graphicType = 0;
    double scale = 1.0;
    bool typeSeen = false, scaleSeen = false;
    while (!(typeSeen && scaleSeen) && ReadLine(file, line)) {
        if (!SplitLine(line, key, rest))
            continue;
        if (key == "GraphicType ") {
            graphicType = std::atoi(rest);
            typeSeen = true;
        } else if (key == "Scale ") {
            scale = std::atof(rest);
            scaleSeen = true;
        }
    }
    // Without going back, the keys that stand before the graphic type and the scale would be lost.
    std::rewind(file);

    struct Listed {
        const char* key;
        int kind;
        int count;
    } listed[] = {{"Font ", kPropertyFont, 0},
                  {"Text ", kPropertyText, 0},
                  {"FontSizeOriginal ", kPropertyPointSize, 0},
                  {"LetterSpace ", kPropertyLetterSpace, 0},
                  {"TextAspectRatio ", kPropertyAspect, 0},
                  {"TextNudgeX ", kPropertyNudgeX, 0},
                  {"TextNudgeY ", kPropertyNudgeY, 0}};
    // Counts from the top of the table, so the order of its rows decides what the plain panel
    // lists.
    const int listedKeys = advanced ? 7 : 3;
    while (ReadLine(file, line)) {
        if (!SplitLine(line, key, rest))
            continue;
        // The value follows ": ".
        if (!rest.IsEmpty() && rest[0] == ' ')
            rest = rest.Mid(1);
        // One blank at most has been removed, so a text that itself begins with blanks keeps them.
        Listed* entry = nullptr;
        for (int i = 0; i < listedKeys && !entry; ++i)
            if (key == listed[i].key)
                entry = &listed[i];
        if (!entry || entry->count >= kMaxEntriesPerKey)
            continue;
        CString text;
        switch (entry->kind) {
        case kPropertyFont:
            text = Labelled(IDS_PROP_FONT, "Font", rest);
            break;
        case kPropertyText:
            // This continue goes on to the next line of the file, past the counting and the
            // push_back below.
            if (context.navBarMode)
                continue;
            text = Labelled(IDS_PROP_TEXT, "Text", rest.GetLength() > kLongText ? rest.Left(kCutText) + "..." : rest);
            break;
        case kPropertyPointSize: {
            double points;
            // A 3D heading takes its size from the scale alone: scale 0.5 gives 24.00. Otherwise
            // the stored size is in thousandths: 24000 at scale 1.5 gives 36.00, and a missing or
            // zero scale counts as 1.
            if (graphicType == kGraphic3DHeading && typeSeen && scaleSeen)
                points = scale * 48;
            else
                points = std::atoi(rest) * (scaleSeen && scale != 0 ? scale : 1.0) * 0.001;
            text.Format("%s (%4.2lf)", (const char*)LoadAppString(IDS_PROP_POINT_SIZE, "Size in points"), points);
            break;
        }
        case kPropertyLetterSpace:
            text = Labelled(IDS_PROP_LETTER_SPACE, "Letter space", rest);
            break;
        case kPropertyAspect:
            text = Labelled(IDS_PROP_ASPECT, "Aspect", rest);
            break;
        default: {
            CString nudge;
            // Whole division drops the fraction towards zero: 1500 gives 2, while 700 and -700
            // both give 0.
            nudge.Format("%d", std::atoi(rest) / kNudgeScale);
            text = entry->kind == kPropertyNudgeX ? Labelled(IDS_PROP_NUDGE_X, "Horizontal position", nudge)
                                                  : Labelled(IDS_PROP_NUDGE_Y, "Vertical position", nudge);
            break;
        }
        }
        ++entry->count;
        list.entries.push_back(PropertyEntry{text, entry->kind});
    }
    if (!context.textCapable)
        list.greyed = true;
}

}  // namespace

PropertyEntryList ReadPropertyEntries(std::FILE* file, const CString& panelClass, const PropertyContext& context)
{
    PropertyEntryList list;
    if (IsOneOf(panelClass, "CSCEditor", "CHSVColourDlg"))
        AddColourEntries(file, context, list);
    else if (panelClass == "CTextureDlg")
        AddTextureEntries(file, list);
    else if (IsOneOf(panelClass, "CSizeDlg", "CTemplateSizeDlg"))
        AddSizeEntries(file, list);
    else if (IsOneOf(panelClass, "CTextDlg", "CTextDlgAdvanced"))
        AddTextEntries(file, panelClass == "CTextDlgAdvanced", context, list);
    return list;
}
