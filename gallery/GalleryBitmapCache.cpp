#include "gallery/GalleryBitmapCache.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "bitmap/Bitmap32.h"
#include "util/FilePlatform.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// FILETIME of the Unix epoch: the 100-ns intervals from 1601 to 1970.
constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ULL;

void PutU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutU64(std::uint8_t* p, std::uint64_t v)
{
    PutU32(p, static_cast<std::uint32_t>(v));
    PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

std::uint64_t GetU64(const std::uint8_t* p) { return GetU32(p) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32); }

// Entry fields.
constexpr std::size_t kUsed = 0;
constexpr std::size_t kPath = 1;
constexpr std::size_t kWriteTime = 264;
constexpr std::size_t kLastUse = 272;

// The data file is held without sharing: a second instance of the program works without the
// cache. It is never opened through a link: one at its name is replaced by a file of its own.
std::FILE* OpenData(const CString& path, bool create) { return FileSystem::OpenHeldFile(path, create); }

bool SeekTo(std::FILE* file, std::uint64_t offset)
{
    return offset <= 0x7FFFFFFF && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

bool WriteAll(std::FILE* file, const void* data, std::size_t size)
{
    return std::fwrite(data, 1, size, file) == size;
}

bool ReadAll(std::FILE* file, void* data, std::size_t size) { return std::fread(data, 1, size, file) == size; }

bool IsLittleEndian()
{
    const std::uint32_t one = 1;
    std::uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

void CloseFile(std::FILE*& file)
{
    if (file)
        std::fclose(file);
    file = nullptr;
}

}  // namespace

namespace {
int g_writesLeft = -1;  // the test seam's writes before the stop; negative: no limit

// The pixels of a slot reach the disk before an index that names them.
bool FlushToDisk(std::FILE* file)
{
    if (std::fflush(file) != 0)
        return false;
#ifdef _WIN32
    return ::_commit(::_fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}
}  // namespace

void CGalleryBitmapCache::StopAfterWritesForTesting(int writes) { g_writesLeft = writes; }

bool CGalleryBitmapCache::Written()
{
    if (g_writesLeft > 0 && --g_writesLeft == 0)
        m_stopped = true;
    return !m_stopped;
}

BOOL CGalleryBitmapCache::Open(const CString& indexPath, const CString& dataPath, int width, int height, int slots)
{
    Close();
    if (width < 1 || width > kGalleryThumbnailLimit || height < 1 || height > kGalleryThumbnailLimit || slots < 1 ||
        slots > kGalleryCacheSlots)
        return FALSE;
    m_indexPath = indexPath;
    m_dataPath = dataPath;
    m_width = width;
    m_height = height;
    m_slots = slots;
    m_stopped = false;
    bool held = false;
    if (OpenExisting(held))
        return TRUE;
    Close();
    // Another running program holds the cache: it goes on without one, and the files stay.
    if (held)
        return FALSE;
    if (CreateFiles())
        return TRUE;
    Close();
    return FALSE;
}

bool CGalleryBitmapCache::OpenExisting(bool& held)
{
    // The data file first: held unshared, it keeps a second program away from both files.
    m_data = OpenData(m_dataPath, false);
    held = !m_data && errno == EACCES;
    if (!m_data || std::fseek(m_data, 0, SEEK_END) != 0)
        return false;
    const long length = std::ftell(m_data);
    if (length < 0 || static_cast<std::uint64_t>(length) != SlotSize() * m_slots)
        return false;

    std::FILE* index = FileSystem::OpenStream(m_indexPath, "rb");
    if (!index)
        return false;
    bool sound = ReadAll(index, m_header, kGalleryCacheHeaderSize) &&
                 std::memcmp(m_header, kGalleryCacheMagic, 10) == 0 && m_header[10] == 0 && m_header[11] == 0 &&
                 GetU32(m_header + 12) == static_cast<std::uint32_t>(m_width) &&
                 GetU32(m_header + 16) == static_cast<std::uint32_t>(m_height) &&
                 GetU32(m_header + 20) == static_cast<std::uint32_t>(m_slots);
    if (sound) {
        m_table.assign(static_cast<std::size_t>(m_slots) * kGalleryCacheEntrySize, 0);
        // A longer index was written by something else: damage, like a short one.
        sound = ReadAll(index, m_table.data(), m_table.size()) && TableIsSound() && std::fgetc(index) == EOF;
    }
    std::fclose(index);
    if (!sound)
        return false;
    m_indexOpen = true;
    m_indexOnDisk = true;
    m_dataOpen = true;
    return true;
}

bool CGalleryBitmapCache::TableIsSound() const
{
    for (int slot = 0; slot < m_slots; ++slot) {
        const std::uint8_t* entry = Entry(slot);
        if (entry[kUsed] > 1 || !std::memchr(entry + kPath, 0, kGalleryCachePathSize))
            return false;
    }
    return true;
}

bool CGalleryBitmapCache::CreateFiles()
{
    std::memset(m_header, 0, sizeof m_header);
    std::memcpy(m_header, kGalleryCacheMagic, 10);
    PutU32(m_header + 12, static_cast<std::uint32_t>(m_width));
    PutU32(m_header + 16, static_cast<std::uint32_t>(m_height));
    PutU32(m_header + 20, static_cast<std::uint32_t>(m_slots));
    m_table.assign(static_cast<std::size_t>(m_slots) * kGalleryCacheEntrySize, 0);

    m_data = OpenData(m_dataPath, true);
    if (!m_data)
        return false;
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(SlotSize()), 0);
    bool written = true;
    for (int slot = 0; slot < m_slots && written; ++slot)
        written = WriteAll(m_data, zeros.data(), zeros.size());
    if (!written || std::fflush(m_data) != 0) {
        // Gone, so that the next start makes it again.
        CloseFile(m_data);
        FileSystem::RemoveFileItself(m_dataPath);
        return false;
    }
    m_dataOpen = true;
    // An empty index: whatever the old one named is gone with the old slots.
    m_indexOpen = true;
    return WriteIndex();
}

bool CGalleryBitmapCache::WriteIndex()
{
    if (!m_indexOpen || m_stopped)
        return false;
    // Replaced whole: a crash leaves the old index or the new one, never a mix.
    std::vector<std::uint8_t> bytes(m_header, m_header + sizeof m_header);
    bytes.insert(bytes.end(), m_table.begin(), m_table.end());
    m_indexOnDisk = FileSystem::WriteWholeFile(m_indexPath, bytes.data(), bytes.size());
    if (m_indexOnDisk)
        m_indexDirty = false;
    return m_indexOnDisk && Written();
}

void CGalleryBitmapCache::FlushIndex()
{
    if (IsOpen() && m_indexDirty)
        WriteIndex();
}

void CGalleryBitmapCache::BeginVisit() { m_visitStart = CurrentTime(); }

BOOL CGalleryBitmapCache::IsOpen() const { return m_indexOpen && m_dataOpen && m_data && !m_stopped; }

void CGalleryBitmapCache::Close()
{
    if (!m_pending.empty()) {
        m_batchDepth = 1;
        EndStores();
    }
    m_batchDepth = 0;
    FlushIndex();
    CloseFile(m_data);
    m_indexOpen = false;
    m_dataOpen = false;
    m_indexDirty = false;
    m_indexOnDisk = false;
    m_visitStart = 0;
    m_table.clear();
    m_table.shrink_to_fit();
}

std::uint64_t CGalleryBitmapCache::CurrentTime() const
{
    const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return kUnixEpochFileTime + static_cast<std::uint64_t>(since1970.count()) * 10;
}

bool CGalleryBitmapCache::GetSourceInfo(const CString& path, std::int64_t& size, std::uint64_t& writeTime) const
{
    FileSystem::Status status;
    if (!FileSystem::GetStatus(path, status) || status.folder)
        return false;
    size = status.size;
    writeTime = kUnixEpochFileTime + static_cast<std::uint64_t>(static_cast<std::int64_t>(status.modified)) * 10000000ULL;
    return true;
}

bool CGalleryBitmapCache::MakeKey(const CString& path, std::uint8_t* entry) const
{
    std::memset(entry, 0, kGalleryCacheEntrySize);
    std::int64_t size = 0;
    std::uint64_t writeTime = 0;
    if (!GetSourceInfo(path, size, writeTime) || size < kGalleryCacheMinSourceSize)
        return false;
    if (path.GetLength() >= static_cast<int>(kGalleryCachePathSize))
        return false;
    CString lower = path;
    lower.MakeLower();
    // A NUL inside the text would cut the key short: such a path is never cached.
    if (std::strlen(lower) != static_cast<std::size_t>(lower.GetLength()))
        return false;
    std::memcpy(entry + kPath, lower.GetString(), static_cast<std::size_t>(lower.GetLength()));
    PutU64(entry + kWriteTime, writeTime);
    PutU64(entry + kLastUse, CurrentTime());
    entry[kUsed] = 1;
    return true;
}

int CGalleryBitmapCache::FindOldestSlot() const
{
    // Slots an open batch took are passed over; -1 when every slot is taken.
    int oldest = -1;
    for (int slot = 0; slot < m_slots; ++slot) {
        if (slot < static_cast<int>(m_reserved.size()) && m_reserved[slot])
            continue;
        if (Entry(slot)[kUsed] != 1)
            return slot;
        if (oldest < 0 || GetU64(Entry(slot) + kLastUse) < GetU64(Entry(oldest) + kLastUse))
            oldest = slot;
    }
    return oldest;
}

int CGalleryBitmapCache::FindSlot(const CString& lowerPath) const
{
    for (int slot = 0; slot < m_slots && !m_table.empty(); ++slot) {
        const std::uint8_t* entry = Entry(slot);
        if (entry[kUsed] == 1 && std::strcmp(reinterpret_cast<const char*>(entry + kPath), lowerPath) == 0)
            return slot;
    }
    return -1;
}

void CGalleryBitmapCache::FreeSlot(int slot)
{
    Entry(slot)[kUsed] = 0;
    WriteIndex();
}

BOOL CGalleryBitmapCache::Lookup(const CString& path, Bitmap32*& thumbnail, BOOL& notFound)
{
    const int width = thumbnail ? thumbnail->Width() : 0, height = thumbnail ? thumbnail->Height() : 0;
    Bitmap32* found = nullptr;
    if (!Read(path, width, height, thumbnail, found, notFound))
        return FALSE;
    if (found != thumbnail) {
        delete thumbnail;
        thumbnail = found;
    }
    return TRUE;
}

BOOL CGalleryBitmapCache::LookupNew(const CString& path, int width, int height, Bitmap32*& thumbnail, BOOL& notFound)
{
    thumbnail = nullptr;
    return Read(path, width, height, nullptr, thumbnail, notFound) ? TRUE : FALSE;
}

bool CGalleryBitmapCache::Read(const CString& path, int wantWidth, int wantHeight, Bitmap32* into, Bitmap32*& result,
                               BOOL& notFound)
{
    notFound = FALSE;
    result = nullptr;
    if (!IsOpen())
        return false;
    if (wantWidth > m_width || wantHeight > m_height)
        return false;
    std::uint8_t key[kGalleryCacheEntrySize];
    if (!MakeKey(path, key))
        return FALSE;
    int found = -1;
    for (int slot = 0; slot < m_slots; ++slot) {
        const std::uint8_t* entry = Entry(slot);
        if (entry[kUsed] == 1 && GetU64(entry + kWriteTime) == GetU64(key + kWriteTime) &&
            std::strcmp(reinterpret_cast<const char*>(entry + kPath), reinterpret_cast<const char*>(key + kPath)) == 0) {
            found = slot;
            break;
        }
    }
    if (found < 0) {
        notFound = TRUE;
        return false;
    }

    std::uint8_t size[8];
    bool sound = SeekTo(m_data, SlotOffset(found)) && ReadAll(m_data, size, sizeof size);
    const std::uint32_t width = GetU32(size), height = GetU32(size + 4);
    sound = sound && width >= 1 && height >= 1 && width <= static_cast<std::uint32_t>(m_width) &&
            height <= static_cast<std::uint32_t>(m_height);
    // The thumbnail asked for has the size its source gives: a slot of another size holds
    // another picture.
    if (wantWidth > 0 && wantHeight > 0)
        sound = sound && width == static_cast<std::uint32_t>(wantWidth) && height == static_cast<std::uint32_t>(wantHeight);
    // The caller's own placeholder, of the thumbnail's size, takes the pixels where it can; else
    // a new bitmap.
    const bool reuse = into && into->Pixels() && into->Width() == static_cast<int>(width) &&
                       into->Height() == static_cast<int>(height);
    Bitmap32* bitmap = reuse ? into : nullptr;
    if (sound && !reuse) {
        bitmap = new (std::nothrow) Bitmap32;
        sound = bitmap && bitmap->Create(static_cast<int>(width), static_cast<int>(height)) >= 0 && bitmap->Pixels();
    }
    if (sound) {
        // The slot's words are little-endian, as the pixels are in memory on the platforms the
        // program runs on; elsewhere each word is turned.
        std::uint32_t* pixels = bitmap->Pixels();
        const std::size_t count = static_cast<std::size_t>(width) * height;
        sound = ReadAll(m_data, pixels, count * 4);
        if (sound && !IsLittleEndian())
            for (std::size_t i = 0; i < count; ++i)
                pixels[i] = GetU32(reinterpret_cast<const std::uint8_t*>(pixels + i));
    }
    if (!sound) {
        // A slot that does not hold a sound thumbnail is freed; the caller makes the thumbnail
        // again and stores it (a placeholder half overwritten is white again).
        if (reuse)
            std::fill_n(into->Pixels(), static_cast<std::size_t>(width) * height, 0x00FFFFFFu);
        else
            delete bitmap;
        FreeSlot(found);
        notFound = TRUE;
        return false;
    }
    result = bitmap;
    PutU64(Entry(found) + kLastUse, CurrentTime());
    m_indexDirty = true;
    return true;
}

BOOL CGalleryBitmapCache::Store(const CString& path, const Bitmap32& thumbnail)
{
    BeginStores();
    const bool taken = StoreInBatch(path, thumbnail);
    return EndStores() && taken ? TRUE : FALSE;
}

void CGalleryBitmapCache::BeginStores() { ++m_batchDepth; }

bool CGalleryBitmapCache::StoreInBatch(const CString& path, const Bitmap32& thumbnail)
{
    if (!IsOpen())
        return false;
    const int w = thumbnail.Width(), h = thumbnail.Height();
    if (w < 1 || h < 1 || w > m_width || h > m_height || !thumbnail.Pixels())
        return false;
    const int slot = FindOldestSlot();
    if (slot < 0)
        return false;
    // Every slot holds a thumbnail the current visit has shown: it is kept for the next visit.
    if (Entry(slot)[kUsed] == 1 && m_visitStart != 0 && GetU64(Entry(slot) + kLastUse) >= m_visitStart)
        return false;
    PendingStore store{slot, std::vector<std::uint8_t>(8 + static_cast<std::size_t>(w) * h * 4),
                       std::vector<std::uint8_t>(kGalleryCacheEntrySize)};
    if (!MakeKey(path, store.entry.data()))
        return false;
    PutU32(store.bytes.data(), static_cast<std::uint32_t>(w));
    PutU32(store.bytes.data() + 4, static_cast<std::uint32_t>(h));
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
        PutU32(store.bytes.data() + 8 + i * 4, thumbnail.Pixels()[i]);
    if (Entry(slot)[kUsed] == 1) {
        Entry(slot)[kUsed] = 0;
        m_freedUsedSlot = true;
    }
    m_reserved.resize(static_cast<std::size_t>(m_slots), false);
    m_reserved[static_cast<std::size_t>(slot)] = true;
    m_pending.push_back(std::move(store));
    return true;
}

BOOL CGalleryBitmapCache::EndStores()
{
    if (m_batchDepth > 0 && --m_batchDepth > 0)
        return TRUE;
    std::vector<PendingStore> pending;
    pending.swap(m_pending);
    m_reserved.clear();
    const bool freed = m_freedUsedSlot;
    m_freedUsedSlot = false;
    if (pending.empty())
        return TRUE;
    // The slots are free in the index on disk before their pixels change, and the pixels are on
    // the disk before an index names them.
    bool written = IsOpen() && (!(freed || !m_indexOnDisk) || WriteIndex());
    for (std::size_t i = 0; written && i < pending.size(); ++i)
        written = SeekTo(m_data, SlotOffset(pending[i].slot)) &&
                  WriteAll(m_data, pending[i].bytes.data(), pending[i].bytes.size()) && std::fflush(m_data) == 0 &&
                  Written();
    written = written && FlushToDisk(m_data);
    if (!written)
        return FALSE;
    for (const PendingStore& store : pending)
        std::memcpy(Entry(store.slot), store.entry.data(), kGalleryCacheEntrySize);
    if (WriteIndex())
        return TRUE;
    // The index on disk still frees the slots: so does the table.
    for (const PendingStore& store : pending)
        Entry(store.slot)[kUsed] = 0;
    return FALSE;
}

namespace {
bool g_openFailed = false;
}

CGalleryBitmapCache& GalleryBitmapCache()
{
    static CGalleryBitmapCache cache;
    return cache;
}

BOOL GalleryBitmapCacheOpenFailed() { return g_openFailed ? TRUE : FALSE; }

BOOL OpenGalleryBitmapCache()
{
    CGalleryBitmapCache& cache = GalleryBitmapCache();
    if (cache.IsOpen())
        return TRUE;
    if (g_openFailed)
        return FALSE;
    const CString folder = CFileUtils::GetUserDataFolder();
    if (folder.IsEmpty() ||
        !cache.Open(folder + "\\" + kGalleryCacheIndexName, folder + "\\" + kGalleryCacheDataName)) {
        g_openFailed = true;
        return FALSE;
    }
    return TRUE;
}
