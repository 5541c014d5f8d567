// The two lists of the group pane's top half: the by-date browser CGroupByDateView (days with
// group messages on the left, the groups of the chosen day on the right) while the groups root is
// selected, and CGroupDayList (the days of one group) while a group is selected. Choosing a row in
// either tells the group pane which group day to show (5037, day and group).
//
// Parent chains the messages rely on: group pane -> splitter -> day list or browser -> group list.
// UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "BX_DateTimeEx.h"
#include "BX_Plex.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

class CScrollkeepData;
class CDateListCtrl;

// The days of one group, newest first, with the group's name, number and member count; rows are
// supplied on demand (owner data). Delete and export of one day go through its context menu.
class CGroupDayList : public WinKit::CWindowImpl<CGroupDayList> {
public:
    DECLARE_WND_SUPERCLASS(L"scrollkeep_GroupDayList", WC_LISTVIEWW)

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

    int GetGroup() const { return m_nGroup; }
    const BX_Array<int>& GetDays() const { return m_arrDays; }

    BEGIN_MSG_MAP(CGroupDayList)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

protected:
    CScrollkeepData* m_pData = nullptr;
    BX_Array<int> m_arrDays;
    int m_nGroup = -1;
    CStringW m_strGroupName;
};

// Days with group messages on the left (CDateListCtrl), the groups of the chosen day on the right.
class CGroupByDateView : public WinKit::CWindowImpl<CGroupByDateView> {
public:
    DECLARE_WND_CLASS_EX(L"scrollkeep_GroupByDateView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    void SetStore(CScrollkeepData* pData) { m_pData = pData; }
    void Init();
    // Refills the date list from the store's group day index (forced).
    void RefreshDates();
    void Clear();
    // The date list; null until the browser's window exists.
    CDateListCtrl* GetDateList();

    BEGIN_MSG_MAP(CGroupByDateView)
    END_MSG_MAP()

protected:
    CScrollkeepData* m_pData = nullptr;
};
