// CSkinBitmapButton: the WinKit bitmap button with a caption of its own: the window text drawn
// centred over the image in a font named by a resource string and in a colour per state
// (normal, hover, pushed, disabled).
//
// Window class "QZ__BitmapButton" (a superclass of "BUTTON"). The extended style starts as hover
// plus auto-size. The caption font is owned and deleted with the button; the image list is
// destroyed with it unless the shared-image-list style is set.
#pragma once

#include <windows.h>

#include "SkinControlsLogic.h"
#include "WinKit/BitmapButton.h"

class CSkinBitmapButton : public WinKit::CBitmapButton {
public:
    CSkinBitmapButton();
    ~CSkinBitmapButton() override;

    DECLARE_WND_SUPERCLASS(L"QZ__BitmapButton", L"BUTTON")

    // The face name is resource string nFaceID (cut to 31 characters); nHeight as for a
    // LOGFONT. Replaces the previous caption font.
    void SetTextFont(UINT nFaceID, int nHeight);
    // The current colour becomes the normal one.
    void SetTextColors(COLORREF clrNormal, COLORREF clrHover, COLORREF clrPushed,
                       COLORREF clrDisabled);
    HFONT GetTextFont() const noexcept { return m_hTextFont; }
    COLORREF GetCurrentTextColor() const noexcept { return m_clrCurrent; }

    // What DoPaint draws in the present state.
    Skin::SkinButtonLook GetLook() const;

    void DoPaint(HDC hDC) override;

private:
    HFONT m_hTextFont = nullptr;
    Skin::SkinButtonColors m_colors = {0, 0, 0, 0};
    COLORREF m_clrCurrent = 0;
};
