// The content view with its person-to-person and search panes, the search worker, the page bar
// and the search bar.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FindDialog.h"
#include "HistoryContentView.h"
#include "P2PHistoryView.h"
#include "PageBar.h"
#include "SearchResultView.h"
#include "ViewerMessages.h"
#include "ViewerResources.h"
#include "SkinControlsLogic.h"
#include "win_views_support.h"

using namespace viewtest;
using skdb_test::Day;
using skdb_test::Owner;
using skdb_test::PeerA;
using skdb_test::PeerB;

namespace {

// Fixture around a CHistoryContentView placed in the recording main window m_main. Each test first
// fills m_pData with OpenStandard or OpenBusyDay and then calls CreateContent, which hands the
// view whatever store m_pData holds at that moment.
class ContentTest : public ViewsTest {
protected:
    void SetUp() override { ViewsTest::SetUp(); }
    void TearDown() override
    {
        // Some tests destroy the view themselves, as ClosingDuringASearchWaitsForTheWorker does,
        // so the window is checked before it is destroyed here, ahead of the base TearDown.
        if (m_content.IsWindow())
            m_content.DestroyWindow();
        ViewsTest::TearDown();
    }
    void CreateContent()
    {
        // The view gets the store before its window is created, and RefreshAll then fills the
        // panes from it.
        m_content.SetData(m_pData.get());
        RECT rc = {0, 0, 800, 600};
        ASSERT_NE(nullptr, m_content.Create(m_main, &rc, nullptr, WS_CHILD | WS_VISIBLE));
        m_content.RefreshAll();
    }
    // A null handle counts as hidden. IsWindowVisible is also false when any ancestor is hidden,
    // so this reports what could be seen on screen.
    bool Visible(HWND h) const { return h != nullptr && ::IsWindowVisible(h) != FALSE; }
    // A history whose peer A has nMessages on 2008-03-01 and B shares that day.
    void OpenBusyDay(int nMessages)
    {
        auto w = NewHistory();
        w->Begin();
        w->Peer(Owner(), "Me", false);
        w->Peer(PeerA(), "Alice", true);
        w->Peer(PeerB(), "Bob", true);
        // Message i is stamped i seconds after midnight, split as hours i / 3600, minutes i / 60 %
        // 60 and seconds i % 60. For example, i = 450 gives 00:07:30 and i = 2999 gives 00:49:59,
        // so every stamp differs and rises with i. Even i are written by A and odd i by the owner,
        // all in A's conversation.
        for (int i = 0; i < nMessages; ++i) {
            char szTime[32];
            ::wsprintfA(szTime, "2008-03-01 %02d:%02d:%02d", i / 3600, i / 60 % 60, i % 60);
            w->P2PMsg(PeerA(), i % 2 ? Owner() : PeerA(), szTime, std::to_wstring(i).c_str());
        }
        // One more message from A on the next day gives A a second day. B's single message on
        // 2008-03-01 makes that day one that A and B share, which DayDeletesAskTheIndex relies on.
        w->P2PMsg(PeerA(), PeerA(), "2008-03-02 08:00:00", L"second day");
        w->P2PMsg(PeerB(), PeerB(), "2008-03-01 12:00:00", L"b");
        w->P2PDate(2008, 3, 1, "234567,345678");
        w->P2PDate(2008, 3, 2, "234567");
        w->Commit();
        // The writer is released before OpenData reopens the history, so the store is opened only
        // after the writer is done.
        w.reset();
        m_pData = OpenData(true);
    }

