// The data manager: the singleton, the answers of its open and the opened mark, the marks of
// NewVer, the caches and day indexes that an open loads, reopening and the picture folder.
//
// The password rows, the code page 936 digest, the damaged-file recovery and the schema steps are
// tested once, at the database class (test_historydb_*.cpp); here each answer is met once as the
// login sees it. Every fixture database is written with raw SQLite in a fresh temporary program
// folder.
#include <windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "BX_DateTimeEx.h"
#include "ScrollkeepData.h"
#include "StoreHost.h"
#include "client_schema_test_support.h"

namespace {

using client_schema::kGroupColumns;
using client_schema::kPeerColumns;

// Written as the owner's password row by AddPasswordTable; the "right password" case expects an
// open with L"secret" to match it, and "wrong password" expects L"other" not to.
const char kSecretDigest[] = "5eb65d433a752f20d1da4eb86c784c8a";  // MD5 of "secret"

// Converts a wide string to UTF-8. The first call measures the result including its terminator, so
// the string is sized n - 1. A failed conversion (n == 0) or an empty input (n == 1) gives an
// empty string without a second call.
std::string Narrow(const wchar_t* psz)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, psz, -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, psz, -1, &s[0], n, nullptr, nullptr);
    return s;
}

// Deletes a folder and everything under it, depth first, so that each folder is empty before
// RemoveDirectoryW is tried. Attributes are reset to normal first so that read-only files can be
// deleted too. A folder that does not exist makes both the search and the removal fail quietly.
void RemoveTree(const std::wstring& strFolder)
{
    WIN32_FIND_DATAW fd;
    HANDLE hFind = ::FindFirstFileW((strFolder + L"\\*").c_str(), &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = strFolder + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else {
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(hFind, &fd));
        ::FindClose(hFind);
    }
    ::RemoveDirectoryW(strFolder.c_str());
}

// GetFileAttributesW succeeds for folders too, so a folder in the file's place also counts as
// existing.
bool FileExists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A raw connection to a fixture or result database.
class RawDb {
public:
    // A failed open only records a non-fatal failure; the object still exists and its handle is
    // closed by the destructor whatever the result.
    explicit RawDb(const std::wstring& path)
    {
        // sqlite3_open16 would make a UTF-16 database; the client's files are UTF-8.
        if (sqlite3_open(Narrow(path.c_str()).c_str(), &m_pDB) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << Narrow(path.c_str());
        }
    }
    ~RawDb() { sqlite3_close(m_pDB); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // sqlite3_exec runs every statement in the text. A failure is a non-fatal expectation that
    // shows the SQL and SQLite's message; sqlite3_free accepts the null left when there is no
    // error.
    void Exec(const std::string& sql)
    {
        char* pszError = nullptr;
        const int rc = sqlite3_exec(m_pDB, sql.c_str(), nullptr, nullptr, &pszError);
        EXPECT_EQ(SQLITE_OK, rc) << sql << ": " << (pszError ? pszError : "");
        sqlite3_free(pszError);
    }
    // The first cell of the first row as text; "<none>" without a row, "<null>" for NULL.
    std::string Text(const std::string& sql)
    {
        // "<error>" marks SQL that does not prepare, so a mistyped query cannot compare equal to a
        // real value.
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(m_pDB, sql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK)
            return "<error>";
        std::string s = "<none>";
        if (sqlite3_step(pStmt) == SQLITE_ROW) {
            const unsigned char* p = sqlite3_column_text(pStmt, 0);
            s = p ? reinterpret_cast<const char*>(p) : "<null>";
        }
        sqlite3_finalize(pStmt);
        return s;
    }
    // Counts table entries in sqlite_master with that exact name, so an index or view of the same
    // name does not count.
    bool HasTable(const std::string& table)
    {
        return Text("select count(*) from sqlite_master where type='table' and name='" + table +
                    "'") == "1";
    }
    // A message text in the stored form: UTF-16LE with its zero unit.
    void InsertContent(const std::string& sqlWithOneParam, const wchar_t* pszText)
    {
        // A failed prepare ends this helper through ASSERT_EQ, which returns from the function
        // before the statement is used.
        sqlite3_stmt* pStmt = nullptr;
        ASSERT_EQ(SQLITE_OK,
                  sqlite3_prepare_v2(m_pDB, sqlWithOneParam.c_str(), -1, &pStmt, nullptr))
            << sqlWithOneParam;
        // Byte count including the terminating unit; with the 2-byte wchar_t of Windows, L"hello"
        // is 6 units and so 12 bytes. SQLITE_TRANSIENT makes SQLite take its own copy before the
        // call returns.
        const int n = static_cast<int>((wcslen(pszText) + 1) * sizeof(wchar_t));
        sqlite3_bind_blob(pStmt, 1, pszText, n, SQLITE_TRANSIENT);
        EXPECT_EQ(SQLITE_DONE, sqlite3_step(pStmt)) << sqlWithOneParam;
        sqlite3_finalize(pStmt);
    }

private:
    sqlite3* m_pDB = nullptr;
};

// Counts the damage notices that the store sends through StoreHost; TearDown expects none for
// these fixtures.
class RecordingNotice : public IStoreNotice {
public:
    void OnHistoryDamaged() override { ++m_nDamaged; }
    int m_nDamaged = 0;
};

// Returns the day count that BX_DateEx holds for a date. The fixtures key tblP2PDate and
// tblGroupDate by this number, and the tests look up the day maps by it.
int DayNumber(int y, int m, int d)
{
    BX_DateEx day;
    EXPECT_TRUE(day.SetDate(y, m, d));
    return day.m_nDays;
}

class DataManagerTest : public ::testing::Test {
protected:
    // The root folder name combines the process ID with a counter, so tests in one run and runs in
    // parallel do not share folders. Leftovers of a crashed run are removed before the folder is
    // created.
    void SetUp() override
    {
        wchar_t szTemp[MAX_PATH];
        ASSERT_NE(0u, ::GetTempPathW(MAX_PATH, szTemp));
        static int s_nCounter = 0;
        m_strRoot = std::wstring(szTemp) + L"skdata_dm_" +
                    std::to_wstring(::GetCurrentProcessId()) + L"_" + std::to_wstring(++s_nCounter);
        RemoveTree(m_strRoot);
        ASSERT_TRUE(::CreateDirectoryW(m_strRoot.c_str(), nullptr));
        m_strProgram = m_strRoot + L"\\";
        m_strVantor = m_strProgram + L"vantordesk\\";
        m_strHistory = m_strVantor + L"history\\";
        // The data manager builds every path under this program folder, so all of its files land
        // inside the temporary root. The previous notice is kept so that TearDown can restore it.
        StoreHost::SetProgramFolder(m_strProgram.c_str());
        m_pPrevNotice = StoreHost::SetNotice(&m_notice);
    }

