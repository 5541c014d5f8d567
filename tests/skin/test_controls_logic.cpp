// Decisions of the skinned controls without a window: bitmap-button look, splitter painting
// plan, label style flags, header cut rectangles and the tip controls' cut-text test.
#include <gtest/gtest.h>

#include <windows.h>

#include "SkinControlsLogic.h"

using namespace Skin;

namespace {

// The cases below read the indices in this order: normal 0, pushed 1, hover 2, disabled 3.
const SkinButtonImages kAllImages = {0, 1, 2, 3};
// The four colours are distinct, so each expected colour field can be told apart.
const SkinButtonColors kColors = {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4)};

// The arguments follow the initializer's order: pressed, over, focus, disabled.
SkinButtonState State(bool bPressed, bool bOver, bool bFocus, bool bDisabled)
{
    SkinButtonState s = {bPressed, bOver, bFocus, bDisabled};
    return s;
}

bool RectIs(const RECT& rc, int l, int t, int r, int b)
{
    return rc.left == l && rc.top == t && rc.right == r && rc.bottom == b;
}

// This is an 800x600 splitter at the origin with a 4-pixel bar, a 1-pixel edge and a 100-pixel
// minimum. The bar tests show the planned bar as bar plus edge, 5 pixels wide.
WinKit::SplitterMetrics Metrics(bool bVertical)
{
    WinKit::SplitterMetrics m;
    ::SetRect(&m.rcSplitter, 0, 0, 800, 600);
    m.bVertical = bVertical;
    m.cxyBar = 4;
    m.cxyBarEdge = 1;
    m.cxyMin = 100;
    return m;
}

}  // namespace

TEST(SkinButtonLook, StateChoosesImageAndCaptionColour)
{
    struct Case {
        const char* pszName;
        DWORD dwStyle;
        SkinButtonState state;
        SkinButtonImages images;
        int nImage;
        COLORREF clr;
    };
    // -1 marks a state that has no image of its own.
    const SkinButtonImages noPushed = {0, -1, 2, 3};
    const SkinButtonImages onlyNormal = {5, -1, -1, -1};
    // The last case shows hover taking precedence over disabled for both the image and the colour.
    const Case cases[] = {
        {"idle", kBtnHover, State(false, false, false, false), kAllImages, 0, kColors.clrNormal},
        {"hovered", kBtnHover, State(false, true, false, false), kAllImages, 2, kColors.clrHover},
        {"pressed", kBtnHover, State(true, true, true, false), kAllImages, 1, kColors.clrPushed},
        {"disabled", kBtnHover, State(false, false, false, true), kAllImages, 3,
         kColors.clrDisabled},
        // With the hover style the focus alone does nothing.
        {"hover style, focused", kBtnHover, State(false, false, true, false), kAllImages, 0,
         kColors.clrNormal},
        // Without it the focus counts as hover and the mouse does not.
        {"focused", 0, State(false, false, true, false), kAllImages, 2, kColors.clrHover},
        {"mouse without hover style", 0, State(false, true, false, false), kAllImages, 0,
         kColors.clrNormal},
        // A state without an image draws the normal one in the state's colour.
        {"pressed, no pushed image", 0, State(true, false, false, false), noPushed, 0,
         kColors.clrPushed},
        {"disabled, only normal", kBtnHover, State(false, false, false, true), onlyNormal, 5,
         kColors.clrDisabled},
        {"hovered while disabled", kBtnHover, State(false, true, false, true), kAllImages, 2,
         kColors.clrHover},
    };
    // The case name is streamed into each failure message, so a failing row is named.
    for (const Case& c : cases) {
        SkinButtonLook look = ChooseSkinButtonLook(c.dwStyle, c.state, c.images, kColors);
        EXPECT_EQ(look.nImage, c.nImage) << c.pszName;
        EXPECT_EQ(look.clrText, c.clr) << c.pszName;
    }
}

