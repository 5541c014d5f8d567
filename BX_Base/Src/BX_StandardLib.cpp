/*
 * Loads a DLL and binds five of its exports as a plugin interface. BX_Library owns one module
 * handle: Load frees any earlier module first, and Free both unloads the module and forgets the
 * handle. BX_StandardLib keeps a library only if all five entry points exist and the initialize
 * export returns true; otherwise it clears the pointers and frees the module. Unload calls the
 * uninitialize export only while it is bound, so it runs once for each successful Load. The other
 * methods forward to the bound pointers and answer 0, null or nothing when a pointer is unset.
 */
#include "BX_StandardLib.h"

#include "BX_Assert.h"
#include "BX_DebugTrace.h"

BX_Library::~BX_Library()
{
    Free();
}

BOOL BX_Library::Load(const char* pszName)
{
    // Freeing first means reloading never leaks the earlier module, and a failed load leaves the
    // object empty.
    Free();
    if (pszName == nullptr || pszName[0] == '\0')
        return FALSE;
    m_hModule = ::LoadLibraryA(pszName);
    if (m_hModule == nullptr) {
        DebugTrace("load library failed! (%s), error id is %u.\r\n", pszName,
                   static_cast<unsigned>(::GetLastError()));
        return FALSE;
    }
    return TRUE;
}

BOOL BX_Library::Free()
{
    if (m_hModule == nullptr)
        return FALSE;
    // The handle is dropped even if FreeLibrary fails, so a second Free answers FALSE and does not
    // retry.
    BOOL bOk = ::FreeLibrary(m_hModule);
    m_hModule = nullptr;
    return bOk;
}

FARPROC BX_Library::GetProcAddress(const char* pszName) const
{
    if (m_hModule == nullptr || pszName == nullptr)
        return nullptr;
    return ::GetProcAddress(m_hModule, pszName);
}

namespace {

template <class PFN>
PFN Bind(const BX_Library& lib, const char* pszName)
{
    // The cast goes through void* to reach the target function-pointer type; a missing export
    // comes back null.
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(lib.GetProcAddress(pszName)));
}

}  // namespace

BX_StandardLib::~BX_StandardLib()
{
    Unload();
}

void BX_StandardLib::Clear()
{
    m_pInitialize = nullptr;
    m_pUninitialize = nullptr;
    m_pGetInterfaceName = nullptr;
    m_pCreateInstance = nullptr;
    m_pDestroyInstance = nullptr;
}

bool BX_StandardLib::Load(const char* lpDllName)
{
    BX_ASSERT(lpDllName);
    if (lpDllName == nullptr)
        return false;
    // Lets the previous library run its uninitialize export before its module is replaced.
    Unload();
    if (!m_Library.Load(lpDllName))
        return false;
    m_pInitialize = Bind<PFN_Initialize>(m_Library, "qzInitialize");
    m_pUninitialize = Bind<PFN_Uninitialize>(m_Library, "qzUninitialize");
    m_pGetInterfaceName = Bind<PFN_GetInterfaceName>(m_Library, "qzGetInterfaceName");
    m_pCreateInstance = Bind<PFN_CreateInstance>(m_Library, "qzCreateInstance");
    m_pDestroyInstance = Bind<PFN_DestroyInstance>(m_Library, "qzDestroyInstance");
    const bool bAll = m_pInitialize != nullptr && m_pUninitialize != nullptr &&
                      m_pGetInterfaceName != nullptr && m_pCreateInstance != nullptr &&
                      m_pDestroyInstance != nullptr;
    // The answer is a bool: only its low byte counts.
    if (bAll && m_pInitialize())
        return true;
    // A library that did not initialise is not uninitialised either.
    Clear();
    m_Library.Free();
    return false;
}

BOOL BX_StandardLib::Unload()
{
    if (m_pUninitialize != nullptr)
        m_pUninitialize();
    Clear();
    // Answers FreeLibrary's result, or FALSE when nothing was loaded.
    return m_Library.Free();
}

int BX_StandardLib::GetInterfaceName(int nIndex, char* pszBuffer)
{
    BX_ASSERT(m_pGetInterfaceName != NULL);
    // Checks again after the assert, so an unbound entry point answers 0 and is never called.
    if (m_pGetInterfaceName == nullptr || pszBuffer == nullptr)
        return 0;
    return m_pGetInterfaceName(nIndex, pszBuffer);
}

void* BX_StandardLib::CreateInstance(const char* pszName)
{
    BX_ASSERT(m_pCreateInstance != NULL);
    if (m_pCreateInstance == nullptr)
        return nullptr;
    return m_pCreateInstance(pszName);
}

void BX_StandardLib::DestroyInstance(void* pInstance)
{
    BX_ASSERT(m_pDestroyInstance != NULL);
    if (m_pDestroyInstance == nullptr)
        return;
    m_pDestroyInstance(pInstance);
}
