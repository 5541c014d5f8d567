// CWindow: a non-owning wrapper of a window handle.
//
// Contract: the object never destroys the window; copying copies the handle. Every member is a
// thin call of the matching Win32 function on m_hWnd and is valid on the thread that owns the
// window (or, for SendMessage/PostMessage, on any thread). Texts read from the window come back
// as CStringW.
#pragma once

#include <windows.h>

#include "WinKit/Strings.h"

namespace WinKit {

class CWindow {
public:
    HWND m_hWnd;

    CWindow(HWND hWnd = nullptr) noexcept : m_hWnd(hWnd) {}
    CWindow& operator=(HWND hWnd) noexcept
    {
        m_hWnd = hWnd;
        return *this;
    }
    operator HWND() const noexcept { return m_hWnd; }

    void Attach(HWND hWnd) noexcept { m_hWnd = hWnd; }
    HWND Detach() noexcept
    {
        HWND h = m_hWnd;
        m_hWnd = nullptr;
        return h;
    }

    BOOL IsWindow() const noexcept { return ::IsWindow(m_hWnd); }
    BOOL DestroyWindow() noexcept
    {
        if (!::DestroyWindow(m_hWnd))
            return FALSE;
        m_hWnd = nullptr;
        return TRUE;
    }

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, uMsg, wParam, lParam);
    }
    BOOL PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, uMsg, wParam, lParam);
    }

    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const
    {
        return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
    }
    // Removes, then adds style bits; nFlags other than 0 also refreshes the frame
    // (SetWindowPos with SWP_FRAMECHANGED plus nFlags).
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND SetParent(HWND hWndNewParent) { return ::SetParent(m_hWnd, hWndNewParent); }
    // The window's ancestor n levels up (1 = the parent); null when the chain ends earlier.
    HWND GetAncestorLevel(int nLevels) const;
    HWND GetTopLevelParent() const { return ::GetAncestor(m_hWnd, GA_ROOT); }

    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    BOOL UpdateWindow() { return ::UpdateWindow(m_hWnd); }
    BOOL Invalidate(BOOL bErase = TRUE) { return ::InvalidateRect(m_hWnd, nullptr, bErase); }
    BOOL InvalidateRect(const RECT* pRect, BOOL bErase = TRUE)
    {
        return ::InvalidateRect(m_hWnd, pRect, bErase);
    }
    BOOL RedrawWindow(const RECT* pRect = nullptr, HRGN hRgn = nullptr,
                      UINT uFlags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, pRect, hRgn, uFlags);
    }
    void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw); }

    BOOL GetClientRect(RECT* pRect) const { return ::GetClientRect(m_hWnd, pRect); }
    BOOL GetWindowRect(RECT* pRect) const { return ::GetWindowRect(m_hWnd, pRect); }
    BOOL ScreenToClient(POINT* pPoint) const { return ::ScreenToClient(m_hWnd, pPoint); }
    BOOL ScreenToClient(RECT* pRect) const;
    BOOL ClientToScreen(POINT* pPoint) const { return ::ClientToScreen(m_hWnd, pPoint); }
    BOOL ClientToScreen(RECT* pRect) const;
    BOOL MoveWindow(int x, int y, int cx, int cy, BOOL bRepaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, x, y, cx, cy, bRepaint);
    }
    BOOL MoveWindow(const RECT* pRect, BOOL bRepaint = TRUE)
    {
        return ::MoveWindow(m_hWnd, pRect->left, pRect->top, pRect->right - pRect->left,
                            pRect->bottom - pRect->top, bRepaint);
    }
    BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
    }
    BOOL SetWindowPos(HWND hWndInsertAfter, const RECT* pRect, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, hWndInsertAfter, pRect->left, pRect->top,
                              pRect->right - pRect->left, pRect->bottom - pRect->top, nFlags);
    }

    // Centres the window over hWndCenter; with none, over the owner (or, for a child, the
    // parent). When that window is missing, hidden or minimised, over the work area of the
    // monitor that holds the window. The result stays inside that work area.
    BOOL CenterWindow(HWND hWndCenter = nullptr);

    BOOL SetWindowText(LPCWSTR pszText) { return ::SetWindowTextW(m_hWnd, pszText); }
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    int GetWindowText(LPWSTR pszBuffer, int nMaxCount) const
    {
        return ::GetWindowTextW(m_hWnd, pszBuffer, nMaxCount);
    }
    CStringW GetWindowText() const;
    BOOL SetDlgItemText(int nID, LPCWSTR pszText)
    {
        return ::SetDlgItemTextW(m_hWnd, nID, pszText);
    }
    CStringW GetDlgItemText(int nID) const;

    void SetFont(HFONT hFont, BOOL bRedraw = TRUE)
    {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), MAKELPARAM(bRedraw, 0));
    }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon = TRUE)
    {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                                   reinterpret_cast<LPARAM>(hIcon)));
    }
    HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
    BOOL SetMenu(HMENU hMenu) { return ::SetMenu(m_hWnd, hMenu); }

    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC pfnTimer = nullptr)
    {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, pfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    HWND SetCapture() { return ::SetCapture(m_hWnd); }

    LONG_PTR GetWindowLongPtr(int nIndex) const { return ::GetWindowLongPtrW(m_hWnd, nIndex); }
    LONG_PTR SetWindowLongPtr(int nIndex, LONG_PTR nValue)
    {
        return ::SetWindowLongPtrW(m_hWnd, nIndex, nValue);
    }
};

}  // namespace WinKit
