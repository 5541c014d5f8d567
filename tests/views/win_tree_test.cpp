// The left tree on the standard fixture: shape, texts, selection notices, menus, deletes and
// exports.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "LeftTreeView.h"
#include "ViewerMessages.h"
#include "win_views_support.h"

using namespace viewtest;
using skdb_test::Owner;
using skdb_test::PeerA;
using skdb_test::PeerB;
using skdb_test::PeerPair;

namespace {

// Fixture with the standard history open and the tree built as a child of the recording main
// window. The received list is cleared last, so whatever Build sent is dropped and each test sees
// only the notices its own steps cause.
class TreeTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        OpenStandard();
        // The store is attached before the window exists and before Build fills the nodes.
        m_tree.SetData(m_pData.get());
        RECT rc = {0, 0, 200, 400};
        ASSERT_NE(nullptr, m_tree.Create(m_main, &rc, nullptr,
                                         WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                             TVS_LINESATROOT | TVS_SHOWSELALWAYS));
        m_tree.Build();
        // ShapeAndTexts shows Build leaves the persons root selected; clearing here keeps that
        // selection's notices out of every test.
        m_main.m_received.clear();
    }
    void TearDown() override
    {
        // A test may already have destroyed the tree, hence the check; the base TearDown then
        // destroys the main window and releases the store.
        if (m_tree.IsWindow())
            m_tree.DestroyWindow();
        ViewsTest::TearDown();
    }

    // Walks only the direct children of hParent, in tree order, so tests can check both order and
    // count; the vector is empty when there are no children.
    std::vector<std::wstring> ChildTexts(HTREEITEM hParent) const
    {
        std::vector<std::wstring> texts;
        for (HTREEITEM h = m_tree.GetChildItem(hParent); h != nullptr;
             h = m_tree.GetNextSiblingItem(h))
            texts.push_back(m_tree.GetItemText(h).GetString());
        return texts;
    }
    // Returns the first direct child whose text equals pszText exactly, or null when none does;
    // tests use null to show a node was removed.
    HTREEITEM Child(HTREEITEM hParent, const wchar_t* pszText) const
    {
        for (HTREEITEM h = m_tree.GetChildItem(hParent); h != nullptr;
             h = m_tree.GetNextSiblingItem(h))
            if (m_tree.GetItemText(h) == pszText)
                return h;
        return nullptr;
    }
    // Right-clicks a node as the tree would, the seam answering the menu with nCommand.
    void MenuOn(HTREEITEM h, int nCommand)
    {
        // Set before the click, because the seam returns this value from ShowPopupMenu while
        // OnRClick runs; 0 means no command is chosen.
        m_seam.m_nMenuAnswer = nCommand;
        CLeftTreeItem* pNode = m_tree.NodeOf(h);
        ASSERT_NE(nullptr, pNode);
        // The node is recorded as the menu node before OnRClick runs, at a fixed client point.
        m_tree.SetMenuNode(pNode);
        pNode->OnRClick(POINT{10, 10}, m_tree);
    }
    // Builds a day text from the Res(37) format with year, month and day, which the tests expect
    // to equal the text of a meeting-day node.
    CStringW DayText(int y, int m, int d) const
    {
        CStringW s;
        s.Format(Res(37), y, m, d);
        return s;
    }

    CLeftTreeView m_tree;
};

TEST_F(TreeTest, ShapeAndTexts)
{
    HTREEITEM hTop = m_tree.GetTopRoot();
    ASSERT_NE(nullptr, hTop);
    // The top root is also the first root-level item of the control.
    EXPECT_EQ(hTop, m_tree.GetRootItem());
    EXPECT_EQ(Res(82), m_tree.GetItemText(hTop));
    // Exactly four children under the top root, in this order.
    EXPECT_EQ((std::vector<std::wstring>{Res(14).GetString(), Res(15).GetString(),
                                         Res(47).GetString(), Res(83).GetString()}),
              ChildTexts(hTop));
    // Persons with history, latest conversation first: Bob (03-03), then the pair (03-02 18:00),
    // then Alice (03-02 09:05); Nobody has no history.
    const std::vector<std::wstring> persons = ChildTexts(m_tree.GetPersonsRoot());
    // Only the first and last are checked by text; the middle entry is the pair.
    ASSERT_EQ(3u, persons.size());
    EXPECT_EQ(L"Bob", persons[0]);
    EXPECT_EQ(L"Alice", persons[2]);
    // Meeting days newest first (three meetings on 03-01, 03-01, 03-02 give two days).
    EXPECT_EQ((std::vector<std::wstring>{DayText(2008, 3, 2).GetString(),
                                         DayText(2008, 3, 1).GetString()}),
              ChildTexts(m_tree.GetMeetingsRoot()));
    // The fixture has two groups.
    EXPECT_EQ(2u, ChildTexts(m_tree.GetGroupsRoot()).size());
    EXPECT_EQ(m_tree.GetPersonsRoot(), m_tree.GetSelectedItem());
}

