// CLeftTreeView: the tree on the left of the main window (persons, meeting days, groups, search
// results).
//
// PLACEHOLDER until the tree's own unit lands: it builds the roots and one plain node per person
// with history, per meeting day and per group from the data manager's caches, reports selections
// to g_hMainWnd (4025, then 5055) and answers the selection calls the main window makes. Images,
// context menus, sorting, deletes and exports are not here yet.
//
// Created by the main frame as the left pane of its splitter; UI thread only. The node records are
// owned by the tree and freed with its window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <vector>

#include "BX_DateTimeEx.h"
#include "UserID.h"
#include "WinKit/Controls.h"
#include "WinKit/WindowImpl.h"

class CLeftTreeView : public WinKit::CWindowImpl<CLeftTreeView, WinKit::CTreeViewCtrl> {
public:
    CLeftTreeView();
    ~CLeftTreeView() override;

    DECLARE_WND_SUPERCLASS(L"scrollkeep_LeftTreeView", WC_TREEVIEWW)

    // First filling, once after the main window exists.
    void Build();
    // Stores the low 16 bits of code as the selected kind; with flags in the high 16 bits also
    // selects the node of that kind (2: value points to a CUserID, 4: value is a day number,
    // 6: value is a group number).
    void SelectByKind(int nCode, LPARAM lValue);
    bool SelectPerson(const CUserID& id);
    bool SelectMeetingDate(const BX_DateEx& day);
    bool SelectGroup(int nGroup);
    bool GetSelectedPersonId(CUserID& id) const;
    bool GetSelectedGroupId(int&) const { return false; }
    void Rebuild() {}
    void AddPerson(const CUserID&) {}
    void RemovePerson(const CUserID&) {}
    void SortPersons() {}
    void AddMeetingDate(int) {}
    void RemoveMeetingDate(int) {}
    void AddGroup(int) {}
    bool RemoveGroup(int) { return false; }
    bool DeleteSelectedPerson() { return false; }
    bool DeleteAllPersons() { return false; }
    bool DeleteAllSms() { return false; }
    bool DeleteSelectedMeetingDate() { return false; }
    bool DeleteAllMeetings() { return false; }
    bool DeleteAllGroups() { return false; }
    bool DeleteSelectedGroup(int&, bool&) { return false; }
    void ExportSelectedPerson() {}
    void ExportAllPersons() {}
    void ExportSms() {}
    void ExportMeetingsOfDate() {}
    void ExportAllMeetings() {}
    void ExportSelectedGroup() {}
    void ExportAllGroups() {}

    int GetSelectedKind() const noexcept { return m_nSelectedKind; }
    HTREEITEM GetTopRoot() const noexcept { return m_hTopRoot; }
    HTREEITEM GetPersonsRoot() const noexcept { return m_hPersonsRoot; }
    HTREEITEM GetMeetingsRoot() const noexcept { return m_hMeetingsRoot; }
    HTREEITEM GetGroupsRoot() const noexcept { return m_hGroupsRoot; }
    HTREEITEM GetSearchNode() const noexcept { return m_hSearchNode; }

    BEGIN_MSG_MAP(CLeftTreeView)
    REFLECTED_NOTIFY_CODE_HANDLER(TVN_SELCHANGEDW, OnSelChanged)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

private:
    enum NodeKind {
        NodeTop,
        NodePersonsRoot,
        NodePerson,
        NodeMeetingsRoot,
        NodeMeetingDay,
        NodeGroupsRoot,
        NodeGroup,
        NodeSearch
    };
    struct Node {
        NodeKind kind;
        CUserID id;
        int nValue;  // day number or group number
    };

    LRESULT OnSelChanged(int, LPNMHDR pnmh, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);

    HTREEITEM AddNode(HTREEITEM hParent, const wchar_t* pszText, NodeKind kind,
                      const CUserID& id = CUserID(), int nValue = 0);
    const Node* NodeOf(HTREEITEM hItem) const;
    HTREEITEM FindChild(HTREEITEM hRoot, NodeKind kind, const CUserID& id, int nValue) const;
    void Clear();

    bool m_bEnabled = false;
    int m_nSelectedKind = 1;
    HTREEITEM m_hTopRoot = nullptr;
    HTREEITEM m_hPersonsRoot = nullptr;
    HTREEITEM m_hMeetingsRoot = nullptr;
    HTREEITEM m_hGroupsRoot = nullptr;
    HTREEITEM m_hSearchNode = nullptr;
    std::vector<std::unique_ptr<Node>> m_nodes;
};
