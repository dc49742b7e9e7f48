// The look a save takes at a file it replaces later, and the check of the file against it right
// before it is replaced: one piece of code for a batch's commit and a writer's alone.
#include "util/FileLayerWrites.h"

#include "util/FileLayerPrimitives.h"
#include "util/ReplacementBatchCommit.h"

namespace FileSystem {

bool RecentBytes(const char* target, const FileStamp& stamp, FileStamp& at, FileCheck& bytes)
{
    if (!stamp.Known() || !StampTooRecent(stamp))
        return false;
    // As this process's last commit placed it: what that commit recorded of its bytes is what is
    // compared, not read now. (Its stamp alone cannot tell another program's write in the same
    // tick, its size kept, from none.)
    if (PlacedBefore(target, stamp, bytes)) {
        at = stamp;
        return true;
    }
    // (Not readable now: the stamp alone decides, too recent as it is.)
    std::string read;
    return ReadStamped(target, read, &at, &bytes);
}

FileLook LookFrom(const char* target, bool present, const FileStamp& stamp)
{
    FileLook look;
    look.taken = true;
    look.there = present;
    look.stamp = stamp;
    if (present && RecentBytes(target, stamp, look.stamp, look.bytes))
        look.undecided = true;
    return look;
}

FileLook LookAtFile(const char* path)
{
    Status status;
    const bool there = GetStatus(path, status);
    return LookFrom(path, there, there && !status.folder && !status.link ? status.stamp : FileStamp());
}

bool AsLooked(const FileStamp* seen, const FileCheck* bytes, bool undecided, const FileStamp& stamp,
              const std::function<bool(std::string&)>& read)
{
    if (seen && stamp == *seen && !(undecided && bytes))
        return true;
    if (!bytes)
        return !seen;  // (nothing known of it, a link say: nothing to compare)
    if (stamp.Known() && stamp.size != bytes->size)
        return false;
    std::string now;
    return read(now) && static_cast<std::int64_t>(now.size()) == bytes->size &&
           ContentSum(now.data(), now.size()) == bytes->sum;
}

}  // namespace FileSystem
