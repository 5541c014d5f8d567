// CSkinLabel: a static control that paints its text itself, in a font of its own (face, height,
// bold, italic, underline, antialiasing), in one colour, on a transparent background, left,
// centred or right aligned. It does not erase its background: the parent's shows through.
//
// The label paints its kept text (m_strText), not the window text: an owner that changes the
// text sets m_strText and repaints the label, or calls SetLabelText, which also has the parent
// repaint the background under it so the old text does not show through.
#pragma once

#include <windows.h>

#include "SkinControlsLogic.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

class CSkinLabel : public WinKit::CWindowImpl<CSkinLabel> {
public:
    CSkinLabel();

    // A label created rather than sub-classed is a static control of this class.
    DECLARE_WND_SUPERCLASS(L"QZ__SkinLabel", L"STATIC")

    // Takes over an existing static control and keeps its text (at most 254 characters).
    BOOL SubclassWindow(HWND hWnd);
    // Face, height, colour, then SetStyle(uFlags).
    void SetFont(const wchar_t* pszFace, int nHeight, COLORREF clrText, UINT uFlags);
    // 1 bold, 2 italic, 4 underline, 0x10 antialiased (only ever switched on); 0x20 centre, else
    // 0x80 right, else left.
    void SetStyle(UINT uFlags);
    void SetLabelText(LPCWSTR pszText);

    const Skin::LabelStyle& GetStyle() const noexcept { return m_style; }
    const CStringW& GetFace() const noexcept { return m_strFace; }
    int GetFontHeight() const noexcept { return m_nHeight; }
    COLORREF GetTextColor() const noexcept { return m_clrText; }

    // The width of the kept text in the label's font, in pixels: what the label needs to show it
    // whole.
    int GetTextWidth() const;

    // Paints the kept text on hDC within rc.
    void Paint(HDC hDC, const RECT& rc);

    BEGIN_MSG_MAP(CSkinLabel)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    END_MSG_MAP()

    CStringW m_strText;

private:
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnPrintClient(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    Skin::LabelStyle m_style;
    CStringW m_strFace;
    COLORREF m_clrText = RGB(0, 0, 0);
    int m_nHeight = 8;
};
