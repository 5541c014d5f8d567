// The one-time import of the legacy history files through the data manager's first open: the
// golden import (aliases, person tables and message types, meetings with fresh MeetIDs, last
// times, NewVer 1, the rebuilt day index, and a reopen that imports nothing again), then damaged
// and hostile files, each of which must leave the database consistent, unlocked and openable,
// with the damaged block left out as a whole and everything else taken in.
//
// Legacy files are written by the tests' own big-endian writer; fixture databases with raw SQLite.
#include <windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BX_DateTimeEx.h"
#include "LegacyFixtureWriter.h"
#include "LegacyImport.h"
#include "ScrollkeepData.h"
#include "StoreHost.h"
#include "client_schema_test_support.h"

using namespace legacy_fixture;

namespace {

const Id kOwner{12345, 0};
const Id kAlice{23456, 0};
const Id kBob{34567, 0};
const Id kNone{0, 0};

using client_schema::kPeerColumns;
using client_schema::kSchema;

// A meeting conversation table made before the import, declared apart from the client's own.
const char kMeetColumns[] =
    "IndexID INTEGER PRIMARY KEY,MeetID INTEGER,SenderID varchar[64],RecvID varchar[64], "
    "SendTime time,MsgContent BLOB";

// A second SQLite connection opened straight on the database file, apart from the data manager, so
// checks see only what was committed and can find a lock left behind. Copying is deleted because
// the destructor closes the handle, and a copy would close it twice.
class RawDb {
public:
    explicit RawDb(const std::wstring& path)
    {
        if (sqlite3_open16(path.c_str(), &m_pDB) != SQLITE_OK)
            ADD_FAILURE() << "cannot open the database";
        // With a 100 ms busy timeout, a lock still held by the data manager makes a statement fail
        // quickly with SQLITE_BUSY instead of waiting. ExpectConsistentAndStable relies on this
        // for its "begin immediate" check.
        sqlite3_busy_timeout(m_pDB, 100);
    }
    ~RawDb() { sqlite3_close(m_pDB); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Returns the SQLite result code and drops the error text. Callers that need to know about a
    // failure compare the code themselves.
    int Exec(const std::string& sql)
    {
        char* pszError = nullptr;
        const int rc = sqlite3_exec(m_pDB, sql.c_str(), nullptr, nullptr, &pszError);
        sqlite3_free(pszError);
        return rc;
    }
    // Records a non-fatal failure that names the statement and lets the test go on. It is used to
    // build fixture databases before the data manager opens them.
    void MustExec(const std::string& sql) { EXPECT_EQ(SQLITE_OK, Exec(sql)) << sql; }
    // The first cell of the first row: "<none>" without a row, "<null>" for NULL, "<error>".
    std::string Text(const std::string& sql)
    {
        std::vector<std::string> rows = Column(sql);
        return rows.empty() ? (m_bError ? "<error>" : "<none>") : rows.front();
    }
    // The first cell of every row.
    std::vector<std::string> Column(const std::string& sql)
    {
        // Cleared on each call so a failure from an earlier query does not leak into Text.
        m_bError = false;
        std::vector<std::string> out;
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(m_pDB, sql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK) {
            m_bError = true;
            return out;
        }
        // Stepping stops at the first result that is not a row. An error during stepping ends the
        // list without setting m_bError.
        while (sqlite3_step(pStmt) == SQLITE_ROW) {
            const unsigned char* p = sqlite3_column_text(pStmt, 0);
            // NULL cells become "<null>", so a NULL can be told apart from an empty string in the
            // expectations.
            out.push_back(p ? reinterpret_cast<const char*>(p) : "<null>");
        }
        sqlite3_finalize(pStmt);
        return out;
    }
    // Message texts in their stored form (UTF-16LE with the zero unit), in IndexID order.
    std::vector<std::wstring> Contents(const std::string& table)
    {
        std::vector<std::wstring> out;
        sqlite3_stmt* pStmt = nullptr;
        const std::string sql = "select MsgContent from " + table + " order by IndexID";
        if (sqlite3_prepare_v2(m_pDB, sql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK)
            return out;
        while (sqlite3_step(pStmt) == SQLITE_ROW) {
            // wchar_t is two bytes on Windows, so n bytes hold n / 2 UTF-16 units. For example
            // "bye" plus its zero unit is stored as 8 bytes, read as 4 units, and returned as
            // "bye" after the zero is popped.
            const wchar_t* p = static_cast<const wchar_t*>(sqlite3_column_blob(pStmt, 0));
            const int n = sqlite3_column_bytes(pStmt, 0);
            std::wstring s(p, p + n / 2);
            // Every stored text must end in a zero unit. The expectation fails per row, and the
            // zero is stripped only when it is there.
            EXPECT_TRUE(!s.empty() && s.back() == L'\0') << "stored without its zero unit";
            if (!s.empty() && s.back() == L'\0')
                s.pop_back();
            out.push_back(s);
        }
        sqlite3_finalize(pStmt);
        return out;
    }
    // The table name is spliced into the SQL text, so only the test's own fixed names are passed.
    bool HasTable(const std::string& table)
    {
        return Text("select count(*) from sqlite_master where type='table' and name='" + table +
                    "'") == "1";
    }
    // Count splices its argument after "from", so a parenthesised subquery works as well as a
    // table name. It returns -1 when the table does not exist or the query fails.
    int Count(const std::string& table)
    {
        const std::string s = Text("select count(*) from " + table);
        return s == "<error>" || s == "<none>" ? -1 : std::stoi(s);
    }

private:
    sqlite3* m_pDB = nullptr;
    bool m_bError = false;
};

// Builds one legacy record. Only textB is expected back in MsgContent: the tests compare stored
// texts with the plain text, never with the "unused " form in textA. The type defaults to 0.
Record Msg(const std::wstring& text, Date date, Id sender, const std::wstring& senderName,
           Id receiver, const std::wstring& recvName, uint16_t type = 0)
{
    Record r;
    r.textA = L"unused " + text;
    r.date = date;
    r.sender = sender;
    r.senderName = senderName;
    r.receiver = receiver;
    r.recvName = recvName;
    r.textB = text;
    r.type = type;
    return r;
}

// The legacy files of one owner, as built by a test, with the offsets of their blocks.
struct LegacySet {
    // The index file; BuildIndex fills it from peer day lists and meeting date lists that point
    // into the other three files by offset.
    Writer index;
    Writer alice;  // 23456.msg, 2.1.0
    Writer bob;    // 34567.msg, 2.2.0
    Writer meetings;
    // Offsets returned by Block for particular blocks, kept so damage cases can patch or cut a
    // file at exactly that block.
    uint32_t aliceDay2 = 0;
    uint32_t meetingDay2 = 0;
    uint32_t meetingDay3 = 0;
};

// Alice (2.1.0): 2005-05-31 two messages, 2005-06-01 one (her last, 10:00:00).
// Bob (2.2.0): 2005-07-01 three messages of types 0, 3 and 16.
// Meetings: 2006-01-01 one meeting of three senders, 2006-01-02 one, 2006-01-03 two; Alice starts
// each of them.
LegacySet BuildGolden()
{
    // Each MessageFile takes a magic, a version string and the owner, and Block appends one block
    // and returns its offset. The offsets are then written into the index.
    LegacySet set;
    MessageFile alice(kMessageMagic, "2.1.0", kOwner);
    const uint32_t a1 =
        alice.Block({Msg(L"hello", MakeDate(2005, 5, 31, 9, 0, 0), kAlice, L"Alice", kOwner, L"Me"),
                     Msg(L"hi Alice \x4F60\x597D", MakeDate(2005, 5, 31, 9, 1, 0), kOwner, L"Me",
                         kAlice, L"Alice")});
    // The extra argument is below the second; the golden test expects the stored time "2005-06-01
    // 10:00:00" with nothing after the seconds. The empty receiver name still leaves Alice's alias
    // as "Alice".
    set.aliceDay2 =
        alice.Block({Msg(L"bye", MakeDate(2005, 6, 1, 10, 0, 0, 250), kOwner, L"Me", kAlice, L"")});
    set.alice = alice.W();

    // Bob's file is 2.2.0, the version whose message type 3 is expected to be stored as 1, while 0
    // and 16 stay as they are.
    MessageFile bob(kMessageMagic, "2.2.0", kOwner);
    const uint32_t b1 = bob.Block(
        {Msg(L"plain", MakeDate(2005, 7, 1, 8, 0, 0), kBob, L"Bob", kOwner, L"Me", 0),
         Msg(L"typed", MakeDate(2005, 7, 1, 8, 1, 0), kBob, L"Bob", kOwner, L"Me", 3),
         Msg(L"sixteen", MakeDate(2005, 7, 1, 8, 2, 0), kOwner, L"Me", kBob, L"Bob", 16)});
    set.bob = bob.W();

    // Meeting messages have kNone as receiver. The first block's senders in order (Alice, owner,
    // Bob, owner again) give the expected Attendees "23456,12345,34567": each sender once, in
    // order of first appearance.
    MessageFile meetings(kMeetingMagic, "2.1.0", kOwner);
    const uint32_t m1 =
        meetings.Block({Msg(L"start", MakeDate(2006, 1, 1, 9, 0, 0), kAlice, L"Alice", kNone, L""),
                        Msg(L"ok", MakeDate(2006, 1, 1, 9, 5, 0), kOwner, L"Me", kNone, L""),
                        Msg(L"me too", MakeDate(2006, 1, 1, 9, 6, 0), kBob, L"Bob", kNone, L""),
                        Msg(L"again", MakeDate(2006, 1, 1, 9, 7, 0), kOwner, L"Me", kNone, L"")});
    set.meetingDay2 = meetings.Block(
        {Msg(L"second", MakeDate(2006, 1, 2, 10, 0, 0), kAlice, L"Alice", kNone, L"")});
    set.meetingDay3 = meetings.Block(
        {Msg(L"third", MakeDate(2006, 1, 3, 11, 0, 0), kAlice, L"Alice", kNone, L"")});
    const uint32_t m4 = meetings.Block(
        {Msg(L"fourth", MakeDate(2006, 1, 3, 12, 0, 0), kAlice, L"Alice", kNone, L"")});
    set.meetings = meetings.W();

    // Each day entry carries its date, the owner's and the peer's names, and the offset of its
    // block in that peer's file. Only blocks named here are expected to be imported.
    std::vector<PeerEntry> peers = {
        {kAlice,
         L"Alice",
         0,
         {{MakeDate(2005, 5, 31), L"Me", L"Alice", a1, 0},
          {MakeDate(2005, 6, 1), L"Me", L"Alice", set.aliceDay2, 0}}},
        {kBob, L"Bob", 0, {{MakeDate(2005, 7, 1), L"Me", L"Bob", b1, 0}}},
    };
    // The start times given here are not what ends up in TimeStart.
    // InvalidDatesFallBackToTheDayOrSkipTheRecord lists 08:00 but expects 09:30, the time of the
    // meeting's first message.
    std::vector<DateEntry> dates = {
        {MakeDate(2006, 1, 1), {{L"m1", m1, MakeDate(2006, 1, 1, 9), 0, 0}}},
        {MakeDate(2006, 1, 2), {{L"m2", set.meetingDay2, MakeDate(2006, 1, 2, 10), 0, 0}}},
        {MakeDate(2006, 1, 3),
         {{L"m3", set.meetingDay3, MakeDate(2006, 1, 3, 11), 0, 0},
          {L"m4", m4, MakeDate(2006, 1, 3, 12), 0, 0}}},
    };
    set.index = BuildIndex(kOwner, peers, dates);
    return set;
}

// Overwrites four bytes in place, most significant first, without growing the buffer, so offset +
// 3 must lie inside the file. For example 12346 (0x303A) becomes 00 00 30 3A.
void PutU32(Writer& w, uint32_t offset, uint32_t value)
{
    std::string& b = w.Bytes();
    b[offset] = static_cast<char>(value >> 24);
    b[offset + 1] = static_cast<char>(value >> 16);
    b[offset + 2] = static_cast<char>(value >> 8);
    b[offset + 3] = static_cast<char>(value);
}

// The day number BX_DateEx keeps in m_nDays, which the tests use as the key into m_mapP2PDays. A
// date that SetDate rejects fails the test.
int DayNumber(int y, int m, int d)
{
    BX_DateEx day;
    EXPECT_TRUE(day.SetDate(y, m, d));
    return day.m_nDays;
}

// Each test gets a fresh temporary program folder. SetUp hands it to StoreHost, and the tests
// expect the database at history\12345.db next to the legacy folder history\12345.
class LegacyImportTest : public ::testing::Test {
protected:
    // The folders are created one level at a time because CreateDirectoryW makes only the last
    // component of a path. m_root is declared first among the members, so it is built before this
    // body calls Path().
    LegacyImportTest() : m_root(L"skdata_legacy_import")
    {
        m_strProgram = m_root.Path() + L"\\";
        m_strHistory = m_strProgram + L"vantordesk\\history\\";
        m_strLegacy = m_strHistory + L"12345";
        ::CreateDirectoryW((m_strProgram + L"vantordesk").c_str(), nullptr);
        ::CreateDirectoryW(m_strHistory.c_str(), nullptr);
        ::CreateDirectoryW(m_strLegacy.c_str(), nullptr);
    }

    void SetUp() override { StoreHost::SetProgramFolder(m_strProgram.c_str()); }
    // The data manager is destroyed while the program folder is still set, and only then is the
    // folder cleared for the next test.
    void TearDown() override
    {
        m_pData.reset();
        StoreHost::SetProgramFolder(CStringW());
    }

    std::wstring DbPath() const { return m_strHistory + L"12345.db"; }
    std::wstring LegacyFile(const wchar_t* pszName) const { return m_strLegacy + L"\\" + pszName; }

    // The meetings file carries the owner's number, 12345.msg, while each peer's messages go in
    // <peer>.msg. An ASSERT failure here returns only from this helper, so the calling test goes
    // on after it.
    void SaveSet(const LegacySet& set)
    {
        ASSERT_TRUE(set.index.Save(LegacyFile(L"12345.ind")));
        ASSERT_TRUE(set.alice.Save(LegacyFile(L"23456.msg")));
        ASSERT_TRUE(set.bob.Save(LegacyFile(L"34567.msg")));
        ASSERT_TRUE(set.meetings.Save(LegacyFile(L"12345.msg")));
    }

    // A database of the current layout that has not taken the legacy files over yet.
    void MakeDb(const std::function<void(RawDb&)>& fill = nullptr)
    {
        // The connection lives only for this call, so the fixture is committed and closed before
        // Open touches the file. fill runs after the schema and the system row, so it can add
        // client rows the import must live with.
        RawDb db(DbPath());
        db.MustExec("pragma encoding = 'UTF-8';");  // as the client creates it
        for (const char* psz : kSchema) db.MustExec(psz);
        db.MustExec(client_schema::SysInfoRow(771, "12345", "0"));
        if (fill)
            fill(db);
    }

    // Opens as the login does: with the write-suppress switch set, so caches and day indexes load.
    int Open()
    {
        // A fresh data manager on each call. The reset destroys the previous one first, so two
        // managers never hold the file at once. Open returning 0 is what every test treats as
        // success.
        m_pData.reset(new CScrollkeepData);
        m_pData->m_bNoDbWrite = 1;
        return m_pData->Open(CUserID(12345, 0), false, nullptr);
    }
    CScrollkeepData& Data() { return *m_pData; }

    // Whatever the files held, the open leaves the database whole, unlocked and converted, and a
    // second open takes nothing in again.
    void ExpectConsistentAndStable()
    {
        // A depth other than 0 would mean the import left a transaction open on the data manager's
        // connection.
        EXPECT_EQ(0, Data().m_db.GetTransactionDepth());
        std::vector<std::string> tables;
        {
            // Scoped so this connection is closed before the counts are taken and before the
            // reopen.
            RawDb db(DbPath());
            EXPECT_EQ("ok", db.Text("pragma integrity_check"));
            EXPECT_EQ("1", db.Text("select NewVer from tblSysInfo"));
            // No lock is left behind: another connection can write at once.
            EXPECT_EQ(SQLITE_OK, db.Exec("begin immediate; rollback;"));
            // Table names and row counts are snapshotted here so the reopen can be checked for
            // tables or rows it adds.
            tables = db.Column("select name from sqlite_master where type='table' order by name");
        }
        std::vector<int> counts;
        {
            RawDb db(DbPath());
            for (const std::string& t : tables) counts.push_back(db.Count(t));
        }
        // Reopening replaces m_pData. A false m_bRebuildDays afterwards shows that nothing was
        // taken in a second time, unlike the first open of the golden set.
        ASSERT_EQ(0, Open());
        EXPECT_FALSE(Data().m_bRebuildDays);
        RawDb db(DbPath());
        EXPECT_EQ(tables,
                  db.Column("select name from sqlite_master where type='table' order by name"));
        // Table lists and counts must match one for one, so any row a second import would add
        // shows up under its table's name.
        for (size_t i = 0; i < tables.size(); ++i)
            EXPECT_EQ(counts[i], db.Count(tables[i])) << tables[i];
    }

    // Returns null when the peers cache has no entry for the id, which the damage cases use to
    // check that a left-out peer left no cache entry.
    const CAliasInfo* Peer(Id id) { return Data().m_mapPeers.PLookup(CUserID(id.p1, id.p2)); }

    TempFolder m_root;
    std::wstring m_strProgram, m_strHistory, m_strLegacy;
    std::unique_ptr<CScrollkeepData> m_pData;
};

TEST_F(LegacyImportTest, GoldenImport)
{
    SaveSet(BuildGolden());
    ASSERT_EQ(0, Open());
    // Set after a real import: false when there is no index and false on the reopen in
    // ExpectConsistentAndStable.
    EXPECT_TRUE(Data().m_bRebuildDays);
    EXPECT_EQ(1, Data().m_db.m_bOpened);
    {
        RawDb db(DbPath());
        EXPECT_EQ("1", db.Text("select NewVer from tblSysInfo"));
        // Aliases: the index names, with history.
        EXPECT_EQ("Alice", db.Text("select UserAlias from tblIDAlias where UserID='23456'"));
        // HaveP2p 1 marks an alias with history; the owner, who has none of his own here, gets 0
        // in the cache.
        EXPECT_EQ("1", db.Text("select HaveP2p from tblIDAlias where UserID='23456'"));
        EXPECT_EQ("Bob", db.Text("select UserAlias from tblIDAlias where UserID='34567'"));
        // Alice's messages with their senders and whole-second times.
        EXPECT_EQ((std::vector<std::wstring>{L"hello", L"hi Alice \x4F60\x597D", L"bye"}),
                  db.Contents("tbl23456"));
        EXPECT_EQ((std::vector<std::string>{"23456", "12345", "12345"}),
                  db.Column("select SenderID from tbl23456 order by IndexID"));
        EXPECT_EQ((std::vector<std::string>{"2005-05-31 09:00:00", "2005-05-31 09:01:00",
                                            "2005-06-01 10:00:00"}),
                  db.Column("select SendTime from tbl23456 order by IndexID"));
        // Alice's 2.1.0 file has only type 0, and that is stored unchanged.
        EXPECT_EQ((std::vector<std::string>{"0", "0", "0"}),
                  db.Column("select MsgType from tbl23456 order by IndexID"));
        // Bob's types 0, 3 and 16 become 0, 1 and 16.
        EXPECT_EQ((std::vector<std::string>{"0", "1", "16"}),
                  db.Column("select MsgType from tbl34567 order by IndexID"));
        EXPECT_EQ((std::vector<std::wstring>{L"plain", L"typed", L"sixteen"}),
                  db.Contents("tbl34567"));

        // Four meetings of Alice, numbered 1 to 4 in index order, all in her one table.
        EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4"}),
                  db.Column("select MeetID from tblMeets order by TimeStart"));
        EXPECT_EQ((std::vector<std::string>{"23456", "23456", "23456", "23456"}),
                  db.Column("select InitiatorID from tblMeets order by TimeStart"));
        EXPECT_EQ((std::vector<std::string>{"2006-01-01 09:00:00", "2006-01-02 10:00:00",
                                            "2006-01-03 11:00:00", "2006-01-03 12:00:00"}),
                  db.Column("select TimeStart from tblMeets order by TimeStart"));
        EXPECT_EQ("23456,12345,34567", db.Text("select Attendees from tblMeets where MeetID=1"));
        // Four distinct IndexIDs: each meeting gets its own row.
        EXPECT_EQ(4, db.Count("(select distinct IndexID from tblMeets)"));
        EXPECT_EQ((std::vector<std::wstring>{L"start", L"ok", L"me too", L"again", L"second",
                                             L"third", L"fourth"}),
                  db.Contents("tblMConv23456"));
        // Every conversation row carries the MeetID of its meeting: four rows from the first
        // block, then one each from the other three.
        EXPECT_EQ((std::vector<std::string>{"1", "1", "1", "1", "2", "3", "4"}),
                  db.Column("select MeetID from tblMConv23456 order by IndexID"));
        // kNone as receiver is stored as '0'.
        EXPECT_EQ("0", db.Text("select distinct RecvID from tblMConv23456"));
        // Bob speaks in a meeting, but every meeting is started by Alice, and conversation tables
        // are expected only per initiator.
        EXPECT_FALSE(db.HasTable("tblMConv34567"));
        // The person-day index was rebuilt from the new rows.
        EXPECT_EQ(3, db.Count("tblP2PDate"));
    }

    // The caches: aliases with last times, the owner's own name, the meetings in start order.
    const CAliasInfo* pAlice = Peer(kAlice);
    ASSERT_NE(nullptr, pAlice);
    EXPECT_STREQ(L"Alice", pAlice->m_strAlias);
    EXPECT_EQ(1, pAlice->m_bHaveP2P);
    EXPECT_EQ(-1, pAlice->m_nReserved);
    // Alice's last time is that of "bye", her latest row, even though the owner sent it.
    EXPECT_EQ(2005, pAlice->m_lastTime.GetYear());
    EXPECT_EQ(6, pAlice->m_lastTime.GetMonth());
    EXPECT_EQ(1, pAlice->m_lastTime.GetDay());
    EXPECT_EQ(10, pAlice->m_lastTime.GetHour());
    EXPECT_EQ(0, pAlice->m_lastTime.GetMinute());
    const CAliasInfo* pBob = Peer(kBob);
    ASSERT_NE(nullptr, pBob);
    // Bob's last time is 08:02, from "sixteen", his latest row.
    EXPECT_EQ(8, pBob->m_lastTime.GetHour());
    EXPECT_EQ(2, pBob->m_lastTime.GetMinute());
    // The owner appears in the peers cache under the name "Me" from his rows, with no history mark
    // of his own.
    const CAliasInfo* pOwner = Peer(kOwner);
    ASSERT_NE(nullptr, pOwner);
    EXPECT_STREQ(L"Me", pOwner->m_strAlias);
    EXPECT_EQ(0, pOwner->m_bHaveP2P);

    // The cached meetings are expected in TimeStart order, with MeetID, IndexID and initiator
    // matching the tblMeets rows.
    ASSERT_EQ(4, Data().m_arrMeetings.GetSize());
    {
        RawDb db(DbPath());
        const std::vector<std::string> ids =
            db.Column("select IndexID from tblMeets order by TimeStart");
        for (int i = 0; i < 4; ++i) {
            const CMeetRecord& rec = Data().m_arrMeetings[i];
            EXPECT_EQ(i + 1, rec.m_nMeetID);
            EXPECT_EQ(std::stoi(ids[static_cast<size_t>(i)]), rec.m_nIndexID);
            EXPECT_TRUE(rec.m_idInitiator == CUserID(kAlice.p1, 0));
        }
        EXPECT_EQ(3, Data().m_arrMeetings[0].m_arrAttendees.GetSize());
        EXPECT_EQ(9, Data().m_arrMeetings[0].m_dtStart.m_Time.GetHour());
    }
    // Days with person history are present in the day index cache under their BX_DateEx day
    // numbers.
    ASSERT_NE(nullptr, Data().m_mapP2PDays.PLookup(static_cast<UINT>(DayNumber(2005, 6, 1))));
    ASSERT_NE(nullptr, Data().m_mapP2PDays.PLookup(static_cast<UINT>(DayNumber(2005, 7, 1))));

    // Reopening takes nothing in again, and loads what was imported.
    ExpectConsistentAndStable();
    EXPECT_EQ(4, Data().m_arrMeetings.GetSize());
    ASSERT_NE(nullptr, Peer(kAlice));
    EXPECT_EQ(1, Peer(kAlice)->m_bHaveP2P);
}

TEST_F(LegacyImportTest, NoIndexOnlyMarksTheDatabase)
{
    // A client database with NewVer not yet set and no legacy index: the open is expected only to
    // mark it with NewVer 1, without a rebuild and without any alias rows.
    MakeDb();
    ASSERT_EQ(0, Open());
    EXPECT_FALSE(Data().m_bRebuildDays);
    RawDb db(DbPath());
    EXPECT_EQ("1", db.Text("select NewVer from tblSysInfo"));
    EXPECT_EQ(0, db.Count("tblIDAlias"));
}

// One damaged or hostile file among good ones: the damaged block is left out whole, the rest is
// taken in, and the database stays consistent.
struct DamageCase {
    // Names the instantiated test.
    const char* pszName;
    std::function<void(LegacySet&)> damage;
    // Whether Alice's table, alias row and cache entry exist, with all three of her messages. Her
    // damaged cases expect none of them, not just her damaged day.
    bool bAlice;
    bool bBob;
    // Expected rows in tblMeets, distinct MeetIDs in tblMConv23456, and cached meetings.
    int nMeetings;
};

class LegacyDamageTest : public LegacyImportTest,
                         public ::testing::WithParamInterface<DamageCase> {};

TEST_P(LegacyDamageTest, DamagedBlockIsLeftOutWholeAndTheRestImported)
{
    const DamageCase& c = GetParam();
    LegacySet set = BuildGolden();
    // The damage is applied to the in-memory bytes before the files are saved, so each case starts
    // from a fresh golden set.
    c.damage(set);
    SaveSet(set);
    ASSERT_EQ(0, Open());
    {
        RawDb db(DbPath());
        EXPECT_EQ(c.bAlice, db.HasTable("tbl23456"));
        EXPECT_EQ(c.bAlice ? "1" : "0",
                  db.Text("select count(*) from tblIDAlias where UserID='23456'"));
        if (c.bAlice) {
            // A peer that is taken in is taken in whole: all three messages, never part of a file.
            EXPECT_EQ(3, db.Count("tbl23456"));
        }
        EXPECT_EQ(c.bBob, db.HasTable("tbl34567"));
        EXPECT_EQ(c.bBob ? "1" : "0",
                  db.Text("select count(*) from tblIDAlias where UserID='34567'"));
        if (c.bBob) {
            EXPECT_EQ(3, db.Count("tbl34567"));
        }
        EXPECT_EQ(c.nMeetings, db.Count("tblMeets"));
        // No message of a meeting that was left out.
        EXPECT_EQ(c.nMeetings, db.Count("(select distinct MeetID from tblMConv23456)") < 0
                                   ? 0
                                   : db.Count("(select distinct MeetID from tblMConv23456)"));
    }
    // The caches must agree with the tables: no cache entry for a peer that was left out.
    EXPECT_EQ(c.bAlice, Peer(kAlice) != nullptr);
    EXPECT_EQ(c.bBob, Peer(kBob) != nullptr);
    EXPECT_EQ(c.nMeetings, Data().m_arrMeetings.GetSize());
    ExpectConsistentAndStable();
}

// Each case changes only one file. Damage to a peer's file drops only that peer, damage to the
// index drops everything, and damage to the meetings file drops only the affected meetings. The
// offsets into the index and meetings headers are kept as the cases write them.
const DamageCase kDamageCases[] = {
    {"AliceTruncatedInHerSecondDay", [](LegacySet& s) { s.alice.Bytes().resize(s.aliceDay2 + 9); },
     false, true, 4},
    {"AliceHugeMessageCount", [](LegacySet& s) { PutU32(s.alice, s.aliceDay2, 0x7FFFFFF0u); },
     false, true, 4},
    {"AliceHugeStringCount", [](LegacySet& s) { PutU32(s.alice, s.aliceDay2 + 4, 0x7FFFFFF0u); },
     false, true, 4},
    {"BobByte54Is3", [](LegacySet& s) { s.bob.Bytes()[54] = '3'; }, true, false, 4},
    {"AliceFileOfAnotherOwner", [](LegacySet& s) { PutU32(s.alice, 57, 12346); }, false, true, 4},
    {"AliceFileWithWrongMagic", [](LegacySet& s) { s.alice.Bytes()[10] = 'X'; }, false, true, 4},
    {"AliceFileEmpty", [](LegacySet& s) { s.alice.Bytes().clear(); }, false, true, 4},
    {"IndexOfAnotherOwner", [](LegacySet& s) { PutU32(s.index, 4 + 50 + 4 + 5 + 4, 1); }, false,
     false, 0},
    {"IndexTruncated", [](LegacySet& s) { s.index.Bytes().resize(s.index.Size() - 3); }, false,
     false, 0},
    {"IndexHugePeerCount", [](LegacySet& s) { PutU32(s.index, 4 + 50 + 4 + 5 + 8, 0x7FFFFFF0u); },
     false, false, 0},
    {"MeetingDay2HugeCount", [](LegacySet& s) { PutU32(s.meetings, s.meetingDay2, 0x7FFFFFF0u); },
     true, true, 3},
    // Cut inside the last meeting: the third day (two meetings) is left out as a whole.
    {"MeetingsTruncatedInTheLastBlock",
     [](LegacySet& s) { s.meetings.Bytes().resize(s.meetings.Size() - 5); }, true, true, 2},
    {"MeetingsFileOfAnotherOwner", [](LegacySet& s) { PutU32(s.meetings, 4 + 52 + 4 + 5, 1); },
     true, true, 0},
};

// Test names come from pszName, so every case needs a distinct name that is a valid identifier.
INSTANTIATE_TEST_SUITE_P(Files, LegacyDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.pszName);
                         });

