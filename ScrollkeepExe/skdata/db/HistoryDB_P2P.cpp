// CHistoryDB: person-to-person tables, the peer list and the meeting tables; the text search.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ctime>

#include "BX_Utf8.h"
#include "HistoryDB.h"
#include "HistoryDBInternal.h"

using namespace HistoryDBDetail;

namespace {

// Byte cap for a stored alias: InsertAlias binds at most this many UTF-8 bytes, and Utf8CutLength
// moves the cut back to a character boundary, so up to 128 bytes are kept.
const int kAliasBytes = 128;

// Cuts UTF-8 text to at most nMax bytes without splitting a character (nor the two halves of a
// character beyond U+FFFF, which our encoder writes as two 3-byte sequences).
int Utf8CutLength(const CStringA& str, int nMax)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(str.GetString());
    int n = str.GetLength();
    if (n <= nMax) {
        return n;
    }
    // The cut starts at nMax. Because nMax is below the length here, p[n] is a real byte: the
    // first byte that would be dropped.
    n = nMax;
    // Steps back past continuation bytes (10xxxxxx), so the kept text ends before a whole
    // character. For "aé" (61 C3 A9) with nMax 2, p[2] is A9, so n becomes 1 and only "a" is kept.
    while (n > 0 && (p[n] & 0xC0) == 0x80) {
        --n;
    }
    // ED followed by A0..AF is the encoded form of a high surrogate (U+D800..U+DBFF). If those
    // three bytes end the kept text, the low half that pairs with it lies past the cut, so the
    // high half is dropped too.
    if (n >= 3 && p[n - 3] == 0xED && (p[n - 2] & 0xF0) == 0xA0) {
        n -= 3;  // a high surrogate whose low half was cut off
    }
    return n;
}

