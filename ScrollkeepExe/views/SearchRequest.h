// SearchRequest: what the search bar asks the main window to search (message 4026, by pointer,
// valid only during the call). Window-free.
#pragma once

#include "ScrollkeepData.h"
#include "WinKit/Strings.h"

// The longest text a search takes.
enum : int { kSearchTextMax = 128 };

struct SearchRequest {
    int nCategory;                      // 0 everything, 1 persons, 2 meetings, 3 groups
    CScrollkeepData::CSearchItem item;  // both parts 0: every item of the category
    CStringW strText;                   // 1 to kSearchTextMax characters
};

// Why a text cannot be searched.
enum SearchTextCheck { kSearchTextOk, kSearchTextEmpty, kSearchTextTooLong };
SearchTextCheck CheckSearchText(const CStringW& strText);
