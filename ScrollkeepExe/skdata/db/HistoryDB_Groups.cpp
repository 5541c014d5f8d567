// CHistoryDB: groups and their message tables, SMS, departments and picture names.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "BX_Utf8.h"
#include "HistoryDB.h"
#include "HistoryDBInternal.h"

using namespace HistoryDBDetail;

namespace HistoryDBDetail {

// Sets the memo column of the tblGroups row with this GrpID by binding the text as a blob of two
// bytes per wchar_t unit. SetGroupMemo, SetGroupMembers and MigrateGroupConv all write through
// here. Whatever Step reports is returned as it stands, so success comes back as SQLITE_DONE, not
// SQLITE_OK.
int WriteGroupMemo(CHistoryConnection& db, int nGroup, const CStringW& strMemo)
{
    CStmt stmt;
    int rc = db.Prepare(stmt, SqlF("Update tblGroups Set memo=? where %s;",
                                   static_cast<const char*>(IntMatch("GrpID", nGroup))));
    if (rc != SQLITE_OK) {
        return rc;
    }
    // UTF-16LE bytes without the zero unit, the form the client and the loaders read.
    sqlite3_bind_blob(stmt, 1, static_cast<const wchar_t*>(strMemo), strMemo.GetLength() * 2,
                      SQLITE_TRANSIENT);
    return stmt.Step();
}

}  // namespace HistoryDBDetail

