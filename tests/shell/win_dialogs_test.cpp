// The About, loading-progress and time-range dialogs.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "HistoryAboutDlg.h"
#include "HistoryPaths.h"
#include "LoadProgressDlg.h"
#include "ScrollkeepData.h"
#include "StoreHost.h"
#include "TimeRangeDlg.h"
#include "ViewerMessages.h"
#include "WinKit/WindowImpl.h"
#include "win_support.h"

namespace {

// Private message used to defer the test's closing action until after the open notice has
// returned.
const UINT WM_TEST_ACT = WM_APP + 1;

// Stands in for the main window: records the About notices and, once the dialog has announced
// itself, runs the closing action of the test from a posted message (the wait loop dispatches it).
class CAboutOwner : public WinKit::CWindowImpl<CAboutOwner> {
public:
    BEGIN_MSG_MAP(CAboutOwner)
    MESSAGE_HANDLER(WM_SK_ABOUT_OPENED, OnOpened)
    MESSAGE_HANDLER(WM_SK_ABOUT_CLOSED, OnClosed)
    MESSAGE_HANDLER(WM_TEST_ACT, OnAct)
    END_MSG_MAP()

    LRESULT OnOpened(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        // The open notice carries the About window's handle in wParam.
        m_hAbout = reinterpret_cast<HWND>(wParam);
        ++m_nOpened;
        wchar_t sz[256] = {};
        ::GetDlgItemTextW(m_hAbout, 1005, sz, 256);
        m_strText = sz;
        // Posted rather than run here, so the action runs from the dialog's own wait loop after
        // this handler returns.
        PostMessage(WM_TEST_ACT);
        return 1;
    }
    LRESULT OnClosed(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++m_nClosed;
        return 0;
    }
    LRESULT OnAct(UINT, WPARAM, LPARAM, BOOL&)
    {
        // With no action set, nothing happens and the dialog stays open.
        if (m_act)
            m_act(m_hAbout);
        return 0;
    }

