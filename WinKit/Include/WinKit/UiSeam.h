// The one seam for calls that block on the user or leave the program: message boxes, the common
// file dialogs, context menus, ShellExecute, and the beep that goes with rejected input.
//
// Contract: product code never calls these functions directly; it calls UiSeam().Xxx. Tests put
// their own implementation in place with CUiSeamOverride (or SetUiSeam) and read what was asked.
// The seam is process-wide and meant to be switched only while no window is busy with it.
// A message box that the quit message ends answers IDCANCEL, whatever its buttons: the program is
// going, and nothing it asked may run.
#pragma once

#include <windows.h>
#include <commdlg.h>

namespace WinKit {

class IUiSeam {
public:
    virtual int ShowMessageBox(HWND hWndOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) = 0;
    virtual BOOL ShowOpenFileDialog(OPENFILENAMEW* pOfn) = 0;
    virtual BOOL ShowSaveFileDialog(OPENFILENAMEW* pOfn) = 0;
    // As ShellExecuteW: a value above 32 means success.
    virtual HINSTANCE RunShellExecute(HWND hWnd, LPCWSTR pszOperation, LPCWSTR pszFile,
                                      LPCWSTR pszParameters, LPCWSTR pszDirectory,
                                      INT nShowCmd) = 0;
    virtual BOOL PlayMessageBeep(UINT uType) = 0;
    // As TrackPopupMenu; with TPM_RETURNCMD the chosen command (0 for none). The platform's
    // unless a seam answers it.
    virtual int ShowPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, HWND hWndOwner);

protected:
    ~IUiSeam() = default;
};

// The seam in force: the platform's own functions unless a test replaced them.
IUiSeam& UiSeam();
// Puts pSeam in force (null: the platform's) and returns the one it replaces.
IUiSeam* SetUiSeam(IUiSeam* pSeam);

// Replaces the seam for the lifetime of the object.
class CUiSeamOverride {
public:
    explicit CUiSeamOverride(IUiSeam* pSeam) : m_pOld(SetUiSeam(pSeam)) {}
    ~CUiSeamOverride() { SetUiSeam(m_pOld); }
    CUiSeamOverride(const CUiSeamOverride&) = delete;
    CUiSeamOverride& operator=(const CUiSeamOverride&) = delete;

private:
    IUiSeam* m_pOld;
};

}  // namespace WinKit