    CHistoryContentView m_content;
};

TEST_F(ContentTest, SwitchViewShowsOnePane)
{
    OpenStandard();
    CreateContent();
    HWND hP2P = m_content.GetP2PView()->m_hWnd;
    HWND hSearch = m_content.GetSearchView()->m_hWnd;
    EXPECT_TRUE(Visible(hP2P));
    m_content.SwitchView(kViewSearch | kViewSelectFlag, 0);
    EXPECT_TRUE(Visible(hP2P)) << "the tree's selecting form changes nothing";
    m_content.SwitchView(kViewSearch, 0);
    EXPECT_TRUE(Visible(hSearch));
    EXPECT_FALSE(Visible(hP2P));
    // 8 names no pane: the search pane stays up and GetShownKind still reports kViewSearch.
    m_content.SwitchView(8, 0);
    EXPECT_EQ(kViewSearch, m_content.GetShownKind());
    EXPECT_TRUE(Visible(hSearch));
    m_content.SwitchView(kViewPersonsRoot, 0);
    EXPECT_TRUE(Visible(hP2P));
    EXPECT_FALSE(Visible(hSearch));
}

TEST_F(ContentTest, FirstPersonsSwitchNeitherResendsNorResets)
{
    OpenStandard();
    CreateContent();
    PumpPending();  // the date list's first day reaches the peer list
    CP2PHistoryView& p2p = *m_content.GetP2PView();
    PageState before = p2p.GetBarState();
    // The persons pane is already shown after CreateContent, so this first switch keeps the page
    // the bar had.
    m_content.SwitchView(kViewPersonsRoot, 0);
    PumpPending();
    EXPECT_EQ(before.nCurPage, p2p.GetBarState().nCurPage);
    // A later switch sends the peer list's selection again: the newest day's latest peer shows.
    m_content.SwitchView(kViewPersonsRoot, 0);
    PumpPending();
    EXPECT_EQ(kPageModeP2P, p2p.GetBarState().nMode);
    // The standard history's newest day is 2008-03-03, compared here as a day number (m_nDays).
    EXPECT_EQ(Day(2008, 3, 3).m_nDays, p2p.GetPageQuery().m_nDay);
}

TEST_F(ContentTest, PersonPaneOpensOnTheLastPage)
{
    OpenBusyDay(450);
    CreateContent();
    CP2PHistoryView& p2p = *m_content.GetP2PView();
    const CUserID peer = PeerA();
    // WM_SK_SHOW_CONVERSATION takes the day number in wParam and a pointer to the peer's ID in
    // lParam, and answers 1 when the conversation is shown. The ID lives on the stack for the
    // whole synchronous SendMessage.
    EXPECT_EQ(1, p2p.SendMessage(WM_SK_SHOW_CONVERSATION, Day(2008, 3, 1).m_nDays,
                                 reinterpret_cast<LPARAM>(&peer)));
    PageState state = p2p.GetBarState();
    // 450 messages fill three pages, and the pane opens on the last one with first on and last
    // off. In ExactlyOnePageDisablesEveryButton, 200 messages fit on one page, so a page holds
    // from 200 to 224 messages.
    EXPECT_EQ(3, state.nCurPage);
    EXPECT_EQ(3, state.nTotalPages);
    EXPECT_EQ(1, state.bFirst);
    EXPECT_EQ(0, state.bLast);
    EXPECT_EQ(kPageModeP2P, state.nMode);

    // WM_SK_GOTO_PAGE reads the wanted page from the PageState its wParam points to. Going from
    // page 3 to page 1 turns next on and first off.
    state.nCurPage = 1;
    EXPECT_EQ(1, p2p.SendMessage(WM_SK_GOTO_PAGE, reinterpret_cast<WPARAM>(&state), 0));
    EXPECT_EQ(1, p2p.GetBarState().nCurPage);
    EXPECT_EQ(1, p2p.GetBarState().bNext);
    EXPECT_EQ(0, p2p.GetBarState().bFirst);
    EXPECT_EQ(0, p2p.SendMessage(WM_SK_GOTO_PAGE, reinterpret_cast<WPARAM>(&state), 0))
        << "the page shown is not loaded again";

    // Day 0 empties the bar and keeps the mode.
    EXPECT_EQ(0, p2p.SendMessage(WM_SK_SHOW_CONVERSATION, 0, 0));
    EXPECT_EQ(0, p2p.GetBarState().nTotalPages);
    EXPECT_EQ(kPageModeP2P, p2p.GetBarState().nMode);
    // Resetting to the mode already shown answers 1 and leaves the mode as it was.
    EXPECT_EQ(1, p2p.SendMessage(WM_SK_RESET_PAGES, kPageModeP2P, 0));
    EXPECT_EQ(kPageModeP2P, p2p.GetBarState().nMode);
}

TEST_F(ContentTest, ABusyLoadPutsTheOldPageBack)
{
    OpenBusyDay(450);
    CreateContent();
    CP2PHistoryView& p2p = *m_content.GetP2PView();
    const CUserID peer = PeerA();
    ASSERT_EQ(1, p2p.SendMessage(WM_SK_SHOW_CONVERSATION, Day(2008, 3, 1).m_nDays,
                                 reinterpret_cast<LPARAM>(&peer)));
    ASSERT_EQ(3, p2p.GetBarState().nCurPage);
    // The store can no longer load (its file is closed): the load answers -1.
    m_pData->m_db.Close();
    // Page 1 is asked for from the last of three pages. The failed load must leave the query, the
    // state and the bar all on page 3.
    PageState asked = p2p.GetBarState();
    asked.nCurPage = 1;
    EXPECT_EQ(0, p2p.SendMessage(WM_SK_GOTO_PAGE, reinterpret_cast<WPARAM>(&asked), 0));
    EXPECT_EQ(3, p2p.GetPageQuery().m_nCurPage) << "the query keeps the page shown";
    EXPECT_EQ(3, p2p.GetBarState().nCurPage);
    EXPECT_EQ(3, p2p.GetBarState().nTotalPages);
    EXPECT_EQ(kPageModeP2P, p2p.GetBarState().nMode);
    EXPECT_EQ(1, p2p.GetBarState().bFirst);
    EXPECT_EQ(0, p2p.GetBarState().bLast);
    // The page bar is checked only when the pane has one, since GetPageBar can answer null here.
    if (CPageBar* pBar = p2p.GetPageBar()) {
        EXPECT_EQ(3, pBar->GetPageState().nCurPage) << "the bar shows the old page again";
    }
}

TEST_F(ContentTest, AFailedDayExportLeavesNoFileAndSaysSo)
{
    OpenBusyDay(3);
    CreateContent();
    CP2PHistoryView& p2p = *m_content.GetP2PView();
    const CUserID peer = PeerA();
    const int nDay = Day(2008, 3, 1).m_nDays;
    // Written whole: the file stays and the finished box shows.
    m_seam.m_strSavePath = m_strTemp + L"whole";
    EXPECT_EQ(1, p2p.SendMessage(WM_SK_EXPORT_P2P_DAY, nDay, reinterpret_cast<LPARAM>(&peer)));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(m_strTemp + L"whole.txt"));
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    // A whole write brings exactly one box, the finished one.
    EXPECT_EQ(Res(IDS_SK_EXPORT_DONE), m_seam.m_boxes[0].strText);

