// Numbers of the resources and commands the shell uses from the resource library ScrollkeepRes.dll,
// and the shell's built-in texts.
#pragma once

#include <windows.h>

// Strings.
enum : UINT {
    IDS_SK_BOX_CAPTION = 2,
    IDS_SK_MARKER_TITLE = 5,  // %s: the owner's ID text
    IDS_SK_ABOUT_TEXT = 38,
    IDS_SK_FONT_FACE = 40,
    IDS_SK_LOADING = 84,
    IDS_SK_STATUS_READY = 128,
    IDS_SK_LOGIN_FAILED = 129,
    IDS_SK_LOGIN_OK = 130,
    IDS_SK_LOGIN_CANCEL = 131,
    IDS_SK_ALREADY_RUNNING = 140,
    IDS_SK_PASSWORD_UNREADABLE = 141,
    IDS_SK_LANGUAGE_CHANGED = 142,
};

// Dialogs, menus, icons, bitmaps.
enum : UINT {
    IDD_SK_SEARCH_BAR = 103,
    IDD_SK_ABOUT = 118,
    IDD_SK_LOGIN = 129,
    IDD_SK_LOADING = 167,
    IDR_SK_FRAME = 106,  // class icon, initial title and menu of the main window
    IDR_SK_MAIN_MENU = 128,
    IDI_SK_APP = 128,
    IDB_SK_BAND = 142,
};

// Controls.
enum : int {
    IDC_SK_LOGIN_LABEL_1 = 1002,
    IDC_SK_LOGIN_LABEL_2 = 1003,
    IDC_SK_LOGIN_LABEL_3 = 1004,
    IDC_SK_ABOUT_TEXT = 1005,
    IDC_SK_TIME_RANGE = 1010,
    IDC_SK_TIME_RANGE_SAVE = 1011,
    IDC_SK_ID_FIRST = 2001,
    IDC_SK_ID_SECOND = 2002,
    IDC_SK_PASSWORD = 2003,
};

// Commands of the main window.
enum : UINT {
    ID_SK_RESTORE = 40013,
    ID_SK_BACKUP = 40014,
    ID_SK_EXPORT_ALL_PERSONS = 40015,
    ID_SK_EXPORT_PERSON = 40016,
    ID_SK_EXPORT_MEETING = 40018,
    ID_SK_EXPORT_ALL_MEETINGS = 40020,
    ID_SK_DELETE_PERSON = 40022,
    ID_SK_DELETE_ALL_PERSONS = 40023,
    ID_SK_DELETE_MEETING = 40024,
    ID_SK_DELETE_ALL_MEETINGS = 40026,
    ID_SK_DELETE_GROUP = 40042,
    ID_SK_DELETE_ALL_GROUPS = 40043,
    ID_SK_EXPORT_GROUP = 40054,
    ID_SK_EXPORT_ALL_GROUPS = 40056,
    ID_SK_EXPORT_SMS_OF_DATE = 40057,
    ID_SK_EXPORT_ALL_SMS = 40058,
    ID_SK_DELETE_SMS_OF_DATE = 40060,
    ID_SK_DELETE_ALL_SMS = 40061,
    ID_SK_EXIT = 40062,
    ID_SK_LANGUAGE_PLACEHOLDER = 40100,
    ID_SK_LANGUAGE_FIRST = 50001,  // 50001 + i: the i-th language of the submenu
    ID_SK_APP_ABOUT = 0xE140,
    ID_SK_VIEW_SEARCH_BAR = 0xE800,
    ID_SK_VIEW_STATUS_BAR = 0xE801,
};

// The built-in text of a history that cannot be opened.
extern const wchar_t kOpenHistoryFailedText[];
