// Off-screen drawing: CMemBitmapDC is a memory context with a bitmap of its own, DrawBitmapAt
// copies a whole bitmap onto a context.
//
// Usage: construct at the client size with no reference, paint into it, ReleaseBitmap, then
// DrawBitmapAt (0, 0) on the paint context, and let the object die. The object owns the bitmap
// and the memory context to the end, also after ReleaseBitmap.
#pragma once

#include <windows.h>

class CMemBitmapDC {
public:
    // hDCRef null: the screen's context is the reference (taken and given back here).
    CMemBitmapDC(int cx, int cy, HDC hDCRef = nullptr);
    virtual ~CMemBitmapDC();
    CMemBitmapDC(const CMemBitmapDC&) = delete;
    CMemBitmapDC& operator=(const CMemBitmapDC&) = delete;

    operator HDC() const noexcept { return m_hDC; }
    HDC GetDC() const noexcept { return m_hDC; }
    // Selects the memory context's first bitmap back and hands out ours for drawing elsewhere.
    HBITMAP ReleaseBitmap();

private:
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
};

// Copies the whole bitmap (its own width and height) onto hDC at pt.
void DrawBitmapAt(HBITMAP hBitmap, HDC hDC, POINT pt);
