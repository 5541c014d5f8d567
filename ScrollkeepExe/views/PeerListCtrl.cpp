/*
 * Builds and drives the list of peers for one day. FillForDay reads the day's peer IDs from the
 * store and makes one row per peer with its alias, its ID and the time of its last message that
 * day. It then reorders the rows newest first and selects the top one. Choosing a row sends that
 * row's day and a pointer to its m_id to the pane three levels up. A double click goes through
 * OpenSelected to the main window instead.
 */
#include "PeerListCtrl.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "ScrollkeepData.h"
#include "ViewerMessages.h"
#include "WinKit/Strings.h"

namespace {

const UINT kNameColumnString = 26;
const UINT kHeaderBitmap = 117;

// Sort callback for LVM_SORTITEMS. It looks up the two items' lParams in the rank map that
// FillForDay keys by row pointer and compares their ranks. An item missing from the map ranks 0
// and so sorts first.
int CALLBACK CompareByRank(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    const auto* pRanks = reinterpret_cast<const std::unordered_map<LPARAM, size_t>*>(lParamSort);
    const auto a = pRanks->find(lParam1);
    const auto b = pRanks->find(lParam2);
    const size_t ra = a != pRanks->end() ? a->second : 0;
    const size_t rb = b != pRanks->end() ? b->second : 0;
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

}  // namespace

int ComparePeerRows(const BX_DateEx& dateA, const BX_TimeEx& timeA, const BX_DateEx& dateB,
                    const BX_TimeEx& timeB)
{
    // The later day sorts first, and the time only decides within the same day. For example, a row
    // of day 10 comes before a row of day 9 whatever their times.
    if (dateA.m_nDays != dateB.m_nDays)
        return dateA.m_nDays > dateB.m_nDays ? -1 : 1;
    if (timeA.m_nTime != timeB.m_nTime)
        return timeA.m_nTime > timeB.m_nTime ? -1 : 1;
    return 0;
}

void CPeerListItem::OnDblClick(POINT)
{
    if (m_pOwner != nullptr)
        static_cast<CPeerListCtrl*>(m_pOwner)->OpenSelected();
}

void CPeerListCtrl::InitColumns()
{
    SetExtendedListViewStyle(LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT |
                             LVS_EX_GRIDLINES);
    CStringW strName;
    strName.LoadString(kNameColumnString);
    InsertColumn(0, strName, LVCFMT_CENTER, 240);
    InsertColumn(1, L"ID", LVCFMT_LEFT, 100);
    SkinHeader(kHeaderBitmap);
}

bool CPeerListCtrl::FillForDay(int nDay)
{
    FreeAllRows();
    if (m_pData == nullptr || !IsWindow())
        return true;
    // A day with no entry leaves the list empty and still answers true.
    CUserIDArray* const* ppIds = m_pData->m_mapP2PDays.PLookup(static_cast<UINT>(nDay));
    if (ppIds == nullptr || *ppIds == nullptr)
        return true;
    const CUserIDArray& ids = **ppIds;
    std::vector<CPeerListItem*> rows;
    for (int i = 0; i < ids.GetSize(); ++i) {
        auto* pRow = new CPeerListItem(this);
        // If the insert fails, this peer is skipped and gets no row in the list or in the sort.
        if (InsertRow(0, pRow) < 0)
            continue;
        pRow->m_id = ids[i];
        pRow->SetText(m_pData->GetAlias(ids[i]), 0);
        BX_DateTimeEx last;
        m_pData->GetP2PLastTimeOfDay(last, BX_DateEx(nDay), ids[i]);
        pRow->m_date = last;
        pRow->m_time = last.m_Time;
        pRow->SetText(ids[i].FormatW(), 1);
        rows.push_back(pRow);
    }
    // Rows were inserted at the top: the list order is the reverse of the index order. The sort
    // keeps that order among equal keys.
    std::vector<CPeerListItem*> order(rows.rbegin(), rows.rend());
    // Rows inserted in the order A, B, C show as C, B, A, so order starts as C, B, A. If B and C
    // have the same date and time, the stable sort keeps C above B.
    std::stable_sort(order.begin(), order.end(),
                     [](const CPeerListItem* a, const CPeerListItem* b) {
                         return ComparePeerRows(a->m_date, a->m_time, b->m_date, b->m_time) < 0;
                     });
    std::unordered_map<LPARAM, size_t> ranks;
    for (size_t r = 0; r < order.size(); ++r) ranks[reinterpret_cast<LPARAM>(order[r])] = r;
    // The rank map travels as the sort parameter. SendMessage returns only after the control has
    // sorted, so a local map is enough.
    SendMessage(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&ranks),
                reinterpret_cast<LPARAM>(&CompareByRank));
    // Row 0 is scrolled into view only when it could be selected.
    if (SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED))
        EnsureVisible(0, FALSE);
    return true;
}

bool CPeerListCtrl::SendRow(int nRow)
{
    auto* pRow = static_cast<CPeerListItem*>(GetRow(nRow));
    if (pRow == nullptr)
        return false;
    // The pane is the parent's parent's parent. If any of these ancestors is missing, nothing is
    // sent and the answer is false.
    HWND hPane = GetParent();
    for (int i = 0; i < 2 && hPane != nullptr; ++i) hPane = ::GetParent(hPane);
    if (hPane == nullptr)
        return false;
    ::SendMessageW(hPane, WM_SK_SHOW_CONVERSATION, static_cast<WPARAM>(pRow->m_date.m_nDays),
                   reinterpret_cast<LPARAM>(&pRow->m_id));
    return true;
}

void CPeerListCtrl::NotifySelection()
{
    NotifySelectionIfAny();
}

bool CPeerListCtrl::NotifySelectionIfAny()
{
    if (!IsWindow() || !IsWindowVisible())
        return false;
    const int nSel = GetFirstSelected();
    if (nSel < 0)
        return false;
    return SendRow(nSel);
}

void CPeerListCtrl::OpenSelected()
{
    auto* pRow = static_cast<CPeerListItem*>(GetRow(GetFirstSelected()));
    // Nothing is sent when no row is selected or there is no main window.
    if (pRow == nullptr || g_hMainWnd == nullptr)
        return;
    ::SendMessageW(g_hMainWnd, WM_SK_OPEN_PERSON_DAY, static_cast<WPARAM>(pRow->m_date.m_nDays),
                   reinterpret_cast<LPARAM>(&pRow->m_id));
}

void CPeerListCtrl::OnItemChanged(NMLISTVIEW* pInfo)
{
    // Only changes that set the selected state are acted on, so deselection and focus-only changes
    // send nothing.
    if (pInfo == nullptr || (pInfo->uNewState & LVIS_SELECTED) == 0)
        return;
    const int nSel = GetFirstSelected();
    if (nSel >= 0 && IsWindowVisible())
        SendRow(nSel);
}
