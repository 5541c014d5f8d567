// Calendar dates, times of day and the pair of both, as plain values.
//
// A date is a day number so that days compare, sort, hash and step by integer arithmetic: day 0 is
// 0000-01-01 of the proleptic Gregorian calendar (year 0 is a leap year), 719528 is 1970-01-01 and
// 3652424 is 9999-12-31, the last valid day. The empty date is 693961 (1900-01-01).
// A time of day counts ten-thousandths of a second since midnight, 0 to 863999999.
//
// Setters and parsers answer FALSE and leave the value as it was when the input is not valid
// (a date-time whose time part fails keeps the date part it has already stored). Formatting never
// fails. No type here has virtual functions: the history records hold them by value and are moved
// bitwise.
#pragma once

#include <windows.h>

#include <ctime>

#include "WinKit/Strings.h"

class BX_DateEx {
public:
    enum : int {
        MIN_DAYS = 0,
        MAX_DAYS = 3652424,
        EMPTY_DAYS = 693961,  // 1900-01-01
        UNIX_EPOCH_DAYS = 719528,
    };

    BX_DateEx() : m_nDays(EMPTY_DAYS) {}
    // An out-of-range day number leaves the empty date.
    explicit BX_DateEx(int nDays);

    static BOOL IsValidDays(int nDays) { return nDays >= MIN_DAYS && nDays <= MAX_DAYS; }
    static BOOL IsLeapYear(int nYear);

    void Clear() { m_nDays = EMPTY_DAYS; }
    int GetDays() const { return m_nDays; }
    BOOL SetDays(int nDays);

    BOOL SetDate(int nYear, int nMonth, int nDay);
    void GetDate(int& nYear, int& nMonth, int& nDay) const;
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;

    // The local calendar day of a time value; the runtime's standard offset is applied, daylight
    // saving is not (stored histories depend on this).
    void SetTimeT(time_t t);

    // year SEP month SEP day, SEP one of '-', '/', '.'; no blanks.
    BOOL Parse(const char* pszText);
    BOOL ParseW(const wchar_t* pszText);

    // "%04d%s%02d%s%02d"; nType has no effect on a date. The separator is ANSI text.
    void FormatTo(CStringA& strOut, int nType, const char* sSeparator) const;
    void FormatToW(CStringW& strOut, int nType, const char* sSeparator) const;
    CStringA Format(int nType, const char* sSeparator) const;
    CStringW FormatW(int nType, const char* sSeparator) const;

    bool operator==(const BX_DateEx& o) const { return m_nDays == o.m_nDays; }
    bool operator!=(const BX_DateEx& o) const { return m_nDays != o.m_nDays; }
    bool operator<(const BX_DateEx& o) const { return m_nDays < o.m_nDays; }
    bool operator<=(const BX_DateEx& o) const { return m_nDays <= o.m_nDays; }
    bool operator>(const BX_DateEx& o) const { return m_nDays > o.m_nDays; }
    bool operator>=(const BX_DateEx& o) const { return m_nDays >= o.m_nDays; }

    // Public on purpose: callers hash and step dates through the day number.
    int m_nDays;
};

class BX_TimeEx {
public:
    enum : int {
        UNITS_PER_SECOND = 10000,
        UNITS_PER_MINUTE = 600000,
        UNITS_PER_HOUR = 36000000,
        UNITS_PER_DAY = 864000000,
    };

    BX_TimeEx() : m_nTime(0) {}
    // A value outside 0 .. UNITS_PER_DAY - 1 gives 0. Implicit so that callers can assign and
    // read a time like the integer it is.
    BX_TimeEx(int t) : m_nTime(IsValidTime(t) ? t : 0) {}
    operator int() const { return m_nTime; }

    static BOOL IsValidTime(int t) { return t >= 0 && t < UNITS_PER_DAY; }

    int GetHour() const { return m_nTime / UNITS_PER_HOUR; }
    int GetMinute() const { return m_nTime / UNITS_PER_MINUTE % 60; }
    int GetSecond() const { return m_nTime / UNITS_PER_SECOND % 60; }
    int GetFraction() const { return m_nTime % UNITS_PER_SECOND; }

    // nType 1: "hh:mm:ss"; 2: "hh:mm"; anything else: "hh:mm:ss", or "hh:mm:ss.ffff" when the
    // fraction is not 0.
    void FormatTo(CStringA& strOut, int nType) const;
    void FormatToW(CStringW& strOut, int nType) const;
    CStringA Format(int nType) const;
    CStringW FormatW(int nType) const;

    // hours:minutes[:seconds[.fraction]]; an empty field counts as 0.
    BOOL Parse(const char* pszText);
    BOOL ParseW(const wchar_t* pszText);

    int m_nTime;
};

// A date followed by its time of day; the default value is 1900-01-01 00:00:00.
class BX_DateTimeEx : public BX_DateEx {
public:
    BX_DateTimeEx() = default;
    // The default value, then the parse of the text; a text that does not parse leaves it so.
    explicit BX_DateTimeEx(const wchar_t* pszText);

    void Clear()
    {
        BX_DateEx::Clear();
        m_Time = 0;
    }

    void SetTimeT(time_t t);
    BOOL SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond,
                     int nFraction);

    // A date, optionally followed by white space and a time; at most 32 characters.
    BOOL Parse(const char* pszText);
    BOOL ParseW(const wchar_t* pszText);

    // The date with the separator, one blank, the time with nTimeType.
    void FormatTo(CStringA& strOut, int nTimeType, const char* sSeparator) const;
    void FormatToW(CStringW& strOut, int nTimeType, const char* sSeparator) const;
    CStringA Format(int nTimeType, const char* sSeparator) const;
    CStringW FormatW(int nTimeType, const char* sSeparator) const;

    BX_DateEx& Date() { return *this; }
    const BX_DateEx& Date() const { return *this; }

    // Whole moments: the day first, then the time (the base's operators compare days only).
    bool operator==(const BX_DateTimeEx& o) const
    {
        return m_nDays == o.m_nDays && m_Time.m_nTime == o.m_Time.m_nTime;
    }
    bool operator!=(const BX_DateTimeEx& o) const { return !(*this == o); }
    bool operator<(const BX_DateTimeEx& o) const
    {
        return m_nDays != o.m_nDays ? m_nDays < o.m_nDays : m_Time.m_nTime < o.m_Time.m_nTime;
    }
    bool operator>(const BX_DateTimeEx& o) const { return o < *this; }
    bool operator<=(const BX_DateTimeEx& o) const { return !(o < *this); }
    bool operator>=(const BX_DateTimeEx& o) const { return !(*this < o); }

    BX_TimeEx m_Time;
};
