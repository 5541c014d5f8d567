// CMsgViewHost: the rich view above the page bar.
#include "MsgViewHost.h"

LRESULT CMsgViewHost::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    DefWindowProc(uMsg, wParam, lParam);
    m_view.CreateView(m_hWnd);
    return 0;
}

LRESULT CMsgViewHost::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    return 0;
}

void CMsgViewHost::Layout()
{
    RECT rc{};
    GetClientRect(&rc);
    if (m_view.IsWindow()) {
        int nHeight = rc.bottom - kPageBarHeight;
        m_view.SetWindowPos(nullptr, 0, 0, rc.right, nHeight > 0 ? nHeight : 0,
                            SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
