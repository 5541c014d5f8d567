// Resource numbers of the settings tool; the program's .rc and its code include this one header.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_CAMTUNER_DIALOG 102
#define IDR_MAINFRAME 128

// The About item of the system menu: a system command's low four bits are the system's own.
#define IDM_ABOUTBOX 0x0010

#define IDC_DEVICE_LIST 1002
#define IDC_BTN_CAMERA 1003
#define IDC_BTN_DECODER 1004
#define IDC_EDIT_IP 1005
#define IDC_EDIT_USERNAME 1006
#define IDC_EDIT_PORT 1007
#define IDC_EDIT_PASSWORD 1008
#define IDC_BTN_SET 1010
#define IDC_EDIT_LOCALPORT 1011
#define IDC_COMBO_BITRATE 1013
#define IDC_EDIT_GATEWAY 1020
#define IDC_EDIT_MASK 1021
#define IDC_EDIT_MAC 1022
