// CMainDlg: the updater's only top-level window, the pane manager and the engine's sink.
//
// Contract:
// - One object per process (g_pMainDlg), built before its window. Its constructor loads the
//   engine "update.dll" from the program's own folder and creates the engine's interface;
//   IsEngineReady tells whether that worked (nothing can run without it).
// - The engine calls the sink on any thread. Each call is handed to the UI thread and answered
//   synchronously there (SendMessage), then given to the current pane; without a current pane or
//   window the sink answers as the pane base does. So every pane, its controls and timers live on
//   the UI thread only. The engine must not wait for its own worker inside a call from the UI
//   thread (the stand-in never does).
// - Every decision that ends or restarts the program arrives as the posted WM_PROCEDURE_NOTIFY
//   (wParam 0, lParam the action). The process then ends at once (WinKit::ExitProcessNow) when the
//   current pane allows it; nothing is released on that path.
// - Paths the engine gives (client program, folders to create) are used only when they stay inside
//   CLTPATH; others are refused and logged.
#pragma once

#include <windows.h>

#include <memory>

#include "BX_Plex.h"
#include "BX_StandardLib.h"
#include "ProcedureMgr.h"
#include "UpdateMgr.h"
#include "UpdaterCommandLine.h"
#include "WinKit/Frame.h"
#include "WinKit/MessageLoop.h"
#include "WinKit/Strings.h"

#include "RenewellResIds.h"

// Posted to the main window: wParam 0, lParam the action code.
constexpr UINT WM_PROCEDURE_NOTIFY = 14604;

// Action codes of WM_PROCEDURE_NOTIFY.
enum QZ_Action {
    kActionFinish = 0,
    kActionRestart = 1,
    kActionExit = 2,
    kActionConfigOther = 3,
    kActionAskQuit = 4,
    kActionCheckNotStarted = 5,
    kActionCheckStageError = 6,
    kActionFatalError = 7,
    kActionConfigMissing = 8,
    kActionConfigBad = 9,
    kActionCheckResultUnknown = 10,
};

class QZ_WelcomeProcedure;
class QZ_DownloadProcedure;
class QZ_UpdateProcedure;
class QZ_NoNeedUpdateProcedure;
class QZ_CancelProcedure;

class CMainDlg;
extern CMainDlg* g_pMainDlg;

class CMainDlg : public WinKit::CFrameWindowImpl<CMainDlg>,
                 public WinKit::CMessageFilter,
                 public WinKit::CIdleHandler,
                 public QZ_ProcedureMgr,
                 public IUpdateMgrSink,
                 public QZ_Settings {
public:
    DECLARE_FRAME_WND_CLASS_EX(GetAppClassNameText(), IDR_QZ_MAINFRAME, 0, COLOR_WINDOW)

    // Loads update.dll from the program folder and creates its interface.
    explicit CMainDlg(const wchar_t* pszLanguage);
    // For tests: drives the given engine object instead of loading a library (not owned).
    CMainDlg(const wchar_t* pszLanguage, IUpdateMgr* pEngine);
    ~CMainDlg() override;

    // The window-class name: the MD5 of the upper-cased ANSI first token of the process's command
    // line, computed once.
    static CStringW GetAppClassName();
    static const wchar_t* GetAppClassNameText();

    // Creates the window as the program does (title, icon and accelerators 101).
    HWND CreateMainWindow();
    // For tests: the command line OnInit reads instead of the process's own.
    void SetCommandLine(const wchar_t* pszCommandLine) { m_strCommandLine = pszCommandLine; }

    BOOL IsEngineReady() const { return m_pUpdateMgr != nullptr; }
    BOOL IsEngineLibraryLoaded() const { return m_UpdateMgrLib.IsLoad(); }
    IUpdateMgr* GetUpdateMgr() const { return m_pUpdateMgr; }

    BOOL OnInit(const wchar_t* pszCommandLine);
    void ParseCommandLine(const wchar_t* pszCommandLine);
    BOOL PostProcedureMessage(int nCode) override;
    BOOL KillOtherInstances();

    CStringW MakeClientPath(const wchar_t* pszRelative) const;
    // MakeClientPath of a path the engine gave, or "" (logged) when it would leave CLTPATH.
    CStringW MakeSafeClientPath(const wchar_t* pszRelative) const;
    static CStringW BuildSwitch(const wchar_t* pszKey, const wchar_t* pszValue);
    static CStringW NormalizePath(const wchar_t* pszPath, BOOL bAddSlash);
    void RestartFromClientPath();
    DWORD FindProcessIdByPath(const wchar_t* pszPath);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnIdle() override { return FALSE; }

    // IUpdateMgrSink (any thread).
    void OnCheckStage(int nError) override;
    void OnFatalError() override;
    void OnCheckResult(int nType) override;
    BOOL OnIgnoredNotify(int nCode) override;
    BOOL OnDownloadProgress(int bFailed, QZ_UpdateEntry* pEntry, int nBytes, int nCurrent,
                            int nTotal) override;
    BOOL OnQueryEntry(QZ_UpdateEntry* pEntry, int nParam) override;
    BOOL OnUpdateProgress(int nStage, QZ_UpdateEntry* pEntry, int nParam1, int nParam2) override;
    void OnDownloadDone() override;

    // Files to update by entry id; the entries belong to the engine.
    BX_HashMap<int, QZ_UpdateEntry*> pMapNeedUpdateFiles;

    // clang-format off
    BEGIN_MSG_MAP(CMainDlg)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
        MESSAGE_HANDLER(WM_PROCEDURE_NOTIFY, OnProcedureMessage)
        MESSAGE_HANDLER(kMsgSinkCall, OnSinkCall)
        CHAIN_MSG_MAP(WinKit::CFrameWindowImpl<CMainDlg>)
    END_MSG_MAP()
    // clang-format on

private:
    // One engine callback carried to the UI thread.
    struct SinkCall {
        int nSlot;
        int nArg1;
        QZ_UpdateEntry* pEntry;
        int nArg2;
        int nArg3;
        int nArg4;
        BOOL bResult;
    };
    static constexpr UINT kMsgSinkCall = WM_APP + 0x51;

    void Construct(const wchar_t* pszLanguage);
    BOOL CallPane(SinkCall& call);
    static void DispatchToPane(QZ_Procedure* pPane, SinkCall& call);

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnProcedureMessage(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnSinkCall(UINT, WPARAM, LPARAM lParam, BOOL&);
    int ShowActionBox(UINT nStringId, UINT uType);

    BX_StandardLib m_UpdateMgrLib;
    IUpdateMgr* m_pUpdateMgr = nullptr;
    bool m_bOwnEngine = false;
    CStringW m_strLanguage;
    CStringW m_strCommandLine;
    DWORD m_dwUiThread;
    bool m_bFilterAdded = false;

    std::unique_ptr<QZ_WelcomeProcedure> m_pWelcome;
    std::unique_ptr<QZ_DownloadProcedure> m_pDownload;
    std::unique_ptr<QZ_UpdateProcedure> m_pUpdate;
    std::unique_ptr<QZ_NoNeedUpdateProcedure> m_pNoNeedUpdate;
    std::unique_ptr<QZ_CancelProcedure> m_pCancel;
};
