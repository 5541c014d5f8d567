/*
 * Helpers for the path texts the updater builds and checks. MakeClientPathIn joins engine-given
 * relative paths onto the client folder and IsPathInsideClientFolder rejects those that could
 * leave it; BuildSwitch writes the quoted switches that ParseNextSwitch reads back. The rest wrap
 * system calls for full paths, module folders, folder tests and folder creation; most treat a zero
 * or buffer-filling result as failure and answer "" or FALSE, while NormalizePathText cuts
 * instead.
 */
#include "UpdaterPaths.h"

#include <shlobj.h>

#include <vector>

namespace {

constexpr DWORD kAnsiPathChars = 10240;

bool IsSlash(wchar_t ch)
{
    return ch == L'/' || ch == L'\\';
}

// Takes off at most one prefix: "./bin/a.dll" gives "bin/a.dll", "//srv/x" gives "/srv/x", "../x"
// is left as it is.
const wchar_t* SkipClientPrefix(const wchar_t* p)
{
    if (p[0] == L'.' && IsSlash(p[1]))
        return p + 2;
    if (IsSlash(p[0]))
        return p + 1;
    return p;
}

}  // namespace

CStringW MakeClientPathIn(const CStringW& strClientFolder, const wchar_t* pszRelative)
{
    if (pszRelative == nullptr || pszRelative[0] == L'\0')
        return CStringW();
    // strClientFolder must already end in '\'; e.g. "C:\Client\" and ".\bin\a.dll" give
    // "C:\Client\bin\a.dll", other slashes are kept.
    return strClientFolder + SkipClientPrefix(pszRelative);
}

BOOL IsPathInsideClientFolder(const wchar_t* pszRelative)
{
    if (pszRelative == nullptr || pszRelative[0] == L'\0')
        return FALSE;
    const wchar_t* p = SkipClientPrefix(pszRelative);
    // A slash left after one prefix is taken off means a root or UNC start, e.g. "//srv/x" or
    // "\\srv\x".
    if (p[0] == L'\0' || IsSlash(p[0]))
        return FALSE;
    for (const wchar_t* q = p; *q != L'\0'; ++q) {
        if (*q == L':')
            return FALSE;
    }
    // Components, split at either slash; ".." climbs out of the folder.
    const wchar_t* pStart = p;
    for (const wchar_t* q = p;; ++q) {
        if (*q == L'\0' || IsSlash(*q)) {
            // Only a component of exactly two dots is refused: "a/../b" is outside, "a..b" and
            // "..." are not.
            if (q - pStart == 2 && pStart[0] == L'.' && pStart[1] == L'.')
                return FALSE;
            if (*q == L'\0')
                break;
            pStart = q + 1;
        }
    }
    return TRUE;
}

CStringW BuildSwitch(const wchar_t* pszKey, const wchar_t* pszValue)
{
    if (pszKey == nullptr || pszValue == nullptr || pszValue[0] == L'\0')
        return CStringW();
    CStringW s(L" -");
    s += pszKey;
    // The value is quoted; a folder ending in '\' gives -CLTPATH "C:\Client\", which
    // ParseNextSwitch unescapes when it reads it back.
    s += L" \"";
    s += pszValue;
    s += L'"';
    return s;
}

CStringW NormalizePathText(const wchar_t* pszPath, BOOL bAddSlash)
{
    CStringW s;
    if (pszPath != nullptr && pszPath[0] != L'\0') {
        wchar_t szFull[2048];
        const DWORD n = ::GetFullPathNameW(pszPath, 2048, szFull, nullptr);
        if (n > 0) {
            // A path that does not fit arrives empty from the system; cut what did arrive.
            szFull[n < 2048 ? n : 2047] = L'\0';
            s = szFull;
        }
    }
    if (bAddSlash && !s.IsEmpty() && !IsSlash(s[s.GetLength() - 1]))
        s += L'\\';
    return s;
}

