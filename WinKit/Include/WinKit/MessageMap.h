// Message maps: a table of handlers written with the macros below, compiled into one member
// function ProcessWindowMessage that answers TRUE (with lResult) when a handler took the message.
//
//   BEGIN_MSG_MAP(CMyWindow)
//       MESSAGE_HANDLER(WM_CREATE, OnCreate)
//       COMMAND_ID_HANDLER(IDOK, OnOK)
//       NOTIFY_CODE_HANDLER(TVN_SELCHANGEDW, OnSelChanged)
//       CHAIN_MSG_MAP_IF(g_bNcSkin, CSkinPart)      // only while the condition holds
//       REFLECT_NOTIFICATIONS()                      // control notifications back to the control
//   ALT_MSG_MAP(1)                                   // second map, e.g. for a contained edit
//       MESSAGE_HANDLER(WM_CHAR, OnEditChar)
//   END_MSG_MAP()
//
// Handler forms:
//   message:  LRESULT OnX(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
//   command:  LRESULT OnX(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled)
//   notify:   LRESULT OnX(int idCtrl, LPNMHDR pnmh, BOOL& bHandled)
// bHandled comes in TRUE; a handler that clears it lets the map go on looking (and, failing
// everything, the default processing runs).
//
// Reflection: a parent whose map holds REFLECT_NOTIFICATIONS() sends WM_COMMAND, WM_NOTIFY,
// WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM, WM_PARENTNOTIFY (create/destroy),
// WM_HSCROLL/WM_VSCROLL, WM_CTLCOLOR*, WM_VKEYTOITEM and WM_CHARTOITEM from a control back to
// that control as message + OcmBase (0x2000); the control's map catches them with the REFLECTED_
// macros, and DEFAULT_REFLECTION_HANDLER() answers the rest as the parent's default processing
// would have answered the original message.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace WinKit {

// Reflected messages are the original number plus this base.
constexpr UINT OcmBase = WM_USER + 0x1C00;

class CMessageMap {
public:
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                      LRESULT& lResult, DWORD dwMsgMapID = 0) = 0;

protected:
    ~CMessageMap() = default;
};

// Sends a control's notification back to the control (message + OcmBase) and answers with its
// result. bHandled is cleared when the message is not a control notification or has no control.
LRESULT ReflectNotifications(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
// Passes a control notification (the messages REFLECT_NOTIFICATIONS knows) on to this window's
// parent unchanged and answers with the parent's result; for windows that only hold other
// windows, such as a splitter. bHandled is cleared for every other message.
LRESULT ForwardNotifications(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
// For a reflected message (OcmBase range) nobody took: the default window procedure's answer to
// the original message. Returns FALSE for every other message.
BOOL DefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);
// TRUE when uMsg is one of the reflected control notifications listed above.
bool IsReflectedMessage(UINT uMsg);

}  // namespace WinKit

// clang-format off
#define BEGIN_MSG_MAP(theClass)                                                               \
public:                                                                                       \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,             \
                              LRESULT& lResult, DWORD dwMsgMapID = 0)                         \
    {                                                                                         \
        BOOL bHandled = TRUE;                                                                 \
        (void)hWnd;                                                                           \
        (void)uMsg;                                                                           \
        (void)wParam;                                                                         \
        (void)lParam;                                                                         \
        (void)lResult;                                                                        \
        (void)bHandled;                                                                       \
        switch (dwMsgMapID) {                                                                 \
        case 0: {

#define ALT_MSG_MAP(msgMapID) \
        } break;              \
        case msgMapID: {

#define END_MSG_MAP()  \
        } break;       \
        default:       \
            break;     \
        }              \
        return FALSE;  \
    }
// clang-format on

#define WK_MAP_CALL_(call) \
    {                      \
        bHandled = TRUE;   \
        lResult = call;    \
        if (bHandled) {    \
            return TRUE;   \
        }                  \
    }

#define MESSAGE_HANDLER(msg, func) \
    if (uMsg == (msg))             \
    WK_MAP_CALL_(func(uMsg, wParam, lParam, bHandled))

#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func) \
    if (uMsg >= (msgFirst) && uMsg <= (msgLast))       \
    WK_MAP_CALL_(func(uMsg, wParam, lParam, bHandled))

#define WK_COMMAND_CALL_(func) \
    WK_MAP_CALL_(func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled))

#define COMMAND_HANDLER(id, code, func)                                           \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id) && HIWORD(wParam) == (code)) \
    WK_COMMAND_CALL_(func)

#define COMMAND_ID_HANDLER(id, func)                  \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id)) \
    WK_COMMAND_CALL_(func)

