/*
 * Shows a small dialog for choosing a time range, built in memory as a DLGTEMPLATE and kept in
 * m_template. DoModal and CreateModeless rebuild the template before creating the window.
 * OnInitDialog fills the combo box and checks the save box. OnOK copies the chosen item's data
 * into the shared CScrollkeepData's m_nTimeRange and, when the box is checked, may write it into
 * an ini file named after the owner's ID.
 */
#include "TimeRangeDlg.h"

#include "BX_IniFileEx.h"
#include "HistoryPaths.h"
#include "ScrollkeepData.h"
#include "ViewerResources.h"
#include "WinKit/Controls.h"

namespace {

// Appends the string as UTF-16 words plus a terminating 0; an empty string gives a single 0.
void AppendText(std::vector<WORD>& t, const wchar_t* psz)
{
    for (; *psz != L'\0'; ++psz) t.push_back(static_cast<WORD>(*psz));
    t.push_back(0);
}

void AlignDword(std::vector<WORD>& t)
{
    // Each item must start on a DWORD boundary; words are 2 bytes, so an odd count means
    // misalignment.
    if (t.size() % 2 != 0)
        t.push_back(0);
}

// One DLGITEMTEMPLATE with a predefined class (0x0080 button, 0x0085 combo box).
void AppendItem(std::vector<WORD>& t, DWORD dwStyle, short x, short y, short cx, short cy, WORD id,
                WORD wClass, const wchar_t* pszText)
{
    AlignDword(t);
    t.push_back(LOWORD(dwStyle));
    t.push_back(HIWORD(dwStyle));
    t.push_back(0);  // extended style
    t.push_back(0);
    t.push_back(static_cast<WORD>(x));
    t.push_back(static_cast<WORD>(y));
    t.push_back(static_cast<WORD>(cx));
    t.push_back(static_cast<WORD>(cy));
    t.push_back(id);
    // 0xFFFF followed by an atom names a predefined class instead of a class-name string.
    t.push_back(0xFFFF);
    t.push_back(wClass);
    AppendText(t, pszText);
    t.push_back(0);  // no creation data
}

}  // namespace

std::vector<WORD> CTimeRangeDlg::BuildTemplate()
{
    std::vector<WORD> t;
    const DWORD dwStyle = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.push_back(LOWORD(dwStyle));
    t.push_back(HIWORD(dwStyle));
    t.push_back(0);  // extended style
    t.push_back(0);
    // Must equal the number of AppendItem calls below, four.
    t.push_back(4);  // items
    t.push_back(0);  // x, y, cx, cy
    t.push_back(0);
    // Size in dialog units; the 0, 0 position is replaced by centring in OnInitDialog.
    t.push_back(150);
    t.push_back(62);
    t.push_back(0);  // no menu
    t.push_back(0);  // the dialog class
    AppendText(t, L"");
    // DS_SETFONT requires the point size and face name at this place in the header.
    t.push_back(9);  // font size, then face
    AppendText(t, L"MS Shell Dlg");
    // The combo's height of 80 includes its drop-down list.
    AppendItem(t, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 8, 8, 134, 80,
               IDC_SK_TIME_RANGE, 0x0085, L"");
    AppendItem(t, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 8, 26, 134, 10,
               IDC_SK_TIME_RANGE_SAVE, 0x0080, L"");
    AppendItem(t, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 38, 42, 50, 14, IDOK,
               0x0080, L"OK");
    AppendItem(t, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 92, 42, 50, 14, IDCANCEL,
               0x0080, L"Cancel");
    return t;
}

INT_PTR CTimeRangeDlg::DoModal(HWND hWndOwner)
{
    m_template = BuildTemplate();
    return DoModalIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(m_template.data()), hWndOwner);
}

HWND CTimeRangeDlg::CreateModeless(HWND hWndOwner)
{
    m_template = BuildTemplate();
    return CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(m_template.data()), hWndOwner);
}

LRESULT CTimeRangeDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(GetParent());
    WinKit::CComboBox combo(GetDlgItem(IDC_SK_TIME_RANGE));
    static const struct {
        const wchar_t* pszText;
        int nData;
    } kRanges[] = {{L"一周以内", 11}, {L"一月以内", 12}, {L"一年以内", 13}, {L"全部", 14}};
    for (const auto& r : kRanges) {
        const int n = combo.AddString(r.pszText);
        // The item data is what OnOK copies into m_nTimeRange; an item that fails to be added gets
        // none.
        if (n >= 0)
            combo.SetItemData(n, static_cast<DWORD_PTR>(r.nData));
    }
    // The first range is selected and the save box checked by default.
    combo.SetCurSel(0);
    ::CheckDlgButton(m_hWnd, IDC_SK_TIME_RANGE_SAVE, BST_CHECKED);
    return TRUE;
}

CStringW CTimeRangeDlg::GetIniFolder()
{
    // Without the data instance there is no folder, so OnOK writes nothing.
    if (CScrollkeepData::GetInstance() == nullptr)
        return CStringW();
    // The history's open makes the folder; without it nothing is written.
    const CStringW strFolder = HistoryPaths::IniFolder();
    // The folder must already exist; a missing folder also means nothing is written.
    if (::GetFileAttributesW(strFolder) == INVALID_FILE_ATTRIBUTES)
        return CStringW();
    return strFolder;
}

bool CTimeRangeDlg::WriteTimeRange(const wchar_t* pszPath, int nCheck)
{
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    if (pData == nullptr)
        return false;
    BX_IniFileEx ini(17, 17);
    // An ini file that cannot be loaded is left as it is and false returned.
    if (!ini.LoadW(pszPath, false))
        return false;
    ini.SetInt(L"LoadTimeRange", L"Check", nCheck);
    // Writes the current m_nTimeRange, which OnOK sets just before calling this.
    ini.SetInt(L"LoadTimeRange", L"TimeRange", pData->m_nTimeRange);
    return ini.Save();
}

LRESULT CTimeRangeDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    WinKit::CComboBox combo(GetDlgItem(IDC_SK_TIME_RANGE));
    const int nSel = combo.GetCurSel();
    // With no selection or no data instance, the range stays as it was.
    if (pData != nullptr && nSel >= 0) {
        pData->m_nTimeRange = static_cast<int>(combo.GetItemData(nSel));
    }
    if (::IsDlgButtonChecked(m_hWnd, IDC_SK_TIME_RANGE_SAVE) == BST_CHECKED) {
        const CStringW strFolder = GetIniFolder();
        if (!strFolder.IsEmpty()) {
            // The owner's ID text is 8-bit; it converts through the system code page.
            const CStringW strPath = strFolder + CStringW(m_ownerId.FormatA()) + L".ini";
            const bool bExists = ::GetFileAttributesW(strPath) != INVALID_FILE_ATTRIBUTES;
            // Writes only into an existing file unless m_bWriteAlways is nonzero; the result is
            // ignored, so the dialog still closes with IDOK.
            if (bExists || m_bWriteAlways != 0)
                WriteTimeRange(strPath, 1);
        }
    }
    EndDialog(IDOK);
    return 0;
}

LRESULT CTimeRangeDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // Cancel changes neither m_nTimeRange nor the ini file.
    EndDialog(IDCANCEL);
    return 0;
}
