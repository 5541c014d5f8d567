// The ".dbk" backup and its restore: the file format (a gzip stream of the database with NewVer
// '2', the live file untouched), clean failures, restoring one's own backup, and every kind of bad
// backup answering -1 before anything is merged, with the live file byte-identical.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup_test_support.h"

using namespace bkt;
using skdb_test::FileExists;
using skdb_test::ReadFileBytes;
using skdb_test::WriteFileBytes;

namespace {

// Fixture for these tests: it builds one live history, checks its row counts, and looks for
// scratch files left behind by the backup and restore code.
class BackupRestoreTest : public BackupTest {
protected:
    // A live history with a bit of everything.
    void MakeRichLive()
    {
        // Fills the live file so that every table a backup carries has rows. Three P2P rows fall
        // on two days, and both days are indexed in tblP2PDate. Group 77 and the meeting get one
        // message each, and there is one SMS and one department row.
        auto live = MakeLive();
        live->Peer(kPeerA, L"Tom", true);
        live->P2P(kPeerA, kOwner, "2008-03-05 10:00:00", L"hello");
        live->P2P(kPeerA, kPeerA, "2008-03-05 10:00:00", L"hi");
        live->P2P(kPeerA, kPeerA, "2008-03-06 08:30:00", L"next day");
        live->P2PDate(DayNumber(2008, 3, 5), kPeerA);
        live->P2PDate(DayNumber(2008, 3, 6), kPeerA);
        live->Group(77, L"Team", L"123456,234567");
        live->GroupMsg(77, kPeerA, "0", "2008-03-05 11:00:00", L"group hello");
        live->GroupDate(DayNumber(2008, 3, 5), "77");
        live->Meeting(kPeerA, 5, "2008-03-05 12:00:00", "123456,234567");
        live->MeetMsg(kPeerA, 5, kPeerA, "0", "2008-03-05 12:00:01", L"meeting hello");
        live->Sms("13800000000", "13900000000", true, "2008-03-05 13:00:00", L"sms text");
        live->Dep(1, L"Sales", 0, "234567", "77");
    }

    // Ten row counts taken from the live file. Comparing them before and after a restore shows
    // whether anything was merged or duplicated.
    struct Counts {
        long long peerA, aliases, groups, group77, meetings, meetMsgs, sms, deps, p2pDates,
            groupDates;
        // Two snapshots are equal only when all ten counts match.
        bool operator==(const Counts& o) const
        {
            return peerA == o.peerA && aliases == o.aliases && groups == o.groups &&
                   group77 == o.group77 && meetings == o.meetings && meetMsgs == o.meetMsgs &&
                   sms == o.sms && deps == o.deps && p2pDates == o.p2pDates &&
                   groupDates == o.groupDates;
        }
    };
    // Opens its own raw connection to the live file on each call, so the counts reflect what is on
    // disk, not the manager's caches.
    Counts LiveCounts()
    {
        CRawDb db(LivePath(), false);
        // The values in the braces must stay in the same order as the fields of Counts, because
        // aggregate initialisation assigns them by position.
        return Counts{db.Int("select count(*) from tbl234567"),
                      db.Int("select count(*) from tblIDAlias"),
                      db.Int("select count(*) from tblGroups"),
                      db.Int("select count(*) from tblGrpConv77"),
                      db.Int("select count(*) from tblMeets"),
                      db.Int("select count(*) from tblMConv234567"),
                      db.Int("select count(*) from tblSMSInfo"),
                      db.Int("select count(*) from tblDepInfo"),
                      db.Int("select count(*) from tblP2PDate"),
                      db.Int("select count(*) from tblGroupDate")};
    }

