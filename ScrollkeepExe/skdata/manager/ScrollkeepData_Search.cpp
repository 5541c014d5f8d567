// CScrollkeepData: the history search.
//
// The worker never reads the caches: it searches the keys that PrepareSearch copied on the UI
// thread, through the database's own read connection, while the UI thread goes on changing the
// caches. A meeting hit therefore first names its meeting by key (initiator, MeetID, start) and
// becomes an index of the live meeting array only on the UI thread (CompleteSearch, and after
// every later change of the array).
#include <algorithm>
#include <vector>

#include "ScrollkeepData.h"

namespace {

// Finds meetings by key in an array of meetings.
class CMeetingFinder {
public:
    template <class GET>
    void Build(int nCount, GET get)
    {
        m_slots.clear();
        m_slots.reserve(static_cast<size_t>(nCount));
        for (int i = 0; i < nCount; ++i) {
            const CUserID& initiator = get(i).m_idInitiator;
            Slot slot;
            slot.dwPart1 = initiator.GetPart1();
            slot.dwPart2 = initiator.GetPart2();
            slot.nMeetID = get(i).m_nMeetID;
            slot.nDays = get(i).m_dtStart.m_nDays;
            slot.nTime = get(i).m_dtStart.m_Time.m_nTime;
            slot.nIndex = i;
            m_slots.push_back(slot);
        }
        std::sort(m_slots.begin(), m_slots.end());
    }

    // The meeting that a message of that day belongs to: of the meetings with the key, the
    // latest that starts on or before the day (the latest in the array among equal starts), else
    // the earliest. -1 when no meeting has the key.
    int FindOwn(const CUserID& initiator, int nMeetID, int nDay) const
    {
        auto range = KeyRange(initiator, nMeetID);
        if (range.first == range.second) {
            return -1;
        }
        int nOwn = range.first->nIndex;
        for (auto it = range.first; it != range.second; ++it) {
            if (it->nDays <= nDay) {
                nOwn = it->nIndex;
            }
        }
        return nOwn;
    }

    // The meeting with the key and exactly that start (the latest in the array among equal
    // ones); -1 when none.
    int FindExact(const CUserID& initiator, int nMeetID, const BX_DateTimeEx& start) const
    {
        auto range = KeyRange(initiator, nMeetID);
        int nFound = -1;
        for (auto it = range.first; it != range.second; ++it) {
            if (it->nDays == start.m_nDays && it->nTime == start.m_Time.m_nTime) {
                nFound = it->nIndex;
            }
        }
        return nFound;
    }

private:
    struct Slot {
        DWORD dwPart1;
        DWORD dwPart2;
        int nMeetID;
        int nDays;
        int nTime;
        int nIndex;
        bool operator<(const Slot& o) const
        {
            if (dwPart1 != o.dwPart1)
                return dwPart1 < o.dwPart1;
            if (dwPart2 != o.dwPart2)
                return dwPart2 < o.dwPart2;
            if (nMeetID != o.nMeetID)
                return nMeetID < o.nMeetID;
            if (nDays != o.nDays)
                return nDays < o.nDays;
            if (nTime != o.nTime)
                return nTime < o.nTime;
            return nIndex < o.nIndex;
        }
    };
    typedef std::vector<Slot>::const_iterator Iter;

    std::pair<Iter, Iter> KeyRange(const CUserID& initiator, int nMeetID) const
    {
        auto keyLess = [](const Slot& a, const Slot& b) {
            if (a.dwPart1 != b.dwPart1)
                return a.dwPart1 < b.dwPart1;
            if (a.dwPart2 != b.dwPart2)
                return a.dwPart2 < b.dwPart2;
            return a.nMeetID < b.nMeetID;
        };
        Slot probe = {initiator.GetPart1(), initiator.GetPart2(), nMeetID, 0, 0, 0};
        return std::equal_range(m_slots.begin(), m_slots.end(), probe, keyLess);
    }

