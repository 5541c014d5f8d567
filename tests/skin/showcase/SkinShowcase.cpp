// skin_showcase: a skinned main window and a skinned login-style window built from the kit, for
// looking at (a demo program, not a test: it checks nothing about the picture). Run it from the
// build tree under Wine with a display, optionally with the milliseconds to keep the windows up
// (default 30000), and take a screenshot of the display meanwhile:
//   wine build/x64/tests/skin/skin_showcase.exe 10000
// Answers 0 once the windows were shown, 1 when the stand-in resource library or a window could
// not be had.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DialogBackground.h"
#include "HistorySplitter.h"
#include "SkinBitmapButton.h"
#include "SkinHeaderCtrl.h"
#include "SkinLabel.h"
#include "SkinTestSupport.h"
#include "TipComboBox.h"
#include "WinKit/ImageList.h"
#include "WinKit/WindowImpl.h"
#include "WinNcSkinEx.h"

namespace {

// A bar painted with the dialog background, holding a label and a bitmap button.
class CShowcaseBar : public WinKit::CWindowImpl<CShowcaseBar> {
public:
    // COLOR_BTNFACE is the class background, so when OnEraseBkgnd hands the erase on to default
    // handling the bar is filled with the button-face colour.
    DECLARE_WND_CLASS_EX(L"SkinShowcase_Bar", 0, COLOR_BTNFACE)
    BEGIN_MSG_MAP(CShowcaseBar)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void Build()
    {
        // The bar's children sit at fixed client coordinates inside the 30-pixel strip that Layout
        // gives the bar: the label runs from x 8 to 130, the edit from 134 to 354, the button from
        // 362 to 404 and the combo from 420 to 550.
        RECT rc = {8, 4, 130, 24};
        m_label.Create(m_hWnd, &rc, L"Search history:", WS_CHILD | WS_VISIBLE);
        CStringW strFace;
        // String resource 40 supplies the face name passed to SetFont, and the button below gets
        // the same id through SetTextFont.
        strFace.LoadString(40);
        m_label.SetFont(strFace, 12, RGB(0, 0, 0), 0);
        // A window made by CreateWindowExW starts on the system font, so the stock GUI font is set
        // by WM_SETFONT right after creation, as it is for the combo.
        m_edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"meeting notes",
                                   WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 134, 4, 220, 21, m_hWnd,
                                   nullptr, nullptr, nullptr);
        ::SendMessageW(m_edit, WM_SETFONT,
                       reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
        // Detach hands the raw list over to the button, so the local wrapper no longer holds it
        // when it goes out of scope at the end of Build.
        WinKit::CImageList images;
        // Bitmap 146 is cut into 42x21 images with no mask colour, the same size as the button
        // rectangle below.
        images.CreateFromBitmap(146, 42, 21, ILC_COLOR24, 3, CLR_NONE);
        m_button.SetImageList(images.Detach());
        // Only three indices are passed here, where the login buttons pass four.
        m_button.SetImages(0, 2, 1);
        // The first colour is white and the other three are black; the button test shows the first
        // colour while idle and the second once BM_SETSTATE presses the button.
        m_button.SetTextColors(RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0));
        m_button.SetTextFont(40, 12);
        CStringW strSearch;
        strSearch.LoadString(41);
        RECT rcBtn = {362, 4, 404, 25};
        // 1003 is the control id, and the string loaded from resource 41 serves as both the
        // caption and the tooltip.
        m_button.Create(m_hWnd, &rcBtn, strSearch, WS_CHILD | WS_VISIBLE, 0, 1003);
        m_button.SetToolTipText(strSearch);

