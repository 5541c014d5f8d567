// CMeetView: the content view's pane for meetings. A horizontal splitter holds on top the meeting
// list (one row per meeting of one day or of all days, newest first), below the detail view with
// the chosen meeting's messages a page of 200 at a time and its attendees on the right.
//
// The pane takes the store from its parent (SetStore before the window is created). Messages:
// 4032 show a meeting, 5044 delete one (5046 to the main window when it was its day's last), 5045
// export one, 5059 change the page. UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "BX_DateTimeEx.h"
#include "WinKit/WindowImpl.h"

class CScrollkeepData;

// Rows are supplied on demand: row r shows the meeting at index base - r of the store's meeting
// array (oldest first), so rows run newest first.
class CMeetListCtrl : public WinKit::CWindowImpl<CMeetListCtrl> {
public:
    DECLARE_WND_SUPERCLASS(L"scrollkeep_MeetListCtrl", WC_LISTVIEWW)

    void SetStore(CScrollkeepData* pData) { m_pData = pData; }
    void Init();
    // The meetings of a day (or all with null); false when nothing changed or there are none.
    bool Fill(const BX_DateEx* pDate, bool bForce);
    void SelectByKey(const wchar_t* pszKey);
    void SelectIndex(int nMeetingIndex);
    bool DeleteSelected();
    bool ExportSelected();

    int GetShownDate() const { return m_nShownDate; }
    int GetBaseIndex() const { return m_nBase; }

    BEGIN_MSG_MAP(CMeetListCtrl)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

protected:
    CScrollkeepData* m_pData = nullptr;
    int m_nShownDate = -1;
    int m_nLastSelected = -1;
    int m_nBase = -1;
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

    BEGIN_MSG_MAP(CMeetView)
    END_MSG_MAP()

private:
    CScrollkeepData* m_pData = nullptr;
    CMeetListCtrl m_list;
};
