// Account IDs: kinds, text form, parsing, ordering, ID lists and the wire form.
#include <gtest/gtest.h>

#include <cstring>

#include "BX_ByteStream.h"
#include "UserID.h"

namespace {

// One ID's two parts, the kind GetKind must report, and the text that every Format call must
// produce; kind 0 rows expect "Invalid ID".
struct KindCase {
    DWORD dwPart1;
    DWORD dwPart2;
    int nKind;
    const char* pszText;
};

// Rows rise by first part and sit on range edges with a valid and an invalid neighbour, e.g. 90001
// with second part 9 is invalid while 10 is kind 2, written as both parts' digits run together,
// "9000110"; 3999999999 is the last kind 1 and 4000000000 the first kind 3.
const KindCase kKindCases[] = {
    {0, 0, 0, "Invalid ID"},
    {9999, 0, 0, "Invalid ID"},
    {10000, 0, 1, "10000"},
    {89999, 0, 1, "89999"},
    {90001, 10, 2, "9000110"},
    {90001, 9, 0, "Invalid ID"},
    {90001, 10000, 0, "Invalid ID"},
    {90755, 123456, 2, "90755123456"},
    {92002, 10, 2, "9200210"},
    {92001, 9, 0, "Invalid ID"},
    {99999, 999999, 2, "99999999999"},
    {100000, 0, 1, "100000"},
    {799999, 7, 1, "799999"},  // a plain ID ignores its second part
    {800000, 10, 2, "80000010"},
    {800000, 0, 0, "Invalid ID"},
    {900000, 0, 0, "Invalid ID"},
    {1000000, 0, 1, "1000000"},
    {7000000, 900000, 2, "7000000900000"},
    {8000000, 0, 0, "Invalid ID"},
    {10000000, 0, 1, "10000000"},
    {60000000, 70000000, 2, "6000000070000000"},
    {70000000, 0, 0, "Invalid ID"},
    {100000000, 0, 1, "100000000"},
    {500000000, 123, 2, "500000000123"},
    {500000000, 8000000, 2, "5000000008000000"},
    {600000000, 0, 0, "Invalid ID"},
    {1000000000, 0, 1, "1000000000"},
    {3999999999UL, 0, 1, "3999999999"},
    {4000000000UL, 0, 3, "4000000000"},
    {4294967295UL, 0, 3, "4294967295"},
};

TEST(UserIDTest, KindAndTextFollowTheRangeTable)
{
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.pszText);
        CUserID id(c.dwPart1, c.dwPart2);
        EXPECT_EQ(c.nKind, id.GetKind()) << c.dwPart1 << "/" << c.dwPart2;
        CStringA strA;
        // FormatToA returns the text's length, while FormatToW below returns twice that, the size
        // of the wide text at two bytes per character.
        EXPECT_EQ(static_cast<int>(std::strlen(c.pszText)), id.FormatToA(strA));
        EXPECT_STREQ(c.pszText, strA);
        CStringW strW;
        EXPECT_EQ(static_cast<int>(2 * std::strlen(c.pszText)), id.FormatToW(strW));
        EXPECT_TRUE(strW == CStringW(c.pszText));
        EXPECT_TRUE(id.FormatA() == strA);
        EXPECT_TRUE(id.FormatW() == strW);
    }
}

TEST(UserIDTest, ValidTextsParseBackToTheSameID)
{
    for (const KindCase& c : kKindCases) {
        // Invalid rows have nothing to parse back, and a plain ID with a nonzero second part
        // formats without it ("799999"), so it would parse back with second part 0.
        if (c.nKind == 0 || (c.nKind == 1 && c.dwPart2 != 0))
            continue;
        SCOPED_TRACE(c.pszText);
        CUserID id;
        // Parse returns the kind, so a round trip must give back both the kind and both parts.
        EXPECT_EQ(c.nKind, id.Parse(c.pszText));
        EXPECT_TRUE(id == CUserID(c.dwPart1, c.dwPart2));
        CUserID idW;
        EXPECT_EQ(c.nKind, idW.ParseW(CStringW(c.pszText)));
        EXPECT_TRUE(idW == id);
    }
}

// Input text, the kind Parse must return, and the parts the ID holds afterwards, which are zero on
// every failure.
struct ParseCase {
    const char* pszText;
    int nKind;
    DWORD dwPart1;
    DWORD dwPart2;
};

