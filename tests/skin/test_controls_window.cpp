// The skinned controls on real windows, painted into off-screen surfaces through WM_PRINTCLIENT:
// splitter, bitmap button, label, list header, dialog background and the off-screen helpers.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "DialogBackground.h"
#include "HistorySplitter.h"
#include "MemBitmapDC.h"
#include "SkinBitmapButton.h"
#include "SkinHeaderCtrl.h"
#include "SkinLabel.h"
#include "SkinTestSupport.h"

namespace {

// Surfaces are pre-filled with this colour, so pixels a control did not paint can be counted.
constexpr COLORREF kSentinel = RGB(255, 0, 255);

// An unparented popup STATIC serves as the parent for the controls under test. It is never shown,
// and painting through WM_PRINTCLIENT works without that.
class CHost {
public:
    CHost(int cx = 600, int cy = 400)
    {
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 50, 50, cx, cy, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    ~CHost()
    {
        // IsWindow skips a host whose window is already gone.
        if (::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
    }
    // Copying is deleted so that two hosts never destroy the same window.
    CHost(const CHost&) = delete;
    CHost& operator=(const CHost&) = delete;
    operator HWND() const { return m_hWnd; }
    HWND m_hWnd;
};

// Makes the control paint its client into hDC, so every check reads an off-screen surface.
void PrintClient(HWND hWnd, HDC hDC)
{
    ::SendMessageW(hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hDC), PRF_CLIENT);
}

// Four solid images, one colour each, for telling the states apart.
HIMAGELIST MakeStateImages(int cx, int cy, const COLORREF clr[4])
{
    // The list has room for four images and no growth.
    HIMAGELIST hList = ::ImageList_Create(cx, cy, ILC_COLOR24, 4, 0);
    for (int i = 0; i < 4; ++i) {
        // Each image is copied from a solid surface into a fresh compatible bitmap. The bitmap is
        // selected out of the temporary DC before ImageList_Add copies it, so it can be deleted
        // right after.
        SkinTest::CSurface s(cx, cy, clr[i]);
        HBITMAP hBmp = ::CreateCompatibleBitmap(s.dc(), cx, cy);
        HDC hDC = ::CreateCompatibleDC(s.dc());
        HGDIOBJ hOld = ::SelectObject(hDC, hBmp);
        ::BitBlt(hDC, 0, 0, cx, cy, s.dc(), 0, 0, SRCCOPY);
        ::SelectObject(hDC, hOld);
        ::DeleteDC(hDC);
        ::ImageList_Add(hList, hBmp, nullptr);
        ::DeleteObject(hBmp);
    }
    return hList;
}

class SkinControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(SkinTest::StandInLibrary(), nullptr) << "stand-in resource library missing";
        // The scope is allocated only once the library check has passed, and it ends in TearDown.
        m_pRes = new SkinTest::CResourceScope(SkinTest::StandInLibrary());
    }
    void TearDown() override
    {
        // Pending messages are handled while the resource scope is still in place, before it is
        // deleted.
        SkinTest::PumpMessages();
        delete m_pRes;
    }
    SkinTest::CResourceScope* m_pRes = nullptr;
};

}  // namespace

// ---- Off-screen helpers -----------------------------------------------------------------------

TEST(MemBitmapDC, PaintedSurfaceLandsWhereDrawn)
{
    // A 20x10 red block drawn at (5, 7) covers x 5 to 24 and y 7 to 16, which is 200 pixels, with
    // white just outside on both sides.
    CMemBitmapDC mem(20, 10);
    RECT rc = {0, 0, 20, 10};
    HBRUSH hRed = ::CreateSolidBrush(RGB(255, 0, 0));
    ::FillRect(mem, &rc, hRed);
    ::DeleteObject(hRed);
    HBITMAP hBmp = mem.ReleaseBitmap();
    ASSERT_NE(hBmp, nullptr);
    SkinTest::CSurface target(40, 30, RGB(255, 255, 255));
    DrawBitmapAt(hBmp, target.dc(), POINT{5, 7});
    EXPECT_EQ(target.Pixel(5, 7), RGB(255, 0, 0));
    EXPECT_EQ(target.Pixel(24, 16), RGB(255, 0, 0));
    EXPECT_EQ(target.Pixel(25, 7), RGB(255, 255, 255));
    EXPECT_EQ(target.Pixel(4, 7), RGB(255, 255, 255));
    EXPECT_EQ(target.Count(RGB(255, 0, 0), 0, 0, 40, 30), 200);
}

