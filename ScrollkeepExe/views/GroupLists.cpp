// The group pane's top lists.
#include "GroupLists.h"

#include <cstdlib>

#include "ConvPaneParts.h"
#include "ListCellPaint.h"
#include "ScrollkeepData.h"
#include "ViewTexts.h"
#include "ViewerMessages.h"
#include "ViewerResources.h"
#include "WinKit/UiSeam.h"

// ---- CGroupListItem / CGroupListCtrl ---------------------------------------------------------

CGroupListItem::CGroupListItem(CGroupListCtrl* pOwner) : CListItem(pOwner) {}

// Opens whichever row is selected in the owning list, not necessarily this item; an item with no
// owner ignores the double-click.
void CGroupListItem::OnDblClick(POINT)
{
    if (m_pOwner != nullptr) {
        static_cast<CGroupListCtrl*>(m_pOwner)->OpenSelected();
    }
}

void CGroupListCtrl::Init()
{
    const ListColumn columns[] = {{IDS_SK_COLUMN_GROUP_NAME, LVCFMT_CENTER, 240},
                                  {IDS_SK_COLUMN_GROUP_NUMBER, LVCFMT_LEFT, 100}};
    // The group list has two columns: the group's name, centred and 240 pixels wide, and its
    // number, left-aligned and 100 pixels wide.
    SetUpPaneList(m_hWnd, columns, 2, nullptr, false, nullptr, 0);
    SkinHeader(IDB_SK_HEADER);
}

// Latest last message first; rows with equal keys keep their order.
static int CALLBACK CompareGroupListItems(LPARAM a, LPARAM b, LPARAM) noexcept
{
    // Each row's lParam is read as its CGroupListItem, which Fill inserts as the row.
    const CGroupListItem* x = reinterpret_cast<const CGroupListItem*>(a);
    const CGroupListItem* y = reinterpret_cast<const CGroupListItem*>(b);
    // The day decides first, and the time of day only breaks ties within one day. For example, a
    // row on day 101 is placed before a row on day 100. The result is 1 when x is older, otherwise
    // 0, so it is never negative.
    if (x->m_day.GetDays() != y->m_day.GetDays()) {
        return x->m_day.GetDays() < y->m_day.GetDays() ? 1 : 0;
    }
    return x->m_time.m_nTime < y->m_time.m_nTime ? 1 : 0;
}

// Rebuilds the list from the groups that have messages on day nDay. It answers true in every case,
// including when there is no store or no entry for the day.
bool CGroupListCtrl::Fill(int nDay)
{
    FreeAllRows();
    if (m_pData == nullptr) {
        return true;
    }
    BX_Array<int>* pGroups = nullptr;
    if (!m_pData->m_mapGroupDays.Lookup(BX_DateEx(nDay), pGroups) || pGroups == nullptr) {
        return true;
    }
    for (int i = 0; i < pGroups->GetSize(); ++i) {
        int nGroup = (*pGroups)[i];
        CGroupListItem* pRow = new CGroupListItem(this);
        // A row that cannot be inserted is skipped before any of its fields are set.
        if (InsertRow(0, pRow) < 0) {
            continue;
        }
        pRow->m_nGroup = nGroup;
        pRow->SetText(m_pData->GetGroupName(nGroup), 0);
        // The sort key is the group's last message time on that day, split into date and time for
        // CompareGroupListItems.
        BX_DateTimeEx last;
        m_pData->GetGroupLastTimeOfDay(last, BX_DateEx(nDay), nGroup);
        pRow->m_day = last.Date();
        pRow->m_time = last.m_Time;
        CStringW strNumber;
        strNumber.Format(L"%d", nGroup);
        pRow->SetText(strNumber, 1);
    }
    // The rows are inserted at the top in map order, so this sort is what gives the final
    // newest-first order. The selection then goes to the group that was active latest that day.
    SendMessage(LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareGroupListItems));
    if (GetItemCount() > 0) {
        SelectListRow(m_hWnd, 0);
    }
    return true;
}

