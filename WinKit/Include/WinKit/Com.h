// COM holders: CComPtr<T> keeps one reference to an interface; CComBSTR owns a BSTR.
//
// Contract: both release what they hold when they die; Detach hands the reference or string
// over to the caller. Neither initialises COM: the thread does that.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

#include <memory>

namespace WinKit {

template <class T>
class CComPtr {
public:
    T* p = nullptr;

    CComPtr() noexcept = default;
    // Takes a reference of its own with AddRef, so the caller keeps the one it had; a null pointer
    // leaves the holder empty.
    CComPtr(T* lp) noexcept : p(lp)
    {
        if (p != nullptr)
            p->AddRef();
    }
    CComPtr(const CComPtr& o) noexcept : CComPtr(o.p) {}
    // Moves the reference over without AddRef and leaves the source empty, so only one holder
    // releases it.
    CComPtr(CComPtr&& o) noexcept : p(o.p) { o.p = nullptr; }
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* lp) noexcept
    {
        // AddRef comes before Release so that assigning the pointer already held cannot drop its
        // count to zero and free it before it is stored again.
        if (lp != nullptr)
            lp->AddRef();
        Release();
        p = lp;
        return *this;
    }
    CComPtr& operator=(const CComPtr& o) noexcept { return *this = o.p; }
    CComPtr& operator=(CComPtr&& o) noexcept
    {
        // Self-move guard: without it, Release would drop the reference and then store the
        // source's already-cleared pointer.
        if (this != std::addressof(o)) {
            Release();
            p = o.p;
            o.p = nullptr;
        }
        return *this;
    }

    operator T*() const noexcept { return p; }
    T* operator->() const noexcept { return p; }
    // For out parameters: the pointer must be empty.
    T** operator&() noexcept { return &p; }
    bool operator!() const noexcept { return p == nullptr; }

    void Release() noexcept
    {
        T* pTemp = p;
        // p is cleared before the interface's Release runs, so anything reached during that
        // release sees an empty holder.
        if (pTemp != nullptr) {
            p = nullptr;
            pTemp->Release();
        }
    }
    // Adopts lp's existing reference without AddRef and drops the one held before.
    void Attach(T* lp) noexcept
    {
        Release();
        p = lp;
    }
    T* Detach() noexcept
    {
        T* pt = p;
        p = nullptr;
        return pt;
    }
    HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter = nullptr,
                             DWORD dwClsContext = CLSCTX_ALL)
    {
        // Drops any held reference first, so &p is an empty out parameter for the call.
        Release();
        return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, __uuidof(T),
                                  reinterpret_cast<void**>(&p));
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) const
    {
        // An empty holder answers E_POINTER and leaves pp untouched.
        if (p == nullptr)
            return E_POINTER;
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }
};

class CComBSTR {
public:
    BSTR m_str = nullptr;

    CComBSTR() noexcept = default;
    CComBSTR(LPCOLESTR psz) : m_str(psz != nullptr ? ::SysAllocString(psz) : nullptr) {}
    // With a null psz, SysAllocStringLen makes a string of nLength uninitialised characters.
    CComBSTR(int nLength, LPCOLESTR psz)
        : m_str(::SysAllocStringLen(psz, static_cast<UINT>(nLength)))
    {
    }
    CComBSTR(const CComBSTR& o) : m_str(o.Copy()) {}
    CComBSTR(CComBSTR&& o) noexcept : m_str(o.m_str) { o.m_str = nullptr; }
    ~CComBSTR() { ::SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& o)
    {
        // Self-assignment guard: freeing m_str first would otherwise leave Copy reading a freed
        // string.
        if (this != std::addressof(o)) {
            ::SysFreeString(m_str);
            m_str = o.Copy();
        }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& o) noexcept
    {
        if (this != std::addressof(o)) {
            ::SysFreeString(m_str);
            m_str = o.m_str;
            o.m_str = nullptr;
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR psz)
    {
        ::SysFreeString(m_str);
        m_str = psz != nullptr ? ::SysAllocString(psz) : nullptr;
        return *this;
    }

    operator BSTR() const noexcept { return m_str; }
    // For out parameters: the string must be empty.
    BSTR* operator&() noexcept { return &m_str; }
    unsigned int Length() const noexcept { return ::SysStringLen(m_str); }
    BSTR Copy() const
    {
        // Copies by length rather than up to the first null, so embedded nulls survive.
        return m_str != nullptr ? ::SysAllocStringLen(m_str, ::SysStringLen(m_str)) : nullptr;
    }
    void Empty() noexcept
    {
        ::SysFreeString(m_str);
        m_str = nullptr;
    }
    void Attach(BSTR src) noexcept
    {
        // Attaching the string already held must not free it.
        if (m_str != src) {
            ::SysFreeString(m_str);
            m_str = src;
        }
    }
    BSTR Detach() noexcept
    {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
};

}  // namespace WinKit
