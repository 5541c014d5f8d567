/*
 * Implements a reference-counted, copy-on-write string in wide and narrow widths, plus bounded
 * printf helpers and the process's resource-instance setting. Each string points at its
 * characters, which follow a StringData header holding the reference count, length and capacity.
 * Copies share one block, and PrepareWrite gives a string a private block before any write. Empty
 * strings point at a static shared buffer, whose negative count keeps it from being counted or
 * freed. Per-width operations go through Ops, and conversions between the widths use the ANSI code
 * page.
 */
#include "WinKit/Strings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <new>

// Release never frees the shared empty buffers (their count is -1); the compiler cannot see that
// the count guards the delete and warns about the static buffer on every inlined path.
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"

// The runtime's own formatters, bound by their import names so that MinGW's replacement printf
// (which C++ headers switch on) never takes their place.
extern "C" {
__declspec(dllimport) int __cdecl _vsnwprintf(wchar_t*, size_t, const wchar_t*, va_list);
__declspec(dllimport) int __cdecl _vsnprintf(char*, size_t, const char*, va_list);
__declspec(dllimport) int __cdecl _vscwprintf(const wchar_t*, va_list);
__declspec(dllimport) int __cdecl _vscprintf(const char*, va_list);
}

namespace WinKit {

namespace {

// Null means the executable module; see GetResourceInstance.
HINSTANCE g_hResourceInstance = nullptr;

// The shared empty buffers: a header that is never counted, followed by one NUL.
struct EmptyBuffer {
    StringData header;
    wchar_t terminator[2];
};
EmptyBuffer g_emptyW = {{-1, 0, 0}, {0, 0}};
EmptyBuffer g_emptyA = {{-1, 0, 0}, {0, 0}};

// Ops maps each operation to the C runtime or Win32 function for one character width.
template <typename Ch> struct Ops;

template <> struct Ops<wchar_t> {
    static size_t Len(const wchar_t* p) { return wcslen(p); }
    static int Cmp(const wchar_t* a, const wchar_t* b) { return wcscmp(a, b); }
    static int ICmp(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }
    static const wchar_t* Chr(const wchar_t* p, wchar_t c) { return wcschr(p, c); }
    static const wchar_t* Str(const wchar_t* p, const wchar_t* s) { return wcsstr(p, s); }
    static size_t CSpn(const wchar_t* p, const wchar_t* set) { return wcscspn(p, set); }
    static bool IsSpace(wchar_t c) { return iswspace(c) != 0; }
    static void Upper(wchar_t* p) { _wcsupr(p); }
    static void Lower(wchar_t* p) { _wcslwr(p); }
    // Count gives the formatted length without the NUL; Print writes at most n characters.
    static int Count(const wchar_t* f, va_list a) { return _vscwprintf(f, a); }
    static int Print(wchar_t* b, size_t n, const wchar_t* f, va_list a)
    {
        return _vsnwprintf(b, n, f, a);
    }
    // Converts from the other width; returns the number of characters written (or needed).
    static int Convert(const char* src, int n, wchar_t* dst, int cap)
    {
        return ::MultiByteToWideChar(CP_ACP, 0, src, n, dst, cap);
    }
    static int LoadRes(HINSTANCE h, UINT id, wchar_t* buf, int cap)
    {
        return ::LoadStringW(h, id, buf, cap);
    }
};

template <> struct Ops<char> {
    static size_t Len(const char* p) { return strlen(p); }
    static int Cmp(const char* a, const char* b) { return strcmp(a, b); }
    static int ICmp(const char* a, const char* b) { return _stricmp(a, b); }
    static const char* Chr(const char* p, char c) { return strchr(p, c); }
    static const char* Str(const char* p, const char* s) { return strstr(p, s); }
    static size_t CSpn(const char* p, const char* set) { return strcspn(p, set); }
    static bool IsSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }
    static void Upper(char* p) { _strupr(p); }
    static void Lower(char* p) { _strlwr(p); }
    static int Count(const char* f, va_list a) { return _vscprintf(f, a); }
    static int Print(char* b, size_t n, const char* f, va_list a) { return _vsnprintf(b, n, f, a); }
    static int Convert(const wchar_t* src, int n, char* dst, int cap)
    {
        return ::WideCharToMultiByte(CP_ACP, 0, src, n, dst, cap, nullptr, nullptr);
    }
    static int LoadRes(HINSTANCE h, UINT id, char* buf, int cap)
    {
        return ::LoadStringA(h, id, buf, cap);
    }
};

// An empty buffer's text starts right after its header; the parameter's type only selects the
// width.
wchar_t* EmptyOf(wchar_t*) { return reinterpret_cast<wchar_t*>(&g_emptyW.header + 1); }
char* EmptyOf(char*) { return reinterpret_cast<char*>(&g_emptyA.header + 1); }

template <typename Ch> int SafeLen(const Ch* p)
{
    // A null pointer counts as length 0.
    return p ? static_cast<int>(Ops<Ch>::Len(p)) : 0;
}

}  // namespace

