// The drawn frame's geometry for injected system metrics: frame rectangles, hit-test zones,
// caption strip and buttons of both window kinds, the client-area adjustment, button images and
// border cut rectangles.
#include <gtest/gtest.h>

#include <windows.h>

#include "NcSkinGeometry.h"

using namespace Skin;

namespace {

// The first value is the frame width that the side rectangles and side hit zones use (6 for
// kUneven); the last is the caption height named in the comments.
const NcMetrics kThin = {4, 4, 1, 19};    // frame 4, caption 19
const NcMetrics kWide = {8, 8, 1, 23};    // frame 8, caption 23
const NcMetrics kUneven = {6, 3, 1, 18};  // frame wider than high

::testing::AssertionResult RectIs(const RECT& rc, int l, int t, int r, int b)
{
    if (rc.left == l && rc.top == t && rc.right == r && rc.bottom == b) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom
           << ") instead of (" << l << "," << t << "," << r << "," << b << ")";
}

POINT Pt(int x, int y)
{
    POINT pt = {x, y};
    return pt;
}

}  // namespace

TEST(NcGeometry, CaptionHeightFollowsTheWindowsVersion)
{
    EXPECT_EQ(NcCaptionHeight(true), 24);
    EXPECT_EQ(NcCaptionHeight(false), 26);
}

TEST(NcGeometry, FrameRectanglesAreWindowRelative)
{
    // With kWide on a 400 by 300 window the top band is 8 high and the bottom band starts at 300 -
    // 8 = 292; the side bands take kUneven's width 6, so the right one starts at 400 - 6 = 394.
    EXPECT_TRUE(RectIs(NcFrameTopRect(kWide, 400, 300), 0, 0, 400, 8));
    EXPECT_TRUE(RectIs(NcFrameBottomRect(kWide, 400, 300), 0, 292, 400, 300));
    EXPECT_TRUE(RectIs(NcFrameLeftRect(kUneven, 400, 300), 0, 0, 6, 300));
    EXPECT_TRUE(RectIs(NcFrameRightRect(kUneven, 400, 300), 394, 0, 400, 300));
    // The caption rectangle is inset by the 4-pixel frame on both sides (4 to 396) and runs from 4
    // to 20; passing false yields an empty rectangle.
    EXPECT_TRUE(RectIs(NcFrameCaptionRect(kThin, 400, true), 4, 4, 396, 20));
    RECT rcNone = NcFrameCaptionRect(kThin, 400, false);
    EXPECT_TRUE(::IsRectEmpty(&rcNone));
}

