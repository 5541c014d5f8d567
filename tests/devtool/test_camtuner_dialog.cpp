// The settings dialog in this process with the device-search stand-in: the library's call order,
// searches and lists, showing a device, every box of an apply, the About box and odd answers of
// the library.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CamtunerDlg.h"
#include "CamtunerLogic.h"
#include "devtool_test_support.h"
#include "window_test_support.h"

namespace {

using devtool_test::ReadBytes;
using devtool_test::WriteBytes;
using devtool_wtest::ItemText;
using devtool_wtest::LinesStartingWith;
using devtool_wtest::ListBoxItems;
using devtool_wtest::ReadLines;

const char kTwoAdapters[] =
    "adapter LAN1\r\n"
    "camera  00-1A-2B-3C-4D-01 192.168.1.64 255.255.255.0 192.168.1.1 7838\r\n"
    "camera  00-1A-2B-3C-4D-02 192.168.1.65 255.255.255.0 192.168.1.1 7838 refuse\r\n"
    "decoder 00-1A-2B-3C-4D-11 192.168.1.80 255.255.255.0 192.168.1.1 8001\r\n"
    "adapter LAN2\r\n"
    "camera  00-1A-2B-3C-4D-01 192.168.1.64 255.255.255.0 192.168.1.1 7838\r\n"
    "camera  00-1A-2B-3C-4D-03 10.0.0.20 255.255.0.0 10.0.0.1 7838 from-search=2\r\n"
    "decoder 00-1A-2B-3C-4D-12 10.0.0.30 255.255.0.0 10.0.0.1 8001\r\n";

// One stored record for ...-01. Tests compare the whole file byte for byte against it to prove
// that nothing was saved.
const char kStored[] =
    "[full hd 1080p-0]\r\nDevName=00-1A-2B-3C-4D-01\r\nServerIP=192.168.1.64\r\n"
    "UserName=admin\r\nUserPwd=12345\r\nServerPort=7838\r\nLocalPort=5555\r\n"
    "BitRate=2048\r\n";

class CamtunerDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = devtool_test::MakeTempFolder(L"devtool_dlg_");
        ASSERT_FALSE(m_folder.empty());
        m_table = m_folder + L"\\devices.txt";
        m_log = m_folder + L"\\calls.log";
        m_ini = m_folder + L"\\fullhdsetting.ini";
        ::SetEnvironmentVariableW(L"RQ_DS_CONTROL", m_table.c_str());
        ::SetEnvironmentVariableW(L"RQ_DS_LOG", m_log.c_str());
        m_pOverride = new WinKit::CUiSeamOverride(&m_seam);
    }
    void TearDown() override
    {
        // The dialog is closed before the override is deleted and the variables are cleared, so
        // its teardown still goes through the seam and FreeProtocol still reaches the log.
        Close();
        delete m_pOverride;
        ::SetEnvironmentVariableW(L"RQ_DS_CONTROL", nullptr);
        ::SetEnvironmentVariableW(L"RQ_DS_LOG", nullptr);
        devtool_test::RemoveTree(m_folder);
    }

    // The table and the ini are written before the dialog is made, so whatever it reads at
    // creation already sees them. An empty ini argument leaves the file as it is, or absent.
    void Open(const std::string& table, const std::string& ini = std::string())
    {
        ASSERT_TRUE(WriteBytes(m_table, table));
        if (!ini.empty()) {
            ASSERT_TRUE(WriteBytes(m_ini, ini));
        }
        m_pDlg = new CCamtunerDlg(devtool_test::Narrow(m_ini));
        m_hDlg = m_pDlg->Create(nullptr);
        ASSERT_NE(m_hDlg, nullptr);
    }
    void Close()
    {
        // Close does nothing once m_pDlg is null, so TearDown may call it again. The window is
        // destroyed only when a command such as IDCANCEL has not already ended it.
        if (m_pDlg != nullptr) {
            if (::IsWindow(m_hDlg)) {
                ::DestroyWindow(m_hDlg);
            }
            delete m_pDlg;
            m_pDlg = nullptr;
        }
    }

    // The message is sent synchronously, with the control's handle as lParam like a real
    // notification, so the handler has finished when this returns.
    void Command(int nID, WORD wCode = BN_CLICKED)
    {
        ::SendMessageW(m_hDlg, WM_COMMAND, MAKEWPARAM(nID, wCode),
                       reinterpret_cast<LPARAM>(::GetDlgItem(m_hDlg, nID)));
    }
    // The text of the box the command showed; fails when it showed none or more than one.
    std::wstring CommandBox(int nID)
    {
        const size_t nBefore = m_seam.boxes.size();
        Command(nID);
        EXPECT_EQ(m_seam.boxes.size(), nBefore + 1);
        return m_seam.boxes.size() == nBefore + 1 ? m_seam.boxes.back().text : L"<none>";
    }
    void Choose(const wchar_t* pszMac)
    {
        HWND hList = ::GetDlgItem(m_hDlg, IDC_DEVICE_LIST);
        // With -1 the whole list is searched; LB_ERR (negative) means the MAC is absent.
        const LRESULT n = ::SendMessageW(hList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(pszMac));
        ASSERT_GE(n, 0) << "not listed";
        ::SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE by itself, so the test sends the notification
        // itself, as a user's click would.
        Command(IDC_DEVICE_LIST, LBN_SELCHANGE);
    }
    void SetText(int nID, const wchar_t* pszText) { ::SetDlgItemTextW(m_hDlg, nID, pszText); }
    std::vector<std::wstring> Listed()
    {
        return ListBoxItems(::GetDlgItem(m_hDlg, IDC_DEVICE_LIST));
    }
    std::wstring BitRateShown()
    {
        HWND hCombo = ::GetDlgItem(m_hDlg, IDC_COMBO_BITRATE);
        const int n = static_cast<int>(::SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
        // CB_ERR (-1) means no item is selected, as when a stored bit rate is not one of the
        // combo's items.
        if (n < 0) {
            return L"<none>";
        }
        wchar_t sz[32] = {};
        ::SendMessageW(hCombo, CB_GETLBTEXT, n, reinterpret_cast<LPARAM>(sz));
        return sz;
    }
    std::vector<std::string> Calls() { return ReadLines(m_log); }

    std::wstring m_folder, m_table, m_log, m_ini;
    devtool_wtest::RecordingSeam m_seam;
    WinKit::CUiSeamOverride* m_pOverride = nullptr;
    CCamtunerDlg* m_pDlg = nullptr;
    HWND m_hDlg = nullptr;
};