TEST_F(LegacyImportTest, InvalidDatesFallBackToTheDayOrSkipTheRecord)
{
    // An impossible date with a valid time of day. Kept in a dated day, it takes the day's date
    // with its own time: 2005-05-31 09:30:00.
    const Date bad = MakeDate(2005, 13, 40, 9, 30, 0);  // month 13, day 40
    Date timeOnly = MakeDate(2005, 1, 1, 7, 8, 9);
    // Per its comment, only the time 07:08:09 remains, and it is expected to land on the day's
    // date.
    timeOnly.w1 = (3u << 30);  // kind 3: a time without a date
    MessageFile alice(kMessageMagic, "2.1.0", kOwner);
    const uint32_t a1 =
        alice.Block({Msg(L"bad date", bad, kAlice, L"Alice", kOwner, L"Me"),
                     Msg(L"time only", timeOnly, kAlice, L"Alice", kOwner, L"Me"),
                     Msg(L"good", MakeDate(2005, 5, 31, 11), kAlice, L"Alice", kOwner, L"Me")});
    // The second day's date is not a date either, so "nowhere" has no date to borrow and is
    // dropped, while "kept", with its own good date, stays.
    const uint32_t a2 =
        alice.Block({Msg(L"nowhere", bad, kAlice, L"Alice", kOwner, L"Me"),
                     Msg(L"kept", MakeDate(2005, 6, 2, 8), kAlice, L"A", kOwner, L"Me")});
    MessageFile meetings(kMeetingMagic, "2.1.0", kOwner);
    // Bob's undated message comes first, so Bob is expected to start the meeting: the conversation
    // goes to tblMConv34567, and TimeStart is 09:30, not the 08:00 in the index.
    const uint32_t m1 =
        meetings.Block({Msg(L"undated", bad, kBob, L"Bob", kNone, L""),
                        Msg(L"dated", MakeDate(2006, 1, 1, 9, 30), kAlice, L"Alice", kNone, L"")});
    PeerEntry peer{kAlice,
                   L"Alice",
                   0,
                   {{MakeDate(2005, 5, 31), L"", L"", a1, 0},
                    // A day whose own date is not a date either: its undated record has nowhere
                    // to go.
                    {Date{(1u << 30) | (2005u << 4), 0}, L"", L"", a2, 0}}};
    DateEntry date{MakeDate(2006, 1, 1), {{L"m", m1, MakeDate(2006, 1, 1, 8), 0, 0}}};
    ASSERT_TRUE(BuildIndex(kOwner, {peer}, {date}).Save(LegacyFile(L"12345.ind")));
    ASSERT_TRUE(alice.W().Save(LegacyFile(L"23456.msg")));
    ASSERT_TRUE(meetings.W().Save(LegacyFile(L"12345.msg")));

    ASSERT_EQ(0, Open());
    RawDb db(DbPath());
    // The day without a date sorts first; its dated record is kept, its undated one is not.
    EXPECT_EQ((std::vector<std::wstring>{L"kept", L"bad date", L"time only", L"good"}),
              db.Contents("tbl23456"));
    EXPECT_EQ((std::vector<std::string>{"2005-06-02 08:00:00", "2005-05-31 09:30:00",
                                        "2005-05-31 07:08:09", "2005-05-31 11:00:00"}),
              db.Column("select SendTime from tbl23456 order by IndexID"));
    // The undated meeting message takes the meeting's date, and it opens the meeting.
    EXPECT_EQ("2006-01-01 09:30:00", db.Text("select SendTime from tblMConv34567 where MeetID=1"));
    EXPECT_EQ("34567", db.Text("select InitiatorID from tblMeets"));
    EXPECT_EQ("2006-01-01 09:30:00", db.Text("select TimeStart from tblMeets"));
    ExpectConsistentAndStable();
}

