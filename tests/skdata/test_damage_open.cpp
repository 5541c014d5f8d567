// The open's side of a damaged history: what it counts as damage and when it finds it. Each cause
// is made here with raw SQLite and byte edits on a small history: a header field that no statement
// of a session reads (found by the check of the run, with today's backup copy present), a schema
// format SQLite refuses, a crash-left journal whose rollback would grow the file to terabytes, one
// whose rollback would break the system table's root page, a view in the place of a person's
// table, and a file due a version step whose damage the step does not trip. In every case the
// damaged file is set aside as it was found (with its journal), the newest good copy takes its
// place untouched, every row a scan of the damaged file can read is in the live file after the
// next open, and the notice comes once.
//
// The journal case runs with the process's file size limited (SK_FSIZE_LIMIT_KB, set for this
// test program by its CMake file and applied by scripts/wine-run.sh): should the rollback ever
// run, the kernel ends the program instead of letting it write a file of 8 TiB.
#include <windows.h>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DailyBackup.h"
#include "HistoryDBInternal.h"
#include "damage_test_support.h"

using namespace dmg;

namespace {

const int kOlderMessages = 40;  // in the good copy as well
const int kNewerMessages = 20;  // only in the damaged file

std::wstring MessageText(int n)
{
    return L"message " + std::to_wstring(n) + L" between Tom and the owner";
}

std::string TimeOf(int n, int nOffset = 0)
{
    return TimeInMonth("2009-05", n * 613 + nOffset);
}

const std::initializer_list<TableForm> kTables = {{"tbl234567", kMessageColumns},
                                                  {"tbl345678", kMessageColumns},
                                                  {"tblGrpConv77", kMessageColumns},
                                                  {"tblMConv234567", kMessageColumns}};

// The message rows of the compared tables that a scan reads; tables that are not tables (or that
// cannot be read) give none.
std::set<Row> ScanRows(const std::wstring& path)
{
    return ReadRows(path, kTables);
}

// A rollback journal as SQLite writes it: the header padded to its sector size, then one record
// per page to put back (page number, the page's bytes as they were, checksum).
typedef std::vector<std::pair<unsigned long, std::string>> JournalPages;
std::string Journal(unsigned long ulInitialPages, const JournalPages& pages = JournalPages())
{
    std::string j(512, '\0');
    const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    const unsigned long ulNonce = 0x5EED;
    j.replace(0, 8, reinterpret_cast<const char*>(kMagic), 8);
    PutBE32(j, 8, static_cast<unsigned long>(pages.size()));
    PutBE32(j, 12, ulNonce);
    PutBE32(j, 16, ulInitialPages);
    PutBE32(j, 20, 512);   // sector size
    PutBE32(j, 24, 4096);  // page size
    for (const auto& page : pages) {
        std::string record(4, '\0');
        PutBE32(record, 0, page.first);
        unsigned long ulSum = ulNonce;  // every 200th byte, from the end
        for (int i = 4096 - 200; i > 0; i -= 200) {
            ulSum += static_cast<unsigned char>(page.second[static_cast<size_t>(i)]);
        }
        std::string sum(4, '\0');
        PutBE32(sum, 0, ulSum & 0xFFFFFFFFUL);
        j += record + page.second + sum;
    }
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

enum class Cause {
    FreelistCountToday,
    SchemaFormat,
    HugeJournal,
    JournalOverSysInfo,
    ViewForTable,
    StepOverDamage
};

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
    {"journal putting an index page in the system table's root, good copy",
     Cause::JournalOverSysInfo, true},
    {"journal putting an index page in the system table's root, no copy", Cause::JournalOverSysInfo,
     false},
    {"view in a person table's place, good copy", Cause::ViewForTable, true},
    {"version step due over a damaged page, good copy", Cause::StepOverDamage, true},
};

class DamageOpenTest : public DamageTest {
protected:
    std::wstring JournalPath() const { return LivePath() + L"-journal"; }