TEST(NcGeometry, HitTestZonesOfASizableWindow)
{
    struct Case {
        NcMetrics m;
        int x, y;
        bool bThick, bMax;
        int nExpected;
    };
    // Every case uses a 400 by 300 window; with kThin the top-left corner is the strip x 0 to 3
    // down to y 25 plus the run x 0 to 9 along the top, while the right corner strip covers only x
    // 398 and 399, so (397,20) falls into the caption.
    const Case cases[] = {
        // Corners: the frame-wide strip down to 26 and the 10-pixel run along the edge.
        {kThin, 0, 0, true, false, HTTOPLEFT},
        {kThin, 3, 25, true, false, HTTOPLEFT},
        {kThin, 9, 2, true, false, HTTOPLEFT},
        {kThin, 399, 25, true, false, HTTOPRIGHT},  // only 2 pixels wide on the right
        {kThin, 397, 20, true, false, HTCAPTION},
        {kThin, 395, 1, true, false, HTTOPRIGHT},
        {kThin, 0, 295, true, false, HTBOTTOMLEFT},
        {kThin, 5, 297, true, false, HTBOTTOMLEFT},
        {kThin, 399, 299, true, false, HTBOTTOMRIGHT},
        {kThin, 392, 297, true, false, HTBOTTOMRIGHT},
        // Edges.
        {kThin, 200, 298, true, false, HTBOTTOM},
        {kThin, 1, 150, true, false, HTLEFT},
        {kThin, 398, 150, true, false, HTRIGHT},
        {kThin, 200, 0, true, false, HTTOP},
        {kThin, 200, 3, true, false, HTTOP},
        {kWide, 6, 150, true, false, HTLEFT},
        {kWide, 6, 20, true, false, HTTOPLEFT},
        {kWide, 200, 5, true, false, HTCAPTION},  // the top zone is 4 pixels whatever the frame
        // Caption band from 2 to 26, then the client.
        {kThin, 4, 25, true, false, HTCAPTION},
        {kThin, 200, 4, true, false, HTCAPTION},
        {kThin, 200, 26, true, false, HTCLIENT},
        {kThin, 200, 150, true, false, HTCLIENT},
        // No thick frame: no sizing zones.
        {kThin, 0, 0, false, false, HTCLIENT},
        {kThin, 1, 150, false, false, HTCLIENT},
        {kThin, 200, 3, false, false, HTCAPTION},
        // Maximised: no sizing zones, the caption band starts at the frame height.
        {kThin, 0, 0, true, true, HTCLIENT},
        {kThin, 1, 150, true, true, HTCLIENT},
        {kThin, 200, 3, true, true, HTCLIENT},
        {kThin, 200, 27, true, true, HTCAPTION},
        {kWide, 200, 31, true, true, HTCAPTION},
        {kWide, 200, 32, true, true, HTCLIENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NcHitTestFrame(c.m, 400, 300, Pt(c.x, c.y), c.bThick, c.bMax), c.nExpected)
            << "(" << c.x << "," << c.y << ") frame " << c.m.cxFrame << " thick " << c.bThick
            << " max " << c.bMax;
    }
}

TEST(NcGeometry, ButtonsWinOverTheFrameInOrder)
{
    NcButtonRects r = {};
    ::SetRect(&r.rcMin, 100, 0, 120, 18);
    ::SetRect(&r.rcMax, 120, 0, 140, 18);
    ::SetRect(&r.rcClose, 135, 0, 160, 18);  // overlaps maximise: close wins
    ::SetRect(&r.rcIcon, 5, 6, 21, 22);
    // Close wins over maximise where they overlap, so x 137, inside both, gives HTCLOSE; right
    // edges are exclusive, so x 160 misses close, and the icon answers HTSYSMENU.
    EXPECT_EQ(NcHitTestButtons(r, Pt(110, 5)), HTMINBUTTON);
    EXPECT_EQ(NcHitTestButtons(r, Pt(125, 5)), HTMAXBUTTON);
    EXPECT_EQ(NcHitTestButtons(r, Pt(137, 5)), HTCLOSE);
    EXPECT_EQ(NcHitTestButtons(r, Pt(10, 10)), HTSYSMENU);
    EXPECT_EQ(NcHitTestButtons(r, Pt(160, 5)), HTNOWHERE);  // right edge is outside
    NcButtonRects none = {};
    // All-zero rectangles contain no point, so a frame never painted answers HTNOWHERE even at the
    // origin.
    EXPECT_EQ(NcHitTestButtons(none, Pt(0, 0)), HTNOWHERE);
}

