#include "LoginDlg.h"

#include "AppIcons.h"
#include "ScrollkeepData.h"
#include "StoreHost.h"
#include "ViewerApp.h"
#include "ViewerResources.h"
#include "WinKit/Gdi.h"
#include "WinKit/ImageList.h"
#include "WinKit/UiSeam.h"

CLoginDlg* g_pLoginDlg = nullptr;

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

CLoginDlg::CLoginDlg(CViewerApp& app) : m_app(app)
{
    // The face picture is read from the program folder.
    const CStringW strFace = StoreHost::GetProgramFolder() + L"vdkskin\\LoadFace.bmp";
    m_bmpFace.Attach(static_cast<HBITMAP>(
        ::LoadImageW(nullptr, strFace, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
}

CLoginDlg::~CLoginDlg()
{
    if (g_pLoginDlg == this) {
        g_pLoginDlg = nullptr;
        m_app.RemoveKeyboardHook();
    }
    if (IsWindow())
        DestroyWindow();
    WipeString(m_strPassword);
}

// ---- keyboard ---------------------------------------------------------------------------------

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
    m_app.InstallKeyboardHook();

    // The labels stand on the face picture: white, in the face named by string 40. Without the
    // picture they stand on the plain dialog colour, where white could not be read.
    const CStringW strFace = ResString(IDS_SK_FONT_FACE);
    const COLORREF clrLabels = !m_bmpFace.IsNull() ? kLoginTextColor : ::GetSysColor(COLOR_BTNTEXT);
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
    SetCaptionFace(m_bmpFace);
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
    WinKit::CPaintDC dc(m_hWnd);
    if (!m_bmpFace.IsNull()) {
        RECT rc;
        GetClientRect(&rc);
        WinKit::CDC dcMem;
        if (dcMem.CreateCompatibleDC(dc) != nullptr) {
            WinKit::CSelectObject select(dcMem, m_bmpFace);
            ::BitBlt(dc, 0, 0, rc.right, rc.bottom, dcMem, 5, 25, SRCCOPY);
        }
    }
    return 0;
}

LRESULT CLoginDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_app.RemoveKeyboardHook();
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
    if (!m_app.CheckSingleInstance(owner, true, m_hWnd)) {
        if (IsWindow())
            ::EnableWindow(hOK, TRUE);
        return 0;
    }

    const CStringW strProgramPath = StoreHost::GetProgramFolder() + L"Scrollkeep.exe";
    m_edPassword.CopyPassword(m_strPassword);
    const int nResult = m_app.OpenHistory(strProgramPath, owner, m_strPassword);
    // The password was needed for this open only.
    WipeString(m_strPassword);
    m_app.RemoveKeyboardHook();

    if (nResult != 0) {
        // Only an open that answered 0 shows the history; every other answer keeps the login.
        m_app.ReleaseOwner();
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
            m_app.InstallKeyboardHook();
        }
        return 0;
    }

    m_edPassword.ClearPassword();
    DestroyWindow();
    m_app.CreateMainFrame(owner);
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
