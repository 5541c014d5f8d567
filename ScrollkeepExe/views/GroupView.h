// CGroupView: the content view's pane for group history. A horizontal splitter holds on top the
// by-date browser (groups root selected) or one group's day list (a group selected), below the
// detail view with the chosen group day's messages a page of 200 at a time and the group's
// members on the right. CMemberListView is also the meeting pane's attendee list.
//
// The pane takes the store from its parent (SetStore before the window is created). Messages:
// 5037 show a day, 5047 export a day, 5048 delete a day (0 the group keeps history, 1 none is left
// and 5049 went to the main window, 2 the store refused and nothing changed), 5059 change the
// page. Exports report success only when the whole file was written; a partial file is removed.
// UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "GroupLists.h"
#include "HistoryRecords.h"
#include "HistorySplitter.h"
#include "MsgViewHost.h"
#include "SkinHeaderCtrl.h"
#include "UserID.h"
#include "ViewerMessages.h"
#include "WinKit/ImageList.h"
#include "WinKit/WindowImpl.h"

class CScrollkeepData;

// Members of a group or attendees of a meeting, one row "%s(%d)" each.
class CMemberListView : public WinKit::CWindowImpl<CMemberListView> {
public:
    DECLARE_WND_SUPERCLASS(L"scrollkeep_MemberListView", WC_LISTVIEWW)

    ~CMemberListView() override;

    void SetStore(CScrollkeepData* pData) { m_pData = pData; }
    void Fill(const CUserIDArray& ids);

    BEGIN_MSG_MAP(CMemberListView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);

    CScrollkeepData* m_pData = nullptr;
    CSkinHeaderCtrl m_header;
    WinKit::CImageList m_images;
};

// The detail layout both detail views share: host on the left, a 6-pixel divider, the member list
// in the last 194 pixels with its column 184 pixels wide.
void LayoutDetail(HWND hWnd, HWND hHost, HWND hList);
void PaintDetailDivider(HWND hWnd);

// The lower half: the message host on the left, the member list on the right.
class CGroupDetailView : public WinKit::CWindowImpl<CGroupDetailView> {
public:
    DECLARE_WND_CLASS_EX(L"scrollkeep_GroupDetailView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    void SetStore(CScrollkeepData* pData);
    void ShowMembers(int nGroup);
    // Clears the view and the member list; no group shown.
    void Clear();
    int GetShownGroup() const { return m_nShownGroup; }
    CMsgViewHost& GetHost() { return m_host; }
    CMemberListView& GetMemberList() { return m_members; }

    BEGIN_MSG_MAP(CGroupDetailView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }

    CScrollkeepData* m_pData = nullptr;
    int m_nShownGroup = -1;
    CMemberListView m_members;
    CMsgViewHost m_host;
};

class CGroupView : public WinKit::CWindowImpl<CGroupView> {
public:
    DECLARE_WND_CLASS_EX(L"scrollkeep_GroupView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    void SetStore(CScrollkeepData* pData);
    void InitLists();
    // true: the by-date browser on top; false: the day list.
    void SetMode(bool bByDate);
    void Refresh();
    // Page bar off (mode 6), view cleared; 1.
    int Reset();
    void ClearAll();

    CGroupDayList& GetDayList() { return m_dayList; }
    CGroupByDateView& GetByDateView() { return m_byDate; }
    CGroupDetailView& GetDetailView() { return m_detail; }
    const CGroupPageQuery& GetQuery() const { return m_query; }

    // The rendering of the query's page; the number of messages shown (0 when none).
    int ShowPage();

    BEGIN_MSG_MAP(CGroupView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_SK_DAY_CHOSEN, OnShowDate)
    MESSAGE_HANDLER(WM_SK_EXPORT_GROUP_DAY, OnExportDate)
    MESSAGE_HANDLER(WM_SK_DELETE_GROUP_DAY, OnDeleteDate)
    MESSAGE_HANDLER(WM_SK_CLEAR_GROUP_DETAIL, OnClearDetail)
    MESSAGE_HANDLER(WM_SK_GOTO_PAGE, OnPageChange)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowDate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnExportDate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDeleteDate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClearDetail(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPageChange(UINT, WPARAM, LPARAM, BOOL&);

    CScrollkeepData* m_pData = nullptr;
    CHistorySplitter<false> m_splitter;
    CGroupDayList m_dayList;
    CGroupByDateView m_byDate;
    CGroupDetailView m_detail;
    CGroupPageQuery m_query;
    bool m_bSelectionRender = false;
};
