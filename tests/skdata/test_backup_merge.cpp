// The merge of a restored backup into the live history: new and shared peers, groups, meetings,
// SMS and departments; duplicates decided by time, sender and text (only backup rows dropped,
// live rows first at equal times); kind-0 IDs of the backup skipped; and a rewrite that cannot be
// completed leaving the live rows exactly as they were.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup_test_support.h"

using namespace bkt;

namespace {

// Fixture for merge tests. Each test builds a live file and a backup file at BackupPath, opens the
// data object, then runs the import. Checks use raw SQL on the live file, the in-memory caches of
// the data object, or both. The SQL shows what reached disk; the caches show that the loaded state
// followed. Each fixture object is built inside an inner block, so it goes out of scope before
// OpenData runs.
class MergeTest : public BackupTest {
protected:
    std::wstring BackupPath() const { return Path(L"backup.db"); }
    // Builds the backup file for kOwner. It uses version 771 by default; the older-layout test
    // passes 770, where group messages sit in one shared tblGrpConv table keyed by GrpID.
    std::unique_ptr<CFixtureDb> MakeBackup(int nVersion = 771)
    {
        return std::unique_ptr<CFixtureDb>(new CFixtureDb(BackupPath(), kOwner, nVersion));
    }
    // Returns the import's code. The tests expect 0 when the merge runs and -1 for a backup that
    // belongs to another owner.
    int Import() { return Data().ImportDatabase(BackupPath().c_str()); }

