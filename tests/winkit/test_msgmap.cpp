// Message maps: dispatch by message, command and notification, the handled flag, chaining (also
// conditional and to members), alternate maps and reflection of control notifications.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "WinKit/WindowImpl.h"
#include "WinKitTestUtil.h"

using namespace WinKit;

namespace {

constexpr UINT WM_T_ONE = WM_APP + 1;
constexpr UINT WM_T_DECLINED = WM_APP + 2;
constexpr UINT WM_T_BASE = WM_APP + 3;
constexpr UINT WM_T_PART = WM_APP + 4;
// An inclusive range; OnRange maps its ends to 10 and 12.
constexpr UINT WM_T_RANGE_FIRST = WM_APP + 10;
constexpr UINT WM_T_RANGE_LAST = WM_APP + 12;

// A mixin with a map of its own, reached only while the owner's condition holds.
class CPart {
public:
    // clang-format off
    BEGIN_MSG_MAP(CPart)
        MESSAGE_HANDLER(WM_T_PART, OnPart)
    END_MSG_MAP()
    // clang-format on
    LRESULT OnPart(UINT, WPARAM, LPARAM, BOOL&)
    {
        // Counts only the calls that reach this map through the conditional chain.
        ++m_nCalls;
        return 44;
    }
    int m_nCalls = 0;
};

// Reached only through CHAIN_MSG_MAP(CMapBase) at the end of the derived map; it sees WM_T_ONE
// only when the derived handler declines it.
class CMapBase : public CWindowImpl<CMapBase> {
public:
    // clang-format off
    BEGIN_MSG_MAP(CMapBase)
        MESSAGE_HANDLER(WM_T_BASE, OnBase)
        MESSAGE_HANDLER(WM_T_ONE, OnBaseOne)
    END_MSG_MAP()
    // clang-format on
    LRESULT OnBase(UINT, WPARAM, LPARAM, BOOL&) { return 33; }
    LRESULT OnBaseOne(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_log.push_back("base-one");
        return 99;
    }
    std::vector<std::string> m_log;
};

// Entries are tried in table order, and the first handler that leaves bHandled TRUE ends the
// search; the two WM_T_DECLINED entries rely on that order.
class CMapWindow : public CMapBase, public CPart {
public:
    // clang-format off
    BEGIN_MSG_MAP(CMapWindow)
        MESSAGE_HANDLER(WM_T_ONE, OnOne)
        MESSAGE_HANDLER(WM_T_DECLINED, OnDeclines)
        MESSAGE_HANDLER(WM_T_DECLINED, OnTakes)
        MESSAGE_RANGE_HANDLER(WM_T_RANGE_FIRST, WM_T_RANGE_LAST, OnRange)
        COMMAND_HANDLER(600, BN_CLICKED, OnCmd600Clicked)
        COMMAND_ID_HANDLER(500, OnCmd500)
        COMMAND_CODE_HANDLER(EN_CHANGE, OnEnChange)
        COMMAND_RANGE_HANDLER(800, 809, OnCmdRange)
        NOTIFY_HANDLER(700, NM_CLICK, OnClick700)
        NOTIFY_ID_HANDLER(710, OnAny710)
        NOTIFY_CODE_HANDLER(NM_DBLCLK, OnDblClk)
        CHAIN_MSG_MAP_IF(m_bPartOn, CPart)
        CHAIN_MSG_MAP_MEMBER(m_member)
        CHAIN_MSG_MAP(CMapBase)
    ALT_MSG_MAP(1)
        MESSAGE_HANDLER(WM_T_ONE, OnAltOne)
    END_MSG_MAP()
    // clang-format on

