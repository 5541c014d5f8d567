/*
 * Works out the skinned frame's rectangles, hit-test codes and image indices from plain numbers;
 * the window code supplies only metrics and sizes. Bitmap ids and button sizes come from one
 * constant table per kind. ComputeNcFrameLayout places the caption strip and its buttons, and the
 * two hit tests turn a point into a hit-test code.
 */
#include "NcSkinGeometry.h"

namespace Skin {

namespace {

RECT MakeRect(int l, int t, int r, int b)
{
    RECT rc = {l, t, r, b};
    return rc;
}

bool Inside(const RECT& rc, POINT pt)
{
    return ::PtInRect(&rc, pt) != FALSE;
}

NcKindParams MakeLoginParams()
{
    NcKindParams p = {};
    p.nBorderLeft = 232;
    p.nBorderRight = 233;
    p.nBorderTop = 234;
    p.nBorderBottom = 235;
    p.nTitle = 236;  // loaded with the others; the face picture is the caption background
    p.szMin = SIZE{19, 17};
    p.szMax = SIZE{19, 17};
    p.szClose = SIZE{20, 17};
    p.bTitleBitmapBackground = false;
    p.bDrawIcon = false;
    p.bMaxButton = false;
    p.bBordersInStrip = false;
    p.bDefaultOutsideButtons = false;
    return p;
}

NcKindParams MakeMainParams()
{
    NcKindParams p = {};
    p.nBorderLeft = 143;
    p.nBorderRight = 143;
    p.nBorderTop = 141;
    p.nBorderBottom = 144;
    p.nTitle = 140;
    p.szMin = SIZE{20, 18};
    p.szMax = SIZE{20, 18};
    p.szClose = SIZE{21, 18};
    p.bTitleBitmapBackground = true;
    p.bDrawIcon = true;
    p.bMaxButton = true;
    p.bBordersInStrip = true;
    p.bDefaultOutsideButtons = true;
    return p;
}

// These are built once during static initialisation; GetNcKindParams returns references to them.
const NcKindParams kLoginParams = MakeLoginParams();
const NcKindParams kMainParams = MakeMainParams();

}  // namespace

const NcKindParams& GetNcKindParams(NcSkinKind kind)
{
    return kind == NcSkinKind::Login ? kLoginParams : kMainParams;
}

int NcCaptionHeight(bool bMajorAbove6)
{
    return bMajorAbove6 ? 24 : 26;
}

RECT NcFrameTopRect(const NcMetrics& m, int w, int)
{
    return MakeRect(0, 0, w, m.cyFrame);
}

RECT NcFrameBottomRect(const NcMetrics& m, int w, int h)
{
    return MakeRect(0, h - m.cyFrame, w, h);
}

RECT NcFrameLeftRect(const NcMetrics& m, int, int h)
{
    return MakeRect(0, 0, m.cxFrame, h);
}

RECT NcFrameRightRect(const NcMetrics& m, int w, int h)
{
    return MakeRect(w - m.cxFrame, 0, w, h);
}

RECT NcFrameCaptionRect(const NcMetrics& m, int w, bool bHasCaption)
{
    if (!bHasCaption)
        return MakeRect(0, 0, 0, 0);
    // Example: cxFrame 4, cyFrame 4, cxBorder 1, cyCaption 23 and w 300 give (4, 4, 296, 24).
    return MakeRect(m.cxFrame, m.cyFrame, w - m.cxFrame, m.cxBorder + m.cyCaption);
}

int NcHitTestButtons(const NcButtonRects& rects, POINT pt)
{
    // Close is tested first, so it wins where rectangles overlap; PtInRect leaves out the right
    // and bottom edges.
    if (Inside(rects.rcClose, pt))
        return HTCLOSE;
    if (Inside(rects.rcMin, pt))
        return HTMINBUTTON;
    if (Inside(rects.rcMax, pt))
        return HTMAXBUTTON;
    if (Inside(rects.rcIcon, pt))
        return HTSYSMENU;
    return HTNOWHERE;
}

int NcHitTestFrame(const NcMetrics& m, int w, int h, POINT pt, bool bThickFrame, bool bMaximized)
{
    if (bThickFrame && !bMaximized) {
        struct Zone {
            int nCode;
            RECT rc;
        };
        // The zones are checked in this order and the first hit wins, so the corners beat the
        // edges they overlap; the corners reach 26 pixels down the sides and 10 pixels along the
        // top and bottom.
        const Zone zones[] = {
            {HTTOPLEFT, MakeRect(0, 0, m.cxFrame, 26)},
            {HTTOPLEFT, MakeRect(0, 0, 10, m.cyFrame)},
            {HTTOPRIGHT, MakeRect(w - 2, 0, w, 26)},
            {HTTOPRIGHT, MakeRect(w - 10, 0, w, m.cyFrame)},
            {HTBOTTOMLEFT, MakeRect(0, h - 10, m.cxFrame, h)},
            {HTBOTTOMLEFT, MakeRect(0, h - m.cyFrame, 10, h)},
            {HTBOTTOMRIGHT, MakeRect(w - m.cxFrame, h - 10, w, h)},
            {HTBOTTOMRIGHT, MakeRect(w - 10, h - m.cyFrame, w, h)},
            {HTBOTTOM, MakeRect(10, h - m.cyFrame, w - 10, h)},
            {HTLEFT, MakeRect(0, 26, m.cxFrame, h - 10)},
            {HTRIGHT, MakeRect(w - m.cxFrame, 26, w, h - 10)},
            {HTTOP, MakeRect(10, 0, w - 10, 4)},
        };
        for (const Zone& z : zones) {
            if (Inside(z.rc, pt))
                return z.nCode;
        }
    }
    // Outside the sizing zones, a 24-pixel band is the caption, starting 2 pixels down (cyFrame
    // when maximised). Example: when not maximised, y from 2 to 25 gives HTCAPTION.
    int t = bMaximized ? m.cyFrame : 2;
    if (Inside(MakeRect(0, t, w, t + 24), pt))
        return HTCAPTION;
    return HTCLIENT;
}

NcFrameLayout ComputeNcFrameLayout(NcSkinKind kind, const NcMetrics& m, int w, int /*h*/, int d,
                                   bool bMaximized)
{
    NcFrameLayout lay = {};
    RECT rc = NcFrameCaptionRect(m, w, true);
    // When maximised, the strip keeps the caption's top and is cyFrame + d high. Otherwise its top
    // becomes 2, and with cyFrame 4 the bottom is d + 4.
    if (bMaximized) {
        rc.bottom = rc.top + m.cyFrame + d;
    } else {
        rc.left += 2 - m.cyFrame;
        rc.right += m.cyFrame - 2;
        rc.top = rc.top + 2 - m.cyFrame;
        rc.bottom = rc.top + d + 2;
    }
    lay.rcStrip = rc;
    lay.cyBitmap = rc.bottom - rc.top;

    NcButtonRects& b = lay.buttons;
    // Main window: the icon sits 5 pixels in from the left and 6 down; close, maximise and
    // minimise follow each other leftwards from 2 pixels short of the right edge, 20 x 18 each.
    if (kind == NcSkinKind::Main) {
        lay.ptIcon.x = rc.left + 5;
        lay.ptIcon.y = rc.top + 6;
        b.rcIcon = MakeRect(lay.ptIcon.x, lay.ptIcon.y, lay.ptIcon.x + 16, lay.ptIcon.y + 16);
        b.rcClose = MakeRect(rc.right - 22, rc.top, rc.right - 2, rc.top + 18);
        b.rcMax = MakeRect(b.rcClose.left - 20, rc.top, b.rcClose.left, rc.top + 18);
        b.rcMin = MakeRect(b.rcMax.left - 20, rc.top, b.rcMax.left, rc.top + 18);
        lay.rcTitle = MakeRect(rc.left + 28, rc.top - 1, rc.right - 98, rc.bottom);
        if (bMaximized)
            lay.rcTitle.top -= m.cyFrame;
    } else {
        // Login window: a 24 x 24 icon area also gives the icon position, and close and minimise
        // are 19 x 17. No maximise rectangle is set, so it stays empty from the zeroed layout and
        // is never hit.
        b.rcIcon = MakeRect(rc.left + 4, rc.top + 1, rc.left + 28, rc.top + 25);
        lay.ptIcon.x = b.rcIcon.left;
        lay.ptIcon.y = b.rcIcon.top;
        b.rcClose = MakeRect(rc.right - 29, rc.top, rc.right - 10, rc.top + 17);
        b.rcMin = MakeRect(b.rcClose.left - 19, rc.top, b.rcClose.left, rc.top + 17);
        lay.rcTitle = MakeRect(b.rcIcon.right + 5, rc.top - 1, b.rcMin.left - 10, rc.bottom - 1);
    }
    return lay;
}

RECT NcClientFromWindow(const RECT& rcWindow, int cyMenu, int d)
{
    RECT rc = rcWindow;
    // Example: (0, 0, 400, 300) with a 20-pixel menu and d 26 gives (2, 49, 398, 298). The extra
    // pixel in 20 + 26 + 2 + 1 is added only when there is a menu.
    rc.top += cyMenu + d + 2 + (cyMenu > 0 ? 1 : 0);
    rc.left += 2;
    rc.right -= 2;
    rc.bottom -= 2;
    return rc;
}

int NcButtonImage(bool bCursorOver, bool bPressed, bool bRestoreSymbol)
{
    // Example: the cursor over a pressed maximise button showing the restore symbol gives 2 + 3 =
    // 5.
    int n = !bCursorOver ? 0 : (bPressed ? 2 : 1);
    return bRestoreSymbol ? n + 3 : n;
}

NcStretchTarget NcStretchBorderTarget(const RECT& rc, int nKind)
{
    NcStretchTarget t = {rc.left, rc.top, 0, 0};
    // Any kind other than 0 and 3 is treated as a side border.
    if (nKind == 0 || nKind == 3) {
        t.cx = rc.right - rc.left;
        t.cy = 2;
    } else {
        t.cx = 2;
        t.cy = rc.bottom - rc.top;
    }
    return t;
}

RECT NcStripTopBorder(int w)
{
    return MakeRect(0, 0, w, 2);
}
RECT NcStripLeftBorder(int h)
{
    return MakeRect(0, 1, 2, h);
}
RECT NcStripRightBorder(int w, int h)
{
    return MakeRect(w - 2, 1, w, h);
}
RECT NcBottomBorder(int w, int h)
{
    return MakeRect(0, h - 2, w, h);
}
RECT NcLeftBorder(int h, int d)
{
    return MakeRect(0, d - 2, 2, h - 1);
}
RECT NcRightBorder(int w, int h, int d)
{
    return MakeRect(w - 2, d - 2, w, h - 1);
}

RECT NcRegionRect(int w, int h)
{
    return MakeRect(0, 0, w + 1, h + 16);
}

}  // namespace Skin