namespace {

// Gives the text stored in RecvID. A receiver that is not valid is written as "0" rather than as
// an empty value.
CStringA ReceiverText(const CUserID& receiver)
{
    CStringA str("0");
    if (receiver.IsValid()) {
        receiver.FormatToA(str);
    }
    return str;
}

// pszSqlHead is a format string whose three %s take the sender, the receiver and the time, and
// whose single ? takes the content. Callers make it with a first SqlF pass that writes %%s, so %s
// is still there for this second pass. For example, SqlF("tblGrpConv%d ... '%%s'", 7) gives
// "tblGrpConv7 ... '%s'".
int InsertGroupRow(CHistoryConnection& db, const char* pszSqlHead, const CUserID& sender,
                   const CUserID& receiver, const CStringA& strTime, const wchar_t* pszContent)
{
    CStringA strSender;
    sender.FormatToA(strSender);
    CStmt stmt;
    // The temporary CStringA that ReceiverText returns lives until the end of this full
    // expression, so its pointer stays valid while SqlF formats.
    int rc = db.Prepare(stmt, SqlF(pszSqlHead, static_cast<const char*>(strSender),
                                   static_cast<const char*>(ReceiverText(receiver)),
                                   static_cast<const char*>(strTime)));
    if (rc != SQLITE_OK) {
        return rc;
    }
    BindContent(stmt, 1, pszContent);
    rc = stmt.Step();
    // A completed insert is reported as SQLITE_OK. Any other step code is passed through.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The columns ReadConvItemNoIndex reads, in its order.
const char kConvItemNoIndexColumns[] = "SenderID, RecvID, SendTime, MsgContent";
void ReadConvItemNoIndex(sqlite3_stmt* pStmt, CConvMsgItem& item)
{
    // IndexID is not in kConvItemNoIndexColumns, so it is set to zero rather than left as whatever
    // it held before.
    item.m_nIndexID = 0;
    item.m_idSender = ColumnID(pStmt, 0);
    item.m_idReceiver = ColumnID(pStmt, 1);
    ColumnDateTime(pStmt, 2, item.m_dtSend);
    item.m_strMsgContent = ColumnContent(pStmt, 3);
}

// The columns ReadSmsRow reads, in its order (the heads: the content is read on its own).
const char kSmsRowColumns[] = "IndexID, SendMobieID, RecvMobieID, MsgType, SendTime";
// Reads only the head columns. MsgType text starting with '1' marks a sent message; NULL or any
// other text gives 0. The content is fetched later by LoadSmsContent, using m_nIndexID.
void ReadSmsRow(sqlite3_stmt* pStmt, CSmsRecord& sms)
{
    sms.m_nIndexID = sqlite3_column_int(pStmt, 0);
    sms.m_strSender = FromAnsi(ColumnTextA(pStmt, 1));
    sms.m_strReceiver = FromAnsi(ColumnTextA(pStmt, 2));
    const unsigned char* pType = sqlite3_column_text(pStmt, 3);
    sms.m_nSent = (pType != nullptr && pType[0] == '1') ? 1 : 0;
    ColumnDateTime(pStmt, 4, sms.m_dtSend);
}

// Builds a comma-separated list and returns an empty string for an empty array. Each value is
// printed as unsigned, so with a 32-bit unsigned {3, -1} becomes "3,4294967295".
CStringA JoinUnsigned(const BX_Array<int>& numbers)
{
    CStringA str;
    for (int i = 0; i < numbers.GetSize(); ++i) {
        str.AppendFormat(i == 0 ? "%u" : ",%u", static_cast<unsigned>(numbers[i]));
    }
    return str;
}

// A picture name from the database names a file inside the owner's picture folder: nothing that
// could lead out of it is taken.
bool IsBareFileName(const CStringW& strName)
{
    // The dot names are rejected first. After that, any backslash, slash or colon rejects the
    // name, so "a.bmp" passes while "..\\a.bmp" and "C:a.bmp" fail.
    if (strName == L"." || strName == L"..") {
        return false;
    }
    return strName.FindOneOf(L"\\/:") < 0;
}

}  // namespace

// ---- Groups ------------------------------------------------------------------------------------

int CHistoryDB::AddGroup(int nGroup, const CStringW& strName)
{
    // If the database is not opened, this returns 0, the same value as SQLITE_OK.
    CLockGuard guard(m_conn.Lock());
    if (!m_bOpened) {
        return 0;
    }
    CStmt stmt;
    int rc =
        m_conn.Prepare(stmt, SqlF("Insert Into tblGroups(GrpID, GrpName) Values(%d, ?);", nGroup));
    if (rc != SQLITE_OK) {
        return rc;
    }
    BindText16Z(stmt, 1, strName);
    rc = stmt.Step();
    // The insert statement is released before the table is created. The group row and its table
    // are not in one transaction, so a failed Create Table leaves the tblGroups row in place.
    stmt.Finalize();
    if (rc != SQLITE_DONE) {
        return rc;
    }
    // Each group's messages go in their own table named after its id; for example, group 12 gets
    // tblGrpConv12.
    return m_conn.Exec(SqlF("Create Table tblGrpConv%d(%s);", nGroup, kGroupConvColumns));
}

int CHistoryDB::RenameGroup(int nGroup, const CStringW& strName)
{
    CLockGuard guard(m_conn.Lock());
    if (!m_bOpened) {
        return 0;
    }
    CStringA strUtf8;
    // The name is stored as UTF-8 text here, while AddGroup binds it through BindText16Z.
    CStringWToUtf8(strUtf8, strName);
    CStmt stmt;
    int rc = m_conn.Prepare(stmt, SqlF("Update tblGroups set GrpName = ? where %s;",
                                       static_cast<const char*>(IntMatch("GrpID", nGroup))));
    if (rc != SQLITE_OK) {
        return rc;
    }
    sqlite3_bind_text(stmt, 1, strUtf8, strUtf8.GetLength(), SQLITE_TRANSIENT);
    rc = stmt.Step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CHistoryDB::SetGroupMemo(int nGroup, const CStringW& strMemo)
{
    CLockGuard guard(m_conn.Lock());
    if (!m_bOpened) {
        return 0;
    }
    return WriteGroupMemo(m_conn, nGroup, strMemo);
}

int CHistoryDB::SetGroupMembers(int nGroup, const CUserIDArray& members)
{
    CLockGuard guard(m_conn.Lock());
    // An empty member list writes nothing and returns 0.
    if (!m_bOpened || members.GetSize() == 0) {
        return 0;
    }
    CStringA strList;
    // The id list text is widened to CStringW so that WriteGroupMemo stores it as a UTF-16 blob,
    // the same form a plain memo takes.
    AppendIDList(strList, members);
    return WriteGroupMemo(m_conn, nGroup, CStringW(strList));
}

int CHistoryDB::InsertGroupMsg(int nGroup, const CUserID& sender, const CUserID& receiver,
                               const wchar_t* pszContent, const wchar_t* pszTimeText)
{
    // Unlike AddGroup, this does not check m_bOpened. A closed database shows up only through the
    // prepare result.
    CLockGuard guard(m_conn.Lock());
    BX_DateTimeEx time;
    if (pszTimeText == nullptr || !time.ParseW(pszTimeText)) {
        // No time, or one that does not read: the message is filed now, as the caches file it.
        time.SetTimeT(::time(nullptr));
    }
    // %%s comes out of this pass as %s, ready for InsertGroupRow to fill in the sender, receiver
    // and time.
    CStringA strHead = SqlF(
        "Insert into tblGrpConv%d( SenderID, RecvID, SendTime, MsgContent) "
        "values('%%s', '%%s', '%%s', ?);",
        nGroup);
    return InsertGroupRow(m_conn, strHead, sender, receiver, TimeText(time), pszContent);
}

int CHistoryDB::InsertGroupMsgAt(int nGroup, const CUserID& sender, const CUserID& receiver,
                                 const CStringW& strContent, const BX_DateTimeEx& time)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strHead = SqlF(
        "Insert into tblGrpConv%d(SenderID, RecvID, SendTime, MsgContent) "
        "values('%%s', '%%s','%%s', ?);",
        nGroup);
    // The time is used as given, with no fallback to the current time.
    return InsertGroupRow(m_conn, strHead, sender, receiver, TimeText(time), strContent);
}

bool CHistoryDB::IsGroupConvEmpty(int nGroup)
{
    CLockGuard guard(m_conn.Lock());
    long long llCount = 0;
    bool bRow = false;
    CStringA strTable = SqlF("tblGrpConv%d", nGroup);
    // The count query succeeds for an existing table, so a table holding 3 rows returns false and
    // an empty one returns true.
    if (m_conn.QueryInt(SqlF("Select count(*) from %s", static_cast<const char*>(strTable)),
                        llCount, bRow) == SQLITE_OK) {
        return llCount == 0;
    }
    // A missing table holds nothing; any other failure must not let a caller drop the group.
    return m_conn.Handle() != nullptr && !m_conn.TableExists(strTable);
}

// An nDay of 0 loads every row of the group's table; any other value keeps only rows inside that
// day's DayRange. The result is the number of rows now in the list.
int CHistoryDB::LoadGroupConvByDay(BX_List<CConvMsgRecord>& list, int nGroup, int nDay)
{
    CLockGuard guard(m_conn.Lock());
    list.RemoveAll();
    CStringA strSql = SqlF("select %s from tblGrpConv%d", kConvRowColumns, nGroup);
    if (nDay != 0) {
        strSql += " where " + DayRange(BX_DateEx(nDay));
    }
    strSql += ";";
    AppendRows(m_conn, strSql, list, ReadConvRow);
    return list.GetCount();
}

// query is both input and output. On the first call the day's row count and highest IndexID are
// stored back into it. Later calls reuse that stored maximum, so rows inserted after the first
// call do not shift the pages. The working copy q keeps the caller's paging fields unchanged apart
// from those two.
int CHistoryDB::LoadGroupConvPage(BX_List<CConvMsgRecord>& list, CGroupPageQuery& query)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return -1;
    }
    CGroupPageQuery q = query;
    if (HistoryPaging::IsFirstCall(q.m_nRowCount, q.m_nCurPage)) {
        // Without a day the load goes by the caller's IndexID range and counts nothing.
        int nCount = 0;
        // The maximum starts at 0, so a first call without a day stores 0 for both the maximum and
        // the count.
        q.m_nMaxIndexID = 0;
        if (q.m_nDay != 0) {
            CountPageRows(m_conn, SqlF("tblGrpConv%d", q.m_nGrpID), DayRange(BX_DateEx(q.m_nDay)),
                          nCount, q.m_nMaxIndexID);
        }
        query.m_nMaxIndexID = q.m_nMaxIndexID;
        query.m_nRowCount = nCount;
    }
    list.RemoveAll();
    if (q.m_nDay != 0) {
        // A negative offset is clamped to 0 below, which returns the newest page.
        int nOffset = HistoryPaging::OffsetRows(q.m_nPageCount, q.m_nCurPage);
        AppendRows(m_conn,
                   SqlF("select %s from tblGrpConv%d where %s and IndexID <= %d order by SendTime "
                        "desc, IndexID desc limit %d offset %d;",
                        kConvRowColumns, q.m_nGrpID,
                        static_cast<const char*>(DayRange(BX_DateEx(q.m_nDay))), q.m_nMaxIndexID,
                        kHistoryPageSize, nOffset < 0 ? 0 : nOffset),
                   list, ReadConvRow);
    } else {
        // Without a day, the page is the inclusive IndexID range [m_nLowIndexID, m_nHighIndexID],
        // with no ordering and no limit.
        AppendRows(m_conn,
                   SqlF("select %s from tblGrpConv%d where IndexID <= %d and IndexID >= %d;",
                        kConvRowColumns, q.m_nGrpID, q.m_nHighIndexID, q.m_nLowIndexID),
                   list, ReadConvRow);
    }
    return list.GetCount();
}

