// Speed, file size and fidelity of the image writers beside peer libraries, all in this process
// and single-threaded, on the same pixels:
// - GIF, 256/64/16 colours with error diffusion: our quantiser and writer beside ImageMagick's
//   MagickCore (QuantizeImage with Floyd-Steinberg, then its GIF coder);
// - GIF, 256, 64 and 16 colours with diffusion, beside libimagequant at speed 10 (quantise and
//   remap with full dithering) with giflib writing the file;
// - LZW alone at 256 and at 16 colours: our GIF coder beside giflib's EGifPutLine and beside
//   gifsicle's writer (Gif_FullWriteFile, when built with its source) on the same palette
//   indices, all writing into memory (the outputs are then written out, decoded and compared
//   index by index);
// - PNG, 8 bits, 256 colours with diffusion: ours beside libimagequant (quantise and remap)
//   with libpng writing the palette image (different quantisers and zlib levels: printed);
// - JPEG at quality 75 with 4:2:0 chroma subsampling and the standard Huffman tables on both
//   sides: ours beside MagickCore's JPEG coder (the quality and subsampling it wrote are read
//   back and printed), and beside libjpeg called directly on the same pixels, which must write
//   the same bytes.
// Inputs are made here: a button-sized graphic (flat shapes with antialiased edges and a
// gradient, 120 x 36) and a photo-like picture of 1024 x 1024 (smooth fields and noise), both
// opaque. Contestants run in turns on processor time. Every side writes a plain file (ours not
// through the program's temporary file, flush and rename). Every output file is read back and
// its PSNR against the input printed with its size; ratios > 1 mean we are slower or larger.
#include "bitmap/GifImageExporter.h"
#include "bitmap/JpegImageExporter.h"
#include "bitmap/PngImageExporter.h"
#include "bitmap/TessroContextConversion.h"
#include "raster/Tessro.h"

#include "BareSave.h"
#include "BenchTiming.h"

#include <gif_lib.h>
#if BW_GIFSICLE
#include <lcdfgif/gif.h>
#endif
#include <jpeglib.h>
#include <libimagequant.h>
#include <magick/MagickCore.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Picture {
    std::string name;
    int width, height;
    std::vector<std::uint32_t> pixels;  // bottom-up, 0x00RRGGBB, as the writers take them
    std::vector<std::uint32_t> topDown;  // the same rows top-down, for the peers and the checks
};

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const double v = ((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t;
        out |= std::uint32_t(std::lround(v)) << s;
    }
    return out;
}

void Finish(Picture& p) {
    p.topDown.resize(p.pixels.size());
    for (int y = 0; y < p.height; ++y) {
        std::memcpy(&p.topDown[std::size_t(y) * p.width], &p.pixels[std::size_t(p.height - 1 - y) * p.width],
                    std::size_t(p.width) * 4);
    }
}

Picture Button() {
    Picture p{"button", 120, 36, {}, {}};
    p.pixels.resize(std::size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // A rounded bar with a vertical gradient, a darker rim and a light "label" stripe,
            // on white.
            const double dx = std::max(0.0, std::abs(x - 59.5) - 42.0), dy = std::abs(y - 17.5);
            const double d = std::sqrt(dx * dx + dy * dy) - 15.0;
            std::uint32_t c = Mix(0x3060C0, 0x102050, double(y) / p.height);
            if (d > -2) c = Mix(c, 0x081020, 0.6);
            if (y > 14 && y < 22 && x > 30 && x < 90 && (x / 3) % 4 != 0) c = Mix(c, 0xF0F0F0, 0.85);
            const double coverage = std::clamp(0.5 - d, 0.0, 1.0);
            p.pixels[std::size_t(y) * p.width + x] = Mix(0xFFFFFF, c, coverage);
        }
    Finish(p);
    return p;
}

Picture Photo() {
    Picture p{"photo", 1024, 1024, {}, {}};
    p.pixels.resize(std::size_t(p.width) * p.height);
    std::uint32_t noise = 12345;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double u = double(x) / p.width, v = double(y) / p.height;
            const double r = 128 + 100 * std::sin(6 * u + 2 * v) + 20 * std::sin(40 * u * v);
            const double g = 120 + 90 * std::cos(5 * v - 3 * u) + 15 * std::sin(31 * u);
            const double b = 110 + 80 * std::sin(9 * u * u + 4 * v);
            const int n = int((noise >> 24) % 13) - 6;
            auto clamp = [](double c) { return std::uint32_t(std::clamp(c, 0.0, 255.0)); };
            p.pixels[std::size_t(y) * p.width + x] = (clamp(r + n) << 16) | (clamp(g + n) << 8) | clamp(b + n);
        }
    Finish(p);
    return p;
}

