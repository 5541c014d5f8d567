// A calendar date, a time of day with milliseconds and a time-zone offset packed in two 32-bit
// words, with a kind that says which of them is set.
//
//   word1: bits 30-31 kind (0 unset, 1 date and time, 2 date only, 3 time only), bit 29 time-zone
//          sign (1 = west of UTC), bits 19-28 time-zone magnitude in minutes, bit 18 year sign,
//          bits 4-17 year magnitude, bits 0-3 month
//   word2: bits 27-31 day, 22-26 hour, 16-21 minute, 10-15 second, 0-9 millisecond
//
// The two words are what the byte stream and the legacy files carry, so the layout is fixed.
// Setters check their range and change nothing when they refuse. The class is polymorphic (the
// legacy history date derives from it) but holds no resources and may be moved bitwise.
#pragma once

#include <windows.h>

#include <ctime>

class BX_ByteStream;

class CPackedDateTime {
public:
    enum : int {
        KIND_UNSET = 0,
        KIND_DATE_TIME = 1,
        KIND_DATE = 2,
        KIND_TIME = 3,
    };

    CPackedDateTime() noexcept : m_dwWord1(0), m_dwWord2(0) {}
    CPackedDateTime(const CPackedDateTime& src) noexcept
        : m_dwWord1(src.m_dwWord1), m_dwWord2(src.m_dwWord2)
    {
    }
    explicit CPackedDateTime(time_t t) noexcept : m_dwWord1(0), m_dwWord2(0) { SetTimeT(t); }
    virtual ~CPackedDateTime() = default;

    // word1 then word2, each a 4-byte little-endian integer; the stream's errors pass through.
    virtual void Load(BX_ByteStream& ar);
    virtual void Store(BX_ByteStream& ar) const;

    CPackedDateTime& operator=(const CPackedDateTime& src) noexcept
    {
        m_dwWord1 = src.m_dwWord1;
        m_dwWord2 = src.m_dwWord2;
        return *this;
    }

    void SetWords(DWORD dwWord1, DWORD dwWord2) noexcept
    {
        m_dwWord1 = dwWord1;
        m_dwWord2 = dwWord2;
    }
    DWORD GetWord1() const noexcept { return m_dwWord1; }
    DWORD GetWord2() const noexcept { return m_dwWord2; }

    int GetKind() const noexcept { return static_cast<int>(m_dwWord1 >> 30); }
    // The year, negative when its sign bit is set.
    int GetYear() const noexcept;
    int GetMonth() const noexcept { return static_cast<int>(m_dwWord1 & 0xF); }
    int GetDay() const noexcept { return static_cast<int>(m_dwWord2 >> 27); }
    void GetDate(int& nYear, int& nMonth, int& nDay) const noexcept;
    int GetHour() const noexcept { return static_cast<int>((m_dwWord2 >> 22) & 0x1F); }
    int GetMinute() const noexcept { return static_cast<int>((m_dwWord2 >> 16) & 0x3F); }
    int GetSecond() const noexcept { return static_cast<int>((m_dwWord2 >> 10) & 0x3F); }
    int GetMillisecond() const noexcept { return static_cast<int>(m_dwWord2 & 0x3FF); }
    // Minutes east of UTC.
    int GetTimeZone() const noexcept;

    bool SetKind(int nKind) noexcept;
    bool SetTimeZone(int nMinutesEast) noexcept;  // -720 .. 780
    bool SetYear(int nYear) noexcept;             // 1000 .. 9999
    bool SetMonth(int nMonth) noexcept;
    bool SetDay(int nDay) noexcept;
    bool SetHour(int nHour) noexcept;
    bool SetMinute(int nMinute) noexcept;
    bool SetSecond(int nSecond) noexcept;
    bool SetMillisecond(int nMillisecond) noexcept;

    // Kind 1 and every field, in the order time zone, year, month, day, hour, minute, second,
    // millisecond; stops at the first field refused (those set before stay set). False at once
    // when the date is not a calendar date.
    bool Set(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nMillisecond,
             int nTimeZone) noexcept;
    // Kind 3 and the four time fields, with the same stop rule.
    bool SetTime(int nHour, int nMinute, int nSecond, int nMillisecond) noexcept;
    // The local time of t with the runtime's standard offset (no daylight saving); kind 0 when the
    // conversion fails.
    void SetTimeT(time_t t) noexcept;

    bool IsValid() const noexcept;
    // Compares by this value's kind only; equal values and kind 0 answer false.
    bool IsLaterThan(const CPackedDateTime& other) const noexcept;

    // The database's form year-month-day hour:minute:second. Kind 1 on success; on failure the
    // fields set so far stay set. Millisecond and time zone keep their bits.
    bool Parse(const char* pszText) noexcept;
    bool ParseW(const wchar_t* pszText) noexcept;

protected:
    DWORD m_dwWord1;
    DWORD m_dwWord2;
};

bool IsValidPackedDate(int nYear, int nMonth, int nDay) noexcept;
bool IsValidPackedTime(int nHour, int nMinute, int nSecond) noexcept;
// 1 when a's date is later, -1 when earlier, 0 when the dates are equal; times are ignored.
int ComparePackedDates(const CPackedDateTime& a, const CPackedDateTime& b) noexcept;
