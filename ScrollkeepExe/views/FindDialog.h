// CFindDialog: the search bar, a modeless child dialog (template 103) under the command bar.
//
// The user picks a category and an item within it, types a text and starts the search: the bar
// sends a SearchRequest to its parent (4026), which starts the worker; a refusal is reported. The
// item combo's data indexes the bar's array of search items, so a person is kept by its whole ID.
// A tree selection presets category and item (5056). The store comes from SetData.
//
// Looks: the bar's background picture (bitmap 147) behind black labels, picture buttons for
// restore and backup, and the search button's picture with its caption over it; the results
// button wears the same picture widened to its caption. The row is laid out at creation: each
// label as wide as its text, just before its control, the buttons centred on the row. Captions
// and labels have 12-pixel characters. A missing picture leaves that part with the system's look.
//
// Created by the main frame; UI thread only.
#pragma once

#include <windows.h>

#include <vector>

#include "ScrollkeepData.h"
#include "SkinBitmapButton.h"
#include "SkinLabel.h"
#include "TipComboBox.h"
#include "WinKit/BitmapButton.h"
#include "WinKit/Dialog.h"

class CFindDialog : public WinKit::CDialogImpl<CFindDialog> {
public:
    enum { IDD = 103 };

    // Starts a search from the bar's text (the main window's search command calls it too).
    void DoSearch();
    // The running search has ended: the search button may be used again.
    void EnableSearchButton();

    CFindDialog();
    ~CFindDialog() override;

    void SetData(CScrollkeepData* pData) { m_pData = pData; }
    // Refills the item combo for the category combo's selection.
    void OnCategoryChange();
    const CStringW& GetSearchText() const noexcept { return m_strSearch; }
    // The search item of an item combo entry (its data indexes this array).
    const std::vector<CScrollkeepData::CSearchItem>& GetItems() const noexcept { return m_items; }

    const WinKit::CBitmapButton& GetRestoreButton() const noexcept { return m_btnRestore; }
    const WinKit::CBitmapButton& GetBackupButton() const noexcept { return m_btnBackup; }
    const CSkinBitmapButton& GetSearchButton() const noexcept { return m_btnSearch; }
    const CSkinBitmapButton& GetResultsButton() const noexcept { return m_btnResults; }
    const CSkinLabel& GetLabel(int i) const { return m_lblLabels[i]; }

    BEGIN_MSG_MAP(CFindDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(5056, OnPreset)
    COMMAND_HANDLER(1000, CBN_SELCHANGE, OnCategoryChanged)
    COMMAND_ID_HANDLER(1003, OnSearch)
    COMMAND_ID_HANDLER(1004, OnShowResults)
    COMMAND_ID_HANDLER(1010, OnForwardButton)
    COMMAND_ID_HANDLER(1011, OnForwardButton)
    // The picture buttons paint themselves from their reflected WM_DRAWITEM.
    REFLECT_NOTIFICATIONS()
    ALT_MSG_MAP(1)
    MESSAGE_HANDLER(WM_CHAR, OnEditChar)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnPreset(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSearch(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnCategoryChanged(WORD, WORD, HWND, BOOL&);
    LRESULT OnEditChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    int AddItem(HWND hCombo, const wchar_t* pszText, const CScrollkeepData::CSearchItem& item);
    // The item of an entry of the item combo; m_items.size() when there is none.
    size_t ItemOfEntry(HWND hCombo, int nEntry) const;
    void FillPeers(HWND hCombo);
    void FillMeetingDates(HWND hCombo);
    void FillGroups(HWND hCombo);
    LRESULT OnShowResults(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnForwardButton(WORD, WORD wID, HWND, BOOL& bHandled);
    void SetUpResultsButton();
    void LayOutRow();

    WinKit::CBitmapButton m_btnRestore;
    WinKit::CBitmapButton m_btnBackup;
    CSkinLabel m_lblLabels[3];
    CSkinBitmapButton m_btnSearch;
    CSkinBitmapButton m_btnResults;
    CTipComboBox m_cmbCategory;
    CTipComboBox m_cmbItem;
    WinKit::CContainedWindow m_edtSearch;
    CScrollkeepData* m_pData = nullptr;
    CStringW m_strSearch;
    std::vector<CScrollkeepData::CSearchItem> m_items;  // item combo entry -> search item
    bool m_bSortedItems = false;  // a sorted item combo keeps each entry's item in its data
};
