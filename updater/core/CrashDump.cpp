/*
 * Writes mini dumps of this process into a folder for each kind under the executable's folder.
 * InstallCrashFilter makes TopLevelExceptionFilter the process's unhandled-exception filter. That
 * filter writes one crash dump and removes itself, so a later fault goes to the system alone.
 * WriteMiniDump builds the folder and a timestamped file name and calls MiniDumpWriteDump.
 * WriteMiniDumpSafe, given no exception pointers, raises a software exception that a vectored
 * handler catches to obtain some; a thread-local kind links the raise to its handler.
 */
#include "CrashDump.h"

#include <dbghelp.h>

#include <cstdlib>
#include <cstring>

namespace {

// Indexed by the QZ_DumpKind values 0 to 4.
const char* const kKindFolders[] = {"General", "Crash", "HighCpu", "Hang", "Exception"};

// The guarded block of WriteMiniDumpSafe: MinGW has no structured exception syntax, so the
// software exception is caught by a vectored handler that writes the dump and resumes.
thread_local int t_nSafeKind = -1;

// Acts only on the code-0 exception that WriteMiniDumpSafe raises on this same thread while the
// kind is set. Continuing execution makes RaiseException return, and clearing the kind keeps a
// later exception from writing a second dump.
LONG CALLBACK SafeDumpHandler(EXCEPTION_POINTERS* p) noexcept
{
    if (t_nSafeKind < 0 || p == nullptr || p->ExceptionRecord == nullptr ||
        p->ExceptionRecord->ExceptionCode != 0) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    WriteMiniDump(p, t_nSafeKind);
    t_nSafeKind = -1;
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

const char* DumpKindFolder(int nKind)
{
    if (nKind < 0 || nKind > 4)
        return "";
    return kKindFolders[nKind];
}

CStringA MakeDumpFileName(const char* pszProgramFolder, int nKind, const std::tm& t,
                          unsigned nRandom)
{
    CStringA s;
    // The mask keeps the random part to four hex digits: 0x12345 is written as "2345".
    s.Format("%s\\log\\dmp\\%s\\%04d.%02d.%02d %02d.%02d.%02d %04x.dmp", pszProgramFolder,
             DumpKindFolder(nKind), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec, nRandom & 0x7FFF);
    return s;
}

void InstallCrashFilter()
{
    ::SetUnhandledExceptionFilter(TopLevelExceptionFilter);
}

void RemoveCrashFilter()
{
    ::SetUnhandledExceptionFilter(nullptr);
}

LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    WriteMiniDumpSafe(pExceptionInfo, kDumpCrash);
    RemoveCrashFilter();
    return EXCEPTION_CONTINUE_SEARCH;
}

void WriteMiniDump(EXCEPTION_POINTERS* pExceptionInfo, int nKind)
{
    char szPath[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, so no folder derived from it could be
    // trusted.
    if (n == 0 || n >= MAX_PATH)
        return;
    char* pSlash = std::strrchr(szPath, '\\');
    if (pSlash == nullptr)
        return;
    *pSlash = '\0';
    CStringA strFolder;
    // The trailing backslash makes MakeSureDirectoryPathExists create the kind folder itself, not
    // just its parents.
    strFolder.Format("%s\\log\\dmp\\%s\\", szPath, DumpKindFolder(nKind));
    if (!::MakeSureDirectoryPathExists(strFolder))
        return;
    const std::time_t now = std::time(nullptr);
    std::tm t = {};
    if (const std::tm* pLocal = std::localtime(&now))
        t = *pLocal;
    // Mixing the clock into rand() keeps two dumps written in the same second from usually getting
    // the same name.
    const unsigned nRandom = (static_cast<unsigned>(std::rand()) ^ static_cast<unsigned>(now));
    const CStringA strFile = MakeDumpFileName(szPath, nKind, t, nRandom);
    HANDLE h = ::CreateFileA(strFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    MINIDUMP_EXCEPTION_INFORMATION mei = {};
    mei.ThreadId = ::GetCurrentThreadId();
    mei.ExceptionPointers = pExceptionInfo;
    mei.ClientPointers = FALSE;  // the pointers are in this, the calling, process
    ::MiniDumpWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), h, MiniDumpNormal,
                        pExceptionInfo != nullptr ? &mei : nullptr, nullptr, nullptr);
    ::CloseHandle(h);
}

void WriteMiniDumpSafe(EXCEPTION_POINTERS* pExceptionInfo, int nKind)
{
    if (pExceptionInfo != nullptr) {
        WriteMiniDump(pExceptionInfo, nKind);
        return;
    }
    // First in the handler list, so it sees the raised exception before any other vectored
    // handler.
    PVOID pHandler = ::AddVectoredExceptionHandler(1, SafeDumpHandler);
    if (pHandler == nullptr)
        return;
    t_nSafeKind = nKind;
    ::RaiseException(0, 0, 0, nullptr);
    t_nSafeKind = -1;
    ::RemoveVectoredExceptionHandler(pHandler);
}