    // The day's messages went behind the view's back: the writer fails after the file's head.
    Raw().MustExec("delete from tbl" + skdm_test::IdText(peer) + ";");
    m_seam.m_boxes.clear();
    m_seam.m_strSavePath = m_strTemp + L"half";
    EXPECT_EQ(1, p2p.SendMessage(WM_SK_EXPORT_P2P_DAY, nDay, reinterpret_cast<LPARAM>(&peer)));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(m_strTemp + L"half.txt"))
        << "the partial file is removed";
    ASSERT_EQ(1u, m_seam.m_boxes.size()) << "the user is told, and no finished box";
    EXPECT_NE(Res(IDS_SK_EXPORT_DONE), m_seam.m_boxes[0].strText);
    // A failure box carries MB_ICONWARNING, which sets it apart from the finished box as well as
    // its text.
    EXPECT_NE(0u, m_seam.m_boxes[0].uType & MB_ICONWARNING);

    // A file that cannot be made at all (its folder is missing) is said too, not passed over.
    m_seam.m_boxes.clear();
    // The folder named missing does not exist under m_strTemp, so the file cannot be created.
    m_seam.m_strSavePath = m_strTemp + L"missing\\day";
    // The message's answer is not checked; only the box counts.
    p2p.SendMessage(WM_SK_EXPORT_P2P_DAY, nDay, reinterpret_cast<LPARAM>(&peer));
    ASSERT_EQ(1u, m_seam.m_boxes.size()) << "the user is told the file was not written";
    EXPECT_NE(Res(IDS_SK_EXPORT_DONE), m_seam.m_boxes[0].strText);
    EXPECT_NE(0u, m_seam.m_boxes[0].uType & MB_ICONWARNING);
}

TEST_F(ContentTest, ExactlyOnePageDisablesEveryButton)
{
    OpenBusyDay(200);
    CreateContent();
    CP2PHistoryView& p2p = *m_content.GetP2PView();
    const CUserID peer = PeerA();
    p2p.SendMessage(WM_SK_SHOW_CONVERSATION, Day(2008, 3, 1).m_nDays,
                    reinterpret_cast<LPARAM>(&peer));
    const PageState& state = p2p.GetBarState();
    EXPECT_EQ(1, state.nTotalPages);
    // With one page all four flags are 0, so their sum is 0; any single flag set would make it at
    // least 1.
    EXPECT_EQ(0, state.bFirst + state.bPrevious + state.bNext + state.bLast);
}

TEST_F(ContentTest, DayDeletesAskTheIndex)
{
    OpenBusyDay(3);
    CreateContent();
    const CUserID peerA = PeerA();
    const CUserID peerB = PeerB();
    // kViewPerson takes a pointer to the peer's ID in lParam. A has two days, 2008-03-01 and
    // 2008-03-02, and the by-date browser lists the same two.
    m_content.SwitchView(kViewPerson, reinterpret_cast<LPARAM>(&peerA));
    CP2PHistoryView& p2p = *m_content.GetP2PView();
    CPeerDateList& dates = p2p.GetPeerDateList();
    ASSERT_EQ(2u, dates.GetDays().size());
    CDateListCtrl& byDate = p2p.GetByDateView().GetDateList();
    ASSERT_EQ(2u, byDate.GetDays().size());

    // A day that B shares: its row goes, the browser keeps the day.
    ASSERT_EQ(Day(2008, 3, 2).m_nDays, dates.GetDays()[0]);
    // The list keeps the newest day first, so 2008-03-01 is picked by SelectDay rather than by
    // row.
    dates.SelectDay(Day(2008, 3, 1));
    EXPECT_TRUE(dates.DeleteSelected());
    ASSERT_EQ(1u, dates.GetDays().size());
    EXPECT_EQ(2u, byDate.GetDays().size());
    // A still has history after this delete, so the main window hears no
    // WM_SK_PERSON_HISTORY_CHANGED.
    EXPECT_TRUE(m_main.Of(WM_SK_PERSON_HISTORY_CHANGED).empty());

    // The peer's only day: 5043 with lParam 0, the rows stay; the browser drops the day.
    EXPECT_TRUE(dates.DeleteSelected());
    const std::vector<Received> gone = m_main.Of(WM_SK_PERSON_HISTORY_CHANGED);
    ASSERT_EQ(1u, gone.size());
    EXPECT_EQ(0, gone[0].lParam);
    EXPECT_EQ(PeerA(), gone[0].id);
    EXPECT_EQ(1u, dates.GetDays().size());
    EXPECT_EQ(1u, byDate.GetDays().size());

    // Cancel deletes nothing and answers false.
    m_content.SwitchView(kViewPerson, reinterpret_cast<LPARAM>(&peerB));
    // m_nBoxAnswer sets what the confirmation box answers.
    m_seam.m_nBoxAnswer = IDCANCEL;
    EXPECT_FALSE(dates.DeleteSelected());
    EXPECT_TRUE(m_pData->HasP2PHistory(PeerB()));
}

