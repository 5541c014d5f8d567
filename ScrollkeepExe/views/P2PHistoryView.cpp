/*
 * Implements the person-to-person pane and its two choosers. CP2PHistoryView owns a splitter whose
 * first pane is either the by-date browser or the peer's day list (SetViewMode) and whose second
 * pane is a heap-allocated CMsgViewHost. The choosers reach the pane only through synchronous
 * messages that carry a day number and a pointer to their CUserID: show a conversation, delete a
 * day, export a day. The page bar asks for another page with WM_SK_GOTO_PAGE. To show a page, the
 * pane loads it from the store, appends its runs to the view with drawing off, and then gives the
 * bar the new state through m_barState.
 */
#include "P2PHistoryView.h"

#include "ViewerResources.h"

#include <algorithm>
#include <vector>

#include "MessageRuns.h"
#include "MsgViewHost.h"
#include "PageBar.h"
#include "ScrollkeepData.h"
#include "TxtFileDialog.h"
#include "WinKit/Gdi.h"
#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"

namespace {

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

// Image ID given to the skinned header of the peer-date list once the header has been subclassed.
const UINT kHeaderBitmap = 117;
const int kDateListWidth = 150;
// The by-date browser's two lists leave a 6-pixel strip between x = 150 and x = 156, which OnPaint
// fills with kGapColour and a raised edge.
const int kGapLeft = 150;
const int kGapRight = 156;
const COLORREF kGapColour = RGB(140, 169, 229);

}  // namespace

// CP2PByDateView ------------------------------------------------------------------------------

void CP2PByDateView::SetData(CScrollkeepData* pData)
{
    // The store pointer is kept here and passed on to the peer list; the date list gets the
    // store's day map only in Init and RefillDates.
    m_pData = pData;
    m_wndPeers.SetData(pData);
}

// Runs after the windows exist: the peer list needs its window for its columns, and the date list
// is filled only when a store was given.
void CP2PByDateView::Init()
{
    m_wndPeers.InitColumns();
    if (m_pData != nullptr)
        m_wndDates.FillFromMap(m_pData->m_mapP2PDays, false);
}

void CP2PByDateView::RefillDates()
{
    if (m_pData != nullptr)
        m_wndDates.FillFromMap(m_pData->m_mapP2PDays, true);
}

LRESULT CP2PByDateView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The date list is owner-data, so it holds only a row count and asks for its text; the peer
    // list is an ordinary report list.
    m_wndDates.Create(m_hWnd, nullptr, nullptr,
                      WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                          LVS_OWNERDATA | LVS_NOSORTHEADER,
                      WS_EX_STATICEDGE);
    m_wndPeers.Create(
        m_hWnd, nullptr, nullptr,
        WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
        WS_EX_STATICEDGE);
    m_wndPeers.SetExtendedListViewStyle(LVS_EX_ONECLICKACTIVATE | LVS_EX_GRIDLINES);
    return 0;
}

