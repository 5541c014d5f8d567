// Control wrappers: non-owning CWindow kinds whose members send the control's messages. They
// are also the TBase of CWindowImpl for a subclassed or superclassed control. Only what the
// programs use is wrapped; SendMessage reaches everything else.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "WinKit/Strings.h"
#include "WinKit/Window.h"

namespace WinKit {

// Check box and push button wrapper; GetCheck answers BST_UNCHECKED, BST_CHECKED or
// BST_INDETERMINATE, and SetCheck takes the same values.
class CButton : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return L"BUTTON"; }
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
    // BM_CLICK acts as if the user clicked the button, so the parent receives BN_CLICKED just as
    // for a real click.
    void Click() { SendMessage(BM_CLICK); }
};

class CStatic : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return L"STATIC"; }
};

class CEdit : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return L"EDIT"; }
    void GetSel(int& nStart, int& nEnd) const
    {
        // EM_GETSEL writes the start and end through DWORD pointers, so temporaries of that type
        // receive them. For example, with characters 2 to 5 selected, nStart is 2 and nEnd is 5.
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        nStart = static_cast<int>(s);
        nEnd = static_cast<int>(e);
    }
    void SetSel(int nStart, int nEnd, BOOL bNoScroll = FALSE)
    {
        // With nStart 0 and nEnd -1 the whole text is selected; with nStart -1 any selection is
        // removed. The caret is scrolled into view afterwards unless bNoScroll asks otherwise.
        SendMessage(EM_SETSEL, static_cast<WPARAM>(nStart), nEnd);
        if (!bNoScroll)
            SendMessage(EM_SCROLLCARET);
    }
    void ReplaceSel(LPCWSTR pszText, BOOL bCanUndo = FALSE)
    {
        // EM_REPLACESEL takes the undo flag in wParam. With no selection the text is inserted at
        // the caret.
        SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(pszText));
    }
    void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
    void ScrollCaret() { SendMessage(EM_SCROLLCARET); }
    // EM_SETREADONLY returns nonzero on success, which is turned into a BOOL here.
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return SendMessage(EM_SETREADONLY, bReadOnly) != 0; }
};

class CComboBox : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return L"COMBOBOX"; }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // CB_GETCURSEL answers CB_ERR (-1) when no item is selected.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // Passing -1 clears the selection. The result is the new index, or CB_ERR when the index is
    // out of range or -1 was passed.
    int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(CB_SETCURSEL, nSelect)); }
    // In a CBS_SORT box the string goes to its sorted place, so the returned index is not always
    // the last one. CB_ERR or CB_ERRSPACE is returned on failure.
    int AddString(LPCWSTR psz)
    {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(psz)));
    }
    // An index of -1 appends. Unlike AddString, this never sorts, even in a CBS_SORT box.
    int InsertString(int nIndex, LPCWSTR psz)
    {
        return static_cast<int>(
            SendMessage(CB_INSERTSTRING, nIndex, reinterpret_cast<LPARAM>(psz)));
    }
    int DeleteString(int nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    DWORD_PTR GetItemData(int nIndex) const
    {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, nIndex));
    }
    int SetItemData(int nIndex, DWORD_PTR dwData)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, nIndex, static_cast<LPARAM>(dwData)));
    }
    // The length excludes the terminating null, so a buffer needs one more character.
    int GetLBTextLen(int nIndex) const
    {
        return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, nIndex));
    }
    CStringW GetLBText(int nIndex) const;
    // nStart -1 searches from the first item. The search is not case-sensitive and wraps from the
    // end back to the top; CB_ERR means no match.
    int FindStringExact(int nStart, LPCWSTR psz) const
    {
        return static_cast<int>(
            SendMessage(CB_FINDSTRINGEXACT, nStart, reinterpret_cast<LPARAM>(psz)));
    }
};

class CListBox : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return L"LISTBOX"; }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetTextLen(int nIndex) const
    {
        return static_cast<int>(SendMessage(LB_GETTEXTLEN, nIndex));
    }
    CStringW GetText(int nIndex) const;
    BOOL GetItemRect(int nIndex, RECT* pRect) const
    {
        // LB_GETITEMRECT answers LB_ERR for a bad index, so any other value counts as success.
        return SendMessage(LB_GETITEMRECT, nIndex, reinterpret_cast<LPARAM>(pRect)) != LB_ERR;
    }
    // The item under a client point; bOutside set when the point lies beyond the items.
    int ItemFromPoint(POINT pt, BOOL& bOutside) const
    {
        // LB_ITEMFROMPOINT packs the nearest item index in the low word and the outside flag in
        // the high word. For example, 0x00010003 gives item 3 with bOutside TRUE.
        DWORD dw = static_cast<DWORD>(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
        bOutside = HIWORD(dw) != 0;
        return LOWORD(dw);
    }
};

