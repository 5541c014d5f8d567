/*
 * Converts calendar dates and times of day to and from text, and from time_t. A date is a count of
 * days in which 0 is 0000-01-01 under the Gregorian leap rules. SetDate builds that count and
 * GetDate takes it apart through the 400-, 100- and 4-year cycles. A time is a count of sub-second
 * units from midnight, and BX_DateTimeEx is a date that adds such a time in m_Time. The parsers
 * share ReadField and are templates, so the char and wchar_t entry points run the same code.
 */
#include "BX_DateTimeEx.h"

#include <time.h>

#include "BX_Assert.h"

namespace {

// The runtime's time-zone offset is read by SetTimeT; it must be initialised before the first call.
struct TimeZoneInit {
    TimeZoneInit() { _tzset(); }
} g_timeZoneInit;

// Longest month lengths (February with 29), indexed by month 1-12.
const int s_nMonthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before each month in a common year; the thirteenth entry ends December for the month search.
const int s_nDaysBefore[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

const int DAYS_PER_400_YEARS = 146097;
const int DAYS_PER_100_YEARS = 36524;  // a century whose first year is common
const int DAYS_PER_4_YEARS = 1461;
const long long SECONDS_PER_DAY = 86400;

template <typename Ch>
bool IsDigit(Ch c)
{
    return c >= '0' && c <= '9';
}

template <typename Ch>
bool IsDateSeparator(Ch c)
{
    return c == '-' || c == '/' || c == '.';
}

template <typename Ch>
bool IsBlank(Ch c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads digits into nValue until a character for which isEnd holds. Fails on any other character
// and as soon as the value reaches nLimit (so long digit runs cannot overflow).
template <typename Ch, typename EndTest>
bool ReadField(const Ch*& p, int nLimit, int& nValue, EndTest isEnd)
{
    nValue = 0;
    for (;; ++p) {
        const Ch c = *p;
        if (IsDigit(c)) {
            nValue = nValue * 10 + (c - '0');
            if (nValue >= nLimit) {
                return false;
            }
        } else if (isEnd(c)) {
            // An empty field, where the end character comes first, reads as zero.
            return true;
        } else {
            return false;
        }
    }
}

template <typename Ch>
BOOL ParseDate(BX_DateEx& date, const Ch* p)
{
    if (p == nullptr) {
        return FALSE;
    }
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    auto isSep = [](Ch c) { return IsDateSeparator(c); };
    // Year, month and day may be split by any mix of '-', '/' and '.', and the day must run to the
    // end of the text; SetDate then rejects month 0, day 0 and days past the end of the month.
    if (!ReadField(p, 10000, nYear, isSep)) {
        return FALSE;
    }
    // Steps over the separator that ended the field.
    ++p;
    if (!ReadField(p, 13, nMonth, isSep)) {
        return FALSE;
    }
    ++p;
    if (!ReadField(p, 32, nDay, [](Ch c) { return c == 0; })) {
        return FALSE;
    }
    return date.SetDate(nYear, nMonth, nDay);
}

template <typename Ch>
BOOL ParseTime(BX_TimeEx& time, const Ch* p)
{
    if (p == nullptr) {
        return FALSE;
    }
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    // Accepts HH:MM, HH:MM:SS and HH:MM:SS.ffff; the hour must be followed by ':', so an hour on
    // its own fails.
    if (!ReadField(p, 24, nHour, [](Ch c) { return c == ':'; })) {
        return FALSE;
    }
    ++p;
    if (!ReadField(p, 60, nMinute, [](Ch c) { return c == ':' || c == 0; })) {
        return FALSE;
    }
    if (*p == 0) {
        time.m_nTime = nHour * BX_TimeEx::UNITS_PER_HOUR + nMinute * BX_TimeEx::UNITS_PER_MINUTE;
        return TRUE;
    }
    ++p;
    if (!ReadField(p, 60, nSecond, [](Ch c) { return c == '.' || c == 0; })) {
        return FALSE;
    }
    // Example: 01:02:03 gives 3600 + 120 + 3 = 3723 seconds before scaling to units.
    const int nSeconds = (nHour * 3600 + nMinute * 60 + nSecond) * BX_TimeEx::UNITS_PER_SECOND;
    if (*p == 0) {
        time.m_nTime = nSeconds;
        return TRUE;
    }
    ++p;
    // Ten-thousandths: digits past the fourth are accepted and carry no weight.
    static const int s_nWeights[4] = {1000, 100, 10, 1};
    int nFraction = 0;
    for (int i = 0; *p != 0; ++p, ++i) {
        if (!IsDigit(*p)) {
            return FALSE;
        }
        if (i < 4) {
            nFraction += (*p - '0') * s_nWeights[i];
        }
    }
    // The fraction is added in raw units: ".5" weighs 5000 and ".05" weighs 500.
    time.m_nTime = nSeconds + nFraction;
    return TRUE;
}

template <typename Ch>
BOOL ParseDateTime(BX_DateTimeEx& dt, const Ch* pszText)
{
    // Texts longer than 32 characters are refused before any parsing; the copy is needed because
    // the date part is cut off in place with a terminator.
    const int MAX_TEXT = 32;
    if (pszText == nullptr) {
        return FALSE;
    }
    Ch buf[MAX_TEXT + 1];
    int n = 0;
    while (pszText[n] != 0) {
        if (n == MAX_TEXT) {
            return FALSE;
        }
        buf[n] = pszText[n];
        ++n;
    }
    buf[n] = 0;

    // A leading blank fails, and the date part may hold only digits and separators up to the first
    // blank.
    if (IsBlank(buf[0])) {
        return FALSE;
    }
    Ch* p = buf;
    while (*p != 0 && !IsBlank(*p)) {
        if (!IsDigit(*p) && !IsDateSeparator(*p)) {
            return FALSE;
        }
        ++p;
    }
    if (*p == 0) {
        dt.m_Time = 0;
        return ParseDate<Ch>(dt, buf);
    }
    *p++ = 0;
    if (!ParseDate<Ch>(dt, buf)) {
        return FALSE;
    }
    // Any run of blanks may separate date and time, and trailing blanks alone leave the time at
    // midnight.
    while (IsBlank(*p)) {
        ++p;
    }
    if (*p == 0) {
        dt.m_Time = 0;
        return TRUE;
    }
    return ParseTime<Ch>(dt.m_Time, p);
}

const char* SeparatorOrEmpty(const char* sSeparator)
{
    BX_ASSERT(sSeparator);
    return sSeparator != nullptr ? sSeparator : "";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// BX_DateEx

BX_DateEx::BX_DateEx(int nDays) : m_nDays(EMPTY_DAYS)
{
    // An invalid day count leaves the value at EMPTY_DAYS.
    SetDays(nDays);
}

BOOL BX_DateEx::IsLeapYear(int nYear)
{
    // 1900 is a common year, while 2000 and year 0 are leap years.
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

BOOL BX_DateEx::SetDays(int nDays)
{
    if (!IsValidDays(nDays)) {
        return FALSE;
    }
    m_nDays = nDays;
    return TRUE;
}

BOOL BX_DateEx::SetDate(int nYear, int nMonth, int nDay)
{
    // Only years 0 to 9999 are accepted; the table allows 29 days for every February, so the leap
    // test that follows refuses day 29 in a common year.
    if (nYear < 0 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 ||
        nDay > s_nMonthDays[nMonth]) {
        return FALSE;
    }
    const BOOL bLeap = IsLeapYear(nYear);
    if (nMonth == 2 && nDay == 29 && !bLeap) {
        return FALSE;
    }
    // nYear / 4 - nYear / 100 + nYear / 400 counts the leap years from 1 to nYear. Example:
    // 2000-03-01 gives 1 + 730000 + 500 - 20 + 5 + 59 = 730545, and 0000-01-01 gives 1, which is
    // lowered below to 0.
    int n = nDay + 365 * nYear + nYear / 4 - nYear / 100 + nYear / 400 + s_nDaysBefore[nMonth];
    // The leap day of this year is already counted by nYear / 4 (or / 400) above.
    if (bLeap && nMonth <= 2) {
        --n;
    }
    m_nDays = n;
    return TRUE;
}

void BX_DateEx::GetDate(int& nYear, int& nMonth, int& nDay) const
{
    const int n = m_nDays;
    // Splits the day count into whole 400-year cycles, with r as the day inside the cycle.
    // Example: 730545 is 5 cycles (730485 days) and r = 60.
    const int k400 = n / DAYS_PER_400_YEARS;
    int r = n % DAYS_PER_400_YEARS;
    // The first century of a cycle has 36525 days because its first year is a leap year, hence r -
    // 1 for the later centuries.
    const int c100 = (r - 1) / DAYS_PER_100_YEARS;
    bool bLeap4 = true;  // whether the first year of the four-year group is a leap year
    int k4;
    int dq;
    if (c100 != 0) {
        r = (r - 1) % DAYS_PER_100_YEARS;
        // In a later century the first four-year group lacks its leap day and holds 1460 days, so
        // r + 1 lines the rest up with 1461.
        k4 = (r + 1) / DAYS_PER_4_YEARS;
        if (k4 != 0) {
            dq = (r + 1) % DAYS_PER_4_YEARS;
        } else {
            bLeap4 = false;  // the century year itself is common
            dq = r;
        }
    } else {
        k4 = r / DAYS_PER_4_YEARS;
        dq = r % DAYS_PER_4_YEARS;
    }
    int y1;
    if (bLeap4) {
        // A group that starts with a leap year has a 366-day first year, hence dq - 1.
        y1 = (dq - 1) / 365;
        if (y1 != 0) {
            dq = (dq - 1) % 365;
        }
    } else {
        y1 = dq / 365;
        dq = dq % 365;
    }
    nYear = 400 * k400 + 100 * c100 + 4 * k4 + y1;
    if (y1 == 0 && bLeap4) {
        // In a leap year, day index 59 is February 29, and later days shift back one to match the
        // common-year table. Example: r = 60 gives dq 59, then 60 after the increment, which is
        // month 3, day 1.
        if (dq == 59) {
            nMonth = 2;
            nDay = 29;
            return;
        }
        if (dq >= 60) {
            --dq;
        }
    }
    ++dq;
    // Day numbers outside the valid range still format by this arithmetic; the month is kept
    // inside the table so such values cannot read past it.
    nMonth = dq / 32 + 1;
    if (nMonth < 1) {
        nMonth = 1;
    } else if (nMonth > 12) {
        nMonth = 12;
    }
    // dq / 32 gives the right month or one below it, and this loop steps up to the right one.
    while (nMonth < 12 && dq > s_nDaysBefore[nMonth + 1]) {
        ++nMonth;
    }
    nDay = dq - s_nDaysBefore[nMonth];
}

int BX_DateEx::GetYear() const
{
    int y, m, d;
    GetDate(y, m, d);
    return y;
}

int BX_DateEx::GetMonth() const
{
    int y, m, d;
    GetDate(y, m, d);
    return m;
}

int BX_DateEx::GetDay() const
{
    int y, m, d;
    GetDate(y, m, d);
    return d;
}

void BX_DateEx::SetTimeT(time_t t)
{
    BX_ASSERT(t >= 0);
    // Floor division: a moment before the local midnight of 1970-01-01 (t below the offset west
    // of UTC) belongs to 1969-12-31, which truncation would not give.
    const long long s = static_cast<long long>(t) - _timezone;
    long long nDay = s / SECONDS_PER_DAY;
    if (s % SECONDS_PER_DAY < 0) {
        --nDay;
    }
    nDay += UNIX_EPOCH_DAYS;
    // A day outside MIN_DAYS to MAX_DAYS leaves the date unchanged.
    if (nDay >= MIN_DAYS && nDay <= MAX_DAYS) {
        m_nDays = static_cast<int>(nDay);
    }
}

BOOL BX_DateEx::Parse(const char* pszText)
{
    return ParseDate(*this, pszText);
}

BOOL BX_DateEx::ParseW(const wchar_t* pszText)
{
    return ParseDate(*this, pszText);
}

void BX_DateEx::FormatTo(CStringA& strOut, int /*nType*/, const char* sSeparator) const
{
    const char* sSep = SeparatorOrEmpty(sSeparator);
    int y, m, d;
    GetDate(y, m, d);
    // nType is ignored; the year is padded to four digits, and the month and day to two.
    strOut.Format("%04d%s%02d%s%02d", y, sSep, m, sSep, d);
}

void BX_DateEx::FormatToW(CStringW& strOut, int /*nType*/, const char* sSeparator) const
{
    const CStringW strSep(SeparatorOrEmpty(sSeparator));
    int y, m, d;
    GetDate(y, m, d);
    strOut.Format(L"%04d%s%02d%s%02d", y, strSep.GetString(), m, strSep.GetString(), d);
}

CStringA BX_DateEx::Format(int nType, const char* sSeparator) const
{
    CStringA s;
    FormatTo(s, nType, sSeparator);
    return s;
}

CStringW BX_DateEx::FormatW(int nType, const char* sSeparator) const
{
    CStringW s;
    FormatToW(s, nType, sSeparator);
    return s;
}

// ---------------------------------------------------------------------------------------------
// BX_TimeEx

void BX_TimeEx::FormatTo(CStringA& strOut, int nType) const
{
    const int h = GetHour(), m = GetMinute(), s = GetSecond(), f = GetFraction();
    // Type 1 always shows seconds, type 2 drops them, and any other type adds a four-digit
    // fraction only when it is non-zero.
    if (nType == 1) {
        strOut.Format("%02d:%02d:%02d", h, m, s);
    } else if (nType == 2) {
        strOut.Format("%02d:%02d", h, m);
    } else if (f == 0) {
        strOut.Format("%02d:%02d:%02d", h, m, s);
    } else {
        strOut.Format("%02d:%02d:%02d.%04d", h, m, s, f);
    }
}

void BX_TimeEx::FormatToW(CStringW& strOut, int nType) const
{
    const int h = GetHour(), m = GetMinute(), s = GetSecond(), f = GetFraction();
    if (nType == 1) {
        strOut.Format(L"%02d:%02d:%02d", h, m, s);
    } else if (nType == 2) {
        strOut.Format(L"%02d:%02d", h, m);
    } else if (f == 0) {
        strOut.Format(L"%02d:%02d:%02d", h, m, s);
    } else {
        strOut.Format(L"%02d:%02d:%02d.%04d", h, m, s, f);
    }
}

CStringA BX_TimeEx::Format(int nType) const
{
    CStringA s;
    FormatTo(s, nType);
    return s;
}

CStringW BX_TimeEx::FormatW(int nType) const
{
    CStringW s;
    FormatToW(s, nType);
    return s;
}

BOOL BX_TimeEx::Parse(const char* pszText)
{
    return ParseTime(*this, pszText);
}

BOOL BX_TimeEx::ParseW(const wchar_t* pszText)
{
    return ParseTime(*this, pszText);
}

// ---------------------------------------------------------------------------------------------
// BX_DateTimeEx

BX_DateTimeEx::BX_DateTimeEx(const wchar_t* pszText)
{
    ParseW(pszText);
}

void BX_DateTimeEx::SetTimeT(time_t t)
{
    BX_DateEx::SetTimeT(t);
    // The time of day uses the same local offset, and the double modulo keeps it within 0 to 86399
    // seconds. Example: t = 0 with _timezone = 3600 gives s = -3600, which is the day before the
    // epoch at 82800 seconds, or 23:00.
    const long long s = static_cast<long long>(t) - _timezone;
    const long long nSecond = ((s % SECONDS_PER_DAY) + SECONDS_PER_DAY) % SECONDS_PER_DAY;
    m_Time.m_nTime = static_cast<int>(nSecond * BX_TimeEx::UNITS_PER_SECOND);
    BX_ASSERT(m_Time >= 0);
}

BOOL BX_DateTimeEx::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMinute,
                                int nSecond, int nFraction)
{
    if (!SetDate(nYear, nMonth, nDay)) {
        return FALSE;
    }
    if (nHour < 0 || nHour > 23 || nMinute < 0 || nMinute > 59 || nSecond < 0 || nSecond > 59 ||
        nFraction < 0 || nFraction > 9999) {
        return FALSE;
    }
    // The fraction is added in raw units, from 0 to 9999.
    m_Time.m_nTime =
        (nSecond + 60 * nMinute + 3600 * nHour) * BX_TimeEx::UNITS_PER_SECOND + nFraction;
    return TRUE;
}

BOOL BX_DateTimeEx::Parse(const char* pszText)
{
    return ParseDateTime(*this, pszText);
}

BOOL BX_DateTimeEx::ParseW(const wchar_t* pszText)
{
    return ParseDateTime(*this, pszText);
}

void BX_DateTimeEx::FormatTo(CStringA& strOut, int nTimeType, const char* sSeparator) const
{
    CStringA strTime;
    // The date part ignores the type; the text is the date, one space and then the time.
    BX_DateEx::FormatTo(strOut, 0, sSeparator);
    m_Time.FormatTo(strTime, nTimeType);
    strOut += ' ';
    strOut += strTime;
}

void BX_DateTimeEx::FormatToW(CStringW& strOut, int nTimeType, const char* sSeparator) const
{
    CStringW strTime;
    BX_DateEx::FormatToW(strOut, 0, sSeparator);
    m_Time.FormatToW(strTime, nTimeType);
    strOut += L' ';
    strOut += strTime;
}

CStringA BX_DateTimeEx::Format(int nTimeType, const char* sSeparator) const
{
    CStringA s;
    FormatTo(s, nTimeType, sSeparator);
    return s;
}

CStringW BX_DateTimeEx::FormatW(int nTimeType, const char* sSeparator) const
{
    CStringW s;
    FormatToW(s, nTimeType, sSeparator);
    return s;
}