// Returns the step status that AppendRows leaves in nStep, not the row count. Every item is
// stamped with tag as its origin.
int CHistoryDB::LoadGroupConv(int nGroup, BX_List<CConvMsgItem>& list, BYTE tag)
{
    CLockGuard guard(m_conn.Lock());
    list.RemoveAll();
    int nStep = SQLITE_OK;
    // The receiver is read as well: a merge that writes these rows back must not lose it.
    AppendRows(
        m_conn, SqlF("select %s from tblGrpConv%d;", kConvRowColumns, nGroup), list,
        [tag](sqlite3_stmt* pStmt, CConvMsgItem& item) {
            ReadConvRow(pStmt, item);
            item.m_byOrigin = tag;
        },
        &nStep);
    return nStep;
}

// Items come back with IndexID 0. A full read ends with SQLITE_DONE, which is what is returned on
// success.
int CHistoryDB::LoadGroupConvAll(int nGroup, BX_Array<CConvMsgItem>& items, BYTE tag)
{
    CLockGuard guard(m_conn.Lock());
    items.SetSize(0);
    CStmt stmt;
    int rc =
        m_conn.Prepare(stmt, SqlF("select %s from tblGrpConv%d;", kConvItemNoIndexColumns, nGroup));
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        CConvMsgItem item;
        ReadConvItemNoIndex(stmt, item);
        item.m_byOrigin = tag;
        items.Add(item);
    }
    return rc;
}

