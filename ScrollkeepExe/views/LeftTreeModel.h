// What the left tree shows, decided without a window from the store's caches: the persons with
// history (latest conversation first), the meeting days (newest first) and the groups, each in
// the order the tree lists them.
#pragma once

#include <vector>

#include "HistoryDB.h"
#include "PackedDateTime.h"
#include "UserID.h"
#include "WinKit/Strings.h"

class CScrollkeepData;

struct TreePerson {
    CUserID id;
    CStringW strAlias;
};

struct TreeGroup {
    int nGroup;
    CStringW strName;
};

// Three-way person order: the later last conversation first; a person without a valid last time
// after every one with one; equal times 0 (the sort keeps insertion order).
int ComparePersonOrder(const CPackedDateTime& a, const CPackedDateTime& b);
// Three-way value order: larger values (compared unsigned) first; equal values 0.
int CompareValueOrder(int a, int b);

// Persons of the peer map with a valid ID and history, in map order, sorted stably by the person
// order.
std::vector<TreePerson> BuildTreePersons(const CPeerMap& mapPeers);
// Sorts (stably) the persons by the person order of their last times in the peer map.
void SortTreePersons(std::vector<TreePerson>& persons, const CPeerMap& mapPeers);
// One day per run of meetings: the first meeting makes a day, each later one only when its start
// day is greater than the last day made. Newest first.
std::vector<int> BuildMeetingDays(const BX_Array<CMeetRecord>& arrMeetings);
// The groups as the tree lists them: each inserted first, so map order reversed.
std::vector<TreeGroup> BuildTreeGroups(const CGroupMap& mapGroups);
// The text of a day node: resource string 37 with year, month and day.
CStringW FormatDayText(const CStringW& strFormat, int nDay);
