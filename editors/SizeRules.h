// The arithmetic of the size and text panels, apart from their windows: the scale search that
// finds the scale giving a wanted size, the limits a size is held to, and the story arithmetic
// of the text panels. Every rule here guards its divisions: a graphic without a base size, a
// bar that was never laid out or a record without stories must give a usable answer, never a
// division by zero, an endless search or a NaN that later reaches the renderer. Portable.
#pragma once

#include <functional>

namespace SizeRules {

// The scale search stops when the size is this close to the wanted one (pixels), or after the
// number of halvings below: enough for any size the panels allow, and a bound for sizes that
// cannot be reached at all.
constexpr double kScaleTolerance = 0.1;
constexpr int kMaxScaleSteps = 100;
// No side of the whole graphic (shadow allowance included) may be smaller than this (pixels).
constexpr double kMinimumExtent = 2.0;
// The lowest scale when the record says nothing better.
constexpr double kDefaultMinimumScale = 0.1;

struct ScaleSearch {
    double scale;    // the scale found, or the starting scale when nothing could be searched
    int steps;       // halvings made
    bool converged;  // the size at the scale is within the tolerance of the wanted one
};

// The scale whose size with shadow, extent(scale), is within kScaleTolerance of target: a
// bisection between 0 and max(maxExtent, target) / baseSize, starting from startScale. A base
// size that is not above 0, a target or bound that is not a finite number, or an extent that
// grows no more (the shadow allowance cancels the graphic) answers startScale without searching
// or after at most kMaxScaleSteps halvings.
ScaleSearch FindScale(double target, double baseSize, double maxExtent, double startScale,
                      const std::function<double(double)>& extent);

// Width over height; 1 when either is not above 0.
double AspectRatio(double width, double height);

// The lowest scale: the shorter side of the whole graphic at scale 1 (with its shadow
// allowance) may not go below kMinimumExtent; kDefaultMinimumScale without a usable side.
double MinimumScale(double aspectRatio, double widthWithShadowAtOne, double heightWithShadowAtOne);

// A navigation bar scales with its rendered width: the scale that makes it wantedWidth wide,
// raised to the minimum. A bar without a width keeps the current scale.
double BarScale(double wantedWidth, double barWidth, double currentScale, double minimumScale);

// The size slider's scale: the present scale times wanted / present width. A present width of 0
// has nothing to scale from: the base width at scale 1 is used, and without one the scale stays.
double SliderScale(double wantedWidth, double presentWidth, double pendingScale, double baseWidth);

// A length kept at scale 1 from pixels at a scale; the pixels themselves when the scale is not
// above 0.
double UnscaledLength(double pixels, double scale);

// The manual width in pixels at a scale; 1 when that is not above 0.
double ConstrainedPixels(double constrainedWidth, double scale);

// The navigation bar's gap between buttons after a change of scale, kept unrounded; unchanged
// when the old scale is not above 0.
double ScaledSpacing(double spacing, double newScale, double oldScale);
// Rounded to the nearest integer, halves to the even one (4.5 gives 4, 5.5 gives 6).
int RoundHalfEven(double value);

// The render flag word: 1 (the whole page is laid out again) when the graphic does not fit the
// limits, or for a horizontal divider; else 0.
int FitsGraphic(int graphicType, double maxWidth, double maxHeight, int pixelWidth, int pixelHeight);

// A typed size: its leading decimal integer held to [minimum, maximum].
int ClampTyped(int value, int minimum, int maximum);

// A size typed into the width or height edit: a whole number of pixels above 0, spaces around
// it allowed. Anything else (letters, a sign, nothing, 0) answers false and leaves value alone:
// the panel keeps the graphic's size rather than guess one. A number too long for an int counts
// as kTypedSizeCeiling, which every limit lowers.
constexpr int kTypedSizeCeiling = 1000000000;
bool ParseTypedSize(const char* text, int& value);

}  // namespace SizeRules

namespace StoryRules {

// The story a style-properties entry belongs to: the menu lays its entries out in equal blocks,
// one per story of the style file (at most 3); an entry past the last whole block belongs to
// the last story. -1 when the entry belongs to no story: no stories, an id before the first
// story entry, or fewer entries than stories (blocks of no entries).
int MenuEntryStory(int commandId, int firstStoryCommand, int entryCount, int storyCount);

// A positioned text keeps its block height when its line count changes: the new point size.
// Counts below 1 count as 1.
double KeepBlockHeight(double points, int linesBefore, int linesAfter);

// The scale that shows a single story at newPoints instead of currentPoints; the scale stays
// when the current size is not above 0.
double ScaleForPointSize(double scale, double newPoints, double currentPoints);

// The font size to store for a story from a style's size: divided by the scale unless the
// graphic is measured (its size is its scale) or the scale is 0.
double FontSizeOriginalFrom(double value, double scale, bool measured);

}  // namespace StoryRules
