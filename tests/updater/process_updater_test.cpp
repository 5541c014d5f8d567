// Renewell.exe as the client starts it, in processes of its own: the staged program folder is
// copied for each test, the engine stand-in fetches from the update server stand-in on 127.0.0.1
// (in this process), and the client stand-in plays the running client.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BX_Md5.h"
#include "TestFiles.h"
#include "RenewellResIds.h"
#include "UpdServer.h"
#include "WinKit/Strings.h"

#ifndef SK_UPDCLIENT_EXE
#error "the process tests need the client stand-in"
#endif

namespace {

// GetTempPathW gives a path that ends in a backslash, so the name is appended directly.
std::wstring Temp(const std::wstring& strName)
{
    wchar_t sz[MAX_PATH];
    ::GetTempPathW(MAX_PATH, sz);
    return std::wstring(sz) + strName;
}

using sktest::RemoveTree;

// Copies a folder recursively and overwrites existing files. It skips the log folder and the trace
// file, so every program copy starts with no output from earlier runs. A missing source leaves
// only the empty target.
void CopyTree(const std::wstring& strFrom, const std::wstring& strTo)
{
    ::CreateDirectoryW(strTo.c_str(), nullptr);
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((strFrom + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring n = fd.cFileName;
        if (n == L"." || n == L".." || n == L"log" || n == L"update-standin.log")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CopyTree(strFrom + L"\\" + n, strTo + L"\\" + n);
        } else {
            ::CopyFileW((strFrom + L"\\" + n).c_str(), (strTo + L"\\" + n).c_str(), FALSE);
        }
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
}

// A missing file gives an empty string; Trace, ClientLog and ClientMatchesRelease rely on this.
std::string ReadFile(const std::wstring& strPath)
{
    std::ifstream f(strPath.c_str(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Truncates and writes the bytes as given, so line endings stay exactly as written.
void WriteFile(const std::wstring& strPath, const std::string& strData)
{
    std::ofstream f(strPath.c_str(), std::ios::binary | std::ios::trunc);
    f << strData;
}

// The buffer holds 32 hex digits plus the terminator.
std::string Md5(const std::string& s)
{
    char sz[33] = {};
    Md5HexDigest(s.data(), static_cast<unsigned>(s.size()), sz);
    return sz;
}

// Checks the condition first and then the deadline, polling every 100 ms. It returns false only
// after the time, 90 s by default, has passed.
bool WaitFor(const std::function<bool()>& cond, DWORD dwMs = 90000)
{
    const ULONGLONG nEnd = ::GetTickCount64() + dwMs;
    while (!cond()) {
        if (::GetTickCount64() > nEnd)
            return false;
        ::Sleep(100);
    }
    return true;
}

std::wstring WindowText(HWND h)
{
    wchar_t sz[512] = {};
    ::GetWindowTextW(h, sz, 512);
    return sz;
}

struct WindowSearch {
    DWORD dwPid;
    std::vector<HWND> found;
};

// Keeps visible top-level windows of one process. Returning TRUE lets EnumWindows go on to the
// end.
BOOL CALLBACK CollectWindow(HWND h, LPARAM l) noexcept
{
    auto* c = reinterpret_cast<WindowSearch*>(l);
    DWORD dw = 0;
    ::GetWindowThreadProcessId(h, &dw);
    if (dw == c->dwPid && ::IsWindowVisible(h))
        c->found.push_back(h);
    return TRUE;
}

std::vector<HWND> TopWindowsOf(DWORD dwPid)
{
    WindowSearch ctx{dwPid, {}};
    ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// A message box of the process whose text contains the given text.
HWND FindBox(DWORD dwPid, const std::wstring& strText)
{
    // A window counts as a box when it has a control with ID 0xFFFF whose text contains the wanted
    // text.
    for (HWND h : TopWindowsOf(dwPid)) {
        HWND hStatic = ::GetDlgItem(h, 0xFFFF);
        if (hStatic != nullptr && WindowText(hStatic).find(strText) != std::wstring::npos)
            return h;
    }
    return nullptr;
}

// Sends a click as WM_COMMAND with BN_CLICKED and the button's handle. Posting returns at once, so
// callers wait for the effect.
void Press(HWND hDialog, int nId)
{
    ::PostMessageW(hDialog, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hDialog, nId)));
}

// Holds the handles from CreateProcessW, and a zeroed pi means not started. Close releases the
// handles and zeroes pi, so a later Kill or Close does nothing.
struct Proc {
    PROCESS_INFORMATION pi = {};
    bool Started() const { return pi.hProcess != nullptr; }
    DWORD Pid() const { return pi.dwProcessId; }
    // With the default 0 ms this only checks whether the process has already ended.
    bool Ended(DWORD dwMs = 0) const
    {
        return ::WaitForSingleObject(pi.hProcess, dwMs) == WAIT_OBJECT_0;
    }
    DWORD ExitCode() const
    {
        DWORD dw = 0;
        ::GetExitCodeProcess(pi.hProcess, &dw);
        return dw;
    }
    // Ends a process that is still running with exit code 9, then waits up to 10 s for it to go.
    void Kill()
    {
        if (Started() && !Ended()) {
            ::TerminateProcess(pi.hProcess, 9);
            ::WaitForSingleObject(pi.hProcess, 10000);
        }
    }
    void Close()
    {
        if (pi.hProcess != nullptr) {
            ::CloseHandle(pi.hProcess);
            ::CloseHandle(pi.hThread);
        }
        pi = {};
    }
};

// strArgs must begin with a space because it follows the quoted path directly. The working folder
// is the exe's own folder. If CreateProcessW fails, pi stays zero and Started is false.
Proc Start(const std::wstring& strExe, const std::wstring& strArgs)
{
    Proc p;
    std::wstring strLine = L"\"" + strExe + L"\"" + strArgs;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    const std::wstring strDir = strExe.substr(0, strExe.rfind(L'\\'));
    ::CreateProcessW(strExe.c_str(), &strLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                     strDir.c_str(), &si, &p.pi);
    return p;
}

std::wstring LoadRes(UINT nId)
{
    // Loaded once as a data file and kept for the whole run, so the tests compare against the same
    // texts the updater shows.
    static HMODULE s_h = ::LoadLibraryExW(SK_RENEWELL_STAGE_DIR L"\\lang\\en-US\\renewellres.dll",
                                          nullptr, LOAD_LIBRARY_AS_DATAFILE);
    wchar_t sz[512] = {};
    ::LoadStringW(s_h, nId, sz, 512);
    return sz;
}

// The updater's main window (its title is string 101).
HWND MainWindow(DWORD dwPid)
{
    for (HWND h : TopWindowsOf(dwPid)) {
        // A message box may carry the same caption; the 0xFFFF control tells it apart from the
        // main window.
        if (WindowText(h) == LoadRes(IDS_QZ_CAPTION) && ::GetDlgItem(h, 0xFFFF) == nullptr)
            return h;
    }
    return nullptr;
}

// The shown pane of the main window.
HWND Pane(HWND hMain, int nMarkerControl)
{
    // Walks the children in order; the first visible one that holds the marker control is the
    // shown pane. A null hMain gives no children and so returns null.
    for (HWND h = ::GetWindow(hMain, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (::IsWindowVisible(h) && ::GetDlgItem(h, nMarkerControl) != nullptr)
            return h;
    }
    return nullptr;
}

// Each test gets its own folder under temp, named after the test. It holds a program copy, a
// client folder at version 1.0 with old.dat, and a release folder that m_server serves over HTTP
// on 127.0.0.1.
class UpdaterProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string strName = testing::UnitTest::GetInstance()->current_test_info()->name();
        m_strRoot = Temp(L"qzp_") + std::wstring(strName.begin(), strName.end());
        // Clears what a previous run of the same test left.
        RemoveTree(m_strRoot);
        ::CreateDirectoryW(m_strRoot.c_str(), nullptr);
        m_strProgram = m_strRoot + L"\\program";
        m_strClient = m_strRoot + L"\\client";
        m_strRelease = m_strRoot + L"\\release";
        CopyTree(SK_RENEWELL_STAGE_DIR, m_strProgram);
        ::CreateDirectoryW(m_strClient.c_str(), nullptr);
        ::CreateDirectoryW(m_strRelease.c_str(), nullptr);
        const std::string strClient = ReadFile(SK_UPDCLIENT_EXE);
        ASSERT_FALSE(strClient.empty());
        WriteFile(m_strClient + L"\\Client.exe", strClient);
        WriteFile(m_strClient + L"\\version.txt", "1.0\r\n");
        WriteFile(m_strClient + L"\\old.dat", "old\r\n");
        // The release Client.exe differs from the installed one by a trailing line, so a
        // successful install shows as a byte change.
        WriteFile(m_strRelease + L"\\Client.exe", strClient + "release 2.0\n");
        WriteFile(m_strRelease + L"\\version.txt", "2.0\r\n");
        // 200000 bytes of (i * 13) & 0xFF; a cut or altered download no longer matches the size
        // and MD5 written into the description.
        std::string strData(200000, '\0');
        for (size_t i = 0; i < strData.size(); ++i) strData[i] = static_cast<char>((i * 13) & 0xFF);
        WriteFile(m_strRelease + L"\\content.pak", strData);
        ASSERT_TRUE(m_server.Start(m_strRelease, 0, 600));
    }
    void TearDown() override
    {
        // Kill needs the process handle, so every Kill runs before the Close that releases it; the
        // server stops last.
        for (Proc* p : {&m_updater, &m_client}) p->Kill();
        for (Proc* p : {&m_updater, &m_client}) p->Close();
        m_server.Stop();
    }

    // Writes update.xml into the client folder. It holds one entry per name, numbered from 1, with
    // size, MD5 and a URL on the local server. Entry 90 (kind -1) names plugins and entry 91 (kind
    // 5) names old.dat. After a full update the tests expect a plugins folder and no old.dat.
    void WriteDescription(const std::vector<std::string>& names)
    {
        std::string x =
            "<?xml version=\"1.0\"?>\n<update version=\"2.0.0\" date=\"2026-12-01\" "
            "program=\"Client.exe\">\n";
        int nId = 1;
        for (const std::string& n : names) {
            // Size and MD5 come from the release files, so they match what the server sends unless
            // a rule changes it.
            const std::string d = ReadFile(m_strRelease + L"\\" + std::wstring(n.begin(), n.end()));
            x += "<file id=\"" + std::to_string(nId++) + "\" name=\"" + n + "\" size=\"" +
                 std::to_string(d.size()) + "\" md5=\"" + Md5(d) +
                 "\" url=\"http://127.0.0.1:" + std::to_string(m_server.GetPort()) + "/" + n +
                 "\"/>\n";
        }
        x += "<file id=\"90\" kind=\"-1\" name=\"plugins\"/>\n";
        x += "<file id=\"91\" kind=\"5\" name=\"old.dat\"/>\n</update>\n";
        WriteFile(m_strClient + L"\\update.xml", x);
    }
    void Inject(const std::string& strLines)
    {
        // Replaces the ini in the program copy with an [inject] section. An empty argument leaves
        // the section empty and clears an earlier case's lines.
        WriteFile(m_strProgram + L"\\update-standin.ini", "[inject]\r\n" + strLines);
    }
    void StartClient()
    {
        m_client = Start(m_strClient + L"\\Client.exe", L"");
        ASSERT_TRUE(m_client.Started());
        // Waits for a client window, so the client is running when the updater checks for it.
        ASSERT_TRUE(WaitFor([this] { return !TopWindowsOf(m_client.Pid()).empty(); }));
    }
    void StartUpdater(const std::wstring& strExtra = L" -SKIPWELCOMEPANE 1")
    {
        // The client folder is passed with a trailing backslash, plus the full exe path and the
        // product name. By default -SKIPWELCOMEPANE 1 is added; an empty strExtra leaves it out.
        m_updater = Start(m_strProgram + L"\\Renewell.exe",
                          L" -CLTPATH \"" + m_strClient + L"\\\" -APPFULLPATH \"" + m_strClient +
                              L"\\Client.exe\" -PRODUCTNAME Demo" + strExtra);
        ASSERT_TRUE(m_updater.Started());
    }
    HWND WaitPane(int nMarker)
    {
        HWND hPane = nullptr;
        WaitFor([&] {
            HWND hMain = MainWindow(m_updater.Pid());
            hPane = hMain != nullptr ? Pane(hMain, nMarker) : nullptr;
            // Returns null if the updater ends first or the wait times out.
            return hPane != nullptr || m_updater.Ended();
        });
        return hPane;
    }
    HWND WaitBox(DWORD dwPid, UINT nString)
    {
        HWND h = nullptr;
        // The box text must contain resource string nString; the result is null on timeout.
        WaitFor([&] { return (h = FindBox(dwPid, LoadRes(nString))) != nullptr; });
        return h;
    }
    HWND WaitPrompt()
    {
        HWND h = nullptr;
        WaitFor([&] {
            for (HWND w : TopWindowsOf(m_updater.Pid())) {
                // Any updater window that holds the prompt text control counts. The wait stops
                // early if the updater ends.
                if (::GetDlgItem(w, IDC_QZ_PROMPT_TEXT) != nullptr)
                    h = w;
            }
            return h != nullptr || m_updater.Ended();
        });
        return h;
    }
    bool ClientMatchesRelease(const std::wstring& strName)
    {
        // Compares bytes, and two missing files count as equal because both read as empty.
        return ReadFile(m_strClient + L"\\" + strName) == ReadFile(m_strRelease + L"\\" + strName);
    }
    std::string Trace() { return ReadFile(m_strProgram + L"\\update-standin.log"); }
    std::string ClientLog() { return ReadFile(m_strClient + L"\\updclient.log"); }
    bool ClientUntouched()
    {
        // True while version.txt and old.dat still hold what SetUp wrote.
        return ReadFile(m_strClient + L"\\version.txt") == "1.0\r\n" &&
               ReadFile(m_strClient + L"\\old.dat") == "old\r\n";
    }

    std::wstring m_strRoot, m_strProgram, m_strClient, m_strRelease;
    CUpdServer m_server;
    Proc m_updater, m_client;
};

}  // namespace

TEST_F(UpdaterProcessTest, FullUpdateEndsTheClientInstallsAndRestartsIt)
{
    WriteDescription({"Client.exe", "version.txt", "content.pak"});
    StartClient();
    StartUpdater();
    HWND hPrompt = WaitPrompt();
    ASSERT_NE(nullptr, hPrompt);
    Press(hPrompt, IDOK);
    HWND hPane = nullptr;
    // The pane is read again on each poll. Before the main window exists, MainWindow returns null
    // and so does Pane.
    ASSERT_TRUE(WaitFor([&] {
        hPane = Pane(MainWindow(m_updater.Pid()), IDC_QZ_INSTALL_PROGRESS);
        return hPane != nullptr && ::IsWindowEnabled(::GetDlgItem(hPane, IDOK));
    }));
    // The client was running when the install began, so it must have been ended by the updater.
    EXPECT_TRUE(m_client.Ended(20000));
    Press(hPane, IDOK);
    ASSERT_TRUE(m_updater.Ended(60000));
    EXPECT_EQ(0u, m_updater.ExitCode());
    for (const wchar_t* n : {L"Client.exe", L"version.txt", L"content.pak"})
        EXPECT_TRUE(ClientMatchesRelease(n)) << CStringA(n).GetString();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((m_strClient + L"\\old.dat").c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW((m_strClient + L"\\plugins").c_str()));
    // The new client was started; the trace shows the order of the engine calls.
    ASSERT_TRUE(WaitFor([this] { return ClientLog().find("version=2.0") != std::string::npos; }));
    const std::string t = Trace();
    // The order of these positions proves the order of the calls. npos is the largest size_t, so a
    // missing earlier entry fails its EXPECT_LT. A missing nDone would still pass nStart < nDone,
    // which is why it is checked on its own.
    const size_t nRunning = t.find("IsAppRunning");
    const size_t nKill = t.find("KillApp(" + std::to_string(m_client.Pid()) + ") -> ended");
    const size_t nStart = t.find("call StartUpdate()");
    const size_t nDone = t.find("sink OnUpdateProgress(0, -1)");
    EXPECT_LT(nRunning, nKill);
    EXPECT_LT(nKill, nStart);
    EXPECT_LT(nStart, nDone);
    EXPECT_NE(std::string::npos, nDone);
    // The new client ends by itself later; end it now.
    std::string log = ClientLog();
    // The last pid= line belongs to the client the updater started, so that process is ended here.
    const size_t nPid = log.rfind("pid=");
    const DWORD dwNew = std::stoul(log.substr(nPid + 4));
    HANDLE h = ::OpenProcess(PROCESS_TERMINATE, FALSE, dwNew);
    if (h != nullptr) {
        ::TerminateProcess(h, 0);
        ::CloseHandle(h);
    }
}

TEST_F(UpdaterProcessTest, NothingToUpdateOpensTheClientWithNoUpdate)
{
    // The client already matches the release, has no old.dat and has plugins, so nothing needs
    // installing.
    for (const wchar_t* n : {L"Client.exe", L"version.txt"})
        ::CopyFileW((m_strRelease + L"\\" + n).c_str(), (m_strClient + L"\\" + n).c_str(), FALSE);
    ::DeleteFileW((m_strClient + L"\\old.dat").c_str());
    ::CreateDirectoryW((m_strClient + L"\\plugins").c_str(), nullptr);
    WriteDescription({"Client.exe", "version.txt"});
    // The welcome pane is not skipped this time.
    StartUpdater(L"");
    HWND hPane = WaitPane(IDC_QZ_START_CLIENT);
    ASSERT_NE(nullptr, hPane);
    // No install progress control in the shown pane means no install took place.
    ASSERT_EQ(nullptr, ::GetDlgItem(hPane, IDC_QZ_INSTALL_PROGRESS));
    Press(hPane, IDOK);
    ASSERT_TRUE(m_updater.Ended(60000));
    // Pressing OK must start the client with the NoUpdate argument.
    ASSERT_TRUE(WaitFor([this] { return ClientLog().find("args=NoUpdate") != std::string::npos; }));
    const std::string log = ClientLog();
    const DWORD dwNew = std::stoul(log.substr(log.rfind("pid=") + 4));
    HANDLE h = ::OpenProcess(PROCESS_TERMINATE, FALSE, dwNew);
    if (h != nullptr) {
        ::TerminateProcess(h, 0);
        ::CloseHandle(h);
    }
}

TEST_F(UpdaterProcessTest, CancelledPromptLeavesTheClientAlone)
{
    WriteDescription({"Client.exe", "version.txt"});
    StartClient();
    StartUpdater();
    HWND hPrompt = WaitPrompt();
    ASSERT_NE(nullptr, hPrompt);
    // Cancel at the prompt: the client keeps running and unchanged, and StartUpdate never appears
    // in the trace.
    Press(hPrompt, IDCANCEL);
    HWND hPane = WaitPane(IDOK);
    ASSERT_NE(nullptr, hPane);
    // The first pane with OK may still be the one that has the start-client control, so the poll
    // waits for a pane without it.
    ASSERT_TRUE(WaitFor([&] {
        hPane = Pane(MainWindow(m_updater.Pid()), IDOK);
        return hPane != nullptr && ::GetDlgItem(hPane, IDC_QZ_START_CLIENT) == nullptr;
    }));
    Press(hPane, IDOK);
    ASSERT_TRUE(m_updater.Ended(60000));
    EXPECT_FALSE(m_client.Ended());
    EXPECT_TRUE(ClientUntouched());
    EXPECT_EQ(std::string::npos, Trace().find("call StartUpdate()"));
}

TEST_F(UpdaterProcessTest, FailedOrStalledDownloadEndsWithTheFatalNotice)
{
    const struct {
        const char* pszRule;
        const char* pszInject;
    } cases[] = {
        {"status=404", ""},
        {"stall=1000", "ReceiveTimeoutMs=2000\r\n"},
        {"cut=1000", ""},
        {"corrupt=10", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszRule);
        UpdFileRule rule;
        ASSERT_TRUE(CUpdServer::ParseRule(c.pszRule, rule));
        m_server.SetRule("content.pak", rule);
        Inject(c.pszInject);
        ::DeleteFileW((m_strProgram + L"\\update-standin.log").c_str());
        WriteDescription({"Client.exe", "version.txt", "content.pak"});
        StartUpdater();
        HWND hBox = WaitBox(m_updater.Pid(), IDS_QZ_FATAL_ERROR);
        ASSERT_NE(nullptr, hBox);
        Press(hBox, IDOK);
        ASSERT_TRUE(m_updater.Ended(60000));
        EXPECT_TRUE(ClientUntouched());
        const std::string t = Trace();
        // Progress was reported for the download, but it never finished.
        EXPECT_NE(std::string::npos, t.find("sink OnDownloadProgress(1, 3,"));
        EXPECT_EQ(std::string::npos, t.find("sink OnDownloadDone()"));
        // Releases the ended process's handles before the next case overwrites m_updater.
        m_updater.Close();
    }
}

TEST_F(UpdaterProcessTest, SecondCopyEndsTheFirstButNotAnotherPathsCopy)
{
    // Without a description every copy waits in the notice of string 117.
    ::DeleteFileW((m_strClient + L"\\update.xml").c_str());
    const std::wstring strOther = m_strRoot + L"\\other";
    CopyTree(SK_RENEWELL_STAGE_DIR, strOther);
    // A copy from another folder, aimed at the same client with only -CLTPATH.
    Proc other = Start(strOther + L"\\Renewell.exe", L" -CLTPATH \"" + m_strClient + L"\\\"");
    ASSERT_NE(nullptr, WaitBox(other.Pid(), IDS_QZ_CONFIG_MISSING));
    StartUpdater(L"");
    // Keeps the first updater's handles, because the next StartUpdater overwrites m_updater.
    Proc first = m_updater;
    ASSERT_NE(nullptr, WaitBox(first.Pid(), IDS_QZ_CONFIG_MISSING));
    StartUpdater(L"");
    ASSERT_NE(nullptr, WaitBox(m_updater.Pid(), IDS_QZ_CONFIG_MISSING));
    EXPECT_TRUE(first.Ended(30000));
    // The other folder's copy is still running after the first copy has ended.
    EXPECT_FALSE(other.Ended(500));
    Press(FindBox(m_updater.Pid(), LoadRes(IDS_QZ_CONFIG_MISSING)), IDOK);
    EXPECT_TRUE(m_updater.Ended(30000));
    EXPECT_EQ(0u, m_updater.ExitCode());
    other.Kill();
    other.Close();
    first.Close();
}

TEST_F(UpdaterProcessTest, RestartActionStartsTheClientFoldersCopy)
{
    ::DeleteFileW((m_strClient + L"\\update.xml").c_str());
    // The client folder also gets a copy of the program; the restart is expected to start that
    // copy.
    CopyTree(SK_RENEWELL_STAGE_DIR, m_strClient);
    StartUpdater(L"");
    ASSERT_NE(nullptr, WaitBox(m_updater.Pid(), IDS_QZ_CONFIG_MISSING));
    HWND hMain = nullptr;
    for (HWND h : TopWindowsOf(m_updater.Pid())) {
        // The notice box has the 0xFFFF control and the main window does not; if several match,
        // the last one wins.
        if (::GetDlgItem(h, 0xFFFF) == nullptr)
            hMain = h;
    }
    ASSERT_NE(nullptr, hMain);
    ::PostMessageW(hMain, 14604, 0, 1);
    ASSERT_TRUE(m_updater.Ended(60000));
    // The copy logged its command line: no program path, the switches of the restart.
    std::string strLog;
    ASSERT_TRUE(WaitFor([&] {
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW((m_strClient + L"\\log\\update\\*.log").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        ::FindClose(h);
        strLog = ReadFile(m_strClient + L"\\log\\update\\" + fd.cFileName);
        return strLog.find("CmdLine") != std::string::npos;
    }));
    EXPECT_NE(std::string::npos, strLog.find("-DELETETMPFILE \"0\""));
    EXPECT_NE(std::string::npos, strLog.find("-CLTPATH \""));
    // End the copy (it waits in its own notice of string 117).
    const std::wstring strCopy = m_strClient + L"\\Renewell.exe";
    // Ends every process whose image path matches the copy, case-insensitively; processes that
    // cannot be opened are skipped.
    HANDLE hSnap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W pe = {};
    pe.dwSize = sizeof(pe);
    for (BOOL b = ::Process32FirstW(hSnap, &pe); b; b = ::Process32NextW(hSnap, &pe)) {
        HANDLE hp = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                  pe.th32ProcessID);
        if (hp == nullptr)
            continue;
        wchar_t sz[MAX_PATH];
        DWORD n = MAX_PATH;
        if (::QueryFullProcessImageNameW(hp, 0, sz, &n) && ::lstrcmpiW(sz, strCopy.c_str()) == 0)
            ::TerminateProcess(hp, 0);
        ::CloseHandle(hp);
    }
    ::CloseHandle(hSnap);
}

TEST_F(UpdaterProcessTest, LogAndCrashDump)
{
    WriteDescription({"Client.exe"});
    // With Crash=1 injected, the test expects a nonzero exit, a nonempty dump and an update log.
    Inject("Crash=1\r\n");
    StartUpdater(L"");
    ASSERT_TRUE(m_updater.Ended(90000));
    EXPECT_NE(0u, m_updater.ExitCode());
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW((m_strProgram + L"\\log\\dmp\\Crash\\*.dmp").c_str(), &fd);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ::FindClose(h);
    // Only the low 32 bits of the size are read, which is enough to show the dump is not empty.
    EXPECT_GT(fd.nFileSizeLow, 0u);
    h = ::FindFirstFileW((m_strProgram + L"\\log\\update\\*.log").c_str(), &fd);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ::FindClose(h);
    const std::string strLog = ReadFile(m_strProgram + L"\\log\\update\\" + fd.cFileName);
    // The log must start with '<' and hold the command line and class name entries.
    EXPECT_EQ('<', strLog[0]);
    EXPECT_NE(std::string::npos, strLog.find("> [APP] CmdLine = "));
    EXPECT_NE(std::string::npos, strLog.find("> [APP] ClassName = "));
}

// Three runs on the same folders, each putting back what it removed before the next. They cover no
// resource library, no engine library and no description, each with its own notice and exit code.
TEST_F(UpdaterProcessTest, MissingPieces)
{
    // No resource library under either name: exit 0, no window, the path logged.
    {
        RemoveTree(m_strProgram + L"\\lang");
        StartUpdater(L"");
        ASSERT_TRUE(m_updater.Ended(60000));
        EXPECT_EQ(0u, m_updater.ExitCode());
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW((m_strProgram + L"\\log\\update\\*.log").c_str(), &fd);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        ::FindClose(h);
        EXPECT_NE(std::string::npos, ReadFile(m_strProgram + L"\\log\\update\\" + fd.cFileName)
                                         .find("[ERR] Load resdll failed. path = "));
        m_updater.Close();
        // Puts lang back from the staged folder for the next part.
        CopyTree(SK_RENEWELL_STAGE_DIR L"\\lang", m_strProgram + L"\\lang");
    }
    // No engine: string 123, exit 1.
    {
        ::MoveFileW((m_strProgram + L"\\update.dll").c_str(),
                    (m_strProgram + L"\\update.off").c_str());
        // update.dll has been renamed to update.off, so no engine is found. It is renamed back
        // after the check.
        StartUpdater(L"");
        HWND hBox = WaitBox(m_updater.Pid(), IDS_QZ_CHECK_NOT_STARTED);
        ASSERT_NE(nullptr, hBox);
        Press(hBox, IDOK);
        ASSERT_TRUE(m_updater.Ended(60000));
        EXPECT_EQ(1u, m_updater.ExitCode());
        m_updater.Close();
        ::MoveFileW((m_strProgram + L"\\update.off").c_str(),
                    (m_strProgram + L"\\update.dll").c_str());
    }
    // No description: string 117, exit 0.
    {
        ::DeleteFileW((m_strClient + L"\\update.xml").c_str());
        // update.xml has been deleted, so this run stops at the config-missing notice.
        StartUpdater(L"");
        HWND hBox = WaitBox(m_updater.Pid(), IDS_QZ_CONFIG_MISSING);
        ASSERT_NE(nullptr, hBox);
        Press(hBox, IDOK);
        ASSERT_TRUE(m_updater.Ended(60000));
        EXPECT_EQ(0u, m_updater.ExitCode());
    }
}
