/*
 * Implements the settings dialog: it attaches wrappers to its controls, searches the device-search
 * library on a button press, lists the found MACs and shows a picked device, and on the set button
 * hands the edited fields to ApplyDevice. The device map and the settings store are members that
 * every handler shares. OnInitDialog must run first: it attaches the controls, loads the store and
 * starts the library's protocol. Each search clears the map, refills it through TakeDeviceList and
 * rebuilds the list box from it. Lookups by MAC text connect the list, the MAC edit and the map.
 */
#include "CamtunerDlg.h"

#include "AboutDlg.h"
#include "RQ_DevSearch.h"
#include "WinKit/Module.h"
#include "WinKit/UiSeam.h"

namespace {

// The combo lists these in this order; ShowDevice selects by exact text, so a stored rate not
// listed here selects nothing.
const wchar_t* const kBitRates[] = {L"128", L"256", L"512", L"1024", L"2048", L"4096", L"8192"};

// The boxes' caption: the program file's name without folder and extension.
CStringW ProgramTitle()
{
    // GetModuleFileNameW truncates to the buffer, and n counts the characters actually copied.
    wchar_t szPath[MAX_PATH * 4] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, szPath, MAX_PATH * 4);
    CStringW strName(szPath, static_cast<int>(n));
    // ReverseFind gives -1 when there is no backslash, so +1 keeps the whole name;
    // "C:\tools\camtuner.exe" becomes "camtuner.exe", then "camtuner".
    strName = strName.Mid(strName.ReverseFind(L'\\') + 1);
    const int nDot = strName.ReverseFind(L'.');
    // nDot > 0 keeps a name that starts with its only dot whole instead of returning an empty
    // caption.
    return nDot > 0 ? strName.Left(nDot) : strName;
}

// Adapts the library's nonzero-means-success result to the bool form that ApplyDevice expects.
bool ModifyNetAddr(DevStatusInfo* pInfo)
{
    return RQ_DS_ModifyNetAddr(pInfo) != 0;
}

}  // namespace

// Both icons are loaded without LR_SHARED, which is why the destructor must destroy them.
CCamtunerDlg::CCamtunerDlg(const char* pszStorePath)
    : m_hIcon(nullptr),
      m_hSmallIcon(nullptr),
      m_store(pszStorePath),
      m_bProtocolOk(false),
      m_nSkipped(0)
{
    const HINSTANCE hRes = WinKit::GetResourceInstance();
    m_hIcon = static_cast<HICON>(::LoadImageW(hRes, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                              ::GetSystemMetrics(SM_CXICON),
                                              ::GetSystemMetrics(SM_CYICON), 0));
    m_hSmallIcon = static_cast<HICON>(::LoadImageW(hRes, MAKEINTRESOURCEW(IDR_MAINFRAME),
                                                   IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                   ::GetSystemMetrics(SM_CYSMICON), 0));
}

// Deletes the mapped items first; the protocol is freed only when OnInitDialog's start call
// succeeded.
CCamtunerDlg::~CCamtunerDlg()
{
    ClearDeviceMap();
    if (m_bProtocolOk) {
        RQ_DS_FreeProtocol();
    }
    if (m_hIcon != nullptr) {
        ::DestroyIcon(m_hIcon);
    }
    if (m_hSmallIcon != nullptr) {
        ::DestroyIcon(m_hSmallIcon);
    }
}

void __stdcall CCamtunerDlg::OnDevStatusNotify(DWORD) {}

void CCamtunerDlg::DoDataExchange()
{
    // GetDlgItem needs the created dialog, so this runs only from OnInitDialog.
    m_cmbBitRate.Attach(GetDlgItem(IDC_COMBO_BITRATE));
    m_editLocalPort.Attach(GetDlgItem(IDC_EDIT_LOCALPORT));
    m_editPassword.Attach(GetDlgItem(IDC_EDIT_PASSWORD));
    m_editGateway.Attach(GetDlgItem(IDC_EDIT_GATEWAY));
    m_editUserName.Attach(GetDlgItem(IDC_EDIT_USERNAME));
    m_editPort.Attach(GetDlgItem(IDC_EDIT_PORT));
    m_editIP.Attach(GetDlgItem(IDC_EDIT_IP));
    m_editMask.Attach(GetDlgItem(IDC_EDIT_MASK));
    m_editMac.Attach(GetDlgItem(IDC_EDIT_MAC));
    m_lstDevices.Attach(GetDlgItem(IDC_DEVICE_LIST));
}

