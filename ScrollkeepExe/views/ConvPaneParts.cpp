/*
 * Free helpers shared by the conversation panes. They set up and size the horizontal splitter,
 * turn page requests into page numbers, render one page of conversation records into a message
 * host, paint the divider, and configure and drive the report lists above the detail view. A pane
 * calls CreatePaneSplitter first, PlacePaneSplitter once both children exist, and SizePaneSplitter
 * on each resize. ShowConvPage ties a caller's load function to the host: the load fills the
 * records and page counters, the host shows the messages, and the page bar follows the counters.
 * The list helpers work on raw handles through list-view messages.
 */
#include "ConvPaneParts.h"

#include <cwchar>

#include "PageState.h"
#include "ScrollkeepData.h"
#include "ViewTexts.h"
#include "ViewerResources.h"
#include "WinKit/UiSeam.h"

namespace {

// kMinPane is both each pane's minimum size and the splitter's starting position; kBarEdge is the
// bar edge width.
enum : int { kMinPane = 150, kBarEdge = 2 };

}  // namespace

void CreatePaneSplitter(CHistorySplitter<false>& splitter, HWND hPane)
{
    // The splitter covers the pane's whole client area from the moment it is created.
    RECT rc{};
    ::GetClientRect(hPane, &rc);
    splitter.Create(hPane, &rc, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0);
    splitter.SetMinPaneSize(kMinPane);
    splitter.SetBarEdge(kBarEdge);
    splitter.SetFullDrag(false);
    splitter.SetSplitterExtendedStyle(WinKit::SPLIT_PROPORTIONAL);
}

