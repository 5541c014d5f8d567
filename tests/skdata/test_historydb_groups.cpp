// Groups and their message tables, SMS, departments and picture names.
#include <ctime>
#include <set>

#include "historydb_test_support.h"

using namespace skdb_test;

namespace {

// Adds a helper for freeing department maps, whose values LoadDepartments allocates.
class HistoryDBGroupsTest : public OpenedHistoryDBTest {
protected:
    // Deletes each CDepInfo and empties the map. The Departments test calls it before reloading
    // into the same map.
    void FreeDeps(CDepMap& map)
    {
        POSITION pos = map.GetStartPosition();
        while (pos) {
            UINT k = 0;
            CDepInfo* p = nullptr;
            map.GetNextAssoc(pos, k, p);
            delete p;
        }
        map.RemoveAll();
    }
};

// Holds an apostrophe, double quotes and wide characters, to check SQL quoting and wide-text round
// trips.
const wchar_t kName[] = L"Tom's \"team\" \x5F00\x53D1\x90E8";  // quotes and Chinese

}  // namespace

// With m_bOpened cleared, each group write returns 0 yet writes nothing, so 0 here does not mean
// the write happened.
TEST_F(HistoryDBGroupsTest, GroupWritesNeedTheOpenedMark)
{
    m_db.m_bOpened = 0;
    EXPECT_EQ(m_db.AddGroup(5, L"five"), 0);
    EXPECT_EQ(m_db.RenameGroup(5, L"five"), 0);
    EXPECT_EQ(m_db.SetGroupMemo(5, L"1"), 0);
    CUserIDArray members;
    members.Add(PeerA());
    EXPECT_EQ(m_db.SetGroupMembers(5, members), 0);
    CRawDb raw = Raw();
    EXPECT_EQ(raw.Int("select count(*) from tblGroups"), 0);
    // Not even the message table is created.
    EXPECT_FALSE(raw.HasTable("tblGrpConv5"));
}

TEST_F(HistoryDBGroupsTest, GroupNamesAndMembersRoundTrip)
{
    ASSERT_EQ(m_db.AddGroup(5, kName), 0);
    EXPECT_TRUE(Raw().HasTable("tblGrpConv5"));
    // A number that exists fails on the insert and makes no message table.
    ASSERT_EQ(Raw().Exec("drop table tblGrpConv5;"), 0);
    // The second AddGroup fails on the duplicate row, and the message table is not created again.
    EXPECT_NE(m_db.AddGroup(5, L"again"), 0);
    EXPECT_FALSE(Raw().HasTable("tblGrpConv5"));

    CUserIDArray members;
    // An empty member list returns 0 and writes nothing. The full list below returns SQLITE_DONE
    // instead.
    EXPECT_EQ(m_db.SetGroupMembers(5, members), 0);  // nothing to write
    members.Add(PeerA());
    members.Add(PeerB());
    members.Add(PeerPair());
    EXPECT_EQ(m_db.SetGroupMembers(5, members), SQLITE_DONE);
    CStringW memo = L"unchanged";
    EXPECT_EQ(m_db.GetGroupMemo(5, memo), 0);
    // The members are stored in the memo as their ids joined by commas, with no trailing comma.
    EXPECT_EQ(memo, L"234567,345678,9000110");
    CStringW none = L"unchanged";
    // For an unknown group the memo is left as it was and the result is still 0.
    EXPECT_EQ(m_db.GetGroupMemo(6, none), 0);
    EXPECT_EQ(none, L"unchanged");

    ASSERT_EQ(m_db.LoadGroups(Owner(), m_groups), 0);
    CGroupInfo** pp = m_groups.PLookup(5);
    ASSERT_TRUE(pp != nullptr);
    EXPECT_EQ((*pp)->m_strName, kName);
    // LoadGroups reads the three members back from the memo.
    EXPECT_EQ((*pp)->m_arrMembers.GetSize(), 3);

    ASSERT_EQ(m_db.RenameGroup(5, L"O'Neil \x4E2D"), 0);
    // After this call the map holds only the loaded group, so the count is 1.
    ASSERT_EQ(m_db.LoadGroupNames(m_groups), 0);  // replaces (and frees) the earlier records
    pp = m_groups.PLookup(5);
    ASSERT_TRUE(pp != nullptr);
    EXPECT_EQ((*pp)->m_strName, L"O'Neil \x4E2D");
    EXPECT_EQ(m_groups.GetCount(), 1);

    // A direct memo write also returns SQLITE_DONE, and reading it back gives the new text.
    EXPECT_EQ(m_db.SetGroupMemo(5, L"345678"), SQLITE_DONE);
    EXPECT_EQ(m_db.GetGroupMemo(5, memo), 0);
    EXPECT_EQ(memo, L"345678");
}