HINSTANCE GetResourceInstance()
{
    return g_hResourceInstance ? g_hResourceInstance : ::GetModuleHandleW(nullptr);
}

void SetResourceInstance(HINSTANCE hInstance)
{
    g_hResourceInstance = hInstance;
}


template <typename Ch> Ch* CStringBase<Ch>::EmptyData() noexcept
{
    return EmptyOf(static_cast<Ch*>(nullptr));
}

template <typename Ch> StringData* CStringBase<Ch>::Allocate(int nAlloc)
{
    // Room for nAlloc characters plus a NUL; the block starts with one reference and empty text.
    void* p = ::operator new(sizeof(StringData) + (static_cast<size_t>(nAlloc) + 1) * sizeof(Ch));
    StringData* pData = static_cast<StringData*>(p);
    pData->nRefs = 1;
    pData->nDataLength = 0;
    pData->nAllocLength = nAlloc;
    reinterpret_cast<Ch*>(pData + 1)[0] = 0;
    return pData;
}

template <typename Ch> void CStringBase<Ch>::Release(StringData* pData) noexcept
{
    // A negative count marks the shared empty buffer, which is never decremented or freed.
    if (pData->nRefs < 0) {
        return;
    }
    // The decrement is interlocked so strings sharing a block may be released on different
    // threads; whichever drops the last reference frees the block.
    if (::InterlockedDecrement(&pData->nRefs) == 0) {
        ::operator delete(pData);
    }
}

template <typename Ch> CStringBase<Ch>::CStringBase() noexcept : m_pszData(EmptyData()) {}

template <typename Ch>
CStringBase<Ch>::CStringBase(const CStringBase& src) noexcept : m_pszData(src.m_pszData)
{
    // Copies share the block; the shared empty buffer is never counted.
    if (Header()->nRefs >= 0) {
        ::InterlockedIncrement(&Header()->nRefs);
    }
}

template <typename Ch>
CStringBase<Ch>::CStringBase(CStringBase&& src) noexcept : m_pszData(src.m_pszData)
{
    // The source is left as a valid empty string.
    src.m_pszData = EmptyData();
}

template <typename Ch> CStringBase<Ch>::CStringBase(const Ch* psz) : m_pszData(EmptyData())
{
    SetData(psz, SafeLen(psz));
}

template <typename Ch> CStringBase<Ch>::CStringBase(const YCHAR* psz) : m_pszData(EmptyData())
{
    SetConverted(psz, SafeLen(psz));
}

template <typename Ch>
CStringBase<Ch>::CStringBase(const Ch* pch, int nLength) : m_pszData(EmptyData())
{
    // A null pointer gives an empty string whatever nLength says.
    SetData(pch, pch ? nLength : 0);
}

template <typename Ch>
CStringBase<Ch>::CStringBase(const YCHAR* pch, int nLength) : m_pszData(EmptyData())
{
    SetConverted(pch, pch ? nLength : 0);
}

template <typename Ch> CStringBase<Ch>::CStringBase(Ch ch, int nRepeat) : m_pszData(EmptyData())
{
    if (nRepeat > 0) {
        // GetBufferSetLength returns a private block already sized and NUL-terminated at nRepeat.
        Ch* p = GetBufferSetLength(nRepeat);
        for (int i = 0; i < nRepeat; ++i) {
            p[i] = ch;
        }
    }
}

template <typename Ch>
CStringBase<Ch>::CStringBase(const CStringBase<YCHAR>& src) : m_pszData(EmptyData())
{
    SetConverted(src.GetString(), src.GetLength());
}

