// Ini document: load and save round trips in both encodings, the line model, SetString, and the
// ways a save or a load can fail without losing the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BX_Assert.h"
#include "BX_IniFileEx.h"
#include "base_test_support.h"

namespace {

using base_test::AssertLog;
using base_test::ReadBytes;
using base_test::RemoveTree;

// Returns every entry name in the folder except "." and "..", or an empty vector when the folder
// cannot be opened; tests compare it against the expected names to show that a save left no other
// file beside the ini.
std::vector<std::wstring> ListFolder(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE hFind = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") {
                names.push_back(name);
            }
        } while (::FindNextFileW(hFind, &data));
        ::FindClose(hFind);
    }
    return names;
}

// CREATE_ALWAYS truncates any existing file, so the file ends up holding exactly the given bytes.
// The ASSERT macros only return from this helper, so a failed open records the failure and the
// calling test goes on.
void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    // An empty input skips WriteFile and leaves a zero-byte file, which the "empty" cases rely on.
    if (!bytes.empty()) {
        ASSERT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    }
    ::CloseHandle(h);
}

// UTF-16LE with the byte-order mark.
std::string Utf16File(const std::wstring& text)
{
    // The explicit length keeps both mark bytes. Each wchar_t then goes out low byte first, so
    // L"A" becomes FF FE 41 00.
    std::string bytes("\xFF\xFE", 2);
    for (wchar_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>((ch >> 8) & 0xFF));
    }
    return bytes;
}

// The fixture's texts are ASCII: as ANSI file they are their own bytes.
std::string AnsiFile(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t ch : text) {
        // The cast keeps the low 8 bits, which for characters below 0x80 is the character code
        // itself.
        bytes.push_back(static_cast<char>(ch));
    }
    return bytes;
}

// Each test gets its own fresh temporary folder, so the files of one test are never seen by
// another.
class IniFileExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = base_test::MakeTempFolder(L"basec_ini_");
        ASSERT_FALSE(m_folder.empty());
    }

    void TearDown() override
    {
        // The streamed message is built only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(AssertLog::Conditions().empty())
            << "first assertion: " << AssertLog::Conditions().front();
        RemoveTree(m_folder);
    }

    // Joins with a backslash, so names may hold a subfolder, as in "no such folder\\x.ini".
    std::wstring PathOf(const wchar_t* name) const { return m_folder + L"\\" + name; }

    std::wstring m_folder;
    AssertLog m_asserts;
};

// ---------------------------------------------------------------------------------------------
// Round trips

struct RoundTripCase {
    const char* name;
    const wchar_t* input;
    // Null means loading and saving must give back the input byte for byte.
    const wchar_t* expected;  // null: the input itself
};

// Most rows must survive unchanged, including repeated keys and sections, text before the first
// section and lone CR or LF inside a value. The last four show what a save normalizes: a "="
// before ";" is dropped, a missing final CRLF is added, trailing empty lines collapse into the
// last line end, and a file of only line ends becomes a single CRLF.
const RoundTripCase kRoundTrips[] = {
    {"one key", L"[A]\r\nx=1\r\n", nullptr},
    {"repeated keys", L"[A]\r\nx=1\r\nx=2\r\nX=3\r\n", nullptr},
    {"repeated sections", L"[A]\r\nx=1\r\n[a]\r\nx=2\r\n[A]\r\n", nullptr},
    {"comments and blanks", L"[A]\r\n;c\r\n\r\nx=1\r\n=\r\n;c\r\n[B]\r\n", nullptr},
    {"header lines", L"; top\r\nloose text\r\nkey=before\r\n\r\n[A]\r\nx=1\r\n", nullptr},
    {"first line [A=1]", L"[A=1]\r\nx=2\r\n[B]\r\ny=3\r\n", nullptr},
    {"only [A=1]", L"[A=1]\r\n", nullptr},
    {"lone CR and LF", L"[A]\r\nx=a\rb\r\ny=c\nd\r\n", nullptr},
    {"other lines", L"[A]\r\n [B]\r\n=abc\r\nplain\r\n[C=1]\r\n", nullptr},
    {"values kept untrimmed", L"[A]\r\n x = 1 \r\n", nullptr},
    {"=; comment", L"[A]\r\n=;note\r\n", L"[A]\r\n;note\r\n"},
    {"no final line end", L"[A]\r\nx=1", L"[A]\r\nx=1\r\n"},
    {"trailing empty lines", L"[A]\r\nx=1\r\n\r\n\r\n", L"[A]\r\nx=1\r\n"},
    {"only line ends", L"\r\n\r\n\r\n", L"\r\n"},
};