        // For CBS_DROPDOWNLIST the 200-pixel height is the extent of the dropped list, not the
        // height of the closed box.
        HWND hCombo = ::CreateWindowExW(0, L"COMBOBOX", L"",
                                        WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 420,
                                        4, 130, 200, m_hWnd, nullptr, nullptr, nullptr);
        ::SendMessageW(hCombo, WM_SETFONT,
                       reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
        ::SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Everything"));
        ::SendMessageW(hCombo, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(L"Meetings of the planning group"));
        // The items are added before subclassing, so the tip combo takes over a box that already
        // holds them. Selecting the second, longer item gives text that may not fit the 130-pixel
        // box, which is the case ComboTextIsCut checks.
        m_combo.SubclassWindow(hCombo);
        m_combo.CreateTip();
        m_combo.ToggleArrowBitmap(127);
        m_combo.SetCurSel(1);
    }

private:
    // When the dialog background cannot be painted, clearing bHandled passes the message on to
    // default handling, and the class brush fills the bar.
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        if (!PaintDialogBackground(m_hWnd, reinterpret_cast<HDC>(wParam)))
            bHandled = FALSE;
        return 1;
    }

    // The controls are members so they live as long as the bar object. The edit is kept only as a
    // handle, and it is a child of the bar window.
    CSkinLabel m_label;
    CSkinBitmapButton m_button;
    CTipComboBox m_combo;
    HWND m_edit = nullptr;
};

