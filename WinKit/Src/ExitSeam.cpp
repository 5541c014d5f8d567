/*
 * Routes process exit through a replaceable handler: when one is installed, ExitProcessNow calls
 * it and returns instead of ending the process.
 */
#include "WinKit/ExitSeam.h"

#include <atomic>

namespace WinKit {

namespace {
std::atomic<PFN_ExitProcessHandler> g_pfnExitHandler{nullptr};
}  // namespace

void ExitProcessNow(UINT uExitCode)
{
    PFN_ExitProcessHandler pfn = g_pfnExitHandler.load();
    if (pfn != nullptr) {
        pfn(uExitCode);
        return;
    }
    ::ExitProcess(uExitCode);
}

PFN_ExitProcessHandler SetExitProcessHandler(PFN_ExitProcessHandler pfnHandler)
{
    return g_pfnExitHandler.exchange(pfnHandler);
}

}  // namespace WinKit
