// Numbers of every resource and command that the viewer's shell and views load from the resource
// library ScrollkeepRes.dll (strings, menus and their commands, dialogs and their controls, icons,
// bitmaps). One home per number: the shell and the views both include this header and type no
// resource number of their own.
//
// Control numbers belong to one dialog each, so the same number may stand for different controls of
// different dialogs (the search bar's restore button and the time-range combo box are both 1010);
// each has its own name here, prefixed with its dialog.
#pragma once

#include <windows.h>

// ---- strings ----------------------------------------------------------------------------------
enum : UINT {
    IDS_SK_BOX_CAPTION = 2,     // caption of every box with a resource text
    IDS_SK_ERROR_CAPTION = 3,   // caption of the backup and restore error boxes
    IDS_SK_MARKER_TITLE = 5,    // %s owner's ID text: the main window's title
    IDS_SK_BACKUP_FILTER = 6,   // followed by "(*.dbk)"
    IDS_SK_RESTORE_DONE = 7,
    IDS_SK_RESTORE_FAILED = 8,
    IDS_SK_BACKUP_DONE = 9,
    IDS_SK_BACKUP_FAILED = 10,
    IDS_SK_CATEGORY_PERSONS = 11,
    IDS_SK_CATEGORY_MEETINGS = 12,
    IDS_SK_HEADER_SAID = 13,
    IDS_SK_ROOT_PERSONS = 14,
    IDS_SK_ROOT_MEETINGS = 15,
    IDS_SK_ASK_DELETE_PERSON = 16,  // %s alias
    IDS_SK_ASK_DELETE_ALL_PERSONS = 18,
    IDS_SK_TEXT_FILTER = 19,  // followed by "(*.txt)"
    IDS_SK_EXPORT_DONE = 20,
    IDS_SK_ASK_DELETE_MEETING_DAY = 21,  // %s day text
    IDS_SK_ASK_DELETE_ALL_MEETINGS = 23,
    IDS_SK_MEETING_EXPORT_DONE = 24,
    IDS_SK_COLUMN_DATE = 25,
    IDS_SK_COLUMN_NAME = 26,
    IDS_SK_ASK_DELETE_PERSON_DAY = 27,  // %s day text
    IDS_SK_ASK_DELETE_MEETING = 30,     // %d hours, %d minutes, %d seconds
    IDS_SK_COLUMN_SENDER = 31,
    IDS_SK_COLUMN_MESSAGE = 33,
    IDS_SK_ALL = 34,
    IDS_SK_SEARCH_COUNT = 35,  // %d results
    IDS_SK_SEARCH_BUSY = 36,
    IDS_SK_DATE_FORMAT = 37,  // %d year, %d month, %d day
    IDS_SK_ABOUT_TEXT = 38,
    IDS_SK_FONT_FACE = 40,
    IDS_SK_SEARCH_BUTTON = 41,
    IDS_SK_SEARCH_EMPTY = 43,
    IDS_SK_TIP_RESTORE = 44,
    IDS_SK_TIP_BACKUP = 45,
    IDS_SK_SYSTEM_MESSAGE = 46,
    IDS_SK_ROOT_GROUPS = 47,
    IDS_SK_COLUMN_GROUP_NAME = 48,
    IDS_SK_COLUMN_GROUP_NUMBER = 49,
    IDS_SK_CATEGORY_GROUPS = 50,
    IDS_SK_GROUP_FILE_TITLE = 51,  // %s group name, %d group number
    IDS_SK_GROUP_EXPORT_DONE = 52,
    IDS_SK_ASK_DELETE_GROUP_DAY = 53,  // %s day as "%04d-%02d-%02d"
    IDS_SK_ASK_DELETE_GROUP = 54,
    IDS_SK_ASK_DELETE_ALL_GROUPS = 55,
    IDS_SK_ASK_DELETE_ALL_SMS = 57,
    IDS_SK_COLUMN_SMS_DATE = 58,
    IDS_SK_COLUMN_SMS = 59,
    IDS_SK_ASK_DELETE_SMS_DAY = 60,  // %s day text
    IDS_SK_SMS_EXPORT_DONE = 63,
    IDS_SK_SMS_FILE_NAME = 64,
    IDS_SK_SMS_HEADER_MIDDLE = 65,
    IDS_SK_SMS_HEADER_SENT = 66,
    IDS_SK_SMS_HEADER_RECEIVED = 67,
    IDS_SK_COLUMN_TIME = 68,
    IDS_SK_COLUMN_MEMBERS = 69,
    IDS_SK_COLUMN_INITIATOR = 70,
    IDS_SK_COLUMN_START = 71,
    IDS_SK_COLUMN_KIND = 73,
    IDS_SK_COLUMN_ATTENDEES = 74,
    IDS_SK_COLUMN_MEMBER_COUNT = 75,
    IDS_SK_HEADER_TO = 76,
    IDS_SK_PROGRESS_PANEL = 77,
    IDS_SK_DEFAULT_EXTENSION = 80,  // text exports and picture saves; the backup has its own
    IDS_SK_PICTURE_FILE_NAME = 81,
    IDS_SK_ROOT_TOP = 82,
    IDS_SK_ROOT_SEARCH = 83,
    IDS_SK_LOADING = 84,
    IDS_SK_INITIAL_TITLE = 106,
    IDS_SK_STATUS_READY = 128,
    IDS_SK_LOGIN_FAILED = 129,
    IDS_SK_LOGIN_OK = 130,
    IDS_SK_LOGIN_CANCEL = 131,
    IDS_SK_TIP_FIRST_PAGE = 133,
    IDS_SK_TIP_PREVIOUS_PAGE = 134,
    IDS_SK_TIP_NEXT_PAGE = 135,
    IDS_SK_TIP_LAST_PAGE = 136,
    IDS_SK_PAGE_COUNT = 138,  // %d total pages
    IDS_SK_ALREADY_RUNNING = 140,
    IDS_SK_PASSWORD_UNREADABLE = 141,
    IDS_SK_LANGUAGE_CHANGED = 142,
    IDS_SK_ALL_EXPORT_HEADER = 10000,   // %s owner's alias (8-bit)
    IDS_SK_PERSON_FILE_TITLE = 10001,   // %s peer's ID text, %s peer's alias
    IDS_SK_MEETING_FILE_TITLE = 10004,  // %u, %u initiator, %d meeting, %s start
    IDS_SK_SMS_DAY_FILE_TITLE = 10005,  // %d year, %d month, %d day
    IDS_SK_SMS_ALL_FILE_TITLE = 10006,  // %s other party's number
    IDS_SK_SMS_SENT_LABEL = 10007,
    IDS_SK_SMS_RECEIVED_LABEL = 10008,
};

