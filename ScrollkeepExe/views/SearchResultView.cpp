/*
 * Shows search results as a virtual report list above or beside a rich message view, the two
 * joined by a splitter. The list holds no item data: Refresh gives it only a count, and each cell
 * is formatted on request from the store's result array, read in place. Selecting a row posts its
 * index to this view, which formats a header and a body and writes them into the rich view; a
 * double click posts the index to the main window instead. While a search runs, the list answers
 * no cell or selection requests and both panes are emptied, because the array is stable only while
 * no search runs.
 */
#include "SearchResultView.h"

#include "ViewerResources.h"

#include <initializer_list>

#include "HistoryRichView.h"
#include "MessageRuns.h"
#include "ScrollkeepData.h"
#include "WinKit/Strings.h"

namespace {

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

const UINT kHeaderBitmap = 117;
// The last time of day before 24 hours, at 10000 units per second, which is what the divisors in
// FormatResultDateTime use.
const int kMaxTime = 863999999;

}  // namespace

CStringW FormatResultDateTime(int nDay, int nTime)
{
    const BX_DateEx day = BX_DateEx::IsValidDays(nDay) ? BX_DateEx(nDay) : BX_DateEx();
    // A time outside one day shows as midnight. For example, 451230000 gives hours
    // 451230000/36000000 = 12, minutes 752 % 60 = 32 and seconds 45123 % 60 = 3, so "12:32:03".
    const int t = (nTime >= 0 && nTime <= kMaxTime) ? nTime : 0;
    CStringW s;
    s.Format(L"%d-%02d-%02d %02d:%02d:%02d", day.GetYear(), day.GetMonth(), day.GetDay(),
             t / 36000000, t / 600000 % 60, t / 10000 % 60);
    return s;
}

CStringW FormatResultHeader(const CStringW& strAlias, const CStringW& strSaid, int nDay, int nTime)
{
    BX_DateTimeEx dt;
    // An invalid day count leaves the default date in dt, and an out-of-range time becomes 0.
    if (BX_DateEx::IsValidDays(nDay))
        dt.m_nDays = nDay;
    dt.m_Time = BX_TimeEx((nTime >= 0 && nTime <= kMaxTime) ? nTime : 0);
    CStringW s;
    s.Format(L"%s %s:(%s)\r\n", strAlias.GetString(), strSaid.GetString(),
             dt.FormatW(0, "-").GetString());
    return s;
}

// CSearchResultList ---------------------------------------------------------------------------

CSearchResultList::CSearchResultList()
{
    // The order of the three kind names must match the icon order in Init, because m_nKind picks
    // both the image and the name.
    m_strKinds[0] = ResString(IDS_SK_ROOT_PERSONS);
    m_strKinds[1] = ResString(IDS_SK_ROOT_GROUPS);
    m_strKinds[2] = ResString(IDS_SK_ROOT_MEETINGS);
}

CSearchResultList::~CSearchResultList()
{
    // The header is unsubclassed while its window still exists, so it no longer runs through this
    // object.
    if (m_wndHeader.IsWindow())
        m_wndHeader.UnsubclassWindow();
    m_images.Destroy();
}

void CSearchResultList::Init()
{
    SetExtendedListViewStyle(LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT |
                             LVS_EX_GRIDLINES);
    if (m_images.Create(16, 16, ILC_COLOR8 | ILC_MASK, 2, 2)) {
        // Icons are appended in order, so they get image indexes 0, 1 and 2. A failed load still
        // appends a null icon and skips the destroy.
        for (UINT nIcon : {242u, 108u, 107u}) {
            HICON hIcon = static_cast<HICON>(::LoadImageW(WinKit::GetResourceInstance(),
                                                          MAKEINTRESOURCEW(nIcon), IMAGE_ICON, 16,
                                                          16, LR_DEFAULTCOLOR));
            ::ImageList_ReplaceIcon(m_images, -1, hIcon);
            if (hIcon != nullptr)
                ::DestroyIcon(hIcon);
        }
        SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL,
                    reinterpret_cast<LPARAM>(static_cast<HIMAGELIST>(m_images)));
    }
    InsertColumn(0, ResString(IDS_SK_COLUMN_SENDER), LVCFMT_LEFT, 150);
    InsertColumn(1, ResString(IDS_SK_COLUMN_KIND), LVCFMT_LEFT, 150);
    InsertColumn(2, ResString(IDS_SK_COLUMN_TIME), LVCFMT_LEFT, 150);
    InsertColumn(3, ResString(IDS_SK_COLUMN_MESSAGE), LVCFMT_LEFT, 600);
    HWND hHeader = GetHeader();
    // The header bitmap is set only when subclassing succeeds.
    if (hHeader != nullptr && m_wndHeader.SubclassWindow(hHeader))
        m_wndHeader.SetBitmap(kHeaderBitmap);
}

