// Opening the history database: new files, the password test, damaged files and backup copies.
#include "DailyBackup.h"
#include "historydb_test_support.h"

using namespace skdb_test;

namespace {

// Lowercase hex digests used as tblPassword cells. The open compares the stored text exactly, so
// the uppercase form of the same digest in PasswordMatrix is refused.
const char kMd5Abc[] = "900150983cd24fb0d6963f7d28e17f72";      // "abc"
const char kMd5Empty[] = "d41d8cd98f00b204e9800998ecf8427e";    // ""
const char kMd5MimaGbk[] = "d2293e30f0c964c5f6242486aa8a483c";  // C3 DC C2 EB, "密码" in GBK
// Wide form of the password whose digest kMd5MimaGbk holds. It only matches when wide text is
// converted through code page 936, as ChinesePasswordUnderCodePage936 checks.
const wchar_t kMima[] = L"\x5BC6\x7801";                        // "密码"

// Every table a newly created store file must contain. tblPassword is not in the list; the
// new-file test checks separately that it is absent.
const char* const kAllTables[] = {"tblSysInfo",   "tblIDAlias", "tblMeets",        "tblMeetsConv",
                                  "tblGroups",    "tblGrpConv", "tblSMSInfo",      "tblP2PDate",
                                  "tblGroupDate", "tblDepInfo", "tblstrPahtForBmp"};

// Helpers that build store files, password tables and backup names on top of the OpenStore, DbPath
// and Vantordesk() helpers of HistoryDBTest.
class HistoryDBOpenTest : public HistoryDBTest {
protected:
    // A store file made by the store itself, closed again.
    void MakeStoreFile(const CUserID& owner)
    {
        // Opening through the store writes a complete new file. Closing it afterwards lets CRawDb
        // edit the file directly.
        CHistoryDB db;
        ASSERT_EQ(OpenStore(db, owner), 0);
        db.Close();
    }
    // Adds tblPassword to an existing file, with one row per entry. For rows {X, Y} the rows are
    // ('1','X') and ('2','Y'). Entries are pasted between single quotes, so they must not contain
    // a quote.
    void AddPasswordTable(const CUserID& owner, const std::vector<const char*>& rows)
    {
        CRawDb raw(DbPath(owner));
        raw.MustExec(
            "Create Table tblPassword (UserID vchar[24] NOT NULL,Password varchar[128],"
            "PRIMARY KEY(UserID));");
        int n = 0;
        for (const char* pw : rows) {
            // A nullptr entry becomes an SQL NULL cell, not the text 'NULL'.
            std::string value = pw ? std::string("'") + pw + "'" : std::string("NULL");
            // The pre-increment numbers the keys 1, 2, … so PRIMARY KEY(UserID) never collides.
            raw.MustExec("insert into tblPassword values('" + std::to_string(++n) + "', " + value +
                         ");");
        }
    }
    // Path of the n-th rotated copy, "<owner text>.<n>" in the Vantordesk() folder. The rotation
    // test shows n = 1 is the newest and n = 2 the one before it.
    std::wstring Backup(const CUserID& owner, int n) const
    {
        return Vantordesk() + std::wstring(owner.FormatW().GetString()) + L"." + std::to_wstring(n);
    }
    // Name a copy has while it is being written. The copy tests expect it, and its ".part" form,
    // to be gone once a run ends.
    std::wstring NewCopy(const CUserID& owner) const
    {
        return Vantordesk() + std::wstring(owner.FormatW().GetString()) + L".new";
    }
    // The day's backup copy as the copy's thread makes it, here on the test's thread.
    int MakeDailyCopy(const CUserID& owner, const volatile LONG* pCancel = nullptr)
    {
        // Runs the whole copy synchronously and returns its outcome code. A pCancel that already
        // reads nonzero gives kCancelled, as StoppedCopyLeavesNoHalfCopy shows.
        return CDailyBackup::Run(CStringW(DbPath(owner).c_str()), CStringW(Vantordesk().c_str()),
                                 owner, pCancel);
    }
};

// Collects what the copy's listener hears.
struct CopyHeard {
    // Written with Interlocked calls from the copier's thread, hence volatile LONG. The
    // damaged-snapshot test expects exactly one call.
    volatile LONG nCalls = 0;
    // Stays -1 until the listener has run at least once.
    volatile LONG nOutcome = -1;
};
// Listener handed to SetListener together with a CopyHeard. The outcome is stored before the count
// rises, so once nCalls reads 1, nOutcome already holds the value.
void OnCopyEnded(void* pContext, int nOutcome)
{
    CopyHeard* p = static_cast<CopyHeard*>(pContext);
    ::InterlockedExchange(&p->nOutcome, nOutcome);
    ::InterlockedIncrement(&p->nCalls);
}

}  // namespace

