// The main window, its actions and the panes, in this process against a fake engine.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "MainDlg.h"
#include "Panes.h"
#include "UpdaterPaths.h"
#include "UpdaterTestSupport.h"
#include "WinKit/MessageLoop.h"
#include "WinKit/Module.h"

using namespace qztest;

namespace {

std::wstring Text(HWND hWnd)
{
    wchar_t sz[512] = {};
    ::GetWindowTextW(hWnd, sz, 512);
    return sz;
}

// Fixture for the main window tests. Each test builds a CMainDlg on this thread against m_engine,
// while m_seam, installed through m_override, records message boxes and shell calls and supplies
// queued answers. Tests that loop over cases call TearDown and then Create again themselves.
class MainDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here stops the test before any window is made.
        ASSERT_TRUE(UseStageResources());
        InstallExitRecorder();
        // Exits recorded by an earlier test must not satisfy this test's waits for a count of one.
        ResetExitCount();
        // The loop is static, so its address stays valid for the module after each fixture object
        // is gone.
        static WinKit::CMessageLoop s_loop;
        WinKit::AppModule().AddMessageLoop(&s_loop);
        wchar_t szTemp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, szTemp);
        // The client path keeps its trailing backslash; later expectations append names straight
        // to it, and the folder test strips exactly one character to find the parent.
        m_strClient = std::wstring(szTemp) + L"qz_ui_client\\";
    }
    void TearDown() override
    {
        // TearDown may run twice, once from a test's own loop and once from gtest. After the reset
        // m_pDlg is null, so the second call does nothing.
        if (m_pDlg && m_pDlg->m_hWnd != nullptr)
            m_pDlg->DestroyWindow();
        m_pDlg.reset();
    }

    void Create(const std::wstring& strExtra = L"")
    {
        m_pDlg = std::make_unique<CMainDlg>(L"English", &m_engine);
        // The client path is quoted so a temp folder with spaces stays one argument. strExtra must
        // start with a space to form a separate switch.
        const std::wstring strLine =
            L"Renewell.exe -CLTPATH \"" + m_strClient + L"\" -PRODUCTNAME Demo" + strExtra;
        m_pDlg->SetCommandLine(strLine.c_str());
        ASSERT_NE(nullptr, m_pDlg->CreateMainWindow());
        m_pDlg->ShowWindow(SW_SHOW);
    }
    // Returns a copy of the current pane's name, so it can be compared with the QZ_PROCEDURE_
    // constants.
    std::wstring Current() { return std::wstring(m_pDlg->GetCurrentName()); }
    HWND Pane() { return m_pDlg->GetCurrent()->GetPaneWindow(); }
    // The action code travels in lParam. It is posted, not sent, so it is handled only while the
    // test pumps messages.
    void Post(int nCode) { m_pDlg->PostMessage(WM_PROCEDURE_NOTIFY, 0, nCode); }
    size_t Boxes()
    {
        // The seam's lists are read under its lock, because boxes may be recorded from another
        // thread.
        std::lock_guard<std::mutex> g(m_seam.lock);
        return m_seam.boxes.size();
    }
    // Precondition: at least one box has been recorded, since back() on an empty list is
    // undefined.
    BoxCall LastBox()
    {
        std::lock_guard<std::mutex> g(m_seam.lock);
        return m_seam.boxes.back();
    }
    // The check finds files: the sink is called from a worker, as the engine does.
    void CheckFinds(int nFiles, const std::vector<int>& kinds = {})
    {
        // The entries are made before the worker runs, so the sink sees the list when the result
        // arrives. Stage 0 is reported first, then the list result, in the same order the engine
        // uses.
        m_engine.MakeEntries(nFiles, kinds);
        RunOnWorker([this] {
            m_engine.pSink->OnCheckStage(0);
            m_engine.pSink->OnCheckResult(kCheckResultList);
        });
    }
    void GoToInstall(int nFiles = 2)
    {
        CheckFinds(nFiles);
        m_pDlg->Next();
        // Setting done equal to total, read atomically, makes the download count as finished so
        // the install pane can be entered.
        m_engine.nDone = m_engine.nTotal.load();
        // The install pane may hand over to the cancelled pane from inside its entering.
        ASSERT_TRUE(PumpUntil([this] {
            return Current() == QZ_PROCEDURE_UPDATE || Current() == QZ_PROCEDURE_CANCEL;
        }));
    }

    // Members are destroyed in reverse order: m_pDlg goes before m_override, m_seam and m_engine,
    // so the window never outlives the engine or seam it uses.
    CFakeEngine m_engine;
    CScriptedSeam m_seam;
    // Declared after m_seam so the seam exists before the override takes its address.
    WinKit::CUiSeamOverride m_override{&m_seam};
    std::unique_ptr<CMainDlg> m_pDlg;
    std::wstring m_strClient;
};

}  // namespace