// ---- menus ------------------------------------------------------------------------------------
enum : UINT {
    IDR_SK_FRAME = 106,      // class icon, initial title and menu of the main window
    IDR_SK_TREE_MENU = 109,  // popups 0 persons, 1 meetings, 2 groups, 3 top root
    IDR_SK_LIST_MENU = 111,  // popups 0 peer dates, 1 meetings, 2 unused, 3 group days
    IDR_SK_MAIN_MENU = 128,
    IDR_SK_RICH_MENU = 151,
};

// ---- dialogs ----------------------------------------------------------------------------------
enum : UINT {
    IDD_SK_SEARCH_BAR = 103,
    IDD_SK_ABOUT = 118,
    IDD_SK_LOGIN = 129,
    IDD_SK_LOADING = 167,
    IDD_SK_PAGE_BAR = 237,
};

// ---- icons ------------------------------------------------------------------------------------
enum : UINT {
    IDI_SK_MEETING = 107,
    IDI_SK_ROOT = 108,
    IDI_SK_DATE = 110,
    IDI_SK_APP = 128,  // big and small icon of the login and the main window
    IDI_SK_DEPARTMENT = 161,
    IDI_SK_TREE_SPARE_1 = 162,
    IDI_SK_TREE_SPARE_2 = 163,
    IDI_SK_PERSON = 242,
};

// ---- bitmaps ----------------------------------------------------------------------------------
enum : UINT {
    IDB_SK_HEADER = 117,
    IDB_SK_COMBO_ARROW = 127,
    IDB_SK_CAPTION_MIN = 137,
    IDB_SK_CAPTION_MAX = 138,
    IDB_SK_CAPTION_CLOSE = 139,
    IDB_SK_TITLE_BAR = 140,
    IDB_SK_BORDER_TOP = 141,
    IDB_SK_BAND = 142,
    IDB_SK_BORDER_SIDE = 143,
    IDB_SK_BORDER_BOTTOM = 144,
    IDB_SK_SEARCH_BUTTON = 146,
    IDB_SK_BAR_BACKGROUND = 147,
    IDB_SK_RESTORE_BUTTON = 148,
    IDB_SK_BACKUP_BUTTON = 149,
    IDB_SK_LOGIN_OK = 230,
    IDB_SK_LOGIN_CANCEL = 231,
    IDB_SK_LOGIN_BORDER_LEFT = 232,
    IDB_SK_LOGIN_BORDER_RIGHT = 233,
    IDB_SK_LOGIN_BORDER_TOP = 234,
    IDB_SK_LOGIN_BORDER_BOTTOM = 235,
    IDB_SK_LOGIN_TITLE = 236,
    IDB_SK_PAGE_FIRST = 238,
    IDB_SK_PAGE_PREVIOUS = 239,
    IDB_SK_PAGE_NEXT = 240,
    IDB_SK_PAGE_LAST = 241,
};

