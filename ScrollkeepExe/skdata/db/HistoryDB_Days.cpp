// CHistoryDB: the day indexes tblP2PDate and tblGroupDate, and the stored-list helpers.
#include <cstdlib>
#include <cstring>

#include "HistoryDB.h"
#include "HistoryDBInternal.h"

using namespace HistoryDBDetail;

// ---- Stored lists ------------------------------------------------------------------------------

void ParseDepNodeIDs(const char* pszText, BX_Array<int>& arrOut)
{
    // Splits comma-separated text into ints and appends them to arrOut without clearing it first;
    // null text adds nothing. For "3,,5," the loop adds 3, 0 and 5, and the empty piece after the
    // last comma is dropped, so a trailing comma adds no extra 0.
    if (pszText == nullptr) {
        return;
    }
    const char* p = pszText;
    for (const char* pComma = std::strchr(p, ','); pComma != nullptr;
         pComma = std::strchr(p, ',')) {
        // atoi stops at the comma; an empty piece gives 0.
        arrOut.Add(std::atoi(p));
        p = pComma + 1;
    }
    // Only the piece after the last comma reaches here, or the whole text when it has no comma; an
    // empty piece is skipped.
    if (*p != 0) {
        arrOut.Add(std::atoi(p));
    }
}

bool ParseIDListUpTo(unsigned int uOwnerPart1, const CStringA& strText, CUserIDArray& ids,
                     int nLimit)
{
    // Fast path: the whole text parses within nLimit, so ids already holds the full result.
    if (ParseIDList(uOwnerPart1, strText, ids, nLimit)) {
        return true;
    }
    // Either the text holds no ID or it holds more than the limit. Find the longest run of
    // leading items that fits. A kind-0 ID in front of the work array keeps ParseIDList from
    // answering false for "no ID", so false means "over the limit" only; ParseIDList never
    // appends a kind-0 ID itself.
    BX_Array<int> arrEnds;  // the end of each item: a comma's position or the text's length
    // For "a,b,c" the commas sit at 1 and 3 and the length is 5, so arrEnds becomes [1,3,5], and
    // item n ends at arrEnds[n-1].
    for (int i = 0; i < strText.GetLength(); ++i) {
        if (strText[i] == ',') {
            arrEnds.Add(i);
        }
    }
    arrEnds.Add(strText.GetLength());
    CUserIDArray work;
    // fits(n) reports whether the first n items parse within the limit, leaving that parse in work
    // behind the marker. The limit is raised by one to make room for the marker. fits(0) is true
    // without parsing anything.
    auto fits = [&](int nItems) {
        work.Copy(ids);
        work.InsertAt(0, CUserID());
        if (nItems == 0) {
            return true;
        }
        return ParseIDList(uOwnerPart1, strText.Left(arrEnds[nItems - 1]), work, nLimit + 1);
    };
    int hi = arrEnds.GetSize();  // does not fit (the whole text), unless it holds no ID at all
    // If the whole text fits once the marker stands in, the text holds no ID, so ids is returned
    // as ParseIDList left it.
    if (fits(hi)) {
        return ids.GetSize() > 0;
    }
    int lo = 0;  // fits
    // Binary search with lo always fitting and hi never fitting, ending at hi == lo + 1. With 5
    // items of which only 3 fit: mid 2 fits (lo=2), mid 3 fits (lo=3), mid 4 fails (hi=4), so lo
    // ends at 3.
    while (hi - lo > 1) {
        int mid = lo + (hi - lo) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // fits(lo) runs again because the last call may have been a failing mid, which leaves the
    // wrong parse in work. When lo is 0, not even one item fits, and ids is left as it was.
    if (lo == 0 || !fits(lo)) {
        return ids.GetSize() > 0;
    }
    // work is sorted with the kind-0 marker first.
    int nStart = 0;
    if (work.GetSize() > 0 && work[0].IsEmpty()) {
        nStart = 1;
    }
    // ids is replaced by the IDs of the longest fitting prefix, with the marker dropped.
    ids.SetSize(0);
    for (int i = nStart; i < work.GetSize(); ++i) {
        ids.Add(work[i]);
    }
    return ids.GetSize() > 0;
}

void AppendIDList(CStringA& strOut, const CUserIDArray& ids)
{
    // Invalid IDs are skipped, and the rest are joined with commas and appended to whatever strOut
    // already holds. No comma goes between the old contents and the first new item, so callers
    // pass an empty string. An empty or all-invalid array leaves strOut unchanged.
    bool bFirst = true;
    CStringA strId;
    for (int i = 0; i < ids.GetSize(); ++i) {
        if (!ids[i].IsValid()) {
            continue;
        }
        ids[i].FormatToA(strId);
        if (!bFirst) {
            strOut += ',';
        }
        strOut += strId;
        bFirst = false;
    }
}

namespace {

CStringA JoinNumbers(const BX_Array<int>& numbers, bool bTrailingComma)
{
    // {4,9} gives "4,9", or "4,9," with bTrailingComma; an empty array gives "" either way.
    CStringA str;
    for (int i = 0; i < numbers.GetSize(); ++i) {
        str.AppendFormat(i == 0 ? "%d" : ",%d", numbers[i]);
    }
    if (bTrailingComma && !str.IsEmpty()) {
        str += ',';
    }
    return str;
}

// The calendar day of a stored SendTime, read as the day indexes always read it; false for a text
// that does not give a valid date.
bool DayOfSendTime(const unsigned char* pText, BX_DateEx& day)
{
    if (pText == nullptr) {
        return false;
    }
    CPackedDateTime when;
    if (!when.Parse(reinterpret_cast<const char*>(pText))) {
        return false;
    }
    int y = 0, m = 0, d = 0;
    when.GetDate(y, m, d);
    // The date counts only if both the packed-date check and SetDate accept y/m/d.
    return IsValidPackedDate(y, m, d) && day.SetDate(y, m, d);
}

BX_DateTimeEx& LastTimeOfDay(CHistoryConnection& db, BX_DateTimeEx& out, BX_DateEx day,
                             const char* pszTable)
{
    // out starts as the given day at time 0, which is what the caller gets back when there is no
    // table name, the query fails, or no valid time is found.
    out.Clear();
    out.Date() = day;
    out.m_Time = 0;
    CStmt stmt;
    if (pszTable == nullptr ||
        db.Prepare(stmt, SqlF("select max(SendTime) from %s where %s;", pszTable,
                              static_cast<const char*>(DayRange(day)))) != SQLITE_OK ||
        stmt.Step() != SQLITE_ROW) {
        return out;
    }
    const unsigned char* p = sqlite3_column_text(stmt, 0);
    BX_DateTimeEx when;
    // max() over a day with no rows yields NULL, so p is null and the time stays 0; a parsed time
    // is used only if it is a valid time of day.
    if (p != nullptr && when.Parse(reinterpret_cast<const char*>(p)) &&
        BX_TimeEx::IsValidTime(when.m_Time.m_nTime)) {
        out.m_Time = when.m_Time;
    }
    return out;
}

}  // namespace

// ---- Single rows -------------------------------------------------------------------------------

int CHistoryDB::InsertP2PDate(BX_DateEx day, const CUserIDArray& ids)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strList;
    AppendIDList(strList, ids);
    // An array whose IDs are all invalid writes no row and still reports success.
    if (strList.IsEmpty()) {
        return SQLITE_OK;
    }
    return m_conn.Exec(SqlF("Insert into tblP2PDate(P2PDate, ListUserIDs) values(%u, '%s');",
                            static_cast<unsigned>(day.m_nDays), static_cast<const char*>(strList)));
}

