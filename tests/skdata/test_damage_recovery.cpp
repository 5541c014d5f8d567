// A history found damaged after the open loses nothing. The damage is marked (by a statement that
// SQLite answers with "corrupt", or by the daily copy's check), the mark outlives the run, and the
// next open sets the file aside, puts the owner's newest good copy (or a new file) in its place,
// shows the notice once and merges every row that can still be read from the set-aside file.
//
// The fixtures are history files damaged with raw SQLite and raw bytes: cut in the middle of a
// page, a page overwritten by another of the same table, a page overwritten by an index page, an
// index missing rows; each with a good copy older by some messages and with none. What "can still
// be read" means is decided here independently of the store: a row that SQLite finds when it is
// looked up by its rowid.
#include <windows.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "backup_test_support.h"

using namespace bkt;
using skdb_test::FileExists;
using skdb_test::ReadFileBytes;
using skdb_test::WriteFileBytes;

namespace {

const int kOlderMessages = 600;  // in the good copy as well
const int kNewerMessages = 80;   // only in the damaged file
const size_t kPage = 4096;       // SQLite's default page size, which the fixtures keep

std::wstring MessageText(int n)
{
    wchar_t buf[96];
    ::wsprintfW(buf, L"message %05d between Tom and the owner, long enough to fill pages", n);
    return buf;
}

std::string TimeOf(int n, int nOffset = 0)
{
    const int s = n * 37 + nOffset;
    char buf[32];
    ::wsprintfA(buf, "2008-03-%02d %02d:%02d:%02d", 1 + s / 86400, s / 3600 % 24, s / 60 % 60,
                s % 60);
    return buf;
}

std::string Utf16Bytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.c_str()), text.size() * 2);
}

// One stored row as the tests compare them (IndexIDs change in a merge): table, sender or ID,
// time, text bytes.
typedef std::tuple<std::string, std::string, std::string, std::string> Row;

struct TableForm {
    const char* pszTable;
    const char* pszColumns;  // three columns: sender or ID, time, text
};
const TableForm kTables[] = {
    {"tbl234567", "SenderID, SendTime, MsgContent"},
    {"tbl345678", "SenderID, SendTime, MsgContent"},
    {"tblGrpConv77", "SenderID, SendTime, MsgContent"},
    {"tblMConv234567", "SenderID, SendTime, MsgContent"},
    {"tblIDAlias", "UserID, HaveP2p, UserAlias"},
};

std::string CellBytes(sqlite3_stmt* st, int i)
{
    const void* p = sqlite3_column_blob(st, i);
    return p ? std::string(static_cast<const char*>(p),
                           static_cast<size_t>(sqlite3_column_bytes(st, i)))
             : std::string("<null>");
}

enum class Damage { CutMidPage, PageOfSameTable, IndexPage, IndexMissingRows };
enum class Found { AtOpen, ByStatement, ByDailyCopy };

struct Case {
    const char* pszName;
    Damage damage;
    Found found;
    bool bGoodCopy;
};

const Case kCases[] = {
    {"cut mid-page, good copy", Damage::CutMidPage, Found::AtOpen, true},
    {"cut mid-page, no copy", Damage::CutMidPage, Found::AtOpen, false},
    {"page overwritten by one of its table, good copy", Damage::PageOfSameTable, Found::ByDailyCopy,
     true},
    {"page overwritten by one of its table, no copy", Damage::PageOfSameTable, Found::ByDailyCopy,
     false},
    {"page overwritten by an index page, good copy", Damage::IndexPage, Found::ByStatement, true},
    {"page overwritten by an index page, no copy", Damage::IndexPage, Found::ByDailyCopy, false},
    {"index missing rows, good copy", Damage::IndexMissingRows, Found::ByDailyCopy, true},
    {"index missing rows, no copy", Damage::IndexMissingRows, Found::ByDailyCopy, false},
};

class DamageRecoveryTest : public BackupTest {
protected:
    std::wstring Mark() const { return Vantordesk() + L"123456.damaged"; }
    std::wstring GoodCopy() const { return Vantordesk() + L"123456.1"; }

