/*
 * Mirrors the top-level items of a menu as text buttons on a toolbar and opens their popups with
 * TrackPopupMenuEx, giving menu-bar mouse and keyboard behaviour. OpenPopup runs one modal popup
 * per turn of its loop. During each popup, a thread-local pointer and a WH_MSGFILTER hook pass
 * menu-loop input to OnMenuInput, which picks the next popup and ends the current one through
 * SwitchPopup. PreTranslateMessage, registered as a message filter in OnCreate, handles Alt, F10,
 * mnemonics and the arrow keys outside a popup. While a popup is open, ConvertItems turns its
 * string items into owner-drawn items drawn by DrawItem and MeasureItem, and RestoreItems puts
 * them back.
 */
#include "WinKit/CommandBar.h"

#include <algorithm>

#include "WinKit/Gdi.h"
#include "WinKit/Module.h"

namespace WinKit {

namespace {

// Each button's command ID is this value plus the position of its menu item, and OpenPopup presses
// buttons by that ID.
constexpr int kFirstButtonId = 0x7F00;

// The bar whose popup is open on this thread, for the menu's message-filter hook.
thread_local CCommandBarCtrl* t_pTrackingBar = nullptr;

// CharUpperW converts the one-character buffer in place using the user's locale rules.
wchar_t UpperChar(wchar_t ch)
{
    wchar_t sz[2] = {ch, 0};
    ::CharUpperW(sz);
    return sz[0];
}

}  // namespace

// Steps with wrap-around. Example: current 0, count 5, delta -1 gives ((-1 % 5) + 5) % 5 = 4. An
// out-of-range current starts at the first item (delta 0 or more) or the last. An empty bar gives
// -1.
int CommandBarStepIndex(int nCurrent, int nCount, int nDelta)
{
    if (nCount <= 0)
        return -1;
    if (nCurrent < 0 || nCurrent >= nCount)
        return nDelta >= 0 ? 0 : nCount - 1;
    return ((nCurrent + nDelta) % nCount + nCount) % nCount;
}

// Returns the position of the first item whose mnemonic matches the character, ignoring case, or
// -1. Item text is read up to 255 characters. Example: in "Save && &Exit" the "&&" is skipped and
// "&E" matches 'e'.
int FindMenuMnemonic(HMENU hMenu, wchar_t ch)
{
    if (hMenu == nullptr || ch == 0)
        return -1;
    wchar_t chUpper = UpperChar(ch);
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i) {
        wchar_t sz[256] = {};
        int n = ::GetMenuStringW(hMenu, static_cast<UINT>(i), sz, 256, MF_BYPOSITION);
        // The condition j + 1 < n makes sure a character follows the '&', so a trailing '&' is
        // ignored.
        for (int j = 0; j + 1 < n; ++j) {
            if (sz[j] != L'&')
                continue;
            if (sz[j + 1] == L'&') {
                ++j;  // "&&" is a literal ampersand
                continue;
            }
            if (UpperChar(sz[j + 1]) == chUpper)
                return i;
            // Only the first real mnemonic of an item counts.
            break;
        }
    }
    return -1;
}

CCommandBarCtrl::CCommandBarCtrl() = default;

CCommandBarCtrl::~CCommandBarCtrl()
{
    // Converted items are put back first, so the menu is never left holding pointers to records
    // being freed.
    RestoreAllItems();
    if (m_bOwnsMenu && m_hMenu != nullptr)
        ::DestroyMenu(m_hMenu);
    if (m_hMenuFont != nullptr)
        ::DeleteObject(m_hMenuFont);
}

BOOL CCommandBarCtrl::LoadMenu(UINT nIDMenu)
{
    HMENU hMenu = ::LoadMenuW(AppModule().GetResourceInstance(), MAKEINTRESOURCEW(nIDMenu));
    if (hMenu == nullptr)
        return FALSE;
    // AttachMenu clears the ownership flag, so it is set only after attaching; on failure the
    // loaded menu is freed here.
    if (!AttachMenu(hMenu)) {
        ::DestroyMenu(hMenu);
        return FALSE;
    }
    m_bOwnsMenu = true;
    return TRUE;
}

