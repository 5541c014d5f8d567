// The settings tool's decisions without windows: reading the library's records, what a device
// shows, checking the edited fields and what an apply saves and sends.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CamtunerLogic.h"
#include "devtool_test_support.h"

namespace {

using devtool_test::Narrow;
using devtool_test::ReadBytes;
using devtool_test::WriteBytes;

// Zeroes the whole record first, so every byte past each string's terminator is zero and two
// records built alike compare equal with memcmp. lstrcpynA cuts each string to its field and
// terminates it. The mask is always 255.255.255.0.
DevStatusInfo Status(int nType, const char* pszMac, const char* pszIP, const char* pszGateway,
                     unsigned short nPort)
{
    DevStatusInfo s;
    std::memset(&s, 0, sizeof(s));
    s.nType = nType;
    lstrcpynA(s.szMac, pszMac, sizeof(s.szMac));
    lstrcpynA(s.szIP, pszIP, sizeof(s.szIP));
    lstrcpynA(s.szMask, "255.255.255.0", sizeof(s.szMask));
    lstrcpynA(s.szGateway, pszGateway, sizeof(s.szGateway));
    s.nPort = nPort;
    return s;
}

// A list as the library hands it out: junk in the first word.
struct FakeList {
    // The records own the storage. pointers is the array the list walks, and it holds addresses
    // into records, so records must not grow after Build.
    std::vector<DevStatusInfo> records;
    std::vector<DevStatusInfo*> pointers;
    DevStatusList list;

    // Entries: an index into records, or -1 for a null pointer.
    void Build(const std::vector<int>& entries)
    {
        // Each entry becomes a pointer to records[i], or null for -1: {0, -1, 1} gives three
        // pointers, the middle one null.
        pointers.clear();
        for (int i : entries) {
            pointers.push_back(i < 0 ? nullptr : &records[static_cast<size_t>(i)]);
        }
        // pUnused gets a non-null junk value, so any code that read it would not see zero.
        list.pUnused = reinterpret_cast<void*>(static_cast<UINT_PTR>(0xDEADBEEFu));
        list.pBegin = pointers.data();
        // pEnd is one past the last pointer; an empty entry list makes pEnd equal pBegin.
        list.pEnd = pointers.data() + pointers.size();
    }
};

class CamtunerLogicTest : public ::testing::Test {
protected:
    // Only the folder is made here; the settings file exists only once a test writes it.
    void SetUp() override
    {
        m_folder = devtool_test::MakeTempFolder(L"devtool_logic_");
        // An ASSERT in SetUp stops the test before its body runs.
        ASSERT_FALSE(m_folder.empty());
        m_path = m_folder + L"\\fullhdsetting.ini";
    }
    void TearDown() override { devtool_test::RemoveTree(m_folder); }

