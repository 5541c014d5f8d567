// The data manager's deletes: what each one removes from the file and the caches, that it stays
// removed when the history is opened again, and that a delete the database refuses changes
// neither the file nor the caches and answers false.
#include <functional>

#include "datamanager_test_support.h"

using namespace skdm_test;

namespace {

// Each case first throws away the store and rebuilds a fresh standard history, so the fixture's
// m_data is replaced many times within one test. ReopenedCaches summarises the caches of a store
// that has just read the file, which is the reference a delete's in-memory caches are compared
// with.
class DeletesTest : public StandardHistoryTest {
protected:
    // The caches of the history opened anew.
    std::string ReopenedCaches()
    {
        // The old store is released before the new one is opened on the same folder, so the two
        // never hold the file together and the new caches can come only from what the file holds.
        m_data.reset();
        m_data = OpenData();
        return CacheSummary(*m_data);
    }
};

// A row of the table-driven test. run performs one or more deletes and answers whether all of them
// succeeded. check asserts the expected state through both the store and a raw connection. The
// test body calls check twice: once right after the delete and once after the store has been
// reopened.
struct DeleteCase {
    const char* name;
    std::function<bool(CScrollkeepData&)> run;
    std::function<void(CScrollkeepData&, CRawDb&)> check;
};

// The day number of the date as decimal text, spliced into SQL, e.g. "select ... where P2PDate=" +
// Day1(); Day2 and Day3 do the same for the next two days.
std::string Day1()
{
    return std::to_string(Day(2008, 3, 1).m_nDays);
}
std::string Day2()
{
    return std::to_string(Day(2008, 3, 2).m_nDays);
}
std::string Day3()
{
    return std::to_string(Day(2008, 3, 3).m_nDays);
}

// A function-local static, built once on first use; the lambdas capture nothing, so the same
// vector serves every run. Each case relies on the test body having written a fresh standard
// history just before it.
const std::vector<DeleteCase>& DeleteCases()
{
    static const std::vector<DeleteCase> cases = {
        {"person history", [](CScrollkeepData& d) { return d.DeleteP2PHistory(PeerA()); },
         [](CScrollkeepData& d, CRawDb& raw) {
             EXPECT_FALSE(HasFlag(d, PeerA()));
             EXPECT_EQ(d.GetAlias(PeerA()), L"Alice");  // the alias entry stays
             // Day 1 loses only the deleted peer; the other peer of that day stays listed, and day
             // 2 is untouched.
             EXPECT_EQ(PeersOfDay(d, 2008, 3, 1), std::vector<std::string>{"345678"});
             EXPECT_EQ(PeersOfDay(d, 2008, 3, 2), std::vector<std::string>{"9000110"});
             EXPECT_FALSE(raw.HasTable("tbl234567"));
             EXPECT_EQ(raw.Text("select HaveP2p from tblIDAlias where UserID='234567'"), "0");
             EXPECT_EQ(raw.Text("select ListUserIDs from tblP2PDate where P2PDate=" + Day1()),
                       "345678");
         }},
        {"last day of a person",
         [](CScrollkeepData& d) {
             // The && runs the second delete only if the first succeeded. After both, the peer has
             // no day left, so the second call is the one that must drop tbl345678, clear HaveP2p
             // and remove the now-empty day 3 row.
             return d.DeleteP2PDay(Day(2008, 3, 3), PeerB()) &&
                    d.DeleteP2PDay(Day(2008, 3, 1), PeerB());
         },
         [](CScrollkeepData& d, CRawDb& raw) {
             EXPECT_FALSE(HasFlag(d, PeerB()));
             EXPECT_EQ(d.GetAlias(PeerB()), L"Bob");
             EXPECT_EQ(PeersOfDay(d, 2008, 3, 1), std::vector<std::string>{"234567"});
             EXPECT_TRUE(PeersOfDay(d, 2008, 3, 3).empty());
             EXPECT_FALSE(raw.HasTable("tbl345678"));
             EXPECT_EQ(raw.Text("select HaveP2p from tblIDAlias where UserID='345678'"), "0");
             EXPECT_EQ(raw.Int("select count(*) from tblP2PDate where P2PDate=" + Day3()), 0);
         }},
        {"one day of a person with more days",
         [](CScrollkeepData& d) { return d.DeleteP2PDay(Day(2008, 3, 1), PeerA()); },
         [](CScrollkeepData& d, CRawDb& raw) {
             // With days still left the flag stays set, and the table keeps its rows for the other
             // days (2 here).
             EXPECT_TRUE(HasFlag(d, PeerA()));
             EXPECT_EQ(PeersOfDay(d, 2008, 3, 1), std::vector<std::string>{"345678"});
             EXPECT_EQ(raw.Int("select count(*) from tbl234567"), 2);
         }},
        {"all persons", [](CScrollkeepData& d) { return d.DeleteAllP2PHistory(); },
         [](CScrollkeepData& d, CRawDb& raw) {
             // All peer tables, day rows and flags go, while the five alias rows themselves stay.
             EXPECT_EQ(d.m_mapP2PDays.GetCount(), 0);
             EXPECT_FALSE(HasFlag(d, PeerA()));
             EXPECT_FALSE(HasFlag(d, PeerPair()));
             EXPECT_EQ(d.GetAlias(PeerPair()), L"");
             EXPECT_FALSE(raw.HasTable("tbl234567"));
             EXPECT_FALSE(raw.HasTable("tbl345678"));
             EXPECT_FALSE(raw.HasTable("tbl9000110"));
             EXPECT_EQ(raw.Int("select count(*) from tblIDAlias where HaveP2p='1'"), 0);
             EXPECT_EQ(raw.Int("select count(*) from tblIDAlias"), 5);
             EXPECT_EQ(raw.Int("select count(*) from tblP2PDate"), 0);
         }},
        {"meetings of a day",
         [](CScrollkeepData& d) { return d.DeleteMeetingsOfDay(Day(2008, 3, 1)); },
         [](CScrollkeepData& d, CRawDb& raw) {
             // Meetings 7 and 8 fall on day 1, so only meeting 9 remains, along with its single
             // message row in tblMConv234567.
             ASSERT_EQ(d.m_arrMeetings.GetSize(), 1);
             EXPECT_EQ(d.m_arrMeetings[0].m_nMeetID, 9);
             EXPECT_FALSE(d.HasMeetingOnDate(Day(2008, 3, 1)));
             EXPECT_EQ(raw.Int("select count(*) from tblMeets"), 1);
             EXPECT_EQ(raw.Int("select count(*) from tblMConv234567 where MeetID=7"), 0);
             EXPECT_EQ(raw.Int("select count(*) from tblMConv234567 where MeetID=9"), 1);
             EXPECT_EQ(raw.Int("select count(*) from tblMConv345678"), 0);
         }},
        {"one meeting", [](CScrollkeepData& d) { return d.DeleteMeeting(1); },
         [](CScrollkeepData& d, CRawDb& raw) {
             // DeleteMeeting takes a position in m_arrMeetings, not a MeetID: position 1 holds
             // meeting 8, so 7 and 9 remain in order and the surviving rows keep their positions.
             ASSERT_EQ(d.m_arrMeetings.GetSize(), 2);
             EXPECT_EQ(d.m_arrMeetings[0].m_nMeetID, 7);
             EXPECT_EQ(d.m_arrMeetings[1].m_nMeetID, 9);
             EXPECT_EQ(raw.Int("select count(*) from tblMeets where MeetID=8"), 0);
             EXPECT_EQ(raw.Int("select count(*) from tblMConv345678"), 0);
             EXPECT_EQ(raw.Int("select count(*) from tblMConv234567"), 3);
         }},
        {"all meetings", [](CScrollkeepData& d) { return d.DeleteAllMeetings(); },
         [](CScrollkeepData& d, CRawDb& raw) {
             EXPECT_EQ(d.m_arrMeetings.GetSize(), 0);
             EXPECT_EQ(raw.Int("select count(*) from tblMeets"), 0);
             EXPECT_FALSE(raw.HasTable("tblMConv234567"));
             EXPECT_FALSE(raw.HasTable("tblMConv345678"));
         }},
        {"last day of a group",
         [](CScrollkeepData& d) { return d.DeleteGroupDay(kGroupOps, Day(2008, 3, 2)); },
         [](CScrollkeepData& d, CRawDb& raw) {
             // Removing the group's only day removes the group itself: the cache entry, its
             // tblGroups row and its conversation table. The day's list text then keeps just 1001.
             EXPECT_EQ(d.FindGroup(kGroupOps), nullptr);
             EXPECT_EQ(GroupsOfDay(d, 2008, 3, 2), std::vector<int>{kGroupRnD});
             EXPECT_FALSE(raw.HasTable("tblGrpConv1002"));
             EXPECT_EQ(raw.Int("select count(*) from tblGroups where GrpID=1002"), 0);
             EXPECT_EQ(raw.Text("select ListGroupIDs from tblGroupDate where GroupDate=" + Day2()),
                       "1001");
         }},
        {"one day of a group with more days",
         [](CScrollkeepData& d) { return d.DeleteGroupDay(kGroupRnD, Day(2008, 3, 1)); },
         [](CScrollkeepData& d, CRawDb& raw) {
             // The group still has another day, so it survives; only day 1 leaves the index, and
             // its conversation table keeps one row.
             EXPECT_NE(d.FindGroup(kGroupRnD), nullptr);
             EXPECT_TRUE(GroupsOfDay(d, 2008, 3, 1).empty());
             EXPECT_EQ(raw.Int("select count(*) from tblGrpConv1001"), 1);
             EXPECT_EQ(raw.Int("select count(*) from tblGroupDate where GroupDate=" + Day1()), 0);
         }},
        {"group",
         [](CScrollkeepData& d) {
             // The run counts only if DeleteGroup also reports that some day was left with no
             // group. Day 1 lists RnD alone, so deleting RnD must empty it.
             bool bDayEmptied = false;
             return d.DeleteGroup(kGroupRnD, bDayEmptied) && bDayEmptied;
         },
         [](CScrollkeepData& d, CRawDb& raw) {
             EXPECT_EQ(d.FindGroup(kGroupRnD), nullptr);
             EXPECT_TRUE(GroupsOfDay(d, 2008, 3, 1).empty());
             EXPECT_EQ(GroupsOfDay(d, 2008, 3, 2), std::vector<int>{kGroupOps});
             EXPECT_FALSE(raw.HasTable("tblGrpConv1001"));
             EXPECT_EQ(raw.Int("select count(*) from tblGroups"), 1);
         }},
        {"all groups", [](CScrollkeepData& d) { return d.DeleteAllGroups(); },
         [](CScrollkeepData& d, CRawDb& raw) {
             EXPECT_EQ(d.m_mapGroups.GetCount(), 0);
             EXPECT_EQ(d.m_mapGroupDays.GetCount(), 0);
             EXPECT_EQ(raw.Int("select count(*) from tblGroups"), 0);
             EXPECT_EQ(raw.Int("select count(*) from tblGroupDate"), 0);
             EXPECT_FALSE(raw.HasTable("tblGrpConv1001"));
             EXPECT_FALSE(raw.HasTable("tblGrpConv1002"));
         }},
        {"SMS of a day and all SMS",
         [](CScrollkeepData& d) {
             // DeleteSmsDay answers an SQLite result code rather than a bool, hence the comparison
             // with SQLITE_OK.
             return d.DeleteSmsDay(Day(2008, 3, 1)) == SQLITE_OK && d.DeleteAllSms();
         },
         [](CScrollkeepData&, CRawDb& raw) {
             EXPECT_EQ(raw.Int("select count(*) from tblSMSInfo"), 0);
         }},
    };
    return cases;
}

}  // namespace