    // Checks three places for scratch files: MYFILE* names in the history folder, *.part files in
    // the test folder, and MYFILE.tmps or MYFILE.db in the process's current directory.
    void ExpectNoTemporaryFiles()
    {
        EXPECT_TRUE(FilesLike(HistoryFolder(), L"MYFILE*").empty());
        EXPECT_TRUE(FilesLike(m_folder + L"\\", L"*.part").empty());
        wchar_t szCurrent[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, szCurrent);
        EXPECT_FALSE(FileExists(std::wstring(szCurrent) + L"\\MYFILE.tmps"));
        EXPECT_FALSE(FileExists(std::wstring(szCurrent) + L"\\MYFILE.db"));
    }
};

// Checks the outer format of a backup: a gzip stream that unpacks to an intact SQLite file. That
// file has NewVer set to 2 and the owner and rows of the live file.
TEST_F(BackupRestoreTest, BackupIsAGzipOfTheDatabaseWithNewVer2AndTheLiveFileKeepsItsMark)
{
    MakeRichLive();
    OpenData();
    const std::wstring target = Path(L"backup.dbk");
    ASSERT_TRUE(Data().WriteBackup(target.c_str()));

    // The live file keeps its own mark.
    EXPECT_EQ("1", CRawDb(LivePath(), false).Text("select NewVer from tblSysInfo"));

    std::string unpacked;
    ASSERT_TRUE(Gunzip(ReadFileBytes(target), unpacked));
    // A SQLite file is never shorter than its 100-byte header, so anything smaller cannot be a
    // database.
    ASSERT_GE(unpacked.size(), 100u);
    // The std::string is built with an explicit length of 16 so that it keeps the trailing NUL of
    // the SQLite header magic.
    EXPECT_EQ(0, unpacked.compare(0, 16, std::string("SQLite format 3\0", 16)));
    const std::wstring copyPath = Path(L"unpacked.db");
    WriteFileBytes(copyPath, unpacked);
    CRawDb copy(copyPath, false);
    EXPECT_EQ("ok", copy.Text("PRAGMA integrity_check"));
    EXPECT_EQ("2", copy.Text("select NewVer from tblSysInfo"));
    EXPECT_EQ("123456", copy.Text("select idOwner from tblSysInfo"));
    EXPECT_EQ(3, copy.Int("select count(*) from tbl234567"));
    EXPECT_EQ(1, copy.Int("select count(*) from tblGrpConv77"));
    EXPECT_EQ(1, copy.Int("select count(*) from tblSMSInfo"));
    ExpectNoTemporaryFiles();
}

// The backup reads the live file once as it stands: unpacked, it is the live file byte for byte
// but the one byte of NewVer, and the live file is left exactly as it was. A file that cannot be
// read so (WAL mode) is copied first and comes out marked all the same.
TEST_F(BackupRestoreTest, BackupIsTheLiveFileAsItStandsWithOnlyItsMarkChanged)
{
    // Runs the same check twice: once with the live file in rollback-journal mode and once with it
    // switched to WAL.
    struct Case {
        const char* pszName;
        bool bWal;
    };
    for (const Case& c : {Case{"rollback journal", false}, Case{"WAL", true}}) {
        SCOPED_TRACE(c.pszName);
        // Drops the previous round's data manager before its live file is deleted and rebuilt.
        m_pData.reset();
        ::DeleteFileW(LivePath().c_str());
        MakeRichLive();
        if (c.bWal) {
            // Setting journal_mode=WAL answers "wal" and is recorded in the file itself. The live
            // file therefore stays in WAL mode when OpenData opens it later.
            CRawDb raw(LivePath(), false);
            ASSERT_EQ("wal", raw.Text("PRAGMA journal_mode=WAL;"));
        }
        OpenData();
        // Snapshot of the live file's bytes before the backup, used to prove that WriteBackup
        // leaves the file as it was.
        const std::string before = ReadFileBytes(LivePath());
        const std::wstring target = Path(L"backup.dbk");
        ASSERT_TRUE(Data().WriteBackup(target.c_str()));
        EXPECT_TRUE(before == ReadFileBytes(LivePath())) << "the live file changed";
        EXPECT_FALSE(FileExists(LivePath() + L"-journal"));

        std::string unpacked;
        ASSERT_TRUE(Gunzip(ReadFileBytes(target), unpacked));
        // The byte-for-byte comparison is made only in rollback mode. There the backup reads the
        // file as it stands, so exactly one byte may differ.
        if (!c.bWal) {
            ASSERT_EQ(before.size(), unpacked.size());
            std::vector<size_t> differ;
            for (size_t i = 0; i < before.size(); ++i) {
                if (before[i] != unpacked[i]) {
                    differ.push_back(i);
                }
            }
            // Exactly one byte must differ. For example, if NewVer is stored at offset k, then
            // differ is {k}, the live byte is '1' and the backup byte is '2'.
            ASSERT_EQ(1u, differ.size());
            EXPECT_EQ('1', before[differ[0]]);
            EXPECT_EQ('2', unpacked[differ[0]]);
        }
        const std::wstring copyPath = Path(L"unpacked.db");
        WriteFileBytes(copyPath, unpacked);
        {
            CRawDb copy(copyPath, false);
            EXPECT_EQ("ok", copy.Text("PRAGMA integrity_check"));
            EXPECT_EQ("2", copy.Text("select NewVer from tblSysInfo"));
            EXPECT_EQ(3, copy.Int("select count(*) from tbl234567"));
        }
        ::DeleteFileW(copyPath.c_str());
        // A backup made from a WAL-mode file must still restore into its own history with a result
        // of 0.
        EXPECT_EQ(0, Data().RestoreBackup(target.c_str()));
        ExpectNoTemporaryFiles();
    }
}

// A backup taken while another connection is writing holds what was committed, and that writer
// commits once the backup is done.
TEST_F(BackupRestoreTest, BackupOfAHistoryBeingWrittenHoldsItsCommittedRows)
{
    MakeRichLive();
    OpenData();
    // A second connection takes the write lock with "begin immediate" and inserts a fourth row
    // without committing. The backup must still complete while that lock is held.
    CRawDb writer(LivePath(), false);
    writer.MustExec("begin immediate;");
    writer.MustExec(
        "insert into tbl234567(SenderID, SendTime, MsgType, MsgContent) "
        "values('234567', '2008-03-07 09:00:00', '0', x'41000000');");
    const std::wstring target = Path(L"backup.dbk");
    ASSERT_TRUE(Data().WriteBackup(target.c_str()));
    // The writer can commit only after the backup has finished. Afterwards the backup copy holds
    // the 3 committed rows and the live file holds 4.
    EXPECT_EQ(SQLITE_OK, writer.Exec("commit;"));
    std::string unpacked;
    ASSERT_TRUE(Gunzip(ReadFileBytes(target), unpacked));
    const std::wstring copyPath = Path(L"unpacked.db");
    WriteFileBytes(copyPath, unpacked);
    CRawDb copy(copyPath, false);
    EXPECT_EQ(3, copy.Int("select count(*) from tbl234567"));
    EXPECT_EQ(4, LiveInt("select count(*) from tbl234567"));
}

// The target is replaced only by a complete file: when it cannot be replaced, the earlier file
// stays as it was and nothing is left beside it.
TEST_F(BackupRestoreTest, BackupThatCannotReplaceItsTargetLeavesTheEarlierFile)
{
    MakeRichLive();
    OpenData();
    const std::wstring target = Path(L"held.dbk");
    WriteFileBytes(target, "an older file");
    {
        // The share mode grants only FILE_SHARE_READ. Any open for writing or deleting the target
        // therefore fails while this handle is held, so the target cannot be replaced.
        HANDLE hHeld = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, hHeld);
        EXPECT_FALSE(Data().WriteBackup(target.c_str()));
        ::CloseHandle(hHeld);
    }
    // Besides the refusal, the earlier contents must survive, with no partial file written over
    // them.
    EXPECT_EQ("an older file", ReadFileBytes(target));
    ExpectNoTemporaryFiles();
}

