// Menus: CMenuHandle wraps a menu it does not own (a submenu, the window's menu); CMenu owns its
// menu and destroys it when it dies (Detach gives it up).
#pragma once

#include <windows.h>

#include "WinKit/Strings.h"

namespace WinKit {

// CMenuHandle forwards each call to the matching Win32 menu function on m_hMenu and never destroys
// the menu. CMenu adds ownership on top: its destructor, DestroyMenu and Attach destroy the held
// menu, and Detach returns it to the caller without destroying it. CMenu's copy operations are
// deleted and it declares no move, so an owned menu leaves a CMenu only through Detach.
class CMenuHandle {
public:
    HMENU m_hMenu;

    CMenuHandle(HMENU hMenu = nullptr) noexcept : m_hMenu(hMenu) {}
    operator HMENU() const noexcept { return m_hMenu; }
    bool IsNull() const noexcept { return m_hMenu == nullptr; }
    BOOL IsMenu() const { return ::IsMenu(m_hMenu); }

    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    // The submenu belongs to this menu and is destroyed along with it, so wrap it in a CMenuHandle
    // rather than a CMenu.
    HMENU GetSubMenu(int nPos) const { return ::GetSubMenu(m_hMenu, nPos); }
    UINT GetMenuState(UINT uID, UINT uFlags) const { return ::GetMenuState(m_hMenu, uID, uFlags); }
    CStringW GetMenuString(UINT uIDItem, UINT uFlags) const;
    BOOL GetMenuItemInfo(UINT uItem, BOOL bByPosition, MENUITEMINFOW* pInfo) const
    {
        return ::GetMenuItemInfoW(m_hMenu, uItem, bByPosition, pInfo);
    }
    BOOL SetMenuItemInfo(UINT uItem, BOOL bByPosition, const MENUITEMINFOW* pInfo)
    {
        return ::SetMenuItemInfoW(m_hMenu, uItem, bByPosition, pInfo);
    }
    BOOL AppendMenu(UINT uFlags, UINT_PTR uIDNewItem = 0, LPCWSTR pszNewItem = nullptr)
    {
        return ::AppendMenuW(m_hMenu, uFlags, uIDNewItem, pszNewItem);
    }
    BOOL InsertMenu(UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem = 0,
                    LPCWSTR pszNewItem = nullptr)
    {
        return ::InsertMenuW(m_hMenu, uPosition, uFlags, uIDNewItem, pszNewItem);
    }
    BOOL RemoveMenu(UINT uPosition, UINT uFlags)
    {
        return ::RemoveMenu(m_hMenu, uPosition, uFlags);
    }
    BOOL DeleteMenu(UINT uPosition, UINT uFlags)
    {
        return ::DeleteMenu(m_hMenu, uPosition, uFlags);
    }
    DWORD CheckMenuItem(UINT uIDCheckItem, UINT uCheck)
    {
        return ::CheckMenuItem(m_hMenu, uIDCheckItem, uCheck);
    }
    UINT EnableMenuItem(UINT uIDEnableItem, UINT uEnable)
    {
        return ::EnableMenuItem(m_hMenu, uIDEnableItem, uEnable);
    }
    // The reserved argument is passed as 0. With TPM_RETURNCMD in uFlags, the return value is the
    // chosen command ID (0 when nothing is chosen) rather than a success flag.
    BOOL TrackPopupMenu(UINT uFlags, int x, int y, HWND hWnd, const RECT* pRect = nullptr)
    {
        return ::TrackPopupMenu(m_hMenu, uFlags, x, y, 0, hWnd, pRect);
    }
};

class CMenu : public CMenuHandle {
public:
    CMenu(HMENU hMenu = nullptr) noexcept : CMenuHandle(hMenu) {}
    ~CMenu() { DestroyMenu(); }
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // From the resource module.
    BOOL LoadMenu(UINT nIDResource);
    BOOL CreatePopupMenu();
    void Attach(HMENU hMenu) noexcept
    {
        // Re-attaching the menu already held keeps it alive instead of destroying it and then
        // storing a dead handle.
        if (m_hMenu != hMenu)
            DestroyMenu();
        m_hMenu = hMenu;
    }
    HMENU Detach() noexcept
    {
        HMENU h = m_hMenu;
        m_hMenu = nullptr;
        return h;
    }
    BOOL DestroyMenu() noexcept
    {
        // An empty object returns FALSE without calling Win32.
        if (m_hMenu == nullptr)
            return FALSE;
        BOOL b = ::DestroyMenu(m_hMenu);
        // The member is cleared even when DestroyMenu fails, so the destructor never tries a
        // second time.
        m_hMenu = nullptr;
        return b;
    }
};

}  // namespace WinKit
