// The client link's message records at the data manager: the caches and day indexes they change,
// the flags they answer, and that with writes suppressed (as in the viewer) the history file is
// left byte for byte as it was, while with writes allowed the rows reach the file.
#include "datamanager_test_support.h"

using namespace skdm_test;

namespace {

class ClientRecordsTest : public DataManagerTest {
protected:
    void SetUp() override
    {
        DataManagerTest::SetUp();
        WriteStandardHistory(*NewHistory());
    }
    void TearDown() override
    {
        m_data.reset();
        DataManagerTest::TearDown();
    }
    std::unique_ptr<CScrollkeepData> m_data;
};

const CUserID kNewPeer(567890, 0);

struct Flags {
    bool a = false;
    bool b = false;
    bool c = false;
};

// One of each record, as the client link hands them on.
void FeedOneOfEach(CScrollkeepData& d, Flags& p2p, Flags& typed, Flags& meet, Flags& group)
{
    EXPECT_TRUE(d.AddP2PMessage(Owner(), L"Me", kNewPeer, L"Newcomer", L"hello 'new' 100%",
                                L"2008-03-05 10:00:00", p2p.a, p2p.b));
    EXPECT_TRUE(d.AddTypedP2PMessage(PeerB(), L"Bob", Owner(), L"Me", L"typed",
                                     L"2008-03-01 13:00:00", 5, typed.a, typed.b));
    EXPECT_TRUE(d.AddMeetingMessage(PeerB(), 77, PeerA(), L"Alice", CUserID(), nullptr,
                                    L"meeting text", L"2008-03-05 11:00:00", meet.a, meet.b));
    EXPECT_TRUE(d.AddGroupMessage(2001, L"新组", kNewPeer, L"Newcomer", CUserID(), nullptr,
                                  L"group text", L"2008-03-05 12:00:00", group.a, group.b,
                                  group.c));
}

}  // namespace

TEST_F(ClientRecordsTest, SuppressedWritesLeaveTheFileByteIdentical)
{
    m_data = OpenData(false);
    const std::string before = FileBytes();
    ASSERT_FALSE(before.empty());

    Flags p2p, typed, meet, group;
    FeedOneOfEach(*m_data, p2p, typed, meet, group);
    // A second message of the new peer and of the new group the same day.
    Flags p2p2, group2;
    EXPECT_TRUE(m_data->AddP2PMessage(kNewPeer, L"Newcomer", Owner(), L"Me", L"reply",
                                      L"2008-03-05 10:01:00", p2p2.a, p2p2.b));
    EXPECT_TRUE(m_data->AddGroupMessage(2001, L"新组", PeerA(), L"Alice", CUserID(), nullptr,
                                        L"more", L"2008-03-05 12:30:00", group2.a, group2.b,
                                        group2.c));

    EXPECT_EQ(FileBytes(), before);

    // The caches and day indexes follow all the same.
    EXPECT_TRUE(p2p.a);
    EXPECT_TRUE(p2p.b);
    EXPECT_FALSE(p2p2.a);
    EXPECT_FALSE(p2p2.b);
    EXPECT_TRUE(HasFlag(*m_data, kNewPeer));
    EXPECT_EQ(m_data->GetAlias(kNewPeer), L"Newcomer");
    EXPECT_EQ(PeersOfDay(*m_data, 2008, 3, 5), std::vector<std::string>{"567890"});
    // B has history and 03-01 lists B already: the typed record changes nothing.
    EXPECT_FALSE(typed.a);
    EXPECT_FALSE(typed.b);
    EXPECT_EQ(PeersOfDay(*m_data, 2008, 3, 1), (std::vector<std::string>{"234567", "345678"}));

    EXPECT_TRUE(meet.a);
    EXPECT_TRUE(meet.b);
    ASSERT_EQ(m_data->m_arrMeetings.GetSize(), 4);
    const CMeetRecord& added = m_data->m_arrMeetings[3];
    EXPECT_EQ(added.m_idInitiator, PeerB());
    EXPECT_EQ(added.m_nMeetID, 77);
    EXPECT_EQ(added.m_nIndexID, 4);
    EXPECT_EQ(added.m_dtStart, At(2008, 3, 5, 11, 0, 0));
    EXPECT_TRUE(m_data->HasMeetingOnDate(Day(2008, 3, 5)));

    EXPECT_TRUE(group.a);
    EXPECT_TRUE(group.b);
    EXPECT_TRUE(group.c);
    EXPECT_FALSE(group2.a);
    EXPECT_FALSE(group2.b);
    EXPECT_FALSE(group2.c);
    EXPECT_EQ(m_data->GetGroupName(2001), L"新组");
    EXPECT_EQ(GroupsOfDay(*m_data, 2008, 3, 5), std::vector<int>{2001});
}

