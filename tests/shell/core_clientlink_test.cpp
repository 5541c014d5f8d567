// The client link's wire: records from hand-written bytes, refused payloads, picture markup, the
// reply and notice blocks, the title test and the quit text.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ClientLink.h"
#include "StartKeyword.h"

namespace {

// Bytes as the client writes them: little-endian ints, IDs as two parts, texts with a one-byte
// length (below 0x80) and UTF-8.
struct Bytes {
    // Holds the bytes in the order they were appended; every builder returns *this so a whole
    // record can be written as one chain.
    std::vector<BYTE> b;
    // Writes the low byte first, so 305 (0x131) becomes 31 01 00 00. The cast to unsigned makes
    // the shift of a negative number defined: -1 becomes FF FF FF FF.
    Bytes& Int(int n)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<BYTE>(static_cast<unsigned>(n) >> (8 * i)));
        return *this;
    }
    // Writes part a, then part c, each as four bytes. A part above 2^31 keeps its bits through the
    // int cast.
    Bytes& ID(DWORD a, DWORD c) { return Int(static_cast<int>(a)).Int(static_cast<int>(c)); }
    Bytes& Text(const std::string& s)
    {
        // No terminating zero is written. The length byte alone tells the reader where the text
        // ends and the next field starts.
        b.push_back(static_cast<BYTE>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Appends bytes as given. The malformed cases use this to write length prefixes that Text
    // never produces.
    Bytes& Raw(std::initializer_list<BYTE> l)
    {
        b.insert(b.end(), l);
        return *this;
    }
    Bytes& Byte(BYTE v)
    {
        b.push_back(v);
        return *this;
    }
    // Narrowed to DWORD to match the length parameter of the functions under test.
    DWORD Size() const { return static_cast<DWORD>(b.size()); }
};

// Every record ends with this time text. The tests compare it, widened, to check that all earlier
// fields were consumed exactly.
const char kTime[] = "2026-12-16 09:08:07";
// "你好" in UTF-8.
const char kHello[] = "\xE4\xBD\xA0\xE5\xA5\xBD";

// The layout is sender ID, sender alias, receiver ID, receiver alias, text, picture count, the
// pictures, then the time. The default text has two "/-ur" markers, matching the two numbers the
// first test passes.
Bytes PersonRecord(std::initializer_list<int> pictures, const std::string& text = "a/-urb/-urc")
{
    Bytes r;
    r.ID(10086, 0).Text("me").ID(23456, 0).Text(kHello).Text(text).Int(
        static_cast<int>(pictures.size()));
    for (int n : pictures) r.Int(n);
    r.Text(kTime);
    return r;
}

// The layout is group number, group name, two ID-and-alias pairs, the text "hi", a picture count
// of 0 and the time. The first pair is read back as the sender.
Bytes GroupRecord()
{
    Bytes r;
    r.Int(305).Text("team").ID(23456, 0).Text("b").ID(10086, 0).Text("me").Text("hi").Int(0).Text(
        kTime);
    return r;
}

// Starts with the initiator ID (60000001, 7) and meeting number 42. It then has the two
// ID-and-alias pairs, the text "m", one picture (9) and the time.
Bytes MeetingRecord()
{
    Bytes r;
    r.ID(60000001, 7)
        .Int(42)
        .ID(23456, 0)
        .Text("b")
        .ID(10086, 0)
        .Text("me")
        .Text("m")
        .Int(1)
        .Int(9)
        .Text(kTime);
    return r;
}

// The typed kinds carry no picture list and end with a flag byte after the time. Only the group
// and meeting kinds get a leading prefix; the person kind starts directly with the IDs.
Bytes TypedRecord(ULONG_PTR dwKind, BYTE byFlag)
{
    Bytes r;
    if (dwKind == kClientTypedGroupRecord)
        r.Int(305).Text("team");
    if (dwKind == kClientTypedMeetingRecord)
        r.ID(60000001, 7).Int(42);
    r.ID(23456, 0).Text("b").ID(10086, 0).Text("me").Text(kHello).Text(kTime).Byte(byFlag);
    return r;
}

// One msg is reused for every parse. The expected 0s for nGroup and nMeetID in the last loop
// therefore show that each parse clears values left by earlier records, such as 305 and 42.
TEST(ClientRecords, EachKindReadsItsFields)
{
    ClientRecord msg;
    Bytes p = PersonRecord({7, 3});
    ASSERT_TRUE(ParseClientRecord(kClientP2PRecord, p.b.data(), p.Size(), msg));
    EXPECT_EQ(CUserID(10086, 0), msg.sender);
    EXPECT_EQ(CUserID(23456, 0), msg.receiver);
    EXPECT_STREQ(L"me", msg.strSenderAlias);
    // The UTF-8 bytes of kHello decode to these two UTF-16 units.
    EXPECT_STREQ(L"\x4F60\x597D", msg.strReceiverAlias);
    EXPECT_STREQ(L"a/-urb/-urc", msg.strText);
    EXPECT_EQ((std::vector<int>{3, 7}), msg.pictures);  // sorted ascending
    EXPECT_STREQ(L"2026-12-16 09:08:07", msg.strTime);

    Bytes g = GroupRecord();
    ASSERT_TRUE(ParseClientRecord(kClientGroupRecord, g.b.data(), g.Size(), msg));
    EXPECT_EQ(305, msg.nGroup);
    EXPECT_STREQ(L"team", msg.strGroupName);
    EXPECT_EQ(CUserID(23456, 0), msg.sender);
    EXPECT_STREQ(L"hi", msg.strText);
    EXPECT_TRUE(msg.pictures.empty());

    Bytes m = MeetingRecord();
    ASSERT_TRUE(ParseClientRecord(kClientMeetingRecord, m.b.data(), m.Size(), msg));
    EXPECT_EQ(CUserID(60000001, 7), msg.initiator);
    EXPECT_EQ(42, msg.nMeetID);
    EXPECT_EQ((std::vector<int>{9}), msg.pictures);
    EXPECT_STREQ(L"2026-12-16 09:08:07", msg.strTime);

    for (ULONG_PTR k :
         {kClientTypedP2PRecord, kClientTypedGroupRecord, kClientTypedMeetingRecord}) {
        Bytes t = TypedRecord(k, 5);
        ASSERT_TRUE(ParseClientRecord(k, t.b.data(), t.Size(), msg)) << k;
        EXPECT_EQ(5, msg.byFlag);
        EXPECT_STREQ(L"\x4F60\x597D", msg.strText);
        EXPECT_STREQ(L"2026-12-16 09:08:07", msg.strTime);
        EXPECT_EQ(k == kClientTypedGroupRecord ? 305 : 0, msg.nGroup);
        EXPECT_EQ(k == kClientTypedMeetingRecord ? 42 : 0, msg.nMeetID);
    }
}

// For each kind, every length from 0 up to one byte short of the record must be refused. This
// means each field read checks the bytes left before reading, and only the full length is
// accepted.
TEST(ClientRecords, EveryCutIsRefused)
{
    const std::pair<ULONG_PTR, Bytes> records[] = {
        {kClientP2PRecord, PersonRecord({1, 2})},
        {kClientGroupRecord, GroupRecord()},
        {kClientMeetingRecord, MeetingRecord()},
        {kClientTypedP2PRecord, TypedRecord(kClientTypedP2PRecord, 1)},
        {kClientTypedGroupRecord, TypedRecord(kClientTypedGroupRecord, 1)},
        {kClientTypedMeetingRecord, TypedRecord(kClientTypedMeetingRecord, 1)},
    };
    for (const auto& r : records) {
        ClientRecord msg;
        for (DWORD n = 0; n < r.second.Size(); ++n) {
            EXPECT_FALSE(ParseClientRecord(r.first, r.second.b.data(), n, msg))
                << "kind " << r.first << " cut at " << n;
        }
        EXPECT_TRUE(ParseClientRecord(r.first, r.second.b.data(), r.second.Size(), msg));
    }
}

TEST(ClientRecords, MalformedPayloadsAreRefused)
{
    // The fields every case shares, ending just before the text whose length prefix the first
    // three cases break.
    const auto head = [] {
        Bytes r;
        r.ID(10086, 0).Text("me").ID(23456, 0).Text("b");
        return r;
    };
    struct Case {
        const char* pszWhat;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"prefix F1", head().Raw({0xF1, 0, 0, 0, 1, 'x'})});
    // A 5-byte prefix whose count is negative as a signed 32-bit value.
    cases.push_back({"negative count", head().Raw({0xF0, 0xFF, 0xFF, 0xFF, 0xFE, 'x'})});
    cases.push_back({"count beyond the payload", head().Raw({0xC0, 0x10, 0x00, 'x', 'y'})});
    // The picture-count cases come after a valid text. Both a negative count and a count larger
    // than the remaining bytes can hold must be refused.
    cases.push_back({"picture count -1", head().Text("t").Int(-1).Text(kTime)});
    cases.push_back({"picture count huge", head().Text("t").Int(0x7FFFFFFF).Int(1).Text(kTime)});
    // Two numbers announced, one given: the time text would be read as the second number.
    cases.push_back({"picture list short", head().Text("t").Int(2).Int(1)});
    for (const Case& c : cases) {
        ClientRecord msg;
        EXPECT_FALSE(ParseClientRecord(kClientP2PRecord, c.bytes.b.data(), c.bytes.Size(), msg))
            << c.pszWhat;
    }

    ClientRecord msg;
    // Null data with a nonzero length, a zero length, a kind that is not a record, and a length
    // with the top bit set are all refused.
    EXPECT_FALSE(ParseClientRecord(kClientP2PRecord, nullptr, 64, msg));
    Bytes good = PersonRecord({});
    EXPECT_FALSE(ParseClientRecord(kClientP2PRecord, good.b.data(), 0, msg));
    EXPECT_FALSE(ParseClientRecord(kClientQuit, good.b.data(), good.Size(), msg));
    EXPECT_FALSE(ParseClientRecord(kClientP2PRecord, good.b.data(), 0x80000000UL, msg));
}

