/*
 * Implements the record copies that check or guard their values, the sort orders handed to the
 * platform's quicksort, and the writing and reading of picture markup. Every sort order reduces
 * its two records to a day number and a time number and defers to CompareMoments, so all four
 * orders break ties on the time of day in the same way.
 */
#include "HistoryRecords.h"

#include <cwchar>

// The members are zeroed before the assignment runs, so the copy starts from known values and goes
// through the same range tests as operator=.
CP2PMsgRecord::CP2PMsgRecord(const CP2PMsgRecord& src) : m_nIndexID(0), m_nMsgType(0)
{
    *this = src;
}

CP2PMsgRecord& CP2PMsgRecord::operator=(const CP2PMsgRecord& src)
{
    m_nIndexID = src.m_nIndexID;
    m_idSender = src.m_idSender;
    // When SetDays refuses the source's day, Clear empties the date instead of leaving this
    // record's earlier date in place.
    if (!m_date.SetDays(src.m_date.m_nDays))
        m_date.Clear();
    m_time = BX_TimeEx(src.m_time.m_nTime);
    m_nMsgType = src.m_nMsgType;
    m_strMsgContent = src.m_strMsgContent;
    return *this;
}

bool CGroupInfo::AddMember(const CUserID& id)
{
    if (m_arrMembers.Contains(id))
        return false;
    m_arrMembers.Add(id);
    return true;
}

CDepInfo::CDepInfo(const CDepInfo& src) : m_nDepID(0), m_nParentDepID(0)
{
    *this = src;
}

CDepInfo& CDepInfo::operator=(const CDepInfo& src)
{
    if (this == &src)
        return *this;
    m_strName = src.m_strName;
    m_nDepID = src.m_nDepID;
    m_nParentDepID = src.m_nParentDepID;
    m_strExtra = src.m_strExtra;
    m_arrChildDeps.Copy(src.m_arrChildDeps);
    m_arrNodeIDs.Copy(src.m_arrNodeIDs);
    m_arrUsers.Copy(src.m_arrUsers);
    return *this;
}

namespace {

// Answers -1, 0 or 1 instead of a difference, so large day numbers cannot overflow; the time
// decides only when the days are equal, e.g. (5, 100) against (5, 50) gives 1.
int CompareMoments(int nDayA, int nTimeA, int nDayB, int nTimeB)
{
    if (nDayA != nDayB)
        return nDayA < nDayB ? -1 : 1;
    if (nTimeA != nTimeB)
        return nTimeA < nTimeB ? -1 : 1;
    return 0;
}

}  // namespace

int __cdecl CompareMeetByStart(const void* a, const void* b)
{
    const CMeetRecord& x = *static_cast<const CMeetRecord*>(a);
    const CMeetRecord& y = *static_cast<const CMeetRecord*>(b);
    return CompareMoments(x.m_dtStart.m_nDays, x.m_dtStart.m_Time.m_nTime, y.m_dtStart.m_nDays,
                          y.m_dtStart.m_Time.m_nTime);
}

int __cdecl CompareByDateTimeDesc(const void* a, const void* b)
{
    const CSearchResult& x = *static_cast<const CSearchResult*>(a);
    const CSearchResult& y = *static_cast<const CSearchResult*>(b);
    // The arguments are passed y first, which reverses the order to newest first.
    return CompareMoments(y.m_dtSend.m_nDays, y.m_dtSend.m_Time.m_nTime, x.m_dtSend.m_nDays,
                          x.m_dtSend.m_Time.m_nTime);
}

int __cdecl CompareByDateTimeAsc(const void* a, const void* b)
{
    const CP2PMsgItem& x = *static_cast<const CP2PMsgItem*>(a);
    const CP2PMsgItem& y = *static_cast<const CP2PMsgItem*>(b);
    return CompareMoments(x.m_date.m_nDays, x.m_time.m_nTime, y.m_date.m_nDays, y.m_time.m_nTime);
}

int __cdecl CompareMsgBySendTime(const void* a, const void* b)
{
    const CConvMsgItem& x = *static_cast<const CConvMsgItem*>(a);
    const CConvMsgItem& y = *static_cast<const CConvMsgItem*>(b);
    return CompareMoments(x.m_dtSend.m_nDays, x.m_dtSend.m_Time.m_nTime, y.m_dtSend.m_nDays,
                          y.m_dtSend.m_Time.m_nTime);
}

namespace HistoryMarkup {

const wchar_t kPictureToken[] = L"/-ur";
const wchar_t kPictureOpen[] = L"-/[";
const wchar_t kPictureClose[] = L"-/]";

CStringW FormatPictureRef(int nIndex)
{
    CStringW str;
    str.Format(L"%s%d%s", kPictureOpen, nIndex, kPictureClose);
    return str;
}

CStringW FormatPicture(int nIndex)
{
    return CStringW(kPictureToken) + FormatPictureRef(nIndex);
}

// Example: pointing at "-/[12-/]abc", the digits start 3 characters in and the close is found 5
// characters in, so llIndex is 12 and nConsumed is 5 + 3 = 8.
bool ParsePictureRef(const wchar_t* pszAfterToken, long long& llIndex, int& nConsumed)
{
    llIndex = 0;
    nConsumed = 0;
    const size_t nOpen = std::wcslen(kPictureOpen);
    if (pszAfterToken == nullptr || std::wcsncmp(pszAfterToken, kPictureOpen, nOpen) != 0)
        return false;
    const wchar_t* pszDigits = pszAfterToken + nOpen;
    const wchar_t* pszClose = std::wcsstr(pszDigits, kPictureClose);
    if (pszClose == nullptr)
        return false;
    // The text between the markers need not be digits: _wtoi64 reads a leading number, 0 when
    // there is none, and nConsumed still reaches past the first "-/]".
    const CStringW strDigits(pszDigits, static_cast<int>(pszClose - pszDigits));
    llIndex = _wtoi64(strDigits);
    nConsumed =
        static_cast<int>(pszClose - pszAfterToken) + static_cast<int>(std::wcslen(kPictureClose));
    return true;
}

}  // namespace HistoryMarkup
