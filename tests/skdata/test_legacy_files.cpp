// The legacy history files' model: the index read into the peer and meeting lists (owner, magic and
// version checks, merged entries, date order, hostile counts) and the message blocks of the peer
// and meetings files (both record forms, names cut to 255 characters, blocks that are absent).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LegacyFixtureWriter.h"
#include "LegacyHistory.h"
#include "LegacyImport.h"
#include "ScrollkeepData.h"

using namespace legacy_fixture;

namespace {

// IDs have two parts; the owner's first part also names the index file 12345.ind.
const Id kOwner{12345, 0};
const Id kPeerA{23456, 0};
const Id kPeerB{34567, 0};

// Fixture with a temporary folder and a CScrollkeepData whose owner is kOwner; each test builds a
// CLegacyImport over m_data and writes its files into the folder.
class LegacyFilesTest : public ::testing::Test {
protected:
    LegacyFilesTest() : m_folder(L"skdata_legacy_files")
    {
        m_data.m_ownerId = CUserID(kOwner.p1, kOwner.p2);
    }

    std::wstring IndexPath() const { return m_folder.File(L"12345.ind"); }

    // The true argument asks for the index to be read; passed false, LoadLegacyIndex returns true
    // without any file, as the missing-index test shows.
    bool Load(CLegacyImport& import)
    {
        return import.LoadLegacyIndex(true, m_folder.Path().c_str());
    }

