// CHistoryDB: connection, schema, open, password test, damaged-file recovery, version steps,
// transactions and backup copies.
#include "HistoryDB.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "BX_Md5.h"
#include "HistoryDBInternal.h"
#include "HistoryPaths.h"
#include "StoreHost.h"

using namespace HistoryDBDetail;

const char CHistoryDB::kMemoText[] = "vantor histroy db file 3.2";

namespace {

// The statements of a new file, in creation order. The tabs are part of the client's schema.
const char kCreateSysInfo[] =
    "Create Table tblSysInfo (IDVer short,idOwner varchar[24], NewVer\tchar[1],memo varchar[64], "
    "PRIMARY KEY(idOwner));";
const char kCreateIDAlias[] =
    "Create Table tblIDAlias(UserID vchar[24] NOT NULL, UserAlias varchar[128] NOT NULL, HaveP2p "
    "char[1] default 1, PRIMARY KEY(UserID));";
const char kCreateMeets[] =
    "Create Table tblMeets( IndexID INTEGER PRIMARY KEY,InitiatorID varchar[64] NOT NULL,MeetID "
    "unsigned INTEGER,TimeStart time,TimeEnd time, Attendees varchar[10240], Memo vchar[1024]);";
const char kCreateMeetsConv[] =
    "Create Table tblMeetsConv(IndexID INTEGER PRIMARY KEY, MeetIndex INTEGER NOT NULL,SenderID "
    "varchar[64], SendTime time, MsgContent BLOB);";
const char kCreateGroups[] =
    "Create Table tblGroups(GrpID INTEGER NOT NULL,GrpName varchar[128],Memo BLOB,PRIMARY "
    "KEY(GrpID));";
const char kCreateGrpConv[] =
    "Create Table tblGrpConv(IndexID INTEGER PRIMARY KEY,GrpID INTEGER NOT NULL,SenderID "
    "varchar[64], SendTime time, MsgContent BLOB);";
const char kCreateSMSInfo[] =
    "Create Table tblSMSInfo(IndexID INTEGER PRIMARY KEY,SendMobieID varchar[24] NOT "
    "NULL,RecvMobieID varchar[256] NOT NULL,MsgType  char[1]  NOT NULL,SendTime   time, "
    "MsgContent BLOB);";
const char kCreateP2PDate[] =
    "Create Table tblP2PDate(IndexID INTEGER PRIMARY KEY,P2PDate unsigned INTEGER, ListUserIDs "
    "varchar[2048]);";
const char kCreateGroupDate[] =
    "Create Table tblGroupDate(IndexID INTEGER PRIMARY KEY,GroupDate unsigned INTEGER, "
    "ListGroupIDs varchar[2048]);";
const char kCreateDepInfo[] =
    "Create Table tblDepInfo(DepID INTEGER NOT NULL,DepName BLOB,ParentDepID INTEGER NOT "
    "NULL,DepUsers\tvarchar[2048],DepNodeIDs varchar[2048],DepMemo\t\tBLOB,PRIMARY KEY(DepID));";
const char kCreateBmpPath[] =
    "Create Table tblstrPahtForBmp(IndexID INTEGER PRIMARY KEY,BmpstrPathContent BLOB);";

// integrity_check, not quick_check: an index that misses rows of its table is damage too. The
// code of the check; bSound only when it could be read (a damage code means unsound too).
int CheckSound(sqlite3* pDB, bool& bSound)
{
    bSound = false;
    CStmt stmt;
    int rc = stmt.Prepare(pDB, "PRAGMA integrity_check(1);");
    if (rc == SQLITE_OK) {
        rc = stmt.Step();
    }
    if (rc != SQLITE_ROW) {
        return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
    }
    const unsigned char* p = sqlite3_column_text(stmt, 0);
    bSound = p != nullptr && std::strcmp(reinterpret_cast<const char*>(p), "ok") == 0;
    return SQLITE_OK;
}

bool IsSound(sqlite3* pDB)
{
    bool bSound = false;
    return CheckSound(pDB, bSound) == SQLITE_OK && bSound;
}

unsigned long long FileBytes(const CStringW& strPath)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(strPath, GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A closed database file that can stand in for the owner's: its tblSysInfo names the owner and
// SQLite finds it sound. pbDamaged (when given) tells a file that SQLite found damaged.
bool IsGoodCopyOf(const CStringW& strPath, const CUserID& owner, bool* pbDamaged = nullptr)
{
    if (pbDamaged != nullptr) {
        *pbDamaged = false;
    }
    if (!FileExists(strPath)) {
        return false;
    }
    CConnection pDB;
    if (pDB.Open(PathToUtf8(strPath), SQLITE_OPEN_READONLY) != SQLITE_OK) {
        return false;
    }
    sqlite3_busy_timeout(pDB, CHistoryDB::kBusyTimeoutMs);
    bool bOwner = false;
    bool bSound = IsSound(pDB);
    if (pbDamaged != nullptr) {
        *pbDamaged = !bSound;
    }
    if (bSound) {
        bool bForeign = true;
        if (FindNonTableHistoryObject(pDB, bForeign) != SQLITE_OK || bForeign) {
            return false;
        }
        CStmt stmt;
        if (stmt.Prepare(pDB, "select idOwner from tblSysInfo;") == SQLITE_OK) {
            while (stmt.Step() == SQLITE_ROW) {
                CUserID id = ColumnID(stmt, 0);
                bOwner = id.IsValid() && id == owner;
            }
        }
    }
    return bOwner && bSound;
}

// Moves a file and its journal, if any, to a new name that must not exist yet.
bool MoveWithJournal(const CStringW& strFrom, const CStringW& strTo)
{
    if (!::MoveFileExW(strFrom, strTo, MOVEFILE_COPY_ALLOWED)) {
        return false;
    }
    CStringW strJournal = strFrom + L"-journal";
    if (FileExists(strJournal)) {
        ::MoveFileExW(strJournal, strTo + L"-journal", MOVEFILE_COPY_ALLOWED);
    }
    return true;
}

// The name for a damaged file being set aside: always "MYFILE.db"; an earlier set-aside file is
// first moved on to "BadFILE.db" (or "BadFILE<n>.db" when that exists too), never overwritten.
CStringW PrepareSetAsideName(const CStringW& strFolder)
{
    CStringW strAside = strFolder + L"MYFILE.db";
    if (!FileExists(strAside)) {
        return strAside;
    }
    CStringW strOlder = strFolder + L"BadFILE.db";
    for (int n = 2; FileExists(strOlder) && n < 10000; ++n) {
        strOlder.Format(L"%sBadFILE%d.db", static_cast<const wchar_t*>(strFolder), n);
    }
    if (MoveWithJournal(strAside, strOlder)) {
        return strAside;
    }
    // The earlier copy cannot be moved: keep it where it is and use the free name instead.
    return strOlder;
}

class CAnsiSecret {
public:
    explicit CAnsiSecret(const wchar_t* pszText)
    {
        if (pszText != nullptr && *pszText != 0) {
            int n = ::WideCharToMultiByte(CP_ACP, 0, pszText, -1, nullptr, 0, nullptr, nullptr);
            if (n > 1) {
                m_buf.resize(static_cast<size_t>(n));
                ::WideCharToMultiByte(CP_ACP, 0, pszText, -1, m_buf.data(), n, nullptr, nullptr);
                m_nLength = static_cast<unsigned>(n - 1);
            }
        }
    }
    ~CAnsiSecret()
    {
        if (!m_buf.empty()) {
            ::SecureZeroMemory(m_buf.data(), m_buf.size());
        }
    }
    CAnsiSecret(const CAnsiSecret&) = delete;
    CAnsiSecret& operator=(const CAnsiSecret&) = delete;

    const char* Data() const { return m_buf.empty() ? "" : m_buf.data(); }
    unsigned Length() const { return m_nLength; }

private:
    std::vector<char> m_buf;
    unsigned m_nLength = 0;
};

}  // namespace

// ---- Construction and connection -------------------------------------------------------------

CHistoryDB::CHistoryDB() : m_bOpened(0), m_pSearchDB(nullptr), m_nDamaged(0) {}

CHistoryDB::~CHistoryDB()
{
    Close();
}

void CHistoryDB::Close()
{
    CLockGuard guard(m_conn.Lock());
    CloseLocked();
}

void CHistoryDB::CloseLocked()
{
    {
        CLockGuard searchGuard(m_searchLock);
        if (m_pSearchDB != nullptr) {
            UnwatchConnection(m_pSearchDB);
            sqlite3_close_v2(m_pSearchDB);
            m_pSearchDB = nullptr;
        }
        m_strSearchPath.Empty();
    }
    m_conn.Close();
}

bool CHistoryDB::IsOpen() const
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.Handle() != nullptr;
}

