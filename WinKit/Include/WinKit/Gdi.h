// GDI wrappers: device contexts, fonts, bitmaps, brushes, pens and regions.
//
// Contract: the C...Handle classes never free what they hold; CDC, CFont, CBitmap, CBrush,
// CPen and CRgn own their object and delete it when they die (Detach gives it up). CClientDC,
// CWindowDC and CPaintDC release or end their context; CMemoryDC paints off screen and copies its
// picture onto the target context when it dies. Objects selected into a context must be selected
// out before they are deleted: CSelectObject does that for one object.
#pragma once

#include <windows.h>

namespace WinKit {

class CDCHandle {
public:
    HDC m_hDC;

    CDCHandle(HDC hDC = nullptr) noexcept : m_hDC(hDC) {}
    operator HDC() const noexcept { return m_hDC; }
    bool IsNull() const noexcept { return m_hDC == nullptr; }

    HGDIOBJ SelectObject(HGDIOBJ hObj) { return ::SelectObject(m_hDC, hObj); }
    COLORREF SetTextColor(COLORREF clr) { return ::SetTextColor(m_hDC, clr); }
    COLORREF SetBkColor(COLORREF clr) { return ::SetBkColor(m_hDC, clr); }
    int SetBkMode(int nMode) { return ::SetBkMode(m_hDC, nMode); }
    int SetStretchBltMode(int nMode) { return ::SetStretchBltMode(m_hDC, nMode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    int SetMapMode(int nMode) { return ::SetMapMode(m_hDC, nMode); }
    BOOL SetWindowOrg(int x, int y, POINT* pOld = nullptr)
    {
        return ::SetWindowOrgEx(m_hDC, x, y, pOld);
    }
    BOOL SetViewportOrg(int x, int y, POINT* pOld = nullptr)
    {
        return ::SetViewportOrgEx(m_hDC, x, y, pOld);
    }
    int GetClipBox(RECT* pRect) const { return ::GetClipBox(m_hDC, pRect); }
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int nSaved) { return ::RestoreDC(m_hDC, nSaved); }

    // Fills with a colour without changing the context's brush (the background colour is
    // restored afterwards).
    void FillSolidRect(const RECT* pRect, COLORREF clr);
    int FillRect(const RECT* pRect, HBRUSH hBrush) { return ::FillRect(m_hDC, pRect, hBrush); }
    int FrameRect(const RECT* pRect, HBRUSH hBrush) { return ::FrameRect(m_hDC, pRect, hBrush); }
    BOOL DrawEdge(RECT* pRect, UINT nEdge, UINT nFlags)
    {
        return ::DrawEdge(m_hDC, pRect, nEdge, nFlags);
    }
    BOOL DrawFocusRect(const RECT* pRect) { return ::DrawFocusRect(m_hDC, pRect); }
    // Draws a 1-pixel frame: top and left in clrTopLeft, right and bottom in clrBottomRight.
    void Draw3dRect(const RECT* pRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    BOOL PatBlt(int x, int y, int cx, int cy, DWORD dwRop)
    {
        return ::PatBlt(m_hDC, x, y, cx, cy, dwRop);
    }
    BOOL BitBlt(int x, int y, int cx, int cy, HDC hSrc, int xSrc, int ySrc, DWORD dwRop)
    {
        return ::BitBlt(m_hDC, x, y, cx, cy, hSrc, xSrc, ySrc, dwRop);
    }
    BOOL StretchBlt(int x, int y, int cx, int cy, HDC hSrc, int xSrc, int ySrc, int cxSrc,
                    int cySrc, DWORD dwRop)
    {
        return ::StretchBlt(m_hDC, x, y, cx, cy, hSrc, xSrc, ySrc, cxSrc, cySrc, dwRop);
    }
    BOOL MoveTo(int x, int y, POINT* pOld = nullptr) { return ::MoveToEx(m_hDC, x, y, pOld); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL DrawIconEx(int x, int y, HICON hIcon, int cx, int cy, UINT uFlags = DI_NORMAL)
    {
        return ::DrawIconEx(m_hDC, x, y, hIcon, cx, cy, 0, nullptr, uFlags);
    }
    int DrawText(LPCWSTR pszText, int cchText, RECT* pRect, UINT uFormat)
    {
        return ::DrawTextW(m_hDC, pszText, cchText, pRect, uFormat);
    }
    BOOL TextOut(int x, int y, LPCWSTR pszText, int cchText)
    {
        return ::TextOutW(m_hDC, x, y, pszText, cchText);
    }
    BOOL GetTextExtent(LPCWSTR pszText, int cchText, SIZE* pSize) const
    {
        return ::GetTextExtentPoint32W(m_hDC, pszText, cchText, pSize);
    }
    BOOL GetTextMetrics(TEXTMETRICW* pTm) const { return ::GetTextMetricsW(m_hDC, pTm); }
    int SelectClipRgn(HRGN hRgn) { return ::SelectClipRgn(m_hDC, hRgn); }
    int IntersectClipRect(int l, int t, int r, int b)
    {
        return ::IntersectClipRect(m_hDC, l, t, r, b);
    }
};

// An owned context (DeleteDC on destruction), e.g. a memory context.
class CDC : public CDCHandle {
public:
    CDC(HDC hDC = nullptr) noexcept : CDCHandle(hDC) {}
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC CreateCompatibleDC(HDC hDC = nullptr);
    void Attach(HDC hDC);
    HDC Detach() noexcept;
    BOOL DeleteDC();
};

class CClientDC : public CDCHandle {
public:
    explicit CClientDC(HWND hWnd) : CDCHandle(::GetDC(hWnd)), m_hWnd(hWnd) {}
    ~CClientDC() { ::ReleaseDC(m_hWnd, m_hDC); }
    CClientDC(const CClientDC&) = delete;
    CClientDC& operator=(const CClientDC&) = delete;

private:
    HWND m_hWnd;
};

class CWindowDC : public CDCHandle {
public:
    explicit CWindowDC(HWND hWnd) : CDCHandle(::GetWindowDC(hWnd)), m_hWnd(hWnd) {}
    ~CWindowDC() { ::ReleaseDC(m_hWnd, m_hDC); }
    CWindowDC(const CWindowDC&) = delete;
    CWindowDC& operator=(const CWindowDC&) = delete;

private:
    HWND m_hWnd;
};

class CPaintDC : public CDCHandle {
public:
    explicit CPaintDC(HWND hWnd) : m_hWnd(hWnd), m_ps() { m_hDC = ::BeginPaint(hWnd, &m_ps); }
    ~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    const PAINTSTRUCT& GetPaintStruct() const noexcept { return m_ps; }

private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps;
};

// Off-screen painting of rcPaint (target coordinates) that lands on the target in one copy when
// the object dies. The memory context uses the target's coordinates.
class CMemoryDC : public CDCHandle {
public:
    CMemoryDC(HDC hDCTarget, const RECT& rcPaint);
    ~CMemoryDC();
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

private:
    HDC m_hDCTarget;
    RECT m_rcPaint;
    HBITMAP m_hBitmap;
    HBITMAP m_hBitmapOld;
};

template <class THandle>
class CGdiObjectT {
public:
    THandle m_hObject;

    CGdiObjectT(THandle h = nullptr) noexcept : m_hObject(h) {}
    ~CGdiObjectT() { DeleteObject(); }
    CGdiObjectT(const CGdiObjectT&) = delete;
    CGdiObjectT& operator=(const CGdiObjectT&) = delete;
    CGdiObjectT(CGdiObjectT&& o) noexcept : m_hObject(o.Detach()) {}
    CGdiObjectT& operator=(CGdiObjectT&& o) noexcept
    {
        if (this != &o)
            Attach(o.Detach());
        return *this;
    }

    operator THandle() const noexcept { return m_hObject; }
    bool IsNull() const noexcept { return m_hObject == nullptr; }
    void Attach(THandle h) noexcept
    {
        if (m_hObject != h)
            DeleteObject();
        m_hObject = h;
    }
    THandle Detach() noexcept
    {
        THandle h = m_hObject;
        m_hObject = nullptr;
        return h;
    }
    BOOL DeleteObject() noexcept
    {
        if (m_hObject == nullptr)
            return FALSE;
        BOOL b = ::DeleteObject(m_hObject);
        m_hObject = nullptr;
        return b;
    }
};

class CFont : public CGdiObjectT<HFONT> {
public:
    using CGdiObjectT::CGdiObjectT;
    HFONT CreateFontIndirect(const LOGFONTW* pLogFont);
    // Face, height in logical units, weight; everything else default.
    HFONT CreateFont(LPCWSTR pszFace, int nHeight, int nWeight = FW_NORMAL);
};

class CBitmap : public CGdiObjectT<HBITMAP> {
public:
    using CGdiObjectT::CGdiObjectT;
    // From the resource module.
    HBITMAP LoadBitmap(UINT nIDResource);
    HBITMAP LoadFromFile(LPCWSTR pszPath);
    HBITMAP CreateCompatibleBitmap(HDC hDC, int cx, int cy);
    BOOL GetSize(SIZE* pSize) const;
};

class CBrush : public CGdiObjectT<HBRUSH> {
public:
    using CGdiObjectT::CGdiObjectT;
    HBRUSH CreateSolidBrush(COLORREF clr);
};

class CPen : public CGdiObjectT<HPEN> {
public:
    using CGdiObjectT::CGdiObjectT;
    HPEN CreatePen(int nStyle, int nWidth, COLORREF clr);
};

class CRgn : public CGdiObjectT<HRGN> {
public:
    using CGdiObjectT::CGdiObjectT;
    HRGN CreateRectRgn(int l, int t, int r, int b);
    HRGN CreateRoundRectRgn(int l, int t, int r, int b, int cxEllipse, int cyEllipse);
};

// Selects one object for the lifetime of the helper.
class CSelectObject {
public:
    CSelectObject(HDC hDC, HGDIOBJ hObj) : m_hDC(hDC), m_hOld(::SelectObject(hDC, hObj)) {}
    ~CSelectObject() { ::SelectObject(m_hDC, m_hOld); }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

}  // namespace WinKit
