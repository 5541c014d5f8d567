// CHistoryDB: the loaders that fill the data manager's caches, and the migration of the older
// table layout (single meeting-message and group-message tables) into the current one.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "HistoryDB.h"
#include "HistoryDBInternal.h"

using namespace HistoryDBDetail;

namespace {

// The columns ReadAliasRow reads, in its order.
const char kAliasRowColumns[] = "UserID, UserAlias, HaveP2p";
// info is reset first so no field carries over from a previous row. HaveP2p text starting with '1'
// gives 1; NULL or anything else gives 0.
void ReadAliasRow(sqlite3_stmt* pStmt, CUserID& id, CAliasInfo& info)
{
    id = ColumnID(pStmt, 0);
    info = CAliasInfo();
    info.m_strAlias = ColumnUtf8(pStmt, 1);
    const unsigned char* pHave = sqlite3_column_text(pStmt, 2);
    info.m_bHaveP2P = (pHave != nullptr && pHave[0] == '1') ? 1 : 0;
}

// The map is not cleared here. Rows with an invalid id are skipped, and a repeated id keeps the
// later row's info. A complete read is reported as SQLITE_OK.
int LoadAliasRows(CHistoryConnection& db, const char* pszSql, CPeerMap& mapPeers)
{
    CStmt stmt;
    int rc = db.Prepare(stmt, pszSql);
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        CUserID id;
        CAliasInfo info;
        ReadAliasRow(stmt, id, info);
        if (id.IsValid()) {
            mapPeers[id] = info;
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The map owns its pointers. Storing a new value deletes the one already at that key, unless it is
// the same pointer.
template <class T>
void SetOwned(BX_HashMap<UINT, T*>& map, UINT nKey, T* pValue)
{
    T*& pSlot = map[nKey];
    if (pSlot != pValue) {
        delete pSlot;
    }
    pSlot = pValue;
}

// Keeps an old table that still holds rows under a free name instead of dropping it.
int DropOrKeep(CHistoryConnection& db, const char* pszTable, const char* pszKeepName)
{
    // Only a successful count of zero drops the table. A failed count keeps the table as well,
    // under the rename below.
    long long llCount = 0;
    bool bRow = false;
    int rc = db.QueryInt(SqlF("select count(*) from %s;", pszTable), llCount, bRow);
    if (rc == SQLITE_OK && llCount == 0) {
        return db.Exec(SqlF("Drop table %s;", pszTable));
    }
    CStringA strName(pszKeepName);
    // When the keep name is taken, suffixes are tried from 2 upward. For example, an existing
    // tblGrpConvUnplaced leads to tblGrpConvUnplaced2. The search stops at suffix 999, and the
    // rename is tried with that name.
    for (int n = 2; db.TableExists(strName) && n < 1000; ++n) {
        strName = SqlF("%s%d", pszKeepName, n);
    }
    return db.Exec(
        SqlF("ALTER TABLE %s RENAME TO %s;", pszTable, static_cast<const char*>(strName)));
}

}  // namespace

// ---- Cache loaders -----------------------------------------------------------------------------

int CHistoryDB::LoadAliasesWithLastTime(CPeerMap& mapPeers)
{
    // Clears the map, loads every alias, and then reads the last SendTime of each peer marked
    // HaveP2p. Those ids are gathered into a separate array first, and the map values are updated
    // through PLookup afterwards. Once any peer is queried, the returned code is that last query's
    // result rather than the alias load's.
    CLockGuard guard(m_conn.Lock());
    mapPeers.RemoveAll();
    int rc = LoadAliasRows(m_conn, SqlF("Select %s from tblIDAlias;", kAliasRowColumns), mapPeers);
    CUserIDArray peers;
    POSITION pos = mapPeers.GetStartPosition();
    while (pos != nullptr) {
        CUserID id;
        CAliasInfo info;
        mapPeers.GetNextAssoc(pos, id, info);
        if (info.m_bHaveP2P == 1) {
            peers.Add(id);
        }
    }
    for (int i = 0; i < peers.GetSize(); ++i) {
        CStringA strTable;
        // A peer for which PeerTable gives no table name is skipped.
        if (!PeerTable(peers[i], strTable)) {
            continue;
        }
        CStmt stmt;
        rc = m_conn.Prepare(stmt, SqlF("select SendTime from %s order by IndexID desc limit 1;",
                                       static_cast<const char*>(strTable)));
        if (rc != SQLITE_OK) {
            continue;  // no table: the last time stays empty
        }
        rc = stmt.Step();
        const unsigned char* p = rc == SQLITE_ROW ? sqlite3_column_text(stmt, 0) : nullptr;
        CPackedDateTime when;
        if (p != nullptr && when.Parse(reinterpret_cast<const char*>(p))) {
            if (CAliasInfo* pInfo = mapPeers.PLookup(peers[i])) {
                pInfo->m_lastTime = when;
            }
        }
        // Both a found row and an empty table count as success for this peer.
        rc = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? SQLITE_OK : rc;
    }
    return rc;
}

int CHistoryDB::LoadAliases(CPeerMap& mapPeers, bool bHaveP2POnly)
{
    CLockGuard guard(m_conn.Lock());
    // The map is not cleared, so the loaded rows merge into its current entries.
    return LoadAliasRows(m_conn,
                         SqlF("select %s from tblIDAlias%s;", kAliasRowColumns,
                              bHaveP2POnly ? " where HaveP2p = '1'" : ""),
                         mapPeers);
}

int CHistoryDB::GetSysInfo(CUserID& owner, short& nVersion)
{
    CLockGuard guard(m_conn.Lock());
    CStmt stmt;
    int rc = m_conn.Prepare(stmt, "select idOwner,IDVer from tblSysInfo;");
    if (rc != SQLITE_OK) {
        return rc;
    }
    // The last row wins. With no row, owner and nVersion are left unchanged and SQLITE_OK is
    // returned.
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        owner = ColumnID(stmt, 0);
        nVersion = static_cast<short>(sqlite3_column_int(stmt, 1));
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CHistoryDB::LoadGroupNames(CGroupMap& mapGroups)
{
    CLockGuard guard(m_conn.Lock());
    CStmt stmt;
    int rc = m_conn.Prepare(stmt, "select GrpID, GrpName from tblGroups;");
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        // Each row gets a new heap object that the map then owns. A GrpID already in the map has
        // its previous object deleted by SetOwned.
        CGroupInfo* pGroup = new CGroupInfo;
        pGroup->m_nGrpID = ColumnInt32(stmt, 0);
        pGroup->m_strName = ColumnUtf8(stmt, 1);
        SetOwned(mapGroups, static_cast<UINT>(pGroup->m_nGrpID), pGroup);
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CHistoryDB::LoadGroups(const CUserID& owner, CGroupMap& mapGroups)
{
    CLockGuard guard(m_conn.Lock());
    CStmt stmt;
    int rc = m_conn.Prepare(stmt, "select GrpID, GrpName, Memo from tblGroups;");
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        CGroupInfo* pGroup = new CGroupInfo;
        pGroup->m_nGrpID = ColumnInt32(stmt, 0);
        // The name is read as UTF-16. SQLite converts it from whichever encoding it was stored in,
        // so names written by AddGroup and by RenameGroup both come back correctly.
        const void* pName = sqlite3_column_text16(stmt, 1);
        if (pName != nullptr) {
            pGroup->m_strName = static_cast<const wchar_t*>(pName);
        }
        CStringW strMemo = ColumnContent(stmt, 2);
        // Memo holds the member id list that SetGroupMembers and MigrateGroupConv write. It is
        // parsed with at most kListLimit entries.
        ParseIDListUpTo(owner.GetPart1(), ToAnsi(strMemo), pGroup->m_arrMembers, kListLimit);
        SetOwned(mapGroups, static_cast<UINT>(pGroup->m_nGrpID), pGroup);
    }
    stmt.Finalize();
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    // The last-time pass runs only when the map has groups and the older single tblGrpConv table
    // still exists. Groups already in the map from before this call are included in that pass.
    if (mapGroups.IsEmpty() || !m_conn.TableExists("tblGrpConv")) {
        return rc;
    }
    // The last times come from the older layout's single group table (empty in the current one).
    POSITION pos = mapGroups.GetStartPosition();
    while (pos != nullptr) {
        UINT nKey = 0;
        CGroupInfo* pGroup = nullptr;
        mapGroups.GetNextAssoc(pos, nKey, pGroup);
        CStmt last;
        rc = m_conn.Prepare(last,
                            SqlF("select SendTime from tblGrpConv where %s order by IndexID desc "
                                 "limit 1;",
                                 static_cast<const char*>(IntMatch("GrpID", pGroup->m_nGrpID))));
        if (rc != SQLITE_OK) {
            continue;
        }
        rc = last.Step();
        const unsigned char* p = rc == SQLITE_ROW ? sqlite3_column_text(last, 0) : nullptr;
        CPackedDateTime when;
        if (p != nullptr && when.Parse(reinterpret_cast<const char*>(p))) {
            pGroup->m_lastTime = when;
        }
        // As in LoadAliasesWithLastTime, the returned code is the last group's result.
        rc = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? SQLITE_OK : rc;
    }
    return rc;
}

int CHistoryDB::LoadMeetings(const CUserID& owner, BX_Array<CMeetRecord>& arrMeetings)
{
    CLockGuard guard(m_conn.Lock());
    arrMeetings.SetSize(0);
    CStmt stmt;
    int rc =
        m_conn.Prepare(stmt,
                       "Select IndexID, InitiatorID, MeetID, TimeStart, Attendees from tblMeets "
                       "order by TimeStart ASC, IndexID ASC;");
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        CMeetRecord meeting;
        meeting.m_nIndexID = sqlite3_column_int(stmt, 0);
        meeting.m_idInitiator = ColumnID(stmt, 1);
        meeting.m_nMeetID = ColumnInt32(stmt, 2);
        ColumnDateTime(stmt, 3, meeting.m_dtStart);
        ParseIDListUpTo(owner.GetPart1(), ColumnTextA(stmt, 4), meeting.m_arrAttendees, kListLimit);
        arrMeetings.Add(meeting);
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CHistoryDB::LoadMeetingsOld(BX_List<COldMeetInfo>& list)
{
    CLockGuard guard(m_conn.Lock());
    list.RemoveAll();
    // Select * with column-count checks tolerates an older tblMeets that has fewer columns. The
    // positions taken are 0 for index, 1 for key, 2 for time and 3 for text.
    return AppendRows(
        m_conn, "Select * from tblMeets;", list, [](sqlite3_stmt* pStmt, COldMeetInfo& info) {
            int nColumns = sqlite3_column_count(pStmt);
            info.m_nIndex = sqlite3_column_int(pStmt, 0);
            if (nColumns > 1) {
                info.m_strKey = ColumnUtf8(pStmt, 1);
            }
            const unsigned char* p = nColumns > 2 ? sqlite3_column_text(pStmt, 2) : nullptr;
            CPackedDateTime when;
            if (p != nullptr && when.Parse(reinterpret_cast<const char*>(p))) {
                info.m_time = when;
            }
            if (nColumns > 3) {
                info.m_strText = ColumnUtf8(pStmt, 3);
            }
        });
}

int CHistoryDB::LoadMeetConvOld(BX_List<COldMeetConvRecord>& list, int nMeetIndex)
{
    CLockGuard guard(m_conn.Lock());
    int nStep = SQLITE_OK;
    // The list is not cleared. Rows come in IndexID order, so the head is the earliest message,
    // which MigrateMeetings relies on. Each record is stamped with nMeetIndex.
    AppendRows(
        m_conn,
        SqlF("Select SenderID,SendTime,MsgContent,IndexID from tblMeetsConv where "
             "MeetIndex=%d order by IndexID;",
             nMeetIndex),
        list,
        [nMeetIndex](sqlite3_stmt* pStmt, COldMeetConvRecord& rec) {
            rec.m_idSender = ColumnID(pStmt, 0);
            ColumnDateTime(pStmt, 1, rec.m_dtSend);
            rec.m_strContent = ColumnContent(pStmt, 2);
            rec.m_nIndex = sqlite3_column_int(pStmt, 3);
            rec.m_nMeetIndex = nMeetIndex;
        },
        &nStep);
    return nStep;
}

// Loads in two passes. The first creates each department and records (DepID, ParentDepID) pairs.
// The second links children only after every row is in the map, so a child listed before its
// parent still gets attached.
int CHistoryDB::LoadDepartments(CDepMap& mapDeps, const CUserID& owner)
{
    CLockGuard guard(m_conn.Lock());
    CStmt stmt;
    int rc = m_conn.Prepare(
        stmt, "select DepID, ParentDepID, DepUsers, DepNodeIDs, DepName from tblDepInfo;");
    if (rc != SQLITE_OK) {
        return rc;
    }
    BX_Array<int> arrOrder;  // (DepID, ParentDepID) pairs in table order
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        CDepInfo* pDep = new CDepInfo;
        pDep->m_nDepID = sqlite3_column_int(stmt, 0);
        pDep->m_nParentDepID = sqlite3_column_int(stmt, 1);
        // A NULL DepUsers gives an empty user list. An empty DepNodeIDs string is likewise left
        // unparsed.
        if (sqlite3_column_type(stmt, 2) != SQLITE_NULL) {
            ParseIDListUpTo(owner.GetPart1(), ColumnTextA(stmt, 2), pDep->m_arrUsers,
                            kDepUserLimit);
        }
        const unsigned char* pNodes = sqlite3_column_text(stmt, 3);
        if (pNodes != nullptr && *pNodes != 0) {
            ParseDepNodeIDs(reinterpret_cast<const char*>(pNodes), pDep->m_arrNodeIDs);
        }
        pDep->m_strName = ColumnUtf8(stmt, 4);
        arrOrder.Add(pDep->m_nDepID);
        arrOrder.Add(pDep->m_nParentDepID);
        SetOwned(mapDeps, static_cast<UINT>(pDep->m_nDepID), pDep);
    }
    // Child departments: every non-zero DepID whose parent is the department, in table order.
    for (int i = 0; i + 1 < arrOrder.GetSize(); i += 2) {
        int nChild = arrOrder[i];
        CDepInfo** ppParent = mapDeps.PLookup(static_cast<UINT>(arrOrder[i + 1]));
        if (nChild != 0 && ppParent != nullptr && *ppParent != nullptr) {
            (*ppParent)->m_arrChildDeps.Add(nChild);
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CHistoryDB::LoadAll(const CUserID& owner, CPeerMap& mapPeers,
                        BX_Array<CMeetRecord>& arrMeetings, CGroupMap& mapGroups)
{
    // The loaders called here take the same lock again, so the lock has to allow re-entry from the
    // thread that already holds it. Their results are ignored, and 0 is always returned.
    CLockGuard guard(m_conn.Lock());
    LoadAliasesWithLastTime(mapPeers);
    LoadMeetings(owner, arrMeetings);
    LoadGroups(owner, mapGroups);
    return 0;
}

int CHistoryDB::LoadAllOld(const CUserID& owner, CPeerMap& mapPeers, BX_List<COldMeetInfo>& listOld,
                           CGroupMap& mapGroups)
{
    // Same as LoadAll, except that meetings are read in the older tblMeets form.
    CLockGuard guard(m_conn.Lock());
    LoadAliasesWithLastTime(mapPeers);
    LoadMeetingsOld(listOld);
    LoadGroups(owner, mapGroups);
    return 0;
}

// Reads one group's rows out of the older single tblGrpConv table. RecvID is not read. IndexID is
// kept so that MigrateGroupConv can delete each row once it has been copied.
int CHistoryDB::LoadGroupConvOld(int nGroup, BX_List<CConvMsgItem>& list, BYTE tag)
{
    CLockGuard guard(m_conn.Lock());
    int nStep = SQLITE_OK;
    AppendRows(
        m_conn,
        SqlF("select IndexID,SenderID,SendTime,MsgContent from tblGrpConv where %s;",
             static_cast<const char*>(IntMatch("GrpID", nGroup))),
        list,
        [tag](sqlite3_stmt* pStmt, CConvMsgItem& item) {
            item.m_nIndexID = sqlite3_column_int(pStmt, 0);
            item.m_idSender = ColumnID(pStmt, 1);
            ColumnDateTime(pStmt, 2, item.m_dtSend);
            item.m_strMsgContent = ColumnContent(pStmt, 3);
            item.m_byOrigin = tag;
        },
        &nStep);
    return nStep;
}

// ---- Migration of the older layout -------------------------------------------------------------

bool CHistoryDB::MigrateMeetings(BX_List<COldMeetInfo>& listOld, BX_Array<CMeetRecord>& arrMeetings)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return false;
    }
    // The old tblMeets is dropped before the new one is created. listOld must therefore be loaded
    // first, through LoadMeetingsOld or LoadAllOld, because its rows are gone after this line.
    if (m_conn.Exec("Drop table tblMeets;") != SQLITE_OK) {
        return false;
    }
    if (m_conn.Exec("Create Table tblMeets(IndexID INTEGER PRIMARY KEY,InitiatorID varchar[64] NOT "
                    "NULL,\t\tMeetID unsigned INTEGER,TimeStart time,TimeEnd time, Attendees "
                    "varchar[10240], Memo vchar[1024]);") != SQLITE_OK) {
        return false;
    }
    arrMeetings.SetSize(0);
    CUserIDArray initiators;  // those whose message table was made (or found)
    int n = 0;
    POSITION pos = listOld.GetHeadPosition();
    while (pos != nullptr) {
        const COldMeetInfo& old = listOld.GetNext(pos);
        // i counts every old meeting, including the skipped ones, so IndexIDs and default MeetIDs
        // can have gaps. The third entry, for example, gets IndexID 2 and MeetID 3.
        int i = n++;
        BX_List<COldMeetConvRecord> msgs;
        LoadMeetConvOld(msgs, old.m_nIndex);
        // A meeting with no messages is not carried into the new tblMeets.
        if (msgs.IsEmpty()) {
            continue;
        }
        CMeetRecord meeting;
        meeting.m_nIndexID = i;
        meeting.m_idInitiator = msgs.GetHead().m_idSender;
        meeting.m_nMeetID = i + 1;
        meeting.m_dtStart = msgs.GetHead().m_dtSend;
        // The first valid sender whose id text begins the old key becomes the initiator. The rest
        // of the key is read as the MeetID. For a key that is that id text followed by "42",
        // MeetID becomes 42; if no digits follow, wcstol gives 0.
        for (POSITION p = msgs.GetHeadPosition(); p != nullptr;) {
            const COldMeetConvRecord& msg = msgs.GetNext(p);
            if (!msg.m_idSender.IsValid()) {
                continue;
            }
            CStringW strId = msg.m_idSender.FormatW();
            if (std::wcsncmp(old.m_strKey, strId, static_cast<size_t>(strId.GetLength())) == 0) {
                meeting.m_idInitiator = msg.m_idSender;
                meeting.m_nMeetID = static_cast<int>(
                    std::wcstol(old.m_strKey.GetString() + strId.GetLength(), nullptr, 10));
                break;
            }
        }
        CStringA strTable;
        if (!MeetConvTable(meeting.m_idInitiator, strTable)) {
            continue;  // no initiator to file it under: its rows stay in the old table
        }
        // The table is created once per initiator. Its Create Table result is not checked.
        if (!initiators.Contains(meeting.m_idInitiator)) {
            initiators.Add(meeting.m_idInitiator);
            // A table that exists already takes the rows as well.
            m_conn.Exec(
                SqlF("Create Table %s(%s);", static_cast<const char*>(strTable), kMeetConvColumns));
        }
        // Each meeting's messages, its tblMeets row and their deletions are committed together.
        BeginTransaction();
        for (POSITION p = msgs.GetHeadPosition(); p != nullptr;) {
            const COldMeetConvRecord& msg = msgs.GetNext(p);
            if (msg.m_idSender.IsEmpty()) {
                continue;  // nothing to write it as: it stays in the old table
            }
            if (!meeting.m_arrAttendees.Contains(msg.m_idSender)) {
                meeting.m_arrAttendees.Add(msg.m_idSender);
            }
            if (InsertMeetMsg(meeting.m_idInitiator, meeting.m_nMeetID, msg.m_idSender, CUserID(),
                              msg.m_strContent, msg.m_dtSend) == SQLITE_OK) {
                // An old row is deleted only after it has been inserted into the new table.
                m_conn.Exec(SqlF("delete from tblMeetsConv where IndexID=%d;", msg.m_nIndex));
            }
        }
        InsertMeeting(meeting, FALSE);
        CommitTransaction();
        // The meeting is added to arrMeetings whether or not its inserts succeeded.
        arrMeetings.Add(meeting);
    }
    // Old rows left behind, such as those of meetings with no initiator table, survive under a
    // kept name instead of being dropped.
    DropOrKeep(m_conn, "tblMeetsConv", "tblMeetsConvUnplaced");
    return true;
}

bool CHistoryDB::MigrateGroupConv(CGroupMap& mapGroups)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return false;
    }
    // Every group that has old messages, whether or not tblGroups knows it.
    BX_Array<int> groups;
    // Starts from the groups already known in the map and then adds any GrpID found only in the
    // old table. Find prevents duplicates.
    POSITION pos = mapGroups.GetStartPosition();
    while (pos != nullptr) {
        UINT nKey = 0;
        CGroupInfo* pGroup = nullptr;
        mapGroups.GetNextAssoc(pos, nKey, pGroup);
        groups.Add(static_cast<int>(nKey));
    }
    {
        CStmt stmt;
        if (m_conn.Prepare(stmt, "select distinct GrpID from tblGrpConv;") == SQLITE_OK) {
            while (stmt.Step() == SQLITE_ROW) {
                int nGroup = ColumnInt32(stmt, 0);
                if (groups.Find(nGroup) < 0) {
                    groups.Add(nGroup);
                }
            }
        }
    }
    for (int g = 0; g < groups.GetSize(); ++g) {
        int nGroup = groups[g];
        BX_List<CConvMsgItem> msgs;
        LoadGroupConvOld(nGroup, msgs, 0);
        if (msgs.IsEmpty()) {
            continue;
        }
        CStringA strTable = SqlF("tblGrpConv%d", nGroup);
        // If Create Table fails because the table already exists, the rows are still moved into
        // it.
        if (m_conn.Exec(SqlF("Create Table %s(%s);", static_cast<const char*>(strTable),
                             kGroupConvColumns)) != SQLITE_OK &&
            !m_conn.TableExists(strTable)) {
            continue;  // no table for it: the rows stay in the old table
        }
        CGroupInfo** ppGroup = mapGroups.PLookup(static_cast<UINT>(nGroup));
        CGroupInfo* pGroup = ppGroup ? *ppGroup : nullptr;
        bool bNewMember = false;
        BeginTransaction();
        for (POSITION p = msgs.GetHeadPosition(); p != nullptr;) {
            const CConvMsgItem& msg = msgs.GetNext(p);
            CStringA strSender;
            msg.m_idSender.FormatToA(strSender);
            CStmt stmt;
            // RecvID is written as an empty string, because the old rows have no receiver.
            int rc = m_conn.Prepare(
                stmt, SqlF("Insert into %s(SenderID, RecvID, SendTime, MsgContent) "
                           "values('%s', '', '%s', ?);",
                           static_cast<const char*>(strTable), static_cast<const char*>(strSender),
                           static_cast<const char*>(TimeText(msg.m_dtSend))));
            if (rc == SQLITE_OK) {
                BindContent(stmt, 1, msg.m_strMsgContent);
                rc = stmt.Step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
            }
            if (rc == SQLITE_OK) {
                m_conn.Exec(SqlF("delete from tblGrpConv where IndexID=%d;", msg.m_nIndexID));
            }
            // Only groups present in the map learn members, and only when AddMember reports a new
            // one.
            if (pGroup != nullptr && msg.m_idSender.IsValid() &&
                pGroup->AddMember(msg.m_idSender)) {
                bNewMember = true;
            }
        }
        if (bNewMember) {
            // Written in Memo's own form, so the client and the next open read the members back.
            CStringA strMembers;
            AppendIDList(strMembers, pGroup->m_arrMembers);
            // The member list goes back into Memo inside the same transaction as the moved rows.
            WriteGroupMemo(m_conn, nGroup, CStringW(strMembers));
        }
        CommitTransaction();
    }
    // Any rows that could not be moved keep the old table alive under a kept name, and an empty
    // old table is dropped.
    DropOrKeep(m_conn, "tblGrpConv", "tblGrpConvUnplaced");
    return true;
}
