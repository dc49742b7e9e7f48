// The saved images as a visitor's browser shows them.
#pragma once

#include "tests/bitmap/GifDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace e2e {

// The pixels a viewer shows of a saved GIF (the first frame); empty when it does not decode.
inline std::vector<std::uint32_t> GifPixels(const std::string& path)
{
    DecodedGif gif;
    if (!DecodeGif(ReadFileBytes(path), gif).empty())
        return {};
    const std::vector<std::vector<std::uint32_t>> frames = ComposeGifFrames(gif);
    return frames.empty() ? std::vector<std::uint32_t>() : frames.front();
}

// How many pixels of two images of one size differ by more than a palette's dithering step in some
// colour (a GIF of the same picture written twice can differ in a few pixels by a step or two);
// -1 when the sizes differ.
inline int VisiblyDifferentPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    if (a.size() != b.size())
        return -1;
    constexpr int kStep = 24;
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)) > kStep) {
                ++count;
                break;
            }
    return count;
}

}  // namespace e2e
