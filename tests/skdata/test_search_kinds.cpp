// The history search on the UI thread: hits of each kind and their targets, the narrowing items
// (a person by its whole ID, a meeting day, a group), texts that are special to SQL, the order of
// the results and the end notice.
#include "datamanager_test_support.h"

using namespace skdm_test;

namespace {

// Two valid two-part IDs whose parts give the same exclusive or, and one whose parts are equal
// (exclusive or 0, which once stood for "every person").
const CUserID kXor1(90000, 17);  // "9000017"
const CUserID kXor2(90001, 16);  // "9000116"
const CUserID kEqual(90755, 90755);
// This peer owns the seven messages whose texts hold a quote, percent and underscore characters,
// and Chinese text.
const CUserID kSpecial(456123, 0);

// Item is the narrowing argument of Search. It is built empty, from an ID, from a day number, or
// from a group number.
typedef CScrollkeepData::CSearchItem Item;

class SearchTest : public DataManagerTest {
protected:
    void SetUp() override
    {
        DataManagerTest::SetUp();
        // The case only means something if the premise holds, so SetUp checks the shared exclusive
        // or and the validity of the IDs before writing.
        ASSERT_EQ(kXor1.GetPart1() ^ kXor1.GetPart2(), kXor2.GetPart1() ^ kXor2.GetPart2());
        ASSERT_TRUE(kXor1.IsValid() && kXor2.IsValid() && kEqual.IsValid());
        std::unique_ptr<CHistoryWriter> w = NewHistory();
        // Peers, messages, meetings and groups are written between one Begin and one Commit. The
        // data manager is opened only afterwards, so it reads the finished store.
        w->Begin();
        w->Peer(PeerA(), "Alice", true);
        w->Peer(PeerB(), "Bob", true);
        w->Peer(kXor1, "Xor one", true);
        w->Peer(kXor2, "Xor two", true);
        w->Peer(kEqual, "Equal", true);
        w->Peer(kSpecial, "Special", true);
        w->P2PMsg(PeerA(), Owner(), "2008-03-01 08:00:00", L"needle one");
        w->P2PMsg(PeerA(), PeerA(), "2008-03-01 09:00:00", L"no match");
        w->P2PMsg(PeerA(), PeerA(), "2008-03-02 08:00:00", L"Needle in capitals");
        w->P2PMsg(PeerA(), Owner(), "2008-03-03 10:00:00", L"needle again");
        w->P2PMsg(PeerB(), PeerB(), "2008-03-02 12:00:00", L"needle of b");
        w->P2PMsg(kXor1, kXor1, "2008-03-04 08:00:00", L"needle xor one");
        w->P2PMsg(kXor2, kXor2, "2008-03-04 09:00:00", L"needle xor two");
        w->P2PMsg(kEqual, kEqual, "2008-03-04 10:00:00", L"needle equal");
        const wchar_t* const special[] = {L"it's",     L"100% sure", L"a_b", L"ab",
                                          L"中文测试", L"50%_off",   L"a%b"};
        // The seven special texts are one minute apart, from 10:00 to 10:06 on 2008-02-01. Newest
        // first therefore means the reverse of this list.
        for (int i = 0; i < 7; ++i) {
            w->P2PMsg(kSpecial, kSpecial, "2008-02-01 10:0" + std::to_string(i) + ":00",
                      special[i]);
        }
        // Two meetings of A on one day, one of B the next day.
        w->Meeting(PeerA(), 7, "2008-03-01 09:00:00");
        w->Meeting(PeerA(), 8, "2008-03-01 14:00:00");
        w->Meeting(PeerB(), 5, "2008-03-02 10:00:00");
        // A meeting message is keyed by the initiator and the meeting ID, followed by the sender.
        w->MeetMsg(PeerA(), 7, PeerA(), "2008-03-01 09:30:00", L"needle m7");
        w->MeetMsg(PeerA(), 8, PeerB(), "2008-03-01 14:30:00", L"needle m8");
        w->MeetMsg(PeerA(), 8, PeerB(), "2008-03-01 14:40:00", L"needle m8 again");
        w->MeetMsg(PeerB(), 5, PeerB(), "2008-03-02 10:30:00", L"needle m5");
        w->Group(1001, L"研发");
        w->Group(1002, L"Ops");
        w->GroupMsg(1001, PeerA(), "2008-03-01 11:00:00", L"needle g1");
        w->GroupMsg(1002, PeerB(), "2008-03-02 11:00:00", L"needle g2");
        // "haystack" is the only message without the search word, so only the empty text finds it.
        w->GroupMsg(1002, PeerB(), "2008-03-02 11:05:00", L"haystack");
        w->Commit();
        m_data = OpenData();
    }
    void TearDown() override
    {
        // The data manager is released before the base fixture's TearDown runs.
        m_data.reset();
        DataManagerTest::TearDown();
    }
    // Runs one search on this thread; the end notice must come exactly once.
    const BX_Array<CSearchResult>& Run(const wchar_t* pszText, int nKind, const Item& item,
                                       BYTE bAppend = 0)
    {
        // Search runs on this thread and posts the end notice to the window. Run returns a
        // reference to the manager's live result array, so a reference kept from one Run shows the
        // rows of the next.
        m_data->Search(pszText, nKind, item, bAppend, m_window.Get());
        EXPECT_EQ(m_window.TakeEndNotices(), 1);
        EXPECT_FALSE(m_data->IsSearchRunning());
        return m_data->m_arrSearchResults;
    }
    std::vector<std::wstring> Texts()
    {
        std::vector<std::wstring> out;
        const BX_Array<CSearchResult>& r = m_data->m_arrSearchResults;
        for (int i = 0; i < r.GetSize(); ++i) {
            out.push_back(r[i].m_strText.GetString());
        }
        return out;
    }