    std::vector<Slot> m_slots;
};

}  // namespace

// ---- Snapshot and the searches of one kind ---------------------------------------------------

void CScrollkeepData::TakeSearchSnapshot(CSearchSnapshot& snap) const
{
    snap.m_arrPeers.RemoveAll();
    snap.m_arrMeetings.RemoveAll();
    snap.m_arrGroups.RemoveAll();
    POSITION pos = m_mapPeers.GetStartPosition();
    while (pos != nullptr) {
        CUserID id;
        CAliasInfo info;
        m_mapPeers.GetNextAssoc(pos, id, info);
        if (info.m_bHaveP2P != 0) {
            snap.m_arrPeers.Add(id);
        }
    }
    snap.m_arrMeetings.SetSize(m_arrMeetings.GetSize());
    for (int i = 0; i < m_arrMeetings.GetSize(); ++i) {
        CSearchMeetKey& key = snap.m_arrMeetings[i];
        key.m_idInitiator = m_arrMeetings[i].m_idInitiator;
        key.m_nMeetID = m_arrMeetings[i].m_nMeetID;
        key.m_dtStart = m_arrMeetings[i].m_dtStart;
    }
    pos = m_mapGroups.GetStartPosition();
    while (pos != nullptr) {
        UINT nGroup = 0;
        CGroupInfo* pGroup = nullptr;
        m_mapGroups.GetNextAssoc(pos, nGroup, pGroup);
        snap.m_arrGroups.Add(static_cast<int>(nGroup));
    }
}

namespace {

// The tables of a search are read in runs that share one read transaction of the search
// connection; the runs are short, so the client's commits wait for one run at most.
class CSearchRuns {
public:
    explicit CSearchRuns(CHistoryDB& db) : m_db(db) {}
    ~CSearchRuns()
    {
        if (m_nInRun > 0) {
            m_db.EndSearchRun();
        }
    }
    CSearchRuns(const CSearchRuns&) = delete;
    CSearchRuns& operator=(const CSearchRuns&) = delete;

    // Before each table: a run is begun when none is open, and ended once it holds enough.
    void NextTable()
    {
        if (m_nInRun == kTablesPerRun) {
            m_db.EndSearchRun();
            m_nInRun = 0;
        }
        if (m_nInRun == 0) {
            m_db.BeginSearchRun();
        }
        ++m_nInRun;
    }

private:
    enum { kTablesPerRun = 64 };
    CHistoryDB& m_db;
    int m_nInRun = 0;
};

}  // namespace

int CScrollkeepData::SearchP2PIn(const CSearchSnapshot& snap, const wchar_t* pszText,
                                 const CUserID& peer, BX_Array<CSearchResult>& hits)
{
    // A person is chosen by its whole ID: two IDs can share the exclusive or of their parts.
    int nHits = 0;
    CSearchRuns runs(m_db);
    for (int i = 0; i < snap.m_arrPeers.GetSize(); ++i) {
        if (!peer.IsEmpty() && snap.m_arrPeers[i] != peer) {
            continue;
        }
        runs.NextTable();
        nHits += m_db.SearchP2P(snap.m_arrPeers[i], pszText, hits);
        if (!peer.IsEmpty()) {
            break;
        }
    }
    return nHits;
}