// A fresh folder and standard history for each case keep one case's deletes from leaking into the
// next.
TEST_F(DeletesTest, EachDeleteRemovesItsRowsAndPersistsAcrossReopen)
{
    for (const DeleteCase& c : DeleteCases()) {
        SCOPED_TRACE(c.name);
        m_data.reset();
        DeleteTree(m_folder);
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
        WriteStandardHistory(*NewHistory());
        m_data = OpenData();

        ASSERT_TRUE(c.run(*m_data));
        // Depth 0 means the delete closed every transaction level it opened, whichever path it
        // took.
        EXPECT_EQ(m_data->m_db.GetTransactionDepth(), 0);
        {
            // The raw connection lives only in this block, so it is gone before ReopenedCaches
            // opens the store again.
            CRawDb raw = Raw();
            c.check(*m_data, raw);
        }
        const std::string caches = CacheSummary(*m_data);
        // Equal summaries show the caches the delete left behind match what a new reader of the
        // file builds.
        EXPECT_EQ(ReopenedCaches(), caches);
        // The same checks, now against the reopened store, prove the removal was written to the
        // file rather than made only in memory.
        CRawDb raw = Raw();
        c.check(*m_data, raw);
    }
}

TEST_F(DeletesTest, PersonDayOutsideTheIndexIsDeletedButAnswersFalse)
{
    // A message of A on a day that the index does not list (the client wrote it behind the
    // viewer's back): the message goes, the answer is false (no index entry to update).
    {
        CRawDb raw = Raw();
        raw.InsertWithContent(
            "Insert into tbl234567 (SenderID, SendTime, MsgType, MsgContent) "
            "values('234567', '2008-03-05 10:00:00', 0, ?);",
            L"unindexed");
    }
    // The message row of the unlisted day is deleted all the same. The table then holds 5 rows,
    // and the flag stays because the peer still has indexed days.
    EXPECT_FALSE(m_data->DeleteP2PDay(Day(2008, 3, 5), PeerA()));
    EXPECT_TRUE(HasFlag(*m_data, PeerA()));
    {
        CRawDb raw = Raw();
        EXPECT_EQ(raw.Int("select count(*) from tbl234567"), 5);
    }
    // A table that does not exist: the delete fails; nothing changes.
    const std::string before = CacheSummary(*m_data);
    // PeerNoHistory has no message table, so the statement itself fails and the caches must be
    // left exactly as they were.
    EXPECT_FALSE(m_data->DeleteP2PDay(Day(2008, 3, 1), PeerNoHistory()));
    EXPECT_EQ(CacheSummary(*m_data), before);
}

