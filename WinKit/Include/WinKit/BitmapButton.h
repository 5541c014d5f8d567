// CBitmapButton: a push button drawn from an image list with four state images (normal, pushed,
// focus-or-hover, disabled; -1 = none, the normal image is drawn instead), optional hover
// tracking, a tooltip and automatic sizing to the image.
//
// The button keeps the system button's behaviour (clicks, keyboard, BN_CLICKED); only its
// painting is replaced, through the virtual DoPaint, which a derived class may take over. The
// state choice is a plain function (ChooseBitmapButtonImage) so that it can be checked without a
// window. The image list is destroyed with the button unless BMPBTN_SHAREIMAGELISTS is set.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "WinKit/Controls.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

namespace WinKit {

constexpr DWORD BMPBTN_HOVER = 0x00000001;
constexpr DWORD BMPBTN_AUTO3D_SINGLE = 0x00000002;
constexpr DWORD BMPBTN_AUTO3D_DOUBLE = 0x00000004;
constexpr DWORD BMPBTN_AUTOSIZE = 0x00000008;
constexpr DWORD BMPBTN_SHAREIMAGELISTS = 0x00000010;

// Indexes into the button's four image numbers.
enum BitmapButtonSlot {
    kBmpBtnNormal = 0,
    kBmpBtnPushed = 1,
    kBmpBtnFocusOrHover = 2,
    kBmpBtnDisabled = 3
};

struct BitmapButtonState {
    bool bPressed;
    bool bMouseOver;
    bool bFocus;
    bool bDisabled;
};

// The state slot a button shows: pressed → pushed; else with BMPBTN_HOVER the mouse over the
// button (without it, the focus) → focus-or-hover; else disabled → disabled; else -1 (no state
// image: the normal look).
int ChooseBitmapButtonSlot(DWORD dwExtendedStyle, const BitmapButtonState& state);
// The image to draw: the chosen slot's image, or the normal image when no slot was chosen or the
// slot has none (-1).
int ChooseBitmapButtonImage(DWORD dwExtendedStyle, const BitmapButtonState& state,
                            const int nImages[4]);

class CBitmapButton : public CWindowImpl<CBitmapButton, CButton> {
public:
    explicit CBitmapButton(DWORD dwExtendedStyle = BMPBTN_AUTOSIZE,
                           HIMAGELIST hImageList = nullptr);
    ~CBitmapButton() override;

    DECLARE_WND_SUPERCLASS(L"WinKit_BitmapButton", L"BUTTON")

    // Takes over an existing button (for example a dialog's) and makes it owner-drawn.
    BOOL SubclassWindow(HWND hWnd);

    DWORD GetBitmapButtonExtendedStyle() const noexcept { return m_dwExtendedStyle; }
    // dwMask 0: every bit. Returns the previous style.
    DWORD SetBitmapButtonExtendedStyle(DWORD dwExtendedStyle, DWORD dwMask = 0);
    HIMAGELIST GetImageList() const noexcept { return m_hImageList; }
    // The button takes the list (see the header comment) and sizes itself with BMPBTN_AUTOSIZE.
    HIMAGELIST SetImageList(HIMAGELIST hImageList);
    void SetImages(int nNormal, int nPushed = -1, int nFocusOrHover = -1, int nDisabled = -1);
    int GetImage(int nSlot) const { return (nSlot >= 0 && nSlot < 4) ? m_nImage[nSlot] : -1; }
    BOOL SetToolTipText(LPCWSTR pszText);
    const CStringW& GetToolTipText() const noexcept { return m_strToolTip; }
    HWND GetToolTipWindow() const noexcept { return m_hWndToolTip; }
    // With BMPBTN_AUTOSIZE and an image list: the window takes the image size.
    BOOL SizeToImage();

    BitmapButtonState GetButtonState() const;
    // The image DoPaint draws in the present state.
    int GetStateImage() const;

    // Paints the whole button on hDC (client coordinates).
    virtual void DoPaint(HDC hDC);

    // clang-format off
    BEGIN_MSG_MAP(CBitmapButton)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnMouseMessage)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_SETFOCUS, OnStateChange)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnStateChange)
        MESSAGE_HANDLER(WM_ENABLE, OnStateChange)
        MESSAGE_HANDLER(WM_KEYDOWN, OnStateChange)
        MESSAGE_HANDLER(WM_KEYUP, OnStateChange)
        MESSAGE_HANDLER(WM_CAPTURECHANGED, OnStateChange)
        MESSAGE_HANDLER(BM_SETSTATE, OnStateChange)
        MESSAGE_HANDLER(WM_UPDATEUISTATE, OnStateChange)
        MESSAGE_HANDLER(OcmBase + WM_DRAWITEM, OnDrawItem)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    // clang-format on

protected:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnMouseMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnPaint(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnStateChange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);

    // Re-reads the pressed state after the system button handled a message; repaints on change.
    void RefreshState(bool bForceRepaint);

    DWORD m_dwExtendedStyle;
    HIMAGELIST m_hImageList;
    int m_nImage[4] = {-1, -1, -1, -1};
    CStringW m_strToolTip;
    HWND m_hWndToolTip = nullptr;
    bool m_bMouseOver = false;
    bool m_bPressed = false;

private:
    void Init();
    void CreateToolTip();
};

}  // namespace WinKit
