// Window objects: binding at creation, subclassing and unsubclassing (order and refusals),
// superclasses, the final message, escaping exceptions and objects that die before their window.
#include <gtest/gtest.h>

#include <windows.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "WinKit/WindowImpl.h"
#include "WinKitTestUtil.h"

using namespace WinKit;

namespace {

// Private message numbers above WM_APP, so no system class answers them; WM_T_LOG goes to the
// loggers and the original procedure, and the other two go to CCreated.
constexpr UINT WM_T_LOG = WM_APP + 20;
constexpr UINT WM_T_THROW = WM_APP + 21;
constexpr UINT WM_T_DESTROY_INSIDE = WM_APP + 22;

// Names of the procedures and objects that saw WM_T_LOG, in the order they saw it; each test
// clears it just before sending, so the expected vector starts empty.
std::vector<std::string> g_log;

// Bottom of every chain in the subclass tests: it answers WM_T_LOG with 1000, so a result of 1000
// shows the message passed every object above and reached the class procedure.
LRESULT CALLBACK OriginalProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_T_LOG) {
        g_log.push_back("orig");
        return 1000;
    }
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Registers the class once per process through the static flag, then creates a small top-level
// window that is never shown and whose procedure is OriginalProc.
HWND CreateOriginal()
{
    static bool s_registered = false;
    if (!s_registered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = OriginalProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"WinKitTestOriginal";
        ::RegisterClassExW(&wc);
        s_registered = true;
    }
    return ::CreateWindowExW(0, L"WinKitTestOriginal", L"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

// Logs its name and passes every WM_T_LOG on.
class CLogger : public CWindowImpl<CLogger> {
public:
    explicit CLogger(const char* pszName) : m_name(pszName) {}
    // clang-format off
    BEGIN_MSG_MAP(CLogger)
        MESSAGE_HANDLER(WM_T_LOG, OnLog)
    END_MSG_MAP()
    // clang-format on
    LRESULT OnLog(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        // Records this object's name, so the log shows the order in which objects on one window
        // see a message.
        g_log.push_back(m_name);
        // FALSE passes the message on down the chain, which is why every object below, and finally
        // OriginalProc, logs as well.
        bHandled = FALSE;
        return 0;
    }
    // Counts final messages, so a test can tell unsubclassing (none) from the end of the window
    // (one for each object).
    void OnFinalMessage(HWND) override { ++m_nFinal; }
    std::string m_name;
    int m_nFinal = 0;
};

// The procedure that was current before ForeignProc was set; ForeignProc forwards to it, and
// setting it back takes ForeignProc off the window.
WNDPROC g_pfnBelowForeign = nullptr;
// A subclass installed directly with SetWindowLongPtrW, outside any window object, so that it sits
// above the objects' procedures.
LRESULT CALLBACK ForeignProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_T_LOG)
        g_log.push_back("foreign");
    return ::CallWindowProcW(g_pfnBelowForeign, hWnd, uMsg, wParam, lParam);
}

TEST(Subclass, NewestObjectSeesMessagesFirstAndUnsubclassingGoesInOrder)
{
    HWND hWnd = CreateOriginal();
    ASSERT_NE(hWnd, nullptr);
    CLogger a("A"), b("B");
    ASSERT_TRUE(a.SubclassWindow(hWnd));
    ASSERT_TRUE(b.SubclassWindow(hWnd));
    EXPECT_FALSE(a.SubclassWindow(hWnd));  // already holds a window

    g_log.clear();
    // 1000 comes from OriginalProc, returned unchanged through B and A, since neither handles the
    // message.
    EXPECT_EQ(::SendMessageW(hWnd, WM_T_LOG, 0, 0), 1000);
    EXPECT_EQ(g_log, (std::vector<std::string>{"B", "A", "orig"}));

    // A is not the newest: it may not leave.
    EXPECT_EQ(a.UnsubclassWindow(), nullptr);
    // The refused unsubclass leaves A bound to the window.
    EXPECT_EQ(a.m_hWnd, hWnd);
    EXPECT_EQ(b.UnsubclassWindow(), hWnd);
    EXPECT_EQ(b.m_hWnd, nullptr);
    g_log.clear();
    ::SendMessageW(hWnd, WM_T_LOG, 0, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A", "orig"}));

    EXPECT_EQ(a.UnsubclassWindow(), hWnd);
    // Once the last object leaves, the window's procedure is exactly the one its class registered.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC)), OriginalProc);
    g_log.clear();
    ::SendMessageW(hWnd, WM_T_LOG, 0, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"orig"}));
    EXPECT_EQ(a.m_nFinal + b.m_nFinal, 0);  // unsubclassing is not the end of the window
    ::DestroyWindow(hWnd);
}

