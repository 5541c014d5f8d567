/*
 * Implements the left tree's node objects. Each node loads its context menu from one shared menu
 * resource, trims and enables that popup for its own case in PrepareMenu, then runs the chosen
 * command either directly on the tree (exports, reload) or by posting a command to the main
 * window. Department nodes fill their children from the store's department, peer and group caches
 * when first expanded. Every node works through m_pTree and its own m_hItem, which the tree sets
 * on insert.
 */
#include "LeftTreeItems.h"

#include "LeftTreeView.h"
#include "ScrollkeepData.h"
#include "ViewerMessages.h"
#include "WinKit/UiSeam.h"

namespace {

// Menu resource of the person, meeting-day and group nodes; each kind picks its popup from it by
// m_nSubMenu.
const UINT kTreeMenu = 109;

// A command of a node's menu that the main window runs (it calls back the tree's deletes).
void PostToMainWindow(UINT nCommand)
{
    // Posted, not sent, so the main window runs the command after the popup and this handler have
    // returned; with no main window the command is dropped.
    if (g_hMainWnd != nullptr)
        ::PostMessageW(g_hMainWnd, WM_COMMAND, nCommand, 0);
}

// Both commands are removed by ID, so the call does not depend on where they sit in the popup.
void RemoveCommands(HMENU hPopup, UINT nFirst, UINT nSecond)
{
    ::DeleteMenu(hPopup, nFirst, MF_BYCOMMAND);
    ::DeleteMenu(hPopup, nSecond, MF_BYCOMMAND);
}

void EnableCommands(HMENU hPopup, UINT nFirst, UINT nSecond, bool bEnable)
{
    const UINT uFlags = MF_BYCOMMAND | (bEnable ? MF_ENABLED : MF_GRAYED);
    ::EnableMenuItem(hPopup, nFirst, uFlags);
    ::EnableMenuItem(hPopup, nSecond, uFlags);
}

// True only when hRoot exists and has at least one child; used to grey a category's whole-category
// commands while it is empty.
bool HasChildren(CLeftTreeView* pTree, HTREEITEM hRoot)
{
    return hRoot != nullptr && pTree->GetChildItem(hRoot) != nullptr;
}

}  // namespace

CLeftTreeItem::CLeftTreeItem(CLeftTreeView* pTree, int nKind, const wchar_t* pszText, int nImage,
                             UINT nMenu, int nSubMenu)
    : m_pTree(pTree),
      m_strText(pszText != nullptr ? pszText : L""),
      m_nImage(nImage),
      m_nSelectedImage(nImage),
      m_nKind(nKind),
      m_nMenu(nMenu),
      m_nSubMenu(nSubMenu)
{
}

void CLeftTreeItem::ShowContextMenu(POINT ptScreen, HWND hWndOwner)
{
    // m_nMenu 0 means no menu, so search and department nodes show nothing on a right click.
    if (m_nMenu == 0)
        return;
    HMENU hMenu = ::LoadMenuW(WinKit::GetResourceInstance(), MAKEINTRESOURCEW(m_nMenu));
    if (hMenu == nullptr)
        return;
    // A missing popup still ends with the loaded menu destroyed below.
    HMENU hPopup = ::GetSubMenu(hMenu, m_nSubMenu);
    if (hPopup != nullptr) {
        PrepareMenu(hPopup);
        // With TPM_RETURNCMD the chosen command comes back as the result rather than as a
        // WM_COMMAND; 0 means the menu was dismissed.
        const UINT nCommand = static_cast<UINT>(WinKit::UiSeam().ShowPopupMenu(
            hPopup, TPM_RIGHTBUTTON | TPM_RETURNCMD, ptScreen.x, ptScreen.y, hWndOwner));
        if (nCommand != 0)
            OnMenuCommand(nCommand);
    }
    ::DestroyMenu(hMenu);
}

void CLeftTreeItem::OnMenuCommand(UINT) {}
void CLeftTreeItem::OnClick(POINT) {}
void CLeftTreeItem::OnRClick(POINT ptScreen, HWND hWndOwner)
{
    ShowContextMenu(ptScreen, hWndOwner);
}
void CLeftTreeItem::OnDblClick(POINT) {}
void CLeftTreeItem::OnRDblClick(POINT) {}

CPersonItem::CPersonItem(CLeftTreeView* pTree, const CUserID& id, const wchar_t* pszText,
                         int nImage, int nSubMenu)
    : CLeftTreeItem(pTree, kNodePerson, pszText, nImage, kTreeMenu, nSubMenu), m_id(id)
{
}

