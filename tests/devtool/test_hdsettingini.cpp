// Device settings store: what a file reads as, and what a save leaves in the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "HdSettingIni.h"
#include "devtool_test_support.h"

namespace {

using devtool_test::CameraSection;
using devtool_test::Narrow;
using devtool_test::ReadBytes;
using devtool_test::Record;
using devtool_test::WriteBytes;

// Each test gets its own temp folder, so the store's file starts absent and nothing carries over;
// TearDown removes the file with the folder.
class HdSettingIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = devtool_test::MakeTempFolder(L"devtool_store_");
        // A fatal failure here skips the test body, so m_path is never built on an empty folder.
        ASSERT_FALSE(m_folder.empty());
        m_path = m_folder + L"\\fullhdsetting.ini";
    }
    void TearDown() override { devtool_test::RemoveTree(m_folder); }

    std::wstring m_folder;
    std::wstring m_path;
};

// Twenty characters, more than the 15 the reader keeps for ServerIP; doubled, the forty pass the
// 31 kept for UserName.
const std::string kLong20 = "11111111112222222222";
const std::string kLong40 = kLong20 + kLong20;

// Limits and defaults of the reader, one section per case.
struct ReadCase {
    const char* name;
    const char* body;  // lines after the section line
    const char* devName;
    const char* serverIP;
    const char* userName;
    unsigned short serverPort;
    unsigned short localPort;
    int bitRate;
};

// A key that is missing, too long or not a number leaves the expected default: 7838 for
// ServerPort, 0 for LocalPort, 1024 for BitRate, the bracketed section text for DevName and empty
// text otherwise. Ports keep the low 16 bits: 70000 − 65536 = 4464, 65537 − 65536 = 1. ServerIP
// keeps up to 15 characters and UserName up to 31; one more empties the value rather than cutting
// it.
const ReadCase kReadCases[] = {
    {"all keys",
     "DevName=00-11-22-33-44-55\r\nServerIP=10.0.0.2\r\nUserName=admin\r\n"
     "ServerPort=9000\r\nLocalPort=5\r\nBitRate=2048\r\n",
     "00-11-22-33-44-55", "10.0.0.2", "admin", 9000, 5, 2048},
    {"no keys", "", "[full hd 1080p-0]", "", "", 7838, 0, 1024},
    {"70000 keeps its low 16 bits", "ServerPort=70000\r\nLocalPort=65537\r\n", "[full hd 1080p-0]",
     "", "", 4464, 1, 1024},
    {"ServerIP of 16 read as empty", "ServerIP=123.123.123.1234\r\n", "[full hd 1080p-0]", "", "",
     7838, 0, 1024},
    {"ServerIP of 15 kept", "ServerIP=123.123.123.123\r\n", "[full hd 1080p-0]", "123.123.123.123",
     "", 7838, 0, 1024},
    {"UserName of 31 kept", "UserName=1234567890123456789012345678901\r\n", "[full hd 1080p-0]", "",
     "1234567890123456789012345678901", 7838, 0, 1024},
    {"UserName of 32 read as empty", "UserName=12345678901234567890123456789012\r\n",
     "[full hd 1080p-0]", "", "", 7838, 0, 1024},
    {"error and text", "BitRate=error\r\nLocalPort=abc\r\n", "[full hd 1080p-0]", "", "", 7838, 0,
     1024},
};

TEST_F(HdSettingIniTest, ReadsDefaultsAndLimits)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        // The file is rewritten each pass and a fresh store built on it, so no case sees the
        // previous one's values.
        ASSERT_TRUE(WriteBytes(m_path, std::string("[full hd 1080p-0]\r\n") + c.body));
        CHdSettingIni store(Narrow(m_path));
        store.Load();
        // ASSERT, because r below would point at nothing if the section was not read.
        ASSERT_EQ(store.GetCount(0), 1);
        const DevSettingRecord* r = store.GetAt(0, 0);
        // The record key is the section name without its brackets.
        EXPECT_STREQ(r->szKey, "full hd 1080p-0");
        EXPECT_STREQ(r->DevName, c.devName);
        EXPECT_STREQ(r->ServerIP, c.serverIP);
        EXPECT_STREQ(r->UserName, c.userName);
        EXPECT_EQ(r->ServerPort, c.serverPort);
        EXPECT_EQ(r->LocalPort, c.localPort);
        EXPECT_EQ(r->BitRate, c.bitRate);
    }
}

