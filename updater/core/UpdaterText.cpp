/*
 * Builds display texts for the panes. FormatRes loads a string resource and formats its variable
 * arguments through FormatResV into a fixed buffer; FormatSize and FormatDuration turn byte counts
 * and milliseconds into short unit texts, and FormatReleaseDate formats a day number through
 * BX_DateEx.
 */
#include "UpdaterText.h"

#include "BX_DateTimeEx.h"
#include "RenewellResIds.h"

CStringW FormatResV(UINT nId, va_list args)
{
    CStringW strFormat;
    // A missing string and an empty one both give "", so no empty format is handed to the
    // formatter.
    if (!strFormat.LoadString(nId) || strFormat.IsEmpty())
        return CStringW();
    wchar_t szText[kFormatResChars];
    szText[0] = L'\0';
    // The formatter cuts and terminates a text that does not fit.
    WinKit::FormatBufferVW(szText, kFormatResChars, strFormat, args);
    szText[kFormatResChars - 1] = L'\0';
    return CStringW(szText);
}

// Callers with their own va_list use FormatResV directly; this form starts and ends the list
// around it.
CStringW FormatRes(UINT nId, ...)
{
    va_list args;
    va_start(args, nId);
    CStringW s = FormatResV(nId, args);
    va_end(args);
    return s;
}

CStringW FormatSize(unsigned nBytes)
{
    // Quotients are rounded to float: 1073741823 bytes is 0.99999999907 GB, which becomes 1.0f and
    // prints "1.0GB".
    const float fGb = static_cast<float>(nBytes / 1073741824.0);
    const float fMb = static_cast<float>(nBytes / 1048576.0);
    const float fKb = static_cast<float>(nBytes / 1024.0);
    CStringW s;
    if (static_cast<int>(fGb) > 0) {
        s.Format(L"%.1fGB", static_cast<double>(fGb));
    } else if (static_cast<int>(fMb) > 0) {
        s.Format(L"%.1fMB", static_cast<double>(fMb));
    } else if (static_cast<int>(fKb) > 0) {
        // Kilobytes are cut, not rounded: 1536 bytes prints "1KB", while 1572864 prints "1.5MB".
        s.Format(L"%dKB", static_cast<int>(fKb));
    } else {
        s.Format(L"%dB", static_cast<int>(nBytes));
    }
    return s;
}

CStringW FormatDuration(unsigned nMs)
{
    // Example: 3723000 ms gives h 1, m 2, sec 3, printed as "1", hours text, "2", minutes text,
    // "3", seconds text; the milliseconds below a second are dropped.
    const unsigned h = nMs / 3600000u;
    const unsigned m = (nMs % 3600000u) / 60000u;
    const unsigned sec = ((nMs % 3600000u) % 60000u) / 1000u;
    CStringW s, strUnit;
    if (h != 0) {
        s.AppendFormat(L"%d", static_cast<int>(h));
        strUnit.LoadString(IDS_QZ_HOURS);
        s += strUnit;
    }
    if (m != 0) {
        s.AppendFormat(L"%d", static_cast<int>(m));
        strUnit.Empty();
        strUnit.LoadString(IDS_QZ_MINUTES);
        s += strUnit;
    }
    // Seconds are always written, so 0 ms gives "0" and the seconds text.
    s.AppendFormat(L"%d", static_cast<int>(sec));
    strUnit.Empty();
    strUnit.LoadString(IDS_QZ_SECONDS);
    s += strUnit;
    return s;
}

CStringW FormatReleaseDate(int nDays)
{
    // Checked first so BX_DateEx is only built from a day number it accepts.
    if (!BX_DateEx::IsValidDays(nDays))
        return CStringW();
    return BX_DateEx(nDays).FormatW(0, "-");
}
