#include <gtest/gtest.h>

#include <string>

#include "UpdaterCommandLine.h"

namespace {

std::wstring W(const CStringW& s)
{
    return std::wstring(s.GetString());
}

struct LineCase {
    const wchar_t* pszLine;
    const wchar_t* pszCltPath;
    const wchar_t* pszXmlPath;
    const wchar_t* pszProduct;
    int nSkipWelcome;
    int nDeleteTmp;
};

// Whole command lines, program path first, as the process receives them.
const LineCase kLines[] = {
    // lower-case keys and forward slashes everywhere, also in a product name
    {L"Renewell.exe -cltpath c:/client -productname \"A/B\"", L"c:\\client\\", L"", L"A\\B", 0, 1},
    // a quoted folder ending in a backslash stays one token
    {L"R.exe -CLTPATH \"C:\\client\\\" -XMLPATH x.xml", L"C:\\client\\", L"x.xml", L"", 0, 1},
    // a key directly after a key becomes its value; what follows has no key any more
    {L"R.exe -SKIPWELCOMEPANE -CLTPATH C:\\x", L"", L"", L"", 1, 1},
    // only the exact "0" clears a flag
    {L"R.exe -SKIPWELCOMEPANE false -DELETETMPFILE 0", L"", L"", L"", 1, 0},
    {L"R.exe -SKIPWELCOMEPANE 00 -DELETETMPFILE \"0\"", L"", L"", L"", 1, 0},
    // a key as the last token has no value
    {L"R.exe -PRODUCTNAME P -CLTPATH", L"", L"", L"P", 0, 1},
    // unknown keys are skipped with their values; later pairs still count
    {L"R.exe -FOO bar -PRODUCTNAME P -BAZ -q -XMLPATH u.xml", L"", L"u.xml", L"P", 0, 1},
    // the last of two values wins
    {L"R.exe -PRODUCTNAME one -PRODUCTNAME two", L"", L"", L"two", 0, 1},
    // an empty folder value becomes a single backslash
    {L"R.exe -CLTPATH \"\"", L"\\", L"", L"", 0, 1},
    // an unbalanced quote runs to the end of the line
    {L"R.exe -PRODUCTNAME \"My Product -XMLPATH x", L"", L"", L"My Product -XMLPATH x", 0, 1},
    // values keep their case; a restart line begins with a blank
    {L" -DELETETMPFILE \"0\" -CLTPATH \"C:\\Prog\\\"", L"C:\\Prog\\", L"", L"", 0, 0},
    // the program path alone, and nothing at all
    {L"\"C:\\Program Files\\R.exe\"", L"", L"", L"", 0, 1},
    {L"", L"", L"", L"", 0, 1},
};

}  // namespace

TEST(UpdaterCommandLine, TableOfLines)
{
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(testing::Message() << "line: " << CStringA(c.pszLine).GetString());
        QZ_Settings s;
        ParseCommandLine(c.pszLine, s);
        EXPECT_EQ(std::wstring(c.pszCltPath), W(s.CLTPATH));
        EXPECT_EQ(std::wstring(c.pszXmlPath), W(s.XMLPATH));
        EXPECT_EQ(std::wstring(c.pszProduct), W(s.PRODUCTNAME));
        EXPECT_EQ(c.nSkipWelcome, s.SKIPWELCOMEPANE);
        EXPECT_EQ(c.nDeleteTmp, s.DELETETMPFILE);
        EXPECT_EQ(0, s.CLEARLOCALFILEINFO);
    }
}

TEST(UpdaterCommandLine, DefaultsBeforeParsing)
{
    QZ_Settings s;
    EXPECT_EQ(0, s.CLEARLOCALFILEINFO);
    EXPECT_EQ(1, s.DELETETMPFILE);
    EXPECT_EQ(0, s.SKIPWELCOMEPANE);
    EXPECT_TRUE(s.CLTPATH.IsEmpty());
}

TEST(UpdaterCommandLine, OnePassRewritesTheRest)
{
    CStringW strKey, strValue, strRest(L"prog -A 1 -B \"two words\" tail");
    ASSERT_TRUE(ParseNextSwitch(strKey, strValue, strRest));
    EXPECT_EQ(L"A", W(strKey));
    EXPECT_EQ(L"1", W(strValue));
    EXPECT_EQ(L"\"-B\" \"two words\" \"tail\" ", W(strRest));
    ASSERT_TRUE(ParseNextSwitch(strKey, strValue, strRest));
    EXPECT_EQ(L"B", W(strKey));
    EXPECT_EQ(L"two words", W(strValue));
    EXPECT_FALSE(ParseNextSwitch(strKey, strValue, strRest));
}

TEST(UpdaterCommandLine, LongLineKeepsEveryPair)
{
    CStringW strLine(L"R.exe");
    CStringW strLong;
    for (int i = 0; i < 5000; ++i)
        strLong += L'x';
    for (int i = 0; i < 40; ++i) {
        strLine += L" -UNKNOWN";
        strLine += L" \"";
        strLine += strLong;
        strLine += L'"';
    }
    strLine += L" -PRODUCTNAME \"";
    strLine += strLong;
    strLine += L'"';
    QZ_Settings s;
    ParseCommandLine(strLine, s);
    EXPECT_EQ(W(strLong), W(s.PRODUCTNAME));
}

TEST(UpdaterCommandLine, FirstToken)
{
    EXPECT_EQ(L"C:\\a b\\R.exe", W(FirstCommandLineToken(L"\"C:\\a b\\R.exe\" -X 1")));
    EXPECT_EQ(L"", W(FirstCommandLineToken(L" -DELETETMPFILE \"0\"")));
    EXPECT_EQ(L"", W(FirstCommandLineToken(L"")));
}