    LRESULT OnOne(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        m_log.push_back("one");
        if (wParam == 1)
            bHandled = FALSE;  // let the base have it
        return 11;
    }
    LRESULT OnDeclines(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_log.push_back("declines");
        bHandled = FALSE;
        return 1;
    }
    LRESULT OnTakes(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_log.push_back("takes");
        return 22;
    }
    LRESULT OnRange(UINT uMsg, WPARAM, LPARAM, BOOL&)
    {
        // WM_T_RANGE_FIRST gives 10 and WM_T_RANGE_LAST gives 12.
        return static_cast<LRESULT>(uMsg - WM_APP);
    }
    LRESULT OnCmd600Clicked(WORD, WORD, HWND, BOOL&)
    {
        m_log.push_back("600-clicked");
        return 0;
    }
    // The first argument is the notification code, so MAKEWPARAM(500, 1) logs "500/1".
    LRESULT OnCmd500(WORD wCode, WORD, HWND, BOOL&)
    {
        m_log.push_back("500/" + std::to_string(wCode));
        return 0;
    }
    // Matches EN_CHANGE from any id, which is why id 42 gets through.
    LRESULT OnEnChange(WORD, WORD wID, HWND, BOOL&)
    {
        m_log.push_back("en-change/" + std::to_string(wID));
        return 0;
    }
    // 800 to 809 inclusive; 810 matches no entry.
    LRESULT OnCmdRange(WORD, WORD wID, HWND, BOOL&)
    {
        m_log.push_back("range/" + std::to_string(wID));
        return 0;
    }
    LRESULT OnClick700(int idCtrl, LPNMHDR, BOOL&)
    {
        m_log.push_back("click/" + std::to_string(idCtrl));
        return 70;
    }
    // Takes any code from id 710 and logs the code's numeric value.
    LRESULT OnAny710(int, LPNMHDR pnmh, BOOL&)
    {
        m_log.push_back("710/" + std::to_string(static_cast<int>(pnmh->code)));
        return 71;
    }
    LRESULT OnDblClk(int idCtrl, LPNMHDR, BOOL&)
    {
        m_log.push_back("dblclk/" + std::to_string(idCtrl));
        return 72;
    }
    // Reachable only when map 1 is asked for explicitly.
    LRESULT OnAltOne(UINT, WPARAM, LPARAM, BOOL&) { return 111; }

    // A member with a map of its own.
    class CMember {
    public:
        // clang-format off
        BEGIN_MSG_MAP(CMember)
            MESSAGE_HANDLER(WM_T_PART + 1, OnMember)
        END_MSG_MAP()
        // clang-format on
        LRESULT OnMember(UINT, WPARAM, LPARAM, BOOL&) { return 55; }
    };

    // Chained by CHAIN_MSG_MAP_MEMBER, so WM_T_PART + 1 is answered with 55 whatever m_bPartOn
    // holds.
    CMember m_member;
    // Gates CHAIN_MSG_MAP_IF; while it is false, WM_T_PART reaches no handler.
    bool m_bPartOn = false;
};

// The NMHDR lives on the stack, and SendMessageW is synchronous, so the pointer stays valid for
// the whole call; hFrom is set only by the reflection tests.
LRESULT SendNotify(HWND hWnd, UINT_PTR id, UINT code, HWND hFrom = nullptr)
{
    NMHDR hdr = {hFrom, id, code};
    return ::SendMessageW(hWnd, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&hdr));
}

class MessageMap : public ::testing::Test {
protected:
    // A fresh top-level window for each test.
    void SetUp() override { ASSERT_NE(m_wnd.Create(nullptr, nullptr, L"map"), nullptr); }
    void TearDown() override
    {
        // DestroyWindow runs only while the handle is still a window.
        if (m_wnd.IsWindow())
            m_wnd.DestroyWindow();
    }
    CMapWindow m_wnd;
};

TEST_F(MessageMap, DispatchesMessagesInTableOrderWithTheHandledFlag)
{
    EXPECT_EQ(m_wnd.SendMessage(WM_T_ONE), 11);
    // "declines" runs first and passes the message on, then "takes" answers 22.
    EXPECT_EQ(m_wnd.SendMessage(WM_T_DECLINED), 22);
    EXPECT_EQ(m_wnd.m_log, (std::vector<std::string>{"one", "declines", "takes"}));

    // A handler that clears bHandled passes the message on, here to the chained base map.
    m_wnd.m_log.clear();
    EXPECT_EQ(m_wnd.SendMessage(WM_T_ONE, 1), 99);
    EXPECT_EQ(m_wnd.m_log, (std::vector<std::string>{"one", "base-one"}));

    EXPECT_EQ(m_wnd.SendMessage(WM_T_RANGE_FIRST), 10);
    EXPECT_EQ(m_wnd.SendMessage(WM_T_RANGE_LAST), 12);
    // WM_T_BASE has an entry only in the base map, so it is answered through the chain.
    EXPECT_EQ(m_wnd.SendMessage(WM_T_BASE), 33);
}

