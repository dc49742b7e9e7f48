// The search list behind a search gallery: every entry of every type file ("QTWTypes.twt") of
// the template library and of the template medium, the entries that match the user's filter,
// and how those split into pages of the window.
//
// The list owns its entries and nothing else does: a gallery shows a page through items of its
// own made from the entries, and it remembers its selection by path, so that filtering, paging or
// removing an entry can never leave the window, the selection or the page location pointing at
// a deleted entry.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/CSize.h"
#include "framework/core/CString.h"

// The groups of a type file's flag word; an entry matches a mask when it shares a bit with it in
// every group.
constexpr std::uint32_t kSearchLocationGroup = 0x3000000;
constexpr std::uint32_t kSearchThemeSetLocation = 0x1000000;
constexpr std::uint32_t kSearchProjectLocation = 0x2000000;
constexpr std::uint32_t kSearchGroups[] = {0x3000000, 0xB0007F, 0x400780, 0x3800, 0xC000, 0x30000, 0xC0000};
constexpr std::uint32_t kSearchAllTypes = 0x3FFFFFF;

// Kinds and sub-kinds an entry is shown with.
constexpr int kSearchKindTemplate = 2;
constexpr int kSearchKindProjectEntry = 0x80;
constexpr int kSearchSubKindProjectEntry = 8;
constexpr int kSearchSubKindFile = 512;
constexpr int kSearchSubKindPreview = 4096;

// True when flags shares at least one bit with mask in every group.
bool MatchesTypeMask(std::uint32_t flags, std::uint32_t mask);
// The location rule of a mask whose location group names projects (0x2000000) or theme sets
// (0x1000000) alone: a project matches only in a folder whose path has "(Project)" after its
// first character, a theme set only in one where it is absent or first. Any other mask: true.
bool MatchesLocation(std::uint32_t mask, const CString& folder);

// The text of an "insertnewitem#" command after its "#": "<name>.qtw;<folder>;<flags>;<size>".
// The name is taken from the left, up to its ".qtw" and the ";" after it (else the first ";");
// flags and size from the right, so that a folder with ";" in its name survives. False for a
// text that is not of that form (missing parts, numbers that are not decimal or overflow).
struct SearchInsertText {
    CString name;
    CString folder;  // without trailing backslashes
    std::uint32_t flags = 0;
    std::uint32_t packedSize = 0;
};
bool ParseSearchInsertText(const CString& text, SearchInsertText& out);

// One style file of the list.
struct CSearchEntry {
    CString name;    // file name with its extension, "$preview" cut off
    CString folder;  // without trailing backslash
    std::uint32_t flags = 0;
    int thumbnailWidth = 0;  // 0 x 0: no size recorded
    int thumbnailHeight = 0;
    bool preview = false;
    bool cdEntry = false;
    bool fileFound = false;
    int kind = kSearchKindTemplate;
    int subKind = kSearchSubKindFile;

    CString GetPath() const { return folder + "\\" + name; }
};

// Splits items of the given sizes into pages of a client area (width x height): rows fill left
// to right from a margin of 15 with gaps of 11; a page ends with the first item that does not fit
// below. An item too big for any page forms a page of its own. Each element is a page's count.
std::vector<std::uint32_t> SplitIntoPages(const std::vector<CSize>& sizes, int clientWidth, int clientHeight);

class CSearchList {
public:
    using FileExistsFunction = std::function<bool(const CString& path)>;
    using MeasureFunction = std::function<CSize(const CSearchEntry& entry)>;

    CSearchList();
    ~CSearchList();
    CSearchList(const CSearchList&) = delete;
    CSearchList& operator=(const CSearchList&) = delete;

