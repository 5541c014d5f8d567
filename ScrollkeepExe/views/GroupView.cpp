// CGroupView, its detail view and the member list.
#include "GroupView.h"

#include <cstdio>

#include "TxtFileDialog.h"
#include "ScrollkeepData.h"
#include "ViewTexts.h"
#include "ViewerResources.h"
#include "WinKit/UiSeam.h"

namespace {

enum : int { kMinPane = 150, kBarEdge = 2, kPageMode = 6 };

}  // namespace

// ---- CMemberListView -------------------------------------------------------------------------

CMemberListView::~CMemberListView()
{
    m_images.Destroy();
}

LRESULT CMemberListView::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    LRESULT lr = DefWindowProc(uMsg, wParam, lParam);
    if (lr == -1) {
        return lr;
    }
    SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT |
                    LVS_EX_GRIDLINES);
    CStringW strText;
    strText.LoadString(IDS_SK_COLUMN_MEMBERS);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    col.fmt = LVCFMT_CENTER;
    col.cx = 140;
    col.pszText = const_cast<wchar_t*>(strText.GetString());
    SendMessage(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    HWND hHeader = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER, 0, 0));
    if (hHeader != nullptr && m_header.SubclassWindow(hHeader)) {
        m_header.SetBitmap(IDB_SK_HEADER);
        ::EnableWindow(hHeader, FALSE);
    }
    if (m_images.Create(16, 16, ILC_COLOR | ILC_MASK, 1, 1)) {
        HICON hIcon = ::LoadIconW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(IDI_SK_PERSON));
        if (hIcon != nullptr) {
            m_images.AddIcon(hIcon);
            ::DestroyIcon(hIcon);
        }
        SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(HIMAGELIST(m_images)));
    }
    return lr;
}

void CMemberListView::Fill(const CUserIDArray& ids)
{
    SendMessage(LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < ids.GetSize(); ++i) {
        CStringW strAlias = m_pData != nullptr ? m_pData->GetAlias(ids[i]) : ids[i].FormatW();
        CStringW strRow = FormatMemberRow(strAlias, ids[i]);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.iImage = 0;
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
    PAINTSTRUCT ps{};
    HDC hDC = ::BeginPaint(hWnd, &ps);
    RECT rc{};
    ::GetClientRect(hWnd, &rc);
    RECT rcDivider{rc.right - 200, 0, rc.right - 194, rc.bottom};
    HBRUSH hBrush = ::CreateSolidBrush(kDividerColour);
    ::FillRect(hDC, &rcDivider, hBrush);
    ::DeleteObject(hBrush);
    ::DrawEdge(hDC, &rcDivider, EDGE_RAISED, BF_LEFT | BF_RIGHT);
    ::EndPaint(hWnd, &ps);
}

// ---- CGroupDetailView ------------------------------------------------------------------------

void CGroupDetailView::SetStore(CScrollkeepData* pData)
{
    m_pData = pData;
    m_members.SetStore(pData);
    m_host.GetView().SetStore(pData);
}

LRESULT CGroupDetailView::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    DefWindowProc(uMsg, wParam, lParam);
    RECT rc{0, 0, 0, 0};
    m_members.Create(m_hWnd, &rc, nullptr,
                     WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER,
                     WS_EX_STATICEDGE);
    m_host.Create(m_hWnd, &rc, nullptr, WS_CHILD | WS_VISIBLE, 0);
    return 1;
}

LRESULT CGroupDetailView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    LayoutDetail(m_hWnd, m_host.m_hWnd, m_members.m_hWnd);
    return 0;
}

LRESULT CGroupDetailView::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    LayoutDetail(m_hWnd, m_host.m_hWnd, m_members.m_hWnd);
    PaintDetailDivider(m_hWnd);
    return 0;
}

void CGroupDetailView::ShowMembers(int nGroup)
{
    if (nGroup == m_nShownGroup) {
        return;
    }
    m_nShownGroup = nGroup;
    if (m_pData == nullptr) {
        return;
    }
    CGroupInfo* pGroup = m_pData->FindGroup(nGroup);
    if (pGroup != nullptr && pGroup->m_arrMembers.GetSize() > 0) {
        m_members.Fill(pGroup->m_arrMembers);
        return;
    }
    CStringW strMemo;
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
    if (m_host.GetView().IsWindow()) {
        m_host.GetView().ClearAll();
    }
    if (m_members.IsWindow()) {
        m_members.SendMessage(LVM_DELETEALLITEMS, 0, 0);
    }
    m_nShownGroup = -1;
}

// ---- CGroupView ------------------------------------------------------------------------------

void CGroupView::SetStore(CScrollkeepData* pData)
{
    m_pData = pData;
    m_dayList.SetStore(pData);
    m_byDate.SetStore(pData);
    m_detail.SetStore(pData);
}

