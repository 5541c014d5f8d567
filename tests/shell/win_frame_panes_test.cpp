// The main window with the group and meeting panes in place: the meeting commands follow the
// meeting list's selection, a cancelled delete changes nothing, a restore leaves no row or search
// hit pointing at another meeting, and a group node shows its day.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "GroupView.h"
#include "HistoryContentView.h"
#include "HistoryMainFrame.h"
#include "HistoryRichView.h"
#include "LeftTreeView.h"
#include "ViewerApp.h"
#include "MeetView.h"
#include "ScrollkeepData.h"
#include "SearchResultView.h"
#include "SmsListCtrl.h"
#include "TestFiles.h"
#include "StoreHost.h"
#include "ViewTexts.h"
#include "ViewerMessages.h"
#include "ViewerResources.h"
#include "win_support.h"

namespace {

// Answers the file dialogs with a path (empty: cancel) and the questions as told.
class PaneSeam : public shelltest::RecordingSeam {
public:
    BOOL ShowOpenFileDialog(OPENFILENAMEW* pOfn) override { return Answer(pOfn); }
    BOOL ShowSaveFileDialog(OPENFILENAMEW* pOfn) override { return Answer(pOfn); }
    CStringW m_strAnswer;

private:
    BOOL Answer(OPENFILENAMEW* pOfn)
    {
        if (m_strAnswer.IsEmpty())
            return FALSE;
        lstrcpynW(pOfn->lpstrFile, m_strAnswer, static_cast<int>(pOfn->nMaxFile));
        return TRUE;
    }
};

std::wstring ViewText(HWND hView)
{
    const int n = ::GetWindowTextLengthW(hView);
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    GETTEXTEX gt{};
    gt.cb = static_cast<DWORD>(s.size() * sizeof(wchar_t));
    gt.codepage = 1200;
    const LRESULT got = ::SendMessageW(hView, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt),
                                       reinterpret_cast<LPARAM>(&s[0]));
    s.resize(static_cast<size_t>(got));
    return s;
}

class PanesFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StoreHost::SetProgramFolder(m_folder.Path());
        m_pOver = std::make_unique<WinKit::CUiSeamOverride>(&m_seam);
        ASSERT_EQ(L"", shelltest::GenerateHistory(m_folder.Path(), 10020, 0, L"pw", 3));
        m_pApp = std::make_unique<CViewerApp>();
        m_pApp->SetStartedByClient(true);
        ASSERT_TRUE(m_pApp->CheckSingleInstance(m_owner, false));
        ASSERT_EQ(0, m_pApp->OpenHistory(m_folder.Path() + L"Scrollkeep.exe", m_owner));
        m_hFrame = m_pApp->CreateMainFrame(m_owner);
        ASSERT_NE(nullptr, m_hFrame);
        m_pFrame = m_pApp->GetMainFrame();
        shelltest::PumpPending();
        m_seam.m_boxes.clear();
    }
    void TearDown() override
    {
        m_pApp.reset();
        m_pOver.reset();
        CScrollkeepData::ReleaseInstance();
        StoreHost::SetProgramFolder(CStringW());
        shelltest::PumpPending();
        int nCode = 0;
        while (shelltest::TakeQuitMessage(nCode)) {
        }
    }

    CScrollkeepData& Data() { return *CScrollkeepData::GetInstance(); }
    CLeftTreeView& Tree() { return m_pFrame->GetTree(); }
    CHistoryContentView& Content() { return m_pFrame->GetContentView(); }
    CMeetListCtrl& Meetings() { return Content().GetMeetView()->GetMeetList(); }
    CStringW SelectedMeetingKey()
    {
        const int nIndex = Meetings().GetSelectedMeeting();
        return nIndex >= 0 ? MakeMeetingKey(Data().m_arrMeetings[nIndex]) : CStringW();
    }
    bool HasMeeting(const CStringW& strKey)
    {
        for (int i = 0; i < Data().m_arrMeetings.GetSize(); ++i)
            if (MakeMeetingKey(Data().m_arrMeetings[i]) == strKey)
                return true;
        return false;
    }
    bool MeetingCommandsEnabled()
    {
        HMENU hFile = ::GetSubMenu(m_pFrame->GetCommandBar().GetMenu(), 0);
        m_pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hFile), 0);
        EXPECT_EQ(m_pFrame->UIIsEnabled(ID_SK_EXPORT_MEETING),
                  m_pFrame->UIIsEnabled(ID_SK_DELETE_MEETING));
        return m_pFrame->UIIsEnabled(ID_SK_DELETE_MEETING);
    }
    // The day of the newest meeting, selected in the tree.
    BX_DateEx SelectNewestMeetingDay()
    {
        const int n = Data().m_arrMeetings.GetSize();
        const BX_DateEx day(Data().m_arrMeetings[n - 1].m_dtStart.m_nDays);
        EXPECT_TRUE(Tree().SelectMeetingDate(day));
        shelltest::PumpPending();
        return day;
    }

    shelltest::TempProgramFolder m_folder;
    PaneSeam m_seam;
    std::unique_ptr<WinKit::CUiSeamOverride> m_pOver;
    const CUserID m_owner{10020, 0};
    std::unique_ptr<CViewerApp> m_pApp;
    HWND m_hFrame = nullptr;
    CHistoryMainFrame* m_pFrame = nullptr;
};

