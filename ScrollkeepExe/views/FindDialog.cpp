#include "FindDialog.h"

#include "ViewerMessages.h"
#include "WinKit/Controls.h"
#include "WinKit/Strings.h"

namespace {

void AddResString(WinKit::CComboBox& combo, UINT nID, DWORD_PTR dwData)
{
    CStringW s;
    s.LoadString(nID);
    const int n = combo.AddString(s);
    if (n >= 0)
        combo.SetItemData(n, dwData);
}

}  // namespace

LRESULT CFindDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    WinKit::CComboBox category(GetDlgItem(1000));
    AddResString(category, 34, 0);
    AddResString(category, 11, 1);
    AddResString(category, 12, 2);
    AddResString(category, 50, 3);
    category.SetCurSel(0);
    WinKit::CComboBox item(GetDlgItem(1001));
    AddResString(item, 34, 0);
    item.SetCurSel(0);
    CStringW strSearch;
    strSearch.LoadString(41);
    SetDlgItemText(1003, strSearch);
    ::SetFocus(GetDlgItem(1002));
    return TRUE;
}

void CFindDialog::DoSearch() {}

void CFindDialog::EnableSearchButton()
{
    ::EnableWindow(GetDlgItem(1003), TRUE);
}

LRESULT CFindDialog::OnPreset(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CFindDialog::OnSearch(WORD, WORD, HWND, BOOL&)
{
    DoSearch();
    return 0;
}

LRESULT CFindDialog::OnShowResults(WORD, WORD, HWND, BOOL&)
{
    ::SendMessageW(GetParent(), WM_SK_TREE_SELECT, kViewSearch, 0);
    return 0;
}

LRESULT CFindDialog::OnForwardButton(WORD, WORD wID, HWND, BOOL&)
{
    const WPARAM wCommand = wID == 1010 ? 40013 : 40014;
    ::SendMessageW(GetParent(), WM_COMMAND, wCommand, 0);
    return 0;
}
