// CSkinHeaderCtrl: the header of a list view, painted with a background bitmap stretched over
// each item and framed in the 3D colours, the item texts in the default GUI font.
//
// A list attaches it by sub-classing the window LVM_GETHEADER returns, then calls SetBitmap
// (every list of the viewer uses bitmap 117). Painting is off-screen over the clip box only and
// the background is never erased, so the header does not flicker. Without a bitmap the items
// are framed on the light colour alone. The bitmap is owned.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "WinKit/Controls.h"
#include "WinKit/WindowImpl.h"

class CSkinHeaderCtrl : public WinKit::CWindowImpl<CSkinHeaderCtrl, WinKit::CHeaderCtrl> {
public:
    CSkinHeaderCtrl();
    ~CSkinHeaderCtrl() override;

    // Loads bitmap nID of the resource library (the previous one is deleted). FALSE when it
    // cannot be loaded.
    BOOL SetBitmap(UINT nID);
    HBITMAP GetBitmap() const noexcept { return m_hBitmap; }
    SIZE GetBitmapSize() const noexcept { return m_szBitmap; }

    // Paints every item and the part right of the last one on hDC (client coordinates).
    void DrawItems(HDC hDC);

    BEGIN_MSG_MAP(CSkinHeaderCtrl)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(HDM_LAYOUT, OnLayout)
    END_MSG_MAP()

private:
    LRESULT OnPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnPrintClient(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnLayout(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    void StretchBackground(HDC hDC, HDC hDCBitmap, int x, int y, int cx, int cy);

    HBITMAP m_hBitmap = nullptr;
    SIZE m_szBitmap = {0, 0};
    COLORREF m_clrText = RGB(0, 0, 0);
    COLORREF m_clrLight;
    COLORREF m_clrDark;
};
