/*
 * Wraps common-control messages for combo boxes, list boxes, list views and tree views in typed
 * calls that fill the Win32 item structs and send them to the control. Setters point the struct at
 * caller memory and return the control's success flag. Text getters size a CStringW buffer, let
 * the control write into it, then fix the string's length from the reply. Item data is the
 * per-item LPARAM, and it reads back as 0 when the lookup fails.
 */
#include "WinKit/Controls.h"

namespace WinKit {

CStringW CComboBox::GetLBText(int nIndex) const
{
    CStringW s;
    // The buffer needs room for the length plus the terminating NUL. An empty item or an error
    // length (zero or below) yields an empty string without sending CB_GETLBTEXT.
    int n = GetLBTextLen(nIndex);
    if (n <= 0)
        return s;
    wchar_t* p = s.GetBuffer(n + 1);
    LRESULT got = SendMessage(CB_GETLBTEXT, nIndex, reinterpret_cast<LPARAM>(p));
    // CB_GETLBTEXT returns CB_ERR (-1) on a bad index, so any reply that is not positive becomes a
    // zero-length string.
    s.ReleaseBuffer(got > 0 ? static_cast<int>(got) : 0);
    return s;
}

CStringW CListBox::GetText(int nIndex) const
{
    CStringW s;
    int n = GetTextLen(nIndex);
    if (n <= 0)
        return s;
    wchar_t* p = s.GetBuffer(n + 1);
    LRESULT got = SendMessage(LB_GETTEXT, nIndex, reinterpret_cast<LPARAM>(p));
    s.ReleaseBuffer(got > 0 ? static_cast<int>(got) : 0);
    return s;
}

int CListViewCtrl::InsertColumn(int nCol, LPCWSTR pszText, int nFormat, int nWidth)
{
    LVCOLUMNW col = {};
    col.mask = LVCF_TEXT | LVCF_FMT;
    col.fmt = nFormat;
    col.pszText = const_cast<LPWSTR>(pszText);
    // A negative width leaves LVCF_WIDTH unset, so the control keeps its own column width.
    if (nWidth >= 0) {
        col.mask |= LVCF_WIDTH;
        col.cx = nWidth;
    }
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMNW, nCol, reinterpret_cast<LPARAM>(&col)));
}

int CListViewCtrl::InsertItem(int nItem, LPCWSTR pszText, LPARAM lParam)
{
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = nItem;
    // A null text is sent as an empty string, so the item still gets LVIF_TEXT.
    item.pszText = const_cast<LPWSTR>(pszText != nullptr ? pszText : L"");
    item.lParam = lParam;
    return InsertItem(&item);
}

BOOL CListViewCtrl::SetItemText(int nItem, int nSubItem, LPCWSTR pszText)
{
    LVITEMW item = {};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPWSTR>(pszText);
    return SendMessage(LVM_SETITEMTEXTW, nItem, reinterpret_cast<LPARAM>(&item)) != 0;
}

CStringW CListViewCtrl::GetItemText(int nItem, int nSubItem) const
{
    // The list answers with the length copied; a buffer that comes back full may have cut the
    // text, so it doubles until there is room to spare.
    CStringW s;
    for (int nCap = 256;; nCap *= 2) {
        LVITEMW item = {};
        item.iSubItem = nSubItem;
        item.cchTextMax = nCap;
        item.pszText = s.GetBuffer(nCap);
        int n =
            static_cast<int>(SendMessage(LVM_GETITEMTEXTW, nItem, reinterpret_cast<LPARAM>(&item)));
        // A reply of nCap - 1 means the buffer filled. For example, with 300 characters a 256
        // buffer returns 255, and the retry at 512 returns 300 and stops. The 1 << 20 ceiling ends
        // the doubling and keeps whatever was copied.
        if (n < nCap - 1 || nCap >= (1 << 20)) {
            s.ReleaseBuffer(n > 0 ? n : 0);
            return s;
        }
        // The partial text is dropped before GetBuffer grows to the larger size.
        s.ReleaseBuffer(0);
    }
}

LPARAM CListViewCtrl::GetItemData(int nItem) const
{
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    return GetItem(&item) ? item.lParam : 0;
}

BOOL CListViewCtrl::SetItemData(int nItem, LPARAM lParam)
{
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = lParam;
    return SetItem(&item);
}

BOOL CListViewCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMW item = {};
    item.state = nState;
    item.stateMask = nMask;
    return SendMessage(LVM_SETITEMSTATE, nItem, reinterpret_cast<LPARAM>(&item)) != 0;
}

BOOL CListViewCtrl::GetItemRect(int nItem, RECT* pRect, UINT nCode) const
{
    // LVM_GETITEMRECT reads the LVIR_* code from left on input and overwrites the whole rectangle
    // on return.
    pRect->left = static_cast<LONG>(nCode);
    return SendMessage(LVM_GETITEMRECT, nItem, reinterpret_cast<LPARAM>(pRect)) != 0;
}

BOOL CListViewCtrl::GetSubItemRect(int nItem, int nSubItem, int nFlag, RECT* pRect) const
{
    // LVM_GETSUBITEMRECT takes the subitem index in top and the LVIR_* flag in left.
    pRect->top = nSubItem;
    pRect->left = nFlag;
    return SendMessage(LVM_GETSUBITEMRECT, nItem, reinterpret_cast<LPARAM>(pRect)) != 0;
}

HTREEITEM CTreeViewCtrl::InsertItem(LPCWSTR pszText, int nImage, int nSelectedImage,
                                    HTREEITEM hParent, HTREEITEM hInsertAfter, LPARAM lParam)
{
    TVINSERTSTRUCTW tvis = {};
    tvis.hParent = hParent;
    tvis.hInsertAfter = hInsertAfter;
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    tvis.item.pszText = const_cast<LPWSTR>(pszText != nullptr ? pszText : L"");
    tvis.item.iImage = nImage;
    tvis.item.iSelectedImage = nSelectedImage;
    tvis.item.lParam = lParam;
    return InsertItem(&tvis);
}

CStringW CTreeViewCtrl::GetItemText(HTREEITEM hItem) const
{
    CStringW s;
    for (int nCap = 256;; nCap *= 2) {
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.cchTextMax = nCap;
        item.pszText = s.GetBuffer(nCap);
        if (!GetItem(&item)) {
            s.ReleaseBuffer(0);
            return s;
        }
        // TVM_GETITEM reports no length, so ReleaseBuffer measures up to the NUL. A length of nCap
        // - 1 counts as possibly cut and doubles the buffer.
        s.ReleaseBuffer();
        if (s.GetLength() < nCap - 1 || nCap >= (1 << 20))
            return s;
    }
}

BOOL CTreeViewCtrl::SetItemText(HTREEITEM hItem, LPCWSTR pszText)
{
    TVITEMW item = {};
    item.mask = TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = const_cast<LPWSTR>(pszText);
    return SetItem(&item);
}

LPARAM CTreeViewCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEMW item = {};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    return GetItem(&item) ? item.lParam : 0;
}

BOOL CTreeViewCtrl::SetItemData(HTREEITEM hItem, LPARAM lParam)
{
    TVITEMW item = {};
    item.mask = TVIF_PARAM;
    item.hItem = hItem;
    item.lParam = lParam;
    return SetItem(&item);
}

}  // namespace WinKit
