// The day indexes tblP2PDate and tblGroupDate, their rebuilds and the last time of a day.
#include "historydb_test_support.h"

using namespace skdb_test;
using namespace std::string_literals;

namespace {

// Fixture for the day-index tests. The rebuild and load calls fill m_days and m_groupDays with
// heap-allocated arrays. TearDown deletes those arrays before the base fixture's own TearDown
// runs. gtest still runs TearDown after a failed ASSERT in the test body, so the arrays are freed
// in that case too.
class HistoryDBDaysTest : public OpenedHistoryDBTest {
protected:
    // Frees both maps before handing over to the base TearDown, so no array outlives the test even
    // when the test stops early.
    void TearDown() override
    {
        FreeP2PDays(m_days);
        FreeGroupDays(m_groupDays);
        OpenedHistoryDBTest::TearDown();
    }
    // Walks the map with the POSITION cursor, deletes each value array, then empties the map.
    // Tests also call it on local maps such as `loaded`, which the fixture does not free. Deleting
    // a null value is a no-op.
    static void FreeP2PDays(CP2PDayMap& map)
    {
        POSITION pos = map.GetStartPosition();
        while (pos) {
            UINT k = 0;
            CUserIDArray* p = nullptr;
            map.GetNextAssoc(pos, k, p);
            delete p;
        }
        // Empties the map after the deletes so no key is left pointing at freed memory, and a map
        // that is filled again starts empty.
        map.RemoveAll();
    }
    // Same walk as FreeP2PDays, but the keys are BX_DateEx days and the values are heap arrays of
    // group numbers.
    static void FreeGroupDays(CGroupDayMap& map)
    {
        POSITION pos = map.GetStartPosition();
        while (pos) {
            BX_DateEx k;
            BX_Array<int>* p = nullptr;
            map.GetNextAssoc(pos, k, p);
            delete p;
        }
        map.RemoveAll();
    }
    // The day columns hold the integer day number m_nDays, as the P2PDate check below shows. This
    // turns it into the text used for SQL literals and for comparing column text.
    std::string DayText(const BX_DateEx& day) { return std::to_string(day.m_nDays); }

    // Day number (as UINT) mapped to a heap CUserIDArray of the peers with history that day; the
    // fixture owns the arrays.
    CP2PDayMap m_days;
    CGroupDayMap m_groupDays;
};

}  // namespace

