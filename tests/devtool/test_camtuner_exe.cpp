// Camtuner.exe itself, started from a copy of the stage folder with another working folder: the
// real boxes, the file beside the program, the library's log, and Escape ending the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CamtunerResources.h"
#include "devtool_test_support.h"
#include "window_test_support.h"

namespace {

using devtool_test::ReadBytes;
using devtool_test::WriteBytes;
using devtool_wtest::PumpUntil;

// Turns the stage folder setting into backslash form, so "C:/out/stage" becomes "C:\out\stage"
// before CopyFolderFiles joins it with "\*" and "\name".
std::wstring StageFolder()
{
    std::wstring s = SK_CAMTUNER_STAGE_DIR;
    for (wchar_t& ch : s) {
        if (ch == L'/') {
            ch = L'\\';
        }
    }
    return s;
}

// Copies only the files directly inside from, overwriting any file of the same name in to.
// Folders, "." and ".." among them, are skipped. A failed copy does not stop the walk, but the
// result is false if any copy failed or the folder could not be listed.
bool CopyFolderFiles(const std::wstring& from, const std::wstring& to)
{
    WIN32_FIND_DATAW fd;
    HANDLE hFind = ::FindFirstFileW((from + L"\\*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool bOk = true;
    do {
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            // The copy comes before "&& bOk" so that it still runs after an earlier failure has
            // made bOk false.
            bOk = ::CopyFileW((from + L"\\" + fd.cFileName).c_str(),
                              (to + L"\\" + fd.cFileName).c_str(), FALSE) &&
                  bOk;
        }
    } while (::FindNextFileW(hFind, &fd));
    ::FindClose(hFind);
    return bOk;
}

// Carries the filter and the results through EnumWindows' LPARAM; a null pszClass lets any class
// through.
struct FindState {
    DWORD dwProcessId;
    const wchar_t* pszClass;
    std::vector<HWND> found;
};

// Keeps each visible top-level window of the process whose class matches, ignoring case. Returning
// TRUE every time lets the enumeration reach all windows.
BOOL CALLBACK CollectTop(HWND hWnd, LPARAM lParam)
{
    FindState* p = reinterpret_cast<FindState*>(lParam);
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(hWnd, &dwPid);
    wchar_t szClass[64] = {};
    ::GetClassNameW(hWnd, szClass, 64);
    if (dwPid == p->dwProcessId && ::IsWindowVisible(hWnd) &&
        (p->pszClass == nullptr || lstrcmpiW(szClass, p->pszClass) == 0)) {
        p->found.push_back(hWnd);
    }
    return TRUE;
}

// A snapshot taken at the moment of the call, empty when nothing matches. "#32770" is the system
// dialog class, so it finds both the main dialog and the message boxes.
std::vector<HWND> TopWindows(DWORD dwProcessId, const wchar_t* pszClass)
{
    FindState state{dwProcessId, pszClass, {}};
    ::EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

// Window text up to 255 characters; the zeroed buffer makes the result empty when the window has
// no text.
std::wstring Title(HWND hWnd)
{
    wchar_t sz[256] = {};
    ::GetWindowTextW(hWnd, sz, 256);
    return sz;
}

// Gathers the text of every Static control among hWnd's children, in the order EnumChildWindows
// visits them.
BOOL CALLBACK CollectStatic(HWND hWnd, LPARAM lParam)
{
    wchar_t szClass[64] = {};
    ::GetClassNameW(hWnd, szClass, 64);
    if (lstrcmpiW(szClass, L"Static") == 0) {
        reinterpret_cast<std::vector<std::wstring>*>(lParam)->push_back(Title(hWnd));
    }
    return TRUE;
}

// The text of a box of the process other than hDlg (its first non-empty static), and the box.
HWND WaitForBox(DWORD dwProcessId, HWND hDlg, std::wstring& text)
{
    // Stays null, and text keeps its old value, when no such box appears within the 60 seconds
    // given to PumpUntil.
    HWND hBox = nullptr;
    PumpUntil(
        [&]() {
            // hDlg is skipped, and a box is taken only when one of its statics has text, so a
            // static without text cannot end the wait with an empty string.
            for (HWND h : TopWindows(dwProcessId, L"#32770")) {
                if (h == hDlg) {
                    continue;
                }
                std::vector<std::wstring> statics;
                ::EnumChildWindows(h, CollectStatic, reinterpret_cast<LPARAM>(&statics));
                for (const std::wstring& s : statics) {
                    if (!s.empty()) {
                        text = s;
                        hBox = h;
                        return true;
                    }
                }
            }
            return false;
        },
        60000);
    return hBox;
}

// Writes the window's pixels to a .bmp file for looking at.
void SaveShot(HWND hWnd, const std::wstring& path)
{
    RECT rc;
    // Nothing is written when the window's rectangle cannot be read.
    if (!::GetWindowRect(hWnd, &rc)) {
        return;
    }
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = cx;
    // A positive height makes the bitmap bottom-up, which is the row order a .bmp file stores.
    bi.bmiHeader.biHeight = cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* pBits = nullptr;
    HBITMAP hBmp = ::CreateDIBSection(hScreen, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (hBmp != nullptr) {
        // The bitmap must be selected into the memory DC for BitBlt to fill it. BitBlt copies the
        // screen area under the window, so any window lying over it also shows in the picture.
        HGDIOBJ hOld = ::SelectObject(hMem, hBmp);
        ::BitBlt(hMem, 0, 0, cx, cy, hScreen, rc.left, rc.top, SRCCOPY);
        ::SelectObject(hMem, hOld);
        // Each row of 24-bit pixels is padded to a multiple of four bytes, as in the DIB section:
        // a window 101 pixels wide gives 303 bytes, rounded up to 304 per row.
        const DWORD dwImage = ((static_cast<DWORD>(cx) * 3 + 3) & ~3u) * static_cast<DWORD>(cy);
        BITMAPFILEHEADER bf = {};
        // bfType holds the signature the .bmp format requires.
        bf.bfType = 0x4D42;
        // With 24-bit pixels there is no colour table, so the pixels follow the two headers
        // directly.
        bf.bfOffBits = sizeof(bf) + sizeof(bi.bmiHeader);
        bf.bfSize = bf.bfOffBits + dwImage;
        std::string bytes(reinterpret_cast<const char*>(&bf), sizeof(bf));
        bytes.append(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof(bi.bmiHeader));
        bytes.append(static_cast<const char*>(pBits), dwImage);
        WriteBytes(path, bytes);
        ::DeleteObject(hBmp);
    }
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
}

TEST(CamtunerProgram, SearchChooseApplyAndEscapeFromAStageCopy)
{
    // Each run works in a fresh temporary folder.
    const std::wstring root = devtool_test::MakeTempFolder(L"devtool_exe_");
    ASSERT_FALSE(root.empty());
    // The program folder's name lies outside the ANSI code page where the host can hold it: the
    // settings file's path is built wide.
    std::wstring program = root + L"\\program \x05D0\x05D1";
    // Where that name cannot be created, a plain "program" folder is used instead and the rest of
    // the test is unchanged.
    if (!::CreateDirectoryW(program.c_str(), nullptr)) {
        program = root + L"\\program";
        ASSERT_TRUE(::CreateDirectoryW(program.c_str(), nullptr));
    }
    // The child runs with this folder as its working directory. The final check that no settings
    // file appears here shows that the program writes beside itself and not in its working folder.
    const std::wstring elsewhere = root + L"\\elsewhere";
    ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(CopyFolderFiles(StageFolder(), program));
    // One camera and one decoder are listed; after the camera search, the dialog's list is
    // expected to hold one entry.
    ASSERT_TRUE(
        WriteBytes(program + L"\\RQ_DevSearch.devices",
                   "adapter LAN1\r\n"
                   "camera 00-1A-2B-3C-4D-01 192.168.1.64 255.255.255.0 192.168.1.1 7838\r\n"
                   "decoder 00-1A-2B-3C-4D-11 192.168.1.80 255.255.255.0 192.168.1.1 8001\r\n"));
    ::SetEnvironmentVariableW(L"RQ_DS_CONTROL", nullptr);
    ::SetEnvironmentVariableW(L"RQ_DS_LOG", nullptr);

    // The path is quoted because the folder name contains a space. CreateProcessW may write into
    // the command buffer, hence &command[0] rather than c_str().
    std::wstring command = L"\"" + program + L"\\Camtuner.exe\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                 elsewhere.c_str(), &si, &pi));

    HWND hDlg = nullptr;
    // Polls for up to 60 seconds for the program's dialog, found by its title.
    PumpUntil(
        [&]() {
            for (HWND h : TopWindows(pi.dwProcessId, L"#32770")) {
                if (Title(h) == L"高清配置") {
                    hDlg = h;
                }
            }
            return hDlg != nullptr;
        },
        60000);
    ASSERT_NE(hDlg, nullptr);

    ::PostMessageW(::GetDlgItem(hDlg, IDC_BTN_CAMERA), BM_CLICK, 0, 0);
    // The click is posted rather than sent. A sent BM_CLICK would not return until the child's
    // handler, which shows a modal box, had finished, and the test thread would block on it.
    std::wstring text;
    HWND hBox = WaitForBox(pi.dwProcessId, hDlg, text);
    ASSERT_NE(hBox, nullptr);
    EXPECT_EQ(text, L"搜索完毕");
    EXPECT_EQ(Title(hBox), L"Camtuner");
    ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    // Posting IDOK closes the box as its OK button would. The test waits up to 30 seconds for the
    // window to go before it touches the dialog again.
    ASSERT_TRUE(PumpUntil([&]() { return !::IsWindow(hBox); }, 30000));

    HWND hList = ::GetDlgItem(hDlg, IDC_DEVICE_LIST);
    // Only the camera is listed after the camera search.
    ASSERT_EQ(::SendMessageW(hList, LB_GETCOUNT, 0, 0), 1);
    ::SendMessageW(hList, LB_SETCURSEL, 0, 0);
    ::PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_LIST, LBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(hList));
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the notification is posted to the dialog by hand.
    // The wait ends once the MAC edit shows the chosen camera.
    ASSERT_TRUE(PumpUntil(
        [&]() { return devtool_wtest::ItemText(hDlg, IDC_EDIT_MAC) == L"00-1A-2B-3C-4D-01"; },
        30000));
    ::SetDlgItemTextW(hDlg, IDC_EDIT_IP, L"192.168.1.70");
    ::SetDlgItemTextW(hDlg, IDC_EDIT_USERNAME, L"admin");
    // Painting in the other process is not awaited by anything else: the picture is only for
    // looking at, so a short settling time is enough.
    PumpUntil([]() { return false; }, 1500);
    // The relative path puts the picture in the test's own working folder.
    SaveShot(hDlg, L"camtuner-dialog.bmp");

    ::PostMessageW(::GetDlgItem(hDlg, IDC_BTN_SET), BM_CLICK, 0, 0);
    // Set saves the settings and asks the device to change its address, and the box reports both
    // results.
    hBox = WaitForBox(pi.dwProcessId, hDlg, text);
    ASSERT_NE(hBox, nullptr);
    EXPECT_EQ(text, L"配置INI成功,修改设备IP网关成功");
    ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PumpUntil([&]() { return !::IsWindow(hBox); }, 30000));

    ::PostMessageW(hList, WM_KEYDOWN, VK_ESCAPE, 0);
    // Escape posted to the list box is expected to end the whole program within 60 seconds.
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0) << "Escape ends it";
    DWORD dwExit = STILL_ACTIVE;
    ::GetExitCodeProcess(pi.hProcess, &dwExit);
    // A program still running after the wait is killed so that it does not outlive the test.
    // dwExit then still holds STILL_ACTIVE, and the exit code check fails.
    if (dwExit == STILL_ACTIVE) {
        ::TerminateProcess(pi.hProcess, 1);
    }
    EXPECT_EQ(dwExit, 0u);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);

