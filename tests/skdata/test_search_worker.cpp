// The search on its worker thread while the UI thread goes on loading, deleting and taking client
// records: the worker works from the keys taken before it started, the UI thread's loads are never
// empty, its deletes are never lost, the end notice comes once, and completing the search on the
// UI thread leaves hits that point at what the caches hold then.
#include <atomic>
#include <chrono>
#include <thread>

#include "datamanager_test_support.h"

using namespace skdm_test;

namespace {

typedef CScrollkeepData::CSearchItem Item;

const CUserID kPeerC(456123, 0);  // the person whose days the UI thread deletes

class SearchWorkerTest : public DataManagerTest {
protected:
    void TearDown() override
    {
        m_data.reset();
        DataManagerTest::TearDown();
    }
    // The end notices that reached the window (this thread's queue).
    int EndNotices() { return m_window.TakeEndNotices(); }

    std::unique_ptr<CScrollkeepData> m_data;
    CEndNoticeWindow m_window;
};

// The meeting that a meeting hit names holds the hit's row: same initiator table, same MeetID.
void ExpectMeetingHitsAtTheirMeetings(CScrollkeepData& data, CRawDb& raw)
{
    const BX_Array<CSearchResult>& r = data.m_arrSearchResults;
    for (int i = 0; i < r.GetSize(); ++i) {
        if (r[i].m_nKind != SEARCH_HIT_MEETING) {
            continue;
        }
        ASSERT_GE(r[i].m_nTarget1, 0) << i;
        ASSERT_LT(r[i].m_nTarget1, data.m_arrMeetings.GetSize()) << i;
        const CMeetRecord& meeting = data.m_arrMeetings[r[i].m_nTarget1];
        EXPECT_EQ(raw.Int("select MeetID from tblMConv" + IdText(meeting.m_idInitiator) +
                          " where IndexID=" + std::to_string(r[i].m_nIndexID)),
                  meeting.m_nMeetID)
            << i;
    }
}

int CountHits(const CScrollkeepData& data, int nKind, int nTarget1)
{
    int n = 0;
    const BX_Array<CSearchResult>& r = data.m_arrSearchResults;
    for (int i = 0; i < r.GetSize(); ++i) {
        if (r[i].m_nKind == nKind && r[i].m_nTarget1 == nTarget1) {
            ++n;
        }
    }
    return n;
}

}  // namespace

// Deterministic: the caches change between the snapshot and the completion.
TEST_F(SearchWorkerTest, CompletionMapsMeetingsAndDropsWhatWasDeleted)
{
    WriteStandardHistory(*NewHistory());
    m_data = OpenData();
    ASSERT_TRUE(m_data->PrepareSearch());
    EXPECT_FALSE(m_data->PrepareSearch());  // one search at a time
    EXPECT_TRUE(m_data->IsSearchRunning());

    // While prepared: a meeting record appended by the client, the first meeting deleted.
    bool bNewMeeting = false, bNewDay = false;
    ASSERT_TRUE(m_data->AddMeetingMessage(PeerB(), 70, PeerB(), L"Bob", CUserID(), nullptr, L"m70",
                                          L"2008-03-09 10:00:00", bNewMeeting, bNewDay));
    ASSERT_TRUE(m_data->DeleteMeeting(0));  // A/7: its messages are gone before the worker runs

    std::thread worker(
        [&]() { m_data->Search(L"", CScrollkeepData::kSearchAll, Item(), 0, m_window.Get()); });
    worker.join();
    EXPECT_EQ(EndNotices(), 1);
    EXPECT_TRUE(m_data->IsSearchRunning());  // until completed

    // After the worker, before completion: B's person history and meeting A/9 go.
    ASSERT_TRUE(m_data->DeleteP2PHistory(PeerB()));
    const int nIndexA9 = 1;  // B/8, A/9 (after A/7 left), B/70
    ASSERT_EQ(m_data->m_arrMeetings[nIndexA9].m_nMeetID, 9);
    ASSERT_TRUE(m_data->DeleteMeeting(nIndexA9));

    ASSERT_TRUE(m_data->CompleteSearch());
    EXPECT_FALSE(m_data->IsSearchRunning());
    EXPECT_TRUE(m_data->PrepareSearch());
    m_data->AbandonSearch();
    EXPECT_FALSE(m_data->IsSearchRunning());

    // Every stored message matches the empty text. Left: m8a at B/8 (index 0); the hit of A/9
    // and B's person hits are dropped; B/70 has no stored message (writes suppressed).
    const BX_Array<CSearchResult>& r = m_data->m_arrSearchResults;
    std::vector<std::wstring> meetingTexts;
    for (int i = 0; i < r.GetSize(); ++i) {
        if (r[i].m_nKind == SEARCH_HIT_MEETING) {
            meetingTexts.push_back(r[i].m_strText.GetString());
            EXPECT_EQ(r[i].m_nTarget1, 0);
        }
    }
    EXPECT_EQ(meetingTexts, std::vector<std::wstring>{L"m8a"});
    EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_PERSON, static_cast<int>(PeerB().GetPart1())), 0);
    EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_PERSON, static_cast<int>(PeerA().GetPart1())), 5);
    EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_PERSON, static_cast<int>(PeerPair().GetPart1())), 1);
    EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_GROUP, kGroupRnD), 3);
    EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_GROUP, kGroupOps), 1);
    CRawDb raw = Raw();
    ExpectMeetingHitsAtTheirMeetings(*m_data, raw);
}

