// CTipListBox: a sub-classed list box (the drop-down list of a CTipComboBox) that shows an item's
// whole text in a tracking tip placed exactly over the item when the text is too wide for it.
//
// The tip is hidden once the cursor leaves the list (checked on a short timer). Mouse moves and
// the list's own timers still reach the list box afterwards, so its hot tracking keeps working.
#pragma once

#include <windows.h>

#include "TipCommon.h"
#include "WinKit/Controls.h"
#include "WinKit/WindowImpl.h"

class CTipListBox : public WinKit::CWindowImpl<CTipListBox, WinKit::CListBox> {
public:
    // Creates the list's tip (without a border); true.
    bool CreateTip();
    void DestroyTip() { m_tip.Destroy(); }
    bool HasTip() const noexcept { return m_tip.GetHwnd() != nullptr; }
    HWND GetTipWindow() const noexcept { return m_tip.GetHwnd(); }
    const CStringW& GetTipText() const noexcept { return m_tip.GetText(); }

    BEGIN_MSG_MAP(CTipListBox)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

private:
    LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    Skin::CTrackingTip m_tip;
};
