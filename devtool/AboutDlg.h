// CAboutDlg: the About box (template 100), opened modally from the system menu's About item.
#pragma once

#include <windows.h>

#include "CamtunerResources.h"
#include "WinKit/Dialog.h"

class CAboutDlg : public WinKit::CDialogImpl<CAboutDlg> {
public:
    enum { IDD = IDD_ABOUTBOX };

    BEGIN_MSG_MAP(CAboutDlg)
    COMMAND_ID_HANDLER(IDOK, OnEnd)
    COMMAND_ID_HANDLER(IDCANCEL, OnEnd)
    END_MSG_MAP()

private:
    LRESULT OnEnd(WORD, WORD wID, HWND, BOOL&)
    {
        EndDialog(wID);
        return 0;
    }
};
