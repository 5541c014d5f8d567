// Geometry of the drawn window frame, without a window: the frame and caption rectangles for given
// system metrics, the non-client hit-test zones, the caption strip with its buttons and title,
// the client-area adjustment and the border cut rectangles.
//
// Every rectangle here is window-relative (the window's top-left corner is (0, 0); w and h are
// the window's width and height) unless a name says otherwise. The window code (WinNcSkinEx.h)
// feeds the system's metrics in; tests feed any metrics they like.
#pragma once

#include <windows.h>

namespace Skin {

// The system metrics the frame is built from (GetSystemMetrics SM_CXFRAME, SM_CYFRAME,
// SM_CXBORDER, SM_CYCAPTION).
struct NcMetrics {
    int cxFrame;
    int cyFrame;
    int cxBorder;
    int cyCaption;
};

// The two windows that draw their own frame.
enum class NcSkinKind { Login, Main };

// What tells the two kinds apart.
struct NcKindParams {
    // Bitmaps of the resource library.
    UINT nBorderLeft;
    UINT nBorderRight;
    UINT nBorderTop;
    UINT nBorderBottom;
    UINT nTitle;
    // Image sizes of the minimise, maximise-and-restore and close lists.
    SIZE szMin;
    SIZE szMax;
    SIZE szClose;
    // Main: the title bitmap is stretched over the caption; login: the owner's face picture is
    // the caption background.
    bool bTitleBitmapBackground;
    // Main: the window's small icon is drawn at the left of the caption.
    bool bDrawIcon;
    // Main: a maximise button beside close.
    bool bMaxButton;
    // Main: top, left and right borders are drawn inside the caption strip too.
    bool bBordersInStrip;
    // Main: presses, releases and moves outside the buttons get the default processing; the
    // login window only repaints its frame there and moves itself by a posted move command.
    bool bDefaultOutsideButtons;
};
const NcKindParams& GetNcKindParams(NcSkinKind kind);

// Caption height: 24 pixels on a Windows NT platform with a major version above 6, else 26.
int NcCaptionHeight(bool bMajorAbove6);

// The frame rectangles of a w x h window (the CNcFrameRects arithmetic).
RECT NcFrameTopRect(const NcMetrics& m, int w, int h);
RECT NcFrameBottomRect(const NcMetrics& m, int w, int h);
RECT NcFrameLeftRect(const NcMetrics& m, int w, int h);
RECT NcFrameRightRect(const NcMetrics& m, int w, int h);
// Empty without a caption.
RECT NcFrameCaptionRect(const NcMetrics& m, int w, bool bHasCaption);

// The caption buttons and the icon area, in whatever coordinates the caller keeps them (the
// window keeps them in screen coordinates). An empty rectangle is never hit.
struct NcButtonRects {
    RECT rcMin;
    RECT rcMax;
    RECT rcClose;
    RECT rcIcon;
};
// HTCLOSE, HTMINBUTTON, HTMAXBUTTON or HTSYSMENU for a point on a button or the icon, in that
// order of precedence; HTNOWHERE elsewhere.
int NcHitTestButtons(const NcButtonRects& rects, POINT pt);
// The zones of a window-relative point that is on no button: with a thick frame and not
// maximised the sizing zones (corners first), then the caption band, else HTCLIENT.
int NcHitTestFrame(const NcMetrics& m, int w, int h, POINT pt, bool bThickFrame, bool bMaximized);

// Where a frame is painted: the caption strip, the buttons, the icon and the title.
struct NcFrameLayout {
    // The caption strip; the off-screen picture of it is w wide and cyBitmap high and lands on
    // the window at (0, 0).
    RECT rcStrip;
    int cyBitmap;
    NcButtonRects buttons;
    // Top-left corner of the 16 x 16 small icon (main window).
    POINT ptIcon;
    RECT rcTitle;
};
NcFrameLayout ComputeNcFrameLayout(NcSkinKind kind, const NcMetrics& m, int w, int h, int d,
                                   bool bMaximized);

// The client rectangle of a non-maximised window with a caption, from its window rectangle
// (WM_NCCALCSIZE with wParam TRUE): the caption strip of height d (and a menu bar of cyMenu)
// above, 2-pixel borders on the other sides.
RECT NcClientFromWindow(const RECT& rcWindow, int cyMenu, int d);

// Caption-button image: 0 normal, 1 cursor over it, 2 cursor over it while it is pressed; the
// restore symbol of the maximise button is three images further on.
int NcButtonImage(bool bCursorOver, bool bPressed, bool bRestoreSymbol);

// StretchBorder's target: kinds 0 (top) and 3 (bottom) are 2 pixels high from the rectangle's
// top-left corner and as wide as it; kinds 1 (left) and 2 (right) are 2 pixels wide and as high.
struct NcStretchTarget {
    int x;
    int y;
    int cx;
    int cy;
};
NcStretchTarget NcStretchBorderTarget(const RECT& rc, int nKind);

// Borders drawn inside the caption strip (main window): top, left, right.
RECT NcStripTopBorder(int w);
RECT NcStripLeftBorder(int h);
RECT NcStripRightBorder(int w, int h);
// Borders drawn straight on the window below the caption: bottom, left, right.
RECT NcBottomBorder(int w, int h);
RECT NcLeftBorder(int h, int d);
RECT NcRightBorder(int w, int h, int d);

// The window region of a skinned window: a round rectangle whose lower corners fall outside the
// window, so only the upper corners are rounded.
RECT NcRegionRect(int w, int h);
constexpr int kNcRegionCorner = 16;

}  // namespace Skin
