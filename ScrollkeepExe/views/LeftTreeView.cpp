#include "LeftTreeView.h"

#include "ScrollkeepData.h"
#include "ViewerMessages.h"
#include "WinKit/Strings.h"

namespace {

CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

}  // namespace

CLeftTreeView::CLeftTreeView() = default;
CLeftTreeView::~CLeftTreeView() = default;

HTREEITEM CLeftTreeView::AddNode(HTREEITEM hParent, const wchar_t* pszText, NodeKind kind,
                                 const CUserID& id, int nValue)
{
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->id = id;
    node->nValue = nValue;
    HTREEITEM hItem =
        InsertItem(pszText, 0, 0, hParent, TVI_LAST, reinterpret_cast<LPARAM>(node.get()));
    if (hItem != nullptr)
        m_nodes.push_back(std::move(node));
    return hItem;
}

const CLeftTreeView::Node* CLeftTreeView::NodeOf(HTREEITEM hItem) const
{
    if (hItem == nullptr)
        return nullptr;
    return reinterpret_cast<const Node*>(GetItemData(hItem));
}

void CLeftTreeView::Clear()
{
    m_bEnabled = false;
    if (IsWindow())
        DeleteAllItems();
    m_nodes.clear();
    m_hTopRoot = m_hPersonsRoot = m_hMeetingsRoot = m_hGroupsRoot = m_hSearchNode = nullptr;
}

void CLeftTreeView::Build()
{
    Clear();
    m_hTopRoot = AddNode(TVI_ROOT, ResString(82), NodeTop);
    m_hPersonsRoot = AddNode(m_hTopRoot, ResString(14), NodePersonsRoot);
    m_hMeetingsRoot = AddNode(m_hTopRoot, ResString(15), NodeMeetingsRoot);
    m_hGroupsRoot = AddNode(m_hTopRoot, ResString(47), NodeGroupsRoot, CUserID(), -1);
    m_hSearchNode = AddNode(m_hTopRoot, ResString(83), NodeSearch);

    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    if (pData != nullptr) {
        POSITION pos = pData->m_mapPeers.GetStartPosition();
        while (pos != nullptr) {
            CUserID id;
            CAliasInfo info;
            pData->m_mapPeers.GetNextAssoc(pos, id, info);
            if (id.IsValid() && info.m_bHaveP2P) {
                AddNode(m_hPersonsRoot, info.m_strAlias.IsEmpty() ? id.FormatW() : info.m_strAlias,
                        NodePerson, id);
            }
        }
        const CStringW strDateFormat = ResString(37);
        int nLastDay = -1;
        for (int i = 0; i < pData->m_arrMeetings.GetSize(); ++i) {
            const BX_DateEx& day = pData->m_arrMeetings[i].m_dtStart;
            if (day.m_nDays == nLastDay)
                continue;
            nLastDay = day.m_nDays;
            CStringW strDay;
            strDay.Format(strDateFormat, day.GetYear(), day.GetMonth(), day.GetDay());
            AddNode(m_hMeetingsRoot, strDay, NodeMeetingDay, CUserID(), nLastDay);
        }
        pos = pData->m_mapGroups.GetStartPosition();
        while (pos != nullptr) {
            UINT nGroup = 0;
            CGroupInfo* pInfo = nullptr;
            pData->m_mapGroups.GetNextAssoc(pos, nGroup, pInfo);
            if (pInfo != nullptr) {
                AddNode(m_hGroupsRoot, pInfo->m_strName, NodeGroup, CUserID(),
                        static_cast<int>(nGroup));
            }
        }
    }
    Expand(m_hTopRoot);
    Expand(m_hPersonsRoot);
    m_bEnabled = true;
    // Selected before the main window handle is known, so no notice goes out.
    SelectItem(m_hPersonsRoot);
    EnsureVisible(m_hPersonsRoot);
}

