// Assertions of the base library and the programs built on it.
//
// An assertion names its condition ("m_bLoad && pData") and reports it through one replaceable
// handler; it never ends the program by itself. The default handler writes the condition, file and
// line to the debugger output. Tests install a handler that records what was reported.
#pragma once

namespace BX {

using AssertHandler = void (*)(const char* sCondition, const char* sFile, int nLine);

// Installs a handler (nullptr restores the default) and returns the previous one.
AssertHandler SetAssertHandler(AssertHandler pHandler);
void ReportAssert(const char* sCondition, const char* sFile, int nLine);

}  // namespace BX

#define BX_ASSERT(cond)                                  \
    do {                                                 \
        if (!(cond)) {                                   \
            ::BX::ReportAssert(#cond, __FILE__, __LINE__); \
        }                                                \
    } while (0)

// For conditions whose text differs from the C++ expression that checks them.
#define BX_ASSERT_TEXT(cond, text)                      \
    do {                                                \
        if (!(cond)) {                                  \
            ::BX::ReportAssert(text, __FILE__, __LINE__); \
        }                                               \
    } while (0)
