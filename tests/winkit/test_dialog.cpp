// Dialogs: modal and modeless from templates of the resource module, child dialogs, in-memory
// templates, results through DWLP_MSGRESULT, and a contained control on an alternate map.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "WinKit/Dialog.h"
#include "WinKit/WindowImpl.h"
#include "WinKitTestUtil.h"
#include "winkit_test_ids.h"

using namespace WinKit;

namespace {

// A private message that lets the test check a handler's return value from outside the dialog.
constexpr UINT WM_T_QUERY = WM_APP + 30;

// Used both modal and modeless; IDD selects the template, and the edit's messages go through the
// alternate map 1.
class CModalDialog : public CDialogImpl<CModalDialog> {
public:
    enum { IDD = IDD_TEST_MODAL };

    // Binds the contained edit to this object's map number 1; it is attached to a real window only
    // in OnInitDialog.
    CModalDialog() : m_edit(this, 1) {}

    // clang-format off
    BEGIN_MSG_MAP(CModalDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_T_QUERY, OnQuery)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    ALT_MSG_MAP(1)
        MESSAGE_HANDLER(WM_CHAR, OnEditChar)
    END_MSG_MAP()
    // clang-format on

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        // Receives the init parameter given to DoModal or Create (77 and 5 in the tests).
        m_lInitParam = lParam;
        // Records that m_hWnd is already attached when WM_INITDIALOG arrives.
        m_bHadHandleAtInit = m_hWnd != nullptr;
        CenterWindow();
        // The dialog's controls exist by WM_INITDIALOG, so the edit can be subclassed only from
        // here on.
        m_edit.SubclassWindow(GetDlgItem(IDC_TEST_EDIT));
        // Posted rather than sent, so IDOK is handled once the dialog's loop runs and DoModal
        // returns without user input.
        if (m_bEndAtOnce)
            PostMessage(WM_COMMAND, IDOK);
        return TRUE;
    }
    LRESULT OnQuery(UINT, WPARAM, LPARAM, BOOL&) { return 0x1234; }
    LRESULT OnOK(WORD, WORD, HWND, BOOL&)
    {
        // The text is read before EndDialog, because a modeless dialog is destroyed by it.
        m_strText = GetDlgItemText(IDC_TEST_EDIT);
        EndDialog(IDOK);
        return 0;
    }
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        EndDialog(IDCANCEL);
        return 0;
    }
    // The edit's second map: Enter is taken here and never reaches the edit.
    LRESULT OnEditChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        // Returning with bHandled still TRUE consumes Enter; every other character clears bHandled
        // and reaches the edit's own procedure to be typed.
        if (wParam == L'\r') {
            ++m_nEnter;
            return 0;
        }
        bHandled = FALSE;
        return 0;
    }
    // Counts final messages; each test expects exactly one per dialog lifetime.
    void OnFinalMessage(HWND) override { ++m_nFinal; }

    CContainedWindow m_edit;
    LPARAM m_lInitParam = 0;
    bool m_bHadHandleAtInit = false;
    bool m_bEndAtOnce = false;
    int m_nEnter = 0;
    int m_nFinal = 0;
    CStringW m_strText;
};

TEST(Dialog, ModalFromTheResourceModuleEndsWithItsCode)
{
    CModalDialog dlg;
    dlg.m_bEndAtOnce = true;
    // No owner, and 77 as the init parameter.
    EXPECT_EQ(dlg.DoModal(nullptr, 77), IDOK);
    EXPECT_EQ(dlg.m_lInitParam, 77);
    EXPECT_TRUE(dlg.m_bHadHandleAtInit);
    // After DoModal the handle is detached, the final message has run once, and the contained edit
    // is cleared too.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_nFinal, 1);
    EXPECT_EQ(dlg.m_edit.m_hWnd, nullptr);  // the contained edit went with its dialog
}

TEST(Dialog, ModelessAnswersThroughTheResultSlotAndRoutesTheContainedControl)
{
    WinKitTest::CHostWindow host;
    CModalDialog dlg;
    // Modeless, with host as parent and 5 as the init parameter.
    HWND hDlg = dlg.Create(host, 5);
    ASSERT_NE(hDlg, nullptr);
    EXPECT_FALSE(dlg.IsModal());
    EXPECT_EQ(dlg.m_lInitParam, 5);
    // A dialog procedure returns only TRUE or FALSE, so 0x1234 reaches the sender only through the
    // DWLP_MSGRESULT slot.
    EXPECT_EQ(::SendMessageW(hDlg, WM_T_QUERY, 0, 0), 0x1234);

    HWND hEdit = dlg.GetDlgItem(IDC_TEST_EDIT);
    ASSERT_EQ(dlg.m_edit.m_hWnd, hEdit);
    ::SendMessageW(hEdit, WM_CHAR, L'h', 1);
    ::SendMessageW(hEdit, WM_CHAR, L'\r', 1);
    ::SendMessageW(hEdit, WM_CHAR, L'i', 1);
    // 'h' and 'i' pass through to the edit and '\r' is counted and swallowed, which leaves the
    // text "hi".
    EXPECT_EQ(dlg.m_nEnter, 1);
    EXPECT_EQ(CWindow(hEdit).GetWindowText(), CStringW(L"hi"));

    // OK on a modeless dialog destroys it.
    ::SendMessageW(hDlg, WM_COMMAND, IDOK, 0);
    // Shows that OnOK read the text before the dialog was destroyed.
    EXPECT_EQ(dlg.m_strText, CStringW(L"hi"));
    EXPECT_FALSE(::IsWindow(hDlg));
    EXPECT_EQ(dlg.m_nFinal, 1);
}

