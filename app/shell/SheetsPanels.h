// The two panels of the design page as its window manager sees them: the folder gallery dialog
// and the search gallery dialog. The manager owns them and drives them through these operations.
#pragma once

#include <vector>

#include "panels/OptionsDlg.h"

class CGalleryScroll;
class CSheetsManager;

class CSheetsFolderPanel : public COptionsDlg {
public:
    using COptionsDlg::COptionsDlg;
    // Opens a folder in the gallery; the gallery's answer.
    virtual int NavigateTo(const CString& path) = 0;
    // Reads the folder shown again (a graphic was saved into it, or the library changed).
    virtual void Renavigate() = 0;
    // The template folders found only on the template medium; 0 without names.
    virtual int AddCdFolderNames(const std::vector<CString>* names) = 0;
    // 1 theme sets, 2 projects, 7 everything.
    virtual void SetViewMode(int mode) = 0;
};

class CSheetsSearchPanel : public COptionsDlg {
public:
    using COptionsDlg::COptionsDlg;
    // Only navigation-bar entries.
    virtual void ShowStateVariants() = 0;
    // 1 theme sets, 2 projects, anything else all files.
    virtual void SetFileTypeFilter(int type) = 0;
    virtual int RefreshPages(bool reload) = 0;
    // The text of "insertnewitem#" after the "#": a newly saved graphic's entry.
    virtual void InsertItem(const CString& text) = 0;
    // Filters the loaded list again (entries whose files went are dropped).
    virtual void SetRootFolder() = 0;
    // Reads the library's type files again, after the library's style files were made: entries
    // listed before their files existed were dropped by the filter meanwhile.
    virtual void ReloadTypeFiles() = 0;
    // A gallery deleted the template of that folder and file name.
    virtual void RemoveDeletedItem(const CString& folder, const CString& fileName) = 0;
    // The template folders found only on the template medium, as paths; 0 without any.
    virtual int GetCdFolderPaths(std::vector<CString>* paths) = 0;
    // The first template whose type-file flags share a bit with mask; empty without one.
    virtual CString GetFirstTemplate(unsigned mask) = 0;
};

// The panels the design page is built with; null while the program has none to give (the page
// then shows its prompt alone). Created windows, hidden.
CSheetsFolderPanel* CreateSheetsFolderPanel(CSheetsManager* owner, CWnd* parent);
CSheetsSearchPanel* CreateSheetsSearchPanel(CSheetsManager* owner, CWnd* parent);

// For the panels' PreTranslateMessage: once the pointer leaves the gallery, its location line
// stops naming the item it last passed over. The gallery hears of its moves only, so a name
// stayed there however far the pointer went.
void ForgetHoverOnLeave(CGalleryScroll& gallery, const MSG& msg);
