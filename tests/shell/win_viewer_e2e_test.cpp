// Scrollkeep.exe itself, started from a copy of the staged program folder: the client's start, a
// second start for the same owner, the login window's answers, and the start-up failures.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ViewerApp.h"
#include "win_support.h"

namespace {

using namespace shelltest;

// Every wait in these tests (windows, boxes, process exits) gives up after this many milliseconds,
// so a hung viewer fails the test instead of blocking it.
const DWORD kWait = 30000;
// Window class of the viewer's main frame, matched together with the title to find the window of
// one owner.
const wchar_t kFrameClass[] = L"scrollkeep_QZ_HistoryMainFrame";

// Each test gets its own fresh TempProgramFolder in m_folder, so histories, language.ini edits and
// databases never leak from one test into another.
class ViewerTest : public ::testing::Test {
protected:
    // Reads the string from the zh-CN library inside the copied folder, the same one the viewer
    // loads, so expected texts match whatever that library holds.
    CStringW Res(UINT nID) const
    {
        return LoadLibraryString(m_folder.Path() + L"lang\\zh-CN\\ScrollkeepRes.dll", nID);
    }
    // The expected main-window title: resource string 5 used as a format with the owner text
    // substituted, e.g. "12345".
    CStringW MarkerTitle(const wchar_t* pszOwner) const
    {
        CStringW s;
        s.Format(Res(5), pszOwner);
        return s;
    }
    // Screenshots go to the process's current directory, to be looked at by hand; nothing compares
    // them.
    static CStringW ShotPath(const wchar_t* pszName)
    {
        wchar_t sz[MAX_PATH];
        ::GetCurrentDirectoryW(MAX_PATH, sz);
        return CStringW(sz) + L"\\" + pszName;
    }
    // Types into the login window through its messages, in order.
    static void PostPassword(HWND hLogin, const wchar_t* pszPassword)
    {
        // 2003 is the login window's password edit. The text is replaced by posting a select-all,
        // a backspace and then one WM_CHAR per character. Posted messages to one window are
        // handled in the order posted, so the edit sees them like typing.
        HWND hEdit = ::GetDlgItem(hLogin, 2003);
        ::PostMessageW(hEdit, EM_SETSEL, 0, -1);
        ::PostMessageW(hEdit, WM_CHAR, L'\b', 1);
        for (const wchar_t* p = pszPassword; *p != L'\0'; ++p) {
            ::PostMessageW(hEdit, WM_CHAR, *p, 1);
        }
    }
    // The owner fields are set directly. IDOK is posted last, so it is handled only after every
    // password character queued before it.
    static void Login(HWND hLogin, const wchar_t* pszFirst, const wchar_t* pszSecond,
                      const wchar_t* pszPassword)
    {
        ::SetDlgItemTextW(hLogin, 2001, pszFirst);
        ::SetDlgItemTextW(hLogin, 2002, pszSecond);
        PostPassword(hLogin, pszPassword);
        ::PostMessageW(hLogin, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    // True once the window is destroyed; false when kWait passes first.
    static bool WaitGone(HWND hWnd)
    {
        return PumpUntil([hWnd]() { return !::IsWindow(hWnd); }, kWait);
    }

    TempProgramFolder m_folder;
};

TEST_F(ViewerTest, ClientStartShowsTheMainWindowAndASecondStartLeavesIt)
{
    // An empty result means the generator wrote the history for owner 12345 with password "pw".
    ASSERT_EQ(L"", GenerateHistory(m_folder.Path(), 12345, 0, L"pw"));
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.Start(m_folder.Path(), L"12345-0-plinth"));
    const CStringW strTitle = MarkerTitle(L"12345");
    HWND hFrame = WaitForTopWindow(viewer.GetProcessId(), kFrameClass, strTitle, kWait);
    ASSERT_NE(nullptr, hFrame) << "no main window titled " << strTitle.GetString();
    // Hidden windows count too (false), so no window of class CHideWindow may exist at all.
    EXPECT_TRUE(FindTopWindows(viewer.GetProcessId(), L"CHideWindow", nullptr, false).empty());
    // No box over a history that opened.
    EXPECT_TRUE(FindTopWindows(viewer.GetProcessId(), L"#32770", nullptr, true).empty());
    ::Sleep(500);
    SaveWindowShot(hFrame, ShotPath(L"shell_mainframe.bmp"));

    // The plain line and one with a bracketed prefix are both second starts for owner 12345. Each
    // must end with code 0 and leave the first frame in place.
    for (const wchar_t* pszLine : {L"12345-0-plinth", L"[23456-0]12345-0-plinth"}) {
        ViewerProcess second;
        ASSERT_TRUE(second.Start(m_folder.Path(), pszLine));
        EXPECT_EQ(0u, second.WaitForExit(kWait)) << pszLine;
        // Process id 0 searches every process, so a frame opened by the second start would also be
        // counted here.
        EXPECT_EQ(1u, FindTopWindows(0, kFrameClass, strTitle, true).size()) << pszLine;
        EXPECT_TRUE(::IsWindow(hFrame));
    }

    ::PostMessageW(hFrame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, viewer.WaitForExit(kWait));
}

TEST_F(ViewerTest, LoginWithWrongThenRightPassword)
{
    ASSERT_EQ(L"", GenerateHistory(m_folder.Path(), 12346, 0, L"pw"));
    ViewerProcess viewer;
    // No arguments, so the viewer shows its login dialog instead of a history.
    ASSERT_TRUE(viewer.Start(m_folder.Path(), nullptr));
    HWND hLogin = WaitForTopWindow(viewer.GetProcessId(), L"#32770", nullptr, kWait);
    ASSERT_NE(nullptr, hLogin);
    ASSERT_NE(nullptr, ::GetDlgItem(hLogin, 2003));
    EXPECT_TRUE(FindTopWindows(viewer.GetProcessId(), kFrameClass, nullptr, false).empty());
    ::SetDlgItemTextW(hLogin, 2001, L"12346");
    ::SetDlgItemTextW(hLogin, 2002, L"0");
    PostPassword(hLogin, L"pw");
    ::Sleep(500);
    SaveWindowShot(hLogin, ShotPath(L"shell_login.bmp"));
    // What the edit shows is the mask alone.
    wchar_t sz[64] = {};
    // The posted characters are handled asynchronously, so this waits until the edit holds two
    // characters before checking that only the mask shows.
    PumpUntil(
        [&]() {
            ::GetDlgItemTextW(hLogin, 2003, sz, 64);
            return wcslen(sz) == 2;
        },
        kWait);
    EXPECT_STREQ(L"**", sz);

    Login(hLogin, L"12346", L"0", L"nope");
    // The login window is itself a #32770 dialog, so it is excluded from the search for the box.
    HWND hBox = WaitForMessageBox(viewer.GetProcessId(), Res(129), hLogin, kWait);
    ASSERT_NE(nullptr, hBox);
    EXPECT_TRUE(FindTopWindows(viewer.GetProcessId(), L"CHideWindow", nullptr, false).empty());
    ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitGone(hBox));
    EXPECT_TRUE(::IsWindow(hLogin));

