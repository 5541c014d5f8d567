/*
 * Stretches a bitmap from the resource library over the whole window, onto a context the caller
 * passes in or between BeginPaint and EndPaint. The bitmap is loaded and deleted on every call, so
 * no handle outlives the call.
 */
#include "DialogBackground.h"

#include "WinKit/Module.h"

namespace {

// The whole bitmap is scaled to the window's outer size from GetWindowRect, and drawn from the
// context's origin.
void StretchOver(HWND hWnd, HDC hDC, HBITMAP hBitmap)
{
    BITMAP bm = {};
    ::GetObjectW(hBitmap, sizeof(bm), &bm);
    RECT rcWnd;
    ::GetWindowRect(hWnd, &rcWnd);
    HDC hDCBitmap = ::CreateCompatibleDC(hDC);
    if (hDCBitmap == nullptr)
        return;
    HGDIOBJ hOld = ::SelectObject(hDCBitmap, hBitmap);
    // HALFTONE gives smoother scaling but needs the brush origin set afterwards; the old mode and
    // origin are restored once the copy is done.
    int nOldMode = ::SetStretchBltMode(hDC, HALFTONE);
    POINT ptOldOrg;
    ::SetBrushOrgEx(hDC, 0, 0, &ptOldOrg);
    ::StretchBlt(hDC, 0, 0, rcWnd.right - rcWnd.left, rcWnd.bottom - rcWnd.top, hDCBitmap, 0, 0,
                 bm.bmWidth, bm.bmHeight, SRCCOPY);
    ::SetBrushOrgEx(hDC, ptOldOrg.x, ptOldOrg.y, nullptr);
    ::SetStretchBltMode(hDC, nOldMode);
    ::SelectObject(hDCBitmap, hOld);
    ::DeleteDC(hDCBitmap);
}

}  // namespace

bool PaintDialogBackground(HWND hWnd, HDC hDC)
{
    // Loaded for every paint: the language (and with it the resource library) may change.
    auto hBitmap = static_cast<HBITMAP>(::LoadImageW(WinKit::AppModule().GetResourceInstance(),
                                                     MAKEINTRESOURCEW(kDialogBackgroundBitmap),
                                                     IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    if (hBitmap == nullptr)
        return false;
    if (hDC != nullptr) {
        StretchOver(hWnd, hDC, hBitmap);
    } else {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint are paired even when no context comes back, so the update region
        // is always validated.
        HDC hPaintDC = ::BeginPaint(hWnd, &ps);
        if (hPaintDC != nullptr)
            StretchOver(hWnd, hPaintDC, hBitmap);
        ::EndPaint(hWnd, &ps);
    }
    ::DeleteObject(hBitmap);
    return true;
}