    HWND m_hAbout = nullptr;
    int m_nOpened = 0;
    int m_nClosed = 0;
    CStringW m_strText;
    std::function<void(HWND)> m_act;
};

struct CloseCase {
    const char* pszName;
    std::function<void(HWND)> act;
};

TEST(AboutDialog, EveryWayOfClosingEndsTheWaitAndItOpensAgain)
{
    // Every case except the fifth is posted or a direct destroy; the fifth is sent synchronously
    // back to the dialog with zero parameters.
    const CloseCase cases[] = {
        {"OK", [](HWND h) { ::PostMessageW(h, WM_COMMAND, IDOK, 0); }},
        {"Cancel", [](HWND h) { ::PostMessageW(h, WM_COMMAND, IDCANCEL, 0); }},
        {"close box", [](HWND h) { ::PostMessageW(h, WM_CLOSE, 0, 0); }},
        {"Enter in the dialog", [](HWND h) { ::PostMessageW(h, WM_KEYDOWN, VK_RETURN, 1); }},
        {"5038 from the main window", [](HWND h) { ::SendMessageW(h, WM_SK_ABOUT_OPENED, 0, 0); }},
        {"destroyed from outside", [](HWND h) { ::DestroyWindow(h); }},
    };
    CAboutOwner owner;
    ASSERT_NE(nullptr, owner.Create(nullptr, nullptr, L"owner", WS_OVERLAPPEDWINDOW));
    CStringW strAbout;
    // The expected text of control 1005, compared after each case.
    strAbout.LoadString(38);
    for (const CloseCase& c : cases) {
        owner.m_act = c.act;
        // A fresh dialog for each case, which is also how the test shows the dialog can be opened
        // again.
        CHistoryAboutDlg dlg;
        const int nOpened = owner.m_nOpened;
        // Returns the dialog's handle once the wait has ended, by which time the window is already
        // gone.
        HWND hAbout = dlg.ShowAndWait(owner);
        ASSERT_NE(nullptr, hAbout) << c.pszName;
        EXPECT_EQ(nOpened + 1, owner.m_nOpened) << c.pszName;
        // Each open notice is matched by a close notice, whatever way the dialog was closed.
        EXPECT_EQ(owner.m_nOpened, owner.m_nClosed) << c.pszName;
        EXPECT_FALSE(::IsWindow(hAbout)) << c.pszName;
        EXPECT_STREQ(strAbout.GetString(), owner.m_strText.GetString()) << c.pszName;
    }
    owner.DestroyWindow();
    int nCode = 0;
    // No closing path may leave a WM_QUIT on the queue.
    EXPECT_FALSE(shelltest::TakeQuitMessage(nCode));
}

// Above its owner in Z order: the owner comes later in the chain of top-level windows.
bool IsAbove(HWND hUpper, HWND hLower)
{
    // GW_HWNDNEXT walks downward in Z order, so finding hLower below hUpper means hUpper is above
    // it; if hLower is never reached, the result is false.
    for (HWND h = ::GetWindow(hUpper, GW_HWNDNEXT); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (h == hLower)
            return true;
    }
    return false;
}

TEST(AboutDialog, ShowsOnTopAndActive)
{
    CAboutOwner owner;
    ASSERT_NE(nullptr, owner.Create(nullptr, nullptr, L"owner", WS_OVERLAPPEDWINDOW));
    owner.ShowWindow(SW_SHOW);
    ::SetActiveWindow(owner);
    HWND hActive = nullptr;
    bool bAbove = false;
    HWND hOwner = owner;
    // The action samples the active window and the Z order while the box is shown, then closes the
    // box with OK.
    owner.m_act = [&](HWND h) {
        hActive = ::GetActiveWindow();
        bAbove = IsAbove(h, hOwner);
        ::PostMessageW(h, WM_COMMAND, IDOK, 0);
    };
    CHistoryAboutDlg dlg;
    HWND hAbout = dlg.ShowAndWait(owner);
    ASSERT_NE(nullptr, hAbout);
    EXPECT_EQ(hAbout, hActive) << "the box is the active window while it shows";
    EXPECT_TRUE(bAbove) << "the box lies above its owner";
    owner.DestroyWindow();
}

TEST(AboutDialog, QuitWhileOpenSurvivesTheLoop)
{
    CAboutOwner owner;
    ASSERT_NE(nullptr, owner.Create(nullptr, nullptr, L"owner", WS_OVERLAPPEDWINDOW));
    // A quit arrives while the dialog is waiting.
    owner.m_act = [](HWND) { ::PostQuitMessage(7); };
    CHistoryAboutDlg dlg;
    HWND hAbout = dlg.ShowAndWait(owner);
    EXPECT_FALSE(::IsWindow(hAbout));
    int nCode = 0;
    // After the wait the quit is still there for the outer loop, with its code 7.
    EXPECT_TRUE(shelltest::TakeQuitMessage(nCode));
    EXPECT_EQ(7, nCode);
    owner.DestroyWindow();
}

TEST(LoadProgressDialog, BarAcrossTheMiddle)
{
    // The window is 320 by 100 with its middle at (-22+78)/2 = 28, so the bar runs from 28-4 = 24
    // to 28+5 = 33 and from -3+20 = 17 to 317-20 = 297.
    const RECT rcWindow = {-3, -22, 317, 78};
    const RECT rc = CLoadProgressDlg::ProgressBarRect(rcWindow);
    EXPECT_EQ(17, rc.left);
    EXPECT_EQ(297, rc.right);
    EXPECT_EQ(24, rc.top);
    EXPECT_EQ(33, rc.bottom);
}

TEST(LoadProgressDialog, ShowsABarFromZeroToAHundred)
{
    HWND hOwner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                    nullptr, nullptr, nullptr, nullptr);
    CLoadProgressDlg dlg;
    ASSERT_NE(nullptr, dlg.Create(hOwner));
    dlg.ShowWindow(SW_SHOW);
    dlg.UpdateWindow();
    HWND hBar = dlg.GetProgressBar();
    ASSERT_TRUE(::IsWindow(hBar));
    wchar_t szClass[64];
    ::GetClassNameW(hBar, szClass, 64);
    EXPECT_STREQ(L"msctls_progress32", szClass);
    EXPECT_EQ(0, ::SendMessageW(hBar, PBM_GETPOS, 0, 0));
    // PBM_GETRANGE returns the low limit when wParam is TRUE and the high limit when it is FALSE.
    EXPECT_EQ(0, ::SendMessageW(hBar, PBM_GETRANGE, TRUE, 0));
    EXPECT_EQ(100, ::SendMessageW(hBar, PBM_GETRANGE, FALSE, 0));
    for (int n : {10, 40, 95, 100}) {
        dlg.SetPos(n);
        EXPECT_EQ(n, ::SendMessageW(hBar, PBM_GETPOS, 0, 0));
    }
    // The bar sits on the dialog's vertical middle.
    RECT rcDlg, rcBar;
    dlg.GetWindowRect(&rcDlg);
    ::GetWindowRect(hBar, &rcBar);
    // The same rule as ProgressBarRect, checked against the live window's screen coordinates.
    const int nMiddle = (rcDlg.top + rcDlg.bottom) / 2;
    EXPECT_EQ(nMiddle - 4, rcBar.top);
    EXPECT_EQ(nMiddle + 5, rcBar.bottom);
    EXPECT_EQ(rcDlg.left + 20, rcBar.left);
    dlg.DestroyWindow();
    ::DestroyWindow(hOwner);
}

