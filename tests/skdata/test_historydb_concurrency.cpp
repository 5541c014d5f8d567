// Threads and transactions: a search worker beside the UI thread's loads and deletes, nested
// transactions, and the client's locks on the same file.
#include <atomic>
#include <chrono>
#include <thread>

#include "historydb_test_support.h"

using namespace skdb_test;

namespace {

class HistoryDBConcurrencyTest : public OpenedHistoryDBTest {};

}  // namespace

TEST_F(HistoryDBConcurrencyTest, SearchWorkerBesideLoadsAndDeletes)
{
    const int kNeedles = 3000;
    const int kDays = 20;
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    ASSERT_EQ(m_db.CreateP2PTable(PeerB()), 0);
    ASSERT_EQ(m_db.BeginTransaction(), 0);
    for (int i = 0; i < kNeedles; ++i) {
        m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 1 + i % 28, 10, i / 28 % 60, 0),
                          L"hay hay needle hay", 0);
        m_db.InsertP2PMsg(Owner(), PeerA(), At(2008, 3, 1 + i % 28, 11, 0, 0), L"hay only", 0);
    }
    for (int d = 0; d < kDays; ++d) {
        for (int i = 0; i < 50; ++i) {
            m_db.InsertP2PMsg(PeerB(), PeerB(), At(2008, 4, 1 + d, 9, i, 0), L"needle of B", 0);
        }
    }
    ASSERT_EQ(m_db.CommitTransaction(), 0);
    const int nDay1 = Day(2008, 3, 1).m_nDays;
    BX_List<CP2PMsgRecord> day1;
    const int nRowsDay1 = m_db.LoadP2PByDay(day1, PeerA(), nDay1);
    ASSERT_GT(nRowsDay1, 200);

    std::atomic<bool> bStop(false);
    std::atomic<int> nSearches(0), nBadSearches(0), nBadLoads(0);
    std::thread worker([&]() {
        while (!bStop.load()) {
            BX_Array<CSearchResult> hits;
            if (m_db.SearchP2P(PeerA(), L"needle", hits) != kNeedles) {
                ++nBadSearches;
            }
            BX_List<CP2PMsgRecord> list;
            if (m_db.LoadP2PByDay(list, PeerA(), nDay1) != nRowsDay1) {
                ++nBadLoads;
            }
            ++nSearches;
        }
    });

    while (nSearches.load() < 1) {  // the worker is under way before the UI thread starts
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int nBadCommits = 0, nBadPages = 0;
    CUserIDArray ids;
    ids.Add(PeerB());
    for (int d = 0; d < kDays; ++d) {
        // The UI thread's work: a page of A, then one day of B deleted with its index row.
        CP2PPageQuery q;
        q.m_nDay = nDay1;
        q.m_nPeerID1 = static_cast<int>(PeerA().GetPart1());
        BX_List<CP2PMsgRecord> page;
        if (m_db.LoadP2PPage(page, q) != kHistoryPageSize || q.m_nRowCount != nRowsDay1) {
            ++nBadPages;
        }
        m_db.BeginTransaction();
        m_db.DeleteP2PByDay(Day(2008, 4, 1 + d), PeerB());
        m_db.InsertP2PDate(Day(2008, 4, 1 + d), ids);
        m_db.UpdateP2PDate(Day(2008, 4, 1 + d), CUserIDArray());
        if (m_db.CommitTransaction() != 0) {
            ++nBadCommits;
        }
    }
    // Let the worker run at least a few searches against the finished state as well.
    while (nSearches.load() < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bStop = true;
    worker.join();

    EXPECT_EQ(nBadSearches.load(), 0);
    EXPECT_EQ(nBadLoads.load(), 0);
    EXPECT_EQ(nBadPages, 0);
    EXPECT_EQ(nBadCommits, 0);
    EXPECT_GE(nSearches.load(), 3);
    EXPECT_EQ(m_db.GetP2PMsgCount(PeerB()), 0);  // no delete lost
    EXPECT_EQ(m_db.GetTransactionDepth(), 0);
    CRawDb raw = Raw();
    EXPECT_EQ(raw.Int("select count(*) from tbl345678"), 0);
    EXPECT_EQ(raw.Int("select count(*) from tblP2PDate"), 0);
}

TEST_F(HistoryDBConcurrencyTest, TransactionsNest)
{
    ASSERT_EQ(m_db.BeginTransaction(), 0);
    ASSERT_EQ(m_db.InsertAlias(PeerA(), L"kept", TRUE), 0);
    ASSERT_EQ(m_db.BeginTransaction(), 0);
    EXPECT_EQ(m_db.GetTransactionDepth(), 2);
    ASSERT_EQ(m_db.InsertAlias(PeerB(), L"undone", TRUE), 0);
    ASSERT_EQ(m_db.RollbackTransaction(), 0);
    ASSERT_EQ(m_db.BeginTransaction(), 0);
    ASSERT_EQ(m_db.InsertAlias(PeerPair(), L"inner kept", TRUE), 0);
    ASSERT_EQ(m_db.CommitTransaction(), 0);
    // Nothing is in the file before the outermost commit.
    EXPECT_EQ(Raw().Int("select count(*) from tblIDAlias"), 0);
    ASSERT_EQ(m_db.CommitTransaction(), 0);
    EXPECT_EQ(m_db.GetTransactionDepth(), 0);
    CRawDb raw = Raw();
    EXPECT_EQ(raw.Column("select UserAlias from tblIDAlias order by UserID"),
              (std::vector<std::string>{"kept", "inner kept"}));
    EXPECT_NE(m_db.CommitTransaction(), 0);  // nothing to commit
    EXPECT_EQ(m_db.GetTransactionDepth(), 0);
}

TEST_F(HistoryDBConcurrencyTest, WritesWaitForTheClientsLock)
{
    CRawDb client(DbPath(Owner()), false);
    ASSERT_EQ(client.Exec("begin exclusive;"), SQLITE_OK);
    std::thread release([&client]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        client.Exec("commit;");
    });
    // Both the write and the read wait for the lock instead of failing.
    EXPECT_EQ(m_db.InsertAlias(PeerA(), L"Ann", TRUE), 0);
    release.join();
    m_db.LoadAliases(m_peers, false);
    EXPECT_EQ(m_peers.GetCount(), 1);
}

