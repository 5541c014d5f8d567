// CSplitterWindow: a window that shows two panes (child windows) side by side (vertical) or one
// above the other (horizontal), divided by a bar the user can drag.
//
// Modes (SetSplitterExtendedStyle):
// - SPLIT_PROPORTIONAL (on by default): the bar keeps its share of the room when the splitter is
//   resized. The share starts at 0, so a splitter that was never given a position shows its
//   first pane at the minimum pane size; a position set while the splitter has no size also
//   keeps a share of 0 (the first pane then stays at its minimum).
// - SPLIT_NONINTERACTIVE: the bar cannot be dragged and shows no sizing cursor.
// Single-pane mode shows one pane over the whole splitter and hides the other. With full drag
// off, dragging moves an inverted outline and the panes follow on release.
//
// Painting goes through the virtual DrawSplitter, which a derived class replaces; the layout
// arithmetic lives in WinKit/SplitterLayout.h. Control notifications of the panes are passed on
// to the splitter's parent.
#pragma once

#include <windows.h>

#include "WinKit/SplitterLayout.h"
#include "WinKit/WindowImpl.h"

namespace WinKit {

constexpr DWORD SPLIT_PROPORTIONAL = 0x00000001;
constexpr DWORD SPLIT_NONINTERACTIVE = 0x00000002;

class CSplitterWindow : public CWindowImpl<CSplitterWindow> {
public:
    enum {
        SPLIT_PANE_NONE = -1,
        SPLIT_PANE_LEFT = 0,
        SPLIT_PANE_RIGHT = 1,
        SPLIT_PANE_TOP = 0,
        SPLIT_PANE_BOTTOM = 1
    };

    explicit CSplitterWindow(bool bVertical = true);

    DECLARE_WND_CLASS_EX(L"WinKit_Splitter", CS_DBLCLKS, COLOR_WINDOW)

    bool IsVertical() const noexcept { return m_bVertical; }

    // Null: the client rectangle.
    void SetSplitterRect(const RECT* pRect = nullptr, bool bUpdate = true);
    void GetSplitterRect(RECT* pRect) const { *pRect = m_rcSplitter; }
    // -1: the middle. The position is clamped to the minimum pane sizes. TRUE when it changed.
    bool SetSplitterPos(int xyPos = -1, bool bUpdate = true);
    int GetSplitterPos() const noexcept { return m_xySplitterPos; }
    int GetProportionalPos() const noexcept { return m_nProportionalPos; }

    void SetSplitterPanes(HWND hWndLeftTop, HWND hWndRightBottom, bool bUpdate = true);
    bool SetSplitterPane(int nPane, HWND hWnd, bool bUpdate = true);
    HWND GetSplitterPane(int nPane) const;
    // SPLIT_PANE_NONE shows both panes again.
    bool SetSinglePaneMode(int nPane = SPLIT_PANE_NONE);
    int GetSinglePaneMode() const noexcept { return m_nSinglePane; }

    DWORD GetSplitterExtendedStyle() const noexcept { return m_dwExtendedStyle; }
    // dwMask 0: every bit. Returns the previous style.
    DWORD SetSplitterExtendedStyle(DWORD dwExtendedStyle, DWORD dwMask = 0);

    void SetBarWidth(int cxy) { m_cxyBar = cxy; }
    int GetBarWidth() const noexcept { return m_cxyBar; }
    void SetBarEdge(int cxy)
    {
        m_cxyBarEdge = cxy;
        m_bBarEdgeSet = true;
    }
    int GetBarEdge() const noexcept { return m_cxyBarEdge; }
    void SetMinPaneSize(int cxy) { m_cxyMin = cxy; }
    int GetMinPaneSize() const noexcept { return m_cxyMin; }
    void SetFullDrag(bool bFullDrag) { m_bFullDrag = bFullDrag; }
    bool GetFullDrag() const noexcept { return m_bFullDrag; }
    bool IsDragging() const noexcept { return m_bDragging; }

    // Moves the panes to their places and repaints the bar.
    void UpdateSplitterLayout();
    bool GetSplitterBarRect(RECT* pRect) const;
    bool GetSplitterPaneRect(int nPane, RECT* pRect) const;
    SplitterMetrics GetMetrics() const;

    // Paints the bar and every pane without a window; hDC is the splitter's paint context.
    virtual void DrawSplitter(HDC hDC);

    // clang-format off
    BEGIN_MSG_MAP(CSplitterWindow)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        FORWARD_NOTIFICATIONS()
    END_MSG_MAP()
    // clang-format on

protected:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled);

    bool m_bVertical;
    RECT m_rcSplitter = {};
    int m_xySplitterPos = -1;
    int m_nProportionalPos = 0;
    HWND m_hWndPane[2] = {nullptr, nullptr};
    int m_nSinglePane = SPLIT_PANE_NONE;
    int m_cxyBar;
    int m_cxyBarEdge = 0;
    int m_cxyMin = 0;
    bool m_bFullDrag = true;
    DWORD m_dwExtendedStyle = SPLIT_PROPORTIONAL;

private:
    void DrawGhostBar();
    void EndDrag(bool bApply);

    bool m_bBarEdgeSet = false;
    bool m_bDragging = false;
    int m_xyDragOffset = 0;
    int m_xyGhostPos = -1;
};

}  // namespace WinKit