    void TearDown() override
    {
        // The data manager is destroyed first, while the fixture's program folder and notice are
        // still installed. Only then are the host settings restored and the folder deleted.
        m_pData.reset();
        // No fixture here is damaged: the notice must never have been given.
        EXPECT_EQ(0, m_notice.m_nDamaged);
        StoreHost::SetNotice(m_pPrevNotice);
        StoreHost::SetProgramFolder(CStringW());
        RemoveTree(m_strRoot);
    }

    // The database of an owner is history\<owner>.db under the program's vantordesk folder.
    std::wstring DbPath(const wchar_t* pszOwner = L"12345") const
    {
        return m_strHistory + pszOwner + L".db";
    }

    void MakeFolders()
    {
        ::CreateDirectoryW(m_strVantor.c_str(), nullptr);
        ::CreateDirectoryW(m_strHistory.c_str(), nullptr);
    }

    // A database of the current layout for owner 12345 with its system row.
    void MakeCurrentDb(const char* pszNewVer, const wchar_t* pszOwner = L"12345",
                       int nVersion = 771)
    {
        // The folders may already exist; CreateDirectoryW then fails, and its result is ignored on
        // purpose.
        MakeFolders();
        RawDb db(DbPath(pszOwner));
        for (const char* psz : client_schema::kSchema) db.Exec(psz);
        // The system row carries the layout version (771 unless given), the owner's ID and the
        // NewVer mark that the open tests and rewrites.
        db.Exec(client_schema::SysInfoRow(nVersion, Narrow(pszOwner), pszNewVer));
    }

    void AddPasswordTable(const std::vector<const char*>& digests)
    {
        // Always the database of owner 12345. Each digest gets its own row, with owners counted up
        // from 12345: two digests give rows for '12345' and '12346'. A null digest is stored as
        // NULL.
        RawDb db(DbPath());
        db.Exec(
            "Create Table tblPassword (UserID vchar[24] NOT NULL,Password varchar[128],PRIMARY "
            "KEY(UserID));");
        int n = 0;
        for (const char* pszDigest : digests) {
            const std::string value = pszDigest ? "'" + std::string(pszDigest) + "'" : "NULL";
            db.Exec("Insert into tblPassword values('1234" + std::to_string(5 + n++) + "', " +
                    value + ");");
        }
    }

