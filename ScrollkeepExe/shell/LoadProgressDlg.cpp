#include "LoadProgressDlg.h"

#include <commctrl.h>

#include "ViewerResources.h"
#include "WinKit/Strings.h"

RECT CLoadProgressDlg::ProgressBarRect(const RECT& rcWindow)
{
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
    return TRUE;
}

LRESULT CLoadProgressDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC hDC = ::BeginPaint(m_hWnd, &ps);
    RECT rcClient;
    GetClientRect(&rcClient);
    const int cx = rcClient.right - rcClient.left;
    const int cy = rcClient.bottom - rcClient.top;

    // Background and frame off screen, then one copy to the window.
    HDC hMemDC = ::CreateCompatibleDC(hDC);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hDC, cx > 0 ? cx : 1, cy > 0 ? cy : 1);
    if (hMemDC != nullptr && hBitmap != nullptr) {
        HGDIOBJ hOldBitmap = ::SelectObject(hMemDC, hBitmap);
        HBRUSH hFill = ::CreateSolidBrush(RGB(191, 210, 241));
        ::FillRect(hMemDC, &rcClient, hFill);
        ::DeleteObject(hFill);
        HBRUSH hFrame = ::CreateSolidBrush(RGB(153, 153, 153));
        ::FrameRect(hMemDC, &rcClient, hFrame);
        ::DeleteObject(hFrame);
        ::BitBlt(hDC, 0, 0, cx, cy, hMemDC, 0, 0, SRCCOPY);
        ::SelectObject(hMemDC, hOldBitmap);
    }
    if (hBitmap != nullptr)
        ::DeleteObject(hBitmap);
    if (hMemDC != nullptr)
        ::DeleteDC(hMemDC);

    CStringW strText;
    strText.LoadString(IDS_SK_LOADING);
    RECT rcText = {rcClient.left + 20, rcClient.top - 30, rcClient.right, rcClient.bottom};
    HGDIOBJ hOldFont = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetTextColor(hDC, RGB(88, 110, 160));
    ::SetBkMode(hDC, TRANSPARENT);
    ::DrawTextW(hDC, strText, strText.GetLength(), &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    ::SelectObject(hDC, hOldFont);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