// Table-driven check of how ParseDepNodeIDs splits a comma list into ints.
TEST(HistoryDBLists, DepartmentNodeLists)
{
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // Each item before a comma counts, and an empty one becomes 0: "1,,3" gives {1,0,3} and ","
    // gives {0}. The text after the last comma counts only if it is not empty, so "1,2," gives
    // {1,2}. "x7" becomes 0, and "-4" keeps its sign.
    const Case cases[] = {
        {"", {}},         {"5", {5}}, {"1,,3", {1, 0, 3}},
        {"1,2,", {1, 2}}, {",", {0}}, {"-4,x7,8", {-4, 0, 8}},
    };
    for (const Case& c : cases) {
        BX_Array<int> out;
        ParseDepNodeIDs(c.text, out);
        // Copies into a vector so EXPECT_EQ can compare and print the whole list; streaming c.text
        // names the failing case.
        std::vector<int> got(out.GetData(), out.GetData() + out.GetSize());
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(HistoryDBLists, OverlongIdListsKeepWhatFits)
{
    CUserIDArray ids;
    // 100000 .. 100009 as single items, then a range that alone exceeds the limit.
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += std::to_string(100000 + i) + ",";
    }
    // The range covers 9000199 - 9000110 + 1 = 90 ids, more than the limit of 20 on its own. After
    // the ten single ids it is skipped whole rather than cut to fit, so exactly ten ids remain.
    text += "9000110-9000199";
    EXPECT_TRUE(ParseIDListUpTo(0, CStringA(text.c_str()), ids, 20));
    EXPECT_EQ(ids.GetSize(), 10);
    EXPECT_EQ(ids[0], CUserID(100000, 0));

    CUserIDArray none;
    // When no item parses, the result is false and the array stays empty.
    EXPECT_FALSE(ParseIDListUpTo(0, "abc,def", none, 20));
    EXPECT_EQ(none.GetSize(), 0);
    CUserIDArray fits;
    EXPECT_TRUE(ParseIDListUpTo(0, "234567,123456", fits, 20));
    EXPECT_EQ(fits.GetSize(), 2);
}

// InsertP2PDate writes one row per day, joining the ids with commas and adding no trailing comma.
// UpdateP2PDate rewrites or removes the day's rows.
TEST_F(HistoryDBDaysTest, SingleRowsHaveNoTrailingComma)
{
    CUserIDArray ids;
    // An empty id list returns 0 and writes no row, so a return of 0 alone does not mean a row
    // exists.
    EXPECT_EQ(m_db.InsertP2PDate(Day(2008, 3, 5), ids), 0);  // nothing written
    ids.Add(PeerA());
    ids.Add(PeerPair());
    ASSERT_EQ(m_db.InsertP2PDate(Day(2008, 3, 5), ids), 0);
    {
        CRawDb raw = Raw();
        EXPECT_EQ(raw.Int("select count(*) from tblP2PDate"), 1);
        EXPECT_EQ(raw.Text("select ListUserIDs from tblP2PDate"), "234567,9000110");
        EXPECT_EQ(raw.Text("select P2PDate from tblP2PDate"), DayText(Day(2008, 3, 5)));
        // A second row of the same day, as an older rebuild left them.
        raw.MustExec("insert into tblP2PDate(P2PDate, ListUserIDs) values(" +
                     DayText(Day(2008, 3, 5)) + ", '345678,');");
    }
    ids.RemoveAll();
    ids.Add(PeerB());
    // The update rewrites every row of that day, including the extra raw row, so both come out as
    // "345678".
    ASSERT_EQ(m_db.UpdateP2PDate(Day(2008, 3, 5), ids), 0);
    {
        CRawDb raw = Raw();
        EXPECT_EQ(raw.Column("select ListUserIDs from tblP2PDate"),
                  (std::vector<std::string>{"345678", "345678"}));
    }
    ids.RemoveAll();
    // Updating with an empty list deletes the day's rows instead of writing an empty list.
    ASSERT_EQ(m_db.UpdateP2PDate(Day(2008, 3, 5), ids), 0);
    EXPECT_EQ(Raw().Int("select count(*) from tblP2PDate"), 0);

    BX_Array<int> groups;
    // Group dates follow the same rules: an empty insert writes nothing and returns 0.
    EXPECT_EQ(m_db.InsertGroupDate(Day(2008, 3, 5), groups), 0);
    groups.Add(5);
    groups.Add(-7);
    // Negative group numbers keep their sign in the text: {5,-7} is stored as "5,-7".
    ASSERT_EQ(m_db.InsertGroupDate(Day(2008, 3, 5), groups), 0);
    EXPECT_EQ(Raw().Text("select ListGroupIDs from tblGroupDate"), "5,-7");
    groups.SetSize(1);
    ASSERT_EQ(m_db.UpdateGroupDate(Day(2008, 3, 5), groups), 0);
    EXPECT_EQ(Raw().Text("select ListGroupIDs from tblGroupDate"), "5");
    groups.SetSize(0);
    // An empty group list removes the day's row, just as UpdateP2PDate does.
    ASSERT_EQ(m_db.UpdateGroupDate(Day(2008, 3, 5), groups), 0);
    EXPECT_EQ(Raw().Int("select count(*) from tblGroupDate"), 0);
}

TEST_F(HistoryDBDaysTest, ClearsDeleteEveryRow)
{
    {
        CRawDb raw = Raw();
        // Rows with IndexID 0 and day 0 or 1 are edge keys. The clears must remove them along with
        // ordinary rows.
        raw.MustExec("insert into tblP2PDate(IndexID, P2PDate, ListUserIDs) values(0, 0, '1');");
        raw.MustExec("insert into tblP2PDate(P2PDate, ListUserIDs) values(733000, '234567');");
        raw.MustExec(
            "insert into tblGroupDate(IndexID, GroupDate, ListGroupIDs) values(0, 1, '1');");
        raw.MustExec("insert into tblGroupDate(GroupDate, ListGroupIDs) values(733000, '1');");
    }
    EXPECT_EQ(m_db.ClearP2PDates(), 0);
    EXPECT_EQ(m_db.ClearGroupDates(), 0);
    CRawDb raw = Raw();
    EXPECT_EQ(raw.Int("select count(*) from tblP2PDate"), 0);
    EXPECT_EQ(raw.Int("select count(*) from tblGroupDate"), 0);
}

// The rebuild scans each aliased peer's table, keeps only well-formed dates and replaces both the
// map and the stored index.
TEST_F(HistoryDBDaysTest, PersonRebuildReplacesTheIndexAndSkipsBadDates)
{
    ASSERT_EQ(m_db.InsertAlias(PeerA(), L"Ann", TRUE), 0);
    ASSERT_EQ(m_db.InsertAlias(PeerB(), L"Bob", TRUE), 0);
    // Pat is added with FALSE and later gets a message on 3/7. No 3/7 day shows up below, so peers
    // added with FALSE are left out of the rebuild.
    ASSERT_EQ(m_db.InsertAlias(PeerPair(), L"Pat", FALSE), 0);          // no history: not indexed
    // An alias with no message table adds no day and does not make the rebuild fail.
    ASSERT_EQ(m_db.InsertAlias(CUserID(456789, 0), L"Gone", TRUE), 0);  // no table
    for (const CUserID& peer : {PeerA(), PeerB(), PeerPair()}) {
        ASSERT_EQ(m_db.CreateP2PTable(peer), 0);
    }
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 1, 0, 0), L"a", 0);
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 2, 0, 0), L"a", 0);
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 6, 1, 0, 0), L"a", 0);
    m_db.InsertP2PMsg(Owner(), PeerB(), At(2008, 3, 5, 3, 0, 0), L"b", 0);
    m_db.InsertP2PMsg(Owner(), PeerPair(), At(2008, 3, 7, 3, 0, 0), L"p", 0);
    {
        CRawDb raw = Raw();
        // Rows with an impossible date and non-date text in PeerB's table add no day to the index.
        raw.MustExec(
            "insert into tbl345678(SenderID, SendTime, MsgType) values('345678', "
            "'2008-02-30 10:00:00', 0);");
        raw.MustExec(
            "insert into tbl345678(SenderID, SendTime, MsgType) values('345678', "
            "'yesterday', 0);");
        // A stale index row that the rebuild must not leave beside its own.
        raw.MustExec("insert into tblP2PDate(P2PDate, ListUserIDs) values(" +
                     DayText(Day(2008, 3, 5)) + ", '999999');");
    }
    // The final count of 2 shows this earlier key is gone after the rebuild.
    m_days[12345] = new CUserIDArray;  // an earlier content of the map is replaced
    // Fills m_peers, the list the rebuild walks.
    m_db.LoadAliasesWithLastTime(m_peers);
    ASSERT_EQ(m_db.RebuildP2PDates(m_days, m_peers), 0);

    // Two days result: 3/5 with Ann and Bob, and 3/6 with Ann only.
    EXPECT_EQ(m_days.GetCount(), 2);
    CUserIDArray* p5 = nullptr;
    ASSERT_TRUE(m_days.Lookup(static_cast<UINT>(Day(2008, 3, 5).m_nDays), p5));
    EXPECT_EQ(p5->GetSize(), 2);
    CRawDb raw = Raw();
    // The stale '999999' row for 3/5 is gone, leaving one row per day.
    EXPECT_EQ(raw.Int("select count(*) from tblP2PDate"), 2);
    // Rebuilt rows end with a trailing comma, unlike rows written by InsertP2PDate.
    EXPECT_EQ(
        raw.Text("select ListUserIDs from tblP2PDate where P2PDate=" + DayText(Day(2008, 3, 6))),
        "234567,");

    // Loading the rows back gives the same lists as rows without the trailing ",".
    CP2PDayMap loaded;
    ASSERT_EQ(m_db.LoadP2PDates(Owner(), loaded), 0);
    EXPECT_EQ(loaded.GetCount(), 2);
    CUserIDArray* q5 = nullptr;
    ASSERT_TRUE(loaded.Lookup(static_cast<UINT>(Day(2008, 3, 5).m_nDays), q5));
    EXPECT_TRUE(q5->Contains(PeerA()));
    EXPECT_TRUE(q5->Contains(PeerB()));
    // `loaded` is local, so it is freed here.
    FreeP2PDays(loaded);
}