CStringW CHistoryDB::GetPath() const
{
    CLockGuard guard(m_conn.Lock());
    return m_strPath;
}

CStringW CHistoryDB::GetFolder() const
{
    CLockGuard guard(m_conn.Lock());
    return m_strFolder;
}

int CHistoryDB::OpenConnection(const wchar_t* pszPath, bool bCreate)
{
    CConnection conn;
    int rc =
        conn.Open(PathToUtf8(pszPath), SQLITE_OPEN_READWRITE | (bCreate ? SQLITE_OPEN_CREATE : 0));
    if (rc != SQLITE_OK) {
        return rc;
    }
    sqlite3_busy_timeout(conn, kBusyTimeoutMs);
    m_conn.Attach(conn.Detach());
    WatchConnection(m_conn.Handle(), this);
    return SQLITE_OK;
}

int CHistoryDB::OpenPath(const wchar_t* pszPath, bool bUntrusted)
{
    CLockGuard guard(m_conn.Lock());
    CloseLocked();
    if (pszPath == nullptr || *pszPath == 0) {
        return SQLITE_CANTOPEN;
    }
    CConnection pDB;
    int rc =
        pDB.Open(PathToUtf8(pszPath), bUntrusted ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (rc != SQLITE_OK) {
        return rc;
    }
    sqlite3_busy_timeout(pDB, kBusyTimeoutMs);
    if (bUntrusted) {
        sqlite3_db_config(pDB, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(pDB, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(pDB, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(pDB, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        // The unpacked copy is the restore's own file: it is locked once for the whole merge
        // instead of once per statement.
        sqlite3_exec(pDB, "PRAGMA locking_mode=EXCLUSIVE;", nullptr, nullptr, nullptr);
    }
    m_conn.Attach(pDB.Detach());
    m_strPath = pszPath;
    m_strFolder.Empty();
    return SQLITE_OK;
}

sqlite3* CHistoryDB::AcquireSearchConnection()
{
    // Called with m_searchLock held.
    if (m_pSearchDB != nullptr) {
        return m_pSearchDB;
    }
    if (m_strSearchPath.IsEmpty()) {
        return nullptr;
    }
    CConnection pDB;
    // Read-write flags so that a journal left by a crash can be dealt with like on any
    // connection; the connection itself only ever reads.
    if (pDB.Open(PathToUtf8(m_strSearchPath), SQLITE_OPEN_READWRITE) != SQLITE_OK) {
        return nullptr;
    }
    sqlite3_busy_timeout(pDB, kBusyTimeoutMs);
    sqlite3_exec(pDB, "PRAGMA query_only=1;", nullptr, nullptr, nullptr);
    m_pSearchDB = pDB.Detach();
    WatchConnection(m_pSearchDB, this);
    return m_pSearchDB;
}

void CHistoryDB::BeginSearchRun()
{
    CLockGuard guard(m_searchLock);
    sqlite3* pSearch = AcquireSearchConnection();
    if (pSearch != nullptr && sqlite3_get_autocommit(pSearch)) {
        sqlite3_exec(pSearch, "begin transaction;", nullptr, nullptr, nullptr);
    }
}

void CHistoryDB::EndSearchRun()
{
    CLockGuard guard(m_searchLock);
    if (m_pSearchDB != nullptr && !sqlite3_get_autocommit(m_pSearchDB)) {
        sqlite3_exec(m_pSearchDB, "commit transaction;", nullptr, nullptr, nullptr);
    }
}

// ---- Schema and system row ---------------------------------------------------------------------

int CHistoryDB::CreateTables(const char* pszOwnerIdText)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return kNotOpen;
    }
    if (pszOwnerIdText == nullptr) {
        pszOwnerIdText = "";
    }
    const char* const apszTables[] = {kCreateSysInfo,   nullptr,          kCreateIDAlias,
                                      kCreateMeets,     kCreateMeetsConv, kCreateGroups,
                                      kCreateGrpConv,   kCreateSMSInfo,   kCreateP2PDate,
                                      kCreateGroupDate, kCreateDepInfo,   kCreateBmpPath};
    int rc = BeginTransaction();
    if (rc != SQLITE_OK) {
        CommitTransaction();
        return rc;
    }
    for (const char* pszSql : apszTables) {
        if (pszSql != nullptr) {
            rc = m_conn.Exec(pszSql);
        } else {
            rc = m_conn.Exec(
                SqlF("Insert into tblSysInfo(IDVer, idOwner, NewVer, memo) Values(%d, '%s', "
                     "0, '%s');",
                     kSchemaVersion, pszOwnerIdText, kMemoText));
        }
        if (rc != SQLITE_OK) {
            RollbackTransaction();
            return rc;
        }
    }
    return CommitTransaction();
}

int CHistoryDB::SetNewVer(const CUserID& owner, char value)
{
    CLockGuard guard(m_conn.Lock());
    CStringA strOwner;
    owner.FormatToA(strOwner);
    return m_conn.Exec(SqlF("Update tblSysInfo Set NewVer='%d' where idOwner='%s'",
                            static_cast<int>(value), static_cast<const char*>(strOwner)));
}

namespace {

// The first character of the first tblSysInfo row's NewVer, or 0.
char ReadNewVer(CHistoryConnection& db)
{
    CStmt stmt;
    if (db.Prepare(stmt, "Select NewVer from tblSysInfo;") != SQLITE_OK ||
        stmt.Step() != SQLITE_ROW) {
        return 0;
    }
    const unsigned char* p = sqlite3_column_text(stmt, 0);
    return p ? static_cast<char>(p[0]) : 0;
}

}  // namespace

bool CHistoryDB::IsLegacyImported()
{
    CLockGuard guard(m_conn.Lock());
    return ReadNewVer(m_conn) == '1';
}

bool CHistoryDB::IsRestoredCopy()
{
    CLockGuard guard(m_conn.Lock());
    return ReadNewVer(m_conn) == '2';
}

// ---- Transactions ------------------------------------------------------------------------------

int CHistoryDB::BeginTransaction()
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.BeginTransaction();
}

int CHistoryDB::CommitTransaction()
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.CommitTransaction();
}

int CHistoryDB::RollbackTransaction()
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.RollbackTransaction();
}