    std::wstring m_folder;
    std::wstring m_path;
};

// ---------------------------------------------------------------------------------------------
// Records

struct RecordCase {
    const char* name;
    // Turns a good record into the case's record; readable is the answer ReadStatusRecord must
    // give.
    void (*damage)(DevStatusInfo&);
    bool readable;
};

// Only types 1 and 2 are read, and each string field must end inside its buffer. A MAC needs six
// hex pairs joined by one kind of separator, dash or colon, in either letter case.
const RecordCase kRecordCases[] = {
    {"camera", [](DevStatusInfo&) {}, true},
    {"decoder with colons and small letters",
     [](DevStatusInfo& s) {
         s.nType = 2;
         lstrcpyA(s.szMac, "0a:1b:2c:3d:4e:5f");
     },
     true},
    {"type 0", [](DevStatusInfo& s) { s.nType = 0; }, false},
    {"type 3", [](DevStatusInfo& s) { s.nType = 3; }, false},
    {"MAC without terminator", [](DevStatusInfo& s) { std::memset(s.szMac, 'A', 18); }, false},
    {"IP without terminator", [](DevStatusInfo& s) { std::memset(s.szIP, '1', 16); }, false},
    {"mask without terminator", [](DevStatusInfo& s) { std::memset(s.szMask, '2', 16); }, false},
    {"gateway without terminator", [](DevStatusInfo& s) { std::memset(s.szGateway, '3', 16); },
     false},
    {"five pairs", [](DevStatusInfo& s) { lstrcpyA(s.szMac, "00-1A-2B-3C-4D"); }, false},
    {"not hex", [](DevStatusInfo& s) { lstrcpyA(s.szMac, "00-1A-2B-3C-4D-5G"); }, false},
    {"mixed separators", [](DevStatusInfo& s) { lstrcpyA(s.szMac, "00-1A:2B-3C-4D-5E"); }, false},
    {"no separators", [](DevStatusInfo& s) { lstrcpyA(s.szMac, "001A2B3C4D5E"); }, false},
    {"empty MAC", [](DevStatusInfo& s) { s.szMac[0] = '\0'; }, false},
};

TEST_F(CamtunerLogicTest, RecordsAreReadBounded)
{
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same good camera record.
        DevStatusInfo raw = Status(1, "00-1A-2B-3C-4D-5E", "10.0.0.2", "10.0.0.1", 7838);
        c.damage(raw);
        // out starts with a marker MAC, so a refused record can be shown to leave out unwritten.
        DevStatusInfo out = Status(1, "untouched", "", "", 0);
        EXPECT_EQ(ReadStatusRecord(raw, out), c.readable);
        if (c.readable) {
            // A readable record is copied byte for byte, the colon MAC with its small letters
            // included, without being rewritten.
            EXPECT_EQ(std::memcmp(&out, &raw, sizeof(raw)), 0);
        } else {
            EXPECT_STREQ(out.szMac, "untouched");
        }
    }
}

TEST_F(CamtunerLogicTest, ListTakesGoodRecordsCountsBadOnesAndKeepsTheLaterOfTwoMacs)
{
    // The file holds a camera section for MAC 01, with a stored login, local port and bit rate,
    // and a decoder section for MAC 02.
    ASSERT_TRUE(WriteBytes(m_path,
                           "[full hd 1080p-0]\r\nDevName=00-00-00-00-00-01\r\n"
                           "UserName=stored\r\nLocalPort=5555\r\nBitRate=3000\r\n"
                           "[MX7300Decoder0]\r\nDevName=00-00-00-00-00-02\r\n"));
    CHdSettingIni store(Narrow(m_path));
    store.Load();

    FakeList fake;
    fake.records = {
        Status(1, "00-00-00-00-00-01", "10.0.0.1", "10.0.0.254", 7838),
        Status(2, "00-00-00-00-00-02", "10.0.0.2", "10.0.0.254", 8001),
        Status(9, "00-00-00-00-00-03", "10.0.0.3", "10.0.0.254", 1),
        Status(1, "00-00-00-00-00-01", "10.0.0.9", "10.0.0.254", 7838),  // same MAC again
        Status(1, "00-00-00-00-00-04", "10.0.0.4", "10.0.0.254", 7838),
    };
    fake.Build({0, -1, 1, 2, 3, -1, 4});

    CDeviceMap map;
    // The map owns its items, so the earlier item is freed when the new list is taken.
    map.Add(new DevListItem());  // an earlier search's item is freed
    EXPECT_EQ(TakeDeviceList(&fake.list, store, map), 1);
    ASSERT_EQ(map.GetCount(), 3);

    const DevListItem* pCam = map.Lookup("00-00-00-00-00-01");
    ASSERT_NE(pCam, nullptr);
    EXPECT_STREQ(pCam->status.szIP, "10.0.0.9");
    EXPECT_TRUE(pCam->found);
    // A found device's stored settings come from its section in the file.
    EXPECT_STREQ(pCam->setting.UserName, "stored");
    EXPECT_FALSE(pCam->changed);

    const DevListItem* pDec = map.Lookup("00-00-00-00-00-02");
    ASSERT_NE(pDec, nullptr);
    EXPECT_TRUE(pDec->found) << "decoders are matched with the decoder sections";

    const DevListItem* pNew = map.Lookup("00-00-00-00-00-04");
    ASSERT_NE(pNew, nullptr);
    // A device with no section gets default settings: bit rate 1024 and local port 0.
    EXPECT_FALSE(pNew->found);
    EXPECT_EQ(pNew->setting.BitRate, 1024);
    EXPECT_EQ(pNew->setting.LocalPort, 0);

    BX_StringArrayA cameras;
    // GetMacs filters by type: MACs 01 and 04 are cameras, and 02 is the only decoder.
    map.GetMacs(1, cameras);
    EXPECT_EQ(cameras.GetSize(), 2);
    BX_StringArrayA decoders;
    map.GetMacs(2, decoders);
    ASSERT_EQ(decoders.GetSize(), 1);
    EXPECT_STREQ(decoders[0].GetString(), "00-00-00-00-00-02");

    // A null list and an empty one both clear the map and report no bad records.
    EXPECT_EQ(TakeDeviceList(nullptr, store, map), 0);
    EXPECT_EQ(map.GetCount(), 0) << "a null list is no devices";
    fake.Build({});
    EXPECT_EQ(TakeDeviceList(&fake.list, store, map), 0);
    EXPECT_EQ(map.GetCount(), 0);
}

