/*
 * Parses the updater's "-KEY value" command line into QZ_Settings. ParseCommandLine calls
 * ParseNextSwitch repeatedly; each call splits the remaining text by the platform's argument
 * rules, takes out the first pair and rewrites the remainder as quoted tokens for the next call,
 * so the loop ends when no pair is left. Folder values pass through SetFolder and flag values
 * through FlagOf.
 */
#include "UpdaterCommandLine.h"

#include <windows.h>
#include <shellapi.h>

namespace {

// The argument vector of a command line, freed with LocalFree.
class CArgv {
public:
    explicit CArgv(const wchar_t* pszLine) : m_pArgv(::CommandLineToArgvW(pszLine, &m_nCount)) {}
    ~CArgv()
    {
        if (m_pArgv != nullptr)
            ::LocalFree(m_pArgv);
    }
    CArgv(const CArgv&) = delete;
    CArgv& operator=(const CArgv&) = delete;
    int GetCount() const { return m_pArgv != nullptr ? m_nCount : 0; }
    const wchar_t* operator[](int i) const { return m_pArgv[i]; }

private:
    // Declared before m_pArgv so its default is set first and CommandLineToArgvW, called in
    // m_pArgv's initializer, then writes the real count; in the other order the count would be
    // reset to 0.
    int m_nCount = 0;
    LPWSTR* m_pArgv;
};

// Example: "C:/Client" becomes "C:\Client\"; an empty value becomes "\".
void SetFolder(CStringW& strMember, const CStringW& strValue)
{
    strMember = strValue;
    strMember.Replace(L'/', L'\\');
    if (strMember.IsEmpty() || strMember[strMember.GetLength() - 1] != L'\\')
        strMember += L'\\';
}

// Only the exact text "0" clears a flag; "1", "yes" or "false" all set it.
int FlagOf(const CStringW& strValue)
{
    return strValue == L"0" ? 0 : 1;
}

}  // namespace

BOOL ParseNextSwitch(CStringW& strKey, CStringW& strValue, CStringW& strRest)
{
    if (strRest.IsEmpty())
        return FALSE;
    CStringW strWork(strRest);
    strWork.Replace(L'/', L'\\');
    // A quoted folder that ends in a backslash would otherwise swallow its closing quote.
    strWork.Replace(L"\\\"", L"\"");
    CArgv argv(strWork);
    BOOL bFound = FALSE;
    // Tokens before the first pair, such as the program path, are dropped; a '-' token with
    // nothing after it is not a pair.
    for (int i = 0; i < argv.GetCount(); ++i) {
        const wchar_t* pszToken = argv[i];
        if (bFound) {
            // Each later token is re-quoted so values with blanks survive the next split, e.g. -X
            // "a b" leaves the rest as "-X" "a b" followed by a blank.
            strRest += L'"';
            strRest += pszToken;
            strRest += L"\" ";
            continue;
        }
        if (pszToken[0] == L'-' && i + 1 < argv.GetCount()) {
            strKey = pszToken + 1;
            strValue = argv[i + 1];
            strRest.Empty();
            bFound = TRUE;
            // Skips the value so a value that itself starts with '-' is never read as the next
            // key.
            ++i;
        }
    }
    if (!bFound)
        strRest.Empty();
    return bFound;
}

void ParseCommandLine(const wchar_t* pszCommandLine, QZ_Settings& s)
{
    CStringW strRest(pszCommandLine != nullptr ? pszCommandLine : L"");
    CStringW strKey, strValue;
    // Keys compare upper-cased, so -cltpath and -CLTPATH are the same key.
    while (ParseNextSwitch(strKey, strValue, strRest)) {
        strKey.MakeUpper();
        if (strKey == L"DOWNLOADPATH") {
            SetFolder(s.DOWNLOADPATH, strValue);
        } else if (strKey == L"CLTPATH") {
            SetFolder(s.CLTPATH, strValue);
        } else if (strKey == L"XMLPATH") {
            s.XMLPATH = strValue;
        } else if (strKey == L"APPFULLPATH") {
            s.APPFULLPATH = strValue;
        } else if (strKey == L"PRODUCTNAME") {
            s.PRODUCTNAME = strValue;
        } else if (strKey == L"SKIPWELCOMEPANE") {
            s.SKIPWELCOMEPANE = FlagOf(strValue);
        } else if (strKey == L"CLEARLOCALFILEINFO") {
            s.CLEARLOCALFILEINFO = FlagOf(strValue);
        } else if (strKey == L"DELETETMPFILE") {
            s.DELETETMPFILE = FlagOf(strValue);
        }
    }
}

CStringW FirstCommandLineToken(const wchar_t* pszCommandLine)
{
    // CommandLineToArgvW gives the running program's path for an empty line, so "" is answered
    // here instead.
    if (pszCommandLine == nullptr || pszCommandLine[0] == L'\0')
        return CStringW();
    CArgv argv(pszCommandLine);
    return argv.GetCount() > 0 ? CStringW(argv[0]) : CStringW();
}
