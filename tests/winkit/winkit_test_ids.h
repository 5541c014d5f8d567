// Resource numbers of winkit_tests.rc.
#pragma once

// Dialogs at 100, frame at 200, commands at 300, controls at 1000.
#define IDD_TEST_MODAL 100
#define IDD_TEST_CHILD 101
#define IDR_TEST_FRAME 200
#define IDC_TEST_EDIT 1001
#define IDC_TEST_BUTTON 1002
#define ID_TEST_OPEN 300
#define ID_TEST_EXIT 301
#define ID_TEST_COPY 310
#define ID_TEST_SUB 311
#define ID_TEST_STATUS 320
