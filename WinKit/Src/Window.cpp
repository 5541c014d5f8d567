/*
 * Adds helpers to CWindow for changing style bits, walking up parents, converting rectangles
 * between screen and client coordinates, centring a window and reading its text. ModifyStyle and
 * ModifyStyleEx share ModifyLong, which reads, masks and writes one window long. CenterWindow
 * picks a reference rectangle and a clamping area, and places the window in its parent's client
 * coordinates when the window is a child.
 */
#include "WinKit/Window.h"

namespace WinKit {

namespace {

// Returns FALSE and writes nothing when the bits already match. For example, old 0x30 with
// dwRemove 0x10 and dwAdd 0x20 gives 0x20, so the value is written and TRUE is returned.
BOOL ModifyLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwOld = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, nIndex));
    DWORD dwNew = (dwOld & ~dwRemove) | dwAdd;
    if (dwOld == dwNew)
        return FALSE;
    ::SetWindowLongPtrW(hWnd, nIndex, static_cast<LONG_PTR>(dwNew));
    // With nFlags 0 the style changes but the frame is not recalculated; any nonzero nFlags
    // triggers SWP_FRAMECHANGED.
    if (nFlags != 0) {
        ::SetWindowPos(
            hWnd, nullptr, 0, 0, 0, 0,
            SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | nFlags);
    }
    return TRUE;
}

}  // namespace

BOOL CWindow::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWindow::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

HWND CWindow::GetAncestorLevel(int nLevels) const
{
    HWND h = m_hWnd;
    // nLevels 0 returns the window itself; climbing past the top gives null.
    for (int i = 0; i < nLevels && h != nullptr; ++i) h = ::GetParent(h);
    return h;
}

BOOL CWindow::ScreenToClient(RECT* pRect) const
{
    // A RECT is laid out as two POINTs, (left, top) and (right, bottom), which are converted one
    // at a time. The second is skipped if the first fails.
    POINT* pts = reinterpret_cast<POINT*>(pRect);
    return ::ScreenToClient(m_hWnd, &pts[0]) && ::ScreenToClient(m_hWnd, &pts[1]);
}

BOOL CWindow::ClientToScreen(RECT* pRect) const
{
    POINT* pts = reinterpret_cast<POINT*>(pRect);
    return ::ClientToScreen(m_hWnd, &pts[0]) && ::ClientToScreen(m_hWnd, &pts[1]);
}

BOOL CWindow::CenterWindow(HWND hWndCenter)
{
    DWORD dwStyle = GetStyle();
    if (hWndCenter == nullptr) {
        // With no reference window given, a child centres on its parent and a top-level window on
        // its owner.
        hWndCenter = (dwStyle & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    }
    // A hidden or minimised reference is dropped, so the window centres on the work area instead.
    if (hWndCenter != nullptr && (!::IsWindowVisible(hWndCenter) || ::IsIconic(hWndCenter))) {
        hWndCenter = nullptr;
    }

    RECT rcWnd;
    ::GetWindowRect(m_hWnd, &rcWnd);
    RECT rcArea;
    RECT rcCenter;
    HWND hWndParent = (dwStyle & WS_CHILD) ? ::GetParent(m_hWnd) : nullptr;
    // A top-level window is clamped to the work area of the monitor nearest the reference, or
    // nearest itself.
    if (hWndParent == nullptr) {
        MONITORINFO mi = {};
        mi.cbSize = sizeof(mi);
        HMONITOR hMon =
            ::MonitorFromWindow(hWndCenter ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST);
        if (hMon != nullptr && ::GetMonitorInfoW(hMon, &mi)) {
            rcArea = mi.rcWork;
        } else {
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcArea, 0);
        }
        if (hWndCenter != nullptr) {
            ::GetWindowRect(hWndCenter, &rcCenter);
        } else {
            rcCenter = rcArea;
        }
    } else {
        // A child is centred in its parent's client coordinates.
        ::GetClientRect(hWndParent, &rcArea);
        if (hWndCenter != nullptr && hWndCenter != hWndParent) {
            ::GetWindowRect(hWndCenter, &rcCenter);
            ::MapWindowPoints(nullptr, hWndParent, reinterpret_cast<POINT*>(&rcCenter), 2);
        } else {
            rcCenter = rcArea;
        }
        ::MapWindowPoints(nullptr, hWndParent, reinterpret_cast<POINT*>(&rcWnd), 2);
    }

    int cx = rcWnd.right - rcWnd.left;
    int cy = rcWnd.bottom - rcWnd.top;
    // For example, a reference spanning 0 to 800 and a width of 300 give x = 400 - 150 = 250.
    int x = (rcCenter.left + rcCenter.right) / 2 - cx / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - cy / 2;
    // The right edge is clamped before the left, so a window wider than the area ends up aligned
    // to its left edge; the same holds for top and bottom.
    if (x + cx > rcArea.right)
        x = rcArea.right - cx;
    if (x < rcArea.left)
        x = rcArea.left;
    if (y + cy > rcArea.bottom)
        y = rcArea.bottom - cy;
    if (y < rcArea.top)
        y = rcArea.top;
    return ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CStringW CWindow::GetWindowText() const
{
    CStringW s;
    int n = ::GetWindowTextLengthW(m_hWnd);
    if (n > 0) {
        wchar_t* p = s.GetBuffer(n + 1);
        int got = ::GetWindowTextW(m_hWnd, p, n + 1);
        // Keeps only the characters actually copied; a failed read leaves the string empty.
        s.ReleaseBuffer(got > 0 ? got : 0);
    }
    return s;
}

CStringW CWindow::GetDlgItemText(int nID) const
{
    return CWindow(::GetDlgItem(m_hWnd, nID)).GetWindowText();
}

}  // namespace WinKit