// Group -5 is stored as its unsigned 32-bit form 4294967291 (2^32 - 5). Both lookup by -5 and
// loading must match it.
TEST_F(HistoryDBGroupsTest, GroupNumbersMatchInBothStoredForms)
{
    {
        CRawDb raw = Raw();
        std::wstring memo = L"234567";
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(raw.Get(), "insert into tblGroups values(4294967291, 'neg', ?);", -1,
                               &st, nullptr),
            SQLITE_OK);
        // The memo is bound as a blob of 2-byte wchar_t units, which is UTF-16 text on Windows.
        // SQLITE_STATIC works because memo outlives the step.
        sqlite3_bind_blob(st, 1, memo.c_str(), static_cast<int>(memo.size() * 2), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    CStringW memo;
    EXPECT_EQ(m_db.GetGroupMemo(-5, memo), 0);
    EXPECT_EQ(memo, L"234567");
    ASSERT_EQ(m_db.LoadGroups(Owner(), m_groups), 0);
    // The map key is the UINT form of -5, while the record's m_nGrpID comes back as -5.
    CGroupInfo** pp = m_groups.PLookup(static_cast<UINT>(-5));
    ASSERT_TRUE(pp != nullptr);
    EXPECT_EQ((*pp)->m_nGrpID, -5);
    m_db.DeleteGroup(-5);  // no message table can carry that name; the row goes all the same
    EXPECT_EQ(Raw().Int("select count(*) from tblGroups"), 0);
}

TEST_F(HistoryDBGroupsTest, GroupMessagesReceiversAndTimes)
{
    ASSERT_EQ(m_db.AddGroup(5, L"five"), 0);
    // CUserID() is the empty receiver, stored as "0" in RecvID.
    ASSERT_EQ(m_db.InsertGroupMsg(5, PeerA(), CUserID(), kName, L"2008-03-05 10:11:12"), 0);
    ASSERT_EQ(m_db.InsertGroupMsg(5, PeerB(), PeerA(), L"to Ann", L"2008-03-05 10:11:13"), 0);
    // A null time stamps the message with the current time, which the "today" load below counts.
    ASSERT_EQ(m_db.InsertGroupMsg(5, PeerB(), CUserID(), L"now", nullptr), 0);
    ASSERT_EQ(m_db.InsertGroupMsgAt(5, PeerA(), PeerB(), L"merged", At(2008, 3, 6, 0, 0, 0)), 0);
    CRawDb raw = Raw();
    EXPECT_EQ(raw.Column("select RecvID from tblGrpConv5"),
              (std::vector<std::string>{"0", "234567", "0", "345678"}));
    // Explicit time text is stored exactly as given.
    EXPECT_EQ(raw.Text("select SendTime from tblGrpConv5 where IndexID=1"), "2008-03-05 10:11:12");

    BX_List<CConvMsgRecord> list;
    // Day filtering returns the two messages of 3/5, in insertion order.
    EXPECT_EQ(m_db.LoadGroupConvByDay(list, 5, Day(2008, 3, 5).m_nDays), 2);
    EXPECT_EQ(list.GetHead().m_strMsgContent, kName);
    EXPECT_TRUE(list.GetHead().m_idReceiver.IsEmpty());
    EXPECT_EQ(list.GetTail().m_idReceiver, PeerA());
    // Day 0 loads every row. The list is emptied first, so the count is 4, not 6.
    EXPECT_EQ(m_db.LoadGroupConvByDay(list, 5, 0), 4);  // emptied first
    BX_DateEx today;
    today.SetTimeT(::time(nullptr));
    EXPECT_EQ(m_db.LoadGroupConvByDay(list, 5, today.m_nDays), 1);

    BX_List<CConvMsgItem> items;
    EXPECT_EQ(m_db.LoadGroupConv(5, items, 1), SQLITE_DONE);
    ASSERT_EQ(items.GetCount(), 4);
    // The last item is the InsertGroupMsgAt row, and its receiver PeerB is kept.
    EXPECT_EQ(items.GetTail().m_idReceiver, PeerB());  // the merge keeps the receiver
    EXPECT_EQ(items.GetTail().m_byOrigin, 1);
    BX_Array<CConvMsgItem> all;
    EXPECT_EQ(m_db.LoadGroupConvAll(5, all, 0), SQLITE_DONE);
    ASSERT_EQ(all.GetSize(), 4);
    EXPECT_EQ(all[0].m_nIndexID, 0);
    EXPECT_EQ(all[1].m_idReceiver, PeerA());

    BX_Array<CSearchResult> hits;
    // The search text is the first two wide characters of kName, so only the first message
    // matches. The hit names the group in m_nTarget1.
    EXPECT_EQ(m_db.SearchGroupConv(5, L"\x5F00\x53D1", hits), 1);
    EXPECT_EQ(hits[0].m_nKind, SEARCH_HIT_GROUP);
    EXPECT_EQ(hits[0].m_nTarget1, 5);

    // Removes both 3/5 messages, leaving the "now" and 3/6 rows.
    EXPECT_EQ(m_db.DeleteGroupConvByDay(5, Day(2008, 3, 5)), 0);
    EXPECT_EQ(raw.Int("select count(*) from tblGrpConv5"), 2);
    // Truncating at 0 removes every remaining row of the table.
    EXPECT_EQ(m_db.TruncateGroupConv(5, 0), 0);
    EXPECT_EQ(raw.Int("select count(*) from tblGrpConv5"), 0);
}

// A missing table counts as empty, but a count that fails or a closed connection reports "not
// empty", so a caller never drops a group on a guess.
TEST_F(HistoryDBGroupsTest, GroupEmptinessIsOnlyClaimedWhenKnown)
{
    EXPECT_TRUE(m_db.IsGroupConvEmpty(5));  // missing table
    ASSERT_EQ(m_db.AddGroup(5, L"five"), 0);
    EXPECT_TRUE(m_db.IsGroupConvEmpty(5));
    m_db.InsertGroupMsg(5, PeerA(), CUserID(), L"x", nullptr);
    EXPECT_FALSE(m_db.IsGroupConvEmpty(5));
    // A count that fails for another reason must not let a caller drop the group.
    ASSERT_EQ(Raw().Exec("create view tblGrpConv6 as select * from tblNowhere;"), SQLITE_OK);
    EXPECT_FALSE(m_db.IsGroupConvEmpty(6));
    m_db.Close();
    EXPECT_FALSE(m_db.IsGroupConvEmpty(5));
}

TEST_F(HistoryDBGroupsTest, GroupPagesByDayAndByIndexRange)
{
    ASSERT_EQ(m_db.AddGroup(5, L"five"), 0);
    ASSERT_EQ(m_db.BeginTransaction(), 0);
    // 250 messages with the same time, written in one transaction.
    for (int i = 0; i < 250; ++i) {
        m_db.InsertGroupMsgAt(5, PeerA(), CUserID(), CStringW(std::to_wstring(i).c_str()),
                              At(2008, 3, 5, 10, 0, 0));
    }
    ASSERT_EQ(m_db.CommitTransaction(), 0);
    CGroupPageQuery q;
    q.m_nGrpID = 5;
    q.m_nDay = Day(2008, 3, 5).m_nDays;
    BX_List<CConvMsgRecord> list;
    // The first page holds 200 rows. The query is filled with the day's total of 250 and its
    // highest IndexID, also 250.
    EXPECT_EQ(m_db.LoadGroupConvPage(list, q), 200);
    EXPECT_EQ(q.m_nRowCount, 250);
    EXPECT_EQ(q.m_nMaxIndexID, 250);
    q.m_nPageCount = 2;
    std::set<int> ids;
    // Reading page 2 and then page 1 gives 50 + 200 rows. The set check shows no row comes twice
    // and none is missing.
    for (int page = 2; page >= 1; --page) {
        q.m_nCurPage = page;
        m_db.LoadGroupConvPage(list, q);
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            // insert().second is false for an id already seen.
            EXPECT_TRUE(ids.insert(list.GetNext(pos).m_nIndexID).second);
        }
    }
    EXPECT_EQ(ids.size(), 250u);

    CGroupPageQuery r;
    r.m_nGrpID = 5;
    r.m_nLowIndexID = 10;
    r.m_nHighIndexID = 20;
    r.m_nCurPage = 7;  // ignored in range mode
    r.m_nPageCount = 9;
    // In range mode both ends are inclusive: IndexIDs 10 to 20 give 11 rows, whatever the page
    // fields say.
    EXPECT_EQ(m_db.LoadGroupConvPage(list, r), 11);
    EXPECT_EQ(list.GetHead().m_nIndexID, 10);
    EXPECT_EQ(list.GetTail().m_nIndexID, 20);
    // A fresh query in range mode leaves m_nRowCount and m_nMaxIndexID at 0 instead of counting.
    CGroupPageQuery first;  // first call in range mode stores 0 and 0
    first.m_nGrpID = 5;
    first.m_nLowIndexID = 1;
    first.m_nHighIndexID = 2;
    EXPECT_EQ(m_db.LoadGroupConvPage(list, first), 2);
    EXPECT_EQ(first.m_nRowCount, 0);
    EXPECT_EQ(first.m_nMaxIndexID, 0);
}