TEST(ClientRecords, OddButReadablePayloads)
{
    ClientRecord msg;
    // Bytes after the last field are not read.
    Bytes padded = PersonRecord({});
    // 4000 filler bytes after the time still parse, and the time comes out intact.
    padded.b.resize(padded.b.size() + 4000, 0xCC);
    ASSERT_TRUE(ParseClientRecord(kClientP2PRecord, padded.b.data(), padded.Size(), msg));
    EXPECT_STREQ(L"2026-12-16 09:08:07", msg.strTime);
    // A text ends at an embedded zero; broken UTF-8 decodes to something, without overrunning.
    Bytes zero = PersonRecord({}, std::string("ab\0cd", 5));
    ASSERT_TRUE(ParseClientRecord(kClientP2PRecord, zero.b.data(), zero.Size(), msg));
    EXPECT_STREQ(L"ab", msg.strText);
    // The text ends in an incomplete multi-byte sequence. Only its first unit is checked, and the
    // time after it must still read correctly, because the length byte bounds the text.
    Bytes broken = PersonRecord({}, "x\xE4\xBD");
    ASSERT_TRUE(ParseClientRecord(kClientP2PRecord, broken.b.data(), broken.Size(), msg));
    EXPECT_EQ(L'x', msg.strText[0]);
    EXPECT_STREQ(L"2026-12-16 09:08:07", msg.strTime);
}

