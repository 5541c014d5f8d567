// CScrollkeepData: the loads and look-ups the views make, and the deletes.
//
// A delete first works out what it will change, then runs every statement in one transaction
// (nested in an open one: the database class turns inner levels into savepoints) and checks each
// statement's outcome; only after the commit does it touch the caches. A refusal anywhere rolls
// the whole delete back, so the file, the caches and the views keep agreeing with each other.
#include <sqlite3.h>

#include <vector>

#include "ScrollkeepData.h"

namespace {

// Runs body inside one transaction: committed when it answers true, rolled back otherwise. True
// only when the commit succeeded.
template <class BODY>
bool RunInTransaction(CHistoryDB& db, BODY body)
{
    if (db.BeginTransaction() != SQLITE_OK) {
        db.RollbackTransaction();  // the level counts even when it could not be opened
        return false;
    }
    if (!body()) {
        db.RollbackTransaction();
        return false;
    }
    return db.CommitTransaction() == SQLITE_OK;
}

// A drop that finds no table has nothing left to do (SQLite's plain error); a lock, a full disk
// or a broken transaction have codes of their own and mean the table may still be there.
bool DropDone(int rc)
{
    return rc == SQLITE_OK || rc == SQLITE_ERROR;
}

// The days of the person-day map whose list holds the peer.
std::vector<UINT> P2PDaysOf(const CP2PDayMap& map, const CUserID& peer)
{
    std::vector<UINT> days;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        UINT nDay = 0;
        CUserIDArray* pIds = nullptr;
        map.GetNextAssoc(pos, nDay, pIds);
        if (pIds != nullptr && pIds->Contains(peer)) {
            days.push_back(nDay);
        }
    }
    return days;
}

void CopyWithout(const CUserIDArray& ids, const CUserID& peer, CUserIDArray& out)
{
    out.RemoveAll();
    for (int i = 0; i < ids.GetSize(); ++i) {
        if (ids[i] != peer) {
            out.Add(ids[i]);
        }
    }
}

void CopyWithout(const BX_Array<int>& groups, int nGroup, BX_Array<int>& out)
{
    out.RemoveAll();
    for (int i = 0; i < groups.GetSize(); ++i) {
        if (groups[i] != nGroup) {
            out.Add(groups[i]);
        }
    }
}

// Writes the day's list without the peer (which deletes the day's row when nothing is left).
bool WriteP2PDayWithout(CHistoryDB& db, const CP2PDayMap& map, UINT nDay, const CUserID& peer)
{
    CUserIDArray* pIds = nullptr;
    if (!map.Lookup(nDay, pIds) || pIds == nullptr) {
        return true;
    }
    CUserIDArray after;
    CopyWithout(*pIds, peer, after);
    return db.UpdateP2PDate(BX_DateEx(static_cast<int>(nDay)), after) == SQLITE_OK;
}

// The cache side of WriteP2PDayWithout: an emptied list is freed and its day leaves the map.
void RemoveFromP2PDay(CP2PDayMap& map, UINT nDay, const CUserID& peer)
{
    CUserIDArray* pIds = nullptr;
    if (!map.Lookup(nDay, pIds) || pIds == nullptr) {
        return;
    }
    CUserIDArray after;
    CopyWithout(*pIds, peer, after);
    if (after.GetSize() == 0) {
        delete pIds;
        map.RemoveKey(nDay);
    } else {
        *pIds = after;
    }
}

std::vector<BX_DateEx> GroupDaysOf(const CGroupDayMap& map, int nGroup)
{
    std::vector<BX_DateEx> days;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        BX_DateEx day;
        BX_Array<int>* pGroups = nullptr;
        map.GetNextAssoc(pos, day, pGroups);
        if (pGroups != nullptr && pGroups->Find(nGroup) >= 0) {
            days.push_back(day);
        }
    }
    return days;
}

