// Person-to-person tables, the peer list, meetings, paging and the text search.
#include <set>

#include "historydb_test_support.h"

using namespace skdb_test;

namespace {

// Tests use the m_db, m_peers and m_meetings members that OpenedHistoryDBTest provides.
class HistoryDBP2PTest : public OpenedHistoryDBTest {};

// Quotes, an SQL comment marker, a whole statement and two non-ASCII characters. It must
// round-trip unchanged and be matched only literally.
const wchar_t kTricky[] = L"it's \"quoted\" -- '; drop table tblIDAlias; \x4E2D\x6587";

}  // namespace

TEST_F(HistoryDBP2PTest, MessagesKeepQuotesAndChineseText)
{
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    // A second create of the same peer table fails, because the table already exists.
    EXPECT_NE(m_db.CreateP2PTable(PeerA()), 0);  // exists already
    ASSERT_EQ(m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 14, 7, 9), kTricky, 0), 0);
    CPackedDateTime packed;
    packed.Set(2008, 3, 5, 14, 7, 10, 0, 480);
    // The packed form stores with type 16 and PeerA as sender. Its text in SendTime is checked
    // below.
    ASSERT_EQ(m_db.InsertP2PMsgPacked(PeerA(), PeerA(), L"packed", packed, 16), 0);
    // Lands on the next day, so it is outside the 2008-03-05 load.
    ASSERT_EQ(m_db.InsertP2PMsgText(PeerA(), PeerA(), L"text", At(2008, 3, 6, 0, 0, 0), 1), 0);

    BX_List<CP2PMsgRecord> list;
    // The return is the list's size, not the rows read. Two rows of 2008-03-05 go into an empty
    // list.
    EXPECT_EQ(m_db.LoadP2PByDay(list, PeerA(), Day(2008, 3, 5).m_nDays), 2);
    const CP2PMsgRecord& first = list.GetHead();
    EXPECT_EQ(first.m_idSender, Owner());
    EXPECT_EQ(first.m_strMsgContent, kTricky);
    EXPECT_EQ(first.m_date.m_nDays, Day(2008, 3, 5).m_nDays);
    // m_time is seconds since midnight times 10000: 14:07:09 is 50829 s, giving 508290000.
    EXPECT_EQ(static_cast<int>(first.m_time), (14 * 3600 + 7 * 60 + 9) * 10000);
    // The tail is the packed row at 14:07:10, so the earlier row comes first here.
    EXPECT_EQ(list.GetTail().m_nMsgType, 16);
    // Day 0 reads every row of the table. Traced: 2 already in the list plus 3 appended gives 5.
    EXPECT_EQ(m_db.LoadP2PByDay(list, PeerA(), 0), 5);  // appends every row
    EXPECT_EQ(m_db.GetP2PMsgCount(PeerA()), 3);

    CRawDb raw = Raw();
    // The packed time is stored as plain "YYYY-MM-DD hh:mm:ss" text.
    EXPECT_EQ(raw.Text("select SendTime from tbl234567 where MsgType=16"), "2008-03-05 14:07:10");
    EXPECT_TRUE(raw.HasTable("tblIDAlias"));
}

TEST_F(HistoryDBP2PTest, CountsAndMissingTables)
{
    // A missing table counts 0 messages.
    EXPECT_EQ(m_db.GetP2PMsgCount(PeerB()), 0);
    EXPECT_TRUE(m_db.HasP2PMessages(PeerB()));  // unknown: the caller must not drop anything
    ASSERT_EQ(m_db.CreateP2PTable(PeerB()), 0);
    EXPECT_FALSE(m_db.HasP2PMessages(PeerB()));
    BX_List<CP2PMsgRecord> list;
    // PeerPair has no table: nothing is loaded, and dropping the table fails.
    EXPECT_EQ(m_db.LoadP2PByDay(list, PeerPair(), 0), 0);
    EXPECT_NE(m_db.DropP2PTable(PeerPair()), 0);
}

