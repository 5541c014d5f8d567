// language.ini reader: current language and index rules, resource library paths, key lists,
// switching language, a missing file and lists longer than one path-sized buffer.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "LanguageIni.h"
#include "base_test_support.h"

namespace {

// Library file name that is appended to each language's resdllpath.
const wchar_t kLib[] = L"ScrollkeepRes.dll";

using base_test::ReadBytes;

// Converts through the ANSI code page so that EXPECT_EQ can print both sides as readable narrow
// text.
std::string Narrow(const CStringW& s)
{
    return std::string(CStringA(s).GetString());
}

class LanguageIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = base_test::MakeTempFolder(L"basec_lang_");
        NewFolder();
    }

    void TearDown() override { base_test::RemoveTree(m_root); }

    // Every fixture file gets a folder of its own, so no profile cache can mix two of them.
    void NewFolder()
    {
        // The counter is static, so folder names stay unique across every test and fixture
        // instance in the process.
        static int s_nFolder = 0;
        m_folder = m_root + L"\\app" + std::to_wstring(++s_nFolder);
        ASSERT_TRUE(::CreateDirectoryW(m_folder.c_str(), nullptr));
    }

    std::wstring IniPath() const { return m_folder + L"\\language.ini"; }

    // Writes the text bytes exactly as given, in the ANSI code page. The result of WriteFile is
    // not checked.
    void WriteIni(const std::string& text)
    {
        HANDLE h = ::CreateFileW(IniPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
        ::CloseHandle(h);
    }

    CStringW Folder() const { return CStringW(m_folder.c_str()); }

    std::wstring m_root;
    std::wstring m_folder;
};

// A format whose %s becomes the value of type. The sections take indexes language 0, Chinese 1,
// English 2 and Japanese 3; Japanese has an empty resdllpath.
const char kThreeLanguages[] =
    "[language]\r\ntype=%s\r\n"
    "[Chinese]\r\nresdllpath=\\lang\\zh\\\r\nname=Chinese name\r\n"
    "[English]\r\nresdllpath=\\lang\\en\\\r\nname=English\r\ndesc=Interface in English\r\n"
    "[Japanese]\r\nname=Japanese\r\nresdllpath=\r\n";

std::string ThreeLanguages(const char* type)
{
    char text[1024];
    WinKit::FormatBufferA(text, sizeof(text), kThreeLanguages, type);
    return text;
}

TEST_F(LanguageIniTest, CurrentLanguageAndResourcePath)
{
    struct Case {
        const char* type;
        int index;
        const wchar_t* path;  // after the program folder; null: none
        const wchar_t* name;  // null: none
    };
    // Matching type against section names ignores case, so "english" gives 2. The expected name is
    // the section name: Chinese gives "Chinese", not the value of its name key.
    const Case cases[] = {
        {"English", 2, L"\\lang\\en\\ScrollkeepRes.dll", L"English"},
        {"english", 2, L"\\lang\\en\\ScrollkeepRes.dll", L"English"},
        {"Chinese", 1, L"\\lang\\zh\\ScrollkeepRes.dll", L"Chinese"},
        // An empty resdllpath puts the file name straight behind the folder.
        {"Japanese", 3, L"ScrollkeepRes.dll", L"Japanese"},
        {"French", -1, nullptr, nullptr},
        {"", -1, nullptr, nullptr},
        // The first section is never a language, not even when "type" names it.
        {"language", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("type=") + c.type);
        NewFolder();
        WriteIni(ThreeLanguages(c.type));
        // The folder is passed without a trailing backslash; the expected path is the folder, then
        // resdllpath, then the library name.
        CLanguageIni lang(kLib, Folder());
        EXPECT_EQ(lang.GetState(), CLanguageIni::StateReady);
        EXPECT_TRUE(lang.HasIniPath());
        EXPECT_EQ(lang.GetIniPath(), CStringW((m_folder + L"\\language.ini").c_str()));
        // The count includes the [language] section, so three languages give 4.
        EXPECT_EQ(lang.GetSectionCount(), 4);
        EXPECT_EQ(lang.GetCurrentIndex(), c.index);
        CStringW path;
        CStringW name;
        EXPECT_EQ(lang.GetCurrentResDllPath(path), c.path != nullptr);
        EXPECT_EQ(lang.GetCurrentName(name), c.name != nullptr);
        if (c.path != nullptr) {
            EXPECT_EQ(Narrow(path), Narrow(Folder() + c.path));
            EXPECT_EQ(Narrow(name), Narrow(c.name));
        } else {
            EXPECT_TRUE(path.IsEmpty());
        }
    }
}

