/*
 * Turns pixel sizes into scales and line counts into point sizes, with numbers in and out and no
 * shared state, so a caller may use the functions in any order. FindScale is the one search and
 * calls the caller's extent function for each trial scale; the other functions work in a single
 * pass. Positive keeps zero, negative, infinite and NaN divisors out of the SizeRules divisions.
 */
#include "editors/SizeRules.h"

#include <algorithm>
#include <cmath>

namespace SizeRules {

namespace {

bool Positive(double value) { return value > 0 && std::isfinite(value); }

}  // namespace

ScaleSearch FindScale(double target, double baseSize, double maxExtent, double startScale,
                      const std::function<double(double)>& extent)
{
    ScaleSearch result = {startScale, 0, false};
    // Without a base size, or with a size or bound that is no number, no scale gives the
    // target: the scale stays as it is.
    if (!Positive(baseSize) || !std::isfinite(target) || !std::isfinite(maxExtent) || !std::isfinite(startScale))
        return result;
    double low = 0.0;
    // Including the target keeps it in range even when it is above maxExtent: base 100, bound 500
    // and target 800 give 8, not 5.
    double high = std::max(maxExtent, target) / baseSize;
    double scale = startScale;
    // Halving works only if extent grows with the scale. The starting scale is tried first, so one
    // that already fits ends with 0 steps. Base 100 without shadow, target 300, bound 500, start
    // 1: size 100 is too small, low becomes 1, the next scale is 3 and the search converges after
    // 1 step.
    for (; result.steps < kMaxScaleSteps; ++result.steps) {
        const double size = extent(scale);
        if (std::fabs(size - target) <= kScaleTolerance) {
            result.converged = true;
            break;
        }
        if (size > target)
            high = scale;
        else
            low = scale;
        scale = low + (high - low) * 0.5;
    }
    // A target that the shadow allowance puts out of reach ends at the edge of the range; that
    // scale must still be one the record accepts.
    result.scale = Positive(scale) ? scale : startScale;
    return result;
}

double AspectRatio(double width, double height)
{
    return Positive(width) && Positive(height) ? width / height : 1.0;
}

double MinimumScale(double aspectRatio, double widthWithShadowAtOne, double heightWithShadowAtOne)
{
    const double side = aspectRatio > 1 ? heightWithShadowAtOne : widthWithShadowAtOne;
    return Positive(side) ? kMinimumExtent / side : kDefaultMinimumScale;
}

double BarScale(double wantedWidth, double barWidth, double currentScale, double minimumScale)
{
    if (!Positive(barWidth) || !std::isfinite(wantedWidth))
        return currentScale;
    return std::max(wantedWidth / barWidth * currentScale, minimumScale);
}

double SliderScale(double wantedWidth, double presentWidth, double pendingScale, double baseWidth)
{
    if (!std::isfinite(wantedWidth))
        return pendingScale;
    // Present width 200 at scale 0.5 and wanted width 300 give 0.75.
    if (Positive(presentWidth))
        return wantedWidth / presentWidth * pendingScale;
    return Positive(baseWidth) ? wantedWidth / baseWidth : pendingScale;
}

double UnscaledLength(double pixels, double scale)
{
    return Positive(scale) ? pixels / scale : pixels;
}

double ConstrainedPixels(double constrainedWidth, double scale)
{
    const double pixels = constrainedWidth * scale;
    return Positive(pixels) ? pixels : 1.0;
}

double ScaledSpacing(double spacing, double newScale, double oldScale)
{
    return Positive(oldScale) && std::isfinite(newScale) ? newScale / oldScale * spacing : spacing;
}

int RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = fraction > 0.5 ? floor + 1 : floor;
    // floor goes downward, so this holds for negatives too: -2.5 has floor -3, which is odd, and
    // gives -2.
    if (fraction == 0.5)
        rounded = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    // Casting a double outside the range of int is undefined, hence the clamp first.
    return static_cast<int>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

int FitsGraphic(int graphicType, double maxWidth, double maxHeight, int pixelWidth, int pixelHeight)
{
    const int kHorizontalDivider = 4;
    // The graphic needs more than half a pixel to spare: a limit of 100 accepts 99 pixels but not
    // 100.
    if (graphicType != kHorizontalDivider && maxWidth > pixelWidth + 0.5 && maxHeight > pixelHeight + 0.5)
        return 0;
    return 1;
}

int ClampTyped(int value, int minimum, int maximum)
{
    // The minimum is applied last and wins when the maximum lies below it.
    return std::max(std::min(value, maximum), minimum);
}

bool ParseTypedSize(const char* text, int& value)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    long long number = 0;
    int digits = 0;
    // Capping after each digit keeps the product far from overflow, while the loop still consumes
    // the remaining digits.
    for (; *text >= '0' && *text <= '9'; ++text, ++digits)
        number = std::min<long long>(number * 10 + (*text - '0'), kTypedSizeCeiling);
    while (*text == ' ' || *text == '\t')
        ++text;
    if (!digits || *text || number <= 0)
        return false;
    value = static_cast<int>(number);
    return true;
}

}  // namespace SizeRules

namespace StoryRules {

int MenuEntryStory(int commandId, int firstStoryCommand, int entryCount, int storyCount)
{
    const int stories = std::min(storyCount, 3);
    if (stories <= 0 || commandId < firstStoryCommand)
        return -1;
    // One entry is left out of the division: 13 entries and 3 stories give blocks of 4, so offset
    // 5 is story 1 and offset 12 is held to story 2.
    const int block = (entryCount - 1) / stories;
    if (block <= 0)
        return -1;
    const int story = (commandId - firstStoryCommand) / block;
    return std::min(story, stories - 1);
}

double KeepBlockHeight(double points, int linesBefore, int linesAfter)
{
    // 12 points going from 2 lines to 3 become 8.
    return points * std::max(linesBefore, 1) / std::max(linesAfter, 1);
}

double ScaleForPointSize(double scale, double newPoints, double currentPoints)
{
    // Written as a negation so that NaN is refused as well.
    if (!(currentPoints > 0) || !std::isfinite(newPoints) || !(newPoints > 0))
        return scale;
    return scale * newPoints / currentPoints;
}

double FontSizeOriginalFrom(double value, double scale, bool measured)
{
    return measured || !(scale > 0) ? value : value / scale;
}

}  // namespace StoryRules
