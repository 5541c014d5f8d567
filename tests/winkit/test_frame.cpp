// Frame window layout, the message loop's filters and idle handlers, the module's loop registry
// and update UI.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "WinKit/Frame.h"
#include "WinKit/MessageLoop.h"
#include "WinKit/Module.h"
#include "WinKit/UpdateUI.h"
#include "WinKitTestUtil.h"
#include "winkit_test_ids.h"

using namespace WinKit;

namespace {

// Frame and update UI share one object; UI elements are registered in the constructor, before any
// menu opens.
class CTestFrame : public CFrameWindowImpl<CTestFrame>, public CUpdateUI {
public:
    // Registers the class name and the resource id from which the title and menu are taken.
    DECLARE_FRAME_WND_CLASS(L"WinKitTestFrame", IDR_TEST_FRAME)

    CTestFrame()
    {
        // An id must be added before UIEnable or UISetCheck act on it; an id that was never added
        // makes UIEnable return FALSE.
        UIAddMenuItem(ID_TEST_OPEN);
        UIAddMenuItem(ID_TEST_EXIT);
        UIAddMenuItem(ID_TEST_STATUS);
    }

    // clang-format off
    BEGIN_MSG_MAP(CTestFrame)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
        CHAIN_MSG_MAP(CUpdateUI)
        COMMAND_ID_HANDLER(ID_TEST_OPEN, OnOpen)
        CHAIN_MSG_MAP(CFrameWindowImpl<CTestFrame>)
    END_MSG_MAP()
    // clang-format on

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        // The bars are created during WM_CREATE so they exist for the first layout; m_hWndClient
        // becomes the view that the layout fits between them.
        CreateSimpleReBar();
        CreateSimpleStatusBar(L"Ready");
        m_hWndClient = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1,
                                         m_hWnd, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        return 0;
    }
    // Listed before CHAIN_MSG_MAP(CUpdateUI); clearing bHandled is what passes the message on to
    // that chain so the states are applied.
    LRESULT OnInitMenuPopup(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        // The window's own handler runs first and may change the states.
        UIEnable(ID_TEST_EXIT, m_bExitAllowed);
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnOpen(WORD, WORD, HWND, BOOL&)
    {
        ++m_nOpen;
        return 0;
    }
    // False by default, so Exit is grayed the first time the File popup opens.
    bool m_bExitAllowed = false;
    int m_nOpen = 0;
};

TEST(Frame, TakesTitleAndMenuFromItsResourceAndLaysOutItsBars)
{
    CTestFrame frame;
    RECT rc = {0, 0, 640, 480};
    ASSERT_NE(frame.CreateEx(nullptr, &rc), nullptr);
    EXPECT_EQ(frame.GetWindowText(), CStringW(L"WinKit test frame"));
    ASSERT_NE(frame.GetMenu(), nullptr);
    // The test expects three top-level menus; File sits at position 0 and the one holding
    // ID_TEST_STATUS at position 2.
    EXPECT_EQ(::GetMenuItemCount(frame.GetMenu()), 3);

    ::ShowWindow(frame, SW_SHOWNOACTIVATE);
    // Resizing triggers the layout of the bars and the client.
    frame.SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOMOVE);
    RECT rcClient, rcStatus, rcView;
    frame.GetClientRect(&rcClient);
    ::GetWindowRect(frame.m_hWndStatusBar, &rcStatus);
    ::GetWindowRect(frame.m_hWndClient, &rcView);
    ::MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rcStatus), 2);
    ::MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rcView), 2);
    // The status bar sits on the client bottom, the view ends at its top, and the view spans to
    // the right edge.
    EXPECT_EQ(rcStatus.bottom, rcClient.bottom);
    EXPECT_EQ(rcView.bottom, rcStatus.top);
    EXPECT_EQ(rcView.right, rcClient.right);

    // Hiding the status bar lets the client reach the bottom.
    ::ShowWindow(frame.m_hWndStatusBar, SW_HIDE);
    // The layout is rerun explicitly, and a hidden status bar must be left out of it.
    frame.UpdateLayout();
    ::GetWindowRect(frame.m_hWndClient, &rcView);
    ::MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&rcView), 2);
    EXPECT_EQ(rcView.bottom, rcClient.bottom);
    frame.DestroyWindow();
}

