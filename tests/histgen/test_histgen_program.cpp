// The program itself: exit codes and its files, started as the demo script starts it.
#include "HistgenTestSupport.h"

#include <gtest/gtest.h>

using namespace histgen_test;

namespace {

// The program lies in the build tree beside this test's folder: ..\..\standins\histgen\.
std::wstring ProgramPath()
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.find_last_of(L"\\/"));
    return path + L"\\standins\\histgen\\histgen.exe";
}

DWORD RunHistgen(const std::wstring& arguments)
{
    std::wstring command = L"\"" + ProgramPath() + L"\" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi)) {
        ADD_FAILURE() << "cannot start " << Utf8(command);
        return 0xFFFFFFFF;
    }
    ::WaitForSingleObject(pi.hProcess, 120000);
    DWORD code = 0xFFFFFFFF;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return code;
}

}  // namespace

TEST(HistgenProgram, ExitCodesAndFiles)
{
    CTempFolder folder;
    const std::wstring target = L"\"" + folder.Path().substr(0, folder.Path().size() - 1) + L"\"";
    EXPECT_EQ(2u, RunHistgen(L"--quiet"));                        // no arguments
    EXPECT_EQ(2u, RunHistgen(target + L" 123456-7 pw --quiet"));  // an owner the viewer cannot name
    EXPECT_EQ(0u, RunHistgen(L"--help"));
    EXPECT_EQ(0u, RunHistgen(target + L" 123456 pw --peers 3 --messages 50 --groups 1 --meetings 1 "
                                      L"--quiet"));
    CDatabase db(folder.Path() + L"vantordesk\\history\\123456.db");
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ("123456", db.Scalar("select idOwner from tblSysInfo"));
    EXPECT_EQ(2u, RunHistgen(target + L" 123456 pw --quiet"));  // exists already
    // A failure before writing leaves the history as it was.
    EXPECT_EQ(1u, RunHistgen(target + L" 123456 pw --force --emotions nowhere.ini --quiet"));
    EXPECT_EQ("123456", db.Scalar("select idOwner from tblSysInfo"));
}
