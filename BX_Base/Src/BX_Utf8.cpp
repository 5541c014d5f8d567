#include "BX_Utf8.h"

#include <cstring>

namespace {

// Encodes one UTF-16 unit; returns its byte count (1 to 3).
int EncodeUnit(unsigned u, unsigned char* b)
{
    if (u < 0x80) {
        b[0] = static_cast<unsigned char>(u);
        return 1;
    }
    if (u < 0x800) {
        b[0] = static_cast<unsigned char>(0xC0 + (u >> 6));
        b[1] = static_cast<unsigned char>(0x80 + (u & 0x3F));
        return 2;
    }
    b[0] = static_cast<unsigned char>(0xE0 + (u >> 12));
    b[1] = static_cast<unsigned char>(0x80 + ((u >> 6) & 0x3F));
    b[2] = static_cast<unsigned char>(0x80 + (u & 0x3F));
    return 3;
}

int UnitLength(unsigned u)
{
    return u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
}

bool IsContinuation(unsigned b)
{
    return (b & 0xC0) == 0x80;
}

// Decodes the sequence at p (which is not the terminator) into up to two units and moves p past
// it. Never reads past a zero byte: a sequence cut off by the end takes zero bits for its missing
// bytes and leaves p on the terminator.
int DecodeSequence(const unsigned char*& p, wchar_t* pUnits)
{
    const unsigned b0 = p[0];
    if ((b0 & 0x80) == 0) {
        pUnits[0] = static_cast<wchar_t>(b0);
        p += 1;
        return 1;
    }
    if ((b0 & 0x20) == 0) {
        const unsigned b1 = p[1];
        pUnits[0] = static_cast<wchar_t>(((b0 & 0x1F) << 6) + (b1 & 0x3F));
        p += b1 != 0 ? 2 : 1;
        return 1;
    }
    if ((b0 & 0x10) == 0) {
        const unsigned b1 = p[1];
        const unsigned b2 = b1 != 0 ? p[2] : 0;
        pUnits[0] = static_cast<wchar_t>(((b0 & 0x0F) << 12) + ((b1 & 0x3F) << 6) + (b2 & 0x3F));
        p += b1 == 0 ? 1 : (b2 == 0 ? 2 : 3);
        return 1;
    }
    // Four-byte form: only a complete sequence for U+10000..U+10FFFF becomes a surrogate pair.
    // Reading stops at the first byte that is not a continuation (the terminator included).
    if ((b0 & 0xF8) == 0xF0 && IsContinuation(p[1]) && IsContinuation(p[2]) &&
        IsContinuation(p[3])) {
        const unsigned cp =
            ((b0 & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            const unsigned v = cp - 0x10000;
            pUnits[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
            pUnits[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
            p += 4;
            return 2;
        }
    }
    p += 1;
    return 0;
}

const unsigned char* AsBytes(const char* psz)
{
    return reinterpret_cast<const unsigned char*>(psz != nullptr ? psz : "");
}

}  // namespace

int Utf8Length(const wchar_t* pszText)
{
    int n = 0;
    if (pszText != nullptr) {
        for (; *pszText != 0; ++pszText) {
            n += UnitLength(static_cast<unsigned>(*pszText));
        }
    }
    return n;
}

int Utf16ToUtf8(char* pDst, const wchar_t* pszSrc, int cbDst)
{
    if (pDst == nullptr || cbDst <= 0) {
        return 0;
    }
    const int nLimit = cbDst - 1;
    int n = 0;
    if (pszSrc != nullptr) {
        for (; *pszSrc != 0 && n < nLimit; ++pszSrc) {
            unsigned char b[3];
            const int k = EncodeUnit(static_cast<unsigned>(*pszSrc), b);
            for (int i = 0; i < k && n < nLimit; ++i) {
                pDst[n++] = static_cast<char>(b[i]);
            }
        }
    }
    pDst[n] = 0;
    return n + 1;
}

int CountUtf8Chars(const char* pszUtf8)
{
    const unsigned char* p = AsBytes(pszUtf8);
    int n = 0;
    while (*p != 0) {
        wchar_t units[2];
        n += DecodeSequence(p, units);
    }
    return n;
}

int Utf8ToUtf16(wchar_t* pDst, const char* pszSrc, int cchDst)
{
    if (pDst == nullptr || cchDst <= 0) {
        return 0;
    }
    const int nLimit = cchDst - 1;
    const unsigned char* p = AsBytes(pszSrc);
    int n = 0;
    while (*p != 0) {
        // Most stored text is ASCII: a run of it is copied unit by unit.
        while (*p != 0 && *p < 0x80 && n < nLimit) {
            pDst[n++] = static_cast<wchar_t>(*p++);
        }
        if (*p == 0 || n >= nLimit) {
            break;
        }
        wchar_t units[2];
        const int k = DecodeSequence(p, units);
        if (n + k > nLimit) {
            break;
        }
        for (int i = 0; i < k; ++i) {
            pDst[n++] = units[i];
        }
    }
    pDst[n] = 0;
    return n + 1;
}

void CStringWToUtf8(CStringA& strOut, const wchar_t* pszText)
{
    const int nLength = Utf8Length(pszText);
    CStringA strWork;
    char* p = strWork.GetBufferSetLength(nLength);
    Utf16ToUtf8(p, pszText, nLength + 1);
    strWork.ReleaseBufferSetLength(nLength);
    strOut = strWork;
}

void Utf8ToCStringW(CStringW& strOut, const char* pszUtf8)
{
    // A short text is decoded once, into a buffer here, and copied: a sequence never gives more
    // units than it has bytes, so the buffer holds all of it. Longer ones are counted first.
    const size_t kShort = 1024;
    const char* pszBytes = reinterpret_cast<const char*>(AsBytes(pszUtf8));
    if (std::strlen(pszBytes) < kShort) {
        wchar_t buf[kShort];
        Utf8ToUtf16(buf, pszBytes, static_cast<int>(kShort));
        // A zero unit decoded from the input (an overlong or cut-off sequence) ends the text.
        strOut = CStringW(buf);
        return;
    }
    const int nCount = CountUtf8Chars(pszUtf8);
    CStringW strWork;
    wchar_t* p = strWork.GetBufferSetLength(nCount);
    Utf8ToUtf16(p, pszUtf8, nCount + 1);
    // A zero unit decoded from the input (an overlong or cut-off sequence) ends the text.
    strWork.ReleaseBuffer(-1);
    strOut = strWork;
}

void EncodeUtf8(const wchar_t* pSrc, int nCount, char* pDst, int* pLen)
{
    if (pLen == nullptr) {
        return;
    }
    if (pSrc == nullptr || nCount <= 0) {
        *pLen = 0;
        return;
    }
    if (*pLen == 0) {
        int n = 0;
        for (int i = 0; i < nCount; ++i) {
            n += UnitLength(static_cast<unsigned>(pSrc[i]));
        }
        *pLen = n;
        return;
    }
    if (pDst == nullptr) {
        *pLen = 0;
        return;
    }
    const int nCapacity = *pLen;
    int n = 0;
    for (int i = 0; i < nCount; ++i) {
        unsigned char b[3];
        const int k = EncodeUnit(static_cast<unsigned>(pSrc[i]), b);
        if (n + k > nCapacity) {
            break;
        }
        std::memcpy(pDst + n, b, static_cast<size_t>(k));
        n += k;
    }
    *pLen = n;
}

int GetStringStreamSize(const CStringW& strText)
{
    int nBytes = 0;
    EncodeUtf8(strText.GetString(), strText.GetLength(), nullptr, &nBytes);
    return 4 + nBytes;
}