// A small picture of the button's colours: the first side x side pixels of its middle row's
// neighbourhood, for the fixed cost of a GIF (what every picture pays before its pixels).
Picture Crop(const Picture& from, int side) {
    Picture p{"crop" + std::to_string(side), side, side, {}, {}};
    p.pixels.resize(std::size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            p.pixels[std::size_t(y) * side + x] = from.pixels[std::size_t(from.height / 2 + y) * from.width + 40 + x];
    Finish(p);
    return p;
}

// A picture of many colours, far more than a 256-colour palette holds, like a glossy button
// drawn by a template: a hue sweep from side to side, darker towards the foot, a light gloss on
// the upper half, a dark rim and an antialiased rounded outline on white. shift moves the
// drawing one pixel sideways per step, so that two shifts are two pictures one pixel apart,
// each with a palette of its own.
Picture ManyColour(int size, int shift) {
    Picture p{"many" + std::to_string(size) + "_" + std::to_string(shift), size, size, {}, {}};
    p.pixels.resize(std::size_t(size) * size);
    const double pi = 3.14159265358979;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = (x - shift + 0.5) / size, v = (y + 0.5) / size;
            const double shade = 1.0 - 0.45 * v;
            auto level = [&](double phase) {
                return std::clamp((127.5 + 120 * std::sin(2 * pi * (u + phase))) * shade, 0.0, 255.0);
            };
            std::uint32_t c = (std::uint32_t(std::lround(level(0.0))) << 16) |
                              (std::uint32_t(std::lround(level(1.0 / 3))) << 8) |
                              std::uint32_t(std::lround(level(2.0 / 3)));
            if (v < 0.5) c = Mix(c, 0xFFFFFF, 0.45 * (0.5 - v) * 2);
            // Rounded outline: the distance to a rounded square inset by 1 px, radius size / 4.
            const double half = size / 2.0 - 1, radius = size / 4.0;
            const double dx = std::max(0.0, std::abs(x - shift + 0.5 - size / 2.0) - (half - radius));
            const double dy = std::max(0.0, std::abs(y + 0.5 - size / 2.0) - (half - radius));
            const double d = std::sqrt(dx * dx + dy * dy) - radius;
            if (d > -1.5) c = Mix(c, 0x101828, 0.5);
            p.pixels[std::size_t(y) * size + x] = Mix(0xFFFFFF, c, std::clamp(0.5 - d, 0.0, 1.0));
        }
    Finish(p);
    return p;
}

std::uint32_t Fnv(const std::string& bytes, std::uint32_t sum = 2166136261u) {
    for (unsigned char c : bytes) sum = (sum ^ c) * 16777619u;
    return sum;
}

