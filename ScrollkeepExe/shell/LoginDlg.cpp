#include "LoginDlg.h"

#include <new>
#include <utility>

#include "HistoryContentView.h"
#include "AppIcons.h"
#include "HistoryMainFrame.h"
#include "LeftTreeView.h"
#include "ScrollkeepData.h"
#include "ViewerResources.h"
#include "StoreHost.h"
#include "ViewerMessages.h"
#include "WinKit/ImageList.h"
#include "WinKit/UiSeam.h"

HHOOK g_hKeyboardHook = nullptr;
CLoginDlg* g_pLoginDlg = nullptr;

const wchar_t kOpenHistoryFailedText[] = L"打开历史记录失败！";

namespace {

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

// Wipes a string's buffer before emptying it. The string must be the only owner of its buffer
// (the login makes its copy of the password so).
void WipeString(CStringW& str)
{
    const int n = str.GetLength();
    if (n > 0) {
        wchar_t* p = str.GetBuffer();
        ::SecureZeroMemory(p, sizeof(wchar_t) * static_cast<size_t>(n));
        str.ReleaseBuffer(0);
    }
    str.Empty();
}

enum { kCreatePlain = 0, kCreateCommand = 1 };

const int kLoginFontHeight = 12;
const COLORREF kLoginTextColor = RGB(255, 255, 255);
const UINT kBitmapLoginOK = 230;
const UINT kBitmapLoginCancel = 231;
const int kLoginButtonCx = 74;
const int kLoginButtonCy = 25;
const COLORREF kMagenta = RGB(255, 0, 255);

// A button of the login drawn from its picture strip (normal, pushed, focused or hovered,
// disabled) with its caption in white over it. Without its picture the button keeps the
// system's look and the caption, so the login stays usable.
void SetUpButton(CSkinBitmapButton& btn, HWND hButton, UINT nCaptionID, UINT nBitmapID)
{
    const CStringW strCaption = ResString(nCaptionID);
    if (hButton == nullptr)
        return;
    ::SetWindowTextW(hButton, strCaption);
    WinKit::CImageList images;
    if (!images.CreateFromBitmap(nBitmapID, kLoginButtonCx, kLoginButtonCy, ILC_COLOR24 | ILC_MASK,
                                 1, kMagenta)) {
        return;
    }
    if (!btn.SubclassWindow(hButton)) {
        images.Destroy();
        return;
    }
    btn.SetTextFont(IDS_SK_FONT_FACE, kLoginFontHeight);
    btn.SetTextColors(kLoginTextColor, kLoginTextColor, kLoginTextColor, kLoginTextColor);
    btn.SetImageList(images.Detach());
    btn.SetImages(0, 1, 2, 3);
}

}  // namespace