// This is the main window: a 30-pixel bar on top, and below it two nested splitters, with the tree
// on the left and on the right a list over an empty pane, all framed by CWinNcSkinEx.
class CShowcaseFrame : public WinKit::CWindowImpl<CShowcaseFrame>,
                       public CWinNcSkinEx<CShowcaseFrame> {
public:
    // WM_SIZE and WM_ERASEBKGND are listed before the chained skin map, so this class sees them
    // first.
    DECLARE_WND_CLASS(L"SkinShowcase_Frame")
    BEGIN_MSG_MAP(CShowcaseFrame)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    CHAIN_MSG_MAP(CWinNcSkinEx<CShowcaseFrame>)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void Build()
    {
        // The bar is created without a rectangle; Layout places it at the end of Build.
        m_bar.Create(m_hWnd, nullptr, nullptr, WS_CHILD | WS_VISIBLE);
        m_bar.Build();
        // WS_CLIPCHILDREN keeps the splitter's own painting of the bar and empty panes off the
        // areas of its pane windows.
        m_outer.Create(m_hWnd, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
        m_outer.SetMinPaneSize(200);
        m_outer.SetBarEdge(1);
        // These two flags replace the whole extended style. The splitter test shows that a
        // splitter without SPLIT_PROPORTIONAL keeps an unset position of -1.
        m_outer.SetSplitterExtendedStyle(WinKit::SPLIT_NONINTERACTIVE | WinKit::SPLIT_PROPORTIONAL);
        // The tree is created as a child of the outer splitter, whose left pane it becomes further
        // down.
        m_tree = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                   WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                       TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                   0, 0, 10, 10, m_outer, nullptr, nullptr, nullptr);
        // There are four root items, and only the first one gets children.
        const wchar_t* pszRoots[] = {L"Persons", L"Meetings", L"Groups", L"Search results"};
        for (const wchar_t* psz : pszRoots) {
            TVINSERTSTRUCTW tvi = {};
            tvi.hParent = TVI_ROOT;
            tvi.hInsertAfter = TVI_LAST;
            tvi.item.mask = TVIF_TEXT;
            tvi.item.pszText = const_cast<LPWSTR>(psz);
            HTREEITEM h = reinterpret_cast<HTREEITEM>(
                ::SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tvi)));
            // Comparing the pointer with the array's first entry picks out the first root. The
            // same tvi is reused, so only hParent and the text change, and each child goes last
            // under that root before the root is expanded.
            if (psz == pszRoots[0]) {
                tvi.hParent = h;
                tvi.item.pszText = const_cast<LPWSTR>(L"Alice (10001)");
                ::SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
                tvi.item.pszText = const_cast<LPWSTR>(L"Bob (10002)");
                ::SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
                ::SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(h));
            }
        }
        // The <false> splitter puts the list above an empty pane. It is itself a child of the
        // outer splitter and becomes that splitter's right pane.
        m_inner.Create(m_outer, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
        m_inner.SetMinPaneSize(80);
        m_inner.SetBarEdge(2);
        m_inner.SetFullDrag(false);
        m_list = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                   WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 10,
                                   10, m_inner, nullptr, nullptr, nullptr);
        ::SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                       LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        const wchar_t* pszCols[] = {L"Date", L"Sender", L"Message"};
        const int nWidths[] = {100, 120, 200};
        for (int i = 0; i < 3; ++i) {
            LVCOLUMNW col = {};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            col.fmt = i == 0 ? LVCFMT_CENTER : LVCFMT_LEFT;
            col.cx = nWidths[i];
            col.pszText = const_cast<LPWSTR>(pszCols[i]);
            ::SendMessageW(m_list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
        }
        const wchar_t* pszRows[][3] = {{L"2024-03-01", L"Alice", L"Morning, the notes are in."},
                                       {L"2024-03-02", L"Bob", L"Thanks, reading them now."},
                                       {L"2024-03-05", L"Alice", L"Meeting moved to Friday."}};
        // Each row is inserted with its first text, with iSubItem still 0 from the zeroed struct.
        // Columns 1 and 2 are then filled by LVM_SETITEMTEXTW on row r, reusing the same item.
        for (int r = 0; r < 3; ++r) {
            LVITEMW item = {};
            item.mask = LVIF_TEXT;
            item.iItem = r;
            item.pszText = const_cast<LPWSTR>(pszRows[r][0]);
            ::SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            for (int c = 1; c < 3; ++c) {
                item.iSubItem = c;
                item.pszText = const_cast<LPWSTR>(pszRows[r][c]);
                ::SendMessageW(m_list, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
            }
        }
        // The list's own header is subclassed only after its columns exist, so CSkinHeaderCtrl
        // paints those items with bitmap 117.
        m_header.SubclassWindow(ListView_GetHeader(m_list));
        m_header.SetBitmap(117);
        m_inner.SetSplitterPanes(m_list, nullptr);  // bottom pane empty: painted sunken
        // The panes are set once both splitters and their windows exist: the tree on the left, the
        // inner splitter on the right.
        m_outer.SetSplitterPanes(m_tree, m_inner);
        // Layout runs before the positions are set, so the splitters already have their sizes when
        // 200 and 150 are applied.
        Layout();
        m_outer.SetSplitterPos(200);
        m_inner.SetSplitterPos(150);
    }

private:
    // WM_SIZE can arrive during Create, before Build has made the bar; the null check skips layout
    // then.
    void Layout()
    {
        if (m_bar.m_hWnd == nullptr)
            return;
        RECT rc;
        GetClientRect(&rc);
        // The bar is fixed at 30 pixels high and the outer splitter takes the rest. For example, a
        // 660x420 client gives the splitter 660x390 starting at y 30.
        m_bar.MoveWindow(0, 0, rc.right, 30);
        m_outer.MoveWindow(0, 30, rc.right, rc.bottom - 30);
    }
    // A minimized window reports a zero client size, so Layout is skipped then. The skin region is
    // updated on every size change, minimizing included.
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (wParam != SIZE_MINIMIZED)
            Layout();
        UpdateSkinRegion();
        return 0;
    }
    // The erase is claimed without drawing anything, because the bar and the outer splitter cover
    // the whole client.
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    CShowcaseBar m_bar;
    // The splitter tests' pixel positions show that <true> puts the panes side by side with an
    // upright bar and <false> stacks them one above the other.
    CHistorySplitter<true> m_outer;
    CHistorySplitter<false> m_inner;
    CSkinHeaderCtrl m_header;
    HWND m_tree = nullptr;
    HWND m_list = nullptr;
};