TEST_F(IniFileExTest, RoundTripsAnsiAndUtf16)
{
    // The counter gives every case and encoding its own file; the third case's ANSI run, for
    // example, uses rt5.ini.
    int nFile = 0;
    for (const RoundTripCase& c : kRoundTrips) {
        const std::wstring expected = c.expected ? c.expected : c.input;
        // Each case runs twice: unicode 0 writes the ANSI bytes and unicode 1 writes UTF-16LE with
        // the mark.
        for (int unicode = 0; unicode < 2; ++unicode) {
            SCOPED_TRACE(std::string(c.name) + (unicode ? " (UTF-16LE)" : " (ANSI)"));
            const std::wstring path = PathOf((L"rt" + std::to_wstring(++nFile) + L".ini").c_str());
            WriteBytes(path, unicode ? Utf16File(c.input) : AnsiFile(c.input));
            BX_IniFileEx ini(17, 17);
            ASSERT_TRUE(ini.LoadW(path.c_str(), false));
            // The document must report UTF-16 exactly when the file was written with the mark.
            EXPECT_EQ(ini.IsUnicode(), unicode == 1);
            // Save takes no path: it writes back to the file that was loaded, and in the encoding
            // the load found.
            ASSERT_TRUE(ini.Save());
            EXPECT_EQ(ReadBytes(path), unicode ? Utf16File(expected) : AnsiFile(expected));
        }
    }
}

TEST_F(IniFileExTest, Utf16TextOutsideTheCodePageSurvives)
{
    // The text holds a comment and a key before any section, then a section holding one key, all
    // outside the ASCII range.
    const std::wstring text =
        L"; \x6CE8\x91CA\r\n\x6807\x9898=\x503C\r\n[\x8BBE\x7F6E]\r\n"
        L"\x540D=\x4E2D\x6587\r\n";
    const std::wstring path = PathOf(L"wide.ini");
    WriteBytes(path, Utf16File(text));
    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.LoadW(path.c_str(), false));
    // FindSection takes the name with its brackets, as the section line has it.
    BX_IniItem* pSection = ini.FindSection(L"[\x8BBE\x7F6E]");
    ASSERT_NE(pSection, nullptr);
    // FindKeyLine is static: it searches within the section item it is given.
    BX_IniItem* pKey = BX_IniFileEx::FindKeyLine(pSection, L"\x540D");
    ASSERT_NE(pKey, nullptr);
    EXPECT_EQ(pKey->m_strValue, CStringW(L"\x4E2D\x6587"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(path), Utf16File(text));
}

