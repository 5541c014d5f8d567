// The viewer's entry: start-up (COM, common controls, the resource library of the current
// language, the rich-edit library, the skin switch), the command-line dispatch and the one message
// loop of the program.
//
// Exit codes: -1 no resource library (language.ini missing or without a current language 1 to 3,
// or the library does not load) or the main window cannot be created; 2 the login was cancelled;
// 0 every other end.
#pragma once

#include <windows.h>

// What a start without its resource library tells the user before it ends with -1.
extern const wchar_t kStartFailedText[];
extern const wchar_t kStartFailedCaption[];

// The loaded resource library: the module's instance and resource instance while the viewer runs.
extern HINSTANCE g_hResInstance;

// Everything wWinMain does; the program folder is StoreHost's.
int ScrollkeepWinMain(HINSTANCE hInstance, LPCWSTR pszCmdLine, int nCmdShow);
// The command-line dispatch and the message loop; its result is the exit code.
int Run(LPCWSTR pszCmdLine, int nCmdShow);