bool WriteGroupDayWithout(CHistoryDB& db, const CGroupDayMap& map, BX_DateEx day, int nGroup)
{
    BX_Array<int>* pGroups = nullptr;
    if (!map.Lookup(day, pGroups) || pGroups == nullptr) {
        return true;
    }
    BX_Array<int> after;
    CopyWithout(*pGroups, nGroup, after);
    return db.UpdateGroupDate(day, after) == SQLITE_OK;
}

// Answers true when the day's list was left empty (and so freed and removed).
bool RemoveFromGroupDay(CGroupDayMap& map, BX_DateEx day, int nGroup)
{
    BX_Array<int>* pGroups = nullptr;
    if (!map.Lookup(day, pGroups) || pGroups == nullptr) {
        return false;
    }
    BX_Array<int> after;
    CopyWithout(*pGroups, nGroup, after);
    if (after.GetSize() == 0) {
        delete pGroups;
        map.RemoveKey(day);
        return true;
    }
    pGroups->Copy(after);
    return false;
}

// The group and its table, checked: DeleteGroup answers only the drop's code.
bool DeleteGroupRows(CHistoryDB& db, int nGroup)
{
    return DropDone(db.DeleteGroup(nGroup)) && db.IsGroupGone(nGroup);
}

void DeleteGroupRecord(CGroupMap& map, int nGroup)
{
    CGroupInfo* pGroup = nullptr;
    if (map.Lookup(static_cast<UINT>(nGroup), pGroup)) {
        delete pGroup;
        map.RemoveKey(static_cast<UINT>(nGroup));
    }
}

}  // namespace

// ---- Loads and look-ups ------------------------------------------------------------------------

bool CScrollkeepData::LoadP2PDay(BX_List<CP2PMsgRecord>& list, const CUserID& peer, int nDay)
{
    const int nBefore = list.GetCount();
    return m_db.LoadP2PByDay(list, peer, nDay) > nBefore;
}

int CScrollkeepData::LoadP2PPage(BX_List<CP2PMsgRecord>& list, CP2PPageQuery& query)
{
    return m_db.LoadP2PPage(list, query);
}

bool CScrollkeepData::LoadMeetingMessages(const CUserID& initiator, int nMeetID,
                                          BX_List<CConvMsgRecord>& list)
{
    m_db.LoadMeetConv(initiator, nMeetID, list);
    return true;
}

int CScrollkeepData::LoadMeetingPage(BX_List<CConvMsgRecord>& list, CMeetPageQuery& query)
{
    return m_db.LoadMeetConvPage(list, query);
}

bool CScrollkeepData::LoadGroupDay(BX_List<CConvMsgRecord>& list, int nGroup, int nDay)
{
    return m_db.LoadGroupConvByDay(list, nGroup, nDay) > 0;
}

int CScrollkeepData::LoadGroupPage(BX_List<CConvMsgRecord>& list, CGroupPageQuery& query)
{
    return m_db.LoadGroupConvPage(list, query);
}

int CScrollkeepData::LoadSmsDay(BX_DateEx day, BX_List<CSmsRecord>& list)
{
    return m_db.LoadSmsByDay(day, list);
}

int CScrollkeepData::LoadSmsContent(CSmsRecord& sms)
{
    return m_db.LoadSmsContent(sms);
}

BX_DateTimeEx& CScrollkeepData::GetP2PLastTimeOfDay(BX_DateTimeEx& out, BX_DateEx day,
                                                    const CUserID& peer)
{
    return m_db.GetLastP2PTimeOfDay(out, day, peer);
}

BX_DateTimeEx& CScrollkeepData::GetGroupLastTimeOfDay(BX_DateTimeEx& out, BX_DateEx day, int nGroup)
{
    return m_db.GetLastGroupTimeOfDay(out, day, nGroup);
}

bool CScrollkeepData::GetGroupMemo(int nGroup, CStringW& strMemo)
{
    return m_db.GetGroupMemo(nGroup, strMemo) == SQLITE_OK;
}

