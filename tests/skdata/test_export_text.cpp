// The history text files: byte-exact output of the person, meeting, group and SMS writers for a
// small fixture (titles and labels from the test program's resource strings), line ends of every
// kind turned into one CR LF, Chinese text under code page 936, the writers' false answers, and
// the proposed file names with the characters a file name cannot hold replaced.
#include <windows.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TextExport.h"
#include "backup_test_support.h"

using namespace bkt;

namespace {

// Builds one rule line of the file heads: n copies of ch and then CR LF, so Line('/', 53) is 55
// bytes.
std::string Line(char ch, int n)
{
    return std::string(static_cast<size_t>(n), ch) + "\r\n";
}

class ExportTest : public BackupTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, before anything is written into the live history.
        BackupTest::SetUp();
        auto live = MakeLive();
        live->Peer(kPeerA, L"Tom", true);
        live->P2P(kPeerA, kOwner, "2008-03-05 10:00:00", L"hello");
        // One message mixes a CR LF pair, a lone CR and a lone LF, so the file shows how each kind
        // of line end is written.
        live->P2P(kPeerA, kPeerA, "2008-03-05 10:00:05", L"a\r\nb\rc\nd");
        // This message falls on the next day, so the 2008-03-05 day file must leave it out.
        live->P2P(kPeerA, kPeerA, "2008-03-06 09:00:00", L"another day");
        live->Group(77, L"Team", L"234567,345678");
        live->GroupMsg(77, kPeerA, "0", "2008-03-05 11:00:00", L"x\r\ny");
        live->GroupMsg(77, kPeerB, "0", "2008-03-05 11:00:01", L"lone\rcr");
        live->Meeting(kPeerA, 5, "2008-03-05 12:00:00", "123456,234567");
        live->MeetMsg(kPeerA, 5, kPeerA, "0", "2008-03-05 12:00:01", L"m1\r\nm2");
        live->MeetMsg(kPeerA, 5, kOwner, kPeerA, "2008-03-05 12:00:02", L"plain");
        // A second meeting with no members and no messages, used for the head-only meeting file.
        live->Meeting(kPeerB, 6, "2008-03-07 08:00:00", "");
        // Two SMS on the same day, one marked true and one false, give one "To" entry and one
        // "From" entry.
        live->Sms("13800000000", "13900000000", true, "2008-03-05 13:00:00", L"sms\r\ntext");
        live->Sms("13900000000", "13800000000", false, "2008-03-05 14:00:00", L"reply");
    }

    // Runs a writer on a file opened the way the views open it and answers the file's bytes.
    std::string Export(const std::function<bool(FILE*)>& writer, bool& bResult)
    {
        const std::wstring path = Path(L"export.txt");
        // Text mode makes the CRT write each '\n' as CR LF. That is why the expected bytes hold CR
        // LF, even though NormalizeLineEnds answers bare '\n'.
        FILE* pFile = _wfopen(path.c_str(), L"wt");
        // EXPECT rather than ASSERT, so the writer still runs and is handed nullptr when the open
        // fails.
        EXPECT_NE(nullptr, pFile);
        bResult = writer(pFile);
        if (pFile != nullptr) {
            std::fclose(pFile);
        }
        // Read only after fclose, so all buffered output has reached the file.
        return skdb_test::ReadFileBytes(path);
    }

    // The day number of 2008-03-05, the day of most fixture messages.
    const int m_nDay = DayNumber(2008, 3, 5);
};

TEST_F(ExportTest, PersonDayFileIsWrittenByteForByte)
{
    OpenData();
    bool bResult = false;
    const std::string text = Export(
        [&](FILE* f) { return Data().ExportP2PDayText(CUserID(234567, 0), f, m_nDay); }, bResult);
    EXPECT_TRUE(bResult);
    // Only the two 2008-03-05 messages appear. The owner, who has no alias, is shown by ID, and
    // the mixed line ends become one CR LF each, giving a, b, c, d on four lines.
    const std::string expected = Line('/', 53) + "History with 234567 (Tom)\r\n" + Line('/', 53) +
                                 "\r\n"
                                 "\r\n2008-03-05 10:00:00  (123456) \r\nhello\r\n\r\n"
                                 "\r\n2008-03-05 10:00:05  (Tom) \r\na\r\nb\r\nc\r\nd\r\n\r\n";
    EXPECT_EQ(expected, text);
}