TEST(SkinButtonLook, Auto3DBordersOffsetAndFocus)
{
    const SkinButtonImages noPushed = {0, -1, 2, 3};
    // Pressed without a pushed image: the normal image one pixel down and right, sunken.
    SkinButtonLook a =
        ChooseSkinButtonLook(kBtnAuto3DSingle, State(true, false, false, false), noPushed, kColors);
    EXPECT_EQ(a.nImage, 0);
    EXPECT_EQ(a.xyImage, 1);
    EXPECT_EQ(a.clrText, kColors.clrPushed);
    EXPECT_EQ(a.uEdge, static_cast<UINT>(BDR_SUNKENOUTER));
    SkinButtonLook b = ChooseSkinButtonLook(kBtnAuto3DDouble, State(true, false, false, false),
                                            kAllImages, kColors);
    EXPECT_EQ(b.xyImage, 0);  // it has a pushed image of its own
    EXPECT_EQ(b.uEdge, static_cast<UINT>(EDGE_SUNKEN));
    // Raised when not pressed; with the hover style only under the mouse.
    EXPECT_EQ(ChooseSkinButtonLook(kBtnAuto3DSingle, State(false, false, false, false), kAllImages,
                                   kColors)
                  .uEdge,
              static_cast<UINT>(BDR_RAISEDINNER));
    // Under the hover style, focus without the mouse gives no edge at all, while the mouse alone
    // gives the raised edge.
    EXPECT_EQ(ChooseSkinButtonLook(kBtnAuto3DDouble | kBtnHover, State(false, false, true, false),
                                   kAllImages, kColors)
                  .uEdge,
              0u);
    EXPECT_EQ(ChooseSkinButtonLook(kBtnAuto3DDouble | kBtnHover, State(false, true, false, false),
                                   kAllImages, kColors)
                  .uEdge,
              static_cast<UINT>(EDGE_RAISED));
    // A focus rectangle only without the hover style.
    EXPECT_TRUE(ChooseSkinButtonLook(kBtnAuto3DSingle, State(false, false, true, false), kAllImages,
                                     kColors)
                    .bFocusRect);
    EXPECT_FALSE(ChooseSkinButtonLook(kBtnAuto3DSingle | kBtnHover,
                                      State(false, false, true, false), kAllImages, kColors)
                     .bFocusRect);
    // Without an auto-3D style: no border, no offset, no focus rectangle.
    SkinButtonLook flat =
        ChooseSkinButtonLook(0, State(true, false, true, false), noPushed, kColors);
    EXPECT_EQ(flat.uEdge, 0u);
    EXPECT_EQ(flat.xyImage, 0);
    EXPECT_FALSE(flat.bFocusRect);
}

TEST(SplitterPaintPlan, UnsetBarWithBothPanesPaintsNothing)
{
    // Both entries false means neither pane has a window. Even so, with the position unset (-1)
    // and no single pane, the plan paints nothing.
    const bool bNoWindows[2] = {false, false};
    SplitterPaintPlan plan = PlanHistorySplitterPaint(Metrics(true), -1, -1, bNoWindows);
    EXPECT_FALSE(plan.bBar);
    EXPECT_EQ(plan.nEmpty, 0);
}

