// The template engine's share of a user's work: the library's navigation bars rendered and
// exported as the program does for a bar of five buttons (every button in its four states,
// off, over, on and clicked, each a template of its own, and the two caps), each image written
// as a 256-colour GIF with error diffusion; and one library button rendered at 73 x 30 and at
// 584 x 240, the sizes of a small button and of a large preview. Processor time, medians of
// interleaved rounds with the fastest and slowest; the checksum of every picture is printed
// once, so two runs can be seen to draw the same.
//
// Then two bars saved as the program saves them, one of few colours (flat tabs) and one of many
// (glossy buttons): 10 buttons in 4 states, each picture rendered at
// the record's size through the steps of the program's render (the preview's buffer, the
// template, the composition for the writers), composed again over the background as the bar's
// export does and written through SaveGif, which reads the export options from the record and
// writes the file (palette, error diffusion, the background as a fixed colour, a temporary
// file), all in one ReplacementBatch whose commit
// flushes the 40 temporaries to the disk and puts them in place, as the program's bar save
// does. Printed: rendering alone, rendering and saving, and the ratio of the two, in the
// process's processor time (the flush runs on helper threads) and in wall-clock time (which
// includes the waits for the disk); beside them, each timed in turns with a render of its own,
// the floor (the same files' bytes saved by the save's system calls alone, on the save's
// threads) and the conversion
// (the pictures composed and coded as the save does, into memory): what the save costs above
// these two is the file layer's.
//
// Text is drawn: the host's glyph source (FreeType, faces found by fontconfig) is installed,
// as the program installs its own; without FreeType the bench says that it draws no text.
#include "bitmap/Bitmap32.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/ExportBitmap.h"
#include "bitmap/ExportRecord.h"
#include "bitmap/GifImageExporter.h"
#include "bitmap/SaveGif.h"
#include "bitmap/TessroContextConversion.h"
#include "components/stylekit/StyleEngine.h"
#include "components/vector/VectorDocument.h"
#ifdef BW_HAVE_FREETYPE
#include "components/vector/FreeTypeGlyphSource.h"
#endif
#include "raster/Tessro.h"
#include "util/ReplacementBatch.h"

#include "BareSave.h"
#include "BenchTiming.h"

#include <algorithm>
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kTexts[] = {"Home", "Products", "Services", "About us", "Contact"};
const char* const kStates[] = {"off", "over", "on", "clicked"};

struct Template {
    std::unique_ptr<stylekit::StyleEngine> engine;
    int text = -1;  // the Text1 slot, when there is one
};

Template Load(const std::string& path) {
    Template t;
    t.engine.reset(new stylekit::StyleEngine);
    std::string error;
    if (!t.engine->Load(path, &error)) {
        std::printf("cannot load %s: %s\n", path.c_str(), error.c_str());
        std::exit(1);
    }
    t.text = t.engine->FindSlot("Text1");
    return t;
}

// Renders the template at its page size; pixels bottom-up, as the writers take them.
void Render(const Template& t, std::vector<std::uint32_t>& pixels, int* width, int* height) {
    double w = 0, h = 0;
    t.engine->PageSize(&w, &h);
    *width = std::max(1, static_cast<int>(std::lround(w)));
    *height = std::max(1, static_cast<int>(std::lround(h)));
    pixels.assign(static_cast<size_t>(*width) * *height, 0xFF000000u);
    t.engine->Render(*width, *height, nullptr, pixels.data());
}

struct Bar {
    std::string name;
    std::vector<Template> states;  // off, over, on, clicked
    std::vector<Template> caps;
};

std::uint32_t Checksum(const std::vector<std::uint32_t>& pixels) {
    std::uint32_t sum = 2166136261u;
    for (std::uint32_t p : pixels) sum = (sum ^ p) * 16777619u;
    return sum;
}

// The export options of a user's GIF bar: 8 bits, 256 colours, error diffusion, opaque on
// white, the button's own size.
struct BarRecord : ExportRecord {
    int width = 0, height = 0;
    int GetExportType() const override { return kExportGif; }
    int GetExportBpp() const override { return 8; }
    int GetExportDither() const override { return 2; }
    int GetExportPalette() const override { return 1; }
    int GetGifPaletteSize() const override { return 256; }
    int GetPngPaletteSize() const override { return 256; }
    int GetJpegQuality() const override { return 75; }
    int GetInterlaced() const override { return 0; }
    int GetTransparent() const override { return 0; }
    void SetTransparent(int) override {}
    int GetTransThreshold() const override { return 254; }
    COLORREF GetBackgroundColour() const override { return 0x00FFFFFF; }
    int GetGraphicType() const override { return 0; }
    int GetUserBitmapGeneration() const override { return 0; }
    int GetPixelWidth() const override { return width; }
    int GetPixelHeight() const override { return height; }
    double GetScale() const override { return 1.0; }
    void SetScale(double) override {}
    SIZE GetOutputSize() const override { return SIZE{width, height}; }
    double GetShadowWidthMargin() const override { return 0; }
    double GetScaledWidth() const override { return width; }
    double GetScaledHeight() const override { return height; }
    int GetStateCount() const override { return 1; }
    void SelectState(int, int) override {}
    int GetCurrentStateDelay() const override { return 10; }
};

