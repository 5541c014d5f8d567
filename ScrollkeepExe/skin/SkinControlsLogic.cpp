/*
 * Pure functions that turn control state, style flags and rectangles into drawing decisions
 * without touching a window: a bitmap button's image, caption colour, image offset and border; a
 * splitter's bar and empty-pane rectangles; a label's font and DrawText format; a header's
 * background and text rectangles; and the width tests that decide whether a tip shows. The skinned
 * controls pass in their state and measured widths and draw from the returned values, so each rule
 * can be checked with plain numbers. ApplyLabelStyleFlags fills the LabelStyle that LabelLogFont
 * and LabelDrawTextFormat later read.
 */
#include "SkinControlsLogic.h"

namespace Skin {

SkinButtonLook ChooseSkinButtonLook(DWORD dwExtendedStyle, const SkinButtonState& state,
                                    const SkinButtonImages& images, const SkinButtonColors& colors)
{
    const bool bHoverStyle = (dwExtendedStyle & kBtnHover) != 0;
    // Either auto-3D bit turns on the drawn border; bSingle then picks the thin edge kinds over
    // the double ones.
    const bool bAuto3D = (dwExtendedStyle & (kBtnAuto3DSingle | kBtnAuto3DDouble)) != 0;
    const bool bSingle = (dwExtendedStyle & kBtnAuto3DSingle) != 0;

    SkinButtonLook look = {};
    int nImage = -1;
    if (state.bPressed) {
        nImage = images.nPushed;
        look.clrText = colors.clrPushed;
    } else if (bHoverStyle ? state.bMouseOver : state.bFocus) {
        nImage = images.nHover;
        look.clrText = colors.clrHover;
    } else if (state.bDisabled) {
        nImage = images.nDisabled;
        look.clrText = colors.clrDisabled;
    } else {
        look.clrText = colors.clrNormal;
    }
    // A state whose image is -1 falls back to the normal image but keeps its own colour, e.g.
    // disabled with nDisabled -1 draws nNormal in clrDisabled; if nNormal is also -1 nothing is
    // drawn.
    look.nImage = nImage != -1 ? nImage : images.nNormal;
    // Shifting the normal image by one pixel stands in for a pushed image when a pressed auto-3D
    // button has none.
    look.xyImage = (state.bPressed && bAuto3D && images.nPushed == -1) ? 1 : 0;

    if (bAuto3D) {
        if (state.bPressed) {
            look.uEdge = bSingle ? BDR_SUNKENOUTER : EDGE_SUNKEN;
        } else if (!bHoverStyle || state.bMouseOver) {
            look.uEdge = bSingle ? BDR_RAISEDINNER : EDGE_RAISED;
        }
        // A hover-style button never draws a focus rectangle.
        look.bFocusRect = !bHoverStyle && state.bFocus;
    }
    return look;
}

SplitterPaintPlan PlanHistorySplitterPaint(const WinKit::SplitterMetrics& m, int xyPos,
                                           int nSinglePane, const bool bHasWindow[2])
{
    SplitterPaintPlan plan = {};
    plan.uBarEdgeSides = m.bVertical ? (BF_LEFT | BF_RIGHT) : (BF_TOP | BF_BOTTOM);
    // With one pane shown there is no bar; only that pane can be listed as empty, its rectangle
    // asked for with nSinglePane as both the single pane and the pane wanted.
    if (nSinglePane == 0 || nSinglePane == 1) {
        RECT rc;
        if (!bHasWindow[nSinglePane] &&
            WinKit::GetSplitterPaneRect(m, xyPos, nSinglePane, nSinglePane, &rc)) {
            plan.rcEmpty[plan.nEmpty++] = rc;
        }
        return plan;
    }
    // A position of -1 gives an empty plan: no bar and nEmpty 0.
    if (xyPos == -1)
        return plan;

    plan.bBar = true;
    const RECT& rcS = m.rcSplitter;
    // The bar's thickness includes its edge, e.g. vertical, rcSplitter.left 0, xyPos 200, cxyBar
    // 4, cxyBarEdge 2 gives a bar from x 200 to 206.
    const int nSpan = m.cxyBar + m.cxyBarEdge;
    if (m.bVertical) {
        ::SetRect(&plan.rcBar, rcS.left + xyPos, rcS.top, rcS.left + xyPos + nSpan, rcS.bottom);
    } else {
        ::SetRect(&plan.rcBar, rcS.left, rcS.top + xyPos, rcS.right, rcS.top + xyPos + nSpan);
    }
    // Each pane without a window adds one rectangle, so nEmpty ends between 0 and 2, matching
    // rcEmpty's size.
    for (int nPane = 0; nPane < 2; ++nPane) {
        RECT rc;
        if (!bHasWindow[nPane] && WinKit::GetSplitterPaneRect(m, xyPos, -1, nPane, &rc)) {
            plan.rcEmpty[plan.nEmpty++] = rc;
        }
    }
    return plan;
}

void ApplyLabelStyleFlags(LabelStyle& style, UINT uFlags)
{
    if (uFlags & kLabelBold)
        style.bBold = true;
    if (uFlags & kLabelItalic)
        style.bItalic = true;
    if (uFlags & kLabelUnderline)
        style.bUnderline = true;
    if (uFlags & kLabelAntialiased)
        style.bAntialiased = true;
    // Centre is tested first, so flags 0xA0 (both bits) give kLabelCentre; with neither bit the
    // alignment is reset to left.
    if (uFlags & kLabelCentreFlag) {
        style.nAlign = kLabelCentre;
    } else if (uFlags & kLabelRightFlag) {
        style.nAlign = kLabelRight;
    } else {
        style.nAlign = kLabelLeft;
    }
}

UINT LabelDrawTextFormat(int nAlign)
{
    // One line, centred vertically, with & drawn as itself rather than as an underline prefix.
    UINT u = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    if (nAlign == kLabelCentre)
        u |= DT_CENTER;
    if (nAlign == kLabelRight)
        u |= DT_RIGHT;
    return u;
}

LOGFONTW LabelLogFont(const wchar_t* pszFace, int nHeight, const LabelStyle& style)
{
    LOGFONTW lf = {};
    lf.lfHeight = nHeight;
    lf.lfWidth = 0;
    // Bold asks for the heaviest weight, not FW_BOLD.
    lf.lfWeight = style.bBold ? FW_HEAVY : FW_NORMAL;
    lf.lfItalic = style.bItalic ? TRUE : FALSE;
    lf.lfUnderline = style.bUnderline ? TRUE : FALSE;
    lf.lfStrikeOut = FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_CHARACTER_PRECIS;
    lf.lfClipPrecision = CLIP_CHARACTER_PRECIS;
    lf.lfQuality = style.bAntialiased ? ANTIALIASED_QUALITY : DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    // A null face leaves the zeroed face name so the font mapper picks a face; lstrcpynW cuts a
    // long name to LF_FACESIZE - 1 characters plus the terminator.
    if (pszFace != nullptr)
        ::lstrcpynW(lf.lfFaceName, pszFace, LF_FACESIZE);
    return lf;
}

BlitTarget HeaderItemBackground(const RECT& rcItem)
{
    // y is fixed at 1 rather than rcItem.top + 1, e.g. an item from (0,0) to (100,20) gives {1, 1,
    // 98, 18}.
    BlitTarget t = {rcItem.left + 1, 1, (rcItem.right - rcItem.left) - 2,
                    (rcItem.bottom - rcItem.top) - 2};
    return t;
}

RECT HeaderItemTextRect(const RECT& rcItem)
{
    RECT rc = rcItem;
    rc.left += 5;
    rc.right -= 5;
    return rc;
}

bool HeaderTail(const RECT& rcClient, int x, BlitTarget* pBackground, RECT* pFrame)
{
    // When the items reach the right edge nothing is left to paint and both outputs stay
    // untouched.
    if (x >= rcClient.right)
        return false;
    const int cy = rcClient.bottom - rcClient.top;
    pBackground->x = x;
    pBackground->y = 1;
    // E.g. client 300 wide and 20 high with x 250 gives the background {250, 1, 49, 18} and the
    // frame from 250 to 300.
    pBackground->cx = rcClient.right - x - 1;
    pBackground->cy = cy - 2;
    ::SetRect(pFrame, x, rcClient.top, rcClient.right, rcClient.top + cy);
    return true;
}

RECT ComboTipArea(const RECT& rcClient, int cxThumb)
{
    RECT rc = rcClient;
    // Drops the arrow's width plus 2 pixels from the right.
    rc.right -= cxThumb + 2;
    return rc;
}

bool ComboTextIsCut(int cxText, const RECT& rcArea)
{
    // E.g. an area 100 wide allows 94 pixels of text; a text 95 wide counts as cut.
    return cxText > (rcArea.right - rcArea.left) - 6;
}

bool ListItemTextIsCut(int cxText, const RECT& rcItem)
{
    // E.g. an item 80 wide shows up to 77 pixels of text whole.
    return cxText > (rcItem.right - rcItem.left) - 3;
}

}  // namespace Skin
