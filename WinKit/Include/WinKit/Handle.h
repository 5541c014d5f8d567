// Owners of kernel handles and icons: each closes or destroys what it holds when it goes, and
// hands it on only by moving. Null and INVALID_HANDLE_VALUE both count as nothing held.
#pragma once

#include <windows.h>

namespace WinKit {

// CHandle and CIcon each own one handle alone: the destructor releases it, a move hands it over
// through Detach so the source ends up null, and copying is deleted. Attach always releases the
// current value before storing the new one, and Close and Destroy reset the member to null whether
// or not anything was released. The difference between them is what counts as empty: CHandle
// treats both null and INVALID_HANDLE_VALUE as holding nothing and calls CloseHandle on neither,
// while CIcon treats only null as empty.
class CHandle {
public:
    CHandle() noexcept = default;
    explicit CHandle(HANDLE h) noexcept : m_h(h) {}
    ~CHandle() { Close(); }
    CHandle(CHandle&& other) noexcept : m_h(other.Detach()) {}
    CHandle& operator=(CHandle&& other) noexcept
    {
        if (this != &other)
            Attach(other.Detach());
        return *this;
    }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;

    HANDLE Get() const noexcept { return m_h; }
    bool IsValid() const noexcept { return m_h != nullptr && m_h != INVALID_HANDLE_VALUE; }
    void Attach(HANDLE h) noexcept
    {
        Close();
        m_h = h;
    }
    HANDLE Detach() noexcept
    {
        HANDLE h = m_h;
        // Ownership passes to the caller, who must close it; this object becomes empty and its
        // destructor does nothing.
        m_h = nullptr;
        return h;
    }
    void Close() noexcept
    {
        if (IsValid())
            ::CloseHandle(m_h);
        // A held INVALID_HANDLE_VALUE is not closed but is still normalised to null, so Get reads
        // null after Close.
        m_h = nullptr;
    }

private:
    HANDLE m_h = nullptr;
};

class CIcon {
public:
    CIcon() noexcept = default;
    explicit CIcon(HICON h) noexcept : m_h(h) {}
    ~CIcon() { Destroy(); }
    CIcon(CIcon&& other) noexcept : m_h(other.Detach()) {}
    CIcon& operator=(CIcon&& other) noexcept
    {
        if (this != &other)
            Attach(other.Detach());
        return *this;
    }
    CIcon(const CIcon&) = delete;
    CIcon& operator=(const CIcon&) = delete;

    HICON Get() const noexcept { return m_h; }
    operator HICON() const noexcept { return m_h; }
    void Attach(HICON h) noexcept
    {
        Destroy();
        m_h = h;
    }
    HICON Detach() noexcept
    {
        HICON h = m_h;
        m_h = nullptr;
        return h;
    }
    void Destroy() noexcept
    {
        if (m_h != nullptr)
            ::DestroyIcon(m_h);
        m_h = nullptr;
    }

private:
    HICON m_h = nullptr;
};

}  // namespace WinKit