TEST_F(TreeTest, SelectionNoticesPerNode)
{
    // Selecting the top root must not reach the main window at all.
    m_tree.SelectItem(m_tree.GetTopRoot());
    EXPECT_TRUE(m_main.m_received.empty()) << "the top root sends nothing";

    m_tree.SelectItem(m_tree.GetPersonsRoot());
    // Two notices per node: first the tree-select with the node's code in wParam, then the
    // selection preset with its type in lParam. Here wParam is 0, so the recorder copies no ID.
    ASSERT_EQ(2u, m_main.m_received.size());
    EXPECT_EQ(WM_SK_TREE_SELECT, m_main.m_received[0].uMsg);
    EXPECT_EQ(1u, m_main.m_received[0].wParam);
    EXPECT_EQ(WM_SK_SELECTION_PRESET, m_main.m_received[1].uMsg);
    EXPECT_EQ(0u, m_main.m_received[1].wParam);
    EXPECT_EQ(1, m_main.m_received[1].lParam);

    m_main.m_received.clear();
    // The first meeting child is the newest day, 2008-03-02, as ShapeAndTexts shows.
    HTREEITEM hDay = m_tree.GetChildItem(m_tree.GetMeetingsRoot());
    m_tree.SelectItem(hDay);
    const int nDay = skdb_test::Day(2008, 3, 2).m_nDays;
    ASSERT_EQ(2u, m_main.m_received.size());
    EXPECT_EQ(4u, m_main.m_received[0].wParam);
    // The day goes by value in the tree-select's lParam, and by pointer in the preset of type 3;
    // the recorder copies the pointed-at int into nValue.
    EXPECT_EQ(nDay, m_main.m_received[0].lParam);
    EXPECT_EQ(3, m_main.m_received[1].lParam);
    EXPECT_EQ(nDay, m_main.m_received[1].nValue);

    m_main.m_received.clear();
    // For a person node both notices carry a pointer to the ID, which the recorder copies into id.
    m_tree.SelectItem(Child(m_tree.GetPersonsRoot(), L"Alice"));
    ASSERT_EQ(2u, m_main.m_received.size());
    EXPECT_EQ(2u, m_main.m_received[0].wParam);
    EXPECT_EQ(PeerA(), m_main.m_received[0].id);
    EXPECT_EQ(PeerA(), m_main.m_received[1].id);

    m_main.m_received.clear();
    // The groups root sends code 5 with lParam -1, then a preset of type 4.
    m_tree.SelectItem(m_tree.GetGroupsRoot());
    ASSERT_EQ(2u, m_main.m_received.size());
    EXPECT_EQ(5u, m_main.m_received[0].wParam);
    EXPECT_EQ(-1, m_main.m_received[0].lParam);
    EXPECT_EQ(4, m_main.m_received[1].lParam);

    m_main.m_received.clear();
    // The search node sends the tree-select only, with no preset.
    m_tree.SelectItem(m_tree.GetSearchNode());
    ASSERT_EQ(1u, m_main.m_received.size());
    EXPECT_EQ(9u, m_main.m_received[0].wParam);
}

TEST_F(TreeTest, SelectByKindRecordsOrSelects)
{
    // Without kViewSelectFlag the kind is only recorded and the selection stays as it was.
    m_tree.SelectByKind(kViewSearch, 0);
    EXPECT_EQ(kViewSearch, m_tree.GetSelectedKind());
    EXPECT_NE(m_tree.GetSearchNode(), m_tree.GetSelectedItem());
    m_tree.SelectByKind(kViewSearch | kViewSelectFlag, 0);
    EXPECT_EQ(m_tree.GetSearchNode(), m_tree.GetSelectedItem());
    const CUserID pair = PeerPair();
    // For a person, lParam points at the CUserID to select.
    m_tree.SelectByKind(kViewPerson | kViewSelectFlag, reinterpret_cast<LPARAM>(&pair));
    CUserID id;
    ASSERT_TRUE(m_tree.GetSelectedPersonId(id));
    EXPECT_EQ(pair, id);
    EXPECT_FALSE(m_tree.SelectPerson(CUserID(90001, 11))) << "both parts must match";
    // Groups are selected by their number, which GetSelectedGroupId then returns.
    EXPECT_TRUE(m_tree.SelectGroup(skdm_test::kGroupOps));
    int nGroup = 0;
    EXPECT_TRUE(m_tree.GetSelectedGroupId(nGroup));
    EXPECT_EQ(skdm_test::kGroupOps, nGroup);
}

