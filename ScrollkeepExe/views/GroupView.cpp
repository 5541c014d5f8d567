// CGroupView and its detail view.
#include "GroupView.h"

void CGroupDetailView::ShowMembers(int nGroup)
{
    m_nShownGroup = nGroup;
}

void CGroupDetailView::Clear()
{
    m_nShownGroup = -1;
}

void CGroupView::SetStore(CScrollkeepData* pData)
{
    m_pData = pData;
    m_dayList.SetStore(pData);
    m_byDate.SetStore(pData);
    m_detail.SetStore(pData);
}

void CGroupView::InitLists() {}
void CGroupView::SetMode(bool) {}
void CGroupView::Refresh() {}

int CGroupView::Reset()
{
    return 1;
}

void CGroupView::ClearAll()
{
    m_dayList.Clear();
    m_byDate.Clear();
    m_detail.Clear();
}