int CScrollkeepData::GetBmpPathByIndex(int nIndex, CStringW& strPath)
{
    return m_db.GetBmpPath(nIndex, strPath);
}

CStringW CScrollkeepData::GetAlias(const CUserID& id) const
{
    CAliasInfo info;
    if (m_mapPeers.Lookup(id, info)) {
        return info.m_strAlias;
    }
    return id.FormatW();
}

CStringW CScrollkeepData::GetGroupName(int nGroup) const
{
    CGroupInfo* pGroup = FindGroup(nGroup);
    if (pGroup != nullptr) {
        return pGroup->m_strName;
    }
    CStringW strName;
    strName.Format(L"%d", nGroup);
    return strName;
}

CGroupInfo* CScrollkeepData::FindGroup(int nGroup) const
{
    CGroupInfo* pGroup = nullptr;
    if (!m_mapGroups.Lookup(static_cast<UINT>(nGroup), pGroup)) {
        return nullptr;
    }
    return pGroup;
}

bool CScrollkeepData::HasP2PHistory(const CUserID& id) const
{
    if (id == m_ownerId) {
        return true;
    }
    CAliasInfo info;
    return m_mapPeers.Lookup(id, info) && info.m_bHaveP2P != 0;
}

bool CScrollkeepData::HasMeetingOnDate(BX_DateEx day) const
{
    // A walk instead of a binary search: a client record can append a meeting that starts
    // before the last one, and the answer must not depend on the array staying in order.
    for (int i = m_arrMeetings.GetSize() - 1; i >= 0; --i) {
        if (m_arrMeetings[i].m_dtStart.m_nDays == day.m_nDays) {
            return true;
        }
    }
    return false;
}

// ---- Person deletes ----------------------------------------------------------------------------

bool CScrollkeepData::DeleteP2PHistory(const CUserID& peer)
{
    const std::vector<UINT> days = P2PDaysOf(m_mapP2PDays, peer);
    const bool bDone = RunInTransaction(m_db, [&]() {
        for (UINT nDay : days) {
            if (!WriteP2PDayWithout(m_db, m_mapP2PDays, nDay, peer)) {
                return false;
            }
        }
        return DropDone(m_db.DropP2PTable(peer)) && m_db.SetHaveP2P(peer, FALSE) == SQLITE_OK;
    });
    if (!bDone) {
        return false;
    }
    if (CAliasInfo* pInfo = m_mapPeers.PLookup(peer)) {
        pInfo->m_bHaveP2P = 0;
    }
    for (UINT nDay : days) {
        RemoveFromP2PDay(m_mapP2PDays, nDay, peer);
    }
    return true;
}

bool CScrollkeepData::DeleteAllP2PHistory()
{
    CUserIDArray peers;
    POSITION pos = m_mapPeers.GetStartPosition();
    while (pos != nullptr) {
        CUserID id;
        CAliasInfo info;
        m_mapPeers.GetNextAssoc(pos, id, info);
        if (info.m_bHaveP2P != 0) {
            peers.Add(id);
        }
    }
    const bool bDone = RunInTransaction(m_db, [&]() {
        for (int i = 0; i < peers.GetSize(); ++i) {
            // RemovePeer opens a level of its own inside ours and does not look at its drop:
            // the check tells whether the table really went.
            if (m_db.RemovePeer(peers[i]) != SQLITE_OK || !m_db.IsPeerHistoryGone(peers[i])) {
                return false;
            }
        }
        return m_db.ClearP2PDates() == SQLITE_OK;
    });
    if (!bDone) {
        return false;
    }
    for (int i = 0; i < peers.GetSize(); ++i) {
        if (CAliasInfo* pInfo = m_mapPeers.PLookup(peers[i])) {
            pInfo->m_bHaveP2P = 0;
        }
    }
    FreeP2PDayMap();
    return true;
}