TEST(Subclass, RefusesWhileAForeignProcedureSitsOnTop)
{
    HWND hWnd = CreateOriginal();
    CLogger a("A"), b("B");
    ASSERT_TRUE(a.SubclassWindow(hWnd));
    // SetWindowLongPtrW answers the procedure it replaces, the one in place after A subclassed, so
    // ForeignProc forwards into A's.
    g_pfnBelowForeign = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ForeignProc)));

    // A's procedure is no longer the window's current one, so A may not leave: removing it would
    // cut ForeignProc out of the chain.
    EXPECT_EQ(a.UnsubclassWindow(), nullptr);
    // A new object is refused too while a foreign procedure is on top.
    EXPECT_FALSE(b.SubclassWindow(hWnd));
    g_log.clear();
    ::SendMessageW(hWnd, WM_T_LOG, 0, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"foreign", "A", "orig"}));

    // Once the foreign procedure is gone, A may leave.
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pfnBelowForeign));
    EXPECT_EQ(a.UnsubclassWindow(), hWnd);
    ::DestroyWindow(hWnd);
}

TEST(Subclass, DestroyingTheWindowEndsEveryObjectOnIt)
{
    HWND hWnd = CreateOriginal();
    CLogger a("A"), b("B");
    ASSERT_TRUE(a.SubclassWindow(hWnd));
    ASSERT_TRUE(b.SubclassWindow(hWnd));
    ::DestroyWindow(hWnd);
    // Destroying the window gives each object on the chain exactly one final message and unbinds
    // it.
    EXPECT_EQ(a.m_nFinal, 1);
    EXPECT_EQ(b.m_nFinal, 1);
    EXPECT_EQ(a.m_hWnd, nullptr);
    EXPECT_EQ(b.m_hWnd, nullptr);
    // Both objects can take another window.
    HWND hWnd2 = CreateOriginal();
    EXPECT_TRUE(a.SubclassWindow(hWnd2));
    ::DestroyWindow(hWnd2);
}

TEST(Subclass, AnObjectThatDiesFirstGivesTheWindowBack)
{
    HWND hWnd = CreateOriginal();
    CLogger a("A");
    {
        // b is destroyed while still on top of the chain; the message below shows that its
        // procedure is gone and A still receives.
        CLogger b("B");
        ASSERT_TRUE(a.SubclassWindow(hWnd));
        ASSERT_TRUE(b.SubclassWindow(hWnd));
    }
    g_log.clear();
    ::SendMessageW(hWnd, WM_T_LOG, 0, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"A", "orig"}));
    {
        // An object below another leaves the chain too.
        CLogger c("C");
        ASSERT_TRUE(c.SubclassWindow(hWnd));
        CLogger* pA = &a;
        // Ends a's lifetime by hand while C is still above it, then builds a fresh, unbound object
        // in the same storage, so a's automatic destruction at the end of the test still finds a
        // live object.
        pA->~CLogger();
        new (pA) CLogger("A2");
        g_log.clear();
        ::SendMessageW(hWnd, WM_T_LOG, 0, 0);
        // A's procedure has left the middle of the chain, so C forwards straight to the original
        // procedure.
        EXPECT_EQ(g_log, (std::vector<std::string>{"C", "orig"}));
    }
    g_log.clear();
    ::SendMessageW(hWnd, WM_T_LOG, 0, 0);
    // After c goes out of scope, only the original procedure is left; A2 never subclassed
    // anything.
    EXPECT_EQ(g_log, (std::vector<std::string>{"orig"}));
    ::DestroyWindow(hWnd);
}

class CCreated : public CWindowImpl<CCreated> {
public:
    // Registers the window class under this name on first use; the creation test reads it back
    // with GetClassNameW.
    DECLARE_WND_CLASS(L"WinKitTestCreated")
    // clang-format off
    BEGIN_MSG_MAP(CCreated)
        MESSAGE_HANDLER(WM_NCCREATE, OnNcCreate)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_T_THROW, OnThrow)
        MESSAGE_HANDLER(WM_T_DESTROY_INSIDE, OnDestroyInside)
    END_MSG_MAP()
    // clang-format on
    LRESULT OnNcCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        // m_hWnd is already set when WM_NCCREATE arrives, which shows the object is bound before
        // the first creation message. FALSE lets default processing answer TRUE; an answer of 0 to
        // WM_NCCREATE would make creation fail.
        m_bSawNcCreate = m_hWnd != nullptr;
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnCreate(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        // lpCreateParams carries the last argument of Create, here the address of a local int.
        m_pCreateParam = reinterpret_cast<LPCREATESTRUCTW>(lParam)->lpCreateParams;
        // Answering -1 to WM_CREATE makes the system destroy the window and CreateWindowEx return
        // null.
        return m_bFailCreate ? -1 : 0;
    }
    LRESULT OnThrow(UINT, WPARAM, LPARAM, BOOL&) { throw std::runtime_error("handler fault"); }
    LRESULT OnDestroyInside(UINT, WPARAM, LPARAM, BOOL&)
    {
        DestroyWindow();
        // Shows whether the final message already ran inside this handler; the test expects it not
        // to have, because the final message waits for the outermost handler to return.
        m_bFinalBeforeReturn = m_nFinal > 0;
        return 5;
    }
    void OnFinalMessage(HWND hWnd) override
    {
        ++m_nFinal;
        m_hFinal = hWnd;
    }
    bool m_bSawNcCreate = false;
    bool m_bFailCreate = false;
    // Starts true, so the test also fails if the handler never runs.
    bool m_bFinalBeforeReturn = true;
    void* m_pCreateParam = nullptr;
    int m_nFinal = 0;
    HWND m_hFinal = nullptr;
};