TEST(NcGeometry, MainWindowCaptionLayout)
{
    // Not maximised: the strip starts 2 pixels in, whatever the frame metrics.
    for (const NcMetrics& m : {kThin, kWide}) {
        // With caption height 26 the strip is 28 high (2 to 30), matching cyBitmap; the 20-pixel
        // buttons run leftwards from 396 at 376, 356 and 336, and the icon is a 16-pixel square at
        // (7,8), the same as ptIcon.
        NcFrameLayout lay = ComputeNcFrameLayout(NcSkinKind::Main, m, 400, 300, 26, false);
        EXPECT_TRUE(RectIs(lay.rcStrip, 2, 2, 398, 30));
        EXPECT_EQ(lay.cyBitmap, 28);
        EXPECT_TRUE(RectIs(lay.buttons.rcClose, 376, 2, 396, 20));
        EXPECT_TRUE(RectIs(lay.buttons.rcMax, 356, 2, 376, 20));
        EXPECT_TRUE(RectIs(lay.buttons.rcMin, 336, 2, 356, 20));
        EXPECT_TRUE(RectIs(lay.buttons.rcIcon, 7, 8, 23, 24));
        EXPECT_EQ(lay.ptIcon.x, 7);
        EXPECT_EQ(lay.ptIcon.y, 8);
        EXPECT_TRUE(RectIs(lay.rcTitle, 30, 1, 300, 30));
    }
    // A frame wider than high moves the strip's sides by the difference.
    NcFrameLayout uneven = ComputeNcFrameLayout(NcSkinKind::Main, kUneven, 400, 300, 24, false);
    // kUneven's frame is 3 pixels wider than high, so the sides move in from 2 and 398 to 5 and
    // 395, and caption height 24 gives a strip 26 high.
    EXPECT_TRUE(RectIs(uneven.rcStrip, 5, 2, 395, 28));

    // Maximised: the strip is the caption rectangle from the frame height down.
    NcFrameLayout max = ComputeNcFrameLayout(NcSkinKind::Main, kThin, 400, 300, 24, true);
    // Maximised, the strip starts at the 4-pixel frame and is 28 high like cyBitmap; close ends 2
    // pixels inside at 394, and the title reaches from -1, above the strip.
    EXPECT_TRUE(RectIs(max.rcStrip, 4, 4, 396, 32));
    EXPECT_EQ(max.cyBitmap, 28);
    EXPECT_TRUE(RectIs(max.buttons.rcClose, 374, 4, 394, 22));
    EXPECT_TRUE(RectIs(max.rcTitle, 32, -1, 298, 32));
}

TEST(NcGeometry, LoginWindowCaptionLayout)
{
    // The login kind has a 24-pixel icon square at (6,3), 19 by 17 close and minimise buttons
    // ending at 388 rather than at the strip's edge, no maximise rectangle and a title from 35 to
    // 340.
    NcFrameLayout lay = ComputeNcFrameLayout(NcSkinKind::Login, kThin, 400, 300, 26, false);
    EXPECT_TRUE(RectIs(lay.rcStrip, 2, 2, 398, 30));
    EXPECT_TRUE(RectIs(lay.buttons.rcIcon, 6, 3, 30, 27));
    EXPECT_TRUE(RectIs(lay.buttons.rcClose, 369, 2, 388, 19));
    EXPECT_TRUE(RectIs(lay.buttons.rcMin, 350, 2, 369, 19));
    EXPECT_TRUE(::IsRectEmpty(&lay.buttons.rcMax));
    EXPECT_TRUE(RectIs(lay.rcTitle, 35, 1, 340, 29));
}

TEST(NcGeometry, KindsDifferInBitmapsSizesAndBehaviour)
{
    // Login has a separate number for each border and the title, while the main kind shares 143
    // between left and right; the two kinds take opposite values of bDefaultOutsideButtons.
    const NcKindParams& login = GetNcKindParams(NcSkinKind::Login);
    const NcKindParams& main = GetNcKindParams(NcSkinKind::Main);
    EXPECT_EQ(login.nBorderLeft, 232u);
    EXPECT_EQ(login.nBorderRight, 233u);
    EXPECT_EQ(login.nBorderTop, 234u);
    EXPECT_EQ(login.nBorderBottom, 235u);
    EXPECT_EQ(login.nTitle, 236u);
    EXPECT_EQ(main.nBorderLeft, 143u);
    EXPECT_EQ(main.nBorderRight, 143u);
    EXPECT_EQ(main.nBorderTop, 141u);
    EXPECT_EQ(main.nBorderBottom, 144u);
    EXPECT_EQ(main.nTitle, 140u);
    EXPECT_EQ(login.szClose.cx, 20);
    EXPECT_EQ(login.szMin.cy, 17);
    EXPECT_EQ(main.szClose.cx, 21);
    EXPECT_EQ(main.szMax.cy, 18);
    EXPECT_FALSE(login.bDefaultOutsideButtons);
    EXPECT_TRUE(main.bDefaultOutsideButtons);
    EXPECT_FALSE(login.bMaxButton);
    EXPECT_TRUE(main.bBordersInStrip);
}