    // Adds one type-file entry; false without a name or a folder, or with a zero flag word. A
    // name with "$preview" after its first character is a preview entry. A packed size of 0
    // asks for the type-file check (NeedsTypeFileCheck).
    bool AddEntry(const CString& name, const CString& folder, std::uint32_t flags, std::uint32_t packedSize,
                  bool cdEntry);
    // Load mode: reads the type file of folder and of every sub-folder below it (depth first);
    // templatesFolder (with root, no trailing backslash) is where the library starts. A folder
    // below it whose type file was read is remembered as a local folder name.
    void LoadTypeFileTree(const CString& folder, const CString& templatesFolder);
    // Reads the medium's top type file (cdTemplatesFolder\QTWTypes.twt, with group lines); a
    // group that also exists locally is skipped (its local name is taken off the local list).
    // The new CD-only group names are appended to the CD folder names and to added. True when
    // at least one was.
    bool LoadCdTypeFile(const CString& cdTemplatesFolder, std::vector<CString>* added);
    // Sorts the entries in gallery order (sub-kind, folder from the templates folder's name on,
    // file name).
    void Sort(const CString& templatesFolderName);
    // Filter mode: the entries matching mask (the location rule too; CD entries only without
    // excludeCd) become the matches, in list order. An entry whose file is gone (checked once per
    // entry, CD entries are taken as present) is dropped and the type-file check asked for.
    // Empties the page table.
    void Filter(std::uint32_t mask, bool excludeCd, const FileExistsFunction& fileExists);
    // Drops every entry, match and page.
    void Clear();
    // Removes the entry of that folder and name (letter case ignored); true when there was one.
    bool RemoveByName(const CString& folder, const CString& name);

    std::size_t GetCount() const { return m_entries.size(); }
    const CSearchEntry& GetEntry(std::size_t index) const { return *m_entries[index]; }
    const std::vector<const CSearchEntry*>& GetMatches() const { return m_matches; }

    // Paging over the matches. ComputePages splits them (each measured once); the table stays
    // until the next filter run or InvalidatePages.
    void ComputePages(const MeasureFunction& measure, int clientWidth, int clientHeight);
    void InvalidatePages() { m_pages.clear(); }
    bool HasPages() const { return !m_pages.empty(); }
    const std::vector<std::uint32_t>& GetPages() const { return m_pages; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // The first match of a page and how many it holds; false for a page that does not exist.
    bool GetPageRange(int page, std::size_t& first, std::size_t& count) const;
    // The page that holds match index (the last page when none does).
    int GetPageOfMatch(std::size_t index) const;

    // The remembered selection, by path (folder and file name).
    void SetRememberedSelection(const CString& folder, const CString& name);
    const CString& GetRememberedFolder() const { return m_rememberedFolder; }
    const CString& GetRememberedName() const { return m_rememberedName; }
    // Its index among the matches (letter case ignored); -1 without one or when it is not there.
    int FindSelectedMatch() const;
    // The page of the remembered selection; page 0 without one.
    int GetSelectedPage() const;

    // The path of the first entry that is neither a preview nor a project entry and shares a bit
    // with mask; empty when none.
    CString GetFirstPath(std::uint32_t mask) const;

    bool NeedsTypeFileCheck() const { return m_needsTypeFileCheck; }
    void ClearTypeFileCheck() { m_needsTypeFileCheck = false; }

    std::vector<CString>& GetCdFolderNames() { return m_cdFolderNames; }
    std::vector<CString>& GetLocalFolderNames() { return m_localFolderNames; }
    // Appends names to the CD folder names; false for none.
    bool AddCdFolderNames(const std::vector<CString>& names);
    // For every CD folder name: cdPath + "\" + templatesFolderName + "\" + name. False for none.
    bool GetCdFolderPaths(const CString& cdPath, const CString& templatesFolderName, std::vector<CString>& paths) const;

private:
    void ReadTypeFile(const CString& folder, const CString& templatesFolder);
    void EraseAt(std::size_t index);

    std::vector<std::unique_ptr<CSearchEntry>> m_entries;
    std::vector<const CSearchEntry*> m_matches;
    std::vector<std::uint32_t> m_pages;
    CString m_rememberedFolder;
    CString m_rememberedName;
    std::vector<CString> m_cdFolderNames;
    std::vector<CString> m_localFolderNames;
    bool m_needsTypeFileCheck = false;
};