TEST_F(IniFileExTest, ByteLevelCases)
{
    // Raw bytes let the cases hold input that is not well-formed text.
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // Without the explicit length of 13 the string would end at the first NUL. The expectations
    // are: a stray byte after the UTF-16 text is dropped and a final line end added, trailing NULs
    // are dropped, a mark-only file saves as the mark alone, high 8-bit bytes pass through
    // unchanged, and a single "x" saves as an empty file.
    const Case cases[] = {
        {"odd byte after UTF-16 text", Utf16File(L"[A]\r\nx=1") + "\x41",
         Utf16File(L"[A]\r\nx=1\r\n")},
        {"trailing NULs", std::string("[A]\r\nx=1\r\n\0\0\0", 13), "[A]\r\nx=1\r\n"},
        {"mark only", std::string("\xFF\xFE", 2), std::string("\xFF\xFE", 2)},
        {"8-bit text", "; \xC9\xE8\r\n[\xD6\xC3]\r\nk=\xB1\xA3\xB4\xE6\r\n",
         "; \xC9\xE8\r\n[\xD6\xC3]\r\nk=\xB1\xA3\xB4\xE6\r\n"},
        {"one byte", "x", ""},
        {"empty", "", ""},
    };
    int nFile = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = PathOf((L"dmg" + std::to_wstring(++nFile) + L".ini").c_str());
        WriteBytes(path, c.input);
        BX_IniFileEx ini(17, 17);
        ASSERT_TRUE(ini.LoadW(path.c_str(), false));
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(ReadBytes(path), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// The line model

TEST_F(IniFileExTest, LinesAreClassified)
{
    const std::wstring path = PathOf(L"types.ini");
    // One line of each kind, including a leading comment, a bare "=", "=;d", an indented section,
    // "=v" and "[A=1]" after a section.
    WriteBytes(path, AnsiFile(L"; head\r\n[A]\r\nx=1\r\n\r\n=\r\n;c\r\n=;d\r\n [B]\r\n=v\r\n"
                              L"[A=1]\r\n[B]\r\n"));
    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.LoadW(path.c_str(), false));
    // The lines before the first section become the header text and are not items, so the item
    // list starts at "[A]".
    EXPECT_EQ(ini.GetHeader(), CStringW(L"; head\r\n"));

    struct Expected {
        int type;
        const wchar_t* line;
        const wchar_t* keyName;
        int keyIndex;
        const wchar_t* value;
        bool hasSection;
    };
    // A bare "=" counts as Blank, but its text is kept. "=;d" becomes the comment ";d". Comments
    // use their whole text as name and value. " [B]" and "=v" are Other and belong to no section.
    // Inside a section, "[A=1]" is a Key named "[A" with the value "1]".
    const Expected expected[] = {
        {BX_IniItem::Section, L"[A]", L"[A]", 1, L"[A]", false},
        {BX_IniItem::Key, L"x=1", L"x", 1, L"1", true},
        {BX_IniItem::Blank, L"", L"", 0, L"", true},
        {BX_IniItem::Blank, L"=", L"", 0, L"", true},
        {BX_IniItem::Comment, L";c", L";c", 1, L";c", true},
        {BX_IniItem::Comment, L";d", L";d", 1, L";d", true},
        {BX_IniItem::Other, L" [B]", L"", 0, L"", false},
        {BX_IniItem::Other, L"=v", L"", 0, L"", false},
        {BX_IniItem::Key, L"[A=1]", L"[A", 1, L"1]", true},
        {BX_IniItem::Section, L"[B]", L"[B]", 1, L"[B]", false},
    };
    // The walk checks the forward and backward links together: every m_lpPrev must point at the
    // item visited just before.
    const BX_IniItem* p = ini.GetFirstLine();
    const BX_IniItem* pPrev = nullptr;
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "line " << CStringA(e.line).GetString());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_type, e.type);
        EXPECT_EQ(p->m_strLine, CStringW(e.line));
        EXPECT_EQ(p->m_key.m_strName, CStringW(e.keyName));
        EXPECT_EQ(p->m_key.m_nIndex, e.keyIndex);
        EXPECT_EQ(p->m_strValue, CStringW(e.value));
        EXPECT_EQ(p->m_lpSection != nullptr, e.hasSection);
        // Only Section items own a key map.
        EXPECT_EQ(p->m_lpMapKey2Value != nullptr, e.type == BX_IniItem::Section);
        EXPECT_EQ(p->m_lpPrev, pPrev);
        pPrev = p;
        p = p->m_lpNext;
    }
    // After the ten expected items the list must end.
    EXPECT_EQ(p, nullptr);
}