LRESULT CCamtunerDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    DoDataExchange();
    for (const wchar_t* pszRate : kBitRates) {
        m_cmbBitRate.AddString(pszRate);
    }

    // FALSE asks for the window's own modifiable copy of the system menu; the About item is added
    // only when both the menu and the string exist.
    HMENU hSysMenu = ::GetSystemMenu(m_hWnd, FALSE);
    CStringW strAbout;
    strAbout.LoadString(IDS_ABOUTBOX);
    if (hSysMenu != nullptr && !strAbout.IsEmpty()) {
        ::AppendMenuW(hSysMenu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(hSysMenu, MF_STRING, IDM_ABOUTBOX, strAbout);
    }
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));

    // The store must be loaded before any search, because TakeDeviceList looks up each device's
    // stored settings in it.
    m_store.Load();
    m_bProtocolOk = RQ_DS_InitProtocol() != 0;
    RQ_DS_SetDevStatusNotify(&m_cmbBitRate, &CCamtunerDlg::OnDevStatusNotify);
    return TRUE;
}

LRESULT CCamtunerDlg::OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // The system uses the low four bits of WM_SYSCOMMAND's wParam, so they are masked off; any
    // other command goes on to default handling.
    if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal(m_hWnd);
        return 0;
    }
    bHandled = FALSE;
    return 0;
}

LRESULT CCamtunerDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Only the minimised window is painted here; otherwise default painting runs.
    if (!IsIconic()) {
        bHandled = FALSE;
        return 0;
    }
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    const int cxIcon = ::GetSystemMetrics(SM_CXICON);
    const int cyIcon = ::GetSystemMetrics(SM_CYICON);
    // Centres the icon, rounding up: a 40-pixel client area with a 32-pixel icon gives (40 - 32 +
    // 1) / 2 = 4.
    const int x = (rc.right - rc.left - cxIcon + 1) / 2;
    const int y = (rc.bottom - rc.top - cyIcon + 1) / 2;
    ::DrawIcon(hdc, x, y, m_hIcon);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CCamtunerDlg::OnQueryDragIcon(UINT, WPARAM, LPARAM, BOOL&)
{
    return reinterpret_cast<LRESULT>(m_hIcon);
}

LRESULT CCamtunerDlg::OnEnd(WORD, WORD wID, HWND, BOOL&)
{
    // The button ID becomes DoModal's result, which CCamtunerApp ignores.
    EndDialog(wID);
    return 0;
}

void CCamtunerDlg::ShowBox(const wchar_t* pszText)
{
    WinKit::UiSeam().ShowMessageBox(m_hWnd, pszText, ProgramTitle(), MB_OK);
}

void CCamtunerDlg::ClearDeviceMap()
{
    m_mapDevices.Clear();
}

bool CCamtunerDlg::SearchDevices()
{
    // Clearing before the search means that a failed search leaves an empty map and a skip count
    // of zero.
    ClearDeviceMap();
    m_nSkipped = 0;
    // A zero return counts as a failed search; the map is then left empty.
    if (RQ_DS_DevSearch(1, 3000) == 0) {
        return false;
    }
    // A null list is a search that found nothing.
    m_nSkipped = TakeDeviceList(RQ_DS_GetDevStatusList(), m_store, m_mapDevices);
    return true;
}