// An end that lies inside an entry: only the whole entries before it are read. The walk that
// stops on equality alone ran past such an end into whatever memory followed.
TEST_F(CamtunerLogicTest, ListEndInsideAnEntryReadsTheWholeEntriesOnly)
{
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    FakeList fake;
    fake.records = {
        Status(1, "00-00-00-00-00-01", "10.0.0.1", "10.0.0.254", 7838),
        Status(1, "00-00-00-00-00-02", "10.0.0.2", "10.0.0.254", 7838),
        Status(1, "00-00-00-00-00-03", "10.0.0.3", "10.0.0.254", 7838),
    };
    // pEnd lies nExtraBytes past the start of entry nWhole. With {2, 1} the end falls one byte
    // into the third pointer, so entries 0 and 1 are read and the map holds two. {3, 0} is an
    // exact end after all three.
    const struct {
        size_t nWhole;
        size_t nExtraBytes;
    } cases[] = {{2, 1}, {2, sizeof(void*) - 1}, {0, 3}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.nWhole << " entries and " << c.nExtraBytes << " bytes");
        fake.Build({0, 1, 2});
        // Pointers past the end hold garbage, so a walk beyond the bound reads nonsense.
        fake.pointers.resize(64, reinterpret_cast<DevStatusInfo*>(static_cast<UINT_PTR>(0x10)));
        fake.list.pBegin = fake.pointers.data();
        fake.list.pEnd = reinterpret_cast<DevStatusInfo**>(
            reinterpret_cast<char*>(fake.pointers.data() + c.nWhole) + c.nExtraBytes);
        CDeviceMap map;
        // A partial entry at the end is not counted as a bad record.
        EXPECT_EQ(TakeDeviceList(&fake.list, store, map), 0);
        EXPECT_EQ(static_cast<size_t>(map.GetCount()), c.nWhole);
    }
}

TEST_F(CamtunerLogicTest, DeviceMapIsSizedToTheDeviceCount)
{
    // The expected sizes are 17 for up to 17 devices, and otherwise the smallest prime not below
    // the count: 18 gives 19, 1000 gives 1009 and 5000 gives 5003.
    const struct {
        size_t nDevices;
        UINT nBuckets;
    } sizes[] = {{0, 17}, {3, 17}, {17, 17}, {18, 19}, {1000, 1009}, {5000, 5003}};
    for (const auto& c : sizes) {
        EXPECT_EQ(DeviceHashSize(c.nDevices), c.nBuckets) << c.nDevices;
    }

    CHdSettingIni store(Narrow(m_path));
    store.Load();
    FakeList fake;
    for (int i = 0; i < 1000; ++i) {
        // Room for 17 characters and the terminator.
        char szMac[18];
        // The last two MAC bytes are i's high and low bytes, so every MAC differs; i = 999 gives
        // 03 and E7, the MAC looked up below. The types alternate between 1 and 2.
        wsprintfA(szMac, "00-00-00-00-%02X-%02X", i / 256, i % 256);
        fake.records.push_back(Status(1 + i % 2, szMac, "10.0.0.1", "10.0.0.254", 7838));
    }
    std::vector<int> entries;
    for (int i = 0; i < 1000; ++i) {
        entries.push_back(i);
    }
    fake.Build(entries);
    CDeviceMap map;
    EXPECT_EQ(TakeDeviceList(&fake.list, store, map), 0);
    EXPECT_EQ(map.GetCount(), 1000);
    EXPECT_EQ(map.GetHashTableSize(), 1009u);
    ASSERT_NE(map.Lookup("00-00-00-00-03-E7"), nullptr);

    // A later, small search starts again from the small table.
    fake.Build({0, 1});
    EXPECT_EQ(TakeDeviceList(&fake.list, store, map), 0);
    EXPECT_EQ(map.GetHashTableSize(), 17u);
}