// The decimal text of a number, as SQLite turns a bound integer into text for a text column.
int IntText(char (&buf)[12], int nValue)
{
    // Negates in unsigned arithmetic so that INT_MIN works: -2147483648 becomes 2147483648u with
    // no signed overflow.
    unsigned int u =
        nValue < 0 ? 0u - static_cast<unsigned int>(nValue) : static_cast<unsigned int>(nValue);
    // Ten digits cover any 32-bit unsigned value. With a sign and the terminator, the result fits
    // the 12-byte buffer.
    char digits[10];
    int nDigits = 0;
    // Digits come out least significant first and are reversed below. For -305 they are
    // '5','0','3', the text is "-305" and the return is 4. Zero still yields one digit because of
    // the do-while.
    do {
        digits[nDigits++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    int n = 0;
    if (nValue < 0) {
        buf[n++] = '-';
    }
    while (nDigits > 0) {
        buf[n++] = digits[--nDigits];
    }
    buf[n] = 0;
    return n;
}

// The connection's kept statement for the text head + the ID's text + tail, made without an
// allocation: per-table inserts name their table by an ID.
template <size_t nHead, size_t nTail>
sqlite3_stmt* ReusableForId(CHistoryConnection& db, const char (&szHead)[nHead], const CUserID& id,
                            const char (&szTail)[nTail], int& rc)
{
    // The ID text is built on the stack. Only its length nId is used, so no terminator is copied
    // from it.
    char szId[CUserID::kTextBufferSize];
    const int nId = id.FormatTo(szId);
    char szSql[nHead + CUserID::kTextBufferSize + nTail];
    // nHead and nTail count their terminators. The head is copied without its terminator and the
    // tail with it, so szSql ends up null-terminated. For example, "Insert into tbl" has nHead 16
    // and 15 bytes are copied.
    std::memcpy(szSql, szHead, nHead - 1);
    std::memcpy(szSql + nHead - 1, szId, static_cast<size_t>(nId));
    std::memcpy(szSql + nHead - 1 + nId, szTail, nTail);
    // A null return means no statement is available, with the reason left in rc. Callers return
    // that rc.
    return db.Reusable(szSql, rc);
}

// Inserts one row into the peer's table; the content is nContentLength units and its terminator.
int InsertP2PRow(CHistoryConnection& db, const CUserID& sender, const CUserID& peer,
                 const char* pszTime, int nTimeLength, const wchar_t* pContent, int nContentLength,
                 int nType)
{
    // An invalid peer is refused before any SQL is built, so no table name is ever formed from it.
    if (!peer.IsValid()) {
        return CHistoryDB::kBadName;
    }
    // One statement per table with bound values: a run of rows of one peer (the legacy import's
    // blocks, a merge's rewrite) prepares it once. Its text and the ID texts are made in place
    // and the values are bound without a copy (the statement is reset and its bindings cleared
    // before the caller's text can change). MsgType is a text column: its text is bound, so
    // SQLite has no number to convert.
    static const char kHead[] = "Insert into tbl";
    static const char kTail[] = " (SenderID, SendTime, MsgType, MsgContent) values(?, ?, ?, ?);";
    int rc = SQLITE_OK;
    sqlite3_stmt* pStmt = ReusableForId(db, kHead, peer, kTail, rc);
    if (pStmt == nullptr) {
        return rc;
    }
    char szSender[CUserID::kTextBufferSize];
    const int nSender = sender.FormatTo(szSender);
    char szType[12];
    const int nTypeLength = IntText(szType, nType);
    // SQLITE_STATIC binds point at szSender, szType and the caller's buffers. They are valid only
    // because step, reset and clear_bindings all run before this function returns.
    sqlite3_bind_text(pStmt, 1, szSender, nSender, SQLITE_STATIC);
    sqlite3_bind_text(pStmt, 2, pszTime, nTimeLength, SQLITE_STATIC);
    sqlite3_bind_text(pStmt, 3, szType, nTypeLength, SQLITE_STATIC);
    // The blob holds the content and its terminator. For 3 units with a 2-byte wchar_t this is
    // (3+1)*2 = 8 bytes.
    sqlite3_bind_blob(pStmt, 4, pContent, (nContentLength + 1) * static_cast<int>(sizeof(wchar_t)),
                      SQLITE_STATIC);
    rc = sqlite3_step(pStmt);
    // Resetting and clearing leaves the kept statement reusable for the next row, and no longer
    // refers to buffers that go out of scope.
    sqlite3_reset(pStmt);
    sqlite3_clear_bindings(pStmt);
    // A completed insert reports SQLITE_OK. Any other step code, such as a missing table or a
    // constraint error, is returned unchanged.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Convenience overload: a null content is stored as the empty string, and the lengths are taken
// from the CStringA and wcslen.
int InsertP2PRow(CHistoryConnection& db, const CUserID& sender, const CUserID& peer,
                 const CStringA& time, const wchar_t* pszContent, int nType)
{
    if (pszContent == nullptr) {
        pszContent = L"";
    }
    return InsertP2PRow(db, sender, peer, time.GetString(), time.GetLength(), pszContent,
                        static_cast<int>(std::wcslen(pszContent)), nType);
}

}  // namespace

namespace HistoryDBDetail {

// One column list feeds two constants, so the head and full-row selects stay in step. Column
// positions 0..3 must match ReadP2PHead, and MsgContent is column 4 for ReadP2PRow.
#define SK_P2P_HEAD_COLUMNS "IndexID, SenderID, SendTime, MsgType"
const char kP2PHeadColumns[] = SK_P2P_HEAD_COLUMNS;
const char kP2PRowColumns[] = SK_P2P_HEAD_COLUMNS ", MsgContent";
#undef SK_P2P_HEAD_COLUMNS
// Order read by ReadConvRow: content is column 4 and the receiver is column 2.
const char kConvRowColumns[] = "IndexID, SenderID, RecvID, SendTime, MsgContent";
// Order read by SearchRows: content at 3. SearchMeetConv appends MeetID as column 4 for
// bMeetIdTarget2.
const char kSearchRowColumns[] = "IndexID, SenderID, SendTime, MsgContent";

// kP2PHeadColumns, the first four columns of every person-table read; shared by the full records
// and the merge's items.
template <typename TRow>
void ReadP2PHead(sqlite3_stmt* pStmt, TRow& rec)
{
    // Used for both CP2PMsgRecord and CP2PMsgItem; any TRow needs these members.
    rec.m_nIndexID = sqlite3_column_int(pStmt, 0);
    rec.m_idSender = ColumnID(pStmt, 1);
    // The stored time is read once and split into the row's separate date and time fields.
    BX_DateTimeEx dt;
    ColumnDateTime(pStmt, 2, dt);
    rec.m_date = dt.Date();
    rec.m_time = dt.m_Time;
    const unsigned char* pType = sqlite3_column_text(pStmt, 3);
    // MsgType is stored as text. A NULL value reads as type 0, and non-numeric text also gives 0
    // through atoi.
    rec.m_nMsgType = pType ? std::atoi(reinterpret_cast<const char*>(pType)) : 0;
}

void ReadP2PRow(sqlite3_stmt* pStmt, CP2PMsgRecord& rec)
{
    ReadP2PHead(pStmt, rec);
    rec.m_strMsgContent = ColumnContent(pStmt, 4);
}

void ReadConvRow(sqlite3_stmt* pStmt, CConvMsgRecord& rec)
{
    rec.m_nIndexID = sqlite3_column_int(pStmt, 0);
    rec.m_idSender = ColumnID(pStmt, 1);
    rec.m_idReceiver = ColumnID(pStmt, 2);
    ColumnDateTime(pStmt, 3, rec.m_dtSend);
    rec.m_strMsgContent = ColumnContent(pStmt, 4);
}

}  // namespace HistoryDBDetail

// Runs a select whose columns follow kSearchRowColumns and appends each row whose content matches
// the pattern. It returns the number of hits added; results already in the array are kept. nKind,
// nTarget1 and nTarget2 are copied into every hit, unless bMeetIdTarget2 takes target 2 from
// column 4 of each row.
int CHistoryDB::SearchRows(const char* pszSql, bool bHasWhere, const wchar_t* pszPattern,
                           BX_Array<CSearchResult>& results, int nKind, int nTarget1, int nTarget2,
                           bool bMeetIdTarget2)
{
    if (pszPattern == nullptr) {
        pszPattern = L"";
    }
    CStringA strSql(pszSql);
    // An empty pattern adds no SQL filter, so every row with content is handed to ContentMatches.
    size_t cbPattern = std::wcslen(pszPattern) * sizeof(wchar_t);
    if (cbPattern > 0) {
        // A byte search in SQLite first, so that the rows read back are few and the statement
        // short; the unit-wise match below decides. Rows not stored as blobs are all read.
        strSql += bHasWhere ? " and" : " where";
        strSql += " (typeof(MsgContent) <> 'blob' or instr(MsgContent, ?1) > 0)";
    }
    // The same body runs on either connection. A prepare failure counts as zero hits rather than
    // an error.
    auto run = [&](sqlite3* pDB) -> int {
        CStmt stmt;
        if (stmt.Prepare(pDB, strSql) != SQLITE_OK) {
            return 0;
        }
        if (cbPattern > 0) {
            // The pattern outlives the statement, which is finalized when stmt leaves the lambda,
            // so a static bind is enough.
            sqlite3_bind_blob(stmt, 1, pszPattern, static_cast<int>(cbPattern), SQLITE_STATIC);
        }
        int nHits = 0;
        while (stmt.Step() == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 3) == SQLITE_NULL) {
                continue;  // no text: matches nothing
            }
            CStringW strText = ColumnContent(stmt, 3);
            if (!ContentMatches(strText, pszPattern)) {
                continue;
            }
            CSearchResult hit;
            hit.m_nIndexID = sqlite3_column_int(stmt, 0);
            hit.m_idSender = ColumnID(stmt, 1);
            ColumnDateTime(stmt, 2, hit.m_dtSend);
            hit.m_strText = strText;
            hit.m_nKind = nKind;
            hit.m_nTarget1 = nTarget1;
            // For meeting searches each hit carries its own MeetID. Person searches use the fixed
            // second ID part.
            hit.m_nTarget2 = bMeetIdTarget2 ? ColumnInt32(stmt, 4) : nTarget2;
            // A common word can hit hundreds of thousands of rows: grow by the size reached,
            // since the array's own step of at most 1024 makes the appends quadratic.
            const int nSize = results.GetSize();
            // The grow step is raised whenever it falls below the current size, at 1024, 2048,
            // 4096 and so on, so each reallocation roughly doubles the array.
            if (nSize >= 1024 && results.GetGrowBy() < nSize) {
                results.SetSize(nSize, nSize);
            }
            results.Add(hit);
            ++nHits;
        }
        return nHits;
    };
    {
        // The dedicated search connection is tried first under its own lock. That lock is released
        // before the main connection's lock is taken, so the two are never held together here.
        CLockGuard guard(m_searchLock);
        if (sqlite3* pSearch = AcquireSearchConnection()) {
            return run(pSearch);
        }
    }
    CLockGuard guard(m_conn.Lock());
    // With no open main connection the search finds nothing and returns 0.
    if (m_conn.Handle() == nullptr) {
        return 0;
    }
    return run(m_conn.Handle());
}

