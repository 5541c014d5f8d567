// Account IDs and lists of them.
//
// An ID is a first part and a second part. A plain ID is its first part alone; a two-part ID joins
// a first part from a few reserved number ranges with a second part, and its text is both numbers
// written one after the other. The text names the per-peer tables of the history database and the
// lists stored in it, so its form must never change.
//
// CUserID is a small polymorphic value (load and store through the byte stream); it holds no
// resources and may be moved bitwise by the containers.
#pragma once

#include <windows.h>

#include "BX_Plex.h"
#include "WinKit/Strings.h"

class BX_ByteStream;

class CUserID {
public:
    // Kinds answered by GetKind and by the parses.
    enum : int {
        KIND_INVALID = 0,
        KIND_PLAIN = 1,
        KIND_TWO_PART = 2,
        KIND_LARGE = 3,
    };

    CUserID() noexcept : m_dwPart2(0), m_dwPart1(0) {}
    CUserID(const CUserID& src) noexcept : m_dwPart2(src.m_dwPart2), m_dwPart1(src.m_dwPart1) {}
    CUserID(DWORD dwPart1, DWORD dwPart2) noexcept : m_dwPart2(dwPart2), m_dwPart1(dwPart1) {}
    virtual ~CUserID() = default;

    // The wire form: the first part, then the second part, each a 4-byte little-endian integer.
    // Both throw the stream's error code when the buffer is too short.
    virtual void Load(BX_ByteStream& ar);
    virtual void Store(BX_ByteStream& ar) const;

    CUserID& operator=(const CUserID& src) noexcept
    {
        m_dwPart2 = src.m_dwPart2;
        m_dwPart1 = src.m_dwPart1;
        return *this;
    }
    bool operator==(const CUserID& o) const noexcept
    {
        return m_dwPart1 == o.m_dwPart1 && m_dwPart2 == o.m_dwPart2;
    }
    bool operator!=(const CUserID& o) const noexcept { return !(*this == o); }
    // By first part, then by second part, both unsigned.
    bool operator<(const CUserID& o) const noexcept
    {
        return m_dwPart1 != o.m_dwPart1 ? m_dwPart1 < o.m_dwPart1 : m_dwPart2 < o.m_dwPart2;
    }

    DWORD GetPart1() const noexcept { return m_dwPart1; }
    DWORD GetPart2() const noexcept { return m_dwPart2; }
    void Set(DWORD dwPart1, DWORD dwPart2) noexcept
    {
        m_dwPart1 = dwPart1;
        m_dwPart2 = dwPart2;
    }
    void Clear() noexcept { Set(0, 0); }
    // Both parts 0: the "no ID" value of empty columns and receivers.
    bool IsEmpty() const noexcept { return m_dwPart1 == 0 && m_dwPart2 == 0; }
    // Kind 1 to 3. Only such an ID may name a file or a table.
    bool IsValid() const noexcept { return GetKind() != KIND_INVALID; }

    int GetKind() const noexcept;

    // The text form: "Invalid ID" for kind 0, "%u%u" (first, second) for kind 2, else "%u" of the
    // first part. Both answer the text's size in bytes without terminator.
    int FormatToA(CStringA& strOut) const;
    // The same text into a buffer of the caller's, terminated, without an allocation (for a row
    // writer that formats IDs for every row).
    enum : int { kTextBufferSize = 24 };
    int FormatTo(char (&buf)[kTextBufferSize]) const;
    int FormatToW(CStringW& strOut) const;
    CStringA FormatA() const;
    CStringW FormatW() const;

    // Sets the ID from its text and answers its kind; on failure both parts become 0 and the
    // answer is 0.
    int Parse(const char* pszText);
    int ParseW(const wchar_t* pszText);

    // Declaration order as the record layout has it: the second part, then the first.
    DWORD m_dwPart2;
    DWORD m_dwPart1;
};

// The peer map hashes an ID by its two parts combined.
template <>
inline UINT HashKey<CUserID>(const CUserID& key)
{
    return static_cast<UINT>(key.m_dwPart2 ^ key.m_dwPart1);
}

// True when (first, second) may form a two-part ID.
bool IsValidIDPair(DWORD dwPart1, DWORD dwPart2);

// qsort comparison on CUserID elements: by first part, then second part, unsigned.
int __cdecl CompareUserIDAsc(const void* a, const void* b);

class CUserIDArray : public BX_Array<CUserID> {
public:
    CUserIDArray() = default;
    CUserIDArray(const CUserIDArray& src) : BX_Array<CUserID>() { Copy(src); }
    CUserIDArray& operator=(const CUserIDArray& src)
    {
        Copy(src);
        return *this;
    }

    // Ascending by CompareUserIDAsc.
    void Sort();
    // On a sorted array: every run of equal IDs is reduced to its first element.
    void RemoveDuplicates();
    // True when an equal ID (both parts) is in the array.
    bool Contains(const CUserID& id) const { return Find(id) >= 0; }
};

// Appends the IDs of a comma list ("12345, 9000110-9000112, 10") to ids. An item that does not
// parse on its own is tried again behind the owner's first part. A range "a-b" of one first part
// appends every second part from a to b; otherwise its two ends. When the array would hold more
// than nLimit IDs it is cut back to its size on entry and the answer is false. At the end the array
// is sorted and cleared of duplicates; the answer is true when it holds at least one ID.
bool ParseIDList(unsigned int uOwnerPart1, const CStringA& strText, CUserIDArray& ids, int nLimit);
