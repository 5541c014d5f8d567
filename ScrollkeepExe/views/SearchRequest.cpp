/*
 * Sorts a search text into ok, empty or longer than kSearchTextMax characters; the empty check
 * comes first.
 */
#include "SearchRequest.h"

SearchTextCheck CheckSearchText(const CStringW& strText)
{
    if (strText.IsEmpty())
        return kSearchTextEmpty;
    if (strText.GetLength() > kSearchTextMax)
        return kSearchTextTooLong;
    return kSearchTextOk;
}
