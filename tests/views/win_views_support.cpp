/*
 * Test equipment for the views: a resource string loader, a main window that passes child
 * notifications back to their controls and records every viewer message it knows, with copies of
 * the values its pointers point at, and a UI seam that records message boxes, save dialogs and
 * popup menus and answers them from preset fields. ViewsTest installs the seam before creating the
 * main window and publishes it as g_hMainWnd. It releases the data and the seam only after that
 * window is gone, then removes the per-process export folder.
 */
#include "win_views_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "SearchRequest.h"
#include "ViewerMessages.h"

namespace viewtest {

CStringW Res(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

// Returns copies of every recorded message with that number, in arrival order.
std::vector<Received> CRecordingMainWnd::Of(UINT uMsg) const
{
    std::vector<Received> out;
    for (const Received& r : m_received)
        if (r.uMsg == uMsg)
            out.push_back(r);
    return out;
}

BOOL CRecordingMainWnd::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                             LRESULT& lResult, DWORD)
{
    // Children's notifications go back to them, as the main frame's map does.
    if (uMsg == WM_NOTIFY || (uMsg == WM_COMMAND && lParam != 0)) {
        BOOL bHandled = TRUE;
        lResult = WinKit::ReflectNotifications(m_hWnd, uMsg, wParam, lParam, bHandled);
        if (bHandled)
            return TRUE;
    }
    // By default no ID and a value of 0; the cases below fill them when the message carries a
    // pointer.
    Received r = {uMsg, wParam, lParam, CUserID(), 0};
    switch (uMsg) {
        case WM_SK_TREE_SELECT:
            // The kind is in the low word of wParam; the ID is copied while the message is
            // handled, so the checks never read the sender's storage.
            if ((wParam & 0xFFFF) == kViewPerson && lParam != 0)
                r.id = *reinterpret_cast<const CUserID*>(lParam);
            break;
        case WM_SK_SELECTION_PRESET:
            // Preset type 1 points wParam at an ID, and type 3 points it at an int day.
            if (lParam == 1 && wParam != 0)
                r.id = *reinterpret_cast<const CUserID*>(wParam);
            if (lParam == 3 && wParam != 0)
                r.nValue = *reinterpret_cast<const int*>(wParam);
            break;
        case WM_SK_OPEN_PERSON_DAY:
            if (lParam != 0)
                r.id = *reinterpret_cast<const CUserID*>(lParam);
            break;
        case WM_SK_PERSON_HISTORY_CHANGED:
            if (wParam != 0)
                r.id = *reinterpret_cast<const CUserID*>(wParam);
            break;
        case WM_SK_SEARCH_REQUEST: {
            const auto* pRequest = reinterpret_cast<const SearchRequest*>(wParam);
            // The request's fields are kept, and the answer comes from m_onSearchRequest, or 0
            // when none is set; the message is recorded as well.
            m_nRequestCategory = pRequest->nCategory;
            m_requestItem = pRequest->item;
            m_strRequestText = pRequest->strText;
            lResult = m_onSearchRequest ? m_onSearchRequest(wParam) : 0;
            m_received.push_back(r);
            return TRUE;
        }
        case WM_SK_SEARCH_FINISHED:
        case WM_SK_SEARCH_RESULT_OPEN:
        case WM_SK_MEETING_DATE_EMPTIED:
        case WM_SK_OPEN_GROUP_DAY:
        case WM_SK_SMS_DAY:
        case WM_SK_GROUP_REMOVED:
        case WM_COMMAND:
            break;
        default:
            // Any other message goes to default handling and is not recorded.
            return FALSE;
    }
    m_received.push_back(r);
    lResult = 0;
    return TRUE;
}

int CViewSeam::ShowMessageBox(HWND hWndOwner, LPCWSTR pszText, LPCWSTR, UINT uType)
{
    // A null text is recorded as empty.
    m_boxes.push_back(Box{hWndOwner, pszText != nullptr ? pszText : L"", uType});
    // The low four bits hold the button set: a plain OK box always gets IDOK, and any other box
    // gets m_nBoxAnswer.
    return (uType & 0xF) == MB_OK ? IDOK : m_nBoxAnswer;
}

BOOL CViewSeam::ShowSaveFileDialog(OPENFILENAMEW* pOfn)
{
    m_dwLastOfnSize = pOfn->lStructSize;
    // The name the view proposed is recorded before the answer is given.
    m_proposed.push_back(pOfn->lpstrFile != nullptr ? pOfn->lpstrFile : L"");
    // An empty answer path means cancel, and the buffer is left untouched.
    if (m_strSavePath.IsEmpty())
        return FALSE;
    ::lstrcpynW(pOfn->lpstrFile, m_strSavePath, static_cast<int>(pOfn->nMaxFile));
    return TRUE;
}

int CViewSeam::ShowPopupMenu(HMENU hMenu, UINT, int, int, HWND)
{
    std::vector<int> items;
    const int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n; ++i) {
        const UINT nID = ::GetMenuItemID(hMenu, i);
        // Separators (ID 0) and submenus (GetMenuItemID gives -1) are skipped.
        if (nID == 0 || nID == static_cast<UINT>(-1))
            continue;
        const UINT uState = ::GetMenuState(hMenu, i, MF_BYPOSITION);
        items.push_back((uState & (MF_GRAYED | MF_DISABLED)) != 0 ? -static_cast<int>(nID)
                                                                  : static_cast<int>(nID));
    }
    m_menus.push_back(items);
    // Returned as if the user had chosen that command.
    return m_nMenuAnswer;
}

void ViewsTest::SetUp()
{
    DataManagerTest::SetUp();
    // The seam is in force before any window exists, and until TearDown resets this scope.
    m_pSeamScope.reset(new WinKit::CUiSeamOverride(&m_seam));
    RECT rc = {0, 0, 300, 200};
    ASSERT_NE(nullptr, m_main.Create(nullptr, &rc, L"main", WS_OVERLAPPEDWINDOW));
    m_main.ShowWindow(SW_SHOWNOACTIVATE);
    // Views send their notices to this global window.
    g_hMainWnd = m_main.m_hWnd;
    wchar_t szTemp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, szTemp);
    // One export folder per process, ending in a backslash.
    m_strTemp.Format(L"%ssk_views_%lu\\", szTemp, ::GetCurrentProcessId());
    ::CreateDirectoryW(m_strTemp, nullptr);
}

void ViewsTest::TearDown()
{
    g_hMainWnd = nullptr;
    if (m_main.IsWindow())
        m_main.DestroyWindow();
    // The data and the seam go only after the main window and its children are destroyed; then the
    // export folder is deleted.
    m_pData.reset();
    m_pSeamScope.reset();
    skdb_test::DeleteTree(std::wstring(m_strTemp.GetString()));
    DataManagerTest::TearDown();
}

void ViewsTest::OpenStandard()
{
    auto writer = NewHistory();
    skdm_test::WriteStandardHistory(*writer);
    // The writer is released before OpenData opens the same history.
    writer.reset();
    m_pData = OpenData(true);
}

// Registered during static initialisation, so the en-US environment is set up before any test
// runs.
const auto* const g_pEnvironment = sktest::AddWindowTestEnvironment(L"en-US");

}  // namespace viewtest
