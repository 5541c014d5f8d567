/*
 * Packs, unpacks, checks and compares the two-word date and time laid out in the header, converts
 * a time_t into it and parses the database's text form. Every setter tests its range first and
 * then writes through Put, which clears only its own field's bits, so a refused value changes
 * nothing and other fields stay. Set and ParsePacked drive those setters in a fixed order and stop
 * at the first refusal, so a failure can leave some fields new and others old.
 */
#include "PackedDateTime.h"

#include <climits>

#include "BX_ByteStream.h"

namespace {

const DWORD kKindMask = 0xC0000000UL;
const DWORD kZoneSignBit = 0x20000000UL;
const DWORD kZoneMask = 0x1FF80000UL;  // bits 19-28
const DWORD kYearSignBit = 0x00040000UL;
const DWORD kYearMask = 0x0003FFF0UL;  // bits 4-17
const DWORD kMonthMask = 0x0000000FUL;
const DWORD kDayMask = 0xF8000000UL;
const DWORD kHourMask = 0x07C00000UL;
const DWORD kMinuteMask = 0x003F0000UL;
const DWORD kSecondMask = 0x0000FC00UL;
const DWORD kMillisecondMask = 0x000003FFUL;

// Indexed by month 1 to 12 with slot 0 unused; February holds 29, and IsValidPackedDate refuses 29
// February in a non-leap year separately.
const int kMonthLength[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeap(int nYear)
{
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

void Put(DWORD& dw, DWORD dwMask, int nShift, DWORD dwValue)
{
    // The value is shifted and then masked, so bits too high for the field are dropped instead of
    // reaching the next field: 17 put under the month mask keeps 1.
    dw = (dw & ~dwMask) | ((dwValue << nShift) & dwMask);
}

template <typename Ch>
bool IsSpace(Ch ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// The runtime's decimal conversion: white space, an optional sign, digits; clamped instead of
// overflowing so a long digit run is simply out of every range.
template <typename Ch>
int ReadInt(const Ch* p)
{
    while (IsSpace(*p)) ++p;
    bool bNegative = false;
    if (*p == '-' || *p == '+') {
        bNegative = *p == '-';
        ++p;
    }
    long long ll = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits are still consumed past the limit, but ll stops growing once it reaches INT_MAX;
        // "99999999999" gives INT_MAX and a leading minus gives -INT_MAX, which every setter
        // refuses.
        if (ll < INT_MAX)
            ll = ll * 10 + (*p - '0');
        ++p;
    }
    if (ll > INT_MAX)
        ll = INT_MAX;
    return static_cast<int>(bNegative ? -ll : ll);
}

template <typename Ch>
const Ch* FindChar(const Ch* p, Ch ch)
{
    for (; *p != 0; ++p) {
        if (*p == ch)
            return p;
    }
    return nullptr;
}

template <typename Ch>
bool ParsePacked(CPackedDateTime& value, const Ch* p)
{
    if (p == nullptr)
        return false;
    // A leading minus is stepped over, so "-2024-..." reads year 2024.
    if (*p == '-')
        ++p;
    if (!value.SetYear(ReadInt(p)))
        return false;
    struct Step {
        Ch chSeparator;
        bool (CPackedDateTime::*pfnSet)(int) noexcept;
    };
    const Step steps[] = {
        {static_cast<Ch>('-'), &CPackedDateTime::SetMonth},
        {static_cast<Ch>('-'), &CPackedDateTime::SetDay},
        {static_cast<Ch>(' '), &CPackedDateTime::SetHour},
        {static_cast<Ch>(':'), &CPackedDateTime::SetMinute},
        {static_cast<Ch>(':'), &CPackedDateTime::SetSecond},
    };
    for (const Step& step : steps) {
        // ReadInt does not move p, so the search starts at the previous number and finds the next
        // separator behind it; for "2024-03-05 14:07:09" the steps read month 3, day 5, hour 14,
        // minute 7 and second 9.
        p = FindChar(p, step.chSeparator);
        if (p == nullptr)
            return false;
        ++p;
        // Only each field's own range is checked, not the calendar: "2023-02-30 ..." sets day 30,
        // and only IsValid rejects it later.
        if (!(value.*step.pfnSet)(ReadInt(p)))
            return false;
    }
    // The kind is written last, so on any earlier failure it keeps its old value.
    return value.SetKind(CPackedDateTime::KIND_DATE_TIME);
}

}  // namespace

bool IsValidPackedDate(int nYear, int nMonth, int nDay) noexcept
{
    if (nYear < 1000 || nYear > 9999 || nMonth < 1 || nMonth > 12)
        return false;
    if (nDay < 1 || nDay > kMonthLength[nMonth])
        return false;
    return !(nMonth == 2 && nDay == 29 && !IsLeap(nYear));
}

bool IsValidPackedTime(int nHour, int nMinute, int nSecond) noexcept
{
    return nHour >= 0 && nHour <= 23 && nMinute >= 0 && nMinute <= 59 && nSecond >= 0 &&
           nSecond <= 59;
}

void CPackedDateTime::Load(BX_ByteStream& ar)
{
    DWORD dwWord1 = 0;
    DWORD dwWord2 = 0;
    // Both words are read into locals before either member changes, so an exception thrown by the
    // stream during either read leaves the value as it was.
    ar >> dwWord1;
    ar >> dwWord2;
    m_dwWord1 = dwWord1;
    m_dwWord2 = dwWord2;
}

void CPackedDateTime::Store(BX_ByteStream& ar) const
{
    ar << m_dwWord1;
    ar << m_dwWord2;
}

int CPackedDateTime::GetYear() const noexcept
{
    const int nYear = static_cast<int>((m_dwWord1 & kYearMask) >> 4);
    return (m_dwWord1 & kYearSignBit) ? -nYear : nYear;
}

void CPackedDateTime::GetDate(int& nYear, int& nMonth, int& nDay) const noexcept
{
    nYear = GetYear();
    nMonth = GetMonth();
    nDay = GetDay();
}

int CPackedDateTime::GetTimeZone() const noexcept
{
    const int nMinutes = static_cast<int>((m_dwWord1 & kZoneMask) >> 19);
    return (m_dwWord1 & kZoneSignBit) ? -nMinutes : nMinutes;
}

bool CPackedDateTime::SetKind(int nKind) noexcept
{
    if (nKind < 0 || nKind > 3)
        return false;
    Put(m_dwWord1, kKindMask, 30, static_cast<DWORD>(nKind));
    return true;
}

bool CPackedDateTime::SetTimeZone(int nMinutesEast) noexcept
{
    // The range spans 12 hours west to 13 hours east; the magnitude is stored beside a separate
    // sign bit, so -300 stores sign 1 and 300, and GetTimeZone gives back -300.
    if (nMinutesEast < -720 || nMinutesEast > 780)
        return false;
    if (nMinutesEast < 0) {
        m_dwWord1 |= kZoneSignBit;
        Put(m_dwWord1, kZoneMask, 19, static_cast<DWORD>(-nMinutesEast));
    } else {
        m_dwWord1 &= ~kZoneSignBit;
        Put(m_dwWord1, kZoneMask, 19, static_cast<DWORD>(nMinutesEast));
    }
    return true;
}

bool CPackedDateTime::SetYear(int nYear) noexcept
{
    if (nYear < 1000 || nYear > 9999)
        return false;
    m_dwWord1 &= ~kYearSignBit;
    Put(m_dwWord1, kYearMask, 4, static_cast<DWORD>(nYear));
    return true;
}

bool CPackedDateTime::SetMonth(int nMonth) noexcept
{
    if (nMonth < 1 || nMonth > 12)
        return false;
    Put(m_dwWord1, kMonthMask, 0, static_cast<DWORD>(nMonth));
    return true;
}

bool CPackedDateTime::SetDay(int nDay) noexcept
{
    if (nDay < 1 || nDay > 31)
        return false;
    Put(m_dwWord2, kDayMask, 27, static_cast<DWORD>(nDay));
    return true;
}

bool CPackedDateTime::SetHour(int nHour) noexcept
{
    if (nHour < 0 || nHour > 23)
        return false;
    Put(m_dwWord2, kHourMask, 22, static_cast<DWORD>(nHour));
    return true;
}

bool CPackedDateTime::SetMinute(int nMinute) noexcept
{
    if (nMinute < 0 || nMinute > 59)
        return false;
    Put(m_dwWord2, kMinuteMask, 16, static_cast<DWORD>(nMinute));
    return true;
}

bool CPackedDateTime::SetSecond(int nSecond) noexcept
{
    if (nSecond < 0 || nSecond > 59)
        return false;
    Put(m_dwWord2, kSecondMask, 10, static_cast<DWORD>(nSecond));
    return true;
}

bool CPackedDateTime::SetMillisecond(int nMillisecond) noexcept
{
    if (nMillisecond < 0 || nMillisecond > 999)
        return false;
    Put(m_dwWord2, kMillisecondMask, 0, static_cast<DWORD>(nMillisecond));
    return true;
}

bool CPackedDateTime::Set(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond,
                          int nMillisecond, int nTimeZone) noexcept
{
    if (!IsValidPackedDate(nYear, nMonth, nDay))
        return false;
    // The kind is written before the fields and stays when a later field is refused: Set(2024, 2,
    // 29, 24, 0, 0, 0, 0) passes the date test, writes kind 1, zone and date, then stops at hour
    // 24 with the old time bits.
    SetKind(KIND_DATE_TIME);
    return SetTimeZone(nTimeZone) && SetYear(nYear) && SetMonth(nMonth) && SetDay(nDay) &&
           SetHour(nHour) && SetMinute(nMinute) && SetSecond(nSecond) &&
           SetMillisecond(nMillisecond);
}

bool CPackedDateTime::SetTime(int nHour, int nMinute, int nSecond, int nMillisecond) noexcept
{
    SetKind(KIND_TIME);
    return SetHour(nHour) && SetMinute(nMinute) && SetSecond(nSecond) &&
           SetMillisecond(nMillisecond);
}

void CPackedDateTime::SetTimeT(time_t t) noexcept
{
    // localtime keeps its result per thread in this runtime.
    const struct tm* pTm = std::localtime(&t);
    if (pTm == nullptr) {
        SetKind(KIND_UNSET);
        return;
    }
    // localtime has brought the runtime's zone information up to date.
    const long lSecondsWest = _timezone;
    Set(pTm->tm_year + 1900, pTm->tm_mon + 1, pTm->tm_mday, pTm->tm_hour, pTm->tm_min, pTm->tm_sec,
        0, static_cast<int>(lSecondsWest / -60));
}

bool CPackedDateTime::IsValid() const noexcept
{
    // Millisecond and time zone are not checked; a millisecond of 1000 to 1023 read from a stream
    // still counts as valid.
    switch (GetKind()) {
        case KIND_DATE_TIME:
            return IsValidPackedDate(GetYear(), GetMonth(), GetDay()) &&
                   IsValidPackedTime(GetHour(), GetMinute(), GetSecond());
        case KIND_DATE:
            return IsValidPackedDate(GetYear(), GetMonth(), GetDay());
        case KIND_TIME:
            return IsValidPackedTime(GetHour(), GetMinute(), GetSecond());
        default:
            return false;
    }
}

bool CPackedDateTime::IsLaterThan(const CPackedDateTime& other) const noexcept
{
    // Only this value's kind decides which parts are compared; the other value's kind is ignored.
    // Kinds 1 and 2 compare the date first, kinds 1 and 3 then the time down to milliseconds.
    const int nKind = GetKind();
    if (nKind == KIND_UNSET)
        return false;
    if (nKind != KIND_TIME) {
        const int a[3] = {GetYear(), GetMonth(), GetDay()};
        const int b[3] = {other.GetYear(), other.GetMonth(), other.GetDay()};
        for (int i = 0; i < 3; ++i) {
            if (a[i] != b[i])
                return a[i] > b[i];
        }
        if (nKind == KIND_DATE)
            return false;
    }
    const int a[4] = {GetHour(), GetMinute(), GetSecond(), GetMillisecond()};
    const int b[4] = {other.GetHour(), other.GetMinute(), other.GetSecond(),
                      other.GetMillisecond()};
    for (int i = 0; i < 4; ++i) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}

bool CPackedDateTime::Parse(const char* pszText) noexcept
{
    return ParsePacked(*this, pszText);
}

bool CPackedDateTime::ParseW(const wchar_t* pszText) noexcept
{
    return ParsePacked(*this, pszText);
}

int ComparePackedDates(const CPackedDateTime& a, const CPackedDateTime& b) noexcept
{
    // The kind is not looked at, so a time-only value is compared by whatever date bits it holds.
    const int x[3] = {a.GetYear(), a.GetMonth(), a.GetDay()};
    const int y[3] = {b.GetYear(), b.GetMonth(), b.GetDay()};
    for (int i = 0; i < 3; ++i) {
        if (x[i] != y[i])
            return x[i] > y[i] ? 1 : -1;
    }
    return 0;
}