// Renders the current button state for the save operations, as the document does.
struct BarServices : BitmapServices {
    BarRecord record;
    TessroConversion* conversion = nullptr;
    const Template* current = nullptr;
    BitmapServices* previous = nullptr;
    BarServices() { previous = SetBitmapServices(this); }
    ~BarServices() override { SetBitmapServices(previous); }
    TessroConversion* GetTessroContext() override { return conversion; }
    ExportRecord* GetOptions() override { return &record; }
    // The steps of the program's render of a picture for its writers: the preview window's
    // buffer (kept from render to render, not filled: the render writes every pixel), which the
    // template's component fills with opaque black for its engine before the template renders
    // into it; the picture is then composed over the record's background straight into the
    // picture the services hand over.
    std::vector<std::uint32_t> preview;
    Bitmap32* GetRenderedBitmap(int width, int height) override {
        const size_t count = static_cast<size_t>(width) * height;
        preview.resize(count + kBitmap32SpareWords);
        std::fill_n(preview.data(), count, 0xFF000000u);
        if (!current->engine->Render(width, height, nullptr, preview.data())) return nullptr;
        std::unique_ptr<Bitmap32> image(new Bitmap32);
        CExportBitmapFromOptions composition;
        if (image->Create(width, height) != 0 || composition.SetFromOptions(&record) < 0 ||
            composition.SetOutput(width, height, image->Pixels()) < 0 ||
            composition.SetGraphic(width, height, preview.data()) < 0 || composition.Compose() < 0)
            return nullptr;
        return image.release();
    }
};

// A GIF coded as the save codes it (the record's options, the background as a fixed colour),
// into a block of memory kept from call to call instead of a file: the conversion's own work.
// A writer of its own for each picture, as SaveGif makes one (a writer's fixed colours add up).
struct MemoryGif : GifImageExporter {
    static bool Write(std::vector<char>& block, BarServices& services, Bitmap32& image) {
        MemoryGif writer;
        writer.SetTessroContext(services.conversion);
        writer.SetBitDepth(services.record.GetExportBpp());
        writer.SetPaletteSize(services.record.GetGifPaletteSize());
        writer.SetDitherMode(services.record.GetExportDither());
        if (ApplyExportBackground(&writer, &services.record) != 1) return false;
        writer.m_file = fmemopen(block.data(), block.size(), "wb");
        if (!writer.m_file) return false;
        BITMAP bitmap{0, image.Width(), image.Height(), image.Width() * 4, 1, 32, image.Pixels()};
        const bool written = writer.WriteImage(&bitmap) == kSuccess;
        const bool closed = std::fclose(writer.m_file) == 0;
        writer.m_file = nullptr;
        return written && closed;
    }
};

// A rendered picture saved as the program's bar export saves each button: composed over the
// background into a picture of its own (not cleared: the composition fills every pixel), then
// written by the save operation, or (memory set) only coded into that block.
bool SaveComposed(const std::string& file, BarServices& services, std::vector<char>* memory = nullptr) {
    std::unique_ptr<Bitmap32> image(services.GetRenderedBitmap(services.record.width, services.record.height));
    Bitmap32 output;
    CExportBitmapFromOptions composition;
    if (!image || output.Create(image->Width(), image->Height()) < 0 || composition.SetFromOptions(&services.record) < 0 ||
        composition.SetOutputFromBitmap(&output) < 0 || composition.SetGraphicFromBitmap(image.get()) < 0 ||
        composition.Compose() < 0)
        return false;
    return memory ? MemoryGif::Write(*memory, services, output) : SaveGif(file.c_str(), &output) == 1;
}

const char* const kLabels[10] = {"Home", "Products", "Services", "About us", "Contact",
                                 "News", "Support",  "Downloads", "Partners", "Careers"};

