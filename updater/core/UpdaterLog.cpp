/*
 * Writes timestamped ANSI lines to the updater's log. WriteLog formats the message into a fixed
 * buffer, puts the local time in front, and appends the line either to a file the caller names or
 * to the run's own file, whose path is built on the first call and kept in a function-local
 * static. Each line opens, appends to and closes the file.
 */
#include "UpdaterLog.h"

#include <cstdarg>

#include "UpdaterPaths.h"

namespace {

CStringA& LogFilePath()
{
    static CStringA s_strPath;
    return s_strPath;
}

void AppendLine(const char* pszFile, const CStringA& strLine)
{
    // OPEN_ALWAYS creates the file on the first line and FILE_APPEND_DATA writes at its end; the
    // share flags let others read or remove the log while it is written.
    HANDLE h = ::CreateFileA(pszFile, FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD dwWritten = 0;
    ::WriteFile(h, strLine.GetString(), static_cast<DWORD>(strLine.GetLength()), &dwWritten,
                nullptr);
    ::CloseHandle(h);
}

}  // namespace

CStringA FormatLogTime(const SYSTEMTIME& st)
{
    CStringA s;
    s.Format("%d-%d-%d %d:%d:%d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    return s;
}

CStringA MakeLogFileName(const char* pszFolder, const char* pszTimeText, DWORD dwProcessId)
{
    CStringA strTime(pszTimeText);
    // File names cannot hold ':', so a time part 9:5:7 becomes 9.5.7.
    strTime.Replace(':', '.');
    CStringA s;
    s.Format("%s\\%s %d.log", pszFolder, strTime.GetString(), static_cast<int>(dwProcessId));
    return s;
}

CStringA GetLogFilePath()
{
    return LogFilePath();
}

void WriteLog(const wchar_t* pszFile, const wchar_t* pszFormat, ...)
{
    if (pszFormat == nullptr)
        return;
    wchar_t szMessage[kLogMessageChars];
    szMessage[0] = L'\0';
    va_list args;
    va_start(args, pszFormat);
    WinKit::FormatBufferVW(szMessage, kLogMessageChars, pszFormat, args);
    va_end(args);
    // Terminates the buffer even if the formatter left it full.
    szMessage[kLogMessageChars - 1] = L'\0';

    SYSTEMTIME st;
    ::GetLocalTime(&st);
    const CStringA strTime = FormatLogTime(st);
    CStringA strLine;
    strLine.Format("<%s> %s\r\n", strTime.GetString(), CStringA(szMessage).GetString());

    // A named file is written without touching the run's own file or its path.
    if (pszFile != nullptr) {
        AppendLine(CStringA(pszFile), strLine);
        return;
    }
    CStringA& strPath = LogFilePath();
    if (strPath.IsEmpty()) {
        const CStringA strFolder =
            GetPathDirectoryA(GetModuleFileNameStrA(nullptr)) + "log\\update";
        MakeDirAndWait(strFolder);
        // The name uses the time text of this first line, so it is fixed by the first call without
        // a named file.
        strPath = MakeLogFileName(strFolder, strTime, ::GetCurrentProcessId());
    }
    AppendLine(strPath, strLine);
}
