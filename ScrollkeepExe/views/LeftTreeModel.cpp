/*
 * Computes the left tree's contents as plain vectors from the peer map, the meeting array and the
 * group map, so the tree view only inserts them in the returned order. Person order comes from
 * each peer's last conversation time; meeting days and groups keep the order of their sources,
 * reversed.
 */
#include "LeftTreeModel.h"

#include <algorithm>

#include "BX_DateTimeEx.h"

int ComparePersonOrder(const CPackedDateTime& a, const CPackedDateTime& b)
{
    const bool bA = a.IsValid();
    const bool bB = b.IsValid();
    // Example: a later than b gives -1, so a sorts first; b later than a gives 1.
    if (bA && bB) {
        if (b.IsLaterThan(a))
            return 1;
        if (a.IsLaterThan(b))
            return -1;
        return 0;
    }
    // Exactly one valid: the valid one first. Neither valid: 0, so the stable sort keeps their
    // order.
    if (bA != bB)
        return bA ? -1 : 1;
    return 0;
}

int CompareValueOrder(int a, int b)
{
    // The unsigned compare puts negative values first: -1 becomes 4294967295 and sorts before 5.
    const unsigned ua = static_cast<unsigned>(a);
    const unsigned ub = static_cast<unsigned>(b);
    if (ua == ub)
        return 0;
    return ua < ub ? 1 : -1;
}

void SortTreePersons(std::vector<TreePerson>& persons, const CPeerMap& mapPeers)
{
    std::vector<CPackedDateTime> times;
    times.reserve(persons.size());
    // Indices are sorted against precomputed times, so each person is looked up once; a person
    // missing from the map gets a default-constructed time.
    std::vector<size_t> order(persons.size());
    for (size_t i = 0; i < persons.size(); ++i) {
        CAliasInfo info;
        times.push_back(mapPeers.Lookup(persons[i].id, info) ? info.m_lastTime : CPackedDateTime());
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&times](size_t x, size_t y) {
        return ComparePersonOrder(times[x], times[y]) < 0;
    });
    std::vector<TreePerson> sorted;
    sorted.reserve(persons.size());
    for (size_t i : order) sorted.push_back(persons[i]);
    persons.swap(sorted);
}

std::vector<TreePerson> BuildTreePersons(const CPeerMap& mapPeers)
{
    std::vector<TreePerson> persons;
    POSITION pos = mapPeers.GetStartPosition();
    while (pos != nullptr) {
        CUserID id;
        CAliasInfo info;
        mapPeers.GetNextAssoc(pos, id, info);
        if (id.IsValid() && info.m_bHaveP2P != 0)
            persons.push_back(TreePerson{id, info.m_strAlias});
    }
    SortTreePersons(persons, mapPeers);
    return persons;
}

std::vector<int> BuildMeetingDays(const BX_Array<CMeetRecord>& arrMeetings)
{
    std::vector<int> days;
    for (int i = 0; i < arrMeetings.GetSize(); ++i) {
        const int nDay = arrMeetings[i].m_dtStart.m_nDays;
        // Example: start days 10, 12, 11, 15 give 10, 12, 15 (11 is not above 12), reversed to 15,
        // 12, 10.
        if (days.empty() || nDay > days.back())
            days.push_back(nDay);
    }
    std::reverse(days.begin(), days.end());
    return days;
}

std::vector<TreeGroup> BuildTreeGroups(const CGroupMap& mapGroups)
{
    std::vector<TreeGroup> groups;
    POSITION pos = mapGroups.GetStartPosition();
    while (pos != nullptr) {
        UINT nGroup = 0;
        CGroupInfo* pInfo = nullptr;
        mapGroups.GetNextAssoc(pos, nGroup, pInfo);
        // An entry with a null info pointer is skipped.
        if (pInfo != nullptr)
            groups.push_back(TreeGroup{static_cast<int>(nGroup), pInfo->m_strName});
    }
    std::reverse(groups.begin(), groups.end());
    return groups;
}

CStringW FormatDayText(const CStringW& strFormat, int nDay)
{
    // A day number that is not valid is formatted from a default-constructed date instead.
    const BX_DateEx day = BX_DateEx::IsValidDays(nDay) ? BX_DateEx(nDay) : BX_DateEx();
    CStringW s;
    s.Format(strFormat, day.GetYear(), day.GetMonth(), day.GetDay());
    return s;
}
