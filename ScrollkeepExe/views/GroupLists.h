// The two lists of the group pane's top half: the by-date browser CGroupByDateView (days with
// group messages on the left, the groups of the chosen day on the right) while the groups root is
// selected, and CGroupDayList (the days of one group) while a group is selected. Choosing a row in
// either tells the group pane which group day to show (WM_SK_DAY_CHOSEN, day and group).
//
// Parent chains the messages rely on: group pane -> splitter -> day list or browser -> group list
// (the group list's third ancestor and the day list's second are the pane). UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "BX_DateTimeEx.h"
#include "BX_Plex.h"
#include "DateListCtrl.h"
#include "ItemListCtrl.h"
#include "SkinHeaderCtrl.h"
#include "ViewerMessages.h"
#include "WinKit/ImageList.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

class CScrollkeepData;
class CGroupListCtrl;

// A row of the group list: a group with messages on the list's day, and the time of its last one.
class CGroupListItem : public CListItem {
public:
    explicit CGroupListItem(CGroupListCtrl* pOwner);
    void OnDblClick(POINT ptScreen) override;

    int m_nGroup = 0;
    BX_DateEx m_day;
    BX_TimeEx m_time;
};

// The groups that have messages on one day, the group with the latest last message first.
class CGroupListCtrl : public CItemListCtrl {
public:
    void SetStore(CScrollkeepData* pData) { m_pData = pData; }
    void Init();
    bool Fill(int nDay);
    // Opens the selected row's group day in the tree (WM_SK_OPEN_GROUP_DAY to the main window)
    // while the list is visible; the main window's answer, 0 when nothing was sent.
    LRESULT OpenSelected();
    void OnItemChanged(NMLISTVIEW* pInfo) override;

private:
    CScrollkeepData* m_pData = nullptr;
};

// The days of one group, newest first, with the group's name, number and member count; rows are
// supplied on demand (owner data). Delete and export of one day go through its context menu.
class CGroupDayList : public WinKit::CWindowImpl<CGroupDayList> {
public:
    DECLARE_WND_SUPERCLASS(L"scrollkeep_GroupDayList", WC_LISTVIEWW)

    CGroupDayList();
    ~CGroupDayList() override;

    void SetStore(CScrollkeepData* pData) { m_pData = pData; }
    void Init();
    // -1 answers true and changes nothing; else the group is stored and filled: true when it has
    // any day.
    bool SetGroup(int nGroup);
    void Fill();
    // Empties the rows, the days and the group (-1).
    void Clear();
    void SelectDate(const BX_DateEx& day);
    void NotifySelection();
    int ReturnMinusOne() const { return -1; }
    bool ReturnTrue() const { return true; }
    void OnDelete();
    void OnExport();

    int GetGroup() const { return m_nGroup; }
    const BX_Array<int>& GetDays() const { return m_arrDays; }
    int GetSelectedRow() const;
    // The text of a day as the first column shows it.
    CStringW FormatDay(int nDay) const;

    enum : WORD { ID_DELETE_DAY = 40038, ID_EXPORT_DAY = 40039 };

    BEGIN_MSG_MAP(CGroupDayList)
    REFLECTED_NOTIFY_CODE_HANDLER(LVN_GETDISPINFOW, OnGetDispInfo)
    REFLECTED_NOTIFY_CODE_HANDLER(LVN_ITEMCHANGED, OnItemChanged)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_RCLICK, OnRClick)
    REFLECTED_NOTIFY_CODE_HANDLER(NM_CUSTOMDRAW, OnCustomDraw)
    COMMAND_ID_HANDLER(ID_DELETE_DAY, OnDeleteCmd)
    COMMAND_ID_HANDLER(ID_EXPORT_DAY, OnExportCmd)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

private:
    LRESULT OnGetDispInfo(int, LPNMHDR pnmh, BOOL&);
    LRESULT OnItemChanged(int, LPNMHDR pnmh, BOOL&);
    LRESULT OnRClick(int, LPNMHDR pnmh, BOOL&);
    LRESULT OnCustomDraw(int, LPNMHDR pnmh, BOOL&);
    LRESULT OnDeleteCmd(WORD, WORD, HWND, BOOL&);
    LRESULT OnExportCmd(WORD, WORD, HWND, BOOL&);
    void SelectRow(int nRow);
    LRESULT SendToPane(UINT uMsg, WPARAM wParam, LPARAM lParam);
    CStringW MemberCountText();

    CScrollkeepData* m_pData = nullptr;
    BX_Array<int> m_arrDays;
    int m_nGroup = -1;
    CStringW m_strGroupName;
    CStringW m_strDateFormat;
    CSkinHeaderCtrl m_header;
    WinKit::CImageList m_images;
};

// Days with group messages on the left (CDateListCtrl), the groups of the chosen day on the right.
class CGroupByDateView : public WinKit::CWindowImpl<CGroupByDateView> {
public:
    DECLARE_WND_CLASS_EX(L"scrollkeep_GroupByDateView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    void SetStore(CScrollkeepData* pData);
    void Init();
    // Refills the date list from the store's group day index (forced).
    void RefreshDates();
    void Clear();
    // The date list; a window once the browser's window exists.
    CDateListCtrl* GetDateList() { return &m_dateList; }
    CGroupListCtrl& GetGroupList() { return m_groupList; }

    BEGIN_MSG_MAP(CGroupByDateView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_SK_DAY_CHOSEN, OnDateSelected)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnDateSelected(UINT, WPARAM wParam, LPARAM, BOOL&);
    void Layout();

    CScrollkeepData* m_pData = nullptr;
    CDateListCtrl m_dateList;
    CGroupListCtrl m_groupList;
};