int CScrollkeepData::SearchMeetingsIn(const CSearchSnapshot& snap, const wchar_t* pszText, int nDay,
                                      BX_Array<CSearchResult>& hits, BX_Array<CSearchMeetKey>& keys)
{
    const BX_Array<CSearchMeetKey>& meetings = snap.m_arrMeetings;
    CMeetingFinder finder;
    finder.Build(meetings.GetSize(), [&](int i) -> const CSearchMeetKey& { return meetings[i]; });

    // One statement reads all of an initiator's meetings (of the day): each initiator once.
    CUserIDArray searched;
    int nHits = 0;
    CSearchRuns runs(m_db);
    for (int i = meetings.GetSize() - 1; i >= 0; --i) {
        const CSearchMeetKey& meeting = meetings[i];
        if ((nDay != 0 && meeting.m_dtStart.m_nDays != nDay) ||
            searched.Contains(meeting.m_idInitiator)) {
            continue;
        }
        searched.Add(meeting.m_idInitiator);
        runs.NextTable();
        BX_Array<CSearchResult> found;
        m_db.SearchMeetConv(meeting.m_idInitiator, nDay, pszText, found, i);
        for (int h = 0; h < found.GetSize(); ++h) {
            CSearchResult& hit = found[h];
            // The row's MeetID names the hit's own meeting; a message whose meeting is not in
            // the array has nothing to be shown with.
            const int nOwn =
                finder.FindOwn(meeting.m_idInitiator, hit.m_nTarget2, hit.m_dtSend.m_nDays);
            if (nOwn < 0) {
                continue;
            }
            hit.m_nTarget1 = nOwn;
            hit.m_nTarget2 = 0;
            keys.SetSize(hits.GetSize());
            hits.Add(hit);
            keys.Add(meetings[nOwn]);
            ++nHits;
        }
    }
    return nHits;
}

int CScrollkeepData::SearchGroupsIn(const CSearchSnapshot& snap, const wchar_t* pszText, int nGroup,
                                    BX_Array<CSearchResult>& hits)
{
    int nHits = 0;
    CSearchRuns runs(m_db);
    for (int i = 0; i < snap.m_arrGroups.GetSize(); ++i) {
        if (nGroup != 0 && snap.m_arrGroups[i] != nGroup) {
            continue;
        }
        runs.NextTable();
        nHits += m_db.SearchGroupConv(snap.m_arrGroups[i], pszText, hits);
        if (nGroup != 0) {
            break;
        }
    }
    return nHits;
}

// ---- Results -----------------------------------------------------------------------------------

void CScrollkeepData::AppendSearchHits(const BX_Array<CSearchResult>& hits,
                                       const BX_Array<CSearchMeetKey>& keys)
{
    // The keys stay index by index beside the results, also after a caller changed the array.
    const int nOld = m_arrSearchResults.GetSize();
    const int nAdd = hits.GetSize();
    // Sized once: adding hit by hit would copy the arrays over and over.
    m_arrSearchResults.SetSize(nOld + nAdd);
    m_arrSearchHitKeys.SetSize(nOld + nAdd);
    for (int i = 0; i < nAdd; ++i) {
        m_arrSearchResults[nOld + i] = hits[i];
        m_arrSearchHitKeys[nOld + i] = i < keys.GetSize() ? keys[i] : CSearchMeetKey();
    }
}

void CScrollkeepData::SortSearchResults()
{
    const int nCount = m_arrSearchResults.GetSize();
    if (nCount < 2) {
        return;
    }
    m_arrSearchHitKeys.SetSize(nCount);
    std::vector<int> order(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    // Newest first; hits of one moment keep the order in which they were found.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return CompareByDateTimeDesc(&m_arrSearchResults[a], &m_arrSearchResults[b]) < 0;
    });
    // Position i takes the hit at order[i]. Moved in place, cycle by cycle (a placed position
    // points at itself): a common word finds hundreds of thousands of hits, and second copies of
    // both arrays would be the search's largest use of memory.
    for (int i = 0; i < nCount; ++i) {
        if (order[static_cast<size_t>(i)] == i) {
            continue;
        }
        const CSearchResult firstResult = m_arrSearchResults[i];
        const CSearchMeetKey firstKey = m_arrSearchHitKeys[i];
        int j = i;
        for (;;) {
            const int k = order[static_cast<size_t>(j)];
            order[static_cast<size_t>(j)] = j;
            if (k == i) {
                m_arrSearchResults[j] = firstResult;
                m_arrSearchHitKeys[j] = firstKey;
                break;
            }
            m_arrSearchResults[j] = m_arrSearchResults[k];
            m_arrSearchHitKeys[j] = m_arrSearchHitKeys[k];
            j = k;
        }
    }
}

