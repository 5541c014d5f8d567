/*
 * Helpers that the shell tests share for preparing files, driving processes and inspecting
 * windows. TempProgramFolder copies the staged program folder into a temporary folder of its own,
 * and GenerateHistory and DropPasswordTable then work on files in such a folder. ViewerProcess and
 * RunClientSim start other programs, and RunClientSim keeps this thread's message queue moving
 * while it waits for the simulator. The window helpers enumerate top-level or child windows and
 * read their class and text; RemoteTreeTexts reads a tree control that belongs to another process
 * through memory allocated inside that process. RecordingSeam stores each message box it is asked
 * for and answers with m_onBox, or with IDOK when m_onBox is empty.
 */
#include "win_support.h"

#include <commctrl.h>

#include <cwchar>

#include <sqlite3.h>

#include "HgOptions.h"
#include "HistoryGenerator.h"
#include "TestFiles.h"

namespace shelltest {

// The test environment is registered with the zh-CN language during static initialisation, before
// any test runs.
const auto* const g_pEnvironment = sktest::AddWindowTestEnvironment(L"zh-CN");

#ifndef SK_PICTCTRL_DLL
// An empty default makes RegisterPictureControl pass a null module to RegisterComServer instead of
// loading a library.
#define SK_PICTCTRL_DLL L""
#endif

bool RegisterPictureControl()
{
    // The lambda runs only on the first call, so every later call returns that first result
    // without registering again.
    static const bool s_bRegistered = [] {
        const CStringW strDll = SK_PICTCTRL_DLL;
        return sktest::RegisterComServer(strDll.IsEmpty() ? nullptr : ::LoadLibraryW(strDll));
    }();
    return s_bRegistered;
}

CStringW StageResourceLibrary()
{
    return sktest::StageResourceLibrary(L"zh-CN");
}

// Creates the target folder, copies each file and recurses into each subfolder, skipping the . and
// .. entries. A failed copy does not stop the walk; it only makes the result false. The result is
// false at once only when the source folder cannot be listed.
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
            // The recursive call comes before && bOk, so an earlier failure cannot short-circuit
            // the copy of this subfolder.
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
    // The counter is shared by every folder made in this process. Together with the process ID it
    // gives each folder a distinct name, for example sk_shell_4242_3 for the third folder in
    // process 4242.
    static LONG s_nCount = 0;
    wchar_t szName[80];
    WinKit::FormatBufferW(szName, 80, L"sk_shell_%lu_%ld", ::GetCurrentProcessId(),
                          ::InterlockedIncrement(&s_nCount));
    CStringW strBase = CStringW(szTemp) + szName;
    // Any leftover folder with the same name is removed first, so the copy starts out empty.
    DeleteTree(strBase);
    CStringW strStage = StageFolder();
    // The trailing backslash is trimmed because CopyTree adds its own separator between folder and
    // name.
    strStage.TrimRight(L'\\');
    CopyTree(strStage, strBase);
    // m_strPath keeps a trailing backslash so callers can append file names such as Scrollkeep.exe
    // directly.
    m_strPath = strBase + L"\\";
}

TempProgramFolder::~TempProgramFolder()
{
    // Deletion is retried up to 20 times, 100 ms apart, and stops as soon as the folder no longer
    // exists.
    for (int i = 0; i < 20; ++i) {
        DeleteTree(m_strPath);
        if (::GetFileAttributesW(m_strPath) == INVALID_FILE_ATTRIBUTES)
            break;
        ::Sleep(100);
    }
}

void TempProgramFolder::WriteFile(const wchar_t* pszName, const std::string& strBytes) const
{
    // CREATE_ALWAYS replaces any existing file. A file that cannot be opened is skipped without
    // reporting anything.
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
    // The history size is fixed here: 8 peers, 3 groups, 3 meetings, 300 messages and so on. Only
    // the folder, owner, password and seed come from the caller.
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
    // An empty return means success. On failure the generator's error text is returned, or
    // "histgen failed" when that text is empty.
    if (HgGenerate(options, result, error) != HgStatus::Ok) {
        return error.empty() ? std::wstring(L"histgen failed") : error;
    }
    return std::wstring();
}

