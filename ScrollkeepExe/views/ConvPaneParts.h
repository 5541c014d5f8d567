// What the group pane and the meeting pane share (and with them the group lists): the splitter
// between the top list and the detail view, the detail view's children, the report lists on top
// (look, columns, row selection, the row's context menu, cell texts), and the rendering of one page
// of a conversation with the page bar kept in step. UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "BX_Plex.h"
#include "HistoryRecords.h"
#include "HistorySplitter.h"
#include "MsgViewHost.h"
#include "SkinHeaderCtrl.h"
#include "WinKit/ImageList.h"
#include "WinKit/Strings.h"

class CScrollkeepData;

// ---- the pane ------------------------------------------------------------------------------

// Creates the pane's horizontal splitter over its client area: 150 pixels at least per pane, a
// 2-pixel bar edge, no full-window dragging, proportional.
void CreatePaneSplitter(CHistorySplitter<false>& splitter, HWND hPane);
// The splitter fills the pane (WM_SIZE's lParam).
void SizePaneSplitter(CHistorySplitter<false>& splitter, LPARAM lSize);
// The top pane at its minimum; the page bar in the pane's mode.
void PlacePaneSplitter(CHistorySplitter<false>& splitter, HWND hTop, HWND hBottom,
                       CMsgViewHost& host, int nPageMode);

// A page request (5059): the page wanted, or 0 when it is the one shown already.
int TakePageRequest(WPARAM wParam, int nShownPage);

// Renders the conversation page that load fills (records newest first; the store's answer, -1
// when it was busy) into the host, oldest first, and keeps the page bar in step with the query's
// page counts (the query's fields, which the load sets). A busy store keeps the shown page unless a
// new selection asked for it. The number of messages shown (0 when none).
using ConvPageLoad = std::function<int(BX_List<CConvMsgRecord>&)>;
int ShowConvPage(CScrollkeepData& data, CMsgViewHost& host, int nPageMode, bool bSelectionRender,
                 const ConvPageLoad& load, const int& nRowCount, int& nCurPage, int& nPageCount);

// ---- the detail view -------------------------------------------------------------------------

// Creates the member (or attendee) list and the message host of a detail view.
template <class TList>
void CreateDetailChildren(HWND hDetail, TList& list, CMsgViewHost& host)
{
    RECT rc{0, 0, 0, 0};
    list.Create(hDetail, &rc, nullptr,
                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER,
                WS_EX_STATICEDGE);
    host.Create(hDetail, &rc, nullptr, WS_CHILD | WS_VISIBLE, 0);
}

// Paints a window (WM_PAINT) with the panes' 6-pixel divider at x: filled with the divider colour,
// raised edges left and right.
void PaintPaneDivider(HWND hWnd, int x);

// Clears a detail view's message view and its list.
void ClearDetail(CMsgViewHost& host, HWND hList);

// ---- the report lists ------------------------------------------------------------------------

struct ListColumn {
    UINT nText;  // resource string
    int nFormat;
    int cx;
};

// The lists' look: underline-hot, one-click, full-row and grid extended styles; the columns; the
// header sub-classed once by its skin (bitmap 117), disabled when asked; with nIcon a 16 x 16
// image list of that one icon (made once) as the small image list.
void SetUpPaneList(HWND hList, const ListColumn* pColumns, int nColumns, CSkinHeaderCtrl* pHeader,
                   bool bHeaderDisabled, WinKit::CImageList* pImages, UINT nIcon);

// Row nRow selected and focused and, when that worked, made visible.
void SelectListRow(HWND hList, int nRow);
// The first selected row, -1 without one.
int SelectedListRow(HWND hList);
// Sends to the list's pane, its second ancestor (pane -> splitter -> list).
LRESULT SendToListPane(HWND hList, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The row under the cursor (none: nothing happens) selected, submenu nSubMenu of the lists' menu
// (111) shown with the list as owner, then the list redrawn.
void ShowListRowMenu(HWND hList, int nSubMenu);
// Copies a cell's text into the list's buffer (cut to its size).
void CopyCellText(LVITEMW& item, const CStringW& strText);
