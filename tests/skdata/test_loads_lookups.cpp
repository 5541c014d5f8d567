// The data manager's loads and look-ups over a small client-written history.
#include "datamanager_test_support.h"

using namespace skdm_test;

namespace {

class LoadsTest : public StandardHistoryTest {};

std::vector<std::wstring> Texts(const BX_List<CP2PMsgRecord>& list)
{
    std::vector<std::wstring> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        out.push_back(list.GetNext(pos).m_strMsgContent.GetString());
    }
    return out;
}

std::vector<std::wstring> Texts(const BX_List<CConvMsgRecord>& list)
{
    std::vector<std::wstring> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        out.push_back(list.GetNext(pos).m_strMsgContent.GetString());
    }
    return out;
}

}  // namespace

TEST_F(LoadsTest, PersonDayLoads)
{
    BX_List<CP2PMsgRecord> list;
    // Day(...).m_nDays selects one calendar day. The three texts of PeerA on 2008-03-01 come back
    // in the order a1, a2, a3, the reverse of the page load below.
    EXPECT_TRUE(m_data->LoadP2PDay(list, PeerA(), Day(2008, 3, 1).m_nDays));
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"a1 hello", L"a2 hi", L"a3 bye"}));

    BX_List<CP2PMsgRecord> all;
    // A day of 0 drops the day filter and loads every message of the peer: 5 rows against the 3 of
    // that single day.
    EXPECT_TRUE(m_data->LoadP2PDay(all, PeerA(), 0));
    EXPECT_EQ(all.GetCount(), 5);

    // A day without messages, a peer without table, an ID of kind 0: nothing, false.
    BX_List<CP2PMsgRecord> none;
    EXPECT_FALSE(m_data->LoadP2PDay(none, PeerB(), Day(2008, 3, 2).m_nDays));
    EXPECT_FALSE(m_data->LoadP2PDay(none, PeerNoHistory(), 0));
    // CUserID() is the default, empty ID, and it gets the same false as a peer without a table.
    EXPECT_FALSE(m_data->LoadP2PDay(none, CUserID(), 0));
    EXPECT_EQ(none.GetCount(), 0);

    // The answer is about this load, not about what the list held before.
    EXPECT_FALSE(m_data->LoadP2PDay(list, PeerB(), Day(2008, 3, 2).m_nDays));
}

TEST_F(LoadsTest, PagesOfPersonMeetingAndGroup)
{
    CP2PPageQuery p2p;
    p2p.m_nDay = Day(2008, 3, 1).m_nDays;
    p2p.m_nPeerID1 = static_cast<int>(PeerA().GetPart1());
    BX_List<CP2PMsgRecord> list;
    // The page load returns the row count and also writes it into m_nRowCount of the query. The
    // rows come newest first, so a3 leads.
    EXPECT_EQ(m_data->LoadP2PPage(list, p2p), 3);
    EXPECT_EQ(p2p.m_nRowCount, 3);
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"a3 bye", L"a2 hi", L"a1 hello"}));

    CMeetPageQuery meet;
    meet.m_nMeetID = 7;
    // A meeting is chosen by its meeting ID together with the first part of its initiator's ID.
    meet.m_nInitiatorID1 = static_cast<int>(PeerA().GetPart1());
    BX_List<CConvMsgRecord> conv;
    EXPECT_EQ(m_data->LoadMeetingPage(conv, meet), 2);
    EXPECT_EQ(meet.m_nRowCount, 2);
    EXPECT_EQ(Texts(conv), (std::vector<std::wstring>{L"m7b", L"m7a"}));

    CGroupPageQuery group;
    group.m_nGrpID = kGroupRnD;
    group.m_nDay = Day(2008, 3, 1).m_nDays;
    // The conv list still holds the two meeting rows, yet only g2 and g1 are expected, so this
    // load replaces what the list held.
    EXPECT_EQ(m_data->LoadGroupPage(conv, group), 2);
    EXPECT_EQ(group.m_nRowCount, 2);
    EXPECT_EQ(Texts(conv), (std::vector<std::wstring>{L"g2", L"g1"}));
}

