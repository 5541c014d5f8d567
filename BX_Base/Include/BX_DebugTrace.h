// Debugger output of the base library and the updater: one formatted narrow line per call.
#pragma once

// Formats into a buffer of 2048 bytes and sends the text to the debugger (OutputDebugStringA).
// A longer text is cut to fit and always terminated; a format the runtime rejects sends nothing.
void DebugTrace(const char* pszFormat, ...);
