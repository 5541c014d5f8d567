// CCommandBarCtrl: a menu bar drawn as a toolbar (a superclass of the system toolbar) with one
// button per top-level popup of its menu.
//
// Behaviour:
// - A click on a button opens its popup under the button. While a popup is open, Left and Right
//   move to the neighbouring popup (Right only when the selected item opens no submenu, Left only
//   in the top-level popup), the mouse moved over another button opens that one, and a click on
//   the open popup's button closes it.
// - Alt alone (or F10) puts the bar into keyboard mode: Left and Right move the hot button, Down,
//   Up and Enter open its popup, Escape or a click leaves; Alt plus a mnemonic, or the mnemonic
//   in keyboard mode, opens that popup with its first item selected. These keys arrive through
//   the thread's message loop: the bar adds itself as a message filter when it is created.
// - The bar owns the popups while they are open and passes WM_INITMENUPOPUP on to its command
//   target (the window it was created for, normally the frame) with the popup's index in the bar
//   in the low word of lParam, then makes every item of the popup owner-drawn; DrawItem and
//   MeasureItem (virtual) paint and size them, and the items get back their own type and text
//   when the popup closes. Commands are posted to the command target as menu WM_COMMANDs.
// - WM_MENUSELECT, WM_UNINITMENUPOPUP and other owner-draw messages go on to the target too.
//
// Ownership: a menu loaded with LoadMenu is the bar's and is destroyed with it; one given to
// AttachMenu stays the caller's.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <vector>

#include "WinKit/Controls.h"
#include "WinKit/MessageLoop.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

namespace WinKit {

// Index of the next popup going nDelta (+1 right, -1 left) from nCurrent, wrapping around; -1
// when there is none.
int CommandBarStepIndex(int nCurrent, int nCount, int nDelta);
// Index of the first top-level item whose mnemonic ("&x") is ch (case-insensitive); -1 if none.
int FindMenuMnemonic(HMENU hMenu, wchar_t ch);

class CCommandBarCtrl : public CWindowImpl<CCommandBarCtrl, CToolBarCtrl>, public CMessageFilter {
public:
    // What an owner-drawn item of an open popup carries as its item data.
    struct MenuItemData {
        HMENU hMenu;
        UINT fType;  // the item's own type, given back when the popup closes
        ULONG_PTR dwOrigData;
        CStringW strText;
        int nImage;  // -1: no image
    };

    CCommandBarCtrl();
    ~CCommandBarCtrl() override;

    DECLARE_WND_SUPERCLASS(L"WinKit_CommandBar", TOOLBARCLASSNAMEW)

    // Loads a menu of the resource module and shows its popups; the bar owns it.
    BOOL LoadMenu(UINT nIDMenu);
    // Shows the popups of a menu the caller keeps.
    BOOL AttachMenu(HMENU hMenu);
    HMENU GetMenu() const noexcept { return m_hMenu; }
    HWND GetCommandTarget() const noexcept { return m_hWndTarget; }
    void SetCommandTarget(HWND hWnd) noexcept { m_hWndTarget = hWnd; }

    // Opens popup nIndex and runs the popup loop (switching popups as described above) until
    // the menu closes. bSelectFirst selects the popup's first item, as for keyboard opening.
    BOOL OpenPopup(int nIndex, bool bSelectFirst);
    int GetOpenPopup() const noexcept { return m_nPopup; }
    bool IsKeyboardMode() const noexcept { return m_bKeyboardMode; }
    // Enters keyboard mode with button nIndex hot; -1 leaves it.
    void SetKeyboardMode(int nIndex);
    // The data of an owner-drawn item of an open popup, or null when itemData is not ours.
    MenuItemData* FindMenuItemData(ULONG_PTR itemData) const;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    virtual void DrawItem(LPDRAWITEMSTRUCT pDis);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT pMis);

    // clang-format off
    BEGIN_MSG_MAP(CCommandBarCtrl)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDown)
        MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
        MESSAGE_HANDLER(WM_UNINITMENUPOPUP, OnUninitMenuPopup)
        MESSAGE_HANDLER(WM_MENUSELECT, OnMenuSelect)
        MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        MESSAGE_HANDLER(WM_MEASUREITEM, OnMeasureItem)
        MESSAGE_HANDLER(WM_COMMAND, OnForward)
        MESSAGE_HANDLER(WM_MENUCHAR, OnForward)
        MESSAGE_HANDLER(WM_ENTERMENULOOP, OnForward)
        MESSAGE_HANDLER(WM_EXITMENULOOP, OnForward)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    // clang-format on

protected:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnInitMenuPopup(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnUninitMenuPopup(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMenuSelect(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDrawItem(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMeasureItem(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnForward(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    // The font menu items are drawn in: the bar's font, else the system menu font.
    HFONT GetMenuFont() const;

    // Size of the image column: one button.
    SIZE m_szButton = {22, 22};

private:
    static LRESULT CALLBACK MenuFilterHook(int nCode, WPARAM wParam, LPARAM lParam) noexcept;
    bool OnMenuInput(const MSG* pMsg);
    void SwitchPopup(int nIndex, bool bKeyboard);
    int HitTestButton(POINT ptScreen) const;
    void RebuildButtons();
    void ConvertItems(HMENU hMenu);
    void RestoreItems(HMENU hMenu);
    void RestoreAllItems();

    HMENU m_hMenu = nullptr;
    bool m_bOwnsMenu = false;
    HWND m_hWndTarget = nullptr;
    int m_nPopup = -1;             // popup being shown
    HMENU m_hPopupMenu = nullptr;  // its menu
    int m_nNextPopup = -1;         // popup to open when the current one has closed
    bool m_bNextByKeyboard = false;
    bool m_bEscapeInTop = false;
    HMENU m_hMenuSel = nullptr;  // menu holding the selected item
    bool m_bSelOpensPopup = false;
    bool m_bKeyboardMode = false;
    bool m_bAltAlone = false;
    POINT m_ptLastMouse = {-1, -1};
    HHOOK m_hHook = nullptr;
    mutable HFONT m_hMenuFont = nullptr;
    std::vector<std::unique_ptr<MenuItemData>> m_itemData;
    std::vector<CStringW> m_buttonTexts;
};

}  // namespace WinKit
