// CMeetView, its meeting list and its detail view.
#include "MeetView.h"

#include "ConvPaneParts.h"
#include "TxtFileDialog.h"
#include "ListCellPaint.h"
#include "ScrollkeepData.h"
#include "ViewTexts.h"
#include "ViewerResources.h"
#include "WinKit/UiSeam.h"

namespace {

// The page mode passed to the page bar and the shared page renderer for meeting pages; Reset
// resets the page bar with it.
enum : int { kPageMode = 7 };

}  // namespace

// ---- CMeetListCtrl ---------------------------------------------------------------------------

CMeetListCtrl::~CMeetListCtrl()
{
    m_images.Destroy();
}

void CMeetListCtrl::Init()
{
    // Three 200-pixel columns in the order OnGetDispInfo answers them: subitem 0 is the initiator
    // alias, 1 the start time, 2 the attendee count.
    const ListColumn columns[] = {{IDS_SK_COLUMN_INITIATOR, LVCFMT_LEFT, 200},
                                  {IDS_SK_COLUMN_START, LVCFMT_LEFT, 200},
                                  {IDS_SK_COLUMN_ATTENDEES, LVCFMT_LEFT, 200}};
    SetUpPaneList(m_hWnd, columns, 3, &m_header, false, &m_images, IDI_SK_MEETING);
}

void CMeetListCtrl::SelectRow(int nRow)
{
    SelectListRow(m_hWnd, nRow);
}

// Row r maps to meeting index m_nBase - r, so rows run newest first: with m_nBase 9, row 0 is
// index 9 and row 3 is index 6. A row that maps outside the array, a negative row, or no store
// gives -1.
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
    int nRow = SelectedListRow(m_hWnd);
    return nRow < 0 ? -1 : RowToMeeting(nRow);
}

LRESULT CMeetListCtrl::SendToPane(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return SendToListPane(m_hWnd, uMsg, wParam, lParam);
}

bool CMeetListCtrl::Fill(const BX_DateEx* pDate, bool bForce)
{
    int nMeetings = m_pData != nullptr ? m_pData->m_arrMeetings.GetSize() : 0;
    if (nMeetings == 0) {
        return false;
    }
    // Day mode walks the array from its end, skipping later days and stopping at the first earlier
    // one, so it relies on the array being ordered by start. Example: start days 5, 6, 6, 6, 8 and
    // day 6 give m_nBase 3 and three rows mapping to indexes 3, 2 and 1.
    if (pDate != nullptr) {
        int nDay = pDate->GetDays();
        if (nDay == m_nShownDate && !bForce) {
            return false;
        }
        // Forgetting the last selected row lets OnItemChanged report row 0 again after the refill,
        // even if row 0 was selected before.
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
        // A day without meetings leaves the list empty but still counts as a change.
        if (nCount != 0) {
            SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(nCount), 0);
            SelectRow(0);
        }
        return true;
    }
    // m_nShownDate 0 marks the all-days view, and it starts at -1, so the first null call always
    // fills. An unforced repeat is skipped unless there is exactly one meeting.
    if (m_nShownDate == 0 && !bForce && nMeetings != 1) {
        return false;
    }
    m_nLastSelected = -1;
    SendMessage(LVM_DELETEALLITEMS, 0, 0);
    m_nShownDate = 0;
    SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(nMeetings), 0);
    // The base is the last index, so row 0 shows the newest meeting.
    m_nBase = nMeetings - 1;
    SelectRow(0);
    return true;
}

void CMeetListCtrl::SelectByKey(const wchar_t* pszKey)
{
    if (m_pData == nullptr || pszKey == nullptr) {
        return;
    }
    // A linear scan of the shown rows: the first row whose meeting key equals pszKey is selected,
    // and no match leaves the selection unchanged.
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
    // The inverse of RowToMeeting: with m_nBase 9, index 6 selects row 3.
    SelectRow(m_nBase - nMeetingIndex);
}

bool CMeetListCtrl::DeleteSelected()
{
    return OnDelete();
}

bool CMeetListCtrl::ExportSelected()
{
    OnExport();
    // Reports true whether or not a row was selected.
    return true;
}

bool CMeetListCtrl::OnDelete()
{
    int nIndex = GetSelectedMeeting();
    if (nIndex < 0) {
        return false;
    }
    // The start time splits into hours, minutes and seconds the same way as FormatRunTime:
    // 453000000 gives 12, 35 and 0 for the three format arguments of the question text.
    int t = m_pData->m_arrMeetings[nIndex].m_dtStart.m_Time.m_nTime;
    CStringW strAsk, strCaption, strText;
    strAsk.LoadString(IDS_SK_ASK_DELETE_MEETING);
    strCaption.LoadString(IDS_SK_BOX_CAPTION);
    strText.Format(strAsk, t / 36000000, t / 600000 % 60, t / 10000 % 60);
    // MB_DEFBUTTON2 makes Cancel the default, and any answer but OK ends without deleting.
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
    // Owner-data callback: a row that maps to no meeting leaves the item untouched.
    int nIndex = RowToMeeting(item.iItem);
    if (nIndex < 0) {
        return 0;
    }
    CMeetRecord& meeting = m_pData->m_arrMeetings[nIndex];
    // Only column 0 carries an image, and it is always entry 0 of the list's image list.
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
        CopyCellText(item, strText);
    }
    return 0;
}

