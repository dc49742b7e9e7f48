#include "app/services/TempFolder.h"

#include "app/services/AppServices.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"

CString CTempFolder::GetPath() const
{
    const CString appData = GetSpecialFolder(0);
    if (appData.IsEmpty())
        return GetRootPath();
    CString shared;
    shared.Format("%s\\Quor\\Barwright\\Temp\\", (const char*)appData);
    return m_number == 0 ? shared : FileSystem::RunFolder(shared);
}

CTempFolder::~CTempFolder()
{
    if (m_number == 0)
        return;
    // Without an application-data folder the path is the program's root folder: its files
    // are the installation, never temporary ones.
    if (GetSpecialFolder(0).IsEmpty())
        return;
    // Only what this run wrote there goes; the folder with it, once empty.
    FileSystem::ClearRunFolder(GetPath(), true);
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
