// CLeftTreeView: the tree on the left of the main window. It lists what the owner's history holds
// (persons with person-to-person history, meeting days, groups) and a node for the search
// results; selecting a node tells the main window which pane to show (WM_SK_TREE_SELECT) and
// presets the search bar (WM_SK_SELECTION_PRESET); a node's context menu deletes or exports its
// history or reloads the persons.
//
// What the tree shows is decided by the window-free model of LeftTreeModel.h, built from the
// store the tree is handed (SetData); the window mirrors it. Each item carries a CLeftTreeItem
// owned by the tree. Deletes answer true only when something was deleted; each operation on the
// selected node acts only on the node kind it is for.
//
// Created by the main frame as the left pane of its splitter; UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>

#include "BX_DateTimeEx.h"
#include "LeftTreeItems.h"
#include "UserID.h"
#include "WinKit/Controls.h"
#include "WinKit/ImageList.h"
#include "WinKit/WindowImpl.h"

class CScrollkeepData;

class CLeftTreeView : public WinKit::CWindowImpl<CLeftTreeView, WinKit::CTreeViewCtrl> {
public:
    CLeftTreeView();
    ~CLeftTreeView() override;

    DECLARE_WND_SUPERCLASS(L"scrollkeep_LeftTreeView", WC_TREEVIEWW)

    // The store the tree shows; set once before Build.
    void SetData(CScrollkeepData* pData) { m_pData = pData; }
    CScrollkeepData* GetData() const noexcept { return m_pData; }

    // First filling, once after the main window exists.
    void Build();
    // Every root's nodes dropped and built again.
    void Rebuild();
    // Stores the low 16 bits of code as the selected kind; with flags in the high 16 bits also
    // selects the node of that kind (2: value points to a CUserID, 4: value is a day number,
    // 6: value is a group number).
    void SelectByKind(int nCode, LPARAM lValue);
    bool SelectPerson(const CUserID& id);
    bool SelectMeetingDate(const BX_DateEx& day);
    bool SelectGroup(int nGroup);
    bool GetSelectedPersonId(CUserID& id) const;
    bool GetSelectedGroupId(int& nGroup) const;

    void AddPerson(const CUserID& id);
    void RemovePerson(const CUserID& id);
    void SortPersons();
    void AddMeetingDate(int nDay);
    void RemoveMeetingDate(int nDay);
    void AddGroup(int nGroup);
    bool RemoveGroup(int nGroup);

    // Deletes: a confirmation, then the store; true only when something was deleted.
    bool DeleteSelectedPerson();
    bool DeleteAllPersons();
    bool DeleteAllSms();
    bool DeleteSelectedMeetingDate();
    bool DeleteAllMeetings();
    bool DeleteSelectedGroup(int& nGroup, bool& bDayEmptied);
    bool DeleteAllGroups();

    void ExportSelectedPerson();
    void ExportAllPersons();
    void ExportSms();
    void ExportMeetingsOfDate();
    void ExportAllMeetings();
    void ExportSelectedGroup();
    void ExportAllGroups();

    void ReloadPersons();

    int GetSelectedKind() const noexcept { return m_nSelectedKind; }
    HTREEITEM GetTopRoot() const noexcept { return m_hTopRoot; }
    HTREEITEM GetPersonsRoot() const noexcept { return m_hPersonsRoot; }
    HTREEITEM GetMeetingsRoot() const noexcept { return m_hMeetingsRoot; }
    HTREEITEM GetGroupsRoot() const noexcept { return m_hGroupsRoot; }
    HTREEITEM GetSearchNode() const noexcept { return m_hSearchNode; }
    HTREEITEM GetDeptRoot() const noexcept { return m_hDeptRoot; }

    // The node object of an item (null for none).
    CLeftTreeItem* NodeOf(HTREEITEM hItem) const;
    // Inserts a node below hParent after hAfter (TVI_LAST or TVI_FIRST); the tree owns it from
    // then on (also when the insert fails, when it is deleted). The item or null.
    HTREEITEM InsertNode(CLeftTreeItem* pNode, HTREEITEM hParent, HTREEITEM hAfter);
    // Deletes an item's subtree with its node objects.
    void DeleteSubtree(HTREEITEM hItem);
    void DeleteChildren(HTREEITEM hParent);
    // The remembered node (right-clicked last), null when none.
    CLeftTreeItem* GetMenuNode() const noexcept { return m_pMenuNode; }
    void SetMenuNode(CLeftTreeItem* pNode) noexcept { m_pMenuNode = pNode; }

    BEGIN_MSG_MAP(CLeftTreeView)
    MESSAGE_HANDLER(WinKit::OcmBase + WM_NOTIFY, OnReflectedNotify)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

private:
    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnCustomDraw(NMTVCUSTOMDRAW* pDraw) const;
    void OnSelChanged();
    void BuildRoots();
    void AddPersonNodes();
    void AddMeetingsAndGroups();
    void DeleteAllNodes();
    HTREEITEM FindChild(HTREEITEM hRoot, int nKind, const CUserID& id, int nValue) const;
    bool SelectChild(HTREEITEM hRoot, int nKind, const CUserID& id, int nValue, int nSelectedKind);
    // The selected node when it is of that kind and the tree has a store, else null.
    CLeftTreeItem* SelectedNodeOf(int nKind) const;
    // Asks with the question (OK, Cancel); on OK runs the store's delete. False on Cancel and when
    // the store refused (the user is told then).
    bool ConfirmAndDelete(const wchar_t* pszQuestion,
                          const std::function<bool()>& deleteInStore) const;
    // The text export of a node menu: the proposed name, the done text, whether there is anything
    // to write (else the file stays empty and no box shows), the writer.
    void Export(const wchar_t* pszName, UINT nDoneID, bool bAnything,
                const std::function<bool(FILE*)>& write);

    CScrollkeepData* m_pData = nullptr;
    bool m_bEnabled = false;
    int m_nSelectedKind = 1;
    HTREEITEM m_hTopRoot = nullptr;
    HTREEITEM m_hPersonsRoot = nullptr;
    HTREEITEM m_hMeetingsRoot = nullptr;
    HTREEITEM m_hGroupsRoot = nullptr;
    HTREEITEM m_hSearchNode = nullptr;
    HTREEITEM m_hDeptRoot = nullptr;  // nothing creates it
    WinKit::CImageList m_images;
    CLeftTreeItem* m_pMenuNode = nullptr;
    int m_nSelectedDay = 0;  // a copy of the selected day for the preset's pointer
};