template <typename Ch> CStringBase<Ch>::~CStringBase()
{
    Release(Header());
}

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::operator=(const CStringBase& src) noexcept
{
    // Assigning from the same buffer does nothing. The new reference is taken before the old one
    // is released.
    if (m_pszData != src.m_pszData) {
        StringData* pOld = Header();
        m_pszData = src.m_pszData;
        if (Header()->nRefs >= 0) {
            ::InterlockedIncrement(&Header()->nRefs);
        }
        Release(pOld);
    }
    return *this;
}

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::operator=(CStringBase&& src) noexcept
{
    if (this != &src) {
        // The self-check keeps a string from releasing the block it would then adopt.
        Release(Header());
        m_pszData = src.m_pszData;
        src.m_pszData = EmptyData();
    }
    return *this;
}

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::operator=(const Ch* psz)
{
    SetData(psz, SafeLen(psz));
    return *this;
}

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::operator=(const YCHAR* psz)
{
    SetConverted(psz, SafeLen(psz));
    return *this;
}

template <typename Ch>
CStringBase<Ch>& CStringBase<Ch>::operator=(const CStringBase<YCHAR>& src)
{
    SetConverted(src.GetString(), src.GetLength());
    return *this;
}

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::operator=(Ch ch)
{
    SetData(&ch, 1);
    return *this;
}

template <typename Ch> void CStringBase<Ch>::Empty() noexcept
{
    Release(Header());
    // The block is released and replaced by the shared empty buffer, which is never freed.
    m_pszData = EmptyData();
}

template <typename Ch> Ch CStringBase<Ch>::GetAt(int i) const
{
    // An index equal to the length returns the terminating NUL; any index out of range returns 0.
    return (i >= 0 && i <= GetLength()) ? m_pszData[i] : Ch(0);
}

template <typename Ch> void CStringBase<Ch>::SetAt(int i, Ch ch)
{
    if (i < 0 || i >= GetLength()) {
        return;
    }
    // Shared text is copied before the write, so other strings keep the old character.
    PrepareWrite(GetLength());
    m_pszData[i] = ch;
}

template <typename Ch> void CStringBase<Ch>::PrepareWrite(int nLength)
{
    StringData* pOld = Header();
    // Fast path: a sole owner with enough room writes in place.
    if (pOld->nRefs == 1 && pOld->nAllocLength >= nLength) {
        return;
    }
    int nAlloc = nLength;
    // Example: a sole owner with capacity 10 that is asked for 11 gets 15. A shared block copied
    // at or below its length gets exactly nLength.
    if (pOld->nRefs == 1 || nLength > pOld->nDataLength) {
        // Growing: leave room so that repeated appends stay linear.
        if (nLength > pOld->nAllocLength && pOld->nAllocLength > 0) {
            int nGrow = pOld->nAllocLength / 2;
            if (nAlloc < pOld->nAllocLength + nGrow) {
                nAlloc = pOld->nAllocLength + nGrow;
            }
        }
    }
    StringData* pNew = Allocate(nAlloc);
    // Only the text that fits is carried over. The terminator is written again because a shorter
    // copy stops in mid-text.
    int nCopy = pOld->nDataLength < nLength ? pOld->nDataLength : nLength;
    memcpy(pNew + 1, m_pszData, (static_cast<size_t>(nCopy) + 1) * sizeof(Ch));
    pNew->nDataLength = nCopy;
    reinterpret_cast<Ch*>(pNew + 1)[nCopy] = 0;
    m_pszData = reinterpret_cast<Ch*>(pNew + 1);
    // The old block is released last because m_pszData was the copy source.
    Release(pOld);
}

template <typename Ch> void CStringBase<Ch>::SetLength(int nLength)
{
    // The shared empty buffer is left untouched; any other length needs a private block from
    // PrepareWrite first.
    if (nLength == 0 && Header()->nRefs < 0) {
        return;
    }
    Header()->nDataLength = nLength;
    m_pszData[nLength] = 0;
}

template <typename Ch> void CStringBase<Ch>::SetData(const Ch* pch, int nLength)
{
    // A length of 0 or below gives the shared empty string.
    if (nLength <= 0) {
        Empty();
        return;
    }
    // The source may lie inside our own buffer.
    StringData* pNew = Allocate(nLength);
    memcpy(pNew + 1, pch, static_cast<size_t>(nLength) * sizeof(Ch));
    pNew->nDataLength = nLength;
    reinterpret_cast<Ch*>(pNew + 1)[nLength] = 0;
    Release(Header());
    m_pszData = reinterpret_cast<Ch*>(pNew + 1);
}

