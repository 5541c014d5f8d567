// CMeetView, its meeting list and its detail view.
#include "MeetView.h"

#include "TxtFileDialog.h"
#include "ListCellPaint.h"
#include "ScrollkeepData.h"
#include "ViewTexts.h"
#include "ViewerResources.h"
#include "WinKit/UiSeam.h"

namespace {

enum : int { kMinPane = 150, kBarEdge = 2, kPageMode = 7 };

}  // namespace

// ---- CMeetListCtrl ---------------------------------------------------------------------------

CMeetListCtrl::~CMeetListCtrl()
{
    m_images.Destroy();
}

void CMeetListCtrl::Init()
{
    SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT |
                    LVS_EX_GRIDLINES);
    if (m_images.m_hImageList == nullptr && m_images.Create(16, 16, ILC_COLOR | ILC_MASK, 1, 1)) {
        HICON hIcon = ::LoadIconW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(IDI_SK_MEETING));
        if (hIcon != nullptr) {
            m_images.AddIcon(hIcon);
            ::DestroyIcon(hIcon);
        }
        SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(HIMAGELIST(m_images)));
    }
    const UINT texts[] = {IDS_SK_COLUMN_INITIATOR, IDS_SK_COLUMN_START, IDS_SK_COLUMN_ATTENDEES};
    for (int i = 0; i < 3; ++i) {
        CStringW strText;
        strText.LoadString(texts[i]);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        col.fmt = LVCFMT_LEFT;
        col.cx = 200;
        col.pszText = const_cast<wchar_t*>(strText.GetString());
        SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    HWND hHeader = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER, 0, 0));
    if (hHeader != nullptr && m_header.m_hWnd == nullptr && m_header.SubclassWindow(hHeader)) {
        m_header.SetBitmap(IDB_SK_HEADER);
    }
}

void CMeetListCtrl::SelectRow(int nRow)
{
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    if (SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&item))) {
        SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nRow), FALSE);
    }
}

int CMeetListCtrl::RowToMeeting(int nRow) const
{
    if (m_pData == nullptr || nRow < 0) {
        return -1;
    }
    int nIndex = m_nBase - nRow;
    return (nIndex >= 0 && nIndex < m_pData->m_arrMeetings.GetSize()) ? nIndex : -1;
}

int CMeetListCtrl::GetSelectedMeeting() const
{
    int nRow = static_cast<int>(
        SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return nRow < 0 ? -1 : RowToMeeting(nRow);
}

LRESULT CMeetListCtrl::SendToPane(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    HWND hPane = ::GetParent(::GetParent(m_hWnd));
    return hPane != nullptr ? ::SendMessageW(hPane, uMsg, wParam, lParam) : 0;
}

bool CMeetListCtrl::Fill(const BX_DateEx* pDate, bool bForce)
{
    int nMeetings = m_pData != nullptr ? m_pData->m_arrMeetings.GetSize() : 0;
    if (nMeetings == 0) {
        return false;
    }
    if (pDate != nullptr) {
        int nDay = pDate->GetDays();
        if (nDay == m_nShownDate && !bForce) {
            return false;
        }
        m_nLastSelected = -1;
        m_nShownDate = nDay;
        int nCount = 0;
        for (int i = nMeetings - 1; i >= 0; --i) {
            int nStart = m_pData->m_arrMeetings[i].m_dtStart.GetDays();
            if (nStart > nDay) {
                continue;
            }
            if (nStart < nDay) {
                break;
            }
            if (nCount == 0) {
                m_nBase = i;
            }
            ++nCount;
        }
        SendMessage(LVM_DELETEALLITEMS, 0, 0);
        if (nCount != 0) {
            SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(nCount), 0);
            SelectRow(0);
        }
        return true;
    }
    if (m_nShownDate == 0 && !bForce && nMeetings != 1) {
        return false;
    }
    m_nLastSelected = -1;
    SendMessage(LVM_DELETEALLITEMS, 0, 0);
    m_nShownDate = 0;
    SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(nMeetings), 0);
    m_nBase = nMeetings - 1;
    SelectRow(0);
    return true;
}

