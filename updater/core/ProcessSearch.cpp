/*
 * Finds running processes by the path of their program file. FindProcessesByPath walks a Toolhelp
 * process snapshot, filters by executable name and then confirms each candidate's main-module
 * path, storing the ids or only counting them. FindProcessIdByPathImpl walks the EnumProcesses id
 * list instead and returns the first match other than the calling process. Both open each
 * candidate to read its module path, skip any process that cannot be opened, and close every
 * handle they open through the scope-bound CHandle.
 */
#include "ProcessSearch.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <io.h>

#include <vector>

#include "UpdaterPaths.h"
#include "WinKit/Strings.h"

namespace {

// Closes the handle when the scope ends; both null (what OpenProcess gives on failure) and
// INVALID_HANDLE_VALUE (what CreateToolhelp32Snapshot gives) count as no handle.
class CHandle {
public:
    explicit CHandle(HANDLE h) : m_h(h) {}
    ~CHandle()
    {
        if (m_h != nullptr && m_h != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_h);
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HANDLE Get() const { return m_h; }
    bool IsValid() const { return m_h != nullptr && m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

// A null module asks for the main module, so this is the full path of the process's program file;
// "" when it cannot be read.
CStringW MainModuleName(HANDLE hProcess)
{
    wchar_t szName[2048];
    const DWORD n = ::GetModuleFileNameExW(hProcess, nullptr, szName, 2047);
    if (n == 0)
        return CStringW();
    // The size passed is one short of the buffer, so index n (at most 2047) always lies inside it
    // and the text is terminated even when it was cut.
    szName[n < 2047 ? n : 2047] = L'\0';
    return CStringW(szName);
}

}  // namespace

unsigned FindProcessesByPath(const wchar_t* pszPath, DWORD* pIds, unsigned nMax)
{
    // A path that does not exist on disk cannot be any running program, so the snapshot is not
    // taken.
    if (pszPath == nullptr || pszPath[0] == L'\0' || ::_waccess(pszPath, 0) != 0)
        return 0;
    const bool bCountOnly = pIds == nullptr || nMax == 0;
    // pszPath is upper-cased as given, not made full, so only a full path written as the system
    // reports module paths can match.
    CStringW strPath(pszPath);
    strPath.MakeUpper();
    // The snapshot only knows each process's executable name, e.g. "C:\Client\Renewell.exe" gives
    // "RENEWELL.EXE"; comparing names first avoids opening unrelated processes.
    CStringW strFileName(GetFullPathPartsA(CStringA(pszPath)));
    strFileName.MakeUpper();

    CHandle hSnap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!hSnap.IsValid())
        return 0;
    unsigned nCount = 0;
    PROCESSENTRY32W pe = {};
    pe.dwSize = sizeof(pe);
    for (BOOL b = ::Process32FirstW(hSnap.Get(), &pe); b; b = ::Process32NextW(hSnap.Get(), &pe)) {
        CStringW strExe(pe.szExeFile);
        strExe.MakeUpper();
        if (strExe != strFileName)
            continue;
        CHandle hProcess(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, pe.th32ProcessID));
        if (!hProcess.IsValid())
            continue;
        CStringW strModule = MainModuleName(hProcess.Get());
        strModule.MakeUpper();
        if (strModule != strPath)
            continue;
        // In count-only mode every match is counted; otherwise the walk stops after nMax ids, so
        // pIds is never written past nMax.
        if (!bCountOnly)
            pIds[nCount] = pe.th32ProcessID;
        ++nCount;
        if (!bCountOnly && nCount >= nMax)
            break;
    }
    return nCount;
}

DWORD FindProcessIdByPathImpl(const wchar_t* pszPath)
{
    // At most 2048 process ids are examined; EnumProcesses reports in cbNeeded how many bytes it
    // filled.
    std::vector<DWORD> ids(2048);
    DWORD cbNeeded = 0;
    if (!::EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &cbNeeded) ||
        cbNeeded == 0) {
        return 0;
    }
    // The target is made full (no trailing slash) so a relative path can still match the full
    // module paths compared below.
    const CStringW strTarget = NormalizePathText(pszPath, FALSE);
    if (strTarget.IsEmpty())
        return 0;
    const DWORD dwSelf = ::GetCurrentProcessId();
    const DWORD nIds = cbNeeded / sizeof(DWORD);
    for (DWORD i = 0; i < nIds; ++i) {
        if (ids[i] == 0 || ids[i] == dwSelf)
            continue;
        CHandle hProcess(
            ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]));
        if (!hProcess.IsValid())
            continue;
        // EnumProcessModules lists the main module first, so a one-entry buffer is enough to get
        // the program file.
        HMODULE hModule = nullptr;
        DWORD cb = 0;
        if (!::EnumProcessModules(hProcess.Get(), &hModule, sizeof(hModule), &cb))
            continue;
        wchar_t szName[2048];
        const DWORD n = ::GetModuleFileNameExW(hProcess.Get(), hModule, szName, 2047);
        if (n == 0)
            continue;
        szName[n < 2047 ? n : 2047] = L'\0';
        // Returns at the first match; the calling process was skipped above, so the updater never
        // finds itself.
        if (strTarget.CompareNoCase(szName) == 0)
            return ids[i];
    }
    return 0;
}
