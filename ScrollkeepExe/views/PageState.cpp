/*
 * Implements the window-free page arithmetic: an empty state that keeps its mode, the page count
 * for a row count, the update of a state after a page load, the page edit's number and the check
 * made before a page is requested.
 */
#include "PageState.h"

#include "HistoryRecords.h"

PageState MakeEmptyPageState(int nMode)
{
    PageState state = {};
    state.nMode = nMode;
    return state;
}

int PageCountForRows(int nRows)
{
    return HistoryPaging::PageCount(nRows);
}

bool ApplyPageLoad(PageState& state, int nLoaded, int nRowCount, int& nQueryPage,
                   int& nQueryPageCount)
{
    if (nLoaded < 1) {
        state = MakeEmptyPageState(state.nMode);
        return false;
    }
    // On a first show the query is pointed at the last page. For example, a count of 3 sets both
    // query fields to 3, so bBack is true and bForward false: first and previous are enabled, next
    // and last are disabled.
    if (nQueryPage == 0) {
        int nCount = PageCountForRows(nRowCount);
        if (nCount < 1)
            nCount = 1;  // rows came although the count failed: show them as one page
        nQueryPage = nCount;
        nQueryPageCount = nCount;
    } else if (nQueryPage < 1 || nQueryPage > nQueryPageCount) {
        return false;
    }
    const bool bBack = nQueryPage > 1;
    const bool bForward = nQueryPage < nQueryPageCount;
    state.bFirst = state.bPrevious = bBack ? 1 : 0;
    state.bNext = state.bLast = bForward ? 1 : 0;
    state.nCurPage = nQueryPage;
    state.nTotalPages = nQueryPageCount;
    return true;
}

int ParsePageNumber(const wchar_t* pszText)
{
    if (pszText == nullptr)
        return 0;
    int nValue = 0;
    // At most nine digits keep the value below 1,000,000,000, so the sum cannot overflow an int.
    // For example, "12a" gives 12 and "a12" gives 0.
    for (int i = 0; i < 9 && pszText[i] >= L'0' && pszText[i] <= L'9'; ++i)
        nValue = nValue * 10 + (pszText[i] - L'0');
    return nValue;
}

bool IsPageRequestValid(const PageState& state, int n)
{
    // An n of 0, which comes from an empty or non-digit edit, is always refused.
    return n > 0 && n <= state.nTotalPages && n != state.nCurPage;
}
