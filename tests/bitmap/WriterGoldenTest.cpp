// Golden outputs: the quantiser's palettes and the GIF, PNG and JPEG files written through the
// real rasterizer, pinned as hashes of their bytes. Any change to the palettes chosen, the
// conversions or the coders shows here; a change that is meant must update the table (the
// failure message prints the new hash).
//
// The pictures are made here with integer arithmetic only, so that every build (host, 32 and
// 64 bits) starts from the same pixels.
#include "bitmap/GifImageExporter.h"
#include "bitmap/JpegImageExporter.h"
#include "bitmap/PaletteQuantiser.h"
#include "bitmap/PngImageExporter.h"
#include "bitmap/TessroContextConversion.h"
#include "raster/Tessro.h"
#include "tests/bitmap/TestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

// A named namespace: the test sources are compiled as one unit, beside other files' helpers.
namespace writer_golden {

std::uint64_t Fnv1a(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

std::string Hex(std::uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int t, int scale) {
  std::uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    const int v = (int((a >> s) & 0xFF) * (scale - t) + int((b >> s) & 0xFF) * t + scale / 2) / scale;
    out |= std::uint32_t(v) << s;
  }
  return out;
}

struct Picture {
  int width, height;
  std::vector<std::uint32_t> pixels;  // bottom-up, as the writers take them
};

// A web button: a rounded bar with a vertical gradient, a dark rim and a light label stripe on
// white, its edges antialiased by 4 x 4 samples; the corners clear when asked.
Picture Button(bool clearCorners) {
  Picture p{120, 36, std::vector<std::uint32_t>(120 * 36)};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int inside = 0, rim = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          // Distance to the bar's core segment in quarter pixels, squared.
          const int qx = 4 * x + sx + 1 - 4 * 60, qy = 4 * y + sy + 1 - 4 * 18;
          const int dx = std::max(0, std::abs(qx) - 4 * 42);
          const int d2 = dx * dx + qy * qy;
          inside += d2 <= 60 * 60;
          rim += d2 > 52 * 52 && d2 <= 60 * 60;
        }
      std::uint32_t c = Mix(0x3060C0, 0x102050, y, p.height);
      c = Mix(c, 0x081020, rim * 10, 16 * 16);
      if (y > 14 && y < 22 && x > 30 && x < 90 && (x / 3) % 4 != 0) c = Mix(c, 0xF0F0F0, 85, 100);
      std::uint32_t pixel = Mix(0xFFFFFF, c, inside, 16);
      if (clearCorners && inside == 0) pixel = 0xFF000000u;
      p.pixels[std::size_t(y) * p.width + x] = pixel;
    }
  return p;
}

// Smooth fields with noise: thousands of colours, as in a photograph.
Picture Field() {
  Picture p{64, 48, std::vector<std::uint32_t>(64 * 48)};
  std::uint32_t noise = 12345;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = int((noise >> 24) % 13) - 6;
      const int r = 40 + x * 3 + (x * y) % 17 + n, g = 200 - y * 3 + (x % 9) * 2 + n,
                b = 90 + ((x - 32) * (x - 32) + (y - 24) * (y - 24)) / 16 + n;
      auto clamp = [](int v) { return std::uint32_t(std::clamp(v, 0, 255)); };
      p.pixels[std::size_t(y) * p.width + x] = (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
    }
  return p;
}

// Colours scattered over the whole cube: more occupied cells of the quantiser's grid than it
// lists, so that its cut reads the cumulative grid.
Picture Scattered() {
  Picture p{96, 96, std::vector<std::uint32_t>(96 * 96)};
  std::uint32_t state = 99;
  for (std::uint32_t& c : p.pixels) c = ((state = state * 1664525u + 1013904223u) >> 8) & 0x00FFFFFFu;
  return p;
}

// 200 colours in runs of up to 7 pixels, in 32-bit arithmetic on every build.
Picture FewColours() {
  Picture p{37, 23, std::vector<std::uint32_t>(37 * 23)};
  std::uint32_t palette[200], state = 7;
  for (std::uint32_t& c : palette) c = ((state = state * 1664525u + 1013904223u) >> 8) & 0x00FFFFFFu;
  for (std::uint32_t i = 0; i < p.pixels.size(); ++i) {
    const std::uint32_t run = i / 4;  // runs of four
    p.pixels[i] = palette[run < 200 ? run : (run * 2654435761u >> 7) % 200u];
  }
  return p;
}

