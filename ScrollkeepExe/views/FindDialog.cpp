#include "FindDialog.h"

#include "DialogBackground.h"
#include "ViewerMessages.h"
#include "WinKit/Controls.h"
#include "WinKit/ImageList.h"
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

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

const UINT kFontFaceString = 40;
const int kFontHeight = 12;
const UINT kBitmapSearch = 146;
const UINT kBitmapRestore = 148;
const UINT kBitmapBackup = 149;

// The strips of the bar's pictures hold normal, hover and pushed, in that order.
void SetStripImages(WinKit::CBitmapButton& btn)
{
    btn.SetImages(0, 2, 1, -1);
}

// A picture button of the bar: the template gives its size (no auto-size), the strip its
// pictures. Without its picture the button keeps the system's look.
void SetUpToolButton(WinKit::CBitmapButton& btn, HWND hButton, UINT nBitmapID, UINT nTipID)
{
    if (hButton == nullptr)
        return;
    WinKit::CImageList images;
    if (!images.CreateFromBitmap(nBitmapID, 25, 24, ILC_COLOR24, 3, CLR_NONE))
        return;
    if (!btn.SubclassWindow(hButton)) {
        images.Destroy();
        return;
    }
    btn.SetBitmapButtonExtendedStyle(WinKit::BMPBTN_HOVER);
    btn.SetImageList(images.Detach());
    SetStripImages(btn);
    btn.SetToolTipText(ResString(nTipID));
}

}  // namespace

CFindDialog::CFindDialog() = default;

LRESULT CFindDialog::OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (!PaintDialogBackground(m_hWnd, reinterpret_cast<HDC>(wParam))) {
        bHandled = FALSE;
        return 0;
    }
    return 1;
}

LRESULT CFindDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    SetUpToolButton(m_btnRestore, GetDlgItem(1010), kBitmapRestore, 44);
    SetUpToolButton(m_btnBackup, GetDlgItem(1011), kBitmapBackup, 45);

    // The labels keep the template's text. They draw no background of their own, so the bar
    // must paint its picture under them too: a bar that clips its children would leave them on
    // whatever the screen held before.
    ModifyStyle(WS_CLIPCHILDREN, 0);
    const CStringW strFace = ResString(kFontFaceString);
    const int nLabelIDs[3] = {1006, 1007, 1008};
    for (int i = 0; i < 3; ++i) {
        HWND hLabel = GetDlgItem(nLabelIDs[i]);
        if (hLabel != nullptr && m_lblLabels[i].SubclassWindow(hLabel))
            m_lblLabels[i].SetFont(strFace, kFontHeight, RGB(0, 0, 0), 0);
    }

    WinKit::CComboBox category(GetDlgItem(1000));
    AddResString(category, 34, 0);
    AddResString(category, 11, 1);
    AddResString(category, 12, 2);
    AddResString(category, 50, 3);
    category.SetCurSel(0);
    WinKit::CComboBox item(GetDlgItem(1001));
    AddResString(item, 34, 0);
    item.SetCurSel(0);
    const CStringW strSearch = ResString(41);
    HWND hSearch = GetDlgItem(1003);
    if (hSearch != nullptr) {
        ::SetWindowTextW(hSearch, strSearch);
        WinKit::CImageList images;
        if (images.CreateFromBitmap(kBitmapSearch, 42, 21, ILC_COLOR24, 3, CLR_NONE)) {
            if (m_btnSearch.SubclassWindow(hSearch)) {
                m_btnSearch.SetTextFont(kFontFaceString, kFontHeight);
                const COLORREF clrBlack = RGB(0, 0, 0);
                m_btnSearch.SetTextColors(RGB(255, 255, 255), clrBlack, clrBlack, clrBlack);
                m_btnSearch.SetImageList(images.Detach());
                SetStripImages(m_btnSearch);
                m_btnSearch.SetToolTipText(strSearch);
            } else {
                images.Destroy();
            }
        }
    }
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