TEST_F(ClientRecordsTest, WritesReachTheFileAndSurviveReopen)
{
    m_data = OpenData(true);
    Flags p2p, typed, meet, group;
    FeedOneOfEach(*m_data, p2p, typed, meet, group);
    EXPECT_TRUE(p2p.a && p2p.b && meet.a && meet.b && group.a && group.b && group.c);

    {
        CRawDb raw = Raw();
        EXPECT_EQ(raw.Text("select UserAlias||'|'||HaveP2p from tblIDAlias where "
                           "UserID='567890'"),
                  "Newcomer|1");
        EXPECT_EQ(raw.Text("select SenderID||'|'||SendTime||'|'||MsgType from tbl567890"),
                  "123456|2008-03-05 10:00:00|0");
        EXPECT_EQ(
            raw.Text("select ListUserIDs from tblP2PDate where P2PDate=" + DayNumber(2008, 3, 5)),
            "567890");
        EXPECT_EQ(raw.Text("select MsgType from tbl345678 where SendTime='2008-03-01 13:00:00'"),
                  "16");  // flag byte 5 counts as set
        EXPECT_EQ(raw.Int("select count(*) from tblMeets where InitiatorID='345678' and "
                          "MeetID=77"),
                  1);
        EXPECT_EQ(raw.Text("select SenderID||'|'||RecvID||'|'||SendTime from tblMConv345678 "
                           "where MeetID=77"),
                  "234567|0|2008-03-05 11:00:00");
        EXPECT_EQ(raw.Int("select count(*) from tblGrpConv2001"), 1);
        EXPECT_EQ(raw.Text("select ListGroupIDs from tblGroupDate where GroupDate=" +
                           DayNumber(2008, 3, 5)),
                  "2001");
        EXPECT_EQ(raw.Text("select UserAlias||'|'||HaveP2p from tblIDAlias where "
                           "UserID='567890'"),
                  "Newcomer|1");
    }
    // The message text is stored as sent (quotes and percent signs are bound, not formatted).
    BX_List<CP2PMsgRecord> list;
    ASSERT_TRUE(m_data->LoadP2PDay(list, kNewPeer, 0));
    EXPECT_EQ(list.GetHead().m_strMsgContent, L"hello 'new' 100%");

    // The meeting row the store adds starts when it is written (as the client's do), so the
    // meetings are left out of the comparison.
    auto withoutMeetings = [](const std::string& s) { return s.substr(0, s.find("meetings:")); };
    const std::string caches = withoutMeetings(CacheSummary(*m_data));
    m_data.reset();
    m_data = OpenData(true);
    EXPECT_EQ(withoutMeetings(CacheSummary(*m_data)), caches);
    EXPECT_EQ(m_data->m_arrMeetings.GetSize(), 4);
}

TEST_F(ClientRecordsTest, FlagsOfTheRecordSequences)
{
    m_data = OpenData(false);
    bool bNewPeer = true, bNewDay = true;
    // Known peer with history, on a day the index lists it: neither flag.
    EXPECT_TRUE(m_data->AddP2PMessage(PeerA(), L"Alice", Owner(), L"Me", L"x",
                                      L"2008-03-01 21:00:00", bNewPeer, bNewDay));
    EXPECT_FALSE(bNewPeer);
    EXPECT_FALSE(bNewDay);
    // Known peer, a day in the index without it: appended, still neither flag.
    EXPECT_TRUE(m_data->AddP2PMessage(PeerA(), L"Alice", Owner(), L"Me", L"x",
                                      L"2008-03-03 21:00:00", bNewPeer, bNewDay));
    EXPECT_FALSE(bNewPeer);
    EXPECT_FALSE(bNewDay);
    EXPECT_EQ(PeersOfDay(*m_data, 2008, 3, 3), (std::vector<std::string>{"345678", "234567"}));
    // Known peer without history: new peer; the alias follows the record.
    EXPECT_TRUE(m_data->AddP2PMessage(Owner(), L"Me", PeerNoHistory(), L"Somebody", L"x",
                                      L"2008-03-03 22:00:00", bNewPeer, bNewDay));
    EXPECT_TRUE(bNewPeer);
    EXPECT_FALSE(bNewDay);
    EXPECT_TRUE(HasFlag(*m_data, PeerNoHistory()));
    EXPECT_EQ(m_data->GetAlias(PeerNoHistory()), L"Somebody");

    // A typed record of a peer without history sets it up like a plain one.
    const CUserID typedPeer(678901, 0);
    EXPECT_TRUE(m_data->AddTypedP2PMessage(typedPeer, L"Typed", Owner(), L"Me", L"t",
                                           L"2008-03-06 08:00:00", 0, bNewPeer, bNewDay));
    EXPECT_TRUE(bNewPeer);
    EXPECT_TRUE(bNewDay);

    // A meeting known on one day is not found on another: a second record, same key.
    bool bNewMeeting = false;
    EXPECT_TRUE(m_data->AddMeetingMessage(PeerA(), 9, PeerB(), L"Bob", CUserID(), nullptr, L"m",
                                          L"2008-03-02 23:00:00", bNewMeeting, bNewDay));
    EXPECT_FALSE(bNewMeeting);  // started 03-02, found
    EXPECT_FALSE(bNewDay);
    EXPECT_TRUE(m_data->AddMeetingMessage(PeerA(), 9, PeerB(), L"Bob", CUserID(), nullptr, L"m",
                                          L"2008-03-03 00:10:00", bNewMeeting, bNewDay));
    EXPECT_TRUE(bNewMeeting);
    EXPECT_TRUE(bNewDay);
    ASSERT_EQ(m_data->m_arrMeetings.GetSize(), 4);
    EXPECT_EQ(m_data->m_arrMeetings[3].m_nMeetID, 9);

    // A known group under a new name is renamed; a known day gets the group added.
    bool bNewGroup = true, bAdded = false;
    EXPECT_TRUE(m_data->AddGroupMessage(kGroupOps, L"Operations", PeerB(), L"Bob", CUserID(),
                                        nullptr, L"o", L"2008-03-01 09:00:00", bNewGroup, bNewDay,
                                        bAdded));
    EXPECT_FALSE(bNewGroup);
    EXPECT_FALSE(bNewDay);
    EXPECT_TRUE(bAdded);
    EXPECT_EQ(m_data->GetGroupName(kGroupOps), L"Operations");
    EXPECT_EQ(GroupsOfDay(*m_data, 2008, 3, 1), (std::vector<int>{kGroupRnD, kGroupOps}));
}

