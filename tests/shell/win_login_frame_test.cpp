// The login controller and the main window in this process: single-instance marker and mutex,
// history open answers, the login window's attempts, and the main window's layout and menus.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>

#include "HistoryMainFrame.h"
#include "LoginDlg.h"
#include "ViewerApp.h"
#include "ScrollkeepData.h"
#include "StoreHost.h"
#include "ViewerMessages.h"
#include "WinKit/Menu.h"
#include "win_support.h"

namespace {

using shelltest::RecordingSeam;

// Loads resource string nID, so each box check compares against the string table itself rather
// than a copied text.
CStringW Res(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

// Every test gets a fresh temporary program folder that StoreHost is pointed at, and every box and
// beep the viewer shows goes to m_seam for as long as m_pOver lives.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StoreHost::SetProgramFolder(m_folder.Path());
        m_pOver = std::make_unique<WinKit::CUiSeamOverride>(&m_seam);
    }
    // The seam override goes first, then the data singleton is released so the next test opens its
    // own history, and the folder is cleared. Pending messages are pumped so posted work finishes
    // here, and every leftover WM_QUIT is drained so it cannot end a later test's message loop.
    void TearDown() override
    {
        m_pOver.reset();
        CScrollkeepData::ReleaseInstance();
        StoreHost::SetProgramFolder(CStringW());
        shelltest::PumpPending();
        int nCode = 0;
        while (shelltest::TakeQuitMessage(nCode)) {
        }
    }
    // OpenHistory is always handed this executable path inside the same temporary folder StoreHost
    // was pointed at.
    CStringW ProgramPath() const { return m_folder.Path() + L"Scrollkeep.exe"; }

    shelltest::TempProgramFolder m_folder;
    RecordingSeam m_seam;
    std::unique_ptr<WinKit::CUiSeamOverride> m_pOver;
};

// ---- single instance --------------------------------------------------------------------------

TEST_F(ShellTest, MarkerWindowCarriesTheOwnersTitle)
{
    const CUserID owner(10001, 0);
    CViewerApp login;
    ASSERT_TRUE(login.CheckSingleInstance(owner, false));
    // The marker title is derived from the owner; for owner 10001 it holds the text 10001.
    const CStringW strTitle = CViewerApp::MakeMarkerTitle(owner);
    EXPECT_NE(-1, strTitle.Find(L"10001"));
    // Class CHideWindow plus that title must find exactly the window the app reports. It stays
    // hidden while the owner's mutex is held alongside it.
    HWND hMarker = ::FindWindowW(L"CHideWindow", strTitle);
    EXPECT_EQ(login.GetMarkerWindow(), hMarker);
    EXPECT_FALSE(::IsWindowVisible(hMarker));
    EXPECT_TRUE(login.HoldsOwnerMutex());
}

TEST_F(ShellTest, SecondControllerForTheSameOwnerIsTurnedAway)
{
    const CUserID owner(10002, 0);
    auto first = std::make_unique<CViewerApp>();
    ASSERT_TRUE(first->CheckSingleInstance(owner, false));
    CViewerApp second;
    EXPECT_FALSE(second.CheckSingleInstance(owner, false));
    // Starting at -5 proves TakeQuitMessage wrote the code rather than leaving the variable at a
    // value that would pass.
    int nCode = -5;
    EXPECT_TRUE(shelltest::TakeQuitMessage(nCode));
    EXPECT_EQ(0, nCode);
    // Another owner is not affected.
    CViewerApp other;
    EXPECT_TRUE(other.CheckSingleInstance(CUserID(10003, 0), false));
    // Once the first is gone the owner is free again.
    first.reset();
    CViewerApp third;
    EXPECT_TRUE(third.CheckSingleInstance(owner, false));
}

TEST_F(ShellTest, OwnersMutexAloneTurnsAStartAway)
{
    // Another viewer between taking the owner's mutex and showing its marker.
    const CUserID owner(10004, 0);
    // Only the named mutex exists here, with no marker window, and that alone makes the check
    // refuse and create no marker.
    HANDLE hMutex = ::CreateMutexW(nullptr, FALSE, CViewerApp::MakeOwnerMutexName(owner));
    ASSERT_NE(nullptr, hMutex);
    CViewerApp login;
    EXPECT_FALSE(login.CheckSingleInstance(owner, false));
    EXPECT_EQ(nullptr, login.GetMarkerWindow());
    ::CloseHandle(hMutex);
    // After the handle closes, the same controller succeeds, so a refused check leaves the object
    // usable.
    EXPECT_TRUE(login.CheckSingleInstance(owner, false));
}

TEST_F(ShellTest, InteractiveTestReportsStringOneForty)
{
    const CUserID owner(10005, 0);
    // Nothing holds the owner's mutex here. The only sign of another viewer is a plain STATIC
    // window bearing the marker title, and that is enough for the check to refuse.
    HWND hOther =
        ::CreateWindowExW(0, L"STATIC", CViewerApp::MakeMarkerTitle(owner), WS_OVERLAPPEDWINDOW, 0,
                          0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    CViewerApp login;
    // The interactive check reports the clash in one information box (string 140, caption string
    // 2). Unlike the non-interactive refusal, it posts no quit.
    EXPECT_FALSE(login.CheckSingleInstance(owner, true));
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_STREQ(Res(140).GetString(), m_seam.m_boxes[0].strText.GetString());
    EXPECT_STREQ(Res(2).GetString(), m_seam.m_boxes[0].strCaption.GetString());
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), m_seam.m_boxes[0].uType & MB_ICONMASK);
    int nCode = 0;
    EXPECT_FALSE(shelltest::TakeQuitMessage(nCode));
    ::DestroyWindow(hOther);
}

