// The update information file a check downloads from the product's server, for the version and
// the specials checks.
#include "util/UpdateInfo.h"
#include "tests/fuzz/FuzzTarget.h"

BW_FUZZ_TARGET(updateinfo)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    for (const char* header : {"BARWRIGHT_UPDATE_INFO_FILE", "BARWRIGHT_SPECIAL_INFO_FILE"}) {
        CString address;
        CStringArray lines;
        bool latest = false;
        if (!ParseUpdateInfo(bytes, size, header, "Latest", address, lines, latest))
            continue;
        // Every line the reader gives is a piece of the input without its line break.
        std::size_t taken = static_cast<std::size_t>(address.GetLength());
        for (int i = 0; i < lines.GetSize(); ++i) {
            if (lines[i].Find('\n') >= 0)
                __builtin_trap();
            taken += static_cast<std::size_t>(lines[i].GetLength());
        }
        if (address.Find('\n') >= 0 || taken > size || (latest && lines.GetSize() != 0))
            __builtin_trap();
    }
}