    // Created on first use, so after m_pData.reset() the next call gives a fresh data manager with
    // empty caches.
    CScrollkeepData& Data()
    {
        if (!m_pData)
            m_pData.reset(new CScrollkeepData);
        return *m_pData;
    }

    int Open(bool bCheckPassword = false, const wchar_t* pszPassword = nullptr,
             const wchar_t* pszOwner = L"12345")
    {
        // The owner as a login would hold it, parsed from its text.
        CUserID owner;
        // Parsing is what turns texts such as L" 00012345 " into an ID, and it leaves L"abc" or a
        // path without a valid ID, which the open then refuses.
        owner.ParseW(pszOwner);
        return Data().Open(owner, bCheckPassword, pszPassword);
    }

    std::wstring m_strRoot, m_strProgram, m_strVantor, m_strHistory;
    RecordingNotice m_notice;
    IStoreNotice* m_pPrevNotice = nullptr;
    std::unique_ptr<CScrollkeepData> m_pData;
};

// GetInstance is the process-wide object, separate from the fixture's m_pData; it is released here
// so later tests start without it.
TEST_F(DataManagerTest, SingletonIsCreatedOnceAndReleased)
{
    CScrollkeepData* p = CScrollkeepData::GetInstance();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(p, CScrollkeepData::GetInstance());
    EXPECT_EQ(-1, p->m_nTimeRange);
    EXPECT_EQ(1, p->m_nLanguage);
    EXPECT_EQ(0, p->m_bNoDbWrite);
    EXPECT_EQ(0, p->m_bTreeBusy);
    EXPECT_EQ(0, p->m_bNoGroups);
    EXPECT_FALSE(p->m_bRebuildDays);
    // Every cache map is expected to be built with the same hash table size.
    EXPECT_EQ(CScrollkeepData::kCacheHashSize, p->m_mapPeers.GetHashTableSize());
    EXPECT_EQ(CScrollkeepData::kCacheHashSize, p->m_mapGroups.GetHashTableSize());
    EXPECT_EQ(CScrollkeepData::kCacheHashSize, p->m_mapP2PDays.GetHashTableSize());
    EXPECT_EQ(CScrollkeepData::kCacheHashSize, p->m_mapDepartments.GetHashTableSize());
    // Days share a key in runs of 16: the group-day map gets the big table too.
    EXPECT_EQ(CScrollkeepData::kCacheHashSize, p->m_mapGroupDays.GetHashTableSize());
    CScrollkeepData::ReleaseInstance();
    // After ReleaseInstance, GetInstance has to build a new object rather than return null.
    CScrollkeepData* q = CScrollkeepData::GetInstance();
    ASSERT_NE(nullptr, q);
    CScrollkeepData::ReleaseInstance();
}

// Selects what the case places on disk before the open: nothing, a NewVer-1 database with or
// without a password table, or a folder where the database file belongs.
enum class Setup { None, NewVer1WithPassword, NewVer1NoPasswordTable, Folder };

struct OpenCase {
    const char* pszName;
    Setup setup;
    const wchar_t* pszOwner;
    bool bCheckPassword;
    const wchar_t* pszPassword;
    // The expected answer of Open and the expected value of the database class's opened mark.
    int nResult;
    BYTE bOpenedMark;
};

// What the login sees: the database open's answer passed on, and the opened mark set for every
// answer but 1004. The database class's own tests go through the password rows, the code page 936
// digest and the damaged-file recovery; here each answer is met once.
TEST_F(DataManagerTest, OpenAnswersReachTheCallerAndSetTheOpenedMark)
{
    // With the password test asked for, a missing file answers OPEN_NO_FILE, and the check below
    // expects no file to be made. Without the password test, the same missing file is created and
    // answers 0. The last three owners are texts that give no valid owner.
    const OpenCase cases[] = {
        {"new file", Setup::None, L"12345", false, nullptr, 0, 1},
        {"new file, password test", Setup::None, L"12345", true, L"secret",
         CScrollkeepData::OPEN_NO_FILE, 1},
        {"right password", Setup::NewVer1WithPassword, L"12345", true, L"secret", 0, 1},
        {"wrong password", Setup::NewVer1WithPassword, L"12345", true, L"other",
         CScrollkeepData::OPEN_WRONG_PASSWORD, 1},
        {"password not asked", Setup::NewVer1WithPassword, L"12345", false, L"other", 0, 1},
        {"no password table", Setup::NewVer1NoPasswordTable, L"12345", true, L"secret",
         CScrollkeepData::OPEN_NO_PASSWORD_TABLE, 1},
        {"folder in the file's place", Setup::Folder, L"12345", false, nullptr,
         CScrollkeepData::OPEN_FAILED, 0},
        {"owner not an ID", Setup::None, L"abc", false, nullptr, CScrollkeepData::OPEN_FAILED, 0},
        {"owner of kind 0", Setup::None, L"1234", false, nullptr, CScrollkeepData::OPEN_FAILED, 0},
        {"owner with a path", Setup::None, L"..\\12345", false, nullptr,
         CScrollkeepData::OPEN_FAILED, 0},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case starts from a new data manager and with no vantordesk folder, so no database
        // of an earlier case is left behind; substr drops the trailing backslash before the
        // removal.
        m_pData.reset();
        RemoveTree(m_strVantor.substr(0, m_strVantor.size() - 1));
        switch (c.setup) {
            case Setup::None:
                break;
            case Setup::NewVer1WithPassword:
                MakeCurrentDb("1");
                AddPasswordTable({kSecretDigest});
                break;
            case Setup::NewVer1NoPasswordTable:
                MakeCurrentDb("1");
                break;
            case Setup::Folder:
                MakeFolders();
                // A folder at the database's own path makes the open fail without any database
                // file being involved.
                ASSERT_TRUE(::CreateDirectoryW(DbPath().c_str(), nullptr));
                break;
        }
        EXPECT_EQ(c.nResult, Open(c.bCheckPassword, c.pszPassword, c.pszOwner));
        // The opened mark is 1 for every answer except OPEN_FAILED in this table, even for a
        // refused password or a missing file.
        EXPECT_EQ(c.bOpenedMark, Data().m_db.m_bOpened);
        // Only a successful open leaves a connection behind.
        EXPECT_EQ(c.nResult == 0, Data().m_db.IsOpen());
        if (c.nResult == CScrollkeepData::OPEN_NO_FILE) {
            EXPECT_FALSE(FileExists(DbPath()));
        }
        if (c.nResult == 0) {
            // Only a successful open has set the owner and the legacy folder, which is
            // history\<owner> without an extension.
            EXPECT_TRUE(Data().m_ownerId == CUserID(12345, 0));
            EXPECT_STREQ((m_strHistory + L"12345").c_str(), Data().m_szLegacyFolder);
        }
        // Only the "owner not an ID" style cases reach here; the folder case fails with a valid
        // owner.
        if (c.nResult == CScrollkeepData::OPEN_FAILED && c.setup == Setup::None) {
            // An owner that is no valid ID names no folder and no file.
            EXPECT_EQ(L'\0', Data().m_szLegacyFolder[0]);
            EXPECT_TRUE(Data().GetImageFolder().IsEmpty());
            // Expects that no fallback name is used for a file when the owner is invalid.
            EXPECT_FALSE(FileExists(m_strHistory + L"Invalid ID.db"));
        }
    }
}

TEST_F(DataManagerTest, NewDatabaseWithoutLegacyFilesIsMarkedConverted)
{
    // Opening with no file and no password test creates the database.
    ASSERT_EQ(0, Open());
    RawDb db(DbPath());
    // A new database gets layout version 771 and NewVer 1 straight away, and no day index rebuild
    // is scheduled.
    EXPECT_EQ("771", db.Text("select IDVer from tblSysInfo"));
    EXPECT_EQ("1", db.Text("select NewVer from tblSysInfo"));
    EXPECT_FALSE(Data().m_bRebuildDays);
}

TEST_F(DataManagerTest, DailyCopyRunsOnItsOwnThreadOnceAsked)
{
    // Before any open there is no database to copy, so the start is refused and the outcome stays
    // kNotRun.
    EXPECT_FALSE(Data().StartDailyBackup());  // nothing open yet
    EXPECT_EQ(Data().GetDailyBackupOutcome(), CDailyBackup::kNotRun);
    ASSERT_EQ(0, Open());
    // The newest daily copy is named <owner>.1 in the vantordesk folder.
    const std::wstring strNewest = m_strVantor + L"12345.1";
    EXPECT_FALSE(FileExists(strNewest));  // the open itself never copies
    ASSERT_TRUE(Data().StartDailyBackup());
    // Waits up to 60000 ms for the copy thread, so a stuck copy fails the test instead of hanging
    // it.
    ASSERT_TRUE(Data().WaitDailyBackup(60000));
    EXPECT_EQ(Data().GetDailyBackupOutcome(), CDailyBackup::kRotated);
    EXPECT_TRUE(FileExists(strNewest));
    // Once a day: the next run finds today's copy.
    ASSERT_TRUE(Data().StartDailyBackup());
    ASSERT_TRUE(Data().WaitDailyBackup(60000));
    EXPECT_EQ(Data().GetDailyBackupOutcome(), CDailyBackup::kUpToDate);
}

TEST_F(DataManagerTest, RefusedOpenKeepsTheCaches)
{
    MakeCurrentDb("1");
    AddPasswordTable({kSecretDigest});
    CAliasInfo info;
    info.m_strAlias = L"kept";
    // A cache entry placed before the open, so the test can see whether a refused open wipes it.
    Data().m_mapPeers[CUserID(23456, 0)] = info;
    // With this set, a successful open loads the caches (see
    // OpenWithWriteSuppressLoadsCachesAndDayIndexes), so this case needs the flag to reach the
    // loading path at all.
    Data().m_bNoDbWrite = 1;
    EXPECT_EQ(CScrollkeepData::OPEN_WRONG_PASSWORD, Open(true, L"wrong"));
    CAliasInfo out;
    ASSERT_TRUE(Data().m_mapPeers.Lookup(CUserID(23456, 0), out));
    EXPECT_TRUE(out.m_strAlias == L"kept");
}

TEST_F(DataManagerTest, RestoredCopyOpensWithoutImportAndIsMarkedAgain)
{
    // NewVer "2" marks a restored copy; the test expects the open to rewrite it to "1" without
    // importing the legacy files.
    MakeCurrentDb("2");
    // A legacy index is present, but a restored copy never imports.
    ::CreateDirectoryW((m_strHistory + L"12345").c_str(), nullptr);
    // An empty legacy index file is enough to be present; its content is never read if no import
    // happens.
    HANDLE h = ::CreateFileW((m_strHistory + L"12345\\12345.ind").c_str(), GENERIC_WRITE, 0,
                             nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ::CloseHandle(h);

    ASSERT_EQ(0, Open());
    EXPECT_FALSE(Data().m_bRebuildDays);
    RawDb db(DbPath());
    EXPECT_EQ("1", db.Text("select NewVer from tblSysInfo"));
}

TEST_F(DataManagerTest, OpenWithoutLegacyFilesMarksTheDatabaseConverted)
{
    MakeCurrentDb("0");
    ASSERT_EQ(0, Open());
    RawDb db(DbPath());
    EXPECT_EQ("1", db.Text("select NewVer from tblSysInfo"));
    EXPECT_FALSE(Data().m_bRebuildDays);
}

// A database of the current layout with one peer, one meeting, one group and both day indexes.
void FillCurrentHistory(RawDb& db)
{
    // The escaped bytes and the doubled quote check that the alias is read back as the single wide
    // character and one apostrophe compared at 825.
    db.Exec("Insert into tblIDAlias values('23456', 'Zh\xE5\xBC\xA0 O''Neil', '1');");
    // The seven-digit ID is expected to come back as CUserID(90001, 10), and that is how the day
    // index at 849 compares it.
    db.Exec("Insert into tblIDAlias values('9000110', 'two-part', '1');");
    // A peer with HaveP2p '0' and no message table is still cached; the open loads three peers,
    // not two.
    db.Exec("Insert into tblIDAlias values('34567', 'no history', '0');");
    db.Exec(std::string("Create Table tbl23456 (") + kPeerColumns + ");");
    db.InsertContent(
        "Insert into tbl23456 (SenderID, SendTime, MsgType, MsgContent) "
        "values('23456', '2008-03-04 10:00:00', 0, ?);",
        L"hello");
    // The later of the two messages with this peer, so the cached last time expected below is
    // 2008-03-05 14:07:09.
    db.InsertContent(
        "Insert into tbl23456 (SenderID, SendTime, MsgType, MsgContent) "
        "values('12345', '2008-03-05 14:07:09', 0, ?);",
        L"it's me");
    db.Exec(std::string("Create Table tbl9000110 (") + kPeerColumns + ");");
    db.InsertContent(
        "Insert into tbl9000110 (SenderID, SendTime, MsgType, MsgContent) "
        "values('9000110', '2008-03-05 09:00:00', 0, ?);",
        L"hi");
    // MeetID is given as text; the cache is expected to hold it as the number 7.
    db.Exec(
        "Insert into tblMeets(InitiatorID, MeetID,TimeStart,Attendees) Values('23456', "
        "'7','2008-03-06 08:00:00','23456,12345');");
    // This meeting starts before meeting 7, so the start-ordered array holds it first.
    db.Exec(
        "Insert into tblMeets(InitiatorID, MeetID,TimeStart,Attendees) Values('12345', "
        "'3','2008-03-01 08:00:00','');");
    db.Exec("Insert into tblGroups(GrpID, GrpName) Values(100, 'team');");
    db.Exec(std::string("Create Table tblGrpConv100(") + kGroupColumns + ");");
    db.InsertContent(
        "Insert into tblGrpConv100( SenderID, RecvID, SendTime, MsgContent) "
        "values('23456', '0', '2008-03-05 11:00:00', ?);",
        L"group hello");
    // The P2P day index holds a comma-separated list of peer IDs for each day number.
    db.Exec("Insert into tblP2PDate(P2PDate, ListUserIDs) values(" +
            std::to_string(DayNumber(2008, 3, 5)) + ", '23456,9000110');");
    db.Exec("Insert into tblP2PDate(P2PDate, ListUserIDs) values(" +
            std::to_string(DayNumber(2008, 3, 4)) + ", '23456');");
    db.Exec("insert into tblGroupDate(GroupDate, ListGroupIDs) values(" +
            std::to_string(DayNumber(2008, 3, 5)) + ",'100');");
}

TEST_F(DataManagerTest, OpenWithWriteSuppressLoadsCachesAndDayIndexes)
{
    MakeCurrentDb("1");
    {
        RawDb db(DbPath());
        FillCurrentHistory(db);
    }
    // With writing suppressed, the open fills the peer, meeting, group and day caches from the
    // database.
    Data().m_bNoDbWrite = 1;
    ASSERT_EQ(0, Open());

    CScrollkeepData& d = Data();
    ASSERT_EQ(3, d.m_mapPeers.GetCount());
    CAliasInfo info;
    ASSERT_TRUE(d.m_mapPeers.Lookup(CUserID(23456, 0), info));
    EXPECT_TRUE(info.m_strAlias == L"Zh\x5F20 O'Neil") << Narrow(info.m_strAlias);
    EXPECT_EQ(1, info.m_bHaveP2P);
    // The peer cache fills this field with -1 for every loaded peer.
    EXPECT_EQ(-1, info.m_nReserved);
    EXPECT_EQ(2008, info.m_lastTime.GetYear());
    EXPECT_EQ(5, info.m_lastTime.GetDay());
    EXPECT_EQ(14, info.m_lastTime.GetHour());
    ASSERT_TRUE(d.m_mapPeers.Lookup(CUserID(34567, 0), info));
    EXPECT_EQ(0, info.m_bHaveP2P);

    ASSERT_EQ(2, d.m_arrMeetings.GetSize());
    EXPECT_EQ(3, d.m_arrMeetings[0].m_nMeetID);  // start order
    EXPECT_EQ(7, d.m_arrMeetings[1].m_nMeetID);
    EXPECT_TRUE(d.m_arrMeetings[1].m_idInitiator == CUserID(23456, 0));
    // The two attendees come from the list '23456,12345' of meeting 7.
    EXPECT_EQ(2, d.m_arrMeetings[1].m_arrAttendees.GetSize());

    CGroupInfo* pGroup = nullptr;
    ASSERT_TRUE(d.m_mapGroups.Lookup(100, pGroup));
    ASSERT_NE(nullptr, pGroup);
    EXPECT_TRUE(pGroup->m_strName == L"team");

    CUserIDArray* pPeers = nullptr;
    ASSERT_TRUE(d.m_mapP2PDays.Lookup(static_cast<UINT>(DayNumber(2008, 3, 5)), pPeers));
    ASSERT_EQ(2, pPeers->GetSize());
    EXPECT_TRUE((*pPeers)[0] == CUserID(23456, 0));
    EXPECT_TRUE((*pPeers)[1] == CUserID(90001, 10));
    ASSERT_TRUE(d.m_mapP2PDays.Lookup(static_cast<UINT>(DayNumber(2008, 3, 4)), pPeers));
    EXPECT_EQ(1, pPeers->GetSize());

    BX_Array<int>* pGroups = nullptr;
    ASSERT_TRUE(d.m_mapGroupDays.Lookup(BX_DateEx(DayNumber(2008, 3, 5)), pGroups));
    ASSERT_EQ(1, pGroups->GetSize());
    EXPECT_EQ(100, (*pGroups)[0]);
    EXPECT_FALSE(d.m_bRebuildDays);

    // Loading again replaces what the maps held instead of adding to it.
    EXPECT_EQ(0, d.LoadP2PDayIndex(d.m_ownerId));
    EXPECT_EQ(2, d.m_mapP2PDays.GetCount());
    ASSERT_EQ(0, Open());
    EXPECT_EQ(2, d.m_mapP2PDays.GetCount());
    EXPECT_EQ(1, d.m_mapGroupDays.GetCount());
    EXPECT_EQ(3, d.m_mapPeers.GetCount());
    EXPECT_EQ(2, d.m_arrMeetings.GetSize());
    EXPECT_EQ(1, d.m_mapGroups.GetCount());
}

TEST_F(DataManagerTest, OpenWithoutWriteSuppressLoadsNothing)
{
    MakeCurrentDb("1");
    {
        RawDb db(DbPath());
        FillCurrentHistory(db);
    }
    // Without m_bNoDbWrite the open only opens the database and leaves every cache empty.
    ASSERT_EQ(0, Open());
    EXPECT_EQ(0, Data().m_mapPeers.GetCount());
    EXPECT_EQ(0, Data().m_arrMeetings.GetSize());
    EXPECT_EQ(0, Data().m_mapGroups.GetCount());
    EXPECT_EQ(0, Data().m_mapP2PDays.GetCount());
    EXPECT_EQ(0, Data().m_mapGroupDays.GetCount());

    // The reopen neither tests a password nor loads the caches.
    AddPasswordTable({kSecretDigest});
    EXPECT_EQ(0, Data().ReopenStore());
    EXPECT_TRUE(Data().m_db.IsOpen());
    EXPECT_EQ(0, Data().m_mapPeers.GetCount());
}

TEST_F(DataManagerTest, UpgradeFrom770RebuildsBothDayIndexes)
{
    MakeCurrentDb("1", L"12345", 770);
    {
        RawDb db(DbPath());
        db.Exec("drop table tblstrPahtForBmp;");
        FillCurrentHistory(db);
        // An index row that the rebuild must replace, not add to.
        db.Exec("delete from tblP2PDate;");
        db.Exec("Insert into tblP2PDate(P2PDate, ListUserIDs) values(" +
                std::to_string(DayNumber(2008, 3, 5)) + ", '23456');");
        // With no group day rows left, the group index can only come back through the rebuild from
        // the message tables.
        db.Exec("delete from tblGroupDate;");
    }
    Data().m_bNoDbWrite = 1;
    ASSERT_EQ(0, Open());
    // An upgrade from 770 schedules the day index rebuild, and the maps below already hold its
    // result.
    EXPECT_TRUE(Data().m_bRebuildDays);

    CUserIDArray* pPeers = nullptr;
    ASSERT_TRUE(Data().m_mapP2PDays.Lookup(static_cast<UINT>(DayNumber(2008, 3, 5)), pPeers));
    ASSERT_EQ(2, pPeers->GetSize());
    ASSERT_TRUE(Data().m_mapP2PDays.Lookup(static_cast<UINT>(DayNumber(2008, 3, 4)), pPeers));
    EXPECT_EQ(1, pPeers->GetSize());
    BX_Array<int>* pGroups = nullptr;
    ASSERT_TRUE(Data().m_mapGroupDays.Lookup(BX_DateEx(DayNumber(2008, 3, 5)), pGroups));
    EXPECT_EQ(100, (*pGroups)[0]);

    RawDb db(DbPath());
    EXPECT_EQ("771", db.Text("select IDVer from tblSysInfo"));
    EXPECT_EQ("1", db.Text("select count(*) from tblP2PDate where P2PDate=" +
                           std::to_string(DayNumber(2008, 3, 5))));
    // After the rebuild each day has exactly one row: two P2P days and one group day.
    EXPECT_EQ("2", db.Text("select count(*) from tblP2PDate"));
    EXPECT_EQ("1", db.Text("select count(*) from tblGroupDate"));
}

TEST_F(DataManagerTest, UpgradeFrom768MigratesIntoTheCaches)
{
    MakeFolders();
    {
        RawDb db(DbPath());
        db.Exec(client_schema::kSchema[0]);
        db.Exec(client_schema::kSchema[1]);
        // The older meeting layout, with MeetKey, MeetTime and MeetText columns instead of
        // initiator and MeetID.
        db.Exec(
            "Create Table tblMeets(IndexID INTEGER PRIMARY KEY, MeetKey varchar[64], MeetTime "
            "time, MeetText varchar[256]);");
        db.Exec(client_schema::kSchema[3]);
        db.Exec(client_schema::kSchema[4]);
        db.Exec(client_schema::kSchema[5]);
        db.Exec(
            "Insert into tblSysInfo(IDVer, idOwner, NewVer, memo) Values(768, '12345', '1', "
            "'vantor histroy db file 3.0');");
        db.Exec("Insert into tblIDAlias values('23456', 'peer', '1');");
        db.Exec(std::string("Create Table tbl23456 (") + kPeerColumns + ");");
        db.InsertContent(
            "Insert into tbl23456 (SenderID, SendTime, MsgType, MsgContent) "
            "values('23456', '2008-03-04 10:00:00', 0, ?);",
            L"hello");
        // The test expects this one old row to come back as initiator 12345 with MeetID 5 and two
        // attendees.
        db.Exec("Insert into tblMeets values(1, '123455', '2008-03-06 08:00:00', 'old');");
        // The messages of the old meeting are in the shared tblMeetsConv, found by MeetIndex; the
        // upgrade is expected to move both into tblMConv12345 under MeetID 5.
        db.InsertContent(
            "Insert into tblMeetsConv(MeetIndex, SenderID, SendTime, MsgContent) "
            "values(1, '23456', '2008-03-06 08:00:01', ?);",
            L"first");
        db.InsertContent(
            "Insert into tblMeetsConv(MeetIndex, SenderID, SendTime, MsgContent) "
            "values(1, '12345', '2008-03-06 08:00:02', ?);",
            L"second");
        db.Exec("Insert into tblGroups(GrpID, GrpName) Values(100, 'team');");
        // The group's messages are in the shared tblGrpConv, found by GrpID. The upgrade is
        // expected to move them into tblGrpConv100 and to count their sender as a group member.
        db.InsertContent(
            "Insert into tblGrpConv(GrpID, SenderID, SendTime, MsgContent) "
            "values(100, '23456', '2008-03-05 11:00:00', ?);",
            L"group hello");
    }
    Data().m_bNoDbWrite = 1;
    ASSERT_EQ(0, Open());
    CScrollkeepData& d = Data();
    EXPECT_TRUE(d.m_bRebuildDays);

    ASSERT_EQ(1, d.m_arrMeetings.GetSize());
    const CMeetRecord& m = d.m_arrMeetings[0];
    EXPECT_TRUE(m.m_idInitiator == CUserID(12345, 0)) << m.m_idInitiator.FormatA().GetString();
    EXPECT_EQ(5, m.m_nMeetID);
    EXPECT_EQ(2, m.m_arrAttendees.GetSize());

    CGroupInfo* pGroup = nullptr;
    ASSERT_TRUE(d.m_mapGroups.Lookup(100, pGroup));
    EXPECT_TRUE(pGroup->m_arrMembers.Contains(CUserID(23456, 0)));

    BX_Array<int>* pGroups = nullptr;
    ASSERT_TRUE(d.m_mapGroupDays.Lookup(BX_DateEx(DayNumber(2008, 3, 5)), pGroups));
    EXPECT_EQ(100, (*pGroups)[0]);
    CUserIDArray* pPeers = nullptr;
    ASSERT_TRUE(d.m_mapP2PDays.Lookup(static_cast<UINT>(DayNumber(2008, 3, 4)), pPeers));
    EXPECT_TRUE((*pPeers)[0] == CUserID(23456, 0));

    RawDb db(DbPath());
    EXPECT_EQ("771", db.Text("select IDVer from tblSysInfo"));
    EXPECT_TRUE(db.HasTable("tblGrpConv100"));
    EXPECT_TRUE(db.HasTable("tblMConv12345"));
    EXPECT_EQ("2", db.Text("select count(*) from tblMConv12345 where MeetID=5"));
}

TEST_F(DataManagerTest, ImageFolderUsesTheCanonicalOwnerText)
{
    // Spaces and leading zeros are meant to disappear when the owner is parsed, so the image and
    // legacy folders use "12345".
    EXPECT_EQ(0, Open(false, nullptr, L" 00012345 "));
    const CStringW strExpected =
        CStringW(m_strProgram.c_str()) + L"vantordesk\\history\\image\\12345\\";
    EXPECT_TRUE(Data().GetImageFolder() == strExpected);
    // GetImageFolder returns a reference to the member itself, not a copy.
    EXPECT_EQ(&Data().GetImageFolder(), &Data().m_strImageFolder);
    EXPECT_STREQ((m_strHistory + L"12345").c_str(), Data().m_szLegacyFolder);
}

TEST_F(DataManagerTest, ClearFreesGroupsAndDepartments)
{
    CScrollkeepData& d = Data();
    // The test allocates these entries and never deletes them itself; Clear is expected to free
    // what the maps hold.
    CGroupInfo* pGroup = new CGroupInfo;
    pGroup->m_nGrpID = 5;
    d.m_mapGroups[5] = pGroup;
    CDepInfo* pDep = new CDepInfo;
    d.m_mapDepartments[9] = pDep;
    EXPECT_EQ(0, d.Clear());
    EXPECT_EQ(0, d.m_mapGroups.GetCount());
    EXPECT_EQ(0, d.m_mapDepartments.GetCount());
    // After Clear the group map still has the large hash table it was built with.
    EXPECT_EQ(CScrollkeepData::kCacheHashSize, d.m_mapGroups.GetHashTableSize());
}

}  // namespace
