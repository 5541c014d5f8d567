// Tip combo box and tip list box: the tip appears only over cut text, hides off the text, the
// drop-down list is taken over once and given back, and the combo box paints its own face.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "SkinTestSupport.h"
#include "TipComboBox.h"
#include "TipListBox.h"

namespace {

// The tests rely on this text being wider than both the 150-pixel combo and the 120-pixel list in
// the default GUI font; the short items "All" and "short" should fit and raise no tip.
const wchar_t kLongText[] = L"A category name far too long for the field to show";

// Each test gets a visible 400 x 300 popup host at (40, 40) as parent for its controls, and a
// resource scope that lasts for the whole test.
class TipControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(SkinTest::StandInLibrary(), nullptr);
        m_pRes = new SkinTest::CResourceScope(SkinTest::StandInLibrary());
        m_hHost = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 40, 40, 400, 300,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_hHost, nullptr) << ::GetLastError();
    }
    void TearDown() override
    {
        // Destroying the host also destroys every control created on it; messages are pumped after
        // that and before the scope is deleted, so teardown traffic is handled while the resources
        // are still in place.
        if (::IsWindow(m_hHost))
            ::DestroyWindow(m_hHost);
        SkinTest::PumpMessages();
        delete m_pRes;
    }

    HWND MakeCombo()
    {
        // A drop-down list combo shows a static selection face; 200 is the dropped height, so the
        // closed face is about one item tall.
        HWND h = ::CreateWindowExW(0, L"COMBOBOX", L"",
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 10, 10,
                                   150, 200, m_hHost, nullptr, nullptr, nullptr);
        ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)),
                       0);
        ::SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"All"));
        ::SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kLongText));
        return h;
    }
    HWND MakeList()
    {
        HWND h = ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 10, 60,
                                   120, 100, m_hHost, nullptr, nullptr, nullptr);
        ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)),
                       0);
        ::SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"short"));
        ::SendMessageW(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kLongText));
        return h;
    }
    // SendMessage runs the control's mouse handler before returning, with client coordinates and
    // without moving the real cursor, so the next check already sees its effect.
    static void MoveTo(HWND hWnd, int x, int y)
    {
        ::SendMessageW(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    }

    HWND m_hHost = nullptr;
    SkinTest::CResourceScope* m_pRes = nullptr;
};

}  // namespace

TEST_F(TipControls, ComboShowsTheTipOnlyOverCutText)
{
    CTipComboBox combo;
    ASSERT_TRUE(combo.SubclassWindow(MakeCombo()));
    combo.CreateTip();
    ASSERT_NE(combo.GetTipWindow(), nullptr);

    combo.SetCurSel(0);
    MoveTo(combo, 20, 8);
    EXPECT_FALSE(::IsWindowVisible(combo.GetTipWindow()));

    combo.SetCurSel(1);
    MoveTo(combo, 20, 8);
    EXPECT_TRUE(::IsWindowVisible(combo.GetTipWindow()));
    EXPECT_EQ(combo.GetTipText(), CStringW(kLongText));
    RECT rcTip, rcCombo;
    ::GetWindowRect(combo.GetTipWindow(), &rcTip);
    combo.GetWindowRect(&rcCombo);
    // The tolerance of 24 accepts a tip left edge anywhere from rcCombo.left - 23 to rcCombo.left
    // + 25.
    EXPECT_NEAR(rcTip.left, rcCombo.left + 1, 24);
    EXPECT_NEAR(rcTip.top, rcCombo.top + 3, 24);

    // Onto the arrow: hidden.
    RECT rcClient;
    combo.GetClientRect(&rcClient);
    // Three pixels in from the right edge lies on the drop arrow; there the tip must hide even
    // though the selected text is still cut.
    MoveTo(combo, rcClient.right - 3, 8);
    EXPECT_FALSE(::IsWindowVisible(combo.GetTipWindow()));
}

