// Tiny engine libraries for the loader's tests, built three ways:
//   QZ_FAKE_INIT_FAILS   qzInitialize answers false
//   QZ_FAKE_NO_DESTROY   qzDestroyInstance is missing
// The exported counter tells the test how often qzUninitialize ran.
#include <cstring>

namespace {
int g_nUninit = 0;
int g_nObject = 42;
}  // namespace

extern "C" {

__declspec(dllexport) bool qzInitialize()
{
#ifdef QZ_FAKE_INIT_FAILS
    return false;
#else
    return true;
#endif
}

__declspec(dllexport) void qzUninitialize()
{
    ++g_nUninit;
}

__declspec(dllexport) int qzGetInterfaceName(int nIndex, char* pszBuffer)
{
    if (nIndex != 0)
        return 0;
    std::strcpy(pszBuffer, "IFake");
    return 1;
}

__declspec(dllexport) void* qzCreateInstance(const char* pszName)
{
    return std::strcmp(pszName, "IFake") == 0 ? &g_nObject : nullptr;
}

#ifndef QZ_FAKE_NO_DESTROY
__declspec(dllexport) void qzDestroyInstance(void*) {}
#endif

__declspec(dllexport) int qzFakeUninitCount()
{
    return g_nUninit;
}
}