    TempFolder m_folder;
    CScrollkeepData m_data;
};

int Year(const CPackedDateTime& d)
{
    return d.GetYear();
}

TEST_F(LegacyFilesTest, IndexOfAnotherOwnerMagicOrVersionIsRefused)
{
    struct Case {
        const char* pszName;
        Id owner;
        const char* pszVersion;
        const char* pszMagic;
    };
    // Each case changes one field of an index that would otherwise be accepted: the owner's second
    // part, its first part, the version, and the magic (a message file's instead of an index's).
    const Case cases[] = {
        {"owner 12345-1", {12345, 1}, "2.1.0", kIndexMagic},
        {"owner 12346", {12346, 0}, "2.1.0", kIndexMagic},
        {"version 2.3.0", kOwner, "2.3.0", kIndexMagic},
        {"message magic", kOwner, "2.1.0", kMessageMagic},
    };
    for (const Case& c : cases) {
        // Day fields here and below are date, two names and two offsets, which the reader stores
        // as m_strName1, m_strName2, m_dwOffset1 and m_dwOffset2.
        PeerEntry peer{kPeerA, L"Alice", 0, {{MakeDate(2008, 3, 5), L"", L"", 0, 0}}};
        ASSERT_TRUE(BuildIndex(c.owner, {peer}, {}, c.pszVersion, c.pszMagic).Save(IndexPath()));
        CLegacyImport import(m_data);
        EXPECT_FALSE(Load(import)) << c.pszName;
        // A refused index yields INDEX_REFUSED and leaves the peer list empty.
        EXPECT_EQ(CLegacyImport::INDEX_REFUSED, import.GetIndexState()) << c.pszName;
        EXPECT_EQ(0, import.m_arrLegacyPeers.GetSize()) << c.pszName;
    }
}

TEST_F(LegacyFilesTest, OwnerComparesBothParts)
{
    // The store's owner 5-1 refuses the index of 5-0, and the other way round.
    m_data.m_ownerId = CUserID(5, 1);
    // Both files hold an index of owner 5-0, so whichever of the two names is read, the owner
    // check must fail on the second part.
    ASSERT_TRUE(BuildIndex(Id{5, 0}, {}, {}).Save(m_folder.File(L"Invalid ID.ind")));
    ASSERT_TRUE(BuildIndex(Id{5, 0}, {}, {}).Save(IndexPath()));
    CLegacyImport import(m_data);
    EXPECT_FALSE(Load(import));
}

TEST_F(LegacyFilesTest, MissingIndexAndNoLoadAreNotFailures)
{
    CLegacyImport import(m_data);
    // With no index file Load answers false, but the state INDEX_MISSING tells this apart from a
    // refusal.
    EXPECT_FALSE(Load(import));
    EXPECT_EQ(CLegacyImport::INDEX_MISSING, import.GetIndexState());
    EXPECT_TRUE(import.LoadLegacyIndex(false, m_folder.Path().c_str()));
}

TEST_F(LegacyFilesTest, PeerListedTwiceCollectsItsDaysInDateOrder)
{
    PeerEntry first{kPeerA, L"Alice", 7, {{MakeDate(2008, 3, 5), L"me", L"Alice", 100, 0}}};
    PeerEntry other{kPeerB, L"", 0, {}};
    // The second listing of Alice merges into her first entry: she keeps list position 0, the
    // later name replaces the first, and her days join those already read.
    PeerEntry second{kPeerA,
                     L"Alice again",
                     8,
                     {{MakeDate(2008, 3, 1, 9), L"me", L"Alice", 200, 0},
                      {MakeDate(2008, 3, 9), L"", L"", 300, 0},
                      // The same day again: the header read last wins.
                      {MakeDate(2008, 3, 5, 23), L"me2", L"Alice2", 400, 5}}};
    ASSERT_TRUE(BuildIndex(kOwner, {first, other, second}, {}).Save(IndexPath()));
    CLegacyImport import(m_data);
    ASSERT_TRUE(Load(import));
    EXPECT_EQ(CLegacyImport::INDEX_LOADED, import.GetIndexState());
    // Two peers, not three: the second Alice entry adds to the first.
    ASSERT_EQ(2, import.m_arrLegacyPeers.GetSize());
    CLegacyP2PHistory* pA = import.FindLegacyPeer(CUserID(kPeerA.p1, kPeerA.p2));
    ASSERT_EQ(import.m_arrLegacyPeers[0], pA);
    EXPECT_STREQ(L"Alice again", pA->m_strPeerName);
    ASSERT_EQ(3, pA->GetDayCount());
    // Sorted by day: 1 March (200), 5 March (400 from the later header at 23:00, replacing 100)
    // and 9 March (300); a different hour does not make a separate day.
    const int expected[3][2] = {{1, 200}, {5, 400}, {9, 300}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i][0], pA->GetDay(i)->m_date.GetDay()) << i;
        EXPECT_EQ(static_cast<DWORD>(expected[i][1]), pA->GetDay(i)->m_dwOffset1) << i;
        EXPECT_TRUE(pA->GetDay(i)->m_idPeer == CUserID(kPeerA.p1, kPeerA.p2));
    }
    // Day 5's names and second offset also come from the later header.
    EXPECT_STREQ(L"me2", pA->GetDay(1)->m_strName1);
    EXPECT_STREQ(L"Alice2", pA->GetDay(1)->m_strName2);
    EXPECT_EQ(5u, pA->GetDay(1)->m_dwOffset2);
    // An empty index name reads as the ID text.
    CLegacyP2PHistory* pB = import.FindLegacyPeer(CUserID(kPeerB.p1, kPeerB.p2));
    ASSERT_NE(nullptr, pB);
    EXPECT_STREQ(L"34567", pB->GetPeerName());
}

