// CFrameWindowImpl: a top-level frame with a bar window at the top (a rebar holding the command
// bar, or a plain toolbar), a status bar at the bottom and a client window that fills the rest.
//
// The frame lays itself out on WM_SIZE (UpdateLayout, virtual so that a frame with more bars can
// place them); a frame that handles WM_SIZE itself before chaining does its own layout. Created
// with CreateEx, the frame takes its title string and menu from the resource number its class
// names (DECLARE_FRAME_WND_CLASS).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

namespace WinKit {

constexpr UINT ID_WK_TOOLBAR = 0xE800;     // first bar at the top (the rebar)
constexpr UINT ID_WK_STATUSBAR = 0xE801;   // status bar
constexpr UINT ID_WK_FIRST_BAND = 0xEB00;  // ids of rebar bands without one of their own

// Creates a rebar child of hWndParent (visible, clipping, no divider, variable height, band
// borders, auto-size unless dwStyle says otherwise).
HWND CreateSimpleReBarCtrl(HWND hWndParent,
                           DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN |
                                           WS_CLIPSIBLINGS | CCS_NODIVIDER | RBS_VARHEIGHT |
                                           RBS_BANDBORDERS | RBS_AUTOSIZE,
                           UINT nID = ID_WK_TOOLBAR);
HWND CreateSimpleStatusBarCtrl(HWND hWndParent, LPCWSTR pszText,
                               DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN |
                                               WS_CLIPSIBLINGS | SBARS_SIZEGRIP,
                               UINT nID = ID_WK_STATUSBAR);
// Sizes the bars that are visible (top bar first, then status bar) and takes their room from
// rc, which is left as the client window's rectangle.
void UpdateFrameBarsPosition(HWND hWndTopBar, HWND hWndStatusBar, RECT& rc, BOOL bResizeBars);

template <class T, class TBase = CWindow>
class CFrameWindowImpl : public CWindowImpl<T, TBase> {
public:
    HWND m_hWndToolBar = nullptr;
    HWND m_hWndStatusBar = nullptr;
    HWND m_hWndClient = nullptr;
    // Accelerator table of the class's resource number; loaded tables need no freeing.
    HACCEL m_hAccel = nullptr;

    // Creates the frame with the title and menu of the class's resource number (none when it
    // has none). A null rect gives the default position and size.
    HWND CreateEx(HWND hWndParent = nullptr, const RECT* pRect = nullptr, DWORD dwStyle = 0,
                  DWORD dwExStyle = 0, LPVOID pCreateParam = nullptr)
    {
        UINT nRes = this->GetWndClassInfo().m_uCommonResourceID;
        CStringW strTitle;
        HMENU hMenu = nullptr;
        if (nRes != 0) {
            strTitle.LoadString(nRes);
            hMenu = ::LoadMenuW(GetResourceInstance(), MAKEINTRESOURCEW(nRes));
            m_hAccel = ::LoadAcceleratorsW(GetResourceInstance(), MAKEINTRESOURCEW(nRes));
        }
        if (dwStyle == 0)
            dwStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        HWND hWnd = this->Create(hWndParent, pRect, strTitle, dwStyle, dwExStyle,
                                 reinterpret_cast<UINT_PTR>(hMenu), pCreateParam);
        if (hWnd == nullptr && hMenu != nullptr)
            ::DestroyMenu(hMenu);
        return hWnd;
    }

    // TRUE when the message was a key of the accelerator table and has been sent as a command.
    BOOL TranslateAccel(MSG* pMsg)
    {
        return m_hAccel != nullptr && this->m_hWnd != nullptr &&
               ::TranslateAcceleratorW(this->m_hWnd, m_hAccel, pMsg);
    }

    BOOL CreateSimpleReBar(UINT nID = ID_WK_TOOLBAR)
    {
        m_hWndToolBar = CreateSimpleReBarCtrl(this->m_hWnd,
                                              WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN |
                                                  WS_CLIPSIBLINGS | CCS_NODIVIDER | RBS_VARHEIGHT |
                                                  RBS_BANDBORDERS | RBS_AUTOSIZE,
                                              nID);
        return m_hWndToolBar != nullptr;
    }
    BOOL CreateSimpleStatusBar(LPCWSTR pszText = L"", UINT nID = ID_WK_STATUSBAR)
    {
        m_hWndStatusBar = CreateSimpleStatusBarCtrl(
            this->m_hWnd, pszText,
            WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | SBARS_SIZEGRIP, nID);
        return m_hWndStatusBar != nullptr;
    }

    virtual void UpdateLayout(BOOL bResizeBars = TRUE)
    {
        RECT rc;
        ::GetClientRect(this->m_hWnd, &rc);
        UpdateFrameBarsPosition(m_hWndToolBar, m_hWndStatusBar, rc, bResizeBars);
        if (m_hWndClient != nullptr) {
            ::SetWindowPos(m_hWndClient, nullptr, rc.left, rc.top, rc.right - rc.left,
                           rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    // clang-format off
    BEGIN_MSG_MAP(CFrameWindowImpl)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    END_MSG_MAP()
    // clang-format on

protected:
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        if (wParam != SIZE_MINIMIZED)
            UpdateLayout();
        bHandled = FALSE;
        return 1;
    }
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        // The client window covers the background.
        if (m_hWndClient != nullptr)
            return 1;
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        if (m_hWndClient != nullptr)
            ::SetFocus(m_hWndClient);
        bHandled = FALSE;
        return 1;
    }
};

}  // namespace WinKit
