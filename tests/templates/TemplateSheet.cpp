/*
 * Draws style templates through stylekit::StyleEngine into top-down RGB pictures, assembles those
 * into a contact sheet and writes it as a PNG. RenderTemplate is the common path: load a file,
 * select a state, put in the text, size the page, render, then flatten the result onto a page
 * colour. RenderBar builds on it to give the buttons and caps of a bar one common thickness, and
 * ThroughGif sends a finished picture through the GIF exporter and back. ContactSheet walks the
 * library folders, collects failures in a list instead of stopping, and hands captioned pictures
 * to Flow, which fixes positions at once but paints only in Finish. The engine, the exporter and
 * the decoder work with rows bottom up while a Picture is top down, so each crossing between them
 * flips the rows.
 */
#include "tests/templates/TemplateSheet.h"

#include "bitmap/GifImageExporter.h"
#include "bitmap/TessroContextConversion.h"
#include "components/imgrex/ImageDecoder.h"
#include "components/stylekit/StyleEngine.h"
#include "raster/Tessro.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace templatesheet {

// The order is relied on: button 0 of a Bar is its off state. Each word serves both as the file
// name suffix and as the text RenderBar puts on that button.
const char* const kBarStates[4] = {"off", "over", "on", "clicked"};

namespace {

namespace fs = std::filesystem;

const std::uint32_t kSheetColour = 0xFFFFFF;
const std::uint32_t kLabelColour = 0x404040;
const int kSheetWidth = 1100;
// Also the margin at the sheet's edges, so a line may reach x = 1090.
const int kGap = 10;

// The top byte counts transparency, not opacity: 0xFF lets the page through whole and 0 hides it.
// With t = 128, a channel of 100 over a page channel of 255 gives 100 + (255 * 128 + 127) / 255 =
// 228. The result's top byte is 0.
std::uint32_t Composite(std::uint32_t word, std::uint32_t page)
{
    // Premultiplied colour plus the page through the transparency byte.
    const unsigned t = word >> 24;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned c = (word >> shift) & 0xFF;
        const unsigned p = (page >> shift) & 0xFF;
        // The clamp keeps a sum above 255 from carrying into the neighbouring channel.
        out |= std::min(255u, c + (p * t + 127) / 255) << shift;
    }
    return out;
}

Picture Blank(int width, int height, std::uint32_t colour)
{
    Picture p;
    p.width = std::max(0, width);
    p.height = std::max(0, height);
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, colour);
    return p;
}

// Overwrites without blending, and clips whatever falls outside the target; Flow depends on this
// for pictures wider than the sheet.
void Paste(Picture& target, const Picture& source, int x, int y)
{
    for (int row = 0; row < source.height; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= target.height)
            continue;
        for (int col = 0; col < source.width; ++col) {
            const int tx = x + col;
            if (tx >= 0 && tx < target.width)
                target.pixels[static_cast<size_t>(ty) * target.width + tx] = source.At(col, row);
        }
    }
}

