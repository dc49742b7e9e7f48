// CProjectsGallery: the gallery of the design page's and the projects page's dialogs. Over the
// folder gallery it offers a project action popup on project folders (delete, rename), and it can
// show a search list page by page: every entry of the library's type files that matches a type
// mask.
//
// The search list owns its entries; a page shows items of the gallery's own made from them, so
// that clearing the window, filtering or removing an entry never frees what another list points
// at. The selection is remembered by path.
#pragma once

#include <vector>

#include "gallery/GalleryScroll.h"
#include "gallery/SearchList.h"

class CProjectsGallery : public CGalleryScroll {
    DECLARE_DYNAMIC(CProjectsGallery)
public:
    CProjectsGallery();
    ~CProjectsGallery() override;

    // An entry of the project popup: code 3 or 64 and above; entry i has the id 1026 + i.
    BOOL AddProjectMenuEntry(int code, const CString& text);
    const std::vector<CMenuItem*>& GetProjectMenuEntries() const { return m_actions; }
    CMenu& GetProjectMenu() { return m_actionPopup; }

    void OnContextMenu(CWnd* window, CPoint point) override;
    void OnMenuCommand(UINT id) override;

    // ---- The search list ----
    CSearchList& GetSearchList() { return m_search; }
    // Reads the type files of the templates folder tree (folder empty: the templates folder).
    void LoadTypeFileTree(const CString& folder);
    // Empties the window (the search list keeps its entries).
    void ClearPage();
    // Filters the list with the search mask and shows nothing until a page is asked for.
    void FilterSearchList();
    // Adds the template medium's entries; true when it holds folders the library lacks.
    bool LoadCdTypeFile(std::vector<CString>* added);
    // Adds one entry ("insertnewitem"); false when it is not one.
    bool AddTypeFileEntry(const CString& name, const CString& folder, std::uint32_t flags, std::uint32_t size);
    void SortSecondaryItems();
    // Asks for the template CD when no templates are installed; false when the user gave up.
    bool EnsureTemplateMedium();
    void SetSearchTypeMask(std::uint32_t mask) { m_searchTypeMask = mask; }
    std::uint32_t GetSearchTypeMask() const { return m_searchTypeMask; }
    void SetExcludeCd(bool exclude) { m_excludeCd = exclude; }
    // Shows page n (-1: the page of the remembered selection); the page shown, or -1 for none.
    int ShowPage(int page);
    int GetPageCount();
    // Forgets the page split (the window's size changed).
    void InvalidatePages() { m_search.InvalidatePages(); }
    // The remembered selection of the search list, by path.
    void RememberSearchSelection(const CString& folder, const CString& fileName);
    bool RemoveSearchEntry(const CString& folder, const CString& fileName);
    int AddCdFolderNames(const std::vector<CString>* names);
    int GetCdFolderPaths(std::vector<CString>* paths);
    CString GetFirstSecondaryItemPath(std::uint32_t mask) const { return m_search.GetFirstPath(mask); }

protected:
    // Items are the window's own on a search page: they are deleted with it.
    CGalleryItem* MakePageItem(const CSearchEntry& entry);
    void ShowNoMatchItem();
    void RequestTypeFileCheck();
    CSize MeasureEntry(const CSearchEntry& entry);

    int m_popupPending = 0;
    CMenu m_actionPopup;
    std::vector<CMenuItem*> m_actions;
    CSearchList m_search;
    bool m_excludeCd = false;
    bool m_checkRequested = false;
};