TEST_F(ContentTest, SearchCountsAndRefusesWhileRunning)
{
    OpenStandard();
    CreateContent();
    // A default-constructed CSearchItem, named all here, is the scope searched in category 0.
    const CScrollkeepData::CSearchItem all;
    ASSERT_TRUE(m_content.StartSearch(0, all, L"a"));
    EXPECT_FALSE(m_content.StartSearch(0, all, L"b")) << "one search at a time";
    EXPECT_EQ(0, m_content.GetSearchView()->GetList().GetItemCount())
        << "no rows while the worker owns the array";
    // The count box marks the end of the search, so the test pumps until one is shown.
    ASSERT_TRUE(PumpUntil([this] { return !m_seam.m_boxes.empty(); }));
    const int nHits = m_pData->m_arrSearchResults.GetSize();
    EXPECT_GT(nHits, 0);
    CStringW strCount;
    // Resource string 35 is a format that takes the hit count; the box must read exactly that text
    // with nHits filled in.
    strCount.Format(Res(35), nHits);
    EXPECT_EQ(strCount, m_seam.m_boxes[0].strText);
    EXPECT_EQ(nHits, m_content.GetSearchView()->GetList().GetItemCount());
    // Exactly one WM_SK_SEARCH_FINISHED reaches the main window for the search.
    EXPECT_EQ(1u, m_main.Of(WM_SK_SEARCH_FINISHED).size());

    // No hits: the box says 0.
    m_seam.m_boxes.clear();
    // Category 1 with peer A's item narrows the search to A. The text matches nothing, so the box
    // reads 0 and the earlier hits leave the list.
    ASSERT_TRUE(m_content.StartSearch(1, CScrollkeepData::CSearchItem(PeerA()), L"no such text"));
    ASSERT_TRUE(PumpUntil([this] { return !m_seam.m_boxes.empty(); }));
    strCount.Format(Res(35), 0);
    EXPECT_EQ(strCount, m_seam.m_boxes[0].strText);
    EXPECT_EQ(0, m_content.GetSearchView()->GetList().GetItemCount());
}

TEST_F(ContentTest, ClosingDuringASearchWaitsForTheWorker)
{
    // A day of 3000 messages, whose texts are 0 to 2999, is searched for "1", and DestroyWindow
    // follows straight after StartSearch.
    OpenBusyDay(3000);
    CreateContent();
    ASSERT_TRUE(m_content.StartSearch(0, CScrollkeepData::CSearchItem(), L"1"));
    m_content.DestroyWindow();
    // Both the view and the store report no running search once DestroyWindow returns, so
    // destruction has waited for the worker to end.
    EXPECT_FALSE(m_content.IsSearchRunning());
    EXPECT_FALSE(m_pData->IsSearchRunning());
    m_pData.reset();  // the worker is gone: freeing the store is safe
}

TEST_F(ContentTest, ResultCellsReadTheArray)
{
    OpenStandard();
    CreateContent();
    // Category 1 with a default item and the text a1 matches a single message of the standard
    // history, one the owner sent.
    ASSERT_TRUE(m_content.StartSearch(1, CScrollkeepData::CSearchItem(), L"a1"));
    ASSERT_TRUE(PumpUntil([this] { return !m_seam.m_boxes.empty(); }));
    CSearchResultList& list = m_content.GetSearchView()->GetList();
    ASSERT_EQ(1, list.GetItemCount());
    EXPECT_STREQ(L"Me", list.GetItemText(0, 0).GetString()) << "the sender's alias";
    // Column 1 holds resource string 14 for this row, column 2 the message's stamp as text and
    // column 3 its body.
    EXPECT_STREQ(Res(14).GetString(), list.GetItemText(0, 1).GetString());
    EXPECT_STREQ(L"2008-03-01 08:00:00", list.GetItemText(0, 2).GetString());
    EXPECT_STREQ(L"a1 hello", list.GetItemText(0, 3).GetString());
    m_content.ClearSearchResults();
    EXPECT_EQ(0, list.GetItemCount());
}