// ---------------------------------------------------------------------------------------------
// Showing

TEST_F(CamtunerLogicTest, ViewShowsStoredValuesAndDefaultsForANewDevice)
{
    // A device with no section in the file, whose setting nevertheless holds a leftover user name.
    DevListItem item = {};
    lstrcpyA(item.szMac, "00-00-00-00-00-01");
    item.status = Status(1, "00-00-00-00-00-01", "10.0.0.1", "10.0.0.254", 65535);
    item.setting = MakeDefaultSettingRecord();
    lstrcpyA(item.setting.UserName, "leftover");
    item.found = false;

    DeviceView view = MakeDeviceView(item);
    EXPECT_STREQ(view.strMac.GetString(), L"00-00-00-00-00-01");
    // The port comes from the device's status, while the local port and bit rate come from its
    // setting record.
    EXPECT_STREQ(view.strPort.GetString(), L"65535");
    EXPECT_STREQ(view.strMask.GetString(), L"255.255.255.0");
    EXPECT_STREQ(view.strLocalPort.GetString(), L"0");
    EXPECT_STREQ(view.strBitRate.GetString(), L"1024");
    EXPECT_STREQ(view.strUserName.GetString(), L"") << "no record: empty login boxes";

    // Once the device counts as found, its stored settings show, the user name and password among
    // them.
    item.found = true;
    item.setting.LocalPort = 5555;
    item.setting.BitRate = 3000;
    lstrcpyA(item.setting.UserPwd, "secret");
    view = MakeDeviceView(item);
    EXPECT_STREQ(view.strLocalPort.GetString(), L"5555");
    EXPECT_STREQ(view.strBitRate.GetString(), L"3000");
    EXPECT_STREQ(view.strUserName.GetString(), L"leftover");
    EXPECT_STREQ(view.strPassword.GetString(), L"secret");
}

// ---------------------------------------------------------------------------------------------
// Checking and building an apply

DevListItem StoredCamera()
{
    // A camera found in the file under section "full hd 1080p-0", with a stored local port of 5555
    // and a bit rate of 3000 but no login.
    DevListItem item = {};
    lstrcpyA(item.szMac, "00-00-00-00-00-01");
    item.status = Status(1, "00-00-00-00-00-01", "192.168.1.64", "192.168.1.1", 7838);
    item.setting = MakeDefaultSettingRecord();
    lstrcpyA(item.setting.szKey, "full hd 1080p-0");
    lstrcpyA(item.setting.DevName, "00-00-00-00-00-01");
    item.setting.LocalPort = 5555;
    item.setting.BitRate = 3000;
    item.found = true;
    return item;
}

DeviceFields Unedited()
{
    // Address, gateway and port match StoredCamera's status. The bit rate and mask are left empty.
    DeviceFields f;
    f.strIP = L"192.168.1.64";
    f.strGateway = L"192.168.1.1";
    f.strPort = L"7838";
    f.strUserName = L"admin";
    f.strPassword = L"pw";
    return f;
}

// The members after error are checked only for cases that expect FieldOk; failing cases leave them
// at their defaults.
struct PlanCase {
    const char* name;
    void (*edit)(DeviceFields&);
    FieldError error;
    bool changed = false;
    const char* ip = "";       // saved and sent
    const char* gateway = "";  // sent
    unsigned short port = 0;
    int bitRate = 0;
};

