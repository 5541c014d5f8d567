/*
 * Hosts the history panes, which all fill the client area with one shown at a time: an SMS pane
 * with a day list above a text view, and the person, group, meeting and search views. The panes
 * are allocated in the constructor and deleted in the destructor; SetData hands every one the
 * store, and SwitchView picks the pane for a tree node's kind and parameter. Keyword search runs
 * on a worker thread: StartSearch copies its inputs into m_search and starts it, OnSearchEnd waits
 * for the thread and completes the search, then posts WM_SK_SEARCH_DONE, whose handler refreshes
 * the results and reports their count. OnDestroy also waits, so the worker never outlives this
 * object.
 */
#include "HistoryContentView.h"

#include "ViewerResources.h"

#include "GroupView.h"
#include "HistoryRichView.h"
#include "MeetView.h"
#include "P2PHistoryView.h"
#include "ScrollkeepData.h"
#include "SearchResultView.h"
#include "SmsListCtrl.h"
#include "ViewTexts.h"
#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"

namespace {

// Returns a string resource by value, so format strings and captions can be loaded inline.
CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

// Panes are made hidden; only the person view adds WS_VISIBLE, so it is the one shown first.
const DWORD kPaneStyle = WS_CHILD | WS_CLIPSIBLINGS;

}  // namespace

// Every pane object exists from construction on, so SetData and the switch code can use the
// pointers before any window is made.
CHistoryContentView::CHistoryContentView()
    : m_pSmsList(new CSmsListCtrl),
      m_pSmsText(new CHistoryRichView),
      m_pP2PView(new CP2PHistoryView),
      m_pGroupView(new CGroupView),
      m_pMeetView(new CMeetView),
      m_pSearchView(new CSearchResultView)
{
}

CHistoryContentView::~CHistoryContentView()
{
    // A window that outlives us cannot happen for a child; the worker is waited for in
    // WM_DESTROY. Should the object go without its window ever being made, no worker exists.
    delete m_pSearchView;
    delete m_pMeetView;
    delete m_pGroupView;
    delete m_pP2PView;
    delete m_pSmsText;
    delete m_pSmsList;
}

void CHistoryContentView::SetData(CScrollkeepData* pData)
{
    // SetData reaches each pane, including ones whose windows do not exist yet.
    m_pData = pData;
    m_pSmsList->SetStore(pData);
    m_pSmsText->SetStore(pData);
    m_pP2PView->SetData(pData);
    m_pGroupView->SetStore(pData);
    m_pMeetView->SetStore(pData);
    m_pSearchView->SetData(pData);
}

