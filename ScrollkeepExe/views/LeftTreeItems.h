// The nodes of the left tree: CLeftTreeItem and its kinds, one object per tree item, kept as the
// item's data and owned by the tree (deleted with the item). Each node answers its item's clicks
// and its context menu's commands. UI thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "UserID.h"
#include "WinKit/Strings.h"

class CLeftTreeView;
class CDepInfo;

// Node kinds.
enum : int {
    kNodePerson = 1,    // persons (the top root and the persons root have an empty ID)
    kNodeMeetDate = 3,  // meeting days (value 0: the meetings root)
    kNodeGroup = 4,     // groups (value -1: the groups root)
    kNodeSearch = 5,
    kNodeDept = 11,
    kNodeDeptUser = 12,
    kNodeDeptGroup = 13,
};

// Images of the tree's image list.
enum : int {
    kTreeImagePerson = 0,
    kTreeImageDay = 1,
    kTreeImageRoot = 2,
    kTreeImageDept = 3,
};

class CLeftTreeItem {
public:
    CLeftTreeItem(CLeftTreeView* pTree, int nKind, const wchar_t* pszText, int nImage, UINT nMenu,
                  int nSubMenu);
    virtual ~CLeftTreeItem() = default;
    CLeftTreeItem(const CLeftTreeItem&) = delete;
    CLeftTreeItem& operator=(const CLeftTreeItem&) = delete;

    // Loads the node's menu (none: nothing), lets PrepareMenu adjust its popup and shows it.
    virtual void ShowContextMenu(POINT ptScreen, HWND hWndOwner);
    virtual void PrepareMenu(HMENU hPopup) = 0;
    virtual void OnMenuCommand(UINT nID);
    virtual void OnClick(POINT pt);
    virtual void OnRClick(POINT ptScreen, HWND hWndOwner);
    virtual void OnDblClick(POINT pt);
    virtual void OnRDblClick(POINT pt);

    HTREEITEM m_hItem = nullptr;
    CLeftTreeView* m_pTree;
    CStringW m_strText;
    int m_nImage;
    int m_nSelectedImage;
    int m_nKind;
    UINT m_nMenu;
    int m_nSubMenu;
};

// Kind 1: the top root, the persons root (empty IDs) and each person.
class CPersonItem : public CLeftTreeItem {
public:
    CPersonItem(CLeftTreeView* pTree, const CUserID& id, const wchar_t* pszText, int nImage,
                int nSubMenu = 0);
    void PrepareMenu(HMENU hPopup) override;
    void OnMenuCommand(UINT nID) override;
    CUserID m_id;
};

// Kind 3: the meetings root (day 0) and each meeting day.
class CMeetDateItem : public CLeftTreeItem {
public:
    CMeetDateItem(CLeftTreeView* pTree, int nDay, const wchar_t* pszText, int nImage);
    void PrepareMenu(HMENU hPopup) override;
    void OnMenuCommand(UINT nID) override;
    int m_nDay;
};

// Kind 4: the groups root (-1) and each group.
class CGroupItem : public CLeftTreeItem {
public:
    CGroupItem(CLeftTreeView* pTree, int nGroup, const wchar_t* pszText, int nImage);
    void PrepareMenu(HMENU hPopup) override;
    void OnMenuCommand(UINT nID) override;
    int m_nGroup;
};

// Kind 5: the search results node; no menu.
class CSearchItem : public CLeftTreeItem {
public:
    explicit CSearchItem(CLeftTreeView* pTree, const wchar_t* pszText);
    void PrepareMenu(HMENU hPopup) override;
};

// Directory nodes (kinds 11-13): a department lists, when expanded, its users with history, its
// groups and its sub-departments. Nothing in the viewer creates a department root today.
class CDeptItem : public CLeftTreeItem {
public:
    CDeptItem(CLeftTreeView* pTree, CDepInfo* pDep, const wchar_t* pszText);
    void PrepareMenu(HMENU hPopup) override;
    void OnDblClick(POINT pt) override;
    // Fills the node's children once.
    void Expand();
    // Shows an expand button before the node has children.
    void SetHasChildren(HTREEITEM hItem);
    CDepInfo* m_pDep;
};

class CDeptUserItem : public CLeftTreeItem {
public:
    CDeptUserItem(CLeftTreeView* pTree, const CUserID& id, const wchar_t* pszText);
    void PrepareMenu(HMENU hPopup) override;
    CUserID m_id;
};

class CDeptGroupItem : public CLeftTreeItem {
public:
    CDeptGroupItem(CLeftTreeView* pTree, int nGroup, const wchar_t* pszText);
    void PrepareMenu(HMENU hPopup) override;
    int m_nGroup;
};
