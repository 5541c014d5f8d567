// Equipment of the shell's window tests (on the shared window-test environment of
// WinTestEnvironment.h, with the staged zh-CN resource library): program folders copied from the
// staged one, sample histories, the viewer started as a process, windows found by process,
// message-box texts read back, a message-box seam that records, and screenshots for looking at.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"
#include "WinTestEnvironment.h"

namespace shelltest {

using sktest::PumpPending;
using sktest::PumpUntil;
using sktest::SaveWindowShot;
using sktest::StageFolder;
// The resource library of the staged folder's current language (SimplifiedChinese).
CStringW StageResourceLibrary();

// Registers the stand-in picture control in the prefix (once per process); false when the test
// program was built without it or it cannot be loaded.
bool RegisterPictureControl();

bool CopyTree(const CStringW& strFrom, const CStringW& strTo);
void DeleteTree(const CStringW& strPath);

// A fresh copy of the staged program folder under the temporary folder, removed at the end.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    const CStringW& Path() const { return m_strPath; }  // ends with a backslash
    CStringW HistoryFolder() const { return m_strPath + L"vantordesk\\history\\"; }
    CStringW DatabasePath(const wchar_t* pszOwnerText) const
    {
        return HistoryFolder() + pszOwnerText + L".db";
    }
    void WriteFile(const wchar_t* pszName, const std::string& strBytes) const;

private:
    CStringW m_strPath;
};

// Writes the owner's sample history with a password, as the client does. Empty on success, else
// the generator's error.
std::wstring GenerateHistory(const CStringW& strProgramFolder, DWORD dwFirst, DWORD dwSecond,
                             const wchar_t* pszPassword, unsigned nSeed = 1);
// Removes tblPassword from a database file: the form of a file the viewer made itself.
bool DropPasswordTable(const CStringW& strDatabase);

// Loads a resource string of a resource library file.
CStringW LoadLibraryString(const CStringW& strLibrary, UINT nID);

// The exit code of a quit message waiting in the queue (removed), or false.
bool TakeQuitMessage(int& nCode);

// The viewer as a process.
class ViewerProcess {
public:
    ViewerProcess() = default;
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    bool Start(const CStringW& strProgramFolder, const wchar_t* pszArguments);
    // The exit code, or STILL_ACTIVE when it has not ended within the time.
    DWORD WaitForExit(DWORD dwTimeoutMs);
    DWORD GetProcessId() const { return m_pi.dwProcessId; }
    bool IsRunning() const;
    void Kill();

private:
    PROCESS_INFORMATION m_pi = {};
};

// Visible or hidden top-level windows of a process (0: any process) of a class (null: any) and
// title (null: any).
std::vector<HWND> FindTopWindows(DWORD dwProcessId, const wchar_t* pszClass,
                                 const wchar_t* pszTitle, bool bVisibleOnly);
// Waits for the first such visible window.
HWND WaitForTopWindow(DWORD dwProcessId, const wchar_t* pszClass, const wchar_t* pszTitle,
                      DWORD dwTimeoutMs);
// Texts of a window's static children (what a message box says).
std::vector<CStringW> StaticTexts(HWND hWnd);
bool HasStaticText(HWND hWnd, const CStringW& strText);
// A dialog-class window of the process other than hExcept that shows the text.
HWND WaitForMessageBox(DWORD dwProcessId, const CStringW& strText, HWND hExcept, DWORD dwTimeoutMs);

// A message-box seam that records every box and answers IDOK (or what the handler returns).
class RecordingSeam : public WinKit::IUiSeam {
public:
    struct Box {
        HWND hOwner;
        CStringW strText;
        CStringW strCaption;
        UINT uType;
    };

    int ShowMessageBox(HWND hWndOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) override;
    BOOL ShowOpenFileDialog(OPENFILENAMEW*) override { return FALSE; }
    BOOL ShowSaveFileDialog(OPENFILENAMEW*) override { return FALSE; }
    HINSTANCE RunShellExecute(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) override
    {
        return nullptr;
    }
    BOOL PlayMessageBeep(UINT) override
    {
        ++m_nBeeps;
        return TRUE;
    }

    std::vector<Box> m_boxes;
    int m_nBeeps = 0;
    std::function<int(const Box&)> m_onBox;
};

}  // namespace shelltest

namespace shelltest {

// The texts of every item of a tree view of another process, depth first (read through a buffer
// in that process).
std::vector<CStringW> RemoteTreeTexts(HWND hTree);
// The first descendant window of a class.
HWND FindDescendant(HWND hParent, const wchar_t* pszClass);

// The client simulator program: exit code and what it wrote on standard output (UTF-8).
struct ClientSimRun {
    DWORD dwExit = STILL_ACTIVE;
    std::string strOutput;
};
// Runs clientsim.exe with the arguments; dwExit stays STILL_ACTIVE when it did not end in time
// (it is then ended).
ClientSimRun RunClientSim(const CStringW& strArguments, DWORD dwTimeoutMs);
// Writes a UTF-8 script of requests (one a line) into a file of the folder; its full path.
CStringW WriteScript(const CStringW& strFolder, const wchar_t* pszName, const std::string& strUtf8);

}  // namespace shelltest
