// CTipComboBox: a sub-classed combo box with a white face, a sunken edge and a bitmap arrow,
// that shows the whole selection text in a tracking tip over the field when it is too wide, and
// sub-classes its drop-down list as a CTipListBox the first time the list asks for its colours.
//
// Order of use: sub-class the combo box, CreateTip, ToggleArrowBitmap (the search bar uses
// bitmap 127). The arrow bitmap and both tips are owned; the list is given back to its own
// procedure when the combo box is destroyed.
#pragma once

#include <windows.h>

#include "TipCommon.h"
#include "TipListBox.h"
#include "WinKit/Controls.h"
#include "WinKit/WindowImpl.h"

class CTipComboBox : public WinKit::CWindowImpl<CTipComboBox, WinKit::CComboBox> {
public:
    ~CTipComboBox() override;

    void CreateTip();
    // Loads the arrow bitmap from the resource library when none is held, else deletes it.
    void ToggleArrowBitmap(UINT nIDBitmap);
    HBITMAP GetArrowBitmap() const noexcept { return m_hArrow; }
    HWND GetTipWindow() const noexcept { return m_tip.GetHwnd(); }
    const CStringW& GetTipText() const noexcept { return m_tip.GetText(); }
    CTipListBox& GetListBox() noexcept { return m_list; }

    // The face: white, sunken, the arrow at the right.
    void PaintFace(HDC hDC);

    BEGIN_MSG_MAP(CTipComboBox)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_CTLCOLORLISTBOX, OnCtlColorListBox)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

private:
    LRESULT OnPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnPrintClient(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnCtlColorListBox(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    // The part of the client area whose text a tip may show (without the arrow).
    RECT GetTipArea() const;

    CTipListBox m_list;
    Skin::CTrackingTip m_tip;
    HBITMAP m_hArrow = nullptr;
};