TEST_F(TreeTest, MenusAfterPrepare)
{
    // One menu check: the root getter as a member pointer, whether to right-click its first child
    // instead of the root, the commands that must be listed and enabled, and the commands that
    // must not be listed at all.
    struct Case {
        HTREEITEM (CLeftTreeView::*pfnRoot)() const;
        bool bChild;
        std::vector<int> present;
        std::vector<int> absent;
    };
    const Case cases[] = {
        {&CLeftTreeView::GetPersonsRoot, false, {40005, 40006}, {40001, 40003}},
        {&CLeftTreeView::GetPersonsRoot, true, {40001, 40003}, {40005, 40006}},
        {&CLeftTreeView::GetMeetingsRoot, false, {40007, 40008}, {40002, 40004}},
        {&CLeftTreeView::GetMeetingsRoot, true, {40002, 40004}, {40007, 40008}},
        {&CLeftTreeView::GetGroupsRoot, false, {40041, 40008}, {40040, 40004}},
        {&CLeftTreeView::GetGroupsRoot, true, {40040, 40004}, {40041, 40008}},
    };
    for (const Case& c : cases) {
        HTREEITEM hRoot = (m_tree.*c.pfnRoot)();
        HTREEITEM h = c.bChild ? m_tree.GetChildItem(hRoot) : hRoot;
        // Cleared so that m_menus[0] is this node's popup.
        m_seam.m_menus.clear();
        MenuOn(h, 0);
        ASSERT_EQ(1u, m_seam.m_menus.size());
        const std::vector<int>& items = m_seam.m_menus[0];
        // Only the positive ID is looked for, so a present command must also be enabled; the seam
        // records grayed commands negated.
        for (int n : c.present)
            EXPECT_NE(items.end(), std::find(items.begin(), items.end(), n)) << n;
        for (int n : c.absent) {
            // Absent commands are looked for in both signs, so a grayed copy also fails.
            EXPECT_EQ(items.end(), std::find(items.begin(), items.end(), n)) << n;
            EXPECT_EQ(items.end(), std::find(items.begin(), items.end(), -n)) << n;
        }
        EXPECT_EQ(h, m_tree.GetSelectedItem()) << "preparing selects the node";
    }
    m_seam.m_menus.clear();
    // For the search node no popup is shown, not even an empty one.
    MenuOn(m_tree.GetSearchNode(), 0);
    EXPECT_TRUE(m_seam.m_menus.empty()) << "the search node has no menu";
}

TEST_F(TreeTest, AllPersonsCommandsAreGrayedWithNoPersonLeft)
{
    // Only the tree's person nodes go; the store keeps its history.
    m_tree.DeleteChildren(m_tree.GetPersonsRoot());
    MenuOn(m_tree.GetPersonsRoot(), 0);
    ASSERT_EQ(1u, m_seam.m_menus.size());
    const std::vector<int>& items = m_seam.m_menus[0];
    // Negative IDs: both all-persons commands are listed but grayed.
    EXPECT_NE(items.end(), std::find(items.begin(), items.end(), -40005));
    EXPECT_NE(items.end(), std::find(items.begin(), items.end(), -40006));
}

