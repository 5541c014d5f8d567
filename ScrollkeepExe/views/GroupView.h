// CGroupView: the content view's pane for group history. A horizontal splitter holds on top the
// by-date browser (groups root selected) or one group's day list (a group selected), below the
// detail view with the chosen group day's messages a page of 200 at a time and the group's
// members on the right.
//
// The pane takes the store from its parent (SetStore before the window is created). Messages:
// 5037 show a day, 5047 export a day, 5048 delete a day (1 when the group has no history left,
// after 5049 went to the main window), 5059 change the page. UI thread only.
#pragma once

#include <windows.h>

#include "GroupLists.h"
#include "WinKit/WindowImpl.h"

class CScrollkeepData;

// The lower half: the message host on the left, the member list on the right.
class CGroupDetailView : public WinKit::CWindowImpl<CGroupDetailView> {
public:
    DECLARE_WND_CLASS_EX(L"scrollkeep_GroupDetailView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    void SetStore(CScrollkeepData* pData) { m_pData = pData; }
    void ShowMembers(int nGroup);
    // Clears the view and the member list; no group shown.
    void Clear();
    int GetShownGroup() const { return m_nShownGroup; }

    BEGIN_MSG_MAP(CGroupDetailView)
    END_MSG_MAP()

protected:
    CScrollkeepData* m_pData = nullptr;
    int m_nShownGroup = -1;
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

    BEGIN_MSG_MAP(CGroupView)
    END_MSG_MAP()

private:
    CScrollkeepData* m_pData = nullptr;
    CGroupDayList m_dayList;
    CGroupByDateView m_byDate;
    CGroupDetailView m_detail;
};
