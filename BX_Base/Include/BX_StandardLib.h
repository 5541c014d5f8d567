// Plug-in loader: a library handle (BX_Library) and a library that exports the five entry points
// of a plug-in with one interface (BX_StandardLib): qzInitialize, qzUninitialize,
// qzGetInterfaceName, qzCreateInstance, qzDestroyInstance (extern "C", cdecl, undecorated).
//
// Contract:
// - Load takes the library by the name given to LoadLibraryA. A program that must not pick up a
//   library of the same name elsewhere on the search path passes a full path (the updater passes
//   its own folder + the name).
// - Load succeeds only when all five entry points exist and qzInitialize answers true (its low
//   byte); otherwise the library is freed again and nothing stays bound.
// - Unload calls qzUninitialize (when bound), clears the entry points and frees the library; the
//   destructor unloads. A program that ends by an immediate process exit skips all of this.
// - Calling an entry point that is not bound reports its condition (BX_ASSERT) and answers
//   0/null; nothing throws. One thread at a time.
#pragma once

#include <windows.h>

class BX_Library {
public:
    BX_Library() = default;
    ~BX_Library();
    BX_Library(const BX_Library&) = delete;
    BX_Library& operator=(const BX_Library&) = delete;

    // Frees a library loaded before, then LoadLibraryA. A failure is traced to the debugger
    // ("load library failed! (%s), error id is %u.\r\n") and answers FALSE.
    BOOL Load(const char* pszName);
    BOOL Free();
    BOOL IsLoad() const { return m_hModule != nullptr; }
    HMODULE GetHandle() const { return m_hModule; }
    FARPROC GetProcAddress(const char* pszName) const;

private:
    HMODULE m_hModule = nullptr;
};

class BX_StandardLib {
public:
    using PFN_Initialize = bool(__cdecl*)();
    using PFN_Uninitialize = void(__cdecl*)();
    using PFN_GetInterfaceName = int(__cdecl*)(int, char*);
    using PFN_CreateInstance = void*(__cdecl*)(const char*);
    using PFN_DestroyInstance = void(__cdecl*)(void*);

    // Size of the buffer GetInterfaceName fills.
    static constexpr int kInterfaceNameSize = 256;

    BX_StandardLib() = default;
    ~BX_StandardLib();
    BX_StandardLib(const BX_StandardLib&) = delete;
    BX_StandardLib& operator=(const BX_StandardLib&) = delete;

    bool Load(const char* lpDllName);
    BOOL IsLoad() const { return m_Library.IsLoad(); }
    BOOL Unload();

    int GetInterfaceName(int nIndex, char* pszBuffer);
    void* CreateInstance(const char* pszName);
    void DestroyInstance(void* pInstance);

private:
    void Clear();

    PFN_Initialize m_pInitialize = nullptr;
    PFN_Uninitialize m_pUninitialize = nullptr;
    PFN_GetInterfaceName m_pGetInterfaceName = nullptr;
    PFN_CreateInstance m_pCreateInstance = nullptr;
    PFN_DestroyInstance m_pDestroyInstance = nullptr;
    BX_Library m_Library;
};
