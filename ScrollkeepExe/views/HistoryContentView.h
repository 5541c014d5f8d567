// CHistoryContentView: the right-hand side of the main window. It owns the panes (person-to-person,
// group, meeting, search results, SMS), shows one at a time, and runs the history search on a
// worker thread.
//
// Store: handed once with SetData before the window is created; the content view hands it to its
// panes. Search: at most one runs. StartSearch prepares it in the store (a refusal answers false)
// and starts the worker; while it runs the results list has no rows and reads nothing, and the
// result array is the worker's. The end notice (9012) completes the search in the store before
// anything reads the array. Destroying the view while a search runs waits for the worker,
// still answering the messages sent to this thread meanwhile.
//
// Created by the main frame as the right pane of its splitter; UI thread only (the worker reaches
// windows only through its end notices).
#pragma once

#include <windows.h>

#include "HistorySplitter.h"
#include "ProgressPanel.h"
#include "SearchRequest.h"
#include "ViewerMessages.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

class CScrollkeepData;
class CP2PHistoryView;
class CSearchResultView;
class CGroupView;
class CMeetView;
class CSmsListCtrl;
class CHistoryRichView;

class CHistoryContentView : public WinKit::CWindowImpl<CHistoryContentView> {
public:
    CHistoryContentView();
    ~CHistoryContentView() override;

    DECLARE_WND_CLASS_EX(L"scrollkeep_ContentView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    // The store the panes show; set once, before the window is created or before RefreshAll.
    void SetData(CScrollkeepData* pData);
    CScrollkeepData* GetData() const noexcept { return m_pData; }

    // First filling of the panes, once while the main window is built; true.
    bool RefreshAll();
    // Shows the pane of the kind in the low 16 bits; a code whose high 16 bits are 1 is the tree's
    // selecting form and is ignored (the tree's own notice follows).
    void SwitchView(int nCode, LPARAM lParam);
    // Starts a search; false while one runs, when the store refuses or no worker can start.
    bool StartSearch(int nCategory, const CScrollkeepData::CSearchItem& item,
                     const wchar_t* pszKeyword);
    bool IsSearchRunning() const noexcept { return m_hSearchThread != nullptr; }

    void RefreshP2PIfVisible();
    void RefreshGroupIfVisible();
    void RefreshP2PAndGroups();
    void ClearSearchResults();
    bool ExportMeeting();
    bool DeleteMeeting();
    bool ExportSms();
    bool DeleteSmsDate();
    bool ReturnFalse() { return false; }
    bool GroupPaneHasSelection() { return true; }
    // The SMS pane's rendering of one day (0: just cleared): 1 rendered, 0 day 0, -1 no store.
    int ShowSmsDay(int nDay);
    void OnP2PCommand() {}
    // Selects the meeting whose key ("%s%d" of initiator ID text and meeting number) is given in
    // the meeting pane's list; false when no row has it.
    bool SelectMeetingByKey(const wchar_t* pszKey);

    // The panes (never null: they are made with the content view; their windows with its window).
    CP2PHistoryView* GetP2PView() noexcept { return m_pP2PView; }
    CSearchResultView* GetSearchView() noexcept { return m_pSearchView; }
    CGroupView* GetGroupView() noexcept { return m_pGroupView; }
    CMeetView* GetMeetView() noexcept { return m_pMeetView; }
    CSmsListCtrl* GetSmsList() noexcept { return m_pSmsList; }
    CHistoryRichView* GetSmsText() noexcept { return m_pSmsText; }
    HWND GetSmsPane() const noexcept { return m_wndSmsPane.m_hWnd; }

    // The kind of the pane shown (1 person-to-person ... 9 search results).
    int GetShownKind() const noexcept { return m_nShownKind; }
    LPARAM GetShownParam() const noexcept { return m_lShownParam; }
    const CStringW& GetSelectedMeetingKey() const noexcept { return m_strMeetingKey; }

    BEGIN_MSG_MAP(CHistoryContentView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(CScrollkeepData::kSearchEndMessage, OnSearchEnd)
    MESSAGE_HANDLER(WM_SK_SEARCH_DONE, OnSearchDone)
    MESSAGE_HANDLER(WM_SK_SHOW_SEARCH_PANE, OnShowSearchPane)
    MESSAGE_HANDLER(WM_SK_SMS_DAY, OnSmsDay)
    MESSAGE_HANDLER(WM_SK_PERSONS_CHANGED, OnAccepted)
    MESSAGE_HANDLER(WM_SK_SMS_CHANGED, OnAccepted)
    MESSAGE_HANDLER(5031, OnAccepted)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSearchEnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSearchDone(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowSearchPane(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSmsDay(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnAccepted(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    void ShowPane(HWND hPane);
    void WaitForSearchWorker();
    static DWORD WINAPI SearchThreadProc(LPVOID pParam) noexcept;

    CScrollkeepData* m_pData = nullptr;
    // The SMS pane: list and text are its children (the list reaches this view as its second
    // ancestor) but are not placed in its panes.
    CHistorySplitter<false> m_wndSmsPane;
    CSmsListCtrl* m_pSmsList = nullptr;          // owned
    CHistoryRichView* m_pSmsText = nullptr;      // owned
    CP2PHistoryView* m_pP2PView = nullptr;       // owned
    CGroupView* m_pGroupView = nullptr;          // owned
    CMeetView* m_pMeetView = nullptr;            // owned
    CSearchResultView* m_pSearchView = nullptr;  // owned
    CProgressPanel m_wndProgress;                // never created as a window
    bool m_bFirstSwitch = true;
    int m_nShownKind = 1;
    LPARAM m_lShownParam = 0;
    CStringW m_strMeetingKey;

    // The search inputs: written before the worker starts, never while it runs.
    struct SearchInputs {
        int nCategory = 0;
        CScrollkeepData::CSearchItem item;
        CStringW strKeyword;
        HWND hNotify = nullptr;
        CScrollkeepData* pData = nullptr;
    };
    SearchInputs m_search;
    HANDLE m_hSearchThread = nullptr;
    DWORD m_dwSearchThreadId = 0;
    bool m_bSearchEnded = false;  // the worker's end notice arrived
};
