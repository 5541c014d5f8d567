// The person-to-person pane: CP2PHistoryView with its two choosers (the by-date browser
// CP2PByDateView and the dates-of-a-peer list CPeerDateList) above the message host, which shows
// one page (200 messages) of one conversation of one day.
//
// The pane gets the store from the content view (SetData, before it is created). UI thread only;
// the messages it takes (WM_SK_SHOW_CONVERSATION, WM_SK_DELETE_P2P_DAY, WM_SK_EXPORT_P2P_DAY,
// WM_SK_GOTO_PAGE, WM_SK_RESET_PAGES) are sent synchronously and their pointers are valid only
// during the call.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "DateListCtrl.h"
#include "LeftTreeModel.h"
#include "HistoryRecords.h"
#include "HistorySplitter.h"
#include "PageState.h"
#include "PeerListCtrl.h"
#include "SkinHeaderCtrl.h"
#include "UserID.h"
#include "ViewerMessages.h"
#include "WinKit/Controls.h"
#include "WinKit/ImageList.h"
#include "WinKit/WindowImpl.h"

class CScrollkeepData;
class CMsgViewHost;
class CPageBar;

// The by-date browser: the date list on the left, the peers of the chosen day on the right.
class CP2PByDateView : public WinKit::CWindowImpl<CP2PByDateView> {
public:
    DECLARE_WND_CLASS_EX(L"scrollkeep_P2PByDateView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    void SetData(CScrollkeepData* pData);
    void Init();
    void RefillDates();

    CDateListCtrl& GetDateList() noexcept { return m_wndDates; }
    CPeerListCtrl& GetPeerList() noexcept { return m_wndPeers; }

    BEGIN_MSG_MAP(CP2PByDateView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SK_DAY_CHOSEN, OnDayChosen)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDayChosen(UINT, WPARAM wParam, LPARAM, BOOL&);

    CScrollkeepData* m_pData = nullptr;
    CDateListCtrl m_wndDates;
    CPeerListCtrl m_wndPeers;
};

// The days on which the owner talked with one peer, newest first (owner-data list).
class CPeerDateList : public WinKit::CWindowImpl<CPeerDateList, WinKit::CListViewCtrl> {
public:
    CPeerDateList();
    ~CPeerDateList() override;

    DECLARE_WND_SUPERCLASS(L"scrollkeep_PeerDateList", WC_LISTVIEWW)

    void SetData(CScrollkeepData* pData) { m_pData = pData; }
    void InitColumns();
    // An invalid ID changes nothing (false); else the peer is kept and the days listed; true when
    // any day was listed.
    bool SetPeer(const CUserID& id);
    void Refill();
    void SelectDay(const BX_DateEx& day);
    void NotifySelection();
    bool DeleteSelected();
    bool ExportSelected();
    void Clear();

    const CUserID& GetPeer() const noexcept { return m_peer; }
    const std::vector<int>& GetDays() const noexcept { return m_days; }

    BEGIN_MSG_MAP(CPeerDateList)
    MESSAGE_HANDLER(WinKit::OcmBase + WM_NOTIFY, OnReflectedNotify)
    COMMAND_ID_HANDLER(40009, OnDeleteCommand)
    COMMAND_ID_HANDLER(40010, OnExportCommand)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

private:
    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDeleteCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnExportCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnCustomDraw(LPNMLVCUSTOMDRAW pcd);
    void OnContextMenu();
    void SelectRow(int nRow);
    HWND GetPane() const;

    CScrollkeepData* m_pData = nullptr;
    CSkinHeaderCtrl m_wndHeader;
    CUserID m_peer;
    CStringW m_strDateFormat;
    CStringW m_strName;
    std::vector<int> m_days;  // newest first
    WinKit::CImageList m_images;
};

class CP2PHistoryView : public WinKit::CWindowImpl<CP2PHistoryView> {
public:
    CP2PHistoryView();
    ~CP2PHistoryView() override;

    DECLARE_WND_CLASS_EX(L"scrollkeep_P2PHistoryView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    void SetData(CScrollkeepData* pData);
    void InitChildren();
    void SetViewMode(bool bByDate);
    void ClearAll();
    void Refresh();
    // No page, every page button off (mode kept at person-to-person); the message view cleared.
    LRESULT ResetPages();
    // Clears the message view (the conversation shown is forgotten by the view only).
    void ClearMessageView() { ClearMessages(); }

    CP2PByDateView& GetByDateView() noexcept { return m_wndByDate; }
    CPeerListCtrl& GetPeerList() noexcept { return m_wndByDate.GetPeerList(); }
    CPeerDateList& GetPeerDateList() noexcept { return m_wndPeerDates; }
    // Null until the message host exists.
    CPageBar* GetPageBar();
    CMsgViewHost* GetMsgViewHost() noexcept { return m_pHost; }
    const CP2PPageQuery& GetPageQuery() const noexcept { return m_query; }
    const PageState& GetBarState() const noexcept { return m_barState; }
    bool IsByDate() const noexcept { return m_bByDate; }

    BEGIN_MSG_MAP(CP2PHistoryView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_SK_SHOW_CONVERSATION, OnShowConversation)
    MESSAGE_HANDLER(WM_SK_DELETE_P2P_DAY, OnDeleteDay)
    MESSAGE_HANDLER(WM_SK_EXPORT_P2P_DAY, OnExportDay)
    MESSAGE_HANDLER(WM_SK_GOTO_PAGE, OnPageChange)
    MESSAGE_HANDLER(WM_SK_RESET_PAGES, OnResetPages)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowConversation(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnDeleteDay(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnExportDay(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnPageChange(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnResetPages(UINT, WPARAM, LPARAM, BOOL&);
    int ShowPage();
    // The message host: made in OnCreate; the message view cleared (redraw stays off while a
    // page is appended unless bRedraw), runs appended, redraw on again; the bar given m_barState.
    void CreateHost();
    HWND GetHostWindow() const;
    void ClearMessages(bool bRedraw = true);
    void AppendRun(const struct MessageRun& run);
    void EndAppend();
    void PushBarState();

    CScrollkeepData* m_pData = nullptr;
    CHistorySplitter<false> m_wndSplitter;
    CP2PByDateView m_wndByDate;
    CPeerDateList m_wndPeerDates;
    CMsgViewHost* m_pHost = nullptr;  // owned
    CP2PPageQuery m_query;
    CUserID m_peer;        // the peer of the conversation shown
    PageState m_barState;  // what the page bar shows; always person-to-person mode
    bool m_bFirstShow = false;
    bool m_bByDate = true;
};
