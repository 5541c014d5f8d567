// The group pane's top lists.
#include "GroupLists.h"

void CGroupDayList::Init() {}

bool CGroupDayList::SetGroup(int nGroup)
{
    if (nGroup == -1) {
        return true;
    }
    m_nGroup = nGroup;
    Fill();
    return m_arrDays.GetSize() > 0;
}

void CGroupDayList::Fill() {}

void CGroupDayList::Clear()
{
    m_arrDays.RemoveAll();
    m_nGroup = -1;
}

void CGroupDayList::SelectDate(const BX_DateEx&) {}
void CGroupDayList::NotifySelection() {}

void CGroupByDateView::Init() {}
void CGroupByDateView::RefreshDates() {}
void CGroupByDateView::Clear() {}

CDateListCtrl* CGroupByDateView::GetDateList()
{
    return nullptr;
}