// A DevName longer than 254 falls back to the bracketed section line, as a missing one does, while
// 254 characters are kept whole; the second section shows that the fallback does not end the read.
TEST_F(HdSettingIniTest, DevNameLongerThan254ReadsAsTheSectionText)
{
    ASSERT_TRUE(WriteBytes(m_path, "[full hd 1080p-0]\r\nDevName=" + std::string(255, 'x') +
                                       "\r\n[full hd 1080p-1]\r\nDevName=" + std::string(254, 'y') +
                                       "\r\n"));
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    ASSERT_EQ(store.GetCount(0), 2);
    EXPECT_STREQ(store.GetAt(0, 0)->DevName, "[full hd 1080p-0]");
    EXPECT_EQ(std::string(store.GetAt(0, 1)->DevName), std::string(254, 'y'));
}

// Sections 0, 1 and 3 are on disk; the read stops at the missing 2, so section 3 is neither loaded
// nor rewritten. The new camera takes number 2 and is appended after section 3, and a reread then
// finds 0 to 3 without a gap and loads four.
TEST_F(HdSettingIniTest, GapEndsTheReadAndANewCameraFillsIt)
{
    const std::string section3 =
        "[full hd 1080p-3]\r\nDevName=cam3\r\nServerIP=" + kLong20 + "\r\n";
    const std::string original =
        "[full hd 1080p-0]\r\nDevName=cam0\r\n"
        "[full hd 1080p-1]\r\nDevName=cam1\r\n" +
        section3;
    ASSERT_TRUE(WriteBytes(m_path, original));
    {
        CHdSettingIni store(Narrow(m_path));
        store.Load();
        EXPECT_EQ(store.GetCount(0), 2);
        // With nothing changed, Save leaves every byte as it was.
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(ReadBytes(m_path), original) << "a save without changes rewrites nothing";

        // Arguments follow CameraSection's order: name, IP, server port, user, password, local
        // port, bit rate.
        const DevSettingRecord r = Record("cam2", "10.0.0.2", 7838, "u", "p", 0, 1024);
        store.UpdateOrAdd("cam2", 0, &r);
        ASSERT_TRUE(store.Save());
    }
    EXPECT_EQ(ReadBytes(m_path),
              "[full hd 1080p-0]\r\nDevName=cam0\r\n[full hd 1080p-1]\r\nDevName=cam1\r\n" +
                  section3 + CameraSection(2, "cam2", "10.0.0.2", 7838, "u", "p", 0, 1024));
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    ASSERT_EQ(store.GetCount(0), 4);
    EXPECT_STREQ(store.GetAt(0, 3)->DevName, "cam3");
}

// cameras is the count Load should report; newSection is the header the next camera should get.
struct GapCase {
    const char* name;
    const char* file;
    int cameras;
    const char* newSection;  // where a new camera goes
};

TEST_F(HdSettingIniTest, NewRecordsTakeTheFirstFreeNumberOfTheirKind)
{
    const GapCase cases[] = {
        {"empty", "", 0, "[full hd 1080p-0]"},
        {"gap at 0", "[full hd 1080p-1]\r\nDevName=a\r\n", 0, "[full hd 1080p-0]"},
        {"gap at 1", "[full hd 1080p-0]\r\nDevName=a\r\n[full hd 1080p-2]\r\nDevName=b\r\n", 1,
         "[full hd 1080p-1]"},
        {"gap at 3",
         "[full hd 1080p-0]\r\n[full hd 1080p-1]\r\n[full hd 1080p-2]\r\n[full hd 1080p-4]\r\n", 3,
         "[full hd 1080p-3]"},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(m_path, c.file));
        CHdSettingIni store(Narrow(m_path));
        store.Load();
        EXPECT_EQ(store.GetCount(0), c.cameras);
        const DevSettingRecord r = Record("new", "1.2.3.4", 1, "", "", 0, 128);
        store.UpdateOrAdd("new", 0, &r);
        ASSERT_TRUE(store.Save());
        const std::string bytes = ReadBytes(m_path);
        // The new section must start exactly at the old file's length, so it is appended after
        // everything, with BitRate as its first key; "gap at 3" also shows that sections without
        // keys still count as present.
        EXPECT_EQ(bytes.find(std::string(c.newSection) + "\r\nBitRate=128"),
                  std::string(c.file).size())
            << bytes;
    }
}