class CProgressBarCtrl : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return PROGRESS_CLASSW; }
    // PBM_SETRANGE32 takes the lower bound in wParam and the upper bound in lParam, which allows
    // ranges beyond 16 bits.
    void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, nLower, nUpper); }
    int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, nPos)); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    // Returns the previous colour; CLR_DEFAULT restores the default bar colour.
    COLORREF SetBarColor(COLORREF clr)
    {
        return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, clr));
    }
};

class CHeaderCtrl : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return WC_HEADERW; }
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    BOOL GetItemRect(int nIndex, RECT* pRect) const
    {
        return SendMessage(HDM_GETITEMRECT, nIndex, reinterpret_cast<LPARAM>(pRect)) != 0;
    }
    BOOL GetItem(int nIndex, HDITEMW* pItem) const
    {
        return SendMessage(HDM_GETITEMW, nIndex, reinterpret_cast<LPARAM>(pItem)) != 0;
    }
    // HDM_LAYOUT reads the bounding rectangle from the HDLAYOUT and fills its WINDOWPOS with the
    // header's size and place. It shrinks the rectangle by the header's height.
    BOOL Layout(HDLAYOUT* pLayout)
    {
        return SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(pLayout)) != 0;
    }
};

class CListViewCtrl : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return WC_LISTVIEWW; }

    // LVM_SETEXTENDEDLISTVIEWSTYLE takes the mask in wParam. A mask of 0 lets every style bit in
    // dwExStyle change; the previous styles are returned.
    DWORD SetExtendedListViewStyle(DWORD dwExStyle, DWORD dwMask = 0)
    {
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, dwMask, dwExStyle));
    }
    // nImageList is LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE, and the previous list is returned.
    // Without LVS_SHAREIMAGELISTS the list view destroys the lists it holds.
    HIMAGELIST SetImageList(HIMAGELIST hImageList, int nImageList)
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(LVM_SETIMAGELIST, nImageList, reinterpret_cast<LPARAM>(hImageList)));
    }
    // The header exists in report view and belongs to the list view.
    HWND GetHeader() const { return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)); }
    // Inserts a column with a text, format (LVCFMT_*) and width.
    int InsertColumn(int nCol, LPCWSTR pszText, int nFormat = LVCFMT_LEFT, int nWidth = -1);
    int InsertItem(const LVITEMW* pItem)
    {
        return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    int InsertItem(int nItem, LPCWSTR pszText, LPARAM lParam = 0);
    BOOL SetItem(const LVITEMW* pItem)
    {
        return SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)) != 0;
    }
    BOOL GetItem(LVITEMW* pItem) const
    {
        return SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)) != 0;
    }
    BOOL SetItemText(int nItem, int nSubItem, LPCWSTR pszText);
    CStringW GetItemText(int nItem, int nSubItem) const;
    LPARAM GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, LPARAM lParam);
    BOOL DeleteItem(int nItem) { return SendMessage(LVM_DELETEITEM, nItem) != 0; }
    BOOL DeleteAllItems() { return SendMessage(LVM_DELETEALLITEMS) != 0; }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // Sends no flags, so the whole control is invalidated. SetItemCountEx passes LVSICF_* flags
    // for a virtual list.
    BOOL SetItemCount(int nItems) { return SendMessage(LVM_SETITEMCOUNT, nItems) != 0; }
    BOOL SetItemCountEx(int nItems, DWORD dwFlags)
    {
        return SendMessage(LVM_SETITEMCOUNT, nItems, dwFlags) != 0;
    }
    // nItem -1 starts the search before the first item. The flags go in the low word of lParam,
    // and -1 comes back when no item matches.
    int GetNextItem(int nItem, UINT nFlags) const
    {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0)));
    }
    // Gives the first selected item only, or -1 when none is selected.
    int GetSelectedIndex() const { return GetNextItem(-1, LVNI_SELECTED); }
    UINT GetItemState(int nItem, UINT nMask) const
    {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, nItem, nMask));
    }
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    // With bPartialOK nonzero, an item that is already partly visible is not scrolled.
    BOOL EnsureVisible(int nItem, BOOL bPartialOK)
    {
        return SendMessage(LVM_ENSUREVISIBLE, nItem, bPartialOK) != 0;
    }
    int HitTest(LVHITTESTINFO* pInfo) const
    {
        return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
    }
    int SubItemHitTest(LVHITTESTINFO* pInfo) const
    {
        return static_cast<int>(
            SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
    }
    BOOL GetItemRect(int nItem, RECT* pRect, UINT nCode) const;
    BOOL GetSubItemRect(int nItem, int nSubItem, int nFlag, RECT* pRect) const;
    // LVM_SORTITEMS carries lParamSort in wParam and the callback in lParam. The callback compares
    // the items' lParam values, not their indices.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, LPARAM lParamSort)
    {
        return SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(lParamSort),
                           reinterpret_cast<LPARAM>(pfnCompare)) != 0;
    }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    // Counts only fully visible items in list or report view.
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
};

