// CGroupView, its detail view and the member list.
#include "GroupView.h"

#include <cstdio>

#include "ConvPaneParts.h"
#include "TxtFileDialog.h"
#include "ScrollkeepData.h"
#include "ViewTexts.h"
#include "ViewerResources.h"
#include "WinKit/UiSeam.h"

namespace {

// The page mode this pane passes to PlacePaneSplitter, ResetPageBar and ShowConvPage; only
// OnShowDate's cleared case resets the page bar with 0 instead.
enum : int { kPageMode = 6 };

}  // namespace

// ---- CMemberListView -------------------------------------------------------------------------

CMemberListView::~CMemberListView()
{
    // Releases the image list that OnCreate handed to SetUpPaneList for the row icons.
    m_images.Destroy();
}

LRESULT CMemberListView::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Default creation runs first, so the list view exists before its column and image list are
    // set up; -1 means creation failed, and that result is passed on untouched.
    LRESULT lr = DefWindowProc(uMsg, wParam, lParam);
    if (lr == -1) {
        return lr;
    }
    // A single centered column, 140 pixels at first; LayoutDetail later widens it to the list
    // width minus 10, which is 184 in a detail view at least 194 pixels wide.
    const ListColumn column = {IDS_SK_COLUMN_MEMBERS, LVCFMT_CENTER, 140};
    SetUpPaneList(m_hWnd, &column, 1, &m_header, true, &m_images, IDI_SK_PERSON);
    return lr;
}

