// The main window's client link and its backup and restore commands, in this process: the client
// simulator's window sends the requests, the UI seam answers the boxes and file dialogs.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <memory>
#include <thread>

#include "ClientLink.h"
#include "ClientSim.h"
#include "EmotionManager.h"
#include "HistoryContentView.h"
#include "HistoryMainFrame.h"
#include "LeftTreeItems.h"
#include "LeftTreeView.h"
#include "LoginDlg.h"
#include "MsgViewHost.h"
#include "P2PHistoryView.h"
#include "ViewerApp.h"
#include "ScrollkeepData.h"
#include "StoreHost.h"
#include "ViewerResources.h"
#include "win_support.h"

namespace {

// Loads a string resource by ID, so the box checks compare against whatever the resource table
// holds rather than a literal text.
CStringW Res(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

// Any attributes at all count as existing, so a folder of that name passes too.
bool FileExists(const CStringW& strPath)
{
    return ::GetFileAttributesW(strPath) != INVALID_FILE_ATTRIBUTES;
}

CStringW CurrentFolder()
{
    wchar_t sz[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, sz);
    return sz;
}

// Answers the file dialogs with a path (empty: cancel) and remembers what they were asked.
class FileSeam : public shelltest::RecordingSeam {
public:
    // Both dialogs share one answer path, so backup (save) and restore (open) are recorded the
    // same way and the last call's values overwrite the previous ones.
    BOOL ShowOpenFileDialog(OPENFILENAMEW* pOfn) override { return Answer(pOfn); }
    BOOL ShowSaveFileDialog(OPENFILENAMEW* pOfn) override { return Answer(pOfn); }

    // Full path handed back to the dialog; left empty, the dialog reports cancel.
    CStringW m_strAnswer;
    // The default extension the command asked for; an empty string when the command passed none.
    CStringW m_strDefExt;
    // What lpstrFile held on entry, that is, the name the command proposed before the answer
    // replaced it.
    CStringW m_strInitialName;
    int m_nDialogs = 0;

private:
    BOOL Answer(OPENFILENAMEW* pOfn)
    {
        ++m_nDialogs;
        // A null default extension is stored as empty, so the restore test can expect "".
        m_strDefExt = pOfn->lpstrDefExt != nullptr ? pOfn->lpstrDefExt : L"";
        // Read before lstrcpynW overwrites the same buffer.
        m_strInitialName = pOfn->lpstrFile;
        // The dialog moves the current folder, as the real one does.
        ::SetCurrentDirectoryW(L"C:\\");
        // On cancel the buffer keeps the proposed name and FALSE is returned, as a cancelled
        // dialog does.
        if (m_strAnswer.IsEmpty())
            return FALSE;
        // The copy is limited to nMaxFile characters including the terminator, so an answer longer
        // than the command's buffer arrives cut short.
        lstrcpynW(pOfn->lpstrFile, m_strAnswer, static_cast<int>(pOfn->nMaxFile));
        return TRUE;
    }
};

// Each test starts from a fresh temporary program folder holding a generated history for owner
// 10020, an app marked as started by the client, its main frame, and a simulated client window.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set first, before the history is generated and the app opens it; TearDown clears it
        // again.
        StoreHost::SetProgramFolder(m_folder.Path());
        // The seam is installed before the app starts, so any box or dialog raised while opening
        // reaches the seam.
        m_pOver = std::make_unique<WinKit::CUiSeamOverride>(&m_seam);
        // A non-empty return fails setup, and the returned text is printed with the failure.
        ASSERT_EQ(L"", shelltest::GenerateHistory(m_folder.Path(), 10020, 0, L"pw"));
        m_pApp = std::make_unique<CViewerApp>();
        m_pApp->SetStartedByClient(true);
        ASSERT_TRUE(m_pApp->CheckSingleInstance(m_owner, false));
        ASSERT_EQ(0, m_pApp->OpenHistory(m_folder.Path() + L"Scrollkeep.exe", m_owner));
        m_hFrame = m_pApp->CreateMainFrame(m_owner);
        ASSERT_NE(nullptr, m_hFrame);
        m_pFrame = m_pApp->GetMainFrame();
        // Runs whatever the new frame posted, then drops the boxes recorded during startup so each
        // test counts only its own.
        shelltest::PumpPending();
        m_seam.m_boxes.clear();
        // The window's title is the product title followed by the owner number.
        ASSERT_TRUE(m_client.Create(std::wstring(clientsim::kProductTitle) + L" 10020"));
    }
    // The app goes before the seam override, so boxes raised during shutdown still reach the seam;
    // the data singleton and program folder are reset so the next test starts clean.
    void TearDown() override
    {
        m_pApp.reset();
        m_pOver.reset();
        CScrollkeepData::ReleaseInstance();
        StoreHost::SetProgramFolder(CStringW());
        // Leftover messages are run and any WM_QUIT, such as the one the quit test provokes, is
        // taken off the queue so it cannot end a later test's loop.
        shelltest::PumpPending();
        int nCode = 0;
        while (shelltest::TakeQuitMessage(nCode)) {
        }
    }

