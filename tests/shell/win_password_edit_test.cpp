// The login's password edit: what it shows, what it keeps, and what it refuses.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "PasswordEdit.h"
#include "win_support.h"

namespace {

// Each test gets a new parent window and an EDIT child that CPasswordEdit subclasses, so the
// messages the test sends go through the password edit's own handlers.
class PasswordEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hParent = ::CreateWindowExW(0, L"STATIC", L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_hParent);
        HWND hEdit =
            ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200,
                              20, m_hParent, reinterpret_cast<HMENU>(2003), nullptr, nullptr);
        // If subclassing fails, this ASSERT in SetUp stops the test before its body can run
        // against a plain edit.
        ASSERT_TRUE(m_edit.SubclassWindow(hEdit));
    }
    void TearDown() override
    {
        // Destroying the parent also destroys the child edit.
        if (m_hParent != nullptr)
            ::DestroyWindow(m_hParent);
    }

    void Char(wchar_t ch) { m_edit.SendMessage(WM_CHAR, ch, 1); }
    // The display is checked after every character, so a keystroke that shows its real character
    // fails at that character and not only at the end.
    void Type(const wchar_t* psz)
    {
        for (; *psz != L'\0'; ++psz) {
            Char(*psz);
            EXPECT_TRUE(ShownIsMask()) << "shown: " << Shown();
        }
    }
    void Select(int s, int e) { m_edit.SendMessage(EM_SETSEL, s, e); }
    // Reads the password that the control keeps, through CopyPassword, not the window text.
    std::wstring Real() const
    {
        CStringW s;
        m_edit.CopyPassword(s);
        return std::wstring(s.GetString(), s.GetLength());
    }
    std::wstring Shown() const
    {
        CStringW s = m_edit.GetWindowText();
        return std::wstring(s.GetString(), s.GetLength());
    }
    bool ShownIsMask() const
    {
        const std::wstring s = Shown();
        // For example, a real value of "abc" must be shown as exactly "***". Both another
        // character and another length fail.
        return s == std::wstring(Real().size(), L'*');
    }

    HWND m_hParent = nullptr;
    CPasswordEdit m_edit;
};

TEST_F(PasswordEditTest, ShowsOnlyStarsAndKeepsWhatWasTyped)
{
    // Six characters, one of them non-ASCII, give six stars.
    Type(L"s3cr\x00e9t");
    EXPECT_EQ(L"s3cr\x00e9t", Real());
    EXPECT_EQ(L"******", Shown());
    // The edit has the password style too, so not even its own drawing shows a character.
    EXPECT_EQ(L'*', static_cast<wchar_t>(m_edit.SendMessage(EM_GETPASSWORDCHAR)));
}

TEST_F(PasswordEditTest, BackspaceBetweenTwoLetters)
{
    Type(L"ab");
    // The caret sits between 'a' and 'b', so backspace removes the 'a' before it.
    Select(1, 1);
    Char(L'\b');
    EXPECT_EQ(L"b", Real());
    EXPECT_EQ(L"*", Shown());
}

TEST_F(PasswordEditTest, KeyMessagesInAnyOrderChangeNothing)
{
    Type(L"abc");
    // Selection keys, a key-up without its key-down and a key-down without its character.
    m_edit.SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    // lParam 0xC0000001 has the previous-state and transition bits set with a repeat count of 1,
    // the usual flags of a key-up.
    m_edit.SendMessage(WM_KEYUP, VK_LEFT, 0xC0000001);
    m_edit.SendMessage(WM_KEYUP, 'X', 0xC0000001);
    m_edit.SendMessage(WM_KEYDOWN, 'Q', 1);
    m_edit.SendMessage(WM_KEYDOWN, VK_HOME, 1);
    m_edit.SendMessage(WM_KEYDOWN, VK_END, 1);
    // Selecting "ab" and then losing focus must keep both the password and the selection.
    Select(0, 2);
    m_edit.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(L"abc", Real());
    // A character typed over the selection replaces it.
    Char(L'Z');
    EXPECT_EQ(L"Zc", Real());
    EXPECT_EQ(L"**", Shown());
}