TEST_F(HistoryDBGroupsTest, DeleteGroupRemovesRowAndTable)
{
    ASSERT_EQ(m_db.AddGroup(5, L"five"), 0);
    EXPECT_EQ(m_db.DeleteGroup(5), 0);
    CRawDb raw = Raw();
    EXPECT_EQ(raw.Int("select count(*) from tblGroups"), 0);
    EXPECT_FALSE(raw.HasTable("tblGrpConv5"));
}

TEST_F(HistoryDBGroupsTest, SmsRows)
{
    // The numbers contain quotes, and a successful insert returns SQLITE_DONE.
    ASSERT_EQ(m_db.InsertSms(L"139'0000", L"138\"0000", kName, At(2008, 3, 5, 8, 0, 0), TRUE),
              SQLITE_DONE);
    ASSERT_EQ(m_db.InsertSms(L"1380000", L"1390000", L"in", At(2008, 3, 6, 8, 0, 0), FALSE),
              SQLITE_DONE);
    BX_List<CSmsRecord> list;
    // The day load leaves m_strContent empty, and LoadSmsContent fills it by m_nIndexID.
    EXPECT_EQ(m_db.LoadSmsByDay(Day(2008, 3, 5), list), 0);
    ASSERT_EQ(list.GetCount(), 1);
    CSmsRecord sms = list.GetHead();
    EXPECT_EQ(sms.m_strSender, L"139'0000");
    EXPECT_EQ(sms.m_strReceiver, L"138\"0000");
    EXPECT_EQ(sms.m_nSent, 1);
    EXPECT_TRUE(sms.m_strContent.IsEmpty());
    EXPECT_EQ(m_db.LoadSmsContent(sms), SQLITE_ROW);
    EXPECT_EQ(sms.m_strContent, kName);
    CSmsRecord missing;
    missing.m_nIndexID = 77;
    // For an unknown index the result is SQLITE_DONE and the content stays empty.
    EXPECT_EQ(m_db.LoadSmsContent(missing), SQLITE_DONE);
    EXPECT_TRUE(missing.m_strContent.IsEmpty());

    list.RemoveAll();
    EXPECT_EQ(m_db.LoadAllSms(list), 0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetTail().m_nSent, 0);
    EXPECT_EQ(m_db.DeleteSmsByDay(Day(2008, 3, 5)), 0);
    EXPECT_EQ(Raw().Int("select count(*) from tblSMSInfo"), 1);
    EXPECT_EQ(m_db.DeleteAllSms(), 0);
    EXPECT_EQ(Raw().Int("select count(*) from tblSMSInfo"), 0);
    m_db.Close();
    // On a closed connection the insert returns -1.
    EXPECT_EQ(m_db.InsertSms(L"1", L"2", L"3", At(2008, 3, 5, 8, 0, 0), TRUE), -1);
}

