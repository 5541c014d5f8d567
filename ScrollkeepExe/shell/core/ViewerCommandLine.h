// The viewer's command line: the contract with the client program that starts it.
//
// The client starts the viewer with the owner's ID and the start keyword, "A-B-keyword", where A
// and B are the two decimal parts of the owner's ID. In front of that it may name a person to open,
// "[V-U]", or a meeting or group, "(K-T)" (K 1 a meeting whose key is T, K 2 the group numbered T).
// Any other line is a user start, which asks for the ID and the password.
//
// The line is taken exactly as the system passes it: no quotes or blanks are removed, and the
// keyword is compared case-sensitively with everything after the last "-", so a trailing blank
// makes a user start. Numbers convert as the runtime's text-to-integer conversion reads them
// (leading blanks, one sign, digits up to the first other character) so every unsigned 32-bit ID
// part comes through (2^31 to 2^32-1 included); a number above 4294967295 makes its ID invalid
// (both parts 0) instead of wrapping into another owner's.
//
// Plain logic, no windows; any thread.
#pragma once

#include <windows.h>

#include "UserID.h"
#include "WinKit/Strings.h"

enum class ViewerStartForm {
    User,     // any line that is not a client start: the login window
    Plain,    // A-B-keyword
    Person,   // [V-U]A-B-keyword
    Command,  // (K-T)A-B-keyword
};

struct ViewerStart {
    ViewerStartForm form = ViewerStartForm::User;
    CUserID owner;     // client starts only
    CUserID peer;      // plain form: the owner itself; person form: V-U
    DWORD dwKind = 0;  // command form: the value of K (1 meeting, 2 group, others nothing)
    CStringW strText;  // command form: T, the meeting key or the group number's text

    bool IsClientStart() const { return form != ViewerStartForm::User; }
};

// The value of a decimal text: leading blanks (space, tab, line feed, vertical tab, form feed,
// carriage return) and one "+" or "-" are skipped, digits are read up to the first other
// character, a text without digits gives 0; a minus sign negates the value in unsigned
// arithmetic. Reads at most nLength characters (-1: up to the terminator). A value above
// 4294967295 gives 0 and sets *pbOverflow (when given; it is left alone otherwise).
DWORD ViewerTextToUInt32(const wchar_t* pszText, int nLength = -1, bool* pbOverflow = nullptr);

// Decides the form of a start from the command line and the configured start keyword.
ViewerStart ParseViewerCommandLine(const wchar_t* pszLine, const wchar_t* pszKeyword);