TEST_F(HistoryDBP2PTest, InvalidIdsNeverNameATable)
{
    const CUserID bad(90001, 9);
    // Each write with an invalid id answers kBadName before any SQL names a table.
    EXPECT_EQ(m_db.CreateP2PTable(bad), CHistoryDB::kBadName);
    EXPECT_EQ(m_db.InsertP2PMsg(Owner(), bad, At(2008, 1, 1, 0, 0, 0), L"x", 0),
              CHistoryDB::kBadName);
    EXPECT_EQ(m_db.AddMeeting(bad, 1), CHistoryDB::kBadName);
    EXPECT_EQ(m_db.InsertAlias(bad, L"x", TRUE), CHistoryDB::kBadName);
    // No table name containing "Invalid" was created.
    EXPECT_EQ(Raw().Int("select count(*) from sqlite_master where name like '%Invalid%'"), 0);
}

TEST_F(HistoryDBP2PTest, DeleteAllStatementsHaveNoIndexLimit)
{
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    {
        CRawDb raw = Raw();
        // IndexIDs 2147483647 and 3000000000 are at and above the signed 32-bit limit. A delete
        // bounded by an int IndexID would leave them.
        raw.MustExec(
            "insert into tbl234567(IndexID, SenderID, SendTime, MsgType) values(5, "
            "'234567', '2008-01-01 00:00:00', 0);");
        raw.MustExec(
            "insert into tbl234567(IndexID, SenderID, SendTime, MsgType) values("
            "2147483647, '234567', '2008-01-01 00:00:00', 0);");
        raw.MustExec(
            "insert into tbl234567(IndexID, SenderID, SendTime, MsgType) values("
            "3000000000, '234567', '2008-01-01 00:00:00', 0);");
        raw.MustExec(
            "insert into tblMeets(IndexID, InitiatorID, MeetID) values(2147483647, "
            "'234567', 1);");
        raw.MustExec("insert into tblMeets(IndexID, InitiatorID, MeetID) values(1, '234567', 2);");
    }
    // Both deletes must remove rows whatever their IndexID.
    EXPECT_EQ(m_db.ClearP2PTable(PeerA()), 0);
    EXPECT_EQ(m_db.DeleteAllMeetings(), 0);
    CRawDb raw = Raw();
    EXPECT_EQ(raw.Int("select count(*) from tbl234567"), 0);
    EXPECT_EQ(raw.Int("select count(*) from tblMeets"), 0);
}

TEST_F(HistoryDBP2PTest, DeleteByDay)
{
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 0, 0, 0), L"a", 0);
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 23, 59, 59), L"b", 0);
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 6, 0, 0, 0), L"c", 0);
    // The day spans 00:00:00 to 23:59:59. The midnight row of 2008-03-06 stays, leaving one.
    EXPECT_EQ(m_db.DeleteP2PByDay(Day(2008, 3, 5), PeerA()), 0);
    EXPECT_EQ(m_db.GetP2PMsgCount(PeerA()), 1);
}

