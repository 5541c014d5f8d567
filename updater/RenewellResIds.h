// Numbers of the resources the updater loads from its resource library renewellres.dll, and the
// control ids its code addresses. Plain defines: the resource compiler reads this file too.
#pragma once

// Strings.
#define IDS_QZ_CAPTION 101           // window title, caption of every box
#define IDS_QZ_START_CLIENT 110      // %s product name
#define IDS_QZ_HOURS 111
#define IDS_QZ_MINUTES 112
#define IDS_QZ_SECONDS 113
#define IDS_QZ_CONFIG_MISSING 117
#define IDS_QZ_CONFIG_BAD 118
#define IDS_QZ_CHECK_NOT_STARTED 123
#define IDS_QZ_CHECK_STAGE_ERROR 124
#define IDS_QZ_FATAL_ERROR 125
#define IDS_QZ_ASK_QUIT 126
#define IDS_QZ_CHECK_STAGE_OK 127
#define IDS_QZ_COL_NAME 128
#define IDS_QZ_VERSION 129           // %s version
#define IDS_QZ_RELEASE_DATE 130      // %s date
#define IDS_QZ_TIME_LEFT 131         // %s duration
#define IDS_QZ_SIZES 132             // %s done, %s total
#define IDS_QZ_SPEED 133             // %s size per second
#define IDS_QZ_PERCENT 134           // %f percent
#define IDS_QZ_COL_SIZE 135
#define IDS_QZ_COL_STATUS 136
#define IDS_QZ_INSTALL_DONE 137
#define IDS_QZ_INSTALLING 138        // %s file name
#define IDS_QZ_INSTALL_FILE_ERROR 139  // %s file name
#define IDS_QZ_DOWNLOAD_FAILED 140
#define IDS_QZ_CONFIG_OTHER 141
#define IDS_QZ_CHECK_RESULT_UNKNOWN 142
#define IDS_QZ_FILES_FOUND 143
#define IDS_QZ_CHECKING 144
#define IDS_QZ_PRODUCT 146           // %s product name
#define IDS_QZ_CLIENT_RUNNING 147    // %s product name
#define IDS_QZ_DEFAULT_PRODUCT 148
#define IDS_QZ_BUSY_INSTALLING 149
#define IDS_QZ_INSTALL_FAILED 150
#define IDS_QZ_REBOOT 151            // %s product name

// Icon, menu, accelerator table of the main window.
#define IDR_QZ_MAINFRAME 101

// Dialogs.
#define IDD_QZ_CANCEL 103
#define IDD_QZ_PROMPT 104
#define IDD_QZ_DOWNLOAD 105
#define IDD_QZ_UPDATE 106
#define IDD_QZ_NONEEDUPDATE 107
#define IDD_QZ_WELCOME 108

// Controls.
#define IDC_QZ_STATUS 1000
#define IDC_QZ_PRODUCT 1002
#define IDC_QZ_INSTALL_PROGRESS 1003
#define IDC_QZ_PRODUCT_NAME 1005
#define IDC_QZ_VERSION 1006
#define IDC_QZ_TIME_LEFT 1007
#define IDC_QZ_DOWNLOAD_PROGRESS 1008
#define IDC_QZ_PERCENT 1009
#define IDC_QZ_FILE_LIST 1010
#define IDC_QZ_RELEASE_DATE 1011
#define IDC_QZ_SIZES 1012
#define IDC_QZ_SPEED 1013
#define IDC_QZ_INSTALL_STATUS 1014
#define IDC_QZ_START_CLIENT 1015
#define IDC_QZ_PROMPT_TEXT 1016
#define IDC_QZ_PROMPT_RETRY 4
