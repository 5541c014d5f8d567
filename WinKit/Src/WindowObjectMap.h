// The object of each window for the window and dialog procedures: a window property (other code
// checks it) mirrored in a process map that the procedures read for every message, because under
// Wine reading a property is a round trip to the server. Both change only through Set and Remove.
#pragma once

#include <windows.h>

#include <unordered_map>

namespace WinKit {

template <typename T> class CWindowObjectMap {
public:
    explicit CWindowObjectMap(const wchar_t* pszProp) noexcept : m_pszProp(pszProp) {}
    CWindowObjectMap(const CWindowObjectMap&) = delete;
    CWindowObjectMap& operator=(const CWindowObjectMap&) = delete;

    void Set(HWND hWnd, T* pObject)
    {
        ::SetPropW(hWnd, m_pszProp, pObject);
        ::AcquireSRWLockExclusive(&m_lock);
        m_map[hWnd] = pObject;
        ::ReleaseSRWLockExclusive(&m_lock);
    }
    void Remove(HWND hWnd)
    {
        ::RemovePropW(hWnd, m_pszProp);
        ::AcquireSRWLockExclusive(&m_lock);
        m_map.erase(hWnd);
        ::ReleaseSRWLockExclusive(&m_lock);
    }
    T* Get(HWND hWnd)
    {
        ::AcquireSRWLockShared(&m_lock);
        const auto it = m_map.find(hWnd);
        T* pObject = it != m_map.end() ? it->second : nullptr;
        ::ReleaseSRWLockShared(&m_lock);
        return pObject;
    }

private:
    const wchar_t* m_pszProp;
    SRWLOCK m_lock = SRWLOCK_INIT;
    std::unordered_map<HWND, T*> m_map;
};

}  // namespace WinKit
