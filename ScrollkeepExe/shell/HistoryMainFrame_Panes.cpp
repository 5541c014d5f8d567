// CHistoryMainFrame: what the frame asks of the panes, through the content view's getters.
#include "HistoryMainFrame.h"
#include "GroupView.h"
#include "MeetView.h"
#include "P2PHistoryView.h"
#include "PeerListCtrl.h"
#include "ScrollkeepData.h"

void CHistoryMainFrame::ClearP2PPane()
{
    CP2PHistoryView* pView = m_wndContent.GetP2PView();
    if (pView == nullptr)
        return;
    pView->ClearAll();
    // No page, every page button off, the mode kept at person-to-person.
    pView->ResetPages();
}

void CHistoryMainFrame::RefillP2PDates()
{
    if (CP2PHistoryView* pView = m_wndContent.GetP2PView())
        pView->GetByDateView().RefillDates();
}

void CHistoryMainFrame::RefreshGroupDates()
{
    // The group view must exist and have its window before its date list is touched; the other
    // group and meeting helpers keep the same test.
    if (CGroupView* pView = m_wndContent.GetGroupView(); pView != nullptr && pView->IsWindow())
        pView->GetByDateView().RefreshDates();
}

void CHistoryMainFrame::ResetGroupPane(bool bClear)
{
    CGroupView* pView = m_wndContent.GetGroupView();
    if (pView == nullptr || !pView->IsWindow())
        return;
    if (bClear)
        pView->ClearAll();
    pView->Reset();
}

void CHistoryMainFrame::ResetMeetingPane()
{
    CMeetView* pView = m_wndContent.GetMeetView();
    if (pView != nullptr && pView->IsWindow()) {
        // Forced: rows index the meeting array, which may have been rebuilt under the same count.
        if (!pView->GetMeetList().Fill(nullptr, true)) {
            pView->ClearList();
            pView->Reset();
        }
    }
    // Meeting hits point into the array too.
    if (CScrollkeepData* pData = CScrollkeepData::GetInstance())
        pData->RemapSearchMeetingHits();
}

void CHistoryMainFrame::ClearMeetingPane()
{
    CMeetView* pView = m_wndContent.GetMeetView();
    if (pView == nullptr || !pView->IsWindow())
        return;
    pView->ClearList();
    pView->Reset();
}

bool CHistoryMainFrame::IsMeetingRowSelected()
{
    // A meeting row counts only under a meeting-day node, with meetings loaded and a row chosen in
    // the list; GetSelectedMeeting below 0 means none.
    if (m_wndTree.GetSelectedKind() != kViewMeetingDay)
        return false;
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    if (pData == nullptr || pData->m_arrMeetings.GetSize() == 0)
        return false;
    CMeetView* pView = m_wndContent.GetMeetView();
    return pView != nullptr && pView->GetMeetList().IsWindow() &&
           pView->GetMeetList().GetSelectedMeeting() >= 0;
}

void CHistoryMainFrame::SelectP2PDay(int nDay)
{
    if (CP2PHistoryView* pView = m_wndContent.GetP2PView())
        pView->GetPeerDateList().SelectDay(BX_DateEx(nDay));
}

void CHistoryMainFrame::SelectGroupDay(int nDay)
{
    CGroupView* pView = m_wndContent.GetGroupView();
    // A day number that IsValidDays rejects selects nothing.
    if (pView != nullptr && pView->IsWindow() && BX_DateEx::IsValidDays(nDay))
        pView->GetDayList().SelectDate(BX_DateEx(nDay));
}

void CHistoryMainFrame::NotifyPeerListSelection()
{
    if (CP2PHistoryView* pView = m_wndContent.GetP2PView())
        pView->GetPeerList().NotifySelection();
}

void CHistoryMainFrame::SelectMeetingRow(int nIndex)
{
    CMeetView* pView = m_wndContent.GetMeetView();
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    // An index outside the meeting array, such as 3 when it holds 3 meetings, selects nothing.
    if (pView == nullptr || !pView->IsWindow() || pData == nullptr || nIndex < 0 ||
        nIndex >= pData->m_arrMeetings.GetSize())
        return;
    pView->GetMeetList().SelectIndex(nIndex);
}

void CHistoryMainFrame::OpenSearchResult(const CSearchResult& result)
{
    // m_nKind decides how the targets are read: a person hit holds the ID's two parts in
    // m_nTarget1 and m_nTarget2, a group hit the group number in m_nTarget1, and any other kind a
    // meeting index in m_nTarget1. In each case the day comes from m_dtSend, and the list follows
    // only when the tree moved to the hit's node.
    switch (result.m_nKind) {
        case SEARCH_HIT_PERSON: {
            const CUserID peer(static_cast<DWORD>(result.m_nTarget1),
                               static_cast<DWORD>(result.m_nTarget2));
            if (m_wndTree.SelectPerson(peer))
                SelectP2PDay(result.m_dtSend.m_nDays);
            break;
        }
        case SEARCH_HIT_GROUP:
            if (m_wndTree.SelectGroup(result.m_nTarget1))
                SelectGroupDay(result.m_dtSend.m_nDays);
            break;
        default:
            // A meeting deleted since the search has no row to go to.
            if (result.m_nTarget1 < 0)
                break;
            if (m_wndTree.SelectMeetingDate(BX_DateEx(result.m_dtSend.m_nDays)))
                SelectMeetingRow(result.m_nTarget1);
            break;
    }
}
