#include "FindDialog.h"

#include "ViewerResources.h"

#include "SearchRequest.h"

#include "DialogBackground.h"
#include "ViewerMessages.h"
#include "WinKit/Controls.h"
#include "WinKit/ImageList.h"
#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"

#include <commctrl.h>

#include <vector>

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
// Twelve pixels of character height. The face of string 40 has no internal leading, so this is
// its 12-pixel cell; a stand-in face (where that one is not installed) keeps its letters 12
// pixels high instead of shrinking them into the cell.
const int kFontHeight = -12;
const UINT kBitmapSearch = 146;
const UINT kBitmapRestore = 148;
const UINT kBitmapBackup = 149;
const UINT kBitmapArrow = 127;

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

// The search button's strip (nImages pictures of cxFrom by cy side by side) widened to cxTo per
// picture: the rounded ends are copied and the middle stretched, so a longer caption gets the
// same face. Null when the bitmap cannot be loaded.
HIMAGELIST WidenedStrip(UINT nBitmapID, int cxFrom, int cy, int nImages, int cxTo)
{
    const int cxEnd = 6;
    if (cxFrom <= 2 * cxEnd || cxTo <= 2 * cxEnd)
        return nullptr;
    HBITMAP hStrip = static_cast<HBITMAP>(::LoadImageW(WinKit::GetResourceInstance(),
                                                       MAKEINTRESOURCEW(nBitmapID), IMAGE_BITMAP,
                                                       0, 0, LR_CREATEDIBSECTION));
    if (hStrip == nullptr)
        return nullptr;
    HDC hScreen = ::GetDC(nullptr);
    HDC hFrom = ::CreateCompatibleDC(hScreen);
    HDC hTo = ::CreateCompatibleDC(hScreen);
    HBITMAP hWide = ::CreateCompatibleBitmap(hScreen, cxTo * nImages, cy);
    ::ReleaseDC(nullptr, hScreen);
    HIMAGELIST hList = nullptr;
    if (hFrom != nullptr && hTo != nullptr && hWide != nullptr) {
        HGDIOBJ hOldFrom = ::SelectObject(hFrom, hStrip);
        HGDIOBJ hOldTo = ::SelectObject(hTo, hWide);
        ::SetStretchBltMode(hTo, COLORONCOLOR);
        for (int i = 0; i < nImages; ++i) {
            const int xFrom = i * cxFrom;
            const int xTo = i * cxTo;
            ::BitBlt(hTo, xTo, 0, cxEnd, cy, hFrom, xFrom, 0, SRCCOPY);
            ::StretchBlt(hTo, xTo + cxEnd, 0, cxTo - 2 * cxEnd, cy, hFrom, xFrom + cxEnd, 0,
                         cxFrom - 2 * cxEnd, cy, SRCCOPY);
            ::BitBlt(hTo, xTo + cxTo - cxEnd, 0, cxEnd, cy, hFrom, xFrom + cxFrom - cxEnd, 0,
                     SRCCOPY);
        }
        ::SelectObject(hTo, hOldTo);
        ::SelectObject(hFrom, hOldFrom);
        hList = ::ImageList_Create(cxTo, cy, ILC_COLOR24, nImages, 3);
        if (hList != nullptr && ::ImageList_Add(hList, hWide, nullptr) < 0) {
            ::ImageList_Destroy(hList);
            hList = nullptr;
        }
    }
    if (hWide != nullptr)
        ::DeleteObject(hWide);
    if (hTo != nullptr)
        ::DeleteDC(hTo);
    if (hFrom != nullptr)
        ::DeleteDC(hFrom);
    ::DeleteObject(hStrip);
    return hList;
}

// The width of a text in a font.
int TextWidth(HFONT hFont, const CStringW& strText)
{
    HDC hDC = ::GetDC(nullptr);
    HGDIOBJ hOld = hFont != nullptr ? ::SelectObject(hDC, hFont) : nullptr;
    SIZE size{};
    ::GetTextExtentPoint32W(hDC, strText.GetString(), strText.GetLength(), &size);
    if (hOld != nullptr)
        ::SelectObject(hDC, hOld);
    ::ReleaseDC(nullptr, hDC);
    return size.cx;
}

CStringW WindowText(HWND hWnd)
{
    CStringW strText;
    const int n = ::GetWindowTextLengthW(hWnd);
    if (n > 0) {
        std::vector<wchar_t> buf(static_cast<size_t>(n) + 1, L'\0');
        ::GetWindowTextW(hWnd, buf.data(), n + 1);
        strText = buf.data();
    }
    return strText;
}