LRESULT CGroupView::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    DefWindowProc(uMsg, wParam, lParam);
    RECT rc{};
    GetClientRect(&rc);
    m_splitter.Create(m_hWnd, &rc, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0);
    m_splitter.SetMinPaneSize(kMinPane);
    m_splitter.SetBarEdge(kBarEdge);
    m_splitter.SetFullDrag(false);
    m_splitter.SetSplitterExtendedStyle(WinKit::SPLIT_PROPORTIONAL);
    RECT rcZero{0, 0, 0, 0};
    m_dayList.Create(m_splitter.m_hWnd, &rcZero, nullptr,
                     WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA, 0);
    m_byDate.Create(m_splitter.m_hWnd, &rcZero, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                    0);
    m_detail.Create(m_splitter.m_hWnd, &rcZero, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                    0);
    m_splitter.SetSplitterPanes(m_byDate.m_hWnd, m_detail.m_hWnd);
    m_splitter.SetSplitterPos(kMinPane);
    m_detail.GetHost().SetPageMode(kPageMode);
    return 0;
}

LRESULT CGroupView::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (m_splitter.IsWindow()) {
        m_splitter.SetWindowPos(nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                                SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

void CGroupView::InitLists()
{
    m_dayList.Init();
    m_byDate.Init();
}

void CGroupView::SetMode(bool bByDate)
{
    if (!m_splitter.IsWindow()) {
        return;
    }
    if (bByDate) {
        m_dayList.ShowWindow(SW_HIDE);
        m_byDate.ShowWindow(SW_SHOW);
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
    if (nGroup == 0) {
        if (nDay == 0) {
            m_detail.GetHost().GetView().ClearAll();
            m_detail.GetHost().ResetPageBar(0);
        }
        return 0;
    }
    m_query = CGroupPageQuery();
    m_query.m_nGrpID = nGroup;
    m_query.m_nDay = nDay;
    m_bSelectionRender = true;
    ShowPage();
    m_bSelectionRender = false;
    m_detail.ShowMembers(nGroup);
    return 0;
}

LRESULT CGroupView::OnPageChange(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const PageState* pState = reinterpret_cast<const PageState*>(wParam);
    if (pState == nullptr || pState->nCurPage == m_query.m_nCurPage) {
        return 0;
    }
    m_query.m_nCurPage = pState->nCurPage;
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
    BX_List<CConvMsgRecord> records;
    int n = m_pData->LoadGroupPage(records, m_query);
    CMsgViewHost& host = m_detail.GetHost();
    PageState state = host.GetPageState();
    if (n == -1 && !m_bSelectionRender) {
        host.SetPageState(state);
        return 0;
    }
    CHeaderStrings texts;
    texts.strSays.LoadString(IDS_SK_HEADER_SAID);
    texts.strTo.LoadString(IDS_SK_HEADER_TO);
    texts.strSelf.LoadString(IDS_SK_SYSTEM_MESSAGE);
    host.SetRedraw(FALSE);
    host.GetView().ClearAll();
    CScrollkeepData* pData = m_pData;
    AliasLookup alias = [pData](const CUserID& id) { return pData->GetAlias(id); };
    POSITION pos = records.GetTailPosition();
    while (pos != nullptr) {
        const CConvMsgRecord& rec = records.GetPrev(pos);
        CMessageRuns runs;
        BuildMessageRuns(rec, texts, alias, runs);
        host.AppendText(runs.strHeader, 180, runs.crHeader, 400);
        host.AppendText(runs.strBody, 180, runs.crBody, 400);
    }
    host.SetRedraw(TRUE);
    ::RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    if (n <= 0) {
        host.ResetPageBar(kPageMode);
        return 0;
    }
    if (ApplyPageLoad(state, n, m_query.m_nRowCount, m_query.m_nCurPage, m_query.m_nPageCount)) {
        host.SetPageState(state);
    }
    return n;
}

LRESULT CGroupView::OnDeleteDate(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    int nGroup = static_cast<int>(wParam);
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
    if (!m_pData->m_mapGroupDays.Lookup(day, pGroups)) {
        m_byDate.RefreshDates();
    }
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
    CStringW strPath;
    if (!ChooseTxtExportPath(::GetActiveWindow(), strName, strDefExt, strPath)) {
        return 0;
    }
    CTxtExportFile file;
    if (!file.Open(strPath, m_hWnd)) {
        return 0;
    }
    BX_List<CConvMsgRecord> records;
    bool bOk = m_pData->LoadGroupDay(records, nGroup, nDay) &&
               m_pData->ExportGroupText(nGroup, file.Get(), records);
    ReportExportResult(m_hWnd, file.Finish(bOk), IDS_SK_EXPORT_DONE);
    return 0;
}