TEST_F(LegacyFilesTest, DaysListedInReverseAreOrderedAndFoundByDate)
{
    PeerEntry peer{kPeerA, L"Alice", 0, {}};
    // Written newest first: 28 February down to 1 February, then 31 December 2006.
    for (int d = 28; d >= 1; --d) peer.days.push_back({MakeDate(2007, 2, d), L"", L"", 0, 0});
    peer.days.push_back({MakeDate(2006, 12, 31), L"", L"", 0, 0});
    ASSERT_TRUE(BuildIndex(kOwner, {peer}, {}).Save(IndexPath()));
    CLegacyImport import(m_data);
    ASSERT_TRUE(Load(import));
    CLegacyP2PHistory* pA = import.m_arrLegacyPeers[0];
    // After sorting, index 0 is 31 December 2006 and indices 1 to 28 are 1 to 28 February.
    ASSERT_EQ(29, pA->GetDayCount());
    EXPECT_EQ(2006, Year(pA->GetDay(0)->m_date));
    for (int i = 1; i < 29; ++i) EXPECT_EQ(i, pA->GetDay(i)->m_date.GetDay());
    CHistoryDate probe;
    // 14 February at 20:00 finds the day written at midnight: days match by date, not time.
    probe.SetWords(MakeDate(2007, 2, 14, 20).w1, MakeDate(2007, 2, 14, 20).w2);
    ASSERT_NE(nullptr, pA->FindDay(probe));
    EXPECT_EQ(14, pA->FindDay(probe)->m_date.GetDay());
    // A new day goes before the first later one.
    probe.SetWords(MakeDate(2007, 3, 1).w1, MakeDate(2007, 3, 1).w2);
    EXPECT_EQ(nullptr, pA->FindDay(probe));
    // No day is later than 1 March, so it is appended at index 29.
    CLegacyP2PDay* pNew = pA->InsertDay(probe);
    EXPECT_EQ(pNew, pA->GetDay(29));
    probe.SetWords(MakeDate(2007, 1, 15).w1, MakeDate(2007, 1, 15).w2);
    CLegacyP2PDay* pJanuary = pA->InsertDay(probe);
    // 15 January 2007 falls between 31 December 2006 and 1 February, so it lands at index 1.
    EXPECT_EQ(pJanuary, pA->GetDay(1));
}

TEST_F(LegacyFilesTest, MeetingDatesMergeAndMeetingsAreFoundByName)
{
    DateEntry d1{MakeDate(2006, 1, 1),
                 {{L"weekly", 10, MakeDate(2006, 1, 1, 9), 1, 2},
                  {L"review", 20, MakeDate(2006, 1, 1, 14), 3, 4}}};
    DateEntry d2{MakeDate(2006, 1, 2), {{L"weekly", 30, MakeDate(2006, 1, 2, 9), 0, 0}}};
    // A second entry for 1 January, at 23:00, merges with d1: its 'weekly' replaces the first
    // one's header, and 'review' stays.
    DateEntry d1again{MakeDate(2006, 1, 1, 23), {{L"weekly", 40, MakeDate(2006, 1, 1, 10), 5, 6}}};
    ASSERT_TRUE(BuildIndex(kOwner, {}, {d1, d2, d1again}).Save(IndexPath()));
    CLegacyImport import(m_data);
    ASSERT_TRUE(Load(import));
    // Two meeting lists, for 1 and 2 January.
    ASSERT_EQ(2, import.m_arrLegacyMeetings.GetSize());
    CLegacyMeetList* pList = import.m_arrLegacyMeetings[0];
    EXPECT_EQ(pList, import.FindLegacyMeeting(pList->m_date));
    ASSERT_EQ(2, pList->GetCount());
    CLegacyMeeting* pWeekly = pList->FindByName(L"weekly");
    // 'weekly' keeps position 0 though its header was replaced.
    ASSERT_EQ(pList->GetAt(0), pWeekly);
    EXPECT_EQ(40u, pWeekly->m_dwOffset);  // the header read last
    EXPECT_EQ(5u, pWeekly->m_dwValueA);
    // Hour 10 comes from d1again's meeting date, not the 9 of d1.
    EXPECT_EQ(10, pWeekly->m_date.GetHour());
    EXPECT_EQ(20u, pList->FindByName(L"review")->m_dwOffset);
    EXPECT_EQ(nullptr, pList->FindByName(L"other"));
    // GetAt past the end answers null.
    EXPECT_EQ(nullptr, pList->GetAt(2));
}

