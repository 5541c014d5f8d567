// The start keyword setting and the password edit's key rule.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "PasswordText.h"
#include "StartKeyword.h"

namespace {

// A fresh folder under the temporary folder, removed with its files.
class TempFolder {
public:
    // The name combines the process ID with a counter shared by every instance. This keeps folders
    // from different tests, and from test processes running side by side, apart. The path ends in
    // a backslash, so the file name can be appended directly.
    TempFolder()
    {
        wchar_t szTemp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, szTemp);
        wchar_t szName[64];
        static LONG s_n = 0;
        WinKit::FormatBufferW(szName, 64, L"sk_shell_%lu_%ld", ::GetCurrentProcessId(),
                              ::InterlockedIncrement(&s_n));
        m_strPath = CStringW(szTemp) + szName + L"\\";
        ::CreateDirectoryW(m_strPath, nullptr);
    }
    // Write creates only the keyword file, so that is the only file deleted before the folder is
    // removed.
    ~TempFolder()
    {
        ::DeleteFileW(m_strPath + kStartKeywordFile);
        ::RemoveDirectoryW(m_strPath);
    }
    const CStringW& Path() const { return m_strPath; }
    // CREATE_ALWAYS replaces any earlier content. The text is written without its zero. A failed
    // ASSERT here returns only from Write, not from the calling test.
    void Write(const char* pszContent) const
    {
        HANDLE h = ::CreateFileW(m_strPath + kStartKeywordFile, GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD dw = 0;
        ::WriteFile(h, pszContent, static_cast<DWORD>(strlen(pszContent)), &dw, nullptr);
        ::CloseHandle(h);
    }

private:
    CStringW m_strPath;
};

// A valid keyword is exactly six letters from a to z. ResolveStartKeyword turns anything else,
// including the same word in upper case, into the default "plinth" and passes a valid word
// through.
TEST(StartKeyword, OnlySixLowercaseLettersAreAccepted)
{
    EXPECT_TRUE(IsValidStartKeyword(L"plinth"));
    EXPECT_TRUE(IsValidStartKeyword(L"abcdez"));
    EXPECT_FALSE(IsValidStartKeyword(L""));
    EXPECT_FALSE(IsValidStartKeyword(nullptr));
    EXPECT_FALSE(IsValidStartKeyword(L"plint"));
    EXPECT_FALSE(IsValidStartKeyword(L"plinths"));
    EXPECT_FALSE(IsValidStartKeyword(L"Plinth"));
    EXPECT_FALSE(IsValidStartKeyword(L"plin h"));
    EXPECT_FALSE(IsValidStartKeyword(L"plin-h"));
    EXPECT_FALSE(IsValidStartKeyword(L"plinth\x00e9"));
    EXPECT_STREQ(L"plinth", ResolveStartKeyword(L"PLINTH").GetString());
    EXPECT_STREQ(L"gravel", ResolveStartKeyword(L"gravel").GetString());
}

TEST(StartKeyword, DefaultWithoutFile)
{
    TempFolder folder;
    EXPECT_STREQ(L"plinth", ReadStartKeyword(folder.Path()).GetString());
}

TEST(StartKeyword, ReadFromTheFileBesideTheProgram)
{
    TempFolder folder;
    folder.Write("[client]\r\nstartkeyword=gravel\r\n");
    EXPECT_STREQ(L"gravel", ReadStartKeyword(folder.Path()).GetString());
    // Without the trailing backslash too.
    CStringW strNoSlash = folder.Path().Left(folder.Path().GetLength() - 1);
    EXPECT_STREQ(L"gravel", ReadStartKeyword(strNoSlash).GetString());
}

TEST(StartKeyword, InvalidOrMisplacedValuesGiveTheDefault)
{
    // A value is used only from the right key in the [client] section, and only if it passes the
    // six-lowercase-letter rule. Every other case gives the default.
    const char* const contents[] = {
        "[client]\r\nstartkeyword=\r\n",
        "[client]\r\nstartkeyword=GRAVEL\r\n",
        "[client]\r\nstartkeyword=gravelpit\r\n",
        "[client]\r\nstartkeyword=gravelgravelgravelgravel\r\n",
        "[client]\r\nkeyword=gravel\r\n",
        "[other]\r\nstartkeyword=gravel\r\n",
        "garbage without sections\r\n",
    };
    for (const char* psz : contents) {
        // A new folder for each content, so no file from an earlier case is read.
        TempFolder folder;
        folder.Write(psz);
        EXPECT_STREQ(L"plinth", ReadStartKeyword(folder.Path()).GetString()) << psz;
    }
}

// ---- password rule ----------------------------------------------------------------------------

std::wstring TextOf(const CPasswordText& t)
{
    // Built from the length, not from a search for the zero, so the comparison sees exactly the
    // counted units.
    return std::wstring(t.GetText(), t.GetLength());
}

// Types each character as a key press on an empty selection at the caret. The caret returned by
// each step feeds the next one, as in an edit control.
void Type(CPasswordText& t, int& nCaret, const wchar_t* psz)
{
    for (; *psz != L'\0'; ++psz) {
        CPasswordText::Result r = t.Apply(nCaret, nCaret, CPasswordText::KeyCharacter, *psz);
        nCaret = r.nCaret;
    }
}

TEST(PasswordText, TypingAppendsAtTheCaret)
{
    CPasswordText t;
    int nCaret = 0;
    Type(t, nCaret, L"secret");
    EXPECT_EQ(L"secret", TextOf(t));
    EXPECT_EQ(6, nCaret);
    nCaret = 0;
    Type(t, nCaret, L">");
    EXPECT_EQ(L">secret", TextOf(t));
    EXPECT_EQ(1, nCaret);
}

TEST(PasswordText, BackspaceBetweenTwoLettersLeavesTheSecond)
{
    CPasswordText t;
    int nCaret = 0;
    Type(t, nCaret, L"ab");
    // With the caret between "a" and "b", Backspace removes "a" and moves the caret to 0.
    CPasswordText::Result r = t.Apply(1, 1, CPasswordText::KeyBackspace);
    EXPECT_TRUE(r.bChanged);
    EXPECT_EQ(L"b", TextOf(t));
    EXPECT_EQ(0, r.nCaret);
}

// nSelStart may be larger than nSelEnd. The expected results show that a reversed selection is
// treated like the ordered one.
struct KeyCase {
    const wchar_t* pszBefore;
    int nSelStart, nSelEnd;
    CPasswordText::Key key;
    wchar_t ch;
    const wchar_t* pszAfter;
    bool bChanged;
    int nCaret;
};

const KeyCase kKeys[] = {
    // A typed character replaces the selection, whichever way it was made.
    {L"abcdef", 1, 3, CPasswordText::KeyCharacter, L'X', L"aXdef", true, 2},
    {L"abcdef", 3, 1, CPasswordText::KeyCharacter, L'X', L"aXdef", true, 2},
    {L"abcdef", 0, 6, CPasswordText::KeyCharacter, L'*', L"*", true, 1},
    // "*" over one selected character is a change like any other.
    {L"abc", 1, 2, CPasswordText::KeyCharacter, L'*', L"a*c", true, 2},
    {L"", 0, 0, CPasswordText::KeyCharacter, L'\x4e2d', L"\x4e2d", true, 1},
    // Control characters are no part of a password.
    {L"abc", 3, 3, CPasswordText::KeyCharacter, L'\t', L"abc", false, 3},
    {L"abc", 3, 3, CPasswordText::KeyCharacter, L'\r', L"abc", false, 3},
    {L"abc", 3, 3, CPasswordText::KeyCharacter, 0x16, L"abc", false, 3},
    {L"abc", 3, 3, CPasswordText::KeyCharacter, 0x7F, L"abc", false, 3},
    // Backspace: the selection, or the character before the caret.
    {L"abcdef", 2, 4, CPasswordText::KeyBackspace, 0, L"abef", true, 2},
    {L"abcdef", 6, 6, CPasswordText::KeyBackspace, 0, L"abcde", true, 5},
    {L"abcdef", 0, 0, CPasswordText::KeyBackspace, 0, L"abcdef", false, 0},
    {L"", 0, 0, CPasswordText::KeyBackspace, 0, L"", false, 0},
    // Delete: the selection, or the character after the caret.
    {L"abcdef", 2, 4, CPasswordText::KeyDelete, 0, L"abef", true, 2},
    {L"abcdef", 0, 0, CPasswordText::KeyDelete, 0, L"bcdef", true, 0},
    {L"abcdef", 6, 6, CPasswordText::KeyDelete, 0, L"abcdef", false, 6},
    // Selections outside the text are clamped to it.
    {L"abc", -5, 99, CPasswordText::KeyDelete, 0, L"", true, 0},
    {L"abc", 7, 7, CPasswordText::KeyCharacter, L'd', L"abcd", true, 4},
};

class PasswordKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PasswordKeyTable, AppliesTheKey)
{
    const KeyCase& c = GetParam();
    CPasswordText t;
    // Seeds the text by inserting it into the empty buffer at 0. Later cases depend on this giving
    // exactly pszBefore.
    t.Replace(0, 0, c.pszBefore, static_cast<int>(wcslen(c.pszBefore)));
    CPasswordText::Result r = t.Apply(c.nSelStart, c.nSelEnd, c.key, c.ch);
    EXPECT_EQ(std::wstring(c.pszAfter), TextOf(t));
    EXPECT_EQ(c.bChanged, r.bChanged);
    EXPECT_EQ(c.nCaret, r.nCaret);
}

