// The emotion table: the reader of emotions.ini, the code list, code matching and the picture map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmotionManager.h"

namespace {

// The file's bytes: a byte-order mark, then the text as UTF-16LE.
std::vector<BYTE> IniBytes(const std::wstring& text)
{
    std::vector<BYTE> bytes{0xFF, 0xFE};
    for (wchar_t ch : text) {
        bytes.push_back(static_cast<BYTE>(ch & 0xFF));
        bytes.push_back(static_cast<BYTE>(ch >> 8));
    }
    return bytes;
}

void LoadText(CEmotionManager& table, const std::wstring& text)
{
    std::vector<BYTE> bytes = IniBytes(text);
    table.LoadFromBytes(bytes.data(), bytes.size());
}

std::vector<std::wstring> Codes(const CEmotionManager& table)
{
    std::vector<std::wstring> codes;
    for (int i = 0; i < table.GetCodeList().GetSize(); ++i) {
        codes.emplace_back(static_cast<const wchar_t*>(table.GetCodeList()[i]));
    }
    return codes;
}

struct IniCase {
    const char* name;
    std::wstring text;
    int entries;
    std::vector<std::wstring> codes;
};

std::ostream& operator<<(std::ostream& os, const IniCase& c)
{
    return os << c.name;
}

class EmotionIniTable : public ::testing::TestWithParam<IniCase> {};

TEST_P(EmotionIniTable, ReadsEntriesAndCodes)
{
    const IniCase& c = GetParam();
    CEmotionManager table(nullptr, L"C:\\nowhere\\");
    LoadText(table, c.text);
    EXPECT_EQ(table.GetCount(), c.entries);
    EXPECT_EQ(Codes(table), c.codes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, EmotionIniTable,
    ::testing::Values(
        IniCase{"count_two_of_three",
                L"2\r\nsmile\r\n:)\r\na.gif\r\nsad\r\n:(\r\nb.gif\r\ncry\r\n;(\r\nc.gif\r\n", 2,
                {L":)", L":("}},
        IniCase{"count_zero_reads_all", L"0\r\nsmile\r\n:)\r\na.gif\r\nsad\r\n:(\r\nb.gif", 2,
                {L":)", L":("}},
        IniCase{"count_above_file", L"9\r\nsmile\r\n:)\r\na.gif\r\n", 1, {L":)"}},
        IniCase{"last_entry_without_picture_line",
                L"3\r\nsmile\r\n:)\r\na.gif\r\nsad\r\n:(\r\n", 1, {L":)"}},
        IniCase{"no_trailing_break", L"1\r\nsmile\r\n:) :-)\r\na.gif", 1, {L":)", L":-)"}},
        IniCase{"several_trailing_breaks", L"1\r\nsmile\r\n:) :-)\r\na.gif\r\n\r\n\n\r", 1,
                {L":)", L":-)"}},
        IniCase{"double_and_edge_spaces", L"1\r\nsmile\r\n :)  :-) \r\na.gif\r\n", 1,
                {L":)", L":-)"}},
        IniCase{"empty_codes_line", L"1\r\nnothing\r\n\r\na.gif\r\n", 1, {}},
        IniCase{"only_bom", L"", 0, {}},
        IniCase{"count_line_only", L"5", 0, {}}),
    [](const ::testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

TEST(EmotionTable, FiftyEightEntriesAllListed)
{
    std::wstring text = L"58\r\n";
    for (int i = 0; i < 58; ++i) {
        text += L"e\r\n/" + std::to_wstring(i) + L"\r\ne" + std::to_wstring(i) + L".gif\r\n";
    }
    CEmotionManager table(nullptr, L"C:\\nowhere\\");
    LoadText(table, text);
    EXPECT_EQ(table.GetCount(), 58);
    EXPECT_EQ(table.GetCodeList().GetSize(), 58);
    EXPECT_EQ(table.GetCodeList()[57], L"/57");
}

// Matching looks at a code's first occurrence in an entry's codes only, and only at the start or
// after a space.
TEST(EmotionTable, MatchesFirstOccurrenceAtCodeStart)
{
    CEmotionManager table(nullptr, L"C:\\nowhere\\");
    LoadText(table, L"0\r\none\r\nab:) :)\r\na.gif\r\ntwo\r\nx :)\r\nb.gif\r\nthree\r\np q\r\nc.gif\r\n");
    struct {
        const wchar_t* code;
        int index;  // -1: no entry
    } cases[] = {
        {L":)", 1},  // inside "ab:)" first in entry 0, so entry 0 does not match
        {L"ab:)", 0},
        {L"q", 2},   // second code of its entry
        {L"x", 1},
        {L"b:)", -1},
        {L"", -1},
    };
    for (const auto& c : cases) {
        CStringW strPath;
        int nIndex = -1;
        // The pictures do not exist: no picture, but the index tells the entry that matched.
        EXPECT_EQ(table.FindPictureEx(c.code, strPath, nIndex), nullptr) << c.code;
        EXPECT_EQ(nIndex, c.index) << c.code;
    }
}

TEST(EmotionTable, RunningNumberAndPictureMap)
{
    CEmotionManager table(nullptr, L"C:\\nowhere\\");
    EXPECT_EQ(table.NextObjectNumber(), 10000000u);
    EXPECT_EQ(table.NextObjectNumber(), 10000001u);

    CStringW strPath = L"unchanged";
    EXPECT_FALSE(table.GetPicturePath(11000012u, strPath));
    EXPECT_EQ(strPath, L"unchanged");
    table.SetPicturePath(11000012u, L"C:\\pics\\one.jpg");
    table.SetPicturePath(11000012u, L"C:\\pics\\two.jpg");
    ASSERT_TRUE(table.GetPicturePath(11000012u, strPath));
    EXPECT_EQ(strPath, L"C:\\pics\\two.jpg");
    // Identifiers that share a bucket stay apart.
    table.SetPicturePath(11000012u + 17u, L"C:\\pics\\three.jpg");
    table.RemovePicturePath(11000012u);
    EXPECT_FALSE(table.HasPicturePath(11000012u));
    ASSERT_TRUE(table.GetPicturePath(11000012u + 17u, strPath));
    EXPECT_EQ(strPath, L"C:\\pics\\three.jpg");
}

}  // namespace
