#include "SkinTestSupport.h"

#include "WinKit/Strings.h"
#include "WinTestEnvironment.h"

namespace SkinTest {

void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void PumpFor(DWORD dwMilliseconds)
{
    DWORD dwStart = ::GetTickCount();
    // Unsigned DWORD subtraction keeps the elapsed time right even if GetTickCount wraps during
    // the wait.
    while (::GetTickCount() - dwStart < dwMilliseconds) {
        PumpMessages();
        ::Sleep(20);
    }
}

std::wstring StageDir()
{
#ifdef SK_SCROLLKEEP_STAGE_DIR
    return SK_SCROLLKEEP_STAGE_DIR;
#else
    return L".";
#endif
}

CResourceScope::CResourceScope(HINSTANCE hInstance) : m_hOld(WinKit::GetResourceInstance())
{
    WinKit::SetResourceInstance(hInstance);
}

CResourceScope::~CResourceScope()
{
    WinKit::SetResourceInstance(m_hOld);
}

HINSTANCE StandInLibrary()
{
    // A function-local static, so the library is loaded on the first call only and never freed; a
    // failed load stays null for every later call.
    static HINSTANCE s_hLib =
        ::LoadLibraryW((StageDir() + L"\\lang\\en-US\\ScrollkeepRes.dll").c_str());
    return s_hLib;
}

CSurface::CSurface(int cx, int cy, COLORREF clrFill) : m_cx(cx), m_cy(cy)
{
    void* pBits = nullptr;
    m_hDC = ::CreateCompatibleDC(nullptr);
    m_hBitmap = sktest::CreateTopDownDib(m_hDC, cx, cy, &pBits);
    // The previous object is kept so the destructor can select it back before deleting the bitmap,
    // because GDI will not delete a bitmap still selected into a DC.
    m_hOld = ::SelectObject(m_hDC, m_hBitmap);
    RECT rc = {0, 0, cx, cy};
    HBRUSH hBrush = ::CreateSolidBrush(clrFill);
    ::FillRect(m_hDC, &rc, hBrush);
    ::DeleteObject(hBrush);
}

CSurface::~CSurface()
{
    ::SelectObject(m_hDC, m_hOld);
    ::DeleteObject(m_hBitmap);
    ::DeleteDC(m_hDC);
}

int CSurface::Count(COLORREF clr, int l, int t, int r, int b) const
{
    int n = 0;
    for (int y = t; y < b; ++y) {
        for (int x = l; x < r; ++x) {
            if (::GetPixel(m_hDC, x, y) == clr)
                ++n;
        }
    }
    return n;
}

int CSurface::CountNot(COLORREF clr, int l, int t, int r, int b) const
{
    // Area minus the exact matches, e.g. a 10 by 4 rectangle with 30 matching pixels gives 10.
    return (r - l) * (b - t) - Count(clr, l, t, r, b);
}

COLORREF BitmapPixel(HINSTANCE hInstance, UINT nID, int x, int y)
{
    auto hBitmap = static_cast<HBITMAP>(
        ::LoadImageW(hInstance, MAKEINTRESOURCEW(nID), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // A missing resource gives CLR_INVALID, the same value GetPixel returns for a point outside
    // the bitmap.
    if (hBitmap == nullptr)
        return CLR_INVALID;
    HDC hDC = ::CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hDC, hBitmap);
    COLORREF clr = ::GetPixel(hDC, x, y);
    ::SelectObject(hDC, hOld);
    ::DeleteDC(hDC);
    ::DeleteObject(hBitmap);
    return clr;
}

}  // namespace SkinTest
