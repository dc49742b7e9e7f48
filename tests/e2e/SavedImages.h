// The saved images as a visitor's browser shows them.
#pragma once

#include "tests/bitmap/GifDecoder.h"

#include <cstdint>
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

}  // namespace e2e