    // Tom (peer A) with messages [0, nMessages), every 20th also a message of Bea (peer B), of
    // group 77 and of Tom's meeting 5, so that the newer rows of every table sit at the end.
    void WriteHistory(const std::wstring& path, int nMessages)
    {
        CFixtureDb db(path, kOwner);
        db.Raw().MustExec("begin;");
        db.Peer(kPeerA, L"Tom", true);
        db.Peer(kPeerB, L"Bea", true);
        db.Group(77, L"Team", L"123456,234567");
        db.Meeting(kPeerA, 5, TimeOf(0), "123456,234567");
        for (int i = 0; i < nMessages; ++i) {
            db.P2P(kPeerA, i % 2 ? kPeerA : kOwner, TimeOf(i), MessageText(i));
            if (i % 20 == 0) {
                db.P2P(kPeerB, kPeerB, TimeOf(i, 1), L"Bea " + std::to_wstring(i));
                db.GroupMsg(77, kPeerA, "", TimeOf(i, 2), L"group " + std::to_wstring(i));
                db.MeetMsg(kPeerA, 5, kPeerA, "", TimeOf(i, 3), L"meeting " + std::to_wstring(i));
            }
        }
        db.Raw().MustExec("commit;");
    }

    // Every row of the compared tables (a sound file).
    std::set<Row> AllRows(const std::wstring& path)
    {
        std::set<Row> rows;
        CRawDb db(path, false);
        for (const TableForm& t : kTables) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(
                    db.Get(),
                    (std::string("select ") + t.pszColumns + " from " + t.pszTable).c_str(), -1,
                    &st, nullptr) != SQLITE_OK) {
                continue;
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                rows.insert(Row(t.pszTable, CellBytes(st, 0), CellBytes(st, 1), CellBytes(st, 2)));
            }
            sqlite3_finalize(st);
        }
        return rows;
    }

    // The rows of a damaged file that SQLite finds when each is looked up by its rowid, read from
    // a scratch copy with the schema writable (so that a cut file still opens).
    std::set<Row> ReadableRows(const std::string& damagedBytes)
    {
        const std::wstring scratch = Path(L"scratch.db");
        WriteFileBytes(scratch, damagedBytes);
        std::set<Row> rows;
        {
            CRawDb db(scratch, false);
            sqlite3_db_config(db.Get(), SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
            for (const TableForm& t : kTables) {
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(db.Get(),
                                       (std::string("select ") + t.pszColumns + " from " +
                                        t.pszTable + " where rowid=?")
                                           .c_str(),
                                       -1, &st, nullptr) != SQLITE_OK) {
                    continue;
                }
                for (int r = 1; r <= kOlderMessages + kNewerMessages; ++r) {
                    sqlite3_reset(st);
                    sqlite3_bind_int(st, 1, r);
                    if (sqlite3_step(st) == SQLITE_ROW) {
                        rows.insert(
                            Row(t.pszTable, CellBytes(st, 0), CellBytes(st, 1), CellBytes(st, 2)));
                    }
                }
                sqlite3_finalize(st);
            }
        }
        ::DeleteFileW(scratch.c_str());
        return rows;
    }

    static size_t PageOfText(const std::string& bytes, const std::wstring& text)
    {
        const size_t at = bytes.find(Utf16Bytes(text));
        EXPECT_NE(at, std::string::npos);
        return at == std::string::npos ? 0 : at / kPage;
    }

    void DamageLiveFile(Damage damage)
    {
        if (damage == Damage::IndexMissingRows) {
            // The alias index of a twin table that lacks Tom takes the place of the real one.
            {
                CRawDb db(LivePath(), false);
                db.MustExec(
                    "Create Table tblIDAliasX(UserID vchar[24] NOT NULL, UserAlias varchar[128] "
                    "NOT NULL, HaveP2p char[1] default 1, PRIMARY KEY(UserID));");
                db.MustExec("insert into tblIDAliasX select * from tblIDAlias where UserID <> '" +
                            std::string(kPeerA) + "';");
                const long long real = db.Int(
                    "select rootpage from sqlite_master where "
                    "name='sqlite_autoindex_tblIDAlias_1'");
                const long long twin = db.Int(
                    "select rootpage from sqlite_master where "
                    "name='sqlite_autoindex_tblIDAliasX_1'");
                sqlite3_db_config(db.Get(), SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
                db.MustExec("PRAGMA writable_schema=ON;");
                db.MustExec("update sqlite_master set rootpage=" + std::to_string(twin) +
                            " where name='sqlite_autoindex_tblIDAlias_1';");
                db.MustExec("update sqlite_master set rootpage=" + std::to_string(real) +
                            " where name='sqlite_autoindex_tblIDAliasX_1';");
            }
            CRawDb db(LivePath(), false);
            db.MustExec("DROP TABLE tblIDAliasX;");
            return;
        }
        std::string bytes = ReadFileBytes(LivePath());
        ASSERT_EQ(bytes.size() % kPage, 0u);
        if (damage == Damage::CutMidPage) {
            bytes.resize(bytes.size() - 3 * kPage - kPage / 2);
        } else {
            const size_t target = PageOfText(bytes, MessageText(kOlderMessages + 10));
            size_t source = PageOfText(bytes, MessageText(100));
            if (damage == Damage::IndexPage) {
                CRawDb db(LivePath(), false);
                source = static_cast<size_t>(db.Int("select rootpage from sqlite_master where "
                                                    "name='sqlite_autoindex_tblIDAlias_1'")) -
                         1;
            }
            ASSERT_NE(target, source);
            ASSERT_GT(target, 0u);
            bytes.replace(target * kPage, kPage, bytes.substr(source * kPage, kPage));
        }
        WriteFileBytes(LivePath(), bytes);
    }

    // Makes a file two days old, so that the next open takes its daily copy.
    static void Age(const std::wstring& path)
    {
        HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME ft;
        ::GetSystemTimeAsFileTime(&ft);
        ULARGE_INTEGER u;
        u.LowPart = ft.dwLowDateTime;
        u.HighPart = ft.dwHighDateTime;
        u.QuadPart -= 2ULL * 24 * 3600 * 10000000ULL;
        ft.dwLowDateTime = u.LowPart;
        ft.dwHighDateTime = u.HighPart;
        ::SetFileTime(h, nullptr, nullptr, &ft);
        ::CloseHandle(h);
    }

    std::string IntegrityOf(const std::wstring& path)
    {
        CRawDb db(path, false);
        return db.Text("PRAGMA integrity_check");
    }
};

