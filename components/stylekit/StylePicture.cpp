// Pictures for bitmap fills, PNG or JPEG, through the program's one reader of each library
// (bitmap/ImageReaderLibraries.h), which bounds what any file may cost.
#include <cstdio>
#include <new>

#include "bitmap/ImageReaderLibraries.h"
#include "components/stylekit/StyleDraw.h"

namespace stylekit {

namespace {

// Pictures larger than this are not textures anyone means; refuse them instead of allocating.
const int kMaxPictureSide = 4096;
const unsigned long long kMaxPicturePixels = static_cast<unsigned long long>(kMaxPictureSide) * kMaxPictureSide;

bool Load(std::FILE* file, bool png, Picture* picture)
{
    const BwImageSource source = {nullptr, 0, file};
    int width = 0, height = 0;
    const int header = png ? BwPngReadSize(&source, kMaxPictureSide, kMaxPicturePixels, &width, &height)
                           : BwJpegReadSize(&source, kMaxPictureSide, kMaxPicturePixels, &width, &height);
    if (header != kBwImageOk)
        return false;
    std::vector<unsigned int*> rows;
    try {
        picture->pixels.assign(static_cast<size_t>(width) * height, 0);
        rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = picture->pixels.data() + static_cast<size_t>(y) * width;
    const int code = png ? BwPngReadPixels(&source, kMaxPictureSide, kMaxPicturePixels, 1, rows.data(), width, height)
                         : BwJpegReadPixels(&source, kMaxPictureSide, kMaxPicturePixels, rows.data(), width, height);
    if (code != kBwImageOk)
        return false;
    // The reader's words carry transparency (0 opaque); a picture's carry alpha.
    for (std::uint32_t& pixel : picture->pixels)
        pixel ^= 0xFF000000u;
    picture->width = width;
    picture->height = height;
    return true;
}

}  // namespace

bool LoadPicture(const std::string& path, Picture* picture)
{
    *picture = Picture();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    unsigned char magic[4] = {0, 0, 0, 0};
    const size_t got = std::fread(magic, 1, sizeof magic, file);
    bool loaded = false;
    if (got >= 4 && magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G')
        loaded = Load(file, true, picture);
    else if (got >= 2 && magic[0] == 0xFF && magic[1] == 0xD8)
        loaded = Load(file, false, picture);
    std::fclose(file);
    if (!loaded)
        *picture = Picture();
    return loaded;
}

}  // namespace stylekit
