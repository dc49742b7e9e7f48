// A folder's type file checked for damage and, when damaged, kept aside: the input is the
// folder's "QTWTypes.twt"; the folder holds one graphic (a style file and its thumbnail).
// Afterwards the damaged bytes are whole under the new name and the folder has a list again that
// is neither empty nor damaged and names the graphic.
#include <cstdio>
#include <ctime>
#include <string>

#include "gallery/GalleryTypeFile.h"
#include "tests/fuzz/FuzzTarget.h"
#include "util/FileSystem.h"
#include "util/FileUtils.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

}  // namespace

BW_FUZZ_TARGET(typefiledamage)
{
    const std::string folder = fuzz::TempFolder();
    std::remove((folder + "/QTWTypes-damaged.twt").c_str());
    static const char style[] = "Trimwork\r\nGraphicType : 10\r\nText : Acme\r\n";
    static const std::uint8_t thumbnail[] = {'G', 'I', 'F', '8', '9', 'a', 60, 0, 40, 0, 0, 0, 0, ';'};
    fuzz::WriteTempFile("Graphic.qtw", reinterpret_cast<const std::uint8_t*>(style), sizeof style - 1);
    fuzz::WriteTempFile("Graphic.qgt", thumbnail, sizeof thumbnail);
    // Made before the list: a list that does not name it has lost it.
    for (const char* name : {"/Graphic.qtw", "/Graphic.qgt"})
        FileSystem::SetModifiedTime(fuzz::ProgramPath(folder + name).c_str(), std::time(nullptr) - 3600);
    fuzz::WriteTempFile("QTWTypes.twt", data, size);
    const CString programFolder(fuzz::ProgramPath(folder).c_str());
    if (!IsTypeFileDamaged(programFolder))
        return;
    const DamagedTypeFileAside kept = KeepDamagedTypeFileAside(programFolder);
    const CString& aside = kept.aside;
    if (aside.IsEmpty())
        return;  // could not be moved: left as it was
    if (!kept.rebuilt)
        __builtin_trap();  // nothing here makes a write fail
    const std::string original(reinterpret_cast<const char*>(data), size);
    if (ReadAll(std::string(FileSystem::NativePath(aside))) != original)
        __builtin_trap();
    const std::string list = ReadAll(folder + "/QTWTypes.twt");
    if (list.empty() || IsTypeFileDamaged(programFolder) || list.find("$Graphic.qtw\r\n") == std::string::npos)
        __builtin_trap();
    std::remove((folder + "/QTWTypes-damaged.twt").c_str());
}
