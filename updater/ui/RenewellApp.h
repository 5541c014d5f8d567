// Start-up of the updater: crash filter, log, COM and common controls, the resource library of
// the current language, then Run, which builds the main window and runs the message loop.
#pragma once

#include <windows.h>

#include "WinKit/Strings.h"

// The body of wWinMain; its result is the exit code.
int RenewellWinMain(HINSTANCE hInstance, LPCWSTR pszCmdLine, int nCmdShow);

// Builds, creates and runs the main window. 0 when the tail is empty or no window was created,
// 1 when the engine could not be loaded (its condition logged, string 123 shown for a non-empty
// tail), else the message loop's result.
int Run(LPCWSTR pszCmdLine, int nCmdShow);

// The name of the current language's section of language.ini ("" when there is none).
const CStringW& GetCurrentLanguageName();
