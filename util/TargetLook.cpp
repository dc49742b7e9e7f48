// The look a save takes at a file it replaces later, and the check of the file against it right
// before it is replaced: one piece of code for a batch's commit and a writer's alone.
#include "util/FileLayerWrites.h"

#include "util/FileLayerPrimitives.h"
#include "util/ReplacementBatchCommit.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace FileSystem {

namespace {
// The bytes of the file a look just found with stamp, read once: the look's stamp stands for the
// stamp of the open file before the read, and the stamp of the open file after it must be the
// same (its identity included: the file read is the one looked at, and nothing wrote it since
// the look), so that the read asks for its size alone and no look at it comes before. Where it
// is not (another file at the name now, or written since), it is read as a file no look found.
bool ReadAsLooked(const char* target, const FileStamp& stamp, FileStamp& at, FileCheck& bytes)
{
    std::string read;
    if (stamp.size >= 0 && stamp.size < (std::int64_t(1) << 30)) {
        if (std::FILE* in = OpenStream(target, "rb")) {
            // Unbuffered: the bytes come from the system straight into read, in one call.
            std::setvbuf(in, nullptr, _IONBF, 0);
            read.resize(static_cast<std::size_t>(stamp.size));
            const std::size_t count = read.empty() ? 0 : std::fread(&read[0], 1, read.size(), in);
            FileStamp after;
            const bool same = !std::ferror(in) && count == read.size() && OpenStreamStamp(in, after) && after == stamp;
            std::fclose(in);
            if (same) {
                at = stamp;
                bytes.size = stamp.size;
                bytes.sum = ContentSum(read.data(), read.size());
                return true;
            }
        }
    }
    return ReadStamped(target, read, &at, &bytes);
}
}  // namespace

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
    return ReadAsLooked(target, stamp, at, bytes);
}

FileLook LookFrom(const char* target, bool present, const FileStamp& stamp)
{
    FileLook look;
    look.taken = true;
    look.there = present;
    look.stamp = stamp;
    look.undecided = present && RecentBytes(target, stamp, look.stamp, look.bytes);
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

namespace {
// The files kept (KeptLook), each with its keeper and look; a file kept twice answers with the
// latest look. Never destroyed: a keeper may end while the process does.
struct KeptFile {
    const KeptLook* keeper;
    CString path;
    FileLook look;
};
struct KeptLooks {
    std::mutex lock;
    std::vector<KeptFile> files;
};
KeptLooks& Kept()
{
    static KeptLooks& kept = *new KeptLooks;
    return kept;
}
}  // namespace

KeptLook::KeptLook(const char* path) : m_path(path)
{
    const FileLook look = LookAtFile(path);
    KeptLooks& kept = Kept();
    const std::lock_guard<std::mutex> guard(kept.lock);
    try {
        kept.files.push_back({this, m_path, look});
    } catch (...) {
        // (No room to keep it: a write of the file looks at it itself, as any other.)
    }
}

KeptLook::~KeptLook()
{
    KeptLooks& kept = Kept();
    const std::lock_guard<std::mutex> guard(kept.lock);
    for (auto it = kept.files.begin(); it != kept.files.end(); ++it) {
        if (it->keeper == this) {
            kept.files.erase(it);
            return;
        }
    }
}

bool KeptLookOf(const CString& path, FileLook& look)
{
    KeptLooks& kept = Kept();
    const std::lock_guard<std::mutex> guard(kept.lock);
    for (auto it = kept.files.rbegin(); it != kept.files.rend(); ++it) {
        if (SamePath(it->path, path)) {
            look = it->look;
            return true;
        }
    }
    return false;
}

void RenewKeptLook(const CString& path)
{
    FileLook look;
    if (!KeptLookOf(path, look))
        return;
    look = LookAtFile(path);
    KeptLooks& kept = Kept();
    const std::lock_guard<std::mutex> guard(kept.lock);
    for (KeptFile& file : kept.files)
        if (SamePath(file.path, path))
            file.look = look;
}

}  // namespace FileSystem