template <typename Ch> void CStringBase<Ch>::SetConverted(const YCHAR* pch, int nLength)
{
    if (nLength <= 0) {
        Empty();
        return;
    }
    // A first call with no buffer returns the converted length, so the block is sized exactly.
    // nLength is passed, so the source need not end in a NUL.
    int nNeed = Ops<Ch>::Convert(pch, nLength, nullptr, 0);
    // A conversion that fails gives an empty string.
    if (nNeed <= 0) {
        Empty();
        return;
    }
    StringData* pNew = Allocate(nNeed);
    Ch* p = reinterpret_cast<Ch*>(pNew + 1);
    int nDone = Ops<Ch>::Convert(pch, nLength, p, nNeed);
    if (nDone < 0) {
        nDone = 0;
    }
    p[nDone] = 0;
    pNew->nDataLength = nDone;
    Release(Header());
    m_pszData = p;
}

template <typename Ch> Ch* CStringBase<Ch>::GetBuffer()
{
    // The block is made private, so callers may write into it.
    PrepareWrite(GetLength());
    return m_pszData;
}

template <typename Ch> Ch* CStringBase<Ch>::GetBuffer(int nMinBufferLength)
{
    int nLength = GetLength();
    // The buffer never shrinks below the current length, and its capacity is at least the
    // requested count plus the NUL.
    PrepareWrite(nMinBufferLength > nLength ? nMinBufferLength : nLength);
    if (Header()->nRefs < 0) {
        // Asked for no room at all: hand out a private buffer anyway, so writing a NUL is safe.
        PrepareWrite(1);
    }
    return m_pszData;
}

template <typename Ch> Ch* CStringBase<Ch>::GetBufferSetLength(int nLength)
{
    if (nLength < 0) {
        nLength = 0;
    }
    // Example: GetBufferSetLength(5) on "ab" keeps "ab" at the start, sets length 5 and writes a
    // NUL at index 5.
    GetBuffer(nLength);
    SetLength(nLength);
    return m_pszData;
}

template <typename Ch> void CStringBase<Ch>::ReleaseBuffer(int nNewLength)
{
    // The shared empty buffer keeps length 0.
    if (Header()->nRefs < 0) {
        return;
    }
    if (nNewLength < 0) {
        // The caller wrote a terminated text; never read past our own buffer.
        int nMax = Header()->nAllocLength;
        nNewLength = 0;
        // The scan for the NUL stops at the capacity.
        while (nNewLength < nMax && m_pszData[nNewLength] != 0) {
            ++nNewLength;
        }
    } else if (nNewLength > Header()->nAllocLength) {
        // A length beyond the capacity is cut to the capacity.
        nNewLength = Header()->nAllocLength;
    }
    SetLength(nNewLength);
}

template <typename Ch> void CStringBase<Ch>::ReleaseBufferSetLength(int nNewLength)
{
    // A negative length becomes 0 instead of starting a scan for the NUL.
    ReleaseBuffer(nNewLength < 0 ? 0 : nNewLength);
}

template <typename Ch> void CStringBase<Ch>::Preallocate(int nLength)
{
    // Reserves room ahead of appends and never drops existing text.
    PrepareWrite(nLength > GetLength() ? nLength : GetLength());
}

template <typename Ch> void CStringBase<Ch>::Append(const Ch* pch, int nLength)
{
    if (!pch || nLength <= 0) {
        return;
    }
    int nOld = GetLength();
    // The source may be our own buffer, which PrepareWrite can free.
    if (pch >= m_pszData && pch <= m_pszData + nOld) {
        CStringBase copy(pch, nLength);
        Append(copy.m_pszData, nLength);
        return;
    }
    // Room is made first, the text is copied after the existing text, and SetLength writes the
    // NUL.
    PrepareWrite(nOld + nLength);
    memcpy(m_pszData + nOld, pch, static_cast<size_t>(nLength) * sizeof(Ch));
    SetLength(nOld + nLength);
}

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::operator+=(const Ch* psz)
{
    Append(psz, SafeLen(psz));
    return *this;
}

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::operator+=(const YCHAR* psz)
{
    // Text in the other width is converted first, then appended.
    CStringBase s(psz);
    return *this += s;
}

