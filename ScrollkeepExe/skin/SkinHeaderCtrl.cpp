/*
 * Paints the skinned list header: SetBitmap loads and measures the background bitmap, and
 * DrawItems draws each item's stretched bitmap, 3D frame and text, then fills the gap right of the
 * last item, taking every rectangle from the SkinControlsLogic helpers. WM_PAINT draws into a
 * memory DC built over the clip box, WM_PRINTCLIENT draws straight onto the DC it is given, and
 * WM_ERASEBKGND is swallowed. HDM_LAYOUT widens the offered rectangle before the default layout
 * runs.
 */
#include "SkinHeaderCtrl.h"

#include "SkinControlsLogic.h"
#include "WinKit/Gdi.h"
#include "WinKit/Module.h"

// The frame colours are read from the system once, when the object is built.
CSkinHeaderCtrl::CSkinHeaderCtrl()
    : m_clrLight(::GetSysColor(COLOR_BTNHIGHLIGHT)), m_clrDark(::GetSysColor(COLOR_BTNSHADOW))
{
}

CSkinHeaderCtrl::~CSkinHeaderCtrl()
{
    if (m_hBitmap != nullptr)
        ::DeleteObject(m_hBitmap);
}

BOOL CSkinHeaderCtrl::SetBitmap(UINT nID)
{
    if (m_hBitmap != nullptr) {
        ::DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
    }
    // The size is cleared first so a bitmap whose GetObjectW fails keeps a 0 by 0 size.
    m_szBitmap.cx = m_szBitmap.cy = 0;
    // Width and height 0 load the bitmap at its own size.
    m_hBitmap = static_cast<HBITMAP>(::LoadImageW(WinKit::AppModule().GetResourceInstance(),
                                                  MAKEINTRESOURCEW(nID), IMAGE_BITMAP, 0, 0,
                                                  LR_DEFAULTCOLOR));
    if (m_hBitmap == nullptr)
        return FALSE;
    BITMAP bm = {};
    if (::GetObjectW(m_hBitmap, sizeof(bm), &bm) != 0) {
        m_szBitmap.cx = bm.bmWidth;
        m_szBitmap.cy = bm.bmHeight;
    }
    // No erase is asked for, since the erase message is swallowed anyway.
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
    return TRUE;
}

void CSkinHeaderCtrl::StretchBackground(HDC hDC, HDC hDCBitmap, int x, int y, int cx, int cy)
{
    // No bitmap DC means no bitmap was loaded; items too narrow or too short for a positive target
    // are skipped.
    if (hDCBitmap == nullptr || cx <= 0 || cy <= 0)
        return;
    ::StretchBlt(hDC, x, y, cx, cy, hDCBitmap, 0, 0, m_szBitmap.cx, m_szBitmap.cy, SRCCOPY);
}

void CSkinHeaderCtrl::DrawItems(HDC hDC)
{
    WinKit::CDCHandle dc(hDC);
    RECT rcClient;
    GetClientRect(&rcClient);
    // The client is filled with the light colour first, so without a bitmap the items still get a
    // background.
    dc.FillSolidRect(&rcClient, m_clrLight);
    // HALFTONE stretching needs the brush origin set afterwards, so both are set here and both are
    // restored at the end.
    int nOldStretch = ::SetStretchBltMode(hDC, HALFTONE);
    POINT ptOldOrg;
    ::SetBrushOrgEx(hDC, 0, 0, &ptOldOrg);

    // One bitmap DC serves every item of this paint and is deleted at the end.
    HDC hDCBitmap = nullptr;
    HGDIOBJ hOldBitmap = nullptr;
    if (m_hBitmap != nullptr) {
        hDCBitmap = ::CreateCompatibleDC(hDC);
        if (hDCBitmap != nullptr)
            hOldBitmap = ::SelectObject(hDCBitmap, m_hBitmap);
    }
    HGDIOBJ hOldFont = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    COLORREF clrOldText = ::SetTextColor(hDC, m_clrText);

    // x sums the item widths; the tail is painted from there.
    int x = 0;
    const int nCount = GetItemCount();
    for (int i = 0; i < nCount; ++i) {
        RECT rcItem = {};
        GetItemRect(i, &rcItem);
        Skin::BlitTarget bg = Skin::HeaderItemBackground(rcItem);
        StretchBackground(hDC, hDCBitmap, bg.x, bg.y, bg.cx, bg.cy);
        dc.Draw3dRect(&rcItem, m_clrLight, m_clrDark);

        wchar_t szText[255] = {};
        HDITEMW hdi = {};
        hdi.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
        hdi.pszText = szText;
        hdi.cchTextMax = 255;
        // A failed read ends the loop, so x covers only the items read and the tail starts after
        // them.
        if (!GetItem(i, &hdi))
            break;
        RECT rcText = Skin::HeaderItemTextRect(rcItem);
        // Only HDF_CENTER is honoured; any other format draws left-aligned.
        UINT uFormat = DT_SINGLELINE | DT_VCENTER | ((hdi.fmt & HDF_CENTER) ? DT_CENTER : DT_LEFT);
        ::DrawTextW(hDC, szText, -1, &rcText, uFormat);
        x += hdi.cxy;
    }

    Skin::BlitTarget bg;
    RECT rcFrame;
    if (Skin::HeaderTail(rcClient, x, &bg, &rcFrame)) {
        StretchBackground(hDC, hDCBitmap, bg.x, bg.y, bg.cx, bg.cy);
        dc.Draw3dRect(&rcFrame, m_clrLight, m_clrDark);
    }

    ::SetTextColor(hDC, clrOldText);
    ::SetBkMode(hDC, nOldMode);
    ::SelectObject(hDC, hOldFont);
    // The old bitmap is selected back before the DC is deleted, so m_hBitmap is never left
    // selected into a deleted DC.
    if (hDCBitmap != nullptr) {
        ::SelectObject(hDCBitmap, hOldBitmap);
        ::DeleteDC(hDCBitmap);
    }
    ::SetBrushOrgEx(hDC, ptOldOrg.x, ptOldOrg.y, nullptr);
    ::SetStretchBltMode(hDC, nOldStretch);
}

LRESULT CSkinHeaderCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    WinKit::CPaintDC dc(m_hWnd);
    RECT rcClip;
    // An ERROR or empty clip box means nothing needs painting.
    if (dc.GetClipBox(&rcClip) == ERROR || ::IsRectEmpty(&rcClip))
        return 0;
    WinKit::CMemoryDC mem(dc, rcClip);
    DrawItems(mem);
    return 0;
}

LRESULT CSkinHeaderCtrl::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // For WM_PRINTCLIENT, wParam carries the DC to draw on.
    DrawItems(reinterpret_cast<HDC>(wParam));
    return 0;
}

LRESULT CSkinHeaderCtrl::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // A nonzero return reports the background as erased, so it is never cleared before the bitmap
    // is drawn.
    return 1;
}

LRESULT CSkinHeaderCtrl::OnLayout(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The header reaches a little further right than the list offers, over the list's edge.
    auto* pLayout = reinterpret_cast<HDLAYOUT*>(lParam);
    if (pLayout != nullptr && pLayout->prc != nullptr) {
        // Four border widths are added on the right before DefWindowProc computes the header's
        // position and size from the rectangle.
        pLayout->prc->right += 4 * ::GetSystemMetrics(SM_CXBORDER);
    }
    return DefWindowProc(uMsg, wParam, lParam);
}