TEST_F(LegacyFilesTest, HostileCountsThrowBeforeAnythingIsBuilt)
{
    struct Case {
        const char* pszName;
        std::string bytes;
    };
    // A valid prefix, then a count no file of this size can hold.
    Writer head;
    head.Str(kIndexMagic).Str("2.1.0").Id(kOwner.p1, kOwner.p2);
    std::vector<Case> cases;
    // Each case continues the prefix exactly up to the field under test: here the peer count;
    // below, the day count after one peer's ID, name and a zero field, the date count after zero
    // peers, the meeting count after one date, and the name length right after a peer ID.
    cases.push_back({"peer count", Writer(head).U32(0x7FFFFFF0u).Bytes()});
    cases.push_back(
        {"day count",
         Writer(head).U32(1).Id(kPeerA.p1, 0).Str("A").U32(0).U32(0x7FFFFFF0u).Bytes()});
    cases.push_back({"date count", Writer(head).U32(0).U32(0x7FFFFFF0u).Bytes()});
    cases.push_back(
        {"meeting count",
         Writer(head).U32(0).U32(1).DateW(MakeDate(2006, 1, 1)).U32(0x7FFFFFF0u).Bytes()});
    cases.push_back({"name length", Writer(head).U32(1).Id(kPeerA.p1, 0).U32(0x7FFFFFF0u).Bytes()});
    // Cut inside the owner: only its first part is written.
    cases.push_back(
        {"cut in the owner", Writer().Str(kIndexMagic).Str("2.1.0").U32(kOwner.p1).Bytes()});
    cases.push_back({"empty file", std::string()});
    for (const Case& c : cases) {
        Writer w;
        w.Raw(c.bytes);
        ASSERT_TRUE(w.Save(IndexPath()));
        CLegacyImport import(m_data);
        // The reader throws its error code as a long; a return without a throw fails the case, and
        // every case must carry kArchiveReadError.
        try {
            Load(import);
            ADD_FAILURE() << c.pszName << ": no throw";
        } catch (long code) {
            EXPECT_EQ(CFileArchive::kArchiveReadError, code) << c.pszName;
        }
    }
}

TEST_F(LegacyFilesTest, TruncatedIndexThrowsAtEveryCut)
{
    PeerEntry peer{kPeerA, L"Alice", 0, {{MakeDate(2008, 3, 5), L"a", L"b", 100, 0}}};
    DateEntry date{MakeDate(2006, 1, 1), {{L"weekly", 10, MakeDate(2006, 1, 1), 0, 0}}};
    const Writer w = BuildIndex(kOwner, {peer}, {date});
    // Saves the first nKeep bytes, stepping by 3 from 0, so cut points from the empty file up to
    // just short of the whole one are tried; each must throw a long.
    for (uint32_t nKeep = 0; nKeep < w.Size(); nKeep += 3) {
        ASSERT_TRUE(w.Save(IndexPath(), nKeep));
        CLegacyImport import(m_data);
        EXPECT_THROW(Load(import), long) << nKeep;
    }
    // The uncut file loads, so the throws above come from the cuts alone.
    ASSERT_TRUE(w.Save(IndexPath()));
    CLegacyImport import(m_data);
    EXPECT_TRUE(Load(import));
}

// ---- Message blocks ----------------------------------------------------------------------------

class LegacyBlockTest : public LegacyFilesTest {
protected:
    // Builds a record whose text A is 'A:' plus text B and whose date carries 345 ms, so the
    // checks can tell the two texts apart and see the millisecond.
    Record Rec(const std::wstring& text, Id sender, const std::wstring& senderName, Id receiver,
               const std::wstring& recvName, uint16_t type = 0)
    {
        Record r;
        r.textA = L"A:" + text;
        r.date = MakeDate(2008, 3, 5, 10, 11, 12, 345);
        r.sender = sender;
        r.senderName = senderName;
        r.receiver = receiver;
        r.recvName = recvName;
        r.textB = text;
        r.type = type;
        return r;
    }
};

