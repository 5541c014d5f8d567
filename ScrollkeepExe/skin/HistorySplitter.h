// CHistorySplitter: the two-pane splitter of the viewer, painted in the viewer's colours: the bar
// is filled with RGB(140, 169, 229) and raised on its two long sides; a pane without a window is
// shown sunken (or, inside a client edge, in the application-workspace colour). Everything else
// (layout, modes, dragging) is the WinKit splitter's.
#pragma once

#include <windows.h>

#include "WinKit/Splitter.h"

class CHistorySplitterBase : public WinKit::CSplitterWindow {
public:
    explicit CHistorySplitterBase(bool bVertical) : WinKit::CSplitterWindow(bVertical) {}

    void DrawSplitter(HDC hDC) override;
};

// t_bVertical: panes side by side (true) or one above the other (false).
template <bool t_bVertical = true>
class CHistorySplitter : public CHistorySplitterBase {
public:
    CHistorySplitter() : CHistorySplitterBase(t_bVertical) {}
};
