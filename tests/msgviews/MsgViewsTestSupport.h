// Equipment of the message-view window tests: the staged program folder, the stand-in picture
// control registered in the prefix with its counts, a UI seam that records, a parent window, and
// a message pump that waits for conditions.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"
#include "WinKit/WindowImpl.h"

namespace msgtest {

// The staged program folder (ends with a backslash) and its English resource folder.
CStringW StageFolder();
CStringW EnglishResourceFolder();

// Registers the stand-in control (once per process); false when it cannot be loaded.
bool RegisterPictureControl();
struct PictureCounts {
    LONG live = 0;
    LONG loads = 0;
    LONG starts = 0;
    LONG stops = 0;
};
PictureCounts GetPictureCounts();

// Sets or clears (null) an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const wchar_t* pszName, const wchar_t* pszValue);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::wstring m_name;
    std::wstring m_old;
    bool m_bHadOld = false;
};

bool PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs);
void PumpPending();

// A seam that records message boxes, save dialogs, shell calls and popup menus.
class RecordingSeam final : public WinKit::IUiSeam {
public:
    struct MenuItem {
        UINT id;
        bool enabled;
    };
    int ShowMessageBox(HWND, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) override;
    BOOL ShowOpenFileDialog(OPENFILENAMEW*) override { return FALSE; }
    BOOL ShowSaveFileDialog(OPENFILENAMEW* pOfn) override;
    HINSTANCE RunShellExecute(HWND, LPCWSTR, LPCWSTR pszFile, LPCWSTR, LPCWSTR, INT) override;
    BOOL PlayMessageBeep(UINT) override { return TRUE; }
    int ShowPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, HWND hWndOwner) override;

    std::vector<std::wstring> boxes;
    std::vector<UINT> boxTypes;
    int boxAnswer = IDOK;
    std::vector<std::wstring> shellFiles;
    std::wstring savePath;  // answered to a save dialog; empty: cancelled
    std::wstring saveDefExt;
    std::wstring saveFilter;
    std::wstring saveInitial;
    int saveDialogs = 0;
    std::vector<MenuItem> lastMenu;
    int menus = 0;
    UINT menuCommand = 0;  // posted to the owner when not 0
};

// A plain top-level window for views to live in.
class TestFrame : public WinKit::CWindowImpl<TestFrame> {
public:
    DECLARE_WND_CLASS_EX(L"msgtest_Frame", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)
    BEGIN_MSG_MAP(TestFrame)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
    HWND CreateFrame(int cx, int cy);
};

// Writes bytes to a file; false on failure.
bool WriteBytes(const CStringW& strPath, const std::string& bytes);
// A fresh folder under the temporary folder (ends with a backslash), removed by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const CStringW& Path() const { return m_path; }

private:
    CStringW m_path;
};

}  // namespace msgtest
