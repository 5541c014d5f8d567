// The group and meeting panes under Xvfb on a store the test fills the way the client link does:
// pages of a group day, headers, deletes that reach the main window, exports through the UI seam.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GroupView.h"
#include "MeetView.h"
#include "MsgViewsTestSupport.h"
#include "ScrollkeepData.h"
#include "StoreHost.h"
#include "ViewerMessages.h"
#include "ViewerResources.h"

using namespace msgtest;



namespace {

// Stands in for the main window: records what the panes send it.
class MainWindowProbe : public WinKit::CWindowImpl<MainWindowProbe> {
public:
    // Only the three messages mapped here are recorded; any other message the window gets is not,
    // so a test that expects an empty list proves none of these three arrived.
    DECLARE_WND_CLASS_EX(L"msgtest_Main", 0, COLOR_WINDOW)
    BEGIN_MSG_MAP(MainWindowProbe)
    MESSAGE_HANDLER(WM_SK_OPEN_GROUP_DAY, OnAny)
    MESSAGE_HANDLER(WM_SK_MEETING_DATE_EMPTIED, OnAny)
    MESSAGE_HANDLER(WM_SK_GROUP_REMOVED, OnAny)
    END_MSG_MAP()
    LRESULT OnAny(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        // Records in arrival order and returns 0, so a test can check both how many notifications
        // came and which message and wParam each carried.
        messages.push_back({uMsg, wParam, lParam});
        return 0;
    }
    // Keeps the raw message and both parameters; the tests check only msg and w.
    struct Msg {
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    std::vector<Msg> messages;
};

// kOwner is the user the store is opened for in SetUp; kAnn and kBob act as senders and receivers
// in the messages the tests add.
const CUserID kOwner(10001, 0);
const CUserID kAnn(10002, 0);
const CUserID kBob(10003, 0);

class PaneTest : public ::testing::Test {
protected:
    // The order matters: the resource module must be set before any pane loads strings, and the
    // program folder before Open, so that the store file is made in this test's own folder.
    void SetUp() override
    {
        HMODULE hRes = ::LoadLibraryW(EnglishResourceFolder() + L"ScrollkeepRes.dll");
        ASSERT_NE(hRes, nullptr);
        WinKit::SetResourceInstance(hRes);
        // The store's file lives under the program folder: each test gets its own, or the tests,
        // earlier runs and the twin run under another code page would share one history.
        StoreHost::SetProgramFolder(m_folder.Path());
        // The flag is set only around Open and cleared before any test adds a message.
        m_data.reset(new CScrollkeepData);
        m_data->m_bNoDbWrite = 1;
        ASSERT_EQ(m_data->Open(kOwner, false, nullptr), 0);
        m_data->m_bNoDbWrite = 0;
        // The probe must exist and be published in g_hMainWnd before any pane is made, since that
        // handle is where the panes send their notifications.
        ASSERT_NE(m_main.Create(nullptr, nullptr, L"main", WS_OVERLAPPED, 0), nullptr);
        g_hMainWnd = m_main.m_hWnd;
        // The lists select rows the pointer rests on: keep it off the panes.
        ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 2, ::GetSystemMetrics(SM_CYSCREEN) - 2);
        ASSERT_NE(m_frame.CreateFrame(900, 700), nullptr);
    }
    // The frame and its child panes go first, then the main window. Pending messages are pumped
    // while the store is still alive, and the store is released only after that. The program
    // folder is then reset so the next test starts without one.
    void TearDown() override
    {
        if (m_frame.IsWindow())
            m_frame.DestroyWindow();
        if (m_main.IsWindow())
            m_main.DestroyWindow();
        g_hMainWnd = nullptr;
        PumpPending();
        m_data.reset();
        StoreHost::SetProgramFolder(CStringW());
    }

    // An empty `to` adds a message to the whole group, and then no receiver alias is passed. The
    // sender alias is always "Ann" and the group name always "Team". The three output flags are
    // not checked. An ASSERT here ends only this helper, not the calling test.
    void AddGroup(int nGroup, const wchar_t* pszTime, const CUserID& from, const CUserID& to,
                  const wchar_t* pszText)
    {
        bool a = false, b = false, c = false;
        ASSERT_TRUE(m_data->AddGroupMessage(nGroup, L"Team", from, L"Ann", to,
                                            to.IsEmpty() ? nullptr : L"Bob", pszText, pszTime, a,
                                            b, c));
    }