// Fixture around the search bar CFindDialog over the standard history. 1000 and 1001 are the two
// combo boxes, 1002 the text box, 1003 the search button and 1006 to 1008 the labels.
class SearchBarTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        OpenStandard();
        m_bar.SetData(m_pData.get());
        ASSERT_NE(nullptr, m_bar.Create(m_main));
    }
    void TearDown() override
    {
        if (m_bar.IsWindow())
            m_bar.DestroyWindow();
        ViewsTest::TearDown();
    }
    // Puts text into edit 1002 directly, without key messages.
    void Type(const CStringW& s) { ::SetDlgItemTextW(m_bar, 1002, s); }
    bool ButtonEnabled() const { return ::IsWindowEnabled(::GetDlgItem(m_bar, 1003)) != FALSE; }

    CFindDialog m_bar;
};

TEST_F(SearchBarTest, TextLengths)
{
    Type(L"");
    m_bar.DoSearch();
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_EQ(Res(43), m_seam.m_boxes[0].strText);
    EXPECT_TRUE(ButtonEnabled());
    EXPECT_TRUE(m_main.Of(WM_SK_SEARCH_REQUEST).empty());

    CStringW s;
    // 129 characters is one over the limit: DoSearch beeps and sends nothing. The 128 characters
    // of s.Left(128) are accepted whole, so the bar takes up to 128.
    for (int i = 0; i < 129; ++i) s += L'x';
    Type(s);
    m_bar.DoSearch();
    EXPECT_EQ(1, m_seam.m_nBeeps);
    EXPECT_TRUE(m_main.Of(WM_SK_SEARCH_REQUEST).empty());
    EXPECT_TRUE(ButtonEnabled());

    // The main window's handler answers 1, which accepts the search.
    m_main.m_onSearchRequest = [](WPARAM) { return 1; };
    Type(s.Left(128));
    m_bar.DoSearch();
    EXPECT_EQ(1u, m_main.Of(WM_SK_SEARCH_REQUEST).size());
    EXPECT_EQ(128, m_main.m_strRequestText.GetLength());
    EXPECT_FALSE(ButtonEnabled()) << "enabled again when the search ends";
}

// The letters' own height (the cell without its internal leading) of a font.
int CharacterHeight(HFONT hFont)
{
    // Measures on the screen DC and puts the old font back before releasing it, so hFont ends up
    // unselected and the caller can delete it. For example, tmHeight 15 with tmInternalLeading 3
    // gives 12, the height the label and button checks expect.
    HDC hDC = ::GetDC(nullptr);
    HGDIOBJ hOld = ::SelectObject(hDC, hFont);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(hDC, &tm);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(nullptr, hDC);
    return tm.tmHeight - tm.tmInternalLeading;
}