// ---- history open -----------------------------------------------------------------------------

TEST_F(ShellTest, UserStartAnswersTheStoresCodes)
{
    // An empty return means the history for owner 10010 with password pw was generated.
    ASSERT_EQ(L"", shelltest::GenerateHistory(m_folder.Path(), 10010, 0, L"pw"));
    {
        CViewerApp login;
        // Each attempt uses a new controller, and the singleton is released between attempts so
        // one open never carries into the next. The traced codes are 0 for the right password,
        // 1002 for a wrong one, 1001 for an owner without history and for ID 5, and 1003 once the
        // password table is gone.
        EXPECT_EQ(0, login.OpenHistory(ProgramPath(), CUserID(10010, 0), L"pw"));
    }
    CScrollkeepData::ReleaseInstance();
    {
        CViewerApp login;
        EXPECT_EQ(1002, login.OpenHistory(ProgramPath(), CUserID(10010, 0), L"wrong"));
    }
    CScrollkeepData::ReleaseInstance();
    {
        CViewerApp login;
        EXPECT_EQ(1001, login.OpenHistory(ProgramPath(), CUserID(10011, 0)));
        // Not a valid ID.
        EXPECT_EQ(1001, login.OpenHistory(ProgramPath(), CUserID(5, 0)));
    }
    CScrollkeepData::ReleaseInstance();
    ASSERT_TRUE(shelltest::DropPasswordTable(m_folder.DatabasePath(L"10010")));
    {
        CViewerApp login;
        EXPECT_EQ(1003, login.OpenHistory(ProgramPath(), CUserID(10010, 0), L"pw"));
    }
}

// A client start creates the database for a fresh owner and answers 0. The opened store is left
// with m_bNoDbWrite set to 1.
TEST_F(ShellTest, ClientStartCreatesTheHistoryAndAnswersZero)
{
    CViewerApp login;
    login.SetStartedByClient(true);
    EXPECT_EQ(0, login.OpenHistory(ProgramPath(), CUserID(10012, 0)));
    EXPECT_EQ(0, login.GetLastOpenResult());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(m_folder.DatabasePath(L"10012")));
    // The viewer writes nothing the client sends it.
    EXPECT_EQ(1, CScrollkeepData::GetInstance()->m_bNoDbWrite);
}

