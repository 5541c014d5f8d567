// The base library's lock: one CRITICAL_SECTION. Owners enter and leave it around the work it
// guards (Enter/Leave, or the scoped BX_CriticalSectionLock).
#pragma once

#include <windows.h>

class BX_CriticalSection {
public:
    BX_CriticalSection();
    // The name is accepted for callers that label their locks; it is not used.
    explicit BX_CriticalSection(const wchar_t* pszName);
    // Spins nSpinCount times before waiting.
    explicit BX_CriticalSection(DWORD dwSpinCount);
    virtual ~BX_CriticalSection();
    BX_CriticalSection(const BX_CriticalSection&) = delete;
    BX_CriticalSection& operator=(const BX_CriticalSection&) = delete;

    void Enter() { ::EnterCriticalSection(&m_cs); }
    void Leave() { ::LeaveCriticalSection(&m_cs); }
    bool TryEnter() { return ::TryEnterCriticalSection(&m_cs) != FALSE; }
    CRITICAL_SECTION* Get() { return &m_cs; }

private:
    CRITICAL_SECTION m_cs;
};

class BX_CriticalSectionLock {
public:
    explicit BX_CriticalSectionLock(BX_CriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~BX_CriticalSectionLock() { m_cs.Leave(); }
    BX_CriticalSectionLock(const BX_CriticalSectionLock&) = delete;
    BX_CriticalSectionLock& operator=(const BX_CriticalSectionLock&) = delete;

private:
    BX_CriticalSection& m_cs;
};
