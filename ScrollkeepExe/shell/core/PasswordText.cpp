/*
 * Keeps the typed password in a fixed buffer and changes it one key or one text at a time, always
 * against the edit's current selection. Apply and Replace first put the selection in order and
 * clamp it with Normalise. They then check the new length and hand the range and the new
 * characters to Splice. Splice shifts the tail, writes the characters and wipes any slots the text
 * no longer covers. Each returns a Result saying whether the text changed, whether the input was
 * refused, and where the caret collapses.
 */
#include "PasswordText.h"

#include <cstring>

CPasswordText::CPasswordText() noexcept : m_szText(), m_nLength(0) {}

CPasswordText::~CPasswordText()
{
    SecureClear();
}

void CPasswordText::SecureClear() noexcept
{
    ::SecureZeroMemory(m_szText, sizeof(m_szText));
    m_nLength = 0;
}

bool CPasswordText::IsTypedCharacter(wchar_t ch) noexcept
{
    // Control characters below space and DEL are refused; every other value, non-ASCII included,
    // counts as typed.
    return ch >= 0x20 && ch != 0x7F;
}

void CPasswordText::Normalise(int& nStart, int& nEnd) const noexcept
{
    // Swapping first turns a backward selection such as (5, 2) into (2, 5) before both ends are
    // clamped to 0..m_nLength.
    if (nStart > nEnd) {
        const int n = nStart;
        nStart = nEnd;
        nEnd = n;
    }
    if (nStart < 0)
        nStart = 0;
    if (nEnd < 0)
        nEnd = 0;
    if (nStart > m_nLength)
        nStart = m_nLength;
    if (nEnd > m_nLength)
        nEnd = m_nLength;
}

void CPasswordText::Splice(int nStart, int nEnd, const wchar_t* pch, int nCount) noexcept
{
    // Callers must pass 0 <= nStart <= nEnd <= m_nLength and a result that fits kMaxLength. For
    // example, on "abcd", Splice(1, 3, "X", 1) moves the tail "d" to index 2, giving "aXd" with
    // length 3, and slot 3 is wiped.
    const int nTail = m_nLength - nEnd;
    // memmove, because the tail's old and new places may overlap.
    std::memmove(m_szText + nStart + nCount, m_szText + nEnd, sizeof(wchar_t) * nTail);
    if (nCount > 0)
        std::memcpy(m_szText + nStart, pch, sizeof(wchar_t) * nCount);
    const int nNewLength = nStart + nCount + nTail;
    // What the text no longer covers is wiped, not just cut off.
    if (nNewLength < m_nLength) {
        ::SecureZeroMemory(m_szText + nNewLength, sizeof(wchar_t) * (m_nLength - nNewLength));
    }
    m_nLength = nNewLength;
    m_szText[m_nLength] = L'\0';
}

CPasswordText::Result CPasswordText::Apply(int nSelStart, int nSelEnd, Key key, wchar_t ch)
{
    int s = nSelStart, e = nSelEnd;
    Normalise(s, e);
    Result r = {false, false, s};
    switch (key) {
        case KeyCharacter:
            // The length after the selection is replaced by one character. At length 63 an empty
            // selection gives 64 and is refused, while a one-character selection gives 63 and is
            // allowed.
            if (!IsTypedCharacter(ch) || m_nLength - (e - s) + 1 > kMaxLength) {
                r.bRefused = true;
                // A refusal leaves the text untouched and collapses the caret at the selection's
                // end.
                r.nCaret = e;
                return r;
            }
            Splice(s, e, &ch, 1);
            r.bChanged = true;
            r.nCaret = s + 1;
            return r;
        case KeyBackspace:
            if (s == e) {
                // Backspace at position 0 with no selection changes nothing and is not a refusal.
                if (s == 0)
                    return r;
                --s;
            }
            Splice(s, e, nullptr, 0);
            r.bChanged = true;
            r.nCaret = s;
            return r;
        case KeyDelete:
            if (s == e) {
                if (e == m_nLength)
                    return r;
                ++e;
            }
            Splice(s, e, nullptr, 0);
            r.bChanged = true;
            r.nCaret = s;
            return r;
    }
    return r;
}

CPasswordText::Result CPasswordText::Replace(int nSelStart, int nSelEnd, const wchar_t* pch,
                                             int nCount)
{
    int s = nSelStart, e = nSelEnd;
    Normalise(s, e);
    Result r = {false, false, s};
    wchar_t szKept[kMaxLength + 1];
    int nKept = 0;
    // A null pch is treated as an empty text.
    for (int i = 0; pch != nullptr && i < nCount; ++i) {
        if (!IsTypedCharacter(pch[i]))
            continue;
        // The check runs for each kept character, so the nKept bound also keeps szKept from
        // overflowing.
        if (nKept >= kMaxLength || m_nLength - (e - s) + nKept + 1 > kMaxLength) {
            ::SecureZeroMemory(szKept, sizeof(szKept));
            r.bRefused = true;
            r.nCaret = e;
            return r;
        }
        szKept[nKept++] = pch[i];
    }
    // Inserting nothing over an empty selection is no change.
    if (nKept == 0 && s == e)
        return r;
    Splice(s, e, szKept, nKept);
    ::SecureZeroMemory(szKept, sizeof(szKept));
    r.bChanged = true;
    r.nCaret = s + nKept;
    return r;
}