    // The buffer has room for the length plus a terminator. Code page 1200 asks for UTF-16 text,
    // and the string is cut to the count the control returns, so the terminator is dropped.
    static std::wstring ViewText(CHistoryRichView& view)
    {
        int n = view.GetWindowTextLength();
        std::wstring s(static_cast<size_t>(n) + 1, L'\0');
        GETTEXTEX gt{};
        gt.cb = static_cast<DWORD>(s.size() * sizeof(wchar_t));
        gt.codepage = 1200;
        LRESULT got = view.SendMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt),
                                       reinterpret_cast<LPARAM>(&s[0]));
        s.resize(static_cast<size_t>(got));
        return s;
    }

    // Each test gets its own temporary folder. It serves as the store's program folder and as the
    // place an export is written.
    TempFolder m_folder;
    std::unique_ptr<CScrollkeepData> m_data;
    MainWindowProbe m_main;
    TestFrame m_frame;
};

// Message i gets the time 08:00:07 plus i minutes. For example, i = 449 gives hour 8 + 449/60 = 15
// and minute 449 % 60 = 29, so the time is the "(15:29:07)" checked below.
TEST_F(PaneTest, GroupDayOf450PagesNewestFirst)
{
    for (int i = 0; i < 450; ++i) {
        wchar_t szTime[32];
        swprintf(szTime, 32, L"2024-03-05 %02d:%02d:%02d", 8 + i / 60, i % 60, 7);
        std::wstring text = L"msg" + std::to_wstring(i);
        AddGroup(2001, szTime, kAnn, CUserID(), text.c_str());
    }
    CGroupView pane;
    pane.SetStore(m_data.get());
    RECT rc{0, 0, 880, 660};
    ASSERT_NE(pane.Create(m_frame.m_hWnd, &rc, nullptr, WS_CHILD | WS_VISIBLE, 0), nullptr);
    pane.InitLists();
    pane.SetMode(false);
    // Choosing the group opens its newest page, so the current page equals the page count.
    ASSERT_TRUE(pane.GetDayList().SetGroup(2001));
    PumpPending();
    CMsgViewHost& host = pane.GetDetailView().GetHost();
    // The checks fix how the 450 messages split. Page 3 holds msg449 but not msg249, and page 1
    // holds msg0 but not msg50. So the newest page is full and the short page is the first one.
    EXPECT_EQ(pane.GetQuery().m_nPageCount, 3);
    EXPECT_EQ(pane.GetQuery().m_nCurPage, 3);
    PageState state = host.GetPageState();
    EXPECT_EQ(state.nCurPage, 3);
    EXPECT_EQ(state.nTotalPages, 3);
    EXPECT_EQ(state.nMode, kPageModeGroup);
    // On the last page only First and Previous are enabled.
    EXPECT_TRUE(state.bFirst && state.bPrevious && !state.bNext && !state.bLast);
    std::wstring text = ViewText(host.GetView());
    EXPECT_NE(text.find(L"msg449"), std::wstring::npos);
    EXPECT_EQ(text.find(L"msg249 "), std::wstring::npos);
    EXPECT_NE(text.find(L"(15:29:07)"), std::wstring::npos);

    // The handler takes a pointer to a whole PageState in wParam. The test copies the current
    // state and changes only the page number, and 1 means the page was shown.
    PageState first = state;
    first.nCurPage = 1;
    EXPECT_EQ(pane.SendMessage(WM_SK_GOTO_PAGE, reinterpret_cast<WPARAM>(&first), 0), 1);
    state = host.GetPageState();
    EXPECT_TRUE(!state.bFirst && !state.bPrevious && state.bNext && state.bLast);
    text = ViewText(host.GetView());
    EXPECT_NE(text.find(L"msg0 "), std::wstring::npos);
    EXPECT_EQ(text.find(L"msg50 "), std::wstring::npos);
}

