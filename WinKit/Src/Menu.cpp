/*
 * Wraps menu handles: it reads item text and creates menus or loads them from the resource module.
 */
#include "WinKit/Menu.h"

#include "WinKit/Module.h"

namespace WinKit {

CStringW CMenuHandle::GetMenuString(UINT uIDItem, UINT uFlags) const
{
    CStringW s;
    // With no buffer the call gives the text length without its NUL, so the second call gets n + 1
    // slots. If the second call fails, the string stays empty.
    int n = ::GetMenuStringW(m_hMenu, uIDItem, nullptr, 0, uFlags);
    if (n > 0) {
        wchar_t* p = s.GetBuffer(n + 1);
        int got = ::GetMenuStringW(m_hMenu, uIDItem, p, n + 1, uFlags);
        s.ReleaseBuffer(got > 0 ? got : 0);
    }
    return s;
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    Attach(::LoadMenuW(AppModule().GetResourceInstance(), MAKEINTRESOURCEW(nIDResource)));
    return m_hMenu != nullptr;
}

BOOL CMenu::CreatePopupMenu()
{
    Attach(::CreatePopupMenu());
    return m_hMenu != nullptr;
}

}  // namespace WinKit