BOOL CCommandBarCtrl::AttachMenu(HMENU hMenu)
{
    // The menu cannot be swapped while one of its popups is being tracked.
    if (m_nPopup != -1)
        return FALSE;
    // A previously owned menu is destroyed unless it is the same handle being attached again.
    if (m_bOwnsMenu && m_hMenu != nullptr && m_hMenu != hMenu)
        ::DestroyMenu(m_hMenu);
    m_hMenu = hMenu;
    m_bOwnsMenu = false;
    RebuildButtons();
    return TRUE;
}

void CCommandBarCtrl::RebuildButtons()
{
    if (m_hWnd == nullptr)
        return;
    SetRedraw(FALSE);
    // Buttons are deleted from the last one backwards.
    for (int n = GetButtonCount(); n > 0; --n) DeleteButton(n - 1);
    m_buttonTexts.clear();
    int nCount = m_hMenu != nullptr ? ::GetMenuItemCount(m_hMenu) : 0;
    for (int i = 0; i < nCount; ++i) {
        CStringW s;
        // The first call asks for the length, and the second reads the text with room for the
        // terminator; a failed read leaves the text empty.
        int nLen = ::GetMenuStringW(m_hMenu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        if (nLen > 0) {
            wchar_t* p = s.GetBuffer(nLen + 1);
            int got = ::GetMenuStringW(m_hMenu, static_cast<UINT>(i), p, nLen + 1, MF_BYPOSITION);
            s.ReleaseBuffer(got > 0 ? got : 0);
        }
        m_buttonTexts.push_back(s);
    }
    for (int i = 0; i < nCount; ++i) {
        UINT uState = ::GetMenuState(m_hMenu, static_cast<UINT>(i), MF_BYPOSITION);
        TBBUTTON tb = {};
        tb.iBitmap = I_IMAGENONE;
        tb.idCommand = kFirstButtonId + i;
        // Grayed or disabled menu items become disabled buttons. The buttons have no image and
        // size themselves to their text.
        tb.fsState = (uState & (MF_GRAYED | MF_DISABLED)) ? 0 : TBSTATE_ENABLED;
        tb.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
        tb.iString = reinterpret_cast<INT_PTR>(m_buttonTexts[static_cast<size_t>(i)].GetString());
        InsertButton(i, &tb);
    }
    SetRedraw(TRUE);
    Invalidate();
}

CCommandBarCtrl::MenuItemData* CCommandBarCtrl::FindMenuItemData(ULONG_PTR itemData) const
{
    // Only pointers to records in m_itemData match, so item data set by the application is never
    // mistaken for a record; zero never matches.
    if (itemData == 0)
        return nullptr;
    for (const auto& p : m_itemData) {
        if (reinterpret_cast<ULONG_PTR>(p.get()) == itemData)
            return p.get();
    }
    return nullptr;
}

void CCommandBarCtrl::SetKeyboardMode(int nIndex)
{
    if (m_hWnd == nullptr)
        return;
    // A valid index enters keyboard mode with that button hot; any other value, such as -1, leaves
    // keyboard mode.
    if (nIndex >= 0 && nIndex < GetButtonCount()) {
        m_bKeyboardMode = true;
        SetHotItem(nIndex);
    } else {
        m_bKeyboardMode = false;
        SetHotItem(-1);
    }
}

int CCommandBarCtrl::HitTestButton(POINT ptScreen) const
{
    POINT pt = ptScreen;
    ::ScreenToClient(m_hWnd, &pt);
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    // Points outside the client area, or on no button, give -1.
    if (!::PtInRect(&rc, pt))
        return -1;
    int n = HitTest(&pt);
    return (n >= 0 && n < GetButtonCount()) ? n : -1;
}

BOOL CCommandBarCtrl::OpenPopup(int nIndex, bool bSelectFirst)
{
    // Refused without a window or menu, or while a popup is already open, so popups never nest.
    if (m_hWnd == nullptr || m_hMenu == nullptr || m_nPopup != -1)
        return FALSE;
    if (nIndex < 0 || nIndex >= ::GetMenuItemCount(m_hMenu))
        return FALSE;
    SetKeyboardMode(-1);
    HWND hWnd = m_hWnd;
    int n = nIndex;
    bool bKeyboard = bSelectFirst;
    // Each turn runs one modal popup. The hook may set m_nNextPopup during it to chain straight to
    // another button's popup. The loop ends when no next popup is set or the item has no submenu.
    while (n >= 0) {
        HMENU hPopup = ::GetSubMenu(m_hMenu, n);
        if (hPopup == nullptr)
            break;
        // The tracking state is reset for each popup, because OnMenuInput reads all of it.
        m_nPopup = n;
        m_hPopupMenu = hPopup;
        m_nNextPopup = -1;
        m_bNextByKeyboard = false;
        m_bEscapeInTop = false;
        m_hMenuSel = nullptr;
        m_bSelOpensPopup = false;

        RECT rc;
        GetItemRect(n, &rc);
        ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
        PressButton(kFirstButtonId + n, TRUE);
        UpdateWindow();
        // The menu loop reads the posted Down key once it starts, selecting the first item for
        // keyboard users.
        if (bKeyboard)
            ::PostMessageW(m_hWnd, WM_KEYDOWN, VK_DOWN, 0);
        ::GetCursorPos(&m_ptLastMouse);

        // The previous tracking bar is kept and restored afterwards, so the hook always sees the
        // bar whose popup is running.
        CCommandBarCtrl* pOuter = t_pTrackingBar;
        t_pTrackingBar = this;
        m_hHook =
            ::SetWindowsHookExW(WH_MSGFILTER, MenuFilterHook, nullptr, ::GetCurrentThreadId());
        TPMPARAMS tpm = {};
        tpm.cbSize = sizeof(tpm);
        tpm.rcExclude = rc;
        // With TPM_RETURNCMD the chosen command comes back as the result instead of being sent; 0
        // means nothing was chosen.
        UINT nCmd = static_cast<UINT>(::TrackPopupMenuEx(
            hPopup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL | TPM_LEFTBUTTON | TPM_RETURNCMD,
            rc.left, rc.bottom, m_hWnd, &tpm));
        if (m_hHook != nullptr)
            ::UnhookWindowsHookEx(m_hHook);
        m_hHook = nullptr;
        t_pTrackingBar = pOuter;

        // Converted items are put back before anything else, even if the window is gone.
        RestoreAllItems();
        m_nPopup = -1;
        m_hPopupMenu = nullptr;
        if (!::IsWindow(hWnd) || m_hWnd != hWnd)
            return TRUE;  // destroyed while the menu ran
        PressButton(kFirstButtonId + n, FALSE);
        // The chosen command is posted to the target window after the button is released.
        if (nCmd != 0 && m_hWndTarget != nullptr) {
            ::PostMessageW(m_hWndTarget, WM_COMMAND, MAKEWPARAM(nCmd, 0), 0);
        }
        int nClosed = n;
        n = m_nNextPopup;
        bKeyboard = m_bNextByKeyboard;
        // Escape at the top level, with no command and no switch, returns to keyboard mode on the
        // same button.
        if (n < 0 && nCmd == 0 && m_bEscapeInTop)
            SetKeyboardMode(nClosed);
    }
    return TRUE;
}

void CCommandBarCtrl::SwitchPopup(int nIndex, bool bKeyboard)
{
    // EndMenu makes TrackPopupMenuEx return, and the loop in OpenPopup then reads these fields; -1
    // just closes the popup.
    m_nNextPopup = nIndex;
    m_bNextByKeyboard = bKeyboard;
    ::EndMenu();
}

bool CCommandBarCtrl::OnMenuInput(const MSG* pMsg)
{
    int nCount = GetButtonCount();
    switch (pMsg->message) {
        case WM_KEYDOWN:
            if (pMsg->wParam == VK_LEFT) {
                // Left switches buttons only when the selection is in the top popup or there is
                // none; inside a submenu, the menu closes the submenu itself.
                if (m_hMenuSel == nullptr || m_hMenuSel == m_hPopupMenu) {
                    SwitchPopup(CommandBarStepIndex(m_nPopup, nCount, -1), true);
                    return true;
                }
            } else if (pMsg->wParam == VK_RIGHT) {
                // Right switches buttons unless the selected item opens a submenu.
                if (!m_bSelOpensPopup) {
                    SwitchPopup(CommandBarStepIndex(m_nPopup, nCount, +1), true);
                    return true;
                }
            } else if (pMsg->wParam == VK_ESCAPE) {
                // Escape in the top popup is noted so that OpenPopup returns to keyboard mode.
                if (m_hMenuSel == nullptr || m_hMenuSel == m_hPopupMenu)
                    m_bEscapeInTop = true;
            }
            break;
        case WM_MOUSEMOVE: {
            if (pMsg->pt.x == m_ptLastMouse.x && pMsg->pt.y == m_ptLastMouse.y)
                break;
            m_ptLastMouse = pMsg->pt;
            int n = HitTestButton(pMsg->pt);
            // Moving the mouse over another button switches to that button's popup.
            if (n >= 0 && n != m_nPopup) {
                SwitchPopup(n, false);
                return true;
            }
            break;
        }
        case WM_LBUTTONDOWN: {
            int n = HitTestButton(pMsg->pt);
            // Clicking the open popup's own button just closes it.
            if (n >= 0 && n == m_nPopup) {
                SwitchPopup(-1, false);
                return true;
            }
            if (n >= 0) {
                SwitchPopup(n, false);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return false;
}

LRESULT CALLBACK CCommandBarCtrl::MenuFilterHook(int nCode, WPARAM wParam, LPARAM lParam) noexcept
{
    CCommandBarCtrl* pBar = t_pTrackingBar;
    // Only menu-loop input (MSGF_MENU) is examined. Exceptions are caught here because they must
    // not cross the system callback.
    if (nCode == MSGF_MENU && pBar != nullptr && lParam != 0) {
        try {
            if (pBar->OnMenuInput(reinterpret_cast<const MSG*>(lParam)))
                return 1;
        } catch (...) {
            ::OutputDebugStringW(L"WinKit: exception stopped in the command bar's menu hook\n");
        }
    }
    // The hook handle comes from the bar, and it is null when no bar is tracking.
    return ::CallNextHookEx(pBar != nullptr ? pBar->m_hHook : nullptr, nCode, wParam, lParam);
}

BOOL CCommandBarCtrl::PreTranslateMessage(MSG* pMsg)
{
    // Keys are taken only while the bar is visible, holds a menu, and the message is for its
    // enabled top-level window or a child of it.
    if (m_hWnd == nullptr || m_hMenu == nullptr || !::IsWindowVisible(m_hWnd))
        return FALSE;
    HWND hTop = ::GetAncestor(m_hWnd, GA_ROOT);
    if (pMsg->hwnd != hTop && !::IsChild(hTop, pMsg->hwnd))
        return FALSE;
    if (!::IsWindowEnabled(hTop))
        return FALSE;

    switch (pMsg->message) {
        case WM_SYSKEYDOWN:
            if (pMsg->wParam == VK_F10) {
                SetKeyboardMode(m_bKeyboardMode ? -1 : 0);
                return TRUE;
            }
            if (pMsg->wParam == VK_MENU) {
                // Bit 30 is the previous key state, so only the first Alt press, not auto-repeat,
                // arms the flag; any other system key clears it.
                if (!(pMsg->lParam & 0x40000000))
                    m_bAltAlone = true;
                return FALSE;
            }
            m_bAltAlone = false;
            return FALSE;
        case WM_SYSKEYUP:
            if (pMsg->wParam == VK_MENU && m_bAltAlone) {
                // Alt pressed and released alone: the bar takes the keyboard (instead of the
                // window's system menu).
                m_bAltAlone = false;
                SetKeyboardMode(m_bKeyboardMode ? -1 : 0);
                return TRUE;
            }
            m_bAltAlone = false;
            // The F10 release is swallowed to match the press handled above.
            return pMsg->wParam == VK_F10 ? TRUE : FALSE;
        case WM_SYSCHAR: {
            // Alt plus a mnemonic opens the matching popup with its first item selected.
            int n = FindMenuMnemonic(m_hMenu, static_cast<wchar_t>(pMsg->wParam));
            if (n < 0)
                return FALSE;
            OpenPopup(n, true);
            return TRUE;
        }
        default:
            break;
    }

    // The remaining keys count only in keyboard mode.
    if (!m_bKeyboardMode)
        return FALSE;
    int nCount = GetButtonCount();
    switch (pMsg->message) {
        case WM_KEYDOWN:
            switch (pMsg->wParam) {
                case VK_LEFT:
                case VK_RIGHT:
                    // Left and Right move the hot button with wrap-around.
                    SetKeyboardMode(CommandBarStepIndex(GetHotItem(), nCount,
                                                        pMsg->wParam == VK_LEFT ? -1 : 1));
                    return TRUE;
                case VK_DOWN:
                case VK_UP:
                case VK_RETURN: {
                    int n = GetHotItem();
                    if (n >= 0)
                        OpenPopup(n, true);
                    return TRUE;
                }
                case VK_ESCAPE:
                    SetKeyboardMode(-1);
                    return TRUE;
                default: {
                    // Other keys are mapped to characters and tried as mnemonics; a key that
                    // matches nothing leaves keyboard mode.
                    auto ch = static_cast<wchar_t>(
                        ::MapVirtualKeyW(static_cast<UINT>(pMsg->wParam), MAPVK_VK_TO_CHAR));
                    int n = FindMenuMnemonic(m_hMenu, ch);
                    if (n >= 0) {
                        OpenPopup(n, true);
                    } else {
                        SetKeyboardMode(-1);
                    }
                    return TRUE;
                }
            }
        case WM_KEYUP:
        case WM_CHAR:
            // Key releases and characters are eaten while in keyboard mode.
            return TRUE;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
            // A click leaves keyboard mode but still goes through.
            SetKeyboardMode(-1);
            return FALSE;
        default:
            return FALSE;
    }
}

// Turns each string item of a popup into an owner-drawn item. The original type, data and text go
// into a MenuItemData record owned by m_itemData, and the record's address becomes the item data.
// Items already converted, or owner-drawn or bitmap items, are skipped.
void CCommandBarCtrl::ConvertItems(HMENU hMenu)
{
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i) {
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
        if (!::GetMenuItemInfoW(hMenu, static_cast<UINT>(i), TRUE, &mii))
            continue;
        if (FindMenuItemData(mii.dwItemData) != nullptr)
            continue;
        if (mii.fType & (MFT_OWNERDRAW | MFT_BITMAP))
            continue;  // the application draws it
        auto pData = std::make_unique<MenuItemData>();
        pData->hMenu = hMenu;
        pData->fType = mii.fType;
        pData->dwOrigData = mii.dwItemData;
        pData->nImage = -1;
        // A second query fills the text, with cch + 1 leaving room for the terminator.
        if (!(mii.fType & MFT_SEPARATOR) && mii.cch > 0) {
            UINT cch = mii.cch + 1;
            mii.dwTypeData = pData->strText.GetBuffer(static_cast<int>(cch));
            mii.cch = cch;
            ::GetMenuItemInfoW(hMenu, static_cast<UINT>(i), TRUE, &mii);
            pData->strText.ReleaseBuffer();
        }
        MENUITEMINFOW set = {};
        set.cbSize = sizeof(set);
        set.fMask = MIIM_FTYPE | MIIM_DATA;
        set.fType = pData->fType | MFT_OWNERDRAW;
        set.dwItemData = reinterpret_cast<ULONG_PTR>(pData.get());
        // The record is kept only if the item took it; otherwise unique_ptr frees it here.
        if (::SetMenuItemInfoW(hMenu, static_cast<UINT>(i), TRUE, &set)) {
            m_itemData.push_back(std::move(pData));
        }
    }
}

void CCommandBarCtrl::RestoreItems(HMENU hMenu)
{
    // Puts back the original type, data and text of converted items. The records for this menu are
    // then freed even if the handle is no longer a menu.
    if (::IsMenu(hMenu)) {
        int nCount = ::GetMenuItemCount(hMenu);
        for (int i = 0; i < nCount; ++i) {
            MENUITEMINFOW mii = {};
            mii.cbSize = sizeof(mii);
            mii.fMask = MIIM_FTYPE | MIIM_DATA;
            if (!::GetMenuItemInfoW(hMenu, static_cast<UINT>(i), TRUE, &mii))
                continue;
            MenuItemData* p = FindMenuItemData(mii.dwItemData);
            if (p == nullptr)
                continue;
            MENUITEMINFOW set = {};
            set.cbSize = sizeof(set);
            set.fMask = MIIM_FTYPE | MIIM_DATA;
            set.fType = p->fType;
            set.dwItemData = p->dwOrigData;
            // Separators have no text to restore.
            if (!(p->fType & MFT_SEPARATOR)) {
                set.fMask |= MIIM_STRING;
                set.dwTypeData = const_cast<LPWSTR>(p->strText.GetString());
            }
            ::SetMenuItemInfoW(hMenu, static_cast<UINT>(i), TRUE, &set);
        }
    }
    m_itemData.erase(std::remove_if(m_itemData.begin(), m_itemData.end(),
                                    [hMenu](const std::unique_ptr<MenuItemData>& p) {
                                        return p->hMenu == hMenu;
                                    }),
                     m_itemData.end());
}

void CCommandBarCtrl::RestoreAllItems()
{
    while (!m_itemData.empty()) RestoreItems(m_itemData.front()->hMenu);
}

HFONT CCommandBarCtrl::GetMenuFont() const
{
    // The window's font comes first. Otherwise the system menu font is created once and kept until
    // the destructor; the stock GUI font is the last fallback.
    if (m_hWnd != nullptr) {
        auto hFont = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
        if (hFont != nullptr)
            return hFont;
    }
    if (m_hMenuFont == nullptr) {
        NONCLIENTMETRICSW ncm = {};
        ncm.cbSize = sizeof(ncm);
        if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) {
            m_hMenuFont = ::CreateFontIndirectW(&ncm.lfMenuFont);
        }
    }
    return m_hMenuFont != nullptr ? m_hMenuFont
                                  : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

void CCommandBarCtrl::DrawItem(LPDRAWITEMSTRUCT pDis)
{
    MenuItemData* pData = FindMenuItemData(pDis->itemData);
    if (pData == nullptr)
        return;
    CDCHandle dc(pDis->hDC);
    RECT rc = pDis->rcItem;
    // A separator is an etched line across the middle. Example: an item 10 pixels high gets its
    // line at top + 4.
    if (pData->fType & MFT_SEPARATOR) {
        dc.FillRect(&rc, ::GetSysColorBrush(COLOR_MENU));
        rc.top += (rc.bottom - rc.top) / 2 - 1;
        dc.DrawEdge(&rc, EDGE_ETCHED, BF_TOP);
        return;
    }
    bool bSelected = (pDis->itemState & ODS_SELECTED) != 0;
    bool bDisabled = (pDis->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    dc.FillRect(&rc, ::GetSysColorBrush(bSelected ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (pDis->itemState & ODS_CHECKED) {
        int cx = ::GetSystemMetrics(SM_CXMENUCHECK);
        int cy = ::GetSystemMetrics(SM_CYMENUCHECK);
        RECT rcCheck;
        // The check mark is centred in a left column as wide as a button.
        rcCheck.left = rc.left + (m_szButton.cx - cx) / 2;
        rcCheck.top = rc.top + (rc.bottom - rc.top - cy) / 2;
        rcCheck.right = rcCheck.left + cx;
        rcCheck.bottom = rcCheck.top + cy;
        ::DrawFrameControl(pDis->hDC, &rcCheck, DFC_MENU,
                           (pData->fType & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    }
    RECT rcText = rc;
    rcText.left += m_szButton.cx + 3;
    rcText.right -= m_szButton.cx;
    int nOldMode = dc.SetBkMode(TRANSPARENT);
    COLORREF clrOld = dc.SetTextColor(::GetSysColor(bDisabled   ? COLOR_GRAYTEXT
                                                    : bSelected ? COLOR_HIGHLIGHTTEXT
                                                                : COLOR_MENUTEXT));
    HGDIOBJ hOldFont = dc.SelectObject(GetMenuFont());
    UINT uFormat =
        DT_SINGLELINE | DT_VCENTER | ((pDis->itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0);
    // Text after a tab is the accelerator and is drawn right-aligned in the same rectangle.
    int nTab = pData->strText.Find(L'\t');
    if (nTab < 0) {
        dc.DrawText(pData->strText, pData->strText.GetLength(), &rcText, uFormat | DT_LEFT);
    } else {
        CStringW strLeft = pData->strText.Left(nTab);
        CStringW strRight = pData->strText.Mid(nTab + 1);
        dc.DrawText(strLeft, strLeft.GetLength(), &rcText, uFormat | DT_LEFT);
        dc.DrawText(strRight, strRight.GetLength(), &rcText, uFormat | DT_RIGHT);
    }
    dc.SelectObject(hOldFont);
    dc.SetTextColor(clrOld);
    dc.SetBkMode(nOldMode);
}

void CCommandBarCtrl::MeasureItem(LPMEASUREITEMSTRUCT pMis)
{
    MenuItemData* pData = FindMenuItemData(pMis->itemData);
    if (pData == nullptr)
        return;
    if (pData->fType & MFT_SEPARATOR) {
        pMis->itemWidth = 0;
        pMis->itemHeight = static_cast<UINT>(::GetSystemMetrics(SM_CYMENU) / 2);
        return;
    }
    HDC hDC = ::GetDC(m_hWnd);
    HGDIOBJ hOldFont = ::SelectObject(hDC, GetMenuFont());
    int nTab = pData->strText.Find(L'\t');
    CStringW strLeft = nTab < 0 ? pData->strText : pData->strText.Left(nTab);
    CStringW strRight = nTab < 0 ? CStringW() : pData->strText.Mid(nTab + 1);
    RECT rcLeft = {0, 0, 0, 0};
    ::DrawTextW(hDC, strLeft, strLeft.GetLength(), &rcLeft, DT_SINGLELINE | DT_CALCRECT);
    RECT rcRight = {0, 0, 0, 0};
    if (!strRight.IsEmpty()) {
        ::DrawTextW(hDC, strRight, strRight.GetLength(), &rcRight, DT_SINGLELINE | DT_CALCRECT);
    }
    ::SelectObject(hDC, hOldFont);
    ::ReleaseDC(m_hWnd, hDC);
    // Width is the left column + 3 + label + right column, plus a 12-pixel gap and the accelerator
    // if there is one. Example: column 16, label 50, accelerator 30 gives 16 + 3 + 50 + 16 + 12 +
    // 30 = 127.
    int cx = m_szButton.cx + 3 + rcLeft.right + m_szButton.cx;
    if (!strRight.IsEmpty())
        cx += 12 + rcRight.right;
    // Height is the larger of the button height and the text height plus 4.
    int cy = std::max<int>(m_szButton.cy, static_cast<int>(rcLeft.bottom) + 4);
    pMis->itemWidth = static_cast<UINT>(cx);
    pMis->itemHeight = static_cast<UINT>(cy);
}

LRESULT CCommandBarCtrl::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    LRESULT lRes = DefWindowProc();
    // -1 means the toolbar failed to create.
    if (lRes == -1)
        return lRes;
    SetButtonStructSize();
    // A zero bitmap size keeps the image-less buttons only as tall as their text.
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    if (m_hWndTarget == nullptr)
        m_hWndTarget = GetParent();
    // Registering with the message loop lets PreTranslateMessage see keys before dispatch.
    if (CMessageLoop* pLoop = AppModule().GetMessageLoop())
        pLoop->AddMessageFilter(this);
    // This builds the buttons for a menu attached before the window existed.
    if (m_hMenu != nullptr)
        RebuildButtons();
    return lRes;
}

LRESULT CCommandBarCtrl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (CMessageLoop* pLoop = AppModule().GetMessageLoop())
        pLoop->RemoveMessageFilter(this);
    bHandled = FALSE;
    return 0;
}

LRESULT CCommandBarCtrl::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    int n = HitTest(&pt);
    // Clicks that miss a button fall through to the toolbar.
    if (n < 0 || n >= GetButtonCount() || m_hMenu == nullptr) {
        bHandled = FALSE;
        return 0;
    }
    OpenPopup(n, false);
    return 0;
}

LRESULT CCommandBarCtrl::OnInitMenuPopup(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    auto hMenu = reinterpret_cast<HMENU>(wParam);
    LPARAM lTarget = lParam;
    // For the bar's own popup, the position in the low word becomes the button index before
    // forwarding.
    if (hMenu == m_hPopupMenu && m_nPopup >= 0) {
        lTarget = MAKELPARAM(static_cast<WORD>(m_nPopup), HIWORD(lParam));
    }
    if (m_hWndTarget != nullptr)
        ::SendMessageW(m_hWndTarget, uMsg, wParam, lTarget);
    // A nonzero high word marks the window menu, which is not converted.
    if (!HIWORD(lParam))
        ConvertItems(hMenu);
    return 0;
}

LRESULT CCommandBarCtrl::OnUninitMenuPopup(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Items are restored before the target sees the popup close.
    RestoreItems(reinterpret_cast<HMENU>(wParam));
    if (m_hWndTarget != nullptr)
        ::SendMessageW(m_hWndTarget, uMsg, wParam, lParam);
    return 0;
}

LRESULT CCommandBarCtrl::OnMenuSelect(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    UINT uFlags = HIWORD(wParam);
    // Flags 0xFFFF with a null menu mean the menu closed; otherwise the selected item's menu and
    // whether it opens a submenu are recorded for OnMenuInput.
    if (uFlags == 0xFFFF && lParam == 0) {
        m_hMenuSel = nullptr;
        m_bSelOpensPopup = false;
    } else {
        m_hMenuSel = reinterpret_cast<HMENU>(lParam);
        m_bSelOpensPopup = (uFlags & MF_POPUP) != 0;
    }
    if (m_hWndTarget != nullptr)
        ::SendMessageW(m_hWndTarget, uMsg, wParam, lParam);
    return 0;
}

LRESULT CCommandBarCtrl::OnDrawItem(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    auto* pDis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    // Only items this bar converted are drawn here; everything else goes to the target.
    if (pDis->CtlType == ODT_MENU && FindMenuItemData(pDis->itemData) != nullptr) {
        DrawItem(pDis);
        return TRUE;
    }
    return m_hWndTarget != nullptr ? ::SendMessageW(m_hWndTarget, uMsg, wParam, lParam) : FALSE;
}

LRESULT CCommandBarCtrl::OnMeasureItem(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    auto* pMis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
    if (pMis->CtlType == ODT_MENU && FindMenuItemData(pMis->itemData) != nullptr) {
        MeasureItem(pMis);
        return TRUE;
    }
    return m_hWndTarget != nullptr ? ::SendMessageW(m_hWndTarget, uMsg, wParam, lParam) : FALSE;
}

LRESULT CCommandBarCtrl::OnForward(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    // Without a target the message is left unhandled.
    if (m_hWndTarget == nullptr) {
        bHandled = FALSE;
        return 0;
    }
    return ::SendMessageW(m_hWndTarget, uMsg, wParam, lParam);
}

}  // namespace WinKit
