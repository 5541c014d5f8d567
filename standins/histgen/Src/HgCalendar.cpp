/*
 * Converts between calendar dates and day numbers, writes zero-padded decimal and "yyyy-mm-dd
 * hh:mm:ss" texts, and packs a date, with or without a time, plus a time zone into two 32-bit
 * words. HgDayFromDate and HgDateFromDay share day 0 at 0000-01-01, so HgAppendDateTime gives back
 * the date a day number was made from. The packers take their fields as given, with no range
 * checks.
 */
#include "HgCalendar.h"

namespace {

const int kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// February gets 29 days so the range test accepts the 29th; the leap test below rejects it in
// common years.
const int kMonthLength[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The sign goes in bit 29 and the magnitude in the 10 bits from bit 19, so -480 gives bit 29 plus
// 480 << 19; magnitudes above 1023 lose their high bits.
uint32_t ZoneBits(int zoneMinutes)
{
    uint32_t bits = 0;
    if (zoneMinutes < 0) {
        bits |= 1u << 29;
        zoneMinutes = -zoneMinutes;
    }
    return bits | (static_cast<uint32_t>(zoneMinutes) & 0x3FFu) << 19;
}

uint32_t DateBits(int year, int month)
{
    return static_cast<uint32_t>(year) << 4 | month;
}

}  // namespace

int HgDayFromDate(int year, int month, int day)
{
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kMonthLength[month])
        return -1;
    if (month == 2 && day == 29 && !IsLeap(year))
        return -1;
    // year / 4 - year / 100 + year / 400 already counts the year's own leap day, which only lies
    // before dates from March on, hence the decrement for January and February; 1970-01-01 gives 1
    // + 719050 + 492 - 19 + 4 = 719528.
    int n = day + 365 * year + year / 4 - year / 100 + year / 400 + kDaysBefore[month];
    if (IsLeap(year) && month <= 2)
        --n;
    return n;
}

// z counts from 0000-03-01, so each year runs March to February; 719528 gives era 4, doe 135080,
// yoe 369, doy 306, mp 10, so day 1, month 1, year 1970.
void HgDateFromDay(int dayNumber, int& year, int& month, int& day)
{
    // Civil date from a count of days since 1970-01-01 (era arithmetic on 400-year cycles).
    int64_t z = static_cast<int64_t>(dayNumber) - 719528 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Digits collect least significant first, so the padding goes out before they are copied back
// reversed; 7 with width 2 gives "07".
void HgAppendUnsigned(std::string& out, uint64_t value, int width)
{
    char buffer[24];
    int n = 0;
    do {
        buffer[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i) out += '0';
    while (n > 0) out += buffer[--n];
}

std::wstring HgNumberW(uint64_t value)
{
    std::string digits;
    HgAppendUnsigned(digits, value, 0);
    return std::wstring(digits.begin(), digits.end());
}

void HgAppendDateTime(std::string& out, int dayNumber, int secondOfDay)
{
    int year, month, day;
    HgDateFromDay(dayNumber, year, month, day);
    HgAppendUnsigned(out, static_cast<uint64_t>(year), 4);
    out += '-';
    HgAppendUnsigned(out, static_cast<uint64_t>(month), 2);
    out += '-';
    HgAppendUnsigned(out, static_cast<uint64_t>(day), 2);
    out += ' ';
    HgAppendUnsigned(out, static_cast<uint64_t>(secondOfDay / 3600), 2);
    out += ':';
    HgAppendUnsigned(out, static_cast<uint64_t>(secondOfDay / 60 % 60), 2);
    out += ':';
    HgAppendUnsigned(out, static_cast<uint64_t>(secondOfDay % 60), 2);
}

std::string HgDateTimeText(int dayNumber, int secondOfDay)
{
    std::string text;
    HgAppendDateTime(text, dayNumber, secondOfDay);
    return text;
}

// word2 holds the day from bit 27, hour from 22, minute from 16, second from 10 and milliseconds
// below, unmasked.
HgPackedWords HgPackDateTime(int year, int month, int day, int hour, int minute, int second,
                             int millisecond, int zoneMinutes)
{
    HgPackedWords w;
    w.word1 = 1u << 30 | ZoneBits(zoneMinutes) | DateBits(year, month);
    w.word2 = static_cast<uint32_t>(day) << 27 | static_cast<uint32_t>(hour) << 22 |
              static_cast<uint32_t>(minute) << 16 | static_cast<uint32_t>(second) << 10 |
              static_cast<uint32_t>(millisecond);
    return w;
}

HgPackedWords HgPackDate(int year, int month, int day, int zoneMinutes)
{
    HgPackedWords w;
    w.word1 = 2u << 30 | ZoneBits(zoneMinutes) | DateBits(year, month);
    w.word2 = static_cast<uint32_t>(day) << 27;
    return w;
}