LRESULT CMeetListCtrl::OnItemChanged(int, LPNMHDR pnmh, BOOL&)
{
    const NMLISTVIEW* pNm = reinterpret_cast<const NMLISTVIEW*>(pnmh);
    // Only notifications that set the focused state are acted on; all others return at once.
    if (!(pNm->uNewState & LVIS_FOCUSED)) {
        return 0;
    }
    int nRow = static_cast<int>(
        SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    // m_nLastSelected stops repeat notifications for the same row, so a meeting is shown once per
    // selection change. A cleared selection records -1 and sends nothing.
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
    ShowListRowMenu(m_hWnd, 1);
    return 0;
}

LRESULT CMeetListCtrl::OnCustomDraw(int, LPNMHDR pnmh, BOOL&)
{
    return PaintListCell(m_hWnd, reinterpret_cast<NMLVCUSTOMDRAW*>(pnmh));
}

// ---- CMeetDetailView -------------------------------------------------------------------------

void CMeetDetailView::SetStore(CScrollkeepData* pData)
{
    // The attendee list and the message view get the same store as this view.
    m_pData = pData;
    m_attendees.SetStore(pData);
    m_host.GetView().SetStore(pData);
}

LRESULT CMeetDetailView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    CreateDetailChildren(m_hWnd, m_attendees, m_host);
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
    ClearDetail(m_host, m_attendees.m_hWnd);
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
    // Default creation comes first, then the splitter, then both children with an empty rectangle;
    // PlacePaneSplitter then puts them in the splitter's panes.
    DefWindowProc(uMsg, wParam, lParam);
    CreatePaneSplitter(m_splitter, m_hWnd);
    RECT rcZero{0, 0, 0, 0};
    // LVS_OWNERDATA makes every row come from OnGetDispInfo, and LVS_SINGLESEL keeps the one
    // selected row that GetSelectedMeeting reads.
    m_list.Create(m_splitter.m_hWnd, &rcZero, nullptr,
                  WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA |
                      LVS_NOSORTHEADER,
                  WS_EX_STATICEDGE);
    m_detail.Create(m_splitter.m_hWnd, &rcZero, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                    0);
    PlacePaneSplitter(m_splitter, m_list.m_hWnd, m_detail.m_hWnd, m_detail.GetHost(), kPageMode);
    return 0;
}

LRESULT CMeetView::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    SizePaneSplitter(m_splitter, lParam);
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
    // The list window may not exist yet; the detail view is cleared either way.
    if (m_list.IsWindow()) {
        m_list.SendMessage(LVM_DELETEALLITEMS, 0, 0);
    }
    m_detail.Clear();
}

bool CMeetView::IsMeetingIndex(WPARAM wParam) const
{
    // The index is checked against the meeting array before any handler indexes it; without a
    // store every index is rejected.
    int nIndex = static_cast<int>(wParam);
    return m_pData != nullptr && nIndex >= 0 && nIndex < m_pData->m_arrMeetings.GetSize();
}

LRESULT CMeetView::OnSelectMeeting(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!IsMeetingIndex(wParam)) {
        return 1;
    }
    const CMeetRecord& meeting = m_pData->m_arrMeetings[static_cast<int>(wParam)];
    // Each selection starts from a default query, so only the meeting and initiator IDs are set,
    // and the previous meeting's page fields don't carry over.
    m_query = CMeetPageQuery();
    m_query.m_nMeetID = meeting.m_nMeetID;
    m_query.m_nInitiatorID1 = static_cast<int>(meeting.m_idInitiator.GetPart1());
    m_query.m_nInitiatorID2 = static_cast<int>(meeting.m_idInitiator.GetPart2());
    // m_bSelectionRender is true only during this render and is passed to ShowConvPage; page
    // changes render with it false.
    m_bSelectionRender = true;
    ShowMeetingPage();
    m_bSelectionRender = false;
    m_detail.ShowAttendees(meeting);
    return 1;
}

LRESULT CMeetView::OnPageChange(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // A 0 from TakePageRequest leaves the page and the view as they were.
    const int nPage = TakePageRequest(wParam, m_query.m_nCurPage);
    if (nPage == 0) {
        return 0;
    }
    m_query.m_nCurPage = nPage;
    ShowMeetingPage();
    return 1;
}

int CMeetView::ShowMeetingPage()
{
    if (m_pData == nullptr) {
        return 0;
    }
    // The lambda loads the current page of m_query from the store; ShowConvPage's result is
    // returned unchanged.
    return ShowConvPage(
        *m_pData, m_detail.GetHost(), kPageMode, m_bSelectionRender,
        [this](BX_List<CConvMsgRecord>& records) {
            return m_pData->LoadMeetingPage(records, m_query);
        },
        m_query.m_nRowCount, m_query.m_nCurPage, m_query.m_nPageCount);
}

LRESULT CMeetView::OnDeleteMeeting(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!IsMeetingIndex(wParam)) {
        return 0;
    }
    int nIndex = static_cast<int>(wParam);
    // The day and the view mode are taken before DeleteMeeting changes the array.
    BX_DateEx day = m_pData->m_arrMeetings[nIndex].m_dtStart.Date();
    bool bAll = m_list.GetShownDate() == 0;
    if (!m_pData->DeleteMeeting(nIndex)) {
        return 0;
    }
    // If meetings are left on that day, the same view (one day or all days) is refilled, with
    // bForce set because the shown date has not changed.
    if (m_pData->HasMeetingOnDate(day)) {
        m_list.Fill(bAll ? nullptr : &day, true);
        return 0;
    }
    // If the day's last meeting went, the main window is told the day number; only the all-days
    // view is refilled here.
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
    // The export goes through the shared text-file dialog with a name made from the meeting; the
    // lambda writes the meeting's text to the opened file.
    const bool bAccepted = ExportTxtFile(
        ::GetActiveWindow(), m_hWnd, MakeMeetingExportName(meeting), nullptr,
        IDS_SK_MEETING_EXPORT_DONE,
        [this, &meeting](FILE* pFile) { return m_pData->ExportMeetingText(pFile, meeting); });
    return bAccepted ? 1 : 0;
}