    // Tom with messages [0, nMessages); every 10th also one of Bea, of group 77 and of Tom's
    // meeting 5.
    void WriteHistory(const std::wstring& path, int nMessages, int nVersion = 771)
    {
        WriteTomAndBea(path, nMessages, 10, TimeOf, MessageText, nVersion);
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
                WriteFileBytes(JournalPath(), Journal(0x7FFFFFFFUL));
                break;
            case Cause::JournalOverSysInfo: {
                // A journal SQLite takes and plays back; its one record puts the alias index's
                // page where the root page of tblSysInfo is.
                long long llSysInfo = 0;
                long long llIndex = 0;
                {
                    CRawDb db(LivePath(), false);
                    llSysInfo =
                        db.Int("select rootpage from sqlite_master where name='tblSysInfo'");
                    llIndex = db.Int(
                        "select rootpage from sqlite_master where "
                        "name='sqlite_autoindex_tblIDAlias_1'");
                }
                WriteFileBytes(
                    JournalPath(),
                    Journal(static_cast<unsigned long>(sound.size() / 4096),
                            {{static_cast<unsigned long>(llSysInfo),
                              sound.substr(static_cast<size_t>(llIndex - 1) * 4096, 4096)}}));
                break;
            }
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
                    bytes.rfind(Utf16Bytes(MessageText(kOlderMessages + kNewerMessages - 1)));
                const size_t source = bytes.find(Utf16Bytes(MessageText(0)));
                EXPECT_NE(target / 4096, source / 4096);
                bytes.replace(target / 4096 * 4096, 4096, sound.substr(source / 4096 * 4096, 4096));
                break;
            }
        }
        WriteFileBytes(LivePath(), bytes);

        std::string readable = bytes;
        if (cause == Cause::SchemaFormat) {
            readable[47] = sound[47];
        }
        // After a page that stood in another's place, what a scan in rowid order reads before it
        // stops.
        RowRead how;
        how.pszTail = cause == Cause::StepOverDamage ? " order by rowid" : "";
        return ReadRowsOfBytes(Path(L"scratch.db"), readable, kTables, how);
    }
};

TEST_F(DamageOpenTest, EachCauseIsSetAsideAsFoundAndItsReadableRowsSurvive)
{
    const std::string limit = FileSizeLimit();
    ASSERT_FALSE(limit.empty()) << "run this program with its file size limited (ctest does)";

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        StartCase();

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
        const std::string journalBytes = ReadFileBytes(JournalPath());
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
        EXPECT_FALSE(FileExists(JournalPath()));
        EXPECT_TRUE(Data().HasP2PHistory(CUserID(234567, 0)));
        m_pData.reset();

        WIN32_FILE_ATTRIBUTE_DATA data = {};
        ASSERT_TRUE(::GetFileAttributesExW(LivePath().c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(data.nFileSizeHigh, 0u);
        EXPECT_LT(data.nFileSizeLow, 4u << 20);
        EXPECT_EQ(IntegrityOf(LivePath()), "ok");
        ExpectRowsGivenBack(readable, original, ScanRows(LivePath()));
        ExpectGoodCopyKept(goodBytes);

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

// A journal that holds what its rollback needs is played back as ever: the crashed transaction is
// taken back, nothing is set aside, and nothing is left beside the file.
TEST_F(DamageOpenTest, AJournalWithinTheFileIsPlayedBackAsEver)
{
    for (const bool bTakesBack : {false, true}) {
        SCOPED_TRACE(bTakesBack ? "journal taking back Tom's newer messages"
                                : "journal of no page");
        StartCase();
        WriteHistory(LivePath(), 10);
        const std::string before = ReadFileBytes(LivePath());
        JournalPages pages;
        if (bTakesBack) {
            // The crashed transaction added Tom's messages 10 to 199; the journal holds each page
            // it changed as it was before.
            {
                CRawDb db(LivePath(), false);
                db.MustExec("begin;");
                for (int i = 10; i < 200; ++i) {
                    db.InsertWithContent(std::string("insert into tbl") + kPeerA +
                                             "(SenderID, SendTime, MsgType, MsgContent) values('" +
                                             kPeerA + "', '" + TimeOf(i) + "', 0, ?);",
                                         MessageText(i));
                }
                db.MustExec("commit;");
            }
            const std::string after = ReadFileBytes(LivePath());
            for (size_t at = 0; at < before.size(); at += 4096) {
                if (after.compare(at, 4096, before, at, 4096) != 0) {
                    pages.emplace_back(static_cast<unsigned long>(at / 4096 + 1),
                                       before.substr(at, 4096));
                }
            }
            ASSERT_FALSE(pages.empty());
        }
        WriteFileBytes(JournalPath(),
                       Journal(static_cast<unsigned long>(before.size() / 4096), pages));
        OpenData();
        EXPECT_EQ(m_notice.m_nDamaged, 0);
        EXPECT_FALSE(FileExists(Aside()));
        EXPECT_FALSE(FileExists(JournalPath()));
        EXPECT_TRUE(Data().HasP2PHistory(CUserID(234567, 0)));
        m_pData.reset();
        EXPECT_EQ(LiveInt(std::string("select count(*) from tbl") + kPeerA), 10);
        EXPECT_EQ(IntegrityOf(LivePath()), "ok");
        EXPECT_EQ(FilesLike(Vantordesk(), L"*.replay*").size(), 0u) << "a copy was left behind";
    }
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