    // Reads the in-memory P2P day cache rather than tblP2PDate. The key is the day number cast to
    // UINT. The result is false when the day is absent, its list pointer is null, or the ID is not
    // in it.
    bool DayHas(int nDay, const CUserID& id)
    {
        CUserIDArray* pIDs = nullptr;
        return Data().m_mapP2PDays.Lookup(static_cast<UINT>(nDay), pIDs) && pIDs != nullptr &&
               pIDs->Contains(id);
    }
    // Same check for the group day cache. This map is keyed by a BX_DateEx built from the day
    // number, and Find returning a non-negative index means the group is listed.
    bool GroupDayHas(int nDay, int nGroup)
    {
        BX_Array<int>* pGroups = nullptr;
        return Data().m_mapGroupDays.Lookup(BX_DateEx(nDay), pGroups) && pGroups != nullptr &&
               pGroups->Find(nGroup) >= 0;
    }
};

// Peer C exists only in the backup. Its rows are inserted "second" before "first", which shows the
// live table keeps the backup's row order when the live side starts empty. Peer B is flagged as
// having history but has no message table.
TEST_F(MergeTest, NewPeerArrivesWithItsAliasMessagesAndDays)
{
    {
        auto live = MakeLive();
        live->Peer(kPeerA, L"Tom", true);
        live->P2P(kPeerA, kPeerA, "2008-03-05 10:00:00", L"hi");
    }
    {
        auto backup = MakeBackup();
        backup->Peer(kPeerC, L"Carl", true);
        backup->P2P(kPeerC, kPeerC, "2009-01-02 08:00:00", L"second");
        backup->P2P(kPeerC, kOwner, "2009-01-01 09:00:00", L"first, it's quoted");
        backup->Peer(kPeerB, L"Bob", true);  // marked with history, but none in its table
    }
    OpenData();
    ASSERT_EQ(0, Import());

    // kPeerC appears in SQL as '456789'. at(0) throws if the alias row is missing, so a missing
    // row fails the test instead of reading past the end.
    EXPECT_EQ("1", LiveColumn("select HaveP2p from tblIDAlias where UserID='456789'").at(0));
    EXPECT_EQ("Carl", LiveColumn("select UserAlias from tblIDAlias where UserID='456789'").at(0));
    // An empty live table takes the backup's rows in the backup's order.
    const std::vector<std::string> senders =
        LiveColumn("select SenderID from tbl456789 order by IndexID");
    EXPECT_EQ((std::vector<std::string>{"456789", "123456"}), senders);
    // Both backup days must get a day row that lists the peer, one row per day.
    EXPECT_EQ(1,
              LiveInt("select count(*) from tblP2PDate where P2PDate=" +
                      std::to_string(DayNumber(2009, 1, 1)) + " and ListUserIDs like '%456789%'"));
    EXPECT_EQ(1, LiveInt("select count(*) from tblP2PDate where P2PDate=" +
                         std::to_string(DayNumber(2009, 1, 2))));
    EXPECT_TRUE(DayHas(DayNumber(2009, 1, 1), CUserID(456789, 0)));
    EXPECT_TRUE(DayHas(DayNumber(2009, 1, 2), CUserID(456789, 0)));
    EXPECT_TRUE(Data().HasP2PHistory(CUserID(456789, 0)));
    // A peer without messages brings its name only, not an empty history.
    EXPECT_EQ("0", LiveColumn("select HaveP2p from tblIDAlias where UserID='345678'").at(0));
    // The HaveP2p flag from the backup is not trusted for peer B. With no messages, no table is
    // created and the flag stays 0.
    EXPECT_FALSE(CRawDb(LivePath(), false).HasTable("tbl345678"));
    EXPECT_FALSE(Data().HasP2PHistory(CUserID(345678, 0)));
    // The live peer is untouched.
    EXPECT_EQ(1, LiveInt("select count(*) from tbl234567"));
}

// Live and backup share peer A. The backup's "hello" and "next day" match live rows and are
// dropped. "hi again" is new at the same second. "earlier" is new and carries MsgType 16. The
// owner's "hi" differs from the live "hi" only by sender, so it is kept. The "not an id" sender
// row is discarded. That leaves 3 live rows plus 3 new rows, 6 in all.
TEST_F(MergeTest, SharedPeerKeepsEveryDistinctMessageInTimeOrder)
{
    {
        auto live = MakeLive();
        live->Peer(kPeerA, L"Tom", true);
        live->P2P(kPeerA, kOwner, "2008-03-05 10:00:00", L"hello");
        live->P2P(kPeerA, kPeerA, "2008-03-05 10:00:00", L"hi");
        live->P2P(kPeerA, kPeerA, "2008-03-06 08:30:00", L"next day");
        live->P2PDate(DayNumber(2008, 3, 5), kPeerA);
        live->P2PDate(DayNumber(2008, 3, 6), kPeerA);
    }
    {
        auto backup = MakeBackup();
        backup->Peer(kPeerA, L"Tom", true);
        backup->P2P(kPeerA, kOwner, "2008-03-05 10:00:00", L"hello");     // the live one
        backup->P2P(kPeerA, kPeerA, "2008-03-05 10:00:00", L"hi again");  // same second
        backup->P2P(kPeerA, kPeerA, "2008-03-04 09:00:00", L"earlier", 16);
        backup->P2P(kPeerA, kPeerA, "2008-03-06 08:30:00", L"next day");  // the live one
        backup->P2P(kPeerA, kOwner, "2008-03-05 10:00:00", L"hi");  // other sender than live "hi"
        backup->P2P(kPeerA, "not an id", "2008-03-05 10:00:00", L"no sender");
    }
    OpenData();
    ASSERT_EQ(0, Import());

    CRawDb db(LivePath(), false);
    // Trace at 10:00:00: live "hello" (123456) and live "hi" (234567) come first, then the
    // backup's "hi again" (234567) and "hi" (123456).
    EXPECT_EQ((std::vector<std::string>{"2008-03-04 09:00:00", "2008-03-05 10:00:00",
                                        "2008-03-05 10:00:00", "2008-03-05 10:00:00",
                                        "2008-03-05 10:00:00", "2008-03-06 08:30:00"}),
              db.Column("select SendTime from tbl234567 order by IndexID"));
    // At one second the live rows come first, in their order, then the backup's.
    EXPECT_EQ(
        (std::vector<std::string>{"234567", "123456", "234567", "234567", "123456", "234567"}),
        db.Column("select SenderID from tbl234567 order by IndexID"));
    // The earliest row is the backup's "earlier" message, and its MsgType of 16 survives the
    // rewrite.
    EXPECT_EQ("16", db.Text("select MsgType from tbl234567 order by IndexID limit 1"));
    EXPECT_EQ(0, db.Int("select count(*) from tbl234567 where SenderID not in "
                        "('123456','234567')"));
    EXPECT_TRUE(DayHas(DayNumber(2008, 3, 4), CUserID(234567, 0)));
    // Live had day rows for 03-05 and 03-06. Only 03-04 is added, which gives 3 in total.
    EXPECT_EQ(1, db.Int("select count(*) from tblP2PDate where P2PDate=" +
                        std::to_string(DayNumber(2008, 3, 4))));
    // The day rows that already held the peer are not doubled.
    EXPECT_EQ(3, db.Int("select count(*) from tblP2PDate"));
}

// Calls the dedup-and-sort step directly on eight items and expects 6 kept. The three backup
// copies of (d, 10 s, sender 1, "same") face two live twins. Two copies are dropped and the third
// survives, while both live twins stay. The sender-2 copy and "day before" are new. Sorting by
// day, then time, keeps input order at equal times. That puts "day before", then "late live", then
// the two live twins, then the backup sender-1 copy, then the sender-2 copy.
TEST_F(MergeTest, SortUniqueMessagesDropsOnlyBackupCopiesAndSortsStably)
{
    auto item = [](int nDay, int nSecond, DWORD dwSender, const wchar_t* pszText, BYTE byOrigin) {
        CP2PMsgItem it;
        it.m_date = BX_DateEx(nDay);
        it.m_time = BX_TimeEx(nSecond * 10000);
        it.m_idSender = CUserID(dwSender, 0);
        it.m_strMsgContent = pszText;
        it.m_byOrigin = byOrigin;
        return it;
    };
    const int d = DayNumber(2008, 3, 5);
    BX_Array<CP2PMsgItem> items;
    items.Add(item(d, 10, 1, L"same", ORIGIN_LIVE));
    items.Add(item(d, 10, 1, L"same", ORIGIN_LIVE));  // the live file's own twin stays
    items.Add(item(d, 5, 2, L"late live", ORIGIN_LIVE));
    items.Add(item(d, 10, 1, L"same", ORIGIN_BACKUP));  // matches one live twin
    items.Add(item(d, 10, 1, L"same", ORIGIN_BACKUP));  // matches the other
    items.Add(item(d, 10, 1, L"same", ORIGIN_BACKUP));  // a third copy: new
    items.Add(item(d, 10, 2, L"same", ORIGIN_BACKUP));  // other sender: new
    items.Add(item(d - 1, 99, 1, L"day before", ORIGIN_BACKUP));

    CScrollkeepData data;
    // The return value is the number of items kept, and the kept items are expected at indexes 0
    // to 5.
    ASSERT_EQ(6, data.SortUniqueMessages(items));
    const wchar_t* const expectText[] = {L"day before", L"late live", L"same",
                                         L"same",       L"same",      L"same"};
    const BYTE expectOrigin[] = {ORIGIN_BACKUP, ORIGIN_LIVE,   ORIGIN_LIVE,
                                 ORIGIN_LIVE,   ORIGIN_BACKUP, ORIGIN_BACKUP};
    const DWORD expectSender[] = {1, 2, 1, 1, 1, 2};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(expectText[i], items[i].m_strMsgContent);
        EXPECT_EQ(expectOrigin[i], items[i].m_byOrigin);
        EXPECT_EQ(expectSender[i], items[i].m_idSender.GetPart1());
    }
}