void CCamtunerDlg::FillDeviceList(int nType)
{
    // The list is rebuilt from the map each time, filtered by type, in the map's iteration order
    // rather than the order found.
    m_lstDevices.SendMessage(LB_RESETCONTENT);
    BX_StringArrayA macs;
    m_mapDevices.GetMacs(nType, macs);
    for (int i = 0; i < macs.GetSize(); ++i) {
        // Keys are ANSI MAC text; widening is lossless because IsMacText admits only hex digits
        // and separators.
        const CStringW strMac(macs[i]);
        m_lstDevices.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strMac.GetString()));
    }
}

void CCamtunerDlg::SearchAndShow(int nType)
{
    // The list is refilled even after a failed search, so entries from the last search disappear
    // before the box appears.
    const bool bOk = SearchDevices();
    FillDeviceList(nType);
    ShowBox(SearchEndText(bOk, m_nSkipped));
}

LRESULT CCamtunerDlg::OnBtnCameraSearch(WORD, WORD, HWND, BOOL&)
{
    // Type 1, which the list then filters on.
    SearchAndShow(1);
    return 0;
}

LRESULT CCamtunerDlg::OnBtnDecoderSearch(WORD, WORD, HWND, BOOL&)
{
    // Type 2, which the list then filters on.
    SearchAndShow(2);
    return 0;
}

LRESULT CCamtunerDlg::OnSelchangeDeviceList(WORD, WORD, HWND, BOOL&)
{
    // LB_ERR (-1) means no selection.
    const int nSel = static_cast<int>(m_lstDevices.SendMessage(LB_GETCURSEL));
    if (nSel < 0) {
        return 0;
    }
    // Converted back to ANSI so that it matches the map's key for that entry.
    const CStringA strMac(m_lstDevices.GetText(nSel));
    const DevListItem* pItem = m_mapDevices.Lookup(strMac);
    if (pItem != nullptr) {
        ShowDevice(pItem);
    }
    return 0;
}

void CCamtunerDlg::ShowDevice(const DevListItem* pItem)
{
    // The mask and MAC are only shown; ReadDeviceControls never reads them back.
    const DeviceView view = MakeDeviceView(*pItem);
    m_editMac.SetWindowText(view.strMac);
    m_editIP.SetWindowText(view.strIP);
    m_editMask.SetWindowText(view.strMask);
    m_editPort.SetWindowText(view.strPort);
    m_editGateway.SetWindowText(view.strGateway);
    m_editLocalPort.SetWindowText(view.strLocalPort);
    // A drop-down list takes no text: select the item, or none when the stored rate is not one
    // of them (apply then keeps the stored rate).
    m_cmbBitRate.SetCurSel(m_cmbBitRate.FindStringExact(-1, view.strBitRate));
    m_editUserName.SetWindowText(view.strUserName);
    m_editPassword.SetWindowText(view.strPassword);
}

// The item parameter is unused. With no combo selection, strBitRate stays empty and BuildApplyPlan
// keeps the stored rate.
DeviceFields CCamtunerDlg::ReadDeviceControls(const DevListItem*) const
{
    DeviceFields fields;
    fields.strIP = m_editIP.GetWindowText();
    fields.strGateway = m_editGateway.GetWindowText();
    fields.strPort = m_editPort.GetWindowText();
    fields.strUserName = m_editUserName.GetWindowText();
    fields.strPassword = m_editPassword.GetWindowText();
    const int nSel = m_cmbBitRate.GetCurSel();
    if (nSel >= 0) {
        fields.strBitRate = m_cmbBitRate.GetLBText(nSel);
    }
    return fields;
}

LRESULT CCamtunerDlg::OnBtnSet(WORD, WORD, HWND, BOOL&)
{
    // The device is found through the MAC edit, not the list selection; when no device is shown,
    // the lookup fails and the click does nothing.
    const CStringA strMac(m_editMac.GetWindowText());
    DevListItem* pItem = m_mapDevices.Lookup(strMac);
    if (pItem == nullptr) {
        return 0;
    }
    const DeviceFields fields = ReadDeviceControls(pItem);
    // pItem stays owned by the map; ApplyDevice updates it in place together with the store.
    const ApplyResult result = ApplyDevice(*pItem, fields, m_store, &ModifyNetAddr);
    ShowBox(ApplyResultText(result));
    return 0;
}