CLoginDlg::CLoginDlg()
{
    // The face picture is read from the program folder at every start, also a client start.
    const CStringW strFace = StoreHost::GetProgramFolder() + L"vdkskin\\LoadFace.bmp";
    m_hFaceBitmap = static_cast<HBITMAP>(
        ::LoadImageW(nullptr, strFace, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

CLoginDlg::~CLoginDlg()
{
    RemoveKeyboardHook();
    if (g_pLoginDlg == this)
        g_pLoginDlg = nullptr;
    if (IsWindow())
        DestroyWindow();
    // The main window object goes before the marker: its destructor releases the data manager.
    m_pMainFrame.reset();
    DestroyMarker();
    WipeString(m_strPassword);
    if (m_hFaceBitmap != nullptr)
        ::DeleteObject(m_hFaceBitmap);
}

CStringW CLoginDlg::MakeMarkerTitle(const CUserID& owner)
{
    CStringW strTitle;
    strTitle.Format(ResString(IDS_SK_MARKER_TITLE), owner.FormatW().GetString());
    return strTitle;
}

CStringW CLoginDlg::MakeOwnerMutexName(const CUserID& owner)
{
    // The ID text, not the marker title: the title follows the language, the owner does not.
    return CStringW(L"Local\\Scrollkeep.Viewer.") + owner.FormatW();
}

// ---- keyboard ---------------------------------------------------------------------------------

void CLoginDlg::InstallKeyboardHook()
{
    if (g_hKeyboardHook != nullptr)
        return;
    g_hKeyboardHook =
        ::SetWindowsHookExW(WH_KEYBOARD, KeyboardHookProc, nullptr, ::GetCurrentThreadId());
}

void CLoginDlg::RemoveKeyboardHook()
{
    if (g_hKeyboardHook == nullptr)
        return;
    ::UnhookWindowsHookEx(g_hKeyboardHook);
    g_hKeyboardHook = nullptr;
}

LRESULT CALLBACK CLoginDlg::KeyboardHookProc(int nCode, WPARAM wParam, LPARAM lParam) noexcept
{
    // HC_ACTION only: a key that is merely peeked at comes by again when it is taken.
    if (nCode == HC_ACTION && (static_cast<DWORD>(lParam) & 0x80000000u) == 0) {
        CLoginDlg* pDlg = g_pLoginDlg;
        if (pDlg != nullptr && pDlg->IsWindow()) {
            try {
                pDlg->OnLoginKey(wParam);
            } catch (...) {
            }
        }
    }
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void CLoginDlg::OnLoginKey(WPARAM vk)
{
    if (vk == VK_TAB) {
        const int nFocus = ::GetDlgCtrlID(::GetFocus());
        HWND hFocus = ::GetFocus();
        if (hFocus == nullptr || ::GetParent(hFocus) != m_hWnd)
            return;
        int nNext = 0;
        if (nFocus == IDC_SK_PASSWORD)
            nNext = IDC_SK_ID_FIRST;
        if (nFocus == IDC_SK_ID_FIRST)
            nNext = IDC_SK_ID_SECOND;
        if (nFocus == IDC_SK_ID_SECOND)
            nNext = IDC_SK_PASSWORD;
        if (nNext != 0)
            ::SetFocus(GetDlgItem(nNext));
    } else if (vk == VK_RETURN) {
        // Posted, so the login never runs inside the hook or inside a key message's handler.
        PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
}

LRESULT CLoginDlg::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    OnLoginKey(wParam);
    return 0;
}

// ---- window -----------------------------------------------------------------------------------

LRESULT CLoginDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow();
    SetAppIcons(m_hWnd, m_iconBig, m_iconSmall);
    InstallKeyboardHook();

    // The labels stand on the face picture: white, in the face named by string 40. Without the
    // picture they stand on the plain dialog colour, where white could not be read.
    const CStringW strFace = ResString(IDS_SK_FONT_FACE);
    const COLORREF clrLabels =
        m_hFaceBitmap != nullptr ? kLoginTextColor : ::GetSysColor(COLOR_BTNTEXT);
    const int nLabelIDs[3] = {IDC_SK_LOGIN_LABEL_1, IDC_SK_LOGIN_LABEL_2, IDC_SK_LOGIN_LABEL_3};
    for (int i = 0; i < 3; ++i) {
        HWND hLabel = GetDlgItem(nLabelIDs[i]);
        if (hLabel != nullptr && m_lblLabels[i].SubclassWindow(hLabel))
            m_lblLabels[i].SetFont(strFace, kLoginFontHeight, clrLabels, 0);
    }

    m_edPassword.SubclassWindow(GetDlgItem(IDC_SK_PASSWORD));

    SetUpButton(m_btnOK, GetDlgItem(IDOK), IDS_SK_LOGIN_OK, kBitmapLoginOK);
    SetUpButton(m_btnCancel, GetDlgItem(IDCANCEL), IDS_SK_LOGIN_CANCEL, kBitmapLoginCancel);

    ::SetFocus(GetDlgItem(IDC_SK_ID_FIRST));

    // The login always draws its own frame, with the face picture behind the caption. Without
    // one of the skin's bitmaps the window simply keeps the system's frame.
    SetCaptionFace(m_hFaceBitmap);
    LoadSkinBitmaps(Skin::NcSkinKind::Login);
    UIAddChildWindowContainer(m_hWnd);
    g_pLoginDlg = this;
    return FALSE;  // the focus is set
}

LRESULT CLoginDlg::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // While the skin is on the window gets its rounded upper corners and its frame is repainted;
    // the system frame keeps the system's shape.
    UpdateSkinRegion();
    bHandled = FALSE;
    return 0;
}

LRESULT CLoginDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC hDC = ::BeginPaint(m_hWnd, &ps);
    if (m_hFaceBitmap != nullptr) {
        RECT rc;
        GetClientRect(&rc);
        HDC hMemDC = ::CreateCompatibleDC(hDC);
        if (hMemDC != nullptr) {
            HGDIOBJ hOld = ::SelectObject(hMemDC, m_hFaceBitmap);
            ::BitBlt(hDC, 0, 0, rc.right, rc.bottom, hMemDC, 5, 25, SRCCOPY);
            ::SelectObject(hMemDC, hOld);
            ::DeleteDC(hMemDC);
        }
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CLoginDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    RemoveKeyboardHook();
    bHandled = FALSE;
    return 0;
}

int CLoginDlg::ShowBox(HWND hWndOwner, const wchar_t* pszText, UINT uType)
{
    return WinKit::UiSeam().ShowMessageBox(hWndOwner, pszText, ResString(IDS_SK_BOX_CAPTION),
                                           uType);
}

// ---- OK and Cancel ----------------------------------------------------------------------------

LRESULT CLoginDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    if (!IsWindow() || m_bBusy)
        return 0;
    m_bBusy = true;
    struct BusyReset {
        bool& b;
        ~BusyReset() { b = false; }
    } busyReset{m_bBusy};

    BOOL bOk = FALSE;
    UINT uValue = ::GetDlgItemInt(m_hWnd, IDC_SK_ID_FIRST, &bOk, FALSE);
    if (!bOk) {
        WinKit::UiSeam().PlayMessageBeep(MB_OK);
        ::SetFocus(GetDlgItem(IDC_SK_ID_FIRST));
        m_dwPart1 = 0;
    } else {
        m_dwPart1 = uValue;
        uValue = ::GetDlgItemInt(m_hWnd, IDC_SK_ID_SECOND, &bOk, FALSE);
        if (!bOk) {
            WinKit::UiSeam().PlayMessageBeep(MB_OK);
            ::SetFocus(GetDlgItem(IDC_SK_ID_SECOND));
            m_dwPart2 = 0;
        } else {
            m_dwPart2 = uValue;
        }
    }
    const CUserID owner(m_dwPart1, m_dwPart2);

    HWND hOK = GetDlgItem(IDOK);
    ::EnableWindow(hOK, FALSE);
    if (!CheckSingleInstance(owner, true))
        return 0;

    const CStringW strProgramPath = StoreHost::GetProgramFolder() + L"Scrollkeep.exe";
    m_edPassword.CopyPassword(m_strPassword);
    const int nResult = OpenHistory(strProgramPath, owner);
    RemoveKeyboardHook();

    if (nResult != 0) {
        // Only an open that answered 0 shows the history; every other answer keeps the login.
        DestroyMarker();
        const wchar_t* pszText = kOpenHistoryFailedText;
        CStringW strText;
        if (nResult == CScrollkeepData::OPEN_NO_FILE ||
            nResult == CScrollkeepData::OPEN_WRONG_PASSWORD) {
            strText = ResString(IDS_SK_LOGIN_FAILED);
            pszText = strText;
        } else if (nResult == CScrollkeepData::OPEN_NO_PASSWORD_TABLE) {
            strText = ResString(IDS_SK_PASSWORD_UNREADABLE);
            pszText = strText;
        }
        ShowBox(m_hWnd, pszText, MB_OK | MB_ICONINFORMATION);
        if (IsWindow()) {
            ::EnableWindow(hOK, TRUE);
            InstallKeyboardHook();
        }
        return 0;
    }

    m_edPassword.ClearPassword();
    DestroyWindow();
    CreateMainFrame(owner);
    return 0;
}

LRESULT CLoginDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    if (m_bBusy)
        return 0;
    CloseAndQuit(2);
    return 0;
}