// Merging peer A's backup day 2008-04-01 must fail as a whole when the day index cannot be
// written.
TEST_F(MergeTest, FailedRewriteLeavesThePeerTableAndTheDayCacheAsTheyWere)
{
    {
        auto live = MakeLive();
        live->Peer(kPeerA, L"Tom", true);
        live->P2P(kPeerA, kPeerA, "2008-03-05 10:00:00", L"hi");
        live->P2P(kPeerA, kOwner, "2008-03-05 10:00:05", L"hello");
        live->P2PDate(DayNumber(2008, 3, 5), kPeerA);
    }
    {
        auto backup = MakeBackup();
        backup->Peer(kPeerA, L"Tom", true);
        backup->P2P(kPeerA, kPeerA, "2008-04-01 10:00:00", L"new day");
    }
    OpenData();
    // The day index cannot be written: the rewrite must not half-happen.
    {
        // The block closes the raw connection before the merge runs; CRawDb's destructor calls
        // sqlite3_close_v2. Dropping tblP2PDate after OpenData leaves the loaded caches intact but
        // makes the day-index write fail.
        CRawDb(LivePath(), false).MustExec("drop table tblP2PDate;");
    }
    const std::vector<std::string> before =
        LiveColumn("select IndexID || '|' || SendTime from tbl234567 order by IndexID");

    // The backup is opened on its own so that only MergeP2PHistory for one peer is exercised, not
    // the whole import.
    CHistoryDB backup;
    ASSERT_EQ(0, backup.OpenPath(BackupPath().c_str(), true));
    // Besides the -1 result, the peer table rows and their IndexIDs are unchanged. The cache does
    // not gain the new day, and a transaction depth of 0 shows that no transaction was left open.
    EXPECT_EQ(-1, Data().MergeP2PHistory(backup, CUserID(234567, 0)));
    EXPECT_EQ(before,
              LiveColumn("select IndexID || '|' || SendTime from tbl234567 order by IndexID"));
    EXPECT_FALSE(DayHas(DayNumber(2008, 4, 1), CUserID(234567, 0)));
    EXPECT_EQ(0, Data().m_db.GetTransactionDepth());
}

