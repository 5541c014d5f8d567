/*
 * Holds the main window handle that the viewer's messages target.
 */
#include "ViewerMessages.h"

HWND g_hMainWnd = nullptr;