// A line of text for the sheet's captions, drawn by the engine itself.
Picture Label(const std::string& text, int size = 11)
{
    // The text ends up inside a double-quoted XML attribute, so these three characters would break
    // the markup.
    std::string escaped;
    for (char c : text) {
        if (c == '&') escaped += "&amp;";
        else if (c == '<') escaped += "&lt;";
        else if (c == '"') escaped += "&quot;";
        else escaped += c;
    }
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06x", kLabelColour);
    // The page is sized by its text, so the picture comes out just large enough for the caption.
    // TEXTSIZE is given in thousandths: size 11 becomes 11000.
    const std::string xml =
        std::string("<template version=\"1\"><page sizing=\"text\" width=\"4\" height=\"4\" pad-x=\"1\" pad-y=\"1\" "
                    "min-width=\"4\" min-height=\"4\"/><slots>"
                    "<slot name=\"Text1\" type=\"9\" tag=\"#1\" key=\"TEXTSTRING\" value=\"") +
        escaped +
        "\"/><slot name=\"Font1\" type=\"6\" tag=\"#1\" key=\"TEXTFONT\" value=\"Liberation Sans\"/>"
        "<slot name=\"TextSize1\" type=\"4\" tag=\"TextSize#1\" key=\"TEXTSIZE\" value=\"" +
        std::to_string(size * 1000) + "\"/></slots><draw><text n=\"1\" colour=\"" + colour +
        "\"/></draw></template>";
    stylekit::StyleEngine engine;
    std::string error;
    Picture out;
    // A caption that cannot be loaded becomes an empty picture, and the sheet is still made.
    if (!engine.LoadFromText(xml.data(), xml.size(), ".", &error))
        return out;
    double w = 0, h = 0;
    engine.PageSize(&w, &h);
    const int width = static_cast<int>(std::lround(w)), height = static_cast<int>(std::lround(h));
    // Starts fully transparent, so pixels the engine leaves alone take the page colour in
    // Composite.
    std::vector<std::uint32_t> buffer(static_cast<size_t>(width) * height, 0xFF000000u);
    engine.Render(width, height, nullptr, buffer.data());
    out = Blank(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.pixels[static_cast<size_t>(y) * width + x] =
                Composite(buffer[static_cast<size_t>(height - 1 - y) * width + x], kSheetColour);
    return out;
}

// Pictures laid out left to right, wrapping at the sheet's width.
class Flow {
public:
    void Add(const Picture& picture)
    {
        // The first test keeps a picture wider than the sheet from wrapping on an empty line.
        // Example: after a picture 600 wide x_ is 620, and one 500 wide would end at 1120, past
        // 1090, so it starts a new line.
        if (x_ > kGap && x_ + picture.width > kSheetWidth - kGap)
            NewLine();
        // The picture is copied and painted later, because the sheet's height is known only once
        // everything has been placed.
        items_.push_back({picture, x_, y_});
        x_ += picture.width + kGap;
        rowHeight_ = std::max(rowHeight_, picture.height);
    }
    void NewLine()
    {
        // Nothing has been placed on this line yet, so repeated calls do not pile up empty gaps.
        if (x_ == kGap)
            return;
        y_ += rowHeight_ + kGap;
        x_ = kGap;
        rowHeight_ = 0;
    }
    Picture Finish()
    {
        NewLine();
        Picture sheet = Blank(kSheetWidth, y_ + kGap, kSheetColour);
        for (const Item& item : items_)
            Paste(sheet, item.picture, item.x, item.y);
        return sheet;
    }

private:
    struct Item {
        Picture picture;
        int x, y;
    };
    std::vector<Item> items_;
    int x_ = kGap, y_ = kGap, rowHeight_ = 0;
};

// A caption over a picture, as one picture.
Picture Captioned(const std::string& caption, const Picture& picture)
{
    const Picture label = Label(caption);
    // The 2 is the space between caption and picture; the narrower of the two is filled up with
    // the sheet colour.
    Picture out = Blank(std::max(label.width, picture.width), label.height + 2 + picture.height, kSheetColour);
    Paste(out, label, 0, 0);
    Paste(out, picture, 0, label.height + 2);
    return out;
}

// Pictures side by side (or stacked), a few pixels apart.
Picture Row(const std::vector<Picture>& pictures, bool stacked = false, int gap = 4)
{
    int w = 0, h = 0;
    for (const Picture& p : pictures) {
        if (stacked) {
            w = std::max(w, p.width);
            h += p.height + gap;
        } else {
            h = std::max(h, p.height);
            w += p.width + gap;
        }
    }
    // The loop added a gap after the last picture too, which is taken off here. Widths 30 and 50
    // with gap 4 sum to 88 and give 84, the second picture starting at 34. With no pictures the
    // difference is negative, hence the limit at 0.
    Picture out = Blank(std::max(0, stacked ? w : w - gap), std::max(0, stacked ? h - gap : h), kSheetColour);
    int at = 0;
    for (const Picture& p : pictures) {
        Paste(out, p, stacked ? 0 : at, stacked ? at : 0);
        at += (stacked ? p.height : p.width) + gap;
    }
    return out;
}

// A bar's pictures joined without gaps, as the program draws it.
Picture Joined(const Bar& bar)
{
    std::vector<Picture> parts;
    // A width of 0 marks a cap the bar does not have.
    if (bar.caps[0].width)
        parts.push_back(bar.caps[0]);
    for (const Picture& button : bar.buttons)
        parts.push_back(button);
    if (bar.caps[1].width)
        parts.push_back(bar.caps[1]);
    return Row(parts, bar.vertical, 0);
}

// Writes the error only on failure, with the path in front, so the message can go straight into a
// list of problems.
bool LoadEngine(const std::string& path, stylekit::StyleEngine& engine, std::string* error)
{
    std::string why;
    if (engine.Load(path, &why))
        return true;
    *error = path + ": " + why;
    return false;
}

// Rounds to whole pixels and never gives less than 1, so a buffer of this size is not empty.
void PageSizeOf(const stylekit::StyleEngine& engine, int* width, int* height)
{
    double w = 0, h = 0;
    engine.PageSize(&w, &h);
    *width = std::max(1, static_cast<int>(std::lround(w)));
    *height = std::max(1, static_cast<int>(std::lround(h)));
}

}  // namespace

