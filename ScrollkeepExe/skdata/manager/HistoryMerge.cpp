// CHistoryMerge: the merge of a restored backup (or of the rows salvaged from a damaged history)
// into the live history.
//
// Rows of the backup that the live database lacks are added; a row that both hold stays single;
// nothing of the live database is lost. The backup is untrusted input: it is opened read-only with
// SQLite's defensive settings, checked as a whole before anything is merged, and IDs of kind 0 in
// it are skipped.
//
// Each rewrite of one table (a peer's messages, a group's messages, one meeting's messages, the
// SMS table) is one transaction whose reads of the live table happen inside it, so the client
// cannot slip a row in between the read and the rewrite; a failed load, write or count rolls that
// transaction back and leaves the live rows as they were. The caches (the day maps above all,
// which the restore does not reload) change only after a commit.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "HistoryMerge.h"

#include "ScrollkeepData.h"

namespace {

// ---- Transactions -------------------------------------------------------------------------------

// Runs body inside one transaction (a savepoint when one is already open): committed when body
// answers true, rolled back when it answers false or throws. True when committed.
template <class BODY>
bool InTransaction(CHistoryDB& db, BODY body)
{
    if (db.BeginTransaction() != 0) {
        db.RollbackTransaction();
        return false;
    }
    bool bOk = false;
    try {
        bOk = body();
    } catch (...) {
        db.RollbackTransaction();
        throw;
    }
    if (!bOk) {
        db.RollbackTransaction();
        return false;
    }
    return db.CommitTransaction() == 0;
}

// ---- Duplicate detection ------------------------------------------------------------------------

// Keys are built from fixed-width numbers (two UTF-16 units each) followed by texts, so that two
// different messages can never share one.
void AppendNumber(std::wstring& strKey, unsigned int uValue)
{
    strKey.push_back(static_cast<wchar_t>(uValue & 0xFFFF));
    strKey.push_back(static_cast<wchar_t>(uValue >> 16));
}

void AppendText(std::wstring& strKey, const CStringW& str)
{
    AppendNumber(strKey, static_cast<unsigned int>(str.GetLength()));
    strKey.append(str.GetString(), static_cast<size_t>(str.GetLength()));
}

std::wstring MessageKey(const CUserID& sender, int nDays, int nTime, const CStringW& strText)
{
    std::wstring strKey;
    strKey.reserve(static_cast<size_t>(strText.GetLength()) + 10);
    AppendNumber(strKey, static_cast<unsigned int>(nDays));
    AppendNumber(strKey, static_cast<unsigned int>(nTime));
    AppendNumber(strKey, sender.GetPart1());
    AppendNumber(strKey, sender.GetPart2());
    AppendText(strKey, strText);
    return strKey;
}

std::wstring MessageKey(const CP2PMsgRecord& rec)
{
    return MessageKey(rec.m_idSender, rec.m_date.m_nDays, rec.m_time, rec.m_strMsgContent);
}

std::wstring MessageKey(const CConvMsgRecord& rec)
{
    return MessageKey(rec.m_idSender, rec.m_dtSend.m_nDays, rec.m_dtSend.m_Time,
                      rec.m_strMsgContent);
}

std::wstring SmsKey(const CSmsRecord& rec)
{
    std::wstring strKey;
    AppendNumber(strKey, static_cast<unsigned int>(rec.m_dtSend.m_nDays));
    AppendNumber(strKey, static_cast<unsigned int>(static_cast<int>(rec.m_dtSend.m_Time)));
    AppendNumber(strKey, static_cast<unsigned int>(rec.m_nSent & 0xFF));
    AppendText(strKey, rec.m_strSender);
    AppendText(strKey, rec.m_strReceiver);
    AppendText(strKey, rec.m_strContent);
    return strKey;
}

// A multiset of keys: each live row can stand for one backup row only.
class CKeyCounter {
public:
    void Add(const std::wstring& strKey) { ++m_counts[strKey]; }
    // True when a copy of the key not yet matched was there; that copy is used up.
    bool Take(const std::wstring& strKey)
    {
        auto it = m_counts.find(strKey);
        if (it == m_counts.end() || it->second == 0) {
            return false;
        }
        --it->second;
        return true;
    }

private:
    std::unordered_map<std::wstring, int> m_counts;
};

BX_DateTimeEx DateTimeOf(const CP2PMsgRecord& rec)
{
    BX_DateTimeEx dt;
    static_cast<BX_DateEx&>(dt) = rec.m_date;
    dt.m_Time = rec.m_time;
    return dt;
}

// Days that the day indexes take: a row whose time did not parse (the empty date) has no day.
bool IsIndexDay(int nDays)
{
    return BX_DateEx::IsValidDays(nDays) && nDays != BX_DateEx::EMPTY_DAYS;
}

// ---- Day-index upkeep ---------------------------------------------------------------------------

// Writes the person-day rows that the peer's days need (inside the caller's transaction) and
// notes the days whose cached list must take the peer once that transaction is committed.
bool WriteP2PDayRows(CScrollkeepData& data, const CUserID& peer, const std::set<int>& days,
                     std::vector<int>& changed)
{
    for (int nDay : days) {
        CUserIDArray* pIDs = nullptr;
        const bool bKnown =
            data.m_mapP2PDays.Lookup(static_cast<UINT>(nDay), pIDs) && pIDs != nullptr;
        if (bKnown && pIDs->Contains(peer)) {
            continue;
        }
        CUserIDArray ids;
        if (bKnown) {
            ids.Copy(*pIDs);
        }
        ids.Add(peer);
        const int rc = bKnown ? data.m_db.UpdateP2PDate(BX_DateEx(nDay), ids)
                              : data.m_db.InsertP2PDate(BX_DateEx(nDay), ids);
        if (rc != 0) {
            return false;
        }
        changed.push_back(nDay);
    }
    return true;
}

void ApplyP2PDays(CScrollkeepData& data, const CUserID& peer, const std::vector<int>& changed)
{
    for (int nDay : changed) {
        CUserIDArray* pIDs = nullptr;
        if (data.m_mapP2PDays.Lookup(static_cast<UINT>(nDay), pIDs) && pIDs != nullptr) {
            if (!pIDs->Contains(peer)) {
                pIDs->Add(peer);
            }
        } else {
            pIDs = new CUserIDArray;
            pIDs->Add(peer);
            data.m_mapP2PDays.SetAt(static_cast<UINT>(nDay), pIDs);
        }
    }
}

bool WriteGroupDayRows(CScrollkeepData& data, int nGroup, const std::set<int>& days,
                       std::vector<int>& changed)
{
    for (int nDay : days) {
        const BX_DateEx day(nDay);
        BX_Array<int>* pGroups = nullptr;
        const bool bKnown = data.m_mapGroupDays.Lookup(day, pGroups) && pGroups != nullptr;
        if (bKnown && pGroups->Find(nGroup) >= 0) {
            continue;
        }
        BX_Array<int> groups;
        if (bKnown) {
            groups.Copy(*pGroups);
        }
        groups.Add(nGroup);
        const int rc = bKnown ? data.m_db.UpdateGroupDate(day, groups)
                              : data.m_db.InsertGroupDate(day, groups);
        if (rc != 0) {
            return false;
        }
        changed.push_back(nDay);
    }
    return true;
}

void ApplyGroupDays(CScrollkeepData& data, int nGroup, const std::vector<int>& changed)
{
    for (int nDay : changed) {
        const BX_DateEx day(nDay);
        BX_Array<int>* pGroups = nullptr;
        if (data.m_mapGroupDays.Lookup(day, pGroups) && pGroups != nullptr) {
            if (pGroups->Find(nGroup) < 0) {
                pGroups->Add(nGroup);
            }
        } else {
            pGroups = new BX_Array<int>;
            pGroups->Add(nGroup);
            data.m_mapGroupDays.SetAt(day, pGroups);
        }
    }
}

// True when both files hold the peer's rows with the same bytes in the same order (then the live
// table holds every backup row). Read outside any write transaction; false when either side
// cannot be read whole or the backup has no row.
bool SameP2PRowBytes(CHistoryDB& backup, CHistoryDB& live, const CUserID& peer)
{
    std::vector<std::string> backupRows;
    if (backup.LoadP2PRowBytes(peer, backupRows) != 0 || backupRows.empty()) {
        return false;
    }
    std::vector<std::string> liveRows;
    liveRows.reserve(backupRows.size());
    return live.LoadP2PRowBytes(peer, liveRows) == 0 && liveRows == backupRows;
}

// The same for a group's message table.
bool SameGroupRowBytes(CHistoryDB& backup, CHistoryDB& live, int nGroup)
{
    std::vector<std::string> backupRows;
    if (backup.LoadGroupRowBytes(nGroup, backupRows) != 0 || backupRows.empty()) {
        return false;
    }
    std::vector<std::string> liveRows;
    liveRows.reserve(backupRows.size());
    return live.LoadGroupRowBytes(nGroup, liveRows) == 0 && liveRows == backupRows;
}

// True when the live table holds every backup row with a valid sender (each live row standing for
// one backup row), read outside any write transaction. False also when the live rows cannot be
// read or there are none: the merge's own transaction then decides.
bool AllBackupRowsPresent(CHistoryDB& db, const CUserID& peer,
                          const BX_Array<CP2PMsgItem>& backupItems)
{
    int nLive = 0;
    BX_Array<CP2PMsgItem> liveItems;
    if (db.CountP2PMsgs(peer, nLive) != 0 || nLive <= 0 ||
        db.LoadP2PMergeItems(peer, liveItems, ORIGIN_LIVE) != 0 || liveItems.GetSize() != nLive) {
        return false;
    }
    // A backup of this history holds its rows in the same order: matched pair by pair, no key
    // is built. Any difference falls back to the keys (each live row standing for one backup row).
    if (liveItems.GetSize() == backupItems.GetSize()) {
        bool bSame = true;
        for (int i = 0; i < liveItems.GetSize() && bSame; ++i) {
            const CP2PMsgItem& a = liveItems[i];
            const CP2PMsgItem& b = backupItems[i];
            bSame = a.m_idSender == b.m_idSender && a.m_date.m_nDays == b.m_date.m_nDays &&
                    a.m_time == b.m_time && a.m_strMsgContent == b.m_strMsgContent;
        }
        if (bSame) {
            return true;
        }
    }
    CKeyCounter live;
    for (int i = 0; i < liveItems.GetSize(); ++i) {
        live.Add(MessageKey(liveItems[i]));
    }
    for (int i = 0; i < backupItems.GetSize(); ++i) {
        if (backupItems[i].m_idSender.IsValid() && !live.Take(MessageKey(backupItems[i]))) {
            return false;
        }
    }
    return true;
}

// ---- Owned maps ---------------------------------------------------------------------------------

template <class T>
class COwnedMapGuard {
public:
    explicit COwnedMapGuard(BX_HashMap<UINT, T*>& map) : m_map(map) {}
    ~COwnedMapGuard() { FreeOwnedValues(m_map); }
    COwnedMapGuard(const COwnedMapGuard&) = delete;
    COwnedMapGuard& operator=(const COwnedMapGuard&) = delete;

private:
    BX_HashMap<UINT, T*>& m_map;
};

// ---- Aliases ------------------------------------------------------------------------------------

// The backup's peers with history become peers with history of the live file (alias row, table),
// then the live peer map is refilled from the live rows and every peer with history is merged.
// With bAllAliases (the owner's own file) the names of IDs without history are taken as well.
// The decisions follow the live file's own rows: the cache may hold entries that were never
// written (client records under the write-suppress switch).
void MergePeers(CScrollkeepData& data, CHistoryDB& backup, bool bAllAliases)
{
    CPeerMap mapBackup;
    mapBackup.InitHashTable(CScrollkeepData::kCacheHashSize);
    if (backup.LoadAliases(mapBackup, !bAllAliases) != 0) {
        return;
    }
    CPeerMap mapLive;
    mapLive.InitHashTable(CScrollkeepData::kCacheHashSize);
    if (data.m_db.LoadAliases(mapLive, false) != 0) {
        return;
    }
    CHistoryDB& db = data.m_db;
    InTransaction(db, [&]() -> bool {
        POSITION pos = mapBackup.GetStartPosition();
        while (pos != nullptr) {
            CUserID id;
            CAliasInfo info;
            mapBackup.GetNextAssoc(pos, id, info);
            if (!id.IsValid()) {
                continue;
            }
            const CAliasInfo* pLive = mapLive.PLookup(id);
            if (pLive != nullptr && pLive->m_bHaveP2P != 0) {
                continue;
            }
            if (info.m_bHaveP2P == 0 || backup.GetP2PMsgCount(id) <= 0) {
                // Nothing to bring but the name: no empty history is made for it.
                if (pLive == nullptr) {
                    db.InsertAlias(id, info.m_strAlias, FALSE);
                }
                continue;
            }
            // One peer at a time: a peer whose table cannot be had keeps its row as it was.
            InTransaction(db, [&]() -> bool {
                const int rcCreate = db.CreateP2PTable(id);
                const int rcRow = pLive != nullptr ? db.SetHaveP2P(id, TRUE)
                                                   : db.InsertAlias(id, info.m_strAlias, TRUE);
                int nRows = 0;
                return rcRow == 0 && (rcCreate == 0 || db.CountP2PMsgs(id, nRows) == 0);
            });
        }
        return true;
    });

    data.m_mapPeers.RemoveAll();
    db.LoadAliases(data.m_mapPeers, false);
    std::vector<CUserID> peers;
    POSITION pos = data.m_mapPeers.GetStartPosition();
    while (pos != nullptr) {
        CUserID id;
        CAliasInfo info;
        data.m_mapPeers.GetNextAssoc(pos, id, info);
        if (info.m_bHaveP2P != 0) {
            peers.push_back(id);
        }
    }
    // The live reads of a run of peers share one read transaction; the runs are short, so the
    // client's commits wait for one run at most.
    const size_t kPeersPerRead = 64;
    for (size_t i = 0; i < peers.size(); i += kPeersPerRead) {
        CHistoryReadScope read(db);
        for (size_t j = i; j < peers.size() && j < i + kPeersPerRead; ++j) {
            data.MergeP2PHistory(backup, peers[j]);
        }
    }
}

}  // namespace