RECT RectIn(HWND hParent, HWND hChild)
{
    // Turns the child's screen rectangle into the parent's client coordinates; MapWindowPoints
    // converts both corners as two POINTs.
    RECT rc{};
    ::GetWindowRect(hChild, &rc);
    ::MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

TEST_F(SearchBarTest, LabelsHugTheirControlsAndBothButtonsAreSkinned)
{
    const struct {
        int nLabel;
        int nControl;
    } pairs[] = {{1006, 1000}, {1007, 1001}, {1008, 1002}};
    // xPrevious holds the previous control's right edge, so the pairs must run left to right
    // without overlapping.
    int xPrevious = 0;
    for (int i = 0; i < 3; ++i) {
        const RECT rcLabel = RectIn(m_bar, ::GetDlgItem(m_bar, pairs[i].nLabel));
        const RECT rcControl = RectIn(m_bar, ::GetDlgItem(m_bar, pairs[i].nControl));
        EXPECT_GE(rcLabel.left, xPrevious) << "label " << pairs[i].nLabel;
        EXPECT_LE(rcLabel.right, rcControl.left) << "label " << pairs[i].nLabel;
        // A label must end before its control and no more than 8 pixels from it.
        EXPECT_LE(rcControl.left - rcLabel.right, 8) << "label " << pairs[i].nLabel;
        // The whole text fits in the label's font.
        const CSkinLabel& label = m_bar.GetLabel(i);
        // The font is rebuilt from the label's face, height and style through Skin::LabelLogFont,
        // then measured and deleted.
        LOGFONTW lf = Skin::LabelLogFont(label.GetFace(), label.GetFontHeight(), label.GetStyle());
        HFONT hFont = ::CreateFontIndirectW(&lf);
        ASSERT_NE(nullptr, hFont);
        EXPECT_EQ(12, CharacterHeight(hFont)) << "label " << pairs[i].nLabel;
        HDC hDC = ::GetDC(nullptr);
        HGDIOBJ hOld = ::SelectObject(hDC, hFont);
        SIZE size{};
        ::GetTextExtentPoint32W(hDC, label.m_strText, label.m_strText.GetLength(), &size);
        ::SelectObject(hDC, hOld);
        ::ReleaseDC(nullptr, hDC);
        ::DeleteObject(hFont);
        EXPECT_FALSE(label.m_strText.IsEmpty());
        EXPECT_GE(rcLabel.right - rcLabel.left, size.cx) << "label " << pairs[i].nLabel;
        xPrevious = rcControl.right;
    }

    // The two buttons follow in a row, on the same picture, with the same readable caption.
    const RECT rcSearch = RectIn(m_bar, m_bar.GetSearchButton());
    const RECT rcResults = RectIn(m_bar, m_bar.GetResultsButton());
    EXPECT_GE(rcSearch.left, xPrevious);
    EXPECT_LE(rcSearch.right, rcResults.left);
    // The results button is 21 pixels high. Its image list's icon width must equal the button's
    // width, so the picture covers it from edge to edge.
    EXPECT_EQ(21, rcResults.bottom - rcResults.top);
    EXPECT_EQ(rcSearch.top, rcResults.top);
    for (const CSkinBitmapButton* pButton : {&m_bar.GetSearchButton(), &m_bar.GetResultsButton()}) {
        ASSERT_NE(nullptr, pButton->m_hWnd);
        EXPECT_NE(nullptr, pButton->GetImageList());
        ASSERT_NE(nullptr, pButton->GetTextFont());
        EXPECT_EQ(12, CharacterHeight(pButton->GetTextFont()));
        EXPECT_EQ(RGB(255, 255, 255), pButton->GetCurrentTextColor());
    }
    int cxImage = 0;
    int cyImage = 0;
    ::ImageList_GetIconSize(m_bar.GetResultsButton().GetImageList(), &cxImage, &cyImage);
    EXPECT_EQ(rcResults.right - rcResults.left, cxImage) << "the picture spans the button";

    // A click on the skinned results button still asks for the results pane.
    ::SendMessageW(m_bar, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED),
                   reinterpret_cast<LPARAM>(m_bar.GetResultsButton().m_hWnd));
    const std::vector<Received> shown = m_main.Of(WM_SK_TREE_SELECT);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(static_cast<WPARAM>(kViewSearch), shown[0].wParam);
}

TEST_F(SearchBarTest, EnterSearchesAndSelectsTheText)
{
    m_main.m_onSearchRequest = [](WPARAM) { return 1; };
    Type(L"hello");
    ::SendMessageW(::GetDlgItem(m_bar, 1002), WM_CHAR, 13, 0);
    EXPECT_EQ(1u, m_main.Of(WM_SK_SEARCH_REQUEST).size());
    DWORD dwStart = 0;
    DWORD dwEnd = 0;
    ::SendMessageW(::GetDlgItem(m_bar, 1002), EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart),
                   reinterpret_cast<LPARAM>(&dwEnd));
    EXPECT_EQ(0u, dwStart);
    EXPECT_EQ(5u, dwEnd);
}