TEST_F(CamtunerDialogTest, LibraryCallsInOrderAndFreeOnlyAfterASuccessfulInit)
{
    // The same run is made with a succeeding and a failing init. The search calls must be
    // identical, and FreeProtocol is required last only after a successful init; it is popped
    // before the comparison.
    for (int failInit = 0; failInit < 2; ++failInit) {
        SCOPED_TRACE(failInit ? "init fails" : "init succeeds");
        ::DeleteFileW(m_log.c_str());
        Open(std::string(failInit ? "init fail\r\n" : "") + kTwoAdapters);
        EXPECT_EQ(CommandBox(IDC_BTN_CAMERA), L"搜索完毕");
        EXPECT_EQ(Listed().size(), 2u) << "searches answer even when the init failed";
        Close();
        const std::vector<std::string> expected = {
            failInit ? "InitProtocol -> 0" : "InitProtocol -> 1",
            "SetDevStatusNotify context=set callback=set",
            "DevSearch 1 3000 -> 1 (5 entries)",
            "GetDevStatusList -> list",
        };
        std::vector<std::string> calls = Calls();
        if (!failInit) {
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.back(), "FreeProtocol");
            calls.pop_back();
        }
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(CamtunerDialogTest, ListsShowOneKindAtATimeAndLateDevicesAppear)
{
    Open(kTwoAdapters);
    EXPECT_EQ(CommandBox(IDC_BTN_DECODER), L"搜索完毕");
    // A decoder search lists only the two decoders. The box that reports it is also checked for
    // its owner, its caption and a plain MB_OK style.
    EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"00-1A-2B-3C-4D-11", L"00-1A-2B-3C-4D-12"}));
    const auto& box = m_seam.boxes.back();
    EXPECT_EQ(box.hOwner, m_hDlg);
    EXPECT_EQ(box.caption, L"devtool_window_tests");
    EXPECT_EQ(box.uType, static_cast<UINT>(MB_OK));

    EXPECT_EQ(CommandBox(IDC_BTN_CAMERA), L"搜索完毕");
    EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"00-1A-2B-3C-4D-01", L"00-1A-2B-3C-4D-02",
                                                   L"00-1A-2B-3C-4D-03"}))
        << "cameras only, the device of both adapters once, the late one on the second search";
}

