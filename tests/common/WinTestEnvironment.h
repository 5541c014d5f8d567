// Equipment every window test program shares: the message pump, the staged program folder and
// its resource libraries, the one global environment of a window test program (COM, the common
// controls, the rich edit library, a staged resource library as the resource instance), a window's
// pixels for comparing two paintings, and screenshots for looking at.
//
// Library sk_wintest; a window test program registers the environment once, at namespace scope:
//   const auto* const g_pEnvironment = sktest::AddWindowTestEnvironment(L"en-US");
// UI thread of the test program only.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "WinKit/Strings.h"

namespace sktest {

// Dispatches what is queued now; WM_QUIT is left in the queue.
void PumpPending();
// Keeps the message queue moving until pred holds or the time is up; true when it holds.
bool PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs = 20000);

// The staged program folder of the build (ends with a backslash).
CStringW StageFolder();
// The staged resource library of a language tag ("zh-CN", "en-US", "zh-TW").
CStringW StageResourceLibrary(const wchar_t* pszLanguage);
// The three languages of the staged folder, in language.ini's order.
extern const wchar_t* const kStageLanguages[3];

// Registers the COM server of a loaded library (its DllRegisterServer), as a set-up registers
// the picture control; false when the library or the entry is missing or the call fails.
bool RegisterComServer(HMODULE hModule);

// Registers the program's environment: COM (apartment), the common controls, RICHED20.DLL, and
// the staged resource library of the language as the resource instance. Call once per program.
::testing::Environment* AddWindowTestEnvironment(const wchar_t* pszLanguage);

// Makes another staged language's resource library the resource instance while it lives; the
// environment's library comes back at its end.
class ResourceLanguageScope {
public:
    explicit ResourceLanguageScope(const wchar_t* pszLanguage);
    ~ResourceLanguageScope();
    ResourceLanguageScope(const ResourceLanguageScope&) = delete;
    ResourceLanguageScope& operator=(const ResourceLanguageScope&) = delete;
    bool IsLoaded() const { return m_hRes != nullptr; }

private:
    HMODULE m_hRes = nullptr;
    HINSTANCE m_hSaved = nullptr;
};

// The window's pixels as they are on the screen (rows top down, 0x00RRGGBB); empty when the
// window has no size.
struct WindowPixels {
    int cx = 0;
    int cy = 0;
    std::vector<DWORD> bits;
    bool operator==(const WindowPixels& o) const
    {
        return cx == o.cx && cy == o.cy && bits == o.bits;
    }
    // The number of pixels that differ (all of them when the sizes differ).
    size_t CountDifferences(const WindowPixels& o) const;
};
WindowPixels CaptureWindowPixels(HWND hWnd);

// A 32-bit DIB section of cx x cy pixels, rows top down; *ppBits receives its pixels.
HBITMAP CreateTopDownDib(HDC hDC, int cx, int cy, void** ppBits);

// Saves the window as it is on the screen into a 24-bit BMP file (for looking at, not for
// asserting).
bool SaveWindowShot(HWND hWnd, const CStringW& strPath);
// A file of that name in the current folder (the test's build folder), for screenshots.
CStringW ShotPath(const wchar_t* pszName);

}  // namespace sktest
