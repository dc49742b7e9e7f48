// A folder of 2,000 style files as a gallery sees it: listing and sorting the folder, laying out
// 2,000 items of thumbnail size in a window 600 pixels wide, and the thumbnails through the
// cache: cold (every one stored; the cache keeps the last 500) and warm (a second visit finds the
// cached ones and decodes nothing). Then idle-time loading as a gallery does it, passes of at
// most 500 ms over pending thumbnails: the 2,000 styles' small previews (decoded every visit,
// too small to cache), and a page of 400 large pictures cold (decoded and stored) and warm (all
// from the cache, nothing decoded). Then visits of folders of 200, 1,000 and 5,000 large
// pictures: the first visit's placeholders per picture (the first time this process makes that
// many items), and for later visits what shows from the cache and how fast, per picture against
// the 200-picture case.
// Prints the figures; the goal is a layout well under 200 ms.
//
// The layout is timed as the gallery lays out: every item measured (its label, the file name,
// word-wrapped in the label box of 70 pixels, giving the item's width and height) and then
// placed. The gallery measures with the window's font through the system's DrawText; the host
// has no such call, so the labels are measured here with FreeType's advances of the default
// sans-serif face at 12 pixels (kept per character, as the system keeps a font's widths),
// broken at spaces as DrawText's word break does. Without FreeType the bench says so and times
// the placing alone.
#include <algorithm>
#include <set>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "bitmap/Bitmap32.h"
#include "gallery/GalleryItem.h"
#include "gallery/GalleryBitmapCache.h"
#include "gallery/GalleryLayout.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"
#include "tests/gallery/PictureFiles.h"

#ifdef BW_HAVE_FREETYPE
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#endif