// Only the sign of the result is checked. INT_MIN against INT_MAX is the pair where a plain
// subtraction would overflow and flip the sign.
TEST(ClientRecords, CompareIntDoesNotOverflow)
{
    const int pairs[][2] = {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {0, 0}, {-1, 1}, {INT_MIN, 0}};
    for (const auto& p : pairs) {
        const int r = CompareInt(&p[0], &p[1]);
        EXPECT_EQ(p[0] < p[1], r < 0) << p[0] << " " << p[1];
        EXPECT_EQ(p[0] > p[1], r > 0) << p[0] << " " << p[1];
    }
    ClientRecord msg;
    // The extreme values come back in ascending order, so the sort relies on CompareInt.
    Bytes r = PersonRecord({INT_MAX, INT_MIN, 0});
    ASSERT_TRUE(ParseClientRecord(kClientP2PRecord, r.b.data(), r.Size(), msg));
    EXPECT_EQ((std::vector<int>{INT_MIN, 0, INT_MAX}), msg.pictures);
}

// Each "/-ur" marker takes the next picture number, written right after the marker as "-/[n-/]".
// For example, "a/-urb/-urc" with {3, 7} becomes "a/-ur-/[3-/]b/-ur-/[7-/]c". Markers beyond the
// numbers stay bare, unused numbers are dropped, and "/-u" alone is no marker.
TEST(ClientRecords, PictureMarkup)
{
    const struct {
        const wchar_t* pszText;
        std::vector<int> pictures;
        const wchar_t* pszExpected;
    } cases[] = {
        {L"a/-urb", {}, L"a/-urb"},
        {L"a/-urb/-urc", {3, 7}, L"a/-ur-/[3-/]b/-ur-/[7-/]c"},
        {L"/-ur/-ur/-ur", {5}, L"/-ur-/[5-/]/-ur/-ur"},
        {L"no marker", {1, 2}, L"no marker"},
        {L"/-u/-urr", {-1}, L"/-u/-ur-/[-1-/]r"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.pszExpected, ApplyPictureMarkup(c.pszText, c.pictures)) << c.pszText;
    }
}

