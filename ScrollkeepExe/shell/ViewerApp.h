// The viewer's entry: start-up (COM, common controls, the resource library of the current
// language, the rich-edit library, the skin switch), the command-line dispatch and the one message
// loop of the program.
//
// Exit codes: -1 no resource library (language.ini missing or without a current language 1 to 3,
// or the library does not load) or the main window cannot be created; 2 the login was cancelled;
// 0 every other end.
//
// CViewerApp is the program object of one run. It owns:
// - the owner's single-instance marker: the hidden CHideWindow titled with the owner's marker
//   title until the main window takes that title, and the owner's named mutex, taken by the test
//   and let go in one place (ReleaseOwner) when the viewer no longer stands for the owner: a
//   failed login, a main window that cannot be created or is destroyed, the end of the run;
// - the login's keyboard hook (g_hKeyboardHook): the login window asks for it while it waits for
//   input; it is removed around the boxes of the test and for good at the end;
// - the login window of a user start (a client start creates none; the login only logs in);
// - the open of the owner's history through the data manager;
// - the main window, created behind the loading-progress dialog, and destroyed after the message
//   loop so that a box or dialog the quit message ended has returned before its views go.
// UI thread only; one object for the whole message loop.
#pragma once

#include <windows.h>

#include <memory>

#include "HideWindow.h"
#include "HistoryMainFrame.h"
#include "LoadProgressDlg.h"
#include "UserID.h"
#include "WinKit/Handle.h"
#include "WinKit/Strings.h"

class CLoginDlg;

// What a start without its resource library tells the user before it ends with -1.
extern const wchar_t kStartFailedText[];
extern const wchar_t kStartFailedCaption[];
// What a history that cannot be opened tells the user.
extern const wchar_t kOpenHistoryFailedText[];

// The loaded resource library: the module's instance and resource instance while the viewer runs.
extern HINSTANCE g_hResInstance;
// The login's thread keyboard hook; null while none is installed.
extern HHOOK g_hKeyboardHook;

class CViewerApp : public IMainFrameOwner {
public:
    // OpenHistory's answer when opening the store raised an exception.
    enum : int { kOpenFailedByException = -2 };

    CViewerApp();
    ~CViewerApp();
    CViewerApp(const CViewerApp&) = delete;
    CViewerApp& operator=(const CViewerApp&) = delete;

    // The command-line dispatch and the message loop; its result is the exit code. A client start
    // opens the owner's history and builds the main window at once; a user start shows the login.
    int Run(LPCWSTR pszCmdLine, int nCmdShow);

    // True when no other viewer shows this owner; the marker window and the owner's mutex then
    // exist. Otherwise: interactive, string 140 is shown over hWndBoxOwner and the running viewer
    // comes to the front; not interactive, the quit message with code 0 is posted.
    bool CheckSingleInstance(const CUserID& owner, bool bInteractive, HWND hWndBoxOwner = nullptr);
    // Lets the owner go: destroys the marker window and closes the owner's mutex.
    void ReleaseOwner();

    // Opens the owner's history: 0, -1 (no data manager), 1001 (ID not valid) or the store's
    // answer in a user start, which tests the password; -1 or 0 in a client start (see
    // GetLastOpenResult for the store's own answer). An exception while opening answers
    // kOpenFailedByException in a user start. The store makes its folders under StoreHost's
    // program folder (the program path is not needed for them).
    int OpenHistory(const wchar_t* pszProgramPath, const CUserID& owner,
                    const wchar_t* pszPassword = nullptr);
    // Builds the main window, fills it and shows it; then opens the peer's conversation when the
    // peer is not the owner. Null when the window cannot be created: the owner is then let go and
    // the quit message with code -1 is posted.
    HWND CreateMainFrame(const CUserID& peer);
    // The same; kind 1 then opens the meeting whose key is strText, kind 2 the group numbered so.
    HWND CreateMainFrameForCommand(DWORD dwKind, const CStringW& strText);

    // The login's keyboard hook (CLoginDlg::KeyboardHookProc) for this thread.
    void InstallKeyboardHook();
    void RemoveKeyboardHook();

    void SetStartedByClient(bool bByClient) noexcept { m_bStartedByClient = bByClient; }
    bool IsStartedByClient() const noexcept { return m_bStartedByClient; }
    const CUserID& GetOwnerId() const noexcept { return m_ownerId; }
    int GetLastOpenResult() const noexcept { return m_nOpenResult; }
    CHistoryMainFrame* GetMainFrame() const noexcept { return m_pMainFrame.get(); }
    // The login window object of a user start; null in a client start.
    CLoginDlg* GetLoginDlg() const noexcept { return m_pLogin.get(); }
    HWND GetMarkerWindow() const noexcept { return m_wndMarker.m_hWnd; }
    bool HoldsOwnerMutex() const noexcept { return m_ownerMutex.IsValid(); }

    // Resource string 5 formatted with the owner's ID text.
    static CStringW MakeMarkerTitle(const CUserID& owner);
    // The name of the owner's mutex.
    static CStringW MakeOwnerMutexName(const CUserID& owner);

    void OnMainFrameDestroyed() noexcept override;

private:
    HWND CreateMainFrameImpl(bool bCommand, const CUserID& peer, DWORD dwKind,
                             const CStringW& strText);
    // Destroys the login window and the main window, then lets the owner go.
    void TearDown();

    bool m_bStartedByClient = false;
    CUserID m_ownerId;
    int m_nOpenResult = 0;
    std::unique_ptr<CLoginDlg> m_pLogin;
    std::unique_ptr<CHistoryMainFrame> m_pMainFrame;
    CLoadProgressDlg m_dlgProgress;
    CHideWindow m_wndMarker;
    WinKit::CHandle m_ownerMutex;
};

// Everything wWinMain does; the program folder is StoreHost's.
int ScrollkeepWinMain(HINSTANCE hInstance, LPCWSTR pszCmdLine, int nCmdShow);
// CViewerApp::Run of a program object of its own.
int Run(LPCWSTR pszCmdLine, int nCmdShow);
