// Bitmap button: which state image shows (a table, without a window), then the window's own
// state tracking, sizing, tooltip and click behaviour.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "WinKit/BitmapButton.h"
#include "WinKitTestUtil.h"

using namespace WinKit;

namespace {

// The image choice is tested as a pure function, without a window.
TEST(BitmapButtonState, ChoosesTheStateImage)
{
    // Image indices by slot: normal, pushed, focus or hover, disabled; -1 marks a slot with no
    // image.
    const int kAll[4] = {10, 11, 12, 13};
    const int kNoPushed[4] = {10, -1, 12, 13};
    const int kNoDisabled[4] = {10, 11, 12, -1};
    struct Case {
        DWORD dwStyle;
        BitmapButtonState s;  // pressed, mouse over, focus, disabled
        const int* pImages;
        int nExpected;
        const char* pszWhat;
    };
    // Without BMPBTN_HOVER the third slot follows focus, and with it the mouse; hover beats
    // disabled; a missing image falls back to the normal one.
    const Case cases[] = {
        {0, {false, false, false, false}, kAll, 10, "idle"},
        {0, {true, false, false, false}, kAll, 11, "pressed"},
        {0, {false, false, true, false}, kAll, 12, "focused without hover style"},
        {0, {false, true, false, false}, kAll, 10, "mouse over without hover style"},
        {BMPBTN_HOVER, {false, true, false, false}, kAll, 12, "hover"},
        {BMPBTN_HOVER, {false, false, true, false}, kAll, 10, "focused, hover style, no mouse"},
        {0, {false, false, false, true}, kAll, 13, "disabled"},
        {BMPBTN_HOVER, {false, true, false, true}, kAll, 12, "hover wins over disabled"},
        {BMPBTN_AUTO3D_SINGLE, {true, false, false, false}, kNoPushed, 10, "no pushed image"},
        {0, {false, false, false, true}, kNoDisabled, 10, "no disabled image"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseBitmapButtonImage(c.dwStyle, c.s, c.pImages), c.nExpected) << c.pszWhat;
    }
    // No state gives slot -1; with every state set, pressed wins over hover.
    EXPECT_EQ(ChooseBitmapButtonSlot(0, {false, false, false, false}), -1);
    EXPECT_EQ(ChooseBitmapButtonSlot(BMPBTN_HOVER, {true, true, true, true}), kBmpBtnPushed);
}

// Parent that counts BN_CLICKED and reflects notifications, so the owner-draw requests reach the
// button.
class CParent : public CWindowImpl<CParent> {
public:
    // clang-format off
    BEGIN_MSG_MAP(CParent)
        COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
    // clang-format on
    LRESULT OnClicked(WORD, WORD, HWND, BOOL&)
    {
        ++m_nClicks;
        return 0;
    }
    int m_nClicks = 0;
};

// One bitmap four images wide is added, so the list splits it into four blank cx by cy images; the
// list keeps its own copy, so the bitmap can be deleted at once.
HIMAGELIST MakeImages(int cx, int cy)
{
    HIMAGELIST h = ::ImageList_Create(cx, cy, ILC_COLOR24, 4, 4);
    HDC hdc = ::GetDC(nullptr);
    HBITMAP hbm = ::CreateCompatibleBitmap(hdc, cx * 4, cy);
    ::ReleaseDC(nullptr, hdc);
    ::ImageList_Add(h, hbm, nullptr);
    ::DeleteObject(hbm);
    return h;
}

class BitmapButtonWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_parent.Create(nullptr), nullptr); }
    void TearDown() override
    {
        if (m_parent.IsWindow())
            m_parent.DestroyWindow();
    }
    CParent m_parent;
};

