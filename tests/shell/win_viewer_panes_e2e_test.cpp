// Scrollkeep.exe on a generated history, driven from outside by window messages the way a user's
// clicks arrive: open the busiest person, page through the day, search with Enter. What the
// windows show is read back from the running program (tree, message view, page edit, lists).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ViewerPilot.h"
#include "sqlite3.h"
#include "win_support.h"

namespace {

using namespace shelltest;
using namespace viewerpilot;

const DWORD kWait = 30000;
const wchar_t kFrameClass[] = L"scrollkeep_QZ_HistoryMainFrame";
const int kBusyMessages = 250;

// The peer whose last message is the newest gets kBusyMessages more, on that same day and later
// in it: the first person of the tree then has a day of two pages. Answers the peer's alias.
std::string AddBusyDay(const CStringW& strDatabase)
{
    sqlite3* db = nullptr;
    if (sqlite3_open16(strDatabase.GetString(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return "";
    }
    std::string strPeer, strLast, strAlias;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select UserID, UserAlias from tblIDAlias where HaveP2p = '1'", -1,
                       &st, nullptr);
    std::vector<std::pair<std::string, std::string>> peers;
    while (sqlite3_step(st) == SQLITE_ROW) {
        peers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                           reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    for (const auto& peer : peers) {
        const std::string sql = "select max(SendTime) from \"tbl" + peer.first + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) != nullptr) {
            const std::string strTime = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (strTime > strLast) {
                strLast = strTime;
                strPeer = peer.first;
                strAlias = peer.second;
            }
        }
        sqlite3_finalize(st);
    }
    if (strPeer.empty()) {
        sqlite3_close(db);
        return "";
    }
    const std::string strDay = strLast.substr(0, 10);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    const std::string sql = "insert into \"tbl" + strPeer +
                            "\" (SenderID, SendTime, MsgType, MsgContent) values(?, ?, 0, ?)";
    for (int i = 0; i < kBusyMessages; ++i) {
        char szTime[32];
        ::wsprintfA(szTime, "%s 23:%02d:%02d", strDay.c_str(), 55 + i / 60 % 5, i % 60);
        const std::wstring text = L"<e2e-" + std::to_wstring(i) + L">";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, strPeer.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, szTime, -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 3, text.c_str(), static_cast<int>((text.size() + 1) * 2),
                          SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return strAlias;
}

class ViewerPanesTest : public ::testing::Test {
protected:
    CStringW Res(UINT nID) const
    {
        return LoadLibraryString(m_folder.Path() + L"lang\\zh-CN\\ScrollkeepRes.dll", nID);
    }
    static CStringW ShotPath(const wchar_t* pszName)
    {
        wchar_t sz[MAX_PATH];
        ::GetCurrentDirectoryW(MAX_PATH, sz);
        return CStringW(sz) + L"\\" + pszName;
    }

    TempProgramFolder m_folder;
};

TEST_F(ViewerPanesTest, OpensAPersonPagesAndSearchesWithEnter)
{
    ASSERT_EQ(L"", GenerateHistory(m_folder.Path(), 12345, 0, L"pw"));
    const std::string strAlias = AddBusyDay(m_folder.DatabasePath(L"12345"));
    ASSERT_FALSE(strAlias.empty());
    ViewerProcess viewer;
    ASSERT_TRUE(viewer.Start(m_folder.Path(), L"12345-0-plinth"));
    const DWORD pid = viewer.GetProcessId();
    CStringW strTitle;
    strTitle.Format(Res(5), L"12345");
    HWND hFrame = WaitForTopWindow(pid, kFrameClass, strTitle, kWait);
    ASSERT_NE(nullptr, hFrame);

    // The tree: top root, persons root, the person of the newest message first.
    HWND hTree = viewerpilot::FindDescendant(hFrame, L"scrollkeep_LeftTreeView");
    ASSERT_NE(nullptr, hTree);
    HTREEITEM hTop = TreeNext(hTree, TVGN_ROOT, nullptr);
    HTREEITEM hPersons = TreeNext(hTree, TVGN_CHILD, hTop);
    HTREEITEM hPerson = TreeNext(hTree, TVGN_CHILD, hPersons);
    ASSERT_NE(nullptr, hPerson);
    wchar_t szAlias[256] = {};
    ::MultiByteToWideChar(CP_UTF8, 0, strAlias.c_str(), -1, szAlias, 256);
    EXPECT_STREQ(szAlias, TreeItemText(hTree, hPerson));

    // Opening the person shows its newest day's last page in the message view.
    ::SendMessageW(hTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hPerson));
    HWND hP2P = viewerpilot::FindDescendant(hFrame, L"scrollkeep_P2PHistoryView");
    ASSERT_NE(nullptr, hP2P);
    HWND hHost = viewerpilot::FindDescendant(hP2P, L"scrollkeep_MsgViewHost");
    HWND hView = viewerpilot::FindDescendant(hHost, L"scrollkeep_HistoryRichView");
    HWND hBar = viewerpilot::FindDescendant(hHost, L"#32770");
    ASSERT_NE(nullptr, hView);
    ASSERT_NE(nullptr, hBar);
    HWND hPageEdit = ::GetDlgItem(hBar, 1006);
    ASSERT_TRUE(PumpUntil(
        [hView] { return WindowText(hView).Find(L"<e2e-249>") >= 0; }, kWait));
    EXPECT_TRUE(::IsWindowVisible(hView));
    EXPECT_STREQ(L"2", WindowText(hPageEdit));
    HWND hDates = viewerpilot::FindDescendant(hP2P, L"scrollkeep_PeerDateList", 0, true);
    ASSERT_NE(nullptr, hDates);
    EXPECT_GT(::SendMessageW(hDates, LVM_GETITEMCOUNT, 0, 0), 0);

    // The page bar's first-page button: the older messages of the day.
    ::PostMessageW(hBar, WM_COMMAND, MAKEWPARAM(204, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hBar, 204)));
    ASSERT_TRUE(PumpUntil([hPageEdit] { return WindowText(hPageEdit) == L"1"; }, kWait));
    EXPECT_LT(WindowText(hView).Find(L"<e2e-249>"), 0);
    EXPECT_GE(WindowText(hView).Find(L"<e2e-0>"), 0) << "the day's oldest page holds the start";

