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
    // The form of dt.FormatW(0, "-"), "YYYY-MM-DD hh:mm:ss", with the digits written here: an
    // export writes one per message, and the runtime's formatter cost more than the rest of the
    // line. Anything else (a fraction of a second, a year beyond four digits) takes that path.
    int y = 0, m = 0, d = 0;
    dt.GetDate(y, m, d);
    const BX_TimeEx& t = dt.m_Time;
    if (t.GetFraction() != 0 || y < 0 || y > 9999 || m < 0 || m > 99 || d < 0 || d > 99) {
        return dt.FormatW(0, "-");
    }
    const int parts[6] = {y, m, d, t.GetHour(), t.GetMinute(), t.GetSecond()};
    wchar_t buf[20];
    int n = 0;
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            buf[n++] = i < 3 ? L'-' : (i == 3 ? L' ' : L':');
        }
        const int v = parts[i];
        if (v < 0 || v > 99) {
            if (i > 0) {
                return dt.FormatW(0, "-");
            }
        }
        if (i == 0) {
            buf[n++] = static_cast<wchar_t>(L'0' + v / 1000 % 10);
            buf[n++] = static_cast<wchar_t>(L'0' + v / 100 % 10);
        }
        buf[n++] = static_cast<wchar_t>(L'0' + v / 10 % 10);
        buf[n++] = static_cast<wchar_t>(L'0' + v % 10);
    }
    return CStringW(buf, n);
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