int CHistoryDB::UpdateP2PDate(BX_DateEx day, const CUserIDArray& ids)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strList;
    AppendIDList(strList, ids);
    // With no valid ID left, the day's row is deleted rather than stored with an empty list.
    if (strList.IsEmpty()) {
        return m_conn.Exec(
            SqlF("delete from tblP2PDate where P2PDate = %u;", static_cast<unsigned>(day.m_nDays)));
    }
    return m_conn.Exec(SqlF("Update tblP2PDate set  ListUserIDs = '%s' where P2PDate = %u;",
                            static_cast<const char*>(strList), static_cast<unsigned>(day.m_nDays)));
}

int CHistoryDB::InsertGroupDate(BX_DateEx day, const BX_Array<int>& groups)
{
    CLockGuard guard(m_conn.Lock());
    // An empty group list writes no row and reports success.
    if (groups.GetSize() == 0) {
        return SQLITE_OK;
    }
    return m_conn.Exec(SqlF("insert into tblGroupDate(GroupDate, ListGroupIDs) values(%d,'%s');",
                            day.m_nDays, static_cast<const char*>(JoinNumbers(groups, false))));
}

int CHistoryDB::UpdateGroupDate(BX_DateEx day, const BX_Array<int>& groups)
{
    CLockGuard guard(m_conn.Lock());
    // An empty group list deletes the day's row.
    if (groups.GetSize() == 0) {
        return m_conn.Exec(SqlF("delete from tblGroupDate where GroupDate = %u;",
                                static_cast<unsigned>(day.m_nDays)));
    }
    return m_conn.Exec(SqlF("Update tblGroupDate set  ListGroupIDs = '%s' where GroupDate = %u;",
                            static_cast<const char*>(JoinNumbers(groups, false)),
                            static_cast<unsigned>(day.m_nDays)));
}