TEST_F(MessageMap, DispatchesCommandsByIdCodeAndRange)
{
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(600, BN_CLICKED), 0);
    // COMMAND_HANDLER needs both the id and the code to match, and 600 with BN_SETFOCUS fits no
    // other entry, so nothing is logged.
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(600, BN_SETFOCUS), 0);  // nobody wants it
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(500, 1), 0);
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(42, EN_CHANGE), 0);
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(805, 0), 0);
    m_wnd.SendMessage(WM_COMMAND, MAKEWPARAM(810, 0), 0);  // outside the range
    EXPECT_EQ(m_wnd.m_log,
              (std::vector<std::string>{"600-clicked", "500/1", "en-change/42", "range/805"}));
}

TEST_F(MessageMap, DispatchesNotificationsByIdAndCode)
{
    EXPECT_EQ(SendNotify(m_wnd, 700, NM_CLICK), 70);
    EXPECT_EQ(SendNotify(m_wnd, 710, NM_RCLICK), 71);
    EXPECT_EQ(SendNotify(m_wnd, 3, NM_DBLCLK), 72);
    // NM_RETURN from 700 matches no entry, and DefWindowProc answers WM_NOTIFY with 0.
    EXPECT_EQ(SendNotify(m_wnd, 700, NM_RETURN), 0);  // default processing
    EXPECT_EQ(m_wnd.m_log,
              (std::vector<std::string>{
                  "click/700", "710/" + std::to_string(static_cast<int>(NM_RCLICK)), "dblclk/3"}));
}

TEST_F(MessageMap, ChainsConditionallyAndToMembers)
{
    // With the chain off, neither the member nor the base handles WM_T_PART, so the default result
    // 0 comes back.
    EXPECT_EQ(m_wnd.SendMessage(WM_T_PART), 0);
    EXPECT_EQ(m_wnd.m_nCalls, 0);
    m_wnd.m_bPartOn = true;
    EXPECT_EQ(m_wnd.SendMessage(WM_T_PART), 44);
    EXPECT_EQ(m_wnd.m_nCalls, 1);
    EXPECT_EQ(m_wnd.SendMessage(WM_T_PART + 1), 55);
}

TEST_F(MessageMap, UnhandledMessagesGetTheDefaultProcessing)
{
    // WM_SETTEXT has no entry, so the default procedure stores the text.
    EXPECT_TRUE(m_wnd.SetWindowText(L"changed"));
    EXPECT_EQ(m_wnd.GetWindowText(), CStringW(L"changed"));
}

TEST_F(MessageMap, AlternateMapsAreSeparate)
{
    LRESULT lResult = 0;
    // Map id 1 selects only the ALT_MSG_MAP(1) section, which answers 111.
    EXPECT_TRUE(m_wnd.ProcessWindowMessage(m_wnd, WM_T_ONE, 0, 0, lResult, 1));
    EXPECT_EQ(lResult, 111);
    // The base-map chain sits in the default section, so it is not consulted for map 1.
    EXPECT_FALSE(m_wnd.ProcessWindowMessage(m_wnd, WM_T_BASE, 0, 0, lResult, 1));
    // No section is numbered 7, so nothing handles the message.
    EXPECT_FALSE(m_wnd.ProcessWindowMessage(m_wnd, WM_T_ONE, 0, 0, lResult, 7));
}

// ---- reflection ------------------------------------------------------------------------------

// Counts the reflected messages that reach a control's own procedure.
int g_nRawReflected = 0;
// Counts messages from OcmBase up to OcmBase + 0x300, that is 0x2000 to 0x22FF, which is the
// reflected range.
LRESULT CALLBACK RawControlProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg >= OcmBase && uMsg < OcmBase + 0x300)
        ++g_nRawReflected;
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// The static flag limits registration to once per process, since every test calls this function.
void RegisterRawControl()
{
    static bool s_done = false;
    if (s_done)
        return;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RawControlProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WinKitTestRawControl";
    ::RegisterClassExW(&wc);
    s_done = true;
}

// REFLECT_NOTIFICATIONS sits between two command entries; the test checks that commands with no
// control pass it and still reach OnLateCommand.
class CReflectingParent : public CWindowImpl<CReflectingParent> {
public:
    // clang-format off
    BEGIN_MSG_MAP(CReflectingParent)
        COMMAND_ID_HANDLER(900, OnMenuCommand)
        REFLECT_NOTIFICATIONS()
        COMMAND_ID_HANDLER(901, OnLateCommand)
    END_MSG_MAP()
    // clang-format on
    LRESULT OnMenuCommand(WORD, WORD, HWND, BOOL&)
    {
        ++m_nMenu;
        return 0;
    }
    LRESULT OnLateCommand(WORD, WORD, HWND, BOOL&)
    {
        ++m_nLate;
        return 0;
    }
    int m_nMenu = 0;
    int m_nLate = 0;
};