    // Delivers one request to the main frame with a 5000 ms timeout; with a default Fault the
    // payload goes unaltered.
    bool Send(ULONG_PTR dwData, const std::vector<BYTE>& payload,
              const clientsim::Fault& fault = clientsim::Fault())
    {
        return m_client.Send(m_hFrame, dwData, payload, fault, 5000);
    }
    // A person-to-person message from the given peer to owner 10020 carrying one picture number,
    // 4.
    static clientsim::Message PersonMessage(DWORD dwPeer)
    {
        clientsim::Message msg;
        msg.sender = {dwPeer, 0};
        msg.strSenderAlias = L"peer";
        msg.receiver = {10020, 0};
        msg.strReceiverAlias = L"owner";
        msg.strText = L"hello /-ur";
        msg.strTime = "2026-12-16 09:08:07";
        msg.pictures = {4};
        return msg;
    }
    CScrollkeepData& Data() { return *CScrollkeepData::GetInstance(); }

    shelltest::TempProgramFolder m_folder;
    // Declared before m_pOver, so the override that points at the seam is destroyed first and the
    // folder is destroyed last of all.
    FileSeam m_seam;
    std::unique_ptr<WinKit::CUiSeamOverride> m_pOver;
    const CUserID m_owner{10020, 0};
    std::unique_ptr<CViewerApp> m_pApp;
    HWND m_hFrame = nullptr;
    CHistoryMainFrame* m_pFrame = nullptr;
    clientsim::ClientWindow m_client;
};

// ---- backup and restore -----------------------------------------------------------------------

