// CThemeCommandBar: the main window's menu bar, a command bar whose menu items are drawn in the
// viewer's colours (light blue menu, blue selection framed in black).
#pragma once

#include <windows.h>

#include "WinKit/CommandBar.h"

class CThemeCommandBar : public WinKit::CCommandBarCtrl {
public:
    CThemeCommandBar();

    DECLARE_WND_SUPERCLASS(L"ThemeCommandBar", TOOLBARCLASSNAMEW)

    void DrawItem(LPDRAWITEMSTRUCT pDis) override;

    COLORREF m_clrMenuBackground;
    COLORREF m_clrSelectedFill;
    COLORREF m_clrText;
    COLORREF m_clrSelectedText;
    COLORREF m_clrDisabledText;
};