TEST_F(HistoryDBOpenTest, NewFileGetsEveryTableAndTheSystemRow)
{
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    EXPECT_TRUE(db.IsOpen());
    // Creating a file from nothing leaves m_bRebuild unset.
    EXPECT_FALSE(m_bRebuild);
    db.Close();

    CRawDb raw(DbPath(Owner()), false);
    ASSERT_TRUE(raw.Ok());
    for (const char* table : kAllTables) {
        EXPECT_TRUE(raw.HasTable(table)) << table;
    }
    EXPECT_FALSE(raw.HasTable("tblPassword"));
    // Creation writes exactly one system row. IDVer 771 is also the version GetSysInfo reports in
    // SystemRowMarks.
    EXPECT_EQ(raw.Int("select count(*) from tblSysInfo"), 1);
    EXPECT_EQ(raw.Text("select IDVer from tblSysInfo"), "771");
    EXPECT_EQ(raw.Text("select idOwner from tblSysInfo"), "123456");
    EXPECT_EQ(raw.Text("select NewVer from tblSysInfo"), "0");
    EXPECT_EQ(raw.Text("select memo from tblSysInfo"), "vantor histroy db file 3.2");
    // The file keeps SQLite's defaults, which the client expects.
    EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(raw.Text("PRAGMA encoding"), "UTF-8");
    // A fresh file raises no damage notice.
    EXPECT_EQ(m_notice.m_nDamaged, 0);
}

TEST_F(HistoryDBOpenTest, NewFileWithPasswordTestAnswers1001AndMakesNoFile)
{
    CHistoryDB db;
    // A third argument of 1 asks for the password test. With no file present, the open answers
    // OPEN_NO_FILE before creating anything.
    EXPECT_EQ(OpenStore(db, Owner(), 1, L"abc"), CHistoryDB::OPEN_NO_FILE);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(FileExists(DbPath(Owner())));
}

