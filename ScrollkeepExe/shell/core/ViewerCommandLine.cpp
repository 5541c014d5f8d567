#include "ViewerCommandLine.h"

namespace {

bool IsRuntimeBlank(wchar_t ch)
{
    return ch == L' ' || (ch >= L'\t' && ch <= L'\r');
}

DWORD ValueOf(const CStringW& str, bool& bOverflow)
{
    return ViewerTextToUInt32(str.GetString(), str.GetLength(), &bOverflow);
}

// An ID of two number texts; invalid (both parts 0) when either does not fit 32 bits.
void SetID(CUserID& id, const CStringW& strPart1, const CStringW& strPart2)
{
    bool bOverflow = false;
    const DWORD dwPart1 = ValueOf(strPart1, bOverflow);
    const DWORD dwPart2 = ValueOf(strPart2, bOverflow);
    if (bOverflow)
        id.Set(0, 0);
    else
        id.Set(dwPart1, dwPart2);
}

// Splits at the first "-": before and after; without one, before is empty and after is the whole.
void SplitAtFirstDash(const CStringW& str, CStringW& strBefore, CStringW& strAfter)
{
    const int nDash = str.Find(L'-');
    if (nDash < 0) {
        strBefore.Empty();
        strAfter = str;
        return;
    }
    strBefore = str.Left(nDash);
    strAfter = str.Mid(nDash + 1);
}

CStringW WithoutLeading(const CStringW& str, wchar_t ch)
{
    int i = 0;
    while (i < str.GetLength() && str[i] == ch) ++i;
    return str.Mid(i);
}

}  // namespace

DWORD ViewerTextToUInt32(const wchar_t* pszText, int nLength, bool* pbOverflow)
{
    if (pszText == nullptr)
        return 0;
    auto at = [&](int i) -> wchar_t {
        if (nLength >= 0 && i >= nLength)
            return L'\0';
        return pszText[i];
    };
    int i = 0;
    while (at(i) != L'\0' && IsRuntimeBlank(at(i))) ++i;
    bool bNegative = false;
    if (at(i) == L'+' || at(i) == L'-') {
        bNegative = at(i) == L'-';
        ++i;
    }
    unsigned long long ullValue = 0;
    for (wchar_t ch = at(i); ch >= L'0' && ch <= L'9'; ch = at(++i)) {
        ullValue = ullValue * 10u + static_cast<unsigned>(ch - L'0');
        if (ullValue > 0xFFFFFFFFull) {
            if (pbOverflow != nullptr)
                *pbOverflow = true;
            return 0;
        }
    }
    const DWORD dwValue = static_cast<DWORD>(ullValue);
    return bNegative ? static_cast<DWORD>(0u - dwValue) : dwValue;
}

ViewerStart ParseViewerCommandLine(const wchar_t* pszLine, const wchar_t* pszKeyword)
{
    ViewerStart start;
    const CStringW strLine(pszLine != nullptr ? pszLine : L"");
    const CStringW strKeyword(pszKeyword != nullptr ? pszKeyword : L"");

    // An empty keyword would turn every line ending in "-" into a start without a password.
    const int nLastDash = strLine.ReverseFind(L'-');
    if (strKeyword.IsEmpty() || nLastDash < 0 || strLine.Mid(nLastDash + 1) != strKeyword) {
        return start;
    }

    CStringW strOwnerPart;
    const int nParen = strLine.Find(L')');
    if (nParen >= 0) {
        // "(" K "-" T ")" owner part; a ")" anywhere wins over a "]" before it.
        CStringW strK, strT;
        SplitAtFirstDash(strLine.Left(nParen), strK, strT);
        start.form = ViewerStartForm::Command;
        bool bOverflow = false;
        start.dwKind = ValueOf(WithoutLeading(strK, L'('), bOverflow);
        start.strText = strT;
        strOwnerPart = strLine.Mid(nParen + 1);
    } else {
        const int nBracket = strLine.Find(L']');
        if (nBracket >= 0) {
            CStringW strV, strU;
            SplitAtFirstDash(strLine.Left(nBracket), strV, strU);
            start.form = ViewerStartForm::Person;
            SetID(start.peer, WithoutLeading(strV, L'['), strU);
            strOwnerPart = strLine.Mid(nBracket + 1);
        } else {
            start.form = ViewerStartForm::Plain;
            strOwnerPart = strLine;
        }
    }

    // The owner part ends with "-" and the keyword; before that come A "-" B.
    const CStringW strP = strOwnerPart.Left(strOwnerPart.ReverseFind(L'-'));
    const int nDash = strP.Find(L'-');
    if (nDash >= 0) {
        SetID(start.owner, strP.Left(nDash), strP.Mid(nDash + 1));
    } else {
        start.owner.Set(0, 0);
    }
    if (start.form == ViewerStartForm::Plain)
        start.peer = start.owner;
    return start;
}
