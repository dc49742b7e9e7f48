// The type file a gallery delete rewrites: the input is a folder's "QTWTypes.twt"; the entry
// taken out is the one its first "$" names (so that deletes find something to remove), then one
// no entry names.
#include <string>

#include "gallery/GalleryTypeFile.h"
#include "tests/fuzz/FuzzTarget.h"
#include "util/FileUtils.h"

BW_FUZZ_TARGET(typefileremove)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string name = "absent.qtw";
    const std::size_t dollar = text.find('$');
    if (dollar != std::string::npos) {
        const std::size_t end = text.find_first_of("$\r\n", dollar + 1);
        name = text.substr(dollar + 1, end == std::string::npos ? std::string::npos : end - dollar - 1);
    }
    fuzz::WriteTempFile("QTWTypes.twt", data, size);
    const CString folder(fuzz::ProgramPath(fuzz::TempFolder()).c_str());
    RemoveTypeFileEntry(folder, CString(name.data(), static_cast<int>(name.size())));
    RemoveTypeFileEntry(folder, "absent.qtw");
    // The type file is there afterwards, old or new.
    if (!CFileUtils::FileExists(CFileUtils::WithBackslash(folder) + "QTWTypes.twt"))
        __builtin_trap();
}
