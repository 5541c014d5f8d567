// The cell painting of the group day list and the meeting list: the selected row in white on
// RGB(10, 36, 106), the others black on white, column 0 with the row's small image.
#pragma once

#include <windows.h>
#include <commctrl.h>

// The answer to one NM_CUSTOMDRAW of a report list.
LRESULT PaintListCell(HWND hList, NMLVCUSTOMDRAW* pDraw);
