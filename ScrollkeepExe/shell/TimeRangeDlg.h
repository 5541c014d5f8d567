// CTimeRangeDlg: the load time-range dialog. The login controller holds one, but nothing in the
// viewer shows it; its template is built in memory because the resource library has none.
//
// OK stores the chosen range in the data manager and, when the check box is ticked, writes it into
// "<program folder>vantordesk\history\ini\<owner ID text>.ini" (section "LoadTimeRange", keys
// "Check" and "TimeRange") when that file exists or the write-always switch is set.
//
// UI thread only.
#pragma once

#include <windows.h>

#include <vector>

#include "UserID.h"
#include "WinKit/Dialog.h"
#include "WinKit/Strings.h"

class CTimeRangeDlg : public WinKit::CDialogImpl<CTimeRangeDlg> {
public:
    enum { IDD = 0 };

    // The dialog's template: combo box 1010, check box 1011, OK and Cancel.
    static std::vector<WORD> BuildTemplate();
    // Modal; IDOK or IDCANCEL.
    INT_PTR DoModal(HWND hWndOwner);
    // Modeless, for a program that keeps its own loop (and for tests).
    HWND CreateModeless(HWND hWndOwner);

    // HistoryPaths::IniFolder ("<program folder>vantordesk\history\ini\", made by the history's
    // open); empty without a data manager or while the folder is missing.
    CStringW GetIniFolder();
    // Writes "Check" = nCheck and "TimeRange" = the data manager's range into the file.
    bool WriteTimeRange(const wchar_t* pszPath, int nCheck);

    CUserID m_ownerId;
    BYTE m_bWriteAlways = 0;

    BEGIN_MSG_MAP(CTimeRangeDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnOK(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL& bHandled);

    std::vector<WORD> m_template;
};
