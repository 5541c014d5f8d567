#include "UpdateStandin.h"

#include <windows.h>
#include <tlhelp32.h>
#include <winhttp.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BX_Md5.h"
#include "UpdateDescription.h"
#include "UpdateMgr.h"
#include "WinKit/Strings.h"

namespace {

// This is the name that qzGetInterfaceName reports for index 0, and qzCreateInstance must be given
// it exactly.
const char kInterfaceName[] = "IUpdateMgr";

// ---- module, settings, trace ----------------------------------------------------------------

std::wstring ModuleFolder()
{
    // Passing the address of a function in this module finds the module holding this code rather
    // than the host executable, and UNCHANGED_REFCOUNT means no FreeLibrary is needed.
    HMODULE hSelf = nullptr;
    ::GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&ModuleFolder), &hSelf);
    wchar_t sz[MAX_PATH] = {};
    ::GetModuleFileNameW(hSelf, sz, MAX_PATH);
    std::wstring s(sz);
    const size_t n = s.rfind(L'\\');
    // The folder keeps its trailing backslash, so "D:\tools\s.dll" gives "D:\tools\"; a path with
    // no backslash gives an empty folder.
    return n == std::wstring::npos ? std::wstring() : s.substr(0, n + 1);
}

InjectSettings& Settings()
{
    // A function-local static, so the ini is read once on first use and later edits are not seen.
    static InjectSettings s = ReadInjectSettings(ModuleFolder() + L"update-standin.ini");
    return s;
}

// Serializes log writes so that lines from concurrent workers are appended whole and one at a
// time.
std::mutex g_traceLock;

