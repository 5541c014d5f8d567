// The skinned look of the shell's windows: the login's drawn frame, face picture, labels and
// picture buttons (and that it stays usable when a picture is missing), the main window's drawn
// frame where g_bNcSkin allows it, its fixed-width tree, and the search bar's picture controls.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <vector>

#include "HistoryMainFrame.h"
#include "LoginDlg.h"
#include "ViewerApp.h"
#include "NcSkinGeometry.h"
#include "ScrollkeepData.h"
#include "StoreHost.h"
#include "NcSkinFlag.h"
#include "win_support.h"

namespace {

// Loads a string resource through CStringW::LoadString, so the tests compare against whatever text
// the resources hold.
CStringW Res(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

// Checks both the image count and the size of each image. pszWhat names the control in failure
// messages.
void ExpectImages(HIMAGELIST hList, int nCount, int cx, int cy, const char* pszWhat)
{
    ASSERT_NE(nullptr, hList) << pszWhat;
    EXPECT_EQ(nCount, ::ImageList_GetImageCount(hList)) << pszWhat;
    int cxGot = 0, cyGot = 0;
    ::ImageList_GetIconSize(hList, &cxGot, &cyGot);
    EXPECT_EQ(cx, cxGot) << pszWhat;
    EXPECT_EQ(cy, cyGot) << pszWhat;
}

// GetWindowRgn returns ERROR when the window has no region, so having a region is how the tests
// detect the drawn frame. hRgn is only a temporary region to receive the copy.
bool HasRegion(HWND hWnd)
{
    HRGN hRgn = ::CreateRectRgn(0, 0, 0, 0);
    const int nKind = ::GetWindowRgn(hWnd, hRgn);
    ::DeleteObject(hRgn);
    return nKind != ERROR;
}

// The fixture points StoreHost at a new copy of the program folder and routes UI calls through
// m_seam, so message boxes are recorded instead of shown.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StoreHost::SetProgramFolder(m_folder.Path());
        m_pOver = std::make_unique<WinKit::CUiSeamOverride>(&m_seam);
    }
    void TearDown() override
    {
        // The override is dropped first, then the singleton is released and the folder cleared.
        // Pending messages are pumped, and any WM_QUIT left behind is taken from the queue so the
        // next test's pumps never see it.
        m_pOver.reset();
        CScrollkeepData::ReleaseInstance();
        StoreHost::SetProgramFolder(CStringW());
        shelltest::PumpPending();
        int nCode = 0;
        while (shelltest::TakeQuitMessage(nCode)) {
        }
    }

    // Creates and shows the login, types an ID and a wrong password and presses OK: the box of
    // string 129 shows and the login stays usable.
    void ExpectLoginWorks(CLoginDlg& login)
    {
        ASSERT_NE(nullptr, login.Create(nullptr));
        login.ShowWindow(SW_SHOW);
        login.UpdateWindow();
        shelltest::PumpPending();
        EXPECT_STREQ(Res(130).GetString(), login.GetDlgItemText(IDOK).GetString());
        EXPECT_STREQ(Res(131).GetString(), login.GetDlgItemText(IDCANCEL).GetString());
        // The history is generated with the password "right", so "0" is always wrong for owner
        // 10060.
        login.SetDlgItemText(2001, L"10060");
        login.SetDlgItemText(2002, L"0");
        login.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Exactly one box must be recorded, the one for the failed login.
        ASSERT_EQ(1u, m_seam.m_boxes.size());
        EXPECT_STREQ(Res(129).GetString(), m_seam.m_boxes[0].strText.GetString());
        EXPECT_TRUE(login.IsWindow());
        EXPECT_TRUE(::IsWindowEnabled(login.GetDlgItem(IDOK)));
    }

    shelltest::TempProgramFolder m_folder;
    shelltest::RecordingSeam m_seam;
    std::unique_ptr<WinKit::CUiSeamOverride> m_pOver;
};

// ---- login ------------------------------------------------------------------------------------

