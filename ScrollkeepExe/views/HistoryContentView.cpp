#include "HistoryContentView.h"

#include "P2PHistoryView.h"
#include "ScrollkeepData.h"
#include "SearchResultView.h"
#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"

namespace {

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

const DWORD kPaneStyle = WS_CHILD | WS_CLIPSIBLINGS;

}  // namespace

CHistoryContentView::CHistoryContentView()
    : m_pP2PView(new CP2PHistoryView), m_pSearchView(new CSearchResultView)
{
}

CHistoryContentView::~CHistoryContentView()
{
    // A window that outlives us cannot happen for a child; the worker is waited for in
    // WM_DESTROY. Should the object go without its window ever being made, no worker exists.
    delete m_pSearchView;
    delete m_pP2PView;
}

void CHistoryContentView::SetData(CScrollkeepData* pData)
{
    m_pData = pData;
    m_pP2PView->SetData(pData);
    m_pSearchView->SetData(pData);
}

LRESULT CHistoryContentView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pP2PView->Create(m_hWnd, nullptr, nullptr, kPaneStyle | WS_VISIBLE, WS_EX_STATICEDGE);
    m_pSearchView->Create(m_hWnd, nullptr, nullptr, kPaneStyle, WS_EX_STATICEDGE);
    return 0;
}

LRESULT CHistoryContentView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rc;
    GetClientRect(&rc);
    const HWND panes[] = {m_pP2PView->m_hWnd, m_pSearchView->m_hWnd};
    for (HWND hPane : panes) {
        if (hPane != nullptr)
            ::SetWindowPos(hPane, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

void CHistoryContentView::ShowPane(HWND hShow)
{
    const HWND panes[] = {m_pP2PView->m_hWnd, m_pSearchView->m_hWnd};
    for (HWND hPane : panes) {
        if (hPane != nullptr && hPane != hShow)
            ::ShowWindow(hPane, SW_HIDE);
    }
    if (hShow != nullptr)
        ::ShowWindow(hShow, SW_SHOW);
}

bool CHistoryContentView::RefreshAll()
{
    m_pP2PView->InitChildren();
    return true;
}

void CHistoryContentView::SwitchView(int nCode, LPARAM lParam)
{
    if ((nCode >> 16) == 1)
        return;
    const int nKind = nCode & 0xFFFF;
    switch (nKind) {
        case kViewPersonsRoot:
            ShowPane(m_pP2PView->m_hWnd);
            m_pP2PView->SetViewMode(true);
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
            if (lParam == 0 ||
                !m_pP2PView->GetPeerDateList().SetPeer(*reinterpret_cast<const CUserID*>(lParam)))
                m_pP2PView->ClearMessageView();
            break;
        case kViewMeetingsRoot:
        case kViewMeetingDay:
        case kViewGroupsRoot:
        case kViewGroup:
        case kViewSms:
            ShowPane(nullptr);
            break;
        case kViewSearch:
            ShowPane(m_pSearchView->m_hWnd);
            break;
        default:
            return;
    }
    m_nShownKind = nKind;
    m_lShownParam = lParam;
}

bool CHistoryContentView::StartSearch(int nCategory, const CScrollkeepData::CSearchItem& item,
                                      const wchar_t* pszKeyword)
{
    if (m_hSearchThread != nullptr || m_pData == nullptr || pszKeyword == nullptr)
        return false;
    if (!m_pData->PrepareSearch())
        return false;
    m_search.nCategory = nCategory;
    m_search.item = item;
    m_search.strKeyword = pszKeyword;
    m_search.hNotify = m_hWnd;
    m_search.pData = m_pData;
    // The list gives up its rows before the worker owns the array.
    m_pSearchView->SetSearchRunning(true);
    DWORD dwThreadId = 0;
    HANDLE hThread = ::CreateThread(nullptr, 0, SearchThreadProc, &m_search, 0, &dwThreadId);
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
        if (dw != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    ::CloseHandle(m_hSearchThread);
    m_hSearchThread = nullptr;
    m_dwSearchThreadId = 0;
    if (m_pData != nullptr)
        m_pData->CompleteSearch();
    m_pSearchView->SetSearchRunning(false);
}

LRESULT CHistoryContentView::OnSearchEnd(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_hSearchThread == nullptr)
        return 0;
    WaitForSearchWorker();
    PostMessage(WM_SK_SEARCH_DONE, 0, 0);
    return 0;
}

LRESULT CHistoryContentView::OnSearchDone(UINT, WPARAM, LPARAM, BOOL&)
{
    m_pSearchView->Refresh();
    const int nCount = m_pData != nullptr ? m_pData->m_arrSearchResults.GetSize() : 0;
    CStringW strText;
    strText.Format(ResString(35), nCount);
    WinKit::UiSeam().ShowMessageBox(m_hWnd, strText, ResString(2), MB_OK | MB_ICONINFORMATION);
    return 0;
}

LRESULT CHistoryContentView::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    WaitForSearchWorker();
    bHandled = FALSE;
    return 0;
}

LRESULT CHistoryContentView::OnShowSearchPane(UINT, WPARAM, LPARAM, BOOL&)
{
    SwitchView(kViewSearch, 0);
    return 0;
}

LRESULT CHistoryContentView::OnSmsDay(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

void CHistoryContentView::RefreshP2PIfVisible()
{
    if (!m_pP2PView->IsWindow() || !m_pP2PView->IsWindowVisible())
        return;
    CPeerDateList& dates = m_pP2PView->GetPeerDateList();
    if (dates.IsWindow() && dates.IsWindowVisible())
        dates.NotifySelection();
}

void CHistoryContentView::RefreshGroupIfVisible() {}

void CHistoryContentView::RefreshP2PAndGroups()
{
    m_pP2PView->Refresh();
}

void CHistoryContentView::ClearSearchResults()
{
    if (m_hSearchThread != nullptr)
        return;  // the running search's end refreshes the list
    m_pSearchView->Clear();
}

bool CHistoryContentView::ExportMeeting()
{
    return false;
}

bool CHistoryContentView::DeleteMeeting()
{
    return false;
}

bool CHistoryContentView::ExportSms()
{
    return false;
}

bool CHistoryContentView::DeleteSmsDate()
{
    return false;
}

bool CHistoryContentView::SelectMeetingByKey(const wchar_t* pszKey)
{
    m_strMeetingKey = pszKey != nullptr ? pszKey : L"";
    return false;
}
