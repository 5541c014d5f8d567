// The switch of the drawn window frame for injected Windows versions.
#include <gtest/gtest.h>

#include <windows.h>

#include "NcSkinFlag.h"

using namespace WinKit;

namespace {

OSVERSIONINFOW g_version;
BOOL g_bVersionOk = TRUE;
// Copies the staged version into the caller's structure but puts back dwOSVersionInfoSize, which
// the whole-struct assignment would overwrite, and answers with g_bVersionOk so a failed query can
// be staged.
BOOL FakeVersion(OSVERSIONINFOW* pInfo)
{
    DWORD cb = pInfo->dwOSVersionInfoSize;
    *pInfo = g_version;
    pInfo->dwOSVersionInfoSize = cb;
    return g_bVersionOk;
}

}  // namespace

TEST(NcSkinFlag, FollowsTheInjectedWindowsVersion)
{
    struct Case {
        BOOL bOk;
        DWORD dwPlatform, dwMajor, dwMinor;
        bool bSkin, bAbove6;
    };
    // Among successful queries only 6.0 on NT and the non-NT platform switch the skin off; a
    // failed query switches it off even with 5.1, and only major 10 counts as above 6.
    const Case cases[] = {
        {TRUE, VER_PLATFORM_WIN32_NT, 5, 1, true, false},   // XP
        {TRUE, VER_PLATFORM_WIN32_NT, 6, 0, false, false},  // Vista
        {TRUE, VER_PLATFORM_WIN32_NT, 6, 1, true, false},   // 7
        {TRUE, VER_PLATFORM_WIN32_NT, 6, 2, true, false},   // 8
        {TRUE, VER_PLATFORM_WIN32_NT, 10, 0, true, true},   // 10
        {TRUE, VER_PLATFORM_WIN32_WINDOWS, 4, 10, false, false},
        {FALSE, VER_PLATFORM_WIN32_NT, 5, 1, false, false},
    };
    OsVersionQuery pOld = SetOsVersionQuery(FakeVersion);
    for (const Case& c : cases) {
        g_version = OSVERSIONINFOW();
        g_version.dwPlatformId = c.dwPlatform;
        g_version.dwMajorVersion = c.dwMajor;
        g_version.dwMinorVersion = c.dwMinor;
        g_bVersionOk = c.bOk;
        EXPECT_EQ(IsNcSkinSupported(), c.bSkin) << c.dwMajor << "." << c.dwMinor;
        EXPECT_EQ(IsWindowsMajorAbove6(), c.bAbove6) << c.dwMajor << "." << c.dwMinor;
        // A value that is neither 0 nor 1 shows that InitNcSkinFlag writes the flag on every call
        // instead of keeping a stale one.
        g_bNcSkin = 7;
        EXPECT_TRUE(InitNcSkinFlag());
        EXPECT_EQ(g_bNcSkin, c.bSkin ? 1 : 0);
    }
    SetOsVersionQuery(pOld);
    g_bNcSkin = 0;
}
