// Mini dumps of unhandled exceptions, written under the program folder as
// "log\dmp\<kind>\YYYY.MM.DD hh.mm.ss xxxx.dmp".
#pragma once

#include <windows.h>

#include <ctime>

#include "WinKit/Strings.h"

enum QZ_DumpKind {
    kDumpGeneral = 0,
    kDumpCrash = 1,
    kDumpHighCpu = 2,
    kDumpHang = 3,
    kDumpException = 4,
};

// The kind's folder name; "" for an unknown kind.
const char* DumpKindFolder(int nKind);
// "<program folder>\log\dmp\<kind>\%04d.%02d.%02d %02d.%02d.%02d %04x.dmp".
CStringA MakeDumpFileName(const char* pszProgramFolder, int nKind, const std::tm& t,
                          unsigned nRandom);

void InstallCrashFilter();
void RemoveCrashFilter();
LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pExceptionInfo);
// Writes the dump; nothing happens when a folder or the file cannot be made.
void WriteMiniDump(EXCEPTION_POINTERS* pExceptionInfo, int nKind);
// The same; without exception pointers it raises a software exception to get some.
void WriteMiniDumpSafe(EXCEPTION_POINTERS* pExceptionInfo, int nKind);
