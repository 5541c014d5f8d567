// Small helpers of the WinKit window tests.
#pragma once

#include <windows.h>

namespace WinKitTest {

// Dispatches whatever is waiting in this thread's queue.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// A plain hidden top-level window to be the parent of the windows under test.
class CHostWindow {
public:
    CHostWindow(int cx = 640, int cy = 480)
    {
        m_hWnd =
            ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                              cx, cy, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    ~CHostWindow()
    {
        if (::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
    }
    CHostWindow(const CHostWindow&) = delete;
    CHostWindow& operator=(const CHostWindow&) = delete;
    operator HWND() const { return m_hWnd; }

    HWND m_hWnd;
};

}  // namespace WinKitTest