TEST_F(LegacyImportTest, IDsOfKindZeroAreSkipped)
{
    MessageFile alice(kMessageMagic, "2.1.0", kOwner);
    // Rows whose sender or receiver is 42 or kNone are expected to be left out, so only "fine" is
    // stored.
    const uint32_t a1 =
        alice.Block({Msg(L"from nobody", MakeDate(2005, 5, 31, 9), Id{42, 0}, L"?", kOwner, L"Me"),
                     Msg(L"to nobody", MakeDate(2005, 5, 31, 9), kOwner, L"Me", kNone, L""),
                     Msg(L"fine", MakeDate(2005, 5, 31, 10), kAlice, L"Alice", kOwner, L"Me")});
    MessageFile meetings(kMeetingMagic, "2.1.0", kOwner);
    // The ghost sender is left out, so Bob becomes the initiator and the only attendee. m2 has no
    // sender that is kept, so it yields no meeting at all.
    const uint32_t m1 =
        meetings.Block({Msg(L"ghost", MakeDate(2006, 1, 1, 9), kNone, L"", kNone, L""),
                        Msg(L"real", MakeDate(2006, 1, 1, 10), kBob, L"Bob", kNone, L"")});
    const uint32_t m2 =
        meetings.Block({Msg(L"ghost only", MakeDate(2006, 1, 2, 9), Id{7, 0}, L"", kNone, L"")});
    // The index entry for 99 points at the same block as Alice's, but it is expected to add
    // neither an alias nor a second copy of "fine".
    PeerEntry invalid{Id{99, 0}, L"nobody", 0, {{MakeDate(2005, 5, 31), L"", L"", a1, 0}}};
    PeerEntry peer{kAlice, L"Alice", 0, {{MakeDate(2005, 5, 31), L"", L"", a1, 0}}};
    DateEntry d1{MakeDate(2006, 1, 1), {{L"m1", m1, MakeDate(2006, 1, 1), 0, 0}}};
    DateEntry d2{MakeDate(2006, 1, 2), {{L"m2", m2, MakeDate(2006, 1, 2), 0, 0}}};
    ASSERT_TRUE(BuildIndex(kOwner, {invalid, peer}, {d1, d2}).Save(LegacyFile(L"12345.ind")));
    ASSERT_TRUE(alice.W().Save(LegacyFile(L"23456.msg")));
    // A .msg file whose name is not a number; tblIDAlias ends with only 23456.
    ASSERT_TRUE(alice.W().Save(LegacyFile(L"Invalid ID.msg")));
    ASSERT_TRUE(meetings.W().Save(LegacyFile(L"12345.msg")));

    ASSERT_EQ(0, Open());
    RawDb db(DbPath());
    EXPECT_EQ((std::vector<std::wstring>{L"fine"}), db.Contents("tbl23456"));
    EXPECT_EQ((std::vector<std::string>{"23456"}),
              db.Column("select UserID from tblIDAlias order by UserID"));
    EXPECT_EQ("1", db.Text("select count(*) from tblMeets"));
    EXPECT_EQ("34567", db.Text("select InitiatorID from tblMeets"));
    EXPECT_EQ("34567", db.Text("select Attendees from tblMeets"));
    EXPECT_EQ((std::vector<std::wstring>{L"real"}), db.Contents("tblMConv34567"));
    ExpectConsistentAndStable();
}

