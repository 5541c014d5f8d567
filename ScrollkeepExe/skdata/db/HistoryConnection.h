// CHistoryConnection: the main connection of a history database with everything that belongs to
// it - the SQLite handle, the lock that guards it for the duration of one store method, the
// transaction levels (nested write transactions as savepoints, the read transaction of a run of
// reads) and the one statement kept for reuse. CHistoryDB owns one; its source units and their
// helpers run every statement of the main connection through it, with its lock held.
#pragma once

#include "BX_CriticalSection.h"
#include "WinKit/Strings.h"

struct sqlite3;
struct sqlite3_stmt;

namespace HistoryDBDetail {
class CStmt;
}

class CHistoryConnection {
public:
    CHistoryConnection();
    ~CHistoryConnection();
    CHistoryConnection(const CHistoryConnection&) = delete;
    CHistoryConnection& operator=(const CHistoryConnection&) = delete;

    // The lock of the connection and its state; held by every caller of the methods below.
    BX_CriticalSection& Lock() const { return m_lock; }
    // The handle; null while closed.
    sqlite3* Handle() const { return m_pDB; }
    bool IsOpen() const { return m_pDB != nullptr; }
    // Takes over an opened handle (the connection must be closed).
    void Attach(sqlite3* pDB);
    // Finalizes the kept statement and closes the handle (an open transaction is rolled back);
    // the transaction levels start again from nothing.
    void Close();

    // ---- Transactions (see CHistoryDB) --------------------------------------------------------
    int BeginTransaction();
    int CommitTransaction();
    int RollbackTransaction();
    int GetTransactionDepth() const { return m_nTxDepth; }
    int BeginRead();
    void EndRead();

    // ---- Statements ---------------------------------------------------------------------------
    // Runs one statement without rows. Refuses to run inside a transaction that SQLite has
    // already rolled back. kNotOpen while closed.
    int Exec(const char* pszSql);
    // Prepares with the same transaction check.
    int Prepare(HistoryDBDetail::CStmt& stmt, const char* pszSql);
    // A statement that is kept while the same SQL text comes again (the rows of one table in a
    // run, as the legacy import writes them): prepared once. The connection owns it; the caller
    // resets it and clears its bindings after its step, so it comes back ready. Null, with rc
    // set, when it cannot be prepared.
    sqlite3_stmt* Reusable(const char* pszSql, int& rc);
    // True when a table (or view) of that name exists (names compared without case).
    bool TableExists(const char* pszTable);
    // Runs a "select count(*)" or "select max(...)" style statement: its first cell as an
    // integer (0 for NULL). bHasRow tells whether a row came back.
    int QueryInt(const char* pszSql, long long& llValue, bool& bHasRow);

private:
    // False (with the transaction marked broken) when SQLite ended the transaction after an
    // error: running on would commit each statement on its own.
    bool TransactionUsable();

    sqlite3* m_pDB;
    int m_nTxDepth;
    bool m_bTxBroken;
    int m_nReadDepth;            // BeginRead pairs open
    bool m_bReadTx;              // the outermost pair began a read transaction that is still open
    sqlite3_stmt* m_pReuseStmt;  // the statement kept by Reusable
    CStringA m_strReuseSql;      // its SQL text
    mutable BX_CriticalSection m_lock;
};
