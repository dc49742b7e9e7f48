/*
 * Builds a list of library graphics from type files and cuts the ones that match a search into
 * pages. LoadTypeFileTree reads the local folders first, and LoadCdTypeFile then adds the groups
 * of a medium that those folders lack. Filter collects matches from the entries, and ComputePages
 * turns their sizes into a count of items per page. m_entries owns the entries while m_matches
 * points into them, so code that erases or reorders entries must keep the matches right and drop
 * the page counts. Missing files and unknown sizes set m_needsTypeFileCheck for the caller to act
 * on.
 */
#include "gallery/SearchList.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "gallery/GalleryLayout.h"
#include "gallery/GalleryTypeFile.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"

namespace {

constexpr char kTypeFileName[] = "QTWTypes.twt";
constexpr char kPreviewSuffix[] = "$preview";
constexpr int kPageMargin = 15;
constexpr int kPageGap = 11;

CString Lower(const CString& text)
{
    CString lower = text;
    lower.MakeLower();
    return lower;
}

CString WithoutTrailingBackslashes(CString path)
{
    // A path made up of separators alone ends up empty, which the callers test for.
    while (!path.IsEmpty() && (path[path.GetLength() - 1] == '\\' || path[path.GetLength() - 1] == '/'))
        path = path.Left(path.GetLength() - 1);
    return path;
}

// A decimal number of the whole text (an optional sign for signed values), within 32 bits.
bool ParseDecimal(const CString& text, bool allowSign, std::uint32_t& value)
{
    const int length = text.GetLength();
    int at = 0;
    bool negative = false;
    if (allowSign && length > 0 && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        at = 1;
    }
    // Refuses an empty text and a sign with no digit after it.
    if (at >= length)
        return false;
    unsigned long long number = 0;
    for (; at < length; ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
        // Testing after every digit keeps the number far below the 64-bit limit, however long the
        // text is. In signed mode 2147483648 still passes here, because it is valid with a minus
        // sign; the positive case is refused below.
        if (number > (allowSign ? 0x80000000ULL : 0xFFFFFFFFULL))
            return false;
    }
    if (allowSign) {
        if (!negative && number > 0x7FFFFFFFULL)
            return false;
        // Negated in 64 bits, where -2147483648 causes no overflow; the cast then keeps the bit
        // pattern, so "-1" becomes 0xFFFFFFFF.
        value = static_cast<std::uint32_t>(negative ? static_cast<std::int64_t>(-static_cast<std::int64_t>(number))
                                                    : static_cast<std::int64_t>(number));
    } else {
        value = static_cast<std::uint32_t>(number);
    }
    return true;
}

}  // namespace

// Flags and mask must share at least one bit in each search group, so a mask that leaves a group
// empty matches nothing.
bool MatchesTypeMask(std::uint32_t flags, std::uint32_t mask)
{
    const std::uint32_t common = flags & mask;
    for (std::uint32_t group : kSearchGroups)
        if (!(common & group))
            return false;
    return true;
}

bool MatchesLocation(std::uint32_t mask, const CString& folder)
{
    const std::uint32_t location = mask & kSearchLocationGroup;
    // The folder decides only when the mask's location part is exactly one of the two locations;
    // any other combination lets every folder through.
    if (location != kSearchProjectLocation && location != kSearchThemeSetLocation)
        return true;
    // The marker counts only after the first character. "C:\T\Mine (Project)" is a project folder,
    // while a text that begins with the marker is treated as a theme set.
    const int at = Lower(folder).Find("(project)");
    return location == kSearchProjectLocation ? at > 0 : at <= 0;
}