void CPersonItem::PrepareMenu(HMENU hPopup)
{
    // A real person keeps 40001 and 40003 (40003 exports just this person). The top and persons
    // roots, whose IDs are empty, keep 40005 and 40006 (40006 exports all persons), greyed while
    // the persons root has no children.
    if (m_id.IsValid()) {
        RemoveCommands(hPopup, 40005, 40006);
    } else {
        RemoveCommands(hPopup, 40001, 40003);
        EnableCommands(hPopup, 40005, 40006, HasChildren(m_pTree, m_pTree->GetPersonsRoot()));
    }
    // Selecting the node makes the tree's selection-based exports and deletes act on the node that
    // was right-clicked.
    m_pTree->SelectItem(m_hItem);
}

void CPersonItem::OnMenuCommand(UINT nID)
{
    // 40001 and 40005 go to the main window as 40022 and 40023; the exports and the reload run on
    // the tree at once.
    switch (nID) {
        case 40001:
            PostToMainWindow(40022);
            break;
        case 40003:
            m_pTree->ExportSelectedPerson();
            break;
        case 40005:
            PostToMainWindow(40023);
            break;
        case 40006:
            m_pTree->ExportAllPersons();
            break;
        case 40064:
            m_pTree->ReloadPersons();
            break;
        default:
            break;
    }
}

CMeetDateItem::CMeetDateItem(CLeftTreeView* pTree, int nDay, const wchar_t* pszText, int nImage)
    : CLeftTreeItem(pTree, kNodeMeetDate, pszText, nImage, kTreeMenu, 1), m_nDay(nDay)
{
}

void CMeetDateItem::PrepareMenu(HMENU hPopup)
{
    // Day 0 is the meetings root: it keeps 40007 and 40008 (40008 exports all meetings), greyed
    // with no day nodes. A day keeps 40002 and 40004 (40004 exports that day).
    if (m_nDay != 0) {
        RemoveCommands(hPopup, 40007, 40008);
    } else {
        RemoveCommands(hPopup, 40002, 40004);
        EnableCommands(hPopup, 40007, 40008, HasChildren(m_pTree, m_pTree->GetMeetingsRoot()));
    }
    m_pTree->SelectItem(m_hItem);
}

void CMeetDateItem::OnMenuCommand(UINT nID)
{
    switch (nID) {
        case 40002:
            PostToMainWindow(40025);
            break;
        case 40004:
            m_pTree->ExportMeetingsOfDate();
            break;
        case 40007:
            PostToMainWindow(40026);
            break;
        case 40008:
            m_pTree->ExportAllMeetings();
            break;
        default:
            break;
    }
}

CGroupItem::CGroupItem(CLeftTreeView* pTree, int nGroup, const wchar_t* pszText, int nImage)
    : CLeftTreeItem(pTree, kNodeGroup, pszText, nImage, kTreeMenu, 2), m_nGroup(nGroup)
{
}

void CGroupItem::PrepareMenu(HMENU hPopup)
{
    // The root (-1) loses 40040 and 40004 and a group loses 40041 and 40008, so only the root
    // keeps the pair that is then enabled or greyed by whether any group node exists.
    if (m_nGroup == -1) {
        RemoveCommands(hPopup, 40040, 40004);
    } else {
        RemoveCommands(hPopup, 40041, 40008);
    }
    EnableCommands(hPopup, 40041, 40008, HasChildren(m_pTree, m_pTree->GetGroupsRoot()));
    m_pTree->SelectItem(m_hItem);
}

void CGroupItem::OnMenuCommand(UINT nID)
{
    switch (nID) {
        case 40004:
            m_pTree->ExportSelectedGroup();
            break;
        case 40008:
            m_pTree->ExportAllGroups();
            break;
        case 40040:
            PostToMainWindow(40042);
            break;
        case 40041:
            PostToMainWindow(40043);
            break;
        default:
            break;
    }
}

CSearchItem::CSearchItem(CLeftTreeView* pTree, const wchar_t* pszText)
    : CLeftTreeItem(pTree, kNodeSearch, pszText, kTreeImageRoot, 0, 0)
{
}

// With menu 0, ShowContextMenu returns before reaching this; the override only completes the
// abstract base.
void CSearchItem::PrepareMenu(HMENU) {}

