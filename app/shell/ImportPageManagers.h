// The import page (window type 3, a start page) and the export-folder page (window type 6): a
// prompt over a docked browsing panel each.
#pragma once

#include "app/shell/PromptPageManager.h"

class CLoadDlg;
class CFolderSelectionDlg;

class CImportPageManager : public CPromptPageManager {
public:
    CImportPageManager();

    int Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel) override;
    CWnd* GetViewWindow() override { return nullptr; }
    void PlaceDialog(RECT* area, int redraw, int moveFirst) override { PlaceInset(area, redraw, 12, 12); }
    // Whether the start pages asked for a photo: the picture then opens as one whatever made it.
    bool IsPhotosMode() const;
    CLoadDlg* GetLoadDialog() const;
};

class CExportFolderPageManager : public CPromptPageManager {
public:
    CExportFolderPageManager();

    int Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel) override;
    void PlaceDialog(RECT* area, int redraw, int moveFirst) override { PlaceInset(area, redraw, 12, 12); }
    // The folder (or a file in it) the page opens at.
    void SetFolder(const CString& path);
    void FocusPanel();
    CFolderSelectionDlg* GetFolderDialog() const;
};