int CHistoryDB::ClearP2PDates()
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.Exec("delete from tblP2PDate;");
}

int CHistoryDB::ClearGroupDates()
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.Exec("delete from tblGroupDate;");
}

// ---- Loads and rebuilds ------------------------------------------------------------------------

int CHistoryDB::LoadP2PDates(const CUserID& owner, CP2PDayMap& mapDays)
{
    // Each row is added to mapDays keyed by day number. The map is not emptied first, and each
    // array is allocated here and owned by the map.
    CLockGuard guard(m_conn.Lock());
    CStmt stmt;
    int rc = m_conn.Prepare(stmt, "select P2PDate,ListUserIDs from tblP2PDate;");
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        int nDay = sqlite3_column_int(stmt, 0);
        if (!BX_DateEx::IsValidDays(nDay)) {
            continue;
        }
        CUserIDArray* pIds = new CUserIDArray;
        // The list is cut to its leading kListLimit IDs. Rows with an invalid day number or with
        // no ID left after parsing are dropped.
        ParseIDListUpTo(owner.GetPart1(), ColumnTextA(stmt, 1), *pIds, kListLimit);
        if (pIds->GetSize() == 0) {
            delete pIds;
            continue;
        }
        CUserIDArray*& pSlot = mapDays[static_cast<UINT>(nDay)];
        delete pSlot;  // a day present twice keeps the later row
        pSlot = pIds;
    }
    // SQLITE_DONE becomes SQLITE_OK. Any other step error is returned, and the rows loaded so far
    // stay in mapDays.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CHistoryDB::RebuildP2PDates(CP2PDayMap& mapDays, CPeerMap& mapPeers)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return kNotOpen;
    }
    // The map is rebuilt from scratch by scanning the SendTime of every peer whose m_bHaveP2P is 1
    // and whose table name resolves.
    FreeDayMap(mapDays);
    POSITION pos = mapPeers.GetStartPosition();
    while (pos != nullptr) {
        CUserID peer;
        CAliasInfo info;
        mapPeers.GetNextAssoc(pos, peer, info);
        CStringA strTable;
        if (info.m_bHaveP2P != 1 || !PeerTable(peer, strTable)) {
            continue;
        }
        CStmt stmt;
        if (m_conn.Prepare(stmt, SqlF("select SendTime from %s",
                                      static_cast<const char*>(strTable))) != SQLITE_OK) {
            continue;  // no table: nothing to index
        }
        int nLastDay = -1;
        // nLastDay skips consecutive rows that fall on the same day, so Contains runs once per run
        // of same-day rows. A day that comes back later still passes through Contains, which keeps
        // each peer once per day.
        while (stmt.Step() == SQLITE_ROW) {
            BX_DateEx day;
            if (!DayOfSendTime(sqlite3_column_text(stmt, 0), day) || day.m_nDays == nLastDay) {
                continue;
            }
            nLastDay = day.m_nDays;
            CUserIDArray*& pIds = mapDays[static_cast<UINT>(day.m_nDays)];
            if (pIds == nullptr) {
                pIds = new CUserIDArray;
            }
            if (!pIds->Contains(peer)) {
                pIds->Add(peer);
            }
        }
    }
    // The old rows go in the same transaction, so that no day is listed twice.
    int rc = BeginTransaction();
    if (rc == SQLITE_OK) {
        rc = m_conn.Exec("delete from tblP2PDate;");
    }
    CStringA strList;
    pos = mapDays.GetStartPosition();
    // The loop stops at the first failed statement; the rollback then restores the old rows, while
    // mapDays keeps its rebuilt contents either way.
    while (rc == SQLITE_OK && pos != nullptr) {
        UINT nDay = 0;
        CUserIDArray* pIds = nullptr;
        mapDays.GetNextAssoc(pos, nDay, pIds);
        strList.Empty();
        AppendIDList(strList, *pIds);
        // Rebuilt lists end with a comma, unlike the rows written by InsertP2PDate and
        // UpdateP2PDate.
        rc = m_conn.Exec(SqlF("Insert into tblP2PDate(P2PDate, ListUserIDs) values(%u, '%s,');",
                              nDay, static_cast<const char*>(strList)));
    }
    if (rc != SQLITE_OK) {
        RollbackTransaction();
        return rc;
    }
    // The commit's own result code is returned.
    return CommitTransaction();
}

