/*
 * Implements a two-pane splitter window that places child panes on either side of a draggable bar,
 * split vertically or horizontally. The layout functions do the geometry, working from a snapshot
 * that GetMetrics builds. The members keep the position, an optional proportional share, the
 * single-pane mode and the drag state, and they call UpdateSplitterLayout to move the panes and
 * repaint. A position of -1 means no bar has been placed yet. A drag either moves the panes live
 * or, without full drag, draws an XOR outline that is applied when the button is released.
 */
#include "WinKit/Splitter.h"

#include "WinKit/Gdi.h"

namespace WinKit {

namespace {

POINT PointOf(LPARAM lParam)
{
    // The signed 16-bit casts keep coordinates negative when the captured mouse moves left of or
    // above the window.
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return pt;
}

}  // namespace

CSplitterWindow::CSplitterWindow(bool bVertical)
    : m_bVertical(bVertical),
      m_cxyBar(::GetSystemMetrics(bVertical ? SM_CXSIZEFRAME : SM_CYSIZEFRAME))
{
}

SplitterMetrics CSplitterWindow::GetMetrics() const
{
    SplitterMetrics m;
    m.rcSplitter = m_rcSplitter;
    m.bVertical = m_bVertical;
    m.cxyBar = m_cxyBar;
    m.cxyBarEdge = m_cxyBarEdge;
    m.cxyMin = m_cxyMin;
    return m;
}

void CSplitterWindow::SetSplitterRect(const RECT* pRect, bool bUpdate)
{
    // A null pRect means the client rect; the rect is left as it is while there is no window.
    if (pRect != nullptr) {
        m_rcSplitter = *pRect;
    } else if (m_hWnd != nullptr) {
        ::GetClientRect(m_hWnd, &m_rcSplitter);
    }
    SplitterMetrics m = GetMetrics();
    // In proportional mode the position is rebuilt from the stored share, so the panes keep their
    // ratio on resize. Otherwise an existing position is only clamped into the new bounds, and -1
    // stays unset.
    if (m_dwExtendedStyle & SPLIT_PROPORTIONAL) {
        m_xySplitterPos = ClampSplitterPos(m, SplitterProportionalToPos(m, m_nProportionalPos));
    } else if (m_xySplitterPos != -1) {
        m_xySplitterPos = ClampSplitterPos(m, m_xySplitterPos);
    }
    if (bUpdate)
        UpdateSplitterLayout();
}

bool CSplitterWindow::SetSplitterPos(int xyPos, bool bUpdate)
{
    SplitterMetrics m = GetMetrics();
    // -1 asks for the middle and any other value is clamped, so the stored position may differ
    // from the argument. The return value says whether the stored position actually changed.
    xyPos = xyPos == -1 ? MiddleSplitterPos(m) : ClampSplitterPos(m, xyPos);
    bool bChanged = xyPos != m_xySplitterPos;
    m_xySplitterPos = xyPos;
    if (m_dwExtendedStyle & SPLIT_PROPORTIONAL) {
        m_nProportionalPos = SplitterPosToProportional(m, xyPos);
    }
    if (bUpdate)
        UpdateSplitterLayout();
    return bChanged;
}

void CSplitterWindow::SetSplitterPanes(HWND hWndLeftTop, HWND hWndRightBottom, bool bUpdate)
{
    m_hWndPane[0] = hWndLeftTop;
    m_hWndPane[1] = hWndRightBottom;
    if (bUpdate)
        UpdateSplitterLayout();
}

bool CSplitterWindow::SetSplitterPane(int nPane, HWND hWnd, bool bUpdate)
{
    if (nPane != 0 && nPane != 1)
        return false;
    m_hWndPane[nPane] = hWnd;
    if (bUpdate)
        UpdateSplitterLayout();
    return true;
}

HWND CSplitterWindow::GetSplitterPane(int nPane) const
{
    return (nPane == 0 || nPane == 1) ? m_hWndPane[nPane] : nullptr;
}

bool CSplitterWindow::SetSinglePaneMode(int nPane)
{
    if (nPane != SPLIT_PANE_NONE && nPane != 0 && nPane != 1)
        return false;
    // The chosen pane is shown and the other hidden. Leaving single-pane mode shows again the pane
    // hidden before, which is why m_nSinglePane is updated only afterwards.
    if (nPane != SPLIT_PANE_NONE) {
        if (m_hWndPane[nPane] != nullptr &&
            !(::GetWindowLongPtrW(m_hWndPane[nPane], GWL_STYLE) & WS_VISIBLE)) {
            ::ShowWindow(m_hWndPane[nPane], SW_SHOW);
        }
        HWND hOther = m_hWndPane[1 - nPane];
        if (hOther != nullptr)
            ::ShowWindow(hOther, SW_HIDE);
    } else if (m_nSinglePane != SPLIT_PANE_NONE) {
        HWND hOther = m_hWndPane[1 - m_nSinglePane];
        if (hOther != nullptr)
            ::ShowWindow(hOther, SW_SHOW);
    }
    m_nSinglePane = nPane;
    UpdateSplitterLayout();
    return true;
}

DWORD CSplitterWindow::SetSplitterExtendedStyle(DWORD dwExtendedStyle, DWORD dwMask)
{
    DWORD dwOld = m_dwExtendedStyle;
    // A zero mask replaces every style bit; otherwise only the masked bits change.
    if (dwMask == 0) {
        m_dwExtendedStyle = dwExtendedStyle;
    } else {
        m_dwExtendedStyle = (m_dwExtendedStyle & ~dwMask) | (dwExtendedStyle & dwMask);
    }
    // Turning proportional mode on records the share of the current position, so the next resize
    // keeps it.
    if ((m_dwExtendedStyle & SPLIT_PROPORTIONAL) && !(dwOld & SPLIT_PROPORTIONAL) &&
        m_xySplitterPos != -1) {
        m_nProportionalPos = SplitterPosToProportional(GetMetrics(), m_xySplitterPos);
    }
    return dwOld;
}

bool CSplitterWindow::GetSplitterBarRect(RECT* pRect) const
{
    return WinKit::GetSplitterBarRect(GetMetrics(), m_xySplitterPos, pRect);
}

bool CSplitterWindow::GetSplitterPaneRect(int nPane, RECT* pRect) const
{
    return WinKit::GetSplitterPaneRect(GetMetrics(), m_xySplitterPos, m_nSinglePane, nPane, pRect);
}

void CSplitterWindow::UpdateSplitterLayout()
{
    if (m_hWnd == nullptr)
        return;
    for (int nPane = 0; nPane < 2; ++nPane) {
        HWND hPane = m_hWndPane[nPane];
        RECT rc;
        if (hPane == nullptr || !GetSplitterPaneRect(nPane, &rc))
            continue;
        ::SetWindowPos(hPane, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT rcBar;
    // With no placed bar (position -1), the whole window is invalidated.
    if (GetSplitterBarRect(&rcBar)) {
        ::InvalidateRect(m_hWnd, &rcBar, TRUE);
    } else {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

void CSplitterWindow::DrawSplitter(HDC hDC)
{
    CDCHandle dc(hDC);
    // In two-pane mode with no placed bar, nothing is drawn.
    if (m_nSinglePane == SPLIT_PANE_NONE && m_xySplitterPos == -1)
        return;
    if (m_nSinglePane == SPLIT_PANE_NONE) {
        RECT rc;
        if (GetSplitterBarRect(&rc)) {
            dc.FillRect(&rc, ::GetSysColorBrush(COLOR_3DFACE));
            // The raised edges go only on the sides that face the panes.
            dc.DrawEdge(&rc, EDGE_RAISED,
                        m_bVertical ? (BF_LEFT | BF_RIGHT) : (BF_TOP | BF_BOTTOM));
        }
    }
    for (int nPane = 0; nPane < 2; ++nPane) {
        RECT rc;
        // Pane slots with no window are filled here because background erasing is skipped.
        if (m_hWndPane[nPane] != nullptr || !GetSplitterPaneRect(nPane, &rc))
            continue;
        dc.FillRect(&rc, ::GetSysColorBrush(COLOR_APPWORKSPACE));
    }
}

LRESULT CSplitterWindow::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Unless it was set explicitly, the edge allowance is two edge widths with WS_EX_CLIENTEDGE
    // and zero otherwise. bHandled FALSE lets other handlers see WM_CREATE too.
    if (!m_bBarEdgeSet) {
        m_cxyBarEdge = (GetExStyle() & WS_EX_CLIENTEDGE) ? 2 * ::GetSystemMetrics(SM_CXEDGE) : 0;
    }
    bHandled = FALSE;
    return 0;
}

LRESULT CSplitterWindow::OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // A minimised window reports a zero-size client area, which would clamp a fixed position to 0
    // and lose it.
    if (wParam != SIZE_MINIMIZED)
        SetSplitterRect();
    bHandled = FALSE;
    return 0;
}

LRESULT CSplitterWindow::OnPaint(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
{
    // WM_PRINTCLIENT carries the target DC in wParam, so BeginPaint is not used.
    if (uMsg == WM_PRINTCLIENT) {
        DrawSplitter(reinterpret_cast<HDC>(wParam));
    } else {
        CPaintDC dc(m_hWnd);
        DrawSplitter(dc);
    }
    return 0;
}

LRESULT CSplitterWindow::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // The panes cover the rest; the bar and empty panes are painted in WM_PAINT.
    return 1;
}

LRESULT CSplitterWindow::OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    bHandled = FALSE;
    // The cursor is set only for this window's own client area and only over the bar; returning
    // TRUE stops the default cursor.
    if (reinterpret_cast<HWND>(wParam) != m_hWnd || LOWORD(lParam) != HTCLIENT)
        return 0;
    if (m_dwExtendedStyle & SPLIT_NONINTERACTIVE)
        return 0;
    POINT pt;
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    if (!IsOverSplitterBar(GetMetrics(), m_xySplitterPos, m_nSinglePane, pt))
        return 0;
    ::SetCursor(::LoadCursorW(nullptr, m_bVertical ? IDC_SIZEWE : IDC_SIZENS));
    bHandled = TRUE;
    return TRUE;
}

LRESULT CSplitterWindow::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    POINT pt = PointOf(lParam);
    if ((m_dwExtendedStyle & SPLIT_NONINTERACTIVE) ||
        !IsOverSplitterBar(GetMetrics(), m_xySplitterPos, m_nSinglePane, pt)) {
        bHandled = FALSE;
        return 0;
    }
    // The offset keeps the grab point fixed within the bar. With the bar at 100 and a click at 103
    // the offset is 3, so a later mouse position of 153 gives 150.
    int xy = m_bVertical ? pt.x - m_rcSplitter.left : pt.y - m_rcSplitter.top;
    m_xyDragOffset = xy - m_xySplitterPos;
    m_bDragging = true;
    ::SetCapture(m_hWnd);
    if (!m_bFullDrag) {
        m_xyGhostPos = m_xySplitterPos;
        DrawGhostBar();
    }
    return 0;
}

LRESULT CSplitterWindow::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    if (!m_bDragging) {
        bHandled = FALSE;
        return 0;
    }
    POINT pt = PointOf(lParam);
    int xy = (m_bVertical ? pt.x - m_rcSplitter.left : pt.y - m_rcSplitter.top) - m_xyDragOffset;
    // Clamping before use keeps the live position and the outline inside the allowed range.
    xy = ClampSplitterPos(GetMetrics(), xy);
    if (m_bFullDrag) {
        // UpdateWindow repaints at once, so the bar follows the mouse during the drag.
        if (SetSplitterPos(xy, true))
            ::UpdateWindow(m_hWnd);
    } else if (xy != m_xyGhostPos) {
        DrawGhostBar();  // erases the outline at the old place
        m_xyGhostPos = xy;
        DrawGhostBar();
    }
    return 0;
}

