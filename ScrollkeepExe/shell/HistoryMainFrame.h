// CHistoryMainFrame: the viewer's top-level window: a command bar with the main menu in a rebar,
// the search bar under it, a status bar, and a splitter with the left tree (200 pixels, fixed) and
// the content view. It is the target of every notice of the views (its handle is g_hMainWnd once
// the login has filled it). Where g_bNcSkin allows it the window draws its own frame (caption
// picture, caption buttons, thin borders, rounded upper corners); when a picture of that frame is
// missing it keeps the system's frame.
//
// Commands land here from the menu, the tree's node menus and the search bar; the views report
// what changed with private messages (ViewerMessages.h); the client talks to it with WM_COPYDATA
// (ClientLink.h, CHistoryMsgReceiver). A delete's follow-up (clearing results, refills, resets,
// the group-removal broadcast) runs only when the tree or pane answers that something was deleted.
//
// Life: created by the program object (CViewerApp) after the history is open, which also owns the
// object and destroys it after the message loop: the client's quit request only ends the loop, so
// an open box, file dialog or menu ends as cancelled and nothing runs on destroyed views.
// WM_DESTROY posts the quit message with code 0 and tells its owner, which lets the owner's
// single-instance marker go. The destructor releases the data manager.
//
// UI thread only.
#pragma once

#include <windows.h>

#include <deque>

#include "ClientLink.h"
#include "FindDialog.h"
#include "HistoryContentView.h"
#include "HistoryMsgReceiver.h"
#include "HistorySplitter.h"
#include "HistoryRecords.h"
#include "LeftTreeView.h"
#include "ThemeCommandBar.h"
#include "UserID.h"
#include "ViewerMessages.h"
#include "WinKit/Frame.h"
#include "WinKit/Gdi.h"
#include "NcSkinFlag.h"
#include "WinKit/Handle.h"
#include "WinKit/UpdateUI.h"
#include "WinNcSkinEx.h"

// What the main window tells the object that made it.
class IMainFrameOwner {
public:
    // The window is being destroyed: it no longer stands for the owner's running viewer.
    virtual void OnMainFrameDestroyed() noexcept = 0;

protected:
    ~IMainFrameOwner() = default;
};