// A control's rectangle in its parent's client coordinates.
RECT ChildRect(HWND hParent, HWND hChild)
{
    RECT rc{};
    ::GetWindowRect(hChild, &rc);
    ::MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Gaps of the bar's row, in pixels.
const int kLabelGap = 3;     // a label's text to its control
const int kGroupGap = 12;    // a control to the next label
const int kButtonGap = 6;    // between the two buttons
const int kCaptionMargin = 10;

}  // namespace

CFindDialog::CFindDialog() : m_edtSearch(this, 1) {}

CFindDialog::~CFindDialog() = default;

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

    if (HWND hCategory = GetDlgItem(1000);
        hCategory != nullptr && m_cmbCategory.SubclassWindow(hCategory)) {
        m_cmbCategory.CreateTip();
        m_cmbCategory.ToggleArrowBitmap(kBitmapArrow);
    }
    WinKit::CComboBox category(GetDlgItem(1000));
    AddResString(category, 34, 0);
    AddResString(category, 11, 1);
    AddResString(category, 12, 2);
    if (m_pData == nullptr || m_pData->m_bNoGroups == 0)
        AddResString(category, 50, 3);
    category.SetCurSel(0);
    if (HWND hItem = GetDlgItem(1001); hItem != nullptr && m_cmbItem.SubclassWindow(hItem)) {
        m_cmbItem.CreateTip();
        m_cmbItem.ToggleArrowBitmap(kBitmapArrow);
    }
    OnCategoryChange();
    if (HWND hEdit = GetDlgItem(1002))
        m_edtSearch.SubclassWindow(hEdit);
    const CStringW strSearch = ResString(IDS_SK_SEARCH_BUTTON);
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
    SetUpResultsButton();
    LayOutRow();
    ::SetFocus(GetDlgItem(1002));
    return TRUE;
}