// Surrounding whitespace, leading zeros and even "0 0 12345" are accepted while "12 345" fails;
// the digit count decides the split, so "9000110" is 90001 and 10, but "50000000" has fewer digits
// than a nine-digit first part and stays plain; "4294967296" overflows 32 bits and fails.
const ParseCase kParseCases[] = {
    {"00012345", 1, 12345, 0},
    {" \t00012345\r\n ", 1, 12345, 0},
    {"0 0 12345", 1, 12345, 0},
    {"1234", 0, 0, 0},
    {"01234", 0, 0, 0},
    {"12345x", 0, 0, 0},
    {"12 345", 0, 0, 0},
    {"x12345", 0, 0, 0},
    {"-12345", 0, 0, 0},
    {"", 0, 0, 0},
    {"   ", 0, 0, 0},
    {"0000", 0, 0, 0},
    {"9000110", 2, 90001, 10},
    {"90001", 0, 0, 0},
    {"900011", 0, 0, 0},
    {"900019", 0, 0, 0},
    {"90001100000", 0, 0, 0},  // second part 100000 is no valid pair
    {"4294967295", 3, 4294967295UL, 0},
    {"4294967296", 0, 0, 0},
    {"4000000000", 3, 4000000000UL, 0},
    {"3999999999", 1, 3999999999UL, 0},
    {"500000000123", 2, 500000000, 123},
    {"5000000001", 0, 0, 0},
    {"500000000", 0, 0, 0},
    {"50000000", 1, 50000000, 0},  // fewer digits than the first part of a two-part ID
    {"70000", 1, 70000, 0},
    {"50000000070000000", 2, 500000000, 70000000},  // 17 digits
    {"500000000700000000", 0, 0, 0},                // 18 digits
    {"123456789012", 0, 0, 0},                      // above 32 bits
    {"80000000010", 2, 800000, 10},                 // leading zeros of the second part
};

TEST(UserIDTest, ParseFollowsTheTextRules)
{
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.pszText);
        // The ID starts nonzero so a failing parse is seen to clear both parts rather than leave
        // 12345/6.
        CUserID id(12345, 6);  // a failure must clear what was there
        EXPECT_EQ(c.nKind, id.Parse(c.pszText));
        EXPECT_EQ(c.dwPart1, id.m_dwPart1);
        EXPECT_EQ(c.dwPart2, id.m_dwPart2);
        CUserID idW(12345, 6);
        EXPECT_EQ(c.nKind, idW.ParseW(CStringW(c.pszText)));
        EXPECT_TRUE(idW == id);
    }
    CUserID id(12345, 0);
    // Null text is a failure too: kind 0 and an empty ID.
    EXPECT_EQ(0, id.Parse(nullptr));
    EXPECT_TRUE(id.IsEmpty());
}

TEST(UserIDTest, OrderIsByFirstThenSecondPartUnsigned)
{
    // The first part is compared unsigned, so c at 4000000000 comes after every other ID; equal
    // first parts fall to the second part, so a comes before b.
    const CUserID a(90001, 10), b(90001, 11), c(4000000000UL, 0), d(12345, 0);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(b < c);  // unsigned: 4000000000 is the largest
    EXPECT_TRUE(d < a);
    EXPECT_FALSE(a < a);
    // CompareUserIDAsc returns exactly -1, 0 or 1, not just the sign.
    EXPECT_EQ(0, CompareUserIDAsc(&a, &a));
    EXPECT_EQ(-1, CompareUserIDAsc(&a, &b));
    EXPECT_EQ(1, CompareUserIDAsc(&b, &a));
    EXPECT_EQ(1, CompareUserIDAsc(&c, &d));
    EXPECT_EQ(-1, CompareUserIDAsc(&d, &c));
    EXPECT_TRUE(a != b);
    // The hash is the two parts XORed.
    EXPECT_EQ(90001u ^ 10u, HashKey<CUserID>(a));
}

TEST(UserIDTest, SortAndRemoveDuplicatesKeepOneOfEachRun)
{
    CUserIDArray ids;
    // Eight entries: 12345 three times, 23456 and 90001/11 twice each; after Sort equal IDs lie
    // together, so removing duplicates leaves one per run, four in all, in ascending order.
    const DWORD parts[][2] = {{23456, 0}, {90001, 11}, {12345, 0},  {90001, 10},
                              {23456, 0}, {12345, 0},  {90001, 11}, {12345, 0}};
    for (const auto& p : parts) ids.Add(CUserID(p[0], p[1]));
    ids.Sort();
    ids.RemoveDuplicates();
    ASSERT_EQ(4, ids.GetSize());
    EXPECT_TRUE(ids[0] == CUserID(12345, 0));
    EXPECT_TRUE(ids[1] == CUserID(23456, 0));
    EXPECT_TRUE(ids[2] == CUserID(90001, 10));
    EXPECT_TRUE(ids[3] == CUserID(90001, 11));

    CUserIDArray copy(ids);
    copy[0].Set(99999, 999999);
    EXPECT_TRUE(ids[0] == CUserID(12345, 0));  // a copy owns its own elements
    EXPECT_TRUE(ids.Contains(CUserID(90001, 11)));
    EXPECT_FALSE(ids.Contains(CUserID(90001, 12)));
}

