// History records: copying rules, members, sort orders, the paging contract and the picture
// markup of message texts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "HistoryRecords.h"

namespace {

TEST(RecordsTest, P2PRecordCopyRangeTestsDateAndTime)
{
    CP2PMsgRecord src;
    src.m_nIndexID = 7;
    src.m_idSender.Set(12345, 0);
    // The copy constructor and the assignment both range-check the day and time. The day -5 is
    // replaced by 693961, the default of an empty record, and the time 864000000 becomes 0.
    src.m_date.m_nDays = -5;
    src.m_time.m_nTime = 864000000;
    src.m_nMsgType = 16;
    src.m_strMsgContent = L"it's";

    CP2PMsgRecord copy(src);
    EXPECT_EQ(7, copy.m_nIndexID);
    EXPECT_TRUE(copy.m_idSender == CUserID(12345, 0));
    EXPECT_EQ(693961, copy.m_date.m_nDays);
    EXPECT_EQ(0, copy.m_time.m_nTime);
    EXPECT_EQ(16, copy.m_nMsgType);
    EXPECT_TRUE(copy.m_strMsgContent == L"it's");

    src.m_date.m_nDays = 733106;
    // 863999999 is kept, so 864000000 is the first time value refused. The day 733106 is accepted
    // too.
    src.m_time.m_nTime = 863999999;
    CP2PMsgRecord assigned;
    assigned = src;
    EXPECT_EQ(733106, assigned.m_date.m_nDays);
    EXPECT_EQ(863999999, assigned.m_time.m_nTime);

    CP2PMsgItem item;
    // The record part is assigned through a cast to the base class, and m_byOrigin is set
    // separately. Copying the item must carry both.
    static_cast<CP2PMsgRecord&>(item) = src;
    item.m_byOrigin = ORIGIN_BACKUP;
    CP2PMsgItem itemCopy(item);
    EXPECT_EQ(ORIGIN_BACKUP, itemCopy.m_byOrigin);
    EXPECT_EQ(733106, itemCopy.m_date.m_nDays);
}

TEST(RecordsTest, DefaultsMatchTheEmptyRow)
{
    CP2PMsgRecord p;
    EXPECT_TRUE(p.m_idSender.IsEmpty());
    // 693961 is the same day value that the copy range check falls back to.
    EXPECT_EQ(693961, p.m_date.m_nDays);
    EXPECT_EQ(0, p.m_time.m_nTime);
    EXPECT_EQ(0, p.m_nMsgType);
    EXPECT_TRUE(p.m_strMsgContent.IsEmpty());

    CConvMsgRecord c;
    EXPECT_TRUE(c.m_idReceiver.IsEmpty());
    EXPECT_EQ(693961, c.m_dtSend.m_nDays);

    CAliasInfo a;
    // The reserved field starts at -1 in CAliasInfo and in CGroupInfo. The last time starts at
    // kind 0.
    EXPECT_EQ(-1, a.m_nReserved);
    EXPECT_EQ(0, a.m_bHaveP2P);
    EXPECT_EQ(0, a.m_lastTime.GetKind());

    CGroupInfo g;
    EXPECT_EQ(-1, g.m_nReserved);

    CSmsRecord s;
    EXPECT_EQ(693961, s.m_dtSend.m_nDays);
    EXPECT_TRUE(s.m_strContent.IsEmpty());
}

TEST(RecordsTest, GroupAddMemberAppendsOnlyNewIDs)
{
    CGroupInfo g;
    EXPECT_TRUE(g.AddMember(CUserID(90001, 10)));
    // A second add of the same ID returns false and appends nothing.
    EXPECT_FALSE(g.AddMember(CUserID(90001, 10)));
    EXPECT_EQ(1, g.m_arrMembers.GetSize());
    // IDs are compared on both parts: a difference in either part counts as a new member.
    EXPECT_TRUE(g.AddMember(CUserID(90001, 11)));  // differs in one part only
    EXPECT_TRUE(g.AddMember(CUserID(12345, 10)));
    ASSERT_EQ(3, g.m_arrMembers.GetSize());
    EXPECT_TRUE(g.m_arrMembers[2] == CUserID(12345, 10));  // appended at the end
}

TEST(RecordsTest, CopiesOwnTheirLists)
{
    CMeetRecord m;
    m.m_nMeetID = 5;
    m.m_arrAttendees.Add(CUserID(12345, 0));
    // Each copy gets its own attendee array, so an add to the copy leaves the source at one
    // element.
    CMeetRecord mc(m);
    mc.m_arrAttendees.Add(CUserID(23456, 0));
    EXPECT_EQ(1, m.m_arrAttendees.GetSize());
    EXPECT_EQ(2, mc.m_arrAttendees.GetSize());
    EXPECT_EQ(5, mc.m_nMeetID);

    CDepInfo d;
    d.m_strName = L"R&D \x90E8";
    d.m_nDepID = 3;
    d.m_arrChildDeps.Add(4);
    d.m_arrNodeIDs.Add(100);
    d.m_arrUsers.Add(CUserID(12345, 0));
    // All three arrays and the name are copied. Adding a node ID to the copy leaves the source's
    // array at size 1.
    CDepInfo dc(d);
    dc.m_arrNodeIDs.Add(101);
    EXPECT_TRUE(dc.m_strName == d.m_strName);
    EXPECT_EQ(1, d.m_arrNodeIDs.GetSize());
    EXPECT_EQ(2, dc.m_arrNodeIDs.GetSize());
    EXPECT_EQ(4, dc.m_arrChildDeps[0]);
    EXPECT_TRUE(dc.m_arrUsers[0] == CUserID(12345, 0));
}

TEST(RecordsTest, RecordsSurviveArrayGrowthAndQuicksort)
{
    // The containers move elements bitwise; strings and nested arrays must come through intact.
    BX_Array<CMeetRecord> meetings;
    for (int i = 0; i < 300; ++i) {
        CMeetRecord m;
        m.m_nIndexID = i;
        // Because 7919 and 300 share no factor, i * 7919 % 300 takes each value from 0 to 299
        // exactly once. This gives a shuffled order with no equal keys.
        m.m_dtStart.m_nDays = 733000 + (i * 7919) % 300;  // shuffled days, each once
        m.m_dtStart.m_Time = 1000;
        m.m_arrAttendees.Add(CUserID(10000 + i, 0));
        meetings.Add(m);
    }
    // qsort moves the records as raw bytes, and CompareMeetByStart orders them by start ascending.
    std::qsort(meetings.GetData(), static_cast<size_t>(meetings.GetSize()), sizeof(CMeetRecord),
               CompareMeetByStart);
    for (int i = 0; i < meetings.GetSize(); ++i) {
        const CMeetRecord& m = meetings[i];
        EXPECT_EQ(733000 + i, m.m_dtStart.m_nDays);
        ASSERT_EQ(1, m.m_arrAttendees.GetSize());
        // The attendee part must still match the record's own m_nIndexID. This shows each string
        // and array travelled with its record.
        EXPECT_EQ(static_cast<DWORD>(10000 + m.m_nIndexID), m.m_arrAttendees[0].m_dwPart1);
    }
}

TEST(RecordsTest, SortOrdersCompareDayThenTime)
{
    CSearchResult a, b;
    a.m_dtSend.m_nDays = 733000;
    a.m_dtSend.m_Time = 5;
    b.m_dtSend.m_nDays = 733000;
    b.m_dtSend.m_Time = 6;
    // CompareByDateTimeDesc returns 1 when the first result is older, so sorting puts the newest
    // first.
    EXPECT_EQ(1, CompareByDateTimeDesc(&a, &b));  // newest first
    EXPECT_EQ(-1, CompareByDateTimeDesc(&b, &a));
    EXPECT_EQ(0, CompareByDateTimeDesc(&a, &a));
    b.m_dtSend.m_nDays = 732999;
    // The day is compared before the time: a has the later day here, so it sorts first despite its
    // smaller time.
    EXPECT_EQ(-1, CompareByDateTimeDesc(&a, &b));

    CP2PMsgItem p, q;
    p.m_date.m_nDays = 733000;
    // m_time takes a plain int by assignment.
    p.m_time = 100;
    q.m_date.m_nDays = 733001;
    q.m_time = 0;
    // The later day wins even though q's time of 0 is smaller than p's 100.
    EXPECT_EQ(-1, CompareByDateTimeAsc(&p, &q));
    EXPECT_EQ(1, CompareByDateTimeAsc(&q, &p));

    CConvMsgItem c, d;
    c.m_dtSend.m_nDays = d.m_dtSend.m_nDays = 733000;
    c.m_dtSend.m_Time = 10;
    d.m_dtSend.m_Time = 20;
    EXPECT_EQ(-1, CompareMsgBySendTime(&c, &d));
    EXPECT_EQ(0, CompareMsgBySendTime(&d, &d));
}

TEST(RecordsTest, PagingContract)
{
    using namespace HistoryPaging;
    // IsFirstCall is true only when both arguments are 0.
    EXPECT_TRUE(IsFirstCall(0, 0));
    EXPECT_FALSE(IsFirstCall(450, 0));
    EXPECT_FALSE(IsFirstCall(0, 1));
    // PageCount is the row count divided by 200, rounded up: 450 rows give 3 pages, 201 give 2.
    // Zero or negative counts give 0.
    EXPECT_EQ(3, PageCount(450));
    EXPECT_EQ(1, PageCount(200));
    EXPECT_EQ(2, PageCount(201));
    EXPECT_EQ(0, PageCount(0));
    EXPECT_EQ(0, PageCount(-1));
    // 450 rows in 3 pages: page 3 is the newest 200, page 1 the oldest 50.
    EXPECT_EQ(0, OffsetRows(3, 3));
    // OffsetRows(pages, page) gives 0 for the last page and 200 more for each page before it. Page
    // 0 also gives 0.
    EXPECT_EQ(200, OffsetRows(3, 2));
    EXPECT_EQ(400, OffsetRows(3, 1));
    EXPECT_EQ(0, OffsetRows(3, 0));

    CP2PPageQuery q;
    q.m_nPeerID1 = 90001;
    q.m_nPeerID2 = 10;
    // GetPeer joins the two int fields into one ID. A new query starts with a row count of 0.
    EXPECT_TRUE(q.GetPeer() == CUserID(90001, 10));
    EXPECT_EQ(0, q.m_nRowCount);
    CMeetPageQuery mq;
    mq.m_nInitiatorID1 = 12345;
    EXPECT_TRUE(mq.GetInitiator() == CUserID(12345, 0));
    CGroupPageQuery gq;
    EXPECT_EQ(0, gq.m_nDay);
}

TEST(RecordsTest, PictureMarkupIsTokenOpenDigitsClose)
{
    // The picture markup is the token followed by FormatPictureRef of the index.
    EXPECT_TRUE(HistoryMarkup::FormatPicture(12) == L"/-ur-/[12-/]");
    CStringW text = CStringW(L"look: ") + HistoryMarkup::FormatPicture(12) + L" nice";
    EXPECT_TRUE(text == L"look: /-ur-/[12-/] nice");

    const wchar_t* pszToken = wcsstr(text, HistoryMarkup::kPictureToken);
    ASSERT_NE(nullptr, pszToken);
    long long llIndex = -1;
    int nConsumed = -1;
    // Four characters past the found token is where "-/[12-/]" begins in this text. Parsing
    // returns the index and the number of characters it read.
    ASSERT_TRUE(HistoryMarkup::ParsePictureRef(pszToken + 4, llIndex, nConsumed));
    EXPECT_EQ(12, llIndex);
    EXPECT_EQ(8, nConsumed);  // "-/[" "12" "-/]"
    EXPECT_TRUE(CStringW(pszToken + 4 + nConsumed) == L" nice");

    // On failure both outputs are reset to 0.
    EXPECT_FALSE(HistoryMarkup::ParsePictureRef(L" text", llIndex, nConsumed));
    EXPECT_EQ(0, llIndex);
    EXPECT_EQ(0, nConsumed);
    // A reference without its closing part fails.
    EXPECT_FALSE(HistoryMarkup::ParsePictureRef(L"-/[12 and more", llIndex, nConsumed));
    EXPECT_FALSE(HistoryMarkup::ParsePictureRef(nullptr, llIndex, nConsumed));
    // Index 0 is formatted the same way as any other.
    EXPECT_TRUE(HistoryMarkup::FormatPictureRef(0) == L"-/[0-/]");
}

}  // namespace