TEST_F(LinkTest, BackupNamesAndTheirBoxes)
{
    const CStringW strDir = m_folder.Path();
    // pszWritten is the file expected on disk; bOk selects the success box over the error box.
    const struct {
        const wchar_t* pszAnswer;  // relative to the folder; null: cancel
        const wchar_t* pszWritten;
        bool bOk;
    } cases[] = {
        {L"plain", L"plain.dbk", true},           {L"kept.dbk.old", L"kept.dbk.old", true},
        {L"named.dbk", L"named.dbk", true},       {nullptr, nullptr, false},
        {L"no\\such\\folder\\x", nullptr, false},
    };
    for (const auto& c : cases) {
        m_seam.m_boxes.clear();
        // A null answer leaves the seam's answer empty, which makes the dialog cancel.
        m_seam.m_strAnswer = c.pszAnswer != nullptr ? strDir + c.pszAnswer : CStringW();
        const CStringW strBefore = CurrentFolder();
        m_pFrame->SendMessage(WM_COMMAND, ID_SK_BACKUP, 0);
        EXPECT_STREQ(strBefore, CurrentFolder()) << c.pszAnswer;
        EXPECT_STREQ(L"dbk", m_seam.m_strDefExt);
        // The proposed name is the owner number plus .dbk in every case, cancel included.
        EXPECT_STREQ(L"10020.dbk", m_seam.m_strInitialName);
        if (c.pszAnswer == nullptr) {
            EXPECT_TRUE(m_seam.m_boxes.empty());
            continue;
        }
        // Each case that was not cancelled raises exactly one box.
        ASSERT_EQ(1u, m_seam.m_boxes.size()) << c.pszAnswer;
        const auto& box = m_seam.m_boxes[0];
        if (c.bOk) {
            EXPECT_TRUE(FileExists(strDir + c.pszWritten)) << c.pszWritten;
            EXPECT_STREQ(Res(IDS_SK_BACKUP_DONE), box.strText);
            EXPECT_STREQ(Res(IDS_SK_BOX_CAPTION), box.strCaption);
            // MB_ICONMASK keeps only the icon bits of the box style.
            EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), box.uType & MB_ICONMASK);
        } else {
            EXPECT_STREQ(Res(IDS_SK_BACKUP_FAILED), box.strText);
            EXPECT_STREQ(Res(IDS_SK_ERROR_CAPTION), box.strCaption);
            EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), box.uType & MB_ICONMASK);
            // A failed backup leaves no file behind, neither under the given name nor with .dbk
            // added.
            EXPECT_FALSE(FileExists(strDir + c.pszAnswer));
            EXPECT_FALSE(FileExists(strDir + c.pszAnswer + L".dbk"));
        }
    }
    // Checks that the extension is not appended a second time to a name that already ends in .dbk.
    EXPECT_FALSE(FileExists(strDir + L"plain.dbk.dbk"));
}

TEST_F(LinkTest, RestoreReportsDamagedAndGoodBackups)
{
    const CStringW strDamaged = m_folder.Path() + L"damaged.dbk";
    // 300 bytes of 'x', a file that is not a valid backup.
    m_folder.WriteFile(L"damaged.dbk", std::string(300, 'x'));
    // Counted first, so the test can show that the failed restore merged nothing.
    const int nPeers = Data().m_mapPeers.GetCount();

    m_seam.m_strAnswer = strDamaged;
    const CStringW strBefore = CurrentFolder();
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_RESTORE, 0);
    EXPECT_STREQ(strBefore, CurrentFolder());
    // Restore proposes "*.dbk" as the initial name and sets no default extension.
    EXPECT_STREQ(L"*.dbk", m_seam.m_strInitialName);
    EXPECT_STREQ(L"", m_seam.m_strDefExt);
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_STREQ(Res(IDS_SK_RESTORE_FAILED), m_seam.m_boxes[0].strText);
    EXPECT_STREQ(Res(IDS_SK_ERROR_CAPTION), m_seam.m_boxes[0].strCaption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), m_seam.m_boxes[0].uType & MB_ICONMASK);
    EXPECT_EQ(nPeers, Data().m_mapPeers.GetCount());

    // A backup of this owner's own history merges and says so.
    m_seam.m_strAnswer = m_folder.Path() + L"good.dbk";
    // The seam keeps its answer, so the restore that follows reads the good.dbk just written.
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_BACKUP, 0);
    // Drops the backup's own box so only the restore's box is counted.
    m_seam.m_boxes.clear();
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_RESTORE, 0);
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_STREQ(Res(IDS_SK_RESTORE_DONE), m_seam.m_boxes[0].strText);
    EXPECT_STREQ(Res(IDS_SK_BOX_CAPTION), m_seam.m_boxes[0].strCaption);

    // Cancelled: nothing.
    m_seam.m_boxes.clear();
    m_seam.m_strAnswer.Empty();
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_RESTORE, 0);
    EXPECT_TRUE(m_seam.m_boxes.empty());
}

// ---- records ----------------------------------------------------------------------------------