struct SearchCase {
    const char* name;
    const char* table;
    const wchar_t* box;
    size_t listed;
};

TEST_F(CamtunerDialogTest, SearchEndsAreReported)
{
    // In the last case four camera lines carry raw-mac, raw-ip or type overrides that the dialog
    // must reject, and the box reports four skipped. The two null lines are passed over without
    // being counted, leaving one listed device.
    const SearchCase cases[] = {
        {"search fails", "search fail\r\ncamera 00-00-00-00-00-01 1.1.1.1 255.0.0.0 1.1.1.2 1\r\n",
         L"搜索失败", 0},
        {"null list", "list null\r\ncamera 00-00-00-00-00-01 1.1.1.1 255.0.0.0 1.1.1.2 1\r\n",
         L"搜索完毕", 0},
        {"nothing found", "", L"搜索完毕", 0},
        {"bad records skipped, null entries passed over",
         "null\r\n"
         "camera 00-00-00-00-00-01 1.1.1.1 255.0.0.0 1.1.1.2 1\r\n"
         "camera 00-00-00-00-00-02 1.1.1.1 255.0.0.0 1.1.1.2 1 "
         "raw-mac=414141414141414141414141414141414141\r\n"
         "camera 00-00-00-00-00-03 1.1.1.1 255.0.0.0 1.1.1.2 1 "
         "raw-ip=31313131313131313131313131313131\r\n"
         "camera 00-00-00-00-00-04 1.1.1.1 255.0.0.0 1.1.1.2 1 type=7\r\n"
         "camera 00-00-00-00-00-05 1.1.1.1 255.0.0.0 1.1.1.2 1 raw-mac=30302d3030\r\n"
         "null\r\n",
         L"搜索完毕,4条无效的设备记录已跳过", 1},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens and closes its own dialog, so no search result carries over.
        Open(c.table);
        EXPECT_EQ(CommandBox(IDC_BTN_CAMERA), c.box);
        EXPECT_EQ(Listed().size(), c.listed);
        Close();
    }
}

TEST_F(CamtunerDialogTest, ChosenDeviceShowsItsStatusAndStoredSettings)
{
    // ...-04 is added with a stored BitRate of 3000, which is not a combo item.
    Open(std::string(kTwoAdapters) +
             "camera 00-1A-2B-3C-4D-04 10.0.0.21 255.255.0.0 10.0.0.1 7000\r\n",
         std::string(kStored) +
             "[full hd 1080p-1]\r\nDevName=00-1A-2B-3C-4D-04\r\nBitRate=3000\r\n");
    CommandBox(IDC_BTN_CAMERA);
    Choose(L"00-1A-2B-3C-4D-01");
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_MAC), L"00-1A-2B-3C-4D-01");
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_IP), L"192.168.1.64");
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_MASK), L"255.255.255.0");
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_GATEWAY), L"192.168.1.1");
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_PORT), L"7838");
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_LOCALPORT), L"5555");
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_USERNAME), L"admin");
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_PASSWORD), L"12345");
    EXPECT_EQ(BitRateShown(), L"2048");

    Choose(L"00-1A-2B-3C-4D-02");
    // ...-02 has no stored record, so the fields show the read defaults instead of the previous
    // device's values.
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_USERNAME), L"") << "no record: empty login";
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_PASSWORD), L"");
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_LOCALPORT), L"0");
    EXPECT_EQ(BitRateShown(), L"1024") << "the read default, not the previous device's";

    Choose(L"00-1A-2B-3C-4D-04");
    EXPECT_EQ(BitRateShown(), L"<none>") << "3000 is not one of the items";
    // Applying with no bit-rate item selected keeps the stored 3000 directly after the section
    // line.
    EXPECT_EQ(CommandBox(IDC_BTN_SET), L"配置成功");
    EXPECT_NE(ReadBytes(m_ini).find("[full hd 1080p-1]\r\nBitRate=3000\r\n"), std::string::npos)
        << ReadBytes(m_ini);
}

