/*
 * Checks the UTF-8 helpers in both directions. Encoding works one UTF-16 unit at a time, so a
 * surrogate pair becomes two three-byte sequences; decoding accepts both that form and the
 * standard four-byte form. The decode table pins down what malformed or cut input produces.
 * Buffer-filling forms return the count written, including the terminating zero. EncodeUtf8
 * reports the needed length when it is given no buffer.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "BX_Utf8.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Units = std::vector<unsigned>;

// Copies GetLength bytes of s as unsigned values, for comparison with the expected tables.
Bytes BytesOf(const CStringA& s)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.GetString());
    return Bytes(p, p + s.GetLength());
}

// Copies the first n units, zero units included, so that a decoded zero can be compared.
Units UnitsOf(const wchar_t* p, int n)
{
    Units u;
    for (int i = 0; i < n; ++i) {
        u.push_back(static_cast<unsigned>(p[i]));
    }
    return u;
}

std::string Text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

struct EncodeCase {
    std::wstring text;
    Bytes utf8;
};

TEST(Utf8, EncodesOneUnitAtATime)
{
    // Example: U+00E9 gives 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
    const EncodeCase cases[] = {
        {L"A", {0x41}},
        {L"\x007F", {0x7F}},
        {L"\x0080", {0xC2, 0x80}},
        {L"\x00E9", {0xC3, 0xA9}},
        {L"\x07FF", {0xDF, 0xBF}},
        {L"\x0800", {0xE0, 0xA0, 0x80}},
        {L"\x4E2D", {0xE4, 0xB8, 0xAD}},
        {L"\xFFFF", {0xEF, 0xBF, 0xBF}},
        // A surrogate pair is written as its two halves, three bytes each.
        {L"\xD83D\xDE00", {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
        {L"a\x00E9\x4E2D", {0x61, 0xC3, 0xA9, 0xE4, 0xB8, 0xAD}},
        {L"", {}},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "units " << c.text.size());
        // s starts as "previous" to show that the conversion replaces the text rather than
        // appending to it.
        CStringA s("previous");
        CStringWToUtf8(s, c.text.c_str());
        EXPECT_EQ(c.utf8, BytesOf(s));
        EXPECT_EQ(static_cast<int>(c.utf8.size()), Utf8Length(c.text.c_str()));

        char buf[16];
        // The return counts the terminating zero, one more than Utf8Length, so U+4E2D gives 4.
        EXPECT_EQ(static_cast<int>(c.utf8.size()) + 1, Utf16ToUtf8(buf, c.text.c_str(), 16));
        EXPECT_EQ(Text(c.utf8), std::string(buf));

        int nLen = 0;
        // With a null buffer, nLen receives the number of bytes the encoding needs.
        EncodeUtf8(c.text.c_str(), static_cast<int>(c.text.size()), nullptr, &nLen);
        EXPECT_EQ(static_cast<int>(c.utf8.size()), nLen);
        // The stream size is always 4 more than the UTF-8 length; an empty string gives 4.
        EXPECT_EQ(4 + nLen, GetStringStreamSize(CStringW(c.text.c_str())));
    }
}

struct DecodeCase {
    const char* pszName;
    Bytes utf8;
    Units units;       // every unit decoding produces (what CountUtf8Chars counts)
    Units stringForm;  // the string form: up to the first zero unit
};

TEST(Utf8, DecodeTable)
{
    // Worked cuts: C3 alone gives (0x03 << 6) = 0x00C0, E4 alone gives (0x04 << 12) = 0x4000, and
    // 9F 98 gives (0x1F << 6) | 0x18 = 0x07D8.
    const DecodeCase cases[] = {
        {"ascii", {0x41, 0x42}, {0x41, 0x42}, {0x41, 0x42}},
        {"two bytes", {0xC3, 0xA9}, {0xE9}, {0xE9}},
        {"three bytes", {0xE4, 0xB8, 0xAD}, {0x4E2D}, {0x4E2D}},
        {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}, {0xD83D, 0xDE00}},
        {"four bytes, last plane", {0xF4, 0x8F, 0xBF, 0xBF}, {0xDBFF, 0xDFFF}, {0xDBFF, 0xDFFF}},
        {"four bytes, first", {0xF0, 0x90, 0x80, 0x80}, {0xD800, 0xDC00}, {0xD800, 0xDC00}},
        {"our own pair form",
         {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80},
         {0xD83D, 0xDE00},
         {0xD83D, 0xDE00}},
        // Four-byte leads that do not start a valid sequence yield nothing and take one byte.
        {"beyond U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, {0x0400, 0x0000}, {0x0400}},
        // F0 yields nothing, 8F BF reads as a two-byte form, BF (bits 5 and 4 set) yields nothing.
        {"overlong four bytes", {0xF0, 0x8F, 0xBF, 0xBF, 0x41}, {0x03FF, 0x41}, {0x03FF, 0x41}},
        {"four-byte lead then ascii", {0xF0, 0x41}, {0x41}, {0x41}},
        {"four bytes cut short", {0xF0, 0x9F, 0x98}, {0x07D8}, {0x07D8}},
        {"five-byte lead", {0xF8, 0x41}, {0x41}, {0x41}},
        {"continuation 0xB0", {0xB0, 0x41}, {0x41}, {0x41}},
        // Leads are classified by bits 7, 5 and 4 alone, continuation bytes included.
        {"continuation as two-byte lead", {0x9F, 0x98}, {0x07D8}, {0x07D8}},
        {"continuation as three-byte lead", {0xA5, 0x41, 0x42}, {0x5042}, {0x5042}},
        // Cut off by the end: the missing bytes count as zero bits.
        {"lone continuation", {0x80}, {0x0000}, {}},
        {"two-byte cut", {0xC3}, {0x00C0}, {0x00C0}},
        {"three-byte cut after two", {0xE4, 0xB8}, {0x4E00}, {0x4E00}},
        {"three-byte cut after one", {0xE4}, {0x4000}, {0x4000}},
        // A zero unit ends the string form.
        {"overlong zero", {0xC0, 0x80, 0x41}, {0x0000, 0x41}, {}},
        {"empty", {}, {}, {}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string input = Text(c.utf8);
        // CountUtf8Chars counts every unit decoding produces, zero units included.
        EXPECT_EQ(static_cast<int>(c.units.size()), CountUtf8Chars(input.c_str()));

        wchar_t buf[16];
        const int n = Utf8ToUtf16(buf, input.c_str(), 16);
        // Utf8ToUtf16 returns the unit count plus one for the terminator it writes.
        EXPECT_EQ(static_cast<int>(c.units.size()) + 1, n);
        EXPECT_EQ(c.units, UnitsOf(buf, n - 1));
        EXPECT_EQ(0, buf[n - 1]);

        CStringW s(L"previous");
        Utf8ToCStringW(s, input.c_str());
        EXPECT_EQ(c.stringForm, UnitsOf(s.GetString(), s.GetLength()));
    }
}

TEST(Utf8, DecodingStopsAtTheFirstZeroByte)
{
    const char text[] = "ab\0cd";
    // Decoding stops at the first zero byte, so "cd" is never read.
    EXPECT_EQ(2, CountUtf8Chars(text));
    CStringW s;
    Utf8ToCStringW(s, text);
    EXPECT_STREQ(L"ab", s.GetString());
    // A sequence cut by the zero byte does not read past it.
    const char cut[] = "\xE4\0\xB8\xAD";
    // The cut E4 still yields one unit, and the B8 AD after the zero byte is not read.
    EXPECT_EQ(1, CountUtf8Chars(cut));
    const char cut4[] = "\xF0\x9F\0\x98\x80";
    EXPECT_EQ(1, CountUtf8Chars(cut4));  // F0 yields nothing, 9F is cut short
}

TEST(Utf8, EveryBmpUnitRoundTrips)
{
    // Starts at 1 because a zero unit would end the string; lone surrogates are included and must
    // come back unchanged.
    for (unsigned u = 1; u <= 0xFFFF; ++u) {
        const wchar_t text[2] = {static_cast<wchar_t>(u), 0};
        CStringA utf8;
        CStringWToUtf8(utf8, text);
        CStringW back;
        Utf8ToCStringW(back, utf8.GetString());
        if (back.GetLength() != 1 || back[0] != text[0]) {
            FAIL() << "unit " << std::hex << u;
        }
    }
}

TEST(Utf8, ReadsWhatThePlatformEncoderWrites)
{
    // Characters beyond U+FFFF in the standard four-byte form, as SQLite and the platform write
    // them.
    const wchar_t* text = L"x\xD83D\xDE00y\xD840\xDC0B\xDBFF\xDFFF\x4E2D";
    char utf8[64];
    // Passing -1 makes the platform encoder include the terminating zero in its output.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
    ASSERT_GT(n, 0);
    CStringW back;
    Utf8ToCStringW(back, utf8);
    EXPECT_STREQ(text, back.GetString());
    // The count matches wcslen because each pair decodes to two units.
    EXPECT_EQ(static_cast<int>(wcslen(text)), CountUtf8Chars(utf8));

    // And our own one-unit-at-a-time form decodes to the same text.
    CStringA ours;
    CStringWToUtf8(ours, text);
    Utf8ToCStringW(back, ours.GetString());
    EXPECT_STREQ(text, back.GetString());
}

TEST(Utf8, Utf16ToUtf8CutsAtTheLimit)
{
    const wchar_t* text = L"\x4E2D\x4E2D\x4E2D";
    char buf[8];
    std::memset(buf, 'x', sizeof(buf));
    // The limit counts bytes including the zero: 4 bytes of room hold one three-byte sequence plus
    // the terminator.
    EXPECT_EQ(4, Utf16ToUtf8(buf, text, 4));
    EXPECT_EQ(Bytes({0xE4, 0xB8, 0xAD, 0x00, 'x'}), Bytes(buf, buf + 5));

    std::memset(buf, 'x', sizeof(buf));
    // With 3 bytes of room, two bytes of the sequence are written before the zero, so this form
    // cuts inside a sequence.
    EXPECT_EQ(3, Utf16ToUtf8(buf, text, 3));
    EXPECT_EQ(Bytes({0xE4, 0xB8, 0x00, 'x'}), Bytes(buf, buf + 4));

    std::memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(1, Utf16ToUtf8(buf, text, 1));
    EXPECT_EQ(0, buf[0]);
    EXPECT_EQ('x', buf[1]);

    std::memset(buf, 'x', sizeof(buf));
    // A limit of 0 or a null buffer returns 0 and writes nothing.
    EXPECT_EQ(0, Utf16ToUtf8(buf, text, 0));
    EXPECT_EQ('x', buf[0]);
    EXPECT_EQ(0, Utf16ToUtf8(nullptr, text, 8));

    EXPECT_EQ(1, Utf16ToUtf8(buf, L"", 8));
    EXPECT_EQ(0, buf[0]);
}

TEST(Utf8, Utf8ToUtf16CutsAtTheLimit)
{
    wchar_t buf[8];
    std::fill(buf, buf + 8, L'x');
    // The limit counts units including the terminator, so 1 leaves room only for the zero.
    EXPECT_EQ(1, Utf8ToUtf16(buf, "abc", 1));
    EXPECT_EQ(0, buf[0]);
    EXPECT_EQ(L'x', buf[1]);

    std::fill(buf, buf + 8, L'x');
    EXPECT_EQ(3, Utf8ToUtf16(buf, "abc", 3));
    EXPECT_STREQ(L"ab", buf);

    // A pair is never split: it is left out when only one unit of room is left.
    std::fill(buf, buf + 8, L'x');
    // With 3 units of room, 'a' and the terminator fit, but the two units of the pair do not.
    EXPECT_EQ(2, Utf8ToUtf16(buf, "a\xF0\x9F\x98\x80", 3));
    EXPECT_STREQ(L"a", buf);
    EXPECT_EQ(4, Utf8ToUtf16(buf, "a\xF0\x9F\x98\x80", 4));
    EXPECT_STREQ(L"a\xD83D\xDE00", buf);

    std::fill(buf, buf + 8, L'x');
    // A limit of 0 or a null buffer returns 0 and writes nothing, just as in Utf16ToUtf8.
    EXPECT_EQ(0, Utf8ToUtf16(buf, "abc", 0));
    EXPECT_EQ(L'x', buf[0]);
    EXPECT_EQ(0, Utf8ToUtf16(nullptr, "abc", 8));
}

TEST(Utf8, EncodeUtf8TwoPasses)
{
    // A zero unit is encoded as one 0x00 byte, and the lone high surrogate as three bytes.
    const wchar_t units[] = {L'a', 0, 0x4E2D, 0xD83D};
    int nLen = 0;
    EncodeUtf8(units, 4, nullptr, &nLen);
    EXPECT_EQ(1 + 1 + 3 + 3, nLen);
    std::vector<char> buf(static_cast<size_t>(nLen) + 2, 'x');
    // No terminating zero is written: the byte after the eighth still holds 'x'.
    EncodeUtf8(units, 4, buf.data(), &nLen);
    EXPECT_EQ(8, nLen);
    EXPECT_EQ(Bytes({'a', 0x00, 0xE4, 0xB8, 0xAD, 0xED, 0xA0, 0xBD, 'x'}),
              Bytes(buf.begin(), buf.begin() + 9));

    // A smaller room gets whole sequences only.
    nLen = 4;
    std::fill(buf.begin(), buf.end(), 'x');
    EncodeUtf8(units, 4, buf.data(), &nLen);
    EXPECT_EQ(2, nLen);
    EXPECT_EQ('x', buf[2]);

    nLen = 0;
    EncodeUtf8(units, 0, nullptr, &nLen);
    EXPECT_EQ(0, nLen);
    // Zero units write nothing and report 0, whatever room is given.
    nLen = 5;
    EncodeUtf8(units, 0, buf.data(), &nLen);
    EXPECT_EQ(0, nLen);
}

TEST(Utf8, EmptyAndMissingText)
{
    CStringA a("x");
    // Empty and null input both clear the output string.
    CStringWToUtf8(a, L"");
    EXPECT_TRUE(a.IsEmpty());
    CStringWToUtf8(a, nullptr);
    EXPECT_TRUE(a.IsEmpty());
    CStringW w(L"x");
    Utf8ToCStringW(w, "");
    EXPECT_TRUE(w.IsEmpty());
    Utf8ToCStringW(w, nullptr);
    EXPECT_TRUE(w.IsEmpty());
    EXPECT_EQ(0, Utf8Length(nullptr));
    EXPECT_EQ(0, CountUtf8Chars(nullptr));
    // An empty string still has a stream size of 4.
    EXPECT_EQ(4, GetStringStreamSize(CStringW()));
}

}  // namespace
