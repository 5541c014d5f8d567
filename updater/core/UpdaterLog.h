// The updater's log: one ANSI line "<time> message\r\n" per call, in a file of its own per run
// under the program folder ("log\update\<time of the first line> <process id>.log").
//
// Contract: the file name is fixed by the first line and kept for the run. A line or a file that
// cannot be written is lost silently. No lock: every caller is on the UI thread.
#pragma once

#include <windows.h>

#include "WinKit/Strings.h"

// Size of the message buffer, terminator included; a longer message is cut there.
constexpr int kLogMessageChars = 1024;

// Appends one line. pszFile null: the run's own file.
void WriteLog(const wchar_t* pszFile, const wchar_t* pszFormat, ...);

// "%d-%d-%d %d:%d:%d" of the local time (no leading zeros).
CStringA FormatLogTime(const SYSTEMTIME& st);
// "<folder>\<time text with ':' as '.'> <pid>.log".
CStringA MakeLogFileName(const char* pszFolder, const char* pszTimeText, DWORD dwProcessId);
// The run's file once the first line has fixed it, else "".
CStringA GetLogFilePath();
