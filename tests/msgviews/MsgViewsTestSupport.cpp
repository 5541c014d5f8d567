/*
 * Implements the message-view test helpers: paths from build-time macros, a picture-control module
 * loaded once and queried through an export, an environment override undone on destruction, timed
 * message pumping, a UI seam that records each call and answers from its public fields, and a
 * per-object temporary folder. Answer fields such as boxAnswer, savePath and menuCommand must be
 * set before the code under test calls the seam, and the recorded fields are read afterwards.
 */
#include "MsgViewsTestSupport.h"

#include <shellapi.h>

#include "WinTestEnvironment.h"

namespace msgtest {

CStringW StageFolder()
{
    // Forward slashes become backslashes and one trailing backslash is ensured, so "C:/b/stage"
    // becomes "C:\b\stage\" and names can be appended directly.
    CStringW str = SK_SCROLLKEEP_STAGE_DIR;
    str.Replace(L'/', L'\\');
    if (str.Right(1) != L"\\") {
        str += L"\\";
    }
    return str;
}

CStringW EnglishResourceFolder()
{
    return StageFolder() + L"lang\\en-US\\";
}

static HMODULE PictureControlModule()
{
    // The function-local static loads the module on the first call only and keeps it for the rest
    // of the process; it stays null if loading failed.
    static HMODULE hModule = ::LoadLibraryW(SK_PICTCTRL_DLL);
    return hModule;
}

bool RegisterPictureControl()
{
    return sktest::RegisterComServer(PictureControlModule());
}

PictureCounts GetPictureCounts()
{
    PictureCounts c;
    HMODULE hModule = PictureControlModule();
    using CountsFn = void(__cdecl*)(LONG*, LONG*, LONG*, LONG*);  // as the stand-in exports it
    // Without the module or its export, every count stays 0.
    auto pfn = hModule != nullptr ? reinterpret_cast<CountsFn>(reinterpret_cast<void*>(
                                        ::GetProcAddress(hModule, "SkPictCtrlGetCounts")))
                                  : nullptr;
    if (pfn != nullptr) {
        pfn(&c.live, &c.loads, &c.starts, &c.stops);
    }
    return c;
}

ScopedEnv::ScopedEnv(const wchar_t* pszName, const wchar_t* pszValue) : m_name(pszName)
{
    wchar_t sz[1024] = {};
    // The call returns the length on success, the size needed when 1024 is too small, and 0 when
    // unset; so only values of 1 to 1023 characters are saved, and an empty or longer value is
    // removed, not restored, by the destructor.
    DWORD n = ::GetEnvironmentVariableW(pszName, sz, 1024);
    m_bHadOld = n > 0 && n < 1024;
    if (m_bHadOld) {
        m_old.assign(sz, n);
    }
    ::SetEnvironmentVariableW(pszName, pszValue);
}

ScopedEnv::~ScopedEnv()
{
    ::SetEnvironmentVariableW(m_name.c_str(), m_bHadOld ? m_old.c_str() : nullptr);
}

void PumpPending()
{
    MSG msg;
    // Drains the queue without blocking; a WM_QUIT is posted again and ends the drain, so an outer
    // loop still sees it.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs)
{
    DWORD dwStart = ::GetTickCount();
    for (;;) {
        PumpPending();
        if (pred()) {
            return true;
        }
        // Unsigned subtraction keeps the elapsed time right across a tick-count wrap; the
        // predicate is tested before the timeout, so a timeout of 0 still pumps and tests once.
        if (::GetTickCount() - dwStart > dwTimeoutMs) {
            return false;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

int RecordingSeam::ShowMessageBox(HWND, LPCWSTR pszText, LPCWSTR, UINT uType)
{
    boxes.emplace_back(pszText != nullptr ? pszText : L"");
    boxTypes.push_back(uType);
    return boxAnswer;
}

BOOL RecordingSeam::ShowSaveFileDialog(OPENFILENAMEW* pOfn)
{
    ++saveDialogs;
    saveDefExt = pOfn->lpstrDefExt != nullptr ? pOfn->lpstrDefExt : L"";
    saveFilter.clear();
    if (pOfn->lpstrFilter != nullptr) {
        // Each string of the list, which ends with an empty one, gets a "|" after it, so
        // "Text\0*.txt\0\0" is recorded as "Text|*.txt|".
        for (const wchar_t* p = pOfn->lpstrFilter; *p != L'\0'; p += wcslen(p) + 1) {
            saveFilter += p;
            saveFilter += L"|";
        }
    }
    saveInitial = pOfn->lpstrFile != nullptr ? pOfn->lpstrFile : L"";
    // Answers like a cancel when no path is set or it does not fit: nMaxFile counts the
    // terminator, so a 10-character path needs at least 11.
    if (savePath.empty() || pOfn->lpstrFile == nullptr ||
        savePath.size() + 1 > pOfn->nMaxFile) {
        return FALSE;
    }
    wcscpy(pOfn->lpstrFile, savePath.c_str());
    return TRUE;
}

HINSTANCE RecordingSeam::RunShellExecute(HWND, LPCWSTR, LPCWSTR pszFile, LPCWSTR, LPCWSTR, INT)
{
    shellFiles.emplace_back(pszFile != nullptr ? pszFile : L"");
    // 42 is above 32, so callers read it as a successful ShellExecute result.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

int RecordingSeam::ShowPopupMenu(HMENU hMenu, UINT, int, int, HWND hWndOwner)
{
    ++menus;
    lastMenu.clear();
    int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n; ++i) {
        UINT id = ::GetMenuItemID(hMenu, i);
        if (id == static_cast<UINT>(-1) || id == 0) {
            continue;
        }
        UINT state = ::GetMenuState(hMenu, id, MF_BYCOMMAND);
        lastMenu.push_back(MenuItem{id, (state & (MF_GRAYED | MF_DISABLED)) == 0});
    }
    // The command is posted, not returned: 0 comes back, and the owner gets WM_COMMAND only when
    // messages are next pumped.
    if (menuCommand != 0) {
        ::PostMessageW(hWndOwner, WM_COMMAND, MAKEWPARAM(menuCommand, 0), 0);
    }
    return 0;
}

HWND TestFrame::CreateFrame(int cx, int cy)
{
    RECT rc{0, 0, cx, cy};
    HWND hWnd = Create(nullptr, &rc, L"msgtest", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0);
    return hWnd;
}

bool WriteBytes(const CStringW& strPath, const std::string& bytes)
{
    HANDLE h = ::CreateFileW(strPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD cb = 0;
    bool bOk = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &cb, nullptr) &&
               cb == bytes.size();
    ::CloseHandle(h);
    return bOk;
}

TempFolder::TempFolder()
{
    wchar_t szTemp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szTemp);
    // A name the system makes unique (process ids come round again under Wine), turned into a
    // folder.
    wchar_t szName[MAX_PATH] = {};
    ::GetTempFileNameW(szTemp, L"mvt", 0, szName);
    ::DeleteFileW(szName);
    ::CreateDirectoryW(szName, nullptr);
    m_path = szName;
    m_path += L"\\";
}

TempFolder::~TempFolder()
{
    // SHFileOperationW takes a list of paths ended by an extra null, added here after the trailing
    // backslash is dropped; the folder and its contents are deleted without UI, and a failure is
    // ignored.
    std::wstring from(m_path.Left(m_path.GetLength() - 1));
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    ::SHFileOperationW(&op);
}

}  // namespace msgtest
