// CCamtunerDlg: the settings tool's one dialog (template 102). Searches cameras or decoders
// through the device-search library, lists them by MAC, shows a chosen device with its stored
// settings, and on "设置" saves the settings and asks the device for an edited address.
//
// The decisions (reading the library's records, what the fields show, checking the edits and
// what an apply saves and sends) live in CamtunerLogic; the dialog reads and fills its controls.
// Boxes go through the UI seam: OK, owner the dialog, caption the program file's name.
//
// UI thread only. The library's status callback may run on another thread and does nothing.
#pragma once

#include <windows.h>

#include "CamtunerLogic.h"
#include "CamtunerResources.h"
#include "HdSettingIni.h"
#include "WinKit/Controls.h"
#include "WinKit/Dialog.h"

class CCamtunerDlg : public WinKit::CDialogImpl<CCamtunerDlg> {
public:
    enum { IDD = IDD_CAMTUNER_DIALOG };

    // The store's path: relative ones are taken beside the program.
    explicit CCamtunerDlg(const char* pszStorePath = "./fullhdsetting.ini");
    // Empties the device map and ends the library's protocol when it was started.
    ~CCamtunerDlg() override;

    static void __stdcall OnDevStatusNotify(DWORD dwStatus);

    BEGIN_MSG_MAP(CCamtunerDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_QUERYDRAGICON, OnQueryDragIcon)
    COMMAND_HANDLER(IDC_BTN_CAMERA, BN_CLICKED, OnBtnCameraSearch)
    COMMAND_HANDLER(IDC_BTN_SET, BN_CLICKED, OnBtnSet)
    COMMAND_HANDLER(IDC_BTN_DECODER, BN_CLICKED, OnBtnDecoderSearch)
    COMMAND_HANDLER(IDC_DEVICE_LIST, LBN_SELCHANGE, OnSelchangeDeviceList)
    COMMAND_ID_HANDLER(IDOK, OnEnd)
    COMMAND_ID_HANDLER(IDCANCEL, OnEnd)
    END_MSG_MAP()

    const CDeviceMap& GetDeviceMap() const { return m_mapDevices; }
    const CHdSettingIni& GetStore() const { return m_store; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnQueryDragIcon(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnBtnCameraSearch(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnBtnDecoderSearch(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnBtnSet(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnSelchangeDeviceList(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnEnd(WORD, WORD wID, HWND, BOOL& bHandled);

    // Attaches the control wrappers to the dialog's ten controls.
    void DoDataExchange();
    // Searches and fills the device map; false when the library's search failed.
    bool SearchDevices();
    void FillDeviceList(int nType);
    void ShowDevice(const DevListItem* pItem);
    DeviceFields ReadDeviceControls(const DevListItem* pItem) const;
    void ClearDeviceMap();
    void SearchAndShow(int nType);
    void ShowBox(const wchar_t* pszText);

    WinKit::CComboBox m_cmbBitRate;
    WinKit::CEdit m_editLocalPort, m_editPassword, m_editGateway, m_editUserName, m_editPort;
    WinKit::CEdit m_editIP, m_editMask, m_editMac;
    WinKit::CListBox m_lstDevices;
    HICON m_hIcon;
    HICON m_hSmallIcon;
    CHdSettingIni m_store;
    bool m_bProtocolOk;
    CDeviceMap m_mapDevices;
    int m_nSkipped;
};
