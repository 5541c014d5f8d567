/*
 * Backs the day list of the by-date browsers as an owner-data list view. Day numbers come from a
 * day map, and KeysOf turns them into a newest-first vector. CDateListCtrl keeps that vector and
 * gives the list only its row count. Row text is made on LVN_GETDISPINFO from the stored day and a
 * resource format string. Selecting a row, either by the user or through SelectFirst, raises a
 * reflected LVN_ITEMCHANGED, and that posts the day to the parent. Binary search over the same
 * descending vector finds a day to remove.
 */
#include "DateListCtrl.h"

#include <algorithm>

#include "ItemListCtrl.h"
#include "ViewerMessages.h"

namespace {

// Resource ids for the date format, the column title and the header bitmap.
const UINT kDateFormatString = 37;
const UINT kDateColumnString = 25;
const UINT kHeaderBitmap = 117;

// Collects each key of a day map through pfnKey as an int; the values are read and discarded.
template <class K, class V, class F>
std::vector<int> KeysOf(const BX_HashMap<K, V>& map, F pfnKey)
{
    std::vector<int> days;
    days.reserve(map.GetCount() > 0 ? map.GetCount() : 0);
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        K key{};
        V value{};
        map.GetNextAssoc(pos, key, value);
        days.push_back(pfnKey(key));
    }
    // Sorted in descending order, so index 0 is the newest day.
    std::stable_sort(days.begin(), days.end(), [](int a, int b) { return a > b; });
    return days;
}

}  // namespace

std::vector<int> SortedDaysDesc(const CP2PDayMap& map)
{
    return KeysOf(map, [](const UINT& k) { return static_cast<int>(k); });
}

std::vector<int> SortedDaysDesc(const CGroupDayMap& map)
{
    return KeysOf(map, [](const BX_DateEx& k) { return k.m_nDays; });
}

// Binary search over a descending array: a smaller middle value means the target lies to the left.
// For {20,15,10} and 12: mid 1 holds 15, so low becomes 2; mid 2 holds 10, so high becomes 1, and
// the result is -1.
int FindDayDesc(const std::vector<int>& days, int nDay)
{
    int nLow = 0;
    int nHigh = static_cast<int>(days.size()) - 1;
    while (nLow <= nHigh) {
        const int nMid = nLow + (nHigh - nLow) / 2;
        if (days[nMid] == nDay)
            return nMid;
        if (days[nMid] < nDay)
            nHigh = nMid - 1;
        else
            nLow = nMid + 1;
    }
    return -1;
}

CDateListCtrl::CDateListCtrl()
{
    // The format is loaded once and receives year, month and day, in that order, for every row.
    m_strDateFormat.LoadString(kDateFormatString);
}

CDateListCtrl::~CDateListCtrl()
{
    // The header is unsubclassed only while its window still exists.
    if (m_wndHeader.IsWindow())
        m_wndHeader.UnsubclassWindow();
}

LRESULT CDateListCtrl::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The list view is created first so the column and header exist before they are touched.
    const LRESULT lResult = DefWindowProc(uMsg, wParam, lParam);
    CStringW strColumn;
    strColumn.LoadString(kDateColumnString);
    InsertColumn(0, strColumn, LVCFMT_CENTER, 100);
    HWND hHeader = GetHeader();
    if (hHeader != nullptr && m_wndHeader.SubclassWindow(hHeader)) {
        m_wndHeader.SetBitmap(kHeaderBitmap);
        // The header is disabled, so it takes no clicks.
        m_wndHeader.EnableWindow(FALSE);
    }
    return lResult;
}

void CDateListCtrl::SetDays(std::vector<int> days, bool bForce, bool bSelect)
{
    if (!IsWindow())
        return;
    // Rows that are already filled are kept unless bForce is set. Without a window nothing is
    // stored at all.
    if (GetItemCount() > 0 && !bForce)
        return;
    DeleteAllItems();
    m_days = std::move(days);
    // Owner data: only the count is given, and the text comes later through LVN_GETDISPINFO.
    SetItemCount(static_cast<int>(m_days.size()));
    if (bSelect)
        SelectFirst();
}

void CDateListCtrl::SelectFirst()
{
    if (m_days.empty())
        return;
    // Selecting row 0 raises LVN_ITEMCHANGED, which posts the newest day to the parent.
    if (SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED))
        EnsureVisible(0, FALSE);
}

void CDateListCtrl::FillFromMap(const CP2PDayMap& map, bool bForce)
{
    // The same test as in SetDays, made first so the map is not sorted when the result would be
    // discarded.
    if (IsWindow() && GetItemCount() > 0 && !bForce)
        return;
    SetDays(SortedDaysDesc(map), bForce, true);
}