class CHistoryMainFrame : public WinKit::CFrameWindowImpl<CHistoryMainFrame>,
                          public CWinNcSkinEx<CHistoryMainFrame>,
                          public WinKit::CUpdateUI {
public:
    CHistoryMainFrame();
    ~CHistoryMainFrame() override;

    DECLARE_FRAME_WND_CLASS(L"scrollkeep_QZ_HistoryMainFrame", 106)

    // Creates the window: no parent, default position and size, title string 106 and menu 106
    // (both replaced during creation).
    HWND CreateMainWindow();
    // Told when the window is destroyed; null: nobody.
    void SetOwner(IMainFrameOwner* pOwner) noexcept { m_pOwner = pOwner; }

    void OpenPersonHistory(const CUserID& id);
    void OpenGroupHistory(const CStringW& strGroup);
    void OpenMeetingHistory(const CStringW& strKey);

    // The group-removal notice to every top-level window of the client (not this one): group
    // number, or -1 for all groups.
    void BroadcastGroupRemoval(int nGroup);
    // How long a reply or notice waits for a client window before giving it up.
    static const UINT kClientSendTimeoutMs = 2000;

    BOOL AddReBarBand(HWND hWndReBar, HWND hWndBand, UINT nID, LPCWSTR pszTitle, BOOL bNewRow,
                      int cxWidth, BOOL bFullWidthAlways);

    CLeftTreeView& GetTree() noexcept { return m_wndTree; }
    CHistoryContentView& GetContentView() noexcept { return m_wndContent; }
    CFindDialog& GetFindBar() noexcept { return m_wndFind; }
    CThemeCommandBar& GetCommandBar() noexcept { return m_CmdBar; }
    CHistorySplitter<true>& GetSplitter() noexcept { return m_wndSplitter; }
    HWND GetReBar() const noexcept { return m_hWndToolBar; }
    HWND GetStatusBar() const noexcept { return m_hWndStatusBar; }
    HWND GetAboutWindow() const noexcept { return m_hWndAbout; }
    int GetAboutGuard() const noexcept { return m_nAboutGuard; }
    bool IsLanguageMenuBuilt() const noexcept { return m_bLanguageMenuBuilt; }
    size_t GetHeldClientOpens() const noexcept { return m_heldOpens.size(); }

    BEGIN_MSG_MAP(CHistoryMainFrame)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
    MESSAGE_HANDLER(WM_COPYDATA, OnCopyData)
    MESSAGE_HANDLER(WM_ENABLE, OnEnable)
    COMMAND_ID_HANDLER(40013, OnRestore)
    COMMAND_ID_HANDLER(40014, OnBackup)
    COMMAND_ID_HANDLER(40015, OnExportAllPersons)
    COMMAND_ID_HANDLER(40016, OnExportPerson)
    COMMAND_ID_HANDLER(40017, OnCmd40017)
    COMMAND_ID_HANDLER(40018, OnExportMeeting)
    COMMAND_ID_HANDLER(40019, OnExportMeetingsOfDate)
    COMMAND_ID_HANDLER(40020, OnExportAllMeetings)
    COMMAND_ID_HANDLER(40021, OnClearSearch)
    COMMAND_ID_HANDLER(40022, OnDeletePerson)
    COMMAND_ID_HANDLER(40023, OnDeleteAllPersons)
    COMMAND_ID_HANDLER(40024, OnDeleteMeeting)
    COMMAND_ID_HANDLER(40025, OnDeleteMeetingsOfDate)
    COMMAND_ID_HANDLER(40026, OnDeleteAllMeetings)
    COMMAND_ID_HANDLER(40032, OnRefresh)
    COMMAND_ID_HANDLER(40034, OnSearchNow)
    COMMAND_ID_HANDLER(40042, OnDeleteGroup)
    COMMAND_ID_HANDLER(40043, OnDeleteAllGroups)
    COMMAND_ID_HANDLER(40044, OnCmd40044)
    COMMAND_ID_HANDLER(40054, OnExportGroup)
    COMMAND_ID_HANDLER(40055, OnCmd40055)
    COMMAND_ID_HANDLER(40056, OnExportAllGroups)
    COMMAND_ID_HANDLER(40057, OnExportSmsOfDate)
    COMMAND_ID_HANDLER(40058, OnExportAllSms)
    COMMAND_ID_HANDLER(40060, OnDeleteSmsOfDate)
    COMMAND_ID_HANDLER(40061, OnDeleteAllSms)
    COMMAND_ID_HANDLER(40062, OnExit)
    COMMAND_ID_HANDLER(0xE140, OnAppAbout)
    COMMAND_ID_HANDLER(0xE800, OnViewToolBar)
    COMMAND_ID_HANDLER(0xE801, OnViewStatusBar)
    COMMAND_RANGE_HANDLER(50001, 50003, OnLanguage)
    MESSAGE_HANDLER(4025, OnTreeSelect)
    MESSAGE_HANDLER(4026, OnSearchRequest)
    MESSAGE_HANDLER(4033, OnPersonAdded)
    MESSAGE_HANDLER(4034, OnMeetingStored)
    MESSAGE_HANDLER(5033, OnMeetingStored)
    MESSAGE_HANDLER(5029, OnGroupAdded)
    MESSAGE_HANDLER(5030, OnGroupMessage)
    MESSAGE_HANDLER(5032, OnP2PMessage)
    MESSAGE_HANDLER(5037, OnAboutClosed)
    MESSAGE_HANDLER(5038, OnAboutOpened)
    MESSAGE_HANDLER(5039, OnSearchResultOpen)
    MESSAGE_HANDLER(5040, OnOpenPersonDay)
    MESSAGE_HANDLER(5041, OnOpenGroupDay)
    MESSAGE_HANDLER(5043, OnPersonHistoryChanged)
    MESSAGE_HANDLER(5046, OnMeetingDateEmptied)
    MESSAGE_HANDLER(5049, OnGroupRemoved)
    MESSAGE_HANDLER(5050, OnP2PDatesChanged)
    MESSAGE_HANDLER(5051, OnGroupDatesChanged)
    MESSAGE_HANDLER(5054, OnMeetingDateAdded)
    MESSAGE_HANDLER(5055, OnSelectionPreset)
    MESSAGE_HANDLER(5057, OnSearchFinished)
    MESSAGE_HANDLER(WM_SK_FLUSH_CLIENT_OPENS, OnFlushClientOpens)
    REFLECT_NOTIFICATIONS()
    CHAIN_MSG_MAP(WinKit::CUpdateUI)
    CHAIN_MSG_MAP(WinKit::CFrameWindowImpl<CHistoryMainFrame>)
    CHAIN_MSG_MAP_IF(g_bNcSkin, CWinNcSkinEx<CHistoryMainFrame>)
    END_MSG_MAP()

    // The layout of the bars and the splitter for a client rectangle (what OnSize applies).
    void UpdateLayout(BOOL bResizeBars = TRUE) override;

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnInitMenuPopup(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnExit(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnAppAbout(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnViewToolBar(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnViewStatusBar(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnLanguage(WORD, WORD wID, HWND, BOOL& bHandled);
    LRESULT OnTreeSelect(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnAboutClosed(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnAboutOpened(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnSelectionPreset(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSearchFinished(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnCopyData(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnEnable(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnFlushClientOpens(UINT, WPARAM, LPARAM, BOOL& bHandled);

    LRESULT OnRestore(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnBackup(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnExportAllPersons(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnExportPerson(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnCmd40017(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnExportMeeting(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnExportMeetingsOfDate(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnExportAllMeetings(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnClearSearch(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnDeletePerson(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnDeleteAllPersons(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnDeleteMeeting(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnDeleteMeetingsOfDate(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnDeleteAllMeetings(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnRefresh(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnSearchNow(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnDeleteGroup(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnDeleteAllGroups(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnCmd40044(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnExportGroup(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnCmd40055(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnExportAllGroups(WORD, WORD, HWND, BOOL& bHandled);
    // The SMS commands are not in the menu, but are handled when they arrive.
    LRESULT OnExportSmsOfDate(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnExportAllSms(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnDeleteSmsOfDate(WORD, WORD, HWND, BOOL& bHandled);
    LRESULT OnDeleteAllSms(WORD, WORD, HWND, BOOL& bHandled);

    LRESULT OnSearchRequest(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnPersonAdded(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnMeetingStored(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnGroupAdded(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnGroupMessage(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnP2PMessage(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnSearchResultOpen(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnOpenPersonDay(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnOpenGroupDay(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnPersonHistoryChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMeetingDateEmptied(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnGroupRemoved(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnP2PDatesChanged(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnGroupDatesChanged(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnMeetingDateAdded(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);

    // Follow-ups shared by several commands and notices.
    void MeetingFollowUp();
    void AfterRestoreOrRefresh();
    void ClearP2PPaneIfNoPersons();
    void ResetGroupPane(bool bClear);
    void ResetMeetingPane();
    void ClearMeetingPane();
    // A meeting-day node is selected, meetings exist and the meeting list has a selected row:
    // when 40018 and 40024 are enabled and act.
    bool IsMeetingRowSelected();
    // What the frame asks of the panes (through the content view's getters).
    void ClearP2PPane();
    void RefillP2PDates();
    void RefreshGroupDates();
    void SelectP2PDay(int nDay);
    void SelectGroupDay(int nDay);
    void NotifyPeerListSelection();
    void OpenSearchResult(const CSearchResult& result);
    void SelectMeetingRow(int nIndex);
    // An open request of the client: carried out now, or held while a box or file dialog is open
    // or the window is not filled yet.
    void OnClientOpen(ULONG_PTR dwKind, const CStringA& strText);
    void RunClientOpen(ULONG_PTR dwKind, const CStringA& strText);
    bool CanRunClientOpens() const;
    void SendPicturePathReply(HWND hWndTo, int nNumber);
    // The message box of the frame's own notices, through the UI seam.
    int ShowBox(UINT nTextID, UINT nCaptionID, UINT uType);
    bool HasChildren(HTREEITEM hRoot) const;

    // The drawn frame is used only where g_bNcSkin allows it and only when all its pictures
    // loaded; otherwise the frame keeps the system's frame.
    bool IsNcSkinActive() const noexcept { return g_bNcSkin && IsSkinOn(); }
    void RemoveSmsCommands();
    void BuildLanguageMenu(HMENU hPopup);
    void UpdateMenuStates();
    bool SelectedPersonHasHistory() const;
    // Shows or hides a bar and sets its check mark; then lays the frame out again.
    void ToggleBar(HWND hWndBar, UINT nID);

    IMainFrameOwner* m_pOwner = nullptr;
    CThemeCommandBar m_CmdBar;
    CFindDialog m_wndFind;
    CHistorySplitter<true> m_wndSplitter;
    CLeftTreeView m_wndTree;
    CHistoryContentView m_wndContent;
    WinKit::CIcon m_iconBig;
    WinKit::CIcon m_iconSmall;
    WinKit::CBitmap m_bmpBand;
    HWND m_hWndAbout = nullptr;
    int m_nAboutGuard = 0;
    bool m_bLanguageMenuBuilt = false;
    CHistoryMsgReceiver m_receiver;
    CStringA m_strQuitText;
    struct HeldOpen {
        ULONG_PTR dwKind;
        CStringA strText;
    };
    std::deque<HeldOpen> m_heldOpens;
    bool m_bFlushPosted = false;
};

// The broadcast's callback for EnumWindows; lParam points to the notice's context.
BOOL CALLBACK RemoveGroupEnumProc(HWND hWnd, LPARAM lParam) noexcept;
