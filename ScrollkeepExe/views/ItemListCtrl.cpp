/*
 * A list view in which every row's item data points to a CListItem that the control owns: rows
 * come in through InsertRow and are freed by FreeAllRows, which also runs on WM_DESTROY.
 * Notifications reflected back from the parent are sorted by code; clicks are hit-tested at the
 * cursor and routed first to the row under it and then, for a left click, to the control's own
 * handler. A right click remembers the row index so the following menu command reaches that row's
 * OnCommand, or the control's when no row was hit. Custom draw paints every cell itself whenever
 * some row is selected.
 */
#include "ItemListCtrl.h"

#include <vector>

#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"

namespace {

// Reads a cell's text into a buffer of 256 characters that doubles until the text fits.
CStringW ReadCellText(HWND hList, int nItem, int nSubItem)
{
    std::vector<wchar_t> buf(256);
    for (;;) {
        LVITEMW item = {};
        item.iSubItem = nSubItem;
        item.pszText = buf.data();
        item.cchTextMax = static_cast<int>(buf.size());
        const int n = static_cast<int>(
            ::SendMessageW(hList, LVM_GETITEMTEXTW, nItem, reinterpret_cast<LPARAM>(&item)));
        // The message returns the characters copied; a count below size - 1 means the text fit.
        // E.g. a 300-character cell returns 255 with 256 slots, so the buffer grows to 512 and the
        // next read fits; at 65536 slots the text is returned as read.
        if (n < static_cast<int>(buf.size()) - 1 || buf.size() >= 65536)
            return CStringW(buf.data());
        buf.assign(buf.size() * 2, 0);
    }
}

void TrackMenu(UINT nMenuID, int nSubMenu, POINT pt, HWND hWndOwner,
               void (*pfnPrepare)(void*, HMENU), void* pContext)
{
    HMENU hMenu = ::LoadMenuW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(nMenuID));
    if (hMenu == nullptr)
        return;
    HMENU hPopup = ::GetSubMenu(hMenu, nSubMenu);
    if (hPopup != nullptr) {
        // The prepare callback runs before the menu is shown, so items can be enabled or checked
        // first; the menu is destroyed once ShowPopupMenu returns.
        pfnPrepare(pContext, hPopup);
        WinKit::UiSeam().ShowPopupMenu(hPopup, TPM_RIGHTBUTTON, pt.x, pt.y, hWndOwner);
    }
    ::DestroyMenu(hMenu);
}

}  // namespace

BOOL CListItem::SetText(const wchar_t* pszText, int nSubItem, int nIndex)
{
    if (m_pOwner == nullptr || !m_pOwner->IsWindow())
        return FALSE;
    // An index of -1 means the row looks itself up by its own pointer; a row not in the list, or a
    // list with no window, answers FALSE.
    if (nIndex == -1)
        nIndex = FindIndex();
    if (nIndex < 0)
        return FALSE;
    // A null text sets an empty cell, and text longer than kListCellTextMax is cut to that length.
    CStringW strText = pszText != nullptr ? pszText : L"";
    if (strText.GetLength() > kListCellTextMax)
        strText = strText.Left(kListCellTextMax);
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nIndex;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<wchar_t*>(strText.GetString());
    return m_pOwner->SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
}

int CListItem::FindIndex() const
{
    if (m_pOwner == nullptr || !m_pOwner->IsWindow())
        return -1;
    const int nCount = m_pOwner->GetItemCount();
    // A linear scan matching item data against this row's address: the cost grows with the row
    // count.
    for (int i = 0; i < nCount; ++i) {
        if (m_pOwner->GetItemData(i) == reinterpret_cast<LPARAM>(this))
            return i;
    }
    return -1;
}

void CListItem::ShowContextMenu(POINT ptScreen, HWND hWndOwner)
{
    if (m_nMenuID == 0)
        return;
    // The captureless lambda converts to the plain function pointer TrackMenu takes and lets a row
    // override PrepareMenu to adjust its menu.
    TrackMenu(
        m_nMenuID, m_nSubMenu, ptScreen, hWndOwner,
        [](void* p, HMENU h) { static_cast<CListItem*>(p)->PrepareMenu(h); }, this);
}

void CListItem::PrepareMenu(HMENU) {}
void CListItem::OnCommand(UINT) {}
void CListItem::OnClick(POINT) {}
void CListItem::OnRClick(POINT ptScreen, HWND hWndOwner)
{
    ShowContextMenu(ptScreen, hWndOwner);
}
void CListItem::OnDblClick(POINT) {}
void CListItem::OnRDblClick(POINT) {}

CItemListCtrl::CItemListCtrl() = default;

CItemListCtrl::~CItemListCtrl()
{
    if (m_wndHeader.IsWindow())
        m_wndHeader.UnsubclassWindow();
}

