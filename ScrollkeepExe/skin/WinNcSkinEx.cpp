/*
 * Draws a custom non-client frame for a captioned window and answers its non-client messages.
 * LoadSkinBitmapsFor loads a kind's border, title and button pictures and turns the skin on.
 * DrawNcFrameFor builds the caption strip off screen, stores the button rectangles in screen
 * coordinates and draws the borders. The hit-test and mouse handlers read those stored rectangles,
 * so hover, press and release act on the frame last painted. HandleNcMessage routes the messages,
 * and the pressed flags set by a button press carry state until the release.
 */
#include "WinNcSkinEx.h"

#include "WinKit/ImageList.h"
#include "WinKit/Module.h"
#include "NcSkinFlag.h"

namespace {

// The frame's undocumented theme messages: the system would draw its own caption and frame.
constexpr UINT kMsgNcUahDrawCaption = 0x00AE;
constexpr UINT kMsgNcUahDrawFrame = 0x00AF;

// Text colour of the caption title drawn in DrawNcFrameFor.
constexpr COLORREF kTitleColor = RGB(174, 208, 243);
// Pixels of this colour in the button bitmaps become transparent through the image list's mask.
constexpr COLORREF kButtonMask = RGB(255, 0, 255);
constexpr UINT kBitmapMin = 137;
constexpr UINT kBitmapMax = 138;
constexpr UINT kBitmapClose = 139;

// The casts to short keep negative coordinates. For example, a point on a monitor left of the
// primary one gives x = -200 rather than 65336.
POINT PointFromLParam(LPARAM lParam)
{
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return pt;
}

bool Inside(const RECT& rc, POINT pt)
{
    return ::PtInRect(&rc, pt) != FALSE;
}

// Returns null when the resource cannot be loaded; LoadSkinBitmapsFor treats that as a missing
// picture.
HBITMAP LoadSkinBitmap(UINT nID)
{
    return static_cast<HBITMAP>(::LoadImageW(WinKit::AppModule().GetResourceInstance(),
                                             MAKEINTRESOURCEW(nID), IMAGE_BITMAP, 0, 0,
                                             LR_DEFAULTCOLOR));
}

// Cuts the bitmap into frames of sz each. Detach hands the list to the caller, so the local
// object's destructor leaves it alive. Returns null on failure.
HIMAGELIST LoadButtonImages(UINT nID, SIZE sz)
{
    WinKit::CImageList list;
    if (!list.CreateFromBitmap(nID, sz.cx, sz.cy, ILC_COLOR24 | ILC_MASK, 1, kButtonMask)) {
        return nullptr;
    }
    return list.Detach();
}

// Nulls the handle after deleting it, so a second call does nothing.
void DeleteBitmap(HBITMAP& h)
{
    if (h != nullptr)
        ::DeleteObject(h);
    h = nullptr;
}

void DestroyImages(HIMAGELIST& h)
{
    if (h != nullptr)
        ::ImageList_Destroy(h);
    h = nullptr;
}

// Shifts a window-relative rectangle by the window's origin. For example, {300,4,320,22} with the
// window at (100,50) becomes {400,54,420,72}. An empty rectangle becomes all zeros, which PtInRect
// never contains, so a missing button never matches a hit.
RECT ToScreen(RECT rc, const RECT& rcWindow)
{
    if (::IsRectEmpty(&rc))
        return RECT{0, 0, 0, 0};
    ::OffsetRect(&rc, rcWindow.left, rcWindow.top);
    return rc;
}

// Writes the name of the first picture that failed to the debugger output.
void ReportMissingBitmap(const wchar_t* pszMember)
{
    wchar_t sz[160];
    ::lstrcpynW(sz, L"WinNcSkinEx: the skin bitmap ", 160);
    ::lstrcatW(sz, pszMember);
    ::lstrcatW(sz, L" cannot be loaded; the window keeps the system frame.\n");
    ::OutputDebugStringW(sz);
}

}  // namespace

// ---- CNcFrameRects ----------------------------------------------------------------------------

Skin::NcMetrics CNcFrameRects::GetSystemMetrics()
{
    // Read on every call, so a change of system metrics shows up on the next layout.
    Skin::NcMetrics m;
    m.cxFrame = ::GetSystemMetrics(SM_CXFRAME);
    m.cyFrame = ::GetSystemMetrics(SM_CYFRAME);
    m.cxBorder = ::GetSystemMetrics(SM_CXBORDER);
    m.cyCaption = ::GetSystemMetrics(SM_CYCAPTION);
    return m;
}