void CScrollkeepData::ResolveSearchHits(bool bDropGone)
{
    m_arrSearchHitKeys.SetSize(m_arrSearchResults.GetSize());
    CMeetingFinder finder;
    finder.Build(m_arrMeetings.GetSize(),
                 [this](int i) -> const CMeetRecord& { return m_arrMeetings[i]; });
    int nKept = 0;
    for (int i = 0; i < m_arrSearchResults.GetSize(); ++i) {
        CSearchResult& hit = m_arrSearchResults[i];
        const CSearchMeetKey& key = m_arrSearchHitKeys[i];
        bool bGone = false;
        switch (hit.m_nKind) {
            case SEARCH_HIT_MEETING:
                if (!key.m_idInitiator.IsEmpty()) {
                    hit.m_nTarget1 =
                        finder.FindExact(key.m_idInitiator, key.m_nMeetID, key.m_dtStart);
                    bGone = hit.m_nTarget1 < 0;
                }
                break;
            case SEARCH_HIT_PERSON:
                bGone = !HasP2PHistory(CUserID(static_cast<DWORD>(hit.m_nTarget1),
                                               static_cast<DWORD>(hit.m_nTarget2)));
                break;
            case SEARCH_HIT_GROUP:
                bGone = FindGroup(hit.m_nTarget1) == nullptr;
                break;
            default:
                break;
        }
        if (bGone && bDropGone) {
            continue;
        }
        if (nKept != i) {
            m_arrSearchResults[nKept] = hit;
            m_arrSearchHitKeys[nKept] = key;
        }
        ++nKept;
    }
    m_arrSearchResults.SetSize(nKept);
    m_arrSearchHitKeys.SetSize(nKept);
}

void CScrollkeepData::RemapSearchMeetingHits()
{
    if (IsSearchRunning()) {
        return;  // the worker owns the results; CompleteSearch maps them
    }
    ResolveSearchHits(false);
}

// ---- The search --------------------------------------------------------------------------------

bool CScrollkeepData::PrepareSearch()
{
    if (::InterlockedCompareExchange(&m_nSearchState, kSearchIdle, kSearchIdle) != kSearchIdle) {
        return false;
    }
    TakeSearchSnapshot(m_searchSnapshot);
    // Published to the worker by its creation, which comes after this.
    ::InterlockedExchange(&m_nSearchState, kSearchRunning);
    return true;
}

void CScrollkeepData::AbandonSearch()
{
    if (::InterlockedCompareExchange(&m_nSearchState, kSearchIdle, kSearchRunning) ==
        kSearchRunning) {
        m_searchSnapshot.m_arrPeers.RemoveAll();
        m_searchSnapshot.m_arrMeetings.RemoveAll();
        m_searchSnapshot.m_arrGroups.RemoveAll();
    }
}

bool CScrollkeepData::IsSearchRunning() const
{
    return ::InterlockedCompareExchange(const_cast<volatile LONG*>(&m_nSearchState), kSearchIdle,
                                        kSearchIdle) != kSearchIdle;
}