TEST_F(LegacyImportTest, RowsThatChangeTheirPeerAndNamesLeaveTheCachesAsEachRowHasIt)
{
    // One peer's file whose rows turn to another peer and to the owner himself, whose owner name
    // changes, and whose times are not in order: the caches end as if every row was taken alone.
    const Id kCarol{45678, 0};
    MessageFile alice(kMessageMagic, "2.1.0", kOwner);
    // Rows are stored in the table of their other party: owner-to-Carol rows go to tbl45678, and
    // owner-to-owner rows go to tbl12345.
    const uint32_t a1 =
        alice.Block({Msg(L"hi", MakeDate(2005, 5, 31, 9, 0, 0), kAlice, L"Alice", kOwner, L"Me"),
                     Msg(L"a", MakeDate(2005, 5, 31, 9, 1, 0), kOwner, L"Me", kAlice, L"Alice"),
                     Msg(L"c1", MakeDate(2005, 5, 31, 12, 0, 0), kCarol, L"Carol", kOwner, L"Me"),
                     Msg(L"self", MakeDate(2005, 5, 31, 9, 2, 0), kOwner, L"Me", kOwner, L"Me"),
                     Msg(L"b", MakeDate(2005, 5, 31, 9, 3, 0), kOwner, L"Me", kAlice, L"Alice"),
                     Msg(L"c2", MakeDate(2005, 5, 31, 10, 0, 0), kCarol, L"Carol", kOwner, L"Me"),
                     Msg(L"self2", MakeDate(2005, 5, 31, 9, 4, 0), kOwner, L"Me", kOwner, L"Me")});
    const uint32_t a2 =
        alice.Block({Msg(L"d", MakeDate(2005, 6, 1, 8, 0, 0), kOwner, L"Me Too", kAlice, L"Alice"),
                     Msg(L"e", MakeDate(2005, 6, 1, 8, 1, 0), kOwner, L"", kAlice, L"Alice"),
                     Msg(L"self3", MakeDate(2005, 6, 1, 8, 2, 0), kOwner, L"", kOwner, L""),
                     Msg(L"self4", MakeDate(2005, 6, 1, 8, 3, 0), kOwner, L"Myself", kOwner, L"")});
    PeerEntry peer{
        kAlice,
        L"Alice",
        0,
        {{MakeDate(2005, 5, 31), L"", L"", a1, 0}, {MakeDate(2005, 6, 1), L"", L"", a2, 0}}};
    ASSERT_TRUE(BuildIndex(kOwner, {peer}, {}).Save(LegacyFile(L"12345.ind")));
    ASSERT_TRUE(alice.W().Save(LegacyFile(L"23456.msg")));

    ASSERT_EQ(0, Open());
    {
        RawDb db(DbPath());
        EXPECT_EQ((std::vector<std::wstring>{L"hi", L"a", L"b", L"d", L"e"}),
                  db.Contents("tbl23456"));
        EXPECT_EQ((std::vector<std::wstring>{L"c1", L"c2"}), db.Contents("tbl45678"));
        EXPECT_EQ((std::vector<std::wstring>{L"self", L"self2", L"self3", L"self4"}),
                  db.Contents("tbl12345"));
        EXPECT_EQ("Carol", db.Text("select UserAlias from tblIDAlias where UserID='45678'"));
    }
    struct Want {
        Id id;
        const wchar_t* alias;
        int nHaveP2P;
        int day, hour, minute;  // of the last time
    };
    // Carol's last time is 12:00 from "c1", even though "c2" at 10:00 comes later in the file, so
    // a row only moves a last time forward.
    const Want wants[] = {
        {kAlice, L"Alice", 1, 1, 8, 1},
        {kCarol, L"Carol", 1, 31, 12, 0},
        // The owner's name from the last row he sent; his rows to others clear his history
        // mark and his rows to himself set it again, the last one after his name changed.
        {kOwner, L"Myself", 1, 1, 8, 3},
    };
    for (const Want& w : wants) {
        const CAliasInfo* pInfo = Peer(w.id);
        ASSERT_NE(nullptr, pInfo) << w.id.p1;
        EXPECT_STREQ(w.alias, pInfo->m_strAlias) << w.id.p1;
        EXPECT_EQ(w.day, pInfo->m_lastTime.GetDay()) << w.id.p1;
        EXPECT_EQ(w.hour, pInfo->m_lastTime.GetHour()) << w.id.p1;
        EXPECT_EQ(w.minute, pInfo->m_lastTime.GetMinute()) << w.id.p1;
        EXPECT_EQ(w.nHaveP2P, pInfo->m_bHaveP2P) << w.id.p1;
    }
}

