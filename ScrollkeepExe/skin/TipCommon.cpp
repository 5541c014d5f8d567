/*
 * CTrackingTip wraps one tooltip window holding a single tracking tool for a control: Create
 * registers the tool with m_strText as its text, Show copies new text in, refreshes the tool and
 * places it at a screen point, and Hide switches tracking off. Every method but Create does
 * nothing until the window exists, so Create must come first. MeasureControlText gives a text's
 * pixel width in a control's font, the width the tip controls compare against their rectangles.
 */
#include "TipCommon.h"

#include "WinKit/Module.h"

namespace Skin {

CTrackingTip::~CTrackingTip()
{
    Destroy();
}

bool CTrackingTip::Create(HWND hWndControl, bool bNoBorder)
{
    // A second call keeps the existing window and reports success, ignoring the new control and
    // border choice.
    if (m_hWnd != nullptr)
        return true;
    // The tip is topmost and owned by the control; TTS_ALWAYSTIP shows it even when the window is
    // inactive, and TTS_NOPREFIX draws & as itself.
    m_hWnd =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hWndControl,
                          nullptr, WinKit::AppModule().GetModuleInstance(), nullptr);
    if (m_hWnd == nullptr)
        return false;
    m_hWndControl = hWndControl;
    // The record without the newest trailing field, which older tooltip versions refuse.
    m_ti = TTTOOLINFOW();
    m_ti.cbSize = TTTOOLINFOW_V2_SIZE;
    // TTF_TRACK places the tip only through TTM_TRACKPOSITION; TTF_TRANSPARENT passes mouse
    // messages to the window beneath it.
    m_ti.uFlags = TTF_TRACK | TTF_TRANSPARENT;
    m_ti.hwnd = hWndControl;
    m_ti.uId = 0;
    // The tool points into m_strText, so the pointer must be renewed whenever the string is
    // reassigned.
    m_ti.lpszText = const_cast<LPWSTR>(m_strText.GetString());
    ::SendMessageW(m_hWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&m_ti));
    ::SendMessageW(m_hWnd, TTM_SETMAXTIPWIDTH, 0, 0x7FFF);
    // The highlight colours are the default until SetColors is called again.
    SetColors(::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    // No left or right margin, and -1 top and bottom, keep the tip tight around the text.
    RECT rcMargin = {0, -1, 0, -1};
    ::SendMessageW(m_hWnd, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&rcMargin));
    ::SendMessageW(m_hWnd, WM_SETFONT, ::SendMessageW(hWndControl, WM_GETFONT, 0, 0), FALSE);
    if (bNoBorder) {
        LONG_PTR dwStyle = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
        ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, dwStyle & ~static_cast<LONG_PTR>(WS_BORDER));
    }
    return true;
}

void CTrackingTip::Destroy()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    // Both handles are cleared even when the window is already gone.
    m_hWnd = nullptr;
    m_hWndControl = nullptr;
}

void CTrackingTip::SetColors(COLORREF clrBack, COLORREF clrText)
{
    if (m_hWnd == nullptr)
        return;
    ::SendMessageW(m_hWnd, TTM_SETTIPBKCOLOR, clrBack, 0);
    ::SendMessageW(m_hWnd, TTM_SETTIPTEXTCOLOR, clrText, 0);
}

void CTrackingTip::Show(LPCWSTR pszText, POINT ptScreen)
{
    if (m_hWnd == nullptr)
        return;
    m_strText = pszText != nullptr ? pszText : L"";
    // Assigning m_strText may move its buffer, so the pointer is renewed before the tool is
    // updated.
    m_ti.lpszText = const_cast<LPWSTR>(m_strText.GetString());
    ::SendMessageW(m_hWnd, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&m_ti));
    ::SendMessageW(m_hWnd, TTM_TRACKPOSITION, 0, MAKELPARAM(ptScreen.x, ptScreen.y));
    ::SendMessageW(m_hWnd, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_ti));
}

void CTrackingTip::Hide()
{
    if (m_hWnd == nullptr)
        return;
    ::SendMessageW(m_hWnd, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_ti));
}

int MeasureControlText(HWND hWnd, LPCWSTR pszText, int cch)
{
    HDC hDC = ::GetDC(hWnd);
    // Without a DC the width is 0, so a text never counts as cut.
    if (hDC == nullptr)
        return 0;
    auto hFont = reinterpret_cast<HFONT>(::SendMessageW(hWnd, WM_GETFONT, 0, 0));
    // Without a font of its own the control's text is measured in the DC's default font.
    HGDIOBJ hOld = hFont != nullptr ? ::SelectObject(hDC, hFont) : nullptr;
    SIZE sz = {0, 0};
    ::GetTextExtentPoint32W(hDC, pszText, cch, &sz);
    if (hOld != nullptr)
        ::SelectObject(hDC, hOld);
    ::ReleaseDC(hWnd, hDC);
    return sz.cx;
}

}  // namespace Skin