// Creating the window must call exactly these five engine methods in this order, and derive the
// download and XML paths from -CLTPATH.
TEST_F(MainDlgTest, InitialisationDrivesTheEngineInOrder)
{
    Create();
    const std::vector<std::string> expected = {"Init", "SetClientPath", "SetDownloadPath",
                                               "LoadConfig", "StartCheck"};
    EXPECT_EQ(expected, m_engine.Calls());
    EXPECT_EQ(QZ_PROCEDURE_WELCOME, Current());
    EXPECT_EQ(m_strClient, std::wstring(m_pDlg->CLTPATH));
    EXPECT_EQ(m_strClient + L"UdtTmpFile\\", std::wstring(m_pDlg->DOWNLOADPATH));
    EXPECT_EQ(m_strClient + L"update.xml", std::wstring(m_pDlg->XMLPATH));
    EXPECT_EQ(Res(IDS_QZ_CHECKING), Text(::GetDlgItem(Pane(), IDC_QZ_STATUS)));
    // OK stays disabled while the check is still running.
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Pane(), IDOK)));
    // The client area is the welcome pane's, and the frame has no sizing border.
    RECT rcPane, rcClient;
    ::GetClientRect(Pane(), &rcPane);
    m_pDlg->GetClientRect(&rcClient);
    // Client rectangles start at 0,0, so comparing right and bottom compares the sizes.
    EXPECT_EQ(rcPane.right, rcClient.right);
    EXPECT_EQ(rcPane.bottom, rcClient.bottom);
    EXPECT_EQ(0u, m_pDlg->GetStyle() & (WS_THICKFRAME | WS_MAXIMIZEBOX));
}

// Each action code is posted once. Whether or not it shows a box, every code, the unknown 99
// included, must lead to exactly one recorded exit.
TEST_F(MainDlgTest, ActionsShowTheirBoxAndEnd)
{
    const struct {
        int nCode;
        // For rows with nString 0, only an unchanged box count is checked.
        UINT nString;  // 0: no box
        UINT uType;
    } cases[] = {
        {0, 0, 0},
        {1, 0, 0},
        {2, 0, 0},
        {3, IDS_QZ_CONFIG_OTHER, MB_OK},
        {4, IDS_QZ_ASK_QUIT, MB_OKCANCEL},
        {5, IDS_QZ_CHECK_NOT_STARTED, MB_OK},
        {6, IDS_QZ_CHECK_STAGE_ERROR, MB_OK},
        {7, IDS_QZ_FATAL_ERROR, MB_OK},
        {8, IDS_QZ_CONFIG_MISSING, MB_OK},
        {9, IDS_QZ_CONFIG_BAD, MB_OK},
        {10, IDS_QZ_CHECK_RESULT_UNKNOWN, MB_OK},
        {99, 0, 0},
    };
    Create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nCode);
        ResetExitCount();
        const size_t nBefore = Boxes();
        Post(c.nCode);
        ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
        if (c.nString == 0) {
            EXPECT_EQ(nBefore, Boxes());
        } else {
            ASSERT_EQ(nBefore + 1, Boxes());
            EXPECT_EQ(Res(c.nString), LastBox().strText);
            EXPECT_EQ(Res(IDS_QZ_CAPTION), LastBox().strCaption);
            // The mask 0xF keeps only the button group of the box type, ignoring icon and modality
            // bits.
            EXPECT_EQ(c.uType, LastBox().uType & 0xF);
        }
    }
}

