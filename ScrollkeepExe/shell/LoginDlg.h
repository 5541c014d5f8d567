// CLoginDlg: the login window of a user start (template 129) and the start-up controller of every
// start. It tests that no other viewer shows the owner, opens the owner's history through the data
// manager, builds the main window behind a loading-progress dialog, and owns the main window
// object until the program ends.
//
// Single instance: a viewer for an owner is marked by a top-level window titled with the owner's
// marker title (resource string 5 with the owner's ID text), first the hidden CHideWindow, then
// the main window, and by a per-owner named mutex that lives as long as the marker or the main
// window, so that two starts at the same moment cannot both pass the test.
//
// Looks: the login always draws its own frame with the face picture "vdkskin\LoadFace.bmp"
// behind the caption and in the client area, white labels and picture buttons; a missing picture
// of the frame or of a button leaves that part with the system's look and the window usable.
//
// Keyboard: a thread keyboard hook moves the focus with Tab (2003 -> 2001 -> 2002 -> 2003) and
// posts IDOK on Enter; OK is ignored while a login attempt is running. The hook is removed around
// every message box and for good once the history is open.
//
// The password is copied out of the password edit only for the open and wiped right after it.
// UI thread only; Run keeps the object for the whole message loop.
#pragma once

#include <windows.h>

#include <memory>

#include "HideWindow.h"
#include "LoadProgressDlg.h"
#include "PasswordEdit.h"
#include "SkinBitmapButton.h"
#include "SkinLabel.h"
#include "TimeRangeDlg.h"
#include "UserID.h"
#include "WinKit/Dialog.h"
#include "WinKit/Handle.h"
#include "WinKit/Strings.h"
#include "WinKit/UpdateUI.h"
#include "WinNcSkinEx.h"

class CHistoryMainFrame;
class CLoginDlg;

extern HHOOK g_hKeyboardHook;
extern CLoginDlg* g_pLoginDlg;

class CLoginDlg : public WinKit::CDialogImpl<CLoginDlg>,
                  public CWinNcSkinEx<CLoginDlg>,
                  public WinKit::CUpdateUI {
public:
    enum { IDD = 129 };
    // OpenHistory's answer when opening the store raised an exception.
    enum : int { kOpenFailedByException = -2 };

    CLoginDlg();
    ~CLoginDlg() override;

    // True when no other viewer shows this owner; the marker window and the owner's mutex then
    // exist. Otherwise: interactive, string 140 is shown and the running viewer comes to the
    // front; not interactive, the quit message with code 0 is posted.
    bool CheckSingleInstance(const CUserID& owner, bool bInteractive);
    // Opens the owner's history: 0, -1 (no data manager), 1001 (ID not valid) or the store's
    // answer in a user start; -1 or 0 in a client start (see GetLastOpenResult for the store's
    // own answer). An exception while opening answers kOpenFailedByException in a user start.
    // The password given for the open is wiped from memory before this returns. The store makes
    // its folders under StoreHost's program folder (the program path is not needed for them).
    int OpenHistory(const wchar_t* pszProgramPath, const CUserID& owner);
    // Builds the main window, fills it and shows it; then opens the peer's conversation when the
    // peer is not the owner. Null when the window cannot be created: the marker is then gone and
    // the quit message with code -1 is posted.
    HWND CreateMainFrame(const CUserID& peer);
    // The same; kind 1 then opens the meeting whose key is strText, kind 2 the group numbered so.
    HWND CreateMainFrameForCommand(DWORD dwKind, const CStringW& strText);
    // Destroys the login window and posts the quit message with the code.
    void CloseAndQuit(int nExitCode);

    // The password the next OpenHistory of a user start tests (the login window copies it from
    // its edit when OK is pressed); OpenHistory wipes it.
    void SetPassword(const wchar_t* pszPassword) { m_strPassword = pszPassword; }
    void SetStartedByClient(bool bByClient) noexcept { m_bStartedByClient = bByClient ? 1 : 0; }
    bool IsStartedByClient() const noexcept { return m_bStartedByClient != 0; }
    const CUserID& GetOwnerId() const noexcept { return m_ownerId; }
    int GetLastOpenResult() const noexcept { return m_nOpenResult; }
    CHistoryMainFrame* GetMainFrame() const noexcept { return m_pMainFrame.get(); }
    HWND GetMarkerWindow() const noexcept { return m_wndMarker.m_hWnd; }
    bool HoldsOwnerMutex() const noexcept { return m_ownerMutex.IsValid(); }
    // The face picture "vdkskin\LoadFace.bmp"; null when the file could not be read.
    HBITMAP GetFaceBitmap() const noexcept { return m_hFaceBitmap; }
    const CSkinBitmapButton& GetOKButton() const noexcept { return m_btnOK; }
    const CSkinLabel& GetLabel(int i) const { return m_lblLabels[i]; }

    // Resource string 5 formatted with the owner's ID text.
    static CStringW MakeMarkerTitle(const CUserID& owner);
    // The name of the owner's mutex.
    static CStringW MakeOwnerMutexName(const CUserID& owner);

    BEGIN_MSG_MAP(CLoginDlg)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(IDOK, OnOK)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    // The drawn frame comes after the window's own handlers; the bitmap buttons paint themselves
    // from their reflected WM_DRAWITEM.
    CHAIN_MSG_MAP(CWinNcSkinEx<CLoginDlg>)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    static LRESULT CALLBACK KeyboardHookProc(int nCode, WPARAM wParam, LPARAM lParam) noexcept;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnOK(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL& bHandled);

    // Tab and Enter, from the dialog's own key-down and from the hook.
    void OnLoginKey(WPARAM vk);
    void InstallKeyboardHook();
    void RemoveKeyboardHook();
    // Destroys the marker window and lets the owner's mutex go.
    void DestroyMarker();
    HWND CreateMainFrameImpl(int nWhat, const CUserID& peer, DWORD dwKind, const CStringW& strText);
    int ShowBox(HWND hWndOwner, const wchar_t* pszText, UINT uType);

    DWORD m_dwPart1 = 0;
    DWORD m_dwPart2 = 0;
    BYTE m_bStartedByClient = 0;
    CStringW m_strPassword;
    CUserID m_ownerId;
    CSkinLabel m_lblLabels[3];
    CPasswordEdit m_edPassword;
    CSkinBitmapButton m_btnOK;
    CSkinBitmapButton m_btnCancel;
    std::unique_ptr<CHistoryMainFrame> m_pMainFrame;
    CLoadProgressDlg m_dlgProgress;
    CHideWindow m_wndMarker;
    CTimeRangeDlg m_dlgTimeRange;
    HBITMAP m_hFaceBitmap = nullptr;
    WinKit::CIcon m_iconBig;
    WinKit::CIcon m_iconSmall;
    WinKit::CHandle m_ownerMutex;
    int m_nOpenResult = 0;
    bool m_bBusy = false;
};
