/*
 * Routes NM_CUSTOMDRAW notifications to one overridable hook per drawing stage, whether they reach
 * the parent as WM_NOTIFY or are reflected back to the control. ProcessWindowMessage filters the
 * message and stores the hook's CDRF_* value in lResult, and DispatchStage picks the hook from
 * dwDrawStage. Every hook returns CDRF_DODEFAULT unless overridden, so the item-level hooks are
 * reached only after a derived OnPrePaint asks for item notifications.
 */
#include "WinKit/CustomDraw.h"

namespace WinKit {

BOOL CCustomDraw::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& lResult, DWORD dwMsgMapID)
{
    // Only the default message map is served; alternate maps fall through unhandled.
    if (dwMsgMapID != 0)
        return FALSE;
    if (uMsg != WM_NOTIFY && uMsg != OcmBase + WM_NOTIFY)
        return FALSE;
    auto* pHdr = reinterpret_cast<LPNMHDR>(lParam);
    if (pHdr == nullptr || pHdr->code != static_cast<UINT>(NM_CUSTOMDRAW))
        return FALSE;
    lResult = DispatchStage(static_cast<int>(wParam), reinterpret_cast<LPNMCUSTOMDRAW>(lParam));
    return TRUE;
}

DWORD CCustomDraw::DispatchStage(int idCtrl, LPNMCUSTOMDRAW pNMCD)
{
    switch (pNMCD->dwDrawStage) {
        case CDDS_PREPAINT:
            return OnPrePaint(idCtrl, pNMCD);
        case CDDS_POSTPAINT:
            return OnPostPaint(idCtrl, pNMCD);
        case CDDS_PREERASE:
            return OnPreErase(idCtrl, pNMCD);
        case CDDS_POSTERASE:
            return OnPostErase(idCtrl, pNMCD);
        case CDDS_ITEMPREPAINT:
            return OnItemPrePaint(idCtrl, pNMCD);
        case CDDS_ITEMPOSTPAINT:
            return OnItemPostPaint(idCtrl, pNMCD);
        case CDDS_ITEMPREERASE:
            return OnItemPreErase(idCtrl, pNMCD);
        case CDDS_ITEMPOSTERASE:
            return OnItemPostErase(idCtrl, pNMCD);
        // Subitem paint arrives as the item prepaint stage with CDDS_SUBITEM set, so it needs its
        // own case; the other subitem stages get the default.
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            return OnSubItemPrePaint(idCtrl, pNMCD);
        default:
            return CDRF_DODEFAULT;
    }
}

DWORD CCustomDraw::OnPrePaint(int, LPNMCUSTOMDRAW)
{
    return CDRF_DODEFAULT;
}
DWORD CCustomDraw::OnPostPaint(int, LPNMCUSTOMDRAW)
{
    return CDRF_DODEFAULT;
}
DWORD CCustomDraw::OnPreErase(int, LPNMCUSTOMDRAW)
{
    return CDRF_DODEFAULT;
}
DWORD CCustomDraw::OnPostErase(int, LPNMCUSTOMDRAW)
{
    return CDRF_DODEFAULT;
}
DWORD CCustomDraw::OnItemPrePaint(int, LPNMCUSTOMDRAW)
{
    return CDRF_DODEFAULT;
}
DWORD CCustomDraw::OnItemPostPaint(int, LPNMCUSTOMDRAW)
{
    return CDRF_DODEFAULT;
}
DWORD CCustomDraw::OnItemPreErase(int, LPNMCUSTOMDRAW)
{
    return CDRF_DODEFAULT;
}
DWORD CCustomDraw::OnItemPostErase(int, LPNMCUSTOMDRAW)
{
    return CDRF_DODEFAULT;
}
DWORD CCustomDraw::OnSubItemPrePaint(int, LPNMCUSTOMDRAW)
{
    return CDRF_DODEFAULT;
}

}  // namespace WinKit