TEST(MemBitmapDC, DestroyedWithoutReleasingTheBitmap)
{
    // Must not leak or fail: the bitmap is selected out before it is deleted.
    for (int i = 0; i < 200; ++i) {
        CMemBitmapDC mem(64, 64);
        ::PatBlt(mem, 0, 0, 64, 64, WHITENESS);
    }
    SUCCEED();
}

// ---- Splitter ---------------------------------------------------------------------------------

TEST_F(SkinControls, SplitterPaintsItsBarAndEmptyPanes)
{
    CHost host;
    CHistorySplitter<true> splitter;
    RECT rc = {0, 0, 400, 200};
    ASSERT_NE(splitter.Create(host, &rc, nullptr, WS_CHILD | WS_VISIBLE), nullptr);
    // An 8-pixel bar at position 150: x 153 and 154 show the bar colour, while x 150 holds the
    // raised edge.
    splitter.SetBarWidth(8);
    HWND hLeft = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, splitter,
                                   nullptr, nullptr, nullptr);
    // Only the left pane has a window, so the right pane is painted in COLOR_APPWORKSPACE and the
    // left pane is left untouched.
    splitter.SetSplitterPanes(hLeft, nullptr);
    splitter.SetSplitterPos(150);
    ASSERT_EQ(splitter.GetSplitterPos(), 150);

    SkinTest::CSurface s(400, 200, kSentinel);
    PrintClient(splitter, s.dc());
    EXPECT_EQ(s.Pixel(153, 100), Skin::kSplitterBarColor);
    EXPECT_EQ(s.Pixel(154, 5), Skin::kSplitterBarColor);
    EXPECT_NE(s.Pixel(150, 100), Skin::kSplitterBarColor);  // raised edge on the long side
    EXPECT_EQ(s.Pixel(300, 100), ::GetSysColor(COLOR_APPWORKSPACE));
    EXPECT_EQ(s.Pixel(50, 100), kSentinel);  // the pane with a window is left to it
}

TEST_F(SkinControls, SplitterWithoutPositionPaintsNothing)
{
    CHost host;
    CHistorySplitter<false> splitter;
    splitter.SetSplitterExtendedStyle(0);  // not proportional: the position stays unset
    RECT rc = {0, 0, 300, 300};
    ASSERT_NE(splitter.Create(host, &rc, nullptr, WS_CHILD | WS_VISIBLE), nullptr);
    ASSERT_EQ(splitter.GetSplitterPos(), -1);
    SkinTest::CSurface s(300, 300, kSentinel);
    PrintClient(splitter, s.dc());
    EXPECT_EQ(s.CountNot(kSentinel, 0, 0, 300, 300), 0);

    // Single-pane mode shows the one pane empty, over everything.
    splitter.SetSinglePaneMode(1);
    PrintClient(splitter, s.dc());
    EXPECT_EQ(s.Pixel(150, 150), ::GetSysColor(COLOR_APPWORKSPACE));
}

// ---- Bitmap button ----------------------------------------------------------------------------

