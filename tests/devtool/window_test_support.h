// Equipment of the settings tool's window tests: the stand-in library's table and log, a seam
// that records boxes, pumping, and reading controls.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"

namespace devtool_wtest {

// Keeps the message queue moving until pred holds or the time is up; true when it holds.
bool PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs);

// The log's lines, without line ends; empty when there is none.
std::vector<std::string> ReadLines(const std::wstring& path);
// The lines that begin with prefix.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);

std::vector<std::wstring> ListBoxItems(HWND hList);
std::wstring ItemText(HWND hDlg, int nID);

// Records every box and answers IDOK.
class RecordingSeam : public WinKit::IUiSeam {
public:
    struct Box {
        HWND hOwner;
        std::wstring text;
        std::wstring caption;
        UINT uType;
    };

    int ShowMessageBox(HWND hWndOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) override;
    BOOL ShowOpenFileDialog(OPENFILENAMEW*) override { return FALSE; }
    BOOL ShowSaveFileDialog(OPENFILENAMEW*) override { return FALSE; }
    HINSTANCE RunShellExecute(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) override
    {
        return nullptr;
    }
    BOOL PlayMessageBeep(UINT) override { return TRUE; }

    std::vector<Box> boxes;
};

}  // namespace devtool_wtest