// ---- Whole database -----------------------------------------------------------------------------

int CHistoryMerge::Run(const wchar_t* pszPath)
{
    if (pszPath == nullptr || *pszPath == 0 || !m_data.m_db.IsOpen() ||
        !m_data.m_ownerId.IsValid()) {
        return -1;
    }
    CHistoryDB backup;
    if (backup.OpenPath(pszPath, true) != 0 || backup.CheckIntegrity() != 0) {
        return -1;
    }
    CUserID backupOwner, liveOwner;
    short nBackupVersion = 0, nLiveVersion = 0;
    if (backup.GetSysInfo(backupOwner, nBackupVersion) != 0 ||
        m_data.m_db.GetSysInfo(liveOwner, nLiveVersion) != 0) {
        return -1;
    }
    if (!backupOwner.IsValid() || backupOwner != liveOwner || backupOwner != m_data.m_ownerId) {
        return -1;
    }

    MergePeers(m_data, backup, m_bOwnFile);

    CGroupMap mapBackupGroups;
    COwnedMapGuard<CGroupInfo> groupsGuard(mapBackupGroups);
    if (backup.LoadGroups(m_data.m_ownerId, mapBackupGroups) == 0 && !mapBackupGroups.IsEmpty()) {
        MergeGroups(backup, mapBackupGroups, m_data.m_mapGroups);
        MergeGroupMessages(mapBackupGroups, backup, nBackupVersion);
    }

    // Files of another schema keep their meetings in the older layout.
    if (nBackupVersion == nLiveVersion) {
        MergeMeetings(backup);
    }
    MergeSms(backup);
    MergeDepartments(backup);
    backup.Close();
    return 0;
}