bool CHistoryDB::RebuildGroupDates(CGroupMap& mapGroups, CGroupDayMap& mapDays, BOOL bRebuild)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return false;
    }
    // With bRebuild false, the table is only read into mapDays: no message table is scanned and
    // nothing is written. The map is not freed first, and the result is true only if every row was
    // stepped through.
    if (!bRebuild) {
        CStmt stmt;
        int rc = m_conn.Prepare(stmt, "select GroupDate,ListGroupIDs from tblGroupDate;");
        if (rc != SQLITE_OK) {
            return false;
        }
        while ((rc = stmt.Step()) == SQLITE_ROW) {
            int nDay = sqlite3_column_int(stmt, 0);
            const unsigned char* pList = sqlite3_column_text(stmt, 1);
            // Rows with a null or empty list or an invalid day number are skipped.
            if (pList == nullptr || *pList == 0 || !BX_DateEx::IsValidDays(nDay)) {
                continue;
            }
            BX_Array<int>* pGroups = new BX_Array<int>;
            ParseDepNodeIDs(reinterpret_cast<const char*>(pList), *pGroups);
            BX_Array<int>*& pSlot = mapDays[BX_DateEx(nDay)];
            delete pSlot;  // the later row of a day wins
            pSlot = pGroups;
        }
        return rc == SQLITE_DONE;
    }

    // In the rebuild path, each group's tblGrpConv table is scanned, keyed by its map key; a group
    // without that table is skipped through the failed prepare.
    FreeGroupDayMap(mapDays);
    POSITION pos = mapGroups.GetStartPosition();
    while (pos != nullptr) {
        UINT nKey = 0;
        CGroupInfo* pGroup = nullptr;
        mapGroups.GetNextAssoc(pos, nKey, pGroup);
        int nGroup = static_cast<int>(nKey);
        CStmt stmt;
        if (m_conn.Prepare(stmt, SqlF("select SendTime from tblGrpConv%d;", nGroup)) != SQLITE_OK) {
            continue;
        }
        int nLastDay = -1;
        // As in RebuildP2PDates, nLastDay saves the Find for runs of same-day rows, and Find keeps
        // each group once per day.
        while (stmt.Step() == SQLITE_ROW) {
            BX_DateEx day;
            if (!DayOfSendTime(sqlite3_column_text(stmt, 0), day) || day.m_nDays == nLastDay) {
                continue;
            }
            nLastDay = day.m_nDays;
            BX_Array<int>*& pGroups = mapDays[day];
            if (pGroups == nullptr) {
                pGroups = new BX_Array<int>;
            }
            if (pGroups->Find(nGroup) < 0) {
                pGroups->Add(nGroup);
            }
        }
    }
    int rc = BeginTransaction();
    if (rc == SQLITE_OK) {
        rc = m_conn.Exec("delete from tblGroupDate;");
    }
    pos = mapDays.GetStartPosition();
    while (rc == SQLITE_OK && pos != nullptr) {
        BX_DateEx day;
        BX_Array<int>* pGroups = nullptr;
        mapDays.GetNextAssoc(pos, day, pGroups);
        // Group lists are written with a trailing comma, which ParseDepNodeIDs ignores when the
        // row is read back.
        rc = m_conn.Exec(SqlF("Insert into tblGroupDate(GroupDate,ListGroupIDs) values(%u, '%s');",
                              static_cast<unsigned>(day.m_nDays),
                              static_cast<const char*>(JoinNumbers(*pGroups, true))));
    }
    if (rc != SQLITE_OK) {
        RollbackTransaction();
        return false;
    }
    // Any failed write or a failed commit gives false.
    return CommitTransaction() == SQLITE_OK;
}

BX_DateTimeEx& CHistoryDB::GetLastP2PTimeOfDay(BX_DateTimeEx& out, BX_DateEx day,
                                               const CUserID& peer)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    // A peer whose table name does not resolve passes null, which yields the day at time 0.
    return LastTimeOfDay(m_conn, out, day,
                         PeerTable(peer, strTable) ? strTable.GetString() : nullptr);
}

BX_DateTimeEx& CHistoryDB::GetLastGroupTimeOfDay(BX_DateTimeEx& out, BX_DateEx day, int nGroup)
{
    CLockGuard guard(m_conn.Lock());
    // The table name is always built from the group number; if that table is missing, the prepare
    // fails and the day comes back at time 0.
    CStringA strTable = SqlF("tblGrpConv%d", nGroup);
    return LastTimeOfDay(m_conn, out, day, strTable);
}