TEST_F(CamtunerDialogTest, ApplyMessagesAndWhatIsSentAndSaved)
{
    Open(kTwoAdapters, kStored);
    CommandBox(IDC_BTN_CAMERA);

    // Only the login edited: saved, nothing sent.
    Choose(L"00-1A-2B-3C-4D-01");
    SetText(IDC_EDIT_USERNAME, L"operator");
    EXPECT_EQ(CommandBox(IDC_BTN_SET), L"配置成功");
    // Changing only the login saves the record without any ModifyNetAddr call.
    EXPECT_TRUE(LinesStartingWith(Calls(), "ModifyNetAddr").empty());
    EXPECT_NE(ReadBytes(m_ini).find("UserName=operator\r\n"), std::string::npos);
    EXPECT_NE(ReadBytes(m_ini).find("LocalPort=5555\r\n"), std::string::npos)
        << "the stored local port survives an apply";

    // The IP edited: saved and sent with leading zeros dropped; the table takes the address.
    SetText(IDC_EDIT_IP, L"192.168.001.070");
    EXPECT_EQ(CommandBox(IDC_BTN_SET), L"配置INI成功,修改设备IP网关成功");
    std::vector<std::string> sent = LinesStartingWith(Calls(), "ModifyNetAddr");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].find("ModifyNetAddr type=1 mac=00-1A-2B-3C-4D-01 ip=192.168.1.70 "
                           "mask=255.255.255.0 gw=192.168.1.1 port=7838 bytes=01000000"),
              0u)
        << sent[0];
    EXPECT_NE(ReadBytes(m_ini).find("ServerIP=192.168.1.70\r\n"), std::string::npos);
    EXPECT_NE(ReadBytes(m_table).find("00-1A-2B-3C-4D-01 192.168.1.70 "), std::string::npos);
    EXPECT_EQ(CommandBox(IDC_BTN_SET), L"配置成功") << "the device took the address";

    // A refusing device: the change is asked again at the next apply.
    Choose(L"00-1A-2B-3C-4D-02");
    SetText(IDC_EDIT_GATEWAY, L"192.168.1.254");
    EXPECT_EQ(CommandBox(IDC_BTN_SET), L"配置INI成功,修改设备IP网关失败");
    // A refusing device is sent the change again at each apply. Its two attempts plus the earlier
    // one for ...-01 make three ModifyNetAddr lines.
    EXPECT_EQ(CommandBox(IDC_BTN_SET), L"配置INI成功,修改设备IP网关失败");
    EXPECT_EQ(LinesStartingWith(Calls(), "ModifyNetAddr").size(), 3u);

    // An applied device counts as found: chosen again, its login shows.
    SetText(IDC_EDIT_USERNAME, L"viewer");
    CommandBox(IDC_BTN_SET);
    // Choosing another device and then ...-02 again reloads ...-02's fields from the store,
    // showing that the applied login was kept.
    Choose(L"00-1A-2B-3C-4D-01");
    Choose(L"00-1A-2B-3C-4D-02");
    EXPECT_EQ(ItemText(m_hDlg, IDC_EDIT_USERNAME), L"viewer");
}

struct BadFieldCase {
    int nID;
    const wchar_t* text;
    const wchar_t* label;
};

