// Conversion between wide text (UTF-16LE units) and UTF-8, the form in which wide text is stored
// and exchanged as bytes (byte streams, the client's records, the history database, legacy files).
//
// Encoding works one UTF-16 unit at a time: 1 to 3 bytes per unit, a surrogate half encoded by
// itself like any other unit (the client reads exactly this form).
//
// Decoding accepts what the writers of our data produce: 1- to 3-byte sequences, and 4-byte
// sequences (written by SQLite for characters beyond U+FFFF), which become a surrogate pair.
// Malformed input never fails: a lead byte is classified by its bits 7, 5 and 4 alone, a 4-byte
// lead without three continuation bytes naming U+10000..U+10FFFF yields no unit and takes one byte,
// and a sequence that the end of the text cuts off is completed with zero bits. Decoding stops at
// the first zero byte and never reads past it.
//
// Null text pointers are read as empty text.
#pragma once

#include "WinKit/Strings.h"

// out becomes the UTF-8 form of text (Utf8Length bytes).
void CStringWToUtf8(CStringA& strOut, const wchar_t* pszText);
// out becomes the decoded text; it ends at its first NUL.
void Utf8ToCStringW(CStringW& strOut, const char* pszUtf8);

// Encodes src into dst: at most cbDst - 1 bytes, then a zero byte; the output stops at the limit
// even inside a sequence. Returns the bytes written + 1, or 0 (nothing written) when dst is null
// or cbDst is not positive.
int Utf16ToUtf8(char* pDst, const wchar_t* pszSrc, int cbDst);
// UTF-8 bytes of text, without terminator.
int Utf8Length(const wchar_t* pszText);

// Decodes src into dst: at most cchDst - 1 units, then a NUL. A surrogate pair that does not fit
// whole is left out. Returns the units written + 1, or 0 (nothing written) when dst is null or
// cchDst is not positive.
int Utf8ToUtf16(wchar_t* pDst, const char* pszSrc, int cchDst);
// The number of UTF-16 units that decoding produces.
int CountUtf8Chars(const char* pszUtf8);

// Two-pass encoder for exactly nCount units (NULs included, no terminator written). When *pLen is 0
// on entry it stores the bytes the units need; otherwise *pLen is the size of dst, the units are
// encoded (whole sequences only, never past that size) and *pLen receives the bytes written.
void EncodeUtf8(const wchar_t* pSrc, int nCount, char* pDst, int* pLen);

// 4 + the UTF-8 bytes of the text: the size of a string in the legacy files' form.
int GetStringStreamSize(const CStringW& strText);
