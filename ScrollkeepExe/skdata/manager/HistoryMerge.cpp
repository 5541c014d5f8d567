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

// The person-day and the group-day index are kept alike: every day of a rewritten table gets the
// table's peer (group) in its list. WriteDayRows writes the rows inside the caller's transaction
// (write (day, known, list) answers the statement's code) and notes the days whose cached list
// changes; ApplyDays changes the cache once that transaction is committed.
template <class KEY, class LIST, class ITEM, class WRITE>
bool WriteDayRows(BX_HashMap<KEY, LIST*>& map, const ITEM& item, const std::set<int>& days,
                  WRITE write, std::vector<int>& changed)
{
    for (int nDay : days) {
        LIST* pList = nullptr;
        const bool bKnown = map.Lookup(static_cast<KEY>(nDay), pList) && pList != nullptr;
        if (bKnown && pList->Find(item) >= 0) {
            continue;
        }
        LIST list;
        if (bKnown) {
            list.Copy(*pList);
        }
        list.Add(item);
        if (write(nDay, bKnown, list) != 0) {
            return false;
        }
        changed.push_back(nDay);
    }
    return true;
}

template <class KEY, class LIST, class ITEM>
void ApplyDays(BX_HashMap<KEY, LIST*>& map, const ITEM& item, const std::vector<int>& changed)
{
    for (int nDay : changed) {
        LIST* pList = nullptr;
        if (map.Lookup(static_cast<KEY>(nDay), pList) && pList != nullptr) {
            if (pList->Find(item) < 0) {
                pList->Add(item);
            }
        } else {
            pList = new LIST;
            pList->Add(item);
            map.SetAt(static_cast<KEY>(nDay), pList);
        }
    }
}

// ---- Message tables -----------------------------------------------------------------------------

// The rows to write of a message table: every live row (origin 0) and each other row whose key no
// live row not yet matched has (each live row stands for one), as indices into items; in
// send-time order (stable: live before backup at equal times) when bSort, else as they come.
template <class ITEM, class EARLIER>
std::vector<int> UniqueOrder(const BX_Array<ITEM>& items, EARLIER earlier, bool bSort)
{
    const int nCount = items.GetSize();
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
    if (bSort) {
        std::stable_sort(order.begin(), order.end(),
                         [&items, &earlier](int a, int b) { return earlier(items[a], items[b]); });
    }
    return order;
}

bool P2PEarlier(const CP2PMsgItem& x, const CP2PMsgItem& y)
{
    if (x.m_date.m_nDays != y.m_date.m_nDays) {
        return x.m_date.m_nDays < y.m_date.m_nDays;
    }
    return static_cast<int>(x.m_time) < static_cast<int>(y.m_time);
}

// What a peer's table and a group's table differ in; MergeMessageTable does the rest.
struct CP2PTable {
    typedef CP2PMsgItem Item;
    CScrollkeepData& data;
    const CUserID& peer;

    // Same rows in both files, told from the stored bytes alone.
    bool SameRows(CHistoryDB& backup)
    {
        bool bSame = false;
        return backup.SameP2PRows(data.m_db, peer, bSame) == 0 && bSame;
    }
    // Every live row, the count checked against the table's.
    bool LoadLive(BX_Array<Item>& items)
    {
        int nLive = 0;
        return data.m_db.CountP2PMsgs(peer, nLive) == 0 &&
               data.m_db.LoadP2PMergeItems(peer, items, ORIGIN_LIVE) == 0 &&
               items.GetSize() == nLive;
    }
    // An empty live table takes the backup's rows in the backup's order.
    bool SortIntoEmpty() const { return false; }
    bool Count(int& nRows) { return data.m_db.CountP2PMsgs(peer, nRows) == 0; }
    bool Clear() { return data.m_db.ClearP2PTable(peer) == 0; }
    bool Insert(const Item& item)
    {
        return data.m_db.InsertP2PMsgText(item.m_idSender, peer, item.m_strMsgContent,
                                          DateTimeOf(item), item.m_nMsgType) == 0;
    }
    static int Day(const Item& item) { return item.m_date.m_nDays; }
    static bool Earlier(const Item& x, const Item& y) { return P2PEarlier(x, y); }
    bool WriteDays(const std::set<int>& days, std::vector<int>& changed)
    {
        CHistoryDB& db = data.m_db;
        return WriteDayRows(
            data.m_mapP2PDays, peer, days,
            [&db](int nDay, bool bKnown, const CUserIDArray& ids) {
                return bKnown ? db.UpdateP2PDate(BX_DateEx(nDay), ids)
                              : db.InsertP2PDate(BX_DateEx(nDay), ids);
            },
            changed);
    }
    void ApplyDays(const std::vector<int>& changed)
    {
        ::ApplyDays(data.m_mapP2PDays, peer, changed);
    }
};