TEST_F(CamtunerDialogTest, BadFieldsAndFailedSavesSaveAndSendNothing)
{
    Open(kTwoAdapters, kStored);
    CommandBox(IDC_BTN_CAMERA);
    // Each case puts one bad value into a field. The box must start with that field's label, and
    // the ini must stay byte for byte as stored.
    const BadFieldCase cases[] = {
        {IDC_EDIT_IP, L"123.123.123.1234", L"设备IP"},
        {IDC_EDIT_IP, L"0.0.0.0", L"设备IP"},
        {IDC_EDIT_GATEWAY, L"192.168.1", L"设备网关"},
        {IDC_EDIT_PORT, L"70000", L"设备端口"},
        {IDC_EDIT_USERNAME, L"12345678901234567890123456789012", L"用户名"},
        {IDC_EDIT_PASSWORD, L"12345678901234567890123456789012", L"密码"},
    };
    for (const BadFieldCase& c : cases) {
        SCOPED_TRACE(std::string(CStringA(c.text)));
        // Choosing the device again before each case reloads the stored values, so only one bad
        // field is present at a time.
        Choose(L"00-1A-2B-3C-4D-01");
        SetText(c.nID, c.text);
        const std::wstring text = CommandBox(IDC_BTN_SET);
        EXPECT_EQ(text.find(c.label), 0u) << CStringA(text.c_str()).GetString();
        EXPECT_EQ(ReadBytes(m_ini), kStored);
    }
    EXPECT_TRUE(LinesStartingWith(Calls(), "ModifyNetAddr").empty());

    Choose(L"00-1A-2B-3C-4D-01");
    SetText(IDC_EDIT_IP, L"192.168.1.99");
    // A read-only ini makes the save fail; no address is sent afterwards, so the save comes before
    // the send.
    ASSERT_TRUE(::SetFileAttributesW(m_ini.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(CommandBox(IDC_BTN_SET), L"配置INI失败,设备未修改");
    ::SetFileAttributesW(m_ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(m_ini), kStored);
    EXPECT_TRUE(LinesStartingWith(Calls(), "ModifyNetAddr").empty());

    // A MAC that the last search did not report: nothing happens.
    SetText(IDC_EDIT_MAC, L"00-00-00-00-00-99");
    const size_t nBoxes = m_seam.boxes.size();
    // Command is used instead of CommandBox because no box is expected for a MAC the last search
    // did not report.
    Command(IDC_BTN_SET);
    EXPECT_EQ(m_seam.boxes.size(), nBoxes);
}

TEST_F(CamtunerDialogTest, OnlyTheLowByteOfABoolAnswerCounts)
{
    // "high-garbage" sets junk above a false low byte in the init answer. The failed modify and
    // the absent FreeProtocol show that the dialog read the answer as false.
    Open(std::string("high-garbage\r\ninit fail\r\n") + kTwoAdapters);
    EXPECT_EQ(CommandBox(IDC_BTN_CAMERA), L"搜索完毕");
    Choose(L"00-1A-2B-3C-4D-02");
    SetText(IDC_EDIT_IP, L"192.168.1.66");
    EXPECT_EQ(CommandBox(IDC_BTN_SET), L"配置INI成功,修改设备IP网关失败");
    Close();
    EXPECT_TRUE(LinesStartingWith(Calls(), "FreeProtocol").empty())
        << "junk above a false answer is not success";
}

TEST_F(CamtunerDialogTest, NotificationsFromTheLibrarysThreadAreAccepted)
{
    Open(std::string("notify 20\r\n") + kTwoAdapters);
    CommandBox(IDC_BTN_CAMERA);
    EXPECT_TRUE(devtool_wtest::PumpUntil(
        [&]() { return !LinesStartingWith(Calls(), "notify 20").empty(); }, 30000));
    EXPECT_EQ(CommandBox(IDC_BTN_DECODER), L"搜索完毕");
    Close();
    EXPECT_EQ(Calls().back(), "FreeProtocol");
}

// Shared between the test thread and the watcher thread. The test reads hAbout only after
// WaitForSingleObject has seen the watcher end.
struct AboutWatch {
    DWORD dwThread;
    HWND hAbout;
    wchar_t szCaption[64];
};

BOOL CALLBACK FindAbout(HWND hWnd, LPARAM lParam)
{
    AboutWatch* pWatch = reinterpret_cast<AboutWatch*>(lParam);
    wchar_t sz[64] = {};
    ::GetWindowTextW(hWnd, sz, 64);
    // The box is matched by caption and visibility on the dialog's thread.
    if (std::wstring(sz) == L"关于 Camtuner" && ::IsWindowVisible(hWnd)) {
        pWatch->hAbout = hWnd;
        lstrcpynW(pWatch->szCaption, sz, 64);
        // FALSE stops the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

// Waits for the About box on the dialog's thread and closes it with OK.
DWORD WINAPI CloseAbout(LPVOID pParam)
{
    AboutWatch* pWatch = static_cast<AboutWatch*>(pParam);
    // 1500 tries of 20 ms give the box about 30 s to appear.
    for (int i = 0; i < 1500 && pWatch->hAbout == nullptr; ++i) {
        ::EnumThreadWindows(pWatch->dwThread, FindAbout, reinterpret_cast<LPARAM>(pWatch));
        ::Sleep(20);
    }
    // PostMessageW queues the OK on the About box's own thread, where the modal loop that is
    // blocking the test's SendMessageW handles it.
    if (pWatch->hAbout != nullptr) {
        ::PostMessageW(pWatch->hAbout, WM_COMMAND, IDOK, 0);
    }
    return 0;
}

TEST_F(CamtunerDialogTest, SystemMenuAboutOpensTheAboutBox)
{
    Open(kTwoAdapters);
    HMENU hSys = ::GetSystemMenu(m_hDlg, FALSE);
    ASSERT_NE(hSys, nullptr);
    wchar_t sz[64] = {};
    ::GetMenuStringW(hSys, IDM_ABOUTBOX, sz, 64, MF_BYCOMMAND);
    EXPECT_STREQ(sz, L"关于 Camtuner(&A)...");

    AboutWatch watch = {::GetCurrentThreadId(), nullptr, {}};
    // A watcher thread is needed because the WM_SYSCOMMAND send below does not return while the
    // modal box is open.
    HANDLE hThread = ::CreateThread(nullptr, 0, CloseAbout, &watch, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    ::SendMessageW(m_hDlg, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);  // returns once the box is closed
    ::WaitForSingleObject(hThread, 60000);
    ::CloseHandle(hThread);
    // The box was found, was closed by the posted OK, and the dialog survived it.
    EXPECT_NE(watch.hAbout, nullptr);
    EXPECT_FALSE(::IsWindow(watch.hAbout));
    EXPECT_TRUE(::IsWindow(m_hDlg));
}

TEST_F(CamtunerDialogTest, TemplateAndIcon)
{
    Open(kTwoAdapters);
    wchar_t sz[64] = {};
    ::GetWindowTextW(m_hDlg, sz, 64);
    EXPECT_STREQ(sz, L"高清配置");
    EXPECT_EQ(CamtunerTextLanguage(), WinKit::kTextZhCN) << "the boxes speak the dialog's language";
    EXPECT_NE(::GetWindowLongPtrW(m_hDlg, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_NE(::SendMessageW(m_hDlg, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_EQ(::SendMessageW(m_hDlg, WM_QUERYDRAGICON, 0, 0),
              ::SendMessageW(m_hDlg, WM_GETICON, ICON_BIG, 0));
    HWND hCombo = ::GetDlgItem(m_hDlg, IDC_COMBO_BITRATE);
    // The bit-rate combo holds seven items.
    EXPECT_EQ(::SendMessageW(hCombo, CB_GETCOUNT, 0, 0), 7);
    for (int id : {IDC_EDIT_MAC, IDC_EDIT_PORT, IDC_EDIT_LOCALPORT, IDC_EDIT_MASK}) {
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(m_hDlg, id))) << id;
    }
    EXPECT_NE(::GetWindowLongPtrW(::GetDlgItem(m_hDlg, IDC_EDIT_PASSWORD), GWL_STYLE) & ES_PASSWORD,
              0);

    // IDCANCEL is what Escape sends; it must destroy the modeless dialog.
    Command(IDCANCEL);
    EXPECT_FALSE(::IsWindow(m_hDlg)) << "Escape's command ends the dialog";
}

}  // namespace