const Picture& PictureNamed(const std::string& name) {
  static const Picture button = Button(false), clearButton = Button(true), field = Field(), few = FewColours(),
                       scattered = Scattered();
  if (name == "button") return button;
  if (name == "scattered") return scattered;
  if (name == "clear button") return clearButton;
  if (name == "field") return field;
  return few;
}

struct PaletteBuffer {
  LOGPALETTE header;
  PALETTEENTRY more[255];
};

TEST(WriterGolden, QuantiserPalettes) {
  struct Case {
    const char* picture;
    int colours;
    const char* options;
    std::function<void(PaletteQuantiser&)> configure;
    const char* hash;
  };
  const auto plain = [](PaletteQuantiser&) {};
  const auto system = [](PaletteQuantiser& q) { q.includeSystemColours = true; };
  const auto twoWay = [](PaletteQuantiser& q) { q.twoWayCutsOnly = true; };
  const auto webSafe = [](PaletteQuantiser& q) { q.webSafeOnly = true; };
  const auto snaps = [](PaletteQuantiser& q) {
    q.SetWebSnapDistance(12);
    q.SetBlackWhiteSnapDistance(40);
  };
  const auto fixed = [](PaletteQuantiser& q) {
    q.AddFixedColour(255, 0, 0);
    q.AddFixedColour(16, 32, 80);
    q.AddFixedColour(250, 250, 250);
  };
  const Case cases[] = {
      {"button", 256, "plain", plain, "636b8cdd3772ab57"},
      {"button", 64, "plain", plain, "6c1285ce1ab250c2"},
      {"button", 16, "plain", plain, "b5e62305b76dddc2"},
      {"button", 64, "system colours", system, "ebc69b3a2d08a731"},
      {"button", 16, "two-way cuts", twoWay, "aeb57342f5aa0610"},
      {"button", 64, "web safe", webSafe, "2f5707885efc85d3"},
      {"button", 16, "snaps", snaps, "c082caac31c0542e"},
      {"button", 16, "fixed colours", fixed, "1a90b1e701922647"},
      {"clear button", 64, "plain", plain, "71cb97745f20e2c3"},
      {"field", 256, "plain", plain, "5eb8da68572ea67c"},
      {"field", 64, "plain", plain, "c51f1e81f6d5839b"},
      {"field", 16, "plain", plain, "b7532604c7a09a26"},
      {"field", 256, "system colours", system, "6277cd4bfe71f2d3"},
      {"field", 64, "two-way cuts", twoWay, "8aeeca556a88c9e3"},
      {"field", 32, "web safe", webSafe, "8472bf089494bec9"},
      {"field", 64, "snaps", snaps, "6420996dd4e546a5"},
      {"field", 64, "fixed colours", fixed, "35f60db229e302a7"},
      {"scattered", 256, "plain", plain, "09a276c6c3f4cdfb"},
      {"scattered", 64, "fixed colours", fixed, "15d3420caf4cf296"},
      {"scattered", 256, "system colours", system, "a9d093255cc7e998"},
      {"scattered", 16, "two-way cuts", twoWay, "e3f2981217c18e97"},
      {"scattered", 32, "web safe", webSafe, "1f038558ea0cd94b"},
      {"few", 256, "plain", plain, "163033bad8b982bf"},
      {"few", 64, "plain", plain, "e94c93f701d41d45"},
      {"few", 256, "snaps", snaps, "5def956c777ef09a"},
      {"button", 64, "fixed colours", fixed, "3fbffbebc10f6ef4"},
      {"field", 256, "fixed colours", fixed, "4f2f3d565001374a"},
      {"field", 16, "fixed colours", fixed, "a95a2aed8368bcd3"},
      {"scattered", 256, "fixed colours", fixed, "a87c9db6ed76bd88"},
      {"scattered", 16, "fixed colours", fixed, "c9ba8f579b6cdbb1"},
  };
  // One quantiser for all cases, as a writer reuses its cell buffer, and fresh ones beside it.
  for (const Case& c : cases) {
    const Picture& p = PictureNamed(c.picture);
    auto q = std::make_unique<PaletteQuantiser>();
    q->Clear();
    c.configure(*q);
    q->AddPixels(p.pixels.data(), p.pixels.size());
    q->CutBoxes(c.colours);
    PaletteBuffer palette{};
    const bool exact = q->MakePalette(&palette.header, c.colours);
    std::vector<std::uint8_t> bytes{std::uint8_t(exact)};
    for (int i = 0; i < palette.header.palNumEntries; ++i) {
      const PALETTEENTRY& e = (&palette.header.palPalEntry[0])[i];
      bytes.insert(bytes.end(), {e.peRed, e.peGreen, e.peBlue});
    }
    EXPECT_EQ(c.hash, Hex(Fnv1a(bytes.data(), bytes.size())))
        << c.picture << ", " << c.colours << " colours, " << c.options << ": " << palette.header.palNumEntries
        << " entries";
  }
}

