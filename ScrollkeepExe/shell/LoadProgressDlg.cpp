/*
 * Shows a self-painted loading dialog with a progress bar across its middle. OnInitDialog centres
 * the dialog on its parent, derives the bar's rectangle from the window rectangle in client
 * coordinates and creates a progress control set to 0–100; SetPos then moves it while the bar
 * exists. OnPaint draws the background and frame through a memory bitmap and the loading text
 * straight onto the window.
 */
#include "LoadProgressDlg.h"

#include <commctrl.h>

#include "ViewerResources.h"
#include "WinKit/Gdi.h"
#include "WinKit/Strings.h"

RECT CLoadProgressDlg::ProgressBarRect(const RECT& rcWindow)
{
    // For a window rectangle 0,0 to 300,100 the middle is 50 and the bar runs from 20,46 to
    // 280,55, 9 pixels high.
    const int nMiddle = (rcWindow.top + rcWindow.bottom) / 2;
    RECT rc = {rcWindow.left + 20, nMiddle - 4, rcWindow.right - 20, nMiddle + 5};
    return rc;
}

void CLoadProgressDlg::SetPos(int nPercent)
{
    if (m_wndProgress.IsWindow())
        m_wndProgress.SetPos(nPercent);
}

LRESULT CLoadProgressDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(GetParent());
    RECT rcWindow;
    GetWindowRect(&rcWindow);
    ScreenToClient(&rcWindow);
    const RECT rc = ProgressBarRect(rcWindow);
    m_wndProgress = ::CreateWindowExW(0, PROGRESS_CLASSW, nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                      rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                      m_hWnd, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (m_wndProgress.IsWindow()) {
        m_wndProgress.SetBarColor(RGB(64, 215, 67));
        m_wndProgress.SetRange32(0, 100);
        m_wndProgress.SetPos(0);
    }
    // TRUE lets the dialog manager set the default focus.
    return TRUE;
}

LRESULT CLoadProgressDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    WinKit::CPaintDC dc(m_hWnd);
    RECT rcClient;
    GetClientRect(&rcClient);
    const int cx = rcClient.right - rcClient.left;
    const int cy = rcClient.bottom - rcClient.top;

    // Background and frame off screen, then one copy to the window.
    {
        WinKit::CDC dcMem;
        WinKit::CBitmap bmp;
        dcMem.CreateCompatibleDC(dc);
        // A zero width or height is raised to 1, so the bitmap can still be created.
        bmp.CreateCompatibleBitmap(dc, cx > 0 ? cx : 1, cy > 0 ? cy : 1);
        if (!dcMem.IsNull() && !bmp.IsNull()) {
            WinKit::CSelectObject select(dcMem, bmp);
            WinKit::CBrush brFill, brFrame;
            brFill.CreateSolidBrush(RGB(191, 210, 241));
            brFrame.CreateSolidBrush(RGB(153, 153, 153));
            ::FillRect(dcMem, &rcClient, brFill);
            ::FrameRect(dcMem, &rcClient, brFrame);
            ::BitBlt(dc, 0, 0, cx, cy, dcMem, 0, 0, SRCCOPY);
        }
    }

    CStringW strText;
    strText.LoadString(IDS_SK_LOADING);
    RECT rcText = {rcClient.left + 20, rcClient.top - 30, rcClient.right, rcClient.bottom};
    WinKit::CSelectObject selectFont(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetTextColor(dc, RGB(88, 110, 160));
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, strText, strText.GetLength(), &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    return 0;
}