// ---- Person tables -----------------------------------------------------------------------------

int CHistoryDB::CreateP2PTable(const CUserID& peer)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    // A peer that yields no table name gives kBadName and no SQL is run.
    if (!PeerTable(peer, strTable)) {
        return kBadName;
    }
    return m_conn.Exec(
        SqlF("Create Table %s (IndexID integer PRIMARY KEY, SenderID "
             "varchar[64], \t\tSendTime time, MsgType char[1], MsgContent blob);",
             static_cast<const char*>(strTable)));
}

int CHistoryDB::DropP2PTable(const CUserID& peer)
{
    // Dropping a table that does not exist returns the Exec error unchanged.
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return kBadName;
    }
    return m_conn.Exec(SqlF("drop table %s;", static_cast<const char*>(strTable)));
}

int CHistoryDB::ClearP2PTable(const CUserID& peer)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return kBadName;
    }
    return m_conn.Exec(SqlF("delete from %s;", static_cast<const char*>(strTable)));
}

// The three insert entry points differ only in how the time and content arrive. All take the
// connection lock and share InsertP2PRow.
int CHistoryDB::InsertP2PMsg(const CUserID& sender, const CUserID& peer, const BX_DateTimeEx& time,
                             const wchar_t* pszContent, int nType)
{
    CLockGuard guard(m_conn.Lock());
    return InsertP2PRow(m_conn, sender, peer, TimeText(time), pszContent, nType);
}