struct CGroupTable {
    typedef CConvMsgItem Item;
    CScrollkeepData& data;
    int nGroup;
    bool bSameLayout;  // false: the backup keeps its group messages in the older single table

    bool SameRows(CHistoryDB& backup)
    {
        bool bSame = false;
        return bSameLayout && backup.SameGroupRows(data.m_db, nGroup, bSame) == 0 && bSame;
    }
    bool LoadLive(BX_Array<Item>& items)
    {
        return data.m_db.LoadGroupConvAll(nGroup, items, ORIGIN_LIVE) == SQLITE_DONE;
    }
    bool SortIntoEmpty() const { return true; }
    bool Count(int& nRows) { return data.m_db.GetGroupMsgCount(nGroup, nRows) == 0; }
    bool Clear() { return data.m_db.TruncateGroupConv(nGroup, 0) == 0; }
    bool Insert(const Item& item)
    {
        return data.m_db.InsertGroupMsgAt(nGroup, item.m_idSender, item.m_idReceiver,
                                          item.m_strMsgContent, item.m_dtSend) == 0;
    }
    static int Day(const Item& item) { return item.m_dtSend.m_nDays; }
    static bool Earlier(const Item& x, const Item& y) { return x.m_dtSend < y.m_dtSend; }
    bool WriteDays(const std::set<int>& days, std::vector<int>& changed)
    {
        CHistoryDB& db = data.m_db;
        return WriteDayRows(
            data.m_mapGroupDays, nGroup, days,
            [&db](int nDay, bool bKnown, const BX_Array<int>& groups) {
                return bKnown ? db.UpdateGroupDate(BX_DateEx(nDay), groups)
                              : db.InsertGroupDate(BX_DateEx(nDay), groups);
            },
            changed);
    }
    void ApplyDays(const std::vector<int>& changed)
    {
        ::ApplyDays(data.m_mapGroupDays, nGroup, changed);
    }
};

