/*
 * Gives the editors' menu code access to the application through one static object that implements
 * CMenuServices. Installing passes that object's address to SetMenuServices and uninstalling
 * passes null. The methods either ask the main window and the current records or forward to the
 * application's global functions.
 */
#include "app/MenuServiceAdapter.h"

#include "app/AppServices.h"
#include "app/ExportPaths.h"
#include "app/MainWinManager.h"
#include "app/TopLevelManager.h"
#include "app/WidgetsDlg.h"
#include "util/FileUtils.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/ExportRecord.h"
#include "document/Options.h"
#include "editors/MenuServices.h"

namespace {

// Pages of the main window that show no graphic to edit: the design galleries and the export
// folder.
const int kDesignPage = 4;
const int kExportFolderPage = 6;

class CAppMenuServices : public CMenuServices {
public:
    bool IsEditablePageActive() override
    {
        CWidgetsDlg* dialog = GetMainDialog();
        auto* top = dialog ? dynamic_cast<CTopLevelManager*>(dialog->GetTopLevelManager()) : nullptr;
        CMainWinManager* main = top ? top->GetMainManager() : nullptr;
        CWinManagerBase* page = main && main->IsActive() ? main->GetCurrentPage() : nullptr;
        // A missing dialog, another kind of top manager, an inactive main manager or no current
        // page all end up here as a null page and answer false.
        return page && page->GetType() != kDesignPage && page->GetType() != kExportFolderPage;
    }

    CString GetNextExportPath() override
    {
        COptions* record = GetOptions();
        if (!record)
            return CString();
        // Several states leave as an animated GIF, so the file is named for what it holds.
        ExportRecord* exported = GetBitmapServices().GetOptions();
        // With two states and a type other than gif, bar.jpg is turned into bar.gif, or bar2.gif
        // when that is taken. The empty companion means that only the .gif name has to be free.
        if (exported && exported->GetStateCount() > 1 && ExportExtension(record->GetExportType()) != "gif")
            return MakeNumberedName(CFileUtils::RemoveExtension(GetExportFolderPath()) + ".gif", CString());
        return ::GetNextExportPath();
    }

    // The leading :: reaches the global function; without it the method would call itself.
    CString MakeProjectFolderPath() override { return ::MakeProjectFolderPath(); }
    CPropertiesMenu* GetPropertiesMenu() override { return ::GetPropertiesMenu(); }

    bool SetFileTimeUnlessThumbnail(const CString& path, const CTime& time) override
    {
        return ::SetFileTimeUnlessThumbnail(path, time);
    }
};

CAppMenuServices g_menuServices;

}  // namespace

void InstallMenuServiceAdapter()
{
    SetMenuServices(&g_menuServices);
}

void UninstallMenuServiceAdapter()
{
    SetMenuServices(nullptr);
}