TEST_F(LinkTest, RecordsReachTheStore)
{
    const CUserID peer(23456, 0);
    // The peer must be absent first, or the check after the send would prove nothing.
    ASSERT_FALSE(Data().HasP2PHistory(peer));
    ASSERT_TRUE(Send(kClientP2PRecord, clientsim::RecordPayload(130, PersonMessage(23456))));
    EXPECT_TRUE(Data().HasP2PHistory(peer));

    clientsim::Message group = PersonMessage(23456);
    group.nGroup = 9305;
    group.strGroupName = L"team";
    // The group count is taken before the send, so the send must add exactly one group.
    const int nGroups = Data().m_mapGroups.GetCount();
    ASSERT_TRUE(Send(kClientGroupRecord, clientsim::RecordPayload(131, group)));
    EXPECT_EQ(nGroups + 1, Data().m_mapGroups.GetCount());

    // Group 0 and below are no groups: nothing changes.
    for (int nGroup : {0, -1}) {
        // The same message is reused with only the group number changed.
        group.nGroup = nGroup;
        ASSERT_TRUE(Send(kClientGroupRecord, clientsim::RecordPayload(131, group)));
        EXPECT_EQ(nGroups + 1, Data().m_mapGroups.GetCount()) << nGroup;
    }
    // A peer that is no valid ID is refused by the store.
    ASSERT_TRUE(Send(kClientTypedP2PRecord, clientsim::RecordPayload(136, PersonMessage(12))));
    // The send still succeeds; it is the store that leaves the peer out.
    EXPECT_FALSE(Data().HasP2PHistory(CUserID(12, 0)));
}

// Meeting records out of day order: the store calls a record "a new day" by the last meeting
// only, so the tree must not take its word for it.
TEST_F(LinkTest, MeetingRecordsOutOfDayOrderKeepOneNodePerDay)
{
    CLeftTreeView& tree = m_pFrame->GetTree();
    // The generated history must hold at least one meeting to give day B.
    ASSERT_GT(Data().m_arrMeetings.GetSize(), 0);
    // Day B is the day of the last meeting in the store, and day A lies five days after it.
    const int nDayB = Data().m_arrMeetings[Data().m_arrMeetings.GetSize() - 1].m_dtStart.m_nDays;
    const int nDayA = nDayB + 5;
    // Counts only the direct children of the meetings root that are date nodes for the given day.
    auto dayNodes = [&tree](int nDay) {
        int n = 0;
        for (HTREEITEM h = tree.GetChildItem(tree.GetMeetingsRoot()); h != nullptr;
             h = tree.GetNextSiblingItem(h)) {
            const CLeftTreeItem* pNode = tree.NodeOf(h);
            if (pNode != nullptr && pNode->m_nKind == kNodeMeetDate &&
                static_cast<const CMeetDateItem*>(pNode)->m_nDay == nDay)
                ++n;
        }
        return n;
    };
    ASSERT_EQ(1, dayNodes(nDayB));
    // Turns a day number into a "YYYY-MM-DD 10:00:00" time string, at a fixed hour, via BX_DateEx.
    auto timeOf = [](int nDay) {
        BX_DateEx day(nDay);
        char sz[32];
        std::snprintf(sz, sizeof(sz), "%04d-%02d-%02d 10:00:00", day.GetYear(), day.GetMonth(),
                      day.GetDay());
        return std::string(sz);
    };
    clientsim::Message meeting = PersonMessage(23456);
    meeting.initiator = {23456, 0};
    meeting.pictures.clear();
    // With the order A, A, A, B, A, B differs from the last meeting (A) although its node exists,
    // and the final A differs from the last meeting (B) although A's node exists, so both days are
    // tempted into a second node.
    const int days[] = {nDayA, nDayA, nDayA, nDayB, nDayA};
    for (size_t i = 0; i < sizeof(days) / sizeof(days[0]); ++i) {
        // IDs 9100 to 9104 keep the five records separate meetings.
        meeting.nMeetID = 9100 + static_cast<int>(i);
        meeting.strTime = timeOf(days[i]);
        ASSERT_TRUE(Send(kClientMeetingRecord, clientsim::RecordPayload(132, meeting))) << i;
    }
    // Tree updates arrive as posted messages, so they are run before counting.
    shelltest::PumpPending();
    EXPECT_EQ(1, dayNodes(nDayA));
    EXPECT_EQ(1, dayNodes(nDayB));
    // Newest day on top.
    const CLeftTreeItem* pFirst = tree.NodeOf(tree.GetChildItem(tree.GetMeetingsRoot()));
    ASSERT_NE(nullptr, pFirst);
    // Day A is five days after B, so as the newest day it must be the first child.
    EXPECT_EQ(nDayA, static_cast<const CMeetDateItem*>(pFirst)->m_nDay);
}