TEST_F(ShellTest, ClientStartOverAnUnopenableStoreStillAnswersZero)
{
    // A folder where the database file should be cannot be opened as one.
    ASSERT_TRUE(::CreateDirectoryW(m_folder.Path() + L"vantordesk", nullptr));
    // CreateDirectoryW makes one level at a time, so the parent folder is created first. The
    // directory then made at the database path blocks the store from opening there.
    ASSERT_TRUE(::CreateDirectoryW(m_folder.HistoryFolder(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(m_folder.DatabasePath(L"10013"), nullptr));
    CViewerApp login;
    login.SetStartedByClient(true);
    EXPECT_EQ(0, login.OpenHistory(ProgramPath(), CUserID(10013, 0)));
    // The client start is still answered 0, while GetLastOpenResult keeps the real failure code
    // 1004.
    EXPECT_EQ(1004, login.GetLastOpenResult());
}

// ---- main window ------------------------------------------------------------------------------

class FrameTest : public ShellTest {
protected:
    // Builds a client-started viewer for owner 10020 in the order the app needs: single-instance
    // check, history open, then main frame. The pump lets posted start-up messages run before any
    // test looks at the window.
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(L"", shelltest::GenerateHistory(m_folder.Path(), 10020, 0, L"pw"));
        m_pApp = std::make_unique<CViewerApp>();
        m_pApp->SetStartedByClient(true);
        ASSERT_TRUE(m_pApp->CheckSingleInstance(m_owner, false));
        ASSERT_EQ(0, m_pApp->OpenHistory(ProgramPath(), m_owner));
        m_hFrame = m_pApp->CreateMainFrame(m_owner);
        ASSERT_NE(nullptr, m_hFrame);
        m_pFrame = m_pApp->GetMainFrame();
        shelltest::PumpPending();
    }
    void TearDown() override
    {
        m_pApp.reset();
        ShellTest::TearDown();
    }

    // Turns the child's screen rectangle into frame client coordinates. MapWindowPoints with a
    // count of 2 converts both corners of the RECT.
    RECT ChildRect(HWND hChild) const
    {
        RECT rc;
        ::GetWindowRect(hChild, &rc);
        ::MapWindowPoints(nullptr, m_hFrame, reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }

    const CUserID m_owner{10020, 0};
    std::unique_ptr<CViewerApp> m_pApp;
    HWND m_hFrame = nullptr;
    CHistoryMainFrame* m_pFrame = nullptr;
};

TEST_F(FrameTest, TakesOverTheMarker)
{
    wchar_t szClass[64];
    ::GetClassNameW(m_hFrame, szClass, 64);
    EXPECT_STREQ(L"scrollkeep_QZ_HistoryMainFrame", szClass);
    const CStringW strTitle = CViewerApp::MakeMarkerTitle(m_owner);
    EXPECT_STREQ(strTitle.GetString(), m_pFrame->GetWindowText().GetString());
    // With a null title, FindWindowW matches any CHideWindow, so no marker window may remain once
    // the frame exists.
    EXPECT_EQ(nullptr, ::FindWindowW(L"CHideWindow", nullptr));
    EXPECT_EQ(nullptr, m_pApp->GetMarkerWindow());
    EXPECT_EQ(m_hFrame, g_hMainWnd);
    EXPECT_TRUE(::IsWindowVisible(m_hFrame));
    // The progress dialog is gone, and no box was shown over a history that opened.
    EXPECT_TRUE(m_seam.m_boxes.empty());
    // #32770 is the dialog class, so an empty result means no top-level dialog of this process is
    // left open.
    EXPECT_TRUE(
        shelltest::FindTopWindows(::GetCurrentProcessId(), L"#32770", nullptr, true).empty());
    // The owner's mutex now lives with the main window.
    CViewerApp second;
    // A second controller is still refused, because the owner's mutex now lives with the main
    // window.
    EXPECT_FALSE(second.CheckSingleInstance(m_owner, false));
}

TEST_F(FrameTest, DestroyingTheWindowQuitsAndFreesTheOwner)
{
    // Destroying the frame must post a quit with code 0, clear g_hMainWnd and free the owner for
    // the next controller.
    m_pFrame->DestroyWindow();
    int nCode = -5;
    EXPECT_TRUE(shelltest::TakeQuitMessage(nCode));
    EXPECT_EQ(0, nCode);
    EXPECT_EQ(nullptr, g_hMainWnd);
    CViewerApp next;
    EXPECT_TRUE(next.CheckSingleInstance(m_owner, false));
}

TEST_F(FrameTest, NoSmallerThanEightHundredBySixHundred)
{
    MINMAXINFO mmi = {};
    // The frame fills the zeroed MINMAXINFO with its own minimum tracking size.
    m_pFrame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(800, mmi.ptMinTrackSize.x);
    EXPECT_EQ(600, mmi.ptMinTrackSize.y);
}

TEST_F(FrameTest, TreeStaysTwoHundredPixelsWide)
{
    // The widths include 820, just above the 800 minimum, and the tree is expected to stay exactly
    // 200 pixels wide at each one.
    for (int cx : {900, 1200, 820}) {
        m_pFrame->SetWindowPos(nullptr, 0, 0, cx, 700, SWP_NOZORDER | SWP_NOMOVE);
        RECT rcTree;
        ::GetWindowRect(m_pFrame->GetTree(), &rcTree);
        EXPECT_EQ(200, rcTree.right - rcTree.left) << "frame width " << cx;
    }
    // The bar cannot be dragged.
    EXPECT_NE(0u,
              m_pFrame->GetSplitter().GetSplitterExtendedStyle() & WinKit::SPLIT_NONINTERACTIVE);
}

TEST_F(FrameTest, HidingTheBarsGivesTheSplitterTheirRoom)
{
    HWND hSplitter = m_pFrame->GetSplitter();
    // Before any toggle, the 30-pixel find bar sits directly above the splitter.
    const RECT rcBefore = ChildRect(hSplitter);
    RECT rcFind = ChildRect(m_pFrame->GetFindBar());
    EXPECT_EQ(30, rcFind.bottom - rcFind.top);
    EXPECT_EQ(rcFind.bottom, rcBefore.top);

    // Command 0xE800 makes the splitter take the 30 pixels above it and clears that command's
    // check. A second send gives the room back and sets the check again.
    m_pFrame->SendMessage(WM_COMMAND, 0xE800, 0);
    RECT rc = ChildRect(hSplitter);
    EXPECT_EQ(rcBefore.top - 30, rc.top);
    EXPECT_EQ(0, m_pFrame->UIGetCheck(0xE800));
    m_pFrame->SendMessage(WM_COMMAND, 0xE800, 0);
    rc = ChildRect(hSplitter);
    EXPECT_EQ(rcBefore.top, rc.top);
    EXPECT_EQ(1, m_pFrame->UIGetCheck(0xE800));

    // The client bottom lies below the splitter, so something occupies the bottom strip. Command
    // 0xE801 hands that strip to the splitter and then takes it back.
    RECT rcClient;
    m_pFrame->GetClientRect(&rcClient);
    EXPECT_LT(rcBefore.bottom, rcClient.bottom);
    m_pFrame->SendMessage(WM_COMMAND, 0xE801, 0);
    rc = ChildRect(hSplitter);
    EXPECT_EQ(rcClient.bottom, rc.bottom);
    EXPECT_EQ(0, m_pFrame->UIGetCheck(0xE801));
    m_pFrame->SendMessage(WM_COMMAND, 0xE801, 0);
    rc = ChildRect(hSplitter);
    EXPECT_EQ(rcBefore.bottom, rc.bottom);
}

// Walks the menu depth-first. GetMenuItemID returns -1 for an item that opens a submenu, so such
// items never match and are searched inside instead.
bool MenuHoldsCommand(HMENU hMenu, UINT nID)
{
    for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i) {
        if (::GetMenuItemID(hMenu, i) == nID)
            return true;
        HMENU hSub = ::GetSubMenu(hMenu, i);
        if (hSub != nullptr && MenuHoldsCommand(hSub, nID))
            return true;
    }
    return false;
}

TEST_F(FrameTest, SmsCommandsAreNotInTheMenu)
{
    HMENU hMenu = m_pFrame->GetCommandBar().GetMenu();
    ASSERT_NE(nullptr, hMenu);
    // The four SMS command IDs must appear nowhere in the menu tree, while 40056 and 40043 must
    // still be found.
    for (UINT nID : {40057u, 40058u, 40060u, 40061u}) {
        EXPECT_FALSE(MenuHoldsCommand(hMenu, nID)) << nID;
    }
    // The trailing item before them went too: the submenus end with a command.
    for (int nPopup : {0, 1}) {
        // In both of the first two popups, the second submenu must end with a command rather than
        // a separator.
        HMENU hSub = ::GetSubMenu(::GetSubMenu(hMenu, nPopup), 1);
        ASSERT_NE(nullptr, hSub);
        const int nLast = ::GetMenuItemCount(hSub) - 1;
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE;
        ASSERT_TRUE(::GetMenuItemInfoW(hSub, nLast, TRUE, &mii));
        EXPECT_EQ(0u, mii.fType & MFT_SEPARATOR);
    }
    EXPECT_TRUE(MenuHoldsCommand(hMenu, 40056));
    EXPECT_TRUE(MenuHoldsCommand(hMenu, 40043));
}

TEST_F(FrameTest, LanguageSubmenuIsBuiltOnce)
{
    HMENU hTools = ::GetSubMenu(m_pFrame->GetCommandBar().GetMenu(), 3);
    ASSERT_NE(nullptr, hTools);
    // Sending WM_INITMENUPOPUP to the Tools popup twice checks that the language list is built
    // only once: exactly three items with IDs 50001 to 50003.
    for (int i = 0; i < 2; ++i) {
        m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hTools), 3);
    }
    EXPECT_TRUE(m_pFrame->IsLanguageMenuBuilt());
    HMENU hLanguages = ::GetSubMenu(hTools, 0);
    ASSERT_EQ(3, ::GetMenuItemCount(hLanguages));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(50001u + i, ::GetMenuItemID(hLanguages, i));
    // 50001 starts checked, and no item with ID 40100 remains in the language list.
    EXPECT_NE(0u, ::GetMenuState(hLanguages, 50001, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(0u, ::GetMenuState(hLanguages, 50002, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(MenuHoldsCommand(hLanguages, 40100));

    // Choosing the checked language does nothing; another moves the check and says so.
    m_pFrame->SendMessage(WM_COMMAND, 50001, 0);
    // Choosing the already checked language shows no box.
    EXPECT_TRUE(m_seam.m_boxes.empty());
    // Another language shows string 142, moves the check and writes type=English to the language
    // section of language.ini in the program folder.
    m_pFrame->SendMessage(WM_COMMAND, 50002, 0);
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_STREQ(Res(142).GetString(), m_seam.m_boxes[0].strText.GetString());
    EXPECT_NE(0u, ::GetMenuState(hLanguages, 50002, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(0u, ::GetMenuState(hLanguages, 50001, MF_BYCOMMAND) & MF_CHECKED);
    wchar_t sz[64] = {};
    ::GetPrivateProfileStringW(L"language", L"type", L"", sz, 64,
                               m_folder.Path() + L"language.ini");
    EXPECT_STREQ(L"English", sz);
}

TEST_F(FrameTest, MenuStatesFollowTheTreeSelection)
{
    CLeftTreeView& tree = m_pFrame->GetTree();
    HMENU hFile = ::GetSubMenu(m_pFrame->GetCommandBar().GetMenu(), 0);
    // The persons root: nothing of a single person.
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hFile), 0);
    // At the persons root, 40016 and 40022 are disabled while 40015 stays enabled.
    EXPECT_FALSE(m_pFrame->UIIsEnabled(40016));
    EXPECT_FALSE(m_pFrame->UIIsEnabled(40022));
    EXPECT_TRUE(m_pFrame->UIIsEnabled(40015));
    // A group.
    HTREEITEM hGroup = tree.GetChildItem(tree.GetGroupsRoot());
    ASSERT_NE(nullptr, hGroup);
    tree.SelectItem(hGroup);
    shelltest::PumpPending();
    // Selecting a group yields kind 6 and enables 40054 and 40042. Selecting a person with history
    // enables 40016 and 40022 and disables 40054.
    EXPECT_EQ(6, tree.GetSelectedKind());
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hFile), 0);
    EXPECT_TRUE(m_pFrame->UIIsEnabled(40054));
    EXPECT_TRUE(m_pFrame->UIIsEnabled(40042));
    EXPECT_FALSE(m_pFrame->UIIsEnabled(40016));
    // A person with history.
    HTREEITEM hPerson = tree.GetChildItem(tree.GetPersonsRoot());
    ASSERT_NE(nullptr, hPerson);
    tree.SelectItem(hPerson);
    shelltest::PumpPending();
    m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hFile), 0);
    EXPECT_TRUE(m_pFrame->UIIsEnabled(40016));
    EXPECT_TRUE(m_pFrame->UIIsEnabled(40022));
    EXPECT_FALSE(m_pFrame->UIIsEnabled(40054));
}

