/*
 * Wraps a memory context that owns a compatible bitmap for off-screen painting, and copies whole
 * bitmaps onto a target context. The constructor selects the bitmap in and remembers the context's
 * first bitmap. ReleaseBitmap selects that first bitmap back, and the destructor calls it again
 * before deleting both handles.
 */
#include "MemBitmapDC.h"

CMemBitmapDC::CMemBitmapDC(int cx, int cy, HDC hDCRef)
{
    HDC hDCScreen = nullptr;
    if (hDCRef == nullptr)
        hDCRef = hDCScreen = ::GetDC(nullptr);
    // A zero or negative size becomes 1, so an empty client area still gets a bitmap.
    m_hBitmap = ::CreateCompatibleBitmap(hDCRef, cx > 0 ? cx : 1, cy > 0 ? cy : 1);
    m_hDC = ::CreateCompatibleDC(hDCRef);
    if (m_hDC != nullptr) {
        if (m_hBitmap != nullptr)
            m_hOldBitmap = ::SelectObject(m_hDC, m_hBitmap);
        ::SetMapMode(m_hDC, ::GetMapMode(hDCRef));
    }
    if (hDCScreen != nullptr)
        ::ReleaseDC(nullptr, hDCScreen);
}

CMemBitmapDC::~CMemBitmapDC()
{
    // A bitmap still selected into a context cannot be deleted.
    ReleaseBitmap();
    if (m_hBitmap != nullptr)
        ::DeleteObject(m_hBitmap);
    if (m_hDC != nullptr)
        ::DeleteDC(m_hDC);
}

HBITMAP CMemBitmapDC::ReleaseBitmap()
{
    // This is null after a restore, so a second call, such as the one from the destructor, selects
    // nothing.
    if (m_hOldBitmap != nullptr) {
        ::SelectObject(m_hDC, m_hOldBitmap);
        m_hOldBitmap = nullptr;
    }
    return m_hBitmap;
}

void DrawBitmapAt(HBITMAP hBitmap, HDC hDC, POINT pt)
{
    BITMAP bm = {};
    if (hBitmap == nullptr || ::GetObjectW(hBitmap, sizeof(bm), &bm) == 0)
        return;
    HDC hMemDC = ::CreateCompatibleDC(hDC);
    if (hMemDC == nullptr)
        return;
    ::SetMapMode(hMemDC, ::GetMapMode(hDC));
    HGDIOBJ hOld = ::SelectObject(hMemDC, hBitmap);
    ::BitBlt(hDC, pt.x, pt.y, bm.bmWidth, bm.bmHeight, hMemDC, 0, 0, SRCCOPY);
    ::SelectObject(hMemDC, hOld);
    ::DeleteDC(hMemDC);
}
