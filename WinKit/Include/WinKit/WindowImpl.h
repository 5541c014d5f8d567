// Window objects bound to their HWND: CWindowImpl (a window of our own class, or of a superclass
// of a system class), CContainedWindow (an existing child routed to its container's map).
//
// Binding. Every window class of ours has one static window procedure. Create() leaves the object
// in a per-thread slot that the procedure takes at the window's first message; from then on the
// object hangs on the window itself as a window property (no global list of windows). Subclassing
// installs the same procedure and property on an existing window; subclassing a window that one
// of our objects holds already stacks the new object on top of it (the newest sees messages
// first, DefWindowProc hands them to the one below). Unsubclassing works only while our
// procedure is installed and the object is the newest one; it refuses (FALSE/null) otherwise.
//
// Destruction. WM_NCDESTROY always travels the whole chain down to the original procedure. Once
// the outermost message of the object has returned, the object forgets the handle and
// OnFinalMessage(hWnd) runs (it may delete the object).
//
// Errors. The window procedures are noexcept: an exception that escapes a handler is stopped
// there, reported with OutputDebugString, and the message answers 0.
//
// Threads: an object belongs to the thread that created or subclassed its window.
#pragma once

#include <windows.h>

#include "WinKit/MessageMap.h"
#include "WinKit/Window.h"

namespace WinKit {

// A window class of ours, registered once on first use with the module's program instance.
// A superclass copies the system class (style, extra bytes, cursor, brush) and keeps its window
// procedure as the default processing of our windows.
class CWndClassInfo {
public:
    // Own class. A null name gets a generated unique name.
    CWndClassInfo(LPCWSTR pszClassName, UINT uStyle, HBRUSH hbrBackground,
                  UINT uCommonResourceID = 0) noexcept;
    // Superclass of pszOrigClassName (a system class or a global class such as "RichEdit20W").
    CWndClassInfo(LPCWSTR pszClassName, LPCWSTR pszOrigClassName) noexcept;
    CWndClassInfo(const CWndClassInfo&) = delete;
    CWndClassInfo& operator=(const CWndClassInfo&) = delete;

    // Registers the class when needed and gives the procedure that does the default processing
    // (null: DefWindowProc). Returns 0 when the class cannot be registered.
    ATOM Register(WNDPROC* ppfnSuperWindowProc);
    LPCWSTR GetName() const noexcept { return m_pszName; }

    WNDCLASSEXW m_wc;
    LPCWSTR m_pszOrigName;
    // Icon of the resource module (loaded at the large and small sizes); a frame also takes its
    // title string and menu from this number.
    UINT m_uCommonResourceID;

private:
    LPCWSTR m_pszName;
    WNDPROC m_pfnOrigProc;
    ATOM m_atom;
    wchar_t m_szAutoName[40];
};

class CWindowImplRoot {
public:
    CWindowImplRoot(const CWindowImplRoot&) = delete;
    CWindowImplRoot& operator=(const CWindowImplRoot&) = delete;

    // The default processing of the current message (or of the given one): the object below in
    // the chain, else the previous or superclass procedure, else DefWindowProc.
    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc();
    const MSG* GetCurrentMessage() const noexcept { return m_pCurrentMsg; }

    // Routes an existing window's messages through this object. FALSE when the object holds a
    // window already, hWnd is no window, or another procedure sits on top of one of ours.
    BOOL SubclassWindow(HWND hWnd);
    // Gives the window back to the procedure (or object) below; null when not allowed (see the
    // header comment).
    HWND UnsubclassWindow();
    // TRUE while the window's procedure is ours and this object is the newest on it.
    BOOL IsTopOfChain() const;

    // Called after the last message of the window; the handle is already forgotten.
    virtual void OnFinalMessage(HWND hWnd);

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                            LPARAM lParam) noexcept;

protected:
    explicit CWindowImplRoot(CWindow* pWnd) noexcept : m_pWnd(pWnd) {}
    // A window that outlives its object is handed back to the procedure below the object.
    virtual ~CWindowImplRoot();

    virtual BOOL RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                              LRESULT& lResult) = 0;
    HWND CreateImpl(ATOM atom, HWND hWndParent, const RECT* pRect, LPCWSTR pszWindowName,
                    DWORD dwStyle, DWORD dwExStyle, UINT_PTR nIDOrMenu, LPVOID pCreateParam);

    WNDPROC m_pfnSuperWindowProc = nullptr;

