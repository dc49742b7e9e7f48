// Fakes of the application for the export tests: an option record, services that render
// prepared pictures, and helpers for temporary files and pictures.
#pragma once

#include "bitmap/AnimationRenderer.h"
#include "bitmap/Bitmap32.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/ExportRecord.h"
#include "tests/bitmap/ReferenceConversion.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Holds the export options as plain fields that a test sets directly and the getters read back.
// The setters write to the same fields, so a test can also see what the exporting code changed.
struct FakeRecord : ExportRecord {
  int exportType = 0, exportBpp = 8, exportDither = 0, exportPalette = 1, gifPaletteSize = 256,
      pngPaletteSize = 256, jpegQuality = 75, interlaced = 0, transparent = 0, transThreshold = 254,
      graphicType = 0, userBitmap = 0, pixelWidth = 16, pixelHeight = 16, stateCount = 1, currentState = 1;
  COLORREF background = 0x00FFFFFF;
  double scale = 1.0;
  SIZE outputSize{16, 16};
  std::vector<int> delays{10, 20, 30, 40};
  int transparentWrites = 0;  // each marks the record modified

  int GetExportType() const override { return exportType; }
  int GetExportBpp() const override { return exportBpp; }
  int GetExportDither() const override { return exportDither; }
  int GetExportPalette() const override { return exportPalette; }
  int GetGifPaletteSize() const override { return gifPaletteSize; }
  int GetPngPaletteSize() const override { return pngPaletteSize; }
  int GetJpegQuality() const override { return jpegQuality; }
  int GetInterlaced() const override { return interlaced; }
  int GetTransparent() const override { return transparent; }
  // Writing the value already held counts as a write too.
  void SetTransparent(int value) override {
    transparent = value;
    ++transparentWrites;
  }
  int GetTransThreshold() const override { return transThreshold; }
  COLORREF GetBackgroundColour() const override { return background; }
  int GetGraphicType() const override { return graphicType; }
  int GetUserBitmapGeneration() const override { return userBitmap; }
  int GetPixelWidth() const override { return pixelWidth; }
  int GetPixelHeight() const override { return pixelHeight; }
  double GetScale() const override { return scale; }
  void SetScale(double value) override { scale = value; }
  SIZE GetOutputSize() const override { return outputSize; }
  double GetShadowWidthMargin() const override { return 0; }
  double GetScaledWidth() const override { return outputSize.cx * scale; }
  double GetScaledHeight() const override { return outputSize.cy * scale; }
  int GetStateCount() const override { return stateCount; }
  void SelectState(int state, int) override { currentState = state; }
  // States count from 1, so state 1 reads delays[0]. A state past the end wraps: with the four
  // default delays, state 5 gives 10 again. The list must not be empty, because its size is the
  // divisor.
  int GetCurrentStateDelay() const override { return delays[std::size_t(currentState - 1) % delays.size()]; }
};

// Installs itself as the bitmap services for its lifetime, answers from data the test prepared,
// and counts or logs calls for the test to check. The record is borrowed, not owned. Its current
// state decides which picture GetRenderedBitmap returns, so SelectState on the record steers the
// services as well.
struct FakeServices : BitmapServices {
  FakeRecord* record = nullptr;
  ReferenceConversion conversion;
  CAnimationRenderer animation;
  bool hasAnimation = true;
  // The picture "rendered" for each state (1-based; state 1 also for single renders).
  std::vector<std::vector<std::uint32_t>> statePixels;
  std::vector<std::pair<int, int>> stateSizes;
  std::vector<std::pair<std::string, int>> internalErrors;
  int renderedBitmapsOut = 0;  // handed out and not yet deleted is the caller's business
  int paintDisabled = 0;
  bool waitCursor = false;
  int warnings = 0;

  // The destructor puts the former services back, so instances that overlap must be destroyed in
  // reverse order of creation.
  FakeServices() { previous = SetBitmapServices(this); }
  ~FakeServices() override { SetBitmapServices(previous); }

