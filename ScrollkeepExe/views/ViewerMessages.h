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
