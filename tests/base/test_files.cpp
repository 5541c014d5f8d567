// File handles, folder creation, the lock and the socket holder.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BX_Assert.h"
#include "BX_CriticalSection.h"
#include "BX_Directory.h"
#include "BX_File.h"
#include "BX_FileEx.h"
#include "BX_Socket.h"
#include "base_test_support.h"

namespace {

// What the fixture's assertion log holds.
std::vector<std::string>& Reported()
{
    return base_test::AssertLog::Conditions();
}

// A fresh folder under the temp path for each test, removed afterwards; assertions are recorded.
class FilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own folder, so file names may repeat across tests without clashing.
        m_sFolder = base_test::MakeTempFolder(L"bxfiles-");
        ASSERT_FALSE(m_sFolder.empty());
    }
    void TearDown() override { base_test::RemoveTree(m_sFolder); }

    std::wstring PathOf(const std::wstring& sName) const { return m_sFolder + L"\\" + sName; }

    void WriteFixture(const std::wstring& sName, const std::string& sContent)
    {
        // CREATE_ALWAYS overwrites any earlier file. Share mode 0 holds the file exclusively only
        // until the CloseHandle below.
        HANDLE h = ::CreateFileW(PathOf(sName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD cb = 0;
        ::WriteFile(h, sContent.data(), static_cast<DWORD>(sContent.size()), &cb, nullptr);
        ::CloseHandle(h);
    }

    static bool Exists(const std::wstring& sPath)
    {
        return ::GetFileAttributesW(sPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static bool IsFolder(const std::wstring& sPath)
    {
        const DWORD dw = ::GetFileAttributesW(sPath.c_str());
        return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY);
    }
    // Whether another opener gets the file with this access while our handle is open.
    bool CanOpen(const std::wstring& sName, DWORD dwAccess) const
    {
        // The probe itself shares everything, so a refusal can only come from the share mode of
        // the handle under test.
        HANDLE h = ::CreateFileW(PathOf(sName).c_str(), dwAccess,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return false;
        }
        ::CloseHandle(h);
        return true;
    }
    static std::string ReadAll(BX_FileEx& file)
    {
        std::string s;
        char buf[64];
        long n;
        // Read returns the byte count, 0 at end of file and -1 on error. Either of the last two
        // ends the loop.
        while ((n = file.Read(buf, sizeof(buf))) > 0) {
            s.append(buf, static_cast<size_t>(n));
        }
        return s;
    }

    std::wstring m_sFolder;
    // Held for the whole test, so every assertion raised during it is recorded and readable
    // through Reported().
    base_test::AssertLog m_asserts;
};

}  // namespace

TEST_F(FilesTest, OpenFlagCombinations)
{
    // Going by the case names, the flag word's lowest hex digit is the access. The next digits are
    // the share mode, the creation rule, and the attribute of a new file.
    struct Case {
        const char* sName;
        bool bExists;  // the file is there before the open
        UINT nFlags;
        bool bOpens;
        bool bExistsAfter;
        DWORD dwLengthAfter;  // checked when it exists
    } const cases[] = {
        {"read existing", true, 0x001, true, true, 5},
        {"read missing", false, 0x001, false, false, 0},
        {"creation 0 means existing", false, 0x003, false, false, 0},
        {"create or truncate", true, 0x302, true, true, 0},
        {"create or truncate new", false, 0x302, true, true, 0},
        {"create new over existing", true, 0x401, false, true, 5},
        {"create new", false, 0x401, true, true, 0},
        {"open or create keeps", true, 0x203, true, true, 5},
        {"open or create makes", false, 0x201, true, true, 0},
        {"access 0", true, 0x000, false, true, 5},
        {"access 0 with creation", false, 0x300, false, false, 0},
        {"creation 5", false, 0x502, false, false, 0},
        {"creation 15", true, 0xF01, false, true, 5},
    };
    // A fresh file name per case keeps files left by earlier rows from affecting later ones.
    int nIndex = 0;
    for (const Case& c : cases) {
        const std::wstring sName = L"open" + std::to_wstring(++nIndex) + L".bin";
        if (c.bExists) {
            WriteFixture(sName, "hello");
        }
        BX_FileEx file;
        EXPECT_EQ(file.Open(PathOf(sName).c_str(), c.nFlags), c.bOpens) << c.sName;
        EXPECT_EQ(file.IsOpen(), c.bOpens) << c.sName;
        // Close reports whether a handle was open, so it must match bOpens.
        EXPECT_EQ(file.Close(), c.bOpens) << c.sName;
        EXPECT_EQ(Exists(PathOf(sName)), c.bExistsAfter) << c.sName;
        if (c.bExistsAfter) {
            BX_FileEx check;
            // Reading back through a separate read-only open shows that refused opens left any
            // existing 5-byte content intact.
            ASSERT_TRUE(check.Open(PathOf(sName).c_str(), 0x001));
            EXPECT_EQ(check.GetLength(), c.dwLengthAfter) << c.sName;
            check.Close();
        }
    }
    BX_FileEx file;
    // An empty path fails even with a creating flag.
    EXPECT_FALSE(file.Open(L"", 0x302));
}

TEST_F(FilesTest, ShareModes)
{
    struct Case {
        UINT nFlags;
        bool bOthersRead;
        bool bOthersWrite;
    } const cases[] = {
        {0x01, true, true},   {0x11, false, true},  // others may not read
        {0x21, true, false},                        // others may not write
        {0x31, false, false},                       // no sharing
        {0x33, false, false},
    };
    // One fixture file is reopened with each share setting. Each handle is closed before the next
    // row, so share modes never stack.
    WriteFixture(L"shared.bin", "data");
    for (const Case& c : cases) {
        BX_FileEx file;
        ASSERT_TRUE(file.Open(PathOf(L"shared.bin").c_str(), c.nFlags));
        EXPECT_EQ(CanOpen(L"shared.bin", GENERIC_READ), c.bOthersRead) << std::hex << c.nFlags;
        EXPECT_EQ(CanOpen(L"shared.bin", GENERIC_WRITE), c.bOthersWrite) << std::hex << c.nFlags;
        file.Close();
    }
}

TEST_F(FilesTest, AttributesOfCreatedFiles)
{
    struct Case {
        UINT nFlags;
        DWORD dwAttribute;
    } const cases[] = {
        {0x1302, FILE_ATTRIBUTE_READONLY},
        {0x2302, FILE_ATTRIBUTE_HIDDEN},
        {0x4302, FILE_ATTRIBUTE_ARCHIVE},
    };
    int nIndex = 0;
    for (const Case& c : cases) {
        const std::wstring sPath = PathOf(L"attr" + std::to_wstring(++nIndex) + L".bin");
        BX_FileEx file;
        ASSERT_TRUE(file.Open(sPath.c_str(), c.nFlags));
        // The read-only attribute does not stop writes through the handle that created the file.
        EXPECT_EQ(file.Write("abc", 3), 3);  // the new handle writes whatever the attribute
        file.Close();
        const DWORD dw = ::GetFileAttributesW(sPath.c_str());
        ASSERT_NE(dw, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(dw & c.dwAttribute) << std::hex << c.nFlags << " " << dw;
    }

    // A read-only file still opens for reading.
    BX_FileEx file;
    ASSERT_TRUE(file.Open(PathOf(L"attr1.bin").c_str(), 0x001));
    EXPECT_EQ(ReadAll(file), "abc");
    file.Close();
}

TEST_F(FilesTest, ReadWriteAndLength)
{
    BX_FileEx file;
    // Access 3 allows both the writes and the reads below, and creation 3 makes the file.
    ASSERT_TRUE(file.Open(PathOf(L"rw.bin").c_str(), 0x303));
    EXPECT_EQ(file.Write("0123456789", 10), 10);
    // Write treats 0 bytes as a successful no-op and a negative count as failure. Neither case
    // raises an assertion.
    EXPECT_EQ(file.Write("abc", 0), 0);
    EXPECT_EQ(file.Write("abc", -1), -1);
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(file.GetLength(), 10u);

    ::SetFilePointer(file.GetHandle(), 0, nullptr, FILE_BEGIN);
    char buf[16] = {};
    // Unlike Write, Read refuses a zero length. It also refuses a null buffer without asserting.
    EXPECT_EQ(file.Read(buf, 0), -1);
    EXPECT_EQ(file.Read(buf, -3), -1);
    EXPECT_EQ(file.Read(nullptr, 4), -1);
    EXPECT_EQ(file.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // Only 6 of the 10 bytes remain after the first 4.
    EXPECT_EQ(file.Read(buf, 16), 6);
    EXPECT_EQ(file.Read(buf, 16), 0);  // end of file

    // A missing buffer is asserted and refused.
    EXPECT_EQ(file.Write(nullptr, 4), -1);
    ASSERT_EQ(Reported().size(), 1u);
    EXPECT_EQ(Reported()[0], "m_hFile != NULL && buffer != NULL");
    EXPECT_TRUE(file.Close());
    // A second Close reports failure because nothing is open.
    EXPECT_FALSE(file.Close());

    // A closed file refuses reads and writes.
    EXPECT_EQ(file.Read(buf, 4), -1);
    EXPECT_EQ(file.Write("abc", 3), -1);
    // The two refused calls on the closed file add one more recorded assertion between them.
    EXPECT_EQ(Reported().size(), 2u);

    // A file opened for reading only refuses writes.
    ASSERT_TRUE(file.Open(PathOf(L"rw.bin").c_str(), 0x001));
    EXPECT_EQ(file.Write("abc", 3), -1);
    file.Close();
}

TEST_F(FilesTest, ReopenClosesTheOldHandleOnlyOnSuccess)
{
    WriteFixture(L"a.bin", "first");
    WriteFixture(L"b.bin", "second");

    BX_FileEx file;
    // The exclusive share mode makes ownership visible, because CanOpen fails while this handle
    // lives.
    ASSERT_TRUE(file.Open(PathOf(L"a.bin").c_str(), 0x31));  // exclusive
    EXPECT_FALSE(CanOpen(L"a.bin", GENERIC_READ));

    // A failed open keeps the old handle working.
    EXPECT_FALSE(file.Open(PathOf(L"missing.bin").c_str(), 0x001));
    // Access 0 is refused too, and it also leaves the old handle and path in place.
    EXPECT_FALSE(file.Open(PathOf(L"a.bin").c_str(), 0x000));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), PathOf(L"a.bin").c_str());
    EXPECT_EQ(ReadAll(file), "first");

    // A successful open lets the old file go.
    ASSERT_TRUE(file.Open(PathOf(L"b.bin").c_str(), 0x31));
    // The successful open closed the old exclusive handle, so a.bin opens for read and write
    // again.
    EXPECT_TRUE(CanOpen(L"a.bin", GENERIC_READ | GENERIC_WRITE));
    EXPECT_FALSE(CanOpen(L"b.bin", GENERIC_READ));
    EXPECT_EQ(ReadAll(file), "second");
    file.Close();

    BX_File writer;
    // BX_File follows the same rule: a failed open leaves a.bin locked, and a successful one
    // releases it.
    ASSERT_TRUE(writer.Open(PathOf(L"a.bin").c_str(), 0x32));
    EXPECT_FALSE(writer.Open(PathOf(L"missing.bin").c_str(), 0x002));
    EXPECT_FALSE(CanOpen(L"a.bin", GENERIC_READ));
    ASSERT_TRUE(writer.Open(PathOf(L"b.bin").c_str(), 0x32));
    EXPECT_TRUE(CanOpen(L"a.bin", GENERIC_READ));
    // BX_File's Close returns an int, which is 1 after closing a handle.
    EXPECT_EQ(writer.Close(), 1);
}

TEST_F(FilesTest, DestroyingBXFileClosesButBXFileExDoesNot)
{
    WriteFixture(L"owned.bin", "x");
    {
        BX_File file;
        ASSERT_TRUE(file.Open(PathOf(L"owned.bin").c_str(), 0x31));
        EXPECT_FALSE(CanOpen(L"owned.bin", GENERIC_READ));
    }
    // Leaving the scope released the exclusive lock, so the BX_File destructor closed the handle.
    EXPECT_TRUE(CanOpen(L"owned.bin", GENERIC_READ));

    HANDLE hLeft = INVALID_HANDLE_VALUE;
    {
        BX_FileEx file;
        ASSERT_TRUE(file.Open(PathOf(L"owned.bin").c_str(), 0x31));
        // The raw handle is kept so the test can close it after the wrapper is gone.
        hLeft = file.GetHandle();
    }
    EXPECT_FALSE(CanOpen(L"owned.bin", GENERIC_READ));  // still held: its owner closes it
    EXPECT_TRUE(::CloseHandle(hLeft));
    EXPECT_TRUE(CanOpen(L"owned.bin", GENERIC_READ));
}

TEST_F(FilesTest, BXFileAssertsRefusedFlagsAndWrites)
{
    BX_File file;
    EXPECT_EQ(file.Close(), 0);
    // Both flag sets are refused with an assertion whose condition text is FALSE, and neither
    // creates the file.
    EXPECT_FALSE(file.Open(PathOf(L"w.bin").c_str(), 0x300));  // access 0
    EXPECT_FALSE(file.Open(PathOf(L"w.bin").c_str(), 0x502));  // creation 5
    ASSERT_EQ(Reported().size(), 2u);
    EXPECT_EQ(Reported()[0], "FALSE");
    EXPECT_EQ(Reported()[1], "FALSE");
    EXPECT_FALSE(Exists(PathOf(L"w.bin")));

    Reported().clear();
    // Writing while closed and writing a null buffer each assert once with their own condition
    // text. A zero-length write returns 0 without one.
    EXPECT_EQ(file.Write("abc", 3), -1);  // closed
    ASSERT_TRUE(file.Open(PathOf(L"w.bin").c_str(), 0x302));
    EXPECT_EQ(file.Write(nullptr, 3), -1);
    EXPECT_EQ(file.Write("abcd", 4), 4);
    EXPECT_EQ(file.Write("abcd", 0), 0);
    ASSERT_EQ(Reported().size(), 2u);
    EXPECT_EQ(Reported()[0], "INVALID_HANDLE_VALUE != m_hFile");
    EXPECT_EQ(Reported()[1], "NULL != lpWriteBuf");
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(file.Close(), 0);

    BX_FileEx check;
    ASSERT_TRUE(check.Open(PathOf(L"w.bin").c_str(), 0x001));
    // Only the one 4-byte write reached the file.
    EXPECT_EQ(check.GetLength(), 4u);
    check.Close();
}

TEST_F(FilesTest, PathsOutsideTheAnsiCodePage)
{
    // Chinese and Cyrillic letters cannot all be in one ANSI code page: the path must stay wide.
    const std::wstring sName = L"\x5386\x53F2-\x0416\x0436.txt";
    {
        // The host must be able to store such names at all (Wine without a matching Unix locale
        // cannot): probe without the code under test.
        HANDLE h = ::CreateFileW(PathOf(L"\x5386-probe").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            GTEST_SKIP() << "the host cannot store non-ASCII file names";
        }
        ::CloseHandle(h);
    }
    BX_File writer;
    // The wide path must reach the system unchanged for the file to be found again under the same
    // name.
    ASSERT_TRUE(writer.Open(PathOf(sName).c_str(), 0x302));
    EXPECT_EQ(writer.Write("wide", 4), 4);
    writer.Close();
    EXPECT_TRUE(Exists(PathOf(sName)));

    BX_FileEx reader;
    ASSERT_TRUE(reader.Open(PathOf(sName).c_str(), 0x001));
    EXPECT_EQ(ReadAll(reader), "wide");
    reader.Close();

    const std::wstring sFolder = PathOf(L"\x4E2D\\\x0416\\\x00E9");
    // Making three nested non-ASCII folders returns 1, as for any path that needed new folders.
    EXPECT_EQ(CreateDirectoryRecursive(sFolder.c_str(), nullptr), 1);
    EXPECT_TRUE(IsFolder(sFolder));
}

TEST_F(FilesTest, CreateDirectoryRecursive)
{
    WriteFixture(L"plain.txt", "not a folder");
    // Going by the rows, the result is 1 when at least one folder was made and 0 when the whole
    // path already existed. It is -1 when the path is refused: it names a file or lies under one,
    // is too long, or is null or empty.
    struct Case {
        std::wstring sPath;
        int nExpected;
        std::vector<std::wstring> folders;  // must exist afterwards
    } const cases[] = {
        {PathOf(L"app\\data\\history"),
         1,
         {PathOf(L"app"), PathOf(L"app\\data"), PathOf(L"app\\data\\history")}},
        {PathOf(L"app\\data\\history"), 0, {PathOf(L"app\\data\\history")}},
        {PathOf(L"app"), 0, {PathOf(L"app")}},
        {PathOf(L"x\\y\\"), 1, {PathOf(L"x"), PathOf(L"x\\y")}},
        {PathOf(L"x\\y\\"), 0, {}},
        {PathOf(L"plain.txt"), -1, {}},  // a file of that name is not a folder
        {PathOf(L"plain.txt\\sub"), -1, {}},
        {PathOf(L"long\\") + std::wstring(260, L'a'), -1, {}},
    };
    // Rows run in order and depend on each other: the second and fifth repeat a path made by the
    // row before.
    for (const Case& c : cases) {
        EXPECT_EQ(CreateDirectoryRecursive(c.sPath.c_str(), nullptr), c.nExpected)
            << std::string(c.sPath.begin(), c.sPath.end());
        for (const std::wstring& sFolder : c.folders) {
            EXPECT_TRUE(IsFolder(sFolder));
        }
    }
    // The long path was refused before anything was made, so not even its first folder exists.
    EXPECT_FALSE(Exists(PathOf(L"long")));  // a refused path creates nothing

    // The limit counts the whole path: 259 characters pass the check, 260 do not.
    const std::wstring sBase = PathOf(L"lim\\");
    // Pads the base with 'b' so the whole path is exactly 260 characters.
    const std::wstring s260 = sBase + std::wstring(260 - sBase.size(), L'b');
    EXPECT_EQ(CreateDirectoryRecursive(s260.c_str(), nullptr), -1);
    EXPECT_FALSE(Exists(PathOf(L"lim")));
    EXPECT_EQ(CreateDirectoryRecursive(nullptr, nullptr), -1);
    EXPECT_EQ(CreateDirectoryRecursive(L"", nullptr), -1);
}

namespace {

struct SharedCounter {
    // The DWORD cast picks the numeric constructor over the wide-string one used further down.
    BX_CriticalSection cs{static_cast<DWORD>(4000)};
    long nCounter = 0;
};

// Reads the counter, may yield, then writes it back, all under one lock. Any lost update shows as
// a total under 40000.
DWORD WINAPI CountUnderLock(void* p) noexcept
{
    SharedCounter* pShared = static_cast<SharedCounter*>(p);
    for (int i = 0; i < 20000; ++i) {
        BX_CriticalSectionLock lock(pShared->cs);
        const long n = pShared->nCounter;
        // Every 256th iteration gives up the time slice in the middle of the update.
        if ((i & 255) == 0) {
            ::Sleep(0);  // invite the other thread in while the lock is held
        }
        pShared->nCounter = n + 1;
    }
    return 0;
}

DWORD WINAPI TryTheLock(void* p) noexcept
{
    BX_CriticalSection* pCs = static_cast<BX_CriticalSection*>(p);
    // Returns 1 when this thread got the lock and released it, and 0 when another thread holds it.
    if (pCs->TryEnter()) {
        pCs->Leave();
        return 1;
    }
    return 0;
}

DWORD TryFromAnotherThread(BX_CriticalSection& cs)
{
    HANDLE h = ::CreateThread(nullptr, 0, &TryTheLock, &cs, 0, nullptr);
    if (h == nullptr) {
        // 2 marks a thread that could not be created, distinct from both results of TryTheLock.
        return 2;
    }
    ::WaitForSingleObject(h, INFINITE);
    // Stays 2 if GetExitCodeThread fails.
    DWORD dwCode = 2;
    ::GetExitCodeThread(h, &dwCode);
    ::CloseHandle(h);
    return dwCode;
}

}  // namespace

TEST(CriticalSection, GuardsACounterAcrossThreads)
{
    SharedCounter shared;
    HANDLE hThreads[2];
    for (HANDLE& h : hThreads) {
        h = ::CreateThread(nullptr, 0, &CountUnderLock, &shared, 0, nullptr);
        ASSERT_NE(h, nullptr);
    }
    ::WaitForMultipleObjects(2, hThreads, TRUE, INFINITE);
    for (HANDLE h : hThreads) {
        ::CloseHandle(h);
    }
    EXPECT_EQ(shared.nCounter, 40000);
}

TEST(CriticalSection, HeldLockExcludesOtherThreads)
{
    BX_CriticalSection cs(L"unused name");
    // The owner now holds the lock twice. After one Leave it is still held, so another thread's
    // TryEnter fails until the second Leave.
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());  // re-entrant on the owning thread
    cs.Leave();
    EXPECT_EQ(TryFromAnotherThread(cs), 0u);
    cs.Leave();
    EXPECT_EQ(TryFromAnotherThread(cs), 1u);
}