TEST_F(IniFileExTest, RepeatedNamesTakeOccurrencesAndLookupIgnoresCase)
{
    const std::wstring path = PathOf(L"repeat.ini");
    WriteBytes(path, Utf16File(L"[A]\r\nx=1\r\nX=2\r\n;n\r\n;n\r\n[a]\r\nx=3\r\n"));
    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.LoadW(path.c_str(), false));

    // The lookup ignores case and returns the first of the two matching sections.
    BX_IniItem* pFirst = ini.FindSection(L"[a]");
    ASSERT_NE(pFirst, nullptr);
    // The file has no header, so the first section is the first item.
    EXPECT_EQ(pFirst, ini.GetFirstLine());
    EXPECT_EQ(pFirst->m_key.m_nIndex, 1);

    BX_IniItem* pSecond = nullptr;
    // The loop keeps the last section it meets, which here is the second one, "[a]".
    for (BX_IniItem* p = pFirst->m_lpNext; p != nullptr; p = p->m_lpNext) {
        if (p->m_type == BX_IniItem::Section) {
            pSecond = p;
        }
    }
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pSecond->m_key.m_nIndex, 2);

    // "X" finds "x=1": the name matches regardless of case, and the first occurrence wins.
    BX_IniItem* pKey = BX_IniFileEx::FindKeyLine(pFirst, L"X");
    ASSERT_NE(pKey, nullptr);
    EXPECT_EQ(pKey->m_strValue, CStringW(L"1"));
    BX_IniItem* pKey2 = nullptr;
    // Map keys pair a name with its occurrence number. "X=2" is the second "x" of its section, so
    // it is stored as ("x", 2).
    ASSERT_TRUE(pFirst->m_lpMapKey2Value->Lookup(BX_IniKey(L"x", 2), pKey2));
    EXPECT_EQ(pKey2->m_strValue, CStringW(L"2"));
    BX_IniItem* pComment2 = nullptr;
    // Comments are keyed the same way, so the repeated ";n" is stored as occurrence 2.
    EXPECT_TRUE(pFirst->m_lpMapKey2Value->Lookup(BX_IniKey(L";n", 2), pComment2));

    BX_IniKey next;
    // FindKey returns the first occurrence and sets next to one past the number of occurrences.
    // "x" appears twice, so next is 3; an absent "y" returns null with next 1.
    EXPECT_EQ(BX_IniItem::FindKey(pFirst, L"x", next), pKey);
    EXPECT_EQ(next.m_nIndex, 3);
    EXPECT_EQ(BX_IniItem::FindKey(pFirst, L"y", next), nullptr);
    EXPECT_EQ(next.m_nIndex, 1);

    // The second section has its own map, so its "x" is found there with the value 3.
    ASSERT_NE(BX_IniFileEx::FindKeyLine(pSecond, L"x"), nullptr);
    EXPECT_EQ(BX_IniFileEx::FindKeyLine(pSecond, L"x")->m_strValue, CStringW(L"3"));
}

TEST_F(IniFileExTest, KeyHashFollowsLowerCasedNameAndIndex)
{
    // This recomputes the expected hash: h = h * 33 + code unit over the text, in unsigned
    // arithmetic.
    const auto hashOf = [](const wchar_t* text) {
        UINT h = 0;
        for (const wchar_t* p = text; *p; ++p) {
            h = h * 33 + static_cast<unsigned short>(*p);
        }
        return h;
    };
    // Index 1 hashes the lower-cased name alone. Index 12 hashes the text "abc+12". An empty name
    // with index 0 hashes to 0. Equality ignores case but not the index.
    EXPECT_EQ(HashKey(BX_IniKey(L"AbC", 1)), hashOf(L"abc"));
    EXPECT_EQ(HashKey(BX_IniKey(L"AbC", 12)), hashOf(L"abc+12"));
    EXPECT_EQ(HashKey(BX_IniKey(L"", 0)), 0u);
    EXPECT_TRUE(BX_IniKey(L"Name", 2) == BX_IniKey(L"nAME", 2));
    EXPECT_FALSE(BX_IniKey(L"Name", 1) == BX_IniKey(L"Name", 2));
}

