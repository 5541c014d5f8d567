// The drawn frame on real windows: client area, hit testing, caption presses and releases, the
// unskinned fallback when a bitmap is missing, repaints per hit-code change and the region.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "SkinTestSupport.h"
#include "NcSkinFlag.h"
#include "WinKit/WindowImpl.h"
#include "WinNcSkinEx.h"

using Skin::NcSkinKind;

namespace {

// A top-level window with the skin mixed in. Default processing of presses and double clicks is
// recorded but not run: it would start the system's modal move loop.
class CTestFrame : public WinKit::CWindowImpl<CTestFrame>, public CWinNcSkinEx<CTestFrame> {
public:
    DECLARE_WND_CLASS(L"SkinTest_Frame")

    BEGIN_MSG_MAP(CTestFrame)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
    CHAIN_MSG_MAP(CWinNcSkinEx<CTestFrame>)
    END_MSG_MAP()

    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        m_defaults.push_back(uMsg);
        if (uMsg == WM_NCLBUTTONDOWN || uMsg == WM_NCLBUTTONDBLCLK)
            return 0;
        return WinKit::CWindowImplRoot::DefWindowProc(uMsg, wParam, lParam);
    }
    int CountDefaults(UINT uMsg) const
    {
        return static_cast<int>(std::count(m_defaults.begin(), m_defaults.end(), uMsg));
    }

    // The window stays hidden (a shown captioned window takes seconds to go away without a
    // window manager); the frame is painted once so its buttons have their places.
    HWND CreateAt(int x, int y, int cx, int cy, DWORD dwStyle = WS_OVERLAPPEDWINDOW)
    {
        RECT rc = {x, y, x + cx, y + cy};
        HWND h = Create(nullptr, &rc, L"Skinned window", dwStyle);
        if (h != nullptr) {
            DrawNcFrame();
            SkinTest::PumpMessages();
        }
        return h;
    }

    std::vector<UINT> m_defaults;
    std::vector<WPARAM> m_sysCommands;
    int m_nClose = 0;

private:
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        UpdateSkinRegion();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++m_nClose;
        return 0;
    }
    LRESULT OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        m_sysCommands.push_back(wParam & 0xFFF0);
        bHandled = FALSE;
        return 0;
    }
};

DWORD g_dwMajor = 10;
DWORD g_dwMinor = 0;

BOOL FakeVersion(OSVERSIONINFOW* pInfo)
{
    pInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
    pInfo->dwMajorVersion = g_dwMajor;
    pInfo->dwMinorVersion = g_dwMinor;
    return TRUE;
}

class NcSkinWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(SkinTest::StandInLibrary(), nullptr) << "stand-in resource library missing";
        m_pRes = new SkinTest::CResourceScope(SkinTest::StandInLibrary());
        g_dwMajor = 10;
        g_dwMinor = 0;
        m_pfnOld = WinKit::SetOsVersionQuery(FakeVersion);
    }
    void TearDown() override
    {
        if (m_frame.m_hWnd != nullptr)
            m_frame.DestroyWindow();
        SkinTest::PumpMessages();
        WinKit::SetOsVersionQuery(m_pfnOld);
        delete m_pRes;
    }

    // Screen point at a window-relative position.
    POINT At(int x, int y) const
    {
        RECT rc;
        ::GetWindowRect(m_frame.m_hWnd, &rc);
        POINT pt = {rc.left + x, rc.top + y};
        return pt;
    }
    LRESULT HitTest(POINT ptScreen)
    {
        return m_frame.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(ptScreen.x, ptScreen.y));
    }
    static POINT Centre(const RECT& rc)
    {
        POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        return pt;
    }
    static LPARAM ScreenLParam(POINT pt) { return MAKELPARAM(pt.x, pt.y); }
    bool SysCommandWaiting(WPARAM* pwParam)
    {
        MSG msg;
        if (!::PeekMessageW(&msg, m_frame.m_hWnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE)) {
            return false;
        }
        *pwParam = msg.wParam;
        return true;
    }

    CTestFrame m_frame;
    SkinTest::CResourceScope* m_pRes = nullptr;
    WinKit::OsVersionQuery m_pfnOld = nullptr;
};

}  // namespace