bool DropPasswordTable(const CStringW& strDatabase)
{
    sqlite3* db = nullptr;
    // sqlite3_open16 can hand back a handle even when it fails, so the handle is closed on this
    // path too.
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
    // The library is loaded as a data file only, so none of its code runs. The result is an empty
    // string when the library cannot be loaded.
    HMODULE h = ::LoadLibraryExW(strLibrary, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (h == nullptr)
        return s;
    s.LoadString(h, nID);
    ::FreeLibrary(h);
    return s;
}

bool TakeQuitMessage(int& nCode)
{
    MSG msg;
    // Only WM_QUIT is removed from the queue; other messages are left where they are.
    if (!::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        return false;
    nCode = static_cast<int>(msg.wParam);
    return true;
}

// ---- processes --------------------------------------------------------------------------------

ViewerProcess::~ViewerProcess()
{
    // The process is killed before its handles are closed, because Kill needs hProcess to wait on
    // it.
    Kill();
    if (m_pi.hThread != nullptr)
        ::CloseHandle(m_pi.hThread);
    if (m_pi.hProcess != nullptr)
        ::CloseHandle(m_pi.hProcess);
}

bool ViewerProcess::Start(const CStringW& strProgramFolder, const wchar_t* pszArguments)
{
    const CStringW strExe = strProgramFolder + L"Scrollkeep.exe";
    // The executable path is quoted so that a folder name with spaces stays one argument. The
    // program folder also becomes the working directory.
    CStringW strLine = L"\"" + strExe + L"\"";
    if (pszArguments != nullptr)
        strLine += CStringW(L" ") + pszArguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    // CreateProcessW may write into the command-line buffer, so it is given a writable copy.
    CStringW strMutable = strLine;
    return ::CreateProcessW(strExe, strMutable.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr,
                            strProgramFolder, &si, &m_pi) != FALSE;
}

DWORD ViewerProcess::WaitForExit(DWORD dwTimeoutMs)
{
    // STILL_ACTIVE is returned both when no process was started and when the wait times out.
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
    // A zero-length wait that times out means the process has not ended yet.
    return m_pi.hProcess != nullptr && ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

void ViewerProcess::Kill()
{
    // The process is ended with exit code 99, and Kill waits up to 5 seconds for it to go.
    if (IsRunning()) {
        ::TerminateProcess(m_pi.hProcess, 99);
        ::WaitForSingleObject(m_pi.hProcess, 5000);
    }
}

namespace {

// A zero process ID, a null class or a null title means that filter is not applied.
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
    // Returning TRUE moves on to the next window; this callback never stops the enumeration early.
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

// Collects the text of every descendant window whose class is Static, comparing the class name
// case-insensitively.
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
    // Returns the first visible match, or null when nothing matches before the timeout runs out.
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
            // Only visible top windows of class #32770 are searched. hExcept lets the caller skip
            // a box it has already found.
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

int RecordingSeam::ShowMessageBox(HWND hWndOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType)
{
    // A null text or caption is recorded as an empty string, so each Box holds valid strings.
    Box box{hWndOwner, pszText != nullptr ? pszText : L"", pszCaption != nullptr ? pszCaption : L"",
            uType};
    m_boxes.push_back(box);
    return m_onBox ? m_onBox(box) : IDOK;
}

}  // namespace shelltest

namespace shelltest {

namespace {

struct DescendantSearch {
    const wchar_t* pszClass;
    HWND hFound;
};

// EnumChildWindows also visits grandchildren. Returning FALSE stops at the first window whose
// class matches exactly.
BOOL CALLBACK FindDescendantProc(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<DescendantSearch*>(lParam);
    wchar_t sz[64] = {};
    ::GetClassNameW(hWnd, sz, 64);
    if (wcscmp(sz, pSearch->pszClass) == 0) {
        pSearch->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND FindDescendant(HWND hParent, const wchar_t* pszClass)
{
    DescendantSearch search = {pszClass, nullptr};
    ::EnumChildWindows(hParent, FindDescendantProc, reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// TVM_GETITEMW must be given memory in the tree's own process. One block there holds a TVITEMW
// followed by a 512-character text buffer. Each item is written into the block, the message is
// sent, and the text is read back. Items are visited in depth-first order. If the process cannot
// be opened, the result is empty.
std::vector<CStringW> RemoteTreeTexts(HWND hTree)
{
    std::vector<CStringW> texts;
    DWORD dwProcessId = 0;
    ::GetWindowThreadProcessId(hTree, &dwProcessId);
    HANDLE hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE,
                                    FALSE, dwProcessId);
    if (hProcess == nullptr)
        return texts;
    const SIZE_T cchText = 512;
    const SIZE_T cbBlock = sizeof(TVITEMW) + cchText * sizeof(wchar_t);
    BYTE* pRemote = static_cast<BYTE*>(
        ::VirtualAllocEx(hProcess, nullptr, cbBlock, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (pRemote != nullptr) {
        std::vector<HTREEITEM> stack;
        HTREEITEM hRoot =
            reinterpret_cast<HTREEITEM>(::SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        for (HTREEITEM h = hRoot; h != nullptr;) {
            TVITEMW item = {};
            item.mask = TVIF_TEXT | TVIF_HANDLE;
            item.hItem = h;
            // The address points into the remote block, right after the item structure, where the
            // tree writes the text.
            item.pszText = reinterpret_cast<LPWSTR>(pRemote + sizeof(TVITEMW));
            item.cchTextMax = static_cast<int>(cchText);
            wchar_t szText[cchText] = {};
            if (::WriteProcessMemory(hProcess, pRemote, &item, sizeof(item), nullptr) &&
                ::SendMessageW(hTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pRemote)) &&
                ::ReadProcessMemory(hProcess, pRemote + sizeof(TVITEMW), szText,
                                    sizeof(szText) - sizeof(wchar_t), nullptr)) {
                texts.push_back(szText);
            }
            // Depth first: the first child, else the next sibling of this item or of an ancestor.
            HTREEITEM hNext = reinterpret_cast<HTREEITEM>(
                ::SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(h)));
            if (hNext != nullptr) {
                // h is remembered so the walk can return to the siblings after h once this subtree
                // is done.
                stack.push_back(h);
            } else {
                // Climbs one ancestor at a time until one has a next sibling. With an empty stack
                // hNext stays null, which ends the walk.
                for (;;) {
                    hNext = reinterpret_cast<HTREEITEM>(::SendMessageW(
                        hTree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)));
                    if (hNext != nullptr || stack.empty())
                        break;
                    h = stack.back();
                    stack.pop_back();
                }
            }
            h = hNext;
        }
        ::VirtualFreeEx(hProcess, pRemote, 0, MEM_RELEASE);
    }
    ::CloseHandle(hProcess);
    return texts;
}

CStringW WriteScript(const CStringW& strFolder, const wchar_t* pszName, const std::string& strUtf8)
{
    const CStringW strPath = strFolder + pszName;
    HANDLE h = ::CreateFileW(strPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD dw = 0;
        ::WriteFile(h, strUtf8.data(), static_cast<DWORD>(strUtf8.size()), &dw, nullptr);
        ::CloseHandle(h);
    }
    return strPath;
}

ClientSimRun RunClientSim(const CStringW& strArguments, DWORD dwTimeoutMs)
{
    ClientSimRun run;
    CStringW strExe(SK_CLIENTSIM_EXE);
    // The build passes a path with forward slashes, and it is changed to backslashes for
    // CreateProcessW.
    strExe.Replace(L'/', L'\\');
    // Standard output goes to a file of its own, read when the program has ended.
    wchar_t szTemp[MAX_PATH], szOut[MAX_PATH];
    ::GetTempPathW(MAX_PATH, szTemp);
    ::GetTempFileNameW(szTemp, L"csm", 0, szOut);
    // The handle is made inheritable so the simulator can write to it as its standard output and
    // standard error.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE hOut = ::CreateFileW(szOut, GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hOut == INVALID_HANDLE_VALUE)
        return run;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = hOut;
    si.hStdError = hOut;
    si.hStdInput = nullptr;
    CStringW strLine = L"\"" + strExe + L"\" " + strArguments;
    PROCESS_INFORMATION pi = {};
    const BOOL bStarted = ::CreateProcessW(strExe, strLine.GetBuffer(), nullptr, nullptr, TRUE,
                                           CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    strLine.ReleaseBuffer();
    ::CloseHandle(hOut);
    if (bStarted) {
        // The simulator's requests are sent to windows of this process too: keep its queue moving.
        PumpUntil([&pi]() { return ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; },
                  dwTimeoutMs);
        // A simulator that has not ended by the timeout is terminated with code 1, and run.dwExit
        // keeps its default value.
        if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
            ::GetExitCodeProcess(pi.hProcess, &run.dwExit);
        } else {
            ::TerminateProcess(pi.hProcess, 1);
            ::WaitForSingleObject(pi.hProcess, 5000);
        }
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
    }
    // The output file is read even when the process failed to start, in which case it is empty. It
    // is deleted afterwards.
    HANDLE hIn = ::CreateFileW(szOut, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hIn != INVALID_HANDLE_VALUE) {
        char buf[4096];
        DWORD dw = 0;
        while (::ReadFile(hIn, buf, sizeof(buf), &dw, nullptr) && dw > 0)
            run.strOutput.append(buf, dw);
        ::CloseHandle(hIn);
    }
    ::DeleteFileW(szOut);
    return run;
}

}  // namespace shelltest
