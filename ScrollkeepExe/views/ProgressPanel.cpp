/*
 * Draws a fixed panel holding one line of text and a framed progress bar. The constructor picks a
 * font, and WM_CREATE makes the progress control with a 0..100 range. WM_SIZE places the control
 * at a fixed spot and keeps its rectangle in m_rcBar. WM_ERASEBKGND composes the fill, the text
 * and a frame around m_rcBar off screen and copies them in one step, so WM_PAINT has nothing left
 * to draw.
 */
#include "ProgressPanel.h"

#include "MemBitmapDC.h"
#include "WinKit/Strings.h"

CProgressPanel::CProgressPanel()
{
    m_hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    // If there is no stock GUI font, an 8-point font is scaled to the screen: at 96 dpi,
    // MulDiv(80, 96, 720) gives 11, so lfHeight is -11. Only a font made here is deleted by the
    // destructor.
    if (m_hFont == nullptr) {
        HDC hDC = ::GetDC(nullptr);
        LOGFONTW lf = {};
        lf.lfHeight = -::MulDiv(80, ::GetDeviceCaps(hDC, LOGPIXELSY), 720);
        lf.lfCharSet = DEFAULT_CHARSET;
        ::lstrcpynW(lf.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
        ::ReleaseDC(nullptr, hDC);
        m_hFont = ::CreateFontIndirectW(&lf);
        m_bOwnFont = m_hFont != nullptr;
    }
}

CProgressPanel::~CProgressPanel()
{
    if (m_bOwnFont)
        ::DeleteObject(m_hFont);
}

void CProgressPanel::SetPos(int nPos)
{
    if (m_wndProgress.IsWindow())
        m_wndProgress.SetPos(nPos);
}

LRESULT CProgressPanel::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The default procedure runs first so that the panel's window is fully set up before the bar
    // is created as its child.
    DefWindowProc(uMsg, wParam, lParam);
    HWND hBar = ::CreateWindowExW(0, PROGRESS_CLASSW, nullptr,
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                  0, 0, m_hWnd, reinterpret_cast<HMENU>(kProgressID),
                                  ::GetModuleHandleW(nullptr), nullptr);
    m_wndProgress.m_hWnd = hBar;
    if (hBar != nullptr) {
        ::SendMessageW(hBar, CCM_SETBKCOLOR, 0, RGB(255, 255, 255));
        ::SendMessageW(hBar, PBM_SETBARCOLOR, 0, kBarColour);
        ::SendMessageW(hBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        ::SendMessageW(hBar, PBM_SETPOS, 0, 0);
    }
    return 1;
}

LRESULT CProgressPanel::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rc;
    GetClientRect(&rc);
    // An empty client area, such as a zero-size panel, keeps the previous bar rectangle.
    if (::IsRectEmpty(&rc))
        return 0;
    // The bar is always 275 by 15 pixels, placed 25 in and 50 down, whatever the panel's size. The
    // erase handler frames this same rectangle.
    m_rcBar = {rc.left + 25, rc.top + 50, rc.left + 300, rc.top + 65};
    if (m_wndProgress.IsWindow())
        m_wndProgress.SetWindowPos(nullptr, &m_rcBar, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

LRESULT CProgressPanel::OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    HDC hDC = reinterpret_cast<HDC>(wParam);
    RECT rc;
    GetClientRect(&rc);
    const int cx = rc.right - rc.left;
    const int cy = rc.bottom - rc.top;
    if (cx <= 0 || cy <= 0)
        return 1;
    CMemBitmapDC mem(cx, cy);
    HBRUSH hFill = ::CreateSolidBrush(kPanelFill);
    ::FillRect(mem, &rc, hFill);
    ::DeleteObject(hFill);
    CStringW strText;
    strText.LoadString(77);
    HGDIOBJ hOldFont = ::SelectObject(mem, m_hFont);
    ::SetBkColor(mem, kPanelFill);
    ::SetTextColor(mem, RGB(0, 0, 0));
    ::TextOutW(mem, rc.left + 15, rc.top + 20, strText, strText.GetLength());
    ::SelectObject(mem, hOldFont);
    // The frame is one pixel larger on each side, so it surrounds the bar control rather than
    // lying under it.
    RECT rcFrame = m_rcBar;
    ::InflateRect(&rcFrame, 1, 1);
    HBRUSH hFrame = ::CreateSolidBrush(kBarFrame);
    ::FrameRect(mem, &rcFrame, hFrame);
    ::DeleteObject(hFrame);
    DrawBitmapAt(mem.ReleaseBitmap(), hDC, POINT{0, 0});
    return 1;
}

LRESULT CProgressPanel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    ::ValidateRect(m_hWnd, nullptr);
    return 0;
}