TEST_F(LegacyImportTest, MeetingsTakeMeetIDsTheirInitiatorDoesNotUseAndStayInStartOrder)
{
    // The client already wrote Alice's meeting 1 (between the first two legacy meetings) and left
    // messages under MeetID 2 without a row.
    MakeDb([](RawDb& db) {
        // Client meeting 1 starts at 12:00, between the first legacy meeting (09:00) and the
        // second (the next day).
        db.MustExec(
            "Insert into tblMeets(InitiatorID, MeetID, TimeStart, Attendees) Values('23456', 1, "
            "'2006-01-01 12:00:00', '23456');");
        db.MustExec(std::string("Create Table tblMConv23456(") + kMeetColumns + ");");
        db.MustExec(
            "Insert into tblMConv23456(MeetID, SenderID, RecvID, SendTime) Values(1, '23456', "
            "'0', '2006-01-01 12:00:00');");
        // MeetID 2 is used only by a conversation row, and the import must not reuse it either.
        db.MustExec(
            "Insert into tblMConv23456(MeetID, SenderID, RecvID, SendTime) Values(2, '23456', "
            "'0', '2006-01-01 12:30:00');");
    });
    SaveSet(BuildGolden());
    ASSERT_EQ(0, Open());
    RawDb db(DbPath());
    // The legacy meetings skip 1 and 2 and take 3 to 6 in their own order. Sorted by start, that
    // gives 3, then the client's 1, then 4, 5 and 6.
    EXPECT_EQ((std::vector<std::string>{"3", "1", "4", "5", "6"}),
              db.Column("select MeetID from tblMeets order by TimeStart"));
    // Nine rows: the two client rows plus seven legacy messages. The client rows keep their
    // MeetIDs 1 and 2.
    EXPECT_EQ(9, db.Count("tblMConv23456"));
    EXPECT_EQ("2", db.Text("select count(*) from tblMConv23456 where MeetID=1 or MeetID=2"));
    const BX_Array<CMeetRecord>& arr = Data().m_arrMeetings;
    ASSERT_EQ(5, arr.GetSize());
    const std::vector<std::string> ids =
        db.Column("select IndexID from tblMeets order by TimeStart");
    const int meetIds[5] = {3, 1, 4, 5, 6};
    // The cache is in start order even though the client meeting falls between legacy ones, and
    // each entry's IndexID matches its row.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(meetIds[i], arr[i].m_nMeetID) << i;
        EXPECT_EQ(std::stoi(ids[static_cast<size_t>(i)]), arr[i].m_nIndexID) << i;
        if (i > 0) {
            EXPECT_FALSE(arr[i].m_dtStart < arr[i - 1].m_dtStart) << i;
        }
    }
    ExpectConsistentAndStable();
}