TEST_F(HistoryDBConcurrencyTest, ACommitThatCannotHappenIsRolledBackAndReported)
{
    CRawDb reader(DbPath(Owner()), false);
    ASSERT_EQ(reader.Exec("begin; select count(*) from tblIDAlias;"), SQLITE_OK);
    ASSERT_EQ(reader.Int("select count(*) from tblSysInfo"), 1);  // holds its read lock
    ASSERT_EQ(m_db.BeginTransaction(), 0);
    ASSERT_EQ(m_db.InsertAlias(PeerA(), L"Ann", TRUE), 0);
    EXPECT_NE(m_db.CommitTransaction(), 0);  // after the bounded wait
    EXPECT_EQ(m_db.GetTransactionDepth(), 0);
    ASSERT_EQ(reader.Exec("commit;"), SQLITE_OK);
    // Nothing half-done is left, and the file is not held locked.
    EXPECT_EQ(Raw().Int("select count(*) from tblIDAlias"), 0);
    EXPECT_EQ(m_db.InsertAlias(PeerB(), L"Bob", TRUE), 0);
    EXPECT_EQ(Raw().Int("select count(*) from tblIDAlias"), 1);
}

TEST_F(HistoryDBConcurrencyTest, ReadScopesHoldOneLockAndLeaveTheFileFree)
{
    ASSERT_EQ(m_db.InsertAlias(PeerA(), L"Ann", TRUE), 0);
    CRawDb client(DbPath(Owner()), false);
    {
        CHistoryReadScope outer(m_db);
        CHistoryReadScope inner(m_db);  // nests
        m_db.LoadAliases(m_peers, false);
        EXPECT_EQ(m_peers.GetCount(), 1);
        // The reader's lock is held across statements: the client cannot take the file.
        EXPECT_EQ(client.Exec("PRAGMA busy_timeout=0; begin exclusive;"), SQLITE_BUSY);
    }
    // After the last scope the file is free again.
    ASSERT_EQ(client.Exec("begin exclusive;"), SQLITE_OK);
    ASSERT_EQ(client.Exec("commit;"), SQLITE_OK);

    // A write transaction begun inside a scope ends the reads first and commits on its own.
    {
        CHistoryReadScope read(m_db);
        m_db.LoadAliases(m_peers, false);
        ASSERT_EQ(m_db.BeginTransaction(), 0);
        ASSERT_EQ(m_db.InsertAlias(PeerB(), L"Bob", TRUE), 0);
        ASSERT_EQ(m_db.CommitTransaction(), 0);
        EXPECT_EQ(Raw().Int("select count(*) from tblIDAlias"), 2);
    }
    EXPECT_EQ(m_db.GetTransactionDepth(), 0);
    ASSERT_EQ(client.Exec("begin exclusive;"), SQLITE_OK);
    ASSERT_EQ(client.Exec("commit;"), SQLITE_OK);
}

TEST_F(HistoryDBConcurrencyTest, ReusedInsertStatementFollowsItsTable)
{
    const BX_DateTimeEx when = At(2024, 3, 4, 5, 6, 7);
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    ASSERT_EQ(m_db.CreateP2PTable(PeerB()), 0);
    // Rows of two tables in turn, then a run of one: each lands in its own table.
    ASSERT_EQ(m_db.InsertP2PMsgText(PeerA(), PeerA(), L"a1", when, 0), 0);
    ASSERT_EQ(m_db.InsertP2PMsgText(Owner(), PeerB(), L"b1", when, 16), 0);
    ASSERT_EQ(m_db.InsertP2PMsgText(Owner(), PeerA(), L"a2", when, 1), 0);
    ASSERT_EQ(m_db.InsertP2PMsgText(PeerA(), PeerA(), L"a3", when, 0), 0);
    {
        CRawDb raw = Raw();
        EXPECT_EQ(raw.Column("select SenderID || '|' || SendTime || '|' || MsgType from tbl234567 "
                             "order by IndexID"),
                  (std::vector<std::string>{"234567|2024-03-04 05:06:07|0",
                                            "123456|2024-03-04 05:06:07|1",
                                            "234567|2024-03-04 05:06:07|0"}));
        EXPECT_EQ(raw.Text("select SenderID || '|' || MsgType from tbl345678"), "123456|16");
    }
    // The kept statement never holds its table: it can be dropped, and a write to the dropped
    // table fails instead of landing anywhere.
    ASSERT_EQ(m_db.DropP2PTable(PeerA()), 0);
    EXPECT_NE(m_db.InsertP2PMsgText(PeerA(), PeerA(), L"lost", when, 0), 0);
    ASSERT_EQ(m_db.CreateP2PTable(PeerA()), 0);
    ASSERT_EQ(m_db.InsertP2PMsgText(PeerA(), PeerA(), L"again", when, 0), 0);
    EXPECT_EQ(Raw().Int("select count(*) from tbl234567"), 1);
    m_db.Close();  // the kept statement goes with the connection
    EXPECT_TRUE(::DeleteFileW(DbPath(Owner()).c_str()));
}
