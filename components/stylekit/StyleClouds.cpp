/*
 * Parses a short text of cloud settings and computes a cloud strength from 0 to 1 at a picture
 * point. ParseClouds fills a CloudParams with values held within limits, and CloudValue sums
 * several layers of smoothed lattice noise from it. The noise comes from hashing cell coordinates
 * with a seed and keeps no state, so equal settings give the same clouds at each point.
 */
#include "components/stylekit/StyleClouds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace stylekit {

namespace {

// Unsigned arithmetic wraps by definition, so the hash is repeatable; its low 16 bits give a value
// from 0 to 1 inclusive.
double Lattice(std::int64_t ix, std::int64_t iy, std::uint32_t seed)
{
    std::uint32_t h = seed * 374761393u + static_cast<std::uint32_t>(ix) * 668265263u +
                      static_cast<std::uint32_t>(iy) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 65535.0;
}

// The slope is zero at 0 and 1, so neighbouring cells join without a crease; 0.25 becomes 0.15625.
double Smooth(double t) { return t * t * (3 - 2 * t); }

double ValueNoise(double x, double y, std::uint32_t seed)
{
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    // Far points repeat the lattice: a picture point beyond the int64 range has no cell of its own.
    const std::int64_t ix = static_cast<std::int64_t>(std::fmod(fx0, 1073741824.0));
    const std::int64_t iy = static_cast<std::int64_t>(std::fmod(fy0, 1073741824.0));
    const double fx = Smooth(x - fx0), fy = Smooth(y - fy0);
    const double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    const double top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

}  // namespace

// Case and spacing are free: "CLOUDS s7 Z2000" gives seed 7 and size 1024, the upper limit.
// *params is written only on success.
bool ParseClouds(const std::string& text, CloudParams* params)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (text.size() - i < 6)
        return false;
    for (int k = 0; k < 6; ++k)
        if (std::tolower(static_cast<unsigned char>(text[i + k])) != "clouds"[k])
            return false;
    i += 6;
    CloudParams out;
    bool haveDark = false, haveLight = false;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
        const char* begin = text.c_str() + i;
        char* end = nullptr;
        const double v = std::strtod(begin, &end);
        if (end == begin || !std::isfinite(v))
            return false;
        i += static_cast<std::size_t>(end - begin);
        switch (letter) {
        case 'S': out.seed = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::fmod(std::fabs(v), 4294967296.0))); break;
        case 'R': out.roughness = std::min(0.95, std::max(0.05, v)); break;
        case 'O': out.octaves = static_cast<int>(std::min(8.0, std::max(1.0, v))); break;
        case 'Z': out.size = std::min(1024.0, std::max(1.0, v)); break;
        case 'K': out.dark = static_cast<std::uint32_t>(std::min(16777215.0, std::max(0.0, v))); haveDark = true; break;
        case 'L': out.light = static_cast<std::uint32_t>(std::min(16777215.0, std::max(0.0, v))); haveLight = true; break;
        default: return false;
        }
    }
    // One colour alone is stored but does not count as having colours.
    out.haveColours = haveDark && haveLight;
    *params = out;
    return true;
}

double CloudValue(double x, double y, const CloudParams& params)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0;
    double total = 0, weight = 0, amplitude = 1, cell = params.size;
    for (int octave = 0; octave < params.octaves; ++octave) {
        // A different seed for each octave keeps the layers from repeating one another once cell
        // has stopped at 1.
        total += amplitude * ValueNoise(x / cell, y / cell, params.seed + static_cast<std::uint32_t>(octave));
        weight += amplitude;
        amplitude *= params.roughness;
        cell = std::max(cell / 2, 1.0);
    }
    // Averaging pulls values towards 0.5, so this spreads them about it: 0.25 becomes 0.05, while
    // 0.8 gives 1.04 and is cut to 1.
    const double t = (total / weight - 0.5) * 1.8 + 0.5;
    return std::min(1.0, std::max(0.0, t));
}

}  // namespace stylekit