TEST_F(TreeTest, DeletesAnswerTrueOnlyWhenSomethingWent)
{
    // Wrong kind: with a person selected, the meeting-day and group deletes do nothing, ask
    // nothing.
    ASSERT_TRUE(m_tree.SelectPerson(PeerA()));
    // Neither call asks anything or touches the three meetings while a person is selected.
    EXPECT_FALSE(m_tree.DeleteSelectedMeetingDate());
    int nGroup = 0;
    bool bDayEmptied = false;
    EXPECT_FALSE(m_tree.DeleteSelectedGroup(nGroup, bDayEmptied));
    EXPECT_TRUE(m_seam.m_boxes.empty());
    EXPECT_EQ(3, m_pData->m_arrMeetings.GetSize());

    // Cancel.
    m_seam.m_nBoxAnswer = IDCANCEL;
    EXPECT_FALSE(m_tree.DeleteSelectedPerson());
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_EQ(static_cast<UINT>(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
              m_seam.m_boxes[0].uType);
    CStringW strAsk;
    // The question is the Res(16) format filled with the person's name.
    strAsk.Format(Res(16), L"Alice");
    EXPECT_EQ(strAsk, m_seam.m_boxes[0].strText);
    // After the cancel, both the store and the tree still hold the person.
    EXPECT_TRUE(m_pData->HasP2PHistory(PeerA()));
    EXPECT_NE(nullptr, m_tree.GetChildItem(m_tree.GetPersonsRoot()));

    // OK.
    m_seam.m_nBoxAnswer = IDOK;
    // Alice is still selected, and the answer is now IDOK.
    EXPECT_TRUE(m_tree.DeleteSelectedPerson());
    EXPECT_FALSE(m_pData->HasP2PHistory(PeerA()));
    EXPECT_EQ(nullptr, Child(m_tree.GetPersonsRoot(), L"Alice"));

    // Groups root selected: asked, then nothing deleted.
    m_tree.SelectItem(m_tree.GetGroupsRoot());
    m_seam.m_boxes.clear();
    EXPECT_FALSE(m_tree.DeleteSelectedGroup(nGroup, bDayEmptied));
    EXPECT_EQ(1u, m_seam.m_boxes.size());
    EXPECT_EQ(2u, ChildTexts(m_tree.GetGroupsRoot()).size());

    // A meeting day.
    m_tree.SelectItem(m_tree.GetChildItem(m_tree.GetMeetingsRoot()));
    EXPECT_TRUE(m_tree.DeleteSelectedMeetingDate());
    EXPECT_EQ(2, m_pData->m_arrMeetings.GetSize());
    EXPECT_EQ(1u, ChildTexts(m_tree.GetMeetingsRoot()).size());
}

TEST_F(TreeTest, ARefusedDeleteKeepsTheNodesAndSaysSo)
{
    // Another connection holds the write lock: the store's delete gives up.
    skdb_test::CRawDb blocker(DbPath(Owner()), false);
    ASSERT_TRUE(blocker.Ok());
    blocker.MustExec("begin exclusive;");
    ASSERT_TRUE(m_tree.SelectPerson(PeerB()));
    HWND hParentSpy = m_main;
    (void)hParentSpy;
    // The lock is released only after the call, so only the refused delete is seen.
    EXPECT_FALSE(m_tree.DeleteSelectedPerson());
    blocker.MustExec("rollback;");
    EXPECT_NE(nullptr, Child(m_tree.GetPersonsRoot(), L"Bob"));
    EXPECT_TRUE(m_pData->HasP2PHistory(PeerB()));
    // Two boxes: the question, then a warning about the refusal.
    ASSERT_EQ(2u, m_seam.m_boxes.size());
    EXPECT_NE(0u, m_seam.m_boxes[1].uType & MB_ICONWARNING);
    // No persons-changed notice is sent when nothing was deleted.
    EXPECT_TRUE(m_main.Of(WM_SK_PERSONS_CHANGED).empty());
}

TEST_F(TreeTest, ExportsProposeNamesAndWriteTxt)
{
    // A group name with characters a file name cannot hold is cleaned.
    m_pData->m_mapGroups[skdm_test::kGroupOps]->m_strName = L"a/b:c";
    ASSERT_TRUE(m_tree.SelectGroup(skdm_test::kGroupOps));
    m_seam.m_strSavePath = m_strTemp + L"ops";
    m_tree.ExportSelectedGroup();
    ASSERT_EQ(1u, m_seam.m_proposed.size());
    // Each of '/' and ':' becomes '_' in the proposed name.
    EXPECT_STREQ(L"a_b_c(1002).txt", m_seam.m_proposed[0].GetString());
    // The dialog receives the full OPENFILENAMEW size.
    EXPECT_EQ(sizeof(OPENFILENAMEW), m_seam.m_dwLastOfnSize);
    // An answer without an extension is written with ".txt" appended.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(m_strTemp + L"ops.txt"));
    ASSERT_EQ(1u, m_seam.m_boxes.size());
    // A Res(52) box confirms the export.
    EXPECT_EQ(Res(52), m_seam.m_boxes[0].strText);

    // A person: the ID text; a name holding ".txt" gets nothing appended.
    ASSERT_TRUE(m_tree.SelectPerson(PeerA()));
    // The answered path already holds ".txt", so it is written exactly as answered.
    m_seam.m_strSavePath = m_strTemp + L"alice.txt.log";
    m_tree.ExportSelectedPerson();
    // A person's proposed name is the ID text plus ".txt".
    EXPECT_EQ(PeerA().FormatW() + L".txt", m_seam.m_proposed[1]);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(m_strTemp + L"alice.txt.log"));

    // Cancelled: nothing written, no box.
    m_seam.m_strSavePath.Empty();
    m_seam.m_boxes.clear();
    m_tree.ExportAllPersons();
    EXPECT_TRUE(m_seam.m_boxes.empty());

    // No meeting: an empty file and no box.
    m_pData->m_arrMeetings.RemoveAll();
    m_seam.m_strSavePath = m_strTemp + L"meetings";
    m_tree.ExportAllMeetings();
    EXPECT_TRUE(m_seam.m_boxes.empty());
    WIN32_FILE_ATTRIBUTE_DATA fad = {};
    ASSERT_TRUE(::GetFileAttributesExW(m_strTemp + L"meetings.txt", GetFileExInfoStandard, &fad));
    // The file exists but is empty.
    EXPECT_EQ(0u, fad.nFileSizeLow);
}