TEST_F(HistoryDBGroupsTest, Departments)
{
    CDepInfo root;
    root.m_nDepID = 1;
    root.m_strName = kName;
    // With no users or node ids, both list columns are stored as empty text.
    ASSERT_EQ(m_db.InsertDepartment(root), SQLITE_DONE);
    CDepInfo child;
    child.m_nDepID = 2;
    child.m_nParentDepID = 1;
    child.m_strName = L"child";
    for (int i = 0; i < 120; ++i) {
        child.m_arrUsers.Add(CUserID(200000 + i, 0));
    }
    child.m_arrNodeIDs.Add(5);
    // -1 is stored in its unsigned 32-bit form, 4294967295, and it still loads back as one of two
    // node ids.
    child.m_arrNodeIDs.Add(-1);
    ASSERT_EQ(m_db.InsertDepartment(child), SQLITE_DONE);
    {
        CRawDb raw = Raw();
        EXPECT_EQ(raw.Text("select DepUsers from tblDepInfo where DepID=1"), "");
        EXPECT_EQ(raw.Text("select DepNodeIDs from tblDepInfo where DepID=1"), "");
        EXPECT_EQ(raw.Text("select DepNodeIDs from tblDepInfo where DepID=2"), "5,4294967295");
    }
    CDepMap deps;
    ASSERT_EQ(m_db.LoadDepartments(deps, Owner()), 0);
    ASSERT_EQ(deps.GetCount(), 2);
    // Both keys are known to exist once the count of 2 has been asserted.
    CDepInfo* pRoot = *deps.PLookup(1);
    CDepInfo* pChild = *deps.PLookup(2);
    EXPECT_EQ(pRoot->m_strName, kName);
    // Child lists are built on load from each department's parent id.
    ASSERT_EQ(pRoot->m_arrChildDeps.GetSize(), 1);
    EXPECT_EQ(pRoot->m_arrChildDeps[0], 2);
    // Of the 120 users, only the first kDepUserLimit are kept, in order.
    EXPECT_EQ(pChild->m_arrUsers.GetSize(), CHistoryDB::kDepUserLimit);  // the first 100
    EXPECT_EQ(pChild->m_arrUsers[0], CUserID(200000, 0));
    EXPECT_EQ(pChild->m_arrNodeIDs.GetSize(), 2);
    FreeDeps(deps);

    EXPECT_EQ(m_db.SetDepName(2, L"D'Arcy \x90E8"), 0);
    // Parent 0 detaches department 2, so after the reload the root lists no children.
    EXPECT_EQ(m_db.SetDepParent(2, 0), 0);
    CUserIDArray users;
    users.Add(PeerA());
    EXPECT_EQ(m_db.SetDepUsers(2, users), 0);
    BX_Array<int> nodes;
    nodes.Add(8);
    EXPECT_EQ(m_db.SetDepNodeIDs(2, nodes), 0);
    // Reloads into the same map, which FreeDeps has emptied.
    ASSERT_EQ(m_db.LoadDepartments(deps, Owner()), 0);
    pChild = *deps.PLookup(2);
    EXPECT_EQ(pChild->m_strName, L"D'Arcy \x90E8");
    EXPECT_EQ(pChild->m_nParentDepID, 0);
    EXPECT_EQ(pChild->m_arrUsers.GetSize(), 1);
    EXPECT_EQ(pChild->m_arrNodeIDs[0], 8);
    EXPECT_EQ((*deps.PLookup(1))->m_arrChildDeps.GetSize(), 0);
    FreeDeps(deps);
}

