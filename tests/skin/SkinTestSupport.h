// Helpers of the skin tests: the stand-in resource library as the resource module, a message
// pump, and an off-screen surface whose pixels the tests read.
#pragma once

#include <windows.h>

#include <string>

namespace SkinTest {

// Dispatches whatever waits in this thread's queue.
void PumpMessages();
// Pumps for the given time (for looking at the windows).
void PumpFor(DWORD dwMilliseconds);

// The staged program folder of the viewer (no trailing backslash).
std::wstring StageDir();

// Makes a module the resource module for the object's lifetime.
class CResourceScope {
public:
    explicit CResourceScope(HINSTANCE hInstance);
    ~CResourceScope();
    CResourceScope(const CResourceScope&) = delete;
    CResourceScope& operator=(const CResourceScope&) = delete;

private:
    HINSTANCE m_hOld;
};

// The English stand-in library, loaded once for the whole test program; null when missing.
HINSTANCE StandInLibrary();

// A 32-bit off-screen surface filled with one colour.
class CSurface {
public:
    CSurface(int cx, int cy, COLORREF clrFill);
    ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    HDC dc() const { return m_hDC; }
    int cx() const { return m_cx; }
    int cy() const { return m_cy; }
    COLORREF Pixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    // Pixels in [l, r) x [t, b) of exactly this colour.
    int Count(COLORREF clr, int l, int t, int r, int b) const;
    // Pixels in the rectangle that differ from the colour.
    int CountNot(COLORREF clr, int l, int t, int r, int b) const;

private:
    HDC m_hDC;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    int m_cx;
    int m_cy;
};

// The colour of a resource bitmap's pixel.
COLORREF BitmapPixel(HINSTANCE hInstance, UINT nID, int x, int y);

}  // namespace SkinTest