TEST_F(FrameTest, OpenMeetingHistoryTakesTheLastMatchAndIgnoresUnknownKeys)
{
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    CHistoryContentView& content = m_pFrame->GetContentView();
    const int nKindBefore = content.GetShownKind();
    // An unknown key leaves the shown view and the selected meeting key untouched.
    m_pFrame->OpenMeetingHistory(L"no such meeting");
    EXPECT_EQ(nKindBefore, content.GetShownKind());
    EXPECT_STREQ(L"", content.GetSelectedMeetingKey().GetString());

    // Two records share initiator 10030 and meeting 7 but start on different days, so key 100307
    // matches both.
    CMeetRecord first, second;
    first.m_idInitiator.Set(10030, 0);
    first.m_nMeetID = 7;
    first.m_dtStart.SetDate(2010, 3, 4);
    second = first;
    second.m_dtStart.SetDate(2011, 5, 6);
    pData->m_arrMeetings.Add(first);
    pData->m_arrMeetings.Add(second);
    // The later entry in the array wins: the shown parameter is the 2011 start's day count.
    m_pFrame->OpenMeetingHistory(L"100307");
    EXPECT_EQ(kViewMeetingDay, content.GetShownKind());
    EXPECT_EQ(second.m_dtStart.m_nDays, static_cast<int>(content.GetShownParam()));
    EXPECT_STREQ(L"100307", content.GetSelectedMeetingKey().GetString());
}