void CGroupListCtrl::OnItemChanged(NMLISTVIEW* pInfo)
{
    // Only a row that gains selection reports. Losing selection and other state changes are
    // ignored.
    if (!(pInfo->uNewState & LVIS_SELECTED)) {
        return;
    }
    int nRow = GetFirstSelected();
    CGroupListItem* pRow = static_cast<CGroupListItem*>(GetRow(nRow));
    if (pRow == nullptr || !IsWindowVisible()) {
        return;
    }
    // Three parents up is the same window that CGroupByDateView reaches with two GetParent calls
    // from itself. It receives the row's day and group.
    HWND hPane = ::GetParent(::GetParent(::GetParent(m_hWnd)));
    if (hPane != nullptr) {
        ::SendMessageW(hPane, WM_SK_DAY_CHOSEN, static_cast<WPARAM>(pRow->m_day.GetDays()),
                       static_cast<LPARAM>(pRow->m_nGroup));
    }
}

// Asks the main window to open the selected group on its day and returns that window's answer. It
// returns 0 when no row is selected, the list is hidden, or there is no main window.
LRESULT CGroupListCtrl::OpenSelected()
{
    CGroupListItem* pRow = static_cast<CGroupListItem*>(GetRow(GetFirstSelected()));
    if (pRow == nullptr || !IsWindowVisible() || g_hMainWnd == nullptr) {
        return 0;
    }
    return ::SendMessageW(g_hMainWnd, WM_SK_OPEN_GROUP_DAY,
                          static_cast<WPARAM>(pRow->m_day.GetDays()),
                          static_cast<LPARAM>(pRow->m_nGroup));
}

// ---- CGroupByDateView ------------------------------------------------------------------------

void CGroupByDateView::SetStore(CScrollkeepData* pData)
{
    // The group list gets the store at once. The date list reads the store's map only in Init and
    // RefreshDates.
    m_pData = pData;
    m_groupList.SetStore(pData);
}

LRESULT CGroupByDateView::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Default creation runs first. Both lists start with an empty rectangle, and Layout gives them
    // their sizes later.
    DefWindowProc(uMsg, wParam, lParam);
    RECT rc{0, 0, 0, 0};
    // The date list is owner-data: it keeps no items of its own, and its rows come from the map
    // given to FillFromMapNoSelect.
    m_dateList.Create(m_hWnd, &rc, nullptr,
                      WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA |
                          LVS_NOSORTHEADER,
                      WS_EX_STATICEDGE);
    m_groupList.Create(m_hWnd, &rc, nullptr,
                       WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER,
                       WS_EX_STATICEDGE);
    if (m_dateList.IsWindow()) {
        m_dateList.SetExtendedListViewStyle(LVS_EX_ONECLICKACTIVATE | LVS_EX_GRIDLINES);
    }
    return 0;
}