// Splits "name;folder;flags;size" from both ends, so the folder in the middle may itself contain
// semicolons. "sun.qtw;C:\T\Sky;-1;5242960" gives the name "sun.qtw", the folder "C:\T\Sky", flags
// 0xFFFFFFFF and the packed size of 80 by 80.
bool ParseSearchInsertText(const CString& text, SearchInsertText& out)
{
    // The name from the left: up to its extension and the separator after it.
    const CString lower = Lower(text);
    int nameEnd = lower.Find(".qtw;");
    // Moves from the dot to the semicolon after the extension; a semicolon earlier in the name
    // therefore does no harm.
    if (nameEnd >= 0)
        nameEnd += 4;
    else
        nameEnd = text.Find(';');
    if (nameEnd <= 0)
        return false;
    // Flags and size from the right.
    const int sizeSeparator = text.ReverseFind(';');
    if (sizeSeparator <= nameEnd)
        return false;
    const int flagsSeparator = text.Left(sizeSeparator).ReverseFind(';');
    if (flagsSeparator <= nameEnd)
        return false;
    // Filled in locally, so that out is left untouched when a later part turns out to be invalid.
    SearchInsertText parsed;
    parsed.name = text.Left(nameEnd);
    parsed.folder = WithoutTrailingBackslashes(text.Mid(nameEnd + 1, flagsSeparator - nameEnd - 1));
    if (parsed.folder.IsEmpty())
        return false;
    if (!ParseDecimal(text.Mid(flagsSeparator + 1, sizeSeparator - flagsSeparator - 1), true, parsed.flags) ||
        !ParseDecimal(text.Mid(sizeSeparator + 1), false, parsed.packedSize))
        return false;
    out = parsed;
    return true;
}

// Lays items out in rows and returns how many fit on each page. In a client area of 200 by 200 the
// right and lower limits are 189. A second 80 by 80 item would reach 106 + 11 + 80 = 197, so it
// starts a new row at y = 106; a third would start at y = 197 and opens the next page. Five such
// items give pages of 2, 2 and 1.
std::vector<std::uint32_t> SplitIntoPages(const std::vector<CSize>& sizes, int clientWidth, int clientHeight)
{
    // The page may use the client area grown by 4 to the right and below.
    const long long width = static_cast<long long>(clientWidth) + 4;
    const long long height = static_cast<long long>(clientHeight) + 4;
    std::vector<std::uint32_t> pages;
    long long x = kPageMargin, y = kPageMargin, rowHeight = 0;
    std::uint32_t onPage = 0;
    auto reset = [&] {
        x = kPageMargin;
        y = kPageMargin;
        rowHeight = 0;
        onPage = 0;
    };
    // True when the page is full before the item.
    auto pageFull = [&](const CSize& size) {
        const long long w = std::max<long long>(size.cx, 0), h = std::max<long long>(size.cy, 0);
        // The test for onPage, here and below, means an empty page accepts any item, even one
        // larger than the window.
        if (x + kPageGap + w > width - kPageMargin && onPage > 0) {
            y += rowHeight ? rowHeight : h;
            if (y > height - kPageMargin)
                return true;
            x = kPageMargin;
            rowHeight = 0;
        }
        const long long newRowHeight = std::max(rowHeight, h + kPageGap);
        // The row height includes one gap, which the subtraction cancels, so this asks whether the
        // row's tallest item still ends above the lower margin.
        if (onPage > 0 && y - kPageGap + newRowHeight > height - kPageMargin)
            return true;
        x += w + kPageGap;
        rowHeight = newRowHeight;
        ++onPage;
        return false;
    };
    // A refused item is not consumed: it is tried again on the fresh page, which must accept it,
    // so the loop ends.
    for (std::size_t i = 0; i < sizes.size();) {
        if (!pageFull(sizes[i])) {
            ++i;
            continue;
        }
        pages.push_back(onPage);
        // Needed before the retry, since pageFull may already have moved y down before refusing.
        reset();
    }
    if (onPage > 0)
        pages.push_back(onPage);
    return pages;
}

CSearchList::CSearchList() = default;
CSearchList::~CSearchList() = default;