void CSearchResultList::OnGetDispInfo(NMLVDISPINFOW* pInfo)
{
    const int nItem = pInfo->item.iItem;
    // Out-of-range rows, a missing store or a running search leave the display info unfilled,
    // which shows the row as blank.
    if (m_pData == nullptr || m_bSearchRunning || nItem < 0 ||
        nItem >= m_pData->m_arrSearchResults.GetSize())
        return;
    // Read in place: the array is not copied, and not changed while no search runs.
    const CSearchResult& result = m_pData->m_arrSearchResults[nItem];
    if ((pInfo->item.mask & LVIF_IMAGE) != 0 && pInfo->item.iSubItem == 0)
        pInfo->item.iImage = result.m_nKind;
    if ((pInfo->item.mask & LVIF_PARAM) != 0)
        pInfo->item.lParam = result.m_nIndexID;
    if ((pInfo->item.mask & LVIF_TEXT) == 0 || pInfo->item.pszText == nullptr ||
        pInfo->item.cchTextMax <= 0)
        return;
    switch (pInfo->item.iSubItem) {
        case 0:
            m_strCell = m_pData->GetAlias(result.m_idSender);
            break;
        // A kind outside 0 to 2 shows an empty cell rather than indexing past m_strKinds.
        case 1:
            m_strCell = (result.m_nKind >= 0 && result.m_nKind <= 2) ? m_strKinds[result.m_nKind]
                                                                     : CStringW();
            break;
        case 2:
            m_strCell =
                FormatResultDateTime(result.m_dtSend.m_nDays, result.m_dtSend.m_Time.m_nTime);
            break;
        case 3:
            m_strCell = result.m_strText;
            break;
        default:
            m_strCell.Empty();
            break;
    }
    ::lstrcpynW(pInfo->item.pszText, m_strCell, pInfo->item.cchTextMax);
}

LRESULT CSearchResultList::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    auto* pnmh = reinterpret_cast<NMHDR*>(lParam);
    switch (pnmh->code) {
        case LVN_GETDISPINFOW:
            OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW*>(lParam));
            return 0;
        case LVN_ITEMCHANGED: {
            auto* pInfo = reinterpret_cast<NMLISTVIEW*>(lParam);
            // Only a row that becomes selected counts; deselection and repeated notices for a row
            // already selected post nothing.
            if (m_bSearchRunning || (pInfo->uOldState & LVIS_SELECTED) != 0 ||
                (pInfo->uNewState & LVIS_SELECTED) == 0)
                return 0;
            const int nSel = GetNextItem(-1, LVNI_SELECTED);
            // The list's parent is the splitter, whose parent is this view, so the index reaches
            // OnShowResult here.
            HWND hPane = ::GetParent(GetParent());
            if (nSel >= 0 && hPane != nullptr)
                ::PostMessageW(hPane, WM_SK_SHOW_RESULT, static_cast<WPARAM>(nSel), 0);
            return 0;
        }
        case NM_DBLCLK: {
            if (m_bSearchRunning || g_hMainWnd == nullptr)
                return 0;
            // The hit test uses the cursor's position when the notice is handled, mapped to list
            // coordinates. A click outside any row posts nothing.
            LVHITTESTINFO hit = {};
            ::GetCursorPos(&hit.pt);
            ::ScreenToClient(m_hWnd, &hit.pt);
            SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.iItem >= 0 && hit.iItem < GetItemCount() && (hit.flags & LVHT_ONITEM) != 0)
                ::PostMessageW(g_hMainWnd, WM_SK_SEARCH_RESULT_OPEN, static_cast<WPARAM>(hit.iItem),
                               0);
            return 0;
        }
        default:
            // Other notifications go back to the message map.
            bHandled = FALSE;
            return 0;
    }
}

// CSearchResultView ---------------------------------------------------------------------------

CSearchResultView::CSearchResultView() = default;
CSearchResultView::~CSearchResultView()
{
    // The rich view is owned here, created on demand in CreateRichView.
    delete m_pRich;
}