TEST_F(NcSkinWindow, ClientAreaLeavesTheCaptionStripAndThinBorders)
{
    struct Case {
        DWORD dwMajor, dwMinor;
        int d;
    };
    const Case cases[] = {{10, 0, 24}, {6, 1, 26}, {5, 1, 26}};
    for (const Case& c : cases) {
        g_dwMajor = c.dwMajor;
        g_dwMinor = c.dwMinor;
        CTestFrame frame;
        ASSERT_TRUE(frame.LoadSkinBitmaps(NcSkinKind::Main));
        ASSERT_NE(frame.CreateAt(100, 100, 400, 300), nullptr);
        RECT rcClient;
        frame.GetClientRect(&rcClient);
        EXPECT_EQ(rcClient.right, 400 - 4) << c.dwMajor;
        EXPECT_EQ(rcClient.bottom, 300 - (c.d + 2) - 2) << c.dwMajor;
        POINT pt = {0, 0};
        frame.ClientToScreen(&pt);
        EXPECT_EQ(pt.x, 102);
        EXPECT_EQ(pt.y, 100 + c.d + 2);
        frame.DestroyWindow();
    }
}

TEST_F(NcSkinWindow, HitTestFindsButtonsCaptionAndSizingZones)
{
    ASSERT_TRUE(m_frame.LoadSkinBitmaps(NcSkinKind::Main));
    ASSERT_NE(m_frame.CreateAt(100, 100, 400, 300), nullptr);
    Skin::NcButtonRects r = m_frame.GetButtonRects();
    ASSERT_FALSE(::IsRectEmpty(&r.rcClose)) << "the frame was never painted";
    EXPECT_EQ(HitTest(Centre(r.rcClose)), HTCLOSE);
    EXPECT_EQ(HitTest(Centre(r.rcMax)), HTMAXBUTTON);
    EXPECT_EQ(HitTest(Centre(r.rcMin)), HTMINBUTTON);
    EXPECT_EQ(HitTest(Centre(r.rcIcon)), HTSYSMENU);
    EXPECT_EQ(HitTest(At(150, 12)), HTCAPTION);
    EXPECT_EQ(HitTest(At(0, 0)), HTTOPLEFT);
    EXPECT_EQ(HitTest(At(1, 150)), HTLEFT);
    EXPECT_EQ(HitTest(At(399, 299)), HTBOTTOMRIGHT);
    EXPECT_EQ(HitTest(At(200, 150)), HTCLIENT);
    // The buttons sit at the right of the caption, close outermost.
    RECT rcWnd;
    m_frame.GetWindowRect(&rcWnd);
    EXPECT_EQ(r.rcClose.right, rcWnd.right - 4);
    EXPECT_EQ(r.rcMax.right, r.rcClose.left);
    EXPECT_EQ(r.rcMin.right, r.rcMax.left);
}

TEST_F(NcSkinWindow, MissingBitmapLeavesTheWindowUnskinned)
{
    // The test program holds no skin bitmaps at all.
    SkinTest::CResourceScope noBitmaps(::GetModuleHandleW(nullptr));
    ASSERT_FALSE(m_frame.LoadSkinBitmaps(NcSkinKind::Main));
    EXPECT_FALSE(m_frame.IsSkinOn());
    ASSERT_NE(m_frame.CreateAt(100, 100, 400, 300), nullptr);

    // The system's frame: the client area the style asks for, no region, default hit tests.
    RECT rcExpected = {0, 0, 0, 0};
    ::AdjustWindowRectEx(&rcExpected, WS_OVERLAPPEDWINDOW, FALSE, 0);
    RECT rcClient;
    m_frame.GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.right, 400 - (rcExpected.right - rcExpected.left));
    EXPECT_EQ(rcClient.bottom, 300 - (rcExpected.bottom - rcExpected.top));
    HRGN hRgn = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(::GetWindowRgn(m_frame.m_hWnd, hRgn), ERROR);
    ::DeleteObject(hRgn);
    EXPECT_EQ(HitTest(At(200, 150)), HTCLIENT);
    EXPECT_EQ(m_frame.GetPaintCount(), 0u);
    EXPECT_TRUE(m_frame.m_defaults.empty()) << "the skin's map took part while off";

    // The login kind alike, after the window exists; the window keeps working.
    CTestFrame login;
    ASSERT_NE(login.CreateAt(120, 120, 300, 200, WS_POPUP | WS_CAPTION | WS_SYSMENU), nullptr);
    EXPECT_FALSE(login.LoadSkinBitmaps(NcSkinKind::Login));
    EXPECT_FALSE(login.IsSkinOn());
    EXPECT_TRUE(login.IsWindow());
    login.DestroyWindow();
}