TEST_F(HistoryDBP2PTest, AliasesAreBoundAndCutAtACharacterBoundary)
{
    struct Case {
        const char* name;
        CUserID id;
        std::wstring alias;
        // UTF-8 byte length expected in UserAlias; -1 skips the check.
        int storedBytes;
    };
    // UTF-16 surrogate pair: one character, four bytes in UTF-8.
    std::wstring pair = L"\xD83D\xDE00";
    // Traced: 200 ASCII characters cut to 128 bytes. 127 + 3 = 130 is over, so 127 remain. 125 + 3
    // fits exactly at 128 and the next 3 bytes are dropped. 125 + 4 = 129 cuts the pair whole,
    // leaving 125.
    const Case cases[] = {
        {"quotes and Chinese", CUserID(100001, 0), kTricky, -1},
        {"200 ASCII", CUserID(100002, 0), std::wstring(200, L'a'), 128},
        {"Chinese across the limit", CUserID(100003, 0), std::wstring(127, L'a') + L"\x4E2D", 127},
        {"Chinese exactly to the limit", CUserID(100004, 0),
         std::wstring(125, L'a') + L"\x4E2D\x4E2D", 128},
        {"surrogate pair across the limit", CUserID(100005, 0), std::wstring(125, L'a') + pair,
         125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_db.InsertAlias(c.id, CStringW(c.alias.c_str()), TRUE), 0);
        CRawDb raw = Raw();
        // Casting to blob makes length() count stored bytes instead of characters.
        std::string sql = "select length(cast(UserAlias as blob)) from tblIDAlias where UserID='" +
                          std::string(c.id.FormatA().GetString()) + "'";
        if (c.storedBytes >= 0) {
            EXPECT_EQ(raw.Int(sql), c.storedBytes);
        }
    }
    // A second insert with the same UserID fails on the key.
    EXPECT_NE(m_db.InsertAlias(CUserID(100001, 0), L"again", TRUE), 0);  // UserID is the key
    // (Its answer is that of the last peer table asked, and these peers have none.)
    m_db.LoadAliasesWithLastTime(m_peers);
    CAliasInfo info;
    ASSERT_TRUE(m_peers.Lookup(CUserID(100001, 0), info));
    EXPECT_EQ(info.m_strAlias, kTricky);
    EXPECT_EQ(info.m_bHaveP2P, 1);
    ASSERT_TRUE(m_peers.Lookup(CUserID(100003, 0), info));
    // The cut alias reads back as the 127 'a' characters, with no broken trailing byte.
    EXPECT_EQ(info.m_strAlias, CStringW(std::wstring(127, L'a').c_str()));

    // The alias update binds UTF-16 text.
    ASSERT_EQ(m_db.SetAlias(CUserID(100002, 0), L"O'Brien \x738B"), 0);
    ASSERT_EQ(m_db.SetHaveP2P(CUserID(100002, 0), FALSE), 0);
    // Reloads from tblIDAlias so both updates become visible.
    ASSERT_EQ(m_db.LoadAliases(m_peers, false), 0);
    ASSERT_TRUE(m_peers.Lookup(CUserID(100002, 0), info));
    EXPECT_EQ(info.m_strAlias, L"O'Brien \x738B");
    EXPECT_EQ(info.m_bHaveP2P, 0);
}

TEST_F(HistoryDBP2PTest, LastTimeOfPeersComesFromTheirNewestRow)
{
    ASSERT_EQ(m_db.InsertAlias(PeerA(), L"Ann", TRUE), 0);
    ASSERT_EQ(m_db.InsertAlias(PeerB(), L"Bob", TRUE), 0);     // table missing
    ASSERT_EQ(m_db.InsertAlias(PeerPair(), L"Pat", TRUE), 0);  // table empty
    ASSERT_EQ(m_db.CreateP2PTable(PeerPair()), 0);
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 10, 0, 0), L"a", 0);
    // This row has an older time but the higher IndexID.
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 4, 9, 0, 0), L"b", 0);
    m_db.LoadAliasesWithLastTime(m_peers);
    CAliasInfo info;
    ASSERT_TRUE(m_peers.Lookup(PeerA(), info));
    int y, mo, d;
    info.m_lastTime.GetDate(y, mo, d);
    // The last time comes from the row with the highest IndexID, not the latest SendTime, so the
    // day is 4.
    EXPECT_EQ(d, 4);  // the row with the highest IndexID
    for (const CUserID& id : {PeerB(), PeerPair()}) {
        ASSERT_TRUE(m_peers.Lookup(id, info));
        // A missing table and an empty table both leave the time empty, with kind 0. HaveP2P keeps
        // its stored 1.
        EXPECT_EQ(info.m_lastTime.GetKind(), 0);
        EXPECT_EQ(info.m_bHaveP2P, 1);
    }
}

