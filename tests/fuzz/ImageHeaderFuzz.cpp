// A picture's size from its header alone (the gallery's placeholders): read from memory and from
// a file, which must agree, and equal to the importer's size wherever both give one.
#include "bitmap/ImageHeader.h"
#include "bitmap/ImageImport.h"
#include "components/imgrex/ImageDecoder.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

BW_FUZZ_TARGET(imageheader)
{
    const ImageHeaderSize fromMemory = ReadImageHeaderSize(data, size);
    const std::string path = fuzz::WriteTempFile("header.gif", data, size);
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        const ImageHeaderSize fromFile = ReadImageHeaderSize(file);
        std::fclose(file);
        if (fromFile.format != fromMemory.format || fromFile.valid != fromMemory.valid ||
            fromFile.width != fromMemory.width || fromFile.height != fromMemory.height)
            std::abort();
    }
    // A size the header gives is the size of the picture the importer decodes (the importer
    // may take headers this reader refuses: those go to it).
    imgrex::ImageInfo info;
    if (fromMemory.valid && imgrex::ReadInfo(data, size, info) == imgrex::Result::kOk &&
        (fromMemory.width != info.width || fromMemory.height != info.height))
        std::abort();
    RECT rect{0, 0, 0, 0};
    GetImageSizeFromHeader(path.c_str(), &rect);
}