TEST_F(SearchWorkerTest, CompleteBeforeTheWorkerEndedIsRefused)
{
    NewHistory();
    m_data = OpenData();
    ASSERT_TRUE(m_data->PrepareSearch());
    EXPECT_FALSE(m_data->CompleteSearch());
    std::thread worker(
        [&]() { m_data->Search(L"", CScrollkeepData::kSearchAll, Item(), 0, m_window.Get()); });
    worker.join();
    EXPECT_TRUE(m_data->CompleteSearch());
    EXPECT_EQ(EndNotices(), 1);
    EXPECT_TRUE(m_data->CompleteSearch());  // nothing more to do
}

// The viewer's situation: a long search on the worker while the UI thread keeps working.
TEST_F(SearchWorkerTest, SearchBesideLoadsDeletesAndClientRecords)
{
    const int kNeedlesA = 3000;
    const int kCrowd = 30;  // many small tables: the worker's statements are short
    const int kNeedlesEach = 800;
    const int kDaysC = 12;
    const int kMeetings = 12;
    {
        std::unique_ptr<CHistoryWriter> w = NewHistory();
        w->Begin();
        w->Peer(PeerA(), "Alice", true);
        w->Peer(PeerB(), "Bob", true);
        w->Peer(kPeerC, "Carol", true);
        for (int i = 0; i < kNeedlesA; ++i) {
            char time[32];
            ::wsprintfA(time, "2008-03-%02d %02d:%02d:%02d", 1 + i % 28, i / 28 % 24, i % 60,
                        i / 60 % 60);
            w->P2PMsg(PeerA(), (i % 2) ? PeerA() : Owner(), time,
                      L"some hay, a needle, more hay and hay");
            w->P2PMsg(PeerA(), Owner(), time, L"only hay here");
        }
        w->P2PMsg(PeerB(), PeerB(), "2008-04-01 10:00:00", L"needle of b");
        for (int k = 0; k < kCrowd; ++k) {
            const CUserID peer(700000 + k, 0);
            w->Peer(peer, "Crowd", true);
            for (int i = 0; i < kNeedlesEach; ++i) {
                char time[32];
                ::wsprintfA(time, "2008-04-%02d 11:%02d:%02d", 2 + i % 20, i / 20 % 60, k);
                w->P2PMsg(peer, peer, time, L"hay and a needle in the crowd");
                w->P2PMsg(peer, Owner(), time, L"hay only");
            }
        }
        for (int d = 0; d < kDaysC; ++d) {
            char time[32];
            for (int i = 0; i < 40; ++i) {
                ::wsprintfA(time, "2008-05-%02d 10:%02d:00", 1 + d, i);
                w->P2PMsg(kPeerC, kPeerC, time, L"needle of c");
            }
        }
        for (int d = 0; d < 28; ++d) {
            w->P2PDate(2008, 3, 1 + d, "234567");
        }
        w->P2PDate(2008, 4, 1, "345678");
        for (int d = 0; d < kDaysC; ++d) {
            w->P2PDate(2008, 5, 1 + d, "456123");
        }
        for (int m = 0; m < kMeetings; ++m) {
            const CUserID& initiator = (m % 2) ? PeerA() : PeerB();
            char start[32], time[32];
            ::wsprintfA(start, "2008-06-%02d 09:00:00", 1 + m / 2);
            w->Meeting(initiator, 100 + m, start);
            for (int i = 0; i < 50; ++i) {
                ::wsprintfA(time, "2008-06-%02d 09:%02d:00", 1 + m / 2, 1 + i);
                w->MeetMsg(initiator, 100 + m, PeerB(), time, L"needle in meeting");
            }
        }
        w->Group(1001, L"研发");
        w->Group(1002, L"Ops");
        for (int i = 0; i < 200; ++i) {
            w->GroupMsg(1001, PeerA(), "2008-07-01 10:00:00", L"needle g1");
            w->GroupMsg(1002, PeerB(), "2008-07-02 10:00:00", L"needle g2");
        }
        w->GroupDate(2008, 7, 1, "1001");
        w->GroupDate(2008, 7, 2, "1002");
        w->Commit();
    }
    m_data = OpenData();
    const int nDayA = Day(2008, 3, 5).m_nDays;
    BX_List<CP2PMsgRecord> dayA;
    ASSERT_TRUE(m_data->LoadP2PDay(dayA, PeerA(), nDayA));
    const int nRowsDayA = dayA.GetCount();

    ASSERT_TRUE(m_data->PrepareSearch());
    std::atomic<bool> bDone(false);
    std::thread worker([&]() {
        m_data->Search(L"needle", CScrollkeepData::kSearchAll, Item(), 0, m_window.Get());
        bDone = true;
    });

    // The UI thread's work, round after round until the worker has ended and every day of C is
    // deleted.
    int nRounds = 0, nEmptyLoads = 0, nFailedDeletes = 0, nDeletedDaysC = 0, nDeletedMeetings = 0;
    for (; nRounds < kDaysC || !bDone.load(); ++nRounds) {
        BX_List<CP2PMsgRecord> list;
        if (!m_data->LoadP2PDay(list, PeerA(), nDayA) || list.GetCount() != nRowsDayA) {
            ++nEmptyLoads;
        }
        CP2PPageQuery page;
        page.m_nDay = nDayA;
        page.m_nPeerID1 = static_cast<int>(PeerA().GetPart1());
        BX_List<CP2PMsgRecord> pageList;
        if (m_data->LoadP2PPage(pageList, page) <= 0) {
            ++nEmptyLoads;
        }
        if (nDeletedDaysC < kDaysC) {
            if (m_data->DeleteP2PDay(Day(2008, 5, 1 + nDeletedDaysC), kPeerC)) {
                ++nDeletedDaysC;
            } else {
                ++nFailedDeletes;
            }
        }
        if (nDeletedMeetings < 3 && m_data->m_arrMeetings.GetSize() > 0) {
            if (m_data->DeleteMeeting(0)) {
                ++nDeletedMeetings;
            } else {
                ++nFailedDeletes;
            }
        }
        bool b1 = false, b2 = false, b3 = false;
        const CUserID newcomer(600000 + nRounds, 0);
        m_data->AddP2PMessage(newcomer, L"New", Owner(), L"Me", L"needle from a newcomer",
                              L"2008-08-01 10:00:00", b1, b2);
        m_data->AddMeetingMessage(PeerB(), 900 + nRounds, PeerB(), L"Bob", CUserID(), nullptr,
                                  L"needle", L"2008-08-02 10:00:00", b1, b2);
        m_data->AddGroupMessage(3000 + nRounds, L"新组", PeerA(), L"Alice", CUserID(), nullptr,
                                L"needle", L"2008-08-03 10:00:00", b1, b2, b3);
        if (nRounds == 2) {
            bool bDayEmptied = false;
            if (!m_data->DeleteGroup(1002, bDayEmptied)) {
                ++nFailedDeletes;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(nEmptyLoads, 0);
    EXPECT_EQ(nFailedDeletes, 0);
    EXPECT_EQ(EndNotices(), 1);
    ASSERT_TRUE(m_data->CompleteSearch());

    // The untouched conversations are found whole; nothing of what was deleted remains.
    EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_PERSON, static_cast<int>(PeerA().GetPart1())),
              kNeedlesA);
    EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_PERSON, static_cast<int>(PeerB().GetPart1())), 1);
    for (int k = 0; k < kCrowd; ++k) {
        EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_PERSON, 700000 + k), kNeedlesEach) << k;
    }
    EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_GROUP, 1001), 200);
    EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_GROUP, 1002), 0);
    // C lost its history while the search ran: whatever the worker found of it is dropped.
    EXPECT_EQ(CountHits(*m_data, SEARCH_HIT_PERSON, static_cast<int>(kPeerC.GetPart1())), 0);
    int nMeetingHits = 0;
    for (int i = 0; i < m_data->m_arrSearchResults.GetSize(); ++i) {
        nMeetingHits += m_data->m_arrSearchResults[i].m_nKind == SEARCH_HIT_MEETING;
    }
    EXPECT_EQ(nMeetingHits, 50 * (kMeetings - nDeletedMeetings));
    const BX_Array<CSearchResult>& r = m_data->m_arrSearchResults;
    for (int i = 1; i < r.GetSize(); ++i) {
        ASSERT_LE(CompareByDateTimeDesc(&r[i - 1], &r[i]), 0) << i;
    }

    // No delete was lost: in the file, and in the caches of the history opened again.
    CRawDb raw = Raw();
    ExpectMeetingHitsAtTheirMeetings(*m_data, raw);
    EXPECT_EQ(nDeletedDaysC, kDaysC);
    EXPECT_FALSE(raw.HasTable("tbl456123"));
    EXPECT_EQ(raw.Int("select count(*) from tblP2PDate where ListUserIDs like '%456123%'"), 0);
    EXPECT_EQ(raw.Int("select count(*) from tblMeets"), kMeetings - nDeletedMeetings);
    EXPECT_FALSE(raw.HasTable("tblGrpConv1002"));
    EXPECT_EQ(m_data->m_db.GetTransactionDepth(), 0);
    m_data.reset();
    m_data = OpenData();
    EXPECT_FALSE(HasFlag(*m_data, kPeerC));
    EXPECT_EQ(m_data->m_arrMeetings.GetSize(), kMeetings - nDeletedMeetings);
    EXPECT_EQ(m_data->FindGroup(1002), nullptr);
}