int CHistoryDB::SearchGroupConv(int nGroup, const wchar_t* pszPattern,
                                BX_Array<CSearchResult>& results)
{
    // Runs the search over this group's table and marks the hits as SEARCH_HIT_GROUP with the
    // group id.
    return SearchRows(SqlF("select %s from tblGrpConv%d", kSearchRowColumns, nGroup), false,
                      pszPattern, results, SEARCH_HIT_GROUP, nGroup, 0, false);
}

int CHistoryDB::TruncateGroupConv(int nGroup, int nLastIndex)
{
    CLockGuard guard(m_conn.Lock());
    // Keeps rows up to and including nLastIndex. With nLastIndex 40, IndexIDs 1 to 40 stay and 41
    // onward are deleted.
    return m_conn.Exec(SqlF("delete from tblGrpConv%d where IndexID>%d;", nGroup, nLastIndex));
}

int CHistoryDB::DeleteGroupConvByDay(int nGroup, BX_DateEx day)
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.Exec(SqlF("delete from tblGrpConv%d where %s;", nGroup,
                            static_cast<const char*>(DayRange(day))));
}

int CHistoryDB::DeleteGroup(int nGroup)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return kNotOpen;
    }
    // The group row and its table go in one transaction. The result of the tblGroups delete is not
    // checked.
    BeginTransaction();
    m_conn.Exec(SqlF("delete from tblGroups where %s;",
                     static_cast<const char*>(IntMatch("GrpID", nGroup))));
    int rc = m_conn.Exec(SqlF("drop table tblGrpConv%d;", nGroup));
    int rcCommit = CommitTransaction();
    // A failed commit takes precedence over the drop result.
    return rcCommit != SQLITE_OK ? rcCommit : rc;
}