long FileSize(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// ---- ours ----
// Our writers into a plain file, as every peer writes its file: not through the program's
// replacing writer (a temporary beside the target, flushed to the disk and renamed), whose cost
// is the file system's and is timed with the program's save in navbar_bench.
template <typename Writer>
struct PlainFile : Writer {
    bool Write(TessroConversion* conversion, const Picture& p, const std::string& path) {
        this->SetTessroContext(conversion);
        this->m_file = std::fopen(path.c_str(), "wb");
        if (!this->m_file) return false;
        BITMAP image{0, p.width, p.height, p.width * 4, 1, 32, const_cast<std::uint32_t*>(p.pixels.data())};
        bool ok = this->WriteImage(&image) == 0;
        ok = std::fclose(this->m_file) == 0 && ok;
        this->m_file = nullptr;
        return ok;
    }
};

// Our GIF writer as the program saves a file: through its replacing writer (a temporary beside
// the target, written, flushed to the disk, renamed over the old file), the whole save.
struct SafeGif : GifImageExporter {
    bool Write(TessroConversion* conversion, const Picture& p, const std::string& path, int colours) {
        SetTessroContext(conversion);
        SetBitDepth(8);
        SetPaletteSize(colours);
        SetDitherMode(2);
        if (Open(path.c_str()) != 0) return false;
        BITMAP image{0, p.width, p.height, p.width * 4, 1, 32, const_cast<std::uint32_t*>(p.pixels.data())};
        if (WriteImage(&image) != 0) {
            Abort();
            return false;
        }
        return Close() == 0;
    }
};

struct Ours {
    TessroConversion* conversion;
    bool SafeGifFile(const Picture& p, const std::string& path, int colours) {
        SafeGif writer;
        return writer.Write(conversion, p, path, colours);
    }
    template <typename Writer>
    bool Write(PlainFile<Writer>& writer, const Picture& p, const std::string& path) {
        return writer.Write(conversion, p, path);
    }
    bool Gif(const Picture& p, const std::string& path, int colours) {
        PlainFile<GifImageExporter> writer;
        writer.SetBitDepth(8);
        writer.SetPaletteSize(colours);
        writer.SetDitherMode(2);
        return Write(writer, p, path);
    }
    bool Png(const Picture& p, const std::string& path) {
        PlainFile<PngImageExporter> writer;
        writer.SetBitDepth(8);
        writer.SetPaletteSize(256);
        writer.SetDitherMode(2);
        return Write(writer, p, path);
    }
    bool Jpeg(const Picture& p, const std::string& path) {
        PlainFile<JpegImageExporter> writer;
        writer.SetQuality(75);
        return Write(writer, p, path);
    }
};

// The bench's pictures: the button, the photo, and the many-colour picture at 32 to 512 px, each
// size in two shifts one pixel apart.
std::vector<Picture> ManyColourPictures(int size) { return {ManyColour(size, 0), ManyColour(size, 1)}; }
const int kManyColourSizes[] = {32, 64, 128, 256, 512};

// Every bench picture's GIF at 256, 64 and 16 colours written once, by a context of its own and
// in a fixed order, with a checksum of each file's bytes: two builds that print the same lines
// write the same files. (The diffusion's random state carries on from image to image within a
// context, so the timed runs' files depend on how many calls ran before them.)
bool PrintGifChecksums(const std::string& dir) {
    CTessro tessro(CTessro::kAppStackAllowance);
    TessroContextConversion conversion(tessro.GetContext());
    Ours ours{&conversion};
    std::vector<Picture> pictures = {Button(), Photo()};
    for (int size : kManyColourSizes)
        for (Picture& p : ManyColourPictures(size)) pictures.push_back(std::move(p));
    bool ok = true;
    std::uint32_t all = 2166136261u;
    std::printf("GIF checksums (FNV-1a of each file's bytes; each written once by a fresh context, in this order)\n");
    for (const Picture& p : pictures) {
        std::printf("  %-12s", p.name.c_str());
        for (int colours : {256, 64, 16}) {
            const std::string path = dir + "/checksum.gif";
            ok = ours.Gif(p, path, colours) && ok;
            const std::uint32_t sum = Fnv(bench::FileBytes(path));
            all = (all ^ sum) * 16777619u;
            std::printf("  %3d: %08x", colours, sum);
        }
        std::printf("\n");
    }
    std::printf("  all GIFs: %08x%s\n", all, ok ? "" : "   A WRITER FAILED");
    return ok;
}

// Our GIF coder alone, on palette indices already made, into memory: a stream on a buffer
// that is kept from call to call (as giflib's side keeps its vector's room), large enough for
// any of these pictures. The coder comparison leaves the file out on both sides.
struct LzwWriter : GifImageExporter {
    bool Write(std::vector<BYTE>& out, const std::vector<BYTE>& bottomUp, int width, int height,
               const LOGPALETTE* palette, int bits) {
        out.resize(bottomUp.size() * 2 + 4096);
        m_file = fmemopen(out.data(), out.size(), "wb");
        if (!m_file) return false;
        bool ok = true;
        try {
            const BYTE header[13] = {'G', 'I', 'F', '8', '7', 'a', BYTE(width & 0xFF), BYTE(width >> 8),
                                     BYTE(height & 0xFF), BYTE(height >> 8), BYTE(0xF0 | (bits - 1)), 0, 0};
            WriteBytes(header, sizeof header);
            WriteColourTable(palette, bits);
            WriteByte(0x2C);
            WriteWord(0);
            WriteWord(0);
            WriteWord(width);
            WriteWord(height);
            WriteByte(0);
            WriteImageData(CodeArea{bottomUp.data(), width, RECT{0, 0, width, height}}, bits, false);
            WriteByte(0x3B);
        } catch (...) {
            ok = false;
        }
        const long size = std::ftell(m_file);
        ok = std::fclose(m_file) == 0 && ok && size > 0 && std::size_t(size) < out.size();
        m_file = nullptr;
        out.resize(ok ? std::size_t(size) : 0);
        return ok;
    }
};

// ---- libjpeg, called directly ----
// The picture's rows handed to the library as they are, top row first, in one call: the same
// pixel layout (blue, green, red, unused byte), quality and defaults as our writer, into a plain
// file through the library's stdio destination.
bool LibjpegDirect(const Picture& p, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::vector<JSAMPROW> rows(std::size_t(p.height));
    for (int y = 0; y < p.height; ++y)
        rows[std::size_t(y)] = reinterpret_cast<JSAMPROW>(
            const_cast<std::uint32_t*>(p.pixels.data() + std::size_t(p.height - 1 - y) * std::size_t(p.width)));
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(p.width);
    cinfo.image_height = JDIMENSION(p.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    jpeg_write_scanlines(&cinfo, rows.data(), JDIMENSION(p.height));
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

// ---- ImageMagick ----
struct Magick {
    ExceptionInfo* exception = AcquireExceptionInfo();
    ~Magick() { DestroyExceptionInfo(exception); }
    Image* Make(const Picture& p) {
        return ConstituteImage(p.width, p.height, "BGRP", CharPixel, p.topDown.data(), exception);
    }
    bool Write(Image* image, const std::string& path, int quality = 0) {
        ImageInfo* info = CloneImageInfo(nullptr);
        if (quality) {
            // Our writer's settings: this quality, libjpeg's default 4:2:0 subsampling and its
            // standard Huffman tables (ImageMagick otherwise computes optimal ones, a second
            // pass over the coefficients that makes its files smaller).
            info->quality = quality;
            image->quality = quality;
            info->sampling_factor = AcquireString("2x2,1x1,1x1");
            SetImageOption(info, "jpeg:optimize-coding", "false");
        }
        std::snprintf(image->filename, sizeof image->filename, "%s", path.c_str());
        std::snprintf(info->filename, sizeof info->filename, "%s", path.c_str());
        const bool ok = WriteImage(info, image) == MagickTrue;
        DestroyImageInfo(info);
        return ok;
    }
    bool Gif(Image* source, const std::string& path, int colours) {
        Image* image = CloneImage(source, 0, 0, MagickTrue, exception);
        QuantizeInfo quantize;
        GetQuantizeInfo(&quantize);
        quantize.number_colors = colours;
        quantize.dither = MagickTrue;
        quantize.dither_method = FloydSteinbergDitherMethod;
        bool ok = QuantizeImage(&quantize, image) == MagickTrue && Write(image, "gif:" + path);
        DestroyImage(image);
        return ok;
    }
    bool Jpeg(Image* source, const std::string& path) {
        Image* image = CloneImage(source, 0, 0, MagickTrue, exception);
        const bool ok = Write(image, "jpeg:" + path, 75);
        DestroyImage(image);
        return ok;
    }
    // The quality and the subsampling a JPEG file was written with, as its reader estimates them.
    std::string JpegSettings(const std::string& path) {
        ImageInfo* info = CloneImageInfo(nullptr);
        std::snprintf(info->filename, sizeof info->filename, "%s", path.c_str());
        Image* image = ReadImage(info, exception);
        DestroyImageInfo(info);
        std::string out = "?";
        if (image) {
            const char* sampling = GetImageProperty(image, "jpeg:sampling-factor");
            out = "q" + std::to_string(image->quality) + " " + (sampling ? sampling : "?");
            DestroyImage(image);
        }
        return out;
    }
    // Reads any file back as top-down 0x00RRGGBB pixels; empty when it cannot.
    std::vector<std::uint32_t> Read(const std::string& path, int width, int height) {
        ImageInfo* info = CloneImageInfo(nullptr);
        std::snprintf(info->filename, sizeof info->filename, "%s", path.c_str());
        Image* image = ReadImage(info, exception);
        DestroyImageInfo(info);
        std::vector<std::uint32_t> out;
        if (image && int(image->columns) == width && int(image->rows) == height) {
            out.resize(std::size_t(width) * height);
            ExportImagePixels(image, 0, 0, width, height, "BGRP", CharPixel, out.data(), exception);
            for (std::uint32_t& v : out) v &= 0xFFFFFF;
        }
        if (image) DestroyImage(image);
        return out;
    }
};

// ---- libimagequant ----
// The picture reduced by libimagequant to at most `colours` with full dithering: its palette and
// top-down indices. speed is liq_set_speed's (0 leaves the library's default).
struct Quantised {
    std::vector<liq_color> palette;
    std::vector<BYTE> indices;
};

bool Quantise(const Picture& p, const std::vector<BYTE>& rgba, int colours, int speed, Quantised& out) {
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, colours);
    if (speed != 0) liq_set_speed(attr, speed);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), p.width, p.height, 0);
    liq_result* result = nullptr;
    bool ok = liq_image_quantize(image, attr, &result) == LIQ_OK;
    if (ok) {
        liq_set_dithering_level(result, 1.0f);
        out.indices.assign(std::size_t(p.width) * p.height, 0);
        ok = liq_write_remapped_image(result, image, out.indices.data(), out.indices.size()) == LIQ_OK;
        const liq_palette* palette = liq_get_palette(result);
        out.palette.assign(palette->entries, palette->entries + palette->count);
        liq_result_destroy(result);
    }
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}