int CHistoryDB::InsertP2PMsgPacked(const CUserID& sender, const CUserID& peer,
                                   const CStringW& strContent, const CPackedDateTime& time,
                                   int nType)
{
    CLockGuard guard(m_conn.Lock());
    int y = 0, m = 0, d = 0;
    time.GetDate(y, m, d);
    char szTime[kTimeTextBufferSize];
    // Builds the time text in a stack buffer from the packed fields, avoiding the CStringA that
    // TimeText returns.
    const int nTime =
        TimeTextTo(szTime, y, m, d, time.GetHour(), time.GetMinute(), time.GetSecond());
    return InsertP2PRow(m_conn, sender, peer, szTime, nTime, strContent.GetString(),
                        strContent.GetLength(), nType);
}

int CHistoryDB::InsertP2PMsgText(const CUserID& sender, const CUserID& peer,
                                 const CStringW& strContent, const BX_DateTimeEx& time, int nType)
{
    CLockGuard guard(m_conn.Lock());
    return InsertP2PRow(m_conn, sender, peer, TimeText(time), strContent, nType);
}

int CHistoryDB::GetP2PMsgCount(const CUserID& peer)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return 0;
    }
    long long llCount = 0;
    bool bRow = false;
    // A bad name, missing table or failed query all read as 0 messages.
    if (m_conn.QueryInt(SqlF("Select count(*) from %s", static_cast<const char*>(strTable)),
                        llCount, bRow) != SQLITE_OK) {
        return 0;
    }
    return static_cast<int>(llCount);
}

bool CHistoryDB::HasP2PMessages(const CUserID& peer)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        // When the answer cannot be determined (bad name or failed query) this reports true, so
        // callers treat the peer as having messages.
        return true;
    }
    long long llCount = 0;
    bool bRow = false;
    if (m_conn.QueryInt(SqlF("select count(*) from %s", static_cast<const char*>(strTable)),
                        llCount, bRow) != SQLITE_OK) {
        return true;
    }
    return llCount > 0;
}

int CHistoryDB::LoadP2PByDay(BX_List<CP2PMsgRecord>& list, const CUserID& peer, int nDay)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        // The list is not cleared: rows are appended and the return is the list's total count,
        // including earlier entries.
        return list.GetCount();
    }
    CStringA strSql = SqlF("select %s from %s", kP2PRowColumns, static_cast<const char*>(strTable));
    // Day 0 means every row of the table. Otherwise only rows whose SendTime falls in that day are
    // read.
    if (nDay != 0) {
        strSql += " where " + DayRange(BX_DateEx(nDay));
    }
    strSql += ";";
    AppendRows(m_conn, strSql, list, ReadP2PRow);
    return list.GetCount();
}