TEST_F(LegacyImportTest, PeersTheClientKnowsKeepTheirAliasAndLaterMessages)
{
    // Alice already has history from the client, with a later message; Bob has an alias row only.
    MakeDb([](RawDb& db) {
        // The client names win over the index names. Bob's history mark is expected to become 1
        // once his legacy messages are in.
        db.MustExec("Insert into tblIDAlias values('23456', 'Alice (client)', '1');");
        db.MustExec("Insert into tblIDAlias values('34567', 'Bob (client)', '0');");
        db.MustExec(std::string("Create Table tbl23456 (") + kPeerColumns + ");");
        // A client message dated 2009, later than anything in the legacy files.
        db.MustExec(
            "Insert into tbl23456 (SenderID, SendTime, MsgType, MsgContent) values('23456', "
            "'2009-01-01 08:00:00', 0, x'6E000000');");
    });
    SaveSet(BuildGolden());
    ASSERT_EQ(0, Open());
    {
        RawDb db(DbPath());
        EXPECT_EQ("Alice (client)",
                  db.Text("select UserAlias from tblIDAlias where UserID='23456'"));
        EXPECT_EQ("Bob (client)", db.Text("select UserAlias from tblIDAlias where UserID='34567'"));
        EXPECT_EQ((std::vector<std::string>{"1", "1"}),
                  db.Column("select HaveP2p from tblIDAlias order by UserID"));
        // Four rows: the client's one plus Alice's three legacy messages, added to the existing
        // table.
        EXPECT_EQ(4, db.Count("tbl23456"));
        EXPECT_EQ(3, db.Count("tbl34567"));
    }
    const CAliasInfo* pAlice = Peer(kAlice);
    ASSERT_NE(nullptr, pAlice);
    EXPECT_STREQ(L"Alice (client)", pAlice->m_strAlias);
    EXPECT_EQ(1, pAlice->m_bHaveP2P);
    // A last time is not moved back by older imported rows; Bob, with no client messages, takes
    // 2005 from the import.
    EXPECT_EQ(2009, pAlice->m_lastTime.GetYear());  // the later time stays
    const CAliasInfo* pBob = Peer(kBob);
    ASSERT_NE(nullptr, pBob);
    EXPECT_STREQ(L"Bob (client)", pBob->m_strAlias);
    EXPECT_EQ(1, pBob->m_bHaveP2P);
    EXPECT_EQ(2005, pBob->m_lastTime.GetYear());
    ExpectConsistentAndStable();
}

