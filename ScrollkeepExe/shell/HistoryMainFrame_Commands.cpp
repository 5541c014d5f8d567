// CHistoryMainFrame: the commands of the menu, the tree's node menus and the search bar, and the
// notices of the views. Each delete's follow-up runs only when the tree or the pane answers that
// something was deleted.
#include "HistoryMainFrame.h"

#include <commctrl.h>

#include "ScrollkeepData.h"
#include "SearchRequest.h"
#include "StoreHost.h"
#include "ViewerResources.h"
#include "WinKit/FileDialog.h"
#include "WinKit/UiSeam.h"

namespace {

// Loads the resource string nID into a new string; the message boxes and the backup filter take
// their texts through it.
CStringW ResString(UINT nID)
{
    CStringW s;
    s.LoadString(nID);
    return s;
}

// The process's current folder, put back when the object goes: the file dialogs move it.
class CCurrentFolderKeeper {
public:
    CCurrentFolderKeeper()
    {
        // With no buffer the call answers the length including the terminator, so "C:\a" gives 5;
        // the buffer is sized to that and ReleaseBuffer trims the length back to 4 at the
        // terminator. A zero answer leaves the string empty.
        const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
        if (n > 0) {
            ::GetCurrentDirectoryW(n, m_strFolder.GetBufferSetLength(static_cast<int>(n)));
            m_strFolder.ReleaseBuffer();
        }
    }
    ~CCurrentFolderKeeper()
    {
        // An empty string means nothing was read, so the folder is then left where the dialog put
        // it.
        if (!m_strFolder.IsEmpty())
            ::SetCurrentDirectoryW(m_strFolder);
    }
    CCurrentFolderKeeper(const CCurrentFolderKeeper&) = delete;
    CCurrentFolderKeeper& operator=(const CCurrentFolderKeeper&) = delete;

private:
    CStringW m_strFolder;
};

// The wait cursor for the lifetime of the object.
class CWaitCursor {
public:
    // SetCursor answers the cursor it replaces; that handle is kept and put back by the
    // destructor.
    CWaitCursor() : m_hOld(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    ~CWaitCursor() { ::SetCursor(m_hOld); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_hOld;
};

CStringW BackupFilter()
{
    // The resource text names the file type and the pattern is appended with '|' between the
    // entries; backup and restore share this filter.
    return ResString(IDS_SK_BACKUP_FILTER) + L"(*.dbk)|*.dbk|";
}

const wchar_t kBackupExtension[] = L"dbk";

}  // namespace

int CHistoryMainFrame::ShowBox(UINT nTextID, UINT nCaptionID, UINT uType)
{
    // Both texts come from the string table; the box's answer is returned unchanged.
    return WinKit::UiSeam().ShowMessageBox(m_hWnd, ResString(nTextID), ResString(nCaptionID),
                                           uType);
}

bool CHistoryMainFrame::HasChildren(HTREEITEM hRoot) const
{
    // A null root counts as having no children, so callers need not test for a missing root.
    return hRoot != nullptr && m_wndTree.GetChildItem(hRoot) != nullptr;
}

// ---- backup and restore -----------------------------------------------------------------------

LRESULT CHistoryMainFrame::OnBackup(WORD, WORD, HWND, BOOL&)
{
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    if (pData == nullptr)
        return 0;
    CStringW strName;
    // The proposed name is the owner's ID as text followed by the backup extension.
    strName.Format(L"%s.dbk", pData->m_ownerId.FormatW().GetString());
    CCurrentFolderKeeper folder;
    // The backup's own extension: the text exports' default would make "a" into "a.txt.dbk".
    WinKit::CFileDialog dlg(FALSE, kBackupExtension, strName,
                            OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, BackupFilter(),
                            m_hWnd);
    // The frame may have been destroyed during the modal loop; nothing after it runs then.
    if (dlg.DoModal(::GetActiveWindow()) != IDOK || !IsWindow())
        return 0;
    CStringW strPath = dlg.GetPathName();
    // A path with no ".dbk" anywhere in it gets the extension appended: "C:\b\x" becomes
    // "C:\b\x.dbk".
    if (strPath.Find(L".dbk") < 0)
        strPath += L".dbk";
    bool bWritten;
    {
        // The wait cursor lives only in this block, so the box below shows the normal cursor.
        CWaitCursor wait;
        bWritten = pData->WriteBackup(strPath);
    }
    if (bWritten)
        ShowBox(IDS_SK_BACKUP_DONE, IDS_SK_BOX_CAPTION, MB_OK | MB_ICONINFORMATION);
    else
        ShowBox(IDS_SK_BACKUP_FAILED, IDS_SK_ERROR_CAPTION, MB_OK | MB_ICONERROR);
    return 0;
}

LRESULT CHistoryMainFrame::OnRestore(WORD, WORD, HWND, BOOL&)
{
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    if (pData == nullptr)
        return 0;
    CCurrentFolderKeeper folder;
    WinKit::CFileDialog dlg(TRUE, nullptr, L"*.dbk",
                            OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, BackupFilter(),
                            m_hWnd);
    if (dlg.DoModal(::GetActiveWindow()) != IDOK || !IsWindow())
        return 0;
    int nResult;
    {
        CWaitCursor wait;
        nResult = pData->RestoreBackup(dlg.GetPathName());
    }
    // A negative answer means the restore failed; the tree and panes are then left as they were.
    if (nResult < 0) {
        ShowBox(IDS_SK_RESTORE_FAILED, IDS_SK_ERROR_CAPTION, MB_OK | MB_ICONERROR);
        return 0;
    }
    // Only a successful restore rebuilds the tree and panes, and it does so before the box reports
    // the success.
    AfterRestoreOrRefresh();
    ShowBox(IDS_SK_RESTORE_DONE, IDS_SK_BOX_CAPTION, MB_OK | MB_ICONINFORMATION);
    return 0;
}

void CHistoryMainFrame::AfterRestoreOrRefresh()
{
    // The tree is rebuilt first, then the content view's person and group lists, then the meeting
    // pane.
    m_wndTree.Rebuild();
    m_wndContent.RefreshP2PAndGroups();
    // The meeting array was reloaded: rows and hits that point into the old one would let a
    // delete take another meeting.
    ResetMeetingPane();
}

// ---- exports ----------------------------------------------------------------------------------

LRESULT CHistoryMainFrame::OnExportAllPersons(WORD, WORD, HWND, BOOL&)
{
    m_wndTree.ExportAllPersons();
    return 0;
}

LRESULT CHistoryMainFrame::OnExportPerson(WORD, WORD, HWND, BOOL&)
{
    m_wndTree.ExportSelectedPerson();
    return 0;
}

LRESULT CHistoryMainFrame::OnExportMeeting(WORD, WORD, HWND, BOOL&)
{
    // Acts under the rule that enables it, also when the command comes by another way.
    if (IsMeetingRowSelected())
        m_wndContent.ExportMeeting();
    return 0;
}

LRESULT CHistoryMainFrame::OnExportMeetingsOfDate(WORD, WORD, HWND, BOOL&)
{
    m_wndTree.ExportMeetingsOfDate();
    return 0;
}

LRESULT CHistoryMainFrame::OnExportAllMeetings(WORD, WORD, HWND, BOOL&)
{
    m_wndTree.ExportAllMeetings();
    return 0;
}

LRESULT CHistoryMainFrame::OnExportGroup(WORD, WORD, HWND, BOOL&)
{
    m_wndTree.ExportSelectedGroup();
    return 0;
}

LRESULT CHistoryMainFrame::OnExportAllGroups(WORD, WORD, HWND, BOOL&)
{
    m_wndTree.ExportAllGroups();
    return 0;
}

LRESULT CHistoryMainFrame::OnExportSmsOfDate(WORD, WORD, HWND, BOOL&)
{
    // The texts of the shown date are exported by the content view; all texts go through the tree
    // below.
    m_wndContent.ExportSms();
    return 0;
}

LRESULT CHistoryMainFrame::OnExportAllSms(WORD, WORD, HWND, BOOL&)
{
    m_wndTree.ExportSms();
    return 0;
}

// ---- commands without a visible effect --------------------------------------------------------

LRESULT CHistoryMainFrame::OnCmd40017(WORD, WORD, HWND, BOOL&)
{
    // Only forwards to the content view; its answer is dropped.
    m_wndContent.ReturnFalse();
    return 0;
}

LRESULT CHistoryMainFrame::OnCmd40044(WORD, WORD, HWND, BOOL&)
{
    // After the content view's handler the tree moves to the groups root.
    m_wndContent.OnP2PCommand();
    m_wndTree.SelectItem(m_wndTree.GetGroupsRoot());
    return 0;
}

LRESULT CHistoryMainFrame::OnCmd40055(WORD, WORD, HWND, BOOL&)
{
    m_wndContent.GroupPaneHasSelection();
    return 0;
}

// ---- search -----------------------------------------------------------------------------------

LRESULT CHistoryMainFrame::OnClearSearch(WORD, WORD, HWND, BOOL&)
{
    m_wndContent.ClearSearchResults();
    return 0;
}

LRESULT CHistoryMainFrame::OnSearchNow(WORD, WORD, HWND, BOOL&)
{
    // The search runs from the find bar, so without its window the command does nothing.
    if (m_wndFind.IsWindow())
        m_wndFind.DoSearch();
    return 0;
}

LRESULT CHistoryMainFrame::OnRefresh(WORD, WORD, HWND, BOOL&)
{
    // Refresh and restore share one follow-up, so a refresh also reloads the meeting pane's rows
    // and the meeting hits.
    AfterRestoreOrRefresh();
    return 0;
}

// ---- deletes ----------------------------------------------------------------------------------

void CHistoryMainFrame::ClearP2PPaneIfNoPersons()
{
    // The pane is cleared when the persons root is missing or has no child left.
    if (!HasChildren(m_wndTree.GetPersonsRoot()))
        ClearP2PPane();
}

LRESULT CHistoryMainFrame::OnDeletePerson(WORD, WORD, HWND, BOOL&)
{
    // A false answer from the tree leaves the results, the dates and the pane untouched.
    if (!m_wndTree.DeleteSelectedPerson())
        return 0;
    // The results may name the deleted person, so they go; the date list is refilled, and the pane
    // is cleared only when this was the last person.
    m_wndContent.ClearSearchResults();
    RefillP2PDates();
    ClearP2PPaneIfNoPersons();
    return 0;
}

LRESULT CHistoryMainFrame::OnDeleteAllPersons(WORD, WORD, HWND, BOOL&)
{
    if (!m_wndTree.DeleteAllPersons())
        return 0;
    ClearP2PPane();
    m_wndContent.ClearSearchResults();
    return 0;
}

LRESULT CHistoryMainFrame::OnDeleteMeeting(WORD, WORD, HWND, BOOL&)
{
    // The meeting pane deletes only when a meeting row is selected under a meeting-day node; the
    // results are cleared only when it answers that it deleted.
    if (IsMeetingRowSelected() && m_wndContent.DeleteMeeting())
        m_wndContent.ClearSearchResults();
    return 0;
}

LRESULT CHistoryMainFrame::OnDeleteMeetingsOfDate(WORD, WORD, HWND, BOOL&)
{
    if (m_wndTree.DeleteSelectedMeetingDate())
        MeetingFollowUp();
    return 0;
}

LRESULT CHistoryMainFrame::OnDeleteAllMeetings(WORD, WORD, HWND, BOOL&)
{
    if (m_wndTree.DeleteAllMeetings())
        MeetingFollowUp();
    return 0;
}

void CHistoryMainFrame::MeetingFollowUp()
{
    // Results first, then the meeting pane is reloaded because its rows index the meeting array,
    // then the meetings root is selected.
    m_wndContent.ClearSearchResults();
    ResetMeetingPane();
    m_wndTree.SelectByKind(kViewMeetingsRoot | kViewSelectFlag, 0);
}

LRESULT CHistoryMainFrame::OnDeleteGroup(WORD, WORD, HWND, BOOL&)
{
    int nGroup = 0;
    bool bDayEmptied = false;
    // The tree answers the deleted group's number and whether the delete emptied a day of the date
    // index.
    if (!m_wndTree.DeleteSelectedGroup(nGroup, bDayEmptied))
        return 0;
    if (bDayEmptied)
        RefreshGroupDates();
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    // When no group is left the group pane is cleared and reset; otherwise it stays as it is.
    if (pData != nullptr && pData->m_mapGroups.GetCount() == 0)
        ResetGroupPane(true);
    m_wndContent.ClearSearchResults();
    // The removal is broadcast with the group's number; deleting all groups broadcasts -1.
    BroadcastGroupRemoval(nGroup);
    return 0;
}

LRESULT CHistoryMainFrame::OnDeleteAllGroups(WORD, WORD, HWND, BOOL&)
{
    if (!m_wndTree.DeleteAllGroups())
        return 0;
    m_wndTree.SelectByKind(kViewGroupsRoot | kViewSelectFlag, 0);
    m_wndContent.ClearSearchResults();
    ResetGroupPane(true);
    BroadcastGroupRemoval(-1);
    return 0;
}

LRESULT CHistoryMainFrame::OnDeleteSmsOfDate(WORD, WORD, HWND, BOOL&)
{
    m_wndContent.DeleteSmsDate();
    return 0;
}

LRESULT CHistoryMainFrame::OnDeleteAllSms(WORD, WORD, HWND, BOOL&)
{
    // The results may name messages that are gone: they are cleared whatever the tree answered.
    m_wndTree.DeleteAllSms();
    m_wndContent.ClearSearchResults();
    return 0;
}

// ---- notices of the views ---------------------------------------------------------------------

LRESULT CHistoryMainFrame::OnPersonHistoryChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // wParam points to the person's ID, which is copied before the tree changes; lParam chooses
    // the action: nonzero adds the person, zero removes it.
    const auto* pId = reinterpret_cast<const CUserID*>(wParam);
    if (pId == nullptr)
        return 0;
    const CUserID id = *pId;
    if (lParam != 0) {
        m_wndTree.AddPerson(id);
        return 0;
    }
    m_wndTree.RemovePerson(id);
    // Once the last person is gone the pane and the results are cleared; while persons remain the
    // results stay.
    if (!HasChildren(m_wndTree.GetPersonsRoot())) {
        ClearP2PPane();
        m_wndContent.ClearSearchResults();
    }
    return 0;
}

LRESULT CHistoryMainFrame::OnMeetingDateEmptied(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // wParam is the emptied day's number. The results are cleared on every such notice, the
    // meeting pane only when the meetings root has no day left.
    m_wndTree.RemoveMeetingDate(static_cast<int>(wParam));
    m_wndContent.ClearSearchResults();
    if (!HasChildren(m_wndTree.GetMeetingsRoot()))
        ClearMeetingPane();
    return 0;
}

LRESULT CHistoryMainFrame::OnGroupRemoved(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const int nGroup = static_cast<int>(wParam);
    // RemoveGroup answers whether groups remain: false clears the results and gives
    // ResetGroupPane(true); true only resets the pane.
    const bool bGroupsLeft = m_wndTree.RemoveGroup(nGroup);
    if (!bGroupsLeft)
        m_wndContent.ClearSearchResults();
    ResetGroupPane(!bGroupsLeft);
    BroadcastGroupRemoval(nGroup);
    return 0;
}

LRESULT CHistoryMainFrame::OnOpenPersonDay(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Here the ID comes in lParam and the day number in wParam, the other way round from the
    // person notices.
    const auto* pId = reinterpret_cast<const CUserID*>(lParam);
    if (pId == nullptr)
        return 0;
    const CUserID id = *pId;
    // The list follows only when the tree went to that person.
    if (m_wndTree.SelectPerson(id))
        SelectP2PDay(static_cast<int>(wParam));
    return 0;
}

LRESULT CHistoryMainFrame::OnOpenGroupDay(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The group number comes in lParam and the day in wParam; the day list moves only when the
    // tree selected that group.
    const int nGroup = static_cast<int>(lParam);
    if (m_wndTree.SelectGroup(nGroup))
        SelectGroupDay(static_cast<int>(wParam));
    return 0;
}

LRESULT CHistoryMainFrame::OnSearchResultOpen(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    CScrollkeepData* pData = CScrollkeepData::GetInstance();
    // The result array belongs to the worker while a search runs.
    if (pData == nullptr || pData->IsSearchRunning())
        return 0;
    // wParam is a row of the result array; a row outside 0 to size-1, such as 5 in an array of 5,
    // is ignored.
    const INT_PTR nRow = static_cast<INT_PTR>(wParam);
    if (nRow < 0 || nRow >= pData->m_arrSearchResults.GetSize())
        return 0;
    const CSearchResult result = pData->m_arrSearchResults[static_cast<int>(nRow)];
    OpenSearchResult(result);
    return 0;
}

// ---- notices of the client link ---------------------------------------------------------------

LRESULT CHistoryMainFrame::OnPersonAdded(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const auto* pId = reinterpret_cast<const CUserID*>(wParam);
    if (pId != nullptr)
        m_wndTree.AddPerson(CUserID(*pId));
    return 0;
}

LRESULT CHistoryMainFrame::OnMeetingStored(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CHistoryMainFrame::OnGroupAdded(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    m_wndTree.AddGroup(static_cast<int>(wParam));
    return 0;
}

LRESULT CHistoryMainFrame::OnGroupMessage(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    int nSelected = 0;
    // Only a message to the group selected in the tree refreshes the group view: wParam 7 with
    // group 3 selected does nothing.
    if (m_wndTree.GetSelectedGroupId(nSelected) && nSelected == static_cast<int>(wParam))
        m_wndContent.RefreshGroupIfVisible();
    return 0;
}

LRESULT CHistoryMainFrame::OnP2PMessage(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const auto* pId = reinterpret_cast<const CUserID*>(wParam);
    if (pId == nullptr)
        return 0;
    const CUserID id = *pId;
    CUserID selected;
    const bool bPersonSelected = m_wndTree.GetSelectedPersonId(selected);
    HTREEITEM hPersons = m_wndTree.GetPersonsRoot();
    // A message of the selected person refreshes the pane and renames the selected node to the
    // person's current alias; with the persons root selected the peer list is told of its
    // selection instead.
    if (bPersonSelected && selected == id) {
        m_wndContent.RefreshP2PIfVisible();
        CScrollkeepData* pData = CScrollkeepData::GetInstance();
        if (pData != nullptr)
            m_wndTree.SetItemText(m_wndTree.GetSelectedItem(), pData->GetAlias(id));
    } else if (hPersons != nullptr && m_wndTree.GetSelectedItem() == hPersons) {
        NotifyPeerListSelection();
    }
    // The person with the newest message moves up; sorting an order that holds changes nothing.
    if (HasChildren(hPersons))
        m_wndTree.SortPersons();
    return 0;
}

LRESULT CHistoryMainFrame::OnP2PDatesChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    RefillP2PDates();
    return 0;
}

LRESULT CHistoryMainFrame::OnGroupDatesChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    RefreshGroupDates();
    return 0;
}

LRESULT CHistoryMainFrame::OnMeetingDateAdded(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    m_wndTree.AddMeetingDate(static_cast<int>(wParam));
    return 0;
}

LRESULT CHistoryMainFrame::OnSearchRequest(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const auto* pRequest = reinterpret_cast<const SearchRequest*>(wParam);
    // The request is read during this call only; a null request or a search the content view
    // refuses answers 0.
    if (pRequest == nullptr ||
        !m_wndContent.StartSearch(pRequest->nCategory, pRequest->item, pRequest->strText)) {
        return 0;
    }
    // Only a started search switches the pane and the tree to the search view and answers 1.
    m_wndContent.SwitchView(kViewSearch, 0);
    m_wndTree.SelectByKind(kViewSearch | kViewSelectFlag, 0);
    return 1;
}
