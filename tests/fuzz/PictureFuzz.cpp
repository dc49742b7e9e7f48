// The template engine's pictures for bitmap fills (PNG or JPEG, read from a file).
#include "components/stylekit/StyleDraw.h"
#include "tests/fuzz/FuzzTarget.h"

BW_FUZZ_TARGET(picture)
{
    const std::string path = fuzz::WriteTempFile("picture", data, size);
    stylekit::Picture picture;
    stylekit::LoadPicture(path, &picture);
}
