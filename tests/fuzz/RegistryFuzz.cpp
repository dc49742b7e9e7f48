// Registry values: whatever another program or an older version left under the program's keys
// is read back by the getters the pages use, into buffers of the sizes they use. The input's
// first byte is the value's type, the second the length of the value's name (taken from the
// bytes after it); the rest is the value's data. The host build's registry is the in-memory
// one; buffers are heap blocks of exactly their size, so that a write past one shows.
#include <vector>

#include "tests/fuzz/FuzzTarget.h"
#include "util/Registry.h"

BW_FUZZ_TARGET(registry)
{
    if (size < 2)
        return;
    const DWORD type = data[0] % 6;
    const std::size_t nameLength = data[1] % 24;
    if (size < 2 + nameLength)
        return;
    const std::string name(reinterpret_cast<const char*>(data + 2), nameLength);
    const BYTE* value = data + 2 + nameLength;
    const DWORD valueSize = static_cast<DWORD>(size - 2 - nameLength);

    HKEY options = OpenOptionsKey();
    HKEY startup = OpenStartupKey(name.c_str());
    for (HKEY key : {options, startup}) {
        if (!key)
            continue;
        SetRegValue(key, name.c_str(), type, value, valueSize);
        GetRegDWORD(key, name.c_str());
        GetRegDWORDOrBinary(key, name.c_str());
        for (DWORD room : {1u, 2u, 4u, 16u, 260u, 1024u}) {
            std::vector<char> buffer(room);
            DWORD got = room;
            if (GetRegString(key, name.c_str(), buffer.data(), &got) && (got > room || buffer[got < room ? got : room - 1]))
                __builtin_trap();  // a text read must be terminated inside its buffer
            std::vector<BYTE> bytes(room);
            DWORD kind = 0;
            DWORD length = room;
            QueryRegValue(key, name.c_str(), &kind, bytes.data(), &length);
        }
        DWORD length = 0;
        QueryRegValue(key, name.c_str(), nullptr, nullptr, &length);
        CloseRegKey(key);
    }
}