// A login-like window: the face picture as caption background and client, white labels, the
// OK and Cancel bitmap buttons.
class CShowcaseLogin : public WinKit::CWindowImpl<CShowcaseLogin>,
                       public CWinNcSkinEx<CShowcaseLogin> {
public:
    DECLARE_WND_CLASS(L"SkinShowcase_Login")
    BEGIN_MSG_MAP(CShowcaseLogin)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    CHAIN_MSG_MAP(CWinNcSkinEx<CShowcaseLogin>)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    ~CShowcaseLogin() override
    {
        // The face bitmap is loaded in Build and owned here. main destroys the window before this
        // destructor runs, so OnPaint no longer uses the bitmap when it is deleted.
        if (m_hFace != nullptr)
            ::DeleteObject(m_hFace);
    }

    void Build()
    {
        // The bitmap is loaded from a file under the staged directory. A missing file leaves
        // m_hFace null, which OnPaint checks.
        m_hFace = static_cast<HBITMAP>(
            ::LoadImageW(nullptr, (SkinTest::StageDir() + L"\\vdkskin\\LoadFace.bmp").c_str(),
                         IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        // The same handle goes to the skin as the caption background and is copied into the client
        // by OnPaint from source point (5, 25).
        SetCaptionFace(m_hFace);
        const wchar_t* pszLabels[] = {L"Account:", L"-", L"Password:"};
        // The label and edit rectangles pair up by index, each label ending 5 pixels before its
        // edit: 110 to 115 for the account, 215 to 220 for the part after the "-", and 110 to 115
        // for the password.
        const RECT rcLabels[] = {{30, 70, 110, 90}, {205, 70, 215, 90}, {30, 110, 110, 130}};
        CStringW strFace;
        strFace.LoadString(40);
        for (int i = 0; i < 3; ++i) {
            RECT rc = rcLabels[i];
            m_labels[i].Create(m_hWnd, &rc, pszLabels[i], WS_CHILD | WS_VISIBLE);
            m_labels[i].SetFont(strFace, 12, RGB(255, 255, 255), 0);
        }
        HFONT hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        const RECT rcEdits[] = {{115, 69, 200, 90}, {220, 69, 290, 90}, {115, 109, 290, 130}};
        const wchar_t* pszEdits[] = {L"12345", L"0", L""};
        for (int i = 0; i < 3; ++i) {
            const RECT& r = rcEdits[i];
            // Only the third edit, i == 2, gets ES_PASSWORD.
            HWND h = ::CreateWindowExW(
                WS_EX_CLIENTEDGE, L"EDIT", pszEdits[i],
                WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (i == 2 ? ES_PASSWORD : 0), r.left, r.top,
                r.right - r.left, r.bottom - r.top, m_hWnd, nullptr, nullptr, nullptr);
            ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), 0);
        }
        // Bitmaps 230 and 231 and strings 130 and 131 pair up by index: the first pair makes OK,
        // the second Cancel.
        const UINT nBitmaps[] = {230, 231};
        const UINT nTexts[] = {130, 131};
        for (int i = 0; i < 2; ++i) {
            WinKit::CImageList images;
            // Each bitmap is cut into 74x25 images. ILC_MASK with RGB(255, 0, 255) makes that
            // colour transparent when the images are drawn.
            images.CreateFromBitmap(nBitmaps[i], 74, 25, ILC_COLOR24 | ILC_MASK, 1,
                                    RGB(255, 0, 255));
            m_buttons[i].SetImageList(images.Detach());
            m_buttons[i].SetImages(0, 1, 2, 3);
            const COLORREF w = RGB(255, 255, 255);
            m_buttons[i].SetTextColors(w, w, w, w);
            m_buttons[i].SetTextFont(40, 12);
            CStringW strText;
            strText.LoadString(nTexts[i]);
            // The buttons sit 90 pixels apart, at x 110 to 184 and 200 to 274, each 74x25 like its
            // images.
            RECT rc = {110 + i * 90, 160, 184 + i * 90, 185};
            m_buttons[i].Create(m_hWnd, &rc, strText, WS_CHILD | WS_VISIBLE, 0,
                                i == 0 ? IDOK : IDCANCEL);
        }
    }

private:
    // The children sit at fixed positions, so a size change only needs the skin region refreshed.
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&)
    {
        UpdateSkinRegion();
        return 0;
    }
    // The whole client is painted from the face bitmap. The memory DC selects the bitmap only for
    // the copy and restores the old object before the DC is deleted, so the bitmap is still usable
    // for later paints and for the destructor.
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        PAINTSTRUCT ps;
        HDC hDC = ::BeginPaint(m_hWnd, &ps);
        RECT rc;
        GetClientRect(&rc);
        // With no face bitmap nothing is drawn, and since the erase does nothing either, the
        // client is left as it was.
        if (m_hFace != nullptr) {
            HDC hMem = ::CreateCompatibleDC(hDC);
            HGDIOBJ hOld = ::SelectObject(hMem, m_hFace);
            ::BitBlt(hDC, 0, 0, rc.right, rc.bottom, hMem, 5, 25, SRCCOPY);
            ::SelectObject(hMem, hOld);
            ::DeleteDC(hMem);
        }
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    HBITMAP m_hFace = nullptr;
    CSkinLabel m_labels[3];
    CSkinBitmapButton m_buttons[2];
};

}  // namespace

