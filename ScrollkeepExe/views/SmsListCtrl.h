// CSmsListCtrl: the list of days with SMS messages meant for the content view's SMS pane, with the
// export and the deletion of the selected day. Nothing in the viewer fills it or shows its pane;
// it is complete and tested directly.
//
// Rows carry their day number: a day is deleted by that number, never by reading back its text.
// The list takes the store from its parent (SetStore). UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "WinKit/WindowImpl.h"

class CScrollkeepData;

class CSmsListCtrl : public WinKit::CWindowImpl<CSmsListCtrl> {
public:
    DECLARE_WND_SUPERCLASS(L"scrollkeep_SmsListCtrl", WC_LISTVIEWW)

    void SetStore(CScrollkeepData* pData) { m_pData = pData; }
    void Init();
    // True when the file was written whole.
    bool ExportSelectedDay();
    // False when no row is selected (or there is no store).
    bool DeleteSelectedDay();

    BEGIN_MSG_MAP(CSmsListCtrl)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

protected:
    CScrollkeepData* m_pData = nullptr;
};