TEST_F(PaneTest, GroupHeadersAndDeletes)
{
    // The messages fall on two days: 4 March holds one sent to Bob, and 5 March holds one sent to
    // Ann herself plus one sent to the whole group.
    AddGroup(2001, L"2024-03-04 09:05:07", kAnn, kBob, L"to bob");
    AddGroup(2001, L"2024-03-05 09:05:07", kAnn, kAnn, L"self");
    AddGroup(2001, L"2024-03-05 10:00:00", kAnn, CUserID(), L"all");
    CGroupView pane;
    pane.SetStore(m_data.get());
    RECT rc{0, 0, 880, 660};
    ASSERT_NE(pane.Create(m_frame.m_hWnd, &rc, nullptr, WS_CHILD | WS_VISIBLE, 0), nullptr);
    pane.InitLists();
    pane.SetMode(false);
    ASSERT_TRUE(pane.GetDayList().SetGroup(2001));
    ASSERT_EQ(pane.GetDayList().GetDays().GetSize(), 2);
    CStringW strSelf, strSaid, strTo;
    strSelf.LoadString(IDS_SK_SYSTEM_MESSAGE);
    strSaid.LoadString(IDS_SK_HEADER_SAID);
    strTo.LoadString(IDS_SK_HEADER_TO);
    BX_DateEx day5;
    day5.SetDate(2024, 3, 5);
    // wParam is the day number from BX_DateEx, and lParam is the group the day belongs to.
    pane.SendMessage(WM_SK_DAY_CHOSEN, static_cast<WPARAM>(day5.GetDays()), 2001);
    std::wstring text = ViewText(pane.GetDetailView().GetHost().GetView());
    // A message a user sends to herself shows the system-message string right before its time,
    // with no alias. A message to the whole group shows the sender's alias and the "said" string.
    EXPECT_NE(text.find(std::wstring(strSelf) + L"(09:05:07)"), std::wstring::npos);
    EXPECT_NE(text.find(L"Ann" + std::wstring(strSaid) + L"(10:00:00)"), std::wstring::npos);

    // The older day: a receiver gets string 76 and his alias.
    BX_DateEx day4;
    day4.SetDate(2024, 3, 4);
    pane.GetDayList().SelectDate(day4);
    PumpPending();
    text = ViewText(pane.GetDetailView().GetHost().GetView());
    EXPECT_NE(text.find(L"Ann" + std::wstring(strTo) + L" " + std::wstring(m_data->GetAlias(kBob)) +
                            std::wstring(strSaid) +
                        L"(09:05:07)"),
              std::wstring::npos);

    // From here to the end of the test, dialogs and message boxes go to the recorder instead of
    // the screen.
    RecordingSeam seam;
    WinKit::CUiSeamOverride over(&seam);
    // Deleting a day that is not the last: the row goes.
    pane.GetDayList().OnDelete();
    // At this point 4 March is selected and 5 March is still listed, so only the row goes and the
    // main window hears nothing.
    EXPECT_EQ(pane.GetDayList().GetDays().GetSize(), 1);
    EXPECT_TRUE(m_main.messages.empty());
    // The last day: the main window hears of it and the row stays.
    pane.GetDayList().SelectDate(day5);
    PumpPending();
    pane.GetDayList().OnDelete();
    EXPECT_EQ(pane.GetDayList().GetDays().GetSize(), 1);
    // Once the group has no days left, the main window gets exactly one WM_SK_GROUP_REMOVED with
    // the group number in wParam, while the list keeps its row.
    ASSERT_EQ(m_main.messages.size(), 1u);
    EXPECT_EQ(m_main.messages[0].msg, static_cast<UINT>(WM_SK_GROUP_REMOVED));
    EXPECT_EQ(m_main.messages[0].w, 2001u);
}

