// Growable arrays of strings: the BX_Array members on CStringW elements (new elements are the
// empty string, elements cut off or destroyed are released, assignment shares the buffer) plus a
// search that ignores case.
#pragma once

#include "BX_Plex.h"
#include "WinKit/Strings.h"

class BX_StringArray : public BX_Array<CStringW> {
public:
    // The first index from nStart on whose string equals sText without regard to case; -1 when
    // none or when nStart lies outside the array.
    int FindNoCase(const CStringW& sText, int nStart = 0) const;
};

// The same on 8-bit strings (ANSI code page); the search ignores case as _stricmp does.
class BX_StringArrayA : public BX_Array<CStringA> {
public:
    int FindNoCase(const CStringA& sText, int nStart = 0) const;
};

// Hash traits for maps keyed by 8-bit strings compared without regard to case (_stricmp): the hash
// is hash * 33 + each byte, ASCII letters lower-cased and the byte taken as a signed 8-bit number,
// starting from 0.
struct BX_NoCaseTraitsA {
    static UINT Hash(const CStringA& sKey);
    static bool Equal(const CStringA& a, const CStringA& b);
};