void CDateListCtrl::FillFromMap(const CGroupDayMap& map, bool bForce)
{
    if (IsWindow() && GetItemCount() > 0 && !bForce)
        return;
    SetDays(SortedDaysDesc(map), bForce, true);
}

void CDateListCtrl::FillFromMapNoSelect(const CP2PDayMap& map, bool bForce)
{
    if (IsWindow() && GetItemCount() > 0 && !bForce)
        return;
    SetDays(SortedDaysDesc(map), bForce, false);
}

void CDateListCtrl::FillFromMapNoSelect(const CGroupDayMap& map, bool bForce)
{
    if (IsWindow() && GetItemCount() > 0 && !bForce)
        return;
    SetDays(SortedDaysDesc(map), bForce, false);
}

void CDateListCtrl::RemoveDay(const BX_DateEx& day)
{
    const int n = FindDayDesc(m_days, day.m_nDays);
    if (n < 0 || !IsWindow())
        return;
    // The erase keeps the vector in descending order, so FindDayDesc stays valid.
    m_days.erase(m_days.begin() + n);
    // The rows are rebuilt from the shortened vector. With no days left the list stays empty and
    // nothing is posted.
    DeleteAllItems();
    if (!m_days.empty()) {
        SetItemCount(static_cast<int>(m_days.size()));
        SelectFirst();
    }
}

void CDateListCtrl::OnSelectCurrent()
{
    if (!IsWindow())
        return;
    const int nSel = GetNextItem(-1, LVNI_SELECTED);
    if (nSel < 0) {
        SelectFirst();
        return;
    }
    // The index is checked against m_days before the day is read for posting.
    if (nSel < static_cast<int>(m_days.size()))
        ::PostMessageW(GetParent(), WM_SK_DAY_CHOSEN, static_cast<WPARAM>(m_days[nSel]), 0);
}

void CDateListCtrl::Clear()
{
    m_days.clear();
    if (IsWindow()) {
        DeleteAllItems();
        // Resets the owner-data count to match the emptied vector.
        SetItemCount(0);
    }
}

LRESULT CDateListCtrl::OnSelectCurrentMsg(UINT, WPARAM, LPARAM, BOOL&)
{
    OnSelectCurrent();
    return 0;
}

LRESULT CDateListCtrl::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    auto* pnmh = reinterpret_cast<NMHDR*>(lParam);
    switch (pnmh->code) {
        case LVN_GETDISPINFOW: {
            auto* pInfo = reinterpret_cast<NMLVDISPINFOW*>(lParam);
            const int nItem = pInfo->item.iItem;
            // Out-of-range rows and requests without a text buffer are answered with no text.
            if (nItem < 0 || nItem >= static_cast<int>(m_days.size()) ||
                (pInfo->item.mask & LVIF_TEXT) == 0 || pInfo->item.pszText == nullptr ||
                pInfo->item.cchTextMax <= 0)
                return 0;
            const int nDays = m_days[nItem];
            // A day number that BX_DateEx rejects is shown with a default-constructed date.
            const BX_DateEx date = BX_DateEx::IsValidDays(nDays) ? BX_DateEx(nDays) : BX_DateEx();
            CStringW strText;
            strText.Format(m_strDateFormat, date.GetYear(), date.GetMonth(), date.GetDay());
            ::lstrcpynW(pInfo->item.pszText, strText, pInfo->item.cchTextMax);
            return 0;
        }
        case LVN_ITEMCHANGED: {
            auto* pInfo = reinterpret_cast<NMLISTVIEW*>(lParam);
            // Only a change that adds the selection posts a day; deselections and other state
            // changes are ignored.
            if ((pInfo->uNewState & LVIS_SELECTED) != 0 && pInfo->iItem >= 0 &&
                pInfo->iItem < static_cast<int>(m_days.size())) {
                ::PostMessageW(GetParent(), WM_SK_DAY_CHOSEN,
                               static_cast<WPARAM>(m_days[pInfo->iItem]), 0);
            }
            return 0;
        }
        case NM_RCLICK:
            // Right clicks are consumed, so the list shows no menu.
            return 0;
        case NM_CUSTOMDRAW: {
            auto* pcd = reinterpret_cast<LPNMCUSTOMDRAW>(lParam);
            switch (pcd->dwDrawStage) {
                case CDDS_PREPAINT:
                case CDDS_ITEMPREPAINT:
                    // Asking for item notifications at both stages is what makes the subitem stage
                    // arrive.
                    return CDRF_NOTIFYITEMDRAW;
                case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
                    return CItemListCtrl::PaintSubItem(m_hWnd, pcd);
                default:
                    return CDRF_DODEFAULT;
            }
        }
        default:
            // Other notifications are marked unhandled, so they reach the default reflection
            // handler.
            bHandled = FALSE;
            return 0;
    }
}