CDeptItem::CDeptItem(CLeftTreeView* pTree, CDepInfo* pDep, const wchar_t* pszText)
    : CLeftTreeItem(pTree, kNodeDept, pszText, kTreeImageDept, 0, 0), m_pDep(pDep)
{
}

void CDeptItem::PrepareMenu(HMENU) {}

void CDeptItem::OnDblClick(POINT)
{
    // A double click fills the children the same way an expand does.
    Expand();
}

void CDeptItem::SetHasChildren(HTREEITEM hItem)
{
    // cChildren 1 makes the tree draw an expand button while the item has no children yet, so the
    // first expand can reach Expand.
    TVITEMW item = {};
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = hItem;
    item.cChildren = 1;
    m_pTree->SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CDeptItem::Expand()
{
    CScrollkeepData* pData = m_pTree->GetData();
    // Children are filled once: an existing child, or a missing item, department or store, ends
    // the call.
    if (m_hItem == nullptr || m_pDep == nullptr || pData == nullptr ||
        m_pTree->GetChildItem(m_hItem) != nullptr)
        return;
    // A user counts only when the peer cache knows them and marks them as having person-to-person
    // history.
    auto hasHistory = [pData](const CUserID& id) {
        const CAliasInfo* pInfo = pData->m_mapPeers.PLookup(id);
        return pInfo != nullptr && pInfo->m_bHaveP2P;
    };
    // Children go in three runs, each appended at the end: users with history, then groups found
    // in the group cache, then sub-departments.
    for (int i = 0; i < m_pDep->m_arrUsers.GetSize(); ++i) {
        const CUserID& id = m_pDep->m_arrUsers[i];
        if (!hasHistory(id))
            continue;
        // The second lookup finds the entry that hasHistory just found for this ID.
        m_pTree->InsertNode(
            new CDeptUserItem(m_pTree, id, pData->m_mapPeers.PLookup(id)->m_strAlias), m_hItem,
            TVI_LAST);
    }
    for (int i = 0; i < m_pDep->m_arrNodeIDs.GetSize(); ++i) {
        const int nGroup = m_pDep->m_arrNodeIDs[i];
        CGroupInfo* const* ppGroup = pData->m_mapGroups.PLookup(static_cast<UINT>(nGroup));
        if (ppGroup == nullptr || *ppGroup == nullptr)
            continue;
        m_pTree->InsertNode(new CDeptGroupItem(m_pTree, nGroup, (*ppGroup)->m_strName), m_hItem,
                            TVI_LAST);
    }
    for (int i = 0; i < m_pDep->m_arrChildDeps.GetSize(); ++i) {
        CDepInfo* const* ppChild =
            pData->m_mapDepartments.PLookup(static_cast<UINT>(m_pDep->m_arrChildDeps[i]));
        if (ppChild == nullptr || *ppChild == nullptr)
            continue;
        CDepInfo* pChild = *ppChild;
        // A sub-department is shown when it has sub-departments or groups, or, failing those, at
        // least one user with history; otherwise it is skipped.
        bool bShow = pChild->m_arrChildDeps.GetSize() > 0 || pChild->m_arrNodeIDs.GetSize() > 0;
        for (int j = 0; !bShow && j < pChild->m_arrUsers.GetSize(); ++j)
            bShow = hasHistory(pChild->m_arrUsers[j]);
        if (!bShow)
            continue;
        auto* pNode = new CDeptItem(m_pTree, pChild, pChild->m_strName);
        // InsertNode deletes the node on failure, so SetHasChildren runs only for an inserted
        // item.
        if (HTREEITEM h = m_pTree->InsertNode(pNode, m_hItem, TVI_LAST))
            pNode->SetHasChildren(h);
    }
}

CDeptUserItem::CDeptUserItem(CLeftTreeView* pTree, const CUserID& id, const wchar_t* pszText)
    : CLeftTreeItem(pTree, kNodeDeptUser, pszText, kTreeImagePerson, 0, 0), m_id(id)
{
}

void CDeptUserItem::PrepareMenu(HMENU) {}

CDeptGroupItem::CDeptGroupItem(CLeftTreeView* pTree, int nGroup, const wchar_t* pszText)
    : CLeftTreeItem(pTree, kNodeDeptGroup, pszText, kTreeImageDay, 0, 0), m_nGroup(nGroup)
{
}

void CDeptGroupItem::PrepareMenu(HMENU) {}
