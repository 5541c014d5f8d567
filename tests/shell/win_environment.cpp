// In-process window tests take their templates, menus and strings from the staged resource
// library, as the viewer does; the common controls are registered once.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "WinKit/Strings.h"
#include "win_support.h"

namespace {

class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_COOL_CLASSES |
                                                     ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&icc);
        m_hRes = ::LoadLibraryW(shelltest::StageResourceLibrary());
        ASSERT_NE(nullptr, m_hRes) << "staged resource library missing";
        WinKit::SetResourceInstance(m_hRes);
    }
    void TearDown() override
    {
        WinKit::SetResourceInstance(nullptr);
        if (m_hRes != nullptr)
            ::FreeLibrary(m_hRes);
        ::CoUninitialize();
    }

private:
    HMODULE m_hRes = nullptr;
};

const auto* const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace
