/*
 * Runs the left tree window. It builds a top root with persons, meetings, groups and search roots,
 * fills them from the model functions over the store's caches, and keeps one CLeftTreeItem per
 * item as that item's data, deleting each node with its item. Selection changes become
 * WM_SK_TREE_SELECT and WM_SK_SELECTION_PRESET messages to the main window, gated by m_bEnabled so
 * teardowns stay quiet. Clicks and context menus reach the node under the cursor, and menu
 * commands return to the node kept in m_pMenuNode. Deletes confirm, change the store first and
 * drop nodes only on success; exports write text files through ExportTxtFile.
 */
#include "LeftTreeView.h"

#include "ViewerResources.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "ItemListCtrl.h"
#include "LeftTreeModel.h"
#include "ScrollkeepData.h"
#include "TextExport.h"
#include "TxtFileDialog.h"
#include "ViewerMessages.h"
#include "WinKit/Strings.h"
#include "WinKit/UiSeam.h"

namespace {

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

// Icons appended to the image list in this order, so an icon's position here is its image index.
const UINT kIconIDs[6] = {242, 107, 108, 161, 162, 163};

// The rank table of one sort: the tree's sort callback compares precomputed positions, so the
// tree ends in exactly the stable order the model decided.
int CALLBACK CompareByRank(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    // lParamSort is the address of a rank map on the caller's stack, alive for the synchronous
    // TVM_SORTCHILDRENCB; an item not in the map ranks 0 and so sorts first.
    const auto* pRanks = reinterpret_cast<const std::unordered_map<LPARAM, size_t>*>(lParamSort);
    const auto a = pRanks->find(lParam1);
    const auto b = pRanks->find(lParam2);
    const size_t ra = a != pRanks->end() ? a->second : 0;
    const size_t rb = b != pRanks->end() ? b->second : 0;
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

}  // namespace

CLeftTreeView::CLeftTreeView() = default;

CLeftTreeView::~CLeftTreeView()
{
    // The image list is released with the view object.
    m_images.Destroy();
}

CLeftTreeItem* CLeftTreeView::NodeOf(HTREEITEM hItem) const
{
    // Null for no item or no window; otherwise the item's data as a node, which is 0 once
    // DeleteSubtree has cleared it.
    if (hItem == nullptr || !IsWindow())
        return nullptr;
    return reinterpret_cast<CLeftTreeItem*>(GetItemData(hItem));
}

HTREEITEM CLeftTreeView::InsertNode(CLeftTreeItem* pNode, HTREEITEM hParent, HTREEITEM hAfter)
{
    // Ownership passes in with the call: a null node is ignored, and a node whose insert fails, or
    // that finds no window, is deleted here, so callers never free it.
    if (pNode == nullptr)
        return nullptr;
    TVINSERTSTRUCTW tvis = {};
    tvis.hParent = hParent;
    tvis.hInsertAfter = hAfter;
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    tvis.item.pszText = const_cast<wchar_t*>(pNode->m_strText.GetString());
    tvis.item.iImage = pNode->m_nImage;
    tvis.item.iSelectedImage = pNode->m_nSelectedImage;
    tvis.item.lParam = reinterpret_cast<LPARAM>(pNode);
    HTREEITEM hItem = IsWindow() ? reinterpret_cast<HTREEITEM>(SendMessage(
                                       TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tvis)))
                                 : nullptr;
    if (hItem == nullptr) {
        delete pNode;
        return nullptr;
    }
    // The node learns its handle only after insertion; menu code and deletes rely on m_hItem.
    pNode->m_hItem = hItem;
    return hItem;
}

void CLeftTreeView::DeleteSubtree(HTREEITEM hItem)
{
    if (hItem == nullptr)
        return;
    // Children go first, depth first, so every node below is freed before its parent.
    DeleteChildren(hItem);
    CLeftTreeItem* pNode = NodeOf(hItem);
    // A deleted right-clicked node must not stay the target of later menu commands.
    if (pNode == m_pMenuNode)
        m_pMenuNode = nullptr;
    // The item data is cleared before DeleteItem, so anything reading it while the item goes finds
    // 0 rather than the node about to be freed.
    SetItemData(hItem, 0);
    DeleteItem(hItem);
    delete pNode;
}

void CLeftTreeView::DeleteChildren(HTREEITEM hParent)
{
    if (hParent == nullptr)
        return;
    HTREEITEM h = GetChildItem(hParent);
    while (h != nullptr) {
        // The next sibling is read before the current item is deleted, since its handle is gone
        // afterwards.
        HTREEITEM hNext = GetNextSiblingItem(h);
        DeleteSubtree(h);
        h = hNext;
    }
}

void CLeftTreeView::DeleteAllNodes()
{
    // Turned off first so the selection changes caused by removing items send nothing to the main
    // window.
    m_bEnabled = false;
    if (IsWindow()) {
        HTREEITEM h = GetRootItem();
        while (h != nullptr) {
            HTREEITEM hNext = GetNextSiblingItem(h);
            DeleteSubtree(h);
            h = hNext;
        }
    }
    m_pMenuNode = nullptr;
    // Every root handle is dropped, so a later Build starts from a new top root.
    m_hTopRoot = m_hPersonsRoot = m_hMeetingsRoot = m_hGroupsRoot = m_hSearchNode = nullptr;
    m_hDeptRoot = nullptr;
}

void CLeftTreeView::Build()
{
    // The image list is recreated on each call with 16-pixel masked icons.
    m_images.Destroy();
    if (m_images.Create(16, 16, ILC_COLOR8 | ILC_MASK, 6, 10)) {
        for (UINT nIcon : kIconIDs) {
            HICON hIcon = static_cast<HICON>(::LoadImageW(WinKit::GetResourceInstance(),
                                                          MAKEINTRESOURCEW(nIcon), IMAGE_ICON, 16,
                                                          16, LR_DEFAULTCOLOR));
            ::ImageList_ReplaceIcon(m_images, -1, hIcon);
            if (hIcon != nullptr)
                ::DestroyIcon(hIcon);
        }
        SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL,
                    reinterpret_cast<LPARAM>(static_cast<HIMAGELIST>(m_images)));
    }
    // A second Build keeps the top root and rebuilds only what lies below it.
    if (m_hTopRoot != nullptr) {
        Rebuild();
        return;
    }
    // The top root is a person node with an empty ID using popup 3 of the tree menu.
    m_hTopRoot =
        InsertNode(new CPersonItem(this, CUserID(), ResString(IDS_SK_ROOT_TOP), kTreeImageRoot, 3),
                   TVI_ROOT, TVI_LAST);
    BuildRoots();
}