TEST_F(LegacyBlockTest, BothRecordFormsAreRead)
{
    for (const char* pszVersion : {"2.1.0", "2.2.0"}) {
        // 2.2.0 blocks carry a type per record and are read with ReadMessagesEx; 2.1.0 blocks are
        // read with ReadMessages, and their records read as type 0.
        const bool bTyped = std::string(pszVersion) == "2.2.0";
        MessageFile mf(kMessageMagic, pszVersion, kOwner);
        const uint32_t offset = mf.Block({Rec(L"hello", kPeerA, L"Alice", kOwner, L"Me", 16),
                                          Rec(L"\x4F60\x597D", kOwner, L"Me", kPeerA, L"", 3)});
        ASSERT_TRUE(mf.W().Save(m_folder.File(L"23456.msg")));
        CFileByteStream file;
        ASSERT_TRUE(file.Open(m_folder.File(L"23456.msg").c_str(), true));
        CLegacyP2PDay day;
        day.m_idPeer = CUserID(kPeerA.p1, kPeerA.p2);
        // m_dwOffset1 is where the block starts in the file, as Block returned it.
        day.m_dwOffset1 = offset;
        ASSERT_TRUE(bTyped ? day.ReadMessagesEx(file) : day.ReadMessages(file)) << pszVersion;
        ASSERT_EQ(2, day.GetCount());
        CLegacyMessage* p0 = day.GetAt(0);
        EXPECT_STREQ(L"hello", p0->m_strTextB);
        EXPECT_STREQ(L"A:hello", p0->m_strTextA);
        EXPECT_TRUE(p0->m_idSender == CUserID(kPeerA.p1, 0));
        // m_idThird of a peer message is the day's peer.
        EXPECT_TRUE(p0->m_idThird == day.m_idPeer);
        EXPECT_EQ(345, p0->m_date.GetMillisecond());
        EXPECT_EQ(bTyped ? 16 : 0, p0->m_wType);
        EXPECT_EQ(bTyped ? 3 : 0, day.GetAt(1)->m_wType);
        EXPECT_STREQ(L"\x4F60\x597D", day.GetAt(1)->m_strTextB);
        // An empty receiver name reads as the receiver's ID text.
        EXPECT_STREQ(L"23456", day.GetAt(1)->GetRecvName());
        // The first message names the day: the owner's name, then the peer's.
        EXPECT_STREQ(L"Me", day.m_strName1);
        EXPECT_STREQ(L"Alice", day.m_strName2);
        EXPECT_EQ(nullptr, day.GetAt(2));
        // GetAt answers null on both sides of the range.
        EXPECT_EQ(nullptr, day.GetAt(-1));
    }
}