TEST_F(SkinControls, BitmapButtonDrawsTheStateImageAndCaption)
{
    CHost host;
    const COLORREF clrImages[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};
    CSkinBitmapButton button;
    button.SetImageList(MakeStateImages(60, 24, clrImages));
    button.SetImages(0, 1, 2, 3);
    button.SetTextColors(RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
    // The 10x10 rectangle is not kept: with the auto-size style the client comes out at the 60x24
    // image size.
    RECT rc = {10, 10, 20, 20};
    ASSERT_NE(button.Create(host, &rc, L"Search", WS_CHILD | WS_VISIBLE, 0, 1003), nullptr);
    wchar_t szClass[64] = {};
    ::GetClassNameW(button, szClass, 64);
    EXPECT_STREQ(szClass, L"QZ__BitmapButton");
    EXPECT_EQ(button.GetBitmapButtonExtendedStyle(),
              static_cast<DWORD>(WinKit::BMPBTN_HOVER | WinKit::BMPBTN_AUTOSIZE));
    RECT rcClient;
    button.GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.right, 60);  // sized to the image
    EXPECT_EQ(rcClient.bottom, 24);

    SkinTest::CSurface s(60, 24, kSentinel);
    PrintClient(button, s.dc());
    // Pixel (1, 1) lies in the image, away from the caption, so it tells which state image was
    // drawn.
    EXPECT_EQ(s.Pixel(1, 1), clrImages[0]);
    EXPECT_GT(s.CountNot(clrImages[0], 0, 0, 60, 24), 0) << "no caption drawn";
    EXPECT_EQ(button.GetCurrentTextColor(), RGB(255, 255, 255));

    // Pressing selects image 1 and switches the current text colour to the second one given.
    button.SendMessage(BM_SETSTATE, TRUE);
    PrintClient(button, s.dc());
    EXPECT_EQ(s.Pixel(1, 1), clrImages[1]);
    EXPECT_EQ(button.GetCurrentTextColor(), RGB(0, 0, 0));
    button.SendMessage(BM_SETSTATE, FALSE);

    // A disabled button draws image 3.
    button.EnableWindow(FALSE);
    PrintClient(button, s.dc());
    EXPECT_EQ(s.Pixel(1, 1), clrImages[3]);

    // An empty caption: the image alone.
    button.EnableWindow(TRUE);
    button.SetWindowText(L"");
    PrintClient(button, s.dc());
    // With an empty caption every pixel is the normal image's colour.
    EXPECT_EQ(s.CountNot(clrImages[0], 0, 0, 60, 24), 0);
}

TEST_F(SkinControls, BitmapButtonCaptionFontFromAResourceString)
{
    CSkinBitmapButton button;
    button.SetTextFont(40, 12);
    ASSERT_NE(button.GetTextFont(), nullptr);
    LOGFONTW lf = {};
    ::GetObjectW(button.GetTextFont(), sizeof(lf), &lf);
    CStringW strFace;
    ASSERT_TRUE(strFace.LoadString(40));
    // Face names are cut to 31 characters, because the LOGFONT face field holds 32 including the
    // terminator.
    EXPECT_EQ(CStringW(lf.lfFaceName), strFace.Left(31));
    EXPECT_EQ(lf.lfHeight, 12);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    button.SetTextFont(40, 14);  // replaces (and frees) the first
    ::GetObjectW(button.GetTextFont(), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfHeight, 14);
}

TEST_F(SkinControls, BitmapButtonSubclassesADialogButton)
{
    CHost host;
    HWND hBtn = ::CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 5, 5,
                                  80, 30, host, reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
    CSkinBitmapButton button;
    ASSERT_TRUE(button.SubclassWindow(hBtn));
    // Subclassing turns the BS_PUSHBUTTON into an owner-drawn button.
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    SkinTest::CSurface s(80, 30, kSentinel);
    PrintClient(button, s.dc());  // no image list: the caption alone
    EXPECT_GT(s.CountNot(kSentinel, 0, 0, 80, 30), 0);
}

// ---- Label ------------------------------------------------------------------------------------