// Joins the IDs' texts with bare commas to compare with the tables' expected strings; an empty
// array gives an empty string.
std::string ListText(const CUserIDArray& ids)
{
    std::string s;
    for (int i = 0; i < ids.GetSize(); ++i) {
        if (i)
            s += ",";
        s += static_cast<const char*>(ids[i].FormatA());
    }
    return s;
}

struct ListCase {
    unsigned uOwner;
    const char* pszText;
    int nLimit;
    bool bResult;
    const char* pszIDs;
};

// A short entry such as "10" is completed with the owner's first part, giving 9000110, at either
// end of a range; a range expands to every ID between its ends and fails when reversed; blank
// items are skipped and bad ones dropped while the rest survive; results come sorted and unique; a
// list with nothing valid, or more IDs than the limit, returns false and leaves the array empty.
const ListCase kListCases[] = {
    {90001, "10", 100, true, "9000110"},
    {90001, "9000110-9000112", 100, true, "9000110,9000111,9000112"},
    {90001, "9000112-9000110", 100, false, ""},
    {90001, "12345-23456", 100, true, "12345,23456"},
    {90001, "10-12", 100, true, "9000110,9000111,9000112"},  // both ends through the prefix
    {12345, " 23456 , 12345 ,23456,, ", 100, true, "12345,23456"},
    {12345, "", 100, false, ""},
    {12345, " , ,", 100, false, ""},
    {12345, "bogus, 23456, 12x", 100, true, "23456"},
    {12345, "23456-bogus, 34567", 100, true, "34567"},
    {12345, "34567,23456,", 100, true, "23456,34567"},
    {12345, "12345,23456,34567", 3, true, "12345,23456,34567"},
    {12345, "12345,23456,34567,45678", 3, false, ""},
    {90001, "9000110-90001999999", 6000, false, ""},  // a range wider than the limit
    {12345, "12345-12345", 100, true, "12345"},
};

TEST(UserIDTest, ParseIDListReadsCommaListsWithRanges)
{
    for (const ListCase& c : kListCases) {
        SCOPED_TRACE(c.pszText);
        CUserIDArray ids;
        EXPECT_EQ(c.bResult, ParseIDList(c.uOwner, CStringA(c.pszText), ids, c.nLimit));
        EXPECT_EQ(c.pszIDs, ListText(ids));
    }
}

TEST(UserIDTest, ParseIDListOverTheLimitRestoresTheArrayOnEntry)
{
    CUserIDArray ids;
    ids.Add(CUserID(88888, 0));
    // Three new IDs plus the 88888 already present go over the limit of 3, and the call must undo
    // its additions.
    EXPECT_FALSE(ParseIDList(12345, CStringA("12345,23456,34567"), ids, 3));
    ASSERT_EQ(1, ids.GetSize());
    EXPECT_TRUE(ids[0] == CUserID(88888, 0));

    // Within the limit the new IDs join the old ones, sorted and without duplicates.
    EXPECT_TRUE(ParseIDList(12345, CStringA("88888, 12345"), ids, 3));
    // The repeated 88888 merges with the one already present, so only two IDs remain, within the
    // limit.
    EXPECT_EQ("12345,88888", ListText(ids));
}

TEST(UserIDTest, WireFormIsFirstThenSecondPartLittleEndian)
{
    unsigned char buf[8] = {};
    BX_ByteStream out(buf, sizeof(buf), false);
    CUserID(90001, 10).Store(out);
    const unsigned char expected[8] = {0x91, 0x5F, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(buf, expected, 8));

    BX_ByteStream in(buf, sizeof(buf), true);
    CUserID id;
    id.Load(in);
    EXPECT_TRUE(id == CUserID(90001, 10));

    // A truncated record throws the stream's read code and leaves the ID as it was.
    BX_ByteStream shortIn(buf, 6, true);
    // Six readable bytes are two short of a whole ID; the stream signals this by throwing its read
    // code as a long, and the ID is checked afterwards to be unchanged.
    CUserID idShort(12345, 0);
    try {
        idShort.Load(shortIn);
        ADD_FAILURE() << "no exception";
    } catch (long code) {
        EXPECT_EQ(BX_STREAM_READ_ERROR, code);
    }
    EXPECT_TRUE(idShort == CUserID(12345, 0));
}

}  // namespace
