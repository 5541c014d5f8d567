/*
 * Checks that the wide and narrow string classes behave as the programs rely on: printf-style
 * formatting through the runtime, one shared empty buffer, reference-counted copies that split
 * only on write, and a one-pointer layout that survives byte-wise moves. Later tests cover raw
 * buffer access, searching and slicing, in-place edits, comparison and concatenation, tokenizing,
 * conversion through the ANSI code page, reference counts under concurrent copying and loading a
 * missing resource string. Each test builds its own strings, so none depends on another's order.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "WinKit/Strings.h"

namespace {

TEST(Format, FollowsThePlatformRuntime)
{
    // The programs' wide formats pass wide strings to "%s"; sizes print with one decimal rounded
    // the way the runtime rounds.
    CStringW w;
    // In the wide format "%s" takes a wide string; 1.25 lies exactly halfway, so the expected
    // "1.3" pins the rounding the programs see.
    w.Format(L"%s|%.1f|%d", L"\x4e2d\x6587", 1.25, -7);
    EXPECT_EQ(w, CStringW(L"\x4e2d\x6587|1.3|-7"));

    CStringA a;
    // 4294967295u is the largest unsigned 32-bit value, so a signed reading would show up here.
    a.Format("%s|%.1f|%04d|%u", "abc", 1.25, 42, 4294967295u);
    EXPECT_EQ(a, CStringA("abc|1.3|0042|4294967295"));

    wchar_t buf[16];
    // The count excludes the terminator: "1.3MB" is 5.
    EXPECT_EQ(WinKit::FormatBufferW(buf, 16, L"%.1fMB", 1.25), 5);
    EXPECT_STREQ(buf, L"1.3MB");
    // A 4-slot buffer cannot hold "too long": -1 comes back and the last slot still ends the
    // string.
    EXPECT_EQ(WinKit::FormatBufferW(buf, 4, L"%s", L"too long"), -1);
    EXPECT_EQ(buf[3], L'\0');

    // A long result is not cut.
    CStringW big;
    // 3003 characters makes Format grow its buffer, and AppendFormat adds to the text already
    // there.
    big.Format(L"%s%s", CStringW(L'x', 3000).GetString(), L"end");
    EXPECT_EQ(big.GetLength(), 3003);
    EXPECT_EQ(big.Right(3), CStringW(L"end"));
    big.AppendFormat(L"-%d", 5);
    EXPECT_EQ(big.Right(5), CStringW(L"end-5"));
}

TEST(Strings, EmptyStringsShareOneBuffer)
{
    CStringW a, b;
    // Empty strings point at one shared buffer whose first character is the terminator.
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetString()[0], L'\0');
    CStringW c(L"");
    EXPECT_EQ(c.GetString(), a.GetString());
    c = L"x";
    // Empty returns the string to the shared empty buffer instead of keeping its own.
    c.Empty();
    EXPECT_EQ(c.GetString(), a.GetString());
    // A string is a single pointer, which is what the byte-copy test below depends on.
    EXPECT_EQ(sizeof(CStringW), sizeof(void*));
    EXPECT_EQ(sizeof(CStringA), sizeof(void*));
}

TEST(Strings, CopyOnWrite)
{
    CStringW a(L"hello");
    CStringW b(a);
    // Copies share one buffer until a write; SetAt gives b its own.
    EXPECT_EQ(a.GetString(), b.GetString());
    b.SetAt(0, L'j');
    EXPECT_NE(a.GetString(), b.GetString());
    EXPECT_EQ(a, CStringW(L"hello"));
    EXPECT_EQ(b, CStringW(L"jello"));

    CStringW c(a);
    // GetBuffer on a shared string also splits first, so writing through p leaves a alone.
    wchar_t* p = c.GetBuffer(10);
    p[0] = L'H';
    c.ReleaseBuffer();
    EXPECT_EQ(a, CStringW(L"hello"));
    EXPECT_EQ(c, CStringW(L"Hello"));

    CStringW d(a);
    d += L" world";
    EXPECT_EQ(a, CStringW(L"hello"));
    EXPECT_EQ(d, CStringW(L"hello world"));
}

TEST(Strings, BitwiseMoveKeepsTheValue)
{
    // Arrays of records move strings with memmove and qsort swaps them bytewise.
    alignas(CStringW) unsigned char raw[2][sizeof(CStringW)];
    // Only the byte copy is destroyed, so exactly one object owns the buffer at the end.
    new (raw[0]) CStringW(L"moved");
    memcpy(raw[1], raw[0], sizeof(CStringW));
    CStringW* moved = reinterpret_cast<CStringW*>(raw[1]);
    EXPECT_EQ(*moved, CStringW(L"moved"));
    moved->~CStringW();

    std::vector<CStringW> v{L"b", L"c", L"a"};
    // qsort swaps the strings byte by byte; Compare's sign gives the order.
    qsort(v.data(), v.size(), sizeof(CStringW), [](const void* x, const void* y) {
        return static_cast<const CStringW*>(x)->Compare(*static_cast<const CStringW*>(y));
    });
    EXPECT_EQ(v[0], CStringW(L"a"));
    EXPECT_EQ(v[2], CStringW(L"c"));
}

TEST(Strings, BufferAccess)
{
    CStringW s;
    // ReleaseBuffer without a length measures up to the first NUL.
    wchar_t* p = s.GetBufferSetLength(3);
    p[0] = L'a';
    p[1] = L'b';
    p[2] = L'c';
    s.ReleaseBuffer();
    EXPECT_EQ(s, CStringW(L"abc"));
    EXPECT_EQ(s.GetLength(), 3);

    p = s.GetBuffer(100);
    wcscpy(p, L"longer text");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 11);
    s.GetBuffer();
    // An explicit length cuts "longer text" to its first 4 characters.
    s.ReleaseBuffer(4);
    EXPECT_EQ(s, CStringW(L"long"));

    CStringW e;
    // GetBuffer(0) still has room for the terminator written here.
    e.GetBuffer(0)[0] = 0;
    e.ReleaseBuffer();
    EXPECT_TRUE(e.IsEmpty());
}

TEST(Strings, SearchAndSlices)
{
    CStringW s(L"a-b-c");
    EXPECT_EQ(s.Find(L'-'), 1);
    EXPECT_EQ(s.Find(L'-', 2), 3);
    EXPECT_EQ(s.Find(L'x'), -1);
    EXPECT_EQ(s.Find(L"b-c"), 2);
    EXPECT_EQ(s.Find(L"zz"), -1);
    // A start past the end finds nothing instead of reading beyond the string.
    EXPECT_EQ(s.Find(L'-', 9), -1);
    EXPECT_EQ(s.ReverseFind(L'-'), 3);
    EXPECT_EQ(s.FindOneOf(L"cb"), 2);
    EXPECT_EQ(s.Left(1), CStringW(L"a"));
    EXPECT_EQ(s.Left(99), s);
    EXPECT_EQ(s.Right(1), CStringW(L"c"));
    EXPECT_EQ(s.Mid(2), CStringW(L"b-c"));
    EXPECT_EQ(s.Mid(2, 1), CStringW(L"b"));
    EXPECT_EQ(s.Mid(10), CStringW());
    // A negative start counts as 0, giving the first two characters.
    EXPECT_EQ(s.Mid(-3, 2), CStringW(L"a-"));
}

TEST(Strings, EditOperations)
{
    struct Case {
        const wchar_t* src;
        const wchar_t* oldText;
        const wchar_t* newText;
        int count;
        const wchar_t* result;
    } cases[] = {
        {L"aXbXc", L"X", L"--", 2, L"a--b--c"},
        {L"aaa", L"aa", L"b", 1, L"ba"},
        {L"abc", L"z", L"y", 0, L"abc"},
        {L"\r\n\r\n", L"\r\n", L"\n", 2, L"\n\n"},
        {L"abc", L"abc", L"", 1, L""},
    };
    for (const Case& c : cases) {
        CStringW s(c.src);
        EXPECT_EQ(s.Replace(c.oldText, c.newText), c.count) << c.src;
        EXPECT_EQ(s, CStringW(c.result)) << c.src;
    }
    CStringW s(L"a.b.c");
    EXPECT_EQ(s.Replace(L'.', L'/'), 2);
    EXPECT_EQ(s, CStringW(L"a/b/c"));
    EXPECT_EQ(s.Remove(L'/'), 2);
    EXPECT_EQ(s, CStringW(L"abc"));
    s.Insert(1, L"XY");
    EXPECT_EQ(s, CStringW(L"aXYbc"));
    s.Delete(1, 2);
    EXPECT_EQ(s, CStringW(L"abc"));
    // An index past the end appends.
    s.Insert(99, L'!');
    EXPECT_EQ(s, CStringW(L"abc!"));

    // Default trimming removes spaces, tabs, CR and LF.
    CStringW t(L"  \t pad \r\n");
    EXPECT_EQ(CStringW(t).Trim(), CStringW(L"pad"));
    EXPECT_EQ(CStringW(t).TrimLeft(), CStringW(L"pad \r\n"));
    EXPECT_EQ(CStringW(t).TrimRight(), CStringW(L"  \t pad"));
    EXPECT_EQ(CStringW(L"xxaxx").Trim(L'x'), CStringW(L"a"));
    // TrimRight with a set removes trailing characters found in it.
    EXPECT_EQ(CStringW(L"\\path\\").TrimRight(L"\\/"), CStringW(L"\\path"));
    EXPECT_EQ(CStringW(L"AbC").MakeUpper(), CStringW(L"ABC"));
    EXPECT_EQ(CStringA("AbC").MakeLower(), CStringA("abc"));
    EXPECT_EQ(CStringW(L"abc").MakeReverse(), CStringW(L"cba"));

    CStringW self(L"ab");
    // Appending a string to itself must read the source before the buffer grows.
    self += self;
    EXPECT_EQ(self, CStringW(L"abab"));
}

TEST(Strings, CompareAndConcatenate)
{
    CStringW a(L"abc");
    EXPECT_EQ(a.Compare(L"abc"), 0);
    EXPECT_LT(a.Compare(L"abd"), 0);
    EXPECT_EQ(a.CompareNoCase(L"ABC"), 0);
    EXPECT_TRUE(a == L"abc");
    EXPECT_TRUE(L"abc" == a);
    EXPECT_TRUE(a != L"ab");
    EXPECT_EQ(a + L"d", CStringW(L"abcd"));
    EXPECT_EQ(L"z" + a, CStringW(L"zabc"));
    EXPECT_EQ(a + L'!', CStringW(L"abc!"));
    EXPECT_EQ(a + a, CStringW(L"abcabc"));
}

TEST(Strings, Tokenize)
{
    CStringW s(L",1,,2-5,");
    int pos = 0;
    std::vector<CStringW> tokens;
    // Empty fields between delimiters are skipped; pos turns -1 after the last token, and the loop
    // condition drops the value returned with it.
    for (CStringW t = s.Tokenize(L",", pos); pos >= 0; t = s.Tokenize(L",", pos)) {
        tokens.push_back(t);
    }
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], CStringW(L"1"));
    EXPECT_EQ(tokens[1], CStringW(L"2-5"));
}

TEST(Strings, ConvertThroughTheAnsiCodePage)
{
    CStringA a("plain ascii");
    CStringW w(a);
    EXPECT_EQ(w, CStringW(L"plain ascii"));
    CStringA back(w);
    EXPECT_EQ(back, a);
    CStringW fromNarrow("narrow");
    EXPECT_EQ(fromNarrow, CStringW(L"narrow"));

    // Round trip of the code page's own characters, whatever it is.
    char bytes[2] = {static_cast<char>(0xC4), 0};
    CStringW wide(bytes);
    wchar_t expected[4] = {};
    MultiByteToWideChar(CP_ACP, 0, bytes, 1, expected, 4);
    EXPECT_EQ(wide, CStringW(expected));
}

TEST(Strings, CountsAreSafeAcrossThreads)
{
    CStringW shared(L"shared text");
    std::vector<std::thread> threads;
    // Four threads each make 40000 copies of one buffer at once, so count updates must not be
    // lost.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                CStringW copy(shared);
                CStringW other = copy;
                (void)other.GetLength();
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    // Had a count been lost the buffer would be freed or leaked; a private write proves it's
    // still the only owner plus one (copy made here).
    CStringW copy(shared);
    EXPECT_EQ(copy.GetString(), shared.GetString());
    // The write splits copy off, leaving shared's text untouched.
    copy.SetAt(0, L'S');
    EXPECT_EQ(shared, CStringW(L"shared text"));
}

TEST(Strings, LoadStringMissingIsFalse)
{
    CStringW s(L"old");
    // When the resource isn't found, LoadString returns FALSE and also empties the string.
    EXPECT_FALSE(s.LoadString(54321));
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