int CHistoryDB::GetGroupMemo(int nGroup, CStringW& strMemo)
{
    CLockGuard guard(m_conn.Lock());
    CStmt stmt;
    int rc = m_conn.Prepare(stmt, SqlF("select Memo from tblGroups where %s;",
                                       static_cast<const char*>(IntMatch("GrpID", nGroup))));
    if (rc != SQLITE_OK) {
        return rc;
    }
    // If several rows match, the last one wins. With no row, strMemo keeps what it held before the
    // call.
    while (stmt.Step() == SQLITE_ROW) {
        strMemo = ColumnContent(stmt, 0);
    }
    // The finalize result is the return value, so a query that finds no row still returns
    // SQLITE_OK.
    return stmt.Finalize();
}

// ---- SMS ---------------------------------------------------------------------------------------

int CHistoryDB::InsertSms(const CStringW& strSendNumber, const CStringW& strRecvNumber,
                          const CStringW& strContent, const BX_DateTimeEx& time, BOOL bSent)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return -1;
    }
    CStmt stmt;
    // MsgType is written as '1' for sent and '0' otherwise, which is the test ReadSmsRow applies.
    // The time is put into the SQL text, while the numbers and the content are bound.
    int rc = m_conn.Prepare(
        stmt, SqlF("Insert into tblSMSInfo(SendMobieID, RecvMobieID, MsgType, SendTime, "
                   "MsgContent) values(?, ?, '%d', '%s', ?);",
                   bSent ? 1 : 0, static_cast<const char*>(TimeText(time))));
    if (rc != SQLITE_OK) {
        return rc;
    }
    CStringA strSend = ToAnsi(strSendNumber), strRecv = ToAnsi(strRecvNumber);
    sqlite3_bind_text(stmt, 1, strSend, strSend.GetLength(), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, strRecv, strRecv.GetLength(), SQLITE_TRANSIENT);
    BindContent(stmt, 3, strContent);
    // Success is returned as SQLITE_DONE. -1 above means there is no connection.
    return stmt.Step();
}

int CHistoryDB::DeleteSmsByDay(BX_DateEx day)
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.Exec(
        SqlF("Delete from tblSMSInfo where %s;", static_cast<const char*>(DayRange(day))));
}

int CHistoryDB::DeleteAllSms()
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.Exec("Delete from tblSMSInfo;");
}

int CHistoryDB::LoadSmsByDay(BX_DateEx day, BX_List<CSmsRecord>& list)
{
    CLockGuard guard(m_conn.Lock());
    // The list is not cleared first, so the day's rows are added after whatever it already holds.
    return AppendRows(m_conn,
                      SqlF("Select %s from tblSMSInfo where %s;", kSmsRowColumns,
                           static_cast<const char*>(DayRange(day))),
                      list, ReadSmsRow);
}

int CHistoryDB::LoadAllSms(BX_List<CSmsRecord>& list)
{
    CLockGuard guard(m_conn.Lock());
    // The list is not cleared here either.
    return AppendRows(m_conn, SqlF("Select %s from tblSMSInfo;", kSmsRowColumns), list, ReadSmsRow);
}