// A long conversation leaves the writer in many pieces: every message once, in order, each with
// its own sender's name while three senders take turns.
TEST_F(ExportTest, LongPersonFileKeepsEveryMessageAndSender)
{
    // The clock is built from i alone, so every message stays on 2008-04-01. For example i = 125
    // gives 00:02:05, and the last, i = 2999, gives 00:49:59.
    const int nMessages = 3000;
    const char* const senders[3] = {kOwner, kPeerA, kPeerB};
    const char* const names[3] = {"123456", "Tom", "345678"};
    std::string expected = Line('/', 53) + "History with 234567 (Tom)\r\n" + Line('/', 53) + "\r\n";
    {
        // Into the history the fixture made (its peer table of 234567).
        CRawDb live(LivePath(), false);
        live.MustExec("begin;");
        for (int i = 0; i < nMessages; ++i) {
            // The senders follow a pattern that keeps changing which two were the last.
            const int nSender = (i * i + i / 7) % 3;
            // "2008-04-01 HH:MM:SS" is 19 characters, plus the terminating NUL.
            char time[20];
            std::snprintf(time, sizeof(time), "2008-04-01 %02d:%02d:%02d", i / 3600, i / 60 % 60,
                          i % 60);
            const std::string text = "message " + std::to_string(i) + " of the long day";
            // The text goes in as a bound parameter. The ASCII text is widened one char per
            // wchar_t.
            live.InsertWithContent(std::string("Insert into tbl234567 (SenderID, SendTime, "
                                               "MsgType, MsgContent) values('") +
                                       senders[nSender] + "', '" + time + "', 0, ?);",
                                   std::wstring(text.begin(), text.end()));
            expected += std::string("\r\n") + time + "  (" + names[nSender] + ") \r\n" + text +
                        "\r\n\r\n";
        }
        // All 3000 inserts go into one transaction.
        live.MustExec("commit;");
    }
    OpenData();
    bool bResult = false;
    const std::string text = Export(
        [&](FILE* f) {
            return Data().ExportP2PDayText(CUserID(234567, 0), f, DayNumber(2008, 4, 1));
        },
        bResult);
    EXPECT_TRUE(bResult);
    // The sizes are compared first, so a mismatch reports two lengths. The == keeps the long
    // strings out of the failure message.
    EXPECT_EQ(expected.size(), text.size());
    EXPECT_TRUE(expected == text) << "the long file differs from the messages";
}

TEST_F(ExportTest, MeetingFileNormalisesLineEnds)
{
    OpenData();
    // The meetings load in the order of their numbers: [0] is no. 5 and [1] is no. 6, as the heads
    // below show.
    ASSERT_EQ(2, Data().m_arrMeetings.GetSize());
    bool bResult = false;
    const std::string text = Export(
        [&](FILE* f) { return Data().ExportMeetingText(f, Data().m_arrMeetings[0]); }, bResult);
    EXPECT_TRUE(bResult);
    // Meeting lines end each message with a space before CR LF. The sender kOwner is shown by its
    // ID, 123456.
    const std::string expected =
        Line('=', 46) + "Meeting 234567-0 no. 5 started 2008-03-05 12:00:00\r\n" + Line('=', 46) +
        "\r\n"
        "\r\n2008-03-05 12:00:01  (Tom) \r\nm1\r\nm2 \r\n\r\n"
        "\r\n2008-03-05 12:00:02  (123456) \r\nplain \r\n\r\n";
    EXPECT_EQ(expected, text);

    // A meeting without messages: the head, and true.
    const std::string empty = Export(
        [&](FILE* f) { return Data().ExportMeetingText(f, Data().m_arrMeetings[1]); }, bResult);
    EXPECT_TRUE(bResult);
    EXPECT_EQ(Line('=', 46) + "Meeting 345678-0 no. 6 started 2008-03-07 08:00:00\r\n" +
                  Line('=', 46) + "\r\n",
              empty);
}