TEST_F(SearchBarTest, PresetKeepsTheWholeIdAndARefusalEnablesTheButton)
{
    const CUserID pair = skdb_test::PeerPair();
    // WM_SK_SEARCH_PRESET takes what to search in wParam, here a pointer to a two-part ID, and its
    // kind in lParam. Kind 1 picks item 1 in combo 1000 and an entry past the first in combo 1001.
    m_bar.SendMessage(WM_SK_SEARCH_PRESET, reinterpret_cast<WPARAM>(&pair), 1);
    EXPECT_EQ(1, static_cast<int>(::SendDlgItemMessageW(m_bar, 1000, CB_GETCURSEL, 0, 0)));
    EXPECT_GT(static_cast<int>(::SendDlgItemMessageW(m_bar, 1001, CB_GETCURSEL, 0, 0)), 0);
    Type(L"p1");
    m_bar.DoSearch();  // the recording main window answers 0: refused
    EXPECT_EQ(1, m_main.m_nRequestCategory);
    // Both halves of the ID reach the request, not only the first.
    EXPECT_EQ(pair.GetPart1(), m_main.m_requestItem.m_dwPart1);
    EXPECT_EQ(pair.GetPart2(), m_main.m_requestItem.m_dwPart2);
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_EQ(Res(36), m_seam.m_boxes[0].strText);
    EXPECT_TRUE(ButtonEnabled()) << "no search runs: the button is usable again";

    // The persons root: category 1, the first item, item 0.
    m_bar.SendMessage(WM_SK_SEARCH_PRESET, 0, 1);
    EXPECT_EQ(0, static_cast<int>(::SendDlgItemMessageW(m_bar, 1001, CB_GETCURSEL, 0, 0)));
    m_bar.DoSearch();
    EXPECT_TRUE(m_main.m_requestItem.IsAll());

    // A meeting day.
    const int nDay = Day(2008, 3, 2).m_nDays;
    // Kind 3 takes a pointer to a day number and sends category 2. Kind 4 below takes a group
    // number directly in wParam and sends category 3, so preset kinds and request categories are
    // numbered differently.
    m_bar.SendMessage(WM_SK_SEARCH_PRESET, reinterpret_cast<WPARAM>(&nDay), 3);
    m_bar.DoSearch();
    EXPECT_EQ(2, m_main.m_nRequestCategory);
    EXPECT_EQ(nDay, m_main.m_requestItem.GetNumber());

    // A group; then a person the bar does not list (no history): the first item.
    m_bar.SendMessage(WM_SK_SEARCH_PRESET, skdm_test::kGroupOps, 4);
    m_bar.DoSearch();
    EXPECT_EQ(3, m_main.m_nRequestCategory);
    EXPECT_EQ(skdm_test::kGroupOps, m_main.m_requestItem.GetNumber());
    const CUserID nobody = skdm_test::PeerNoHistory();
    // An ID the bar does not list keeps kind 1 chosen but falls back to item 0 in combo 1001.
    m_bar.SendMessage(WM_SK_SEARCH_PRESET, reinterpret_cast<WPARAM>(&nobody), 1);
    EXPECT_EQ(1, static_cast<int>(::SendDlgItemMessageW(m_bar, 1000, CB_GETCURSEL, 0, 0)));
    EXPECT_EQ(0, static_cast<int>(::SendDlgItemMessageW(m_bar, 1001, CB_GETCURSEL, 0, 0)));
}

class PageBarTest : public ViewsTest {};

TEST_F(PageBarTest, ButtonsFollowTheStateAndTheLabelWidthTheLanguage)
{
    // Languages 0 and 2 give label 1007 layout widths of 18 and 25 pixels. The label takes its
    // text's width when that is wider: a text 30 pixels wide gives 30 in both.
    for (int nLanguage : {0, 2}) {
        CPageBar bar;
        bar.SetLanguage(nLanguage);
        ASSERT_NE(nullptr, bar.Create(m_main));
        bar.SetWindowPos(nullptr, 0, 0, 400, 25, SWP_NOZORDER);
        RECT rc = {};
        ::GetWindowRect(::GetDlgItem(bar, 1007), &rc);
        // The layout's width, or the text's where that is wider.
        EXPECT_EQ(std::max(nLanguage == 2 ? 25 : 18, bar.GetLabel(1007).GetTextWidth()),
                  rc.right - rc.left);
        // 204 to 207 are the first, previous, next and last buttons; with no state set, all of
        // them are off.
        for (int nID = 204; nID <= 207; ++nID)
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(bar, nID)));
        // Page 3 of 3 in P2P mode with the first and previous flags set, as on the last page.
        PageState state = {1, 1, 0, 0, 3, 3, kPageModeP2P};
        bar.SetPageState(state);
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(bar, 204)));
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(bar, 207)));
        // 1006 is the page edit, which shows the current page.
        wchar_t sz[16] = {};
        ::GetDlgItemTextW(bar, 1006, sz, 16);
        EXPECT_STREQ(L"3", sz);
        // Next on the last page and an edit above the total are ignored.
        bar.SendMessage(WM_COMMAND, 206, 0);
        ::SetDlgItemTextW(bar, 1006, L"9");
        ::SendMessageW(::GetDlgItem(bar, 1006), WM_CHAR, 13, 0);
        // The state is unchanged and the first button is still on, so an ignored command leaves no
        // button disabled.
        EXPECT_EQ(3, bar.GetPageState().nCurPage);
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(bar, 204)));
        bar.DestroyWindow();
    }
}

