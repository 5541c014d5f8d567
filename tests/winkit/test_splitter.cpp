// Splitter: the layout arithmetic on its own, then the window's modes (proportional, single
// pane, non-interactive) and dragging.
#include <gtest/gtest.h>

#include <windows.h>

#include "WinKit/Splitter.h"
#include "WinKit/SplitterLayout.h"
#include "WinKitTestUtil.h"

using namespace WinKit;

namespace {

// Every splitter rectangle starts at the origin, so pane and bar coordinates in the tests equal
// offsets into the extent.
SplitterMetrics Metrics(int cx, int cy, bool bVertical, int cxyBar, int cxyEdge, int cxyMin)
{
    SplitterMetrics m;
    ::SetRect(&m.rcSplitter, 0, 0, cx, cy);
    m.bVertical = bVertical;
    m.cxyBar = cxyBar;
    m.cxyBarEdge = cxyEdge;
    m.cxyMin = cxyMin;
    return m;
}

bool RectIs(const RECT& rc, int l, int t, int r, int b)
{
    return rc.left == l && rc.top == t && rc.right == r && rc.bottom == b;
}

TEST(SplitterLayout, ClampsToTheMinimumPaneSizes)
{
    struct Case {
        int nExtent, nMin, nPos, nExpected;
    };
    const Case cases[] = {
        {1000, 200, 500, 500},  // inside
        {1000, 200, 50, 200},   // first pane too small
        {1000, 200, -1, 200},   // unset clamps to the minimum
        {1000, 200, 900, 795},  // second pane too small: 1000 - 5 - 200
        {300, 200, 100, 200},   // no room for both minimums: the first pane keeps its own
        {0, 0, 40, 0},          // no size at all
    };
    for (const Case& c : cases) {
        // Bar 4 plus edge 1 makes the bar occupy 5 pixels; with bVertical the extent is the width.
        SplitterMetrics m = Metrics(c.nExtent, 100, true, 4, 1, c.nMin);
        EXPECT_EQ(ClampSplitterPos(m, c.nPos), c.nExpected)
            << c.nExtent << "/" << c.nMin << "/" << c.nPos;
    }
}

TEST(SplitterLayout, PanesAndBarOfBothDirections)
{
    SplitterMetrics v = Metrics(800, 600, true, 4, 1, 0);
    RECT rc;
    // Position 200 with bar 4 and edge 1 gives a bar from 200 up to 205; pane 0 ends at the
    // position and pane 1 starts where the bar ends.
    ASSERT_TRUE(GetSplitterBarRect(v, 200, &rc));
    EXPECT_TRUE(RectIs(rc, 200, 0, 205, 600));
    // A single-pane argument of -1 means both panes are shown.
    ASSERT_TRUE(GetSplitterPaneRect(v, 200, -1, 0, &rc));
    EXPECT_TRUE(RectIs(rc, 0, 0, 200, 600));
    ASSERT_TRUE(GetSplitterPaneRect(v, 200, -1, 1, &rc));
    EXPECT_TRUE(RectIs(rc, 205, 0, 800, 600));

    // A horizontal bar with edge 2 is 6 pixels tall, from y 150 to 156.
    SplitterMetrics h = Metrics(800, 600, false, 4, 2, 0);
    ASSERT_TRUE(GetSplitterBarRect(h, 150, &rc));
    EXPECT_TRUE(RectIs(rc, 0, 150, 800, 156));
    ASSERT_TRUE(GetSplitterPaneRect(h, 150, -1, 1, &rc));
    EXPECT_TRUE(RectIs(rc, 0, 156, 800, 600));

    // Unset position: no bar and no pane places; single-pane mode: the whole rectangle.
    EXPECT_FALSE(GetSplitterBarRect(v, -1, &rc));
    EXPECT_FALSE(GetSplitterPaneRect(v, -1, -1, 0, &rc));
    // In single-pane mode pane 1 gets the whole rectangle even with no position, and pane 0 gets
    // no place at all.
    ASSERT_TRUE(GetSplitterPaneRect(v, -1, 1, 1, &rc));
    EXPECT_TRUE(RectIs(rc, 0, 0, 800, 600));
    EXPECT_FALSE(GetSplitterPaneRect(v, 200, 1, 0, &rc));

    // A pane never gets a negative size.
    SplitterMetrics tight = Metrics(100, 50, true, 4, 1, 0);
    // 98 plus the 5-pixel bar passes the width of 100, so pane 1's left edge is held at its right
    // edge.
    ASSERT_TRUE(GetSplitterPaneRect(tight, 98, -1, 1, &rc));
    EXPECT_EQ(rc.left, rc.right);
}

TEST(SplitterLayout, ProportionalPositionsRoundTrip)
{
    // Room is 1005 minus 4 minus 1, i.e. 1000; the proportional scale is 10000 for the whole room,
    // so 250 maps to 2500 and back. At room 2000 the same 2500 gives 500.
    SplitterMetrics m = Metrics(1005, 600, true, 4, 1, 0);  // room 1000
    EXPECT_EQ(SplitterPosToProportional(m, 250), 2500);
    EXPECT_EQ(SplitterProportionalToPos(m, 2500), 250);
    SplitterMetrics wide = Metrics(2005, 600, true, 4, 1, 0);
    EXPECT_EQ(SplitterProportionalToPos(wide, 2500), 500);
    SplitterMetrics empty = Metrics(0, 0, true, 4, 1, 0);
    // A splitter without size gives 0 rather than a share.
    EXPECT_EQ(SplitterPosToProportional(empty, 200), 0);
    // At room 1000 each position maps to ten times itself, so every step of 37 must come back
    // exactly.
    for (int nPos = 0; nPos <= 1000; nPos += 37) {
        EXPECT_EQ(SplitterProportionalToPos(m, SplitterPosToProportional(m, nPos)), nPos);
    }
}

TEST(SplitterLayout, BarHitTest)
{
    SplitterMetrics m = Metrics(800, 600, true, 4, 1, 0);
    // The bar spans x 200 to 204: 202 is on it, 205 is past it, and neither single-pane mode nor
    // an unset position has a bar.
    EXPECT_TRUE(IsOverSplitterBar(m, 200, -1, POINT{202, 10}));
    EXPECT_FALSE(IsOverSplitterBar(m, 200, -1, POINT{205, 10}));
    EXPECT_FALSE(IsOverSplitterBar(m, 200, 0, POINT{202, 10}));
    EXPECT_FALSE(IsOverSplitterBar(m, -1, -1, POINT{0, 10}));
}

class SplitterWindow : public ::testing::Test {
protected:
    // The splitter is created with no size so each test decides when the first layout happens
    // through Resize; both panes are its children.
    void SetUp() override
    {
        ::SetWindowPos(m_host, nullptr, 0, 0, 900, 700, SWP_NOZORDER);
        RECT rc = {0, 0, 0, 0};
        ASSERT_NE(m_splitter.Create(m_host, &rc, nullptr,
                                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS),
                  nullptr);
        m_hPane[0] = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1,
                                       m_splitter, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        m_hPane[1] = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1,
                                       m_splitter, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    // Screen coordinates are mapped into the splitter's client area so they compare directly with
    // splitter positions.
    RECT PaneRect(int n)
    {
        RECT rc;
        ::GetWindowRect(m_hPane[n], &rc);
        ::MapWindowPoints(nullptr, m_splitter, reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }
    // The tests read pane rectangles right after this, relying on the resize to lay the panes out.
    void Resize(int cx, int cy) { m_splitter.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER); }

    WinKitTest::CHostWindow m_host;
    CSplitterWindow m_splitter{true};
    HWND m_hPane[2] = {};
};

TEST_F(SplitterWindow, PositionSetBeforeSizingKeepsTheFirstPaneAtItsMinimum)
{
    // As the viewer's frame does: minimum 200, edge 1, non-interactive, position 200 while the
    // splitter still has no size.
    m_splitter.SetMinPaneSize(200);
    m_splitter.SetBarEdge(1);
    m_splitter.SetFullDrag(false);
    m_splitter.SetSplitterExtendedStyle(SPLIT_NONINTERACTIVE, SPLIT_NONINTERACTIVE);
    m_splitter.SetSplitterPanes(m_hPane[0], m_hPane[1]);
    m_splitter.SetSplitterPos(200);
    Resize(1000, 600);
    EXPECT_EQ(PaneRect(0).right, 200);
    // The first pane ends at 200 after both resizes, so widening moves only the second pane.
    Resize(1600, 600);
    EXPECT_EQ(PaneRect(0).right, 200);
    // The second pane starts after the bar width plus the edge of 1.
    EXPECT_EQ(PaneRect(1).left, 200 + m_splitter.GetBarWidth() + 1);
    EXPECT_EQ(PaneRect(1).right, 1600);
}

TEST_F(SplitterWindow, ProportionalModeKeepsTheShareOnResize)
{
    m_splitter.SetMinPaneSize(150);
    m_splitter.SetSplitterPanes(m_hPane[0], m_hPane[1]);
    Resize(800, 600);
    // Never positioned: the first pane starts at its minimum.
    EXPECT_EQ(m_splitter.GetSplitterPos(), 150);
    // Room leaves out bar and edge, as the proportional arithmetic does; half of it is expected to
    // stay half after widening, within 1 for rounding, without the test setting any mode.
    int nRoom = 800 - m_splitter.GetBarWidth() - m_splitter.GetBarEdge();
    m_splitter.SetSplitterPos(nRoom / 2);
    Resize(1600, 600);
    int nRoom2 = 1600 - m_splitter.GetBarWidth() - m_splitter.GetBarEdge();
    EXPECT_NEAR(m_splitter.GetSplitterPos(), nRoom2 / 2, 1);

    // Without the proportional mode the position stays where it is.
    m_splitter.SetSplitterExtendedStyle(0, SPLIT_PROPORTIONAL);
    m_splitter.SetSplitterPos(300);
    Resize(900, 600);
    EXPECT_EQ(m_splitter.GetSplitterPos(), 300);
}

TEST_F(SplitterWindow, SinglePaneModeShowsOnePaneOverEverything)
{
    m_splitter.SetSplitterPanes(m_hPane[0], m_hPane[1]);
    Resize(800, 600);
    m_splitter.SetSplitterPos(300);
    // The right pane takes the whole width and the left pane is hidden.
    ASSERT_TRUE(m_splitter.SetSinglePaneMode(CSplitterWindow::SPLIT_PANE_RIGHT));
    EXPECT_FALSE(CWindow(m_hPane[0]).GetStyle() & WS_VISIBLE);
    RECT rc = PaneRect(1);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.right, 800);
    // Leaving single-pane mode shows the left pane again at the position kept from before, 300.
    ASSERT_TRUE(m_splitter.SetSinglePaneMode(CSplitterWindow::SPLIT_PANE_NONE));
    EXPECT_TRUE(CWindow(m_hPane[0]).GetStyle() & WS_VISIBLE);
    EXPECT_EQ(PaneRect(0).right, 300);
    // 5 names no pane, so the call is refused.
    EXPECT_FALSE(m_splitter.SetSinglePaneMode(5));
}

TEST_F(SplitterWindow, DraggingTheBarMovesItUnlessNonInteractive)
{
    m_splitter.SetSplitterPanes(m_hPane[0], m_hPane[1]);
    Resize(800, 600);
    m_splitter.SetSplitterPos(300);
    // The messages are sent synchronously, so each drag is complete when the lambda returns. A
    // press at 301 grabs the bar one pixel in; moving 100 pixels puts the bar at 400, keeping that
    // offset.
    auto drag = [this](int xFrom, int xTo) {
        m_splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xFrom, 50));
        m_splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(xTo, 50));
        m_splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(xTo, 50));
    };
    drag(301, 401);
    EXPECT_EQ(m_splitter.GetSplitterPos(), 400);
    EXPECT_EQ(PaneRect(0).right, 400);
    // Button release must end the drag state.
    EXPECT_FALSE(m_splitter.IsDragging());

    // Without full drag the panes follow on release only.
    m_splitter.SetFullDrag(false);
    m_splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(401, 50));
    m_splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(501, 50));
    // Without full drag the mouse move leaves the panes where they were.
    EXPECT_EQ(PaneRect(0).right, 400);
    m_splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(501, 50));
    EXPECT_EQ(PaneRect(0).right, 500);

    // A press beside the bar does nothing; a non-interactive bar does not move.
    drag(100, 200);
    EXPECT_EQ(m_splitter.GetSplitterPos(), 500);
    m_splitter.SetSplitterExtendedStyle(SPLIT_NONINTERACTIVE, SPLIT_NONINTERACTIVE);
    // 501 is on the bar, but the non-interactive style ignores the press.
    drag(501, 601);
    EXPECT_EQ(m_splitter.GetSplitterPos(), 500);
}