int CHistoryDB::LoadP2PPage(BX_List<CP2PMsgRecord>& list, CP2PPageQuery& query)
{
    CLockGuard guard(m_conn.Lock());
    // -1 signals a closed database. A bad peer name instead returns the unchanged list count.
    if (m_conn.Handle() == nullptr) {
        return -1;
    }
    // Works on a copy. Only m_nMaxIndexID and m_nRowCount are written back, and only on the first
    // call.
    CP2PPageQuery q = query;
    CStringA strTable;
    if (!PeerTable(q.GetPeer(), strTable)) {
        return list.GetCount();
    }
    const char* pszTable = strTable;
    // Day 0 ignores paging and appends the whole table.
    if (q.m_nDay == 0) {
        AppendRows(m_conn, SqlF("select %s from %s;", kP2PRowColumns, pszTable), list, ReadP2PRow);
        return list.GetCount();
    }
    CStringA strRange = DayRange(BX_DateEx(q.m_nDay));
    // On the first call the rows are counted and the highest IndexID is fixed. Later pages filter
    // on IndexID <= that value, so rows inserted meanwhile do not shift the pages.
    if (HistoryPaging::IsFirstCall(q.m_nRowCount, q.m_nCurPage)) {
        int nCount = -1;
        CountPageRows(m_conn, pszTable, strRange, nCount, q.m_nMaxIndexID);
        query.m_nMaxIndexID = q.m_nMaxIndexID;
        query.m_nRowCount = nCount;
    }
    // Unlike LoadMeetConvPage, the offset is computed on the first call too. A negative offset is
    // clamped to 0.
    int nOffset = HistoryPaging::OffsetRows(q.m_nPageCount, q.m_nCurPage);
    // IndexID breaks ties between messages of one second, so pages neither repeat nor skip them.
    AppendRows(m_conn,
               SqlF("select %s from %s where %s and IndexID <= %d order by SendTime desc, IndexID "
                    "desc limit %d offset %d;",
                    kP2PRowColumns, pszTable, static_cast<const char*>(strRange), q.m_nMaxIndexID,
                    kHistoryPageSize, nOffset < 0 ? 0 : nOffset),
               list, ReadP2PRow);
    return list.GetCount();
}

int CHistoryDB::LoadP2PHeaders(const CUserID& peer, BX_Array<CP2PMsgItem>& items, BYTE tag)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return -1;
    }
    CStmt stmt;
    if (m_conn.Prepare(stmt, SqlF("select %s from %s", kP2PHeadColumns,
                                  static_cast<const char*>(strTable))) != SQLITE_OK) {
        return -1;
    }
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        CP2PMsgItem item;
        ReadP2PHead(stmt, item);
        // The tag marks which source these items came from. LoadP2PContents then fills content
        // only for items with the same tag.
        item.m_byOrigin = tag;
        items.Add(item);
    }
    // 0 when every row was read, -1 when a step failed, which can leave part of the rows already
    // appended.
    return rc == SQLITE_DONE ? 0 : -1;
}

int CHistoryDB::LoadP2PContents(const CUserID& peer, BX_Array<CP2PMsgItem>& items, BYTE tag)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return 0;
    }
    CStmt stmt;
    if (m_conn.Prepare(stmt, SqlF("select IndexID,MsgContent from %s where  IndexID=?1",
                                  static_cast<const char*>(strTable))) != SQLITE_OK) {
        return 0;
    }
    // One prepared statement serves every item: it is reset and rebound per IndexID. Items with
    // another tag are left untouched.
    for (int i = 0; i < items.GetSize(); ++i) {
        CP2PMsgItem& item = items[i];
        if (item.m_byOrigin != tag) {
            continue;
        }
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, item.m_nIndexID);
        // An item whose row is gone ends with empty content rather than keeping old text.
        item.m_strMsgContent.Empty();
        if (stmt.Step() == SQLITE_ROW) {
            item.m_strMsgContent = ColumnContent(stmt, 1);
        }
    }
    // Always 0, even when the table name or prepare fails.
    return 0;
}