int CHistoryDB::BeginRead()
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.BeginRead();
}

void CHistoryDB::EndRead()
{
    CLockGuard guard(m_conn.Lock());
    m_conn.EndRead();
}

int CHistoryDB::GetTransactionDepth() const
{
    CLockGuard guard(m_conn.Lock());
    return m_conn.GetTransactionDepth();
}

// ---- Backup copies -----------------------------------------------------------------------------

int CHistoryDB::BackupTo(const wchar_t* pszPath)
{
    CLockGuard guard(m_conn.Lock());
    if (m_conn.Handle() == nullptr) {
        return kNotOpen;
    }
    if (pszPath == nullptr || *pszPath == 0) {
        return SQLITE_CANTOPEN;
    }
    {
        // No copy bigger than a restore may unpack is ever written.
        long long llPages = 0, llPageSize = 0;
        bool bRow = false;
        if (m_conn.QueryInt("PRAGMA page_count;", llPages, bRow) != SQLITE_OK ||
            m_conn.QueryInt("PRAGMA page_size;", llPageSize, bRow) != SQLITE_OK) {
            return SQLITE_IOERR;
        }
        if (llPages < 0 || llPageSize <= 0 ||
            static_cast<unsigned long long>(llPages) * static_cast<unsigned long long>(llPageSize) >
                m_ullMaxFileBytes) {
            return SQLITE_TOOBIG;
        }
    }
    CStringW strTarget(pszPath);
    CStringW strPart = strTarget + L".part";
    ::DeleteFileW(strPart);
    CConnection pDest;
    int rc = pDest.Open(PathToUtf8(strPart), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (rc != SQLITE_OK) {
        ::DeleteFileW(strPart);
        return rc;
    }
    sqlite3_busy_timeout(pDest, kBusyTimeoutMs);
    sqlite3_backup* pBackup = sqlite3_backup_init(pDest, "main", m_conn.Handle(), "main");
    if (pBackup == nullptr) {
        rc = sqlite3_errcode(pDest);
    } else {
        DWORD dwStart = ::GetTickCount();
        for (;;) {
            rc = sqlite3_backup_step(pBackup, -1);
            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
                ::GetTickCount() - dwStart < static_cast<DWORD>(kBusyTimeoutMs)) {
                ::Sleep(50);
                continue;
            }
            break;
        }
        int rcFinish = sqlite3_backup_finish(pBackup);
        rc = rc == SQLITE_DONE ? rcFinish : rc;
    }
    pDest.Close();
    if (rc == SQLITE_OK && !::MoveFileExW(strPart, strTarget, MOVEFILE_REPLACE_EXISTING)) {
        rc = SQLITE_IOERR;
    }
    if (rc != SQLITE_OK) {
        ::DeleteFileW(strPart);
    }
    return rc;
}