TEST_F(HistoryDBDaysTest, LoadingKeepsTheLaterRowAndTheFirstIdsOfAnOverlongList)
{
    // 6100 ids, more than the load keeps: the check below expects exactly kListLimit of them,
    // starting at 100000.
    std::string big;
    for (int i = 0; i < 6100; ++i) {
        big += std::to_string(100000 + i) + ",";
    }
    {
        CRawDb raw = Raw();
        std::string day = DayText(Day(2008, 3, 5));
        // There are two rows for 3/5. Only the later one ("345678,9000110") survives the load,
        // with 2 ids. The lists are not merged.
        raw.MustExec("insert into tblP2PDate(P2PDate, ListUserIDs) values(" + day + ", '234567');");
        raw.MustExec("insert into tblP2PDate(P2PDate, ListUserIDs) values(" + day +
                     ", '345678,9000110');");
        raw.MustExec("insert into tblP2PDate(P2PDate, ListUserIDs) values(" +
                     DayText(Day(2008, 3, 6)) + ", '" + big + "');");
        // A row that yields no ids gives its day no entry, so only 3/5 and 3/6 are counted.
        raw.MustExec("insert into tblP2PDate(P2PDate, ListUserIDs) values(" +
                     DayText(Day(2008, 3, 7)) + ", 'nonsense');");
    }
    ASSERT_EQ(m_db.LoadP2PDates(Owner(), m_days), 0);
    EXPECT_EQ(m_days.GetCount(), 2);
    CUserIDArray* p = nullptr;
    ASSERT_TRUE(m_days.Lookup(static_cast<UINT>(Day(2008, 3, 5).m_nDays), p));
    EXPECT_EQ(p->GetSize(), 2);
    EXPECT_TRUE(p->Contains(PeerPair()));
    ASSERT_TRUE(m_days.Lookup(static_cast<UINT>(Day(2008, 3, 6).m_nDays), p));
    // The overlong list is cut to kListLimit, and it keeps the first ids.
    EXPECT_EQ(p->GetSize(), CHistoryDB::kListLimit);
    EXPECT_EQ((*p)[0], CUserID(100000, 0));
}

