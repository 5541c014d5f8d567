// Packed date-times: the word layout, the setters' ranges, the text parse, comparisons and the
// wire form.
#include <gtest/gtest.h>

#include <cstring>

#include "BX_ByteStream.h"
#include "PackedDateTime.h"

namespace {

TEST(PackedDateTimeTest, SetGivesTheGoldenWords)
{
    CPackedDateTime t;
    // Set with a zone of 480 must give exactly these two words. Any change to the bit layout
    // breaks these constants and the wire bytes in WireFormIsWord1ThenWord2.
    ASSERT_TRUE(t.Set(2008, 3, 5, 14, 7, 9, 0, 480));
    EXPECT_EQ(0x4F007D83UL, t.GetWord1());
    EXPECT_EQ(0x2B872400UL, t.GetWord2());
    // Set marks the value as kind 1. SetTime alone gives kind 3, as shown further down.
    EXPECT_EQ(1, t.GetKind());
    EXPECT_EQ(2008, t.GetYear());
    int y = 0, m = 0, d = 0;
    t.GetDate(y, m, d);
    EXPECT_EQ(2008, y);
    EXPECT_EQ(3, m);
    EXPECT_EQ(5, d);
    EXPECT_EQ(14, t.GetHour());
    EXPECT_EQ(7, t.GetMinute());
    EXPECT_EQ(9, t.GetSecond());
    EXPECT_EQ(480, t.GetTimeZone());
    EXPECT_TRUE(t.IsValid());
}

TEST(PackedDateTimeTest, TimeZoneKeepsSignAndMagnitude)
{
    CPackedDateTime t;
    // A negative zone sets the flag bit 0x20000000 and stores the magnitude, here 300, in the ten
    // bits starting at bit 19.
    ASSERT_TRUE(t.SetTimeZone(-300));
    EXPECT_NE(0UL, t.GetWord1() & 0x20000000UL);
    EXPECT_EQ(300UL, (t.GetWord1() >> 19) & 0x3FF);
    EXPECT_EQ(-300, t.GetTimeZone());
    const DWORD w1 = t.GetWord1();
    // The accepted range is -720 to 780 minutes. A refused value must leave word1 exactly as it
    // was.
    EXPECT_FALSE(t.SetTimeZone(781));
    EXPECT_FALSE(t.SetTimeZone(-721));
    EXPECT_EQ(w1, t.GetWord1());
    ASSERT_TRUE(t.SetTimeZone(780));
    // Going back to a positive zone clears the flag bit again.
    EXPECT_EQ(0UL, t.GetWord1() & 0x20000000UL);
    EXPECT_EQ(780, t.GetTimeZone());
    ASSERT_TRUE(t.SetTimeZone(-720));
    EXPECT_EQ(-720, t.GetTimeZone());
}

// Names one setter together with its lowest and highest accepted values. The member pointer type
// matches the noexcept int setters of CPackedDateTime.
struct RangeCase {
    const char* pszName;
    bool (CPackedDateTime::*pfnSet)(int) noexcept;
    int nLow;
    int nHigh;
};

TEST(PackedDateTimeTest, SettersRefuseOutOfRangeValuesAndChangeNothing)
{
    const RangeCase cases[] = {
        {"kind", &CPackedDateTime::SetKind, 0, 3},
        {"year", &CPackedDateTime::SetYear, 1000, 9999},
        {"month", &CPackedDateTime::SetMonth, 1, 12},
        {"day", &CPackedDateTime::SetDay, 1, 31},
        {"hour", &CPackedDateTime::SetHour, 0, 23},
        {"minute", &CPackedDateTime::SetMinute, 0, 59},
        {"second", &CPackedDateTime::SetSecond, 0, 59},
        {"millisecond", &CPackedDateTime::SetMillisecond, 0, 999},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPackedDateTime t;
        // The test starts from a fully set value so that any stray write by a refused setter would
        // show up in the words.
        ASSERT_TRUE(t.Set(2008, 3, 5, 14, 7, 9, 123, -60));
        const DWORD w1 = t.GetWord1(), w2 = t.GetWord2();
        // For every setter, one below the low bound and one above the high bound are refused. Both
        // bounds themselves are accepted.
        EXPECT_FALSE((t.*c.pfnSet)(c.nLow - 1));
        EXPECT_FALSE((t.*c.pfnSet)(c.nHigh + 1));
        EXPECT_EQ(w1, t.GetWord1());
        EXPECT_EQ(w2, t.GetWord2());
        EXPECT_TRUE((t.*c.pfnSet)(c.nLow));
        EXPECT_TRUE((t.*c.pfnSet)(c.nHigh));
    }
}

TEST(PackedDateTimeTest, SettersTouchOnlyTheirOwnBits)
{
    CPackedDateTime t;
    // Every field is at its maximum and the zone at its minimum, so all field bits are set.
    // Changing the month and the minute must then leave each neighbouring field untouched.
    ASSERT_TRUE(t.Set(9999, 12, 31, 23, 59, 59, 999, -720));
    EXPECT_EQ(9999, t.GetYear());
    EXPECT_EQ(12, t.GetMonth());
    EXPECT_EQ(31, t.GetDay());
    EXPECT_EQ(23, t.GetHour());
    EXPECT_EQ(59, t.GetMinute());
    EXPECT_EQ(59, t.GetSecond());
    EXPECT_EQ(999, t.GetMillisecond());
    EXPECT_EQ(-720, t.GetTimeZone());
    ASSERT_TRUE(t.SetMonth(1));
    ASSERT_TRUE(t.SetMinute(0));
    EXPECT_EQ(9999, t.GetYear());
    EXPECT_EQ(1, t.GetMonth());
    EXPECT_EQ(31, t.GetDay());
    EXPECT_EQ(23, t.GetHour());
    EXPECT_EQ(0, t.GetMinute());
    EXPECT_EQ(59, t.GetSecond());
    EXPECT_EQ(-720, t.GetTimeZone());
}

TEST(PackedDateTimeTest, CalendarValidity)
{
    // The leap rule: 1900 is divisible by 100 but not by 400, so it has no February 29, while 2000
    // and 2004 do. Years outside 1000 to 9999 are refused.
    EXPECT_FALSE(IsValidPackedDate(1900, 2, 29));
    EXPECT_TRUE(IsValidPackedDate(2000, 2, 29));
    EXPECT_TRUE(IsValidPackedDate(2004, 2, 29));
    EXPECT_FALSE(IsValidPackedDate(2003, 2, 29));
    EXPECT_FALSE(IsValidPackedDate(2003, 4, 31));
    EXPECT_FALSE(IsValidPackedDate(999, 1, 1));
    EXPECT_FALSE(IsValidPackedDate(10000, 1, 1));
    EXPECT_FALSE(IsValidPackedDate(2003, 0, 1));
    EXPECT_FALSE(IsValidPackedDate(2003, 1, 0));
    EXPECT_TRUE(IsValidPackedTime(23, 59, 59));
    EXPECT_FALSE(IsValidPackedTime(24, 0, 0));
    EXPECT_FALSE(IsValidPackedTime(0, 60, 0));
    EXPECT_FALSE(IsValidPackedTime(0, 0, -1));

    CPackedDateTime t;
    // The calendar check happens before anything is written, so an impossible date leaves both
    // words 0 and IsValid false.
    EXPECT_FALSE(t.Set(1900, 2, 29, 0, 0, 0, 0, 0));
    EXPECT_EQ(0UL, t.GetWord1());  // refused before anything is set
    EXPECT_EQ(0UL, t.GetWord2());
    EXPECT_FALSE(t.IsValid());
}

TEST(PackedDateTimeTest, SetStopsAtTheFirstRefusedField)
{
    CPackedDateTime t;
    // Hour 24 is refused only after kind, year, month and day have been written. The hour and
    // minute stay 0, so a failed Set can leave a partly filled value.
    EXPECT_FALSE(t.Set(2008, 3, 5, 24, 7, 9, 0, 0));
    EXPECT_EQ(1, t.GetKind());
    EXPECT_EQ(2008, t.GetYear());
    EXPECT_EQ(5, t.GetDay());
    EXPECT_EQ(0, t.GetHour());
    EXPECT_EQ(0, t.GetMinute());

    CPackedDateTime u;
    // A zone of 900 is out of range and is the first field tried, so no date field gets written.
    EXPECT_FALSE(u.Set(2008, 3, 5, 1, 2, 3, 0, 900));  // the zone is set first
    EXPECT_EQ(0, u.GetYear());

    CPackedDateTime v;
    ASSERT_TRUE(v.SetTime(14, 7, 9, 500));
    EXPECT_EQ(3, v.GetKind());
    EXPECT_EQ(500, v.GetMillisecond());
    EXPECT_TRUE(v.IsValid());
    // The hour 1 is written before the minute 60 is refused, so the old minute 7 stays beside the
    // new hour.
    EXPECT_FALSE(v.SetTime(1, 60, 0, 0));
    EXPECT_EQ(1, v.GetHour());
    EXPECT_EQ(7, v.GetMinute());
}

TEST(PackedDateTimeTest, ParseReadsTheDatabaseForm)
{
    CPackedDateTime golden;
    ASSERT_TRUE(golden.Set(2008, 3, 5, 14, 7, 9, 0, 480));

    // The parser accepts unpadded fields, zero padding, and a leading minus before the year.
    for (const char* pszText : {"2008-3-5 14:7:9", "-2008-3-5 14:7:9", "2008-03-05 14:07:09"}) {
        SCOPED_TRACE(pszText);
        CPackedDateTime t;
        // The millisecond and zone are set before parsing. Parse writes only date, time and kind,
        // so word2 must equal the golden word with 123 added.
        ASSERT_TRUE(t.SetMillisecond(123));
        ASSERT_TRUE(t.SetTimeZone(480));
        ASSERT_TRUE(t.Parse(pszText));
        EXPECT_EQ(1, t.GetKind());
        EXPECT_EQ(golden.GetWord1(), t.GetWord1());
        EXPECT_EQ(golden.GetWord2() | 123UL, t.GetWord2());  // millisecond untouched

        CPackedDateTime w;
        ASSERT_TRUE(w.SetMillisecond(123));
        ASSERT_TRUE(w.SetTimeZone(480));
        // The wide-text parser must produce the same two words as the narrow one.
        ASSERT_TRUE(w.ParseW(CStringW(pszText)));
        EXPECT_EQ(t.GetWord1(), w.GetWord1());
        EXPECT_EQ(t.GetWord2(), w.GetWord2());
    }
}

TEST(PackedDateTimeTest, ParseFailuresKeepWhatWasSet)
{
    CPackedDateTime t;
    EXPECT_FALSE(t.Parse("2008-3-5"));  // no blank: fails after the day was set
    // The kind is still 0 after the failure, even though year, month and day were stored.
    EXPECT_EQ(0, t.GetKind());
    EXPECT_EQ(2008, t.GetYear());
    EXPECT_EQ(3, t.GetMonth());
    EXPECT_EQ(5, t.GetDay());

    CPackedDateTime u;
    // A month of 13 is refused after the year is stored, so the year reads 2008 while the month
    // stays 0.
    EXPECT_FALSE(u.Parse("2008-13-5 01:02:03"));
    EXPECT_EQ(2008, u.GetYear());
    EXPECT_EQ(0, u.GetMonth());

    // Each case fails and leaves the kind at 0. The cases are: empty input, non-digits, a year
    // below 1000, hour 25, a missing second, day 32, and a year too long for any int.
    for (const char* pszText : {"", "abc", "999-1-1 0:0:0", "2008-1-1 25:0:0", "2008-1-1 1:2",
                                "2008-1-32 1:2:3", "99999999999999999999-1-1 0:0:0"}) {
        SCOPED_TRACE(pszText);
        CPackedDateTime v;
        EXPECT_FALSE(v.Parse(pszText));
        EXPECT_EQ(0, v.GetKind());
        EXPECT_FALSE(v.ParseW(CStringW(pszText)));
    }
    CPackedDateTime n;
    EXPECT_FALSE(n.Parse(nullptr));
    EXPECT_FALSE(n.ParseW(nullptr));
}

TEST(PackedDateTimeTest, ComparisonsFollowTheKind)
{
    CPackedDateTime late, early;
    ASSERT_TRUE(late.Set(2008, 3, 5, 23, 0, 0, 0, 0));
    ASSERT_TRUE(early.Set(2008, 3, 5, 1, 0, 0, 0, 0));
    // ComparePackedDates looks at dates only, so the same day gives 0 even though the hours
    // differ. IsLaterThan on a kind 1 value also weighs the time.
    EXPECT_EQ(0, ComparePackedDates(late, early));
    EXPECT_TRUE(late.IsLaterThan(early));
    EXPECT_FALSE(early.IsLaterThan(late));
    EXPECT_FALSE(late.IsLaterThan(late));

    // Once late is a date-only value, the hours no longer count.
    ASSERT_TRUE(late.SetKind(CPackedDateTime::KIND_DATE));
    EXPECT_FALSE(late.IsLaterThan(early));  // same date

    CPackedDateTime next;
    ASSERT_TRUE(next.Set(2008, 3, 6, 0, 0, 0, 0, 0));
    // The comparison returns 1 when the first date is later and -1 when it is earlier.
    EXPECT_EQ(1, ComparePackedDates(next, early));
    EXPECT_EQ(-1, ComparePackedDates(early, next));
    EXPECT_FALSE(early.IsLaterThan(next));

    // A time-only value compares times only; the other value's date plays no part.
    CPackedDateTime timeOnly;
    ASSERT_TRUE(timeOnly.SetTime(12, 0, 0, 0));
    EXPECT_TRUE(timeOnly.IsLaterThan(early));
    EXPECT_FALSE(timeOnly.IsLaterThan(late));  // 12:00 against 23:00
    // Milliseconds count as well: one millisecond past the same second is later.
    ASSERT_TRUE(early.SetMillisecond(1));
    CPackedDateTime sameSecond;
    ASSERT_TRUE(sameSecond.Set(2008, 3, 5, 1, 0, 0, 0, 0));
    EXPECT_TRUE(early.IsLaterThan(sameSecond));

    // A value of kind 0 is never later than anything.
    EXPECT_FALSE(CPackedDateTime().IsLaterThan(early));  // kind 0
}

TEST(PackedDateTimeTest, WireFormIsWord1ThenWord2)
{
    CPackedDateTime t;
    ASSERT_TRUE(t.Set(2008, 3, 5, 14, 7, 9, 0, 480));
    unsigned char buf[8] = {};
    // The third argument is false for the writing stream and true for the reading streams here.
    BX_ByteStream out(buf, sizeof(buf), false);
    t.Store(out);
    // Store writes exactly eight bytes, and this table fixes all of them and their order.
    const unsigned char expected[8] = {0x83, 0x7D, 0x00, 0x4F, 0x00, 0x24, 0x87, 0x2B};
    EXPECT_EQ(0, std::memcmp(buf, expected, 8));

    BX_ByteStream in(buf, sizeof(buf), true);
    CPackedDateTime u;
    // Loading the bytes back must restore both words unchanged.
    u.Load(in);
    EXPECT_EQ(t.GetWord1(), u.GetWord1());
    EXPECT_EQ(t.GetWord2(), u.GetWord2());

    // With only 7 bytes available, Load throws a long, and v keeps word1 at 0.
    BX_ByteStream shortIn(buf, 7, true);
    CPackedDateTime v;
    EXPECT_THROW(v.Load(shortIn), long);
    EXPECT_EQ(0UL, v.GetWord1());
}

TEST(PackedDateTimeTest, SetTimeTUsesTheLocalStandardTime)
{
    // The test environment fixes the zone to UTC.
    CPackedDateTime t(static_cast<time_t>(1204726029));  // 2008-03-05 14:07:09 UTC
    EXPECT_EQ(1, t.GetKind());
    EXPECT_EQ(2008, t.GetYear());
    EXPECT_EQ(3, t.GetMonth());
    EXPECT_EQ(5, t.GetDay());
    EXPECT_EQ(14, t.GetHour());
    EXPECT_EQ(7, t.GetMinute());
    EXPECT_EQ(9, t.GetSecond());
    EXPECT_EQ(0, t.GetMillisecond());
    // Under UTC the stored zone is 0, and a time_t carries no milliseconds.
    EXPECT_EQ(0, t.GetTimeZone());

    CPackedDateTime copy(t);
    EXPECT_EQ(t.GetWord1(), copy.GetWord1());
    CPackedDateTime assigned;
    assigned = t;
    EXPECT_EQ(t.GetWord2(), assigned.GetWord2());
    // SetWords stores the two raw words as given, so 1 and 2 read back unchanged.
    assigned.SetWords(1, 2);
    EXPECT_EQ(1UL, assigned.GetWord1());
    EXPECT_EQ(2UL, assigned.GetWord2());
}

}  // namespace