// Pass null as text to keep the template's own text, and a width or height of 0 or less to keep
// the page's own size. LibraryChecksums finds the number of states by raising the state until this
// returns false, so an unknown state has to fail.
bool RenderTemplate(const std::string& path, int state, const char* text, std::uint32_t page, Picture* out,
                    std::string* error, int width, int height)
{
    stylekit::StyleEngine engine;
    if (!LoadEngine(path, engine, error))
        return false;
    // State 1 is drawn as loaded, without a selection.
    if (state > 1 && !engine.SelectState(state)) {
        *error = path + ": no state " + std::to_string(state);
        return false;
    }
    const int textSlot = engine.FindSlot("Text1");
    if (text && textSlot >= 0)
        engine.SetSlotValue(static_cast<size_t>(textSlot), text);
    // Read after the text is set, since a page sized by its text changes with it.
    int w = 0, h = 0;
    PageSizeOf(engine, &w, &h);
    if (width > 0)
        w = width;
    if (height > 0)
        h = height;
    std::vector<std::uint32_t> buffer(static_cast<size_t>(w) * h, 0xFF000000u);
    if (!engine.Render(w, h, nullptr, buffer.data())) {
        *error = path + ": does not render";
        return false;
    }
    bool drawn = false;
    *out = Blank(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t word = buffer[static_cast<size_t>(h - 1 - y) * w + x];
            // One pixel that is not fully transparent is enough. The test uses the transparency
            // byte because a composited pixel in the page's own colour would look like nothing
            // drawn.
            drawn |= (word >> 24) != 0xFF;
            out->pixels[static_cast<size_t>(y) * w + x] = Composite(word, page);
        }
    if (!drawn) {
        *error = path + ": draws nothing";
        return false;
    }
    return true;
}

bool BarFamilyIsVertical(const std::string& family) { return family.find("_vnavbar") != std::string::npos; }