TEST_F(PaneTest, GroupDayExportWritesAndReports)
{
    // SetMode is not called here, unlike in the other group tests.
    AddGroup(2001, L"2024-03-05 10:00:00", kAnn, CUserID(), L"exported text");
    CGroupView pane;
    pane.SetStore(m_data.get());
    RECT rc{0, 0, 880, 660};
    ASSERT_NE(pane.Create(m_frame.m_hWnd, &rc, nullptr, WS_CHILD | WS_VISIBLE, 0), nullptr);
    pane.InitLists();
    ASSERT_TRUE(pane.GetDayList().SetGroup(2001));
    RecordingSeam seam;
    WinKit::CUiSeamOverride over(&seam);
    // The path chosen in the save dialog has no extension, and the check below expects "day.txt",
    // so the export adds ".txt" itself.
    seam.savePath = static_cast<const wchar_t*>(m_folder.Path() + L"day");
    pane.GetDayList().OnExport();
    EXPECT_EQ(seam.saveDialogs, 1);
    EXPECT_NE(::GetFileAttributesW(m_folder.Path() + L"day.txt"), INVALID_FILE_ATTRIBUTES);
    // Exactly one message box must report the export, and it must carry the information icon.
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxTypes[0] & MB_ICONINFORMATION, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(PaneTest, MeetingsOfADayNewestFirstAndDeletes)
{
    // The three meetings get IDs 70, 71 and 72. The last one starts latest and is the one the pane
    // shows first.
    const wchar_t* starts[] = {L"2024-03-05 09:00:00", L"2024-03-05 11:00:00",
                               L"2024-03-05 15:00:00"};
    for (int i = 0; i < 3; ++i) {
        bool a = false, b = false;
        std::wstring text = L"meeting" + std::to_wstring(i);
        ASSERT_TRUE(m_data->AddMeetingMessage(kAnn, 70 + i, kAnn, L"Ann", CUserID(), nullptr,
                                              text.c_str(), starts[i], a, b));
    }
    ASSERT_EQ(m_data->m_arrMeetings.GetSize(), 3);
    CMeetView pane;
    pane.SetStore(m_data.get());
    RECT rc{0, 0, 880, 660};
    ASSERT_NE(pane.Create(m_frame.m_hWnd, &rc, nullptr, WS_CHILD | WS_VISIBLE, 0), nullptr);
    pane.InitList();
    BX_DateEx day;
    day.SetDate(2024, 3, 5);
    ASSERT_TRUE(pane.GetMeetList().Fill(&day, true));
    PumpPending();
    EXPECT_EQ(static_cast<int>(pane.GetMeetList().SendMessage(LVM_GETITEMCOUNT, 0, 0)), 3);
    // Meeting 72 (text "meeting2", start 15:00) is the newest of the day, so it is the one loaded
    // into the detail view.
    EXPECT_EQ(pane.GetQuery().m_nMeetID, 72);
    EXPECT_NE(ViewText(pane.GetDetailView().GetHost().GetView()).find(L"meeting2"),
              std::wstring::npos);
    EXPECT_FALSE(pane.GetMeetList().Fill(&day, false));

    // A meeting index outside the array is ignored.
    EXPECT_EQ(pane.SendMessage(WM_SK_DELETE_MEETING, 99, 0), 0);
    EXPECT_EQ(pane.SendMessage(WM_SK_EXPORT_MEETING, static_cast<WPARAM>(-1), 0), 0);

    // One of several: refilled, the newest remaining shown; the last: the main window hears.
    pane.SendMessage(WM_SK_DELETE_MEETING, 2, day.GetDays());
    EXPECT_EQ(static_cast<int>(pane.GetMeetList().SendMessage(LVM_GETITEMCOUNT, 0, 0)), 2);
    EXPECT_TRUE(m_main.messages.empty());
    pane.SendMessage(WM_SK_DELETE_MEETING, 1, day.GetDays());
    pane.SendMessage(WM_SK_DELETE_MEETING, 0, day.GetDays());
    // Only the delete that empties the day notifies the main window, and wParam carries that day's
    // number.
    ASSERT_EQ(m_main.messages.size(), 1u);
    EXPECT_EQ(m_main.messages[0].msg, static_cast<UINT>(WM_SK_MEETING_DATE_EMPTIED));
    EXPECT_EQ(static_cast<int>(m_main.messages[0].w), day.GetDays());
}

}  // namespace