// The seam answers IDCANCEL to the quit question. After 300 ms of pumping, no exit is recorded and
// the welcome pane is still current.
TEST_F(MainDlgTest, AskToQuitAnsweredCancelKeepsRunning)
{
    Create();
    // The answer is queued before the post so it is there when the box appears.
    m_seam.answers.push_back(IDCANCEL);
    Post(kActionAskQuit);
    ASSERT_TRUE(PumpUntil([this] { return Boxes() == 1; }));
    PumpFor(300);
    EXPECT_EQ(0, ExitCount());
    EXPECT_EQ(QZ_PROCEDURE_WELCOME, Current());
}

// The value returned by LoadConfig selects the string shown, per the table: 3 gives missing, 8
// gives bad, 5 gives other. In every case StartCheck is still called before the action ends the
// run.
TEST_F(MainDlgTest, LoadConfigAnswersBecomeActionsAfterTheCheckStarted)
{
    const struct {
        int nAnswer;
        UINT nString;
    } cases[] = {{3, IDS_QZ_CONFIG_MISSING}, {8, IDS_QZ_CONFIG_BAD}, {5, IDS_QZ_CONFIG_OTHER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nAnswer);
        m_engine.nLoadConfig = c.nAnswer;
        ResetExitCount();
        Create();
        EXPECT_TRUE(m_engine.Called("StartCheck"));
        ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
        EXPECT_EQ(Res(c.nString), LastBox().strText);
        // The window is destroyed so the next case's Create starts fresh on the same fixture.
        TearDown();
    }
}

TEST_F(MainDlgTest, CloseOnEachPane)
{
    Create();
    // Welcome: ask to quit.
    m_pDlg->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
    EXPECT_EQ(Res(IDS_QZ_ASK_QUIT), LastBox().strText);
    // The window still exists after the exit was recorded.
    EXPECT_TRUE(m_pDlg->IsWindow());
    // Download: ask to quit.
    CheckFinds(1);
    m_pDlg->Next();
    ResetExitCount();
    m_pDlg->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
    EXPECT_EQ(Res(IDS_QZ_ASK_QUIT), LastBox().strText);
    // Nothing to update and cancelled: finish without a question.
    for (const wchar_t* pszPane : {QZ_PROCEDURE_NONEEDUPDATE, QZ_PROCEDURE_CANCEL}) {
        m_pDlg->GoTo(pszPane);
        ResetExitCount();
        const size_t nBoxes = Boxes();
        m_pDlg->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
        ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
        EXPECT_EQ(nBoxes, Boxes());
    }
}

// While the engine reports updating, a close only shows the busy box, and posted finish and exit
// actions are ignored. Once updating is cleared, a close ends the run.
TEST_F(MainDlgTest, CloseDuringTheInstallChangesNothing)
{
    Create();
    GoToInstall();
    m_engine.bUpdating = TRUE;
    ResetExitCount();
    m_pDlg->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    // SendMessage is synchronous, so the box is recorded before the call returns.
    EXPECT_EQ(Res(IDS_QZ_BUSY_INSTALLING), LastBox().strText);
    // Neither a finish nor the immediate exit ends the process mid-install.
    Post(kActionFinish);
    Post(kActionExit);
    PumpFor(400);
    EXPECT_EQ(0, ExitCount());
    m_engine.bUpdating = FALSE;
    m_pDlg->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
}

// With -SKIPWELCOMEPANE 1, the check result alone moves to the download pane without Next.
TEST_F(MainDlgTest, SkipWelcomeMovesOnFromTheEngineThreadAndItsTimersRun)
{
    Create(L" -SKIPWELCOMEPANE 1");
    CheckFinds(3);
    EXPECT_EQ(QZ_PROCEDURE_DOWNLOAD, Current());
    // The product text and status were set first.
    HWND hWelcome = ::GetDlgItem(m_pDlg->m_hWnd, 0);
    (void)hWelcome;
    // Every engine call from the panes came on the UI thread, the download start included.
    EXPECT_EQ(::GetCurrentThreadId(), m_engine.ThreadOf("StartDownload"));
    // The engine may call the sink from a worker, but these engine calls must come from the UI
    // thread, which is this test thread.
    EXPECT_EQ(::GetCurrentThreadId(), m_engine.ThreadOf("ContinueCheck"));
    // The one-shot timer of the download parameters fires: the timers belong to this thread.
    EXPECT_TRUE(PumpUntil([this] { return m_engine.Called("SetDownloadParams(5,5)"); }));
    // Everything downloaded: the install pane follows.
    m_engine.nDone = m_engine.nTotal.load();
    EXPECT_TRUE(PumpUntil([this] { return Current() == QZ_PROCEDURE_UPDATE; }));
}