// ---- Person-to-person ---------------------------------------------------------------------------

int CHistoryMerge::SortUniqueMessages(BX_Array<CP2PMsgItem>& items)
{
    const int nCount = items.GetSize();
    if (nCount <= 1) {
        return nCount;
    }
    CKeyCounter live;
    for (int i = 0; i < nCount; ++i) {
        if (items[i].m_byOrigin == ORIGIN_LIVE) {
            live.Add(MessageKey(items[i]));
        }
    }
    std::vector<int> order;
    order.reserve(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i) {
        if (items[i].m_byOrigin != ORIGIN_LIVE && live.Take(MessageKey(items[i]))) {
            continue;
        }
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&items](int a, int b) {
        const CP2PMsgItem& x = items[a];
        const CP2PMsgItem& y = items[b];
        if (x.m_date.m_nDays != y.m_date.m_nDays) {
            return x.m_date.m_nDays < y.m_date.m_nDays;
        }
        return static_cast<int>(x.m_time) < static_cast<int>(y.m_time);
    });
    BX_Array<CP2PMsgItem> sorted;
    sorted.SetSize(static_cast<int>(order.size()));
    for (size_t j = 0; j < order.size(); ++j) {
        sorted[static_cast<int>(j)] = items[order[j]];
    }
    items.Copy(sorted);
    return items.GetSize();
}

