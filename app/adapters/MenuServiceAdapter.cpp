#include "app/adapters/MenuServiceAdapter.h"

#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "app/services/ExportPaths.h"
#include "app/shell/MainWinManager.h"
#include "app/shell/TopLevelManager.h"
#include "app/shell/WidgetsDlg.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/ExportRecord.h"
#include "document/Options.h"
#include "editors/MenuServices.h"
#include "editors/PropertiesMenu.h"
#include "output/ProjectSave.h"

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
        CMainWinManager* main = top ? top->GetBuiltMainManager() : nullptr;
        CWinManagerBase* page = main && main->IsActive() ? main->GetCurrentPage() : nullptr;
        return page && page->GetType() != kDesignPage && page->GetType() != kExportFolderPage;
    }

    CString GetNextExportPath() override
    {
        COptions* record = GetOptions();
        if (!record)
            return CString();
        // Several states leave as an animated GIF, so the file is named for what it holds.
        ExportRecord* exported = GetBitmapServices().GetOptions();
        if (exported && exported->GetStateCount() > 1 && ExportExtension(record->GetExportType()) != "gif")
            return MakeNumberedName(CFileUtils::RemoveExtension(GetExportFolderPath()) + ".gif", CString());
        return ::GetNextExportPath();
    }

    CString MakeProjectFolderPath() override { return ::MakeProjectFolderPath(); }
    CPropertiesMenu* GetPropertiesMenu() override { return ::GetPropertiesMenu(); }

    bool SetFileTimeUnlessThumbnail(const CString& path, const CTime& time) override
    {
        return ::SetFileTimeUnlessThumbnail(path, time);
    }

    bool AddToProjectTypeFile(COptions& record, const CString& thumbnailBase) override
    {
        // The galleries hear of the new entry as they do after the save dialog's save.
        // Only the gallery command is asked of the steps here; the save's own steps are not.
        struct Steps : CProjectSaveSteps {
            bool DestinationExists(const CString&) override { return false; }
            int AskOverwrite(CString&, const CString&) override { return 0; }
            bool WriteExportFile(const CString&, bool, const CTime*, SaveFileFailure&) override { return false; }
            bool WriteAnimatedExport(const CString&, SaveFileFailure&) override { return false; }
            bool WriteThumbnail(const CString&, bool) override { return false; }
            void SendCommand(const CString& command) override
            {
                if (CWidgetsDlg* dialog = GetMainDialog())
                    dialog->SendCommand(command);
            }
        } steps;
        return AddToTypeFile(record, false, thumbnailBase, steps);
    }

    void ReportFailedWrite(const CString& path) override
    {
        InformWarningWithPath(FileSystem::FailedWriteMessage(path, FileSystem::kMsgNotWritten), path);
    }

    CString GetPropertiesStyleFile() override
    {
        CPropertiesMenu* menu = GetPropertiesMenu();
        return menu ? menu->GetStyleFile() : CString();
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
