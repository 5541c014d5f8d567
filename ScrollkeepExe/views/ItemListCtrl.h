// CItemListCtrl and CListItem: report lists whose rows are objects. Each row carries a CListItem
// (or a derived row) as its item parameter; the list hands mouse clicks and reflected list
// notifications to the row under the cursor and to virtual operations of its own, paints its cells
// itself (the selected row white on dark blue, every other cell black on white) and wears the
// skinned header.
//
// Ownership: the list owns its rows; FreeAllRows deletes them and the list's WM_DESTROY frees
// every row before the items go. Rows are reached through the item parameter only while the list
// lives. UI thread only.
//
// Context menus: a row or the list may name a menu (resource number and popup index); nothing in
// the viewer sets one today, so the menu path stays quiet unless a derived list asks for it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "SkinHeaderCtrl.h"
#include "WinKit/Controls.h"
#include "WinKit/CustomDraw.h"
#include "WinKit/Strings.h"
#include "WinKit/WindowImpl.h"

class CItemListCtrl;

// A cell text is cut to this many characters.
enum : int { kListCellTextMax = 511 };

// The colours of the painted cells.
enum : COLORREF {
    kListSelectedFill = RGB(10, 36, 106),
    kListSelectedText = RGB(255, 255, 255),
    kListNormalFill = RGB(255, 255, 255),
};

class CListItem {
public:
    explicit CListItem(CItemListCtrl* pOwner = nullptr) : m_pOwner(pOwner) {}
    virtual ~CListItem() = default;
    CListItem(const CListItem&) = delete;
    CListItem& operator=(const CListItem&) = delete;

    // Sets one cell of this row; nIndex -1: the row's own index, found by its item parameter.
    // The text is cut to kListCellTextMax characters. FALSE when the row is not in the list.
    BOOL SetText(const wchar_t* pszText, int nSubItem, int nIndex = -1);
    // The row's index in its list, -1 when it is not there.
    int FindIndex() const;

    virtual void ShowContextMenu(POINT ptScreen, HWND hWndOwner);
    virtual void PrepareMenu(HMENU hMenu);
    virtual void OnCommand(UINT nID);
    virtual void OnClick(POINT ptScreen);
    virtual void OnRClick(POINT ptScreen, HWND hWndOwner);
    virtual void OnDblClick(POINT ptScreen);
    virtual void OnRDblClick(POINT ptScreen);

    CItemListCtrl* m_pOwner;
    CStringW m_strText;  // not shown
    UINT m_nMenuID = 0;  // 0: no context menu
    int m_nSubMenu = 0;
};

class CItemListCtrl : public WinKit::CWindowImpl<CItemListCtrl, WinKit::CListViewCtrl>,
                      public WinKit::CCustomDraw {
public:
    CItemListCtrl();
    ~CItemListCtrl() override;

    DECLARE_WND_SUPERCLASS(L"scrollkeep_ItemListCtrl", WC_LISTVIEWW)

    // The row object of an item, null for none or an index out of range.
    CListItem* GetRow(int nItem) const;
    // Inserts a row object at nItem with an empty text; the list owns it from then on (also when
    // the insert fails, when it is deleted). The new index or -1.
    int InsertRow(int nItem, CListItem* pRow);
    // Frees every row object and deletes every item.
    void FreeAllRows();
    // The first selected item, -1 for none.
    int GetFirstSelected() const { return GetNextItem(-1, LVNI_SELECTED); }
    // Sub-classes the list's header with the skinned header and bitmap nBitmapID.
    void SkinHeader(UINT nBitmapID);
    CSkinHeaderCtrl& GetSkinHeader() noexcept { return m_wndHeader; }

    // The list's own operations; the defaults do nothing.
    virtual void OnCommand(UINT nID);
    virtual void OnClick(NMHDR* pnmh);
    virtual void OnInitContextMenu(HMENU hMenu);
    virtual void OnBeginLabelEdit(NMLVDISPINFOW* pInfo);
    virtual void OnMouseMove(UINT nFlags, int x, int y);
    virtual void OnLButtonDown(int x, int y);
    virtual void OnLButtonUp(int x, int y);
    virtual void OnEndLabelEdit(NMLVDISPINFOW* pInfo);
    virtual void OnBeginDrag(NMLISTVIEW* pInfo);
    virtual void OnItemChanged(NMLISTVIEW* pInfo);

    // The cell painting shared with the date lists: the first selected row white on 0x6A240A,
    // every other cell black on white, text 6 pixels in; with no selected row the list paints
    // itself (CDRF_DODEFAULT).
    static DWORD PaintSubItem(HWND hList, LPNMCUSTOMDRAW pNMCD);
    // Prepaint and item prepaint of a list that paints its cells: CDRF_NOTIFYITEMDRAW.
    DWORD OnPrePaint(int idCtrl, LPNMCUSTOMDRAW pNMCD) override;
    DWORD OnItemPrePaint(int idCtrl, LPNMCUSTOMDRAW pNMCD) override;
    DWORD OnSubItemPrePaint(int idCtrl, LPNMCUSTOMDRAW pNMCD) override;

    int m_nMenuID = 0;  // the list's own context menu; 0: none
    int m_nSubMenu = 0;
    int m_nRClickedRow = -1;

    BEGIN_MSG_MAP(CItemListCtrl)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_COMMAND, OnMenuCommand)
    MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMessage)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnMouseMessage)
    MESSAGE_HANDLER(WM_LBUTTONUP, OnMouseMessage)
    MESSAGE_HANDLER(WinKit::OcmBase + WM_NOTIFY, OnReflectedNotify)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

protected:
    // Hit test of the cursor: the item index (-1 none) and the hit flags.
    int HitTestCursor(POINT& ptScreen, UINT& uFlags) const;

private:
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnMenuCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnMouseMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnReflectedNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    CSkinHeaderCtrl m_wndHeader;
};
