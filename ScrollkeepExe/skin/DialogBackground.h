// PaintDialogBackground: stretches bitmap 147 of the resource library over a whole window.
//
// For WM_PAINT pass no context: the window is painted between BeginPaint and EndPaint. For
// WM_ERASEBKGND pass the context the message brings (wParam): the picture goes there and the
// update region is left for WM_PAINT. FALSE when the bitmap cannot be loaded; nothing is painted
// then and the caller leaves the message to the default processing.
#pragma once

#include <windows.h>

constexpr UINT kDialogBackgroundBitmap = 147;

bool PaintDialogBackground(HWND hWnd, HDC hDC = nullptr);
