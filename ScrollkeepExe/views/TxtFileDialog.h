// CTxtFileDialog: the file dialog of every export to a text file, the picture save, the backup and
// the restore; and the pieces every text export shares (the ".txt" rule, the filter, the written
// file that is removed again when a write fails), with the warning of a refused delete.
//
// The dialog is the platform's explorer-style open or save dialog (through the UI seam, so tests
// answer it); it uses the resource library as its module and adds OFN_EXPLORER, OFN_ENABLEHOOK
// and OFN_ENABLESIZING to the caller's flags. UI thread only.
#pragma once

#include <windows.h>

#include <cstdio>
#include <functional>

#include "WinKit/FileDialog.h"
#include "WinKit/Strings.h"

class CTxtFileDialog : public WinKit::CFileDialog {
public:
    // pszFileName is copied (at most 259 characters); pszFilter is '|'- or NUL-separated.
    CTxtFileDialog(bool bOpen, LPCWSTR pszDefExt, LPCWSTR pszFileName, DWORD dwFlags,
                   LPCWSTR pszFilter, HWND hWndOwner);
};

// True when the name holds ".txt" anywhere (also before another extension): such a name gets
// nothing appended.
bool HasTxtExtension(const wchar_t* pszName);
// The name with ".txt" appended unless HasTxtExtension.
CStringW WithTxtExtension(const wchar_t* pszName);

// The export filter: resource string 19 followed by "(*.txt)", pattern "*.txt".
CStringW MakeTxtFilter();

// Shows the save dialog of a text export with the proposed name (pszDefExt may be null), keeping
// the current directory as it was. True with the chosen path (".txt" appended by the rule) when
// the user accepted.
bool ChooseTxtExportPath(HWND hWndOwner, const wchar_t* pszProposedName, const wchar_t* pszDefExt,
                         CStringW& strPath);

// A text file being written by an export. Open answers false when the file cannot be created.
// Finish closes it and answers true only when every write and the close succeeded; otherwise the
// half-written file is removed. A file neither finished nor abandoned is closed and removed.
class CTxtExportFile {
public:
    CTxtExportFile() = default;
    ~CTxtExportFile();
    CTxtExportFile(const CTxtExportFile&) = delete;
    CTxtExportFile& operator=(const CTxtExportFile&) = delete;

    // False when the file cannot be made; a window given in hWndReport then tells the user so
    // (a save dialog that ends in silence would look like a finished export).
    bool Open(const wchar_t* pszPath, HWND hWndReport = nullptr);
    FILE* Get() const noexcept { return m_pFile; }
    // bWritersOk: what the writers answered.
    bool Finish(bool bWritersOk = true);

private:
    FILE* m_pFile = nullptr;
    CStringW m_strPath;
};

// What a text export writes into its open file: true when every write succeeded.
using TxtExportWriter = std::function<bool(FILE*)>;

// The whole of one text export: the save dialog with the proposed name (pszDefExt may be null)
// owned by hWndDialogOwner, the file, the writer, and the end reported on hWndReport with the
// resource text nDoneID (or the failure). Without a writer (nothing to write) the file is made
// empty and nothing is reported. False only when the user cancelled the dialog.
bool ExportTxtFile(HWND hWndDialogOwner, HWND hWndReport, const wchar_t* pszProposedName,
                   const wchar_t* pszDefExt, UINT nDoneID, const TxtExportWriter& write);

// Reports the end of an export on the owner: the resource text nDoneID when bOk, else a short
// text saying the file could not be written. Caption resource string 2.
void ReportExportResult(HWND hWndOwner, bool bOk, UINT nDoneID);

// Tells the user that the store refused a delete (its rows stay): a short text, caption resource
// string 2. Every list and tree delete uses it.
void ReportDeleteRefused(HWND hWndOwner);
