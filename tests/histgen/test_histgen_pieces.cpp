// The generator's building blocks: IDs, dates, command line, emotion table, digests, pictures.
#include "HgCalendar.h"
#include "HgFiles.h"
#include "HgOptions.h"
#include "HgRandom.h"
#include "HgTexts.h"
#include "HgUserId.h"
#include "HistgenTestSupport.h"

#include <gtest/gtest.h>

using namespace histgen_test;

// Each case gives an ID pair with its kind and text. A valid pair prints as the two numbers joined
// in decimal, e.g. 90755 and 123456 give "90755123456"; kind 0 pairs print "Invalid ID".
TEST(HistgenIds, TextAndKindOfTheReservedRanges)
{
    struct Case {
        uint32_t first, second;
        int kind;
        const char* text;
    } cases[] = {
        {89999, 0, 1, "89999"},
        {90001, 10, 2, "9000110"},
        {90001, 9, 0, "Invalid ID"},
        {90755, 123456, 2, "90755123456"},
        {4000000000u, 0, 3, "4000000000"},
        {500000000, 123, 2, "500000000123"},
        {9999, 0, 0, "Invalid ID"},
    };
    for (const Case& c : cases) {
        HgUserID id;
        id.first = c.first;
        id.second = c.second;
        EXPECT_EQ(c.kind, HgGetIdKind(c.first, c.second)) << c.first << "/" << c.second;
        EXPECT_EQ(c.text, HgIdText(id));
    }
}

// Leading zeros and surrounding blanks are accepted, e.g. "00012345" gives kind 1 with 12345. Too
// few digits, trailing letters and 4294967296, one past the 32-bit range, are rejected, and every
// rejected text must leave both words zero.
TEST(HistgenIds, ParseOfIdTexts)
{
    struct Case {
        const char* text;
        int kind;
        uint32_t first, second;
    } cases[] = {
        {"00012345", 1, 12345, 0}, {"  12345  ", 1, 12345, 0}, {"1234", 0, 0, 0},
        {"12345x", 0, 0, 0},       {"9000110", 2, 90001, 10},  {"90001", 0, 0, 0},
        {"900011", 0, 0, 0},       {"4294967296", 0, 0, 0},    {"500000000123", 2, 500000000, 123},
        {"5000000001", 0, 0, 0},
    };
    for (const Case& c : cases) {
        HgUserID id;
        EXPECT_EQ(c.kind, HgParseIdText(c.text, id)) << c.text;
        EXPECT_EQ(c.first, id.first) << c.text;
        EXPECT_EQ(c.second, id.second) << c.text;
    }
}