// ---- Open --------------------------------------------------------------------------------------

namespace {

// "Select IDVer from tblSysInfo;" on any connection to a history file (the file itself, or the
// copy its crash-left journal was played back into): SQLITE_OK with the version, a damage code
// for a file to set aside, or another failure's code.
int ReadVersionOf(sqlite3* pDB, int& nVersion, bool& bHasVersion)
{
    nVersion = 0;
    bHasVersion = false;
    CStmt stmt;
    int rc = stmt.Prepare(pDB, "Select IDVer from tblSysInfo;");
    if (rc == SQLITE_OK) {
        rc = stmt.Step();
        if (rc == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
                bHasVersion = true;
                nVersion = sqlite3_column_int(stmt, 0);
            }
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK && !IsDamageCode(rc) && (rc & 0xFF) == SQLITE_ERROR) {
        // A readable file without tblSysInfo counts as damaged; other errors do not.
        CStmt probe;
        const int rcProbe = probe.Prepare(pDB,
                                          "select count(*) from sqlite_master where type='table' "
                                          "and name='tblSysInfo' COLLATE NOCASE;");
        if (rcProbe == SQLITE_OK) {
            if (probe.Step() == SQLITE_ROW && sqlite3_column_int(probe, 0) == 0) {
                return SQLITE_NOTADB;
            }
        } else if (IsDamageCode(rcProbe) || (rcProbe & 0xFF) == SQLITE_ERROR) {
            // Not even the schema can be read: SQLite refuses the file at its header (an
            // "unsupported file format" in the schema format field, say). No open of it can
            // ever succeed: it is a damaged file like any other.
            return SQLITE_NOTADB;
        }
    }
    return rc;
}

// The checks that decide whether a history file is set aside, on any connection to it: the whole
// file (integrity_check) when bWhole, or when a version step is due (a step writes to the file:
// it runs on a file SQLite finds sound) unless bWholeDone says that was checked already; the
// version; the objects in the tables' places.
int CheckHistoryFile(sqlite3* pDB, bool bWhole, bool bWholeDone, int& nVersion, bool& bHasVersion)
{
    nVersion = 0;
    bHasVersion = false;
    bool bSound = false;
    if (bWhole && !bWholeDone) {
        const int rc = CheckSound(pDB, bSound);
        if (rc != SQLITE_OK) {
            return rc;
        }
        if (!bSound) {
            return SQLITE_CORRUPT;
        }
    }
    int rc = ReadVersionOf(pDB, nVersion, bHasVersion);
    if (rc != SQLITE_OK) {
        return rc;
    }
    bool bForeign = false;
    rc = FindNonTableHistoryObject(pDB, bForeign);
    if (rc != SQLITE_OK) {
        return rc;
    }
    if (bForeign) {
        return SQLITE_CORRUPT;
    }
    if (!bWhole && !bWholeDone && bHasVersion && nVersion >= 768 && nVersion <= 770) {
        rc = CheckSound(pDB, bSound);
        if (rc != SQLITE_OK) {
            return rc;
        }
        if (!bSound) {
            return SQLITE_CORRUPT;
        }
    }
    return SQLITE_OK;
}

}  // namespace