// ---- controls, by dialog ----------------------------------------------------------------------
enum : int {
    // Search bar (103).
    IDC_SK_SEARCH_CATEGORY = 1000,
    IDC_SK_SEARCH_ITEM = 1001,
    IDC_SK_SEARCH_TEXT = 1002,
    IDC_SK_SEARCH_START = 1003,
    IDC_SK_SEARCH_SHOW_RESULTS = 1004,
    IDC_SK_SEARCH_LABEL_1 = 1006,
    IDC_SK_SEARCH_LABEL_2 = 1007,
    IDC_SK_SEARCH_LABEL_3 = 1008,
    IDC_SK_SEARCH_RESTORE = 1010,
    IDC_SK_SEARCH_BACKUP = 1011,
    // About (118).
    IDC_SK_ABOUT_TEXT = 1005,
    // Login (129).
    IDC_SK_LOGIN_LABEL_1 = 1002,
    IDC_SK_LOGIN_LABEL_2 = 1003,
    IDC_SK_LOGIN_LABEL_3 = 1004,
    IDC_SK_ID_FIRST = 2001,
    IDC_SK_ID_SECOND = 2002,
    IDC_SK_PASSWORD = 2003,
    // Page bar (237); its four buttons are created in code.
    IDC_SK_PAGE_EDIT = 1006,
    IDC_SK_PAGE_LABEL = 1007,
    IDC_SK_PAGE_COUNT = 1008,
    IDC_SK_PAGE_FIRST = 204,
    IDC_SK_PAGE_PREVIOUS = 205,
    IDC_SK_PAGE_NEXT = 206,
    IDC_SK_PAGE_LAST = 207,
    // Time-range dialog (built in code, no template).
    IDC_SK_TIME_RANGE = 1010,
    IDC_SK_TIME_RANGE_SAVE = 1011,
};

// ---- commands ---------------------------------------------------------------------------------
enum : UINT {
    // Tree node menus (109).
    ID_SK_TREE_DELETE_PERSON = 40001,
    ID_SK_TREE_DELETE_MEETING_DAY = 40002,
    ID_SK_TREE_EXPORT_PERSON = 40003,
    ID_SK_TREE_EXPORT_DAY_OR_GROUP = 40004,
    ID_SK_TREE_DELETE_ALL_PERSONS = 40005,
    ID_SK_TREE_EXPORT_ALL_PERSONS = 40006,
    ID_SK_TREE_DELETE_ALL_MEETINGS = 40007,
    ID_SK_TREE_EXPORT_ALL = 40008,
    ID_SK_TREE_DELETE_GROUP = 40040,
    ID_SK_TREE_DELETE_ALL_GROUPS = 40041,
    ID_SK_TREE_RELOAD_PERSONS = 40064,
    // List menus (111).
    ID_SK_LIST_DELETE_PERSON_DAY = 40009,
    ID_SK_LIST_EXPORT_PERSON_DAY = 40010,
    ID_SK_LIST_DELETE_MEETING = 40011,
    ID_SK_LIST_EXPORT_MEETING = 40012,
    ID_SK_LIST_DELETE_GROUP_DAY = 40038,
    ID_SK_LIST_EXPORT_GROUP_DAY = 40039,
    // Rich view menu (151).
    ID_SK_RICH_COPY = 40035,
    ID_SK_RICH_SELECT_ALL = 40036,
    ID_SK_RICH_SAVE_PICTURE = 40063,
    // Main menu (128) and the search bar's buttons.
    ID_SK_RESTORE = 40013,
    ID_SK_BACKUP = 40014,
    ID_SK_EXPORT_ALL_PERSONS = 40015,
    ID_SK_EXPORT_PERSON = 40016,
    ID_SK_CMD_40017 = 40017,
    ID_SK_EXPORT_MEETING = 40018,
    ID_SK_EXPORT_MEETINGS_OF_DATE = 40019,
    ID_SK_EXPORT_ALL_MEETINGS = 40020,
    ID_SK_CLEAR_SEARCH = 40021,
    ID_SK_DELETE_PERSON = 40022,
    ID_SK_DELETE_ALL_PERSONS = 40023,
    ID_SK_DELETE_MEETING = 40024,
    ID_SK_DELETE_MEETINGS_OF_DATE = 40025,
    ID_SK_DELETE_ALL_MEETINGS = 40026,
    ID_SK_REFRESH = 40032,
    ID_SK_SEARCH_NOW = 40034,
    ID_SK_DELETE_GROUP = 40042,
    ID_SK_DELETE_ALL_GROUPS = 40043,
    ID_SK_CMD_40044 = 40044,
    ID_SK_EXPORT_GROUP = 40054,
    ID_SK_CMD_40055 = 40055,
    ID_SK_EXPORT_ALL_GROUPS = 40056,
    ID_SK_EXPORT_SMS_OF_DATE = 40057,
    ID_SK_EXPORT_ALL_SMS = 40058,
    ID_SK_DELETE_SMS_OF_DATE = 40060,
    ID_SK_DELETE_ALL_SMS = 40061,
    ID_SK_EXIT = 40062,
    ID_SK_LANGUAGE_PLACEHOLDER = 40100,
    ID_SK_LANGUAGE_FIRST = 50001,  // 50001 + i: the i-th language of the submenu
    ID_SK_LANGUAGE_LAST = 50003,
    ID_SK_APP_ABOUT = 0xE140,
    ID_SK_VIEW_SEARCH_BAR = 0xE800,
    ID_SK_VIEW_STATUS_BAR = 0xE801,
};
