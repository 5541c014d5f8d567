/*
 * Sends message boxes, file dialogs, shell execution, beeps and popup menus through a replaceable
 * IUiSeam. UiSeam() returns the installed seam, or a built-in object that calls the Win32
 * functions directly when none is installed. SetUiSeam swaps the seam in one atomic step and
 * returns the previous one, reporting the built-in object rather than null. Passing null restores
 * the direct calls.
 */
#include "WinKit/UiSeam.h"

#include <shellapi.h>

#include <atomic>

namespace WinKit {

namespace {

class CPlatformSeam final : public IUiSeam {
public:
    int ShowMessageBox(HWND hWndOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) override
    {
        const int nAnswer = ::MessageBoxW(hWndOwner, pszText, pszCaption, uType);
        // A box that the quit message ended was not answered: whatever it asked is cancelled.
        MSG msg;
        // PM_NOREMOVE leaves WM_QUIT in the queue, so the caller's message loop still sees it and
        // ends.
        if (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
            return IDCANCEL;
        return nAnswer;
    }
    BOOL ShowOpenFileDialog(OPENFILENAMEW* pOfn) override { return ::GetOpenFileNameW(pOfn); }
    BOOL ShowSaveFileDialog(OPENFILENAMEW* pOfn) override { return ::GetSaveFileNameW(pOfn); }
    HINSTANCE RunShellExecute(HWND hWnd, LPCWSTR pszOperation, LPCWSTR pszFile,
                              LPCWSTR pszParameters, LPCWSTR pszDirectory, INT nShowCmd) override
    {
        return ::ShellExecuteW(hWnd, pszOperation, pszFile, pszParameters, pszDirectory, nShowCmd);
    }
    BOOL PlayMessageBeep(UINT uType) override { return ::MessageBeep(uType); }
};

CPlatformSeam g_platformSeam;
// Null means that no override is installed; the pointer is atomic so any thread may read or swap
// it.
std::atomic<IUiSeam*> g_pSeam{nullptr};

}  // namespace

// CPlatformSeam does not override this, so every seam without its own version calls TrackPopupMenu
// directly.
int IUiSeam::ShowPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, HWND hWndOwner)
{
    return static_cast<int>(::TrackPopupMenu(hMenu, uFlags, x, y, 0, hWndOwner, nullptr));
}

IUiSeam& UiSeam()
{
    IUiSeam* p = g_pSeam.load();
    return p != nullptr ? *p : g_platformSeam;
}

IUiSeam* SetUiSeam(IUiSeam* pSeam)
{
    IUiSeam* pOld = g_pSeam.exchange(pSeam);
    return pOld != nullptr ? pOld : &g_platformSeam;
}

}  // namespace WinKit