void CGroupByDateView::Layout()
{
    RECT rc{};
    GetClientRect(&rc);
    if (m_dateList.IsWindow()) {
        // The date list takes a fixed 150 pixels on the left. Its single column fills the client
        // width less 20 pixels.
        m_dateList.SetWindowPos(nullptr, 0, 0, 150, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT rcList{};
        m_dateList.GetClientRect(&rcList);
        m_dateList.SendMessage(LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(rcList.right - 20, 0));
        HWND hHeader = reinterpret_cast<HWND>(m_dateList.SendMessage(LVM_GETHEADER, 0, 0));
        if (hHeader != nullptr) {
            ::InvalidateRect(hHeader, nullptr, TRUE);
        }
    }
    if (m_groupList.IsWindow()) {
        // The group list starts 6 pixels past the date list, leaving room for the divider that
        // OnPaint draws at 150. For example, a client 800 pixels wide gives a group list 644
        // pixels wide. Clients narrower than 156 give it zero width.
        int cx = rc.right - 156 > 0 ? rc.right - 156 : 0;
        m_groupList.SetWindowPos(nullptr, 156, 0, cx, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CGroupByDateView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    return 0;
}

LRESULT CGroupByDateView::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PaintPaneDivider(m_hWnd, 150);
    return 0;
}

void CGroupByDateView::Init()
{
    m_groupList.Init();
    // The group list's columns are set up even without a store. The dates are filled only when a
    // store is set.
    if (m_pData != nullptr) {
        m_dateList.FillFromMapNoSelect(m_pData->m_mapGroupDays, false);
    }
}

void CGroupByDateView::RefreshDates()
{
    if (m_pData != nullptr && m_dateList.IsWindow()) {
        m_dateList.FillFromMapNoSelect(m_pData->m_mapGroupDays, true);
    }
}

void CGroupByDateView::Clear()
{
    // Clear empties both lists but keeps the store, so RefreshDates can fill them again.
    if (m_dateList.IsWindow()) {
        m_dateList.Clear();
    }
    if (m_groupList.IsWindow()) {
        m_groupList.FreeAllRows();
    }
}

LRESULT CGroupByDateView::OnDateSelected(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // wParam is the chosen day's day number. The group list is refilled before the pane is told,
    // so the pane already sees the new rows.
    m_groupList.Fill(static_cast<int>(wParam));
    HWND hPane = ::GetParent(::GetParent(m_hWnd));
    if (hPane != nullptr) {
        ::SendMessageW(hPane, WM_SK_GROUP_DATES_CHOSEN, 0, 0);
    }
    return 1;
}

// ---- CGroupDayList ---------------------------------------------------------------------------

CGroupDayList::CGroupDayList()
{
    // The format is loaded once and receives year, month and day, in that order, in FormatDay.
    m_strDateFormat.LoadString(IDS_SK_DATE_FORMAT);
}

CGroupDayList::~CGroupDayList()
{
    m_images.Destroy();
}

void CGroupDayList::Init()
{
    const ListColumn columns[] = {{IDS_SK_COLUMN_DATE, LVCFMT_CENTER, 200},
                                  {IDS_SK_COLUMN_GROUP_NAME, LVCFMT_LEFT, 300},
                                  {IDS_SK_COLUMN_GROUP_NUMBER, LVCFMT_LEFT, 100},
                                  {IDS_SK_COLUMN_MEMBER_COUNT, LVCFMT_LEFT, 100}};
    // The list has four columns. Image 0 of the date icon list is the icon that OnGetDispInfo
    // gives to every first-column cell.
    SetUpPaneList(m_hWnd, columns, 4, &m_header, false, &m_images, IDI_SK_DATE);
}

bool CGroupDayList::SetGroup(int nGroup)
{
    // A group of -1 leaves the group and the rows untouched and reports true. Otherwise it answers
    // whether the group has at least one day.
    if (nGroup == -1) {
        return true;
    }
    m_nGroup = nGroup;
    Fill();
    return m_arrDays.GetSize() > 0;
}

static int CompareDaysNewestFirst(const void* a, const void* b)
{
    int x = *static_cast<const int*>(a);
    int y = *static_cast<const int*>(b);
    // Sorts in descending order. For example, comparing 200 with 150 gives -1, so day 200 comes
    // first.
    return x < y ? 1 : (x > y ? -1 : 0);
}

// The list is owner-data: row n shows m_arrDays[n], and its text is produced in OnGetDispInfo.
void CGroupDayList::Fill()
{
    SendMessage(LVM_DELETEALLITEMS, 0, 0);
    m_arrDays.RemoveAll();
    if (m_pData == nullptr) {
        return;
    }
    // The group name is read once per fill and shown in every row's second column.
    m_strGroupName = m_pData->GetGroupName(m_nGroup);
    POSITION pos = m_pData->m_mapGroupDays.GetStartPosition();
    while (pos != nullptr) {
        BX_DateEx day;
        BX_Array<int>* pGroups = nullptr;
        m_pData->m_mapGroupDays.GetNextAssoc(pos, day, pGroups);
        // Every day of the map is scanned, and a day counts when the group is in that day's group
        // array. The map's order is not by date, so the sort below is needed.
        if (pGroups != nullptr && pGroups->Find(m_nGroup) >= 0) {
            m_arrDays.Add(day.GetDays());
        }
    }
    if (m_arrDays.GetSize() > 1) {
        qsort(m_arrDays.GetData(), static_cast<size_t>(m_arrDays.GetSize()), sizeof(int),
              CompareDaysNewestFirst);
    }
    if (m_arrDays.GetSize() == 0) {
        return;
    }
    SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(m_arrDays.GetSize()), 0);
    // The newest day is selected.
    SelectRow(0);
}

void CGroupDayList::SelectRow(int nRow)
{
    SelectListRow(m_hWnd, nRow);
}

int CGroupDayList::GetSelectedRow() const
{
    return SelectedListRow(m_hWnd);
}

void CGroupDayList::Clear()
{
    if (IsWindow()) {
        SendMessage(LVM_DELETEALLITEMS, 0, 0);
        SendMessage(LVM_SETITEMCOUNT, 0, 0);
    }
    m_arrDays.RemoveAll();
    // -1 is the value that SetGroup ignores, so after Clear the list has no group until a real one
    // is set.
    m_nGroup = -1;
}

void CGroupDayList::SelectDate(const BX_DateEx& day)
{
    // A day that is not in the list leaves the selection as it is.
    int nRow = m_arrDays.Find(day.GetDays());
    if (nRow >= 0) {
        SelectRow(nRow);
    }
}

void CGroupDayList::NotifySelection()
{
    int nRow = GetSelectedRow();
    if (nRow >= 0 && nRow < m_arrDays.GetSize()) {
        SendToPane(WM_SK_DAY_CHOSEN, static_cast<WPARAM>(m_arrDays[nRow]),
                   static_cast<LPARAM>(m_nGroup));
    }
}

LRESULT CGroupDayList::SendToPane(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return SendToListPane(m_hWnd, uMsg, wParam, lParam);
}

CStringW CGroupDayList::FormatDay(int nDay) const
{
    BX_DateEx day(nDay);
    CStringW str;
    str.Format(m_strDateFormat, day.GetYear(), day.GetMonth(), day.GetDay());
    return str;
}

CStringW CGroupDayList::MemberCountText()
{
    // Returns an empty text when there is no store or the group is unknown.
    CGroupInfo* pGroup = m_pData != nullptr ? m_pData->FindGroup(m_nGroup) : nullptr;
    if (pGroup == nullptr) {
        return CStringW();
    }
    // The first call parses the memo and caches its members. A group whose memo yields no members
    // is parsed again on every paint.
    if (pGroup->m_arrMembers.GetSize() == 0) {
        // The member text is taken apart once and kept in the group record for later paints.
        CStringW strMemo;
        m_pData->GetGroupMemo(m_nGroup, strMemo);
        CUserIDArray ids;
        ParseMemberText(strMemo, ids);
        for (int i = 0; i < ids.GetSize(); ++i) {
            pGroup->m_arrMembers.Add(ids[i]);
        }
        CStringW str;
        str.Format(L"%d", ids.GetSize());
        return str;
    }
    CStringW str;
    str.Format(L"%d", pGroup->m_arrMembers.GetSize());
    return str;
}

LRESULT CGroupDayList::OnGetDispInfo(int, LPNMHDR pnmh, BOOL&)
{
    NMLVDISPINFOW* pInfo = reinterpret_cast<NMLVDISPINFOW*>(pnmh);
    LVITEMW& item = pInfo->item;
    // Requests for rows outside the day array are ignored.
    if (item.iItem < 0 || item.iItem >= m_arrDays.GetSize()) {
        return 0;
    }
    int nDay = m_arrDays[item.iItem];
    if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) {
        item.iImage = 0;
    }
    if (item.mask & LVIF_PARAM) {
        // The row's lParam is its day number.
        item.lParam = nDay;
    }
    if ((item.mask & LVIF_TEXT) && item.pszText != nullptr && item.cchTextMax > 0) {
        CStringW strText;
        switch (item.iSubItem) {
        case 0:
            strText = FormatDay(nDay);
            break;
        case 1:
            strText = m_strGroupName;
            break;
        case 2:
            strText.Format(L"%d", m_nGroup);
            break;
        case 3:
            // Called each time the fourth cell is painted, so the cached member array keeps
            // repeated paints cheap.
            strText = MemberCountText();
            break;
        default:
            break;
        }
        CopyCellText(item, strText);
    }
    return 0;
}