int CHistoryMerge::MergeP2PHistory(CHistoryDB& backup, const CUserID& peer)
{
    if (!peer.IsValid()) {
        return -1;
    }
    // A backup of this history holds the live rows byte for byte: told from the bytes alone,
    // before any row is counted or made a record.
    if (SameP2PRowBytes(backup, m_data.m_db, peer)) {
        return 0;  // nothing to add; the write lock is never taken
    }
    const int nBackup = backup.GetP2PMsgCount(peer);
    if (nBackup <= 0) {
        return 0;
    }
    BX_Array<CP2PMsgItem> backupItems;
    if (backup.LoadP2PMergeItems(peer, backupItems, ORIGIN_BACKUP) != 0 ||
        backupItems.GetSize() != nBackup) {
        return -1;
    }
    if (AllBackupRowsPresent(m_data.m_db, peer, backupItems)) {
        return 0;  // told from a read alone: the write lock is never taken
    }

    std::vector<int> changedDays;
    const bool bOk = InTransaction(m_data.m_db, [&]() -> bool {
        int nLive = 0;
        BX_Array<CP2PMsgItem> items;
        if (m_data.m_db.CountP2PMsgs(peer, nLive) != 0 ||
            m_data.m_db.LoadP2PMergeItems(peer, items, ORIGIN_LIVE) != 0 ||
            items.GetSize() != nLive) {
            return false;
        }
        for (int i = 0; i < backupItems.GetSize(); ++i) {
            if (backupItems[i].m_idSender.IsValid()) {
                items.Add(backupItems[i]);
            }
        }
        if (nLive > 0) {
            // Nothing of the backup left: the live table stays exactly as it is.
            SortUniqueMessages(items);
            bool bAnyNew = false;
            for (int i = 0; i < items.GetSize() && !bAnyNew; ++i) {
                bAnyNew = items[i].m_byOrigin != ORIGIN_LIVE;
            }
            if (!bAnyNew) {
                return true;
            }
            if (m_data.m_db.ClearP2PTable(peer) != 0) {
                return false;
            }
        } else if (items.IsEmpty()) {
            return true;
        }
        // The rows go back in send-time order (an empty live table takes the backup's order).
        std::set<int> days;
        for (int i = 0; i < items.GetSize(); ++i) {
            const CP2PMsgItem& item = items[i];
            if (m_data.m_db.InsertP2PMsgText(item.m_idSender, peer, item.m_strMsgContent,
                                             DateTimeOf(item), item.m_nMsgType) != 0) {
                return false;
            }
            if (IsIndexDay(item.m_date.m_nDays)) {
                days.insert(item.m_date.m_nDays);
            }
        }
        int nAfter = 0;
        return WriteP2PDayRows(m_data, peer, days, changedDays) &&
               m_data.m_db.CountP2PMsgs(peer, nAfter) == 0 && nAfter == items.GetSize();
    });
    if (!bOk) {
        return -1;
    }
    ApplyP2PDays(m_data, peer, changedDays);
    return 0;
}

// ---- Groups -------------------------------------------------------------------------------------

