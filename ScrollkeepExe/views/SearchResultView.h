// The search results pane: CSearchResultList (an owner-data list over the data manager's result
// array) above a message view that shows the selected result. The list reads the array only while
// no search runs: the content view empties it (row count 0) when a search starts and sets the
// count again once the search has been completed. UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "HistorySplitter.h"
#include "SkinHeaderCtrl.h"
#include "ViewerMessages.h"
#include "WinKit/Controls.h"
#include "WinKit/ImageList.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

class CScrollkeepData;
class CSearchResult;

// Window-free: the texts of a result's cells (column 0 alias, 1 kind label, 2 date and time,
// 3 text) and the header line of a shown result.
CStringW FormatResultDateTime(int nDay, int nTime);
CStringW FormatResultHeader(const CStringW& strAlias, const CStringW& strSaid, int nDay, int nTime);

class CSearchResultList : public WinKit::CWindowImpl<CSearchResultList, WinKit::CListViewCtrl> {
public:
    CSearchResultList();
    ~CSearchResultList() override;

    DECLARE_WND_SUPERCLASS(L"scrollkeep_SearchResultList", WC_LISTVIEWW)

    void SetData(CScrollkeepData* pData) { m_pData = pData; }
    void Init();
    // While bRunning the list shows no rows and answers nothing about them.
    void SetSearchRunning(bool bRunning) { m_bSearchRunning = bRunning; }
    bool IsSearchRunning() const noexcept { return m_bSearchRunning; }

    BEGIN_MSG_MAP(CSearchResultList)
    MESSAGE_HANDLER(WinKit::OcmBase + WM_NOTIFY, OnReflectedNotify)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

private:
    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    void OnGetDispInfo(NMLVDISPINFOW* pInfo);

    CScrollkeepData* m_pData = nullptr;
    CSkinHeaderCtrl m_wndHeader;
    CStringW m_strKinds[3];
    WinKit::CImageList m_images;
    bool m_bSearchRunning = false;
    CStringW m_strCell;  // the last cell text handed out
};

class CHistoryRichView;

class CSearchResultView : public WinKit::CWindowImpl<CSearchResultView> {
public:
    CSearchResultView();
    ~CSearchResultView() override;

    DECLARE_WND_CLASS_EX(L"scrollkeep_SearchResultView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    void SetData(CScrollkeepData* pData);
    // The row count becomes the result count; the message view is cleared.
    void Refresh();
    // No rows; the message view cleared.
    void Clear();
    void SetSearchRunning(bool bRunning);

    CSearchResultList& GetList() noexcept { return m_wndList; }
    CHistoryRichView* GetRichView() noexcept { return m_pRich; }

    BEGIN_MSG_MAP(CSearchResultView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_SK_SHOW_RESULT, OnShowResult)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowResult(UINT, WPARAM wParam, LPARAM, BOOL&);
    HWND CreateRichView();
    void ClearRichView();
    // Header in blue, body in black, redraw off meanwhile.
    void ShowRuns(const CStringW& strHeader, const CStringW& strBody);

    CScrollkeepData* m_pData = nullptr;
    CHistorySplitter<false> m_wndSplitter;
    CSearchResultList m_wndList;
    CHistoryRichView* m_pRich = nullptr;  // owned
};