TEST_F(PanesFrameTest, MeetingCommandsFollowTheMeetingListAndCancelChangesNothing)
{
    ASSERT_GE(Data().m_arrMeetings.GetSize(), 2);
    EXPECT_FALSE(MeetingCommandsEnabled()) << "the persons root";
    SelectNewestMeetingDay();
    EXPECT_EQ(kViewMeetingDay, Tree().GetSelectedKind());
    EXPECT_EQ(kViewMeetingDay, Content().GetShownKind());
    EXPECT_TRUE(::IsWindowVisible(Content().GetMeetView()->m_hWnd));
    const CStringW strSelected = SelectedMeetingKey();
    ASSERT_FALSE(strSelected.IsEmpty());
    EXPECT_TRUE(MeetingCommandsEnabled());
    // The newest meeting's messages are in the pane's message view.
    EXPECT_FALSE(
        ViewText(Content().GetMeetView()->GetDetailView().GetHost().GetView()).empty());

    // Cancelled: the meeting stays, the search results stay.
    const int nMeetings = Data().m_arrMeetings.GetSize();
    ASSERT_TRUE(Content().StartSearch(0, CScrollkeepData::CSearchItem(), L"a"));
    ASSERT_TRUE(shelltest::PumpUntil([this] { return !Content().IsSearchRunning(); }, 30000));
    shelltest::PumpPending();
    const int nRows = Content().GetSearchView()->GetList().GetItemCount();
    m_seam.m_boxes.clear();
    m_seam.m_onBox = [](const shelltest::RecordingSeam::Box& box) {
        return (box.uType & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
    };
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_DELETE_MEETING, 0);
    ASSERT_EQ(1u, m_seam.m_boxes.size()) << "the question";
    EXPECT_EQ(nMeetings, Data().m_arrMeetings.GetSize());
    EXPECT_EQ(nRows, Content().GetSearchView()->GetList().GetItemCount());
    EXPECT_STREQ(strSelected, SelectedMeetingKey());

    // Confirmed: that meeting goes and the results are cleared.
    m_seam.m_onBox = nullptr;
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_DELETE_MEETING, 0);
    EXPECT_EQ(nMeetings - 1, Data().m_arrMeetings.GetSize());
    EXPECT_FALSE(HasMeeting(strSelected));
    EXPECT_EQ(0, Content().GetSearchView()->GetList().GetItemCount());

    // Away from a meeting day the commands are off and do nothing, whoever sends them.
    Tree().SelectItem(Tree().GetPersonsRoot());
    shelltest::PumpPending();
    EXPECT_FALSE(MeetingCommandsEnabled());
    m_seam.m_boxes.clear();
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_DELETE_MEETING, 0);
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_EXPORT_MEETING, 0);
    EXPECT_TRUE(m_seam.m_boxes.empty());
    EXPECT_EQ(nMeetings - 1, Data().m_arrMeetings.GetSize());
}

TEST_F(PanesFrameTest, AfterARestoreNoRowOrHitPointsAtAnotherMeeting)
{
    ASSERT_GE(Data().m_arrMeetings.GetSize(), 2);
    // A backup holding every meeting; then the oldest goes, so the restore brings it back in
    // front and every later meeting moves up one place in the array.
    m_seam.m_strAnswer = m_folder.Path() + L"all.dbk";
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_BACKUP, 0);
    const CStringW strOldest = MakeMeetingKey(Data().m_arrMeetings[0]);
    ASSERT_TRUE(Data().DeleteMeeting(0));
    ASSERT_FALSE(HasMeeting(strOldest));

    const BX_DateEx day = SelectNewestMeetingDay();
    const CStringW strShown = SelectedMeetingKey();
    ASSERT_FALSE(strShown.IsEmpty());
    const int nShownBefore = Meetings().GetSelectedMeeting();

    // A search whose hits include that meeting's first message.
    CMeetPageQuery query;
    query.m_nMeetID = Data().m_arrMeetings[nShownBefore].m_nMeetID;
    query.m_nInitiatorID1 = static_cast<int>(Data().m_arrMeetings[nShownBefore].m_idInitiator.GetPart1());
    query.m_nInitiatorID2 = static_cast<int>(Data().m_arrMeetings[nShownBefore].m_idInitiator.GetPart2());
    BX_List<CConvMsgRecord> records;
    ASSERT_GT(Data().LoadMeetingPage(records, query), 0);
    const CStringW strWord = records.GetHead().m_strMsgContent.Left(3);
    ASSERT_FALSE(strWord.IsEmpty());
    ASSERT_TRUE(Content().StartSearch(2, CScrollkeepData::CSearchItem(), strWord));
    ASSERT_TRUE(shelltest::PumpUntil([this] { return !Content().IsSearchRunning(); }, 30000));
    shelltest::PumpPending();
    int nHit = -1;
    for (int i = 0; i < Data().m_arrSearchResults.GetSize(); ++i)
        if (Data().m_arrSearchResults[i].m_nTarget1 == nShownBefore)
            nHit = i;
    ASSERT_GE(nHit, 0);

    m_seam.m_boxes.clear();
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_RESTORE, 0);
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    ASSERT_TRUE(HasMeeting(strOldest)) << "the restore brought the oldest back";
    const int nShownAfter = nShownBefore + 1;
    ASSERT_STREQ(strShown, MakeMeetingKey(Data().m_arrMeetings[nShownAfter]));
    // The hit follows its meeting.
    EXPECT_EQ(nShownAfter, Data().m_arrSearchResults[nHit].m_nTarget1);

    // Back on the same day: the row shows the same meeting, and a delete takes that one.
    ASSERT_TRUE(Tree().SelectMeetingDate(day));
    shelltest::PumpPending();
    EXPECT_STREQ(strShown, SelectedMeetingKey());
    const int nMeetings = Data().m_arrMeetings.GetSize();
    m_pFrame->SendMessage(WM_COMMAND, ID_SK_DELETE_MEETING, 0);
    EXPECT_EQ(nMeetings - 1, Data().m_arrMeetings.GetSize());
    EXPECT_FALSE(HasMeeting(strShown));
    EXPECT_TRUE(HasMeeting(strOldest));
}

TEST_F(PanesFrameTest, GroupNodeShowsItsNewestDayAndAnOpenRequestPicksADay)
{
    HTREEITEM hGroup = Tree().GetChildItem(Tree().GetGroupsRoot());
    ASSERT_NE(nullptr, hGroup);
    Tree().SelectItem(hGroup);
    shelltest::PumpPending();
    ASSERT_EQ(kViewGroup, Content().GetShownKind());
    CGroupView& pane = *Content().GetGroupView();
    EXPECT_TRUE(::IsWindowVisible(pane.m_hWnd));
    CGroupDayList& days = pane.GetDayList();
    ASSERT_GT(days.GetDays().GetSize(), 0);
    const int nGroup = days.GetGroup();
    HWND hView = pane.GetDetailView().GetHost().GetView();
    ASSERT_TRUE(shelltest::PumpUntil([hView] { return !ViewText(hView).empty(); }, 10000));
    EXPECT_EQ(0, days.GetSelectedRow()) << "the newest day";
    EXPECT_EQ(6, pane.GetDetailView().GetHost().GetPageState().nMode);

    // The group list's request for another day of the group (5041): the list selects it.
    const int nLast = days.GetDays().GetSize() - 1;
    const int nDay = days.GetDays()[nLast];
    const std::wstring before = ViewText(hView);
    m_pFrame->SendMessage(WM_SK_OPEN_GROUP_DAY, static_cast<WPARAM>(nDay), nGroup);
    shelltest::PumpPending();
    EXPECT_EQ(nLast, days.GetSelectedRow());
    EXPECT_EQ(nDay, pane.GetQuery().m_nDay);
    if (nLast > 0) {
        EXPECT_NE(before, ViewText(hView));
    }
}