int CHistoryDB::ReadVersion(int& nVersion, bool& bHasVersion)
{
    return ReadVersionOf(m_conn.Handle(), nVersion, bHasVersion);
}

int CHistoryDB::CheckPassword(const wchar_t* pszPassword)
{
    CAnsiSecret secret(pszPassword);
    CStmt stmt;
    if (stmt.Prepare(m_conn.Handle(), "select * from tblPassword") != SQLITE_OK) {
        return OPEN_NO_PASSWORD_TABLE;
    }
    bool bAnyRow = false;
    CStringA strStored;
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        bAnyRow = true;
        strStored = sqlite3_column_count(stmt) > 1 ? ColumnTextA(stmt, 1) : CStringA();
    }
    if (rc != SQLITE_DONE) {
        return OPEN_NO_PASSWORD_TABLE;
    }
    if (!bAnyRow) {
        // No stored password to compare with: refuse rather than let any password in.
        return OPEN_WRONG_PASSWORD;
    }
    char szDigest[33] = {};
    if (!Md5HexDigest(secret.Data(), secret.Length(), szDigest)) {
        ::SecureZeroMemory(szDigest, sizeof(szDigest));
        return OPEN_NO_PASSWORD_TABLE;
    }
    bool bMatch = std::strcmp(szDigest, strStored) == 0;
    ::SecureZeroMemory(szDigest, sizeof(szDigest));
    return bMatch ? SQLITE_OK : OPEN_WRONG_PASSWORD;
}