TEST_F(HistoryDBP2PTest, PagingOf450RowsGives200And200And50)
{
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    ASSERT_EQ(m_db.BeginTransaction(), 0);
    for (int i = 0; i < 450; ++i) {
        // Row i is at hour i / 60 % 24 and minute i % 60, e.g. i = 449 at 07:29. Time rises with
        // i, all on the same day.
        ASSERT_EQ(m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, i / 60 % 24, i % 60, 0),
                                    CStringW(std::to_wstring(i).c_str()), 0),
                  0);
    }
    // Another day that must not count.
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 6, 0, 0, 0), L"other", 0);
    ASSERT_EQ(m_db.CommitTransaction(), 0);

    CP2PPageQuery q;
    q.m_nDay = Day(2008, 3, 5).m_nDays;
    // The query names the peer by the first part of its id only.
    q.m_nPeerID1 = static_cast<int>(PeerA().GetPart1());
    BX_List<CP2PMsgRecord> list;
    // Without m_nPageCount set, the first call counts the day's rows and records the top IndexID,
    // then returns the newest 200.
    EXPECT_EQ(m_db.LoadP2PPage(list, q), 200);
    EXPECT_EQ(q.m_nRowCount, 450);
    // 450, not 451: the other-day row is newer but outside the day, so the top is over the day's
    // rows only.
    EXPECT_EQ(q.m_nMaxIndexID, 450);
    EXPECT_EQ(list.GetHead().m_strMsgContent, L"449");  // newest first

    // A row stored after the first call stays out of the pages.
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 23, 59, 59), L"late", 0);

    q.m_nPageCount = HistoryPaging::PageCount(q.m_nRowCount);
    // PageCount(450) is 3 pages of up to 200 rows.
    ASSERT_EQ(q.m_nPageCount, 3);
    std::set<std::wstring> seen;
    // Indexed by page number. Traced: page 3 holds rows 449 to 250, page 2 rows 249 to 50, and
    // page 1 rows 49 to 0.
    const int expected[] = {0, 50, 200, 200};
    for (int page = 3; page >= 1; --page) {
        q.m_nCurPage = page;
        list.RemoveAll();
        EXPECT_EQ(m_db.LoadP2PPage(list, q), expected[page]) << page;
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            seen.insert(list.GetNext(pos).m_strMsgContent.GetString());
        }
    }
    // All 450 different rows were read once each, and "late" never appeared.
    EXPECT_EQ(seen.size(), 450u);
    EXPECT_EQ(seen.count(L"late"), 0u);
    q.m_nCurPage = 1;
    list.RemoveAll();
    m_db.LoadP2PPage(list, q);
    // Within a page the newest comes first: page 1 runs from "49" down to "0".
    EXPECT_EQ(list.GetHead().m_strMsgContent, L"49");
    EXPECT_EQ(list.GetTail().m_strMsgContent, L"0");
}

TEST_F(HistoryDBP2PTest, PagingOf300RowsOfOneSecondNeitherRepeatsNorSkips)
{
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    ASSERT_EQ(m_db.BeginTransaction(), 0);
    // All 300 rows share one second, so only IndexID can order and split them.
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 12, 0, 0),
                                    CStringW(std::to_wstring(i).c_str()), 0),
                  0);
    }
    ASSERT_EQ(m_db.CommitTransaction(), 0);
    CP2PPageQuery q;
    q.m_nDay = Day(2008, 3, 5).m_nDays;
    q.m_nPeerID1 = static_cast<int>(PeerA().GetPart1());
    BX_List<CP2PMsgRecord> list;
    m_db.LoadP2PPage(list, q);
    q.m_nPageCount = HistoryPaging::PageCount(q.m_nRowCount);
    // PageCount(300) is 2.
    ASSERT_EQ(q.m_nPageCount, 2);
    std::set<int> ids;
    for (int page = 2; page >= 1; --page) {
        q.m_nCurPage = page;
        list.RemoveAll();
        m_db.LoadP2PPage(list, q);
        // Starts above any IndexID this test makes.
        int last = 1 << 30;
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            int id = list.GetNext(pos).m_nIndexID;
            EXPECT_LT(id, last);  // newest (highest IndexID) first within the second
            last = id;
            // A repeated id would mean the page limits overlap.
            EXPECT_TRUE(ids.insert(id).second) << "repeated " << id;
        }
    }
    EXPECT_EQ(ids.size(), 300u);
}