TEST_F(LinkTest, MalformedRequestsChangeNothingAndTheViewerGoesOn)
{
    // A valid payload for peer 34567; the faults below alter how it is delivered.
    const std::vector<BYTE> payload = clientsim::RecordPayload(130, PersonMessage(34567));
    // Faults: cut to 10 bytes, one byte short, a null data pointer declaring 64 bytes, a first
    // byte of 0xF1, a declared size of 0, and a cut to 0 bytes.
    std::vector<clientsim::Fault> faults(6);
    faults[0].lCut = 10;
    faults[1].lCut = static_cast<long>(payload.size()) - 1;
    faults[2].bNullData = true;
    faults[2].lDeclared = 64;
    faults[3].nPrefixByte = 0xF1;
    faults[4].lDeclared = 0;
    faults[5].lCut = 0;
    for (const clientsim::Fault& f : faults) {
        // Every faulty request is still delivered and returns; only the store's state is checked.
        ASSERT_TRUE(Send(kClientP2PRecord, payload, f));
        EXPECT_FALSE(Data().HasP2PHistory(CUserID(34567, 0)));
    }
    // A picture count without its numbers.
    clientsim::Message msg = PersonMessage(34567);
    std::vector<BYTE> bad = clientsim::RecordPayload(130, msg);
    ASSERT_TRUE(Send(kClientMeetingRecord, bad));  // a person record read as a meeting record
    EXPECT_FALSE(Data().HasP2PHistory(CUserID(34567, 0)));
    // Still answering: a sound record afterwards is taken.
    ASSERT_TRUE(Send(kClientP2PRecord, payload));
    // The unaltered payload for the same peer is taken, so the earlier faults left nothing
    // half-written.
    EXPECT_TRUE(Data().HasP2PHistory(CUserID(34567, 0)));
}

TEST_F(LinkTest, PicturePathReply)
{
    ASSERT_TRUE(Send(kClientPicturePath, clientsim::NumberPayload(12)));
    // Waits for a reply of the picture-path kind, counting from log entry 0.
    ASSERT_TRUE(m_client.WaitFor(kClientPicturePath, 0, 5000));
    ASSERT_EQ(1u, m_client.Log().size());
    const clientsim::Received& r = m_client.Log()[0];
    // The reply has a fixed size of 2048 bytes; 12 is a number that no view gave, so the path
    // after "FindPath:" is empty.
    EXPECT_EQ(2048u, r.cbData);
    EXPECT_EQ(L"HISTORY_EXE:GETBMPSTRPATHBYINDEX:12FindPath:", r.Text());
    EXPECT_TRUE(r.RestIsZero());

    // Short payloads get no reply; a reply is never sent to the main window itself.
    m_client.ClearLog();
    clientsim::Fault cut;
    // Three bytes are fewer than the four-byte number the request carries.
    cut.lCut = 3;
    ASSERT_TRUE(Send(kClientPicturePath, clientsim::NumberPayload(12), cut));
    int n = 5;
    // The four-byte number here is well formed; only the sender handle, which is the frame itself,
    // differs.
    COPYDATASTRUCT cds = {kClientPicturePath, 4, &n};
    m_pFrame->SendMessage(WM_COPYDATA, reinterpret_cast<WPARAM>(m_hFrame),
                          reinterpret_cast<LPARAM>(&cds));
    // A short 300 ms wait is enough to show that neither request produced a reply.
    EXPECT_FALSE(m_client.WaitFor(kClientPicturePath, 0, 300));
}

