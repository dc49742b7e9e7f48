/*
 * Gives inert default answers and routes each request to the installed services object or, without
 * one, to the defaults.
 */
#include "util/AppUtilServices.h"

CString CAppUtilServices::GetRootPath() { return CString(); }
CString CAppUtilServices::GetTemplatesFolder() { return CString(); }
bool CAppUtilServices::HasOperationsManager() { return false; }
bool CAppUtilServices::IsNavBarMode() { return false; }
void CAppUtilServices::SetInternalError(unsigned, const char*) {}

int CAppUtilServices::InformWarningWithPath(UINT, const char*, UINT, UINT, UINT, UINT, int,
                                            int cancelIndex) {
    return cancelIndex;
}

CString CAppUtilServices::GetSpecialFolderDisplayName(int) { return CString(); }

static CAppUtilServices* g_installed = nullptr;

CAppUtilServices& AppUtilServices() {
    static CAppUtilServices defaults;
    // Chosen afresh on each call, so a reference kept from earlier still names the previous object
    // after a switch.
    return g_installed ? *g_installed : defaults;
}

void SetAppUtilServices(CAppUtilServices* services) { g_installed = services; }

CString LoadAppString(UINT id, const char* fallback) {
    CString text;
    // Without a string loader no load is tried; an empty table string counts as missing too.
    if (CString::GetStringLoader() && text.LoadString(id) && !text.IsEmpty())
        return text;
    return CString(fallback);
}