bool CScrollkeepData::DeleteP2PDay(BX_DateEx day, const CUserID& peer)
{
    const UINT nDay = static_cast<UINT>(day.m_nDays);
    CUserIDArray* pIds = nullptr;
    const bool bIndexed = m_mapP2PDays.Lookup(nDay, pIds) && pIds != nullptr;
    const bool bListed = bIndexed && pIds->Contains(peer);
    bool bTableEmptied = false;
    const bool bDone = RunInTransaction(m_db, [&]() {
        if (m_db.DeleteP2PByDay(day, peer) != SQLITE_OK) {
            return false;
        }
        // HasP2PMessages answers true when it cannot count: a table is never dropped on a guess.
        bTableEmptied = !m_db.HasP2PMessages(peer);
        if (bTableEmptied &&
            (!DropDone(m_db.DropP2PTable(peer)) || m_db.SetHaveP2P(peer, FALSE) != SQLITE_OK)) {
            return false;
        }
        return !bListed || WriteP2PDayWithout(m_db, m_mapP2PDays, nDay, peer);
    });
    if (!bDone) {
        return false;
    }
    if (bTableEmptied) {
        if (CAliasInfo* pInfo = m_mapPeers.PLookup(peer)) {
            pInfo->m_bHaveP2P = 0;
        }
    }
    if (!bIndexed) {
        return false;
    }
    if (bListed) {
        RemoveFromP2PDay(m_mapP2PDays, nDay, peer);
    }
    return true;
}

// ---- Meeting deletes ---------------------------------------------------------------------------

bool CScrollkeepData::DeleteMeetingsOfDay(BX_DateEx day)
{
    std::vector<int> indexes;  // from the last element to the first
    for (int i = m_arrMeetings.GetSize() - 1; i >= 0; --i) {
        if (m_arrMeetings[i].m_dtStart.m_nDays == day.m_nDays) {
            indexes.push_back(i);
        }
    }
    if (indexes.empty()) {
        return false;
    }
    const bool bDone = RunInTransaction(m_db, [&]() {
        for (int i : indexes) {
            const CMeetRecord& meeting = m_arrMeetings[i];
            // DeleteMeeting does not look at its statements; the check does.
            if (m_db.DeleteMeeting(meeting.m_idInitiator, meeting.m_nMeetID) != SQLITE_OK ||
                !m_db.IsMeetingGone(meeting.m_idInitiator, meeting.m_nMeetID)) {
                return false;
            }
        }
        return true;
    });
    if (!bDone) {
        return false;
    }
    for (int i : indexes) {
        m_arrMeetings.RemoveAt(i);
    }
    RemapSearchMeetingHits();
    return true;
}

bool CScrollkeepData::DeleteMeeting(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_arrMeetings.GetSize()) {
        return false;
    }
    const CUserID initiator = m_arrMeetings[nIndex].m_idInitiator;
    const int nMeetID = m_arrMeetings[nIndex].m_nMeetID;
    const bool bDone = RunInTransaction(m_db, [&]() {
        return m_db.DeleteMeeting(initiator, nMeetID) == SQLITE_OK &&
               m_db.IsMeetingGone(initiator, nMeetID);
    });
    if (!bDone) {
        return false;
    }
    m_arrMeetings.RemoveAt(nIndex);
    RemapSearchMeetingHits();
    return true;
}

bool CScrollkeepData::DeleteAllMeetings()
{
    // Each initiator's message table once: a second drop of the same table would only fail.
    CUserIDArray initiators;
    for (int i = 0; i < m_arrMeetings.GetSize(); ++i) {
        if (!initiators.Contains(m_arrMeetings[i].m_idInitiator)) {
            initiators.Add(m_arrMeetings[i].m_idInitiator);
        }
    }
    const bool bDone = RunInTransaction(m_db, [&]() {
        if (m_db.DeleteAllMeetings() != SQLITE_OK) {
            return false;
        }
        for (int i = 0; i < initiators.GetSize(); ++i) {
            // An initiator of kind 0 names no table (and has none to drop).
            if (initiators[i].IsValid() && !DropDone(m_db.DropMeetConvTable(initiators[i]))) {
                return false;
            }
        }
        return true;
    });
    if (!bDone) {
        return false;
    }
    m_arrMeetings.RemoveAll();
    RemapSearchMeetingHits();
    return true;
}