bool CHistoryMerge::MergeGroups(CHistoryDB& backup, CGroupMap& mapBackup, CGroupMap& mapLive)
{
    (void)backup;  // the backup's groups come loaded in mapBackup
    // The live file's own groups decide what is shared: the cache may hold groups that were never
    // written (client records under the write-suppress switch).
    CGroupMap mapLiveDb;
    COwnedMapGuard<CGroupInfo> liveGuard(mapLiveDb);
    if (m_data.m_db.LoadGroups(m_data.m_ownerId, mapLiveDb) != 0) {
        return false;
    }
    bool bShared = false;
    std::vector<std::pair<int, CUserIDArray>> memberChanges;
    std::vector<const CGroupInfo*> added;
    const bool bCommitted = InTransaction(m_data.m_db, [&]() -> bool {
        POSITION pos = mapBackup.GetStartPosition();
        while (pos != nullptr) {
            UINT nKey = 0;
            CGroupInfo* pBackup = nullptr;
            mapBackup.GetNextAssoc(pos, nKey, pBackup);
            if (pBackup == nullptr) {
                continue;
            }
            const int nGroup = pBackup->m_nGrpID;
            CUserIDArray members;
            CGroupInfo* pLive = nullptr;
            if (mapLiveDb.Lookup(nKey, pLive) && pLive != nullptr) {
                bShared = true;
                members.Copy(pLive->m_arrMembers);
                bool bAdded = false;
                for (int i = 0; i < pBackup->m_arrMembers.GetSize(); ++i) {
                    const CUserID& id = pBackup->m_arrMembers[i];
                    if (id.IsValid() && !members.Contains(id)) {
                        members.Add(id);
                        bAdded = true;
                    }
                }
                if (bAdded) {
                    const int rc = m_data.m_db.SetGroupMembers(nGroup, members);
                    if (rc == 0 || rc == SQLITE_DONE) {
                        memberChanges.emplace_back(nGroup, members);
                    }
                }
                continue;
            }
            for (int i = 0; i < pBackup->m_arrMembers.GetSize(); ++i) {
                const CUserID& id = pBackup->m_arrMembers[i];
                if (id.IsValid() && !members.Contains(id)) {
                    members.Add(id);
                }
            }
            const bool bCreated = InTransaction(m_data.m_db, [&]() -> bool {
                if (m_data.m_db.AddGroup(nGroup, pBackup->m_strName) != 0) {
                    return false;
                }
                const int rc = m_data.m_db.SetGroupMembers(nGroup, members);
                return rc == 0 || rc == SQLITE_DONE;
            });
            if (bCreated) {
                added.push_back(pBackup);
            }
        }
        return true;
    });

    // The cache follows what was written; a failed commit has written nothing.
    if (!bCommitted) {
        return bShared;
    }
    for (const auto& change : memberChanges) {
        CGroupInfo* pGroup = nullptr;
        if (mapLive.Lookup(static_cast<UINT>(change.first), pGroup) && pGroup != nullptr) {
            for (int i = 0; i < change.second.GetSize(); ++i) {
                pGroup->AddMember(change.second[i]);
            }
        }
    }
    for (const CGroupInfo* pBackup : added) {
        CGroupInfo* pGroup = nullptr;
        const UINT nKey = static_cast<UINT>(pBackup->m_nGrpID);
        if (mapLive.Lookup(nKey, pGroup) && pGroup != nullptr) {
            for (int i = 0; i < pBackup->m_arrMembers.GetSize(); ++i) {
                if (pBackup->m_arrMembers[i].IsValid()) {
                    pGroup->AddMember(pBackup->m_arrMembers[i]);
                }
            }
        } else {
            pGroup = new CGroupInfo(*pBackup);
            mapLive.SetAt(nKey, pGroup);
        }
    }
    return bShared;
}

void CHistoryMerge::MergeGroupMessages(CGroupMap& mapBackup, CHistoryDB& backup, int nBackupVersion)
{
    POSITION pos = mapBackup.GetStartPosition();
    while (pos != nullptr) {
        UINT nKey = 0;
        CGroupInfo* pBackup = nullptr;
        mapBackup.GetNextAssoc(pos, nKey, pBackup);
        if (pBackup == nullptr) {
            continue;
        }
        const int nGroup = pBackup->m_nGrpID;
        if (nBackupVersion >= CHistoryDB::kSchemaVersion &&
            SameGroupRowBytes(backup, m_data.m_db, nGroup)) {
            continue;  // nothing new, told from the bytes: no write transaction
        }
        BX_List<CConvMsgItem> listBackup;
        const int rcBackup = nBackupVersion >= CHistoryDB::kSchemaVersion
                                 ? backup.LoadGroupConv(nGroup, listBackup, ORIGIN_BACKUP)
                                 : backup.LoadGroupConvOld(nGroup, listBackup, ORIGIN_BACKUP);
        if (rcBackup != SQLITE_DONE || listBackup.IsEmpty()) {
            continue;
        }
        std::vector<int> changedDays;
        const bool bOk = InTransaction(m_data.m_db, [&]() -> bool {
            BX_Array<CConvMsgItem> items;
            if (m_data.m_db.LoadGroupConvAll(nGroup, items, ORIGIN_LIVE) != SQLITE_DONE) {
                return false;
            }
            const int nLive = items.GetSize();
            CKeyCounter live;
            for (int i = 0; i < nLive; ++i) {
                live.Add(MessageKey(items[i]));
            }
            POSITION posMsg = listBackup.GetHeadPosition();
            while (posMsg != nullptr) {
                const CConvMsgItem& item = listBackup.GetNext(posMsg);
                if (item.m_idSender.IsValid() && !live.Take(MessageKey(item))) {
                    items.Add(item);
                }
            }
            if (items.GetSize() == nLive) {
                return true;  // nothing new: the live table stays as it was
            }
            std::vector<int> order(static_cast<size_t>(items.GetSize()));
            for (size_t i = 0; i < order.size(); ++i) {
                order[i] = static_cast<int>(i);
            }
            std::stable_sort(order.begin(), order.end(), [&items](int a, int b) {
                return items[a].m_dtSend < items[b].m_dtSend;
            });
            int nLeft = -1;
            if (m_data.m_db.TruncateGroupConv(nGroup, 0) != 0 ||
                m_data.m_db.GetGroupMsgCount(nGroup, nLeft) != 0 || nLeft != 0) {
                return false;
            }
            std::set<int> days;
            for (int i : order) {
                const CConvMsgItem& item = items[i];
                if (m_data.m_db.InsertGroupMsgAt(nGroup, item.m_idSender, item.m_idReceiver,
                                                 item.m_strMsgContent, item.m_dtSend) != 0) {
                    return false;
                }
                if (IsIndexDay(item.m_dtSend.m_nDays)) {
                    days.insert(item.m_dtSend.m_nDays);
                }
            }
            int nAfter = 0;
            return WriteGroupDayRows(m_data, nGroup, days, changedDays) &&
                   m_data.m_db.GetGroupMsgCount(nGroup, nAfter) == 0 && nAfter == items.GetSize();
        });
        if (bOk) {
            ApplyGroupDays(m_data, nGroup, changedDays);
        }
    }
}

