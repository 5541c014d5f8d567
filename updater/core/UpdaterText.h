// Texts of the updater's panes: resource strings formatted with arguments, sizes and durations.
// Resource strings come from the resource module (WinKit::GetResourceInstance).
#pragma once

#include <windows.h>

#include <cstdarg>

#include "WinKit/Strings.h"

// Size of the buffer FormatRes formats into, terminator included; a longer text is cut there.
constexpr int kFormatResChars = 260;

// String nId formatted with the arguments (wide runtime formatting); "" when the string is
// missing or empty. A result longer than kFormatResChars - 1 characters is cut.
CStringW FormatRes(UINT nId, ...);
CStringW FormatResV(UINT nId, va_list args);

// "%dB", "%dKB", "%.1fMB" or "%.1fGB" by the largest unit whose quotient (rounded to single
// precision) reaches 1.
CStringW FormatSize(unsigned nBytes);

// Hours (only when not 0) with string 111, minutes (only when not 0) with 112, then seconds
// with 113.
CStringW FormatDuration(unsigned nMilliseconds);

// The release date of a day number as the base library writes it with "-"; "" for a day the calendar cannot hold.
CStringW FormatReleaseDate(int nDays);