int CHistoryDB::RecoverDamagedFile(const CUserID& owner, bool& bSetAside)
{
    bSetAside = false;
    CloseLocked();
    const CStringW strJournal = m_strPath + L"-journal";
    const CStringW strAside = PrepareSetAsideName(m_strFolder);
    const CStringW strAsideJournal = strAside + L"-journal";
    // Moved, never copied: the set-aside file is the file as it was found, byte for byte, and no
    // copy of a file of whatever size is written. A journal left beside it goes with it (it would
    // be played into the replacement otherwise); one left beside the set-aside name by an earlier
    // run belongs to no file any more.
    ::DeleteFileW(strAsideJournal);
    const bool bJournal = FileExists(strJournal);
    if (bJournal && !::MoveFileExW(strJournal, strAsideJournal, 0)) {
        return OPEN_FAILED;
    }
    if (!::MoveFileExW(m_strPath, strAside, 0)) {
        if (bJournal) {
            ::MoveFileExW(strAsideJournal, strJournal, 0);
        }
        return OPEN_FAILED;
    }
    bSetAside = true;
    m_strSetAside = strAside;
    // The damaged file is no longer the history: its mark has done its work.
    ::InterlockedExchange(&m_nDamaged, 0);
    if (!m_strDamageMark.IsEmpty()) {
        ::DeleteFileW(m_strDamageMark);
    }

    // The owner's newest good copy, then the latest good copy ".6" when it is this owner's.
    CStringW strOwner;
    owner.FormatToW(strOwner);
    CStringW strCandidate;
    bool bRestored = false;
    for (int n = 1; n <= 6 && !bRestored; ++n) {
        if (n <= 5) {
            strCandidate.Format(L"%s%s.%d", static_cast<const wchar_t*>(m_strFolder),
                                static_cast<const wchar_t*>(strOwner), n);
        } else {
            strCandidate = m_strFolder + L".6";
        }
        if (FileBytes(strCandidate) <= m_ullMaxFileBytes && IsGoodCopyOf(strCandidate, owner) &&
            ::CopyFileW(strCandidate, m_strPath, TRUE)) {
            bRestored = true;
        }
    }
    if (bRestored) {
        int rc = OpenConnection(m_strPath, false);
        return rc == SQLITE_OK ? SQLITE_OK : OPEN_FAILED;
    }
    int rc = OpenConnection(m_strPath, true);
    if (rc != SQLITE_OK) {
        return rc;
    }
    CStringA strOwnerA;
    owner.FormatToA(strOwnerA);
    rc = CreateTables(strOwnerA);
    if (rc != SQLITE_OK) {
        CloseLocked();
        ::DeleteFileW(m_strPath);
    }
    return rc;
}

namespace {

// The older layout keeps its meetings in a tblMeets without InitiatorID (index, key, time, text);
// the current one names the initiator in a column of its own.
bool HasOlderMeetingLayout(CHistoryConnection& db)
{
    if (!db.TableExists("tblMeets")) {
        return false;
    }
    CStmt stmt;
    if (db.Prepare(stmt, "PRAGMA table_info(tblMeets);") != SQLITE_OK) {
        return false;
    }
    bool bAnyColumn = false;
    while (stmt.Step() == SQLITE_ROW) {
        bAnyColumn = true;
        const unsigned char* p = sqlite3_column_text(stmt, 1);
        if (p != nullptr && sqlite3_stricmp(reinterpret_cast<const char*>(p), "InitiatorID") == 0) {
            return false;
        }
    }
    return bAnyColumn;
}

}  // namespace