int CHistoryDB::DeleteP2PByDay(BX_DateEx day, const CUserID& peer)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return kBadName;
    }
    return m_conn.Exec(SqlF("delete from %s where %s;", static_cast<const char*>(strTable),
                            static_cast<const char*>(DayRange(day))));
}

int CHistoryDB::SearchP2P(const CUserID& peer, const wchar_t* pszPattern,
                          BX_Array<CSearchResult>& results)
{
    // No lock is taken here because SearchRows locks the connection it uses.
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return 0;
    }
    return SearchRows(
        SqlF("select %s from %s", kSearchRowColumns, static_cast<const char*>(strTable)), false,
        pszPattern, results, SEARCH_HIT_PERSON, static_cast<int>(peer.GetPart1()),
        static_cast<int>(peer.GetPart2()), false);
}

// ---- Peer list -------------------------------------------------------------------------------

int CHistoryDB::InsertAlias(const CUserID& id, const CStringW& strAlias, BOOL bHaveP2P)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strId;
    // The ID text goes straight into the SQL, so an ID without valid table text is refused first.
    if (!TableIdText(id, strId)) {
        return kBadName;
    }
    CStringA strUtf8;
    CStringWToUtf8(strUtf8, strAlias);
    CStmt stmt;
    int rc = m_conn.Prepare(
        stmt, SqlF("Insert into tblIDAlias(UserID, UserAlias, HaveP2p) values('%s', ?, "
                   "'%d');",
                   static_cast<const char*>(strId), bHaveP2P ? 1 : 0));
    if (rc != SQLITE_OK) {
        return rc;
    }
    // The UTF-8 alias is cut to kAliasBytes on a character boundary. SQLITE_TRANSIENT has SQLite
    // copy it before strUtf8 is destroyed.
    sqlite3_bind_text(stmt, 1, strUtf8, Utf8CutLength(strUtf8, kAliasBytes), SQLITE_TRANSIENT);
    rc = stmt.Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CHistoryDB::SetHaveP2P(const CUserID& id, BOOL bHave)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strId;
    if (!TableIdText(id, strId)) {
        return kBadName;
    }
    // HaveP2p is stored as the text '0' or '1', as InsertAlias writes it.
    return m_conn.Exec(SqlF("update tblIDAlias set HaveP2p = '%d' where UserID='%s'", bHave ? 1 : 0,
                            static_cast<const char*>(strId)));
}

int CHistoryDB::SetAlias(const CUserID& id, const CStringW& strAlias)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strId;
    if (!TableIdText(id, strId)) {
        return kBadName;
    }
    CStmt stmt;
    int rc = m_conn.Prepare(stmt, SqlF("update tblIDAlias set UserAlias = ? where UserID='%s'",
                                       static_cast<const char*>(strId)));
    if (rc != SQLITE_OK) {
        return rc;
    }
    BindText16Z(stmt, 1, strAlias);
    rc = stmt.Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CHistoryDB::RemovePeer(const CUserID& id)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strId;
    if (!TableIdText(id, strId)) {
        return kBadName;
    }
    // Both statements run in one transaction. Their own results are ignored and only the commit's
    // code is returned, so a missing table does not stop the alias update.
    BeginTransaction();
    m_conn.Exec(SqlF("drop table tbl%s;", static_cast<const char*>(strId)));
    m_conn.Exec(SqlF("update tblIDAlias set HaveP2p = '0' where UserID='%s';",
                     static_cast<const char*>(strId)));
    return CommitTransaction();
}

// ---- Meetings ----------------------------------------------------------------------------------

int CHistoryDB::AddMeeting(const CUserID& initiator, unsigned int uMeetID)
{
    CLockGuard guard(m_conn.Lock());
    // An empty initiator is skipped with 0 and nothing is written.
    if (initiator.IsEmpty()) {
        return 0;
    }
    CStringA strId;
    if (!TableIdText(initiator, strId)) {
        return kBadName;
    }
    BX_DateTimeEx now;
    // The meeting's start is the current local clock time.
    now.SetTimeT(::time(nullptr));
    int rc = m_conn.Exec(
        SqlF("Insert into tblMeets(InitiatorID,MeetID,TimeStart) Values('%s', "
             "%u, '%s');",
             static_cast<const char*>(strId), uMeetID, static_cast<const char*>(TimeText(now))));
    if (rc != SQLITE_OK) {
        return rc;
    }
    // Each initiator has one conversation table shared by all of their meetings. It is created
    // only if missing, so a second meeting of the same initiator does not fail here.
    return m_conn.Exec(SqlF("Create Table IF Not Exists tblMConv%s(%s);",
                            static_cast<const char*>(strId), kMeetConvColumns));
}

