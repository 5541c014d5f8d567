// The running viewer driven by the client simulator: its window from this process (every request
// kind, malformed payloads, the picture-path reply, the database left as it was) and its program
// (a scripted session whose records reach the tree, written into the database first or, with
// --no-db, not at all; the quit request in its forms, also while a dialog or a box is open).
//
// The program runs a second time under code page 936 at the same moment: each run has folders of
// its own (named by process) and owners of its own (OwnerOf), and finds windows by process or by
// the owner's title only.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "BX_Utf8.h"
#include "ClientLink.h"
#include "ClientSim.h"
#include "win_support.h"

namespace {

using namespace shelltest;

const DWORD kWait = 30000;
const wchar_t kFrameClass[] = L"scrollkeep_QZ_HistoryMainFrame";

// Owners of this run: the code-page-936 twin takes others, and neither range is used by the other
// shell test programs that may run at the same moment, so no two runs meet in one marker.
DWORD OwnerOf(DWORD n)
{
    return (::GetACP() == 936 ? 31000u : 30000u) + n;
}

CStringW Decimal(DWORD n)
{
    CStringW s;
    s.Format(L"%lu", n);
    return s;
}

std::string Utf8(const CStringW& s)
{
    CStringA str;
    CStringWToUtf8(str, s);
    return std::string(str.GetString(), static_cast<size_t>(str.GetLength()));
}

std::string ReadAll(const CStringW& strPath)
{
    std::ifstream in(strPath.GetString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ClientSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(L"", GenerateHistory(m_folder.Path(), m_dwOwner, 0, L"pw"));
        m_strDbBefore = ReadAll(DatabasePath());
        ASSERT_FALSE(m_strDbBefore.empty());
        StartViewer();
        ASSERT_TRUE(m_client.Create(std::wstring(clientsim::kProductTitle) + L" " +
                                    Decimal(m_dwOwner).GetString()));
    }
    void TearDown() override
    {
        if (m_viewer.IsRunning())
            m_viewer.Kill();
    }
    CStringW DatabasePath() const { return m_folder.DatabasePath(Decimal(m_dwOwner)); }
    void StartViewer()
    {
        ASSERT_TRUE(m_viewer.Start(m_folder.Path(), Decimal(m_dwOwner) + L"-0-plinth"));
        m_hFrame = WaitForTopWindow(m_viewer.GetProcessId(), kFrameClass, nullptr, kWait);
        ASSERT_NE(nullptr, m_hFrame);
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
        m.receiver = {OwnerOf(40), 0};
        m.strReceiverAlias = L"我";
        m.strText = L"你好 /-ur";
        m.strTime = "2026-12-16 09:08:07";
        m.pictures = {3};
        m.nGroup = 9305;
        m.strGroupName = L"群";
        m.initiator = {OwnerOf(40), 0};
        m.nMeetID = 990;
        m.byFlag = 1;
        return m;
    }

    const DWORD m_dwOwner = OwnerOf(40);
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
    ASSERT_TRUE(Send(kClientOpenMeeting, clientsim::TextPayload(Utf8(Decimal(m_dwOwner)) + "990")));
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
    EXPECT_TRUE(m_strDbBefore == ReadAll(DatabasePath()));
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

// ---- the simulator program -------------------------------------------------------------------

// A session of the program against the running viewer, as the demo plays it.
class ClientSimProgramTest : public ClientSimTest {
protected:
    CStringW OwnerText() const { return Decimal(m_dwOwner); }
    // Runs a script; the viewer is found by its marker title, so the twin's viewer is never taken.
    ClientSimRun Play(const std::string& strScript, const wchar_t* pszOptions = L"")
    {
        const CStringW strPath = WriteScript(m_folder.Path(), L"session.txt", strScript);
        CStringW strMarker;
        strMarker.Format(LoadLibraryString(m_folder.Path() + L"lang\\zh-CN\\ScrollkeepRes.dll", 5),
                         OwnerText().GetString());
        return RunClientSim(L"--owner " + OwnerText() + L"-0 --marker \"" + strMarker + L"\" " +
                                pszOptions + L" \"" + strPath + L"\"",
                            kWait * 2);
    }
    std::vector<CStringW> TreeTexts() const
    {
        return RemoteTreeTexts(FindDescendant(m_hFrame, L"scrollkeep_LeftTreeView"));
    }
    // True when some tree item's text contains the text.
    static bool HasItem(const std::vector<CStringW>& texts, const wchar_t* pszText)
    {
        for (const CStringW& s : texts) {
            if (s.Find(pszText) >= 0)
                return true;
        }
        return false;
    }
    static std::string Joined(const std::vector<CStringW>& texts)
    {
        std::string s;
        for (const CStringW& t : texts) s += Utf8(t) + " | ";
        return s;
    }
    // The answer of a query that gives one number, or -1.
    long long QueryNumber(const std::string& strSql) const
    {
        sqlite3* db = nullptr;
        long long n = -1;
        if (sqlite3_open16(DatabasePath().GetString(), &db) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, strSql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                n = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return n;
    }
    // Every kind of record, new peers, groups and meeting days among them, then open requests
    // and a picture request.
    std::string SessionScript() const
    {
        const std::string o = Utf8(OwnerText());
        std::string s;
        s += "# a client session\n";
        s += "person\t45678-0\t新朋友\t" + o + "-0\t我\t你好 /-ur\t2026-12-16 10:01:00\t1\n";
        s += "person\t" + o + "-0\t我\t45678-0\t新朋友\t回复\t2026-12-16 10:02:00\n";
        s += "typed-person\t45679-0\t通知人\t" + o + "-0\t我\t已读\t2026-12-17 08:00:00\t1\n";
        s += "group\t99305\t演示群\t45678-0\t新朋友\t0\t\t大家好\t2026-12-16 10:03:00\n";
        s += "typed-group\t99306\t第二群\t45678-0\t新朋友\t0\t\t入群\t2026-12-16 10:04:00\t0\n";
        s += "meeting\t" + o + "-0\t990\t" + o +
             "-0\t我\t45678-0\t新朋友\t开会\t2031-01-01 09:00:00\n";
        s +=
            "typed-meeting\t" + o + "-0\t991\t" + o + "-0\t我\t0\t\t散会\t2032-02-02 09:00:00\t1\n";
        s += "open-person\t45678-0\n";
        s += "open-group\t99305\n";
        s += "open-meeting\t" + o + "990\n";
        s += "picture\t1\n";
        return s;
    }
    void ExpectSessionInTree(const char* pszWhen)
    {
        std::vector<CStringW> texts;
        // The tree follows the notices; give it the time a loaded machine needs.
        PumpUntil(
            [&]() {
                texts = TreeTexts();
                return HasItem(texts, L"新朋友") && HasItem(texts, L"通知人") &&
                       HasItem(texts, L"演示群") && HasItem(texts, L"第二群") &&
                       HasItem(texts, L"2031") && HasItem(texts, L"2032");
            },
            kWait);
        for (const wchar_t* pszItem :
             {L"新朋友", L"通知人", L"演示群", L"第二群", L"2031", L"2032"}) {
            EXPECT_TRUE(HasItem(texts, pszItem))
                << pszWhen << ": no tree item with " << Utf8(pszItem) << " in " << Joined(texts);
        }
    }
    void QuitByProgram()
    {
        const ClientSimRun quit = Play("quit\n");
        EXPECT_EQ(0u, quit.dwExit) << quit.strOutput;
        EXPECT_EQ(0u, m_viewer.WaitForExit(kWait));
    }
};

TEST_F(ClientSimProgramTest, SessionIsWrittenFirstReachesTheTreeAndIsThereAfterARestart)
{
    // No --folder or --db: the simulator writes into the database of the viewer's own folder.
    const ClientSimRun run = Play(SessionScript());
    ASSERT_EQ(0u, run.dwExit) << run.strOutput;
    EXPECT_NE(std::string::npos, run.strOutput.find("written line 2")) << run.strOutput;
    // The picture-path reply: the whole 2048-byte block, zero after the text.
    EXPECT_NE(std::string::npos, run.strOutput.find("received dwData=140 cbData=2048 text="))
        << run.strOutput;
    EXPECT_NE(std::string::npos, run.strOutput.find("rest=zero")) << run.strOutput;
    ExpectSessionInTree("running");

    const std::string o = Utf8(OwnerText());
    struct {
        const char* pszWhat;
        std::string strSql;
        long long nExpected;
    } const rows[] = {
        {"person messages", "select count(*) from tbl45678", 2},
        // "/-ur" followed by "-/[1" in UTF-16LE.
        {"picture markup",
         "select count(*) from tbl45678 where instr(hex(MsgContent), "
         "'2F002D00750072002D002F005B003100') > 0",
         1},
        {"typed notice", "select MsgType from tbl45679", 16},
        {"new peer's alias row", "select HaveP2p from tblIDAlias where UserID = '45678'", 1},
        {"person day index", "select count(*) from tblP2PDate where ListUserIDs like '%45678%'", 1},
        {"group rows", "select count(*) from tblGroups where GrpID in (99305, 99306)", 2},
        {"group messages", "select count(*) from tblGrpConv99305", 1},
        {"group day index", "select count(*) from tblGroupDate where ListGroupIDs like '%99305%'",
         1},
        {"meetings",
         "select count(*) from tblMeets where InitiatorID = '" + o +
             "' and MeetID in "
             "(990, 991)",
         2},
        {"meeting messages", "select count(*) from tblMConv" + o + " where MeetID = 990", 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.nExpected, QueryNumber(row.strSql)) << row.pszWhat;
    }

    QuitByProgram();
    // What the client wrote is what the viewer shows when it starts again.
    StartViewer();
    ExpectSessionInTree("after a restart");
    QuitByProgram();
}

TEST_F(ClientSimProgramTest, WithoutDatabaseWritesTheTreeFollowsAndTheFileStaysByteIdentical)
{
    const ClientSimRun run = Play(SessionScript(), L"--no-db");
    ASSERT_EQ(0u, run.dwExit) << run.strOutput;
    EXPECT_EQ(std::string::npos, run.strOutput.find("written line")) << run.strOutput;
    ExpectSessionInTree("running");
    QuitByProgram();
    EXPECT_TRUE(m_strDbBefore == ReadAll(DatabasePath()));
}

TEST_F(ClientSimProgramTest, OnlyTheExactQuitTextEndsTheViewer)
{
    // Compared byte for byte: other letter case, a blank, a part or nothing leave it running.
    for (const char* pszText : {"UCH_IFVEH", "uch_ifveh ", " uch_ifveh", "uch_ifve", ""}) {
        const ClientSimRun run = Play(std::string("quit\t") + pszText + "\n");
        EXPECT_EQ(0u, run.dwExit) << run.strOutput;
        EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), m_viewer.WaitForExit(500))
            << "quit text \"" << pszText << "\"";
    }
    ExpectAnswering();
    QuitByProgram();
    EXPECT_TRUE(m_strDbBefore == ReadAll(DatabasePath()));
}

TEST_F(ClientSimProgramTest, QuitWhileAConfirmationIsAskedEndsItCancelled)
{
    // Delete every person's history: the viewer asks first.
    ::PostMessageW(m_hFrame, WM_COMMAND, 40023, 0);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowEnabled(m_hFrame); }, kWait));
    ASSERT_NE(nullptr, WaitForTopWindow(m_viewer.GetProcessId(), L"#32770", nullptr, kWait));
    QuitByProgram();
    // The box ended as cancelled: nothing was deleted.
    EXPECT_TRUE(m_strDbBefore == ReadAll(DatabasePath()));
}

}  // namespace
