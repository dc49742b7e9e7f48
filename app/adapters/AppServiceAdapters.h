// The application's answers to the service interfaces of the modules it is built from: the
// option record, the operations manager, bitmap export and the navigation bar each reach the
// program's folders, message box, current record, operations manager and preview through one
// of these. InstallAppServiceAdapters puts all of them in place at start-up, before the main
// dialog makes its records and operations manager; UninstallAppServiceAdapters puts the
// modules' own defaults back at shut-down.
#pragma once

#include "framework/core/CString.h"
#include "framework/core/WinTypes.h"

class CNavBar;

void InstallAppServiceAdapters();
void UninstallAppServiceAdapters();

// The navigation bar the operations manager owns (made through the operations services); null
// without a manager or when it has none.
CNavBar* GetManagerNavBar();

// The navigation bar question: string id of the chosen button (32905 vertical, 32906
// horizontal, 32916 cancel; a closed box answers cancel).
unsigned AskNavBarOrientationBox();
