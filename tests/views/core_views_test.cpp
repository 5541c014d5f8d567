// The window-free logic of the views.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "LeftTreeModel.h"
#include "MessageRuns.h"
#include "PageState.h"
#include "PeerListCtrl.h"
#include "SearchRequest.h"
#include "SearchResultView.h"
#include "TxtFileDialog.h"
#include "DateListCtrl.h"

namespace {

struct FirstShowCase {
    int nRows;    // the day's row count
    int nLoaded;  // what the first page load answered
    bool bShown;
    int nPage;
    int nPages;
    BYTE flags[4];  // first, previous, next, last
};

// 450 rows at 200 a page give 3 pages and 201 give 2: the first show lands on the last page, so
// only first and previous are enabled; with one page every button is off, and with no rows nothing
// is shown and every field is zeroed.
TEST(PageStateTest, FirstShowOpensOnTheLastPage)
{
    const FirstShowCase cases[] = {
        {450, 200, true, 3, 3, {1, 1, 0, 0}}, {200, 200, true, 1, 1, {0, 0, 0, 0}},
        {201, 200, true, 2, 2, {1, 1, 0, 0}}, {1, 1, true, 1, 1, {0, 0, 0, 0}},
        {0, 0, false, 0, 0, {0, 0, 0, 0}},
    };
    for (const FirstShowCase& c : cases) {
        SCOPED_TRACE(c.nRows);
        // Every field starts non-zero and nPage at 0, so each expected value proves ApplyPageLoad
        // wrote it; only the mode must come through unchanged.
        PageState state = {1, 1, 1, 1, 9, 9, kPageModeP2P};
        int nPage = 0;
        int nPages = 0;
        EXPECT_EQ(c.bShown, ApplyPageLoad(state, c.nLoaded, c.nRows, nPage, nPages));
        EXPECT_EQ(c.nPage, state.nCurPage);
        EXPECT_EQ(c.nPages, state.nTotalPages);
        EXPECT_EQ(c.flags[0], state.bFirst);
        EXPECT_EQ(c.flags[1], state.bPrevious);
        EXPECT_EQ(c.flags[2], state.bNext);
        EXPECT_EQ(c.flags[3], state.bLast);
        EXPECT_EQ(kPageModeP2P, state.nMode) << "the mode survives every state";
        EXPECT_EQ(c.nPage, nPage);
    }
}

TEST(PageStateTest, LaterPagesEnableTowardsTheOtherEnd)
{
    struct Case {
        int nPage;
        bool bShown;
        BYTE flags[4];
    };
    const Case cases[] = {
        {1, true, {0, 0, 1, 1}},  {2, true, {1, 1, 1, 1}},   {3, true, {1, 1, 0, 0}},
        {4, false, {7, 7, 7, 7}}, {-1, false, {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPage);
        // Flags start at 7, a value ApplyPageLoad is never expected to write, so pages 4 and -1,
        // outside 1..3, show the state left untouched; page 2 enables all four buttons.
        PageState state = {7, 7, 7, 7, 3, 3, kPageModeGroup};
        int nPage = c.nPage;
        int nPages = 3;
        EXPECT_EQ(c.bShown, ApplyPageLoad(state, 200, 450, nPage, nPages));
        EXPECT_EQ(c.flags[0], state.bFirst);
        EXPECT_EQ(c.flags[1], state.bPrevious);
        EXPECT_EQ(c.flags[2], state.bNext);
        EXPECT_EQ(c.flags[3], state.bLast);
        EXPECT_EQ(kPageModeGroup, state.nMode);
        EXPECT_EQ(3, state.nTotalPages);
    }
}

TEST(PageStateTest, PageEditTextAndRequests)
{
    const struct {
        const wchar_t* pszText;
        int nValue;
    } texts[] = {{L"", 0},   {L"0", 0},   {L"12345678901", 123456789},
                 {L"7a", 7}, {L"abc", 0}, {L"0002", 2}};
    // Parsing stops at the first non-digit and "0002" gives 2; "12345678901" keeps its first nine
    // digits, 123456789; empty, letter-first and null text give 0.
    for (const auto& t : texts) EXPECT_EQ(t.nValue, ParsePageNumber(t.pszText)) << t.pszText;
    EXPECT_EQ(0, ParsePageNumber(nullptr));

    PageState state = MakeEmptyPageState(kPageModeP2P);
    state.nCurPage = 2;
    state.nTotalPages = 3;
    // A request is valid only within 1..nTotalPages and not for the page already shown.
    EXPECT_FALSE(IsPageRequestValid(state, 0));
    EXPECT_FALSE(IsPageRequestValid(state, 2)) << "the page shown is not loaded again";
    EXPECT_FALSE(IsPageRequestValid(state, 4));
    EXPECT_FALSE(IsPageRequestValid(state, 123456789));
    EXPECT_TRUE(IsPageRequestValid(state, 1));
    EXPECT_TRUE(IsPageRequestValid(state, 3));
}

// WithTxtExtension adds ".txt" unless the path already contains ".txt" anywhere, in the folder
// part or before another extension; the check is case-sensitive, so ".TXT" still gets one.
TEST(TxtRuleTest, TxtAnywhereKeepsTheName)
{
    const struct {
        const wchar_t* pszIn;
        const wchar_t* pszOut;
    } cases[] = {
        {L"C:\\out\\alice", L"C:\\out\\alice.txt"},
        {L"C:\\out\\alice.txt", L"C:\\out\\alice.txt"},
        {L"C:\\out\\alice.txt.bak", L"C:\\out\\alice.txt.bak"},
        {L"C:\\out.txt\\alice", L"C:\\out.txt\\alice"},
        {L"C:\\out\\alice.TXT", L"C:\\out\\alice.TXT.txt"},
        {L"C:\\out\\alice.doc", L"C:\\out\\alice.doc.txt"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.pszOut, WithTxtExtension(c.pszIn).GetString()) << c.pszIn;
}

// Finish(false) reports false and deletes what was written; Finish(true) keeps the file; an opened
// file dropped without Finish is deleted by the destructor; Open fails on a folder that does not
// exist.
TEST(TxtExportFileTest, AFailedWriteLeavesNoFile)
{
    wchar_t szTemp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szTemp);
    const CStringW strPath = CStringW(szTemp) + L"sk_views_export_test.txt";
    {
        CTxtExportFile file;
        ASSERT_TRUE(file.Open(strPath));
        fputs("half", file.Get());
        EXPECT_FALSE(file.Finish(false));
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(strPath));
    {
        CTxtExportFile file;
        ASSERT_TRUE(file.Open(strPath));
        fputs("whole\n", file.Get());
        EXPECT_TRUE(file.Finish(true));
    }
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(strPath));
    ::DeleteFileW(strPath);
    {
        CTxtExportFile file;  // neither finished nor kept: removed with the object
        ASSERT_TRUE(file.Open(strPath));
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(strPath));
    CTxtExportFile none;
    EXPECT_FALSE(none.Open(L"Z:\\no\\such\\folder\\x.txt"));
}

// Builds a time on the hour of the given day with the three fields after the hour at zero; the
// last argument is the same for every time built here.
CPackedDateTime Time(int y, int mo, int d, int h)
{
    CPackedDateTime t;
    t.Set(y, mo, d, h, 0, 0, 0, 480);
    return t;
}

TEST(TreeOrderTest, OrdersAreThreeWayAndAntisymmetric)
{
    const CPackedDateTime times[] = {Time(2008, 3, 1, 8), Time(2008, 3, 2, 8), CPackedDateTime(),
                                     Time(2008, 3, 1, 8)};
    for (const auto& a : times) {
        for (const auto& b : times) {
            // Swapping the operands must flip the sign, and equal times must give 0 both ways,
            // including two default times.
            EXPECT_EQ(ComparePersonOrder(a, b), -ComparePersonOrder(b, a));
        }
    }
    EXPECT_EQ(0, ComparePersonOrder(times[0], times[3]));
    EXPECT_EQ(0, ComparePersonOrder(times[2], times[2]));
    EXPECT_LT(ComparePersonOrder(times[1], times[0]), 0) << "the later conversation first";
    EXPECT_LT(ComparePersonOrder(times[0], times[2]), 0) << "no last time goes last";

    // CompareValueOrder puts the larger value first; -1 read as unsigned is the largest value, so
    // it sorts ahead of 5.
    EXPECT_EQ(0, CompareValueOrder(10, 10));
    EXPECT_LT(CompareValueOrder(12, 10), 0);
    EXPECT_GT(CompareValueOrder(10, 12), 0);
    EXPECT_LT(CompareValueOrder(-1, 5), 0) << "compared unsigned";
}

// BuildTreePersons keeps valid IDs with P2P history, newest last time first and a person with no
// time last; an alias holding format specifiers must come through verbatim.
TEST(TreeModelTest, PersonsWithHistoryLatestFirstTiesInMapOrder)
{
    CPeerMap peers;
    auto add = [&peers](DWORD id, const wchar_t* pszAlias, BYTE bHistory,
                        const CPackedDateTime& last) {
        CAliasInfo info;
        info.m_strAlias = pszAlias;
        info.m_bHaveP2P = bHistory;
        info.m_lastTime = last;
        peers[CUserID(id, 0)] = info;
    };
    add(234567, L"A", 1, Time(2008, 3, 1, 8));
    add(345678, L"B", 1, Time(2008, 3, 3, 8));
    add(456789, L"C", 0, Time(2008, 3, 9, 8));
    add(567890, L"D", 1, Time(2008, 3, 1, 8));
    add(678901, L"E%s%d", 1, CPackedDateTime());
    peers[CUserID()] = CAliasInfo();

    // Map iteration order need not match insertion order, so the test replays it with the same
    // filter to learn which of A and D must come first.
    std::vector<std::wstring> mapOrder;
    POSITION pos = peers.GetStartPosition();
    while (pos != nullptr) {
        CUserID id;
        CAliasInfo info;
        peers.GetNextAssoc(pos, id, info);
        if (id.IsValid() && info.m_bHaveP2P)
            mapOrder.push_back(info.m_strAlias.GetString());
    }
    const std::vector<TreePerson> persons = BuildTreePersons(peers);
    ASSERT_EQ(4u, persons.size()) << "C has no history; the empty ID is no person";
    EXPECT_STREQ(L"B", persons[0].strAlias.GetString());
    EXPECT_STREQ(L"E%s%d", persons[3].strAlias.GetString());
    // A and D tie: they keep the map's order.
    auto where = [&mapOrder](const wchar_t* p) {
        for (size_t i = 0; i < mapOrder.size(); ++i)
            if (mapOrder[i] == p)
                return i;
        return mapOrder.size();
    };
    const bool bAFirst = where(L"A") < where(L"D");
    EXPECT_STREQ(bAFirst ? L"A" : L"D", persons[1].strAlias.GetString());
}

// Days are offsets from one base. Equal neighbouring starts give one day and the result runs
// newest first; in {12, 10} the earlier day listed second yields no entry of its own.
TEST(TreeModelTest, MeetingDaysOnePerRunNewestFirst)
{
    const struct {
        std::vector<int> starts;
        std::vector<int> days;
    } cases[] = {
        {{10, 10, 12}, {12, 10}},
        {{}, {}},
        {{12, 10}, {12}},
        {{5, 7, 7, 9}, {9, 7, 5}},
    };
    for (const auto& c : cases) {
        BX_Array<CMeetRecord> meetings;
        for (int nDay : c.starts) {
            CMeetRecord m;
            m.m_dtStart.m_nDays = 733000 + nDay;
            meetings.Add(m);
        }
        std::vector<int> expected;
        for (int nDay : c.days) expected.push_back(733000 + nDay);
        EXPECT_EQ(expected, BuildMeetingDays(meetings));
    }
}

// A negative day formats as 1900-1-1; the format receives year, month and day in that order,
// unpadded.
TEST(TreeModelTest, DayTextOfAnInvalidDayIsTheEmptyDate)
{
    EXPECT_STREQ(L"1900-1-1", FormatDayText(L"%d-%d-%d", -5).GetString());
    BX_DateEx day;
    day.SetDate(2008, 3, 2);
    EXPECT_STREQ(L"2008-3-2", FormatDayText(L"%d-%d-%d", day.m_nDays).GetString());
}

// SortedDaysDesc returns the map's keys newest first; FindDayDesc gives a day's index in that
// array, or -1 when the day is absent or the array is empty.
TEST(DaysTest, DescendingArrayAndSearch)
{
    CP2PDayMap map;
    for (UINT nDay : {733100u, 733050u, 733200u}) map[nDay] = nullptr;
    const std::vector<int> days = SortedDaysDesc(map);
    EXPECT_EQ((std::vector<int>{733200, 733100, 733050}), days);
    EXPECT_EQ(0, FindDayDesc(days, 733200));
    EXPECT_EQ(1, FindDayDesc(days, 733100));
    EXPECT_EQ(2, FindDayDesc(days, 733050));
    EXPECT_EQ(-1, FindDayDesc(days, 733075));
    EXPECT_EQ(-1, FindDayDesc(std::vector<int>(), 733075));
}

// Length 0 is empty, 1 through 128 pass and 129 is too long.
TEST(SearchTextTest, OneTo128Characters)
{
    const struct {
        int nLength;
        SearchTextCheck check;
    } cases[] = {
        {0, kSearchTextEmpty}, {1, kSearchTextOk}, {128, kSearchTextOk}, {129, kSearchTextTooLong}};
    for (const auto& c : cases) {
        CStringW s;
        for (int i = 0; i < c.nLength; ++i) s += L'x';
        EXPECT_EQ(c.check, CheckSearchText(s)) << c.nLength;
    }
}

// A later date sorts first even with an earlier time (733001 at 0 before 733000 at 100); on the
// same date the later time sorts first.
TEST(PeerRowsTest, LatestLastMessageFirst)
{
    BX_DateEx d1(733000);
    BX_DateEx d2(733001);
    EXPECT_LT(ComparePeerRows(d2, BX_TimeEx(0), d1, BX_TimeEx(100)), 0);
    EXPECT_GT(ComparePeerRows(d1, BX_TimeEx(100), d1, BX_TimeEx(200)), 0);
    EXPECT_EQ(0, ComparePeerRows(d1, BX_TimeEx(100), d1, BX_TimeEx(100)));
}

// Times count 10000 units a second, so ((20*60+30)*60+15)*10000 shows as 20:30:15. The owner's
// header is the owner text verbatim, "%s" included, then a space, the verb and the time; the body
// gains a space and two line breaks, its "%" kept.
TEST(MessageRunsTest, HeaderColoursAndBodies)
{
    const CUserID owner(123456, 0);
    const CUserID peer(234567, 0);
    CP2PMsgRecord msg;
    msg.m_idSender = owner;
    msg.m_time = BX_TimeEx(((20 * 60 + 30) * 60 + 15) * 10000);
    msg.m_strMsgContent = L"100% sure";
    MessageRun run = MakeP2PRun(msg, owner, L"Me %s", L"Alice", L"says", L"SYSTEM");
    EXPECT_STREQ(L"Me %s says(20:30:15)\r\n", run.strHeader.GetString());
    EXPECT_EQ(static_cast<COLORREF>(kRunOwnerColour), run.clrHeader);
    EXPECT_STREQ(L"100% sure \r\n\r\n", run.strBody.GetString());
    EXPECT_EQ(static_cast<COLORREF>(kRunBodyColour), run.clrBody);

    // IDs sharing the first part but not the second are different people, so the header takes the
    // peer colour.
    msg.m_idSender = CUserID(234567, 1);  // same first part, another person
    run = MakeP2PRun(msg, CUserID(234567, 0), L"Me", L"Alice", L"says", L"SYSTEM");
    EXPECT_EQ(static_cast<COLORREF>(kRunPeerColour), run.clrHeader);

    // Message type 16 replaces the sender with the system text and gives header and body the same
    // typed colour.
    msg.m_nMsgType = 16;
    run = MakeP2PRun(msg, owner, L"Me", L"Alice", L"says", L"SYSTEM");
    EXPECT_STREQ(L"SYSTEM(20:30:15)\r\n", run.strHeader.GetString());
    EXPECT_EQ(static_cast<COLORREF>(kRunTypedColour), run.clrHeader);
    EXPECT_EQ(run.clrHeader, run.clrBody);
    (void)peer;
}

// 864000000 is 24 hours at 10000 units a second, past the day's last moment, so like -1 it prints
// as midnight; a negative day prints 1900-01-01. Unlike FormatDayText the fields are zero-padded,
// and the header puts a colon between the verb and the bracketed time.
TEST(ResultCellsTest, TimesOutsideADayShowMidnight)
{
    BX_DateEx day;
    day.SetDate(2008, 3, 1);
    EXPECT_STREQ(L"2008-03-01 20:30:15",
                 FormatResultDateTime(day.m_nDays, ((20 * 60 + 30) * 60 + 15) * 10000).GetString());
    EXPECT_STREQ(L"2008-03-01 00:00:00", FormatResultDateTime(day.m_nDays, 864000000).GetString());
    EXPECT_STREQ(L"2008-03-01 00:00:00", FormatResultDateTime(day.m_nDays, -1).GetString());
    EXPECT_STREQ(L"1900-01-01 00:00:00", FormatResultDateTime(-3, 0).GetString());
    EXPECT_STREQ(L"50% off says:(2008-03-01 00:00:00)\r\n",
                 FormatResultHeader(L"50% off", L"says", day.m_nDays, 0).GetString());
}

}  // namespace
