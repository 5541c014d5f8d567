#include "win_support.h"

#include <sqlite3.h>

#include "HgOptions.h"
#include "HistoryGenerator.h"
#include "TestFiles.h"

namespace shelltest {

CStringW StageFolder()
{
    CStringW s(SK_SCROLLKEEP_STAGE_DIR);
    s.Replace(L'/', L'\\');
    if (s.IsEmpty() || s[s.GetLength() - 1] != L'\\')
        s += L'\\';
    return s;
}

CStringW StageResourceLibrary()
{
    return StageFolder() + L"lang\\zh-CN\\ScrollkeepRes.dll";
}

bool CopyTree(const CStringW& strFrom, const CStringW& strTo)
{
    ::CreateDirectoryW(strTo, nullptr);
    WIN32_FIND_DATAW fd;
    HANDLE hFind = ::FindFirstFileW(strFrom + L"\\*", &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    bool bOk = true;
    do {
        const CStringW strName(fd.cFileName);
        if (strName == L"." || strName == L"..")
            continue;
        const CStringW strSrc = strFrom + L"\\" + strName;
        const CStringW strDst = strTo + L"\\" + strName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Histories left in the stage by someone trying the viewer out are not copied.
            if (strName.CompareNoCase(L"vantordesk") == 0)
                continue;
            bOk = CopyTree(strSrc, strDst) && bOk;
        } else {
            bOk = ::CopyFileW(strSrc, strDst, FALSE) != FALSE && bOk;
        }
    } while (::FindNextFileW(hFind, &fd));
    ::FindClose(hFind);
    return bOk;
}

void DeleteTree(const CStringW& strPath)
{
    sktest::RemoveTree(std::wstring(strPath.GetString()));
}

TempProgramFolder::TempProgramFolder()
{
    wchar_t szTemp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, szTemp);
    static LONG s_nCount = 0;
    wchar_t szName[80];
    WinKit::FormatBufferW(szName, 80, L"sk_shell_%lu_%ld", ::GetCurrentProcessId(),
                          ::InterlockedIncrement(&s_nCount));
    CStringW strBase = CStringW(szTemp) + szName;
    DeleteTree(strBase);
    CStringW strStage = StageFolder();
    strStage.TrimRight(L'\\');
    CopyTree(strStage, strBase);
    m_strPath = strBase + L"\\";
}

TempProgramFolder::~TempProgramFolder()
{
    for (int i = 0; i < 20; ++i) {
        DeleteTree(m_strPath);
        if (::GetFileAttributesW(m_strPath) == INVALID_FILE_ATTRIBUTES)
            break;
        ::Sleep(100);
    }
}