HTREEITEM CLeftTreeView::FindChild(HTREEITEM hRoot, NodeKind kind, const CUserID& id,
                                   int nValue) const
{
    if (hRoot == nullptr)
        return nullptr;
    for (HTREEITEM h = GetChildItem(hRoot); h != nullptr; h = GetNextSiblingItem(h)) {
        const Node* pNode = NodeOf(h);
        if (pNode == nullptr || pNode->kind != kind)
            continue;
        if (kind == NodePerson ? pNode->id == id : pNode->nValue == nValue)
            return h;
    }
    return nullptr;
}

bool CLeftTreeView::SelectPerson(const CUserID& id)
{
    HTREEITEM h = FindChild(m_hPersonsRoot, NodePerson, id, 0);
    if (h == nullptr)
        return false;
    SelectItem(h);
    m_nSelectedKind = 2;
    return true;
}

bool CLeftTreeView::SelectMeetingDate(const BX_DateEx& day)
{
    HTREEITEM h = FindChild(m_hMeetingsRoot, NodeMeetingDay, CUserID(), day.m_nDays);
    if (h == nullptr)
        return false;
    SelectItem(h);
    m_nSelectedKind = 4;
    return true;
}

bool CLeftTreeView::SelectGroup(int nGroup)
{
    HTREEITEM h = FindChild(m_hGroupsRoot, NodeGroup, CUserID(), nGroup);
    if (h == nullptr)
        return false;
    SelectItem(h);
    m_nSelectedKind = 6;
    return true;
}

bool CLeftTreeView::GetSelectedPersonId(CUserID& id) const
{
    const Node* pNode = NodeOf(GetSelectedItem());
    if (pNode == nullptr || pNode->kind != NodePerson)
        return false;
    id = pNode->id;
    return true;
}

void CLeftTreeView::SelectByKind(int nCode, LPARAM lValue)
{
    m_nSelectedKind = nCode & 0xFFFF;
    if ((nCode >> 16) == 0)
        return;
    switch (m_nSelectedKind) {
        case 1:
            SelectItem(m_hPersonsRoot);
            break;
        case 2:
            if (lValue != 0)
                SelectPerson(*reinterpret_cast<const CUserID*>(lValue));
            break;
        case 3:
            SelectItem(m_hMeetingsRoot);
            break;
        case 4: {
            BX_DateEx day(static_cast<int>(lValue));
            SelectMeetingDate(day);
            break;
        }
        case 5:
            SelectItem(m_hGroupsRoot);
            break;
        case 6:
            SelectGroup(static_cast<int>(lValue));
            break;
        case 9:
            SelectItem(m_hSearchNode);
            break;
        default:
            break;
    }
}

LRESULT CLeftTreeView::OnSelChanged(int, LPNMHDR, BOOL&)
{
    if (!m_bEnabled || g_hMainWnd == nullptr)
        return 0;
    const Node* pNode = NodeOf(GetSelectedItem());
    if (pNode == nullptr)
        return 0;
    switch (pNode->kind) {
        case NodePersonsRoot:
            ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewPersonsRoot,
                           reinterpret_cast<LPARAM>(&pNode->id));
            ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, 0, 1);
            break;
        case NodePerson:
            ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewPerson,
                           reinterpret_cast<LPARAM>(&pNode->id));
            ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, reinterpret_cast<WPARAM>(&pNode->id),
                           1);
            break;
        case NodeMeetingsRoot:
            ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewMeetingsRoot, 0);
            ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, 0, 3);
            break;
        case NodeMeetingDay: {
            int nDay = pNode->nValue;
            ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewMeetingDay, nDay);
            ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, reinterpret_cast<WPARAM>(&nDay), 3);
            break;
        }
        case NodeGroupsRoot:
            ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewGroupsRoot, -1);
            ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, 0, 4);
            break;
        case NodeGroup:
            ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewGroup, pNode->nValue);
            ::SendMessageW(g_hMainWnd, WM_SK_SELECTION_PRESET, pNode->nValue, 4);
            break;
        case NodeSearch:
            ::SendMessageW(g_hMainWnd, WM_SK_TREE_SELECT, kViewSearch, 0);
            break;
        case NodeTop:
            break;
    }
    return 0;
}

LRESULT CLeftTreeView::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_bEnabled = false;
    DeleteAllItems();
    m_nodes.clear();
    bHandled = FALSE;
    return 0;
}