// Reads the block as UTF-16 up to its first zero unit, so the block must contain one.
std::wstring BlockText(const std::vector<BYTE>& block)
{
    return std::wstring(reinterpret_cast<const wchar_t*>(block.data()));
}

// nFromUnit counts UTF-16 units, so the byte index is doubled. Starting at the text's length, the
// check covers the terminator and all the padding.
bool TailIsZero(const std::vector<BYTE>& block, size_t nFromUnit)
{
    for (size_t i = nFromUnit * 2; i < block.size(); ++i) {
        if (block[i] != 0)
            return false;
    }
    return true;
}

TEST(ClientBlocks, PicturePathReply)
{
    std::vector<BYTE> r = BuildPicturePathReply(12, L"C:\\a\\b.gif");
    // 2048 bytes hold 1024 units: at most 1023 of text plus the zero.
    ASSERT_EQ(2048u, r.size());
    const std::wstring strExpected = L"HISTORY_EXE:GETBMPSTRPATHBYINDEX:12FindPath:C:\\a\\b.gif";
    EXPECT_EQ(strExpected, BlockText(r));
    EXPECT_TRUE(TailIsZero(r, strExpected.size()));
    EXPECT_EQ(L"HISTORY_EXE:GETBMPSTRPATHBYINDEX:-5FindPath:",
              BlockText(BuildPicturePathReply(-5, L"")));

    // A long path keeps 1023 units and the zero after them.
    const std::wstring strLong(3000, L'p');
    r = BuildPicturePathReply(1, strLong.c_str());
    EXPECT_EQ(1023u, BlockText(r).size());
    EXPECT_EQ(0, r[2046] | r[2047]);

    // A pair that would be cut is left out whole.
    const size_t nHead = std::wstring(L"HISTORY_EXE:GETBMPSTRPATHBYINDEX:1FindPath:").size();
    std::wstring strPair(1022 - nHead, L'p');
    strPair += L"\xD83D\xDE00tail";
    r = BuildPicturePathReply(1, strPair.c_str());
    const std::wstring strGot = BlockText(r);
    EXPECT_EQ(1022u, strGot.size());
    EXPECT_FALSE(IS_HIGH_SURROGATE(strGot.back()));
}

