/*
 * Carries a text export from the save dialog to the finished file. ChooseTxtExportPath picks the
 * path, CTxtExportFile::Open creates the file, a writer fills it, and Finish closes it and removes
 * it on any failure. ReportExportResult then tells the user how it ended. ExportTxtFile runs these
 * steps in that order; callers that build their data themselves call the same steps one by one.
 */
#include "TxtFileDialog.h"

#include "ViewerBuiltinTexts.h"
#include "ViewerResources.h"

#include <wchar.h>

#include "WinKit/UiSeam.h"

namespace {

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

}  // namespace

// The open-or-save choice becomes the BOOL the base dialog takes, and OFN_EXPLORER and
// OFN_ENABLESIZING are added to whatever flags the caller passes.
CTxtFileDialog::CTxtFileDialog(bool bOpen, LPCWSTR pszDefExt, LPCWSTR pszFileName, DWORD dwFlags,
                               LPCWSTR pszFilter, HWND hWndOwner)
    : WinKit::CFileDialog(bOpen ? TRUE : FALSE, pszDefExt, pszFileName,
                          dwFlags | OFN_EXPLORER | OFN_ENABLESIZING, pszFilter, hWndOwner)
{
}

// The match is case-sensitive and may lie anywhere in the name. "notes.txt.bak" counts as having
// the extension, but "a.TXT" does not, so WithTxtExtension turns it into "a.TXT.txt".
bool HasTxtExtension(const wchar_t* pszName)
{
    return pszName != nullptr && wcsstr(pszName, L".txt") != nullptr;
}

CStringW WithTxtExtension(const wchar_t* pszName)
{
    // A null name is treated as empty, so it comes back as just ".txt".
    CStringW s = pszName != nullptr ? pszName : L"";
    if (!HasTxtExtension(s))
        s += L".txt";
    return s;
}

CStringW MakeTxtFilter()
{
    CStringW s = ResString(IDS_SK_TEXT_FILTER);
    s += L"(*.txt)|*.txt|";
    return s;
}

bool ChooseTxtExportPath(HWND hWndOwner, const wchar_t* pszProposedName, const wchar_t* pszDefExt,
                         CStringW& strPath)
{
    wchar_t szDir[MAX_PATH] = {};
    // The dialog may move the current directory, so it is saved first. It is restored only when
    // the saved path fit the buffer; GetCurrentDirectoryW answers 0 on failure, or the needed size
    // when the buffer is too small.
    const DWORD nDir = ::GetCurrentDirectoryW(MAX_PATH, szDir);
    const CStringW strFilter = MakeTxtFilter();
    CTxtFileDialog dlg(false, pszDefExt, pszProposedName,
                       OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, strFilter, hWndOwner);
    const INT_PTR nAnswer = dlg.DoModal(hWndOwner);
    if (nDir > 0 && nDir < MAX_PATH)
        ::SetCurrentDirectoryW(szDir);
    if (nAnswer != IDOK)
        return false;
    strPath = WithTxtExtension(dlg.GetPathName());
    return true;
}

CTxtExportFile::~CTxtExportFile()
{
    if (m_pFile != nullptr) {
        fclose(m_pFile);
        // Reached only when Finish never ran, for example after an early return. The unfinished
        // file is closed and removed.
        _wremove(m_strPath);
    }
}

bool CTxtExportFile::Open(const wchar_t* pszPath, HWND hWndReport)
{
    // A second Open on the same object answers false and keeps the first file open.
    if (m_pFile != nullptr || pszPath == nullptr)
        return false;
    m_pFile = _wfopen(pszPath, L"wt");
    if (m_pFile == nullptr) {
        if (hWndReport != nullptr)
            ReportExportResult(hWndReport, false, 0);
        return false;
    }
    m_strPath = pszPath;
    return true;
}

bool CTxtExportFile::Finish(bool bWritersOk)
{
    if (m_pFile == nullptr)
        return false;
    // The stream's error flag must be read before fclose, because the stream cannot be touched
    // after it. The close itself can still fail while flushing buffered text, so both results are
    // kept.
    const bool bWriteError = ferror(m_pFile) != 0;
    const bool bCloseError = fclose(m_pFile) != 0;
    m_pFile = nullptr;
    if (!bWritersOk || bWriteError || bCloseError) {
        _wremove(m_strPath);
        return false;
    }
    return true;
}

bool ExportTxtFile(HWND hWndDialogOwner, HWND hWndReport, const wchar_t* pszProposedName,
                   const wchar_t* pszDefExt, UINT nDoneID, const TxtExportWriter& write)
{
    CStringW strPath;
    if (!ChooseTxtExportPath(hWndDialogOwner, pszProposedName, pszDefExt, strPath))
        return false;
    CTxtExportFile file;
    // Open has already shown the failure to the user. True is answered so that false keeps meaning
    // only a cancelled dialog.
    if (!file.Open(strPath, hWndReport))
        return true;
    // With an empty writer the file is closed as successful, leaving an empty file, and nothing is
    // reported.
    if (!write) {
        file.Finish();
        return true;
    }
    const bool bOk = write(file.Get());
    ReportExportResult(hWndReport, file.Finish(bOk), nDoneID);
    return true;
}

void ReportExportResult(HWND hWndOwner, bool bOk, UINT nDoneID)
{
    const CStringW strCaption = ResString(IDS_SK_BOX_CAPTION);
    if (bOk) {
        WinKit::UiSeam().ShowMessageBox(hWndOwner, ResString(nDoneID), strCaption,
                                        MB_OK | MB_ICONINFORMATION);
    } else {
        WinKit::UiSeam().ShowMessageBox(hWndOwner, ViewerBuiltinText(kTextFileNotWritten),
                                        strCaption, MB_OK | MB_ICONWARNING);
    }
}

void ReportDeleteRefused(HWND hWndOwner)
{
    WinKit::UiSeam().ShowMessageBox(hWndOwner, ViewerBuiltinText(kTextHistoryNotDeleted),
                                    ResString(IDS_SK_BOX_CAPTION), MB_OK | MB_ICONWARNING);
}