TEST_F(FrameTest, TreeSelectionSwitchesTheContentView)
{
    CLeftTreeView& tree = m_pFrame->GetTree();
    // The search node switches the view after pumping. The meetings root switch is checked without
    // a pump.
    tree.SelectItem(tree.GetSearchNode());
    shelltest::PumpPending();
    EXPECT_EQ(kViewSearch, m_pFrame->GetContentView().GetShownKind());
    tree.SelectItem(tree.GetMeetingsRoot());
    EXPECT_EQ(kViewMeetingsRoot, m_pFrame->GetContentView().GetShownKind());
}

// Counts the About dialogs created while it lives.
class CAboutCounter {
public:
    // Hooks window creation on this thread only and resets the shared count. Every #32770 created
    // is counted, About or not.
    CAboutCounter()
    {
        s_nDialogs = 0;
        m_hHook = ::SetWindowsHookExW(WH_CBT, Proc, nullptr, ::GetCurrentThreadId());
    }
    ~CAboutCounter() { ::UnhookWindowsHookEx(m_hHook); }
    // The count is static because the static hook procedure has no instance to reach.
    static int s_nDialogs;

private:
    static LRESULT CALLBACK Proc(int nCode, WPARAM wParam, LPARAM lParam)
    {
        if (nCode == HCBT_CREATEWND) {
            wchar_t sz[16] = {};
            ::GetClassNameW(reinterpret_cast<HWND>(wParam), sz, 16);
            if (wcscmp(sz, L"#32770") == 0)
                ++s_nDialogs;
        }
        // Every creation is passed on to the next hook.
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }
    HHOOK m_hHook;
};
int CAboutCounter::s_nDialogs = 0;

TEST_F(FrameTest, AboutOpensOnceAndEnterInTheMainWindowClosesIt)
{
    CAboutCounter counter;
    // Taken off the queue by the About loop: a second About command, then Enter.
    m_pFrame->PostMessage(WM_COMMAND, 0xE140, 0);
    m_pFrame->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
    m_pFrame->SendMessage(WM_COMMAND, 0xE140, 0);
    EXPECT_EQ(1, CAboutCounter::s_nDialogs);
    // Once the dialog is closed, the guard is back to 0 and no About window is recorded, so the
    // next command can open it again.
    EXPECT_EQ(0, m_pFrame->GetAboutGuard());
    EXPECT_EQ(nullptr, m_pFrame->GetAboutWindow());
    // And it opens again.
    m_pFrame->PostMessage(WM_KEYDOWN, VK_RETURN, 1);
    m_pFrame->SendMessage(WM_COMMAND, 0xE140, 0);
    EXPECT_EQ(2, CAboutCounter::s_nDialogs);
}

TEST_F(FrameTest, QuitRequestWhileAboutIsOpenEndsTheProgram)
{
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_QUIT, 0, 0);
    // The WM_QUIT already queued is met by the About loop, which must end. A quit with code 0 must
    // still be left for the program afterwards.
    m_pFrame->SendMessage(WM_COMMAND, 0xE140, 0);
    int nCode = -5;
    EXPECT_TRUE(shelltest::TakeQuitMessage(nCode));
    EXPECT_EQ(0, nCode);
    EXPECT_EQ(0, m_pFrame->GetAboutGuard());
}

// Refuses the creation of windows of one class while it lives.
class CCreationBlocker {
public:
    // The class name is kept in a static for the static hook procedure, so only one blocker can be
    // active at a time.
    explicit CCreationBlocker(const wchar_t* pszClass)
    {
        s_pszClass = pszClass;
        m_hHook = ::SetWindowsHookExW(WH_CBT, Proc, nullptr, ::GetCurrentThreadId());
    }
    ~CCreationBlocker() { ::UnhookWindowsHookEx(m_hHook); }

private:
    static LRESULT CALLBACK Proc(int nCode, WPARAM wParam, LPARAM lParam)
    {
        if (nCode == HCBT_CREATEWND) {
            wchar_t sz[64] = {};
            ::GetClassNameW(reinterpret_cast<HWND>(wParam), sz, 64);
            // A nonzero return on HCBT_CREATEWND makes the window creation fail.
            if (wcscmp(sz, s_pszClass) == 0)
                return 1;
        }
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }
    static const wchar_t* s_pszClass;
    HHOOK m_hHook;
};
const wchar_t* CCreationBlocker::s_pszClass = nullptr;