class CTreeViewCtrl : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return WC_TREEVIEWW; }

    HIMAGELIST SetImageList(HIMAGELIST hImageList, int nImageList = TVSIL_NORMAL)
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(TVM_SETIMAGELIST, nImageList, reinterpret_cast<LPARAM>(hImageList)));
    }
    HTREEITEM InsertItem(const TVINSERTSTRUCTW* pInsert)
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(pInsert)));
    }
    HTREEITEM InsertItem(LPCWSTR pszText, int nImage, int nSelectedImage, HTREEITEM hParent,
                         HTREEITEM hInsertAfter, LPARAM lParam = 0);
    BOOL DeleteItem(HTREEITEM hItem)
    {
        return SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem)) != 0;
    }
    // Deleting TVI_ROOT removes every item of the tree.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    // TVM_GETNEXTITEM takes the relation code in wParam and the start item in lParam. Null comes
    // back when no such item exists; codes such as TVGN_ROOT and TVGN_CARET ignore the item.
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
    }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const
    {
        return GetNextItem(hItem, TVGN_PREVIOUS);
    }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    BOOL SelectItem(HTREEITEM hItem)
    {
        // A null item removes the selection. The tree sends its selection-change notifications as
        // for a user choice.
        return SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem)) != 0;
    }
    // nCode may also be TVE_COLLAPSE or TVE_TOGGLE.
    BOOL Expand(HTREEITEM hItem, UINT nCode = TVE_EXPAND)
    {
        return SendMessage(TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)) != 0;
    }
    BOOL EnsureVisible(HTREEITEM hItem)
    {
        return SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem)) != 0;
    }
    BOOL GetItem(TVITEMW* pItem) const
    {
        return SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)) != 0;
    }
    BOOL SetItem(const TVITEMW* pItem)
    {
        return SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)) != 0;
    }
    CStringW GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCWSTR pszText);
    LPARAM GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, LPARAM lParam);
    // Tests for an inserted first child, so an item that only announces children through cChildren
    // reports FALSE.
    BOOL ItemHasChildren(HTREEITEM hItem) const { return GetChildItem(hItem) != nullptr; }
    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
    HTREEITEM HitTest(TVHITTESTINFO* pInfo) const
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
    }
    // Sorts the children by their text; bRecurse also sorts every level below.
    BOOL SortChildren(HTREEITEM hItem, BOOL bRecurse = FALSE)
    {
        return SendMessage(TVM_SORTCHILDREN, bRecurse, reinterpret_cast<LPARAM>(hItem)) != 0;
    }
    // The TVSORTCB names the parent, the comparison callback and its lParam. The callback receives
    // the items' lParam values.
    BOOL SortChildrenCB(const TVSORTCB* pSort, BOOL bRecurse = FALSE)
    {
        return SendMessage(TVM_SORTCHILDRENCB, bRecurse, reinterpret_cast<LPARAM>(pSort)) != 0;
    }
};