// Adds to a peer's or a group's table the backup rows (origin 1) that it lacks. Told from a read
// alone where it can be, so that the write lock is taken only when a row is new: first the stored
// bytes of both tables (a backup of this history holds them alike), then the keys of the live rows.
// Otherwise, in one transaction whose reads of the live table happen inside it (the client cannot
// slip a row in between), the table is emptied and written again with the new rows, in send-time
// order (new IndexIDs), with the day index of its days; the count afterwards must be the rows
// written. The backup rows are loaded (loadBackup) only when the bytes differ. False when a load, a
// write or a count failed: the transaction is rolled back then and the live rows stay as they were.
template <class TABLE, class LOAD>
bool MergeMessageTable(CHistoryDB& backup, TABLE table, LOAD loadBackup)
{
    if (table.SameRows(backup)) {
        return true;
    }
    BX_Array<typename TABLE::Item> backupRows;
    if (!loadBackup(backupRows)) {
        return false;
    }
    if (backupRows.IsEmpty()) {
        return true;
    }
    auto rowsToWrite = [&table, &backupRows](BX_Array<typename TABLE::Item>& items,
                                             int& nLive) -> std::vector<int> {
        nLive = items.GetSize();
        for (int i = 0; i < backupRows.GetSize(); ++i) {
            if (backupRows[i].m_idSender.IsValid()) {
                items.Add(backupRows[i]);
            }
        }
        return UniqueOrder(items, &TABLE::Earlier, nLive > 0 || table.SortIntoEmpty());
    };
    {
        BX_Array<typename TABLE::Item> items;
        int nLive = 0;
        if (table.LoadLive(items) &&
            rowsToWrite(items, nLive).size() == static_cast<size_t>(nLive)) {
            return true;  // every backup row already there
        }
    }
    std::vector<int> changedDays;
    const bool bOk = InTransaction(table.data.m_db, [&]() -> bool {
        BX_Array<typename TABLE::Item> items;
        int nLive = 0;
        if (!table.LoadLive(items)) {
            return false;
        }
        const std::vector<int> order = rowsToWrite(items, nLive);
        if (order.size() == static_cast<size_t>(nLive)) {
            return true;  // nothing new: the live table stays exactly as it is
        }
        int nLeft = -1;
        if (!table.Clear() || !table.Count(nLeft) || nLeft != 0) {
            return false;
        }
        std::set<int> days;
        for (int i : order) {
            if (!table.Insert(items[i])) {
                return false;
            }
            if (IsIndexDay(TABLE::Day(items[i]))) {
                days.insert(TABLE::Day(items[i]));
            }
        }
        int nAfter = 0;
        return table.WriteDays(days, changedDays) && table.Count(nAfter) &&
               nAfter == static_cast<int>(order.size());
    });
    if (bOk) {
        table.ApplyDays(changedDays);
    }
    return bOk;
}

// Visits every entry of a map of owned records (number -> record) that holds one.
template <class T, class FN>
void ForEachRecord(BX_HashMap<UINT, T*>& map, FN fn)
{
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        UINT nKey = 0;
        T* pRecord = nullptr;
        map.GetNextAssoc(pos, nKey, pRecord);
        if (pRecord != nullptr) {
            fn(nKey, *pRecord);
        }
    }
}