// ---------------------------------------------------------------------------------------------
// SetString

struct SetCase {
    const char* name;
    const wchar_t* before;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
    bool ok;
    // Null means the saved file must equal the input.
    const wchar_t* after;  // null: unchanged
};

// Rows show that SetString accepts the section name bare, bracketed or with only a closing
// bracket, and matches it regardless of case. It uses the first matching section, or appends a new
// one after everything else, header included. A replaced key takes the caller's spelling and keeps
// its place, and only the first occurrence changes. An empty key inserts a comment, adding ";"
// unless the value already starts with it, right after the section line. The false rows reject "="
// in names and CR or LF anywhere.
const SetCase kSetCases[] = {
    {"replace and move after header", L"[A]\r\nx=1\r\ny=2\r\n", L"A", L"X", L"5", true,
     L"[A]\r\nX=5\r\ny=2\r\n"},
    {"new section appended", L"[B]\r\nz=1\r\n", L"A", L"X", L"5", true,
     L"[B]\r\nz=1\r\n[A]\r\nX=5\r\n"},
    {"empty document", L"", L"A", L"X", L"5", true, L"[A]\r\nX=5\r\n"},
    {"bracketed name, other case", L"[a]\r\n", L"[A]", L"k", L"v", true, L"[a]\r\nk=v\r\n"},
    {"half-bracketed name", L"[A]\r\n", L"A]", L"k", L"v", true, L"[A]\r\nk=v\r\n"},
    {"comment", L"[A]\r\nx=1\r\n", L"A", L"", L"note", true, L"[A]\r\n;note\r\nx=1\r\n"},
    {"comment beside equal one", L"[A]\r\n;note\r\n", L"A", L"", L";note", true,
     L"[A]\r\n;note\r\n;note\r\n"},
    {"only first occurrence replaced", L"[A]\r\nx=1\r\nx=2\r\n", L"A", L"x", L"9", true,
     L"[A]\r\nx=9\r\nx=2\r\n"},
    {"first of two sections", L"[A]\r\n[a]\r\n", L"a", L"k", L"v", true, L"[A]\r\nk=v\r\n[a]\r\n"},
    {"header kept", L"; top\r\nfoo=bar\r\n", L"A", L"k", L"v", true,
     L"; top\r\nfoo=bar\r\n[A]\r\nk=v\r\n"},
    {"empty value", L"[A]\r\nk=1\r\n", L"A", L"k", L"", true, L"[A]\r\nk=\r\n"},
    {"key with =", L"[A]\r\n", L"A", L"a=b", L"1", false, nullptr},
    {"empty section", L"[A]\r\n", L"", L"k", L"v", false, nullptr},
    {"section with =", L"[A]\r\n", L"A=", L"k", L"v", false, nullptr},
    {"value with CR LF", L"[A]\r\nk=1\r\n", L"A", L"k", L"v\r\n[B]", false, nullptr},
    {"value with CR", L"[A]\r\nk=1\r\n", L"A", L"k", L"x\ry", false, nullptr},
    {"value with LF", L"[A]\r\nk=1\r\n", L"A", L"k", L"x\ny", false, nullptr},
    {"key with LF", L"[A]\r\nk=1\r\n", L"A", L"k\n", L"v", false, nullptr},
    {"section with CR LF", L"[A]\r\nk=1\r\n", L"B]\r\n[A", L"k", L"v", false, nullptr},
    {"comment with LF", L"[A]\r\n", L"A", L"", L"note\nx=1", false, nullptr},
};

