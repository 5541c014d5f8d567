// Ini document queries: section names, string and integer reads with defaults, and the 8-bit
// forms of the reads and writes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BX_IniFileEx.h"
#include "BX_StringArray.h"
#include "base_test_support.h"

namespace {

using base_test::AssertLog;
using base_test::ReadBytes;
using base_test::RemoveTree;

// Writes bytes to path, replacing any file already there; an empty string leaves a zero-length
// file because WriteFile is skipped. A failed ASSERT here returns from this helper only, but it
// still marks the calling test as failed.
void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    if (!bytes.empty()) {
        ASSERT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    }
    ::CloseHandle(h);
}

// Builds a UTF-16LE file image: the FF FE byte order mark, then each wchar_t with its low byte
// first, so L"A" becomes FF FE 41 00.
std::string Utf16File(const std::wstring& text)
{
    std::string bytes("\xFF\xFE", 2);
    for (wchar_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>((ch >> 8) & 0xFF));
    }
    return bytes;
}

// The document every query case reads: repeated keys and sections, the value "error", text where
// a number is asked for, and a section whose name has the bracket characters inside.
const wchar_t kQueryDoc[] =
    L"top=header line\r\n"
    L"[A]\r\n"
    L"x=1\r\n"
    L"X=2\r\n"
    L"n=error\r\n"
    L"t=abc\r\n"
    L"sp=  -42\r\n"
    L"plus=+5\r\n"
    L"mixed=12abc\r\n"
    L"empty=\r\n"
    L"d=dflt\r\n"
    L";note\r\n"
    L"[B]\r\n"
    L"x=b\r\n"
    L"[a]\r\n"
    L"x=second\r\n"
    L"y=only in the second\r\n"
    L"[\x6444\x50CF]\r\n"
    L"\x540D=\x503C\r\n";

// Each test gets a fresh temporary folder. TearDown fails the test if AssertLog has collected any
// assertion condition during the test, then deletes the folder.
class IniQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = base_test::MakeTempFolder(L"basec_iniq_");
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override
    {
        // gtest evaluates the streamed message only when the expectation fails, so front() is
        // reached only when the list is non-empty.
        EXPECT_TRUE(AssertLog::Conditions().empty())
            << "first assertion: " << AssertLog::Conditions().front();
        RemoveTree(m_folder);
    }
    std::wstring PathOf(const wchar_t* name) const { return m_folder + L"\\" + name; }

    // Loads text (UTF-16LE, so the test does not depend on the code page) into ini.
    void LoadText(BX_IniFileEx& ini, const std::wstring& text, const wchar_t* name = L"q.ini")
    {
        const std::wstring path = PathOf(name);
        WriteBytes(path, Utf16File(text));
        ASSERT_TRUE(ini.LoadW(path.c_str(), false));
    }

    std::wstring m_folder;
    AssertLog m_asserts;
};

// In the table below, differs is true exactly where expected is not equal to def, with case kept.
// A null def counts as equal to an empty value.
struct StringCase {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* def;
    const wchar_t* expected;
    bool differs;  // the answer of the form with an out-parameter
};

// Brackets around a section name are tolerated: "[A]", "[A" and "A]" all reach section A. An empty
// or null section, or a section or key that contains "=", gives the default.
const StringCase kStringCases[] = {
    {L"A", L"x", L"d", L"1", true},
    {L"[A]", L"x", L"d", L"1", true},
    {L"a", L"X", L"d", L"1", true},  // sections and keys ignore case; the first key line wins
    {L"[A", L"x", L"d", L"1", true},
    {L"A]", L"x", L"d", L"1", true},
    {L"B", L"x", L"d", L"b", true},
    {L"A", L"y", L"d", L"d", false},  // only in the second [a]: the first occurrence is read
    {L"A", L"missing", L"d", L"d", false},
    {L"Z", L"x", L"d", L"d", false},
    {L"", L"x", L"d", L"d", false},
    {nullptr, L"x", L"d", L"d", false},
    {L"A=1", L"x", L"d", L"d", false},
    {L"A", L"x=", L"d", L"d", false},
    {L"A", L"d", L"dflt", L"dflt", false},  // present with exactly the default
    {L"A", L"d", L"DFLT", L"dflt", true},   // the comparison keeps case
    {L"A", L"empty", L"d", L"", true},
    {L"A", L"empty", nullptr, L"", false},
    {L"A", L"missing", nullptr, L"", false},
    {L"A", L";note", L"d", L";note", true},  // comment lines sit in the key map by their text
    {L"\x6444\x50CF", L"\x540D", L"d", L"\x503C", true},
};