TEST_F(HistoryDBP2PTest, PageQueryWithoutDayReadsEverything)
{
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 0, 0, 0), L"a", 0);
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2009, 3, 5, 0, 0, 0), L"b", 0);
    CP2PPageQuery q;
    q.m_nPeerID1 = static_cast<int>(PeerA().GetPart1());
    BX_List<CP2PMsgRecord> list;
    // With no day set, every row of the table is read in one call.
    EXPECT_EQ(m_db.LoadP2PPage(list, q), 2);
    // No day means no counting pass, so m_nRowCount and m_nMaxIndexID stay 0.
    EXPECT_EQ(q.m_nRowCount, 0);
    EXPECT_EQ(q.m_nMaxIndexID, 0);
    CHistoryDB closed;
    // A closed store answers -1.
    EXPECT_EQ(closed.LoadP2PPage(list, q), -1);
}

TEST_F(HistoryDBP2PTest, HeadersAndContentsForTheMerge)
{
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 1, 0, 0), L"one", 1);
    m_db.InsertP2PMsg(PeerA(), PeerA(), At(2008, 3, 5, 2, 0, 0), L"two", 0);
    BX_Array<CP2PMsgItem> items;
    ASSERT_EQ(m_db.LoadP2PHeaders(PeerA(), items, 1), 0);
    ASSERT_EQ(items.GetSize(), 2);
    // Headers carry type and other fields but leave the content empty.
    EXPECT_TRUE(items[0].m_strMsgContent.IsEmpty());
    EXPECT_EQ(items[0].m_nMsgType, 1);
    // A second pass fills the contents into the same items.
    ASSERT_EQ(m_db.LoadP2PContents(PeerA(), items, 1), 0);
    EXPECT_EQ(items[1].m_strMsgContent, L"two");
    // -1 when the peer has no table.
    EXPECT_EQ(m_db.LoadP2PHeaders(PeerB(), items, 1), -1);
}

TEST_F(HistoryDBP2PTest, RemovePeerNestsInAnOuterTransaction)
{
    ASSERT_EQ(m_db.InsertAlias(PeerA(), L"Ann", TRUE), 0);
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    ASSERT_EQ(m_db.BeginTransaction(), 0);
    // RemovePeer joins the open transaction instead of committing it, so the depth is still 1
    // afterwards.
    EXPECT_EQ(m_db.RemovePeer(PeerA()), 0);
    EXPECT_EQ(m_db.GetTransactionDepth(), 1);
    ASSERT_EQ(m_db.CommitTransaction(), 0);
    EXPECT_EQ(m_db.GetTransactionDepth(), 0);
    CRawDb raw = Raw();
    // After the outer commit the peer's table is gone and its HaveP2p is "0".
    EXPECT_FALSE(raw.HasTable("tbl234567"));
    EXPECT_EQ(raw.Text("select HaveP2p from tblIDAlias where UserID='234567'"), "0");
}

TEST_F(HistoryDBP2PTest, MeetingIdsMatchInBothStoredForms)
{
    // 4294967291 is 2^32 - 5, the same 32 bits as -5.
    const unsigned int uMeet = 4294967291u;  // -5 as a signed number
    ASSERT_EQ(m_db.AddMeeting(PeerA(), uMeet), 0);
    ASSERT_EQ(
        m_db.InsertMeetMsg(PeerA(), -5, PeerB(), CUserID(), L"signed", At(2008, 3, 5, 1, 0, 0)), 0);
    {
        CRawDb raw = Raw();
        // tblMeets keeps the unsigned form as text.
        EXPECT_EQ(raw.Text("select MeetID from tblMeets"), "4294967291");
        // A message stored by hand with the unsigned form, next to the one stored as -5.
        raw.InsertWithContent(
            "insert into tblMConv234567(MeetID, SenderID, RecvID, SendTime, "
            "MsgContent) values(4294967291, '345678', '0', '2008-03-05 "
            "02:00:00', ?);",
            L"unsigned");
    }
    BX_List<CConvMsgRecord> list;
    // Both stored forms are found for -5. The call answers SQLITE_DONE when the rows are
    // exhausted.
    EXPECT_EQ(m_db.LoadMeetConv(PeerA(), -5, list), SQLITE_DONE);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHead().m_strMsgContent, L"signed");
    // A RecvID of "0" reads back as an empty receiver.
    EXPECT_TRUE(list.GetHead().m_idReceiver.IsEmpty());

    BX_Array<CSearchResult> hits;
    // A substring match, so "unsigned" also hits. m_nTarget1 takes the last argument, 7, and
    // m_nTarget2 the meeting id as signed.
    EXPECT_EQ(m_db.SearchMeetConv(PeerA(), 0, L"signed", hits, 7), 2);  // "unsigned" too
    EXPECT_EQ(hits[0].m_nKind, SEARCH_HIT_MEETING);
    EXPECT_EQ(hits[0].m_nTarget1, 7);
    EXPECT_EQ(hits[0].m_nTarget2, -5);

    ASSERT_EQ(m_db.LoadMeetings(Owner(), m_meetings), 0);
    ASSERT_EQ(m_meetings.GetSize(), 1);
    // The meeting id is loaded back as -5.
    EXPECT_EQ(m_meetings[0].m_nMeetID, -5);

    // Deleting the meeting removes both its row and its messages.
    EXPECT_EQ(m_db.DeleteMeeting(PeerA(), -5), 0);
    CRawDb raw = Raw();
    EXPECT_EQ(raw.Int("select count(*) from tblMeets"), 0);
    EXPECT_EQ(raw.Int("select count(*) from tblMConv234567"), 0);
}