TEST_F(IniFileExTest, SetStringCases)
{
    int nFile = 0;
    for (const SetCase& c : kSetCases) {
        for (int unicode = 0; unicode < 2; ++unicode) {
            SCOPED_TRACE(std::string(c.name) + (unicode ? " (UTF-16LE)" : " (ANSI)"));
            const std::wstring path = PathOf((L"set" + std::to_wstring(++nFile) + L".ini").c_str());
            WriteBytes(path, unicode ? Utf16File(c.before) : AnsiFile(c.before));
            BX_IniFileEx ini(17, 17);
            ASSERT_TRUE(ini.LoadW(path.c_str(), false));
            // Save is still required after a rejected call, to prove that the rejection left the
            // document untouched.
            EXPECT_EQ(ini.SetString(c.section, c.key, c.value), c.ok);
            ASSERT_TRUE(ini.Save());
            const std::wstring after = c.after ? c.after : c.before;
            EXPECT_EQ(ReadBytes(path), unicode ? Utf16File(after) : AnsiFile(after));
        }
    }
}

TEST_F(IniFileExTest, SetIntWritesDecimal)
{
    const std::wstring path = PathOf(L"int.ini");
    // The file does not exist yet. Loading with false creates it empty as an ANSI file.
    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.LoadW(path.c_str(), false));
    EXPECT_TRUE(ini.SetInt(L"LoadTimeRange", L"Check", 1));
    EXPECT_TRUE(ini.SetInt(L"LoadTimeRange", L"TimeRange", -42));
    // Setting "Check" again rewrites its line in place, so it stays ahead of TimeRange in the
    // output.
    EXPECT_TRUE(ini.SetInt(L"LoadTimeRange", L"Check", 0));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(path), "[LoadTimeRange]\r\nCheck=0\r\nTimeRange=-42\r\n");
}

// A section name must be non-null and non-empty, while a key name may be empty (the comment case).
// Both reject "=" and the line-break characters tested.
TEST_F(IniFileExTest, NameValidators)
{
    EXPECT_TRUE(BX_IniFileEx::IsValidSectionName(L"A"));
    EXPECT_FALSE(BX_IniFileEx::IsValidSectionName(L""));
    EXPECT_FALSE(BX_IniFileEx::IsValidSectionName(nullptr));
    EXPECT_FALSE(BX_IniFileEx::IsValidSectionName(L"a=b"));
    EXPECT_FALSE(BX_IniFileEx::IsValidSectionName(L"a\nb"));
    EXPECT_TRUE(BX_IniFileEx::IsValidKeyName(L""));
    EXPECT_TRUE(BX_IniFileEx::IsValidKeyName(L"k"));
    EXPECT_FALSE(BX_IniFileEx::IsValidKeyName(L"a=b"));
    EXPECT_FALSE(BX_IniFileEx::IsValidKeyName(L"a\rb"));
}

// ---------------------------------------------------------------------------------------------
// Files that are missing, read-only, locked or outside the code page

TEST_F(IniFileExTest, MissingFileIsCreated)
{
    const std::wstring pathUnicode = PathOf(L"new16.ini");
    {
        BX_IniFileEx ini(17, 17);
        // When the file is missing, true creates it at once as UTF-16, holding only the mark
        // before any Save.
        ASSERT_TRUE(ini.LoadW(pathUnicode.c_str(), true));
        EXPECT_TRUE(ini.IsUnicode());
        EXPECT_EQ(ReadBytes(pathUnicode), std::string("\xFF\xFE", 2));
        EXPECT_TRUE(ini.SetString(L"A", L"x", L"1"));
        ASSERT_TRUE(ini.Save());
    }
    EXPECT_EQ(ReadBytes(pathUnicode), Utf16File(L"[A]\r\nx=1\r\n"));

    const std::wstring pathAnsi = PathOf(L"new8.ini");
    {
        BX_IniFileEx ini(17, 17);
        // With false the new file is created empty and is treated as ANSI.
        ASSERT_TRUE(ini.LoadW(pathAnsi.c_str(), false));
        EXPECT_FALSE(ini.IsUnicode());
        EXPECT_EQ(ReadBytes(pathAnsi), "");
        EXPECT_TRUE(ini.SetString(L"A", L"x", L"1"));
        ASSERT_TRUE(ini.Save());
    }
    EXPECT_EQ(ReadBytes(pathAnsi), "[A]\r\nx=1\r\n");

    // A missing folder cannot hold the new file.
    BX_IniFileEx ini(17, 17);
    // A load that cannot create the file fails, and a Save that follows it is expected to fail
    // too.
    EXPECT_FALSE(ini.LoadW(PathOf(L"no such folder\\x.ini").c_str(), true));
    EXPECT_FALSE(ini.Save());
}

