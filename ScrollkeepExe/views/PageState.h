// PageState and the page arithmetic shared by the page bar and the three panes that page a
// conversation (person-to-person, group, meeting). Window-free.
//
// A conversation of one day is shown 200 messages to a page; page n of N holds the rows
// (N - n) * 200 + 1 to (N - n + 1) * 200 counted from the newest, so a first show opens on the
// last page (the newest rows).
#pragma once

#include <windows.h>

// The record the page bar owns and passes by pointer with its page request.
struct PageState {
    BYTE bFirst;  // the four buttons' enable flags
    BYTE bPrevious;
    BYTE bNext;
    BYTE bLast;
    int nCurPage;  // from 1; 0 = no page
    int nTotalPages;
    int nMode;  // kPageModeP2P, kPageModeGroup or kPageModeMeet: who gets the request
};

enum : int {
    kPageModeP2P = 5,
    kPageModeGroup = 6,
    kPageModeMeet = 7,
};

// A state with no page and every button disabled, carrying nMode.
PageState MakeEmptyPageState(int nMode);

// Number of pages for nRows rows (0 for none).
int PageCountForRows(int nRows);

// After a page load that answered nLoaded rows. nRowCount is the day's row count the first load
// wrote into the query; nQueryPage and nQueryPageCount are the pane's query: a query page of 0 is
// a first show (the page count is taken from nRowCount and the last page, the newest rows, is
// shown); otherwise the query page must lie in 1..nQueryPageCount. On success the state gets the
// enable flags, current and total (its mode kept) and the answer is true. nLoaded below 1 makes
// the state empty (mode kept) and answers false; a page outside the range leaves everything
// untouched and answers false.
bool ApplyPageLoad(PageState& state, int nLoaded, int nRowCount, int& nQueryPage,
                   int& nQueryPageCount);

// The page number typed into the page edit: the value of the leading decimal digits of at most
// the first nine characters (0 when there are none).
int ParsePageNumber(const wchar_t* pszText);

// Whether a request for page n is to be sent for this state (1..total, not the current page).
bool IsPageRequestValid(const PageState& state, int n);
