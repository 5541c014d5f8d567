/*
 * Decides from the Windows version whether the non-client skin is drawn and whether the caption
 * height for versions above 6 applies. Each test runs the version query (GetVersionExW unless
 * SetOsVersionQuery put another in place) and hands its answer to a decision function that has no
 * side effects.
 */
#include "NcSkinFlag.h"

BYTE g_bNcSkin = 0;

namespace WinKit {

namespace {

BOOL PlatformVersion(OSVERSIONINFOW* pInfo)
{
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    return ::GetVersionExW(pInfo);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

OsVersionQuery g_pfnQuery = nullptr;

BOOL QueryVersion(OSVERSIONINFOW* pInfo)
{
    *pInfo = OSVERSIONINFOW();
    pInfo->dwOSVersionInfoSize = sizeof(*pInfo);
    // A null query means the platform one, so restoring the value that SetOsVersionQuery returned
    // always leaves a working query.
    OsVersionQuery pfn = g_pfnQuery != nullptr ? g_pfnQuery : PlatformVersion;
    return pfn(pInfo);
}

}  // namespace

OsVersionQuery SetOsVersionQuery(OsVersionQuery pfnQuery)
{
    OsVersionQuery pOld = g_pfnQuery != nullptr ? g_pfnQuery : PlatformVersion;
    g_pfnQuery = pfnQuery;
    return pOld;
}

bool IsNcSkinSupportedFor(BOOL bQueryOk, const OSVERSIONINFOW& info)
{
    if (!bQueryOk || info.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return false;
    // Example: 6.0 gives false; 5.1, 6.1 and 10.0 give true.
    return !(info.dwMajorVersion == 6 && info.dwMinorVersion == 0);
}

bool IsMajorAbove6For(BOOL bQueryOk, const OSVERSIONINFOW& info)
{
    return bQueryOk && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 6;
}

}  // namespace WinKit

bool IsNcSkinSupported()
{
    OSVERSIONINFOW info;
    BOOL bOk = WinKit::QueryVersion(&info);
    return WinKit::IsNcSkinSupportedFor(bOk, info);
}

bool InitNcSkinFlag()
{
    g_bNcSkin = IsNcSkinSupported() ? 1 : 0;
    return true;
}

bool IsWindowsMajorAbove6()
{
    OSVERSIONINFOW info;
    BOOL bOk = WinKit::QueryVersion(&info);
    return WinKit::IsMajorAbove6For(bOk, info);
}
