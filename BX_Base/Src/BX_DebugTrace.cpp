#include "BX_DebugTrace.h"

#include <windows.h>

#include <cstdarg>

#include "WinKit/Strings.h"

void DebugTrace(const char* pszFormat, ...)
{
    if (pszFormat == nullptr)
        return;
    char szText[2048];
    szText[0] = '\0';
    va_list args;
    va_start(args, pszFormat);
    // A cut text is still sent: the buffer is terminated by the formatter in every case.
    WinKit::FormatBufferVA(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    szText[sizeof(szText) - 1] = '\0';
    if (szText[0] != '\0')
        ::OutputDebugStringA(szText);
}