const PlanCase kPlanCases[] = {
    {"nothing edited", [](DeviceFields&) {}, FieldOk, false, "192.168.1.64", "192.168.1.1", 7838,
     3000},
    {"bit rate chosen", [](DeviceFields& f) { f.strBitRate = L"2048"; }, FieldOk, false,
     "192.168.1.64", "192.168.1.1", 7838, 2048},
    {"leading zeros dropped", [](DeviceFields& f) { f.strIP = L"192.168.001.070"; }, FieldOk, true,
     "192.168.1.70", "192.168.1.1", 7838, 3000},
    {"blanks around", [](DeviceFields& f) { f.strGateway = L" 192.168.1.2 "; }, FieldOk, true,
     "192.168.1.64", "192.168.1.2", 7838, 3000},
    {"gateway 0.0.0.0", [](DeviceFields& f) { f.strGateway = L"0.0.0.0"; }, FieldOk, true,
     "192.168.1.64", "0.0.0.0", 7838, 3000},
    {"port edited", [](DeviceFields& f) { f.strPort = L"65535"; }, FieldOk, true, "192.168.1.64",
     "192.168.1.1", 65535, 3000},
    {"16-character IP", [](DeviceFields& f) { f.strIP = L"123.123.123.1234"; }, FieldIP},
    {"part above 255", [](DeviceFields& f) { f.strIP = L"192.168.1.256"; }, FieldIP},
    {"three parts", [](DeviceFields& f) { f.strIP = L"192.168.1"; }, FieldIP},
    {"five parts", [](DeviceFields& f) { f.strIP = L"1.2.3.4.5"; }, FieldIP},
    {"empty part", [](DeviceFields& f) { f.strIP = L"1..3.4"; }, FieldIP},
    {"IP 0.0.0.0", [](DeviceFields& f) { f.strIP = L"0.0.0.0"; }, FieldIP},
    {"IP broadcast", [](DeviceFields& f) { f.strIP = L"255.255.255.255"; }, FieldIP},
    {"full-width digit", [](DeviceFields& f) { f.strIP = L"\xFF11.2.3.4"; }, FieldIP},
    {"empty IP", [](DeviceFields& f) { f.strIP = L""; }, FieldIP},
    {"gateway with a letter", [](DeviceFields& f) { f.strGateway = L"10.0.0.1x"; }, FieldGateway},
    {"port 65536", [](DeviceFields& f) { f.strPort = L"65536"; }, FieldPort},
    {"port 70000", [](DeviceFields& f) { f.strPort = L"70000"; }, FieldPort},
    {"port negative", [](DeviceFields& f) { f.strPort = L"-1"; }, FieldPort},
    {"port empty", [](DeviceFields& f) { f.strPort = L""; }, FieldPort},
    {"name of 31 bytes", [](DeviceFields& f) { f.strUserName = CStringW('n', 31); }, FieldOk, false,
     "192.168.1.64", "192.168.1.1", 7838, 3000},
    {"name of 32 bytes", [](DeviceFields& f) { f.strUserName = CStringW('n', 32); }, FieldUserName},
    {"password of 32 bytes", [](DeviceFields& f) { f.strPassword = CStringW('p', 32); },
     FieldPassword},
    {"name outside every code page", [](DeviceFields& f) { f.strUserName = L"\x05D0"; },
     FieldUserName},
};

TEST_F(CamtunerLogicTest, ApplyPlanCases)
{
    const DevListItem item = StoredCamera();
    for (const PlanCase& c : kPlanCases) {
        SCOPED_TRACE(c.name);
        DeviceFields fields = Unedited();
        c.edit(fields);
        ApplyPlan plan;
        // ASSERT_EQ inside the loop ends the whole test at the first case that gives the wrong
        // error.
        ASSERT_EQ(BuildApplyPlan(item, fields, plan), c.error);
        if (c.error != FieldOk) {
            continue;
        }
        EXPECT_EQ(plan.bChanged, c.changed);
        // The plan takes DevName from the item, and ServerIP and ServerPort from the checked
        // fields. The same fields also go into the status that is sent.
        EXPECT_STREQ(plan.setting.DevName, "00-00-00-00-00-01");
        EXPECT_STREQ(plan.setting.ServerIP, c.ip);
        EXPECT_EQ(plan.setting.ServerPort, c.port);
        EXPECT_EQ(plan.setting.LocalPort, 5555) << "the stored local port is kept";
        EXPECT_EQ(plan.setting.BitRate, c.bitRate);
        EXPECT_STREQ(plan.setting.szKey, "full hd 1080p-0");
        EXPECT_STREQ(plan.status.szIP, c.ip);
        EXPECT_STREQ(plan.status.szGateway, c.gateway);
        EXPECT_STREQ(plan.status.szMask, "255.255.255.0") << "the mask is never overwritten";
        EXPECT_EQ(plan.status.nPort, c.port);
        EXPECT_STREQ(plan.setting.UserPwd, "pw");
    }
}

