// A folder's type file ("qtwtypes.twt") as the library maintenance meets it: any bytes. The
// upgrade drops entries whose style file is gone, the check measures every entry's thumbnail
// again, the state-variant rewrite marks a bar's state entries, and a template's graphic type
// is read from it. The folder holds a style file, a thumbnail and a bar's state thumbnail.
#include "bitmap/Bitmap32.h"
#include "document/Options.h"
#include "gallery/AutoGenerateTemplates.h"
#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadBack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

BW_FUZZ_TARGET(typefilerewrite)
{
    namespace fs = std::filesystem;
    const std::string folder = fuzz::TempFolder() + "/lib";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder + "/sub");
    WriteFile(folder + "/a.qtw", "Version : 2\r\n");
    WriteFile(folder + "/nav_off.qtw", "Version : 2\r\n");
    WriteFile(folder + "/nav_over.qgt", "not a picture");
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string typeFile = folder + "/qtwtypes.twt";
    WriteFile(typeFile, text);
    WriteFile(folder + "/sub/qtwtypes.twt", text);
    const CString programFolder = (fuzz::ProgramPath(folder) + "\\").c_str();

    CAutoGenerateTemplates::RemoveStateVariants(programFolder + "nav");
    // The marking only adds '*' at the start of lines within its read limit: the text past the
    // limit is kept as it was, and no byte is lost.
    const std::string marked = ReadBack(typeFile);
    const std::size_t limit = std::min<std::size_t>(size, CAutoGenerateTemplates::kStateVariantReadLimit);
    if (marked.size() < text.size() ||
        marked.compare(marked.size() - (size - limit), std::string::npos, text, limit, std::string::npos) != 0)
        __builtin_trap();

    COptions record;
    int preview = 0;
    CAutoGenerateTemplates::ReadTypeFromTypeFile("a.qtw", programFolder, &record, &preview);
    CAutoGenerateTemplates::UpgradeTypeFile(programFolder);
    WriteFile(typeFile, text);
    CAutoGenerateTemplates::CheckTypeFile(programFolder, false);
}