    // The settings file is read from beside the program. It must hold the camera's section, with
    // the new address directly followed by the MAC.
    const std::string ini = ReadBytes(program + L"\\fullhdsetting.ini");
    EXPECT_NE(ini.find("[full hd 1080p-0]\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ServerIP=192.168.1.70\r\nDevName=00-1A-2B-3C-4D-01\r\n"), std::string::npos)
        << ini;
    // ReadBytes' answer for an absent file is expected: the working folder gets no settings file.
    EXPECT_EQ(ReadBytes(elsewhere + L"\\fullhdsetting.ini"), "<missing>");

    const std::vector<std::string> calls =
        devtool_wtest::ReadLines(program + L"\\RQ_DevSearch.log");
    // The library's log must show InitProtocol first, exactly one ModifyNetAddr for the camera
    // with the new address, and FreeProtocol last.
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls.front(), "InitProtocol -> 1");
    EXPECT_EQ(devtool_wtest::LinesStartingWith(calls,
                                               "ModifyNetAddr type=1 mac=00-1A-2B-3C-4D-01 "
                                               "ip=192.168.1.70 ")
                  .size(),
              1u);
    EXPECT_EQ(calls.back(), "FreeProtocol");
    // An ASSERT failure above returns from the test, which leaves the temporary folder in place.
    devtool_test::RemoveTree(root);
}

}  // namespace