TEST_F(SkinTest, LoginDrawsItsFrameAndPictureControlsWhateverTheSkinSwitchSays)
{
    ASSERT_EQ(L"", shelltest::GenerateHistory(m_folder.Path(), 10060, 0, L"right"));
    // The switch is forced to 0 to show that the login skins itself regardless of it, and it is
    // restored right after.
    const BYTE bSaved = g_bNcSkin;
    g_bNcSkin = 0;
    CViewerApp app;
    CLoginDlg login(app);
    ExpectLoginWorks(login);
    g_bNcSkin = bSaved;

    EXPECT_NE(nullptr, login.GetFaceBitmap());
    EXPECT_TRUE(login.IsSkinOn());
    EXPECT_EQ(Skin::NcSkinKind::Login, login.GetKind());
    EXPECT_TRUE(HasRegion(login));
    // The drawn caption is not the system's: the client area starts below it.
    RECT rcClient = {}, rcWindow = {};
    login.GetClientRect(&rcClient);
    login.GetWindowRect(&rcWindow);
    // A client area that ends above the window's height means the frame takes space inside the
    // window.
    EXPECT_LT(rcClient.bottom, rcWindow.bottom - rcWindow.top);

    // The OK button has 4 pictures of 74 by 25, and the button is sized to exactly one picture.
    ExpectImages(login.GetOKButton().GetImageList(), 4, 74, 25, "OK");
    RECT rcOK = {};
    ::GetWindowRect(login.GetDlgItem(IDOK), &rcOK);
    EXPECT_EQ(74, rcOK.right - rcOK.left);
    EXPECT_EQ(25, rcOK.bottom - rcOK.top);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(nullptr, login.GetLabel(i).m_hWnd) << i;
        EXPECT_EQ(RGB(255, 255, 255), login.GetLabel(i).GetTextColor()) << i;
    }
}

TEST_F(SkinTest, LoginWithoutItsFacePictureStillWorks)
{
    ASSERT_EQ(L"", shelltest::GenerateHistory(m_folder.Path(), 10060, 0, L"right"));
    // The file is deleted from this test's own copy of the folder, so the staged original stays
    // untouched.
    ASSERT_TRUE(::DeleteFileW(m_folder.Path() + L"vdkskin\\LoadFace.bmp"));
    CViewerApp app;
    CLoginDlg login(app);
    EXPECT_EQ(nullptr, login.GetFaceBitmap());
    ExpectLoginWorks(login);
    // The frame's own pictures are all there: the frame is still drawn.
    EXPECT_TRUE(login.IsSkinOn());
    // White labels could not be read on the plain dialog colour.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(::GetSysColor(COLOR_BTNTEXT), login.GetLabel(i).GetTextColor()) << i;
}

// Adds each language ID of the resource to the vector passed in lp, and returns TRUE to keep
// enumerating.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD wLang, LONG_PTR lp) noexcept
{
    reinterpret_cast<std::vector<WORD>*>(lp)->push_back(wLang);
    return TRUE;
}