void CMeetListCtrl::SelectByKey(const wchar_t* pszKey)
{
    if (m_pData == nullptr || pszKey == nullptr) {
        return;
    }
    int nRows = static_cast<int>(SendMessage(LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < nRows; ++r) {
        int nIndex = RowToMeeting(r);
        if (nIndex >= 0 && MakeMeetingKey(m_pData->m_arrMeetings[nIndex]) == pszKey) {
            SelectRow(r);
            return;
        }
    }
}

void CMeetListCtrl::SelectIndex(int nMeetingIndex)
{
    SelectRow(m_nBase - nMeetingIndex);
}

bool CMeetListCtrl::DeleteSelected()
{
    return OnDelete();
}

bool CMeetListCtrl::ExportSelected()
{
    OnExport();
    return true;
}

bool CMeetListCtrl::OnDelete()
{
    int nIndex = GetSelectedMeeting();
    if (nIndex < 0) {
        return false;
    }
    int t = m_pData->m_arrMeetings[nIndex].m_dtStart.m_Time.m_nTime;
    CStringW strAsk, strCaption, strText;
    strAsk.LoadString(IDS_SK_ASK_DELETE_MEETING);
    strCaption.LoadString(IDS_SK_BOX_CAPTION);
    strText.Format(strAsk, t / 36000000, t / 600000 % 60, t / 10000 % 60);
    if (WinKit::UiSeam().ShowMessageBox(m_hWnd, strText, strCaption,
                                        MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK) {
        return false;
    }
    // Whether a meeting went is read from the array: the pane answers 0 either way, and a
    // refused delete leaves the array as it was.
    const int nBefore = m_pData->m_arrMeetings.GetSize();
    SendToPane(WM_SK_DELETE_MEETING, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(m_nShownDate));
    return m_pData->m_arrMeetings.GetSize() < nBefore;
}

void CMeetListCtrl::OnExport()
{
    int nIndex = GetSelectedMeeting();
    if (nIndex >= 0) {
        SendToPane(WM_SK_EXPORT_MEETING, static_cast<WPARAM>(nIndex), 0);
    }
}

LRESULT CMeetListCtrl::OnDeleteCmd(WORD, WORD, HWND, BOOL&)
{
    OnDelete();
    return 0;
}

LRESULT CMeetListCtrl::OnExportCmd(WORD, WORD, HWND, BOOL&)
{
    OnExport();
    return 0;
}

LRESULT CMeetListCtrl::OnGetDispInfo(int, LPNMHDR pnmh, BOOL&)
{
    NMLVDISPINFOW* pInfo = reinterpret_cast<NMLVDISPINFOW*>(pnmh);
    LVITEMW& item = pInfo->item;
    int nIndex = RowToMeeting(item.iItem);
    if (nIndex < 0) {
        return 0;
    }
    CMeetRecord& meeting = m_pData->m_arrMeetings[nIndex];
    if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) {
        item.iImage = 0;
    }
    if (item.mask & LVIF_PARAM) {
        item.lParam = reinterpret_cast<LPARAM>(&meeting);
    }
    if ((item.mask & LVIF_TEXT) && item.pszText != nullptr && item.cchTextMax > 0) {
        CStringW strText;
        switch (item.iSubItem) {
        case 0:
            strText = m_pData->GetAlias(meeting.m_idInitiator);
            break;
        case 1:
            strText = meeting.m_dtStart.FormatW(0, "-");
            break;
        case 2:
            strText.Format(L"%d", meeting.m_arrAttendees.GetSize());
            break;
        default:
            break;
        }
        wcsncpy(item.pszText, strText, static_cast<size_t>(item.cchTextMax - 1));
        item.pszText[item.cchTextMax - 1] = L'\0';
    }
    return 0;
}

LRESULT CMeetListCtrl::OnItemChanged(int, LPNMHDR pnmh, BOOL&)
{
    const NMLISTVIEW* pNm = reinterpret_cast<const NMLISTVIEW*>(pnmh);
    if (!(pNm->uNewState & LVIS_FOCUSED)) {
        return 0;
    }
    int nRow = static_cast<int>(
        SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (nRow != m_nLastSelected) {
        m_nLastSelected = nRow;
        int nIndex = RowToMeeting(nRow);
        if (nRow != -1 && nIndex >= 0) {
            SendToPane(WM_SK_SHOW_MEETING, static_cast<WPARAM>(nIndex), 0);
        }
    }
    return 0;
}

LRESULT CMeetListCtrl::OnRClick(int, LPNMHDR, BOOL&)
{
    POINT pt{};
    ::GetCursorPos(&pt);
    LVHITTESTINFO hit{};
    hit.pt = pt;
    ::ScreenToClient(m_hWnd, &hit.pt);
    SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.iItem < 0) {
        return 0;
    }
    SelectRow(hit.iItem);
    HMENU hMenu = ::LoadMenuW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(IDR_SK_LIST_MENU));
    if (hMenu != nullptr) {
        HMENU hSub = ::GetSubMenu(hMenu, 1);
        if (hSub != nullptr) {
            WinKit::UiSeam().ShowPopupMenu(hSub, TPM_RIGHTBUTTON, pt.x, pt.y, m_hWnd);
        }
        ::DestroyMenu(hMenu);
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return 0;
}

LRESULT CMeetListCtrl::OnCustomDraw(int, LPNMHDR pnmh, BOOL&)
{
    return PaintListCell(m_hWnd, reinterpret_cast<NMLVCUSTOMDRAW*>(pnmh));
}

// ---- CMeetDetailView -------------------------------------------------------------------------

void CMeetDetailView::SetStore(CScrollkeepData* pData)
{
    m_pData = pData;
    m_attendees.SetStore(pData);
    m_host.GetView().SetStore(pData);
}

LRESULT CMeetDetailView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rc{0, 0, 0, 0};
    m_attendees.Create(m_hWnd, &rc, nullptr,
                       WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER,
                       WS_EX_STATICEDGE);
    m_host.Create(m_hWnd, &rc, nullptr, WS_CHILD | WS_VISIBLE, 0);
    return 1;
}