INSTANTIATE_TEST_SUITE_P(Keys, PasswordKeyTable, ::testing::ValuesIn(kKeys));

TEST(PasswordText, AtMostSixtyThreeCharacters)
{
    CPasswordText t;
    int nCaret = 0;
    // Seventy key presses leave kMaxLength characters; the ones after the limit are dropped.
    for (int i = 0; i < 70; ++i) Type(t, nCaret, L"x");
    EXPECT_EQ(CPasswordText::kMaxLength, t.GetLength());
    // Replacing a selection with one character still fits.
    CPasswordText::Result r = t.Apply(0, 1, CPasswordText::KeyCharacter, L'y');
    EXPECT_TRUE(r.bChanged);
    EXPECT_EQ(L'y', t.GetText()[0]);
    // An insertion with no selection would go past the limit. It is reported as refused, and
    // nothing changes.
    r = t.Apply(5, 5, CPasswordText::KeyCharacter, L'z');
    EXPECT_TRUE(r.bRefused);
    EXPECT_FALSE(r.bChanged);
    EXPECT_EQ(CPasswordText::kMaxLength, t.GetLength());
}

TEST(PasswordText, ReplaceDropsControlCharactersAndRefusesOverflow)
{
    CPasswordText t;
    // The tab, CR and LF are removed, leaving "abc" with the caret after it.
    CPasswordText::Result r = t.Replace(0, 0, L"a\tb\r\nc", 6);
    EXPECT_TRUE(r.bChanged);
    EXPECT_EQ(L"abc", TextOf(t));
    EXPECT_EQ(3, r.nCaret);
    std::wstring strLong(CPasswordText::kMaxLength, L'q');
    // Adding kMaxLength characters to 3 would exceed the limit. The whole insertion is refused
    // rather than cut, so "abc" stays as it was.
    r = t.Replace(3, 3, strLong.c_str(), static_cast<int>(strLong.size()));
    EXPECT_TRUE(r.bRefused);
    EXPECT_EQ(L"abc", TextOf(t));
    // Replacing all 3 characters leaves exactly kMaxLength, which fits.
    r = t.Replace(0, 3, strLong.c_str(), static_cast<int>(strLong.size()));
    EXPECT_TRUE(r.bChanged);
    EXPECT_EQ(strLong, TextOf(t));
}

// The buffer holds kMaxLength + 1 units. p is taken before SecureClear and read again after it, so
// the test relies on GetText pointing at storage that stays in place.
TEST(PasswordText, SecureClearWipesTheWholeBuffer)
{
    CPasswordText t;
    t.Replace(0, 0, L"topsecret", 9);
    t.Apply(0, 3, CPasswordText::KeyDelete);  // what shrinks off the end is wiped as well
    const wchar_t* p = t.GetText();
    // After deleting "top", the 3 units freed at the end must be zero, as must every unit up to
    // the last one.
    for (int i = t.GetLength(); i <= CPasswordText::kMaxLength; ++i) EXPECT_EQ(L'\0', p[i]);
    t.SecureClear();
    EXPECT_EQ(0, t.GetLength());
    for (int i = 0; i <= CPasswordText::kMaxLength; ++i) EXPECT_EQ(L'\0', p[i]);
}

}  // namespace