TEST_F(HistoryDBDaysTest, GroupRebuildAndLoad)
{
    // Three groups go into m_groups. Only 5 and 7 get message tables, so group 9 shows that a
    // group without a table adds nothing.
    CGroupInfo* g5 = new CGroupInfo;
    g5->m_nGrpID = 5;
    m_groups[5] = g5;
    CGroupInfo* g7 = new CGroupInfo;
    g7->m_nGrpID = 7;
    m_groups[7] = g7;
    CGroupInfo* g9 = new CGroupInfo;  // no table
    g9->m_nGrpID = 9;
    m_groups[9] = g9;
    ASSERT_EQ(m_db.AddGroup(5, L"five"), 0);
    ASSERT_EQ(m_db.AddGroup(7, L"seven"), 0);
    m_db.InsertGroupMsgAt(5, PeerA(), CUserID(), L"x", At(2008, 3, 5, 1, 0, 0));
    m_db.InsertGroupMsgAt(7, PeerA(), CUserID(), L"x", At(2008, 3, 5, 2, 0, 0));
    m_db.InsertGroupMsgAt(7, PeerA(), CUserID(), L"x", At(2008, 3, 6, 2, 0, 0));
    {
        CRawDb raw = Raw();
        // A stale row for 3/5 that the rebuild must replace.
        raw.MustExec("insert into tblGroupDate(GroupDate, ListGroupIDs) values(" +
                     DayText(Day(2008, 3, 5)) + ", '99');");
    }
    // With TRUE the messages are scanned: 3/5 gets groups 5 and 7, and 3/6 gets group 7.
    EXPECT_TRUE(m_db.RebuildGroupDates(m_groups, m_groupDays, TRUE));
    EXPECT_EQ(m_groupDays.GetCount(), 2);
    {
        CRawDb raw = Raw();
        EXPECT_EQ(raw.Int("select count(*) from tblGroupDate"), 2);
        // Rebuilt group lists also end with a trailing comma.
        EXPECT_EQ(raw.Text("select ListGroupIDs from tblGroupDate where GroupDate=" +
                           DayText(Day(2008, 3, 6))),
                  "7,");
        // These rows are written after the rebuild. '3,,4' should load as {3,0,4}, while the empty
        // and NULL lists for 3/9 give no day.
        raw.MustExec("insert into tblGroupDate(GroupDate, ListGroupIDs) values(" +
                     DayText(Day(2008, 3, 8)) + ", '3,,4');");
        raw.MustExec("insert into tblGroupDate(GroupDate, ListGroupIDs) values(" +
                     DayText(Day(2008, 3, 9)) + ", '');");
        raw.MustExec("insert into tblGroupDate(GroupDate, ListGroupIDs) values(" +
                     DayText(Day(2008, 3, 9)) + ", NULL);");
    }
    CGroupDayMap loaded;
    // With FALSE the stored rows are read back rather than rebuilt: 3/8 has no messages yet
    // appears, and the count is 3 (3/5, 3/6, 3/8).
    EXPECT_TRUE(m_db.RebuildGroupDates(m_groups, loaded, FALSE));
    EXPECT_EQ(loaded.GetCount(), 3);
    BX_Array<int>* p = nullptr;
    ASSERT_TRUE(loaded.Lookup(Day(2008, 3, 5), p));
    std::vector<int> five(p->GetData(), p->GetData() + p->GetSize());
    EXPECT_EQ(five.size(), 2u);
    ASSERT_TRUE(loaded.Lookup(Day(2008, 3, 8), p));
    std::vector<int> eight(p->GetData(), p->GetData() + p->GetSize());
    EXPECT_EQ(eight, (std::vector<int>{3, 0, 4}));
    FreeGroupDays(loaded);
}