TEST_F(IniFileExTest, ReloadReplacesTheDocument)
{
    const std::wstring first = PathOf(L"first.ini");
    const std::wstring second = PathOf(L"second.ini");
    WriteBytes(first, "; one\r\n[A]\r\nx=1\r\n");
    WriteBytes(second, "[B]\r\ny=2\r\n");
    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.LoadW(first.c_str(), false));
    // The second load replaces the whole document: the first file's section and header are gone,
    // and the save goes only to the second path.
    ASSERT_TRUE(ini.LoadW(second.c_str(), false));
    EXPECT_EQ(ini.FindSection(L"[A]"), nullptr);
    EXPECT_TRUE(ini.GetHeader().IsEmpty());
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(second), "[B]\r\ny=2\r\n");
    EXPECT_EQ(ReadBytes(first), "; one\r\n[A]\r\nx=1\r\n");
}

TEST_F(IniFileExTest, ReadOnlyFileLoadsAndIsNotSaved)
{
    const std::wstring path = PathOf(L"ro.ini");
    const std::string content = "; keep\r\n[A]\r\nx=1\r\n";
    WriteBytes(path, content);
    // The read-only attribute makes writing the file fail while reading still works.
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));

    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.LoadW(path.c_str(), false));
    ASSERT_NE(BX_IniFileEx::FindKeyLine(ini.FindSection(L"[A]"), L"x"), nullptr);
    // The edit succeeds in memory, but the save must fail, leaving the bytes unchanged and no
    // second file in the folder.
    EXPECT_TRUE(ini.SetString(L"A", L"x", L"2"));
    EXPECT_FALSE(ini.Save());
    EXPECT_EQ(ReadBytes(path), content);
    EXPECT_EQ(ListFolder(m_folder).size(), 1u);
}

TEST_F(IniFileExTest, FileHeldByAnotherWriterStillLoads)
{
    const std::wstring path = PathOf(L"held.ini");
    WriteBytes(path, "[A]\r\nx=1\r\n");
    // Another program has the file open and lets others only read it.
    HANDLE hOther = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // This handle shares only reading, so the load succeeds only if it opens the file for reading
    // alone.
    ASSERT_NE(hOther, INVALID_HANDLE_VALUE);
    BX_IniFileEx ini(17, 17);
    EXPECT_TRUE(ini.LoadW(path.c_str(), false));
    EXPECT_NE(BX_IniFileEx::FindKeyLine(ini.FindSection(L"[A]"), L"x"), nullptr);
    ::CloseHandle(hOther);
}