TEST(Socket, HolderClosesWhatItHolds)
{
    // The dotted address is stored as a network-order DWORD. Its bytes C0 A8 01 02, read
    // little-endian, give 0x0201A8C0.
    BX_Socket holder(0, "192.168.1.2", 1);
    EXPECT_EQ(holder.GetAddress(), 0x0201A8C0ul);  // network order
    EXPECT_EQ(holder.GetFirst(), 0);
    EXPECT_EQ(holder.GetSecond(), 1);
    EXPECT_FALSE(holder.HasSocket());
    // Close with no socket attached returns 0.
    EXPECT_EQ(holder.Close(), 0);

    WSADATA wsa;
    // Winsock must be started before socket() can make a handle to attach.
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(s, INVALID_SOCKET);
    holder.Attach(s);
    EXPECT_TRUE(holder.HasSocket());
    EXPECT_EQ(holder.Close(), 0);
    EXPECT_FALSE(holder.HasSocket());
    // closesocket fails on the same handle, which shows the holder already closed it.
    EXPECT_EQ(::closesocket(s), SOCKET_ERROR);  // already closed by the holder

    {
        // A null address is accepted.
        BX_Socket scoped(0, nullptr, 1);
        s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        ASSERT_NE(s, INVALID_SOCKET);
        // Attaching hands the socket to the holder, and its destructor closes the socket at the
        // end of this scope.
        scoped.Attach(s);
    }
    EXPECT_EQ(::closesocket(s), SOCKET_ERROR);  // the destructor closed it
    ::WSACleanup();
}