class CToolBarCtrl : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return TOOLBARCLASSNAMEW; }
    int GetButtonCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }
    BOOL GetButton(int nIndex, TBBUTTON* pButton) const
    {
        return SendMessage(TB_GETBUTTON, nIndex, reinterpret_cast<LPARAM>(pButton)) != 0;
    }
    BOOL GetItemRect(int nIndex, RECT* pRect) const
    {
        return SendMessage(TB_GETITEMRECT, nIndex, reinterpret_cast<LPARAM>(pRect)) != 0;
    }
    BOOL InsertButton(int nIndex, const TBBUTTON* pButton)
    {
        return SendMessage(TB_INSERTBUTTONW, nIndex, reinterpret_cast<LPARAM>(pButton)) != 0;
    }
    BOOL DeleteButton(int nIndex) { return SendMessage(TB_DELETEBUTTON, nIndex) != 0; }
    // TB_PRESSBUTTON takes a command identifier, not a button index, and the press flag in the low
    // word of lParam.
    BOOL PressButton(int nID, BOOL bPress = TRUE)
    {
        return SendMessage(TB_PRESSBUTTON, nID, MAKELPARAM(bPress, 0)) != 0;
    }
    // TB_GETHOTITEM answers -1 when no button is hot.
    int GetHotItem() const { return static_cast<int>(SendMessage(TB_GETHOTITEM)); }
    int SetHotItem(int nItem) { return static_cast<int>(SendMessage(TB_SETHOTITEM, nItem)); }
    // The point is in client coordinates. A result of zero or more is a button index. A negative
    // result means no button was hit, and its absolute value names a separator or the nearest
    // button.
    int HitTest(POINT* pPoint) const
    {
        return static_cast<int>(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(pPoint)));
    }
    // A toolbar made with CreateWindowEx needs this before buttons are added, so that it knows the
    // size of TBBUTTON.
    void SetButtonStructSize() { SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON)); }
    // Resizes the toolbar to its parent after buttons or the parent's size change.
    void AutoSize() { SendMessage(TB_AUTOSIZE); }
    // TB_SETEXTENDEDSTYLE replaces all extended styles at once and returns the old ones, so
    // callers combine bits themselves.
    DWORD SetExtendedStyle(DWORD dwExStyle)
    {
        return static_cast<DWORD>(SendMessage(TB_SETEXTENDEDSTYLE, 0, dwExStyle));
    }
};

class CReBarCtrl : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return REBARCLASSNAMEW; }
    UINT GetBandCount() const { return static_cast<UINT>(SendMessage(RB_GETBANDCOUNT)); }
    // nBand -1 appends the band. The REBARBANDINFOW needs cbSize and fMask set for the control to
    // read it.
    BOOL InsertBand(int nBand, const REBARBANDINFOW* pInfo)
    {
        return SendMessage(RB_INSERTBANDW, nBand, reinterpret_cast<LPARAM>(pInfo)) != 0;
    }
    UINT GetBarHeight() const { return static_cast<UINT>(SendMessage(RB_GETBARHEIGHT)); }
};

class CStatusBarCtrl : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return STATUSCLASSNAMEW; }
    BOOL SetText(int nPane, LPCWSTR pszText, int nType = 0)
    {
        // The low byte of wParam is the pane and the higher bits are the SBT_* drawing type, so
        // the two are ORed. For example, pane 1 with SBT_NOBORDERS (0x0100) sends 0x0101.
        return SendMessage(SB_SETTEXTW, static_cast<WPARAM>(nPane | nType),
                           reinterpret_cast<LPARAM>(pszText)) != 0;
    }
    // In simple mode the bar shows one pane, which is addressed as SB_SIMPLEID.
    BOOL SetSimple(BOOL bSimple = TRUE) { return SendMessage(SB_SIMPLE, bSimple) != 0; }
};

class CToolTipCtrl : public CWindow {
public:
    using CWindow::CWindow;
    static LPCWSTR GetWndClassName() { return TOOLTIPS_CLASSW; }
    // The TTTOOLINFOW must carry cbSize, the owner window and the tool identifier, which later
    // DelTool and UpdateTipText calls reuse to find the tool.
    BOOL AddTool(const TTTOOLINFOW* pInfo)
    {
        return SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(pInfo)) != 0;
    }
    void DelTool(const TTTOOLINFOW* pInfo)
    {
        SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(pInfo));
    }
    void UpdateTipText(const TTTOOLINFOW* pInfo)
    {
        SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(pInfo));
    }
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
    // Only a tool added with TTF_TRACK is shown or hidden this way; TrackPosition places it.
    void TrackActivate(const TTTOOLINFOW* pInfo, BOOL bActivate)
    {
        SendMessage(TTM_TRACKACTIVATE, bActivate, reinterpret_cast<LPARAM>(pInfo));
    }
    // TTM_TRACKPOSITION takes screen coordinates packed into lParam.
    void TrackPosition(int x, int y) { SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(x, y)); }
    // Returns the previous width. A width of -1 allows any width, and a positive width makes long
    // tips wrap onto several lines.
    int SetMaxTipWidth(int nWidth)
    {
        return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, nWidth));
    }
};

}  // namespace WinKit
