/*
 * Keeps one entry per command ID with its enabled and check state, and writes that state onto
 * menus and dialog controls. IDs are registered with UIAddMenuItem or UIAddChildWindow and changed
 * with UIEnable or UISetCheck. Menus are refreshed when ProcessWindowMessage sees a popup open.
 * Child controls are refreshed only by calling UIUpdateChildWindows, which needs m_hWndContainer
 * set. ProcessWindowMessage also swallows accelerator commands for disabled menu items.
 */
#include "WinKit/UpdateUI.h"

namespace WinKit {

// Linear search that returns the first match; IDs stay unique because Add merges duplicates.
CUpdateUI::Element* CUpdateUI::Find(UINT nID)
{
    for (Element& e : m_elements) {
        if (e.nID == nID)
            return &e;
    }
    return nullptr;
}

const CUpdateUI::Element* CUpdateUI::Find(UINT nID) const
{
    for (const Element& e : m_elements) {
        if (e.nID == nID)
            return &e;
    }
    return nullptr;
}

void CUpdateUI::Add(UINT nID, WORD wType)
{
    // Registering an ID twice adds the new type bits and keeps its current state, so an ID can be
    // both a menu item and a child control.
    if (Element* p = Find(nID)) {
        p->wType |= wType;
        return;
    }
    // A new entry starts as UPDUI_ENABLED, with no check bits.
    m_elements.push_back(Element{nID, wType, UPDUI_ENABLED});
}

void CUpdateUI::UIAddMenuItem(UINT nID)
{
    Add(nID, UPDUI_MENUPOPUP);
}

void CUpdateUI::UIAddChildWindow(UINT nID)
{
    Add(nID, UPDUI_CHILDWINDOW);
}

bool CUpdateUI::UIHasElement(UINT nID) const
{
    return Find(nID) != nullptr;
}

BOOL CUpdateUI::UIEnable(UINT nID, BOOL bEnable)
{
    Element* p = Find(nID);
    if (p == nullptr)
        return FALSE;
    if (bEnable) {
        p->wState &= static_cast<WORD>(~UPDUI_DISABLED);
    } else {
        p->wState |= UPDUI_DISABLED;
    }
    return TRUE;
}

BOOL CUpdateUI::UISetCheck(UINT nID, int nCheck)
{
    Element* p = Find(nID);
    if (p == nullptr)
        return FALSE;
    // Both check bits are cleared first, so the new value replaces the old one. For example,
    // nCheck 2 leaves only UPDUI_CHECKED2 set, while any value other than 1 or 2 leaves the item
    // unchecked.
    p->wState &= static_cast<WORD>(~(UPDUI_CHECKED | UPDUI_CHECKED2));
    if (nCheck == 1)
        p->wState |= UPDUI_CHECKED;
    if (nCheck == 2)
        p->wState |= UPDUI_CHECKED2;
    return TRUE;
}

BOOL CUpdateUI::UIIsEnabled(UINT nID) const
{
    const Element* p = Find(nID);
    // An unknown ID reads as disabled.
    return p != nullptr && !(p->wState & UPDUI_DISABLED);
}

int CUpdateUI::UIGetCheck(UINT nID) const
{
    const Element* p = Find(nID);
    if (p == nullptr)
        return 0;
    if (p->wState & UPDUI_CHECKED)
        return 1;
    if (p->wState & UPDUI_CHECKED2)
        return 2;
    return 0;
}

void CUpdateUI::UIUpdateMenu(HMENU hMenu) const
{
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i) {
        UINT nID = ::GetMenuItemID(hMenu, i);
        // GetMenuItemID gives -1 for an item that opens a submenu and 0 for a separator.
        if (nID == static_cast<UINT>(-1) || nID == 0)
            continue;  // submenu or separator
        const Element* p = Find(nID);
        // Only IDs registered as menu items are touched; other items keep whatever state they
        // have.
        if (p == nullptr || !(p->wType & UPDUI_MENUPOPUP))
            continue;
        ::EnableMenuItem(hMenu, static_cast<UINT>(i),
                         MF_BYPOSITION | ((p->wState & UPDUI_DISABLED) ? MF_GRAYED : MF_ENABLED));
        ::CheckMenuItem(
            hMenu, static_cast<UINT>(i),
            MF_BYPOSITION |
                ((p->wState & (UPDUI_CHECKED | UPDUI_CHECKED2)) ? MF_CHECKED : MF_UNCHECKED));
    }
}

void CUpdateUI::UIUpdateChildWindows() const
{
    if (m_hWndContainer == nullptr)
        return;
    for (const Element& e : m_elements) {
        if (!(e.wType & UPDUI_CHILDWINDOW))
            continue;
        HWND hCtl = ::GetDlgItem(m_hWndContainer, static_cast<int>(e.nID));
        if (hCtl == nullptr)
            continue;
        BOOL bEnable = !(e.wState & UPDUI_DISABLED);
        // The values are compared as booleans because IsWindowEnabled may return any nonzero
        // value. EnableWindow is called only when the state actually changes.
        if (!::IsWindowEnabled(hCtl) != !bEnable)
            ::EnableWindow(hCtl, bEnable);
        int nCheck = (e.wState & UPDUI_CHECKED)    ? BST_CHECKED
                     : (e.wState & UPDUI_CHECKED2) ? BST_INDETERMINATE
                                                   : BST_UNCHECKED;
        // Class names longer than the buffer are cut short and so never match "Button".
        wchar_t szClass[16] = {};
        ::GetClassNameW(hCtl, szClass, 16);
        if (::lstrcmpiW(szClass, L"Button") == 0) {
            ::SendMessageW(hCtl, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
        }
    }
}

BOOL CUpdateUI::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT&,
                                     DWORD dwMsgMapID)
{
    // Only the default message map is served here.
    if (dwMsgMapID != 0)
        return FALSE;
    switch (uMsg) {
        case WM_INITMENUPOPUP:
            // A nonzero HIWORD marks the window (system) menu, which is skipped.
            if (!HIWORD(lParam))
                UIUpdateMenu(reinterpret_cast<HMENU>(wParam));
            // FALSE is returned so the owner's own handlers still get the message.
            return FALSE;
        case WM_COMMAND:
            // A notification code of 1 means the command came from an accelerator.
            if (HIWORD(wParam) == 1) {
                const Element* p = Find(LOWORD(wParam));
                if (p != nullptr && (p->wType & UPDUI_MENUPOPUP) && (p->wState & UPDUI_DISABLED)) {
                    return TRUE;  // a disabled command reached through its accelerator
                }
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace WinKit
