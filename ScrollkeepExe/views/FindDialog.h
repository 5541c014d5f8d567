// CFindDialog: the search bar, a modeless child dialog (template 103) under the command bar.
//
// PLACEHOLDER until the search bar's own unit lands: it fills its two combo boxes with their first
// entries, forwards the restore, backup and show-results buttons to its parent and answers the
// preset and finished notices. The search request itself comes with the real unit.
//
// Created by the main frame; UI thread only.
#pragma once

#include <windows.h>

#include "WinKit/Dialog.h"

class CFindDialog : public WinKit::CDialogImpl<CFindDialog> {
public:
    enum { IDD = 103 };

    // Starts a search from the bar's text (the main window's search command calls it too).
    void DoSearch();
    // The running search has ended: the search button may be used again.
    void EnableSearchButton();

    BEGIN_MSG_MAP(CFindDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(5056, OnPreset)
    COMMAND_ID_HANDLER(1003, OnSearch)
    COMMAND_ID_HANDLER(1004, OnShowResults)
    COMMAND_ID_HANDLER(1010, OnForwardButton)
    COMMAND_ID_HANDLER(1011, OnForwardButton)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnPreset(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSearch(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnShowResults(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnForwardButton(WORD, WORD wID, HWND, BOOL& bHandled);
};
