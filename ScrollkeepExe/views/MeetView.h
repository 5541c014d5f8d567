// CMeetView: the content view's pane for meetings. A horizontal splitter holds on top the meeting
// list (one row per meeting of one day or of all days, newest first), below the detail view with
// the chosen meeting's messages a page of 200 at a time and its attendees on the right.
//
// The pane takes the store from its parent (SetStore before the window is created). Messages:
// 4032 show a meeting, 5044 delete one (5046 to the main window when it was its day's last), 5045
// export one, 5059 change the page. Every message that names a meeting index is checked against
// the meeting array. UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "BX_DateTimeEx.h"
#include "GroupView.h"
#include "HistoryRecords.h"
#include "HistorySplitter.h"
#include "MsgViewHost.h"
#include "SkinHeaderCtrl.h"
#include "WinKit/ImageList.h"
#include "WinKit/WindowImpl.h"

class CScrollkeepData;

// Rows are supplied on demand: row r shows the meeting at index base - r of the store's meeting
// array (oldest first), so rows run newest first.
class CMeetListCtrl : public WinKit::CWindowImpl<CMeetListCtrl> {
public:
    DECLARE_WND_SUPERCLASS(L"scrollkeep_MeetListCtrl", WC_LISTVIEWW)

    ~CMeetListCtrl() override;

    void SetStore(CScrollkeepData* pData) { m_pData = pData; }
    void Init();
    // The meetings of a day (or all with null); false when nothing changed or there are none.
    bool Fill(const BX_DateEx* pDate, bool bForce);
    void SelectByKey(const wchar_t* pszKey);
    void SelectIndex(int nMeetingIndex);
    // Asks, then deletes the selected meeting; true only when a meeting went (not on Cancel,
    // without a selected row, or when the store refused).
    bool DeleteSelected();
    bool ExportSelected();
    bool OnDelete();
    void OnExport();

    int GetShownDate() const { return m_nShownDate; }
    int GetBaseIndex() const { return m_nBase; }
    // The meeting index of the selected row, -1 without one.
    int GetSelectedMeeting() const;

    BEGIN_MSG_MAP(CMeetListCtrl)
    REFLECTED_NOTIFY_CODE_HANDLER(LVN_GETDISPINFOW, OnGetDispInfo)
    REFLECTED_NOTIFY_CODE_HANDLER(LVN_ITEMCHANGED, OnItemChanged)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_RCLICK, OnRClick)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_CUSTOMDRAW, OnCustomDraw)
    COMMAND_ID_HANDLER(ID_MEET_DELETE, OnDeleteCmd)
    COMMAND_ID_HANDLER(ID_MEET_EXPORT, OnExportCmd)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    enum : WORD { ID_MEET_DELETE = 40011, ID_MEET_EXPORT = 40012 };

private:
    LRESULT OnGetDispInfo(int, LPNMHDR pnmh, BOOL&);
    LRESULT OnItemChanged(int, LPNMHDR pnmh, BOOL&);
    LRESULT OnRClick(int, LPNMHDR pnmh, BOOL&);
    LRESULT OnCustomDraw(int, LPNMHDR pnmh, BOOL&);
    LRESULT OnDeleteCmd(WORD, WORD, HWND, BOOL&);
    LRESULT OnExportCmd(WORD, WORD, HWND, BOOL&);
    void SelectRow(int nRow);
    LRESULT SendToPane(UINT uMsg, WPARAM wParam, LPARAM lParam);
    int RowToMeeting(int nRow) const;

    CScrollkeepData* m_pData = nullptr;
    int m_nShownDate = -1;
    int m_nLastSelected = -1;
    int m_nBase = -1;
    CSkinHeaderCtrl m_header;
    WinKit::CImageList m_images;
};

// The lower half: the message host on the left, the attendee list on the right.
class CMeetDetailView : public WinKit::CWindowImpl<CMeetDetailView> {
public:
    DECLARE_WND_CLASS_EX(L"scrollkeep_MeetDetailView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    void SetStore(CScrollkeepData* pData);
    void ShowAttendees(const CMeetRecord& meeting);
    void Clear();
    CMsgViewHost& GetHost() { return m_host; }
    CMemberListView& GetAttendeeList() { return m_attendees; }

    BEGIN_MSG_MAP(CMeetDetailView)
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
    CMemberListView m_attendees;
    CMsgViewHost m_host;
};

class CMeetView : public WinKit::CWindowImpl<CMeetView> {
public:
    DECLARE_WND_CLASS_EX(L"scrollkeep_MeetView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    void SetStore(CScrollkeepData* pData);
    void InitList();
    // Page bar off (mode 7), view cleared; 1.
    int Reset();
    void ClearList();
    CMeetListCtrl& GetMeetList() { return m_list; }
    CMeetDetailView& GetDetailView() { return m_detail; }
    const CMeetPageQuery& GetQuery() const { return m_query; }

    // The rendering of the query's page; the number of messages shown (0 when none).
    int ShowMeetingPage();

    BEGIN_MSG_MAP(CMeetView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_SK_SHOW_MEETING, OnSelectMeeting)
    MESSAGE_HANDLER(WM_SK_DELETE_MEETING, OnDeleteMeeting)
    MESSAGE_HANDLER(WM_SK_EXPORT_MEETING, OnExportMeeting)
    MESSAGE_HANDLER(WM_SK_GOTO_PAGE, OnPageChange)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSelectMeeting(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDeleteMeeting(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnExportMeeting(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPageChange(UINT, WPARAM, LPARAM, BOOL&);
    bool IsMeetingIndex(WPARAM wParam) const;

    CScrollkeepData* m_pData = nullptr;
    CHistorySplitter<false> m_splitter;
    CMeetListCtrl m_list;
    CMeetDetailView m_detail;
    CMeetPageQuery m_query;
    bool m_bSelectionRender = false;
};
