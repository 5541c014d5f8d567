// The viewer's built-in texts: user texts the resource library has no string for, in the three
// languages of the resource libraries. Shown in the language of the resource library in use.
#pragma once

#include "WinKit/BuiltinText.h"
#include "WinKit/Strings.h"

enum ViewerText {
    kTextFileNotWritten,     // an export could not write its file
    kTextHistoryNotDeleted,  // the store refused a delete
    kViewerTextCount,
};

// The text in that language.
const wchar_t* ViewerTextIn(ViewerText nText, WinKit::TextLanguage language);

// The language of the resource library in use: that of its string table with the box caption.
WinKit::TextLanguage ViewerTextLanguage();

// The text in the language in use.
CStringW ViewerBuiltinText(ViewerText nText);