// Headers match whatever their letter case, for cameras and for the decoder read as kind 1. The
// rewritten section keeps its own header text, and keys come out in the writer's order, BitRate
// first and DevName last, with defaults for keys the file lacked.
TEST_F(HdSettingIniTest, SectionsInAnotherCaseAreReadAndWrittenInPlace)
{
    ASSERT_TRUE(WriteBytes(m_path,
                           "[Full HD 1080P-0]\r\nDevName=cam0\r\nUserName=old\r\n"
                           "[mx7300decoder0]\r\nDevName=dec0\r\n"));
    {
        CHdSettingIni store(Narrow(m_path));
        store.Load();
        ASSERT_EQ(store.GetCount(0), 1);
        ASSERT_EQ(store.GetCount(1), 1);
        // FindByName fills r; changing a field means editing this copy and passing it back to
        // UpdateOrAdd.
        DevSettingRecord r;
        ASSERT_TRUE(store.FindByName("cam0", 0, &r));
        lstrcpyA(r.UserName, "new");
        store.UpdateOrAdd("cam0", 0, &r);
        ASSERT_TRUE(store.Save());
    }
    const std::string bytes = ReadBytes(m_path);
    EXPECT_EQ(bytes.find("[full hd 1080p-"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("[Full HD 1080P-0]\r\nBitRate=1024\r\nLocalPort=0\r\nServerPort=7838\r\n"
                         "UserPwd=\r\nUserName=new\r\nServerIP=\r\nDevName=cam0\r\n"),
              std::string::npos)
        << bytes;
}

// Section 0 carries values past the reader's limits, a port over 65535, a comment and an unknown
// key. Only cam1 changes, so the header comment, section 0 and "[other]" must stay byte for byte
// while section 1 alone is rebuilt.
TEST_F(HdSettingIniTest, OverLongValuesSurviveAnotherDevicesSaveByteForByte)
{
    const std::string section0 = "[full hd 1080p-0]\r\nDevName=cam0\r\nServerIP=" + kLong20 +
                                 "\r\nUserName=" + kLong40 + "\r\nUserPwd=" + kLong40 +
                                 "\r\nServerPort=70000\r\n; keep me\r\nExtra=1\r\n";
    const std::string original =
        "; header\r\n" + section0 + "[other]\r\nx=1\r\n" + "[full hd 1080p-1]\r\nDevName=cam1\r\n";
    ASSERT_TRUE(WriteBytes(m_path, original));
    {
        CHdSettingIni store(Narrow(m_path));
        store.Load();
        DevSettingRecord r;
        ASSERT_TRUE(store.FindByName("cam1", 0, &r));
        r.BitRate = 4096;
        store.UpdateOrAdd("cam1", 0, &r);
        ASSERT_TRUE(store.Save());
    }
    // cam1's section is written whole: keys it lacked appear with defaults, and BitRate carries
    // the change.
    EXPECT_EQ(ReadBytes(m_path), "; header\r\n" + section0 + "[other]\r\nx=1\r\n" +
                                     CameraSection(1, "cam1", "", 7838, "", "", 0, 4096));
}

// FindByName compares DevName case-sensitively and only within the kind asked for; a miss leaves
// the output record untouched.
TEST_F(HdSettingIniTest, MacsAreMatchedExactly)
{
    ASSERT_TRUE(WriteBytes(m_path, "[full hd 1080p-0]\r\nDevName=00-AA-BB-CC-DD-EE\r\n"));
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    DevSettingRecord r = Record("untouched", "", 0, "", "", 0, 0);
    EXPECT_FALSE(store.FindByName("00-aa-bb-cc-dd-ee", 0, &r));
    EXPECT_STREQ(r.DevName, "untouched");
    EXPECT_FALSE(store.FindByName("00-AA-BB-CC-DD-EE", 1, &r)) << "cameras are not decoders";
    EXPECT_TRUE(store.FindByName("00-AA-BB-CC-DD-EE", 0, &r));
    EXPECT_STREQ(r.DevName, "00-AA-BB-CC-DD-EE");
}

// Decoders keep the same gap rule: 0 and 1 load, 3 does not, and a missing ServerPort reads as
// 8001 here. The new decoder takes number 2, and its section has no BitRate key although the
// record holds 2048. After the save the numbers run 0 to 3, so four are read back.
TEST_F(HdSettingIniTest, DecodersAreReadBackWithoutGapsAndWrittenWithoutBitRate)
{
    ASSERT_TRUE(WriteBytes(m_path,
                           "[MX7300Decoder0]\r\nDevName=dec0\r\nServerIP=10.0.0.9\r\n"
                           "[MX7300Decoder1]\r\nDevName=dec1\r\nServerPort=9001\r\n"
                           "[MX7300Decoder3]\r\nDevName=dec3\r\n"));
    {
        CHdSettingIni store(Narrow(m_path));
        store.Load();
        ASSERT_EQ(store.GetCount(1), 2);
        EXPECT_EQ(store.GetCount(0), 0);
        EXPECT_EQ(store.GetAt(1, 0)->ServerPort, 8001);
        EXPECT_EQ(store.GetAt(1, 1)->ServerPort, 9001);
        const DevSettingRecord r = Record("dec-new", "10.0.0.7", 8001, "a", "b", 3, 2048);
        store.UpdateOrAdd("dec-new", 1, &r);
        ASSERT_TRUE(store.Save());
    }
    const std::string bytes = ReadBytes(m_path);
    EXPECT_NE(bytes.find("[MX7300Decoder0]\r\nDevName=dec0\r\nServerIP=10.0.0.9\r\n"),
              std::string::npos)
        << "a decoder read back is not overwritten by a later one: " << bytes;
    EXPECT_NE(bytes.find("[MX7300Decoder2]\r\nLocalPort=3\r\nServerPort=8001\r\nUserPwd=b\r\n"
                         "UserName=a\r\nServerIP=10.0.0.7\r\nDevName=dec-new\r\n"),
              std::string::npos)
        << bytes;
    // No section in this file, old or new, may carry BitRate.
    EXPECT_EQ(bytes.find("BitRate"), std::string::npos);
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    EXPECT_EQ(store.GetCount(1), 4);
}

// The write goes to the record matched by name and kind; pointing szKey in the copy at section 1
// does not redirect it, so BitRate lands in section 0 and cam1 stays as it was.
TEST_F(HdSettingIniTest, UpdateKeepsTheRecordsSectionWhateverKeyTheCopyHolds)
{
    ASSERT_TRUE(WriteBytes(m_path,
                           "[full hd 1080p-0]\r\nDevName=cam0\r\n"
                           "[full hd 1080p-1]\r\nDevName=cam1\r\n"));
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    DevSettingRecord r;
    ASSERT_TRUE(store.FindByName("cam0", 0, &r));
    lstrcpyA(r.szKey, "full hd 1080p-1");
    r.BitRate = 256;
    store.UpdateOrAdd("cam0", 0, &r);
    ASSERT_TRUE(store.Save());
    CHdSettingIni reread(Narrow(m_path));
    reread.Load();
    ASSERT_EQ(reread.GetCount(0), 2);
    EXPECT_STREQ(reread.GetAt(0, 0)->DevName, "cam0");
    EXPECT_EQ(reread.GetAt(0, 0)->BitRate, 256);
    EXPECT_STREQ(reread.GetAt(0, 1)->DevName, "cam1");
}

// A read-only file makes Save return false and leaves the bytes unchanged. The change stays
// pending in the store, so once the attribute is cleared the same store's Save appends cam1 as
// section 1.
TEST_F(HdSettingIniTest, FailedSaveIsReportedAndRetried)
{
    const std::string original = "[full hd 1080p-0]\r\nDevName=cam0\r\n";
    ASSERT_TRUE(WriteBytes(m_path, original));
    ASSERT_TRUE(::SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_READONLY));
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    ASSERT_EQ(store.GetCount(0), 1);
    const DevSettingRecord r = Record("cam1", "10.1.1.1", 1, "", "", 0, 512);
    store.UpdateOrAdd("cam1", 0, &r);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(ReadBytes(m_path), original);

    ASSERT_TRUE(::SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadBytes(m_path),
              original + CameraSection(1, "cam1", "10.1.1.1", 1, "", "", 0, 512));
}