TEST_F(LoadsTest, MeetingGroupAndSmsLoads)
{
    BX_List<CConvMsgRecord> conv;
    EXPECT_TRUE(m_data->LoadMeetingMessages(PeerA(), 7, conv));
    // Meeting messages load oldest first here, while the meeting page above returns them newest
    // first.
    EXPECT_EQ(Texts(conv), (std::vector<std::wstring>{L"m7a", L"m7b"}));
    // Always true, also for a meeting without messages.
    EXPECT_TRUE(m_data->LoadMeetingMessages(PeerB(), 99, conv));
    // The two rows of meeting 7 are gone after this call, so the list is emptied even when no
    // message matches.
    EXPECT_EQ(conv.GetCount(), 0);

    EXPECT_TRUE(m_data->LoadGroupDay(conv, kGroupRnD, Day(2008, 3, 1).m_nDays));
    EXPECT_EQ(Texts(conv), (std::vector<std::wstring>{L"g1", L"g2"}));
    // As with persons, a day of 0 loads every message of the group: 3 rows.
    EXPECT_TRUE(m_data->LoadGroupDay(conv, kGroupRnD, 0));
    EXPECT_EQ(conv.GetCount(), 3);
    // kGroupOps has no message on 2008-03-01, so the call returns false.
    EXPECT_FALSE(m_data->LoadGroupDay(conv, kGroupOps, Day(2008, 3, 1).m_nDays));

    BX_List<CSmsRecord> sms;
    // Unlike the bool loads, LoadSmsDay reports success as 0. Its records arrive without their
    // text; LoadSmsContent fills m_strContent for one record and returns SQLITE_ROW.
    EXPECT_EQ(m_data->LoadSmsDay(Day(2008, 3, 1), sms), 0);
    ASSERT_EQ(sms.GetCount(), 2);
    CSmsRecord first = sms.GetHead();
    EXPECT_TRUE(first.m_strContent.IsEmpty());
    EXPECT_EQ(m_data->LoadSmsContent(first), SQLITE_ROW);
    EXPECT_EQ(first.m_strContent, L"sms one");
}

TEST_F(LoadsTest, LastTimesMemoAndPicture)
{
    BX_DateTimeEx last;
    m_data->GetP2PLastTimeOfDay(last, Day(2008, 3, 1), PeerA());
    EXPECT_EQ(last, At(2008, 3, 1, 20, 30, 15));
    // For a day without messages, the result is midnight of that day.
    m_data->GetP2PLastTimeOfDay(last, Day(2008, 3, 4), PeerA());
    EXPECT_EQ(last, At(2008, 3, 4, 0, 0, 0));
    m_data->GetGroupLastTimeOfDay(last, Day(2008, 3, 1), kGroupRnD);
    EXPECT_EQ(last, At(2008, 3, 1, 10, 1, 0));

    CStringW memo;
    EXPECT_TRUE(m_data->GetGroupMemo(kGroupRnD, memo));
    EXPECT_EQ(memo, L"234567,345678");

    CStringW path;
    // The return value is 0 both for a known index and for an unknown one. Only the path tells
    // them apart: it is empty for 13.
    EXPECT_EQ(m_data->GetBmpPathByIndex(12, path), 0);
    EXPECT_EQ(path, L"pic12.bmp");
    EXPECT_EQ(m_data->GetBmpPathByIndex(13, path), 0);
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(LoadsTest, AliasesNamesAndFlags)
{
    struct AliasCase {
        CUserID id;
        const wchar_t* expected;
    };
    // An unknown ID falls back to its digits. For a two-part ID the two parts are written one
    // after the other (90001 and 11 give 9000111). The empty ID gives a fixed text.
    const AliasCase aliases[] = {
        {PeerA(), L"Alice"},
        {PeerPair(), L""},                // an empty alias stays empty
        {CUserID(567890, 0), L"567890"},  // unknown: the ID text
        {CUserID(90001, 11), L"9000111"},
        {CUserID(), L"Invalid ID"},
    };
    for (const AliasCase& c : aliases) {
        EXPECT_EQ(m_data->GetAlias(c.id), c.expected) << IdText(c.id);
    }

    EXPECT_EQ(m_data->GetGroupName(kGroupRnD), L"研发");
    // An unknown group ID gives its number as text, and a negative number keeps its minus sign.
    EXPECT_EQ(m_data->GetGroupName(1234), L"1234");
    EXPECT_EQ(m_data->GetGroupName(-5), L"-5");
    // FindGroup returns a pointer into the manager's groups, or nullptr for an ID it does not
    // know.
    ASSERT_NE(m_data->FindGroup(kGroupRnD), nullptr);
    EXPECT_EQ(m_data->FindGroup(kGroupRnD)->m_nGrpID, kGroupRnD);
    EXPECT_EQ(m_data->FindGroup(1234), nullptr);

    EXPECT_TRUE(m_data->HasP2PHistory(Owner()));  // the owner always
    EXPECT_TRUE(m_data->HasP2PHistory(PeerA()));
    EXPECT_FALSE(m_data->HasP2PHistory(PeerNoHistory()));
    EXPECT_FALSE(m_data->HasP2PHistory(CUserID(567890, 0)));

    // The history has meetings on 03-01 and 03-02 only, so the days just before and after give
    // false.
    EXPECT_TRUE(m_data->HasMeetingOnDate(Day(2008, 3, 1)));
    EXPECT_TRUE(m_data->HasMeetingOnDate(Day(2008, 3, 2)));
    EXPECT_FALSE(m_data->HasMeetingOnDate(Day(2008, 3, 3)));
    EXPECT_FALSE(m_data->HasMeetingOnDate(Day(2008, 2, 29)));
}
