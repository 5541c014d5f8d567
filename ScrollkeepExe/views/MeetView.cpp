// CMeetView and its meeting list.
#include "MeetView.h"

void CMeetListCtrl::Init() {}

bool CMeetListCtrl::Fill(const BX_DateEx*, bool)
{
    return false;
}

void CMeetListCtrl::SelectByKey(const wchar_t*) {}
void CMeetListCtrl::SelectIndex(int) {}

bool CMeetListCtrl::DeleteSelected()
{
    return true;
}

bool CMeetListCtrl::ExportSelected()
{
    return true;
}

void CMeetView::SetStore(CScrollkeepData* pData)
{
    m_pData = pData;
    m_list.SetStore(pData);
}

void CMeetView::InitList() {}

int CMeetView::Reset()
{
    return 1;
}

void CMeetView::ClearList() {}