// Login names in the ANSI code page: each case gives the bytes expected under 1252 and 936
// (null: refused).
struct LoginCase {
    const char* name;
    const wchar_t* text;
    // Expected bytes under each code page; null means the name is refused there.
    const char* cp1252;
    const char* cp936;
};

// A name is refused where a character has no exact form in the code page, or where its bytes
// exceed 31. Fifteen two-byte characters and a letter fit in 31 bytes, while sixteen need 32.
const LoginCase kLoginCases[] = {
    {"ASCII", L"admin", "admin", "admin"},
    {"Latin", L"M\x00FCller", "M\xFCller", "M\xA8\xB9ller"},
    {"Chinese", L"\x5F20\x4E09", nullptr, "\xD5\xC5\xC8\xFD"},
    {"15 Chinese and one letter (31 bytes)",
     L"\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20"
     L"a",
     nullptr,
     "\xD5\xC5\xD5\xC5\xD5\xC5\xD5\xC5\xD5\xC5\xD5\xC5\xD5\xC5\xD5\xC5\xD5\xC5\xD5\xC5\xD5\xC5"
     "\xD5\xC5\xD5\xC5\xD5\xC5\xD5\xC5"
     "a"},
    {"16 Chinese (32 bytes)",
     L"\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20\x5F20"
     L"\x5F20",
     nullptr, nullptr},
    {"euro sign", L"\x20AC", "\x80", "\x80"},
};

TEST_F(CamtunerLogicTest, LoginNamesUnderTheCodePage)
{
    // Expected bytes exist only for these two code pages, so the test skips any other.
    const UINT acp = ::GetACP();
    if (acp != 1252 && acp != 936) {
        GTEST_SKIP() << "code page " << acp;
    }
    for (const LoginCase& c : kLoginCases) {
        SCOPED_TRACE(c.name);
        const char* expected = acp == 936 ? c.cp936 : c.cp1252;
        CStringA strOut;
        // ToAnsiExact answers false for a text the code page cannot hold exactly, or one longer
        // than 31 bytes.
        ASSERT_EQ(ToAnsiExact(c.text, 31, strOut), expected != nullptr);
        if (expected != nullptr) {
            EXPECT_EQ(std::string(strOut.GetString()), std::string(expected));
        }
        DevListItem item = StoredCamera();
        DeviceFields fields = Unedited();
        fields.strUserName = c.text;
        ApplyPlan plan;
        // BuildApplyPlan applies the same rule to the user name field.
        EXPECT_EQ(BuildApplyPlan(item, fields, plan), expected ? FieldOk : FieldUserName);
    }
}

// ---------------------------------------------------------------------------------------------
// The whole apply

int g_nModifyCalls = 0;
// FakeModify's answer, set by each test before an apply.
bool g_bModifyAnswer = false;
// The record as it was passed in, copied before FakeModify overwrites it.
DevStatusInfo g_sent;

// Counts calls, keeps a copy of the sent record, then spoils the caller's record. After an
// accepted change the item's status holds the sent address, not the overwritten bytes.
bool FakeModify(DevStatusInfo* pInfo)
{
    ++g_nModifyCalls;
    g_sent = *pInfo;
    std::memset(pInfo, 0x5A, sizeof(*pInfo));  // whatever the library does to its copy
    return g_bModifyAnswer;
}