// Puts one graphic at the end of the list, with no look for duplicates. An empty name or folder
// and zero flags are refused.
bool CSearchList::AddEntry(const CString& name, const CString& folder, std::uint32_t flags, std::uint32_t packedSize,
                           bool cdEntry)
{
    if (name.IsEmpty() || folder.IsEmpty() || flags == 0)
        return false;
    auto entry = std::make_unique<CSearchEntry>();
    entry->name = name;
    // "sun.qtw$preview" is stored as "sun.qtw" with the preview mark set. A name that starts with
    // the suffix would leave nothing, so it is kept as it is.
    const int preview = Lower(name).Find(kPreviewSuffix);
    if (preview > 0) {
        entry->preview = true;
        entry->name = name.Left(preview);
    }
    entry->folder = WithoutTrailingBackslashes(folder);
    if (entry->folder.IsEmpty())
        return false;
    entry->flags = flags;
    entry->cdEntry = cdEntry;
    // An entry of the medium counts as found from the start; a local one is looked up on disk by
    // the next Filter.
    entry->fileFound = cdEntry;
    if (flags & kSearchProjectLocation) {
        entry->kind = kSearchKindProjectEntry;
        entry->subKind = kSearchSubKindProjectEntry;
    } else {
        entry->kind = kSearchKindTemplate;
        entry->subKind = entry->preview ? kSearchSubKindPreview : kSearchSubKindFile;
    }
    // The width sits in the upper 16 bits and the height in the lower 16: 0x00780050 is 120 by 80.
    // An entry without a size is still listed, but the type-file check is asked for.
    if (packedSize) {
        entry->thumbnailWidth = static_cast<int>(packedSize >> 16);
        entry->thumbnailHeight = static_cast<int>(packedSize & 0xFFFF);
    } else {
        m_needsTypeFileCheck = true;
    }
    m_entries.push_back(std::move(entry));
    return true;
}

void CSearchList::ReadTypeFile(const CString& folder, const CString& templatesFolder)
{
    const CString path = folder + "\\" + kTypeFileName;
    CTextFile file;
    if (!CFileUtils::FileExists(path))
        return;
    // A project is the user's: a look at it writes nothing there. Its damaged list is read as it
    // stands and the graphics it lost are listed from the folder, in memory; the next save into
    // the project, or the type-file check, puts the list right and says so.
    const bool project = Lower(folder).Find("(project)") >= 0;
    const TypeFileDamage damage = project ? FindTypeFileDamage(folder) : TypeFileDamage::kNone;
    // A damaged library list read as it stands would lose the folder's templates without a word.
    if (!project && !SetDamagedTypeFileAside(folder))
        return;
    // An unreadable project list is not opened at all; its graphics then come entirely from the
    // folder listing below.
    const bool readable = damage != TypeFileDamage::kUnreadable && file.Open(FileSystem::NativePath(path), 0);
    if (!readable && damage == TypeFileDamage::kNone)
        return;
    // The folder's name below the templates folder.
    const CString lowerFolder = Lower(folder);
    // For the templates folder "C:\Lib\Templates", the folder "C:\Lib\Templates\Sky\Night" is
    // recorded as "Sky\Night". LoadCdTypeFile compares a medium's group names with these.
    const CString marker = "\\" + Lower(CFileUtils::GetFileName(templatesFolder)) + "\\";
    const int at = lowerFolder.Find(marker);
    if (at > 0 && at + marker.GetLength() < folder.GetLength())
        m_localFolderNames.push_back(folder.Mid(at + marker.GetLength()));
    std::vector<CString> listed;
    for (; readable;) {
        CString name;
        DWORD flags = 0;
        int size = 0;
        if (file.ReadEntry(&name, &flags, &size).IsEmpty())
            break;
        // Takes the name from the stored entry, where the preview suffix is already gone, so that
        // it compares with the bare names below.
        if (flags != 0 && AddEntry(name, folder, flags, static_cast<std::uint32_t>(size), false))
            listed.push_back(Lower(m_entries.back()->name));
    }
    if (readable)
        file.Close();
    if (damage == TypeFileDamage::kNone)
        return;
    for (const FolderGraphic& graphic : ListFolderGraphics(folder)) {
        // The entry text is "flags$name", with an optional "$preview" behind it.
        // "5$sun.qtw$preview" gives flags 5 and the bare name "sun.qtw"; AddEntry gets the name
        // with its suffix, because it sets the preview mark from it.
        const CString entry = graphic.entry.c_str();
        const int dollar = entry.Find('$');
        CString name = entry.Mid(dollar + 1);
        const int preview = name.Find('$');
        const CString bare = preview >= 0 ? name.Left(preview) : name;
        // A graphic the damaged list still names was added above and must not appear twice.
        if (std::find(listed.begin(), listed.end(), Lower(bare)) != listed.end())
            continue;
        const std::uint32_t flags = static_cast<std::uint32_t>(std::strtoul(entry.Left(dollar), nullptr, 10));
        AddEntry(name, folder, flags, static_cast<std::uint32_t>(graphic.packedSize), false);
    }
}

