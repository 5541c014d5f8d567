// The decisions of the skinned controls that need no window: which image, colour and border a
// bitmap button shows, what a splitter paints, how a label's style flags read, where a list
// header cuts its background bitmap, and when a tip control's text is cut off.
#pragma once

#include <windows.h>

#include "WinKit/SplitterLayout.h"

namespace Skin {

// Where a bitmap is stretched or copied to: x, y, width, height.
struct BlitTarget {
    int x;
    int y;
    int cx;
    int cy;
};

// ---- Bitmap button ----------------------------------------------------------------------------

// Extended styles of the bitmap button (the values of WinKit/BitmapButton.h).
constexpr DWORD kBtnHover = 0x01;
constexpr DWORD kBtnAuto3DSingle = 0x02;
constexpr DWORD kBtnAuto3DDouble = 0x04;
constexpr DWORD kBtnAutoSize = 0x08;
constexpr DWORD kBtnShareImageLists = 0x10;

struct SkinButtonState {
    bool bPressed;
    bool bMouseOver;
    bool bFocus;
    bool bDisabled;
};

// Image numbers (normal, pushed, focus-or-hover, disabled; -1 = none) and the caption colour of
// each state.
struct SkinButtonImages {
    int nNormal;
    int nPushed;
    int nHover;
    int nDisabled;
};
struct SkinButtonColors {
    COLORREF clrNormal;
    COLORREF clrHover;
    COLORREF clrPushed;
    COLORREF clrDisabled;
};

struct SkinButtonLook {
    int nImage;   // image to draw; -1 draws nothing
    int xyImage;  // 0, or 1 when a pressed auto-3D button has no pushed image of its own
    COLORREF clrText;
    UINT uEdge;       // DrawEdge edge kind; 0 draws no border
    bool bFocusRect;  // a focus rectangle inside the client rectangle
};

// Pressed wins, then hover (with the hover style) or focus (without it), then disabled; a state
// without an image of its own draws the normal image but keeps its caption colour.
SkinButtonLook ChooseSkinButtonLook(DWORD dwExtendedStyle, const SkinButtonState& state,
                                    const SkinButtonImages& images, const SkinButtonColors& colors);

// ---- Splitter ---------------------------------------------------------------------------------

constexpr COLORREF kSplitterBarColor = RGB(140, 169, 229);

struct SplitterPaintPlan {
    bool bBar;  // fill rcBar with the bar colour and raise its two long sides
    RECT rcBar;
    UINT uBarEdgeSides;  // BF_LEFT | BF_RIGHT (vertical) or BF_TOP | BF_BOTTOM (horizontal)
    int nEmpty;          // panes without a window, painted empty
    RECT rcEmpty[2];
};

// nSinglePane: -1 when both panes show, else the one shown. bHasWindow: whether each pane holds
// a window.
SplitterPaintPlan PlanHistorySplitterPaint(const WinKit::SplitterMetrics& m, int xyPos,
                                           int nSinglePane, const bool bHasWindow[2]);

// ---- Label ------------------------------------------------------------------------------------

enum LabelAlign { kLabelLeft = 0, kLabelCentre = 1, kLabelRight = 2 };

constexpr UINT kLabelBold = 0x01;
constexpr UINT kLabelItalic = 0x02;
constexpr UINT kLabelUnderline = 0x04;
constexpr UINT kLabelAntialiased = 0x10;
constexpr UINT kLabelCentreFlag = 0x20;
constexpr UINT kLabelRightFlag = 0x80;

struct LabelStyle {
    bool bBold;
    bool bItalic;
    bool bUnderline;
    bool bAntialiased;
    int nAlign;
};

// Style bits are only ever switched on; the alignment is chosen anew (centre before right).
void ApplyLabelStyleFlags(LabelStyle& style, UINT uFlags);
UINT LabelDrawTextFormat(int nAlign);
LOGFONTW LabelLogFont(const wchar_t* pszFace, int nHeight, const LabelStyle& style);

// ---- Header -----------------------------------------------------------------------------------

// The background bitmap inside one item's rectangle (one pixel in from its frame).
BlitTarget HeaderItemBackground(const RECT& rcItem);
// The item's text rectangle: 5 pixels in on the left and on the right.
RECT HeaderItemTextRect(const RECT& rcItem);
// Right of the last item, from x (the summed item widths) to the client's right edge: the
// bitmap target and the frame. FALSE when nothing is left over.
bool HeaderTail(const RECT& rcClient, int x, BlitTarget* pBackground, RECT* pFrame);

// ---- Tip controls -----------------------------------------------------------------------------

// The part of a combo box whose text a tip may show: the client rectangle without the arrow.
RECT ComboTipArea(const RECT& rcClient, int cxThumb);
// The field's text is cut when it is wider than the area less 6 pixels.
bool ComboTextIsCut(int cxText, const RECT& rcArea);
// A list item's text is cut when it is wider than the item less 3 pixels.
bool ListItemTextIsCut(int cxText, const RECT& rcItem);

}  // namespace Skin