// A file starting with the UTF-16LE byte order mark is read into the ANSI record fields and
// written back as UTF-16LE.
TEST_F(HdSettingIniTest, Utf16FileStaysUtf16)
{
    ASSERT_TRUE(WriteBytes(m_path, devtool_test::Utf16File(L"[full hd 1080p-0]\r\nDevName=cam0\r\n"
                                                           L"UserName=\x5F20\x4E09\r\n")));
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    ASSERT_EQ(store.GetCount(0), 1);
    DevSettingRecord r;
    ASSERT_TRUE(store.FindByName("cam0", 0, &r));
    // Under code page 936 the user name round-trips; under others each of its two characters
    // becomes '?'.
    EXPECT_STREQ(CStringW(r.UserName).GetString(), ::GetACP() == 936 ? L"\x5F20\x4E09" : L"??");
    r.BitRate = 8192;
    store.UpdateOrAdd("cam0", 0, &r);
    ASSERT_TRUE(store.Save());
    const std::string bytes = ReadBytes(m_path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    // Looks for "8192" as UTF-16LE stores it, each digit followed by a zero byte.
    EXPECT_NE(bytes.find(std::string("8\0"
                                     "1\0"
                                     "9\0"
                                     "2\0",
                                     8)),
              std::string::npos);
}

// A store on a missing path already reports itself loaded, and after Load the file exists with no
// bytes.
TEST_F(HdSettingIniTest, MissingFileIsCreatedAndARelativePathLiesBesideTheProgram)
{
    {
        CHdSettingIni store(Narrow(m_path));
        EXPECT_TRUE(store.IsLoaded());
        store.Load();
        EXPECT_EQ(store.GetCount(0), 0);
        EXPECT_EQ(ReadBytes(m_path), "");
    }

    // A relative path is resolved against the running program's folder, not the current directory;
    // the current directory is moved to the temp folder so that no file appearing there proves it.
    wchar_t szExe[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    std::wstring folder(szExe, n);
    // Keeps the trailing backslash, so names can be appended directly.
    folder = folder.substr(0, folder.find_last_of(L'\\') + 1);
    // The process id in the name keeps concurrent runs from sharing the file beside the program.
    const std::string name = "devtool_rel_" + std::to_string(::GetCurrentProcessId()) + ".ini";
    // GetPath keeps the "./" text after the program folder rather than folding it away.
    const std::wstring expected = folder + L"." + L"/" + std::wstring(name.begin(), name.end());

    wchar_t szOld[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, szOld);
    ASSERT_TRUE(::SetCurrentDirectoryW(m_folder.c_str()));
    {
        CHdSettingIni store(("./" + name).c_str());
        EXPECT_STREQ(store.GetPath().GetString(), expected.c_str());
        const DevSettingRecord r = Record("cam", "1.1.1.1", 1, "", "", 0, 128);
        store.UpdateOrAdd("cam", 0, &r);
        EXPECT_TRUE(store.Save());
    }
    ::SetCurrentDirectoryW(szOld);
    const std::wstring beside = folder + std::wstring(name.begin(), name.end());
    // The saved file must exist beside the program.
    EXPECT_NE(ReadBytes(beside), "<missing>");
    ::DeleteFileW(beside.c_str());
    // Nothing may have been created in the current directory.
    EXPECT_EQ(
        ::GetFileAttributesW((m_folder + L"\\" + std::wstring(name.begin(), name.end())).c_str()),
        INVALID_FILE_ATTRIBUTES);

    {
        // ".\\sub.\\x.ini" is expected to come out as "subx.ini" directly in the program folder.
        CHdSettingIni stripped(".\\sub.\\x.ini");
        EXPECT_STREQ(stripped.GetPath().GetString(), (folder + L"subx.ini").c_str());
    }
    ::DeleteFileW((folder + L"subx.ini").c_str());
}

// The GBK bytes reach the record unchanged. After a save the file is exactly one camera section in
// the writer's key order, because the only section was rebuilt with defaults.
TEST_F(HdSettingIniTest, ChineseLoginUnderCodePage936)
{
    if (::GetACP() != 936) {
        GTEST_SKIP() << "needs the Chinese ANSI code page; the program runs again under 936";
    }
    // 张三 / 密码 in GBK.
    const std::string user = "\xD5\xC5\xC8\xFD";
    const std::string pwd = "\xC3\xDC\xC2\xEB";
    ASSERT_TRUE(WriteBytes(m_path, "[full hd 1080p-0]\r\nDevName=cam0\r\nUserName=" + user +
                                       "\r\nUserPwd=" + pwd + "\r\n"));
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    DevSettingRecord r;
    ASSERT_TRUE(store.FindByName("cam0", 0, &r));
    EXPECT_EQ(std::string(r.UserName), user);
    EXPECT_EQ(std::string(r.UserPwd), pwd);
    store.UpdateOrAdd("cam0", 0, &r);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadBytes(m_path), CameraSection(0, "cam0", "", 7838, user, pwd, 0, 1024));
}

}  // namespace
