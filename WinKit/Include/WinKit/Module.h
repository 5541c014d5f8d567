// The module object: the program's instance (window classes are registered with it) and the
// resource instance (menus, dialog templates, icons, bitmaps and strings are loaded from it),
// kept apart so that a program can take its resources from a resource library; and the registry
// of message loops by thread, through which windows find their thread's loop to add filters and
// idle handlers.
//
// Contract: one object per process (AppModule()). Init before the first window is created;
// the resource instance is the one of WinKit/Strings.h (GetResourceInstance), which CStringW
// LoadString uses too. The registry may be used from any thread.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

namespace WinKit {

class CMessageLoop;

class CAppModule {
public:
    CAppModule();
    CAppModule(const CAppModule&) = delete;
    CAppModule& operator=(const CAppModule&) = delete;
    ~CAppModule();

    // hInstance: the program itself. The resource instance stays as it is (the program
    // itself until SetResourceInstance).
    void Init(HINSTANCE hInstance);
    void Term();

    HINSTANCE GetModuleInstance() const;
    HINSTANCE GetResourceInstance() const;
    void SetResourceInstance(HINSTANCE hInstance);

    // One loop per thread: FALSE when the calling thread has one already.
    BOOL AddMessageLoop(CMessageLoop* pLoop);
    BOOL RemoveMessageLoop();
    CMessageLoop* GetMessageLoop(DWORD dwThreadID = ::GetCurrentThreadId()) const;

private:
    HINSTANCE m_hInstance = nullptr;
    mutable SRWLOCK m_lock = SRWLOCK_INIT;
    std::vector<std::pair<DWORD, CMessageLoop*>> m_loops;
};

CAppModule& AppModule();

}  // namespace WinKit