void CSearchList::LoadTypeFileTree(const CString& folder, const CString& templatesFolder)
{
    CString root = WithoutTrailingBackslashes(folder.IsEmpty() ? templatesFolder : folder);
    const CString templates = WithoutTrailingBackslashes(templatesFolder);
    if (root.IsEmpty())
        return;
    // Depth first, with an explicit stack so that a deep tree cannot exhaust the call stack.
    std::vector<CString> pending{root};
    while (!pending.empty()) {
        const CString current = pending.back();
        pending.pop_back();
        // A type file directly in the templates folder is not read; only those in the folders
        // below it are.
        if (current.CompareNoCase(templates) != 0)
            ReadTypeFile(current, templates);
        std::vector<CString> children;
        CFileFinder finder;
        // Folders with a dot in their name are passed over, which also keeps "." and ".." out of
        // the walk.
        finder.Start(current + "\\*");
        CString name;
        BOOL isFolder = FALSE, isLink = FALSE;
        // A folder link is not followed: the library is what lies below its folder, and a link
        // back up the tree would make the walk endless.
        while (finder.Next(name, isFolder, isLink))
            if (isFolder && !isLink && name.Find('.') < 0)
                children.push_back(current + "\\" + name);
        finder.Close();
        // The first child is read first.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// Reads the single type file of a medium, in which a line starting with "&" opens a group and the
// entries after it belong to that folder. The result tells whether the medium has a group that is
// not installed locally, even if that group turns out to have no entries.
bool CSearchList::LoadCdTypeFile(const CString& cdTemplatesFolder, std::vector<CString>* added)
{
    const CString root = WithoutTrailingBackslashes(cdTemplatesFolder);
    const CString path = root + "\\" + kTypeFileName;
    bool any = false;
    CTextFile file;
    if (root.IsEmpty() || !CFileUtils::FolderExists(root) || !CFileUtils::FileExists(path) ||
        !file.Open(FileSystem::NativePath(path), 0))
        return false;
    CString group;
    bool skipping = true;  // entries before the first group have no folder
    for (;;) {
        CString name;
        DWORD flags = 0;
        int size = 0;
        const CString line = file.ReadEntry(&name, &flags, &size);
        if (line.IsEmpty())
            break;
        if (line[0] == '#')
            continue;
        if (line[0] == '&') {
            const CString groupName = line.Mid(1);
            group = root + "\\" + groupName;
            auto local = std::find_if(m_localFolderNames.begin(), m_localFolderNames.end(),
                                      [&](const CString& n) { return n.CompareNoCase(groupName) == 0; });
            if (groupName.IsEmpty()) {
                // A group without a name has no folder, so its entries are skipped like those
                // before the first group.
                skipping = true;
            } else if (local != m_localFolderNames.end()) {
                // The local copy wins.
                m_localFolderNames.erase(local);
                skipping = true;
            } else {
                m_cdFolderNames.push_back(groupName);
                if (added)
                    added->push_back(groupName);
                skipping = false;
                any = true;
            }
            continue;
        }
        if (!skipping && flags != 0)
            AddEntry(name, group, flags, static_cast<std::uint32_t>(size), true);
    }
    return any;
}

void CSearchList::Sort(const CString& templatesFolderName)
{
    // Stable, so entries with equal keys keep the order they were loaded in. Only the owning
    // pointers move; the entries stay where they are and the pointers in m_matches remain valid.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [&](const std::unique_ptr<CSearchEntry>& a, const std::unique_ptr<CSearchEntry>& b) {
                         GallerySortKey ka{a->subKind, a->folder, a->name};
                         GallerySortKey kb{b->subKind, b->folder, b->name};
                         return GalleryItemLess(ka, kb, templatesFolderName);
                     });
    // The matches keep list order.
    if (!m_matches.empty()) {
        std::vector<const CSearchEntry*> matches;
        for (const auto& entry : m_entries)
            if (std::find(m_matches.begin(), m_matches.end(), entry.get()) != m_matches.end())
                matches.push_back(entry.get());
        m_matches.swap(matches);
        // The page counts were made for the old order of sizes and have to be computed again.
        m_pages.clear();
    }
}