// A block's records repeat their names and text A; each record still gets exactly its own texts,
// also where one differs from the record before it (changed, emptied, or equal up to a zero byte).
TEST_F(LegacyBlockTest, RepeatedAndChangingTextsReadAsEachRecordHasThem)
{
    struct Case {
        std::wstring textA;
        Id sender;
        std::wstring senderName;
        std::wstring recvName;
        const wchar_t* wantSender;  // as GetSenderName answers
        const wchar_t* wantRecv;
    };
    // Row by row: a first record, an exact repeat, both names and text A changed, an empty sender
    // name, an empty text A and receiver name, then two receiver names that differ only after a
    // zero character.
    const Case cases[] = {
        {L"font", kPeerA, L"Alice", L"Me", L"Alice", L"Me"},
        {L"font", kPeerA, L"Alice", L"Me", L"Alice", L"Me"},
        {L"other font", kOwner, L"Me", L"Alicia", L"Me", L"Alicia"},
        {L"font", kPeerA, L"", L"Me", L"23456", L"Me"},
        {L"", kPeerA, L"Alice", L"", L"Alice", L"12345"},
        {L"font", kPeerA, L"Alice", std::wstring(L"Me\0x", 4), L"Alice", L"Me"},
        {L"font", kPeerA, L"Alice", std::wstring(L"Me\0y", 4), L"Alice", L"Me"},
    };
    const int nCases = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    // The same records are written once as a peer message file and once as a meeting file, read by
    // CLegacyP2PDay and CLegacyMeeting respectively.
    for (const char* pszMagic : {kMessageMagic, kMeetingMagic}) {
        const bool bMeeting = std::string(pszMagic) == kMeetingMagic;
        std::vector<Record> records;
        for (const Case& c : cases) {
            // The receiver is the other side: kPeerA when the owner sends, the owner otherwise, so
            // case 4's empty receiver name reads as '12345'.
            const Id receiver = c.sender.p1 == kOwner.p1 ? kPeerA : kOwner;
            // Text B is 'message <i>', so each record's own position can be checked.
            Record r = Rec(L"message " + std::to_wstring(records.size()), c.sender, c.senderName,
                           receiver, c.recvName);
            // Text A comes from the case, replacing Rec's 'A:' form.
            r.textA = c.textA;
            records.push_back(r);
        }
        MessageFile mf(pszMagic, "2.1.0", kOwner);
        const uint32_t offset = mf.Block(records);
        ASSERT_TRUE(mf.W().Save(m_folder.File(L"file.msg")));
        CFileByteStream file;
        ASSERT_TRUE(file.Open(m_folder.File(L"file.msg").c_str(), true));
        CLegacyP2PDay day;
        day.m_idPeer = CUserID(kPeerA.p1, kPeerA.p2);
        day.m_dwOffset1 = offset;
        CLegacyMeeting meeting;
        meeting.m_dwOffset = offset;
        ASSERT_TRUE(bMeeting ? meeting.ReadMessages(file) : day.ReadMessages(file));
        ASSERT_EQ(nCases, bMeeting ? meeting.GetCount() : day.GetCount());
        for (int i = 0; i < nCases; ++i) {
            CLegacyMessage* p = bMeeting ? meeting.GetAt(i) : day.GetAt(i);
            // EXPECT_STREQ compares up to the first zero character, so the last two cases only ask
            // that the receiver name reads 'Me' up to there.
            EXPECT_STREQ(cases[i].textA.c_str(), p->m_strTextA) << i;
            EXPECT_STREQ(cases[i].wantSender, p->GetSenderName()) << i;
            EXPECT_STREQ(cases[i].wantRecv, p->GetRecvName()) << i;
            EXPECT_STREQ((L"message " + std::to_wstring(i)).c_str(), p->m_strTextB) << i;
        }
        // The ID text filled into one message's empty name reaches no other message.
        if (!bMeeting) {
            // Message 4's stored sender name is still 'Alice' after message 3's empty name was
            // answered with the ID text.
            EXPECT_STREQ(L"Alice", day.GetAt(4)->m_strSenderName);
        }
    }
}

TEST_F(LegacyBlockTest, NamesAreCutTo255Characters)
{
    MessageFile mf(kMessageMagic, "2.1.0", kOwner);
    // 300 copies of \x00E9, beyond the 255-character limit.
    const std::wstring longName(300, L'\x00E9');
    const uint32_t offset = mf.Block({Rec(L"x", kOwner, longName, kPeerA, longName)});
    ASSERT_TRUE(mf.W().Save(m_folder.File(L"23456.msg")));
    CFileByteStream file;
    ASSERT_TRUE(file.Open(m_folder.File(L"23456.msg").c_str(), true));
    CLegacyP2PDay day;
    day.m_dwOffset1 = offset;
    ASSERT_TRUE(day.ReadMessages(file));
    // The sender name, the receiver name and the day's first name are each cut to 255 on reading.
    EXPECT_EQ(255, day.GetAt(0)->m_strSenderName.GetLength());
    EXPECT_EQ(255, day.GetAt(0)->m_strRecvName.GetLength());
    EXPECT_EQ(255, day.m_strName1.GetLength());
    CLegacyMessage msg;
    // SetSenderName cuts the same way.
    msg.SetSenderName(CStringW(longName.c_str()));
    EXPECT_STREQ(std::wstring(255, L'\x00E9').c_str(), msg.GetSenderName());
}