#define COMMAND_CODE_HANDLER(code, func)                \
    if (uMsg == WM_COMMAND && HIWORD(wParam) == (code)) \
    WK_COMMAND_CALL_(func)

#define COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                     \
    if (uMsg == WM_COMMAND && LOWORD(wParam) >= (idFirst) && LOWORD(wParam) <= (idLast)) \
    WK_COMMAND_CALL_(func)

#define WK_NOTIFY_CALL_(func) \
    WK_MAP_CALL_(func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled))

#define NOTIFY_HANDLER(id, cd, func)                                                        \
    if (uMsg == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->idFrom == (UINT_PTR)(id) && \
        reinterpret_cast<LPNMHDR>(lParam)->code == (UINT)(cd))                              \
    WK_NOTIFY_CALL_(func)

#define NOTIFY_ID_HANDLER(id, func)                                                       \
    if (uMsg == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->idFrom == (UINT_PTR)(id)) \
    WK_NOTIFY_CALL_(func)

#define NOTIFY_CODE_HANDLER(cd, func)                                               \
    if (uMsg == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->code == (UINT)(cd)) \
    WK_NOTIFY_CALL_(func)

#define REFLECTED_COMMAND_HANDLER(id, code, func)                         \
    if (uMsg == WinKit::OcmBase + WM_COMMAND && LOWORD(wParam) == (id) && \
        HIWORD(wParam) == (code))                                         \
    WK_COMMAND_CALL_(func)

#define REFLECTED_COMMAND_ID_HANDLER(id, func)                          \
    if (uMsg == WinKit::OcmBase + WM_COMMAND && LOWORD(wParam) == (id)) \
    WK_COMMAND_CALL_(func)

#define REFLECTED_COMMAND_CODE_HANDLER(code, func)                        \
    if (uMsg == WinKit::OcmBase + WM_COMMAND && HIWORD(wParam) == (code)) \
    WK_COMMAND_CALL_(func)

#define REFLECTED_NOTIFY_HANDLER(id, cd, func)                         \
    if (uMsg == WinKit::OcmBase + WM_NOTIFY &&                         \
        reinterpret_cast<LPNMHDR>(lParam)->idFrom == (UINT_PTR)(id) && \
        reinterpret_cast<LPNMHDR>(lParam)->code == (UINT)(cd))         \
    WK_NOTIFY_CALL_(func)

#define REFLECTED_NOTIFY_ID_HANDLER(id, func)                        \
    if (uMsg == WinKit::OcmBase + WM_NOTIFY &&                       \
        reinterpret_cast<LPNMHDR>(lParam)->idFrom == (UINT_PTR)(id)) \
    WK_NOTIFY_CALL_(func)

#define REFLECTED_NOTIFY_CODE_HANDLER(cd, func)                \
    if (uMsg == WinKit::OcmBase + WM_NOTIFY &&                 \
        reinterpret_cast<LPNMHDR>(lParam)->code == (UINT)(cd)) \
    WK_NOTIFY_CALL_(func)

// Chaining: the base map (or a member's) gets the message; when it takes it the search ends.
#define CHAIN_MSG_MAP(theChainClass)                                                  \
    {                                                                                 \
        if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) \
            return TRUE;                                                              \
    }

#define CHAIN_MSG_MAP_IF(condition, theChainClass) \
    if (condition)                                 \
    CHAIN_MSG_MAP(theChainClass)

#define CHAIN_MSG_MAP_ALT(theChainClass, msgMapID)                                              \
    {                                                                                           \
        if (theChainClass::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID)) \
            return TRUE;                                                                        \
    }

#define CHAIN_MSG_MAP_MEMBER(theChainMember)                                            \
    {                                                                                   \
        if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult)) \
            return TRUE;                                                                \
    }

#define CHAIN_MSG_MAP_ALT_MEMBER(theChainMember, msgMapID)                                        \
    {                                                                                             \
        if ((theChainMember).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, msgMapID)) \
            return TRUE;                                                                          \
    }

#define REFLECT_NOTIFICATIONS() \
    WK_MAP_CALL_(WinKit::ReflectNotifications(hWnd, uMsg, wParam, lParam, bHandled))

#define FORWARD_NOTIFICATIONS() \
    WK_MAP_CALL_(WinKit::ForwardNotifications(hWnd, uMsg, wParam, lParam, bHandled))

#define DEFAULT_REFLECTION_HANDLER()                                             \
    if (WinKit::DefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult)) { \
        return TRUE;                                                             \
    }
