// The content view with every pane in place: a person's day and a search hit shown in their message
// views (pictures and emotions as embedded objects), paging through the host's page bar, group
// and meeting panes reached by the view kinds, meeting deletes, and the SMS pane.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <richedit.h>

#include <memory>
#include <string>
#include <vector>

#include "EmotionManager.h"
#include "GroupView.h"
#include "HistoryContentView.h"
#include "HistoryRichView.h"
#include "MeetView.h"
#include "MsgViewHost.h"
#include "P2PHistoryView.h"
#include "PageBar.h"
#include "SearchResultView.h"
#include "SmsListCtrl.h"
#include "ViewerMessages.h"
#include "ViewerResources.h"
#include "win_views_support.h"

using namespace viewtest;
using skdb_test::Day;
using skdb_test::Owner;
using skdb_test::PeerA;
using skdb_test::PeerB;

using sktest::StageFolder;

namespace {

#ifndef SK_PICTCTRL_DLL
// The build can supply the picture control's module path; otherwise this default is used.
#define SK_PICTCTRL_DLL L""
#endif

// The function-local static loads the module once, on first use, and keeps it for the whole run.
HMODULE PictureControlModule()
{
    static HMODULE hModule = ::LoadLibraryW(SK_PICTCTRL_DLL);
    return hModule;
}

// Registers the COM server in that module; SetUpTestSuite stores the result once for every test in
// the suite.
bool RegisterPictureControl()
{
    return sktest::RegisterComServer(PictureControlModule());
}

// Reads the rich edit's text as UTF-16 (code page 1200) through EM_GETTEXTEX; the buffer holds the
// length plus a terminator, and the string is cut to the count of characters actually copied.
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

bool Has(const std::wstring& text, const wchar_t* psz)
{
    return text.find(psz) != std::wstring::npos;
}

class JoinedTest : public ViewsTest {
protected:
    // Runs once before the suite's first test; OLE is initialised before the picture control is
    // registered, because the views embed pictures and emotions as OLE objects.
    static void SetUpTestSuite()
    {
        ::OleInitialize(nullptr);
        s_bRegistered = RegisterPictureControl();
    }

    // Each test fails at once if registration failed; more than 30 emotions shows that the stage's
    // emotion list loaded.
    void SetUp() override
    {
        ViewsTest::SetUp();
        ASSERT_TRUE(s_bRegistered);
        m_pEmotions = std::make_unique<CEmotionManager>(
            StageFolder() + L"lang\\en-US\\emotions.ini", StageFolder() + L"emotion\\");
        ASSERT_GT(m_pEmotions->GetCount(), 30);
    }
    // The content window is destroyed and pending messages pumped while the emotion manager still
    // exists, since the views were handed its raw pointer; only then is it released.
    void TearDown() override
    {
        if (m_content.IsWindow())
            m_content.DestroyWindow();
        PumpPending();
        m_pEmotions.reset();
        ViewsTest::TearDown();
    }
    // The data is set before the window is created and filled; emotions reach the P2P view after
    // RefreshAll, and the pump lets posted work finish before the test looks.
    void CreateContent()
    {
        m_content.SetData(m_pData.get());
        RECT rc = {0, 0, 900, 700};
        ASSERT_NE(nullptr, m_content.Create(m_main, &rc, nullptr, WS_CHILD | WS_VISIBLE));
        m_content.RefreshAll();
        P2PView().SetEmotions(m_pEmotions.get());
        PumpPending();
    }
    // Each accessor walks a pane's chain down to the rich view it shows messages in.
    CHistoryRichView& P2PView() { return m_content.GetP2PView()->GetMsgViewHost()->GetView(); }
    CHistoryRichView& GroupView()
    {
        return m_content.GetGroupView()->GetDetailView().GetHost().GetView();
    }
    CHistoryRichView& MeetView()
    {
        return m_content.GetMeetView()->GetDetailView().GetHost().GetView();
    }
    bool Visible(HWND h) const { return h != nullptr && ::IsWindowVisible(h) != FALSE; }

