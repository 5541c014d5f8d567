// CLoadProgressDlg: the loading-progress dialog (template 167) that stands in front of the main
// window while the login fills it. It paints itself (light blue, grey frame, the loading text 15
// pixels above the middle) and carries a progress bar across its vertical middle.
//
// UI thread only; modeless, owned by the main window.
#pragma once

#include <windows.h>

#include "WinKit/Controls.h"
#include "WinKit/Dialog.h"

class CLoadProgressDlg : public WinKit::CDialogImpl<CLoadProgressDlg> {
public:
    enum { IDD = 167 };

    // 0 to 100.
    void SetPos(int nPercent);
    HWND GetProgressBar() const noexcept { return m_wndProgress.m_hWnd; }

    BEGIN_MSG_MAP(CLoadProgressDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    // The bar's rectangle for a dialog whose window rectangle, in its own client coordinates, is
    // rcWindow: 20 pixels in from the left and right edges, from 4 above to 5 below the middle.
    static RECT ProgressBarRect(const RECT& rcWindow);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& bHandled);

    WinKit::CProgressBarCtrl m_wndProgress;
};