// ---- Meetings -----------------------------------------------------------------------------------

int CHistoryMerge::MergeMeetings(CHistoryDB& backup)
{
    BX_Array<CMeetRecord> arrBackup;
    if (backup.LoadMeetings(m_data.m_ownerId, arrBackup) != 0 || arrBackup.IsEmpty()) {
        return 1;
    }
    typedef std::tuple<DWORD, DWORD, int> MeetKey;          // initiator, MeetID
    typedef std::tuple<DWORD, DWORD, int, int> MeetRowKey;  // ... and the start day
    std::set<MeetRowKey> rows;
    for (int i = 0; i < m_data.m_arrMeetings.GetSize(); ++i) {
        const CMeetRecord& m = m_data.m_arrMeetings[i];
        rows.emplace(m.m_idInitiator.GetPart1(), m.m_idInitiator.GetPart2(), m.m_nMeetID,
                     m.m_dtStart.m_nDays);
    }
    // A meeting's messages belong to its initiator and MeetID; the rows of one key are handled
    // together, from the last backup meeting to the first.
    std::map<MeetKey, std::vector<int>> byKey;
    std::vector<MeetKey> keys;
    for (int i = arrBackup.GetSize() - 1; i >= 0; --i) {
        const CMeetRecord& m = arrBackup[i];
        if (!m.m_idInitiator.IsValid()) {
            continue;
        }
        const MeetKey key(m.m_idInitiator.GetPart1(), m.m_idInitiator.GetPart2(), m.m_nMeetID);
        std::vector<int>& list = byKey[key];
        if (list.empty()) {
            keys.push_back(key);
        }
        list.push_back(i);
    }

    // Each side's message table of an initiator is read once, split by MeetID (the tables have no
    // index on it); ok is false when the table could not be read.
    struct CInitiatorRows {
        bool bOk = false;
        std::map<int, std::vector<CConvMsgRecord>> byMeet;
    };
    auto loadRows = [](CHistoryDB& db, const CUserID& initiator, CInitiatorRows& out) {
        BX_List<CConvMsgRecord> list;
        BX_Array<int> meetIds;
        out.bOk = db.LoadMeetConvAll(initiator, list, meetIds) == SQLITE_DONE;
        int i = 0;
        POSITION pos = list.GetHeadPosition();
        while (out.bOk && pos != nullptr) {
            out.byMeet[meetIds[i++]].push_back(list.GetNext(pos));
        }
    };
    typedef std::pair<DWORD, DWORD> InitiatorKey;
    std::map<InitiatorKey, CInitiatorRows> backupRows, liveRows;
    static const std::vector<CConvMsgRecord> kNoRows;
    auto rowsOf = [&](std::map<InitiatorKey, CInitiatorRows>& cache, CHistoryDB& db,
                      const CUserID& initiator, int nMeetID,
                      bool& bOk) -> const std::vector<CConvMsgRecord>& {
        const InitiatorKey k(initiator.GetPart1(), initiator.GetPart2());
        auto it = cache.find(k);
        if (it == cache.end()) {
            it = cache.emplace(k, CInitiatorRows()).first;
            loadRows(db, initiator, it->second);
        }
        bOk = it->second.bOk;
        auto found = it->second.byMeet.find(nMeetID);
        return found != it->second.byMeet.end() ? found->second : kNoRows;
    };

    bool bGrew = false;
    for (const MeetKey& key : keys) {
        const CUserID initiator(std::get<0>(key), std::get<1>(key));
        const int nMeetID = std::get<2>(key);
        std::vector<int> newRows;
        for (int i : byKey[key]) {
            const MeetRowKey rowKey(std::get<0>(key), std::get<1>(key), nMeetID,
                                    arrBackup[i].m_dtStart.m_nDays);
            if (rows.insert(rowKey).second) {
                newRows.push_back(i);
            }
        }
        bool bBackupOk = false;
        const std::vector<CConvMsgRecord>& listBackup =
            rowsOf(backupRows, backup, initiator, nMeetID, bBackupOk);
        if (!bBackupOk) {
            continue;
        }
        if (newRows.empty() && listBackup.empty()) {
            continue;
        }
        if (newRows.empty()) {
            // Every backup message already there: told from a read alone, no write lock taken.
            bool bLiveOk = false;
            const std::vector<CConvMsgRecord>& listLive =
                rowsOf(liveRows, m_data.m_db, initiator, nMeetID, bLiveOk);
            CKeyCounter live;
            for (const CConvMsgRecord& msg : listLive) {
                live.Add(MessageKey(msg));
            }
            bool bAllThere = bLiveOk;
            for (size_t j = 0; j < listBackup.size() && bAllThere; ++j) {
                bAllThere =
                    !listBackup[j].m_idSender.IsValid() || live.Take(MessageKey(listBackup[j]));
            }
            if (bAllThere) {
                continue;
            }
        }
        const bool bOk = InTransaction(m_data.m_db, [&]() -> bool {
            for (int i : newRows) {
                if (m_data.m_db.InsertMeeting(arrBackup[i], TRUE) != 0) {
                    return false;
                }
            }
            if (m_data.m_db.EnsureMeetConvTable(initiator) != 0) {
                return false;
            }
            BX_List<CConvMsgRecord> listLive;
            if (m_data.m_db.LoadMeetConv(initiator, nMeetID, listLive) != SQLITE_DONE) {
                return false;
            }
            CKeyCounter live;
            POSITION pos = listLive.GetHeadPosition();
            while (pos != nullptr) {
                live.Add(MessageKey(listLive.GetNext(pos)));
            }
            for (const CConvMsgRecord& msg : listBackup) {
                if (!msg.m_idSender.IsValid() || live.Take(MessageKey(msg))) {
                    continue;
                }
                if (m_data.m_db.InsertMeetMsg(initiator, nMeetID, msg.m_idSender, msg.m_idReceiver,
                                              msg.m_strMsgContent, msg.m_dtSend) != 0) {
                    return false;
                }
            }
            return true;
        });
        if (!bOk) {
            // The rows of this key were not written; a later attempt may take them.
            for (int i : newRows) {
                rows.erase(MeetRowKey(std::get<0>(key), std::get<1>(key), nMeetID,
                                      arrBackup[i].m_dtStart.m_nDays));
            }
            continue;
        }
        for (int i : newRows) {
            m_data.m_arrMeetings.Add(arrBackup[i]);
            bGrew = true;
        }
    }
    if (bGrew) {
        std::qsort(m_data.m_arrMeetings.GetData(),
                   static_cast<size_t>(m_data.m_arrMeetings.GetSize()), sizeof(CMeetRecord),
                   CompareMeetByStart);
    }
    return 1;
}