// The number of a picture object the person pane shows: the reply names its file. An emotion's
// number, or one no view gave, answers an empty path.
TEST_F(LinkTest, PicturePathOfAShownPicture)
{
    // A failed registration ends the test before the view is used.
    ASSERT_TRUE(shelltest::RegisterPictureControl());
    // The process's emotion table, as the program reads it beside its resource library.
    CEmotionManager table(m_folder.Path() + L"lang\\en-US\\emotions.ini",
                          m_folder.Path() + L"emotion\\");
    ASSERT_GT(table.GetCount(), 0);
    // Installs the table as the process instance and puts the previous one back on scope exit,
    // including when an ASSERT returns early.
    struct ScopedTable {
        CEmotionManager* pOld;
        explicit ScopedTable(CEmotionManager* p) : pOld(CEmotionManager::SetInstance(p)) {}
        ~ScopedTable() { CEmotionManager::SetInstance(pOld); }
    } scoped(&table);
    CHistoryRichView& view = m_pFrame->GetContentView().GetP2PView()->GetMsgViewHost()->GetView();
    view.SetEmotions(&table);

    // A picture of the history with its file in the owner's picture folder.
    int nPicture = -1;
    CStringW strFile;
    // Takes the first of the first 100 indices that gives status 0, a non-empty name and a file
    // that exists in the image folder.
    for (int i = 0; i < 100 && nPicture < 0; ++i) {
        CStringW strName;
        if (Data().GetBmpPathByIndex(i, strName) == 0 && !strName.IsEmpty() &&
            FileExists(Data().GetImageFolder() + strName)) {
            nPicture = i;
            strFile = Data().GetImageFolder() + strName;
        }
    }
    ASSERT_GE(nPicture, 0);

    // The client's record, written as the client writes it, then the person opened.
    clientsim::Message msg = PersonMessage(45678);
    msg.strText = L"看图 /-ur 好 :)";
    msg.pictures = {nPicture};
    // The flag is cleared only for the record send and set to 1 afterwards.
    Data().m_bNoDbWrite = 0;
    ASSERT_TRUE(Send(kClientP2PRecord, clientsim::RecordPayload(130, msg)));
    Data().m_bNoDbWrite = 1;
    ASSERT_TRUE(Send(kClientOpenPerson, clientsim::TextPayload("45678")));
    // The view is expected to show two objects, the picture and one emotion from the text.
    ASSERT_TRUE(shelltest::PumpUntil([&] { return view.GetObjectCount() == 2; }, 5000));
    UINT nPictureId = 0, nEmotionId = 0;
    for (int i = 0; i < view.GetObjectCount(); ++i) {
        const UINT nId = view.GetObjectId(i);
        (nId > CEmotionManager::kLastEmotionId ? nPictureId : nEmotionId) = nId;
    }
    ASSERT_NE(0u, nPictureId);

    struct {
        // Each case pairs the number asked for with the path expected back, which is empty for an
        // emotion or for a number no view gave.
        int nNumber;
        std::wstring strPath;
    } cases[] = {
        {static_cast<int>(nPictureId), strFile.GetString()},
        {static_cast<int>(nEmotionId), L""},
        {static_cast<int>(nPictureId) + 1, L""},
    };
    for (const auto& c : cases) {
        m_client.ClearLog();
        ASSERT_TRUE(Send(kClientPicturePath, clientsim::NumberPayload(c.nNumber)));
        ASSERT_TRUE(m_client.WaitFor(kClientPicturePath, 0, 5000));
        ASSERT_EQ(1u, m_client.Log().size());
        EXPECT_EQ(L"HISTORY_EXE:GETBMPSTRPATHBYINDEX:" + std::to_wstring(c.nNumber) + L"FindPath:" +
                      c.strPath,
                  m_client.Log()[0].Text());
    }
}