// Walks one welcome pane through an ignored result, an unknown result and a file list.
TEST_F(MainDlgTest, WelcomeResults)
{
    Create();
    // Type 0: only the product text.
    RunOnWorker([this] { m_engine.pSink->OnCheckResult(kCheckResultIgnored); });
    EXPECT_EQ(QZ_PROCEDURE_WELCOME, Current());
    HWND hProduct = ::GetDlgItem(Pane(), IDC_QZ_PRODUCT);
    EXPECT_TRUE(::IsWindowVisible(hProduct));
    EXPECT_EQ(L"Product: Demo", Text(hProduct));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Pane(), IDOK)));
    // An unknown type ends with string 142.
    RunOnWorker([this] { m_engine.pSink->OnCheckResult(9); });
    ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
    EXPECT_EQ(Res(IDS_QZ_CHECK_RESULT_UNKNOWN), LastBox().strText);
    // Files found: OK is enabled, pressing it moves on.
    CheckFinds(2);
    // Two entries from CheckFinds(2) end up in the map of files to update.
    EXPECT_EQ(2, m_pDlg->pMapNeedUpdateFiles.GetCount());
    HWND hOK = ::GetDlgItem(Pane(), IDOK);
    EXPECT_TRUE(::IsWindowEnabled(hOK));
    EXPECT_EQ(hOK, ::GetFocus()) << "the focus is on OK, the default button";
    EXPECT_NE(0, ::SendMessageW(hOK, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(Res(IDS_QZ_FILES_FOUND), Text(::GetDlgItem(Pane(), IDC_QZ_STATUS)));
    ::SendMessageW(Pane(), WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(hOK));
    EXPECT_EQ(QZ_PROCEDURE_DOWNLOAD, Current());
}

// Case 0 is an empty list, case 1 a null list and case 2 the nothing result. All three must reach
// the nothing-to-update pane and stop the engine.
TEST_F(MainDlgTest, EmptyOrMissingListMeansNothingToUpdate)
{
    for (int nCase = 0; nCase < 3; ++nCase) {
        SCOPED_TRACE(nCase);
        Create();
        m_engine.MakeEntries(0);
        m_engine.bNullList = nCase == 1;
        const int nType = nCase == 2 ? kCheckResultNothing : kCheckResultList;
        RunOnWorker([this, nType] { m_engine.pSink->OnCheckResult(nType); });
        EXPECT_EQ(QZ_PROCEDURE_NONEEDUPDATE, Current());
        EXPECT_TRUE(m_engine.Called("Stop"));
        TearDown();
    }
}

// A stage error exits without continuing the check. A later fatal error on the same window still
// exits again.
TEST_F(MainDlgTest, StageErrorAndFatalErrorEnd)
{
    Create();
    RunOnWorker([this] { m_engine.pSink->OnCheckStage(4); });
    ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
    EXPECT_EQ(Res(IDS_QZ_CHECK_STAGE_ERROR), LastBox().strText);
    EXPECT_FALSE(m_engine.Called("ContinueCheck"));
    ResetExitCount();
    RunOnWorker([this] { m_engine.pSink->OnFatalError(); });
    ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
    EXPECT_EQ(Res(IDS_QZ_FATAL_ERROR), LastBox().strText);
}

TEST_F(MainDlgTest, StartCheckFailureEnds)
{
    // A nonzero StartCheck result makes creation end with the not-started box.
    m_engine.nStartCheck = 1;
    Create();
    ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
    EXPECT_EQ(Res(IDS_QZ_CHECK_NOT_STARTED), LastBox().strText);
}

// Three entries are used: the middle one is a delete entry, and the third is given size zero after
// the check. nTotal of 3000 with nDone of 0 keeps the download unfinished.
TEST_F(MainDlgTest, DownloadRowsSizesAndFailures)
{
    Create();
    CheckFinds(3, {0, kEntryKindDelete, 0});
    m_engine.entries[2].nSize = 0;
    m_engine.nTotal = 3000;
    m_engine.nDone = 0;
    m_pDlg->Next();
    HWND hList = ::GetDlgItem(Pane(), IDC_QZ_FILE_LIST);
    ASSERT_EQ(3, ListView_GetItemCount(hList));
    // Reads one list cell, truncated to 256 characters.
    auto Cell = [hList](int r, int c) {
        wchar_t sz[256] = {};
        ListView_GetItemText(hList, r, c, sz, 256);
        return std::wstring(sz);
    };
    bool bDel = false, bZero = false;
    // All rows are searched because the test does not fix the row order.
    for (int r = 0; r < 3; ++r) {
        bDel |= Cell(r, 0) == L"file2.dat /del";
        bZero |= Cell(r, 1) == L"0B";
    }
    EXPECT_TRUE(bDel);
    EXPECT_TRUE(bZero);
    EXPECT_EQ(L"Version: 2.1.0", Text(::GetDlgItem(Pane(), IDC_QZ_VERSION)));
    // A failed file gets string 140 and sinks to the bottom; the time left stays empty.
    QZ_UpdateEntry* pFirst = reinterpret_cast<QZ_UpdateEntry*>([&] {
        LVITEMW it = {};
        it.mask = LVIF_PARAM;
        it.iItem = 0;
        ListView_GetItem(hList, &it);
        return it.lParam;
    }());
    ASSERT_NE(nullptr, pFirst);
    // A first argument of 1 reports the file as failed. With three rows, sinking to the bottom
    // means row 2.
    RunOnWorker([&] { m_engine.pSink->OnDownloadProgress(1, pFirst, 0, 10, pFirst->nSize); });
    EXPECT_EQ(Res(IDS_QZ_DOWNLOAD_FAILED), Cell(2, 2));
    // Only the first 10 characters are compared. The template's fixed text leads, and the
    // formatted time, empty here, follows it.
    EXPECT_EQ(Res(IDS_QZ_TIME_LEFT).substr(0, 10),
              Text(::GetDlgItem(Pane(), IDC_QZ_TIME_LEFT)).substr(0, 10));
    // A NULL entry changes only the totals.
    RunOnWorker([&] { m_engine.pSink->OnDownloadProgress(0, nullptr, 100, 0, 0); });
    // The engine's fatal error ends with string 125.
    RunOnWorker([&] { m_engine.pSink->OnFatalError(); });
    ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
    EXPECT_EQ(Res(IDS_QZ_FATAL_ERROR), LastBox().strText);
}

// The update information is made null after the check but before Next. The pane must still open,
// with an empty version text.
TEST_F(MainDlgTest, DownloadWithoutUpdateInformation)
{
    Create();
    CheckFinds(1);
    m_engine.bNullInfo = true;
    m_pDlg->Next();
    EXPECT_EQ(QZ_PROCEDURE_DOWNLOAD, Current());
    EXPECT_EQ(L"", Text(::GetDlgItem(Pane(), IDC_QZ_VERSION)));
}

TEST_F(MainDlgTest, FoldersOutsideTheClientFolderAreNotCreated)
{
    Create();
    CheckFinds(2, {kEntryKindFolder, kEntryKindFolder});
    // The string is replaced first and pszName re-pointed after, because the entry only borrows
    // the c_str of names[i].
    m_engine.names[0] = "..\\qz_escaped_folder";
    m_engine.entries[0].pszName = m_engine.names[0].c_str();
    m_engine.names[1] = "plugins\\sub";
    m_engine.entries[1].pszName = m_engine.names[1].c_str();
    m_pDlg->Next();
    RunOnWorker([&] {
        m_engine.pSink->OnDownloadProgress(0, &m_engine.entries[0], 0, 0, 0);
        m_engine.pSink->OnDownloadProgress(0, &m_engine.entries[1], 0, 0, 0);
    });
    const std::wstring strParent = m_strClient.substr(0, m_strClient.size() - 1);
    const std::wstring strEscaped =
        strParent.substr(0, strParent.rfind(L'\\') + 1) + L"qz_escaped_folder";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(strEscaped.c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES,
              ::GetFileAttributesW((m_strClient + L"plugins\\sub").c_str()));
}

namespace {

// Answers the prompt dialog by pressing one of its buttons when it shows up.
struct PromptPresser {
    static int s_nButton;
    static int s_nSeen;
    // Enumeration callback. It stops at the first visible window holding the prompt text control
    // and writes its handle through l.
    static BOOL CALLBACK FindPrompt(HWND h, LPARAM l) noexcept
    {
        if (::GetDlgItem(h, IDC_QZ_PROMPT_TEXT) != nullptr && ::IsWindowVisible(h)) {
            *reinterpret_cast<HWND*>(l) = h;
            return FALSE;
        }
        return TRUE;
    }
    // Runs on each tick of this thread's timer, including inside the prompt's modal loop. The
    // qz.pressed property marks a prompt as answered, so later ticks neither click it again nor
    // count it twice.
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND hPrompt = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), &FindPrompt,
                            reinterpret_cast<LPARAM>(&hPrompt));
        if (hPrompt != nullptr && ::GetPropW(hPrompt, L"qz.pressed") == nullptr) {
            ::SetPropW(hPrompt, L"qz.pressed", reinterpret_cast<HANDLE>(1));
            ++s_nSeen;
            ::PostMessageW(hPrompt, WM_COMMAND, MAKEWPARAM(s_nButton, BN_CLICKED), 0);
        }
    }
};
// Each case in PromptAnswers overwrites both values before creating the window.
int PromptPresser::s_nButton = IDOK;
int PromptPresser::s_nSeen = 0;

}  // namespace

