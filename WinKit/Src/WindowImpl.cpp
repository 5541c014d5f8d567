/*
 * Ties C++ window objects to Win32 windows. A window made by CreateImpl first runs
 * StartWindowProc, which binds the object left in t_pCreating and switches the window to
 * WindowProc. SubclassWindow attaches an object to a window that already exists. WindowProc finds
 * the newest object through a window property and calls HandleMessage, which tries RouteMessage
 * and passes unhandled messages down the chain: the previous object, then the superclassed or
 * original procedure, then DefWindowProcW. Objects on one window are linked newest first through
 * m_pPrevImpl. WM_NCDESTROY ends the binding and calls OnFinalMessage. CWndClassInfo registers
 * classes and records the original procedure of each superclass by atom.
 */
#include "WinKit/WindowImpl.h"

#include <utility>
#include <vector>

#include "WinKit/Module.h"
#include "WindowObjectMap.h"

namespace WinKit {

namespace {

// The window property that holds the newest object of ours on a window, and the one that holds
// the procedure that was there before the first of them (for messages that arrive after every
// object has let go while a foreign procedure still calls ours).
const wchar_t kPropObject[] = L"WinKit.Window";
const wchar_t kPropOrigProc[] = L"WinKit.OrigProc";

// The function-local static is built on first use.
CWindowObjectMap<CWindowImplRoot>& Objects()
{
    static CWindowObjectMap<CWindowImplRoot> s_objects(kPropObject);
    return s_objects;
}

void SetObjectOf(HWND hWnd, CWindowImplRoot* pObject) { Objects().Set(hWnd, pObject); }
void RemoveObjectOf(HWND hWnd) { Objects().Remove(hWnd); }
CWindowImplRoot* ObjectOf(HWND hWnd) { return Objects().Get(hWnd); }

// The object whose Create is running on this thread; taken by the first message of the window.
thread_local CWindowImplRoot* t_pCreating = nullptr;

// Original procedures of our superclasses by class atom, for windows of our classes that were
// created without an object (CreateWindowEx by class name): they behave as the system class.
SRWLOCK g_lockClasses = SRWLOCK_INIT;
// Entries are read and written only under g_lockClasses.
std::vector<std::pair<ATOM, WNDPROC>>& ClassProcs()
{
    static std::vector<std::pair<ATOM, WNDPROC>> s_procs;
    return s_procs;
}

// The caller must hold g_lockClasses, shared or exclusive.
WNDPROC OrigProcOfClassLocked(ATOM atom)
{
    for (const auto& e : ClassProcs()) {
        if (e.first == atom)
            return e.second;
    }
    return nullptr;
}

WNDPROC OrigProcOfClass(ATOM atom)
{
    ::AcquireSRWLockShared(&g_lockClasses);
    WNDPROC pfn = OrigProcOfClassLocked(atom);
    ::ReleaseSRWLockShared(&g_lockClasses);
    return pfn;
}

void ReportEscapedException(UINT uMsg) noexcept
{
    wchar_t sz[96];
    FormatBufferW(sz, 96, L"WinKit: exception stopped in the handler of message 0x%04X\n", uMsg);
    ::OutputDebugStringW(sz);
}

}  // namespace

// ---- CWndClassInfo ---------------------------------------------------------------------------

CWndClassInfo::CWndClassInfo(LPCWSTR pszClassName, UINT uStyle, HBRUSH hbrBackground,
                             UINT uCommonResourceID) noexcept
    : m_wc(),
      m_pszOrigName(nullptr),
      m_uCommonResourceID(uCommonResourceID),
      m_pszName(pszClassName),
      m_pfnOrigProc(nullptr),
      m_atom(0),
      m_szAutoName()
{
    m_wc.cbSize = sizeof(m_wc);
    m_wc.style = uStyle;
    m_wc.hbrBackground = hbrBackground;
    // A null cursor is replaced by the arrow when the class is registered.
    m_wc.hCursor = nullptr;  // arrow, loaded at registration
}

CWndClassInfo::CWndClassInfo(LPCWSTR pszClassName, LPCWSTR pszOrigClassName) noexcept
    : m_wc(),
      m_pszOrigName(pszOrigClassName),
      m_uCommonResourceID(0),
      m_pszName(pszClassName),
      m_pfnOrigProc(nullptr),
      m_atom(0),
      m_szAutoName()
{
    m_wc.cbSize = sizeof(m_wc);
}

// The exclusive lock makes the first call register the class; later calls only return the stored
// atom and original procedure.
ATOM CWndClassInfo::Register(WNDPROC* ppfnSuperWindowProc)
{
    ::AcquireSRWLockExclusive(&g_lockClasses);
    if (m_atom == 0) {
        if (m_pszName == nullptr) {
            // An unnamed class takes a name built from this object's address, which is distinct
            // for each live object in the process.
            FormatBufferW(m_szAutoName, 40, L"WinKit:%p", static_cast<void*>(this));
            m_pszName = m_szAutoName;
        }
        HINSTANCE hInst = AppModule().GetModuleInstance();
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        bool bOk = true;
        if (m_pszOrigName != nullptr) {
            // The system class is looked up first, then a class registered by this module.
            if (!::GetClassInfoExW(nullptr, m_pszOrigName, &wc) &&
                !::GetClassInfoExW(hInst, m_pszOrigName, &wc)) {
                bOk = false;
            }
            m_pfnOrigProc = wc.lpfnWndProc;
            // The copy is registered as a local class of this module.
            wc.style &= ~CS_GLOBALCLASS;
        } else {
            wc = m_wc;
            if (wc.hCursor == nullptr)
                wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            if (m_uCommonResourceID != 0) {
                HINSTANCE hRes = AppModule().GetResourceInstance();
                wc.hIcon = static_cast<HICON>(
                    ::LoadImageW(hRes, MAKEINTRESOURCEW(m_uCommonResourceID), IMAGE_ICON,
                                 ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
                wc.hIconSm = static_cast<HICON>(::LoadImageW(
                    hRes, MAKEINTRESOURCEW(m_uCommonResourceID), IMAGE_ICON,
                    ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
            }
        }
        if (bOk) {
            wc.cbSize = sizeof(wc);
            // Every class registered here starts at StartWindowProc, so the first message can bind
            // its object.
            wc.lpfnWndProc = CWindowImplRoot::StartWindowProc;
            wc.hInstance = hInst;
            wc.lpszClassName = m_pszName;
            wc.lpszMenuName = nullptr;
            m_atom = ::RegisterClassExW(&wc);
            if (m_atom == 0 && ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
                // Another class info of the same name registered it first: share that class.
                WNDCLASSEXW wcOld = {};
                wcOld.cbSize = sizeof(wcOld);
                // GetClassInfoExW returns the class atom on success, so its result doubles as the
                // atom.
                m_atom = static_cast<ATOM>(::GetClassInfoExW(hInst, m_pszName, &wcOld));
                if (m_atom != 0 && m_pfnOrigProc == nullptr) {
                    // A sharer that did not superclass takes the procedure recorded by the first
                    // registration.
                    m_pfnOrigProc = OrigProcOfClassLocked(m_atom);
                }
            }
            if (m_atom != 0 && m_pfnOrigProc != nullptr) {
                // Only superclasses are recorded; StartWindowProc reads this list for windows
                // created without an object.
                ClassProcs().emplace_back(m_atom, m_pfnOrigProc);
            }
        }
    }
    ATOM atom = m_atom;
    ::ReleaseSRWLockExclusive(&g_lockClasses);
    if (ppfnSuperWindowProc != nullptr)
        *ppfnSuperWindowProc = m_pfnOrigProc;
    return atom;
}

// ---- CWindowImplRoot -------------------------------------------------------------------------

CWindowImplRoot::~CWindowImplRoot()
{
    HWND hWnd = m_pWnd->m_hWnd;
    if (hWnd == nullptr || !::IsWindow(hWnd))
        return;
    // The window outlives its object: take the object out of the window's chain so that no
    // message reaches freed memory.
    if (UnsubclassWindow() != nullptr)
        return;
    auto* pTop = static_cast<CWindowImplRoot*>(::GetPropW(hWnd, kPropObject));
    // A foreign procedure sits above ours, so only the property is moved down or removed.
    if (pTop == this) {
        // A foreign procedure sits on top of ours; it keeps calling WindowProc, which then
        // goes to the object below or, with none, to the original procedure.
        if (m_pPrevImpl != nullptr) {
            SetObjectOf(hWnd, m_pPrevImpl);
        } else {
            RemoveObjectOf(hWnd);
        }
    } else {
        // In the middle of the chain, the object above is spliced past this one and takes over its
        // super procedure, so its DefWindowProc still reaches the same place.
        for (CWindowImplRoot* p = pTop; p != nullptr; p = p->m_pPrevImpl) {
            if (p->m_pPrevImpl == this) {
                p->m_pPrevImpl = m_pPrevImpl;
                p->m_pfnSuperWindowProc = m_pfnSuperWindowProc;
                break;
            }
        }
    }
    m_pWnd->m_hWnd = nullptr;
}

void CWindowImplRoot::OnFinalMessage(HWND) {}

HWND CWindowImplRoot::CreateImpl(ATOM atom, HWND hWndParent, const RECT* pRect,
                                 LPCWSTR pszWindowName, DWORD dwStyle, DWORD dwExStyle,
                                 UINT_PTR nIDOrMenu, LPVOID pCreateParam)
{
    // An object already attached to a window creates nothing and returns null.
    if (m_pWnd->m_hWnd != nullptr)
        return nullptr;
    if (dwStyle == 0) {
        dwStyle = hWndParent != nullptr
                      ? (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS)
                      : (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    }
    int x = 0, y = 0, cx = 0, cy = 0;
    if (pRect != nullptr) {
        x = pRect->left;
        y = pRect->top;
        cx = pRect->right - pRect->left;
        cy = pRect->bottom - pRect->top;
    } else if (!(dwStyle & WS_CHILD)) {
        x = y = cx = cy = CW_USEDEFAULT;
    }
    // This must be set before CreateWindowExW, because StartWindowProc takes it on the window's
    // first message.
    t_pCreating = this;
    HWND hWnd = ::CreateWindowExW(dwExStyle, MAKEINTATOM(atom), pszWindowName, dwStyle, x, y, cx,
                                  cy, hWndParent, reinterpret_cast<HMENU>(nIDOrMenu),
                                  AppModule().GetModuleInstance(), pCreateParam);
    // It is cleared only if no message took it, for example when creation failed before any
    // message arrived.
    if (t_pCreating == this)
        t_pCreating = nullptr;
    return hWnd;
}

void CWindowImplRoot::Bind(HWND hWnd, CWindowImplRoot* pPrev)
{
    m_pWnd->m_hWnd = hWnd;
    m_pPrevImpl = pPrev;
    m_bDestroyed = false;
    SetObjectOf(hWnd, this);
}

BOOL CWindowImplRoot::SubclassWindow(HWND hWnd)
{
    if (m_pWnd->m_hWnd != nullptr || !::IsWindow(hWnd))
        return FALSE;
    auto pfnCurrent = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
    auto* pTop = static_cast<CWindowImplRoot*>(::GetPropW(hWnd, kPropObject));
    // Our procedure is already installed, so the new object goes on top of the current one. It
    // needs no super procedure because DefWindowProc reaches the object below.
    if (pfnCurrent == WindowProc) {
        if (pTop == nullptr)
            return FALSE;
        m_pfnSuperWindowProc = nullptr;
        Bind(hWnd, pTop);
        return TRUE;
    }
    if (pTop != nullptr) {
        // A foreign procedure sits on top of one of our objects: stacking another object would
        // make that procedure call back into the newest object for ever.
        return FALSE;
    }
    m_pfnSuperWindowProc = pfnCurrent;
    ::SetPropW(hWnd, kPropOrigProc, reinterpret_cast<HANDLE>(pfnCurrent));
    Bind(hWnd, nullptr);
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    return TRUE;
}

BOOL CWindowImplRoot::IsTopOfChain() const
{
    HWND hWnd = m_pWnd->m_hWnd;
    if (hWnd == nullptr)
        return FALSE;
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)) == WindowProc &&
           ::GetPropW(hWnd, kPropObject) == this;
}

HWND CWindowImplRoot::UnsubclassWindow()
{
    if (!IsTopOfChain())
        return nullptr;
    HWND hWnd = m_pWnd->m_hWnd;
    // With an object below, WindowProc stays installed and the property simply points at that
    // object.
    if (m_pPrevImpl != nullptr) {
        SetObjectOf(hWnd, m_pPrevImpl);
    } else {
        // A super procedure of null falls back to DefWindowProcW.
        WNDPROC pfn = m_pfnSuperWindowProc != nullptr ? m_pfnSuperWindowProc : ::DefWindowProcW;
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfn));
        RemoveObjectOf(hWnd);
        ::RemovePropW(hWnd, kPropOrigProc);
    }
    Forget();
    return hWnd;
}

void CWindowImplRoot::Forget() noexcept
{
    m_pWnd->m_hWnd = nullptr;
    m_pPrevImpl = nullptr;
    m_bDestroyed = false;
}

LRESULT CWindowImplRoot::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    HWND hWnd = m_pWnd->m_hWnd;
    // The chain order is the previous object, then the saved procedure, then DefWindowProcW.
    if (m_pPrevImpl != nullptr)
        return m_pPrevImpl->HandleMessage(hWnd, uMsg, wParam, lParam);
    if (m_pfnSuperWindowProc != nullptr) {
        return ::CallWindowProcW(m_pfnSuperWindowProc, hWnd, uMsg, wParam, lParam);
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowImplRoot::DefWindowProc()
{
    // Called outside any message, this returns 0.
    if (m_pCurrentMsg == nullptr)
        return 0;
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

LRESULT CWindowImplRoot::HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept
{
    MSG msg = {};
    msg.hwnd = hWnd;
    msg.message = uMsg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // The pointer is saved and restored, so a message sent from inside a handler leaves the outer
    // message current once it returns.
    const MSG* pOldMsg = m_pCurrentMsg;
    m_pCurrentMsg = &msg;

    LRESULT lResult = 0;
    BOOL bHandled = FALSE;
    // No exception may leave a window procedure; an escaped one marks the message handled with
    // result 0.
    try {
        bHandled = RouteMessage(hWnd, uMsg, wParam, lParam, lResult);
    } catch (...) {
        ReportEscapedException(uMsg);
        bHandled = TRUE;
        lResult = 0;
    }
    m_pCurrentMsg = pOldMsg;

    if (uMsg == WM_NCDESTROY) {
        // Whatever the map did, the rest of the chain and the original procedure must see the
        // window go.
        LRESULT lDefault = DefWindowProc(uMsg, wParam, lParam);
        if (!bHandled)
            lResult = lDefault;
        m_bDestroyed = true;
    } else if (!bHandled) {
        lResult = DefWindowProc(uMsg, wParam, lParam);
    }

    // m_pCurrentMsg is null only when the outermost HandleMessage returns. Forget and
    // OnFinalMessage therefore wait until every nested handler on this object has returned.
    if (m_bDestroyed && m_pCurrentMsg == nullptr) {
        Forget();
        try {
            // This runs after Forget, so OnFinalMessage may delete the object.
            OnFinalMessage(hWnd);
        } catch (...) {
            ReportEscapedException(WM_NCDESTROY);
        }
    }
    return lResult;
}

LRESULT CALLBACK CWindowImplRoot::StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                                  LPARAM lParam) noexcept
{
    CWindowImplRoot* pThis = t_pCreating;
    if (pThis == nullptr) {
        // A window of our class made without an object: it becomes a plain window of the class
        // we copied (or of DefWindowProc).
        WNDPROC pfn = OrigProcOfClass(static_cast<ATOM>(::GetClassWord(hWnd, GCW_ATOM)));
        if (pfn == nullptr)
            pfn = ::DefWindowProcW;
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfn));
        return ::CallWindowProcW(pfn, hWnd, uMsg, wParam, lParam);
    }
    // Cleared before any handler runs, so a window created inside the first message's handler
    // binds its own object.
    t_pCreating = nullptr;
    WNDPROC pfnOrig = pThis->m_pfnSuperWindowProc ? pThis->m_pfnSuperWindowProc : ::DefWindowProcW;
    ::SetPropW(hWnd, kPropOrigProc, reinterpret_cast<HANDLE>(pfnOrig));
    pThis->Bind(hWnd, nullptr);
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    return pThis->HandleMessage(hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK CWindowImplRoot::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam,
                                             LPARAM lParam) noexcept
{
    auto* pThis = ObjectOf(hWnd);
    if (pThis == nullptr) {
        auto pfn = reinterpret_cast<WNDPROC>(::GetPropW(hWnd, kPropOrigProc));
        if (uMsg == WM_NCDESTROY)
            ::RemovePropW(hWnd, kPropOrigProc);
        // Skipping WindowProc stops the call from looping back into itself.
        if (pfn == nullptr || pfn == WindowProc)
            return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
        return ::CallWindowProcW(pfn, hWnd, uMsg, wParam, lParam);
    }
    LRESULT lResult = pThis->HandleMessage(hWnd, uMsg, wParam, lParam);
    // After the last message both properties are removed, so nothing keeps a pointer for the
    // destroyed window.
    if (uMsg == WM_NCDESTROY) {
        RemoveObjectOf(hWnd);
        ::RemovePropW(hWnd, kPropOrigProc);
    }
    return lResult;
}

// ---- CContainedWindow ------------------------------------------------------------------------

BOOL CContainedWindow::RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                    LRESULT& lResult)
{
    // With no target object, every message falls through to the rest of the chain.
    if (m_pObject == nullptr)
        return FALSE;
    return m_pObject->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, m_dwMsgMapID);
}

}  // namespace WinKit