LRESULT CSplitterWindow::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (!m_bDragging) {
        bHandled = FALSE;
        return 0;
    }
    EndDrag(true);
    return 0;
}

LRESULT CSplitterWindow::OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_bDragging)
        EndDrag(true);
    bHandled = FALSE;
    return 0;
}

void CSplitterWindow::EndDrag(bool bApply)
{
    // Cleared first because ReleaseCapture below sends WM_CAPTURECHANGED, whose handler must not
    // end the drag a second time.
    m_bDragging = false;
    if (!m_bFullDrag) {
        // A second XOR draw at the same place erases the outline before the position is applied.
        DrawGhostBar();
        if (bApply && m_xyGhostPos != -1)
            SetSplitterPos(m_xyGhostPos, true);
        m_xyGhostPos = -1;
    } else if (bApply && (m_dwExtendedStyle & SPLIT_PROPORTIONAL)) {
        m_nProportionalPos = SplitterPosToProportional(GetMetrics(), m_xySplitterPos);
    }
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

LRESULT CSplitterWindow::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Focus passes to the shown pane, or to the left/top pane in two-pane mode, if that pane is
    // visible; otherwise default handling goes on.
    int nPane = m_nSinglePane != SPLIT_PANE_NONE ? m_nSinglePane : 0;
    if (m_hWndPane[nPane] != nullptr && ::IsWindowVisible(m_hWndPane[nPane])) {
        ::SetFocus(m_hWndPane[nPane]);
        return 0;
    }
    bHandled = FALSE;
    return 0;
}