TEST_F(LegacyImportTest, FailedStatementRollsThePeerBackAndTheImportGoesOn)
{
    // A table of Alice's name that cannot take messages: her inserts fail.
    MakeDb([](RawDb& db) { db.MustExec("Create Table tbl23456 (IndexID integer PRIMARY KEY);"); });
    SaveSet(BuildGolden());
    ASSERT_EQ(0, Open());
    {
        RawDb db(DbPath());
        // Alice is rolled back as a whole: no alias row and no rows, though the client's table
        // stays. Bob and the meetings still go in.
        EXPECT_EQ("0", db.Text("select count(*) from tblIDAlias where UserID='23456'"));
        EXPECT_EQ(0, db.Count("tbl23456"));
        EXPECT_EQ(3, db.Count("tbl34567"));
        EXPECT_EQ(4, db.Count("tblMeets"));
    }
    EXPECT_EQ(nullptr, Peer(kAlice));
    ASSERT_NE(nullptr, Peer(kBob));
    // The owner's name noted while Alice's file was read went back with her (Bob's file has no
    // plain message of the owner).
    EXPECT_EQ(nullptr, Peer(kOwner));
    ExpectConsistentAndStable();
}

TEST_F(LegacyImportTest, IndexThatCannotBeOpenedNowIsImportedAtTheNextOpen)
{
    SaveSet(BuildGolden());
    // Share mode 0 opens the index exclusively, so any other attempt to open it fails while the
    // handle is held.
    HANDLE hLock = ::CreateFileW(LegacyFile(L"12345.ind").c_str(), GENERIC_READ, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hLock);
    // The open still succeeds, but NewVer stays 0 and nothing is imported, so the next open tries
    // again.
    ASSERT_EQ(0, Open());
    {
        RawDb db(DbPath());
        EXPECT_EQ("0", db.Text("select NewVer from tblSysInfo"));
        EXPECT_FALSE(db.HasTable("tbl23456"));
    }
    ::CloseHandle(hLock);
    // With the handle closed, the import runs, and NewVer becomes 1.
    ASSERT_EQ(0, Open());
    RawDb db(DbPath());
    EXPECT_EQ("1", db.Text("select NewVer from tblSysInfo"));
    EXPECT_EQ(3, db.Count("tbl23456"));
}