class TimeRangeTest : public ::testing::Test {
protected:
    // Each test gets its own program folder and the folders a history open would create; TearDown
    // releases the data singleton.
    void SetUp() override
    {
        StoreHost::SetProgramFolder(m_folder.Path());
        // The folders as the history's open leaves them.
        ASSERT_TRUE(HistoryPaths::MakeFolders());
    }
    void TearDown() override
    {
        CScrollkeepData::ReleaseInstance();
        StoreHost::SetProgramFolder(CStringW());
    }
    shelltest::TempProgramFolder m_folder;
};

TEST_F(TimeRangeTest, OkButtonStoresTheRangeAndWritesTheFile)
{
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    ASSERT_NE(nullptr, pData);
    // Starts at 0, so reading 13 afterwards shows that OK stored the choice.
    pData->m_nTimeRange = 0;
    CTimeRangeDlg dlg;
    dlg.m_bWriteAlways = 1;
    ASSERT_NE(nullptr, dlg.CreateModeless(nullptr));
    HWND hCombo = dlg.GetDlgItem(1010);
    ASSERT_EQ(4, ::SendMessageW(hCombo, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(0, ::SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
    // The four items carry the data values 11 to 14, so index 2 selects 13.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(11 + i, ::SendMessageW(hCombo, CB_GETITEMDATA, i, 0));
    EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(dlg, 1011));
    ::SendMessageW(hCombo, CB_SETCURSEL, 2, 0);

    // The OK button, not window message 1, runs the handler.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                    reinterpret_cast<LPARAM>(dlg.GetDlgItem(IDOK)));
    // OK destroys the modeless dialog.
    EXPECT_FALSE(dlg.IsWindow());
    EXPECT_EQ(13, pData->m_nTimeRange);
    const CStringW strIni = m_folder.HistoryFolder() + L"ini\\Invalid ID.ini";
    wchar_t sz[32] = {};
    ::GetPrivateProfileStringW(L"LoadTimeRange", L"TimeRange", L"", sz, 32, strIni);
    // With m_bWriteAlways set, the chosen value is written to the ini file as "13".
    EXPECT_STREQ(L"13", sz);
    ::GetPrivateProfileStringW(L"LoadTimeRange", L"Check", L"", sz, 32, strIni);
    EXPECT_STREQ(L"1", sz);
}

TEST_F(TimeRangeTest, WithoutTheFileNothingIsWrittenUnlessAskedTo)
{
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    ASSERT_NE(nullptr, pData);
    CTimeRangeDlg dlg;
    ASSERT_NE(nullptr, dlg.CreateModeless(nullptr));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The stored range equals the data of the first item, 11.
    EXPECT_EQ(11, pData->m_nTimeRange);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES,
              ::GetFileAttributesW(m_folder.HistoryFolder() + L"ini\\Invalid ID.ini"));
}

}  // namespace