void CSearchList::EraseAt(std::size_t index)
{
    const CSearchEntry* entry = m_entries[index].get();
    // The match has to go before its entry is destroyed, or m_matches would keep a dangling
    // pointer. The caller guarantees that the index is in range.
    auto match = std::find(m_matches.begin(), m_matches.end(), entry);
    if (match != m_matches.end()) {
        m_matches.erase(match);
        m_pages.clear();
    }
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void CSearchList::Filter(std::uint32_t mask, bool excludeCd, const FileExistsFunction& fileExists)
{
    m_matches.clear();
    m_pages.clear();
    // The index moves on only past an entry that stays; after an erase the next entry already sits
    // at the same index.
    for (std::size_t i = 0; i < m_entries.size();) {
        CSearchEntry& entry = *m_entries[i];
        // The location bits are added to the flags so that they cannot rule an entry out here;
        // MatchesLocation settles the location from the folder instead.
        bool match = MatchesTypeMask(entry.flags | kSearchLocationGroup, mask) && MatchesLocation(mask, entry.folder);
        if (entry.cdEntry && excludeCd)
            match = false;
        // Each local entry is looked up on disk once, whether it matches or not, and fileFound
        // spares later searches the lookup. Without a fileExists function the file is taken as
        // present.
        if (!entry.fileFound && !entry.cdEntry) {
            if (fileExists && !fileExists(entry.GetPath())) {
                m_needsTypeFileCheck = true;
                EraseAt(i);
                // The entry reference is dead after EraseAt, so the rest of the round must not
                // run.
                continue;
            }
            entry.fileFound = true;
        }
        if (match)
            m_matches.push_back(&entry);
        ++i;
    }
}

void CSearchList::Clear()
{
    // The pointers go before the entries they point at. Folder names, the remembered selection and
    // the check flag are kept.
    m_matches.clear();
    m_pages.clear();
    m_entries.clear();
}

// Removes the first entry with this folder and name, ignoring case and trailing separators of the
// folder. The name is the stored one, without a preview suffix.
bool CSearchList::RemoveByName(const CString& folder, const CString& name)
{
    const CString bareFolder = WithoutTrailingBackslashes(folder);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const CSearchEntry& entry = *m_entries[i];
        if (entry.folder.CompareNoCase(bareFolder) == 0 && entry.name.CompareNoCase(name) == 0) {
            EraseAt(i);
            return true;
        }
    }
    return false;
}