TEST_F(HistoryDBDaysTest, LastTimeOfADayIsItsLatestMessage)
{
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    BX_DateTimeEx out;
    // On an empty table the result is the day itself at time 0.
    m_db.GetLastP2PTimeOfDay(out, Day(2008, 3, 5), PeerA());
    EXPECT_EQ(out.m_nDays, Day(2008, 3, 5).m_nDays);
    EXPECT_EQ(out.m_Time.m_nTime, 0);
    // Stored out of order: the last row is not the latest message.
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 18, 30, 5), L"late", 0);
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 5, 9, 0, 0), L"early", 0);
    // This message is later than both others but falls on the next day, so it does not count for
    // 3/5.
    m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 6, 23, 0, 0), L"next day", 0);
    m_db.GetLastP2PTimeOfDay(out, Day(2008, 3, 5), PeerA());
    EXPECT_EQ(out.m_nDays, Day(2008, 3, 5).m_nDays);
    // The time is counted in ten-thousandths of a second: 18:30:05 is 66605 s, times 10000 gives
    // 666050000.
    EXPECT_EQ(out.m_Time.m_nTime, (18 * 3600 + 30 * 60 + 5) * 10000);
    // With no table for PeerB, the 18:30:05 left in `out` is overwritten with time 0.
    m_db.GetLastP2PTimeOfDay(out, Day(2008, 3, 5), PeerB());  // no table
    EXPECT_EQ(out.m_Time.m_nTime, 0);

    ASSERT_EQ(m_db.AddGroup(5, L"five"), 0);
    m_db.InsertGroupMsgAt(5, PeerA(), CUserID(), L"x", At(2008, 3, 5, 20, 0, 0));
    // Inserted after the 20:00 message, so the result again follows the latest time, not the last
    // row: 20 * 3600 * 10000 = 720000000.
    m_db.InsertGroupMsgAt(5, PeerA(), CUserID(), L"x", At(2008, 3, 5, 7, 0, 0));
    m_db.GetLastGroupTimeOfDay(out, Day(2008, 3, 5), 5);
    EXPECT_EQ(out.m_Time.m_nTime, 20 * 3600 * 10000);
}
