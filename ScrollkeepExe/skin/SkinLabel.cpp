/*
 * Implements CSkinLabel: the text is taken into m_strText when the window is sub-classed or
 * created, and the font is described by face, height and a LabelStyle built up through SetFont and
 * SetStyle. Each paint and each width measurement creates a font from LabelLogFont, uses it and
 * deletes it again, so no font is kept between calls. SetLabelText has the parent repaint the area
 * under the label, which never erases its own background.
 */
#include "SkinLabel.h"

namespace {

// A null or dead handle gives an empty string; the buffer holds nMax characters plus the
// terminator, and a failed read releases it at length 0.
CStringW ReadWindowText(HWND hWnd, int nMax)
{
    CStringW str;
    if (hWnd == nullptr || !::IsWindow(hWnd))
        return str;
    LPWSTR p = str.GetBuffer(nMax + 1);
    int n = ::GetWindowTextW(hWnd, p, nMax + 1);
    str.ReleaseBuffer(n > 0 ? n : 0);
    return str;
}

}  // namespace

// Right alignment holds only until the first SetStyle, which always chooses the alignment anew.
CSkinLabel::CSkinLabel() : m_style{false, false, false, false, Skin::kLabelRight} {}

BOOL CSkinLabel::SubclassWindow(HWND hWnd)
{
    if (!WinKit::CWindowImplRoot::SubclassWindow(hWnd))
        return FALSE;
    // At most 254 characters of the control's text are kept.
    m_strText = ReadWindowText(hWnd, 254);
    return TRUE;
}

void CSkinLabel::SetFont(const wchar_t* pszFace, int nHeight, COLORREF clrText, UINT uFlags)
{
    m_strFace = pszFace != nullptr ? pszFace : L"";
    m_nHeight = nHeight;
    m_clrText = clrText;
    // Style bits build up over calls, since ApplyLabelStyleFlags only switches them on.
    SetStyle(uFlags);
}

void CSkinLabel::SetStyle(UINT uFlags)
{
    Skin::ApplyLabelStyleFlags(m_style, uFlags);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CSkinLabel::SetLabelText(LPCWSTR pszText)
{
    m_strText = pszText != nullptr ? pszText : L"";
    if (m_hWnd == nullptr)
        return;
    // The label's screen rectangle is mapped into the parent's client coordinates and erased there
    // with all children, so the old text is painted over before the new one is drawn.
    HWND hParent = GetParent();
    if (hParent != nullptr) {
        RECT rc;
        GetWindowRect(&rc);
        ::MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rc), 2);
        ::RedrawWindow(hParent, &rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    } else {
        // Without a parent only the label itself is invalidated.
        Invalidate(FALSE);
    }
}

int CSkinLabel::GetTextWidth() const
{
    // An empty text measures 0 without creating a font.
    if (m_strText.IsEmpty())
        return 0;
    LOGFONTW lf = Skin::LabelLogFont(m_strFace.GetString(), m_nHeight, m_style);
    HFONT hFont = ::CreateFontIndirectW(&lf);
    // The screen DC is used, so the width can be measured without drawing on the label.
    HDC hDC = ::GetDC(nullptr);
    // If the font cannot be created the text is measured in the DC's current font.
    HGDIOBJ hOld = hFont != nullptr ? ::SelectObject(hDC, hFont) : nullptr;
    SIZE size = {};
    ::GetTextExtentPoint32W(hDC, m_strText.GetString(), m_strText.GetLength(), &size);
    if (hOld != nullptr)
        ::SelectObject(hDC, hOld);
    ::ReleaseDC(nullptr, hDC);
    if (hFont != nullptr)
        ::DeleteObject(hFont);
    return size.cx;
}

void CSkinLabel::Paint(HDC hDC, const RECT& rc)
{
    COLORREF clrOld = ::SetTextColor(hDC, m_clrText);
    int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    LOGFONTW lf = Skin::LabelLogFont(m_strFace.GetString(), m_nHeight, m_style);
    HFONT hFont = ::CreateFontIndirectW(&lf);
    // Without a font nothing is drawn, but the text colour and background mode are still restored.
    if (hFont != nullptr) {
        HGDIOBJ hOld = ::SelectObject(hDC, hFont);
        RECT rcText = rc;
        ::DrawTextW(hDC, m_strText.GetString(), m_strText.GetLength(), &rcText,
                    Skin::LabelDrawTextFormat(m_style.nAlign));
        ::SelectObject(hDC, hOld);
    }
    ::SetBkMode(hDC, nOldMode);
    ::SetTextColor(hDC, clrOld);
    if (hFont != nullptr)
        ::DeleteObject(hFont);
}

LRESULT CSkinLabel::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Default processing runs first so that the window text from the create data can be read into
    // m_strText.
    LRESULT lRes = DefWindowProc(uMsg, wParam, lParam);
    CStringW str;
    int n = GetWindowTextLength();
    if (n > 0) {
        LPWSTR p = str.GetBuffer(n + 1);
        int nGot = GetWindowText(p, n + 1);
        str.ReleaseBuffer(nGot > 0 ? nGot : 0);
    }
    m_strText = str;
    return lRes;
}

LRESULT CSkinLabel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC hDC = ::BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    Paint(hDC, rc);
    ::EndPaint(m_hWnd, &ps);
    return 1;
}

LRESULT CSkinLabel::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT rc;
    GetClientRect(&rc);
    Paint(reinterpret_cast<HDC>(wParam), rc);
    return 0;
}

LRESULT CSkinLabel::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Reporting the background as erased leaves the parent's pixels under the transparent text.
    return 1;
}