int CHistoryDB::InsertMeeting(const CMeetRecord& meeting, BOOL bNew)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strId;
    if (!TableIdText(meeting.m_idInitiator, strId)) {
        return kBadName;
    }
    CStringA strStart = TimeText(meeting.m_dtStart);
    CStringA strAttendees;
    AppendIDList(strAttendees, meeting.m_arrAttendees);
    CStringA strSql;
    // A new meeting lets SQLite assign IndexID. Otherwise the record's IndexID is kept, which
    // fails if that row already exists.
    if (bNew) {
        strSql = SqlF(
            "Insert into tblMeets(InitiatorID, MeetID,TimeStart,Attendees) Values('%s', "
            "'%d','%s','",
            static_cast<const char*>(strId), meeting.m_nMeetID, static_cast<const char*>(strStart));
    } else {
        strSql = SqlF(
            "Insert into tblMeets(IndexID, InitiatorID, MeetID,TimeStart,Attendees) "
            "Values(%d, '%s', '%d','%s','",
            meeting.m_nIndexID, static_cast<const char*>(strId), meeting.m_nMeetID,
            static_cast<const char*>(strStart));
    }
    // The attendee list text is placed inside the quoted Attendees value opened in the SQL above.
    strSql += strAttendees;
    strSql += "');";
    int rc = m_conn.Exec(strSql);
    // Only new meetings ensure the conversation table exists. A meeting restored with its IndexID
    // relies on the table already being there.
    if (rc == SQLITE_OK && bNew) {
        return m_conn.Exec(SqlF("Create Table IF Not Exists tblMConv%s(%s);",
                                static_cast<const char*>(strId), kMeetConvColumns));
    }
    return rc;
}

int CHistoryDB::DeleteAllMeetings()
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.Exec("delete from tblMeets;");
}

int CHistoryDB::DeleteMeeting(const CUserID& initiator, int nMeetID)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strId;
    if (!TableIdText(initiator, strId)) {
        return kBadName;
    }
    // The meeting row and its messages go in one transaction. The two deletes' results are ignored
    // and the commit's code is returned.
    BeginTransaction();
    m_conn.Exec(SqlF("delete from tblMeets where InitiatorID = '%s' and %s;",
                     static_cast<const char*>(strId),
                     static_cast<const char*>(IntMatch("MeetID", nMeetID))));
    m_conn.Exec(SqlF("delete from tblMConv%s where %s;", static_cast<const char*>(strId),
                     static_cast<const char*>(IntMatch("MeetID", nMeetID))));
    return CommitTransaction();
}

int CHistoryDB::DropMeetConvTable(const CUserID& initiator)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strTable;
    if (!MeetConvTable(initiator, strTable)) {
        return kBadName;
    }
    return m_conn.Exec(SqlF("drop table %s;", static_cast<const char*>(strTable)));
}

