// Reaching a running viewer's windows from another process: its main window, the windows inside
// it by class, and the texts of its tree, lists and message views. Texts of tree items and list
// cells are read through a block of memory in the viewer's process, as those controls answer only
// into their own process's memory; window texts cross by themselves.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "WinKit/Strings.h"

namespace viewerpilot {

// The viewer's main window (its class), or null.
HWND FindViewer();
// The first descendant of a class (and, with nId not 0, of that control ID); only visible ones
// when bVisible.
HWND FindDescendant(HWND hParent, const wchar_t* pszClass, int nId = 0, bool bVisible = false);
CStringW WindowText(HWND hWnd);
CStringW TreeItemText(HWND hTree, HTREEITEM hItem);
CStringW ListItemText(HWND hList, int nRow, int nColumn);
HTREEITEM TreeNext(HWND hTree, UINT uCode, HTREEITEM hItem);
// Selects and focuses a row of a list view, as a click on it would; false when it could not.
bool SelectListRow(HWND hList, int nRow);
// The search bar's text box (control 1002 of the dialog that holds button 1003).
HWND FindSearchEdit(HWND hFrame);
// The message view and page bar of the pane on show (null when the pane has no bar).
HWND FindShownMessageView(HWND hFrame);
HWND FindShownPageBar(HWND hFrame);
// Waits (sleeping, without a message loop of its own) until pred holds; true when it did.
bool WaitUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs);
// A top-level dialog window of the process other than the main window, or null.
HWND FindBox(DWORD dwProcessId);

enum : int { kPageEditId = 1006, kFirstPageButton = 204 };

}  // namespace viewerpilot
