// CPeerListCtrl: the peers with whom the owner exchanged messages on one day (right side of the
// person-to-person by-date browser), latest conversation first. Rows are CPeerListItem objects.
// Choosing a row sends WM_SK_SHOW_CONVERSATION (day, peer) to the person pane, the list's third
// ancestor; a double click sends WM_SK_OPEN_PERSON_DAY to the main window. UI thread only.
#pragma once

#include <windows.h>

#include "BX_DateTimeEx.h"
#include "ItemListCtrl.h"
#include "UserID.h"

class CScrollkeepData;

class CPeerListItem : public CListItem {
public:
    explicit CPeerListItem(CItemListCtrl* pOwner) : CListItem(pOwner) {}
    void OnDblClick(POINT ptScreen) override;

    CUserID m_id;
    BX_DateEx m_date;  // the day of the peer's last message of the day
    BX_TimeEx m_time;  // its time
};

// Window-free: the order of the rows, latest last message first; 0 for equal keys (the sort keeps
// their order).
int ComparePeerRows(const BX_DateEx& dateA, const BX_TimeEx& timeA, const BX_DateEx& dateB,
                    const BX_TimeEx& timeB);

class CPeerListCtrl : public CItemListCtrl {
public:
    void SetData(CScrollkeepData* pData) { m_pData = pData; }

    void InitColumns();
    // Lists the peers of the day from the person day index and selects row 0; true.
    bool FillForDay(int nDay);
    // Sends WM_SK_SHOW_CONVERSATION for the selected row when the list is visible.
    void NotifySelection();
    // The same; true when it was sent.
    bool NotifySelectionIfAny();
    // Sends the selected row's day and peer to the main window (WM_SK_OPEN_PERSON_DAY).
    void OpenSelected();

    void OnItemChanged(NMLISTVIEW* pInfo) override;

private:
    bool SendRow(int nRow);

    CScrollkeepData* m_pData = nullptr;
};
