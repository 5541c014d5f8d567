// What the panes and the rich view decide without a window: message runs, member lists, meeting
// keys and names, the links and files that may reach the shell, the picture save type, hit rule.
#include <gtest/gtest.h>

#include <string>

#include "ViewTexts.h"

namespace {

// The expected headers show that FormatW of CUserID(10001, 0) gives "10001", so this yields
// "alias10001".
CStringW AliasOf(const CUserID& id)
{
    return L"alias" + id.FormatW();
}

// Both IDs take second part 0. The date is fixed because the header shows only the time.
CConvMsgRecord Message(DWORD sender, DWORD receiver, int h, int m, int s, const wchar_t* text)
{
    CConvMsgRecord rec;
    rec.m_idSender = CUserID(sender, 0);
    rec.m_idReceiver = CUserID(receiver, 0);
    rec.m_dtSend.SetDateTime(2024, 3, 5, h, m, s, 0);
    rec.m_strMsgContent = text;
    return rec;
}

// Three kinds of header. When sender and receiver differ, the header names both: "alias10001 to
// alias10002 says (09:05:07)". Receiver 0 drops the " to" part. A receiver equal to the sender
// gives the system text and the self colour for both header and body.
TEST(MessageRuns, HeadersAndColoursByKind)
{
    CHeaderStrings texts{L" says ", L" to", L"[system]"};
    struct {
        CConvMsgRecord rec;
        const wchar_t* header;
        COLORREF crHeader;
        COLORREF crBody;
    } cases[] = {
        {Message(10001, 10002, 9, 5, 7, L"hi"), L"alias10001 to alias10002 says (09:05:07)\r\n",
         kHeaderColour, kBodyColour},
        {Message(10001, 0, 23, 59, 59, L"all"), L"alias10001 says (23:59:59)\r\n", kHeaderColour,
         kBodyColour},
        {Message(10001, 10001, 0, 0, 1, L"me"), L"[system](00:00:01)\r\n", kSelfColour,
         kSelfColour},
    };
    for (const auto& c : cases) {
        CMessageRuns runs;
        BuildMessageRuns(c.rec, texts, AliasOf, runs);
        EXPECT_EQ(runs.strHeader, c.header);
        EXPECT_EQ(runs.crHeader, c.crHeader);
        EXPECT_EQ(runs.crBody, c.crBody);
        EXPECT_EQ(runs.strBody, c.rec.m_strMsgContent + L" \r\n\r\n");
    }
}

// Pieces come from the end of the memo back to its start, so "10001,...,10004" yields 10004 first.
// Empty pieces are skipped, which makes ",,," yield nothing.
TEST(MemberText, TakenApartFromItsEnd)
{
    struct {
        const wchar_t* memo;
        std::vector<DWORD> ids;  // first parts, in the order found
    } cases[] = {
        {L"10001,10002,10003,10004", {10004, 10003, 10002, 10001}},
        {L"10001,10002,,", {10002, 10001}},
        {L"", {}},
        {L",,,", {}},
        // A one-character piece is taken too (it parses to no valid ID).
        {L"7,10002", {10002, 0}},
        {L"7", {0}},
    };
    for (const auto& c : cases) {
        CUserIDArray ids;
        ParseMemberText(c.memo, ids);
        // ASSERT rather than EXPECT, so the loop below never indexes past either array.
        ASSERT_EQ(ids.GetSize(), static_cast<int>(c.ids.size())) << c.memo;
        for (int i = 0; i < ids.GetSize(); ++i) {
            EXPECT_EQ(ids[i].GetPart1(), c.ids[static_cast<size_t>(i)]) << c.memo;
        }
    }
}

// The key is the initiator's number followed by the meeting number ("10001" + "42"). The export
// name is the start time as HH-MM-SS followed by the key in parentheses.
TEST(MeetingTexts, KeyAndExportName)
{
    CMeetRecord meeting;
    meeting.m_idInitiator = CUserID(10001, 0);
    meeting.m_nMeetID = 42;
    meeting.m_dtStart.SetDateTime(2024, 3, 5, 14, 5, 7, 0);
    EXPECT_EQ(MakeMeetingKey(meeting), L"1000142");
    EXPECT_EQ(MakeMeetingExportName(meeting), L"14-05-07(1000142).txt");
    EXPECT_EQ(FormatMemberRow(L"Ann", CUserID(10001, 0)), L"Ann(0)");
}

TEST(LinkFilter, OnlyWebMailAndNewsLinks)
{
    struct {
        std::wstring link;
        bool open;
        const wchar_t* opened;
    } cases[] = {
        {L"  http://example.org/a  ", true, L"http://example.org/a"},
        {L"HTTPS://example.org", true, L"HTTPS://example.org"},
        {L"ftp://host/file", true, L"ftp://host/file"},
        {L"mailto:a@b.c", true, L"mailto:a@b.c"},
        {L"news:comp.lang", true, L"news:comp.lang"},
        {L"www.example.org", true, L"www.example.org"},
        {L"file:///C:/Windows/system32/calc.exe", false, L""},
        {L"file:C:\\evil.exe", false, L""},
        {L"telnet://host", false, L""},
        {L"   ", false, L""},
        {L"http://" + std::wstring(1016, L'a'), true, nullptr},   // 1023 characters
        {L"http://" + std::wstring(1017, L'a'), false, L""},      // 1024 characters
    };
    for (const auto& c : cases) {
        CStringW strOut;
        EXPECT_EQ(FilterLinkForShell(CStringW(c.link.c_str()), strOut), c.open) << c.link.size();
        // A null expected text skips the comparison for the 1023-character case. Refused links are
        // not checked for strOut.
        if (c.open && c.opened != nullptr) {
            EXPECT_EQ(strOut, c.opened);
        }
    }
}

// Openability goes by the file name's extension in any case, so ".jpg" in a folder name does not
// count. The default extension is the text after the last dot of the whole path, as written, so
// "C:\p.jpg\run" still gives "jpg". Only "BMP" in capitals gets the BMP save type; "Bmp" and every
// other extension get JPG.
TEST(PictureFiles, OpenableKindsAndSaveType)
{
    struct {
        const wchar_t* path;
        bool openable;
        const wchar_t* type;
        const wchar_t* defExt;
    } cases[] = {
        {L"C:\\p\\a.jpg", true, L"JPG FILE(*.jpg)", L"jpg"},
        {L"C:\\p\\a.JPEG", true, L"JPG FILE(*.jpg)", L"JPEG"},
        {L"C:\\p\\a.BMP", true, L"BMP FILE(*.bmp)", L"BMP"},
        {L"C:\\p\\a.Bmp", true, L"JPG FILE(*.jpg)", L"Bmp"},
        {L"C:\\p\\a.gif", true, L"JPG FILE(*.jpg)", L"gif"},
        {L"C:\\p\\a.png", true, L"JPG FILE(*.jpg)", L"png"},
        {L"C:\\p\\a.exe", false, L"JPG FILE(*.jpg)", L"exe"},
        {L"C:\\p.jpg\\run", false, L"JPG FILE(*.jpg)", L"jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOpenablePicture(c.path), c.openable) << c.path;
        CStringW strType, strPattern, strDefExt;
        GetPictureSaveType(c.path, strType, strPattern, strDefExt);
        EXPECT_EQ(strType, c.type) << c.path;
        EXPECT_EQ(strDefExt, c.defExt) << c.path;
    }
}

TEST(PictureHit, GeometryRule)
{
    // 847 * 96 / 2540 = 32.01, truncated to 32 pixels.
    EXPECT_EQ(HimetricHeightToPixels(847), 32);  // 32 pixels at 96 dpi, truncated
    POINT p1{10, 20}, p2{42, 20};
    int nBottom = 20 + 32;
    // A hit needs x strictly between the object's left edge and the next position, and y below the
    // top and strictly above nBottom (52).
    EXPECT_TRUE(IsPictureHit(p1, p2, nBottom, 11, 21));
    EXPECT_FALSE(IsPictureHit(p1, p2, nBottom, 10, 21));  // on the left edge
    EXPECT_FALSE(IsPictureHit(p1, p2, nBottom, 42, 21));  // at the next character
    EXPECT_FALSE(IsPictureHit(p1, p2, nBottom, 11, 52));  // below
    // An object at the end of a line: the next position is not to its right, so any x right of
    // the object's left edge counts.
    EXPECT_TRUE(IsPictureHit(p1, POINT{10, 60}, nBottom, 500, 30));
    // With the next position at x 10 (the object's own x), x 500 hits. With it at x 2, the same
    // point misses.
    EXPECT_FALSE(IsPictureHit(p1, POINT{2, 60}, nBottom, 500, 30));
}

}  // namespace
