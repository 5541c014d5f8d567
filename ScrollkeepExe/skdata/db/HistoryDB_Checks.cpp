// CHistoryDB: the post-condition reads with which the data manager's deletes make sure that what
// they asked for is done before they change their caches.
#include "HistoryDB.h"
#include "HistoryDBInternal.h"

using namespace HistoryDBDetail;

namespace {

// The count of a "select count(*)"; false when it cannot be read.
bool ReadCount(CHistoryConnection& db, const char* pszSql, long long& llCount)
{
    bool bRow = false;
    return db.QueryInt(pszSql, llCount, bRow) == SQLITE_OK && bRow;
}

// Whether a table of that name exists (names compared without case, as SQLite does); false in
// bKnown when that cannot be read.
bool HasTable(CHistoryConnection& db, const char* pszTable, bool& bKnown)
{
    long long llCount = 0;
    bKnown = ReadCount(db,
                       SqlF("select count(*) from sqlite_master where type='table' and name='%s' "
                            "COLLATE NOCASE;",
                            pszTable),
                       llCount);
    return bKnown && llCount > 0;
}

}  // namespace

bool CHistoryDB::IsPeerHistoryGone(const CUserID& peer)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return true;
    }
    if (m_conn.Handle() == nullptr) {
        return false;
    }
    // A failed read must not pass for "no table".
    bool bKnown = false;
    return !HasTable(m_conn, strTable, bKnown) && bKnown;
}

bool CHistoryDB::IsMeetingGone(const CUserID& initiator, int nMeetID)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strId, strTable;
    if (!TableIdText(initiator, strId) || !MeetConvTable(initiator, strTable) ||
        m_conn.Handle() == nullptr) {
        return false;
    }
    const CStringA strMatch = IntMatch("MeetID", nMeetID);
    long long llRows = 0;
    if (!ReadCount(m_conn,
                   SqlF("select count(*) from tblMeets where InitiatorID = '%s' and %s;",
                        static_cast<const char*>(strId), static_cast<const char*>(strMatch)),
                   llRows) ||
        llRows != 0) {
        return false;
    }
    bool bKnown = false;
    if (!HasTable(m_conn, strTable, bKnown)) {
        return bKnown;
    }
    long long llMessages = 0;
    return ReadCount(m_conn,
                     SqlF("select count(*) from %s where %s;", static_cast<const char*>(strTable),
                          static_cast<const char*>(strMatch)),
                     llMessages) &&
           llMessages == 0;
}

bool CHistoryDB::IsGroupGone(int nGroup)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return false;
    }
    long long llRows = 0;
    if (!ReadCount(m_conn,
                   SqlF("select count(*) from tblGroups where %s;",
                        static_cast<const char*>(IntMatch("GrpID", nGroup))),
                   llRows) ||
        llRows != 0) {
        return false;
    }
    bool bKnown = false;
    return !HasTable(m_conn, SqlF("tblGrpConv%d", nGroup), bKnown) && bKnown;
}