TEST_F(LinkTest, QuitOnlyOnTheExactTextAndOnlyEndsTheLoop)
{
    // Only an exact match counts: a change of case, a trailing space, a missing last character or
    // an empty text are each refused.
    for (const char* psz : {"UCH_IFVEH", "uch_ifveh ", "uch_ifve", ""}) {
        ASSERT_TRUE(Send(kClientQuit, clientsim::TextPayload(psz)));
        shelltest::PumpPending();
        // The sentinel -5 would show up if a quit were taken by mistake.
        int nCode = -5;
        EXPECT_FALSE(shelltest::TakeQuitMessage(nCode)) << psz;
    }
    ASSERT_TRUE(Send(kClientQuit, clientsim::TextPayload("uch_ifveh")));
    int nCode = -5;
    // The exact text posts WM_QUIT with exit code 0.
    EXPECT_TRUE(shelltest::TakeQuitMessage(nCode));
    EXPECT_EQ(0, nCode);
    // The owner destroys the window after the loop.
    EXPECT_TRUE(::IsWindow(m_hFrame));
}

TEST_F(LinkTest, OpenRequestsWaitWhileTheWindowIsDisabled)
{
    // Disabled as a modal dialog would leave it.
    m_pFrame->EnableWindow(FALSE);
    ASSERT_TRUE(Send(kClientOpenPerson, clientsim::TextPayload("23456")));
    ASSERT_TRUE(Send(kClientOpenGroup, clientsim::TextPayload("305")));
    // Both opens are held rather than served while the frame is disabled.
    EXPECT_EQ(2u, m_pFrame->GetHeldClientOpens());
    m_pFrame->EnableWindow(TRUE);
    // Enabling the frame again releases them; the loop pumps messages for up to 5 s until none are
    // held.
    EXPECT_TRUE(shelltest::PumpUntil([&] { return m_pFrame->GetHeldClientOpens() == 0; }, 5000));
}

// ---- broadcast --------------------------------------------------------------------------------

TEST_F(LinkTest, BroadcastReachesTheClientsWindowsOnly)
{
    clientsim::ClientWindow byId, other;
    ASSERT_TRUE(byId.Create(L"chat of 10020"));
    // Of the two extra windows, only byId is expected to receive the notice.
    ASSERT_TRUE(other.Create(L"Tools 2010"));
    m_pFrame->BroadcastGroupRemoval(305);
    // The text is the notice prefix, the owner as "[10020-0]", and then the group number.
    const std::wstring strNotice = L"HISTORY_EXE:REMOVE_GROUP:[10020-0]305";
    for (clientsim::ClientWindow* p : {&m_client, &byId}) {
        ASSERT_EQ(1u, p->Log().size());
        // Broadcast notices have a fixed size of 260 bytes, zero-filled after the text.
        EXPECT_EQ(260u, p->Log()[0].cbData);
        EXPECT_EQ(strNotice, p->Log()[0].Text());
        EXPECT_TRUE(p->Log()[0].RestIsZero());
        // The notice kind differs from the picture-path reply and from every record kind.
        EXPECT_NE(kClientPicturePath, p->Log()[0].dwData);
        EXPECT_FALSE(IsClientRecordKind(p->Log()[0].dwData));
    }
    EXPECT_TRUE(other.Log().empty());
}

TEST_F(LinkTest, HungClientWindowDoesNotStallTheBroadcast)
{
    HANDLE hReady = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread creates a client window and then pumps nothing, so messages sent to that window
    // get no answer until it is released.
    std::thread hung([&] {
        clientsim::ClientWindow wnd;
        wnd.Create(std::wstring(clientsim::kProductTitle) + L" hung");
        ::SetEvent(hReady);
        // Pumps nothing until released.
        ::WaitForSingleObject(hRelease, 30000);
    });
    ::WaitForSingleObject(hReady, 10000);
    const auto t0 = std::chrono::steady_clock::now();
    m_pFrame->BroadcastGroupRemoval(-1);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    ::SetEvent(hRelease);
    hung.join();
    ::CloseHandle(hReady);
    ::CloseHandle(hRelease);
    // The broadcast must finish well before the 15 s limit even with the hung window present.
    EXPECT_LT(ms, 15000);
    // The responsive client still gets its notice.
    ASSERT_EQ(1u, m_client.Log().size());
    EXPECT_EQ(L"HISTORY_EXE:REMOVE_GROUP:[10020-0]-1", m_client.Log()[0].Text());
}

}  // namespace