TEST(NcGeometry, ClientAreaLeavesRoomForCaptionMenuAndBorders)
{
    RECT rcWnd = {100, 100, 500, 400};
    // The client loses 2 pixels on the left, right and bottom, and caption height plus 2 at the
    // top: 100 + 26 + 2 = 128, or 126 for 24; a 20-pixel menu gives 128 + 20 + 1 = 149.
    EXPECT_TRUE(RectIs(NcClientFromWindow(rcWnd, 0, 26), 102, 128, 498, 398));
    EXPECT_TRUE(RectIs(NcClientFromWindow(rcWnd, 0, 24), 102, 126, 498, 398));
    // A menu bar adds its height and one more pixel.
    EXPECT_TRUE(RectIs(NcClientFromWindow(rcWnd, 20, 26), 102, 149, 498, 398));
}

TEST(NcGeometry, CaptionButtonImages)
{
    struct Case {
        bool bOver, bPressed, bRestore;
        int nExpected;
    };
    // Images 0 to 2 are normal, hover and pressed, and the restore flag adds 3; pressed counts
    // only while the pointer is over the button.
    const Case cases[] = {
        {false, false, false, 0}, {true, false, false, 1}, {true, true, false, 2},
        {false, true, false, 0},  // pressed, then dragged off the button: normal again
        {false, false, true, 3},  {true, false, true, 4},  {true, true, true, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NcButtonImage(c.bOver, c.bPressed, c.bRestore), c.nExpected)
            << c.bOver << c.bPressed << c.bRestore;
    }
}

TEST(NcGeometry, BorderCutRectangles)
{
    RECT rc = {0, 24, 2, 299};
    // The target keeps the rectangle's origin and height (299 - 24 = 275), with width fixed at 2
    // for side 1.
    NcStretchTarget side = NcStretchBorderTarget(rc, 1);
    EXPECT_EQ(side.x, 0);
    EXPECT_EQ(side.y, 24);
    EXPECT_EQ(side.cx, 2);
    EXPECT_EQ(side.cy, 275);
    RECT rcBottom = {0, 298, 400, 300};
    NcStretchTarget bottom = NcStretchBorderTarget(rcBottom, 3);
    EXPECT_EQ(bottom.cx, 400);
    EXPECT_EQ(bottom.cy, 2);
    // Top and bottom are always 2 pixels high, left and right 2 wide, whatever the rectangle.
    RECT rcTall = {10, 0, 400, 50};
    EXPECT_EQ(NcStretchBorderTarget(rcTall, 0).cy, 2);
    EXPECT_EQ(NcStretchBorderTarget(rcTall, 2).cx, 2);

    // With caption height 26 the side borders run from 26 - 2 = 24 to 299, one above the bottom;
    // the strip's sides start at 1, and the region rectangle reaches one pixel past the width and
    // 16 past the height.
    EXPECT_TRUE(RectIs(NcStripTopBorder(400), 0, 0, 400, 2));
    EXPECT_TRUE(RectIs(NcStripLeftBorder(300), 0, 1, 2, 300));
    EXPECT_TRUE(RectIs(NcStripRightBorder(400, 300), 398, 1, 400, 300));
    EXPECT_TRUE(RectIs(NcBottomBorder(400, 300), 0, 298, 400, 300));
    EXPECT_TRUE(RectIs(NcLeftBorder(300, 26), 0, 24, 2, 299));
    EXPECT_TRUE(RectIs(NcRightBorder(400, 300, 26), 398, 24, 400, 299));
    EXPECT_TRUE(RectIs(NcRegionRect(400, 300), 0, 0, 401, 316));
}
