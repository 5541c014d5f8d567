// Helpers shared by the CHistoryDB source units: statement ownership, SQL text building and the
// column forms of the history database. Not for use outside the database class.
#pragma once

#include <sqlite3.h>

#include "HistoryDB.h"

namespace HistoryDBDetail {

// "corrupt" or "not a database", with any extended code.
inline bool IsDamageCode(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The connections of an owner's history are watched: every statement result of the store passes
// through CStmt or CHistoryConnection::Exec, and a damage code on a watched connection marks that
// history damaged (CHistoryDB::MarkDamaged). Connections opened for other files (a backup being
// merged, a copy being checked, a file being salvaged) are not watched.
void WatchConnection(sqlite3* pDB, CHistoryDB* pStore);
void UnwatchConnection(sqlite3* pDB);
void NoteDamage(sqlite3* pDB);
inline int Checked(sqlite3* pDB, int rc)
{
    if (IsDamageCode(rc)) {
        NoteDamage(pDB);
    }
    return rc;
}

// The checks an open makes before it uses a history file (HistoryDB_Checks.cpp).
// A name the store reads as one of the history's tables: the fixed tables, "tbl<ID>",
// "tblMConv<ID>", "tblGrpConv<n>" with the ID text or number exactly as the store writes it
// (letters compared without case, as SQLite compares names).
bool IsHistoryTableName(const char* pszName);
// Whether the schema holds an object that is not a table under a history table's name (a view
// in a table's place answers the store's statements with whatever it computes). The code of the
// read; bFound is false when it failed.
int FindNonTableHistoryObject(sqlite3* pDB, bool& bFound);
// What SQLite would do at the next read with the rollback journal beside strDbPath ("-journal"),
// by its header: nothing (kNoJournal), play it back into the file (kJournalPlayable), or a
// journal to refuse (kJournalRefused): a header SQLite refuses, or a size before the crashed
// transaction that grows the file by more pages than the journal holds or beyond ullMaxBytes.
// Reads only; call it before any connection reads the file.
enum EJournal { kNoJournal, kJournalPlayable, kJournalRefused };
EJournal CheckJournal(const CStringW& strDbPath, unsigned long long ullMaxBytes);
// Whether SQLite takes the journal beside strDbPath for one a crash left (hot) and would play it
// back at the next read: asked of a read-only connection, which writes nothing.
bool IsJournalHot(const CStringW& strDbPath);

// Owns one prepared statement; finalized on every way out.
class CStmt {
public:
    CStmt() : m_pStmt(nullptr) {}
    ~CStmt() { Finalize(); }
    CStmt(const CStmt&) = delete;
    CStmt& operator=(const CStmt&) = delete;

    int Prepare(sqlite3* pDB, const char* pszSql)
    {
        Finalize();
        if (pDB == nullptr) {
            return SQLITE_MISUSE;
        }
        return Checked(pDB, sqlite3_prepare_v2(pDB, pszSql, -1, &m_pStmt, nullptr));
    }
    int Step()
    {
        if (m_pStmt == nullptr) {
            return SQLITE_MISUSE;
        }
        const int rc = sqlite3_step(m_pStmt);
        if (IsDamageCode(rc)) {
            NoteDamage(sqlite3_db_handle(m_pStmt));
        }
        return rc;
    }
    int Finalize()
    {
        int rc = SQLITE_OK;
        if (m_pStmt != nullptr) {
            rc = sqlite3_finalize(m_pStmt);
            m_pStmt = nullptr;
        }
        return rc;
    }
    sqlite3_stmt* Get() const { return m_pStmt; }
    operator sqlite3_stmt*() const { return m_pStmt; }

private:
    sqlite3_stmt* m_pStmt;
};

// Owns a connection that lives only inside one function (copies, probes); closed on every way out.
class CConnection {
public:
    CConnection() : m_pDB(nullptr) {}
    ~CConnection() { Close(); }
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    int Open(const char* pszUtf8Path, int nFlags)
    {
        Close();
        int rc = sqlite3_open_v2(pszUtf8Path, &m_pDB, nFlags, nullptr);
        if (rc != SQLITE_OK) {
            Close();
        }
        return rc;
    }
    void Close()
    {
        if (m_pDB != nullptr) {
            sqlite3_close_v2(m_pDB);
            m_pDB = nullptr;
        }
    }
    // Hands the connection over to a longer-lived owner.
    sqlite3* Detach()
    {
        sqlite3* p = m_pDB;
        m_pDB = nullptr;
        return p;
    }
    sqlite3* Get() const { return m_pDB; }
    operator sqlite3*() const { return m_pDB; }

private:
    sqlite3* m_pDB;
};

// Holds the lock of the main connection for the duration of one method: the base library's
// guard, the one lock guard of the code base.
typedef BX_CriticalSectionLock CLockGuard;

// printf-style SQL text. Only ID texts, numbers and fixed time texts go through it.
CStringA SqlF(const char* pszFormat, ...);

// "Col=5", or "(Col=-5 or Col=4294967291)" for a negative value: MeetID and GrpID have been
// written both with %d and with %u, and a read or delete must find the row either way.
CStringA IntMatch(const char* pszColumn, int nValue);

// The ID text for a table name; false for an ID of kind 0.
bool TableIdText(const CUserID& id, CStringA& strOut);
// "tbl<id>", "tblMConv<id>"; false for an ID of kind 0.
bool PeerTable(const CUserID& peer, CStringA& strOut);
bool MeetConvTable(const CUserID& initiator, CStringA& strOut);

// "SendTime between 'Y-M-D 00:00:00' and 'Y-M-D 23:59:59'" for one day.
CStringA DayRange(BX_DateEx day);
// "%04u-%02u-%02u %02u:%02u:%02u" of a date-time (whole seconds).
CStringA TimeText(const BX_DateTimeEx& time);
CStringA TimeText(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond);
// The same text into a caller's buffer, zero-terminated, without allocating; answers its size.
const int kTimeTextBufferSize = 72;
int TimeTextTo(char (&buf)[kTimeTextBufferSize], int nYear, int nMonth, int nDay, int nHour,
               int nMinute, int nSecond);

// The columns of the message tables, as the client creates them.
extern const char kMeetConvColumns[];
extern const char kGroupConvColumns[];

// Column readers.
CUserID ColumnID(sqlite3_stmt* pStmt, int iCol);  // NULL or unparsable: the empty ID
void ColumnDateTime(sqlite3_stmt* pStmt, int iCol, BX_DateTimeEx& out);  // unparsable: empty
CStringW ColumnContent(sqlite3_stmt* pStmt, int iCol);  // UTF-16LE up to the first zero unit
CStringW ColumnUtf8(sqlite3_stmt* pStmt, int iCol);     // UTF-8 text (or blob) up to a zero byte
CStringA ColumnTextA(sqlite3_stmt* pStmt, int iCol);    // the bytes as they are, "" for NULL
// An integer column read through 64 bits and cut to 32, so that -5 and 4294967291 agree.
int ColumnInt32(sqlite3_stmt* pStmt, int iCol);

// Binds a message text as a blob of 2 x length + 2 bytes (its zero unit included). bCopy false:
// the text is not copied and must stay unchanged until the statement is reset.
int BindContent(sqlite3_stmt* pStmt, int iParam, const wchar_t* pszContent, bool bCopy = true);
// Binds a wide text with sqlite3_bind_text16 as 2 x length + 2 bytes (the client's form).
int BindText16Z(sqlite3_stmt* pStmt, int iParam, const CStringW& str);

// The text search's match on one row: the pattern as a sequence of UTF-16 units.
bool ContentMatches(const CStringW& strContent, const wchar_t* pszPattern);

// SQLite takes UTF-8 file names; the platform's converter keeps characters beyond U+FFFF whole.
CStringA PathToUtf8(const wchar_t* pszPath);
// A file (not a folder) of that name exists.
bool FileExists(const CStringW& strPath);

// ANSI code page conversions.
CStringA ToAnsi(const CStringW& str);
CStringW FromAnsi(const char* psz);

// Frees the arrays of a day map and empties it.
void FreeDayMap(CP2PDayMap& map);
void FreeGroupDayMap(CGroupDayMap& map);

}  // namespace HistoryDBDetail

namespace HistoryDBDetail {

// The common row forms of the message loads, each with the column list its statements select
// (in the reader's order): a statement names the list, never the columns one by one.
extern const char kP2PHeadColumns[];  // the person-table columns ReadP2PHead reads
extern const char kP2PRowColumns[];   // ... and ReadP2PRow, the same with MsgContent
void ReadP2PRow(sqlite3_stmt* pStmt, CP2PMsgRecord& rec);
extern const char kConvRowColumns[];  // the meeting- and group-message columns ReadConvRow reads
void ReadConvRow(sqlite3_stmt* pStmt, CConvMsgRecord& rec);
// The columns the text search reads (CHistoryDB::SearchRows); a meeting search adds MeetID.
extern const char kSearchRowColumns[];
// Writes a group's Memo as UTF-16LE bytes without the zero unit; the step's code (101 written).
int WriteGroupMemo(CHistoryConnection& db, int nGroup, const CStringW& strMemo);
// The first call of a paged load: the rows of the table that meet the condition (-1 when they
// cannot be counted) and their greatest IndexID (0 when it cannot be had). Lock held by the caller.
void CountPageRows(CHistoryConnection& db, const char* pszTable, const char* pszWhere, int& nCount,
                   int& nMaxIndexID);

}  // namespace HistoryDBDetail

namespace HistoryDBDetail {

// Runs a select of message rows on the main connection (lock held by the caller) and appends a
// record read by `read` for each row. *pStepCode receives the last step's code (or the failed
// prepare's).
template <class T, class READ>
int AppendRows(CHistoryConnection& db, const char* pszSql, BX_List<T>& list, READ read,
               int* pStepCode = nullptr)
{
    CStmt stmt;
    int rc = db.Prepare(stmt, pszSql);
    if (rc != SQLITE_OK) {
        if (pStepCode) {
            *pStepCode = rc;
        }
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        POSITION pos = list.AddTail(T());
        read(stmt, list.GetAt(pos));
    }
    if (pStepCode) {
        *pStepCode = rc;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace HistoryDBDetail