TEST_F(PasswordEditTest, StarOverOneSelectedCharacterIsAChange)
{
    Type(L"abc");
    Select(1, 2);
    // A star typed over the selected 'b' is stored as a real character and is not treated as the
    // mask.
    Char(L'*');
    EXPECT_EQ(L"a*c", Real());
}

TEST_F(PasswordEditTest, DeleteRemovesTheCharacterAfterTheCaret)
{
    Type(L"abc");
    Select(0, 0);
    // At caret 0, Delete removes the 'a' after the caret. The later selection of 0 to 2 then
    // covers all of "bc".
    m_edit.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(L"bc", Real());
    EXPECT_EQ(L"**", Shown());
    Select(0, 2);
    m_edit.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(L"", Real());
}

TEST_F(PasswordEditTest, ClipboardClosedBothWays)
{
    Type(L"hidden");
    ASSERT_TRUE(::OpenClipboard(m_hParent));
    ::EmptyClipboard();
    const wchar_t kBefore[] = L"before";
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(kBefore));
    memcpy(::GlobalLock(hMem), kBefore, sizeof(kBefore));
    ::GlobalUnlock(hMem);
    ::SetClipboardData(CF_UNICODETEXT, hMem);
    ::CloseClipboard();

    // An end of -1 selects the whole text.
    Select(0, -1);
    m_edit.SendMessage(WM_COPY);
    m_edit.SendMessage(WM_CUT);
    Select(6, 6);
    m_edit.SendMessage(WM_PASTE);
    Char(0x03);  // Ctrl+C
    Char(0x18);  // Ctrl+X
    Char(0x16);  // Ctrl+V
    m_edit.SendMessage(WM_UNDO);
    EXPECT_EQ(L"hidden", Real());
    EXPECT_TRUE(ShownIsMask());

    ASSERT_TRUE(::OpenClipboard(m_hParent));
    HANDLE hData = ::GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(nullptr, hData);
    // The clipboard still holding "before" shows that neither the copy nor the cut wrote to it.
    EXPECT_STREQ(L"before", static_cast<const wchar_t*>(::GlobalLock(hData)));
    ::GlobalUnlock(hData);
    ::CloseClipboard();
}

TEST_F(PasswordEditTest, ControlCharactersAreNotPartOfThePassword)
{
    Type(L"ab");
    // Tab, carriage return and DEL are ignored.
    Char(L'\t');
    Char(L'\r');
    Char(0x7F);
    EXPECT_EQ(L"ab", Real());
}

TEST_F(PasswordEditTest, AtMostSixtyThreeCharacters)
{
    shelltest::RecordingSeam seam;
    WinKit::CUiSeamOverride over(&seam);
    // Of the 70 characters, 63 are kept, and each of the 7 refused ones causes one recorded beep.
    for (int i = 0; i < 70; ++i) Char(L'x');
    EXPECT_EQ(63u, Real().size());
    EXPECT_EQ(63u, Shown().size());
    EXPECT_EQ(7, seam.m_nBeeps);
}

TEST_F(PasswordEditTest, ProgramSetTextIsThePasswordAndClearWipes)
{
    // Text set by the program becomes the password itself, and the display shows it masked.
    m_edit.SetWindowText(L"given");
    EXPECT_EQ(L"given", Real());
    EXPECT_EQ(L"*****", Shown());
    m_edit.ClearPassword();
    EXPECT_EQ(L"", Real());
    EXPECT_EQ(L"", Shown());
}

TEST_F(PasswordEditTest, NoContextMenu)
{
    Type(L"ab");
    // Both messages return 0 and open no menu.
    EXPECT_EQ(0, m_edit.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5)));
    EXPECT_EQ(0, m_edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_edit.m_hWnd),
                                    MAKELPARAM(5, 5)));
    // No popup menu came up.
    EXPECT_TRUE(
        shelltest::FindTopWindows(::GetCurrentProcessId(), L"#32768", nullptr, true).empty());
    EXPECT_EQ(L"ab", Real());
}

}  // namespace