LRESULT CHistoryContentView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_wndSmsPane.Create(m_hWnd, nullptr, nullptr, kPaneStyle);
    // The SMS pane keeps a 150-pixel minimum and draws its bar with edge 2, without full drag.
    m_wndSmsPane.SetMinPaneSize(150);
    m_wndSmsPane.SetBarEdge(2);
    m_wndSmsPane.SetFullDrag(false);
    m_pSmsList->Create(m_wndSmsPane, nullptr, nullptr,
                       WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER,
                       WS_EX_STATICEDGE);
    // The text view gets a tab stop and a client edge only when its window was created.
    if (m_pSmsText->CreateView(m_wndSmsPane) != nullptr) {
        ::SetWindowLongPtrW(*m_pSmsText, GWL_STYLE,
                            ::GetWindowLongPtrW(*m_pSmsText, GWL_STYLE) | WS_TABSTOP);
        ::SetWindowLongPtrW(*m_pSmsText, GWL_EXSTYLE,
                            ::GetWindowLongPtrW(*m_pSmsText, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    }
    m_pP2PView->Create(m_hWnd, nullptr, nullptr, kPaneStyle | WS_VISIBLE, WS_EX_STATICEDGE);
    m_pGroupView->Create(m_hWnd, nullptr, nullptr, kPaneStyle, WS_EX_STATICEDGE);
    m_pMeetView->Create(m_hWnd, nullptr, nullptr, kPaneStyle, WS_EX_STATICEDGE);
    m_pSearchView->Create(m_hWnd, nullptr, nullptr, kPaneStyle, WS_EX_STATICEDGE);
    return 0;
}

LRESULT CHistoryContentView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rc;
    GetClientRect(&rc);
    const HWND panes[] = {m_wndSmsPane.m_hWnd, m_pP2PView->m_hWnd, m_pGroupView->m_hWnd,
                          m_pMeetView->m_hWnd, m_pSearchView->m_hWnd};
    // Panes whose windows were never made are skipped.
    for (HWND hPane : panes) {
        if (hPane != nullptr)
            ::SetWindowPos(hPane, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The SMS pane's children are not its splitter's panes: they share its area, list on top.
    if (m_wndSmsPane.IsWindow()) {
        const int cx = rc.right - rc.left;
        const int cy = rc.bottom - rc.top;
        // The list gets a third of the height but at least 150, or the whole height when that is
        // under 150: cy 600 gives 200, cy 300 gives 150, cy 120 gives 120.
        const int cyList = cy / 3 > 150 ? cy / 3 : (cy < 150 ? cy : 150);
        if (m_pSmsList->IsWindow())
            m_pSmsList->SetWindowPos(nullptr, 0, 0, cx, cyList, SWP_NOZORDER | SWP_NOACTIVATE);
        // The text starts 4 pixels below the list and its height stops at 0: cy 120 puts it at 124
        // with height 0.
        if (m_pSmsText->IsWindow())
            m_pSmsText->SetWindowPos(nullptr, 0, cyList + 4, cx,
                                     cy - cyList - 4 > 0 ? cy - cyList - 4 : 0,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

void CHistoryContentView::ShowPane(HWND hShow)
{
    const HWND panes[] = {m_wndSmsPane.m_hWnd, m_pP2PView->m_hWnd, m_pGroupView->m_hWnd,
                          m_pMeetView->m_hWnd, m_pSearchView->m_hWnd};
    for (HWND hPane : panes) {
        // Every pane except the wanted one is hidden first; a null hShow leaves all hidden.
        if (hPane != nullptr && hPane != hShow)
            ::ShowWindow(hPane, SW_HIDE);
    }
    if (hShow != nullptr)
        ::ShowWindow(hShow, SW_SHOW);
}

bool CHistoryContentView::RefreshAll()
{
    // Always true; each pane initializes only once its window exists, except the person view,
    // which is called in every case.
    m_pP2PView->InitChildren();
    if (m_pGroupView->IsWindow())
        m_pGroupView->InitLists();
    if (m_pMeetView->IsWindow())
        m_pMeetView->InitList();
    if (m_pSmsList->IsWindow())
        m_pSmsList->Init();
    return true;
}

void CHistoryContentView::SwitchView(int nCode, LPARAM lParam)
{
    // Codes with 1 in the high word are ignored; the low word names the kind of view.
    if ((nCode >> 16) == 1)
        return;
    const int nKind = nCode & 0xFFFF;
    switch (nKind) {
        case kViewPersonsRoot:
            ShowPane(m_pP2PView->m_hWnd);
            m_pP2PView->SetViewMode(true);
            // The first switch to the persons root only clears the flag; later ones notify the
            // peer list's selection, and when there is none the person view's pages are reset.
            if (m_bFirstSwitch) {
                m_bFirstSwitch = false;
            } else if (!m_pP2PView->GetPeerList().NotifySelectionIfAny() &&
                       m_pP2PView->IsWindow()) {
                m_pP2PView->SendMessage(WM_SK_RESET_PAGES, kPageModeP2P, 0);
            }
            break;
        case kViewPerson:
            ShowPane(m_pP2PView->m_hWnd);
            m_pP2PView->SetViewMode(false);
            // lParam points to the chosen CUserID; null, or a peer SetPeer refuses, clears the
            // message view.
            if (lParam == 0 ||
                !m_pP2PView->GetPeerDateList().SetPeer(*reinterpret_cast<const CUserID*>(lParam)))
                m_pP2PView->ClearMessageView();
            break;
        case kViewMeetingsRoot:
            ShowPane(m_pMeetView->m_hWnd);
            m_pMeetView->GetMeetList().Fill(nullptr, false);
            break;
        case kViewMeetingDay: {
            ShowPane(m_pMeetView->m_hWnd);
            const int nDay = static_cast<int>(lParam);
            // An invalid day number fills the meeting list for a default date.
            const BX_DateEx day = BX_DateEx::IsValidDays(nDay) ? BX_DateEx(nDay) : BX_DateEx();
            m_pMeetView->GetMeetList().Fill(&day, false);
            break;
        }
        case kViewGroupsRoot:
            ShowPane(m_pGroupView->m_hWnd);
            m_pGroupView->SetMode(true);
            // Reselecting the current date refills the group list for the day already chosen.
            m_pGroupView->GetByDateView().GetDateList()->OnSelectCurrent();
            break;
        case kViewGroup:
            ShowPane(m_pGroupView->m_hWnd);
            m_pGroupView->SetMode(false);
            // SetGroup is false when the group has no day, and the detail is then cleared.
            if (!m_pGroupView->GetDayList().SetGroup(static_cast<int>(lParam)))
                m_pGroupView->GetDetailView().Clear();
            break;
        case kViewSms:
            ShowPane(m_wndSmsPane.m_hWnd);
            break;
        case kViewSearch:
            ShowPane(m_pSearchView->m_hWnd);
            break;
        // Unknown kinds return before recording, so the last shown kind and parameter stay.
        default:
            return;
    }
    m_nShownKind = nKind;
    m_lShownParam = lParam;
}

bool CHistoryContentView::StartSearch(int nCategory, const CScrollkeepData::CSearchItem& item,
                                      const wchar_t* pszKeyword)
{
    // Only one search runs at a time, and it needs a store and a keyword.
    if (m_hSearchThread != nullptr || m_pData == nullptr || pszKeyword == nullptr)
        return false;
    if (!m_pData->PrepareSearch())
        return false;
    // The inputs live in this object, not on the stack, because the worker reads them after
    // StartSearch returns.
    m_search.nCategory = nCategory;
    m_search.item = item;
    m_search.strKeyword = pszKeyword;
    m_search.hNotify = m_hWnd;
    m_search.pData = m_pData;
    // The list gives up its rows before the worker owns the array.
    m_pSearchView->SetSearchRunning(true);
    DWORD dwThreadId = 0;
    HANDLE hThread = ::CreateThread(nullptr, 0, SearchThreadProc, &m_search, 0, &dwThreadId);
    // If the thread cannot start, the prepared search is abandoned and the view gets its rows
    // back.
    if (hThread == nullptr) {
        m_pData->AbandonSearch();
        m_pSearchView->SetSearchRunning(false);
        return false;
    }
    m_hSearchThread = hThread;
    m_dwSearchThreadId = dwThreadId;
    return true;
}

DWORD WINAPI CHistoryContentView::SearchThreadProc(LPVOID pParam) noexcept
{
    const auto* pInputs = static_cast<const SearchInputs*>(pParam);
    // Search gets this view's window as hNotify; the end notice is then sent to the main window.
    pInputs->pData->Search(pInputs->strKeyword, pInputs->nCategory, pInputs->item, 0,
                           pInputs->hNotify);
    HWND hMain = g_hMainWnd;
    if (hMain != nullptr)
        ::SendMessageW(hMain, WM_SK_SEARCH_FINISHED, 0, 0);
    return 0;
}

void CHistoryContentView::WaitForSearchWorker()
{
    if (m_hSearchThread == nullptr)
        return;
    // The worker's end notice to the main window is sent, not posted: keep answering sent
    // messages while waiting, or the two threads would wait for each other.
    for (;;) {
        const DWORD dw =
            ::MsgWaitForMultipleObjects(1, &m_hSearchThread, FALSE, INFINITE, QS_SENDMESSAGE);
        // WAIT_OBJECT_0 means the worker ended, and any result other than a pending sent message
        // also ends the loop.
        if (dw != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    ::CloseHandle(m_hSearchThread);
    m_hSearchThread = nullptr;
    m_dwSearchThreadId = 0;
    // The store finishes the search only after the worker has ended.
    if (m_pData != nullptr)
        m_pData->CompleteSearch();
    m_pSearchView->SetSearchRunning(false);
}

LRESULT CHistoryContentView::OnSearchEnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Without a running worker there is nothing to wait for.
    if (m_hSearchThread == nullptr)
        return 0;
    WaitForSearchWorker();
    // Posted, so refreshing the list and the count box happen after this handler returns.
    PostMessage(WM_SK_SEARCH_DONE, 0, 0);
    return 0;
}

LRESULT CHistoryContentView::OnSearchDone(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pSearchView->Refresh();
    // Without a store the count shown is 0.
    const int nCount = m_pData != nullptr ? m_pData->m_arrSearchResults.GetSize() : 0;
    CStringW strText;
    strText.Format(ResString(IDS_SK_SEARCH_COUNT), nCount);
    WinKit::UiSeam().ShowMessageBox(m_hWnd, strText, ResString(IDS_SK_BOX_CAPTION),
                                    MB_OK | MB_ICONINFORMATION);
    return 0;
}

LRESULT CHistoryContentView::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    WaitForSearchWorker();
    // FALSE lets default destroy handling run after the wait.
    bHandled = FALSE;
    return 0;
}

LRESULT CHistoryContentView::OnShowSearchPane(UINT, WPARAM, LPARAM, BOOL&)
{
    // Shows the search pane the same way the tree does.
    SwitchView(kViewSearch, 0);
    return 0;
}

LRESULT CHistoryContentView::OnSmsDay(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    return ShowSmsDay(static_cast<int>(wParam));
}

int CHistoryContentView::ShowSmsDay(int nDay)
{
    CHistoryRichView& view = *m_pSmsText;
    // Without a text window the answer is 0 with a store and -1 without one.
    if (!view.IsWindow())
        return m_pData != nullptr ? 0 : -1;
    view.SetRedraw(FALSE);
    view.ClearAll();
    view.BeginAppend();
    // Day 0, an invalid day or no store leaves the view empty; 0 with a store, -1 without.
    if (nDay == 0 || m_pData == nullptr || !BX_DateEx::IsValidDays(nDay)) {
        view.EndAppend();
        view.SetRedraw(TRUE);
        view.Invalidate();
        return m_pData == nullptr ? -1 : 0;
    }
    BX_List<CSmsRecord> list;
    m_pData->LoadSmsDay(BX_DateEx(nDay), list);
    const CStringW strSent = ResString(IDS_SK_SMS_HEADER_SENT);
    const CStringW strReceived = ResString(IDS_SK_SMS_HEADER_RECEIVED);
    const CStringW strMiddle = ResString(IDS_SK_SMS_HEADER_MIDDLE);
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        CSmsRecord& sms = list.GetNext(pos);
        // The low byte 1 marks a sent message: blue, with the receiver in the header; others
        // green, with the sender.
        const bool bSent = (sms.m_nSent & 0xFF) == 1;
        const COLORREF crText = bSent ? RGB(0, 0, 255) : RGB(0, 128, 64);
        CStringW strHeader = bSent ? strSent + sms.m_strReceiver : strReceived + sms.m_strSender;
        strHeader += strMiddle;
        const int t = sms.m_dtSend.m_Time.m_nTime;
        CStringW strTime;
        // Times count 10000 units a second: 452960000 gives 12:34:56.
        strTime.Format(L"(%0.2d:%0.2d:%0.2d)\r\n", t / 36000000, t / 600000 % 60, t / 10000 % 60);
        strHeader += strTime;
        view.AppendText(strHeader, 180, crText, 400);
        // Each message's body is loaded only as it is appended.
        m_pData->LoadSmsContent(sms);
        CStringW strBody = sms.m_strContent;
        strBody += L"\r\n\r\n";
        view.AppendText(strBody, 180, crText, 400);
    }
    view.EndAppend();
    view.SetRedraw(TRUE);
    ::RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return 1;
}

void CHistoryContentView::RefreshP2PIfVisible()
{
    // Only a shown person view whose date list is also shown re-notifies its selection.
    if (!m_pP2PView->IsWindow() || !m_pP2PView->IsWindowVisible())
        return;
    CPeerDateList& dates = m_pP2PView->GetPeerDateList();
    if (dates.IsWindow() && dates.IsWindowVisible())
        dates.NotifySelection();
}

void CHistoryContentView::RefreshGroupIfVisible()
{
    if (!m_pGroupView->IsWindow() || !m_pGroupView->IsWindowVisible())
        return;
    CGroupDayList& days = m_pGroupView->GetDayList();
    if (days.IsWindow() && days.IsWindowVisible())
        days.NotifySelection();
}

void CHistoryContentView::RefreshP2PAndGroups()
{
    m_pP2PView->Refresh();
    // The group pane refreshes only once its window exists.
    if (m_pGroupView->IsWindow())
        m_pGroupView->Refresh();
}

void CHistoryContentView::ClearSearchResults()
{
    if (m_hSearchThread != nullptr)
        return;  // the running search's end refreshes the list
    m_pSearchView->Clear();
}

bool CHistoryContentView::ExportMeeting()
{
    // A meeting is exported only when the list window exists.
    return m_pMeetView->GetMeetList().IsWindow() && m_pMeetView->GetMeetList().ExportSelected();
}

bool CHistoryContentView::DeleteMeeting()
{
    // A meeting is deleted only when the list window exists.
    return m_pMeetView->GetMeetList().IsWindow() && m_pMeetView->GetMeetList().DeleteSelected();
}

bool CHistoryContentView::ExportSms()
{
    // SMS export needs the list window; otherwise false.
    return m_pSmsList->IsWindow() && m_pSmsList->ExportSelectedDay();
}

bool CHistoryContentView::DeleteSmsDate()
{
    // SMS delete needs the list window; otherwise false.
    return m_pSmsList->IsWindow() && m_pSmsList->DeleteSelectedDay();
}

bool CHistoryContentView::SelectMeetingByKey(const wchar_t* pszKey)
{
    // The key is kept even when nothing can be selected; null is kept as an empty key.
    m_strMeetingKey = pszKey != nullptr ? pszKey : L"";
    CMeetListCtrl& list = m_pMeetView->GetMeetList();
    if (pszKey == nullptr || !list.IsWindow())
        return false;
    list.SelectByKey(pszKey);
    const int nIndex = list.GetSelectedMeeting();
    // Success only when the selected meeting's key is exactly the one asked for.
    return nIndex >= 0 && m_pData != nullptr &&
           MakeMeetingKey(m_pData->m_arrMeetings[nIndex]) == pszKey;
}