void CLeftTreeView::Rebuild()
{
    // Quiet while the old children go; AddPersonNodes inside BuildRoots turns the notifications
    // back on.
    m_bEnabled = false;
    DeleteChildren(m_hTopRoot);
    // The department root, when set, is removed by itself as well.
    if (m_hDeptRoot != nullptr)
        DeleteSubtree(m_hDeptRoot);
    BuildRoots();
    if (IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CLeftTreeView::BuildRoots()
{
    // Every root handle is reset first, so a failed insert leaves that root null and the fill
    // steps skip it.
    m_hPersonsRoot = m_hMeetingsRoot = m_hGroupsRoot = m_hSearchNode = m_hDeptRoot = nullptr;
    if (m_hTopRoot == nullptr)
        return;
    m_hPersonsRoot =
        InsertNode(new CPersonItem(this, CUserID(), ResString(IDS_SK_ROOT_PERSONS), kTreeImageRoot),
                   m_hTopRoot, TVI_LAST);
    m_hMeetingsRoot =
        InsertNode(new CMeetDateItem(this, 0, ResString(IDS_SK_ROOT_MEETINGS), kTreeImageRoot),
                   m_hTopRoot, TVI_LAST);
    m_hGroupsRoot =
        InsertNode(new CGroupItem(this, -1, ResString(IDS_SK_ROOT_GROUPS), kTreeImageRoot),
                   m_hTopRoot, TVI_LAST);
    m_hSearchNode =
        InsertNode(new CSearchItem(this, ResString(IDS_SK_ROOT_SEARCH)), m_hTopRoot, TVI_LAST);
    // AddPersonNodes selects the persons root, which with m_bEnabled just set reports the persons
    // view to the main window.
    AddPersonNodes();
    AddMeetingsAndGroups();
    // The top root is expanded and the persons root scrolled into view, so the categories show at
    // once.
    Expand(m_hTopRoot);
    if (m_hPersonsRoot != nullptr)
        EnsureVisible(m_hPersonsRoot);
}

void CLeftTreeView::AddPersonNodes()
{
    // Set even when there is nothing to add, so later selection changes are reported.
    m_bEnabled = true;
    if (m_pData == nullptr || m_hPersonsRoot == nullptr)
        return;
    // Persons come in model order and are appended, so the tree shows the latest conversation
    // first.
    for (const TreePerson& person : BuildTreePersons(m_pData->m_mapPeers)) {
        InsertNode(new CPersonItem(this, person.id, person.strAlias, kTreeImagePerson),
                   m_hPersonsRoot, TVI_LAST);
    }
    SelectItem(m_hPersonsRoot);
}

void CLeftTreeView::AddMeetingsAndGroups()
{
    m_bEnabled = true;
    if (m_pData == nullptr)
        return;
    // One format string serves every day node's text.
    const CStringW strFormat = ResString(IDS_SK_DATE_FORMAT);
    if (m_hMeetingsRoot != nullptr) {
        // Days arrive newest first and are appended, keeping that order.
        for (int nDay : BuildMeetingDays(m_pData->m_arrMeetings)) {
            InsertNode(new CMeetDateItem(this, nDay, FormatDayText(strFormat, nDay), kTreeImageDay),
                       m_hMeetingsRoot, TVI_LAST);
        }
    }
    if (m_hGroupsRoot != nullptr) {
        // Appended in the order BuildTreeGroups returns, which is map order reversed.
        for (const TreeGroup& group : BuildTreeGroups(m_pData->m_mapGroups)) {
            InsertNode(new CGroupItem(this, group.nGroup, group.strName, kTreeImageDay),
                       m_hGroupsRoot, TVI_LAST);
        }
    }
}

HTREEITEM CLeftTreeView::FindChild(HTREEITEM hRoot, int nKind, const CUserID& id, int nValue) const
{
    if (hRoot == nullptr)
        return nullptr;
    // Only direct children of hRoot are searched; items without a node or of another kind are
    // skipped. Persons match by ID, days and groups by nValue, and other kinds never match.
    for (HTREEITEM h = GetChildItem(hRoot); h != nullptr; h = GetNextSiblingItem(h)) {
        const CLeftTreeItem* pNode = NodeOf(h);
        if (pNode == nullptr || pNode->m_nKind != nKind)
            continue;
        if (nKind == kNodePerson) {
            if (static_cast<const CPersonItem*>(pNode)->m_id == id)
                return h;
        } else if (nKind == kNodeMeetDate) {
            if (static_cast<const CMeetDateItem*>(pNode)->m_nDay == nValue)
                return h;
        } else if (nKind == kNodeGroup) {
            if (static_cast<const CGroupItem*>(pNode)->m_nGroup == nValue)
                return h;
        }
    }
    return nullptr;
}

bool CLeftTreeView::SelectChild(HTREEITEM hRoot, int nKind, const CUserID& id, int nValue,
                                int nSelectedKind)
{
    HTREEITEM h = FindChild(hRoot, nKind, id, nValue);
    if (h == nullptr)
        return false;
    SelectItem(h);
    // m_nSelectedKind changes only when the node was found and selected.
    m_nSelectedKind = nSelectedKind;
    return true;
}

bool CLeftTreeView::SelectPerson(const CUserID& id)
{
    // Persons match by ID, so nValue is unused.
    return SelectChild(m_hPersonsRoot, kNodePerson, id, 0, kViewPerson);
}

bool CLeftTreeView::SelectMeetingDate(const BX_DateEx& day)
{
    return SelectChild(m_hMeetingsRoot, kNodeMeetDate, CUserID(), day.m_nDays, kViewMeetingDay);
}

bool CLeftTreeView::SelectGroup(int nGroup)
{
    return SelectChild(m_hGroupsRoot, kNodeGroup, CUserID(), nGroup, kViewGroup);
}

bool CLeftTreeView::GetSelectedPersonId(CUserID& id) const
{
    const CLeftTreeItem* pNode = NodeOf(GetSelectedItem());
    if (pNode == nullptr || pNode->m_nKind != kNodePerson)
        return false;
    const CUserID& nodeId = static_cast<const CPersonItem*>(pNode)->m_id;
    // The top and persons roots carry empty IDs, so selecting either gives false.
    if (!nodeId.IsValid())
        return false;
    id = nodeId;
    return true;
}

bool CLeftTreeView::GetSelectedGroupId(int& nGroup) const
{
    HTREEITEM h = GetSelectedItem();
    const CLeftTreeItem* pNode = NodeOf(h);
    // The node must sit directly under the groups root, which leaves out the root itself (group
    // -1).
    if (pNode == nullptr || pNode->m_nKind != kNodeGroup || m_hGroupsRoot == nullptr ||
        GetParentItem(h) != m_hGroupsRoot)
        return false;
    nGroup = static_cast<const CGroupItem*>(pNode)->m_nGroup;
    return true;
}

void CLeftTreeView::SelectByKind(int nCode, LPARAM lValue)
{
    // The low 16 bits are the view kind and are always stored; nonzero high bits also ask for the
    // matching node to be selected. Example: (1 << 16) | kViewGroup with lValue 7 stores
    // kViewGroup and selects group 7.
    m_nSelectedKind = nCode & 0xFFFF;
    if ((nCode >> 16) == 0)
        return;
    switch (m_nSelectedKind) {
        case kViewPersonsRoot:
            SelectItem(m_hPersonsRoot);
            break;
        case kViewPerson:
            // For a person lValue is the address of a CUserID; 0 leaves the selection as it is.
            if (lValue != 0)
                SelectPerson(*reinterpret_cast<const CUserID*>(lValue));
            break;
        case kViewMeetingsRoot:
            SelectItem(m_hMeetingsRoot);
            break;
        case kViewMeetingDay:
            // For a day lValue carries the day number itself.
            SelectMeetingDate(BX_DateEx(static_cast<int>(lValue)));
            break;
        case kViewGroupsRoot:
            SelectItem(m_hGroupsRoot);
            break;
        case kViewGroup:
            SelectGroup(static_cast<int>(lValue));
            break;
        case kViewSearch:
            SelectItem(m_hSearchNode);
            break;
        default:
            break;
    }
}

void CLeftTreeView::AddPerson(const CUserID& id)
{
    if (m_pData == nullptr || m_hPersonsRoot == nullptr)
        return;
    CAliasInfo info;
    // Only a peer known to the cache with history gets a node, and it is placed first.
    if (!m_pData->m_mapPeers.Lookup(id, info) || info.m_bHaveP2P == 0)
        return;
    InsertNode(new CPersonItem(this, id, info.m_strAlias, kTreeImagePerson), m_hPersonsRoot,
               TVI_FIRST);
}

void CLeftTreeView::RemovePerson(const CUserID& id)
{
    // FindChild gives null when the person has no node, and DeleteSubtree then does nothing.
    DeleteSubtree(FindChild(m_hPersonsRoot, kNodePerson, id, 0));
}

void CLeftTreeView::SortPersons()
{
    if (m_hPersonsRoot == nullptr || m_pData == nullptr)
        return;
    // Only person nodes take part; each node's ID and its address (the item data) are kept at the
    // same index of the two vectors.
    std::vector<TreePerson> persons;
    std::vector<LPARAM> params;
    for (HTREEITEM h = GetChildItem(m_hPersonsRoot); h != nullptr; h = GetNextSiblingItem(h)) {
        const CLeftTreeItem* pNode = NodeOf(h);
        if (pNode == nullptr || pNode->m_nKind != kNodePerson)
            continue;
        persons.push_back(TreePerson{static_cast<const CPersonItem*>(pNode)->m_id, L""});
        params.push_back(reinterpret_cast<LPARAM>(pNode));
    }
    // Rank by the stable model order; the IDs are distinct, so each maps back to its node.
    std::vector<TreePerson> sorted = persons;
    // Only the copy is sorted; persons keeps tree order so each sorted ID can be traced back to
    // its node's address.
    SortTreePersons(sorted, m_pData->m_mapPeers);
    std::unordered_map<LPARAM, size_t> ranks;
    // Sorted position r goes to the node whose ID matches; with n persons this search takes up to
    // n times n comparisons.
    for (size_t r = 0; r < sorted.size(); ++r) {
        for (size_t i = 0; i < persons.size(); ++i) {
            if (persons[i].id == sorted[r].id) {
                ranks[params[i]] = r;
                break;
            }
        }
    }
    // The tree orders its children by calling CompareByRank, which only reads ranks, so the final
    // order is exactly the sorted vector's.
    TVSORTCB sort = {};
    sort.hParent = m_hPersonsRoot;
    sort.lpfnCompare = CompareByRank;
    sort.lParam = reinterpret_cast<LPARAM>(&ranks);
    SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    // Repaints the children in their new order.
    Invalidate();
}

void CLeftTreeView::AddMeetingDate(int nDay)
{
    if (m_hMeetingsRoot == nullptr)
        return;
    // The store calls a meeting "a new day" by the last meeting only: records out of day order,
    // or with a time the client could not read (filed "now"), name days already shown.
    if (FindChild(m_hMeetingsRoot, kNodeMeetDate, CUserID(), nDay) != nullptr)
        return;
    // The new day goes first, then every day child is re-sorted so it lands in its place.
    InsertNode(new CMeetDateItem(this, nDay, FormatDayText(ResString(IDS_SK_DATE_FORMAT), nDay),
                                 kTreeImageDay),
               m_hMeetingsRoot, TVI_FIRST);
    std::vector<std::pair<int, LPARAM>> days;
    for (HTREEITEM h = GetChildItem(m_hMeetingsRoot); h != nullptr; h = GetNextSiblingItem(h)) {
        const CLeftTreeItem* pNode = NodeOf(h);
        if (pNode != nullptr && pNode->m_nKind == kNodeMeetDate)
            days.emplace_back(static_cast<const CMeetDateItem*>(pNode)->m_nDay,
                              reinterpret_cast<LPARAM>(pNode));
    }
    // Larger day numbers first by CompareValueOrder; the stable sort keeps equal days in tree
    // order. Example: days 20, 25, 18 end as 25, 20, 18.
    std::stable_sort(days.begin(), days.end(), [](const auto& a, const auto& b) {
        return CompareValueOrder(a.first, b.first) < 0;
    });
    std::unordered_map<LPARAM, size_t> ranks;
    // A day node's rank is its position in the sorted vector.
    for (size_t r = 0; r < days.size(); ++r) ranks[days[r].second] = r;
    TVSORTCB sort = {};
    sort.hParent = m_hMeetingsRoot;
    sort.lpfnCompare = CompareByRank;
    sort.lParam = reinterpret_cast<LPARAM>(&ranks);
    SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

void CLeftTreeView::RemoveMeetingDate(int nDay)
{
    DeleteSubtree(FindChild(m_hMeetingsRoot, kNodeMeetDate, CUserID(), nDay));
}

void CLeftTreeView::AddGroup(int nGroup)
{
    if (m_hGroupsRoot == nullptr || m_pData == nullptr)
        return;
    CGroupInfo* pInfo = nullptr;
    // Only a group the cache knows, with non-null info, gets a node, placed first.
    if (!m_pData->m_mapGroups.Lookup(static_cast<UINT>(nGroup), pInfo) || pInfo == nullptr)
        return;
    InsertNode(new CGroupItem(this, nGroup, pInfo->m_strName, kTreeImageDay), m_hGroupsRoot,
               TVI_FIRST);
}

bool CLeftTreeView::RemoveGroup(int nGroup)
{
    // The group's node goes if it exists; then the first remaining group, or the root when none is
    // left, is selected. True only when a group node ends up selected.
    DeleteSubtree(FindChild(m_hGroupsRoot, kNodeGroup, CUserID(), nGroup));
    if (m_hGroupsRoot == nullptr)
        return false;
    HTREEITEM hFirst = GetChildItem(m_hGroupsRoot);
    if (hFirst != nullptr) {
        SelectItem(hFirst);
        return true;
    }
    SelectItem(m_hGroupsRoot);
    return false;
}

bool CLeftTreeView::ConfirmAndDelete(const wchar_t* pszQuestion,
                                     const std::function<bool()>& deleteInStore) const
{
    // MB_DEFBUTTON2 makes Cancel the default button, so Enter alone does not delete; anything but
    // OK returns false.
    if (WinKit::UiSeam().ShowMessageBox(m_hWnd, pszQuestion, ResString(IDS_SK_BOX_CAPTION),
                                        MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return false;
    // The store is changed only after confirmation, and its refusal is reported to the user;
    // callers remove tree nodes only when this returns true.
    if (!deleteInStore()) {
        ReportDeleteRefused(m_hWnd);
        return false;
    }
    return true;
}

CLeftTreeItem* CLeftTreeView::SelectedNodeOf(int nKind) const
{
    CLeftTreeItem* pNode = NodeOf(GetSelectedItem());
    // Null also when no store is attached, so callers may use m_pData once this returns a node.
    return pNode != nullptr && pNode->m_nKind == nKind && m_pData != nullptr ? pNode : nullptr;
}

bool CLeftTreeView::DeleteSelectedPerson()
{
    const auto* pNode = static_cast<const CPersonItem*>(SelectedNodeOf(kNodePerson));
    if (pNode == nullptr || !pNode->m_id.IsValid())
        return false;
    // The ID is copied because the node, with its m_id, is freed by DeleteSubtree below.
    const CUserID id = pNode->m_id;
    CStringW strText;
    strText.Format(ResString(IDS_SK_ASK_DELETE_PERSON), pNode->m_strText.GetString());
    // The store delete runs inside ConfirmAndDelete after the question, using the copied ID.
    if (!ConfirmAndDelete(strText, [&] { return m_pData->DeleteP2PHistory(id); }))
        return false;
    // The node goes only after the store deleted the history; the parent is then told the persons
    // changed.
    DeleteSubtree(pNode->m_hItem);
    ::SendMessageW(GetParent(), WM_SK_PERSONS_CHANGED, 0, 1);
    return true;
}

bool CLeftTreeView::DeleteAllPersons()
{
    if (m_hPersonsRoot == nullptr || m_pData == nullptr)
        return false;
    if (!ConfirmAndDelete(ResString(IDS_SK_ASK_DELETE_ALL_PERSONS),
                          [&] { return m_pData->DeleteAllP2PHistory(); }))
        return false;
    // One selection notice at most: the root is selected before its children go, with redraw off.
    SetRedraw(FALSE);
    SelectItem(m_hPersonsRoot);
    // The children are deleted while redraw is off, and the tree repaints once afterwards.
    DeleteChildren(m_hPersonsRoot);
    SetRedraw(TRUE);
    Invalidate();
    ::SendMessageW(GetParent(), WM_SK_PERSONS_CHANGED, 0, 1);
    return true;
}

bool CLeftTreeView::DeleteAllSms()
{
    // Messages have no tree node, so after the store deletes them only the parent is told.
    if (m_pData == nullptr || !ConfirmAndDelete(ResString(IDS_SK_ASK_DELETE_ALL_SMS),
                                                [&] { return m_pData->DeleteAllSms(); }))
        return false;
    ::SendMessageW(GetParent(), WM_SK_SMS_CHANGED, 0, 0);
    return true;
}

bool CLeftTreeView::DeleteSelectedMeetingDate()
{
    const auto* pNode = static_cast<const CMeetDateItem*>(SelectedNodeOf(kNodeMeetDate));
    // Day 0 is the meetings root, which has no single day to delete.
    if (pNode == nullptr || pNode->m_nDay == 0)
        return false;
    const int nDay = pNode->m_nDay;
    CStringW strText;
    // The node's shown text, cut to 256 characters, fills in the question.
    strText.Format(ResString(IDS_SK_ASK_DELETE_MEETING_DAY),
                   GetItemText(pNode->m_hItem).Left(256).GetString());
    if (!ConfirmAndDelete(strText, [&] { return m_pData->DeleteMeetingsOfDay(BX_DateEx(nDay)); }))
        return false;
    DeleteSubtree(pNode->m_hItem);
    return true;
}

bool CLeftTreeView::DeleteAllMeetings()
{
    if (m_hMeetingsRoot == nullptr || m_pData == nullptr ||
        !ConfirmAndDelete(ResString(IDS_SK_ASK_DELETE_ALL_MEETINGS),
                          [&] { return m_pData->DeleteAllMeetings(); }))
        return false;
    // The day nodes go only after the store deleted every meeting; the meetings root stays.
    DeleteChildren(m_hMeetingsRoot);
    return true;
}

bool CLeftTreeView::DeleteSelectedGroup(int& nGroup, bool& bDayEmptied)
{
    if (m_hGroupsRoot == nullptr)
        return false;
    const auto* pNode = static_cast<const CGroupItem*>(SelectedNodeOf(kNodeGroup));
    if (pNode == nullptr)
        return false;
    // The handle is saved before the store call; nGroup is written by the lambda only after the
    // user confirms.
    const HTREEITEM h = pNode->m_hItem;
    // The groups root itself is asked about too, then refused.
    if (!ConfirmAndDelete(ResString(IDS_SK_ASK_DELETE_GROUP),
                          [&] {
                              nGroup = pNode->m_nGroup;
                              // For the root the lambda reports success without touching the
                              // store, and the -1 check then returns false.
                              return nGroup == -1 || m_pData->DeleteGroup(nGroup, bDayEmptied);
                          }) ||
        nGroup == -1)
        return false;
    DeleteSubtree(h);
    // After the delete the first remaining group, if there is one, is selected.
    if (HTREEITEM hFirst = GetChildItem(m_hGroupsRoot))
        SelectItem(hFirst);
    return true;
}

bool CLeftTreeView::DeleteAllGroups()
{
    if (m_hGroupsRoot == nullptr || m_pData == nullptr ||
        !ConfirmAndDelete(ResString(IDS_SK_ASK_DELETE_ALL_GROUPS),
                          [&] { return m_pData->DeleteAllGroups(); }))
        return false;
    // Only the group nodes go; the groups root stays.
    DeleteChildren(m_hGroupsRoot);
    return true;
}

// Exports -------------------------------------------------------------------------------------

namespace {

CStringW OwnerFileName(CScrollkeepData& data)
{
    CStringW strName;
    // The file name of every whole-category export: the owner ID followed by ".txt".
    strName.Format(L"%s.txt", data.m_ownerId.FormatW().GetString());
    return strName;
}

// The header of the "all" exports: string 10000 with the owner's alias, when the owner is known.
bool WriteOwnerHeader(CScrollkeepData& data, FILE* pFile)
{
    CAliasInfo info;
    // An owner missing from the peer map gives no header and is not a failure.
    if (!data.m_mapPeers.Lookup(data.m_ownerId, info))
        return true;
    CStringW strHeader;
    strHeader.Format(ResString(IDS_SK_ALL_EXPORT_HEADER), info.m_strAlias.GetString());
    return TextExport::Write(pFile, strHeader);
}

// Every person's (or every group's) whole history, each by the store's writer.
bool WritePersons(CScrollkeepData& data, FILE* pFile, const CUserID* pOnly)
{
    auto writeOne = [&](const CUserID& id) {
        BX_List<CP2PMsgRecord> list;
        // A person whose history cannot be loaded is skipped and counts as written; only a failed
        // write returns false.
        return !data.LoadP2PDay(list, id, 0) || data.ExportP2PText(id, pFile, list);
    };
    if (pOnly != nullptr)
        return writeOne(*pOnly);
    bool bOk = WriteOwnerHeader(data, pFile);
    POSITION pos = data.m_mapPeers.GetStartPosition();
    // Only peers with history are written, after the header; the first failure ends the loop and
    // is returned.
    while (pos != nullptr && bOk) {
        CUserID id;
        CAliasInfo info;
        data.m_mapPeers.GetNextAssoc(pos, id, info);
        if (info.m_bHaveP2P != 0)
            bOk = writeOne(id);
    }
    return bOk;
}

bool WriteGroups(CScrollkeepData& data, FILE* pFile, const int* pOnly)
{
    auto writeOne = [&](int nGroup) {
        BX_List<CConvMsgRecord> list;
        // The load result is not checked; the group is exported with whatever the list holds.
        data.LoadGroupDay(list, nGroup, 0);
        return data.ExportGroupText(nGroup, pFile, list);
    };
    if (pOnly != nullptr)
        return writeOne(*pOnly);
    bool bOk = WriteOwnerHeader(data, pFile);
    POSITION pos = data.m_mapGroups.GetStartPosition();
    while (pos != nullptr && bOk) {
        UINT nGroup = 0;
        CGroupInfo* pInfo = nullptr;
        data.m_mapGroups.GetNextAssoc(pos, nGroup, pInfo);
        // Every group in the map is written in map order, and the first failure stops the loop.
        bOk = writeOne(static_cast<int>(nGroup));
    }
    return bOk;
}

// The meetings of one day (nDay) or all of them (0, after the header).
bool WriteMeetings(CScrollkeepData& data, FILE* pFile, int nDay)
{
    // A single day (nonzero) skips the header. Example: nDay 0 writes the header and then every
    // meeting; nDay 1234 writes only meetings whose start day is 1234.
    bool bOk = nDay != 0 || WriteOwnerHeader(data, pFile);
    for (int i = 0; i < data.m_arrMeetings.GetSize() && bOk; ++i) {
        const CMeetRecord& meeting = data.m_arrMeetings[i];
        if (nDay == 0 || meeting.m_dtStart.m_nDays == nDay)
            bOk = data.ExportMeetingText(pFile, meeting);
    }
    return bOk;
}

}  // namespace

void CLeftTreeView::Export(const wchar_t* pszName, UINT nDoneID, bool bAnything,
                           const std::function<bool(FILE*)>& write)
{
    // When there is nothing to export an empty TxtExportWriter is passed in place of write.
    ExportTxtFile(m_hWnd, m_hWnd, pszName, nullptr, nDoneID,
                  bAnything ? TxtExportWriter(write) : TxtExportWriter());
}

void CLeftTreeView::ExportSelectedPerson()
{
    const auto* pNode = static_cast<const CPersonItem*>(SelectedNodeOf(kNodePerson));
    // Only a real person node (valid ID) is exported; the roots are ignored.
    if (pNode == nullptr || !pNode->m_id.IsValid())
        return;
    const CUserID id = pNode->m_id;
    CStringW strName;
    // The file name is the person's ID followed by ".txt".
    strName.Format(L"%s.txt", id.FormatW().GetString());
    Export(strName, IDS_SK_EXPORT_DONE, true,
           [&](FILE* pFile) { return WritePersons(*m_pData, pFile, &id); });
}

void CLeftTreeView::ExportAllPersons()
{
    if (m_pData == nullptr)
        return;
    // An empty peer map means no writer is passed.
    Export(OwnerFileName(*m_pData), IDS_SK_EXPORT_DONE, !m_pData->m_mapPeers.IsEmpty(),
           [&](FILE* pFile) { return WritePersons(*m_pData, pFile, nullptr); });
}

void CLeftTreeView::ExportSms()
{
    if (m_pData == nullptr)
        return;
    CStringW strName;
    // The file name is the owner ID with, in brackets, a part made by SafeFileNamePart from the
    // SMS name string and "sms".
    strName.Format(
        L"%s(%s).txt", m_pData->m_ownerId.FormatW().GetString(),
        TextExport::SafeFileNamePart(ResString(IDS_SK_SMS_FILE_NAME), L"sms").GetString());
    Export(strName, IDS_SK_SMS_EXPORT_DONE, true,
           [&](FILE* pFile) { return m_pData->ExportAllSmsText(pFile); });
}

void CLeftTreeView::ExportMeetingsOfDate()
{
    const auto* pNode = static_cast<const CMeetDateItem*>(SelectedNodeOf(kNodeMeetDate));
    if (pNode == nullptr || pNode->m_nDay == 0)
        return;
    const int nDay = pNode->m_nDay;
    CStringW strName;
    // The store builds the file name for the selected day.
    m_pData->MakeMeetingExportName(strName, nDay);
    Export(strName, IDS_SK_MEETING_EXPORT_DONE, true,
           [&](FILE* pFile) { return WriteMeetings(*m_pData, pFile, nDay); });
}

void CLeftTreeView::ExportAllMeetings()
{
    if (m_pData == nullptr)
        return;
    Export(OwnerFileName(*m_pData), IDS_SK_MEETING_EXPORT_DONE,
           m_pData->m_arrMeetings.GetSize() != 0,
           [&](FILE* pFile) { return WriteMeetings(*m_pData, pFile, 0); });
}

void CLeftTreeView::ExportSelectedGroup()
{
    const auto* pNode = static_cast<const CGroupItem*>(SelectedNodeOf(kNodeGroup));
    if (pNode == nullptr || pNode->m_nGroup == -1)
        return;
    const int nGroup = pNode->m_nGroup;
    CStringW strNumber;
    strNumber.Format(L"%d", nGroup);
    CStringW strName;
    // The file name is a part made by SafeFileNamePart from the group name and its number as text,
    // followed by the number in brackets; group 7 ends in "(7).txt".
    strName.Format(
        L"%s(%d).txt",
        TextExport::SafeFileNamePart(m_pData->GetGroupName(nGroup), strNumber).GetString(), nGroup);
    Export(strName, IDS_SK_GROUP_EXPORT_DONE, true,
           [&](FILE* pFile) { return WriteGroups(*m_pData, pFile, &nGroup); });
}

void CLeftTreeView::ExportAllGroups()
{
    if (m_pData == nullptr)
        return;
    Export(OwnerFileName(*m_pData), IDS_SK_GROUP_EXPORT_DONE, !m_pData->m_mapGroups.IsEmpty(),
           [&](FILE* pFile) { return WriteGroups(*m_pData, pFile, nullptr); });
}

void CLeftTreeView::ReloadPersons()
{
    if (m_hPersonsRoot == nullptr)
        return;
    // The old person nodes go and the parent is told before the store reopens; AddPersonNodes then
    // refills from the reopened caches and selects the persons root.
    DeleteChildren(m_hPersonsRoot);
    ::SendMessageW(GetParent(), WM_SK_PERSONS_CHANGED, 0, 1);
    if (m_pData != nullptr)
        m_pData->ReopenStore();
    AddPersonNodes();
}

// Notifications --------------------------------------------------------------------------------

void CLeftTreeView::OnSelChanged()
{
    // Silent while disabled (teardown and rebuilds) or without a main window.
    if (!m_bEnabled || g_hMainWnd == nullptr)
        return;
    HTREEITEM h = GetSelectedItem();
    CLeftTreeItem* pNode = NodeOf(h);
    if (pNode == nullptr)
        return;
    switch (pNode->m_nKind) {
        case kNodePerson: {
            auto* pPerson = static_cast<CPersonItem*>(pNode);
            const LPARAM lId = reinterpret_cast<LPARAM>(&pPerson->m_id);
            // A real person sends its view with the address of the node's ID; the persons root
            // sends the root view; the top root, also with an empty ID, sends nothing.
            if (pPerson->m_id.IsValid()) {
                ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewPerson, lId);
                ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, static_cast<WPARAM>(lId), 1);
            } else if (h == m_hPersonsRoot) {
                ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewPersonsRoot, lId);
                ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, 0, 1);
            }
            break;
        }
        case kNodeMeetDate: {
            const int nDay = static_cast<CMeetDateItem*>(pNode)->m_nDay;
            // A day equal to the largest int is passed over without a message.
            if (nDay == 2147483647)
                break;
            if (nDay == 0) {
                ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewMeetingsRoot, 0);
                ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, 0, 3);
            } else {
                // The day is kept in a member, so the address sent with WM_SK_SELECTION_PRESET
                // points at storage that outlives this call.
                m_nSelectedDay = nDay;
                ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewMeetingDay, nDay);
                ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET,
                               reinterpret_cast<WPARAM>(&m_nSelectedDay), 3);
            }
            break;
        }
        case kNodeGroup: {
            const int nGroup = static_cast<CGroupItem*>(pNode)->m_nGroup;
            // The root is group -1; a group sends its number with both messages.
            if (nGroup == -1) {
                ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewGroupsRoot, -1);
                ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, 0, 4);
            } else {
                ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewGroup, nGroup);
                ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, static_cast<WPARAM>(nGroup), 4);
            }
            break;
        }
        case kNodeSearch:
            ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewSearch, 0);
            break;
        case kNodeDeptUser: {
            auto* pUser = static_cast<CDeptUserItem*>(pNode);
            // The owner's own entry in a department sends nothing; anyone else opens as a person
            // view with the node's ID.
            if (m_pData != nullptr && pUser->m_id == m_pData->m_ownerId)
                break;
            ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewPerson,
                           reinterpret_cast<LPARAM>(&pUser->m_id));
            break;
        }
        case kNodeDeptGroup:
            ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewGroup,
                           static_cast<CDeptGroupItem*>(pNode)->m_nGroup);
            break;
        default:
            break;
    }
}

