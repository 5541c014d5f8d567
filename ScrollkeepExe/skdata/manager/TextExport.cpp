#include "TextExport.h"

#include <cwchar>

namespace TextExport {

namespace {

// The titles were read into a buffer of 256 characters; longer texts are cut the same way.
const int kResourceTextLimit = 255;

}  // namespace

CStringW LoadResourceText(UINT nID)
{
    CStringW str;
    if (!str.LoadString(nID)) {
        return CStringW();
    }
    if (str.GetLength() > kResourceTextLimit) {
        str = str.Left(kResourceTextLimit);
    }
    return str;
}

CStringW Banner(wchar_t ch, int nCount)
{
    return nCount > 0 ? CStringW(ch, nCount) : CStringW();
}

CStringW TimeText(const BX_DateTimeEx& dt)
{
    return dt.FormatW(0, "-");
}

CStringW TimeText(const BX_DateEx& date, int nTime)
{
    BX_DateTimeEx dt;
    static_cast<BX_DateEx&>(dt) = date;
    dt.m_Time = BX_TimeEx(nTime);
    return TimeText(dt);
}

CStringW NormalizeLineEnds(const CStringW& strText)
{
    const int nLength = strText.GetLength();
    if (strText.Find(L'\r') < 0) {
        return strText;
    }
    CStringW strOut;
    strOut.Preallocate(nLength);
    const wchar_t* p = strText.GetString();
    for (int i = 0; i < nLength; ++i) {
        if (p[i] == L'\r') {
            strOut.AppendChar(L'\n');
            if (i + 1 < nLength && p[i + 1] == L'\n') {
                ++i;
            }
        } else {
            strOut.AppendChar(p[i]);
        }
    }
    return strOut;
}

bool Write(FILE* pFile, const CStringW& strText)
{
    if (pFile == nullptr) {
        return false;
    }
    if (strText.IsEmpty()) {
        return std::ferror(pFile) == 0;
    }
    const CStringA strAnsi(strText);  // through CP_ACP, unmapped characters as the default one
    const size_t cb = static_cast<size_t>(strAnsi.GetLength());
    if (cb != 0 && std::fwrite(strAnsi.GetString(), 1, cb, pFile) != cb) {
        return false;
    }
    return std::ferror(pFile) == 0;
}

CStringW SafeFileNamePart(const CStringW& strName, const CStringW& strFallback)
{
    CStringW strOut;
    strOut.Preallocate(strName.GetLength());
    bool bAnyVisible = false;
    for (int i = 0; i < strName.GetLength(); ++i) {
        wchar_t ch = strName[i];
        if (ch < 0x20 || ch == 0x7F || std::wcschr(L"\\/:*?\"<>|", ch) != nullptr) {
            ch = L'_';
        }
        if (ch != L' ') {
            bAnyVisible = true;
        }
        strOut.AppendChar(ch);
    }
    return bAnyVisible ? strOut : strFallback;
}

}  // namespace TextExport
