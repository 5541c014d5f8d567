// The plug-in loader against tiny libraries built beside this test program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BX_Assert.h"
#include "BX_StandardLib.h"

namespace {

// RecordAssert fills this with each failing condition's text, in order, while it is the installed
// handler.
std::vector<std::string> g_asserts;
// File and line are ignored, so the expectations compare only the condition text.
void RecordAssert(const char* pszCondition, const char*, int)
{
    g_asserts.push_back(pszCondition);
}

}  // namespace

TEST(StandardLib, LoadsAWholeEngine)
{
    BX_StandardLib lib;
    ASSERT_TRUE(lib.Load("qz_fake_ok.dll"));
    EXPECT_TRUE(lib.IsLoad());
    char szName[BX_StandardLib::kInterfaceNameSize] = {};
    EXPECT_EQ(1, lib.GetInterfaceName(0, szName));
    EXPECT_STREQ("IFake", szName);
    // The instance is the library's own int, so reading 42 shows the call reached qz_fake_ok.dll.
    void* p = lib.CreateInstance(szName);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(42, *static_cast<int*>(p));
    lib.DestroyInstance(p);
    HMODULE h = ::GetModuleHandleA("qz_fake_ok.dll");
    ASSERT_NE(nullptr, h);
    auto pfnCount = reinterpret_cast<int (*)()>(
        reinterpret_cast<void*>(::GetProcAddress(h, "qzFakeUninitCount")));
    ASSERT_NE(nullptr, pfnCount);
    // The counter is read before Unload, so the check needs only an increase of one, whatever
    // earlier runs did.
    const int nBefore = pfnCount();
    ::LoadLibraryA("qz_fake_ok.dll");  // keep it mapped to read the counter after unloading
    EXPECT_TRUE(lib.Unload());
    // Unload ran the library's uninitialize export exactly once.
    EXPECT_EQ(nBefore + 1, pfnCount());
    EXPECT_FALSE(lib.IsLoad());
    ::FreeLibrary(h);
}

TEST(StandardLib, RefusesIncompleteOrFailingEngines)
{
    // These cover an init that answers false, a missing destroy export and an absent file; each
    // must leave the loader unloaded.
    const char* names[] = {"qz_fake_noinit.dll", "qz_fake_nodestroy.dll", "qz_no_such_file.dll"};
    for (const char* pszName : names) {
        SCOPED_TRACE(pszName);
        BX_StandardLib lib;
        EXPECT_FALSE(lib.Load(pszName));
        EXPECT_FALSE(lib.IsLoad());
        EXPECT_EQ(nullptr, ::GetModuleHandleA(pszName));  // freed again
    }
}

TEST(StandardLib, UnboundEntryPointsReportTheirCondition)
{
    g_asserts.clear();
    // The old handler is put back before the checks, so later failures take the usual path.
    BX::AssertHandler pOld = BX::SetAssertHandler(&RecordAssert);
    BX_StandardLib lib;
    char szName[BX_StandardLib::kInterfaceNameSize] = {};
    // On a loader that never loaded, each entry point reports its condition and returns 0 or null.
    EXPECT_EQ(0, lib.GetInterfaceName(0, szName));
    EXPECT_EQ(nullptr, lib.CreateInstance("x"));
    lib.DestroyInstance(nullptr);
    EXPECT_FALSE(lib.Load(nullptr));
    BX::SetAssertHandler(pOld);
    const std::vector<std::string> expected = {"m_pGetInterfaceName != NULL",
                                               "m_pCreateInstance != NULL",
                                               "m_pDestroyInstance != NULL", "lpDllName"};
    EXPECT_EQ(expected, g_asserts);
}
