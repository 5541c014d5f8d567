// The open's side of a damaged history: what it counts as damage and when it finds it. Each cause
// is made here with raw SQLite and byte edits on a small history: a header field that no statement
// of a session reads (found by the check of the run, with today's backup copy present), a schema
// format SQLite refuses, a crash-left journal whose rollback would grow the file to terabytes, a
// view in the place of a person's table, and a file due a version step whose damage the step does
// not trip. In every case the damaged file is set aside as it was found (with its journal), the
// newest good copy takes its place untouched, every row a scan of the damaged file can read is in
// the live file after the next open, and the notice comes once.
//
// The journal case runs with the process's file size limited (SK_FSIZE_LIMIT_KB, set for this
// test program by its CMake file and applied by scripts/wine-run.sh): should the rollback ever
// run, the kernel ends the program instead of letting it write a file of 8 TiB.
#include <windows.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "DailyBackup.h"
#include "HistoryDBInternal.h"
#include "backup_test_support.h"

using namespace bkt;
using skdb_test::FileExists;
using skdb_test::ReadFileBytes;
using skdb_test::WriteFileBytes;

namespace {

const int kOlderMessages = 40;  // in the good copy as well
const int kNewerMessages = 20;  // only in the damaged file

std::wstring MessageText(int n)
{
    return L"message " + std::to_wstring(n) + L" between Tom and the owner";
}

std::string TimeOf(int n, int nOffset = 0)
{
    const int s = n * 613 + nOffset;
    char buf[32];
    ::wsprintfA(buf, "2009-05-%02d %02d:%02d:%02d", 1 + s / 86400, s / 3600 % 24, s / 60 % 60,
                s % 60);
    return buf;
}

// One stored row as the tests compare them (IndexIDs change in a merge).
typedef std::tuple<std::string, std::string, std::string, std::string> Row;

const char* const kTables[] = {"tbl234567", "tbl345678", "tblGrpConv77", "tblMConv234567"};

std::string CellBytes(sqlite3_stmt* st, int i)
{
    const void* p = sqlite3_column_blob(st, i);
    return p ? std::string(static_cast<const char*>(p),
                           static_cast<size_t>(sqlite3_column_bytes(st, i)))
             : std::string("<null>");
}

// The message rows of the compared tables that a scan reads; tables that are not tables (or that
// cannot be read) give none.
std::set<Row> ScanRows(const std::wstring& path)
{
    std::set<Row> rows;
    CRawDb db(path, false);
    for (const char* pszTable : kTables) {
        if (!db.HasTable(pszTable)) {
            continue;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(
                db.Get(),
                (std::string("select SenderID, SendTime, MsgContent from ") + pszTable).c_str(), -1,
                &st, nullptr) != SQLITE_OK) {
            continue;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            rows.insert(Row(pszTable, CellBytes(st, 0), CellBytes(st, 1), CellBytes(st, 2)));
        }
        sqlite3_finalize(st);
    }
    return rows;
}

void PutBE32(std::string& bytes, size_t at, unsigned long v)
{
    bytes[at] = static_cast<char>((v >> 24) & 0xFF);
    bytes[at + 1] = static_cast<char>((v >> 16) & 0xFF);
    bytes[at + 2] = static_cast<char>((v >> 8) & 0xFF);
    bytes[at + 3] = static_cast<char>(v & 0xFF);
}

// A rollback journal header as SQLite writes it, padded to its sector size, without page records.
std::string JournalHeader(unsigned long ulInitialPages)
{
    std::string j(512, '\0');
    const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    j.replace(0, 8, reinterpret_cast<const char*>(kMagic), 8);
    PutBE32(j, 8, 0);        // page records
    PutBE32(j, 12, 0x5EED);  // checksum nonce
    PutBE32(j, 16, ulInitialPages);
    PutBE32(j, 20, 512);   // sector size
    PutBE32(j, 24, 4096);  // page size
    return j;
}

// The file size limit scripts/wine-run.sh puts on the program (it ends the run when it cannot);
// empty without one. The kernel's own figure cannot be read from here: Wine's server opens the
// files, /proc/self included.
std::string FileSizeLimit()
{
    char buf[64] = {};
    const DWORD n = ::GetEnvironmentVariableA("SK_FSIZE_LIMIT_KB", buf, sizeof(buf));
    return n > 0 && n < sizeof(buf) ? std::string(buf, n) : std::string();
}

enum class Cause { FreelistCountToday, SchemaFormat, HugeJournal, ViewForTable, StepOverDamage };

struct Case {
    const char* pszName;
    Cause cause;
    bool bGoodCopy;
};

const Case kCases[] = {
    {"freelist count in the header, today's copy present", Cause::FreelistCountToday, true},
    {"unsupported schema format, good copy", Cause::SchemaFormat, true},
    {"unsupported schema format, no copy", Cause::SchemaFormat, false},
    {"journal of 2^31 pages, good copy", Cause::HugeJournal, true},
    {"journal of 2^31 pages, no copy", Cause::HugeJournal, false},
    {"view in a person table's place, good copy", Cause::ViewForTable, true},
    {"version step due over a damaged page, good copy", Cause::StepOverDamage, true},
};

class DamageOpenTest : public BackupTest {
protected:
    std::wstring Mark() const { return Vantordesk() + L"123456.damaged"; }
    std::wstring GoodCopy() const { return Vantordesk() + L"123456.1"; }
    std::wstring Aside() const { return Vantordesk() + L"MYFILE.db"; }
    std::wstring Journal() const { return LivePath() + L"-journal"; }

    // Tom with messages [0, nMessages); every 10th also one of Bea, of group 77 and of Tom's
    // meeting 5.
    void WriteHistory(const std::wstring& path, int nMessages, int nVersion = 771)
    {
        CFixtureDb db(path, kOwner, nVersion);
        db.Raw().MustExec("begin;");
        db.Peer(kPeerA, L"Tom", true);
        db.Peer(kPeerB, L"Bea", true);
        db.Group(77, L"Team", L"123456,234567");
        db.Meeting(kPeerA, 5, TimeOf(0), "123456,234567");
        for (int i = 0; i < nMessages; ++i) {
            db.P2P(kPeerA, i % 2 ? kPeerA : kOwner, TimeOf(i), MessageText(i));
            if (i % 10 == 0) {
                db.P2P(kPeerB, kPeerB, TimeOf(i, 1), L"Bea " + std::to_wstring(i));
                db.GroupMsg(77, kPeerA, "", TimeOf(i, 2), L"group " + std::to_wstring(i));
                db.MeetMsg(kPeerA, 5, kPeerA, "", TimeOf(i, 3), L"meeting " + std::to_wstring(i));
            }
        }
        db.Raw().MustExec("commit;");
    }

    // Damages the live file; answers the rows a scan of the damaged file reads, judged on a
    // scratch copy with the byte edit undone where SQLite would refuse the whole file.
    std::set<Row> Damage(Cause cause)
    {
        const std::string sound = ReadFileBytes(LivePath());
        std::string bytes = sound;
        switch (cause) {
            case Cause::FreelistCountToday:
                PutBE32(bytes, 36,
                        7);  // free pages the file does not have; nothing reads the count
                break;
            case Cause::SchemaFormat:
                bytes[47] = 9;  // "unsupported file format"
                break;
            case Cause::HugeJournal:
                WriteFileBytes(Journal(), JournalHeader(0x7FFFFFFFUL));
                break;
            case Cause::ViewForTable: {
                CRawDb db(LivePath(), false);
                db.MustExec(std::string("drop table tbl") + kPeerB + ";");
                db.MustExec(std::string("create view tbl") + kPeerB + " as select 1 as IndexID, '" +
                            kPeerB +
                            "' as SenderID, '2009-05-01 00:00:00' as SendTime, 0 as MsgType, "
                            "zeroblob(1000) as MsgContent;");
                bytes = ReadFileBytes(LivePath());
                break;
            }
            case Cause::StepOverDamage: {
                // The page of Tom's newest message gets the bytes of the page of his first.
                const size_t target =
                    bytes.rfind(Utf16(MessageText(kOlderMessages + kNewerMessages - 1)));
                const size_t source = bytes.find(Utf16(MessageText(0)));
                EXPECT_NE(target / 4096, source / 4096);
                bytes.replace(target / 4096 * 4096, 4096, sound.substr(source / 4096 * 4096, 4096));
                break;
            }
        }
        WriteFileBytes(LivePath(), bytes);

        const std::wstring scratch = Path(L"scratch.db");
        std::string readable = bytes;
        if (cause == Cause::SchemaFormat) {
            readable[47] = sound[47];
        }
        WriteFileBytes(scratch, readable);
        std::set<Row> rows = ScanRows(scratch);
        if (cause == Cause::StepOverDamage) {
            // What a scan of the damaged table reads before it stops.
            rows.clear();
            CRawDb db(scratch, false);
            for (const char* pszTable : kTables) {
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(db.Get(),
                                       (std::string("select SenderID, SendTime, MsgContent from ") +
                                        pszTable + " order by rowid")
                                           .c_str(),
                                       -1, &st, nullptr) == SQLITE_OK) {
                    while (sqlite3_step(st) == SQLITE_ROW) {
                        rows.insert(
                            Row(pszTable, CellBytes(st, 0), CellBytes(st, 1), CellBytes(st, 2)));
                    }
                }
                sqlite3_finalize(st);
            }
        }
        ::DeleteFileW(scratch.c_str());
        return rows;
    }

    static std::string Utf16(const std::wstring& text)
    {
        return std::string(reinterpret_cast<const char*>(text.c_str()), text.size() * 2);
    }

    std::string IntegrityOf(const std::wstring& path)
    {
        CRawDb db(path, false);
        return db.Text("PRAGMA integrity_check");
    }
};

TEST_F(DamageOpenTest, EachCauseIsSetAsideAsFoundAndItsReadableRowsSurvive)
{
    const std::string limit = FileSizeLimit();
    ASSERT_FALSE(limit.empty()) << "run this program with its file size limited (ctest does)";

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        m_pData.reset();
        skdb_test::DeleteTree(m_folder + L"\\vantordesk");
        m_notice.m_nDamaged = 0;
        MakeFolders();

        const int nVersion = c.cause == Cause::StepOverDamage ? 770 : 771;
        std::string goodBytes;
        if (c.bGoodCopy) {
            WriteHistory(GoodCopy(), kOlderMessages);
            goodBytes = ReadFileBytes(GoodCopy());  // written now: today's copy
        }
        WriteHistory(LivePath(), kOlderMessages + kNewerMessages, nVersion);
        const std::set<Row> original = ScanRows(LivePath());
        const std::set<Row> readable = Damage(c.cause);
        const std::string damagedBytes = ReadFileBytes(LivePath());
        const std::string journalBytes = ReadFileBytes(Journal());
        ASSERT_FALSE(readable.empty());

        if (c.cause == Cause::FreelistCountToday) {
            // A whole session reads nothing that trips on it; the check of the run finds it.
            OpenData();
            EXPECT_EQ(m_notice.m_nDamaged, 0);
            EXPECT_FALSE(Data().m_db.IsMarkedDamaged());
            ASSERT_TRUE(Data().StartDailyBackup());
            ASSERT_TRUE(Data().WaitDailyBackup(120000));
            EXPECT_EQ(Data().GetDailyBackupOutcome(), CDailyBackup::kDamaged);
            EXPECT_TRUE(Data().m_db.IsMarkedDamaged());
            EXPECT_FALSE(FileExists(Vantordesk() + L"123456.new"));
            m_pData.reset();
            EXPECT_TRUE(damagedBytes == ReadFileBytes(LivePath())) << "the run wrote to the file";
            EXPECT_TRUE(goodBytes == ReadFileBytes(GoodCopy()));
        }

        // The open that recovers.
        OpenData();
        EXPECT_EQ(m_notice.m_nDamaged, 1);
        EXPECT_FALSE(FileExists(Mark()));
        EXPECT_TRUE(damagedBytes == ReadFileBytes(Aside())) << "the set-aside file is not as found";
        EXPECT_TRUE(journalBytes == ReadFileBytes(Aside() + L"-journal"))
            << "the journal did not go with its file";
        EXPECT_FALSE(FileExists(Journal()));
        EXPECT_TRUE(Data().HasP2PHistory(CUserID(234567, 0)));
        m_pData.reset();

        WIN32_FILE_ATTRIBUTE_DATA data = {};
        ASSERT_TRUE(::GetFileAttributesExW(LivePath().c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(data.nFileSizeHigh, 0u);
        EXPECT_LT(data.nFileSizeLow, 4u << 20);
        EXPECT_EQ(IntegrityOf(LivePath()), "ok");
        const std::set<Row> live = ScanRows(LivePath());
        for (const Row& row : readable) {
            if (original.count(row) != 0) {
                EXPECT_EQ(live.count(row), 1u)
                    << std::get<0>(row) << " lost a readable row sent at " << std::get<2>(row);
            }
        }
        for (const Row& row : live) {
            EXPECT_EQ(original.count(row), 1u)
                << std::get<0>(row) << " holds a row the history never had, sent at "
                << std::get<2>(row);
        }
        if (c.bGoodCopy) {
            EXPECT_TRUE(goodBytes == ReadFileBytes(GoodCopy())) << "the good copy was changed";
        }

        // A later open and run find nothing more.
        OpenData();
        ASSERT_TRUE(Data().StartDailyBackup());
        ASSERT_TRUE(Data().WaitDailyBackup(120000));
        EXPECT_NE(Data().GetDailyBackupOutcome(), CDailyBackup::kDamaged);
        m_pData.reset();
        OpenData();
        m_pData.reset();
        EXPECT_EQ(m_notice.m_nDamaged, 1);
        EXPECT_FALSE(FileExists(Vantordesk() + L"BadFILE.db"));
    }
}

// A journal that holds what its rollback needs is played back as ever: nothing is set aside.
TEST_F(DamageOpenTest, AJournalWithinTheFileIsPlayedBackAsEver)
{
    MakeFolders();
    WriteHistory(LivePath(), 10);
    const size_t nPages = ReadFileBytes(LivePath()).size() / 4096;
    WriteFileBytes(Journal(), JournalHeader(static_cast<unsigned long>(nPages)));
    OpenData();
    EXPECT_EQ(m_notice.m_nDamaged, 0);
    EXPECT_FALSE(FileExists(Aside()));
    EXPECT_FALSE(FileExists(Journal()));
    EXPECT_TRUE(Data().HasP2PHistory(CUserID(234567, 0)));
}

// The checks of the open, one by one.
TEST(DamageOpenChecks, HistoryTableNamesAreTheFormsTheStoreReads)
{
    using HistoryDBDetail::IsHistoryTableName;
    for (const char* pszName :
         {"tblSysInfo", "TBLIDALIAS", "tblMeets", "tblGrpConv", "tblstrPahtForBmp", "tbl234567",
          "tblMConv234567", "tblGrpConv77", "tblgrpconv-5", "tbl9000110"}) {
        EXPECT_TRUE(IsHistoryTableName(pszName)) << pszName;
    }
    for (const char* pszName : {"tbl", "tbl0", "tbl0234567", "tbl234567x", "tblMConv",
                                "tblGrpConv077", "tblGrpConvX", "other", "sqlite_autoindex_tbl1"}) {
        EXPECT_FALSE(IsHistoryTableName(pszName)) << pszName;
    }
}

}  // namespace