TEST(WindowImpl, BindsAtCreationAndPassesTheCreateParameter)
{
    CCreated w;
    int nParam = 0;
    // Null parent and rectangle, empty styles; &nParam should come back through WM_CREATE.
    HWND hWnd = w.Create(nullptr, nullptr, L"created", 0, 0, 0, &nParam);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(w.m_hWnd, hWnd);
    EXPECT_TRUE(w.m_bSawNcCreate);
    EXPECT_EQ(w.m_pCreateParam, &nParam);
    wchar_t szClass[64] = {};
    ::GetClassNameW(hWnd, szClass, 64);
    EXPECT_STREQ(szClass, L"WinKitTestCreated");
    // An object created with its window has no foreign procedure above it.
    EXPECT_TRUE(w.IsTopOfChain());
    EXPECT_EQ(w.Create(nullptr), nullptr);  // one window per object
    w.DestroyWindow();
    // DestroyWindow through the object delivers exactly one final message.
    EXPECT_EQ(w.m_nFinal, 1);
}

TEST(WindowImpl, FailedCreationLeavesTheObjectFree)
{
    CCreated w;
    w.m_bFailCreate = true;
    EXPECT_EQ(w.Create(nullptr), nullptr);
    EXPECT_EQ(w.m_hWnd, nullptr);
    // A failed creation still ends with one final message, since the window existed until
    // WM_CREATE refused it, and it leaves the object unbound, so the second Create succeeds.
    EXPECT_EQ(w.m_nFinal, 1);
    w.m_bFailCreate = false;
    EXPECT_NE(w.Create(nullptr), nullptr);
    w.DestroyWindow();
}

TEST(WindowImpl, FinalMessageWaitsForTheOutermostHandler)
{
    CCreated w;
    HWND hWnd = w.Create(nullptr);
    ASSERT_NE(hWnd, nullptr);
    // 5 is OnDestroyInside's answer, which reaches the sender even though the window was destroyed
    // inside the handler.
    EXPECT_EQ(::SendMessageW(hWnd, WM_T_DESTROY_INSIDE, 0, 0), 5);
    EXPECT_FALSE(w.m_bFinalBeforeReturn);
    EXPECT_EQ(w.m_nFinal, 1);
    // The final message carries the handle of the window that ended, even though that handle is no
    // longer valid.
    EXPECT_EQ(w.m_hFinal, hWnd);
    EXPECT_FALSE(::IsWindow(hWnd));
}

TEST(WindowImpl, AnEscapingExceptionIsStoppedAtTheProcedure)
{
    CCreated w;
    ASSERT_NE(w.Create(nullptr), nullptr);
    // The handler's exception is caught in the window procedure: SendMessage answers 0 and the
    // window stays alive.
    EXPECT_EQ(w.SendMessage(WM_T_THROW), 0);
    EXPECT_TRUE(w.IsWindow());
    w.DestroyWindow();
}

// An object that deletes itself with its window.
class CSelfDeleting : public CWindowImpl<CSelfDeleting> {
public:
    explicit CSelfDeleting(bool* pbDeleted) : m_pbDeleted(pbDeleted) {}
    // Lets the test see the destructor run after the object deleted itself.
    ~CSelfDeleting() override { *m_pbDeleted = true; }
    // Deletes the object from inside its own final message, the pattern for objects that live
    // exactly as long as their window.
    void OnFinalMessage(HWND) override { delete this; }
    bool* m_pbDeleted;
};

TEST(WindowImpl, OnFinalMessageMayDeleteTheObject)
{
    bool bDeleted = false;
    auto* p = new CSelfDeleting(&bDeleted);
    ASSERT_NE(p->Create(nullptr), nullptr);
    // DestroyWindow still answers TRUE, even though the object is deleted during the call.
    EXPECT_TRUE(p->DestroyWindow());
    EXPECT_TRUE(bDeleted);
}