TEST_F(HistoryDBOpenTest, PasswordMatrix)
{
    // bTable false means no tblPassword at all. rows are passed to AddPasswordTable as they stand,
    // and expected is the OpenStore result.
    struct Case {
        const char* name;
        bool bTable;
        std::vector<const char*> rows;
        const wchar_t* password;
        int expected;
    };
    // Traced through the cases: only the last row counts ({Empty, Abc} opens with "abc", the
    // reverse order does not). An empty table refuses even an empty password. A nullptr password
    // behaves like "" against kMd5Empty, while a NULL cell refuses "".
    const Case cases[] = {
        {"no table", false, {}, L"abc", CHistoryDB::OPEN_NO_PASSWORD_TABLE},
        {"empty table refuses", true, {}, L"abc", CHistoryDB::OPEN_WRONG_PASSWORD},
        {"empty table, empty password", true, {}, L"", CHistoryDB::OPEN_WRONG_PASSWORD},
        {"one row, right", true, {kMd5Abc}, L"abc", 0},
        {"one row, wrong", true, {kMd5Abc}, L"abd", CHistoryDB::OPEN_WRONG_PASSWORD},
        {"digest compared case-sensitively",
         true,
         {"900150983CD24FB0D6963F7D28E17F72"},
         L"abc",
         CHistoryDB::OPEN_WRONG_PASSWORD},
        {"two rows, the last counts", true, {kMd5Empty, kMd5Abc}, L"abc", 0},
        {"two rows, the first does not",
         true,
         {kMd5Abc, kMd5Empty},
         L"abc",
         CHistoryDB::OPEN_WRONG_PASSWORD},
        {"null cell against empty password", true, {nullptr}, L"", CHistoryDB::OPEN_WRONG_PASSWORD},
        {"empty password's digest", true, {kMd5Empty}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUserID owner = Owner();
        // substr drops HistoryFolder()'s last character, the separator that lets HistoryFolder() +
        // name form a path. Each case therefore starts with no store file.
        DeleteTree(HistoryFolder().substr(0, HistoryFolder().size() - 1));
        // The file comes from the store, and tblPassword is then added behind its back.
        MakeStoreFile(owner);
        if (c.bTable) {
            AddPasswordTable(owner, c.rows);
        }
        CHistoryDB db;
        EXPECT_EQ(OpenStore(db, owner, 1, c.password), c.expected);
        // A refused open leaves no connection behind.
        EXPECT_EQ(db.IsOpen(), c.expected == 0);
    }
}

// Only a third argument of 1 checks passwords. With 2 or 0 the file has no tblPassword and still
// opens, where 1 would answer OPEN_NO_PASSWORD_TABLE. The second OpenStore also reopens the same
// object.
TEST_F(HistoryDBOpenTest, PasswordTestRunsOnlyForOne)
{
    MakeStoreFile(Owner());
    CHistoryDB db;
    EXPECT_EQ(OpenStore(db, Owner(), 2, L"whatever"), 0);
    EXPECT_EQ(OpenStore(db, Owner(), 0, L"whatever"), 0);
}

TEST_F(HistoryDBOpenTest, ChinesePasswordUnderCodePage936)
{
    // The stored digest is over the code-page-936 bytes of kMima, so on any other ANSI code page
    // the result would differ for reasons unrelated to the store.
    if (::GetACP() != 936) {
        GTEST_SKIP() << "needs the ANSI code page 936 (run with LC_ALL=zh_CN.UTF-8); it is "
                     << ::GetACP();
    }
    MakeStoreFile(Owner());
    AddPasswordTable(Owner(), {kMd5MimaGbk});
    CHistoryDB db;
    EXPECT_EQ(OpenStore(db, Owner(), 1, kMima), 0);
    // A one-character prefix of the password has a different digest and is refused.
    EXPECT_EQ(OpenStore(db, Owner(), 1, L"\x5BC6"), CHistoryDB::OPEN_WRONG_PASSWORD);
}

TEST_F(HistoryDBOpenTest, InvalidOwnerNeverNamesAFile)
{
    CHistoryDB db;
    // Both a CUserID built from (90001, 9) and a default CUserID are refused, and neither leaves a
    // file behind.
    EXPECT_EQ(OpenStore(db, CUserID(90001, 9)), CHistoryDB::OPEN_FAILED);
    EXPECT_EQ(OpenStore(db, CUserID()), CHistoryDB::OPEN_FAILED);
    EXPECT_FALSE(FileExists(HistoryFolder() + L"Invalid ID.db"));
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(HistoryDBOpenTest, EveryOpenClosesTheEarlierConnection)
{
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    // Opening a second owner on the same object moves it to the second owner's path.
    ASSERT_EQ(OpenStore(db, PeerA()), 0);
    EXPECT_EQ(std::wstring(db.GetPath().GetString()), DbPath(PeerA()));
    // The first owner's file is free again: it can be deleted.
    EXPECT_TRUE(::DeleteFileW(DbPath(Owner()).c_str()));
}

TEST_F(HistoryDBOpenTest, GarbageFileIsSetAsideAndAnotherOwnersCopyIsNotUsed)
{
    // The files are written by hand, so the folders must exist first.
    MakeFolders();
    // ".6" of another owner, with a peer row that must not appear in ours.
    {
        // Builds PeerB's store with one alias row. If the open ever restored from this copy, that
        // row would show up in m_peers.
        CHistoryDB other;
        ASSERT_EQ(OpenStore(other, PeerB()), 0);
        ASSERT_EQ(other.InsertAlias(PeerA(), L"stranger", TRUE), 0);
        other.Close();
    }
    // Places PeerB's file under the plain ".6" name in Vantordesk(), the name a daily copy run
    // also produces.
    ASSERT_TRUE(::CopyFileW(DbPath(PeerB()).c_str(), (Vantordesk() + L".6").c_str(), FALSE));
    // Bytes vary with position, e.g. i = 0 gives 13 and i = 1 gives 7932 & 0xFF = 252, so no
    // SQLite header can be read from them.
    std::string garbage(5000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
    }
    WriteFileBytes(DbPath(Owner()), garbage);

    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    // The open reports the damage once, sets the bad file aside and starts a new file instead of
    // failing.
    EXPECT_EQ(m_notice.m_nDamaged, 1);
    EXPECT_TRUE(db.IsOpen());
    // The damaged file is moved aside byte for byte.
    EXPECT_EQ(ReadFileBytes(Vantordesk() + L"MYFILE.db"), garbage);
    // m_peers stays empty: the foreign ".6" copy was not restored.
    EXPECT_EQ(m_peers.GetCount(), 0);
    db.Close();
    CRawDb raw(DbPath(Owner()), false);
    // The new file belongs to the owner and has no alias rows.
    EXPECT_EQ(raw.Text("select idOwner from tblSysInfo"), "123456");
    EXPECT_EQ(raw.Int("select count(*) from tblIDAlias"), 0);
}

TEST_F(HistoryDBOpenTest, DamagedFileIsReplacedByTheOwnersNewestGoodCopy)
{
    {
        CHistoryDB db;
        ASSERT_EQ(OpenStore(db, Owner()), 0);  // new file, no copy yet
        ASSERT_EQ(db.InsertAlias(PeerA(), L"Ann", TRUE), 0);
        db.Close();
        // The daily copy runs while the store is open, as it does in the client.
        ASSERT_EQ(OpenStore(db, Owner()), 0);
        // kRotated here means "<owner>.1" now exists and holds the Ann alias.
        ASSERT_EQ(MakeDailyCopy(Owner()), CDailyBackup::kRotated);  // "<owner>.1"
        db.Close();
    }
    ASSERT_TRUE(FileExists(Backup(Owner(), 1)));
    // 4096 bytes of 'x' make the live file unreadable.
    WriteFileBytes(DbPath(Owner()), std::string(4096, 'x'));
    // A leftover journal beside the file, which SQLite would otherwise treat as hot when the
    // restored file is opened.
    WriteFileBytes(DbPath(Owner()) + L"-journal", std::string(512, 'j'));

    CHistoryDB db;
    // The open restores from "<owner>.1" and loads its aliases into m_peers, so Ann is back.
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    EXPECT_EQ(m_notice.m_nDamaged, 1);
    CAliasInfo info;
    ASSERT_TRUE(m_peers.Lookup(PeerA(), info));
    EXPECT_EQ(info.m_strAlias, L"Ann");
    // No journal of the damaged file is left to be played into the copy.
    EXPECT_FALSE(FileExists(DbPath(Owner()) + L"-journal"));
    // The damaged file is still set aside before the copy takes its place.
    EXPECT_EQ(ReadFileBytes(Vantordesk() + L"MYFILE.db"), std::string(4096, 'x'));
}

TEST_F(HistoryDBOpenTest, EarlierSetAsideFilesAreNeverOverwritten)
{
    MakeFolders();
    // MYFILE.db and BadFILE.db are both taken before the open.
    WriteFileBytes(Vantordesk() + L"MYFILE.db", "first");
    WriteFileBytes(Vantordesk() + L"BadFILE.db", "zeroth");
    WriteFileBytes(DbPath(Owner()), std::string(3000, 'g'));
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    // Traced: the newly damaged file takes MYFILE.db, the earlier MYFILE.db moves to BadFILE2.db
    // because BadFILE.db is taken, and BadFILE.db keeps its bytes.
    EXPECT_EQ(ReadFileBytes(Vantordesk() + L"MYFILE.db"), std::string(3000, 'g'));
    EXPECT_EQ(ReadFileBytes(Vantordesk() + L"BadFILE.db"), "zeroth");
    EXPECT_EQ(ReadFileBytes(Vantordesk() + L"BadFILE2.db"), "first");
}

TEST_F(HistoryDBOpenTest, FilesWithoutSystemTableCountAsDamaged)
{
    MakeFolders();
    // An empty file opens but has no tblSysInfo, which is what marks it damaged.
    WriteFileBytes(DbPath(Owner()), "");  // SQLite reads an empty file as an empty database
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    EXPECT_EQ(m_notice.m_nDamaged, 1);
    // Even an empty file is set aside, not deleted.
    EXPECT_TRUE(FileExists(Vantordesk() + L"MYFILE.db"));
}

TEST_F(HistoryDBOpenTest, OtherVersionQueryFailuresAnswer1004AndTouchNothing)
{
    MakeFolders();
    {
        CRawDb raw(DbPath(Owner()));
        // tblSysInfo exists but has only idOwner, so the system-row query fails on its missing
        // columns instead of on a missing table.
        raw.MustExec("create table tblSysInfo(idOwner varchar[24]);");
        raw.MustExec("insert into tblSysInfo values('123456');");
    }
    // Snapshot taken to prove the failed open wrote nothing to the file.
    std::string before = ReadFileBytes(DbPath(Owner()));
    CHistoryDB db;
    // This kind of query failure answers OPEN_FAILED. It raises no damage notice and sets nothing
    // aside.
    EXPECT_EQ(OpenStore(db, Owner()), CHistoryDB::OPEN_FAILED);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(m_notice.m_nDamaged, 0);
    EXPECT_FALSE(FileExists(Vantordesk() + L"MYFILE.db"));
    EXPECT_EQ(ReadFileBytes(DbPath(Owner())), before);
}

TEST_F(HistoryDBOpenTest, BackupCopiesAreMadeOncePerDayAndOnlyWhenChanged)
{
    MakeStoreFile(Owner());
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    EXPECT_FALSE(FileExists(Backup(Owner(), 1)));  // the open itself never copies
    // kRotated on the first run writes "<owner>.1" as well as the plain ".6" file.
    EXPECT_EQ(MakeDailyCopy(Owner()), CDailyBackup::kRotated);
    db.Close();
    ASSERT_TRUE(FileExists(Backup(Owner(), 1)));
    ASSERT_TRUE(FileExists(Vantordesk() + L".6"));
    EXPECT_FALSE(FileExists(NewCopy(Owner())));
    {
        CRawDb copy(Backup(Owner(), 1), false);
        EXPECT_EQ(copy.Text("select idOwner from tblSysInfo"), "123456");
        CRawDb latest(Vantordesk() + L".6", false);
        // ".6" must be a complete database, not a partial one.
        EXPECT_EQ(latest.Text("PRAGMA quick_check"), "ok");
    }

    // Same day: no second copy.
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    // The live file changes on the same day as the copy.
    ASSERT_EQ(db.InsertAlias(PeerA(), L"Ann", TRUE), 0);
    db.Close();
    // The newest copy is from today, so the run answers kUpToDate even though the file changed.
    EXPECT_EQ(MakeDailyCopy(Owner()), CDailyBackup::kUpToDate);
    EXPECT_FALSE(FileExists(Backup(Owner(), 2)));

    // Make the copy two days old: the next run rotates it and copies the changed file.
    AgeFile(Backup(Owner(), 1), 2);
    // The old ".1" becomes ".2", and the new ".1" carries the alias added since.
    EXPECT_EQ(MakeDailyCopy(Owner()), CDailyBackup::kRotated);
    ASSERT_TRUE(FileExists(Backup(Owner(), 2)));
    {
        CRawDb newest(Backup(Owner(), 1), false);
        EXPECT_EQ(newest.Int("select count(*) from tblIDAlias"), 1);
        // ".2" is the earlier copy, from before the alias was inserted.
        CRawDb older(Backup(Owner(), 2), false);
        EXPECT_EQ(older.Int("select count(*) from tblIDAlias"), 0);
    }

    // Unchanged since the (aged) newest copy: nothing new.
    AgeFile(Backup(Owner(), 1), 2);
    AgeFile(DbPath(Owner()), 3);
    EXPECT_EQ(MakeDailyCopy(Owner()), CDailyBackup::kUpToDate);
    EXPECT_FALSE(FileExists(Backup(Owner(), 3)));
}

TEST_F(HistoryDBOpenTest, DamagedSnapshotNeverBecomesABackupCopy)
{
    // Two copies of a sound day, then the live file's message pages are damaged.
    MakeStoreFile(Owner());
    {
        CRawDb raw(DbPath(Owner()), false);
        // Four hundred rows of 200 random bytes in one transaction give the message table many
        // leaf pages at the end of the file.
        raw.MustExec(
            "create table tbl234567(IndexID INTEGER PRIMARY KEY, SenderID varchar[64], "
            "SendTime time, MsgType char[1], MsgContent BLOB);");
        raw.MustExec("begin;");
        for (int i = 0; i < 400; ++i) {
            raw.MustExec(
                "insert into tbl234567(SenderID, SendTime, MsgType, MsgContent) "
                "values('234567', '2024-01-02 03:04:05', 0, randomblob(200));");
        }
        raw.MustExec("commit;");
    }
    // The first copy is of the sound file; its bytes are kept to compare later.
    ASSERT_EQ(MakeDailyCopy(Owner()), CDailyBackup::kRotated);
    const std::string sound = ReadFileBytes(Backup(Owner(), 1));
    // Aging the copy lifts the once-a-day gate, so the next run really tries to copy.
    AgeFile(Backup(Owner(), 1), 2);

    std::string bytes = ReadFileBytes(DbPath(Owner()));
    size_t nPage = 0;
    {
        CRawDb raw(DbPath(Owner()), false);
        // The page size is read from the file itself instead of being assumed.
        nPage = static_cast<size_t>(raw.Int("PRAGMA page_size"));
    }
    // More than eight pages guarantees the loop never reaches page 0, whose first bytes are the
    // file header.
    ASSERT_GT(bytes.size(), 8 * nPage);
    // The page type byte of the last pages (the message table's leaves) becomes nonsense.
    for (size_t page = bytes.size() / nPage - 3; page < bytes.size() / nPage; ++page) {
        bytes[page * nPage] = static_cast<char>(0x6B);
    }
    WriteFileBytes(DbPath(Owner()), bytes);

    CopyHeard heard;
    CDailyBackup copier;
    // The listener must be set before Start so the thread's end is heard.
    copier.SetListener(OnCopyEnded, &heard);
    ASSERT_TRUE(
        copier.Start(CStringW(DbPath(Owner()).c_str()), CStringW(Vantordesk().c_str()), Owner()));
    // The thread must have ended before the outcome and the CopyHeard fields are read.
    ASSERT_TRUE(copier.Wait(60000));
    // The run checks the snapshot, answers kDamaged, and reports that same outcome to the listener
    // exactly once.
    EXPECT_EQ(copier.GetOutcome(), CDailyBackup::kDamaged);
    EXPECT_EQ(heard.nCalls, 1);
    EXPECT_EQ(heard.nOutcome, CDailyBackup::kDamaged);
    // Nothing rotated: the sound copy is still the newest, and no half copy is left.
    EXPECT_EQ(ReadFileBytes(Backup(Owner(), 1)), sound);
    EXPECT_FALSE(FileExists(Backup(Owner(), 2)));
    EXPECT_FALSE(FileExists(NewCopy(Owner())));
    EXPECT_FALSE(FileExists(NewCopy(Owner()) + L".part"));
}

TEST_F(HistoryDBOpenTest, StoppedCopyLeavesNoHalfCopy)
{
    MakeStoreFile(Owner());
    // The stop flag is already set when the run starts, so nothing is written, not even ".6".
    const volatile LONG nStop = 1;
    EXPECT_EQ(MakeDailyCopy(Owner(), &nStop), CDailyBackup::kCancelled);
    EXPECT_FALSE(FileExists(Backup(Owner(), 1)));
    EXPECT_FALSE(FileExists(Vantordesk() + L".6"));
    EXPECT_FALSE(FileExists(NewCopy(Owner())));
    EXPECT_FALSE(FileExists(NewCopy(Owner()) + L".part"));

    // A stop asked of a running thread ends it; a second start then works again.
    CDailyBackup copier;
    ASSERT_TRUE(
        copier.Start(CStringW(DbPath(Owner()).c_str()), CStringW(Vantordesk().c_str()), Owner()));
    // Stop returns with the thread ended.
    copier.Stop();
    const int nOutcome = copier.GetOutcome();
    // The copy may finish before it sees the stop, so either outcome is accepted. No ".part" file
    // may remain in either case.
    EXPECT_TRUE(nOutcome == CDailyBackup::kCancelled || nOutcome == CDailyBackup::kRotated)
        << nOutcome;
    EXPECT_FALSE(FileExists(NewCopy(Owner()) + L".part"));
    // These starts are refused: first an empty source path, then a default CUserID.
    EXPECT_FALSE(copier.Start(CStringW(), CStringW(Vantordesk().c_str()), Owner()));
    EXPECT_FALSE(
        copier.Start(CStringW(DbPath(Owner()).c_str()), CStringW(Vantordesk().c_str()), CUserID()));
}

TEST_F(HistoryDBOpenTest, SystemRowMarks)
{
    CHistoryDB db;
    ASSERT_EQ(OpenStore(db, Owner()), 0);
    EXPECT_FALSE(db.IsLegacyImported());
    EXPECT_FALSE(db.IsRestoredCopy());
    // NewVer 1 marks the file as legacy imported, and 2 marks it as a restored copy.
    EXPECT_EQ(db.SetNewVer(Owner(), 1), 0);
    EXPECT_TRUE(db.IsLegacyImported());
    EXPECT_EQ(db.SetNewVer(Owner(), 2), 0);
    EXPECT_TRUE(db.IsRestoredCopy());
    CUserID owner;
    short version = 0;
    // GetSysInfo reads back the owner and the IDVer written at creation.
    EXPECT_EQ(db.GetSysInfo(owner, version), 0);
    EXPECT_EQ(owner, Owner());
    EXPECT_EQ(version, 771);
    // Once closed, each call fails or answers false without a connection.
    db.Close();
    // A closed store answers without touching SQLite.
    EXPECT_FALSE(db.IsLegacyImported());
    EXPECT_NE(db.SetNewVer(Owner(), 1), 0);
    EXPECT_NE(db.CreateP2PTable(PeerA()), 0);
}

TEST_F(HistoryDBOpenTest, OpenPathUntrustedIsReadOnly)
{
    MakeStoreFile(Owner());
    CHistoryDB second;
    // A second argument of true opens the file read-only: system-row reads work and the alias
    // insert fails.
    ASSERT_EQ(second.OpenPath(CStringW(DbPath(Owner()).c_str()), true), 0);
    CUserID owner;
    short version = 0;
    EXPECT_EQ(second.GetSysInfo(owner, version), 0);
    EXPECT_EQ(owner, Owner());
    EXPECT_NE(second.InsertAlias(PeerA(), L"x", TRUE), 0);
}