TEST(UpdateUI, AppliesStatesWhenAPopupOpensAndStopsDisabledAccelerators)
{
    CTestFrame frame;
    ASSERT_NE(frame.CreateEx(), nullptr);
    // Submenu positions 0 and 2 match the low word of the lParam sent with each WM_INITMENUPOPUP.
    HMENU hFile = ::GetSubMenu(frame.GetMenu(), 0);
    HMENU hView = ::GetSubMenu(frame.GetMenu(), 2);
    frame.UIEnable(ID_TEST_OPEN, FALSE);
    frame.UISetCheck(ID_TEST_STATUS, 1);
    // 12345 was never added, so UIEnable rejects it.
    EXPECT_FALSE(frame.UIEnable(12345, FALSE));  // not an element

    // Sent as the system sends it when a popup opens: position 0, not the system menu.
    frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hFile), MAKELPARAM(0, FALSE));
    EXPECT_TRUE(::GetMenuState(hFile, ID_TEST_OPEN, MF_BYCOMMAND) & MF_GRAYED);
    // Exit is grayed by OnInitMenuPopup, because m_bExitAllowed is still false.
    EXPECT_TRUE(::GetMenuState(hFile, ID_TEST_EXIT, MF_BYCOMMAND) & MF_GRAYED);
    frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hView), MAKELPARAM(2, FALSE));
    EXPECT_TRUE(::GetMenuState(hView, ID_TEST_STATUS, MF_BYCOMMAND) & MF_CHECKED);

    // The second round reverses every state and checks that each one is undone.
    frame.m_bExitAllowed = true;
    frame.UIEnable(ID_TEST_OPEN, TRUE);
    frame.UISetCheck(ID_TEST_STATUS, 0);
    frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hFile), MAKELPARAM(0, FALSE));
    frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hView), MAKELPARAM(2, FALSE));
    EXPECT_FALSE(::GetMenuState(hFile, ID_TEST_OPEN, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(hFile, ID_TEST_EXIT, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(hView, ID_TEST_STATUS, MF_BYCOMMAND) & MF_CHECKED);

    // A disabled command is not run from its accelerator; menu commands still reach the frame.
    frame.UIEnable(ID_TEST_OPEN, FALSE);
    // A high word of 1 marks an accelerator; this works only because the CUpdateUI chain precedes
    // the COMMAND_ID_HANDLER in the map.
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TEST_OPEN, 1), 0);
    EXPECT_EQ(frame.m_nOpen, 0);
    frame.UIEnable(ID_TEST_OPEN, TRUE);
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TEST_OPEN, 1), 0);
    EXPECT_EQ(frame.m_nOpen, 1);
    frame.DestroyWindow();
}

// Update UI with no window of its own, used only to drive child controls.
class CChildStates : public CUpdateUI {};

