#include "HistoryAboutDlg.h"

#include "ViewerResources.h"
#include "ViewerMessages.h"
#include "WinKit/Strings.h"

CHistoryAboutDlg::~CHistoryAboutDlg()
{
    if (IsWindow())
        DestroyWindow();
}

void CHistoryAboutDlg::SignalClose()
{
    if (m_closeEvent.IsValid())
        ::SetEvent(m_closeEvent.Get());
}

HWND CHistoryAboutDlg::ShowAndWait(HWND hWndOwner)
{
    if (!m_closeEvent.IsValid())
        m_closeEvent.Attach(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_closeEvent.IsValid())
        return nullptr;
    HANDLE hCloseEvent = m_closeEvent.Get();
    ::ResetEvent(hCloseEvent);
    m_hWndOwner = hWndOwner;
    HWND hWnd = Create(hWndOwner);
    if (hWnd == nullptr)
        return nullptr;
    ShowWindow(SW_SHOW);
    if (hWndOwner != nullptr)
        ::SendMessageW(hWndOwner, WM_SK_ABOUT_OPENED, reinterpret_cast<WPARAM>(hWnd), 0);
    // The box comes first and takes the activation: handing the focus back to the owner lets a
    // window manager stack the owner above the box, which then hides behind it. Enter in the
    // main window still closes the box through 5038.
    ::SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(hWnd);
    ::SetActiveWindow(hWnd);

    bool bQuit = false;
    WPARAM wQuitCode = 0;
    for (bool bDone = false; !bDone;) {
        const DWORD dw = ::MsgWaitForMultipleObjects(1, &hCloseEvent, FALSE, INFINITE, QS_ALLINPUT);
        if (dw != WAIT_OBJECT_0 + 1)
            break;  // the event is set, or the wait failed
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                bQuit = true;
                wQuitCode = msg.wParam;
                bDone = true;
                break;
            }
            // Enter and Escape in the box reach its buttons the way a dialog's keys do.
            if (!::IsWindow(hWnd) || !::IsDialogMessageW(hWnd, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            if (::WaitForSingleObject(hCloseEvent, 0) == WAIT_OBJECT_0) {
                bDone = true;
                break;
            }
        }
    }
    if (IsWindow())
        DestroyWindow();
    m_closeEvent.Close();
    if (bQuit)
        ::PostQuitMessage(static_cast<int>(wQuitCode));
    return hWnd;
}

LRESULT CHistoryAboutDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(m_hWndOwner);
    CStringW strText;
    strText.LoadString(IDS_SK_ABOUT_TEXT);
    SetDlgItemText(IDC_SK_ABOUT_TEXT, strText);
    return TRUE;
}

LRESULT CHistoryAboutDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    SignalClose();
    return 0;
}

LRESULT CHistoryAboutDlg::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != VK_RETURN) {
        bHandled = FALSE;
        return 0;
    }
    SignalClose();
    return 0;
}

LRESULT CHistoryAboutDlg::OnCommandClose(WORD, WORD, HWND, BOOL&)
{
    SignalClose();
    return 0;
}

LRESULT CHistoryAboutDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_hWndOwner != nullptr)
        ::SendMessageW(m_hWndOwner, WM_SK_ABOUT_CLOSED, 0, 0);
    SignalClose();
    bHandled = FALSE;
    return 0;
}
