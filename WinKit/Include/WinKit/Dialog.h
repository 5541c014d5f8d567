// Dialog objects bound to their dialog window: templates from the resource module (or in memory),
// modal or modeless, top-level or child.
//
// Binding works as for CWindowImpl (WinKit/WindowImpl.h): the object is taken by the dialog's
// first message through a per-thread slot and then hangs on the dialog as a window property; the
// system's dialog procedure stays the window procedure and ours is the dialog procedure. A
// handled message answers through DWLP_MSGRESULT, except those whose result the dialog manager
// returns directly (WM_INITDIALOG, WM_CTLCOLOR*, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM,
// WM_QUERYDRAGICON). Unhandled messages get the dialog manager's default processing.
//
// Once the outermost message has returned after WM_NCDESTROY, the object forgets the handle and
// OnFinalMessage runs. The dialog procedure is noexcept; an escaping exception is stopped there.
#pragma once

#include <windows.h>

#include "WinKit/MessageMap.h"
#include "WinKit/Window.h"

namespace WinKit {

class CDialogImplRoot {
public:
    CDialogImplRoot(const CDialogImplRoot&) = delete;
    CDialogImplRoot& operator=(const CDialogImplRoot&) = delete;

    // Templates by number come from the resource module (GetResourceInstance).
    INT_PTR DoModal(UINT nIDTemplate, HWND hWndParent, LPARAM dwInitParam = 0);
    INT_PTR DoModalIndirect(LPCDLGTEMPLATEW pTemplate, HWND hWndParent, LPARAM dwInitParam = 0);
    HWND Create(UINT nIDTemplate, HWND hWndParent, LPARAM dwInitParam = 0);
    HWND CreateIndirect(LPCDLGTEMPLATEW pTemplate, HWND hWndParent, LPARAM dwInitParam = 0);
    // A modal dialog ends with the code; a modeless one is destroyed.
    BOOL EndDialog(INT_PTR nRetCode);
    BOOL IsModal() const noexcept { return m_bModal; }
    const MSG* GetCurrentMessage() const noexcept { return m_pCurrentMsg; }

    virtual void OnFinalMessage(HWND hWnd);

    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;
    static INT_PTR CALLBACK StartDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                            LPARAM lParam) noexcept;

protected:
    explicit CDialogImplRoot(CWindow* pWnd) noexcept : m_pWnd(pWnd) {}
    virtual ~CDialogImplRoot();

    virtual BOOL RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                              LRESULT& lResult) = 0;

private:
    INT_PTR HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;
    bool Prepare();

    CWindow* m_pWnd;
    const MSG* m_pCurrentMsg = nullptr;
    bool m_bModal = false;
    bool m_bDestroyed = false;
};

// T::IDD names the template for the members without a template argument.
template <class T, class TBase = CWindow>
class CDialogImpl : public TBase, public CDialogImplRoot, public CMessageMap {
public:
    CDialogImpl() noexcept : CDialogImplRoot(static_cast<CWindow*>(this)) {}

    using CDialogImplRoot::Create;
    using CDialogImplRoot::DoModal;
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow(), LPARAM dwInitParam = 0)
    {
        return CDialogImplRoot::DoModal(T::IDD, hWndParent, dwInitParam);
    }
    HWND Create(HWND hWndParent, LPARAM dwInitParam = 0)
    {
        return CDialogImplRoot::Create(T::IDD, hWndParent, dwInitParam);
    }

    // The handle is forgotten by the final message; see CWindowImpl::DestroyWindow.
    BOOL DestroyWindow() { return ::DestroyWindow(this->m_hWnd); }

    BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD = 0) override
    {
        return FALSE;
    }

protected:
    BOOL RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override
    {
        return ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0);
    }
};

}  // namespace WinKit