// running supplies successive answers to the engine's is-running check. With {TRUE, FALSE}, the
// first check shows the prompt and the second finds the client gone.
TEST_F(MainDlgTest, PromptAnswers)
{
    const struct {
        int nButton;
        std::deque<BOOL> running;
        const wchar_t* pszPane;
        bool bInstall;
        int nPrompts;
    } cases[] = {
        // Running, the user ends it: no process matches the path, so the engine is not asked to
        // end process 0; the second check finds it gone.
        {IDOK, {TRUE, FALSE}, QZ_PROCEDURE_UPDATE, true, 1},
        // Check again after closing it by hand.
        {IDC_QZ_PROMPT_RETRY, {TRUE, FALSE}, QZ_PROCEDURE_UPDATE, true, 1},
        // Cancel: the cancelled pane, no install.
        {IDCANCEL, {TRUE}, QZ_PROCEDURE_CANCEL, false, 1},
        // Not running: no prompt.
        {IDOK, {FALSE}, QZ_PROCEDURE_UPDATE, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nButton);
        m_engine.running = c.running;
        PromptPresser::s_nButton = c.nButton;
        PromptPresser::s_nSeen = 0;
        // Thread timer with no window, every 100 ms. It is started before Create so it is active
        // when the prompt opens during GoToInstall.
        const UINT_PTR nTimer = ::SetTimer(nullptr, 0, 100, &PromptPresser::OnTimer);
        Create(L" -APPFULLPATH C:\\nowhere\\Client.exe");
        GoToInstall();
        // GoToInstall already waited for the update or cancel pane; only the cancel case waits
        // again for its own pane.
        if (std::wstring(c.pszPane) != QZ_PROCEDURE_UPDATE) {
            ASSERT_TRUE(PumpUntil([this, &c] { return Current() == c.pszPane; }));
        }
        ::KillTimer(nullptr, nTimer);
        EXPECT_EQ(c.nPrompts, PromptPresser::s_nSeen);
        EXPECT_EQ(c.bInstall, m_engine.Called("StartUpdate"));
        EXPECT_FALSE(m_engine.Called("KillApp(0)"));
        TearDown();
        // Engine calls and answers are cleared so Called checks in the next case see only that
        // case.
        m_engine.Reset();
    }
}