TEST_F(DamageRecoveryTest, EveryReadableRowSurvivesAndNoGoodCopyIsReplaced)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        m_pData.reset();
        skdb_test::DeleteTree(m_folder + L"\\vantordesk");
        m_notice.m_nDamaged = 0;
        MakeFolders();

        std::string goodBytes;
        if (c.bGoodCopy) {
            WriteHistory(GoodCopy(), kOlderMessages);
            if (c.found == Found::ByDailyCopy) {
                Age(GoodCopy());  // the next open takes its daily copy
            }
            goodBytes = ReadFileBytes(GoodCopy());
        }
        WriteHistory(LivePath(), kOlderMessages + kNewerMessages);
        const std::set<Row> original = AllRows(LivePath());
        DamageLiveFile(c.damage);
        const std::string damagedBytes = ReadFileBytes(LivePath());
        ASSERT_NE(IntegrityOf(LivePath()), "ok");
        // What a lookup finds where a page was cut or overwritten can be debris (a row of NULLs):
        // the rows to keep are the history's own rows that can still be read.
        std::set<Row> readable;
        for (const Row& row : ReadableRows(damagedBytes)) {
            if (original.count(row) != 0) {
                readable.insert(row);
            }
        }
        if (c.bGoodCopy) {
            const std::set<Row> good = AllRows(GoodCopy());
            size_t nOnlyDamaged = 0;
            for (const Row& row : readable) {
                nOnlyDamaged += good.count(row) == 0 ? 1 : 0;
            }
            ASSERT_GT(nOnlyDamaged, 0u) << "the fixture must have readable rows the copy lacks";
        }

        // How the damage comes to light.
        if (c.found != Found::AtOpen) {
            OpenData();
            if (c.found == Found::ByDailyCopy) {
                // The daily copy runs on its own thread once the main window shows.
                ASSERT_TRUE(Data().StartDailyBackup());
                ASSERT_TRUE(Data().WaitDailyBackup(120000));
                EXPECT_EQ(Data().GetDailyBackupOutcome(), CDailyBackup::kDamaged);
            }
            if (c.found == Found::ByStatement) {
                EXPECT_FALSE(Data().m_db.IsMarkedDamaged());
                BX_List<CP2PMsgRecord> list;
                Data().LoadP2PDay(list, CUserID(234567, 0), 0);
            }
            EXPECT_TRUE(Data().m_db.IsMarkedDamaged());
            EXPECT_TRUE(FileExists(Mark())) << "the mark must outlive the run";
            EXPECT_EQ(m_notice.m_nDamaged, 0);
            m_pData.reset();  // the run ends
            EXPECT_EQ(damagedBytes, ReadFileBytes(LivePath()));
        }

        // The next open recovers.
        OpenData();
        EXPECT_EQ(m_notice.m_nDamaged, 1);
        EXPECT_FALSE(FileExists(Mark()));
        EXPECT_FALSE(Data().m_db.IsMarkedDamaged());
        EXPECT_TRUE(damagedBytes == ReadFileBytes(Vantordesk() + L"MYFILE.db"))
            << "the set-aside file must stay as it was";
        EXPECT_TRUE(Data().HasP2PHistory(CUserID(234567, 0)));
        EXPECT_TRUE(Data().HasP2PHistory(CUserID(345678, 0)));
        EXPECT_NE(Data().FindGroup(77), nullptr);
        m_pData.reset();

        EXPECT_EQ(IntegrityOf(LivePath()), "ok");
        const std::set<Row> live = AllRows(LivePath());
        for (const Row& row : readable) {
            EXPECT_EQ(live.count(row), 1u)
                << std::get<0>(row) << " lost a readable row sent at " << std::get<2>(row);
        }
        for (const Row& row : live) {
            EXPECT_EQ(original.count(row), 1u)
                << std::get<0>(row) << " holds a row the history never had, sent at "
                << std::get<2>(row);
        }
        if (c.bGoodCopy) {
            EXPECT_TRUE(goodBytes == ReadFileBytes(GoodCopy())) << "the good copy was replaced";
        }
        for (const std::wstring& name : FilesLike(Vantordesk(), L"123456.*")) {
            if (name != L"123456.damaged") {
                EXPECT_EQ(IntegrityOf(Vantordesk() + name), "ok") << "a damaged copy was kept";
            }
        }

        // A later open finds nothing to recover.
        OpenData();
        m_pData.reset();
        EXPECT_EQ(m_notice.m_nDamaged, 1);
        EXPECT_FALSE(FileExists(Vantordesk() + L"BadFILE.db"));
    }
}

}  // namespace