namespace {

// Writes the message and a newline to stderr and returns exit code 1, so each failure path in main
// is a single return.
int Fail(const char* pszWhat)
{
    std::fputs(pszWhat, stderr);
    std::fputs("\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi yields 0 for text that is not a number, which gives a zero duration.
    const DWORD dwMs = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 30000;
    // The library returned by SkinTest::StandInLibrary() is required before anything else, because
    // the icon, the strings and the bitmaps that follow are looked up through it.
    if (SkinTest::StandInLibrary() == nullptr)
        return Fail("the staged stand-in resource library is missing");
    // res lives to the end of main, so the resource scope covers creating, building and pumping
    // both windows.
    SkinTest::CResourceScope res(SkinTest::StandInLibrary());

    CShowcaseFrame frame;
    // The main window's skin bitmaps are loaded before Create, and a failure ends the program. The
    // login window loads its own after Create and Build, and a failure there only changes the exit
    // code, after the windows have been shown.
    if (!frame.LoadSkinBitmaps(Skin::NcSkinKind::Main))
        return Fail("the main window's skin bitmaps are missing");
    RECT rc = {20, 20, 700, 480};
    if (frame.Create(nullptr, &rc, L"Message history - 12345",
                     WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS) == nullptr)
        return Fail("the main window cannot be made");
    // A 16x16 copy of icon 128 is set as the small icon (FALSE) and destroyed only after both
    // windows are gone.
    HICON hIcon = static_cast<HICON>(
        ::LoadImageW(SkinTest::StandInLibrary(), MAKEINTRESOURCEW(128), IMAGE_ICON, 16, 16, 0));
    frame.SetIcon(hIcon, FALSE);
    // Build needs the frame's window to exist, so it comes after Create.
    frame.Build();
    frame.ShowWindow(SW_SHOW);

    CShowcaseLogin login;
    RECT rcLogin = {740, 20, 1080, 260};
    if (login.Create(nullptr, &rcLogin, L"Message history - login",
                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) == nullptr) {
        // The frame already exists at this point, so it is destroyed before failing.
        frame.DestroyWindow();
        return Fail("the login window cannot be made");
    }
    login.Build();
    const bool bLoginSkin = login.LoadSkinBitmaps(Skin::NcSkinKind::Login);
    login.ShowWindow(SW_SHOW);

    // PumpFor(dwMs) is where both windows stay up. They are destroyed only after it returns.
    SkinTest::PumpFor(dwMs);
    frame.DestroyWindow();
    login.DestroyWindow();
    if (hIcon != nullptr)
        ::DestroyIcon(hIcon);
    // The exit code is decided only here, so a missing login skin still leaves both windows up for
    // the whole time.
    return bLoginSkin ? 0 : Fail("the login window's skin bitmaps are missing");
}