// A copy of the resource library with some bitmaps unreadable, used as the resource library while
// it lives.
class ResourcesWithout {
public:
    // Steps: copy the staged library, list the languages of each bitmap named in the list, replace
    // every language version, then load the copy and install it. If any step fails, the
    // constructor returns early and IsReady stays false.
    ResourcesWithout(const CStringW& strFolder, std::vector<UINT> bitmaps)
    {
        m_strPath = strFolder + L"ScrollkeepRes_stripped.dll";
        if (!::CopyFileW(shelltest::StageResourceLibrary(), m_strPath, FALSE))
            return;
        // The copy is loaded as data only to enumerate it, and it is freed before
        // BeginUpdateResourceW opens the same file.
        HMODULE hData = ::LoadLibraryExW(m_strPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (hData == nullptr)
            return;
        struct Found {
            UINT nID;
            std::vector<WORD> langs;
        };
        std::vector<Found> found;
        for (UINT nID : bitmaps) {
            Found f{nID, {}};
            ::EnumResourceLanguagesW(hData, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(nID),
                                     CollectLanguage, reinterpret_cast<LONG_PTR>(&f.langs));
            found.push_back(f);
        }
        ::FreeLibrary(hData);
        HANDLE hUpdate = ::BeginUpdateResourceW(m_strPath, FALSE);
        if (hUpdate == nullptr)
            return;
        // A picture that cannot be read stands for a missing one.
        static const BYTE kBroken[8] = {};
        for (const Found& f : found) {
            for (WORD wLang : f.langs) {
                ::UpdateResourceW(hUpdate, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(f.nID), wLang,
                                  const_cast<BYTE*>(kBroken), sizeof(kBroken));
            }
            // The count includes each language version. Three bitmaps in one language each give 3,
            // the minimum the test requires.
            m_nReplaced += static_cast<int>(f.langs.size());
        }
        if (!::EndUpdateResourceW(hUpdate, FALSE))
            return;
        m_hModule = ::LoadLibraryExW(m_strPath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (m_hModule != nullptr) {
            // The previous resource instance is saved here so the destructor can restore it.
            m_hSaved = WinKit::GetResourceInstance();
            WinKit::SetResourceInstance(m_hModule);
        }
    }
    ~ResourcesWithout()
    {
        // The previous instance is restored before the module is freed, and the copied file is
        // deleted even when setup failed.
        if (m_hModule != nullptr) {
            WinKit::SetResourceInstance(m_hSaved);
            ::FreeLibrary(m_hModule);
        }
        ::DeleteFileW(m_strPath);
    }
    bool IsReady() const { return m_hModule != nullptr; }
    int GetReplacedCount() const { return m_nReplaced; }

private:
    CStringW m_strPath;
    HMODULE m_hModule = nullptr;
    HINSTANCE m_hSaved = nullptr;
    int m_nReplaced = 0;
};

TEST_F(SkinTest, LoginWithoutTheFramesOrTheButtonsPicturesKeepsTheSystemLookAndWorks)
{
    ASSERT_EQ(L"", shelltest::GenerateHistory(m_folder.Path(), 10060, 0, L"right"));
    const Skin::NcKindParams& p = Skin::GetNcKindParams(Skin::NcSkinKind::Login);
    // The list holds the left border picture of the login frame plus bitmaps 230 and 231.
    ResourcesWithout res(m_folder.Path(), {p.nBorderLeft, 230, 231});
    ASSERT_TRUE(res.IsReady());
    ASSERT_GE(res.GetReplacedCount(), 3);
    // Confirms that bitmap 230 no longer loads from the installed instance, which proves the
    // replacement worked.
    ASSERT_EQ(nullptr, ::LoadImageW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(230),
                                    IMAGE_BITMAP, 0, 0, 0));
    CViewerApp app;
    CLoginDlg login(app);
    ExpectLoginWorks(login);
    EXPECT_FALSE(login.IsSkinOn());
    EXPECT_FALSE(HasRegion(login));
    // A null m_hWnd means the picture button was never created.
    EXPECT_EQ(nullptr, login.GetOKButton().m_hWnd);
}

// ---- main window ------------------------------------------------------------------------------

struct FrameCase {
    BYTE bNcSkin;
};

// Runs each test with the switch at 0 and at 1. SetUp saves the switch, generates a history for
// owner 10070, starts the app as if started by the client, opens the history and creates the main
// frame, in that order.
class SkinFrameTest : public SkinTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        m_bSaved = g_bNcSkin;
        g_bNcSkin = GetParam().bNcSkin;
        ASSERT_EQ(L"", shelltest::GenerateHistory(m_folder.Path(), 10070, 0, L"pw"));
        m_pApp = std::make_unique<CViewerApp>();
        m_pApp->SetStartedByClient(true);
        ASSERT_TRUE(m_pApp->CheckSingleInstance(m_owner, false));
        ASSERT_EQ(0, m_pApp->OpenHistory(m_folder.Path() + L"Scrollkeep.exe", m_owner));
        m_hFrame = m_pApp->CreateMainFrame(m_owner);
        ASSERT_NE(nullptr, m_hFrame);
        m_pFrame = m_pApp->GetMainFrame();
        shelltest::PumpPending();
    }
    void TearDown() override
    {
        // The app and its frame are destroyed before the switch is restored and the base fixture
        // cleans up.
        m_pApp.reset();
        g_bNcSkin = m_bSaved;
        SkinTest::TearDown();
    }

    const CUserID m_owner{10070, 0};
    BYTE m_bSaved = 0;
    std::unique_ptr<CViewerApp> m_pApp;
    HWND m_hFrame = nullptr;
    CHistoryMainFrame* m_pFrame = nullptr;
};

