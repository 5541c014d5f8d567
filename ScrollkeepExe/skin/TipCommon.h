// What the tip list box and the tip combo box share: their tracking tooltip and the measuring of
// a control's text in its own font.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "WinKit/Strings.h"

namespace Skin {

// Timer of a shown tip: while it runs, the tip goes away once the cursor has left. An id of its
// own, so that the controls' own timers are left alone.
constexpr UINT_PTR kTipTimerId = 0x7154;
constexpr UINT kTipTimerMs = 80;

// A tracking tooltip shown exactly over a control's cut text.
class CTrackingTip {
public:
    CTrackingTip() = default;
    ~CTrackingTip();
    CTrackingTip(const CTrackingTip&) = delete;
    CTrackingTip& operator=(const CTrackingTip&) = delete;

    // Topmost "tooltips_class32" owned by hWndControl, highlight colours, no margins left and
    // right, the control's font. bNoBorder: the tip loses WS_BORDER.
    bool Create(HWND hWndControl, bool bNoBorder);
    void Destroy();
    HWND GetHwnd() const noexcept { return m_hWnd; }
    const CStringW& GetText() const noexcept { return m_strText; }

    void SetColors(COLORREF clrBack, COLORREF clrText);
    // Shows pszText with its top-left corner at ptScreen.
    void Show(LPCWSTR pszText, POINT ptScreen);
    void Hide();

private:
    HWND m_hWnd = nullptr;
    HWND m_hWndControl = nullptr;
    TTTOOLINFOW m_ti = {};
    CStringW m_strText;
};

// Width of a text in the control's font (WM_GETFONT).
int MeasureControlText(HWND hWnd, LPCWSTR pszText, int cch);

}  // namespace Skin