// A superclass of the system edit: the edit's own behaviour stays, our map sees its messages.
class CTestEdit : public CWindowImpl<CTestEdit> {
public:
    // Registers a class named WinKitTestEdit that takes over the system edit's procedure, so
    // windows of this class keep the edit's behaviour unless the map handles a message.
    DECLARE_WND_SUPERCLASS(L"WinKitTestEdit", L"EDIT")
    // clang-format off
    BEGIN_MSG_MAP(CTestEdit)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
    END_MSG_MAP()
    // clang-format on
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        // Handling 'x' here keeps it from the edit procedure, so it never reaches the text.
        if (wParam == L'x')
            return 0;  // swallowed
        // Every other character goes on to the edit's own procedure and is typed as usual.
        bHandled = FALSE;
        return 0;
    }
};

TEST(WindowImpl, SuperclassKeepsTheSystemBehaviour)
{
    WinKitTest::CHostWindow host;
    CTestEdit edit;
    RECT rc = {0, 0, 200, 24};
    ASSERT_NE(edit.Create(host, &rc, L"", WS_CHILD | WS_VISIBLE), nullptr);
    edit.SendMessage(WM_CHAR, L'a', 1);
    edit.SendMessage(WM_CHAR, L'x', 1);
    edit.SendMessage(WM_CHAR, L'b', 1);
    // Of 'a', 'x' and 'b', only the two the map passed on reached the text.
    EXPECT_EQ(edit.GetWindowText(), CStringW(L"ab"));

    // A window of the same class made without an object is a plain edit.
    HWND hOrphan = ::CreateWindowExW(0, L"WinKitTestEdit", L"", WS_CHILD, 0, 0, 100, 20, host,
                                     nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hOrphan, nullptr);
    ::SendMessageW(hOrphan, WM_CHAR, L'x', 1);
    // With no object bound, the 'x' goes straight to the edit procedure and is typed.
    EXPECT_EQ(CWindow(hOrphan).GetWindowText(), CStringW(L"x"));
}

// A superclass of a class that a library registers when it is loaded, as the message views do.
class CTestRichEdit : public CWindowImpl<CTestRichEdit> {
public:
    // RichEdit20W exists only after RICHED20.DLL is loaded, so the test loads the library before
    // the first Create registers this superclass.
    DECLARE_WND_SUPERCLASS(L"WinKitTestRichEdit", L"RichEdit20W")
};

TEST(WindowImpl, SuperclassOfALibraryClass)
{
    HMODULE hRich = ::LoadLibraryW(L"RICHED20.DLL");
    ASSERT_NE(hRich, nullptr);
    {
        WinKitTest::CHostWindow host;
        CTestRichEdit rich;
        RECT rc = {0, 0, 200, 100};
        ASSERT_NE(rich.Create(host, &rc, L"", WS_CHILD | ES_MULTILINE), nullptr);
        rich.SetWindowText(L"rich text");
        EXPECT_EQ(rich.GetWindowText(), CStringW(L"rich text"));
        // A multiline rich edit holding one line of text answers a line count of 1.
        EXPECT_EQ(rich.SendMessage(EM_GETLINECOUNT), 1);
    }
    ::FreeLibrary(hRich);
}

TEST(WindowImpl, CentresOverTheOwnerOrTheWorkArea)
{
    WinKitTest::CHostWindow host(400, 300);
    ::SetWindowPos(host, nullptr, 100, 100, 400, 300, SWP_NOZORDER);
    ::ShowWindow(host, SW_SHOWNOACTIVATE);
    CCreated w;
    RECT rc = {0, 0, 200, 100};
    ASSERT_NE(w.Create(host, &rc, L"popup", WS_POPUP), nullptr);
    ::SetWindowLongPtrW(w, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(host.m_hWnd));
    w.CenterWindow();
    RECT rcW;
    w.GetWindowRect(&rcW);
    // Owner at 100 and 400 wide, window 200 wide: 100 + (400 - 200) / 2 = 200; the top works out
    // the same way, 100 + (300 - 100) / 2 = 200.
    EXPECT_EQ(rcW.left, 100 + (400 - 200) / 2);
    EXPECT_EQ(rcW.top, 100 + (300 - 100) / 2);

    // A hidden owner does not count: the window goes to the middle of the work area.
    ::ShowWindow(host, SW_HIDE);
    w.CenterWindow();
    RECT rcWork;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0);
    w.GetWindowRect(&rcW);
    // Halving an odd width or height can round either way, hence the tolerance of 1.
    EXPECT_NEAR((rcW.left + rcW.right) / 2, (rcWork.left + rcWork.right) / 2, 1);
    EXPECT_NEAR((rcW.top + rcW.bottom) / 2, (rcWork.top + rcWork.bottom) / 2, 1);
    w.DestroyWindow();
}

}  // namespace
