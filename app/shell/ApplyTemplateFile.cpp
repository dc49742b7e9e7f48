/*
 * Loads a template's style file into the current options record, then either announces the change
 * to the operations manager or, when loading fails, sends the "revive" command.
 */
#include "app/shell/ApplyTemplateFile.h"

#include "app/services/AppCommandLineInfo.h"
#include "app/services/AppServices.h"
#include "app/shell/WinManagerBase.h"
#include "document/Options.h"
#include "document/OperationsManager.h"
#include "gallery/ApplyTemplate.h"
#include "panels/OptionsDlg.h"

void ApplyTemplateFile(const CString& path, bool keepSize)
{
    ApplyTemplateWithMask(path, keepSize, TemplateChangeMask(keepSize, IsHostedByEditor()));
}

void ApplyTemplateWithMask(const CString& path, bool keepSize, StyleChangeMask mask)
{
    // Without a manager or a record nothing happens, not even the button update.
    COperationsManager* operations = GetOperationsManager();
    COptions* record = GetOptions();
    if (!operations || !record)
        return;
    if (ApplyTemplateToRecord(*record, path, keepSize, mask))
        operations->NotifyChanged(record, 1, kChangeAll);
    else
        CWinManagerBase::SendAppCommand("revive");
    // Runs after success and failure alike.
    COptionsDlg::UpdatePageButtons();
}