// After every state change the bar looks exactly as after a full repaint: the buttons' states,
// the page edit and the page-count label, whatever the bar showed before.
TEST_F(PageBarTest, EveryStateChangePaintsAsAFullRepaint)
{
    CPageBar bar;
    ASSERT_NE(nullptr, bar.Create(m_main));
    bar.SetWindowPos(nullptr, 0, 0, 290, 25, SWP_NOZORDER | SWP_SHOWWINDOW);
    bar.UpdateWindow();
    // Each state is painted over the one before it. Going from page 3 of 3 to a one-page day, or
    // to an empty bar, must clear the old page texts and button states.
    const PageState states[] = {
        {1, 1, 0, 0, 3, 3, kPageModeP2P},  // the last of three pages
        {0, 0, 0, 0, 1, 1, kPageModeP2P},  // a one-page day after a three-page one
        {1, 1, 1, 1, 4, 12, kPageModeGroup}, {0, 0, 1, 1, 1, 12, kPageModeGroup},
        {0, 0, 0, 0, 0, 0, kPageModeMeet},  // nothing shown
        {1, 1, 0, 0, 7, 7, kPageModeMeet},
    };
    for (size_t i = 0; i < sizeof(states) / sizeof(states[0]); ++i) {
        // After each change the bar's own update is captured, then a forced full redraw of the bar
        // and its children is captured; the two must match pixel for pixel.
        bar.SetPageState(states[i]);
        PumpPending();
        bar.UpdateWindow();
        const sktest::WindowPixels after = sktest::CaptureWindowPixels(bar);
        ASSERT_FALSE(after.bits.empty());
        bar.RedrawWindow(nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        PumpPending();
        const sktest::WindowPixels full = sktest::CaptureWindowPixels(bar);
        EXPECT_EQ(0u, after.CountDifferences(full)) << "state " << i;
    }
    // A click disables every button until the pane answers: painted as a full repaint too.
    bar.SetPageState(states[2]);
    PumpPending();
    bar.EnableButtons(false);
    PumpPending();
    bar.UpdateWindow();
    const sktest::WindowPixels after = sktest::CaptureWindowPixels(bar);
    bar.RedrawWindow(nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(0u, after.CountDifferences(sktest::CaptureWindowPixels(bar)));
    bar.DestroyWindow();
}

// Every label of the page bar and of the search bar shows its whole text, in each language of the
// staged program folder, without covering its neighbours.
TEST_F(PageBarTest, LabelsFitTheirTextsInEveryLanguage)
{
    // The main window is widened to 900 so the 880-wide search bar placed below fits inside it.
    m_main.SetWindowPos(nullptr, 0, 0, 900, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    for (int nLanguage = 1; nLanguage <= 3; ++nLanguage) {
        // Language n uses the n-th staged tag, kStageLanguages[n - 1]; the scope object lives for
        // one pass of the loop.
        const wchar_t* pszTag = sktest::kStageLanguages[nLanguage - 1];
        sktest::ResourceLanguageScope language(pszTag);
        ASSERT_TRUE(language.IsLoaded()) << pszTag;
        CPageBar bar;
        bar.SetLanguage(nLanguage);
        ASSERT_NE(nullptr, bar.Create(m_main));
        bar.SetWindowPos(nullptr, 0, 0, 290, 25, SWP_NOZORDER | SWP_SHOWWINDOW);
        // A total of 12345 pages gives the count label a five-digit number to fit.
        bar.SetPageState(PageState{1, 1, 1, 1, 2, 12345, kPageModeP2P});
        const struct {
            int nLabel;
            int nLeft;   // the control to its left
            int nRight;  // the control to its right
        } labels[] = {{1007, 205, 1006}, {1008, 1006, 206}};
        for (const auto& l : labels) {
            const RECT rc = RectIn(bar, ::GetDlgItem(bar, l.nLabel));
            const int cxText = bar.GetLabel(l.nLabel).GetTextWidth();
            EXPECT_GT(cxText, 0) << pszTag << " label " << l.nLabel;
            EXPECT_GE(rc.right - rc.left, cxText) << pszTag << " label " << l.nLabel;
            EXPECT_LE(RectIn(bar, ::GetDlgItem(bar, l.nLeft)).right, rc.left)
                << pszTag << " label " << l.nLabel;
            EXPECT_LE(rc.right, RectIn(bar, ::GetDlgItem(bar, l.nRight)).left)
                << pszTag << " label " << l.nLabel;
        }
        // The first button, 204, must not be pushed past the bar's left edge by wider labels.
        EXPECT_GE(RectIn(bar, ::GetDlgItem(bar, 204)).left, 0) << pszTag;
        PumpPending();
        bar.UpdateWindow();
        // Each language's bar is saved as a bitmap named after its tag.
        sktest::SaveWindowShot(bar,
                               sktest::ShotPath(CStringW(L"views_pagebar_") + pszTag + L".bmp"));
        bar.DestroyWindow();

        CFindDialog find;
        find.SetData(m_pData.get());
        ASSERT_NE(nullptr, find.Create(m_main));
        // The search bar's three labels must also be at least as wide as their texts in this
        // language.
        for (int i = 0; i < 3; ++i) {
            const CSkinLabel& label = find.GetLabel(i);
            const RECT rc = RectIn(find, label);
            EXPECT_FALSE(label.m_strText.IsEmpty()) << pszTag << " search label " << i;
            EXPECT_GE(rc.right - rc.left, label.GetTextWidth()) << pszTag << " search label " << i;
        }
        find.SetWindowPos(nullptr, 0, 40, 880, 30, SWP_NOZORDER | SWP_SHOWWINDOW);
        PumpPending();
        find.UpdateWindow();
        sktest::SaveWindowShot(find,
                               sktest::ShotPath(CStringW(L"views_searchbar_") + pszTag + L".bmp"));
        find.DestroyWindow();
    }
}

}  // namespace