    static bool s_bRegistered;
    std::unique_ptr<CEmotionManager> m_pEmotions;
    CHistoryContentView m_content;
};
bool JoinedTest::s_bRegistered = false;

TEST_F(JoinedTest, PersonDayShowsItsMessagesWithTheirPictures)
{
    auto w = NewHistory();
    w->Begin();
    w->Peer(Owner(), "Me", false);
    w->Peer(PeerA(), "Alice", true);
    // Two messages of the first day carry markers, ":)" and "/-ur", that should become embedded
    // objects; the second day's message must stay off the first day's page.
    w->P2PMsg(PeerA(), PeerA(), "2008-03-01 08:00:00", L"<first> smile :) now");
    w->P2PMsg(PeerA(), Owner(), "2008-03-01 08:01:00", L"<second> a picture /-ur here");
    w->P2PMsg(PeerA(), PeerA(), "2008-03-01 08:02:00", L"<third> plain");
    w->P2PMsg(PeerA(), PeerA(), "2008-03-02 09:00:00", L"<other day>");
    w->P2PDate(2008, 3, 1, "234567");
    w->P2PDate(2008, 3, 2, "234567");
    w->Commit();
    w.reset();
    m_pData = OpenData(true);
    CreateContent();

    // The pane's chain: pane -> splitter -> host -> page bar.
    CMsgViewHost* pHost = m_content.GetP2PView()->GetMsgViewHost();
    ASSERT_NE(nullptr, pHost);
    ASSERT_TRUE(pHost->IsWindow());
    EXPECT_EQ(m_content.GetP2PView()->m_hWnd, ::GetParent(::GetParent(pHost->m_hWnd)));
    ASSERT_NE(nullptr, m_content.GetP2PView()->GetPageBar());
    EXPECT_EQ(pHost->m_hWnd, ::GetParent(m_content.GetP2PView()->GetPageBar()->m_hWnd));

    const CUserID peer = PeerA();
    // The peer goes by address in lParam, so it must outlive the call.
    m_content.SwitchView(kViewPerson, reinterpret_cast<LPARAM>(&peer));
    CPeerDateList& dates = m_content.GetP2PView()->GetPeerDateList();
    dates.SelectDay(Day(2008, 3, 1));
    // Rendering happens as messages are pumped, so the test pumps until the day's last message
    // shows.
    ASSERT_TRUE(PumpUntil([this] { return Has(ViewText(P2PView()), L"<third>"); }));
    const std::wstring text = ViewText(P2PView());
    EXPECT_TRUE(Has(text, L"<first>"));
    EXPECT_TRUE(Has(text, L"<second>"));
    EXPECT_FALSE(Has(text, L"<other day>"));
    EXPECT_LT(text.find(L"<first>"), text.find(L"<third>")) << "oldest first";
    EXPECT_TRUE(Has(text, L"Alice")) << "the header names the sender";
    // One emotion and one picture marker: two embedded objects, none left as text.
    EXPECT_EQ(2, P2PView().GetObjectCount());
    EXPECT_FALSE(Has(text, L":)"));
    EXPECT_FALSE(Has(text, L"/-ur"));

    // Another day replaces the page; its objects go with it.
    dates.SelectDay(Day(2008, 3, 2));
    ASSERT_TRUE(PumpUntil([this] { return Has(ViewText(P2PView()), L"<other day>"); }));
    EXPECT_FALSE(Has(ViewText(P2PView()), L"<first>"));
    // The second day's message has no markers, so no object is left.
    EXPECT_EQ(0, P2PView().GetObjectCount());
}

TEST_F(JoinedTest, PagingThroughTheHostsPageBar)
{
    auto w = NewHistory();
    w->Begin();
    w->Peer(Owner(), "Me", false);
    w->Peer(PeerA(), "Alice", true);
    // 450 messages one second apart from midnight, alternating senders, each tagged with its
    // index.
    for (int i = 0; i < 450; ++i) {
        char szTime[32];
        ::wsprintfA(szTime, "2008-03-01 %02d:%02d:%02d", i / 3600, i / 60 % 60, i % 60);
        w->P2PMsg(PeerA(), i % 2 ? Owner() : PeerA(), szTime,
                  (L"<" + std::to_wstring(i) + L">").c_str());
    }
    w->P2PDate(2008, 3, 1, "234567");
    w->Commit();
    w.reset();
    m_pData = OpenData(true);
    CreateContent();

    const CUserID peer = PeerA();
    CP2PHistoryView& p2p = *m_content.GetP2PView();
    // The message takes the day number in wParam and the peer's address in lParam and answers 1
    // when the conversation is shown; it opens on the last of 3 pages.
    ASSERT_EQ(1, p2p.SendMessage(WM_SK_SHOW_CONVERSATION, Day(2008, 3, 1).m_nDays,
                                 reinterpret_cast<LPARAM>(&peer)));
    CPageBar* pBar = p2p.GetPageBar();
    ASSERT_NE(nullptr, pBar);
    // The newest page first: the last 50 messages.
    EXPECT_EQ(3, pBar->GetPageState().nCurPage);
    EXPECT_EQ(3, pBar->GetPageState().nTotalPages);
    std::wstring text = ViewText(P2PView());
    EXPECT_TRUE(Has(text, L"<449>"));
    EXPECT_TRUE(Has(text, L"<250>"));
    EXPECT_FALSE(Has(text, L"<249>"));

    // The bar's buttons: first, previous, next, last (204 to 207) reach the pane. Pages count
    // 200 from the newest; the first holds what is left over (50).
    const struct {
        WORD wButton;
        int nPage;
        const wchar_t* pszIn;
        const wchar_t* pszOut;
    } steps[] = {
        {204, 1, L"<49>", L"<50>"},
        {206, 2, L"<50>", L"<49>"},
        {207, 3, L"<250>", L"<249>"},
        {205, 2, L"<249>", L"<250>"},
    };
    // Each step names a message on its new page and its neighbour just across the boundary, so the
    // edges of pages 1 (0 to 49), 2 (50 to 249) and 3 (250 to 449) are all checked.
    for (const auto& step : steps) {
        pBar->SendMessage(WM_COMMAND, MAKEWPARAM(step.wButton, BN_CLICKED), 0);
        PumpPending();
        EXPECT_EQ(step.nPage, pBar->GetPageState().nCurPage) << step.wButton;
        // The bar and the pane's query must agree after every click.
        EXPECT_EQ(step.nPage, p2p.GetPageQuery().m_nCurPage) << step.wButton;
        EXPECT_EQ(kPageModeP2P, pBar->GetPageState().nMode);
        text = ViewText(P2PView());
        EXPECT_TRUE(Has(text, step.pszIn)) << step.wButton;
        EXPECT_FALSE(Has(text, step.pszOut)) << step.wButton;
    }
}

TEST_F(JoinedTest, SearchHitShowsItsText)
{
    OpenStandard();
    CreateContent();
    ASSERT_TRUE(m_content.StartSearch(1, CScrollkeepData::CSearchItem(), L"a1"));
    // The standard store holds one hit for "a1"; the pump stops once the scripted seam has
    // recorded a box.
    ASSERT_TRUE(PumpUntil([this] { return !m_seam.m_boxes.empty(); }));
    CSearchResultView& search = *m_content.GetSearchView();
    ASSERT_EQ(1, search.GetList().GetItemCount());
    ASSERT_NE(nullptr, search.GetRichView());
    search.GetRichView()->SetEmotions(m_pEmotions.get());
    // WM_SK_SHOW_RESULT with wParam 0 shows the first row's message in the rich view.
    search.SendMessage(WM_SK_SHOW_RESULT, 0, 0);
    const std::wstring text = ViewText(*search.GetRichView());
    EXPECT_TRUE(Has(text, L"a1 hello"));
    EXPECT_TRUE(Has(text, L"Me")) << "the sender's alias heads it";
    EXPECT_TRUE(Has(text, L"2008-03-01 08:00:00"));
    // The header's ":(" before the time is punctuation, not the sad face.
    EXPECT_TRUE(Has(text, L":(2008-03-01"));
    // No embedded object at all: the ":(" stayed text.
    EXPECT_EQ(0, search.GetRichView()->GetObjectCount());
    // Clearing the results clears the view.
    m_content.ClearSearchResults();
    EXPECT_EQ(L"", ViewText(*search.GetRichView()));
    // A row outside the results shows nothing.
    search.SendMessage(WM_SK_SHOW_RESULT, 5, 0);
    EXPECT_EQ(L"", ViewText(*search.GetRichView()));
}

TEST_F(JoinedTest, KindsShowTheGroupMeetingAndSmsPanes)
{
    OpenStandard();
    CreateContent();
    ASSERT_NE(nullptr, m_content.GetGroupView());
    ASSERT_NE(nullptr, m_content.GetMeetView());
    const HWND hP2P = m_content.GetP2PView()->m_hWnd;
    const HWND hGroup = m_content.GetGroupView()->m_hWnd;
    const HWND hMeet = m_content.GetMeetView()->m_hWnd;
    const HWND hSms = m_content.GetSmsPane();
    const HWND hSearch = m_content.GetSearchView()->m_hWnd;
    const struct {
        int nKind;
        HWND hShown;
    } kinds[] = {{kViewGroupsRoot, hGroup}, {kViewMeetingsRoot, hMeet}, {kViewSms, hSms},
                 {kViewSearch, hSearch},    {kViewPersonsRoot, hP2P}};
    // For each kind exactly one of the five panes is visible, the one the kind names.
    for (const auto& k : kinds) {
        m_content.SwitchView(k.nKind, 0);
        PumpPending();
        for (HWND h : {hP2P, hGroup, hMeet, hSms, hSearch})
            EXPECT_EQ(h == k.hShown, Visible(h)) << "kind " << k.nKind;
    }
    // Every host keeps its page bar along its bottom edge, also the hosts of panes that were
    // laid out while hidden.
    for (CMsgViewHost* pHost : {m_content.GetP2PView()->GetMsgViewHost(),
                                &m_content.GetGroupView()->GetDetailView().GetHost(),
                                &m_content.GetMeetView()->GetDetailView().GetHost()}) {
        // The bar's screen rectangle is mapped into the host's client coordinates so both compare
        // in one frame: a bar kPageBarHeight tall on the host's bottom and right edges.
        RECT rcHost, rcBar;
        pHost->GetClientRect(&rcHost);
        ::GetWindowRect(pHost->GetPageBar(), &rcBar);
        ::MapWindowPoints(nullptr, *pHost, reinterpret_cast<POINT*>(&rcBar), 2);
        EXPECT_GT(rcHost.bottom, CMsgViewHost::kPageBarHeight);
        EXPECT_EQ(rcHost.bottom, rcBar.bottom);
        EXPECT_EQ(rcHost.bottom - CMsgViewHost::kPageBarHeight, rcBar.top);
        EXPECT_EQ(rcHost.right, rcBar.right);
    }

    // A group: its day list, the newest day shown with its members.
    m_content.SwitchView(kViewGroup, skdm_test::kGroupRnD);
    // The newest day is shown by default: g3 is on it, g1 is on an older day.
    ASSERT_TRUE(PumpUntil([this] { return Has(ViewText(GroupView()), L"g3"); }));
    EXPECT_FALSE(Has(ViewText(GroupView()), L"g1"));
    // The result of a search would pick another day of that group.
    m_content.GetGroupView()->GetDayList().SelectDate(Day(2008, 3, 1));
    ASSERT_TRUE(PumpUntil([this] { return Has(ViewText(GroupView()), L"g1"); }));
    EXPECT_TRUE(Has(ViewText(GroupView()), L"g2"));
    // A group without history clears the detail view.
    m_content.SwitchView(kViewGroup, 4242);
    PumpPending();
    EXPECT_EQ(L"", ViewText(GroupView()));

    // A meeting day: its meetings newest first, the newest shown.
    m_content.SwitchView(kViewMeetingDay, Day(2008, 3, 1).m_nDays);
    PumpPending();
    CMeetListCtrl& meetings = m_content.GetMeetView()->GetMeetList();
    EXPECT_EQ(2, static_cast<int>(meetings.SendMessage(LVM_GETITEMCOUNT, 0, 0)));
    EXPECT_EQ(1, meetings.GetSelectedMeeting()) << "B/8 at 15:00";
    EXPECT_EQ(8, m_content.GetMeetView()->GetQuery().m_nMeetID);
    // The meetings root: every meeting.
    m_content.SwitchView(kViewMeetingsRoot, 0);
    PumpPending();
    // The root lists all three meetings and preselects row 2.
    EXPECT_EQ(3, static_cast<int>(meetings.SendMessage(LVM_GETITEMCOUNT, 0, 0)));
    EXPECT_EQ(2, meetings.GetSelectedMeeting());
    // A meeting from a search result: its row by index.
    meetings.SelectIndex(0);
    PumpPending();
    EXPECT_EQ(0, meetings.GetSelectedMeeting());
    EXPECT_EQ(7, m_content.GetMeetView()->GetQuery().m_nMeetID);
}

TEST_F(JoinedTest, MeetingDeleteConfirmedOrCancelled)
{
    OpenStandard();
    CreateContent();
    m_content.SwitchView(kViewMeetingDay, Day(2008, 3, 1).m_nDays);
    PumpPending();
    CMeetListCtrl& meetings = m_content.GetMeetView()->GetMeetList();
    ASSERT_EQ(1, meetings.GetSelectedMeeting());
    // The store starts with three meetings, two of them on this day.
    ASSERT_EQ(3, m_pData->m_arrMeetings.GetSize());

    // Cancel: nothing goes, the answer is false, the list keeps its rows.
    m_seam.m_nBoxAnswer = IDCANCEL;
    EXPECT_FALSE(m_content.DeleteMeeting());
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    // The question carries OK and Cancel, a question icon and Cancel as the default button.
    EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
              m_seam.m_boxes[0].uType);
    EXPECT_EQ(3, m_pData->m_arrMeetings.GetSize());
    EXPECT_EQ(2, static_cast<int>(meetings.SendMessage(LVM_GETITEMCOUNT, 0, 0)));
    // No empty-day notice while the day still has meetings.
    EXPECT_TRUE(m_main.Of(WM_SK_MEETING_DATE_EMPTIED).empty());

