// The start keyword: the word the client puts at the end of its command line. It is the only
// thing that tells a client start (which skips the password) from a user start, so it is a
// setting shared with the client rather than a constant of the program: the file "scrollkeep.ini"
// beside the viewer may give it as
//
//   [client]
//   startkeyword=plinth
//
// A missing file, section or key, or a value that is not a word of six lowercase ASCII letters,
// gives the default "plinth". Plain logic apart from the one profile read; any thread.
#pragma once

#include "WinKit/Strings.h"

extern const wchar_t kDefaultStartKeyword[];
extern const wchar_t kStartKeywordFile[];

// True for exactly six characters 'a' to 'z'.
bool IsValidStartKeyword(const wchar_t* pszKeyword);
// The configured value when it is valid, else the default.
CStringW ResolveStartKeyword(const wchar_t* pszConfigured);
// Reads the setting from strProgramFolder (with or without its trailing backslash).
CStringW ReadStartKeyword(const CStringW& strProgramFolder);
