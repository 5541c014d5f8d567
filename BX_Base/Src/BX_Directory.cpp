/*
 * Creates a folder and any missing parents. It returns 1 when the last folder is created, 0 when
 * it already exists as a folder, and -1 on any error.
 */
#include "BX_Directory.h"

#include <cwchar>

int CreateDirectoryRecursive(const wchar_t* pszPath, LPSECURITY_ATTRIBUTES pAttributes)
{
    if (pszPath == nullptr) {
        return -1;
    }
    const size_t nLength = std::wcslen(pszPath);
    if (nLength >= MAX_PATH || nLength == 0) {
        return -1;
    }

    wchar_t szPart[MAX_PATH];
    bool bFirstSeparator = true;
    // Each backslash after the first ends a parent that is created in turn; for C:\a\b\c these are
    // C:\a and C:\a\b. A trailing backslash is skipped.
    for (size_t i = 0; i < nLength; ++i) {
        szPart[i] = pszPath[i];
        if (pszPath[i] != L'\\' || i + 1 == nLength) {
            continue;
        }
        if (bFirstSeparator) {  // the drive part (or the root) is never created
            bFirstSeparator = false;
            continue;
        }
        szPart[i] = L'\0';
        if (!::CreateDirectoryW(szPart, pAttributes) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return -1;
        }
        szPart[i] = L'\\';
    }

    if (::CreateDirectoryW(pszPath, pAttributes)) {
        return 1;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
        return -1;
    }
    // "Already exists" also answers for a file of that name: only a folder counts.
    const DWORD dwAttributes = ::GetFileAttributesW(pszPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return -1;
    }
    return 0;
}
