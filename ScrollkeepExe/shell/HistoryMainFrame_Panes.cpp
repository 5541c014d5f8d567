// CHistoryMainFrame: what the frame asks of the panes, through the content view's getters.
#include "HistoryMainFrame.h"
#include "ScrollkeepData.h"

void CHistoryMainFrame::ClearP2PPane() {}

void CHistoryMainFrame::RefillP2PDates() {}

void CHistoryMainFrame::RefreshGroupDates() {}

void CHistoryMainFrame::ResetGroupPane(bool) {}

void CHistoryMainFrame::ResetMeetingPane() {}

void CHistoryMainFrame::ClearMeetingPane() {}

void CHistoryMainFrame::SelectP2PDay(int) {}

void CHistoryMainFrame::SelectGroupDay(int) {}

void CHistoryMainFrame::NotifyPeerListSelection() {}

void CHistoryMainFrame::SelectMeetingRow(int) {}

void CHistoryMainFrame::OpenSearchResult(const CSearchResult& result)
{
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