void CMemberListView::Fill(const CUserIDArray& ids)
{
    // Fill replaces every row, so an empty array leaves the list empty.
    SendMessage(LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < ids.GetSize(); ++i) {
        // Without a store no alias can be looked up, and the row shows the id's own text instead.
        CStringW strAlias = m_pData != nullptr ? m_pData->GetAlias(ids[i]) : ids[i].FormatW();
        CStringW strRow = FormatMemberRow(strAlias, ids[i]);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.iImage = 0;
        // The text points into strRow, which lives until LVM_INSERTITEMW returns; a list view
        // copies text that is not a callback, so the row keeps it.
        item.pszText = const_cast<wchar_t*>(strRow.GetString());
        SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// ---- Detail layout ---------------------------------------------------------------------------

void LayoutDetail(HWND hWnd, HWND hHost, HWND hList)
{
    RECT rc{};
    ::GetClientRect(hWnd, &rc);
    int cx = rc.right;
    // Example: cx 800 gives the host 600 pixels and puts the list at x 606 with width 194 and
    // column 184, leaving the 6-pixel divider between them; cx 150 gives the host 0 and the list x
    // 0, width 150, column 140.
    int xHost = cx - 200 > 0 ? cx - 200 : 0;
    if (hHost != nullptr) {
        ::SetWindowPos(hHost, nullptr, 0, 0, xHost, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (hList != nullptr) {
        int xList = cx - 194 > 0 ? cx - 194 : 0;
        ::SetWindowPos(hList, nullptr, xList, 0, cx - xList, rc.bottom,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(hList, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(cx - xList - 10, 0));
    }
}

void PaintDetailDivider(HWND hWnd)
{
    RECT rc{};
    ::GetClientRect(hWnd, &rc);
    // Painted at the same x where LayoutDetail ends the host, so the divider fills the gap between
    // host and list.
    PaintPaneDivider(hWnd, rc.right - 200);
}

// ---- CGroupDetailView ------------------------------------------------------------------------

void CGroupDetailView::SetStore(CScrollkeepData* pData)
{
    // All three parts end up sharing one store.
    m_pData = pData;
    m_members.SetStore(pData);
    m_host.GetView().SetStore(pData);
}

LRESULT CGroupDetailView::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    DefWindowProc(uMsg, wParam, lParam);
    // The member list and the message host are created as children of this view.
    CreateDetailChildren(m_hWnd, m_members, m_host);
    return 1;
}

LRESULT CGroupDetailView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    LayoutDetail(m_hWnd, m_host.m_hWnd, m_members.m_hWnd);
    return 0;
}

LRESULT CGroupDetailView::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    // Laying out again before painting keeps children and divider matched to the current client
    // size.
    LayoutDetail(m_hWnd, m_host.m_hWnd, m_members.m_hWnd);
    PaintDetailDivider(m_hWnd);
    return 0;
}

void CGroupDetailView::ShowMembers(int nGroup)
{
    // A group already shown is not reloaded; Clear sets -1 so the next call fills again.
    if (nGroup == m_nShownGroup) {
        return;
    }
    m_nShownGroup = nGroup;
    if (m_pData == nullptr) {
        return;
    }
    CGroupInfo* pGroup = m_pData->FindGroup(nGroup);
    // Members the store keeps for the group come first.
    if (pGroup != nullptr && pGroup->m_arrMembers.GetSize() > 0) {
        m_members.Fill(pGroup->m_arrMembers);
        return;
    }
    CStringW strMemo;
    // Otherwise members are parsed from the group's memo text, and when none are found the owner
    // alone is listed.
    m_pData->GetGroupMemo(nGroup, strMemo);
    CUserIDArray ids;
    ParseMemberText(strMemo, ids);
    if (ids.GetSize() == 0) {
        ids.Add(m_pData->m_ownerId);
    }
    m_members.Fill(ids);
}

void CGroupDetailView::Clear()
{
    // -1 matches no group number, so the next ShowMembers refills the list.
    ClearDetail(m_host, m_members.m_hWnd);
    m_nShownGroup = -1;
}

// ---- CGroupView ------------------------------------------------------------------------------

void CGroupView::SetStore(CScrollkeepData* pData)
{
    m_pData = pData;
    // Each child gets the store before its window is made, as the header requires.
    m_dayList.SetStore(pData);
    m_byDate.SetStore(pData);
    m_detail.SetStore(pData);
}

LRESULT CGroupView::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    DefWindowProc(uMsg, wParam, lParam);
    // The splitter is made first because both lists and the detail view are its children, giving
    // the parent chain the group lists send through.
    CreatePaneSplitter(m_splitter, m_hWnd);
    RECT rcZero{0, 0, 0, 0};
    // The day list starts hidden, without WS_VISIBLE, so the by-date browser is the first top
    // pane.
    m_dayList.Create(m_splitter.m_hWnd, &rcZero, nullptr,
                     WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA, 0);
    m_byDate.Create(m_splitter.m_hWnd, &rcZero, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                    0);
    m_detail.Create(m_splitter.m_hWnd, &rcZero, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                    0);
    PlacePaneSplitter(m_splitter, m_byDate.m_hWnd, m_detail.m_hWnd, m_detail.GetHost(), kPageMode);
    return 0;
}

LRESULT CGroupView::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    SizePaneSplitter(m_splitter, lParam);
    return 0;
}

void CGroupView::InitLists()
{
    m_dayList.Init();
    m_byDate.Init();
}

void CGroupView::SetMode(bool bByDate)
{
    // Before OnCreate there is no splitter, and the call does nothing.
    if (!m_splitter.IsWindow()) {
        return;
    }
    if (bByDate) {
        m_dayList.ShowWindow(SW_HIDE);
        m_byDate.ShowWindow(SW_SHOW);
        // Only splitter pane 0 changes; the hidden list keeps its rows for the next switch.
        m_splitter.SetSplitterPane(0, m_byDate.m_hWnd, false);
    } else {
        m_dayList.ShowWindow(SW_SHOW);
        m_byDate.ShowWindow(SW_HIDE);
        m_splitter.SetSplitterPane(0, m_dayList.m_hWnd, false);
    }
    m_splitter.UpdateSplitterLayout();
}

void CGroupView::Refresh()
{
    // A day list with no group (-1) has nothing to refill.
    if (m_dayList.GetGroup() != -1) {
        m_dayList.Fill();
    }
    m_byDate.RefreshDates();
}

int CGroupView::Reset()
{
    m_detail.GetHost().ResetPageBar(kPageMode);
    m_detail.GetHost().GetView().ClearAll();
    return 1;
}

void CGroupView::ClearAll()
{
    m_dayList.Clear();
    m_byDate.Clear();
    m_detail.Clear();
}