    std::unique_ptr<CScrollkeepData> m_data;
    CEndNoticeWindow m_window;
};

}  // namespace

TEST_F(SearchTest, PersonHitsNewestFirstWithThePeersParts)
{
    ASSERT_NE(m_window.Get(), nullptr);
    // Results from all peers come newest first. "Needle in capitals" is missing because the match
    // is case-sensitive.
    const BX_Array<CSearchResult>& r = Run(L"needle", CScrollkeepData::kSearchPersons, Item());
    EXPECT_EQ(Texts(),
              (std::vector<std::wstring>{L"needle equal", L"needle xor two", L"needle xor one",
                                         L"needle again", L"needle of b", L"needle one"}));
    const CSearchResult& again = r[3];
    EXPECT_EQ(again.m_nKind, SEARCH_HIT_PERSON);
    // The targets are the two parts of the peer whose table the hit came from: PeerA gives its
    // first part and 0, and kXor2 gives 90001 and 16.
    EXPECT_EQ(again.m_nTarget1, static_cast<int>(PeerA().GetPart1()));
    EXPECT_EQ(again.m_nTarget2, 0);
    EXPECT_EQ(again.m_idSender, Owner());
    EXPECT_EQ(again.m_dtSend, At(2008, 3, 3, 10, 0, 0));
    const CSearchResult& xorTwo = r[1];
    EXPECT_EQ(xorTwo.m_nTarget1, 90001);
    EXPECT_EQ(xorTwo.m_nTarget2, 16);

    // Case counts.
    Run(L"Needle", CScrollkeepData::kSearchPersons, Item());
    EXPECT_EQ(Texts(), std::vector<std::wstring>{L"Needle in capitals"});
}

TEST_F(SearchTest, PersonIsChosenByItsWholeId)
{
    struct Case {
        CUserID peer;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {kXor1, {L"needle xor one"}}, {kXor2, {L"needle xor two"}},
        {kEqual, {L"needle equal"}},                          // not every person
        {PeerB(), {L"needle of b"}},  {PeerNoHistory(), {}},  // no table: no hit
        {CUserID(567890, 0), {}},                             // not known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IdText(c.peer));
        // Item(peer) narrows to that peer's whole ID. SearchP2P must return the same number of
        // hits as the full search.
        Run(L"needle", CScrollkeepData::kSearchPersons, Item(c.peer));
        EXPECT_EQ(Texts(), c.expected);
        EXPECT_EQ(m_data->SearchP2P(L"needle", c.peer), static_cast<int>(c.expected.size()));
    }
}