TEST_F(HistoryDBGroupsTest, PictureNamesMustBeBareFileNames)
{
    {
        CRawDb raw = Raw();
        raw.MustExec("insert into tblstrPahtForBmp values(1, 'pic1.jpg');");
        // In SQL the backslashes are plain characters, so this row stores ..\..\secret.txt.
        raw.MustExec("insert into tblstrPahtForBmp values(2, '..\\..\\secret.txt');");
        raw.MustExec("insert into tblstrPahtForBmp values(3, 'sub/pic.jpg');");
        raw.MustExec("insert into tblstrPahtForBmp values(4, 'C:pic.jpg');");
        raw.MustExec("insert into tblstrPahtForBmp values(5, '..');");
    }
    CStringW path = L"old";
    EXPECT_EQ(m_db.GetBmpPath(1, path), 0);
    EXPECT_EQ(path, L"pic1.jpg");
    // An unknown id clears the path (it held "pic1.jpg") and still returns 0.
    EXPECT_EQ(m_db.GetBmpPath(99, path), 0);
    EXPECT_TRUE(path.IsEmpty());
    for (int i = 2; i <= 5; ++i) {
        path = L"old";
        // A name with "..", a slash, a drive prefix, or ".." alone returns 1 and yields an empty
        // path.
        EXPECT_EQ(m_db.GetBmpPath(i, path), 1) << i;
        EXPECT_TRUE(path.IsEmpty()) << i;
    }
}
