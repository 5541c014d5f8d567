// Processes by the path of their program file: ending other copies of the updater and finding the
// running client before an install.
#pragma once

#include <windows.h>

// Ids of the processes whose main module is the file at pszPath (compared without regard to
// case); at most nMax ids are stored, the walk stops there. pIds null or nMax 0 only counts.
// 0 when the path does not exist.
unsigned FindProcessesByPath(const wchar_t* pszPath, DWORD* pIds, unsigned nMax);

// The first process, other than the calling one, whose main module is the program at pszPath
// (full path, compared without regard to case); 0 when there is none.
DWORD FindProcessIdByPathImpl(const wchar_t* pszPath);