TEST(ClientBlocks, RemoveGroupNotice)
{
    const struct {
        CUserID owner;
        int nGroup;
        const wchar_t* pszText;
    } cases[] = {
        {CUserID(10086, 0), 305, L"HISTORY_EXE:REMOVE_GROUP:[10086-0]305"},
        {CUserID(10086, 0), -1, L"HISTORY_EXE:REMOVE_GROUP:[10086-0]-1"},
        // The client reads signed numbers: a part above 2^31 travels as its signed value.
        {CUserID(3000000000u, 2), 7, L"HISTORY_EXE:REMOVE_GROUP:[-1294967296-2]7"},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> b = BuildRemoveGroupNotice(c.owner, c.nGroup);
        // Each notice is 260 bytes, zero after the text.
        ASSERT_EQ(260u, b.size());
        EXPECT_EQ(std::wstring(c.pszText), BlockText(b));
        EXPECT_TRUE(TailIsZero(b, wcslen(c.pszText)));
    }
}

// A title counts when it contains the full client name or the owner's ID text. "1008", "0" and a
// partial name are not enough, and neither is another number.
TEST(ClientBlocks, TitleTest)
{
    const CUserID owner(10086, 0);
    const struct {
        const wchar_t* pszTitle;
        bool bClient;
    } cases[] = {
        {L"澜栖可视协同办公", true},
        {L"[澜栖可视协同办公] - chat", true},
        {L"10086", true},
        {L"Talk with 10086 now", true},
        {L"Tools 2010", false},
        {L"0", false},
        {L"1008", false},
        {L"", false},
        {L"澜栖可视", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bClient, IsClientWindowTitle(c.pszTitle, owner)) << c.pszTitle;
    }
    EXPECT_FALSE(IsClientWindowTitle(nullptr, owner));
    // An invalid owner has no ID text to look for.
    EXPECT_FALSE(IsClientWindowTitle(L"Invalid ID", CUserID()));
}

TEST(ClientText, RequestTextsAndQuit)
{
    CStringA str;
    const char kBytes[] = {'u', 'c', 'h', 0, 'x'};
    // The zero at index 3 ends the text before cbData does.
    EXPECT_TRUE(ReadClientText(kBytes, 5, str));
    EXPECT_STREQ("uch", str);
    EXPECT_TRUE(ReadClientText(kBytes, 2, str));  // never beyond cbData
    EXPECT_STREQ("uc", str);
    // Null data is accepted only with a zero length, giving an empty text.
    EXPECT_TRUE(ReadClientText(nullptr, 0, str));
    EXPECT_STREQ("", str);
    EXPECT_FALSE(ReadClientText(nullptr, 4, str));

    int n = 0;
    // Little-endian 0xFFFFFFFE reads as -2. Fewer than four bytes are refused.
    const BYTE kNumber[] = {0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(ReadPictureNumber(kNumber, 4, n));
    EXPECT_EQ(-2, n);
    EXPECT_FALSE(ReadPictureNumber(kNumber, 3, n));
    EXPECT_FALSE(ReadPictureNumber(nullptr, 4, n));

    const CStringA strQuit(kDefaultQuitText);
    EXPECT_STREQ("uch_ifveh", strQuit);
    // The comparison is exact: case, a trailing blank and a shorter prefix all fail. An empty text
    // never counts as the quit text, even against an empty expected text.
    EXPECT_TRUE(IsQuitText("uch_ifveh", strQuit));
    for (const char* psz : {"UCH_IFVEH", "uch_ifveh ", "uch_ifve", ""}) {
        EXPECT_FALSE(IsQuitText(psz, strQuit)) << psz;
    }
    EXPECT_FALSE(IsQuitText("", ""));

    // Null, empty, a text with a blank, and this non-ASCII character all fall back to the default.
    // A plain word with an underscore is kept.
    EXPECT_STREQ("uch_ifveh", ResolveQuitText(nullptr));
    EXPECT_STREQ("uch_ifveh", ResolveQuitText(L""));
    EXPECT_STREQ("uch_ifveh", ResolveQuitText(L"has blank"));
    EXPECT_STREQ("uch_ifveh", ResolveQuitText(L"\x4F60"));
    EXPECT_STREQ("stop_now", ResolveQuitText(L"stop_now"));
}

}  // namespace
