/*
 * Wraps one SQLite handle taken over by Attach and released by Close, and tracks its transaction
 * state around it. Write transactions nest: the outermost level runs "begin immediate", and each
 * inner level is a savepoint named sk_tx plus its depth. Read pairs nest as well, and only the
 * outermost pair opens a deferred transaction. Once a level fails or SQLite ends the transaction
 * itself, m_bTxBroken makes every later level and statement fail until the outermost commit or
 * rollback clears it. Exec, Prepare and Reusable all pass through that check.
 */
#include "HistoryConnection.h"

#include "HistoryDBInternal.h"

using namespace HistoryDBDetail;

CHistoryConnection::CHistoryConnection()
    : m_pDB(nullptr),
      m_nTxDepth(0),
      m_bTxBroken(false),
      m_nReadDepth(0),
      m_bReadTx(false),
      m_pReuseStmt(nullptr)
{
}

CHistoryConnection::~CHistoryConnection()
{
    Close();
}

void CHistoryConnection::Attach(sqlite3* pDB)
{
    // Closing first releases any earlier handle and its kept statement instead of dropping them.
    Close();
    m_pDB = pDB;
}

void CHistoryConnection::Close()
{
    if (m_pReuseStmt != nullptr) {
        sqlite3_finalize(m_pReuseStmt);
        m_pReuseStmt = nullptr;
        m_strReuseSql.Empty();
    }
    if (m_pDB != nullptr) {
        // An unfinished transaction is rolled back by the close.
        UnwatchConnection(m_pDB);
        sqlite3_close_v2(m_pDB);
        m_pDB = nullptr;
    }
    // The counters are reset even when no handle was open, so the next Attach always starts at
    // depth 0.
    m_nTxDepth = 0;
    m_bTxBroken = false;
    m_nReadDepth = 0;
    m_bReadTx = false;
}

// ---- Transactions ------------------------------------------------------------------------------

int CHistoryConnection::BeginTransaction()
{
    if (m_pDB == nullptr) {
        return CHistoryDB::kNotOpen;
    }
    int rc;
    if (m_nTxDepth == 0) {
        m_bTxBroken = false;
        if (m_bReadTx) {
            // The reads so far are done; the write transaction takes the lock up front.
            sqlite3_exec(m_pDB, "commit transaction;", nullptr, nullptr, nullptr);
            m_bReadTx = false;
        }
        // Immediate: the write lock is taken now, waiting out the client's writes through the
        // busy timeout. A deferred transaction that reads first cannot wait for it later.
        rc = Checked(
            m_pDB, sqlite3_exec(m_pDB, "begin immediate transaction;", nullptr, nullptr, nullptr));
    } else if (m_bTxBroken) {
        // A level under a broken transaction opens no savepoint and fails, so its caller unwinds.
        rc = SQLITE_ABORT;
    } else {
        // The name uses the depth before the increment. At depth 1 this opens sk_tx1, which Commit
        // and Rollback name again after decrementing from 2 back to 1.
        rc = Exec(SqlF("savepoint sk_tx%d;", m_nTxDepth));
    }
    // The level counts even when it could not be opened, so that the caller's commit pairs up.
    ++m_nTxDepth;
    if (rc != SQLITE_OK) {
        m_bTxBroken = true;
    }
    return rc;
}

int CHistoryConnection::CommitTransaction()
{
    if (m_pDB == nullptr || m_nTxDepth == 0) {
        return m_pDB == nullptr ? CHistoryDB::kNotOpen : SQLITE_MISUSE;
    }
    --m_nTxDepth;
    if (m_nTxDepth > 0) {
        // Under a broken transaction, inner levels release nothing; the outermost commit rolls
        // everything back.
        if (m_bTxBroken) {
            return SQLITE_ABORT;
        }
        return Exec(SqlF("release sk_tx%d;", m_nTxDepth));
    }
    // A broken transaction, or one SQLite has already ended (autocommit on again), is rolled back
    // if still open and reported as SQLITE_ABORT, so partial work is never committed.
    if (m_bTxBroken || sqlite3_get_autocommit(m_pDB)) {
        if (!sqlite3_get_autocommit(m_pDB)) {
            sqlite3_exec(m_pDB, "rollback transaction;", nullptr, nullptr, nullptr);
        }
        m_bTxBroken = false;
        return SQLITE_ABORT;
    }
    int rc = Checked(m_pDB, sqlite3_exec(m_pDB, "commit transaction;", nullptr, nullptr, nullptr));
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(m_pDB)) {
        // Never leave the file locked behind a transaction that could not be committed.
        sqlite3_exec(m_pDB, "rollback transaction;", nullptr, nullptr, nullptr);
    }
    m_bTxBroken = false;
    return rc;
}

int CHistoryConnection::RollbackTransaction()
{
    if (m_pDB == nullptr || m_nTxDepth == 0) {
        return m_pDB == nullptr ? CHistoryDB::kNotOpen : SQLITE_MISUSE;
    }
    --m_nTxDepth;
    int rc = SQLITE_OK;
    if (m_nTxDepth > 0) {
        // When broken, inner levels skip this and the outermost rollback discards everything.
        // "rollback to" leaves the savepoint open, which is why a release follows.
        if (!m_bTxBroken) {
            rc = Exec(SqlF("rollback to sk_tx%d;", m_nTxDepth));
            if (rc == SQLITE_OK) {
                rc = Exec(SqlF("release sk_tx%d;", m_nTxDepth));
            }
        }
        return rc;
    }
    // The rollback is only sent while SQLite still holds a transaction.
    if (!sqlite3_get_autocommit(m_pDB)) {
        rc = sqlite3_exec(m_pDB, "rollback transaction;", nullptr, nullptr, nullptr);
    }
    m_bTxBroken = false;
    return rc;
}