// A file written in place with the C library, as something other than the program's save writes it.
bool WritePlainly(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// A bar of 10 buttons in the four states' templates (off, over, on, clicked), saved as the
// program saves it: each picture rendered (Part::kRender), rendered and saved through SaveGif into
// one ReplacementBatch committed at the end (kSave), or rendered and only composed and coded into
// memory (kConversion), or that and then the fresh save's bytes saved by the save's system calls
// alone under names of their own (kWithoutLayer: the save without the file layer's own work).
class BarSave {
public:
    enum class Part { kRender, kSave, kConversion, kWithoutLayer };

    BarSave(const std::string (&paths)[4], TessroContextConversion& conversion) : m_memory(1 << 20) {
        for (const std::string& path : paths) m_states.push_back(Load(path));
        m_services.conversion = &conversion;
        // The pictures' sizes, which the program's record already holds when it saves, are found
        // before the timing: the benchmark's own query is not part of the save.
        for (int i = 0; i < 10; ++i)
            for (Template& t : m_states) {
                if (t.text >= 0) t.engine->SetSlotValue(static_cast<size_t>(t.text), kLabels[i]);
                double w = 0, h = 0;
                t.engine->PageSize(&w, &h);
                m_sizes.emplace_back(std::max(1, static_cast<int>(std::lround(w))),
                                     std::max(1, static_cast<int>(std::lround(h))));
            }
    }

    std::string File(int i, size_t s) const {
        return "bw_bench_out/" + m_name + "_" + std::to_string(i) + "_" + kStates[s] + ".gif";
    }
    // The name the bar's files begin with ("bar": bar_0_off.gif...), as a user names a save.
    void SetName(const std::string& name) { m_name = name; }

    void Run(Part part) {
        const bool save = part == Part::kSave;
        std::unique_ptr<FileSystem::ReplacementBatch> batch(save ? new FileSystem::ReplacementBatch : nullptr);
        for (int i = 0; i < 10; ++i)
            for (size_t s = 0; s < m_states.size(); ++s) {
                Template& t = m_states[s];
                if (t.text >= 0) t.engine->SetSlotValue(static_cast<size_t>(t.text), kLabels[i]);
                m_services.record.width = m_sizes[static_cast<size_t>(i) * m_states.size() + s].first;
                m_services.record.height = m_sizes[static_cast<size_t>(i) * m_states.size() + s].second;
                m_services.current = &t;
                if (part != Part::kRender) {
                    m_failed |= !SaveComposed(File(i, s), m_services, save ? nullptr : &m_memory);
                } else {
                    std::unique_ptr<Bitmap32> image(
                        m_services.GetRenderedBitmap(m_services.record.width, m_services.record.height));
                    m_failed |= !image;
                }
            }
        if (batch) m_failed |= !batch->Commit();
        if (part == Part::kWithoutLayer) m_failed |= m_bare.empty() || !bench::BareBatch("bw_bench_out", m_bare);
    }

    // The save made once by a context of its own (the diffusion's random state carries on from
    // image to image, so only a fresh context's files depend on the build alone): its 40 files'
    // names and bytes, and their checksum.
    std::uint32_t SaveFresh(std::vector<std::pair<std::string, std::string>>& made) {
        TessroConversion* kept = m_services.conversion;
        CTessro fresh(CTessro::kAppStackAllowance);
        TessroContextConversion freshConversion(fresh.GetContext());
        m_services.conversion = &freshConversion;
        Run(Part::kSave);
        m_services.conversion = kept;
        std::uint32_t sum = 2166136261u;
        made.clear();
        for (int i = 0; i < 10; ++i)
            for (size_t s = 0; s < m_states.size(); ++s) {
                made.emplace_back(File(i, s), bench::FileBytes(File(i, s)));
                m_failed |= made.back().second.empty();
                for (unsigned char c : made.back().second) sum = (sum ^ c) * 16777619u;
            }
        // kWithoutLayer's files: the same bytes under names of their own, so that the save never
        // finds files it did not place (a save reads those back), with a first version in place
        // for the first of them to replace.
        m_bare = made;
        for (auto& file : m_bare) {
            file.first.replace(file.first.find("/bar_"), 5, "/bare_");
            m_failed |= !WritePlainly(file.first, file.second);
        }
        return sum;
    }

    bool Failed() const { return m_failed; }
    const std::vector<std::pair<std::string, std::string>>& BareFiles() const { return m_bare; }

private:
    std::string m_name = "bar";
    std::vector<Template> m_states;
    BarServices m_services;
    std::vector<std::pair<int, int>> m_sizes;
    std::vector<char> m_memory;
    std::vector<std::pair<std::string, std::string>> m_bare;
    bool m_failed = false;
};

// The file layer's share of a save as one paired figure: in each round a render, the save, and
// the same work without the layer's (kWithoutLayer), one call each in turns (the order reversed
// every other round); the round's save less its save without the layer, in that round's renders.
// Returned: the median over the rounds, and the ranks around it that hold the median of such
// rounds with 95 % confidence (whatever their distribution: the binomial's normal bounds), so
// that a goal such as "at most 0.3 of a render" is met where the interval's top is below it and
// missed where its foot is above it.
struct Share {
    double median = 0, low = 0, high = 0;
    int rounds = 0;
};
Share LayerShare(BarSave& bar, clockid_t clock, int rounds) {
    using Part = BarSave::Part;
    const Part parts[3] = {Part::kRender, Part::kSave, Part::kWithoutLayer};
    for (const Part part : parts) bar.Run(part);  // each one's first call, left out
    std::vector<double> shares;
    for (int round = 0; round < rounds; ++round) {
        double took[3] = {};
        for (int turn = 0; turn < 3; ++turn) {
            const int k = round % 2 == 0 ? turn : 2 - turn;
            const double start = bench::Microseconds(clock);
            bar.Run(parts[k]);
            took[k] = bench::Microseconds(clock) - start;
        }
        if (took[0] > 0) shares.push_back((took[1] - took[2]) / took[0]);
    }
    Share out;
    const int n = int(shares.size());
    if (n == 0) return out;
    std::sort(shares.begin(), shares.end());
    const double spread = 1.96 * std::sqrt(double(n));
    const int low = std::max(1, int(std::floor((n - spread) / 2))), high = std::min(n, int(std::ceil(1 + (n + spread) / 2)));
    out.median = shares[std::size_t(n / 2)];
    out.low = shares[std::size_t(low - 1)];
    out.high = shares[std::size_t(high - 1)];
    out.rounds = n;
    return out;
}

const std::pair<clockid_t, const char*> kSaveClocks[] = {{CLOCK_PROCESS_CPUTIME_ID, "processor time of the process"},
                                                         {CLOCK_MONOTONIC, "wall-clock time"}};

// A bar of 10 buttons in the four states' templates, saved as the program saves it. The save is
// first made once by a context of its own and the checksum of its 40 files printed; filesOnly
// stops there. Then timed: the render alone beside the render and the save, the floor (the same
// files' bytes saved by the save's system calls alone, on the save's threads, under names of
// their own) and the conversion (composed and coded into memory), each in turns with a render of
// its own, in the process's processor time and in wall-clock time; then the file layer's share as
// one paired figure (LayerShare).
bool SaveBar(const char* title, const std::string (&paths)[4], TessroContextConversion& conversion, bool filesOnly) {
    BarSave bar(paths, conversion);
    using Part = BarSave::Part;
    std::vector<std::pair<std::string, std::string>> made;
    const std::uint32_t sum = bar.SaveFresh(made);
    std::printf("bar of 10 %s: checksum of the 40 GIFs saved once by a fresh context %08x%s\n", title, sum,
                bar.Failed() ? "   A SAVE FAILED" : "");
    if (filesOnly) return !bar.Failed();
    bool failed = false;
    for (const auto& clock : kSaveClocks) {
        bench::Options options;
        options.clock = clock.first;
        const auto b = bench::Interleaved({[&] { bar.Run(Part::kRender); }, [&] { bar.Run(Part::kSave); }}, options);
        std::printf("bar of 10 %s x 4 states, 40 GIFs through SaveGif in one batch, %s:\n"
                    "    render %s ms   render and save %s ms   %.1f times the render%s\n",
                    title, clock.second, bench::Format(b[0], 1e-3).c_str(), bench::Format(b[1], 1e-3).c_str(),
                    bench::Ratio(b[1], b[0]), bar.Failed() ? "   A SAVE FAILED" : "");
        // Timed apart, so that its flushes do not fall between the two above.
        const auto f = bench::Interleaved({[&] { bar.Run(Part::kRender); },
                                           [&] {
                                               bar.Run(Part::kRender);
                                               failed |= !bench::BareBatch("bw_bench_out", bar.BareFiles());
                                           }},
                                          options);
        std::printf("    the floor: render %s ms   render and the same files' bytes saved by the save's system "
                    "calls alone, on its threads, %s ms   %.1f times the render%s\n",
                    bench::Format(f[0], 1e-3).c_str(), bench::Format(f[1], 1e-3).c_str(), bench::Ratio(f[1], f[0]),
                    failed ? "   A SAVE FAILED" : "");
        // The save's own work on the pictures, which the floor leaves out: composed and coded,
        // no file.
        const auto c =
            bench::Interleaved({[&] { bar.Run(Part::kRender); }, [&] { bar.Run(Part::kConversion); }}, options);
        std::printf("    the conversion: render %s ms   render and the GIFs composed and coded into memory %s ms   "
                    "%.2f times the render above it%s\n",
                    bench::Format(c[0], 1e-3).c_str(), bench::Format(c[1], 1e-3).c_str(), bench::Ratio(c[1], c[0]) - 1,
                    bar.Failed() ? "   A CONVERSION FAILED" : "");
        // What the file layer costs above the floor and the conversion, in renders: the three
        // ratios above, from rounds of their own.
        std::printf("    the file layer: %.2f of a render above the floor and the conversion\n",
                    bench::Ratio(b[1], b[0]) - bench::Ratio(f[1], f[0]) - (bench::Ratio(c[1], c[0]) - 1));
        // The same share measured in one set of rounds, each round's save beside its save without
        // the layer: the figure that decides how much of a render the layer costs.
        const Share share = LayerShare(bar, clock.first, 41);
        std::printf("    the file layer, paired: %.2f of a render, %.2f-%.2f with 95 %% confidence (the save less the "
                    "same save without the layer's work, in turns, %d rounds)%s\n",
                    share.median, share.low, share.high, share.rounds, bar.Failed() ? "   A SAVE FAILED" : "");
    }
    return !failed && !bar.Failed();
}

// Every bar of the library (NavBars: each name with its four states' templates), saved as the
// program saves a bar of 10 buttons: one line per bar, the save / the render in the process's
// processor time and in wall-clock time, so that no template's figure hides behind another's.
// parts: each bar's save taken apart as SaveBar takes the two bars apart (the floor, the
// conversion and the file layer), so that a template's ratio can be read off its parts.
bool SaveLibraryBars(const std::string& root, TessroContextConversion& conversion, const std::string& prefix,
                     bool filesOnly = false, bool parts = false) {
    std::vector<std::string> names;
    if (DIR* dir = opendir((root + "/NavBars").c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name, tail = "_off.kiq";
            if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0 &&
                name.compare(0, prefix.size(), prefix) == 0)
                names.push_back(name.substr(0, name.size() - tail.size()));
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    if (filesOnly)
        std::printf("the library's %zu bars, 10 buttons x 4 states each, 40 GIFs in one batch\n", names.size());
    else
        std::printf("the library's %zu bars, 10 buttons x 4 states each, 40 GIFs in one batch: the medians of the "
                    "render and of the render and save, and save / render\n",
                    names.size());
    bool failed = false;
    for (const std::string& name : names) {
        const std::string base = root + "/NavBars/" + name + "_";
        const std::string paths[4] = {base + "off.kiq", base + "over.kiq", base + "on.kiq", base + "clicked.kiq"};
        if (parts) {
            failed |= !SaveBar(name.c_str(), paths, conversion, false);
            continue;
        }
        BarSave bar(paths, conversion);
        std::vector<std::pair<std::string, std::string>> made;
        const std::uint32_t sum = bar.SaveFresh(made);  // (the old files every timed save replaces)
        if (filesOnly) {
            std::printf("  %-24s checksum of the 40 GIFs saved once by a fresh context %08x%s\n", (name + ":").c_str(),
                        sum, bar.Failed() ? "   A SAVE FAILED" : "");
            failed |= bar.Failed();
            continue;
        }
        std::string line;
        for (const auto& clock : kSaveClocks) {
            bench::Options options;
            options.clock = clock.first;
            const auto b = bench::Interleaved(
                {[&] { bar.Run(BarSave::Part::kRender); }, [&] { bar.Run(BarSave::Part::kSave); }}, options);
            const double ratio = bench::Ratio(b[1], b[0]);
            char text[160];
            std::snprintf(text, sizeof text, "   %s: render %5.1f ms, save %5.1f ms, %.2f",
                          clock.first == CLOCK_MONOTONIC ? "wall" : "processor", b[0].median * 1e-3, b[1].median * 1e-3,
                          ratio);
            line += text;
        }
        failed |= bar.Failed();
        std::printf("  %-24s%s%s\n", (name + ":").c_str(), line.c_str(), bar.Failed() ? "   A SAVE FAILED" : "");
    }
    return !failed;
}

// What the process holds: its resident memory (from /proc/self/statm) and the C library's heap
// in use over all its arenas (mallinfo2: the blocks handed out, small and mapped), in bytes.
struct Held {
    double resident = 0, heap = 0;
};
Held HeldNow() {
    Held held;
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    held.resident = double(resident) * double(sysconf(_SC_PAGESIZE));
    const struct mallinfo2 info = mallinfo2();
    held.heap = double(info.uordblks) + double(info.hblkhd);
    return held;
}

// One bar saved many times in one process, as a user saves a page again and again in one
// session: the Clean Tabs bar's 40 files saved `saves` times over their own, untimed, or (newNames)
// each time under a name of its own (bar1_0_off.gif, bar2_0_off.gif...: 40 new files a save, as
// a user saves one bar as several pages, and as the program's soak under Wine saves it). Printed:
// the resident memory and the heap in use after the first 20 saves (the level: what the first
// saves make once, caches and the file layer's record of what it placed, is made by then), every
// 50 saves, and at the end, with the growth past the level per save. A save that keeps something
// shows as a heap that climbs by the same amount a save; level, both stay within a megabyte.
bool Soak(const std::string& root, TessroContextConversion& conversion, int saves, bool newNames) {
    const std::string tabs = root + "/NavBars/Clean Tabs_hnavbar_";
    const std::string paths[4] = {tabs + "off.kiq", tabs + "over.kiq", tabs + "on.kiq", tabs + "clicked.kiq"};
    BarSave bar(paths, conversion);
    const int first = std::min(20, saves);
    const auto print = [](int done, const Held& held) {
        std::printf("  after %4d saves: resident %7.2f MB   heap in use %7.2f MB\n", done, held.resident / 1e6,
                    held.heap / 1e6);
    };
    std::printf("the Clean Tabs bar (40 GIFs in one batch) saved %d times in one process, %s, untimed%s\n", saves,
                newNames ? "each time under a new name" : "over its own files",
#ifdef BW_BENCH_SANITIZED
                " (under the sanitizers: the heap is theirs, the C library's figure says little)"
#else
                ""
#endif
    );
    print(0, HeldNow());
    Held level;
    for (int done = 1; done <= saves; ++done) {
        if (newNames) bar.SetName("bar" + std::to_string(done));
        bar.Run(BarSave::Part::kSave);
        if (done == first) level = HeldNow();
        if (done == first || done % 50 == 0 || done == saves) print(done, HeldNow());
    }
    const Held end = HeldNow();
    const int past = saves - first;
    const double rise = end.resident - level.resident, heapRise = end.heap - level.heap;
#ifdef BW_BENCH_SANITIZED
    // (The sanitizers hold freed blocks back in a quarantine of their own: no verdict.)
    const char* const verdict = "not judged under the sanitizers";
#else
    const char* const verdict = rise <= 1e6 && heapRise <= 1e6 ? "level (within 1 MB)" : "NOT LEVEL";
#endif
    std::printf("  past the level of the first %d: resident %+.2f MB (%+.1f kB a save), heap %+.2f MB (%+.1f kB a "
                "save): %s%s\n",
                first, rise / 1e6, past > 0 ? rise / 1e3 / past : 0.0, heapRise / 1e6,
                past > 0 ? heapRise / 1e3 / past : 0.0, verdict,
                bar.Failed() ? "   A SAVE FAILED" : "");
    return !bar.Failed();
}

}  // namespace

int main(int argc, char** argv) {
    // `navbar_bench button` times the library button alone, `navbar_bench bar` the bar of 10
    // buttons alone (for a profile).
    const std::string only = argc > 1 ? argv[1] : "";
    const bool buttonOnly = only == "button", barOnly = only == "bar";
    // `navbar_bench bar-files` saves each bar (the two bars, then every bar of the library) once
    // by a fresh context, untimed, prints the checksum of its files and stops, for comparing two
    // builds' files.
    const bool barFiles = only == "bar-files";
    const bool renderOnly = only == "render";
    // `navbar_bench library` saves every bar of the library, one line each, and stops;
    // `navbar_bench library NAME` only the bars whose names begin so (for a profile);
    // `navbar_bench library-parts [NAME]` the same bars, each with its floor, conversion and file
    // layer as `bar` prints them for its two.
    const bool libraryOnly = only == "library", libraryParts = only == "library-parts";
    // `navbar_bench first-save` saves the Clean Tabs bar, untimed, over 40 files written plainly
    // (files no save of this process placed), then twice over its own, each save between two
    // marks: a look at "bw_bench_out/.mark-N", which does not exist. Under `strace -f` the system
    // calls between two marks are one save's (see bench/README.md).
    const bool firstSave = only == "first-save";
    // `navbar_bench soak [SAVES] [new-names]` saves the Clean Tabs bar SAVES times (300 unless
    // given) in this process, untimed, and prints the memory it holds as it goes (Soak).
    const bool soak = only == "soak";
    const int renderWidth = renderOnly && argc > 2 ? std::atoi(argv[2]) : 0;
#ifdef BW_BENCH_SANITIZED
    std::printf("built with the sanitizers: these times measure them (use the bench preset)\n");
#endif
#ifdef BW_HAVE_FREETYPE
    vector::SetGlyphSource(&vector::FreeTypeGlyphSource::Instance());
    std::printf("text drawn with the host's glyph source (FreeType)\n");
#else
    std::printf("NO TEXT DRAWN: built without FreeType, the host has no glyph source\n");
#endif
    const std::string root = BW_TEMPLATES_DIR;
    CTessro tessro(CTessro::kAppStackAllowance);
    TessroContextConversion conversion(tessro.GetContext());
    std::system("mkdir -p bw_bench_out");

    const struct {
        const char* name;
        const char* caps[2];
    } bars[] = {{"Clean Tabs_hnavbar", {"left", "right"}},
                {"Glass_hnavbar", {"left", "right"}},
                {"Sidebar_vnavbar", {"top", "bottom"}}};
    if (libraryOnly || libraryParts)
        return SaveLibraryBars(root, conversion, argc > 2 ? argv[2] : "", false, libraryParts) ? 0 : 1;
    if (soak)
        return Soak(root, conversion, argc > 2 ? std::max(1, std::atoi(argv[2])) : 300,
                    argc > 3 && std::string(argv[3]) == "new-names")
                   ? 0
                   : 1;
    if (firstSave) {
        const std::string tabs = root + "/NavBars/Clean Tabs_hnavbar_";
        const std::string paths[4] = {tabs + "off.kiq", tabs + "over.kiq", tabs + "on.kiq", tabs + "clicked.kiq"};
        BarSave bar(paths, conversion);
        std::vector<std::pair<std::string, std::string>> made;
        bar.SaveFresh(made);
        bool failed = bar.Failed();
        for (const auto& file : made) failed |= !WritePlainly(file.first, file.second);
        const auto mark = [](int n) { return ::access(("bw_bench_out/.mark-" + std::to_string(n)).c_str(), F_OK); };
        mark(0);
        bar.Run(BarSave::Part::kSave);
        mark(1);
        bar.Run(BarSave::Part::kSave);
        mark(2);
        bar.Run(BarSave::Part::kSave);
        mark(3);
        failed |= bar.Failed();
        std::printf("the Clean Tabs bar saved over 40 files written plainly, then twice over its own%s\n",
                    failed ? ": A SAVE FAILED" : "");
        return failed ? 1 : 0;
    }
    std::printf("times in ms: median [fastest-slowest round] of processor time\n");
    for (const auto& b : bars) {
        if (buttonOnly || barOnly || barFiles || renderOnly) break;
        Bar bar{b.name, {}, {}};
        for (const char* state : kStates) bar.states.push_back(Load(root + "/NavBars/" + b.name + "_" + state + ".kiq"));
        for (const char* cap : b.caps) bar.caps.push_back(Load(root + "/NavBars/" + b.name + "_" + cap + ".kiq"));
        std::vector<std::uint32_t> pixels;
        std::uint32_t checksum = 0;
        int images = 0;
        // The whole bar: every picture rendered, then written.
        auto each = [&](bool write) {
            checksum = 2166136261u;
            images = 0;
            auto one = [&](const Template& t, const std::string& file) {
                int w = 0, h = 0;
                Render(t, pixels, &w, &h);
                checksum = (checksum ^ Checksum(pixels)) * 16777619u;
                ++images;
                if (!write) return;
                GifImageExporter writer;
                writer.SetTessroContext(&conversion);
                writer.SetBitDepth(8);
                writer.SetPaletteSize(256);
                writer.SetDitherMode(2);
                BITMAP image{0, w, h, w * 4, 1, 32, pixels.data()};
                if (writer.Open(("bw_bench_out/" + file + ".gif").c_str()) != 0 || writer.WriteImage(&image) != 0 ||
                    writer.Close() != 0) {
                    std::printf("cannot write %s\n", file.c_str());
                    std::exit(1);
                }
            };
            for (size_t c = 0; c < bar.caps.size(); ++c) one(bar.caps[c], bar.name + "_cap" + std::to_string(c));
            for (size_t i = 0; i < std::size(kTexts); ++i) {
                for (size_t s = 0; s < bar.states.size(); ++s) {
                    Template& t = bar.states[s];
                    if (t.text >= 0) t.engine->SetSlotValue(static_cast<size_t>(t.text), kTexts[i]);
                    one(t, bar.name + "_" + std::to_string(i) + "_" + kStates[s]);
                }
            }
        };
        const auto t = bench::Interleaved({[&] { each(false); }, [&] { each(true); }});
        std::printf("%-22s %2d pictures   render %24s   render and GIF %24s   checksum %08x\n", bar.name.c_str(),
                    images, bench::Format(t[0], 1e-3).c_str(), bench::Format(t[1], 1e-3).c_str(), checksum);
    }

    if (!buttonOnly && !renderOnly) {
        // Bars of 10 buttons in 4 states, saved as GIFs through the program's save operation: a
        // bar of few colours (flat tabs) and one of many (glossy buttons, whose pictures each get
        // a palette of their own: blue, green, orange and blue again for the four states).
        const std::string tabs = root + "/NavBars/Clean Tabs_hnavbar_";
        const std::string glossy = root + "/Buttons/Glossy ";
        const struct {
            const char* name;
            std::string states[4];
        } saved[] = {{"Clean Tabs (few colours)", {tabs + "off.kiq", tabs + "over.kiq", tabs + "on.kiq", tabs + "clicked.kiq"}},
                     {"glossy buttons (many colours)",
                      {glossy + "Blue_button.kiq", glossy + "Green_button.kiq", glossy + "Orange_button.kiq",
                       glossy + "Blue_button.kiq"}}};
        bool failed = false;
        for (const auto& s : saved) failed |= !SaveBar(s.name, s.states, conversion, barFiles);
        if (barFiles) return failed || !SaveLibraryBars(root, conversion, "", true) ? 1 : 0;
        if (!barOnly) failed |= !SaveLibraryBars(root, conversion, "");
    }

    if (barOnly) return 0;
    Template button = Load(root + "/Buttons/Glossy Blue_button.kiq");
    // Drawn when the source gives the word an outline in some face (fontconfig falls back to one).
    bool labelled = false;
    if (vector::GlyphSource* glyphs = vector::GetGlyphSource(); glyphs != nullptr && button.text >= 0) {
        vector::VectorPath outline;
        double advance = 0;
        vector::GlyphSource::Font font;
        font.family = "Arial";
        labelled = glyphs->Outline("Products", font, outline, &advance) && advance > 0;
    }
    if (button.text >= 0) button.engine->SetSlotValue(static_cast<size_t>(button.text), "Products");
    std::printf("library button \"Glossy Blue\", label \"Products\" %s\n",
                labelled ? "drawn" : "not drawn (no glyph source or face on this machine)");
    if (!renderOnly) {
        std::vector<std::uint32_t> small(73 * 30), large(584 * 240);
        const auto t = bench::Interleaved({[&] {
                                               std::fill(small.begin(), small.end(), 0xFF000000u);
                                               button.engine->Render(73, 30, nullptr, small.data());
                                           },
                                           [&] {
                                               std::fill(large.begin(), large.end(), 0xFF000000u);
                                               button.engine->Render(584, 240, nullptr, large.data());
                                           }});
        std::printf("library button 73x30   %24s ms   checksum %08x\n", bench::Format(t[0], 1e-3).c_str(), Checksum(small));
        std::printf("library button 584x240 %24s ms   checksum %08x   %.1f times the small one for %.0f times the pixels\n",
                    bench::Format(t[1], 1e-3).c_str(), Checksum(large), bench::Ratio(t[1], t[0]), 584.0 * 240 / (73 * 30));
        std::printf("library button per pixel: %.1f ns at 73x30, %.1f ns at 584x240\n", t[0].median * 1e3 / (73 * 30),
                    t[1].median * 1e3 / (584 * 240));
    }
    // The render's cost per pixel from 32 to 1024 px square: the engine into a buffer kept from
    // call to call, and the save's render (the preview buffer kept, composed into a new picture).
    // `navbar_bench render [WIDTH]` runs this part alone (one width, for a profile).
    std::printf("library button per pixel by width (processor time per pixel, median [fastest-slowest round]):\n");
    for (int width : {32, 64, 128, 256, 512, 1024}) {
        if (renderWidth != 0 && width != renderWidth) continue;
        const int height = width;
        std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
        bench::Options options;
        options.rounds = width >= 512 ? 5 : 9;
        BarServices services;
        services.conversion = &conversion;
        services.current = &button;
        services.record.width = width;
        services.record.height = height;
        bool failed = false;
        const auto r = bench::Interleaved({[&] {
                                               std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
                                               button.engine->Render(width, height, nullptr, pixels.data());
                                           },
                                           [&] {
                                               std::unique_ptr<Bitmap32> image(services.GetRenderedBitmap(width, height));
                                               failed |= !image;
                                           }},
                                          options);
        const double area = double(width) * height;
        std::printf("  %4dx%-4d engine %6.1f [%.1f-%.1f] ns/px   the save's render %6.1f [%.1f-%.1f] ns/px%s\n", width,
                    height, r[0].median * 1e3 / area, r[0].min * 1e3 / area, r[0].max * 1e3 / area,
                    r[1].median * 1e3 / area, r[1].min * 1e3 / area, r[1].max * 1e3 / area,
                    failed ? "   A RENDER FAILED" : "");
    }
    return 0;
}
