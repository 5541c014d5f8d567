/*
 * Routes control notifications between a parent window and its child controls.
 * ReflectNotifications runs in the parent: it finds the child a notification concerns and sends it
 * the same message shifted by OcmBase. ForwardNotifications runs in a control and passes the same
 * kinds of message up to its parent unshifted. IsReflectedMessage recognises the shifted range,
 * and DefaultReflectionHandler gives shifted messages the default processing of the originals.
 */
#include "WinKit/MessageMap.h"

namespace WinKit {

LRESULT ReflectNotifications(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    HWND hWndChild = nullptr;
    switch (uMsg) {
        case WM_COMMAND:
            // Menus and accelerators carry no control.
            if (lParam != 0)
                hWndChild = reinterpret_cast<HWND>(lParam);
            break;
        case WM_NOTIFY:
            // The header's hwndFrom names the control that sent the notification.
            hWndChild = reinterpret_cast<LPNMHDR>(lParam)->hwndFrom;
            break;
        case WM_PARENTNOTIFY:
            switch (LOWORD(wParam)) {
                // For creation and destruction, lParam is the child window. For other events the
                // child is looked up by the identifier in HIWORD(wParam).
                case WM_CREATE:
                case WM_DESTROY:
                    hWndChild = reinterpret_cast<HWND>(lParam);
                    break;
                default:
                    hWndChild = ::GetDlgItem(hWnd, HIWORD(wParam));
                    break;
            }
            break;
        case WM_DRAWITEM:
            // A zero wParam means a menu item, which has no control to reflect to; the same holds
            // for the item messages below.
            if (wParam != 0)
                hWndChild = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
            break;
        case WM_MEASUREITEM:
            if (wParam != 0) {
                // The measure structure carries no window handle, so the control is found by its
                // identifier.
                hWndChild = ::GetDlgItem(
                    hWnd, static_cast<int>(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlID));
            }
            break;
        case WM_COMPAREITEM:
            if (wParam != 0)
                hWndChild = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)->hwndItem;
            break;
        case WM_DELETEITEM:
            if (wParam != 0)
                hWndChild = reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)->hwndItem;
            break;
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            hWndChild = reinterpret_cast<HWND>(lParam);
            break;
        default:
            break;
    }

    // With no child, or a handle that is no longer a window, the message is left unhandled and 1
    // is returned.
    if (hWndChild == nullptr || !::IsWindow(hWndChild)) {
        bHandled = FALSE;
        return 1;
    }
    return ::SendMessageW(hWndChild, OcmBase + uMsg, wParam, lParam);
}

LRESULT ForwardNotifications(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    // Adding OcmBase lets the list of reflected kinds test the unshifted message. Menu and
    // accelerator commands (lParam 0) are not forwarded.
    if (!IsReflectedMessage(uMsg + OcmBase) || (uMsg == WM_COMMAND && lParam == 0)) {
        bHandled = FALSE;
        return 0;
    }
    HWND hWndParent = ::GetParent(hWnd);
    if (hWndParent == nullptr) {
        bHandled = FALSE;
        return 0;
    }
    return ::SendMessageW(hWndParent, uMsg, wParam, lParam);
}

bool IsReflectedMessage(UINT uMsg)
{
    // Without this check, the unsigned subtraction below would wrap small message numbers into the
    // switch.
    if (uMsg < OcmBase)
        return false;
    switch (uMsg - OcmBase) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_PARENTNOTIFY:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_COMPAREITEM:
        case WM_DELETEITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return true;
        default:
            return false;
    }
}

BOOL DefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    if (!IsReflectedMessage(uMsg))
        return FALSE;
    // Removing the offset makes DefWindowProcW see the original message; a reflected
    // WM_CTLCOLOREDIT, for example, gets the default result for that message.
    lResult = ::DefWindowProcW(hWnd, uMsg - OcmBase, wParam, lParam);
    return TRUE;
}

}  // namespace WinKit