    // After the wrong password the same login window takes a second try; the right one opens the
    // frame and closes the login.
    Login(hLogin, L"12346", L"0", L"pw");
    HWND hFrame =
        WaitForTopWindow(viewer.GetProcessId(), kFrameClass, MarkerTitle(L"12346"), kWait);
    ASSERT_NE(nullptr, hFrame);
    EXPECT_TRUE(WaitGone(hLogin));
    ::PostMessageW(hFrame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, viewer.WaitForExit(kWait));
}

TEST_F(ViewerTest, LoginWithoutPasswordTableThenCancel)
{
    ASSERT_EQ(L"", GenerateHistory(m_folder.Path(), 12347, 0, L"pw"));
    // The history then has no password table, so the login with "pw" ends in the box of string 141
    // instead of opening.
    ASSERT_TRUE(DropPasswordTable(m_folder.DatabasePath(L"12347")));
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.Start(m_folder.Path(), L"12347-0-Plinth"));  // wrong case: a user start
    HWND hLogin = WaitForTopWindow(viewer.GetProcessId(), L"#32770", nullptr, kWait);
    ASSERT_NE(nullptr, hLogin);
    Login(hLogin, L"12347", L"0", L"pw");
    HWND hBox = WaitForMessageBox(viewer.GetProcessId(), Res(141), hLogin, kWait);
    ASSERT_NE(nullptr, hBox);
    ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitGone(hBox));
    ::PostMessageW(hLogin, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // Cancelling the login ends the viewer with code 2.
    EXPECT_EQ(2u, viewer.WaitForExit(kWait));
}

