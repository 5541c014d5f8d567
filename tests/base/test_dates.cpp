/*
 * Exercises the date, time and date-time value types. A date is one day number counted from
 * 0000-01-01 in the proleptic Gregorian calendar. A time is one count of ten-thousandths of a
 * second since midnight. A date-time is a date followed by a time. Tables of numbers and text are
 * fed through the setters, parsers and formatters, and the narrow and wide entry points must
 * agree. Failing setters and parsers must leave the stored value untouched, and some tests record
 * assertions through an AssertLog or pin the runtime time zone with TimeZoneScope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BX_Assert.h"
#include "BX_DateTimeEx.h"
#include "base_test_support.h"

namespace {

using base_test::AssertLog;

// Copies exactly GetLength characters instead of stopping at a terminator, so gtest compares the
// whole CString contents.
std::string Narrow(const CStringA& s)
{
    return std::string(s.GetString(), s.GetLength());
}
std::wstring Wide(const CStringW& s)
{
    return std::wstring(s.GetString(), s.GetLength());
}

// One known calendar date with its expected day number. Year 0 counts as a leap year, so
// 0000-03-01 is day 60 and 0001-01-01 is day 366.
struct NamedDay {
    int nYear, nMonth, nDay;
    int nDays;
};

// The anchors sit around the leap rules and the range ends. 400 years is 146097 days, 1900-01-01
// (693961) is the default value, and 9999-12-31 (3652424) is the largest accepted day number.
const NamedDay s_namedDays[] = {
    {0, 1, 1, 0},         {0, 2, 29, 59},          {0, 3, 1, 60},         {0, 12, 31, 365},
    {1, 1, 1, 366},       {100, 3, 1, 36584},      {400, 1, 1, 146097},   {1900, 1, 1, 693961},
    {1900, 3, 1, 694020}, {1970, 1, 1, 719528},    {2000, 2, 29, 730544}, {2000, 3, 1, 730545},
    {2008, 3, 5, 733471}, {9999, 12, 31, 3652424},
};

TEST(DateEx, NamedDayNumbersRoundTrip)
{
    // Each row is checked both ways: SetDate must land on the day number, and GetDate plus the
    // single-field getters must give the same date back.
    for (const NamedDay& c : s_namedDays) {
        SCOPED_TRACE(c.nDays);
        BX_DateEx d;
        ASSERT_TRUE(d.SetDate(c.nYear, c.nMonth, c.nDay));
        EXPECT_EQ(c.nDays, d.m_nDays);
        // The outputs are seeded with -1, so a GetDate that left an output untouched fails instead
        // of passing on leftover values.
        int y = -1, m = -1, dd = -1;
        d.GetDate(y, m, dd);
        EXPECT_EQ(c.nYear, y);
        EXPECT_EQ(c.nMonth, m);
        EXPECT_EQ(c.nDay, dd);
        EXPECT_EQ(c.nYear, d.GetYear());
        EXPECT_EQ(c.nMonth, d.GetMonth());
        EXPECT_EQ(c.nDay, d.GetDay());
    }
}

// Walks the whole valid range day by day with a plain calendar and checks both conversions.
TEST(DateEx, EveryValidDayConvertsBothWays)
{
    // Index 0 pads the table so months index from 1. February's 29th day comes from the leap test
    // below.
    static const int s_monthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = 0, m = 1, d = 1;
    // The reference calendar starts at 0000-01-01, so this only lines up if MIN_DAYS is day 0.
    for (int n = BX_DateEx::MIN_DAYS; n <= BX_DateEx::MAX_DAYS; ++n) {
        BX_DateEx date(n);
        int gy, gm, gd;
        date.GetDate(gy, gm, gd);
        // FAIL returns from the test at the first mismatch, so a broken conversion reports one day
        // instead of millions.
        if (gy != y || gm != m || gd != d) {
            FAIL() << "day " << n << " gave " << gy << "-" << gm << "-" << gd << ", expected " << y
                   << "-" << m << "-" << d;
        }
        BX_DateEx back;
        if (!back.SetDate(y, m, d) || back.m_nDays != n) {
            FAIL() << "date " << y << "-" << m << "-" << d << " did not give day " << n;
        }
        // Under the Gregorian rule 1900 and 2100 are common years and 2000 is a leap year. Year 0
        // is a leap year because 0 % 400 == 0.
        const bool bLeap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        const int nLength = (m == 2 && bLeap) ? 29 : s_monthDays[m];
        if (++d > nLength) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    // Stepping past 9999-12-31 rolls the reference into year 10000. That proves MAX_DAYS is
    // exactly the last day of 9999.
    EXPECT_EQ(10000, y);
}

TEST(DateEx, InvalidDatesAreRefusedAndKeepTheValue)
{
    // Each row breaks one rule. It is a 29 February in a common year (1900, 2003, 2100), a 31st in
    // a 30-day month, a year outside 0..9999, or a month or day out of range.
    const int cases[][3] = {
        {1900, 2, 29}, {2003, 2, 29}, {2003, 4, 31}, {2100, 2, 29}, {10000, 1, 1}, {-1, 12, 31},
        {2000, 0, 1},  {2000, 13, 1}, {2000, 1, 0},  {2000, 1, 32}, {2000, 2, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "-" << c[1] << "-" << c[2]);
        // 733471 is 2008-03-05, and every refused SetDate must leave it in place.
        BX_DateEx d(733471);
        EXPECT_FALSE(d.SetDate(c[0], c[1], c[2]));
        EXPECT_EQ(733471, d.m_nDays);
    }
    // Leap years divisible by 400, and those divisible only by 4, both accept 29 February.
    BX_DateEx d;
    EXPECT_TRUE(d.SetDate(2000, 2, 29));
    EXPECT_TRUE(d.SetDate(2004, 2, 29));
}

TEST(DateEx, DayNumberLimits)
{
    BX_DateEx d;
    EXPECT_EQ(693961, d.m_nDays);
    EXPECT_TRUE(d.SetDays(100));
    // Refused day numbers keep the last good value (100) instead of resetting to the default.
    EXPECT_FALSE(d.SetDays(-1));
    EXPECT_EQ(100, d.m_nDays);
    EXPECT_FALSE(d.SetDays(3652425));
    EXPECT_EQ(100, d.m_nDays);
    EXPECT_TRUE(d.SetDays(3652424));
    d.Clear();
    EXPECT_EQ(693961, d.m_nDays);

    // Unlike SetDays, the constructor falls back to the 1900-01-01 default for an out-of-range
    // number.
    EXPECT_EQ(693961, BX_DateEx(-1).m_nDays);
    EXPECT_EQ(693961, BX_DateEx(3652425).m_nDays);
    EXPECT_EQ(0, BX_DateEx(0).m_nDays);
    EXPECT_FALSE(BX_DateEx::IsValidDays(-1));
    EXPECT_TRUE(BX_DateEx::IsValidDays(0));
}

struct DateText {
    const char* pszText;
    bool bOk;
    int nYear, nMonth, nDay;
};

// The rows set the rules. Year, month and day may be split by '-', '/' or '.', mixed freely, and
// fields may carry leading zeros. A colon, surrounding space, trailing character or missing field
// refuses the whole text.
const DateText s_dateTexts[] = {
    {"2008-03-05", true, 2008, 3, 5},
    {"2008/3/5", true, 2008, 3, 5},
    {"2008.3.5", true, 2008, 3, 5},
    {"2008-3/5", true, 2008, 3, 5},
    {"-1-1", true, 0, 1, 1},  // an empty year is year 0
    {"9999-12-31", true, 9999, 12, 31},
    {"2000-2-29", true, 2000, 2, 29},
    {"0002008-03-05", true, 2008, 3, 5},
    {"2008-13-01", false, 0, 0, 0},
    {"10000-1-1", false, 0, 0, 0},
    {"2008-3-5x", false, 0, 0, 0},
    {"2008-3-32", false, 0, 0, 0},
    {"2003-2-29", false, 0, 0, 0},
    {"2008--5", false, 0, 0, 0},  // empty month
    {"2008-3-", false, 0, 0, 0},  // empty day
    {"2008-3", false, 0, 0, 0},
    {"2008", false, 0, 0, 0},
    {"", false, 0, 0, 0},
    {" 2008-3-5", false, 0, 0, 0},
    {"2008 -3-5", false, 0, 0, 0},
    {"2008-3-5 ", false, 0, 0, 0},
    {"2008:3:5", false, 0, 0, 0},
};

TEST(DateEx, ParseTable)
{
    for (const DateText& c : s_dateTexts) {
        SCOPED_TRACE(c.pszText);
        // Both objects start at day 42, so a refused parse can be told apart from one that reset
        // the value.
        BX_DateEx d(42);
        BX_DateEx w(42);
        // Widens each byte to a wchar_t. The rows are plain ASCII, so ParseW sees the same text.
        const std::wstring wide(c.pszText, c.pszText + std::string(c.pszText).size());
        EXPECT_EQ(c.bOk, d.Parse(c.pszText) != FALSE);
        EXPECT_EQ(c.bOk, w.ParseW(wide.c_str()) != FALSE);
        if (c.bOk) {
            BX_DateEx expected;
            ASSERT_TRUE(expected.SetDate(c.nYear, c.nMonth, c.nDay));
            EXPECT_EQ(expected.m_nDays, d.m_nDays);
            EXPECT_EQ(expected.m_nDays, w.m_nDays);
        } else {
            EXPECT_EQ(42, d.m_nDays);
            EXPECT_EQ(42, w.m_nDays);
        }
    }
    BX_DateEx d;
    // Both parsers refuse a null pointer.
    EXPECT_FALSE(d.Parse(nullptr));
    EXPECT_FALSE(d.ParseW(nullptr));
}

TEST(DateEx, Format)
{
    BX_DateEx d;
    ASSERT_TRUE(d.SetDate(2008, 3, 5));
    CStringA a;
    // The third argument goes between year, month and day. Month and day are zero-padded to two
    // digits.
    d.FormatTo(a, 0, "-");
    EXPECT_EQ("2008-03-05", Narrow(a));
    d.FormatTo(a, 7, "/");  // the type has no effect on a date
    EXPECT_EQ("2008/03/05", Narrow(a));
    // An empty separator runs the fields together.
    EXPECT_EQ("20080305", Narrow(d.Format(0, "")));
    CStringW w;
    d.FormatToW(w, 0, "-");
    EXPECT_EQ(L"2008-03-05", Wide(w));
    // A separator may be longer than one character.
    EXPECT_EQ(L"2008 . 03 . 05", Wide(d.FormatW(0, " . ")));
    // Years are padded to four digits, so day 0 prints as 0000-01-01.
    EXPECT_EQ(L"0000-01-01", Wide(BX_DateEx(0).FormatW(0, "-")));
    EXPECT_EQ(L"9999-12-31", Wide(BX_DateEx(3652424).FormatW(0, "-")));
}

TEST(DateEx, FormatWithoutSeparatorAssertsAndStillFormats)
{
    AssertLog log;
    BX_DateEx d;
    ASSERT_TRUE(d.SetDate(2008, 3, 5));
    // Each call asserts once on the missing separator and then formats as if the separator were
    // empty, which gives two recorded conditions.
    EXPECT_EQ(L"20080305", Wide(d.FormatW(0, nullptr)));
    EXPECT_EQ("20080305", Narrow(d.Format(0, nullptr)));
    ASSERT_EQ(2u, AssertLog::Conditions().size());
    EXPECT_EQ("sSeparator", AssertLog::Conditions()[0]);
}

TEST(DateEx, OutOfRangeDayNumbersStillFormat)
{
    const int values[] = {-1, -146098, -2000000000, 3652425, 2147483647};
    for (int n : values) {
        BX_DateEx d;
        // m_nDays is written directly, bypassing SetDays, to reach values the setters refuse.
        // Formatting must still give text, and GetDate must still give a month in 1..12.
        d.m_nDays = n;
        CStringW w = d.FormatW(0, "-");
        EXPECT_FALSE(w.IsEmpty()) << n;
        int y, m, dd;
        d.GetDate(y, m, dd);
        EXPECT_GE(m, 1) << n;
        EXPECT_LE(m, 12) << n;
    }
}

// nTime is in ten-thousandths of a second. For example 508290000 is (14*3600 + 7*60 + 9) * 10000,
// that is 14:07:09.
struct TimeFormatCase {
    int nTime;
    int nType;
    const wchar_t* pszExpected;
};

TEST(TimeEx, FormatTable)
{
    // The rows set the types. Type 0 prints the four-digit fraction only when it is non-zero, type
    // 1 stops at seconds, type 2 stops at minutes, and type 3 prints the fraction here as well.
    const TimeFormatCase cases[] = {
        {863999999, 0, L"23:59:59.9999"},
        {863999999, 1, L"23:59:59"},
        {863999999, 2, L"23:59"},
        {0, 0, L"00:00:00"},
        {0, 1, L"00:00:00"},
        {0, 2, L"00:00"},
        {500, 0, L"00:00:00.0500"},
        {508290000, 0, L"14:07:09"},
        {508290500, 3, L"14:07:09.0500"},
        {508290500, 1, L"14:07:09"},
        {36000000, 2, L"01:00"},
    };
    for (const TimeFormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nTime << " type " << c.nType);
        BX_TimeEx t(c.nTime);
        EXPECT_EQ(c.pszExpected, Wide(t.FormatW(c.nType)));
        const std::wstring w(c.pszExpected);
        // The narrow Format must produce the same characters as FormatW.
        EXPECT_EQ(std::string(w.begin(), w.end()), Narrow(t.Format(c.nType)));
    }
}

TEST(TimeEx, ConstructorKeepsOnlyValidTimes)
{
    // Anything outside 0..863999999, INT_MIN included, is replaced by midnight rather than
    // clamped.
    EXPECT_EQ(0, BX_TimeEx(-1).m_nTime);
    EXPECT_EQ(0, BX_TimeEx(864000000).m_nTime);
    EXPECT_EQ(0, BX_TimeEx(-2147483647 - 1).m_nTime);
    EXPECT_EQ(863999999, BX_TimeEx(863999999).m_nTime);
    EXPECT_EQ(0, BX_TimeEx().m_nTime);
    BX_TimeEx t;
    // Assigning an int and casting back round-trips the raw count.
    t = 123;
    EXPECT_EQ(123, static_cast<int>(t));
}

struct TimeText {
    const char* pszText;
    bool bOk;
    int nTime;
};

TEST(TimeEx, ParseTable)
{
    // The rows set the rules. At least one colon is needed ('12' fails while '10:' and ':' pass),
    // and empty fields count as zero. The fraction is read as ten-thousandths padded on the right,
    // so '.05' gives 500, and hours, minutes and seconds are range-checked.
    const TimeText cases[] = {
        {"14:07", true, 508200000},
        {"14:07:09", true, 508290000},
        {"14:07:09.05", true, 508290500},
        {"14:07:09.0500", true, 508290500},
        {"14:07:09.12345", true, 508291234},  // the fifth digit weighs nothing
        {"14:07:09.", true, 508290000},
        {"10:", true, 360000000},
        {":", true, 0},
        {"23:59:59.9999", true, 863999999},
        {"0:0:0", true, 0},
        {"24:00", false, 0},
        {"23:60", false, 0},
        {"23:59:60", false, 0},
        {"12", false, 0},
        {"", false, 0},
        {"12:3a", false, 0},
        {"12:30:15.x", false, 0},
        {"12:30:15.123456a", false, 0},
        {" 12:30", false, 0},
        {"12:30 ", false, 0},
        {"12:30:15:00", false, 0},
        {"12-30", false, 0},
    };
    for (const TimeText& c : cases) {
        SCOPED_TRACE(c.pszText);
        // Both objects are seeded with 77, so a refused text must leave the count untouched in
        // both parsers.
        BX_TimeEx t(77);
        BX_TimeEx w(77);
        const std::string s(c.pszText);
        const std::wstring wide(s.begin(), s.end());
        EXPECT_EQ(c.bOk, t.Parse(c.pszText) != FALSE);
        EXPECT_EQ(c.bOk, w.ParseW(wide.c_str()) != FALSE);
        const int nExpected = c.bOk ? c.nTime : 77;
        EXPECT_EQ(nExpected, t.m_nTime);
        EXPECT_EQ(nExpected, w.m_nTime);
    }
}

// The -1 sentinels are replaced by the seed values 5 and 6 in the checks, since no row expects -1
// itself.
struct DateTimeText {
    const char* pszText;
    bool bOk;
    int nDays;  // expected day number, or -1 for "unchanged"
    int nTime;  // expected time, or -1 for "unchanged"
};

std::string Text32()
{
    // 10 + 1 + 21 = 32 characters; digits past the fourth of the fraction weigh nothing.
    return "2008-03-05 14:07:09.050000000000";
}

TEST(DateTimeEx, ParseTable)
{
    // 32 characters parse, while one more fails with both fields unchanged. So the length is
    // checked before either part is read.
    const std::string s32 = Text32();
    ASSERT_EQ(32u, s32.size());
    const std::string s33 = s32 + "0";
    // Date and time are split by spaces or tabs. A bad date stops before the time is touched. A
    // bad time fails only after the date has already been stored.
    const DateTimeText cases[] = {
        {"2008-03-05 14:07:09", true, 733471, 508290000},
        {"2008-03-05 14:07", true, 733471, 508200000},
        {"2008-03-05 14:07:09.05", true, 733471, 508290500},
        {"2008/3/5\t \t14:07:09", true, 733471, 508290000},
        {"2008-03-05", true, 733471, 0},
        {"2008-03-05   ", true, 733471, 0},
        {s32.c_str(), true, 733471, 508290500},
        {s33.c_str(), false, -1, -1},
        {" 2008-03-05 14:07", false, -1, -1},
        {"", false, -1, 0},  // a date-only text sets the time before its date fails
        {"2008-13-05", false, -1, 0},
        {"2008-03-05x 14:07", false, -1, -1},
        {"2008-13-05 14:07", false, -1, -1},
        {"2008-03-05 25:00", false, 733471, -1},  // the date part is kept
        {"2008-03-05 14:07 x", false, 733471, -1},
    };
    for (const DateTimeText& c : cases) {
        SCOPED_TRACE(c.pszText);
        // Each row runs once through Parse and once through ParseW, each time on a fresh object
        // seeded with day 5 and time 6.
        for (int nWide = 0; nWide < 2; ++nWide) {
            BX_DateTimeEx dt;
            dt.m_nDays = 5;
            dt.m_Time = 6;
            const std::string s(c.pszText);
            const std::wstring w(s.begin(), s.end());
            const BOOL bOk = nWide ? dt.ParseW(w.c_str()) : dt.Parse(c.pszText);
            EXPECT_EQ(c.bOk, bOk != FALSE);
            EXPECT_EQ(c.nDays < 0 ? 5 : c.nDays, dt.m_nDays);
            EXPECT_EQ(c.nTime < 0 ? 6 : c.nTime, dt.m_Time.m_nTime);
        }
    }
}

TEST(DateTimeEx, DefaultConstructionAndText)
{
    BX_DateTimeEx dt;
    EXPECT_EQ(693961, dt.m_nDays);
    EXPECT_EQ(0, dt.m_Time.m_nTime);
    // A date-time prints as the date, one space, then the time. The separator argument applies
    // only inside the date.
    EXPECT_EQ(L"1900-01-01 00:00:00", Wide(dt.FormatW(0, "-")));

    BX_DateTimeEx parsed(L"2008-03-05 14:07:09.05");
    EXPECT_EQ(L"2008-03-05 14:07:09.0500", Wide(parsed.FormatW(0, "-")));
    EXPECT_EQ("2008-03-05 14:07:09.0500", Narrow(parsed.Format(0, "-")));
    // The type argument reaches the time part, and type 2 stops at minutes.
    EXPECT_EQ("2008/03/05 14:07", Narrow(parsed.Format(2, "/")));
    CStringW w;
    parsed.FormatToW(w, 1, "-");
    EXPECT_EQ(L"2008-03-05 14:07:09", Wide(w));

    // A text constructor whose parse fails leaves the default 1900-01-01 00:00:00.
    BX_DateTimeEx bad(L"not a date");
    EXPECT_EQ(693961, bad.m_nDays);
    EXPECT_EQ(0, bad.m_Time.m_nTime);

    parsed.Clear();
    EXPECT_EQ(693961, parsed.m_nDays);
    EXPECT_EQ(0, parsed.m_Time.m_nTime);
}

TEST(DateTimeEx, SetDateTime)
{
    BX_DateTimeEx dt;
    ASSERT_TRUE(dt.SetDateTime(2008, 3, 5, 14, 7, 9, 0));
    EXPECT_EQ(L"2008-03-05 14:07:09", Wide(dt.FormatW(0, "-")));
    ASSERT_TRUE(dt.SetDateTime(2008, 3, 5, 14, 7, 9, 500));
    EXPECT_EQ(508290500, dt.m_Time.m_nTime);

    // A bad time keeps the time but stores the valid date.
    EXPECT_FALSE(dt.SetDateTime(2010, 1, 2, 24, 0, 0, 0));
    // The date moved to 2010-01-02, while 14:07:09.0500 stayed from the previous call.
    EXPECT_EQ(L"2010-01-02 14:07:09.0500", Wide(dt.FormatW(0, "-")));
    // Each row pushes one field outside its range: hour 0..23, minute and second 0..59, fraction
    // 0..9999.
    const int badTimes[][4] = {{-1, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 10000},
                               {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -1}};
    for (const auto& t : badTimes) {
        EXPECT_FALSE(dt.SetDateTime(2010, 1, 2, t[0], t[1], t[2], t[3]));
        EXPECT_EQ(508290500, dt.m_Time.m_nTime);
    }
    // A bad date changes nothing.
    EXPECT_FALSE(dt.SetDateTime(2010, 2, 30, 1, 2, 3, 4));
    EXPECT_EQ(L"2010-01-02 14:07:09.0500", Wide(dt.FormatW(0, "-")));
}

TEST(DateTimeEx, CompareWholeMoments)
{
    BX_DateTimeEx a(L"2008-03-05 14:07:09");
    BX_DateTimeEx b(L"2008-03-05 14:07:10");
    BX_DateTimeEx c(L"2008-03-06 00:00:00");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < c);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == BX_DateTimeEx(L"2008-03-05 14:07:09"));
    // Date() takes only the day number, so two moments a second apart on the same day compare
    // equal.
    EXPECT_TRUE(a.Date() == b.Date());
    // The sizes pin each type to its raw integers with nothing added.
    static_assert(sizeof(BX_DateEx) == 4, "a date is one day number");
    static_assert(sizeof(BX_TimeEx) == 4, "a time is one count");
    static_assert(sizeof(BX_DateTimeEx) == 8, "a date followed by a time");
}

// Runs with a fixed runtime time zone and puts the caller's back afterwards.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* pszTz)
    {
        // The next _putenv may invalidate getenv's pointer, so the old value is copied into a
        // string first.
        const char* pOld = std::getenv("TZ");
        m_bHadOld = pOld != nullptr;
        if (m_bHadOld) {
            m_strOld = pOld;
        }
        Set(pszTz);
    }
    // Under _putenv, an empty value after 'TZ=' removes the variable. That restores the case where
    // none was set.
    ~TimeZoneScope() { Set(m_bHadOld ? m_strOld.c_str() : ""); }

private:
    static void Set(const char* pszTz)
    {
        const std::string s = std::string("TZ=") + pszTz;
        _putenv(s.c_str());
        // _tzset re-reads TZ into _timezone and the other runtime globals. Without it the new zone
        // would not take effect.
        _tzset();
    }
    bool m_bHadOld = false;
    std::string m_strOld;
};

TEST(DateTimeEx, SetTimeTUsesTheStandardOffset)
{
    {
        TimeZoneScope tz("CST-8");
        // _timezone holds seconds west of UTC, so a zone eight hours east reads -28800.
        if (_timezone != -8 * 3600) {
            GTEST_SKIP() << "the runtime ignores TZ";
        }
        BX_DateTimeEx dt;
        // Epoch 0 plus the eight-hour offset gives 08:00 on 1970-01-01.
        dt.SetTimeT(0);
        EXPECT_EQ(L"1970-01-01 08:00:00", Wide(dt.FormatW(0, "-")));
        dt.SetTimeT(1204697229);  // 2008-03-05 06:07:09 UTC
        EXPECT_EQ(L"2008-03-05 14:07:09", Wide(dt.FormatW(0, "-")));
        BX_DateEx d;
        // Subtracting the offset from a UTC midnight gives the instant of local midnight. One
        // second earlier must fall on the previous day.
        d.SetTimeT(1204675200 - 8 * 3600);  // local midnight
        EXPECT_EQ(L"2008-03-05", Wide(d.FormatW(0, "-")));
        d.SetTimeT(1204675200 - 8 * 3600 - 1);
        EXPECT_EQ(L"2008-03-04", Wide(d.FormatW(0, "-")));
    }
    {
        TimeZoneScope tz("EST5");
        ASSERT_EQ(5 * 3600, _timezone);
        // West of UTC the first hours of the epoch still belong to 1969-12-31.
        BX_DateTimeEx dt;
        dt.SetTimeT(0);
        EXPECT_EQ(L"1969-12-31 19:00:00", Wide(dt.FormatW(0, "-")));
        dt.SetTimeT(5 * 3600 - 1);
        EXPECT_EQ(L"1969-12-31 23:59:59", Wide(dt.FormatW(0, "-")));
        dt.SetTimeT(5 * 3600);
        EXPECT_EQ(L"1970-01-01 00:00:00", Wide(dt.FormatW(0, "-")));
        BX_DateEx d;
        d.SetTimeT(0);
        // 719527 is one less than 1970-01-01 (719528 in the table). It is the local date of the
        // epoch five hours west.
        EXPECT_EQ(719527, d.m_nDays);
    }
}

TEST(DateTimeEx, NegativeTimeValueAsserts)
{
    AssertLog log;
    TimeZoneScope tz("UTC0");
    BX_DateTimeEx dt;
    // One day before the epoch trips the 't >= 0' assertion but is still converted.
    dt.SetTimeT(-86400);
    ASSERT_FALSE(AssertLog::Conditions().empty());
    EXPECT_EQ("t >= 0", AssertLog::Conditions()[0]);
    // The date is checked only when the runtime really honoured TZ.
    if (_timezone == 0) {
        EXPECT_EQ(L"1969-12-31 00:00:00", Wide(dt.FormatW(0, "-")));
    }
}

}  // namespace
