/*
 * Binds dialog windows made by the dialog manager to CDialogImplRoot objects and routes their
 * messages into RouteMessage. Before each create call, Prepare parks the object in a thread-local
 * slot. The first message to StartDialogProc claims it, records the window in a property-keyed map
 * and swaps in DialogProc, which finds the object by window for every later message. HandleMessage
 * turns handler results into dialog-procedure returns, and after WM_NCDESTROY it runs
 * OnFinalMessage once the outermost message has finished.
 */
#include "WinKit/Dialog.h"

#include "WinKit/Module.h"
#include "WindowObjectMap.h"

namespace WinKit {

namespace {

const wchar_t kPropDialog[] = L"WinKit.Dialog";

CWindowObjectMap<CDialogImplRoot>& Dialogs()
{
    static CWindowObjectMap<CDialogImplRoot> s_dialogs(kPropDialog);
    return s_dialogs;
}

void SetDialogOf(HWND hWnd, CDialogImplRoot* pDialog) { Dialogs().Set(hWnd, pDialog); }
void RemoveDialogOf(HWND hWnd) { Dialogs().Remove(hWnd); }
CDialogImplRoot* DialogOf(HWND hWnd) { return Dialogs().Get(hWnd); }

// Prepare sets this, and the first StartDialogProc call on the same thread takes it. Each create
// call clears it afterwards in case the window failed before any message arrived.
thread_local CDialogImplRoot* t_pCreatingDialog = nullptr;

// Lists messages whose dialog-procedure return value is the result itself, rather than a flag with
// the result placed in DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT uMsg)
{
    switch (uMsg) {
        case WM_INITDIALOG:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return true;
        default:
            return false;
    }
}

}  // namespace

CDialogImplRoot::~CDialogImplRoot()
{
    HWND hWnd = m_pWnd->m_hWnd;
    // Only unhooks when the window is still mapped to this object, so another object bound to the
    // same handle is left alone.
    if (hWnd != nullptr && ::IsWindow(hWnd) && ::GetPropW(hWnd, kPropDialog) == this) {
        // The dialog outlives its object: it goes on with the dialog manager's defaults.
        RemoveDialogOf(hWnd);
        ::SetWindowLongPtrW(hWnd, DWLP_DLGPROC, 0);
    }
    m_pWnd->m_hWnd = nullptr;
}

void CDialogImplRoot::OnFinalMessage(HWND) {}

bool CDialogImplRoot::Prepare()
{
    // An object already attached to a window cannot start a second one.
    if (m_pWnd->m_hWnd != nullptr)
        return false;
    m_bDestroyed = false;
    t_pCreatingDialog = this;
    return true;
}

INT_PTR CDialogImplRoot::DoModal(UINT nIDTemplate, HWND hWndParent, LPARAM dwInitParam)
{
    if (!Prepare())
        return -1;
    m_bModal = true;
    // Returns -1 on failure, as DialogBoxParamW does; otherwise it returns the code passed to
    // EndDialog.
    INT_PTR n = ::DialogBoxParamW(AppModule().GetResourceInstance(), MAKEINTRESOURCEW(nIDTemplate),
                                  hWndParent, StartDialogProc, dwInitParam);
    if (t_pCreatingDialog == this)
        t_pCreatingDialog = nullptr;
    m_bModal = false;
    return n;
}

INT_PTR CDialogImplRoot::DoModalIndirect(LPCDLGTEMPLATEW pTemplate, HWND hWndParent,
                                         LPARAM dwInitParam)
{
    if (!Prepare())
        return -1;
    m_bModal = true;
    INT_PTR n = ::DialogBoxIndirectParamW(AppModule().GetModuleInstance(), pTemplate, hWndParent,
                                          StartDialogProc, dwInitParam);
    if (t_pCreatingDialog == this)
        t_pCreatingDialog = nullptr;
    m_bModal = false;
    return n;
}

HWND CDialogImplRoot::Create(UINT nIDTemplate, HWND hWndParent, LPARAM dwInitParam)
{
    if (!Prepare())
        return nullptr;
    m_bModal = false;
    HWND hWnd =
        ::CreateDialogParamW(AppModule().GetResourceInstance(), MAKEINTRESOURCEW(nIDTemplate),
                             hWndParent, StartDialogProc, dwInitParam);
    if (t_pCreatingDialog == this)
        t_pCreatingDialog = nullptr;
    return hWnd;
}

HWND CDialogImplRoot::CreateIndirect(LPCDLGTEMPLATEW pTemplate, HWND hWndParent, LPARAM dwInitParam)
{
    if (!Prepare())
        return nullptr;
    m_bModal = false;
    HWND hWnd = ::CreateDialogIndirectParamW(AppModule().GetModuleInstance(), pTemplate, hWndParent,
                                             StartDialogProc, dwInitParam);
    if (t_pCreatingDialog == this)
        t_pCreatingDialog = nullptr;
    return hWnd;
}

BOOL CDialogImplRoot::EndDialog(INT_PTR nRetCode)
{
    HWND hWnd = m_pWnd->m_hWnd;
    if (hWnd == nullptr)
        return FALSE;
    // Modal dialogs must end through ::EndDialog so that DialogBoxParamW returns; modeless ones
    // are destroyed.
    if (m_bModal)
        return ::EndDialog(hWnd, nRetCode);
    return ::DestroyWindow(hWnd);
}

INT_PTR CDialogImplRoot::HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept
{
    MSG msg = {};
    msg.hwnd = hWnd;
    msg.message = uMsg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // Saving and restoring the previous message keeps nesting intact: m_pCurrentMsg is null again
    // only when the outermost call unwinds.
    const MSG* pOldMsg = m_pCurrentMsg;
    m_pCurrentMsg = &msg;

    LRESULT lResult = 0;
    BOOL bHandled = FALSE;
    try {
        bHandled = RouteMessage(hWnd, uMsg, wParam, lParam, lResult);
    } catch (...) {
        wchar_t sz[96];
        FormatBufferW(sz, 96, L"WinKit: exception stopped in the dialog handler of 0x%04X\n", uMsg);
        ::OutputDebugStringW(sz);
        bHandled = FALSE;
    }
    m_pCurrentMsg = pOldMsg;

    INT_PTR nRet = FALSE;
    if (bHandled) {
        if (ReturnsResultDirectly(uMsg)) {
            nRet = static_cast<INT_PTR>(lResult);
        } else {
            ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, lResult);
            nRet = TRUE;
        }
    }
    if (uMsg == WM_NCDESTROY)
        m_bDestroyed = true;
    // Deferring to the outermost call means OnFinalMessage never runs while an enclosing handler
    // is still on the stack. The handle is cleared first so the object already shows as detached.
    if (m_bDestroyed && m_pCurrentMsg == nullptr) {
        m_bDestroyed = false;
        m_pWnd->m_hWnd = nullptr;
        try {
            OnFinalMessage(hWnd);
        } catch (...) {
            ::OutputDebugStringW(L"WinKit: exception stopped in OnFinalMessage\n");
        }
    }
    return nRet;
}

INT_PTR CALLBACK CDialogImplRoot::StartDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                                  LPARAM lParam) noexcept
{
    CDialogImplRoot* pThis = t_pCreatingDialog;
    if (pThis == nullptr)
        return FALSE;
    t_pCreatingDialog = nullptr;
    pThis->m_pWnd->m_hWnd = hWnd;
    SetDialogOf(hWnd, pThis);
    ::SetWindowLongPtrW(hWnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(DialogProc));
    return pThis->HandleMessage(hWnd, uMsg, wParam, lParam);
}

INT_PTR CALLBACK CDialogImplRoot::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                             LPARAM lParam) noexcept
{
    auto* pThis = DialogOf(hWnd);
    if (pThis == nullptr)
        return FALSE;
    INT_PTR nRet = pThis->HandleMessage(hWnd, uMsg, wParam, lParam);
    // The map entry is removed after HandleMessage returns, using only hWnd and not pThis.
    if (uMsg == WM_NCDESTROY)
        RemoveDialogOf(hWnd);
    return nRet;
}

}  // namespace WinKit
