// Helpers of the updater's window tests: the stand-in resource library as resource module, a UI
// seam that answers message boxes from a script, a recorded immediate exit, message pumping with
// generous waits, and a fake engine that records its calls.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "UpdateMgr.h"
#include "WinKit/UiSeam.h"

namespace qztest {

// Loads renewellres.dll (English) from the staged program folder as the resource module.
bool UseStageResources();

// Pumps the calling thread's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& cond, DWORD dwTimeoutMs = 20000);
void PumpFor(DWORD dwMs);

struct BoxCall {
    std::wstring strText;
    std::wstring strCaption;
    UINT uType;
    DWORD dwThread;
};

class CScriptedSeam : public WinKit::IUiSeam {
public:
    int ShowMessageBox(HWND, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) override;
    BOOL ShowOpenFileDialog(OPENFILENAMEW*) override { return FALSE; }
    BOOL ShowSaveFileDialog(OPENFILENAMEW*) override { return FALSE; }
    HINSTANCE RunShellExecute(HWND, LPCWSTR pszOperation, LPCWSTR pszFile, LPCWSTR pszParameters,
                              LPCWSTR, INT) override;
    BOOL PlayMessageBeep(UINT) override { return TRUE; }

    std::mutex lock;
    std::deque<int> answers;  // next answers; IDOK when empty
    std::vector<BoxCall> boxes;
    std::vector<std::wstring> shellCalls;  // "op|file|params"
};

// Records WinKit::ExitProcessNow instead of ending the test program.
void InstallExitRecorder();
int ExitCount();
void ResetExitCount();

// A string of the resource module.
std::wstring Res(UINT nId);

// An engine that records the slots called and answers from its fields. Thread-safe records.
class CFakeEngine : public IUpdateMgr {
public:
    CFakeEngine();

    int Init(IUpdateMgrSink* pSink, int, int, int, const wchar_t*) override;
    int Reserved1() override { return 0; }
    int LoadConfig(const wchar_t*) override;
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }
    int StartCheck() override;
    int Stop() override;
    int ContinueCheck() override;
    QZ_UpdateInfo* GetUpdateInfo() override;
    int Reserved9() override { return 0; }
    QZ_UpdateList* GetNeedUpdateList() override;
    int SetDownloadPath(const wchar_t*) override;
    int StartDownload(QZ_UpdateList*) override;
    int SetDownloadParams(int, int) override;
    int Reserved14() override { return 0; }
    int Reserved15() override { return 0; }
    int StartUpdate() override;
    int AbortUpdate() override;
    CStringW GetDownloadPath() override;
    int Reserved19() override { return 0; }
    float GetFileProgress(int) override { return fFileProgress; }
    int Reserved21() override { return 0; }
    int Reserved22() override { return 0; }
    int Reserved23() override { return 0; }
    int GetProgress(unsigned* pDone, unsigned* pTotal) override;
    int SetClientPath(const wchar_t*) override;
    int Reserved26() override { return 0; }
    int Reserved27() override { return 0; }
    BOOL IsUpdating() override { return bUpdating.load(); }
    BOOL IsAppRunning(const wchar_t*) override;
    int KillApp(DWORD dwPid) override;

    void Record(const std::string& s, DWORD dwThread = ::GetCurrentThreadId());
    std::vector<std::string> Calls();
    DWORD ThreadOf(const std::string& s);
    bool Called(const std::string& s) { return ThreadOf(s) != 0; }
    // Forgets the calls and answers as a new engine would.
    void Reset();
    // Builds a list of n entries with ids 1..n, kinds as given (0 when fewer).
    void MakeEntries(int n, const std::vector<int>& kinds = {});

    IUpdateMgrSink* pSink = nullptr;
    int nLoadConfig = 0;
    int nStartCheck = 0;
    bool bNullInfo = false;
    bool bNullList = false;
    float fFileProgress = 0.0f;
    std::atomic<unsigned> nDone{0}, nTotal{100};
    std::atomic<BOOL> bUpdating{FALSE};
    std::deque<BOOL> running;  // answers of IsAppRunning; FALSE when empty
    std::wstring strDownloadPath = L"C:\\dl\\";
    QZ_UpdateInfo info = {};
    std::vector<QZ_UpdateEntry> entries;
    std::vector<QZ_UpdateNode> nodes;
    QZ_UpdateList list = {};
    std::vector<std::string> names;

private:
    std::mutex m_lock;
    std::vector<std::pair<std::string, DWORD>> m_calls;
};

// Runs fn on a thread of its own and waits for it while pumping this thread's messages (the
// engine's worker calling the sink).
void RunOnWorker(const std::function<void()>& fn);

}  // namespace qztest
