// The seam for ending the process at once (ExitProcess without unwinding anything), so that a
// window test can run a handler that ends the program in the test's own process.
//
// Contract: product code calls ExitProcessNow instead of ::ExitProcess. A test installs a handler
// with SetExitProcessHandler; the handler returns, and the product code then goes on as if the
// call had returned. Process-wide; switch it only while no window is busy with it.
#pragma once

#include <windows.h>

namespace WinKit {

using PFN_ExitProcessHandler = void (*)(UINT uExitCode);

// Ends the process with the code, or hands the code to the installed handler.
void ExitProcessNow(UINT uExitCode);
// Installs a handler (null: the platform's ExitProcess again) and returns the previous one.
PFN_ExitProcessHandler SetExitProcessHandler(PFN_ExitProcessHandler pfnHandler);

}  // namespace WinKit
