// CStringW and CStringA: reference-counted copy-on-write strings.
//
// Contract:
// - One pointer wide; the buffer carries a header (count, length, capacity) in front of the
//   characters. Records holding strings may therefore be moved bitwise (array growth, qsort).
// - Every empty string shares one static buffer per character width; it is never freed.
// - Reference counts change atomically: a worker thread may copy (and drop its copy of) a string
//   that the UI thread also holds. Writing to one object from two threads is not supported.
// - Always NUL-terminated; lengths are in characters of the string's own width.
// - Conversion between widths goes through the ANSI code page (CP_ACP).
// - Format/FormatV follow the platform runtime's printf: in a wide format "%s" is a wide string and
//   "%S" a narrow one; floating point rounds as the runtime does.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstddef>

namespace WinKit {

// The module that LoadString, dialogs and menus read their resources from. Programs whose texts
// live in a resource library set it at start-up; by default it is the program itself.
HINSTANCE GetResourceInstance();
void SetResourceInstance(HINSTANCE hInstance);

struct StringData {
    volatile LONG nRefs;  // -1: the shared empty buffer, never freed
    int nDataLength;
    int nAllocLength;
};

template <typename Ch> struct CharTraits;

template <typename Ch>
class CStringBase {
public:
    using XCHAR = Ch;
    using YCHAR = typename CharTraits<Ch>::Other;

    CStringBase() noexcept;
    CStringBase(const CStringBase& src) noexcept;
    CStringBase(CStringBase&& src) noexcept;
    CStringBase(const Ch* psz);
    CStringBase(const YCHAR* psz);
    CStringBase(const Ch* pch, int nLength);
    CStringBase(const YCHAR* pch, int nLength);
    CStringBase(Ch ch, int nRepeat = 1);
    explicit CStringBase(const CStringBase<YCHAR>& src);
    ~CStringBase();

    CStringBase& operator=(const CStringBase& src) noexcept;
    CStringBase& operator=(CStringBase&& src) noexcept;
    CStringBase& operator=(const Ch* psz);
    CStringBase& operator=(const YCHAR* psz);
    CStringBase& operator=(const CStringBase<YCHAR>& src);
    CStringBase& operator=(Ch ch);

    int GetLength() const noexcept { return Header()->nDataLength; }
    int GetAllocLength() const noexcept { return Header()->nAllocLength; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    const Ch* GetString() const noexcept { return m_pszData; }
    operator const Ch*() const noexcept { return m_pszData; }
    Ch GetAt(int i) const;
    Ch operator[](int i) const { return GetAt(i); }
    void SetAt(int i, Ch ch);

    // Direct buffer access; the caller ends it with ReleaseBuffer.
    Ch* GetBuffer();
    Ch* GetBuffer(int nMinBufferLength);
    Ch* GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength);
    void Preallocate(int nLength);

    void Append(const Ch* pch, int nLength);
    void AppendChar(Ch ch) { Append(&ch, 1); }
    CStringBase& operator+=(const CStringBase& s)
    {
        Append(s.m_pszData, s.GetLength());
        return *this;
    }
    CStringBase& operator+=(const Ch* psz);
    CStringBase& operator+=(const YCHAR* psz);
    CStringBase& operator+=(Ch ch)
    {
        AppendChar(ch);
        return *this;
    }

    void Format(const Ch* pszFormat, ...);
    void FormatV(const Ch* pszFormat, va_list args);
    void AppendFormat(const Ch* pszFormat, ...);
    void AppendFormatV(const Ch* pszFormat, va_list args);
    // Loads string nID of the resource module (GetResourceInstance). FALSE when it is missing.
    BOOL LoadString(UINT nID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID);

    int Compare(const Ch* psz) const;
    int CompareNoCase(const Ch* psz) const;

    CStringBase Left(int nCount) const;
    CStringBase Right(int nCount) const;
    CStringBase Mid(int iFirst) const;
    CStringBase Mid(int iFirst, int nCount) const;
    int Find(Ch ch, int iStart = 0) const;
    int Find(const Ch* pszSub, int iStart = 0) const;
    int FindOneOf(const Ch* pszCharSet) const;
    int ReverseFind(Ch ch) const;
    int Replace(Ch chOld, Ch chNew);
    int Replace(const Ch* pszOld, const Ch* pszNew);
    int Remove(Ch ch);
    int Insert(int iIndex, const Ch* psz);
    int Insert(int iIndex, Ch ch);
    int Delete(int iIndex, int nCount = 1);
    CStringBase& Trim();
    CStringBase& Trim(Ch chTarget);
    CStringBase& Trim(const Ch* pszTargets);
    CStringBase& TrimLeft();
    CStringBase& TrimLeft(Ch chTarget);
    CStringBase& TrimLeft(const Ch* pszTargets);
    CStringBase& TrimRight();
    CStringBase& TrimRight(Ch chTarget);
    CStringBase& TrimRight(const Ch* pszTargets);
    CStringBase& MakeUpper();
    CStringBase& MakeLower();
    CStringBase& MakeReverse();
    CStringBase Tokenize(const Ch* pszTokens, int& iStart) const;

private:
    template <typename> friend class CStringBase;

