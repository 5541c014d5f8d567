// Layout arithmetic of a two-pane splitter, without a window.
//
// Positions are measured from the splitter rectangle's left (vertical splitter: panes side by
// side) or top edge (horizontal splitter: panes one above the other). The bar starts at the
// position and is cxyBar + cxyBarEdge wide; the first pane ends at the position and the second
// starts after the bar. A position of -1 is unset. Proportional positions are shares of the room
// the panes have together, in units of 1/kSplitterPropMax.
#pragma once

#include <windows.h>

namespace WinKit {

constexpr int kSplitterPropMax = 10000;

struct SplitterMetrics {
    RECT rcSplitter;
    bool bVertical;
    int cxyBar;      // bar width
    int cxyBarEdge;  // extra width of the bar
    int cxyMin;      // smallest size of either pane
};

// Width (vertical) or height (horizontal) of the splitter rectangle.
int SplitterExtent(const SplitterMetrics& m);
// Width of the bar, edge included.
inline int SplitterBarSpan(const SplitterMetrics& m)
{
    return m.cxyBar + m.cxyBarEdge;
}
// The position kept inside [cxyMin, extent - span - cxyMin]; when the rectangle is too small for
// both minimums the first pane keeps its minimum.
int ClampSplitterPos(const SplitterMetrics& m, int xyPos);
// The middle position (both panes equally large), clamped.
int MiddleSplitterPos(const SplitterMetrics& m);
int SplitterPosToProportional(const SplitterMetrics& m, int xyPos);
int SplitterProportionalToPos(const SplitterMetrics& m, int nProportional);
// FALSE when the position is unset.
bool GetSplitterBarRect(const SplitterMetrics& m, int xyPos, RECT* pRect);
// nSinglePane: -1 both panes shown, else the one pane that fills the whole rectangle. FALSE when
// the pane is not shown, or both are shown and the position is unset.
bool GetSplitterPaneRect(const SplitterMetrics& m, int xyPos, int nSinglePane, int nPane,
                         RECT* pRect);
// TRUE when the point (splitter coordinates) lies on the bar of a two-pane layout.
bool IsOverSplitterBar(const SplitterMetrics& m, int xyPos, int nSinglePane, POINT pt);

}  // namespace WinKit
