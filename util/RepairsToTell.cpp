/*
 * Turns repair messages into length-prefixed text and back, and passes those left by ended starts
 * to the running one. Saving and loading wrap the formatter and the parser, and an empty path
 * fails the one and gives no messages from the other. Taking over loads each source, adds its
 * messages to those already taken and rewrites this start's own file before the source is given
 * up, so a failed save leaves the source for later.
 */
#include "util/RepairsToTell.h"

#include <algorithm>
#include <cstdio>

#include "util/FilePlatform.h"
#include "util/FileUtils.h"
#include "util/ReplacingWriter.h"

namespace {
const char kHeader[] = "Barwright repairs to tell 1\n";

// A decimal number of at most nine digits at bytes[at], which moves past it.
bool ReadNumber(const std::string& bytes, std::size_t& at, unsigned long& value)
{
    std::size_t digits = 0;
    value = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && digits < 9) {
        value = value * 10 + static_cast<unsigned long>(bytes[at] - '0');
        ++at;
        ++digits;
    }
    // A tenth digit fails the number instead of starting a new one. Nine digits reach 999999999 at
    // most, which fits a 32-bit unsigned long.
    return digits > 0 && !(at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9');
}
}  // namespace

std::string FormatRepairsToTell(const std::vector<RepairMessage>& messages)
{
    std::string text = kHeader;
    for (const RepairMessage& message : messages) {
        // Cut to the parser's bound: a longer list would stop the parser there and lose every
        // message after it.
        const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(message.list.GetLength()),
                                                         kMaxRepairListBytes);
        char line[48];
        std::snprintf(line, sizeof line, "%u %u\n", message.messageId, static_cast<unsigned>(length));
        text += line;
        text.append(message.list.GetString(), length);
        text += '\n';
    }
    return text;
}

std::vector<RepairMessage> ParseRepairsToTell(const std::string& bytes)
{
    std::vector<RepairMessage> messages;
    // Less the terminating NUL, which sizeof counts and the file does not hold.
    const std::size_t headerLength = sizeof kHeader - 1;
    if (bytes.compare(0, headerLength, kHeader) != 0)
        return messages;
    std::size_t at = headerLength;
    while (at < bytes.size() && messages.size() < kMaxRepairsToTell) {
        unsigned long id = 0, length = 0;
        if (!ReadNumber(bytes, at, id) || id == 0 || id > 0xFFFF || at >= bytes.size() || bytes[at] != ' ')
            break;
        ++at;
        if (!ReadNumber(bytes, at, length) || length > kMaxRepairListBytes || at >= bytes.size() || bytes[at] != '\n')
            break;
        ++at;
        // Since at is no more than bytes.size() here, the subtraction cannot wrap. The length
        // alone ends a list, so one may hold line ends itself: for "12 5\na.txt\n", id is 12,
        // length is 5, and at moves 6 bytes past the list and its line end.
        if (bytes.size() - at < length + 1 || bytes[at + length] != '\n')
            break;
        // A list is text: a NUL inside it would cut what the box shows.
        const std::string list = bytes.substr(at, length);
        if (list.find('\0') != std::string::npos)
            break;
        RepairMessage message;
        message.messageId = static_cast<unsigned>(id);
        message.list = CString(list.c_str(), static_cast<int>(list.size()));
        messages.push_back(message);
        at += length + 1;
    }
    return messages;
}

bool SaveRepairsToTell(const CString& path, const std::vector<RepairMessage>& messages)
{
    if (path.IsEmpty())
        return false;
    // With nothing to tell, a file that is already missing counts as success.
    if (messages.empty())
        return !CFileUtils::FileExists(path) || FileSystem::RemoveFile(path);
    const std::string text = FormatRepairsToTell(messages);
    return FileSystem::WriteWholeFile(path, text.data(), text.size());
}

std::vector<RepairMessage> LoadRepairsToTell(const CString& path)
{
    std::string bytes;
    if (path.IsEmpty() || !CFileUtils::FileExists(path) || !FileSystem::ReadWholeFile(path, bytes))
        return {};
    return ParseRepairsToTell(bytes);
}

CString OwnRepairsToTellPath(const CString& starts)
{
    return starts.IsEmpty() ? CString() : FileSystem::RunFolder(starts) + "RepairsToTell.txt";
}

std::vector<RepairMessage> TakeOverRepairsToTell(const CString& starts, const CString& shared, const CString& ownPath)
{
    std::vector<RepairMessage> taken;
    // True lets the caller drop the source; false leaves taken as it was.
    const auto keep = [&](const std::vector<RepairMessage>& theirs) {
        if (theirs.empty())
            return true;
        std::vector<RepairMessage> all = taken;
        all.insert(all.end(), theirs.begin(), theirs.end());
        // The earliest stay: 60 taken and 10 more keep the first 4 of the new ones.
        if (all.size() > kMaxRepairsToTell)
            all.resize(kMaxRepairsToTell);
        const CString folder = ownPath.Left(std::max(ownPath.ReverseFind('\\'), 0));
        if (!CFileUtils::FolderExists(folder)) {
            // The parent comes first. Neither result is looked at, as the save below decides.
            FileSystem::CreateFolder(starts);
            FileSystem::CreateFolder(folder);
        }
        if (!SaveRepairsToTell(ownPath, all))
            return false;  // (theirs stay for a later start)
        taken = all;
        return true;
    };
    if (!shared.IsEmpty() && CFileUtils::FileExists(shared)) {
        // (Moved to a name of this start's own first: of two starts only one takes it.)
        const CString mine = FileSystem::NextSiblingName(shared, ".~run");
        if (FileSystem::MoveEntry(shared, mine)) {
            if (keep(LoadRepairsToTell(mine)))
                FileSystem::RemoveFile(mine);
            else
                FileSystem::MoveEntry(mine, shared);
        }
    }
    if (!starts.IsEmpty())
        FileSystem::ClearGoneRunFolders(starts, [&](const CString& folder) {
            // (Theirs are this start's now: their file goes with their folder.)
            return keep(LoadRepairsToTell(folder + "RepairsToTell.txt"));
        });
    return taken;
}