TEST_F(LegacyBlockTest, AbsentBlocksAreNotRead)
{
    MessageFile mf(kMessageMagic, "2.1.0", kOwner);
    mf.Block({Rec(L"x", kOwner, L"Me", kPeerA, L"A")});
    ASSERT_TRUE(mf.W().Save(m_folder.File(L"23456.msg")));
    CFileByteStream file;
    ASSERT_TRUE(file.Open(m_folder.File(L"23456.msg").c_str(), true));
    // Offsets 0, the file's end and all ones each count as no block: ReadMessages answers false
    // and adds nothing, for a peer day and a meeting alike.
    const DWORD offsets[] = {0, mf.W().Size(), 0xFFFFFFFFu};
    for (DWORD offset : offsets) {
        CLegacyP2PDay day;
        day.m_dwOffset1 = offset;
        EXPECT_FALSE(day.ReadMessages(file)) << offset;
        EXPECT_EQ(0, day.GetCount());
        CLegacyMeeting meeting;
        meeting.m_dwOffset = offset;
        EXPECT_FALSE(meeting.ReadMessages(file)) << offset;
    }
}

TEST_F(LegacyBlockTest, DamagedBlocksThrowOne)
{
    MessageFile mf(kMessageMagic, "2.1.0", kOwner);
    const uint32_t good = mf.Block({Rec(L"hello there", kOwner, L"Me", kPeerA, L"A")});
    // hostile is where the huge count is written, right after the good block and before another
    // block.
    const uint32_t hostile = mf.W().Size();
    mf.W().U32(0x7FFFFFF0u);
    mf.Block({Rec(L"y", kOwner, L"Me", kPeerA, L"A")});
    ASSERT_TRUE(mf.W().Save(m_folder.File(L"23456.msg")));

    CFileByteStream file;
    ASSERT_TRUE(file.Open(m_folder.File(L"23456.msg").c_str(), true));
    CLegacyP2PDay day;
    day.m_dwOffset1 = hostile;
    // The stream throws kFileStreamError as a long, and the day is left with no messages.
    try {
        day.ReadMessages(file);
        ADD_FAILURE() << "no throw";
    } catch (long code) {
        EXPECT_EQ(CFileByteStream::kFileStreamError, code);
    }
    EXPECT_EQ(0, day.GetCount());

    // The same file cut inside the good block's text.
    ASSERT_TRUE(mf.W().Save(m_folder.File(L"cut.msg"), good + 10));
    CFileByteStream cut;
    ASSERT_TRUE(cut.Open(m_folder.File(L"cut.msg").c_str(), true));
    CLegacyMeeting meeting;
    meeting.m_dwOffset = good;
    // A meeting reading the cut block throws as well.
    EXPECT_THROW(meeting.ReadMessages(cut), long);
}

TEST_F(LegacyBlockTest, MeetingMessagesKeepTheirSenderAsThirdID)
{
    MessageFile mf(kMeetingMagic, "2.1.0", kOwner);
    // In a meeting file m_idThird holds each message's sender, Alice for the first and the owner
    // for the reply, while both receivers here are Id{0, 0}.
    const uint32_t offset = mf.Block({Rec(L"start", kPeerA, L"Alice", Id{0, 0}, L""),
                                      Rec(L"reply", kOwner, L"Me", Id{0, 0}, L"")});
    ASSERT_TRUE(mf.W().Save(m_folder.File(L"12345.msg")));
    CFileByteStream file;
    ASSERT_TRUE(file.Open(m_folder.File(L"12345.msg").c_str(), true));
    CLegacyMeeting meeting;
    meeting.m_dwOffset = offset;
    ASSERT_TRUE(meeting.ReadMessages(file));
    ASSERT_EQ(2, meeting.GetCount());
    EXPECT_TRUE(meeting.GetAt(0)->m_idThird == CUserID(kPeerA.p1, 0));
    EXPECT_TRUE(meeting.GetAt(1)->m_idThird == CUserID(kOwner.p1, 0));
    EXPECT_STREQ(L"reply", meeting.GetAt(1)->m_strTextB);
    // Clear empties the meeting's messages.
    meeting.Clear();
    EXPECT_EQ(0, meeting.GetCount());
}

}  // namespace