TEST(WriterGolden, FilesThroughTheRasterizer) {
  // One context for all, as the application's: each file starts the dither afresh, so no case
  // depends on the cases before it.
  CTessro tessro(CTessro::kAppStackAllowance);
  TessroContextConversion conversion(tessro.GetContext());
  enum Format { kGif, kPng, kJpeg };
  struct Case {
    const char* picture;
    Format format;
    int bits, colours, dither;
    const char* options;  // t transparent, i interlaced, s standard colours, w web safe
    const char* hash;
  };
  const Case cases[] = {
      {"button", kGif, 8, 256, 2, "", "e3858bd496c9c817"},
      {"button", kGif, 8, 64, 2, "", "441d57b7414da4da"},
      {"button", kGif, 8, 16, 2, "", "32e741eacab78cbe"},
      {"button", kGif, 8, 64, 0, "", "de4583bc6529cce2"},
      {"button", kGif, 8, 256, 1, "", "2935c17460dd3690"},
      {"button", kGif, 4, 16, 2, "", "9f1d54a12980d36f"},
      {"button", kGif, 8, 32, 2, "s", "bda25bd22f772eac"},
      {"clear button", kGif, 8, 64, 2, "ti", "01beda28a14c3fd1"},
      {"field", kGif, 8, 256, 2, "", "147b918b2be7a816"},
      {"field", kGif, 8, 64, 2, "", "a1a23ac705e5f2db"},
      {"field", kGif, 8, 16, 2, "", "0eb58bc6f2f921b5"},
      {"field", kGif, 8, 128, 2, "w", "945d0fa8b72fc054"},
      {"few", kGif, 8, 256, 0, "", "08cb06d4345d7ec9"},
      {"few", kGif, 8, 256, 2, "t", "4f01db77e777074a"},
      {"button", kPng, 8, 256, 2, "", "ef76af7743cd3783"},
      {"field", kPng, 8, 64, 2, "", "a0197e00577ef01f"},
      {"clear button", kPng, 8, 64, 2, "t", "618635957a323e47"},
      {"few", kPng, 8, 256, 0, "", "20d3faa4f15cbbd6"},
      {"field", kPng, 24, 0, 0, "", "ab12aa695cc86915"},
      {"clear button", kPng, 32, 0, 0, "t", "d08e8b7b580a5a2c"},
      {"button", kJpeg, 8, 75, 0, "", "1f8ce72b5bf19c1e"},
      {"field", kJpeg, 8, 40, 0, "", "c57700e00258ab68"},
  };
  for (const Case& c : cases) {
    Picture p = PictureNamed(c.picture);
    const std::string options = c.options;
    auto has = [&](char o) { return options.find(o) != std::string::npos; };
    TempPath file("golden");
    std::unique_ptr<ImageExporter> writer;
    if (c.format == kGif) {
      auto gif = std::make_unique<GifImageExporter>();
      gif->interlace = has('i');
      writer = std::move(gif);
    } else if (c.format == kPng) {
      writer = std::make_unique<PngImageExporter>();
    } else {
      auto jpeg = std::make_unique<JpegImageExporter>();
      jpeg->SetQuality(c.colours);
      writer = std::move(jpeg);
    }
    writer->SetTessroContext(&conversion);
    ASSERT_EQ(0, writer->SetBitDepth(c.bits)) << c.picture;
    if (c.format != kJpeg && c.bits <= 8) {
      writer->SetPaletteSize(c.colours);
      writer->SetDitherMode(c.dither);
    }
    if (has('t')) writer->EnableTransparency();
    writer->SetStandardColours(has('s'));
    writer->SetWebSafeOnly(has('w'));
    ASSERT_EQ(0, writer->Open(file.path.c_str()));
    BITMAP image = ImageOf(p.pixels, p.width, p.height);
    ASSERT_EQ(0, writer->WriteImage(&image)) << c.picture;
    ASSERT_EQ(0, writer->Close());
    const std::vector<std::uint8_t> bytes = ReadFileBytes(file.path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(c.hash, Hex(Fnv1a(bytes.data(), bytes.size())))
        << c.picture << " as " << (c.format == kGif ? "GIF" : c.format == kPng ? "PNG" : "JPEG") << ", " << c.bits
        << " bits, " << c.colours << ", dither " << c.dither << ", options '" << c.options << "': " << bytes.size()
        << " bytes";
  }
}

}  // namespace writer_golden