LRESULT CP2PByDateView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rc;
    GetClientRect(&rc);
    const int cy = rc.bottom - rc.top;
    if (m_wndDates.IsWindow()) {
        // The date list keeps a fixed 150 pixels and the full height; its one column is its client
        // width less 20, and the header is repainted to match.
        m_wndDates.SetWindowPos(nullptr, 0, 0, kDateListWidth, cy, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT rcList;
        m_wndDates.GetClientRect(&rcList);
        m_wndDates.SendMessage(LVM_SETCOLUMNWIDTH, 0, (rcList.right - rcList.left) - 20);
        ::InvalidateRect(m_wndDates.GetHeader(), nullptr, TRUE);
    }
    if (m_wndPeers.IsWindow()) {
        // The peer list starts at x = 156: with an 800-pixel client it gets 644 pixels, and a
        // client narrower than 156 gives it width 0 rather than a negative width.
        const int cx = rc.right - kGapRight;
        m_wndPeers.SetWindowPos(nullptr, kGapRight, 0, cx > 0 ? cx : 0, cy,
                                SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

LRESULT CP2PByDateView::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC hDC = ::BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    // Only the gap strip is painted here; the two lists cover the rest of the client area.
    RECT rcGap = {kGapLeft, rc.top, kGapRight, rc.bottom};
    HBRUSH hBrush = ::CreateSolidBrush(kGapColour);
    ::FillRect(hDC, &rcGap, hBrush);
    ::DeleteObject(hBrush);
    ::DrawEdge(hDC, &rcGap, BDR_RAISEDINNER, BF_LEFT | BF_RIGHT);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CP2PByDateView::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Reports the background as erased without drawing it: the lists and the gap painted in
    // OnPaint cover the whole client area.
    return 1;
}

LRESULT CP2PByDateView::OnDayChosen(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // wParam is the chosen day's number; the old rows are freed before that day's peers are
    // listed.
    m_wndPeers.FreeAllRows();
    m_wndPeers.FillForDay(static_cast<int>(wParam));
    return 0;
}

// CPeerDateList -------------------------------------------------------------------------------

CPeerDateList::CPeerDateList()
{
    // The date format is loaded once and used by every display request and by the delete prompt.
    m_strDateFormat.LoadString(IDS_SK_DATE_FORMAT);
}

CPeerDateList::~CPeerDateList()
{
    // The header is unsubclassed while its window still exists, and the list's image list is
    // destroyed here.
    if (m_wndHeader.IsWindow())
        m_wndHeader.UnsubclassWindow();
    m_images.Destroy();
}

void CPeerDateList::InitColumns()
{
    SetExtendedListViewStyle(LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT |
                             LVS_EX_GRIDLINES);
    // One 16x16 icon goes into the small image list; ImageList_ReplaceIcon with -1 appends a copy,
    // so the loaded icon is destroyed right away. Column 0 draws image 0 in OnCustomDraw.
    if (m_images.Create(16, 16, ILC_COLOR8 | ILC_MASK, 2, 2)) {
        HICON hIcon =
            static_cast<HICON>(::LoadImageW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(110),
                                            IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        ::ImageList_ReplaceIcon(m_images, -1, hIcon);
        if (hIcon != nullptr)
            ::DestroyIcon(hIcon);
        SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL,
                    reinterpret_cast<LPARAM>(static_cast<HIMAGELIST>(m_images)));
    }
    InsertColumn(0, ResString(IDS_SK_COLUMN_DATE), LVCFMT_CENTER, 200);
    InsertColumn(1, ResString(IDS_SK_COLUMN_NAME), LVCFMT_LEFT, 500);
    HWND hHeader = GetHeader();
    // The header is skinned only when it exists and subclassing succeeds; otherwise it stays a
    // plain header.
    if (hHeader != nullptr && m_wndHeader.SubclassWindow(hHeader))
        m_wndHeader.SetBitmap(kHeaderBitmap);
}

bool CPeerDateList::SetPeer(const CUserID& id)
{
    // An invalid ID leaves the previous peer and rows as they were.
    if (!id.IsValid())
        return false;
    m_peer = id;
    Refill();
    // When any day was found, Refill has already selected the newest one.
    return !m_days.empty();
}

void CPeerDateList::Clear()
{
    // m_days is emptied before the control is, so a display request made in between falls outside
    // the range check in OnReflectedNotify and gets nothing.
    m_days.clear();
    if (IsWindow()) {
        DeleteAllItems();
        SetItemCount(0);
    }
}

void CPeerDateList::Refill()
{
    Clear();
    if (m_pData == nullptr)
        return;
    // The peer's alias is looked up once here; the second column of every row shows it.
    m_strName = m_pData->GetAlias(m_peer);
    // The store's index maps a day number to the IDs of the peers of that day. A day is taken
    // once, at its first match, so a peer listed twice on one day still gives one row.
    POSITION pos = m_pData->m_mapP2PDays.GetStartPosition();
    while (pos != nullptr) {
        UINT nDay = 0;
        CUserIDArray* pIds = nullptr;
        m_pData->m_mapP2PDays.GetNextAssoc(pos, nDay, pIds);
        if (pIds == nullptr)
            continue;
        for (int i = 0; i < pIds->GetSize(); ++i) {
            if ((*pIds)[i] == m_peer) {
                m_days.push_back(static_cast<int>(nDay));
                break;
            }
        }
    }
    // Sorted in descending order so that row 0 is the newest day: days 5, 9 and 7 become 9, 7, 5.
    std::stable_sort(m_days.begin(), m_days.end(), [](int a, int b) { return a > b; });
    if (m_days.empty() || !IsWindow())
        return;
    // With owner data only the count is set; each row is drawn from m_days through
    // LVN_GETDISPINFO.
    SetItemCount(static_cast<int>(m_days.size()));
    // Selecting row 0 raises LVN_ITEMCHANGED, which, once reflected to the list, reaches
    // NotifySelection and asks the pane to show that day.
    SelectRow(0);
}

void CPeerDateList::SelectRow(int nRow)
{
    // The row is scrolled into view only when the state change succeeded, so an out-of-range row
    // does nothing.
    if (SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED))
        EnsureVisible(nRow, FALSE);
}

void CPeerDateList::SelectDay(const BX_DateEx& day)
{
    // A day that is not listed leaves the selection unchanged.
    for (size_t i = 0; i < m_days.size(); ++i) {
        if (m_days[i] == day.m_nDays) {
            SelectRow(static_cast<int>(i));
            return;
        }
    }
}

HWND CPeerDateList::GetPane() const
{
    // list -> splitter -> pane
    HWND h = ::GetParent(m_hWnd);
    // Two levels up because the list is created as a child of the pane's splitter; the pane is the
    // window that handles the show, delete and export requests.
    return h != nullptr ? ::GetParent(h) : nullptr;
}

void CPeerDateList::NotifySelection()
{
    // The pane gets the day in wParam and a pointer to m_peer in lParam, which is valid only
    // during the synchronous call.
    const int nSel = GetNextItem(-1, LVNI_SELECTED);
    if (nSel < 0 || nSel >= static_cast<int>(m_days.size()))
        return;
    ::SendMessageW(GetPane(), WM_SK_SHOW_CONVERSATION, static_cast<WPARAM>(m_days[nSel]),
                   reinterpret_cast<LPARAM>(&m_peer));
}

bool CPeerDateList::DeleteSelected()
{
    const int nSel = GetNextItem(-1, LVNI_SELECTED);
    if (nSel < 0 || nSel >= static_cast<int>(m_days.size()))
        return false;
    const CStringW strDay = FormatDayText(m_strDateFormat, m_days[nSel]);
    CStringW strText;
    strText.Format(ResString(IDS_SK_ASK_DELETE_PERSON_DAY), strDay.GetString());
    // Cancel is the default button, so pressing Enter does not delete.
    if (WinKit::UiSeam().ShowMessageBox(m_hWnd, strText, ResString(IDS_SK_BOX_CAPTION),
                                        MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return false;
    const int nDay = m_days[nSel];
    // The pane's answer decides what happens to the rows: 0 means the peer has no history left, 1
    // means the day went, and any other value means it stayed.
    const LRESULT lAnswer =
        ::SendMessageW(GetPane(), WM_SK_DELETE_P2P_DAY, static_cast<WPARAM>(nDay),
                       reinterpret_cast<LPARAM>(&m_peer));
    if (lAnswer == 0)
        return true;  // the peer has no history left: the main window takes it from the tree
    if (lAnswer != 1)
        return false;  // the store refused: the rows stay
    // The day is erased from m_days before the owner-data rows are reset to the new count. If days
    // remain, the newest is selected; otherwise a show request with day 0 and no peer makes the
    // pane empty its page bar.
    m_days.erase(m_days.begin() + nSel);
    DeleteAllItems();
    SetItemCount(static_cast<int>(m_days.size()));
    if (!m_days.empty())
        SelectRow(0);
    else
        ::SendMessageW(GetPane(), WM_SK_SHOW_CONVERSATION, 0, 0);
    return true;
}

bool CPeerDateList::ExportSelected()
{
    // The pane does the export and reports the result itself; this returns true as soon as the
    // request has been sent.
    const int nSel = GetNextItem(-1, LVNI_SELECTED);
    if (nSel < 0 || nSel >= static_cast<int>(m_days.size()))
        return false;
    ::SendMessageW(GetPane(), WM_SK_EXPORT_P2P_DAY, static_cast<WPARAM>(m_days[nSel]),
                   reinterpret_cast<LPARAM>(&m_peer));
    return true;
}

// Same command IDs as the context menu, for the case where the command is sent to the list
// directly.
LRESULT CPeerDateList::OnDeleteCommand(WORD, WORD, HWND, BOOL&)
{
    DeleteSelected();
    return 0;
}

LRESULT CPeerDateList::OnExportCommand(WORD, WORD, HWND, BOOL&)
{
    ExportSelected();
    return 0;
}

void CPeerDateList::OnContextMenu()
{
    POINT pt = {};
    ::GetCursorPos(&pt);
    LVHITTESTINFO hit = {};
    hit.pt = pt;
    ::ScreenToClient(m_hWnd, &hit.pt);
    // Hit-tests at the cursor: a right-click outside the rows shows no menu. The row under the
    // cursor is selected first, so Delete and Export act on it.
    const int nItem = static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (nItem < 0 || nItem >= static_cast<int>(m_days.size()))
        return;
    SelectRow(nItem);
    HMENU hMenu = ::LoadMenuW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(111));
    if (hMenu == nullptr)
        return;
    if (HMENU hPopup = ::GetSubMenu(hMenu, 0)) {
        // TPM_RETURNCMD makes the chosen command the return value instead of a WM_COMMAND, so
        // 40009 (delete) and 40010 (export) are run right here, as in the command handlers.
        const int nCommand = WinKit::UiSeam().ShowPopupMenu(hPopup, TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                            pt.x, pt.y, m_hWnd);
        if (nCommand == 40009)
            DeleteSelected();
        else if (nCommand == 40010)
            ExportSelected();
    }
    ::DestroyMenu(hMenu);
    if (IsWindow())
        Invalidate();
}

LRESULT CPeerDateList::OnCustomDraw(LPNMLVCUSTOMDRAW pcd)
{
    switch (pcd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
        case CDDS_ITEMPREPAINT:
            // Asking for the item and subitem stages makes the control call back once per cell,
            // and each cell is then drawn by hand below.
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            break;
        default:
            return CDRF_DODEFAULT;
    }
    const int nSel = GetNextItem(-1, LVNI_SELECTED);
    // With nothing selected, the control draws every cell itself.
    if (nSel < 0 || nSel >= GetItemCount())
        return CDRF_DODEFAULT;
    const int nItem = static_cast<int>(pcd->nmcd.dwItemSpec);
    const int nSub = pcd->iSubItem;
    RECT rc = {};
    GetSubItemRect(nItem, nSub, LVIR_BOUNDS, &rc);
    const bool bSelected = nItem == nSel;
    HDC hDC = pcd->nmcd.hdc;
    // The selected row gets a dark fill with white text; every other row gets white with black
    // text.
    HBRUSH hBrush = ::CreateSolidBrush(bSelected ? RGB(10, 36, 106) : RGB(255, 255, 255));
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);
    const CStringW strText = GetItemText(nItem, nSub);
    if (!strText.IsEmpty()) {
        RECT rcText = rc;
        // Column 0 draws icon 0 at the cell's left edge and starts its text 18 pixels in (16 for
        // the icon and 2 of space); other columns start 6 pixels in.
        if (nSub == 0) {
            ::ImageList_Draw(m_images, 0, hDC, rc.left, rc.top,
                             bSelected ? ILD_SELECTED : ILD_NORMAL);
            rcText.left += 18;
        } else {
            rcText.left += 6;
        }
        ::SetBkMode(hDC, TRANSPARENT);
        ::SetTextColor(hDC, bSelected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        ::DrawTextW(hDC, strText, strText.GetLength(), &rcText, DT_SINGLELINE | DT_VCENTER);
    }
    // Skips the control's own drawing so that it does not paint over the cell.
    return CDRF_SKIPDEFAULT;
}

LRESULT CPeerDateList::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    auto* pnmh = reinterpret_cast<NMHDR*>(lParam);
    switch (pnmh->code) {
        case LVN_GETDISPINFOW: {
            auto* pInfo = reinterpret_cast<NMLVDISPINFOW*>(lParam);
            const int nItem = pInfo->item.iItem;
            // Rows outside m_days get no data.
            if (nItem < 0 || nItem >= static_cast<int>(m_days.size()))
                return 0;
            const int nDay = m_days[nItem];
            if ((pInfo->item.mask & LVIF_IMAGE) != 0 && pInfo->item.iSubItem == 0)
                pInfo->item.iImage = 0;
            if ((pInfo->item.mask & LVIF_PARAM) != 0)
                pInfo->item.lParam = nDay;
            if ((pInfo->item.mask & LVIF_TEXT) != 0 && pInfo->item.pszText != nullptr &&
                pInfo->item.cchTextMax > 0) {
                // Column 0 shows the day in the loaded date format, and every other column shows
                // the peer's alias; lstrcpynW cuts the text to cchTextMax characters, terminator
                // included.
                const CStringW strText =
                    pInfo->item.iSubItem == 0 ? FormatDayText(m_strDateFormat, nDay) : m_strName;
                ::lstrcpynW(pInfo->item.pszText, strText, pInfo->item.cchTextMax);
            }
            return 0;
        }
        case LVN_ITEMCHANGED: {
            auto* pInfo = reinterpret_cast<NMLISTVIEW*>(lParam);
            // Only a row that became selected sends a show request; a row losing its selection
            // sends nothing.
            if ((pInfo->uNewState & LVIS_SELECTED) != 0)
                NotifySelection();
            return 0;
        }
        case NM_RCLICK:
            OnContextMenu();
            return 0;
        case NM_CUSTOMDRAW:
            return OnCustomDraw(reinterpret_cast<LPNMLVCUSTOMDRAW>(lParam));
        default:
            // Other notifications go on to the default reflection handler.
            bHandled = FALSE;
            return 0;
    }
}

// CP2PHistoryView -----------------------------------------------------------------------------

CP2PHistoryView::CP2PHistoryView() : m_barState(MakeEmptyPageState(kPageModeP2P)) {}

CP2PHistoryView::~CP2PHistoryView()
{
    // The pane owns the host that CreateHost allocated.
    delete m_pHost;
}

void CP2PHistoryView::SetData(CScrollkeepData* pData)
{
    m_pData = pData;
    m_wndByDate.SetData(pData);
    m_wndPeerDates.SetData(pData);
    // The host exists only after OnCreate; before that, CreateHost passes the store on.
    if (m_pHost != nullptr)
        m_pHost->GetView().SetStore(pData);
}

LRESULT CP2PHistoryView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_wndSplitter.Create(m_hWnd, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    // Neither pane can be shrunk below 150 pixels.
    m_wndSplitter.SetMinPaneSize(150);
    m_wndSplitter.SetBarEdge(2);
    m_wndSplitter.SetFullDrag(false);
    m_wndByDate.Create(m_wndSplitter, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    // Created without WS_VISIBLE: the by-date browser is the first pane until SetViewMode switches
    // it.
    m_wndPeerDates.Create(m_wndSplitter, nullptr, nullptr,
                          WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                              LVS_OWNERDATA | LVS_NOSORTHEADER,
                          WS_EX_STATICEDGE);
    // The host must exist before the splitter is given its panes. It is a child of the splitter,
    // so the bar's requests climb up to this pane.
    CreateHost();
    m_wndSplitter.SetSplitterPanes(m_wndByDate, GetHostWindow());
    // The bar shows an empty person-to-person state until the first conversation is shown.
    m_barState.nMode = kPageModeP2P;
    PushBarState();
    return 0;
}

LRESULT CP2PHistoryView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rc;
    GetClientRect(&rc);
    if (m_wndSplitter.IsWindow())
        m_wndSplitter.SetWindowPos(nullptr, &rc, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

void CP2PHistoryView::InitChildren()
{
    m_wndPeerDates.InitColumns();
    m_wndByDate.Init();
}

void CP2PHistoryView::SetViewMode(bool bByDate)
{
    m_bByDate = bByDate;
    if (!m_wndSplitter.IsWindow())
        return;
    // The chosen chooser becomes the first pane and is shown while the other is hidden; the
    // message host stays the second pane. Before the splitter exists, only the flag is stored.
    HWND hTop = bByDate ? m_wndByDate.m_hWnd : m_wndPeerDates.m_hWnd;
    HWND hOther = bByDate ? m_wndPeerDates.m_hWnd : m_wndByDate.m_hWnd;
    m_wndSplitter.SetSplitterPanes(hTop, GetHostWindow());
    ::ShowWindow(hTop, SW_SHOW);
    ::ShowWindow(hOther, SW_HIDE);
    m_wndSplitter.UpdateSplitterLayout();
}

void CP2PHistoryView::ClearAll()
{
    m_wndPeerDates.Clear();
    ClearMessages();
    // Clears the rows and the messages, but leaves m_barState and the bar as they were.
    m_wndByDate.GetDateList().Clear();
    m_wndByDate.GetPeerList().FreeAllRows();
}

void CP2PHistoryView::Refresh()
{
    m_wndPeerDates.Refill();
    m_wndByDate.RefillDates();
}

LRESULT CP2PHistoryView::ResetPages()
{
    // The bar goes back to an empty state, and 1 is returned to the sender of WM_SK_RESET_PAGES.
    m_barState = MakeEmptyPageState(kPageModeP2P);
    PushBarState();
    ClearMessages();
    return 1;
}

LRESULT CP2PHistoryView::OnResetPages(UINT, WPARAM, LPARAM, BOOL&)
{
    return ResetPages();
}

LRESULT CP2PHistoryView::OnShowConversation(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const int nDay = static_cast<int>(wParam);
    const auto* pId = reinterpret_cast<const CUserID*>(lParam);
    // Day 0 or no peer means there is nothing to show: the bar is emptied, the view is left as it
    // is, and 0 is returned.
    if (nDay == 0 || pId == nullptr) {
        m_barState = MakeEmptyPageState(kPageModeP2P);
        PushBarState();
        return 0;
    }
    // A fresh query starts from the query's default paging; the peer ID is split into its two
    // parts for the store.
    m_query = CP2PPageQuery();
    m_query.m_nDay = nDay;
    m_query.m_nPeerID1 = static_cast<int>(pId->GetPart1());
    m_query.m_nPeerID2 = static_cast<int>(pId->GetPart2());
    m_peer = *pId;
    // m_bFirstShow lets ShowPage carry on when the store answers with a negative count, so a new
    // conversation always replaces the old text. A page change in the same case keeps the old page
    // instead.
    m_bFirstShow = true;
    ShowPage();
    m_bFirstShow = false;
    return 1;
}

int CP2PHistoryView::ShowPage()
{
    if (m_pData == nullptr)
        return -1;
    BX_List<CP2PMsgRecord> list;
    const int nRows = m_pData->LoadP2PPage(list, m_query);
    // On a page change, a negative count returns -1 before the view is touched.
    if (nRows < 0 && !m_bFirstShow)
        return -1;  // busy: the caller puts the old page back
    // Drawing stays off while the page is appended; the one EndAppend afterwards turns it back on
    // with a single repaint.
    ClearMessages(false);
    const CStringW strSaid = ResString(IDS_SK_HEADER_SAID);
    const CStringW strTyped = ResString(IDS_SK_SYSTEM_MESSAGE);
    const CStringW strPeer = m_pData->GetAlias(m_peer);
    const CStringW strOwner = m_pData->GetAlias(m_pData->m_ownerId);
    // Records are walked from the list's tail to its head, so they appear in the view in reverse
    // list order.
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;) {
        const CP2PMsgRecord& msg = list.GetPrev(pos);
        const MessageRun run =
            MakeP2PRun(msg, m_pData->m_ownerId, strOwner, strPeer, strSaid, strTyped);
        AppendRun(run);
    }
    EndAppend();
    // The bar state is built on a copy and kept only if ApplyPageLoad accepts the load. A refused
    // load with no rows empties the bar; a refused load with rows leaves the previous state.
    PageState state = m_barState;
    state.nMode = kPageModeP2P;
    if (!ApplyPageLoad(state, nRows, m_query.m_nRowCount, m_query.m_nCurPage,
                       m_query.m_nPageCount)) {
        if (nRows < 1) {
            m_barState = MakeEmptyPageState(kPageModeP2P);
            PushBarState();
        }
        return 0;
    }
    m_barState = state;
    PushBarState();
    return nRows;
}

LRESULT CP2PHistoryView::OnPageChange(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // wParam points at the bar's own state, whose nCurPage already holds the requested page; a
    // request for the page already shown does nothing.
    const auto* pState = reinterpret_cast<const PageState*>(wParam);
    if (pState == nullptr || pState->nCurPage == m_query.m_nCurPage)
        return 0;
    const int nOldPage = m_query.m_nCurPage;
    m_query.m_nCurPage = pState->nCurPage;
    // GotoPage disabled the bar's buttons; pushing the old m_barState gives them back the state
    // they had.
    if (ShowPage() < 0) {
        // The store was busy: the old page stays, in the query and in the bar.
        m_query.m_nCurPage = nOldPage;
        PushBarState();
        return 0;
    }
    return 1;
}

LRESULT CP2PHistoryView::OnDeleteDay(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const auto* pId = reinterpret_cast<const CUserID*>(lParam);
    // 2 is the "day kept" answer, which CPeerDateList::DeleteSelected treats as a refusal.
    if (pId == nullptr || m_pData == nullptr)
        return 2;
    const CUserID id = *pId;
    const int nDay = static_cast<int>(wParam);
    // Whether the peer had any history is read before the delete, so that a change can be reported
    // to the main window.
    const bool bBefore = m_pData->HasP2PHistory(id);
    m_pData->DeleteP2PDay(BX_DateEx(nDay), id);
    // Whether the day went is read from the index, not from the delete's answer (which is false
    // also when the messages went and only the index had no entry).
    bool bPeerStillHasDay = false;
    if (CUserIDArray* const* ppIds = m_pData->m_mapP2PDays.PLookup(static_cast<UINT>(nDay))) {
        for (int i = 0; *ppIds != nullptr && i < (*ppIds)->GetSize(); ++i) {
            if ((**ppIds)[i] == id)
                bPeerStillHasDay = true;
        }
    }
    if (bPeerStillHasDay) {
        ReportDeleteRefused(m_hWnd);
        return 2;
    }
    const bool bAfter = m_pData->HasP2PHistory(id);
    // The date list loses the day only when the index no longer has an entry for it.
    if (m_pData->m_mapP2PDays.PLookup(static_cast<UINT>(nDay)) == nullptr)
        m_wndByDate.GetDateList().RemoveDay(BX_DateEx(nDay));
    // When the peer's history appeared or vanished, the main window is told, with the same ID
    // pointer and whether any history remains, and 0 is returned; otherwise 1 means only the day
    // went.
    if (bBefore != bAfter) {
        if (g_hMainWnd != nullptr)
            ::SendMessageW(g_hMainWnd, WM_SK_PERSON_HISTORY_CHANGED, static_cast<WPARAM>(lParam),
                           bAfter ? 1 : 0);
        return 0;
    }
    return 1;
}

LRESULT CP2PHistoryView::OnExportDay(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const auto* pId = reinterpret_cast<const CUserID*>(lParam);
    if (pId == nullptr || m_pData == nullptr)
        return 0;
    const CUserID id = *pId;
    const int nDay = static_cast<int>(wParam);
    CStringW strName;
    m_pData->MakeP2PExportName(strName, id, nDay);
    const CStringW strDefExt = ResString(IDS_SK_DEFAULT_EXTENSION);
    CStringW strPath;
    // Cancelling the file dialog returns 0; once a path is chosen, the answer is 1 even if the
    // file cannot be opened.
    if (!ChooseTxtExportPath(m_hWnd, strName, strDefExt, strPath))
        return 0;
    CTxtExportFile file;
    if (!file.Open(strPath, m_hWnd))
        return 1;
    // Finish receives the export's result, and its answer is what the user is shown.
    const bool bOk = m_pData->ExportP2PDayText(id, file.Get(), nDay);
    ReportExportResult(m_hWnd, file.Finish(bOk), IDS_SK_EXPORT_DONE);
    return 1;
}

// The message host --------------------------------------------------------------------------

void CP2PHistoryView::CreateHost()
{
    // The host object is allocated only once, and it is given the pane's current store.
    if (m_pHost == nullptr)
        m_pHost = new CMsgViewHost;
    m_pHost->GetView().SetStore(m_pData);
    // A child of the splitter: the page bar's requests climb bar -> host -> splitter -> pane.
    m_pHost->Create(m_wndSplitter, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    // Person-to-person mode makes the bar send its page requests three levels up from itself: to
    // the host, then the splitter, then this pane.
    m_pHost->SetPageMode(kPageModeP2P);
}

HWND CP2PHistoryView::GetHostWindow() const
{
    return m_pHost != nullptr ? m_pHost->m_hWnd : nullptr;
}

CPageBar* CP2PHistoryView::GetPageBar()
{
    if (m_pHost == nullptr || !m_pHost->GetPageBar().IsWindow())
        return nullptr;
    return &m_pHost->GetPageBar();
}

void CP2PHistoryView::ClearMessages(bool bRedraw)
{
    // Does nothing until the view's window exists.
    if (m_pHost == nullptr || !m_pHost->GetView().IsWindow())
        return;
    CHistoryRichView& view = m_pHost->GetView();
    // Turns the view's drawing off and starts a batch; with bRedraw the batch ends at once, so an
    // empty view is drawn.
    view.SetRedraw(FALSE);
    view.ClearAll();
    view.BeginAppend();
    if (bRedraw)
        EndAppend();
}

void CP2PHistoryView::AppendRun(const MessageRun& run)
{
    if (m_pHost == nullptr || !m_pHost->GetView().IsWindow())
        return;
    // Header and body go in as two runs, each with its own colour, both at the same height and
    // normal weight 400.
    m_pHost->AppendText(run.strHeader, 180, run.clrHeader, 400);
    m_pHost->AppendText(run.strBody, 180, run.clrBody, 400);
}

void CP2PHistoryView::EndAppend()
{
    if (m_pHost == nullptr || !m_pHost->GetView().IsWindow())
        return;
    CHistoryRichView& view = m_pHost->GetView();
    // The batch ends before drawing is turned back on, and then the view is repainted at once with
    // its background erased.
    view.EndAppend();
    view.SetRedraw(TRUE);
    ::RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CP2PHistoryView::PushBarState()
{
    // The host keeps the state even while its page bar has no window, and hands it to the bar when
    // the bar is created.
    if (m_pHost != nullptr)
        m_pHost->SetPageState(m_barState);
}