TEST_F(DeletesTest, MeetingIndexOutsideTheArrayIsRefused)
{
    const std::string before = CacheSummary(*m_data);
    // The standard history has three meetings, so valid positions are 0 to 2; both -1 and 3 are
    // refused before anything is touched.
    EXPECT_FALSE(m_data->DeleteMeeting(-1));
    EXPECT_FALSE(m_data->DeleteMeeting(3));
    EXPECT_FALSE(m_data->DeleteMeetingsOfDay(Day(2008, 3, 3)));  // no meeting that day
    EXPECT_EQ(CacheSummary(*m_data), before);
}

// Every delete, refused by the database at some statement (a trigger standing in for whatever the
// file may refuse): false, and neither the file nor the caches change.
TEST_F(DeletesTest, RefusedDeleteChangesNothing)
{
    // trigger is SQL run through a raw connection before the delete. raise(abort) makes the
    // matching statement fail, which picks the step at which the delete is refused.
    struct RefusedCase {
        const char* name;
        const char* trigger;
        std::function<bool(CScrollkeepData&)> run;
    };
    const RefusedCase cases[] = {
        // The index and the drop have been done when the flag update is refused.
        {"person history, flag refused",
         "create trigger t before update on tblIDAlias begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) { return d.DeleteP2PHistory(PeerA()); }},
        // Every RemovePeer has run (each its own inner level) when the index delete is refused.
        {"all persons, index refused",
         "create trigger t before delete on tblP2PDate begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) { return d.DeleteAllP2PHistory(); }},
        {"person day, index refused",
         "create trigger t before update on tblP2PDate begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) { return d.DeleteP2PDay(Day(2008, 3, 2), PeerA()); }},
        {"last person day, table emptied, flag refused",
         "create trigger t before update on tblIDAlias begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) { return d.DeleteP2PDay(Day(2008, 3, 2), PeerPair()); }},
        // DeleteMeeting does not look at its own statements: the meeting row stays, its messages
        // would be gone.
        {"one meeting, row refused",
         "create trigger t before delete on tblMeets begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) { return d.DeleteMeeting(0); }},
        {"meetings of a day, row refused",
         "create trigger t before delete on tblMeets when old.MeetID=8 begin select raise(abort, "
         "'no'); end;",
         [](CScrollkeepData& d) { return d.DeleteMeetingsOfDay(Day(2008, 3, 1)); }},
        {"all meetings, rows refused",
         "create trigger t before delete on tblMeets begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) { return d.DeleteAllMeetings(); }},
        {"group, index refused",
         "create trigger t before update on tblGroupDate begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) {
             bool b = false;
             return d.DeleteGroup(kGroupRnD, b);
         }},
        {"group, row refused",
         "create trigger t before delete on tblGroups begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) {
             bool b = false;
             return d.DeleteGroup(kGroupOps, b);
         }},
        {"last group day, row refused",
         "create trigger t before delete on tblGroups begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) { return d.DeleteGroupDay(kGroupOps, Day(2008, 3, 2)); }},
        {"all groups, index refused",
         "create trigger t before delete on tblGroupDate begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) { return d.DeleteAllGroups(); }},
        {"all SMS",
         "create trigger t before delete on tblSMSInfo begin select raise(abort, 'no'); end;",
         [](CScrollkeepData& d) { return d.DeleteAllSms(); }},
    };
    // Each case rebuilds the folder, so one case's trigger never stays installed for the next.
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_data.reset();
        DeleteTree(m_folder);
        ::CreateDirectoryW(m_folder.c_str(), nullptr);
        WriteStandardHistory(*NewHistory());
        m_data = OpenData();
        {
            CRawDb raw = Raw();
            // The trigger is created before either summary is taken, so it appears on both sides
            // of the file comparison.
            raw.MustExec(c.trigger);
        }
        const std::string caches = CacheSummary(*m_data);
        std::string file;
        {
            CRawDb raw = Raw();
            file = FileSummary(raw);
        }
        // Refused at any step, the delete must answer false, leave no open transaction and roll
        // back every earlier step, in the file and in the caches alike.
        EXPECT_FALSE(c.run(*m_data));
        EXPECT_EQ(m_data->m_db.GetTransactionDepth(), 0);
        EXPECT_EQ(CacheSummary(*m_data), caches);
        CRawDb raw = Raw();
        EXPECT_EQ(FileSummary(raw), file);
        // The standard history's two SMS rows survive every case, the "all SMS" one included,
        // because its trigger refuses their delete.
        EXPECT_EQ(raw.Int("select count(*) from tblSMSInfo"), 2);
    }
}

TEST_F(DeletesTest, DeleteWhileTheClientHoldsTheFileFailsCleanlyAndWorksLater)
{
    const std::string caches = CacheSummary(*m_data);
    {
        CRawDb client = Raw();
        // An exclusive transaction on a second connection blocks the store from writing until
        // commit.
        client.MustExec("begin exclusive;");
        // The store waits for the client's lock for its bounded time, then gives up.
        EXPECT_FALSE(m_data->DeleteP2PHistory(PeerB()));
        EXPECT_EQ(CacheSummary(*m_data), caches);
        client.MustExec("commit;");
    }
    // Once the lock is released, the same delete succeeds, so the refused attempt left no pending
    // state behind.
    EXPECT_TRUE(m_data->DeleteP2PHistory(PeerB()));
    EXPECT_FALSE(HasFlag(*m_data, PeerB()));
}

TEST_F(DeletesTest, ClosedStoreRefusesEveryDelete)
{
    m_data->m_db.Close();
    const std::string caches = CacheSummary(*m_data);
    // Starts true so that the check further down proves DeleteGroup sets the out value to false
    // when it fails.
    bool bDayEmptied = true;
    EXPECT_FALSE(m_data->DeleteP2PHistory(PeerA()));
    EXPECT_FALSE(m_data->DeleteAllP2PHistory());
    EXPECT_FALSE(m_data->DeleteP2PDay(Day(2008, 3, 1), PeerA()));
    EXPECT_FALSE(m_data->DeleteMeetingsOfDay(Day(2008, 3, 1)));
    EXPECT_FALSE(m_data->DeleteMeeting(0));
    EXPECT_FALSE(m_data->DeleteAllMeetings());
    EXPECT_FALSE(m_data->DeleteGroupDay(kGroupRnD, Day(2008, 3, 1)));
    EXPECT_FALSE(m_data->DeleteGroup(kGroupRnD, bDayEmptied));
    EXPECT_FALSE(bDayEmptied);
    EXPECT_FALSE(m_data->DeleteAllGroups());
    EXPECT_FALSE(m_data->DeleteAllSms());
    EXPECT_NE(m_data->DeleteSmsDay(Day(2008, 3, 1)), SQLITE_OK);
    EXPECT_EQ(CacheSummary(*m_data), caches);
}

// A delete inside a transaction of the caller's becomes an inner level: rolled back with it.
TEST_F(DeletesTest, DeleteInsideTheCallersTransactionRollsBackWithIt)
{
    std::string file;
    {
        CRawDb raw = Raw();
        file = FileSummary(raw);
    }
    // The caller opens the outer level here; the delete's own begin and commit then nest inside
    // it.
    ASSERT_EQ(m_data->m_db.BeginTransaction(), SQLITE_OK);
    EXPECT_TRUE(m_data->DeleteAllP2PHistory());
    // Depth 1 after the delete: its inner level is closed, but the caller's transaction is still
    // open.
    EXPECT_EQ(m_data->m_db.GetTransactionDepth(), 1);
    ASSERT_EQ(m_data->m_db.RollbackTransaction(), SQLITE_OK);
    CRawDb raw = Raw();
    // Rolling back the outer level also undoes the delete's inner commit, so the file matches its
    // state before the delete.
    EXPECT_EQ(FileSummary(raw), file);
}