class CReflectedControl : public CWindowImpl<CReflectedControl> {
public:
    // clang-format off
    BEGIN_MSG_MAP(CReflectedControl)
        REFLECTED_COMMAND_CODE_HANDLER(BN_CLICKED, OnClicked)
        REFLECTED_NOTIFY_CODE_HANDLER(NM_CLICK, OnNmClick)
        MESSAGE_HANDLER(OcmBase + WM_CTLCOLORSTATIC, OnCtlColor)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    // clang-format on
    LRESULT OnClicked(WORD, WORD wID, HWND, BOOL&)
    {
        m_nLastClickId = wID;
        return 0;
    }
    LRESULT OnNmClick(int, LPNMHDR, BOOL&) { return 77; }
    // The 5 returned here comes back to the parent's sender, showing that the reflected result is
    // passed through.
    LRESULT OnCtlColor(UINT, WPARAM, LPARAM, BOOL&) { return 5; }
    int m_nLastClickId = 0;
};

TEST(Reflection, ControlNotificationsGoBackToTheControl)
{
    RegisterRawControl();
    CReflectingParent parent;
    ASSERT_NE(parent.Create(nullptr, nullptr, L"parent"), nullptr);
    // 17 becomes the control id, and the parent's notifications carry it.
    HWND hChild =
        ::CreateWindowExW(0, L"WinKitTestRawControl", L"", WS_CHILD, 0, 0, 10, 10, parent,
                          reinterpret_cast<HMENU>(17), ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hChild, nullptr);
    CReflectedControl child;
    // Subclassing routes the child's messages through this map, while RawControlProc remains
    // underneath.
    ASSERT_TRUE(child.SubclassWindow(hChild));
    g_nRawReflected = 0;

    // lParam names the child, which is how the parent knows where to reflect the command.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(17, BN_CLICKED), reinterpret_cast<LPARAM>(hChild));
    EXPECT_EQ(child.m_nLastClickId, 17);
    EXPECT_EQ(SendNotify(parent, 17, NM_CLICK, hChild), 77);
    EXPECT_EQ(parent.SendMessage(WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(hChild)), 5);

    // What the control does not take is answered as the parent's default would have answered
    // it, without reaching the control's own procedure.
    EXPECT_EQ(SendNotify(parent, 17, NM_RETURN, hChild), 0);
    // 0 shows that DEFAULT_REFLECTION_HANDLER answered NM_RETURN before it reached RawControlProc.
    EXPECT_EQ(g_nRawReflected, 0);

    // Menu commands carry no control: they stay with the parent, also after the reflection.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(900, 0), 0);
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(901, 0), 0);
    EXPECT_EQ(parent.m_nMenu, 1);
    EXPECT_EQ(parent.m_nLate, 1);

    // Without the default reflection handler, a reflected message reaches the control's own
    // procedure (which answers as DefWindowProc does).
    child.UnsubclassWindow();
    EXPECT_EQ(SendNotify(parent, 17, NM_RETURN, hChild), 0);
    // Once the child is unsubclassed, the reflected NM_RETURN reaches RawControlProc and is
    // counted exactly once.
    EXPECT_EQ(g_nRawReflected, 1);
    parent.DestroyWindow();
}

TEST(Reflection, KnowsWhichMessagesAreReflected)
{
    EXPECT_TRUE(IsReflectedMessage(OcmBase + WM_NOTIFY));
    EXPECT_TRUE(IsReflectedMessage(OcmBase + WM_COMMAND));
    EXPECT_TRUE(IsReflectedMessage(OcmBase + WM_DRAWITEM));
    EXPECT_TRUE(IsReflectedMessage(OcmBase + WM_PARENTNOTIFY));
    // Only the OcmBase offsets of notification-type messages count; bare WM_NOTIFY and OcmBase +
    // WM_PAINT are not reflected.
    EXPECT_FALSE(IsReflectedMessage(WM_NOTIFY));
    EXPECT_FALSE(IsReflectedMessage(OcmBase + WM_PAINT));
    // Pins the base value that RawControlProc's range check depends on.
    EXPECT_EQ(OcmBase, 0x2000u);
}

}  // namespace