void Trace(const char* pszFormat, ...)
{
    char szText[1024];
    va_list args;
    va_start(args, pszFormat);
    WinKit::FormatBufferVA(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    char szLine[1100];
    // Each line is prefixed with the writing thread's id in brackets and ends with CRLF.
    WinKit::FormatBufferA(szLine, sizeof(szLine), "[%lu] %s\r\n",
                          static_cast<unsigned long>(::GetCurrentThreadId()), szText);
    std::lock_guard<std::mutex> lock(g_traceLock);
    const std::wstring strPath = ModuleFolder() + L"update-standin.log";
    // The log is opened for appending and closed again for every line, so nothing stays open
    // between calls; if the log cannot be opened, the line is dropped.
    HANDLE h = ::CreateFileW(strPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD dw = 0;
    ::WriteFile(h, szLine, static_cast<DWORD>(std::strlen(szLine)), &dw, nullptr);
    ::CloseHandle(h);
}

// ---- files ----------------------------------------------------------------------------------

bool IsSlash(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// A relative name that stays inside its folder.
bool IsSafeRelative(const std::wstring& s)
{
    // Rejects an empty name, a leading slash or backslash, and any colon, which excludes drive
    // letters.
    if (s.empty() || IsSlash(s[0]) || s.find(L':') != std::wstring::npos)
        return false;
    size_t nStart = 0;
    // i runs one past the end so the last segment is checked too. Any segment that is exactly ".."
    // fails, so "a/../b" is refused while "a..b" and "..x" pass.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || IsSlash(s[i])) {
            if (s.compare(nStart, i - nStart, L"..") == 0 && i - nStart == 2)
                return false;
            nStart = i + 1;
        }
    }
    return true;
}

std::wstring Join(const std::wstring& strFolder, const std::string& strAnsiName)
{
    std::wstring s = strFolder;
    // A separator is added only to a non-empty folder; with an empty folder, the name stays
    // relative to the current directory.
    if (!s.empty() && !IsSlash(s.back()))
        s += L'\\';
    // The ANSI name is widened through CStringW, and forward slashes become backslashes so that
    // MakeFolders sees every level.
    std::wstring strName(CStringW(strAnsiName.c_str()).GetString());
    for (wchar_t& c : strName) {
        if (c == L'/')
            c = L'\\';
    }
    return s + strName;
}

void MakeFolders(const std::wstring& strPath, bool bIncludingLast)
{
    // Starts at index 3 to skip a drive root such as "C:\". Each prefix before a backslash is
    // created in turn, and failures, such as for an existing folder, are ignored. Example:
    // "C:\a\b\f.txt" with bIncludingLast false creates "C:\a" and "C:\a\b".
    for (size_t i = 3; i < strPath.size(); ++i) {
        if (strPath[i] == L'\\')
            ::CreateDirectoryW(strPath.substr(0, i).c_str(), nullptr);
    }
    if (bIncludingLast)
        ::CreateDirectoryW(strPath.c_str(), nullptr);
}

bool ReadWholeFile(const std::wstring& strPath, std::string& out)
{
    HANDLE h = ::CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    // Files of 512 MiB or more fail, which keeps the length within the DWORD given to ReadFile and
    // the unsigned given to the digest. Write sharing allows reading a file another handle still
    // has open for writing.
    bool bOk = ::GetFileSizeEx(h, &size) && size.QuadPart < (512LL << 20);
    if (bOk) {
        out.resize(static_cast<size_t>(size.QuadPart));
        DWORD dw = 0;
        // An empty file succeeds with an empty out, while a short read fails.
        bOk =
            out.empty() || (::ReadFile(h, &out[0], static_cast<DWORD>(out.size()), &dw, nullptr) &&
                            dw == out.size());
    }
    ::CloseHandle(h);
    return bOk;
}

std::string FileMd5(const std::wstring& strPath)
{
    std::string data;
    // Any read or digest failure gives an empty string. Callers compare it against the
    // description's md5 as plain text, so it counts as a mismatch unless that md5 is empty too.
    if (!ReadWholeFile(strPath, data))
        return std::string();
    char sz[33] = {};
    if (!Md5HexDigest(data.data(), static_cast<unsigned>(data.size()), sz))
        return std::string();
    return sz;
}

bool FolderExists(const std::wstring& s)
{
    const DWORD a = ::GetFileAttributesW(s.c_str());
    // A failed attribute query counts as absent; FolderExists is false for a file at the path, and
    // FileExists is false for a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::wstring& s)
{
    const DWORD a = ::GetFileAttributesW(s.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FullPath(const std::wstring& s)
{
    wchar_t sz[2048];
    const DWORD n = ::GetFullPathNameW(s.c_str(), 2048, sz, nullptr);
    // GetFullPathNameW returns 0 on error and the needed size when the buffer is too small, so
    // both cases give an empty result; relative input resolves against the current directory.
    return (n == 0 || n >= 2048) ? std::wstring() : std::wstring(sz);
}

std::wstring ProcessImage(DWORD dwPid)
{
    // Returns empty when the process cannot be opened, for example because it has exited or access
    // is denied; n comes back as the number of characters written.
    HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwPid);
    if (h == nullptr)
        return std::wstring();
    wchar_t sz[2048];
    DWORD n = 2048;
    std::wstring s;
    if (::QueryFullProcessImageNameW(h, 0, sz, &n))
        s.assign(sz, n);
    ::CloseHandle(h);
    return s;
}

DWORD FindProcessByImage(const std::wstring& strPath)
{
    // Compares full image paths case-insensitively, skips this process, and stops at the first
    // match because the loop also tests dwFound. Processes whose image cannot be read never match,
    // and 0 means no match or a path that could not be resolved.
    const std::wstring strFull = FullPath(strPath);
    if (strFull.empty())
        return 0;
    HANDLE hSnap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnap == INVALID_HANDLE_VALUE)
        return 0;
    DWORD dwFound = 0;
    PROCESSENTRY32W pe = {};
    pe.dwSize = sizeof(pe);
    for (BOOL b = ::Process32FirstW(hSnap, &pe); b && dwFound == 0;
         b = ::Process32NextW(hSnap, &pe)) {
        if (pe.th32ProcessID == ::GetCurrentProcessId())
            continue;
        if (::lstrcmpiW(ProcessImage(pe.th32ProcessID).c_str(), strFull.c_str()) == 0)
            dwFound = pe.th32ProcessID;
    }
    ::CloseHandle(hSnap);
    return dwFound;
}

// ---- download -------------------------------------------------------------------------------

class CInternetHandle {
public:
    // Owns one WinHTTP handle and closes it on destruction, and copying is deleted so a handle is
    // closed once. In Fetch, the session, connection and request are declared in that order, so
    // they close in reverse, request first.
    explicit CInternetHandle(HINTERNET h) : m_h(h) {}
    ~CInternetHandle()
    {
        if (m_h != nullptr)
            ::WinHttpCloseHandle(m_h);
    }
    CInternetHandle(const CInternetHandle&) = delete;
    CInternetHandle& operator=(const CInternetHandle&) = delete;
    HINTERNET Get() const { return m_h; }

private:
    HINTERNET m_h;
};

}  // namespace

// Reads every switch from the [inject] section of the given ini, and an absent key keeps its
// default. LoadConfig and ResultType default to -1, which means no override, since the engine
// replaces its own result only when the setting is 0 or more; ReceiveTimeoutMs defaults to 10000.
InjectSettings ReadInjectSettings(const std::wstring& strIniPath)
{
    InjectSettings s;
    const wchar_t* f = strIniPath.c_str();
    auto Int = [f](const wchar_t* key, int def) {
        return static_cast<int>(::GetPrivateProfileIntW(L"inject", key, def, f));
    };
    s.bInitFails = Int(L"InitFails", 0);
    s.bNoInterface = Int(L"NoInterface", 0);
    s.nLoadConfig = Int(L"LoadConfig", -1);
    s.nStartCheck = Int(L"StartCheck", 0);
    s.nStageError = Int(L"StageError", 0);
    s.nResultType = Int(L"ResultType", -1);
    s.bEmptyList = Int(L"EmptyList", 0);
    s.bFatalAfterCheck = Int(L"FatalError", 0);
    s.bNullInfo = Int(L"NullInfo", 0);
    s.bNullList = Int(L"NullList", 0);
    s.bNullNames = Int(L"NullNames", 0);
    s.nInstallErrorId = Int(L"InstallErrorId", 0);
    s.nInstallErrorTimes = Int(L"InstallErrorTimes", 0);
    s.bInstallErrorWhole = Int(L"InstallErrorWhole", 0);
    s.bCrash = Int(L"Crash", 0);
    s.bCallerThread = Int(L"CallerThread", 0);
    s.nReceiveTimeoutMs = Int(L"ReceiveTimeoutMs", 10000);
    return s;
}

namespace {

// Engine object behind IUpdateMgr. Calls from the host and the work on its workers meet in the
// members guarded by m_lock and in the atomics at the end of the class.
class CStandinEngine final : public IUpdateMgr {
public:
    // Creates a manual-reset event, initially unsignaled, that holds a check between its stage
    // report and its result until ContinueCheck or Stop sets it.
    CStandinEngine() { m_hContinue = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~CStandinEngine()
    {
        // Raising stop and abort and setting the event lets a worker that is waiting, downloading
        // or installing leave. Each worker then gets up to 15 seconds before its handle is closed,
        // so destruction can block.
        m_bStop = true;
        m_bAbort = true;
        ::SetEvent(m_hContinue);
        for (HANDLE h : m_workers) {
            ::WaitForSingleObject(h, 15000);
            ::CloseHandle(h);
        }
        ::CloseHandle(m_hContinue);
    }

    int Init(IUpdateMgrSink* pSink, int bClear, int n2, int n3, const wchar_t* pszLang) override
    {
        Trace("call Init(sink, %d, %d, %d, %ls)", bClear, n2, n3, pszLang ? pszLang : L"(null)");
        std::lock_guard<std::mutex> lock(m_lock);
        m_pSink = pSink;
        // n2, n3 and the language are only traced. The clear flag later decides whether a matching
        // file already in the download folder is fetched again.
        m_bClear = bClear != 0;
        return 0;
    }
    int Reserved1() override { return 0; }
    int LoadConfig(const wchar_t* pszXml) override
    {
        Trace("call LoadConfig(%ls)", pszXml ? pszXml : L"(null)");
        StandinDescription d;
        // A null path becomes an empty one, which fails to open and gives kDescriptionMissing.
        // Only a good parse replaces the held description, so a failed load keeps the previous
        // one.
        int r = LoadDescription(pszXml != nullptr ? pszXml : L"", d);
        if (r == kDescriptionOk) {
            std::lock_guard<std::mutex> lock(m_lock);
            SetDescription(d);
        }
        // An injected code of 0 or more replaces the result either way, even though a good
        // description has already been applied.
        if (Settings().nLoadConfig >= 0)
            r = Settings().nLoadConfig;
        Trace("  LoadConfig -> %d", r);
        return r;
    }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }
    int StartCheck() override
    {
        Trace("call StartCheck()");
        // A nonzero injected code is returned without starting any work.
        if (Settings().nStartCheck != 0)
            return Settings().nStartCheck;
        // Stop is cleared and the event reset before the worker starts, so a Stop or ContinueCheck
        // from an earlier check cannot carry the new check past its wait.
        m_bStop = false;
        ::ResetEvent(m_hContinue);
        RunWork([this] { CheckWork(); });
        return 0;
    }
    int Stop() override
    {
        Trace("call Stop()");
        // Setting the event as well wakes a check that is waiting for ContinueCheck; it then sees
        // m_bStop and ends without a result. The download loops poll the same flag.
        m_bStop = true;
        ::SetEvent(m_hContinue);
        return 0;
    }
    int ContinueCheck() override
    {
        // The event is manual-reset and stays set until the next StartCheck, so a ContinueCheck
        // sent before the worker reaches its wait still counts.
        Trace("call ContinueCheck()");
        ::SetEvent(m_hContinue);
        return 0;
    }
    QZ_UpdateInfo* GetUpdateInfo() override
    {
        Trace("call GetUpdateInfo()");
        std::lock_guard<std::mutex> lock(m_lock);
        // Returns null until a description has loaded, or when NullInfo is injected. The returned
        // member's strings point into m_desc and stay valid until the next successful LoadConfig.
        if (Settings().bNullInfo || !m_bLoaded)
            return nullptr;
        return &m_info;
    }
    int Reserved9() override { return 0; }
    QZ_UpdateList* GetNeedUpdateList() override
    {
        Trace("call GetNeedUpdateList()");
        std::lock_guard<std::mutex> lock(m_lock);
        // Returns null until a check has built the list, or when NullList is injected. The nodes
        // and entries live in m_nodes and m_items and stay valid until the next check.
        if (Settings().bNullList || !m_bChecked)
            return nullptr;
        return &m_list;
    }
    int SetDownloadPath(const wchar_t* pszPath) override
    {
        Trace("call SetDownloadPath(%ls)", pszPath ? pszPath : L"(null)");
        std::lock_guard<std::mutex> lock(m_lock);
        m_strDownload = pszPath != nullptr ? pszPath : L"";
        return 0;
    }
    int StartDownload(QZ_UpdateList* pList) override
    {
        Trace("call StartDownload(%s)", pList != nullptr ? "list" : "null");
        m_bStop = false;
        // pList is not used; the download works on the m_items built by the last check.
        RunWork([this] { DownloadWork(); });
        return 0;
    }
    int SetDownloadParams(int n1, int n2) override
    {
        Trace("call SetDownloadParams(%d, %d)", n1, n2);
        return 0;
    }
    int Reserved14() override { return 0; }
    int Reserved15() override { return 0; }
    int StartUpdate() override
    {
        Trace("call StartUpdate()");
        // Abort is cleared and updating set before the worker starts, so IsUpdating is already
        // TRUE when this returns.
        m_bAbort = false;
        m_bUpdating = true;
        RunWork([this] { InstallWork(); });
        return 0;
    }
    int AbortUpdate() override
    {
        Trace("call AbortUpdate()");
        // The install loop reads m_bAbort between entries and between tries.
        m_bAbort = true;
        // Nothing more is written once the current sink call returns.
        m_bUpdating = false;
        return 0;
    }
    CStringW GetDownloadPath() override
    {
        Trace("call GetDownloadPath()");
        std::lock_guard<std::mutex> lock(m_lock);
        return CStringW(m_strDownload.c_str());
    }
    int Reserved19() override { return 0; }
    float GetFileProgress(int nId) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Searches linearly by id, and an unknown id reads as 0; values run from 0 to 100, as
        // SetProgress sets them.
        for (const Item& it : m_items) {
            if (it.entry.nId == nId)
                return it.fProgress;
        }
        return 0.0f;
    }
    int Reserved21() override { return 0; }
    int Reserved22() override { return 0; }
    int Reserved23() override { return 0; }
    int GetProgress(unsigned* pDone, unsigned* pTotal) override
    {
        // Done and total are two separate atomic loads taken without m_lock, not one consistent
        // pair.
        if (pDone != nullptr)
            *pDone = m_nDone.load();
        if (pTotal != nullptr)
            *pTotal = m_nTotal.load();
        return 0;
    }
    int SetClientPath(const wchar_t* pszPath) override
    {
        Trace("call SetClientPath(%ls)", pszPath ? pszPath : L"(null)");
        std::lock_guard<std::mutex> lock(m_lock);
        m_strClient = pszPath != nullptr ? pszPath : L"";
        return 0;
    }
    int Reserved26() override { return 0; }
    int Reserved27() override { return 0; }
    BOOL IsUpdating() override { return m_bUpdating ? TRUE : FALSE; }
    BOOL IsAppRunning(const wchar_t* pszPath) override
    {
        std::wstring strPath = pszPath != nullptr ? pszPath : L"";
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The path is remembered even when no process matches, because KillApp accepts only a
            // process running that last path.
            m_strLastApp = strPath;
        }
        // An empty path reports not running without scanning the processes.
        const BOOL b = (!strPath.empty() && FindProcessByImage(strPath) != 0) ? TRUE : FALSE;
        Trace("call IsAppRunning(%ls) -> %d", strPath.c_str(), b);
        return b;
    }
    int KillApp(DWORD dwPid) override
    {
        std::wstring strLast;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            strLast = m_strLastApp;
        }
        const std::wstring strImage = dwPid != 0 ? ProcessImage(dwPid) : std::wstring();
        // Refuses pid 0, this process, any call made before IsAppRunning gave a path, and any
        // process whose full image path differs, ignoring case, from the full form of that last
        // path.
        if (dwPid == 0 || dwPid == ::GetCurrentProcessId() || strLast.empty() ||
            ::lstrcmpiW(strImage.c_str(), FullPath(strLast).c_str()) != 0) {
            Trace("call KillApp(%lu) -> refused", static_cast<unsigned long>(dwPid));
            return 1;
        }
        HANDLE h = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, dwPid);
        if (h == nullptr) {
            Trace("call KillApp(%lu) -> cannot open", static_cast<unsigned long>(dwPid));
            return 1;
        }
        ::TerminateProcess(h, 0);
        // Success is reported only if the process has actually ended within 15 seconds.
        const DWORD dw = ::WaitForSingleObject(h, 15000);
        ::CloseHandle(h);
        Trace("call KillApp(%lu) -> %s", static_cast<unsigned long>(dwPid),
              dw == WAIT_OBJECT_0 ? "ended" : "still running");
        return dw == WAIT_OBJECT_0 ? 0 : 1;
    }