void CFindDialog::SetUpResultsButton()
{
    // The results button wears the search button's face, widened to its own caption, with the
    // same caption font and colours: a plain system button looks out of place on the bar.
    HWND hResults = GetDlgItem(1004);
    if (hResults == nullptr || !m_btnResults.SubclassWindow(hResults))
        return;
    m_btnResults.SetBitmapButtonExtendedStyle(WinKit::BMPBTN_HOVER);
    m_btnResults.SetTextFont(kFontFaceString, kFontHeight);
    const COLORREF clrBlack = RGB(0, 0, 0);
    m_btnResults.SetTextColors(RGB(255, 255, 255), clrBlack, clrBlack, clrBlack);
    const CStringW strCaption = WindowText(hResults);
    int cx = TextWidth(m_btnResults.GetTextFont(), strCaption) + 2 * kCaptionMargin;
    if (cx < 42)
        cx = 42;
    if (HIMAGELIST hList = WidenedStrip(kBitmapSearch, 42, 21, 3, cx)) {
        m_btnResults.SetImageList(hList);
        SetStripImages(m_btnResults);
        m_btnResults.SetWindowPos(nullptr, 0, 0, cx, 21, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CFindDialog::LayOutRow()
{
    // Each label sits just before its control, as wide as its text in the label's own font (the
    // template's boxes are sized for no language in particular); the buttons follow, centred on
    // the row.
    RECT rcBar{};
    GetClientRect(&rcBar);
    const int cyBar = rcBar.bottom;
    int x = 0;
    if (HWND hBackup = GetDlgItem(1011))
        x = ChildRect(m_hWnd, hBackup).right + kGroupGap;
    const int nLabelIDs[3] = {1006, 1007, 1008};
    const int nControlIDs[3] = {1000, 1001, 1002};
    for (int i = 0; i < 3; ++i) {
        HWND hLabel = GetDlgItem(nLabelIDs[i]);
        HWND hControl = GetDlgItem(nControlIDs[i]);
        if (hLabel == nullptr || hControl == nullptr)
            continue;
        const CSkinLabel& label = m_lblLabels[i];
        int cxText = 0;
        if (label.m_hWnd != nullptr) {
            LOGFONTW lf = Skin::LabelLogFont(label.GetFace(), label.GetFontHeight(),
                                             label.GetStyle());
            HFONT hFont = ::CreateFontIndirectW(&lf);
            cxText = TextWidth(hFont, label.m_strText);
            if (hFont != nullptr)
                ::DeleteObject(hFont);
        } else {
            cxText = TextWidth(reinterpret_cast<HFONT>(::SendMessageW(hLabel, WM_GETFONT, 0, 0)),
                               WindowText(hLabel));
        }
        ::SetWindowPos(hLabel, nullptr, x, 0, cxText + 2, cyBar, SWP_NOZORDER | SWP_NOACTIVATE);
        x += cxText + 2 + kLabelGap;
        const RECT rc = ChildRect(m_hWnd, hControl);
        ::SetWindowPos(hControl, nullptr, x, rc.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += rc.right - rc.left + kGroupGap;
    }
    const int nButtonIDs[2] = {1003, 1004};
    for (int i = 0; i < 2; ++i) {
        HWND hButton = GetDlgItem(nButtonIDs[i]);
        if (hButton == nullptr)
            continue;
        const RECT rc = ChildRect(m_hWnd, hButton);
        const int cy = rc.bottom - rc.top;
        ::SetWindowPos(hButton, nullptr, x, (cyBar - cy) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += rc.right - rc.left + kButtonGap;
    }
    // The labels paint their text anew in the bar's picture.
    InvalidateRect(nullptr, TRUE);
}

void CFindDialog::EnableSearchButton()
{
    ::EnableWindow(GetDlgItem(1003), TRUE);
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

int CFindDialog::AddItem(HWND hCombo, const wchar_t* pszText,
                         const CScrollkeepData::CSearchItem& item)
{
    const int n = static_cast<int>(
        ::SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszText)));
    if (n >= 0) {
        m_items.push_back(item);
        // An unsorted list keeps the bar's order, so entry n is item n and needs no data of its
        // own: a list sends its owner a WM_DELETEITEM for every entry with data when emptied.
        if (m_bSortedItems)
            ::SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(n),
                           static_cast<LPARAM>(m_items.size() - 1));
    }
    return n;
}

size_t CFindDialog::ItemOfEntry(HWND hCombo, int nEntry) const
{
    if (nEntry < 0)
        return m_items.size();
    if (!m_bSortedItems)
        return static_cast<size_t>(nEntry);
    const LRESULT nData = ::SendMessageW(hCombo, CB_GETITEMDATA, static_cast<WPARAM>(nEntry), 0);
    return nData == CB_ERR ? m_items.size() : static_cast<size_t>(nData);
}

void CFindDialog::OnCategoryChange()
{
    HWND hCombo = GetDlgItem(1001);
    if (hCombo == nullptr)
        return;
    m_bSortedItems = (::GetWindowLongPtrW(hCombo, GWL_STYLE) & CBS_SORT) != 0;
    // Thousands of persons go in with the list's drawing off, in one pass.
    ::SendMessageW(hCombo, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    m_items.clear();
    AddItem(hCombo, ResString(IDS_SK_ALL), CScrollkeepData::CSearchItem());
    switch (WinKit::CComboBox(GetDlgItem(1000)).GetCurSel()) {
        case 1:
            FillPeers(hCombo);
            break;
        case 2:
            FillMeetingDates(hCombo);
            break;
        case 3:
            FillGroups(hCombo);
            break;
        default:
            break;
    }
    ::SendMessageW(hCombo, CB_SETCURSEL, 0, 0);
    ::SendMessageW(hCombo, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hCombo, nullptr, TRUE);
}

void CFindDialog::FillPeers(HWND hCombo)
{
    if (m_pData == nullptr)
        return;
    // Room for every person at once rather than growing the list entry by entry.
    ::SendMessageW(hCombo, CB_INITSTORAGE, static_cast<WPARAM>(m_pData->m_mapPeers.GetCount()),
                   static_cast<LPARAM>(m_pData->m_mapPeers.GetCount()) * 64);
    m_items.reserve(static_cast<size_t>(m_pData->m_mapPeers.GetCount()) + 1);
    POSITION pos = m_pData->m_mapPeers.GetStartPosition();
    while (pos != nullptr) {
        CUserID id;
        CAliasInfo info;
        m_pData->m_mapPeers.GetNextAssoc(pos, id, info);
        if (info.m_bHaveP2P != 0)
            AddItem(hCombo, info.m_strAlias, CScrollkeepData::CSearchItem(id));
    }
}

void CFindDialog::FillMeetingDates(HWND hCombo)
{
    if (m_pData == nullptr)
        return;
    const CStringW strFormat = ResString(IDS_SK_DATE_FORMAT);
    int nLastDay = 0;
    bool bAny = false;
    for (int i = 0; i < m_pData->m_arrMeetings.GetSize(); ++i) {
        const BX_DateEx& day = m_pData->m_arrMeetings[i].m_dtStart;
        if (bAny && day.m_nDays <= nLastDay)
            continue;
        bAny = true;
        nLastDay = day.m_nDays;
        CStringW strDay;
        strDay.Format(strFormat, day.GetYear(), day.GetMonth(), day.GetDay());
        AddItem(hCombo, strDay, CScrollkeepData::CSearchItem(nLastDay));
    }
}

void CFindDialog::FillGroups(HWND hCombo)
{
    if (m_pData == nullptr)
        return;
    POSITION pos = m_pData->m_mapGroups.GetStartPosition();
    while (pos != nullptr) {
        UINT nGroup = 0;
        CGroupInfo* pInfo = nullptr;
        m_pData->m_mapGroups.GetNextAssoc(pos, nGroup, pInfo);
        if (pInfo != nullptr)
            AddItem(hCombo, pInfo->m_strName,
                    CScrollkeepData::CSearchItem(static_cast<int>(nGroup)));
    }
}

LRESULT CFindDialog::OnCategoryChanged(WORD, WORD, HWND, BOOL&)
{
    OnCategoryChange();
    return 0;
}

LRESULT CFindDialog::OnPreset(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    int nCategory = 0;
    switch (lParam) {
        case 1:
            nCategory = 1;
            break;
        case 3:
            nCategory = 2;
            break;
        case 4:
            nCategory = 3;
            break;
        default:
            return 0;
    }
    WinKit::CComboBox category(GetDlgItem(1000));
    category.SetCurSel(nCategory);
    OnCategoryChange();
    CScrollkeepData::CSearchItem wanted;
    if (wParam == 0)
        return 0;
    if (lParam == 1)
        wanted = CScrollkeepData::CSearchItem(*reinterpret_cast<const CUserID*>(wParam));
    else if (lParam == 3)
        wanted = CScrollkeepData::CSearchItem(*reinterpret_cast<const int*>(wParam));
    else
        wanted = CScrollkeepData::CSearchItem(static_cast<int>(wParam));
    // The wanted item is looked up in the bar's own array, so thousands of persons cost no
    // message each; a sorted list finds its entry by the item's number in the entry's data.
    size_t nWanted = 0;
    for (size_t n = 1; n < m_items.size() && nWanted == 0; ++n) {
        if (m_items[n].m_dwPart1 == wanted.m_dwPart1 && m_items[n].m_dwPart2 == wanted.m_dwPart2)
            nWanted = n;
    }
    if (nWanted == 0)
        return 0;
    HWND hCombo = GetDlgItem(1001);
    const int nCount = static_cast<int>(::SendMessageW(hCombo, CB_GETCOUNT, 0, 0));
    int nEntry = m_bSortedItems ? -1 : static_cast<int>(nWanted);
    for (int i = 1; m_bSortedItems && i < nCount && nEntry < 0; ++i) {
        if (ItemOfEntry(hCombo, i) == nWanted)
            nEntry = i;
    }
    if (nEntry > 0 && nEntry < nCount)
        ::SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nEntry), 0);
    return 0;
}

void CFindDialog::DoSearch()
{
    HWND hButton = GetDlgItem(1003);
    ::EnableWindow(hButton, FALSE);
    m_strSearch = GetDlgItemText(1002);
    switch (CheckSearchText(m_strSearch)) {
        case kSearchTextEmpty:
            WinKit::UiSeam().ShowMessageBox(m_hWnd, ResString(IDS_SK_SEARCH_EMPTY),
                                            ResString(IDS_SK_BOX_CAPTION),
                                            MB_OK | MB_ICONINFORMATION);
            ::EnableWindow(hButton, TRUE);
            return;
        case kSearchTextTooLong:
            WinKit::UiSeam().PlayMessageBeep(static_cast<UINT>(-1));
            ::SetFocus(GetDlgItem(1002));
            ::EnableWindow(hButton, TRUE);
            return;
        case kSearchTextOk:
            break;
    }
    SearchRequest request;
    request.nCategory = WinKit::CComboBox(GetDlgItem(1000)).GetCurSel();
    HWND hItems = GetDlgItem(1001);
    const int nItem = static_cast<int>(::SendMessageW(hItems, CB_GETCURSEL, 0, 0));
    if (request.nCategory > 0 && nItem > 0) {
        const size_t n = ItemOfEntry(hItems, nItem);
        if (n < m_items.size())
            request.item = m_items[n];
    }
    request.strText = m_strSearch;
    if (::SendMessageW(GetParent(), WM_SK_SEARCH_REQUEST, reinterpret_cast<WPARAM>(&request), 0) ==
        0) {
        WinKit::UiSeam().ShowMessageBox(m_hWnd, ResString(IDS_SK_SEARCH_BUSY),
                                        ResString(IDS_SK_BOX_CAPTION), MB_OK | MB_ICONINFORMATION);
        // A search that runs enables the button when it ends; a refusal with none running
        // would leave it disabled for good.
        if (m_pData == nullptr || !m_pData->IsSearchRunning())
            ::EnableWindow(hButton, TRUE);
    }
}

LRESULT CFindDialog::OnEditChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != 13) {
        bHandled = FALSE;
        return 0;
    }
    m_edtSearch.SendMessage(EM_SETSEL, 0, -1);
    m_edtSearch.SendMessage(EM_SCROLLCARET, 0, 0);
    SendMessage(WM_COMMAND, 1003, 0);
    return 0;
}
