// CHistoryDB: the post-condition reads with which the data manager's deletes make sure that what
// they asked for is done before they change their caches, and the checks the open makes before
// it uses a history file: the journal a crash left beside it, objects in the place of its tables.
#include "HistoryDB.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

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

// ---- What the open checks before it uses (or writes) a history file ---------------------------

namespace {

bool StartsWithNoCaseAt(const char* pszText, const char* pszPrefix, const char*& pszRest)
{
    const int n = static_cast<int>(std::strlen(pszPrefix));
    if (sqlite3_strnicmp(pszText, pszPrefix, n) != 0) {
        return false;
    }
    pszRest = pszText + n;
    return true;
}

// An ID text exactly as the store writes it into a table name.
bool IsExactIdText(const char* pszText)
{
    if (pszText == nullptr || *pszText == 0) {
        return false;
    }
    CUserID id;
    id.Parse(pszText);
    CStringA strBack;
    return TableIdText(id, strBack) && strBack == pszText;
}

// A group number exactly as "tblGrpConv%d" writes it.
bool IsExactGroupText(const char* pszText)
{
    if (pszText == nullptr || *pszText == 0 || std::strlen(pszText) > 11) {
        return false;
    }
    const int nGroup = std::atoi(pszText);
    return SqlF("%d", nGroup) == pszText;
}

unsigned long ReadBE32(const unsigned char* p)
{
    return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
           (static_cast<unsigned long>(p[2]) << 8) | static_cast<unsigned long>(p[3]);
}

bool IsPowerOfTwoIn(unsigned long ulValue, unsigned long ulLow, unsigned long ulHigh)
{
    return ulValue >= ulLow && ulValue <= ulHigh && (ulValue & (ulValue - 1)) == 0;
}

bool GetFileBytes(const CStringW& strPath, unsigned long long& ullBytes)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(strPath, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    ullBytes = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

}  // namespace

bool HistoryDBDetail::IsHistoryTableName(const char* pszName)
{
    if (pszName == nullptr) {
        return false;
    }
    static const char* const kFixed[] = {"tblSysInfo",   "tblIDAlias",       "tblMeets",
                                         "tblMeetsConv", "tblGroups",        "tblGrpConv",
                                         "tblSMSInfo",   "tblP2PDate",       "tblGroupDate",
                                         "tblDepInfo",   "tblstrPahtForBmp", "tblPassword"};
    for (const char* pszFixed : kFixed) {
        if (sqlite3_stricmp(pszName, pszFixed) == 0) {
            return true;
        }
    }
    const char* pszRest = nullptr;
    if (StartsWithNoCaseAt(pszName, "tblMConv", pszRest) && IsExactIdText(pszRest)) {
        return true;
    }
    if (StartsWithNoCaseAt(pszName, "tblGrpConv", pszRest) && IsExactGroupText(pszRest)) {
        return true;
    }
    return StartsWithNoCaseAt(pszName, "tbl", pszRest) && IsExactIdText(pszRest);
}

int HistoryDBDetail::FindNonTableHistoryObject(sqlite3* pDB, bool& bFound)
{
    bFound = false;
    CStmt stmt;
    // Views, indexes and triggers: a view answers a statement meant for the table of its name
    // with whatever it computes, for as long as it likes.
    int rc = stmt.Prepare(pDB, "select name from sqlite_master where type <> 'table';");
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        const unsigned char* p = sqlite3_column_text(stmt, 0);
        if (p != nullptr && IsHistoryTableName(reinterpret_cast<const char*>(p))) {
            bFound = true;
            return SQLITE_OK;
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

EJournal HistoryDBDetail::CheckJournal(const CStringW& strDbPath, unsigned long long ullMaxBytes)
{
    const CStringW strJournal = strDbPath + L"-journal";
    unsigned long long ullJournal = 0;
    unsigned long long ullFile = 0;
    if (!GetFileBytes(strJournal, ullJournal) || ullJournal == 0 ||
        !GetFileBytes(strDbPath, ullFile) || ullFile == 0) {
        return kNoJournal;  // SQLite plays back nothing: no journal, or nothing to play it into
    }
    HANDLE h = ::CreateFileW(strJournal, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return kNoJournal;  // SQLite cannot read it either
    }
    unsigned char header[28] = {};
    DWORD dwRead = 0;
    const BOOL bRead = ::ReadFile(h, header, sizeof(header), &dwRead, nullptr);
    ::CloseHandle(h);
    static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    if (!bRead || dwRead < sizeof(header) || std::memcmp(header, kMagic, sizeof(kMagic)) != 0) {
        // Not a journal SQLite would play back (a zero first byte is a finished one).
        return kNoJournal;
    }
    const unsigned long ulInitialPages = ReadBE32(header + 16);
    const unsigned long ulSector = ReadBE32(header + 20);
    const unsigned long ulPage = ReadBE32(header + 24);
    if (!IsPowerOfTwoIn(ulPage, 512, 65536) || !IsPowerOfTwoIn(ulSector, 32, 65536)) {
        // A header SQLite refuses: the file cannot be opened with it beside.
        return kJournalRefused;
    }
    // The rollback gives the file back its size from before the crashed transaction. What it
    // grows beyond the file's present size can only be pages the journal holds, and never beyond
    // what a restore may write.
    const unsigned long long ullWanted = static_cast<unsigned long long>(ulInitialPages) * ulPage;
    if (ullWanted <= ullFile) {
        return kJournalPlayable;
    }
    const unsigned long long ullRecords =
        ullJournal > ulSector ? (ullJournal - ulSector) / (ulPage + 8ULL) : 0;
    const unsigned long long ullFilePages = (ullFile + ulPage - 1) / ulPage;
    return ulInitialPages > ullFilePages + ullRecords || ullWanted > ullMaxBytes ? kJournalRefused
                                                                                 : kJournalPlayable;
}

bool HistoryDBDetail::IsJournalHot(const CStringW& strDbPath)
{
    // SQLite's own verdict: a read-only connection cannot play a journal back and says so at its
    // first read instead. A journal of a transaction another connection (the client) is writing
    // is not hot: that connection holds its lock.
    CConnection probe;
    if (probe.Open(PathToUtf8(strDbPath), SQLITE_OPEN_READONLY) != SQLITE_OK) {
        return false;
    }
    sqlite3_busy_timeout(probe, CHistoryDB::kBusyTimeoutMs);
    sqlite3_extended_result_codes(probe, 1);
    CStmt stmt;
    int rc = stmt.Prepare(probe, "select count(*) from sqlite_master;");
    if (rc == SQLITE_OK) {
        rc = stmt.Step();
    }
    return rc == SQLITE_READONLY_ROLLBACK;
}