void CNcFrameRects::GetSize(int* pcx, int* pcy) const
{
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    *pcx = rc.right - rc.left;
    *pcy = rc.bottom - rc.top;
}

bool CNcFrameRects::HasCaption() const
{
    // WS_CAPTION is WS_BORDER together with WS_DLGFRAME, so both bits must be set.
    return (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
}

void CNcFrameRects::GetTopRect(RECT* pRect) const
{
    int w, h;
    // Each rectangle is computed from the window's current size; none is cached.
    GetSize(&w, &h);
    *pRect = Skin::NcFrameTopRect(GetSystemMetrics(), w, h);
}

void CNcFrameRects::GetBottomRect(RECT* pRect) const
{
    int w, h;
    GetSize(&w, &h);
    *pRect = Skin::NcFrameBottomRect(GetSystemMetrics(), w, h);
}

void CNcFrameRects::GetLeftRect(RECT* pRect) const
{
    int w, h;
    GetSize(&w, &h);
    *pRect = Skin::NcFrameLeftRect(GetSystemMetrics(), w, h);
}

void CNcFrameRects::GetRightRect(RECT* pRect) const
{
    int w, h;
    GetSize(&w, &h);
    *pRect = Skin::NcFrameRightRect(GetSystemMetrics(), w, h);
}

void CNcFrameRects::GetCaptionRect(RECT* pRect) const
{
    int w, h;
    GetSize(&w, &h);
    *pRect = Skin::NcFrameCaptionRect(GetSystemMetrics(), w, HasCaption());
}

// ---- CWinNcSkinBase ---------------------------------------------------------------------------

CWinNcSkinBase::~CWinNcSkinBase()
{
    ReleaseSkin();
}

void CWinNcSkinBase::ReleaseSkin()
{
    // Frees the image lists and bitmaps this object owns, leaving every handle null; m_hFace is
    // not owned and stays.
    DestroyImages(m_hMinImages);
    DestroyImages(m_hMaxImages);
    DestroyImages(m_hCloseImages);
    DeleteBitmap(m_hBoderLeft);
    DeleteBitmap(m_hBoderRight);
    DeleteBitmap(m_hBoderTop);
    DeleteBitmap(m_hBoderBottom);
    DeleteBitmap(m_hTitleBar);
}

void CWinNcSkinBase::SetButtonImages(HIMAGELIST hMin, HIMAGELIST hMax, HIMAGELIST hClose)
{
    // A list is destroyed only when it differs from the new one, so passing the same handle again
    // keeps it alive.
    if (m_hMinImages != hMin)
        DestroyImages(m_hMinImages);
    if (m_hMaxImages != hMax)
        DestroyImages(m_hMaxImages);
    if (m_hCloseImages != hClose)
        DestroyImages(m_hCloseImages);
    m_hMinImages = hMin;
    m_hMaxImages = hMax;
    m_hCloseImages = hClose;
}

Skin::NcButtonRects CWinNcSkinBase::GetButtonRects() const
{
    Skin::NcButtonRects r = {m_rcMin, m_rcMax, m_rcClose, m_rcIcon};
    return r;
}

bool CWinNcSkinBase::DefaultOutsideButtons() const
{
    return Skin::GetNcKindParams(m_kind).bDefaultOutsideButtons;
}

bool CWinNcSkinBase::LoadSkinBitmapsFor(Skin::NcSkinKind kind, HWND hWnd)
{
    // Taken before the flags are cleared; it decides below whether a failed load must undo an
    // earlier drawn frame.
    const bool bWasOn = m_bSkinOn != 0;
    // Releases the previous kind's pictures first. The skin stays off until every picture of the
    // new kind has loaded.
    ReleaseSkin();
    m_bSkinOn = m_bDrawBorders = 0;
    m_kind = kind;
    const Skin::NcKindParams& p = Skin::GetNcKindParams(kind);

    struct Load {
        HBITMAP* ph;
        UINT nID;
        const wchar_t* pszName;
    };
    // Pairs each bitmap field with its name for the debug message.
    const Load loads[] = {
        {&m_hBoderLeft, p.nBorderLeft, L"m_hBoderLeft"},
        {&m_hBoderRight, p.nBorderRight, L"m_hBoderRight"},
        {&m_hBoderTop, p.nBorderTop, L"m_hBoderTop"},
        {&m_hBoderBottom, p.nBorderBottom, L"m_hBoderBottom"},
        {&m_hTitleBar, p.nTitle, L"m_hTitleBar"},
    };
    const wchar_t* pszMissing = nullptr;
    // Every load is attempted even after a failure; only the first missing name is kept.
    for (const Load& l : loads) {
        *l.ph = LoadSkinBitmap(l.nID);
        if (*l.ph == nullptr && pszMissing == nullptr)
            pszMissing = l.pszName;
    }
    HIMAGELIST hMin = LoadButtonImages(kBitmapMin, p.szMin);
    HIMAGELIST hMax = LoadButtonImages(kBitmapMax, p.szMax);
    HIMAGELIST hClose = LoadButtonImages(kBitmapClose, p.szClose);
    SetButtonImages(hMin, hMax, hClose);
    // Image list failures are named only when all bitmaps loaded, so the message names the first
    // failure.
    if (pszMissing == nullptr && (hMin == nullptr || hMax == nullptr || hClose == nullptr)) {
        pszMissing = hMin == nullptr   ? L"minimise images"
                     : hMax == nullptr ? L"maximise images"
                                       : L"close images";
    }

    if (pszMissing != nullptr) {
        // Without all its pictures the frame could not be drawn (or closed): the window keeps
        // the system's frame instead.
        ReportMissingBitmap(pszMissing);
        ReleaseSkin();
        // Only a window that showed the drawn frame needs its region removed and its frame
        // recomputed; any other window already has the system frame.
        if (bWasOn && hWnd != nullptr && ::IsWindow(hWnd)) {
            ::SetWindowRgn(hWnd, nullptr, TRUE);
            ::SetWindowPos(
                hWnd, nullptr, 0, 0, 0, 0,
                SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return false;
    }

    m_bSkinOn = 1;
    m_bDrawBorders = 1;
    // With a null hWnd (before creation) this is skipped; the first WM_NCCALCSIZE then gives the
    // drawn frame's client area.
    if (hWnd != nullptr && ::IsWindow(hWnd)) {
        // The window exists already: its client area is recomputed for the drawn frame.
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Applies the rounded region and paints the frame right away.
        UpdateSkinRegionFor(hWnd);
    }
    return true;
}

void CWinNcSkinBase::StretchBorder(HDC hDC, HBITMAP hBitmap, const RECT& rc, int nKind)
{
    // Stretches the whole bitmap into the target that NcStretchBorderTarget derives from rc and
    // nKind. A missing bitmap or an empty target draws nothing.
    if (hBitmap == nullptr)
        return;
    BITMAP bm = {};
    if (::GetObjectW(hBitmap, sizeof(bm), &bm) == 0)
        return;
    Skin::NcStretchTarget t = Skin::NcStretchBorderTarget(rc, nKind);
    if (t.cx <= 0 || t.cy <= 0)
        return;
    HDC hMem = ::CreateCompatibleDC(hDC);
    if (hMem == nullptr)
        return;
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
    // HALFTONE needs the brush origin set after it. The old mode and origin are restored, so the
    // caller's DC is left as it was.
    int nOldMode = ::SetStretchBltMode(hDC, HALFTONE);
    POINT ptOrg;
    ::SetBrushOrgEx(hDC, 0, 0, &ptOrg);
    ::StretchBlt(hDC, t.x, t.y, t.cx, t.cy, hMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    ::SetBrushOrgEx(hDC, ptOrg.x, ptOrg.y, nullptr);
    ::SetStretchBltMode(hDC, nOldMode);
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
}

void CWinNcSkinBase::DrawTitleBar(HDC hDC, HBITMAP hBitmap, int l, int t, int r, int b)
{
    // Stretches the whole bitmap into l,t to r,b. Nothing is drawn without a bitmap or for an
    // empty target.
    if (hBitmap == nullptr || r <= l || b <= t)
        return;
    BITMAP bm = {};
    if (::GetObjectW(hBitmap, sizeof(bm), &bm) == 0)
        return;
    HDC hMem = ::CreateCompatibleDC(hDC);
    if (hMem == nullptr)
        return;
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
    int nOldMode = ::SetStretchBltMode(hDC, HALFTONE);
    POINT ptOrg;
    ::SetBrushOrgEx(hDC, 0, 0, &ptOrg);
    ::StretchBlt(hDC, l, t, r - l, b - t, hMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    ::SetBrushOrgEx(hDC, ptOrg.x, ptOrg.y, nullptr);
    ::SetStretchBltMode(hDC, nOldMode);
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
}

void CWinNcSkinBase::DrawNcFrameFor(HWND hWnd)
{
    // Nothing is painted while the skin is off, or for a dead or minimised window.
    if (!m_bSkinOn || hWnd == nullptr || !::IsWindow(hWnd) || ::IsIconic(hWnd))
        return;
    const DWORD dwStyle = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, GWL_STYLE));
    if ((dwStyle & WS_CAPTION) != WS_CAPTION)
        return;

    RECT rcWnd;
    ::GetWindowRect(hWnd, &rcWnd);
    const int w = rcWnd.right - rcWnd.left;
    const int h = rcWnd.bottom - rcWnd.top;
    if (w <= 0 || h <= 0)
        return;
    const bool bZoomed = ::IsZoomed(hWnd) != FALSE;
    // Uses the same caption height as OnNcCalcSize, so the painted caption and the client area
    // computed there agree.
    const int d = Skin::NcCaptionHeight(IsWindowsMajorAbove6());
    const Skin::NcKindParams& p = Skin::GetNcKindParams(m_kind);
    const Skin::NcFrameLayout lay =
        Skin::ComputeNcFrameLayout(m_kind, CNcFrameRects::GetSystemMetrics(), w, h, d, bZoomed);

    // Stored before the DC is fetched, so hit tests follow the current layout even when painting
    // fails.
    m_rcMin = ToScreen(lay.buttons.rcMin, rcWnd);
    m_rcMax = ToScreen(lay.buttons.rcMax, rcWnd);
    m_rcClose = ToScreen(lay.buttons.rcClose, rcWnd);
    m_rcIcon = ToScreen(lay.buttons.rcIcon, rcWnd);
    // Counts every paint that gets this far, including one whose GetWindowDC then fails.
    ++m_nPaintCount;

    HDC hDC = ::GetWindowDC(hWnd);
    if (hDC == nullptr)
        return;
    // The frame is painted around the client area, never over it (a maximised window's caption
    // strip reaches below the client area's top).
    RECT rcClient;
    ::GetClientRect(hWnd, &rcClient);
    ::MapWindowPoints(hWnd, nullptr, reinterpret_cast<POINT*>(&rcClient), 2);
    ::OffsetRect(&rcClient, -rcWnd.left, -rcWnd.top);
    ::ExcludeClipRect(hDC, rcClient.left, rcClient.top, rcClient.right, rcClient.bottom);

    // Kept at least 1 pixel high, so the strip bitmap is never created with zero height.
    const int cyBitmap = lay.cyBitmap > 0 ? lay.cyBitmap : 1;
    // The strip is built in a memory bitmap and copied to the window in one BitBlt, so
    // intermediate stages are never shown.
    HDC hMem = ::CreateCompatibleDC(hDC);
    HBITMAP hStrip = ::CreateCompatibleBitmap(hDC, w, cyBitmap);
    if (hMem != nullptr && hStrip != nullptr) {
        HGDIOBJ hOldStrip = ::SelectObject(hMem, hStrip);
        const RECT& rs = lay.rcStrip;
        RECT rcAll = {0, 0, w, cyBitmap};

        // Background.
        if (p.bTitleBitmapBackground || m_hFace == nullptr) {
            ::FillRect(hMem, &rcAll, ::GetSysColorBrush(COLOR_ACTIVECAPTION));
            // The caption colour fills the strip first; the stretched title picture then covers
            // rcStrip.
            DrawTitleBar(hMem, m_hTitleBar, rs.left, rs.top, rs.right, rs.bottom);
        } else {
            // The login kind copies its face picture, from offset (2,2), as the caption
            // background.
            HDC hFaceDC = ::CreateCompatibleDC(hDC);
            if (hFaceDC != nullptr) {
                HGDIOBJ hOldFace = ::SelectObject(hFaceDC, m_hFace);
                // Whatever the picture does not cover takes the colour of its corner.
                HBRUSH hBrush = ::CreateSolidBrush(::GetPixel(hFaceDC, 2, 2));
                ::FillRect(hMem, &rcAll, hBrush);
                ::DeleteObject(hBrush);
                ::BitBlt(hMem, 0, 0, w, cyBitmap, hFaceDC, 2, 2, SRCCOPY);
                ::SelectObject(hFaceDC, hOldFace);
                ::DeleteDC(hFaceDC);
            }
        }

        // Icon.
        if (p.bDrawIcon) {
            // Takes the window's small icon, then the class's small icon; it is drawn at 16 by 16.
            auto hIcon = reinterpret_cast<HICON>(::SendMessageW(hWnd, WM_GETICON, ICON_SMALL, 0));
            if (hIcon == nullptr) {
                hIcon = reinterpret_cast<HICON>(::GetClassLongPtrW(hWnd, GCLP_HICONSM));
            }
            if (hIcon != nullptr) {
                ::DrawIconEx(hMem, lay.ptIcon.x, lay.ptIcon.y, hIcon, 16, 16, 0, nullptr,
                             DI_NORMAL);
            }
        }

        // Buttons, from the right.
        POINT ptCursor = {-32768, -32768};
        ::GetCursorPos(&ptCursor);
        // Close is drawn whenever its list exists. Maximise is drawn only when the kind has it and
        // the style allows it, and minimise only with WS_MINIMIZEBOX. The hover state comes from
        // the live cursor position and the pressed state from the flags.
        if (m_hCloseImages != nullptr) {
            int n = Skin::NcButtonImage(Inside(m_rcClose, ptCursor), m_nClosePressed != 0, false);
            ::ImageList_Draw(m_hCloseImages, n, hMem, lay.buttons.rcClose.left,
                             lay.buttons.rcClose.top, ILD_NORMAL);
        }
        if (p.bMaxButton && (dwStyle & WS_MAXIMIZEBOX) && m_hMaxImages != nullptr) {
            int n = Skin::NcButtonImage(Inside(m_rcMax, ptCursor), m_nMaxPressed != 0, bZoomed);
            ::ImageList_Draw(m_hMaxImages, n, hMem, lay.buttons.rcMax.left, lay.buttons.rcMax.top,
                             ILD_NORMAL);
        }
        if ((dwStyle & WS_MINIMIZEBOX) && m_hMinImages != nullptr) {
            int n = Skin::NcButtonImage(Inside(m_rcMin, ptCursor), m_nMinPressed != 0, false);
            ::ImageList_Draw(m_hMinImages, n, hMem, lay.buttons.rcMin.left, lay.buttons.rcMin.top,
                             ILD_NORMAL);
        }

        // Title.
        wchar_t szTitle[260] = {};
        ::GetWindowTextW(hWnd, szTitle, 260);
        // The title uses the system's icon-title font, created for each paint and deleted
        // afterwards.
        LOGFONTW lf = {};
        ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
        HFONT hFont = ::CreateFontIndirectW(&lf);
        HGDIOBJ hOldFont = hFont != nullptr ? ::SelectObject(hMem, hFont) : nullptr;
        // The transparent background lets the strip show through. DT_END_ELLIPSIS shortens a title
        // wider than rcTitle.
        COLORREF clrOld = ::SetTextColor(hMem, kTitleColor);
        int nOldMode = ::SetBkMode(hMem, TRANSPARENT);
        RECT rcTitle = lay.rcTitle;
        ::DrawTextW(hMem, szTitle, -1, &rcTitle,
                    DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
        ::SetBkMode(hMem, nOldMode);
        ::SetTextColor(hMem, clrOld);
        if (hOldFont != nullptr)
            ::SelectObject(hMem, hOldFont);
        if (hFont != nullptr)
            ::DeleteObject(hFont);

        // Borders inside the strip.
        if (m_bDrawBorders && p.bBordersInStrip) {
            // Only kinds with bBordersInStrip draw the top, left and right borders into the strip
            // itself.
            StretchBorder(hMem, m_hBoderTop, Skin::NcStripTopBorder(w), 0);
            StretchBorder(hMem, m_hBoderLeft, Skin::NcStripLeftBorder(h), 1);
            StretchBorder(hMem, m_hBoderRight, Skin::NcStripRightBorder(w, h), 2);
        }

        ::BitBlt(hDC, 0, 0, w, cyBitmap, hMem, 0, 0, SRCCOPY);
        ::SelectObject(hMem, hOldStrip);
    }
    // Freed even when only one of the two was created.
    if (hStrip != nullptr)
        ::DeleteObject(hStrip);
    if (hMem != nullptr)
        ::DeleteDC(hMem);

    // The borders below the strip go straight onto the window DC, where the clip keeps them off
    // the client area.
    if (m_bDrawBorders) {
        StretchBorder(hDC, m_hBoderBottom, Skin::NcBottomBorder(w, h), 3);
        StretchBorder(hDC, m_hBoderLeft, Skin::NcLeftBorder(h, d), 1);
        StretchBorder(hDC, m_hBoderRight, Skin::NcRightBorder(w, h, d), 2);
    }
    ::ReleaseDC(hWnd, hDC);
}

void CWinNcSkinBase::UpdateSkinRegionFor(HWND hWnd)
{
    if (!m_bSkinOn || hWnd == nullptr || !::IsWindow(hWnd))
        return;
    if ((::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
        return;
    RECT rcWnd;
    ::GetWindowRect(hWnd, &rcWnd);
    RECT rc = Skin::NcRegionRect(rcWnd.right - rcWnd.left, rcWnd.bottom - rcWnd.top);
    // The system owns a region once SetWindowRgn succeeds; only on failure is it deleted here.
    HRGN hRgn = ::CreateRoundRectRgn(rc.left, rc.top, rc.right, rc.bottom, Skin::kNcRegionCorner,
                                     Skin::kNcRegionCorner);
    // The window owns the region from here on.
    if (hRgn != nullptr && !::SetWindowRgn(hWnd, hRgn, TRUE))
        ::DeleteObject(hRgn);
    // Repaints so the new region shows the drawn frame at once.
    DrawNcFrameFor(hWnd);
}

LRESULT CWinNcSkinBase::OnNcHitTest(HWND hWnd, LPARAM lParam)
{
    // Buttons are tested first, in screen coordinates, against the rectangles of the last paint.
    // The frame is then tested in window-relative coordinates.
    POINT pt = PointFromLParam(lParam);
    int nHit = Skin::NcHitTestButtons(GetButtonRects(), pt);
    if (nHit != HTNOWHERE)
        return nHit;
    RECT rcWnd;
    ::GetWindowRect(hWnd, &rcWnd);
    pt.x -= rcWnd.left;
    pt.y -= rcWnd.top;
    const DWORD dwStyle = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, GWL_STYLE));
    // Passes the thick-frame and maximised states to the frame test along with the window size.
    return Skin::NcHitTestFrame(CNcFrameRects::GetSystemMetrics(), rcWnd.right - rcWnd.left,
                                rcWnd.bottom - rcWnd.top, pt, (dwStyle & WS_THICKFRAME) != 0,
                                ::IsZoomed(hWnd) != FALSE);
}

BOOL CWinNcSkinBase::OnNcCalcSize(HWND hWnd, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    // Windows without a caption and maximised windows get the system's calculation, because FALSE
    // lets the message go on.
    if ((::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
        return FALSE;
    if (::IsZoomed(hWnd))
        return FALSE;
    // The menu bar's height is taken from its first item; it is 0 without a menu or when that item
    // has no rectangle.
    int cyMenu = 0;
    HMENU hMenu = ::GetMenu(hWnd);
    if (hMenu != nullptr) {
        RECT rcItem;
        if (::GetMenuItemRect(hWnd, hMenu, 0, &rcItem))
            cyMenu = rcItem.bottom - rcItem.top;
    }
    const int d = Skin::NcCaptionHeight(IsWindowsMajorAbove6());
    if (wParam) {
        auto* pParams = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        // Both the creation path below and this one use NcClientFromWindow, so the client area is
        // the same from the start.
        pParams->rgrc[0] = Skin::NcClientFromWindow(pParams->rgrc[0], cyMenu, d);
        pParams->rgrc[1] = pParams->rgrc[0];
    } else {
        // The calculation at creation: the same client area from the start, not only after the
        // first resize.
        auto* pRect = reinterpret_cast<RECT*>(lParam);
        *pRect = Skin::NcClientFromWindow(*pRect, cyMenu, d);
    }
    // TRUE marks the message as answered, so the default calculation does not run after this one.
    lResult = 0;
    return TRUE;
}

void CWinNcSkinBase::OnNcMouseMove(HWND hWnd, WPARAM wParam, LPARAM lParam, const NcDefault& def)
{
    // For WM_NCMOUSEMOVE, wParam carries the hit-test code.
    const int nHit = static_cast<int>(wParam);
    // Leave tracking is re-armed on each move over a button, so WM_NCMOUSELEAVE later repaints
    // away the hover image.
    if (nHit == HTCLOSE || nHit == HTMINBUTTON || nHit == HTMAXBUTTON) {
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_NONCLIENT | TME_LEAVE;
        tme.hwndTrack = hWnd;
        ::TrackMouseEvent(&tme);
    }
    // While close or maximise is held, moves neither reach the default processing nor repaint.
    if (m_nClosePressed || m_nMaxPressed)
        return;
    // Kinds with default processing get it on the sizing borders, and on the caption unless the
    // window is maximised.
    if (DefaultOutsideButtons() &&
        ((nHit >= HTLEFT && nHit <= HTBOTTOMRIGHT) || (nHit == HTCAPTION && !::IsZoomed(hWnd)))) {
        def(hWnd, WM_NCMOUSEMOVE, wParam, lParam);
    }
    // Repaints only when the hit code changes. For example, moving from HTCAPTION onto HTCLOSE
    // repaints once, and further moves inside close do not.
    if (nHit != m_nLastHit) {
        DrawNcFrameFor(hWnd);
        m_nLastHit = nHit;
    }
}

void CWinNcSkinBase::OnNcLButtonDown(HWND hWnd, WPARAM wParam, LPARAM lParam, const NcDefault& def)
{
    // An earlier press is forgotten first, so at most one flag is set.
    ClearPressed();
    const POINT pt = PointFromLParam(lParam);
    // Capture sends the release to this window even outside the frame, as WM_LBUTTONUP in client
    // coordinates.
    if (Inside(m_rcClose, pt)) {
        m_nClosePressed = 1;
        ::SetCapture(hWnd);
    } else if (Inside(m_rcMin, pt)) {
        m_nMinPressed = 1;
        ::SetCapture(hWnd);
    } else if (Inside(m_rcMax, pt)) {
        m_nMaxPressed = 1;
        ::SetCapture(hWnd);
    } else if (::IsZoomed(hWnd)) {
        return;
    } else if (DefaultOutsideButtons()) {
        // The default processing moves or sizes the window in its own loop; nothing is posted
        // after it, or a second move loop would start once the mouse is released.
        def(hWnd, WM_NCLBUTTONDOWN, wParam, lParam);
    } else {
        ::PostMessageW(hWnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    }
    // Repaints so a pressed button shows its pressed image.
    DrawNcFrameFor(hWnd);
}

void CWinNcSkinBase::OnButtonRelease(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                     POINT ptScreen, const NcDefault& def)
{
    if (::GetCapture() == hWnd)
        ::ReleaseCapture();
    const DWORD dwStyle = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, GWL_STYLE));
    // A button acts only when released over the same button that was pressed. For example,
    // pressing close and releasing over minimise reaches the last branch and does nothing.
    if (Inside(m_rcClose, ptScreen) && m_nClosePressed) {
        ClearPressed();
        ::SendMessageW(hWnd, WM_CLOSE, 0, 0);
    } else if (Inside(m_rcMin, ptScreen) && (dwStyle & WS_MINIMIZEBOX) && m_nMinPressed) {
        ClearPressed();
        ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (Inside(m_rcMax, ptScreen) && (dwStyle & WS_MAXIMIZEBOX) && m_nMaxPressed) {
        ClearPressed();
        // Maximise toggles: a maximised window is restored, and any other is maximised and its
        // client area repainted.
        if (::IsZoomed(hWnd)) {
            ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        } else {
            ::SendMessageW(hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            ::InvalidateRect(hWnd, nullptr, TRUE);
        }
    } else {
        // Any other release clears the flags and, for kinds with default processing, passes the
        // message on.
        ClearPressed();
        if (DefaultOutsideButtons())
            def(hWnd, uMsg, wParam, lParam);
        DrawNcFrameFor(hWnd);
    }
}

void CWinNcSkinBase::OnNcLButtonDblClk(HWND hWnd, WPARAM wParam, LPARAM lParam,
                                       const NcDefault& def)
{
    // A double-click on the icon rectangle closes the window.
    if (Inside(m_rcIcon, PointFromLParam(lParam))) {
        ::SendMessageW(hWnd, WM_CLOSE, 0, 0);
        return;
    }
    ClearPressed();
    if (DefaultOutsideButtons())
        def(hWnd, WM_NCLBUTTONDBLCLK, wParam, lParam);
    DrawNcFrameFor(hWnd);
}

BOOL CWinNcSkinBase::HandleNcMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                     LRESULT& lResult, const NcDefault& def)
{
    // FALSE leaves the message to the rest of the owner's message map.
    if (!m_bSkinOn)
        return FALSE;
    // A window without a caption keeps the whole system frame: borders, sizing and all.
    if ((::GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
        return FALSE;
    // Zero unless a case below sets its own result.
    lResult = 0;
    switch (uMsg) {
        case WM_MOVE:
        // WM_MOVE repaints because the stored button rectangles are screen coordinates and must
        // follow the window.
        case WM_NCPAINT:
        case kMsgNcUahDrawCaption:
        case kMsgNcUahDrawFrame:
            // Answering these without the default keeps the system from drawing its own caption
            // and frame.
            DrawNcFrameFor(hWnd);
            return TRUE;
        case WM_SETICON:
        case WM_SETTEXT:
            // The default processing may draw the system's caption: the frame is painted over it.
            lResult = def(hWnd, uMsg, wParam, lParam);
            DrawNcFrameFor(hWnd);
            return TRUE;
        case WM_ACTIVATE:
            // Painted here; activation itself (and a dialog's focus) stays with the owner's
            // default.
            DrawNcFrameFor(hWnd);
            // FALSE lets WM_ACTIVATE continue down the owner's map after the paint.
            return FALSE;
        case WM_NCACTIVATE:
            DrawNcFrameFor(hWnd);
            // Returning 1 lets the activation change go ahead; skipping the default keeps the
            // system caption from being drawn.
            lResult = 1;
            return TRUE;
        case WM_INITMENU:
            // Answered without the default processing.
            return TRUE;
        case WM_SETCURSOR: {
            const UINT uHit = LOWORD(lParam);
            const UINT uMouse = HIWORD(lParam);
            // Only the caption, with a left or right press or no button, is handled here; every
            // other case goes on.
            if (uHit != HTCAPTION ||
                (uMouse != WM_LBUTTONDOWN && uMouse != WM_RBUTTONDOWN && uMouse != 0)) {
                return FALSE;
            }
            DrawNcFrameFor(hWnd);
            lResult = def(hWnd, uMsg, wParam, lParam);
            // Painting on both sides of the default processing covers whatever it draws on the
            // caption.
            DrawNcFrameFor(hWnd);
            return TRUE;
        }
        case WM_NCCALCSIZE:
            // OnNcCalcSize's FALSE hands the calculation on to the default.
            return OnNcCalcSize(hWnd, wParam, lParam, lResult);
        case WM_NCHITTEST:
            lResult = OnNcHitTest(hWnd, lParam);
            return TRUE;
        case WM_NCMOUSEMOVE:
            OnNcMouseMove(hWnd, wParam, lParam, def);
            return TRUE;
        case WM_NCMOUSELEAVE:
            m_nLastHit = static_cast<int>(wParam);
            DrawNcFrameFor(hWnd);
            return TRUE;
        case WM_NCLBUTTONDOWN:
            OnNcLButtonDown(hWnd, wParam, lParam, def);
            return TRUE;
        case WM_NCLBUTTONUP:
            OnButtonRelease(hWnd, uMsg, wParam, lParam, PointFromLParam(lParam), def);
            return TRUE;
        case WM_LBUTTONUP: {
            // The release after a captured press arrives in client coordinates and is mapped to
            // the screen before the button tests.
            POINT pt = PointFromLParam(lParam);
            if (::GetCapture() == hWnd)
                ::ReleaseCapture();
            ::ClientToScreen(hWnd, &pt);
            OnButtonRelease(hWnd, uMsg, wParam, lParam, pt, def);
            return TRUE;
        }
        case WM_NCLBUTTONDBLCLK:
            OnNcLButtonDblClk(hWnd, wParam, lParam, def);
            return TRUE;
        default:
            // Every other message goes on to the owner's map.
            return FALSE;
    }
}
