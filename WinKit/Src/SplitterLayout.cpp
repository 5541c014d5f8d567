/*
 * Computes splitter geometry from a SplitterMetrics snapshot, with positions measured along the
 * split axis from the splitter rect's left or top edge. A position is clamped to leave cxyMin on
 * each side, and it converts to and from a share out of kSplitterPropMax. The same snapshot gives
 * the bar and pane rectangles and the hit test for the bar. A negative position means there is no
 * bar.
 */
#include "WinKit/SplitterLayout.h"

namespace WinKit {

int SplitterExtent(const SplitterMetrics& m)
{
    return m.bVertical ? m.rcSplitter.right - m.rcSplitter.left
                       : m.rcSplitter.bottom - m.rcSplitter.top;
}

int ClampSplitterPos(const SplitterMetrics& m, int xyPos)
{
    // Example: extent 400, bar span 4 and cxyMin 20 allow 20 to 376. With extent 30 the upper
    // bound is 6, but the lower bound is checked last and wins, giving 20.
    int nHigh = SplitterExtent(m) - SplitterBarSpan(m) - m.cxyMin;
    if (xyPos > nHigh)
        xyPos = nHigh;
    if (xyPos < m.cxyMin)
        xyPos = m.cxyMin;
    if (xyPos < 0)
        xyPos = 0;
    return xyPos;
}

int MiddleSplitterPos(const SplitterMetrics& m)
{
    // Example: extent 400 and bar span 4 give (400 - 4) / 2 = 198 before clamping.
    return ClampSplitterPos(m, (SplitterExtent(m) - SplitterBarSpan(m)) / 2);
}

int SplitterPosToProportional(const SplitterMetrics& m, int xyPos)
{
    int nRoom = SplitterExtent(m) - SplitterBarSpan(m);
    // No room, or a position at or before the start, maps to share 0; a position at or past the
    // room maps to the full share.
    if (nRoom <= 0 || xyPos <= 0)
        return 0;
    if (xyPos >= nRoom)
        return kSplitterPropMax;
    // The 64-bit product keeps position times kSplitterPropMax from overflowing int.
    return static_cast<int>(static_cast<long long>(xyPos) * kSplitterPropMax / nRoom);
}

int SplitterProportionalToPos(const SplitterMetrics& m, int nProportional)
{
    int nRoom = SplitterExtent(m) - SplitterBarSpan(m);
    if (nRoom <= 0 || nProportional <= 0)
        return 0;
    // Rounded to the nearest pixel so that a stored share gives back the position it came from.
    return static_cast<int>((static_cast<long long>(nProportional) * nRoom + kSplitterPropMax / 2) /
                            kSplitterPropMax);
}

bool GetSplitterBarRect(const SplitterMetrics& m, int xyPos, RECT* pRect)
{
    if (xyPos < 0)
        return false;
    *pRect = m.rcSplitter;
    // The bar spans the whole splitter rect across the split axis.
    if (m.bVertical) {
        pRect->left = m.rcSplitter.left + xyPos;
        pRect->right = pRect->left + SplitterBarSpan(m);
    } else {
        pRect->top = m.rcSplitter.top + xyPos;
        pRect->bottom = pRect->top + SplitterBarSpan(m);
    }
    return true;
}

bool GetSplitterPaneRect(const SplitterMetrics& m, int xyPos, int nSinglePane, int nPane,
                         RECT* pRect)
{
    if (nPane != 0 && nPane != 1)
        return false;
    // In single-pane mode the shown pane takes the whole rect and the other has none, whatever the
    // position.
    if (nSinglePane == 0 || nSinglePane == 1) {
        if (nPane != nSinglePane)
            return false;
        *pRect = m.rcSplitter;
        return true;
    }
    if (xyPos < 0)
        return false;
    *pRect = m.rcSplitter;
    if (m.bVertical) {
        if (nPane == 0) {
            pRect->right = m.rcSplitter.left + xyPos;
        } else {
            pRect->left = m.rcSplitter.left + xyPos + SplitterBarSpan(m);
        }
        // Clipping keeps the panes inside the splitter rect. A bar pushed past the far edge leaves
        // pane 1 zero-wide rather than inverted.
        if (pRect->right > m.rcSplitter.right)
            pRect->right = m.rcSplitter.right;
        if (pRect->left > pRect->right)
            pRect->left = pRect->right;
    } else {
        if (nPane == 0) {
            pRect->bottom = m.rcSplitter.top + xyPos;
        } else {
            pRect->top = m.rcSplitter.top + xyPos + SplitterBarSpan(m);
        }
        if (pRect->bottom > m.rcSplitter.bottom)
            pRect->bottom = m.rcSplitter.bottom;
        if (pRect->top > pRect->bottom)
            pRect->top = pRect->bottom;
    }
    return true;
}

bool IsOverSplitterBar(const SplitterMetrics& m, int xyPos, int nSinglePane, POINT pt)
{
    // No bar exists in single-pane mode, so none can be hit.
    if (nSinglePane == 0 || nSinglePane == 1)
        return false;
    RECT rc;
    if (!GetSplitterBarRect(m, xyPos, &rc))
        return false;
    return ::PtInRect(&rc, pt) != FALSE;
}

}  // namespace WinKit
