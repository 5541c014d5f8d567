/*
 * Owns a Win32 critical section from construction to destruction; the name argument is ignored,
 * and one constructor sets a spin count.
 */
#include "BX_CriticalSection.h"

BX_CriticalSection::BX_CriticalSection()
{
    ::InitializeCriticalSection(&m_cs);
}

BX_CriticalSection::BX_CriticalSection(const wchar_t* /*pszName*/)
{
    ::InitializeCriticalSection(&m_cs);
}

BX_CriticalSection::BX_CriticalSection(DWORD dwSpinCount)
{
    ::InitializeCriticalSectionAndSpinCount(&m_cs, dwSpinCount);
}

BX_CriticalSection::~BX_CriticalSection()
{
    ::DeleteCriticalSection(&m_cs);
}