    StringData* Header() const noexcept { return reinterpret_cast<StringData*>(m_pszData) - 1; }
    static Ch* EmptyData() noexcept;
    static StringData* Allocate(int nAlloc);
    static void Release(StringData* pData) noexcept;
    void SetData(const Ch* pch, int nLength);
    void SetConverted(const YCHAR* pch, int nLength);
    // Makes the buffer private and at least nLength characters long, keeping the content.
    void PrepareWrite(int nLength);
    void SetLength(int nLength);

    Ch* m_pszData;
};

template <> struct CharTraits<wchar_t> {
    using Other = char;
};
template <> struct CharTraits<char> {
    using Other = wchar_t;
};

using CStringW = CStringBase<wchar_t>;
using CStringA = CStringBase<char>;

template <typename Ch>
CStringBase<Ch> operator+(const CStringBase<Ch>& a, const CStringBase<Ch>& b)
{
    CStringBase<Ch> s(a);
    s += b;
    return s;
}
template <typename Ch>
CStringBase<Ch> operator+(const CStringBase<Ch>& a, const Ch* b)
{
    CStringBase<Ch> s(a);
    s += b;
    return s;
}
template <typename Ch>
CStringBase<Ch> operator+(const Ch* a, const CStringBase<Ch>& b)
{
    CStringBase<Ch> s(a);
    s += b;
    return s;
}
template <typename Ch>
CStringBase<Ch> operator+(const CStringBase<Ch>& a, Ch b)
{
    CStringBase<Ch> s(a);
    s += b;
    return s;
}
template <typename Ch>
CStringBase<Ch> operator+(Ch a, const CStringBase<Ch>& b)
{
    CStringBase<Ch> s(a, 1);
    s += b;
    return s;
}

template <typename Ch> bool operator==(const CStringBase<Ch>& a, const CStringBase<Ch>& b)
{
    return a.GetLength() == b.GetLength() && a.Compare(b) == 0;
}
template <typename Ch> bool operator==(const CStringBase<Ch>& a, const Ch* b) { return a.Compare(b) == 0; }
template <typename Ch> bool operator==(const Ch* a, const CStringBase<Ch>& b) { return b.Compare(a) == 0; }
template <typename Ch> bool operator!=(const CStringBase<Ch>& a, const CStringBase<Ch>& b) { return !(a == b); }
template <typename Ch> bool operator!=(const CStringBase<Ch>& a, const Ch* b) { return a.Compare(b) != 0; }
template <typename Ch> bool operator!=(const Ch* a, const CStringBase<Ch>& b) { return b.Compare(a) != 0; }
template <typename Ch> bool operator<(const CStringBase<Ch>& a, const CStringBase<Ch>& b) { return a.Compare(b) < 0; }
template <typename Ch> bool operator>(const CStringBase<Ch>& a, const CStringBase<Ch>& b) { return a.Compare(b) > 0; }
template <typename Ch> bool operator<=(const CStringBase<Ch>& a, const CStringBase<Ch>& b) { return a.Compare(b) <= 0; }
template <typename Ch> bool operator>=(const CStringBase<Ch>& a, const CStringBase<Ch>& b) { return a.Compare(b) >= 0; }

extern template class CStringBase<wchar_t>;
extern template class CStringBase<char>;

// Runtime formatting into a caller's buffer, with the platform runtime's meaning of the format
// (see the header comment). Writes at most nCount characters and always terminates when
// nCount > 0; returns the length written, or -1 when the text was cut.
int FormatBufferW(wchar_t* pBuffer, size_t nCount, const wchar_t* pszFormat, ...);
int FormatBufferVW(wchar_t* pBuffer, size_t nCount, const wchar_t* pszFormat, va_list args);
int FormatBufferA(char* pBuffer, size_t nCount, const char* pszFormat, ...);
int FormatBufferVA(char* pBuffer, size_t nCount, const char* pszFormat, va_list args);

}  // namespace WinKit

using WinKit::CStringA;
using WinKit::CStringW;