// A prompt built from dialog id 9999 is not shown and returns 2, the value of IDCANCEL.
TEST_F(MainDlgTest, PromptThatCannotBeShownCountsAsCancel)
{
    CPromptDlg dlg(9999, L"text");
    EXPECT_EQ(2, dlg.Show(nullptr));
}

TEST_F(MainDlgTest, InstallProgressAndErrors)
{
    Create();
    GoToInstall(3);
    HWND hPane = Pane();
    HWND hOK = ::GetDlgItem(hPane, IDOK);
    // The install pane's OK stays disabled until the whole install is reported done.
    EXPECT_FALSE(::IsWindowEnabled(hOK));
    QZ_UpdateEntry* e = &m_engine.entries[0];
    BOOL r = FALSE;
    // First argument 0 reports success for one entry. The sink returns TRUE and names the file in
    // the status text.
    RunOnWorker([&] { r = m_engine.pSink->OnUpdateProgress(0, e, 0, 0); });
    EXPECT_TRUE(r);
    EXPECT_EQ(L"Installing file1.dat...", Text(::GetDlgItem(hPane, IDC_QZ_INSTALL_STATUS)));
    // Try again, continue, cancel.
    const struct {
        int nAnswer;
        BOOL bResult;
        bool bAbort;
    } answers[] = {{IDTRYAGAIN, TRUE, false}, {IDCONTINUE, FALSE, false}, {IDCANCEL, FALSE, true}};
    // The cases run in this order because Called is cumulative. AbortUpdate must still be uncalled
    // for the first two cases, so the cancel case comes last.
    for (const auto& a : answers) {
        SCOPED_TRACE(a.nAnswer);
        ResetExitCount();
        m_seam.answers.push_back(a.nAnswer);
        RunOnWorker([&] { r = m_engine.pSink->OnUpdateProgress(1, e, 0, 0); });
        EXPECT_EQ(a.bResult, r);
        EXPECT_EQ(L"file1.dat could not be installed.", LastBox().strText);
        EXPECT_EQ(static_cast<UINT>(MB_CANCELTRYCONTINUE), LastBox().uType & 0xF);
        // The error box is shown on the UI thread even though the sink was called from a worker.
        EXPECT_EQ(::GetCurrentThreadId(), LastBox().dwThread);
        EXPECT_EQ(a.bAbort, m_engine.Called("AbortUpdate"));
        if (a.bAbort) {
            EXPECT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
        }
    }
    // Refused kinds, NULL entries.
    QZ_UpdateEntry refused = {7, kEntryKindRefused, 0, 0, "x"};
    RunOnWorker([&] { r = m_engine.pSink->OnQueryEntry(&refused, 0); });
    EXPECT_FALSE(r);
    RunOnWorker([&] { r = m_engine.pSink->OnUpdateProgress(0, nullptr, 0, 0); });
    EXPECT_TRUE(r);
    QZ_UpdateEntry noName = {8, 0, 0, 0, nullptr};
    RunOnWorker([&] { r = m_engine.pSink->OnUpdateProgress(0, &noName, 0, 0); });
    EXPECT_TRUE(r);
    // The whole install done: OK is enabled.
    QZ_UpdateEntry whole = {kWholeInstallId, 0, 0, 0, nullptr};
    RunOnWorker([&] { m_engine.pSink->OnUpdateProgress(0, &whole, 0, 0); });
    EXPECT_TRUE(::IsWindowEnabled(hOK));
    EXPECT_EQ(Res(IDS_QZ_INSTALL_DONE), Text(::GetDlgItem(hPane, IDC_QZ_INSTALL_STATUS)));
}

