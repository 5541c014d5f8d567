// The start keyword: the word the client puts at the end of its command line. It is the only
// thing that tells a client start (which skips the password) from a user start, so it is a
// setting shared with the client rather than a constant of the program: the file "scrollkeep.ini"
// beside the viewer may give it as
//
//   [client]
//   startkeyword=plinth
//
// A missing file, section or key, or a value that is not a word of six lowercase ASCII letters,
// gives the default "plinth".
//
// The quit text is the other key shared with the client: the text of its quit request. The same
// section may give it as quittext=...; a missing or empty value, one longer than 63 characters or
// one with a character outside printable ASCII gives the default "uch_ifveh". It is compared byte
// for byte with the request's 8-bit text.
//
// Plain logic apart from the profile reads; any thread.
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

extern const char kDefaultQuitText[];
// The configured quit text when it is usable, else the default.
CStringA ResolveQuitText(const wchar_t* pszConfigured);
CStringA ReadQuitText(const CStringW& strProgramFolder);
