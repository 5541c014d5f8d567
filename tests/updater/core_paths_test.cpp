/*
 * Checks the updater's path, log, crash dump and process helpers against the real file system and
 * process list. Covered are joining and containment of client paths, switch text, path
 * normalization, directory creation, and the naming of log and dump files. It also checks writes
 * into the log and dump folders beside the test program, and the search for processes by image
 * path. The dump and process tests accept that another run of the same program may be alive and
 * pick out only what belongs to this process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "CrashDump.h"
#include "ProcessSearch.h"
#include "UpdaterLog.h"
#include "UpdaterPaths.h"

namespace {

std::wstring W(const CStringW& s)
{
    return std::wstring(s.GetString());
}
std::string A(const CStringA& s)
{
    return std::string(s.GetString());
}

CStringW TempFolder(const wchar_t* pszName)
{
    // GetTempPathW ends its result with a backslash, so the name is appended without adding one.
    wchar_t szTemp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, szTemp);
    CStringW s(szTemp);
    s += pszName;
    return s;
}

}  // namespace

TEST(UpdaterPaths, MakeClientPathTakesOffOnePrefix)
{
    const CStringW strFolder(L"C:\\client\\");
    // Each spelling loses at most one leading prefix and lands directly in the folder.
    for (const wchar_t* p : {L"app.exe", L"./app.exe", L".\\app.exe", L"/app.exe", L"\\app.exe"}) {
        SCOPED_TRACE(CStringA(p).GetString());
        EXPECT_EQ(L"C:\\client\\app.exe", W(MakeClientPathIn(strFolder, p)));
    }
    // An empty or null name gives an empty path, not the folder itself.
    EXPECT_EQ(L"", W(MakeClientPathIn(strFolder, L"")));
    EXPECT_EQ(L"", W(MakeClientPathIn(strFolder, nullptr)));
    EXPECT_EQ(L"C:\\client\\sub\\a.dll", W(MakeClientPathIn(strFolder, L"sub\\a.dll")));
}

TEST(UpdaterPaths, PathsLeavingTheClientFolderAreRefused)
{
    const struct {
        const wchar_t* pszPath;
        BOOL bInside;
    } cases[] = {
        {L"app.exe", TRUE},
        {L"./sub/a.dll", TRUE},
        {L"\\sub\\a.dll", TRUE},
        {L"a..b\\c..", TRUE},
        {L"..\\x.exe", FALSE},
        {L"sub\\..\\..\\x.exe", FALSE},
        {L"sub/../x", FALSE},
        {L"..", FALSE},
        {L"C:\\Windows\\x.exe", FALSE},
        {L"C:x.exe", FALSE},
        {L"a.exe:stream", FALSE},
        {L"\\\\server\\share\\x.exe", FALSE},
        {L"//server/share/x.exe", FALSE},
        {L"./\\x", FALSE},
        {L"", FALSE},
        {L"/", FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CStringA(c.pszPath).GetString());
        EXPECT_EQ(c.bInside, IsPathInsideClientFolder(c.pszPath));
    }
}

TEST(UpdaterPaths, BuildSwitch)
{
    // The switch starts with a blank and quotes the value, keeping its trailing backslash; an
    // empty or null value, or a null key, gives no switch.
    EXPECT_EQ(L" -CLTPATH \"C:\\a b\\\"", W(BuildSwitch(L"CLTPATH", L"C:\\a b\\")));
    EXPECT_EQ(L"", W(BuildSwitch(L"DOWNLOADPATH", L"")));
    EXPECT_EQ(L"", W(BuildSwitch(L"DOWNLOADPATH", nullptr)));
    EXPECT_EQ(L"", W(BuildSwitch(nullptr, L"x")));
}

TEST(UpdaterPaths, NormalizePathCutsAndAddsTheSlash)
{
    // The '.' step is dropped and x\.. cancels out, then TRUE adds the final backslash. Forward
    // slashes become backslashes, and a path already ending in one gets no second.
    EXPECT_EQ(L"C:\\a\\b\\", W(NormalizePathText(L"C:\\a\\.\\x\\..\\b", TRUE)));
    EXPECT_EQ(L"C:\\a\\b", W(NormalizePathText(L"C:/a/b", FALSE)));
    EXPECT_EQ(L"C:\\a\\", W(NormalizePathText(L"C:\\a\\", TRUE)));
    EXPECT_EQ(L"", W(NormalizePathText(L"", TRUE)));
    // A path longer than the buffer never overruns it.
    std::wstring strLong(L"C:\\");
    while (strLong.size() < 3000) strLong += L"abcdefghij\\";
    const CStringW s = NormalizePathText(strLong.c_str(), TRUE);
    EXPECT_LE(s.GetLength(), 2048);
}

TEST(UpdaterPaths, CreateDirectoryPathMakesEveryLevel)
{
    const CStringW strBase = TempFolder(L"qz_dirs_test");
    const CStringW strDeep = strBase + L"\\a\\b\\c\\";
    ASSERT_TRUE(CreateDirectoryPath(strDeep));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(strBase + L"\\a\\b\\c"));
    // Creating the same path again still succeeds, so an existing directory counts as success.
    EXPECT_TRUE(CreateDirectoryPath(strDeep));  // exists already
    EXPECT_TRUE(DirectoryExists(CStringA(strBase + L"\\a\\b")));
    EXPECT_FALSE(DirectoryExists(CStringA(strBase + L"\\nope")));
    EXPECT_FALSE(DirectoryExists(""));
    ::RemoveDirectoryW(strBase + L"\\a\\b\\c");
    ::RemoveDirectoryW(strBase + L"\\a\\b");
    ::RemoveDirectoryW(strBase + L"\\a");
    ::RemoveDirectoryW(strBase);
}

TEST(UpdaterPaths, AnsiPathParts)
{
    EXPECT_EQ("x.exe", A(GetFullPathPartsA("C:\\a\\b\\x.exe")));
    EXPECT_EQ("C:\\a\\b\\", A(GetPathDirectoryA("C:/a/b/x.exe")));
    EXPECT_EQ("", A(GetFullPathPartsA("")));
    const CStringA strSelf = GetModuleFileNameStrA(nullptr);
    EXPECT_FALSE(strSelf.IsEmpty());
    // GetPathDirectoryA keeps the trailing backslash while GetModuleDirectory leaves it off, hence
    // the added one.
    EXPECT_EQ(W(CStringW(GetPathDirectoryA(strSelf))), W(GetModuleDirectory(nullptr) + L"\\"));
}

TEST(UpdaterLog, NamesAndTimeText)
{
    SYSTEMTIME st = {};
    st.wYear = 2011;
    st.wMonth = 4;
    st.wDay = 2;
    st.wHour = 9;
    st.wMinute = 5;
    st.wSecond = 7;
    // Time fields are unpadded. In the file name the colons become dots and the process id
    // follows, so processes 1234 and 1235 logging in the same second get different files.
    EXPECT_EQ("2011-4-2 9:5:7", A(FormatLogTime(st)));
    EXPECT_EQ("C:\\p\\log\\update\\2011-4-2 9.5.7 1234.log",
              A(MakeLogFileName("C:\\p\\log\\update", "2011-4-2 9:5:7", 1234)));
    EXPECT_NE(A(MakeLogFileName("f", "2011-4-2 9:5:7", 1234)),
              A(MakeLogFileName("f", "2011-4-2 9:5:7", 1235)));
}

TEST(UpdaterLog, LinesGoToOneFileUnderTheProgramFolder)
{
    // The first write fixes the log path; the later 3000-character write must go to the same file.
    WriteLog(nullptr, L"[APP] first %s.", L"line");
    const CStringA strPath = GetLogFilePath();
    ASSERT_FALSE(strPath.IsEmpty());
    const CStringA strExpectedFolder =
        GetPathDirectoryA(GetModuleFileNameStrA(nullptr)) + "log\\update\\";
    EXPECT_EQ(0, strPath.Find(strExpectedFolder));
    std::wstring strLong(3000, L'z');
    WriteLog(nullptr, L"%s", strLong.c_str());
    EXPECT_EQ(A(strPath), A(GetLogFilePath()));

    // Shares write access so the open succeeds while the log is still held open for writing.
    HANDLE h = ::CreateFileA(strPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::string strText(16384, '\0');
    DWORD dwRead = 0;
    ::ReadFile(h, &strText[0], static_cast<DWORD>(strText.size()), &dwRead, nullptr);
    ::CloseHandle(h);
    strText.resize(dwRead);
    // A line starts with '<', and the message follows the closing '> '.
    EXPECT_EQ('<', strText[0]);
    EXPECT_NE(std::string::npos, strText.find("> [APP] first line.\r\n"));
    // The long message is cut at the buffer and still ends its line.
    const size_t nZ = strText.find("zzz");
    ASSERT_NE(std::string::npos, nZ);
    // Exactly kLogMessageChars - 1 'z' characters survive, the cut line still ends in CRLF, and
    // nothing follows it in the file.
    EXPECT_EQ(std::string(kLogMessageChars - 1, 'z') + "\r\n", strText.substr(nZ));
}

TEST(CrashDump, FileNames)
{
    // tm_year counts from 1900 and tm_mon from 0, so these fields give 2011-04-02 09:05:07.
    std::tm t = {};
    t.tm_year = 111;
    t.tm_mon = 3;
    t.tm_mday = 2;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    // The last part is the number masked to 15 bits as four hex digits: 0xFFFFFFFF gives 7fff and
    // 0x18012 gives 0012.
    EXPECT_EQ("C:\\p\\log\\dmp\\Crash\\2011.04.02 09.05.07 7fff.dmp",
              A(MakeDumpFileName("C:\\p", kDumpCrash, t, 0xFFFFFFFFu)));
    EXPECT_EQ("C:\\p\\log\\dmp\\General\\2011.04.02 09.05.07 0012.dmp",
              A(MakeDumpFileName("C:\\p", kDumpGeneral, t, 0x18012u)));
    const char* kinds[] = {"General", "Crash", "HighCpu", "Hang", "Exception"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(kinds[i], DumpKindFolder(i));
    // Kinds 0 to 4 map to folders; 5 is out of range and gives an empty text.
    EXPECT_STREQ("", DumpKindFolder(5));
}

TEST(CrashDump, SafeDumpWithoutPointersWritesOne)
{
    // The same program runs twice at once (the second time under code page 936), so the folder
    // may hold the other run's dump while it is being written: look only at the file this call made.
    const CStringW strFolder = GetModuleDirectory(nullptr) + L"\\log\\dmp\\Hang\\";
    // Lists the .dmp names present now, or nothing when the folder does not exist yet.
    auto listDumps = [&strFolder]() {
        std::set<std::wstring> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW(strFolder + L"*.dmp", &fd);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            names.insert(fd.cFileName);
        while (::FindNextFileW(h, &fd));
        ::FindClose(h);
        return names;
    };
    const std::set<std::wstring> before = listDumps();
    // The name's random part is rand() of an unseeded runtime, equal in both runs within a second:
    // seeded here, it tells this call's file from the twin's, which may be new and still empty.
    std::srand(static_cast<unsigned>(::GetCurrentProcessId()));
    // Draws the value the dump code's rand() will draw after the same seed, then reseeds so the
    // call sees that same value.
    const unsigned nRand = static_cast<unsigned>(std::rand());
    std::srand(static_cast<unsigned>(::GetCurrentProcessId()));
    const std::time_t tFrom = std::time(nullptr);
    WriteMiniDumpSafe(nullptr, kDumpHang);
    const std::time_t tTo = std::time(nullptr);
    // The four hex digits just before .dmp must equal (nRand XOR t) masked to 15 bits for some
    // second t in the span of the call. Trying each second covers a clock tick during
    // WriteMiniDumpSafe.
    auto isMine = [&](const std::wstring& name) {
        if (name.size() < 8)
            return false;
        const unsigned nPart =
            static_cast<unsigned>(std::wcstoul(name.substr(name.size() - 8, 4).c_str(), nullptr, 16));
        for (std::time_t t = tFrom; t <= tTo; ++t)
            if (((nRand ^ static_cast<unsigned>(t)) & 0x7FFF) == nPart)
                return true;
        return false;
    };
    const std::set<std::wstring> after = listDumps();
    std::wstring mine;
    for (const std::wstring& name : after)
        if (before.count(name) == 0 && isMine(name))
            mine = name;
    ASSERT_FALSE(mine.empty());
    WIN32_FILE_ATTRIBUTE_DATA fa;
    ASSERT_TRUE(::GetFileAttributesExW(strFolder + mine.c_str(), GetFileExInfoStandard, &fa));
    // A nonzero size shows the dump was written, not only created.
    EXPECT_GT(fa.nFileSizeLow, 0u);
}

TEST(ProcessSearch, FindsItselfOnlyByItsOwnPath)
{
    wchar_t szSelf[MAX_PATH];
    ::GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
    // Another run of this same program (the second code page's) may be alive meanwhile.
    DWORD ids[8] = {};
    // The count includes this process and may include the other run.
    const unsigned nFound = FindProcessesByPath(szSelf, ids, 8);
    ASSERT_GE(nFound, 1u);
    EXPECT_NE(ids + nFound, std::find(ids, ids + nFound, ::GetCurrentProcessId()));
    EXPECT_GE(FindProcessesByPath(szSelf, nullptr, 0), 1u);  // counting only
    // A limit of 1 stops the search at the first match even when more exist.
    EXPECT_EQ(1u, FindProcessesByPath(szSelf, ids, 1));      // stops at the limit
    CStringW strLower(szSelf);
    strLower.MakeLower();
    // The lowercase form still matches, so paths are compared without regard to case.
    EXPECT_GE(FindProcessesByPath(strLower, ids, 8), 1u);
    EXPECT_EQ(0u, FindProcessesByPath(L"", ids, 4));
    EXPECT_EQ(0u, FindProcessesByPath(L"C:\\no\\such\\file.exe", ids, 4));
    // The search by path never answers the calling process (another run may be found).
    EXPECT_NE(::GetCurrentProcessId(), FindProcessIdByPathImpl(szSelf));
    // An empty path finds nothing and answers 0.
    EXPECT_EQ(0u, FindProcessIdByPathImpl(L""));
}