TEST_F(SearchTest, MeetingHitsPointAtTheirOwnMeeting)
{
    // For a meeting hit, m_nTarget1 is an index into m_arrMeetings and m_nTarget2 is 0.
    const BX_Array<CSearchResult>& r = Run(L"needle m", CScrollkeepData::kSearchMeetings, Item());
    ASSERT_EQ(r.GetSize(), 4);
    for (int i = 0; i < r.GetSize(); ++i) {
        SCOPED_TRACE(Utf8(r[i].m_strText));
        EXPECT_EQ(r[i].m_nKind, SEARCH_HIT_MEETING);
        EXPECT_EQ(r[i].m_nTarget2, 0);
        ASSERT_GE(r[i].m_nTarget1, 0);
        ASSERT_LT(r[i].m_nTarget1, m_data->m_arrMeetings.GetSize());
        const CMeetRecord& meeting = m_data->m_arrMeetings[r[i].m_nTarget1];
        // The text names its meeting: "needle m<MeetID>".
        EXPECT_EQ(std::to_wstring(meeting.m_nMeetID),
                  std::wstring(r[i].m_strText.GetString()).substr(8, 1));
    }
    // Of one day only: the two meetings of A on 03-01, each hit at its own.
    Run(L"needle", CScrollkeepData::kSearchMeetings, Item(Day(2008, 3, 1).m_nDays));
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"needle m8 again", L"needle m8", L"needle m7"}));
    // r still refers to the live array, so it shows this run's rows. Index 1 is meeting 8 of A and
    // index 0 is meeting 7.
    EXPECT_EQ(r[0].m_nTarget1, 1);
    EXPECT_EQ(r[1].m_nTarget1, 1);
    EXPECT_EQ(r[2].m_nTarget1, 0);
    Run(L"needle", CScrollkeepData::kSearchMeetings, Item(Day(2008, 3, 5).m_nDays));
    EXPECT_EQ(r.GetSize(), 0);
}

TEST_F(SearchTest, GroupHitsAndTheGroupItem)
{
    const BX_Array<CSearchResult>& r = Run(L"needle", CScrollkeepData::kSearchGroups, Item());
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"needle g2", L"needle g1"}));
    EXPECT_EQ(r[0].m_nKind, SEARCH_HIT_GROUP);
    // For a group hit, m_nTarget1 is the group ID itself.
    EXPECT_EQ(r[0].m_nTarget1, 1002);
    EXPECT_EQ(r[1].m_nTarget1, 1001);

    Run(L"needle", CScrollkeepData::kSearchGroups, Item(1001));
    EXPECT_EQ(Texts(), std::vector<std::wstring>{L"needle g1"});
    Run(L"needle", CScrollkeepData::kSearchGroups, Item(4242));  // not a group
    EXPECT_TRUE(Texts().empty());
    // The empty text matches every message.
    Run(L"", CScrollkeepData::kSearchGroups, Item(1002));
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"haystack", L"needle g2"}));
}