// The owner is "first-second" or the first number alone, and "-0" equals no suffix. Every
// rejection must come with an error text.
TEST(HistgenIds, OwnerArgument)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        uint32_t first, second;
    } cases[] = {
        {L"90001-10", true, 90001, 10},
        {L"123456", true, 123456, 0},
        {L"123456-0", true, 123456, 0},
        {L"123456-7", false, 0, 0},  // text would drop the 7
        {L"90001-9", false, 0, 0},
        {L"1234-0", false, 0, 0},
        {L"", false, 0, 0},
        {L"90001-", false, 0, 0},
        {L"-10", false, 0, 0},
        {L"9a-1", false, 0, 0},
        {L"99999999999-1", false, 0, 0},
    };
    for (const Case& c : cases) {
        HgUserID id;
        std::wstring error;
        EXPECT_EQ(c.ok, HgParseOwnerArgument(c.text, id, error)) << Utf8(c.text);
        if (c.ok) {
            EXPECT_EQ(c.first, id.first);
            EXPECT_EQ(c.second, id.second);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// Day numbers count from 0000-01-01 as day 0. 400-01-01 is day 146097, the length of one 400-year
// Gregorian cycle, and 2008-03-05 is 733471 - 719528 = 13943 days after 1970-01-01.
TEST(HistgenCalendar, DayNumbersBothWays)
{
    struct Case {
        int y, m, d, day;
    } cases[] = {
        {0, 1, 1, 0},        {1900, 1, 1, 693961},  {1970, 1, 1, 719528}, {9999, 12, 31, 3652424},
        {400, 1, 1, 146097}, {2000, 2, 29, 730544}, {2008, 3, 5, 733471}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.day, HgDayFromDate(c.y, c.m, c.d)) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        HgDateFromDay(c.day, y, m, d);
        EXPECT_EQ(c.y, y);
        EXPECT_EQ(c.m, m);
        EXPECT_EQ(c.d, d);
    }
    // Impossible dates give -1: 1900 is not a leap year, and April has 30 days.
    EXPECT_EQ(-1, HgDayFromDate(1900, 2, 29));
    EXPECT_EQ(-1, HgDayFromDate(2003, 4, 31));
    // Round trip of every seventh day for about 219 years from 1900-01-01.
    for (int day = 693961; day < 693961 + 80000; day += 7) {
        int y, m, d;
        HgDateFromDay(day, y, m, d);
        ASSERT_EQ(day, HgDayFromDate(y, m, d));
    }
    // Seconds of the day 14*3600 + 7*60 + 9 = 50829 print as 14:07:09, and DayOfText reads the
    // date part back to the same day number.
    EXPECT_EQ("2008-03-05 14:07:09", HgDateTimeText(733471, 14 * 3600 + 7 * 60 + 9));
    EXPECT_EQ(733471, DayOfText("2008-03-05 14:07:09"));
}

TEST(HistgenCalendar, PackedWords)
{
    const HgPackedWords w = HgPackDateTime(2008, 3, 5, 14, 7, 9, 0, 480);
    EXPECT_EQ(0x4F007D83u, w.word1);
    EXPECT_EQ(0x2B872400u, w.word2);
    // A negative offset of -300 sets bit 29 of the first word and stores 300 in bits 19 to 28. The
    // milliseconds 999 fill the low ten bits of the second word.
    const HgPackedWords west = HgPackDateTime(2008, 3, 5, 0, 0, 0, 999, -300);
    EXPECT_NE(0u, west.word1 & (1u << 29));
    EXPECT_EQ(300u, (west.word1 >> 19) & 0x3FF);
    EXPECT_EQ(999u, west.word2 & 0x3FF);
    // A date alone carries 2 in the top two bits of the first word and the day in the top five
    // bits of the second, with the rest of that word zero.
    const HgPackedWords date = HgPackDate(2008, 3, 5, 480);
    EXPECT_EQ(2u, date.word1 >> 30);
    EXPECT_EQ(5u, date.word2 >> 27);
    EXPECT_EQ(0u, date.word2 & 0x07FFFFFF);
}

TEST(HistgenRandom, SameSeedSameNumbersAndForksIndependent)
{
    // Same seed, same stream; a neighbouring seed must differ at least once in 100 draws.
    CHgRandom a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint64_t x = a.Next();
        EXPECT_EQ(x, b.Next());
        differs |= x != c.Next();
    }
    EXPECT_TRUE(differs);
    // A fork depends only on the seed and the tag, not on how far the parent has run.
    CHgRandom fresh(42);
    EXPECT_EQ(fresh.Fork(7).Next(), a.Fork(7).Next());
    EXPECT_NE(fresh.Fork(7).Next(), fresh.Fork(8).Next());
    // Range includes both ends, Below stays under its bound, and Below(0) gives 0.
    for (int i = 0; i < 1000; ++i) {
        const int v = a.Range(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        ASSERT_LT(a.Below(10), 10u);
    }
    EXPECT_EQ(0u, a.Below(0));
}

// Positional arguments are program folder, owner and password. Each case lists them without the
// program name, which the loop puts first.
TEST(HistgenOptions, CommandLines)
{
    struct Case {
        std::vector<const wchar_t*> args;
        HgParseResult result;
    } cases[] = {
        {{L"C:\\p", L"90001-10", L"pw"}, HgParseResult::Ok},
        {{L"C:\\p\\", L"90001-10", L"pw", L"--seed", L"9", L"--peers", L"5000", L"--messages",
          L"1000000", L"--years", L"2001-2003", L"--legacy", L"also"},
         HgParseResult::Ok},
        {{L"--help"}, HgParseResult::Help},
        {{L"C:\\p", L"90001-10"}, HgParseResult::Error},
        {{L"C:\\p", L"90001-10", L"pw", L"extra"}, HgParseResult::Error},
        {{L"C:\\p", L"90001-10", L"pw", L"--peers"}, HgParseResult::Error},
        {{L"C:\\p", L"90001-10", L"pw", L"--peers", L"-1"}, HgParseResult::Error},
        {{L"C:\\p", L"90001-10", L"pw", L"--peers", L"200001"}, HgParseResult::Error},
        {{L"C:\\p", L"90001-10", L"pw", L"--years", L"2010-2001"}, HgParseResult::Error},
        {{L"C:\\p", L"90001-10", L"pw", L"--legacy", L"maybe"}, HgParseResult::Error},
        {{L"C:\\p", L"90001-10", L"pw", L"--bogus", L"1"}, HgParseResult::Error},
        {{L"C:\\p", L"12-34", L"pw"}, HgParseResult::Error},
        {{L"C:\\p", L"90001-10", L"pw", L"--peers", L"0"}, HgParseResult::Error},
        {{L"C:\\p", L"90001-10", L"pw", L"--peers", L"0", L"--messages", L"0", L"--groups", L"0",
          L"--meetings", L"0"},
         HgParseResult::Ok},
        {{L"C:\\p", L"90001-10", L"pw", L"--messages", L"5", L"--groups", L"3", L"--meetings",
          L"3"},
         HgParseResult::Error},
    };
    // A peer count of 0 alone is refused but accepted together with zero messages, groups and
    // meetings. 5 messages with 3 groups and 3 meetings are refused as well, and every error must
    // carry a text.
    for (const Case& c : cases) {
        std::vector<const wchar_t*> argv{L"histgen"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        HgOptions o;
        std::wstring error;
        const HgParseResult r =
            HgParseCommandLine(static_cast<int>(argv.size()), argv.data(), o, error);
        EXPECT_EQ(c.result, r) << Utf8(argv.size() > 1 ? argv[1] : L"") << " ... "
                               << Utf8(argv.back());
        if (r == HgParseResult::Error) {
            EXPECT_FALSE(error.empty());
        }
    }

    // Forward slashes become backslashes and one is added at the end. An empty password is
    // accepted, and --codes splits on blanks, dropping the empty pieces.
    const wchar_t* argv[] = {L"histgen", L"C:/prog", L"90001-10",    L"", L"--codes", L" /a  /b ",
                             L"--sms",   L"7",       L"--first-open"};
    HgOptions o;
    std::wstring error;
    ASSERT_EQ(HgParseResult::Ok, HgParseCommandLine(9, argv, o, error));
    EXPECT_EQ(L"C:\\prog\\", o.programFolder);
    EXPECT_EQ(L"", o.password);
    EXPECT_EQ((std::vector<std::wstring>{L"/a", L"/b"}), o.codes);
    EXPECT_EQ(7u, o.sms);
    EXPECT_TRUE(o.firstOpen);
}

namespace {

// Writes the FF FE byte order mark, then each unit low byte first, keeping only 16 bits of each
// wchar_t.
void WriteUtf16File(const std::wstring& path, const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    std::wstring error;
    ASSERT_TRUE(HgWriteFile(path, bytes, error)) << Utf8(error);
}

}  // namespace

// An emotion table starts with a declared entry count, then three lines per entry: name, codes
// separated by blanks, picture file.
TEST(HistgenEmotions, CodesOfAnEmotionTable)
{
    CTempFolder folder;
    struct Case {
        const wchar_t* file;
        std::vector<std::wstring> codes;
    } cases[] = {
        // Declared count 2 of three entries: two entries; double blanks give no empty code.
        {L"2\r\nsmile\r\n/:)  /smile\r\na.gif\r\npicture\r\n/-ur\r\nb.gif\r\nsad\r\n/:(\r\nc.gif",
         {L"/:)", L"/smile", L"/-ur"}},
        // Count 0 reads every complete entry, whatever line ends follow the last one.
        {L"0\r\nsmile\r\n/:)\r\na.gif\r\nsad\r\n/:(\r\nb.gif\r\n\r\n\r\n", {L"/:)", L"/:("}},
        // An entry without its picture line is dropped.
        {L"5\r\nsmile\r\n/:)\r\na.gif\r\nsad\r\n/:(\r\n", {L"/:)"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring path = folder.Path() + L"emotions" + std::to_wstring(n++) + L".ini";
        WriteUtf16File(path, c.file);
        std::vector<std::wstring> codes;
        std::wstring error;
        ASSERT_TRUE(HgLoadEmotionCodes(path, codes, error)) << Utf8(error);
        EXPECT_EQ(c.codes, codes) << Utf8(c.file);
    }
    std::vector<std::wstring> codes;
    std::wstring error;
    // A missing file and a table without a complete entry both fail.
    EXPECT_FALSE(HgLoadEmotionCodes(folder.Path() + L"missing.ini", codes, error));
    EXPECT_FALSE(error.empty());
    WriteUtf16File(folder.Path() + L"empty.ini", L"0\r\n");
    EXPECT_FALSE(HgLoadEmotionCodes(folder.Path() + L"empty.ini", codes, error));
}

TEST(HistgenTexts, MessagesCarryCodesMarkersAndBothLanguages)
{
    const std::vector<std::wstring> codes{L"/-ur", L"/:)", L"/wave"};
    // The "/-ur" marker code is kept out of the emotion codes, and the 9 bounds the picture
    // numbers the markers carry.
    const CHgTextMaker maker(codes, 9);
    EXPECT_EQ((std::vector<std::wstring>{L"/:)", L"/wave"}), maker.EmotionCodes());
    CHgRandom r(3);
    int emotions = 0, markers = 0, chinese = 0, english = 0, multiline = 0;
    std::wstring text;
    for (int i = 0; i < 4000; ++i) {
        maker.Message(r, text, true);
        ASSERT_FALSE(text.empty());
        // No message contains a zero unit, so the stored terminator is the only one.
        ASSERT_EQ(std::wstring::npos, text.find(L'\0'));
        if (text.find(L"/:)") != std::wstring::npos || text.find(L"/wave") != std::wstring::npos)
            ++emotions;
        size_t at = text.find(L"/-ur");
        if (at != std::wstring::npos) {
            ++markers;
            // "/-ur" then "-/[", a picture number 1..9 and "-/]"
            ASSERT_EQ(L"-/[", text.substr(at + 4, 3)) << Utf8(text);
            const size_t close = text.find(L"-/]", at + 7);
            ASSERT_NE(std::wstring::npos, close);
            const int number = std::stoi(text.substr(at + 7, close - at - 7));
            EXPECT_GE(number, 1);
            EXPECT_LE(number, 9);
        }
        bool hasChinese = false, hasLatin = false;
        for (wchar_t c : text) {
            hasChinese |= c >= 0x4E00 && c <= 0x9FFF;
            hasLatin |= (c >= L'a' && c <= L'z');
        }
        chinese += hasChinese;
        english += hasLatin;
        multiline += text.find(L'\n') != std::wstring::npos;
    }
    EXPECT_GT(emotions, 100);
    EXPECT_GT(markers, 10);
    EXPECT_GT(chinese, 1000);
    EXPECT_GT(english, 1000);
    // Over 4000 draws, text must also span several lines in more than 50 messages.
    EXPECT_GT(multiline, 50);

    // Without pictures no marker is ever written.
    const CHgTextMaker plain(codes, 0);
    for (int i = 0; i < 2000; ++i) {
        plain.Message(r, text, true);
        ASSERT_EQ(std::wstring::npos, text.find(L"/-ur"));
    }
}

// Digests come out as lowercase hex, including for empty input.
TEST(HistgenFiles, Md5AndBitmapAndUtf8)
{
    struct Case {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"secret", "5eb65d433a752f20d1da4eb86c784c8a"},
    };
    for (const Case& c : cases) {
        std::string hex;
        std::wstring error;
        ASSERT_TRUE(HgMd5Hex(c.input, hex, error)) << Utf8(error);
        EXPECT_EQ(c.hex, hex);
    }

    // 17 pixels of 3 bytes make 51-byte rows, padded to a multiple of four, and the header takes
    // 54 bytes.
    const std::string bmp = HgMakeBitmap(3, 17, 5);
    ASSERT_EQ(54u + 52u * 5u, bmp.size());  // rows of 51 bytes padded to 52
    EXPECT_EQ('B', bmp[0]);
    EXPECT_EQ('M', bmp[1]);
    // The low byte of the total file size sits at offset 2, and the bit count 24 sits at offset
    // 28.
    EXPECT_EQ(static_cast<char>(bmp.size() & 0xFF), bmp[2]);
    EXPECT_EQ(24, bmp[28]);

    // Characters below the surrogate range take one, two and three bytes here.
    EXPECT_EQ("A\xC3\xA9\xE4\xB8\xAD", HgUtf8(L"A\u00E9\u4E2D"));
    // A surrogate pair is encoded unit by unit as two three-byte sequences, not combined into one
    // four-byte sequence.
    EXPECT_EQ("\xED\xA0\xBD\xED\xB8\x80", HgUtf8(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}));
}

TEST(HistgenFiles, FolderCreation)
{
    CTempFolder folder;
    std::wstring error;
    // The doubled backslash makes an empty path part, which is skipped, so folders a, b and c are
    // created.
    const std::wstring nested = folder.Path() + L"a\\b\\\\c\\";
    ASSERT_TRUE(HgCreateFolders(nested, error)) << Utf8(error);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((folder.Path() + L"a\\b\\c").c_str()));
    EXPECT_TRUE(HgCreateFolders(nested, error));  // existing folders are fine
    // A file where a folder should be is an error with its name.
    ASSERT_TRUE(HgWriteFile(folder.Path() + L"file", "x", error));
    EXPECT_FALSE(HgCreateFolders(folder.Path() + L"file\\sub\\", error));
    // The error names the file that blocks the path.
    EXPECT_NE(std::wstring::npos, error.find(L"file"));
}
