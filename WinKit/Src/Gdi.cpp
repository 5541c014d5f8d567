/*
 * Provides thin owners of GDI device contexts and objects, plus drawing helpers. CDC deletes the
 * DC it holds when it is replaced or destroyed, unless Detach hands the DC back. CMemoryDC buffers
 * a paint rectangle in an offscreen bitmap and copies it to the target when it goes out of scope.
 * The Create and Load calls on font, bitmap, brush, pen and region pass the new handle to Attach
 * and return it, or null on failure.
 */
#include "WinKit/Gdi.h"

#include "WinKit/Module.h"

namespace WinKit {

void CDCHandle::FillSolidRect(const RECT* pRect, COLORREF clr)
{
    // ExtTextOut with ETO_OPAQUE and no text fills the rectangle with the background colour, which
    // is then restored.
    COLORREF clrOld = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, pRect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, clrOld);
}

void CDCHandle::Draw3dRect(const RECT* pRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    int x = pRect->left;
    int y = pRect->top;
    int cx = pRect->right - pRect->left;
    int cy = pRect->bottom - pRect->top;
    RECT rc;
    ::SetRect(&rc, x, y, x + cx - 1, y + 1);
    FillSolidRect(&rc, clrTopLeft);
    ::SetRect(&rc, x, y, x + 1, y + cy - 1);
    FillSolidRect(&rc, clrTopLeft);
    ::SetRect(&rc, x + cx - 1, y, x + cx, y + cy);
    FillSolidRect(&rc, clrBottomRight);
    ::SetRect(&rc, x, y + cy - 1, x + cx, y + cy);
    FillSolidRect(&rc, clrBottomRight);
}

CDC::~CDC()
{
    if (m_hDC != nullptr)
        ::DeleteDC(m_hDC);
}

HDC CDC::CreateCompatibleDC(HDC hDC)
{
    DeleteDC();
    m_hDC = ::CreateCompatibleDC(hDC);
    return m_hDC;
}

void CDC::Attach(HDC hDC)
{
    // Reattaching the DC already held keeps it alive instead of deleting it.
    if (m_hDC != hDC)
        DeleteDC();
    m_hDC = hDC;
}

HDC CDC::Detach() noexcept
{
    HDC h = m_hDC;
    m_hDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == nullptr)
        return FALSE;
    BOOL b = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    return b;
}

CMemoryDC::CMemoryDC(HDC hDCTarget, const RECT& rcPaint)
    : m_hDCTarget(hDCTarget), m_rcPaint(rcPaint), m_hBitmap(nullptr), m_hBitmapOld(nullptr)
{
    int cx = rcPaint.right - rcPaint.left;
    int cy = rcPaint.bottom - rcPaint.top;
    m_hDC = ::CreateCompatibleDC(hDCTarget);
    // A zero or negative extent is raised to 1, so the bitmap is never requested with a zero size.
    m_hBitmap = ::CreateCompatibleBitmap(hDCTarget, cx > 0 ? cx : 1, cy > 0 ? cy : 1);
    m_hBitmapOld = static_cast<HBITMAP>(::SelectObject(m_hDC, m_hBitmap));
    ::SetMapMode(m_hDC, ::GetMapMode(hDCTarget));
    ::SetWindowOrgEx(m_hDC, rcPaint.left, rcPaint.top, nullptr);
}

CMemoryDC::~CMemoryDC()
{
    ::BitBlt(m_hDCTarget, m_rcPaint.left, m_rcPaint.top, m_rcPaint.right - m_rcPaint.left,
             m_rcPaint.bottom - m_rcPaint.top, m_hDC, m_rcPaint.left, m_rcPaint.top, SRCCOPY);
    ::SelectObject(m_hDC, m_hBitmapOld);
    ::DeleteObject(m_hBitmap);
    ::DeleteDC(m_hDC);
}

HFONT CFont::CreateFontIndirect(const LOGFONTW* pLogFont)
{
    Attach(::CreateFontIndirectW(pLogFont));
    return m_hObject;
}

HFONT CFont::CreateFont(LPCWSTR pszFace, int nHeight, int nWeight)
{
    LOGFONTW lf = {};
    lf.lfHeight = nHeight;
    lf.lfWeight = nWeight;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (pszFace != nullptr)
        ::lstrcpynW(lf.lfFaceName, pszFace, LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

HBITMAP CBitmap::LoadBitmap(UINT nIDResource)
{
    Attach(static_cast<HBITMAP>(::LoadImageW(AppModule().GetResourceInstance(),
                                             MAKEINTRESOURCEW(nIDResource), IMAGE_BITMAP, 0, 0,
                                             LR_DEFAULTCOLOR)));
    return m_hObject;
}

HBITMAP CBitmap::LoadFromFile(LPCWSTR pszPath)
{
    Attach(static_cast<HBITMAP>(
        ::LoadImageW(nullptr, pszPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_DEFAULTCOLOR)));
    return m_hObject;
}

HBITMAP CBitmap::CreateCompatibleBitmap(HDC hDC, int cx, int cy)
{
    Attach(::CreateCompatibleBitmap(hDC, cx, cy));
    return m_hObject;
}

BOOL CBitmap::GetSize(SIZE* pSize) const
{
    BITMAP bm = {};
    if (m_hObject == nullptr || ::GetObjectW(m_hObject, sizeof(bm), &bm) == 0)
        return FALSE;
    pSize->cx = bm.bmWidth;
    pSize->cy = bm.bmHeight;
    return TRUE;
}

HBRUSH CBrush::CreateSolidBrush(COLORREF clr)
{
    Attach(::CreateSolidBrush(clr));
    return m_hObject;
}

HPEN CPen::CreatePen(int nStyle, int nWidth, COLORREF clr)
{
    Attach(::CreatePen(nStyle, nWidth, clr));
    return m_hObject;
}

HRGN CRgn::CreateRectRgn(int l, int t, int r, int b)
{
    Attach(::CreateRectRgn(l, t, r, b));
    return m_hObject;
}

HRGN CRgn::CreateRoundRectRgn(int l, int t, int r, int b, int cxEllipse, int cyEllipse)
{
    Attach(::CreateRoundRectRgn(l, t, r, b, cxEllipse, cyEllipse));
    return m_hObject;
}

}  // namespace WinKit