void CLoginDlg::CloseAndQuit(int nExitCode)
{
    if (IsWindow())
        DestroyWindow();
    ::PostQuitMessage(nExitCode);
}

// ---- single instance --------------------------------------------------------------------------

void CLoginDlg::DestroyMarker()
{
    if (m_wndMarker.IsWindow())
        m_wndMarker.DestroyWindow();
    m_ownerMutex.Close();
}

bool CLoginDlg::CheckSingleInstance(const CUserID& owner, bool bInteractive)
{
    const CStringW strTitle = MakeMarkerTitle(owner);
    HWND hFound = ::FindWindowW(nullptr, strTitle);
    bool bRunning = hFound != nullptr && ::IsWindow(hFound);
    WinKit::CHandle mutex;
    if (!bRunning) {
        // Whoever creates the owner's mutex first is the one viewer of that owner.
        mutex.Attach(::CreateMutexW(nullptr, FALSE, MakeOwnerMutexName(owner)));
        if (mutex.IsValid() && ::GetLastError() == ERROR_ALREADY_EXISTS) {
            mutex.Close();
            bRunning = true;
        }
    }
    if (bRunning) {
        if (bInteractive) {
            RemoveKeyboardHook();
            ShowBox(m_hWnd, ResString(IDS_SK_ALREADY_RUNNING), MB_OK | MB_ICONINFORMATION);
            if (IsWindow()) {
                ::EnableWindow(GetDlgItem(IDOK), TRUE);
                InstallKeyboardHook();
            }
            if (hFound != nullptr && ::IsWindow(hFound)) {
                if (::IsIconic(hFound))
                    ::ShowWindow(hFound, SW_RESTORE);
                ::SetWindowPos(hFound, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                ::SetForegroundWindow(hFound);
            }
        } else {
            ::PostQuitMessage(0);
        }
        return false;
    }

    DestroyMarker();
    m_ownerMutex = std::move(mutex);
    m_wndMarker.Create(::GetDesktopWindow(), nullptr, strTitle, WS_OVERLAPPEDWINDOW);
    return true;
}

// ---- history ----------------------------------------------------------------------------------

int CLoginDlg::OpenHistory(const wchar_t* /*pszProgramPath*/, const CUserID& owner)
{
    // The password is needed for this open only.
    struct PasswordWipe {
        CStringW& str;
        ~PasswordWipe() { WipeString(str); }
    } wipe{m_strPassword};
    m_nOpenResult = -1;
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    if (pData == nullptr)
        return -1;
    m_ownerId = owner;
    pData->m_ownerId = owner;
    // The client keeps the database up to date; what it sends the viewer changes the caches only.
    pData->m_bNoDbWrite = 1;

    if (!owner.IsValid()) {
        m_nOpenResult = CScrollkeepData::OPEN_NO_FILE;
        return m_nOpenResult;
    }
    int nResult = 0;
    try {
        if (m_bStartedByClient == 0) {
            nResult = pData->Open(owner, true, m_strPassword);
        } else {
            nResult = pData->Open(owner, false, nullptr);
        }
    } catch (...) {
        nResult = kOpenFailedByException;
    }
    m_nOpenResult = nResult;
    if (m_bStartedByClient == 0)
        return nResult;
    // A client start builds the main window whatever the store answered, except without a store.
    return (nResult < 0 && nResult != kOpenFailedByException) ? -1 : 0;
}

// ---- main window ------------------------------------------------------------------------------

HWND CLoginDlg::CreateMainFrame(const CUserID& peer)
{
    return CreateMainFrameImpl(kCreatePlain, peer, 0, CStringW());
}

HWND CLoginDlg::CreateMainFrameForCommand(DWORD dwKind, const CStringW& strText)
{
    return CreateMainFrameImpl(kCreateCommand, m_ownerId, dwKind, strText);
}

HWND CLoginDlg::CreateMainFrameImpl(int nWhat, const CUserID& peer, DWORD dwKind,
                                    const CStringW& strText)
{
    std::unique_ptr<CHistoryMainFrame> pFrame(new (std::nothrow) CHistoryMainFrame);
    HWND hFrame = pFrame != nullptr ? pFrame->CreateMainWindow() : nullptr;
    if (hFrame == nullptr) {
        // Nothing can be shown: the marker goes so that the next start is not turned away.
        pFrame.reset();
        DestroyMarker();
        ::PostQuitMessage(-1);
        return nullptr;
    }
    m_pMainFrame = std::move(pFrame);
    CHistoryMainFrame& frame = *m_pMainFrame;

    // From now on the main window is the marker; the owner's mutex lives as long as it does.
    frame.SetWindowText(MakeMarkerTitle(m_ownerId));
    if (m_wndMarker.IsWindow())
        m_wndMarker.DestroyWindow();
    frame.TakeOwnerMutex(std::move(m_ownerMutex));

    if (m_dlgProgress.Create(hFrame) != nullptr) {
        m_dlgProgress.ShowWindow(SW_SHOW);
        m_dlgProgress.UpdateWindow();
    }
    m_dlgProgress.SetPos(10);
    // The views show the store they are handed; this is the one place that hands it out.
    CScrollkeepData* pViewData = CScrollkeepData::GetInstance();
    frame.GetTree().SetData(pViewData);
    frame.GetContentView().SetData(pViewData);
    frame.GetFindBar().SetData(pViewData);
    frame.GetTree().Build();
    m_dlgProgress.SetPos(40);
    frame.GetContentView().RefreshAll();
    m_dlgProgress.SetPos(95);
    frame.GetTree().SelectByKind(kViewPersonsRoot, 0);
    frame.GetContentView().SwitchView(kViewPersonsRoot, 0);
    g_hMainWnd = hFrame;
    frame.BringWindowToTop();
    m_dlgProgress.SetPos(100);
    if (m_dlgProgress.IsWindow())
        m_dlgProgress.DestroyWindow();
    frame.ShowWindow(SW_SHOWNORMAL);
    // The day's backup copy runs on a thread of its own from now on: the login never waits for
    // it, and the data manager stops it when the main window goes.
    if (CScrollkeepData* pData = CScrollkeepData::GetInstance())
        pData->StartDailyBackup();

    // A client start over a store that did not open still gets its window, and is told so.
    if (m_bStartedByClient != 0 && m_nOpenResult != 0) {
        ShowBox(hFrame, kOpenHistoryFailedText, MB_OK | MB_ICONINFORMATION);
    }

    if (!::IsWindow(hFrame))
        return hFrame;
    // Open requests of the client that came while the window was being filled run now, in order.
    frame.PostMessage(WM_SK_FLUSH_CLIENT_OPENS);
    if (nWhat == kCreatePlain) {
        if (peer != m_ownerId)
            frame.OpenPersonHistory(peer);
    } else if (dwKind == 1) {
        frame.OpenMeetingHistory(strText);
    } else if (dwKind == 2) {
        frame.OpenGroupHistory(strText);
    }
    return hFrame;
}