void CScrollkeepData::Search(const wchar_t* pszText, int nKind, const CSearchItem& item,
                             BYTE bAppend, HWND hNotify) noexcept
{
    const bool bPrepared = ::InterlockedCompareExchange(&m_nSearchState, kSearchRunning,
                                                        kSearchRunning) == kSearchRunning;
    if (pszText == nullptr) {
        pszText = L"";
    }
    try {
        // Without a prepared snapshot the caller is the UI thread (see the header): one is taken
        // now and the search completes at once.
        CSearchSnapshot ownSnapshot;
        if (!bPrepared) {
            TakeSearchSnapshot(ownSnapshot);
        }
        const CSearchSnapshot& snap = bPrepared ? m_searchSnapshot : ownSnapshot;

        BX_Array<CSearchResult> hits;
        BX_Array<CSearchMeetKey> keys;
        const bool bPersons = nKind == kSearchAll || nKind == kSearchPersons;
        const bool bMeetings = nKind == kSearchAll || nKind == kSearchMeetings;
        const bool bGroups = nKind == kSearchAll || nKind == kSearchGroups;
        if (bPersons) {
            SearchP2PIn(snap, pszText, item.GetPeer(), hits);
        }
        if (bMeetings) {
            SearchMeetingsIn(snap, pszText, item.GetNumber(), hits, keys);
        }
        if (bGroups) {
            SearchGroupsIn(snap, pszText, item.GetNumber(), hits);
        }
        // Kinds 0 and 4 ask the SMS search, which finds nothing.

        if (!bAppend) {
            m_arrSearchResults.RemoveAll();
            m_arrSearchHitKeys.RemoveAll();
        }
        AppendSearchHits(hits, keys);
        SortSearchResults();
        if (!bPrepared) {
            ResolveSearchHits(true);
        }
    } catch (...) {
        // Out of memory: the hits found so far stay; the end is still announced.
    }
    if (bPrepared) {
        ::InterlockedExchange(&m_nSearchState, kSearchEnded);
    }
    if (hNotify != nullptr) {
        ::PostMessageW(hNotify, kSearchEndMessage, 0, 0);
    }
}

bool CScrollkeepData::CompleteSearch()
{
    const LONG nState = ::InterlockedCompareExchange(&m_nSearchState, kSearchIdle, kSearchEnded);
    if (nState == kSearchRunning) {
        return false;
    }
    if (nState == kSearchEnded) {
        m_searchSnapshot.m_arrPeers.RemoveAll();
        m_searchSnapshot.m_arrMeetings.RemoveAll();
        m_searchSnapshot.m_arrGroups.RemoveAll();
        ResolveSearchHits(true);
    }
    return true;
}

int CScrollkeepData::SearchP2P(const wchar_t* pszText, const CUserID& peer)
{
    if (IsSearchRunning()) {
        return 0;
    }
    CSearchSnapshot snap;
    TakeSearchSnapshot(snap);
    BX_Array<CSearchResult> hits;
    const int nHits = SearchP2PIn(snap, pszText != nullptr ? pszText : L"", peer, hits);
    AppendSearchHits(hits, BX_Array<CSearchMeetKey>());
    return nHits;
}

int CScrollkeepData::SearchMeetings(const wchar_t* pszText, int nDay)
{
    if (IsSearchRunning()) {
        return 0;
    }
    CSearchSnapshot snap;
    TakeSearchSnapshot(snap);
    BX_Array<CSearchResult> hits;
    BX_Array<CSearchMeetKey> keys;
    // Taken on this thread, the snapshot's indexes are the meeting array's.
    const int nHits = SearchMeetingsIn(snap, pszText != nullptr ? pszText : L"", nDay, hits, keys);
    AppendSearchHits(hits, keys);
    return nHits;
}

int CScrollkeepData::SearchGroups(const wchar_t* pszText, int nGroup)
{
    if (IsSearchRunning()) {
        return 0;
    }
    CSearchSnapshot snap;
    TakeSearchSnapshot(snap);
    BX_Array<CSearchResult> hits;
    const int nHits = SearchGroupsIn(snap, pszText != nullptr ? pszText : L"", nGroup, hits);
    AppendSearchHits(hits, BX_Array<CSearchMeetKey>());
    return nHits;
}

int CScrollkeepData::SearchSms(const wchar_t* pszText, const CSearchItem& item)
{
    (void)pszText;
    (void)item;
    return 0;
}