// Goes through RestoreBackup on a packed .dbk rather than ImportDatabase. Group 88 is new to the
// live file. Its backup rows were inserted 09:00 first, yet they are expected in time order, 08:00
// first. A RecvID of '0' marks the message sent to all.
TEST_F(MergeTest, NewGroupKeepsItsMessagesWhenNoGroupIsShared)
{
    MakeLive();
    {
        auto backup = MakeBackup();
        backup->Group(88, L"Friends", L"234567,345678");
        backup->GroupMsg(88, kPeerA, "0", "2008-05-01 09:00:00", L"to all");
        backup->GroupMsg(88, kPeerB, kPeerA, "2008-05-01 08:00:00", L"to Tom");
    }
    OpenData();
    PackBackup(BackupPath(), Path(L"b.dbk"));
    ASSERT_EQ(0, Data().RestoreBackup(Path(L"b.dbk").c_str()));

    CRawDb db(LivePath(), false);
    EXPECT_EQ("Friends", db.Text("select GrpName from tblGroups where GrpID=88"));
    EXPECT_EQ((std::vector<std::string>{"2008-05-01 08:00:00|345678|234567",
                                        "2008-05-01 09:00:00|234567|0"}),
              db.Column("select SendTime || '|' || SenderID || '|' || RecvID from tblGrpConv88 "
                        "order by IndexID"));
    EXPECT_EQ(1, db.Int("select count(*) from tblGroupDate where GroupDate=" +
                        std::to_string(DayNumber(2008, 5, 1)) + " and ListGroupIDs='88'"));
    // The group cache must hold the new group. Its two members come from the backup memo
    // "234567,345678".
    const CGroupInfo* pGroup = Data().FindGroup(88);
    ASSERT_NE(nullptr, pGroup);
    EXPECT_STREQ(L"Friends", pGroup->m_strName);
    ASSERT_EQ(2, pGroup->m_arrMembers.GetSize());
    EXPECT_TRUE(pGroup->m_arrMembers.Contains(CUserID(234567, 0)));
    EXPECT_TRUE(pGroup->m_arrMembers.Contains(CUserID(345678, 0)));
    EXPECT_TRUE(GroupDayHas(DayNumber(2008, 5, 1), 88));
}