void CSearchResultView::SetData(CScrollkeepData* pData)
{
    m_pData = pData;
    m_wndList.SetData(pData);
    // A rich view that does not exist yet gets the store when CreateRichView runs.
    if (m_pRich != nullptr)
        m_pRich->SetStore(pData);
}

LRESULT CSearchResultView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_wndSplitter.Create(m_hWnd, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    m_wndSplitter.SetMinPaneSize(150);
    m_wndSplitter.SetBarEdge(2);
    m_wndSplitter.SetFullDrag(false);
    // The rich view is created before the list, and both must exist before SetSplitterPanes joins
    // them. Init needs the list window, so it comes last.
    HWND hRich = CreateRichView();
    m_wndList.Create(
        m_wndSplitter, nullptr, nullptr,
        WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA | LVS_NOSORTHEADER,
        WS_EX_STATICEDGE);
    m_wndSplitter.SetSplitterPanes(m_wndList, hRich);
    m_wndList.Init();
    return 0;
}

LRESULT CSearchResultView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rc;
    GetClientRect(&rc);
    // WM_SIZE can arrive before OnCreate has made the splitter.
    if (m_wndSplitter.IsWindow())
        m_wndSplitter.SetWindowPos(nullptr, &rc, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

void CSearchResultView::Refresh()
{
    if (m_wndList.IsWindow()) {
        m_wndList.DeleteAllItems();
        // DeleteAllItems drops the old rows before the new count is set, so the list asks again
        // for every cell.
        m_wndList.SetItemCount(m_pData != nullptr ? m_pData->m_arrSearchResults.GetSize() : 0);
    }
    ClearRichView();
}

void CSearchResultView::Clear()
{
    if (m_wndList.IsWindow()) {
        m_wndList.DeleteAllItems();
        m_wndList.SetItemCount(0);
    }
    ClearRichView();
}

void CSearchResultView::SetSearchRunning(bool bRunning)
{
    m_wndList.SetSearchRunning(bRunning);
    // Clearing here empties both panes for as long as the results are being rebuilt.
    if (bRunning)
        Clear();
}

LRESULT CSearchResultView::OnShowResult(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const int nIndex = static_cast<int>(wParam);
    if (m_pData == nullptr || m_wndList.IsSearchRunning() || nIndex < 0 ||
        nIndex >= m_pData->m_arrSearchResults.GetSize())
        return 0;
    const CSearchResult& result = m_pData->m_arrSearchResults[nIndex];
    const CStringW strHeader =
        FormatResultHeader(m_pData->GetAlias(result.m_idSender), ResString(IDS_SK_HEADER_SAID),
                           result.m_dtSend.m_nDays, result.m_dtSend.m_Time.m_nTime);
    CStringW strBody = result.m_strText;
    // The blank line after the body separates it from anything appended later.
    strBody += L"\r\n\r\n";
    ShowRuns(strHeader, strBody);
    return 0;
}

// The message view --------------------------------------------------------------------------

HWND CSearchResultView::CreateRichView()
{
    if (m_pRich == nullptr)
        m_pRich = new CHistoryRichView;
    m_pRich->SetStore(m_pData);
    HWND hRich = m_pRich->CreateView(m_wndSplitter);
    if (hRich != nullptr) {
        ::SetWindowLongPtrW(hRich, GWL_STYLE, ::GetWindowLongPtrW(hRich, GWL_STYLE) | WS_TABSTOP);
        ::SetWindowLongPtrW(hRich, GWL_EXSTYLE,
                            ::GetWindowLongPtrW(hRich, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
        ::SetWindowPos(hRich, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                           SWP_FRAMECHANGED);
    }
    return hRich;
}

void CSearchResultView::ClearRichView()
{
    if (m_pRich != nullptr && m_pRich->IsWindow())
        m_pRich->ClearAll();
}

void CSearchResultView::ShowRuns(const CStringW& strHeader, const CStringW& strBody)
{
    if (m_pRich == nullptr || !m_pRich->IsWindow())
        return;
    // With redraw off, ClearAll and both runs paint nothing, and RedrawWindow then paints the
    // result once, erasing the background first.
    m_pRich->SetRedraw(FALSE);
    m_pRich->ClearAll();
    m_pRich->BeginAppend();
    // The header's "说:(" would read as an emotion code: only the body carries markup.
    m_pRich->AppendText(strHeader, 180, kRunPeerColour, 400, false);
    m_pRich->AppendText(strBody, 180, kRunBodyColour, 400);
    m_pRich->EndAppend();
    m_pRich->SetRedraw(TRUE);
    ::RedrawWindow(*m_pRich, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
