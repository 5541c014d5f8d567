// Day numbers, time texts and packed date words in the forms the history files use.
//
// Day numbers count from 0000-01-01 of the proleptic Gregorian calendar (1970-01-01 is 719528);
// a time of day is kept here in whole seconds (0 .. 86399), which is all the stored texts carry.
#pragma once

#include <cstdint>
#include <string>

// Day number of a calendar date; -1 for a date that does not exist.
int HgDayFromDate(int year, int month, int day);
void HgDateFromDay(int dayNumber, int& year, int& month, int& day);

// Appends value in decimal, padded with zeros to at least width digits.
void HgAppendUnsigned(std::string& out, uint64_t value, int width);

// Decimal text of a count, for messages.
std::wstring HgNumberW(uint64_t value);

// Appends "yyyy-mm-dd hh:mm:ss".
void HgAppendDateTime(std::string& out, int dayNumber, int secondOfDay);
std::string HgDateTimeText(int dayNumber, int secondOfDay);

// The two words of a packed date-time: kind 1 (date and time) or kind 2 (date only), time zone in
// minutes east of UTC.
struct HgPackedWords {
    uint32_t word1 = 0;
    uint32_t word2 = 0;
};
HgPackedWords HgPackDateTime(int year, int month, int day, int hour, int minute, int second,
                             int millisecond, int zoneMinutes);
HgPackedWords HgPackDate(int year, int month, int day, int zoneMinutes);
