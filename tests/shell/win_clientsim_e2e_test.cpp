// The running viewer driven by the client simulator's window from this process: every request
// kind, malformed payloads, the picture-path reply, the database left as it was, and the quit
// request while the user has a file dialog open.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ClientLink.h"
#include "ClientSim.h"
#include "win_support.h"

namespace {

using namespace shelltest;

const DWORD kWait = 30000;
const wchar_t kFrameClass[] = L"scrollkeep_QZ_HistoryMainFrame";

std::string ReadAll(const CStringW& strPath)
{
    std::ifstream in(strPath.GetString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ClientSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(L"", GenerateHistory(m_folder.Path(), 10040, 0, L"pw"));
        m_strDbBefore = ReadAll(m_folder.DatabasePath(L"10040"));
        ASSERT_FALSE(m_strDbBefore.empty());
        ASSERT_TRUE(m_viewer.Start(m_folder.Path(), L"10040-0-plinth"));
        m_hFrame = WaitForTopWindow(m_viewer.GetProcessId(), kFrameClass, nullptr, kWait);
        ASSERT_NE(nullptr, m_hFrame);
        ASSERT_TRUE(m_client.Create(std::wstring(clientsim::kProductTitle) + L" 10040"));
    }
    void TearDown() override
    {
        if (m_viewer.IsRunning())
            m_viewer.Kill();
    }
    bool Send(ULONG_PTR dwData, const std::vector<BYTE>& payload,
              const clientsim::Fault& fault = clientsim::Fault())
    {
        return m_client.Send(m_hFrame, dwData, payload, fault, kWait);
    }
    // The viewer answers a picture request: it is alive and serving.
    void ExpectAnswering()
    {
        const size_t n = m_client.Log().size();
        ASSERT_TRUE(Send(kClientPicturePath, clientsim::NumberPayload(77)));
        ASSERT_TRUE(m_client.WaitFor(kClientPicturePath, n, kWait));
        EXPECT_EQ(L"HISTORY_EXE:GETBMPSTRPATHBYINDEX:77FindPath:", m_client.Log().back().Text());
        EXPECT_EQ(2048u, m_client.Log().back().cbData);
        EXPECT_TRUE(m_client.Log().back().RestIsZero());
    }
    static clientsim::Message Msg()
    {
        clientsim::Message m;
        m.sender = {23456, 0};
        m.strSenderAlias = L"对方";
        m.receiver = {10040, 0};
        m.strReceiverAlias = L"我";
        m.strText = L"你好 /-ur";
        m.strTime = "2026-12-16 09:08:07";
        m.pictures = {3};
        m.nGroup = 9305;
        m.strGroupName = L"群";
        m.initiator = {10040, 0};
        m.nMeetID = 990;
        m.byFlag = 1;
        return m;
    }

    TempProgramFolder m_folder;
    ViewerProcess m_viewer;
    HWND m_hFrame = nullptr;
    clientsim::ClientWindow m_client;
    std::string m_strDbBefore;
};

TEST_F(ClientSimTest, EveryRequestIsServedAndTheDatabaseIsLeftAlone)
{
    const clientsim::Message msg = Msg();
    for (ULONG_PTR k : {130, 131, 132, 136, 137, 138}) {
        ASSERT_TRUE(Send(k, clientsim::RecordPayload(k, msg))) << k;
    }
    ASSERT_TRUE(Send(kClientOpenPerson, clientsim::TextPayload("23456")));
    ASSERT_TRUE(Send(kClientOpenGroup, clientsim::TextPayload("9305")));
    ASSERT_TRUE(Send(kClientOpenMeeting, clientsim::TextPayload("10040990")));
    ASSERT_TRUE(Send(kClientOpenPerson, clientsim::TextPayload("not an id")));
    ExpectAnswering();

    // Malformed payloads of every kind: the viewer goes on answering.
    const std::vector<BYTE> record = clientsim::RecordPayload(130, msg);
    std::vector<clientsim::Fault> faults(5);
    faults[0].lCut = 9;
    faults[1].nPrefixByte = 0xF1;
    faults[2].bNullData = true;
    faults[2].lDeclared = 40;
    faults[3].lPadTo = 100000;
    faults[4].lDeclared = 0;
    for (ULONG_PTR k : {7, 130, 131, 132, 136, 137, 138, 139, 140, 4711}) {
        for (const clientsim::Fault& f : faults) {
            ASSERT_TRUE(Send(k, record, f)) << k;
        }
    }
    ExpectAnswering();
    EXPECT_TRUE(::IsWindow(m_hFrame));

    // The client keeps its own file: the viewer wrote nothing into it.
    ASSERT_TRUE(Send(kClientQuit, clientsim::TextPayload("uch_ifveh")));
    EXPECT_EQ(0u, m_viewer.WaitForExit(kWait));
    EXPECT_TRUE(m_strDbBefore == ReadAll(m_folder.DatabasePath(L"10040")));
}

TEST_F(ClientSimTest, QuitWhileTheRestoreDialogIsOpen)
{
    ::PostMessageW(m_hFrame, WM_COMMAND, 40013, 0);
    // The open dialog disables the main window.
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowEnabled(m_hFrame); }, kWait));
    // An open request now waits for the dialog.
    ASSERT_TRUE(Send(kClientOpenPerson, clientsim::TextPayload("23456")));
    ASSERT_TRUE(Send(kClientQuit, clientsim::TextPayload("UCH_IFVEH")));
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), m_viewer.WaitForExit(500));
    ASSERT_TRUE(Send(kClientQuit, clientsim::TextPayload("uch_ifveh")));
    EXPECT_EQ(0u, m_viewer.WaitForExit(kWait));
}

}  // namespace
