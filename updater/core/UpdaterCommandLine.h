// The updater's key-value command line: "-KEY value" pairs, keys without regard to case.
#pragma once

#include "WinKit/Strings.h"

// The settings the command line gives, with their defaults before parsing.
struct QZ_Settings {
    CStringW CLTPATH;
    CStringW XMLPATH;
    CStringW DOWNLOADPATH;
    int CLEARLOCALFILEINFO = 0;
    int DELETETMPFILE = 1;
    int SKIPWELCOMEPANE = 0;
    CStringW APPFULLPATH;
    CStringW PRODUCTNAME;
};

// Takes the first key-value pair out of strRest and rewrites strRest to what follows it (each
// further token quoted and followed by a blank). FALSE when no pair is left.
BOOL ParseNextSwitch(CStringW& strKey, CStringW& strValue, CStringW& strRest);

// Reads every pair of the whole command line (program path included) into settings. Folder
// values get '\' for '/' and a trailing '\'; flags are 0 only for the exact value "0"; unknown
// keys are skipped; a key given twice keeps its last value.
void ParseCommandLine(const wchar_t* pszCommandLine, QZ_Settings& settings);

// The first token of a command line by the platform's rules ("" when there is none).
CStringW FirstCommandLineToken(const wchar_t* pszCommandLine);
