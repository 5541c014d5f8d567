/*
 * Parses, classifies, formats and serializes CUserID values, and builds sorted ID lists from comma
 * text. GetKind classifies an ID by the decimal range of its first part; some ranges mark the
 * first part of a two-part ID, whose second part must then pass IsValidIDPair. ParseIDText applies
 * matching rules to text, splitting the digits at a length set by the leading digit. Formatting
 * writes a two-part ID's numbers back to back. ParseIDList combines parsing, the owner-prefix
 * retry, ranges, the size limit, sorting and duplicate removal.
 */
#include "UserID.h"

#include <cstdlib>
#include <cstring>

#include "BX_ByteStream.h"

namespace {

const char kInvalidIDText[] = "Invalid ID";
const int kMaxIDDigits = 17;

// Writes the decimal digits of the value at buf[n] (at most 10); answers the new length.
int AppendDecimal(char* buf, int n, DWORD dwValue)
{
    // Digits are collected least significant first and then copied out in reverse. The do-while
    // writes "0" for a zero value, and a DWORD never needs more than 10 digits.
    char digits[10];
    int nDigits = 0;
    do {
        digits[nDigits++] = static_cast<char>('0' + dwValue % 10);
        dwValue /= 10;
    } while (dwValue != 0);
    while (nDigits > 0) {
        buf[n++] = digits[--nDigits];
    }
    return n;
}

template <typename Ch>
bool IsIDSpace(Ch ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// The ID text rules shared by the narrow and the wide parse. Answers the kind; on failure
// (kind 0) both parts are 0.
template <typename Ch>
int ParseIDText(const Ch* psz, DWORD& dwPart1, DWORD& dwPart2)
{
    dwPart1 = 0;
    dwPart2 = 0;
    if (psz == nullptr)
        return CUserID::KIND_INVALID;
    while (*psz != 0 && (IsIDSpace(*psz) || *psz == '0')) ++psz;
    if (*psz < '1' || *psz > '9')
        return CUserID::KIND_INVALID;

    char digits[kMaxIDDigits + 1];
    int nDigits = 0;
    while (*psz >= '0' && *psz <= '9') {
        if (nDigits == kMaxIDDigits)
            return CUserID::KIND_INVALID;
        digits[nDigits++] = static_cast<char>(*psz++);
    }
    // Only whitespace may follow the digits, so "12345x" is refused.
    while (*psz != 0) {
        if (!IsIDSpace(*psz))
            return CUserID::KIND_INVALID;
        ++psz;
    }
    // Fewer than 5 significant digits is never an ID.
    if (nDigits < 5)
        return CUserID::KIND_INVALID;

    const int nLead = digits[0] - '0';
    // Leading digits 1 to 4 always give a plain or large ID. At most 17 digits fit in 64 bits
    // without overflow, and the range check then refuses anything above 32 bits.
    if (nLead <= 4) {
        unsigned long long ull = 0;
        for (int i = 0; i < nDigits; ++i) ull = ull * 10 + static_cast<unsigned>(digits[i] - '0');
        if (ull > 4294967295ULL || ull < 10000ULL)
            return CUserID::KIND_INVALID;
        dwPart1 = static_cast<DWORD>(ull);
        return ull >= 4000000000ULL ? CUserID::KIND_LARGE : CUserID::KIND_PLAIN;
    }

    // The first part of a two-part ID has 14 - d digits for a leading digit d.
    const int nFirstLen = 14 - nLead;
    // Too short to hold a second part, so the digits are a plain first part. For example, "80000"
    // has leading digit 8, so nFirstLen is 6, and 5 digits make a plain ID. This value always has
    // fewer than 9 digits, so it fits a DWORD.
    if (nDigits < nFirstLen) {
        DWORD dw = 0;
        for (int i = 0; i < nDigits; ++i) dw = dw * 10 + static_cast<DWORD>(digits[i] - '0');
        dwPart1 = dw;
        return CUserID::KIND_PLAIN;
    }
    // The second part must be at least 10, so it needs two or more digits. Worked example:
    // "9000110" has leading digit 9, so nFirstLen is 5; the first part is 90001 and the second
    // part is 10, which passes the pair check.
    if (nDigits <= nFirstLen + 1 || nDigits > nFirstLen + 9)
        return CUserID::KIND_INVALID;
    DWORD dwFirst = 0;
    for (int i = 0; i < nFirstLen; ++i)
        dwFirst = dwFirst * 10 + static_cast<DWORD>(digits[i] - '0');
    DWORD dwSecond = 0;
    for (int i = nFirstLen; i < nDigits; ++i)
        dwSecond = dwSecond * 10 + static_cast<DWORD>(digits[i] - '0');
    if (!IsValidIDPair(dwFirst, dwSecond))
        return CUserID::KIND_INVALID;
    dwPart1 = dwFirst;
    dwPart2 = dwSecond;
    return CUserID::KIND_TWO_PART;
}

}  // namespace

// Four listed first parts accept any second part of 10 or more. Every other first part needs the
// second part in one of five bands: 10 to 9999, or a 6-, 7-, 8- or 9-digit number starting with 9,
// 8, 7 or 6 in that order.
bool IsValidIDPair(DWORD dwPart1, DWORD dwPart2)
{
    if (dwPart1 == 90755 || dwPart1 == 92000 || dwPart1 == 92001 || dwPart1 == 92002)
        return dwPart2 >= 10;
    return (dwPart2 >= 10 && dwPart2 <= 9999) || (dwPart2 >= 900000 && dwPart2 <= 999999) ||
           (dwPart2 >= 8000000 && dwPart2 <= 8999999) ||
           (dwPart2 >= 70000000 && dwPart2 <= 79999999) ||
           (dwPart2 >= 600000000 && dwPart2 <= 699999999);
}

int CUserID::GetKind() const noexcept
{
    const DWORD d = m_dwPart1;
    // The pair check is worked out once, then used by whichever range the first part falls in. For
    // example, (95000, 5) lands in the 90000 to 99999 range and fails the pair check, so it is
    // KIND_INVALID.
    const int nPair = IsValidIDPair(m_dwPart1, m_dwPart2) ? KIND_TWO_PART : KIND_INVALID;
    if (d < 10000UL)
        return KIND_INVALID;
    if (d < 90000UL)
        return KIND_PLAIN;
    if (d < 100000UL)
        return nPair;
    if (d < 800000UL)
        return KIND_PLAIN;
    if (d < 900000UL)
        return nPair;
    if (d < 1000000UL)
        return KIND_INVALID;
    if (d < 7000000UL)
        return KIND_PLAIN;
    if (d < 8000000UL)
        return nPair;
    if (d < 10000000UL)
        return KIND_INVALID;
    if (d < 60000000UL)
        return KIND_PLAIN;
    if (d < 70000000UL)
        return nPair;
    if (d < 100000000UL)
        return KIND_INVALID;
    if (d < 500000000UL)
        return KIND_PLAIN;
    if (d < 600000000UL)
        return nPair;
    if (d < 1000000000UL)
        return KIND_INVALID;
    if (d < 4000000000UL)
        return KIND_PLAIN;
    return KIND_LARGE;
}

void CUserID::Load(BX_ByteStream& ar)
{
    // Reads into locals first, so if the second read throws, the ID keeps its old value.
    DWORD dwPart1 = 0;
    DWORD dwPart2 = 0;
    ar >> dwPart1;
    ar >> dwPart2;
    m_dwPart1 = dwPart1;
    m_dwPart2 = dwPart2;
}

void CUserID::Store(BX_ByteStream& ar) const
{
    ar << m_dwPart1;
    ar << m_dwPart2;
}

int CUserID::FormatToA(CStringA& strOut) const
{
    char buf[kTextBufferSize];
    // For narrow text the byte size equals the character count.
    const int n = FormatTo(buf);
    strOut = CStringA(buf, n);
    return strOut.GetLength();
}

int CUserID::FormatTo(char (&buf)[kTextBufferSize]) const
{
    int n = 0;
    switch (GetKind()) {
        case KIND_INVALID:
            n = static_cast<int>(sizeof(kInvalidIDText)) - 1;
            // sizeof includes the terminator, so the buffer is terminated here without the write
            // further down.
            std::memcpy(buf, kInvalidIDText, sizeof(kInvalidIDText));
            return n;
        case KIND_TWO_PART:
            // "%u%u", written here: IDs are formatted for every row the store writes.
            n = AppendDecimal(buf, 0, m_dwPart1);
            // Two 10-digit parts plus the terminator take at most 21 of the 24 bytes.
            n = AppendDecimal(buf, n, m_dwPart2);
            break;
        default:
            n = AppendDecimal(buf, 0, m_dwPart1);
            break;
    }
    buf[n] = 0;
    return n;
}

int CUserID::FormatToW(CStringW& strOut) const
{
    switch (GetKind()) {
        case KIND_INVALID:
            strOut = kInvalidIDText;
            break;
        case KIND_TWO_PART:
            strOut.Format(L"%u%u", static_cast<unsigned>(m_dwPart1),
                          static_cast<unsigned>(m_dwPart2));
            break;
        default:
            strOut.Format(L"%u", static_cast<unsigned>(m_dwPart1));
            break;
    }
    // Answers bytes, not characters: "12345" gives 10.
    return strOut.GetLength() * static_cast<int>(sizeof(wchar_t));
}

CStringA CUserID::FormatA() const
{
    CStringA str;
    FormatToA(str);
    return str;
}

CStringW CUserID::FormatW() const
{
    CStringW str;
    FormatToW(str);
    return str;
}

int CUserID::Parse(const char* pszText)
{
    return ParseIDText(pszText, m_dwPart1, m_dwPart2);
}

int CUserID::ParseW(const wchar_t* pszText)
{
    return ParseIDText(pszText, m_dwPart1, m_dwPart2);
}

int __cdecl CompareUserIDAsc(const void* a, const void* b)
{
    const CUserID& x = *static_cast<const CUserID*>(a);
    const CUserID& y = *static_cast<const CUserID*>(b);
    // Uses comparisons rather than returning a difference, because the difference of two unsigned
    // 32-bit parts can overflow int and give the wrong sign.
    if (x.m_dwPart1 == y.m_dwPart1 && x.m_dwPart2 == y.m_dwPart2)
        return 0;
    if (x.m_dwPart1 < y.m_dwPart1 || (x.m_dwPart1 == y.m_dwPart1 && x.m_dwPart2 < y.m_dwPart2))
        return -1;
    return 1;
}

void CUserIDArray::Sort()
{
    if (m_nSize > 1)
        std::qsort(static_cast<void*>(m_pData), static_cast<size_t>(m_nSize), sizeof(CUserID),
                   CompareUserIDAsc);
}

void CUserIDArray::RemoveDuplicates()
{
    if (m_nSize < 2)
        return;
    // nKept is the write index. Each element is compared with the last one kept, so [1,1,2,2,2,3]
    // becomes [1,2,3] and SetSize(3) drops the tail. Equal IDs that are not adjacent survive,
    // which is why the array must be sorted first.
    int nKept = 1;
    for (int i = 1; i < m_nSize; ++i) {
        if (m_pData[i] == m_pData[nKept - 1])
            continue;
        if (i != nKept)
            m_pData[nKept] = m_pData[i];
        ++nKept;
    }
    SetSize(nKept);
}

namespace {

// Parses one end of a list item: the text itself, else the owner's first part followed by it.
bool ParseListID(const CStringA& strItem, const CStringA& strPrefix, CUserID& id)
{
    // Parse resets both parts when it fails. For owner 90001, the item "10" fails alone (too few
    // digits) and is then read as "9000110". "12345" parses alone, so the prefix is never tried
    // for it.
    if (id.Parse(strItem) != CUserID::KIND_INVALID)
        return true;
    return id.Parse(strPrefix + strItem) != CUserID::KIND_INVALID;
}

const char kListSpaces[] = " \t\n\v\f\r";

}  // namespace

bool ParseIDList(unsigned int uOwnerPart1, const CStringA& strText, CUserIDArray& ids, int nLimit)
{
    // The limit counts the IDs already in the array on entry, and duplicates count before they are
    // removed. A list with repeats can therefore fail even when its distinct IDs would fit.
    const int nEntrySize = ids.GetSize();
    CStringA strPrefix;
    strPrefix.Format("%u", uOwnerPart1);

    // Appends one ID; false (and the array back as on entry) when that breaks the limit.
    auto append = [&](const CUserID& id) -> bool {
        ids.Add(id);
        if (ids.GetSize() > nLimit) {
            ids.SetSize(nEntrySize);
            return false;
        }
        return true;
    };

    const int nLength = strText.GetLength();
    int nStart = 0;
    // The <= lets the text after the last comma be read as an item. Empty items, and items that do
    // not parse, are skipped without failing the call.
    while (nStart <= nLength) {
        int nComma = strText.Find(',', nStart);
        if (nComma < 0)
            nComma = nLength;
        CStringA strItem = strText.Mid(nStart, nComma - nStart);
        nStart = nComma + 1;
        strItem.Trim(kListSpaces);
        if (strItem.IsEmpty())
            continue;

        // Only the first dash splits a range.
        const int nDash = strItem.Find('-');
        if (nDash < 0) {
            CUserID id;
            if (ParseListID(strItem, strPrefix, id) && !append(id))
                return false;
            continue;
        }
        CStringA strLow = strItem.Left(nDash);
        CStringA strHigh = strItem.Mid(nDash + 1);
        strLow.Trim(kListSpaces);
        strHigh.Trim(kListSpaces);
        CUserID idLow;
        CUserID idHigh;
        if (!ParseListID(strLow, strPrefix, idLow) || !ParseListID(strHigh, strPrefix, idHigh))
            continue;
        // Plain IDs have second part 0, so "12345-12350" has different first parts and appends
        // only its two ends, 12345 and 12350. A range whose low end exceeds its high end appends
        // nothing.
        if (idLow.m_dwPart1 == idHigh.m_dwPart1) {
            // The limit bounds the walk: a wide range is refused as soon as it overflows.
            for (DWORD dw = idLow.m_dwPart2; dw <= idHigh.m_dwPart2; ++dw) {
                if (!append(CUserID(idLow.m_dwPart1, dw)))
                    return false;
                // Stops before ++dw would wrap to 0 and make the loop run forever.
                if (dw == 0xFFFFFFFFUL)
                    break;
            }
        } else {
            if (!append(idLow) || !append(idHigh))
                return false;
        }
    }

    ids.Sort();
    ids.RemoveDuplicates();
    // IDs that were in the array on entry also count toward a true answer.
    return ids.GetSize() > 0;
}
