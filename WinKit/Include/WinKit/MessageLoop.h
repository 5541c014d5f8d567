// The UI thread's message loop with message filters (a chance to take a message before it is
// translated and dispatched) and idle handlers (run when the queue runs dry).
//
// Contract: one loop per thread, used only on that thread. Filters are asked newest first; a
// filter or idle handler may add or remove filters and handlers while it runs. The loop does not
// own its filters and handlers: each removes itself before it dies.
#pragma once

#include <windows.h>

#include <vector>

namespace WinKit {

class CMessageFilter {
public:
    // TRUE: the message is taken and neither translated nor dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;

protected:
    ~CMessageFilter() = default;
};

class CIdleHandler {
public:
    // TRUE asks for more idle time before the next message.
    virtual BOOL OnIdle() = 0;

protected:
    ~CIdleHandler() = default;
};

class CMessageLoop {
public:
    CMessageLoop() = default;
    CMessageLoop(const CMessageLoop&) = delete;
    CMessageLoop& operator=(const CMessageLoop&) = delete;
    virtual ~CMessageLoop() = default;

    BOOL AddMessageFilter(CMessageFilter* pFilter);
    BOOL RemoveMessageFilter(CMessageFilter* pFilter);
    BOOL AddIdleHandler(CIdleHandler* pHandler);
    BOOL RemoveIdleHandler(CIdleHandler* pHandler);

    // Runs until WM_QUIT and returns its exit code.
    int Run();

    // Asks the filters, newest first.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Runs every idle handler; TRUE when one of them wants more idle time.
    virtual BOOL OnIdle(int nIdleCount);
    // Messages after which idle processing is worth running again.
    static BOOL IsIdleMessage(const MSG* pMsg);

    MSG m_msg = {};

private:
    std::vector<CMessageFilter*> m_filters;
    std::vector<CIdleHandler*> m_idleHandlers;
};

}  // namespace WinKit