void CSearchList::ComputePages(const MeasureFunction& measure, int clientWidth, int clientHeight)
{
    std::vector<CSize> sizes;
    sizes.reserve(m_matches.size());
    // Without a measure function the bare thumbnail sizes are used.
    for (const CSearchEntry* entry : m_matches)
        sizes.push_back(measure ? measure(*entry) : CSize(entry->thumbnailWidth, entry->thumbnailHeight));
    m_pages = SplitIntoPages(sizes, clientWidth, clientHeight);
}

bool CSearchList::GetPageRange(int page, std::size_t& first, std::size_t& count) const
{
    if (page < 0 || page >= GetPageCount())
        return false;
    // The counts of the earlier pages add up to the start: with pages of 2, 2 and 1, page 2 starts
    // at match 4 and holds 1.
    first = 0;
    for (int i = 0; i < page; ++i)
        first += m_pages[static_cast<std::size_t>(i)];
    count = m_pages[static_cast<std::size_t>(page)];
    // A table computed for more matches than there are now never reaches past them.
    if (first > m_matches.size())
        first = m_matches.size();
    count = std::min(count, m_matches.size() - first);
    return true;
}

// With pages of 2, 2 and 1, match 3 is on page 1, because the running total first exceeds 3 at 4.
// An index past the end gives the last page, and an empty table gives 0.
int CSearchList::GetPageOfMatch(std::size_t index) const
{
    std::size_t total = 0;
    for (int page = 0; page < GetPageCount(); ++page) {
        total += m_pages[static_cast<std::size_t>(page)];
        if (total > index)
            return page;
    }
    return GetPageCount() > 0 ? GetPageCount() - 1 : 0;
}

void CSearchList::SetRememberedSelection(const CString& folder, const CString& name)
{
    m_rememberedFolder = WithoutTrailingBackslashes(folder);
    m_rememberedName = name;
}

int CSearchList::FindSelectedMatch() const
{
    if (m_rememberedName.IsEmpty())
        return -1;
    const CString path = m_rememberedFolder + "\\" + m_rememberedName;
    // Compared by path, so the selection survives a new filter run or sort; it is -1 when the
    // remembered graphic is not among the matches.
    for (std::size_t i = 0; i < m_matches.size(); ++i)
        if (m_matches[i]->GetPath().CompareNoCase(path) == 0)
            return static_cast<int>(i);
    return -1;
}

int CSearchList::GetSelectedPage() const
{
    const int index = FindSelectedMatch();
    // Falls back to the first page when nothing is remembered or the remembered graphic did not
    // match.
    return index < 0 ? 0 : GetPageOfMatch(static_cast<std::size_t>(index));
}

// Takes the first entry in list order that shares a bit with the mask, leaving out previews and
// project entries; empty when there is none, as with a mask of 0.
CString CSearchList::GetFirstPath(std::uint32_t mask) const
{
    for (const auto& entry : m_entries)
        if (entry->subKind != kSearchSubKindPreview && entry->kind != kSearchKindProjectEntry && (entry->flags & mask))
            return entry->GetPath();
    return CString();
}

bool CSearchList::AddCdFolderNames(const std::vector<CString>& names)
{
    m_cdFolderNames.insert(m_cdFolderNames.end(), names.begin(), names.end());
    return !names.empty();
}

bool CSearchList::GetCdFolderPaths(const CString& cdPath, const CString& templatesFolderName,
                                   std::vector<CString>& paths) const
{
    // Stripping both parts first avoids doubled separators: "E:\" and "Templates" give
    // "E:\Templates\". The paths are appended to whatever the caller's list already holds.
    const CString base = WithoutTrailingBackslashes(cdPath) + "\\" + WithoutTrailingBackslashes(templatesFolderName) + "\\";
    for (const CString& name : m_cdFolderNames)
        paths.push_back(base + name);
    return !m_cdFolderNames.empty();
}
