// Command bar: popup stepping and mnemonics without a window, then the bar in a frame: popups
// opened by click and key, switching between popups with the arrow keys and the mouse, the
// popup index reported to the frame, owner-drawn items given back afterwards, and commands.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "WinKit/CommandBar.h"
#include "WinKit/Frame.h"
#include "WinKit/MessageLoop.h"
#include "WinKit/Module.h"
#include "WinKitTestUtil.h"
#include "winkit_test_ids.h"

using namespace WinKit;

namespace {

TEST(CommandBarNavigation, StepsAroundThePopups)
{
    struct Case {
        int nCurrent, nCount, nDelta, nExpected;
    };
    const Case cases[] = {
        {0, 3, 1, 1},  {2, 3, 1, 0},   {0, 3, -1, 2}, {1, 3, -1, 0},
        {-1, 3, 1, 0}, {-1, 3, -1, 2}, {0, 0, 1, -1}, {0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandBarStepIndex(c.nCurrent, c.nCount, c.nDelta), c.nExpected)
            << c.nCurrent << "/" << c.nCount << "/" << c.nDelta;
    }
}

TEST(CommandBarNavigation, FindsMnemonics)
{
    HMENU hMenu = ::CreateMenu();
    ::AppendMenuW(hMenu, MF_STRING, 1, L"&File");
    ::AppendMenuW(hMenu, MF_STRING, 2, L"Save && &Quit");
    ::AppendMenuW(hMenu, MF_STRING, 3, L"No mnemonic");
    ::AppendMenuW(hMenu, MF_STRING, 4, L"&\x5e2e\x52a9");
    EXPECT_EQ(FindMenuMnemonic(hMenu, L'f'), 0);
    EXPECT_EQ(FindMenuMnemonic(hMenu, L'F'), 0);
    EXPECT_EQ(FindMenuMnemonic(hMenu, L'q'), 1);
    EXPECT_EQ(FindMenuMnemonic(hMenu, L' '), -1);  // "&&" is no mnemonic
    EXPECT_EQ(FindMenuMnemonic(hMenu, L'n'), -1);
    EXPECT_EQ(FindMenuMnemonic(hMenu, L'\x5e2e'), 3);
    EXPECT_EQ(FindMenuMnemonic(nullptr, L'f'), -1);
    ::DestroyMenu(hMenu);
}

// A bar that counts its owner-drawn items.
class CCountingBar : public CCommandBarCtrl {
public:
    DECLARE_WND_SUPERCLASS(L"WinKitTestCommandBar", TOOLBARCLASSNAMEW)
    void DrawItem(LPDRAWITEMSTRUCT pDis) override
    {
        ++m_nDrawn;
        CCommandBarCtrl::DrawItem(pDis);
    }
    void MeasureItem(LPMEASUREITEMSTRUCT pMis) override
    {
        ++m_nMeasured;
        CCommandBarCtrl::MeasureItem(pMis);
    }
    int m_nDrawn = 0;
    int m_nMeasured = 0;
};

class CBarFrame : public CFrameWindowImpl<CBarFrame> {
public:
    DECLARE_FRAME_WND_CLASS(L"WinKitTestBarFrame", 0)
    // clang-format off
    BEGIN_MSG_MAP(CBarFrame)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
        COMMAND_RANGE_HANDLER(ID_TEST_OPEN, ID_TEST_STATUS, OnCommand)
        CHAIN_MSG_MAP(CFrameWindowImpl<CBarFrame>)
    END_MSG_MAP()
    // clang-format on

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        RECT rc = {0, 0, 300, 24};
        m_bar.Create(m_hWnd, &rc, nullptr,
                     WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | CCS_NODIVIDER |
                         CCS_NORESIZE | CCS_NOPARENTALIGN | TBSTYLE_FLAT | TBSTYLE_LIST);
        m_bar.LoadMenu(IDR_TEST_FRAME);
        return 0;
    }
    LRESULT OnInitMenuPopup(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
    {
        if (reinterpret_cast<HMENU>(wParam) == ::GetSubMenu(m_bar.GetMenu(), LOWORD(lParam))) {
            m_popups.push_back(LOWORD(lParam));
        }
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnCommand(WORD, WORD wID, HWND, BOOL&)
    {
        m_commands.push_back(wID);
        return 0;
    }

    CCountingBar m_bar;
    std::vector<int> m_popups;
    std::vector<int> m_commands;
};

// Input for the menu loops, one step per timer tick: a tick comes only when the queue is empty,
// so each step is handled (and a popup switch done) before the next. Once the script is used up
// the ticks go on pressing Escape, so that a failing test cannot leave a menu open.
struct ScriptStep {
    UINT vk;   // key to press, or 0 for a mouse move
    POINT pt;  // screen point of the mouse move
};
std::vector<ScriptStep> g_script;
size_t g_nStep = 0;
int g_nSpareEscapes = 0;

void CALLBACK ScriptTick(HWND hWnd, UINT, UINT_PTR id, DWORD)
{
    if (g_nStep < g_script.size()) {
        const ScriptStep& step = g_script[g_nStep++];
        if (step.vk != 0) {
            ::PostMessageW(hWnd, WM_KEYDOWN, step.vk, 1);
        } else {
            ::SetCursorPos(step.pt.x, step.pt.y);
            POINT c = step.pt;
            ::ScreenToClient(hWnd, &c);
            ::PostMessageW(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
        }
    } else if (++g_nSpareEscapes < 10) {
        ::PostMessageW(hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
    } else {
        ::KillTimer(hWnd, id);
    }
}

class CommandBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AppModule().AddMessageLoop(&m_loop));
        RECT rc = {50, 50, 650, 450};
        ASSERT_NE(m_frame.CreateEx(nullptr, &rc), nullptr);
        ::ShowWindow(m_frame, SW_SHOW);
        ::SetForegroundWindow(m_frame);
        WinKitTest::PumpMessages();
    }
    void TearDown() override
    {
        if (m_frame.IsWindow())
            m_frame.DestroyWindow();
        AppModule().RemoveMessageLoop();
    }
    void RunScript(std::vector<ScriptStep> script)
    {
        g_script = std::move(script);
        g_nStep = 0;
        g_nSpareEscapes = 0;
        ::SetTimer(m_frame.m_bar, 77, 40, ScriptTick);
    }
    void EndScript()
    {
        ::KillTimer(m_frame.m_bar, 77);
        m_frame.m_bar.SetKeyboardMode(-1);
        WinKitTest::PumpMessages();
    }
    static ScriptStep Key(UINT vk) { return ScriptStep{vk, POINT{0, 0}}; }
    POINT ButtonCentre(int n)
    {
        RECT rc;
        m_frame.m_bar.GetItemRect(n, &rc);
        POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::ClientToScreen(m_frame.m_bar, &pt);
        return pt;
    }

    CMessageLoop m_loop;
    CBarFrame m_frame;
};

TEST_F(CommandBar, ShowsOneButtonPerPopup)
{
    EXPECT_EQ(m_frame.m_bar.GetButtonCount(), 3);
    EXPECT_EQ(m_frame.m_bar.GetCommandTarget(), m_frame.m_hWnd);
    EXPECT_EQ(m_loop.RemoveMessageFilter(&m_frame.m_bar), TRUE);  // it registered itself
    m_loop.AddMessageFilter(&m_frame.m_bar);
}

TEST_F(CommandBar, ArrowKeysMoveBetweenPopupsAndEscapeLeavesThemInKeyboardMode)
{
    RunScript({Key(VK_RIGHT), Key(VK_ESCAPE)});
    ASSERT_TRUE(m_frame.m_bar.OpenPopup(0, false));
    EXPECT_EQ(m_frame.m_popups, (std::vector<int>{0, 1}));
    EXPECT_EQ(m_frame.m_bar.GetOpenPopup(), -1);
    EXPECT_TRUE(m_frame.m_bar.IsKeyboardMode());
    EXPECT_EQ(m_frame.m_bar.GetHotItem(), 1);
    EndScript();

    // Left from the first popup wraps to the last.
    m_frame.m_popups.clear();
    RunScript({Key(VK_LEFT), Key(VK_ESCAPE)});
    m_frame.m_bar.OpenPopup(0, false);
    EXPECT_EQ(m_frame.m_popups, (std::vector<int>{0, 2}));
    EndScript();
}

TEST_F(CommandBar, RightOverASubmenuItemOpensTheSubmenuInstead)
{
    // Edit: Copy, More >. Down twice selects "More", Right opens its submenu (no switch),
    // Escape closes the submenu, Escape closes the popup.
    RunScript({Key(VK_DOWN), Key(VK_DOWN), Key(VK_RIGHT), Key(VK_ESCAPE), Key(VK_ESCAPE)});
    m_frame.m_bar.OpenPopup(1, false);
    EXPECT_EQ(m_frame.m_popups, (std::vector<int>{1}));
    EndScript();
}

TEST_F(CommandBar, ChosenItemsArePostedAsCommandsAndItemsAreGivenBack)
{
    RunScript({Key(VK_DOWN), Key(VK_RETURN)});
    m_frame.m_bar.OpenPopup(0, false);
    EndScript();
    EXPECT_EQ(m_frame.m_commands, (std::vector<int>{ID_TEST_OPEN}));
    EXPECT_GT(m_frame.m_bar.m_nMeasured, 0);
    EXPECT_GT(m_frame.m_bar.m_nDrawn, 0);
    EXPECT_FALSE(m_frame.m_bar.IsKeyboardMode());

    // The popup's items are plain string items again, with their own text.
    HMENU hFile = ::GetSubMenu(m_frame.m_bar.GetMenu(), 0);
    MENUITEMINFOW mii = {};
    wchar_t sz[64] = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_DATA;
    mii.dwTypeData = sz;
    mii.cch = 64;
    ASSERT_TRUE(::GetMenuItemInfoW(hFile, 0, TRUE, &mii));
    EXPECT_FALSE(mii.fType & MFT_OWNERDRAW);
    EXPECT_STREQ(sz, L"&Open\tCtrl+O");
    EXPECT_EQ(mii.dwItemData, 0u);
    mii.fMask = MIIM_FTYPE;
    ASSERT_TRUE(::GetMenuItemInfoW(hFile, 1, TRUE, &mii));
    EXPECT_TRUE(mii.fType & MFT_SEPARATOR);
    EXPECT_FALSE(mii.fType & MFT_OWNERDRAW);
}

TEST_F(CommandBar, KeyboardModeAndMnemonicsThroughTheMessageFilter)
{
    MSG msg = {};
    msg.hwnd = m_frame;
    msg.message = WM_SYSKEYDOWN;
    msg.wParam = VK_MENU;
    EXPECT_FALSE(m_loop.PreTranslateMessage(&msg));
    msg.message = WM_SYSKEYUP;
    EXPECT_TRUE(m_loop.PreTranslateMessage(&msg));  // Alt alone: the bar takes the keyboard
    EXPECT_TRUE(m_frame.m_bar.IsKeyboardMode());
    EXPECT_EQ(m_frame.m_bar.GetHotItem(), 0);

    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RIGHT;
    EXPECT_TRUE(m_loop.PreTranslateMessage(&msg));
    EXPECT_EQ(m_frame.m_bar.GetHotItem(), 1);
    msg.wParam = VK_ESCAPE;
    EXPECT_TRUE(m_loop.PreTranslateMessage(&msg));
    EXPECT_FALSE(m_frame.m_bar.IsKeyboardMode());

    // Alt+V opens the third popup with its first item selected; Enter runs it.
    RunScript({Key(VK_RETURN)});
    msg.message = WM_SYSCHAR;
    msg.wParam = L'v';
    EXPECT_TRUE(m_loop.PreTranslateMessage(&msg));
    EXPECT_EQ(m_frame.m_popups, (std::vector<int>{2}));
    EndScript();
    EXPECT_EQ(m_frame.m_commands, (std::vector<int>{ID_TEST_STATUS}));

    // Keys for other windows are none of the bar's business.
    WinKitTest::CHostWindow other;
    msg.hwnd = other;
    msg.message = WM_SYSCHAR;
    msg.wParam = L'f';
    EXPECT_FALSE(m_loop.PreTranslateMessage(&msg));
}

TEST_F(CommandBar, MouseOverAnotherButtonSwitchesPopups)
{
    ::SetCursorPos(ButtonCentre(0).x, ButtonCentre(0).y);
    WinKitTest::PumpMessages();
    RunScript({ScriptStep{0, ButtonCentre(2)}, Key(VK_ESCAPE)});
    m_frame.m_bar.OpenPopup(0, false);
    ASSERT_GE(m_frame.m_popups.size(), 2u);
    EXPECT_EQ(m_frame.m_popups[0], 0);
    EXPECT_EQ(m_frame.m_popups[1], 2);
    EndScript();
}

}  // namespace
