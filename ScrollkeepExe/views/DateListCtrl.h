// CDateListCtrl: the one-column list of days with history on the left of both by-date browsers
// (person-to-person and group), newest first. The owner creates it as an owner-data report list;
// the list holds only day numbers and makes each row's text when the list view asks for it.
// Choosing a day posts WM_SK_DAY_CHOSEN (day, 0) to the parent. UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "HistoryDB.h"
#include "SkinHeaderCtrl.h"
#include "WinKit/Controls.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

// Window-free: the day keys of a day index, newest first.
std::vector<int> SortedDaysDesc(const CP2PDayMap& map);
std::vector<int> SortedDaysDesc(const CGroupDayMap& map);
// Index of nDay in a descending array (binary search), -1 when it is not there.
int FindDayDesc(const std::vector<int>& days, int nDay);

class CDateListCtrl : public WinKit::CWindowImpl<CDateListCtrl, WinKit::CListViewCtrl> {
public:
    CDateListCtrl();
    ~CDateListCtrl() override;

    DECLARE_WND_SUPERCLASS(L"scrollkeep_DateListCtrl", WC_LISTVIEWW)

    // Fills from a day index: a list that has rows keeps them unless bForce. Then row 0 (the
    // newest day) is selected, which posts its day to the parent.
    void FillFromMap(const CP2PDayMap& map, bool bForce);
    void FillFromMap(const CGroupDayMap& map, bool bForce);
    // The same without selecting a row.
    void FillFromMapNoSelect(const CP2PDayMap& map, bool bForce);
    void FillFromMapNoSelect(const CGroupDayMap& map, bool bForce);
    // Removes a listed day; with days left row 0 is selected (its day is posted). A day that is
    // not listed changes nothing.
    void RemoveDay(const BX_DateEx& day);
    // With no selected row selects row 0; with one, posts its day again.
    void OnSelectCurrent();
    // Drops every row and day.
    void Clear();

    const std::vector<int>& GetDays() const noexcept { return m_days; }

    BEGIN_MSG_MAP(CDateListCtrl)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SK_SELECT_CURRENT_DAY, OnSelectCurrentMsg)
    MESSAGE_HANDLER(WinKit::OcmBase + WM_NOTIFY, OnReflectedNotify)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    enum : UINT { WM_SK_SELECT_CURRENT_DAY = 5061 };

private:
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSelectCurrentMsg(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    void SetDays(std::vector<int> days, bool bForce, bool bSelect);
    void SelectFirst();

    std::vector<int> m_days;  // descending
    CSkinHeaderCtrl m_wndHeader;
    CStringW m_strDateFormat;
};