TEST_F(HistoryDBP2PTest, MeetingRowsAndMessages)
{
    CMeetRecord meeting;
    meeting.m_idInitiator = PeerA();
    meeting.m_nMeetID = 9;
    meeting.m_dtStart = At(2008, 3, 5, 8, 30, 0);
    // TRUE here lets the store number the row. With FALSE below, the given IndexID 50 is kept.
    ASSERT_EQ(m_db.InsertMeeting(meeting, TRUE), 0);
    meeting.m_nIndexID = 50;
    meeting.m_nMeetID = 10;
    meeting.m_arrAttendees.Add(PeerB());
    meeting.m_arrAttendees.Add(PeerPair());
    ASSERT_EQ(m_db.InsertMeeting(meeting, FALSE), 0);
    CRawDb raw = Raw();
    EXPECT_EQ(raw.Text("select Attendees from tblMeets where MeetID=9"), "");
    // Attendees are joined with commas in order.
    EXPECT_EQ(raw.Text("select Attendees from tblMeets where IndexID=50"), "345678,9000110");
    EXPECT_EQ(raw.Text("select TimeStart from tblMeets where MeetID=9"), "2008-03-05 08:30:00");
    // Inserting a meeting also creates the initiator's message table.
    EXPECT_TRUE(raw.HasTable("tblMConv234567"));

    // Without sender nothing is written; without receiver RecvID is "0".
    EXPECT_EQ(m_db.InsertMeetMsg(PeerA(), 9, CUserID(), PeerB(), L"x", At(2008, 3, 5, 9, 0, 0)), 0);
    // The call returned 0 although no row was written.
    EXPECT_EQ(raw.Int("select count(*) from tblMConv234567"), 0);
    ASSERT_EQ(
        m_db.InsertMeetMsg(PeerA(), 9, PeerB(), CUserID(), L"to all", At(2008, 3, 5, 9, 0, 0)), 0);
    ASSERT_EQ(
        m_db.InsertMeetMsg(PeerA(), 9, PeerB(), PeerPair(), L"to one", At(2008, 3, 5, 9, 0, 1)), 0);
    // The first stored message has IndexID 1; with no receiver its RecvID is "0".
    EXPECT_EQ(raw.Text("select RecvID from tblMConv234567 where IndexID=1"), "0");
    BX_List<CConvMsgRecord> list;
    m_db.LoadMeetConv(PeerA(), 9, list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.GetHead().m_idReceiver.IsEmpty());
    EXPECT_EQ(list.GetTail().m_idReceiver, PeerPair());

    ASSERT_EQ(m_db.LoadMeetings(Owner(), m_meetings), 0);
    ASSERT_EQ(m_meetings.GetSize(), 2);
    // The attendee text is split back into two ids.
    EXPECT_EQ(m_meetings[1].m_arrAttendees.GetSize(), 2);
    EXPECT_EQ(m_db.DropMeetConvTable(PeerA()), 0);
}

