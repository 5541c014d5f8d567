// Update UI: the enabled and checked state of commands, kept in one table and applied to menu
// items when their popup opens (WM_INITMENUPOPUP) and to child controls on request.
//
// A window that uses it derives from CUpdateUI, registers its elements (UIAddMenuItem for menu
// commands, UIAddChildWindow for dialog controls) and chains to the map after its own handlers:
//
//   CHAIN_MSG_MAP(WinKit::CUpdateUI)
//
// The map applies the states on WM_INITMENUPOPUP (after the window's own handler, which may change
// them first; the message is left unhandled so that others still see it) and swallows
// WM_COMMAND from an accelerator (high word 1) whose command is disabled; that check only stops
// the commands the map meets before their handlers, so chain before the command handlers where
// accelerators must respect the states.
#pragma once

#include <windows.h>

#include <vector>

#include "WinKit/MessageMap.h"

namespace WinKit {

class CUpdateUI {
public:
    enum : WORD { UPDUI_MENUPOPUP = 0x0001, UPDUI_CHILDWINDOW = 0x0002 };
    enum : WORD {
        UPDUI_ENABLED = 0x0000,
        UPDUI_DISABLED = 0x0100,
        UPDUI_CHECKED = 0x0200,
        UPDUI_CHECKED2 = 0x0400
    };

    // Registers a command; new elements start enabled and unchecked.
    void UIAddMenuItem(UINT nID);
    void UIAddChildWindow(UINT nID);
    // The dialog or window whose controls the child-window elements are.
    void UIAddChildWindowContainer(HWND hWnd) { m_hWndContainer = hWnd; }

    BOOL UIEnable(UINT nID, BOOL bEnable);
    // nCheck: 0 unchecked, 1 checked, 2 indeterminate (child windows).
    BOOL UISetCheck(UINT nID, int nCheck);
    BOOL UIIsEnabled(UINT nID) const;
    int UIGetCheck(UINT nID) const;
    bool UIHasElement(UINT nID) const;

    // Applies the states to the items of one menu (not its submenus).
    void UIUpdateMenu(HMENU hMenu) const;
    // Applies the states to the container's controls.
    void UIUpdateChildWindows() const;

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0);

protected:
    CUpdateUI() = default;
    ~CUpdateUI() = default;

private:
    struct Element {
        UINT nID;
        WORD wType;
        WORD wState;
    };
    Element* Find(UINT nID);
    const Element* Find(UINT nID) const;
    void Add(UINT nID, WORD wType);

    std::vector<Element> m_elements;
    HWND m_hWndContainer = nullptr;
};

}  // namespace WinKit