int CHistoryConnection::BeginRead()
{
    if (m_pDB == nullptr) {
        return CHistoryDB::kNotOpen;
    }
    ++m_nReadDepth;
    // Nested pairs, reads inside a write transaction, and reads inside an already open transaction
    // start nothing. m_bReadTx then stays false, so EndRead commits nothing.
    if (m_nReadDepth > 1 || m_nTxDepth > 0 || !sqlite3_get_autocommit(m_pDB)) {
        return SQLITE_OK;
    }
    // Deferred: the shared lock is taken by the first read and held to the end.
    const int rc = sqlite3_exec(m_pDB, "begin transaction;", nullptr, nullptr, nullptr);
    // m_bReadTx is set only for a transaction this pair began itself.
    m_bReadTx = rc == SQLITE_OK;
    return rc;
}

void CHistoryConnection::EndRead()
{
    // An EndRead without a matching BeginRead is ignored.
    if (m_nReadDepth == 0) {
        return;
    }
    --m_nReadDepth;
    if (m_nReadDepth == 0 && m_bReadTx) {
        m_bReadTx = false;
        if (m_pDB != nullptr && !sqlite3_get_autocommit(m_pDB)) {
            sqlite3_exec(m_pDB, "commit transaction;", nullptr, nullptr, nullptr);
        }
    }
}

// ---- Statements --------------------------------------------------------------------------------

bool CHistoryConnection::TransactionUsable()
{
    // Autocommit on while a level is open means SQLite has rolled the transaction back itself.
    if (m_nTxDepth > 0 && sqlite3_get_autocommit(m_pDB)) {
        m_bTxBroken = true;
        return false;
    }
    return true;
}

int CHistoryConnection::Exec(const char* pszSql)
{
    if (m_pDB == nullptr) {
        return CHistoryDB::kNotOpen;
    }
    if (!TransactionUsable()) {
        return SQLITE_ABORT;
    }
    return Checked(m_pDB, sqlite3_exec(m_pDB, pszSql, nullptr, nullptr, nullptr));
}

int CHistoryConnection::Prepare(CStmt& stmt, const char* pszSql)
{
    if (m_pDB == nullptr) {
        return CHistoryDB::kNotOpen;
    }
    if (!TransactionUsable()) {
        return SQLITE_ABORT;
    }
    return stmt.Prepare(m_pDB, pszSql);
}

sqlite3_stmt* CHistoryConnection::Reusable(const char* pszSql, int& rc)
{
    if (m_pDB == nullptr) {
        rc = CHistoryDB::kNotOpen;
        return nullptr;
    }
    if (!TransactionUsable()) {
        rc = SQLITE_ABORT;
        return nullptr;
    }
    // The texts are compared by content, not by pointer.
    if (m_pReuseStmt != nullptr && m_strReuseSql == pszSql) {
        // Its callers reset it and clear its bindings after their step.
        rc = SQLITE_OK;
        return m_pReuseStmt;
    }
    // Only one statement is kept at a time, so alternating between two texts prepares on every
    // call.
    if (m_pReuseStmt != nullptr) {
        sqlite3_finalize(m_pReuseStmt);
        m_pReuseStmt = nullptr;
        m_strReuseSql.Empty();
    }
    sqlite3_stmt* pStmt = nullptr;
    rc = sqlite3_prepare_v2(m_pDB, pszSql, -1, &pStmt, nullptr);
    if (rc != SQLITE_OK) {
        // On failure nothing is kept, and the previously kept statement is already gone.
        sqlite3_finalize(pStmt);
        return nullptr;
    }
    m_pReuseStmt = pStmt;
    m_strReuseSql = pszSql;
    return pStmt;
}

bool CHistoryConnection::TableExists(const char* pszTable)
{
    CStmt stmt;
    if (Prepare(stmt,
                "select count(*) from sqlite_master where type in ('table', 'view') and "
                "name=? COLLATE NOCASE;") != SQLITE_OK) {
        return false;
    }
    sqlite3_bind_text(stmt, 1, pszTable, -1, SQLITE_TRANSIENT);
    return stmt.Step() == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
}

int CHistoryConnection::QueryInt(const char* pszSql, long long& llValue, bool& bHasRow)
{
    llValue = 0;
    bHasRow = false;
    CStmt stmt;
    int rc = Prepare(stmt, pszSql);
    if (rc != SQLITE_OK) {
        return rc;
    }
    rc = stmt.Step();
    if (rc == SQLITE_ROW) {
        bHasRow = true;
        llValue = sqlite3_column_int64(stmt, 0);
        return SQLITE_OK;
    }
    // With no row the result is SQLITE_OK, bHasRow false and the value 0. A NULL cell also gives
    // 0, but with bHasRow true.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}