private:
    // Holds one needed entry: entry is what the sink sees through the list, file is a copy of its
    // description record, and fProgress is a percentage from 0 to 100.
    struct Item {
        QZ_UpdateEntry entry;
        StandinFile file;
        float fProgress = 0.0f;
    };

    // Takes ownership of the function that RunWork allocated and deletes it after it runs; because
    // this is noexcept, an exception escaping the work ends the process.
    static DWORD WINAPI WorkThread(LPVOID p) noexcept
    {
        std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
        (*f)();
        return 0;
    }

    // Runs the work on a worker of its own, or on the caller's thread when injected.
    void RunWork(std::function<void()> fn)
    {
        // With CallerThread injected, the work finishes before the Start call returns, and
        // CheckWork then skips its wait.
        if (Settings().bCallerThread) {
            fn();
            return;
        }
        auto* pFn = new std::function<void()>(std::move(fn));
        HANDLE h = ::CreateThread(nullptr, 0, &WorkThread, pFn, 0, nullptr);
        // If no thread can be created, the work is silently dropped and the function freed. A
        // started thread's handle is kept for the destructor to wait on.
        if (h == nullptr) {
            delete pFn;
            return;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_workers.push_back(h);
    }

    // The caller holds m_lock. m_desc is assigned before m_info takes pointers to its strings, so
    // those pointers refer to the engine's copy and not to the argument.
    void SetDescription(const StandinDescription& d)
    {
        m_desc = d;
        m_bLoaded = true;
        m_info = QZ_UpdateInfo();
        m_info.pszProgram = m_desc.strProgram.c_str();
        m_info.pszVersion = m_desc.strVersion.c_str();
        int y = 0, mo = 0, da = 0;
        m_info.nReleaseDay = 0;
        // A date that does not parse as three numbers leaves the release day at 0, and parsed
        // numbers are passed on without range checks.
        if (std::sscanf(m_desc.strDate.c_str(), "%d-%d-%d", &y, &mo, &da) == 3)
            m_info.nReleaseDay = DayNumber(y, mo, da);
        m_info.bHideStart = m_desc.bHideStart;
    }

    // Day number as the updater counts days: 693961 is 1900-01-01.
    static int DayNumber(int y, int m, int d)
    {
        auto Days = [](int yy, int mm, int dd) {
            // days from civil, epoch 1970-01-01
            yy -= mm <= 2;
            // era splits years into 400-year cycles of 146097 days, and the subtraction floors the
            // division for negative years.
            const int era = (yy >= 0 ? yy : yy - 399) / 400;
            const int yoe = yy - era * 400;
            const int doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
            const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
            return era * 146097 + doe - 719468;
        };
        // Only the difference between the two counts matters, so the lambda's own epoch cancels
        // out.
        return 693961 + Days(y, m, d) - Days(1900, 1, 1);
    }

    // Each worker reads the sink once at its start, so an Init during a run does not change whom
    // that run reports to.
    IUpdateMgrSink* Sink()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pSink;
    }

    void CheckWork()
    {
        IUpdateMgrSink* pSink = Sink();
        if (pSink == nullptr)
            return;
        // Injected crash: a write through a null pointer raises an access violation on the worker.
        if (Settings().bCrash) {
            Trace("worker crashes on purpose");
            volatile int* p = nullptr;
            *p = 1;
        }
        const int nStage = Settings().nStageError;
        Trace("sink OnCheckStage(%d)", nStage);
        pSink->OnCheckStage(nStage);
        // A nonzero stage ends the check after this report, with no result.
        if (nStage != 0)
            return;
        // Waits up to 60 seconds for ContinueCheck, and a timeout ends the check silently. In
        // caller-thread mode there is no wait, since the caller is still inside StartCheck and
        // cannot call ContinueCheck.
        if (!Settings().bCallerThread && ::WaitForSingleObject(m_hContinue, 60000) != WAIT_OBJECT_0)
            return;
        if (m_bStop)
            return;
        if (Settings().bFatalAfterCheck) {
            Trace("sink OnFatalError()");
            pSink->OnFatalError();
            return;
        }
        int nType = kCheckResultNothing;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            BuildList();
            // EmptyList hides the entries from the reported list only; m_items still holds them,
            // so a later download or install still works on them.
            if (Settings().bEmptyList) {
                m_list.pFirst = nullptr;
                m_list.nCount = 0;
            }
            nType = m_list.nCount > 0 ? kCheckResultList : kCheckResultNothing;
            m_bChecked = true;
        }
        // The result is a list whenever at least one entry is needed; an injected ResultType of 0
        // or more replaces it after the list is built.
        if (Settings().nResultType >= 0)
            nType = Settings().nResultType;
        Trace("sink OnCheckResult(%d)", nType);
        pSink->OnCheckResult(nType);
    }

    // Under the lock: the entries whose client file is missing or different.
    void BuildList()
    {
        m_items.clear();
        m_nodes.clear();
        m_items.reserve(m_desc.files.size());
        // nTotal sums only the sizes of files to fetch. ParseDescription caps the description's
        // total at 32 bits, so this sum cannot wrap.
        unsigned nTotal = 0;
        for (const StandinFile& f : m_desc.files) {
            const std::wstring strTarget = Join(m_strClient, f.strName);
            bool bNeeded = false;
            // A folder is needed when it is absent, a deletion when the file is still there, and
            // any other kind when the file is absent or its MD5 differs from the description's.
            if (f.nKind == kEntryKindFolder) {
                bNeeded = !FolderExists(strTarget);
            } else if (f.nKind == kEntryKindDelete) {
                bNeeded = FileExists(strTarget);
            } else {
                bNeeded = !FileExists(strTarget) || FileMd5(strTarget) != f.strMd5;
            }
            if (!bNeeded)
                continue;
            Item it;
            it.file = f;
            it.entry.nId = f.nId;
            it.entry.nKind = f.nKind;
            it.entry.nSize = f.nSize;
            m_items.push_back(it);
            if (f.nKind != kEntryKindFolder && f.nKind != kEntryKindDelete)
                nTotal += f.nSize;
        }
        // Name pointers are taken only after every push_back, because growing the vector would
        // move the strings they point into.
        for (Item& it : m_items) {
            it.entry.pszName = Settings().bNullNames ? nullptr : it.file.strName.c_str();
        }
        m_nodes.resize(m_items.size());
        // The nodes form a singly linked chain in description order, with the last pNext null.
        // m_nodes is sized first so that node addresses stay fixed while they are linked.
        for (size_t i = 0; i < m_items.size(); ++i) {
            m_nodes[i].pEntry = &m_items[i].entry;
            m_nodes[i].pNext = i + 1 < m_items.size() ? &m_nodes[i + 1] : nullptr;
        }
        m_list.pFirst = m_nodes.empty() ? nullptr : &m_nodes[0];
        m_list.nCount = static_cast<int>(m_nodes.size());
        // Download progress restarts here: done goes back to 0, and total is the sum of the needed
        // file sizes.
        m_nTotal = nTotal;
        m_nDone = 0;
    }

    void SetProgress(size_t i, float f)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // An out-of-range index is ignored.
        if (i < m_items.size())
            m_items[i].fProgress = f;
    }

    void DownloadWork()
    {
        IUpdateMgrSink* pSink = Sink();
        if (pSink == nullptr)
            return;
        std::wstring strFolder;
        size_t nCount = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            strFolder = m_strDownload;
            nCount = m_items.size();
        }
        // Folder and count are copied under the lock so the loop works from a snapshot, and the
        // download folder is created including its last level.
        MakeFolders(strFolder, true);
        bool bFailed = false;
        // A failed file does not end the loop; the remaining files are still tried, and only Stop
        // cuts it short.
        for (size_t i = 0; i < nCount && !m_bStop; ++i) {
            QZ_UpdateEntry* pEntry = nullptr;
            StandinFile file;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                pEntry = &m_items[i].entry;
                file = m_items[i].file;
            }
            // Folder and delete entries have nothing to fetch, so they are reported as finished
            // with zero sizes.
            if (file.nKind == kEntryKindFolder || file.nKind == kEntryKindDelete) {
                SetProgress(i, 100.0f);
                Trace("sink OnDownloadProgress(0, %d, 0, 0, 0)", file.nId);
                pSink->OnDownloadProgress(0, pEntry, 0, 0, 0);
                continue;
            }
            if (!DownloadOne(pSink, i, pEntry, file, strFolder))
                bFailed = true;
        }
        // A stopped download ends without any final callback.
        if (m_bStop)
            return;
        // A single failure anywhere turns the end into OnFatalError instead of OnDownloadDone.
        if (bFailed) {
            Trace("sink OnFatalError()");
            pSink->OnFatalError();
        } else {
            Trace("sink OnDownloadDone()");
            pSink->OnDownloadDone();
        }
    }

    bool DownloadOne(IUpdateMgrSink* pSink, size_t i, QZ_UpdateEntry* pEntry, const StandinFile& f,
                     const std::wstring& strFolder)
    {
        const std::wstring strName(CStringW(f.strName.c_str()).GetString());
        // A name that leaves the download folder is refused and reported as an error with nothing
        // received.
        if (!IsSafeRelative(strName)) {
            Trace("refused download name %s", f.strName.c_str());
            Trace("sink OnDownloadProgress(1, %d, 0, 0, %u)", f.nId, f.nSize);
            pSink->OnDownloadProgress(1, pEntry, 0, 0, static_cast<int>(f.nSize));
            return false;
        }
        const std::wstring strTarget = Join(strFolder, f.strName);
        MakeFolders(strTarget, false);
        // Without the clear flag, a file already present with the expected MD5 is kept and counted
        // as fully done.
        if (!m_bClear && FileExists(strTarget) && FileMd5(strTarget) == f.strMd5) {
            m_nDone += f.nSize;
            SetProgress(i, 100.0f);
            Trace("kept %s", f.strName.c_str());
            pSink->OnDownloadProgress(0, pEntry, 0, static_cast<int>(f.nSize),
                                      static_cast<int>(f.nSize));
            return true;
        }
        // The body goes to a ".part" file next to the target. It replaces the target only once the
        // byte count equals the description's size and the MD5 matches, so a partial or mismatched
        // download never takes the target's name.
        const std::wstring strPart = strTarget + L".part";
        unsigned nGot = 0;
        const bool bOk = Fetch(pSink, i, pEntry, f, strPart, nGot) && nGot == f.nSize &&
                         FileMd5(strPart) == f.strMd5 &&
                         ::MoveFileExW(strPart.c_str(), strTarget.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        // On any failure, the part file is removed and the sink gets an error with the bytes
        // received so far.
        if (!bOk) {
            ::DeleteFileW(strPart.c_str());
            Trace("download of %s failed after %u bytes", f.strName.c_str(), nGot);
            Trace("sink OnDownloadProgress(1, %d, 0, %u, %u)", f.nId, nGot, f.nSize);
            pSink->OnDownloadProgress(1, pEntry, 0, static_cast<int>(nGot),
                                      static_cast<int>(f.nSize));
            return false;
        }
        SetProgress(i, 100.0f);
        return true;
    }

    bool Fetch(IUpdateMgrSink* pSink, size_t i, QZ_UpdateEntry* pEntry, const StandinFile& f,
               const std::wstring& strPart, unsigned& nGot)
    {
        std::wstring strUrl(CStringW(f.strUrl.c_str()).GetString());
        URL_COMPONENTS uc = {};
        uc.dwStructSize = sizeof(uc);
        wchar_t szHost[256] = {}, szPath[2048] = {};
        uc.lpszHostName = szHost;
        uc.dwHostNameLength = 256;
        uc.lpszUrlPath = szPath;
        uc.dwUrlPathLength = 2048;
        // Only plain http URLs get past this; the host and path buffers hold 256 and 2048
        // characters.
        if (!::WinHttpCrackUrl(strUrl.c_str(), 0, 0, &uc) || uc.nScheme != INTERNET_SCHEME_HTTP)
            return false;
        // Test equipment: the loopback server and nothing else.
        if (::lstrcmpiW(szHost, L"127.0.0.1") != 0 && ::lstrcmpiW(szHost, L"localhost") != 0) {
            Trace("refused host %ls", szHost);
            return false;
        }
        CInternetHandle hSession(::WinHttpOpen(L"update-standin", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (hSession.Get() == nullptr)
            return false;
        // The same timeout, taken from ReceiveTimeoutMs, is applied to resolving, connecting,
        // sending and receiving.
        const int nTimeout = Settings().nReceiveTimeoutMs;
        ::WinHttpSetTimeouts(hSession.Get(), nTimeout, nTimeout, nTimeout, nTimeout);
        // uc.nPort is the URL's port, or the scheme's default when the URL gives none.
        CInternetHandle hConnect(::WinHttpConnect(hSession.Get(), szHost, uc.nPort, 0));
        if (hConnect.Get() == nullptr)
            return false;
        CInternetHandle hRequest(::WinHttpOpenRequest(hConnect.Get(), L"GET", szPath, nullptr,
                                                      WINHTTP_NO_REFERER,
                                                      WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
        if (hRequest.Get() == nullptr ||
            !::WinHttpSendRequest(hRequest.Get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                  WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !::WinHttpReceiveResponse(hRequest.Get(), nullptr)) {
            return false;
        }
        DWORD dwStatus = 0, cb = sizeof(dwStatus);
        ::WinHttpQueryHeaders(hRequest.Get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &dwStatus, &cb,
                              WINHTTP_NO_HEADER_INDEX);
        // A failed status query leaves dwStatus at 0, so it is refused like any status other than
        // 200.
        if (dwStatus != 200) {
            Trace("status %lu for %s", static_cast<unsigned long>(dwStatus), f.strName.c_str());
            return false;
        }
        // The part file is created fresh, truncating any earlier one, and allows no sharing while
        // it is written.
        HANDLE hFile = ::CreateFileW(strPart.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE)
            return false;
        bool bOk = true;
        std::vector<char> buf;
        while (!m_bStop) {
            DWORD dwAvail = 0;
            if (!::WinHttpQueryDataAvailable(hRequest.Get(), &dwAvail)) {
                bOk = false;
                break;
            }
            // No more available data marks the end of the body.
            if (dwAvail == 0)
                break;
            // Never more than the description promised.
            if (nGot + static_cast<unsigned long long>(dwAvail) > f.nSize) {
                // Example: a size of 1000 with 900 received and 200 available gives 1100, so the
                // download fails before reading. The sum is taken in 64 bits so it cannot wrap.
                bOk = false;
                break;
            }
            buf.resize(dwAvail);
            DWORD dwRead = 0;
            // A read that returns no bytes is treated as a failure, not as the end.
            if (!::WinHttpReadData(hRequest.Get(), buf.data(), dwAvail, &dwRead) || dwRead == 0) {
                bOk = false;
                break;
            }
            DWORD dwWritten = 0;
            if (!::WriteFile(hFile, buf.data(), dwRead, &dwWritten, nullptr) ||
                dwWritten != dwRead) {
                bOk = false;
                break;
            }
            nGot += dwRead;
            m_nDone += dwRead;
            // Example: 250 of 1000 bytes sets 25.0, and a zero-size file counts as 100 at once.
            SetProgress(i, f.nSize != 0 ? nGot * 100.0f / f.nSize : 100.0f);
            // The sink is told each chunk's size, the running total and the expected size.
            pSink->OnDownloadProgress(0, pEntry, static_cast<int>(dwRead), static_cast<int>(nGot),
                                      static_cast<int>(f.nSize));
        }
        ::CloseHandle(hFile);
        // A stop that arrives after the last byte still makes the file fail.
        if (!bOk || m_bStop) {
            // What was counted for a file that failed is taken back.
            m_nDone -= nGot;
            return false;
        }
        return true;
    }

    // Returns 0 on success, 2 for a name that leaves the client folder, and 1 for any other
    // failure.
    int InstallOne(const Item& it, const std::wstring& strClient, const std::wstring& strDownload)
    {
        const std::wstring strName(CStringW(it.file.strName.c_str()).GetString());
        if (!IsSafeRelative(strName))
            return 2;
        const std::wstring strTarget = Join(strClient, it.file.strName);
        if (it.file.nKind == kEntryKindFolder) {
            MakeFolders(strTarget, true);
            return FolderExists(strTarget) ? 0 : 1;
        }
        if (it.file.nKind == kEntryKindDelete) {
            // A file that is already gone counts as deleted.
            if (!::DeleteFileW(strTarget.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
                return 1;
            return 0;
        }
        const std::wstring strSource = Join(strDownload, it.file.strName);
        MakeFolders(strTarget, false);
        // The copy goes to ".new~" beside the target and is then renamed over it, so the target is
        // replaced by one rename and not rewritten in place. A leftover ".new~" is overwritten by
        // the copy.
        const std::wstring strNew = strTarget + L".new~";
        if (!::CopyFileW(strSource.c_str(), strNew.c_str(), FALSE))
            return 1;
        // A failed rename removes the temporary copy.
        if (!::MoveFileExW(strNew.c_str(), strTarget.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            ::DeleteFileW(strNew.c_str());
            return 1;
        }
        return 0;
    }

    void InstallWork()
    {
        IUpdateMgrSink* pSink = Sink();
        // Without a sink, the update ends at once and IsUpdating goes back to FALSE.
        if (pSink == nullptr) {
            m_bUpdating = false;
            return;
        }
        // Entry for whole-install reports, shared by every engine. It is static so its address
        // stays valid after this function returns.
        static QZ_UpdateEntry s_whole = {kWholeInstallId, 0, 0, 0, nullptr};
        std::wstring strClient, strDownload;
        size_t nCount = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            strClient = m_strClient;
            strDownload = m_strDownload;
            nCount = m_items.size();
        }
        // With InstallErrorWhole injected, IsUpdating is cleared before the whole-install error is
        // reported, and no entry is touched.
        if (Settings().bInstallErrorWhole) {
            m_bUpdating = false;
            Trace("sink OnUpdateProgress(1, -1)");
            pSink->OnUpdateProgress(kUpdateStageError, &s_whole, 0, 0);
            return;
        }
        // Forced failures for the injected id are counted across all its tries. Example: id 3 with
        // 2 times fails twice, giving two error reports, and the third try runs InstallOne.
        int nInjected = Settings().nInstallErrorTimes;
        for (size_t i = 0; i < nCount && !m_bAbort; ++i) {
            Item it;
            QZ_UpdateEntry* pEntry = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                it = m_items[i];
                pEntry = &m_items[i].entry;
            }
            Trace("sink OnQueryEntry(%d)", it.entry.nId);
            // An entry the sink declines is skipped with no progress report.
            if (!pSink->OnQueryEntry(pEntry, 0)) {
                Trace("  refused %d", it.entry.nId);
                continue;
            }
            Trace("sink OnUpdateProgress(0, %d)", it.entry.nId);
            pSink->OnUpdateProgress(kUpdateStageProgress, pEntry, 0, 0);
            // Each entry gets up to 100 tries, and after each failure the sink decides whether to
            // retry. A false answer moves on to the next entry, leaving this one unapplied with no
            // later failure report.
            for (int nTry = 0; nTry < 100 && !m_bAbort; ++nTry) {
                int r = 0;
                if (it.entry.nId == Settings().nInstallErrorId && nInjected > 0) {
                    --nInjected;
                    r = 1;
                } else {
                    r = InstallOne(it, strClient, strDownload);
                }
                Trace("install %d -> %d", it.entry.nId, r);
                if (r == 0)
                    break;
                Trace("sink OnUpdateProgress(1, %d)", it.entry.nId);
                if (!pSink->OnUpdateProgress(kUpdateStageError, pEntry, 0, 0))
                    break;
            }
        }
        // An abort ends without the whole-install report.
        if (m_bAbort) {
            Trace("install aborted");
            m_bUpdating = false;
            return;
        }
        // Done before the last call: the user may finish at once from inside it.
        m_bUpdating = false;
        // The whole-install success report is sent even when entries were declined or gave up
        // after errors.
        Trace("sink OnUpdateProgress(0, -1)");
        pSink->OnUpdateProgress(kUpdateStageProgress, &s_whole, 0, 0);
    }

    // Guards the sink, flags, paths, description, info, items, nodes and list; workers copy what
    // they need under it and call the sink outside it.
    std::mutex m_lock;
    IUpdateMgrSink* m_pSink = nullptr;
    bool m_bClear = false;
    bool m_bLoaded = false;
    bool m_bChecked = false;
    std::wstring m_strClient, m_strDownload, m_strLastApp;
    StandinDescription m_desc;
    QZ_UpdateInfo m_info = {};
    std::vector<Item> m_items;
    std::vector<QZ_UpdateNode> m_nodes;
    QZ_UpdateList m_list = {};
    // Bytes received and bytes to receive for the current list, which GetProgress reads without
    // the lock.
    std::atomic<unsigned> m_nDone{0}, m_nTotal{0};
    // m_bStop ends checks and downloads, m_bAbort ends installs, and m_bUpdating backs IsUpdating.
    std::atomic<bool> m_bStop{false}, m_bAbort{false}, m_bUpdating{false};
    HANDLE m_hContinue = nullptr;
    // Handles of every worker started, kept until the destructor waits on them.
    std::vector<HANDLE> m_workers;
};

}  // namespace

extern "C" {

__declspec(dllexport) bool qzInitialize()
{
    // Fails only when InitFails is injected.
    const bool b = Settings().bInitFails == 0;
    Trace("call qzInitialize() -> %d", b ? 1 : 0);
    return b;
}

__declspec(dllexport) void qzUninitialize()
{
    Trace("call qzUninitialize()");
}

__declspec(dllexport) int qzGetInterfaceName(int nIndex, char* pszBuffer)
{
    Trace("call qzGetInterfaceName(%d)", nIndex);
    // Only index 0 has a name, so a null buffer or any other index returns 0.
    if (pszBuffer == nullptr || nIndex != 0)
        return 0;
    // Copies at most 255 characters and always writes a terminator at index 255, so the caller's
    // buffer must hold 256 bytes; strncpy pads the rest with zeros.
    std::strncpy(pszBuffer, kInterfaceName, 255);
    pszBuffer[255] = '\0';
    return 1;
}

__declspec(dllexport) void* qzCreateInstance(const char* pszName)
{
    Trace("call qzCreateInstance(%s)", pszName != nullptr ? pszName : "(null)");
    // The name must match exactly, and injecting NoInterface makes every request fail.
    if (Settings().bNoInterface || pszName == nullptr || std::strcmp(pszName, kInterfaceName) != 0)
        return nullptr;
    // nothrow new yields null on allocation failure. The cast makes the returned pointer an
    // IUpdateMgr pointer, which qzDestroyInstance casts back.
    return static_cast<IUpdateMgr*>(new (std::nothrow) CStandinEngine());
}

__declspec(dllexport) void qzDestroyInstance(void* p)
{
    Trace("call qzDestroyInstance()");
    // Expects only a pointer from qzCreateInstance, converted back through IUpdateMgr to the
    // engine; null does nothing, and destruction can block while workers finish.
    delete static_cast<CStandinEngine*>(static_cast<IUpdateMgr*>(p));
}

}  // extern "C"
