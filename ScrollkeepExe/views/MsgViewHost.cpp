// CMsgViewHost: the rich view above the page bar.
#include "MsgViewHost.h"

LRESULT CMsgViewHost::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    DefWindowProc(uMsg, wParam, lParam);
    m_view.CreateView(m_hWnd);
    m_pageBar.Create(m_hWnd);
    if (m_pageBar.IsWindow()) {
        m_pageBar.SetPageState(m_stateNoBar);
        m_pageBar.ShowWindow(SW_SHOW);
    }
    Layout();
    return 0;
}

LRESULT CMsgViewHost::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    return 0;
}

LRESULT CMsgViewHost::OnSetRedraw(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (m_view.IsWindow()) {
        if (wParam == FALSE)
            m_view.BeginAppend();
        else
            m_view.EndAppend();
    }
    return DefWindowProc(uMsg, wParam, lParam);
}

void CMsgViewHost::Layout()
{
    RECT rc{};
    GetClientRect(&rc);
    int nViewHeight = rc.bottom - kPageBarHeight;
    if (nViewHeight < 0) {
        nViewHeight = 0;
    }
    if (m_view.IsWindow()) {
        m_view.SetWindowPos(nullptr, 0, 0, rc.right, nViewHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The bar's own style, not IsWindowVisible: a pane is laid out while it is hidden, and its
    // bar must already sit at the bottom when the pane is shown.
    if (m_pageBar.IsWindow() && (m_pageBar.GetStyle() & WS_VISIBLE) != 0) {
        m_pageBar.SetWindowPos(nullptr, 0, nViewHeight, rc.right, kPageBarHeight,
                               SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

PageState CMsgViewHost::GetPageState() const
{
    return m_pageBar.IsWindow() ? m_pageBar.GetPageState() : m_stateNoBar;
}

void CMsgViewHost::SetPageState(const PageState& state)
{
    m_stateNoBar = state;
    if (m_pageBar.IsWindow()) {
        m_pageBar.SetPageState(state);
    }
}

void CMsgViewHost::ResetPageBar(int nMode)
{
    SetPageState(MakeEmptyPageState(nMode));
}