    // A search with Enter in the search bar's text: "e2e-1" is in 1 + 10 + 100 messages.
    HWND hEdit = FindSearchEdit(hFrame);
    ASSERT_NE(nullptr, hEdit);
    ::SendMessageW(hEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"e2e-1"));
    ::PostMessageW(hEdit, WM_CHAR, 13, 1);
    CStringW strCount;
    strCount.Format(Res(35), 111);
    HWND hBox = WaitForMessageBox(pid, strCount, nullptr, kWait);
    ASSERT_NE(nullptr, hBox) << "the count box";
    ::PostMessageW(hBox, WM_COMMAND, IDOK, 0);
    HWND hResults = viewerpilot::FindDescendant(hFrame, L"scrollkeep_SearchResultList", 0, true);
    ASSERT_NE(nullptr, hResults) << "the results pane is shown";
    EXPECT_EQ(111, ::SendMessageW(hResults, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_GE(ListItemText(hResults, 0, 3).Find(L"e2e-1"), 0);
    EXPECT_STREQ(szAlias, ListItemText(hResults, 0, 0));
    // Choosing a result shows its message below the list.
    EXPECT_TRUE(SelectListRow(hResults, 0));
    HWND hSearchPane = viewerpilot::FindDescendant(hFrame, L"scrollkeep_SearchResultView", 0, true);
    ASSERT_NE(nullptr, hSearchPane);
    HWND hResultView = viewerpilot::FindDescendant(hSearchPane, L"scrollkeep_HistoryRichView");
    ASSERT_NE(nullptr, hResultView);
    EXPECT_TRUE(PumpUntil(
        [hResultView] { return WindowText(hResultView).Find(L"e2e-1") >= 0; }, kWait))
        << WindowText(hResultView).GetString();
    // The tree went to its search node.
    EXPECT_STREQ(Res(83), TreeItemText(hTree, TreeNext(hTree, TVGN_CARET, nullptr)));
    ::Sleep(300);
    SaveWindowShot(hFrame, ShotPath(L"shell_viewer_search.bmp"));

    ::PostMessageW(hFrame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, viewer.WaitForExit(kWait));
}

}  // namespace