// Each case goes through both GetString forms. The out-parameter starts as "stale" to show that it
// is overwritten, even when the default is what comes back.
TEST_F(IniQueryTest, GetStringCases)
{
    BX_IniFileEx ini(17, 17);
    LoadText(ini, kQueryDoc);
    for (const StringCase& c : kStringCases) {
        // The trace text is converted through the ANSI code page; this affects only the trace, and
        // only for the case with non-ASCII section names.
        SCOPED_TRACE(std::string(CStringA(c.section ? c.section : L"<null>")) + " / " +
                     std::string(CStringA(c.key)));
        EXPECT_STREQ(ini.GetString(c.section, c.key, c.def).GetString(), c.expected);
        CStringW strValue(L"stale");
        EXPECT_EQ(ini.GetString(c.section, c.key, strValue, c.def), c.differs);
        EXPECT_STREQ(strValue.GetString(), c.expected);
    }
}

struct IntCase {
    const wchar_t* key;
    int expected;
};

// "sp" shows that leading spaces are skipped and the sign is read, "mixed" that parsing stops at
// the first non-digit, and "empty" that an empty value is 0. Only a missing key or the text
// "error" gives the default.
const IntCase kIntCases[] = {
    {L"x", 1},    {L"n", 7},     // "error" reads as the default
    {L"t", 0},    {L"sp", -42},  // text without digits is 0, not the default
    {L"plus", 5}, {L"mixed", 12}, {L"empty", 0}, {L"missing", 7},
};

TEST_F(IniQueryTest, GetIntCases)
{
    BX_IniFileEx ini(17, 17);
    LoadText(ini, kQueryDoc);
    for (const IntCase& c : kIntCases) {
        SCOPED_TRACE(std::string(CStringA(c.key)));
        EXPECT_EQ(ini.GetInt(L"A", c.key, 7), c.expected);
        // The narrow overload must give the same answer for every key.
        EXPECT_EQ(ini.GetInt("A", CStringA(c.key), 7), c.expected);
    }
    // An empty section name, or one that contains "=", gives the default, just as in GetString.
    EXPECT_EQ(ini.GetInt(L"", L"x", 7), 7);
    EXPECT_EQ(ini.GetInt(L"A=", L"x", 7), 7);
}

// Copies the narrow names into a vector and sorts them, so the comparison does not depend on the
// order GetSectionNames lists them in.
std::vector<std::string> Sorted(const BX_StringArrayA& names)
{
    std::vector<std::string> out;
    for (int i = 0; i < names.GetSize(); ++i) {
        out.push_back(names[i].GetString());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// [a] and the second [A] fold into the first [A], because names ignore case. Listed names keep
// their brackets and the spaces inside "[ C ]".
TEST_F(IniQueryTest, SectionNamesListEachNameOnceAndOnlyTheNarrowFormEmpties)
{
    BX_IniFileEx ini(17, 17);
    LoadText(ini, L"[A]\r\nx=1\r\n[B]\r\n[a]\r\n[A]\r\n[ C ]\r\n");

    BX_StringArray wide;
    wide.Add(L"kept");
    // The wide form appends to what the array already holds, so "kept" is still listed alongside
    // the three names.
    ASSERT_TRUE(ini.GetSectionNames(wide));
    std::vector<std::wstring> listed;
    for (int i = 0; i < wide.GetSize(); ++i) {
        listed.push_back(wide[i].GetString());
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"[ C ]", L"[A]", L"[B]", L"kept"}));

    BX_StringArrayA narrow;
    narrow.Add("dropped");
    // The narrow form empties the array first, so "dropped" is gone.
    ASSERT_TRUE(ini.GetSectionNames(narrow));
    EXPECT_EQ(Sorted(narrow), (std::vector<std::string>{"[ C ]", "[A]", "[B]"}));
}

struct NoSectionCase {
    const char* name;
    const wchar_t* text;
};