TEST_P(SkinFrameTest, DrawnFrameOnlyWithTheSwitchAndTheTreeKeepsItsWidth)
{
    const bool bSkin = GetParam().bNcSkin != 0;
    EXPECT_EQ(bSkin, m_pFrame->IsSkinOn());
    // A region must be present exactly when the switch is set.
    EXPECT_EQ(bSkin, HasRegion(m_hFrame));
    // The heights are 700 + cx / 10: 790, 820 and 782. The tree stays 200 wide each time.
    for (int cx : {900, 1200, 820}) {
        m_pFrame->SetWindowPos(nullptr, 0, 0, cx, 700 + cx / 10, SWP_NOZORDER | SWP_NOMOVE);
        shelltest::PumpPending();
        RECT rcTree;
        ::GetWindowRect(m_pFrame->GetTree(), &rcTree);
        EXPECT_EQ(200, rcTree.right - rcTree.left) << "frame width " << cx;
        if (bSkin) {
            // The rounded region follows the window: none of it is cut off after growing. The X
            // server may report the new size late on a busy machine, so give it a moment.
            RECT rcBox = {};
            // Up to 60 tries, 50 ms apart, about 3 seconds in all, until the region's box reaches
            // the new size.
            for (int nTry = 0; nTry < 60; ++nTry) {
                HRGN hRgn = ::CreateRectRgn(0, 0, 0, 0);
                ASSERT_NE(ERROR, ::GetWindowRgn(m_hFrame, hRgn));
                ::GetRgnBox(hRgn, &rcBox);
                ::DeleteObject(hRgn);
                if (rcBox.right >= cx && rcBox.bottom >= 700 + cx / 10) {
                    break;
                }
                ::Sleep(50);
                shelltest::PumpPending();
            }
            EXPECT_GE(rcBox.right, cx) << "frame width " << cx;
            EXPECT_GE(rcBox.bottom, 700 + cx / 10) << "frame width " << cx;
        }
    }
    // Maximising and then restoring must also leave the tree at 200.
    m_pFrame->ShowWindow(SW_MAXIMIZE);
    shelltest::PumpPending();
    RECT rcTree;
    ::GetWindowRect(m_pFrame->GetTree(), &rcTree);
    EXPECT_EQ(200, rcTree.right - rcTree.left) << "maximised";
    m_pFrame->ShowWindow(SW_RESTORE);
    shelltest::PumpPending();
    ::GetWindowRect(m_pFrame->GetTree(), &rcTree);
    EXPECT_EQ(200, rcTree.right - rcTree.left) << "restored";
}

TEST_P(SkinFrameTest, SearchBarShowsItsPictureControls)
{
    const CFindDialog& bar = m_pFrame->GetFindBar();
    // Each button has 3 pictures; the search button's are 42 by 21.
    ExpectImages(bar.GetRestoreButton().GetImageList(), 3, 25, 24, "restore");
    ExpectImages(bar.GetBackupButton().GetImageList(), 3, 25, 24, "backup");
    ExpectImages(bar.GetSearchButton().GetImageList(), 3, 42, 21, "search");
    EXPECT_EQ(WinKit::BMPBTN_HOVER, bar.GetRestoreButton().GetBitmapButtonExtendedStyle());
    EXPECT_STREQ(Res(44).GetString(), bar.GetRestoreButton().GetToolTipText().GetString());
    EXPECT_STREQ(Res(45).GetString(), bar.GetBackupButton().GetToolTipText().GetString());
    for (int i = 0; i < 3; ++i) EXPECT_NE(nullptr, bar.GetLabel(i).m_hWnd) << i;
    // The labels draw no background: the bar paints under them.
    EXPECT_EQ(0u, static_cast<DWORD>(::GetWindowLongPtrW(bar.m_hWnd, GWL_STYLE)) &
                      static_cast<DWORD>(WS_CLIPCHILDREN));
}

INSTANTIATE_TEST_SUITE_P(Switch, SkinFrameTest, ::testing::Values(FrameCase{0}, FrameCase{1}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             // The two instances are named SystemFrame and Skinned after the
                             // switch value.
                             return info.param.bNcSkin != 0 ? "Skinned" : "SystemFrame";
                         });

}  // namespace