namespace {

// Columns of the label's client area that hold text pixels: [first, last].
void TextSpan(const SkinTest::CSurface& s, int* pFirst, int* pLast)
{
    *pFirst = -1;
    *pLast = -1;
    // Scans column by column: any non-white pixel marks text, and both ends stay -1 when nothing
    // is painted.
    for (int x = 0; x < s.cx(); ++x) {
        if (s.CountNot(RGB(255, 255, 255), x, 0, x + 1, s.cy()) > 0) {
            if (*pFirst < 0)
                *pFirst = x;
            *pLast = x;
        }
    }
}

}  // namespace

TEST_F(SkinControls, LabelPaintsItsKeptTextAligned)
{
    CHost host;
    HWND hStatic = ::CreateWindowExW(0, L"STATIC", L"Page 1", WS_CHILD | WS_VISIBLE, 5, 5, 300, 24,
                                     host, nullptr, nullptr, nullptr);
    CSkinLabel label;
    ASSERT_TRUE(label.SubclassWindow(hStatic));
    EXPECT_EQ(label.m_strText, CStringW(L"Page 1"));
    EXPECT_EQ(label.GetStyle().nAlign, Skin::kLabelRight);  // until told otherwise

    label.SetFont(L"Tahoma", 14, RGB(200, 0, 0), 0);
    SkinTest::CSurface s(300, 24, RGB(255, 255, 255));
    PrintClient(label, s.dc());
    int nFirst, nLast;
    TextSpan(s, &nFirst, &nLast);
    ASSERT_GE(nFirst, 0) << "nothing painted";
    // After SetFont with flags 0 the text starts at the left, within the first 5 pixels, and ends
    // before the middle.
    EXPECT_LT(nFirst, 5);
    EXPECT_LT(nLast, 150);

    // 0x80 moves the text to the right, ending past 290.
    label.SetStyle(0x80);
    SkinTest::CSurface r(300, 24, RGB(255, 255, 255));
    PrintClient(label, r.dc());
    TextSpan(r, &nFirst, &nLast);
    EXPECT_GT(nFirst, 150);
    EXPECT_GT(nLast, 290);

    // 0xA0 centres the text, with its midpoint within 6 pixels of 150.
    label.SetStyle(0x20 | 0x80);
    SkinTest::CSurface c(300, 24, RGB(255, 255, 255));
    PrintClient(label, c.dc());
    TextSpan(c, &nFirst, &nLast);
    EXPECT_GT(nFirst, 50);
    EXPECT_LT(nLast, 250);
    EXPECT_NEAR((nFirst + nLast) / 2, 150, 6);

    // The label paints its kept text, not a text set through the window.
    label.SetWindowText(L"");
    SkinTest::CSurface k(300, 24, RGB(255, 255, 255));
    PrintClient(label, k.dc());
    EXPECT_GT(k.CountNot(RGB(255, 255, 255), 0, 0, 300, 24), 0);
    // Only SetLabelText changes the kept text; with it empty, nothing is painted.
    label.SetLabelText(L"");
    SkinTest::CSurface e(300, 24, RGB(255, 255, 255));
    PrintClient(label, e.dc());
    EXPECT_EQ(e.CountNot(RGB(255, 255, 255), 0, 0, 300, 24), 0);
}

TEST_F(SkinControls, LabelCreatedRatherThanSubclassedKeepsItsText)
{
    CHost host;
    CSkinLabel label;
    RECT rc = {0, 0, 120, 20};
    ASSERT_NE(label.Create(host, &rc, L"Created label", WS_CHILD | WS_VISIBLE), nullptr);
    EXPECT_EQ(label.m_strText, CStringW(L"Created label"));
    // Nothing is erased: the parent's background shows through.
    EXPECT_EQ(label.SendMessage(WM_ERASEBKGND, 0), 1);
}

// ---- Header -----------------------------------------------------------------------------------

