/*
 * Wraps the common open and save dialogs. The constructor fills an OPENFILENAMEW with the object's
 * own file-name buffers and a normalised filter, and DoModal shows it through UiSeam. HookProc
 * links the dialog window to the object through a window property on WM_INITDIALOG. It then
 * forwards the explorer-style CDN_* notifications to overridable hooks, which by default do
 * nothing and accept the chosen file.
 */
#include "WinKit/FileDialog.h"

#include "WinKit/Module.h"
#include "WinKit/UiSeam.h"

namespace WinKit {

namespace {

const wchar_t kPropFileDialog[] = L"WinKit.FileDialog";

}  // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR pszDefExt, LPCWSTR pszFileName,
                         DWORD dwFlags, LPCWSTR pszFilter, HWND hWndParent)
    : m_ofn(), m_bOpenFileDialog(bOpenFileDialog), m_szFileName(), m_szFileTitle()
{
    if (pszFileName != nullptr)
        ::lstrcpynW(m_szFileName, pszFileName, MAX_PATH);
    if (pszFilter != nullptr) {
        // Either already NUL-separated (ends at the double NUL) or written with '|'.
        const wchar_t* p = pszFilter;
        bool bPipes = false;
        for (const wchar_t* q = p; *q != 0; ++q) {
            if (*q == L'|')
                bPipes = true;
        }
        if (bPipes) {
            m_strFilter = pszFilter;
            // For example, "Text|*.txt|" becomes "Text\0*.txt\0", and the two NULs appended below
            // end the list.
            m_strFilter.Replace(L'|', L'\0');
        } else {
            while (*p != 0) p += ::lstrlenW(p) + 1;
            m_strFilter = CStringW(pszFilter, static_cast<int>(p - pszFilter));
        }
        // Two NULs at the end, whatever the form.
        m_strFilter.AppendChar(L'\0');
        m_strFilter.AppendChar(L'\0');
    }
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.hwndOwner = hWndParent;
    m_ofn.hInstance = AppModule().GetResourceInstance();
    m_ofn.lpstrFilter = m_strFilter.IsEmpty() ? nullptr : m_strFilter.GetString();
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    m_ofn.lpstrDefExt = pszDefExt;
    // The hook and explorer style are always added, since HookProc is what drives the On*
    // notifications.
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLEHOOK;
    m_ofn.lpfnHook = HookProc;
    m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
}

INT_PTR CFileDialog::DoModal(HWND hWndParent)
{
    if (m_ofn.hwndOwner == nullptr)
        m_ofn.hwndOwner = hWndParent;
    // HookProc reads the object from lCustData on WM_INITDIALOG, so lCustData must point at this
    // object when the dialog opens.
    m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
    BOOL bOk = m_bOpenFileDialog ? UiSeam().ShowOpenFileDialog(&m_ofn)
                                 : UiSeam().ShowSaveFileDialog(&m_ofn);
    m_hWndHook = nullptr;
    return bOk ? IDOK : IDCANCEL;
}

LPCWSTR CFileDialog::GetFileName() const noexcept
{
    const wchar_t* pName = m_szFileName;
    // Returns the text after the last backslash or slash, so C:\a\b.txt gives b.txt. With no
    // separator it returns the whole buffer.
    for (const wchar_t* p = m_szFileName; *p != 0; ++p) {
        if (*p == L'\\' || *p == L'/')
            pName = p + 1;
    }
    return pName;
}

void CFileDialog::OnInitDone(LPOFNOTIFYW) {}
BOOL CFileDialog::OnFileOK(LPOFNOTIFYW)
{
    return FALSE;
}
void CFileDialog::OnFolderChange(LPOFNOTIFYW) {}
void CFileDialog::OnSelChange(LPOFNOTIFYW) {}
void CFileDialog::OnTypeChange(LPOFNOTIFYW) {}

UINT_PTR CALLBACK CFileDialog::HookProc(HWND hWnd, UINT uMsg, WPARAM, LPARAM lParam) noexcept
{
    try {
        if (uMsg == WM_INITDIALOG) {
            auto* pOfn = reinterpret_cast<OPENFILENAMEW*>(lParam);
            auto* pThis =
                pOfn != nullptr ? reinterpret_cast<CFileDialog*>(pOfn->lCustData) : nullptr;
            if (pThis != nullptr) {
                pThis->m_hWndHook = hWnd;
                ::SetPropW(hWnd, kPropFileDialog, pThis);
            }
            return TRUE;
        }
        auto* pThis = static_cast<CFileDialog*>(::GetPropW(hWnd, kPropFileDialog));
        if (uMsg == WM_NCDESTROY) {
            ::RemovePropW(hWnd, kPropFileDialog);
            return 0;
        }
        if (pThis == nullptr || uMsg != WM_NOTIFY)
            return 0;
        auto* pnofn = reinterpret_cast<LPOFNOTIFYW>(lParam);
        switch (pnofn->hdr.code) {
            case CDN_INITDONE:
                pThis->OnInitDone(pnofn);
                return 0;
            case CDN_FILEOK:
                // A nonzero DWLP_MSGRESULT on CDN_FILEOK rejects the name and keeps the dialog
                // open.
                if (pThis->OnFileOK(pnofn)) {
                    ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, 1);
                    return 1;
                }
                return 0;
            case CDN_FOLDERCHANGE:
                pThis->OnFolderChange(pnofn);
                return 0;
            case CDN_SELCHANGE:
                pThis->OnSelChange(pnofn);
                return 0;
            case CDN_TYPECHANGE:
                pThis->OnTypeChange(pnofn);
                return 0;
            default:
                return 0;
        }
    } catch (...) {
        ::OutputDebugStringW(L"WinKit: exception stopped in the file dialog hook\n");
        return 0;
    }
}

}  // namespace WinKit