TEST_F(CamtunerLogicTest, RefusedChangeIsAskedAgainAndAcceptedOneIsNot)
{
    // An empty settings file, so the device is new to it.
    ASSERT_TRUE(WriteBytes(m_path, ""));
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    DevListItem item = StoredCamera();
    // The item is turned into a new device: not found, with default settings.
    item.found = false;
    item.setting = MakeDefaultSettingRecord();
    DeviceFields fields = Unedited();
    fields.strIP = L"192.168.1.70";

    g_nModifyCalls = 0;
    g_bModifyAnswer = false;
    // A refused change: the device is asked once, with the new address and the mask left as it
    // was.
    ApplyResult r = ApplyDevice(item, fields, store, &FakeModify);
    EXPECT_EQ(r.outcome, ApplyChangeRefused);
    EXPECT_EQ(g_nModifyCalls, 1);
    EXPECT_STREQ(g_sent.szIP, "192.168.1.70");
    EXPECT_STREQ(g_sent.szMask, "255.255.255.0");
    EXPECT_STREQ(item.status.szIP, "192.168.1.64") << "the device keeps its address";
    EXPECT_TRUE(item.found) << "an applied device counts as found";
    EXPECT_STREQ(item.setting.UserName, "admin");
    EXPECT_EQ(item.setting.LocalPort, 0) << "a new device gets local port 0";

    {
        // The file holds the address the device kept, the other fields as entered.
        CHdSettingIni reread(Narrow(m_path));
        reread.Load();
        DevSettingRecord saved = MakeDefaultSettingRecord();
        ASSERT_TRUE(reread.FindByName(item.szMac, 0, &saved));
        EXPECT_STREQ(saved.ServerIP, "192.168.1.64");
        EXPECT_EQ(saved.ServerPort, 7838);
        EXPECT_STREQ(saved.UserName, "admin");
        EXPECT_STREQ(saved.UserPwd, "pw");
        EXPECT_STREQ(item.setting.ServerIP, "192.168.1.64");
    }

    // The status still holds the old address, so the next apply differs again and asks the device
    // again.
    r = ApplyDevice(item, fields, store, &FakeModify);
    EXPECT_EQ(r.outcome, ApplyChangeRefused);
    EXPECT_EQ(g_nModifyCalls, 2) << "the next apply asks again";

    g_bModifyAnswer = true;
    // Accepted: the status takes the new address, so a fourth apply finds nothing to change,
    // saves, and does not ask the device.
    r = ApplyDevice(item, fields, store, &FakeModify);
    EXPECT_EQ(r.outcome, ApplyChanged);
    EXPECT_STREQ(item.status.szIP, "192.168.1.70");
    r = ApplyDevice(item, fields, store, &FakeModify);
    EXPECT_EQ(r.outcome, ApplySaved);
    EXPECT_EQ(g_nModifyCalls, 3);

    // found is now true, so the view shows the login.
    const DeviceView view = MakeDeviceView(item);
    EXPECT_STREQ(view.strUserName.GetString(), L"admin") << "chosen again, the login shows";
}

