/*
 * Searches wide and narrow string arrays case-insensitively and supplies hash and equality traits
 * for narrow keys. Hash lowercases only A to Z, so keys that differ only in ASCII letter case hash
 * alike and also compare equal.
 */
#include "BX_StringArray.h"

#include <cstring>
#include <cwchar>

int BX_StringArray::FindNoCase(const CStringW& sText, int nStart) const
{
    // A start outside the array answers -1, and so does an empty array.
    if (nStart < 0 || nStart >= m_nSize) {
        return -1;
    }
    for (int i = nStart; i < m_nSize; ++i) {
        if (::_wcsicmp(m_pData[i].GetString(), sText.GetString()) == 0) {
            return i;
        }
    }
    return -1;
}

int BX_StringArrayA::FindNoCase(const CStringA& sText, int nStart) const
{
    if (nStart < 0 || nStart >= m_nSize) {
        return -1;
    }
    for (int i = nStart; i < m_nSize; ++i) {
        if (::_stricmp(m_pData[i].GetString(), sText.GetString()) == 0) {
            return i;
        }
    }
    return -1;
}

UINT BX_NoCaseTraitsA::Hash(const CStringA& sKey)
{
    UINT nHash = 0;
    for (const char* p = sKey.GetString(); *p != '\0'; ++p) {
        char ch = *p;
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
        // Multiplies by 33 and adds each byte: for "Ab", 0*33+97 = 97, then 97*33+98 = 3299. Bytes
        // above 0x7F are sign-extended, and the sum wraps modulo 2^32.
        nHash = nHash * 33 + static_cast<UINT>(static_cast<int>(static_cast<signed char>(ch)));
    }
    return nHash;
}

bool BX_NoCaseTraitsA::Equal(const CStringA& a, const CStringA& b)
{
    return ::_stricmp(a.GetString(), b.GetString()) == 0;
}
