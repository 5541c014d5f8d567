// The viewer's private window messages between the main window, the tree, the content view and
// the search bar, and the process-wide main window handle they are sent to.
//
// Messages go upward by SendMessage to g_hMainWnd or to a fixed ancestor; the receiver answers 0
// unless its table says otherwise. g_hMainWnd is set on the UI thread once the main window has been
// filled and is read on that thread (the search worker reaches it only through SendMessage).
#pragma once

#include <windows.h>

extern HWND g_hMainWnd;

enum : UINT {
    WM_SK_TREE_SELECT = 4025,       // wParam view kind (+ flags << 16), lParam value
    WM_SK_SEARCH_REQUEST = 4026,    // wParam SearchRequest*
    WM_SK_ABOUT_CLOSED = 5037,      // About dialog destroyed (to the main window)
    WM_SK_ABOUT_OPENED = 5038,      // wParam the About window (to the main window); also sent
                                    // by the main window to the About dialog to close it
    WM_SK_SELECTION_PRESET = 5055,  // wParam value, lParam type (tree to main window)
    WM_SK_SEARCH_PRESET = 5056,     // the same, main window to search bar
    WM_SK_SEARCH_FINISHED = 5057,   // search worker to main window
};

// Messages of the tree, the content view, the person-to-person and search panes, the lists and the
// page bar. Several numbers mean different things to different receivers; each name says whose.
enum : UINT {
    WM_SK_PERSONS_CHANGED = 4029,    // tree to its parent after persons were deleted or reloaded
    WM_SK_SHOW_CONVERSATION = 4031,  // wParam day, lParam const CUserID*: to the person pane
    WM_SK_SHOW_SEARCH_PANE = 4036,   // content view: as a switch to the results pane
    WM_SK_SMS_CHANGED = 5026,        // tree to its parent after every SMS was deleted
    WM_SK_SMS_DAY = 5027,            // wParam day: content view renders that SMS day
    WM_SK_DELETE_P2P_DAY = 5036,     // wParam day, lParam const CUserID*: to the person pane
    WM_SK_SEARCH_DONE = 5036,        // posted by the content view to itself after a search
    WM_SK_DAY_CHOSEN = 5037,         // wParam day: a date list to its parent (posted)
    WM_SK_SHOW_RESULT = 5038,        // wParam result index: results list to the results pane
    WM_SK_EXPORT_P2P_DAY = 5042,     // wParam day, lParam const CUserID*: to the person pane
    WM_SK_GOTO_PAGE = 5059,          // wParam PageState*: page bar to the pane of its mode
    WM_SK_RESET_PAGES = 5060,        // wParam page mode: to the person pane
};

// View kinds of WM_SK_TREE_SELECT and of SwitchView/SelectByKind: low 16 bits of the code. The
// high 16 bits hold flags; kViewSelectFlag asks the tree to select the node itself.
enum : int {
    kViewPersonsRoot = 1,
    kViewPerson = 2,
    kViewMeetingsRoot = 3,
    kViewMeetingDay = 4,
    kViewGroupsRoot = 5,
    kViewGroup = 6,
    kViewSms = 7,
    kViewSearch = 9,
    kViewSelectFlag = 0x10000,
};

// The client link's notices and the panes' reports to the main window (shell block).
enum : UINT {
    WM_SK_PERSON_ADDED = 4033,            // wParam CUserID* (the peer)
    WM_SK_MEETING_ADDED = 4034,           // wParam CUserID* initiator, lParam meeting number
    WM_SK_GROUP_ADDED = 5029,             // wParam group number
    WM_SK_GROUP_MESSAGE = 5030,           // wParam group number
    WM_SK_P2P_MESSAGE = 5032,             // wParam CUserID* (the peer)
    WM_SK_MEETING_MESSAGE = 5033,         // as 4034
    WM_SK_SEARCH_RESULT_OPEN = 5039,      // posted; wParam row of the search results
    WM_SK_OPEN_PERSON_DAY = 5040,         // wParam day number, lParam CUserID*
    WM_SK_OPEN_GROUP_DAY = 5041,          // wParam day number, lParam group number
    WM_SK_PERSON_HISTORY_CHANGED = 5043,  // wParam CUserID*, lParam has history
    WM_SK_MEETING_DATE_EMPTIED = 5046,    // wParam day number
    WM_SK_GROUP_REMOVED = 5049,           // wParam group number, lParam day number
    WM_SK_P2P_DATES_CHANGED = 5050,
    WM_SK_GROUP_DATES_CHANGED = 5051,  // wParam group number
    WM_SK_MEETING_DATE_ADDED = 5054,   // wParam day number
    WM_SK_FLUSH_CLIENT_OPENS = 5300,   // posted by the main window to itself
};
