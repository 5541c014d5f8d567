// CHistoryContentView: the right-hand side of the main window, which shows one pane at a time
// (person-to-person, group, meeting, search results).
//
// PLACEHOLDER until the content view's own unit lands: it keeps the pane that the last switch
// chose and paints that pane's name, so the main window can be built and driven. The panes, the
// search worker and the refresh operations come with the real unit.
//
// Created by the main frame as the right pane of its splitter; UI thread only.
#pragma once

#include <windows.h>

#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

class CHistoryContentView : public WinKit::CWindowImpl<CHistoryContentView> {
public:
    DECLARE_WND_CLASS_EX(L"scrollkeep_ContentView", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW)

    // First filling of the panes, once while the main window is built; true.
    bool RefreshAll();
    // Shows the pane of the kind in the low 16 bits; a code whose high 16 bits are 1 is the tree's
    // selecting form and is ignored (the tree's own notice follows).
    void SwitchView(int nCode, LPARAM lParam);
    // Selects the meeting whose key ("%s%d" of initiator ID text and meeting number) is given in
    // the meeting pane's list; false when no row has it.
    bool SelectMeetingByKey(const wchar_t* pszKey);
    void ClearSearchResults() {}
    void RefreshP2PIfVisible() {}
    void RefreshGroupIfVisible() {}
    void RefreshP2PAndGroups() {}
    bool ExportMeeting() { return false; }
    bool DeleteMeeting() { return false; }
    bool ReturnFalse() { return false; }
    bool GroupPaneHasSelection() { return false; }
    void OnP2PCommand() {}

    int GetShownKind() const noexcept { return m_nShownKind; }
    LPARAM GetShownParam() const noexcept { return m_lShownParam; }
    const CStringW& GetSelectedMeetingKey() const noexcept { return m_strMeetingKey; }

    BEGIN_MSG_MAP(CHistoryContentView)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& bHandled);

    int m_nShownKind = 1;
    LPARAM m_lShownParam = 0;
    bool m_bFirstSwitch = true;
    CStringW m_strMeetingKey;
};
