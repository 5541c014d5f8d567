// CProgressPanel: a child window with one line of text (resource string 77) and a progress bar on
// a light background. The content view holds one; nothing in the viewer creates its window or
// feeds it progress today. All drawing happens in WM_ERASEBKGND. UI thread only.
#pragma once

#include <windows.h>

#include "WinKit/Controls.h"
#include "WinKit/Gdi.h"
#include "WinKit/WindowImpl.h"

class CProgressPanel : public WinKit::CWindowImpl<CProgressPanel> {
public:
    CProgressPanel();
    ~CProgressPanel() override;

    DECLARE_WND_CLASS_EX(L"scrollkeep_ProgressPanel", 0, COLOR_WINDOW)

    enum : int { kProgressID = 20 };
    enum : COLORREF {
        kPanelFill = RGB(239, 235, 222),
        kBarFrame = RGB(153, 153, 153),
        kBarColour = RGB(64, 215, 67),
    };

    void SetPos(int nPos);
    HWND GetProgressBar() const noexcept { return m_wndProgress.m_hWnd; }
    const RECT& GetBarRect() const noexcept { return m_rcBar; }

    BEGIN_MSG_MAP(CProgressPanel)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);

    WinKit::CProgressBarCtrl m_wndProgress;
    RECT m_rcBar = {0, 0, 0, 0};
    HFONT m_hFont = nullptr;
    bool m_bOwnFont = false;
};
