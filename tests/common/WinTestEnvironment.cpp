/*
 * Implements the shared window-test equipment: a message pump that leaves WM_QUIT queued, paths
 * into the staged folder, a gtest global environment that starts COM, the common controls and rich
 * edit and installs a staged resource library as WinKit's resource instance, a scope that swaps
 * that instance for another language's, and pixel capture. CaptureWindowPixels and SaveWindowShot
 * both go through CopyPixels, which blits into a top-down 32-bit DIB and masks off the top byte,
 * so two captures compare on colour only. ResourceLanguageScope saves the current instance when
 * made and puts it back when destroyed, so nested scopes restore correctly only when they end in
 * reverse order.
 */
#include "WinTestEnvironment.h"

#include <commctrl.h>
#include <objbase.h>

#include "WinKit/Module.h"

namespace sktest {

void PumpPending()
{
    MSG msg;
    // Peeking without removing first lets WM_QUIT be seen and left in the queue for an outer loop;
    // only then is the message taken off with PM_REMOVE.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT)
            return;
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            return;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs)
{
    // The deadline is in 64-bit ticks, so it does not wrap; for example now=1000 with the default
    // 20000 ms gives tEnd=21000. pred is tested after each pump, so a predicate that already holds
    // returns true even with a zero timeout.
    const ULONGLONG tEnd = ::GetTickCount64() + dwTimeoutMs;
    for (;;) {
        PumpPending();
        if (pred())
            return true;
        // Between rounds the thread waits at most 20 ms or until input arrives, so the deadline is
        // overshot by roughly one wait plus one pump.
        if (::GetTickCount64() >= tEnd)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

const wchar_t* const kStageLanguages[3] = {L"zh-CN", L"en-US", L"zh-TW"};

CStringW StageFolder()
{
    // The macro's text is normalised: forward slashes become backslashes and one trailing
    // backslash is ensured, so "C:/b/stage" becomes "C:\b\stage\".
    CStringW s(SK_SCROLLKEEP_STAGE_DIR);
    s.Replace(L'/', L'\\');
    if (s.IsEmpty() || s[s.GetLength() - 1] != L'\\')
        s += L'\\';
    return s;
}

CStringW StageResourceLibrary(const wchar_t* pszLanguage)
{
    // For example "en-US" gives <stage>\lang\en-US\ScrollkeepRes.dll.
    return StageFolder() + L"lang\\" + pszLanguage + L"\\ScrollkeepRes.dll";
}

namespace {

class WindowTestEnvironment : public ::testing::Environment {
public:
    explicit WindowTestEnvironment(const wchar_t* pszLanguage) : m_strLanguage(pszLanguage) {}

    void SetUp() override
    {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_COOL_CLASSES |
                                                     ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&icc);
        // Kept loaded for the whole run, as the viewer keeps it.
        ::LoadLibraryW(L"riched20.dll");
        // When the load fails, ASSERT_NE ends SetUp before the resource instance is set, and gtest
        // reports the failure.
        m_hRes = ::LoadLibraryW(StageResourceLibrary(m_strLanguage));
        ASSERT_NE(nullptr, m_hRes) << "staged resource library missing";
        WinKit::SetResourceInstance(m_hRes);
    }
    void TearDown() override
    {
        // The instance is reset before the library is freed, so WinKit is never left holding a
        // handle into an unloaded module.
        WinKit::SetResourceInstance(nullptr);
        if (m_hRes != nullptr)
            ::FreeLibrary(m_hRes);
        ::CoUninitialize();
    }

private:
    CStringW m_strLanguage;
    HMODULE m_hRes = nullptr;
};

}  // namespace

bool RegisterComServer(HMODULE hModule)
{
    if (hModule == nullptr) {
        return false;
    }
    using RegisterFn = HRESULT(STDAPICALLTYPE*)();
    // The cast through void* turns the FARPROC into the typed pointer; DllRegisterServer takes no
    // arguments and returns an HRESULT.
    auto pfn = reinterpret_cast<RegisterFn>(
        reinterpret_cast<void*>(::GetProcAddress(hModule, "DllRegisterServer")));
    return pfn != nullptr && SUCCEEDED(pfn());
}

::testing::Environment* AddWindowTestEnvironment(const wchar_t* pszLanguage)
{
    // gtest owns the environment from here and runs its SetUp before the first test and its
    // TearDown after the last.
    return ::testing::AddGlobalTestEnvironment(new WindowTestEnvironment(pszLanguage));
}

ResourceLanguageScope::ResourceLanguageScope(const wchar_t* pszLanguage)
    : m_hSaved(WinKit::GetResourceInstance())
{
    m_hRes = ::LoadLibraryW(StageResourceLibrary(pszLanguage));
    // When the load fails the current instance stays in place, IsLoaded reports false and the
    // destructor does nothing.
    if (m_hRes != nullptr)
        WinKit::SetResourceInstance(m_hRes);
}

ResourceLanguageScope::~ResourceLanguageScope()
{
    if (m_hRes == nullptr)
        return;
    WinKit::SetResourceInstance(m_hSaved);
    ::FreeLibrary(m_hRes);
}

size_t WindowPixels::CountDifferences(const WindowPixels& o) const
{
    // A size mismatch counts every pixel of the larger capture: 10x10 against 10x12 gives 120.
    if (cx != o.cx || cy != o.cy || bits.size() != o.bits.size())
        return bits.size() > o.bits.size() ? bits.size() : o.bits.size();
    size_t n = 0;
    for (size_t i = 0; i < bits.size(); ++i) n += bits[i] != o.bits[i] ? 1 : 0;
    return n;
}

HBITMAP CreateTopDownDib(HDC hDC, int cx, int cy, void** ppBits)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = cx;
    // A negative height makes the rows top down, so bits[y * cx + x] is pixel (x, y).
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return ::CreateDIBSection(hDC, &bi, DIB_RGB_COLORS, ppBits, nullptr, 0);
}

namespace {

// Copies a rectangle of a device context into a top-down 32-bit DIB.
WindowPixels CopyPixels(HDC hSource, int x, int y, int cx, int cy)
{
    WindowPixels pixels;
    if (cx <= 0 || cy <= 0)
        return pixels;
    void* pBits = nullptr;
    HBITMAP hBmp = CreateTopDownDib(hSource, cx, cy, &pBits);
    if (hBmp == nullptr)
        return pixels;
    // The blit goes into a memory DC holding the DIB; GdiFlush makes the batched drawing reach the
    // bits before they are read.
    HDC hMem = ::CreateCompatibleDC(hSource);
    HGDIOBJ hOld = ::SelectObject(hMem, hBmp);
    ::BitBlt(hMem, 0, 0, cx, cy, hSource, x, y, SRCCOPY);
    ::GdiFlush();
    pixels.cx = cx;
    pixels.cy = cy;
    const DWORD* p = static_cast<const DWORD*>(pBits);
    pixels.bits.assign(p, p + static_cast<size_t>(cx) * static_cast<size_t>(cy));
    // The top byte of a 32-bit BI_RGB pixel is unused and may hold anything, so it is cleared and
    // equality compares only RGB.
    for (DWORD& d : pixels.bits) d &= 0x00FFFFFF;
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
    ::DeleteObject(hBmp);
    return pixels;
}

}  // namespace

WindowPixels CaptureWindowPixels(HWND hWnd)
{
    RECT rc;
    if (!::GetWindowRect(hWnd, &rc))
        return WindowPixels();
    HDC hDC = ::GetWindowDC(hWnd);
    // The window DC's origin is the window's top-left corner, frame included, so copying from 0,0
    // covers the whole window rectangle.
    WindowPixels pixels = CopyPixels(hDC, 0, 0, rc.right - rc.left, rc.bottom - rc.top);
    ::ReleaseDC(hWnd, hDC);
    return pixels;
}

bool SaveWindowShot(HWND hWnd, const CStringW& strPath)
{
    RECT rc;
    if (!::GetWindowRect(hWnd, &rc))
        return false;
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (cx <= 0 || cy <= 0)
        return false;
    // Copying from the screen at the window's position means anything covering the window on
    // screen also appears in the shot.
    HDC hScreen = ::GetDC(nullptr);
    const WindowPixels pixels = CopyPixels(hScreen, rc.left, rc.top, cx, cy);
    ::ReleaseDC(nullptr, hScreen);
    if (pixels.bits.empty())
        return false;
    // 24-bit rows, bottom up, each padded to four bytes.
    const DWORD dwStride = ((static_cast<DWORD>(cx) * 3 + 3) & ~3u);
    // Each row is padded to four bytes: cx=5 gives 15 bytes, rounded up to a stride of 16.
    std::vector<BYTE> image(static_cast<size_t>(dwStride) * static_cast<size_t>(cy), 0);
    for (int y = 0; y < cy; ++y) {
        // Capture row y goes to file row cy-1-y because a positive biHeight makes the file bottom
        // up.
        BYTE* pRow = &image[static_cast<size_t>(cy - 1 - y) * dwStride];
        for (int x = 0; x < cx; ++x) {
            const DWORD d = pixels.bits[static_cast<size_t>(y) * static_cast<size_t>(cx) +
                                        static_cast<size_t>(x)];
            // 0x00RRGGBB is written as the byte order blue, green, red.
            pRow[x * 3 + 0] = static_cast<BYTE>(d & 0xFF);
            pRow[x * 3 + 1] = static_cast<BYTE>((d >> 8) & 0xFF);
            pRow[x * 3 + 2] = static_cast<BYTE>((d >> 16) & 0xFF);
        }
    }
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(bih);
    bih.biWidth = cx;
    bih.biHeight = cy;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    BITMAPFILEHEADER bf = {};
    bf.bfType = 0x4D42;
    // The pixel data follows the two headers directly, since a 24-bit bitmap has no colour table.
    bf.bfOffBits = sizeof(bf) + sizeof(bih);
    bf.bfSize = bf.bfOffBits + static_cast<DWORD>(image.size());
    HANDLE h = ::CreateFileW(strPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD dw = 0;
    // The && chain stops at the first failed write, and the file is then left partly written.
    const bool bOk = ::WriteFile(h, &bf, sizeof(bf), &dw, nullptr) &&
                     ::WriteFile(h, &bih, sizeof(bih), &dw, nullptr) &&
                     ::WriteFile(h, image.data(), static_cast<DWORD>(image.size()), &dw, nullptr);
    ::CloseHandle(h);
    return bOk;
}

CStringW ShotPath(const wchar_t* pszName)
{
    // The name is joined to the current directory, so where the shot lands depends on the folder
    // the test was started from.
    wchar_t sz[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, sz);
    return CStringW(sz) + L"\\" + pszName;
}

}  // namespace sktest
