// The cloud fill: value noise summed over octaves, each octave half the cell size of the one
// before and weighted by the roughness, stretched in contrast and coloured between two colours.
// The same steps draw the cloud pictures of the texture gallery (tools/make-texture-content), so
// a thumbnail shows what the fill renders.
#pragma once

#include <cstdint>
#include <string>

namespace stylekit {

struct CloudParams {
    std::uint32_t seed = 1;
    double roughness = 0.5;  // 0.05 to 0.95: the weight of each finer octave
    int octaves = 4;         // 1 to 8
    double size = 32;        // the coarsest cell, picture pixels: 1 to 1024
    std::uint32_t dark = 0, light = 0xFFFFFF;  // COLORREF (0x00BBGGRR)
    bool haveColours = false;
};

// The parameters after a "Clouds" word: letter-value pairs S, R, O, Z, K, L in any order.
// Values outside their ranges are brought inside; false when the text is no cloud parameters.
bool ParseClouds(const std::string& text, CloudParams* params);

// The cloud's lightness at a picture point, 0 (dark) to 1 (light).
double CloudValue(double x, double y, const CloudParams& params);

}  // namespace stylekit
