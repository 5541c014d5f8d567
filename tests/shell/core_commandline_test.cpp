// The viewer's command line: every start form, the keyword comparison and number conversion.
#include <gtest/gtest.h>

#include "ViewerCommandLine.h"

namespace {

const wchar_t kKeyword[] = L"plinth";

struct LineCase {
    const wchar_t* pszLine;
    ViewerStartForm form;
    DWORD dwOwner1, dwOwner2;
    DWORD dwPeer1, dwPeer2;  // person form; the plain form repeats the owner
    DWORD dwKind;            // command form
    const wchar_t* pszText;  // command form
};

const LineCase kLines[] = {
    // The forms of the client.
    {L"12345-0-plinth", ViewerStartForm::Plain, 12345, 0, 12345, 0, 0, L""},
    {L"(2-305)12345-0-plinth", ViewerStartForm::Command, 12345, 0, 0, 0, 2, L"305"},
    {L"(1-123453)12345-0-plinth", ViewerStartForm::Command, 12345, 0, 0, 0, 1, L"123453"},
    {L"[23456-0]12345-0-plinth", ViewerStartForm::Person, 12345, 0, 23456, 0, 0, L""},
    {L"12-34-plinth", ViewerStartForm::Plain, 12, 34, 12, 34, 0, L""},
    // P keeps everything before the last "-"; B stops at its first non-digit.
    {L"1-2-3-plinth", ViewerStartForm::Plain, 1, 2, 1, 2, 0, L""},
    // K without digits: kind 0, only the owner opens.
    {L"(x-5)12345-0-plinth", ViewerStartForm::Command, 12345, 0, 0, 0, 0, L"5"},
    // Several "(" before K are all dropped.
    {L"((2-7)12345-0-plinth", ViewerStartForm::Command, 12345, 0, 0, 0, 2, L"7"},
    // Without "-" in the bracket the whole text is U and V is empty.
    {L"[23456]12345-0-plinth", ViewerStartForm::Person, 12345, 0, 0, 0, 0, L""},
    // Without "-" in the parenthesis T is all of it and K is empty.
    {L"(305)12345-0-plinth", ViewerStartForm::Command, 12345, 0, 0, 0, 0, L"(305"},
    // ")" anywhere wins, even after a "]".
    {L"[23456-0](2-9)12345-0-plinth", ViewerStartForm::Command, 12345, 0, 0, 0, 0, L"0](2-9"},
    {L"[1-2]12345-0)-plinth", ViewerStartForm::Command, 0, 0, 0, 0, 0, L"2]12345-0"},
    // No "-" in P: both owner parts 0.
    {L"12345-plinth", ViewerStartForm::Plain, 0, 0, 0, 0, 0, L""},
    {L"-plinth", ViewerStartForm::Plain, 0, 0, 0, 0, 0, L""},
    // Blanks and a sign in front of a number are read as the runtime reads them.
    {L" 12345- 7-plinth", ViewerStartForm::Plain, 12345, 7, 12345, 7, 0, L""},
    {L"[ -1-0]12345-0-plinth", ViewerStartForm::Person, 12345, 0, 0, 1, 0, L""},
    // Parts above 2^31 are kept; a number beyond 32 bits makes the ID invalid instead of wrapping
    // into another owner's (4294977382 would wrap to 10086).
    {L"3000000000-4294967295-plinth", ViewerStartForm::Plain, 3000000000u, 4294967295u, 3000000000u,
     4294967295u, 0, L""},
    {L"4294967296-4294967297-plinth", ViewerStartForm::Plain, 0, 0, 0, 0, 0, L""},
    {L"4294977382-0-plinth", ViewerStartForm::Plain, 0, 0, 0, 0, 0, L""},
    {L"10086-4294967296-plinth", ViewerStartForm::Plain, 0, 0, 0, 0, 0, L""},
    {L"99999999999999999999-0-plinth", ViewerStartForm::Plain, 0, 0, 0, 0, 0, L""},
    {L"[4294977382-0]12345-0-plinth", ViewerStartForm::Person, 12345, 0, 0, 0, 0, L""},
    // Not a client start: the login window.
    {L"12345-0", ViewerStartForm::User, 0, 0, 0, 0, 0, L""},
    {L"", ViewerStartForm::User, 0, 0, 0, 0, 0, L""},
    {L"plinth", ViewerStartForm::User, 0, 0, 0, 0, 0, L""},
    {L"12345-0-Plinth", ViewerStartForm::User, 0, 0, 0, 0, 0, L""},
    {L"12345-0-PLINTH", ViewerStartForm::User, 0, 0, 0, 0, 0, L""},
    {L"12345-0-plinth ", ViewerStartForm::User, 0, 0, 0, 0, 0, L""},
    {L"12345-0-plinthx", ViewerStartForm::User, 0, 0, 0, 0, 0, L""},
    {L"12345-0- plinth", ViewerStartForm::User, 0, 0, 0, 0, 0, L""},
    {L"\"12345-0-plinth\"", ViewerStartForm::User, 0, 0, 0, 0, 0, L""},
    {L"12345-0-plinth-", ViewerStartForm::User, 0, 0, 0, 0, 0, L""},
};

class CommandLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTable, DecidesFormAndIds)
{
    const LineCase& c = GetParam();
    const ViewerStart start = ParseViewerCommandLine(c.pszLine, kKeyword);
    ASSERT_EQ(static_cast<int>(c.form), static_cast<int>(start.form)) << "line: " << c.pszLine;
    EXPECT_EQ(c.form != ViewerStartForm::User, start.IsClientStart());
    if (c.form == ViewerStartForm::User)
        return;
    EXPECT_EQ(c.dwOwner1, start.owner.GetPart1());
    EXPECT_EQ(c.dwOwner2, start.owner.GetPart2());
    if (c.form == ViewerStartForm::Plain || c.form == ViewerStartForm::Person) {
        EXPECT_EQ(c.dwPeer1, start.peer.GetPart1());
        EXPECT_EQ(c.dwPeer2, start.peer.GetPart2());
    }
    if (c.form == ViewerStartForm::Command) {
        EXPECT_EQ(c.dwKind, start.dwKind);
        EXPECT_STREQ(c.pszText, start.strText.GetString());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTable, ::testing::ValuesIn(kLines));

TEST(CommandLine, OwnerWithoutSecondPartIsNotAValidId)
{
    const ViewerStart start = ParseViewerCommandLine(L"12345-plinth", kKeyword);
    ASSERT_TRUE(start.IsClientStart());
    EXPECT_FALSE(start.owner.IsValid());
    EXPECT_STREQ(L"Invalid ID", start.owner.FormatW().GetString());
}

TEST(CommandLine, PlainFormPeerIsTheOwner)
{
    const ViewerStart start = ParseViewerCommandLine(L"12345-0-plinth", kKeyword);
    EXPECT_TRUE(start.peer == start.owner);
    EXPECT_STREQ(L"12345", start.owner.FormatW().GetString());
}

TEST(CommandLine, TheConfiguredKeywordDecides)
{
    EXPECT_TRUE(ParseViewerCommandLine(L"12345-0-abcdef", L"abcdef").IsClientStart());
    EXPECT_FALSE(ParseViewerCommandLine(L"12345-0-plinth", L"abcdef").IsClientStart());
    // An empty keyword never makes a client start, not even of a line ending in "-".
    EXPECT_FALSE(ParseViewerCommandLine(L"12345-0-", L"").IsClientStart());
    EXPECT_FALSE(ParseViewerCommandLine(L"12345-0-", nullptr).IsClientStart());
    EXPECT_FALSE(ParseViewerCommandLine(nullptr, kKeyword).IsClientStart());
}

struct NumberCase {
    const wchar_t* pszText;
    DWORD dwValue;
};

TEST(CommandLine, NumbersConvertWithWrapAround)
{
    const NumberCase cases[] = {
        {L"0", 0},
        {L"12345", 12345},
        {L"  \t\r\n\v\f42", 42},
        {L"+7", 7},
        {L"-1", 0xFFFFFFFFu},
        {L"-2147483648", 0x80000000u},
        {L"2147483648", 2147483648u},
        {L"4294967295", 4294967295u},
        {L"4294967296", 0},
        {L"18446744073709551617", 0},
        {L"12ab", 12},
        {L"ab12", 0},
        {L"", 0},
        {L"-", 0},
        {L"+-3", 0},
        {L" - 3", 0},
        {L"\x3000"
         L"5",
         0},             // an ideographic space is no blank of the runtime
        {L"\xFF11", 0},  // a full-width digit is no digit
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(c.dwValue, ViewerTextToUInt32(c.pszText)) << "text: " << c.pszText;
    }
    EXPECT_EQ(12u, ViewerTextToUInt32(L"12345", 2));
    EXPECT_EQ(0u, ViewerTextToUInt32(L"12345", 0));
    EXPECT_EQ(0u, ViewerTextToUInt32(nullptr));

    // Only a value beyond 32 bits is an overflow; a flag that is set stays set.
    const struct {
        const wchar_t* pszText;
        bool bOverflow;
    } overflows[] = {{L"4294967295", false},
                     {L"-4294967295", false},
                     {L"4294967296", true},
                     {L"-4294967296", true},
                     {L"000000000004294967295", false}};
    for (const auto& c : overflows) {
        bool bOverflow = false;
        ViewerTextToUInt32(c.pszText, -1, &bOverflow);
        EXPECT_EQ(c.bOverflow, bOverflow) << "text: " << c.pszText;
    }
}

}  // namespace
