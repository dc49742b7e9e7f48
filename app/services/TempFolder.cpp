#include "app/services/TempFolder.h"

#include "app/services/AppServices.h"
#include "util/FileUtils.h"

CString CTempFolder::GetPath() const
{
    const CString appData = GetSpecialFolder(0);
    CString path;
    if (appData.IsEmpty())
        path = GetRootPath();
    else if (m_number == 0)
        path.Format("%s\\Quor\\Barwright\\Temp\\", (const char*)appData);
    else
        path.Format("%s\\Quor\\Barwright\\Temp\\%d\\", (const char*)appData, m_number);
    return path;
}

CTempFolder::~CTempFolder()
{
    if (m_number == 0)
        return;
    // Without an application-data folder the path is the program's root folder: its files
    // are the installation, never temporary ones.
    if (GetSpecialFolder(0).IsEmpty())
        return;
    CFileUtils::DeleteFolderFiles(GetPath(), TRUE);
}

CString GetUserStyleFilePath()
{
    CAppServicesHost* app = GetAppServicesHost();
    return (app ? app->GetTempFolderPath() : CFileUtils::GetSystemTempPath()) + "User.qtw";
}

CString GetTempStyleFileName(int graphicType, bool withExtension)
{
    CString name;
    if (!withExtension)
        name.Format("~ast%d", graphicType);
    else if (graphicType == 7)
        name = "~ast7_off.qtw";
    else
        name.Format("~ast%d.qtw", graphicType);
    return name;
}
