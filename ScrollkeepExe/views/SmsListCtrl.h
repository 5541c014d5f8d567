// CSmsListCtrl: the list of days with SMS messages meant for the content view's SMS pane, with the
// export and the deletion of the selected day. Nothing in the viewer fills it or shows its pane;
// it is complete and tested directly.
//
// Rows carry their day number: a day is deleted by that number, never by reading back its text
// (whose format is a translation's). A day the store refused to delete keeps its row. The list
// takes the store from its parent (SetStore). Parent chain: content view -> SMS pane -> list.
// UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "BX_DateTimeEx.h"
#include "ItemListCtrl.h"
#include "WinKit/ImageList.h"

class CScrollkeepData;

class CSmsListItem : public CListItem {
public:
    CSmsListItem(CItemListCtrl* pOwner, int nDay) : CListItem(pOwner), m_nDay(nDay) {}
    int m_nDay;
};

class CSmsListCtrl : public CItemListCtrl {
public:
    ~CSmsListCtrl() override;

    void SetStore(CScrollkeepData* pData) { m_pData = pData; }
    void Init();
    void CreateImageList();
    // Appends a row for the day (its text made from the date format string 37); the index or -1.
    int AddDay(const BX_DateEx& day);
    // True when the file was written whole.
    bool ExportSelectedDay();
    // False when no row is selected (or there is no store).
    bool DeleteSelectedDay();
    int GetShownDay() const { return m_nShownDay; }

    void OnItemChanged(NMLISTVIEW* pInfo) override;
    DWORD OnSubItemPrePaint(int idCtrl, LPNMCUSTOMDRAW pNMCD) override
    {
        return CItemListCtrl::OnSubItemPrePaint(idCtrl, pNMCD);
    }

private:
    LRESULT SendToContentView(UINT uMsg, WPARAM wParam, LPARAM lParam);
    CSmsListItem* GetSelectedRow(int& nIndex) const;

    CScrollkeepData* m_pData = nullptr;
    int m_nShownDay = 0;
    WinKit::CImageList m_images;
};