CListItem* CItemListCtrl::GetRow(int nItem) const
{
    // Out-of-range indexes and a list with no window give null, as does a row whose item data has
    // been cleared.
    if (!IsWindow() || nItem < 0 || nItem >= GetItemCount())
        return nullptr;
    return reinterpret_cast<CListItem*>(GetItemData(nItem));
}

int CItemListCtrl::InsertRow(int nItem, CListItem* pRow)
{
    if (pRow == nullptr)
        return -1;
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = nItem;
    item.pszText = const_cast<wchar_t*>(L"");
    item.lParam = reinterpret_cast<LPARAM>(pRow);
    const int n =
        IsWindow()
            ? static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)))
            : -1;
    // Ownership passes to the list in every case: when the insert fails or no window exists the
    // row is deleted at once, so the caller must not use pRow after -1.
    if (n < 0)
        delete pRow;
    return n;
}

void CItemListCtrl::FreeAllRows()
{
    if (!IsWindow())
        return;
    // Reset first so a menu command arriving later never resolves to a freed row.
    m_nRClickedRow = -1;
    const int nCount = GetItemCount();
    std::vector<CListItem*> rows;
    rows.reserve(nCount > 0 ? nCount : 0);
    for (int i = 0; i < nCount; ++i) {
        CListItem* pRow = reinterpret_cast<CListItem*>(GetItemData(i));
        if (pRow != nullptr)
            rows.push_back(pRow);
        // Item data is cleared before DeleteAllItems so nothing reading it during the deletion
        // finds a row pointer; the rows are deleted only afterwards.
        SetItemData(i, 0);
    }
    DeleteAllItems();
    for (CListItem* pRow : rows) delete pRow;
}

void CItemListCtrl::SkinHeader(UINT nBitmapID)
{
    HWND hHeader = GetHeader();
    // The header is subclassed at most once; a second call leaves the first bitmap in place.
    if (hHeader == nullptr || m_wndHeader.IsWindow())
        return;
    if (m_wndHeader.SubclassWindow(hHeader))
        m_wndHeader.SetBitmap(nBitmapID);
}

void CItemListCtrl::OnCommand(UINT) {}
void CItemListCtrl::OnClick(NMHDR*) {}
void CItemListCtrl::OnInitContextMenu(HMENU) {}
void CItemListCtrl::OnBeginLabelEdit(NMLVDISPINFOW*) {}
void CItemListCtrl::OnMouseMove(UINT, int, int) {}
void CItemListCtrl::OnLButtonDown(int, int) {}
void CItemListCtrl::OnLButtonUp(int, int) {}
void CItemListCtrl::OnEndLabelEdit(NMLVDISPINFOW*) {}
void CItemListCtrl::OnBeginDrag(NMLISTVIEW*) {}
void CItemListCtrl::OnItemChanged(NMLISTVIEW*) {}

DWORD CItemListCtrl::PaintSubItem(HWND hList, LPNMCUSTOMDRAW pNMCD)
{
    const int nSelected = static_cast<int>(
        ::SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    const int nCount = static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    // With no selected row the control draws itself; otherwise every cell is painted here,
    // highlighting only the first selected row.
    if (nSelected < 0 || nSelected >= nCount)
        return CDRF_DODEFAULT;
    auto* pLV = reinterpret_cast<LPNMLVCUSTOMDRAW>(pNMCD);
    const int nItem = static_cast<int>(pNMCD->dwItemSpec);
    const int nSubItem = pLV->iSubItem;
    RECT rc = {};
    // As LVM_GETSUBITEMRECT's input, top carries the subitem index and left the kind of rectangle
    // wanted.
    rc.top = nSubItem;
    rc.left = LVIR_BOUNDS;
    ::SendMessageW(hList, LVM_GETSUBITEMRECT, nItem, reinterpret_cast<LPARAM>(&rc));
    const bool bSelected = nItem == nSelected;
    HDC hDC = pNMCD->hdc;
    HBRUSH hBrush = ::CreateSolidBrush(bSelected ? kListSelectedFill : kListNormalFill);
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);
    const CStringW strText = ReadCellText(hList, nItem, nSubItem);
    if (!strText.IsEmpty()) {
        RECT rcText = rc;
        rcText.left += 6;
        const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
        const COLORREF clrOld = ::SetTextColor(hDC, bSelected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        ::DrawTextW(hDC, strText, strText.GetLength(), &rcText, DT_VCENTER);
        ::SetTextColor(hDC, clrOld);
        ::SetBkMode(hDC, nOldMode);
    }
    // Skipping the default stops the control drawing the cell over the fill and text painted
    // above.
    return CDRF_SKIPDEFAULT;
}

DWORD CItemListCtrl::OnPrePaint(int, LPNMCUSTOMDRAW)
{
    return CDRF_NOTIFYITEMDRAW;
}

DWORD CItemListCtrl::OnItemPrePaint(int, LPNMCUSTOMDRAW)
{
    // CDRF_NOTIFYITEMDRAW has the same value as CDRF_NOTIFYSUBITEMDRAW, so at the item stage this
    // asks for the subitem-stage notices that reach OnSubItemPrePaint.
    return CDRF_NOTIFYITEMDRAW;
}

DWORD CItemListCtrl::OnSubItemPrePaint(int, LPNMCUSTOMDRAW pNMCD)
{
    return PaintSubItem(m_hWnd, pNMCD);
}

int CItemListCtrl::HitTestCursor(POINT& ptScreen, UINT& uFlags) const
{
    ::GetCursorPos(&ptScreen);
    LVHITTESTINFO hit = {};
    hit.pt = ptScreen;
    ::ScreenToClient(m_hWnd, &hit.pt);
    const int n = static_cast<int>(
        ::SendMessageW(m_hWnd, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    uFlags = hit.flags;
    return n >= 0 ? hit.iItem : -1;
}

LRESULT CItemListCtrl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    FreeAllRows();
    // Left unhandled so the list's own WM_DESTROY processing still runs after the rows are freed.
    bHandled = FALSE;
    return 0;
}

LRESULT CItemListCtrl::OnMenuCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (HIWORD(wParam) != 0) {
        bHandled = FALSE;
        return 0;
    }
    const UINT nID = LOWORD(wParam);
    CListItem* pRow = m_nRClickedRow >= 0 ? GetRow(m_nRClickedRow) : nullptr;
    if (pRow != nullptr)
        pRow->OnCommand(nID);
    else
        OnCommand(nID);
    return 0;
}

LRESULT CItemListCtrl::OnMouseMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    if (uMsg == WM_MOUSEMOVE)
        OnMouseMove(static_cast<UINT>(wParam), x, y);
    else if (uMsg == WM_LBUTTONDOWN)
        OnLButtonDown(x, y);
    else
        OnLButtonUp(x, y);
    // Left unhandled so the list still gets the mouse message after the hooks have seen it.
    bHandled = FALSE;
    return 0;
}