TEST_F(NcSkinWindow, SkinnedWindowGetsRoundedUpperCorners)
{
    ASSERT_TRUE(m_frame.LoadSkinBitmaps(NcSkinKind::Main));
    ASSERT_NE(m_frame.CreateAt(100, 100, 380, 300), nullptr);
    // Every size change (the owner's WM_SIZE) gives the window its region anew.
    m_frame.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HRGN hRgn = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(m_frame.m_hWnd, hRgn), ERROR);
    EXPECT_FALSE(::PtInRegion(hRgn, 0, 0));  // rounded away
    EXPECT_FALSE(::PtInRegion(hRgn, 399, 0));
    EXPECT_TRUE(::PtInRegion(hRgn, 200, 0));
    EXPECT_TRUE(::PtInRegion(hRgn, 0, 299));  // lower corners stay square
    EXPECT_TRUE(::PtInRegion(hRgn, 399, 299));
    ::DeleteObject(hRgn);
}

TEST_F(NcSkinWindow, CaptionPressOfTheMainWindowMovesOnlyOnce)
{
    ASSERT_TRUE(m_frame.LoadSkinBitmaps(NcSkinKind::Main));
    ASSERT_NE(m_frame.CreateAt(100, 100, 400, 300), nullptr);
    SkinTest::PumpMessages();
    m_frame.SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, ScreenLParam(At(150, 12)));
    // The default processing runs the move; no second move command is queued behind it.
    EXPECT_EQ(m_frame.CountDefaults(WM_NCLBUTTONDOWN), 1);
    WPARAM wParam = 0;
    EXPECT_FALSE(SysCommandWaiting(&wParam)) << "posted " << std::hex << wParam;
}

TEST_F(NcSkinWindow, CaptionPressOfTheLoginWindowPostsOneMove)
{
    ASSERT_NE(
        m_frame.CreateAt(100, 100, 400, 300, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
        nullptr);
    ASSERT_TRUE(m_frame.LoadSkinBitmaps(NcSkinKind::Login));
    SkinTest::PumpMessages();
    m_frame.SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, ScreenLParam(At(150, 12)));
    EXPECT_EQ(m_frame.CountDefaults(WM_NCLBUTTONDOWN), 0);
    WPARAM wParam = 0;
    ASSERT_TRUE(SysCommandWaiting(&wParam));
    EXPECT_EQ(wParam, static_cast<WPARAM>(SC_MOVE | HTCAPTION));
    EXPECT_FALSE(SysCommandWaiting(&wParam));
}

TEST_F(NcSkinWindow, CloseButtonClosesOnlyWhenReleasedOverIt)
{
    ASSERT_TRUE(m_frame.LoadSkinBitmaps(NcSkinKind::Main));
    ASSERT_NE(m_frame.CreateAt(100, 100, 400, 300), nullptr);
    const POINT ptClose = Centre(m_frame.GetButtonRects().rcClose);

    // Pressed, then released outside: nothing closes, the button is normal again.
    m_frame.SendMessage(WM_NCLBUTTONDOWN, HTCLOSE, ScreenLParam(ptClose));
    EXPECT_TRUE(m_frame.IsClosePressed());
    EXPECT_EQ(::GetCapture(), m_frame.m_hWnd);
    m_frame.SendMessage(WM_NCLBUTTONUP, HTCAPTION, ScreenLParam(At(150, 12)));
    EXPECT_EQ(m_frame.m_nClose, 0);
    EXPECT_FALSE(m_frame.IsClosePressed());
    EXPECT_NE(::GetCapture(), m_frame.m_hWnd);

    // Pressed, then the captured release over the button (client coordinates): WM_CLOSE.
    m_frame.SendMessage(WM_NCLBUTTONDOWN, HTCLOSE, ScreenLParam(ptClose));
    POINT ptClient = ptClose;
    m_frame.ScreenToClient(&ptClient);
    m_frame.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptClient.x, ptClient.y));
    EXPECT_EQ(m_frame.m_nClose, 1);
    EXPECT_FALSE(m_frame.IsClosePressed());

    // A release over close without a press there does nothing either.
    m_frame.SendMessage(WM_NCLBUTTONUP, HTCLOSE, ScreenLParam(ptClose));
    EXPECT_EQ(m_frame.m_nClose, 1);
}

