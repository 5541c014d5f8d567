// The drawn frame mixed into a dialog, as the login window uses it: switched on at the end of
// WM_INITDIALOG, answering through the dialog manager.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "SkinTestSupport.h"
#include "WinKit/Dialog.h"
#include "NcSkinFlag.h"
#include "WinNcSkinEx.h"

namespace {

class CSkinnedDialog : public WinKit::CDialogImpl<CSkinnedDialog>,
                       public CWinNcSkinEx<CSkinnedDialog> {
public:
    BEGIN_MSG_MAP(CSkinnedDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    CHAIN_MSG_MAP(CWinNcSkinEx<CSkinnedDialog>)
    END_MSG_MAP()

    bool m_bSkinLoaded = false;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_bSkinLoaded = LoadSkinBitmaps(Skin::NcSkinKind::Login);
        return TRUE;
    }
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        UpdateSkinRegion();
        bHandled = FALSE;
        return 0;
    }
};

// A template with no controls: popup, caption, system menu and minimise box.
std::vector<WORD> DialogTemplate()
{
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
    auto* p = reinterpret_cast<DLGTEMPLATE*>(t.data());
    p->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    p->cdit = 0;
    p->x = 10;
    p->y = 10;
    p->cx = 200;
    p->cy = 120;
    return t;  // no menu, default class, empty title
}

BOOL Windows10(OSVERSIONINFOW* pInfo)
{
    pInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
    pInfo->dwMajorVersion = 10;
    pInfo->dwMinorVersion = 0;
    return TRUE;
}

}  // namespace

TEST(NcSkinDialog, LoginKindOnADialog)
{
    ASSERT_NE(SkinTest::StandInLibrary(), nullptr);
    SkinTest::CResourceScope res(SkinTest::StandInLibrary());
    WinKit::OsVersionQuery pfnOld = WinKit::SetOsVersionQuery(Windows10);

    std::vector<WORD> tmpl = DialogTemplate();
    CSkinnedDialog dlg;
    ASSERT_NE(dlg.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), nullptr), nullptr);
    ASSERT_TRUE(dlg.m_bSkinLoaded);
    EXPECT_TRUE(dlg.IsSkinOn());

    // The client area follows the drawn frame at once (d = 24 here).
    RECT rcWnd, rcClient;
    dlg.GetWindowRect(&rcWnd);
    dlg.GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.right, (rcWnd.right - rcWnd.left) - 4);
    EXPECT_EQ(rcClient.bottom, (rcWnd.bottom - rcWnd.top) - 28);

    dlg.DrawNcFrame();
    Skin::NcButtonRects r = dlg.GetButtonRects();
    EXPECT_TRUE(::IsRectEmpty(&r.rcMax));
    POINT ptCaption = {rcWnd.left + 60, rcWnd.top + 12};
    EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(ptCaption.x, ptCaption.y)), HTCAPTION);
    POINT ptClose = {(r.rcClose.left + r.rcClose.right) / 2,
                     (r.rcClose.top + r.rcClose.bottom) / 2};
    EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(ptClose.x, ptClose.y)), HTCLOSE);

    // A caption press moves the window by the posted command alone.
    dlg.SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(ptCaption.x, ptCaption.y));
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, dlg, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SC_MOVE | HTCAPTION));

    // The title is set through the default processing.
    dlg.SetWindowText(L"Login");
    EXPECT_EQ(dlg.GetWindowText(), CStringW(L"Login"));

    dlg.DestroyWindow();
    SkinTest::PumpMessages();
    WinKit::SetOsVersionQuery(pfnOld);
}
