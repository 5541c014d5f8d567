/*
 * Implements CTipComboBox: it paints its own white sunken face with an optional arrow bitmap, then
 * re-sets the selection so the combo box draws its field over it. On a mouse move over the text
 * area it measures the window text and, when it is cut, shows the whole text in a tracking tip,
 * with a timer polling the cursor to hide the tip once it leaves. The drop-down list is
 * sub-classed the first time it asks for colours, and WM_DESTROY stops the timer, destroys both
 * tips and hands the list back when possible.
 */
#include "TipComboBox.h"

#include "SkinControlsLogic.h"
#include "WinKit/Module.h"

CTipComboBox::~CTipComboBox()
{
    if (m_hArrow != nullptr)
        ::DeleteObject(m_hArrow);
}

void CTipComboBox::CreateTip()
{
    // false keeps the tip's border.
    m_tip.Create(m_hWnd, false);
}

void CTipComboBox::ToggleArrowBitmap(UINT nIDBitmap)
{
    // With no arrow held the bitmap is loaded; with one held it is deleted, so two calls restore
    // the starting state.
    if (m_hArrow == nullptr) {
        m_hArrow = static_cast<HBITMAP>(::LoadImageW(WinKit::AppModule().GetResourceInstance(),
                                                     MAKEINTRESOURCEW(nIDBitmap), IMAGE_BITMAP, 0,
                                                     0, LR_DEFAULTCOLOR));
    } else {
        ::DeleteObject(m_hArrow);
        m_hArrow = nullptr;
    }
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

RECT CTipComboBox::GetTipArea() const
{
    RECT rcClient;
    GetClientRect(&rcClient);
    // SM_CXHTHUMB gives the width of the arrow part that the area leaves out.
    return Skin::ComboTipArea(rcClient, ::GetSystemMetrics(SM_CXHTHUMB));
}

void CTipComboBox::PaintFace(HDC hDC)
{
    RECT rc;
    GetClientRect(&rc);
    // The whole client is filled white, then framed with a sunken edge.
    HBRUSH hWhite = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    ::FillRect(hDC, &rc, hWhite);
    RECT rcEdge = rc;
    ::DrawEdge(hDC, &rcEdge, EDGE_SUNKEN, BF_RECT);
    if (m_hArrow == nullptr)
        return;
    BITMAP bm = {};
    if (::GetObjectW(m_hArrow, sizeof(bm), &bm) == 0)
        return;
    HDC hMem = ::CreateCompatibleDC(hDC);
    if (hMem == nullptr)
        return;
    HGDIOBJ hOld = ::SelectObject(hMem, m_hArrow);
    ::StretchBlt(hDC, rc.right - bm.bmWidth - 2, 2, bm.bmWidth, (rc.bottom - rc.top) - 4, hMem, 0,
                 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
}

LRESULT CTipComboBox::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC hDC = ::BeginPaint(m_hWnd, &ps);
    if (hDC != nullptr)
        PaintFace(hDC);
    ::EndPaint(m_hWnd, &ps);
    // Setting the selection again has the combo box draw its selection field over the face.
    int nSel = GetCurSel();
    SetCurSel(nSel);
    return 0;
}

LRESULT CTipComboBox::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    PaintFace(reinterpret_cast<HDC>(wParam));
    return 0;
}

LRESULT CTipComboBox::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    bHandled = FALSE;  // the combo box tracks the mouse too
    // The short casts keep coordinates left of or above the window negative.
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT rcArea = GetTipArea();
    if (!::PtInRect(&rcArea, pt)) {
        m_tip.Hide();
        return 0;
    }
    // The area goes to screen coordinates because the tip is placed on the screen.
    ClientToScreen(&rcArea);
    CStringW strText = GetWindowText();
    // Only the first 259 characters are measured and shown.
    if (strText.GetLength() > 259)
        strText = strText.Left(259);
    int cxText = Skin::MeasureControlText(m_hWnd, strText.GetString(), strText.GetLength());
    // E.g. with an area 120 wide, text up to 114 pixels fits and hides the tip.
    if (!Skin::ComboTextIsCut(cxText, rcArea)) {
        m_tip.Hide();
        return 0;
    }
    // With focus the tip takes the highlight colours of the selected field, otherwise the window
    // colours.
    if (::GetFocus() == m_hWnd) {
        m_tip.SetColors(::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        m_tip.SetColors(::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOWTEXT));
    }
    // The tip is placed 1 pixel right and 3 pixels down from the area's top left.
    POINT ptTip = {rcArea.left + 1, rcArea.top + 3};
    m_tip.Show(strText.GetString(), ptTip);
    // Mouse moves stop arriving once the cursor leaves the window, so the timer checks the cursor
    // until it is outside.
    SetTimer(Skin::kTipTimerId, Skin::kTipTimerMs);
    return 0;
}

LRESULT CTipComboBox::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // Timers other than the tip's go on to default processing.
    if (wParam != Skin::kTipTimerId) {
        bHandled = FALSE;
        return 0;
    }
    POINT pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    RECT rcArea = GetTipArea();
    if (::PtInRect(&rcArea, pt))
        return 0;
    // The timer runs on while the cursor stays in the area and stops only once it has left.
    KillTimer(Skin::kTipTimerId);
    m_tip.Hide();
    return 0;
}

LRESULT CTipComboBox::OnCtlColorListBox(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    auto hList = reinterpret_cast<HWND>(lParam);
    // Only the first list handed in is sub-classed; a tip is created for it only when it has none
    // yet.
    if (m_list.m_hWnd == nullptr && hList != nullptr && ::IsWindow(hList)) {
        if (m_list.SubclassWindow(hList) && !m_list.HasTip())
            m_list.CreateTip();
    }
    // The list keeps the colours the combo box's default processing gives it.
    bHandled = FALSE;
    return 0;
}

LRESULT CTipComboBox::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    KillTimer(Skin::kTipTimerId);
    m_tip.Destroy();
    m_list.DestroyTip();
    if (m_list.m_hWnd != nullptr && m_list.IsTopOfChain())
        m_list.UnsubclassWindow();
    // bHandled FALSE lets the combo box's own WM_DESTROY processing run as well.
    bHandled = FALSE;
    return 0;
}