TEST_F(NcSkinWindow, MaximiseAndRestoreThroughTheCaptionButton)
{
    ASSERT_TRUE(m_frame.LoadSkinBitmaps(NcSkinKind::Main));
    ASSERT_NE(m_frame.CreateAt(100, 100, 400, 300), nullptr);
    POINT pt = Centre(m_frame.GetButtonRects().rcMax);
    m_frame.SendMessage(WM_NCLBUTTONDOWN, HTMAXBUTTON, ScreenLParam(pt));
    EXPECT_TRUE(m_frame.IsMaxPressed());
    m_frame.SendMessage(WM_NCLBUTTONUP, HTMAXBUTTON, ScreenLParam(pt));
    EXPECT_FALSE(m_frame.IsMaxPressed());
    ASSERT_FALSE(m_frame.m_sysCommands.empty());
    EXPECT_EQ(m_frame.m_sysCommands.front(), static_cast<WPARAM>(SC_MAXIMIZE));

    // Maximised (the state is set directly: without a window manager the system would wait for
    // one): no sizing zones, a press outside the buttons is consumed without a move, and the
    // button restores.
    m_frame.ModifyStyle(0, WS_MAXIMIZE);
    ASSERT_TRUE(m_frame.IsZoomed());
    m_frame.DrawNcFrame();
    EXPECT_NE(HitTest(At(1, 150)), HTLEFT);
    EXPECT_NE(HitTest(At(399, 299)), HTBOTTOMRIGHT);
    m_frame.SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, ScreenLParam(At(150, 12)));
    EXPECT_EQ(m_frame.CountDefaults(WM_NCLBUTTONDOWN), 0);
    m_frame.m_sysCommands.clear();
    pt = Centre(m_frame.GetButtonRects().rcMax);
    m_frame.SendMessage(WM_NCLBUTTONDOWN, HTMAXBUTTON, ScreenLParam(pt));
    m_frame.SendMessage(WM_NCLBUTTONUP, HTMAXBUTTON, ScreenLParam(pt));
    ASSERT_FALSE(m_frame.m_sysCommands.empty());
    EXPECT_EQ(m_frame.m_sysCommands.front(), static_cast<WPARAM>(SC_RESTORE));
    m_frame.ModifyStyle(WS_MAXIMIZE, 0);

    // Without the maximise box the button does nothing.
    m_frame.ModifyStyle(WS_MAXIMIZEBOX, 0);
    m_frame.m_sysCommands.clear();
    m_frame.SendMessage(WM_NCLBUTTONDOWN, HTMAXBUTTON, ScreenLParam(pt));
    m_frame.SendMessage(WM_NCLBUTTONUP, HTMAXBUTTON, ScreenLParam(pt));
    EXPECT_TRUE(m_frame.m_sysCommands.empty());
}

TEST_F(NcSkinWindow, DoubleClickOnTheIconCloses)
{
    ASSERT_TRUE(m_frame.LoadSkinBitmaps(NcSkinKind::Main));
    ASSERT_NE(m_frame.CreateAt(100, 100, 400, 300), nullptr);
    m_frame.SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, ScreenLParam(At(150, 12)));
    EXPECT_EQ(m_frame.m_nClose, 0);
    EXPECT_EQ(m_frame.CountDefaults(WM_NCLBUTTONDBLCLK), 1);  // maximises or restores
    m_frame.SendMessage(WM_NCLBUTTONDBLCLK, HTSYSMENU,
                        ScreenLParam(Centre(m_frame.GetButtonRects().rcIcon)));
    EXPECT_EQ(m_frame.m_nClose, 1);
}