TEST_F(ExportTest, GroupFileNormalisesLineEnds)
{
    OpenData();
    BX_List<CConvMsgRecord> list;
    // The day's group messages come straight from the database member, and the writer gets that
    // list.
    Data().m_db.LoadGroupConvByDay(list, 77, m_nDay);
    bool bResult = false;
    const std::string text =
        Export([&](FILE* f) { return Data().ExportGroupText(77, f, list); }, bResult);
    EXPECT_TRUE(bResult);
    // Group headings put one space before the name and none after it, unlike the person file.
    // kPeerB has no alias and is shown as 345678.
    const std::string expected = Line('*', 56) + "Group Team [77]\r\n" + Line('*', 56) +
                                 "\r\n"
                                 "\r\n2008-03-05 11:00:00 (Tom)\r\nx\r\ny\r\n\r\n"
                                 "\r\n2008-03-05 11:00:01 (345678)\r\nlone\r\ncr\r\n\r\n";
    EXPECT_EQ(expected, text);
}

TEST_F(ExportTest, SmsDayFile)
{
    OpenData();
    BX_List<CSmsRecord> list;
    Data().m_db.LoadSmsByDay(BX_DateEx(m_nDay), list);
    ASSERT_EQ(2, list.GetCount());
    bool bResult = false;
    const std::string text =
        Export([&](FILE* f) { return Data().ExportSmsText(f, list); }, bResult);
    EXPECT_TRUE(bResult);
    // The record marked true reads "To" with its second number. The false record reads "From" with
    // its first number, so both show 13900000000.
    const std::string expected = Line('/', 53) + "SMS of 2008-03-05\r\n" + Line('/', 53) +
                                 "\r\n"
                                 "\r\n To 13900000000 2008-03-05 13:00:00 \r\n sms\r\ntext \r\n\r\n"
                                 "\r\n From 13900000000 2008-03-05 14:00:00 \r\n reply \r\n\r\n";
    EXPECT_EQ(expected, text);
}

TEST_F(ExportTest, WritersAnswerFalseAsTheySay)
{
    OpenData();
    // Starting at true lets each EXPECT_FALSE prove that the writer itself answered false.
    bool bResult = true;
    // A person the peer map lacks: nothing written.
    EXPECT_EQ("", Export([&](FILE* f) { return Data().ExportP2PDayText(CUserID(567890, 0), f, 0); },
                         bResult));
    EXPECT_FALSE(bResult);
    // An empty list: the head, and false.
    BX_List<CP2PMsgRecord> noP2P;
    // A known person with an empty list gets the head and still answers false.
    EXPECT_EQ(Line('/', 53) + "History with 234567 (Tom)\r\n" + Line('/', 53) + "\r\n",
              Export([&](FILE* f) { return Data().ExportP2PText(CUserID(234567, 0), f, noP2P); },
                     bResult));
    EXPECT_FALSE(bResult);
    BX_List<CConvMsgRecord> noConv;
    // An unknown group writes nothing. The known group 77 writes its head, then answers false for
    // the empty list.
    EXPECT_EQ("",
              Export([&](FILE* f) { return Data().ExportGroupText(1234, f, noConv); }, bResult));
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Line('*', 56) + "Group Team [77]\r\n" + Line('*', 56) + "\r\n",
              Export([&](FILE* f) { return Data().ExportGroupText(77, f, noConv); }, bResult));
    EXPECT_FALSE(bResult);
    BX_List<CSmsRecord> noSms;
    EXPECT_EQ("", Export([&](FILE* f) { return Data().ExportSmsText(f, noSms); }, bResult));
    EXPECT_FALSE(bResult);
    // Nothing fills the data manager's SMS list.
    EXPECT_EQ("", Export([&](FILE* f) { return Data().ExportAllSmsText(f); }, bResult));
    EXPECT_FALSE(bResult);

    // Every writer answers false for a null file.
    EXPECT_FALSE(Data().ExportP2PDayText(CUserID(234567, 0), nullptr, 0));
    EXPECT_FALSE(Data().ExportMeetingText(nullptr, Data().m_arrMeetings[0]));
    EXPECT_FALSE(Data().ExportGroupText(77, nullptr, noConv));
    EXPECT_FALSE(Data().ExportSmsText(nullptr, noSms));
    EXPECT_FALSE(Data().ExportAllSmsText(nullptr));
}