LRESULT CLeftTreeView::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    auto* pnmh = reinterpret_cast<NMHDR*>(lParam);
    switch (pnmh->code) {
        case NM_CLICK:
        case NM_DBLCLK:
        case NM_RCLICK:
        case NM_RDBLCLK: {
            // Click notifications carry no point, so the cursor's screen position is read and
            // hit-tested in client coordinates.
            POINT ptScreen = {};
            ::GetCursorPos(&ptScreen);
            TVHITTESTINFO hit = {};
            hit.pt = ptScreen;
            ::ScreenToClient(m_hWnd, &hit.pt);
            HTREEITEM h = reinterpret_cast<HTREEITEM>(
                SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
            CLeftTreeItem* pNode = NodeOf(h);
            if (pNode == nullptr)
                return 0;
            if (pnmh->code == NM_CLICK) {
                pNode->OnClick(hit.pt);
            } else if (pnmh->code == NM_DBLCLK) {
                pNode->OnDblClick(hit.pt);
            } else if (pnmh->code == NM_RCLICK) {
                // Remembered for OnCommand, which routes menu commands to this node.
                m_pMenuNode = pNode;
                pNode->OnRClick(ptScreen, m_hWnd);
                // Returning nonzero stops the tree's default right-click processing.
                return 1;
            } else {
                pNode->OnRDblClick(hit.pt);
            }
            return 0;
        }
        case TVN_SELCHANGEDW:
            OnSelChanged();
            return 0;
        case TVN_ITEMEXPANDINGW: {
            auto* pInfo = reinterpret_cast<NMTREEVIEWW*>(lParam);
            // Only expanding a department node fills it, and Expand returns at once when it
            // already has children.
            if ((pInfo->action & TVE_EXPAND) != 0) {
                CLeftTreeItem* pNode = NodeOf(pInfo->itemNew.hItem);
                if (pNode != nullptr && pNode->m_nKind == kNodeDept)
                    static_cast<CDeptItem*>(pNode)->Expand();
            }
            return 0;
        }
        case NM_CUSTOMDRAW:
            return OnCustomDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(lParam));
        default:
            // Other notifications are left for the rest of the message map.
            bHandled = FALSE;
            return 0;
    }
}

LRESULT CLeftTreeView::OnCustomDraw(NMTVCUSTOMDRAW* pDraw) const
{
    if (pDraw->nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    // The tree seldom has the focus while the user reads a pane, and the system's unfocused
    // selection is barely visible: the selected node keeps the lists' selection colours.
    if (pDraw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT &&
        (pDraw->nmcd.uItemState & CDIS_SELECTED) != 0 && ::GetFocus() != m_hWnd) {
        pDraw->clrText = kListSelectedText;
        pDraw->clrTextBk = kListSelectedFill;
    }
    return CDRF_DODEFAULT;
}

LRESULT CLeftTreeView::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // Only menu commands (notification code 0) with a remembered node are taken; others pass on.
    if (HIWORD(wParam) != 0 || m_pMenuNode == nullptr) {
        bHandled = FALSE;
        return 0;
    }
    m_pMenuNode->OnMenuCommand(LOWORD(wParam));
    return 0;
}

LRESULT CLeftTreeView::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_bEnabled = false;
    DeleteAllNodes();
    // bHandled FALSE lets the remaining WM_DESTROY processing run after the nodes are freed.
    bHandled = FALSE;
    return 0;
}