TEST(SplitterPaintPlan, BarSpansPositionWidthAndEdge)
{
    const bool bBoth[2] = {true, true};
    // Position 200 with a 4-pixel bar and a 1-pixel edge gives a bar from x 200 to 205 over the
    // full 600-pixel height, edged on its long sides.
    SplitterPaintPlan v = PlanHistorySplitterPaint(Metrics(true), 200, -1, bBoth);
    ASSERT_TRUE(v.bBar);
    EXPECT_TRUE(RectIs(v.rcBar, 200, 0, 205, 600));
    EXPECT_EQ(v.uBarEdgeSides, static_cast<UINT>(BF_LEFT | BF_RIGHT));
    EXPECT_EQ(v.nEmpty, 0);

    // With the horizontal layout the same sums apply on y: 150 to 155 across the full width.
    SplitterPaintPlan h = PlanHistorySplitterPaint(Metrics(false), 150, -1, bBoth);
    EXPECT_TRUE(RectIs(h.rcBar, 0, 150, 800, 155));
    EXPECT_EQ(h.uBarEdgeSides, static_cast<UINT>(BF_TOP | BF_BOTTOM));

    // The bar is measured from the splitter rectangle's own corner.
    WinKit::SplitterMetrics m = Metrics(true);
    ::SetRect(&m.rcSplitter, 10, 20, 810, 620);
    // Moving the splitter to (10, 20) moves the bar with it: 200 + 10 gives x 210 to 215, and y
    // runs from 20 to 620.
    EXPECT_TRUE(RectIs(PlanHistorySplitterPaint(m, 200, -1, bBoth).rcBar, 210, 20, 215, 620));
}

TEST(SplitterPaintPlan, PanesWithoutWindowsArePaintedEmpty)
{
    const bool bSecondMissing[2] = {true, false};
    // The second entry false means the second pane has no window, so it is painted empty from just
    // after the bar (205) to the right edge.
    SplitterPaintPlan plan = PlanHistorySplitterPaint(Metrics(true), 200, -1, bSecondMissing);
    ASSERT_EQ(plan.nEmpty, 1);
    EXPECT_TRUE(RectIs(plan.rcEmpty[0], 205, 0, 800, 600));

    // Single-pane mode: only the shown pane, and no bar.
    const bool bNone[2] = {false, false};
    // Single-pane index 1 with no windows: the whole splitter is that pane, painted empty and
    // without a bar, even though the position is 200.
    SplitterPaintPlan single = PlanHistorySplitterPaint(Metrics(true), 200, 1, bNone);
    EXPECT_FALSE(single.bBar);
    ASSERT_EQ(single.nEmpty, 1);
    EXPECT_TRUE(RectIs(single.rcEmpty[0], 0, 0, 800, 600));
    const bool bFirst[2] = {true, false};
    // Single pane 0 whose window exists: no bar and nothing painted empty, with the position
    // unset.
    SplitterPaintPlan shown = PlanHistorySplitterPaint(Metrics(true), -1, 0, bFirst);
    EXPECT_FALSE(shown.bBar);
    EXPECT_EQ(shown.nEmpty, 0);
}

TEST(LabelStyle, FlagsSwitchStylesOnAndChooseTheAlignment)
{
    struct Case {
        UINT uFlags;
        int nAlign;
    };
    const Case cases[] = {
        {0, kLabelLeft},      {0x80, kLabelRight}, {0x20, kLabelCentre},
        {0xA0, kLabelCentre}, {0x01, kLabelLeft},
    };
    for (const Case& c : cases) {
        // The state starts right-aligned, yet each call rewrites the alignment. With neither the
        // 0x20 nor the 0x80 bit set the result is left, as the cases with 0 and 0x01 show, and
        // 0x20 wins over 0x80 in 0xA0.
        LabelStyle s = {false, false, false, false, kLabelRight};
        ApplyLabelStyleFlags(s, c.uFlags);
        EXPECT_EQ(s.nAlign, c.nAlign) << c.uFlags;
    }

    LabelStyle s = {false, false, false, false, kLabelRight};
    ApplyLabelStyleFlags(s, kLabelBold);
    ApplyLabelStyleFlags(s, kLabelItalic | kLabelAntialiased);
    ApplyLabelStyleFlags(s, 0);  // switches nothing off
    EXPECT_TRUE(s.bBold);
    EXPECT_TRUE(s.bItalic);
    EXPECT_TRUE(s.bAntialiased);
    EXPECT_FALSE(s.bUnderline);

    // Bold maps to FW_HEAVY, antialiasing to ANTIALIASED_QUALITY, and the height passes through
    // unchanged as 12.
    LOGFONTW lf = LabelLogFont(L"Tahoma", 12, s);
    EXPECT_EQ(lf.lfHeight, 12);
    EXPECT_EQ(lf.lfWeight, FW_HEAVY);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_FALSE(lf.lfUnderline);
    EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(lf.lfOutPrecision, OUT_CHARACTER_PRECIS);
    EXPECT_STREQ(lf.lfFaceName, L"Tahoma");
    LabelStyle plain = {false, false, false, false, kLabelLeft};
    EXPECT_EQ(LabelLogFont(L"x", 8, plain).lfWeight, FW_NORMAL);
    EXPECT_EQ(LabelLogFont(L"x", 8, plain).lfQuality, DEFAULT_QUALITY);

    // Every alignment shares single-line, vertically centred text without prefix processing. Left
    // adds nothing more, while centre and right add DT_CENTER and DT_RIGHT.
    EXPECT_EQ(LabelDrawTextFormat(kLabelLeft),
              static_cast<UINT>(DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER));
    EXPECT_TRUE(LabelDrawTextFormat(kLabelCentre) & DT_CENTER);
    EXPECT_TRUE(LabelDrawTextFormat(kLabelRight) & DT_RIGHT);
}