namespace {

// The rules of a restore hold for the set-aside file: nothing of it is merged when it is bigger
// than a restore may unpack or names another owner; the recovery itself still takes place.
TEST_F(DamageRecoveryTest, SetAsideFilesOutsideTheRestoreRulesAreNotMerged)
{
    struct RuleCase {
        const char* pszName;
        bool bOtherOwner;
        ULONGLONG ullCap;
    };
    const RuleCase kRuleCases[] = {
        {"bigger than a restore may unpack", false, 4096},
        {"another owner's file", true, CScrollkeepData::kDefaultMaxRestoreBytes},
    };
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.pszName);
        m_pData.reset();
        skdb_test::DeleteTree(m_folder + L"\\vantordesk");
        m_notice.m_nDamaged = 0;
        MakeFolders();
        WriteHistory(GoodCopy(), kOlderMessages);
        const std::set<Row> good = AllRows(GoodCopy());
        WriteHistory(LivePath(), kOlderMessages + kNewerMessages);
        if (c.bOtherOwner) {
            CRawDb db(LivePath(), false);
            db.MustExec("update tblSysInfo set idOwner='999999';");
        }
        DamageLiveFile(Damage::CutMidPage);
        const std::string damagedBytes = ReadFileBytes(LivePath());

        Data().m_ullMaxRestoreBytes = c.ullCap;
        OpenData();
        EXPECT_EQ(m_notice.m_nDamaged, 1);
        m_pData.reset();
        EXPECT_TRUE(damagedBytes == ReadFileBytes(Vantordesk() + L"MYFILE.db"));
        const std::set<Row> live = AllRows(LivePath());
        for (const Row& row : live) {
            EXPECT_EQ(good.count(row), 1u) << "merged from the set-aside file: " << std::get<0>(row)
                                           << " " << std::get<1>(row) << " " << std::get<2>(row);
        }
        EXPECT_EQ(live.size(), good.size());
        EXPECT_TRUE(FilesLike(HistoryFolder(), L"MYFILE*").empty()) << "scratch files were left";
    }
}