// Group 77 is shared. The backup's "a" and "b" duplicate the live rows at the same second, sender
// and text, so only "c" at 10:00 is new. It sorts ahead of both live rows. Group 99 is new and
// arrives whole.
TEST_F(MergeTest, SharedGroupTakesNewMembersAndMessagesOnce)
{
    {
        auto live = MakeLive();
        live->Group(77, L"Team", L"123456,234567");
        live->GroupMsg(77, kPeerA, "0", "2008-03-05 11:00:00", L"a");
        live->GroupMsg(77, kPeerA, "0", "2008-03-05 11:00:00", L"b");
        live->GroupDate(DayNumber(2008, 3, 5), "77");
    }
    {
        auto backup = MakeBackup();
        backup->Group(77, L"Team", L"234567,345678");
        backup->GroupMsg(77, kPeerA, "0", "2008-03-05 11:00:00", L"a");
        backup->GroupMsg(77, kPeerB, kPeerA, "2008-03-05 10:00:00", L"c");
        backup->GroupMsg(77, kPeerA, "0", "2008-03-05 11:00:00", L"b");
        backup->Group(99, L"New", L"345678");
        backup->GroupMsg(99, kPeerB, "0", "2008-03-07 07:00:00", L"new group");
    }
    OpenData();
    ASSERT_EQ(0, Import());

    CRawDb db(LivePath(), false);
    EXPECT_EQ((std::vector<std::string>{"10:00:00|345678|234567|c", "11:00:00|234567|0|a",
                                        "11:00:00|234567|0|b"}),
              [&] {
                  std::vector<std::string> rows;
                  for (const std::string& s :
                       db.Column("select substr(SendTime, 12) || '|' || SenderID || '|' || RecvID "
                                 "from tblGrpConv77 order by IndexID")) {
                      rows.push_back(s);
                  }
                  // The texts, read through the store's own loader.
                  BX_List<CConvMsgRecord> list;
                  Data().LoadGroupDay(list, 77, 0);
                  size_t i = 0;
                  POSITION pos = list.GetHeadPosition();
                  while (pos != nullptr && i < rows.size()) {
                      rows[i++] +=
                          "|" + skdb_test::Utf8Of(list.GetNext(pos).m_strMsgContent.GetString());
                  }
                  return rows;
              }());
    // The members are the union of the live memo (123456, 234567) and the backup memo (234567,
    // 345678). The union is kept both in the cache and in the stored memo text.
    const CGroupInfo* pGroup = Data().FindGroup(77);
    ASSERT_NE(nullptr, pGroup);
    EXPECT_TRUE(pGroup->m_arrMembers.Contains(CUserID(345678, 0)));
    EXPECT_TRUE(pGroup->m_arrMembers.Contains(CUserID(123456, 0)));
    CStringW strMemo;
    ASSERT_TRUE(Data().GetGroupMemo(77, strMemo));
    EXPECT_STREQ(L"123456,234567,345678", strMemo);
    EXPECT_EQ(1, db.Int("select count(*) from tblGrpConv99"));
    EXPECT_TRUE(GroupDayHas(DayNumber(2008, 3, 7), 99));
    // The shared day 2008-03-05 keeps a single tblGroupDate row.
    EXPECT_EQ(1, db.Int("select count(*) from tblGroupDate where GroupDate=" +
                        std::to_string(DayNumber(2008, 3, 5))));
}

// The live group table holds a raw row with IndexID 0 beside a normal row. The rewrite's row count
// then disagrees with what it expects, so the group merge is undone.
TEST_F(MergeTest, GroupRewriteWhoseCountDisagreesIsRolledBack)
{
    {
        auto live = MakeLive();
        live->Group(77, L"Team", L"234567");
        // A row that the truncation of the rewrite would not reach.
        live->Raw().InsertWithContent(
            "Insert into tblGrpConv77(IndexID, SenderID, RecvID, SendTime, MsgContent) "
            "values(0, '234567', '0', '2008-03-05 09:00:00', ?);",
            L"row zero");
        live->GroupMsg(77, kPeerA, "0", "2008-03-05 11:00:00", L"a");
    }
    {
        auto backup = MakeBackup();
        backup->Group(77, L"Team", L"234567");
        backup->GroupMsg(77, kPeerA, "0", "2008-03-05 12:00:00", L"new");
    }
    OpenData();
    const std::vector<std::string> before =
        LiveColumn("select IndexID || '|' || SendTime from tblGrpConv77 order by IndexID");
    // The import as a whole still returns 0 even though this group's rewrite was rolled back. The
    // table keeps its earlier IndexID and SendTime pairs, and no transaction stays open.
    ASSERT_EQ(0, Import());
    EXPECT_EQ(before,
              LiveColumn("select IndexID || '|' || SendTime from tblGrpConv77 order by IndexID"));
    EXPECT_EQ(0, Data().m_db.GetTransactionDepth());
}

// A version-770 backup stores group messages in the single tblGrpConv table with a GrpID column.
// Its group 77 row must land in the live tblGrpConv77. Its meeting must not be merged, so tblMeets
// keeps only the live meeting.
TEST_F(MergeTest, OlderBackupGroupMessagesComeFromItsSingleGroupTable)
{
    {
        auto live = MakeLive();
        live->Group(77, L"Team", L"234567");
        live->Meeting(kPeerA, 5, "2008-03-05 12:00:00", "234567");
    }
    {
        auto backup = MakeBackup(770);
        backup->Group(77, L"Team", L"234567");
        backup->Raw().InsertWithContent(
            "Insert into tblGrpConv(GrpID, SenderID, SendTime, MsgContent) values(77, '234567', "
            "'2008-03-01 10:00:00', ?);",
            L"old layout");
        backup->Meeting(kPeerB, 9, "2008-04-01 09:00:00", "345678");
    }
    OpenData();
    ASSERT_EQ(0, Import());
    EXPECT_EQ(1, LiveInt("select count(*) from tblGrpConv77 where SendTime='2008-03-01 10:00:00'"));
    // Meetings of a file of another schema are left alone.
    EXPECT_EQ(1, LiveInt("select count(*) from tblMeets"));
}

