/*
 * Runs a thread's message loop with registered message filters and idle handlers, each kept at
 * most once in its own list. Run switches between an idle phase, which runs while the queue is
 * empty, and fetching and dispatching the next message. A filter may swallow a message before it
 * is translated. Filters and handlers are held as pointers and may be added or removed during a
 * callback.
 */
#include "WinKit/MessageLoop.h"

#include <algorithm>

namespace WinKit {

namespace {

template <typename P>
BOOL AddUnique(std::vector<P*>& v, P* p)
{
    // Null and already registered pointers are refused with FALSE.
    if (p == nullptr || std::find(v.begin(), v.end(), p) != v.end())
        return FALSE;
    v.push_back(p);
    return TRUE;
}

template <typename P>
BOOL RemoveOne(std::vector<P*>& v, P* p)
{
    auto it = std::find(v.begin(), v.end(), p);
    if (it == v.end())
        return FALSE;
    v.erase(it);
    return TRUE;
}

}  // namespace

BOOL CMessageLoop::AddMessageFilter(CMessageFilter* pFilter)
{
    return AddUnique(m_filters, pFilter);
}

BOOL CMessageLoop::RemoveMessageFilter(CMessageFilter* pFilter)
{
    return RemoveOne(m_filters, pFilter);
}

BOOL CMessageLoop::AddIdleHandler(CIdleHandler* pHandler)
{
    return AddUnique(m_idleHandlers, pHandler);
}

BOOL CMessageLoop::RemoveIdleHandler(CIdleHandler* pHandler)
{
    return RemoveOne(m_idleHandlers, pHandler);
}

int CMessageLoop::Run()
{
    bool bDoIdle = true;
    int nIdleCount = 0;
    for (;;) {
        // Idle handlers run until none asks for more work or a message arrives. After that, only a
        // message that passes IsIdleMessage turns the idle phase back on and resets the count.
        while (bDoIdle && !::PeekMessageW(&m_msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(nIdleCount++))
                bDoIdle = false;
        }
        BOOL bRet = ::GetMessageW(&m_msg, nullptr, 0, 0);
        // -1 is an error from GetMessageW and the loop goes on. 0 means WM_QUIT, whose wParam
        // becomes Run's result.
        if (bRet == -1)
            continue;
        if (!bRet)
            break;
        if (!PreTranslateMessage(&m_msg)) {
            ::TranslateMessage(&m_msg);
            ::DispatchMessageW(&m_msg);
        }
        if (IsIdleMessage(&m_msg)) {
            bDoIdle = true;
            nIdleCount = 0;
        }
    }
    return static_cast<int>(m_msg.wParam);
}

BOOL CMessageLoop::PreTranslateMessage(MSG* pMsg)
{
    // A copy: a filter may remove itself (or another) while it runs.
    std::vector<CMessageFilter*> filters(m_filters);
    // The newest filter is asked first, filters removed meanwhile are skipped, and the first TRUE
    // stops translation and dispatch.
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if (std::find(m_filters.begin(), m_filters.end(), *it) == m_filters.end())
            continue;
        if ((*it)->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return FALSE;
}

BOOL CMessageLoop::OnIdle(int)
{
    std::vector<CIdleHandler*> handlers(m_idleHandlers);
    BOOL bMore = FALSE;
    // Every registered handler runs even after one reports more work; the result is TRUE if any
    // did.
    for (CIdleHandler* p : handlers) {
        if (std::find(m_idleHandlers.begin(), m_idleHandlers.end(), p) == m_idleHandlers.end()) {
            continue;
        }
        if (p->OnIdle())
            bMore = TRUE;
    }
    return bMore;
}

BOOL CMessageLoop::IsIdleMessage(const MSG* pMsg)
{
    switch (pMsg->message) {
        // These messages arrive constantly, so they do not restart idle processing.
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_PAINT:
        case 0x0118:  // the system's caret-blink timer
            return FALSE;
        default:
            return TRUE;
    }
}

}  // namespace WinKit
