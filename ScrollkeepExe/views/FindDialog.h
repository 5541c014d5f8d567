// CFindDialog: the search bar, a modeless child dialog (template 103) under the command bar.
//
// PLACEHOLDER until the search bar's own unit lands: it fills its two combo boxes with their first
// entries, forwards the restore, backup and show-results buttons to its parent and answers the
// preset and finished notices. The search request itself comes with the real unit.
//
// Looks: the bar's background picture (bitmap 147) behind black labels, picture buttons for
// restore and backup, and the search button's picture with its caption over it. A missing picture
// leaves that part with the system's look.
//
// Created by the main frame; UI thread only.
#pragma once

#include <windows.h>

#include "SkinBitmapButton.h"
#include "SkinLabel.h"
#include "WinKit/BitmapButton.h"
#include "WinKit/Dialog.h"

class CFindDialog : public WinKit::CDialogImpl<CFindDialog> {
public:
    enum { IDD = 103 };

    // Starts a search from the bar's text (the main window's search command calls it too).
    void DoSearch();
    // The running search has ended: the search button may be used again.
    void EnableSearchButton();

    CFindDialog();

    const WinKit::CBitmapButton& GetRestoreButton() const noexcept { return m_btnRestore; }
    const WinKit::CBitmapButton& GetBackupButton() const noexcept { return m_btnBackup; }
    const CSkinBitmapButton& GetSearchButton() const noexcept { return m_btnSearch; }
    const CSkinLabel& GetLabel(int i) const { return m_lblLabels[i]; }

    BEGIN_MSG_MAP(CFindDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(5056, OnPreset)
    COMMAND_ID_HANDLER(1003, OnSearch)
    COMMAND_ID_HANDLER(1004, OnShowResults)
    COMMAND_ID_HANDLER(1010, OnForwardButton)
    COMMAND_ID_HANDLER(1011, OnForwardButton)
    // The picture buttons paint themselves from their reflected WM_DRAWITEM.
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnPreset(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSearch(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnShowResults(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnForwardButton(WORD, WORD wID, HWND, BOOL& bHandled);

    WinKit::CBitmapButton m_btnRestore;
    WinKit::CBitmapButton m_btnBackup;
    CSkinLabel m_lblLabels[3];
    CSkinBitmapButton m_btnSearch;
};