CStringW GetModuleDirectory(HMODULE hModule)
{
    wchar_t szPath[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(hModule, szPath, MAX_PATH);
    // A result of MAX_PATH means the name was cut, so it is treated like a failure.
    if (n == 0 || n >= MAX_PATH)
        return CStringW();
    CStringW s(szPath);
    const int i = s.ReverseFind(L'\\');
    // Example: "C:\Client\Renewell.exe" gives "C:\Client".
    return i >= 0 ? s.Left(i) : CStringW();
}

BOOL CreateDirectoryPath(const wchar_t* pszPath)
{
    if (pszPath == nullptr)
        return FALSE;
    CStringW s(pszPath);
    s.TrimRight(L'\\');
    if (s.IsEmpty())
        return FALSE;
    const DWORD dwAttr = ::GetFileAttributesW(s);
    if (dwAttr != INVALID_FILE_ATTRIBUTES && (dwAttr & FILE_ATTRIBUTE_DIRECTORY))
        return TRUE;
    BOOL bOk = TRUE;
    bool bFirst = true;
    // Each '\' position and the end of the text mark a prefix to create; only '\' separates parts,
    // '/' does not.
    for (int i = 0; i <= s.GetLength(); ++i) {
        if (i < s.GetLength() && s[i] != L'\\')
            continue;
        // Example "C:\A\B": the '\' at 2 ("C:") is skipped, then "C:\A" and "C:\A\B" are created;
        // a text without '\' is created as one folder at the end.
        if (bFirst) {  // the drive (or the server of a UNC path) is never created
            bFirst = false;
            if (i < s.GetLength())
                continue;
        }
        if (i == 0)
            continue;
        CStringW strPart = s.Left(i);
        if (::CreateDirectoryW(strPart, nullptr)) {
            ::SetFileAttributesW(strPart, FILE_ATTRIBUTE_NORMAL);
        } else if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            // A failed level does not stop the loop; the result is decided by whether the whole
            // folder exists afterwards.
            bOk = FALSE;
        }
    }
    const DWORD dwEnd = ::GetFileAttributesW(s);
    return bOk && dwEnd != INVALID_FILE_ATTRIBUTES && (dwEnd & FILE_ATTRIBUTE_DIRECTORY);
}

CStringA GetFullPathA(const char* pszName)
{
    if (pszName == nullptr || pszName[0] == '\0')
        return CStringA();
    std::vector<char> buf(kAnsiPathChars);
    const DWORD n = ::GetFullPathNameA(pszName, kAnsiPathChars, buf.data(), nullptr);
    // A result of the buffer size or more is the size the system needs, not a path, so it counts
    // as failure.
    if (n == 0 || n >= kAnsiPathChars)
        return CStringA();
    return CStringA(buf.data());
}

CStringA GetFullPathPartsA(const char* pszName)
{
    if (pszName == nullptr || pszName[0] == '\0')
        return CStringA();
    std::vector<char> buf(kAnsiPathChars);
    char* pFile = nullptr;
    const DWORD n = ::GetFullPathNameA(pszName, kAnsiPathChars, buf.data(), &pFile);
    // pFile is null when the path ends in a separator, so "C:\a\" gives "" while "C:\a\b.exe"
    // gives "b.exe".
    if (n == 0 || n >= kAnsiPathChars || pFile == nullptr)
        return CStringA();
    return CStringA(pFile);
}

CStringA GetPathDirectoryA(const char* pszPath)
{
    CStringA s = GetFullPathA(pszPath);
    s.Replace('/', '\\');
    const int i = s.ReverseFind('\\');
    // Example: "C:\a\b.exe" gives "C:\a\"; a failed full path gives "".
    return i >= 0 ? s.Left(i + 1) : CStringA();
}

CStringA GetModuleFileNameStrA(HMODULE hModule)
{
    std::vector<char> buf(kAnsiPathChars);
    const DWORD n = ::GetModuleFileNameA(hModule, buf.data(), kAnsiPathChars);
    if (n == 0 || n >= kAnsiPathChars)
        return CStringA();
    return CStringA(buf.data());
}

BOOL DirectoryExists(const char* pszPath)
{
    if (pszPath == nullptr || pszPath[0] == '\0')
        return FALSE;
    CStringW s(GetFullPathA(pszPath));
    if (s.IsEmpty())
        return FALSE;
    s.Replace(L'/', L'\\');
    if (s[s.GetLength() - 1] != L'\\')
        s += L'\\';
    // Lists "<folder>\*"; this succeeds only when the folder exists and can be listed, and fails
    // for a file.
    s += L'*';
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW(s, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    ::FindClose(h);
    return TRUE;
}

BOOL MakeDirAndWait(const char* pszPath)
{
    if (pszPath == nullptr || pszPath[0] == '\0')
        return FALSE;
    CStringW strWide(GetFullPathA(pszPath));
    ::SHCreateDirectory(nullptr, strWide);
    // Waits up to 60 times 50 ms (3 seconds) for the folder to show, then checks one last time.
    for (int i = 0; i < 60 && !DirectoryExists(pszPath); ++i)
        ::Sleep(50);
    return DirectoryExists(pszPath);
}