TEST_F(ClientRecordsTest, MissingOrUnreadableTimeFilesTheMessageToday)
{
    m_data = OpenData(false);
    BX_DateEx today;
    today.SetTimeT(::time(nullptr));
    bool bNewPeer = false, bNewDay = false;
    EXPECT_TRUE(m_data->AddP2PMessage(Owner(), L"Me", PeerA(), L"Alice", L"now", nullptr, bNewPeer,
                                      bNewDay));
    EXPECT_TRUE(m_data->AddP2PMessage(Owner(), L"Me", PeerB(), L"Bob", L"garbled", L"not a time",
                                      bNewPeer, bNewDay));
    const std::vector<std::string> peers =
        PeersOfDay(*m_data, today.GetYear(), today.GetMonth(), today.GetDay());
    EXPECT_EQ(peers, (std::vector<std::string>{"234567", "345678"}));
}

TEST_F(ClientRecordsTest, RecordWithoutValidPeerIsRefused)
{
    m_data = OpenData(true);
    const std::string caches = CacheSummary(*m_data);
    const std::string bytes = FileBytes();
    bool bNewPeer = true, bNewDay = true, bNewMeeting = true;
    EXPECT_FALSE(m_data->AddP2PMessage(Owner(), L"Me", CUserID(), L"?", L"x",
                                       L"2008-03-05 10:00:00", bNewPeer, bNewDay));
    EXPECT_FALSE(bNewPeer);
    EXPECT_FALSE(bNewDay);
    EXPECT_FALSE(m_data->AddTypedP2PMessage(CUserID(5, 0), L"?", Owner(), L"Me", L"x", nullptr, 1,
                                            bNewPeer, bNewDay));
    EXPECT_FALSE(m_data->AddMeetingMessage(CUserID(), 1, PeerA(), L"Alice", CUserID(), nullptr,
                                           L"x", nullptr, bNewMeeting, bNewDay));
    EXPECT_EQ(CacheSummary(*m_data), caches);
    EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(ClientRecordsTest, StoredAliasesFollowTheRecord)
{
    m_data = OpenData(true);
    bool bNewPeer = false, bNewDay = false;
    // The peer writes to the owner: the peer's row gets the sender alias, the owner's row the
    // receiver alias.
    EXPECT_TRUE(m_data->AddP2PMessage(PeerA(), L"Alice Liddell", Owner(), L"我", L"x",
                                      L"2008-03-01 22:00:00", bNewPeer, bNewDay));
    CRawDb raw = Raw();
    EXPECT_EQ(raw.Text("select UserAlias from tblIDAlias where UserID='234567'"), "Alice Liddell");
    EXPECT_EQ(raw.Text("select UserAlias from tblIDAlias where UserID='123456'"), Utf8Of(L"我"));
    EXPECT_EQ(m_data->GetAlias(PeerA()), L"Alice Liddell");
    // A meeting sender's stored alias follows too; the cache keeps its own.
    bool bNewMeeting = false;
    EXPECT_TRUE(m_data->AddMeetingMessage(PeerA(), 7, PeerB(), L"Robert", CUserID(), nullptr, L"m",
                                          L"2008-03-01 09:30:00", bNewMeeting, bNewDay));
    EXPECT_EQ(raw.Text("select UserAlias from tblIDAlias where UserID='345678'"), "Robert");
    EXPECT_EQ(m_data->GetAlias(PeerB()), L"Bob");
}