LRESULT CItemListCtrl::OnReflectedNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    auto* pnmh = reinterpret_cast<NMHDR*>(lParam);
    if (pnmh == nullptr) {
        bHandled = FALSE;
        return 0;
    }
    POINT pt = {};
    UINT uFlags = 0;
    switch (pnmh->code) {
        case NM_CLICK: {
            const int n = HitTestCursor(pt, uFlags);
            if (n >= 0 && (uFlags & LVHT_NOWHERE) == 0) {
                if (CListItem* pRow = GetRow(n))
                    pRow->OnClick(pt);
            }
            // The control's click handler runs on every click, on a row or not, after the row's
            // own handler.
            OnClick(pnmh);
            break;
        }
        case NM_DBLCLK: {
            const int n = HitTestCursor(pt, uFlags);
            if (n >= 0 && (uFlags & LVHT_NOWHERE) == 0) {
                if (CListItem* pRow = GetRow(n))
                    pRow->OnDblClick(pt);
            }
            break;
        }
        case NM_RCLICK: {
            const int n = HitTestCursor(pt, uFlags);
            if (n >= 0 && (uFlags & LVHT_NOWHERE) == 0) {
                if (CListItem* pRow = GetRow(n)) {
                    // The index is remembered before the row's handler shows its menu, because
                    // OnMenuCommand uses it to route the chosen command.
                    m_nRClickedRow = n;
                    pRow->OnRClick(pt, m_hWnd);
                }
            } else {
                // A right click off the rows clears the remembered row and shows the control's own
                // menu, if it has one.
                m_nRClickedRow = -1;
                if (m_nMenuID != 0) {
                    TrackMenu(
                        static_cast<UINT>(m_nMenuID), m_nSubMenu, pt, m_hWnd,
                        [](void* p, HMENU h) {
                            static_cast<CItemListCtrl*>(p)->OnInitContextMenu(h);
                        },
                        this);
                }
            }
            break;
        }
        case NM_RDBLCLK: {
            const int n = HitTestCursor(pt, uFlags);
            if (n >= 0 && (uFlags & LVHT_NOWHERE) == 0) {
                if (CListItem* pRow = GetRow(n))
                    pRow->OnRDblClick(pt);
            }
            break;
        }
        case LVN_BEGINLABELEDITW:
            OnBeginLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(lParam));
            break;
        case LVN_ENDLABELEDITW:
            OnEndLabelEdit(reinterpret_cast<NMLVDISPINFOW*>(lParam));
            break;
        case LVN_BEGINDRAG:
            OnBeginDrag(reinterpret_cast<NMLISTVIEW*>(lParam));
            break;
        case LVN_ITEMCHANGED:
            OnItemChanged(reinterpret_cast<NMLISTVIEW*>(lParam));
            break;
        case NM_CUSTOMDRAW:
            return DispatchStage(static_cast<int>(wParam),
                                 reinterpret_cast<LPNMCUSTOMDRAW>(lParam));
        default:
            bHandled = FALSE;
            return 0;
    }
    return 0;
}