TEST_F(LanguageIniTest, PathOfAnyLanguageByIndex)
{
    WriteIni(ThreeLanguages("Chinese"));
    // The folder passed here ends in a backslash, yet the expected paths are the same as those
    // built from the folder without it, so no separator is doubled.
    CLanguageIni lang(kLib, Folder() + L"\\");
    const struct {
        int index;
        bool ok;
        const wchar_t* path;
    } cases[] = {
        {-1, false, nullptr},
        {0, false, nullptr},
        {1, true, L"\\lang\\zh\\ScrollkeepRes.dll"},
        {2, true, L"\\lang\\en\\ScrollkeepRes.dll"},
        {3, true, L"ScrollkeepRes.dll"},
        {4, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CStringW path;
        EXPECT_EQ(lang.GetResDllPath(c.index, path), c.ok);
        // When the call fails, the path stays empty.
        EXPECT_EQ(Narrow(path), c.ok ? Narrow(Folder() + c.path) : std::string());
    }
    // The path is appended to what the caller passes.
    CStringW path(L"X");
    // The lookup by section name gives the same path as the lookup by index for English.
    EXPECT_TRUE(lang.ReadResDllPath(L"English", path));
    EXPECT_EQ(Narrow(path), Narrow(L"X" + Folder() + L"\\lang\\en\\ScrollkeepRes.dll"));
    EXPECT_FALSE(lang.ReadResDllPath(L"", path));
}

TEST_F(LanguageIniTest, MissingFileHasNoLanguage)
{
    CLanguageIni lang(kLib, Folder());
    EXPECT_EQ(lang.GetState(), CLanguageIni::StateReady);
    // The profile function lists no names, which reads as one empty name; an empty "type"
    // matches it.
    ASSERT_EQ(lang.GetSectionCount(), 1);
    EXPECT_TRUE(lang.GetSectionList()[0].IsEmpty());
    EXPECT_EQ(lang.GetCurrentIndex(), 0);
    CStringW path;
    CStringW name;
    EXPECT_FALSE(lang.GetCurrentResDllPath(path));
    EXPECT_FALSE(lang.GetCurrentName(name));
    EXPECT_FALSE(lang.SetCurrent(1));
    // The file still does not exist afterwards, so the failed SetCurrent created nothing.
    EXPECT_EQ(ReadBytes(IniPath()), "<missing>");
}

// With an empty library name the state reports it, but the index still works and the path ends at
// resdllpath with nothing appended.
TEST_F(LanguageIniTest, EmptyLibraryName)
{
    WriteIni(ThreeLanguages("English"));
    CLanguageIni lang(L"", Folder());
    EXPECT_EQ(lang.GetState(), CLanguageIni::StateNoLibraryName);
    EXPECT_EQ(lang.GetCurrentIndex(), 2);
    CStringW path;
    EXPECT_TRUE(lang.GetCurrentResDllPath(path));
    EXPECT_EQ(Narrow(path), Narrow(Folder() + L"\\lang\\en\\"));
}

TEST_F(LanguageIniTest, SectionNamesAreStrippedOfBrackets)
{
    WriteIni(
        "[language]\r\ntype=[English]\r\n[Chinese]\r\nresdllpath=\\zh\\\r\n"
        "[English]\r\nresdllpath=\\en\\\r\n");
    CLanguageIni lang(kLib, Folder());
    // "type" is compared as written: brackets there name no section.
    EXPECT_EQ(lang.GetCurrentIndex(), -1);
    CStringW value;
    // GetString strips brackets from the requested section name, so "[[English]]" reads English.
    EXPECT_TRUE(lang.GetString(L"[[English]]", L"resdllpath", value, L"none"));
    EXPECT_EQ(Narrow(value), "\\en\\");
    // Unlike BX_IniFileEx, this GetString returns true even when the key is missing and the
    // default is stored.
    EXPECT_TRUE(lang.GetString(L"English", L"missing", value, L"none"));
    EXPECT_EQ(Narrow(value), "none");
}

TEST_F(LanguageIniTest, SectionKeysListValuesWithoutThePath)
{
    // The extra [Broken] section becomes index 4, so the valid indexes here run from 1 to 4.
    WriteIni(ThreeLanguages("English") +
             "[Broken]\r\nresdllpath=\\b\\\r\nfirst=1\r\norphan\r\nafter=2\r\n");
    CLanguageIni lang(kLib, Folder());
    BX_StringArray values;
    // The current language is English. Its values come back in file order with resdllpath left
    // out, and the keys themselves are not returned.
    ASSERT_TRUE(lang.GetCurrentKeys(values));
    ASSERT_EQ(values.GetSize(), 2);
    EXPECT_EQ(Narrow(values[0]), "English");
    EXPECT_EQ(Narrow(values[1]), "Interface in English");

    ASSERT_TRUE(lang.GetSectionKeys(3, values));
    ASSERT_EQ(values.GetSize(), 1);
    EXPECT_EQ(Narrow(values[0]), "Japanese");

    // A line without "=" ends the list.
    ASSERT_TRUE(lang.ReadSectionKeys(L"Broken", values));
    ASSERT_EQ(values.GetSize(), 1);
    EXPECT_EQ(Narrow(values[0]), "1");

    // Index 0 is the [language] section and 5 is past the end; an empty section name is refused
    // too.
    EXPECT_FALSE(lang.GetSectionKeys(0, values));
    EXPECT_FALSE(lang.GetSectionKeys(5, values));
    EXPECT_FALSE(lang.ReadSectionKeys(L"", values));
}

// Invalid indexes leave both the file and the in-memory index untouched. A valid index writes type
// as the section name, and a new instance reads that back.
TEST_F(LanguageIniTest, SetCurrentWritesTheType)
{
    WriteIni(ThreeLanguages("English"));
    const std::string before = ReadBytes(IniPath());
    CLanguageIni lang(kLib, Folder());
    EXPECT_FALSE(lang.SetCurrent(0));
    EXPECT_FALSE(lang.SetCurrent(4));
    EXPECT_FALSE(lang.SetCurrent(-1));
    EXPECT_EQ(ReadBytes(IniPath()), before);
    EXPECT_EQ(lang.GetCurrentIndex(), 2);

    ASSERT_TRUE(lang.SetCurrent(1));
    EXPECT_EQ(lang.GetCurrentIndex(), 1);
    CStringW name;
    ASSERT_TRUE(lang.GetCurrentName(name));
    EXPECT_EQ(Narrow(name), "Chinese");
    EXPECT_NE(ReadBytes(IniPath()).find("type=Chinese"), std::string::npos);

    CLanguageIni again(kLib, Folder());
    EXPECT_EQ(again.GetCurrentIndex(), 1);
}

TEST_F(LanguageIniTest, FailedWriteKeepsTheCurrentLanguage)
{
    WriteIni(ThreeLanguages("English"));
    CLanguageIni lang(kLib, Folder());
    // Another program holds the file without sharing it.
    HANDLE hOther = ::CreateFileW(IniPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hOther, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(lang.SetCurrent(1));
    ::CloseHandle(hOther);
    // After the failed write, the in-memory index stays on English and the file still says
    // type=English.
    EXPECT_EQ(lang.GetCurrentIndex(), 2);
    EXPECT_NE(ReadBytes(IniPath()).find("type=English"), std::string::npos);
}

TEST_F(LanguageIniTest, LongListsAreNotCut)
{
    // Well beyond 260 characters in every list the profile functions return.
    std::string text = "[language]\r\ntype=Language number 79 with a rather long name\r\n";
    for (int i = 0; i < 80; ++i) {
        const std::string n = std::to_string(i);
        text += "[Language number " + n + " with a rather long name]\r\n";
        text += "resdllpath=\\lang\\" + n + "\\\r\n";
    }
    const std::string longFolder = "\\" + std::string(300, 'd') + "\\";
    text += "[Long]\r\nresdllpath=" + longFolder + "\r\n";
    for (int i = 0; i < 60; ++i) {
        text += "key" + std::to_string(i) + "=value number " + std::to_string(i) + "\r\n";
    }
    WriteIni(text);

    CLanguageIni lang(kLib, Folder());
    ASSERT_EQ(lang.GetSectionCount(), 82);
    EXPECT_EQ(Narrow(lang.GetSectionList()[81]), "Long");
    EXPECT_EQ(lang.GetCurrentIndex(), 80);
    CStringW path;
    ASSERT_TRUE(lang.GetCurrentResDllPath(path));
    EXPECT_EQ(Narrow(path), Narrow(Folder() + L"\\lang\\79\\ScrollkeepRes.dll"));

    path.Empty();
    ASSERT_TRUE(lang.GetResDllPath(81, path));
    // The resdllpath of over 300 characters comes back whole.
    EXPECT_EQ(Narrow(path), Narrow(Folder()) + longFolder + "ScrollkeepRes.dll");

    BX_StringArray values;
    ASSERT_TRUE(lang.GetSectionKeys(81, values));
    ASSERT_EQ(values.GetSize(), 60);
    EXPECT_EQ(Narrow(values[59]), "value number 59");
}

}  // namespace