TEST(UpdateUI, AppliesStatesToChildControls)
{
    WinKitTest::CHostWindow host;
    HWND hCheck =
        ::CreateWindowExW(0, L"BUTTON", L"c", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 50, 20, host,
                          reinterpret_cast<HMENU>(50), ::GetModuleHandleW(nullptr), nullptr);
    CChildStates ui;
    // Child elements are looked up by id inside this container.
    ui.UIAddChildWindowContainer(host);
    // 50 matches the id passed as HMENU when the checkbox was created.
    ui.UIAddChildWindow(50);
    ui.UISetCheck(50, 1);
    ui.UIEnable(50, FALSE);
    // Pushes the recorded check and enable states onto the control.
    ui.UIUpdateChildWindows();
    EXPECT_EQ(::SendMessageW(hCheck, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(::IsWindowEnabled(hCheck));
    EXPECT_EQ(ui.UIGetCheck(50), 1);
    EXPECT_FALSE(ui.UIIsEnabled(50));
}

// ---- message loop ----------------------------------------------------------------------------

std::vector<std::string> g_loopLog;

// Reacts only to WM_APP + 50 and logs its name; returning TRUE consumes the message and stops the
// filters asked after it.
class CNamedFilter : public CMessageFilter {
public:
    CNamedFilter(const char* pszName, bool bTake) : m_name(pszName), m_bTake(bTake) {}
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message != WM_APP + 50)
            return FALSE;
        g_loopLog.push_back(m_name);
        return m_bTake;
    }
    std::string m_name;
    bool m_bTake;
};

// Ends the loop from its first idle time.
class CCountingIdle : public CIdleHandler {
public:
    // Posts quit with 7 on the first idle call; m_nCalls == 1 afterwards shows the loop ended
    // before a second idle call.
    BOOL OnIdle() override
    {
        if (++m_nCalls == 1)
            ::PostQuitMessage(7);
        return FALSE;
    }
    int m_nCalls = 0;
};

TEST(MessageLoop, AsksFiltersNewestFirstRunsIdleHandlersAndEndsWithTheQuitCode)
{
    CMessageLoop loop;
    // The module holds a pointer to this stack loop, one per thread, so a second add fails.
    ASSERT_TRUE(AppModule().AddMessageLoop(&loop));
    EXPECT_FALSE(AppModule().AddMessageLoop(&loop));  // one per thread
    EXPECT_EQ(AppModule().GetMessageLoop(), &loop);

    // The second filter declines and the first takes; asking the newest first gives the log
    // "second", "first".
    CNamedFilter first("first", true), second("second", false);
    CCountingIdle idle;
    EXPECT_TRUE(loop.AddMessageFilter(&first));
    EXPECT_TRUE(loop.AddMessageFilter(&second));
    EXPECT_FALSE(loop.AddMessageFilter(&second));
    EXPECT_TRUE(loop.AddIdleHandler(&idle));

    g_loopLog.clear();
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 50, 0, 0);
    // Run returns the exit code given to PostQuitMessage.
    EXPECT_EQ(loop.Run(), 7);
    EXPECT_EQ(g_loopLog, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(idle.m_nCalls, 1);

    EXPECT_TRUE(loop.RemoveMessageFilter(&second));
    EXPECT_FALSE(loop.RemoveMessageFilter(&second));
    EXPECT_TRUE(loop.RemoveIdleHandler(&idle));
    // The loop is removed before it goes out of scope, so the module is not left pointing at a
    // destroyed object.
    EXPECT_TRUE(AppModule().RemoveMessageLoop());
    EXPECT_EQ(AppModule().GetMessageLoop(), nullptr);
}

TEST(Module, KeepsTheProgramAndTheResourceInstanceApart)
{
    HINSTANCE hSelf = ::GetModuleHandleW(nullptr);
    EXPECT_EQ(AppModule().GetModuleInstance(), hSelf);
    // Loaded as a data file only to provide a second module handle.
    HMODULE hOther = ::LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hOther, nullptr);
    HINSTANCE hOld = AppModule().GetResourceInstance();
    AppModule().SetResourceInstance(hOther);
    // The free function GetResourceInstance follows the module's setting, while the module
    // instance stays the program's own.
    EXPECT_EQ(GetResourceInstance(), hOther);
    EXPECT_EQ(AppModule().GetModuleInstance(), hSelf);
    // Restored before FreeLibrary, so the current resource instance is never a freed handle.
    AppModule().SetResourceInstance(hOld);
    ::FreeLibrary(hOther);
}

}  // namespace
