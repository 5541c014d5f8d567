/*
 * Custom-draws one cell of a report list view. The prepaint stages ask for per-subitem
 * notifications, and only the subitem stage paints. It fills the cell with the selected or the
 * plain background, draws the row's small image in column 0, then draws the cell text it reads
 * back from the list. While no row is selected, every cell is left to default painting.
 */
#include "ListCellPaint.h"

#include <vector>

LRESULT PaintListCell(HWND hList, NMLVCUSTOMDRAW* pDraw)
{
    switch (pDraw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        break;
    default:
        return CDRF_DODEFAULT;
    }
    int nSelected = static_cast<int>(
        ::SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    int nCount = static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    // No selection, or a selected index at or past the item count, hands the cell back to default
    // painting.
    if (nSelected < 0 || nSelected >= nCount) {
        return CDRF_DODEFAULT;
    }
    int nItem = static_cast<int>(pDraw->nmcd.dwItemSpec);
    int nSub = pDraw->iSubItem;
    bool bSelected = nItem == nSelected;
    HDC hDC = pDraw->nmcd.hdc;
    RECT rc{};
    // LVM_GETSUBITEMRECT takes the subitem index in top and the kind of rectangle in left, and
    // overwrites both with the result.
    rc.top = nSub;
    rc.left = LVIR_BOUNDS;
    ::SendMessageW(hList, LVM_GETSUBITEMRECT, static_cast<WPARAM>(nItem),
                   reinterpret_cast<LPARAM>(&rc));
    HBRUSH hBrush = ::CreateSolidBrush(bSelected ? RGB(10, 36, 106) : RGB(255, 255, 255));
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);

    // For an owner-data list such as the meeting list, reading the text back is answered through
    // LVN_GETDISPINFOW; the text is capped by this 1024-character buffer.
    std::vector<wchar_t> text(1024, L'\0');
    LVITEMW item{};
    item.iSubItem = nSub;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    ::SendMessageW(hList, LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem),
                   reinterpret_cast<LPARAM>(&item));
    if (text[0] != L'\0') {
        RECT rcText = rc;
        if (nSub == 0) {
            HIMAGELIST hImages =
                reinterpret_cast<HIMAGELIST>(::SendMessageW(hList, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
            if (hImages != nullptr) {
                LVITEMW img{};
                img.mask = LVIF_IMAGE;
                img.iItem = nItem;
                ::SendMessageW(hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&img));
                ::ImageList_Draw(hImages, img.iImage, hDC, rc.left, rc.top,
                                 bSelected ? ILD_SELECTED : ILD_NORMAL);
            }
            // Column 0 text starts 18 pixels in to clear the image, other columns 6.
            rcText.left += 18;
        } else {
            rcText.left += 6;
        }
        int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
        COLORREF crOld = ::SetTextColor(hDC, bSelected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        ::DrawTextW(hDC, text.data(), -1, &rcText, DT_SINGLELINE | DT_VCENTER);
        ::SetTextColor(hDC, crOld);
        ::SetBkMode(hDC, nOldMode);
    }
    // The cell is fully painted here, so the list must not paint it again.
    return CDRF_SKIPDEFAULT;
}
