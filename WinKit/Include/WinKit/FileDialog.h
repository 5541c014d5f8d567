// CFileDialog: the explorer-style common open or save dialog with a hook procedure whose
// notifications become virtual calls.
//
// The dialog is shown through the UI seam (WinKit/UiSeam.h), so tests answer it without a window.
// The filter may be given with '|' between its parts ("Text (*.txt)|*.txt|"); the dialog turns
// them into the platform's NUL-separated list. The chosen path is read from m_szFileName (260
// characters). Templates and resources of the dialog come from the resource module.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "WinKit/Strings.h"

namespace WinKit {

class CFileDialog {
public:
    // pszFileName is copied (at most 259 characters). OFN_EXPLORER and OFN_ENABLEHOOK are
    // always added to dwFlags.
    CFileDialog(BOOL bOpenFileDialog, LPCWSTR pszDefExt = nullptr, LPCWSTR pszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR pszFilter = nullptr,
                HWND hWndParent = nullptr);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK when the user chose a file, IDCANCEL otherwise.
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow());

    LPCWSTR GetPathName() const noexcept { return m_szFileName; }
    // The part after the last backslash.
    LPCWSTR GetFileName() const noexcept;

    // Hook notifications (the dialog's CDN_ codes). OnFileOK answers TRUE to keep the dialog
    // open (the name is refused).
    virtual void OnInitDone(LPOFNOTIFYW pnofn);
    virtual BOOL OnFileOK(LPOFNOTIFYW pnofn);
    virtual void OnFolderChange(LPOFNOTIFYW pnofn);
    virtual void OnSelChange(LPOFNOTIFYW pnofn);
    virtual void OnTypeChange(LPOFNOTIFYW pnofn);

    // The hook procedure of every dialog of this class.
    static UINT_PTR CALLBACK HookProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;

    OPENFILENAMEW m_ofn;
    BOOL m_bOpenFileDialog;
    wchar_t m_szFileName[MAX_PATH];
    wchar_t m_szFileTitle[MAX_PATH];
    HWND m_hWndHook = nullptr;  // the hook's child dialog while the dialog is open

private:
    CStringW m_strFilter;  // NUL-separated, ending in two NULs
};

}  // namespace WinKit
