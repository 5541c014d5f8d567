/*
 * Exercises QZ_ProcedureMgr with panes that append "Tag.Enter" and "Tag.Leave" to the shared
 * g_calls list, and with a manager subclass that records posted codes instead of delivering them.
 * Each test starts from a fixture that has emptied g_calls and added A, B and C in that order. The
 * recorded call sequences show the order of Leave and Enter during each move. The posted list
 * shows what a pane's shared OnClose body sends to its manager.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProcedureMgr.h"

namespace {

// One vector for all panes, so it keeps the interleaving of every pane's calls; SetUp clears it,
// so each test sees only its own calls.
std::vector<std::string> g_calls;

// OnClose forwards to the base OnCloseAsk, so the test sees what that shared body posts through
// the manager.
class CRecordingPane : public QZ_Procedure {
public:
    explicit CRecordingPane(const char* pszTag) : m_strTag(pszTag) {}
    void Enter() override { g_calls.push_back(m_strTag + ".Enter"); }
    void Leave() override { g_calls.push_back(m_strTag + ".Leave"); }
    void OnClose() override { OnCloseAsk(); }

private:
    std::string m_strTag;
};

// Stores each code and reports success, so no window gets a message and tests can compare the
// codes directly.
class CRecordingMgr : public QZ_ProcedureMgr {
public:
    BOOL PostProcedureMessage(int nCode) override
    {
        posted.push_back(nCode);
        return TRUE;
    }
    std::vector<int> posted;
};

class ProcedureMgrTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        // The adding order matters: Start makes A current, and Next follows this order.
        mgr.Add(L"A", &a);
        mgr.Add(L"B", &b);
        mgr.Add(L"C", &c);
    }
    CRecordingMgr mgr;
    // Declared after mgr, so the panes are built after it and destroyed before it.
    CRecordingPane a{"A"}, b{"B"}, c{"C"};
};

}  // namespace

TEST_F(ProcedureMgrTest, AddRefusesATakenName)
{
    CRecordingPane d("D");
    // Taking a name B already holds returns -1 and leaves d unattached: the count stays 3, and d
    // has no name and no manager.
    EXPECT_EQ(-1, mgr.Add(L"B", &d));
    EXPECT_EQ(3, mgr.GetCount());
    EXPECT_EQ(L"", std::wstring(mgr.GetName(&d)));
    EXPECT_EQ(nullptr, d.GetManager());
    // On success Add returns the new pane's index, which is 3 after A, B and C.
    EXPECT_EQ(3, mgr.Add(L"D", &d));
    EXPECT_EQ(&mgr, d.GetManager());
}

TEST_F(ProcedureMgrTest, NothingIsCurrentBeforeStart)
{
    EXPECT_FALSE(mgr.HasCurrent());
    // Before Start, Next and GoTo return null and run no Enter or Leave.
    EXPECT_EQ(nullptr, mgr.Next());
    EXPECT_EQ(nullptr, mgr.GoTo(L"B"));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(L"", std::wstring(mgr.GetCurrentName()));
}

TEST_F(ProcedureMgrTest, MovesLeaveBeforeTheyEnter)
{
    EXPECT_EQ(&a, mgr.Start());
    EXPECT_EQ(&a, mgr.Start());  // a second start does nothing
    EXPECT_EQ(&b, mgr.Next());
    EXPECT_EQ(&c, mgr.GoTo(L"C"));
    EXPECT_EQ(L"C", std::wstring(mgr.GetCurrentName()));
    // Each move leaves the old pane before entering the new one, and the repeated Start adds
    // nothing.
    const std::vector<std::string> expected = {"A.Enter", "A.Leave", "B.Enter", "B.Leave",
                                               "C.Enter"};
    EXPECT_EQ(expected, g_calls);
}

TEST_F(ProcedureMgrTest, MovesThatChangeNothing)
{
    mgr.Start();
    mgr.GoTo(L"C");
    g_calls.clear();
    // Lookup is case-sensitive, so lowercase c, an unknown name and an empty name all fail and
    // return C, which stays current.
    const wchar_t* names[] = {L"C", L"c", L"nope", L""};
    for (const wchar_t* p : names) {
        EXPECT_EQ(&c, mgr.GoTo(p));
    }
    EXPECT_EQ(&c, mgr.Next());  // the last pane added
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(c.IsCurrent());
    EXPECT_FALSE(a.IsCurrent());
}

TEST_F(ProcedureMgrTest, NameLookupIsCaseSensitive)
{
    CRecordingMgr other;
    CRecordingPane cancel("X"), start("S");
    other.Add(L"S", &start);
    other.Add(QZ_PROCEDURE_CANCEL, &cancel);
    other.Start();
    // The lowercase spelling does not match the cancel name, so S stays current.
    EXPECT_EQ(&start, other.GoTo(L"qz_procedure_cancel"));
    EXPECT_EQ(&cancel, other.GoTo(QZ_PROCEDURE_CANCEL));
}

TEST_F(ProcedureMgrTest, SharedBodiesPostThroughTheManager)
{
    a.OnClose();
    // OnClose, through OnCloseAsk, posts code 4 and nothing else.
    EXPECT_EQ(std::vector<int>{4}, mgr.posted);
    // Base answers of a pane.
    EXPECT_TRUE(a.OnIgnoredNotify(1));
    EXPECT_TRUE(a.OnDownloadProgress(0, nullptr, 0, 0, 0));
    EXPECT_TRUE(a.OnQueryEntry(nullptr, 0));
    EXPECT_TRUE(a.OnUpdateProgress(1, nullptr, 0, 0));
    EXPECT_TRUE(a.CanExit());
}
