// The stand-in picture control on its own: a GIF's transparent pixels show what lies below.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include "MsgViewsTestSupport.h"
#include "PictureControlApi.h"

using namespace msgtest;

namespace {

// 2 x 2, palette red and black, index 1 (black) transparent: red at (0,0) and (1,1).
const BYTE kTransparentGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0x80,
                                0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                                0x01, 0x00, 0x00, 0x01, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x02,
                                0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x44, 0x18, 0x14, 0x00, 0x3B};

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

// The four pixels of a 2 x 2 bitmap, row by row.
void ReadPixels(HBITMAP hbm, COLORREF out[4])
{
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hdc, hbm);
    for (int i = 0; i < 4; ++i) out[i] = ::GetPixel(hdc, i % 2, i / 2);
    ::SelectObject(hdc, hOld);
    ::DeleteDC(hdc);
}

class PictureControlTest : public ::testing::Test {
protected:
    // Runs once for the suite. A failed registration is only stored here, and every SetUp asserts
    // on it, because the suite setup cannot fail a test itself.
    static void SetUpTestSuite()
    {
        ::OleInitialize(nullptr);
        s_bRegistered = RegisterPictureControl();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_bRegistered);
        ASSERT_FALSE(m_temp.Path().IsEmpty());
        m_strGif = m_temp.Path() + L"transparent.gif";
        // The GIF is rewritten for each test into that test's temporary folder, and CREATE_ALWAYS
        // replaces any earlier copy.
        HANDLE h = ::CreateFileW(m_strGif, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD cb = 0;
        ::WriteFile(h, kTransparentGif, sizeof(kTransparentGif), &cb, nullptr);
        ::CloseHandle(h);
        ASSERT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_SkPictureControl, nullptr,
                                                 CLSCTX_INPROC_SERVER, IID_ISkPictureControl,
                                                 reinterpret_cast<void**>(&m_pControl))));
        BSTR bstr = ::SysAllocString(m_strGif);
        // The status starts at -1, so a Load that never sets it fails the assertion below.
        LONG lStatus = -1;
        m_pControl->Load(bstr, &lStatus);
        ::SysFreeString(bstr);
        ASSERT_EQ(lStatus, kPictureLoaded);
    }

    void TearDown() override
    {
        // An ASSERT in SetUp can return before the control is created, so the pointer may still be
        // null here.
        if (m_pControl != nullptr)
            m_pControl->Release();
    }

    static bool s_bRegistered;
    TempFolder m_temp;
    CStringW m_strGif;
    ISkPictureControl* m_pControl = nullptr;
};
bool PictureControlTest::s_bRegistered = false;

TEST_F(PictureControlTest, TransparentPixelsKeepTheWhiteBelow)
{
    // Drawn through IViewObject on white.
    IViewObject* pView = nullptr;
    ASSERT_TRUE(
        SUCCEEDED(m_pControl->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&pView))));
    // The 2 x 2 target is compatible with the screen and is filled white first, so any pixel the
    // control leaves untouched reads as white.
    HDC hdcScreen = ::GetDC(nullptr);
    HDC hdc = ::CreateCompatibleDC(hdcScreen);
    HBITMAP hbm = ::CreateCompatibleBitmap(hdcScreen, 2, 2);
    ::ReleaseDC(nullptr, hdcScreen);
    HGDIOBJ hOld = ::SelectObject(hdc, hbm);
    RECT rc = {0, 0, 2, 2};
    ::FillRect(hdc, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const RECTL rcl = {0, 0, 2, 2};
    // The control draws its content (lindex -1) into the 2 x 2 bounds, with no target device and
    // no continuation callback.
    EXPECT_EQ(S_OK, pView->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hdc, &rcl, nullptr,
                                nullptr, 0));
    ::SelectObject(hdc, hOld);
    ::DeleteDC(hdc);
    pView->Release();
    COLORREF drawn[4] = {};
    ReadPixels(hbm, drawn);
    ::DeleteObject(hbm);
    // Red must show at (0,0) and (1,1), which in row order are entries 0 and 3.
    const COLORREF expected[4] = {kRed, kWhite, kWhite, kRed};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], drawn[i]) << "drawn pixel " << i;

    // The bitmap the rich edit draws lies on the view's background, the window colour (white).
    ASSERT_EQ(kWhite, ::GetSysColor(COLOR_WINDOW));
    IDataObject* pData = nullptr;
    ASSERT_TRUE(
        SUCCEEDED(m_pControl->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&pData))));
    // The control is asked for a GDI bitmap, and ReleaseStgMedium frees that bitmap once its
    // pixels are read.
    FORMATETC fmt = {CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_GDI};
    STGMEDIUM med = {};
    ASSERT_EQ(S_OK, pData->GetData(&fmt, &med));
    pData->Release();
    COLORREF copied[4] = {};
    ReadPixels(med.hBitmap, copied);
    ::ReleaseStgMedium(&med);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], copied[i]) << "copied pixel " << i;
}

}  // namespace
