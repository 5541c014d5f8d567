// Custom-draw support: NM_CUSTOMDRAW (sent to the parent, or reflected back to the control) is
// split into one virtual operation per drawing stage. Each stage answers CDRF_DODEFAULT unless a
// derived class says otherwise. Chain to it from the control's (or parent's) map:
//
//   CHAIN_MSG_MAP(WinKit::CCustomDraw)
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "WinKit/MessageMap.h"

namespace WinKit {

class CCustomDraw {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0);

    // The stages, in the order of the notification's drawing-stage values.
    virtual DWORD OnPrePaint(int idCtrl, LPNMCUSTOMDRAW pNMCD);
    virtual DWORD OnPostPaint(int idCtrl, LPNMCUSTOMDRAW pNMCD);
    virtual DWORD OnPreErase(int idCtrl, LPNMCUSTOMDRAW pNMCD);
    virtual DWORD OnPostErase(int idCtrl, LPNMCUSTOMDRAW pNMCD);
    virtual DWORD OnItemPrePaint(int idCtrl, LPNMCUSTOMDRAW pNMCD);
    virtual DWORD OnItemPostPaint(int idCtrl, LPNMCUSTOMDRAW pNMCD);
    virtual DWORD OnItemPreErase(int idCtrl, LPNMCUSTOMDRAW pNMCD);
    virtual DWORD OnItemPostErase(int idCtrl, LPNMCUSTOMDRAW pNMCD);
    virtual DWORD OnSubItemPrePaint(int idCtrl, LPNMCUSTOMDRAW pNMCD);

    // Calls the stage of pNMCD->dwDrawStage; CDRF_DODEFAULT for any other stage.
    DWORD DispatchStage(int idCtrl, LPNMCUSTOMDRAW pNMCD);

protected:
    CCustomDraw() = default;
    ~CCustomDraw() = default;
};

}  // namespace WinKit
