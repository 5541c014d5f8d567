/*
 * Routes failed assertions to a replaceable handler held in an atomic pointer; the default handler
 * formats the condition, file and line and sends the text to the debugger output.
 */
#include "BX_Assert.h"

#include <windows.h>

#include <atomic>

#include "WinKit/Strings.h"

namespace BX {
namespace {

void DefaultHandler(const char* sCondition, const char* sFile, int nLine)
{
    char sLine[512];
    WinKit::FormatBufferA(sLine, sizeof(sLine), "assertion failed: %s (%s:%d)\n", sCondition,
                          sFile, nLine);
    ::OutputDebugStringA(sLine);
}

std::atomic<AssertHandler> g_pHandler{&DefaultHandler};

}  // namespace

AssertHandler SetAssertHandler(AssertHandler pHandler)
{
    // Null puts the default handler back; the previous handler is returned.
    return g_pHandler.exchange(pHandler ? pHandler : &DefaultHandler);
}

void ReportAssert(const char* sCondition, const char* sFile, int nLine)
{
    g_pHandler.load()(sCondition, sFile, nLine);
}

}  // namespace BX
