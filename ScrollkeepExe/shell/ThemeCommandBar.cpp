/*
 * Draws each owner-drawn menu item of the command bar in the five colours set by the constructor.
 * A separator becomes an etched line across the menu fill. Any other item gets the plain fill, or
 * the selection fill framed in black when selected, then a check mark or bullet in an image column
 * one button wide, then its text. DrawItem finds the item through FindMenuItemData and draws
 * nothing when that fails. The DC's text colour, background colour and background mode are put
 * back after each change.
 */
#include "ThemeCommandBar.h"

#include "WinKit/Gdi.h"

// The colours are public fields, so the owner can change them after construction; each is a
// COLORREF read as 0x00BBGGRR.
CThemeCommandBar::CThemeCommandBar()
    : m_clrMenuBackground(0xF8E7DE),
      m_clrSelectedFill(0xE59C76),
      m_clrText(0x000000),
      m_clrSelectedText(0xFFFFFF),
      m_clrDisabledText(0x5A5A5A)
{
}

void CThemeCommandBar::DrawItem(LPDRAWITEMSTRUCT pDis)
{
    MenuItemData* pData = FindMenuItemData(pDis->itemData);
    if (pData == nullptr)
        return;
    HDC hDC = pDis->hDC;
    RECT rc = pDis->rcItem;

    WinKit::CBrush brBackground;
    // Made before the separator test because both a separator and an unselected item are filled
    // with it.
    brBackground.CreateSolidBrush(m_clrMenuBackground);
    if (pData->fType & MFT_SEPARATOR) {
        ::FillRect(hDC, &rc, brBackground);
        RECT rcLine = rc;
        // Moves the top to just above the middle, so the etched top edge splits the item; an item
        // from 0 to 9 gets its line at 3 (9 / 2 - 1).
        rcLine.top += (rc.bottom - rc.top) / 2 - 1;
        ::DrawEdge(hDC, &rcLine, EDGE_ETCHED, BF_TOP);
        return;
    }

    const bool bSelected = (pDis->itemState & ODS_SELECTED) != 0;
    // Grayed and disabled both count; for the text and the check mark the disabled colour wins
    // over the selected one.
    const bool bDisabled = (pDis->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    const bool bChecked = (pDis->itemState & ODS_CHECKED) != 0;
    if (bSelected) {
        WinKit::CBrush brFill;
        brFill.CreateSolidBrush(m_clrSelectedFill);
        ::FillRect(hDC, &rc, brFill);
        ::FrameRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    } else {
        ::FillRect(hDC, &rc, brBackground);
    }

    // The image column: one button wide and high, centred vertically. The menus of this program
    // carry no item images, so the column shows check marks only.
    RECT rcImage = {rc.left, rc.top + (rc.bottom - rc.top - m_szButton.cy) / 2,
                    rc.left + m_szButton.cx, 0};
    // With an item 22 high and a button 16 high, the column runs from rc.top + 3 to rc.top + 19.
    rcImage.bottom = rcImage.top + m_szButton.cy;
    if (bChecked) {
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_CHECKMARKS;
        HBITMAP hChecked = nullptr;
        // An item with its own checked bitmap is drawn with it; if it has none, or
        // GetMenuItemInfoW or GetObjectW fails, the system check mark is drawn instead.
        if (::GetMenuItemInfoW(pData->hMenu, pDis->itemID, FALSE, &mii)) {
            hChecked = mii.hbmpChecked;
        }
        BITMAP bm = {};
        if (hChecked != nullptr && ::GetObjectW(hChecked, sizeof(bm), &bm) != 0) {
            WinKit::CDC dcMem;
            if (dcMem.CreateCompatibleDC(hDC) != nullptr) {
                // SRCAND keeps the fill where the bitmap is white and darkens it where the bitmap
                // is dark, centred in the image column.
                WinKit::CSelectObject select(dcMem, hChecked);
                ::BitBlt(hDC, rcImage.left + (m_szButton.cx - bm.bmWidth) / 2,
                         rcImage.top + (m_szButton.cy - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
                         dcMem, 0, 0, SRCAND);
            }
        } else {
            const int cx = ::GetSystemMetrics(SM_CXMENUCHECK);
            const int cy = ::GetSystemMetrics(SM_CYMENUCHECK);
            RECT rcCheck = {rcImage.left + (m_szButton.cx - cx) / 2,
                            rcImage.top + (m_szButton.cy - cy) / 2, 0, 0};
            rcCheck.right = rcCheck.left + cx;
            rcCheck.bottom = rcCheck.top + cy;
            // The check mark is drawn into a mask so that it takes the text colour on any fill.
            WinKit::CDC dcMem;
            // A 1-bit mask; if it or the memory DC cannot be made, no mark is drawn at all.
            WinKit::CBitmap bmpMask(::CreateBitmap(cx, cy, 1, 1, nullptr));
            if (dcMem.CreateCompatibleDC(hDC) != nullptr && !bmpMask.IsNull()) {
                WinKit::CSelectObject selectMask(dcMem, bmpMask);
                RECT rcMask = {0, 0, cx, cy};
                ::DrawFrameControl(
                    dcMem, &rcMask, DFC_MENU,
                    (pData->fType & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK);
                const COLORREF clrMark = bDisabled   ? m_clrDisabledText
                                         : bSelected ? m_clrSelectedText
                                                     : m_clrText;
                WinKit::CBrush brMark;
                brMark.CreateSolidBrush(clrMark);
                WinKit::CSelectObject selectBrush(hDC, brMark);
                // When a monochrome source is blitted to a colour DC, its 0 bits take the text
                // colour and its 1 bits the background colour; black and white keep the mask as
                // drawn.
                const COLORREF clrOldBk = ::SetBkColor(hDC, RGB(255, 255, 255));
                const COLORREF clrOldText = ::SetTextColor(hDC, RGB(0, 0, 0));
                // Where the mask is black, paint the brush; leave the rest.
                ::BitBlt(hDC, rcCheck.left, rcCheck.top, cx, cy, dcMem, 0, 0, 0x00B8074A);
                ::SetBkColor(hDC, clrOldBk);
                ::SetTextColor(hDC, clrOldText);
            }
        }
    }

    RECT rcText = rc;
    // The text starts 3 pixels right of the image column and stops one button width short of the
    // right edge.
    rcText.left += m_szButton.cx + 3;
    rcText.right -= m_szButton.cx;
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    const COLORREF clrOld = ::SetTextColor(hDC, bDisabled   ? m_clrDisabledText
                                                : bSelected ? m_clrSelectedText
                                                            : m_clrText);
    WinKit::CSelectObject selectFont(hDC, GetMenuFont());
    // Without DT_NOPREFIX "&" still marks the access key; DT_HIDEPREFIX hides its underline only
    // when the item asks for no keyboard cues.
    const UINT uFormat =
        DT_SINGLELINE | DT_VCENTER | ((pDis->itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0);
    // Only the first tab splits: "Open\tCtrl+O" draws "Open" left-aligned and "Ctrl+O"
    // right-aligned in the same rectangle.
    const int nTab = pData->strText.Find(L'\t');
    if (nTab < 0) {
        ::DrawTextW(hDC, pData->strText, pData->strText.GetLength(), &rcText, uFormat | DT_LEFT);
    } else {
        const CStringW strLeft = pData->strText.Left(nTab);
        const CStringW strRight = pData->strText.Mid(nTab + 1);
        ::DrawTextW(hDC, strLeft, strLeft.GetLength(), &rcText, uFormat | DT_LEFT);
        ::DrawTextW(hDC, strRight, strRight.GetLength(), &rcText, uFormat | DT_RIGHT);
    }
    ::SetTextColor(hDC, clrOld);
    ::SetBkMode(hDC, nOldMode);
}