    // OK: the selected meeting (B/8) goes, the day's other meeting is shown.
    m_seam.m_nBoxAnswer = IDOK;
    EXPECT_TRUE(m_content.DeleteMeeting());
    ASSERT_EQ(2, m_pData->m_arrMeetings.GetSize());
    for (int i = 0; i < m_pData->m_arrMeetings.GetSize(); ++i)
        EXPECT_NE(8, m_pData->m_arrMeetings[i].m_nMeetID);
    EXPECT_EQ(1, static_cast<int>(meetings.SendMessage(LVM_GETITEMCOUNT, 0, 0)));
    EXPECT_EQ(7, m_content.GetMeetView()->GetQuery().m_nMeetID);
    // The day's last: the main window hears of the empty day.
    EXPECT_TRUE(m_content.DeleteMeeting());
    const std::vector<Received> emptied = m_main.Of(WM_SK_MEETING_DATE_EMPTIED);
    ASSERT_EQ(1u, emptied.size());
    EXPECT_EQ(Day(2008, 3, 1).m_nDays, static_cast<int>(emptied[0].wParam));
    // Nothing selected: no question, false.
    meetings.SendMessage(LVM_DELETEALLITEMS, 0, 0);
    m_seam.m_boxes.clear();
    EXPECT_FALSE(m_content.DeleteMeeting());
    EXPECT_TRUE(m_seam.m_boxes.empty());
}