class CChildDialog : public CDialogImpl<CChildDialog> {
public:
    enum { IDD = IDD_TEST_CHILD };
    // clang-format off
    BEGIN_MSG_MAP(CChildDialog)
        COMMAND_ID_HANDLER(IDC_TEST_BUTTON, OnGo)
    END_MSG_MAP()
    // clang-format on
    LRESULT OnGo(WORD, WORD, HWND, BOOL&)
    {
        ++m_nGo;
        return 0;
    }
    int m_nGo = 0;
};

TEST(Dialog, ChildDialogLivesInsideItsParent)
{
    WinKitTest::CHostWindow host;
    CChildDialog dlg;
    HWND hDlg = dlg.Create(host);
    ASSERT_NE(hDlg, nullptr);
    EXPECT_TRUE(dlg.GetStyle() & WS_CHILD);
    EXPECT_EQ(dlg.GetParent(), host.m_hWnd);
    // BM_CLICK makes the button send WM_COMMAND BN_CLICKED to its parent, the dialog, which
    // dispatches it to OnGo.
    CWindow(dlg.GetDlgItem(IDC_TEST_BUTTON)).SendMessage(BM_CLICK);
    EXPECT_EQ(dlg.m_nGo, 1);
}

// A template built in memory: one static and a button.
std::vector<WORD> MakeTemplate()
{
    // 256 zeroed WORDs; zero words left in place serve as empty fields and terminators.
    std::vector<WORD> t(256, 0);
    auto* pDlg = reinterpret_cast<DLGTEMPLATE*>(t.data());
    pDlg->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    // Must equal the number of items written below, which is one button.
    pDlg->cdit = 1;
    pDlg->cx = 100;
    pDlg->cy = 40;
    // The menu, class and title arrays follow the fixed header.
    WORD* p = reinterpret_cast<WORD*>(pDlg + 1);
    *p++ = 0;  // no menu
    *p++ = 0;  // default class
    const wchar_t szTitle[] = L"mem";
    // The range-for includes the terminating null: "mem" writes 4 WORDs.
    for (wchar_t c : szTitle) *p++ = static_cast<WORD>(c);
    // Items start on a DWORD boundary.
    auto nOffset = reinterpret_cast<ULONG_PTR>(p) - reinterpret_cast<ULONG_PTR>(t.data());
    // The header is 18 bytes, then menu 2, class 2 and title 8, for 30 bytes; 30 % 4 is 2, so one
    // WORD step moves the item to 32.
    if (nOffset % 4)
        ++p;
    auto* pItem = reinterpret_cast<DLGITEMTEMPLATE*>(p);
    pItem->style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
    pItem->x = 5;
    pItem->y = 5;
    pItem->cx = 40;
    pItem->cy = 14;
    pItem->id = IDOK;
    p = reinterpret_cast<WORD*>(pItem + 1);
    *p++ = 0xFFFF;
    *p++ = 0x0080;  // button
    const wchar_t szText[] = L"OK";
    for (wchar_t c : szText) *p++ = static_cast<WORD>(c);
    *p++ = 0;  // no creation data
    return t;
}

class CMemDialog : public CDialogImpl<CMemDialog> {
public:
    // clang-format off
    BEGIN_MSG_MAP(CMemDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInit)
        COMMAND_ID_HANDLER(IDOK, OnOK)
    END_MSG_MAP()
    // clang-format on
    LRESULT OnInit(UINT, WPARAM, LPARAM, BOOL&)
    {
        // Posted so that IDOK arrives after the dialog is running: in the modal case it ends
        // DoModalIndirect with 42, and in the modeless case PumpMessages delivers it.
        PostMessage(WM_COMMAND, IDOK);
        return TRUE;
    }
    LRESULT OnOK(WORD, WORD, HWND, BOOL&)
    {
        EndDialog(42);
        return 0;
    }
};

TEST(Dialog, InMemoryTemplates)
{
    std::vector<WORD> t = MakeTemplate();
    CMemDialog dlg;
    // The same buffer serves both the modal and the modeless call; it stays alive in t for both.
    EXPECT_EQ(dlg.DoModalIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr), 42);
    HWND hDlg = dlg.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr);
    ASSERT_NE(hDlg, nullptr);
    EXPECT_EQ(CWindow(hDlg).GetWindowText(), CStringW(L"mem"));
    WinKitTest::PumpMessages();  // the posted IDOK destroys it
    EXPECT_FALSE(::IsWindow(hDlg));
}

TEST(Dialog, MissingTemplateFails)
{
    class CNoTemplate : public CDialogImpl<CNoTemplate> {
    public:
        // The test expects 4321 to name no template: DoModal returns -1, Create returns nullptr
        // and no handle is attached.
        enum { IDD = 4321 };
    } dlg;
    EXPECT_EQ(dlg.DoModal(nullptr), -1);
    EXPECT_EQ(dlg.Create(nullptr), nullptr);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

}  // namespace