TEST_F(LegacyImportTest, BlockListedTwiceIsImportedOnce)
{
    LegacySet set = BuildGolden();
    // Alice's index entry lists her first block again under a third day, and the meeting list
    // names the second meeting's block twice.
    MessageFile dummy(kMessageMagic, "2.1.0", kOwner);
    // Empty block in a file with the same header, so its offset equals that of Alice's first block
    // in the golden file.
    const uint32_t a1 = dummy.Block({});  // the offset right after the header
    std::vector<PeerEntry> peers = {
        {kAlice,
         L"Alice",
         0,
         {{MakeDate(2005, 5, 31), L"", L"", a1, 0},
          {MakeDate(2005, 6, 1), L"", L"", set.aliceDay2, 0},
          {MakeDate(2005, 6, 5), L"", L"", a1, 0}}},
    };
    // The meetings file still holds four blocks, but only the one named here is listed, and it is
    // listed twice.
    std::vector<DateEntry> dates = {
        {MakeDate(2006, 1, 2), {{L"m2", set.meetingDay2, MakeDate(2006, 1, 2), 0, 0}}},
        {MakeDate(2006, 1, 5), {{L"copy", set.meetingDay2, MakeDate(2006, 1, 5), 0, 0}}},
    };
    set.index = BuildIndex(kOwner, peers, dates);
    SaveSet(set);
    ASSERT_EQ(0, Open());
    RawDb db(DbPath());
    // Three rows, not five: the repeated first block is taken once. tblMeets gets one row, since
    // only listed blocks are imported and each only once.
    EXPECT_EQ(3, db.Count("tbl23456"));
    EXPECT_EQ(1, db.Count("tblMeets"));
    ExpectConsistentAndStable();
}

TEST_F(LegacyImportTest, ImportWithoutWriteSuppressStoresTheOwnersName)
{
    SaveSet(BuildGolden());
    // Opened without m_bNoDbWrite, unlike Open(). The owner's name "Me" is expected to be stored
    // in tblIDAlias with HaveP2p 0.
    m_pData.reset(new CScrollkeepData);
    ASSERT_EQ(0, m_pData->Open(CUserID(12345, 0), false, nullptr));
    RawDb db(DbPath());
    EXPECT_EQ("Me", db.Text("select UserAlias from tblIDAlias where UserID='12345'"));
    EXPECT_EQ("0", db.Text("select HaveP2p from tblIDAlias where UserID='12345'"));
    EXPECT_EQ(3, db.Count("tbl23456"));
}

}  // namespace