// Expects a fresh Bar: a cap without a file is left as it was passed in. The family is a path
// without state suffix or extension, as BarFamilies returns it.
bool RenderBar(const std::string& family, std::uint32_t page, Bar* bar, std::string* error)
{
    bar->vertical = BarFamilyIsVertical(family);
    // Sized by its text first; then every button of the bar takes the largest size across it.
    int across = 0;
    // First pass, measuring only: the thickness is the width in a vertical bar and the height in a
    // horizontal one. Heights of 28, 28, 30 and 28 make all four buttons 30 high.
    for (int s = 0; s < 4; ++s) {
        stylekit::StyleEngine engine;
        if (!LoadEngine(family + "_" + kBarStates[s] + ".kiq", engine, error))
            return false;
        const int textSlot = engine.FindSlot("Text1");
        if (textSlot >= 0)
            engine.SetSlotValue(static_cast<size_t>(textSlot), kBarStates[s]);
        int w = 0, h = 0;
        PageSizeOf(engine, &w, &h);
        across = std::max(across, bar->vertical ? w : h);
    }
    for (int s = 0; s < 4; ++s) {
        const std::string path = family + "_" + kBarStates[s] + ".kiq";
        stylekit::StyleEngine engine;
        LoadEngine(path, engine, error);
        const int textSlot = engine.FindSlot("Text1");
        if (textSlot >= 0)
            engine.SetSlotValue(static_cast<size_t>(textSlot), kBarStates[s]);
        // Along the bar each button keeps the length its own text asks for; only the size across
        // is shared.
        int w = 0, h = 0;
        PageSizeOf(engine, &w, &h);
        if (!RenderTemplate(path, 1, kBarStates[s], page, &bar->buttons[s], error, bar->vertical ? across : w,
                            bar->vertical ? h : across))
            return false;
    }
    // The first index is the bar's direction (false is horizontal), the second the end: 0 comes
    // before the buttons, 1 after them.
    const char* const capNames[2][2] = {{"left", "right"}, {"top", "bottom"}};
    for (int c = 0; c < 2; ++c) {
        const std::string path = family + "_" + capNames[bar->vertical][c] + ".kiq";
        // Caps are optional, so a missing file is not an error.
        if (!fs::exists(path))
            continue;
        stylekit::StyleEngine engine;
        if (!LoadEngine(path, engine, error))
            return false;
        int w = 0, h = 0;
        PageSizeOf(engine, &w, &h);
        // Caps take no part in the measuring but are drawn at the buttons' thickness, so that they
        // join without a step.
        if (!RenderTemplate(path, 1, nullptr, page, &bar->caps[c], error, bar->vertical ? across : w,
                            bar->vertical ? h : across))
            return false;
    }
    return true;
}

// Returns an empty picture and sets the error if writing or reading back fails. The picture must
// already be flattened, as only its colours are kept on return.
Picture ThroughGif(const Picture& picture, std::string* error)
{
    // Created at the first call and kept for later ones. The conversion uses the context of the
    // first object, so it has to be declared second and is destroyed first.
    static CTessro tessro(CTessro::kAppStackAllowance);
    static TessroContextConversion conversion(tessro.GetContext());
    std::vector<std::uint32_t> bottomUp(picture.pixels.size());
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.pixels[static_cast<size_t>(y) * picture.width], picture.width,
                    &bottomUp[static_cast<size_t>(picture.height - 1 - y) * picture.width]);
    const std::string path = (fs::temp_directory_path() / "bw-template-sheet.gif").string();
    {
        // The inner block ends the exporter's life before the file is read back.
        GifImageExporter writer;
        writer.SetTessroContext(&conversion);
        // The program's defaults for a new graphic: 4 bits, 16 colours, error diffusion.
        writer.SetBitDepth(4);
        writer.SetPaletteSize(16);
        writer.SetDitherMode(2);
        BITMAP image{0, picture.width, picture.height, picture.width * 4, 1, 32, bottomUp.data()};
        // Zero means success, and the chain stops at the first step that fails.
        if (writer.Open(path.c_str()) != 0 || writer.WriteImage(&image) != 0 || writer.Close() != 0) {
            *error = "cannot write " + path;
            return Picture();
        }
    }
    std::vector<std::uint8_t> bytes;
    imgrex::ImageInfo info;
    std::vector<std::uint32_t> decoded;
    if (!imgrex::ReadFileBytes(path, bytes) || imgrex::Decode(bytes.data(), bytes.size(), info, decoded) != imgrex::Result::kOk) {
        *error = "cannot read back " + path;
        return Picture();
    }
    fs::remove(path);
    Picture out = Blank(info.width, info.height, 0);
    for (int y = 0; y < info.height; ++y)
        for (int x = 0; x < info.width; ++x)
            out.pixels[static_cast<size_t>(y) * info.width + x] =
                decoded[static_cast<size_t>(info.height - 1 - y) * info.width + x] & 0xFFFFFF;
    // The rows have been flipped back and the top byte cleared, so this picture can be pasted
    // beside the drawn one.
    return out;
}

