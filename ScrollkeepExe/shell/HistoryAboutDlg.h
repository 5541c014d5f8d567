// CHistoryAboutDlg: the About dialog (template 118), modeless, kept modal by a wait loop of its
// own that still dispatches every message of the thread (the client's requests among them).
//
// The loop owns its close event: it creates the event before the dialog and closes it after the
// dialog is gone. The dialog only sets it: on WM_CLOSE, IDOK, IDCANCEL, Enter, message 5038 from
// the main window, and on WM_DESTROY (so a dialog destroyed from outside ends the loop too). A quit
// message taken off the queue by the loop ends it and is posted again for the program's loop.
//
// UI thread only; one object per About command.
#pragma once

#include <windows.h>

#include "WinKit/Dialog.h"
#include "WinKit/Handle.h"

class CHistoryAboutDlg : public WinKit::CDialogImpl<CHistoryAboutDlg> {
public:
    enum { IDD = 118 };

    CHistoryAboutDlg() = default;
    ~CHistoryAboutDlg() override;

    // Shows the dialog owned by hWndOwner and returns once it has been closed and destroyed
    // (null when it could not be created).
    HWND ShowAndWait(HWND hWndOwner);
    void SignalClose();

    BEGIN_MSG_MAP(CHistoryAboutDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(5038, OnClose)
    COMMAND_ID_HANDLER(IDOK, OnCommandClose)
    COMMAND_ID_HANDLER(IDCANCEL, OnCommandClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnCommandClose(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);

    WinKit::CHandle m_closeEvent;
    HWND m_hWndOwner = nullptr;
};