template <typename Ch> void CStringBase<Ch>::Format(const Ch* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

template <typename Ch> void CStringBase<Ch>::FormatV(const Ch* pszFormat, va_list args)
{
    // Formatting goes into a fresh string that is moved in, so the arguments may refer to this
    // string's own text.
    CStringBase s;
    s.AppendFormatV(pszFormat, args);
    *this = static_cast<CStringBase&&>(s);
}

template <typename Ch> void CStringBase<Ch>::AppendFormat(const Ch* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

template <typename Ch> void CStringBase<Ch>::AppendFormatV(const Ch* pszFormat, va_list args)
{
    if (!pszFormat) {
        return;
    }
    va_list counting;
    // A va_list can be traversed only once, so the count and the print each use their own copy.
    va_copy(counting, args);
    int nAdd = Ops<Ch>::Count(pszFormat, counting);
    va_end(counting);
    // Formatting errors and empty output leave the string unchanged.
    if (nAdd <= 0) {
        return;
    }
    int nOld = GetLength();
    PrepareWrite(nOld + nAdd);
    va_list printing;
    va_copy(printing, args);
    // Room is nAdd + 1 so the NUL fits. If Print fails, the counted length is kept.
    int nDone = Ops<Ch>::Print(m_pszData + nOld, static_cast<size_t>(nAdd) + 1, pszFormat, printing);
    va_end(printing);
    SetLength(nOld + (nDone < 0 ? nAdd : nDone));
}

template <typename Ch> BOOL CStringBase<Ch>::LoadString(UINT nID)
{
    return LoadString(GetResourceInstance(), nID);
}

template <typename Ch> BOOL CStringBase<Ch>::LoadString(HINSTANCE hInstance, UINT nID)
{
    // Resource strings are at most 65535 characters; read into a buffer that grows until the
    // text fits with room to spare.
    int nCap = 256;
    for (;;) {
        // The buffer holds nCap characters plus the NUL, so nCap + 1 is passed and at most nCap
        // characters come back.
        Ch* p = GetBuffer(nCap);
        int n = Ops<Ch>::LoadRes(hInstance, nID, p, nCap + 1);
        if (n <= 0) {
            ReleaseBuffer(0);
            Empty();
            return FALSE;
        }
        // Fewer than nCap characters proves the text was not cut. Example: a 300-character string
        // returns 256 at capacity 256, so the capacity grows to 1024 and the next read returns
        // 300. Capacities run 256, 1024, 4096, 16384, 65536, where the loop stops.
        if (n < nCap || nCap >= 65536) {
            ReleaseBuffer(n);
            return TRUE;
        }
        // Length 0 before growing, so PrepareWrite copies nothing.
        ReleaseBuffer(0);
        nCap *= 4;
    }
}

template <typename Ch> int CStringBase<Ch>::Compare(const Ch* psz) const
{
    // A null pointer compares like an empty string.
    static const Ch kEmpty[1] = {0};
    return Ops<Ch>::Cmp(m_pszData, psz ? psz : kEmpty);
}

template <typename Ch> int CStringBase<Ch>::CompareNoCase(const Ch* psz) const
{
    static const Ch kEmpty[1] = {0};
    return Ops<Ch>::ICmp(m_pszData, psz ? psz : kEmpty);
}

template <typename Ch> CStringBase<Ch> CStringBase<Ch>::Left(int nCount) const
{
    if (nCount < 0) {
        nCount = 0;
    }
    if (nCount >= GetLength()) {
        // The whole string is shared rather than copied.
        return *this;
    }
    return CStringBase(m_pszData, nCount);
}

template <typename Ch> CStringBase<Ch> CStringBase<Ch>::Right(int nCount) const
{
    if (nCount < 0) {
        nCount = 0;
    }
    int nLength = GetLength();
    if (nCount >= nLength) {
        return *this;
    }
    return CStringBase(m_pszData + nLength - nCount, nCount);
}

template <typename Ch> CStringBase<Ch> CStringBase<Ch>::Mid(int iFirst) const
{
    // A negative start counts as 0 when the remaining length is worked out.
    return Mid(iFirst, GetLength() - (iFirst < 0 ? 0 : iFirst));
}

template <typename Ch> CStringBase<Ch> CStringBase<Ch>::Mid(int iFirst, int nCount) const
{
    int nLength = GetLength();
    if (iFirst < 0) {
        iFirst = 0;
    }
    if (nCount < 0) {
        nCount = 0;
    }
    // The start is clamped into 0..length and the count so that start plus count stays within the
    // text; "hello".Mid(3, 10) gives "lo".
    if (iFirst > nLength) {
        iFirst = nLength;
    }
    if (nCount > nLength - iFirst) {
        nCount = nLength - iFirst;
    }
    if (iFirst == 0 && nCount == nLength) {
        return *this;
    }
    return CStringBase(m_pszData + iFirst, nCount);
}

template <typename Ch> int CStringBase<Ch>::Find(Ch ch, int iStart) const
{
    int nLength = GetLength();
    // A start equal to the length finds nothing here.
    if (iStart < 0 || iStart >= nLength) {
        return -1;
    }
    for (int i = iStart; i < nLength; ++i) {
        if (m_pszData[i] == ch) {
            return i;
        }
    }
    return -1;
}

template <typename Ch> int CStringBase<Ch>::Find(const Ch* pszSub, int iStart) const
{
    // Here a start equal to the length is allowed and searches the empty tail.
    if (!pszSub || iStart < 0 || iStart > GetLength()) {
        return -1;
    }
    const Ch* p = Ops<Ch>::Str(m_pszData + iStart, pszSub);
    return p ? static_cast<int>(p - m_pszData) : -1;
}

template <typename Ch> int CStringBase<Ch>::FindOneOf(const Ch* pszCharSet) const
{
    if (!pszCharSet) {
        return -1;
    }
    size_t n = Ops<Ch>::CSpn(m_pszData, pszCharSet);
    // The span equals the length when no character of the set occurs.
    return n < static_cast<size_t>(GetLength()) ? static_cast<int>(n) : -1;
}

template <typename Ch> int CStringBase<Ch>::ReverseFind(Ch ch) const
{
    for (int i = GetLength() - 1; i >= 0; --i) {
        if (m_pszData[i] == ch) {
            return i;
        }
    }
    return -1;
}

template <typename Ch> int CStringBase<Ch>::Replace(Ch chOld, Ch chNew)
{
    int nCount = 0;
    int nLength = GetLength();
    for (int i = 0; i < nLength; ++i) {
        if (m_pszData[i] == chOld) {
            // The block is made private only at the first hit, so a string with no hits keeps
            // sharing its block.
            if (nCount == 0) {
                PrepareWrite(nLength);
            }
            m_pszData[i] = chNew;
            ++nCount;
        }
    }
    return nCount;
}

template <typename Ch> int CStringBase<Ch>::Replace(const Ch* pszOld, const Ch* pszNew)
{
    int nOld = SafeLen(pszOld);
    // An empty or null search text replaces nothing. A null replacement deletes the matches.
    if (nOld == 0) {
        return 0;
    }
    int nNew = SafeLen(pszNew);
    int nCount = 0;
    CStringBase result;
    int nLength = GetLength();
    int iFrom = 0;
    for (;;) {
        // The result is built separately and this string is left untouched until all matches are
        // found. Example: "aXbX" with "X" to "yy" hits at 1 and 3, giving "ayybyy" and a count of
        // 2.
        const Ch* p = Ops<Ch>::Str(m_pszData + iFrom, pszOld);
        if (!p) {
            break;
        }
        int iHit = static_cast<int>(p - m_pszData);
        result.Append(m_pszData + iFrom, iHit - iFrom);
        result.Append(pszNew, nNew);
        iFrom = iHit + nOld;
        ++nCount;
    }
    if (nCount > 0) {
        result.Append(m_pszData + iFrom, nLength - iFrom);
        *this = static_cast<CStringBase&&>(result);
    }
    return nCount;
}

template <typename Ch> int CStringBase<Ch>::Remove(Ch ch)
{
    int nLength = GetLength();
    // With no match, a shared block stays shared.
    if (Find(ch) < 0) {
        return 0;
    }
    PrepareWrite(nLength);
    int j = 0;
    // Compacts in place: j trails i and skips the matching characters.
    for (int i = 0; i < nLength; ++i) {
        if (m_pszData[i] != ch) {
            m_pszData[j++] = m_pszData[i];
        }
    }
    SetLength(j);
    return nLength - j;
}

template <typename Ch> int CStringBase<Ch>::Insert(int iIndex, const Ch* psz)
{
    int nLength = GetLength();
    if (iIndex < 0) {
        iIndex = 0;
    }
    if (iIndex > nLength) {
        iIndex = nLength;
    }
    int nAdd = SafeLen(psz);
    if (nAdd > 0) {
        // The new string is built from the prefix, the insertion and the suffix, so psz may point
        // into this string.
        CStringBase result(m_pszData, iIndex);
        result.Append(psz, nAdd);
        result.Append(m_pszData + iIndex, nLength - iIndex);
        *this = static_cast<CStringBase&&>(result);
    }
    return GetLength();
}

template <typename Ch> int CStringBase<Ch>::Insert(int iIndex, Ch ch)
{
    Ch sz[2] = {ch, 0};
    return Insert(iIndex, sz);
}

template <typename Ch> int CStringBase<Ch>::Delete(int iIndex, int nCount)
{
    int nLength = GetLength();
    if (iIndex < 0) {
        iIndex = 0;
    }
    // The count is clamped to the tail: "abcdef".Delete(4, 5) removes 2 characters and leaves
    // "abcd".
    if (nCount > 0 && iIndex < nLength) {
        if (nCount > nLength - iIndex) {
            nCount = nLength - iIndex;
        }
        PrepareWrite(nLength);
        memmove(m_pszData + iIndex, m_pszData + iIndex + nCount,
                static_cast<size_t>(nLength - iIndex - nCount) * sizeof(Ch));
        SetLength(nLength - nCount);
    }
    return GetLength();
}

namespace {
// Tells whether a character belongs to the trim or token set: any whitespace, one given character,
// or any character of a set.
template <typename Ch> struct Matcher {
    enum Kind { Space, One, Set } kind;
    Ch ch;
    const Ch* set;
    bool operator()(Ch c) const
    {
        switch (kind) {
            case Space:
                return Ops<Ch>::IsSpace(c);
            case One:
                return c == ch;
            default:
                // The NUL test is needed because the C search functions find the set's own
                // terminator when c is 0.
                return set && c != 0 && Ops<Ch>::Chr(set, c) != nullptr;
        }
    }
};
}  // namespace

// Narrows [iBegin, iEnd) from the chosen ends while M matches, then replaces the text only if
// something was cut; "  ab " becomes "ab".
#define WINKIT_TRIM_BODY(LEFT, RIGHT, M)                         \
    int nLength = GetLength();                                    \
    int iBegin = 0, iEnd = nLength;                               \
    if (LEFT) {                                                   \
        while (iBegin < iEnd && M(m_pszData[iBegin])) ++iBegin;   \
    }                                                             \
    if (RIGHT) {                                                  \
        while (iEnd > iBegin && M(m_pszData[iEnd - 1])) --iEnd;   \
    }                                                             \
    if (iBegin != 0 || iEnd != nLength) {                         \
        *this = Mid(iBegin, iEnd - iBegin);                       \
    }                                                             \
    return *this;

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::Trim()
{
    Matcher<Ch> m{Matcher<Ch>::Space, 0, nullptr};
    WINKIT_TRIM_BODY(true, true, m)
}
template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::Trim(Ch chTarget)
{
    Matcher<Ch> m{Matcher<Ch>::One, chTarget, nullptr};
    WINKIT_TRIM_BODY(true, true, m)
}
template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::Trim(const Ch* pszTargets)
{
    Matcher<Ch> m{Matcher<Ch>::Set, 0, pszTargets};
    WINKIT_TRIM_BODY(true, true, m)
}
template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::TrimLeft()
{
    Matcher<Ch> m{Matcher<Ch>::Space, 0, nullptr};
    WINKIT_TRIM_BODY(true, false, m)
}
template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::TrimLeft(Ch chTarget)
{
    Matcher<Ch> m{Matcher<Ch>::One, chTarget, nullptr};
    WINKIT_TRIM_BODY(true, false, m)
}
template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::TrimLeft(const Ch* pszTargets)
{
    Matcher<Ch> m{Matcher<Ch>::Set, 0, pszTargets};
    WINKIT_TRIM_BODY(true, false, m)
}
template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::TrimRight()
{
    Matcher<Ch> m{Matcher<Ch>::Space, 0, nullptr};
    WINKIT_TRIM_BODY(false, true, m)
}
template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::TrimRight(Ch chTarget)
{
    Matcher<Ch> m{Matcher<Ch>::One, chTarget, nullptr};
    WINKIT_TRIM_BODY(false, true, m)
}
template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::TrimRight(const Ch* pszTargets)
{
    Matcher<Ch> m{Matcher<Ch>::Set, 0, pszTargets};
    WINKIT_TRIM_BODY(false, true, m)
}
#undef WINKIT_TRIM_BODY

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::MakeUpper()
{
    if (!IsEmpty()) {
        // GetBuffer makes the block private before the in-place conversion, and ReleaseBuffer
        // keeps the length.
        Ops<Ch>::Upper(GetBuffer());
        ReleaseBuffer(GetLength());
    }
    return *this;
}

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::MakeLower()
{
    if (!IsEmpty()) {
        Ops<Ch>::Lower(GetBuffer());
        ReleaseBuffer(GetLength());
    }
    return *this;
}

template <typename Ch> CStringBase<Ch>& CStringBase<Ch>::MakeReverse()
{
    int nLength = GetLength();
    if (nLength > 1) {
        Ch* p = GetBuffer();
        for (int i = 0, j = nLength - 1; i < j; ++i, --j) {
            Ch t = p[i];
            p[i] = p[j];
            p[j] = t;
        }
        ReleaseBuffer(nLength);
    }
    return *this;
}

template <typename Ch>
CStringBase<Ch> CStringBase<Ch>::Tokenize(const Ch* pszTokens, int& iStart) const
{
    int nLength = GetLength();
    // An iStart of -1 tells the caller's loop there are no more tokens.
    if (iStart < 0 || iStart >= nLength || !pszTokens) {
        iStart = -1;
        return CStringBase();
    }
    Matcher<Ch> m{Matcher<Ch>::Set, 0, pszTokens};
    int i = iStart;
    // Leading delimiters are skipped, the token runs to the next delimiter, and iStart moves past
    // that delimiter. Example: "a,,b" with "," gives "a" and 2, then "b" and 4, then empty and -1.
    while (i < nLength && m(m_pszData[i])) {
        ++i;
    }
    if (i >= nLength) {
        iStart = -1;
        return CStringBase();
    }
    int iEnd = i;
    while (iEnd < nLength && !m(m_pszData[iEnd])) {
        ++iEnd;
    }
    iStart = iEnd < nLength ? iEnd + 1 : iEnd;
    return Mid(i, iEnd - i);
}

// Both widths are instantiated here because the member definitions exist only in this file.
template class CStringBase<wchar_t>;
template class CStringBase<char>;

int FormatBufferVW(wchar_t* pBuffer, size_t nCount, const wchar_t* pszFormat, va_list args)
{
    // A null or zero-size buffer gives -1 without writing anything.
    if (!pBuffer || nCount == 0) {
        return -1;
    }
    int n = _vsnwprintf(pBuffer, nCount, pszFormat, args);
    // The runtime function does not add a NUL when the text fills the buffer, so the last slot is
    // set to NUL and -1 reports the cut. A result equal to nCount also counts as cut, since no NUL
    // fitted.
    if (n < 0 || static_cast<size_t>(n) >= nCount) {
        pBuffer[nCount - 1] = 0;
        return -1;
    }
    return n;
}

int FormatBufferW(wchar_t* pBuffer, size_t nCount, const wchar_t* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int n = FormatBufferVW(pBuffer, nCount, pszFormat, args);
    va_end(args);
    return n;
}

int FormatBufferVA(char* pBuffer, size_t nCount, const char* pszFormat, va_list args)
{
    if (!pBuffer || nCount == 0) {
        return -1;
    }
    int n = _vsnprintf(pBuffer, nCount, pszFormat, args);
    // The same truncation rule as the wide version.
    if (n < 0 || static_cast<size_t>(n) >= nCount) {
        pBuffer[nCount - 1] = 0;
        return -1;
    }
    return n;
}

int FormatBufferA(char* pBuffer, size_t nCount, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int n = FormatBufferVA(pBuffer, nCount, pszFormat, args);
    va_end(args);
    return n;
}

}  // namespace WinKit