bool CHistoryDB::RunVersionSteps(int nVersion, const CUserID& owner, CPeerMap& mapPeers,
                                 BX_Array<CMeetRecord>& arrMeetings, CGroupMap& mapGroups,
                                 bool& bStepRan, bool& bMigrated)
{
    bStepRan = false;
    bMigrated = false;
    if (nVersion < 768 || nVersion > 770) {
        return true;
    }
    auto exec = [this](const char* pszSql) { return m_conn.Exec(pszSql); };
    // A creation whose table is there already has nothing left to do.
    auto create = [this, &exec](const char* pszSql, const char* pszTable) {
        return exec(pszSql) == SQLITE_OK || m_conn.TableExists(pszTable);
    };
    auto writeVersion = [this, &exec](int nNew) {
        return exec(SqlF("Update tblSysInfo Set IDVer = %d, memo = '%s';", nNew, kMemoText)) ==
               SQLITE_OK;
    };

    if (BeginTransaction() != SQLITE_OK) {
        RollbackTransaction();
        return false;
    }
    bool bOk = true;
    // Files of 770 were written both ways: the layout is told by the meeting table's columns.
    bool bOldLayout = nVersion == 770 && HasOlderMeetingLayout(m_conn);
    if (nVersion == 768) {
        bOk = create(kCreateSMSInfo, "tblSMSInfo") && writeVersion(769);
    }
    if (bOk && nVersion <= 769) {
        exec(kCreateP2PDate);
        exec(kCreateGroupDate);
        bOk = create(kCreateDepInfo, "tblDepInfo") && writeVersion(770);
        bOldLayout = true;
    }
    if (bOk) {
        exec(kCreateBmpPath);
        exec("DROP TABLE tblDepInfo;");
        bOk = exec(kCreateDepInfo) == SQLITE_OK && writeVersion(771);
    }
    if (bOk && bOldLayout) {
        BX_List<COldMeetInfo> listOld;
        LoadAllOld(owner, mapPeers, listOld, mapGroups);
        bOk = MigrateMeetings(listOld, arrMeetings) && MigrateGroupConv(mapGroups);
        if (!bOk) {
            arrMeetings.SetSize(0);
        }
    }
    if (!bOk) {
        RollbackTransaction();
        return false;
    }
    if (CommitTransaction() != SQLITE_OK) {
        if (bOldLayout) {
            arrMeetings.SetSize(0);
        }
        return false;
    }
    bStepRan = true;
    bMigrated = bOldLayout;
    return true;
}

int CHistoryDB::CheckOpenedFile(int& nVersion, bool& bHasVersion, bool bWholeDone)
{
    const bool bMarked = FileExists(m_strDamageMark);
    // A file found damaged in an earlier run, and damaged still, is not to be used silently.
    const int rc = CheckHistoryFile(m_conn.Handle(), bMarked, bWholeDone, nVersion, bHasVersion);
    if (rc == SQLITE_OK && bMarked) {
        ::DeleteFileW(m_strDamageMark);  // the whole file is sound after all
        ::InterlockedExchange(&m_nDamaged, 0);
    }
    return rc;
}

int CHistoryDB::CheckPlayedBackCopy(const CUserID& owner)
{
    // SQLite plays a crash-left journal back into the file at the first read of any connection
    // that may write, before a check could look at the file: a damaged file would be set aside
    // with pages the journal wrote into it, and without the journal. So the journal is played
    // back into a copy of the pair first, and the copy is checked as the file would be; the
    // file itself is not touched until the copy is found sound.
    const CStringW strCopy = m_strFolder + owner.FormatW() + L".replay";
    const CStringW strCopyJournal = strCopy + L"-journal";
    const CStringW strJournal = m_strPath + L"-journal";
    struct CCopyPair {
        const CStringW& strFile;
        const CStringW& strJournal;
        void Delete() const
        {
            ::DeleteFileW(strJournal);
            ::DeleteFileW(strFile);
        }
        ~CCopyPair() { Delete(); }
    } copy{strCopy, strCopyJournal};
    copy.Delete();  // one left by a run that stopped here
    if (FileBytes(m_strPath) > m_ullMaxFileBytes || FileBytes(strJournal) > m_ullMaxFileBytes) {
        return SQLITE_TOOBIG;
    }
    if (!::CopyFileW(m_strPath, strCopy, FALSE) ||
        !::CopyFileW(strJournal, strCopyJournal, FALSE)) {
        return SQLITE_IOERR;
    }
    CConnection conn;
    int rc = conn.Open(PathToUtf8(strCopy), SQLITE_OPEN_READWRITE);
    if (rc != SQLITE_OK) {
        return rc;
    }
    sqlite3_busy_timeout(conn, kBusyTimeoutMs);
    // The copy of a file with a crash behind it gets the whole check, whatever else is due.
    int nVersion = 0;
    bool bHasVersion = false;
    return CheckHistoryFile(conn, true, false, nVersion, bHasVersion);
}