// The selected node stays plainly visible while the focus is elsewhere (the usual state while
// reading a pane): its text rectangle is filled with the lists' selection colour.
TEST_F(TreeTest, SelectionStaysVisibleWithoutFocus)
{
    HTREEITEM h = m_tree.GetChildItem(m_tree.GetPersonsRoot());
    ASSERT_NE(nullptr, h);
    m_tree.SelectItem(h);
    ::SetFocus(m_main);
    ASSERT_NE(m_tree.m_hWnd, ::GetFocus());
    // RDW_UPDATENOW paints before the capture reads the pixels.
    m_tree.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT rc = {};
    // TRUE asks for the text rectangle only, which is the area the fill must cover.
    ASSERT_TRUE(TreeView_GetItemRect(m_tree, h, &rc, TRUE));
    const sktest::WindowPixels pixels = sktest::CaptureWindowPixels(m_tree);
    // The capture must be wider than the rectangle, so the row-major index y * cx + x stays inside
    // the buffer.
    ASSERT_GT(pixels.cx, rc.right);
    const DWORD dwFill = 0x0A246A;  // RGB(10, 36, 106) as the capture holds it, 0x00RRGGBB
    size_t nFill = 0, nAll = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x, ++nAll)
            nFill += pixels.bits[static_cast<size_t>(y * pixels.cx + x)] == dwFill ? 1 : 0;
    }
    // More than half the pixels must be the fill; the rest may be glyph pixels of the text.
    EXPECT_GT(nFill * 2, nAll) << nFill << " of " << nAll << " pixels in the selection colour";
    sktest::SaveWindowShot(m_tree, sktest::ShotPath(L"views_tree_unfocused.bmp"));
}

TEST_F(TreeTest, AddAndRemoveKeepOrders)
{
    BX_DateEx day;
    day.SetDate(2008, 3, 5);
    // The second add finds 03-05 already shown, so the count becomes three, not four, and the
    // newest day comes first.
    m_tree.AddMeetingDate(day.m_nDays);
    m_tree.AddMeetingDate(day.m_nDays);  // a day already shown keeps its one node
    const std::vector<std::wstring> days = ChildTexts(m_tree.GetMeetingsRoot());
    ASSERT_EQ(3u, days.size());
    EXPECT_EQ(std::wstring(DayText(2008, 3, 5).GetString()), days[0]);
    // Removing the day brings the count back to two.
    m_tree.RemoveMeetingDate(day.m_nDays);
    EXPECT_EQ(2u, ChildTexts(m_tree.GetMeetingsRoot()).size());

    m_tree.RemovePerson(PeerB());
    EXPECT_EQ(nullptr, Child(m_tree.GetPersonsRoot(), L"Bob"));
    // AddPerson alone is not checked for order; SortPersons then puts Bob, the latest
    // conversation, first again.
    m_tree.AddPerson(PeerB());
    m_tree.SortPersons();
    EXPECT_EQ(L"Bob", ChildTexts(m_tree.GetPersonsRoot())[0]);

    // The two groups of the fixture answer differently.
    EXPECT_TRUE(m_tree.RemoveGroup(skdm_test::kGroupOps));
    EXPECT_FALSE(m_tree.RemoveGroup(skdm_test::kGroupRnD));
    // After a group goes, the groups root is selected.
    EXPECT_EQ(m_tree.GetGroupsRoot(), m_tree.GetSelectedItem());

    // This tree has no window and no store; the call must simply return.
    CLeftTreeView bare;  // no store: adding a group does nothing
    bare.AddGroup(skdm_test::kGroupOps);
}

}  // namespace
