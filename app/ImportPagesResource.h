// Resource ids of the import page's and the export-folder page's dialogs (app/ImportPages.rc).
#pragma once

// Dialogs.
#define IDD_IMPORT_DIALOG 245
#define IDD_FOLDER_SELECTION 249

// Controls shared by both dialogs.
#define IDC_IMPORT_UP 1727
#define IDC_IMPORT_HOME 1455
#define IDC_IMPORT_FROM_LABEL 1621
#define IDC_IMPORT_FOLDER 1542
#define IDC_IMPORT_PATH_COMBO 1623
#define IDC_IMPORT_OK 1622
#define IDC_IMPORT_CANCEL 1546

// The import dialog.
#define IDC_IMPORT_BROWSE 1728
#define IDC_IMPORT_NAME_LABEL 1545
#define IDC_IMPORT_NAME 1493
#define IDC_IMPORT_TYPE_LABEL 1544
#define IDC_IMPORT_TYPE 1540
#define IDC_IMPORT_GALLERY 12740

// The folder selection dialog.
#define IDC_FOLDER_NEW_LABEL 1625
#define IDC_FOLDER_NEW 1626
#define IDC_FOLDER_PROJECT_LABEL 1614
#define IDC_FOLDER_PROJECT 1613
#define IDC_FOLDER_GALLERY 4548

// Strings.
#define IDS_FOLDER_EXISTS 32870
#define IDS_IMPORT_FILE_NOT_FOUND 32894
#define IDS_IMPORT_OK_BUTTON 33207
#define IDS_IMPORT_TITLE 33208