TEST_F(HistoryDBP2PTest, MeetingPages)
{
    ASSERT_EQ(m_db.AddMeeting(PeerA(), 3), 0);
    ASSERT_EQ(m_db.BeginTransaction(), 0);
    for (int i = 0; i < 250; ++i) {
        // Seconds alternate between 0 and 1, so many rows share a second.
        m_db.InsertMeetMsg(PeerA(), 3, PeerB(), CUserID(), CStringW(std::to_wstring(i).c_str()),
                           At(2008, 3, 5, 10, 0, i % 2));
    }
    // Belongs to meeting 4 and must not be counted for meeting 3.
    m_db.InsertMeetMsg(PeerA(), 4, PeerB(), CUserID(), L"other meeting", At(2008, 3, 5, 10, 0, 0));
    ASSERT_EQ(m_db.CommitTransaction(), 0);
    CMeetPageQuery q;
    q.m_nMeetID = 3;
    q.m_nInitiatorID1 = static_cast<int>(PeerA().GetPart1());
    BX_List<CConvMsgRecord> list;
    // The first call counts meeting 3's 250 rows and returns the newest 200.
    EXPECT_EQ(m_db.LoadMeetConvPage(list, q), 200);
    EXPECT_EQ(q.m_nRowCount, 250);
    q.m_nPageCount = 2;
    q.m_nCurPage = 1;
    // Page 1 of 2 holds the remaining 50 oldest rows.
    EXPECT_EQ(m_db.LoadMeetConvPage(list, q), 50);
}

TEST_F(HistoryDBP2PTest, TextSearchMatchesUnitsNotBytes)
{
    ASSERT_EQ(m_db.CreateP2PTable(PeerPair()), 0);
    m_db.InsertP2PMsg(Owner(), PeerPair(), At(2008, 3, 5, 1, 0, 0), kTricky, 0);
    m_db.InsertP2PMsg(PeerPair(), PeerPair(), At(2008, 3, 5, 2, 0, 0), L"Nothing", 0);
    // The bytes of "AB" appear here at an odd offset only.
    m_db.InsertP2PMsg(PeerPair(), PeerPair(), At(2008, 3, 5, 3, 0, 0), L"\x4100\x4200", 0);
    {
        CRawDb raw = Raw();
        // A NULL content row that the searches must skip.
        raw.MustExec(
            "insert into tbl9000110(SenderID, SendTime, MsgType, MsgContent) "
            "values('9000110', '2008-03-05 04:00:00', 0, NULL);");
    }
    BX_Array<CSearchResult> hits;
    // The pattern is matched literally: the quote and the semicolon are plain text.
    EXPECT_EQ(m_db.SearchP2P(PeerPair(), L"'; drop", hits), 1);
    EXPECT_EQ(m_db.SearchP2P(PeerPair(), L"\x4E2D\x6587", hits), 1);
    // Only "Nothing" with a capital N exists, so the lowercase search finds nothing.
    EXPECT_EQ(m_db.SearchP2P(PeerPair(), L"nothing", hits), 0);  // case counts
    EXPECT_EQ(m_db.SearchP2P(PeerPair(), L"AB", hits), 0);
    // Hits add up across calls: 1 + 1 + 0 + 0 = 2.
    ASSERT_EQ(hits.GetSize(), 2);
    EXPECT_EQ(hits[0].m_nKind, SEARCH_HIT_PERSON);
    // 90001 and 10 are the two numbers that print together as 9000110 in PeerPair's table name.
    EXPECT_EQ(hits[0].m_nTarget1, 90001);
    EXPECT_EQ(hits[0].m_nTarget2, 10);
    EXPECT_EQ(hits[0].m_strText, kTricky);
    EXPECT_EQ(hits[0].m_idSender, Owner());
    hits.SetSize(0);
    // An empty pattern matches each of the three rows with text, but not the NULL row.
    EXPECT_EQ(m_db.SearchP2P(PeerPair(), L"", hits), 3);  // every row with a text
    // A peer without a table gives no hits.
    EXPECT_EQ(m_db.SearchP2P(PeerB(), L"", hits), 0);     // no table
}