// ---- Group deletes -----------------------------------------------------------------------------

bool CScrollkeepData::DeleteGroupDay(int nGroup, BX_DateEx day)
{
    BX_Array<int>* pGroups = nullptr;
    const bool bListed =
        m_mapGroupDays.Lookup(day, pGroups) && pGroups != nullptr && pGroups->Find(nGroup) >= 0;
    bool bTableEmptied = false;
    const bool bDone = RunInTransaction(m_db, [&]() {
        if (m_db.DeleteGroupConvByDay(nGroup, day) != SQLITE_OK) {
            return false;
        }
        // IsGroupConvEmpty answers false when it cannot count: the group is never removed on a
        // guess.
        bTableEmptied = m_db.IsGroupConvEmpty(nGroup);
        if (bTableEmptied && !DeleteGroupRows(m_db, nGroup)) {
            return false;
        }
        return !bListed || WriteGroupDayWithout(m_db, m_mapGroupDays, day, nGroup);
    });
    if (!bDone) {
        return false;
    }
    if (bTableEmptied) {
        DeleteGroupRecord(m_mapGroups, nGroup);
    }
    if (bListed) {
        RemoveFromGroupDay(m_mapGroupDays, day, nGroup);
    }
    return true;
}

bool CScrollkeepData::DeleteGroup(int nGroup, bool& bDayEmptied)
{
    bDayEmptied = false;
    const std::vector<BX_DateEx> days = GroupDaysOf(m_mapGroupDays, nGroup);
    const bool bDone = RunInTransaction(m_db, [&]() {
        if (!DeleteGroupRows(m_db, nGroup)) {
            return false;
        }
        for (const BX_DateEx& day : days) {
            if (!WriteGroupDayWithout(m_db, m_mapGroupDays, day, nGroup)) {
                return false;
            }
        }
        return true;
    });
    if (!bDone) {
        return false;
    }
    DeleteGroupRecord(m_mapGroups, nGroup);
    for (const BX_DateEx& day : days) {
        if (RemoveFromGroupDay(m_mapGroupDays, day, nGroup)) {
            bDayEmptied = true;
        }
    }
    return true;
}

bool CScrollkeepData::DeleteAllGroups()
{
    std::vector<int> groups;
    POSITION pos = m_mapGroups.GetStartPosition();
    while (pos != nullptr) {
        UINT nKey = 0;
        CGroupInfo* pGroup = nullptr;
        m_mapGroups.GetNextAssoc(pos, nKey, pGroup);
        groups.push_back(static_cast<int>(nKey));
    }
    const bool bDone = RunInTransaction(m_db, [&]() {
        for (int nGroup : groups) {
            if (!DeleteGroupRows(m_db, nGroup)) {
                return false;
            }
        }
        return m_db.ClearGroupDates() == SQLITE_OK;
    });
    if (!bDone) {
        return false;
    }
    for (int nGroup : groups) {
        DeleteGroupRecord(m_mapGroups, nGroup);
    }
    m_mapGroups.RemoveAll();
    FreeGroupDayMap();
    return true;
}

// ---- SMS deletes -------------------------------------------------------------------------------

int CScrollkeepData::DeleteSmsDay(BX_DateEx day)
{
    return m_db.DeleteSmsByDay(day);
}

bool CScrollkeepData::DeleteAllSms()
{
    if (m_db.DeleteAllSms() != SQLITE_OK) {
        return false;
    }
    m_lstSms.RemoveAll();
    return true;
}
