// The SMS list and the group pane's day deletes on raw SQLite fixtures: rows the test inserts,
// exports through the save dialog, deletes by the row's own day number, and deletes the store
// refuses (another connection holds the write lock).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "GroupView.h"
#include "SmsListCtrl.h"
#include "ViewerMessages.h"
#include "ViewerResources.h"
#include "WinKit/MessageMap.h"
#include "win_views_support.h"

using namespace viewtest;
using skdb_test::Day;
using skdb_test::Owner;

namespace {

// The SMS pane between the content view (the recording main window) and the list: it hands the
// list's notifications back to it, as the panes do.
class CReflectingPane : public WinKit::CWindowImpl<CReflectingPane> {
public:
    // Registers the pane's own window class, with the system window colour as its background.
    DECLARE_WND_CLASS_EX(L"sk_views_test_pane", 0, COLOR_WINDOW)
    BOOL ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD) override
    {
        // Only WM_NOTIFY is handled here; every other message answers FALSE. For WM_NOTIFY,
        // ReflectNotifications hands the notification back and sets bHandled, which becomes the
        // answer.
        if (uMsg != WM_NOTIFY)
            return FALSE;
        BOOL bHandled = TRUE;
        lResult = WinKit::ReflectNotifications(m_hWnd, uMsg, wParam, lParam, bHandled);
        return bHandled;
    }
};

// Reads the file in 4096-byte binary chunks. A file that cannot be opened gives an empty string,
// so the text checks fail rather than crash.
std::string ReadAll(const CStringW& strPath)
{
    std::string out;
    FILE* pFile = _wfopen(strPath, L"rb");
    if (pFile == nullptr)
        return out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof(buf), pFile)) > 0)
        out.append(buf, n);
    fclose(pFile);
    return out;
}

// Fixture with the standard history plus a third SMS on 2008-03-05. A CSmsListCtrl is created
// inside a CReflectingPane so that its notifications come back to it. Rows 0 and 1 are 2008-03-01
// and 2008-03-05.
class SmsListTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // The standard history's two SMS of 2008-03-01 and one of 2008-03-05.
        auto w = NewHistory();
        skdm_test::WriteStandardHistory(*w);
        w->Sms("2008-03-05 09:00:00", L"sms three");
        w.reset();
        m_pData = OpenData(true);
        RECT rc = {0, 0, 600, 400};
        ASSERT_NE(nullptr, m_pane.Create(m_main, &rc, nullptr, WS_CHILD | WS_VISIBLE));
        m_list.SetStore(m_pData.get());
        ASSERT_NE(nullptr, m_list.Create(m_pane, &rc, nullptr,
                                         WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL));
        m_list.Init();
        // AddDay answers the new row's index, so the days land in rows 0 and 1 in the order they
        // are added.
        ASSERT_EQ(0, m_list.AddDay(Day(2008, 3, 1)));
        ASSERT_EQ(1, m_list.AddDay(Day(2008, 3, 5)));
    }
    void TearDown() override
    {
        if (m_pane.IsWindow())
            m_pane.DestroyWindow();
        ViewsTest::TearDown();
    }
    void Select(int nRow)
    {
        // Sets selected and focused together, as a click would.
        m_list.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Counts a day's SMS by loading them from the store, apart from what the list shows.
    int SmsOf(int y, int m, int d)
    {
        BX_List<CSmsRecord> list;
        m_pData->LoadSmsDay(Day(y, m, d), list);
        return list.GetCount();
    }

    CReflectingPane m_pane;
    CSmsListCtrl m_list;
};

TEST_F(SmsListTest, RowsShowTheirDayAndTellTheContentView)
{
    CStringW strFormat, strDay;
    strFormat.LoadString(IDS_SK_DATE_FORMAT);
    // A row's text is IDS_SK_DATE_FORMAT filled with the year, month and day.
    strDay.Format(strFormat, 2008, 3, 5);
    EXPECT_EQ(strDay, m_list.GetItemText(1, 0));
    Select(1);
    EXPECT_EQ(Day(2008, 3, 5).m_nDays, m_list.GetShownDay());
    const std::vector<Received> told = m_main.Of(WM_SK_SMS_DAY);
    ASSERT_FALSE(told.empty());
    // Selecting a row sends WM_SK_SMS_DAY to the main window with the day number in wParam.
    EXPECT_EQ(static_cast<WPARAM>(Day(2008, 3, 5).m_nDays), told.back().wParam);
}

TEST_F(SmsListTest, ExportWritesTheSelectedDay)
{
    EXPECT_FALSE(m_list.ExportSelectedDay()) << "no row selected";
    // With nothing selected there is no beep and no box either.
    EXPECT_EQ(0, m_seam.m_nBeeps + static_cast<int>(m_seam.m_boxes.size()));
    Select(0);
    m_seam.m_strSavePath = m_strTemp + L"sms";
    EXPECT_TRUE(m_list.ExportSelectedDay());
    ASSERT_EQ(1u, m_seam.m_proposed.size());
    // The proposed file name starts with the owner's ID directly followed by the day, 2008-03-01.
    EXPECT_EQ(0, m_seam.m_proposed[0].Find(Owner().FormatW() + L"2008-03-01"))
        << "the owner's ID and the day";
    const std::string text = ReadAll(m_strTemp + L"sms.txt");
    EXPECT_NE(std::string::npos, text.find("sms one"));
    EXPECT_NE(std::string::npos, text.find("sms two"));
    EXPECT_EQ(std::string::npos, text.find("sms three"));
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_EQ(Res(IDS_SK_SMS_EXPORT_DONE), m_seam.m_boxes[0].strText);

    // Cancelled: nothing written, no box.
    m_seam.m_boxes.clear();
    // An empty save path is a cancelled dialog.
    m_seam.m_strSavePath.Empty();
    EXPECT_FALSE(m_list.ExportSelectedDay());
    EXPECT_TRUE(m_seam.m_boxes.empty());
}