TEST_F(JoinedTest, MeetingExportThroughTheContentView)
{
    OpenStandard();
    CreateContent();
    m_content.SwitchView(kViewMeetingDay, Day(2008, 3, 1).m_nDays);
    PumpPending();
    // The seam answers the save dialog with a path without extension; the written file has ".txt"
    // added, and the proposed name begins with the meeting's 15:00 start.
    m_seam.m_strSavePath = m_strTemp + L"meeting";
    EXPECT_TRUE(m_content.ExportMeeting());
    ASSERT_EQ(1u, m_seam.m_proposed.size());
    EXPECT_EQ(0, m_seam.m_proposed[0].Find(L"15-00-00(")) << "the 15:00 meeting";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(m_strTemp + L"meeting.txt"));
}

TEST_F(JoinedTest, SmsDayRendersExportsAndDeletes)
{
    OpenStandard();
    CreateContent();
    m_content.SwitchView(kViewSms, 0);
    CSmsListCtrl& list = *m_content.GetSmsList();
    ASSERT_TRUE(list.IsWindow());
    // The SMS list sits two levels below the content view.
    EXPECT_EQ(m_content.m_hWnd, ::GetParent(::GetParent(list.m_hWnd)));
    // Nothing selected: neither export nor delete does anything.
    EXPECT_FALSE(m_content.ExportSms());
    EXPECT_FALSE(m_content.DeleteSmsDate());

    // The store's two SMS of 2008-03-01, rendered when their row is chosen.
    ASSERT_EQ(0, list.AddDay(Day(2008, 3, 1)));
    list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PumpPending();
    EXPECT_EQ(Day(2008, 3, 1).m_nDays, list.GetShownDay());
    const std::wstring text = ViewText(*m_content.GetSmsText());
    EXPECT_TRUE(Has(text, Res(IDS_SK_SMS_HEADER_SENT).GetString()));
    EXPECT_TRUE(Has(text, L"13900000000"));
    // ShowSmsDay(0) answers 0 and clears the text view.
    EXPECT_EQ(0, m_content.ShowSmsDay(0));
    EXPECT_EQ(L"", ViewText(*m_content.GetSmsText()));

    m_seam.m_strSavePath = m_strTemp + L"sms";
    EXPECT_TRUE(m_content.ExportSms());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(m_strTemp + L"sms.txt"));

    m_seam.m_nBoxAnswer = IDOK;
    m_seam.m_boxes.clear();
    // With the box answered OK the day's row leaves the list and its records leave the store,
    // which LoadSmsDay confirms with an empty list.
    EXPECT_TRUE(m_content.DeleteSmsDate());
    EXPECT_EQ(0, list.GetItemCount());
    BX_List<CSmsRecord> left;
    m_pData->LoadSmsDay(Day(2008, 3, 1), left);
    EXPECT_EQ(0, left.GetCount());
}

}  // namespace