// The SMS commands are not in the menu, but when they arrive the frame runs them: the chosen
// day's export and delete through the SMS list, the whole export through the tree, and the
// delete of every SMS, after which the search results are cleared.
TEST_F(PanesFrameTest, SmsCommandsAreHandledWhenTheyArrive)
{
    const CStringW strDb = m_folder.DatabasePath(L"10020");
    auto query = [&strDb](const char* pszSql) {
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open16(strDb.GetString(), &db) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, pszSql, -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
                out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return out;
    };
    const std::string strDay = query("select substr(min(SendTime), 1, 10) from tblSMSInfo;");
    ASSERT_EQ(10u, strDay.size()) << "the history has SMS";
    const std::string strCountOfDay =
        "select count(*) from tblSMSInfo where substr(SendTime, 1, 10) = '" + strDay + "';";
    ASSERT_NE("0", query(strCountOfDay.c_str()));
    BX_DateEx day;
    day.SetDate(std::atoi(strDay.substr(0, 4).c_str()), std::atoi(strDay.substr(5, 2).c_str()),
                std::atoi(strDay.substr(8, 2).c_str()));
    CSmsListCtrl& list = *Content().GetSmsList();
    ASSERT_TRUE(list.IsWindow());
    ASSERT_EQ(0, list.AddDay(day));
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    shelltest::PumpPending();

    // 40057: the chosen day into a file.
    m_seam.m_strAnswer = m_folder.Path() + L"sms_day";
    m_pFrame->PostMessage(WM_COMMAND, ID_SK_EXPORT_SMS_OF_DATE, 0);
    shelltest::PumpPending();
    std::string bytes;
    ASSERT_TRUE(sktest::ReadWholeFile((m_folder.Path() + L"sms_day.txt").GetString(), bytes));
    EXPECT_FALSE(bytes.empty());
    // 40058: every SMS (the tree's export) into another.
    // (The store's list of every SMS is never filled, so that export ends in a box either way.)
    m_seam.m_strAnswer = m_folder.Path() + L"sms_all";
    m_seam.m_boxes.clear();
    m_pFrame->PostMessage(WM_COMMAND, ID_SK_EXPORT_ALL_SMS, 0);
    shelltest::PumpPending();
    EXPECT_FALSE(m_seam.m_boxes.empty()) << "the export's end";

    // 40060: the chosen day is deleted after the question; its row goes.
    m_seam.m_boxes.clear();
    m_pFrame->PostMessage(WM_COMMAND, ID_SK_DELETE_SMS_OF_DATE, 0);
    shelltest::PumpPending();
    EXPECT_FALSE(m_seam.m_boxes.empty()) << "the question";
    EXPECT_EQ("0", query(strCountOfDay.c_str()));
    EXPECT_EQ(0, list.GetItemCount());

    // 40061: every SMS goes, and the search results with them.
    ASSERT_TRUE(Content().StartSearch(0, CScrollkeepData::CSearchItem(), L"a"));
    ASSERT_TRUE(shelltest::PumpUntil([this] { return !Content().IsSearchRunning(); }, 30000));
    shelltest::PumpPending();
    ASSERT_GT(Content().GetSearchView()->GetList().GetItemCount(), 0);
    m_seam.m_boxes.clear();
    m_pFrame->PostMessage(WM_COMMAND, ID_SK_DELETE_ALL_SMS, 0);
    shelltest::PumpPending();
    EXPECT_FALSE(m_seam.m_boxes.empty()) << "the question";
    EXPECT_EQ("0", query("select count(*) from tblSMSInfo;"));
    EXPECT_EQ(0, Content().GetSearchView()->GetList().GetItemCount());
}

}  // namespace
