/*
 * Shows the whole text of a list item in a tracking tip when the item is too narrow for it. Each
 * mouse move measures the item under the cursor in the list's font and shows the tip over the item
 * or hides it. A short timer then hides the tip once the cursor leaves the client area or the list
 * is hidden. Every handler leaves bHandled FALSE for messages it does not own, so the list box's
 * own processing still runs.
 */
#include "TipListBox.h"

#include "SkinControlsLogic.h"

bool CTipListBox::CreateTip()
{
    m_tip.Create(m_hWnd, true);
    return true;
}

LRESULT CTipListBox::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    bHandled = FALSE;  // the list box tracks the mouse too
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT rcClient;
    GetClientRect(&rcClient);
    // While the mouse is captured, moves can arrive with points outside the client area; these
    // hide the tip.
    if (!::PtInRect(&rcClient, pt)) {
        m_tip.Hide();
        return 0;
    }
    BOOL bOutside = FALSE;
    int nItem = ItemFromPoint(pt, bOutside);
    if (bOutside)
        return 0;  // below the last item: the tip stays as it is

    CStringW strText = GetText(nItem);
    RECT rcItem;
    if (!GetItemRect(nItem, &rcItem))
        return 0;
    ClientToScreen(&rcItem);
    int cxText = Skin::MeasureControlText(m_hWnd, strText.GetString(), strText.GetLength());
    // The tip appears only when the measured width does not fit the item rectangle, placed at the
    // item's top-left corner in screen coordinates.
    if (Skin::ListItemTextIsCut(cxText, rcItem)) {
        POINT ptTip = {rcItem.left, rcItem.top};
        m_tip.Show(strText.GetString(), ptTip);
        // Setting the timer again with the same id restarts it, so each move re-arms the check.
        SetTimer(Skin::kTipTimerId, Skin::kTipTimerMs);
    } else {
        m_tip.Hide();
    }
    return 0;
}

LRESULT CTipListBox::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // Timers with other ids belong to the list box and are passed on.
    if (wParam != Skin::kTipTimerId) {
        bHandled = FALSE;
        return 0;
    }
    POINT pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    RECT rcClient;
    GetClientRect(&rcClient);
    if (::PtInRect(&rcClient, pt) && IsWindowVisible())
        return 0;
    KillTimer(Skin::kTipTimerId);
    m_tip.Hide();
    return 0;
}

LRESULT CTipListBox::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The timer is stopped before the tip goes, so no tick reaches a destroyed tip.
    KillTimer(Skin::kTipTimerId);
    m_tip.Destroy();
    bHandled = FALSE;
    return 0;
}