TEST_F(ExportTest, ChineseTextUnderCodePage936)
{
    // GetACP gives the process's ANSI code page, which the writers' narrow output uses.
    if (::GetACP() != 936) {
        GTEST_SKIP() << "needs the Chinese ANSI code page (LC_ALL=zh_CN.UTF-8)";
    }
    {
        // The alias and the person's table are written before OpenData, so the open reads them.
        CRawDb db(LivePath(), false);
        db.MustExec(
            "Insert into tblIDAlias(UserID, UserAlias, HaveP2p) values('345678', "
            "'\xE5\xBC\xA0\xE4\xB8\x89', '1');");  // 张三
        db.MustExec(std::string("Create Table tbl345678 (") + kPeerColumns + ");");
        // 你好, a line break, 世界, and a Thai letter that code page 936 lacks.
        db.InsertWithContent(
            "Insert into tbl345678 (SenderID, SendTime, MsgType, MsgContent) "
            "values('345678', '2008-03-05 10:00:00', 0, ?);",
            L"\u4f60\u597d\r\n\u4e16\u754c\u0e01");
    }
    OpenData();
    bool bResult = false;
    const std::string text = Export(
        [&](FILE* f) { return Data().ExportP2PDayText(CUserID(345678, 0), f, m_nDay); }, bResult);
    EXPECT_TRUE(bResult);
    // The alias and the message appear in code page 936 bytes. The Thai letter, which has no
    // mapping there, becomes '?'.
    const std::string expected = Line('/', 53) + "History with 345678 (\xD5\xC5\xC8\xFD)\r\n" +
                                 Line('/', 53) +
                                 "\r\n"
                                 "\r\n2008-03-05 10:00:00  (\xD5\xC5\xC8\xFD) \r\n"
                                 "\xC4\xE3\xBA\xC3\r\n\xCA\xC0\xBD\xE7?\r\n\r\n";
    EXPECT_EQ(expected, text);

    CStringW strName;
    // The proposed name stays a wide string, so the alias keeps its own characters.
    Data().MakeP2PExportName(strName, CUserID(345678, 0), m_nDay);
    EXPECT_STREQ(L"\u5f20\u4e09(2008-03-05).txt", strName);
}

TEST(TextExportTest, LineEndsBecomeOneLineEndEach)
{
    // A CR LF pair counts as one break, and a lone CR or lone LF counts as one each. So "\r\r\n"
    // is two breaks and "\n\r" is two, not one.
    const struct {
        const wchar_t* pszIn;
        const wchar_t* pszOut;
    } cases[] = {
        {L"a\r\nb\rc\nd", L"a\nb\nc\nd"},
        {L"\r", L"\n"},
        {L"\r\r\n", L"\n\n"},
        {L"\n\r", L"\n\n"},
        {L"\r\n\r\n", L"\n\n"},
        {L"end\r", L"end\n"},
        {L"plain", L"plain"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.pszOut, TextExport::NormalizeLineEnds(c.pszIn)) << c.pszOut;
    }
}