TEST_F(SearchTest, EverythingAppendAndTheKindsWithoutHits)
{
    Run(L"needle", CScrollkeepData::kSearchAll, Item());
    // There are 6 person hits, 4 meeting hits and 2 group hits. Each neighbouring pair must be in
    // newest-first order across the kinds.
    EXPECT_EQ(m_data->m_arrSearchResults.GetSize(), 6 + 4 + 2);
    const BX_Array<CSearchResult>& r = m_data->m_arrSearchResults;
    for (int i = 1; i < r.GetSize(); ++i) {
        EXPECT_LE(CompareByDateTimeDesc(&r[i - 1], &r[i]), 0) << i;
    }

    Run(L"needle xor", CScrollkeepData::kSearchPersons, Item());
    // With bAppend at 1, the person hits are kept and the whole array is sorted again, so group
    // hits fall in by time.
    Run(L"needle g", CScrollkeepData::kSearchGroups, Item(), 1);  // appended, sorted as a whole
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"needle xor two", L"needle xor one",
                                                  L"needle g2", L"needle g1"}));

    // SMS finds nothing; any other kind nothing either; both still end with the notice.
    Run(L"needle", CScrollkeepData::kSearchSms, Item());
    EXPECT_TRUE(Texts().empty());
    // 9 is not a search kind. It gives no hits but still sends the notice.
    Run(L"needle", 9, Item());
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(m_data->SearchSms(L"needle", Item()), 0);

    // No window: no notice, same hits.
    m_data->Search(L"needle one", CScrollkeepData::kSearchPersons, Item(), 0, nullptr);
    EXPECT_EQ(Texts(), std::vector<std::wstring>{L"needle one"});
    EXPECT_EQ(m_window.TakeEndNotices(), 0);
}

TEST_F(SearchTest, TextsSpecialToSqlMatchAsPlainText)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> expected;
    };
    // LIKE wildcards match only themselves. "%" finds the three texts with a percent sign, newest
    // first: a%b at 10:06, 50%_off at 10:05, and 100% sure at 10:01.
    const Case cases[] = {
        {L"'", {L"it's"}},
        {L"%", {L"a%b", L"50%_off", L"100% sure"}},
        {L"_", {L"50%_off", L"a_b"}},
        {L"a_b", {L"a_b"}},  // not "ab": no wildcard
        {L"%_", {L"50%_off"}},
        {L"100%", {L"100% sure"}},
        {L"中文", {L"中文测试"}},
        {L"文测", {L"中文测试"}},
        {L"英文", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8Of(c.text));
        Run(c.text, CScrollkeepData::kSearchPersons, Item(kSpecial));
        EXPECT_EQ(Texts(), c.expected);
    }
}

TEST_F(SearchTest, StoreWithoutGroupsEndsWithTheNoticeAndNoHit)
{
    // The manager is released before its folder is deleted. A fresh history with nothing written
    // then gives a store without groups.
    m_data.reset();
    DeleteTree(m_folder);
    ::CreateDirectoryW(m_folder.c_str(), nullptr);
    NewHistory();
    m_data = OpenData();
    // Both the group search and the search of all kinds end with exactly one notice and an empty
    // result.
    Run(L"x", CScrollkeepData::kSearchGroups, Item());
    EXPECT_EQ(m_data->m_arrSearchResults.GetSize(), 0);
    Run(L"", CScrollkeepData::kSearchAll, Item());
    EXPECT_EQ(m_data->m_arrSearchResults.GetSize(), 0);
}

TEST_F(SearchTest, MeetingHitsFollowTheMeetingArrayAfterTheSearch)
{
    const BX_Array<CSearchResult>& r = Run(L"needle m", CScrollkeepData::kSearchMeetings, Item());
    ASSERT_EQ(r.GetSize(), 4);              // m5 (index 2), m8 again, m8 (index 1), m7 (index 0)
    // Deleting meeting index 1 removes A/8. Its hits get -1, and hits on later meetings shift down
    // by one.
    ASSERT_TRUE(m_data->DeleteMeeting(1));  // A/8
    EXPECT_EQ(r[0].m_nTarget1, 1);          // B/5 moved down one
    EXPECT_EQ(r[1].m_nTarget1, -1);         // its meeting is gone; the row stays
    EXPECT_EQ(r[2].m_nTarget1, -1);
    EXPECT_EQ(r[3].m_nTarget1, 0);
    // Once no meetings remain, every meeting hit points at -1.
    ASSERT_TRUE(m_data->DeleteAllMeetings());
    for (int i = 0; i < r.GetSize(); ++i) {
        EXPECT_EQ(r[i].m_nTarget1, -1);
    }
}
