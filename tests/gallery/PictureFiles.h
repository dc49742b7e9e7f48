// Picture files made byte by byte for the gallery tests, without the program's writers (which
// need a graphic to export): PNG headers of any claimed size, true-colour PNGs and plain GIFs.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace picture_files {

inline void PutBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

inline void PutChunk(std::string& out, const char* type, const std::string& data)
{
    const std::string chunk = type + data;
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    out += chunk;
    PutBigEndian(out, static_cast<std::uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()))));
}

inline std::string PngSignatureAndHeader(std::uint32_t width, std::uint32_t height)
{
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    std::string out("\x89PNG\r\n\x1a\n", 8);
    PutChunk(out, "IHDR", header);
    return out;
}

// A header that reads, then an empty image data chunk and no pixels.
inline std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    std::string out = PngSignatureAndHeader(width, height);
    PutChunk(out, "IDAT", std::string());
    return out + std::string(32, 'x');
}

// An RGB PNG of pseudo-random pixels, stored without compression: it is as large as its pixels.
inline std::string NoisePng(int width, int height, unsigned seed)
{
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (int x = 0; x < width * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            raw.push_back(static_cast<char>((seed >> 16) & 0xFF));
        }
    }
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf size = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 0);
    std::string out = PngSignatureAndHeader(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    PutChunk(out, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), size));
    PutChunk(out, "IEND", std::string());
    return out;
}

// A GIF of one colour: a two-entry palette, codes of 3 bits with a clear code before the table
// would grow.
inline std::string PlainGif(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    auto word = [](std::string& out, int value) {
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>((value >> 8) & 0xFF));
    };
    std::string out = "GIF89a";
    word(out, width);
    word(out, height);
    out += std::string("\x80\x00\x00", 3);  // global table of 2 entries
    out += std::string({static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue), 0, 0, 0});
    out += ',';
    word(out, 0);
    word(out, 0);
    word(out, width);
    word(out, height);
    out.push_back('\0');
    out.push_back('\x02');  // minimum code size 2: clear 4, end 5, codes of 3 bits
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << count;
        count += 3;
        while (count >= 8) {
            data.push_back(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    put(4);
    for (int i = 0, run = 0; i < width * height; ++i) {
        if (run == 2) {  // the table would need 4-bit codes after two more entries
            put(4);
            run = 0;
        }
        put(0);
        ++run;
    }
    put(5);
    if (count)
        data.push_back(static_cast<char>(bits & 0xFF));
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::string block = data.substr(i, 255);
        out.push_back(static_cast<char>(block.size()));
        out += block;
    }
    out += std::string("\x00;", 2);
    return out;
}

}  // namespace picture_files