LRESULT CGroupView::OnShowDate(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    int nDay = static_cast<int>(wParam);
    int nGroup = static_cast<int>(lParam);
    // wParam is the day and lParam the group; group 0 shows nothing, and only day 0 with it also
    // clears the view and resets the page bar with mode 0.
    if (nGroup == 0) {
        if (nDay == 0) {
            m_detail.GetHost().GetView().ClearAll();
            m_detail.GetHost().ResetPageBar(0);
        }
        return 0;
    }
    // A fresh query drops the previous page number and counts before the new group and day are
    // set.
    m_query = CGroupPageQuery();
    m_query.m_nGrpID = nGroup;
    m_query.m_nDay = nDay;
    // The flag is true only while this ShowPage runs, so ShowConvPage can tell a selection from a
    // page change.
    m_bSelectionRender = true;
    ShowPage();
    m_bSelectionRender = false;
    m_detail.ShowMembers(nGroup);
    return 0;
}

LRESULT CGroupView::OnPageChange(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // TakePageRequest gives 0 when there is no page to go to; the new page is stored before
    // ShowPage because the loader reads m_query.
    const int nPage = TakePageRequest(wParam, m_query.m_nCurPage);
    if (nPage == 0) {
        return 0;
    }
    m_query.m_nCurPage = nPage;
    ShowPage();
    return 1;
}

LRESULT CGroupView::OnClearDetail(UINT, WPARAM, LPARAM, BOOL&)
{
    m_detail.Clear();
    return 0;
}

int CGroupView::ShowPage()
{
    if (m_pData == nullptr) {
        return 0;
    }
    return ShowConvPage(
        *m_pData, m_detail.GetHost(), kPageMode, m_bSelectionRender,
        [this](BX_List<CConvMsgRecord>& records) {
            // The loader reads m_query when called, so it always uses the current page.
            return m_pData->LoadGroupPage(records, m_query);
        },
        m_query.m_nRowCount, m_query.m_nCurPage, m_query.m_nPageCount);
}

LRESULT CGroupView::OnDeleteDate(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    int nGroup = static_cast<int>(wParam);
    // wParam is the group and lParam the day number, the same values passed on to the main window
    // below.
    BX_DateEx day(static_cast<int>(lParam));
    if (m_pData == nullptr) {
        return 2;
    }
    // A day the store refused to delete keeps its row, and the user hears why it is still there.
    if (!m_pData->DeleteGroupDay(nGroup, day)) {
        ReportDeleteRefused(m_hWnd);
        return 2;
    }
    BX_Array<int>* pGroups = nullptr;
    // When the store's index no longer lists the day, no group has messages on it, and the by-date
    // list is refilled so the day disappears.
    if (!m_pData->m_mapGroupDays.Lookup(day, pGroups)) {
        m_byDate.RefreshDates();
    }
    // The group still exists, so it still has history: 0.
    if (m_pData->FindGroup(nGroup) != nullptr) {
        return 0;
    }
    if (g_hMainWnd != nullptr) {
        ::SendMessageW(g_hMainWnd, WM_SK_GROUP_REMOVED, wParam, lParam);
    }
    return 1;
}

LRESULT CGroupView::OnExportDate(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    int nGroup = static_cast<int>(wParam);
    int nDay = static_cast<int>(lParam);
    if (m_pData == nullptr) {
        return 0;
    }
    CStringW strName;
    m_pData->MakeGroupExportName(strName, nGroup, nDay);
    CStringW strDefExt;
    strDefExt.LoadString(IDS_SK_DEFAULT_EXTENSION);
    ExportTxtFile(::GetActiveWindow(), m_hWnd, strName, strDefExt, IDS_SK_EXPORT_DONE,
                  [this, nGroup, nDay](FILE* pFile) {
                      BX_List<CConvMsgRecord> records;
                      // The file is written only when the day's records loaded; either step
                      // failing makes the writer answer false.
                      return m_pData->LoadGroupDay(records, nGroup, nDay) &&
                             m_pData->ExportGroupText(nGroup, pFile, records);
                  });
    return 0;
}