void CSplitterWindow::DrawGhostBar()
{
    RECT rc;
    if (!WinKit::GetSplitterBarRect(GetMetrics(), m_xyGhostPos, &rc))
        return;
    // An inverted half-tone outline: drawing it twice at one place removes it.
    static const WORD kPattern[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA,
                                     0x5555, 0xAAAA, 0x5555, 0xAAAA};
    // The bitmap and brush are created on every call and deleted at the end.
    HBITMAP hBmp = ::CreateBitmap(8, 8, 1, 1, kPattern);
    HBRUSH hBrush = ::CreatePatternBrush(hBmp);
    HDC hDC = ::GetDCEx(m_hWnd, nullptr, DCX_CACHE | DCX_WINDOW | DCX_LOCKWINDOWUPDATE);
    if (hDC != nullptr) {
        // DCX_WINDOW: window coordinates; the client area starts at the client edge.
        POINT ptOrigin = {0, 0};
        ::ClientToScreen(m_hWnd, &ptOrigin);
        RECT rcWnd;
        ::GetWindowRect(m_hWnd, &rcWnd);
        ::OffsetRect(&rc, ptOrigin.x - rcWnd.left, ptOrigin.y - rcWnd.top);
        HGDIOBJ hOld = ::SelectObject(hDC, hBrush);
        ::PatBlt(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, PATINVERT);
        ::SelectObject(hDC, hOld);
        ::ReleaseDC(m_hWnd, hDC);
    }
    ::DeleteObject(hBrush);
    ::DeleteObject(hBmp);
}

}  // namespace WinKit