  void InternalError(const char* source, int line) override { internalErrors.emplace_back(source, line); }
  TessroConversion* GetTessroContext() override { return &conversion; }
  ExportRecord* GetOptions() override { return record; }
  // Rendering reports failure until there is at least one prepared picture.
  bool RenderPreview(int, int) override { return !statePixels.empty(); }
  bool RenderWithFlags(int, int) override { return !statePixels.empty(); }
  Bitmap32* GetRenderedBitmap(int, int) override {
    if (statePixels.empty()) return nullptr;
    // Without a record the first picture is used. A state number beyond the pictures wraps: with 3
    // of them, state 4 gives 3 % 3 = 0.
    const std::size_t state = record ? std::size_t(record->currentState - 1) % statePixels.size() : 0;
    auto* bitmap = new Bitmap32;
    // The sizes run parallel to statePixels, so a test that changes one state's size must resize
    // its words too; 10 x 9 needs 90.
    const auto size = stateSizes[state];
    std::vector<std::uint32_t> words = statePixels[state];
    // Only the local copy grows by the spare words, so statePixels keeps exactly the picture's
    // pixels for tests to compare with.
    words.resize(words.size() + kBitmap32SpareWords);
    bitmap->CreateFromPixels(size.first, size.second, words.data());
    ++renderedBitmapsOut;
    return bitmap;
  }
  // Each disabling call adds one and each enabling call takes one away, so 0 after an export means
  // the calls were balanced.
  void EnablePreviewPaint(bool enable) override { paintDisabled += enable ? -1 : 1; }
  bool HasOperationsManager() override { return true; }
  CAnimationRenderer* GetAnimationRenderer() override { return hasAnimation ? &animation : nullptr; }
  bool BeginWaitCursor() override { return waitCursor = true; }
  void EndWaitCursor() override { waitCursor = false; }
  void InformWarning(int, int) override { ++warnings; }
  // The messages told with a file's name: the message and the text it names.
  std::vector<std::pair<int, std::string>> reported;
  // A null argument is logged as empty text, since a std::string cannot be built from a null
  // pointer.
  void ReportError(int messageId, const char* argument) override { reported.emplace_back(messageId, argument ? argument : ""); }

  void SetStates(std::vector<std::vector<std::uint32_t>> pixels, int width, int height) {
    // The move comes first because the next line takes the number of states from statePixels, not
    // from the parameter.
    statePixels = std::move(pixels);
    stateSizes.assign(statePixels.size(), {width, height});
  }

private:
  BitmapServices* previous = nullptr;
};

// A fresh path in the test's working directory; the file is removed when it goes.
struct TempPath {
  // Removing a leftover from an earlier run means that Exists reports only a file made since this
  // object was constructed. Two live objects with the same name would share one file.
  explicit TempPath(const std::string& name) : path("bw_bitmap_test_" + name) { std::remove(path.c_str()); }
  ~TempPath() {
    std::remove(path.c_str());
    std::remove((path + ".tmp").c_str());
  }
  bool Exists() const {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  }
  std::string path;
};

// The result points into the vector and owns nothing, so the vector must outlive it and must not
// be reallocated meanwhile. A row takes four bytes a pixel, 40 for a width of 10.
inline BITMAP ImageOf(std::vector<std::uint32_t>& pixels, int width, int height) {
  return BITMAP{0, width, height, width * 4, 1, 32, pixels.data()};
}

// A deterministic picture of exactly `colours` distinct opaque colours (when it has room for
// them), in runs of equal pixels as in real graphics.
inline std::vector<std::uint32_t> PatternPicture(int width, int height, int colours, std::uint32_t seed = 1,
                                                 std::size_t maxRun = 7) {
  std::vector<std::uint32_t> palette;
  // Unsigned arithmetic wraps, so a given seed yields the same colours on every run.
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (int i = 0; i < colours; ++i) {
    state = state * 1664525u + 1013904223u;
    palette.push_back((state >> 8) & 0x00FFFFFFu);
  }
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  // The run is the pixel count shared among the colours, kept between 1 and maxRun: 100 pixels in
  // 10 colours give 10, cut to 7, while 64 colours give 1. Both colours and maxRun must be at
  // least 1, as each ends up as a divisor.
  std::size_t run = pixels.size() / std::size_t(colours);
  run = run < 1 ? 1 : run > maxRun ? maxRun : run;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::size_t k = i / run;
    // Every colour once in order, then in a scrambled order.
    const std::size_t pick = k < std::size_t(colours) ? k : (k * 2654435761u >> 7) % std::size_t(colours);
    // Because the run never exceeds an equal share, the ordered pass fits whenever there are at
    // least as many pixels as colours. In the 10 colour example it covers the first 70 pixels, and
    // the scrambled order fills the other 30.
    pixels[i] = palette[pick];
  }
  return pixels;
}
