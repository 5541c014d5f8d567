/*
 * Supports the updater's window tests. It points the resource module at the staged English library
 * and pumps the calling thread's messages while a test waits. It also provides a UI seam that
 * answers boxes from a script, and an engine whose methods log their name and calling thread. The
 * seam and the engine guard their recorded lists with a mutex, so a sink callback made on a
 * RunOnWorker thread can record while the test thread pumps. Exit requests routed through WinKit
 * only bump an atomic counter, so the test process keeps running.
 */
#include "UpdaterTestSupport.h"

#include "WinKit/ExitSeam.h"
#include "WinKit/Strings.h"

#ifndef SK_RENEWELL_STAGE_DIR
#error "the tests need the staged program folder"
#endif

namespace qztest {

namespace {
// Atomic so ExitCount and ResetExitCount can read and clear it from the test thread while an exit
// is counted on another thread.
std::atomic<int> g_nExits{0};
void RecordExit(UINT)
{
    ++g_nExits;
}
}  // namespace

bool UseStageResources()
{
    // A function-local static: the library is loaded once per process and never freed, so every
    // later call reuses the same handle and a failed load is not retried.
    static HMODULE s_hRes = ::LoadLibraryW(SK_RENEWELL_STAGE_DIR L"\\lang\\en-US\\renewellres.dll");
    if (s_hRes == nullptr)
        return false;
    WinKit::SetResourceInstance(s_hRes);
    return true;
}

// The deadline is checked only after the condition fails, so a condition already true returns true
// even with a zero timeout. Each round drains all queued messages, then sleeps at most 20 ms or
// until new input arrives, so windows on this thread keep working while the condition is
// rechecked.
bool PumpUntil(const std::function<bool()>& cond, DWORD dwTimeoutMs)
{
    const ULONGLONG nEnd = ::GetTickCount64() + dwTimeoutMs;
    while (!cond()) {
        if (::GetTickCount64() > nEnd)
            return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

void PumpFor(DWORD dwMs)
{
    const ULONGLONG nEnd = ::GetTickCount64() + dwMs;
    // The condition itself ends the wait; the extra second on the timeout keeps PumpUntil's own
    // deadline from firing first. For example, PumpFor(200) waits for the clock to pass start +
    // 200 with a limit of 1200 ms.
    PumpUntil([nEnd] { return ::GetTickCount64() > nEnd; }, dwMs + 1000);
}

int CScriptedSeam::ShowMessageBox(HWND, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType)
{
    std::lock_guard<std::mutex> g(lock);
    boxes.push_back(
        {pszText ? pszText : L"", pszCaption ? pszCaption : L"", uType, ::GetCurrentThreadId()});
    // The box is recorded with its thread before an answer is chosen. Answers are taken front
    // first, and once the script runs out every further box gets IDOK.
    if (answers.empty())
        return IDOK;
    const int n = answers.front();
    answers.pop_front();
    return n;
}

HINSTANCE CScriptedSeam::RunShellExecute(HWND, LPCWSTR pszOperation, LPCWSTR pszFile,
                                         LPCWSTR pszParameters, LPCWSTR, INT)
{
    std::lock_guard<std::mutex> g(lock);
    shellCalls.push_back(std::wstring(pszOperation ? pszOperation : L"") + L"|" +
                         (pszFile ? pszFile : L"") + L"|" + (pszParameters ? pszParameters : L""));
    // A value above 32 is what ShellExecute returns on success, so callers treat the launch as
    // done although nothing is started.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

void InstallExitRecorder()
{
    WinKit::SetExitProcessHandler(&RecordExit);
}
int ExitCount()
{
    return g_nExits.load();
}
void ResetExitCount()
{
    g_nExits = 0;
}

std::wstring Res(UINT nId)
{
    CStringW s;
    // If the id is missing, the string stays empty and an empty text is returned.
    s.LoadString(nId);
    return std::wstring(s.GetString());
}

CFakeEngine::CFakeEngine()
{
    info.pszProgram = "Client.exe";
    info.pszVersion = "2.1.0";
    info.nReleaseDay = 0;
}

// Clears the recorded calls, the IsAppRunning script and the sink, and restores the answers and
// progress set at construction. fFileProgress, strDownloadPath, info and the entry list keep their
// values.
void CFakeEngine::Reset()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_calls.clear();
    running.clear();
    pSink = nullptr;
    nLoadConfig = nStartCheck = 0;
    bNullInfo = bNullList = false;
    nDone = 0;
    nTotal = 100;
    bUpdating = FALSE;
}

void CFakeEngine::Record(const std::string& s, DWORD dwThread)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_calls.emplace_back(s, dwThread);
}

std::vector<std::string> CFakeEngine::Calls()
{
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<std::string> v;
    for (const auto& c : m_calls) v.push_back(c.first);
    return v;
}

// Gives the thread of the first call with this exact text, or 0 when there is none; Called relies
// on this, since no Windows thread id is 0.
DWORD CFakeEngine::ThreadOf(const std::string& s)
{
    std::lock_guard<std::mutex> g(m_lock);
    for (const auto& c : m_calls) {
        if (c.first == s)
            return c.second;
    }
    return 0;
}

// All three vectors are fully sized before any pointer into them is taken, so pszName, pEntry and
// pNext stay valid until the next MakeEntries. Example: MakeEntries(3, {2}) builds file1.dat to
// file3.dat with ids 1 to 3, sizes 1000, 2000 and 3000, and kinds 2, 0 and 0; the last node has a
// null next. With n = 0, pFirst is null.
void CFakeEngine::MakeEntries(int n, const std::vector<int>& kinds)
{
    entries.assign(static_cast<size_t>(n), QZ_UpdateEntry());
    nodes.assign(static_cast<size_t>(n), QZ_UpdateNode());
    names.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        names[i] = "file" + std::to_string(i + 1) + ".dat";
        entries[i].nId = i + 1;
        entries[i].nKind = i < static_cast<int>(kinds.size()) ? kinds[i] : 0;
        entries[i].nSize = 1000u * static_cast<unsigned>(i + 1);
        entries[i].pszName = names[i].c_str();
        nodes[i].pEntry = &entries[i];
        nodes[i].pNext = i + 1 < n ? &nodes[i + 1] : nullptr;
    }
    list.pFirst = n > 0 ? &nodes[0] : nullptr;
    list.nCount = n;
}

int CFakeEngine::Init(IUpdateMgrSink* p, int, int, int, const wchar_t*)
{
    // Kept so a test can call back into the sink as the engine would, for example through
    // RunOnWorker.
    pSink = p;
    Record("Init");
    return 0;
}
int CFakeEngine::LoadConfig(const wchar_t*)
{
    Record("LoadConfig");
    return nLoadConfig;
}
int CFakeEngine::StartCheck()
{
    Record("StartCheck");
    return nStartCheck;
}
int CFakeEngine::Stop()
{
    Record("Stop");
    return 0;
}
int CFakeEngine::ContinueCheck()
{
    Record("ContinueCheck");
    return 0;
}
QZ_UpdateInfo* CFakeEngine::GetUpdateInfo()
{
    return bNullInfo ? nullptr : &info;
}
QZ_UpdateList* CFakeEngine::GetNeedUpdateList()
{
    return bNullList ? nullptr : &list;
}
int CFakeEngine::SetDownloadPath(const wchar_t*)
{
    Record("SetDownloadPath");
    return 0;
}
int CFakeEngine::StartDownload(QZ_UpdateList*)
{
    Record("StartDownload");
    return 0;
}
int CFakeEngine::SetDownloadParams(int a, int b)
{
    Record("SetDownloadParams(" + std::to_string(a) + "," + std::to_string(b) + ")");
    return 0;
}
int CFakeEngine::StartUpdate()
{
    Record("StartUpdate");
    return 0;
}
int CFakeEngine::AbortUpdate()
{
    Record("AbortUpdate");
    bUpdating = FALSE;
    return 0;
}
CStringW CFakeEngine::GetDownloadPath()
{
    return CStringW(strDownloadPath.c_str());
}
int CFakeEngine::GetProgress(unsigned* pDone, unsigned* pTotal)
{
    *pDone = nDone;
    *pTotal = nTotal;
    return 0;
}
int CFakeEngine::SetClientPath(const wchar_t*)
{
    Record("SetClientPath");
    return 0;
}
BOOL CFakeEngine::IsAppRunning(const wchar_t*)
{
    // Record runs before the lock is taken because it locks the same non-recursive mutex itself.
    Record("IsAppRunning");
    std::lock_guard<std::mutex> g(m_lock);
    if (running.empty())
        return FALSE;
    const BOOL b = running.front();
    running.pop_front();
    return b;
}
int CFakeEngine::KillApp(DWORD dwPid)
{
    Record("KillApp(" + std::to_string(dwPid) + ")");
    return 0;
}

namespace {
// This thread owns the heap copy of the function and deletes it after the call returns.
DWORD WINAPI WorkerThread(LPVOID p) noexcept
{
    auto* f = static_cast<std::function<void()>*>(p);
    (*f)();
    delete f;
    return 0;
}
}  // namespace

// Waits by pumping rather than blocking, so a worker that sends messages to this thread's windows
// can still finish. After 60 seconds it stops waiting and closes the handle whether or not the
// thread has ended.
void RunOnWorker(const std::function<void()>& fn)
{
    auto* pFn = new std::function<void()>(fn);
    HANDLE h = ::CreateThread(nullptr, 0, &WorkerThread, pFn, 0, nullptr);
    PumpUntil([h] { return ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }, 60000);
    ::CloseHandle(h);
}

}  // namespace qztest