int CHistoryDB::OpenLocked(const CUserID& owner, CPeerMap& mapPeers,
                           BX_Array<CMeetRecord>& arrMeetings, CGroupMap& mapGroups,
                           bool* pbRebuildDays, char bCheckPassword, const wchar_t* pszPassword,
                           BYTE bLoadCaches, bool& bNotify)
{
    if (!owner.IsValid()) {
        return OPEN_FAILED;
    }
    // The one place that makes the history's folders.
    HistoryPaths::MakeFolders();
    m_strFolder = HistoryPaths::DeskFolder();
    m_strPath = HistoryPaths::DatabasePath(owner);
    m_strDamageMark = m_strFolder + owner.FormatW() + kDamageMarkSuffix;

    if (!FileExists(m_strPath)) {
        if (bCheckPassword == 1) {
            return OPEN_NO_FILE;
        }
        if (OpenConnection(m_strPath, true) != SQLITE_OK) {
            return OPEN_FAILED;
        }
        CStringA strOwnerA;
        owner.FormatToA(strOwnerA);
        int rc = CreateTables(strOwnerA);
        if (rc != SQLITE_OK) {
            // Our own new file: leave nothing half made behind.
            CloseLocked();
            ::DeleteFileW(m_strPath);
        }
        return rc;
    }
    // Every check that can set the file aside comes before anything writes to it, so that a
    // damaged file is set aside as it was found.
    int nVersion = 0;
    bool bHasVersion = false;
    int rc = SQLITE_OK;
    const EJournal eJournal = CheckJournal(m_strPath, m_ullMaxFileBytes);
    if (eJournal == kJournalRefused) {
        // Looked at before SQLite sees the journal: its rollback would grow the file beyond
        // anything it held (an initial size of 2^31 pages makes a file of terabytes).
        rc = SQLITE_CORRUPT;
    } else {
        bool bWholeDone = false;
        if (eJournal == kJournalPlayable && IsJournalHot(m_strPath)) {
            rc = CheckPlayedBackCopy(owner);
            bWholeDone = rc == SQLITE_OK;
            if (!IsDamageCode(rc)) {
                // Sound once played back (or no copy could be made: then the journal is played
                // back in place as ever, so that the crash loses nothing).
                rc = SQLITE_OK;
            }
        }
        if (rc == SQLITE_OK) {
            if (OpenConnection(m_strPath, false) != SQLITE_OK) {
                return OPEN_FAILED;
            }
            rc = CheckOpenedFile(nVersion, bHasVersion, bWholeDone);
        }
    }
    if (rc != SQLITE_OK) {
        if (!IsDamageCode(rc)) {
            CloseLocked();
            return OPEN_FAILED;
        }
        bool bSetAside = false;
        rc = RecoverDamagedFile(owner, bSetAside);
        bNotify = bSetAside;
        if (rc != SQLITE_OK) {
            CloseLocked();
            return rc;
        }
        rc = ReadVersion(nVersion, bHasVersion);
        if (rc != SQLITE_OK) {
            CloseLocked();
            return OPEN_FAILED;
        }
    }

    if (bCheckPassword == 1) {
        rc = CheckPassword(pszPassword);
        if (rc != SQLITE_OK) {
            CloseLocked();
            return rc;
        }
    }

    bool bStepRan = false;
    bool bMigrated = false;
    bool bUpgraded = !bHasVersion || RunVersionSteps(nVersion, owner, mapPeers, arrMeetings,
                                                     mapGroups, bStepRan, bMigrated);
    if (bStepRan && pbRebuildDays != nullptr) {
        *pbRebuildDays = true;
    }
    if (bMigrated) {
        // The migration loaded the caches from the older layout.
    } else if (!bUpgraded && bHasVersion &&
               (nVersion <= 769 || (nVersion == 770 && HasOlderMeetingLayout(m_conn)))) {
        // Still the older layout: only what it shares with the current one is loaded.
        LoadAliasesWithLastTime(mapPeers);
        LoadGroups(owner, mapGroups);
    } else if (bLoadCaches) {
        CHistoryReadScope read(*this);
        LoadAll(owner, mapPeers, arrMeetings, mapGroups);
    }
    return SQLITE_OK;
}

int CHistoryDB::Open(const CUserID& owner, CPeerMap& mapPeers, BX_Array<CMeetRecord>& arrMeetings,
                     CGroupMap& mapGroups, bool* pbRebuildDays, char bCheckPassword,
                     const wchar_t* pszPassword, BYTE bLoadCaches)
{
    bool bNotify = false;
    int nResult = OPEN_FAILED;
    {
        CLockGuard guard(m_conn.Lock());
        CloseLocked();
        m_strPath.Empty();
        m_strFolder.Empty();
        m_strDamageMark.Empty();
        m_strSetAside.Empty();
        ::InterlockedExchange(&m_nDamaged, 0);
        m_owner = owner;
        nResult = OpenLocked(owner, mapPeers, arrMeetings, mapGroups, pbRebuildDays, bCheckPassword,
                             pszPassword, bLoadCaches, bNotify);
        if (m_conn.Handle() != nullptr) {
            CLockGuard searchGuard(m_searchLock);
            m_strSearchPath = m_strPath;
        }
    }
    if (bNotify) {
        // After the lock is released: the shell's message box runs a message loop.
        StoreHost::NotifyHistoryDamaged();
    }
    return nResult;
}
