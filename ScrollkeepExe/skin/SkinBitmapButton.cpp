/*
 * Draws a bitmap button's image, edge, focus rectangle and centred caption.
 * Skin::ChooseSkinButtonLook picks all of them from the button state, the four image indices and
 * the four text colours. SetTextFont and SetTextColors only store values and repaint a live
 * window; DoPaint records the colour it used as the current one.
 */
#include "SkinBitmapButton.h"

#include "WinKit/Strings.h"

CSkinBitmapButton::CSkinBitmapButton()
    : WinKit::CBitmapButton(WinKit::BMPBTN_HOVER | WinKit::BMPBTN_AUTOSIZE, nullptr)
{
}

CSkinBitmapButton::~CSkinBitmapButton()
{
    if (m_hTextFont != nullptr)
        ::DeleteObject(m_hTextFont);
}

void CSkinBitmapButton::SetTextFont(UINT nFaceID, int nHeight)
{
    CStringW strFace;
    // If the string is missing, the face name stays empty and the font mapper picks a face.
    strFace.LoadString(nFaceID);
    // The old font is deleted before the new one is created. If creation fails, the font stays
    // null and DoPaint uses the context's own font.
    if (m_hTextFont != nullptr) {
        ::DeleteObject(m_hTextFont);
        m_hTextFont = nullptr;
    }
    LOGFONTW lf = {};
    lf.lfHeight = nHeight;
    lf.lfWidth = 0;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    ::lstrcpynW(lf.lfFaceName, strFace.GetString(), LF_FACESIZE);
    m_hTextFont = ::CreateFontIndirectW(&lf);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CSkinBitmapButton::SetTextColors(COLORREF clrNormal, COLORREF clrHover, COLORREF clrPushed,
                                      COLORREF clrDisabled)
{
    m_colors.clrNormal = clrNormal;
    m_colors.clrHover = clrHover;
    m_colors.clrPushed = clrPushed;
    m_colors.clrDisabled = clrDisabled;
    m_clrCurrent = clrNormal;
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

Skin::SkinButtonLook CSkinBitmapButton::GetLook() const
{
    WinKit::BitmapButtonState s = GetButtonState();
    Skin::SkinButtonState state = {s.bPressed, s.bMouseOver, s.bFocus, s.bDisabled};
    Skin::SkinButtonImages images = {
        m_nImage[WinKit::kBmpBtnNormal], m_nImage[WinKit::kBmpBtnPushed],
        m_nImage[WinKit::kBmpBtnFocusOrHover], m_nImage[WinKit::kBmpBtnDisabled]};
    return Skin::ChooseSkinButtonLook(m_dwExtendedStyle, state, images, m_colors);
}

void CSkinBitmapButton::DoPaint(HDC hDC)
{
    Skin::SkinButtonLook look = GetLook();
    m_clrCurrent = look.clrText;
    // An image index of -1 means this state has no image, and nothing is drawn from the list.
    if (m_hImageList != nullptr && look.nImage != -1) {
        ::ImageList_Draw(m_hImageList, look.nImage, hDC, look.xyImage, look.xyImage, ILD_NORMAL);
    }
    RECT rc;
    GetClientRect(&rc);
    if (look.uEdge != 0) {
        RECT rcEdge = rc;
        ::DrawEdge(hDC, &rcEdge, look.uEdge, BF_RECT);
    }
    if (look.bFocusRect) {
        RECT rcFocus = rc;
        ::InflateRect(&rcFocus, -2 * ::GetSystemMetrics(SM_CXEDGE),
                      -2 * ::GetSystemMetrics(SM_CYEDGE));
        ::DrawFocusRect(hDC, &rcFocus);
    }

    // Only the first 63 characters of the window text are drawn.
    wchar_t szText[64] = {};
    GetWindowText(szText, 64);
    if (szText[0] == L'\0')
        return;
    int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    // Without a caption font the context's current font is used, and nothing needs restoring.
    HGDIOBJ hOldFont = m_hTextFont != nullptr ? ::SelectObject(hDC, m_hTextFont) : nullptr;
    COLORREF clrOld = ::SetTextColor(hDC, m_clrCurrent);
    ::DrawTextW(hDC, szText, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    ::SetTextColor(hDC, clrOld);
    if (hOldFont != nullptr)
        ::SelectObject(hDC, hOldFont);
    ::SetBkMode(hDC, nOldMode);
}
