/*
 * Main window of the updater: it keeps the wizard's panes as their manager, holds the settings the
 * command line gives, and is the engine's callback sink. A constructor either loads the engine DLL
 * from the program folder and owns the instance, or takes one from the caller. WM_CREATE leads to
 * OnInit, which creates and registers the five panes, parses settings, fills their defaults,
 * initializes the engine, loads its config and starts the wizard. Engine callbacks reach the
 * current pane on the UI thread through CallPane, and pane actions come back as posted
 * WM_PROCEDURE_NOTIFY messages that OnProcedureMessage answers with a message box and an exit the
 * current pane must allow.
 */
#include "MainDlg.h"

#include <shellapi.h>

#include <cstdio>

#include "BX_Md5.h"
#include "Panes.h"
#include "ProcessSearch.h"
#include "UpdaterLog.h"
#include "UpdaterPaths.h"
#include "UpdaterText.h"
#include "WinKit/ExitSeam.h"
#include "WinKit/Module.h"
#include "WinKit/UiSeam.h"

// Set by Construct to the latest dialog built and cleared by the destructor only while it still
// points to that dialog.
CMainDlg* g_pMainDlg = nullptr;

namespace {

// Selects which pane handler DispatchToPane calls; each sink method below fills one SinkCall with
// its own slot.
enum SinkSlot {
    kSlotCheckStage = 0,
    kSlotFatalError = 1,
    kSlotCheckResult = 2,
    kSlotIgnoredNotify = 3,
    kSlotDownloadProgress = 4,
    kSlotQueryEntry = 5,
    kSlotUpdateProgress = 6,
    kSlotDownloadDone = 7,
};

// Cache for GetAppClassNameText; empty until the first call computes it.
CStringW& AppClassName()
{
    static CStringW s_strName;
    return s_strName;
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

CMainDlg::CMainDlg(const wchar_t* pszLanguage) : m_dwUiThread(::GetCurrentThreadId())
{
    Construct(pszLanguage);
    // Only the program folder's engine is taken, never one found elsewhere on the search path.
    const CStringA strEngine = CStringA(GetModuleDirectory(nullptr)) + "\\" + QZ_ENGINE_DLL;
    // Marks the engine as owned so the destructor destroys it and unloads the DLL; when loading
    // fails no engine is made here, and OnInit checks m_pUpdateMgr for null before each engine
    // step.
    if (m_UpdateMgrLib.Load(strEngine)) {
        char szName[BX_StandardLib::kInterfaceNameSize] = {};
        m_UpdateMgrLib.GetInterfaceName(0, szName);
        // Ensures the name is terminated even if GetInterfaceName filled the buffer.
        szName[sizeof(szName) - 1] = '\0';
        m_pUpdateMgr = static_cast<IUpdateMgr*>(m_UpdateMgrLib.CreateInstance(szName));
        m_bOwnEngine = true;
    }
}

// The caller's engine is used but not owned: m_bOwnEngine is not set, so the destructor neither
// destroys it nor unloads anything.
CMainDlg::CMainDlg(const wchar_t* pszLanguage, IUpdateMgr* pEngine)
    : m_pUpdateMgr(pEngine), m_dwUiThread(::GetCurrentThreadId())
{
    Construct(pszLanguage);
}

// Shared by both constructors; the flag defaults match those of QZ_Settings, and
// pMapNeedUpdateFiles gets a hash table of 4099 buckets.
void CMainDlg::Construct(const wchar_t* pszLanguage)
{
    CLEARLOCALFILEINFO = 0;
    DELETETMPFILE = 1;
    SKIPWELCOMEPANE = 0;
    m_strLanguage = pszLanguage != nullptr ? pszLanguage : L"";
    pMapNeedUpdateFiles.InitHashTable(4099);
    g_pMainDlg = this;
}

CMainDlg::~CMainDlg()
{
    // The instance is destroyed before the DLL that holds its code is unloaded.
    if (m_bOwnEngine && m_UpdateMgrLib.IsLoad()) {
        if (m_pUpdateMgr != nullptr)
            m_UpdateMgrLib.DestroyInstance(m_pUpdateMgr);
        m_UpdateMgrLib.Unload();
    }
    m_pUpdateMgr = nullptr;
    if (m_bFilterAdded) {
        if (WinKit::CMessageLoop* pLoop = WinKit::AppModule().GetMessageLoop()) {
            pLoop->RemoveMessageFilter(this);
            pLoop->RemoveIdleHandler(this);
        }
    }
    if (g_pMainDlg == this)
        g_pMainDlg = nullptr;
}

CStringW CMainDlg::GetAppClassName()
{
    return CStringW(GetAppClassNameText());
}

// Computed once: the MD5 hex digest (32 characters plus terminator) of the upper-cased first
// command-line token, so "c:\x\renewell.exe" and "C:\X\RENEWELL.EXE" give the same name.
const wchar_t* CMainDlg::GetAppClassNameText()
{
    CStringW& strName = AppClassName();
    if (strName.IsEmpty()) {
        CStringA strToken(FirstCommandLineToken(::GetCommandLineW()));
        ::CharUpperA(strToken.GetBuffer());
        strToken.ReleaseBuffer();
        char szDigest[33] = {};
        Md5HexDigest(strToken.GetString(), static_cast<unsigned>(strToken.GetLength()), szDigest);
        strName = szDigest;
        WriteLog(nullptr, L"[APP] ClassName = %s.", strName.GetString());
        // A GUI process has no console: this line is seen only when someone attached one.
        CStringA strOut;
        strOut.Format("ClassName = %s.\r\n", szDigest);
        std::fputs(strOut, stdout);
    }
    return strName.GetString();
}

HWND CMainDlg::CreateMainWindow()
{
    // Created with an ordinary resizable frame; OnCreate narrows the style before anything is
    // shown.
    return CreateEx(nullptr, nullptr, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                    WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
}

// ---- window ---------------------------------------------------------------------------------

LRESULT CMainDlg::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // Drops the sizing border and maximize box but keeps caption, system menu and minimize;
    // SWP_FRAMECHANGED applies the new frame, and the 419 x 326 size is replaced by OnInit's
    // sizing.
    SetWindowLongPtr(GWL_STYLE, (GetStyle() & ~(WS_OVERLAPPEDWINDOW)) | WS_CAPTION | WS_SYSMENU |
                                    WS_MINIMIZEBOX);
    SetWindowPos(nullptr, 0, 0, 419, 326, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // A command line set beforehand in m_strCommandLine takes the place of the process's own.
    OnInit(m_strCommandLine.IsEmpty() ? ::GetCommandLineW() : m_strCommandLine.GetString());
    return 0;
}

BOOL CMainDlg::OnInit(const wchar_t* pszCommandLine)
{
    // Panes are created as children of this window and registered in a fixed order before settings
    // are parsed or the engine starts calling back.
    m_pWelcome = std::make_unique<QZ_WelcomeProcedure>();
    m_pDownload = std::make_unique<QZ_DownloadProcedure>();
    m_pUpdate = std::make_unique<QZ_UpdateProcedure>();
    m_pNoNeedUpdate = std::make_unique<QZ_NoNeedUpdateProcedure>();
    m_pCancel = std::make_unique<QZ_CancelProcedure>();

    m_pWelcome->Create(m_hWnd);
    m_pDownload->Create(m_hWnd);
    m_pUpdate->Create(m_hWnd);
    m_pNoNeedUpdate->Create(m_hWnd);
    m_pCancel->Create(m_hWnd);

    Add(QZ_PROCEDURE_WELCOME, m_pWelcome.get());
    Add(QZ_PROCEDURE_DOWNLOAD, m_pDownload.get());
    Add(QZ_PROCEDURE_UPDATE, m_pUpdate.get());
    Add(QZ_PROCEDURE_NONEEDUPDATE, m_pNoNeedUpdate.get());
    Add(QZ_PROCEDURE_CANCEL, m_pCancel.get());

    // The client area takes the welcome pane's size.
    RECT rcPane = {}, rcWindow = {}, rcClient = {};
    if (m_pWelcome->m_hWnd != nullptr)
        ::GetClientRect(m_pWelcome->m_hWnd, &rcPane);
    GetWindowRect(&rcWindow);
    GetClientRect(&rcClient);
    // The frame is what the window adds to its client area: window 419 wide with client 403 gives
    // 16, so a pane 410 wide makes the window 426 wide.
    const int cx = rcPane.right + (rcWindow.right - rcWindow.left) - rcClient.right;
    const int cy = rcPane.bottom + (rcWindow.bottom - rcWindow.top) - rcClient.bottom;
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();

    HINSTANCE hRes = WinKit::GetResourceInstance();
    // Shared icons are owned by the system, so none of them is destroyed when the window ends.
    HICON hBig = static_cast<HICON>(::LoadImageW(hRes, MAKEINTRESOURCEW(IDR_QZ_MAINFRAME),
                                                 IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                                 ::GetSystemMetrics(SM_CYICON), LR_SHARED));
    HICON hSmall = static_cast<HICON>(::LoadImageW(hRes, MAKEINTRESOURCEW(IDR_QZ_MAINFRAME),
                                                   IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                   ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    SetIcon(hBig, TRUE);
    SetIcon(hSmall, FALSE);

    if (WinKit::CMessageLoop* pLoop = WinKit::AppModule().GetMessageLoop()) {
        pLoop->AddMessageFilter(this);
        pLoop->AddIdleHandler(this);
        // Tells the destructor to remove the filter and idle handler; without a message loop
        // neither is added.
        m_bFilterAdded = true;
    }

    ParseCommandLine(pszCommandLine);
    if (CLTPATH.IsEmpty())
        CLTPATH = GetModuleDirectory(nullptr);
    CLTPATH = NormalizePath(CLTPATH, TRUE);
    CreateDirectoryPath(CLTPATH);
    if (DOWNLOADPATH.IsEmpty())
        DOWNLOADPATH = CLTPATH + L"UdtTmpFile\\";
    if (XMLPATH.IsEmpty())
        XMLPATH = CLTPATH + L"update.xml";

    // Stays OK when there is no engine, so no config message is posted then.
    int r = kLoadConfigOk;
    if (m_pUpdateMgr != nullptr) {
        m_pUpdateMgr->Init(this, CLEARLOCALFILEINFO, 1, 0, m_strLanguage);
        m_pUpdateMgr->SetClientPath(CLTPATH);
        m_pUpdateMgr->SetDownloadPath(DOWNLOADPATH);
        r = m_pUpdateMgr->LoadConfig(XMLPATH);
    }
    // The wizard starts even when the config failed, so a pane is current when the posted message
    // is handled and decides on the exit.
    Start();
    if (r != kLoadConfigOk) {
        // Missing and bad configs get their own messages; any other failure code gets the general
        // one.
        PostProcedureMessage(r == kLoadConfigMissing ? kActionConfigMissing
                             : r == kLoadConfigBad   ? kActionConfigBad
                                                     : kActionConfigOther);
    }
    return TRUE;
}

void CMainDlg::ParseCommandLine(const wchar_t* pszCommandLine)
{
    ::ParseCommandLine(pszCommandLine, *this);
}

BOOL CMainDlg::PreTranslateMessage(MSG* pMsg)
{
    if (m_hWnd == nullptr)
        return FALSE;
    // Accelerators go first; IsDialogMessageW then handles dialog keys such as Tab for the main
    // window.
    if (TranslateAccel(pMsg))
        return TRUE;
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

BOOL CMainDlg::PostProcedureMessage(int nCode)
{
    // Posted, not sent, so the action runs from the message loop after the pane's current handler
    // has returned; lParam carries the code.
    PostMessage(WM_PROCEDURE_NOTIFY, 0, nCode);
    return TRUE;
}

LRESULT CMainDlg::OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // Only the close command is taken; every other system command goes on to default handling.
    if (wParam != SC_CLOSE) {
        bHandled = FALSE;
        return 0;
    }
    // Close does not end the window here: the current pane's OnClose decides, and nothing happens
    // without a current pane.
    if (QZ_Procedure* pPane = GetCurrent())
        pPane->OnClose();
    return 0;
}

int CMainDlg::ShowActionBox(UINT nStringId, UINT uType)
{
    CStringW strCaption;
    strCaption.LoadString(IDS_QZ_CAPTION);
    // The resource string is formatted without arguments and shown through UiSeam with the
    // IDS_QZ_CAPTION caption.
    return WinKit::UiSeam().ShowMessageBox(m_hWnd, FormatRes(nStringId), strCaption, uType);
}

LRESULT CMainDlg::OnProcedureMessage(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int nCode = static_cast<int>(lParam);
    switch (nCode) {
        case kActionRestart:
            // The new copy is started first; the exit check below then ends this one if the pane
            // allows.
            RestartFromClientPath();
            break;
        case kActionConfigOther:
            ShowActionBox(IDS_QZ_CONFIG_OTHER, MB_OK);
            break;
        case kActionAskQuit:
            // Cancel is the one answer that returns before the exit check, so the updater keeps
            // running.
            if (ShowActionBox(IDS_QZ_ASK_QUIT, MB_OKCANCEL) == IDCANCEL)
                return 0;
            break;
        case kActionCheckNotStarted:
            ShowActionBox(IDS_QZ_CHECK_NOT_STARTED, MB_OK);
            break;
        case kActionCheckStageError:
            ShowActionBox(IDS_QZ_CHECK_STAGE_ERROR, MB_OK);
            break;
        case kActionFatalError:
            ShowActionBox(IDS_QZ_FATAL_ERROR, MB_OK);
            break;
        case kActionConfigMissing:
            ShowActionBox(IDS_QZ_CONFIG_MISSING, MB_OK);
            break;
        case kActionConfigBad:
            ShowActionBox(IDS_QZ_CONFIG_BAD, MB_OK);
            break;
        case kActionCheckResultUnknown:
            ShowActionBox(IDS_QZ_CHECK_RESULT_UNKNOWN, MB_OK);
            break;
        // Codes without a box, such as the immediate exit, go straight to the exit check.
        default:
            break;
    }
    // Every action, the immediate exit (2) included, waits for the pane's consent: ending the
    // process in the middle of an install would leave the client half replaced.
    QZ_Procedure* pPane = GetCurrent();
    if (pPane == nullptr || pPane->CanExit()) {
        WriteLog(nullptr, L"[APP] Exit, action %d.", nCode);
        WinKit::ExitProcessNow(0);
    }
    return 0;
}

// ---- paths and processes --------------------------------------------------------------------

CStringW CMainDlg::MakeClientPath(const wchar_t* pszRelative) const
{
    return MakeClientPathIn(CLTPATH, pszRelative);
}

CStringW CMainDlg::MakeSafeClientPath(const wchar_t* pszRelative) const
{
    // An empty path gives "" without a log line; only a path that leaves the client folder is
    // logged.
    if (pszRelative == nullptr || pszRelative[0] == L'\0')
        return CStringW();
    if (!IsPathInsideClientFolder(pszRelative)) {
        WriteLog(nullptr, L"[ERR] Path outside the client folder refused: %s.", pszRelative);
        return CStringW();
    }
    return MakeClientPath(pszRelative);
}

CStringW CMainDlg::BuildSwitch(const wchar_t* pszKey, const wchar_t* pszValue)
{
    return ::BuildSwitch(pszKey, pszValue);
}

CStringW CMainDlg::NormalizePath(const wchar_t* pszPath, BOOL bAddSlash)
{
    return NormalizePathText(pszPath, bAddSlash);
}

void CMainDlg::RestartFromClientPath()
{
    // Runs the Renewell.exe in the client folder, not necessarily the running file.
    const CStringW strProgram = MakeClientPath(L"Renewell.exe");
    CStringW strDownload;
    if (m_pUpdateMgr != nullptr)
        strDownload = m_pUpdateMgr->GetDownloadPath();
    // Example with CLTPATH "C:\Client\": -DELETETMPFILE "0" -DOWNLOADPATH "<download folder>"
    // -CLTPATH "C:\Client\"; an empty download path drops that switch.
    CStringW strCmd = BuildSwitch(L"DELETETMPFILE", L"0") +
                      BuildSwitch(L"DOWNLOADPATH", strDownload) + BuildSwitch(L"CLTPATH", CLTPATH);
    WriteLog(nullptr, L"[APP] Restart %s%s.", strProgram.GetString(), strCmd.GetString());
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // The command line holds no program name, so the new copy's first token is its first switch;
    // GetBuffer gives the writable text CreateProcessW needs, and WaitForInputIdle blocks until
    // the new copy waits for input.
    if (::CreateProcessW(strProgram, strCmd.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr,
                         nullptr, &si, &pi)) {
        ::WaitForInputIdle(pi.hProcess, INFINITE);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
    }
    strCmd.ReleaseBuffer();
}

BOOL CMainDlg::KillOtherInstances()
{
    const CStringW strToken = FirstCommandLineToken(::GetCommandLineW());
    // Only copies of this very program are ended, whatever the first token says.
    wchar_t szSelf[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
    // The first token is made full and compared with this module's path without regard to case; a
    // copy started by RestartFromClientPath, whose first token is a switch, ends nothing.
    if (strToken.IsEmpty() || n == 0 || n >= MAX_PATH ||
        NormalizePathText(strToken, FALSE).CompareNoCase(szSelf) != 0) {
        return TRUE;
    }
    DWORD ids[100];
    // At most 100 ids are gathered; this process is among them and is skipped below.
    const unsigned nFound = FindProcessesByPath(strToken, ids, 100);
    const DWORD dwSelf = ::GetCurrentProcessId();
    for (unsigned i = 0; i < nFound; ++i) {
        if (ids[i] == dwSelf)
            continue;
        // An id whose process cannot be opened is skipped; the others are ended with exit code 0
        // and logged first.
        HANDLE h = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, ids[i]);
        if (h == nullptr)
            continue;
        WriteLog(nullptr, L"[APP] End the other copy %u.", static_cast<unsigned>(ids[i]));
        ::TerminateProcess(h, 0);
        ::CloseHandle(h);
    }
    return TRUE;
}

DWORD CMainDlg::FindProcessIdByPath(const wchar_t* pszPath)
{
    // Forwards to FindProcessIdByPathImpl.
    return FindProcessIdByPathImpl(pszPath);
}

// ---- sink -----------------------------------------------------------------------------------

void CMainDlg::DispatchToPane(QZ_Procedure* pPane, SinkCall& c)
{
    // Only handlers that return BOOL write bResult; the void ones leave the TRUE preset by
    // CallPane.
    switch (c.nSlot) {
        case kSlotCheckStage:
            pPane->OnCheckStage(c.nArg1);
            break;
        case kSlotFatalError:
            pPane->OnFatalError();
            break;
        case kSlotCheckResult:
            pPane->OnCheckResult(c.nArg1);
            break;
        case kSlotIgnoredNotify:
            c.bResult = pPane->OnIgnoredNotify(c.nArg1);
            break;
        case kSlotDownloadProgress:
            c.bResult = pPane->OnDownloadProgress(c.nArg1, c.pEntry, c.nArg2, c.nArg3, c.nArg4);
            break;
        case kSlotQueryEntry:
            c.bResult = pPane->OnQueryEntry(c.pEntry, c.nArg1);
            break;
        case kSlotUpdateProgress:
            c.bResult = pPane->OnUpdateProgress(c.nArg1, c.pEntry, c.nArg2, c.nArg3);
            break;
        case kSlotDownloadDone:
            pPane->OnDownloadDone();
            break;
        default:
            break;
    }
}

BOOL CMainDlg::CallPane(SinkCall& c)
{
    // Also the answer when no pane is current or the window is gone.
    c.bResult = TRUE;  // the pane base's answer
    if (::GetCurrentThreadId() == m_dwUiThread) {
        if (QZ_Procedure* pPane = GetCurrent())
            DispatchToPane(pPane, c);
        return c.bResult;
    }
    // Panes, their controls and timers belong to the UI thread: the call waits there.
    HWND hWnd = m_hWnd;
    if (hWnd != nullptr && ::IsWindow(hWnd))
        ::SendMessageW(hWnd, kMsgSinkCall, 0, reinterpret_cast<LPARAM>(&c));
    return c.bResult;
}

LRESULT CMainDlg::OnSinkCall(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Runs on the UI thread; without a current pane the preset TRUE stays.
    auto* pCall = reinterpret_cast<SinkCall*>(lParam);
    if (pCall != nullptr) {
        if (QZ_Procedure* pPane = GetCurrent())
            DispatchToPane(pPane, *pCall);
    }
    return 0;
}

void CMainDlg::OnCheckStage(int nError)
{
    // Fields in order: slot, first argument, entry, three further arguments, result preset TRUE.
    SinkCall c = {kSlotCheckStage, nError, nullptr, 0, 0, 0, TRUE};
    CallPane(c);
}

void CMainDlg::OnFatalError()
{
    SinkCall c = {kSlotFatalError, 0, nullptr, 0, 0, 0, TRUE};
    CallPane(c);
}

void CMainDlg::OnCheckResult(int nType)
{
    SinkCall c = {kSlotCheckResult, nType, nullptr, 0, 0, 0, TRUE};
    CallPane(c);
}

BOOL CMainDlg::OnIgnoredNotify(int nCode)
{
    // The pane's BOOL answer goes back to the engine through the SinkCall.
    SinkCall c = {kSlotIgnoredNotify, nCode, nullptr, 0, 0, 0, TRUE};
    return CallPane(c);
}

BOOL CMainDlg::OnDownloadProgress(int bFailed, QZ_UpdateEntry* pEntry, int nBytes, int nCurrent,
                                  int nTotal)
{
    // bFailed goes in the first argument, nBytes, nCurrent and nTotal in the three after the
    // entry.
    SinkCall c = {kSlotDownloadProgress, bFailed, pEntry, nBytes, nCurrent, nTotal, TRUE};
    return CallPane(c);
}

BOOL CMainDlg::OnQueryEntry(QZ_UpdateEntry* pEntry, int nParam)
{
    SinkCall c = {kSlotQueryEntry, nParam, pEntry, 0, 0, 0, TRUE};
    return CallPane(c);
}

BOOL CMainDlg::OnUpdateProgress(int nStage, QZ_UpdateEntry* pEntry, int nParam1, int nParam2)
{
    // nStage is the first argument; nParam1 and nParam2 follow the entry and the last argument
    // stays 0.
    SinkCall c = {kSlotUpdateProgress, nStage, pEntry, nParam1, nParam2, 0, TRUE};
    return CallPane(c);
}

void CMainDlg::OnDownloadDone()
{
    // The engine gets no answer for this callback; the pane's return is not read.
    SinkCall c = {kSlotDownloadDone, 0, nullptr, 0, 0, 0, TRUE};
    CallPane(c);
}
