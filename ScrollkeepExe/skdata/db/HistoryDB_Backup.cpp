// CHistoryDB: the statements that only the merge of a restored backup needs. The backup side of a
// merge is an untrusted file: every reader here reports a failed step instead of handing back a
// silently shortened result, so that the merge can leave a table alone rather than rewrite it from
// half a load.
#include <cstring>
#include <string>
#include <vector>

#include "HistoryDB.h"
#include "HistoryDBInternal.h"

using namespace HistoryDBDetail;

int CHistoryDB::CheckIntegrity()
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return kNotOpen;
    }
    CStmt stmt;
    int rc = m_conn.Prepare(stmt, "PRAGMA quick_check;");
    if (rc != SQLITE_OK) {
        return rc;
    }
    // A sound file answers one row "ok"; a damaged one lists what is wrong.
    rc = stmt.Step();
    if (rc != SQLITE_ROW) {
        return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
    }
    const unsigned char* pText = sqlite3_column_text(stmt, 0);
    if (pText == nullptr || std::strcmp(reinterpret_cast<const char*>(pText), "ok") != 0) {
        return SQLITE_CORRUPT;
    }
    rc = stmt.Step();
    return rc == SQLITE_DONE ? SQLITE_OK : (rc == SQLITE_ROW ? SQLITE_CORRUPT : rc);
}

int CHistoryDB::LoadP2PMergeItems(const CUserID& peer, BX_Array<CP2PMsgItem>& items, BYTE tag)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return kBadName;
    }
    CStmt stmt;
    int rc = m_conn.Prepare(stmt, SqlF("select %s from %s order by IndexID;", kP2PRowColumns,
                                       static_cast<const char*>(strTable)));
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        CP2PMsgItem item;
        ReadP2PRow(stmt, item);
        item.m_byOrigin = tag;
        items.Add(item);
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

namespace {

// The rows of a table as bytes, IndexID order: one string per row holding each cell as its type,
// its length and its bytes, so that no two rows that differ come out alike.
int LoadRowBytes(CHistoryConnection& conn, const char* pszTable, const char* pszColumns,
                 int nColumns, std::vector<std::string>& rows)
{
    CStmt stmt;
    int rc = conn.Prepare(stmt, SqlF("select %s from %s order by IndexID;", pszColumns, pszTable));
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < nColumns; ++i) {
            const int nType = sqlite3_column_type(stmt, i);
            const void* p =
                nType == SQLITE_BLOB ? sqlite3_column_blob(stmt, i) : sqlite3_column_text(stmt, i);
            const int nBytes = p != nullptr ? sqlite3_column_bytes(stmt, i) : 0;
            row.push_back(static_cast<char>(nType));
            row.append(reinterpret_cast<const char*>(&nBytes), sizeof(nBytes));
            if (nBytes > 0) {
                row.append(static_cast<const char*>(p), static_cast<size_t>(nBytes));
            }
        }
        rows.push_back(std::move(row));
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

int CHistoryDB::LoadP2PRowBytes(const CUserID& peer, std::vector<std::string>& rows)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return kBadName;
    }
    return LoadRowBytes(m_conn, strTable, "SenderID, SendTime, MsgType, MsgContent", 4, rows);
}

int CHistoryDB::LoadGroupRowBytes(int nGroup, std::vector<std::string>& rows)
{
    CLockGuard guard(m_conn.Lock());
    return LoadRowBytes(m_conn, SqlF("tblGrpConv%d", nGroup),
                        "SenderID, RecvID, SendTime, MsgContent", 4, rows);
}

int CHistoryDB::LoadMeetConvAll(const CUserID& initiator, BX_List<CConvMsgRecord>& list,
                                BX_Array<int>& arrMeetIDs)
{
    CLockGuard guard(m_conn.Lock());
    list.RemoveAll();
    arrMeetIDs.SetSize(0);
    CStringA strTable;
    if (!MeetConvTable(initiator, strTable)) {
        return kBadName;
    }
    CStmt stmt;
    int rc =
        m_conn.Prepare(stmt, SqlF("select %s, MeetID from %s order by SendTime ASC, IndexID ASC;",
                                  kConvRowColumns, static_cast<const char*>(strTable)));
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        POSITION pos = list.AddTail(CConvMsgRecord());
        ReadConvRow(stmt, list.GetAt(pos));
        arrMeetIDs.Add(ColumnInt32(stmt, 5));
    }
    return rc;
}

int CHistoryDB::CountP2PMsgs(const CUserID& peer, int& nCount)
{
    CLockGuard guard(m_conn.Lock());
    nCount = 0;
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return kBadName;
    }
    long long llCount = 0;
    bool bRow = false;
    int rc = m_conn.QueryInt(SqlF("select count(*) from %s;", static_cast<const char*>(strTable)),
                             llCount, bRow);
    if (rc == SQLITE_OK) {
        nCount = static_cast<int>(llCount);
    }
    return rc;
}

int CHistoryDB::GetGroupMsgCount(int nGroup, int& nCount)
{
    CLockGuard guard(m_conn.Lock());
    nCount = 0;
    long long llCount = 0;
    bool bRow = false;
    int rc = m_conn.QueryInt(SqlF("select count(*) from tblGrpConv%d;", nGroup), llCount, bRow);
    if (rc == SQLITE_OK) {
        nCount = static_cast<int>(llCount);
    }
    return rc;
}

int CHistoryDB::GetSmsCount(int& nCount)
{
    CLockGuard guard(m_conn.Lock());
    nCount = 0;
    long long llCount = 0;
    bool bRow = false;
    int rc = m_conn.QueryInt("select count(*) from tblSMSInfo;", llCount, bRow);
    if (rc == SQLITE_OK) {
        nCount = static_cast<int>(llCount);
    }
    return rc;
}

int CHistoryDB::EnsureMeetConvTable(const CUserID& initiator)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!MeetConvTable(initiator, strTable)) {
        return kBadName;
    }
    return m_conn.Exec(SqlF("Create Table IF Not Exists %s(%s);",
                            static_cast<const char*>(strTable), kMeetConvColumns));
}
