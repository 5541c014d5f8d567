// Folder creation with all missing parents.
#pragma once

#include <windows.h>

// Creates pszPath and every missing folder above it ("C:\App\data\history" creates C:\App, then
// C:\App\data, then the whole path; the drive part and a trailing "\" are not created separately).
// 1 when the folder was created, 0 when it existed already, -1 on failure (also for a path of 260
// characters or more, and when the path names an existing file).
int CreateDirectoryRecursive(const wchar_t* pszPath, LPSECURITY_ATTRIBUTES pAttributes);
