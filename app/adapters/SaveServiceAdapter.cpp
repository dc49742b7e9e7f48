/*
 * Gives the save dialogs the facts and actions they need from the application. The command line is
 * flattened into a plain record, so the dialogs need not know the class that parsed it, and the
 * other calls go to the program's global functions. Installing sets two things, the services
 * object and the function that opens preview pages, and uninstalling clears both.
 */
#include "app/adapters/SaveServiceAdapter.h"

#include "app/services/AppCommandLineInfo.h"
#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "app/services/ExportPaths.h"
#include "navbar/BrowserPreviewPage.h"
#include "output/SaveServices.h"

namespace {

class CAppSaveServices : public CSaveServices {
public:
    SaveCommandLine GetCommandLine() override
    {
        SaveCommandLine line;
        CAppServicesHost* app = GetAppServicesHost();
        CAppCommandLineInfo* info = app ? app->GetCommandLine() : nullptr;
        // Without a command line the record goes back as it was constructed; present is set to
        // true only past this point.
        if (!info)
            return line;
        line.present = true;
        // Any window handle given on the command line marks the program as hosted.
        line.hostedByEditor = info->m_hWndGiven != 0;
        line.editorWindow = info->m_editorWindow;
        line.editorKind = info->m_editorKind;
        line.styleFile = info->m_openStyle != 0;
        line.graphicType = info->m_graphicType;
        line.file = info->m_strFileName;
        line.fileFolder = info->GetFileFolder();
        line.fileBaseName = info->GetFileBaseName();
        line.styleFolder = info->m_fileDir;
        line.styleBaseName = info->m_styleBaseName;
        line.docPath = info->GetDocPath();
        line.resultPath = info->GetResultPath();
        return line;
    }
    bool SaveGraphicAs(const CString& path, bool reuse, SaveFileFailure* failure) override
    {
        // The leading colons reach the global function; without them the method would call itself.
        // The same holds for the other methods that share a global's name.
        return ::SaveGraphicAs(path, reuse, failure);
    }
    CString MakeNumberedName(const CString& path, const CString& companion) override
    {
        return ::MakeNumberedName(path, companion);
    }
    void ReportMessage(int severity, UINT messageId, const CString& argument) override
    {
        const char* text = argument;
        // Any severity but 0 is an error here, whereas the gallery's ReportMessage treats only 1
        // as one.
        if (severity)
            ::ReportError(messageId, text);
        else
            ::ReportWarning(messageId, text);
    }
    void ReportTwoArgumentMessage(int severity, UINT messageId, const CString& first, const CString& second) override
    {
        const char* one = first;
        const char* two = second;
        if (severity)
            ::ReportError(messageId, one, two);
        else
            ::ReportWarning(messageId, one, two);
    }
    bool OpenWithShell(const CString& path) override { return ::OpenWithShell(path); }
};

// Preview pages open in the user's browser; the shell says why when there is none.
bool OpenPreviewPage(const char* path) { return ::OpenWithShell(path); }

CAppSaveServices g_saveServices;

}  // namespace

void InstallSaveServiceAdapter()
{
    SetSaveServices(&g_saveServices);
    SetPreviewPageOpener(OpenPreviewPage);
}

void UninstallSaveServiceAdapter()
{
    // Taken down in the reverse order of installing.
    SetPreviewPageOpener(nullptr);
    SetSaveServices(nullptr);
}