// ---- SMS ----------------------------------------------------------------------------------------

int CHistoryMerge::LoadSmsWithContents(CHistoryDB& db, BX_List<CSmsRecord>& list)
{
    if (db.LoadAllSms(list) != 0 || list.IsEmpty()) {
        return -1;
    }
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        if (db.LoadSmsContent(list.GetNext(pos)) != SQLITE_ROW) {
            return -1;
        }
    }
    return 0;
}

void CHistoryMerge::MergeSms(CHistoryDB& backup)
{
    BX_List<CSmsRecord> listBackup;
    if (LoadSmsWithContents(backup, listBackup) != 0) {
        return;
    }
    InTransaction(m_data.m_db, [&]() -> bool {
        int nLive = 0;
        if (m_data.m_db.GetSmsCount(nLive) != 0) {
            return false;
        }
        BX_List<CSmsRecord> listLive;
        if (nLive > 0 &&
            (LoadSmsWithContents(m_data.m_db, listLive) != 0 || listLive.GetCount() != nLive)) {
            return false;
        }
        // Live records first, then the backup's that the live table lacks; an SMS in both is
        // written once.
        std::vector<const CSmsRecord*> records;
        CKeyCounter live;
        POSITION pos = listLive.GetHeadPosition();
        while (pos != nullptr) {
            const CSmsRecord& rec = listLive.GetNext(pos);
            live.Add(SmsKey(rec));
            records.push_back(&rec);
        }
        pos = listBackup.GetHeadPosition();
        while (pos != nullptr) {
            const CSmsRecord& rec = listBackup.GetNext(pos);
            if (!live.Take(SmsKey(rec))) {
                records.push_back(&rec);
            }
        }
        if (static_cast<int>(records.size()) == nLive) {
            return true;
        }
        if (nLive > 0) {
            std::stable_sort(
                records.begin(), records.end(),
                [](const CSmsRecord* a, const CSmsRecord* b) { return a->m_dtSend < b->m_dtSend; });
            if (m_data.m_db.DeleteAllSms() != 0) {
                return false;
            }
        }
        for (const CSmsRecord* pRec : records) {
            if (m_data.m_db.InsertSms(pRec->m_strSender, pRec->m_strReceiver, pRec->m_strContent,
                                      pRec->m_dtSend, (pRec->m_nSent & 0xFF) != 0) != SQLITE_DONE) {
                return false;
            }
        }
        int nAfter = 0;
        return m_data.m_db.GetSmsCount(nAfter) == 0 && nAfter == static_cast<int>(records.size());
    });
}

// ---- Departments --------------------------------------------------------------------------------