LRESULT CGroupDayList::OnItemChanged(int, LPNMHDR pnmh, BOOL&)
{
    const NMLISTVIEW* pNm = reinterpret_cast<const NMLISTVIEW*>(pnmh);
    // The pane receives the day in wParam and the group in lParam, the same layout that
    // NotifySelection uses.
    if ((pNm->uNewState & LVIS_SELECTED) && pNm->iItem >= 0 && pNm->iItem < m_arrDays.GetSize()) {
        SendToPane(WM_SK_DAY_CHOSEN, static_cast<WPARAM>(m_arrDays[pNm->iItem]),
                   static_cast<LPARAM>(m_nGroup));
    }
    return 0;
}

LRESULT CGroupDayList::OnRClick(int, LPNMHDR, BOOL&)
{
    ShowListRowMenu(m_hWnd, 3);
    return 0;
}

LRESULT CGroupDayList::OnCustomDraw(int, LPNMHDR pnmh, BOOL&)
{
    return PaintListCell(m_hWnd, reinterpret_cast<NMLVCUSTOMDRAW*>(pnmh));
}

void CGroupDayList::OnDelete()
{
    int nRow = GetSelectedRow();
    if (nRow < 0 || nRow >= m_arrDays.GetSize()) {
        return;
    }
    int nDay = m_arrDays[nRow];
    // The question shows the date with "-" as its separator. The default button is Cancel, so
    // pressing Enter does not delete.
    CStringW strDate = BX_DateEx(nDay).FormatW(0, "-");
    CStringW strAsk, strCaption;
    strAsk.LoadString(IDS_SK_ASK_DELETE_GROUP_DAY);
    strCaption.LoadString(IDS_SK_BOX_CAPTION);
    CStringW strText;
    strText.Format(strAsk, static_cast<const wchar_t*>(strDate));
    if (WinKit::UiSeam().ShowMessageBox(m_hWnd, strText, strCaption,
                                        MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK) {
        LRESULT lr = SendToPane(WM_SK_DELETE_GROUP_DAY, static_cast<WPARAM>(m_nGroup),
                                static_cast<LPARAM>(nDay));
        // 2: the store kept the day, so its row stays; 1: the group is gone (the main window
        // removes it); 0: the day is gone.
        if (lr == 0) {
            // Only answer 0 removes the row. The item count must then shrink to match the array,
            // because owner-data rows are read from m_arrDays.
            m_arrDays.RemoveAt(nRow);
            SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(m_arrDays.GetSize()), 0);
        }
    }
    // Runs whether or not the deletion was confirmed, so the pane always gets the current
    // selection. When no row is selected, it gets 0 and 0; for example, this happens when the last
    // day was deleted.
    int nSel = GetSelectedRow();
    if (nSel >= 0 && nSel < m_arrDays.GetSize()) {
        SendToPane(WM_SK_DAY_CHOSEN, static_cast<WPARAM>(m_arrDays[nSel]),
                   static_cast<LPARAM>(m_nGroup));
    } else {
        SendToPane(WM_SK_DAY_CHOSEN, 0, 0);
    }
}

void CGroupDayList::OnExport()
{
    int nRow = GetSelectedRow();
    if (nRow >= 0 && nRow < m_arrDays.GetSize()) {
        // The export message carries the group in wParam and the day in lParam, the reverse of
        // WM_SK_DAY_CHOSEN.
        SendToPane(WM_SK_EXPORT_GROUP_DAY, static_cast<WPARAM>(m_nGroup),
                   static_cast<LPARAM>(m_arrDays[nRow]));
    }
}

LRESULT CGroupDayList::OnDeleteCmd(WORD, WORD, HWND, BOOL&)
{
    // The menu command and the Delete path share OnDelete, so both ask for confirmation.
    OnDelete();
    return 0;
}

LRESULT CGroupDayList::OnExportCmd(WORD, WORD, HWND, BOOL&)
{
    OnExport();
    return 0;
}