LRESULT CMeetDetailView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    LayoutDetail(m_hWnd, m_host.m_hWnd, m_attendees.m_hWnd);
    return 0;
}

LRESULT CMeetDetailView::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    LayoutDetail(m_hWnd, m_host.m_hWnd, m_attendees.m_hWnd);
    PaintDetailDivider(m_hWnd);
    return 0;
}

void CMeetDetailView::ShowAttendees(const CMeetRecord& meeting)
{
    m_attendees.Fill(meeting.m_arrAttendees);
}

void CMeetDetailView::Clear()
{
    if (m_host.GetView().IsWindow()) {
        m_host.GetView().ClearAll();
    }
    if (m_attendees.IsWindow()) {
        m_attendees.SendMessage(LVM_DELETEALLITEMS, 0, 0);
    }
}

// ---- CMeetView -------------------------------------------------------------------------------

void CMeetView::SetStore(CScrollkeepData* pData)
{
    m_pData = pData;
    m_list.SetStore(pData);
    m_detail.SetStore(pData);
}

LRESULT CMeetView::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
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
    m_list.Create(m_splitter.m_hWnd, &rcZero, nullptr,
                  WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA |
                      LVS_NOSORTHEADER,
                  WS_EX_STATICEDGE);
    m_detail.Create(m_splitter.m_hWnd, &rcZero, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                    0);
    m_splitter.SetSplitterPanes(m_list.m_hWnd, m_detail.m_hWnd);
    m_splitter.SetSplitterPos(kMinPane);
    m_detail.GetHost().SetPageMode(kPageMode);
    return 0;
}