TEST(HeaderCuts, ItemBackgroundTextAndTail)
{
    // For an item from 100 to 240 and 0 to 22, the bitmap is inset one pixel on each side, giving
    // (101, 1) and 138x20. The text rectangle is inset 5 pixels horizontally only, giving 105 to
    // 235.
    RECT rcItem = {100, 0, 240, 22};
    BlitTarget bg = HeaderItemBackground(rcItem);
    EXPECT_EQ(bg.x, 101);
    EXPECT_EQ(bg.y, 1);
    EXPECT_EQ(bg.cx, 138);
    EXPECT_EQ(bg.cy, 20);
    EXPECT_TRUE(RectIs(HeaderItemTextRect(rcItem), 105, 0, 235, 22));

    RECT rcClient = {0, 0, 300, 22};
    BlitTarget tail;
    RECT rcFrame;
    // No items: the bitmap over the whole width but one pixel, framed.
    ASSERT_TRUE(HeaderTail(rcClient, 0, &tail, &rcFrame));
    EXPECT_EQ(tail.x, 0);
    EXPECT_EQ(tail.y, 1);
    EXPECT_EQ(tail.cx, 299);
    EXPECT_EQ(tail.cy, 20);
    EXPECT_TRUE(RectIs(rcFrame, 0, 0, 300, 22));
    // The tail starts where the items end: 240 of 300 leaves 300 - 240 - 1 = 59 pixels for the
    // bitmap, framed from 240 to 300.
    ASSERT_TRUE(HeaderTail(rcClient, 240, &tail, &rcFrame));
    EXPECT_EQ(tail.cx, 59);
    EXPECT_TRUE(RectIs(rcFrame, 240, 0, 300, 22));
    // Items wider than the header leave nothing.
    EXPECT_FALSE(HeaderTail(rcClient, 300, &tail, &rcFrame));
    EXPECT_FALSE(HeaderTail(rcClient, 420, &tail, &rcFrame));
}

TEST(TipCut, OneCharacterTooManyShowsTheTip)
{
    RECT rcClient = {0, 0, 150, 20};
    // Taking 17 off a 150-wide combo leaves an area 131 wide, two pixels less than 150 - 17.
    RECT rcArea = ComboTipArea(rcClient, 17);
    EXPECT_TRUE(RectIs(rcArea, 0, 0, 131, 20));
    // Text 125 pixels wide fits the 131-pixel area and 126 is cut. In a 100-wide list item the
    // boundary is between 97 and 98.
    EXPECT_FALSE(ComboTextIsCut(125, rcArea));
    EXPECT_TRUE(ComboTextIsCut(126, rcArea));
    RECT rcItem = {0, 16, 100, 32};
    EXPECT_FALSE(ListItemTextIsCut(97, rcItem));
    EXPECT_TRUE(ListItemTextIsCut(98, rcItem));
}