TEST_F(IniFileExTest, FailedSaveKeepsTheOldFile)
{
    const std::wstring path = PathOf(L"locked.ini");
    const std::string content = "[A]\r\nx=1\r\n";
    WriteBytes(path, content);
    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.LoadW(path.c_str(), false));
    EXPECT_TRUE(ini.SetString(L"A", L"x", L"2"));

    // While another program holds the file without sharing, it cannot be replaced.
    HANDLE hOther = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Because this handle shares only reading, any attempt to write or replace the file is
    // refused.
    ASSERT_NE(hOther, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ini.Save());
    ::CloseHandle(hOther);
    EXPECT_EQ(ReadBytes(path), content);
    // The failed save must leave the old bytes and no extra file beside them.
    EXPECT_EQ(ListFolder(m_folder), std::vector<std::wstring>{L"locked.ini"});

    // Once it is free the same document saves.
    ASSERT_TRUE(ini.Save());
    // The same document saves once the handle is closed, so the failure did not discard the edit.
    EXPECT_EQ(ReadBytes(path), "[A]\r\nx=2\r\n");
    EXPECT_EQ(ListFolder(m_folder), std::vector<std::wstring>{L"locked.ini"});
}

TEST_F(IniFileExTest, SaveIntoVanishedFolderFailsCleanly)
{
    const std::wstring sub = PathOf(L"sub");
    ASSERT_TRUE(::CreateDirectoryW(sub.c_str(), nullptr));
    const std::wstring path = sub + L"\\gone.ini";
    WriteBytes(path, "[A]\r\n");
    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.LoadW(path.c_str(), false));
    // The folder is removed after the load, so the save has nowhere to write and must return
    // false.
    RemoveTree(sub);
    EXPECT_FALSE(ini.Save());
}

TEST_F(IniFileExTest, FolderOutsideTheCodePage)
{
    // Hebrew letters lie outside code pages 1252 and 936, so an 8-bit path could not name them.
    const std::wstring sub = PathOf(L"\x0416\x0436 \x05D0\x05D1");
    // The test is skipped rather than failed when the folder cannot be made.
    if (!::CreateDirectoryW(sub.c_str(), nullptr)) {
        // Wine stores names in the host locale's charset; without a UTF-8 locale it has none.
        GTEST_SKIP() << "the host file system cannot hold this name";
    }
    const std::wstring path = sub + L"\\fullhdsetting.ini";
    {
        BX_IniFileEx ini(17, 17);
        ASSERT_TRUE(ini.LoadW(path.c_str(), false));
        EXPECT_TRUE(ini.SetString(L"full hd 1080p-0", L"DevName", L"cam"));
        ASSERT_TRUE(ini.Save());
    }
    // The file was created by a load with false, so the save writes ANSI bytes.
    EXPECT_EQ(ReadBytes(path), "[full hd 1080p-0]\r\nDevName=cam\r\n");
    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.LoadW(path.c_str(), false));
    // The key is looked up in lower case after reloading, which again shows that name lookups
    // ignore case.
    EXPECT_NE(BX_IniFileEx::FindKeyLine(ini.FindSection(L"[full hd 1080p-0]"), L"devname"),
              nullptr);
}

TEST_F(IniFileExTest, NarrowPathLoads)
{
    const std::wstring path = PathOf(L"narrow.ini");
    WriteBytes(path, "[A]\r\nx=1\r\n");
    // Load takes an 8-bit path; the temporary folder name is plain ASCII, so the conversion keeps
    // it intact.
    const CStringA strPath(path.c_str());
    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.Load(strPath, false));
    EXPECT_NE(ini.FindSection(L"[A]"), nullptr);
    // A null path must fail rather than load.
    EXPECT_FALSE(ini.Load(nullptr, false));
}

TEST_F(IniFileExTest, SaveUsesThePathOfTheLoadEvenAfterTheFolderChanges)
{
    wchar_t szOld[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, szOld);
    // The relative path below is resolved against this folder.
    ASSERT_TRUE(::SetCurrentDirectoryW(m_folder.c_str()));
    BX_IniFileEx ini(17, 17);
    ASSERT_TRUE(ini.LoadW(L".\\rel.ini", false));
    ::SetCurrentDirectoryW(szOld);
    EXPECT_TRUE(ini.SetString(L"A", L"k", L"v"));
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(ReadBytes(PathOf(L"rel.ini")), "[A]\r\nk=v\r\n");
}

}  // namespace
