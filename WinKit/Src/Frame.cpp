/*
 * Creates rebar and status bar controls and lays out the client area left between them.
 */
#include "WinKit/Frame.h"

#include "WinKit/Module.h"

namespace WinKit {

HWND CreateSimpleReBarCtrl(HWND hWndParent, DWORD dwStyle, UINT nID)
{
    // The rebar is made at a fixed 100 by 100 size, and the empty REBARINFO sent next sets no
    // image list.
    HWND hWnd = ::CreateWindowExW(0, REBARCLASSNAMEW, nullptr, dwStyle, 0, 0, 100, 100, hWndParent,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
                                  AppModule().GetModuleInstance(), nullptr);
    if (hWnd == nullptr)
        return nullptr;
    REBARINFO rbi = {};
    rbi.cbSize = sizeof(rbi);
    ::SendMessageW(hWnd, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&rbi));
    return hWnd;
}

HWND CreateSimpleStatusBarCtrl(HWND hWndParent, LPCWSTR pszText, DWORD dwStyle, UINT nID)
{
    return ::CreateWindowExW(0, STATUSCLASSNAMEW, pszText, dwStyle, 0, 0, 0, 0, hWndParent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
                             AppModule().GetModuleInstance(), nullptr);
}

// Shrinks rc by the heights of the visible bars, so rc from 0 to 500 with a 30-pixel top bar and a
// 20-pixel status bar becomes 30 to 480. With bResizeBars, each bar first gets WM_SIZE so it lays
// itself out before its height is read.
void UpdateFrameBarsPosition(HWND hWndTopBar, HWND hWndStatusBar, RECT& rc, BOOL bResizeBars)
{
    if (hWndTopBar != nullptr && ::IsWindowVisible(hWndTopBar)) {
        if (bResizeBars) {
            ::SendMessageW(hWndTopBar, WM_SIZE, 0, 0);
            ::InvalidateRect(hWndTopBar, nullptr, TRUE);
        }
        RECT rcBar;
        ::GetWindowRect(hWndTopBar, &rcBar);
        rc.top += rcBar.bottom - rcBar.top;
    }
    if (hWndStatusBar != nullptr && ::IsWindowVisible(hWndStatusBar)) {
        if (bResizeBars)
            ::SendMessageW(hWndStatusBar, WM_SIZE, 0, 0);
        RECT rcBar;
        ::GetWindowRect(hWndStatusBar, &rcBar);
        rc.bottom -= rcBar.bottom - rcBar.top;
    }
    // Bars taller than the window would invert rc, so the height is clamped to zero.
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
}

}  // namespace WinKit