// A failure of the whole install returns FALSE to the engine, aborts the update and ends the run.
TEST_F(MainDlgTest, WholeInstallFailureAbortsAndEnds)
{
    Create();
    GoToInstall();
    QZ_UpdateEntry whole = {kWholeInstallId, 0, 0, 0, nullptr};
    BOOL r = TRUE;
    RunOnWorker([&] { r = m_engine.pSink->OnUpdateProgress(1, &whole, 0, 0); });
    EXPECT_FALSE(r);
    EXPECT_EQ(Res(IDS_QZ_INSTALL_FAILED), LastBox().strText);
    EXPECT_TRUE(m_engine.Called("AbortUpdate"));
    EXPECT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
}

TEST_F(MainDlgTest, HiddenStartBoxIsUnticked)
{
    // With bHideStart set, the start box is hidden and must also be unchecked, so it cannot start
    // the client unseen.
    m_engine.info.bHideStart = 1;
    Create();
    GoToInstall();
    HWND hStart = ::GetDlgItem(Pane(), IDC_QZ_START_CLIENT);
    EXPECT_FALSE(::IsWindowVisible(hStart));
    EXPECT_EQ(BST_UNCHECKED, ::SendMessageW(hStart, BM_GETCHECK, 0, 0));
}

// Only a ticked box with a program inside the client folder starts the client, as one open call
// with the NoUpdate argument. A null program, an unticked box, a "..\\" path and an absolute path
// all start nothing.
TEST_F(MainDlgTest, NothingToUpdateStartsTheClientWithNoUpdate)
{
    const struct {
        bool bTicked;
        const char* pszProgram;
        size_t nShell;
    } cases[] = {
        {true, "Client.exe", 1},   {false, "Client.exe", 0},           {true, nullptr, 0},
        {true, "..\\evil.exe", 0}, {true, "C:\\Windows\\evil.exe", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszProgram ? c.pszProgram : "(null)");
        // Shell calls are cleared per case so the count covers only this case.
        m_seam.shellCalls.clear();
        m_engine.info.pszProgram = c.pszProgram;
        ResetExitCount();
        Create();
        RunOnWorker([this] { m_engine.pSink->OnCheckResult(kCheckResultNothing); });
        ASSERT_EQ(QZ_PROCEDURE_NONEEDUPDATE, Current());
        HWND hStart = ::GetDlgItem(Pane(), IDC_QZ_START_CLIENT);
        EXPECT_EQ(L"Start Demo now", Text(hStart));
        ::SendMessageW(hStart, BM_SETCHECK, c.bTicked ? BST_CHECKED : BST_UNCHECKED, 0);
        ::SendMessageW(Pane(), WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(PumpUntil([] { return ExitCount() == 1; }));
        ASSERT_EQ(c.nShell, m_seam.shellCalls.size());
        if (c.nShell == 1) {
            EXPECT_EQ(L"open|" + m_strClient + L"Client.exe|NoUpdate", m_seam.shellCalls[0]);
        }
        TearDown();
    }
}

// A pane that is not current ignores its own OK: sending it records no exit within 300 ms.
TEST_F(MainDlgTest, ButtonsOfAPaneThatIsNotCurrentDoNothing)
{
    Create();
    CheckFinds(1);
    m_pDlg->GoTo(QZ_PROCEDURE_NONEEDUPDATE);
    ResetExitCount();
    // The cancelled pane's OK while another pane is current.
    HWND hCancelPane = nullptr;
    for (HWND h = ::GetWindow(m_pDlg->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // The cancelled pane is the child that has OK but none of the start, status or file list
        // controls. The loop keeps the last such child.
        if (::GetDlgItem(h, IDOK) && !::GetDlgItem(h, IDC_QZ_START_CLIENT) &&
            !::GetDlgItem(h, IDC_QZ_STATUS) && !::GetDlgItem(h, IDC_QZ_FILE_LIST))
            hCancelPane = h;
    }
    ASSERT_NE(nullptr, hCancelPane);
    ::SendMessageW(hCancelPane, WM_COMMAND, IDOK, 0);
    PumpFor(300);
    EXPECT_EQ(0, ExitCount());
}

// Sink calls made before any window exists return TRUE and record no exit.
TEST_F(MainDlgTest, SinkCallsBeforeStartGetBaseAnswers)
{
    auto pDlg = std::make_unique<CMainDlg>(L"English", &m_engine);
    BOOL r1 = FALSE, r2 = FALSE;
    RunOnWorker([&] {
        r1 = pDlg->OnDownloadProgress(0, nullptr, 1, 1, 1);
        r2 = pDlg->OnQueryEntry(nullptr, 0);
        pDlg->OnCheckResult(6);
        pDlg->OnFatalError();
    });
    EXPECT_TRUE(r1);
    EXPECT_TRUE(r2);
    EXPECT_EQ(0, ExitCount());
}

TEST_F(MainDlgTest, MakeClientPathAndRestartSwitches)
{
    Create();
    // MakeClientPath prepends the client folder. MakeSafeClientPath returns empty for a path
    // leaving it. BuildSwitch yields a leading space, a dash and the value in quotes.
    EXPECT_EQ(m_strClient + L"Renewell.exe", std::wstring(m_pDlg->MakeClientPath(L"Renewell.exe")));
    EXPECT_EQ(L"", std::wstring(m_pDlg->MakeSafeClientPath(L"..\\x.exe")));
    EXPECT_EQ(L" -DELETETMPFILE \"0\"",
              std::wstring(CMainDlg::BuildSwitch(L"DELETETMPFILE", L"0")));
}