// A mark whose file SQLite finds sound at the next open (the damage was in a journal that has
// been rolled back since, say) is dropped: the file is used as it is, nothing is set aside.
TEST_F(DamageRecoveryTest, AMarkedFileThatIsSoundIsUsedAsItIs)
{
    MakeFolders();
    WriteHistory(LivePath(), 50);
    const std::string bytes = ReadFileBytes(LivePath());
    WriteFileBytes(Mark(), "");
    OpenData();
    EXPECT_EQ(m_notice.m_nDamaged, 0);
    EXPECT_FALSE(Data().m_db.IsMarkedDamaged());
    EXPECT_FALSE(FileExists(Mark()));
    EXPECT_FALSE(FileExists(Vantordesk() + L"MYFILE.db"));
    EXPECT_TRUE(Data().HasP2PHistory(CUserID(234567, 0)));
}

}  // namespace

namespace {

// The salvage reads untrusted input: only tables of the history's own forms are taken, under the
// names this system writes; rows whose head row was lost still get one, so that a merge takes them.
TEST_F(DamageRecoveryTest, SalvageTakesOnlyTheHistorysOwnTables)
{
    MakeFolders();
    const std::wstring source = Path(L"source.db");
    {
        CFixtureDb db(source, kOwner);
        db.Peer(kPeerA, L"Tom", true);
        db.P2P(kPeerA, kPeerA, TimeOf(1), L"kept");
        // Messages of Bea and of group 88 whose alias and group rows are gone.
        db.Raw().MustExec(std::string("Create Table tbl") + kPeerB + " (" + kPeerColumns + ");");
        db.P2P(kPeerB, kPeerB, TimeOf(2), L"head row lost");
        db.Raw().MustExec(std::string("Create Table tblGrpConv88(") + kGroupColumns + ");");
        db.GroupMsg(88, kPeerB, "", TimeOf(3), L"group head row lost");
        // Names this system never writes, with rows in the message form.
        for (const char* pszName : {"tbl0", "tblGrpConv077", "[tbl234567 x]", "tblGrpConvX",
                                    "tblMConv", "tbl234567x", "other"}) {
            db.Raw().MustExec(std::string("Create Table ") + pszName + " (" + kPeerColumns + ");");
            db.Raw().InsertWithContent(std::string("insert into ") + pszName +
                                           " (SenderID, SendTime, MsgType, MsgContent) values('" +
                                           kPeerA + "', '" + TimeOf(4) + "', 0, ?);",
                                       L"stranger");
        }
    }
    const std::wstring target = Path(L"salvaged.db");
    WriteFileBytes(target, "");
    CHistoryDB damaged;
    ASSERT_EQ(0, damaged.OpenPath(source.c_str(), true));
    int nRows = 0;
    ASSERT_EQ(0, damaged.SalvageTo(target.c_str(), CUserID(123456, 0), nRows));
    damaged.Close();
    EXPECT_EQ(nRows, 4);  // Tom's alias, Tom's, Bea's and the group's message

    CRawDb out(target, false);
    EXPECT_EQ(out.Text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(out.Text("select idOwner from tblSysInfo"), kOwner);
    EXPECT_EQ(out.Int("select count(*) from sqlite_master where type='table' and "
                      "(name like '%x%' or name in ('tbl0', 'tblGrpConv077', 'other', "
                      "'tblMConv'))"),
              0);
    EXPECT_EQ(out.Int("select count(*) from tbl234567"), 1);
    EXPECT_EQ(out.Text(std::string("select HaveP2p from tblIDAlias where UserID='") + kPeerB + "'"),
              "1");
    EXPECT_EQ(out.Int("select count(*) from tblGrpConv88"), 1);
    EXPECT_EQ(out.Int("select count(*) from tblGroups where GrpID=88"), 1);
}

}  // namespace