// Adds to an ID or number list every element of from that it lacks (IDs of kind 0 left out);
// true when any was added.
inline bool IsWanted(const CUserID& id)
{
    return id.IsValid();
}
inline bool IsWanted(int)
{
    return true;
}
template <class T>
bool AddMissing(BX_Array<T>& to, const BX_Array<T>& from)
{
    bool bAdded = false;
    for (int i = 0; i < from.GetSize(); ++i) {
        if (IsWanted(from[i]) && to.Find(from[i]) < 0) {
            to.Add(from[i]);
            bAdded = true;
        }
    }
    return bAdded;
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
    const std::vector<int> order = UniqueOrder(items, P2PEarlier, true);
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
    const bool bOk = MergeMessageTable(
        backup, CP2PTable{m_data, peer}, [&backup, &peer](BX_Array<CP2PMsgItem>& rows) {
            const int nBackup = backup.GetP2PMsgCount(peer);
            return nBackup <= 0 || (backup.LoadP2PMergeItems(peer, rows, ORIGIN_BACKUP) == 0 &&
                                    rows.GetSize() == nBackup);
        });
    return bOk ? 0 : -1;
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
    CHistoryDB& db = m_data.m_db;
    bool bShared = false;
    std::vector<std::pair<int, CUserIDArray>> memberChanges;
    std::vector<const CGroupInfo*> added;
    const bool bCommitted = InTransaction(db, [&]() -> bool {
        ForEachRecord(mapBackup, [&](UINT nKey, const CGroupInfo& backupGroup) {
            const int nGroup = backupGroup.m_nGrpID;
            CUserIDArray members;
            CGroupInfo* pLive = nullptr;
            if (mapLiveDb.Lookup(nKey, pLive) && pLive != nullptr) {
                bShared = true;
                members.Copy(pLive->m_arrMembers);
                if (AddMissing(members, backupGroup.m_arrMembers)) {
                    const int rc = db.SetGroupMembers(nGroup, members);
                    if (rc == 0 || rc == SQLITE_DONE) {
                        memberChanges.emplace_back(nGroup, members);
                    }
                }
                return;
            }
            AddMissing(members, backupGroup.m_arrMembers);
            const bool bCreated = InTransaction(db, [&]() -> bool {
                if (db.AddGroup(nGroup, backupGroup.m_strName) != 0) {
                    return false;
                }
                const int rc = db.SetGroupMembers(nGroup, members);
                return rc == 0 || rc == SQLITE_DONE;
            });
            if (bCreated) {
                added.push_back(&backupGroup);
            }
        });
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
    const bool bCurrent = nBackupVersion >= CHistoryDB::kSchemaVersion;
    ForEachRecord(mapBackup, [&](UINT, const CGroupInfo& group) {
        const int nGroup = group.m_nGrpID;
        MergeMessageTable(
            backup, CGroupTable{m_data, nGroup, bCurrent}, [&](BX_Array<CConvMsgItem>& rows) {
                BX_List<CConvMsgItem> list;
                const int rc = bCurrent ? backup.LoadGroupConv(nGroup, list, ORIGIN_BACKUP)
                                        : backup.LoadGroupConvOld(nGroup, list, ORIGIN_BACKUP);
                if (rc != SQLITE_DONE) {
                    return false;
                }
                POSITION pos = list.GetHeadPosition();
                while (pos != nullptr) {
                    rows.Add(list.GetNext(pos));
                }
                return true;
            });
    });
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

    // Whether both files hold an initiator's message table alike, asked once per initiator.
    std::map<InitiatorKey, bool> sameTables;
    auto sameConv = [&](const CUserID& initiator) {
        const InitiatorKey k(initiator.GetPart1(), initiator.GetPart2());
        auto it = sameTables.find(k);
        if (it == sameTables.end()) {
            bool bSame = false;
            it = sameTables
                     .emplace(k,
                              backup.SameMeetConvRows(m_data.m_db, initiator, bSame) == 0 && bSame)
                     .first;
        }
        return it->second;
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
        if (newRows.empty() && sameConv(initiator)) {
            continue;  // every message of the initiator's table there, told from the bytes alone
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
    CHistoryDB& db = m_data.m_db;
    const bool bCommitted = InTransaction(db, [&]() -> bool {
        ForEachRecord(mapBackup, [&](UINT nKey, const CDepInfo& backupDep) {
            const int nDep = backupDep.m_nDepID;
            CDepInfo* pLive = nullptr;
            if (!m_data.m_mapDepartments.Lookup(nKey, pLive) || pLive == nullptr) {
                CDepInfo dep(backupDep);
                dep.m_arrUsers.RemoveAll();
                AddMissing(dep.m_arrUsers, backupDep.m_arrUsers);
                if (db.InsertDepartment(dep) == SQLITE_DONE) {
                    changes.emplace_back(nullptr, dep);
                }
                return;
            }
            CDepInfo dep(*pLive);
            const bool bOk = InTransaction(db, [&]() -> bool {
                if (dep.m_strName.Compare(backupDep.m_strName) != 0) {
                    dep.m_strName = backupDep.m_strName;
                    if (db.SetDepName(nDep, dep.m_strName) != 0) {
                        return false;
                    }
                }
                if (dep.m_strExtra.Compare(backupDep.m_strExtra) != 0) {
                    dep.m_strExtra = backupDep.m_strExtra;
                }
                if (dep.m_nParentDepID != backupDep.m_nParentDepID) {
                    dep.m_nParentDepID = backupDep.m_nParentDepID;
                    if (db.SetDepParent(nDep, dep.m_nParentDepID) != 0) {
                        return false;
                    }
                }
                AddMissing(dep.m_arrChildDeps, backupDep.m_arrChildDeps);
                if (AddMissing(dep.m_arrNodeIDs, backupDep.m_arrNodeIDs) &&
                    db.SetDepNodeIDs(nDep, dep.m_arrNodeIDs) != 0) {
                    return false;
                }
                return !AddMissing(dep.m_arrUsers, backupDep.m_arrUsers) ||
                       db.SetDepUsers(nDep, dep.m_arrUsers) == 0;
            });
            if (bOk) {
                changes.emplace_back(pLive, dep);
            }
        });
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