// With no section header, both forms return false. The wide array is left as it was, while the
// narrow one is still emptied.
TEST_F(IniQueryTest, DocumentsWithoutSectionsListNothing)
{
    const NoSectionCase cases[] = {
        {"empty file", L""},
        {"header lines only", L"; note\r\nx=1\r\n"},
    };
    int nFile = 0;
    for (const NoSectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        BX_IniFileEx ini(17, 17);
        // Each case loads its own file name, so the two loads never share a file.
        LoadText(ini, c.text, (L"none" + std::to_wstring(++nFile) + L".ini").c_str());
        BX_StringArray wide;
        wide.Add(L"kept");
        EXPECT_FALSE(ini.GetSectionNames(wide));
        EXPECT_EQ(wide.GetSize(), 1);
        BX_StringArrayA narrow;
        narrow.Add("dropped");
        EXPECT_FALSE(ini.GetSectionNames(narrow));
        EXPECT_EQ(narrow.GetSize(), 0);
    }
}

// The narrow overloads follow the wide ones: the out-parameter form returns true only when the
// stored value differs from the default.
TEST_F(IniQueryTest, NarrowReadsAndWritesGoThroughTheCodePage)
{
    BX_IniFileEx ini(17, 17);
    LoadText(ini, kQueryDoc);
    CStringA strValue;
    EXPECT_TRUE(ini.GetString("a", "x", strValue, "d"));
    EXPECT_STREQ(strValue.GetString(), "1");
    EXPECT_FALSE(ini.GetString("A", "d", strValue, "dflt"));
    EXPECT_FALSE(ini.GetString("A", "missing", strValue, nullptr));
    EXPECT_STREQ(strValue.GetString(), "");
    // An empty section name returns false and stores the default in the out-parameter.
    EXPECT_FALSE(ini.GetString("", "x", strValue, "d"));
    EXPECT_STREQ(strValue.GetString(), "d");

    // Writing to a section that does not exist yet creates it; SetInt stores the number as text
    // that GetInt reads back.
    EXPECT_TRUE(ini.SetString("New", "k", "v"));
    EXPECT_TRUE(ini.SetInt("New", "n", -3));
    // A section name containing "=", or a value with a line break, is refused and nothing is
    // written.
    EXPECT_FALSE(ini.SetString("Bad=", "k", "v"));
    EXPECT_FALSE(ini.SetString("New", "k", "two\r\nlines"));
    // Reading back uses the wide form with a different case, showing that narrow writes and wide
    // reads reach the same entries.
    EXPECT_STREQ(ini.GetString(L"new", L"K", L"d").GetString(), L"v");
    EXPECT_EQ(ini.GetInt("NEW", "n", 0), -3);
}

TEST_F(IniQueryTest, ChineseUnderCodePage936)
{
    if (::GetACP() != 936) {
        GTEST_SKIP() << "needs the Chinese ANSI code page; the program runs again under 936";
    }
    // 摄像 / 名 / 值 in GBK.
    const std::string section = "\xC9\xE3\xCF\xF1";
    const std::string key = "\xC3\xFB";
    const std::string value = "\xD6\xB5";
    const std::wstring path = PathOf(L"gbk.ini");
    // The file holds raw narrow bytes with no byte order mark, so LoadW has to read them in the
    // ANSI code page.
    WriteBytes(path, "[" + section + "]\r\n" + key + "=" + value + "\r\n");
    {
        BX_IniFileEx ini(17, 17);
        ASSERT_TRUE(ini.LoadW(path.c_str(), false));
        CStringA strValue;
        EXPECT_TRUE(ini.GetString(section.c_str(), key.c_str(), strValue, ""));
        EXPECT_EQ(std::string(strValue.GetString()), value);
        BX_StringArrayA names;
        ASSERT_TRUE(ini.GetSectionNames(names));
        EXPECT_EQ(Sorted(names), std::vector<std::string>{"[" + section + "]"});
        EXPECT_TRUE(ini.SetString(section.c_str(), key.c_str(), (value + value).c_str()));
        // The bracketed spelling reaches the same section. The expected file below shows the new
        // key n placed at the start of the section, ahead of the existing key, whose value is now
        // doubled.
        EXPECT_TRUE(ini.SetInt(("[" + section + "]").c_str(), "n", 8001));
        ASSERT_TRUE(ini.Save());
    }
    EXPECT_EQ(ReadBytes(path),
              "[" + section + "]\r\nn=8001\r\n" + key + "=" + value + value + "\r\n");
}

}  // namespace