TEST_F(BitmapButtonWindow, SizesToItsImagesAndTracksItsState)
{
    // SetImages(0, 2, 1, 3) makes 1 the hover image and 2 the pushed image, as the checks below
    // expect.
    CBitmapButton btn(BMPBTN_HOVER | BMPBTN_AUTOSIZE, MakeImages(42, 21));
    btn.SetImages(0, 2, 1, 3);
    RECT rc = {5, 5, 100, 100};
    // BMPBTN_AUTOSIZE resizes the button to one 42 by 21 image instead of the rectangle given; the
    // control ID is 77.
    ASSERT_NE(btn.Create(m_parent, &rc, L"Go", WS_CHILD | WS_VISIBLE, 0, 77), nullptr);
    RECT rcClient;
    btn.GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.right, 42);
    EXPECT_EQ(rcClient.bottom, 21);
    // The button turns itself owner-drawn.
    EXPECT_EQ(btn.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));

    EXPECT_EQ(btn.GetStateImage(), 0);
    btn.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(btn.GetStateImage(), 1);
    btn.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(btn.GetStateImage(), 0);

    // Pressing shows the pushed image; the release sends the parent exactly one click.
    btn.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(btn.GetButtonState().bPressed);
    EXPECT_EQ(btn.GetStateImage(), 2);
    btn.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_FALSE(btn.GetButtonState().bPressed);
    EXPECT_EQ(m_parent.m_nClicks, 1);

    // A quick second click counts as a click too.
    btn.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    btn.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(m_parent.m_nClicks, 2);

    btn.SendMessage(WM_MOUSELEAVE);
    btn.EnableWindow(FALSE);
    EXPECT_EQ(btn.GetStateImage(), 3);

    // Disabled under the mouse: no mouse reaches it any more, so it no longer hovers.
    btn.EnableWindow(TRUE);
    btn.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(btn.GetStateImage(), 1);
    btn.EnableWindow(FALSE);
    EXPECT_EQ(btn.GetStateImage(), 3);

    // Painting through the reflected owner-draw request works as well.
    btn.UpdateWindow();
}

TEST_F(BitmapButtonWindow, SubclassesADialogButtonAndShowsATooltip)
{
    // A plain dialog-style push button with ID IDOK, which the wrapper takes over below.
    HWND hBtn = ::CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0,
                                  0, 80, 30, m_parent, reinterpret_cast<HMENU>(IDOK),
                                  ::GetModuleHandleW(nullptr), nullptr);
    CBitmapButton btn(BMPBTN_HOVER);  // no auto-size: the button keeps its size
    btn.SetImageList(MakeImages(74, 25));
    btn.SetImages(0, 1, 2, 3);
    btn.SetToolTipText(L"Press me");
    // Subclassing keeps the button's own 80-pixel width.
    ASSERT_TRUE(btn.SubclassWindow(hBtn));
    RECT rc;
    btn.GetClientRect(&rc);
    EXPECT_EQ(rc.right, 80);
    ASSERT_NE(btn.GetToolTipWindow(), nullptr);
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    // The tooltip holds one tool, and a new text replaces the old one.
    EXPECT_EQ(::SendMessageW(btn.GetToolTipWindow(), TTM_GETTOOLCOUNT, 0, 0), 1);
    btn.SetToolTipText(L"Changed");
    EXPECT_EQ(btn.GetToolTipText(), CStringW(L"Changed"));

    // The button stays at the top of its procedure chain, so it can be given back.
    EXPECT_TRUE(btn.IsTopOfChain());
    // BM_CLICK reaches the parent as one BN_CLICKED.
    btn.SendMessage(BM_CLICK);
    EXPECT_EQ(m_parent.m_nClicks, 1);
    // Destroying the parent destroys the button, and the wrapper clears its window handle and its
    // tooltip.
    m_parent.DestroyWindow();
    EXPECT_EQ(btn.m_hWnd, nullptr);
    EXPECT_EQ(btn.GetToolTipWindow(), nullptr);
}

// A button whose painting is replaced sees every state change as a paint.
class CPaintCounter : public CBitmapButton {
public:
    // The superclass gives the button its own window class name, and DoPaint replaces all
    // painting.
    CPaintCounter() : CBitmapButton(BMPBTN_HOVER) {}
    DECLARE_WND_SUPERCLASS(L"WinKitTestSkinButton", L"BUTTON")
    void DoPaint(HDC) override { ++m_nPaints; }
    int m_nPaints = 0;
};

TEST_F(BitmapButtonWindow, DerivedButtonsReplaceThePaintingAndTheClass)
{
    CPaintCounter btn;
    RECT rc = {0, 0, 40, 20};
    ASSERT_NE(btn.Create(m_parent, &rc, L"x", WS_CHILD | WS_VISIBLE, 0, 5), nullptr);
    wchar_t sz[64] = {};
    ::GetClassNameW(btn, sz, 64);
    EXPECT_STREQ(sz, L"WinKitTestSkinButton");
    int n = btn.m_nPaints;
    // A direct WM_PAINT runs the overriding DoPaint.
    btn.SendMessage(WM_PAINT);
    EXPECT_GT(btn.m_nPaints, n);
}

}  // namespace