namespace {

HWND MakeList(HWND hParent, int nColumns)
{
    HWND hList = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0,
                                   300, 200, hParent, nullptr, nullptr, nullptr);
    const wchar_t* pszNames[] = {L"Name", L"ID"};
    // With two columns the item edges fall at 100 and 180, followed by the tail.
    const int nWidths[] = {100, 80};
    const int nFormats[] = {LVCFMT_CENTER, LVCFMT_LEFT};
    for (int i = 0; i < nColumns; ++i) {
        LVCOLUMNW col = {};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.pszText = const_cast<LPWSTR>(pszNames[i]);
        col.cx = nWidths[i];
        col.fmt = nFormats[i];
        ::SendMessageW(hList, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
    }
    return hList;
}

}  // namespace

TEST_F(SkinControls, HeaderPaintsBitmapItemsAndFrames)
{
    CHost host;
    HWND hList = MakeList(host, 2);
    CSkinHeaderCtrl header;
    ASSERT_TRUE(header.SubclassWindow(ListView_GetHeader(hList)));
    // Bitmap 117 comes through the resource scope set up in SetUp, and SetBitmap reports false
    // when it cannot be had.
    ASSERT_TRUE(header.SetBitmap(117));
    EXPECT_GT(header.GetBitmapSize().cx, 0);

    RECT rc;
    header.GetClientRect(&rc);
    ASSERT_GT(rc.bottom, 4);
    const COLORREF clrLight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF clrDark = ::GetSysColor(COLOR_BTNSHADOW);
    SkinTest::CSurface s(rc.right, rc.bottom, kSentinel);
    PrintClient(header, s.dc());
    // Every pixel is painted, so no sentinel remains.
    EXPECT_EQ(s.Count(kSentinel, 0, 0, rc.right, rc.bottom), 0) << "left unpainted";
    // Item frames: light top-left, dark bottom-right; the tail framed the same way.
    EXPECT_EQ(s.Pixel(0, rc.bottom / 2), clrLight);
    // Item 0 spans x 0 to 99, item 1 spans 100 to 179, and the tail runs from 180 to the right
    // edge, each with its own frame.
    EXPECT_EQ(s.Pixel(99, rc.bottom / 2), clrDark);
    EXPECT_EQ(s.Pixel(100, rc.bottom / 2), clrLight);
    EXPECT_EQ(s.Pixel(179, rc.bottom / 2), clrDark);
    EXPECT_EQ(s.Pixel(180, rc.bottom / 2), clrLight);
    EXPECT_EQ(s.Pixel(rc.right - 1, rc.bottom / 2), clrDark);
    // The bitmap fills the tail (no text there).
    COLORREF clrTail = s.Pixel(240, rc.bottom / 2);
    EXPECT_NE(clrTail, clrLight);
    EXPECT_NE(clrTail, kSentinel);
}

