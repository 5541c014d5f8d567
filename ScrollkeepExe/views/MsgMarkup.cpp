/*
 * Splits a message text into text, emotion and picture tokens. Parse takes pieces off an explicit
 * stack, uses FindIn to find the first listed code in a piece and asks the lookup whether that
 * code has an entry. For the picture marker it uses ReadReference to read the index that follows.
 * Example with codes A, B: "xBAy" splits at A into "xB" and "y", then "xB" splits at B, giving x,
 * B, A, y.
 */
#include "MsgMarkup.h"

#include <climits>
#include <cwchar>

namespace {

// Both delimiters are exactly three characters and are compared with wcsncmp of length 3.
const wchar_t kOpen[] = L"-/[";
const wchar_t kClose[] = L"-/]";

// The first occurrence of a code inside [nStart, nEnd) of the text; -1 when there is none.
int FindIn(const CStringW& strText, int nStart, int nEnd, const CStringW& strCode)
{
    int nLen = strCode.GetLength();
    // An empty code, or a range shorter than the code, cannot match; a match must end at or before
    // nEnd.
    if (nLen == 0 || nEnd - nStart < nLen) {
        return -1;
    }
    const wchar_t* p = strText;
    const wchar_t* pCode = strCode;
    for (int i = nStart; i + nLen <= nEnd; ++i) {
        if (p[i] == pCode[0] && wmemcmp(p + i, pCode, static_cast<size_t>(nLen)) == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

CMsgMarkup::CMsgMarkup(const BX_Array<CStringW>& arrCodes, IMarkupLookup& lookup,
                       const wchar_t* pszPictureToken)
    : m_arrCodes(arrCodes), m_lookup(lookup), m_strPictureToken(pszPictureToken)
{
}

int CMsgMarkup::ReadReference(const wchar_t* p, int nAvailable, int& nIndex)
{
    // nIndex stays 0 on every failed read.
    nIndex = 0;
    if (nAvailable < 3 || wcsncmp(p, kOpen, 3) != 0) {
        return 0;
    }
    int i = 3;
    long long value = 0;
    int nDigits = 0;
    while (i < nAvailable && p[i] >= L'0' && p[i] <= L'9') {
        value = value * 10 + (p[i] - L'0');
        // The check runs on each digit, and value*10+9 from at most INT_MAX still fits in long
        // long, so an over-long number fails instead of wrapping.
        if (value > INT_MAX) {
            return 0;
        }
        ++i;
        ++nDigits;
    }
    // Example: "-/[12-/]x" with 9 characters available reads 12 and returns 8.
    if (nDigits == 0 || nAvailable - i < 3 || wcsncmp(p + i, kClose, 3) != 0) {
        return 0;
    }
    nIndex = static_cast<int>(value);
    return i + 3;
}

void CMsgMarkup::Parse(const CStringW& strText, int& nEmotionCount,
                       std::vector<CMarkupToken>& tokens)
{
    // A piece of text still to split, or a token ready to emit. Codes listed before nFirstCode
    // cannot occur in the piece (its parent's split code was the first that did).
    struct CWork {
        int nStart;
        int nEnd;
        int nFirstCode;
        bool bToken;
        CMarkupToken token;
    };
    std::vector<CWork> stack;
    stack.push_back(CWork{0, strText.GetLength(), 0, false, CMarkupToken()});
    const wchar_t* pText = strText;

    auto emitText = [&](int nStart, int nEnd) {
        CMarkupToken t;
        t.m_kind = CMarkupToken::kText;
        t.m_strText = CStringW(pText + nStart, nEnd - nStart);
        tokens.push_back(t);
    };

    while (!stack.empty()) {
        CWork work = stack.back();
        stack.pop_back();
        if (work.bToken) {
            tokens.push_back(work.token);
            continue;
        }
        // Empty pieces, such as the text before a code at the very start, are dropped.
        if (work.nEnd <= work.nStart) {
            continue;
        }
        int nCode = -1;
        int nSplit = -1;
        for (int c = work.nFirstCode; c < m_arrCodes.GetSize(); ++c) {
            nSplit = FindIn(strText, work.nStart, work.nEnd, m_arrCodes[c]);
            if (nSplit >= 0) {
                nCode = c;
                break;
            }
        }
        CStringW strPath;
        int nEntry = 0;
        // No code, or a code without a usable entry, leaves the whole piece as one text run.
        if (nCode < 0 || !m_lookup.FindEmotion(m_arrCodes[nCode], strPath, nEntry)) {
            emitText(work.nStart, work.nEnd);
            continue;
        }
        const CStringW& strCode = m_arrCodes[nCode];
        int nAfter = nSplit + strCode.GetLength();
        CMarkupToken token;
        if (strCode != m_strPictureToken) {
            // Codes past the limit are still counted, so from the 30th on each one stays text.
            ++nEmotionCount;
            if (nEmotionCount <= kMaxEmotionPictures) {
                token.m_kind = CMarkupToken::kEmotion;
                token.m_strPath = strPath;
                token.m_nEntry = nEntry;
            } else {
                token.m_kind = CMarkupToken::kText;
                token.m_strText = strCode;
                token.m_bCodeText = true;
            }
        } else {
            int nIndex = 0;
            // The reference is read only from what is left of this piece, and a consumed reference
            // is not emitted as text. Without a reference the index is 0 and the marker's own
            // picture is used. With one, its file is used only when the store has it.
            int nUsed = ReadReference(pText + nAfter, work.nEnd - nAfter, nIndex);
            nAfter += nUsed;
            CStringW strFile;
            token.m_kind = CMarkupToken::kPicture;
            token.m_nEntry = nIndex;
            token.m_strPath = (nUsed > 0 && m_lookup.FindPictureFile(nIndex, strFile)) ? strFile
                                                                                         : strPath;
        }
        // Worked off in the order before, code, after.
        stack.push_back(CWork{nAfter, work.nEnd, nCode, false, CMarkupToken()});
        stack.push_back(CWork{0, 0, 0, true, token});
        // The piece before the split cannot hold codes up to nCode, so its search starts at nCode
        // + 1. The piece after may hold nCode again, so its search starts at nCode.
        stack.push_back(CWork{work.nStart, nSplit, nCode + 1, false, CMarkupToken()});
    }
}
