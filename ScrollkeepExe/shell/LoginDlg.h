// CLoginDlg: the login window of a user start (template 129). It reads the owner's ID and the
// password, asks the program object (CViewerApp) for the single-instance test, the history open
// and the main window, and shows what went wrong; it owns nothing beyond its own controls. A client
// start creates no login window object.
//
// Looks: the login always draws its own frame with the face picture "vdkskin\LoadFace.bmp"
// behind the caption and in the client area, white labels and picture buttons; a missing picture
// of the frame or of a button leaves that part with the system's look and the window usable.
//
// Keyboard: the program object's thread keyboard hook moves the focus with Tab (2003 -> 2001 ->
// 2002 -> 2003) and posts IDOK on Enter while this window exists; OK is ignored while a login
// attempt is running. The hook is removed around every message box and for good once the history
// is open.
//
// The password is copied out of the password edit only for the open and wiped right after it.
// UI thread only.
#pragma once

#include <windows.h>

#include "PasswordEdit.h"
#include "SkinBitmapButton.h"
#include "SkinLabel.h"
#include "TimeRangeDlg.h"
#include "UserID.h"
#include "WinKit/Dialog.h"
#include "WinKit/Gdi.h"
#include "WinKit/Handle.h"
#include "WinKit/Strings.h"
#include "WinKit/UpdateUI.h"
#include "WinNcSkinEx.h"

class CLoginDlg;
class CViewerApp;

// The login window the keyboard hook serves; null while there is none.
extern CLoginDlg* g_pLoginDlg;

class CLoginDlg : public WinKit::CDialogImpl<CLoginDlg>,
                  public CWinNcSkinEx<CLoginDlg>,
                  public WinKit::CUpdateUI {
public:
    enum { IDD = 129 };

    explicit CLoginDlg(CViewerApp& app);
    ~CLoginDlg() override;

    // The face picture "vdkskin\LoadFace.bmp"; null when the file could not be read.
    HBITMAP GetFaceBitmap() const noexcept { return m_bmpFace; }
    const CSkinBitmapButton& GetOKButton() const noexcept { return m_btnOK; }
    const CSkinLabel& GetLabel(int i) const { return m_lblLabels[i]; }

    // Destroys the login window and posts the quit message with the code.
    void CloseAndQuit(int nExitCode);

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
    int ShowBox(HWND hWndOwner, const wchar_t* pszText, UINT uType);

    CViewerApp& m_app;
    DWORD m_dwPart1 = 0;
    DWORD m_dwPart2 = 0;
    CStringW m_strPassword;
    CSkinLabel m_lblLabels[3];
    CPasswordEdit m_edPassword;
    CSkinBitmapButton m_btnOK;
    CSkinBitmapButton m_btnCancel;
    CTimeRangeDlg m_dlgTimeRange;
    WinKit::CBitmap m_bmpFace;
    WinKit::CIcon m_iconBig;
    WinKit::CIcon m_iconSmall;
    bool m_bBusy = false;
};