TEST_F(SmsListTest, DeletesGoByTheRowsDayNumber)
{
    // A translation's date text need not read back as a date: the row's number decides.
    m_list.SetItemText(0, 0, L"第一天");
    Select(0);
    // The row's stored day number decides: 2008-03-01 loses its SMS and 2008-03-05 keeps its one.
    EXPECT_TRUE(m_list.DeleteSelectedDay());
    EXPECT_EQ(0, SmsOf(2008, 3, 1));
    EXPECT_EQ(1, SmsOf(2008, 3, 5));
    ASSERT_EQ(1, m_list.GetItemCount());
    EXPECT_EQ(0, m_list.GetFirstSelected()) << "the next row is selected";

    // Cancelled: the day stays.
    m_seam.m_nBoxAnswer = IDCANCEL;
    // DeleteSelectedDay answers true here even though the delete is cancelled; in these cases it
    // answers false only when no row is left.
    EXPECT_TRUE(m_list.DeleteSelectedDay());
    EXPECT_EQ(1, SmsOf(2008, 3, 5));
    EXPECT_EQ(1, m_list.GetItemCount());

    // The last row: the content view hears day 0.
    m_seam.m_nBoxAnswer = IDOK;
    EXPECT_TRUE(m_list.DeleteSelectedDay());
    EXPECT_EQ(0, m_list.GetItemCount());
    const std::vector<Received> told = m_main.Of(WM_SK_SMS_DAY);
    ASSERT_FALSE(told.empty());
    // wParam 0 tells the content view the list has no day left.
    EXPECT_EQ(0u, told.back().wParam);
    EXPECT_FALSE(m_list.DeleteSelectedDay()) << "no row left";
}

TEST_F(SmsListTest, ARefusedDeleteKeepsTheRowAndSaysSo)
{
    // A second connection to the owner's database holds an exclusive transaction, so the delete's
    // write is refused until the rollback.
    skdb_test::CRawDb blocker(DbPath(Owner()), false);
    ASSERT_TRUE(blocker.Ok());
    blocker.MustExec("begin exclusive;");
    Select(0);
    m_seam.m_boxes.clear();
    EXPECT_TRUE(m_list.DeleteSelectedDay());
    blocker.MustExec("rollback;");
    EXPECT_EQ(2, m_list.GetItemCount());
    EXPECT_EQ(2, SmsOf(2008, 3, 1));
    ASSERT_EQ(2u, m_seam.m_boxes.size()) << "the question, then the refusal";
    EXPECT_NE(0u, m_seam.m_boxes[1].uType & MB_ICONWARNING);
    EXPECT_TRUE(m_main.Of(WM_SK_SMS_DAY).empty() ||
                m_main.Of(WM_SK_SMS_DAY).back().wParam != 0)
        << "the content view is not told the list emptied";
}

// Fixture around the group pane over the standard history, with its lists built by InitLists and
// SetMode(false) before each test.
class GroupPaneTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        OpenStandard();
        m_pane.SetStore(m_pData.get());
        RECT rc = {0, 0, 800, 600};
        ASSERT_NE(nullptr, m_pane.Create(m_main, &rc, nullptr, WS_CHILD | WS_VISIBLE, 0));
        m_pane.InitLists();
        m_pane.SetMode(false);
    }
    void TearDown() override
    {
        if (m_pane.IsWindow())
            m_pane.DestroyWindow();
        ViewsTest::TearDown();
    }

    CGroupView m_pane;
};

TEST_F(GroupPaneTest, ARefusedDayDeleteKeepsTheRowAndSaysSo)
{
    CGroupDayList& days = m_pane.GetDayList();
    // Group kGroupRnD has two days in the standard history, and 2008-03-01 is selected for the
    // delete.
    ASSERT_TRUE(days.SetGroup(skdm_test::kGroupRnD));
    ASSERT_EQ(2, days.GetDays().GetSize());
    days.SelectDate(BX_DateEx(Day(2008, 3, 1).m_nDays));
    PumpPending();
    {
        // The blocking connection lives only in this block, so the second delete below runs once
        // the lock is gone.
        skdb_test::CRawDb blocker(DbPath(Owner()), false);
        ASSERT_TRUE(blocker.Ok());
        blocker.MustExec("begin exclusive;");
        days.OnDelete();
        blocker.MustExec("rollback;");
    }
    EXPECT_EQ(2, days.GetDays().GetSize());
    ASSERT_EQ(2u, m_seam.m_boxes.size()) << "the question, then the refusal";
    EXPECT_NE(0u, m_seam.m_boxes[1].uType & MB_ICONWARNING);
    // The refused delete removes no group, and the store's day-to-groups map still lists kGroupRnD
    // on that day.
    EXPECT_TRUE(m_main.Of(WM_SK_GROUP_REMOVED).empty());
    BX_Array<int>* pGroups = nullptr;
    ASSERT_TRUE(m_pData->m_mapGroupDays.Lookup(BX_DateEx(Day(2008, 3, 1).m_nDays), pGroups));
    EXPECT_GE(pGroups->Find(skdm_test::kGroupRnD), 0);

    // Let through, the same delete takes the row.
    m_seam.m_boxes.clear();
    // This time only the confirmation box shows, and one day is left.
    days.OnDelete();
    EXPECT_EQ(1, days.GetDays().GetSize());
    EXPECT_EQ(1u, m_seam.m_boxes.size());
}

}  // namespace
