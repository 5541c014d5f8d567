/*
 * Paints the splitter bar and any pane that has no window, following the plan that
 * Skin::PlanHistorySplitterPaint works out from the metrics, the split position, the single-pane
 * mode and which panes have windows.
 */
#include "HistorySplitter.h"

#include "SkinControlsLogic.h"
#include "WinKit/Gdi.h"

void CHistorySplitterBase::DrawSplitter(HDC hDC)
{
    const bool bHasWindow[2] = {m_hWndPane[0] != nullptr, m_hWndPane[1] != nullptr};
    Skin::SplitterPaintPlan plan =
        Skin::PlanHistorySplitterPaint(GetMetrics(), m_xySplitterPos, m_nSinglePane, bHasWindow);
    WinKit::CDCHandle dc(hDC);
    if (plan.bBar) {
        dc.FillSolidRect(&plan.rcBar, Skin::kSplitterBarColor);
        RECT rc = plan.rcBar;
        dc.DrawEdge(&rc, EDGE_RAISED, plan.uBarEdgeSides);
    }
    const bool bClientEdge = m_hWnd != nullptr && (GetExStyle() & WS_EX_CLIENTEDGE) != 0;
    for (int i = 0; i < plan.nEmpty; ++i) {
        RECT rc = plan.rcEmpty[i];
        // A client edge already gives the window a sunken border, so only the fill is drawn.
        if (!bClientEdge)
            dc.DrawEdge(&rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        dc.FillRect(&rc, ::GetSysColorBrush(COLOR_APPWORKSPACE));
    }
}