TEST_F(TipControls, ComboPaintsAWhiteFaceWithItsArrow)
{
    CTipComboBox combo;
    ASSERT_TRUE(combo.SubclassWindow(MakeCombo()));
    // The same call with the same argument switches the arrow off again, as the check after the
    // second call shows.
    combo.ToggleArrowBitmap(127);
    ASSERT_NE(combo.GetArrowBitmap(), nullptr);
    RECT rc;
    combo.GetClientRect(&rc);
    BITMAP bm = {};
    ::GetObjectW(combo.GetArrowBitmap(), sizeof(bm), &bm);

    // The surface starts magenta, so a zero magenta count proves WM_PRINTCLIENT painted every
    // client pixel.
    SkinTest::CSurface s(rc.right, rc.bottom, RGB(255, 0, 255));
    combo.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(s.dc()), PRF_CLIENT);
    EXPECT_EQ(s.Pixel(rc.right / 3, rc.bottom / 2), RGB(255, 255, 255));
    EXPECT_EQ(s.Count(RGB(255, 0, 255), 0, 0, rc.right, rc.bottom), 0);
    // The arrow strip begins bmWidth + 2 pixels from the right and is inset by 3 to skip the edge;
    // for example, with a 16-pixel bitmap and a 146-pixel client it covers x = 128 to 142.
    const int xArrow = rc.right - bm.bmWidth - 2;
    EXPECT_GT(s.CountNot(RGB(255, 255, 255), xArrow, 3, rc.right - 3, rc.bottom - 3), 0);

    // Toggled off: still white with its sunken edge, no arrow.
    combo.ToggleArrowBitmap(127);
    EXPECT_EQ(combo.GetArrowBitmap(), nullptr);
    // The same surface is reused, so an all-white strip shows that the arrow drawn before was
    // painted over.
    combo.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(s.dc()), PRF_CLIENT);
    EXPECT_EQ(s.CountNot(RGB(255, 255, 255), xArrow, 3, rc.right - 3, rc.bottom - 3), 0);
    EXPECT_NE(s.Pixel(0, 0), RGB(255, 255, 255));  // the edge
}

TEST_F(TipControls, ListShowsTheTipOverCutItems)
{
    CTipListBox list;
    ASSERT_TRUE(list.SubclassWindow(MakeList()));
    ASSERT_TRUE(list.CreateTip());
    EXPECT_EQ(::GetWindowLongPtrW(list.GetTipWindow(), GWL_STYLE) & WS_BORDER, 0);
    RECT rcItem0, rcItem1;
    list.GetItemRect(0, &rcItem0);
    list.GetItemRect(1, &rcItem1);

    MoveTo(list, 5, (rcItem1.top + rcItem1.bottom) / 2);
    EXPECT_TRUE(::IsWindowVisible(list.GetTipWindow()));
    EXPECT_EQ(list.GetTipText(), CStringW(kLongText));

    MoveTo(list, 5, (rcItem0.top + rcItem0.bottom) / 2);
    EXPECT_FALSE(::IsWindowVisible(list.GetTipWindow()));

    // Below the last item the tip stays as it was.
    MoveTo(list, 5, (rcItem1.top + rcItem1.bottom) / 2);
    ASSERT_TRUE(::IsWindowVisible(list.GetTipWindow()));
    MoveTo(list, 5, 90);
    EXPECT_TRUE(::IsWindowVisible(list.GetTipWindow()));

    // Outside the list: hidden.
    MoveTo(list, 300, 5);
    EXPECT_FALSE(::IsWindowVisible(list.GetTipWindow()));
}

TEST_F(TipControls, DropDownListIsTakenOverOnceAndGivenBack)
{
    HWND hList = MakeList();
    // The list's own procedure is saved so the test can prove that it is replaced and later
    // restored.
    const LONG_PTR pfnOriginal = ::GetWindowLongPtrW(hList, GWLP_WNDPROC);
    {
        CTipComboBox combo;
        ASSERT_TRUE(combo.SubclassWindow(MakeCombo()));
        combo.CreateTip();
        HDC hDC = ::GetDC(hList);
        // lParam carries the list's handle; the combo takes over the first list it receives this
        // way, subclassing it and giving it a tip.
        combo.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(hDC),
                          reinterpret_cast<LPARAM>(hList));
        EXPECT_EQ(combo.GetListBox().m_hWnd, hList);
        EXPECT_TRUE(combo.GetListBox().HasTip());
        EXPECT_NE(::GetWindowLongPtrW(hList, GWLP_WNDPROC), pfnOriginal);

        HWND hOther = MakeList();
        combo.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(hDC),
                          reinterpret_cast<LPARAM>(hOther));
        EXPECT_EQ(combo.GetListBox().m_hWnd, hList);
        ::ReleaseDC(hList, hDC);
        ::DestroyWindow(hOther);

        // Destroying the combo restores the list's procedure, but the list itself survives because
        // it is a child of the host.
        combo.DestroyWindow();
        EXPECT_EQ(::GetWindowLongPtrW(hList, GWLP_WNDPROC), pfnOriginal);
    }
    EXPECT_TRUE(::IsWindow(hList));
    ::DestroyWindow(hList);
}