TEST_F(NcSkinWindow, MouseMovesRepaintOncePerHitCodeChange)
{
    ASSERT_TRUE(m_frame.LoadSkinBitmaps(NcSkinKind::Main));
    ASSERT_NE(m_frame.CreateAt(100, 100, 400, 300), nullptr);
    Skin::NcButtonRects r = m_frame.GetButtonRects();
    unsigned n0 = m_frame.GetPaintCount();
    m_frame.SendMessage(WM_NCMOUSEMOVE, HTMINBUTTON, ScreenLParam(Centre(r.rcMin)));
    EXPECT_EQ(m_frame.GetPaintCount(), n0 + 1);
    m_frame.SendMessage(WM_NCMOUSEMOVE, HTMINBUTTON, ScreenLParam(Centre(r.rcMin)));
    EXPECT_EQ(m_frame.GetPaintCount(), n0 + 1);
    m_frame.SendMessage(WM_NCMOUSEMOVE, HTCLOSE, ScreenLParam(Centre(r.rcClose)));
    EXPECT_EQ(m_frame.GetPaintCount(), n0 + 2);
    EXPECT_EQ(m_frame.GetLastHitCode(), HTCLOSE);
    m_frame.SendMessage(WM_NCMOUSELEAVE, 0, 0);
    EXPECT_EQ(m_frame.GetPaintCount(), n0 + 3);
    EXPECT_EQ(m_frame.GetLastHitCode(), 0);
    // Moves over the caption and the borders also reach the default processing.
    m_frame.SendMessage(WM_NCMOUSEMOVE, HTCAPTION, ScreenLParam(At(150, 12)));
    m_frame.SendMessage(WM_NCMOUSEMOVE, HTLEFT, ScreenLParam(At(1, 150)));
    EXPECT_EQ(m_frame.CountDefaults(WM_NCMOUSEMOVE), 2);
}

TEST_F(NcSkinWindow, FrameMessagesAreAnsweredByTheSkin)
{
    ASSERT_TRUE(m_frame.LoadSkinBitmaps(NcSkinKind::Main));
    ASSERT_NE(m_frame.CreateAt(100, 100, 400, 300), nullptr);
    unsigned n0 = m_frame.GetPaintCount();
    EXPECT_EQ(m_frame.SendMessage(WM_NCACTIVATE, FALSE), 1);
    EXPECT_EQ(m_frame.SendMessage(0x00AE), 0);
    EXPECT_EQ(m_frame.SendMessage(0x00AF), 0);
    EXPECT_EQ(m_frame.GetPaintCount(), n0 + 3);

    // Text and icon are kept by the default processing, then the frame is painted over.
    m_frame.SetWindowText(L"New title");
    EXPECT_EQ(m_frame.GetWindowText(), CStringW(L"New title"));
    HICON hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    m_frame.SetIcon(hIcon, FALSE);
    EXPECT_EQ(reinterpret_cast<HICON>(m_frame.SendMessage(WM_GETICON, ICON_SMALL)), hIcon);
    EXPECT_EQ(m_frame.GetPaintCount(), n0 + 5);
}

TEST_F(NcSkinWindow, WindowWithoutCaptionKeepsTheSystemFrame)
{
    ASSERT_TRUE(m_frame.LoadSkinBitmaps(NcSkinKind::Main));
    ASSERT_NE(m_frame.CreateAt(100, 100, 400, 300, WS_POPUP | WS_BORDER), nullptr);
    RECT rcClient;
    m_frame.GetClientRect(&rcClient);
    RECT rcExpected = {0, 0, 0, 0};
    ::AdjustWindowRectEx(&rcExpected, WS_POPUP | WS_BORDER, FALSE, 0);
    EXPECT_EQ(rcClient.right, 400 - (rcExpected.right - rcExpected.left));
    EXPECT_EQ(m_frame.GetPaintCount(), 0u);
    // No caption band either: the top of the window is its client area.
    POINT pt = At(200, 12);
    EXPECT_EQ(HitTest(pt), HTCLIENT);
}
