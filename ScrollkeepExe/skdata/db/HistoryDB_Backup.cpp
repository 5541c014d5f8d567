// CHistoryDB: the statements that only the merge of a restored backup needs. The backup side of a
// merge is an untrusted file: every reader here reports a failed step instead of handing back a
// silently shortened result, so that the merge can leave a table alone rather than rewrite it from
// half a load.
#include <windows.h>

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

namespace {

// ---- The file read as it stands -----------------------------------------------------------------

// Blocks handed over by StreamMarkedCopy.
const unsigned kStreamBlock = 32768;
// SQLite keeps its lock bytes at 1 GiB and never stores data in that page; other connections'
// locks there refuse reads, so a file that reaches it is copied by the online backup instead.
const unsigned long long kLockByteOffset = 0x40000000ull;

unsigned Be16(const unsigned char* p)
{
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

unsigned long Be32(const unsigned char* p)
{
    return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
           (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

// One variable-length integer of the file format: 1 to 9 bytes, high bits first, 7 bits from each
// of the first eight and all 8 from the ninth. False when it runs past pEnd.
bool GetVarint(const unsigned char*& p, const unsigned char* pEnd, unsigned long long& ullValue)
{
    ullValue = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= pEnd) {
            return false;
        }
        const unsigned char b = *p++;
        if (i == 8) {
            ullValue = (ullValue << 8) | b;
            return true;
        }
        ullValue = (ullValue << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            return true;
        }
    }
    return true;
}

// The bytes that a record's body holds for a serial type; false for the reserved types 10, 11.
bool SerialTypeSize(unsigned long long ullType, unsigned long long& ullSize)
{
    static const unsigned char kFixed[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
    if (ullType == 10 || ullType == 11) {
        return false;
    }
    ullSize = ullType < 12 ? kFixed[ullType] : (ullType - 12) / 2;
    return true;
}

// In a table b-tree page that is a leaf holding one row whose record lies whole in the page (no
// overflow): where the body of column iColumn begins (offset from the page's start) and its
// serial type. False for any other page.
bool LocateColumn(const std::vector<unsigned char>& page, unsigned nUsable, int iColumn,
                  unsigned& nOffset, unsigned long long& ullType)
{
    if (nUsable < 480 || nUsable > page.size() || page[0] != 0x0D || Be16(&page[3]) != 1) {
        return false;
    }
    const unsigned nCell = Be16(&page[8]);
    if (nCell < 10 || nCell >= nUsable) {
        return false;
    }
    const unsigned char* pEnd = page.data() + nUsable;
    const unsigned char* p = page.data() + nCell;
    unsigned long long ullPayload = 0, ullRowid = 0;
    if (!GetVarint(p, pEnd, ullPayload) || !GetVarint(p, pEnd, ullRowid) ||
        ullPayload > nUsable - 35 || ullPayload > static_cast<unsigned long long>(pEnd - p)) {
        return false;
    }
    const unsigned char* pRecord = p;
    const unsigned char* pRecordEnd = p + ullPayload;
    unsigned long long ullHeader = 0;
    if (!GetVarint(p, pRecordEnd, ullHeader) || ullHeader > ullPayload) {
        return false;
    }
    const unsigned char* pHeaderEnd = pRecord + ullHeader;
    unsigned long long ullBody = ullHeader;
    for (int i = 0;; ++i) {
        unsigned long long ullSerial = 0, ullSize = 0;
        if (p >= pHeaderEnd || !GetVarint(p, pHeaderEnd, ullSerial) ||
            !SerialTypeSize(ullSerial, ullSize) || ullBody + ullSize > ullPayload) {
            return false;
        }
        if (i == iColumn) {
            nOffset = static_cast<unsigned>((pRecord - page.data()) + ullBody);
            ullType = ullSerial;
            return true;
        }
        ullBody += ullSize;
    }
}

bool ReadAt(HANDLE hFile, unsigned long long ullAt, void* pBuffer, DWORD dwBytes)
{
    LARGE_INTEGER at = {};
    at.QuadPart = static_cast<LONGLONG>(ullAt);
    DWORD dwRead = 0;
    return ::SetFilePointerEx(hFile, at, nullptr, FILE_BEGIN) &&
           ::ReadFile(hFile, pBuffer, dwBytes, &dwRead, nullptr) && dwRead == dwBytes;
}

// Closes a file handle on every way out.
class CFileHandle {
public:
    explicit CFileHandle(HANDLE h) : m_h(h) {}
    ~CFileHandle()
    {
        if (m_h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(m_h);
        }
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

// Ends the read transaction that StreamMarkedCopy began (a commit that releases the shared lock).
class CReadTransaction {
public:
    explicit CReadTransaction(sqlite3* pDB) : m_pDB(pDB) {}
    ~CReadTransaction()
    {
        if (!sqlite3_get_autocommit(m_pDB)) {
            sqlite3_exec(m_pDB, "commit transaction;", nullptr, nullptr, nullptr);
        }
    }
    CReadTransaction(const CReadTransaction&) = delete;
    CReadTransaction& operator=(const CReadTransaction&) = delete;

private:
    sqlite3* m_pDB;
};

}  // namespace

int CHistoryDB::StreamMarkedCopy(const CUserID& owner, char chNewVer,
                                 const std::function<bool(const unsigned char*, unsigned)>& write)
{
    CLockGuard guard(m_conn.Lock());
    sqlite3* pDB = m_conn.Handle();
    if (pDB == nullptr) {
        return kNotOpen;
    }
    CStringA strOwner;
    if (!TableIdText(owner, strOwner)) {
        return kBadName;
    }
    // Inside a transaction of this connection its changes may not be in the file yet.
    if (!sqlite3_get_autocommit(pDB)) {
        return kNeedsCopy;
    }
    int rc = sqlite3_exec(pDB, "begin transaction;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    CReadTransaction read(pDB);

    // The first read takes the shared lock (a hot journal left by a crashed writer is rolled back
    // first); from then to the commit no writer can change the file.
    long long llRoot = 0;
    {
        CStmt stmt;
        rc = m_conn.Prepare(
            stmt, "select rootpage from sqlite_master where type='table' and name='tblSysInfo';");
        if (rc != SQLITE_OK) {
            return rc;
        }
        rc = stmt.Step();
        if (rc != SQLITE_ROW) {
            return rc == SQLITE_DONE ? kNeedsCopy : rc;
        }
        llRoot = sqlite3_column_int64(stmt, 0);
    }
    char chOld = 0;
    {
        CStmt stmt;
        rc = m_conn.Prepare(stmt, "select idOwner, NewVer from tblSysInfo;");
        if (rc != SQLITE_OK) {
            return rc;
        }
        rc = stmt.Step();
        if (rc != SQLITE_ROW) {
            return rc == SQLITE_DONE ? kNeedsCopy : rc;
        }
        const unsigned char* pNewVer = sqlite3_column_text(stmt, 1);
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT ||
            ColumnTextA(stmt, 0).Compare(strOwner) != 0 ||
            sqlite3_column_type(stmt, 1) != SQLITE_TEXT || sqlite3_column_bytes(stmt, 1) != 1 ||
            pNewVer == nullptr) {
            return kNeedsCopy;
        }
        chOld = static_cast<char>(pNewVer[0]);
        rc = stmt.Step();
        if (rc != SQLITE_DONE) {
            return rc == SQLITE_ROW ? kNeedsCopy : rc;
        }
    }

    CFileHandle file(::CreateFileW(m_strPath, GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        return SQLITE_IOERR;
    }
    unsigned char header[100] = {};
    if (!ReadAt(file.Get(), 0, header, sizeof(header))) {
        return SQLITE_IOERR;
    }
    unsigned long ulPageSize = Be16(header + 16);
    if (ulPageSize == 1) {
        ulPageSize = 65536;
    }
    const unsigned long ulPages = Be32(header + 28);
    // WAL mode (18, 19 = 2): pages may live in the log rather than the file.
    if (std::memcmp(header, "SQLite format 3", 16) != 0 || header[18] != 1 || header[19] != 1 ||
        ulPageSize < 512 || ulPageSize > 65536 || (ulPageSize & (ulPageSize - 1)) != 0 ||
        header[20] > ulPageSize - 480 || ulPages == 0 || Be32(header + 24) != Be32(header + 92) ||
        llRoot < 2 || static_cast<unsigned long long>(llRoot) > ulPages) {
        return kNeedsCopy;
    }
    const unsigned long long ullBytes = static_cast<unsigned long long>(ulPages) * ulPageSize;
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(file.Get(), &size)) {
        return SQLITE_IOERR;
    }
    if (ullBytes > kLockByteOffset || ullBytes > static_cast<unsigned long long>(size.QuadPart)) {
        return kNeedsCopy;
    }

    // The system row in its root page: the owner's ID text in column 1, NewVer in column 2.
    std::vector<unsigned char> page(ulPageSize);
    const unsigned long long ullRootAt = static_cast<unsigned long long>(llRoot - 1) * ulPageSize;
    if (!ReadAt(file.Get(), ullRootAt, page.data(), ulPageSize)) {
        return SQLITE_IOERR;
    }
    const unsigned nUsable = ulPageSize - header[20];
    unsigned nOwnerAt = 0, nNewVerAt = 0;
    unsigned long long ullOwnerType = 0, ullNewVerType = 0;
    const unsigned long long ullOwnerLength = static_cast<unsigned long long>(strOwner.GetLength());
    if (!LocateColumn(page, nUsable, 1, nOwnerAt, ullOwnerType) ||
        ullOwnerType != 13 + 2 * ullOwnerLength ||
        std::memcmp(&page[nOwnerAt], strOwner.GetString(), strOwner.GetLength()) != 0 ||
        !LocateColumn(page, nUsable, 2, nNewVerAt, ullNewVerType) || ullNewVerType != 15 ||
        page[nNewVerAt] != static_cast<unsigned char>(chOld)) {
        return kNeedsCopy;
    }
    const unsigned long long ullMarkAt = ullRootAt + nNewVerAt;

    // Every page in order, read once.
    std::vector<unsigned char> block(kStreamBlock);
    LARGE_INTEGER start = {};
    if (!::SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN)) {
        return SQLITE_IOERR;
    }
    for (unsigned long long ullAt = 0; ullAt < ullBytes;) {
        const DWORD dwWant =
            static_cast<DWORD>(ullBytes - ullAt < kStreamBlock ? ullBytes - ullAt : kStreamBlock);
        DWORD dwRead = 0;
        if (!::ReadFile(file.Get(), block.data(), dwWant, &dwRead, nullptr) || dwRead != dwWant) {
            return SQLITE_IOERR;
        }
        if (ullMarkAt >= ullAt && ullMarkAt < ullAt + dwRead) {
            block[static_cast<size_t>(ullMarkAt - ullAt)] = static_cast<unsigned char>(chNewVer);
        }
        if (!write(block.data(), dwRead)) {
            return SQLITE_ABORT;
        }
        ullAt += dwRead;
    }
    return SQLITE_OK;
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

// Steps the same select over two connections in lockstep, every cell compared by its type and its
// bytes: bSame is true when both yield the same rows in the same order, and at least one. Stops
// at the first difference. 0, or the code of the call that failed on either side.
int CompareRows(CHistoryConnection& a, CHistoryConnection& b, const char* pszSql, bool& bSame)
{
    bSame = false;
    CStmt stmtA, stmtB;
    int rc = a.Prepare(stmtA, pszSql);
    if (rc != SQLITE_OK) {
        return rc;
    }
    rc = b.Prepare(stmtB, pszSql);
    if (rc != SQLITE_OK) {
        return rc;
    }
    const int nColumns = sqlite3_column_count(stmtA);
    if (nColumns != sqlite3_column_count(stmtB)) {
        return SQLITE_OK;
    }
    bool bAnyRow = false;
    for (;;) {
        const int rcA = stmtA.Step();
        if (rcA != SQLITE_ROW && rcA != SQLITE_DONE) {
            return rcA;
        }
        const int rcB = stmtB.Step();
        if (rcB != SQLITE_ROW && rcB != SQLITE_DONE) {
            return rcB;
        }
        if (rcA != rcB) {
            return SQLITE_OK;  // one side has more rows
        }
        if (rcA == SQLITE_DONE) {
            bSame = bAnyRow;
            return SQLITE_OK;
        }
        for (int i = 0; i < nColumns; ++i) {
            const int nType = sqlite3_column_type(stmtA, i);
            if (nType != sqlite3_column_type(stmtB, i)) {
                return SQLITE_OK;
            }
            if (nType == SQLITE_NULL) {
                continue;
            }
            const void* pA = nType == SQLITE_BLOB ? sqlite3_column_blob(stmtA, i)
                                                  : sqlite3_column_text(stmtA, i);
            const void* pB = nType == SQLITE_BLOB ? sqlite3_column_blob(stmtB, i)
                                                  : sqlite3_column_text(stmtB, i);
            const int nBytes = sqlite3_column_bytes(stmtA, i);
            if (nBytes != sqlite3_column_bytes(stmtB, i) ||
                (nBytes > 0 && (pA == nullptr || pB == nullptr ||
                                std::memcmp(pA, pB, static_cast<size_t>(nBytes)) != 0))) {
                return SQLITE_OK;
            }
        }
        bAnyRow = true;
    }
}

}  // namespace

int CHistoryDB::SameP2PRows(CHistoryDB& other, const CUserID& peer, bool& bSame)
{
    bSame = false;
    CLockGuard guard(m_conn.Lock());
    CLockGuard otherGuard(other.m_conn.Lock());
    CStringA strTable;
    if (!PeerTable(peer, strTable)) {
        return kBadName;
    }
    return CompareRows(
        m_conn, other.m_conn,
        SqlF("select SenderID, SendTime, MsgType, MsgContent from %s order by IndexID;",
             static_cast<const char*>(strTable)),
        bSame);
}

int CHistoryDB::SameGroupRows(CHistoryDB& other, int nGroup, bool& bSame)
{
    bSame = false;
    CLockGuard guard(m_conn.Lock());
    CLockGuard otherGuard(other.m_conn.Lock());
    return CompareRows(
        m_conn, other.m_conn,
        SqlF("select SenderID, RecvID, SendTime, MsgContent from tblGrpConv%d order by IndexID;",
             nGroup),
        bSame);
}

int CHistoryDB::SameMeetConvRows(CHistoryDB& other, const CUserID& initiator, bool& bSame)
{
    bSame = false;
    CLockGuard guard(m_conn.Lock());
    CLockGuard otherGuard(other.m_conn.Lock());
    CStringA strTable;
    if (!MeetConvTable(initiator, strTable)) {
        return kBadName;
    }
    return CompareRows(
        m_conn, other.m_conn,
        SqlF("select MeetID, SenderID, RecvID, SendTime, MsgContent from %s order by IndexID;",
             static_cast<const char*>(strTable)),
        bSame);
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