TEST_F(ViewerTest, LoginForAnOwnerWithoutHistory)
{
    ViewerProcess viewer;
    // The trailing blank keeps this from being a client start, so the login appears. An owner with
    // no history gets the same box (129) as a wrong password.
    ASSERT_TRUE(viewer.Start(m_folder.Path(), L"12348-0-plinth "));  // trailing blank
    HWND hLogin = WaitForTopWindow(viewer.GetProcessId(), L"#32770", nullptr, kWait);
    ASSERT_NE(nullptr, hLogin);
    Login(hLogin, L"12348", L"0", L"pw");
    HWND hBox = WaitForMessageBox(viewer.GetProcessId(), Res(129), hLogin, kWait);
    ASSERT_NE(nullptr, hBox);
    ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitGone(hBox));
    ::PostMessageW(hLogin, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(2u, viewer.WaitForExit(kWait));
    // No history file was made for a user start.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(m_folder.DatabasePath(L"12348")));
}

TEST_F(ViewerTest, ClientStartOverAnUnopenableStoreShowsTheWindowAndSaysSo)
{
    ::CreateDirectoryW(m_folder.Path() + L"vantordesk", nullptr);
    ::CreateDirectoryW(m_folder.HistoryFolder(), nullptr);
    // A folder at the database's own path makes the store unopenable. The two folders above may
    // already exist in the copy, so their results are ignored; only this one is asserted.
    ASSERT_TRUE(::CreateDirectoryW(m_folder.DatabasePath(L"12349"), nullptr));
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.Start(m_folder.Path(), L"12349-0-plinth"));
    HWND hFrame =
        WaitForTopWindow(viewer.GetProcessId(), kFrameClass, MarkerTitle(L"12349"), kWait);
    ASSERT_NE(nullptr, hFrame);
    // The failure box shows this fixed text, not a resource string, and belongs to the frame,
    // which stays open.
    HWND hBox = WaitForMessageBox(viewer.GetProcessId(), L"打开历史记录失败！", hFrame, kWait);
    ASSERT_NE(nullptr, hBox);
    ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitGone(hBox));
    EXPECT_TRUE(::IsWindow(hFrame));
    ::PostMessageW(hFrame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, viewer.WaitForExit(kWait));
}

struct LanguageCase {
    const char* pszName;
    // Written byte for byte as the whole language.ini.
    const char* pszIni;  // null: no language.ini at all
};

TEST_F(ViewerTest, MissingOrBadLanguageIniEndsWithMinusOne)
{
    const LanguageCase cases[] = {
        {"missing", nullptr},
        {"garbage", "this is not an ini file\r\n\x01\x02\x03"},
        {"no current language", "[language]\r\n[A]\r\nresdllpath=\\lang\\zh-CN\\\r\n"},
        {"fourth language current",
         "[language]\r\ntype=D\r\n[A]\r\nresdllpath=\\lang\\zh-CN\\\r\n[B]\r\nresdllpath=\\lang\\"
         "zh-CN\\\r\n[C]\r\nresdllpath=\\lang\\zh-CN\\\r\n[D]\r\nresdllpath=\\lang\\zh-CN\\\r\n"},
        {"library missing", "[language]\r\ntype=A\r\n[A]\r\nresdllpath=\\lang\\none\\\r\n"},
    };
    // The file from the previous case is deleted first; a failed delete when no file exists is
    // harmless.
    for (const LanguageCase& c : cases) {
        ::DeleteFileW(m_folder.Path() + L"language.ini");
        if (c.pszIni != nullptr)
            m_folder.WriteFile(L"language.ini", c.pszIni);
        ViewerProcess viewer;
        ASSERT_TRUE(viewer.Start(m_folder.Path(), L"12350-0-plinth")) << c.pszName;
        // The user is told why before the start ends.
        HWND hBox = WaitForMessageBox(viewer.GetProcessId(), kStartFailedText, nullptr, kWait);
        ASSERT_NE(nullptr, hBox) << c.pszName;
        ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
        // The exit code -1 reads back as a DWORD with all bits set.
        EXPECT_EQ(static_cast<DWORD>(-1), viewer.WaitForExit(kWait)) << c.pszName;
        EXPECT_TRUE(FindTopWindows(viewer.GetProcessId(), kFrameClass, nullptr, false).empty())
            << c.pszName;
    }
    // The same folder with a sound language.ini starts.
    m_folder.WriteFile(L"language.ini",
                       "[language]\r\ntype=A\r\n[A]\r\nresdllpath=\\lang\\zh-CN\\\r\n");
    // Only language.ini changed, so this start succeeding shows that each failure above came from
    // that file.
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.Start(m_folder.Path(), L"12350-0-plinth"));
    HWND hFrame =
        WaitForTopWindow(viewer.GetProcessId(), kFrameClass, MarkerTitle(L"12350"), kWait);
    ASSERT_NE(nullptr, hFrame);
    ::PostMessageW(hFrame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, viewer.WaitForExit(kWait));
}

}  // namespace
