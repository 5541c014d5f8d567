// skbench_views: the history views at scale, under a display (scripts/bench.sh views).
//
//   skbench_views run --op OP --impl view|base --scale LABEL --source DIR --work DIR
//                     --params FILE --res DLL [--runs N] [--warmups N] [--out CSV]
//   skbench_views report --in CSV
// (the command line and the table are the store benchmark's: BenchMain.h, BenchReport.h)
//
// Each operation runs in a process of its own, after an untimed set-up that copies the generated
// history into the work folder and opens the store as the login does. The view side drives the
// real windows on this thread; the baseline is the least work that gives the same answer without
// the views (the store's own load or search, plain runs into a bare rich edit, plain strings into
// a bare combo box). Times and memory come from the store benchmark's measuring part, so the rows
// read like its table; a target, where one is set, is checked in the report.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../Src/BenchCore.h"
#include "../Src/BenchMain.h"
#include "../Src/BenchOps.h"
#include "../Src/BenchUtil.h"
#include "FindDialog.h"
#include "HistoryContentView.h"
#include "LeftTreeView.h"
#include "MessageRuns.h"
#include "MsgViewHost.h"
#include "P2PHistoryView.h"
#include "ScrollkeepData.h"
#include "SearchResultView.h"
#include "StoreHost.h"
#include "ViewerMessages.h"
#include "ViewerResources.h"
#include "WinKit/MessageMap.h"
#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"
#include "WinKit/WindowImpl.h"

using namespace Bench;