std::vector<std::string> BarFamilies(const std::string& root)
{
    std::vector<std::string> families;
    for (const auto& entry : fs::directory_iterator(fs::path(root) / "NavBars")) {
        const std::string name = entry.path().filename().string();
        // The suffix is 8 characters long and must end the name: in "x_off.kiq" it is found at 1,
        // and 1 + 8 is the name's length of 9. The off button thus stands for its whole family.
        const size_t off = name.rfind("_off.kiq");
        if (off != std::string::npos && off + 8 == name.size())
            families.push_back((entry.path().parent_path() / name.substr(0, off)).string());
    }
    // Directory iteration has no fixed order; sorting keeps the order the same from run to run.
    std::sort(families.begin(), families.end());
    return families;
}

// Appends to the problems and carries on, so one bad template does not cost the rest of the sheet.
// The problems pointer must not be null.
Picture ContactSheet(const std::string& root, std::vector<std::string>* problems)
{
    Flow flow;
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory())
            folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    const std::uint32_t pages[2] = {0xFFFFFF, 0x1E2430};
    for (const fs::path& folder : folders) {
        flow.NewLine();
        flow.Add(Label(folder.filename().string(), 15));
        flow.NewLine();
        // These files are shown as assembled bars instead of one by one.
        if (folder.filename() == "NavBars") {
            for (const std::string& family : BarFamilies(root)) {
                std::vector<Picture> shown;  // one line per page colour: drawn, then as a GIF
                for (std::uint32_t page : pages) {
                    Bar bar;
                    std::string error;
                    if (!RenderBar(family, page, &bar, &error)) {
                        problems->push_back(error);
                        // The other page colour is still tried, so a family that cannot be loaded
                        // is listed twice and its caption stands over an empty picture.
                        continue;
                    }
                    const Picture joined = Joined(bar);
                    shown.push_back(Row({joined, ThroughGif(joined, &error)}, false, 12));
                }
                // Horizontal bars put the light page above the dark one; vertical bars, being
                // tall, put them side by side.
                flow.Add(Captioned(fs::path(family).filename().string() + "  (drawn, GIF; light and dark page)",
                                   Row(shown, !BarFamilyIsVertical(family), 6)));
            }
            continue;
        }
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".kiq")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            stylekit::StyleEngine engine;
            std::string error;
            if (!LoadEngine(file.string(), engine, &error)) {
                problems->push_back(error);
                continue;
            }
            std::vector<Picture> drawn, exported;
            // States count from 1, as RenderTemplate expects. One that fails is listed and left
            // out while the others are still shown.
            for (int state = 1; state <= engine.StateCount(); ++state) {
                Picture picture;
                if (!RenderTemplate(file.string(), state, nullptr, pages[0], &picture, &error)) {
                    problems->push_back(error);
                    continue;
                }
                drawn.push_back(picture);
                exported.push_back(ThroughGif(picture, &error));
            }
            if (drawn.empty())
                continue;
            // Wide pictures (banners, backgrounds) shown at half size would hide their faults:
            // they keep their size and take a line of their own.
            flow.Add(Captioned(file.stem().string(), Row({Row(drawn), Row(exported)}, true)));
        }
    }
    return flow.Finish();
}

bool WritePng(const Picture& picture, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built before setjmp, so that a jump back from a libpng error does not pass over its
    // construction.
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    bool ok = png && info;
    // libpng reports errors by jumping back here with a nonzero value, which leads to the else
    // branch.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const std::uint32_t p = picture.At(x, y);
                // PNG wants red first, and red is the high byte of the 0xRRGGBB word.
                row[x * 3] = (p >> 16) & 0xFF;
                row[x * 3 + 1] = (p >> 8) & 0xFF;
                row[x * 3 + 2] = p & 0xFF;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    // The file is closed first, whatever ok says, and the result counts because buffered data may
    // fail to reach the disk only now.
    return std::fclose(file) == 0 && ok;
}

}  // namespace templatesheet
