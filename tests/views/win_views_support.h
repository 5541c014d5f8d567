// Equipment of the views' window tests: the shared window-test environment with the staged en-US
// resource library (WinTestEnvironment.h), a recording main window
// (g_hMainWnd) that keeps what the views send it, a UI seam that records boxes, menus and file
// dialogs and answers them as told, and the data manager opened on a raw SQLite fixture.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScrollkeepData.h"
#include "UserID.h"
#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"
#include "WinKit/WindowImpl.h"
#include "WinTestEnvironment.h"
#include "datamanager_test_support.h"

namespace viewtest {

using sktest::PumpPending;
using sktest::PumpUntil;
CStringW Res(UINT nID);

// One message the main window received, with copies of what its pointers pointed at.
struct Received {
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
    CUserID id;  // for 4025 code 2, 5055 type 1, 5040, 5043: the ID pointed at
    int nValue;  // for 5055 type 3: the day pointed at
};

class CRecordingMainWnd : public WinKit::CWindowImpl<CRecordingMainWnd> {
public:
    DECLARE_WND_CLASS_EX(L"sk_views_test_main", 0, COLOR_WINDOW)

    std::vector<Received> m_received;
    // Answer of 4026 (search request); the request's fields are kept.
    std::function<LRESULT(WPARAM)> m_onSearchRequest;
    int m_nRequestCategory = -1;
    CScrollkeepData::CSearchItem m_requestItem;
    CStringW m_strRequestText;

    std::vector<Received> Of(UINT uMsg) const;

    BOOL ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD) override;
};

// Records boxes, menus, save dialogs and beeps.
class CViewSeam : public WinKit::IUiSeam {
public:
    struct Box {
        HWND hOwner;
        CStringW strText;
        UINT uType;
    };
    int ShowMessageBox(HWND hWndOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) override;
    BOOL ShowOpenFileDialog(OPENFILENAMEW*) override { return FALSE; }
    BOOL ShowSaveFileDialog(OPENFILENAMEW* pOfn) override;
    HINSTANCE RunShellExecute(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) override
    {
        return nullptr;
    }
    BOOL PlayMessageBeep(UINT) override
    {
        ++m_nBeeps;
        return TRUE;
    }
    int ShowPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, HWND hWndOwner) override;

    std::vector<Box> m_boxes;
    int m_nBoxAnswer = IDOK;
    int m_nBeeps = 0;
    // Save dialogs: the proposed names; the answer path (empty: cancel).
    std::vector<CStringW> m_proposed;
    CStringW m_strSavePath;
    DWORD m_dwLastOfnSize = 0;
    // Menus: the commands of each popup shown (grayed ones marked negative); the command chosen.
    std::vector<std::vector<int>> m_menus;
    int m_nMenuAnswer = 0;
};

// A program folder with the owner's history written by raw SQLite; the data manager opened on
// it as the login opens it; a recording main window as g_hMainWnd; the seam in force.
class ViewsTest : public skdm_test::DataManagerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the standard history (see datamanager_test_support.h) and opens it.
    void OpenStandard();

    std::unique_ptr<CScrollkeepData> m_pData;
    CRecordingMainWnd m_main;
    CViewSeam m_seam;
    std::unique_ptr<WinKit::CUiSeamOverride> m_pSeamScope;
    CStringW m_strTemp;  // a folder for exported files, ends with a backslash
};

}  // namespace viewtest