LRESULT CMeetView::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (m_splitter.IsWindow()) {
        m_splitter.SetWindowPos(nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                                SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

void CMeetView::InitList()
{
    m_list.Init();
}

int CMeetView::Reset()
{
    m_detail.GetHost().ResetPageBar(kPageMode);
    m_detail.GetHost().GetView().ClearAll();
    return 1;
}

void CMeetView::ClearList()
{
    if (m_list.IsWindow()) {
        m_list.SendMessage(LVM_DELETEALLITEMS, 0, 0);
    }
    m_detail.Clear();
}

bool CMeetView::IsMeetingIndex(WPARAM wParam) const
{
    int nIndex = static_cast<int>(wParam);
    return m_pData != nullptr && nIndex >= 0 && nIndex < m_pData->m_arrMeetings.GetSize();
}

LRESULT CMeetView::OnSelectMeeting(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!IsMeetingIndex(wParam)) {
        return 1;
    }
    const CMeetRecord& meeting = m_pData->m_arrMeetings[static_cast<int>(wParam)];
    m_query = CMeetPageQuery();
    m_query.m_nMeetID = meeting.m_nMeetID;
    m_query.m_nInitiatorID1 = static_cast<int>(meeting.m_idInitiator.GetPart1());
    m_query.m_nInitiatorID2 = static_cast<int>(meeting.m_idInitiator.GetPart2());
    m_bSelectionRender = true;
    ShowMeetingPage();
    m_bSelectionRender = false;
    m_detail.ShowAttendees(meeting);
    return 1;
}

LRESULT CMeetView::OnPageChange(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const PageState* pState = reinterpret_cast<const PageState*>(wParam);
    if (pState == nullptr || pState->nCurPage == m_query.m_nCurPage) {
        return 0;
    }
    m_query.m_nCurPage = pState->nCurPage;
    ShowMeetingPage();
    return 1;
}

int CMeetView::ShowMeetingPage()
{
    if (m_pData == nullptr) {
        return 0;
    }
    BX_List<CConvMsgRecord> records;
    int n = m_pData->LoadMeetingPage(records, m_query);
    CMsgViewHost& host = m_detail.GetHost();
    PageState state = host.GetPageState();
    if (n == -1 && !m_bSelectionRender) {
        host.SetPageState(state);
        return 0;
    }
    host.SetRedraw(FALSE);
    host.GetView().ClearAll();
    CHeaderStrings texts;
    texts.strSays.LoadString(IDS_SK_HEADER_SAID);
    texts.strTo.LoadString(IDS_SK_HEADER_TO);
    texts.strSelf.LoadString(IDS_SK_SYSTEM_MESSAGE);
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

LRESULT CMeetView::OnDeleteMeeting(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!IsMeetingIndex(wParam)) {
        return 0;
    }
    int nIndex = static_cast<int>(wParam);
    BX_DateEx day = m_pData->m_arrMeetings[nIndex].m_dtStart.Date();
    bool bAll = m_list.GetShownDate() == 0;
    if (!m_pData->DeleteMeeting(nIndex)) {
        return 0;
    }
    if (m_pData->HasMeetingOnDate(day)) {
        m_list.Fill(bAll ? nullptr : &day, true);
        return 0;
    }
    if (g_hMainWnd != nullptr) {
        ::SendMessageW(g_hMainWnd, WM_SK_MEETING_DATE_EMPTIED, static_cast<WPARAM>(day.GetDays()), 0);
    }
    if (bAll) {
        m_list.Fill(nullptr, true);
    }
    return 0;
}

LRESULT CMeetView::OnExportMeeting(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!IsMeetingIndex(wParam)) {
        return 0;
    }
    const CMeetRecord& meeting = m_pData->m_arrMeetings[static_cast<int>(wParam)];
    CStringW strPath;
    if (!ChooseTxtExportPath(::GetActiveWindow(), MakeMeetingExportName(meeting), nullptr,
                             strPath)) {
        return 0;
    }
    CTxtExportFile file;
    if (file.Open(strPath, m_hWnd)) {
        bool bOk = m_pData->ExportMeetingText(file.Get(), meeting);
        ReportExportResult(m_hWnd, file.Finish(bOk), IDS_SK_MEETING_EXPORT_DONE);
    }
    return 1;
}