TEST(TextExportTest, MessageTimesReadAsTheDateTimeFormatsThem)
{
    // The digits are written by hand; every form must stay what the date-time itself gives.
    const struct {
        // f is the fraction part given to SetDateTime; one case sets it to 7.
        int y, mo, d, h, mi, s, f;
    } cases[] = {
        {2008, 3, 5, 9, 7, 1, 0},  {1999, 12, 31, 23, 59, 59, 0}, {2024, 1, 1, 0, 0, 0, 0},
        {1, 1, 1, 0, 0, 0, 0},     {9999, 12, 31, 23, 59, 59, 0}, {2010, 6, 15, 12, 30, 45, 7},
        {1970, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        BX_DateTimeEx dt;
        dt.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.f);
        // The expected text comes from FormatW of the same value, so each case checks agreement
        // with the date-time rather than fixed digits.
        const CStringW strExpected = dt.FormatW(0, "-");
        EXPECT_STREQ(strExpected, TextExport::TimeText(dt)) << c.y << "-" << c.mo << "-" << c.d;
        // The second form takes the date and the time part separately, with m_Time narrowed to
        // int.
        EXPECT_STREQ(strExpected, TextExport::TimeText(dt.Date(), static_cast<int>(dt.m_Time))) << c.y;
    }
    // A default-built date-time must format the same through TimeText.
    EXPECT_STREQ(BX_DateTimeEx().FormatW(0, "-"), TextExport::TimeText(BX_DateTimeEx()));
}

TEST(TextExportTest, FileNamePartsLoseWhatAFileNameCannotHold)
{
    const struct {
        const wchar_t* pszName;
        const wchar_t* pszOut;
    } cases[] = {
        {L"Tom", L"Tom"},
        {L"a\\b/c:d*e?f\"g<h>i|j", L"a_b_c_d_e_f_g_h_i_j"},
        {L"tab\there", L"tab_here"},
        {L"..", L".."},
        {L"", L"FALLBACK"},
        {L"   ", L"FALLBACK"},
        {L" x ", L" x "},
        {L"\u5f20\u4e09", L"\u5f20\u4e09"},
        {L"C:\\Windows\\evil", L"C__Windows_evil"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.pszOut, TextExport::SafeFileNamePart(c.pszName, L"FALLBACK")) << c.pszOut;
    }
}

TEST_F(ExportTest, ProposedFileNames)
{
    {
        // The scope closes the raw database before OpenData reads it.
        auto db = std::unique_ptr<CRawDb>(new CRawDb(LivePath(), false));
        // No column list is given, so the values fill UserID, UserAlias and HaveP2p in that order.
        db->MustExec("Insert into tblIDAlias values('345678', 'a/b:c', '0');");
        db->MustExec("Insert into tblIDAlias values('456789', '', '0');");
        db->MustExec("Insert Into tblGroups(GrpID, GrpName) Values(78, 'x/y');");
        db->MustExec("Insert Into tblGroups(GrpID, GrpName) Values(79, '');");
    }
    OpenData();
    // A person or group with an empty name, or one the history lacks, is named by its number. A
    // name with '/' or ':' has them replaced, for example 'a/b:c' gives a_b_c.
    const struct {
        int nKind;  // 0 person, 1 group
        DWORD dwKey;
        const wchar_t* pszOut;
    } cases[] = {
        {0, 234567, L"Tom(2008-03-05).txt"},    {0, 345678, L"a_b_c(2008-03-05).txt"},
        {0, 456789, L"456789(2008-03-05).txt"}, {0, 567890, L"567890(2008-03-05).txt"},
        {1, 77, L"Team(2008-03-05).txt"},       {1, 78, L"x_y(2008-03-05).txt"},
        {1, 79, L"79(2008-03-05).txt"},         {1, 1234, L"1234(2008-03-05).txt"},
    };
    for (const auto& c : cases) {
        CStringW strName;
        const bool bOk =
            c.nKind == 0 ? Data().MakeP2PExportName(strName, CUserID(c.dwKey, 0), m_nDay)
                         : Data().MakeGroupExportName(strName, static_cast<int>(c.dwKey), m_nDay);
        EXPECT_TRUE(bOk);
        EXPECT_STREQ(c.pszOut, strName);
    }
    CStringW strName;
    // The meeting name takes only the day.
    EXPECT_TRUE(Data().MakeMeetingExportName(strName, m_nDay));
    EXPECT_STREQ(L"Meeting Record 2008-03-05.txt", strName);
}

}  // namespace
