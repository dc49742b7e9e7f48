// Resource ids of the program (dialogs, strings, icons, cursors). Shared by the code and
// resources/Barwright.rc.
#pragma once

// Dialogs and their controls
#define IDD_WIDGETS_DIALOG 104
#define IDD_PROGRESS 202
#define IDD_MESSAGEBOX 10000
#define IDD_UPDATE_CHECK 369
#define IDC_MSGBOX_ICON 10001
#define IDC_MSGBOX_TEXT 10002
#define IDC_MSGBOX_BUTTON1 10003
#define IDC_MSGBOX_BUTTON2 10004
#define IDC_MSGBOX_BUTTON3 10005
#define IDC_MSGBOX_BUTTON4 10006
#define IDC_MSGBOX_BUTTON5 10007

// Icons and cursors
#define IDI_PROGRAM 126
#define IDI_DIALOG_315 315
#define IDI_DIALOG_316 316
#define IDI_DIALOG_317 317
#define IDI_DIALOG_318 318
#define IDI_DIALOG_331 331
#define IDI_DIALOG_396 396
#define IDC_HAND_CURSOR 136
#define IDB_SPLASH 171

// System menu commands of the main dialog
#define IDM_DEFAULT_SIZE 32
#define IDM_RESET_DONT_SHOW 112
#define IDM_ABOUTBOX 16

// Strings
#define IDS_DEFAULT_SIZE 89
#define IDS_OLE_INIT_FAILED 100
#define IDS_ABOUT_MENU 101
#define IDS_BUILD_KIND 109
#define IDS_WINDOWS_95 110
#define IDS_WINDOWS_NT 111
#define IDS_WINDOWS_UNKNOWN 112
#define IDS_NO_BROWSER 113
#define IDS_PAGE_NOT_FOUND 114
#define IDS_VERSION_LINE 117
#define IDS_TITLE_PLAIN 10010
#define IDS_TITLE_ERROR 10011
#define IDS_TITLE_WARNING 10012
#define IDS_TITLE_SERIOUS 10013
#define IDS_TITLE_INTERNAL 10014
#define IDS_SPURIOUS_ERROR 10015
#define IDS_PRODUCT_NAME 10016
#define IDS_SERIOUS_ERROR 10017
#define IDS_SERIOUS_ERROR_TEXT 10018
#define IDS_LABEL_OK 10020
#define IDS_LABEL_CANCEL 10021
#define IDS_LABEL_YES 10027
#define IDS_LABEL_NO 10028
#define IDS_INTERNAL_ERROR 10040
#define IDS_OUT_OF_MEMORY 10045
#define IDS_NO_RESOURCES 10070
#define IDS_NO_MAIN_DIALOG 10071
#define IDS_CONNECT_PROBLEM 33018
#define IDS_PROJECT_SUFFIX 33110
#define IDS_DEFAULT_PROJECT 33114
#define IDS_GENERATING 33154
#define IDS_PHOTO_ZOOM 33274
#define IDS_RESET_DONT_SHOW 33281
#define IDS_IMAGE_NOT_EDITABLE 33284
#define IDS_STYLE_NOT_FOUND 33285
#define IDS_GRAPHIC_TYPE_UNKNOWN 33390  // a "/gfxtype" that is no kind of graphic
#define IDS_SYSBLANK_FILE 32847
#define IDS_COMPONENTS_FAILED 32909
#define IDS_SHARING_VIOLATION 32910
#define IDS_COMPONENTS_FAILED_FILE 33380  // 32909 with the file that failed
#define IDS_TEMPLATES_FOLDER 32956
#define IDS_INIT_FILES_MISSING 32825
#define IDS_INIT_FILES_MISSING_LIST 33381  // 32825 with the files missing

// The corner tiles of the editing pages' panel area (revert, style).
#define IDB_REVERT_TILE 172
#define IDB_STYLE_TILE 194

// The about boxes: the system menu's box and the start pages' about pane with its picture.
#define IDD_ABOUTBOX 99
#define IDD_ABOUT_LINKS 103
#define IDB_ABOUT_LINKS 348
#define IDC_ABOUT_HOME_PAGE 92
#define IDC_ABOUT_PROGRAM 1011
#define IDC_ABOUT_VERSION 1015
#define IDC_ABOUT_BUILD 1019

// The graphic information dialog.
#define IDD_GRAPHIC_INFO 1919
#define IDC_INFO_LABEL 1980
#define IDC_INFO_FILE 1982
#define IDC_INFO_LOCATION 1983
#define IDC_INFO_DIMENSIONS 1984
#define IDS_INFO_DIMENSIONS 33112
#define IDS_INFO_PROJECT 33268
#define IDS_INFO_THEME 33269
#define IDS_INFO_LOCATION 33270
// Closing while an HTML editor still waits for the graphic.
#define IDS_EDITOR_CLOSE_UNSAVED 33340