// Meeting A/5 exists on both sides. The backup's copy of "meeting hello" is dropped, while "same
// second" (new text) and "to Tom" are added, for 3 rows. Meeting B/9 is new. The meeting whose
// initiator is "0" is skipped: it gets no tblMeets row and no tblMConv0 table.
TEST_F(MergeTest, MeetingsMergeByInitiatorAndMeetIDAndKeepDifferentTexts)
{
    {
        auto live = MakeLive();
        live->Meeting(kPeerA, 5, "2008-03-05 12:00:00", "123456,234567");
        live->MeetMsg(kPeerA, 5, kPeerA, "0", "2008-03-05 12:00:01", L"meeting hello");
    }
    {
        auto backup = MakeBackup();
        backup->Meeting(kPeerA, 5, "2008-03-05 12:00:00", "123456,234567");
        backup->MeetMsg(kPeerA, 5, kPeerA, "0", "2008-03-05 12:00:01", L"meeting hello");
        backup->MeetMsg(kPeerA, 5, kPeerA, "0", "2008-03-05 12:00:01", L"same second");
        backup->MeetMsg(kPeerA, 5, kPeerB, kPeerA, "2008-03-05 12:00:02", L"to Tom");
        backup->Meeting(kPeerB, 9, "2008-01-01 09:00:00", "345678");
        backup->MeetMsg(kPeerB, 9, kPeerB, "0", "2008-01-01 09:00:01", L"old meeting");
        backup->Meeting("0", 3, "2008-01-01 09:00:00", "");
    }
    OpenData();
    ASSERT_EQ(0, Import());

    CRawDb db(LivePath(), false);
    EXPECT_EQ(2, db.Int("select count(*) from tblMeets"));
    EXPECT_EQ(3, db.Int("select count(*) from tblMConv234567 where MeetID=5"));
    EXPECT_EQ(1, db.Int("select count(*) from tblMConv234567 where RecvID='234567'"));
    EXPECT_EQ(1, db.Int("select count(*) from tblMConv345678 where MeetID=9"));
    EXPECT_FALSE(db.HasTable("tblMConv0"));
    // The cache holds two meetings, with the backup's 2008-01-01 meeting ahead of the live
    // 2008-03-05 one.
    ASSERT_EQ(2, Data().m_arrMeetings.GetSize());
    EXPECT_EQ(345678u, Data().m_arrMeetings[0].m_idInitiator.GetPart1());
    EXPECT_EQ(234567u, Data().m_arrMeetings[1].m_idInitiator.GetPart1());

    // A second import finds everything in place.
    ASSERT_EQ(0, Import());
    EXPECT_EQ(2, db.Int("select count(*) from tblMeets"));
    EXPECT_EQ(3, db.Int("select count(*) from tblMConv234567"));
    EXPECT_EQ(2, Data().m_arrMeetings.GetSize());
}

// The backup's "sent" duplicates the live row and is dropped. "received" (12:00, stored with
// MsgType 0) and "other text" (same second as "sent", different text) are added. At 13:00 the live
// "sent" stays ahead of the backup's row.
TEST_F(MergeTest, SmsInBothListsIsWrittenOnce)
{
    {
        auto live = MakeLive();
        live->Sms("13800000000", "13900000000", true, "2008-03-05 13:00:00", L"sent");
    }
    {
        auto backup = MakeBackup();
        backup->Sms("13800000000", "13900000000", true, "2008-03-05 13:00:00", L"sent");
        backup->Sms("13900000000", "13800000000", false, "2008-03-05 12:00:00", L"received");
        backup->Sms("13800000000", "13900000000", true, "2008-03-05 13:00:00", L"other text");
    }
    OpenData();
    ASSERT_EQ(0, Import());
    CRawDb db(LivePath(), false);
    EXPECT_EQ((std::vector<std::string>{"2008-03-05 12:00:00|0", "2008-03-05 13:00:00|1",
                                        "2008-03-05 13:00:00|1"}),
              db.Column("select SendTime || '|' || MsgType from tblSMSInfo order by IndexID"));
    BX_List<CSmsRecord> list;
    // LoadSmsWithContents returns the texts in the same order as the IndexID query.
    ASSERT_EQ(0, Data().LoadSmsWithContents(Data().m_db, list));
    ASSERT_EQ(3, list.GetCount());
    POSITION pos = list.GetHeadPosition();
    EXPECT_STREQ(L"received", list.GetNext(pos).m_strContent);
    EXPECT_STREQ(L"sent", list.GetNext(pos).m_strContent);
    EXPECT_STREQ(L"other text", list.GetNext(pos).m_strContent);

    // A second import finds all three rows already present, so the count stays 3.
    ASSERT_EQ(0, Import());
    EXPECT_EQ(3, db.Int("select count(*) from tblSMSInfo"));
}