int CHistoryDB::InsertMeetMsg(const CUserID& initiator, int nMeetID, const CUserID& sender,
                              const CUserID& receiver, const wchar_t* pszContent,
                              const BX_DateTimeEx& time)
{
    CLockGuard guard(m_conn.Lock());
    // Messages with no initiator or no sender are silently skipped with 0.
    if (initiator.IsEmpty() || sender.IsEmpty()) {
        return 0;
    }
    if (!initiator.IsValid()) {
        return kBadName;
    }
    // One statement per table with bound values, as for the person tables: a run of messages of
    // one initiator's table (a meeting the import or a merge writes) prepares it once.
    static const char kHead[] = "Insert into tblMConv";
    static const char kTail[] =
        "(MeetID, SenderID, RecvID, SendTime, MsgContent) values(?, ?, ?, ?, ?);";
    int rc = SQLITE_OK;
    sqlite3_stmt* pStmt = ReusableForId(m_conn, kHead, initiator, kTail, rc);
    if (pStmt == nullptr) {
        return rc;
    }
    char szSender[CUserID::kTextBufferSize];
    const int nSender = sender.FormatTo(szSender);
    // No receiver is stored as the text "0".
    char szReceiver[CUserID::kTextBufferSize] = "0";
    // Without a valid receiver the prefilled "0" is bound, and 1 is its length.
    const int nReceiver = receiver.IsValid() ? receiver.FormatTo(szReceiver) : 1;
    const CStringA strTime = TimeText(time);
    // Bindings follow the tail's column order: MeetID, SenderID, RecvID, SendTime, MsgContent.
    sqlite3_bind_int(pStmt, 1, nMeetID);
    sqlite3_bind_text(pStmt, 2, szSender, nSender, SQLITE_STATIC);
    sqlite3_bind_text(pStmt, 3, szReceiver, nReceiver, SQLITE_STATIC);
    sqlite3_bind_text(pStmt, 4, strTime, strTime.GetLength(), SQLITE_STATIC);
    BindContent(pStmt, 5, pszContent, false);
    rc = sqlite3_step(pStmt);
    sqlite3_reset(pStmt);
    sqlite3_clear_bindings(pStmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CHistoryDB::LoadMeetConv(const CUserID& initiator, int nMeetID, BX_List<CConvMsgRecord>& list)
{
    CLockGuard guard(m_conn.Lock());
    // Unlike the person loaders, this clears the list first. The result is a status code, not a
    // row count.
    list.RemoveAll();
    if (m_conn.Handle() == nullptr) {
        return kNotOpen;
    }
    CStringA strTable;
    if (!MeetConvTable(initiator, strTable)) {
        return kBadName;
    }
    int nStep = SQLITE_OK;
    AppendRows(m_conn,
               SqlF("select %s from %s where %s order by SendTime ASC, IndexID ASC;",
                    kConvRowColumns, static_cast<const char*>(strTable),
                    static_cast<const char*>(IntMatch("MeetID", nMeetID))),
               list, ReadConvRow, &nStep);
    // nStep carries the result AppendRows reports for stepping through the rows.
    return nStep;
}

int CHistoryDB::LoadMeetConvPage(BX_List<CConvMsgRecord>& list, CMeetPageQuery& query)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return -1;
    }
    CMeetPageQuery q = query;
    list.RemoveAll();
    CStringA strTable;
    if (!MeetConvTable(q.GetInitiator(), strTable)) {
        return 0;
    }
    const char* pszTable = strTable;
    CStringA strMatch = IntMatch("MeetID", q.m_nMeetID);
    // The first call reads from offset 0 and records the count and highest IndexID. Later calls
    // page from the offset, clamped to 0 if negative.
    int nOffset = 0;
    if (HistoryPaging::IsFirstCall(q.m_nRowCount, q.m_nCurPage)) {
        int nCount = -1;
        CountPageRows(m_conn, pszTable, strMatch, nCount, q.m_nMaxIndexID);
        query.m_nMaxIndexID = q.m_nMaxIndexID;
        query.m_nRowCount = nCount;
    } else {
        nOffset = HistoryPaging::OffsetRows(q.m_nPageCount, q.m_nCurPage);
    }
    AppendRows(m_conn,
               SqlF("select %s from %s where %s and IndexID <= %d order by SendTime desc, IndexID "
                    "desc limit %d offset %d;",
                    kConvRowColumns, pszTable, static_cast<const char*>(strMatch), q.m_nMaxIndexID,
                    kHistoryPageSize, nOffset < 0 ? 0 : nOffset),
               list, ReadConvRow);
    return list.GetCount();
}

int CHistoryDB::SearchMeetConv(const CUserID& initiator, int nDay, const wchar_t* pszPattern,
                               BX_Array<CSearchResult>& results, int nTarget)
{
    CStringA strTable;
    if (!MeetConvTable(initiator, strTable)) {
        return 0;
    }
    CStringA strSql =
        SqlF("select %s, MeetID from %s", kSearchRowColumns, static_cast<const char*>(strTable));
    if (nDay != 0) {
        strSql += " where\t\t\t" + DayRange(BX_DateEx(nDay));
    }
    // bHasWhere is true exactly when the day clause was added. Every hit is tagged as a meeting
    // hit, with nTarget as its first target.
    return SearchRows(strSql, nDay != 0, pszPattern, results, SEARCH_HIT_MEETING, nTarget, 0, true);
}
