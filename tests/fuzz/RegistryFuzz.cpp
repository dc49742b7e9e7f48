// Registry values: whatever another program or an older version left under the program's keys
// is read back by the getters the pages use, into buffers of the sizes they use. The input's
// first byte is the value's type, the second picks the value's name among those the program
// reads; the rest is the value's data. The host build's registry is the in-memory one (names
// are few, so that it does not grow over a run); buffers are heap blocks of exactly their size,
// so that a write past one shows.
#include <vector>

#include "tests/fuzz/FuzzTarget.h"
#include "util/Registry.h"

BW_FUZZ_TARGET(registry)
{
    if (size < 2)
        return;
    static const char* const kNames[] = {"ExportDir", "ImportDirectory", "Generate", "CopyTemplatesFromCD",
                                         "FourteenDayUpdate", "ShowIEMenuWarning", ""};
    const DWORD type = data[0] % 6;
    const char* name = kNames[data[1] % (sizeof kNames / sizeof kNames[0])];
    const BYTE* value = data + 2;
    const DWORD valueSize = static_cast<DWORD>(size - 2);

    for (HKEY key : {OpenOptionsKey(), OpenStartupKey(nullptr)}) {
        if (!key)
            continue;
        SetRegValue(key, name, type, value, valueSize);
        GetRegDWORD(key, name);
        GetRegDWORDOrBinary(key, name);
        for (DWORD room : {1u, 2u, 4u, 16u, 260u, 1024u}) {
            std::vector<char> buffer(room);
            DWORD got = room;
            if (GetRegString(key, name, buffer.data(), &got) && (got > room || buffer[got < room ? got : room - 1]))
                __builtin_trap();  // a text read must be terminated inside its buffer
            std::vector<BYTE> bytes(room);
            DWORD kind = 0;
            DWORD length = room;
            QueryRegValue(key, name, &kind, bytes.data(), &length);
        }
        DWORD length = 0;
        QueryRegValue(key, name, nullptr, nullptr, &length);
        CloseRegKey(key);
    }
}
