// Equipment shared by the base library tests: an assertion log, fresh temp folders and whole-file
// reads.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "BX_Assert.h"
#include "TestFiles.h"

namespace base_test {

// Collects the conditions reported while it is alive; starts empty.
class AssertLog {
public:
    AssertLog() : m_pPrevious(BX::SetAssertHandler(&Record)) { Conditions().clear(); }
    ~AssertLog() { BX::SetAssertHandler(m_pPrevious); }
    AssertLog(const AssertLog&) = delete;
    AssertLog& operator=(const AssertLog&) = delete;

    static std::vector<std::string>& Conditions()
    {
        static std::vector<std::string> s_conditions;
        return s_conditions;
    }

private:
    static void Record(const char* sCondition, const char*, int)
    {
        Conditions().push_back(sCondition);
    }
    BX::AssertHandler m_pPrevious;
};

// Temporary folders and whole-file reads: the shared test equipment.
using sktest::MakeTempFolder;
using sktest::ReadBytes;
using sktest::RemoveTree;

}  // namespace base_test