namespace {

constexpr int kFiles = 2000;

using Clock = std::chrono::steady_clock;
double Millis(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Sources stand for large pictures: the benchmark measures the cache, not the disk's metadata.
class BenchCache : public CGalleryBitmapCache {
    bool GetSourceInfo(const CString&, std::int64_t& size, std::uint64_t& time) const override
    {
        size = kGalleryCacheMinSourceSize;
        time = 132444736000000000ULL;
        return true;
    }
};

#ifdef BW_HAVE_FREETYPE
// The size of a label in a box of a given width, measured as DrawText(DT_WORDBREAK |
// DT_CALCRECT) measures: words are placed on a line while they fit, a word wider than the box
// stands alone on its line (and widens the box), the size is the widest line by the lines'
// height.
class LabelMeasure {
public:
    LabelMeasure() {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:pixelsize=12"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && FT_Init_FreeType(&m_library) == 0 &&
            FT_New_Face(m_library, reinterpret_cast<const char*>(file), 0, &m_face) == 0)
            FT_Set_Pixel_Sizes(m_face, 0, 12);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        if (m_face) m_lineHeight = static_cast<int>((m_face->size->metrics.height + 63) / 64);
        std::fill(std::begin(m_advance), std::end(m_advance), -1);
    }
    ~LabelMeasure() {
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
        FcFini();  // the configuration fontconfig loaded for the match
    }
    bool Ready() const { return m_face != nullptr; }
    void Measure(const CString& text, int boxWidth, int& width, int& height) {
        const char* p = text.GetString();
        const int space = Advance(' ');
        int lines = 0, line = 0, widest = 0;
        while (*p) {
            int word = 0;
            const char* start = p;
            while (*p && *p != ' ') word += Advance(static_cast<unsigned char>(*p++));
            if (line > 0 && line + space + word > boxWidth) {
                widest = std::max(widest, line);
                ++lines;
                line = 0;
            }
            line += (line > 0 ? space : 0) + word;
            if (p == start && *p) ++p;
            while (*p == ' ') ++p;
        }
        widest = std::max(widest, line);
        width = widest;
        height = (lines + 1) * m_lineHeight;
    }

private:
    int Advance(unsigned char c) {
        if (m_advance[c] < 0) {
            FT_Fixed advance = 0;
            FT_Get_Advance(m_face, FT_Get_Char_Index(m_face, c), FT_LOAD_DEFAULT, &advance);
            m_advance[c] = static_cast<int>((advance + 0x8000) >> 16);
        }
        return m_advance[c];
    }
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    int m_lineHeight = 0;
    int m_advance[256];
};
#endif

constexpr int kLargePictures = 400;
constexpr unsigned kIdleBudgetMs = 500;

// Writes 64 MB, more than the processor's caches hold: the items of a folder of 5,000 pictures
// push the first ones out of them before the idle passes begin, those of 200 do not; with this
// before each measured visit every folder size starts alike.
void EvictProcessorCaches()
{
    static std::vector<char> churn(64u << 20);
    for (std::size_t i = 0; i < churn.size(); i += 64)
        churn[i] = static_cast<char>(churn[i] + 1);
}

// What a visit's idle passes did: the passes, the whole time, and the thumbnails that came from
// the cache (the first passes load those first) with the time until the last of them showed.
// Processor time of this thread in milliseconds: the placeholders' figure, which the machine's
// other work would otherwise move.
double ThreadMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct VisitFigures {
    double placeholders = 0;  // processor ms to make every item with its placeholder (the size query)
    int passes = 0;
    double total = 0;
    long decoded = 0;
    int fromCache = 0;
    double cachedShownAt = 0;
    int onScreenFromCache = 0;
    double onScreenShownAt = 0;
};

// The items a gallery window of 600 x 700 pixels shows at once: 8 columns of 7 rows.
constexpr int kOnScreen = 56;

// Idle passes over the items, each stopping once its time is up, as the gallery's consumer
// runs them.
// With untilDecoding the visit ends when the first picture is to be decoded: the cached ones
// have shown by then.
VisitFigures LoadAtIdle(std::vector<CGalleryItem*>& items, bool untilDecoding)
{
    VisitFigures figures;
    GalleryBitmapCache().BeginVisit();
    const long decodedBefore = GalleryThumbnailDecodeCount();
    const auto visitStart = Clock::now();
    const std::set<CGalleryItem*> onScreen(items.begin(), items.begin() + std::min<std::size_t>(kOnScreen, items.size()));
    std::size_t onScreenLeft = onScreen.size();
    for (bool changed = true; changed && !(untilDecoding && figures.decoded > 0); ++figures.passes) {
        const auto start = Clock::now();
        changed = LoadPendingThumbnailPass(
            items,
            [&, start] {
                return Millis(start) >= kIdleBudgetMs ||
                       (untilDecoding && GalleryThumbnailDecodeCount() - decodedBefore > figures.decoded);
            },
            [&](CGalleryItem* item) {
                const bool cached = GalleryThumbnailDecodeCount() - decodedBefore == figures.decoded;
                figures.decoded = GalleryThumbnailDecodeCount() - decodedBefore;
                const double at = Millis(visitStart);
                if (cached) {
                    ++figures.fromCache;
                    figures.cachedShownAt = at;
                }
                if (onScreen.count(item)) {
                    figures.onScreenFromCache += cached ? 1 : 0;
                    if (--onScreenLeft == 0)
                        figures.onScreenShownAt = at;
                }
            });
    }
    --figures.passes;
    figures.total = Millis(visitStart);
    return figures;
}

// A visit: one item per picture with its placeholder, then the idle passes.
VisitFigures Visit(const char* what, const std::vector<CString>& pictures, bool fit, bool untilDecoding = false)
{
    std::vector<CGalleryItem*> items;
    auto start = Clock::now();
    const double startCpu = ThreadMillis();
    for (const CString& path : pictures) {
        CGalleryItem* item = new CGalleryItem;
        item->m_kind = GALLERY_KIND_FILE;
        item->m_folder = CFileUtils::GetFolder(path);
        item->m_fileName = CFileUtils::GetFileName(path);
        int width = 0, height = 0;
        if (GetGalleryPreviewSize(path, false, fit, width, height))
            item->SetPendingThumbnail(path, width, height);
        items.push_back(item);
    }
    const double placeholders = Millis(start);
    const double placeholdersCpu = ThreadMillis() - startCpu;
    VisitFigures figures = LoadAtIdle(items, untilDecoding);
    figures.placeholders = placeholdersCpu;
    if (what)
        std::printf("%-34s placeholders %7.2f ms, loaded in %d idle passes %8.2f ms, %ld decoded\n", what, placeholders,
                figures.passes, figures.total, figures.decoded);
    for (CGalleryItem* item : items)
        delete item;
    return figures;
}

void WriteBytes(const CString& path, const std::string& bytes)
{
    if (std::FILE* file = FileSystem::OpenStream(path, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

void RemoveFolder(const CString& folder)
{
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    std::vector<CString> files;
    for (bool more = finder.First(folder + "\\*", name, status); more; more = finder.Next(name, status))
        if (!status.folder)
            files.push_back(folder + "\\" + name);
    finder.Close();
    for (const CString& file : files)
        FileSystem::RemoveFile(file);
    FileSystem::RemoveFolder(folder);
}

}  // namespace

int main()
{
    char tag[32];
    std::snprintf(tag, sizeof tag, "bw_gallery_bench_%ld", static_cast<long>(std::chrono::system_clock::now().time_since_epoch().count() % 1000000));
    const CString folder = CFileUtils::WithBackslash(CFileUtils::GetSystemTempPath()) + tag;
    FileSystem::CreateFolder(folder);
    for (int i = 0; i < kFiles; ++i) {
        CString name;
        name.Format("%s\\Style %04d.qtw", folder.GetString(), (i * 7919) % kFiles);
        if (std::FILE* file = FileSystem::OpenStream(name, "wb"))
            std::fclose(file);
    }

    auto start = Clock::now();
    std::vector<GallerySortKey> keys;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First(folder + "\\*.qtw", name, status); more; more = finder.Next(name, status))
        keys.push_back({64, folder, name});
    finder.Close();
    std::sort(keys.begin(), keys.end(),
              [](const GallerySortKey& a, const GallerySortKey& b) { return GalleryItemLess(a, b, "TWTemplates"); });
    std::printf("list and sort %zu files   %8.2f ms\n", keys.size(), Millis(start));

    // Each item as the gallery measures it: a thumbnail box of 65 x 65, the label below it
    // (7 pixels apart) in a box at least 70 wide; then the cells placed in rows.
    std::vector<GalleryLayoutCell> cells(keys.size());
    int height = 0;
#ifdef BW_HAVE_FREETYPE
    LabelMeasure labels;
    if (labels.Ready()) {
        start = Clock::now();
        for (int run = 0; run < 10; ++run) {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                int textWidth = 0, textHeight = 0;
                labels.Measure(keys[i].fileName, std::max(kGalleryThumbnailLimit, 70), textWidth, textHeight);
                cells[i].width = std::max({kGalleryThumbnailLimit, textWidth, 70});
                cells[i].height = kGalleryThumbnailLimit + 7 + textHeight;
            }
            height = LayoutGalleryCells(cells, 600);
        }
        std::printf("layout of %zu items, labels measured (FreeType advances)  %8.3f ms (content height %d)\n",
                    cells.size(), Millis(start) / 10, height);
    } else {
        std::printf("layout with labels: no sans-serif face found, labels not measured\n");
    }
#else
    std::printf("layout with labels: built without FreeType, labels not measured\n");
#endif
    start = Clock::now();
    for (int run = 0; run < 10; ++run)
        height = LayoutGalleryCells(cells, 600);
    std::printf("layout of %zu items, placing alone (sizes known)            %8.3f ms (content height %d)\n",
                cells.size(), Millis(start) / 10, height);

    Bitmap32 thumbnail;
    thumbnail.CreateFilled(65, 65, 0x00336699u);
    BenchCache cache;
    const CString index = folder + "\\" + kGalleryCacheIndexName;
    const CString data = folder + "\\" + kGalleryCacheDataName;
    start = Clock::now();
    cache.Open(index, data);
    std::printf("cache created                 %8.2f ms\n", Millis(start));
    start = Clock::now();
    for (const GallerySortKey& key : keys)
        cache.Store(key.folder + "\\" + key.fileName, thumbnail);
    std::printf("cold: %d thumbnails stored one at a time (each flushed to the disk)  %8.2f ms\n", kFiles, Millis(start));
    cache.Close();

    start = Clock::now();
    cache.Open(index, data);
    int found = 0, missed = 0;
    for (const GallerySortKey& key : keys) {
        Bitmap32* placeholder = nullptr;
        BOOL notFound = FALSE;
        if (cache.Lookup(key.folder + "\\" + key.fileName, placeholder, notFound))
            ++found;
        else if (notFound)
            ++missed;
        delete placeholder;
    }
    std::printf("warm: %d found, %d to decode %8.2f ms\n", found, missed, Millis(start));
    cache.Close();

    // Idle-time loading. Every style has a small preview beside it.
    const std::string preview = picture_files::NoisePng(60, 40, 7);
    std::vector<CString> previews;
    for (const GallerySortKey& key : keys) {
        previews.push_back(key.folder + "\\" + CFileUtils::RemoveExtension(key.fileName) + ".png");
        WriteBytes(previews.back(), preview);
    }
    const CString pictures = folder + "\\pictures";
    FileSystem::CreateFolder(pictures);
    std::vector<CString> large;
    for (int i = 0; i < kLargePictures; ++i) {
        CString path;
        path.Format("%s\\Picture %03d.png", pictures.GetString(), i);
        WriteBytes(path, picture_files::NoisePng(180, 150, static_cast<unsigned>(i) + 1));
        large.push_back(path);
    }
    GalleryBitmapCache().Open(folder + "\\idle.idx", folder + "\\idle.dat");
    Visit("2,000 style previews", previews, false);
    Visit("400 large pictures, cold", large, true);
    Visit("400 large pictures, warm", large, true);
    GalleryBitmapCache().Close();

    // Later visits of folders of 200, 1,000 and 5,000 large pictures, each with a cache of its
    // own that the first visit filled: the same picture in every file (links to one file, so
    // that the disk holds it once), the same idle passes, the same 500 slots. Compared is the
    // time until the pictures on screen (the first 56 items) show, per picture, and the time
    // per picture of all that came from the cache; the 200 pictures fit the cache whole.
    std::printf("later visits of a folder of large pictures, the quickest of 21 (%d on screen); the first visit filled the cache:\n", kOnScreen);
    const std::string picture = picture_files::NoisePng(180, 150, 99);
    double baseScreen = 0, baseCached = 0, basePlaceholder = 0, baseFirst = 0;
    for (int count : {200, 1000, 5000}) {
        CString visited;
        visited.Format("%s\\visit%d", folder.GetString(), count);
        FileSystem::CreateFolder(visited);
        const CString original = visited + "\\original.bin";
        WriteBytes(original, picture);
        std::vector<CString> files;
        for (int i = 0; i < count; ++i) {
            CString path;
            path.Format("%s\\Picture %05d.png", visited.GetString(), i);
            if (::link(FileSystem::NativePath(original).GetString(), FileSystem::NativePath(path).GetString()) != 0)
                WriteBytes(path, picture);
            files.push_back(path);
        }
        GalleryBitmapCache().Open(visited + "\\visit.idx", visited + "\\visit.dat");
        CString label;
        label.Format("%d large pictures, first visit", count);
        const VisitFigures first = Visit(label, files, true);
        label.Format("%d large pictures, second visit", count);
        EvictProcessorCaches();
        VisitFigures second = Visit(label, files, true);
        // Twenty more visits up to the first picture to decode, each one as the second (the
        // cache holds the same thumbnails before each); the quickest counts, the machine's load
        // being what varies.
        for (int repeat = 0; repeat < 20; ++repeat) {
            EvictProcessorCaches();
            const VisitFigures later = Visit(nullptr, files, true, true);
            second.onScreenShownAt = std::min(second.onScreenShownAt, later.onScreenShownAt);
            second.cachedShownAt = std::min(second.cachedShownAt, later.cachedShownAt);
            second.placeholders = std::min(second.placeholders, later.placeholders);
        }
        GalleryBitmapCache().Close();
        const double screen = second.onScreenShownAt * 1000 / kOnScreen;
        const double cached = second.fromCache > 0 ? second.cachedShownAt * 1000 / second.fromCache : 0;
        const double placeholder = second.placeholders * 1000 / count;
        const double firstPlaceholder = first.placeholders * 1000 / count;
        if (count == 200) {
            baseScreen = screen;
            baseCached = cached;
            basePlaceholder = placeholder;
            baseFirst = firstPlaceholder;
        }
        std::printf("  %5d pictures: first visit's placeholders (the folder opened for the first time in this process), "
                    "processor time %7.2f ms, %6.2f us a picture, %.2fx the 200 case\n",
                    count, first.placeholders, firstPlaceholder, baseFirst > 0 ? firstPlaceholder / baseFirst : 0);
        std::printf("  %5d pictures: placeholders (size from the header, item, placeholder bitmap), processor time "
                    "%7.2f ms, %6.2f us a picture, %.2fx the 200 case\n",
                    count, second.placeholders, placeholder, basePlaceholder > 0 ? placeholder / basePlaceholder : 0);
        std::printf("  %5d pictures: %4d from the cache, %4ld decoded; on screen %2d of %d from the cache, shown in %7.2f ms "
                    "(%6.1f us a picture, %.2fx the 200 case); all cached ones shown in %7.2f ms (%6.1f us a picture, %.2fx)\n",
                    count, second.fromCache, second.decoded, second.onScreenFromCache, kOnScreen, second.onScreenShownAt,
                    screen, baseScreen > 0 ? screen / baseScreen : 0, second.cachedShownAt, cached,
                    baseCached > 0 ? cached / baseCached : 0);
        RemoveFolder(visited);
    }
    RemoveFolder(pictures);
    RemoveFolder(folder);
    return 0;
}
