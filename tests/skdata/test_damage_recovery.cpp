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

#include "damage_test_support.h"

using namespace dmg;

namespace {

const int kOlderMessages = 600;  // in the good copy as well
const int kNewerMessages = 80;   // only in the damaged file

std::wstring MessageText(int n)
{
    wchar_t buf[96];
    ::wsprintfW(buf, L"message %05d between Tom and the owner, long enough to fill pages", n);
    return buf;
}

std::string TimeOf(int n, int nOffset = 0)
{
    return TimeInMonth("2008-03", n * 37 + nOffset);
}

const std::initializer_list<TableForm> kTables = {
    {"tbl234567", kMessageColumns},
    {"tbl345678", kMessageColumns},
    {"tblGrpConv77", kMessageColumns},
    {"tblMConv234567", kMessageColumns},
    {"tblIDAlias", "UserID, HaveP2p, UserAlias"},
};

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

class DamageRecoveryTest : public DamageTest {
protected:
    // Tom (peer A) with messages [0, nMessages), every 20th also a message of Bea (peer B), of
    // group 77 and of Tom's meeting 5, so that the newer rows of every table sit at the end.
    void WriteHistory(const std::wstring& path, int nMessages)
    {
        WriteTomAndBea(path, nMessages, 20, TimeOf, MessageText);
    }

    // Every row of the compared tables (a sound file).
    static std::set<Row> AllRows(const std::wstring& path) { return ReadRows(path, kTables); }

    // The rows of a damaged file that SQLite finds when each is looked up by its rowid, read from
    // a scratch copy with the schema writable (so that a cut file still opens).
    std::set<Row> ReadableRows(const std::string& damagedBytes)
    {
        RowRead how;
        how.pszTail = " where rowid=?";
        how.nMaxRowid = kOlderMessages + kNewerMessages;
        how.bWritableSchema = true;
        return ReadRowsOfBytes(Path(L"scratch.db"), damagedBytes, kTables, how);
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
};

TEST_F(DamageRecoveryTest, EveryReadableRowSurvivesAndNoGoodCopyIsReplaced)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        StartCase();

        std::string goodBytes;
        if (c.bGoodCopy) {
            WriteHistory(GoodCopy(), kOlderMessages);
            if (c.found == Found::ByDailyCopy) {
                skdb_test::AgeFile(GoodCopy(), 2);  // the next open takes its daily copy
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
        const std::set<Row> readable = OwnRows(ReadableRows(damagedBytes), original);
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
        EXPECT_TRUE(damagedBytes == ReadFileBytes(Aside()))
            << "the set-aside file must stay as it was";
        EXPECT_TRUE(Data().HasP2PHistory(CUserID(234567, 0)));
        EXPECT_TRUE(Data().HasP2PHistory(CUserID(345678, 0)));
        EXPECT_NE(Data().FindGroup(77), nullptr);
        m_pData.reset();

        EXPECT_EQ(IntegrityOf(LivePath()), "ok");
        ExpectRowsGivenBack(readable, original, AllRows(LivePath()));
        ExpectGoodCopyKept(goodBytes);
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
        StartCase();
        WriteHistory(GoodCopy(), kOlderMessages);
        const std::set<Row> good = AllRows(GoodCopy());
        WriteHistory(LivePath(), kOlderMessages + kNewerMessages);
        if (c.bOtherOwner) {
            CRawDb db(LivePath(), false);
            db.MustExec("update tblSysInfo set idOwner='654321';");
        }
        DamageLiveFile(Damage::CutMidPage);
        const std::string damagedBytes = ReadFileBytes(LivePath());

        Data().m_ullMaxRestoreBytes = c.ullCap;
        OpenData();
        EXPECT_EQ(m_notice.m_nDamaged, 1);
        m_pData.reset();
        EXPECT_TRUE(damagedBytes == ReadFileBytes(Aside()));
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