void SizePaneSplitter(CHistorySplitter<false>& splitter, LPARAM lSize)
{
    // WM_SIZE can arrive before the splitter exists, so a missing window is skipped.
    if (splitter.IsWindow()) {
        // LOWORD and HIWORD of the WM_SIZE lParam are the new client width and height.
        splitter.SetWindowPos(nullptr, 0, 0, LOWORD(lSize), HIWORD(lSize),
                              SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void PlacePaneSplitter(CHistorySplitter<false>& splitter, HWND hTop, HWND hBottom,
                       CMsgViewHost& host, int nPageMode)
{
    splitter.SetSplitterPanes(hTop, hBottom);
    // The top pane starts at its minimum of 150 pixels, leaving the rest to the bottom pane.
    splitter.SetSplitterPos(kMinPane);
    host.SetPageMode(nPageMode);
}

int TakePageRequest(WPARAM wParam, int nShownPage)
{
    // wParam carries a pointer to the requester's PageState. With 3 shown, a request for 3 gives 0
    // and a request for 5 gives 5.
    const PageState* pState = reinterpret_cast<const PageState*>(wParam);
    if (pState == nullptr || pState->nCurPage == nShownPage)
        return 0;
    return pState->nCurPage;
}

int ShowConvPage(CScrollkeepData& data, CMsgViewHost& host, int nPageMode, bool bSelectionRender,
                 const ConvPageLoad& load, const int& nRowCount, int& nCurPage, int& nPageCount)
{
    // The load fills records newest first and returns the message count, or -1 when the store was
    // busy.
    BX_List<CConvMsgRecord> records;
    const int n = load(records);
    // The page state is read before the view changes, so a busy load can put it back exactly as it
    // was.
    PageState state = host.GetPageState();
    // A busy store keeps the shown page only when no new selection asked for this render. With
    // bSelectionRender the view is cleared even on -1.
    if (n == -1 && !bSelectionRender) {
        host.SetPageState(state);
        return 0;
    }
    CHeaderStrings texts;
    texts.strSays.LoadString(IDS_SK_HEADER_SAID);
    texts.strTo.LoadString(IDS_SK_HEADER_TO);
    texts.strSelf.LoadString(IDS_SK_SYSTEM_MESSAGE);
    // Redraw stays off while messages are appended; one full repaint follows afterwards.
    host.SetRedraw(FALSE);
    host.GetView().ClearAll();
    CScrollkeepData* pData = &data;
    // The alias lookup goes through a pointer to data, so each name is resolved against the live
    // store.
    AliasLookup alias = [pData](const CUserID& id) { return pData->GetAlias(id); };
    // Walking from tail to head shows the newest-first list oldest first.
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
    // With no messages, or a busy load after a new selection, the page bar is reset to the pane's
    // mode instead of updated.
    if (n <= 0) {
        host.ResetPageBar(nPageMode);
        return 0;
    }
    // nRowCount, nCurPage and nPageCount are references read after load has run, so counters
    // written by the load are the ones used. The host's state is replaced only when ApplyPageLoad
    // reports a change.
    if (ApplyPageLoad(state, n, nRowCount, nCurPage, nPageCount))
        host.SetPageState(state);
    return n;
}

void PaintPaneDivider(HWND hWnd, int x)
{
    PAINTSTRUCT ps{};
    HDC hDC = ::BeginPaint(hWnd, &ps);
    RECT rc{};
    ::GetClientRect(hWnd, &rc);
    // The divider is a strip 6 pixels wide starting at x and running the full client height.
    RECT rcDivider{x, 0, x + 6, rc.bottom};
    // The brush is deleted right after the fill; DrawEdge needs no brush.
    HBRUSH hBrush = ::CreateSolidBrush(kDividerColour);
    ::FillRect(hDC, &rcDivider, hBrush);
    ::DeleteObject(hBrush);
    ::DrawEdge(hDC, &rcDivider, EDGE_RAISED, BF_LEFT | BF_RIGHT);
    ::EndPaint(hWnd, &ps);
}

void ClearDetail(CMsgViewHost& host, HWND hList)
{
    // Either part may already be gone while the pane closes, so each is checked before it is
    // cleared.
    if (host.GetView().IsWindow())
        host.GetView().ClearAll();
    if (hList != nullptr && ::IsWindow(hList))
        ::SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
}

void SetUpPaneList(HWND hList, const ListColumn* pColumns, int nColumns, CSkinHeaderCtrl* pHeader,
                   bool bHeaderDisabled, WinKit::CImageList* pImages, UINT nIcon)
{
    ::SendMessageW(
        hList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
        LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The image list is made only once: an existing handle skips creation and the reassignment.
    if (pImages != nullptr && pImages->m_hImageList == nullptr &&
        pImages->Create(16, 16, ILC_COLOR | ILC_MASK, 1, 1)) {
        HICON hIcon = ::LoadIconW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(nIcon));
        if (hIcon != nullptr) {
            // The image list keeps its own copy of the icon, so the loaded icon is destroyed right
            // away.
            pImages->AddIcon(hIcon);
            ::DestroyIcon(hIcon);
        }
        ::SendMessageW(hList, LVM_SETIMAGELIST, LVSIL_SMALL,
                       reinterpret_cast<LPARAM>(HIMAGELIST(*pImages)));
    }
    for (int i = 0; i < nColumns; ++i) {
        CStringW strText;
        strText.LoadString(pColumns[i].nText);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        col.fmt = pColumns[i].nFormat;
        col.cx = pColumns[i].cx;
        // The list view copies the column text, so strText may go out of scope after the insert.
        col.pszText = const_cast<wchar_t*>(strText.GetString());
        ::SendMessageW(hList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(&col));
    }
    HWND hHeader = reinterpret_cast<HWND>(::SendMessageW(hList, LVM_GETHEADER, 0, 0));
    // Subclassing happens only while the skin header is unattached, so repeated setup never
    // subclasses it twice.
    if (pHeader != nullptr && hHeader != nullptr && pHeader->m_hWnd == nullptr &&
        pHeader->SubclassWindow(hHeader)) {
        pHeader->SetBitmap(IDB_SK_HEADER);
        if (bHeaderDisabled)
            ::EnableWindow(hHeader, FALSE);
    }
}

void SelectListRow(HWND hList, int nRow)
{
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    // LVM_SETITEMSTATE returns nonzero on success; only then is the row scrolled into view. FALSE
    // asks for it to be entirely visible.
    if (::SendMessageW(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(nRow),
                       reinterpret_cast<LPARAM>(&item))) {
        ::SendMessageW(hList, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nRow), FALSE);
    }
}

int SelectedListRow(HWND hList)
{
    // Starting from -1 searches from the first row.
    return static_cast<int>(
        ::SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

LRESULT SendToListPane(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // The list's parent is the splitter, and the splitter's parent is the pane.
    HWND hPane = ::GetParent(::GetParent(hList));
    return hPane != nullptr ? ::SendMessageW(hPane, uMsg, wParam, lParam) : 0;
}

void ShowListRowMenu(HWND hList, int nSubMenu)
{
    // The cursor stays in screen coordinates for the popup; a copy is converted to client
    // coordinates for the hit test.
    POINT pt{};
    ::GetCursorPos(&pt);
    LVHITTESTINFO hit{};
    hit.pt = pt;
    ::ScreenToClient(hList, &hit.pt);
    ::SendMessageW(hList, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    // A click below the last row gives iItem -1, and then no menu is shown.
    if (hit.iItem < 0)
        return;
    // The row is selected first, so the menu's commands act on the clicked row.
    SelectListRow(hList, hit.iItem);
    HMENU hMenu = ::LoadMenuW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(IDR_SK_LIST_MENU));
    if (hMenu != nullptr) {
        HMENU hSub = ::GetSubMenu(hMenu, nSubMenu);
        if (hSub != nullptr)
            WinKit::UiSeam().ShowPopupMenu(hSub, TPM_RIGHTBUTTON, pt.x, pt.y, hList);
        ::DestroyMenu(hMenu);
    }
    ::RedrawWindow(hList, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CopyCellText(LVITEMW& item, const CStringW& strText)
{
    // Without a text request or a usable buffer there is nothing to fill.
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0)
        return;
    // wcsncpy leaves no terminator when it truncates, so the last slot is set by hand. With
    // cchTextMax 5, "abcdefg" becomes "abcd".
    wcsncpy(item.pszText, strText, static_cast<size_t>(item.cchTextMax - 1));
    item.pszText[item.cchTextMax - 1] = L'\0';
}