private:
    LRESULT HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;
    void Bind(HWND hWnd, CWindowImplRoot* pPrev);
    void Forget() noexcept;

    CWindow* m_pWnd;
    CWindowImplRoot* m_pPrevImpl = nullptr;
    const MSG* m_pCurrentMsg = nullptr;
    bool m_bDestroyed = false;
};

// TBase: CWindow or one of the control wrappers, whose members then act on this window.
template <class T, class TBase = CWindow>
class CWindowImpl : public TBase, public CWindowImplRoot, public CMessageMap {
public:
    CWindowImpl() noexcept : CWindowImplRoot(static_cast<CWindow*>(this)) {}

    // The class this kind of window is created with; DECLARE_WND_CLASS* replace it.
    virtual CWndClassInfo& GetWndClassInfo()
    {
        static CWndClassInfo wc(nullptr, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                                reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
        return wc;
    }

    // pRect null: the default position and size for a top-level window, empty for a child.
    // dwStyle 0: visible clipping child with a parent, overlapped window without one.
    // nIDOrMenu: the control id of a child, the menu handle of a top-level window.
    HWND Create(HWND hWndParent, const RECT* pRect = nullptr, LPCWSTR pszWindowName = nullptr,
                DWORD dwStyle = 0, DWORD dwExStyle = 0, UINT_PTR nIDOrMenu = 0,
                LPVOID pCreateParam = nullptr)
    {
        ATOM atom = GetWndClassInfo().Register(&m_pfnSuperWindowProc);
        if (atom == 0)
            return nullptr;
        return CreateImpl(atom, hWndParent, pRect, pszWindowName, dwStyle, dwExStyle, nIDOrMenu,
                          pCreateParam);
    }

    // The handle is forgotten by the final message; nothing of the object is touched after the
    // window is gone, so OnFinalMessage may delete the object.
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

// An existing child window (usually a dialog control) whose messages go to an alternate map of
// its container: the container's ProcessWindowMessage with dwMsgMapID. What the map leaves goes
// to the control's own procedure.
class CContainedWindow : public CWindow, public CWindowImplRoot {
public:
    CContainedWindow(CMessageMap* pObject, DWORD dwMsgMapID) noexcept
        : CWindowImplRoot(static_cast<CWindow*>(this)), m_pObject(pObject), m_dwMsgMapID(dwMsgMapID)
    {
    }

    CContainedWindow& operator=(HWND) = delete;

protected:
    BOOL RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                      LRESULT& lResult) override;

private:
    CMessageMap* m_pObject;
    DWORD m_dwMsgMapID;
};

}  // namespace WinKit

#define DECLARE_WND_CLASS_EX(WndClassName, classStyle, bkgndColor)             \
    WinKit::CWndClassInfo& GetWndClassInfo() override                          \
    {                                                                          \
        static WinKit::CWndClassInfo wc(                                       \
            WndClassName, classStyle,                                          \
            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>((bkgndColor) + 1))); \
        return wc;                                                             \
    }

#define DECLARE_WND_CLASS(WndClassName) \
    DECLARE_WND_CLASS_EX(WndClassName, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW)

#define DECLARE_FRAME_WND_CLASS(WndClassName, uCommonResourceID)                                  \
    WinKit::CWndClassInfo& GetWndClassInfo() override                                             \
    {                                                                                             \
        static WinKit::CWndClassInfo wc(                                                          \
            WndClassName, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,                                   \
            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)), uCommonResourceID); \
        return wc;                                                                                \
    }

// A frame class whose name, style and background are given: the name may be computed at run
// time (the expression is evaluated once, at the first use, and must point to text that lives as
// long as the class).
#define DECLARE_FRAME_WND_CLASS_EX(WndClassName, uCommonResourceID, classStyle, bkgndColor) \
    WinKit::CWndClassInfo& GetWndClassInfo() override                                      \
    {                                                                                      \
        static WinKit::CWndClassInfo wc(                                                   \
            WndClassName, classStyle,                                                      \
            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>((bkgndColor) + 1)),              \
            uCommonResourceID);                                                            \
        return wc;                                                                         \
    }

#define DECLARE_WND_SUPERCLASS(WndClassName, OrigWndClassName)           \
    WinKit::CWndClassInfo& GetWndClassInfo() override                    \
    {                                                                    \
        static WinKit::CWndClassInfo wc(WndClassName, OrigWndClassName); \
        return wc;                                                       \
    }