TEST_F(ShellTest, MainWindowThatCannotBeCreatedEndsWithMinusOne)
{
    const CUserID owner(10040, 0);
    CViewerApp login;
    login.SetStartedByClient(true);
    ASSERT_TRUE(login.CheckSingleInstance(owner, false));
    ASSERT_EQ(0, login.OpenHistory(ProgramPath(), owner));
    {
        CCreationBlocker blocker(L"scrollkeep_QZ_HistoryMainFrame");
        // When the frame cannot be created, CreateMainFrame returns null. It also drops the
        // marker, releases the owner's mutex and posts quit code -1.
        EXPECT_EQ(nullptr, login.CreateMainFrame(owner));
    }
    EXPECT_EQ(nullptr, login.GetMarkerWindow());
    EXPECT_FALSE(login.HoldsOwnerMutex());
    EXPECT_EQ(nullptr, ::FindWindowW(L"CHideWindow", nullptr));
    int nCode = 0;
    EXPECT_TRUE(shelltest::TakeQuitMessage(nCode));
    EXPECT_EQ(-1, nCode);
}

TEST_F(ShellTest, ClientStartOverAnUnopenableStoreSaysSo)
{
    ASSERT_TRUE(::CreateDirectoryW(m_folder.Path() + L"vantordesk", nullptr));
    ASSERT_TRUE(::CreateDirectoryW(m_folder.HistoryFolder(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(m_folder.DatabasePath(L"10041"), nullptr));
    const CUserID owner(10041, 0);
    CViewerApp login;
    login.SetStartedByClient(true);
    ASSERT_TRUE(login.CheckSingleInstance(owner, false));
    // The client start is answered 0 even over a store that will not open. The failure is then
    // shown in one box owned by the new frame.
    ASSERT_EQ(0, login.OpenHistory(ProgramPath(), owner));
    HWND hFrame = login.CreateMainFrame(owner);
    ASSERT_NE(nullptr, hFrame);
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_STREQ(L"打开历史记录失败！", m_seam.m_boxes[0].strText.GetString());
    EXPECT_EQ(hFrame, m_seam.m_boxes[0].hOwner);
}

// ---- the login window -------------------------------------------------------------------------

class LoginWindowTest : public ShellTest {
protected:
    // A user-started controller, never marked as client-started, with the login window created
    // modeless and shown.
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(L"", shelltest::GenerateHistory(m_folder.Path(), 10050, 0, L"right"));
        m_pApp = std::make_unique<CViewerApp>();
        m_pLogin = std::make_unique<CLoginDlg>(*m_pApp);
        ASSERT_NE(nullptr, m_pLogin->Create(nullptr));
        m_pLogin->ShowWindow(SW_SHOW);
        shelltest::PumpPending();
    }
    void TearDown() override
    {
        m_pLogin.reset();
        m_pApp.reset();
        ShellTest::TearDown();
    }
    // The ID fields are set directly. The password is cleared by select-all plus backspace and
    // typed one WM_CHAR at a time, so it goes through the edit's keystroke path.
    void Enter(const wchar_t* pszFirst, const wchar_t* pszSecond, const wchar_t* pszPassword)
    {
        m_pLogin->SetDlgItemText(2001, pszFirst);
        m_pLogin->SetDlgItemText(2002, pszSecond);
        HWND hPassword = m_pLogin->GetDlgItem(2003);
        ::SendMessageW(hPassword, EM_SETSEL, 0, -1);
        ::SendMessageW(hPassword, WM_CHAR, L'\b', 1);
        for (const wchar_t* p = pszPassword; *p != L'\0'; ++p) {
            ::SendMessageW(hPassword, WM_CHAR, *p, 1);
        }
    }
    // Sends OK synchronously, so the whole login attempt runs before this returns.
    void PressOK() { m_pLogin->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

    std::unique_ptr<CViewerApp> m_pApp;
    std::unique_ptr<CLoginDlg> m_pLogin;
};

TEST_F(LoginWindowTest, WrongPasswordKeepsTheLoginAndDropsTheMarker)
{
    // A wrong password shows string 129 over the login window. The login stays open with OK
    // enabled, the marker and mutex are dropped, no frame exists, and the keyboard hook stays
    // installed.
    Enter(L"10050", L"0", L"wrong");
    PressOK();
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_STREQ(Res(129).GetString(), m_seam.m_boxes[0].strText.GetString());
    EXPECT_STREQ(Res(2).GetString(), m_seam.m_boxes[0].strCaption.GetString());
    EXPECT_EQ(m_pLogin->m_hWnd, m_seam.m_boxes[0].hOwner);
    EXPECT_TRUE(m_pLogin->IsWindow());
    EXPECT_TRUE(::IsWindowEnabled(m_pLogin->GetDlgItem(IDOK)));
    EXPECT_EQ(nullptr, m_pApp->GetMarkerWindow());
    EXPECT_FALSE(m_pApp->HoldsOwnerMutex());
    EXPECT_EQ(nullptr, m_pApp->GetMainFrame());
    EXPECT_NE(nullptr, g_hKeyboardHook);
    // The edit shows only stars and the next try goes through.
    wchar_t sz[64];
    ::GetDlgItemTextW(m_pLogin->m_hWnd, 2003, sz, 64);
    // The five typed characters show only as stars.
    EXPECT_STREQ(L"*****", sz);
    // The right password then adds no box, destroys the login, makes the frame that g_hMainWnd
    // names and removes the keyboard hook.
    Enter(L"10050", L"0", L"right");
    PressOK();
    EXPECT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_FALSE(m_pLogin->IsWindow());
    ASSERT_NE(nullptr, m_pApp->GetMainFrame());
    EXPECT_EQ(g_hMainWnd, m_pApp->GetMainFrame()->m_hWnd);
    EXPECT_EQ(nullptr, g_hKeyboardHook);
}

TEST_F(LoginWindowTest, NoHistoryFileAndNoPasswordTable)
{
    // Owner 10051 has no history file and gets string 129. After the password table is dropped,
    // owner 10050 gets string 141 and the login stays open.
    Enter(L"10051", L"0", L"x");
    PressOK();
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_STREQ(Res(129).GetString(), m_seam.m_boxes[0].strText.GetString());
    // A history file the viewer made itself has no password table.
    ASSERT_TRUE(shelltest::DropPasswordTable(m_folder.DatabasePath(L"10050")));
    Enter(L"10050", L"0", L"right");
    PressOK();
    ASSERT_EQ(2u, m_seam.m_boxes.size());
    EXPECT_STREQ(Res(141).GetString(), m_seam.m_boxes[1].strText.GetString());
    EXPECT_TRUE(m_pLogin->IsWindow());
}

TEST_F(LoginWindowTest, NonNumericIdBeepsAndEndsAsNotValid)
{
    // A non-numeric first ID beeps, ends with string 129 and puts the focus back in the first ID
    // field.
    Enter(L"abc", L"0", L"right");
    PressOK();
    EXPECT_GE(m_seam.m_nBeeps, 1);
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_STREQ(Res(129).GetString(), m_seam.m_boxes[0].strText.GetString());
    EXPECT_EQ(m_pLogin->GetDlgItem(2001), ::GetFocus());
}

TEST_F(LoginWindowTest, OkIsIgnoredWhileTheLoginIsBusy)
{
    // The box callback presses OK again while the first attempt is still running. The single
    // recorded box shows that the nested press was ignored.
    m_seam.m_onBox = [this](const RecordingSeam::Box&) {
        // Enter again while the first attempt's box is up.
        PressOK();
        return IDOK;
    };
    Enter(L"10050", L"0", L"wrong");
    PressOK();
    EXPECT_EQ(1u, m_seam.m_boxes.size());
}

TEST_F(LoginWindowTest, EnterPostsOkAndTabMovesTheFocus)
{
    ::SetFocus(m_pLogin->GetDlgItem(2003));
    // Tab cycles through the three edits in the order 2003, 2001, 2002 and back to 2003.
    m_pLogin->SendMessage(WM_KEYDOWN, VK_TAB, 1);
    EXPECT_EQ(m_pLogin->GetDlgItem(2001), ::GetFocus());
    m_pLogin->SendMessage(WM_KEYDOWN, VK_TAB, 1);
    EXPECT_EQ(m_pLogin->GetDlgItem(2002), ::GetFocus());
    m_pLogin->SendMessage(WM_KEYDOWN, VK_TAB, 1);
    EXPECT_EQ(m_pLogin->GetDlgItem(2003), ::GetFocus());

    Enter(L"10050", L"0", L"wrong");
    m_pLogin->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    // Enter only posts OK, so the box appears only once the queue is pumped.
    EXPECT_TRUE(m_seam.m_boxes.empty());  // posted, not run inside the key message
    shelltest::PumpUntil([this]() { return !m_seam.m_boxes.empty(); }, 5000);
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_STREQ(Res(129).GetString(), m_seam.m_boxes[0].strText.GetString());
}

TEST_F(LoginWindowTest, KeyboardHookPostsOkOnEnterKeyDownOnly)
{
    ASSERT_EQ(m_pLogin.get(), g_pLoginDlg);
    EXPECT_NE(nullptr, g_hKeyboardHook);
    Enter(L"10050", L"0", L"wrong");
    // A key-up, and a key only peeked at, do nothing.
    CLoginDlg::KeyboardHookProc(HC_ACTION, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
    CLoginDlg::KeyboardHookProc(HC_NOREMOVE, VK_RETURN, 1);
    shelltest::PumpPending();
    EXPECT_TRUE(m_seam.m_boxes.empty());
    // The key-down posts OK; the login runs from the queue, not inside the hook.
    CLoginDlg::KeyboardHookProc(HC_ACTION, VK_RETURN, 1);
    EXPECT_TRUE(m_seam.m_boxes.empty());
    shelltest::PumpUntil([this]() { return !m_seam.m_boxes.empty(); }, 5000);
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    // Tab from the password edit goes to the first ID field.
    ::SetFocus(m_pLogin->GetDlgItem(2003));
    // The hook handles Tab from the password edit by moving the focus to the first ID field.
    CLoginDlg::KeyboardHookProc(HC_ACTION, VK_TAB, 1);
    EXPECT_EQ(m_pLogin->GetDlgItem(2001), ::GetFocus());
}

TEST_F(LoginWindowTest, CancelEndsWithTwo)
{
    // Cancel destroys the login window and posts quit code 2.
    m_pLogin->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(m_pLogin->IsWindow());
    int nCode = 0;
    EXPECT_TRUE(shelltest::TakeQuitMessage(nCode));
    EXPECT_EQ(2, nCode);
}

TEST_F(LoginWindowTest, SecondLoginForAnOpenOwnerReportsIt)
{
    CViewerApp other;
    // Another controller already holds owner 10050. A correct login reports string 140, keeps the
    // login open with OK enabled and makes no frame.
    ASSERT_TRUE(other.CheckSingleInstance(CUserID(10050, 0), false));
    Enter(L"10050", L"0", L"right");
    PressOK();
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_STREQ(Res(140).GetString(), m_seam.m_boxes[0].strText.GetString());
    EXPECT_TRUE(m_pLogin->IsWindow());
    EXPECT_TRUE(::IsWindowEnabled(m_pLogin->GetDlgItem(IDOK)));
    EXPECT_EQ(nullptr, m_pApp->GetMainFrame());
}

}  // namespace

namespace {

TEST_F(FrameTest, StartsCentredOnTheWorkArea)
{
    RECT rcWindow, rcWork;
    m_pFrame->GetWindowRect(&rcWindow);
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0);
    // The four gaps to the work-area edges must pair up within one pixel, which allows for an odd
    // remainder when centring.
    const int nLeft = rcWindow.left - rcWork.left;
    const int nRight = rcWork.right - rcWindow.right;
    const int nTop = rcWindow.top - rcWork.top;
    const int nBottom = rcWork.bottom - rcWindow.bottom;
    EXPECT_LE(std::abs(nLeft - nRight), 1)
        << rcWindow.left << "," << rcWindow.top << " " << rcWindow.right << "," << rcWindow.bottom;
    EXPECT_LE(std::abs(nTop - nBottom), 1);
}

}  // namespace

// ---- the program object's run -----------------------------------------------------------------

namespace {

// What the message loop of a run shows once it runs; then it ends the run with code 7.
struct RunLook {
    // Set by the timer callback during a run and read by the test after the run returns.
    CViewerApp* pApp = nullptr;
    bool bLoginWindow = false;
    bool bMainWindow = false;
    bool bLooked = false;
};
RunLook g_runLook;

// Kills its timer so it fires once. It records which windows are up while the run's loop is live,
// then posts quit 7 so Run returns 7.
void CALLBACK LookAndQuit(HWND, UINT, UINT_PTR idEvent, DWORD) noexcept
{
    ::KillTimer(nullptr, idEvent);
    CViewerApp& app = *g_runLook.pApp;
    g_runLook.bLoginWindow = app.GetLoginDlg() != nullptr && app.GetLoginDlg()->IsWindow();
    g_runLook.bMainWindow = app.GetMainFrame() != nullptr && app.GetMainFrame()->IsWindow();
    g_runLook.bLooked = true;
    ::PostQuitMessage(7);
}

TEST_F(ShellTest, OnlyAUserStartMakesALoginWindow)
{
    // A line with owner-number, a 0 part and lowercase plinth counts as a client start for that
    // owner, even behind a [..] or (..) prefix. Without the third part, or with it in uppercase,
    // the line is a user start and shows the login window.
    struct Case {
        const wchar_t* pszLine;
        DWORD dwOwner;  // the client start's owner
    } const cases[] = {
        {L"10080-0-plinth", 10080},
        {L"[23456-0]10081-0-plinth", 10081},
        {L"(2-305)10082-0-plinth", 10082},
        {L"10083-0", 0},
        {L"10084-0-PLINTH", 0},
    };
    for (const Case& c : cases) {
        const bool bClient = c.dwOwner != 0;
        {
            CViewerApp app;
            g_runLook = RunLook();
            g_runLook.pApp = &app;
            ASSERT_NE(0u, ::SetTimer(nullptr, 0, 100, LookAndQuit));
            // Every case must end Run with the timer's 7 and must take down its windows, its
            // owner's mutex and the keyboard hook.
            EXPECT_EQ(7, app.Run(c.pszLine, SW_SHOW)) << c.pszLine;
            ASSERT_TRUE(g_runLook.bLooked) << c.pszLine;
            EXPECT_EQ(!bClient, g_runLook.bLoginWindow) << c.pszLine;
            EXPECT_EQ(bClient, g_runLook.bMainWindow) << c.pszLine;
            // The run took its windows down with it.
            EXPECT_EQ(nullptr, app.GetLoginDlg()) << c.pszLine;
            EXPECT_EQ(nullptr, app.GetMainFrame()) << c.pszLine;
            EXPECT_FALSE(app.HoldsOwnerMutex()) << c.pszLine;
            EXPECT_EQ(nullptr, g_hKeyboardHook) << c.pszLine;
        }
        // Leftover quits are drained and the singleton is released between cases. For a client
        // start, the owner must then be free for the next viewer.
        int nCode = 0;
        while (shelltest::TakeQuitMessage(nCode)) {
        }
        CScrollkeepData::ReleaseInstance();
        if (bClient) {
            // The owner is free for the next viewer.
            CViewerApp next;
            EXPECT_TRUE(next.CheckSingleInstance(CUserID(c.dwOwner, 0), false)) << c.pszLine;
        }
    }
}

}  // namespace
