// CSheetsManager: the design page, with a folder gallery and a search gallery; mode 1 shows
// the search gallery, mode 0 the folder gallery. It keeps the galleries current after saves and
// deletes, reloads the search lists on request and remembers the gallery location the page was
// left at.
#pragma once

#include "app/shell/PromptPageManager.h"

class CSheetsFolderPanel;
class CSheetsSearchPanel;

// Where the galleries stand: a folder and a file in it.
struct CSheetsLocation {
    CString folder;
    CString fileName;
};

class CSheetsManager : public CPromptPageManager {
public:
    CSheetsManager();
    ~CSheetsManager() override;

    virtual int Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel, int mode);
    int HandleCommand(const CString& command) override;
    int HandleMessage(CPanelMessage* message) override;
    void PlaceDialog(RECT* area, int redraw, int moveFirst) override { PlaceInset(area, redraw, 12, 8); }

    // Mode 1: the search gallery with value as its file-type filter; otherwise the folder
    // gallery with value as its view mode. Answers whether a panel exists.
    bool SetMode(int mode, int value);
    int GetMode() const { return m_mode; }
    int GetSearchType() const { return m_searchType; }
    // Shows the page; first: the galleries start from their beginning.
    void ActivateGallery(bool first);
    // The folder gallery opens the path (folder mode only).
    void SelectGalleryItem(const CString& path);
    // Copies a location (null clears it).
    void SetGalleryLocation(const CSheetsLocation* location);
    // The location, filled from the current record when it is empty; a working copy stands
    // for the template it was made from.
    CSheetsLocation GetGalleryLocation();
    // The library's style files were made or remade: the search gallery reads the type files
    // again.
    void ReloadLibrary();
    // The search gallery's first template of a type mask; empty without one.
    CString GetFirstTemplate(unsigned mask);
    // The search gallery's root folder as the last "recachesearchgallerylists" command set it.
    const CString& GetSearchRootFolder() const { return m_searchRootFolder; }
    CSheetsFolderPanel* GetFolderPanel() const { return m_folderGallery; }
    // Takes panels made elsewhere (owned from now on), for a host that makes its own.
    void AdoptPanels(CSheetsFolderPanel* folder, CSheetsSearchPanel* search);
    CSheetsSearchPanel* GetSearchPanel() const { return m_searchGallery; }

    // The folder of "recachesearchgallerylists#folder#": the text between the first "#" and
    // the closing one; empty when the command does not end with "#".
    static CString RecacheFolder(const CString& command);

private:
    using CPromptPageManager::Create;
    void DestroyPanels();
    int m_mode;
    int m_searchType;
    CSheetsFolderPanel* m_folderGallery;
    CSheetsSearchPanel* m_searchGallery;
    CSheetsLocation m_location;
    CString m_searchRootFolder;
};

// After a generation run of the program's top-level manager: its design page reloads the library.
void ReloadDesignLibrary(CWinManagerBase* topLevel);
