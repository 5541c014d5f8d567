// Control and GDI wrappers and the custom-draw helper.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "WinKit/Controls.h"
#include "WinKit/CustomDraw.h"
#include "WinKit/Gdi.h"
#include "WinKit/ImageList.h"
#include "WinKit/Menu.h"
#include "WinKit/WindowImpl.h"
#include "WinKitTestUtil.h"

using namespace WinKit;

namespace {

// Each overridden stage hook logs a tag and returns its own CDRF code, so the test can tell which
// hook answered a given stage.
class CStageRecorder : public CCustomDraw {
public:
    DWORD OnPrePaint(int, LPNMCUSTOMDRAW) override { return Log("pre", CDRF_NOTIFYITEMDRAW); }
    DWORD OnItemPrePaint(int, LPNMCUSTOMDRAW) override
    {
        return Log("item", CDRF_NOTIFYSUBITEMDRAW);
    }
    DWORD OnSubItemPrePaint(int, LPNMCUSTOMDRAW) override { return Log("sub", CDRF_SKIPDEFAULT); }
    // Entries are appended in call order so the test can check the order of stages; dw is passed
    // back unchanged so each hook can return Log's result directly.
    DWORD Log(const char* psz, DWORD dw)
    {
        m_log.push_back(psz);
        return dw;
    }
    std::vector<std::string> m_log;
};

// Feeds five draw stages through ProcessWindowMessage and checks the code each one returns; stages
// with no override must come back as CDRF_DODEFAULT.
TEST(CustomDraw, EachStageHasItsOperation)
{
    CStageRecorder rec;
    NMCUSTOMDRAW cd = {};
    cd.hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
    LRESULT lResult = 0;
    // Index-paired with expected; the third entry adds CDDS_SUBITEM to the item stage and must
    // reach OnSubItemPrePaint rather than OnItemPrePaint.
    const DWORD stages[] = {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT | CDDS_SUBITEM,
                            CDDS_POSTPAINT, CDDS_ITEMPOSTERASE};
    const LRESULT expected[] = {CDRF_NOTIFYITEMDRAW, CDRF_NOTIFYSUBITEMDRAW, CDRF_SKIPDEFAULT,
                                CDRF_DODEFAULT, CDRF_DODEFAULT};
    // The bound of 5 must match the length of both arrays.
    for (size_t i = 0; i < 5; ++i) {
        cd.dwDrawStage = stages[i];
        // Reflected the first time, sent to the parent the second.
        UINT uMsg = (i % 2 == 0) ? OcmBase + WM_NOTIFY : WM_NOTIFY;
        // Even indices 0, 2 and 4 use the reflected id OcmBase + WM_NOTIFY and odd ones the plain
        // WM_NOTIFY, so both routes must be accepted; 3 is the control id in wParam.
        ASSERT_TRUE(
            rec.ProcessWindowMessage(nullptr, uMsg, 3, reinterpret_cast<LPARAM>(&cd), lResult));
        EXPECT_EQ(lResult, expected[i]);
    }
    // The post-paint and post-erase stages have no override and so leave no log entry.
    EXPECT_EQ(rec.m_log, (std::vector<std::string>{"pre", "item", "sub"}));
    // A code other than NM_CUSTOMDRAW must make ProcessWindowMessage return FALSE, leaving the
    // notification to other handlers.
    NMHDR other = {nullptr, 3, static_cast<UINT>(NM_CLICK)};
    EXPECT_FALSE(
        rec.ProcessWindowMessage(nullptr, WM_NOTIFY, 3, reinterpret_cast<LPARAM>(&other), lResult));
}

TEST(Controls, ListViewTextOfAnyLengthAndItemData)
{
    WinKitTest::CHostWindow host;
    // LVS_REPORT is needed for columns and the header that is counted below.
    CListViewCtrl list(::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 300,
                                         200, host, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ASSERT_NE(list.m_hWnd, nullptr);
    EXPECT_EQ(list.InsertColumn(0, L"Name", LVCFMT_CENTER, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, L"ID", LVCFMT_LEFT, 80), 1);
    // The third argument becomes the item data, read back as 22 for the second row.
    EXPECT_EQ(list.InsertItem(0, L"first", 11), 0);
    EXPECT_EQ(list.InsertItem(1, L"second", 22), 1);
    // A 600-character text checks that GetItemText returns the whole string and not a truncated
    // prefix.
    std::wstring strLong(600, L'x');
    EXPECT_TRUE(list.SetItemText(1, 1, strLong.c_str()));
    EXPECT_EQ(list.GetItemText(0, 0), CStringW(L"first"));
    EXPECT_EQ(list.GetItemText(1, 1).GetLength(), 600);
    EXPECT_EQ(list.GetItemData(1), 22);
    EXPECT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    EXPECT_NE(list.GetHeader(), nullptr);
    // The header holds one item per inserted column, hence 2.
    EXPECT_EQ(CHeaderCtrl(list.GetHeader()).GetItemCount(), 2);
    // DeleteAllItems removes rows only; the columns stay.
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(Controls, TreeViewItemsAndCombo)
{
    WinKitTest::CHostWindow host;
    CTreeViewCtrl tree(::CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD, 0, 0, 200, 200, host,
                                         nullptr, ::GetModuleHandleW(nullptr), nullptr));
    // The last argument becomes the item data, read back as 5 for the root.
    HTREEITEM hRoot = tree.InsertItem(L"root", 0, 0, TVI_ROOT, TVI_LAST, 5);
    HTREEITEM hChild = tree.InsertItem(L"child", 1, 1, hRoot, TVI_LAST, 6);
    EXPECT_EQ(tree.GetRootItem(), hRoot);
    EXPECT_EQ(tree.GetChildItem(hRoot), hChild);
    EXPECT_EQ(tree.GetParentItem(hChild), hRoot);
    EXPECT_EQ(tree.GetItemText(hChild), CStringW(L"child"));
    EXPECT_EQ(tree.GetItemData(hRoot), 5);
    EXPECT_TRUE(tree.SetItemText(hChild, L"renamed"));
    EXPECT_EQ(tree.GetItemText(hChild), CStringW(L"renamed"));
    EXPECT_TRUE(tree.ItemHasChildren(hRoot));
    // GetCount counts items on every level: root plus child gives 2.
    EXPECT_EQ(tree.GetCount(), 2u);

    // Without CBS_SORT, AddString appends, so the indices returned are 0 and then 1.
    CComboBox combo(::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100,
                                      100, host, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    EXPECT_EQ(combo.AddString(L"one"), 0);
    EXPECT_EQ(combo.AddString(L"two"), 1);
    combo.SetItemData(1, 99);
    combo.SetCurSel(1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetItemData(1), 99u);
    EXPECT_EQ(combo.GetLBText(1), CStringW(L"two"));
    // A start of -1 searches the whole list from the beginning.
    EXPECT_EQ(combo.FindStringExact(-1, L"one"), 0);
}

TEST(Gdi, MemoryContextLandsOnTheTargetInOneCopy)
{
    // The screen DC serves only as the compatibility reference and is released as soon as the DC
    // and bitmap exist.
    HDC hScreen = ::GetDC(nullptr);
    CDC target;
    target.CreateCompatibleDC(hScreen);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(hScreen, 40, 30);
    ::ReleaseDC(nullptr, hScreen);
    SIZE size = {};
    ASSERT_TRUE(bmp.GetSize(&size));
    EXPECT_EQ(size.cx, 40);
    EXPECT_EQ(size.cy, 30);
    // The bitmap must be selected into target for its pixels to be drawn and read through
    // GetPixel.
    CSelectObject select(target, bmp);
    RECT rcAll = {0, 0, 40, 30};
    // A black baseline makes the later red copy distinguishable, both inside and outside rcPaint.
    target.FillSolidRect(&rcAll, RGB(0, 0, 0));
    {
        RECT rcPaint = {10, 10, 30, 20};
        // CMemoryDC draws off-screen for rcPaint; target stays black until mem is destroyed at the
        // closing brace.
        CMemoryDC mem(target, rcPaint);
        mem.FillSolidRect(&rcPaint, RGB(255, 0, 0));
        EXPECT_EQ(::GetPixel(target, 15, 15), RGB(0, 0, 0));  // not yet
    }
    // (15,15) lies inside {10,10,30,20} and turns red, while (5,5) lies outside and stays black,
    // so only the rectangle is copied back.
    EXPECT_EQ(::GetPixel(target, 15, 15), RGB(255, 0, 0));
    EXPECT_EQ(::GetPixel(target, 5, 5), RGB(0, 0, 0));

    RECT rcFrame = {0, 0, 40, 30};
    // The top and left edges take the first colour and the right and bottom edges the second; x=39
    // and y=29 are the last column and row of the 40x30 rect.
    target.Draw3dRect(&rcFrame, RGB(255, 255, 255), RGB(0, 0, 255));
    EXPECT_EQ(::GetPixel(target, 0, 5), RGB(255, 255, 255));
    EXPECT_EQ(::GetPixel(target, 39, 5), RGB(0, 0, 255));
    EXPECT_EQ(::GetPixel(target, 5, 29), RGB(0, 0, 255));

    CFont font;
    EXPECT_NE(font.CreateFont(L"Tahoma", 12), nullptr);
    // Moving must leave the source null, so that only one object owns the font handle.
    CFont moved(std::move(font));
    EXPECT_TRUE(font.IsNull());
    EXPECT_FALSE(moved.IsNull());
}

TEST(Gdi, ImageListsAndMenus)
{
    CImageListManaged images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2));
    HDC hScreen = ::GetDC(nullptr);
    // A 48x16 strip is split into 16-pixel-wide images: 48/16 gives 3 images, and the first is at
    // index 0.
    HBITMAP hbm = ::CreateCompatibleBitmap(hScreen, 48, 16);
    ::ReleaseDC(nullptr, hScreen);
    EXPECT_EQ(images.AddMasked(hbm, RGB(255, 0, 255)), 0);
    ::DeleteObject(hbm);
    EXPECT_EQ(images.GetImageCount(), 3);
    int cx = 0, cy = 0;
    EXPECT_TRUE(images.GetIconSize(cx, cy));
    EXPECT_EQ(cx, 16);
    CImageList missing;
    // The test expects id 4242 to name no bitmap; the failure must leave the list null.
    EXPECT_FALSE(missing.CreateFromBitmap(4242, 16, 16, ILC_COLOR24, 1, CLR_NONE));
    EXPECT_TRUE(missing.IsNull());

    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 10, L"&Ten");
    // The separator counts as an item, which gives a count of 2.
    menu.AppendMenu(MF_SEPARATOR);
    EXPECT_EQ(menu.GetMenuItemCount(), 2);
    // The mnemonic ampersand is kept in the returned string.
    EXPECT_EQ(menu.GetMenuString(10, MF_BYCOMMAND), CStringW(L"&Ten"));
    menu.CheckMenuItem(10, MF_BYCOMMAND | MF_CHECKED);
    EXPECT_TRUE(menu.GetMenuState(10, MF_BYCOMMAND) & MF_CHECKED);
    CMenu missingMenu;
    // An id that names no menu resource makes LoadMenu fail.
    EXPECT_FALSE(missingMenu.LoadMenu(4242));
}

}  // namespace
