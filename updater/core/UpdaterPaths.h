// Path texts of the updater: client-folder paths, restart switches, full paths, and the folder and
// module helpers of its log and dumps.
#pragma once

#include <windows.h>

#include "WinKit/Strings.h"

// strClientFolder + strRelative without a leading "./", ".\" (two characters) or "/", "\" (one);
// "" for an empty relative path.
CStringW MakeClientPathIn(const CStringW& strClientFolder, const wchar_t* pszRelative);

// TRUE when a relative path given by the engine stays inside the client folder once
// MakeClientPathIn has joined it: no drive or stream (':'), no root or UNC start left after the
// prefix is taken off, no ".." component. An empty path is not inside.
BOOL IsPathInsideClientFolder(const wchar_t* pszRelative);

// " -KEY \"value\"", or "" when the key or value is missing or the value is empty.
CStringW BuildSwitch(const wchar_t* pszKey, const wchar_t* pszValue);

// The full path of the text (GetFullPathNameW into 2048 characters; a longer result is cut at
// 2047), with '\' appended when bAddSlash is set and it ends in neither '/' nor '\'.
CStringW NormalizePathText(const wchar_t* pszPath, BOOL bAddSlash);

// The module's folder without its trailing '\'; "" when the name cannot be read.
CStringW GetModuleDirectory(HMODULE hModule);
// Creates the folder and every missing parent; TRUE at once when it exists.
BOOL CreateDirectoryPath(const wchar_t* pszPath);

// ANSI path functions (buffers of 10240 characters).
CStringA GetFullPathA(const char* pszName);
CStringA GetFullPathPartsA(const char* pszName);  // file-name part of the full path
CStringA GetPathDirectoryA(const char* pszPath);  // folder with its trailing '\'
CStringA GetModuleFileNameStrA(HMODULE hModule);
BOOL DirectoryExists(const char* pszPath);
BOOL MakeDirAndWait(const char* pszPath);
