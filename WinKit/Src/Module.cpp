/*
 * Holds process-wide application state: the module instance and a table that maps thread ids to
 * their message loops. The table is guarded by an SRW lock, which writers take exclusively and
 * readers take shared. The single instance comes from AppModule. The resource instance lives in
 * the string module's global and is only forwarded here.
 */
#include "WinKit/Module.h"

#include "WinKit/Strings.h"

namespace WinKit {

CAppModule::CAppModule() = default;
CAppModule::~CAppModule() = default;

void CAppModule::Init(HINSTANCE hInstance)
{
    m_hInstance = hInstance;
}

void CAppModule::Term()
{
    ::AcquireSRWLockExclusive(&m_lock);
    m_loops.clear();
    ::ReleaseSRWLockExclusive(&m_lock);
}

HINSTANCE CAppModule::GetModuleInstance() const
{
    // If Init was not called, or was called with null, this falls back to the executable's handle.
    return m_hInstance != nullptr ? m_hInstance : ::GetModuleHandleW(nullptr);
}

HINSTANCE CAppModule::GetResourceInstance() const
{
    return WinKit::GetResourceInstance();
}

void CAppModule::SetResourceInstance(HINSTANCE hInstance)
{
    WinKit::SetResourceInstance(hInstance);
}

BOOL CAppModule::AddMessageLoop(CMessageLoop* pLoop)
{
    if (pLoop == nullptr)
        return FALSE;
    DWORD dwThread = ::GetCurrentThreadId();
    ::AcquireSRWLockExclusive(&m_lock);
    BOOL bOk = TRUE;
    // A thread may register only one loop; a second call from the same thread returns FALSE.
    for (const auto& e : m_loops) {
        if (e.first == dwThread)
            bOk = FALSE;
    }
    if (bOk)
        m_loops.emplace_back(dwThread, pLoop);
    ::ReleaseSRWLockExclusive(&m_lock);
    return bOk;
}

BOOL CAppModule::RemoveMessageLoop()
{
    // Only the calling thread's entry is removed.
    DWORD dwThread = ::GetCurrentThreadId();
    BOOL bOk = FALSE;
    ::AcquireSRWLockExclusive(&m_lock);
    for (auto it = m_loops.begin(); it != m_loops.end(); ++it) {
        if (it->first == dwThread) {
            m_loops.erase(it);
            bOk = TRUE;
            break;
        }
    }
    ::ReleaseSRWLockExclusive(&m_lock);
    return bOk;
}

CMessageLoop* CAppModule::GetMessageLoop(DWORD dwThreadID) const
{
    CMessageLoop* p = nullptr;
    ::AcquireSRWLockShared(&m_lock);
    for (const auto& e : m_loops) {
        if (e.first == dwThreadID)
            p = e.second;
    }
    ::ReleaseSRWLockShared(&m_lock);
    return p;
}

CAppModule& AppModule()
{
    // As a function-local static it is built on first call, and C++ makes that initialisation
    // thread-safe.
    static CAppModule s_module;
    return s_module;
}

}  // namespace WinKit
