// The messages of repairs a start kept for the next one to tell, read back from the user's
// profile, where anything may have changed the file. Whatever it holds, the reader gives no more
// messages and no longer lists than its bounds, each list a piece of the input, and what it gives
// reads back the same once written again.
#include "tests/fuzz/FuzzTarget.h"
#include "util/RepairsToTell.h"

#include <string>

BW_FUZZ_TARGET(repairstotell)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<RepairMessage> messages = ParseRepairsToTell(bytes);
    if (messages.size() > kMaxRepairsToTell)
        __builtin_trap();
    for (const RepairMessage& message : messages)
        if (message.messageId == 0 || static_cast<std::size_t>(message.list.GetLength()) > kMaxRepairListBytes ||
            bytes.find(message.list.GetString()) == std::string::npos)
            __builtin_trap();
    const std::vector<RepairMessage> again = ParseRepairsToTell(FormatRepairsToTell(messages));
    if (again.size() != messages.size())
        __builtin_trap();
    for (std::size_t i = 0; i < again.size(); ++i)
        if (again[i].messageId != messages[i].messageId || again[i].list != messages[i].list)
            __builtin_trap();
}