int CHistoryDB::LoadSmsContent(CSmsRecord& sms)
{
    CLockGuard guard(m_conn.Lock());
    CStmt stmt;
    int rc = m_conn.Prepare(
        stmt, SqlF("Select MsgContent from tblSMSInfo where IndexID = %d;", sms.m_nIndexID));
    if (rc != SQLITE_OK) {
        return rc;
    }
    // With no matching IndexID, the content is emptied and SQLITE_DONE is returned. A found row
    // returns SQLITE_ROW.
    rc = stmt.Step();
    sms.m_strContent = rc == SQLITE_ROW ? ColumnContent(stmt, 0) : CStringW();
    return rc;
}

// ---- Departments -------------------------------------------------------------------------------

int CHistoryDB::InsertDepartment(const CDepInfo& dep)
{
    CLockGuard guard(m_conn.Lock());
    // The user and node id lists go into the SQL text as quoted strings. Only the name is bound.
    CStringA strUsers;
    AppendIDList(strUsers, dep.m_arrUsers);
    CStmt stmt;
    int rc = m_conn.Prepare(
        stmt, SqlF("Insert Into tblDepInfo(DepID, DepName, ParentDepID,DepUsers,"
                   "DepNodeIDs) Values(%d, ?, %d, '%s', '%s');",
                   dep.m_nDepID, dep.m_nParentDepID, static_cast<const char*>(strUsers),
                   static_cast<const char*>(JoinUnsigned(dep.m_arrNodeIDs))));
    if (rc != SQLITE_OK) {
        return rc;
    }
    BindText16Z(stmt, 1, dep.m_strName);
    // Step's code is returned, so success is SQLITE_DONE.
    return stmt.Step();
}

int CHistoryDB::SetDepParent(int nDep, int nParent)
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.Exec(
        SqlF("Update tblDepInfo set  ParentDepID = %d where DepID = %d;", nParent, nDep));
}

int CHistoryDB::SetDepName(int nDep, const CStringW& strName)
{
    CLockGuard guard(m_conn.Lock());
    CStmt stmt;
    int rc = m_conn.Prepare(stmt, SqlF("Update tblDepInfo set DepName = ? where DepID='%d'", nDep));
    if (rc != SQLITE_OK) {
        return rc;
    }
    BindText16Z(stmt, 1, strName);
    rc = stmt.Step();
    int rcFinal = stmt.Finalize();
    // On SQLITE_DONE the finalize result is returned, otherwise the step code.
    return rc == SQLITE_DONE ? rcFinal : rc;
}

int CHistoryDB::SetDepUsers(int nDep, const CUserIDArray& users)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strUsers;
    AppendIDList(strUsers, users);
    return m_conn.Exec(SqlF("Update tblDepInfo set  DepUsers = '%s' where DepID = %d;",
                            static_cast<const char*>(strUsers), nDep));
}

int CHistoryDB::SetDepNodeIDs(int nDep, const BX_Array<int>& nodes)
{
    CLockGuard guard(m_conn.Lock());
    // Uses the same unsigned comma list form that InsertDepartment writes.
    return m_conn.Exec(SqlF("Update tblDepInfo set  DepNodeIDs = '%s' where DepID = %d;",
                            static_cast<const char*>(JoinUnsigned(nodes)), nDep));
}

// ---- Pictures ----------------------------------------------------------------------------------

int CHistoryDB::GetBmpPath(int nIndex, CStringW& strPath)
{
    // Returns 1 when the prepare fails or when the stored name would reach outside the folder. It
    // returns 0 with an empty path when the index has no row, and 0 with the bare name when one is
    // found.
    CLockGuard guard(m_conn.Lock());
    strPath.Empty();
    CStmt stmt;
    if (m_conn.Prepare(stmt,
                       SqlF("Select BmpstrPathContent from tblstrPahtForBmp where IndexID = %d;",
                            nIndex)) != SQLITE_OK) {
        return 1;
    }
    if (stmt.Step() != SQLITE_ROW) {
        return 0;
    }
    CStringW strName = FromAnsi(ColumnTextA(stmt, 0));
    if (!IsBareFileName(strName)) {
        return 1;
    }
    strPath = strName;
    return 0;
}
