// The viewer's icon (resource 128 of the resource library) as the big and small icon of a window:
// the login window and the main window load it the same way.
#pragma once

#include <windows.h>

#include "WinKit/Handle.h"

// Loads both sizes into the owners and gives them to the window; a size that does not load is
// left out.
void SetAppIcons(HWND hWnd, WinKit::CIcon& iconBig, WinKit::CIcon& iconSmall);
