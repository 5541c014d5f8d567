// The switch of the main window's non-client skin and the Windows version tests behind it.
//
// The skin is drawn on the Windows NT family except version 6.0, whose desktop composition draws
// over it. The version comes from GetVersionExW through a query that tests replace
// (SetOsVersionQuery), so every answer can be checked for any version.
#pragma once

#include <windows.h>

// Set once at start-up by InitNcSkinFlag; read by the main window.
extern BYTE g_bNcSkin;

// TRUE when the version query succeeds, the platform is the NT family and the version is not
// 6.0 (major 6 with minor 0 gives FALSE; any other NT version, older or newer, gives TRUE).
bool IsNcSkinSupported();
// Stores IsNcSkinSupported() in g_bNcSkin; always true.
bool InitNcSkinFlag();
// TRUE on the NT family with a major version above 6 (the skin's caption is 24 pixels high
// there, 26 elsewhere).
bool IsWindowsMajorAbove6();

namespace WinKit {

// Fills *pInfo (dwOSVersionInfoSize already set); FALSE when the version cannot be read.
using OsVersionQuery = BOOL (*)(OSVERSIONINFOW* pInfo);

// Puts a query in force (null: GetVersionExW) and returns the previous one.
OsVersionQuery SetOsVersionQuery(OsVersionQuery pfnQuery);

// The decisions above for a given answer of the query.
bool IsNcSkinSupportedFor(BOOL bQueryOk, const OSVERSIONINFOW& info);
bool IsMajorAbove6For(BOOL bQueryOk, const OSVERSIONINFOW& info);

}  // namespace WinKit