void CHistoryMerge::MergeDepartments(CHistoryDB& backup)
{
    CDepMap mapBackup;
    mapBackup.InitHashTable(CScrollkeepData::kSmallHashSize);
    COwnedMapGuard<CDepInfo> backupGuard(mapBackup);
    if (backup.LoadDepartments(mapBackup, m_data.m_ownerId) != 0 || mapBackup.IsEmpty()) {
        return;
    }
    // The map is empty after an open while the live table may hold rows: compare with those.
    if (m_data.m_mapDepartments.IsEmpty()) {
        m_data.m_db.LoadDepartments(m_data.m_mapDepartments, m_data.m_ownerId);
    }
    std::vector<std::pair<CDepInfo*, CDepInfo>> changes;  // live record (null: new), new value
    const bool bCommitted = InTransaction(m_data.m_db, [&]() -> bool {
        POSITION pos = mapBackup.GetStartPosition();
        while (pos != nullptr) {
            UINT nKey = 0;
            CDepInfo* pBackup = nullptr;
            mapBackup.GetNextAssoc(pos, nKey, pBackup);
            if (pBackup == nullptr) {
                continue;
            }
            const int nDep = pBackup->m_nDepID;
            CDepInfo* pLive = nullptr;
            if (!m_data.m_mapDepartments.Lookup(nKey, pLive) || pLive == nullptr) {
                CDepInfo dep(*pBackup);
                dep.m_arrUsers.RemoveAll();
                for (int i = 0; i < pBackup->m_arrUsers.GetSize(); ++i) {
                    if (pBackup->m_arrUsers[i].IsValid()) {
                        dep.m_arrUsers.Add(pBackup->m_arrUsers[i]);
                    }
                }
                if (m_data.m_db.InsertDepartment(dep) == SQLITE_DONE) {
                    changes.emplace_back(nullptr, dep);
                }
                continue;
            }
            CDepInfo dep(*pLive);
            const bool bOk = InTransaction(m_data.m_db, [&]() -> bool {
                if (dep.m_strName.Compare(pBackup->m_strName) != 0) {
                    dep.m_strName = pBackup->m_strName;
                    if (m_data.m_db.SetDepName(nDep, dep.m_strName) != 0) {
                        return false;
                    }
                }
                if (dep.m_strExtra.Compare(pBackup->m_strExtra) != 0) {
                    dep.m_strExtra = pBackup->m_strExtra;
                }
                if (dep.m_nParentDepID != pBackup->m_nParentDepID) {
                    dep.m_nParentDepID = pBackup->m_nParentDepID;
                    if (m_data.m_db.SetDepParent(nDep, dep.m_nParentDepID) != 0) {
                        return false;
                    }
                }
                for (int i = 0; i < pBackup->m_arrChildDeps.GetSize(); ++i) {
                    if (dep.m_arrChildDeps.Find(pBackup->m_arrChildDeps[i]) < 0) {
                        dep.m_arrChildDeps.Add(pBackup->m_arrChildDeps[i]);
                    }
                }
                bool bNodes = false;
                for (int i = 0; i < pBackup->m_arrNodeIDs.GetSize(); ++i) {
                    if (dep.m_arrNodeIDs.Find(pBackup->m_arrNodeIDs[i]) < 0) {
                        dep.m_arrNodeIDs.Add(pBackup->m_arrNodeIDs[i]);
                        bNodes = true;
                    }
                }
                if (bNodes && m_data.m_db.SetDepNodeIDs(nDep, dep.m_arrNodeIDs) != 0) {
                    return false;
                }
                bool bUsers = false;
                for (int i = 0; i < pBackup->m_arrUsers.GetSize(); ++i) {
                    const CUserID& id = pBackup->m_arrUsers[i];
                    if (id.IsValid() && !dep.m_arrUsers.Contains(id)) {
                        dep.m_arrUsers.Add(id);
                        bUsers = true;
                    }
                }
                return !bUsers || m_data.m_db.SetDepUsers(nDep, dep.m_arrUsers) == 0;
            });
            if (bOk) {
                changes.emplace_back(pLive, dep);
            }
        }
        return true;
    });
    if (!bCommitted) {
        return;
    }
    for (auto& change : changes) {
        if (change.first != nullptr) {
            *change.first = change.second;
        } else {
            CDepInfo* pDep = new CDepInfo(change.second);
            CDepInfo*& pSlot = m_data.m_mapDepartments[static_cast<UINT>(pDep->m_nDepID)];
            delete pSlot;
            pSlot = pDep;
        }
    }
}

// ---- The data manager's entry points
// -------------------------------------------------------------

int CScrollkeepData::ImportDatabase(const wchar_t* pszPath)
{
    return CHistoryMerge(*this).Run(pszPath);
}

int CScrollkeepData::MergeP2PHistory(CHistoryDB& backup, const CUserID& peer)
{
    return CHistoryMerge(*this).MergeP2PHistory(backup, peer);
}

int CScrollkeepData::SortUniqueMessages(BX_Array<CP2PMsgItem>& items)
{
    return CHistoryMerge::SortUniqueMessages(items);
}

int CScrollkeepData::LoadSmsWithContents(CHistoryDB& db, BX_List<CSmsRecord>& list)
{
    return CHistoryMerge::LoadSmsWithContents(db, list);
}