void TempProgramFolder::WriteFile(const wchar_t* pszName, const std::string& strBytes) const
{
    HANDLE h = ::CreateFileW(m_strPath + pszName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD dw = 0;
    ::WriteFile(h, strBytes.data(), static_cast<DWORD>(strBytes.size()), &dw, nullptr);
    ::CloseHandle(h);
}

std::wstring GenerateHistory(const CStringW& strProgramFolder, DWORD dwFirst, DWORD dwSecond,
                             const wchar_t* pszPassword, unsigned nSeed)
{
    HgOptions options;
    options.programFolder = strProgramFolder.GetString();
    options.owner.first = dwFirst;
    options.owner.second = dwSecond;
    options.password = pszPassword;
    options.seed = nSeed;
    options.peers = 8;
    options.groups = 3;
    options.meetings = 3;
    options.messages = 300;
    options.sms = 2;
    options.departments = 2;
    options.pictures = 2;
    options.force = true;
    options.quiet = true;
    HgResult result;
    std::wstring error;
    if (HgGenerate(options, result, error) != HgStatus::Ok) {
        return error.empty() ? std::wstring(L"histgen failed") : error;
    }
    return std::wstring();
}

bool DropPasswordTable(const CStringW& strDatabase)
{
    sqlite3* db = nullptr;
    if (sqlite3_open16(strDatabase.GetString(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const bool bOk =
        sqlite3_exec(db, "DROP TABLE tblPassword;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return bOk;
}

CStringW LoadLibraryString(const CStringW& strLibrary, UINT nID)
{
    CStringW s;
    HMODULE h = ::LoadLibraryExW(strLibrary, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (h == nullptr)
        return s;
    s.LoadString(h, nID);
    ::FreeLibrary(h);
    return s;
}

void PumpPending()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (msg.message == WM_QUIT)
            return;
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            return;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs)
{
    const ULONGLONG tEnd = ::GetTickCount64() + dwTimeoutMs;
    for (;;) {
        PumpPending();
        if (pred())
            return true;
        if (::GetTickCount64() >= tEnd)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

bool TakeQuitMessage(int& nCode)
{
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        return false;
    nCode = static_cast<int>(msg.wParam);
    return true;
}

// ---- processes --------------------------------------------------------------------------------

ViewerProcess::~ViewerProcess()
{
    Kill();
    if (m_pi.hThread != nullptr)
        ::CloseHandle(m_pi.hThread);
    if (m_pi.hProcess != nullptr)
        ::CloseHandle(m_pi.hProcess);
}

bool ViewerProcess::Start(const CStringW& strProgramFolder, const wchar_t* pszArguments)
{
    const CStringW strExe = strProgramFolder + L"Scrollkeep.exe";
    CStringW strLine = L"\"" + strExe + L"\"";
    if (pszArguments != nullptr)
        strLine += CStringW(L" ") + pszArguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    CStringW strMutable = strLine;
    return ::CreateProcessW(strExe, strMutable.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr,
                            strProgramFolder, &si, &m_pi) != FALSE;
}

DWORD ViewerProcess::WaitForExit(DWORD dwTimeoutMs)
{
    if (m_pi.hProcess == nullptr)
        return STILL_ACTIVE;
    if (::WaitForSingleObject(m_pi.hProcess, dwTimeoutMs) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD dwCode = STILL_ACTIVE;
    ::GetExitCodeProcess(m_pi.hProcess, &dwCode);
    return dwCode;
}

bool ViewerProcess::IsRunning() const
{
    return m_pi.hProcess != nullptr && ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

void ViewerProcess::Kill()
{
    if (IsRunning()) {
        ::TerminateProcess(m_pi.hProcess, 99);
        ::WaitForSingleObject(m_pi.hProcess, 5000);
    }
}

namespace {

struct FindState {
    DWORD dwProcessId;
    const wchar_t* pszClass;
    const wchar_t* pszTitle;
    bool bVisibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTop(HWND hWnd, LPARAM lParam)
{
    auto* p = reinterpret_cast<FindState*>(lParam);
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(hWnd, &dwPid);
    if (p->dwProcessId != 0 && dwPid != p->dwProcessId)
        return TRUE;
    if (p->bVisibleOnly && !::IsWindowVisible(hWnd))
        return TRUE;
    wchar_t sz[512];
    if (p->pszClass != nullptr) {
        ::GetClassNameW(hWnd, sz, 512);
        if (wcscmp(sz, p->pszClass) != 0)
            return TRUE;
    }
    if (p->pszTitle != nullptr) {
        ::GetWindowTextW(hWnd, sz, 512);
        if (wcscmp(sz, p->pszTitle) != 0)
            return TRUE;
    }
    p->found.push_back(hWnd);
    return TRUE;
}

BOOL CALLBACK CollectStatic(HWND hWnd, LPARAM lParam)
{
    wchar_t sz[64];
    ::GetClassNameW(hWnd, sz, 64);
    if (_wcsicmp(sz, L"Static") == 0) {
        wchar_t szText[1024];
        ::GetWindowTextW(hWnd, szText, 1024);
        reinterpret_cast<std::vector<CStringW>*>(lParam)->push_back(szText);
    }
    return TRUE;
}

}  // namespace

std::vector<HWND> FindTopWindows(DWORD dwProcessId, const wchar_t* pszClass,
                                 const wchar_t* pszTitle, bool bVisibleOnly)
{
    FindState state{dwProcessId, pszClass, pszTitle, bVisibleOnly, {}};
    ::EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

HWND WaitForTopWindow(DWORD dwProcessId, const wchar_t* pszClass, const wchar_t* pszTitle,
                      DWORD dwTimeoutMs)
{
    HWND hFound = nullptr;
    PumpUntil(
        [&]() {
            std::vector<HWND> v = FindTopWindows(dwProcessId, pszClass, pszTitle, true);
            if (!v.empty())
                hFound = v.front();
            return hFound != nullptr;
        },
        dwTimeoutMs);
    return hFound;
}

std::vector<CStringW> StaticTexts(HWND hWnd)
{
    std::vector<CStringW> texts;
    ::EnumChildWindows(hWnd, CollectStatic, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

bool HasStaticText(HWND hWnd, const CStringW& strText)
{
    for (const CStringW& s : StaticTexts(hWnd)) {
        if (s == strText)
            return true;
    }
    return false;
}

HWND WaitForMessageBox(DWORD dwProcessId, const CStringW& strText, HWND hExcept, DWORD dwTimeoutMs)
{
    HWND hFound = nullptr;
    PumpUntil(
        [&]() {
            for (HWND h : FindTopWindows(dwProcessId, L"#32770", nullptr, true)) {
                if (h != hExcept && HasStaticText(h, strText)) {
                    hFound = h;
                    return true;
                }
            }
            return false;
        },
        dwTimeoutMs);
    return hFound;
}

bool SaveWindowShot(HWND hWnd, const CStringW& strPath)
{
    RECT rc;
    if (!::GetWindowRect(hWnd, &rc))
        return false;
    const int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (cx <= 0 || cy <= 0)
        return false;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* pBits = nullptr;
    HBITMAP hBmp = ::CreateDIBSection(hScreen, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    bool bOk = false;
    if (hBmp != nullptr) {
        HGDIOBJ hOld = ::SelectObject(hMem, hBmp);
        ::BitBlt(hMem, 0, 0, cx, cy, hScreen, rc.left, rc.top, SRCCOPY);
        ::SelectObject(hMem, hOld);
        const DWORD dwStride = ((static_cast<DWORD>(cx) * 3 + 3) & ~3u);
        const DWORD dwImage = dwStride * static_cast<DWORD>(cy);
        BITMAPFILEHEADER bf = {};
        bf.bfType = 0x4D42;
        bf.bfOffBits = sizeof(bf) + sizeof(bi.bmiHeader);
        bf.bfSize = bf.bfOffBits + dwImage;
        HANDLE h = ::CreateFileW(strPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD dw = 0;
            bOk = ::WriteFile(h, &bf, sizeof(bf), &dw, nullptr) &&
                  ::WriteFile(h, &bi.bmiHeader, sizeof(bi.bmiHeader), &dw, nullptr) &&
                  ::WriteFile(h, pBits, dwImage, &dw, nullptr);
            ::CloseHandle(h);
        }
        ::DeleteObject(hBmp);
    }
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    return bOk;
}

int RecordingSeam::ShowMessageBox(HWND hWndOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType)
{
    Box box{hWndOwner, pszText != nullptr ? pszText : L"", pszCaption != nullptr ? pszCaption : L"",
            uType};
    m_boxes.push_back(box);
    return m_onBox ? m_onBox(box) : IDOK;
}

}  // namespace shelltest