// A splitter whose painting is replaced.
class CCountingSplitter : public CSplitterWindow {
public:
    void DrawSplitter(HDC) override { ++m_nDraws; }
    int m_nDraws = 0;
};

TEST(SplitterPaint, DrawingGoesThroughTheVirtualOperation)
{
    WinKitTest::CHostWindow host;
    CCountingSplitter s;
    RECT rc = {0, 0, 300, 200};
    ASSERT_NE(s.Create(host, &rc), nullptr);
    s.SendMessage(WM_PAINT);
    // At least once, because the window may paint on its own besides the message sent here.
    EXPECT_GE(s.m_nDraws, 1);
}

TEST(SplitterPaint, PaneNotificationsGoToTheParent)
{
    // The parent answers NM_CLICK with 61, so a matching return proves the splitter forwarded the
    // notification and passed the result back.
    class CParent : public CWindowImpl<CParent> {
    public:
        // clang-format off
        BEGIN_MSG_MAP(CParent)
            NOTIFY_CODE_HANDLER(NM_CLICK, OnClick)
        END_MSG_MAP()
        // clang-format on
        LRESULT OnClick(int, LPNMHDR, BOOL&) { return 61; }
    } parent;
    ASSERT_NE(parent.Create(nullptr), nullptr);
    CSplitterWindow s;
    ASSERT_NE(s.Create(parent), nullptr);
    // hwndFrom null, idFrom 1, and NM_CLICK cast so the negative code fits UINT.
    NMHDR hdr = {nullptr, 1, static_cast<UINT>(NM_CLICK)};
    EXPECT_EQ(s.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&hdr)), 61);
    parent.DestroyWindow();
}

}  // namespace
