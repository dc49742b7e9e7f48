#include "app/SheetsPanels.h"

// The design page's galleries are not part of this build yet: the page shows its prompt alone.
CSheetsFolderPanel* CreateSheetsFolderPanel(CSheetsManager*, CWnd*)
{
    return nullptr;
}

CSheetsSearchPanel* CreateSheetsSearchPanel(CSheetsManager*, CWnd*)
{
    return nullptr;
}