// With an empty live SMS table, rows keep the backup's insert order, 13:00 before 12:00, instead
// of being sorted by time.
TEST_F(MergeTest, EmptyLiveSmsTableTakesTheBackupsOrder)
{
    MakeLive();
    {
        auto backup = MakeBackup();
        backup->Sms("1", "2", true, "2008-03-05 13:00:00", L"later");
        backup->Sms("2", "1", false, "2008-03-05 12:00:00", L"earlier");
    }
    OpenData();
    ASSERT_EQ(0, Import());
    EXPECT_EQ((std::vector<std::string>{"2008-03-05 13:00:00", "2008-03-05 12:00:00"}),
              LiveColumn("select SendTime from tblSMSInfo order by IndexID"));
}

// Department 1 exists on both sides. The backup's name and parent replace the live ones, while
// users and node IDs are unions kept in order: live first, then new. Department 2 is added. The
// cache is empty after OpenData and holds both departments after the import.
TEST_F(MergeTest, DepartmentsAreAddedAndUpdated)
{
    {
        auto live = MakeLive();
        live->Dep(1, L"Sales", 0, "234567", "77");
    }
    {
        auto backup = MakeBackup();
        backup->Dep(1, L"Sales & Marketing", 3, "345678", "88");
        backup->Dep(2, L"R&D", 1, "234567", "");
    }
    OpenData();
    EXPECT_EQ(0, Data().m_mapDepartments.GetCount());
    ASSERT_EQ(0, Import());

    CRawDb db(LivePath(), false);
    EXPECT_EQ(2, db.Int("select count(*) from tblDepInfo"));
    EXPECT_EQ("Sales & Marketing", db.Text("select DepName from tblDepInfo where DepID=1"));
    EXPECT_EQ(3, db.Int("select ParentDepID from tblDepInfo where DepID=1"));
    EXPECT_EQ("234567,345678", db.Text("select DepUsers from tblDepInfo where DepID=1"));
    EXPECT_EQ("77,88", db.Text("select DepNodeIDs from tblDepInfo where DepID=1"));
    EXPECT_EQ("R&D", db.Text("select DepName from tblDepInfo where DepID=2"));
    ASSERT_EQ(2, Data().m_mapDepartments.GetCount());
    CDepInfo* pDep = nullptr;
    ASSERT_TRUE(Data().m_mapDepartments.Lookup(1, pDep));
    EXPECT_STREQ(L"Sales & Marketing", pDep->m_strName);
    EXPECT_EQ(2, pDep->m_arrUsers.GetSize());
    EXPECT_EQ(2, pDep->m_arrNodeIDs.GetSize());
}

// The backup is built directly for owner "999999" instead of through MakeBackup. The import must
// return -1 and leave the live file byte-for-byte the same, which is checked by comparing the
// whole file before and after.
TEST_F(MergeTest, BackupOfAnotherOwnerMergesNothing)
{
    {
        auto live = MakeLive();
        live->Peer(kPeerA, L"Tom", true);
    }
    {
        CFixtureDb other(BackupPath(), "999999");
        other.Peer(kPeerC, L"Carl", true);
        other.P2P(kPeerC, kPeerC, "2009-01-01 09:00:00", L"not ours");
    }
    OpenData();
    const std::string liveBytes = skdb_test::ReadFileBytes(LivePath());
    EXPECT_EQ(-1, Import());
    EXPECT_TRUE(liveBytes == skdb_test::ReadFileBytes(LivePath())) << "the live file changed";
}

}  // namespace