namespace {

// The names --op accepts. wmain hands this array and its length to Main, and MakeOperation must
// recognise each name or it answers unknown operation.
const char* const kViewOperations[] = {"tree-build", "tree-rebuild", "day",    "paging",
                                       "preset",     "delete-all",   "search", "page-200-long"};

// ---- Surroundings: the main window, the UI seam ------------------------------------------

// Stands in for the main window: hands the children's notifications back to them, counts the
// tree's selection notices and notes the end of a search.
class CBenchMainWnd : public WinKit::CWindowImpl<CBenchMainWnd> {
public:
    DECLARE_WND_CLASS_EX(L"skbench_views_main", 0, COLOR_WINDOW)
    BOOL ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD) override
    {
        // Notifications and commands from controls (lParam holds the child's handle) go back to
        // the sending child, so the views handle their own notices as they would under the real
        // main window. Menu and accelerator commands are left unhandled.
        if (uMsg == WM_NOTIFY || (uMsg == WM_COMMAND && lParam != 0)) {
            BOOL bHandled = TRUE;
            lResult = WinKit::ReflectNotifications(m_hWnd, uMsg, wParam, lParam, bHandled);
            return bHandled;
        }
        // Selection notices are only counted. delete-all zeroes the count before its run and
        // reports it in the note.
        if (uMsg == WM_SK_TREE_SELECT) {
            ++m_nSelectionNotices;
            lResult = 0;
            return TRUE;
        }
        // Sets the flag that ends the search operation's message loop.
        if (uMsg == WM_SK_SEARCH_FINISHED) {
            m_bSearchEnded = true;
            lResult = 0;
            return TRUE;
        }
        if (uMsg == WM_APP + 77) {  // the stall probe: answered as soon as the loop runs
            lResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    int m_nSelectionNotices = 0;
    bool m_bSearchEnded = false;
};

// Answers every box with OK and every dialog with cancel; counts the boxes.
class CBenchSeam : public WinKit::IUiSeam {
public:
    // Returns IDOK so any box a view raises during a timed run neither blocks nor refuses. The
    // search operation resets the count before each run.
    int ShowMessageBox(HWND, LPCWSTR, LPCWSTR, UINT) override
    {
        ++m_nBoxes;
        return IDOK;
    }
    // FALSE reads as a cancelled dialog, so no file is chosen during a run; the shell call
    // likewise starts nothing.
    BOOL ShowOpenFileDialog(OPENFILENAMEW*) override { return FALSE; }
    BOOL ShowSaveFileDialog(OPENFILENAMEW*) override { return FALSE; }
    HINSTANCE RunShellExecute(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT) override
    {
        return nullptr;
    }
    BOOL PlayMessageBeep(UINT) override { return TRUE; }
    int m_nBoxes = 0;
};

// Dispatches only what is already queued and returns once the queue is empty, without waiting. The
// set-ups use it so the views' posted work finishes before timing starts, and Teardown uses it to
// drain the traffic of the destroys.
void Pump()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// The program folder and the current directory both point at the work folder, so the store finds
// its files in the copy.
bool OpenStore(const Config& cfg, std::unique_ptr<CScrollkeepData>& data, std::string& error)
{
    StoreHost::SetProgramFolder(CStringW(cfg.work.c_str()));
    ::SetCurrentDirectoryW(cfg.work.c_str());
    data.reset(new CScrollkeepData);
    // The open runs with m_bNoDbWrite set, and the flag is cleared afterwards whatever the
    // outcome. On failure the store object is released and data is left empty.
    data->m_bNoDbWrite = 1;
    CUserID owner;
    owner.ParseW(cfg.ownerText.c_str());
    const int rc = data->Open(owner, true, cfg.password.c_str());
    data->m_bNoDbWrite = 0;
    if (rc != CScrollkeepData::OPEN_OK) {
        error = "the store's open answered " + std::to_string(rc);
        data.reset();
        return false;
    }
    return true;
}

// The peer and the day come from the params file. nDay is BX_DateEx's day number, which the page
// queries use. A peer that is not valid, or a day that does not parse or that SetDate rejects,
// fails the set-up.
bool TargetsFromParams(const Config& cfg, CUserID& peer, int& nDay, std::string& error)
{
    peer.Parse(cfg.Param("peer").c_str());
    int y = 0, m = 0, d = 0;
    BX_DateEx day;
    if (!peer.IsValid() || !ParseDayText(cfg.Param("day"), y, m, d) || !day.SetDate(y, m, d)) {
        error = "the probe's peer or day does not read";
        return false;
    }
    nDay = day.GetDays();
    return true;
}

// ---- Bare rich edit: the baseline's runs --------------------------------------------------

class CBareRichEdit {
public:
    // riched20.dll is loaded so the RichEdit20W class exists. The text limit is raised afterwards
    // so long pages are not cut short.
    bool Create(HWND hParent)
    {
        ::LoadLibraryW(L"riched20.dll");
        m_hWnd = ::CreateWindowExW(
            0, L"RichEdit20W", L"",
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
            700, 500, hParent, nullptr, nullptr, nullptr);
        if (m_hWnd != nullptr)
            ::SendMessageW(m_hWnd, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
        return m_hWnd != nullptr;
    }
    void Clear() { ::SetWindowTextW(m_hWnd, L""); }
    // One coloured run at the end.
    void Append(const wchar_t* pszText, COLORREF clr)
    {
        // The run goes in at the selection set here. The colour is set on that selection before
        // EM_REPLACESEL, so the inserted text takes it.
        CHARRANGE cr{-1, -1};
        ::SendMessageW(m_hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof(cf);
        cf.dwMask = CFM_COLOR;
        cf.crTextColor = clr;
        ::SendMessageW(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        ::SendMessageW(m_hWnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pszText));
    }
    long Length() const { return static_cast<long>(::GetWindowTextLengthW(m_hWnd)); }
    HWND m_hWnd = nullptr;
};

// The runs of a loaded page, as the person pane makes them.
std::vector<MessageRun> RunsOf(CScrollkeepData& data, const CUserID& peer,
                               const BX_List<CP2PMsgRecord>& list)
{
    // The header words come from the resource library that setUp installs. The list is walked from
    // tail to head, so the runs come out in the reverse of the list's order, one run for each
    // record.
    CStringW strSaid, strTyped;
    strSaid.LoadString(IDS_SK_HEADER_SAID);
    strTyped.LoadString(IDS_SK_SYSTEM_MESSAGE);
    const CStringW strPeer = data.GetAlias(peer);
    const CStringW strOwner = data.GetAlias(data.m_ownerId);
    std::vector<MessageRun> runs;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;) {
        const CP2PMsgRecord& msg = list.GetPrev(pos);
        runs.push_back(MakeP2PRun(msg, data.m_ownerId, strOwner, strPeer, strSaid, strTyped));
    }
    return runs;
}

// ---- The state every operation shares -----------------------------------------------------

struct State {
    // A copy of the Config from the latest make call.
    Config cfg;
    // The state owns the store. Fresh and the day set-up release it only after Teardown, so no
    // view outlives it.
    std::unique_ptr<CScrollkeepData> data;
    // Created once by Surroundings and kept for every operation of the process.
    CBenchMainWnd main;
    CBenchSeam seam;
    // Keeps seam installed for as long as the state lives; it is set once, beside the main window.
    std::unique_ptr<WinKit::CUiSeamOverride> seamScope;
    std::unique_ptr<CLeftTreeView> tree;
    std::unique_ptr<CHistoryContentView> content;
    std::unique_ptr<CFindDialog> bar;
    std::unique_ptr<CMsgViewHost> host;
    // The baseline's rich edit, created once and kept; Teardown leaves it alone.
    CBareRichEdit bare;
    HWND hCombo = nullptr;
    CUserID peer;
    int nDay = 0;
    // nCount, digest and note are what o.answer reports after each measured run.
    long long nCount = 0;
    uint64_t digest = kFnvSeed;
    std::string note;
    // The longest probe wait of any run so far. It is only ever raised, never reset.
    double maxStallMs = 0;

    // Does its work only on the first call. It creates the main window and shows it without
    // activating it, publishes it as g_hMainWnd for the views, and installs the seam.
    bool Surroundings(std::string& error)
    {
        if (main.m_hWnd == nullptr) {
            RECT rc{0, 0, 1000, 760};
            if (main.Create(nullptr, &rc, L"skbench_views", WS_OVERLAPPEDWINDOW) == nullptr) {
                error = "the main window could not be created";
                return false;
            }
            main.ShowWindow(SW_SHOWNOACTIVATE);
            g_hMainWnd = main.m_hWnd;
            seamScope.reset(new WinKit::CUiSeamOverride(&seam));
        }
        return true;
    }
    // Windows are destroyed before their objects are released, and then the queue is drained. The
    // main window, the bare edit, the combo box and the store all stay.
    void Teardown()
    {
        if (tree && tree->IsWindow())
            tree->DestroyWindow();
        if (content && content->IsWindow())
            content->DestroyWindow();
        if (bar && bar->IsWindow())
            bar->DestroyWindow();
        if (host && host->IsWindow())
            host->DestroyWindow();
        tree.reset();
        content.reset();
        bar.reset();
        host.reset();
        Pump();
    }
};

// The views go first and the store next, so nothing points at a closed store. Then the work folder
// is prepared again, the store is opened, and the surroundings are made if they are missing.
bool Fresh(State& st, std::string& error)
{
    st.Teardown();
    st.data.reset();
    return PrepareWorkFolder(st.cfg, true, false, error) && OpenStore(st.cfg, st.data, error) &&
           st.Surroundings(error);
}

// SetData comes before Create so the tree has its store when its window starts. The reset deletes
// the old object in st.tree, so callers destroy its window first.
bool MakeTree(State& st, std::string& error)
{
    st.tree.reset(new CLeftTreeView);
    st.tree->SetData(st.data.get());
    RECT rc{0, 0, 260, 700};
    if (st.tree->Create(st.main, &rc, nullptr,
                        WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                            TVS_SHOWSELALWAYS) == nullptr) {
        error = "the tree could not be created";
        return false;
    }
    return true;
}

bool MakeContent(State& st, std::string& error)
{
    st.content.reset(new CHistoryContentView);
    st.content->SetData(st.data.get());
    RECT rc{260, 0, 1000, 700};
    if (st.content->Create(st.main, &rc, nullptr, WS_CHILD | WS_VISIBLE) == nullptr) {
        error = "the content view could not be created";
        return false;
    }
    // The first refresh and its queued messages run here, before any timing, so a measured run
    // starts from a filled view.
    st.content->RefreshAll();
    Pump();
    return true;
}

void CountTree(State& st)
{
    // The answer is the tree's total item count, and the digest hashes only that count.
    st.nCount = static_cast<long long>(st.tree->SendMessage(TVM_GETCOUNT, 0, 0));
    st.digest = FnvInt(st.nCount);
}

// Adds messages to the busiest day of the work copy until it holds nTotal, for the paging.
bool FillBusiestDay(State& st, int nTotal, std::string& error)
{
    sqlite3* pDb = nullptr;
    const std::string path = Utf8(st.cfg.LiveDb());
    if (sqlite3_open(path.c_str(), &pDb) != SQLITE_OK) {
        error = "the work copy does not open";
        sqlite3_close(pDb);
        return false;
    }
    // The peer's messages are counted and added in the table tbl followed by the peer's text.
    const std::string table = "tbl" + std::string(static_cast<const char*>(st.peer.FormatA()));
    const std::string day = st.cfg.Param("day");
    long long nHave = 0;
    {
        sqlite3_stmt* pStmt = nullptr;
        // Counts the rows whose SendTime text falls within the params' day. A failed prepare or
        // step leaves nHave at 0.
        const std::string sql = "select count(*) from " + table + " where SendTime >= '" + day +
                                " 00:00:00' and SendTime <= '" + day + " 23:59:59';";
        if (sqlite3_prepare_v2(pDb, sql.c_str(), -1, &pStmt, nullptr) == SQLITE_OK &&
            sqlite3_step(pStmt) == SQLITE_ROW)
            nHave = sqlite3_column_int64(pStmt, 0);
        sqlite3_finalize(pStmt);
    }
    // All inserts share one transaction, committed only when every insert succeeded and rolled
    // back otherwise. When the day already holds nTotal or more rows, nothing is added.
    sqlite3_exec(pDb, "begin;", nullptr, nullptr, nullptr);
    sqlite3_stmt* pInsert = nullptr;
    const std::string sql =
        "insert into " + table + " (SenderID, SendTime, MsgType, MsgContent) values(?, ?, 0, ?);";
    bool bOk = sqlite3_prepare_v2(pDb, sql.c_str(), -1, &pInsert, nullptr) == SQLITE_OK;
    const std::string sender = static_cast<const char*>(st.peer.FormatA());
    for (long long i = nHave; bOk && i < nTotal; ++i) {
        char szTime[40];
        // Row i gets a time i seconds past midnight, so i = 3725 gives 01:02:05. The hour wraps at
        // 24.
        std::snprintf(szTime, sizeof(szTime), "%s %02d:%02d:%02d", day.c_str(),
                      static_cast<int>(i / 3600 % 24), static_cast<int>(i / 60 % 60),
                      static_cast<int>(i % 60));
        const std::wstring text =
            L"an added message for the paging, number " + std::to_wstring(i) + L", of the day";
        sqlite3_bind_text(pInsert, 1, sender.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(pInsert, 2, szTime, -1, SQLITE_TRANSIENT);
        // The text is stored as UTF-16 bytes without a terminating zero; ColumnContent reads such
        // a blob up to its end.
        sqlite3_bind_blob(pInsert, 3, text.c_str(), static_cast<int>(text.size() * 2),
                          SQLITE_TRANSIENT);
        bOk = sqlite3_step(pInsert) == SQLITE_DONE;
        sqlite3_reset(pInsert);
    }
    sqlite3_finalize(pInsert);
    // The result holds only when both the inserts and the commit succeeded.
    bOk =
        sqlite3_exec(pDb, bOk ? "commit;" : "rollback;", nullptr, nullptr, nullptr) == SQLITE_OK &&
        bOk;
    sqlite3_close(pDb);
    if (!bOk)
        error = "the paging's messages could not be added";
    return bOk;
}

// The person pane's page, or, while the pane has no message host of its own, the same runs into
// a message host (what the joined pane appends).
void ShowDayThroughViews(State& st, int nPage)
{
    // With a page bar, the pane's own messages drive it. Page 0 shows the conversation from the
    // start, and any other page edits the bar's state and asks for that page. The count is the row
    // count of the pane's query.
    CP2PHistoryView& p2p = *st.content->GetP2PView();
    if (p2p.GetPageBar() != nullptr) {
        if (nPage == 0) {
            p2p.SendMessage(WM_SK_SHOW_CONVERSATION, static_cast<WPARAM>(st.nDay),
                            reinterpret_cast<LPARAM>(&st.peer));
        } else {
            PageState state = p2p.GetBarState();
            state.nCurPage = nPage;
            p2p.SendMessage(WM_SK_GOTO_PAGE, reinterpret_cast<WPARAM>(&state), 0);
        }
        st.nCount = p2p.GetPageQuery().m_nRowCount;
        st.note = "the person pane";
        return;
    }
    // Kept across calls so a later page continues the query that the page-0 call set up; only page
    // 0 resets it.
    static CP2PPageQuery s_query;
    if (nPage == 0) {
        s_query = CP2PPageQuery();
        s_query.m_nDay = st.nDay;
        s_query.m_nPeerID1 = static_cast<int>(st.peer.GetPart1());
        s_query.m_nPeerID2 = static_cast<int>(st.peer.GetPart2());
    } else {
        s_query.m_nCurPage = nPage;
    }
    BX_List<CP2PMsgRecord> list;
    st.data->LoadP2PPage(list, s_query);
    CMsgViewHost& host = *st.host;
    // Redraw is off while the runs go in. One forced repaint with RDW_UPDATENOW then puts the
    // painting inside the measured time.
    host.SetRedraw(FALSE);
    host.GetView().ClearAll();
    for (const MessageRun& run : RunsOf(*st.data, st.peer, list)) {
        host.AppendText(run.strHeader, 180, run.clrHeader, 400);
        host.AppendText(run.strBody, 180, run.clrBody, 400);
    }
    host.SetRedraw(TRUE);
    ::RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    st.nCount = s_query.m_nRowCount;
    st.note = "pane's page load and runs into a message host (the pane has no host yet)";
}

// The baseline of a page: the store's load and 400 runs into a bare rich edit.
void ShowDayBare(State& st, CP2PPageQuery& query)
{
    // The query is passed by reference, so its row count after the load is what gets reported.
    BX_List<CP2PMsgRecord> list;
    st.data->LoadP2PPage(list, query);
    const std::vector<MessageRun> runs = RunsOf(*st.data, st.peer, list);
    ::SendMessageW(st.bare.m_hWnd, WM_SETREDRAW, FALSE, 0);
    st.bare.Clear();
    // Exactly 400 appends, alternating header (even i) and body (odd i) and cycling through the
    // runs. With three runs, the 200 pairs use runs 0, 1, 2, 0, 1 and so on. With no runs, nothing
    // is appended.
    for (int i = 0; i < 400 && !runs.empty(); ++i) {
        const MessageRun& run = runs[static_cast<size_t>(i / 2) % runs.size()];
        st.bare.Append(i % 2 ? run.strBody.GetString() : run.strHeader.GetString(),
                       i % 2 ? run.clrBody : run.clrHeader);
    }
    ::SendMessageW(st.bare.m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(st.bare.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    st.nCount = query.m_nRowCount;
}

// Where the message host sits in the stand-in main window.
const RECT kHostRect{260, 0, 1000, 700};

// The store is set on the view before the host's window is made. The host takes kHostRect, the
// same area the content view covers.
bool MakeHost(State& st, std::string& error)
{
    st.host.reset(new CMsgViewHost);
    st.host->GetView().SetStore(st.data.get());
    RECT rc = kHostRect;
    if (st.host->Create(st.main, &rc, nullptr, WS_CHILD | WS_VISIBLE, 0) == nullptr) {
        error = "the message host could not be created";
        return false;
    }
    return true;
}

// The stall probe: every 50 ms it asks the UI thread for an answer and keeps the longest wait.
struct ProbeArgs {
    // The pointers refer to locals of the search's measured run, which waits for this thread to
    // end before they go away.
    std::atomic<bool>* pStop;
    std::atomic<double>* pMax;
    HWND hWnd;
};

// Each round sleeps 50 ms, then times a sent WM_APP + 77. That wait is how long the UI thread
// takes to reach its message loop, capped by the 30 s timeout. Only this thread stores into pMax
// while it runs, so load-then-store keeps the maximum.
DWORD WINAPI ProbeThread(LPVOID pv)
{
    auto* a = static_cast<ProbeArgs*>(pv);
    while (!a->pStop->load()) {
        ::Sleep(50);
        const double t0 = NowMs();
        DWORD_PTR dwAnswer = 0;
        ::SendMessageTimeoutW(a->hWnd, WM_APP + 77, 0, 0, SMTO_NORMAL, 30000, &dwAnswer);
        const double wait = NowMs() - t0;
        if (wait > a->pMax->load())
            a->pMax->store(wait);
    }
    return 0;
}

// A long message body: about 1,500 characters of plain words.
std::wstring LongBody(int n)
{
    std::wstring s;
    while (s.size() < 1500)
        s += L"message " + std::to_wstring(n) + L" carries a long text of plain words, ";
    return s;
}

// ---- The operations -----------------------------------------------------------------------

bool MakeOperation(const std::string& op, bool bView, State& st, Operation& o, std::string& status)
{
    // The lambdas keep a raw pointer, and the state is owned by wmain's shared_ptr, which lives
    // until Main returns. Every operation answers with the shared nCount, digest and note.
    State* p = &st;
    o.answer = [p](Answer& a, std::string&) {
        a.count = p->nCount;
        a.digest = p->digest;
        a.note = p->note;
        return true;
    };
    // The tree has no baseline, so asking for base fails with that status.
    if (op == "tree-build" || op == "tree-rebuild") {
        if (!bView) {
            status = "no baseline";
            return false;
        }
        const bool bRebuild = op == "tree-rebuild";
        o.prepareOnce = [p](std::string& e) { return Fresh(*p, e); };
        o.prepareRun = [p, bRebuild](std::string& e) {
            // A new tree window for each run; a rebuild finds the tree built.
            if (p->tree && p->tree->IsWindow())
                p->tree->DestroyWindow();
            if (!MakeTree(*p, e))
                return false;
            // Building here, untimed, gives the measured Rebuild a tree that is already built.
            if (bRebuild)
                p->tree->Build();
            Pump();
            return true;
        };
        // Pump lets the tree's queued work finish inside the timed part, and the count is taken
        // after it.
        o.measured = [p, bRebuild](std::string&) {
            if (bRebuild)
                p->tree->Rebuild();
            else
                p->tree->Build();
            Pump();
            CountTree(*p);
            return true;
        };
        return true;
    }
    if (op == "day" || op == "paging") {
        const bool bPaging = op == "paging";
        // The params are read, and for paging the day filled, before the store opens, so the store
        // sees the added rows. The view side makes the content view and a message host; the
        // baseline needs only the bare edit, made once.
        o.prepareOnce = [p, bPaging, bView](std::string& e) {
            p->Teardown();
            p->data.reset();
            if (!PrepareWorkFolder(p->cfg, true, false, e) ||
                !TargetsFromParams(p->cfg, p->peer, p->nDay, e))
                return false;
            if (bPaging && !FillBusiestDay(*p, 450, e))
                return false;
            if (!OpenStore(p->cfg, p->data, e) || !p->Surroundings(e))
                return false;
            if (!bView)
                return p->bare.m_hWnd != nullptr || p->bare.Create(p->main);
            return MakeContent(*p, e) && MakeHost(*p, e);
        };
        if (bView) {
            // For paging, the first page is shown untimed, so the measured page moves start from
            // it.
            o.prepareRun = [p, bPaging](std::string&) {
                if (bPaging)
                    ShowDayThroughViews(*p, 0);  // the newest page shows first
                Pump();
                return true;
            };
            o.measured = [p, bPaging](std::string&) {
                if (!bPaging) {
                    ShowDayThroughViews(*p, 0);
                    return true;
                }
                // Measured paging visits pages 2, 1 and 3 in that order, the same order as the
                // baseline.
                for (int nPage = 2; nPage >= 1; --nPage) ShowDayThroughViews(*p, nPage);
                ShowDayThroughViews(*p, 3);
                return true;
            };
        } else {
            // One query shared by the baseline's set-up and its measured runs, rebuilt for the
            // peer and day at each run. For day, its page is left as constructed.
            auto query = std::make_shared<CP2PPageQuery>();
            o.prepareRun = [p, query, bPaging](std::string&) {
                *query = CP2PPageQuery();
                query->m_nDay = p->nDay;
                query->m_nPeerID1 = static_cast<int>(p->peer.GetPart1());
                query->m_nPeerID2 = static_cast<int>(p->peer.GetPart2());
                if (bPaging)
                    ShowDayBare(*p, *query);
                return true;
            };
            o.measured = [p, query, bPaging](std::string&) {
                if (!bPaging) {
                    ShowDayBare(*p, *query);
                    return true;
                }
                for (int nPage : {2, 1, 3}) {
                    query->m_nCurPage = nPage;
                    ShowDayBare(*p, *query);
                }
                return true;
            };
        }
        return true;
    }
    if (op == "preset") {
        // The view side makes and shows the search bar. The baseline makes a drop-down list combo
        // box in the main window.
        o.prepareOnce = [p, bView](std::string& e) {
            if (!Fresh(*p, e) || !TargetsFromParams(p->cfg, p->peer, p->nDay, e))
                return false;
            if (bView) {
                p->bar.reset(new CFindDialog);
                p->bar->SetData(p->data.get());
                if (p->bar->Create(p->main) == nullptr) {
                    e = "the search bar could not be created";
                    return false;
                }
                p->bar->ShowWindow(SW_SHOWNOACTIVATE);
                return true;
            }
            p->hCombo = ::CreateWindowExW(0, L"COMBOBOX", L"",
                                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                                          0, 200, 300, p->main, nullptr, nullptr, nullptr);
            return p->hCombo != nullptr;
        };
        // Each baseline run starts with the combo box emptied.
        o.prepareRun = [p, bView](std::string&) {
            if (bView)
                p->bar->SendMessage(5056, 0, 0);  // another kind: nothing changes
            else
                ::SendMessageW(p->hCombo, CB_RESETCONTENT, 0, 0);
            return true;
        };
        o.measured = [p, bView](std::string&) {
            // hItems ends as the combo whose entries are counted: the bar's child 1001 on the view
            // side, the bare combo on the baseline.
            HWND hItems = p->hCombo;
            if (bView) {
                p->bar->SendMessage(5056, reinterpret_cast<WPARAM>(&p->peer), 1);
                hItems = p->bar->GetDlgItem(1001);
            } else {
                // The same entries and selection in a bare combo box.
                ::SendMessageW(hItems, CB_RESETCONTENT, 0, 0);
                ::SendMessageW(hItems, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"all"));
                // Entry 0 is all, and it stays selected unless the peer turns up among the people
                // with person-to-person history. CB_ADDSTRING returns the entry's index, which
                // without CBS_SORT is the next position.
                int nSelect = 0;
                POSITION pos = p->data->m_mapPeers.GetStartPosition();
                while (pos != nullptr) {
                    CUserID id;
                    CAliasInfo info;
                    p->data->m_mapPeers.GetNextAssoc(pos, id, info);
                    if (!info.m_bHaveP2P)
                        continue;
                    const LRESULT n =
                        ::SendMessageW(hItems, CB_ADDSTRING, 0,
                                       reinterpret_cast<LPARAM>(info.m_strAlias.GetString()));
                    if (id == p->peer)
                        nSelect = static_cast<int>(n);
                }
                ::SendMessageW(hItems, CB_SETCURSEL, static_cast<WPARAM>(nSelect), 0);
            }
            p->nCount = static_cast<long long>(::SendMessageW(hItems, CB_GETCOUNT, 0, 0));
            wchar_t szSel[256] = {};
            const LRESULT nSel = ::SendMessageW(hItems, CB_GETCURSEL, 0, 0);
            // The selected text is copied only when it fits szSel with its zero. A longer text, or
            // no selection, hashes as empty.
            if (nSel >= 0 && ::SendMessageW(hItems, CB_GETLBTEXTLEN, nSel, 0) < 255)
                ::SendMessageW(hItems, CB_GETLBTEXT, nSel, reinterpret_cast<LPARAM>(szSel));
            // The digest chains the selected text's bytes onto the hash of the count.
            p->digest = Fnv(szSel, wcslen(szSel) * sizeof(wchar_t), FnvInt(p->nCount));
            return true;
        };
        return true;
    }
    if (op == "delete-all") {
        // Every run copies the store afresh, because the delete empties it. On the view side the
        // tree is built and the first person under the persons root is selected, so the delete has
        // to move the selection. The notice count is zeroed last.
        o.prepareRun = [p, bView](std::string& e) {
            if (!Fresh(*p, e))
                return false;
            if (bView && !MakeTree(*p, e))
                return false;
            if (bView) {
                p->tree->Build();
                // The pointer's node is a person: the delete must leave it for the root once.
                HTREEITEM hPerson = reinterpret_cast<HTREEITEM>(
                    p->tree->SendMessage(TVM_GETNEXTITEM, TVGN_CHILD,
                                         reinterpret_cast<LPARAM>(p->tree->GetPersonsRoot())));
                if (hPerson != nullptr)
                    p->tree->SendMessage(TVM_SELECTITEM, TVGN_CARET,
                                         reinterpret_cast<LPARAM>(hPerson));
                Pump();
            }
            p->main.m_nSelectionNotices = 0;
            return true;
        };
        o.measured = [p, bView](std::string& e) {
            const bool bOk = bView ? p->tree->DeleteAllPersons() : p->data->DeleteAllP2PHistory();
            if (bView)
                Pump();
            if (!bOk) {
                e = "the delete was refused";
                return false;
            }
            // The answer is 1 if the params' peer still has history after the delete, and 0
            // otherwise.
            p->nCount = p->data->HasP2PHistory(p->peer) ? 1 : 0;
            p->digest = FnvInt(p->nCount);
            p->note = bView ? "selection notices: " + std::to_string(p->main.m_nSelectionNotices)
                            : std::string();
            return true;
        };
        // Only the targets are read once; the store itself is prepared in each run.
        o.prepareOnce = [p](std::string& e) {
            return TargetsFromParams(p->cfg, p->peer, p->nDay, e);
        };
        return true;
    }
    if (op == "search") {
        // One fresh store serves all runs. The view side also needs the content view, whose search
        // pane runs the search.
        o.prepareOnce = [p, bView](std::string& e) {
            if (!Fresh(*p, e))
                return false;
            return !bView || MakeContent(*p, e);
        };
        // Clears the end flag and the box count, so each run waits for its own end.
        o.prepareRun = [p](std::string&) {
            p->main.m_bSearchEnded = false;
            p->seam.m_nBoxes = 0;
            return true;
        };
        // Every run searches for the same word.
        const std::string text = "the";
        o.measured = [p, bView, text](std::string& e) {
            const std::wstring wText = Wide(text);
            if (!bView) {
                // The baseline runs the store's search straight through on this thread, with an
                // empty search item.
                CScrollkeepData::CSearchItem all;
                if (!p->data->PrepareSearch()) {
                    e = "the store refused the search";
                    return false;
                }
                p->data->Search(wText.c_str(), 0, all, 0, nullptr);
                p->data->CompleteSearch();
            } else {
                // The probe: every 50 ms another thread asks the UI thread for an answer and
                // notes how long it waited.
                std::atomic<bool> bStop(false);
                std::atomic<double> maxWait(0);
                HWND hMain = p->main.m_hWnd;
                ProbeArgs args{&bStop, &maxWait, hMain};
                HANDLE hThread = ::CreateThread(nullptr, 0, ProbeThread, &args, 0, nullptr);
                const bool bStarted =
                    p->content->StartSearch(0, CScrollkeepData::CSearchItem(), wText.c_str());
                MSG msg;
                // The loop runs until the finish notice sets the flag or GetMessage returns 0 or
                // -1. A search that did not start skips it.
                while (bStarted && !p->main.m_bSearchEnded &&
                       ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageW(&msg);
                }
                // The probe sees the flag only between rounds, so it may still send one more
                // question. A plain wait would leave the probe blocked for up to its 30 s timeout.
                bStop = true;
                // The probe's last question is answered while it is waited for.
                while (hThread != nullptr &&
                       ::MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_ALLINPUT) ==
                           WAIT_OBJECT_0 + 1)
                    Pump();
                if (hThread != nullptr)
                    ::CloseHandle(hThread);
                // maxStallMs keeps the longest wait over all runs, so the note reports the worst
                // run so far.
                p->maxStallMs = std::max(p->maxStallMs, maxWait.load());
                if (!bStarted) {
                    e = "the search did not start";
                    return false;
                }
            }
            // Both sides count the hits the store left in m_arrSearchResults.
            const BX_Array<CSearchResult>& hits = p->data->m_arrSearchResults;
            p->nCount = hits.GetSize();
            p->digest = FnvInt(p->nCount);
            if (bView) {
                CSearchResultList& list = p->content->GetSearchView()->GetList();
                // The note records whether the result list is an owner-data list and how many rows
                // it shows against the hits.
                const bool bOwnerData = (list.GetStyle() & LVS_OWNERDATA) != 0;
                char szNote[200];
                std::snprintf(szNote, sizeof(szNote),
                              "longest UI wait %.0f ms (50 ms probe); list %s, %d rows of %d",
                              p->maxStallMs, bOwnerData ? "owner-data" : "holds copies",
                              list.GetItemCount(), hits.GetSize());
                p->note = szNote;
            }
            return true;
        };
        return true;
    }
    if (op == "page-200-long") {
        // The view side needs only a message host. The baseline reuses the bare edit, making it
        // once.
        o.prepareOnce = [p, bView](std::string& e) {
            if (!Fresh(*p, e))
                return false;
            if (bView)
                return MakeHost(*p, e);
            if (p->bare.m_hWnd == nullptr && !p->bare.Create(p->main))
                return false;
            // The same size as the host's view: a taller edit lays out and paints more lines.
            ::SetWindowPos(p->bare.m_hWnd, nullptr, 0, 0, kHostRect.right - kHostRect.left,
                           kHostRect.bottom - kHostRect.top - CMsgViewHost::kPageBarHeight,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            return true;
        };
        // The 200 bodies are built when the operation is made, so building their text stays
        // outside every timed run.
        auto bodies = std::make_shared<std::vector<std::wstring>>();
        for (int i = 0; i < 200; ++i) bodies->push_back(LongBody(i));
        // Both sides append 200 header and body pairs, 400 runs in all, with redraw off and one
        // forced repaint. The character count goes only into the note.
        o.measured = [p, bView, bodies](std::string&) {
            const std::wstring header = L"Ann said (09:00:00)\r\n";
            long long nChars = 0;
            if (bView) {
                CMsgViewHost& host = *p->host;
                host.SetRedraw(FALSE);
                host.GetView().ClearAll();
                for (const std::wstring& body : *bodies) {
                    host.AppendText(header.c_str(), 180, kRunPeerColour, 400);
                    host.AppendText((body + L"\r\n").c_str(), 180, kRunBodyColour, 400);
                }
                host.SetRedraw(TRUE);
                ::RedrawWindow(host.m_hWnd, nullptr, nullptr,
                               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                nChars = host.GetView().GetWindowTextLength();
            } else {
                ::SendMessageW(p->bare.m_hWnd, WM_SETREDRAW, FALSE, 0);
                p->bare.Clear();
                for (const std::wstring& body : *bodies) {
                    p->bare.Append(header.c_str(), kRunPeerColour);
                    p->bare.Append((body + L"\r\n").c_str(), kRunBodyColour);
                }
                ::SendMessageW(p->bare.m_hWnd, WM_SETREDRAW, TRUE, 0);
                ::RedrawWindow(p->bare.m_hWnd, nullptr, nullptr,
                               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                nChars = p->bare.Length();
            }
            // Line ends count differently in the two: the answer is the page's messages.
            p->nCount = static_cast<long long>(bodies->size());
            p->digest = FnvInt(p->nCount);
            p->note = "characters " + std::to_string(nChars);
            return true;
        };
        return true;
    }
    status = "unknown operation";
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // Every operation shares one state: the store, the stand-in main window, the views.
    auto st = std::make_shared<State>();
    // make and tearDown both hold st, so the shared state lives as long as the program object.
    Program program;
    program.name = "skbench_views";
    program.side = "view";
    program.operations = kViewOperations;
    // The element count of kViewOperations: eight names.
    program.operationCount = static_cast<int>(sizeof(kViewOperations) / sizeof(kViewOperations[0]));
    program.defaultRuns = 3;
    // --res names the library that becomes WinKit's resource instance.
    program.requiredOptions = {L"res"};
    program.usageOptions = " --res DLL";
    program.setUp = [](Arguments& args, std::string& error) {
        // The library is set as the resource instance before any view is made. Then OLE is
        // started, the common control classes are registered and riched20.dll is loaded.
        HMODULE hRes = ::LoadLibraryW(args[L"res"].c_str());
        if (hRes == nullptr) {
            error = "the resource library does not load";
            return false;
        }
        WinKit::SetResourceInstance(hRes);
        ::OleInitialize(nullptr);
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&icc);
        ::LoadLibraryW(L"riched20.dll");
        return true;
    };
    program.make = [st](const std::string& op, bool bSide, Config& cfg, Operation& o,
                        std::string& status) {
        // Each make copies the latest Config into the shared state before building the operation.
        st->cfg = cfg;
        return MakeOperation(op, bSide, *st, o, status);
    };
    program.tearDown = [st] {
        // Views are destroyed before the store is released.
        st->Teardown();
        st->data.reset();
    };
    return Main(argc, argv, program);
}