TEST_F(CamtunerLogicTest, BadFieldOrFailedSaveSavesAndSendsNothing)
{
    // After each failure the file is compared with this text to show that nothing was written.
    const std::string original = "[full hd 1080p-0]\r\nDevName=00-00-00-00-00-01\r\n";
    ASSERT_TRUE(WriteBytes(m_path, original));
    CHdSettingIni store(Narrow(m_path));
    store.Load();
    DevListItem item = StoredCamera();
    item.found = false;
    DeviceFields fields = Unedited();
    fields.strIP = L"123.123.123.1234";
    // The count covers both applies below: neither a bad field nor a failed save reaches the
    // device.
    g_nModifyCalls = 0;
    ApplyResult r = ApplyDevice(item, fields, store, &FakeModify);
    EXPECT_EQ(r.outcome, ApplyBadField);
    EXPECT_EQ(r.field, FieldIP);
    EXPECT_EQ(ReadBytes(m_path), original);

    fields.strIP = L"192.168.1.70";
    // A read-only file makes the save fail. The save comes before the device is asked, and the
    // item is left as it was.
    ASSERT_TRUE(::SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_READONLY));
    r = ApplyDevice(item, fields, store, &FakeModify);
    EXPECT_EQ(r.outcome, ApplySaveFailed);
    EXPECT_EQ(g_nModifyCalls, 0);
    EXPECT_EQ(ReadBytes(m_path), original);
    EXPECT_FALSE(item.found);
    EXPECT_STREQ(item.status.szIP, "192.168.1.64");
    ::SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CamtunerLogicTest, BoxTexts)
{
    const WinKit::TextLanguage zh = WinKit::kTextZhCN;
    EXPECT_STREQ(SearchEndText(true, 0, zh).GetString(), L"搜索完毕");
    // A nonzero count of skipped records is written into the search text; a failed search has its
    // own text.
    EXPECT_STREQ(SearchEndText(true, 2, zh).GetString(), L"搜索完毕,2条无效的设备记录已跳过");
    EXPECT_STREQ(SearchEndText(false, 0, zh).GetString(), L"搜索失败");
    const struct {
        ApplyResult result;
        const wchar_t* text;
    } cases[] = {
        {{ApplySaved, FieldOk}, L"配置成功"},
        {{ApplyChanged, FieldOk}, L"配置INI成功,修改设备IP网关成功"},
        {{ApplyChangeRefused, FieldOk}, L"配置INI成功,修改设备IP网关失败"},
        {{ApplySaveFailed, FieldOk}, L"配置INI失败,设备未修改"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(ApplyResultText(c.result, zh).GetString(), c.text);
    }
    const struct {
        FieldError field;
        const wchar_t* label;
    } fields[] = {{FieldIP, L"设备IP"},       {FieldGateway, L"设备网关"}, {FieldPort, L"设备端口"},
                  {FieldUserName, L"用户名"}, {FieldPassword, L"密码"},    {FieldBitRate, L"码率"}};
    // Each bad-field text starts with the label of the refused field; CStringA makes the text
    // printable when gtest reports a failure.
    for (const auto& f : fields) {
        const CStringW text = ApplyResultText({ApplyBadField, f.field}, zh);
        EXPECT_EQ(text.Find(f.label), 0) << CStringA(text).GetString();
    }
}

// Every text of the tool's table in each of the three languages: present, and the English and
// traditional columns are not the simplified one copied.
TEST_F(CamtunerLogicTest, EveryTextInEachLanguage)
{
    // Walks every text id from 0 to kCamtunerTextCount - 1, so an id that lacks any of its three
    // texts fails here.
    for (int n = 0; n < kCamtunerTextCount; ++n) {
        SCOPED_TRACE(n);
        const CamtunerText t = static_cast<CamtunerText>(n);
        const CStringW zhCN = CamtunerTextIn(t, WinKit::kTextZhCN);
        const CStringW enUS = CamtunerTextIn(t, WinKit::kTextEnUS);
        const CStringW zhTW = CamtunerTextIn(t, WinKit::kTextZhTW);
        EXPECT_FALSE(zhCN.IsEmpty());
        EXPECT_FALSE(enUS.IsEmpty());
        EXPECT_FALSE(zhTW.IsEmpty());
        EXPECT_NE(zhCN, enUS);
        // Every character of the English text must be below 0x80, that is, ASCII.
        for (int i = 0; i < enUS.GetLength(); ++i) {
            EXPECT_LT(enUS[i], 0x80) << "the English column is English";
        }
        if (t != kCtSaved) {  // "配置成功" is written alike in both scripts
            EXPECT_NE(zhCN, zhTW);
        }
    }
    // The count is also formatted into the other two languages, and the outcome and field texts
    // are checked there too.
    EXPECT_STREQ(SearchEndText(true, 3, WinKit::kTextEnUS).GetString(),
                 L"Search finished, 3 invalid device records skipped");
    EXPECT_STREQ(SearchEndText(true, 3, WinKit::kTextZhTW).GetString(),
                 L"搜尋完畢,3條無效的設備記錄已跳過");
    EXPECT_STREQ(ApplyResultText({ApplyChangeRefused, FieldOk}, WinKit::kTextEnUS).GetString(),
                 L"Settings saved; the device's IP address and gateway could not be changed.");
    EXPECT_STREQ(ApplyResultText({ApplyBadField, FieldPort}, WinKit::kTextZhTW).GetString(),
                 L"設備連接埠無效: 請輸入0-65535的整數");
}

}  // namespace
