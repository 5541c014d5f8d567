/*
 * Checks BX_ByteStream's wire forms and failure rules. These cover little-endian integers, compact
 * lengths whose first byte tells how many bytes follow, strings with a 4-byte or compact count,
 * and UTF-8 text read into wide strings. Written cuts a buffer at the stream's position to compare
 * what was produced. Failed reads and writes throw a long that ThrownCode catches, and the cases
 * check that the position and the output variables are left as they were. Misuse, such as reading
 * from a writing stream or passing null data, goes to the assert handler, which AssertLog records
 * instead of throwing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "BX_Assert.h"
#include "BX_ByteStream.h"
#include "BX_Utf8.h"
#include "base_test_support.h"

namespace {

using base_test::AssertLog;
using Bytes = std::vector<unsigned char>;

// Runs f, which must throw a long; returns the code (0 when nothing was thrown).
template <typename F>
long ThrownCode(F f)
{
    // Only a thrown long is caught; any other exception escapes and fails the test. A silent
    // success returns 0, which never equals an expected error code.
    try {
        f();
    } catch (long lCode) {
        return lCode;
    }
    return 0;
}

Bytes Written(const BX_ByteStream& s, const Bytes& buf)
{
    // The stream's position is the number of bytes written so far.
    return Bytes(buf.begin(), buf.begin() + s.GetPosition());
}

struct CompactCase {
    long lCount;
    Bytes wire;
};

// Each boundary pair checks the shortest form: up to 127 takes one byte, up to 16383 two, up to
// 2097151 three, up to 268435455 four, and beyond that five. The bytes after the prefix run most
// significant first, unlike the integers. For example, 300 is 0x12C, giving a first byte of 0x80
// with 0x01 merged in, then 0x2C.
const CompactCase s_compactCases[] = {
    {0, {0x00}},
    {1, {0x01}},
    {127, {0x7F}},
    {128, {0x80, 0x80}},
    {300, {0x81, 0x2C}},
    {16383, {0xBF, 0xFF}},
    {16384, {0xC0, 0x40, 0x00}},
    {2097151, {0xDF, 0xFF, 0xFF}},
    {2097152, {0xE0, 0x20, 0x00, 0x00}},
    {268435455, {0xEF, 0xFF, 0xFF, 0xFF}},
    {268435456, {0xF0, 0x10, 0x00, 0x00, 0x00}},
    {0x7FFFFFFF, {0xF0, 0x7F, 0xFF, 0xFF, 0xFF}},
};

TEST(ByteStream, CompactLengthsUseTheShortestFormAndReadBack)
{
    for (const CompactCase& c : s_compactCases) {
        SCOPED_TRACE(c.lCount);
        // The 0xCC filler is longer than any form, so Written shows only the bytes actually
        // produced.
        Bytes buf(8, 0xCC);
        BX_ByteStream out(buf.data(), static_cast<long>(buf.size()), false);
        out.WriteCompactLength(c.lCount);
        EXPECT_EQ(c.wire, Written(out, buf));

        Bytes wire = c.wire;
        BX_ByteStream in(wire.data(), static_cast<long>(wire.size()), true);
        EXPECT_EQ(c.lCount, in.ReadCompactLength());
        // A position equal to the wire length shows the read took every byte and no more.
        EXPECT_EQ(static_cast<long>(wire.size()), in.GetPosition());
    }
}

TEST(ByteStream, InvalidCompactPrefixThrowsAndKeepsThePosition)
{
    // First bytes from 0xF1 up are not valid prefixes. The four trailing zeros make sure the
    // failure comes from the prefix, not from a shortage of bytes.
    for (int b = 0xF1; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        Bytes wire = {0x01, static_cast<unsigned char>(b), 0, 0, 0, 0};
        BX_ByteStream in(wire.data(), static_cast<long>(wire.size()), true);
        unsigned char first = 0;
        in >> first;
        EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { in.ReadCompactLength(); }));
        // One byte was read before the failing call, so failure returns to where that call began,
        // not to the stream's start.
        EXPECT_EQ(1, in.GetPosition());
    }
    // A prefix that announces more bytes than there are.
    const Bytes cut[] = {{0x81}, {0xC0, 0x01}, {0xE0, 0, 0}, {0xF0, 0, 0, 0}};
    for (const Bytes& c : cut) {
        Bytes wire = c;
        BX_ByteStream in(wire.data(), static_cast<long>(wire.size()), true);
        EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { in.ReadCompactLength(); }));
        EXPECT_EQ(0, in.GetPosition());
    }
}

TEST(ByteStream, IntegersAreLittleEndian)
{
    Bytes buf(32, 0);
    BX_ByteStream out(buf.data(), static_cast<long>(buf.size()), false);
    // A long is written as 4 bytes, as on Windows, so the 7 values take 4+2+1+4+4+2+1 = 18 bytes;
    // -2L becomes FE FF FF FF.
    out << 1 << static_cast<short>(0x1234) << static_cast<unsigned char>(0xAB) << -2L
        << 0x89ABCDEFUL << static_cast<unsigned short>(0xFFFE) << 'z';
    const Bytes expected = {0x01, 0x00, 0x00, 0x00, 0x34, 0x12, 0xAB, 0xFE, 0xFF,
                            0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 'z'};
    EXPECT_EQ(expected, Written(out, buf));

    // The reading stream's length is the written position, so reading to the end proves no byte is
    // left over.
    BX_ByteStream in(buf.data(), out.GetPosition(), true);
    int i = 0;
    short sh = 0;
    unsigned char uc = 0;
    long l = 0;
    unsigned long ul = 0;
    unsigned short us = 0;
    char c = 0;
    in >> i >> sh >> uc >> l >> ul >> us >> c;
    EXPECT_EQ(1, i);
    EXPECT_EQ(0x1234, sh);
    EXPECT_EQ(0xAB, uc);
    EXPECT_EQ(-2L, l);
    EXPECT_EQ(0x89ABCDEFUL, ul);
    EXPECT_EQ(0xFFFE, us);
    EXPECT_EQ('z', c);
    EXPECT_EQ(in.GetLength(), in.GetPosition());
}

struct StringCase {
    const char* pszText;
    bool bFixed;
    Bytes wire;
};

TEST(ByteStream, StringWireForms)
{
    // The fixed form carries a 4-byte little-endian count, and the compact form a compact length;
    // neither puts a terminator on the wire.
    const StringCase cases[] = {
        {"abc", true, {0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}},
        {"abc", false, {0x03, 'a', 'b', 'c'}},
        {"", true, {0x00, 0x00, 0x00, 0x00}},
        {"", false, {0x00}},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pszText << (c.bFixed ? " fixed" : " compact"));
        Bytes buf(16, 0xCC);
        BX_ByteStream out(buf.data(), static_cast<long>(buf.size()), false);
        out.WriteString(CStringA(c.pszText), c.bFixed);
        EXPECT_EQ(c.wire, Written(out, buf));

        Bytes wire = c.wire;
        BX_ByteStream in(wire.data(), static_cast<long>(wire.size()), true);
        CStringA s("old");
        // ReadString returns the text length plus one: for "abc" that is 4, and for "" it is 1. It
        // also replaces the old contents.
        EXPECT_EQ(static_cast<int>(std::string(c.pszText).size()) + 1, in.ReadString(s, c.bFixed));
        EXPECT_STREQ(c.pszText, s.GetString());
        EXPECT_EQ(in.GetLength(), in.GetPosition());
    }
}

TEST(ByteStream, LongStringUsesATwoBytePrefix)
{
    const std::string text(300, 'x');
    Bytes buf(400, 0);
    BX_ByteStream out(buf.data(), static_cast<long>(buf.size()), false);
    out.WriteString(CStringA(text.c_str()), false);
    // A 300-byte text needs the 2-byte compact prefix, so 2 + 300 = 302 bytes.
    EXPECT_EQ(302, out.GetPosition());
    EXPECT_EQ(0x81, buf[0]);
    EXPECT_EQ(0x2C, buf[1]);
    BX_ByteStream in(buf.data(), out.GetPosition(), true);
    CStringA s;
    EXPECT_EQ(301, in.ReadString(s, false));
    EXPECT_EQ(text, std::string(s.GetString(), s.GetLength()));
}

TEST(ByteStream, StringKeepsEmbeddedZeroBytes)
{
    Bytes wire = {0x03, 'a', 0x00, 'b'};
    BX_ByteStream in(wire.data(), static_cast<long>(wire.size()), true);
    CStringA s;
    // The count of 3 covers 'a', the zero and 'b', and the result is that count plus one.
    EXPECT_EQ(4, in.ReadString(s, false));
    EXPECT_EQ(3, s.GetLength());
    EXPECT_EQ('b', s[2]);
}

TEST(ByteStream, BadCountsThrowBeforeAnythingMoves)
{
    const struct {
        Bytes wire;
        bool bFixed;
    } cases[] = {
        {{0x05, 'a', 'b'}, false},                     // more than is left
        {{0x04, 0x00, 0x00, 0x00, 'a'}, true},         // more than is left, fixed form
        {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, true},         // negative
        {{0xF0, 0x80, 0x00, 0x00, 0x00, 'a'}, false},  // negative, compact form
        {{0xF0, 0x7F, 0xFF, 0xFF, 0xFF, 'a'}, false},  // huge
        {{0xF5, 'a'}, false},                          // invalid prefix
        {{0x02, 0x00}, true},                          // cut count
    };
    for (const auto& c : cases) {
        // A '#' comes first so that a one-byte read puts the position at 1. Each failing read must
        // leave it there and leave both "keep" strings untouched, for the narrow and the wide
        // reader alike.
        Bytes wire = {'#'};
        wire.insert(wire.end(), c.wire.begin(), c.wire.end());
        for (int nWide = 0; nWide < 2; ++nWide) {
            BX_ByteStream in(wire.data(), static_cast<long>(wire.size()), true);
            char skip = 0;
            in >> skip;
            CStringA a("keep");
            CStringW w(L"keep");
            const long lCode = ThrownCode([&] {
                if (nWide) {
                    in.ReadUtf8String(w, c.bFixed);
                } else {
                    in.ReadString(a, c.bFixed);
                }
            });
            EXPECT_EQ(BX_STREAM_READ_ERROR, lCode);
            EXPECT_EQ(1, in.GetPosition());
            EXPECT_STREQ("keep", a.GetString());
            EXPECT_STREQ(L"keep", w.GetString());
        }
    }
}

TEST(ByteStream, ReadsPastTheEndThrowAndKeepThePosition)
{
    Bytes wire = {1, 2, 3, 4, 5, 6};
    BX_ByteStream in(wire.data(), static_cast<long>(wire.size()), true);
    int i = 0;
    in >> i;
    int j = 99;
    EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { in >> j; }));
    EXPECT_EQ(99, j);
    EXPECT_EQ(4, in.GetPosition());
    short s = 0;
    in >> s;
    EXPECT_EQ(6, in.GetPosition());
    unsigned char b = 0;
    EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { in >> b; }));
    EXPECT_EQ(6, in.GetPosition());
}

TEST(ByteStream, CountingStreamThrowsOnceTheLengthIsExceeded)
{
    // With a null buffer, the stream only counts bytes against the length of 10: two ints make 8,
    // and a third would need 12, so it throws and the count stays 8.
    BX_ByteStream out(nullptr, 10, false);
    out << 1 << 2;
    EXPECT_EQ(8, out.GetPosition());
    EXPECT_EQ(BX_STREAM_WRITE_ERROR, ThrownCode([&] { out << 3; }));
    EXPECT_EQ(8, out.GetPosition());
    out << static_cast<short>(4);
    EXPECT_EQ(10, out.GetPosition());

    BX_ByteStream big(nullptr, LONG_MAX, false);
    // A counting stream can size a compact length before anything is written; 268435456 takes the
    // 5-byte form.
    big.WriteCompactLength(268435456);
    EXPECT_EQ(5, big.GetPosition());
}

TEST(ByteStream, WriteThatDoesNotFitChangesNothing)
{
    Bytes buf(6, 0xCC);
    BX_ByteStream out(buf.data(), static_cast<long>(buf.size()), false);
    out << static_cast<short>(7);
    // After the short, 4 bytes remain. Compact "abcd" needs 5 and fixed "a" needs 4 + 1, so both
    // fail without writing a byte; compact "abc" needs exactly 4.
    EXPECT_EQ(BX_STREAM_WRITE_ERROR, ThrownCode([&] { out.WriteString(CStringA("abcd"), false); }));
    EXPECT_EQ(2, out.GetPosition());
    EXPECT_EQ(Bytes({7, 0, 0xCC, 0xCC, 0xCC, 0xCC}), buf);
    EXPECT_EQ(BX_STREAM_WRITE_ERROR, ThrownCode([&] { out.WriteString(CStringA("a"), true); }));
    EXPECT_EQ(2, out.GetPosition());
    out.WriteString(CStringA("abc"), false);
    EXPECT_EQ(6, out.GetPosition());
}

TEST(ByteStream, TransferSkipsAndChecksItsRange)
{
    Bytes wire = {1, 2, 3, 4, 5, 6, 7, 8};
    BX_ByteStream in(wire.data(), static_cast<long>(wire.size()), true);
    // As the checks show, Transfer moves by its offset from the current position, then over its
    // count of bytes, copying them out when given a destination. Thus 0 + 2 + 0 = 2, and later 5 -
    // 5 + 1 = 1.
    in.Transfer(2, 0, nullptr);
    EXPECT_EQ(2, in.GetPosition());
    in.Transfer(0, 3, nullptr);
    EXPECT_EQ(5, in.GetPosition());
    // The checks here are for a target before the start (5 - 6), an overflowing offset and a
    // negative count; none of them moves the position.
    EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { in.Transfer(-6, 1, nullptr); }));
    EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { in.Transfer(LONG_MAX, 1, nullptr); }));
    EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { in.Transfer(0, -1, nullptr); }));
    EXPECT_EQ(5, in.GetPosition());
    unsigned char b = 0;
    in.Transfer(-5, 1, &b);
    EXPECT_EQ(1, b);
    EXPECT_EQ(1, in.GetPosition());

    // The whole 8-byte buffer gives 8. A start past the end, a negative start, and a start plus
    // count that overflows all throw.
    EXPECT_EQ(8, in.CheckRange(0, 8));
    EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { in.CheckRange(LONG_MAX - 1, 10); }));
    EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { in.CheckRange(9, 0); }));
    EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { in.CheckRange(-1, 1); }));
    // The stream works on the attached buffer itself.
    EXPECT_EQ(wire.data(), in.GetBuffer());
}

TEST(ByteStream, Utf8StringsDecode)
{
    // U+4E2D 'A', U+1F600 as written by our encoder (two 3-byte halves) and in the 4-byte form.
    Bytes wire = {0x04, 0xE4, 0xB8, 0xAD, 'A',  0x06, 0xED, 0xA0, 0xBD, 0xED, 0xB8,
                  0x80, 0x04, 0xF0, 0x9F, 0x98, 0x80, 0x03, 'a',  0x00, 'b'};
    BX_ByteStream in(wire.data(), static_cast<long>(wire.size()), true);
    CStringW s;
    // ReadUtf8String returns the number of UTF-16 units plus one: two units give 3. The surrogate
    // pair counts as two units in either encoding.
    EXPECT_EQ(3, in.ReadUtf8String(s, false));
    EXPECT_STREQ(
        L"\x4E2D"
        L"A",
        s.GetString());
    EXPECT_EQ(3, in.ReadUtf8String(s, false));
    EXPECT_STREQ(L"\xD83D\xDE00", s.GetString());
    EXPECT_EQ(3, in.ReadUtf8String(s, false));
    EXPECT_STREQ(L"\xD83D\xDE00", s.GetString());
    EXPECT_EQ(2, in.ReadUtf8String(s, false));  // the text ends at the zero byte
    EXPECT_STREQ(L"a", s.GetString());
    // Although the text stopped at the zero byte, the stream has moved past the full count,
    // including the 'b'.
    EXPECT_EQ(in.GetLength(), in.GetPosition());
}

TEST(ByteStream, WideTextRoundTrip)
{
    const wchar_t* texts[] = {L"", L"plain", L"\x4E2D\x6587 mixed \x00E9", L"\xD83D\xDE00!"};
    for (const wchar_t* t : texts) {
        for (int nFixed = 0; nFixed < 2; ++nFixed) {
            Bytes buf(64, 0);
            BX_ByteStream out(buf.data(), static_cast<long>(buf.size()), false);
            CStringA utf8;
            CStringWToUtf8(utf8, t);
            out.WriteString(utf8, nFixed != 0);
            // The int written after the string shows that the reader took exactly the string's
            // bytes, in either form.
            out << 42;
            BX_ByteStream in(buf.data(), out.GetPosition(), true);
            CStringW back;
            in.ReadUtf8String(back, nFixed != 0);
            int n = 0;
            in >> n;
            EXPECT_STREQ(t, back.GetString());
            EXPECT_EQ(42, n);
        }
    }
}

TEST(ByteStream, WrongUseIsAssertedAndMovesNothing)
{
    AssertLog log;
    Bytes buf(8, 0);
    BX_ByteStream out(buf.data(), static_cast<long>(buf.size()), false);
    int i = 5;
    // On a stream opened for writing, reading is asserted and neither moves the position nor
    // throws.
    out >> i;
    EXPECT_EQ(0, out.GetPosition());
    out.Read(&i, 4);
    out.Write(nullptr, 4);
    EXPECT_EQ(0, out.GetPosition());

    BX_ByteStream in(buf.data(), static_cast<long>(buf.size()), true);
    in << 7;
    in.Read(nullptr, 4);
    in.WriteString(CStringA("x"), false);
    EXPECT_EQ(0, in.GetPosition());
    EXPECT_EQ(Bytes(8, 0), buf);

    // The conditions follow the order of the six calls: two on the writing stream for reads, one
    // for the null write, then the reading stream's write, null read and string write.
    const std::vector<std::string> expected = {"m_bLoad && pData",  "m_bLoad && pData",
                                               "!m_bLoad && pData", "!m_bLoad && pData",
                                               "m_bLoad && pData",  "!m_bLoad && pData"};
    EXPECT_EQ(expected, AssertLog::Conditions());
}

TEST(ByteStream, AttachChecksItsArguments)
{
    AssertLog log;
    BX_ByteStream s;
    // A default stream has no buffer, a length of 0 and is in writing mode.
    EXPECT_EQ(nullptr, s.GetBuffer());
    EXPECT_EQ(0, s.GetLength());
    EXPECT_FALSE(s.IsLoading());
    s.Attach(nullptr, 4, true);
    s.Attach(nullptr, -1, false);
    const std::vector<std::string> expected = {"!bLoad || pBuf", "lLen >= 0"};
    EXPECT_EQ(expected, AssertLog::Conditions());

    // A reading stream without a buffer has nothing to read.
    s.Attach(nullptr, 4, true);
    int i = 0;
    // After the asserted attach, reading from a null buffer throws a read error rather than
    // dereferencing it.
    EXPECT_EQ(BX_STREAM_READ_ERROR, ThrownCode([&] { s >> i; }));
}

}  // namespace