TEST_F(BackupRestoreTest, BackupReplacesAnEarlierFileOfThatName)
{
    MakeRichLive();
    OpenData();
    const std::wstring target = Path(L"backup.dbk");
    WriteFileBytes(target, "an older file");
    ASSERT_TRUE(Data().WriteBackup(target.c_str()));
    std::string unpacked;
    EXPECT_TRUE(Gunzip(ReadFileBytes(target), unpacked));
    ExpectNoTemporaryFiles();
}

TEST_F(BackupRestoreTest, BackupFailuresAnswerFalseAndLeaveNothingBehind)
{
    // No open database: nothing to back up.
    EXPECT_FALSE(Data().WriteBackup(Path(L"none.dbk").c_str()));
    // Without an open history, WriteBackup must not create the target file.
    EXPECT_FALSE(FileExists(Path(L"none.dbk")));

    MakeRichLive();
    OpenData();
    const std::wstring missingFolder = Path(L"no such folder\\b.dbk");
    EXPECT_FALSE(Data().WriteBackup(missingFolder.c_str()));
    EXPECT_FALSE(FileExists(missingFolder));

    // A folder in the target's place stays a folder.
    const std::wstring folderTarget = Path(L"folder.dbk");
    ASSERT_TRUE(::CreateDirectoryW(folderTarget.c_str(), nullptr));
    EXPECT_FALSE(Data().WriteBackup(folderTarget.c_str()));
    // The folder standing in the target's place must still be a directory after the failed call.
    EXPECT_NE(0u, ::GetFileAttributesW(folderTarget.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(Data().WriteBackup(L""));
    EXPECT_FALSE(Data().WriteBackup(nullptr));
    ExpectNoTemporaryFiles();
}

TEST_F(BackupRestoreTest, BackupPathsStayWide)
{
    MakeRichLive();
    OpenData();
    // Characters that no ANSI code page holds together.
    const std::wstring target = Path(L"\u5907\u4efd \u0416\u00e9\u03a9.dbk");
    // Round trip through a wide-character name: writing the backup and restoring it both have to
    // find the same file.
    ASSERT_TRUE(Data().WriteBackup(target.c_str()));
    EXPECT_TRUE(FileExists(target));
    EXPECT_EQ(0, Data().RestoreBackup(target.c_str()));
}

TEST_F(BackupRestoreTest, RestoringOnesOwnBackupChangesNothing)
{
    MakeRichLive();
    OpenData();
    // Counts taken before the backup, to show that restoring it merges nothing twice.
    const Counts before = LiveCounts();
    const std::wstring target = Path(L"own.dbk");
    ASSERT_TRUE(Data().WriteBackup(target.c_str()));
    const std::string liveBytes = ReadFileBytes(LivePath());

    EXPECT_EQ(0, Data().RestoreBackup(target.c_str()));
    EXPECT_TRUE(LiveCounts() == before);
    // Nothing was new, so nothing was rewritten.
    EXPECT_TRUE(liveBytes == ReadFileBytes(LivePath())) << "the live file changed";
    // Once the restore has added nothing, the test expects m_bNoDbWrite to read 1.
    EXPECT_EQ(1, Data().m_bNoDbWrite);
    // The manager's caches must still hold the peer history, the single meeting and group 77 after
    // the restore.
    EXPECT_TRUE(Data().HasP2PHistory(CUserID(234567, 0)));
    EXPECT_EQ(1, Data().m_arrMeetings.GetSize());
    EXPECT_NE(nullptr, Data().FindGroup(77));
    ExpectNoTemporaryFiles();

    // And once more: still nothing duplicated.
    EXPECT_EQ(0, Data().RestoreBackup(target.c_str()));
    EXPECT_TRUE(LiveCounts() == before);
}

// One kind of broken backup: a name for SCOPED_TRACE, and a maker that builds the file's bytes
// from a good .dbk, a good raw database and a database of another owner.
struct BadBackup {
    const char* pszName;
    std::string (*make)(const std::string& goodDbk, const std::string& goodDb,
                        const std::string& otherOwnerDb);
};

// Flips the low bit of the first byte of the gzip trailer's CRC32, which sits 8 bytes from the
// end. The file is then intact except for a checksum that no longer matches.
std::string FlipCrc(const std::string& dbk)
{
    std::string s = dbk;
    s[s.size() - 8] = static_cast<char>(s[s.size() - 8] ^ 0x01);
    return s;
}
// Flips the low bit of the first byte of the gzip trailer's ISIZE field, the last 4 bytes. The
// stored length then disagrees with the unpacked length.
std::string FlipSize(const std::string& dbk)
{
    std::string s = dbk;
    s[s.size() - 4] = static_cast<char>(s[s.size() - 4] ^ 0x01);
    return s;
}
// Deterministic pseudo-random bytes: the same n and seed always give the same string. Each byte is
// bits 16 to 23 of the updated state.
std::string RandomBytes(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}
// A database damaged inside: the pages after the first overwritten (the file keeps its size).
std::string DamagedDb(const std::string& db)
{
    std::string s = db;
    const size_t nPage = 4096;
    // Overwrites bytes 4096 through 16383, stopping early at the end of the file. For a 10000-byte
    // file, bytes 4096 to 9999 change; a file of 4096 bytes or fewer is left unchanged.
    for (size_t i = nPage; i < s.size() && i < 4 * nPage; ++i) {
        s[i] = static_cast<char>(0xA5);
    }
    return s;
}

// Each maker is a lambda without captures, so it converts to the plain function pointer in
// BadBackup. Each maker ignores the inputs it does not need.
const BadBackup kBadBackups[] = {
    {"zero bytes",
     [](const std::string&, const std::string&, const std::string&) { return std::string(); }},
    {"empty gzip", [](const std::string&, const std::string&,
                      const std::string&) { return Gzip(std::string()); }},
    {"truncated", [](const std::string& dbk, const std::string&,
                     const std::string&) { return dbk.substr(0, dbk.size() / 2); }},
    {"trailer cut off", [](const std::string& dbk, const std::string&,
                           const std::string&) { return dbk.substr(0, dbk.size() - 8); }},
    {"flipped CRC",
     [](const std::string& dbk, const std::string&, const std::string&) { return FlipCrc(dbk); }},
    {"flipped length",
     [](const std::string& dbk, const std::string&, const std::string&) { return FlipSize(dbk); }},
    {"other owner",
     [](const std::string&, const std::string&, const std::string& other) { return Gzip(other); }},
    {"random bytes", [](const std::string&, const std::string&,
                        const std::string&) { return RandomBytes(50000, 7); }},
    {"gzip of random bytes", [](const std::string&, const std::string&,
                                const std::string&) { return Gzip(RandomBytes(50000, 11)); }},
    {"database not packed",
     [](const std::string&, const std::string& db, const std::string&) { return db; }},
    {"gzip of a damaged database", [](const std::string&, const std::string& db,
                                      const std::string&) { return Gzip(DamagedDb(db)); }},
    // The writer makes one member and nothing after it: anything else is not one of its files.
    {"bytes after the stream", [](const std::string& dbk, const std::string&,
                                  const std::string&) { return dbk + std::string("\0\0junk", 6); }},
    {"a second member", [](const std::string& dbk, const std::string&,
                           const std::string&) { return dbk + Gzip("more"); }},
    {"gzip of a cut database",
     [](const std::string&, const std::string& db, const std::string&) {
         // The gzip stream itself is valid, but the database it holds is only its first half.
         return Gzip(db.substr(0, db.size() / 2));
     }},
};

TEST_F(BackupRestoreTest, BadBackupsAnswerMinusOneAndLeaveTheLiveFileAsItWas)
{
    // A good backup of another history of the same owner, with rows the live one lacks, so that a
    // restore that went ahead would change the live file.
    const std::wstring otherDbPath = Path(L"other.db");
    {
        // Same owner as the live file, with a peer and an SMS the live file lacks. Closing the
        // scope closes the fixture before its bytes are read.
        CFixtureDb other(otherDbPath, kOwner);
        other.Peer(kPeerC, L"Carl", true);
        other.P2P(kPeerC, kPeerC, "2009-01-01 09:00:00", L"from the backup");
        other.Sms("1", "2", false, "2009-01-01 09:00:00", L"backup sms");
    }
    const std::wstring foreignDbPath = Path(L"foreign.db");
    {
        // Built the same way but under another owner. The "other owner" case packs this file and
        // must be refused.
        CFixtureDb foreign(foreignDbPath, "999999");
        foreign.Peer(kPeerC, L"Carl", true);
        foreign.P2P(kPeerC, kPeerC, "2009-01-01 09:00:00", L"someone else's");
    }
    const std::string goodDb = ReadFileBytes(otherDbPath);
    const std::string goodDbk = Gzip(goodDb);
    const std::string foreignDb = ReadFileBytes(foreignDbPath);

    MakeRichLive();
    OpenData();
    const std::string liveBytes = ReadFileBytes(LivePath());
    // Peer count in the cache, so each case can also show that no peer was merged into memory.
    const int nPeers = Data().m_mapPeers.GetCount();

    for (const BadBackup& bad : kBadBackups) {
        SCOPED_TRACE(bad.pszName);
        const std::wstring path = Path(L"bad.dbk");
        // Every case writes to the same bad.dbk, replacing the previous case's file.
        WriteFileBytes(path, bad.make(goodDbk, goodDb, foreignDb));
        EXPECT_EQ(-1, Data().RestoreBackup(path.c_str()));
        EXPECT_TRUE(liveBytes == ReadFileBytes(LivePath())) << "the live file changed";
        EXPECT_EQ(nPeers, Data().m_mapPeers.GetCount());
        ExpectNoTemporaryFiles();
    }
    EXPECT_EQ(-1, Data().RestoreBackup(Path(L"missing.dbk").c_str()));
    EXPECT_EQ(-1, Data().RestoreBackup(nullptr));

    // The good one goes through.
    const std::wstring good = Path(L"good.dbk");
    WriteFileBytes(good, goodDbk);
    // The good backup restores with 0 afterwards. This shows the -1 results came from the files
    // themselves, not from a history left unusable by the earlier attempts.
    EXPECT_EQ(0, Data().RestoreBackup(good.c_str()));
    // The single P2P row of the good backup is now in the live file.
    EXPECT_EQ(1, LiveInt("select count(*) from tbl456789"));
}

// A backup whose inner file was in WAL mode merges like any other and leaves no "-wal" or "-shm"
// beside its unpacked copy, whether the merge goes ahead or is refused.
TEST_F(BackupRestoreTest, WalModeBackupLeavesNoSideFile)
{
    struct Case {
        const char* pszName;
        const char* pszOwner;
        int nExpected;
    };
    MakeRichLive();
    OpenData();
    // The same-owner file merges with 0 and the other-owner file is refused with -1. Both are
    // checked for leftover files.
    for (const Case& c : {Case{"same owner", kOwner, 0}, Case{"other owner", "999999", -1}}) {
        SCOPED_TRACE(c.pszName);
        const std::wstring dbPath = Path(L"wal.db");
        ::DeleteFileW(dbPath.c_str());
        {
            // Closing the fixture at the end of its scope is the last connection closing, which is
            // when the header check below applies.
            CFixtureDb wal(dbPath, c.pszOwner);
            ASSERT_EQ("wal", wal.Raw().Text("PRAGMA journal_mode=WAL;"));
            wal.Peer(kPeerC, L"Carl", true);
            wal.P2P(kPeerC, kPeerC, "2009-01-01 09:00:00", L"from a WAL file");
        }
        const std::string bytes = ReadFileBytes(dbPath);
        ASSERT_GT(bytes.size(), 20u);
        ASSERT_EQ(2, bytes[18]);  // still marked for WAL after the last connection closed
        const std::wstring dbk = Path(L"wal.dbk");
        WriteFileBytes(dbk, Gzip(bytes));
        EXPECT_EQ(c.nExpected, Data().RestoreBackup(dbk.c_str()));
        ExpectNoTemporaryFiles();
    }
    // Only the first case merged, so the live file holds that case's single row.
    EXPECT_EQ(1, LiveInt("select count(*) from tbl456789"));
}

TEST_F(BackupRestoreTest, UnpackedSizeIsCapped)
{
    MakeRichLive();
    OpenData();
    const std::wstring target = Path(L"own.dbk");
    ASSERT_TRUE(Data().WriteBackup(target.c_str()));
    const std::string liveBytes = ReadFileBytes(LivePath());
    // With the cap below the unpacked size of a history, the restore stops with -1 and does not
    // touch the live file.
    Data().m_ullMaxRestoreBytes = 4096;  // smaller than any history file
    EXPECT_EQ(-1, Data().RestoreBackup(target.c_str()));
    EXPECT_TRUE(liveBytes == ReadFileBytes(LivePath())) << "the live file changed";
    ExpectNoTemporaryFiles();
}

TEST_F(BackupRestoreTest, RestoreNeedsAnOpenHistory)
{
    MakeRichLive();
    // The backup is packed straight from the live file without calling OpenData, so no history is
    // open when the restore and import run.
    PackBackup(LivePath(), Path(L"b.dbk"));
    EXPECT_EQ(-1, Data().RestoreBackup(Path(L"b.dbk").c_str()));
    // ImportDatabase likewise answers -1 without an open history.
    EXPECT_EQ(-1, Data().ImportDatabase(LivePath().c_str()));
}

}  // namespace