// ---- libimagequant with libpng ----
bool QuantisedPng(const Picture& p, const std::vector<BYTE>& rgba, const std::string& path) {
    Quantised q;
    if (!Quantise(p, rgba, 256, 0, q)) return false;
    BYTE colourMap[256 * 3];
    for (std::size_t i = 0; i < q.palette.size(); ++i) {
        colourMap[3 * i] = q.palette[i].r;
        colourMap[3 * i + 1] = q.palette[i].g;
        colourMap[3 * i + 2] = q.palette[i].b;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = p.width;
    png.height = p.height;
    png.format = PNG_FORMAT_RGB_COLORMAP;
    png.colormap_entries = static_cast<png_uint_32>(q.palette.size());
    return png_image_write_to_file(&png, path.c_str(), 0, q.indices.data(), 0, colourMap) != 0;
}

// ---- giflib ----
bool GiflibPut(GifFileType* gif, const std::vector<BYTE>& topDown, int width, int height,
               const std::vector<GifColorType>& colours) {
    int error = 0;
    if (!gif) return false;
    int bits = 1;
    while ((1 << bits) < int(colours.size())) ++bits;
    std::vector<GifColorType> table(colours);
    table.resize(std::size_t(1) << bits, GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(1 << bits, table.data());
    bool ok = map && EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y) {
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(&topDown[std::size_t(y) * width]), width) == GIF_OK;
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

bool GiflibWrite(const std::string& path, const std::vector<BYTE>& topDown, int width, int height,
                 const std::vector<GifColorType>& colours) {
    int error = 0;
    return GiflibPut(EGifOpenFileName(path.c_str(), false, &error), topDown, width, height, colours);
}

// giflib's coder into memory, through its output function.
bool GiflibEncode(std::vector<BYTE>& out, const std::vector<BYTE>& topDown, int width, int height,
                  const std::vector<GifColorType>& colours) {
    out.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&out, [](GifFileType* file, const GifByteType* bytes, int count) {
        auto* buffer = static_cast<std::vector<BYTE>*>(file->UserData);
        buffer->insert(buffer->end(), bytes, bytes + count);
        return count;
    }, &error);
    return GiflibPut(gif, topDown, width, height, colours);
}

#if BW_GIFSICLE
// ---- gifsicle ----
// gifsicle's writer on a stream made once (one image on the given rows, the colours as a global
// table, no extensions: a GIF87a as ours), writing the whole file through a stream on a buffer
// kept from call to call, as ours does.
class Gifsicle {
public:
    Gifsicle(const std::vector<BYTE>& topDown, int width, int height, const std::vector<GifColorType>& colours)
        : m_stream(Gif_NewStream()) {
        Gif_Image* image = Gif_NewImage();
        Gif_Colormap* map = Gif_NewFullColormap(int(colours.size()), int(colours.size()));
        if (!m_stream || !image || !map) return;
        for (std::size_t i = 0; i < colours.size(); ++i)
            GIF_SETCOLOR(&map->col[i], colours[i].Red, colours[i].Green, colours[i].Blue);
        m_stream->global = map;
        m_stream->screen_width = std::uint16_t(width);
        m_stream->screen_height = std::uint16_t(height);
        image->width = std::uint16_t(width);
        image->height = std::uint16_t(height);
        // The rows stay the caller's: no function to free them.
        m_ready = Gif_SetUncompressedImage(image, const_cast<BYTE*>(topDown.data()), nullptr, 0) &&
                  Gif_AddImage(m_stream, image);
        if (!m_ready) Gif_DeleteImage(image);
        m_room = topDown.size() * 2 + 4096;
    }
    ~Gifsicle() { Gif_DeleteStream(m_stream); }
    Gifsicle(const Gifsicle&) = delete;
    Gifsicle& operator=(const Gifsicle&) = delete;

    bool Write(std::vector<BYTE>& out) {
        out.resize(m_room);
        std::FILE* file = m_ready ? fmemopen(out.data(), out.size(), "wb") : nullptr;
        if (!file) return false;
        bool ok = Gif_FullWriteFile(m_stream, nullptr, file) != 0;
        const long size = std::ftell(file);
        ok = std::fclose(file) == 0 && ok && size > 0 && std::size_t(size) < out.size();
        out.resize(ok ? std::size_t(size) : 0);
        return ok;
    }

private:
    Gif_Stream* m_stream;
    bool m_ready = false;
    std::size_t m_room = 0;
};
#endif

bool WriteBytesToFile(const std::string& path, const std::vector<BYTE>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// libimagequant at its fastest setting with full dithering, giflib writing the GIF.
bool QuantisedGif(const Picture& p, const std::vector<BYTE>& rgba, const std::string& path, int colours) {
    Quantised q;
    if (!Quantise(p, rgba, colours, 10, q)) return false;
    std::vector<GifColorType> table(std::max<std::size_t>(2, q.palette.size()));
    for (std::size_t i = 0; i < q.palette.size(); ++i)
        table[i] = GifColorType{q.palette[i].r, q.palette[i].g, q.palette[i].b};
    return GiflibWrite(path, q.indices, p.width, p.height, table);
}

// The same, the file saved as our safe writer saves it: the bytes coded in memory, then a
// temporary beside the file, written, flushed to the disk and renamed over the old file.
bool QuantisedGifSafe(const Picture& p, const std::vector<BYTE>& rgba, const std::string& path, int colours) {
    Quantised q;
    if (!Quantise(p, rgba, colours, 10, q)) return false;
    std::vector<GifColorType> table(std::max<std::size_t>(2, q.palette.size()));
    for (std::size_t i = 0; i < q.palette.size(); ++i)
        table[i] = GifColorType{q.palette[i].r, q.palette[i].g, q.palette[i].b};
    std::vector<BYTE> bytes;
    return GiflibEncode(bytes, q.indices, p.width, p.height, table) &&
           bench::BareReplace(path, std::string(bytes.begin(), bytes.end()));
}

// The picture with its middle pixel turned to its opposite colour: a picture one pixel apart,
// with a colour the first does not have, so that its palette is not the first one's.
Picture OnePixelApart(const Picture& p) {
    Picture q = p;
    q.name += "_b";
    const std::size_t middle = std::size_t(p.height / 2) * p.width + p.width / 2;
    q.pixels[middle] ^= 0xFFFFFF;
    Finish(q);
    return q;
}

// The indices of a one-image GIF, top-down; empty when it cannot be read.
std::vector<BYTE> GifIndices(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    std::vector<BYTE> out;
    if (!gif) return out;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1) {
        const SavedImage& image = gif->SavedImages[0];
        out.assign(image.RasterBits, image.RasterBits + std::size_t(image.ImageDesc.Width) * image.ImageDesc.Height);
    }
    DGifCloseFile(gif, &error);
    return out;
}

// The picture as libimagequant takes it: red, green, blue, alpha bytes, opaque.
std::vector<BYTE> Rgba(const Picture& p) {
    std::vector<BYTE> rgba(p.topDown.size() * 4);
    for (std::size_t i = 0; i < p.topDown.size(); ++i) {
        rgba[4 * i] = BYTE(p.topDown[i] >> 16);
        rgba[4 * i + 1] = BYTE(p.topDown[i] >> 8);
        rgba[4 * i + 2] = BYTE(p.topDown[i]);
        rgba[4 * i + 3] = 255;
    }
    return rgba;
}

void Row(const std::string& what, const bench::Stats& ours, long ourSize, double ourPsnr, const std::string& peer,
         const bench::Stats& theirs, long theirSize, double theirPsnr) {
    std::printf("  %-30s ours %24s ms %8ld B %5.1f dB   %-16s %26s ms %8ld B %5.1f dB   time x%.2f  size x%.2f\n",
                what.c_str(), bench::Format(ours, 1e-3).c_str(), ourSize, ourPsnr, peer.c_str(),
                bench::Format(theirs, 1e-3).c_str(), theirSize, theirPsnr, bench::Ratio(ours, theirs),
                theirSize > 0 ? double(ourSize) / double(theirSize) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef BW_BENCH_SANITIZED
    std::printf("built with the sanitizers: these times measure them (use the bench preset)\n");
#endif
    // `bitmap_bench lzw` runs the coder lines alone (for a profile).
    const bool lzwOnly = argc > 1 && std::string(argv[1]) == "lzw";
    // `bitmap_bench quantise`: the GIF lines beside libimagequant alone, on the button.
    const bool quantiseOnly = argc > 1 && std::string(argv[1]) == "quantise";
    // `bitmap_bench safe`: the button's GIF saved as the program saves it (its replacing writer:
    // temporary, flush to the disk, rename) beside libimagequant + giflib writing a plain file.
    const bool safeOnly = argc > 1 && std::string(argv[1]) == "safe";
    // `bitmap_bench gif-files`: the button's GIFs written once each, untimed (the safe save and
    // the plain file at 256, 64 and 16 colours, in that order), for comparing two builds' files:
    // the diffusion's random state carries on from image to image, so only a fresh process's
    // fixed sequence gives the same files every time.
    const bool gifFiles = argc > 1 && std::string(argv[1]) == "gif-files";
    // `bitmap_bench many [SIZE]`: the many-colour picture's lines alone (one size, for a profile).
    const bool manyOnly = argc > 1 && std::string(argv[1]) == "many";
    const int manySize = manyOnly && argc > 2 ? std::atoi(argv[2]) : 0;
    // `bitmap_bench checksums`: the checksum lines of every bench picture's GIFs alone.
    const bool checksumsOnly = argc > 1 && std::string(argv[1]) == "checksums";
    // `bitmap_bench setup`: a GIF's fixed cost, the GIFs of 1 x 1 and 8 x 8 pictures beside the
    // button's.
    const bool setupOnly = argc > 1 && std::string(argv[1]) == "setup";
    // `bitmap_bench jpeg [ROUNDS]`: the JPEG lines alone (in more rounds, on a busy machine).
    const bool jpegOnly = argc > 1 && std::string(argv[1]) == "jpeg";
    const int jpegRounds = jpegOnly && argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
    MagickCoreGenesis(argv[0], MagickFalse);
    // One thread for ImageMagick, as for every other contestant.
    SetMagickResourceLimit(ThreadResource, 1);
    Magick magick;
    CTessro tessro(CTessro::kAppStackAllowance);
    TessroContextConversion conversion(tessro.GetContext());
    Ours ours{&conversion};
    const std::string dir = "bw_bench_out";
    std::system(("mkdir -p " + dir).c_str());
    bool failed = false;
    auto psnr = [&](const Picture& p, const std::string& path) {
        const std::vector<std::uint32_t> back = magick.Read(path, p.width, p.height);
        if (back.empty()) {
            failed = true;
            return 0.0;
        }
        return bench::Psnr(back.data(), p.topDown.data(), back.size());
    };
    if (checksumsOnly || (!gifFiles && !lzwOnly && !manyOnly && !jpegOnly && !setupOnly))
        failed |= !PrintGifChecksums(dir);
    if (checksumsOnly) {
        MagickCoreTerminus();
        return failed ? 1 : 0;
    }
    std::printf("times: median [fastest-slowest round] of processor time; PSNR of the file read back\n");
    if (gifFiles) {
        const Picture p = Button();
        for (int colours : {256, 64, 16}) {
            const std::string tag = std::to_string(colours);
            failed |= !ours.SafeGifFile(p, dir + "/" + p.name + "_safe" + tag + ".gif", colours);
            failed |= !ours.Gif(p, dir + "/" + p.name + "_ours" + tag + ".gif", colours);
        }
        std::printf("%s\n", failed ? "a writer failed" : "the button's GIFs written once in bw_bench_out/");
        MagickCoreTerminus();
        return failed ? 1 : 0;
    }
    if (setupOnly) {
        // Microseconds a call: at one pixel a GIF costs what every picture pays whatever its
        // size (the writer's and the quantiser's set-up, the header, the palette, the file).
        const Picture button = Button();
        std::printf("GIF, 256 colours with diffusion, a plain file: what a picture costs before its pixels\n");
        for (const Picture& p : {Crop(button, 1), Crop(button, 8), button}) {
            const Picture pictures[2] = {p, OnePixelApart(p)};
            const std::vector<BYTE> rgba[2] = {Rgba(pictures[0]), Rgba(pictures[1])};
            const std::string mine = dir + "/" + p.name + "_setup_ours.gif",
                              theirs = dir + "/" + p.name + "_setup_liq10.gif";
            int ourCall = 0, theirCall = 0;
            const auto t = bench::Interleaved(
                {[&] { failed |= !ours.Gif(pictures[ourCall++ & 1], mine, 256); },
                 [&] {
                     const int k = theirCall++ & 1;
                     failed |= !QuantisedGif(pictures[k], rgba[k], theirs, 256);
                 }});
            std::printf("  %-30s ours %24s us   %-16s %26s us   time x%.2f\n",
                        (std::to_string(p.width) + "x" + std::to_string(p.height) + ", 2 in turns").c_str(),
                        bench::Format(t[0]).c_str(), "libimagequant 10", bench::Format(t[1]).c_str(),
                        bench::Ratio(t[0], t[1]));
        }
        MagickCoreTerminus();
        return failed ? 1 : 0;
    }
    if (safeOnly) {
        // The whole process's processor time (a save may hand work to other threads) and the
        // wall clock (which counts the waits for the disk).
        const Picture pictures[2] = {Button(), OnePixelApart(Button())};
        const std::vector<BYTE> rgba[2] = {Rgba(pictures[0]), Rgba(pictures[1])};
        std::printf("%s %dx%d: ours written through the program's replacing writer (a temporary, flushed to the "
                    "disk, renamed over the old file); libimagequant 10 + giflib coding into memory, then the "
                    "same temporary, flush and rename; both over the file of the call before\n",
                    pictures[0].name.c_str(), pictures[0].width, pictures[0].height);
        for (const auto& clock : {std::make_pair(CLOCK_PROCESS_CPUTIME_ID, "processor time of the process"),
                                  std::make_pair(CLOCK_MONOTONIC, "wall-clock time")}) {
            std::printf(" %s\n", clock.second);
            for (int colours : {256, 64, 16}) {
                for (bool turns : {false, true}) {
                    bench::Options options;
                    options.clock = clock.first;
                    const std::string tag = std::to_string(colours);
                    const std::string mine = dir + "/button_safe" + tag + ".gif",
                                      theirs = dir + "/button_liq10_safe" + tag + ".gif";
                    int ourCall = 0, theirCall = 0;
                    const auto t = bench::Interleaved(
                        {[&] {
                             const int k = turns ? ourCall++ & 1 : 0;
                             failed |= !ours.SafeGifFile(pictures[k], mine, colours);
                         },
                         [&] {
                             const int k = turns ? theirCall++ & 1 : 0;
                             failed |= !QuantisedGifSafe(pictures[k], rgba[k], theirs, colours);
                         }},
                        options);
                    Row("GIF " + tag + (turns ? ", 2 pictures in turns" : ", safe save"), t[0], FileSize(mine),
                        psnr(pictures[turns ? (ourCall + 1) & 1 : 0], mine), "libimagequant 10", t[1],
                        FileSize(theirs), psnr(pictures[turns ? (theirCall + 1) & 1 : 0], theirs));
                }
            }
        }
        MagickCoreTerminus();
        if (failed) std::printf("a writer failed or an output could not be read back\n");
        return failed ? 1 : 0;
    }

    // A writer line beside its peer: the same picture every call, then (turns) two pictures one
    // pixel apart in turns, each call a picture other than the call before's, as a user's saves
    // of different pictures are.
    auto pair = [&](const std::string& what, const Picture (&pictures)[2], const std::string& mine,
                    const std::string& theirs, const std::string& peer, const bench::Options& options,
                    const std::function<bool(int, const std::string&)>& ourWrite,
                    const std::function<bool(int, const std::string&)>& theirWrite) {
        for (bool turns : {false, true}) {
            int ourCall = 0, theirCall = 0;
            const auto t = bench::Interleaved({[&] { failed |= !ourWrite(turns ? ourCall++ & 1 : 0, mine); },
                                               [&] { failed |= !theirWrite(turns ? theirCall++ & 1 : 0, theirs); }},
                                              options);
            Row(what + (turns ? ", 2 in turns" : ""), t[0], FileSize(mine),
                psnr(pictures[turns ? (ourCall + 1) & 1 : 0], mine), peer, t[1], FileSize(theirs),
                psnr(pictures[turns ? (theirCall + 1) & 1 : 0], theirs));
        }
    };

    // The many-colour picture at 32 to 512 px: a 256-colour GIF beside libimagequant + giflib.
    if (!lzwOnly && !jpegOnly) {
        std::printf("many-colour picture, GIF 256 colours with diffusion beside libimagequant 10 + giflib\n");
        for (int size : kManyColourSizes) {
            if (manySize != 0 && size != manySize) continue;
            const Picture pictures[2] = {ManyColour(size, 0), ManyColour(size, 1)};
            const std::vector<BYTE> rgba[2] = {Rgba(pictures[0]), Rgba(pictures[1])};
            bench::Options options;
            options.rounds = size >= 512 ? 5 : 9;
            const std::string base = dir + "/" + pictures[0].name;
            pair(
                std::to_string(size) + "x" + std::to_string(size), pictures, base + "_ours256.gif",
                base + "_liq10_256.gif", "libimagequant 10", options,
                [&](int k, const std::string& path) { return ours.Gif(pictures[k], path, 256); },
                [&](int k, const std::string& path) { return QuantisedGif(pictures[k], rgba[k], path, 256); });
        }
    }

    for (const Picture& p : {Button(), Photo()}) {
        if (manyOnly) break;
        const bool small = p.width < 400;
        bench::Options options;
        options.rounds = jpegRounds ? jpegRounds : small ? 9 : 5;
        std::printf("%s %dx%d\n", p.name.c_str(), p.width, p.height);
        const Picture pictures[2] = {p, OnePixelApart(p)};
        Image* images[2] = {magick.Make(pictures[0]), magick.Make(pictures[1])};
        const std::string base = dir + "/" + p.name;
        const std::vector<BYTE> rgba = Rgba(p);
        const std::vector<BYTE> rgbas[2] = {rgba, Rgba(pictures[1])};
        for (int colours : {256, 64, 16}) {
            if (lzwOnly || quantiseOnly || jpegOnly) break;
            const std::string tag = std::to_string(colours);
            pair(
                "GIF " + tag + " colours, diffusion", pictures, base + "_ours" + tag + ".gif",
                base + "_im" + tag + ".gif", "ImageMagick", options,
                [&](int k, const std::string& path) { return ours.Gif(pictures[k], path, colours); },
                [&](int k, const std::string& path) { return magick.Gif(images[k], path, colours); });
        }
        for (int colours : {256, 64, 16}) {
            // The same quantise-and-GIF work beside libimagequant at its fastest.
            if (lzwOnly || jpegOnly || (quantiseOnly && !small)) break;
            const std::string tag = std::to_string(colours);
            pair(
                "GIF " + tag + " colours, diffusion", pictures, base + "_ours" + tag + ".gif",
                base + "_liq10_" + tag + ".gif", "libimagequant 10", options,
                [&](int k, const std::string& path) { return ours.Gif(pictures[k], path, colours); },
                [&](int k, const std::string& path) { return QuantisedGif(pictures[k], rgbas[k], path, colours); });
        }
        if (quantiseOnly) {
            for (Image* image : images) DestroyImage(image);
            continue;
        }
        for (int bits : {8, 4}) {
            if (jpegOnly) break;
            // Coder alone: a 3-3-2 palette (at 16 colours 1-2-1) and the same indices on both sides.
            const int count = 1 << bits;
            std::vector<BYTE> topDown(p.topDown.size()), bottomUp(p.pixels.size());
            auto index = [bits](std::uint32_t c) {
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                if (bits == 4) return BYTE((r >> 7) << 3 | (g >> 6) << 1 | (b >> 7));
                return BYTE((r >> 5) << 5 | (g >> 5) << 2 | (b >> 6));
            };
            for (std::size_t i = 0; i < topDown.size(); ++i) topDown[i] = index(p.topDown[i]);
            for (std::size_t i = 0; i < bottomUp.size(); ++i) bottomUp[i] = index(p.pixels[i]);
            std::vector<BYTE> paletteStorage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
            LOGPALETTE* palette = reinterpret_cast<LOGPALETTE*>(paletteStorage.data());
            palette->palVersion = 0x300;
            palette->palNumEntries = WORD(count);
            std::vector<GifColorType> colours(count);
            for (int i = 0; i < count; ++i) {
                const BYTE r = bits == 4 ? BYTE((i >> 3) * 255) : BYTE((i >> 5) * 255 / 7);
                const BYTE g = bits == 4 ? BYTE(((i >> 1) & 3) * 85) : BYTE(((i >> 2) & 7) * 255 / 7);
                const BYTE b = bits == 4 ? BYTE((i & 1) * 255) : BYTE((i & 3) * 255 / 3);
                palette->palPalEntry[i] = PALETTEENTRY{r, g, b, 0};
                colours[i] = GifColorType{r, g, b};
            }
            const std::string tag = std::to_string(count);
            const std::string mine = base + "_lzw" + tag + "_ours.gif", theirs = base + "_lzw" + tag + "_giflib.gif";
            const std::string sicle = base + "_lzw" + tag + "_gifsicle.gif";
            std::vector<BYTE> ourBytes, theirBytes, sicleBytes;
            std::function<void()> gifsicleBody;
#if BW_GIFSICLE
            Gifsicle gifsicle(topDown, p.width, p.height, colours);
            gifsicleBody = [&] { failed |= !gifsicle.Write(sicleBytes); };
#endif
            // The three in turns, round by round, on the same indices.
            const auto t = bench::Interleaved(
                {[&] {
                     LzwWriter writer;
                     failed |= !writer.Write(ourBytes, bottomUp, p.width, p.height, palette, bits);
                 },
                 [&] { failed |= !GiflibEncode(theirBytes, topDown, p.width, p.height, colours); }, gifsicleBody},
                options);
            failed |= !WriteBytesToFile(mine, ourBytes) || !WriteBytesToFile(theirs, theirBytes);
            const bool same = GifIndices(mine) == topDown && GifIndices(theirs) == topDown;
            failed |= !same;
            // Microseconds: the button's coding is a few of them.
            std::printf("  %-30s ours %24s us %8ld B   %-16s %26s us %8ld B   time x%.2f  size x%.2f  %s\n",
                        ("LZW " + tag + " colours, same indices").c_str(), bench::Format(t[0]).c_str(), FileSize(mine), "giflib",
                        bench::Format(t[1]).c_str(), FileSize(theirs), bench::Ratio(t[0], t[1]),
                        double(FileSize(mine)) / double(FileSize(theirs)), same ? "indices equal" : "INDICES DIFFER");
            if (gifsicleBody) {
                failed |= !WriteBytesToFile(sicle, sicleBytes);
                const bool sicleSame = GifIndices(sicle) == topDown;
                failed |= !sicleSame;
                std::printf("  %-30s ours %24s us %8ld B   %-16s %26s us %8ld B   time x%.2f  size x%.2f  %s\n",
                            ("LZW " + tag + " colours, same indices").c_str(), bench::Format(t[0]).c_str(),
                            FileSize(mine), "gifsicle", bench::Format(t[2]).c_str(), FileSize(sicle),
                            bench::Ratio(t[0], t[2]), double(FileSize(mine)) / double(FileSize(sicle)),
                            sicleSame ? "indices equal" : "INDICES DIFFER");
            } else {
                std::printf("  %-30s built without gifsicle's source (tools/setup fetches it)\n", "  LZW beside gifsicle");
            }
        }
        if (!lzwOnly && !jpegOnly) {
            pair(
                "PNG 8-bit 256 colours", pictures, base + "_ours.png", base + "_liq.png", "libimagequant", options,
                [&](int k, const std::string& path) { return ours.Png(pictures[k], path); },
                [&](int k, const std::string& path) { return QuantisedPng(pictures[k], rgbas[k], path); });
            std::printf("  %-30s ours: our quantiser, zlib level 9; libimagequant: its quantiser, libpng's "
                        "simplified writer at zlib's default level (6)\n", "  PNG: not the same work");
        }
        if (!lzwOnly) {
            const std::string mine = base + "_ours.jpg", theirs = base + "_im.jpg";
            pair(
                "JPEG q75, 4:2:0, std Huffman", pictures, mine, theirs, "ImageMagick", options,
                [&](int k, const std::string& path) { return ours.Jpeg(pictures[k], path); },
                [&](int k, const std::string& path) { return magick.Jpeg(images[k], path); });
            std::printf("  %-30s ours %s, ImageMagick %s (as read back)\n", "  JPEG settings written",
                        magick.JpegSettings(mine).c_str(), magick.JpegSettings(theirs).c_str());
            const std::string direct = base + "_libjpeg.jpg";
            pair(
                "JPEG q75, 4:2:0, std Huffman", pictures, mine, direct, "libjpeg direct", options,
                [&](int k, const std::string& path) { return ours.Jpeg(pictures[k], path); },
                [&](int k, const std::string& path) { return LibjpegDirect(pictures[k], path); });
            // Each side once more on the same picture, untimed: the files must be the same.
            failed |= !ours.Jpeg(pictures[0], mine) || !LibjpegDirect(pictures[0], direct);
            const bool same = bench::FileBytes(mine) == bench::FileBytes(direct);
            failed |= !same;
            std::printf("  %-30s %s\n", "  JPEG beside libjpeg direct", same ? "the same bytes" : "THE BYTES DIFFER");
        }
        for (Image* image : images) DestroyImage(image);
    }
    MagickCoreTerminus();
    if (failed) std::printf("a writer failed or an output could not be read back\n");
    return failed ? 1 : 0;
}