TEST_F(SkinControls, HeaderWithoutItemsIsOneFramedTail)
{
    CHost host;
    HWND hList = MakeList(host, 0);
    CSkinHeaderCtrl header;
    ASSERT_TRUE(header.SubclassWindow(ListView_GetHeader(hList)));
    ASSERT_TRUE(header.SetBitmap(117));
    RECT rc = {0, 0, 300, 24};  // a header without items may have no height of its own
    SkinTest::CSurface s(rc.right, rc.bottom, kSentinel);
    header.SetWindowPos(nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    PrintClient(header, s.dc());
    EXPECT_EQ(s.Pixel(0, 12), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(s.Pixel(299, 12), ::GetSysColor(COLOR_BTNSHADOW));
    // The middle of the tail is bitmap, not frame.
    EXPECT_NE(s.Pixel(150, 12), ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

TEST_F(SkinControls, HeaderLayoutReachesFourBordersFurtherRight)
{
    CHost host;
    HWND hList = MakeList(host, 2);
    CSkinHeaderCtrl header;
    ASSERT_TRUE(header.SubclassWindow(ListView_GetHeader(hList)));
    RECT rc = {0, 0, 300, 200};
    WINDOWPOS wp = {};
    HDLAYOUT layout = {&rc, &wp};
    header.SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    // The layout reports a width four border widths beyond the 300-pixel rectangle.
    EXPECT_EQ(wp.cx, 300 + 4 * ::GetSystemMetrics(SM_CXBORDER));
}

TEST_F(SkinControls, HeaderWithoutItsBitmapStillPaints)
{
    // This scope covers the test executable itself, with which SetBitmap(117) fails as expected
    // below. Even without the bitmap, the frames and fallback painting still cover every pixel.
    SkinTest::CResourceScope noBitmaps(::GetModuleHandleW(nullptr));
    CHost host;
    HWND hList = MakeList(host, 2);
    CSkinHeaderCtrl header;
    ASSERT_TRUE(header.SubclassWindow(ListView_GetHeader(hList)));
    EXPECT_FALSE(header.SetBitmap(117));
    RECT rc;
    header.GetClientRect(&rc);
    SkinTest::CSurface s(rc.right, rc.bottom, kSentinel);
    PrintClient(header, s.dc());
    EXPECT_EQ(s.Count(kSentinel, 0, 0, rc.right, rc.bottom), 0);
}

// ---- Dialog background ------------------------------------------------------------------------

TEST_F(SkinControls, DialogBackgroundStretchesOverTheWholeWindow)
{
    CHost host(200, 100);
    SkinTest::CSurface s(200, 100, kSentinel);
    // With the bitmap available, PaintDialogBackground returns true and covers the whole 200x100
    // client.
    ASSERT_TRUE(PaintDialogBackground(host, s.dc()));
    EXPECT_EQ(s.Count(kSentinel, 0, 0, 200, 100), 0);
}

TEST_F(SkinControls, DialogBackgroundWithoutItsBitmapLeavesTheDefault)
{
    SkinTest::CResourceScope noBitmaps(::GetModuleHandleW(nullptr));
    CHost host(200, 100);
    SkinTest::CSurface s(200, 100, kSentinel);
    EXPECT_FALSE(PaintDialogBackground(host, s.dc()));
    // When it returns false nothing is drawn, so every pixel keeps the sentinel.
    EXPECT_EQ(s.CountNot(kSentinel, 0, 0, 200, 100), 0);
}

namespace {

// A window that erases with the dialog background and counts its paints.
class CErasingWindow : public WinKit::CWindowImpl<CErasingWindow> {
public:
    DECLARE_WND_CLASS(L"SkinTest_Erasing")
    BEGIN_MSG_MAP(CErasingWindow)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    int m_nErase = 0;
    int m_nPaint = 0;

private:
    // This follows the same pattern as the showcase bar: a failed paint clears bHandled, so
    // default handling erases instead.
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        ++m_nErase;
        if (!PaintDialogBackground(m_hWnd, reinterpret_cast<HDC>(wParam)))
            bHandled = FALSE;
        return 1;
    }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++m_nPaint;
        PAINTSTRUCT ps;
        ::BeginPaint(m_hWnd, &ps);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
};

}  // namespace

TEST_F(SkinControls, DialogBackgroundInEraseLeavesThePaintToWmPaint)
{
    CErasingWindow wnd;
    RECT rc = {60, 60, 260, 160};
    ASSERT_NE(wnd.Create(nullptr, &rc, L"erase", WS_POPUP | WS_VISIBLE), nullptr);
    ::UpdateWindow(wnd);
    SkinTest::PumpMessages();
    // The counters are reset after the first show's erase and paint, so only the redraw below is
    // counted.
    wnd.m_nErase = wnd.m_nPaint = 0;

    ::RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
    // RDW_ERASENOW sends WM_ERASEBKGND at once but leaves WM_PAINT pending, and the update region
    // stays set until it arrives.
    EXPECT_EQ(wnd.m_nErase, 1);
    RECT rcUpdate;
    EXPECT_TRUE(::GetUpdateRect(wnd, &rcUpdate, FALSE)) << "the erase validated the window";
    ::UpdateWindow(wnd);
    // UpdateWindow then delivers that one pending paint.
    EXPECT_EQ(wnd.m_nPaint, 1);
    wnd.DestroyWindow();
}
